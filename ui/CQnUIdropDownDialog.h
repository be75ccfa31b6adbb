// The small modal choice dialogs of the viewer (fit mode, text size, arrow, line width, tile mode): a
// column of icon buttons that opens at a screen point, follows the mouse and closes on a release.
#pragma once

#include "CButtonST.h"
#include "QnDialog.h"

#include <vector>

class CQnUIdropDownDialog;

class CQnUIDDDbutton : public CButtonST {
 public:
  CQnUIDDDbutton(int iconWidth, int iconHeight, QWidget* parent = nullptr);
  // Loads the icon at the button's icon size, without a second icon.
  int SetIcon(uint32_t iconId);
  uint32_t iconId() const { return iconId_; }
  QSize iconSize() const { return QSize(iconW_, iconH_); }
  // Set: neither hovered nor checked; clear: hovered.
  virtual void SetSelected(bool flag);
  bool holdsCapture() const { return capture_; }

 protected:
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  CQnUIdropDownDialog* dialog() const;
  uint32_t iconId_ = 0;
  int iconW_, iconH_;
  bool capture_ = false;
};

class CQnUIdropDownDialog : public QnDialog {
 public:
  static constexpr int kMaxButtons = 20;
  // `count` is capped at 20; large buttons carry 44 x 48 icons, others 32 x 32.
  CQnUIdropDownDialog(int32_t templateId, QPoint anchor, int count, bool large, QWidget* parent = nullptr);
  ~CQnUIdropDownDialog() override;

  virtual void OnButtonHover(uint32_t iconId) {}
  // Ends the modal loop with 1.
  virtual void EndOk();
  bool OnInitDialog() override;

  int buttonCount() const { return int(buttons_.size()); }
  CQnUIDDDbutton* button(int i) const { return i >= 0 && i < buttonCount() ? buttons_[size_t(i)] : nullptr; }
  int hoveredIndex() const { return hovered_; }
  bool firstReleaseSeen() const { return firstRelease_; }
  bool largeButtons() const { return large_; }
  QPoint anchor() const { return anchor_; }

 protected:
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool large_;
  bool firstRelease_ = false;
  int hovered_ = -1;
  QPoint anchor_;
  std::vector<CQnUIDDDbutton*> buttons_;
};
