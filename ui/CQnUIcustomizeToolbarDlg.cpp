/*
 * Edits the arrangement of a live toolbar through two lists, the buttons it lacks and the ones it
 * has. Edits go to the bar itself, after which fill() rebuilds both lists from it, so a row in the
 * current list is also a position on the bar. The bar is told when adjusting begins and when it
 * ends, and ended_ keeps the end notice from being sent twice.
 */
#include "CQnUIcustomizeToolbarDlg.h"

#include "CCustomToolBar.h"
#include "QnUser.h"

#include <QListWidget>

#include <algorithm>

namespace {
// Holds the row's command id; 0 stands for a separator.
constexpr int kIdRole = Qt::UserRole;
}

CQnUIcustomizeToolbarDlg::CQnUIcustomizeToolbarDlg(CCustomToolBar* bar, QWidget* parent)
    : QnDialog(kTemplate, parent ? parent : bar), bar_(bar) {
  OnCommand(IDC_ADD, BN_CLICKED, [this] { Add(); });
  OnCommand(IDC_REMOVE, BN_CLICKED, [this] { Remove(); });
  OnCommand(IDC_UP, BN_CLICKED, [this] { MoveUp(); });
  OnCommand(IDC_DOWN, BN_CLICKED, [this] { MoveDown(); });
  OnCommand(IDC_RESET, BN_CLICKED, [this] { Reset(); });
  OnCommand(IDC_AVAILABLE, LBN_DBLCLK, [this] { Add(); });
  OnCommand(IDC_CURRENT, LBN_DBLCLK, [this] { Remove(); });
}

CQnUIcustomizeToolbarDlg::~CQnUIcustomizeToolbarDlg() {
  // Covers a dialog destroyed without OnOK or OnCancel, so the bar still gets its end notice.
  if (!ended_ && bar_) bar_->OnToolbarNotify(TBN_ENDADJUST);
}

QListWidget* CQnUIcustomizeToolbarDlg::available() const { return item<QListWidget>(IDC_AVAILABLE); }
QListWidget* CQnUIcustomizeToolbarDlg::current() const { return item<QListWidget>(IDC_CURRENT); }

bool CQnUIcustomizeToolbarDlg::OnInitDialog() {
  if (!bar_) return true;
  // Reset returns to this copy, so it is taken before any edit can reach the bar.
  start_ = bar_->buttons();
  bar_->OnToolbarNotify(TBN_BEGINADJUST);
  fill();
  return true;
}

void CQnUIcustomizeToolbarDlg::fill() {
  QListWidget* av = available();
  QListWidget* cur = current();
  if (!av || !cur || !bar_) return;
  // Clearing the lists loses their current rows, so they are noted here and put back at the end.
  const int avRow = av->currentRow(), curRow = cur->currentRow();
  av->clear();
  cur->clear();
  const std::vector<uint32_t> now = bar_->buttons();
  const QString sepText = QnResString(10068).isEmpty() ? QStringLiteral("Separator") : QnResString(10068);
  auto add = [&](QListWidget* l, uint32_t id, const QString& text) {
    auto* it = new QListWidgetItem(id ? text : sepText);
    it->setData(kIdRole, id);
    if (id) {
      const int i = bar_->CommandToIndex(id);
      if (QAction* a = bar_->actionAt(i)) it->setIcon(a->icon());
    }
    l->addItem(it);
  };
  // A separator can always be added; each button of the resource that the bar lacks.
  add(av, 0, {});
  CCustomToolBar::Button b;
  // The bar is asked for one index after another until it answers false.
  for (int i = 0; bar_->OnToolbarNotify(TBN_GETBUTTONINFO, i, &b); ++i)
    if (b.id && std::find(now.begin(), now.end(), b.id) == now.end()) add(av, b.id, b.text);
  // The bar's list holds ids only, so the text comes from the button table. An id not found there
  // is listed with an empty text.
  for (uint32_t id : now) {
    QString text;
    for (const auto& r : bar_->buttonTable())
      if (r.id == id) text = r.text;
    add(cur, id, text);
  }
  // The available list has at least the separator, so 0 is a valid lower bound. An empty current
  // list makes both bounds -1, no row. If row 4 was current and 4 rows remain, row 3 is chosen.
  av->setCurrentRow(std::clamp(avRow, 0, av->count() - 1));
  cur->setCurrentRow(std::clamp(curRow, cur->count() ? 0 : -1, cur->count() - 1));
}

void CQnUIcustomizeToolbarDlg::changed() {
  bar_->OnToolbarNotify(TBN_TOOLBARCHANGE);
  fill();
}

void CQnUIcustomizeToolbarDlg::Add() {
  QListWidget* av = available();
  QListWidget* cur = current();
  if (!bar_ || !av || !cur || !av->currentItem()) return;
  // The new button goes in front of the selected one, or to the end when none is selected.
  const int at = cur->currentRow() < 0 ? bar_->GetCount() : cur->currentRow();
  if (!bar_->OnToolbarNotify(TBN_QUERYINSERT, at)) {
    QnMessageBeep();
    return;
  }
  // Read before changed(), because fill() deletes the item that holds it.
  const uint32_t id = av->currentItem()->data(kIdRole).toUInt();
  bar_->InsertButton(at, id);
  changed();
  cur->setCurrentRow(at);
}

void CQnUIcustomizeToolbarDlg::Remove() {
  QListWidget* cur = current();
  if (!bar_ || !cur || cur->currentRow() < 0) return;
  const int at = cur->currentRow();
  if (!bar_->OnToolbarNotify(TBN_QUERYDELETE, at)) {
    QnMessageBeep();
    return;
  }
  bar_->DeleteButton(at);
  // fill() keeps the row number, so the button after the removed one becomes current and repeated
  // calls remove one after another.
  changed();
}

void CQnUIcustomizeToolbarDlg::MoveUp() {
  QListWidget* cur = current();
  if (!bar_ || !cur) return;
  const int at = cur->currentRow();
  if (at <= 0) return;
  std::vector<uint32_t> ids = bar_->buttons();
  // Moves do not ask the bar for leave as Add and Remove do. The whole arrangement is set anew
  // with two neighbours swapped.
  std::swap(ids[size_t(at)], ids[size_t(at - 1)]);
  bar_->SetButtons(ids);
  changed();
  cur->setCurrentRow(at - 1);
}

void CQnUIcustomizeToolbarDlg::MoveDown() {
  QListWidget* cur = current();
  if (!bar_ || !cur) return;
  const int at = cur->currentRow();
  if (at < 0 || at + 1 >= bar_->GetCount()) return;
  std::vector<uint32_t> ids = bar_->buttons();
  std::swap(ids[size_t(at)], ids[size_t(at + 1)]);
  bar_->SetButtons(ids);
  changed();
  // The selection follows the moved button, so it can be moved on at once.
  cur->setCurrentRow(at + 1);
}

void CQnUIcustomizeToolbarDlg::Reset() {
  if (!bar_) return;
  // Back to the arrangement the dialog began with, then to the bar's saved state.
  bar_->SetButtons(start_);
  // Has to come after SetButtons, or the start arrangement would overwrite what the bar sets up in
  // reply.
  bar_->OnToolbarNotify(TBN_RESET);
  fill();
}

void CQnUIcustomizeToolbarDlg::finish(int code) {
  if (!ended_ && bar_) {
    ended_ = true;
    bar_->OnToolbarNotify(TBN_ENDADJUST);
  }
  EndDialog(code);
}

void CQnUIcustomizeToolbarDlg::OnOK() { finish(IDOK); }
void CQnUIcustomizeToolbarDlg::OnCancel() { finish(IDCANCEL); }
