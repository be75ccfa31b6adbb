/*
 * Parses a bitmap block into a temporary picture, then hands that picture to the codec buffer in
 * one last step. Both entry points go through run, which sets up a bounded reader and a CBmp, lets
 * MakeBmp check the header, load the table and unpack the rows, and lets IFbmpToCodecImage choose
 * the output format. Refusals inside the parser travel as a CTextException and become a return
 * code in run. The destination is touched only after parsing and the allocations have succeeded,
 * which is what keeps a failed call from changing the buffer.
 */
#include "IFbmp.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "BAstream.h"

namespace {

constexpr const char* kEndOfData = "End of file reached while decoding.\n";
constexpr const char* kNotBitmap = "Bitmap decoder: This isn't a bitmap.";
constexpr const char* kHeaderSize = "Bitmap decoder: BITMAPINFOHEADER has wrong size.";
constexpr const char* kDepth = "Bitmap decoder: unsupported bit depth or compression.";
constexpr const char* kMasks = "Bitmap decoder: unsupported colour masks.";
constexpr const char* kImageSize = "Bitmap decoder: bad image size.";
constexpr const char* kDelta = "Bitmap decoder: delta escape leaves the image.";

// Decoded images above this many pixels are refused before anything is allocated.
constexpr int64_t kMaxPixels = int64_t{1} << 28;

// Carries a refusal from any depth of the parser up to run. The text must have static lifetime,
// since the pointer is passed on to the caller in IFbmpError.
struct CTextException {
  int32_t code;
  const char* text;
};

[[noreturn]] void fail(int32_t code, const char* text) { throw CTextException{code, text}; }

// Little-endian reads bounded by the block.
class CMemSource {
 public:
  CMemSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Cannot wrap, because pos_ is moved only after a check against size_; a new reading method must
  // keep to that.
  size_t left() const { return size_ - pos_; }
  size_t position() const { return pos_; }
  void need(size_t n) const {
    if (left() < n) fail(IF_BMP_END_OF_DATA, kEndOfData);
  }
  uint8_t u8() {
    need(1);
    return data_[pos_++];
  }
  uint16_t u16() {
    need(2);
    uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t u32() {
    need(4);
    uint32_t v = static_cast<uint32_t>(data_[pos_]) | (static_cast<uint32_t>(data_[pos_ + 1]) << 8) |
                 (static_cast<uint32_t>(data_[pos_ + 2]) << 16) |
                 (static_cast<uint32_t>(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  // The count is compared as 64 bits before the cast, so a request of 0xFFFFFFFF * 4 bytes is
  // refused rather than truncated.
  void skip(uint64_t n) {
    if (n > left()) fail(IF_BMP_END_OF_DATA, kEndOfData);
    pos_ += static_cast<size_t>(n);
  }
  void seek(uint64_t to) {
    if (to > size_) fail(IF_BMP_END_OF_DATA, kEndOfData);
    pos_ = static_cast<size_t>(to);
  }
  // Returns a pointer into the caller's block, not a copy; only the n bytes just checked may be
  // read through it.
  const uint8_t* take(uint64_t n) {
    if (n > left()) fail(IF_BMP_END_OF_DATA, kEndOfData);
    const uint8_t* p = data_ + pos_;
    pos_ += static_cast<size_t>(n);
    return p;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The decoded picture: rows top-down; 1 byte per pixel (indices into the table) at depth 8, 2 at depth
// 16 (little-endian grey), 3 at depth 24 (B, G, R).
struct CBmp {
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  size_t rowBytes = 0;
  std::vector<uint8_t> bits;
  uint8_t table[256][4];  // B, G, R, 255

  // The zero fill matters for RLE: pixels that the stream skips or never reaches keep index 0.
  void create(int32_t w, int32_t h, int32_t d) {
    width = w;
    height = h;
    depth = d;
    rowBytes = static_cast<size_t>(w) * static_cast<size_t>(d / 8);
    bits.assign(rowBytes * static_cast<size_t>(h), 0);
  }
  uint8_t* row(int64_t y) { return bits.data() + static_cast<size_t>(y) * rowBytes; }
};

// Rounds a row up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
// words, 12 bytes.
size_t strideOf(int64_t bitsPerPixel, int64_t width) {
  return static_cast<size_t>(((bitsPerPixel * width + 31) / 32) * 4);
}

// RLE4 (nibbles) and RLE8 runs; x and y count in file order (row 0 is the first stored row).
void decodeRle(CMemSource& r, CBmp& bmp, bool four, bool topDown) {
  const int64_t w = bmp.width;
  const int64_t h = bmp.height;
  int64_t x = 0;
  int64_t y = 0;
  // x keeps counting past the right edge while the pixel is dropped, so a run too long for its row
  // does not spill into the next one; only an end-of-row code sets x back to 0.
  auto put = [&](uint8_t index) {
    if (x < w && y < h) bmp.row(topDown ? y : h - 1 - y)[x] = index;
    ++x;
  };
  for (;;) {
    if (y >= h) return;  // every row decoded; whatever follows is ignored
    // Data that stops before the last row is done, with no end-of-bitmap code, fails here with the
    // end-of-data error.
    uint8_t n = r.u8();
    uint8_t b = r.u8();
    if (n > 0) {
      // RLE4 alternates the two nibbles, high one first: n = 5 with b = 0x12 gives 1, 2, 1, 2, 1.
      for (int k = 0; k < n; ++k) put(four ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
      continue;
    }
    switch (b) {
      case 0:  // end of the row
        x = 0;
        ++y;
        break;
      case 1:  // end of the bitmap
        return;
      case 2: {
        uint8_t dx = r.u8();
        uint8_t dy = r.u8();
        x += dx;
        y += dy;
        // x == w is accepted as the place just after the last pixel. y == h is refused here,
        // although an end-of-row code may reach it and so finish the image.
        if (x > w || y >= h) fail(IF_BMP_DELTA, kDelta);
        break;
      }
      default: {
        // Here b counts pixels, 3 to 255. Five RLE4 pixels take (5 + 1) / 2 = 3 bytes, so one
        // padding byte follows them.
        size_t bytes = four ? (b + 1u) / 2u : b;
        const uint8_t* p = r.take(bytes);
        for (int k = 0; k < b; ++k) put(four ? ((k & 1) ? (p[k / 2] & 0x0F) : (p[k / 2] >> 4)) : p[k]);
        if (bytes & 1u) r.skip(1);  // absolute runs end on a 16-bit boundary
        break;
      }
    }
  }
}

// The decoding step: header, table and rows into the bitmap.
void MakeBmp(CMemSource& r, bool fileHeader, CBmp& bmp) {
  uint32_t pixelOffset = 0;
  if (fileHeader) {
    if (r.u16() != 0x4D42) fail(IF_BMP_NOT_BITMAP, kNotBitmap);
    r.u32();  // file size
    r.u16();
    r.u16();
    pixelOffset = r.u32();
  }
  // The fixed sequence of reads below fits this header size alone, so longer header variants are
  // refused.
  if (r.u32() != 40) fail(IF_BMP_UNSUPPORTED, kHeaderSize);
  int32_t width = r.i32();
  int32_t height = r.i32();
  r.u16();  // planes
  uint16_t bitCount = r.u16();
  uint32_t compression = r.u32();
  r.u32();  // image size
  r.u32();
  r.u32();
  uint32_t coloursUsed = r.u32();
  r.u32();  // colours important

  // INT32_MIN has no positive counterpart in 32 bits, so the negation below would overflow.
  if (width <= 0 || height == 0 || height == INT32_MIN) fail(IF_BMP_BAD_SIZE, kImageSize);
  bool topDown = height < 0;
  int32_t h = topDown ? -height : height;
  // This also bounds the allocation for RLE data, whose length says nothing about the size of the
  // picture.
  if (static_cast<int64_t>(width) * h > kMaxPixels) fail(IF_BMP_BAD_SIZE, kImageSize);

  bool ok = (compression == 0 && (bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 ||
                                  bitCount == 24 || bitCount == 32)) ||
            (compression == 1 && bitCount == 8) || (compression == 2 && bitCount == 4) ||
            (compression == 3 && (bitCount == 16 || bitCount == 32));
  if (!ok) fail(IF_BMP_UNSUPPORTED, kDepth);

  // These stay zero unless compression is 3. Zero masks are equal masks, so plain 16-bit data is
  // taken as grey further down.
  uint32_t masks[3] = {0, 0, 0};
  if (compression == 3)
    for (uint32_t& m : masks) m = r.u32();

  // Preset to black, so an index beyond a short table has a defined colour.
  for (auto& e : bmp.table) {
    e[0] = e[1] = e[2] = 0;
    e[3] = 255;
  }
  if (bitCount <= 8) {
    // A count of 0 means the full table, 16 entries at 4 bits. Entries from 256 on are read but
    // not stored, so the reader still ends up behind the table; a huge count runs out of data and
    // fails.
    uint64_t entries = coloursUsed ? coloursUsed : (1u << bitCount);
    for (uint64_t i = 0; i < entries; ++i) {
      const uint8_t* e = r.take(4);
      if (i < 256) {
        bmp.table[i][0] = e[0];
        bmp.table[i][1] = e[1];
        bmp.table[i][2] = e[2];
      }
    }
  } else {
    // An optional table that helps palette devices; the pixels do not use it.
    r.skip(static_cast<uint64_t>(coloursUsed) * 4);
  }
  // The offset counts from the first byte of the file, which is also where the reader started. 0
  // keeps the position right behind the table.
  if (fileHeader && pixelOffset != 0) r.seek(pixelOffset);

  int32_t depth = 24;
  if (bitCount <= 8)
    depth = 8;
  else if (bitCount == 16 && masks[0] == masks[1] && masks[1] == masks[2])
    depth = 16;
  // 16-bit colour therefore needs compression 3 and one of these two sets of masks.
  if (bitCount == 16 && depth == 24) {
    bool rgb555 = masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F;
    bool rgb565 = masks[0] == 0xF800 && masks[1] == 0x7E0 && masks[2] == 0x1F;
    if (!rgb555 && !rgb565) fail(IF_BMP_UNSUPPORTED, kMasks);
  }
  if (bitCount == 32 && compression == 3 && !(masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF))
    fail(IF_BMP_UNSUPPORTED, kMasks);

  size_t stride = strideOf(bitCount, width);
  if (compression != 1 && compression != 2) {
    // Check that every row is there before allocating anything.
    if (static_cast<uint64_t>(stride) * static_cast<uint64_t>(h) > r.left())
      fail(IF_BMP_END_OF_DATA, kEndOfData);
  }
  bmp.create(width, h, depth);

  if (compression == 1 || compression == 2) {
    decodeRle(r, bmp, compression == 2, topDown);
    return;
  }
  // Masks below 256, including the zeros of compression 0, keep the whole word; a larger one such
  // as 0x0FFF clears the bits outside it.
  uint32_t greyMask = masks[0] < 256 ? 0xFFFFu : masks[0];
  // The green mask is enough to tell 5-6-5 from 5-5-5, because other colour sets were refused
  // above.
  bool rgb565 = masks[1] == 0x7E0;
  for (int32_t i = 0; i < h; ++i) {
    const uint8_t* src = r.take(stride);
    // Turns bottom-up rows over: with h = 3 the first stored row lands in row 2.
    uint8_t* dst = bmp.row(topDown ? i : h - 1 - i);
    switch (bitCount) {
      case 1:
        // The leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 7 - 2 = 5.
        for (int32_t x = 0; x < width; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        for (int32_t x = 0; x < width; ++x) dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
        break;
      case 8:
        std::memcpy(dst, src, static_cast<size_t>(width));
        break;
      case 16:
        for (int32_t x = 0; x < width; ++x) {
          uint32_t word = src[2 * x] | (src[2 * x + 1] << 8);
          if (depth == 16) {
            uint32_t v = word & greyMask;
            dst[2 * x] = static_cast<uint8_t>(v);
            dst[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          } else if (rgb565) {
            // Each field moves to the top of its byte and the low bits stay 0: pure green 0x07E0
            // gives (0x07E0 >> 3) & 0xFC = 0xFC.
            dst[3 * x] = static_cast<uint8_t>((word << 3) & 0xF8);
            dst[3 * x + 1] = static_cast<uint8_t>((word >> 3) & 0xFC);
            dst[3 * x + 2] = static_cast<uint8_t>((word >> 8) & 0xF8);
          } else {
            dst[3 * x] = static_cast<uint8_t>((word << 3) & 0xF8);
            dst[3 * x + 1] = static_cast<uint8_t>((word >> 2) & 0xF8);
            dst[3 * x + 2] = static_cast<uint8_t>((word >> 7) & 0xF8);
          }
        }
        break;
      case 24:
        std::memcpy(dst, src, static_cast<size_t>(width) * 3);
        break;
      case 32:
        for (int32_t x = 0; x < width; ++x) {
          // The fourth byte of each pixel is dropped.
          dst[3 * x] = src[4 * x];
          dst[3 * x + 1] = src[4 * x + 1];
          dst[3 * x + 2] = src[4 * x + 2];
        }
        break;
    }
  }
}

void dropLuts(IFcodecBuffer* b) {
  std::free(b->redLut);
  std::free(b->greenLut);
  std::free(b->blueLut);
  b->redLut = b->greenLut = b->blueLut = nullptr;
  b->lutEntries = 0;
}

// Moves the bitmap into the destination side. 0, or 7 when memory runs out (the buffer unchanged).
int32_t IFbmpToCodecImage(CBmp& bmp, IFcodecBuffer* b) {
  const size_t pixels = static_cast<size_t>(bmp.width) * static_cast<size_t>(bmp.height);
  int32_t samples = 1, bitsAllocated = 8, bitsStored = 8, photometric = IF_PHOTO_MONOCHROME2;
  uint16_t* luts[3] = {nullptr, nullptr, nullptr};
  size_t bytes = pixels * static_cast<size_t>(bmp.depth / 8);
  // Must come from malloc, because the buffer's cleanup releases it with free.
  auto* data = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
  if (!data) return IF_CODEC_MEMORY;

  if (bmp.depth == 8) {
    // Entries that no pixel uses are cleared first, so a stray colour among them does not turn a
    // grey picture into a palette one.
    bool used[256] = {};
    for (uint8_t v : bmp.bits) used[v] = true;
    bool colour = false;
    for (int i = 0; i < 256; ++i) {
      if (!used[i]) bmp.table[i][0] = bmp.table[i][1] = bmp.table[i][2] = 0;
      if (bmp.table[i][0] != bmp.table[i][1] || bmp.table[i][1] != bmp.table[i][2]) colour = true;
    }
    if (colour) {
      for (auto& l : luts) {
        l = static_cast<uint16_t*>(std::malloc(256 * sizeof(uint16_t)));
        // luts starts out null, so all three can be freed wherever the loop stopped.
        if (!l) {
          for (auto* q : luts) std::free(q);
          std::free(data);
          return IF_CODEC_MEMORY;
        }
      }
      // The table is ordered B, G, R, hence component 2 for red.
      for (int i = 0; i < 256; ++i) {
        luts[0][i] = bmp.table[i][2];
        luts[1][i] = bmp.table[i][1];
        luts[2][i] = bmp.table[i][0];
      }
      std::memcpy(data, bmp.bits.data(), pixels);
      photometric = IF_PHOTO_PALETTE;
    } else {
      // Each index is replaced by its grey value, so no LUT is needed; the components are equal
      // here and any of them would do.
      for (size_t i = 0; i < pixels; ++i) data[i] = bmp.table[bmp.bits[i]][2];
    }
  } else if (bmp.depth == 16) {
    std::memcpy(data, bmp.bits.data(), bytes);
    uint32_t largest = 0;
    for (size_t i = 0; i < pixels; ++i) {
      uint32_t v = bmp.bits[2 * i] | (bmp.bits[2 * i + 1] << 8);
      if (v > largest) largest = v;
    }
    bitsAllocated = 16;
    // The depth follows the brightest pixel: 1023 gives 10 bits, 1024 gives 12, 4096 gives 16. Two
    // frames of one series can thus get different depths.
    bitsStored = largest < 1024 ? 10 : largest < 4096 ? 12 : 16;
  } else {
    for (size_t i = 0; i < pixels; ++i) {
      data[3 * i] = bmp.bits[3 * i + 2];
      data[3 * i + 1] = bmp.bits[3 * i + 1];
      data[3 * i + 2] = bmp.bits[3 * i];
    }
    samples = 3;
    photometric = IF_PHOTO_RGB;
  }

  IFcodecImage* d = &b->destination;
  // Nothing below can fail. ioKind must still hold its old value here, since it decides whether
  // the stream is released.
  std::free(d->data);
  if (d->ioKind == IF_IO_STREAM && d->stream) BAstreamRelease(d->stream);
  d->stream = nullptr;
  dropLuts(b);
  if (luts[0]) {
    b->redLut = luts[0];
    b->greenLut = luts[1];
    b->blueLut = luts[2];
    b->lutEntries = 256;
  }
  d->width = bmp.width;
  d->height = bmp.height;
  d->byteOrder = IF_LITTLE_ENDIAN;
  d->samplesPerPixel = samples;
  d->bitsAllocated = bitsAllocated;
  d->bitsStored = bitsStored;
  d->highBit = bitsStored - 1;
  d->pixelRepresentation = 0;
  d->compression = IF_UNCOMPRESSED;
  d->photometric = photometric;
  d->planarConfiguration = 0;
  d->planeIndex = 0;
  d->ioKind = IF_IO_MEMORY;
  d->data = data;
  d->size = static_cast<int64_t>(bytes);
  d->position = 0;
  return 0;
}

// error is cleared first, so after a null argument or a memory failure it holds code 0 and only
// the return value tells of the failure.
int32_t run(const uint8_t* bytes, size_t size, bool fileHeader, IFcodecBuffer* b, IFbmpError* error) {
  if (error) *error = IFbmpError{0, ""};
  if (!bytes || !b) return 1;
  try {
    CMemSource r(bytes, size);
    CBmp bmp;
    MakeBmp(r, fileHeader, bmp);
    return IFbmpToCodecImage(bmp, b) == 0 ? 0 : IF_CODEC_MEMORY;
  } catch (const CTextException& f) {
    if (error) *error = IFbmpError{f.code, f.text};
    return 1;
  } catch (const std::bad_alloc&) {
    return IF_CODEC_MEMORY;
  }
}

}  // namespace

int32_t IFdecodeBmp(const uint8_t* dib, size_t size, IFcodecBuffer* buffer, IFbmpError* error) {
  return run(dib, size, false, buffer, error);
}

int32_t IFdecodeBmpFile(const uint8_t* file, size_t size, IFcodecBuffer* buffer, IFbmpError* error) {
  return run(file, size, true, buffer, error);
}
