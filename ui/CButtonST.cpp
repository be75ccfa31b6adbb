/*
 * Draws a push button by hand and decides what a click on it does. The setters store colours,
 * images, alignment, menu or link and then usually ask for a repaint; paintEvent gathers the
 * pressed, focused and disabled state and hands it to Render. Render fills an image in a fixed
 * order: background, border, caption, icon, bitmap, focus rectangle. The mouse, focus and change
 * events share one hover flag, changed through SetMouseOver, which picks the "in" or "out" colours
 * and images. Clicks arrive by Qt's clicked signal in OnClicked, where a check style comes before
 * a menu and a menu before a link.
 */
#include "CButtonST.h"

#include "CQnUIThemeHelper.h"
#include "CQnUIhyperLink.h"
#include "QnResources.h"

#include <QApplication>
#include <QEnterEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {
// Applies fn to each pixel except fully transparent ones and pure black ones, so outlines and the
// surroundings of an icon stay as they are. A null pixmap gives a null one.
QPixmap mapPixels(const QPixmap& src, const std::function<QRgb(QRgb)>& fn) {
  if (src.isNull()) return {};
  // ARGB32 is not premultiplied, so fn sees the true channel values of half-transparent pixels as
  // well.
  QImage img = src.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = row[x];
      if (qAlpha(c) == 0 || (qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 0)) continue;
      row[x] = fn(c);
    }
  }
  return QPixmap::fromImage(img);
}

// One-pixel frame inside r: QRect's right() and bottom() are the last column and row that belong
// to the rectangle.
void frameRect(QPainter& p, const QRect& r, QColor c) {
  p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
  p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
}

// The top and left lines stop one pixel short, which leaves the top-right and bottom-left corners
// to the br colour.
void draw3dRect(QPainter& p, const QRect& r, QColor tl, QColor br) {
  p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), tl);
  p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), tl);
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
}

QPixmap loadIcon(uint32_t id, int cx, int cy) {
  const QIcon ic = QnResources::instance().icon(int32_t(id));
  if (ic.isNull()) return {};
  QSize s(cx, cy);
  // Without a full size the icon's first available size is taken, or 32 x 32 when it lists none.
  if (cx <= 0 || cy <= 0) s = ic.availableSizes().value(0, QSize(32, 32));
  return ic.pixmap(s);
}

QPixmap disabledCopy(const QPixmap& p) {
  QStyleOption opt;
  opt.palette = QApplication::palette();
  return QApplication::style()->generatedIconPixmap(QIcon::Disabled, p, &opt);
}
}  // namespace

QPixmap QnUIgreyCopy(const QPixmap& src) {
  return mapPixels(src, [](QRgb c) {
    // The weights add up to 1, so greys keep their level. Pure red (255, 0, 0) gives int(76.245) =
    // 76 in all three channels; alpha is kept.
    const int g = int(0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c));
    return qRgba(g, g, g, qAlpha(c));
  });
}

QPixmap QnUIdarkerCopy(const QPixmap& src) {
  return mapPixels(src, [](QRgb c) {
    // Takes off a quarter in integer arithmetic: 200 becomes 150, 255 becomes 192, and values
    // below 4 do not change.
    auto d = [](int v) { return v - v / 4; };
    return qRgba(d(qRed(c)), d(qGreen(c)), d(qBlue(c)), qAlpha(c));
  });
}

CButtonST::CButtonST(QWidget* parent) : QPushButton(parent), QnWnd(this) {
  SetDefaultColors(false);
  // Without tracking, Qt sends move events only while a button is held, and mouseMoveEvent could
  // not pick up a missed hover.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  // Connecting to the signal gives keyboard clicks and click() the same path as the mouse.
  connect(this, &QPushButton::clicked, this, [this] { OnClicked(); });
}

CButtonST::~CButtonST() = default;

void CButtonST::SetButtonType(uint32_t type) {
  // Only the low five bits name the button type; other style bits passed along are dropped before
  // the comparison with BS_DEFPUSHBUTTON.
  type &= 0x1F;
  checkStyle_ = type & 2;
  autoCheck_ = (type & 3) == 3;
  default_ = type == BS_DEFPUSHBUTTON;
  setDefault(default_);
}

void CButtonST::SetFlat(bool flat, bool repaint) {
  flat_ = flat;
  // Hover is entered in the flat style only, so the flag must not outlive it.
  if (!flat_) over_ = false;
  if (repaint) update();
}

void CButtonST::DrawBorder(bool on, bool repaint) {
  drawBorder_ = on;
  if (repaint) update();
}

void CButtonST::DrawFlatFocus(bool on, bool repaint) {
  flatFocus_ = on;
  if (repaint) update();
}

int CButtonST::SetAlign(int align, bool repaint) {
  if (align < ST_ALIGN_HORIZ || align > ST_ALIGN_OVERLAP) return BTNST_INVALIDALIGN;
  align_ = align;
  if (repaint) update();
  return BTNST_OK;
}

// Sets how far the image and caption move while pressed. Check-style buttons ignore the offset. An
// unknown style leaves the old offset in place.
int CButtonST::SetPressedStyle(int style, bool repaint) {
  if (style == BTNST_PRESSED_LEFTRIGHT)
    pressOffset_ = QPoint(1, 1);
  else if (style == BTNST_PRESSED_TOPBOTTOM)
    pressOffset_ = QPoint(0, 2);
  else
    return BTNST_INVALIDPRESSEDSTYLE;
  if (repaint) update();
  return BTNST_OK;
}

int CButtonST::SetColor(int index, QColor c, bool repaint) {
  if (index < 0 || index >= BTNST_MAX_COLORS) return BTNST_INVALIDINDEX;
  colors_[index] = c;
  if (repaint) update();
  return BTNST_OK;
}

QColor CButtonST::GetColor(int index) const {
  return index >= 0 && index < BTNST_MAX_COLORS ? colors_[index] : QColor();
}

void CButtonST::SetDefaultColors(bool repaint) {
  // Even indices get the button face colour, odd ones the button text colour.
  for (int i = 0; i < BTNST_MAX_COLORS; ++i) colors_[i] = QnUIsysColor(i % 2 ? COLOR_BTNTEXT : COLOR_BTNFACE);
  if (repaint) update();
}

void CButtonST::SetCheck(int state, bool repaint) {
  if (!checkStyle_) return;
  // States 1 and 2 both count as checked, any other value as unchecked.
  checked_ = state == 1 || state == 2;
  if (repaint) update();
}

int CButtonST::SetIcon(uint32_t iconId, uint32_t outId) { return SetIcon(iconId, 0, 0, outId, 0, 0); }

// Loads both images before storing either. If one that was asked for is not found, both stored
// icons are cleared and the button shows none. An outId of 0 means no second image; the two
// BTNST_AUTO values derive it from the first.
int CButtonST::SetIcon(uint32_t iconId, int cx, int cy, uint32_t outId, int outCx, int outCy) {
  const QPixmap in = loadIcon(iconId, cx, cy);
  QPixmap out;
  if (outId && outId != BTNST_AUTO_DARKER && outId != BTNST_AUTO_GRAY) {
    out = loadIcon(outId, outCx, outCy);
    if (out.isNull()) {
      iconIn_ = iconOut_ = QPixmap();
      return BTNST_INVALIDRESOURCE;
    }
  }
  if (in.isNull()) {
    iconIn_ = iconOut_ = QPixmap();
    return BTNST_INVALIDRESOURCE;
  }
  return SetIcon(in, outId, out);
}

int CButtonST::SetIcon(const QPixmap& in, uint32_t outId, const QPixmap& out) {
  iconIn_ = in;
  if (outId == BTNST_AUTO_DARKER)
    iconOut_ = QnUIdarkerCopy(in);
  else if (outId == BTNST_AUTO_GRAY)
    iconOut_ = QnUIgreyCopy(in);
  else
    iconOut_ = outId ? out : QPixmap();
  update();
  return BTNST_OK;
}

int CButtonST::SetBitmaps(uint32_t bitmapId, QColor transparent, uint32_t outId, QColor outTransparent) {
  auto load = [](uint32_t id, QColor mask) {
    QImage img = QnResources::instance().bitmap(int32_t(id));
    if (img.isNull()) return QPixmap();
    if (mask.isValid()) {
      img = img.convertToFormat(QImage::Format_ARGB32);
      // The colour comparison leaves alpha out, and a matching pixel becomes fully transparent. An
      // invalid mask colour skips this step.
      const QRgb m = mask.rgb() & 0xFFFFFF;
      for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
          if ((row[x] & 0xFFFFFF) == m) row[x] = 0;
      }
    }
    return QPixmap::fromImage(img);
  };
  bmpIn_ = load(bitmapId, transparent);
  bmpOut_ = outId ? load(outId, outTransparent) : QPixmap();
  // Both or neither: a second bitmap that fails to load also discards the first.
  if (bmpIn_.isNull() || (outId && bmpOut_.isNull())) {
    bmpIn_ = bmpOut_ = QPixmap();
    return BTNST_INVALIDRESOURCE;
  }
  update();
  return BTNST_OK;
}

void CButtonST::SetURL(const QString& url) { url_ = url.left(260); }

void CButtonST::SetTooltipText(int32_t stringId, bool activate) {
  const QString s = QnResString(stringId);
  // An unknown or empty string keeps the tooltip set before.
  if (s.isEmpty()) return;
  SetTooltipText(s, activate);
}

void CButtonST::SetTooltipText(const QString& text, bool activate) {
  tooltip_ = text;
  ActivateTooltip(activate);
}

// The text stays in tooltip_ while switched off, so it can be switched on again without being
// passed anew.
void CButtonST::ActivateTooltip(bool on) { setToolTip(on ? tooltip_ : QString()); }

// Takes over the menu. The owner receives the chosen command from OnClicked; with a null owner the
// choice goes nowhere.
void CButtonST::SetMenu(std::unique_ptr<QnMenu> menu, QnWnd* owner) {
  menu_ = std::move(menu);
  menuOwner_ = owner;
  update();
}

void CButtonST::SetMenuCallback(QnWnd* wnd, uint32_t message, LPARAM data) {
  callbackWnd_ = wnd;
  callbackMsg_ = message;
  callbackData_ = data;
}

void CButtonST::SetBtnCursor(const QCursor& c) { setCursor(c); }

void CButtonST::SetMouseOver(bool on) {
  // Mouse events may repeat the same state; returning early saves a repaint each time.
  if (over_ == on) return;
  over_ = on;
  update();
}

// ---- drawing

void CButtonST::PaintBackground(QPainter& p, QRect& r, const State& s) {
  if (!flat_ && (s.focused || default_)) {
    frameRect(p, r, Qt::black);
    // r is the caller's rectangle: shrinking it keeps the border, caption and images inside the
    // black frame.
    r.adjust(1, 1, -1, -1);
  }
  // Hover or press wins over focus, and focus over the normal colour. PaintCaption picks the text
  // colour in the same order.
  QColor c = colors_[BTNST_COLOR_BK_OUT];
  if (over_ || s.pressed)
    c = colors_[BTNST_COLOR_BK_IN];
  else if (s.focused)
    c = colors_[BTNST_COLOR_BK_FOCUS];
  p.fillRect(r, c);
}

void CButtonST::PaintBorder(QPainter& p, const QRect& r, const State& s) {
  const QColor shadow = QnUIsysColor(COLOR_BTNSHADOW), light = QnUIsysColor(COLOR_BTNHIGHLIGHT);
  if (s.pressed) {
    if (flat_) {
      if (drawBorder_) draw3dRect(p, r, shadow, light);
    } else {
      frameRect(p, r, shadow);
    }
    return;
  }
  if (!flat_) {
    // The raised look is two nested edges, light at the top left and dark at the bottom right.
    draw3dRect(p, r, light, QnUIsysColor(COLOR_3DDKSHADOW));
    draw3dRect(p, r.adjusted(1, 1, -1, -1), QnUIsysColor(COLOR_3DLIGHT), shadow);
  } else if (over_ && drawBorder_) {
    draw3dRect(p, r, light, shadow);
  }
}

// Places the image beside or above the text, or in the centre when there is no text. The caption
// room set aside in Render uses the same margins, so the two must change together.
QRect CButtonST::imageRect(const QRect& item, const QRect& caption, QSize img, bool pressed) const {
  QRect r(QPoint(0, 0), img);
  const bool hasText = !text().isEmpty();
  switch (align_) {
    case ST_ALIGN_HORIZ:
      if (hasText)
        r.moveTo(item.left() + xMargin_, item.top() + (item.height() - img.height()) / 2);
      else
        r.moveCenter(item.center());
      break;
    case ST_ALIGN_HORIZ_RIGHT:
      if (hasText)
        r.moveTo(item.right() - xMargin_ - img.width() + 1, item.top() + (item.height() - img.height()) / 2);
      else
        r.moveCenter(item.center());
      break;
    case ST_ALIGN_VERT:
      if (hasText)
        r.moveTo(item.left() + (item.width() - img.width()) / 2, item.top() + yMargin_);
      else
        r.moveCenter(item.center());
      break;
    default: r.moveCenter(item.center()); break;
  }
  (void)caption;
  if (pressed && !checkStyle_) r.translate(pressOffset_);
  return r;
}

const QPixmap& CButtonST::chooseImage(const QPixmap& in, const QPixmap& out, bool pressed) const {
  // The second image is for the resting state. A normal button leaves it on hover or press, a
  // check button only when pressed or checked.
  if (!out.isNull() && !pressed && (checkStyle_ || !over_)) return out;
  return in;
}

void CButtonST::PaintIcon(QPainter& p, const QRect& item, const QRect& caption, const State& s) {
  if (iconIn_.isNull()) return;
  const QPixmap& img = chooseImage(iconIn_, iconOut_, s.pressed);
  const QRect r = imageRect(item, caption, img.size(), s.pressed);
  p.drawPixmap(r.topLeft(), s.disabled ? disabledCopy(img) : img);
}

void CButtonST::PaintBitmap(QPainter& p, const QRect& item, const QRect& caption, const State& s) {
  if (bmpIn_.isNull()) return;
  const QPixmap& img = chooseImage(bmpIn_, bmpOut_, s.pressed);
  const QRect r = imageRect(item, caption, img.size(), s.pressed);
  // Unlike the icon, a bitmap is greyed on a disabled button only when greyBitmap_ is set.
  p.drawPixmap(r.topLeft(), s.disabled && greyBitmap_ ? disabledCopy(img) : img);
}

void CButtonST::PaintCaption(QPainter& p, const QRect& item, QRect& caption, const State& s) {
  const QString t = text();
  if (t.isEmpty()) return;
  p.setFont(font());
  const int flags = Qt::TextWordWrap | Qt::AlignCenter | Qt::TextShowMnemonic;
  QRect measured = p.fontMetrics().boundingRect(caption, flags, t);
  measured.moveCenter(caption.center());
  if (s.pressed && !checkStyle_) measured.translate(pressOffset_);
  if (s.disabled) {
    // Disabled text looks engraved: a light copy one pixel down and right, then the dark text over
    // it.
    p.setPen(QnUIsysColor(COLOR_BTNHIGHLIGHT));
    p.drawText(measured.translated(1, 1), flags, t);
    p.setPen(QnUIsysColor(COLOR_BTNSHADOW));
    p.drawText(measured, flags, t);
  } else {
    QColor fg = colors_[BTNST_COLOR_FG_OUT];
    if (over_ || s.pressed)
      fg = colors_[BTNST_COLOR_FG_IN];
    else if (s.focused)
      fg = colors_[BTNST_COLOR_FG_FOCUS];
    p.setPen(fg);
    p.drawText(measured, flags, t);
  }
  caption = measured;
}

QImage CButtonST::Render(const State& s) {
  QImage img(size(), QImage::Format_RGB32);
  QPainter p(&img);
  QRect item = img.rect();
  if (transparent_) {
    if (background_.isNull() && parentWidget())
      background_ = parentWidget()->grab(geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    if (!background_.isNull())
      p.drawImage(0, 0, background_);
    else
      p.fillRect(item, colors_[BTNST_COLOR_BK_OUT]);
  } else {
    PaintBackground(p, item, s);
  }
  PaintBorder(p, item, s);
  // The caption takes what the image leaves.
  QRect caption = item.adjusted(xMargin_, yMargin_, -xMargin_, -yMargin_);
  const QPixmap& image = !iconIn_.isNull() ? iconIn_ : bmpIn_;
  if (!image.isNull() && !text().isEmpty()) {
    // Example: with an item starting at 0, a margin of 4 and an image 16 wide, the caption's left
    // edge moves from 4 to 24. The image covers 4 to 19, so a gap of 4 remains.
    if (align_ == ST_ALIGN_HORIZ) caption.setLeft(caption.left() + image.width() + xMargin_);
    if (align_ == ST_ALIGN_HORIZ_RIGHT) caption.setRight(caption.right() - image.width() - xMargin_);
    if (align_ == ST_ALIGN_VERT) caption.setTop(caption.top() + image.height() + yMargin_);
  }
  PaintCaption(p, item, caption, s);
  // Images come after the caption, so with ST_ALIGN_OVERLAP the image lies on top of the text.
  PaintIcon(p, item, caption, s);
  PaintBitmap(p, item, caption, s);
  if (s.focused && (!flat_ || flatFocus_)) {
    QStyleOptionFocusRect o;
    o.initFrom(this);
    // Measured from the whole image, not from item, so the black frame does not shift it.
    o.rect = img.rect().adjusted(3, 3, -3, -3);
    o.backgroundColor = colors_[BTNST_COLOR_BK_FOCUS];
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
  }
  return img;
}

void CButtonST::paintEvent(QPaintEvent*) {
  State s;
  if (checkStyle_)
    s.pressed = isDown() || checked_;
  else
    s.pressed = isDown() || menuTracking_;
  s.focused = hasFocus();
  s.disabled = !isEnabled();
  QPainter p(this);
  p.drawImage(0, 0, Render(s));
}

// ---- hover and clicks

void CButtonST::enterEvent(QEnterEvent* e) {
  // No hover while the left button is held, nor while no window of the application is active,
  // unless trackInactive_ is set.
  if (flat_ && (trackInactive_ || QApplication::activeWindow()) && !(QApplication::mouseButtons() & Qt::LeftButton))
    SetMouseOver(true);
  QPushButton::enterEvent(e);
}

void CButtonST::leaveEvent(QEvent* e) {
  SetMouseOver(false);
  QPushButton::leaveEvent(e);
}

void CButtonST::mouseMoveEvent(QMouseEvent* e) {
  // Catches up on a hover that enterEvent refused, for example when the pointer came in with the
  // left button down. The rect test matters because a pressed widget also receives moves outside
  // itself.
  if (flat_ && !over_ && !(e->buttons() & Qt::LeftButton) && rect().contains(e->position().toPoint()) &&
      (trackInactive_ || QApplication::activeWindow()))
    SetMouseOver(true);
  QPushButton::mouseMoveEvent(e);
}

// The second press of a double click counts as an ordinary one, so two quick clicks toggle a check
// button twice.
void CButtonST::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void CButtonST::focusOutEvent(QFocusEvent* e) {
  SetMouseOver(false);
  QPushButton::focusOutEvent(e);
}

void CButtonST::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange && !isEnabled()) {
    // A disabled button should not keep the keyboard focus: it goes to the next widget in the
    // chain if that is enabled, otherwise to the parent.
    if (hasFocus()) {
      QWidget* next = nextInFocusChain();
      if (next && next != this && next->isEnabled())
        next->setFocus(Qt::TabFocusReason);
      else if (parentWidget())
        parentWidget()->setFocus(Qt::OtherFocusReason);
    }
    SetMouseOver(false);
  } else if (e->type() == QEvent::ActivationChange && !isActiveWindow()) {
    SetMouseOver(false);
  } else if (e->type() == QEvent::PaletteChange) {
    // The cached parent picture shows the old colours; the next transparent Render takes a new
    // one.
    background_ = QImage();
  }
  QPushButton::changeEvent(e);
}

void CButtonST::OnClicked() {
  setFocus(Qt::MouseFocusReason);
  latch_ = false;
  if (checkStyle_) {
    checked_ = !checked_;
    update();
    return;
  }
  if (menu_) {
    // A menu whose first entry is a submenu opens that submenu; otherwise the menu itself pops up.
    QnMenu* popup = menu_->GetSubMenu(0) ? menu_->GetSubMenu(0) : menu_.get();
    // Qt has already released the button when clicked is sent, so this flag keeps it drawn as
    // pressed while the menu is open. repaint() draws at once, before TrackPopupMenu takes over.
    menuTracking_ = true;
    repaint();
    // Sent before the popup opens and carrying its pointer, so the receiver can still adjust the
    // entries.
    if (callbackWnd_) callbackWnd_->SendMessage(callbackMsg_, reinterpret_cast<WPARAM>(popup), callbackData_);
    const uint32_t chosen = popup->TrackPopupMenu(mapToGlobal(rect().bottomLeft()), this);
    menuTracking_ = false;
    repaint();
    // A result of 0 means nothing was chosen. The command is posted, not sent, so it is queued
    // until this click has been dealt with.
    if (chosen && menuOwner_) menuOwner_->PostMessage(WM_COMMAND, chosen, 0);
    return;
  }
  if (!url_.isEmpty()) QnUIopenLink(url_);
}
