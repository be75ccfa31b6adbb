// The desktop theme as the controls see it: always the flat style, with a common-controls version of
// the newest kind; and the system colours the owner-drawn controls paint with, taken from the
// application's palette.
#pragma once

#include <QColor>

class QWidget;

// System colour indexes, in the callers' numbering.
constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3,
              COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8,
              COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12,
              COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16,
              COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20,
              COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24;

// The colour of a system colour index (black for an unknown index).
QColor QnUIsysColor(int index);

// Each channel c becomes c + f x (255 - c), rounded down, for 0 < f <= 1; other factors keep the colour.
QColor QnUIblendColor(QColor c, double factor);

constexpr int ETDT_DISABLE = 1, ETDT_ENABLE = 2, ETDT_USETABTEXTURE = 4, ETDT_ENABLETAB = 6;

class CQnUIThemeHelper {
 public:
  static CQnUIThemeHelper& Instance();
  // The flat style is fixed: the desktop counts as themed.
  bool IsThemeActive() const { return true; }
  bool IsAppThemed() const { return true; }
  // Major x 100 + minor of the common controls: a constant of the newest kind.
  int GetComCtlVersion() const;
  // Themed dialog backgrounds: the style paints them already; answers success.
  bool EnableThemeDialogTexture(QWidget* window, unsigned flags);
};

// The common-controls version (major x 100 + minor).
int QnUIgetComCtlVersion();
// True when the flat drawing style applies (themed desktop with version 6 of the common controls).
bool QnUIuseFlatStyle();
inline bool EnableThemeDialogTexture(QWidget* window, unsigned flags) {
  return CQnUIThemeHelper::Instance().EnableThemeDialogTexture(window, flags);
}
