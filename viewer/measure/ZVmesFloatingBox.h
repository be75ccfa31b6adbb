// The floating boxes of the measurements (calibration, point value, statistics): closing one only
// hides it; it is shown without taking the focus, at a remembered position or at the main window.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "CQnUIFloatingDialogBox.h"

// The window the boxes belong to (the main frame); null for none.
void ZVmesSetMainWindow(QWidget* w);
QWidget* ZVmesMainWindow();

class ZVmesFloatingBox : public CQnUIFloatingDialogBox {
 public:
  using CQnUIFloatingDialogBox::CQnUIFloatingDialogBox;
  // Creates the box's frame and dialog at `pos`, or at the main window's client origin when `pos`
  // is (0, 0), titled with a resource string, shown without activation.
  bool CreateAt(QPoint pos, int titleId);
  bool CloseBox(bool close) override;
  // Enter and Escape hide the box too.
  void OnOK() override { CloseBox(false); }
  void OnCancel() override { CloseBox(false); }
  void ShowNoActivate();
  void HideBox();
  bool IsShown() const;
  // The frame's screen position.
  QPoint ScreenPosition() const;
};
