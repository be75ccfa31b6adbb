// A toolbar with drop-down buttons whose buttons are laid out by their true sizes.
#pragma once

#include "QnBars.h"

#include <QSize>

class CToolBarExt : public QnToolBar {
 public:
  explicit CToolBarExt(QWidget* parent = nullptr) : QnToolBar(parent) {}
  // Gives the button of the command a drop-down arrow; its index, or -1 when the bar has none.
  virtual int SetDropDownButton(uint32_t command) { return QnToolBar::SetDropDownButton(command); }
  // The size of one button as laid out (a separator's included); empty for a bad index.
  virtual QSize GetButtonRect(int index) const;
};
