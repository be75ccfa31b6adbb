// The customise dialog of a toolbar: the buttons that can be added and the bar's current buttons,
// with add, remove, move up, move down and reset. The bar is told of every change through its
// toolbar notifications, and it saves its state when the dialog closes.
#pragma once

#include "QnDialog.h"

#include <vector>

class CCustomToolBar;
class QListWidget;

class CQnUIcustomizeToolbarDlg : public QnDialog {
 public:
  static constexpr int32_t kTemplate = 10060;
  static constexpr int IDC_AVAILABLE = 10061, IDC_CURRENT = 10062, IDC_ADD = 10063, IDC_REMOVE = 10064,
                       IDC_UP = 10065, IDC_DOWN = 10066, IDC_RESET = 10067;

  explicit CQnUIcustomizeToolbarDlg(CCustomToolBar* bar, QWidget* parent = nullptr);
  ~CQnUIcustomizeToolbarDlg() override;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  void Add();
  void Remove();
  void MoveUp();
  void MoveDown();
  void Reset();

 private:
  void fill();
  void changed();
  void finish(int code);
  QListWidget* available() const;
  QListWidget* current() const;
  CCustomToolBar* bar_;
  std::vector<uint32_t> start_;
  bool ended_ = false;
};
