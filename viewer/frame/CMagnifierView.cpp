/*
 * Shows part of a view magnified in a small child window, and holds the dialog that edits the
 * interpolation code. The lens keeps a layout of its own, filled with duplicates of the parent's
 * tile contexts. Dragging, a new factor and the parent's display notices all end in UpdateView,
 * which refreshes the duplicates, lays the tiles out at the magnified size and draws them into the
 * layout's DIB; painting only copies that DIB. When an update fails, the lens asks its parent to
 * close it.
 */
#include "CMagnifierView.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>

#include "CDIBlayout.h"
#include "CZVview.h"
#include "QnResources.h"
#include "QnUIcommandIds.h"
#include "ZVinterpolationNames.h"
#include "ZVirc.h"

CMagnifierView::CMagnifierView() : QWidget(nullptr) { setAttribute(Qt::WA_OpaquePaintEvent); }

CMagnifierView::~CMagnifierView() {
  releaseCopies();
  delete layout_;
}

// Needs a parent with a valid layout and a template; on failure layout_ and view_ are null again.
// The geometry is set first, because the centre and the DIB size follow from it. No tile is drawn
// until the first UpdateView.
bool CMagnifierView::Create(CZVview* parent, const QRect& r) {
  CDIBlayout* pl = parent ? parent->GetDIBlayout() : nullptr;
  if (!pl || !pl->IsValid() || !pl->GetLayoutTemplate()) return false;
  view_ = parent;
  setParent(parent);
  setGeometry(Constrain(r));
  SetCentre(geometry());
  layout_ = new CDIBlayout(this);
  layout_->SetLayoutTemplate(pl->GetLayoutTemplate(), false);
  // The DIB covers the window; the tiles are laid out at each update, for the magnified parent.
  if (!layout_->CreateDib((std::max(8, width()) + 3) & ~3, std::max(8, height())) || !makeCopies()) {
    delete layout_;
    layout_ = nullptr;
    view_ = nullptr;
    return false;
  }
  notices_ = parent->DisplayNotices().Subscribe([this](const ZVdisplayNotice&) {
    if (isVisible()) UpdateView();
  });
  return true;
}

// The layout lets go of the list before the list is released, so it is not left with a dead
// pointer. Clearing sources_ makes the next makeCopies build anew.
void CMagnifierView::releaseCopies() {
  if (layout_) layout_->SetIrcList(nullptr);
  if (copies_) copies_->Release();
  copies_ = nullptr;
  sources_.clear();
}

// Rebuilds the duplicates only if the parent's tile contexts are other objects than last time. No
// reference is taken on the contexts in sources_; UpdateView reads them just after this check has
// matched them with the parent's tiles.
bool CMagnifierView::makeCopies() {
  CDIBlayout* pl = view_ ? view_->GetDIBlayout() : nullptr;
  if (!pl || !layout_) return false;
  std::vector<CIrc*> sources;
  for (int t = 1; t <= pl->GetTileCount(); ++t) {
    CIrc* c = pl->GetTileIrc(t);
    if (!c) break;  // the tiles are filled in order: the rest are empty
    sources.push_back(c);
  }
  if (copies_ && sources == sources_) return true;
  releaseCopies();
  ZVircCopyOptions opt;
  opt.shareSeries = opt.shareGeometry = opt.shareWLBlock = opt.shareWindowLevel = 1;
  auto* list = new CZVlistIrc();
  for (CIrc* c : sources) {
    CIrc* copy = c->Duplicate(nullptr, opt);
    if (!copy) {
      list->Release();
      return false;
    }
    list->AddTail(copy);
    copy->Release();
  }
  copies_ = list;
  sources_ = std::move(sources);
  return true;
}

void CMagnifierView::SetFactor(int f) {
  factor_ = std::clamp(f, 2, 8);
  UpdateView();
}

void CMagnifierView::SetCentre(const QRect& lens) {
  if (!view_) return;
  // The margin is half the visible source area, less one: a lens 200 wide at factor 4 gives 24, so
  // in a view 800 wide the centre stays within 24 to 775. The inner min and max keep the lower
  // bound from passing the upper one in a tiny view, which std::clamp requires.
  const int mx = std::max(0, lens.width() / 2 / factor_ - 1), my = std::max(0, lens.height() / 2 / factor_ - 1);
  const int w = view_->width(), h = view_->height();
  centre_.x = std::clamp(lens.center().x(), std::min(mx, w - 1), std::max(mx, w - 1 - mx));
  centre_.y = std::clamp(lens.center().y(), std::min(my, h - 1), std::max(my, h - 1 - my));
}

QRect CMagnifierView::Constrain(const QRect& r) const {
  const int pw = view_ ? view_->width() : r.right() + 1, ph = view_ ? view_->height() : r.bottom() + 1;
  // The width is kept a multiple of 4: 201 becomes 204, but a parent 203 wide allows only 200.
  int w = (std::max(8, r.width()) + 3) & ~3, h = std::max(8, r.height());
  w = std::min(w, std::max(8, pw & ~3));
  h = std::min(h, std::max(8, ph));
  const int x = std::clamp(r.x(), 0, std::max(0, pw - w)), y = std::clamp(r.y(), 0, std::max(0, ph - h));
  return QRect(x, y, w, h);
}

QImage CMagnifierView::picture() const { return layout_ && layout_->IsValid() ? layout_->GetImage() : QImage(); }

int CMagnifierView::UpdateView() {
  CDIBlayout* pl = view_ ? view_->GetDIBlayout() : nullptr;
  bool ok = pl && pl->IsValid() && layout_ && makeCopies();
  if (ok) {
    // The DIB covers the window; the tiles are the parent's, magnified, and the layout is placed so
    // that the magnified centre falls in the middle of the window.
    const int w = (std::max(8, width()) + 3) & ~3, h = std::max(8, height());
    if (layout_->GetSize() != QSize(w, h)) ok = layout_->CreateDib(w, h) != 0;
    const QnPoint ls = pl->LayoutSize();
    QnPoint big{ls.x * factor_, ls.y * factor_};
    ok = ok && layout_->ComputeTiles(big, nullptr, true, 3 * factor_) && layout_->SetIrcList(copies_);
    if (ok) {
      const QnPoint po = view_->DibOrigin();
      // With the DIB at 0 and factor 4, a centre of 300 lies at 1200 in the magnified layout; for
      // a window 200 wide the origin becomes 1100, which shows that point at 100, the middle.
      layout_->SetOrigin(QnPoint{(centre_.x - po.x) * factor_ - w / 2, (centre_.y - po.y) * factor_ - h / 2});
      for (int t = 1; t <= layout_->GetTileCount(); ++t) {
        CIrc* copy = layout_->GetTileIrc(t);
        CIrc* src = t <= int(sources_.size()) ? sources_[size_t(t - 1)] : nullptr;
        if (!copy || !src) continue;
        // The parent's current zoom, centre and orientation, magnified.
        ZVircCopyOptions opt;
        opt.shareSeries = opt.shareGeometry = opt.shareWLBlock = opt.shareWindowLevel = 1;
        copy->CopyFrom(src, nullptr, opt);
        // Rectangle, zoom mode and zoom are the lens's own, so they are set after the copy, which
        // brings the parent's values.
        copy->SetRect(layout_->GetTileRect(t));
        copy->SetZoomMode(1);
        copy->SetZoom(src->EffectiveZoom() * factor_);
      }
      layout_->EraseBackground();
      for (int t = 1; t <= layout_->GetTileCount(); ++t)
        if (layout_->GetTileIrc(t) && layout_->DrawTile(t, nullptr, false, false, false, 0) != 0) {
          // A tile outside the window (or showing a sliver of it) draws nothing; only a failure
          // where it shows counts.
          const QnRect r = layout_->GetTileRect(t);
          const QnPoint o = layout_->Origin();
          const int vw = std::min(r.right, o.x + w) - std::max(r.left, o.x);
          const int vh = std::min(r.bottom, o.y + h) - std::max(r.top, o.y);
          if (vw > 2 && vh > 2) ok = false;
        }
    }
  }
  if (!ok) {
    OnMenuCommand(101);  // the magnifier closes itself
    return 0;
  }
  update();
  return 1;
}

void CMagnifierView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (layout_ && layout_->IsValid()) p.drawImage(QPoint(0, 0), layout_->GetImage());
  p.setPen(Qt::gray);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CMagnifierView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  dragging_ = true;
  grab_ = e->position().toPoint();
  // The lower right corner is the sizing frame; everywhere else the window moves.
  sizing_ = grab_.x() >= width() - kGrip && grab_.y() >= height() - kGrip;
  // Sizing measures from the size at the press, as the top left corner, and with it the local
  // coordinates, stays put. Moving shifts those coordinates with the window, so each move event
  // adds only its own difference.
  grabSize_ = size();
}

void CMagnifierView::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  const QPoint d = e->position().toPoint() - grab_;
  if (sizing_) {
    setGeometry(Constrain(QRect(geometry().topLeft(), grabSize_ + QSize(d.x(), d.y()))));
  } else {
    // The whole window behaves as a caption: it moves with the pointer and takes the centre along.
    setGeometry(Constrain(geometry().translated(d)));
  }
  SetCentre(geometry());
  moved_ = true;
  UpdateView();
}

void CMagnifierView::mouseReleaseEvent(QMouseEvent*) {
  dragging_ = sizing_ = false;
  if (moved_ && view_) view_->update();
  moved_ = false;
}

void CMagnifierView::OnMenuCommand(int id) {
  if (id >= 102 && id <= 108) {
    SetFactor(id - 100);
    if (view_) view_->update();
  } else if (id == 101 && view_) {
    // Posted, so the lens is not closed while one of its own methods is still running.
    view_->PostMessage(WM_COMMAND, ID_MAGNIFIER, 0);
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
  // The low five bits of code choose the entry and bit 32 the check box: 35 means the entry with
  // data 3 and the box checked. Without a match the first entry is selected.
  int sel = 0;
  for (int i = 0; i < GetCount(6117); ++i)
    if (int32_t(GetItemData(6117, i)) == (code & 31)) sel = i;
  SetCurSel(6117, sel);
  CheckDlgButton(6114, (code & 32) ? 1 : 0);
  return true;
}

void CInterpolationDialog::OnOK() {
  const int sel = GetCurSel(6117);
  // Without a selection, code keeps its old value.
  if (sel >= 0) code = int32_t(GetItemData(6117, sel)) + (IsDlgButtonChecked(6114) ? 32 : 0);
  QnDialog::OnOK();
}
