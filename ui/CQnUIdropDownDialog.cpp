/*
 * Runs a modal column of icon buttons by passing the mouse capture between the dialog and its
 * buttons. The dialog takes the capture when it opens and lets go over a button, which holds it
 * until the pointer leaves and then gives it to its parent. A left release that reaches the dialog
 * ends it with 2, except for the first one, while a release on a button goes through EndOk.
 */
#include "CQnUIdropDownDialog.h"

#include "QnShell.h"
#include "QnUser.h"

#include <QApplication>
#include <QMouseEvent>

namespace {
// An unknown id gives a template that carries just the id, so the constructor has one to pass on
// in either case.
QnDialogTemplate templateOf(int32_t id) {
  if (const QnDialogTemplate* t = QnResources::instance().dialog(id)) return *t;
  QnDialogTemplate t;
  t.id = id;
  return t;
}
}  // namespace

// ---- buttons

CQnUIDDDbutton::CQnUIDDDbutton(int iconWidth, int iconHeight, QWidget* parent)
    : CButtonST(parent), iconW_(iconWidth), iconH_(iconHeight) {
  SetButtonType(BS_CHECKBOX);
}

int CQnUIDDDbutton::SetIcon(uint32_t iconId) {
  iconId_ = iconId;
  return CButtonST::SetIcon(iconId, iconW_, iconH_, 0, 0, 0);
}

void CQnUIDDDbutton::SetSelected(bool flag) {
  if (flag) {
    SetMouseOver(false);
    SetCheck(0, true);
  } else {
    // Only the hover look is set here; the check state stays as it was.
    SetMouseOver(true);
  }
  update();
}

// Searches all the way up, as a button may sit inside another widget. The result is null outside
// such a dialog, so callers test it.
CQnUIdropDownDialog* CQnUIDDDbutton::dialog() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* d = dynamic_cast<CQnUIdropDownDialog*>(w)) return d;
  return nullptr;
}

// Keeps the press from the base class, so no click of its own begins; the release alone makes the
// choice.
void CQnUIDDDbutton::mousePressEvent(QMouseEvent* e) { e->accept(); }

void CQnUIDDDbutton::mouseMoveEvent(QMouseEvent* e) {
  if ((e->buttons() & Qt::LeftButton) && !capture_) SetCheck(1, true);
  // Reported on every move the button gets, including the one that leaves it.
  if (CQnUIdropDownDialog* d = dialog()) d->OnButtonHover(iconId_);
  const bool inside = rect().contains(e->position().toPoint());
  if (!capture_ && inside && QApplication::activeWindow()) {
    QnSetCapture(this);
    capture_ = true;
    SetMouseOver(true);
    update();
  } else if (capture_ && !inside) {
    // The button's own state is cleared before the parent takes the capture and looks for the next
    // button under the pointer.
    capture_ = false;
    SetCheck(0, true);
    SetMouseOver(false);
    QnReleaseCapture();
    if (parentWidget()) QnSetCapture(parentWidget());
  }
  e->accept();
}

void CQnUIDDDbutton::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  capture_ = false;
  QnReleaseCapture();
  if (CQnUIdropDownDialog* d = dialog()) d->EndOk();
}

// ---- the dialog

CQnUIdropDownDialog::CQnUIdropDownDialog(int32_t templateId, QPoint anchor, int count, bool large, QWidget* parent)
    : QnDialog(templateOf(templateId), parent), large_(large), anchor_(anchor) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setMouseTracking(true);  // the column follows the mouse without a button held
  count = std::clamp(count, 0, kMaxButtons);
  for (int i = 0; i < count; ++i) {
    auto* b = large ? new CQnUIDDDbutton(44, 48, this) : new CQnUIDDDbutton(32, 32, this);
    b->SetFlat(true);
    buttons_.push_back(b);
  }
}

CQnUIdropDownDialog::~CQnUIdropDownDialog() {
  if (QnGetCapture() == this) QnReleaseCapture();
}

void CQnUIdropDownDialog::EndOk() {
  if (QnGetCapture() == this) QnReleaseCapture();
  EndDialog(1);
}

bool CQnUIdropDownDialog::OnInitDialog() {
  const int side = large_ ? 48 : 32;
  // Small buttons give cells of 36 x 34: three of them start at y = 2, 36 and 70 in a client area
  // of 36 x 104. With no buttons the height of one cell is kept.
  const QSize cell(side + 4, side + 2);
  for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setGeometry(2, 2 + int(i) * cell.height(), side, side);
  const QSize client(cell.width(), std::max(1, int(buttons_.size())) * cell.height() + 2);
  setFixedSize(client);
  QRect r(anchor_, client);
  // Kept inside the work area of the screen that holds the anchor.
  const QnRect wa = QnScreenWorkArea(QnScreenFromPoint(QnPoint{anchor_.x(), anchor_.y()}));
  // An anchor outside the work area, for example over the taskbar, leaves the column where it was
  // asked for.
  if (!wa.isEmpty() && wa.contains(anchor_.x(), anchor_.y())) {
    // Bottom goes before top and right before left, so a column larger than the area keeps its top
    // left corner in view. The area's bottom and right lie one past the last pixel while QRect's
    // are the last pixel, hence the - 1.
    if (r.bottom() >= wa.bottom) r.moveBottom(wa.bottom - 1);
    if (r.top() < wa.top) r.moveTop(wa.top);
    if (r.right() >= wa.right) r.moveRight(wa.right - 1);
    if (r.left() < wa.left) r.moveLeft(wa.left);
  }
  move(r.topLeft());
  firstRelease_ = false;
  QnSetCapture(this);
  return false;  // the focus is not set
}

void CQnUIdropDownDialog::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  for (size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i]->geometry().contains(p)) {
      // Keeps the last button met; moving off the buttons does not reset it.
      hovered_ = int(i);
      if (QnGetCapture() == this) QnReleaseCapture();  // the button takes it
      break;
    }
  e->accept();
}

void CQnUIdropDownDialog::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton) return;
  if (!firstRelease_) {
    firstRelease_ = true;  // the release of the click that opened the dialog
    return;
  }
  if (QnGetCapture() == this) QnReleaseCapture();
  EndDialog(2);
}
