// The floating frame of the main frame's floating toolbars. The platform's frame already renames and
// trims the system menu (restore docks the bar again, close hides it) and, on a right click, shows
// the system menu followed by the toolbar's own context menu; the controls use it as it is.
#pragma once

#include "QnBars.h"

using CQnUIMenuMiniDockFrameWnd = QnMiniDockFrame;
