/*
 * Fills a list with one "none" row followed by the pseudo-colour tables, so that a row number is
 * also the palette index, and turns the selected row into a message to the view. A double click or
 * the apply button sends it and leaves the dialog open; OK sends it and then closes.
 */
#include "CLutSelect.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "CPseudoColorManager.h"
#include "QnResources.h"
#include "QnUser.h"

CLutSelect::CLutSelect(int current, QnHwnd view, QWidget* parent)
    : QnDialog(kTemplate, parent), current_(current), view_(view) {}

bool CLutSelect::OnInitDialog() {
  // Centred on the monitor under the cursor.
  if (QScreen* s = QGuiApplication::screenAt(QCursor::pos())) {
    const QRect g = s->availableGeometry();
    move(g.center() - QPoint(width() / 2, height() / 2));
  }
  ResetContent(IDC_LIST);
  AddString(IDC_LIST, QnResString(6052));
  for (int i = 0; i < CPseudoColorManager::GetCount(); ++i)
    AddString(IDC_LIST, QString::fromStdString(CPseudoColorManager::GetName(i)));
  SetCurSel(IDC_LIST, current_);
  OnCommand(IDC_LIST, LBN_DBLCLK, [this] { Apply(); });
  OnCommand(IDC_APPLY, BN_CLICKED, [this] { Apply(); });
  return true;
}

void CLutSelect::Apply() {
  QnWaitCursor wait;
  const int sel = GetCurSel(IDC_LIST);
  // Without a selection the index is negative, and the previous choice is sent again.
  if (sel >= 0) current_ = sel;
  static const uint32_t setInfo = registerWindowMessage("WM_ZVVIEWSETINFO");
  auto send = [this](uint32_t m, WPARAM w, LPARAM l) {
    if (sender_) sender_(view_, m, w, l);
    else if (view_) QnSendMessage(view_, m, w, l);
  };
  // Row 0 goes out as a command, row 3 as setInfo with 7 and 3.
  if (current_ == 0) send(WM_COMMAND, ID_GREY_PALETTE, 0);
  else send(setInfo, 7, LPARAM(current_));
}

void CLutSelect::OnOK() {
  Apply();
  EndDialog(1);
}
