// Zoom as the user sets it: actual size draws the image pixel for pixel whatever the parity of its
// size, fit and actual size centre it, and the zoom keys and Ctrl+wheel step the zoom.
#include <gtest/gtest.h>

#include <QTest>
#include <QWheelEvent>

#include "CDIBlayout.h"
#include "QnOriginalImage.h"
#include "SeriesFixture.h"
#include "ZVimageItem.h"
#include "ZVirc.h"
#include "ZVframeSettings.h"

using namespace seriestest;

namespace {

class TestView : public CZVviewMosaicInput {
 public:
  using CZVviewMosaicInput::OnInitialUpdate;
};

// The pixels are noise from a fixed seed, so a shift of one pixel or any resampling shows up in a
// comparison, and each run gets the same image. The name comes from the size alone: the two 169 x
// 169 cases write the same path, the later replacing the earlier. A failed script is only
// recorded, and the path is returned all the same.
std::string makeImage(const qnzvtest::TempDir& dir, int columns, int rows) {
  const std::string path = (dir / ("z" + std::to_string(columns) + "x" + std::to_string(rows) + ".dcm")).string();
  int status = 0;
  const std::string out = python(pydicomDataset("1.2.840.10008.5.1.4.1.1.7") + "c, r = " + std::to_string(columns) + ", " +
                                     std::to_string(rows) + R"(
d.PatientName = 'Zoom^Test'; d.PatientID = 'Z1'; d.StudyInstanceUID = generate_uid(); d.SeriesInstanceUID = generate_uid()
d.Modality = 'OT'; d.Rows = r; d.Columns = c; d.SamplesPerPixel = 1; d.PhotometricInterpretation = 'MONOCHROME2'
d.BitsAllocated = 16; d.BitsStored = 12; d.HighBit = 11; d.PixelRepresentation = 0
d.WindowCenter = 2048; d.WindowWidth = 4096
a = np.random.default_rng(3).integers(0, 4096, size=(r, c)).astype(np.uint16)
d.PixelData = a.tobytes()
d.is_little_endian = True; d.is_implicit_VR = False
d.save_as(')" + path + R"(', write_like_original=False)
)",
                                 &status);
  EXPECT_EQ(status, 0) << out;
  return path;
}

// Holds one open image at a time. open() overwrites the three pointers, so a test that opens
// several images must call close() between them.
class ViewZoomTest : public SeriesFixture {
 protected:
  // EXPECT stands here because gtest's ASSERT needs a function returning void. The caller
  // therefore has to check for null, which comes back when the file does not open.
  TestView* open(const std::string& file, int w, int h) {
    item_ = ZVimageItem::Open(file);
    EXPECT_NE(item_, nullptr);
    if (!item_) return nullptr;
    image_ = new CQnOriginalImage({item_});
    for (CZVframe* f : image_->Frames()) static_cast<CQnOriginalFrame*>(f)->LoadNow();
    view_ = new TestView();
    showImage(view_, image_, w, h);
    return view_;
  }
  // The view goes before the image it shows, and the image before the item it was made from.
  // Clearing the pointers lets TearDown call this again after a test has already closed.
  void close() {
    delete view_;
    if (image_) image_->Release();
    if (item_) item_->Release();
    view_ = nullptr, image_ = nullptr, item_ = nullptr;
  }
  void TearDown() override {
    close();
    SeriesFixture::TearDown();
  }
  qnzvtest::TempDir dir_;
  ZVimageItem* item_ = nullptr;
  CQnOriginalImage* image_ = nullptr;
  TestView* view_ = nullptr;
};

TEST_F(ViewZoomTest, ActualSizeIsPixelForPixelForOddAndEvenSizes) {
  // Actual size (mode 0), and fit (mode 2) into a tile as high as the image and wider, which is zoom
  // 1 too. Tile widths follow the DIB's multiple of 4; heights are free.
  struct Case {
    int columns, rows, tileW, tileH, mode;
  } cases[] = {{101, 169, 200, 169, 2}, {169, 169, 164, 165, 0}, {169, 169, 300, 240, 0}, {171, 130, 248, 251, 0},
               {300, 301, 296, 296, 0}, {203, 299, 400, 299, 2}, {64, 64, 200, 200, 0}};
  // An ASSERT that fails inside the loop leaves the image open, and TearDown then closes it.
  for (const Case& k : cases) {
    const std::string file = makeImage(dir_, k.columns, k.rows);
    TestView* v = open(file, k.tileW, k.tileH);
    ASSERT_TRUE(v);
    // The view's size that gives the tile wanted (the layout keeps a margin).
    for (int grow = 0; grow < 40; ++grow) {
      const QnRect t = v->GetDIBlayout()->GetTileRect(1);
      if (t.width() == k.tileW && t.height() == k.tileH) break;
      // Each difference of comparisons is +1, 0 or -1, so a pass moves the view by at most one
      // pixel each way: a tile 196 wide with 200 wanted gives +1. If 40 passes are not enough, the
      // size assertions below stop the test.
      v->resize(v->width() + (t.width() < k.tileW) - (t.width() > k.tileW),
                v->height() + (t.height() < k.tileH) - (t.height() > k.tileH));
      pump(2);
    }
    v->SetZoomMode(k.mode, false);
    v->Refresh(true);
    CDIBlayout* l = v->GetDIBlayout();
    const QnRect tile = l->GetTileRect(1), r = l->GetImageRectInTile(1);
    ASSERT_EQ(tile.width(), k.tileW);
    ASSERT_EQ(tile.height(), k.tileH);
    const std::string what = std::to_string(k.columns) + "x" + std::to_string(k.rows) + " in " + std::to_string(tile.width()) +
                             "x" + std::to_string(tile.height());
    // Fit gives exactly 1 where the height is the tighter side: for 101 x 169 in 200 x 169 the
    // ratios are 1.98 and 1.
    EXPECT_EQ(v->GetActiveIrc()->EffectiveZoom(), 1.0) << what;
    // Centred within a pixel.
    if (k.columns <= tile.width()) {
      EXPECT_EQ(r.width(), k.columns) << what;
      // An odd remainder cannot be split evenly: 200 - 101 leaves 99, so 49 on one side and 50 on
      // the other.
      EXPECT_LE(std::abs((r.left - tile.left) - (tile.right - r.right)), 1) << what;
    }
    if (k.rows <= tile.height()) {
      EXPECT_EQ(r.height(), k.rows) << what;
      EXPECT_LE(std::abs((r.top - tile.top) - (tile.bottom - r.bottom)), 1) << what;
    }
    qnzvtest::TempDir d;
    const std::string ref = (d / "ref.pgm").string();
    // The reference uses the window stored in the file, centre 2048 and width 4096, at the image's
    // own size.
    sh("dcmj2pnm --use-window 1 '" + file + "' '" + ref + "'");
    QImage want(QString::fromStdString(ref));
    ASSERT_FALSE(want.isNull());
    const QImage pic = l->GetImage();
    CIrc* a = v->GetActiveIrc();
    a->SetRect(tile);
    const QnPoint o = a->GetScrollOffset();
    int off = 0, total = 0;
    for (int j = 0; j < want.height(); ++j)
      for (int i = 0; i < want.width(); ++i) {
        const int x = tile.left + o.x + i, y = tile.top + o.y + j;
        // An image larger than the tile is cropped, as 169 columns in a tile of 164, and its
        // hidden pixels are not compared.
        if (!tile.contains(x, y)) continue;
        ++total;
        // One grey level of difference is allowed for rounding between the two renderers.
        off += std::abs(qRed(pic.pixel(x, y)) - qGray(want.pixel(i, j))) > 1;
      }
    // Without a compared pixel the next check would pass on nothing.
    EXPECT_GT(total, 0) << what;
    EXPECT_EQ(off, 0) << what << ": " << off << " of " << total << " pixels differ";
    close();
  }
}

}  // namespace

namespace {

TEST_F(ViewZoomTest, FitAndActualSizeCentreAndZoomKeysAndCtrlWheelStep) {
  TestView* v = open(makeImage(dir_, 128, 96), 400, 300);
  ASSERT_TRUE(v);
  CIrc* a = v->GetActiveIrc();
  // Compares the centre with half the zoomed size. At zoom 2 the 128 x 96 image is 256 x 192 with
  // its middle at 128, 96, so the 20, 30 set below counts as off-centre.
  auto centred = [&] {
    a->SetRect(v->GetDIBlayout()->GetTileRect(1));
    const QnPoint c = a->GetZoomCenterPixels(), z = a->GetZoomedSize();
    return std::abs(c.x - z.x / 2) <= 1 && std::abs(c.y - z.y / 2) <= 1;
  };
  // Roamed off-centre, then each of fit and actual size brings the image back to the middle.
  for (uint32_t id : {38159u, 38023u}) {
    a->SetZoomMode(1);
    a->SetZoom(2.0);
    a->SetZoomCenterPixels(20, 30);
    ASSERT_FALSE(centred());
    ASSERT_TRUE(v->SendCommand(id)) << id;
    EXPECT_TRUE(centred()) << id;
  }
  // The order of the loop matters: 38023 ran last, and the zoom of 1 it leaves is the start for
  // the steps below.
  EXPECT_EQ(a->EffectiveZoom(), 1.0);
  // "+" and "-" of the main keyboard step by 1.25; Ctrl+wheel the same per notch.
  QTest::keyClick(v, Qt::Key_Plus);
  EXPECT_NEAR(a->EffectiveZoom(), 1.25, 1e-9);
  QTest::keyClick(v, Qt::Key_Minus);
  EXPECT_NEAR(a->EffectiveZoom(), 1.0, 1e-9);
  const QPoint at(200, 150);
  // Qt reports 120 per wheel notch, so 240 is two notches: 1.0 x 1.25 x 1.25 = 1.5625.
  QWheelEvent up(at, v->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(v, &up);
  EXPECT_NEAR(a->EffectiveZoom(), 1.5625, 1e-9);
  // Without Ctrl the wheel keeps stepping frames (a single frame here: nothing moves, no zoom).
  QWheelEvent plain(at, v->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(v, &plain);
  EXPECT_NEAR(a->EffectiveZoom(), 1.5625, 1e-9);
}

}  // namespace

namespace {

// The overlay plane of a real MR shows in the series view by default, in yellow, pixel for pixel.
TEST_F(ViewZoomTest, OverlayPlaneShowsInYellowWithTheDefaultSettings) {
  const auto dir = qnzvtest::testdataDir();
  ASSERT_FALSE(dir.empty()) << "../shared/testdata missing";
  const std::string file = (dir / "grey/MR_siemens_overlay.dcm").string();
  // With the stored value removed, loading the settings again has to fall back on the default.
  reg()->DeleteValue(ZVframeSettings::kProgramKey, "ShowOverlay");
  frame_->LoadSettings();
  qnzvtest::TempDir t;
  const std::string mask = (t / "mask.bin").string();
  int st = 0;
  // Writes the overlay as one byte per pixel, row by row, which is how the loop below indexes it.
  python("import pydicom, numpy as np\nd = pydicom.dcmread('" + file +
             "')\nnp.ascontiguousarray(d.overlay_array(0x6000), dtype=np.uint8).tofile('" + mask + "')\n",
         &st);
  ASSERT_EQ(st, 0);
  const std::string bits = qnzvtest::readFile(mask);
  TestView* v = open(file, 700, 700);
  ASSERT_TRUE(v);
  // At actual size one overlay pixel falls on one screen pixel.
  v->SetZoomMode(0, false);
  v->Refresh(true);
  CDIBlayout* l = v->GetDIBlayout();
  CIrc* a = v->GetActiveIrc();
  const QnRect tile = l->GetTileRect(1);
  a->SetRect(tile);
  const QnPoint o = a->GetScrollOffset();
  const int w = a->GetFrame()->GetColumns(), h = a->GetFrame()->GetRows();
  ASSERT_EQ(bits.size(), size_t(w) * h);
  const QImage pic = l->GetImage();
  int set = 0, yellow = 0, wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int px = tile.left + o.x + x, py = tile.top + o.y + y;
      if (!tile.contains(px, py)) continue;
      const bool on = bits[size_t(y) * w + x] != 0;
      // The mask drops alpha. A grey pixel has equal red, green and blue, so the image itself
      // cannot pass for yellow.
      const bool isYellow = (pic.pixel(px, py) & 0xFFFFFF) == 0xFFFF00;
      set += on;
      yellow += on && isYellow;
      wrong += !on && isYellow;
    }
  // Guards the equality below, which would also hold with both counts at zero.
  EXPECT_GT(set, 100);
  EXPECT_EQ(yellow, set);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
