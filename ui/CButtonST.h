// The owner-drawn push button of the controls: icons or bitmaps beside a caption, colours per state,
// a flat style that lights up under the mouse, a check-box style, an attached popup menu or link, and
// a tooltip. Drawing goes through five overridable steps into an off-screen image.
#pragma once

#include "QnMenu.h"
#include "QnWnd.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include <cstdint>
#include <functional>

class QPainter;

class CButtonST : public QPushButton, public QnWnd {
 public:
  // Colour slots of SetColor.
  enum { BTNST_COLOR_BK_IN = 0, BTNST_COLOR_FG_IN, BTNST_COLOR_BK_OUT, BTNST_COLOR_FG_OUT, BTNST_COLOR_BK_FOCUS,
         BTNST_COLOR_FG_FOCUS, BTNST_MAX_COLORS };
  // Image placement: left of the caption, above it, right of it, or over it.
  enum { ST_ALIGN_HORIZ = 0, ST_ALIGN_VERT, ST_ALIGN_HORIZ_RIGHT, ST_ALIGN_OVERLAP };
  enum { BTNST_PRESSED_LEFTRIGHT = 0, BTNST_PRESSED_TOPBOTTOM = 1 };
  static constexpr int BTNST_OK = 0, BTNST_INVALIDRESOURCE = 1, BTNST_FAILEDMASK = 2, BTNST_INVALIDINDEX = 3,
                       BTNST_INVALIDALIGN = 4, BTNST_BADPARAM = 5, BTNST_INVALIDPRESSEDSTYLE = 6;
  // Special second icons: a darkened or a grey copy of the first.
  static constexpr uint32_t BTNST_AUTO_DARKER = uint32_t(-3), BTNST_AUTO_GRAY = uint32_t(-2);
  // Button types of the window style.
  static constexpr uint32_t BS_PUSHBUTTON = 0, BS_DEFPUSHBUTTON = 1, BS_CHECKBOX = 2, BS_AUTOCHECKBOX = 3;

  struct State {
    bool pressed = false, focused = false, disabled = false;
  };

  explicit CButtonST(QWidget* parent = nullptr);
  ~CButtonST() override;

  // The button type (BS_*) as the window style gives it: check style, auto check, default button.
  void SetButtonType(uint32_t type);
  bool IsCheckStyle() const { return checkStyle_; }
  bool IsDefault() const { return default_; }

  void SetFlat(bool flat = true, bool repaint = true);
  bool IsFlat() const { return flat_; }
  void DrawBorder(bool on = true, bool repaint = true);
  void DrawFlatFocus(bool on, bool repaint = true);
  void SetTrackWhenInactive(bool on) { trackInactive_ = on; }
  int SetAlign(int align, bool repaint = true);
  int SetPressedStyle(int style, bool repaint = true);
  QPoint pressOffset() const { return pressOffset_; }
  int SetColor(int index, QColor c, bool repaint = true);
  QColor GetColor(int index) const;
  void SetDefaultColors(bool repaint = true);
  void SetCheck(int state, bool repaint = true);
  int GetCheck() const { return checked_ ? 1 : 0; }

  int SetIcon(uint32_t iconId, uint32_t outId = 0);
  int SetIcon(uint32_t iconId, int cx, int cy, uint32_t outId, int outCx, int outCy);
  // Icons given directly (tests, generated images); the same special second ids apply.
  int SetIcon(const QPixmap& in, uint32_t outId, const QPixmap& out = {});
  int SetBitmaps(uint32_t bitmapId, QColor transparent, uint32_t outId = 0, QColor outTransparent = QColor());
  void SetGrayDisabledBitmap(bool on) { greyBitmap_ = on; }
  const QPixmap& icon(int which) const { return which ? iconOut_ : iconIn_; }

  // Copies at most 260 characters; opened on a click when no menu is attached.
  void SetURL(const QString& url);
  QString GetURL() const { return url_; }
  void SetTooltipText(int32_t stringId, bool activate = true);
  void SetTooltipText(const QString& text, bool activate = true);
  void ActivateTooltip(bool on = true);
  // A popup menu shown under the button on a click; its choice is posted to `owner` as WM_COMMAND.
  void SetMenu(std::unique_ptr<QnMenu> menu, QnWnd* owner);
  void SetMenuCallback(QnWnd* wnd, uint32_t message, LPARAM data = 0);
  void SetBtnCursor(const QCursor& c);
  void SetTransparent(bool on) { transparent_ = on; }
  void SetSounds(const QString& hover, const QString& click) {
    hoverSound_ = hover;
    clickSound_ = click;
  }

  bool IsMouseOver() const { return over_; }
  void SetMouseOver(bool on);
  bool IsMenuTracking() const { return menuTracking_; }
  // Draws the whole button for a state, as the paint event does.
  QImage Render(const State& s);

 protected:
  virtual void PaintBackground(QPainter& p, QRect& r, const State& s);
  virtual void PaintBorder(QPainter& p, const QRect& r, const State& s);
  virtual void PaintIcon(QPainter& p, const QRect& item, const QRect& caption, const State& s);
  virtual void PaintBitmap(QPainter& p, const QRect& item, const QRect& caption, const State& s);
  virtual void PaintCaption(QPainter& p, const QRect& item, QRect& caption, const State& s);

  void paintEvent(QPaintEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;
  void nextCheckState() override {}
  virtual void OnClicked();

 private:
  QRect imageRect(const QRect& item, const QRect& caption, QSize image, bool pressed) const;
  const QPixmap& chooseImage(const QPixmap& in, const QPixmap& out, bool pressed) const;
  bool flat_ = true, over_ = false;
  bool drawBorder_ = true, flatFocus_ = false, trackInactive_ = true;
  bool default_ = false, checkStyle_ = false, autoCheck_ = false, checked_ = false, latch_ = false;
  QColor colors_[BTNST_MAX_COLORS];
  QPoint pressOffset_{1, 1};
  int align_ = ST_ALIGN_HORIZ;
  int xMargin_ = 3, yMargin_ = 3;
  QPixmap iconIn_, iconOut_, bmpIn_, bmpOut_;
  bool greyBitmap_ = true, transparent_ = false;
  QImage background_;
  QString url_, tooltip_, hoverSound_, clickSound_;
  std::unique_ptr<QnMenu> menu_;
  QnWnd* menuOwner_ = nullptr;
  bool menuTracking_ = false;
  QnWnd* callbackWnd_ = nullptr;
  uint32_t callbackMsg_ = 0;
  LPARAM callbackData_ = 0;
};

// The grey copy (0.299 R + 0.587 G + 0.114 B) and the darker copy (each channel less a quarter) of an
// image; black pixels stay black and transparency is kept.
QPixmap QnUIgreyCopy(const QPixmap& src);
QPixmap QnUIdarkerCopy(const QPixmap& src);
