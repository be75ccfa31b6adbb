// The LUT-correction bar: notifications of a gamma drag with and without real-time update, matching of
// stored corrections, the marker drag and its clamp, histogram bars on a tall display, and the
// controls a table correction disables.
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>

#include "CLutCorrectionDialog.h"
#include "ToolsTestSupport.h"
#include "ZVlutTable.h"
#include "ZVwindowLevel.h"

namespace {

struct Sent {
  uint32_t msg;
  WPARAM w;
};

// Puts the bar on a curve 100 pixels wide with a window of 200 to 600 in a range of 0 to 999, so
// that marker positions come out as round pixel numbers. The level and the correction are
// reference-counted and held here through raw pointers.
class LutBar : public ttest::StoreFolders {
 protected:
  void SetUp() override {
    ttest::StoreFolders::SetUp();
    level_ = new ZVwindowLevel();
    level_->SetDefaultRange(0, 999);
    level_->SetRange(200, 600);
    correction_ = new ZVlutCorrection();
    bar_ = std::make_unique<CLutCorrectionDialog>();
    ASSERT_TRUE(bar_->isBuilt());
    ASSERT_NE(nullptr, bar_->curve());
    bar_->curve()->setGeometry(0, 0, 100, 60);
    bar_->SetSender([this](QnHwnd, uint32_t m, WPARAM w, LPARAM) { sent_.push_back({m, w}); });
    // The real-time setting is static and outlives the bar, so the value found here is kept and
    // put back in TearDown; otherwise a test that switches it would change the next one.
    realTime_ = CLutCorrectionDialog::RealTimeUpdate();
  }
  void TearDown() override {
    CLutCorrectionDialog::SetRealTimeUpdate(realTime_);
    // The bar goes first because take() gave it raw pointers to the level and the correction
    // released below.
    bar_.reset();
    level_->Release();
    correction_->Release();
    ttest::StoreFolders::TearDown();
  }
  // Gives the bar its context. View handle 5 and palette 2 are what the LUT chooser must get back.
  // Tests that change the curve size or the correction's table do so before this call.
  void take() {
    CLutCorCmdUI ui(bar_.get());
    ui.windowLevel = level_;
    ui.correction = correction_;
    ui.frame = &frame_;
    ui.viewWindow = 5;
    ui.paletteIndex = 2;
    ui.changed = 1;
    ui.Enable(true);
    bar_->TakeRecord(ui);
  }
  // Counts only the registered message, so a command with the same WPARAM is left out. In these
  // tests WPARAM 3 goes with a change of the correction and 1 with a change of the window.
  size_t count(WPARAM w) const {
    size_t n = 0;
    for (const Sent& s : sent_) n += s.w == w && s.msg == registerWindowMessage("WM_ZVVIEWSETINFO");
    return n;
  }
  // Builds the event at a fixed height of 20. On a release the set of held buttons is empty, as Qt
  // reports it, while the released button is still named.
  void mouse(QEvent::Type type, int x, Qt::MouseButton b = Qt::LeftButton) {
    QMouseEvent e(type, QPointF(x, 20), bar_->curve()->mapToGlobal(QPointF(x, 20)), b,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar_->curve(), &e);
  }

  ttest::FakeFrame frame_;
  ZVwindowLevel* level_ = nullptr;
  ZVlutCorrection* correction_ = nullptr;
  std::unique_ptr<CLutCorrectionDialog> bar_;
  std::vector<Sent> sent_;
  bool realTime_ = true;
};

TEST_F(LutBar, GammaDragNotifiesOnceWithoutRealTimeUpdateAndAtEveryStepWithIt) {
  for (bool realTime : {false, true}) {
    SCOPED_TRACE(realTime);
    CLutCorrectionDialog::SetRealTimeUpdate(realTime);
    take();
    sent_.clear();
    // Without real-time update the three track steps send nothing and the end of the drag sends
    // one. With it, each step sends one and the end a fourth; the two closing codes together must
    // count only once.
    for (int pos : {5, 10, 15}) bar_->OnHScroll(CLutCorrectionDialog::IDC_GAMMA, SB_THUMBTRACK, pos);
    bar_->OnHScroll(CLutCorrectionDialog::IDC_GAMMA, SB_THUMBPOSITION, 15);
    bar_->OnHScroll(CLutCorrectionDialog::IDC_GAMMA, SB_ENDSCROLL, 15);
    EXPECT_EQ(realTime ? 4u : 1u, count(3));
    EXPECT_EQ(15, correction_->gammaCoef);
    EXPECT_EQ(QString("15"), bar_->GetDlgItemText(CLutCorrectionDialog::IDC_GAMMA_TEXT));
    // A page is 10 units: 15 goes to 5. Thirty more would reach -295, so the value has to stop at
    // its lower end, -100.
    bar_->OnHScroll(CLutCorrectionDialog::IDC_GAMMA, SB_PAGELEFT, 0);
    EXPECT_EQ(5, correction_->gammaCoef);
    for (int i = 0; i < 30; ++i) bar_->OnHScroll(CLutCorrectionDialog::IDC_GAMMA, SB_PAGELEFT, 0);
    EXPECT_EQ(-100, correction_->gammaCoef);  // clamped
    bar_->OnHScroll(CLutCorrectionDialog::IDC_GAMMA, SB_THUMBTRACK, 0);
  }
}

TEST_F(LutBar, StoredCorrectionsOfOppositeGammaBothMatchAndTheHigherIndexWins) {
  take();
  ZVlutCorrection* plus = new ZVlutCorrection();
  plus->SetGammaCoef(40);
  plus->SetGammaCenter(128);
  plus->SetName("plus");
  ZVlutCorrection* minus = new ZVlutCorrection();
  minus->SetGammaCoef(-40);
  minus->SetGammaCenter(128);
  minus->SetName("minus");
  bar_->ResetContent(CLutCorrectionDialog::IDC_PRESETS);
  bar_->AddString(CLutCorrectionDialog::IDC_PRESETS, "plus", uintptr_t(plus));
  bar_->AddString(CLutCorrectionDialog::IDC_PRESETS, "minus", uintptr_t(minus));
  // The third entry holds the bar's own correction, so a gamma that matches neither stored one,
  // such as 30 below, finds index 2.
  bar_->AddString(CLutCorrectionDialog::IDC_PRESETS, QnResString(6061), uintptr_t(correction_));
  // Choosing the -40 correction puts the gamma bar at -40.
  bar_->SetCurSel(CLutCorrectionDialog::IDC_PRESETS, 1);
  bar_->OnPresetChosen();
  EXPECT_EQ(-40, bar_->GetPos(CLutCorrectionDialog::IDC_GAMMA));
  EXPECT_EQ(128, bar_->GetPos(CLutCorrectionDialog::IDC_CENTER));
  // The list of sent messages is not cleared in this test, so a total of one also shows that
  // taking the context and filling the list sent none of this kind.
  EXPECT_EQ(1u, count(3));
  EXPECT_EQ(1, bar_->FindPreset());
  correction_->SetGammaCoef(40);
  EXPECT_EQ(1, bar_->FindPreset());  // +40 matches both; the higher index wins
  correction_->SetGammaCoef(30);
  EXPECT_EQ(2, bar_->FindPreset());
  // The list entries carry both corrections as plain integers, so the bar is destroyed before they
  // are released.
  bar_.reset();
  plus->Release();
  minus->Release();
}

TEST_F(LutBar, MarkerDragStopsNextToTheOtherMarkerAndNotifiesOnceWithoutRealTime) {
  CLutCorrectionDialog::SetRealTimeUpdate(false);
  take();
  CLutCurveDisplay* c = bar_->curve();
  // 0..999 over 100 pixels: 200 and 600 sit at 20 and 60.
  EXPECT_EQ(20, c->lowMarker);
  EXPECT_EQ(60, c->highMarker);
  ASSERT_FALSE(c->points.empty());
  sent_.clear();
  mouse(QEvent::MouseButtonPress, 21);
  EXPECT_EQ(1, c->drag);
  mouse(QEvent::MouseMove, 45);
  mouse(QEvent::MouseMove, 90);  // past the high marker
  EXPECT_EQ(59, c->lowMarker);
  EXPECT_EQ(0u, count(1));
  mouse(QEvent::MouseButtonRelease, 90);
  EXPECT_EQ(0, c->drag);
  EXPECT_EQ(1u, count(1));
  // Both ends are recomputed from whole pixels: 59 gives 589.41, and the untouched high end moves
  // from 600 to 599.4.
  EXPECT_FLOAT_EQ(59 * 999.0f / 100, level_->GetLow());
  EXPECT_FLOAT_EQ(60 * 999.0f / 100, level_->GetHigh());
  // A press away from both markers grabs nothing.
  mouse(QEvent::MouseButtonPress, 5);
  EXPECT_EQ(0, c->drag);
}

TEST_F(LutBar, HistogramBarsOnATallDisplayKeepTheirHeight) {
  bar_->curve()->setGeometry(0, 0, 600, 600);
  take();
  std::vector<float> values(300, 1.0f);
  values[150] = 50.0f;  // one tall bin
  bar_->SetHistogram(values);
  bar_->Rebuild(true, true);
  const auto& bars = bar_->curve()->bars;
  ASSERT_EQ(602u, bars.size());
  // Heights need more than 8 bits here: 600 cut to a byte would be 88.
  uint16_t top = 0;
  for (uint16_t b : bars) top = std::max(top, b);
  EXPECT_EQ(600, top) << "bar heights wrapped";
  // Grey bars are drawn up to the height, black above.
  QImage shot(600, 600, QImage::Format_RGB32);
  bar_->curve()->render(&shot);
  const int x = int(std::max_element(bars.begin(), bars.end()) - bars.begin());
  EXPECT_EQ(qRgb(0x80, 0x80, 0x80), shot.pixel(x, 10) & 0xFFFFFF | 0xFF000000);

  // A display without width divides by nothing.
  bar_->curve()->setGeometry(0, 0, 0, 60);
  bar_->SetHistogram(values);
  bar_->Rebuild(true, true);
  // With a width of 0 a pixel stands for no value, so the low end must remain at the fixture's
  // 200.
  bar_->SetWindowFromMarkers(1, 2, true);
  EXPECT_FLOAT_EQ(200.0f, level_->GetLow());
}

TEST_F(LutBar, ATableCorrectionDisablesTheParameterControls) {
  correction_->SetTable(new ZVlutTable());
  take();
  for (int id : {CLutCorrectionDialog::IDC_GAMMA, CLutCorrectionDialog::IDC_CENTER, CLutCorrectionDialog::IDC_STEPS,
                 CLutCorrectionDialog::IDC_CLIP, CLutCorrectionDialog::IDC_PRESETS, CLutCorrectionDialog::IDC_UNUSED1,
                 CLutCorrectionDialog::IDC_UNUSED2})
    EXPECT_FALSE(bar_->GetDlgItem(id)->isEnabled()) << id;
  for (int id : {CLutCorrectionDialog::IDC_CURVE, CLutCorrectionDialog::IDC_LUT, CLutCorrectionDialog::IDC_INVERSE,
                 CLutCorrectionDialog::IDC_CHOOSE})
    EXPECT_TRUE(bar_->GetDlgItem(id)->isEnabled()) << id;
  // The LUT choice starts from the context's pseudo-colour, for the view.
  std::pair<int, QnHwnd> chosen{-1, 0};
  bar_->SetLutChooser([&](int palette, QnHwnd view) { chosen = {palette, view}; });
  bar_->OnChooseLut();
  EXPECT_EQ(2, chosen.first);
  EXPECT_EQ(QnHwnd(5), chosen.second);
  // Inverse video goes to the view as its command.
  bar_->OnInverse();
  ASSERT_FALSE(sent_.empty());
  EXPECT_EQ(uint32_t(WM_COMMAND), sent_.back().msg);
  EXPECT_EQ(WPARAM(38050), sent_.back().w);
}

}  // namespace
