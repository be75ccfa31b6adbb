/*
 * Places, shows and hides the floating boxes on top of the general dialog class, with the main
 * window as their parent.
 */
#include "ZVmesFloatingBox.h"

#include "QnResources.h"
#include "QnFrame.h"

namespace {
// QPointer turns null by itself when the window is destroyed, so a box created later gets no
// parent instead of a dangling one.
QPointer<QWidget>& mainWindow() {
  static QPointer<QWidget> w;
  return w;
}
}  // namespace

void ZVmesSetMainWindow(QWidget* w) { mainWindow() = w; }
QWidget* ZVmesMainWindow() { return mainWindow().data(); }

bool ZVmesFloatingBox::CreateAt(QPoint pos, int titleId) {
  QWidget* parent = ZVmesMainWindow();
  if (pos.isNull()) pos = parent ? parent->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
  if (!Create(templateId(), parent, pos.x(), pos.y(), 0x80000, 0)) return false;
  SetTitle(QnResString(titleId));
  ShowNoActivate();
  return true;
}

bool ZVmesFloatingBox::CloseBox(bool close) {
  // Only a call with true really closes; otherwise the dialog object and its fields live on for
  // the next show.
  if (close) return CQnUIFloatingDialogBox::CloseBox(true);
  HideBox();
  return false;
}

void ZVmesFloatingBox::ShowNoActivate() { ShowWindow(SW_SHOWNOACTIVATE); }

void ZVmesFloatingBox::HideBox() { ShowWindow(SW_HIDE); }

bool ZVmesFloatingBox::IsShown() const { return GetFrame() && GetFrame()->isVisible() && IsWindow(); }

QPoint ZVmesFloatingBox::ScreenPosition() const { return GetFrame() ? GetFrame()->pos() : QPoint(); }
