/*
 * Answers Windows system colour and theme queries from the Qt palette and from fixed values. The
 * palette is read at each call, so code that keeps a colour has to ask again after a palette
 * change.
 */
#include "CQnUIThemeHelper.h"

#include <QApplication>
#include <QPalette>

#include <cmath>

namespace {
// Serves both version getters and meets the 600 asked for in QnUIuseFlatStyle, whose result
// therefore rests on the two theme queries.
constexpr int kComCtlVersion = 610;
}

// Several indices share a palette role: COLOR_MENU and COLOR_ACTIVEBORDER both give Window. An
// unknown index gives opaque black, not an invalid colour.
QColor QnUIsysColor(int index) {
  const QPalette p = QApplication::palette();
  switch (index) {
    case COLOR_SCROLLBAR: return p.color(QPalette::Button);
    case COLOR_BACKGROUND: return p.color(QPalette::Dark);
    case COLOR_ACTIVECAPTION: return p.color(QPalette::Highlight);
    case COLOR_INACTIVECAPTION: return p.color(QPalette::Inactive, QPalette::Highlight);
    case COLOR_MENU: return p.color(QPalette::Window);
    case COLOR_WINDOW: return p.color(QPalette::Base);
    case COLOR_WINDOWFRAME: return p.color(QPalette::Shadow);
    case COLOR_MENUTEXT: return p.color(QPalette::WindowText);
    case COLOR_WINDOWTEXT: return p.color(QPalette::Text);
    case COLOR_CAPTIONTEXT: return p.color(QPalette::HighlightedText);
    case COLOR_ACTIVEBORDER: return p.color(QPalette::Window);
    case COLOR_INACTIVEBORDER: return p.color(QPalette::Midlight);
    case COLOR_APPWORKSPACE: return p.color(QPalette::Mid);
    case COLOR_HIGHLIGHT: return p.color(QPalette::Highlight);
    case COLOR_HIGHLIGHTTEXT: return p.color(QPalette::HighlightedText);
    case COLOR_BTNFACE: return p.color(QPalette::Button);
    case COLOR_BTNSHADOW: return p.color(QPalette::Dark);
    case COLOR_GRAYTEXT: return p.color(QPalette::Disabled, QPalette::Text);
    case COLOR_BTNTEXT: return p.color(QPalette::ButtonText);
    case COLOR_INACTIVECAPTIONTEXT: return p.color(QPalette::Inactive, QPalette::HighlightedText);
    case COLOR_BTNHIGHLIGHT: return p.color(QPalette::Light);
    case COLOR_3DDKSHADOW: return p.color(QPalette::Shadow);
    case COLOR_3DLIGHT: return p.color(QPalette::Midlight);
    case COLOR_INFOTEXT: return p.color(QPalette::ToolTipText);
    case COLOR_INFOBK: return p.color(QPalette::ToolTipBase);
    default: return QColor(0, 0, 0);
  }
}

// Moves each channel the fraction f of the way to white, rounding down: with f = 0.5, 100 becomes
// 177 and 255 stays.
QColor QnUIblendColor(QColor c, double f) {
  // The negated test also catches NaN. Such values, and 0, return the colour unchanged with its
  // alpha, while a blended colour is opaque.
  if (!(f > 0.0 && f <= 1.0)) return c;
  auto ch = [f](int v) { return int(std::floor(v + f * (255 - v))); };
  return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

CQnUIThemeHelper& CQnUIThemeHelper::Instance() {
  static CQnUIThemeHelper h;
  return h;
}

int CQnUIThemeHelper::GetComCtlVersion() const { return kComCtlVersion; }

bool CQnUIThemeHelper::EnableThemeDialogTexture(QWidget*, unsigned) { return true; }

int QnUIgetComCtlVersion() { return kComCtlVersion; }

bool QnUIuseFlatStyle() {
  const CQnUIThemeHelper& t = CQnUIThemeHelper::Instance();
  return t.IsThemeActive() && t.IsAppThemed() && t.GetComCtlVersion() >= 600;
}
