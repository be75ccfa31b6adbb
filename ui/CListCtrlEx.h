// The report list of the diagnostic and statistics pages: columns, rows with per-row text and
// background colours that stay with their rows through sorting and selection, owner drawing, and
// columns sized to their contents.
#pragma once

#include <QColor>
#include <QTreeWidget>

#include <cstdint>

class CListCtrlEx : public QTreeWidget {
 public:
  // Draw flags: owner-drawn rows; colours across the full row (else the first column only); grid lines.
  static constexpr uint32_t kOwnerDraw = 0x1, kFullWidth = 0x2, kGridLines = 0x4;
  static constexpr int LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2;

  explicit CListCtrlEx(QWidget* parent = nullptr);
  ~CListCtrlEx() override;

  void SetDrawFlags(uint32_t flags);
  uint32_t GetDrawFlags() const { return flags_; }
  int InsertColumn(int col, const QString& title, int format = LVCFMT_LEFT, int width = 80);
  int GetColumnCount() const { return columnCount(); }
  // The new row's index (appended when `row` is beyond the end), -1 on failure.
  int InsertItem(int row, const QString& text);
  bool SetItemText(int row, int col, const QString& text);
  QString GetItemText(int row, int col) const;
  int GetItemCount() const { return topLevelItemCount(); }
  bool SetItemData(int row, uintptr_t data);
  uintptr_t GetItemData(int row) const;
  bool DeleteItem(int row);
  void DeleteAllItems() { clear(); }
  // Stores a row's colours when the row exists (invalid colours fall back to the list's own).
  bool SetItemProperties(int row, QColor text, QColor background);
  bool GetItemProperties(int row, QColor* text, QColor* background) const;
  // The column (every column for -1) as wide as the larger of its contents and its header, at least 10.
  void AutoSizeColumns(int col = -1);
  void SortItems(int col, bool ascending);
  // The rows in display order whose data is `data`; the first one's index, -1 for none.
  int FindItemByData(uintptr_t data) const;
  bool SetSelectionMark(int row);
  int GetSelectionMark() const;

 protected:
  void drawRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  friend class CListCtrlExDelegate;
  uint32_t flags_ = 0;
};
