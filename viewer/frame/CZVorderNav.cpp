/*
 * Keeps a navigation bar of two scroll bars and two radio buttons in step with a command target.
 * OnUpdateCmdUI asks the target for its state, and TakeState stores it and redraws the controls
 * only when it differs from the last one. User input runs the other way: a copy of state_ is
 * changed, sent to the target, then stored and shown.
 */
#include "CZVorderNav.h"

#include <QMessageBox>

#include <algorithm>

#include "QnResources.h"
#include "ZVregisteredMessages.h"

// Positions count from 1. With count 45 a page is 4, so a page right from 43 gives 47, cut back to
// 45. A count of 0 gives 1, and an unlisted code just returns the clamped position.
int ZVorderNavScroll(int position, int count, int code, int thumb) {
  const int page = std::max(count / 10, 1);
  int p = position;
  switch (code) {
    case SB_LINELEFT: p -= 1; break;
    case SB_LINERIGHT: p += 1; break;
    case SB_PAGELEFT: p -= page; break;
    case SB_PAGERIGHT: p += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: p = thumb; break;
    default: break;
  }
  return std::max(1, std::min(p, std::max(count, 1)));
}

CZVorderNavDlg::CZVorderNavDlg() : QnDialogBar(kTemplate) {}

bool CZVorderNavDlg::OnInitDialog() {
  OnScroll(6049, [this](int code, int pos) { OnHScroll(6049, code, pos); });
  OnScroll(6047, [this](int code, int pos) { OnHScroll(6047, code, pos); });
  OnCommand(6504, 0, [this] { OnRadio(6504); });
  OnCommand(6505, 0, [this] { OnRadio(6505); });
  OnCommand(ID_INVERT_STACK, 0, [this] {
    if (state_.target) QnSendMessage(QnHwnd(state_.target), WM_COMMAND, ID_INVERT_STACK, 0);
  });
  OnCommand(ID_RENUMBER, 0, [this] {
    if (state_.target) QnSendMessage(QnHwnd(state_.target), WM_COMMAND, ID_RENUMBER, 0);
  });
  Refresh();
  return true;
}

void CZVorderNavDlg::OnUpdateCmdUI(QnCmdTarget* target, bool) {
  CZVorderNavCmdUI ui;
  if (target) ui.DoUpdate(target, true);
  TakeState(ui, ui.enabled());
}

void CZVorderNavDlg::TakeState(const CZVorderNavCmdUI& ui, bool enabled) {
  for (int id : {6049, 6047, 6504, 6505, int(ID_INVERT_STACK), int(ID_RENUMBER)}) EnableDlgItem(id, enabled);
  if (!enabled) {
    if (state_ != CZVorderNavCmdUI()) {
      state_.CopyValues(CZVorderNavCmdUI());
      Refresh();
      // Refresh has just enabled some of these controls again, so they are disabled a second time.
      for (int id : {6049, 6047, 6504, 6505, int(ID_INVERT_STACK), int(ID_RENUMBER)}) EnableDlgItem(id, false);
    }
    return;
  }
  if (ui != state_) {
    state_.CopyValues(ui);
    Refresh();
  }
}

void CZVorderNavDlg::Refresh() {
  SetRange(6049, 1, std::max(1, state_.firstCount));
  SetPos(6049, state_.firstPos);
  SetRange(6047, 1, std::max(1, state_.secondCount));
  SetPos(6047, state_.secondPos);
  const bool orders = state_.orderA >= 0;
  EnableDlgItem(6504, orders);
  EnableDlgItem(6505, orders);
  // An orderA of 0 to 5 selects 6505, 6 and above selects 6504. A negative one also checks 6505,
  // but both buttons are then disabled.
  radio_ = state_.orderA < 6 ? 1 : 0;
  CheckRadioButton(6504, 6505, radio_ ? 6505 : 6504);
  EnableDlgItem(6049, true);
  EnableDlgItem(6047, true);
  EnableDlgItem(ID_INVERT_STACK, true);
  SetDlgItemInt(6052, state_.firstPos);
  SetDlgItemInt(6051, state_.firstCount);
  SetDlgItemInt(6336, state_.secondPos);
  SetDlgItemInt(6337, state_.secondCount);
}

void CZVorderNavDlg::send(const CZVorderNavCmdUI& copy) {
  if (!copy.target) return;
  if (sender_) sender_(copy);
  else QnSendMessage(QnHwnd(copy.target), g_WM_QnW_Navigate, 0, LPARAM(&copy));
}

void CZVorderNavDlg::OnRadio(int id) {
  if (state_.orderA < 0) return;
  // A swap is due only when orderB lies in the range of the clicked button. With orderA 2 and
  // orderB 7, 6504 swaps them to 7 and 2; a second click finds orderB 2 and does nothing.
  const bool exchange = id == 6504 ? state_.orderB > 5 : state_.orderB <= 5;
  if (!exchange) return;
  CZVorderNavCmdUI copy;
  copy.CopyValues(state_);
  std::swap(copy.orderA, copy.orderB);
  send(copy);
  state_.CopyValues(copy);
  Refresh();
}

void CZVorderNavDlg::OnHScroll(int barId, int code, int thumb) {
  if (!state_.target) return;
  CZVorderNavCmdUI copy;
  copy.CopyValues(state_);
  if (barId == 6049) copy.firstPos = ZVorderNavScroll(copy.firstPos, copy.firstCount, code, thumb);
  else if (barId == 6047) copy.secondPos = ZVorderNavScroll(copy.secondPos, copy.secondCount, code, thumb);
  if (copy.firstPos != state_.firstPos || copy.secondPos != state_.secondPos) send(copy);
  state_.CopyValues(copy);
  Refresh();
}
