// A modal slider dialog: a title, a label, a range and a value; the value once it closes (the
// starting value when cancelled).
#pragma once

#include "QnDialog.h"

class CQnUIscrollDlg : public QnDialog {
 public:
  static constexpr int32_t kTemplate = 10070;
  static constexpr int IDC_LABEL = 10071, IDC_SLIDER = 10072, IDC_VALUE = 10073;
  CQnUIscrollDlg(const QString& title, const QString& label, int minimum, int maximum, int value,
                 QWidget* parent = nullptr);
  bool OnInitDialog() override;
  void OnOK() override;
  int GetValue() const { return value_; }
  int minimum() const { return min_; }
  int maximum() const { return max_; }

 private:
  void showValue(int v);
  QString title_, label_;
  int min_, max_, value_;
};
