/*
 * Builds the box in the constructor and, if the owner is visible, shows and paints it before
 * returning. SetText repaints at once in the same way, and the destructor takes the wait cursor
 * back.
 */
#include "CQnUIwaitingBox.h"

#include "QnResources.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

CQnUIwaitingBox::CQnUIwaitingBox(QWidget* owner, const QString& text, bool flag)
    : QWidget(owner ? owner->window() : nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      owner_(owner),
      cursor_(flag) {
  build(text);
}

CQnUIwaitingBox::CQnUIwaitingBox(QWidget* owner, int32_t stringId, bool flag)
    : CQnUIwaitingBox(owner, QnResString(stringId), flag) {}

void CQnUIwaitingBox::build(const QString& text) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFrameStyle();
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(16, 12, 16, 12);
  label_ = new QLabel(text, this);
  label_->setAlignment(Qt::AlignCenter);
  lay->addWidget(label_);
  adjustSize();
  // Qt keeps override cursors on a stack, so this needs exactly one restore, made in the
  // destructor. It is set even when the box itself stays hidden.
  if (cursor_) QApplication::setOverrideCursor(Qt::WaitCursor);
  if (owner_ && owner_->isVisible()) {
    const QPoint c = owner_->mapToGlobal(owner_->rect().center());
    const QPoint local = parentWidget() ? parentWidget()->mapFromGlobal(c) : c;
    Q_UNUSED(local);
    // A box of 200 x 80 goes 100 left of and 40 above the owner's centre.
    move(c - QPoint(width() / 2, height() / 2));
    show();
    repaint();  // drawn now: the caller is about to keep the thread busy
  }
}

void CQnUIwaitingBox::setFrameStyle() {
  setAutoFillBackground(true);
  setStyleSheet(QStringLiteral("CQnUIwaitingBox { border: 1px solid palette(shadow); }"));
}

CQnUIwaitingBox::~CQnUIwaitingBox() {
  if (cursor_) QApplication::restoreOverrideCursor();
}

void CQnUIwaitingBox::SetText(const QString& text) {
  label_->setText(text);
  adjustSize();
  if (isVisible()) repaint();
}

QString CQnUIwaitingBox::text() const { return label_->text(); }
