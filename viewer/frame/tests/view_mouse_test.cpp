// The series view under the mouse as a radiologist uses it: measurements drawn by dragging after their
// toolbar command, window/level by left drag over the frame's own value range, the window a frame
// without stored windows opens at, and the right button's menu against its drags.
#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <sstream>

#include "CDIBlayout.h"
#include "CQnMainFrame.h"
#include "CZVpopupMenu.h"
#include "CZVpopupMenuView.h"
#include "GRmanager.h"
#include "QnOriginalImage.h"
#include "SeriesFixture.h"
#include "ZVdispModeFactory.h"
#include "ZVimageItem.h"
#include "ZVirc.h"
#include "ZVmesAngle.h"
#include "ZVmesCommands.h"
#include "ZVmesDistance.h"
#include "ZVroiStatistics.h"
#include "ZVwindowLevel.h"

using namespace seriestest;

namespace {

class TestView : public CQnWinView {
 public:
  using CQnWinView::OnInitialUpdate;
};

// A 16-bit CT of stored values 0..2500 (rescale -1024), its stored window W 400 / C 40 unless
// `window` is false, Pixel Spacing 0.7 (rows) x 0.6 (columns).
std::string makeCt(const qnzvtest::TempDir& dir, const std::string& name, int size, bool window) {
  const std::string path = (dir / name).string();
  int status = 0;
  const std::string out = python(pydicomDataset("1.2.840.10008.5.1.4.1.1.2") + "n = " + std::to_string(size) + R"(
d.PatientName = 'Mouse^Test'; d.PatientID = 'M1'; d.StudyInstanceUID = generate_uid(); d.SeriesInstanceUID = generate_uid()
d.Modality = 'CT'; d.InstanceNumber = 1
d.Rows = n; d.Columns = n; d.SamplesPerPixel = 1; d.PhotometricInterpretation = 'MONOCHROME2'
d.BitsAllocated = 16; d.BitsStored = 16; d.HighBit = 15; d.PixelRepresentation = 0
d.RescaleIntercept = -1024; d.RescaleSlope = 1; d.PixelSpacing = [0.7, 0.6]
)" + std::string(window ? "d.WindowCenter = 40; d.WindowWidth = 400\n" : "") + R"(
a = np.random.default_rng(7).integers(0, 2501, size=(n, n)).astype(np.uint16)
a[0, 0] = 0; a[0, 1] = 2500
d.PixelData = a.tobytes()
d.is_little_endian = True; d.is_implicit_VR = False
d.save_as(')" + path + R"(', write_like_original=False)
np.save(')" + path + R"(.npy', a)
)",
                                 &status);
  EXPECT_EQ(status, 0) << out;
  return path;
}

class ViewMouseTest : public SeriesFixture {
 protected:
  TestView* open(const std::string& file, int w, int h, bool load = true) {
    item_ = ZVimageItem::Open(file);
    EXPECT_NE(item_, nullptr);
    if (!item_) return nullptr;
    image_ = new CQnOriginalImage({item_});
    if (load)
      for (CZVframe* f : image_->Frames()) static_cast<CQnOriginalFrame*>(f)->LoadNow();
    view_ = new TestView();
    showImage(view_, image_, w, h);
    return view_;
  }
  void TearDown() override {
    delete view_;
    if (image_) image_->Release();
    if (item_) item_->Release();
    SeriesFixture::TearDown();
  }
  // The client point of an image pixel of the active tile: the image's rectangle in the tile as
  // rendered (centred, zoomed, the pixel aspect applied).
  QPoint clientOf(double x, double y) {
    CIrc* a = view_->GetActiveIrc();
    const QnRect r = view_->GetDIBlayout()->GetTileRect(1);
    a->SetRect(r);
    const QnPoint o = a->GetScrollOffset(), z = a->GetZoomedSize(), d = view_->DibOrigin();
    CZVframe* f = a->GetFrame();
    return QPoint(int(std::lround(d.x + r.left + o.x + x * z.x / f->GetColumns())),
                  int(std::lround(d.y + r.top + o.y + y * z.y / f->GetRows())));
  }
  void dragImage(GRpt from, GRpt to) {
    const QPoint a = clientOf(from.x, from.y), b = clientOf(to.x, to.y);
    QTest::mousePress(view_, Qt::LeftButton, {}, a);
    QTest::mouseMove(view_, (a + b) / 2);
    QTest::mouseMove(view_, b);
    QTest::mouseRelease(view_, Qt::LeftButton, {}, b);
  }
  CGRcore* lastAnnotation(int type) {
    CGRcore* found = nullptr;
    for (CGRcore* c : view_->annotations()->Objects())
      if (c->GetType() == type) found = c;
    return found;
  }
  qnzvtest::TempDir dir_;
  ZVimageItem* item_ = nullptr;
  CQnOriginalImage* image_ = nullptr;
  TestView* view_ = nullptr;
};

TEST_F(ViewMouseTest, DistanceRectangleAngleAndCalibrationFromTheirCommands) {
  const std::string file = makeCt(dir_, "ct.dcm", 512, true);
  TestView* v = open(file, 600, 600);
  ASSERT_TRUE(v);
  v->SetZoomMode(0, false);
  ASSERT_EQ(v->GetActiveIrc()->EffectiveZoom(), 1.0);

  // Distance: the command, then a drag from (100,100) to (400,300) in image pixels.
  ASSERT_TRUE(v->SendCommand(ZV_CMD_MES_DISTANCE));
  EXPECT_EQ(v->annotations()->GetPendingMeasureType(), ZVmesTypeOfCommand(ZV_CMD_MES_DISTANCE));
  dragImage({100, 100}, {400, 300});
  CGRcore* line = lastAnnotation(GR_LINE);
  ASSERT_NE(line, nullptr);
  auto* dist = dynamic_cast<ZVmesDistance*>(line->GetListener());
  ASSERT_NE(dist, nullptr);
  const double mm = std::hypot(300 * 0.6, 200 * 0.7);
  char want[32];
  std::snprintf(want, sizeof want, "%.1f mm", mm);
  EXPECT_EQ(dist->GetLabelText(), want);

  // Rectangle: the tool button, a drag; its statistics equal numpy's over the same pixels.
  ASSERT_TRUE(v->SendCommand(38038));
  dragImage({100, 100}, {400, 300});
  CGRcore* rect = lastAnnotation(GR_RECT);
  ASSERT_NE(rect, nullptr);
  ZVroiStatistics st;
  ASSERT_EQ(ZVcomputeRoiStatistics(rect, v->GetActiveIrc()->GetFrame()->GetGPImage(), 1.0, -1024.0, &st), 1);
  std::istringstream np(python("import numpy as np\na = np.load('" + file + ".npy')[100:300, 100:400].astype(float) - 1024\n"
                               "print(a.min(), a.max(), repr(a.mean()), repr(a.std(ddof=1)), a.size)\n"));
  double mn = 0, mx = 0, mean = 0, sd = 0;
  uint32_t count = 0;
  np >> mn >> mx >> mean >> sd >> count;
  EXPECT_EQ(st.pixelCount, count);
  EXPECT_EQ(st.min, mn);
  EXPECT_EQ(st.max, mx);
  EXPECT_NEAR(st.mean, mean, 1e-9);
  EXPECT_NEAR(st.stdDev, sd, 1e-9);

  // Angle: a right angle drawn with three clicks reads 90.
  ASSERT_TRUE(v->SendCommand(ZV_CMD_MES_ANGLE));
  for (GRpt p : {GRpt{200, 100}, GRpt{200, 200}, GRpt{300, 200}}) {
    pump(QApplication::doubleClickInterval() + 50);  // single clicks, not double ones
    const QPoint c = clientOf(p.x, p.y);
    QTest::mouseMove(v, c);
    QTest::mousePress(v, Qt::LeftButton, {}, c);
    QTest::mouseRelease(v, Qt::LeftButton, {}, c);
  }
  CGRcore* angle = lastAnnotation(GR_ANGLE);
  ASSERT_NE(angle, nullptr);
  auto* deg = dynamic_cast<ZVmesAngle*>(angle->GetListener());
  ASSERT_NE(deg, nullptr);
  EXPECT_EQ(deg->GetLabelText(), "90 °");

  // Calibration: one per view; the second is refused with message 6080 in the status bar.
  ASSERT_TRUE(v->SendCommand(ZV_CMD_MES_CALIBRATION));
  dragImage({50, 400}, {150, 400});
  v->SendCommand(ZV_CMD_MES_CALIBRATION);
  EXPECT_EQ(v->annotations()->GetPendingMeasureType(), 0);
  ASSERT_NE(frame_->GetStatusBar(), nullptr);
  EXPECT_EQ(frame_->GetStatusBar()->GetPaneText(0), QnResString(ZV_IDS_CALIBRATION_EXISTS));
}

TEST_F(ViewMouseTest, LeftDragWindowLevelMovesByTheFramesRangeDownToWidthOne) {
  TestView* v = open(makeCt(dir_, "wl.dcm", 64, true), 300, 300);
  ASSERT_TRUE(v);
  CIrc* a = v->GetActiveIrc();
  ZVwindowLevel* w = a->GetWindowLevel();
  ASSERT_NEAR(w->GetWidth(), 400, 1);
  ASSERT_NEAR(w->GetCenter(), 40, 1);
  // The gain over the frame's range -1024 .. 1476 at the acceleration in force.
  const ZVdispModeSettings& s = ZVdispModeSettings::current();
  ASSERT_FALSE(s.wlFlags & 1) << "horizontal motion is the width";
  const double gain = std::pow(2.0, 4 - s.wlAcceleration) * 256.0 / 2500.0;
  const double sx = (s.wlFlags & 2) ? 1 : -1, sy = (s.wlFlags & 4) ? 1 : -1;
  const QPoint c = clientOf(32, 32);
  auto press = [&] {
    QTest::mousePress(v, Qt::LeftButton, {}, c);
    pump(QApplication::doubleClickInterval() + 60);
    ASSERT_NE(v->displayMode(), nullptr);
  };
  // W 400 -> W 80: the horizontal pixels nearest to a change of -320.
  press();
  const int dx = int(std::lround(-320 * gain / -sx));
  QTest::mouseMove(v, c + QPoint(dx, 0));
  QTest::mouseRelease(v, Qt::LeftButton, {}, c + QPoint(dx, 0));
  const double width80 = 400 + sx * (-dx) / gain;
  EXPECT_NEAR(w->GetWidth(), width80, 1.01);
  EXPECT_NEAR(w->GetWidth(), 80, 0.5 / gain + 1.01);
  EXPECT_NEAR(w->GetCenter(), 40, 1);

  // From there to W 1500 / C -600: a horizontal drag, then a vertical one.
  press();
  const double w1 = w->GetWidth(), c1 = w->GetCenter();
  const int dx2 = int(std::lround((1500 - w1) * gain / -sx)), dy2 = int(std::lround((-600 - c1) * gain / -sy));
  QTest::mouseMove(v, c + QPoint(dx2, 0));
  QTest::mouseRelease(v, Qt::LeftButton, {}, c + QPoint(dx2, 0));
  press();
  QTest::mouseMove(v, c + QPoint(0, dy2));
  QTest::mouseRelease(v, Qt::LeftButton, {}, c + QPoint(0, dy2));
  EXPECT_NEAR(w->GetWidth(), 1500, 0.5 / gain + 1.01);
  EXPECT_NEAR(w->GetCenter(), -600, 0.5 / gain + 1.01);

  // Far past the narrowest: the width stops at one unit.
  press();
  const int squeeze = int(3000 * gain / sx);
  QTest::mouseMove(v, c + QPoint(squeeze, 0));
  QTest::mouseRelease(v, Qt::LeftButton, {}, c + QPoint(squeeze, 0));
  EXPECT_LE(w->GetWidth(), 2.0);
  EXPECT_GT(w->GetHigh(), w->GetLow());
}

TEST_F(ViewMouseTest, FrameWithoutStoredWindowOpensAtItsOwnRange) {
  TestView* v = open(makeCt(dir_, "nowin.dcm", 64, false), 200, 200, false);
  ASSERT_TRUE(v);
  // Before the pixels are read only the bits' range is known.
  for (CZVframe* f : image_->Frames()) {
    static_cast<CQnOriginalFrame*>(f)->LoadNow();
    v->ApplyLoadedRanges(f);
  }
  ZVwindowLevel* w = v->GetActiveIrc()->GetWindowLevel();
  EXPECT_EQ(w->GetState(), ZVwindowLevel::Default);
  EXPECT_FLOAT_EQ(w->GetLow(), -1024.0f);
  EXPECT_FLOAT_EQ(w->GetHigh(), 1476.0f);
  // The popup offers that range among its window presets, marked as the current one.
  CZVpopupMenuView menu(v);
  ASSERT_TRUE(menu.Build());
  ASSERT_TRUE(menu.Load(menu.items()));
  int presets = 0, marked = 0;
  for (uint32_t id = menu.highestCommand() + 1; id < menu.nextFreeId(); ++id)
    if (auto* e = dynamic_cast<CZVpopupMenuView::MenuItemView*>(menu.FindItem(id)); e && e->type == 3) {
      ++presets;
      marked += e->marked;
    }
  EXPECT_GE(presets, 1);
  EXPECT_EQ(marked, 1);
}

TEST_F(ViewMouseTest, RightClickOpensTheMenuOnReleaseAndRightDragsDoNot) {
  TestView* v = open(makeCt(dir_, "menu.dcm", 64, true), 300, 300);
  ASSERT_TRUE(v);
  static int menus = 0;
  menus = 0;
  CZVpopupMenu::SetTrackHook([](QnMenu*, QPoint) -> uint32_t {
    ++menus;
    return 0;
  });
  const QPoint c = clientOf(32, 32);
  // The platform's request on the press opens nothing.
  QContextMenuEvent request(QContextMenuEvent::Mouse, c, v->mapToGlobal(c));
  QApplication::sendEvent(v, &request);
  EXPECT_EQ(menus, 0);
  QTest::mousePress(v, Qt::RightButton, {}, c);
  QTest::mouseRelease(v, Qt::RightButton, {}, c);
  EXPECT_EQ(menus, 1);
  // A quick right drag starts its mode as it leaves the press point: no menu.
  QTest::mousePress(v, Qt::RightButton, {}, c);
  QTest::mouseMove(v, c + QPoint(0, 12));
  QTest::mouseRelease(v, Qt::RightButton, {}, c + QPoint(0, 12));
  EXPECT_EQ(menus, 1);
  QTest::mousePress(v, Qt::RightButton, Qt::ControlModifier, c);
  QTest::mouseMove(v, c + QPoint(15, 15));
  QTest::mouseRelease(v, Qt::RightButton, Qt::ControlModifier, c + QPoint(15, 15));
  EXPECT_EQ(menus, 1);
  EXPECT_GT(v->GetActiveIrc()->EffectiveZoom(), 1.0);
  CZVpopupMenu::SetTrackHook({});
}

}  // namespace
