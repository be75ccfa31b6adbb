/*
 * Lets the user pick a number with a slider, echoing each move in IDC_VALUE and storing the result
 * only on OK.
 */
#include "CQnUIscrollDlg.h"

#include "QnUser.h"

#include <QSlider>

#include <algorithm>

// Limits given as 10 and 0 become min_ 0 and max_ 10, as std::clamp needs. value_ must stay
// declared after both.
CQnUIscrollDlg::CQnUIscrollDlg(const QString& title, const QString& label, int minimum, int maximum, int value,
                               QWidget* parent)
    : QnDialog(kTemplate, parent), title_(title), label_(label), min_(std::min(minimum, maximum)),
      max_(std::max(minimum, maximum)), value_(std::clamp(value, min_, max_)) {
  OnScroll(IDC_SLIDER, [this](int, int pos) { showValue(pos); });
}

bool CQnUIscrollDlg::OnInitDialog() {
  if (!title_.isEmpty()) setWindowTitle(title_);
  SetDlgItemText(IDC_LABEL, label_);
  SetRange(IDC_SLIDER, min_, max_);
  SetPos(IDC_SLIDER, value_);
  showValue(value_);
  return true;
}

void CQnUIscrollDlg::showValue(int v) { SetDlgItemInt(IDC_VALUE, v); }

void CQnUIscrollDlg::OnOK() {
  value_ = std::clamp(GetPos(IDC_SLIDER), min_, max_);
  QnDialog::OnOK();
}
