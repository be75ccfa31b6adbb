// The thin bar that drops down over the top edge of a series window when the mouse reaches it: five
// buttons and a read-only field with the window's title. A click is sent to the owner as one message,
// wParam (button number, 0) or (0, 1) for a press on the bar itself, lParam the point.
#pragma once

#include "CButtonST.h"
#include "QnWnd.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <array>

class CQnUIDropDownToolBar;

class CQnUIDDTBbutton : public CButtonST {
 public:
  CQnUIDDTBbutton(int number, uint32_t iconId, CQnUIDropDownToolBar* bar);
  int number() const { return number_; }
  uint32_t iconId() const { return iconId_; }

 protected:
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int number_;
  uint32_t iconId_;
  CQnUIDropDownToolBar* bar_;
};

// A read-only field that paints its text in black over its own background, cut with an ellipsis.
class CDDTBedit : public QLineEdit {
 public:
  explicit CDDTBedit(QWidget* parent = nullptr);
  void SetBackground(QColor c);
  QColor background() const { return bg_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QColor bg_;
};

class CQnUIDropDownToolBar : public QWidget, public QnWnd {
 public:
  static constexpr int kButtonSize = 22;
  CQnUIDropDownToolBar();
  ~CQnUIDropDownToolBar() override;

  // `owner` must be a window (QnWnd); it receives `message`. False when it is not one.
  bool Create(QWidget* owner, uint32_t message, bool firstEnabled = true, bool secondEnabled = true);
  void SetState(int state);
  int state() const { return state_; }
  void EnableFirstButton(bool on);
  void EnableSecondButton(bool on);
  // Starts watching the mouse: the bar shows after 150 ms unless the mouse has left by then.
  void BeginTracking();
  // Refused while the mouse is inside (unless forced).
  bool Hide(bool force = false);
  void Layout();

  CQnUIDDTBbutton* button(int number) const;
  CDDTBedit* edit() const { return edit_; }
  bool isInside() const { return inside_; }
  bool isShowPending() const { return showPending_; }
  bool isShown() const { return shown_; }

  // A release on button `number` (enabled buttons only); `at` in bar coordinates.
  void OnButtonRelease(int number, QPoint at);
  void OnButtonLeft();

 protected:
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  LRESULT onTimer(WPARAM id, LPARAM);
  void mouseAt(QPoint p);
  QPointer<QWidget> owner_;
  QnWnd* ownerWnd_ = nullptr;
  uint32_t message_ = 0;
  bool inside_ = false, showPending_ = false, hidePending_ = false, shown_ = false;
  std::array<CQnUIDDTBbutton*, 5> buttons_{};
  CDDTBedit* edit_ = nullptr;
  int state_ = 0;
  bool firstEnabled_ = true, secondEnabled_ = true;
};
