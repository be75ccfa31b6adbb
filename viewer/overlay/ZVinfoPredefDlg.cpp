/*
 * Lets the user edit one predefined configuration: its three switches and the tick of each
 * element. OnInitDialog copies the configuration into edit_ and fills the controls, the "only
 * checked" box moves unticked rows between the list and aside_, and OnOK writes the controls into
 * edit_ and hands it to ZVinfoPredef::Replace. Before that nothing shared changes. The list,
 * aside_ and edit_ are tied together by an element's index in edit_.elements.
 */
#include "ZVinfoPredefDlg.h"

#include "QnResources.h"
#include "ZVdisplayTextInfos.h"

namespace {

std::function<void(int)>& updateHook() {
  static std::function<void(int)> hook;
  return hook;
}

constexpr int kList = 6500, kOrientations = 6507, kCalliper = 6509, kLocalizer = 6697, kCheckAll = 6513,
              kUncheckAll = 6512, kOnlyChecked = 6506;

}  // namespace

CZVinfoPredefDlg::CZVinfoPredefDlg(QWidget* parent, ZVdisplayTextInfos* config)
    : QnDialog(IDD, parent), target_(config) {
  OnCommand(kCheckAll, BN_CLICKED, [this] { setAll(1); });
  OnCommand(kUncheckAll, BN_CLICKED, [this] { setAll(0); });
  OnCommand(kOnlyChecked, BN_CLICKED, [this] { onOnlyChecked(); });
}

void CZVinfoPredefDlg::SetUpdateViewsHook(std::function<void(int)> hook) { updateHook() = std::move(hook); }

bool CZVinfoPredefDlg::OnInitDialog() {
  filled_ = false;
  if (!target_ || !target_->IsPredefined()) return true;
  const ZVinfoPredef::Config* config = ZVinfoPredef::Instance().Find(target_->GetName());
  if (!config) return true;
  edit_ = *config;
  filled_ = true;
  CheckDlgButton(kOrientations, edit_.showOrientations ? 1 : 0);
  CheckDlgButton(kCalliper, edit_.showCalliper ? 1 : 0);
  CheckDlgButton(kLocalizer, edit_.showLocalizer ? 1 : 0);
  ShowDlgItem(kCalliper, edit_.HasBlockOfType(ZV_BLOCK_CALLIPER));
  ShowDlgItem(kLocalizer, edit_.HasBlockOfType(ZV_BLOCK_LOCALIZER));
  setWindowTitle(windowTitle() + QStringLiteral("  ") + QString::fromUtf8(edit_.name.c_str()));
  ResetContent(kList);
  for (size_t i = 0; i < edit_.elements.size(); ++i) {
    // The row may differ from i, so the tick goes to the returned row and the element index
    // travels as item data.
    const int row = AddString(kList, QString::fromUtf8(edit_.elements[i].label.c_str()), i);
    SetCheck(kList, row, edit_.elements[i].selected ? 1 : 0);
  }
  return true;
}

// Reaches only rows now in the list; elements held in aside_ stay unticked.
void CZVinfoPredefDlg::setAll(int state) {
  for (int i = 0; i < GetCount(kList); ++i) SetCheck(kList, i, state);
}

void CZVinfoPredefDlg::onOnlyChecked() {
  if (IsDlgButtonChecked(kOnlyChecked)) {
    // Put back what an earlier round set aside, then take out every unticked item.
    for (int e : aside_) SetCheck(kList, AddString(kList, QString::fromUtf8(edit_.elements[e].label.c_str()), e), 0);
    aside_.clear();
    // Runs backwards because deleting a row renumbers those after it; inserting at the front then
    // keeps aside_ in list order.
    for (int i = GetCount(kList) - 1; i >= 0; --i) {
      if (GetCheck(kList, i)) continue;
      aside_.insert(aside_.begin(), static_cast<int>(GetItemData(kList, i)));
      DeleteString(kList, i);
    }
  } else {
    for (int e : aside_) SetCheck(kList, AddString(kList, QString::fromUtf8(edit_.elements[e].label.c_str()), e), 0);
    aside_.clear();
  }
}

void CZVinfoPredefDlg::OnOK() {
  // With no configuration found, edit_ holds nothing loaded, so OK just closes.
  if (filled_) {
    edit_.showOrientations = IsDlgButtonChecked(kOrientations) ? 1 : 0;
    edit_.showCalliper = IsDlgButtonChecked(kCalliper) ? 1 : 0;
    edit_.showLocalizer = IsDlgButtonChecked(kLocalizer) ? 1 : 0;
    for (int i = 0; i < GetCount(kList); ++i) {
      const size_t e = static_cast<size_t>(GetItemData(kList, i));
      if (e < edit_.elements.size()) edit_.elements[e].selected = GetCheck(kList, i) ? 1 : 0;
    }
    for (int e : aside_) edit_.elements[static_cast<size_t>(e)].selected = 0;
    ZVinfoPredef::Instance().Replace(edit_);
    // Runs after Replace, so views that redraw here find the rebuilt configurations.
    if (updateHook()) updateHook()(3);
  }
  QnDialog::OnOK();
}
