// The pseudo-colour choice of a view: a list of "no pseudo-colour" and the tables of lut.ini; a
// double click, the apply button or OK applies the selection to the view, which can stay open.
#pragma once

#include <functional>

#include "QnDialog.h"
#include "QnUIcommandIds.h"
#include "QnWnd.h"

class CLutSelect : public QnDialog {
 public:
  static constexpr int32_t kTemplate = 6013;
  enum : int { IDC_LIST = 6031, IDC_APPLY = 6030 };

  // `current`: 0 for none, n for the n-th table (1-based).
  CLutSelect(int current, QnHwnd view, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void OnOK() override;
  void Apply();
  int current() const { return current_; }
  // Where the view messages go (tests); by default QnSendMessage to the view window.
  void SetSender(std::function<void(QnHwnd, uint32_t, WPARAM, LPARAM)> fn) { sender_ = std::move(fn); }

 private:
  int current_;
  QnHwnd view_;
  std::function<void(QnHwnd, uint32_t, WPARAM, LPARAM)> sender_;
};
