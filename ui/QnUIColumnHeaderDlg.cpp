/*
 * Edits the column entries through a list with check marks and three alignment radio buttons.
 * OnInitDialog fills the list in the order of items_, so a list row is also an index into items_,
 * and Move changes both together. The radios show one entry at a time: shown_ tells which, and
 * StoreRow writes the controls back to that entry before another one is shown.
 */
#include "QnUIColumnHeaderDlg.h"

#include <new>

#include "QnUser.h"

CQnUIColumnHeaderDlg::CQnUIColumnHeaderDlg(QWidget* parent) : QnDialog(kTemplate, parent) {
  OnCommand(IDC_LIST, LBN_SELCHANGE, [this] { SelectionChanged(); });
  OnCommand(IDC_UP, BN_CLICKED, [this] { Move(-1); });
  OnCommand(IDC_DOWN, BN_CLICKED, [this] { Move(1); });
  OnCommand(IDC_SHOW, BN_CLICKED, [this] { SetVisible(true); });
  OnCommand(IDC_HIDE, BN_CLICKED, [this] { SetVisible(false); });
}

int CQnUIColumnHeaderDlg::AddItem(int32_t id, const QString& title, int32_t format, int32_t visible) {
  auto item = std::unique_ptr<Item>(new (std::nothrow) Item);
  if (!item) return 0;
  item->id = id;
  item->title = title;
  item->format = format;
  item->visible = visible ? 1 : 0;
  items_.push_back(std::move(item));
  return 1;
}

// With entries visible, hidden, visible, starting from -1 gives 0, then 2, then -1. Either out
// pointer may be null.
int CQnUIColumnHeaderDlg::GetItemState(int after, int32_t* id, int32_t* format) const {
  for (int i = std::max(after + 1, 0); i < int(items_.size()); ++i) {
    if (!items_[size_t(i)]->visible) continue;
    if (id) *id = items_[size_t(i)]->id;
    if (format) *format = items_[size_t(i)]->format;
    return i;
  }
  return -1;
}

const CQnUIColumnHeaderDlg::Item* CQnUIColumnHeaderDlg::GetItem(int index) const {
  return index >= 0 && index < int(items_.size()) ? items_[size_t(index)].get() : nullptr;
}

bool CQnUIColumnHeaderDlg::OnInitDialog() {
  ResetContent(IDC_LIST);
  for (size_t i = 0; i < items_.size(); ++i) {
    // The row carries the address of its Item. items_ holds pointers, so that address stays good
    // when entries are reordered.
    AddString(IDC_LIST, items_[i]->title, uintptr_t(items_[i].get()));
    SetCheck(IDC_LIST, int(i), items_[i]->visible ? 1 : 0);
  }
  shown_ = -1;
  if (!items_.empty()) {
    SetCurSel(IDC_LIST, 0);
    ShowRow(0);
  }
  return true;
}

int CQnUIColumnHeaderDlg::FormatFromRadios() const {
  switch (GetCheckedRadioButton(IDC_LEFT, IDC_RIGHT)) {
    case IDC_RIGHT:
      return 1;
    case IDC_CENTER:
      return 2;
    default:
      return 0;
  }
}

void CQnUIColumnHeaderDlg::StoreRow(int row) {
  if (row < 0 || row >= int(items_.size())) return;
  items_[size_t(row)]->format = FormatFromRadios();
  items_[size_t(row)]->visible = GetCheck(IDC_LIST, row) ? 1 : 0;
}

void CQnUIColumnHeaderDlg::ShowRow(int row) {
  shown_ = row;
  if (row < 0 || row >= int(items_.size())) return;
  const int format = items_[size_t(row)]->format;
  CheckRadioButton(IDC_LEFT, IDC_RIGHT, format == 1 ? IDC_RIGHT : format == 2 ? IDC_CENTER : IDC_LEFT);
}

void CQnUIColumnHeaderDlg::SelectionChanged() {
  const int row = GetCurSel(IDC_LIST);
  if (row == shown_) return;
  // The radios still show the old row here, so its format is stored before ShowRow overwrites
  // them.
  StoreRow(shown_);
  ShowRow(row);
}

void CQnUIColumnHeaderDlg::SetVisible(bool visible) {
  const int row = GetCurSel(IDC_LIST);
  if (row < 0 || row >= int(items_.size())) return;
  items_[size_t(row)]->visible = visible ? 1 : 0;
  SetCheck(IDC_LIST, row, visible ? 1 : 0);
  ShowRow(row);
}

void CQnUIColumnHeaderDlg::Move(int delta) {
  const int n = int(items_.size());
  const int row = GetCurSel(IDC_LIST);
  const int other = row + delta;
  if (n < 2 || row < 0 || other < 0 || other >= n) return;
  StoreRow(row);
  std::swap(items_[size_t(row)], items_[size_t(other)]);
  // The rows change under the list; nothing may be stored from them until the moved row is shown.
  shown_ = -1;
  // Moving row 2 up rewrites row 2 first, with the entry that came down, and then row 1 with the
  // moved one.
  for (int r : {row, other}) {
    const Item& it = *items_[size_t(r)];
    DeleteString(IDC_LIST, r);
    InsertString(IDC_LIST, r, it.title, uintptr_t(&it));
    SetCheck(IDC_LIST, r, it.visible ? 1 : 0);
  }
  SetCurSel(IDC_LIST, other);
  ShowRow(other);
}

void CQnUIColumnHeaderDlg::OnOK() {
  // Choices made on the current row may exist only in the controls, so they are stored before the
  // test below and before the dialog closes.
  StoreRow(GetCurSel(IDC_LIST));
  bool any = false;
  for (const auto& it : items_) any = any || it->visible;
  if (!any) {
    QnMessageBox(this, QnResString(kNoneVisibleMessage), windowTitle(), MB_OK | MB_ICONWARNING);
    return;
  }
  QnDialog::OnOK();
}
