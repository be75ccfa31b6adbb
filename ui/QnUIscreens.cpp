/*
 * Puts index checks before the screen calls: a bad index fails in GetScreenRect but means screen 0
 * in CenterWindowOnScreen.
 */
#include "QnUIscreens.h"

#include "QnShell.h"

int GetScreenCount() { return QnScreenCount(); }

bool GetScreenRect(int index, QnRect& rect) {
  if (index < 0 || index >= QnScreenCount()) return false;
  rect = QnScreenRect(index);
  return !rect.isEmpty();
}

void CenterWindowOnScreen(QWidget* window, int index) {
  if (!window) return;
  if (index < 0 || index >= QnScreenCount()) index = 0;
  QnCenterWindowOnScreen(window, index);
}
