// Overlay planes unpacked per frame by the import layer, against the bits the fixtures were made of.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DCODoverlay.h"
#include "IFimageInfo.h"
#include "ImportTestSupport.h"
#include "QnzvTest.h"

using imptest::Imported;

namespace {

// The fixtures' overlay pattern: pixel i is set when (7 i + seed) mod 5 is 0.
bool patternBit(int i, int seed) { return (i * 7 + seed) % 5 == 0; }

// The kind names both the fixture and its output file. EXPECT is used since gtest's ASSERT macros
// need a function returning void; after a failure the caller goes on and stops at its own check of
// the record.
std::string fixture(qnzvtest::TempDir& tmp, const std::string& kind) {
  std::string out = (tmp / (kind + ".dcm")).string();
  EXPECT_TRUE(imptest::makeFixture(kind, out)) << kind;
  return out;
}

}  // namespace

TEST(ImportOverlay, SeparateDataInOwAndObForBothByteOrders) {
  qnzvtest::TempDir tmp;
  for (const char* kind : {"overlays", "overlays-be"}) {
    SCOPED_TRACE(kind);
    Imported im(fixture(tmp, kind));
    ASSERT_NE(im.info, nullptr);
    ASSERT_EQ(DCODoverlayPlaneCount(im.info->overlays), 2);
    // The frame is read before the overlay buffer is asked for, since the planes are unpacked
    // along with the frame.
    auto frame = im.frame(1);
    // The pixels are 0, 1, 2, ... whatever the byte order.
    EXPECT_EQ(frame[2], 1);
    EXPECT_EQ(frame[3], 0);
    uint8_t* ov = DCODoverlayBuffer(im.info->overlays, 1);
    ASSERT_NE(ov, nullptr);
    // There is one byte per pixel and one bit per plane: plane 1 in bit 0, plane 2 in bit 1. Pixel
    // 0 is set only in plane 1 (0 mod 5), giving 1; pixel 4 only in plane 2 (28 + 2 = 30), giving
    // 2. The other six bits must stay clear.
    for (int i = 0; i < 48; ++i) {
      ASSERT_EQ((ov[i] & 1) != 0, patternBit(i, 0)) << i;
      ASSERT_EQ((ov[i] & 2) != 0, patternBit(i, 2)) << i;
      ASSERT_EQ(ov[i] & ~3, 0);
    }
    EXPECT_EQ(DCODoverlayBuffer(im.info->overlays, 2), nullptr);
  }
}

TEST(ImportOverlay, PlaneBitInsideTheSamples) {
  qnzvtest::TempDir tmp;
  Imported im(fixture(tmp, "overlay-in-pixels"));
  ASSERT_NE(im.info, nullptr);
  ASSERT_EQ(DCODoverlayPlaneCount(im.info->overlays), 1);
  EXPECT_TRUE(DCODoverlayInPixelData(DCODfirstOverlayPlane(im.info->overlays)));
  auto frame = im.frame(1);
  uint8_t* ov = DCODoverlayBuffer(im.info->overlays, 1);
  ASSERT_NE(ov, nullptr);
  // The largest sample is 47 * 50 = 2350, below 4096, so an overlay bit left in the sample would
  // show up as a larger value.
  for (int i = 0; i < 48; ++i) {
    ASSERT_EQ(ov[i] != 0, patternBit(i, 1)) << i;
    // The overlay bit is masked off the 12 stored bits.
    ASSERT_EQ(frame[2 * i] | frame[2 * i + 1] << 8, (i * 50) & 0xFFF) << i;
  }
}

TEST(ImportOverlay, MultiFrameOverlayHonoursItsFrameOrigin) {
  qnzvtest::TempDir tmp;
  Imported im(fixture(tmp, "overlay-multiframe"));
  ASSERT_NE(im.info, nullptr);
  DCODoverlayPlaneList* list = im.info->overlays;
  ASSERT_EQ(DCODoverlayPlaneCount(list), 1);
  EXPECT_EQ(DCODoverlayPlaneFrameCount(DCODfirstOverlayPlane(list)), 2);
  // All four frames are read first, so the buffers checked below have to be kept per frame and not
  // overwritten by the next read.
  for (int n = 1; n <= 4; ++n) im.frame(n);
  // The two overlay frames belong to image frames 3 and 4; the frames before the origin get no
  // buffer at all, not an empty one. The seeds 0 and 3 differ so that exchanged overlay frames
  // would be noticed.
  EXPECT_EQ(DCODoverlayBuffer(list, 1), nullptr);
  EXPECT_EQ(DCODoverlayBuffer(list, 2), nullptr);
  uint8_t* f3 = DCODoverlayBuffer(list, 3);
  uint8_t* f4 = DCODoverlayBuffer(list, 4);
  ASSERT_NE(f3, nullptr);
  ASSERT_NE(f4, nullptr);
  for (int i = 0; i < 48; ++i) {
    ASSERT_EQ(f3[i] != 0, patternBit(i, 0)) << i;
    ASSERT_EQ(f4[i] != 0, patternBit(i, 3)) << i;
  }
}

TEST(ImportOverlay, PlaneNineIsNotUnpackedOnAByteList) {
  qnzvtest::TempDir tmp;
  Imported im(fixture(tmp, "nine-overlays"));
  ASSERT_NE(im.info, nullptr);
  DCODoverlayPlaneList* list = im.info->overlays;
  ASSERT_EQ(DCODoverlayPlaneCount(list), 9);
  im.frame(1);
  uint8_t* ov = DCODoverlayBuffer(list, 1);
  ASSERT_NE(ov, nullptr);
  // Eight planes fill the eight bits of the byte, and in this fixture each of them is set at every
  // pixel.
  for (int i = 0; i < 48; ++i) ASSERT_EQ(ov[i], 0xFF);
  // Planes are looked up by their number and not by their place in the list.
  DCODoverlayPlane* ninth = DCODfirstOverlayPlane(list);
  while (DCODoverlayPlaneNumber(ninth) != 9) ninth = DCODnextOverlayPlane(list, ninth);
  // A byte has no bit left for plane 9, so reading it is refused, while plane 8 still fits. Both
  // calls use the stream that reading the frame left open.
  EXPECT_EQ(DCODreadOverlayPlane(ninth, 1, im.info->stream, nullptr), -1);
  DCODoverlayPlane* eighth = DCODfirstOverlayPlane(list);
  while (DCODoverlayPlaneNumber(eighth) != 8) eighth = DCODnextOverlayPlane(list, eighth);
  EXPECT_EQ(DCODreadOverlayPlane(eighth, 1, im.info->stream, nullptr), 0);
}
