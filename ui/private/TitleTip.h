// A small top-most window that shows the whole text of a clipped list cell exactly over the cell while
// the mouse stays in it. It never takes the focus and lets the mouse through, so keys and clicks reach
// the list beneath; events that do arrive at it are handed to the list.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

class CTitleTip : public QWidget {
 public:
  CTitleTip();
  // Creates the window for the list `parent` (which owns and destroys it).
  bool Create(QWidget* parent);

  void SetBackgroundOpaque(bool opaque) { opaque_ = opaque; }
  void SetBackgroundColor(const QColor& c) { background_ = c; }
  void SetTextColor(const QColor& c) { textColor_ = c; }

  // Shows `text` over `cellRect` (parent client coordinates) when it does not fit there; `offset` is
  // where the text starts inside the cell. Does nothing while no window of the application has focus.
  void Show(const QRect& cellRect, const QString& text, int offset);
  void Hide();

  bool isShown() const { return isVisible(); }
  const QString& text() const { return text_; }
  // The cell in the parent's client coordinates (empty when hidden).
  QRect cellInParent() const { return isVisible() ? cellParent_ : QRect(); }

  static constexpr int kTextMargin = 2;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void forwardMouse(QMouseEvent* e);
  QWidget* parentList_ = nullptr;
  QRect cellParent_;
  QString text_;
  int offset_ = 0;
  bool opaque_ = false;
  QColor background_;
  QColor textColor_;
};
