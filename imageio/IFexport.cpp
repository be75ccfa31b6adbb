/*
 * Writes pixel buffers as PNG or JPEG, builds clipboard bitmaps, unpacks bitmap rows to R, G, B
 * and reduces images to grey. The file writers open an IFexportFile, pass its stream to the buffer
 * writers and commit if they succeed; the buffer writers wrap the caller's pixels and stream in a
 * temporary IFcodecBuffer and hand it to IFwritePng or IFencodeJpeg8. libpng failures travel by
 * longjmp to writePngRows and come out as a return code. The grey and clipboard functions work on
 * one side of a codec buffer, the former in place, the latter into a new vector.
 */
#include "IFexport.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include "BAstream.h"
#include "IFcodecPlugin.h"
#include "IFexportFile.h"
#include "IFjpegDriver.h"

namespace {

void putLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Shifting keeps the result independent of the host's byte order: 40 becomes the bytes 28 00 00 00
// in hex.
void putLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// libpng's error exit: back to the recovery point of writePngRows, which cleans up.
void pngError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
// Warnings are dropped here; with no handler libpng would print them to stderr.
void pngWarning(png_structp, png_const_charp) {}

// A short write calls png_error, which does not return: control jumps through pngError to the
// recovery point, and IFwritePng yields 1.
void pngWrite(png_structp png, png_bytep data, size_t length) {
  auto* stream = static_cast<BAstream*>(png_get_io_ptr(png));
  if (BAstreamWrite(stream, data, 1, length) != length) png_error(png, "write failed");
}

void pngFlush(png_structp png) {
  auto* stream = static_cast<BAstream*>(png_get_io_ptr(png));
  if (BAstreamFlush(stream) != 0) png_error(png, "flush failed");
}

// Only plain C data lives in this frame: longjmp skips no destructor.
int32_t writePngRows(BAstream* stream, uint32_t width, uint32_t height, int bitDepth, int colourType,
                     bool swapBytes, png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png) return IF_CODEC_MEMORY;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return IF_CODEC_MEMORY;
  }
  // The jump target has to be set before the libpng calls below, since pngError jumps here when
  // one of them fails. The branch then frees both structs; the row pointers stay with the caller.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 1;
  }
  png_set_write_fn(png, stream, pngWrite, pngFlush);
  png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // PNG stores 16-bit samples high byte first. libpng expects this transform after png_write_info
  // and before the first row.
  if (swapBytes) png_set_swap(png);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 0;
}

IFcodecImage* sideOf(IFcodecBuffer* b, int32_t side) {
  if (!b) return nullptr;
  if (side == 0) return &b->source;
  if (side == 1) return &b->destination;
  return nullptr;
}

// The side's block holds at least one frame of width x height x samples bytes from its start.
bool holdsFrame(const IFcodecImage* s, int64_t samples) {
  // The block's position is ignored: the functions relying on this check index from data itself.
  if (s->ioKind != IF_IO_MEMORY || !s->data || s->width <= 0 || s->height <= 0 || s->bitsAllocated != 8)
    return false;
  return s->size >= static_cast<int64_t>(s->width) * s->height * samples;
}

// A codec buffer whose source lends the packed pixels and whose destination lends the stream.
void lendBuffer(IFcodecBuffer* b, BAstream* stream, int32_t width, int32_t height, int32_t grey,
                const uint8_t* pixels) {
  // Callers validate the sizes and pointers beforehand through validPacked and must end with
  // returnBuffer, which detaches both lent resources before the codec buffer is freed.
  IFinitCodecBuffer(b);
  IFcodecImage& s = b->source;
  int32_t samples = grey ? 1 : 3;
  s.width = width;
  s.height = height;
  s.byteOrder = IF_LITTLE_ENDIAN;
  s.samplesPerPixel = samples;
  s.bitsAllocated = 8;
  s.bitsStored = 8;
  s.highBit = 7;
  s.compression = IF_UNCOMPRESSED;
  s.photometric = grey ? IF_PHOTO_MONOCHROME2 : IF_PHOTO_RGB;
  s.planarConfiguration = 0;
  IFsetCodecMemory(&s, const_cast<uint8_t*>(pixels), static_cast<int64_t>(width) * height * samples, 0);
  IFsetCodecStream(&b->destination, stream);
}

void returnBuffer(IFcodecBuffer* b) {
  IFresetCodecIO(&b->source);
  IFresetCodecIO(&b->destination);
  IFfreeCodecBuffer(b);
}

bool validPacked(BAstream* stream, int32_t width, int32_t height, const uint8_t* pixels) {
  return stream && pixels && width > 0 && height > 0;
}

}  // namespace

int32_t IFwritePng(IFcodecBuffer* b) {
  if (!b) return IF_CODEC_ARGUMENT;
  const IFcodecImage& s = b->source;
  const IFcodecImage& d = b->destination;
  if (!s.data || d.ioKind != IF_IO_STREAM || !d.stream) return IF_CODEC_ARGUMENT;
  if (s.width <= 0 || s.height <= 0 || (s.bitsAllocated != 8 && s.bitsAllocated != 16))
    return IF_CODEC_ARGUMENT;
  bool rgb = s.photometric == IF_PHOTO_RGB;
  int32_t samples = s.samplesPerPixel < 1 ? 1 : s.samplesPerPixel;
  // RGB needs 3 samples; every other photometric is written as one grey sample.
  if (samples != (rgb ? 3 : 1)) return IF_CODEC_ARGUMENT;
  // A 16-bit RGB row 100 pixels wide takes 16 * 3 / 8 * 100 = 600 bytes. The 64-bit type keeps
  // large products from overflowing 32 bits.
  int64_t rowBytes = static_cast<int64_t>(s.bitsAllocated) * samples / 8 * s.width;
  int64_t frame = rowBytes * s.height;
  if (s.ioKind != IF_IO_MEMORY || s.position < 0 || s.size - s.position < frame) return IF_CODEC_ARGUMENT;

  uint8_t* pixels = s.data + s.position;
  uint8_t* interleaved = nullptr;
  // PNG has no planar layout, so separate R, G and B planes are interleaved into a copy first.
  if (rgb && s.planarConfiguration == 1) {
    interleaved = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(frame)));
    if (!interleaved) return IF_CODEC_MEMORY;
    IFplanarToInterleavedSamples(pixels, interleaved, s.width, s.height, s.bitsAllocated / 8);
    pixels = interleaved;
  }
  auto** rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * static_cast<size_t>(s.height)));
  if (!rows) {
    std::free(interleaved);
    return IF_CODEC_MEMORY;
  }
  // The pointers refer to the pixels directly, so the pixel block must stay allocated until
  // writePngRows returns.
  for (int32_t y = 0; y < s.height; ++y)
    rows[y] = pixels + static_cast<size_t>(y) * static_cast<size_t>(rowBytes);
  bool swap = s.bitsAllocated == 16 && s.byteOrder == IF_LITTLE_ENDIAN;
  int32_t rc = writePngRows(d.stream, static_cast<uint32_t>(s.width), static_cast<uint32_t>(s.height),
                            s.bitsAllocated, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, swap, rows);
  std::free(rows);
  std::free(interleaved);
  return rc;
}

bool IFwritePngBuffer(BAstream* stream, int32_t width, int32_t height, int32_t grey, const uint8_t* pixels) {
  if (!validPacked(stream, width, height, pixels)) return false;
  IFcodecBuffer b;
  lendBuffer(&b, stream, width, height, grey, pixels);
  int32_t rc = IFwritePng(&b);
  returnBuffer(&b);
  return rc == 0;
}

bool IFwriteJpegBuffer(BAstream* stream, int32_t width, int32_t height, int32_t quality, int32_t grey,
                       const uint8_t* pixels) {
  if (!validPacked(stream, width, height, pixels) || quality < 0 || quality > 100) return false;
  IFcodecBuffer b;
  lendBuffer(&b, stream, width, height, grey, pixels);
  b.destination.quality = quality;
  int32_t rc = IFencodeJpeg8(&b);
  returnBuffer(&b);
  // Bytes may still sit in the stream after encoding, so a failing flush counts as a failed write.
  return rc == 0 && BAstreamFlush(stream) == 0;
}

bool IFwritePngFile(const char* path, int32_t width, int32_t height, int32_t grey, const uint8_t* pixels) {
  // Checked before create, so bad arguments open no file.
  if (!path || !pixels || width <= 0 || height <= 0) return false;
  IFexportFile file;
  if (!file.create(path)) return false;
  if (!IFwritePngBuffer(file.stream(), width, height, grey, pixels))
    return false;  // the file discards itself
  return file.commit();
}

bool IFwriteJpegFile(const char* path, int32_t width, int32_t height, int32_t quality, int32_t grey,
                     const uint8_t* pixels) {
  if (!path || !pixels || width <= 0 || height <= 0) return false;
  IFexportFile file;
  if (!file.create(path)) return false;
  // The quality range is checked by IFwriteJpegBuffer, after the file was opened; a refusal there
  // returns without commit.
  if (!IFwriteJpegBuffer(file.stream(), width, height, quality, grey, pixels)) return false;
  return file.commit();
}

int32_t IFdibPalette8ToRgb(const uint8_t* table, int32_t tableEntries, const uint8_t* rows, uint8_t* out,
                           int32_t width, int32_t height, int32_t bottomUp) {
  if (!table || !rows || !out || width <= 0 || height <= 0 || tableEntries < 0) return IF_CODEC_ARGUMENT;
  // Rounds the row length up to a multiple of 4: width 5 gives 8.
  size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
  for (int32_t i = 0; i < height; ++i) {
    const uint8_t* src = rows + static_cast<size_t>(i) * stride;
    // With bottomUp set and height 3, input rows 0, 1, 2 land in output rows 2, 1, 0.
    uint8_t* dst = out + static_cast<size_t>(bottomUp ? height - 1 - i : i) * static_cast<size_t>(width) * 3;
    for (int32_t x = 0; x < width; ++x) {
      int32_t k = src[x];
      if (k < tableEntries) {
        dst[3 * x] = table[4 * k + 2];
        dst[3 * x + 1] = table[4 * k + 1];
        dst[3 * x + 2] = table[4 * k];
      } else {
        dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = 0;
      }
    }
  }
  return 0;
}

int32_t IFdibBgrToRgb(const uint8_t* rows, uint8_t* out, int32_t width, int32_t height, int32_t bits32,
                      int32_t bottomUp) {
  if (!rows || !out || width <= 0 || height <= 0) return IF_CODEC_ARGUMENT;
  size_t pixelBytes = bits32 ? 4 : 3;
  // Width 5 at 24 bits gives 15 bytes, padded to 16; at 32 bits the 20 bytes need no padding.
  size_t stride = (static_cast<size_t>(width) * pixelBytes + 3) & ~size_t{3};
  for (int32_t i = 0; i < height; ++i) {
    const uint8_t* src = rows + static_cast<size_t>(i) * stride;
    uint8_t* dst = out + static_cast<size_t>(bottomUp ? height - 1 - i : i) * static_cast<size_t>(width) * 3;
    for (int32_t x = 0; x < width; ++x, src += pixelBytes) {
      dst[3 * x] = src[2];
      dst[3 * x + 1] = src[1];
      dst[3 * x + 2] = src[0];
    }
  }
  return 0;
}

int32_t IFrgbToGrey(IFcodecBuffer* b, int32_t side) {
  IFcodecImage* s = sideOf(b, side);
  if (!s) return IF_CODEC_ARGUMENT;
  const size_t n =
      s->width > 0 && s->height > 0 ? static_cast<size_t>(s->width) * static_cast<size_t>(s->height) : 0;
  if (s->photometric == IF_PHOTO_RGB) {
    if (s->samplesPerPixel != 3 || !holdsFrame(s, 3)) return IF_CODEC_ARGUMENT;
    uint8_t* p = s->data;
    if (s->planarConfiguration == 1) {
      for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>((p[i] + p[n + i] + p[2 * n + i]) / 3);
    } else {
      // Working in place is possible because pixel i writes byte i while reading from 3 * i
      // onward, so a forward walk overwrites only bytes already used. The sum is an int: 200, 100
      // and 30 give 330 / 3 = 110.
      for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<uint8_t>((p[3 * i] + p[3 * i + 1] + p[3 * i + 2]) / 3);
    }
  } else if (s->photometric == IF_PHOTO_PALETTE) {
    if (!b->redLut || !b->greenLut || !b->blueLut || b->lutEntries <= 0 || !holdsFrame(s, 1))
      return IF_CODEC_ARGUMENT;
    // Zero-filled, so a pixel index at or past lutEntries turns to 0.
    uint8_t grey[256] = {};
    int32_t entries = b->lutEntries < 256 ? b->lutEntries : 256;
    for (int32_t i = 0; i < entries; ++i)
      grey[i] = static_cast<uint8_t>((b->redLut[i] + b->greenLut[i] + b->blueLut[i]) / 3);
    for (size_t i = 0; i < n; ++i) s->data[i] = grey[s->data[i]];
    // The pixels now hold grey values, so the LUTs no longer apply. They belong to the buffer, not
    // to a side, and must come from malloc to be freed here.
    std::free(b->redLut);
    std::free(b->greenLut);
    std::free(b->blueLut);
    b->redLut = b->greenLut = b->blueLut = nullptr;
    b->lutEntries = 0;
  } else if (s->photometric == IF_PHOTO_MONOCHROME1 || s->photometric == IF_PHOTO_MONOCHROME2) {
    // Grey images skip the common ending below, so MONOCHROME1 keeps its photometric value and its
    // pixels.
    if (s->samplesPerPixel > 1) return IF_CODEC_ARGUMENT;
    s->samplesPerPixel = 1;
    s->planarConfiguration = 0;
    return 0;
  } else {
    return IF_CODEC_ARGUMENT;
  }
  s->photometric = IF_PHOTO_MONOCHROME2;
  s->samplesPerPixel = 1;
  s->planarConfiguration = 0;
  return 0;
}

std::vector<uint8_t> IFmakeClipboardDib(IFcodecBuffer* b, int32_t side, int32_t bottomUp,
                                        int64_t* rowsOffset) {
  IFcodecImage* s = sideOf(b, side);
  if (!s) return {};
  const int32_t w = s->width;
  const int32_t h = s->height;
  int32_t bitCount;
  int32_t entries = 0;  // table entries written
  // Stays 0 for grey, which in a bitmap header means the full table of 256 entries at 8 bits.
  uint32_t coloursUsed = 0;
  if (s->photometric == IF_PHOTO_RGB) {
    if (s->samplesPerPixel != 3 || !holdsFrame(s, 3)) return {};
    bitCount = 24;
  } else if (s->photometric == IF_PHOTO_MONOCHROME2) {
    if (s->samplesPerPixel > 1 || !holdsFrame(s, 1)) return {};
    bitCount = 8;
    entries = 256;
  } else if (s->photometric == IF_PHOTO_PALETTE) {
    if (s->samplesPerPixel > 1 || !holdsFrame(s, 1) || !b->redLut || !b->greenLut || !b->blueLut ||
        b->lutEntries <= 0 || b->lutEntries > 256)
      return {};
    bitCount = 8;
    entries = b->lutEntries;
    coloursUsed = static_cast<uint32_t>(entries);
  } else {
    return {};
  }
  const size_t pixelBytes = static_cast<size_t>(bitCount / 8);
  const size_t stride = (static_cast<size_t>(w) * pixelBytes + 3) & ~size_t{3};
  const size_t imageSize = stride * static_cast<size_t>(h);
  // The header's image size field has 32 bits.
  if (imageSize > 0xFFFFFFFFu) return {};
  // Rows start at 40 for RGB and at 40 + 4 * 256 = 1064 for grey.
  const size_t offset = 40 + 4 * static_cast<size_t>(entries);
  std::vector<uint8_t> dib;
  try {
    // The zero fill also supplies the header fields not set below, including the one for no
    // compression, the fourth byte of each table entry and the row padding.
    dib.assign(offset + imageSize, 0);
  } catch (const std::bad_alloc&) {
    return {};
  }
  uint8_t* hdr = dib.data();
  putLe32(hdr, 40);
  putLe32(hdr + 4, static_cast<uint32_t>(w));
  putLe32(hdr + 8, static_cast<uint32_t>(h));
  putLe16(hdr + 12, 1);
  putLe16(hdr + 14, static_cast<uint32_t>(bitCount));
  putLe32(hdr + 20, static_cast<uint32_t>(imageSize));
  putLe32(hdr + 32, coloursUsed);
  uint8_t* table = hdr + 40;
  for (int32_t i = 0; i < entries; ++i) {
    uint8_t* e = table + 4 * i;
    if (s->photometric == IF_PHOTO_PALETTE) {
      e[0] = static_cast<uint8_t>(b->blueLut[i]);
      e[1] = static_cast<uint8_t>(b->greenLut[i]);
      e[2] = static_cast<uint8_t>(b->redLut[i]);
    } else {
      e[0] = e[1] = e[2] = static_cast<uint8_t>(i);
    }
  }
  // The plane size: in planar data the green of pixel i is at n + i, in interleaved data at 3 * i
  // + 1.
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  const bool planar = s->planarConfiguration == 1;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* dst = dib.data() + offset + static_cast<size_t>(bottomUp ? h - 1 - y : y) * stride;
    const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(w);
    if (bitCount == 8) {
      std::memcpy(dst, s->data + rowStart, static_cast<size_t>(w));
      continue;
    }
    for (int32_t x = 0; x < w; ++x) {
      size_t i = rowStart + static_cast<size_t>(x);
      const uint8_t r = planar ? s->data[i] : s->data[3 * i];
      const uint8_t g = planar ? s->data[n + i] : s->data[3 * i + 1];
      const uint8_t bl = planar ? s->data[2 * n + i] : s->data[3 * i + 2];
      dst[3 * x] = bl;
      dst[3 * x + 1] = g;
      dst[3 * x + 2] = r;
    }
  }
  // Written on success only; an empty result leaves the caller's value untouched.
  if (rowsOffset) *rowsOffset = static_cast<int64_t>(offset);
  return dib;
}
