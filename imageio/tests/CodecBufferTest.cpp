// Codec buffer records and the byte I/O on memory and stream sides.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "BAstream.h"
#include "IFcodecBuffer.h"
#include "QnzvTest.h"

namespace {

// Checks codec buffer records from setup to release, and the read, write, seek and tell calls that
// act on one side's memory block or stream. A test clears a side, attaches storage with
// IFsetCodecMemory or IFsetCodecStream, runs the calls and then looks at position, size and data
// directly. Ownership decides where the bytes come from: blocks that a write may grow or a buffer
// may free are allocated with malloc through this helper, while stack arrays are only lent and
// never freed.
uint8_t* block(size_t n, uint8_t fill = 0) {
  auto* p = static_cast<uint8_t*>(std::malloc(n));
  std::memset(p, fill, n);
  return p;
}

TEST(CodecBuffer, InitMarksDescriptionUnset) {
  IFcodecBuffer b;
  // The pattern makes a field that init leaves alone show up, since it would keep 0x5A bytes
  // instead of looking like a lucky zero.
  std::memset(&b, 0x5A, sizeof b);
  ASSERT_EQ(IFinitCodecBuffer(&b), 0);
  for (const IFcodecImage* s : {&b.source, &b.destination}) {
    EXPECT_EQ(s->samplesPerPixel, -1);
    EXPECT_EQ(s->bitsAllocated, -1);
    EXPECT_EQ(s->bitsStored, -1);
    EXPECT_EQ(s->highBit, -1);
    EXPECT_EQ(s->planarConfiguration, -1);
    EXPECT_EQ(s->width, 0);
    EXPECT_EQ(s->data, nullptr);
    EXPECT_EQ(s->stream, nullptr);
  }
  EXPECT_EQ(b.redLut, nullptr);
  // A null buffer is refused with code 3 by init, while freeing null does nothing.
  EXPECT_EQ(IFinitCodecBuffer(nullptr), 3);
  IFfreeCodecBuffer(nullptr);
}

TEST(CodecBuffer, CopyDescriptionCopiesOnlyTheTwelveFields) {
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  IFcodecImage& s = b.source;
  s.width = 7;
  s.height = 9;
  s.byteOrder = 4321;
  s.samplesPerPixel = 3;
  s.bitsAllocated = 16;
  s.bitsStored = 12;
  s.highBit = 11;
  s.pixelRepresentation = 1;
  s.compression = 9;
  s.photometric = IF_PHOTO_RGB;
  s.planarConfiguration = 1;
  s.planeIndex = 2;
  // Quality and the attached memory lie outside the copied description, so the destination must
  // still hold its initial zeros for them afterwards.
  s.quality = 77;
  uint8_t bytes[4] = {};
  IFsetCodecMemory(&s, bytes, 4, 1);
  ASSERT_EQ(IFcopyCodecDescription(&b.destination, &s), 0);
  const IFcodecImage& d = b.destination;
  EXPECT_EQ(d.width, 7);
  EXPECT_EQ(d.height, 9);
  EXPECT_EQ(d.byteOrder, 4321);
  EXPECT_EQ(d.samplesPerPixel, 3);
  EXPECT_EQ(d.bitsAllocated, 16);
  EXPECT_EQ(d.bitsStored, 12);
  EXPECT_EQ(d.highBit, 11);
  EXPECT_EQ(d.pixelRepresentation, 1);
  EXPECT_EQ(d.compression, 9);
  EXPECT_EQ(d.photometric, IF_PHOTO_RGB);
  EXPECT_EQ(d.planarConfiguration, 1);
  EXPECT_EQ(d.planeIndex, 2);
  EXPECT_EQ(d.data, nullptr);
  EXPECT_EQ(d.quality, 0);
  EXPECT_EQ(d.ioKind, 0);
  // Copying a side onto itself is allowed and reports success.
  EXPECT_EQ(IFcopyCodecDescription(&s, &s), 0);
  EXPECT_EQ(IFcopyCodecDescription(nullptr, &s), 3);
  // The block is a stack array, so the side has to let go of it without freeing it.
  IFresetCodecIO(&s);
}

TEST(CodecBuffer, FrameSize) {
  // Sample width is rounded up to whole bytes, and an unset or zero sample count is taken as one.
  // So 3 x 3 at 12 bits with -1 samples gives 9 * 2 = 18 bytes, one-bit pixels take a byte each,
  // and 10 x 10 at 32 bits with 0 samples gives 400.
  struct Case {
    int32_t w, h, bits, samples;
    int64_t bytes;
  } cases[] = {
      {512, 512, 16, 1, 512 * 512 * 2}, {640, 480, 8, 3, 640 * 480 * 3}, {3, 3, 12, -1, 18},
      {10, 10, 1, 1, 100},              {10, 10, 32, 0, 400},            {0, 5, 8, 1, 0},
  };
  for (const auto& c : cases) {
    IFcodecBuffer b;
    IFinitCodecBuffer(&b);
    b.source.width = c.w;
    b.source.height = c.h;
    b.source.bitsAllocated = c.bits;
    b.source.samplesPerPixel = c.samples;
    EXPECT_EQ(IFcodecFrameSize(&b), c.bytes) << c.w << "x" << c.h << " bits " << c.bits;
  }
  EXPECT_EQ(IFcodecFrameSize(nullptr), 0);
}

TEST(CodecBuffer, MemoryWriteGrowsBlockKeepingContents) {
  IFcodecImage side;
  std::memset(&side, 0, sizeof side);
  uint8_t* data = block(10, 0xAB);
  IFsetCodecMemory(&side, data, 10, 8);
  const uint8_t four[4] = {1, 2, 3, 4};
  ASSERT_EQ(IFcodecWrite(four, 1, 4, &side), 4u);
  // Writing 4 bytes at position 8 needs 12, but the block has 10. It grows by a step of 2048 to
  // 2058, and the position moves only by what was written.
  EXPECT_EQ(side.size, 2058);
  EXPECT_EQ(side.position, 12);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(side.data[i], 0xAB);
  EXPECT_EQ(std::memcmp(side.data + 8, four, 4), 0);

  // A write larger than 2048 bytes grows by exactly what it needs.
  std::vector<uint8_t> big(5000, 7);
  // Starting at the very end leaves no spare room, so all 5000 bytes are new: 2500 elements of 2
  // bytes take the size from 2058 to 7058. The call returns elements, not bytes.
  side.position = side.size;
  ASSERT_EQ(IFcodecWrite(big.data(), 2, 2500, &side), 2500u);
  EXPECT_EQ(side.size, 2058 + 5000);
  EXPECT_EQ(side.position, side.size);

  // From nothing.
  IFcodecImage fresh;
  std::memset(&fresh, 0, sizeof fresh);
  IFsetCodecMemory(&fresh, nullptr, 0, 0);
  ASSERT_EQ(IFcodecWrite(four, 2, 2, &fresh), 2u);
  EXPECT_EQ(fresh.size, 2048);
  std::free(fresh.data);
  // Growing may have moved the block, so the pointer to free is the side's current one, not the
  // one first handed in.
  std::free(side.data);
}

TEST(CodecBuffer, MemoryReadCutsToWholeElements) {
  IFcodecImage side;
  std::memset(&side, 0, sizeof side);
  uint8_t data[20];
  for (int i = 0; i < 20; ++i) data[i] = static_cast<uint8_t>(i);
  IFsetCodecMemory(&side, data, 20, 10);
  uint32_t out[3] = {0, 0, 0};
  // From position 10 there are 10 bytes left. Three elements of 4 would need 12, so two are read,
  // the position goes to 18 and the third output word stays untouched.
  EXPECT_EQ(IFcodecRead(out, 4, 3, &side), 2u);
  EXPECT_EQ(side.position, 18);
  uint8_t expect[8] = {10, 11, 12, 13, 14, 15, 16, 17};
  EXPECT_EQ(std::memcmp(out, expect, 8), 0);
  EXPECT_EQ(out[2], 0u);
  EXPECT_EQ(IFcodecRead(out, 4, 1, &side), 0u);  // 2 bytes left: no whole element
  EXPECT_EQ(side.position, 18);
  EXPECT_EQ(IFcodecRead(out, 1, 5, &side), 2u);
  EXPECT_EQ(side.position, 20);
  EXPECT_EQ(IFcodecRead(out, 1, 1, &side), 0u);
}

TEST(CodecBuffer, MemorySeekStaysInsideBlock) {
  IFcodecImage side;
  std::memset(&side, 0, sizeof side);
  uint8_t data[16] = {};
  IFsetCodecMemory(&side, data, 16, 4);
  // On a memory side a seek must land on an existing byte, 0 to 15 here, so even the position just
  // past the end is refused. Origin 2 is refused too, as is an unknown origin, and INT64_MAX from
  // position 4 must not wrap round into range.
  struct Case {
    int64_t offset;
    int32_t origin;
    int32_t rc;
    int64_t position;  // after the call, from position 4
  } cases[] = {
      {0, 0, 0, 0},   {15, 0, 0, 15},  {16, 0, -1, 4}, {-1, 0, -1, 4}, {3, 1, 0, 7},
      {12, 1, -1, 4}, {-4, 1, 0, 0},   {-5, 1, -1, 4}, {0, 2, -1, 4},  {0, 7, -1, 4},
      {INT64_MAX, 1, -1, 4},
  };
  for (const auto& c : cases) {
    // Each case starts again from 4, so a refused seek can be seen to leave the position where it
    // was.
    side.position = 4;
    EXPECT_EQ(IFcodecSeek(&side, c.offset, c.origin), c.rc) << c.offset << " from " << c.origin;
    EXPECT_EQ(side.position, c.position) << c.offset << " from " << c.origin;
    EXPECT_EQ(IFcodecTell(&side), side.position);
  }
}

TEST(CodecBuffer, StreamSidePassesThrough) {
  qnzvtest::TempDir dir;
  auto path = (dir / "s.bin").string();
  BAstream* s = BAstreamOpenFile(path.c_str(), "w+b");
  ASSERT_NE(s, nullptr);
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  IFsetCodecStream(&b.source, s);
  EXPECT_EQ(b.source.ioKind, IF_IO_STREAM);
  const char text[] = "abcdefgh";
  // Four elements of 2 bytes cover the eight letters and leave out the string's terminator.
  EXPECT_EQ(IFcodecWrite(text, 2, 4, &b.source), 4u);
  EXPECT_EQ(IFcodecTell(&b.source), 8);
  EXPECT_EQ(IFcodecSeek(&b.source, 2, 0), 0);
  char got[4] = {};
  EXPECT_EQ(IFcodecRead(got, 1, 3, &b.source), 3u);
  EXPECT_EQ(std::string(got, 3), "cde");
  // Unlike a memory side, a stream side accepts origin 2: one back from the end of 8 bytes is 7.
  EXPECT_EQ(IFcodecSeek(&b.source, -1, 2), 0);
  EXPECT_EQ(IFcodecTell(&b.source), 7);

  // Freeing the buffer drops its reference on the stream; one held elsewhere keeps it open.
  BAstreamRetain(s);
  IFfreeCodecBuffer(&b);
  EXPECT_TRUE(BAstreamIsValid(s));
  // The one reference left is the one retained above, so attaching the stream handed the opening
  // reference to the buffer instead of adding another.
  EXPECT_EQ(s->refCount, 1);
  // After a reset the buffer leaves the stream alone.
  IFsetCodecStream(&b.destination, s);
  IFresetCodecIO(&b.destination);
  IFfreeCodecBuffer(&b);
  EXPECT_EQ(s->refCount, 1);
  BAstreamRelease(s);
}

TEST(CodecBuffer, FreeReleasesBlocksAndLuts) {
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  IFsetCodecMemory(&b.source, block(100), 100, 0);
  IFsetCodecMemory(&b.destination, block(50), 50, 0);
  b.lutEntries = 4;
  b.redLut = static_cast<uint16_t*>(std::calloc(4, 2));
  b.greenLut = static_cast<uint16_t*>(std::calloc(4, 2));
  b.blueLut = static_cast<uint16_t*>(std::calloc(4, 2));
  IFfreeCodecBuffer(&b);  // the sanitizers report a leak if anything stays
  EXPECT_EQ(b.source.data, nullptr);
  // Freeing also puts the record back to its initial state, with -1 for unset fields, so it can be
  // filled again.
  EXPECT_EQ(b.source.bitsAllocated, -1);
  EXPECT_EQ(b.lutEntries, 0);
}

TEST(CodecBuffer, SwapHelpers) {
  // Working on byte arrays keeps the expected order the same whatever the host's byte order.
  uint8_t w[4] = {1, 2, 3, 4};
  IFswap32(w);
  EXPECT_EQ(w[0], 4);
  EXPECT_EQ(w[1], 3);
  EXPECT_EQ(w[2], 2);
  EXPECT_EQ(w[3], 1);
  uint8_t h[2] = {9, 8};
  IFswap16(h);
  EXPECT_EQ(h[0], 8);
  EXPECT_EQ(h[1], 9);
}

}  // namespace
