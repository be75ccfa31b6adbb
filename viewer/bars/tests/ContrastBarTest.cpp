// The contrast bar: typed values (absolute and in percent of the default range), the apply and its
// message, the preset list with the image's own window levels, and following the active view.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <tuple>

#include "CButtonST.h"
#include "CContrastDialog.h"
#include "QnCmdTarget.h"
#include "ToolsTestSupport.h"
#include "ZVwindowLevel.h"

namespace {

// One message the bar wanted to send, kept in order of sending so that tests can check both its
// content and how many there were.
struct Sent {
  QnHwnd wnd;
  uint32_t msg;
  WPARAM w;
  LPARAM l;
};

// Builds a bar and one level whose window equals its default range, 0..4095. No view window
// exists: the tests hand the bar records with made-up window handles and read its messages from
// sent_.
class ContrastBar : public ttest::StoreFolders {
 protected:
  void SetUp() override {
    ttest::StoreFolders::SetUp();
    level_ = new ZVwindowLevel();
    level_->SetDefaultRange(0, 4095);
    level_->SetRange(0, 4095);
    level_->UpdateState();
    bar_ = std::make_unique<CContrastDialog>();
    ASSERT_TRUE(bar_->isBuilt());
    bar_->SetSender([this](QnHwnd h, uint32_t m, WPARAM w, LPARAM l) { sent_.push_back({h, m, w, l}); });
  }
  void TearDown() override {
    // The bar goes first, because it has been given a pointer to the level that is released next.
    bar_.reset();
    level_->Release();
    ttest::StoreFolders::TearDown();
  }
  // Stands in for what an active view fills in during the idle update. Without a level argument
  // the record carries level_, so most tests can watch that object for changes.
  CContrastCmdUI record(QnHwnd wnd, CZVframe* frame = nullptr, ZVwindowLevel* level = nullptr) {
    CContrastCmdUI ui(bar_.get());
    ui.windowLevel = level ? level : level_;
    ui.frame = frame;
    ui.viewWindow = wnd;
    ui.Enable(true);
    return ui;
  }
  // Setting the text is enough to start an edit: the bar reacts to the change itself, and no key
  // event is needed.
  void type(int id, const QString& text) { bar_->item<QLineEdit>(id)->setText(text); }
  QString box(int id) { return bar_->GetDlgItemText(id); }
  static uint32_t setInfo() { return registerWindowMessage("WM_ZVVIEWSETINFO"); }

  ZVwindowLevel* level_ = nullptr;
  std::unique_ptr<CContrastDialog> bar_;
  std::vector<Sent> sent_;
};

TEST_F(ContrastBar, TypedValuesAbsoluteAndInPercentOfTheDefaultRange) {
  // box, text, then the working copy's centre and width (or low and high for the bound boxes)
  struct Case {
    int box;
    const char* text;
    float a, b;
  };
  // The start window 0..4095 has centre 2048 and width 4096. A percentage is taken of the span
  // 4095, so 50% is 2047.5 both as a centre and as a width, and 25% as the low bound is 1023.75.
  // Editing the centre keeps the width and the reverse, while editing the low bound keeps the high
  // one.
  const Case cases[] = {
      {CContrastDialog::IDC_CENTER, "50%", 2047.5f, 4096.0f},  // centre, width
      {CContrastDialog::IDC_CENTER, "50", 50.0f, 4096.0f},
      {CContrastDialog::IDC_CENTER, "10%%", 10.0f, 4096.0f},   // not a percentage
      {CContrastDialog::IDC_CENTER, " 1e3", 1000.0f, 4096.0f},
      {CContrastDialog::IDC_WIDTH, "50%", 2048.0f, 2047.5f},
      {CContrastDialog::IDC_WIDTH, "50", 2048.0f, 50.0f},
      {CContrastDialog::IDC_LOW, "25%", 1023.75f, 4095.0f},   // low, high
      {CContrastDialog::IDC_HIGH, "abc", 0.0f, 0.0f},          // not a number reads 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case gets its own window handle (100, 101, ...), so the bar sees another view and drops
    // the edit left by the case before; otherwise the cases would build on each other.
    bar_->TakeRecord(record(QnHwnd(100 + (&c - cases))));
    ASSERT_EQ(nullptr, bar_->workingCopy());
    type(c.box, QString::fromLatin1(c.text));
    ZVwindowLevel* w = bar_->workingCopy();
    ASSERT_NE(nullptr, w);
    if (c.box == CContrastDialog::IDC_CENTER || c.box == CContrastDialog::IDC_WIDTH) {
      EXPECT_FLOAT_EQ(c.a, w->GetCenter());
      EXPECT_FLOAT_EQ(c.b, w->GetWidth());
      // The bounds are rewritten from the working copy, the view is untouched.
      EXPECT_EQ(QString::fromStdString(ZVwindowLevelFormatValue(w->GetLow())), box(CContrastDialog::IDC_LOW));
    } else if (c.box == CContrastDialog::IDC_LOW) {
      EXPECT_FLOAT_EQ(c.a, w->GetLow());
      EXPECT_FLOAT_EQ(c.b, w->GetHigh());
      EXPECT_EQ(QString::fromStdString(ZVwindowLevelFormatValue(w->GetWidth())), box(CContrastDialog::IDC_WIDTH));
    } else {
      // High 0 pushes the low bound below it: the bounds stay ordered.
      EXPECT_FLOAT_EQ(0.0f, w->GetHigh());
      EXPECT_LT(w->GetLow(), w->GetHigh());
    }
    // Typing edits only the working copy, so the view's own level still has its original bounds
    // after each case.
    EXPECT_FLOAT_EQ(0.0f, level_->GetLow());
    EXPECT_FLOAT_EQ(4095.0f, level_->GetHigh());
  }
  EXPECT_TRUE(sent_.empty());
}

TEST_F(ContrastBar, ApplySendsResetForTheDefaultRangeAndTheChangeOtherwise) {
  bar_->TakeRecord(record(7));
  // Enter without a pending edit does nothing.
  QLineEdit* centre = bar_->item<QLineEdit>(CContrastDialog::IDC_CENTER);
  // sendEvent delivers at once and does not take ownership, so this one event on the stack can be
  // sent several times.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(centre, &enter);
  EXPECT_TRUE(sent_.empty());

  type(CContrastDialog::IDC_CENTER, "50");
  QApplication::sendEvent(centre, &enter);
  // The message carries no values: by the time it is sent, the centre of 50 is already in the
  // shared level, and the view only has to read it from there.
  ASSERT_EQ(1u, sent_.size());
  EXPECT_EQ(setInfo(), sent_[0].msg);
  EXPECT_EQ(WPARAM(1), sent_[0].w);
  EXPECT_EQ(LPARAM(0), sent_[0].l);
  EXPECT_EQ(QnHwnd(7), sent_[0].wnd);
  EXPECT_FLOAT_EQ(50.0f, level_->GetCenter());
  // With the working copy gone there is nothing pending, which is why the next Enter sends no
  // second message.
  EXPECT_EQ(nullptr, bar_->workingCopy());
  QApplication::sendEvent(centre, &enter);  // applied once
  EXPECT_EQ(1u, sent_.size());

  // Typed back to the default range: the view is reset instead.
  type(CContrastDialog::IDC_LOW, "0");
  // Both bounds go into the same pending edit, and only the apply compares the result, again
  // 0..4095, with the default range.
  type(CContrastDialog::IDC_HIGH, "4095");
  bar_->OnApply();
  ASSERT_EQ(2u, sent_.size());
  EXPECT_EQ(uint32_t(WM_COMMAND), sent_[1].msg);
  EXPECT_EQ(WPARAM(38003), sent_[1].w);
  EXPECT_EQ(ZVwindowLevel::Default, level_->GetState());
}

TEST_F(ContrastBar, PresetsHoldTheImageWindowsAndApplyThem) {
  const std::string file = ttest::pydicom("MR_small.dcm");
  // The expected window is read from the file's Window Center and Window Width by a separate dump,
  // so the test does not rely on the image reader it exercises. The fixed 600 and 1600 below stop
  // the test early if the sample file is a different one.
  const float centre = std::stof(ttest::dcmdump(file, "0028,1050"));
  const float width = std::stof(ttest::dcmdump(file, "0028,1051"));
  ASSERT_FLOAT_EQ(600.0f, centre);
  ASSERT_FLOAT_EQ(1600.0f, width);
  CQnOriginalImage* image = ttest::openSeries({file});
  ASSERT_NE(nullptr, image);
  CZVframe* frame = image->GetFrame(0);
  ASSERT_NE(nullptr, frame);
  bar_->TakeRecord(record(9, frame));

  auto* combo = bar_->item<QComboBox>(CContrastDialog::IDC_PRESETS);
  ASSERT_NE(nullptr, combo);
  // At least "100%", one window from the image and the closing "current" item.
  ASSERT_GE(combo->count(), 3);
  EXPECT_EQ(QString("100%"), combo->itemText(0));
  EXPECT_EQ(QnResString(6061), combo->itemText(combo->count() - 1));
  // The view is at its default range: "100%" (state 1) is selected.
  EXPECT_EQ(0, combo->currentIndex());

  ZVwindowLevel* probeLevel = new ZVwindowLevel();
  // Setting centre and width on a real level yields bounds computed by the same class as the
  // listed ones, so the loop below can compare floats with ==.
  probeLevel->SetCenterWidth(centre, width);
  ZVwindowLevel& probe = *probeLevel;
  int header = -1;
  // The first and last items are skipped: only the entries between them can be the image's own
  // window. The item data holds the level pointers.
  for (int i = 1; i < combo->count() - 1; ++i) {
    auto* w = reinterpret_cast<ZVwindowLevel*>(bar_->GetItemData(CContrastDialog::IDC_PRESETS, i));
    if (w && w->GetLow() == probe.GetLow() && w->GetHigh() == probe.GetHigh()) header = i;
  }
  ASSERT_GE(header, 1) << "the header window is not listed";
  combo->setCurrentIndex(header);
  // The handler is called directly after the selection is set, and one message in total is
  // expected from the two steps.
  bar_->OnPresetChosen();
  EXPECT_FLOAT_EQ(probe.GetLow(), level_->GetLow());
  EXPECT_FLOAT_EQ(probe.GetHigh(), level_->GetHigh());
  ASSERT_EQ(1u, sent_.size());
  EXPECT_EQ(setInfo(), sent_[0].msg);
  // The level now has the preset's bounds, so a fresh search leads back to the same row.
  EXPECT_EQ(header, bar_->FindPreset());

  // The last item ("current") changes nothing.
  combo->setCurrentIndex(combo->count() - 1);
  bar_->OnPresetChosen();
  EXPECT_EQ(1u, sent_.size());
  // Destroyed here rather than in TearDown, because the bar was given a frame that belongs to the
  // image released below.
  bar_.reset();
  probeLevel->Release();
  image->Release();
}

// Neither preset is given bounds of its own, so the names are all that can tell the two apart.
TEST_F(ContrastBar, FindPresetMatchesLutLevelsByNameOnly) {
  bar_->TakeRecord(record(3));
  ZVwindowLevel* a = new ZVwindowLevel();
  a->SetState(ZVwindowLevel::Preset);
  a->SetName("VOI A");
  ZVwindowLevel* b = new ZVwindowLevel();
  b->SetState(ZVwindowLevel::Preset);
  b->SetName("VOI B");
  // TakeRecord has filled the list by now, so it is emptied to give the three items the known rows
  // 0, 1 and 2.
  bar_->ResetContent(CContrastDialog::IDC_PRESETS);
  bar_->AddString(CContrastDialog::IDC_PRESETS, "A", uintptr_t(a));
  bar_->AddString(CContrastDialog::IDC_PRESETS, "B", uintptr_t(b));
  bar_->AddString(CContrastDialog::IDC_PRESETS, "current", uintptr_t(level_));
  level_->SetState(ZVwindowLevel::Preset);
  level_->SetName("VOI B");
  EXPECT_EQ(1, bar_->FindPreset());
  level_->SetName("VOI C");
  // No preset is called "VOI C", so the search falls back to the last row, the "current" item.
  EXPECT_EQ(2, bar_->FindPreset());
  a->Release();
  b->Release();
}

// A view that answers the bar's update as a series view does.
class FakeView : public QnCmdTarget {
 public:
  FakeView(QnHwnd wnd, ZVwindowLevel* level) : wnd_(wnd), level_(level) {
    // The bar sends its record through the target's update handlers; this one fills it in. A view
    // without a level declines by disabling the record, which the bar treats like having no view.
    onUpdate(CContrastCmdUI::kId, [this](QnCmdUI* ui) {
      auto* r = ui->as<CContrastCmdUI>();
      if (!r || !level_) {
        ui->Enable(false);
        return;
      }
      r->windowLevel = level_;
      r->viewWindow = wnd_;
      // Shows up in the bar as the checked by-frame button.
      r->contrastByFrame = 1;
      r->Enable(true);
    });
  }
  QnHwnd wnd_;
  ZVwindowLevel* level_;
};

TEST_F(ContrastBar, FollowsTheActiveViewThroughTheUpdate) {
  ZVwindowLevel* other = new ZVwindowLevel();
  other->SetDefaultRange(-1000, 3000);
  other->SetCenterWidth(40, 400);
  // Two views with different levels and one that declines, each with its own handle, since the bar
  // tells views apart by it.
  FakeView first(11, level_), second(12, other), none(13, nullptr);

  bar_->OnUpdateCmdUI(&first, true);
  EXPECT_EQ(QnHwnd(11), bar_->viewWindow());
  EXPECT_EQ(QString("4095"), bar_->GetDlgItemText(CContrastDialog::IDC_HIGH));
  EXPECT_TRUE(bar_->GetDlgItem(CContrastDialog::IDC_APPLY)->isEnabled());
  EXPECT_EQ(1, dynamic_cast<CButtonST*>(bar_->GetDlgItem(CContrastDialog::IDC_BY_FRAME))->GetCheck());

  type(CContrastDialog::IDC_WIDTH, "10");
  ASSERT_NE(nullptr, bar_->workingCopy());
  bar_->OnUpdateCmdUI(&second, true);  // another view: the pending edit is dropped
  EXPECT_EQ(nullptr, bar_->workingCopy());
  EXPECT_EQ(QnHwnd(12), bar_->viewWindow());
  EXPECT_EQ(QString::fromStdString(ZVwindowLevelFormatValue(other->GetCenter())),
            bar_->GetDlgItemText(CContrastDialog::IDC_CENTER));
  EXPECT_EQ(QString("400"), bar_->GetDlgItemText(CContrastDialog::IDC_WIDTH));

  bar_->OnUpdateCmdUI(&none, true);
  // A declined update clears the followed window and disables the controls.
  EXPECT_EQ(QnHwnd(0), bar_->viewWindow());
  EXPECT_EQ(QString("400"), bar_->GetDlgItemText(CContrastDialog::IDC_WIDTH));  // texts stay
  for (int id : {CContrastDialog::IDC_APPLY, CContrastDialog::IDC_RESET, CContrastDialog::IDC_PRESETS,
                 CContrastDialog::IDC_CENTER, CContrastDialog::IDC_UNUSED1, CContrastDialog::IDC_UNUSED2,
                 CContrastDialog::IDC_UNUSED3})
    EXPECT_FALSE(bar_->GetDlgItem(id)->isEnabled()) << id;
  bar_->OnUpdateCmdUI(&first, true);
  // These three stay disabled even while a view answers, unlike the apply button checked earlier.
  for (int id : {CContrastDialog::IDC_UNUSED1, CContrastDialog::IDC_UNUSED2, CContrastDialog::IDC_UNUSED3})
    EXPECT_FALSE(bar_->GetDlgItem(id)->isEnabled()) << id;
  // Nothing pending: edits while no view answers do nothing.
  bar_->OnUpdateCmdUI(&none, true);
  type(CContrastDialog::IDC_WIDTH, "20");
  EXPECT_EQ(nullptr, bar_->workingCopy());
  // Held until the end because the bar was showing this level while it followed the second view.
  other->Release();
}

}  // namespace
