// The mosaic view driven by the user: display-mode arithmetic, mouse drags through the modes, wheel and
// keys with the loop modes, cine on the frame's tick, synchronisation counted per view, the display notices, and the
// selectors, order bar, magnifier and interpolation dialog.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QBackingStore>
#include <QDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>

#include "CDIBlayout.h"
#include "CMagnifierView.h"
#include "CQnUItableCtrl.h"
#include "CZVorderNav.h"
#include "CZVviewMosaicInput.h"
#include "GRmanager.h"
#include "QnOriginalImage.h"
#include "SeriesFixture.h"
#include "ZVdisplaySession.h"
#include "ZVframeSettings.h"
#include "ZVdropDownSelectors.h"
#include "ZVimageItem.h"
#include "ZVirc.h"
#include "ZVwindowLevel.h"
#include "ZVwindowLevelShortcuts.h"
#include "QnUIconfig.h"
#include "QnzvXServer.h"

using namespace seriestest;

TEST(DisplayModeMath, ZoomStepsAndWindowLevelAxes) {
  // Acceleration 4: divisor 1, a factor e per 20 pixels.
  EXPECT_DOUBLE_EQ(ZVmodeMath::ZoomDivisor(4), 1.0);
  EXPECT_DOUBLE_EQ(ZVmodeMath::ZoomDivisor(5), 0.5);
  EXPECT_DOUBLE_EQ(ZVmodeMath::ZoomDivisor(2), 3.0);
  EXPECT_NEAR(ZVmodeMath::Zoom(1.0, 20, 500, 500, 100, 100), std::exp(1.0), 1e-12);
  EXPECT_NEAR(ZVmodeMath::Zoom(2.0, -40, 500, 500, 100, 100), 2.0 * std::exp(-2.0), 1e-12);
  // Zooming out stops at 8 screen pixels: 9 / image width.
  EXPECT_DOUBLE_EQ(ZVmodeMath::Zoom(1.0, -200, 500, 500, 100, 50), 9.0 / 50);
  // Zooming in keeps 2 image pixels across the tile.
  EXPECT_DOUBLE_EQ(ZVmodeMath::Zoom(1.0, 400, 300, 200, 100, 100), 100.0);

  struct Steps {
    int dx, dy, expected;
  } steps[] = {
      {20, 10, 30},  // 2:1 sums both axes
      {30, 10, 30},  // 3:1 takes the dominant axis
      {10, 30, 30},
      {-12, -6, -18},
      {0, 0, 0},
  };
  for (const Steps& s : steps) {
    ZVstepAccumulator a;
    a.Begin({100, 100});
    EXPECT_EQ(a.ComputeSteps({100 + s.dx, 100 + s.dy}, 1.0), s.expected) << s.dx << "," << s.dy;
  }
  // Window/level: 2 px horizontal and 0 vertical moves one parameter; a diagonal within 1.5 both.
  EXPECT_EQ(ZVmodeMath::WlAxes({0, 0}, {0, 0}, {2, 0}), 1);
  EXPECT_EQ(ZVmodeMath::WlAxes({0, 0}, {0, 0}, {0, -2}), 2);
  EXPECT_EQ(ZVmodeMath::WlAxes({0, 0}, {0, 0}, {10, 8}), 3);
  EXPECT_EQ(ZVmodeMath::WlAxes({0, 0}, {0, 0}, {10, 4}), 1);
  EXPECT_DOUBLE_EQ(ZVmodeMath::WlGain(0, 4096, 4), 256.0 / 4096);
  EXPECT_DOUBLE_EQ(ZVmodeMath::WlGain(5, 5, 3), 512.0);
}

namespace {

class TestView : public CZVviewMosaicInput {
 public:
  using CZVviewMosaicInput::OnInitialUpdate;
};

std::string makeSeries(const qnzvtest::TempDir& dir, const std::string& name, int frames) {
  const std::string path = (dir / name).string();
  int status = 0;
  const std::string out = python(pydicomDataset("1.2.840.10008.5.1.4.1.1.4") + "n = " + std::to_string(frames) + R"(
d.PatientName = 'Test^Drive'; d.PatientID = 'D1'; d.StudyInstanceUID = generate_uid(); d.SeriesInstanceUID = generate_uid()
d.Modality = 'MR'; d.InstanceNumber = 1; d.NumberOfFrames = n
d.Rows = 64; d.Columns = 64; d.SamplesPerPixel = 1; d.PhotometricInterpretation = 'MONOCHROME2'
d.BitsAllocated = 16; d.BitsStored = 12; d.HighBit = 11; d.PixelRepresentation = 0
d.WindowCenter = 2048; d.WindowWidth = 4096
a = np.zeros((n, 64, 64), dtype=np.uint16)
for f in range(n):
    a[f] = (np.add.outer(np.arange(64) * 30, np.arange(64) * 30) + f * 200) % 4096
d.PixelData = a.tobytes()
d.is_little_endian = True; d.is_implicit_VR = False
d.save_as(')" + path + R"(', write_like_original=False)
)",
                                 &status);
  EXPECT_EQ(status, 0) << out;
  return path;
}

struct Series {
  ZVimageItem* item = nullptr;
  CQnOriginalImage* image = nullptr;
  TestView* view = nullptr;
  void close() {
    delete view;
    if (image) image->Release();
    if (item) item->Release();
  }
};

class MosaicInteractionTest : public SeriesFixture {
 protected:
  Series open(const std::string& name, int frames, int columns, int rows, int w = 400, int h = 300) {
    Series s;
    s.item = ZVimageItem::Open(makeSeries(dir_, name, frames));
    EXPECT_NE(s.item, nullptr);
    if (!s.item) return s;
    s.image = new CQnOriginalImage({s.item});
    for (CZVframe* f : s.image->Frames()) static_cast<CQnOriginalFrame*>(f)->LoadNow();
    s.view = new TestView();
    showImage(s.view, s.image, w, h, columns, rows);
    series_.push_back(s);
    return s;
  }
  void TearDown() override {
    ZVsynchroHub::instance().SetObserver(nullptr);
    ZVsynchroHub::instance().SetEnabled(false);
    for (Series& s : series_) s.close();
    SeriesFixture::TearDown();
  }
  static QPoint centre(TestView* v) {
    const QnRect r = v->GetDIBlayout()->GetTileRect(1);
    const QnPoint o = v->DibOrigin();
    return QPoint(o.x + (r.left + r.right) / 2, o.y + (r.top + r.bottom) / 2);
  }
  // Presses, waits for the mode to start, drags by the steps and releases.
  static void drag(TestView* v, Qt::MouseButton b, Qt::KeyboardModifiers mods, QPoint from, QPoint by) {
    QTest::mousePress(v, b, mods, from);
    pump(QApplication::doubleClickInterval() + 60);
    QTest::mouseMove(v, from + by / 2);
    QTest::mouseMove(v, from + by);
    QTest::mouseRelease(v, b, mods, from + by);
  }
  static void shot(TestView* v, const char* name) {
    const QString dir = QDir::temp().filePath(QStringLiteral("qnzv-interaction"));
    QDir().mkpath(dir);
    v->grab().save(dir + "/" + name + ".png");
  }
  qnzvtest::TempDir dir_;
  std::vector<Series> series_;
};

}  // namespace

TEST_F(MosaicInteractionTest, MouseDrivesWindowLevelZoomRoamStackAndAnnotations) {
  Series s = open("a.dcm", 16, 1, 1, 300, 300);
  ASSERT_TRUE(s.view);
  TestView* v = s.view;
  const QPoint c = centre(v);
  shot(v, "0-start");
  const QImage before = v->GetDIBlayout()->GetImage().copy();

  // Left drag (dynamic window/level by default): 2 px to the right changes the width alone.
  CIrc* a = v->GetActiveIrc();
  const float c0 = a->GetWindowLevel()->GetCenter(), w0 = a->GetWindowLevel()->GetWidth();
  QTest::mousePress(v, Qt::LeftButton, {}, c);
  pump(QApplication::doubleClickInterval() + 60);
  ASSERT_NE(v->displayMode(), nullptr);
  EXPECT_STREQ(v->displayMode()->KindName(), "ZV_DISPMODE_DWL");
  QTest::mouseMove(v, c + QPoint(2, 0));
  EXPECT_FLOAT_EQ(a->GetWindowLevel()->GetCenter(), c0);
  EXPECT_NE(a->GetWindowLevel()->GetWidth(), w0);
  QTest::mouseMove(v, c + QPoint(2, -60));
  QTest::mouseRelease(v, Qt::LeftButton, {}, c + QPoint(2, -60));
  EXPECT_NE(a->GetWindowLevel()->GetCenter(), c0);
  EXPECT_NE(v->GetDIBlayout()->GetImage(), before);  // the pixels follow
  shot(v, "1-window-level");

  // Ctrl + right drag zooms: 20 px down and right at acceleration 4 is 40 steps, e^2.
  const double z0 = a->EffectiveZoom();
  drag(v, Qt::RightButton, Qt::ControlModifier, c, QPoint(20, 20));
  EXPECT_NEAR(a->EffectiveZoom(), z0 * std::exp(2.0), 0.05);
  shot(v, "2-zoom");

  // Ctrl + left drag roams: the zoom centre moves against the pointer.
  const QnPoint before2 = a->GetZoomCenterPixels();
  drag(v, Qt::LeftButton, Qt::ControlModifier, c, QPoint(30, 10));
  const QnPoint after2 = a->GetZoomCenterPixels();
  EXPECT_NEAR(after2.x, before2.x - 30, 1);
  EXPECT_NEAR(after2.y, before2.y - 10, 1);
  shot(v, "3-roam");

  // Right drag navigates the stack: 10 px down at acceleration 4 is 2 frames.
  drag(v, Qt::RightButton, {}, c, QPoint(0, 10));
  EXPECT_EQ(v->GetDisplayOrder()->GetElementIndex(), 2);
  shot(v, "4-stack");

  // Escape during a running mode ends it and restores the frame.
  QTest::mousePress(v, Qt::RightButton, {}, c);
  pump(QApplication::doubleClickInterval() + 60);
  QTest::mouseMove(v, c + QPoint(0, 20));
  EXPECT_EQ(v->GetDisplayOrder()->GetElementIndex(), 6);
  QTest::keyClick(v, Qt::Key_Escape);
  EXPECT_EQ(v->GetDisplayOrder()->GetElementIndex(), 2);
  QTest::mouseRelease(v, Qt::RightButton, {}, c + QPoint(0, 20));

  // An annotation: with a tool set the left button goes to the annotation manager first.
  v->annotations()->SetTool(2, false);
  QTest::mousePress(v, Qt::LeftButton, {}, c - QPoint(40, 40));
  QTest::mouseMove(v, c + QPoint(40, 40));
  QTest::mouseRelease(v, Qt::LeftButton, {}, c + QPoint(40, 40));
  EXPECT_EQ(v->displayMode() ? v->displayMode()->IsActive() : false, false);
  EXPECT_EQ(v->annotations()->Objects().size(), 1u);
  v->update();
  pump(20);
  shot(v, "5-annotation");
}

// The pixels of a rectangle of an image, alpha masked off (the window's buffer and a capture differ there).
std::vector<uint32_t> rgbOf(const QImage& img, const QRect& r) {
  std::vector<uint32_t> out;
  const QImage i = img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32);
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) out.push_back(i.pixel(x, y) & 0xFFFFFFu);
  return out;
}

TEST_F(MosaicInteractionTest, WindowLevelDragPaintsTheTileStraightIntoTheWindow) {
  Series s = open("direct.dcm", 1, 2, 1, 400, 300);
  ASSERT_TRUE(s.view);
  TestView* v = s.view;
  // Inside another widget, as in a frame window: the window buffer is offset from the view.
  QWidget host;
  host.resize(460, 360);
  struct Unparent {
    QWidget* w;
    ~Unparent() { w->setParent(nullptr); }
  } unparent{v};
  v->setParent(&host);
  v->move(30, 20);
  v->show();
  host.show();
  v->SetShowOverlays(false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  v->Refresh(true);
  v->repaint();
  auto* store = v->backingStore() ? dynamic_cast<QImage*>(v->backingStore()->paintDevice()) : nullptr;
  ASSERT_NE(store, nullptr);
  const QPoint at = v->mapTo(v->window(), QPoint(0, 0));
  ASSERT_EQ(at, QPoint(30, 20));
  const QnRect t = v->GetDIBlayout()->GetTileRect(1);
  const QnPoint o = v->DibOrigin();
  const QRect tileView(o.x + t.left, o.y + t.top, t.width(), t.height());
  const QRect all(QPoint(0, 0), v->size());
  const QRect tileDib(t.left, t.top, t.width(), t.height());

  QTest::mousePress(v, Qt::LeftButton, {}, centre(v));
  pump(QApplication::doubleClickInterval() + 60);
  ASSERT_NE(v->displayMode(), nullptr);
  for (const QPoint by : {QPoint(2, -30), QPoint(25, -50)}) {
    const std::vector<uint32_t> dibBefore = rgbOf(v->GetDIBlayout()->GetImage(), tileDib);
    QTest::mouseMove(v, centre(v) + by);
    v->repaint();
    const std::vector<uint32_t> window = rgbOf(store->copy(all.translated(at)), tileView);
    // The new level reached the window while the DIB still holds the old one ...
    EXPECT_NE(window, rgbOf(v->GetDIBlayout()->GetImage(), tileDib));
    EXPECT_EQ(dibBefore, rgbOf(v->GetDIBlayout()->GetImage(), tileDib));
    // ... a partial repaint brings the DIB up to what the window shows ...
    v->repaint(QRect(tileView.center(), QSize(20, 20)));
    EXPECT_EQ(window, rgbOf(v->GetDIBlayout()->GetImage(), tileDib));
    EXPECT_EQ(window, rgbOf(store->copy(all.translated(at)), tileView));
  }
  // ... and a capture during the drag renders what the window shows, pixel for pixel.
  QTest::mouseMove(v, centre(v) + QPoint(40, 10));
  v->repaint();
  const std::vector<uint32_t> window = rgbOf(store->copy(all.translated(at)), tileView);
  // A buffer that keeps alpha (an X server's) must receive opaque pixels.
  const QnRect img = v->GetDIBlayout()->GetImageRectInTile(1);
  ASSERT_FALSE(img.isEmpty());
  int seeThrough = 0;
  for (int y = img.top; y < img.bottom; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(store->constScanLine(at.y() + o.y + y));
    for (int x = img.left; x < img.right; ++x) seeThrough += (row[at.x() + o.x + x] >> 24) != 0xFF;
  }
  EXPECT_EQ(seeThrough, 0) << "window buffer format " << int(store->format());
  EXPECT_EQ(window, rgbOf(v->RenderPicture(nullptr), tileView));
  QTest::mouseRelease(v, Qt::LeftButton, {}, centre(v) + QPoint(40, 10));
  // The release commits through the DIB, which the window then shows.
  v->repaint();
  EXPECT_EQ(rgbOf(store->copy(all.translated(at)), tileView), rgbOf(v->GetDIBlayout()->GetImage(), tileDib));
}

// The same drag in a real X server, whose window buffer keeps alpha: the test above run again there.
TEST(MosaicUnderX, WindowLevelDragPaintsTheTileStraightIntoTheWindow) {
  if (std::getenv("QNZV_UNDER_X")) GTEST_SKIP() << "already under X";
  XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb could not be started (package xvfb)";
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  const std::string cmd = "QNZV_UNDER_X=1 DISPLAY=" + x.display() + " QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 '" +
                          std::string(self, size_t(n)) +
                          "' --gtest_filter=MosaicInteractionTest.WindowLevelDragPaintsTheTileStraightIntoTheWindow 2>&1";
  int status = -1;
  const std::string out = qnzvtest::runCommand(cmd, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST_F(MosaicInteractionTest, WheelKeysAndLoopModes) {
  Series one = open("one.dcm", 1, 1, 1);
  Series many = open("many.dcm", 5, 1, 1);
  ASSERT_TRUE(one.view && many.view);
  const int saved = CZVview::LoopMode();
  // A single frame with loop mode 0 ignores the wheel.
  CZVview::SetLoopMode(0);
  EXPECT_FALSE(one.view->OnWheel(MouseActions::MakeCode(0, false, true), -1));
  // Loop 1: past the last frame shows the first.
  CZVview::SetLoopMode(1);
  TestView* v = many.view;
  const uint8_t wheel = MouseActions::MakeCode(0, false, true);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(v->OnWheel(wheel, -1));
  EXPECT_EQ(v->GetDisplayOrder()->GetElementIndex(), 4);
  EXPECT_TRUE(v->OnWheel(wheel, -1));
  EXPECT_EQ(v->GetDisplayOrder()->GetElementIndex(), 0);
  EXPECT_TRUE(v->OnWheel(wheel, 2));  // backwards wraps to the end
  EXPECT_EQ(v->GetDisplayOrder()->GetElementIndex(), 3);
  // Loop 0 stops at the end.
  CZVview::SetLoopMode(0);
  struct Key {
    int key;
    int expected;
  } keys[] = {{Qt::Key_Right, 4}, {Qt::Key_Right, 4}, {Qt::Key_Home, 0}, {Qt::Key_Down, 1}, {Qt::Key_End, 4},
              {Qt::Key_Left, 3},  {Qt::Key_Up, 2},    {Qt::Key_Minus, 2}, {Qt::Key_Plus, 2}};  // keypad: windows
  v->setFocus();
  for (const Key& k : keys) {
    QTest::keyClick(v, Qt::Key(k.key), k.key == Qt::Key_Minus || k.key == Qt::Key_Plus ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_EQ(v->GetDisplayOrder()->GetElementIndex(), k.expected) << k.key;
  }
  // Pages step by the number of tiles.
  v->SetTileLayout(2, 1, false);
  v->StepToStart(false);
  QTest::keyClick(v, Qt::Key_PageDown);
  EXPECT_EQ(v->GetDisplayOrder()->GetElementIndex(), 2);
  QTest::keyClick(v, Qt::Key_PageUp);
  EXPECT_EQ(v->GetDisplayOrder()->GetElementIndex(), 0);

  // ComputeStep across lists and loop modes.
  CSdc& o = *v->GetDisplayOrder();
  int li = 0, e = 4;
  EXPECT_EQ(CZVviewMosaicInput::ComputeStep(o, 1, 0, &li, &e), 0);
  EXPECT_EQ(CZVviewMosaicInput::ComputeStep(o, 1, 2, &li, &e), 2);  // leaves for the next window
  EXPECT_EQ(CZVviewMosaicInput::ComputeStep(o, 1, 1, &li, &e), 1);
  EXPECT_EQ(e, 0);
  CZVview::SetLoopMode(saved);
}

TEST_F(MosaicInteractionTest, CinePlaysOnTheFrameTickAndPausedFasterStepsOneFrame) {
  Series s = open("cine.dcm", 16, 2, 2);
  ASSERT_TRUE(s.view);
  TestView* v = s.view;
  v->SendCommand(ID_CINELOOP_INCR_SPEED);
  ASSERT_EQ(v->GetCineState(), 1);
  EXPECT_EQ(frame_->cineList().Speed(v->hwnd()), 2);
  // Speeds 1 to 7: n ticks of the frame's list advance n / speed frames.
  for (int speed = 1; speed <= 7; ++speed) {
    while (frame_->cineList().Speed(v->hwnd()) > speed) v->SendCommand(ID_CINELOOP_INCR_SPEED);
    while (frame_->cineList().Speed(v->hwnd()) < speed) v->SendCommand(ID_CINELOOP_DECR_SPEED);
    ASSERT_EQ(frame_->cineList().Speed(v->hwnd()), speed);
    int steps = 0;
    for (int t = 0; t < 420; ++t) {  // 420: a multiple of every speed
      const int before = v->GetDisplayOrder()->GetElementIndex();
      frame_->OnCineTick();
      if (v->GetDisplayOrder()->GetElementIndex() != before) ++steps;
    }
    EXPECT_EQ(steps, 420 / speed) << "speed " << speed;
    EXPECT_EQ(v->GetDIBlayout()->GetActiveTile(), 1);
  }
  // Paused, faster steps exactly one frame, slower one back.
  v->SendCommand(ID_CINELOOP_PAUSE);
  ASSERT_EQ(v->GetCineState(), 2);
  const int at = v->GetDisplayOrder()->GetElementIndex();
  for (int t = 0; t < 20; ++t) frame_->OnCineTick();
  EXPECT_EQ(v->GetDisplayOrder()->GetElementIndex(), at);
  v->SendCommand(ID_CINELOOP_INCR_SPEED);
  EXPECT_EQ(v->GetDisplayOrder()->GetElementIndex(), (at + 1) % 16);
  v->SendCommand(ID_CINELOOP_DECR_SPEED);
  EXPECT_EQ(v->GetDisplayOrder()->GetElementIndex(), at);
  v->SendCommand(ID_CINELOOP_STOP);
  EXPECT_EQ(v->GetCineState(), 0);
  EXPECT_EQ(frame_->cineList().Speed(v->hwnd()), 0);
  // Stopped, the stop and slower buttons are disabled and play/pause starts the cine again.
  EXPECT_FALSE(v->SendCommand(ID_CINELOOP_STOP));
  EXPECT_FALSE(v->SendCommand(ID_CINELOOP_DECR_SPEED));
  EXPECT_TRUE(v->SendCommand(ID_CINELOOP_PAUSE));
  EXPECT_EQ(v->GetCineState(), 1);
  EXPECT_EQ(frame_->cineList().Speed(v->hwnd()), 2);
  v->SendCommand(ID_CINELOOP_STOP);
}

TEST_F(MosaicInteractionTest, WindowLevelReachesTheSameStudyOnceAndNeverEchoes) {
  Series a = open("s1.dcm", 4, 1, 1), b = open("s2.dcm", 4, 1, 1), c = open("s3.dcm", 4, 1, 1);
  ASSERT_TRUE(a.view && b.view && c.view);
  int study1 = 0, study2 = 0, patient = 0;
  a.view->SetSynchroIdentity({&patient, &study1, a.view});
  b.view->SetSynchroIdentity({&patient, &study1, b.view});
  c.view->SetSynchroIdentity({&patient, &study2, c.view});
  std::map<ZVsynchroTarget*, int> received;
  ZVsynchroHub::instance().SetObserver([&](const CSynchroBase& e, ZVsynchroTarget* t) {
    if (e.Is("WL_SYNCHRO")) ++received[t];
  });
  // Off: nothing is sent.
  drag(a.view, Qt::LeftButton, {}, centre(a.view), QPoint(0, -40));
  EXPECT_TRUE(received.empty());
  ZVsynchroHub::instance().SetEnabled(true);
  drag(a.view, Qt::LeftButton, {}, centre(a.view), QPoint(0, -40));
  EXPECT_EQ(received[b.view], 1);
  EXPECT_EQ(received.count(c.view), 0u);
  EXPECT_EQ(received.count(a.view), 0u);
  EXPECT_FLOAT_EQ(b.view->GetActiveIrc()->GetWindowLevel()->GetCenter(),
                  a.view->GetActiveIrc()->GetWindowLevel()->GetCenter());
  EXPECT_NE(c.view->GetActiveIrc()->GetWindowLevel()->GetCenter(),
            a.view->GetActiveIrc()->GetWindowLevel()->GetCenter());
  // The contrast bar's message: one event per other view of the study.
  received.clear();
  b.view->SendMessage(g_WM_ZVVIEWSETINFO, 1, 0);
  EXPECT_EQ(received[a.view], 1);
  EXPECT_EQ(received.size(), 1u);
  // Scope 0 (a flip) goes to the group: every other view, once.
  int flips = 0;
  ZVsynchroHub::instance().SetObserver([&](const CSynchroBase& e, ZVsynchroTarget*) { flips += e.Is("CMD_SYNCHRO"); });
  a.view->SendCommand(ID_FLIP_HORIZONTAL);
  EXPECT_EQ(flips, 2);
  EXPECT_EQ(b.view->GetActiveIrc()->GetDisplayTransform().get(), a.view->GetActiveIrc()->GetDisplayTransform().get());
}

TEST(DropDownSelectors, EachReturnsTheValueClicked) {
  frametest::app();
  CZVfitModeSelectDlg two({0, 0}, false, false), three({0, 0}, false, true);
  EXPECT_EQ(two.buttonCount(), 2);
  EXPECT_EQ(three.buttonCount(), 3);
  EXPECT_EQ(two.GetValue(), 2);
  EXPECT_TRUE(three.OnChoice(6720));
  EXPECT_EQ(three.GetValue(), 3);
  EXPECT_TRUE(two.OnChoice(6499));
  EXPECT_EQ(two.GetValue(), 0);

  CZVtileModeSelectDlg tile({0, 0}, false);
  int32_t f = 0, s = 0;
  EXPECT_TRUE(tile.OnChoice(6412));
  tile.GetMode(&f, &s);
  EXPECT_EQ(f, -1);
  EXPECT_EQ(s, -1);
  EXPECT_TRUE(tile.OnChoice(6409));
  tile.GetMode(&f, &s);
  EXPECT_EQ(std::make_pair(f, s), std::make_pair(2, 1));
  EXPECT_FALSE(tile.OnGridSelected(3 | (2 << 16)));  // no custom choice yet
  EXPECT_FALSE(tile.OnChoice(6435));
  EXPECT_FALSE(tile.OnGridSelected(3));  // zero rows keep it open
  EXPECT_TRUE(tile.OnGridSelected(3 | (2 << 16)));
  tile.GetMode(&f, &s);
  EXPECT_EQ(std::make_pair(f, s), std::make_pair(3, 2));

  struct Case {
    ZVvalueSelectDlg* dlg;
    int32_t icon, value;
  };
  CZVtextSizeSelectDlg text({0, 0}, false);
  CZVarrOrientSelectDlg arrow({0, 0}, true);
  CZVlineWidthSelectDlg line({0, 0}, false);
  for (const Case& c : {Case{&text, 6463, 2}, Case{&text, 6467, 0}, Case{&arrow, 6475, 1}, Case{&line, 6458, 1}}) {
    EXPECT_TRUE(c.dlg->OnChoice(c.icon));
    int32_t v = -9;
    c.dlg->GetSelection(&v);
    EXPECT_EQ(v, c.value) << c.icon;
  }
}

TEST(OrderNavigation, ScrollStepsAndRadioExchange) {
  struct Case {
    int pos, count, code, thumb, expected;
  } cases[] = {{5, 25, SB_PAGERIGHT, 0, 7}, {5, 5, SB_PAGERIGHT, 0, 5}, {3, 5, SB_PAGELEFT, 0, 2},
               {1, 25, SB_LINELEFT, 0, 1},  {4, 9, SB_THUMBTRACK, 8, 8},  {2, 9, SB_THUMBPOSITION, 20, 9}};
  for (const Case& c : cases)
    EXPECT_EQ(ZVorderNavScroll(c.pos, c.count, c.code, c.thumb), c.expected) << c.pos << " " << c.code;
}

TEST_F(MosaicInteractionTest, OrderBarMagnifierAndInterpolation) {
  Series s = open("nav.dcm", 25, 1, 1);
  ASSERT_TRUE(s.view);
  auto* bar = dynamic_cast<CZVorderNavDlg*>(frame_->orderNavigationBar());
  ASSERT_NE(bar, nullptr);  // the frame made the bar of template 6024 with its class
  std::vector<CZVorderNavCmdUI> sent;
  bar->SetSender([&](const CZVorderNavCmdUI& ui) {
    sent.push_back(CZVorderNavCmdUI());
    sent.back().CopyValues(ui);
    s.view->ApplyOrderNav(ui);
  });
  bar->OnUpdateCmdUI(s.view, true);
  EXPECT_EQ(bar->state().firstCount, 25);
  bar->OnHScroll(6049, SB_LINELEFT, 0);  // at position 1: nothing sent
  EXPECT_TRUE(sent.empty());
  bar->OnHScroll(6049, SB_PAGERIGHT, 0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].firstPos, 3);
  EXPECT_EQ(s.view->GetDisplayOrder()->GetElementIndex(), 2);

  // The magnifier: its factor menu and a window that never leaves the view.
  s.view->SendCommand(ID_MAGNIFIER);
  CMagnifierView* m = s.view->magnifier();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(s.view->IsSpecialDisplay());
  for (int f = 2; f <= 8; ++f) {
    m->OnMenuCommand(100 + f);
    EXPECT_EQ(m->Factor(), f);
    EXPECT_EQ(CMagnifierView::CheckedEntry(f), 100 + f);
  }
  const QRect r = m->Constrain(QRect(-50, 280, 13, 40));
  EXPECT_EQ(r.width(), 16);
  EXPECT_GE(r.left(), 0);
  EXPECT_LE(r.bottom(), s.view->height() - 1);
  QTest::mousePress(m, Qt::LeftButton, {}, QPoint(4, 4));
  QTest::mouseMove(m, QPoint(900, 900));
  QTest::mouseRelease(m, Qt::LeftButton, {}, QPoint(900, 900));
  EXPECT_LE(m->geometry().right(), s.view->width() - 1);
  EXPECT_LE(m->geometry().bottom(), s.view->height() - 1);
  EXPECT_FALSE(m->picture().isNull());
  s.view->SendCommand(ID_MAGNIFIER);
  EXPECT_FALSE(s.view->IsSpecialDisplay());

  // Interpolation: 35 selects method 3 with the box ticked.
  CInterpolationDialog d;
  d.code = 35;
  ASSERT_TRUE(d.isBuilt());
  d.CreateModeless();
  EXPECT_EQ(int(d.GetItemData(6117, d.GetCurSel(6117))), 3);
  EXPECT_EQ(d.IsDlgButtonChecked(6114), 1);
  d.SetCurSel(6117, 0);
  d.CheckDlgButton(6114, 0);
  d.SetCurSel(6117, d.GetCount(6117) > 1 ? 1 : 0);
  const int chosen = int(d.GetItemData(6117, d.GetCurSel(6117)));
  d.OnOK();
  EXPECT_EQ(d.code, chosen);
}

TEST_F(MosaicInteractionTest, WheelWithLoopMode2ContinuesInTheNextSeriesWindow) {
  ZVitem* root = loadDicomDir();
  SeriesItem* ct2 = findSeries(root, "CT2");
  SeriesItem* ct5 = findSeries(root, "CT5N");
  ASSERT_TRUE(ct2 && ct5);
  ASSERT_TRUE(ct2->Open());
  ASSERT_TRUE(ct5->Open());
  ASSERT_TRUE(waitLoaded(ct2));
  ASSERT_TRUE(waitLoaded(ct5));
  CQnWinView* a = viewOf(ct2);
  CQnWinView* b = viewOf(ct5);
  ASSERT_TRUE(a && b);
  a->SetTileLayout(1, 1, false);
  b->SetTileLayout(1, 1, false);
  b->StepToStart(true);
  ASSERT_GT(b->GetDisplayOrder()->GetElementIndex(), 0);
  frame_->MDIActivate(ct2->childFrame);
  pump(20);
  ASSERT_EQ(frame_->GetActiveSeriesView(), a);
  a->StepToStart(true);
  const int saved = CZVview::LoopMode();
  CZVview::SetLoopMode(2);
  // One notch forward at the last frame: the other window becomes active at its first frame.
  EXPECT_TRUE(a->OnWheel(MouseActions::MakeCode(0, false, true), -1));
  pump(20);
  EXPECT_EQ(frame_->GetActiveSeriesView(), b);
  EXPECT_EQ(b->GetDisplayOrder()->GetElementIndex(), 0);
  CZVview::SetLoopMode(saved);
}

TEST_F(MosaicInteractionTest, KeypadPlusAndMinusActivateTheNextAndPreviousSeriesWindow) {
  ZVitem* root = loadDicomDir();
  std::vector<SeriesItem*> items{findSeries(root, "CT2"), findSeries(root, "CT5N"), findSeries(root, "CR1")};
  std::vector<CQnWinView*> views;
  for (SeriesItem* s : items) {
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->Open());
    ASSERT_TRUE(waitLoaded(s));
    views.push_back(viewOf(s));
    ASSERT_NE(views.back(), nullptr);
  }
  views[1]->SetTileLayout(1, 1, false);
  views[1]->StepToStart(false);
  frame_->MDIActivate(items[1]->childFrame);
  pump(20);
  ASSERT_EQ(frame_->GetActiveSeriesView(), views[1]);
  // From the middle window: plus goes to the next, minus back, minus again to the first; no frame moves.
  struct Step {
    Qt::Key key;
    int active;
  } steps[] = {{Qt::Key_Plus, 2}, {Qt::Key_Minus, 1}, {Qt::Key_Minus, 0}};
  for (const Step& s : steps) {
    QTest::keyClick(frame_->GetActiveSeriesView(), s.key, Qt::KeypadModifier);
    pump(20);
    EXPECT_EQ(frame_->GetActiveSeriesView(), views[s.active]) << s.key << " to " << s.active;
  }
  EXPECT_EQ(views[1]->GetDisplayOrder()->GetElementIndex(), 0);
  // The plus and minus of the main keys are not the keypad's.
  QTest::keyClick(frame_->GetActiveSeriesView(), Qt::Key_Plus);
  pump(20);
  EXPECT_EQ(frame_->GetActiveSeriesView(), views[0]);
}

TEST_F(MosaicInteractionTest, MagnifierRendersTheTilesAgainAtItsFactor) {
  // A 64 x 64 ramp (30 stored values per column) shrunk into a small tile: scaling the shown pixels
  // up would repeat each of them, rendering the frame again shows the columns the tile skipped.
  Series s = open("lens.dcm", 1, 1, 1, 32, 32);
  ASSERT_TRUE(s.view);
  TestView* v = s.view;
  CIrc* a = v->GetActiveIrc();
  ASSERT_LT(a->EffectiveZoom(), 0.5 + 1e-9);
  v->SendCommand(ID_MAGNIFIER);
  CMagnifierView* m = v->magnifier();
  ASSERT_NE(m, nullptr);
  m->SetFactor(2);
  const QImage pic = m->picture().convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(pic.isNull());
  ASSERT_GE(pic.width(), 16);
  const int y = pic.height() / 2;
  for (int x = 1; x < 16; ++x)
    EXPECT_GT(qGray(pic.pixel(x, y)), qGray(pic.pixel(x - 1, y))) << "column " << x;
  // The copies share the parent's window level: a narrower window shows in the magnifier.
  const int before = qGray(pic.pixel(8, y));
  a->GetWindowLevelForChange()->SetCenterWidth(a->GetWindowLevel()->GetCenter() + 800, 200);
  v->Refresh(false);
  ASSERT_EQ(m->UpdateView(), 1);
  EXPECT_NE(qGray(m->picture().pixel(8, y)), before);
  // A larger factor shows fewer columns of the frame across the same window.
  auto span = [&](int factor) {
    m->SetFactor(factor);
    a->GetWindowLevelForChange()->SetCenterWidth(2048, 4096);
    m->UpdateView();
    const QImage p = m->picture();
    return qGray(p.pixel(15, y)) - qGray(p.pixel(0, y));
  };
  EXPECT_GT(span(2), span(8));

  // Sizing by the lower right corner: 13 pixels wide makes a window (and a picture) 16 wide.
  v->resize(200, 200);
  m->setGeometry(m->Constrain(QRect(20, 20, 60, 40)));
  const QPoint corner(m->width() - 2, m->height() - 2);
  QTest::mousePress(m, Qt::LeftButton, {}, corner);
  QTest::mouseMove(m, corner - QPoint(60 - 13, 0));
  QTest::mouseRelease(m, Qt::LeftButton, {}, corner - QPoint(60 - 13, 0));
  EXPECT_EQ(m->width(), 16);
  EXPECT_EQ(m->height(), 40);
  EXPECT_EQ(m->pos(), QPoint(20, 20));
  EXPECT_EQ(m->picture().width(), 16);
}

TEST_F(MosaicInteractionTest, TileSelectorGridPickerAndTheScreensTileModes) {
  // The custom grid button opens the panel's table picker; a click on the cell of row 2, column 3
  // answers the panel, which closes with OK and the pair (rows 2, columns 3).
  CZVtileModeSelectDlg d({100, 100}, false, frame_);
  d.CreateModeless();
  EXPECT_FALSE(d.OnChoice(6435));
  CQnUItableCtrl* picker = d.picker();
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->isVisible());
  EXPECT_EQ(std::make_pair(picker->rows(), picker->columns()), std::make_pair(4, 4));
  const QPoint cell(2 * CQnUItableCtrl::kCellSize + 4, 1 * CQnUItableCtrl::kCellSize + 4);
  QTest::mouseMove(picker, cell);
  QTest::mouseRelease(picker, Qt::LeftButton, {}, cell);
  pump(20);
  int32_t rows = 0, columns = 0;
  d.GetMode(&rows, &columns);
  EXPECT_EQ(std::make_pair(rows, columns), std::make_pair(2, 3));
  EXPECT_EQ(d.result(), 1);
  EXPECT_FALSE(picker->isVisible());

  // The frame stores a new choice for the screens and tiles them; the same choice again changes nothing.
  DisplaySession::SetFullTileMode(0, false);
  DisplaySession::SetTileMode(0, 1, 1);
  EXPECT_TRUE(frame_->ApplyTileModeChoice(2, 3));
  int32_t r = 0, c = 0;
  DisplaySession::GetTileMode(0, r, c);
  EXPECT_EQ(std::make_pair(r, c), std::make_pair(2, 3));
  EXPECT_FALSE(frame_->ApplyTileModeChoice(2, 3));
  EXPECT_TRUE(frame_->ApplyTileModeChoice(0, 0));
  EXPECT_TRUE(DisplaySession::IsFullTileMode(0));
  frame_->SetTileMode(1, 1, frame_->ScreenCount());
}

namespace {

using frametest::cmdState;

void writeShortcut(QnUIconfig::Registry* reg, const std::string& set, int key, const char* centre, const char* width) {
  const std::string k = QnUIconfig::SectionKey(QnUIconfig::kProgramKey, kZVshortcutSection) + "\\" + set + "\\F" +
                        std::to_string(key);
  ASSERT_TRUE(reg->WriteString(k, "Center", centre));
  ASSERT_TRUE(reg->WriteString(k, "Width", width));
}

}  // namespace

TEST_F(MosaicInteractionTest, FunctionKeysApplyTheModalityShortcutElseTheDefaultOneAndSpaceTagsTheFrame) {
  CQnWinView* v = openLoaded("CT2");
  ASSERT_NE(v, nullptr);
  CIrc* a = v->GetActiveIrc();
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->GetImage()->GetModality(), "CT");
  writeShortcut(reg(), "CT", 3, "40", "400");
  writeShortcut(reg(), "All", 3, "1000", "50");  // hidden by the modality's F3
  writeShortcut(reg(), "All", 5, "-600", "1500");
  writeShortcut(reg(), "All", 10, "300", "2000");
  writeShortcut(reg(), "All", 7, "12", "0");  // no width: not a window
  writeShortcut(reg(), "MR", 8, "77", "77");  // another modality's

  // Another view of the same study counts the window-level events the keys send.
  Series other = open("other.dcm", 2, 1, 1);
  ASSERT_TRUE(other.view);
  int study = 0, patient = 0;
  v->SetSynchroIdentity({&patient, &study, v});
  other.view->SetSynchroIdentity({&patient, &study, other.view});
  int sent = 0;
  ZVsynchroHub::instance().SetEnabled(true);
  ZVsynchroHub::instance().SetObserver([&](const CSynchroBase& e, ZVsynchroTarget* t) {
    sent += e.Is("WL_SYNCHRO") && t == other.view;
  });
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool applies;
    float centre, width;
  } keys[] = {{Qt::Key_F3, {}, true, 40, 400},     {Qt::Key_F5, {}, true, -600, 1500},
              {Qt::Key_F10, {}, true, 300, 2000},  {Qt::Key_F3, {}, true, 40, 400},
              {Qt::Key_F10, Qt::AltModifier, true, 300, 2000},
              {Qt::Key_F7, {}, false, 0, 0},       {Qt::Key_F8, {}, false, 0, 0}};
  v->setFocus();
  for (const Key& k : keys) {
    const float c0 = a->GetWindowLevel()->GetCenter(), w0 = a->GetWindowLevel()->GetWidth();
    QTest::keyClick(v, k.key, k.mods);
    const float c = a->GetWindowLevel()->GetCenter(), w = a->GetWindowLevel()->GetWidth();
    if (k.applies) {
      EXPECT_NEAR(c, k.centre, 0.51) << k.key;
      EXPECT_NEAR(w, k.width, 1.01) << k.key;
      EXPECT_EQ(a->GetWindowLevel()->GetState(), ZVwindowLevel::Modified) << k.key;
    } else {
      EXPECT_EQ(c, c0) << k.key;
      EXPECT_EQ(w, w0) << k.key;
    }
  }
  // Each applied key announced its change once.
  EXPECT_EQ(sent, 5);
  ZVsynchroHub::instance().SetObserver(nullptr);

  // Space stores the active frame's window in its tag; a repeated Space does nothing.
  ZVimageTagParameters* tag = a->GetTagParameters();
  ASSERT_NE(tag, nullptr);
  tag->Set(0, -1, 0);
  QTest::keyClick(v, Qt::Key_Space);
  EXPECT_EQ(tag->kind, 1);
  EXPECT_FLOAT_EQ(tag->value, a->GetWindowLevel()->GetWidth());
  EXPECT_EQ(tag->extra, int(a->GetWindowLevel()->GetCenter()));
  tag->Set(0, -1, 0);
  QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
  QApplication::sendEvent(v, &repeated);
  EXPECT_EQ(tag->kind, 0);
}

TEST_F(MosaicInteractionTest, InvertStackReversesTheKeyOfItsPairAndKeepsThePosition) {
  Series a = open("inv-a.dcm", 16, 1, 1), b = open("inv-b.dcm", 16, 1, 1);
  ASSERT_TRUE(a.view && b.view);
  CSdc* o = a.view->GetDisplayOrder();
  struct Case {
    int primary, secondary, expectPrimary, expectSecondary;
    bool enabled;
  } cases[] = {{0, -1, 1, -1, true}, {1, -1, 0, -1, true}, {4, 2, 4, 3, true},
               {0, 5, 0, 4, true},   {0, 6, 0, 6, false},  {0, 7, 0, 7, false}};
  for (const Case& c : cases) {
    o->SetSortKeys(c.primary, c.secondary);
    EXPECT_EQ(cmdState(a.view, ID_INVERT_STACK).enabled, c.enabled) << c.primary << "/" << c.secondary;
    a.view->SendCommand(ID_INVERT_STACK);
    EXPECT_EQ(o->GetPrimaryKey(), c.expectPrimary) << c.primary << "/" << c.secondary;
    EXPECT_EQ(o->GetSecondaryKey(), c.expectSecondary) << c.primary << "/" << c.secondary;
  }
  // Reversing the frames keeps the element index: the fourth place now shows the thirteenth frame.
  o->SetSortKeys(0, -1);
  a.view->FillTiles(0, 3, false, true);
  CZVframe* thirteenth = o->At(0, 12)->GetFrame();
  int group = 0, patient = 0;
  a.view->SetSynchroIdentity({&patient, &group, a.view});
  b.view->SetSynchroIdentity({&patient, &group, b.view});
  b.view->GetDisplayOrder()->SetSortKeys(0, -1);
  int events = 0;
  ZVsynchroHub::instance().SetEnabled(true);
  ZVsynchroHub::instance().SetObserver([&](const CSynchroBase& e, ZVsynchroTarget*) { events += e.Is("CMD_SYNCHRO"); });
  a.view->SendCommand(ID_INVERT_STACK);
  EXPECT_EQ(o->GetElementIndex(), 3);
  EXPECT_EQ(a.view->GetActiveIrc()->GetFrame(), thirteenth);
  // The other view of the group reverses too, once, without sending it back.
  EXPECT_EQ(events, 1);
  EXPECT_EQ(b.view->GetDisplayOrder()->GetPrimaryKey(), 1);
}

TEST_F(MosaicInteractionTest, ByFrameSwitchesAndTheColourBar) {
  Series s = open("share.dcm", 4, 2, 2, 300, 300);
  ASSERT_TRUE(s.view);
  TestView* v = s.view;
  CSdc* o = v->GetDisplayOrder();
  // Each switch turns its sharing on when off and off when on, with the check mark following.
  struct Sw {
    uint32_t id;
    uint8_t bit;
  } switches[] = {{ID_DISP_BY_FRAME, CSdc::ShareDisplayFlag}, {ID_CNT_BY_FRAME, CSdc::ShareWindowLevelFlag}};
  for (const Sw& w : switches) {
    const bool before = o->Flags() & w.bit;
    EXPECT_EQ(cmdState(v, w.id).check, before ? 1 : 0);
    v->SendCommand(w.id);
    EXPECT_EQ(bool(o->Flags() & w.bit), !before) << w.id;
    EXPECT_EQ(cmdState(v, w.id).check, before ? 0 : 1);
    v->SendCommand(w.id);
    EXPECT_EQ(bool(o->Flags() & w.bit), before) << w.id;
  }
  // Shared window level: a change on the active frame is every frame's.
  if (!(o->Flags() & CSdc::ShareWindowLevelFlag)) v->SendCommand(ID_CNT_BY_FRAME);
  EXPECT_EQ(o->At(0, 0)->GetWindowLevel(), o->At(0, 3)->GetWindowLevel());
  // Disabled while the magnifier is open.
  v->SendCommand(ID_MAGNIFIER);
  EXPECT_FALSE(cmdState(v, ID_CNT_BY_FRAME).enabled);
  v->SendCommand(ID_MAGNIFIER);

  // The colour bar: the command switches it with its check mark; its picture runs from the largest
  // value at the top down to the smallest, and inverted video turns it upside down.
  EXPECT_EQ(cmdState(v, ID_COLOUR_BAR).check, 0);
  v->SendCommand(ID_COLOUR_BAR);
  EXPECT_EQ(cmdState(v, ID_COLOUR_BAR).check, 1);
  EXPECT_TRUE(v->IsColorBarShown());
  const QSize dib = v->GetDIBlayout()->GetSize();
  const QImage bar = v->ColorBarImage(dib.height());
  ASSERT_FALSE(bar.isNull());
  EXPECT_GT(qGray(bar.pixel(8, 0)), qGray(bar.pixel(8, bar.height() - 1)));
  for (int y = 1; y < bar.height(); ++y) ASSERT_LE(qGray(bar.pixel(8, y)), qGray(bar.pixel(8, y - 1))) << y;
  EXPECT_EQ(v->ColorBarImage(dib.height()).size(), QSize(16, dib.height()));
  v->GetActiveIrc()->SetInverseVideo(true);
  const QImage inverted = v->ColorBarImage(dib.height());
  for (int y = 0; y < bar.height(); ++y)
    ASSERT_EQ(qGray(inverted.pixel(8, y)), 255 - qGray(bar.pixel(8, y))) << y;
  v->SendCommand(ID_COLOUR_BAR);
  EXPECT_FALSE(v->IsColorBarShown());
}

TEST_F(MosaicInteractionTest, TagBoxClickTogglesTheTagAndTheMaxAverageLabelTakesTheSelectedAnnotation) {
  CQnWinView* v = openLoaded("CT2");
  ASSERT_NE(v, nullptr);
  v->SetTileLayout(1, 1, false);
  v->SetTextInfoName("Standard");
  v->Refresh(true);
  v->repaint();
  // The tag box as drawn: the first client point over it.
  QPoint box(-1, -1);
  for (int y = 0; y < v->height() && box.x() < 0; ++y)
    for (int x = 0; x < v->width(); ++x)
      if (v->IsOverTagBox({x, y})) {
        box = QPoint(x + 4, y + 4);  // inside its frame
        break;
      }
  ASSERT_GE(box.x(), 0) << "no tag box drawn";
  ASSERT_TRUE(v->IsOverTagBox({box.x(), box.y()}));
  CIrc* a = v->GetActiveIrc();
  ZVimageTagParameters* tag = a->GetTagParameters();
  tag->Set(0, -1, 0);
  v->repaint();
  const QRgb clear = v->grab().toImage().pixel(box);
  QTest::mouseClick(v, Qt::LeftButton, {}, box);
  pump(20);
  EXPECT_EQ(tag->kind, 1);
  EXPECT_FLOAT_EQ(tag->value, a->GetWindowLevel()->GetWidth());
  EXPECT_EQ(v->displayMode() ? v->displayMode()->IsActive() : false, false);  // the click went no further
  v->repaint();
  EXPECT_NE(v->grab().toImage().pixel(box), clear);  // the box is filled
  QTest::mouseClick(v, Qt::LeftButton, {}, box);
  pump(20);
  EXPECT_EQ(tag->kind, 0);

  // Maximum/average: refused without a selected annotation, then attached to the one selected.
  v->SendCommand(ID_MESROIMAXAVG);
  EXPECT_TRUE(v->annotations()->Objects().empty());
  const QPoint c = v->rect().center();
  v->annotations()->SetTool(6, false);  // a rectangle
  QTest::mousePress(v, Qt::LeftButton, {}, c - QPoint(30, 30));
  QTest::mouseMove(v, c + QPoint(30, 30));
  QTest::mouseRelease(v, Qt::LeftButton, {}, c + QPoint(30, 30));
  std::vector<CGRcore*> selected;
  v->annotations()->GetSelectedObjects(&selected);
  ASSERT_EQ(selected.size(), 1u);
  ASSERT_EQ(selected[0]->GetListener(), nullptr);
  v->SendCommand(ID_MESROIMAXAVG);
  ASSERT_NE(selected[0]->GetListener(), nullptr);
  EXPECT_EQ(selected[0]->GetListener()->GetType(), 10);
  // A second time the annotation already has its label: nothing changes.
  CGRcoreListener* first = selected[0]->GetListener();
  v->SendCommand(ID_MESROIMAXAVG);
  EXPECT_EQ(selected[0]->GetListener(), first);
}

TEST_F(MosaicInteractionTest, ShowOverlaySettingDecidesWhetherOverlayPlanesAreDrawn) {
  const std::string key = ZVframeSettings::kProgramKey;
  for (uint32_t stored : {1u, 0u, 1u}) {
    ASSERT_TRUE(reg()->WriteDword(key, "ShowOverlay", stored));
    frame_->LoadSettings();
    EXPECT_EQ(ZVshowOverlays(), stored != 0);
  }
  // Missing: the default, on.
  reg()->DeleteValue(key, "ShowOverlay");
  frame_->LoadSettings();
  EXPECT_TRUE(ZVshowOverlays());
  ZVsetShowOverlays(true);
}

namespace {

// What the hub delivered, to whom.
struct Delivery {
  std::string kind;
  ZVmosaicRecord mosaic;
  ZVroamZoomRecord roamZoom;
  CIrc* irc = nullptr;
  ZVsynchroTarget* to = nullptr;
};

QPoint tileCentre(TestView* v, int tile) {
  const QnRect r = v->GetDIBlayout()->GetTileRect(tile);
  const QnPoint o = v->DibOrigin();
  return QPoint(o.x + (r.left + r.right) / 2, o.y + (r.top + r.bottom) / 2);
}

}  // namespace

// A frame step goes to the other views of the study as the mosaic record of its direction (1 forward,
// 2 backward, 3 page forward, 4 page backward), and each receiver steps that way by its own measure:
// one frame, or one page of its own tiles. A tile click goes as kind 5 with the tile.
TEST_F(MosaicInteractionTest, MosaicStepsAndTileClicksReachTheStudyWithTheirDirection) {
  Series a = open("ms-a.dcm", 16, 2, 2), b = open("ms-b.dcm", 16, 3, 1), c = open("ms-c.dcm", 16, 2, 2);
  ASSERT_TRUE(a.view && b.view && c.view);
  int study1 = 0, study2 = 0, patient = 0;
  a.view->SetSynchroIdentity({&patient, &study1, a.view});
  b.view->SetSynchroIdentity({&patient, &study1, b.view});
  c.view->SetSynchroIdentity({&patient, &study2, c.view});
  std::vector<Delivery> got;
  ZVsynchroHub::instance().SetObserver([&](const CSynchroBase& e, ZVsynchroTarget* t) {
    got.push_back({e.Name(), e.Mosaic(), e.RoamZoom(), e.Irc(), t});
  });
  ZVsynchroHub::instance().SetEnabled(true);
  for (TestView* v : {a.view, b.view, c.view}) v->FillTiles(0, 6, false, true);
  struct Step {
    uint32_t id;
    int kind, aMoves, bMoves;
  } steps[] = {
      {ID_FORWARD, 1, 1, 1},
      {ID_BACKWARD, 2, -1, -1},
      {ID_PAGEFORWARD, 3, 4, 3},  // a has four tiles, b three
      {ID_PAGEBACKWARD, 4, -4, -3},
      {ID_BACKWARD, 2, -1, -1},
      {ID_FORWARD, 1, 1, 1},
  };
  for (const Step& s : steps) {
    got.clear();
    const int a0 = a.view->GetDisplayOrder()->GetElementIndex(), b0 = b.view->GetDisplayOrder()->GetElementIndex();
    const int c0 = c.view->GetDisplayOrder()->GetElementIndex();
    a.view->SendCommand(s.id);
    ASSERT_EQ(got.size(), 1u) << s.id;
    EXPECT_EQ(got[0].kind, "MOSAIC_SYNCHRO") << s.id;
    EXPECT_EQ(got[0].to, b.view) << s.id;
    EXPECT_EQ(got[0].mosaic.kind, s.kind) << s.id;
    EXPECT_EQ(a.view->GetDisplayOrder()->GetElementIndex(), a0 + s.aMoves) << s.id;
    EXPECT_EQ(b.view->GetDisplayOrder()->GetElementIndex(), b0 + s.bMoves) << s.id;
    EXPECT_EQ(c.view->GetDisplayOrder()->GetElementIndex(), c0) << s.id;  // another study
  }
  // A click on another tile activates it here and there.
  got.clear();
  QTest::mouseClick(a.view, Qt::LeftButton, {}, tileCentre(a.view, 3));
  EXPECT_EQ(a.view->GetDIBlayout()->GetActiveTile(), 3);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, "MOSAIC_SYNCHRO");
  EXPECT_EQ(got[0].to, b.view);
  EXPECT_EQ(got[0].mosaic.kind, 5);
  EXPECT_EQ(got[0].mosaic.activeTile, 3);
  EXPECT_EQ(b.view->GetDIBlayout()->GetActiveTile(), 3);
  EXPECT_EQ(c.view->GetDIBlayout()->GetActiveTile(), 1);
  // A received layout record (kind 0) gives the receiver its columns and rows; the sender keeps its own.
  got.clear();
  auto* e = new CSynchroBase(CSynchroBase::KindId("MOSAIC_SYNCHRO"), ZV_SCOPE_STUDY, a.view);
  ZVmosaicRecord layout;
  layout.kind = 0;
  layout.columns = 1;
  layout.rows = 2;
  e->SetMosaic(layout);
  EXPECT_EQ(e->Fire(), 1);
  EXPECT_EQ(b.view->GetDIBlayout()->GetTileCount(), 2);
  EXPECT_EQ(a.view->GetDIBlayout()->GetTileCount(), 4);
  EXPECT_EQ(c.view->GetDIBlayout()->GetTileCount(), 4);
  // A layout command sends the sender's new layout with its place (kind 0), and the receiver takes it.
  got.clear();
  a.view->SendCommand(38022);  // the mosaic increase command
  EXPECT_EQ(a.view->GetDIBlayout()->GetTileCount(), 9);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, "MOSAIC_SYNCHRO");
  EXPECT_EQ(got[0].to, b.view);
  EXPECT_EQ(got[0].mosaic.kind, 0);
  EXPECT_EQ(got[0].mosaic.columns, 3);
  EXPECT_EQ(got[0].mosaic.rows, 3);
  EXPECT_EQ(got[0].mosaic.list, a.view->GetDisplayOrder()->GetListIndex());
  EXPECT_EQ(got[0].mosaic.element, a.view->GetDisplayOrder()->GetElementIndex());
  EXPECT_EQ(got[0].mosaic.activeTile, a.view->GetDIBlayout()->GetActiveTile());
  EXPECT_EQ(b.view->GetDIBlayout()->GetTileCount(), 9);
  EXPECT_EQ(c.view->GetDIBlayout()->GetTileCount(), 4);
  // Switched off: a step stays in its view.
  ZVsynchroHub::instance().SetEnabled(false);
  got.clear();
  const int b0 = b.view->GetDisplayOrder()->GetElementIndex();
  a.view->SendCommand(ID_FORWARD);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(b.view->GetDisplayOrder()->GetElementIndex(), b0);
}

// The stack drag announces the frame it ends on to every view, switched on or not; the zoom and roam
// drags give the other views of the study the sender's zoom and centre, in whichever direction it went.
TEST_F(MosaicInteractionTest, StackAndRoamZoomDragsAreSentWithWhatTheyEndOn) {
  Series a = open("sz-a.dcm", 16, 1, 1, 300, 300), b = open("sz-b.dcm", 16, 1, 1, 300, 300),
         c = open("sz-c.dcm", 16, 1, 1, 300, 300);
  ASSERT_TRUE(a.view && b.view && c.view);
  int study1 = 0, study2 = 0, patient = 0;
  a.view->SetSynchroIdentity({&patient, &study1, a.view});
  b.view->SetSynchroIdentity({&patient, &study1, b.view});
  c.view->SetSynchroIdentity({&patient, &study2, c.view});
  std::vector<Delivery> got;
  ZVsynchroHub::instance().SetObserver([&](const CSynchroBase& e, ZVsynchroTarget* t) {
    got.push_back({e.Name(), e.Mosaic(), e.RoamZoom(), e.Irc(), t});
  });
  const QPoint from = centre(a.view);
  // Right drag 10 px down: two frames on; then 5 px up, one back.
  struct Stack {
    QPoint by;
    int element;
  } stacks[] = {{QPoint(0, 10), 2}, {QPoint(0, -5), 1}};
  for (const Stack& s : stacks) {
    got.clear();
    drag(a.view, Qt::RightButton, {}, from, s.by);
    ASSERT_EQ(a.view->GetDisplayOrder()->GetElementIndex(), s.element);
    ASSERT_EQ(got.size(), 2u) << s.element;
    std::set<ZVsynchroTarget*> to;
    for (const Delivery& d : got) {
      EXPECT_EQ(d.kind, "STACK_SYNCHRO");
      EXPECT_EQ(d.irc, a.view->GetActiveIrc());
      to.insert(d.to);
    }
    EXPECT_EQ(to, (std::set<ZVsynchroTarget*>{b.view, c.view}));
  }

  ZVsynchroHub::instance().SetEnabled(true);
  CIrc* ai = a.view->GetActiveIrc();
  CIrc* bi = b.view->GetActiveIrc();
  CIrc* ci = c.view->GetActiveIrc();
  const double cz = ci->EffectiveZoom();
  // Ctrl + right drag: down and right zooms in, up and left zooms out.
  for (const QPoint by : {QPoint(20, 20), QPoint(-10, -10)}) {
    got.clear();
    const double az = ai->EffectiveZoom(), bz = bi->EffectiveZoom();
    drag(a.view, Qt::RightButton, Qt::ControlModifier, from, by);
    ASSERT_EQ(got.size(), 1u) << by.x();
    EXPECT_EQ(got[0].kind, "ROAMZOOM_SYNCHRO");
    EXPECT_EQ(got[0].to, b.view);
    EXPECT_NEAR(got[0].roamZoom.zoom, ai->EffectiveZoom(), 1e-9);
    EXPECT_EQ(got[0].roamZoom.zoomMode, ai->GetZoomMode());
    if (by.x() > 0) {
      EXPECT_GT(ai->EffectiveZoom(), az * 2);
      EXPECT_GT(bi->EffectiveZoom(), bz * 2);
    } else {
      EXPECT_LT(ai->EffectiveZoom(), az / 1.5);
      EXPECT_LT(bi->EffectiveZoom(), bz / 1.5);
    }
    EXPECT_NEAR(bi->EffectiveZoom(), ai->EffectiveZoom(), 1e-6);
    EXPECT_DOUBLE_EQ(ci->EffectiveZoom(), cz);
  }
  // Ctrl + left drag roams: the other view's centre moves with the sender's.
  got.clear();
  const QnPoint a0 = ai->GetZoomCenterPixels(), c0 = ci->GetZoomCenterPixels();
  drag(a.view, Qt::LeftButton, Qt::ControlModifier, from, QPoint(30, 10));
  const QnPoint a1 = ai->GetZoomCenterPixels();
  EXPECT_NEAR(a1.x, a0.x - 30, 1);
  EXPECT_NEAR(a1.y, a0.y - 10, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, "ROAMZOOM_SYNCHRO");
  EXPECT_EQ(got[0].roamZoom.center.x, a1.x);
  EXPECT_EQ(got[0].roamZoom.center.y, a1.y);
  EXPECT_EQ(bi->GetZoomCenterPixels().x, a1.x);
  EXPECT_EQ(bi->GetZoomCenterPixels().y, a1.y);
  EXPECT_EQ(ci->GetZoomCenterPixels().x, c0.x);
  EXPECT_EQ(ci->GetZoomCenterPixels().y, c0.y);
}

// Each change of a view's display state gives its listeners one notice of its kind (a drag adds its
// steps), shared with the peers by the synchronisation; the peer that takes it over gives one notice
// too, not to be shared again. A step that moves nothing gives none.
TEST_F(MosaicInteractionTest, EachDisplayChangeGivesOneNoticeOfItsKindHereAndAtThePeer) {
  Series a = open("dn-a.dcm", 4, 1, 1), b = open("dn-b.dcm", 4, 1, 1);
  ASSERT_TRUE(a.view && b.view);
  int study = 0, patient = 0;
  a.view->SetSynchroIdentity({&patient, &study, a.view});
  b.view->SetSynchroIdentity({&patient, &study, b.view});
  ZVsynchroHub::instance().SetEnabled(true);
  const int loop = CZVview::LoopMode();
  CZVview::SetLoopMode(0);
  std::vector<ZVdisplayNotice> atA, atB;
  auto ha = a.view->DisplayNotices().Subscribe([&](const ZVdisplayNotice& n) { atA.push_back(n); });
  auto hb = b.view->DisplayNotices().Subscribe([&](const ZVdisplayNotice& n) { atB.push_back(n); });
  TestView* v = a.view;
  const QPoint from = centre(v);
  struct Case {
    const char* name;
    std::function<void()> act;
    int notices;  // 0 or 1 besides a drag's steps
    ZVdisplayChange what;
    uint32_t command;
    int palette;
  } cases[] = {
      {"step back at the start", [&] { v->SendCommand(ID_BACKWARD); }, 0, ZVdisplayChange::Frame, 0, -1},
      {"window level of the bar", [&] { v->SendMessage(g_WM_ZVVIEWSETINFO, 1, 0); }, 1, ZVdisplayChange::WindowLevel, 0, -1},
      {"LUT correction of the bar", [&] { v->SendMessage(g_WM_ZVVIEWSETINFO, 3, 0); }, 1, ZVdisplayChange::Lut, 0, -1},
      {"pseudo-colour", [&] { v->SendMessage(g_WM_ZVVIEWSETINFO, 7, 2); }, 1, ZVdisplayChange::Lut, 0, 2},
      {"fit to the original size", [&] { v->SendCommand(ID_ZV_FIT_ORIGINAL); }, 1, ZVdisplayChange::Zoom, ID_ZV_FIT_ORIGINAL, -1},
      {"zoom step", [&] { v->ZoomStep(1); }, 1, ZVdisplayChange::Zoom, 0, -1},
      {"frame step", [&] { v->SendCommand(ID_FORWARD); }, 1, ZVdisplayChange::Frame, ID_FORWARD, -1},
      {"window-level drag", [&] { drag(v, Qt::LeftButton, {}, from, QPoint(20, -40)); }, 1, ZVdisplayChange::WindowLevel, 0, -1},
      {"stack drag", [&] { drag(v, Qt::RightButton, {}, from, QPoint(0, 10)); }, 1, ZVdisplayChange::Frame, 0, -1},
  };
  for (const Case& c : cases) {
    atA.clear();
    atB.clear();
    c.act();
    int own = 0, steps = 0;
    for (const ZVdisplayNotice& n : atA) {
      EXPECT_EQ(n.what, c.what) << c.name;
      if (n.dragging) {
        ++steps;
        EXPECT_FALSE(n.share) << c.name;
        continue;
      }
      ++own;
      EXPECT_TRUE(n.share) << c.name;
      EXPECT_EQ(n.irc, v->GetActiveIrc()) << c.name;
      EXPECT_EQ(n.command, c.command) << c.name;
      EXPECT_EQ(n.palette, c.palette) << c.name;
    }
    EXPECT_EQ(own, c.notices) << c.name;
    const bool dragged = std::string(c.name).ends_with("drag");
    EXPECT_EQ(steps > 0, dragged) << c.name << ": " << steps << " drag steps";
    ASSERT_EQ(int(atB.size()), c.notices) << c.name;
    for (const ZVdisplayNotice& n : atB) {
      EXPECT_EQ(n.what, c.what) << c.name;
      EXPECT_FALSE(n.share) << c.name;
      EXPECT_FALSE(n.dragging) << c.name;
      EXPECT_EQ(n.irc, b.view->GetActiveIrc()) << c.name;
    }
  }
  CZVview::SetLoopMode(loop);
}
