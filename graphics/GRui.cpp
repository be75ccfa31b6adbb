/*
 * Draws annotations in a frame's screen pixels and turns mouse drags into changes of the
 * image-coordinate model. Screen geometry is derived: RebuildFromModel maps the model's points
 * through the frame, marks the region stale and refits tracker_.rect, which serves as both bounds
 * and selection rectangle. A drag runs the other way: the cursor becomes an image point, the model
 * changes, this object rebuilds itself, and the model then refreshes its other interaction
 * objects. Handle indices count the shape's own points first, then the tracker's eight clockwise
 * from the top-left. Regions are cached, so even const hit tests may build one.
 */
#include "GRui.h"

#include <algorithm>

#include "GRframe.h"
#include "GRmanager.h"

namespace {

// Built on the first call and shared; each tracker copies it into its own pen_ in the constructor.
const QnPen& trackerDotPen() {
  static const QnPen pen(PS_DOT, 1, Qt::black);
  return pen;
}

// Puts the previous pen and brush back, so a caller can draw handles in the middle of its own
// drawing.
void drawHandle(QnDC* dc, QnPoint p) {
  QnPen oldPen = dc->selectPen(GRhandlePen());
  QnBrush oldBrush = dc->selectBrush(GRhandleBrush());
  dc->rectangle(GRhandleRect(p));
  dc->selectPen(oldPen);
  dc->selectBrush(oldBrush);
}

// Twice the signed area of the triangle o, a, b, and 0 when the three are collinear. For (0,0),
// (1,0), (0,1) it is 1; swapping a and b gives -1. The products are taken in 64 bits because two
// large 32-bit differences would overflow.
int64_t cross(QnPoint o, QnPoint a, QnPoint b) {
  return int64_t(a.x - o.x) * (b.y - o.y) - int64_t(a.y - o.y) * (b.x - o.x);
}

}  // namespace

// For (10, 20) this is (7, 17) to (14, 24): pixels 7 to 13 across, with the point in the middle
// one.
QnRect GRhandleRect(QnPoint p) { return {p.x - 3, p.y - 3, p.x + 4, p.y + 4}; }

// Red sits in the low byte: 0x000000FF gives (255, 0, 0) and 0x00FF0000 gives (0, 0, 255).
QColor GRtoQColor(GRcolor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QnPen GRmakePen(const GRlogPen& p) { return QnPen(p.style, p.width, GRtoQColor(p.color)); }

// Any style other than GR_BS_NULL gives a solid brush of the colour; hatch is not looked at.
QnBrush GRmakeBrush(const GRlogBrush& b) {
  return b.style == GR_BS_NULL ? QnBrush::null() : QnBrush(GRtoQColor(b.color));
}

QnRegion GRtoQnRegion(const GRregion& r) {
  QnRegion out;
  for (const auto& part : r.parts) {
    QnRegion piece;
    // A part with fewer than two points has no corners to read, so it adds nothing to the union.
    if (part.points.size() < 2) continue;
    if (part.kind == GRregion::Rect) {
      piece = QnRegion::rect({part.points[0].x, part.points[0].y, part.points[1].x, part.points[1].y});
    } else if (part.kind == GRregion::Ellipse) {
      piece = QnRegion::ellipse({part.points[0].x, part.points[0].y, part.points[1].x, part.points[1].y});
    } else {
      std::vector<QnPoint> pts;
      for (const auto& p : part.points) pts.push_back({p.x, p.y});
      piece = QnRegion::polygon(pts, ALTERNATE);
    }
    // The running union is itself a source here, so the result goes into a fresh region before it
    // replaces out.
    QnRegion u;
    u.combine(out, piece, RGN_OR);
    out = u;
  }
  return out;
}

// Takes the convex hull of the eight corners of both end squares. For (0,0) and (10,5) it is
// (-3,-3), (4,-3), (14,2), (14,9), (7,9), (-3,4). A level or upright segment gives four corners,
// and so do two equal ends.
std::vector<QnPoint> GRsegmentHexagon(QnPoint a, QnPoint b) {
  std::vector<QnPoint> pts;
  for (QnPoint p : {a, b}) {
    QnRect r = GRhandleRect(p);
    pts.push_back({r.left, r.top});
    pts.push_back({r.right, r.top});
    pts.push_back({r.right, r.bottom});
    pts.push_back({r.left, r.bottom});
  }
  // Sorting by x and then y serves two steps: it brings equal corners together for unique, and the
  // hull passes below need that order.
  std::sort(pts.begin(), pts.end(), [](QnPoint p, QnPoint q) { return p.x != q.x ? p.x < q.x : p.y < q.y; });
  pts.erase(std::unique(pts.begin(), pts.end(), [](QnPoint p, QnPoint q) { return p.x == q.x && p.y == q.y; }),
            pts.end());
  // Convex hull (monotone chain).
  std::vector<QnPoint> hull(2 * pts.size());
  // k counts the hull points kept so far. The test against <= 0 also drops collinear points, so
  // straight edges keep just their two ends.
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // The way back starts at the second last point, and t stops it from removing points of the first
  // chain. pts holds at least the four corners of one square, so size() - 1 cannot wrap round.
  for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // The second pass ends on the starting point again, so that duplicate is dropped.
  hull.resize(k > 0 ? k - 1 : 0);
  return hull;
}

QnRegion GRsegmentRegion(QnPoint a, QnPoint b) { return QnRegion::polygon(GRsegmentHexagon(a, b), ALTERNATE); }

// Here true means that the drag passed the fixed side on that axis. Crossing x swaps left and
// right, crossing y swaps top and bottom: handle 2 (top-right) becomes 0 after x, 4 after y and 6
// after both. Edge handles react to their own axis only.
int GRcrossedHandle(int index, bool xCrossed, bool yCrossed) {
  switch (index) {
    case 0: return xCrossed && yCrossed ? 4 : xCrossed ? 2 : yCrossed ? 6 : 0;
    case 2: return xCrossed && yCrossed ? 6 : xCrossed ? 0 : yCrossed ? 4 : 2;
    case 4: return xCrossed && yCrossed ? 0 : xCrossed ? 6 : yCrossed ? 2 : 4;
    case 6: return xCrossed && yCrossed ? 2 : xCrossed ? 4 : yCrossed ? 0 : 6;
    case 1: return yCrossed ? 5 : 1;
    case 5: return yCrossed ? 1 : 5;
    case 3: return xCrossed ? 7 : 3;
    case 7: return xCrossed ? 3 : 7;
    default: return index;
  }
}

// --- CGRuiObject -----------------------------------------------------------------------------------------

bool CGRuiObject::CreateTools(const GRlogPen& pen, const GRlogBrush* brush) {
  pen_ = GRmakePen(pen);
  // A null brush leaves brush_ and hasBrush_ as they were instead of clearing an earlier fill.
  if (brush) {
    brush_ = GRmakeBrush(*brush);
    hasBrush_ = true;
  }
  return true;
}

// The base GetHandleCount answers -1, so a class without handles draws nothing here.
void CGRuiObject::DrawSelection(QnDC* dc) {
  for (int i = 0; i < GetHandleCount(); ++i) drawHandle(dc, GetHandlePoint(i));
}

// A handle centred on an edge reaches 3 pixels before it and 4 past it (exclusive), hence the
// uneven margins.
QnRect CGRuiObject::GetRectWithHandles() const {
  QnRect r = GetRect().normalized();
  return {r.left - 3, r.top - 3, r.right + 4, r.bottom + 4};
}

int CGRuiObject::HitTest(int x, int y, int* inside) const {
  const bool hit = GetRect().normalized().contains(x, y);
  if (inside) *inside = hit ? 1 : 0;
  return hit ? GR_HIT : 0;
}

// Where handle squares overlap, the lowest index wins.
bool CGRuiObject::HitTestHandle(int x, int y, int* index, int* kind) const {
  for (int i = 0; i < GetHandleCount(); ++i)
    if (GRhandleRect(GetHandlePoint(i)).contains(x, y)) {
      if (index) *index = i;
      if (kind) *kind = GR_KIND_POINT;
      return true;
    }
  return false;
}

bool CGRuiObject::Intersects(const QnRect& r) const {
  return !GetRect().normalized().intersected(r.normalized()).isEmpty();
}

// --- CGRtracker -------------------------------------------------------------------------------------------

CGRtracker::CGRtracker() { pen_ = trackerDotPen(); }

int CGRtracker::KindOf(int index) {
  static const int kinds[8] = {GR_KIND_NWSE, GR_KIND_NS, GR_KIND_NESW, GR_KIND_WE,
                               GR_KIND_NWSE, GR_KIND_NS, GR_KIND_NESW, GR_KIND_WE};
  return index >= 0 && index < 8 ? kinds[index] : GR_KIND_POINT;
}

// Handle i and handle (i + 4) % 8 lie opposite each other, which CGRui::DragHandle relies on to
// find its fixed point. The rectangle (0, 0, 10, 5) has handle 1 at (5, 0) and handle 3 at (10,
// 2).
QnPoint CGRtracker::GetHandlePoint(int i) const {
  const QnRect r = rect;
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  switch (i) {
    case 0: return {r.left, r.top};
    case 1: return {cx, r.top};
    case 2: return {r.right, r.top};
    case 3: return {r.right, cy};
    case 4: return {r.right, r.bottom};
    case 5: return {cx, r.bottom};
    case 6: return {r.left, r.bottom};
    case 7: return {r.left, cy};
    default: return {0, 0};
  }
}

void CGRtracker::Draw(QnDC* dc) {
  for (int i = 0; i < 8; ++i) drawHandle(dc, GetHandlePoint(i));
}

void CGRtracker::DrawSelection(QnDC* dc) {
  QnPen oldPen = dc->selectPen(pen_);
  // The null brush keeps the picture inside the rectangle visible, and the transparent mode leaves
  // the gaps of the dotted line unpainted.
  QnBrush oldBrush = dc->selectBrush(QnBrush::null());
  int oldMode = dc->setBkMode(TRANSPARENT);
  dc->rectangle(rect);
  dc->setBkMode(oldMode);
  dc->selectPen(oldPen);
  dc->selectBrush(oldBrush);
  Draw(dc);
}

int CGRtracker::HitTest(int x, int y, int* inside) const {
  QnRect r = rect.normalized();
  r.inflate(3, 3);
  int index;
  const bool hit = r.contains(x, y) || HitTestHandle(x, y, &index, nullptr);
  if (inside) *inside = hit;
  return hit ? GR_HIT : 0;
}

bool CGRtracker::HitTestHandle(int x, int y, int* index, int* kind) const {
  for (int i = 0; i < 8; ++i)
    if (GRhandleRect(GetHandlePoint(i)).contains(x, y)) {
      if (index) *index = i;
      if (kind) *kind = KindOf(i);
      return true;
    }
  return false;
}

int CGRtracker::DragHandle(int index, int x, int y) {
  QnRect& r = rect;
  switch (index) {
    case 0: r.left = x; r.top = y; break;
    case 1: r.top = y; break;
    case 2: r.right = x; r.top = y; break;
    case 3: r.right = x; break;
    case 4: r.right = x; r.bottom = y; break;
    case 5: r.bottom = y; break;
    case 6: r.left = x; r.bottom = y; break;
    case 7: r.left = x; break;
    default: return index;
  }
  // Crossing has to be read before normalising, which swaps the sides back. Dragging handle 3 of
  // (10, 10, 20, 20) to x = 5 gives right 5 < left 10, so the rectangle becomes (5, 10, 10, 20)
  // and the drag goes on with handle 7.
  const bool xc = r.left > r.right, yc = r.top > r.bottom;
  r = r.normalized();
  return GRcrossedHandle(index, xc, yc);
}

// --- CGRui -----------------------------------------------------------------------------------------------

CGRui::~CGRui() {
  if (frame_) {
    CGRuiManager* f = frame_;
    // frame_ is cleared first so that anything RemoveUi does to this object finds it already
    // without a frame.
    frame_ = nullptr;
    f->RemoveUi(this);
  }
}

bool CGRui::IsSelected() const { return frame_ && frame_->IsSelected(this); }

void CGRui::ImageSize(int32_t* size) const {
  size[0] = size[1] = 0;
  if (model_) model_->GetImageSize(size);
}

// Without a frame the answer is (0, 0), which a caller cannot tell from a real image corner.
GRpt CGRui::ToImage(QnPoint p) const {
  GRpt out{0, 0};
  int32_t size[2];
  ImageSize(size);
  if (frame_) frame_->ScreenToImage(p.x, p.y, size[0], size[1], &out.x, &out.y);
  return out;
}

QnPoint CGRui::ToScreen(GRpt p) const {
  QnPoint out{0, 0};
  int32_t size[2];
  ImageSize(size);
  if (frame_) frame_->ImageToScreen(p.x, p.y, size[0], size[1], &out);
  return out;
}

void CGRui::invalidate() {
  if (frame_) frame_->InvalidateObject(this);
}

// Covers only the tracker's handles. An index below GetPointCount() turns negative here and yields
// (0, 0), so a class with points of its own must override this.
QnPoint CGRui::GetHandlePoint(int i) const { return tracker_.GetHandlePoint(i - GetPointCount()); }

// Paints nothing: it refreshes pen_ when the manager imposes a width, so shapes call it before
// they select pen_. A manager width of 0 imposes nothing.
void CGRui::Draw(QnDC* dc) {
  CGRmanager* m = frame_ ? frame_->Manager() : nullptr;
  if (m && m->PenWidth() != 0 && model_) {
    GRlogPen p = model_->GetPen();
    p.width = m->PenWidth();
    pen_ = GRmakePen(p);
  }
}

void CGRui::DrawSelection(QnDC* dc) {
  for (int i = 0; i < GetHandleCount(); ++i) drawHandle(dc, GetHandlePoint(i));
}

void CGRui::Offset(QnPoint delta) {
  if (!frame_ || !model_) return;
  int32_t size[2];
  ImageSize(size);
  GRpt d;
  // A delta needs its own conversion, because ToImage maps positions. When it fails, the model is
  // left unchanged.
  if (!frame_->ScreenDeltaToImage(delta, size[0], size[1], &d.x, &d.y)) return;
  model_->Offset(d);
  RebuildFromModel(0);
  model_->RefreshOtherUis(this);
}

int CGRui::HitTest(int x, int y, int* inside) const {
  int hit = 0;
  if (model_ && !model_->IsFromPresentationState()) {
    // HasRegion may build and cache the region, which a const method cannot do directly.
    auto* self = const_cast<CGRui*>(this);
    if (self->HasRegion())
      hit = region_.containsPoint(x, y) ? GR_HIT : 0;
    else
      hit = GetRect().normalized().contains(x, y) ? GR_HIT : 0;
  }
  if (inside) *inside = hit ? 1 : 0;
  return hit;
}

// The shape's points are tried before the tracker's handles, so a point lying on a tracker corner
// stays draggable. Tracker indices are shifted by n to match GetHandlePoint.
bool CGRui::HitTestHandle(int x, int y, int* index, int* kind) const {
  const int n = GetPointCount();
  for (int i = 0; i < n; ++i)
    if (GRhandleRect(GetHandlePoint(i)).contains(x, y)) {
      if (index) *index = i;
      if (kind) *kind = GR_KIND_POINT;
      return true;
    }
  int j, k;
  if (tracker_.HitTestHandle(x, y, &j, &k)) {
    if (index) *index = n + j;
    if (kind) *kind = k;
    return true;
  }
  return false;
}

bool CGRui::Intersects(const QnRect& r) const {
  auto* self = const_cast<CGRui*>(this);
  if (self->HasRegion()) return region_.intersectsRect(r.normalized());
  return CGRuiObject::Intersects(r);
}

// Handles the tracker's part of the indices by scaling the model about the opposite handle. With
// corners (10, 10) and (30, 30), pulling handle 4 to (50, 30) doubles the width; pulling it to (0,
// 30) mirrors the shape and returns handle 6, shifted by n.
int CGRui::DragHandle(int index, int x, int y) {
  const int n = GetPointCount();
  const int j = index - n;
  if (j < 0 || j > 7 || !model_ || !frame_) return index;
  const QnPoint fixedS = tracker_.GetHandlePoint((j + 4) % 8);
  QnPoint oldS = tracker_.GetHandlePoint(j);
  QnPoint newS{x, y};
  // A centre handle scales one screen axis only.
  if (j == 1 || j == 5) oldS.x = newS.x = fixedS.x;
  // Equal coordinates on the locked axis make its product below 0, which does not count as
  // crossed.
  if (j == 3 || j == 7) oldS.y = newS.y = fixedS.y;
  const bool xc = int64_t(newS.x - fixedS.x) * (oldS.x - fixedS.x) < 0;
  const bool yc = int64_t(newS.y - fixedS.y) * (oldS.y - fixedS.y) < 0;
  const int next = GRcrossedHandle(j, xc, yc);
  GRpt fixedI = ToImage(fixedS), oldI = ToImage(oldS), newI = ToImage(newS);
  // A zero-length side cannot be scaled: the shape stays as it is.
  if (oldI.x == fixedI.x && oldI.y == fixedI.y) return index;
  Rescale(fixedI, oldI, newI);
  RebuildFromModel(1);
  model_->RefreshOtherUis(this);
  return n + next;
}

QnRegion CGRui::BuildRegion() {
  if (HasRegion()) return region_;
  return QnRegion::rect(GetRect().normalized());
}

bool CGRui::Attach(CGRcore* model, CGRuiManager* frame, const GRlogPen& pen, const GRlogBrush* brush) {
  if (!CreateTools(pen, brush)) return false;
  // A placeholder until the rebuild, which needs model_ and frame_ set because it maps points
  // through both.
  tracker_.rect = {0, 0, 1, 1};
  model_ = model;
  frame_ = frame;
  RebuildFromModel(0);
  return true;
}

int CGRui::OnCreateMouse(QnWnd*, int x, int y, int phase, unsigned) {
  if (phase == GR_PHASE_MOVE) return 0;
  DragHandle(GetPointCount() + 4, x, y);
  return 1;
}

bool CGRui::SetAttributes(const GRlogPen& pen, const GRlogBrush* brush, bool redraw) {
  const bool ok = CreateTools(pen, brush);
  if (redraw) invalidate();
  return ok;
}

// The frame lets go first, with frame_ already null so that the destructor does not remove the
// object again. DeleteUi stays last because this object may not exist after it.
void CGRui::Detach() {
  if (frame_) {
    CGRuiManager* f = frame_;
    frame_ = nullptr;
    f->RemoveUi(this);
  }
  if (model_) model_->DeleteUi(this);
}

QnRect CGRui::GetPenRect() const {
  QnRect r = GetRect().normalized();
  const int w = model_ ? std::max(model_->GetPen().width, 0) : 0;
  // An odd width puts its extra pixel on the right and bottom: 3 becomes 1 and 2.
  return {r.left - w / 2, r.top - w / 2, r.right + (w - w / 2), r.bottom + (w - w / 2)};
}

void CGRui::Rescale(GRpt origin, GRpt from, GRpt to) {
  if (model_) model_->Rescale(origin, from, to);
}

// Prefers the region's box, then the box of the shape's points, then the present rectangle. An
// empty box grows by one on each side, so a level line from (0, 5) to (10, 5) gets (-1, 4, 11, 6)
// and stays visible to rectangle tests. Answers whether the rectangle changed.
bool CGRui::UpdateBoundingRect() {
  QnRect r;
  if (HasRegion() && !region_.isEmpty()) {
    r = region_.boundingBox();
  } else {
    const int n = GetPointCount();
    if (n > 0) {
      QnPoint p = GetHandlePoint(0);
      r = {p.x, p.y, p.x, p.y};
      for (int i = 1; i < n; ++i) {
        p = GetHandlePoint(i);
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
      }
    } else {
      r = tracker_.rect.normalized();
    }
  }
  if (r.isEmpty()) r.inflate(1, 1);
  const bool changed = !(r == tracker_.rect);
  tracker_.rect = r;
  return changed;
}

QnRect CGRui::InvalidArea() const { return IsSelected() ? GetRectWithHandles() : GetPenRect(); }

// --- CGRuiPoints -----------------------------------------------------------------------------------------

QnPoint CGRuiPoints::GetHandlePoint(int i) const {
  if (i >= 0 && i < static_cast<int>(pts_.size())) return pts_[i];
  return tracker_.GetHandlePoint(i - static_cast<int>(pts_.size()));
}

void CGRuiPoints::pointsFromModel() {
  pts_.clear();
  if (!model_) return;
  const int n = model_->GetPointCount();
  pts_.reserve(n);
  // pts_[i] must stay the model's point i, since DragHandle passes its index straight to SetPoint.
  for (int i = 0; i < n; ++i) {
    GRpt p;
    model_->GetPoint(i, &p, nullptr);
    pts_.push_back(ToScreen(p));
  }
}

void CGRuiPoints::RebuildFromModel(int redraw) {
  // Invalidating before and after covers the area the shape leaves and the one it moves to.
  if (redraw) invalidate();
  pointsFromModel();
  // Must come before UpdateBoundingRect, which asks HasRegion and would otherwise fit the bounds
  // to the old region.
  regionValid_ = false;
  UpdateBoundingRect();
  if (redraw) invalidate();
}

void CGRuiPoints::Draw(QnDC* dc) {
  if (!model_ || !model_->IsVisible() || pts_.empty()) return;
  CGRui::Draw(dc);
  QnPen oldPen = dc->selectPen(pen_);
  QnBrush oldBrush = dc->selectBrush(QnBrush::null());
  if (pts_.size() == 1)
    dc->rectangle(GRhandleRect(pts_[0]));
  else
    dc->polyline(pts_);
  dc->selectBrush(oldBrush);
  dc->selectPen(oldPen);
}

int CGRuiPoints::DragHandle(int index, int x, int y) {
  const int n = GetPointCount();
  if (index >= n) return CGRui::DragHandle(index, x, y);
  if (index < 0 || !model_) return index;
  // The point goes into the model and is read back, so pts_ shows what the model kept and not the
  // raw cursor position.
  model_->SetPoint(index, ToImage({x, y}));
  RebuildFromModel(1);
  model_->RefreshOtherUis(this);
  return index;
}

int CGRuiPoints::OnCreateMouse(QnWnd*, int x, int y, int phase, unsigned) {
  if (!pts_.empty()) DragHandle(static_cast<int>(pts_.size()) - 1, x, y);
  return phase == GR_PHASE_UP ? 0 : 1;
}

int CGRuiPoints::EndCreate() {
  if (pts_.size() < 2 || !frame_ || !model_) return 0;
  // A click without a drag: the last point moves one pixel so that the shape can be seen and hit.
  bool same = true;
  for (const auto& p : pts_) same = same && p.x == pts_[0].x && p.y == pts_[0].y;
  if (!same) return 0;
  const int last = static_cast<int>(pts_.size()) - 1;
  QnPoint p = pts_[last];
  // One pixel to the left, or to the right when the point is at or beyond the frame's left edge:
  // with the edge at 0, x = 40 becomes 39 and x = 0 becomes 1.
  p.x += frame_->ScreenRect().left < p.x ? -1 : 1;
  DragHandle(last, p.x, p.y);
  return 1;
}

bool CGRuiPoints::HasRegion() {
  // Built once per change of the shape or of the transform (both go through RebuildFromModel).
  if (!regionValid_) {
    QnRegion r;
    hasRegion_ = buildRegion(&r);
    region_ = hasRegion_ ? r : QnRegion();
    regionValid_ = true;
  }
  return hasRegion_;
}

bool CGRuiPoints::buildRegion(QnRegion* out) {
  if (pts_.size() < 2) return false;
  QnRegion u;
  // Joins one hexagon per segment, so the shape is picked along its line and not across its whole
  // box.
  for (size_t i = 0; i + 1 < pts_.size(); ++i) {
    QnRegion seg = GRsegmentRegion(pts_[i], pts_[i + 1]);
    QnRegion n;
    n.combine(u, seg, RGN_OR);
    u = n;
  }
  *out = u;
  return true;
}
