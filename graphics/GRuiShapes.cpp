// The interaction object each shape makes for a frame.
#include "GRuiShapes.h"

#include <algorithm>

#include "GRframe.h"
#include "GRshapes.h"

namespace {

CGRui* attachNew(CGRui* ui, CGRcore* model, CGRframe* frame, const GRlogPen& pen, const GRlogBrush* brush) {
  if (!ui->Attach(model, frame, pen, brush)) {
    delete ui;
    return nullptr;
  }
  return ui;
}

}  // namespace

// --- group ----------------------------------------------------------------------------------------------------

CGRuiGroup::~CGRuiGroup() {
  // The members go back to the frame, from the tail.
  if (frame_) {
    while (!members_.empty()) {
      CGRui* m = members_.back();
      members_.pop_back();
      frame_->AddUi(m, false);
    }
  }
}

bool CGRuiGroup::Attach(CGRcore* model, CGRuiManager* frame, const GRlogPen& pen, const GRlogBrush*) {
  GRlogPen own{GR_PS_DOT, 1, pen.color};
  return CGRui::Attach(model, frame, own, nullptr);
}

void CGRuiGroup::AddMember(CGRui* ui) {
  if (!ui) return;
  members_.push_back(ui);
  UpdateBoundingRect();
}

void CGRuiGroup::Draw(QnDC* dc) {
  for (CGRui* m : members_) m->Draw(dc);
}

bool CGRuiGroup::SetAttributes(const GRlogPen& pen, const GRlogBrush* brush, bool redraw) {
  bool ok = true;
  for (CGRui* m : members_) {
    CGRcore* mm = m->Model();
    ok = (mm ? (mm->ApplyAttributes(m, redraw), true) : m->SetAttributes(pen, brush, redraw)) && ok;
  }
  return ok;
}

void CGRuiGroup::RebuildFromModel(int redraw) {
  for (CGRui* m : members_) m->RebuildFromModel(redraw);
  UpdateBoundingRect();
  if (redraw) invalidate();
}

void CGRuiGroup::rebuildRegion() {
  QnRegion u;
  for (CGRui* m : members_) {
    QnRegion r = m->BuildRegion();
    QnRegion n;
    n.combine(u, r, RGN_OR);
    u = n;
  }
  region_ = u;
  hasRegion_ = true;
}

bool CGRuiGroup::HasRegion() {
  if (!hasRegion_) rebuildRegion();
  return true;
}

bool CGRuiGroup::UpdateBoundingRect() {
  QnRect r{0, 0, 1, 1};
  bool any = false;
  for (CGRui* m : members_) {
    QnRect mr = m->GetRect().normalized();
    if (!any) {
      r = mr;
      any = true;
    } else {
      r = {std::min(r.left, mr.left), std::min(r.top, mr.top), std::max(r.right, mr.right), std::max(r.bottom, mr.bottom)};
    }
  }
  rebuildRegion();
  if (frame_) {
    // Kept strictly inside the frame's image rectangle.
    const QnRect ir = frame_->ImageRect().normalized();
    if (!ir.isEmpty()) {
      if (r.top <= ir.top) {
        r.top = ir.top + 1;
        if (r.bottom == r.top) ++r.bottom;
      }
      if (r.bottom >= ir.bottom) {
        r.bottom = ir.bottom - 1;
        if (r.top == r.bottom) --r.top;
      }
      if (r.left <= ir.left) {
        r.left = ir.left + 1;
        if (r.right == r.left) ++r.right;
      }
      if (r.right >= ir.right) {
        r.right = ir.right - 1;
        if (r.left == r.right) --r.left;
      }
    }
  }
  tracker_.rect = r;
  return true;
}

int CGRuiGroup::HitTest(int x, int y, int* inside) const {
  const bool hit = model_ && !model_->IsFromPresentationState() && hasRegion_ && region_.containsPoint(x, y);
  if (inside) *inside = hit ? 1 : 0;
  return hit ? GR_HIT : 0;
}

bool CGRuiGroup::Intersects(const QnRect& r) const {
  if (hasRegion_ && !region_.isEmpty()) return region_.intersectsRect(r.normalized());
  return CGRuiObject::Intersects(r);
}

void CGRuiGroup::Detach() {
  std::vector<CGRui*> ms;
  ms.swap(members_);
  for (CGRui* m : ms) {
    m->ForgetFrame();
    m->Detach();
  }
  CGRui::Detach();
}

// --- the shapes' factories ----------------------------------------------------------------------------------

namespace {
CGRui* genericUi(CGRcore* model, CGRframe* frame) {
  return attachNew(new CGRuiPoints(), model, frame, model->GetPen(), &model->GetBrush());
}
}  // namespace

CGRui* CGRcorePoint::CreateUi(CGRframe* f) { return genericUi(this, f); }
CGRui* CGRcoreLine::CreateUi(CGRframe* f) { return genericUi(this, f); }
CGRui* CGRcoreArrow::CreateUi(CGRframe* f) { return genericUi(this, f); }
CGRui* CGRcoreRect::CreateUi(CGRframe* f) { return genericUi(this, f); }
CGRui* CGRcoreEllipse::CreateUi(CGRframe* f) { return genericUi(this, f); }
CGRui* CGRcoreText::CreateUi(CGRframe* f) { return genericUi(this, f); }
CGRui* CGRcoreCaptionText::CreateUi(CGRframe* f) { return genericUi(this, f); }
CGRui* CGRcorePoly::CreateUi(CGRframe* f) { return genericUi(this, f); }
CGRui* CGRcoreAngle::CreateUi(CGRframe* f) { return genericUi(this, f); }
CGRui* CGRcoreFreeHand::CreateUi(CGRframe* f) { return genericUi(this, f); }
CGRui* CGRcoreDoubleLine::CreateUi(CGRframe* f) { return genericUi(this, f); }
CGRui* CGRcoreParallelLines::CreateUi(CGRframe* f) { return genericUi(this, f); }

CGRui* CGRcoreGroup::CreateUi(CGRframe* f) {
  return attachNew(new CGRuiGroup(), this, f, GetPen(), nullptr);
}

CGRui* CGRcoreGroup::GetUi(CGRframe* frame) {
  if (!frame) return nullptr;
  auto it = findEntry(frame->Key());
  if (it == uis_.end()) return nullptr;
  if (it->second) return it->second;
  auto* gui = static_cast<CGRuiGroup*>(CreateUi(frame));
  if (!gui) return nullptr;
  for (CGRcore* m : members_) {
    CGRui* mui = m->GetUi(frame);
    if (!mui) continue;
    frame->TakeUi(mui);
    gui->AddMember(mui);
  }
  it = findEntry(frame->Key());
  if (it == uis_.end()) {
    delete gui;
    return nullptr;
  }
  it->second = gui;
  return gui;
}
