// The table picker: a grid of up to 16 x 16 cells of 8 x 8 pixels; the mouse spans a selection of rows
// and columns from the top-left cell (4 x 4 at first), and a click reports it to the owner through a
// registered message ("QnUItableCtrlSelect" unless set): wParam rows in the low word and columns in
// the high word, lParam the screen point (x low, y high).
#pragma once

#include "QnWnd.h"

#include <QWidget>

class CQnUItableCtrl : public QWidget, public QnWnd {
 public:
  static constexpr int kCells = 16, kCellSize = 8;
  static const char* const kMessage;

  explicit CQnUItableCtrl(QWidget* parent = nullptr);
  // The window told of a click (the parent when null).
  void SetOwner(QnWnd* owner) { owner_ = owner; }
  void SetMessage(uint32_t message) { message_ = message; }
  void SetMaximum(int rows, int columns);
  // Opens as a popup at a screen point, holding the mouse; it closes after a click.
  void Popup(QPoint globalPos);
  void SetSelection(int rows, int columns);
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // The cell (row, column), 1-based, under a point; (0, 0) outside the grid.
  QPoint CellAt(QPoint p) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QnWnd* owner_ = nullptr;
  uint32_t message_ = 0;
  int maxRows_ = kCells, maxColumns_ = kCells;
  int rows_ = 4, columns_ = 4;
};
