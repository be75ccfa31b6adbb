/*
 * A small tool window that appears over the top edge of its owner after a delay and hides again
 * once the mouse leaves. BeginTracking takes the mouse capture and starts timer 1, whose handler
 * lays the bar out and shows it. mouseAt then follows the pointer, passes the capture to the
 * button under it and starts timer 2 when the pointer leaves. Clicks go to the owner as the
 * message given to Create, and a nonzero answer hides the bar. Create has to succeed before
 * tracking, since the owner, the buttons and the field are set there.
 */
#include "CQnUIDropDownToolBar.h"

#include "CQnUIThemeHelper.h"
#include "QnFrame.h"
#include "QnResources.h"
#include "QnUser.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
// The icon and the tip of button n sit at index n - 1 of these two tables.
constexpr uint32_t kIcons[5] = {10088, 10089, 10090, 10091, 10092};
constexpr int32_t kTips[5] = {10041, 10040, 10042, 10043, 10044};
}  // namespace

// ---- buttons

CQnUIDDTBbutton::CQnUIDDTBbutton(int number, uint32_t iconId, CQnUIDropDownToolBar* bar)
    : CButtonST(bar), number_(number), iconId_(iconId), bar_(bar) {
  SetFlat(false);
  SetIcon(iconId, 16, 16, 0, 0, 0);
}

// A captured button also gets moves from outside its own area. Those hand the capture back to the
// bar, whose mouseAt then decides between another button and leaving.
void CQnUIDDTBbutton::mouseMoveEvent(QMouseEvent* e) {
  if (!rect().contains(e->position().toPoint())) bar_->OnButtonLeft();
  CButtonST::mouseMoveEvent(e);
}

void CQnUIDDTBbutton::mousePressEvent(QMouseEvent* e) {
  if (!isEnabled()) return;
  CButtonST::mousePressEvent(e);
}

void CQnUIDDTBbutton::mouseReleaseEvent(QMouseEvent* e) {
  // The base class does not see the release, so the pressed look is cleared here, even when the
  // release is then ignored.
  setDown(false);
  if (!isEnabled() || e->button() != Qt::LeftButton) return;
  e->accept();
  bar_->OnButtonRelease(number_, mapTo(bar_, e->position().toPoint()));
}

// ---- the field

CDDTBedit::CDDTBedit(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  setFrame(false);
}

void CDDTBedit::SetBackground(QColor c) {
  bg_ = c;
  update();
}

void CDDTBedit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), bg_);
  p.setPen(Qt::black);
  p.setFont(font());
  const QRect r = rect().adjusted(2, 0, -2, 0);
  p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

// ---- the bar

CQnUIDropDownToolBar::CQnUIDropDownToolBar() : QnWnd(this) {
  onMessage(WM_TIMER, [this](WPARAM w, LPARAM l) { return onTimer(w, l); });
}

CQnUIDropDownToolBar::~CQnUIDropDownToolBar() {
  if (QnGetCapture() == this) QnReleaseCapture();
}

bool CQnUIDropDownToolBar::Create(QWidget* owner, uint32_t message, bool firstEnabled, bool secondEnabled) {
  // The owner must be a QnWnd as well as a widget, because clicks reach it through SendMessage. On
  // failure no member has been changed.
  auto* wnd = dynamic_cast<QnWnd*>(owner);
  if (!owner || !wnd) return false;
  owner_ = owner;
  ownerWnd_ = wnd;
  message_ = message;
  firstEnabled_ = firstEnabled;
  secondEnabled_ = secondEnabled;
  setParent(owner->window(), Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setMouseTracking(true);
  setAutoFillBackground(false);
  setGeometry(0, 0, 10, 24);
  for (int i = 0; i < 5; ++i) {
    auto* b = new CQnUIDDTBbutton(i + 1, kIcons[i], this);
    b->SetTooltipText(kTips[i]);
    b->resize(kButtonSize, kButtonSize);
    buttons_[size_t(i)] = b;
  }
  buttons_[0]->setEnabled(firstEnabled_);
  buttons_[1]->setEnabled(secondEnabled_);
  edit_ = new CDDTBedit(this);
  edit_->setGeometry(2, 2, 66, 22);
  edit_->setText(owner->windowTitle());
  edit_->SetBackground(QnUIsysColor(COLOR_INACTIVEBORDER));
  Layout();
  QWidget::hide();
  return true;
}

CQnUIDDTBbutton* CQnUIDropDownToolBar::button(int n) const {
  return n >= 1 && n <= 5 ? buttons_[size_t(n - 1)] : nullptr;
}

void CQnUIDropDownToolBar::SetState(int s) {
  state_ = s;
  Layout();
}

void CQnUIDropDownToolBar::EnableFirstButton(bool on) {
  firstEnabled_ = on;
  if (buttons_[0]) buttons_[0]->setEnabled(on);
}

void CQnUIDropDownToolBar::EnableSecondButton(bool on) {
  secondEnabled_ = on;
  if (buttons_[1]) buttons_[1]->setEnabled(on);
}

void CQnUIDropDownToolBar::Layout() {
  if (!owner_ || !edit_) return;
  // The owner's visible area in screen coordinates, less 2 pixels on each side, 24 high, at its top.
  QRect vis = owner_->visibleRegion().boundingRect();
  // A hidden owner has an empty visible region, so its whole rectangle is used.
  if (vis.isEmpty()) vis = owner_->rect();
  const QPoint tl = owner_->mapToGlobal(vis.topLeft());
  const QRect area(tl.x() + 2, tl.y() + 2, std::max(10, vis.width() - 4), 24);
  const QPoint origin = parentWidget() ? parentWidget()->mapFromGlobal(area.topLeft()) : area.topLeft();
  setGeometry(QRect(origin, area.size()));
  // g is the left edge of the right-hand pair of buttons. At a width of 200 it is 154: the fifth
  // button goes to 177, and the field starts at 48 and is 104 wide.
  const int x0 = 2, y = 2, g = width() - 46;
  buttons_[0]->move(x0, y);
  buttons_[1]->move(x0 + 22, y);
  edit_->setGeometry(x0 + 46, y, std::max(0, g - 2 - (x0 + 46)), 22);
  // Buttons 3 and 4 share one place. state_ picks the one that gets it, and the other is moved to
  // x = -24.
  if (state_) {
    buttons_[2]->move(g, y);
    buttons_[3]->move(-24, y);
  } else {
    buttons_[3]->move(g, y);
    buttons_[2]->move(-24, y);
  }
  buttons_[4]->move(g + 23, y);
  edit_->setText(owner_->windowTitle());
}

void CQnUIDropDownToolBar::BeginTracking() {
  for (QWidget* w = owner_; w; w = w->parentWidget())
    if (auto* child = dynamic_cast<QnMDIChildFrame*>(w)) {
      child->MDIActivate();
      break;
    }
  // The pointer counts as inside until a move says otherwise. Timer 1 shows the bar only if that
  // still holds.
  inside_ = true;
  showPending_ = true;
  QnSetCapture(this);
  SetTimer(1, 150);
}

LRESULT CQnUIDropDownToolBar::onTimer(WPARAM id, LPARAM) {
  if (id == 1) {
    KillTimer(1);
    showPending_ = false;
    if (inside_) {
      Layout();
      for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->show();
      show();
      shown_ = true;
    }
  } else if (id == 2) {
    KillTimer(2);
    hidePending_ = false;
    // Does nothing if the pointer has come back during the delay, as mouseAt has then set inside_
    // again.
    Hide();
  }
  return 0;
}

bool CQnUIDropDownToolBar::Hide(bool force) {
  if (inside_ && !force) return false;
  if (QnGetCapture() == this) QnReleaseCapture();
  QWidget::hide();
  shown_ = false;
  // A show still pending is cancelled, or timer 1 could bring the bar back.
  if (showPending_) {
    KillTimer(1);
    showPending_ = false;
  }
  return true;
}

void CQnUIDropDownToolBar::mouseAt(QPoint p) {
  inside_ = true;
  for (CQnUIDDTBbutton* b : buttons_)
    if (b->geometry().contains(p)) {
      QnSetCapture(b);
      break;
    }
  // The slack is 2 pixels above and 3 below: at a height of 24, y = 27 is still inside and y = 28
  // is out.
  if (p.x() < 0 || p.x() > width() || p.y() < -2 || p.y() > height() + 3) {
    inside_ = false;
    // If the pointer left before the bar was shown, the show is dropped at once. Otherwise the
    // delay gives the pointer time to return.
    if (showPending_) {
      Hide();
    } else {
      hidePending_ = true;
      SetTimer(2, 80);
    }
  }
}

void CQnUIDropDownToolBar::mouseMoveEvent(QMouseEvent* e) {
  mouseAt(e->position().toPoint());
  e->accept();
}

void CQnUIDropDownToolBar::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton || !ownerWnd_) return;
  const QPoint p = e->position().toPoint();
  // Packed like a Windows mouse message, y in the high word and x in the low. The masks cut
  // negative values to 16 bits, so x = -1 becomes 0xFFFF.
  const LPARAM at = LPARAM((uint32_t(p.y() & 0xFFFF) << 16) | uint32_t(p.x() & 0xFFFF));
  // High word 1 with low word 0 means the bar itself was pressed. A button sends its number, 1 to
  // 5, in the low word with a high word of 0.
  if (ownerWnd_->SendMessage(message_, WPARAM(1u << 16), at)) Hide(true);
}

void CQnUIDropDownToolBar::OnButtonLeft() { QnSetCapture(this); }

void CQnUIDropDownToolBar::OnButtonRelease(int number, QPoint p) {
  CQnUIDDTBbutton* b = button(number);
  if (!b || !b->isEnabled() || !ownerWnd_) return;
  const LPARAM at = LPARAM((uint32_t(p.y() & 0xFFFF) << 16) | uint32_t(p.x() & 0xFFFF));
  // On a zero answer the bar stays open and the button takes the capture again, so tracking goes
  // on.
  if (ownerWnd_->SendMessage(message_, WPARAM(uint32_t(number) & 0xFFFF), at))
    Hide(true);
  else
    QnSetCapture(b);
}

void CQnUIDropDownToolBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QnUIsysColor(COLOR_INACTIVEBORDER));
}
