/*
 * Drop-down icon panels that turn the icon under the pointer into a setting. The shared base
 * dialog gives each choice a button and, in EndOk, passes hoveredIcon_ to OnChoice; the panel
 * closes only if that accepts the icon or no icon is hovered. The simple panels leave their result
 * in value_, while the tile mode panel fills first_ and second_ and may stay open for a grid
 * picker, whose answer comes back through windowProc.
 */
#include "ZVdropDownSelectors.h"

#include "CQnUItableCtrl.h"

namespace {
std::vector<ZVvalueSelectDlg::Choice> fitChoices(bool extra) {
  std::vector<ZVvalueSelectDlg::Choice> c = {{6502, 6513, 2}, {6499, 6499, 0}};
  if (extra) c.push_back({6719, 6720, 3});
  return c;
}
}  // namespace

// The base class is initialised first, so size() is still read from the full parameter before it
// is moved into choices_.
ZVvalueSelectDlg::ZVvalueSelectDlg(int32_t templateId, QPoint anchor, std::vector<Choice> choices, bool large,
                                   QWidget* parent)
    : CQnUIdropDownDialog(templateId, anchor, int(choices.size()), large, parent), choices_(std::move(choices)) {}

bool ZVvalueSelectDlg::OnInitDialog() {
  const bool r = CQnUIdropDownDialog::OnInitDialog();
  for (size_t i = 0; i < choices_.size(); ++i)
    if (CQnUIDDDbutton* b = button(int(i))) {
      b->SetIcon(uint32_t(choices_[i].iconId));
      b->SetCheck(0, true);
    }
  return r;
}

bool ZVvalueSelectDlg::OnChoice(int32_t iconId) {
  for (const Choice& c : choices_)
    if (c.iconId == iconId) {
      value_ = c.value;
      return true;
    }
  // The fit panel's second icon stands for 6501 as well.
  if (iconId == 6501) {
    value_ = 1;
    return true;
  }
  return false;
}

void ZVvalueSelectDlg::EndOk() {
  // An icon that OnChoice refuses keeps the panel open; with hoveredIcon_ 0 it closes and value_
  // stays as it was.
  if (hoveredIcon_ && !OnChoice(hoveredIcon_)) return;
  CQnUIdropDownDialog::EndOk();
}

CZVfitModeSelectDlg::CZVfitModeSelectDlg(QPoint anchor, bool large, bool extraOption, QWidget* parent)
    : ZVvalueSelectDlg(6502, anchor, fitChoices(extraOption), large, parent), extra_(extraOption) {
  // Equals the value of icon 6502, so closing without a hovered icon answers 2.
  value_ = 2;
}

CZVtextSizeSelectDlg::CZVtextSizeSelectDlg(QPoint anchor, bool large, QWidget* parent)
    : ZVvalueSelectDlg(6462, anchor, {{6468, 6467, 0}, {6466, 6465, 1}, {6464, 6463, 2}}, large, parent) {}

CZVarrOrientSelectDlg::CZVarrOrientSelectDlg(QPoint anchor, bool large, QWidget* parent)
    : ZVvalueSelectDlg(6472, anchor, {{6474, 6473, 0}, {6476, 6475, 1}}, large, parent) {}

CZVlineWidthSelectDlg::CZVlineWidthSelectDlg(QPoint anchor, bool large, QWidget* parent)
    : ZVvalueSelectDlg(6455, anchor, {{6461, 6460, 0}, {6459, 6458, 1}, {6457, 6456, 2}}, large, parent) {}

CZVtileModeSelectDlg::CZVtileModeSelectDlg(QPoint anchor, bool large, QWidget* parent)
    : ZVvalueSelectDlg(6438, anchor,
                       {{6438, 6437, 0}, {6001, 6409, 0}, {6002, 6410, 0}, {6439, 6438, 0},
                        {6003, 6411, 0}, {6436, 6435, 0}, {6000, 6408, 0}, {6004, 6412, 0}},
                       large, parent) {}

CZVtileModeSelectDlg::~CZVtileModeSelectDlg() = default;

void CZVtileModeSelectDlg::ShowPicker() {
  if (!picker_) {
    picker_ = std::make_unique<CQnUItableCtrl>();
    picker_->SetOwner(this);
    pickerMessage_ = registerWindowMessage(CQnUItableCtrl::kMessage);
    picker_->SetMessage(pickerMessage_);
    picker_->SetMaximum(CQnUItableCtrl::kCells, CQnUItableCtrl::kCells);
  }
  // Set again on every showing, because the control is created once and reused.
  picker_->SetSelection(4, 4);
  QPoint at = mapToGlobal(QPoint(width(), 0));
  for (int i = 0; i < buttonCount(); ++i)
    if (CQnUIDDDbutton* b = button(i); b && b->iconId() == 6435) at = b->mapToGlobal(QPoint(b->width(), 0));
  picker_->Popup(at);
}

LRESULT CZVtileModeSelectDlg::windowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (msg != 0 && msg == pickerMessage_) {
    OnGridSelected(uint32_t(wParam));
    return 0;
  }
  return ZVvalueSelectDlg::windowProc(msg, wParam, lParam);
}

bool CZVtileModeSelectDlg::OnChoice(int32_t iconId) {
  struct Pair {
    int32_t icon, first, second;
  };
  static const Pair kPairs[] = {{6437, 1, 1}, {6409, 2, 1}, {6410, 1, 2}, {6438, 3, 1},
                                {6411, 1, 3}, {6408, 0, 0}, {6412, -1, -1}};
  if (iconId == 6435) {
    // Must be set before the picker opens, because OnGridSelected ignores an answer while custom_
    // is false.
    custom_ = true;
    if (openPicker) openPicker(this);
    else ShowPicker();
    return false;  // the panel stays until the picker answers
  }
  for (const Pair& p : kPairs)
    if (p.icon == iconId) {
      custom_ = false;
      first_ = p.first;
      second_ = p.second;
      return true;
    }
  return false;
}

// The low 16 bits go to first_ and the high 16 to second_: 0x00030002 gives 2 and 3. A zero in
// either half is refused and leaves the panel open.
bool CZVtileModeSelectDlg::OnGridSelected(uint32_t packed) {
  const int32_t lo = int32_t(packed & 0xFFFF), hi = int32_t(packed >> 16);
  if (!custom_ || lo == 0 || hi == 0) return false;
  first_ = lo;
  second_ = hi;
  // Bypasses ZVvalueSelectDlg::EndOk, which would hand a still hovered 6435 to OnChoice again and
  // reopen the picker instead of closing.
  CQnUIdropDownDialog::EndOk();
  return true;
}
