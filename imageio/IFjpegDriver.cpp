/*
 * Moves one frame between pixels and compressed data through a plug-in's table of function
 * pointers. Each driver pairs a plug-in getter with that library's exit routine and hands both to
 * decodeWith or encodeWith, which check the buffer, own the library handle and describe the
 * destination afterwards. The coding itself runs in decodeSteps or encodeSteps, where setjmp turns
 * a library error into a status. The decode choosers peek at the frame header, the encode choosers
 * read the image description. Peeking puts the position back, so the driver picked afterwards
 * starts at the same byte.
 */
#include "IFjpegDriver.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "IFbyteReader.h"
#include "IFcodecPlugin.h"

// The recovery points: each driver call keeps its own error manager (with the jmp_buf) in a record of
// the caller's frame; the steps between setjmp and any longjmp run in plain functions without objects
// that have destructors, and every value needed after a longjmp lives in that record.

namespace {

// The handler receives nothing but the handle, so it asks its own plug-in for the error manager
// behind it and jumps to the recovery point stored there. It must not return, because the library
// expects its error exit to leave the failed call.
[[noreturn]] void exitJpeg8(void* handle) { std::longjmp(IFgetJpeg8()->errorManager(handle)->recovery, 1); }
[[noreturn]] void exitJpeg12(void* handle) { std::longjmp(IFgetJpeg12()->errorManager(handle)->recovery, 1); }
[[noreturn]] void exitJpegLs8(void* handle) { std::longjmp(IFgetJpegLs8()->errorManager(handle)->recovery, 1); }
[[noreturn]] void exitJpegLs16(void* handle) { std::longjmp(IFgetJpegLs16()->errorManager(handle)->recovery, 1); }

// A memory position equal to the size passes, so an exhausted block still counts as readable and
// the shortage shows up later, in the reading itself.
bool sideReadable(const IFcodecImage* s) {
  if (s->ioKind == IF_IO_STREAM) return s->stream != nullptr;
  if (s->ioKind == IF_IO_MEMORY) return s->data != nullptr && s->position >= 0 && s->position <= s->size;
  return false;
}

// Not a pure test: a side with no kind, block or stream is turned into a memory side. A memory
// side passes even with a null block, unlike in sideReadable.
bool sideWritable(IFcodecImage* s) {
  if (s->ioKind == 0 && !s->data && !s->stream) s->ioKind = IF_IO_MEMORY;  // never given a place
  if (s->ioKind == IF_IO_STREAM) return s->stream != nullptr;
  return s->ioKind == IF_IO_MEMORY;
}

// Clearing the pointers after freeing makes a second call harmless. The tables must come from the
// malloc family.
void dropLuts(IFcodecBuffer* b) {
  std::free(b->redLut);
  std::free(b->greenLut);
  std::free(b->blueLut);
  b->redLut = b->greenLut = b->blueLut = nullptr;
  b->lutEntries = 0;
}

// --- decoding ------------------------------------------------------------------------------------

struct DecodeCall {
  IFjpegErrorManager err;
  const IFcodecPlugin* p;
  IFjpegErrorExit exitRoutine;
  IFcodecBuffer* b;
  void* handle;
  // Stays null when the caller's block is used, which is how decodeWith knows whether a failed
  // decode left memory to free.
  uint8_t* allocated;  // the destination block this call allocated
  int32_t components;
  int32_t precision;
};

int32_t decodeSteps(DecodeCall* c) {
  const IFcodecPlugin* p = c->p;
  IFcodecImage* src = &c->b->source;
  IFcodecImage* dst = &c->b->destination;
  // setjmp returns 0 on the direct pass and 1 when an exit routine jumps back. The branch uses
  // just c and p, which do not change after setjmp; locals that did change would be indeterminate
  // here. The handle itself is freed later by decodeWith.
  if (setjmp(c->err.recovery)) {
    p->destroyDecompressObject(c->handle);
    return IF_CODEC_ERROR;
  }
  p->createDecompressObject(c->handle);
  p->setSource(c->handle, src);
  p->readHeader(c->handle, 1);
  // Reading the header makes the IJG library fill in its own colour space guess, so this call has
  // to follow readHeader. It has to precede startDecompress, which selects the colour conversion.
  p->setColorSpace(c->handle, IFphotometricToJpegColorSpace(src->photometric));
  p->startDecompress(c->handle);
  if (p->setOutputSampleSize) p->setOutputSampleSize(c->handle, 2);

  // The library settles the output dimensions when decompression starts, so they are asked for
  // after that.
  int32_t w = p->outputWidth(c->handle);
  int32_t h = p->outputHeight(c->handle);
  int32_t px = p->outputPixelSize(c->handle);
  int32_t comps = p->outputComponents(c->handle);
  c->components = comps;
  c->precision = p->dataPrecision(c->handle);
  // Three components are accepted only from a plug-in with 8-bit samples; the others must deliver
  // one.
  bool compsOk = p->sampleBits == 8 ? (comps == 1 || comps == 3) : comps == 1;
  if (!compsOk) {
    p->finishDecompress(c->handle);
    p->destroyDecompressObject(c->handle);
    return IF_CODEC_COMPONENTS;
  }
  int64_t rowBytes = static_cast<int64_t>(px) * w;
  // A 512 by 512 frame at 3 bytes per pixel gives rowBytes 1536 and need 786432. The 64-bit
  // products keep large frames from wrapping around.
  int64_t need = rowBytes * h;
  if (w <= 0 || h <= 0 || px <= 0) {
    p->destroyDecompressObject(c->handle);
    return IF_CODEC_INPUT;
  }
  uint8_t* base;
  if (dst->data) {
    // A block that is there is the caller's: the frame must fit its room.
    if (dst->position < 0 || dst->size - dst->position < need) {
      p->destroyDecompressObject(c->handle);
      return IF_CODEC_ARGUMENT;
    }
    base = dst->data + dst->position;
  } else {
    // Matters where size_t has 32 bits: the cast below would cut a larger need, and the block
    // would be too small for the rows.
    if (need > static_cast<int64_t>(std::numeric_limits<size_t>::max() / 2)) {
      p->destroyDecompressObject(c->handle);
      return IF_CODEC_MEMORY;
    }
    // Noted in the record at once, so that decodeWith can release the block if a later library
    // call jumps out.
    c->allocated = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(need)));
    if (!c->allocated) {
      p->destroyDecompressObject(c->handle);
      return IF_CODEC_MEMORY;
    }
    if (dst->ioKind == 0) dst->ioKind = IF_IO_MEMORY;
    dst->data = c->allocated;
    dst->size = need;
    dst->position = 0;
    base = dst->data;
  }
  dst->width = w;
  dst->height = h;
  while (p->outputScanline(c->handle) < h) {
    int32_t r = p->outputScanline(c->handle);
    uint8_t* row = base + rowBytes * r;
    int32_t got = p->sampleBits == 8 ? p->readScanlines8(c->handle, &row, 1)
                                     : p->readScanlines16(c->handle, reinterpret_cast<uint16_t**>(&row), 1);
    // A call that yields no row leaves the counter where it was, so going on could loop forever.
    if (got != 1) {
      p->destroyDecompressObject(c->handle);
      return IF_CODEC_ERROR;
    }
  }
  p->finishDecompress(c->handle);
  p->destroyDecompressObject(c->handle);
  // The position ends up behind the frame, so a large block from the caller can take several
  // frames in turn. A block allocated above is then full, and decoding into it again without
  // resetting the position gives IF_CODEC_ARGUMENT.
  dst->position += need;
  return IF_CODEC_OK;
}

int32_t decodeWith(const IFcodecPlugin* p, IFjpegErrorExit exitRoutine, IFcodecBuffer* b) {
  if (!b) return IF_CODEC_ARGUMENT;
  if (!p) return IF_CODEC_MEMORY;
  if (!sideReadable(&b->source)) return IF_CODEC_ARGUMENT;
  DecodeCall call;
  std::memset(&call, 0, sizeof call);
  call.p = p;
  call.exitRoutine = exitRoutine;
  call.b = b;
  call.handle = p->createDecompress();
  if (!call.handle) return IF_CODEC_MEMORY;
  IFcodecImage* dst = &b->destination;
  const IFcodecImage* src = &b->source;
  dst->width = 0;
  dst->height = 0;
  // The order counts: the standard setup fills in the library's default routines, whose error exit
  // ends the process, so the jumping one is installed after it. The manager is attached before
  // decodeSteps creates the decompress object, since creation can already report an error.
  p->initStandardError(&call.err);
  p->setErrorExit(&call.err, exitRoutine);
  p->setDecompressError(call.handle, &call.err);
  int32_t rc = decodeSteps(&call);
  p->freeDecompress(call.handle);
  if (rc != IF_CODEC_OK) {
    // Only memory from this call is released; a block from the caller stays in place, possibly
    // partly overwritten.
    if (call.allocated) {
      std::free(call.allocated);
      dst->data = nullptr;
      dst->size = 0;
      dst->position = 0;
    }
    return rc;
  }
  int32_t container = p->sampleBits == 8 ? 8 : 16;
  // The stream's precision is used if it fits the container, otherwise the plug-in's own sample
  // width. A 10-bit stream from the 16-bit library gives bitsAllocated 16, bitsStored 10 and
  // highBit 9.
  int32_t stored = call.precision > 0 && call.precision <= container ? call.precision : p->sampleBits;
  dst->byteOrder = IF_LITTLE_ENDIAN;
  dst->compression = IF_UNCOMPRESSED;
  dst->samplesPerPixel = call.components;
  dst->bitsAllocated = container;
  dst->bitsStored = stored;
  dst->highBit = stored - 1;
  dst->pixelRepresentation = src->pixelRepresentation;
  dst->planarConfiguration = 0;
  dst->planeIndex = 0;
  // With one component, MONOCHROME1 is carried over from the source and any other value becomes
  // MONOCHROME2.
  if (call.components == 3)
    dst->photometric = IF_PHOTO_RGB;
  else
    dst->photometric = src->photometric == IF_PHOTO_MONOCHROME1 ? IF_PHOTO_MONOCHROME1 : IF_PHOTO_MONOCHROME2;
  // The pixels are now grey or RGB, so colour tables left in the buffer would no longer describe
  // them.
  dropLuts(b);
  return IF_CODEC_OK;
}

// --- encoding ------------------------------------------------------------------------------------

struct EncodeCall {
  IFjpegErrorManager err;
  const IFcodecPlugin* p;
  IFcodecBuffer* b;
  void* handle;
  // Borrowed: points into the source block or into the copy encodeWith makes of planar input.
  const uint8_t* pixels;  // interleaved frame
  // Null unless the plug-in's sampleBits is 12; encodeSteps takes a non-null pointer as the order
  // to mask.
  uint16_t* row16;        // masked row for the 12-bit library
  int32_t samples;
  int32_t predictor;
  int32_t pointTransform;
};

int32_t encodeSteps(EncodeCall* c) {
  const IFcodecPlugin* p = c->p;
  IFcodecImage* src = &c->b->source;
  IFcodecImage* dst = &c->b->destination;
  if (setjmp(c->err.recovery)) {
    p->destroyCompressObject(c->handle);
    return IF_CODEC_ERROR;
  }
  int32_t w = src->width;
  int32_t h = src->height;
  p->createCompressObject(c->handle);
  p->setDestination(c->handle, dst);
  p->setImageWidth(c->handle, w);
  p->setImageHeight(c->handle, h);
  p->setInputComponents(c->handle, c->samples);
  if (p->setPrecision) p->setPrecision(c->handle, p->lossless ? 16 : 12);
  int32_t cs = IFphotometricToJpegColorSpace(src->photometric);
  // The colour space must agree with the component count, or the library rejects the settings.
  // Three samples with photometric 2, for instance, map to greyscale first and are then switched
  // to RGB.
  if (c->samples == 1 && cs != IF_JCS_GRAYSCALE) cs = IF_JCS_GRAYSCALE;
  if (c->samples == 3 && cs != IF_JCS_RGB && cs != IF_JCS_YCBCR) cs = IF_JCS_RGB;
  p->setInputColorSpace(c->handle, cs);
  // The defaults are derived from the input colour space, so that is set first. They also load
  // standard quantisation tables, so setQuality has to come later or its effect would be lost.
  p->setDefaults(c->handle);
  if (p->lossless) p->setSimpleLossless(c->handle, c->predictor, c->pointTransform);
  p->setQuality(c->handle, dst->quality, 1);
  p->startCompress(c->handle, 1);
  int64_t sampleBytes = p->sampleBits == 8 ? 1 : 2;
  int64_t rowBytes = static_cast<int64_t>(w) * c->samples * sampleBytes;
  while (p->nextScanline(c->handle) < h) {
    int32_t r = p->nextScanline(c->handle);
    const uint8_t* row = c->pixels + rowBytes * r;
    int32_t put;
    if (p->sampleBits == 8) {
      uint8_t* rp = const_cast<uint8_t*>(row);
      put = p->writeScanlines8(c->handle, &rp, 1);
    } else if (c->row16) {
      // 12-bit samples: the library indexes tables by sample value, so nothing above 4095 may reach it.
      int64_t n = static_cast<int64_t>(w) * c->samples;
      for (int64_t i = 0; i < n; ++i) {
        uint16_t v;
        // Copied bytewise because the source position may be odd, which would leave the samples
        // unaligned. The masked value goes to row16, so the source pixels stay as they are: 0xF123
        // is passed on as 0x0123.
        std::memcpy(&v, row + 2 * i, 2);
        c->row16[i] = static_cast<uint16_t>(v & 0x0FFF);
      }
      put = p->writeScanlines16(c->handle, &c->row16, 1);
    } else {
      uint16_t* rp = reinterpret_cast<uint16_t*>(const_cast<uint8_t*>(row));
      put = p->writeScanlines16(c->handle, &rp, 1);
    }
    if (put != 1) {
      p->destroyCompressObject(c->handle);
      return IF_CODEC_ERROR;
    }
  }
  p->finishCompress(c->handle);
  p->destroyCompressObject(c->handle);
  return IF_CODEC_OK;
}

int32_t encodeWith(const IFcodecPlugin* p, IFjpegErrorExit exitRoutine, IFcodecBuffer* b, int32_t predictor,
                   int32_t pointTransform) {
  if (!b) return IF_CODEC_ARGUMENT;
  if (!p) return IF_CODEC_MEMORY;
  IFcodecImage* src = &b->source;
  IFcodecImage* dst = &b->destination;
  if (!src->data || !sideWritable(dst)) return IF_CODEC_ARGUMENT;
  // The limits bound the frame size computed below: 65500 by 65500 with 3 samples of 2 bytes is
  // 25,741,500,000 bytes, beyond 32 bits but well inside int64_t.
  if (src->width <= 0 || src->height <= 0 || src->width > 65500 || src->height > 65500) return IF_CODEC_ARGUMENT;
  int32_t samples = src->samplesPerPixel < 1 ? 1 : src->samplesPerPixel;
  if (samples != 1 && samples != 3) return IF_CODEC_COMPONENTS;
  int32_t sampleBytes = p->sampleBits == 8 ? 1 : 2;
  // Rounds the allocated bits up to bytes: 12 gives 2, which suits the 12-bit and 16-bit plug-ins,
  // and 8 gives 1 for the 8-bit ones.
  if ((src->bitsAllocated + 7) / 8 != sampleBytes) return IF_CODEC_DEPTH;
  // The lossy drivers pass 1 and 0, which satisfy this test and are not used afterwards.
  if (predictor < 1 || predictor > 7 || pointTransform < 0 || pointTransform > 15) return IF_CODEC_ARGUMENT;
  int64_t frame = static_cast<int64_t>(src->width) * src->height * samples * sampleBytes;
  // Comparing with the room that is left avoids adding frame to position, a sum that could
  // overflow.
  if (src->position < 0 || src->size - src->position < frame) return IF_CODEC_INPUT;
  const uint8_t* pixels = src->data + src->position;

  EncodeCall call;
  std::memset(&call, 0, sizeof call);
  call.p = p;
  call.b = b;
  call.samples = samples;
  call.predictor = predictor;
  call.pointTransform = pointTransform;
  uint8_t* interleaved = nullptr;
  // The library takes rows of interleaved samples, so separate planes are first merged into a
  // temporary copy.
  if (samples == 3 && src->planarConfiguration == 1) {
    interleaved = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(frame)));
    if (!interleaved) return IF_CODEC_MEMORY;
    IFplanarToInterleavedSamples(pixels, interleaved, src->width, src->height, sampleBytes);
    pixels = interleaved;
  }
  call.pixels = pixels;
  if (p->sampleBits == 12) {
    call.row16 = static_cast<uint16_t*>(std::malloc(static_cast<size_t>(src->width) * samples * 2));
    if (!call.row16) {
      std::free(interleaved);
      return IF_CODEC_MEMORY;
    }
  }
  call.handle = p->createCompress();
  if (!call.handle) {
    std::free(interleaved);
    std::free(call.row16);
    return IF_CODEC_MEMORY;
  }
  p->initStandardError(&call.err);
  p->setErrorExit(&call.err, exitRoutine);
  p->setCompressError(call.handle, &call.err);
  // encodeSteps returns normally even after a library error, so the handle and both temporary
  // blocks are released here on either outcome.
  int32_t rc = encodeSteps(&call);
  p->freeCompress(call.handle);
  std::free(interleaved);
  std::free(call.row16);
  if (rc != IF_CODEC_OK) return rc;
  // Saved around the description copy, so that the destination keeps the byte order it came with.
  int32_t order = dst->byteOrder;
  IFcopyCodecDescription(dst, src);
  dst->byteOrder = order;
  dst->compression = IF_COMPRESSED;
  dst->samplesPerPixel = samples;
  dst->planarConfiguration = 0;
  // Lossy colour frames are stored as Y, Cb, Cr with the chroma halved horizontally.
  if (samples == 3 && !p->lossless) dst->photometric = IF_PHOTO_YBR_FULL_422;
  return IF_CODEC_OK;
}

// --- frame header --------------------------------------------------------------------------------

// The frame header lies in the first few hundred bytes.
using PeekReader = IFbyteReader<512>;

// Big-endian, as JPEG stores its numbers: 0x01 0x2C gives 300. The end of the data gives -1, which
// no 16-bit value can equal.
int peekWord(PeekReader* r) {
  int a = IFreadByte(r);
  int b = IFreadByte(r);
  return a < 0 || b < 0 ? -1 : (a << 8) | b;
}

}  // namespace

int32_t IFjpegPeekFrame(IFcodecImage* side, IFjpegFrameInfo* info) {
  if (!side || !info || !sideReadable(side)) return IF_CODEC_ARGUMENT;
  std::memset(info, 0, sizeof *info);
  int64_t start = IFcodecTell(side);
  if (start < 0) return IF_CODEC_INPUT;
  PeekReader r;
  IFbyteReaderInit(&r, side, side->ioKind == IF_IO_STREAM && side->size > 0 ? side->size : -1);
  int32_t rc = IF_CODEC_INPUT;
  if (IFreadByte(&r) == 0xFF && IFreadByte(&r) == 0xD8) {
    // Marker segments up to the frame header; a scan or the end before it means there is none.
    for (int guard = 0; guard < 4096; ++guard) {
      // Each round consumes one stray byte or one marker segment, so the guard ends the search in
      // data that never reaches a frame header, and rc is still IF_CODEC_INPUT.
      int c = IFreadByte(&r);
      if (c < 0) break;
      if (c != 0xFF) continue;
      int m;
      // Any number of 0xFF fill bytes may stand before the marker code.
      do m = IFreadByte(&r);
      while (m == 0xFF);
      if (m < 0) break;
      if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // no length
      if (m == 0xD9 || m == 0xDA) break;
      int len = peekWord(&r);
      // The length counts its own two bytes, so less than 2 is invalid; a length of 16 leaves 14
      // bytes to skip.
      if (len < 2) break;
      // 0xC4, 0xC8 and 0xCC lie inside the range but are not frame headers: Huffman tables, a
      // reserved code and arithmetic conditioning.
      bool sof = (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) || m == 0xF7;
      if (sof) {
        int prec = IFreadByte(&r);
        int hgt = peekWord(&r);
        int wid = peekWord(&r);
        int nc = IFreadByte(&r);
        if (prec < 0 || hgt < 0 || wid < 0 || nc < 0) break;
        info->marker = m;
        info->lossless = (m == 0xC3 || m == 0xC7 || m == 0xCB || m == 0xCF || m == 0xF7) ? 1 : 0;
        info->precision = prec;
        info->height = hgt;
        info->width = wid;
        info->components = nc;
        rc = IF_CODEC_OK;
        break;
      }
      bool ok = true;
      for (int i = 0; i < len - 2; ++i)
        if (IFreadByte(&r) < 0) {
          ok = false;
          break;
        }
      if (!ok) break;
    }
  }
  // Back to where the stream was: the decoders start from there.
  if (side->ioKind == IF_IO_MEMORY)
    side->position = start;
  else if (IFcodecSeek(side, start, 0) != 0)
    return IF_CODEC_INPUT;
  // Reached only with the position restored; a stream that cannot seek back has already returned
  // IF_CODEC_INPUT, even if a header was found.
  return rc;
}

// Codes without a case, such as 5 and 6, give IF_JCS_UNKNOWN. encodeSteps corrects a result that
// does not suit the sample count, while decodeSteps passes it on as it is.
int32_t IFphotometricToJpegColorSpace(int32_t photometric) {
  switch (photometric) {
    case 1:
    case 2:
    case 3:
      return IF_JCS_GRAYSCALE;
    case 4:
      return IF_JCS_RGB;
    case 7:
      return IF_JCS_CMYK;
    case 8:
    case 9:
    case 10:
      return IF_JCS_YCBCR;
    default:
      return IF_JCS_UNKNOWN;
  }
}

// The output needs 3 * width * height * sampleBytes bytes and must not overlap the planes. Two
// pixels stored as R0 R1 G0 G1 B0 B1 become R0 G0 B0 R1 G1 B1. A zero dimension copies nothing and
// returns 0.
int32_t IFplanarToInterleavedSamples(const uint8_t* planes, uint8_t* out, int32_t width, int32_t height,
                                     int32_t sampleBytes) {
  if (!planes || !out || width < 0 || height < 0 || sampleBytes < 1) return IF_CODEC_ARGUMENT;
  size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  size_t sb = static_cast<size_t>(sampleBytes);
  const uint8_t* p0 = planes;
  const uint8_t* p1 = planes + n * sb;
  const uint8_t* p2 = planes + 2 * n * sb;
  if (sb == 1) {
    for (size_t i = 0; i < n; ++i) {
      out[3 * i] = p0[i];
      out[3 * i + 1] = p1[i];
      out[3 * i + 2] = p2[i];
    }
    return 0;
  }
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(out + (3 * i) * sb, p0 + i * sb, sb);
    std::memcpy(out + (3 * i + 1) * sb, p1 + i * sb, sb);
    std::memcpy(out + (3 * i + 2) * sb, p2 + i * sb, sb);
  }
  return 0;
}

int32_t IFplanarToInterleaved(const uint8_t* planes, uint8_t* out, int32_t width, int32_t height) {
  return IFplanarToInterleavedSamples(planes, out, width, height, 1);
}

// Getter and exit routine must name the same library: the routine looks up the error manager
// through its own plug-in, and the libraries lay out their types differently.
int32_t IFdecodeJpeg8(IFcodecBuffer* b) { return decodeWith(IFgetJpeg8(), exitJpeg8, b); }
int32_t IFdecodeJpeg12(IFcodecBuffer* b) { return decodeWith(IFgetJpeg12(), exitJpeg12, b); }
int32_t IFdecodeJpegLs8(IFcodecBuffer* b) { return decodeWith(IFgetJpegLs8(), exitJpegLs8, b); }
int32_t IFdecodeJpegLs16(IFcodecBuffer* b) { return decodeWith(IFgetJpegLs16(), exitJpegLs16, b); }
int32_t IFencodeJpeg8(IFcodecBuffer* b) { return encodeWith(IFgetJpeg8(), exitJpeg8, b, 1, 0); }
int32_t IFencodeJpeg12(IFcodecBuffer* b) { return encodeWith(IFgetJpeg12(), exitJpeg12, b, 1, 0); }
int32_t IFencodeJpegLs8(IFcodecBuffer* b) { return encodeWith(IFgetJpegLs8(), exitJpegLs8, b, 1, 0); }
int32_t IFencodeJpegLs16(IFcodecBuffer* b) { return encodeWith(IFgetJpegLs16(), exitJpegLs16, b, 1, 0); }
int32_t IFencodeJpegLs8Predictor(IFcodecBuffer* b, int32_t predictor, int32_t pt) {
  return encodeWith(IFgetJpegLs8(), exitJpegLs8, b, predictor, pt);
}
int32_t IFencodeJpegLs16Predictor(IFcodecBuffer* b, int32_t predictor, int32_t pt) {
  return encodeWith(IFgetJpegLs16(), exitJpegLs16, b, predictor, pt);
}

namespace {

// The driver that fits a frame header; null when no driver takes it (depth 2 then).
int32_t decodeByFrame(IFcodecBuffer* b, const IFjpegFrameInfo& f) {
  // Tested first, because IFjpegPeekFrame sets the lossless flag for 0xF7 as well.
  if (f.marker == 0xF7) return IFdecodeJls(b);
  if (f.lossless) {
    if (f.precision < 2 || f.precision > 16) return IF_CODEC_DEPTH;
    return f.precision <= 8 ? IFdecodeJpegLs8(b) : IFdecodeJpegLs16(b);
  }
  if (f.precision == 8) return IFdecodeJpeg8(b);
  if (f.precision == 12) return IFdecodeJpeg12(b);
  return IF_CODEC_DEPTH;
}

}  // namespace

int32_t IFdecodeJpeg(IFcodecBuffer* b) {
  if (!b) return IF_CODEC_ARGUMENT;
  IFjpegFrameInfo f;
  // The header outranks the description, so a lossless stream is decoded here too. Without a
  // header the description decides, and an unreadable side that gets as far as a driver is refused
  // there.
  if (sideReadable(&b->source) && IFjpegPeekFrame(&b->source, &f) == IF_CODEC_OK) return decodeByFrame(b, f);
  const IFcodecImage& s = b->source;
  if (s.bitsAllocated <= 8) return IFdecodeJpeg8(b);
  if (s.bitsAllocated > 16 || s.bitsStored > 12) return IF_CODEC_DEPTH;
  return IFdecodeJpeg12(b);
}

int32_t IFdecodeJpegLossless(IFcodecBuffer* b) {
  if (!b) return IF_CODEC_ARGUMENT;
  IFjpegFrameInfo f;
  // Differs from IFdecodeJpeg only when no header is found: the fallback then goes to the lossless
  // drivers, whatever bitsStored says.
  if (sideReadable(&b->source) && IFjpegPeekFrame(&b->source, &f) == IF_CODEC_OK) return decodeByFrame(b, f);
  const IFcodecImage& s = b->source;
  if (s.bitsAllocated <= 8) return IFdecodeJpegLs8(b);
  if (s.bitsAllocated > 16) return IF_CODEC_DEPTH;
  return IFdecodeJpegLs16(b);
}

int32_t IFencodeJpeg(IFcodecBuffer* b) {
  if (!b) return IF_CODEC_ARGUMENT;
  const IFcodecImage& s = b->source;
  if (s.bitsAllocated <= 8) return IFencodeJpeg8(b);
  // The 12-bit path keeps the low 12 bits of each sample, so deeper data would lose its top bits.
  if (s.bitsAllocated > 16 || s.bitsStored > 12) return IF_CODEC_DEPTH;
  return IFencodeJpeg12(b);
}

int32_t IFencodeJpegLossless(IFcodecBuffer* b) {
  if (!b) return IF_CODEC_ARGUMENT;
  const IFcodecImage& s = b->source;
  if (s.bitsAllocated <= 8) return IFencodeJpegLs8(b);
  // bitsStored needs no limit here, since the 16-bit lossless path passes whole words on unmasked.
  if (s.bitsAllocated > 16) return IF_CODEC_DEPTH;
  return IFencodeJpegLs16(b);
}
