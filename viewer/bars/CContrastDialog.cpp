/*
 * Lets the user read and change the window level of the active view, which the bar only borrows.
 * Each idle update passes a record to TakeRecord, which adopts the view's window, frame and level
 * and refills the controls when one of the first two changes or a refresh is asked for. Typed
 * values collect in a separate working copy until OnApply copies them into the view's level,
 * whereas a chosen preset goes there directly. NotifyView then tells the view. A zero window
 * handle means that no view is followed, and the handlers for user input then return early.
 */
#include "CContrastDialog.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <charconv>

#include "CButtonST.h"
#include "QnResources.h"
#include "QnUser.h"
#include "ZVframe.h"
#include "ZVirc.h"
#include "ZVmodelSettings.h"
#include "ZVwindowLevel.h"

namespace {
constexpr int32_t kCurrentText = 6061;

uint32_t viewSetInfo() {
  static const uint32_t id = registerWindowMessage("WM_ZVVIEWSETINFO");
  return id;
}

// Image of the preset box for a window level's state.
int stateImage(int state) {
  switch (state) {
    case ZVwindowLevel::Default: return 0;
    case ZVwindowLevel::Modified: return 1;
    case ZVwindowLevel::HeaderFirst: return 3;
    // States without a case of their own, such as Preset, share image 2.
    default: return 2;
  }
}

// Cuts the bitmap strip into icons 10 pixels wide on the first call and keeps them. A strip 35
// pixels wide gives three icons, and the remaining 5 pixels are left out. If the bitmap is missing
// the list stays empty, and each request gets an empty icon.
QIcon presetIcon(int image) {
  static std::vector<QIcon> icons = [] {
    std::vector<QIcon> v;
    QImage strip = QnResources::instance().bitmap(6295);
    if (strip.isNull()) return v;
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x + 10 <= strip.width(); x += 10) {
      QImage one = strip.copy(x, 0, 10, strip.height());
      for (int yy = 0; yy < one.height(); ++yy)
        for (int xx = 0; xx < one.width(); ++xx)
          if ((one.pixel(xx, yy) & 0xFFFFFF) == 0xFFFFFF) one.setPixel(xx, yy, 0);
      v.emplace_back(QPixmap::fromImage(one));
    }
    return v;
  }();
  return image >= 0 && image < int(icons.size()) ? icons[size_t(image)] : QIcon();
}
}  // namespace

// std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand
// first. It always expects a point as the decimal separator: "2.5" gives 2.5, while "2,5" stops at
// the comma and gives 2. A number too large for a double also yields 0.
double ZVparseNumber(const QString& text) {
  const QByteArray b = text.toLatin1();
  const char* p = b.constData();
  const char* end = p + b.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p < end && *p == '+') ++p;
  double v = 0;
  auto r = std::from_chars(p, end, v, std::chars_format::general);
  return r.ec == std::errc() ? v : 0.0;
}

float ZVcontrastValue(const QString& text, float defLow, float defHigh, bool span) {
  // The first "%" decides, so "50%%" is read as the plain number 50.
  const int pct = text.indexOf('%');
  // An empty text counts as a percentage: its first "%" (none) is at its end.
  if (pct == text.size() - 1 || (pct < 0 && text.isEmpty())) {
    // For a default range of -100 to 300, "25%" gives 0 as a level and 100 as a width. An empty
    // text gives the low end of the range, or 0 as a width.
    const float p = float(ZVparseNumber(text.left(text.size() - (pct < 0 ? 0 : 1)))) / 100.0f;
    return span ? (defHigh - defLow) * p : defLow + (defHigh - defLow) * p;
  }
  return float(ZVparseNumber(text));
}

CContrastDialog::CContrastDialog() : CQnUIdialogBarEx(kTemplate) { setUpControls(); }

// The preset list and the working copy belong to the bar. The view's level and the frame are
// borrowed, so they are not released.
CContrastDialog::~CContrastDialog() {
  if (presets_) presets_->Release();
  if (working_) working_->Release();
}

void CContrastDialog::setUpControls() {
  // The buttons become the image buttons of the bar.
  struct Btn {
    int id;
    uint32_t icon;
    bool check;
  };
  for (const Btn& b : {Btn{IDC_APPLY, 6018, false}, Btn{IDC_RESET, 6022, false}, Btn{IDC_BY_FRAME, 6693, true},
                       Btn{IDC_UNUSED1, 6023, false}, Btn{IDC_UNUSED2, 6019, false}, Btn{IDC_UNUSED3, 6694, false}}) {
    // Controls that the template lacks are skipped.
    if (!GetDlgItem(b.id)) continue;
    auto* st = new CButtonST();
    if (b.check) st->SetButtonType(CButtonST::BS_AUTOCHECKBOX);
    ReplaceDlgItem(b.id, st);
    st->SetIcon(b.icon);
  }
  if (auto* cb = qobject_cast<QComboBox*>(GetDlgItem(IDC_PRESETS))) cb->setIconSize(QSize(10, 10));
  for (int id : {IDC_LOW, IDC_HIGH, IDC_CENTER, IDC_WIDTH}) {
    // The id is captured by value because the handler runs long after this loop variable is gone.
    OnCommand(id, EN_CHANGE, [this, id] { OnEdit(id); });
    if (QWidget* w = GetDlgItem(id)) w->installEventFilter(this);
  }
  OnCommand(IDC_APPLY, BN_CLICKED, [this] { OnApply(); });
  OnCommand(IDC_PRESETS, CBN_SELCHANGE, [this] { OnPresetChosen(); });
  OnCommand(IDC_BY_FRAME, BN_CLICKED, [this] { OnContrastByFrame(); });
  for (int id : {IDC_UNUSED1, IDC_UNUSED2, IDC_UNUSED3}) OnCommand(id, BN_CLICKED, [] {});
  for (int id : {IDC_UNUSED1, IDC_UNUSED2, IDC_UNUSED3}) EnableDlgItem(id, false);
}

void CContrastDialog::OnInitDialogBar() {}

bool CContrastDialog::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Enter in one of the four boxes works like the apply button. The event is still passed on to
    // the base class.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) OnApply();
  }
  return CQnUIdialogBarEx::eventFilter(o, e);
}

void CContrastDialog::send(uint32_t msg, WPARAM w, LPARAM l) {
  if (!viewWnd_) return;
  if (sender_) sender_(viewWnd_, msg, w, l);
  else QnSendMessage(viewWnd_, msg, w, l);
}

// The record starts with the bar's present state and with enabled at 0. Without a target it stays
// 0, so TakeRecord switches the controls off.
void CContrastDialog::OnUpdateCmdUI(QnCmdTarget* target, bool disableIfNoHandler) {
  CContrastCmdUI ui(this);
  ui.windowLevel = viewLevel_;
  ui.frame = frame_;
  ui.viewWindow = viewWnd_;
  ui.contrastByFrame = contrastByFrame_;
  if (target) ui.DoUpdate(target, disableIfNoHandler);
  TakeRecord(ui);
}

void CContrastDialog::TakeRecord(const CContrastCmdUI& ui) {
  const bool on = ui.GetEnabled() != 0;
  if (on && (ui.viewWindow != viewWnd_ || ui.frame != frame_ || ui.refresh)) {
    // The working copy was cloned from the previous level, so edits not yet applied are dropped
    // with it.
    if (working_) working_->Release();
    working_ = nullptr;
    viewWnd_ = ui.viewWindow;
    frame_ = ui.frame;
    viewLevel_ = ui.windowLevel;
    contrastByFrame_ = ui.contrastByFrame;
    // The new frame and level must be in place by now, because FillPresets reads both. FindPreset
    // searches the entries that FillPresets adds, so it comes last.
    FillPresets();
    UpdateValues();
    SetCurSel(IDC_PRESETS, FindPreset());
  }
  if (!on) {
    // Clearing the window stops the handlers. It also makes the next enabled record that carries a
    // window count as a change, which refills the bar.
    viewWnd_ = 0;
    frame_ = nullptr;
    viewLevel_ = nullptr;
    notices_.Stop();
  } else {
    notices_.Follow(ui.notices, [this](const ZVdisplayNotice& n) { OnDisplayNotice(n); });
  }
  for (int id : {IDC_RESET, IDC_APPLY, IDC_BY_FRAME, IDC_PRESETS, IDC_HIGH, IDC_LOW, IDC_WIDTH, IDC_CENTER})
    EnableDlgItem(id, on);
  for (int id : {IDC_UNUSED3, IDC_UNUSED1, IDC_UNUSED2}) EnableDlgItem(id, false);
}

void CContrastDialog::writeValue(int id, float v) {
  SetDlgItemText(id, QString::fromStdString(ZVwindowLevelFormatValue(v)));
}

void CContrastDialog::UpdateValues() {
  if (!viewLevel_) return;
  // Writing the boxes raises their change notifications, and OnEdit ignores these while the
  // counter is above zero. Without it, filling the boxes would create a working copy.
  ++filling_;
  writeValue(IDC_LOW, viewLevel_->GetLow());
  writeValue(IDC_HIGH, viewLevel_->GetHigh());
  writeValue(IDC_CENTER, viewLevel_->GetCenter());
  writeValue(IDC_WIDTH, viewLevel_->GetWidth());
  if (auto* b = dynamic_cast<CButtonST*>(GetDlgItem(IDC_BY_FRAME))) b->SetCheck(contrastByFrame_, true);
  --filling_;
}

void CContrastDialog::NotifyView() {
  if (!viewLevel_) return;
  // A level in its default state is passed on as the reset command, other states as a changed
  // window level.
  if (viewLevel_->GetState() == ZVwindowLevel::Default) send(WM_COMMAND, IDC_RESET, 0);
  else send(viewSetInfo(), 1, 0);
}

void CContrastDialog::SetWindowValues(float width, float center) {
  if (!viewLevel_) return;
  viewLevel_->SetCenter(center);
  viewLevel_->SetWidth(width);
  UpdateValues();
}

void CContrastDialog::OnDisplayNotice(const ZVdisplayNotice& n) {
  // Other changes reach the bar at its next idle update, which compares the values.
  if (n.what != ZVdisplayChange::WindowLevel || !n.dragging || !n.irc || !viewLevel_) return;
  // The pointers are equal, so the values written are the level's own, and the visible effect is
  // that the boxes refresh.
  if (const ZVwindowLevel* w = n.irc->GetWindowLevel(); w == viewLevel_) SetWindowValues(w->GetWidth(), w->GetCenter());
}

// Puts the typed value into the working copy and rewrites the pair of boxes that depends on it.
// The copy is made at the first edit and kept for later ones, so changes in several boxes add up
// until OnApply.
void CContrastDialog::OnEdit(int id) {
  if (filling_ || !viewWnd_ || !viewLevel_) return;
  // The working copy keeps the view's default range, which the percentages refer to.
  if (!working_) working_ = viewLevel_->Clone(0);
  if (!working_) return;
  ++filling_;
  float dlow = 0, dhigh = 0;
  working_->GetDefaultRange(&dlow, &dhigh);
  // Only the width is a distance. The other three are positions counted from the low end of the
  // range.
  const float v = ZVcontrastValue(GetDlgItemText(id), dlow, dhigh, id == IDC_WIDTH);
  switch (id) {
    case IDC_CENTER: working_->SetCenter(v); break;
    case IDC_WIDTH: working_->SetWidth(v); break;
    case IDC_LOW: working_->SetLow(v); break;
    case IDC_HIGH: working_->SetHigh(v); break;
    default: break;
  }
  // The edited pair is left alone, so the text under the cursor is not reformatted while the user
  // types.
  if (id == IDC_CENTER || id == IDC_WIDTH) {
    writeValue(IDC_LOW, working_->GetLow());
    writeValue(IDC_HIGH, working_->GetHigh());
  } else {
    writeValue(IDC_CENTER, working_->GetCenter());
    writeValue(IDC_WIDTH, working_->GetWidth());
  }
  --filling_;
  SetCurSel(IDC_PRESETS, FindPreset());
}

void CContrastDialog::OnApply() {
  if (!working_) return;
  // Values typed back to the default range are the default window level again.
  working_->UpdateState();
  if (viewLevel_) viewLevel_->CopyFrom(working_, 2);
  // The next edit clones the view's level again and so starts from the applied values.
  working_->Release();
  working_ = nullptr;
  if (viewWnd_) {
    NotifyView();
    SetCurSel(IDC_PRESETS, FindPreset());
  }
}

void CContrastDialog::FillPresets() {
  // The entries hold raw pointers to levels, so they are removed before the list behind them is
  // reloaded.
  ResetContent(IDC_PRESETS);
  std::string name = "All";
  if (frame_)
    if (CZVimage* im = frame_->GetImage()) {
      const std::string m = im->GetModality();
      if (!m.empty()) name = m;
    }
  if (presets_) presets_->SetName(name);
  else presets_ = new CZVwindowLevelList(name);
  presets_->LoadPresets();
  presets_->RemoveTailRelease();
  if (name != "All") presets_->AddDefaultPresetsIfNamed();
  presets_->AddPredef100(modelSettings_.Values());
  std::vector<ZVwindowLevel*> items;
  // The first preset leads, then come the frame's own levels, then the other presets. With three
  // presets and two own levels the box shows preset 0, own 0, own 1, preset 1, preset 2 and the
  // current entry.
  if (presets_->GetCount() > 0) items.push_back(presets_->GetAt(0));
  if (frame_)
    if (CZVwindowLevelList* own = frame_->GetWindowLevelList())
      for (int i = 0; i < own->GetCount(); ++i) items.push_back(own->GetAt(i));
  for (int i = 1; i < presets_->GetCount(); ++i) items.push_back(presets_->GetAt(i));
  for (ZVwindowLevel* w : items)
    AddString(IDC_PRESETS, QString::fromStdString(w->GetName()), uintptr_t(w), presetIcon(stateImage(w->GetState())));
  // This entry must stay last, because FindPreset returns count - 1 when nothing else matches.
  AddString(IDC_PRESETS, QnResString(kCurrentText), uintptr_t(viewLevel_), presetIcon(0));
}

int CContrastDialog::FindPreset() {
  const int count = GetCount(IDC_PRESETS);
  if (!viewLevel_) return count - 1;
  const float low = viewLevel_->GetLow(), high = viewLevel_->GetHigh();
  viewLevel_->UpdateState();
  const int vs = viewLevel_->GetState();
  // The search runs backwards, so of several matching entries the last one wins.
  for (int i = count - 2; i >= 0; --i) {
    auto* w = reinterpret_cast<ZVwindowLevel*>(GetItemData(IDC_PRESETS, i));
    if (!w) continue;
    const int s = w->GetState();
    // If either side is a preset, state and name must agree, and equal numbers are not enough.
    // Otherwise exactly equal limits match, and two default levels match whatever their numbers.
    if (s == ZVwindowLevel::Preset || vs == ZVwindowLevel::Preset) {
      if (s == vs && w->GetName() == viewLevel_->GetName()) return i;
    } else if ((w->GetLow() == low && w->GetHigh() == high) ||
               (vs == ZVwindowLevel::Default && s == ZVwindowLevel::Default)) {
      return i;
    }
  }
  return count - 1;
}

void CContrastDialog::OnPresetChosen() {
  if (!viewWnd_) return;
  const int sel = GetCurSel(IDC_PRESETS);
  if (sel < 0) return;
  // The last entry carries the view's own level, so choosing it changes nothing.
  if (GetItemText(IDC_PRESETS, sel) == QnResString(kCurrentText)) return;
  auto* w = reinterpret_cast<ZVwindowLevel*>(GetItemData(IDC_PRESETS, sel));
  if (!w || !viewLevel_) return;
  viewLevel_->CopyFrom(w, 2);
  NotifyView();
}

void CContrastDialog::OnContrastByFrame() {
  if (!viewWnd_) return;
  QnWaitCursor wait;
  // Sends the opposite of the present setting. The member itself is not changed here; it takes its
  // value from a record in TakeRecord.
  send(viewSetInfo(), 5, contrastByFrame_ == 0 ? 1 : 0);
}
