// The screens as the viewer counts them.
#pragma once

#include "QnGdi.h"

class QWidget;

int GetScreenCount();
// The rectangle of screen `index` in desktop coordinates; false (rect left empty) for a bad index.
bool GetScreenRect(int index, QnRect& rect);
// Centres the window on screen `index` (-1 meaning screen 0), inside its work area.
void CenterWindowOnScreen(QWidget* window, int index);
