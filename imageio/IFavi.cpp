/*
 * Writes an AVI movie frame by frame from device-independent bitmaps, stored as plain rows or as
 * Motion JPEG pictures. open() only records the settings; the first accepted frame fixes the
 * stored format, creates the file and writes provisional headers. addPackedFrame() finds where the
 * pixels start and passes on to addFrame(), which converts the picture, checks the size the
 * finished file would have and appends a chunk with its index entry. close() adds the index,
 * rewrites the headers with the real counts and commits the file. Without a successful close()
 * there is no finished movie.
 */
#include "IFavi.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "IFexport.h"
#include "IFjpegDriver.h"

namespace {

constexpr uint32_t kKeyFrame = 0x10;  // AVIIF_KEYFRAME
constexpr uint32_t kHasIndex = 0x10;  // AVIF_HASINDEX
// The RIFF size field has 32 bits, so this bounds the file even when sizeLimit_ is larger.
constexpr int64_t kRiffMax = 0xFFFFFFFFll;

// Assembled byte by byte, so the header may sit at any alignment and the host's byte order does
// not matter.
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Collects header fields in memory, always little-endian as RIFF wants, so that a block can be
// written in one call.
class Bytes {
 public:
  void fourcc(const char* c) { v.insert(v.end(), c, c + 4); }
  void u32(uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
  }
  void u16(uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
  }
  void raw(const std::vector<uint8_t>& b) { v.insert(v.end(), b.begin(), b.end()); }
  std::vector<uint8_t> v;
};

// The BITMAPINFOHEADER of the stored frames.
std::vector<uint8_t> formatOf(int32_t width, int32_t height, int32_t bitCount, bool jpeg,
                              const std::vector<uint8_t>& table) {
  Bytes b;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, 16
  // bytes.
  uint32_t stride = ((static_cast<uint32_t>(bitCount) * static_cast<uint32_t>(width) + 31) / 32) * 4;
  b.u32(40);
  b.u32(static_cast<uint32_t>(width));
  b.u32(static_cast<uint32_t>(height));
  b.u16(1);
  b.u16(static_cast<uint32_t>(bitCount));
  if (jpeg)
    b.fourcc("MJPG");
  else
    b.u32(0);
  b.u32(jpeg ? static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3
             : stride * static_cast<uint32_t>(height));
  b.u32(0);
  b.u32(0);
  b.u32(static_cast<uint32_t>(table.size() / 4));
  b.u32(0);
  b.raw(table);
  return b.v;
}

}  // namespace

WAVIfile::WAVIfile() = default;

// A movie still open is completed here too, but its result is lost; call close() to learn it.
WAVIfile::~WAVIfile() { close(); }

// lastError_ is left alone, so the reason for a failed close() can still be read afterwards.
void WAVIfile::reset() {
  file_.discard();
  opened_ = false;
  failed_ = false;
  bitCount_ = 0;
  table_.clear();
  format_.clear();
  fileSize_ = 0;
  moviStart_ = 0;
  maxChunk_ = 0;
  index_.clear();
  frame_.clear();
  frameCount_ = 0;
}

// Notes the reason and returns the 0 that the caller passes on. The movie's state is not touched,
// so a refused frame does not end the movie.
int32_t WAVIfile::refuse(int32_t error) {
  lastError_ = error;
  return 0;
}

int32_t WAVIfile::open(const char* fileName, int32_t frameRate, int32_t width, int32_t height,
                       const WAVIoptions& options) {
  // A movie in progress is finished before the arguments are checked, so even a refused open()
  // ends it.
  close();
  if (!fileName || !*fileName || frameRate <= 0 ||
      (options.compressor != WAVI_UNCOMPRESSED && options.compressor != WAVI_MOTION_JPEG) ||
      (options.compressor == WAVI_MOTION_JPEG && (options.quality < 1 || options.quality > 100)))
    return refuse(WAVI_ERROR_ARGUMENT);
  try {
    fileName_ = fileName;
  } catch (const std::bad_alloc&) {
    return refuse(WAVI_ERROR_ARGUMENT);
  }
  frameRate_ = frameRate;
  // -1 means that the first frame decides the size; any other value must match each frame exactly.
  width_ = width < 0 ? -1 : width;
  height_ = height < 0 ? -1 : height;
  options_ = options;
  lastError_ = WAVI_ERROR_NONE;
  opened_ = true;
  return 1;
}

int32_t WAVIfile::addPackedFrame(const uint8_t* dib, size_t size) {
  if (!dib || size < 40) return refuse(WAVI_ERROR_ARGUMENT);
  size_t header = 40;
  if (le16(dib + 14) == 8) {
    uint32_t used = le32(dib + 32);
    // A count of 0 means the full 256 entries, so the pixels start at 40 + 1024 = 1064. Capping at
    // 257 keeps the product small yet still past the limit, so addFrame() refuses the oversized
    // count.
    header += 4 * static_cast<size_t>(used ? std::min<uint32_t>(used, 257) : 256);
  }
  if (header > size) return refuse(WAVI_ERROR_ARGUMENT);
  return addFrame(dib, header, dib + header, size - header);
}

int32_t WAVIfile::addFrame(const uint8_t* header, size_t headerSize, const uint8_t* bits, size_t bitsSize) {
  if (!opened_) return refuse(WAVI_ERROR_STATE);
  if (failed_) return refuse(WAVI_ERROR_FILE);
  if (!header || !bits || headerSize < 40 || le32(header) != 40) return refuse(WAVI_ERROR_ARGUMENT);
  const int32_t width = static_cast<int32_t>(le32(header + 4));
  const int32_t height = static_cast<int32_t>(le32(header + 8));
  const int32_t bitCount = le16(header + 14);
  const uint32_t compression = le32(header + 16);
  const uint32_t used = le32(header + 32);
  // INT32_MIN is excluded because negating it for a top-down picture would overflow.
  if (width <= 0 || height == 0 || height == INT32_MIN || compression != 0 ||
      (bitCount != 8 && bitCount != 24 && bitCount != 32))
    return refuse(WAVI_ERROR_ARGUMENT);
  const int32_t h = height < 0 ? -height : height;
  const bool bottomUp = height > 0;
  if ((width_ >= 0 && width != width_) || (height_ >= 0 && h != height_)) return refuse(WAVI_ERROR_SIZE);
  const size_t entries = bitCount == 8 ? (used ? used : 256) : 0;
  if (entries > 256 || headerSize < 40 + 4 * entries) return refuse(WAVI_ERROR_ARGUMENT);
  const size_t stride = ((static_cast<size_t>(bitCount) * static_cast<size_t>(width) + 31) / 32) * 4;
  // Dividing avoids the product stride * h, which could overflow. The stride is at least 4, as the
  // width is positive by now.
  if (bitsSize / stride < static_cast<size_t>(h)) return refuse(WAVI_ERROR_ARGUMENT);

  const bool jpeg = options_.compressor == WAVI_MOTION_JPEG;
  // JPEG frames and 32-bit input count as 24 bits; only uncompressed 8-bit frames keep their depth
  // and colour table.
  const int32_t stored = jpeg ? 24 : (bitCount == 8 ? 8 : 24);
  std::vector<uint8_t> table;
  if (stored == 8) {
    table.assign(header + 40, header + 40 + 4 * entries);
    // The fourth byte of an entry is reserved. Clearing it lets tables with the same colours
    // compare equal.
    for (size_t i = 3; i < table.size(); i += 4) table[i] = 0;
  }
  // One format header serves the whole movie, so depth and colours cannot change after the first
  // frame. With JPEG the table is empty, so 8-bit and 24-bit input may be mixed.
  if (frameCount_ > 0 && (stored != bitCount_ || table != table_)) return refuse(WAVI_ERROR_FORMAT);

  // The frame as stored: bottom-up DIB rows, or a JPEG of the picture.
  try {
    if (jpeg) {
      if (width > 65500 || h > 65500) return refuse(WAVI_ERROR_ARGUMENT);
      std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(h) * 3);
      if (bitCount == 8)
        IFdibPalette8ToRgb(header + 40, static_cast<int32_t>(entries), bits, rgb.data(), width, h, bottomUp);
      else
        IFdibBgrToRgb(bits, rgb.data(), width, h, bitCount == 32, bottomUp);
      IFcodecBuffer cb;
      IFinitCodecBuffer(&cb);
      IFcodecImage& s = cb.source;
      s.width = width;
      s.height = h;
      s.byteOrder = IF_LITTLE_ENDIAN;
      s.samplesPerPixel = 3;
      s.bitsAllocated = 8;
      s.bitsStored = 8;
      s.highBit = 7;
      s.compression = IF_UNCOMPRESSED;
      s.photometric = IF_PHOTO_RGB;
      s.planarConfiguration = 0;
      IFsetCodecMemory(&s, rgb.data(), static_cast<int64_t>(rgb.size()), 0);
      IFsetCodecMemory(&cb.destination, nullptr, 0, 0);
      cb.destination.quality = options_.quality;
      int32_t rc = IFencodeJpeg8(&cb);
      IFresetCodecIO(&cb.source);
      // frame_ takes its own copy, as the encoder's buffer is released on the next line; position
      // is the number of bytes used.
      if (rc == 0) frame_.assign(cb.destination.data, cb.destination.data + cb.destination.position);
      IFfreeCodecBuffer(&cb);
      if (rc != 0) return refuse(WAVI_ERROR_CODEC);
    } else {
      const size_t outStride = ((static_cast<size_t>(stored) * static_cast<size_t>(width) + 31) / 32) * 4;
      frame_.assign(outStride * static_cast<size_t>(h), 0);
      for (int32_t i = 0; i < h; ++i) {
        // A top-down source is read from its last row: with h = 3, stored row 0 comes from source
        // row 2.
        const uint8_t* src = bits + static_cast<size_t>(bottomUp ? i : h - 1 - i) * stride;
        uint8_t* dst = frame_.data() + static_cast<size_t>(i) * outStride;
        if (bitCount == 32) {
          // Drops the fourth byte of each pixel; the row padding stays at the zeros set by assign.
          for (int32_t x = 0; x < width; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
        } else {
          std::memcpy(dst, src, outStride);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return refuse(WAVI_ERROR_ARGUMENT);
  }

  // Room for the chunk and the index entries, the next frame's included.
  const std::vector<uint8_t> format =
      frameCount_ > 0 ? std::vector<uint8_t>() : formatOf(width, h, stored, jpeg, table);
  // 184 is the size of all headers without the format. A 2 x 2 frame of 24 bits needs 184 + 40 for
  // the headers, 8 + 16 for the chunk and 8 + 16 for the index: 272 bytes. Checking before writing
  // means that a refused frame leaves a movie that can still be closed.
  const int64_t start = frameCount_ > 0 ? fileSize_ : 184 + static_cast<int64_t>(format.size());
  const int64_t chunk = 8 + static_cast<int64_t>((frame_.size() + 1) & ~size_t{1});
  const int64_t total = start + chunk + 8 + 16 * (static_cast<int64_t>(index_.size()) + 1);
  if (total > std::min(sizeLimit_, kRiffMax)) return refuse(WAVI_ERROR_LIMIT);

  if (frameCount_ == 0) {
    bitCount_ = stored;
    table_ = table;
    format_ = format;
    // Nothing counts as written yet, so after this failure another frame may try to create the
    // file again.
    if (!startFile(static_cast<uint32_t>(frame_.size()))) {
      file_.discard();
      return refuse(WAVI_ERROR_FILE);
    }
  }
  if (!writeChunk(frame_.data(), frame_.size())) {
    // Part of a chunk may already be in the file, so the movie is given up: later frames are
    // refused and close() will not commit.
    failed_ = true;
    file_.discard();
    return refuse(WAVI_ERROR_FILE);
  }
  if (frameCount_ == 0) {
    width_ = width;
    height_ = h;
  }
  ++frameCount_;
  lastError_ = WAVI_ERROR_NONE;
  return 1;
}

namespace {

// The headers up to the 'movi' list type; the counts are patched in when the movie is complete.
std::vector<uint8_t> headers(int32_t rate, int32_t width, int32_t height, bool jpeg,
                             const std::vector<uint8_t>& format, uint32_t frames, uint32_t maxChunk,
                             uint32_t riffSize, uint32_t moviSize) {
  Bytes b;
  // The sizes include the list type but not the list's own 8-byte header. For a 40-byte format,
  // strl is 116 and hdrl is 192.
  const uint32_t strlSize = 4 + 8 + 56 + 8 + static_cast<uint32_t>(format.size());
  const uint32_t hdrlSize = 4 + 8 + 56 + 8 + strlSize;
  b.fourcc("RIFF");
  b.u32(riffSize);
  b.fourcc("AVI ");
  b.fourcc("LIST");
  b.u32(hdrlSize);
  b.fourcc("hdrl");
  b.fourcc("avih");
  b.u32(56);
  // Whole microseconds only: 30 frames per second give 33333. The stream header below keeps the
  // exact rate.
  b.u32(static_cast<uint32_t>(1000000 / rate));  // microseconds per frame
  b.u32(static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{maxChunk} * static_cast<uint32_t>(rate), 0xFFFFFFFFu)));
  b.u32(0);  // padding granularity
  b.u32(kHasIndex);
  b.u32(frames);
  b.u32(0);  // initial frames
  b.u32(1);  // streams
  b.u32(maxChunk);
  b.u32(static_cast<uint32_t>(width));
  b.u32(static_cast<uint32_t>(height));
  for (int i = 0; i < 4; ++i) b.u32(0);
  b.fourcc("LIST");
  b.u32(strlSize);
  b.fourcc("strl");
  b.fourcc("strh");
  b.u32(56);
  b.fourcc("vids");
  if (jpeg)
    b.fourcc("MJPG");
  else
    b.u32(0);
  b.u32(0);  // flags
  b.u16(0);  // priority
  b.u16(0);  // language
  b.u32(0);  // initial frames
  b.u32(1);  // scale
  b.u32(static_cast<uint32_t>(rate));
  b.u32(0);  // start
  b.u32(frames);
  b.u32(maxChunk);
  b.u32(0xFFFFFFFFu);  // quality: the default
  b.u32(0);            // sample size: frames vary
  b.u16(0);
  b.u16(0);
  b.u16(static_cast<uint32_t>(width));
  b.u16(static_cast<uint32_t>(height));
  b.fourcc("strf");
  b.u32(static_cast<uint32_t>(format.size()));
  b.raw(format);
  b.fourcc("LIST");
  b.u32(moviSize);
  b.fourcc("movi");
  return b.v;
}

}  // namespace

// Counts and sizes are provisional, but the length must already be final, because finish()
// overwrites this block in place. format_ is the only part that varies in length, and it is set
// before this call.
bool WAVIfile::startFile(uint32_t suggestedBuffer) {
  if (!file_.create(fileName_.c_str())) return false;
  std::vector<uint8_t> h =
      headers(frameRate_, 0, 0, options_.compressor == WAVI_MOTION_JPEG, format_, 0, suggestedBuffer, 0, 4);
  if (std::fwrite(h.data(), 1, h.size(), file_.file()) != h.size()) return false;
  fileSize_ = static_cast<int64_t>(h.size());
  // Points at the 'movi' type itself, the last four header bytes, from which the index offsets are
  // counted.
  moviStart_ = fileSize_ - 4;
  return true;
}

bool WAVIfile::writeChunk(const uint8_t* data, size_t size) {
  FILE* f = file_.file();
  if (!f) return false;
  Bytes b;
  b.fourcc(options_.compressor == WAVI_MOTION_JPEG ? "00dc" : "00db");
  b.u32(static_cast<uint32_t>(size));
  static const uint8_t pad = 0;
  // Chunks start at even positions. A frame of 5 bytes takes 8 + 5 + 1 = 14 bytes, while its size
  // field says 5.
  if (std::fwrite(b.v.data(), 1, 8, f) != 8 || (size && std::fwrite(data, 1, size, f) != size) ||
      ((size & 1) && std::fwrite(&pad, 1, 1, f) != 1))
    return false;
  // Recorded only after the write succeeded. The first chunk gets offset 4, just behind the 'movi'
  // type.
  index_.push_back(IndexEntry{static_cast<uint32_t>(fileSize_ - moviStart_), static_cast<uint32_t>(size)});
  fileSize_ += 8 + static_cast<int64_t>((size + 1) & ~size_t{1});
  maxChunk_ = std::max(maxChunk_, static_cast<uint32_t>(size));
  return true;
}

bool WAVIfile::finish() {
  FILE* f = file_.file();
  if (!f) return false;
  const char* id = options_.compressor == WAVI_MOTION_JPEG ? "00dc" : "00db";
  Bytes idx;
  idx.fourcc("idx1");
  idx.u32(static_cast<uint32_t>(16 * index_.size()));
  for (const IndexEntry& e : index_) {
    idx.fourcc(id);
    idx.u32(kKeyFrame);
    idx.u32(e.offset);
    idx.u32(e.size);
  }
  // Taken before the index is added to fileSize_, since idx1 follows the movie list and is not
  // part of it.
  const int64_t moviSize = fileSize_ - moviStart_;
  if (std::fwrite(idx.v.data(), 1, idx.v.size(), f) != idx.v.size()) return false;
  fileSize_ += static_cast<int64_t>(idx.v.size());
  // The RIFF size leaves out the first 8 bytes, the tag and the size field itself.
  std::vector<uint8_t> h = headers(frameRate_, width_, height_, options_.compressor == WAVI_MOTION_JPEG,
                                   format_, static_cast<uint32_t>(frameCount_), maxChunk_,
                                   static_cast<uint32_t>(fileSize_ - 8), static_cast<uint32_t>(moviSize));
  return fseeko(f, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), f) == h.size();
}

// Returns 1 only if the index and headers were written and the file was committed. A movie without
// frames yields 0 and no file. The state is reset in either case, so a second call does nothing.
int32_t WAVIfile::close() {
  if (!opened_) return 0;
  bool ok = false;
  if (frameCount_ > 0 && !failed_) {
    ok = finish() && file_.commit();
    if (!ok) lastError_ = WAVI_ERROR_FILE;
  }
  reset();
  return ok ? 1 : 0;
}
