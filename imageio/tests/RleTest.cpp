// RLE frames: PackBits runs, segment layout, refusals, and real files against their references.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BAstream.h"
#include "CodecFixtures.h"
#include "IFrle.h"
#include "QnzvTest.h"

namespace {

using codectest::Buffer;
using codectest::DicomFrames;

// Images built in memory go through the RLE encoder and decoder, and the results are checked byte
// by byte, against hand-written codes or against reference files. One description feeds both
// directions: the encoder reads it with the pixels, the decoder with the coded frame. Decoded
// images of several samples come back as planes, so interleaved input is rearranged before it is
// compared. Other tests feed hand-made broken frames, lent memory, streams and single planes.
// Memory lent to a codec buffer is detached before that buffer is freed, while the results are
// copied out first.
struct Image {
  int32_t w, h, samples, bits, planar;
  std::vector<uint8_t> bytes;  // little-endian samples, interleaved unless planar
};

// Fills in the pixel layout only; memory, compression and plane index are left to the caller. Only
// three samples are called RGB, so the 5 and 15 sample layouts go by the greyscale name.
void describe(IFcodecImage* s, const Image& im) {
  s->width = im.w;
  s->height = im.h;
  s->byteOrder = IF_LITTLE_ENDIAN;
  s->samplesPerPixel = im.samples;
  s->bitsAllocated = im.bits;
  s->bitsStored = im.bits;
  s->highBit = im.bits - 1;
  s->photometric = im.samples == 3 ? IF_PHOTO_RGB : IF_PHOTO_MONOCHROME2;
  s->planarConfiguration = im.planar;
}

// Encodes an image into a fresh memory block; the RLE frame bytes.
std::vector<uint8_t> encode(const Image& im, int32_t* rc = nullptr) {
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  describe(&b.source, im);
  IFsetCodecMemory(&b.source, const_cast<uint8_t*>(im.bytes.data()), static_cast<int64_t>(im.bytes.size()), 0);
  IFsetCodecMemory(&b.destination, nullptr, 0, 0);
  b.destination.byteOrder = IF_LITTLE_ENDIAN;
  int32_t r = IFencodeRle(&b);
  // Callers that pass no rc see a failure only as an empty result.
  if (rc) *rc = r;
  std::vector<uint8_t> out;
  if (r == 0) {
    EXPECT_EQ(b.destination.compression, IF_COMPRESSED);
    out.assign(b.destination.data, b.destination.data + b.destination.position);
  }
  // The image still owns the source bytes, so the source is reset before the buffer is freed. The
  // coded bytes are already in out.
  IFresetCodecIO(&b.source);
  IFfreeCodecBuffer(&b);
  return out;
}

// Decodes an RLE frame described like `im`; the decoded bytes (planar for several samples).
std::vector<uint8_t> decode(const Image& im, const std::vector<uint8_t>& rle, int32_t* rc, IFcodecImage* outDesc = nullptr) {
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  describe(&b.source, im);
  b.source.compression = IF_COMPRESSED;
  IFsetCodecMemory(&b.source, const_cast<uint8_t*>(rle.data()), static_cast<int64_t>(rle.size()), 0);
  IFsetCodecMemory(&b.destination, nullptr, 0, 0);
  *rc = IFdecodeRle(&b);
  std::vector<uint8_t> out;
  if (*rc == 0) out.assign(b.destination.data, b.destination.data + b.destination.position);
  // Copied before the buffer is freed, so the layout fields can be read afterwards. The data
  // pointer in the copy must not be used once this function returns.
  if (outDesc) *outDesc = b.destination;
  IFresetCodecIO(&b.source);
  IFfreeCodecBuffer(&b);
  return out;
}

// The planar form of an interleaved image.
std::vector<uint8_t> toPlanar(const Image& im) {
  if (im.samples == 1 || im.planar == 1) return im.bytes;
  // Offsets are counted in whole samples and then scaled by the sample size. In a 31 x 9 RGB image
  // of 16 bits, sample 2 of pixel 1 moves from byte (3 + 2) * 2 = 10 to byte (2 * 279 + 1) * 2 =
  // 1118.
  size_t n = static_cast<size_t>(im.w) * im.h, sb = im.bits / 8, spp = im.samples;
  std::vector<uint8_t> out(im.bytes.size());
  for (size_t s = 0; s < spp; ++s)
    for (size_t p = 0; p < n; ++p) std::memcpy(&out[(s * n + p) * sb], &im.bytes[(p * spp + s) * sb], sb);
  return out;
}

uint32_t word(const std::vector<uint8_t>& v, size_t at) {
  // Reads a little-endian word; at + 3 must lie inside the vector. The top byte is widened to
  // unsigned first, because shifting a value of 0x80 or more by 24 does not fit in an int.
  return v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) | (static_cast<uint32_t>(v[at + 3]) << 24);
}

// Fills a plane of n bytes with a run pattern.
std::vector<uint8_t> pattern(const std::string& kind, size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  if (kind == "alternating") {
    // No two neighbours are equal, so a plane made of this has no runs.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + (i & 1));
  } else if (kind == "ramp") {
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i);
  } else if (kind.rfind("runs", 0) == 0) {
    // The run length is the number behind the name: "runs127" gives 127, so byte 254 holds seed +
    // 2.
    size_t len = std::stoul(kind.substr(4));
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i / len);
  } else if (kind == "mixed") {
    // literal stretches, runs of 2, 127, 128, 129, 130, then noise
    size_t i = 0;
    uint8_t x = seed;
    // x goes up after each stretch, so neighbouring stretches never merge into one run. The
    // lengths add up to 1048 bytes, so only longer images reach the noise; a 256-byte pattern
    // stops 122 bytes into the run of 128.
    for (size_t len : {1, 2, 1, 127, 3, 128, 1, 129, 2, 130, 5, 1, 1, 2, 2, 256, 257}) {
      for (size_t k = 0; k < len && i < n; ++k) v[i++] = x;
      ++x;
    }
    uint32_t r = 12345 + seed;
    while (i < n) {
      r = r * 1103515245u + 12345u;
      // The top byte is used because the low bits of such a generator repeat after short periods.
      v[i++] = static_cast<uint8_t>(r >> 24);
    }
  } else {
    std::memset(v.data(), seed, n);  // "flat"
  }
  return v;
}

TEST(Rle, RoundTripsOverRunPatternsAndLayouts) {
  struct Layout {
    int32_t w, h, samples, bits, planar;
  } layouts[] = {
      {1, 1, 1, 8, 0},   {3, 3, 1, 8, 0},  {130, 1, 1, 8, 0}, {129, 3, 1, 8, 0}, {64, 33, 1, 16, 0},
      {7, 5, 3, 8, 0},   {7, 5, 3, 8, 1},  {31, 9, 3, 16, 0}, {31, 9, 3, 16, 1}, {5, 3, 3, 32, 0},
      {9, 7, 1, 32, 0},  {11, 3, 15, 8, 0}, {13, 5, 5, 24, 1},
  };
  const char* kinds[] = {"flat", "alternating", "ramp", "runs2", "runs127", "runs128", "runs129", "runs130", "mixed"};
  for (const auto& l : layouts) {
    for (const char* kind : kinds) {
      Image im{l.w, l.h, l.samples, l.bits, l.planar, {}};
      size_t total = static_cast<size_t>(l.w) * l.h * l.samples * (l.bits / 8);
      // The pattern covers the image bytes in memory order, not each plane. In a 16-bit grey image
      // "alternating" therefore puts one value in all low bytes and another in all high bytes,
      // which makes two flat planes.
      im.bytes = pattern(kind, total, static_cast<uint8_t>(l.w + l.samples));
      int32_t rc = -1;
      std::vector<uint8_t> rle = encode(im, &rc);
      ASSERT_EQ(rc, 0) << kind << " " << l.w << "x" << l.h;
      // Each byte of each sample gets its own segment. 15 samples of 8 bits and 5 samples of 24
      // bits both need 15, as many as the header has offsets for.
      int segments = l.samples * (l.bits / 8);
      ASSERT_EQ(word(rle, 0), static_cast<uint32_t>(segments));
      for (int s = 0; s < 15; ++s) {
        // Word 0 is the segment count and the 15 words after it are offsets, the last one at byte
        // 60. Offsets beyond the count must be zero.
        uint32_t off = word(rle, 4 + 4 * s);
        if (s >= segments) {
          EXPECT_EQ(off, 0u);
        } else {
          EXPECT_EQ(off % 2, 0u) << "segment offsets stay even";
          if (s == 0) {
            // The first segment follows directly on the 16 header words of 4 bytes.
            EXPECT_EQ(off, 64u);
          }
        }
      }
      EXPECT_EQ(rle.size() % 2, 0u);
      IFcodecImage desc;
      std::vector<uint8_t> back = decode(im, rle, &rc, &desc);
      ASSERT_EQ(rc, 0) << kind << " " << l.w << "x" << l.h << "x" << l.samples << "/" << l.bits;
      EXPECT_EQ(back, toPlanar(im)) << kind << " " << l.w << "x" << l.h << "x" << l.samples << "/" << l.bits;
      // Several samples come back as planes even when the source was described as interleaved.
      EXPECT_EQ(desc.planarConfiguration, l.samples > 1 ? 1 : 0);
      EXPECT_EQ(desc.compression, IF_UNCOMPRESSED);
      EXPECT_EQ(desc.byteOrder, IF_LITTLE_ENDIAN);
    }
  }
}

TEST(Rle, PackBitsRunsAreSplitAt128) {
  // 130 equal bytes: a run of 128, then a run of 2.
  Image im{130, 1, 1, 8, 0, std::vector<uint8_t>(130, 0x42)};
  std::vector<uint8_t> rle = encode(im);
  ASSERT_EQ(rle.size(), 64u + 4u);
  // A run is coded as 257 minus its length, then the byte: 257 - 128 = 0x81 and 257 - 2 = 0xFF.
  EXPECT_EQ(std::vector<uint8_t>(rle.begin() + 64, rle.end()), (std::vector<uint8_t>{0x81, 0x42, 0xFF, 0x42}));
  // A literal of two codes in three bytes: padded with one 0 byte.
  Image lit{2, 1, 1, 8, 0, {1, 2}};
  rle = encode(lit);
  // A literal starts with its length minus one, so two bytes are announced by 0x01.
  EXPECT_EQ(std::vector<uint8_t>(rle.begin() + 64, rle.end()), (std::vector<uint8_t>{0x01, 1, 2, 0x00}));
  EXPECT_EQ(rle.size() % 2, 0u);
}

TEST(Rle, SixteenBitSegmentsCarryMostSignificantBytesFirst) {
  Image im{4, 1, 1, 16, 0, {0x01, 0xA0, 0x02, 0xA0, 0x03, 0xA0, 0x04, 0xA0}};  // 0xA001 ...
  std::vector<uint8_t> rle = encode(im);
  ASSERT_EQ(word(rle, 0), 2u);
  // Word 2 of the header, at byte 8, is the offset of the second segment.
  uint32_t second = word(rle, 8);
  // Segment 1: the high bytes (0xA0 x 4) as one run; segment 2: the low bytes 1..4 as a literal.
  EXPECT_EQ(std::vector<uint8_t>(rle.begin() + 64, rle.begin() + second), (std::vector<uint8_t>{0xFD, 0xA0}));
  // 0xFD is 257 - 4, a run of four; 0x03 is 4 - 1, a literal of four. The comparison stops after
  // the five coded bytes, which leaves out the padding byte that makes the segment even.
  EXPECT_EQ(std::vector<uint8_t>(rle.begin() + second, rle.begin() + second + 5),
            (std::vector<uint8_t>{0x03, 1, 2, 3, 4}));
  int32_t rc;
  EXPECT_EQ(decode(im, rle, &rc), im.bytes);
  EXPECT_EQ(rc, 0);
}

// A hand-made frame: header words then segment bytes.
std::vector<uint8_t> frame(std::vector<uint32_t> header, const std::vector<uint8_t>& body) {
  // Offsets that the caller leaves out become zero, and words beyond 16 would be dropped. The body
  // is appended as it stands, without padding or checks, so broken frames can be written down
  // directly.
  header.resize(16, 0);
  std::vector<uint8_t> out(64);
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<uint8_t>(header[i] >> (8 * k));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST(Rle, DecodeRefusesBadFrames) {
  Image grey{4, 1, 1, 8, 0, {}};
  Image fifteen{2, 1, 15, 8, 0, {}};
  // A literal of four bytes and one byte of padding, six in all. Segments laid end to end
  // therefore start at 64, 70 and 76, the offsets used in the table.
  std::vector<uint8_t> seg = {0x03, 1, 2, 3, 4, 0};
  std::vector<uint8_t> twoSegs = seg, threeSegs = seg;
  twoSegs.insert(twoSegs.end(), seg.begin(), seg.end());
  for (int k = 0; k < 2; ++k) threeSegs.insert(threeSegs.end(), seg.begin(), seg.end());
  std::vector<uint32_t> offs15 = {15};
  std::vector<uint8_t> body15;
  for (int s = 0; s < 15; ++s) {
    // Each segment takes four bytes, so segment 2 starts at 64 + 4 * 2 = 72.
    offs15.push_back(64 + 4 * s);
    // A literal of two bytes fills a plane of the 2 x 1 image, and the last byte is padding. The
    // values differ from segment to segment.
    body15.insert(body15.end(), {0x01, static_cast<uint8_t>(s), static_cast<uint8_t>(s + 100), 0});
  }
  // Each row pairs an image description with a frame and the status expected for the two together,
  // since the same bytes can be right for one description and wrong for another. The row with too
  // few bytes, for instance, decodes to 2 values where the grey image needs 4.
  struct Case {
    const char* what;
    Image im;
    std::vector<uint8_t> rle;
    int32_t rc;
  } cases[] = {
      {"one segment", grey, frame({1, 64}, seg), 0},
      {"0x80 is no operation", grey, frame({1, 64}, {0x80, 0x80, 0x03, 1, 2, 3, 4, 0}), 0},
      {"15 segments", fifteen, frame(offs15, body15), 0},
      {"0 segments", grey, frame({0, 64}, seg), 6},
      {"16 segments", grey, frame({16, 64}, seg), 6},
      {"more segments than byte planes", grey, frame({2, 64, 70}, {0x03, 1, 2, 3, 4, 0, 0xFD, 9}), 6},
      {"header cut short", grey, std::vector<uint8_t>(40, 0), 6},
      {"segment past the end", grey, frame({1, 200}, seg), 6},
      {"offset inside the header", grey, frame({1, 32}, seg), 6},
      {"literal cut short", grey, frame({1, 64}, {0x03, 1, 2}), 6},
      {"run without its byte", grey, frame({1, 64}, {0x01, 1, 0xFF}), 6},
      {"too few bytes", grey, frame({1, 64}, {0x01, 1, 2}), 6},
      {"bits allocated 12", Image{4, 1, 1, 12, 0, {}}, frame({1, 64}, seg), 2},
      {"zero width", Image{0, 1, 1, 8, 0, {}}, frame({1, 64}, seg), 3},
      // Two segments (16-bit samples): in order they decode; equal or decreasing offsets are refused.
      {"two segments in order", Image{4, 1, 1, 16, 0, {}}, frame({2, 64, 70}, twoSegs), 0},
      {"equal segment offsets", Image{4, 1, 1, 16, 0, {}}, frame({2, 64, 64}, twoSegs), 6},
      {"decreasing segment offsets", Image{4, 1, 1, 16, 0, {}}, frame({2, 70, 64}, twoSegs), 6},
      {"third of three before the second", Image{4, 1, 3, 8, 1, {}}, frame({3, 64, 76, 70}, threeSegs), 6},
  };
  for (const auto& c : cases) {
    int32_t rc = -1;
    std::vector<uint8_t> out = decode(c.im, c.rle, &rc);
    EXPECT_EQ(rc, c.rc) << c.what;
    // Only the 8-bit grey rows share the pixels 1 to 4. Successful rows with other layouts are
    // checked by status alone.
    if (c.rc == 0 && c.im.samples == 1 && c.im.bits == 8) {
      EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4})) << c.what;
    }
  }
  // Runs that pass the plane's end are cut.
  int32_t rc;
  // 0x81 asks for 128 copies of 7, but the plane has room for 4. The surplus is dropped and the
  // frame still counts as good, unlike a plane that ends up too short.
  EXPECT_EQ(decode(grey, frame({1, 64}, {0x81, 7}), &rc), (std::vector<uint8_t>{7, 7, 7, 7}));
  EXPECT_EQ(rc, 0);
}

TEST(Rle, LentDestinationNeverGrows) {
  Image im{16, 16, 1, 8, 0, pattern("mixed", 256, 3)};
  std::vector<uint8_t> rle = encode(im);
  // The image decodes to 256 bytes, so the first pass is one byte short and the second fits
  // exactly.
  for (int64_t room : {255, 256}) {
    IFcodecBuffer b;
    IFinitCodecBuffer(&b);
    describe(&b.source, im);
    IFsetCodecMemory(&b.source, rle.data(), static_cast<int64_t>(rle.size()), 0);
    std::vector<uint8_t> lent(static_cast<size_t>(room), 0xEE);
    IFsetCodecMemory(&b.destination, lent.data(), room, 0);
    int32_t rc = IFdecodeRle(&b);
    EXPECT_EQ(rc, room < 256 ? 11 : 0);
    // The pointer and size must be the caller's own after failure as well as success: lent memory
    // may not be swapped for a larger block.
    EXPECT_EQ(b.destination.data, lent.data());
    EXPECT_EQ(b.destination.size, room);
    if (rc == 0) {
      EXPECT_EQ(lent, im.bytes);
    }
    IFresetCodecIO(&b.source);
    // Here the destination is borrowed as well, so both sides are detached before the buffer is
    // freed; the vectors keep their memory.
    IFresetCodecIO(&b.destination);
    IFfreeCodecBuffer(&b);
  }
  // Encoding into a lent block that is too small fails the same way.
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  describe(&b.source, im);
  IFsetCodecMemory(&b.source, im.bytes.data(), 256, 0);
  // One byte less than the encoding of this same image takes, as measured above.
  std::vector<uint8_t> lent(rle.size() - 1);
  IFsetCodecMemory(&b.destination, lent.data(), static_cast<int64_t>(lent.size()), 0);
  EXPECT_EQ(IFencodeRle(&b), 11);
  EXPECT_EQ(b.destination.data, lent.data());
  IFresetCodecIO(&b.source);
  IFresetCodecIO(&b.destination);
  IFfreeCodecBuffer(&b);
}

TEST(Rle, EncodeRefusesWhatItCannotCode) {
  // 16 samples of 8 bits and 4 samples of 32 bits both need 16 segments, one more than the header
  // can list. Their 64 bytes are exactly what the images need, so the refusal does not come from
  // short input. The 4 x 4 image does have short input, 15 bytes instead of 16.
  struct Case {
    Image im;
    int32_t rc;
  } cases[] = {
      {{4, 1, 1, 12, 0, std::vector<uint8_t>(8)}, 2},
      {{4, 1, 16, 8, 0, std::vector<uint8_t>(64)}, 2},
      {{4, 1, 4, 32, 0, std::vector<uint8_t>(64)}, 2},
      {{4, 4, 1, 8, 0, std::vector<uint8_t>(15)}, 6},
      {{0, 4, 1, 8, 0, std::vector<uint8_t>(16)}, 3},
  };
  for (const auto& c : cases) {
    // Starts at a value that no row expects, so a status that was never set cannot pass.
    int32_t rc = -1;
    encode(c.im, &rc);
    EXPECT_EQ(rc, c.rc) << c.im.w << "x" << c.im.h << "x" << c.im.samples << "/" << c.im.bits;
  }
  EXPECT_EQ(IFencodeRle(nullptr), 3);
  EXPECT_EQ(IFdecodeRle(nullptr), 3);
}

TEST(Rle, StreamSidesAndTheFrameSizeLimit) {
  qnzvtest::TempDir dir;
  Image im{33, 17, 3, 16, 0, pattern("mixed", 33 * 17 * 6, 9)};
  std::vector<uint8_t> rle = encode(im);
  // The frame in a file, followed by bytes that belong to something else.
  std::string file(8, 'x');
  file.append(reinterpret_cast<const char*>(rle.data()), rle.size());
  // Read as a PackBits code, 0x7F announces a literal of 128 bytes, so a decoder that ran on past
  // the frame would find plausible data there.
  file.append(100, '\x7F');
  auto in = dir / "in.bin";
  qnzvtest::writeFile(in, file);
  BAstream* s = BAstreamOpenFile(in.string().c_str(), "rb");
  ASSERT_NE(s, nullptr);
  // The frame starts at byte 8 of the file, so the segment offsets have to be counted from the
  // stream's position at the start and not from the beginning of the file.
  ASSERT_EQ(BAstreamSeek(s, 8, 0), 0);
  BAstream* o = BAstreamOpenFile((dir / "out.bin").string().c_str(), "w+b");
  ASSERT_NE(o, nullptr);

  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  describe(&b.source, im);
  IFsetCodecStream(&b.source, s);
  // The stream goes on after the frame, so this size is what tells the decoder where the frame
  // ends.
  b.source.size = static_cast<int64_t>(rle.size());
  IFsetCodecStream(&b.destination, o);
  ASSERT_EQ(IFdecodeRle(&b), 0);
  // The file is read back by name below, so bytes still held in the stream have to be written out
  // first.
  BAstreamFlush(o);
  std::string out = qnzvtest::readFile(dir / "out.bin");
  std::vector<uint8_t> planar = toPlanar(im);
  EXPECT_EQ(out, std::string(reinterpret_cast<const char*>(planar.data()), planar.size()));
  IFfreeCodecBuffer(&b);  // releases both streams

  // A truncated last segment in a stream of known size is short input, not a read into what follows.
  std::string cut = file.substr(0, 8 + rle.size());
  // Takes six bytes off the end of the frame and lets filler follow at once. The file still has
  // enough bytes to satisfy a careless read, so only the size set below reveals that the frame is
  // short.
  cut.resize(cut.size() - 6);
  cut.append(100, '\x7F');
  qnzvtest::writeFile(in, cut);
  s = BAstreamOpenFile(in.string().c_str(), "rb");
  ASSERT_EQ(BAstreamSeek(s, 8, 0), 0);
  // The buffer was freed above, so it is initialised again before its second use.
  IFinitCodecBuffer(&b);
  describe(&b.source, im);
  IFsetCodecStream(&b.source, s);
  b.source.size = static_cast<int64_t>(rle.size()) - 6;
  IFsetCodecMemory(&b.destination, nullptr, 0, 0);
  EXPECT_EQ(IFdecodeRle(&b), 6);
  IFfreeCodecBuffer(&b);
}

TEST(Rle, PlaneStepsCodeOnePlaneOrAll) {
  Image im{5, 1, 3, 8, 0, {1, 10, 20, 1, 11, 20, 1, 12, 20, 1, 13, 20, 1, 14, 20}};
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  describe(&b.source, im);
  IFsetCodecMemory(&b.source, im.bytes.data(), 15, 0);
  // Planes are counted from 1 here: index 2 selects the second sample of each pixel, the values 10
  // to 14.
  b.source.planeIndex = 2;
  IFsetCodecMemory(&b.destination, nullptr, 0, 0);
  ASSERT_EQ(IFencodeRlePlane(&b), 0);
  std::vector<uint8_t> got(b.destination.data, b.destination.data + b.destination.position);
  // A single plane comes without the 64-byte header: one code for a literal of five, then the five
  // values.
  EXPECT_EQ(got, (std::vector<uint8_t>{0x04, 10, 11, 12, 13, 14}));
  EXPECT_EQ(b.destination.planarConfiguration, 1);

  // Back through the plane decoder: one 8-bit plane of 5 bytes.
  IFcodecBuffer d;
  IFinitCodecBuffer(&d);
  // To the plane decoder the plane is an image of its own, with one sample of 8 bits per pixel.
  Image one{5, 1, 1, 8, 0, {}};
  describe(&d.source, one);
  IFsetCodecMemory(&d.source, got.data(), static_cast<int64_t>(got.size()), 0);
  IFsetCodecMemory(&d.destination, nullptr, 0, 0);
  ASSERT_EQ(IFdecodeRlePlane(&d), 0);
  EXPECT_EQ(std::vector<uint8_t>(d.destination.data, d.destination.data + 5), (std::vector<uint8_t>{10, 11, 12, 13, 14}));
  EXPECT_EQ(d.source.position, 6);  // read-ahead given back
  IFresetCodecIO(&d.source);
  IFfreeCodecBuffer(&d);
  IFresetCodecIO(&b.source);
  IFfreeCodecBuffer(&b);

  // Two byte planes of three samples, the high bytes first. The output puts each low byte before
  // its high byte, so 0xA0 and 0x01 become the little-endian sample 0xA001.
  uint8_t planes[6] = {0xA0, 0xB0, 0xC0, 0x01, 0x02, 0x03};
  uint8_t out[6];
  ASSERT_EQ(IFinterleaveRlePlanes(planes, 3, 2, out), 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{0x01, 0xA0, 0x02, 0xB0, 0x03, 0xC0}));
}

// --- real files ------------------------------------------------------------------------------------

void expectDecodesTo(const DicomFrames& rle, const DicomFrames& ref, const std::string& what) {
  // A failed assertion leaves only this helper, so the calling test goes on with its next file.
  ASSERT_TRUE(rle.ok && ref.ok) << what;
  ASSERT_EQ(rle.frameCount, ref.frameCount) << what;
  for (int f = 0; f < rle.frameCount; ++f) {
    Buffer b(rle, rle.frames[f]);
    ASSERT_EQ(IFdecodeRle(&b.b), 0) << what << " frame " << f;
    std::string got = b.pixels();
    EXPECT_EQ(got.size(), ref.frames[f].size()) << what;
    // Compared as a plain condition, so that a mismatch does not print two whole frames into the
    // log.
    EXPECT_TRUE(got == ref.frames[f]) << what << " frame " << f << " differs";
  }
}

TEST(RleFiles, PydicomFilesEqualTheirReferences) {
  auto mr = qnzvtest::pydicomFile("MR_small_RLE.dcm");
  QNZV_REQUIRE_TESTDATA(mr);
  expectDecodesTo(codectest::loadFrames(mr), codectest::loadFrames(qnzvtest::pydicomFile("MR_small.dcm")),
                  "MR_small_RLE");
  for (const char* name : {"SC_rgb_rle.dcm", "SC_rgb_rle_2frame.dcm", "SC_rgb_rle_16bit.dcm",
                           "SC_rgb_rle_16bit_2frame.dcm", "SC_rgb_rle_32bit.dcm", "SC_rgb_rle_32bit_2frame.dcm",
                           "rtdose_rle.dcm", "rtdose_rle_1frame.dcm"}) {
    auto p = qnzvtest::pydicomFile(name);
    // A file that is not there is passed over, and the others are still tested.
    if (p.empty()) continue;
    DicomFrames in = codectest::loadFrames(p);
    EXPECT_EQ(in.planar, 0) << name << ": the header says interleaved, the segments are planes";
    expectDecodesTo(in, codectest::toolOutput("dcmdrle", p), name);
  }
}

TEST(RleFiles, Wg04AndMultiFrameFilesEqualTheirReferences) {
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  struct Pair {
    const char* rle;
    const char* ref;
  } pairs[] = {
      {"wg04/CT1_RLE", "wg04/CT1_UNC"},
      {"wg04/NM1_RLE", "wg04/NM1_UNC"},
      {"wg04/US1_RLE", nullptr},
      {"generated/rle_u8_mono.dcm", nullptr},
      {"multiframe/emri_small_10f_rle.dcm", "multiframe/emri_small_10f.dcm"},
      {"multiframe/rgb_rle_2frame.dcm", nullptr},
      {"tsyntax/MR_small_rle.dcm", "tsyntax/MR_small_expl_le.dcm"},
  };
  for (const auto& p : pairs) {
    DicomFrames in = codectest::loadFrames(root / p.rle);
    // A row without an uncompressed counterpart is compared with what dcmdrle makes of the same
    // file.
    DicomFrames ref = p.ref ? codectest::loadFrames(root / p.ref) : codectest::toolOutput("dcmdrle", root / p.rle);
    expectDecodesTo(in, ref, p.rle);
  }
}

TEST(RleFiles, DecodedFramesRoundTrip) {
  auto mr = qnzvtest::pydicomFile("SC_rgb_rle_16bit.dcm");
  QNZV_REQUIRE_TESTDATA(mr);
  // Our encoding of the decoded frame, decoded again, gives the same pixels.
  DicomFrames in = codectest::loadFrames(mr);
  ASSERT_TRUE(in.ok);
  Buffer dec(in, in.frames[0]);
  ASSERT_EQ(IFdecodeRle(&dec.b), 0);
  IFcodecBuffer enc;
  IFinitCodecBuffer(&enc);
  // The decoded frame describes itself, including its arrangement as planes, which may differ from
  // what the file's header says. The encoder must be given this description to read the bytes
  // correctly.
  IFcopyCodecDescription(&enc.source, &dec.b.destination);
  // The encoder borrows the memory of dec, so dec has to stay alive and unchanged until encoding
  // is done.
  IFsetCodecMemory(&enc.source, dec.b.destination.data, dec.b.destination.position, 0);
  IFsetCodecMemory(&enc.destination, nullptr, 0, 0);
  enc.destination.byteOrder = IF_LITTLE_ENDIAN;
  ASSERT_EQ(IFencodeRle(&enc), 0);
  std::string ours(reinterpret_cast<const char*>(enc.destination.data), static_cast<size_t>(enc.destination.position));
  Buffer again(in, ours);
  ASSERT_EQ(IFdecodeRle(&again.b), 0);
  // Pixels are compared, not coded bytes, since two encoders may divide the same plane into
  // different runs and literals.
  EXPECT_TRUE(again.pixels() == dec.pixels());
  // dec still owns these bytes and releases them itself, so they are detached before enc is freed.
  IFresetCodecIO(&enc.source);
  IFfreeCodecBuffer(&enc);
}

}  // namespace
