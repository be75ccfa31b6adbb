// Overlay plane lists built from hand-made overlay records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BAstream.h"
#include "DCODoverlay.h"
#include "OB.h"
#include "QnzvTest.h"

namespace {

// An image record of the given size and frame count, linked to an import info record, from which
// each test hangs its overlays. Overlays start as one-bit planes with origin 1,1 that fit an image
// of equal size, so a test changes just the field it is about. The destructor frees from the image
// alone; the overlays are linked to it, and the tests never free them one by one.
struct Records {
  _imageOB* image = DBcreateImage();
  _importInfoOB* info = DBcreateImportInfo();
  Records(int rows, int columns, int frames = 1) {
    EXPECT_EQ(OBcreateLink(14, info, image), 0);
    image->rows = rows;
    image->columns = columns;
    image->bitsAllocated = 16;
    image->samplesPerPixel = 1;
    image->numberOfFrames = frames;
  }
  ~Records() { OBobjectFree(image); }
  _overlayOB* overlay(int rows, int columns, int number) {
    _overlayOB* ov = DBcreateOverlayMultiple();
    EXPECT_EQ(OBcreateLink(11, image, ov), 0);
    ov->rows = rows;
    ov->columns = columns;
    ov->originRow = ov->originColumn = 1;
    ov->bitsAllocated = 1;
    ov->number = number;
    std::strcpy(ov->vr, "OB");
    return ov;
  }
};

}  // namespace

TEST(OverlayPlane, ListLimitsAndFit) {
  Records r(4, 4);
  DCODoverlayPlaneList* list = DCODnewOverlayPlaneList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->originColumn, -9999);
  // Sixteen planes fill the list; the next add returns null and leaves the count at 16.
  for (int i = 0; i < 16; ++i) ASSERT_NE(DCODaddOverlayPlane(list), nullptr);
  EXPECT_EQ(DCODaddOverlayPlane(list), nullptr);
  EXPECT_EQ(DCODoverlayPlaneCount(list), 16);
  // A removed plane is no longer the list's to release: the caller holds the last reference, so
  // its release returns 0.
  DCODoverlayPlane* last = DCODremoveLastOverlayPlane(list);
  EXPECT_EQ(DCODoverlayPlaneCount(list), 15);
  EXPECT_EQ(DCODreleaseOverlay(last), 0);
  // Retain and release both return the new reference count: 1 at creation, then 2, 1 and 0.
  EXPECT_EQ(DCODretainOverlay(list), 2);
  EXPECT_EQ(DCODreleaseOverlay(list), 1);
  EXPECT_EQ(DCODreleaseOverlay(list), 0);

  list = DCODnewOverlayPlaneList();
  DCODoverlayPlane* p = DCODaddOverlayPlane(list);
  EXPECT_EQ(DCODinitOverlayPlane(p, r.image, r.overlay(4, 5, 1)), -1);  // size differs
  _overlayOB* shifted = r.overlay(4, 4, 2);
  shifted->originRow = 2;
  EXPECT_EQ(DCODinitOverlayPlane(p, r.image, shifted), -1);
  _overlayOB* deep = r.overlay(4, 4, 3);
  deep->bitsAllocated = 8;
  EXPECT_EQ(DCODinitOverlayPlane(p, r.image, deep), -1);  // neither 1 nor the image's 16
  // The same plane is used again after three refused overlays, so a failed init must leave it fit
  // for another try.
  EXPECT_EQ(DCODinitOverlayPlane(p, r.image, r.overlay(4, 4, 4)), 0);
  EXPECT_EQ(DCODoverlayPlaneWidth(p), 4);
  EXPECT_FALSE(DCODoverlayInPixelData(p));
  // A one-frame overlay answers image frame 1 only.
  EXPECT_NE(DCODoverlayBuffer(list, 1), nullptr);
  EXPECT_EQ(DCODoverlayBuffer(list, 2), nullptr);
  DCODreleaseOverlay(list);
}

TEST(OverlayPlane, ObDataIsReadWithinItsLength) {
  qnzvtest::TempDir tmp;
  const int rows = 601, columns = 600;
  // Rounded up to whole bytes; here 601 * 600 = 360600 bits divide evenly into 45075 bytes, so the
  // last pixel is the top bit of the last byte.
  const int64_t bytes = (int64_t{rows} * columns + 7) / 8;
  ASSERT_EQ(bytes, 45075);
  std::string data(static_cast<size_t>(bytes), '\0');
  data[0] = 0x01;                          // pixel 0
  data[static_cast<size_t>(bytes - 1)] = static_cast<char>(0x80);  // pixel 360599 (the last)
  std::string path = (tmp / "ov.bin").string();
  // Ten bytes of filler go before the data, so a read that ignores dataOffset = 10 gets the wrong
  // bits.
  qnzvtest::writeFile(path, "0123456789" + data);
  Records r(rows, columns);
  // The file is the same in both passes; in the second just the declared length is short, so the
  // read must fail although the missing byte is there.
  for (int64_t length : {bytes, bytes - 1}) {
    DCODoverlayPlaneList* list = DCODnewOverlayPlaneList();
    DCODoverlayPlane* p = DCODaddOverlayPlane(list);
    _overlayOB* ov = r.overlay(rows, columns, 1);
    ov->dataOffset = 10;
    ov->dataLength = length;
    ASSERT_EQ(DCODinitOverlayPlane(p, r.image, ov), 0);
    BAstream* s = BAstreamOpenFile(path.c_str(), "rb");
    int result = DCODreadOverlayPlane(p, 1, s, nullptr);
    BAstreamRelease(s);
    if (length == bytes) {
      EXPECT_EQ(result, 0);
      uint8_t* b = DCODoverlayBuffer(list, 1);
      EXPECT_EQ(b[0], 1);
      EXPECT_EQ(b[1], 0);
      // Bits are unpacked lowest first into one byte per pixel: byte 45074, bit 7 becomes index
      // 45074 * 8 + 7 = 360599.
      EXPECT_EQ(b[int64_t{rows} * columns - 1], 1);
    } else {
      EXPECT_EQ(result, -1);  // one byte short of the frame
    }
    DCODreleaseOverlay(list);
  }
}

TEST(OverlayPlane, ExtentOfSeveralPlanesAndTheGammaCurve) {
  Records r(4, 4, 6);
  DCODoverlayPlaneList* list = DCODnewOverlayPlaneList();
  _overlayOB* a = r.overlay(4, 4, 1);
  // Two frames from origin 3 cover image frames 3 and 4, so frames 2 and 5 give no buffer.
  a->frames = 2;
  a->frameOrigin = 3;
  _overlayOB* b = r.overlay(4, 4, 2);
  b->frames = 1;
  b->frameOrigin = 6;
  ASSERT_EQ(DCODinitOverlayPlane(DCODaddOverlayPlane(list), r.image, a), 0);
  EXPECT_EQ(DCODoverlayBuffer(list, 2), nullptr);
  EXPECT_NE(DCODoverlayBuffer(list, 3), nullptr);
  EXPECT_NE(DCODoverlayBuffer(list, 4), nullptr);
  EXPECT_EQ(DCODoverlayBuffer(list, 5), nullptr);
  ASSERT_EQ(DCODinitOverlayPlane(DCODaddOverlayPlane(list), r.image, b), 0);
  EXPECT_EQ(list->frameOrigin, 3);
  // The list spans from the first covered frame to the last, 6 - 3 + 1 = 4, counting frame 5
  // though neither plane covers it.
  EXPECT_EQ(list->frames, 4);
  EXPECT_NE(DCODoverlayBuffer(list, 6), nullptr);
  EXPECT_EQ(list->byteOrder, 1234);
  DCODreleaseOverlay(list);
  EXPECT_FALSE(DCODisVendorRfImage(r.image, nullptr));
  // Starting at 7 shows that the failing call itself sets count to 0.
  int count = 7, second = 7, bits = 7;
  uint16_t* table = nullptr;
  EXPECT_EQ(DCODreadVendorGammaCurve(r.image, nullptr, &count, &second, &bits, &table), -1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(table, nullptr);
}
