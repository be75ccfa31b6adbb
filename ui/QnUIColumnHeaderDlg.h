// The column chooser of a tree header: which columns are shown, in which order, with which alignment.
// The caller adds one entry per available column, runs the dialog and walks the visible entries back.
//
//   CQnUIColumnHeaderDlg dlg(parent);
//   dlg.AddItem(id, "Name", 0, 1); ...
//   if (dlg.DoModal() == IDOK)
//     for (int pos = -1; (pos = dlg.GetItemState(pos, &id, &format)) >= 0;) ...
#pragma once

#include <memory>
#include <vector>

#include "QnDialog.h"

class CQnUIColumnHeaderDlg : public QnDialog {
 public:
  static constexpr int kTemplate = 10038;
  enum : int {
    IDC_LIST = 10058,
    IDC_UP = 10059,
    IDC_DOWN = 10060,
    IDC_SHOW = 10061,
    IDC_HIDE = 10062,
    IDC_LEFT = 10063,
    IDC_CENTER = 10064,
    IDC_RIGHT = 10065,
  };
  static constexpr int kNoneVisibleMessage = 10013;

  struct Item {
    virtual ~Item() = default;
    int32_t id = 0;
    QString title;
    int32_t format = 0;  // 0 left, 1 right, 2 centre
    int32_t visible = 1;
  };

  explicit CQnUIColumnHeaderDlg(QWidget* parent = nullptr);

  // Appends an entry; 1, or 0 when none could be made.
  virtual int AddItem(int32_t id, const QString& title, int32_t format, int32_t visible);
  // The position of the first visible entry after `after` (start with -1) with its id and format; -1
  // when there is none.
  virtual int GetItemState(int after, int32_t* id, int32_t* format) const;

  int GetItemCount() const { return int(items_.size()); }
  const Item* GetItem(int index) const;
  int GetShownRow() const { return shown_; }

  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void StoreRow(int row);
  void ShowRow(int row);
  void SelectionChanged();
  void Move(int delta);
  void SetVisible(bool visible);
  int FormatFromRadios() const;

  std::vector<std::unique_ptr<Item>> items_;
  int shown_ = -1;
};
