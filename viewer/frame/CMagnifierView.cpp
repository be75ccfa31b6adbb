#include "CMagnifierView.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>

#include "CDIBlayout.h"
#include "CZVview.h"
#include "QnResources.h"
#include "ZVinterpolationNames.h"

CMagnifierView::CMagnifierView() : QWidget(nullptr) { setAttribute(Qt::WA_OpaquePaintEvent); }

bool CMagnifierView::Create(CZVview* parent, const QRect& r) {
  if (!parent || !parent->GetDIBlayout() || !parent->GetDIBlayout()->IsValid()) return false;
  view_ = parent;
  setParent(parent);
  setGeometry(Constrain(r));
  SetCentre(geometry());
  return true;
}

void CMagnifierView::SetFactor(int f) {
  factor_ = std::clamp(f, 2, 8);
  UpdateView();
}

void CMagnifierView::SetCentre(const QRect& lens) {
  if (!view_) return;
  const int mx = std::max(0, lens.width() / 2 / factor_ - 1), my = std::max(0, lens.height() / 2 / factor_ - 1);
  const int w = view_->width(), h = view_->height();
  centre_.x = std::clamp(lens.center().x(), std::min(mx, w - 1), std::max(mx, w - 1 - mx));
  centre_.y = std::clamp(lens.center().y(), std::min(my, h - 1), std::max(my, h - 1 - my));
}

QRect CMagnifierView::Constrain(const QRect& r) const {
  const int pw = view_ ? view_->width() : r.right() + 1, ph = view_ ? view_->height() : r.bottom() + 1;
  int w = (std::max(8, r.width()) + 3) & ~3, h = std::max(8, r.height());
  w = std::min(w, std::max(8, pw & ~3));
  h = std::min(h, std::max(8, ph));
  const int x = std::clamp(r.x(), 0, std::max(0, pw - w)), y = std::clamp(r.y(), 0, std::max(0, ph - h));
  return QRect(x, y, w, h);
}

int CMagnifierView::UpdateView() {
  if (!view_ || !view_->GetDIBlayout() || !view_->GetDIBlayout()->IsValid()) {
    close();
    return 0;
  }
  const QImage& src = view_->GetDIBlayout()->GetImage();
  const QnPoint o = view_->DibOrigin();
  const int sw = std::max(1, width() / factor_), sh = std::max(1, height() / factor_);
  const QRect area(centre_.x - o.x - sw / 2, centre_.y - o.y - sh / 2, sw, sh);
  QImage part(sw, sh, QImage::Format_RGB32);
  part.fill(Qt::black);
  {
    QPainter p(&part);
    p.drawImage(QPoint(0, 0), src, area);
  }
  picture_ = part.scaled(sw * factor_, sh * factor_, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  update();
  return 1;
}

void CMagnifierView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  p.drawImage(QPoint(0, 0), picture_);
  p.setPen(Qt::gray);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CMagnifierView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  dragging_ = true;
  grab_ = e->position().toPoint();
}

void CMagnifierView::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  // The whole window behaves as a caption: it moves with the pointer and takes the centre along.
  const QPoint d = e->position().toPoint() - grab_;
  setGeometry(Constrain(geometry().translated(d)));
  SetCentre(geometry());
  moved_ = true;
  UpdateView();
}

void CMagnifierView::mouseReleaseEvent(QMouseEvent*) {
  dragging_ = false;
  if (moved_ && view_) view_->update();
  moved_ = false;
}

void CMagnifierView::OnMenuCommand(int id) {
  if (id >= 102 && id <= 108) {
    SetFactor(id - 100);
    if (view_) view_->update();
  } else if (id == 101 && view_) {
    view_->PostMessage(WM_COMMAND, 38006, 0);
  }
}

void CMagnifierView::contextMenuEvent(QContextMenuEvent* e) {
  QMenu m(this);
  for (int f = 2; f <= 8; ++f) {
    QAction* a = m.addAction(QString::asprintf("x %d", f));
    a->setData(f + 100);
    a->setCheckable(true);
    a->setChecked(f == factor_);
  }
  m.addSeparator();
  m.addAction(QnResString(6191))->setData(101);
  if (QAction* a = m.exec(e->globalPos())) OnMenuCommand(a->data().toInt());
}

// ---- interpolation

CInterpolationDialog::CInterpolationDialog(QWidget* parent) : QnDialog(6113, parent) {}

bool CInterpolationDialog::OnInitDialog() {
  auto* combo = item<QComboBox>(6117);
  if (combo) ZVfillInterpolationCombo(combo);
  int sel = 0;
  for (int i = 0; i < GetCount(6117); ++i)
    if (int32_t(GetItemData(6117, i)) == (code & 31)) sel = i;
  SetCurSel(6117, sel);
  CheckDlgButton(6114, (code & 32) ? 1 : 0);
  return true;
}

void CInterpolationDialog::OnOK() {
  const int sel = GetCurSel(6117);
  if (sel >= 0) code = int32_t(GetItemData(6117, sel)) + (IsDlgButtonChecked(6114) ? 32 : 0);
  QnDialog::OnOK();
}
