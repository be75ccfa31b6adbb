/*
 * Covers a list cell that is too narrow for its text with a small window showing the whole text.
 * Create ties the tip to its list and has to come before Show, which measures the text, places the
 * window and stores what paintEvent draws. The cell rectangle kept by Show and emptied by Hide
 * tells mouseMoveEvent whether the pointer is still over the cell. Input that reaches the tip
 * outside that case is passed on to the list.
 */
#include "TitleTip.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

CTitleTip::CTitleTip()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  background_ = palette().color(QPalette::Highlight);
  textColor_ = palette().color(QPalette::HighlightedText);
}

bool CTitleTip::Create(QWidget* parent) {
  if (!parent) return false;
  parentList_ = parent;
  // Passing the flags keeps the tip a window of its own; setParent without them would make it a
  // child clipped to the list.
  setParent(parent, windowFlags());
  // Without a focused window in the application the tip goes away.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (!now) Hide();
  });
  setFont(parent->font());
  hide();
  return true;
}

void CTitleTip::Show(const QRect& cell, const QString& text, int offset) {
  if (!parentList_ || !QApplication::focusWidget()) return;
  setFont(parentList_->font());
  const int textWidth = fontMetrics().horizontalAdvance(text);
  // With a cell of 100 and an offset of 4, 100 - 8 - 2 = 90 pixels are free: text of 90 fits, 91
  // brings up the tip.
  if (cell.width() - 2 * offset - 2 >= textWidth) {
    Hide();
    return;
  }
  cellParent_ = cell;
  text_ = text;
  offset_ = offset;
  // The shift by kTextMargin cancels the margin in paintEvent, so the text starts at offset within
  // the cell.
  const QPoint topLeft = parentList_->mapToGlobal(QPoint(cell.left() + offset - kTextMargin, cell.top()));
  setGeometry(QRect(topLeft, QSize(textWidth + 2 * kTextMargin + 2, cell.height())));
  show();
  raise();
  update();
}

void CTitleTip::Hide() {
  if (isVisible()) hide();
  cellParent_ = QRect();
}

void CTitleTip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  if (opaque_) p.fillRect(r, background_);
  p.setPen(palette().color(QPalette::WindowText));
  // The outline extends one pixel past the rectangle's size, hence the reduction.
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.setPen(textColor_);
  p.setFont(font());
  p.drawText(QRect(kTextMargin, 0, r.width() - kTextMargin, r.height()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

// Events that reach the tip although it lets input through belong to the list beneath it.
void CTitleTip::forwardMouse(QMouseEvent* e) {
  if (!parentList_) return;
  const QPointF global = e->globalPosition();
  QWidget* target = parentList_;
  if (QWidget* under = parentList_->childAt(parentList_->mapFromGlobal(global.toPoint()))) target = under;
  QMouseEvent copy(e->type(), target->mapFromGlobal(global), global, e->button(), e->buttons(),
                   e->modifiers());
  QApplication::sendEvent(target, &copy);
}

void CTitleTip::mouseMoveEvent(QMouseEvent* e) {
  if (!parentList_) return;
  const QPoint inParent = parentList_->mapFromGlobal(e->globalPosition().toPoint());
  if (cellParent_.contains(inParent)) return;
  Hide();
  forwardMouse(e);
}

void CTitleTip::mousePressEvent(QMouseEvent* e) {
  // Hiding comes first, so a tip the list shows while handling the press stays up.
  Hide();
  forwardMouse(e);
}

void CTitleTip::mouseReleaseEvent(QMouseEvent* e) { forwardMouse(e); }

void CTitleTip::mouseDoubleClickEvent(QMouseEvent* e) {
  Hide();
  forwardMouse(e);
}

void CTitleTip::wheelEvent(QWheelEvent* e) {
  Hide();
  if (parentList_) {
    QWheelEvent copy(parentList_->mapFromGlobal(e->globalPosition()), e->globalPosition(), e->pixelDelta(),
                     e->angleDelta(), e->buttons(), e->modifiers(), e->phase(), e->inverted());
    QApplication::sendEvent(parentList_, &copy);
  }
}

void CTitleTip::keyPressEvent(QKeyEvent* e) {
  Hide();
  // Keys belong to the list itself, not to the viewport the tip is placed over.
  QWidget* target = parentList_;
  if (target && target->objectName() == QLatin1String("qt_scrollarea_viewport") && target->parentWidget())
    target = target->parentWidget();
  // postEvent takes ownership and delivers later, so this event lives on the heap, unlike the
  // stack copies for sendEvent.
  if (target)
    QApplication::postEvent(target, new QKeyEvent(e->type(), e->key(), e->modifiers(), e->text(),
                                                  e->isAutoRepeat(), ushort(e->count())));
}
