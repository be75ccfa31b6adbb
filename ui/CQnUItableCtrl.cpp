/*
 * Lets the user choose a table size by pointing at a grid. Mouse moves turn into a selection
 * through CellAt and SetSelection, and paintEvent highlights it from the top-left corner.
 * Releasing the left button posts the size and the mouse position to the owner or parent, and
 * closes a popup.
 */
#include "CQnUItableCtrl.h"

#include "CQnUIThemeHelper.h"

#include <QMouseEvent>
#include <QPainter>

const char* const CQnUItableCtrl::kMessage = "QnUItableCtrlSelect";

CQnUItableCtrl::CQnUItableCtrl(QWidget* parent) : QWidget(parent), QnWnd(this), message_(registerWindowMessage(kMessage)) {
  setMouseTracking(true);
  setFixedSize(sizeHint());
}

QSize CQnUItableCtrl::sizeHint() const {
  // The extra pixel holds the closing grid line.
  return QSize(maxColumns_ * kCellSize + 1, maxRows_ * kCellSize + 1);
}

void CQnUItableCtrl::SetMaximum(int rows, int columns) {
  maxRows_ = std::clamp(rows, 1, kCells);
  maxColumns_ = std::clamp(columns, 1, kCells);
  setFixedSize(sizeHint());
  // Clamps the current selection again, as the grid may have shrunk.
  SetSelection(rows_, columns_);
}

void CQnUItableCtrl::Popup(QPoint globalPos) {
  setWindowFlags(Qt::Popup);
  move(globalPos);
  show();
  // With the grab, clicks outside the grid also arrive here and can close the popup.
  grabMouse();
}

void CQnUItableCtrl::SetSelection(int rows, int columns) {
  rows_ = std::clamp(rows, 1, maxRows_);
  columns_ = std::clamp(columns, 1, maxColumns_);
  update();
}

// The answer holds the row in x and the column in y, both counted from 1; (0, 0) means outside.
QPoint CQnUItableCtrl::CellAt(QPoint p) const {
  if (p.x() < 0 || p.y() < 0 || p.x() >= maxColumns_ * kCellSize || p.y() >= maxRows_ * kCellSize) return {0, 0};
  return QPoint(p.y() / kCellSize + 1, p.x() / kCellSize + 1);
}

void CQnUItableCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QnUIsysColor(COLOR_WINDOW));
  p.fillRect(QRect(0, 0, columns_ * kCellSize, rows_ * kCellSize), QnUIsysColor(COLOR_HIGHLIGHT));
  p.setPen(QnUIsysColor(COLOR_BTNSHADOW));
  for (int i = 0; i <= maxColumns_; ++i) p.drawLine(i * kCellSize, 0, i * kCellSize, maxRows_ * kCellSize);
  for (int i = 0; i <= maxRows_; ++i) p.drawLine(0, i * kCellSize, maxColumns_ * kCellSize, i * kCellSize);
}

void CQnUItableCtrl::mouseMoveEvent(QMouseEvent* e) {
  const QPoint c = CellAt(e->position().toPoint());
  if (c.x() > 0) SetSelection(c.x(), c.y());
}

void CQnUItableCtrl::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint c = CellAt(e->position().toPoint());
  const bool popup = windowFlags() & Qt::Popup;
  if (c.x() == 0) {
    if (popup) close();  // a click outside the grid chooses nothing
    return;
  }
  SetSelection(c.x(), c.y());
  QnWnd* to = owner_ ? owner_ : dynamic_cast<QnWnd*>(parentWidget());
  const QPoint g = e->globalPosition().toPoint();
  // Rows sit in the low word: 3 rows by 4 columns give 0x00040003. The masks keep a negative
  // screen coordinate within its own 16 bits.
  if (to)
    to->PostMessage(message_, WPARAM((uint32_t(columns_) << 16) | uint32_t(rows_)),
                    LPARAM((uint32_t(g.y() & 0xFFFF) << 16) | uint32_t(g.x() & 0xFFFF)));
  if (popup) {
    releaseMouse();
    close();
  }
}
