// The question asked before the series windows of other patients are closed.
#pragma once

#include "QnDialog.h"

class CZVaskCloseWindows : public QnDialog {
 public:
  static constexpr int32_t kTemplate = 6349;
  static constexpr int IDC_REMOVE = 6367;
  explicit CZVaskCloseWindows(QWidget* parent = nullptr) : QnDialog(kTemplate, parent) {}
  void DoDataExchange(QnDataExchange& dx) override { DDX_Check(dx, IDC_REMOVE, flag); }
  int flag = 0;
};
