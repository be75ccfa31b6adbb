/*
 * Holds the geometry of the annotation shapes in image coordinates, the group that owns other
 * shapes, and the factory for them. A shape is constructed with its attributes, gets its frames
 * and first point from Init, and is then reshaped point by point or as a whole. SetPoint, Offset,
 * Scale and Rescale report through Notify, while AddPoint, RotateAbout and FlipAbout change points
 * silently and leave the refresh to their caller. Attribute setters also update the interaction
 * objects in uis_. Moves apply one border correction to a whole point set, so a shape is shifted
 * rather than bent at the image edge.
 */
#include "GRshapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "GRmanager.h"
#include "GRui.h"

namespace {

int activeOrientation(const CGRcore* c) {
  const CGRmanager* m = c->GetManager();
  return m ? m->GetActiveFrameOrientation() : 0;
}

// The value of a point toward the displayed bottom-right corner.
double towardBottomRight(GRpt p, int orientation) {
  // The larger value is nearer the corner. With signs -1, 1 the point (10, 30) scores 20 and (40,
  // 30) scores -10, so the first is preferred.
  int sx, sy;
  GRbottomRightSigns(orientation, &sx, &sy);
  return sx * p.x + sy * p.y;
}

// The per-axis correction that brings every point back into [0, size]: the largest excess beyond the
// size, or else the most negative coordinate.
GRpt correction(const GRpt* const* pts, size_t n, const int32_t* size) {
  GRpt c{0, 0};
  double excessX = 0, excessY = 0, negX = 0, negY = 0;
  for (size_t i = 0; i < n; ++i) {
    excessX = std::max(excessX, pts[i]->x - size[0]);
    excessY = std::max(excessY, pts[i]->y - size[1]);
    negX = std::min(negX, pts[i]->x);
    negY = std::min(negY, pts[i]->y);
  }
  // An excess takes precedence over a negative coordinate. With a width of 100 and x values of 95
  // and 110 the correction is 10, and subtracting it gives 85 and 100.
  c.x = excessX > 0 ? excessX : negX;
  c.y = excessY > 0 ? excessY : negY;
  return c;
}

// The vector is a copy, but its pointers lead to the caller's points, which change in place. One
// correction is subtracted from the whole set, so the distances between the points survive a move
// against the border.
void offsetAndCorrect(std::vector<GRpt*> pts, GRpt delta, const int32_t* size) {
  for (GRpt* p : pts) {
    p->x += delta.x;
    p->y += delta.y;
  }
  GRpt c = correction(pts.data(), pts.size(), size);
  for (GRpt* p : pts) {
    p->x -= c.x;
    p->y -= c.y;
  }
}

// Quarter turns with y growing downward: about (10, 10) the point (12, 10) goes to (10, 8) for
// type 1 and to (10, 12) for type 2. Other types leave it alone. The old x is saved because the
// second assignment still needs it.
void rotatePoint(GRpt& p, int type, double cx, double cy) {
  const double x = p.x, y = p.y;
  if (type == 1) {
    p.x = cx + (y - cy);
    p.y = cy - (x - cx);
  } else if (type == 2) {
    p.x = cx - (y - cy);
    p.y = cy + (x - cx);
  }
}

// Type 1 mirrors top to bottom about y = c, type 2 left to right about x = c. With c = 50 a
// coordinate of 30 becomes 70.
void flipPoint(GRpt& p, int type, double c) {
  if (type == 1) p.y = 2 * c - p.y;
  if (type == 2) p.x = 2 * c - p.x;
}

void scaleCoord(double& v, double origin, double s, double size) {
  // A factor of 0 means that the axis is kept, not collapsed. Otherwise, from origin 10 with
  // factor 2, a value of 30 becomes 50, or 40 if the image ends there. The upper limit is held at
  // 0 or more because std::clamp needs ordered limits.
  if (s == 0) return;
  v = std::clamp(origin + s * (v - origin), 0.0, std::max(size, 0.0));
}

// Rescale factors; 0 for an axis that keeps its coordinates.
GRpt rescaleFactors(GRpt origin, GRpt from, GRpt to) {
  GRpt f{0, 0};
  // A position on the origin leaves the factor at 0: from would divide by zero and to would
  // flatten the shape. Origin 0, from 10 and to 15 give 1.5; a to on the other side of the origin
  // gives a negative factor, which mirrors.
  if (from.x != origin.x && to.x != origin.x) f.x = (to.x - origin.x) / (from.x - origin.x);
  if (from.y != origin.y && to.y != origin.y) f.y = (to.y - origin.y) / (from.y - origin.y);
  return f;
}

void rescalePoint(GRpt& p, GRpt origin, GRpt f) {
  if (f.x != 0) p.x = origin.x + f.x * (p.x - origin.x);
  if (f.y != 0) p.y = origin.y + f.y * (p.y - origin.y);
}

bool boundsOf(const GRpt* p, int n, GRpt* mn, GRpt* mx) {
  // With no points the outputs stay untouched, so the result must be tested before they are read.
  if (n <= 0) return false;
  GRpt a = p[0], b = p[0];
  for (int i = 1; i < n; ++i) {
    a.x = std::min(a.x, p[i].x);
    a.y = std::min(a.y, p[i].y);
    b.x = std::max(b.x, p[i].x);
    b.y = std::max(b.y, p[i].y);
  }
  *mn = a;
  *mx = b;
  return true;
}

void setTextDefaults(GRtextData& d, GRcolor color, int points) {
  d.textColor = color;
  d.font.height = GRfontHeightForSize(points);
}

double dist(GRpt a, GRpt b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

int GRpolyTypeCode(bool freehand, bool open) {
  if (freehand) return open ? GR_FREEHAND_LINE : GR_FREEHAND;
  return open ? GR_POLYLINE : GR_POLYGON;
}

void GRbottomRightSigns(int orientation, int* sx, int* sy) {
  // The displayed x + y, written in image coordinates, for each orientation of the transform table.
  switch (orientation) {
    case 1: case 5: *sx = -1; *sy = 1; break;
    case 2: case 3: *sx = 1; *sy = -1; break;
    case 4: case 6: *sx = -1; *sy = -1; break;
    default: *sx = 1; *sy = 1; break;
  }
}

int GRbottomRightIndex(const GRpt* pts, int n, int orientation) {
  // An empty set gives -1, which must not be used as an index. On a tie the earlier point stays.
  // The points (0, 0), (10, 5), (5, 12) give index 2 with signs 1, 1 and index 1 with signs 1, -1.
  if (n <= 0) return -1;
  if (n < 2) return 0;
  int best = 0;
  double bestV = towardBottomRight(pts[0], orientation);
  for (int i = 1; i < n; ++i) {
    double v = towardBottomRight(pts[i], orientation);
    if (v > bestV) {
      bestV = v;
      best = i;
    }
  }
  return best;
}

// The negative sign follows the LOGFONT convention, where it asks for character height instead of
// cell height. 12 points at 96 pixels per inch give 12 * 96 / 72 = 16, returned as -16.
int32_t GRfontHeightForSize(int points) { return -GRmulDiv(points, GRscreenLogPixelsY(), 72); }

// --- point sets --------------------------------------------------------------------------------------

void CGRcorePointSet::SetPoint(int index, GRpt p) {
  const int n = count();
  if (n <= 0) return;
  // An index out of range moves the nearest end of the list instead of failing: index 7 on a
  // two-point shape moves point 1. The clamp needs n to be at least 1, hence the return before it.
  index = std::clamp(index, 0, n - 1);
  points()[index] = ClampToImage(p);
  Notify(geometryCode());
}

void CGRcorePointSet::Offset(GRpt delta) {
  int32_t size[2];
  GetImageSize(size);
  std::vector<GRpt*> ps;
  for (int i = 0; i < count(); ++i) ps.push_back(points() + i);
  offsetAndCorrect(ps, delta, size);
  Notify(GR_NOTIFY_OFFSET);
}

void CGRcorePointSet::Scale(GRpt origin, double sx, double sy) {
  int32_t size[2];
  GetImageSize(size);
  // Coordinates are clamped one by one, so scaling against the border can change the proportions,
  // while Offset keeps them.
  for (int i = 0; i < count(); ++i) {
    scaleCoord(points()[i].x, origin.x, sx, size[0]);
    scaleCoord(points()[i].y, origin.y, sy, size[1]);
  }
  Notify(geometryCode());
}

void CGRcorePointSet::Rescale(GRpt origin, GRpt from, GRpt to) {
  // The factors carry from onto to while origin stays fixed. The results are not clamped to the
  // image, in contrast to Scale.
  GRpt f = rescaleFactors(origin, from, to);
  for (int i = 0; i < count(); ++i) rescalePoint(points()[i], origin, f);
  Notify(geometryCode());
}

bool CGRcorePointSet::GetBounds(GRpt* mn, GRpt* mx) const { return boundsOf(points(), count(), mn, mx); }

void CGRcorePointSet::RotateAbout(int type, double cx, double cy) {
  // Neither clamps nor notifies, so that a caller can turn several shapes and refresh afterwards.
  for (int i = 0; i < count(); ++i) rotatePoint(points()[i], type, cx, cy);
}

void CGRcorePointSet::FlipAbout(int type, double c) {
  for (int i = 0; i < count(); ++i) flipPoint(points()[i], type, c);
}

void CGRcorePointSet::GetPoint(int index, GRpt* point, int32_t* imageSize) const {
  // An index out of range leaves *point as it was, so callers must stay below the point count. The
  // image size is filled in either way.
  if (index >= 0 && index < count() && point) *point = points()[index];
  if (imageSize) GetImageSize(imageSize);
}

void CGRcorePointSet::SetLineWidth(int w) {
  pen_.width = w;
  Notify(GR_NOTIFY_ATTRIBUTE);
  for (auto& [k, ui] : uis_)
    if (ui) ApplyAttributes(ui, true);
}

bool CGRcorePointSet::GetAnchor(GRpt* point) const {
  int i = GRbottomRightIndex(points(), count(), activeOrientation(this));
  if (i < 0) return false;
  *point = points()[i];
  return true;
}

// --- point ---------------------------------------------------------------------------------------------

CGRcorePoint::CGRcorePoint(GRcolor color, int width) : CGRcorePointSet(color) {
  pen_.width = width;
  brush_.style = GR_BS_NULL;
}

bool CGRcorePoint::Init(int id, CGRmanager* m, double x, double y, const GRframeIndex& key,
                        const GRframeIndexList& frames) {
  if (!CGRcore::Init(id, m, x, y, key, frames)) return false;
  p_ = ClampToImage({x, y});
  return true;
}

bool CGRcorePoint::AddPoint(GRpt p) {
  // There is a single position, so adding a point replaces it.
  p_ = ClampToImage(p);
  return true;
}

void CGRcorePoint::GetPoint(int, GRpt* point, int32_t* imageSize) const {
  if (point) *point = p_;
  if (imageSize) GetImageSize(imageSize);
}

bool CGRcorePoint::CopyFrom(const CGRcore* other) {
  if (!CGRcore::CopyFrom(other)) return false;
  p_ = static_cast<const CGRcorePoint*>(other)->p_;
  return true;
}

GRpt CGRcorePoint::GetPosition(int32_t* imageSize) const {
  if (imageSize) GetImageSize(imageSize);
  return p_;
}

// --- line and arrow ------------------------------------------------------------------------------------

CGRcoreLine::CGRcoreLine(GRcolor color, int width) : CGRcorePointSet(color) {
  pen_.width = width;
  brush_.style = GR_BS_NULL;
}

bool CGRcoreLine::Init(int id, CGRmanager* m, double x, double y, const GRframeIndex& key,
                       const GRframeIndexList& frames) {
  if (!CGRcore::Init(id, m, x, y, key, frames)) return false;
  // Both ends start at the same place; AddPoint then moves the second end and leaves the first
  // fixed.
  p_[0] = p_[1] = ClampToImage({x, y});
  return true;
}

bool CGRcoreLine::AddPoint(GRpt p) {
  p_[1] = ClampToImage(p);
  return true;
}

bool CGRcoreLine::CopyFrom(const CGRcore* other) {
  if (!CGRcore::CopyFrom(other)) return false;
  const auto* o = static_cast<const CGRcoreLine*>(other);
  p_[0] = o->p_[0];
  p_[1] = o->p_[1];
  return true;
}

bool CGRcoreLine::GetAnchor(GRpt* point) const {
  *point = p_[1];
  return true;
}

void CGRcoreLine::GetCorners(GRpt* a, GRpt* b, int32_t* imageSize) const {
  *a = p_[0];
  *b = p_[1];
  if (imageSize) GetImageSize(imageSize);
}

CGRcoreArrow::CGRcoreArrow(GRcolor color, int width, int orientation) : CGRcoreLine(color, width), orientation_(orientation) {
  brush_ = {GR_BS_SOLID, color, 0};
}

void CGRcoreArrow::SetArrowOrientation(int o) {
  orientation_ = o;
  Notify(GR_NOTIFY_ATTRIBUTE);
  // The orientation changes the drawn outline and not just pen or brush, so the interaction
  // objects are rebuilt instead of being given new attributes.
  for (auto& [k, ui] : uis_)
    if (ui) ui->RebuildFromModel(1);
}

// --- rectangle and ellipse -------------------------------------------------------------------------------

CGRcoreRect::CGRcoreRect(GRcolor color, int width) : CGRcorePointSet(color) {
  pen_.width = width;
  brush_.style = GR_BS_NULL;
}

bool CGRcoreRect::Init(int id, CGRmanager* m, double x, double y, const GRframeIndex& key,
                       const GRframeIndexList& frames) {
  if (!CGRcore::Init(id, m, x, y, key, frames)) return false;
  p_[0] = p_[1] = ClampToImage({x, y});
  return true;
}

bool CGRcoreRect::AddPoint(GRpt p) {
  p_[1] = ClampToImage(p);
  return true;
}

bool CGRcoreRect::CopyFrom(const CGRcore* other) {
  if (!CGRcore::CopyFrom(other)) return false;
  const auto* o = static_cast<const CGRcoreRect*>(other);
  p_[0] = o->p_[0];
  p_[1] = o->p_[1];
  return true;
}

bool CGRcoreRect::GetAnchor(GRpt* point) const {
  GRpt mn, mx;
  GetBounds(&mn, &mx);
  int sx, sy;
  // The two stored corners may be in either order, so the choice is made from the bounds. Signs
  // -1, 1 on the box (10, 20) to (50, 60) pick (10, 60).
  GRbottomRightSigns(activeOrientation(this), &sx, &sy);
  *point = {sx > 0 ? mx.x : mn.x, sy > 0 ? mx.y : mn.y};
  return true;
}

bool CGRcoreRect::GetRegion(GRregion* out, int* flag) const {
  out->Clear();
  int32_t l = GRround(std::min(p_[0].x, p_[1].x)), r = GRround(std::max(p_[0].x, p_[1].x));
  int32_t t = GRround(std::min(p_[0].y, p_[1].y)), b = GRround(std::max(p_[0].y, p_[1].y));
  out->AddRect(l, t, r, b);
  // The flag tells whether the rounded box still has an area. A box from x = 10.2 to x = 10.4
  // rounds to zero width and gives 0, although the call returns true.
  if (flag) *flag = (r > l && b > t) ? 1 : 0;
  return true;
}

void CGRcoreRect::SetFilled(bool on) {
  filled_ = on;
  // Just the style is switched, so the brush colour is kept for the next time the shape is filled.
  brush_.style = on ? GR_BS_SOLID : GR_BS_NULL;
  for (auto& [k, ui] : uis_)
    if (ui) ApplyAttributes(ui, true);
}

void CGRcoreRect::GetCorners(GRpt* a, GRpt* b, int32_t* imageSize) const {
  *a = p_[0];
  *b = p_[1];
  if (imageSize) GetImageSize(imageSize);
}

bool CGRcoreEllipse::CopyFrom(const CGRcore* other) {
  if (!CGRcoreRect::CopyFrom(other)) return false;
  const auto* o = static_cast<const CGRcoreEllipse*>(other);
  // The source decides whether there are axis points; without them the flag is cleared, so axes
  // held here before the copy no longer count.
  if (o->hasAxes_) {
    std::copy(o->axis_, o->axis_ + 4, axis_);
    hasAxes_ = true;
    boundsFromAxes();
  } else {
    hasAxes_ = false;
  }
  return true;
}

bool CGRcoreEllipse::GetAnchor(GRpt* point) const {
  GRpt mn, mx;
  GetBounds(&mn, &mx);
  int sx, sy;
  GRbottomRightSigns(activeOrientation(this), &sx, &sy);
  // This is the point of the ellipse at parameter 45 degrees, where the offset is half the width
  // times sqrt(2) / 2. For the box (0, 0) to (100, 40) with signs 1, 1 it is about (85.4, 34.1),
  // on the curve and not at the empty box corner.
  const double k = std::sqrt(2.0) / 4;
  *point = {(mn.x + mx.x) / 2 + sx * k * (mx.x - mn.x), (mn.y + mx.y) / 2 + sy * k * (mx.y - mn.y)};
  return true;
}

bool CGRcoreEllipse::GetRegion(GRregion* out, int* flag) const {
  out->Clear();
  int32_t l = GRround(std::min(p_[0].x, p_[1].x)), r = GRround(std::max(p_[0].x, p_[1].x));
  int32_t t = GRround(std::min(p_[0].y, p_[1].y)), b = GRround(std::max(p_[0].y, p_[1].y));
  out->AddEllipse(l, t, r, b);
  if (flag) *flag = (r > l && b > t) ? 1 : 0;
  return true;
}

void CGRcoreEllipse::SetAxisPoints(const GRpt axis[4]) {
  // Elements 0 and 1 are the ends of one axis, 2 and 3 the ends of the other. No notification is
  // sent, so the caller has to refresh the shape.
  std::copy(axis, axis + 4, axis_);
  hasAxes_ = true;
  boundsFromAxes();
}

void CGRcoreEllipse::boundsFromAxes() {
  // The centre and tilt come from the first axis, and the second contributes its length alone, as
  // it is taken to be perpendicular. With half-axes 50 and 20 and the first axis vertical, ex is
  // 20 and ey is 50.
  const GRpt c{(axis_[0].x + axis_[1].x) / 2, (axis_[0].y + axis_[1].y) / 2};
  const double a = dist(axis_[0], axis_[1]) / 2, b = dist(axis_[2], axis_[3]) / 2;
  const double t = std::atan2(axis_[1].y - axis_[0].y, axis_[1].x - axis_[0].x);
  // The parameters at which x and y reach their extremes on the rotated ellipse.
  const double tx = std::atan2(-b * std::sin(t), a * std::cos(t));
  const double ty = std::atan2(b * std::cos(t), a * std::sin(t));
  const double ex = std::abs(a * std::cos(tx) * std::cos(t) - b * std::sin(tx) * std::sin(t));
  const double ey = std::abs(a * std::cos(ty) * std::sin(t) + b * std::sin(ty) * std::cos(t));
  p_[0] = {c.x - ex, c.y - ey};
  p_[1] = {c.x + ex, c.y + ey};
}

void CGRcoreEllipse::SetPoint(int index, GRpt p) {
  hasAxes_ = false;  // a reshaped ellipse is axis-aligned
  CGRcoreRect::SetPoint(index, p);
}

void CGRcoreEllipse::Offset(GRpt delta) {
  if (!hasAxes_) return CGRcoreRect::Offset(delta);
  int32_t size[2];
  GetImageSize(size);
  // The corners are the ellipse's extent: their correction moves the axis points as well.
  GRpt corners[2] = {{p_[0].x + delta.x, p_[0].y + delta.y}, {p_[1].x + delta.x, p_[1].y + delta.y}};
  const GRpt* ptrs[2] = {&corners[0], &corners[1]};
  GRpt c = correction(ptrs, 2, size);
  for (auto& a : axis_) {
    a.x += delta.x - c.x;
    a.y += delta.y - c.y;
  }
  // While hasAxes_ is set the corners are derived values, so they are worked out again after the
  // axes move; otherwise bounds and drawn shape could drift apart.
  boundsFromAxes();
  Notify(GR_NOTIFY_OFFSET);
}

void CGRcoreEllipse::Scale(GRpt origin, double sx, double sy) {
  // Uneven factors would leave tilted axes no longer perpendicular, so the tilt is dropped and the
  // bounding box alone is scaled.
  hasAxes_ = false;
  CGRcoreRect::Scale(origin, sx, sy);
}

void CGRcoreEllipse::Rescale(GRpt origin, GRpt from, GRpt to) {
  hasAxes_ = false;
  CGRcoreRect::Rescale(origin, from, to);
}

void CGRcoreEllipse::RotateAbout(int type, double cx, double cy) {
  CGRcoreRect::RotateAbout(type, cx, cy);
  // The turned corners fully describe an ellipse without axis points. With them, the box of the
  // turned corners is replaced by one computed from the turned axes.
  if (!hasAxes_) return;
  for (auto& a : axis_) rotatePoint(a, type, cx, cy);
  boundsFromAxes();
}

void CGRcoreEllipse::FlipAbout(int type, double c) {
  CGRcoreRect::FlipAbout(type, c);
  if (!hasAxes_) return;
  for (auto& a : axis_) flipPoint(a, type, c);
  boundsFromAxes();
}

// --- text and caption -------------------------------------------------------------------------------------

CGRcoreText::CGRcoreText(GRcolor color, int textSize) : CGRcorePoint(color, 0) {
  setTextDefaults(data_, color, textSize);
}

void CGRcoreText::ApplyAttributes(CGRui* ui, bool redraw) {
  if (!ui) return;
  // The font is set first so that a redraw by the base call already uses it.
  ui->SetFont(data_.font);
  CGRcore::ApplyAttributes(ui, redraw);
}

bool CGRcoreText::CopyFrom(const CGRcore* other) {
  // The type is tested here, before the base class gets its turn, because the cast below reads
  // data_ from the source first.
  if (!other || other->GetType() != GetType()) return false;
  const auto* o = static_cast<const CGRcoreText*>(other);
  GRtextData keep = data_;
  data_ = o->data_;
  if (!CGRcorePoint::CopyFrom(other)) {
    // A failed base copy puts the old text data back, so the shape does not end up with the text
    // of another one.
    data_ = keep;
    return false;
  }
  return true;
}

void CGRcoreText::SetColor(GRcolor c) {
  data_.textColor = c;
  CGRcore::SetColor(c);
}

void CGRcoreText::SetTextSize(int size) {
  data_.font.height = GRfontHeightForSize(size);
  Notify(GR_NOTIFY_ATTRIBUTE);
  for (auto& [k, ui] : uis_)
    if (ui) ApplyAttributes(ui, true);
}

void CGRcoreText::SetText(const std::string& text) {
  data_.text = text;
  Notify(GR_NOTIFY_ATTRIBUTE);
}

CGRcoreCaptionText::CGRcoreCaptionText(GRcolor color, int textSize) : CGRcorePoly(color, 0, true) {
  setTextDefaults(data_, color, textSize);
}

void CGRcoreCaptionText::ApplyAttributes(CGRui* ui, bool redraw) {
  if (!ui) return;
  ui->SetFont(data_.font);
  CGRcore::ApplyAttributes(ui, redraw);
}

bool CGRcoreCaptionText::CopyFrom(const CGRcore* other) {
  if (!other || other->GetType() != GetType()) return false;
  const auto* o = static_cast<const CGRcoreCaptionText*>(other);
  GRtextData keep = data_;
  data_ = o->data_;
  if (!CGRcorePoly::CopyFrom(other)) {
    data_ = keep;
    return false;
  }
  return true;
}

void CGRcoreCaptionText::SetColor(GRcolor c) {
  data_.textColor = c;
  CGRcore::SetColor(c);
}

void CGRcoreCaptionText::SetTextSize(int size) {
  data_.font.height = GRfontHeightForSize(size);
  Notify(GR_NOTIFY_ATTRIBUTE);
  for (auto& [k, ui] : uis_)
    if (ui) ApplyAttributes(ui, true);
}

void CGRcoreCaptionText::SetText(const std::string& text) {
  data_.text = text;
  Notify(GR_NOTIFY_ATTRIBUTE);
}

// --- polylines -----------------------------------------------------------------------------------------

CGRcorePoly::CGRcorePoly(GRcolor color, int width, bool open) : CGRcorePointSet(color), open_(open) {
  pen_.width = width;
  brush_.style = GR_BS_NULL;
}

bool CGRcorePoly::Init(int id, CGRmanager* m, double x, double y, const GRframeIndex& key,
                       const GRframeIndexList& frames) {
  if (!CGRcore::Init(id, m, x, y, key, frames)) return false;
  // The fixed first point and the moving one.
  AddPoint({x, y});
  AddPoint({x, y});
  return true;
}

int CGRcorePoly::Notify(int code) {
  // While the flag is off, building steps go unreported. EnableNotify then sends one geometry
  // message for the finished shape instead of one per step.
  if (!notifyEnabled_) return 0;
  return CGRcore::Notify(code);
}

void CGRcorePoly::EnableNotify() {
  notifyEnabled_ = true;
  Notify(GR_NOTIFY_GEOMETRY);
}

bool CGRcorePoly::AddPoint(GRpt p) {
  // A limit of 0 or less means no limit. Callers must test the result, since a full list refuses
  // the point and stays as it was.
  if (maxPoints() > 0 && count() >= maxPoints()) return false;
  try {
    // Room is added 32 points at a time, so a long freehand stroke does not reallocate at each
    // point. If memory runs out the existing points remain.
    if (pts_.size() == pts_.capacity()) pts_.reserve(pts_.capacity() + 32);
    pts_.push_back(ClampToImage(p));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool CGRcorePoly::RemovePoint(int i) {
  // At least two points must remain, so removal works from three points upward.
  if (i < 0 || i >= count() || count() <= 2) return false;
  pts_.erase(pts_.begin() + i);
  Notify(GR_NOTIFY_GEOMETRY);
  return true;
}

bool CGRcorePoly::SetFilled(bool on) {
  // An open line has no inside, so the request is ignored for it. The return value is the state in
  // effect, not the one asked for.
  filled_ = on && !open_;
  brush_.style = filled_ ? GR_BS_SOLID : GR_BS_NULL;
  for (auto& [k, ui] : uis_)
    if (ui) ApplyAttributes(ui, true);
  return filled_;
}

bool CGRcorePoly::CopyFrom(const CGRcore* other) {
  if (!CGRcore::CopyFrom(other)) return false;
  const auto* o = static_cast<const CGRcorePoly*>(other);
  try {
    // The copy is built aside and swapped in, so running out of memory leaves the old points in
    // place. The source's capacity is taken over too, which keeps its spare room for further
    // points.
    std::vector<GRpt> copy;
    copy.reserve(o->pts_.capacity());
    copy.assign(o->pts_.begin(), o->pts_.end());
    pts_.swap(copy);
  } catch (const std::bad_alloc&) {
    return false;
  }
  open_ = o->open_;
  // A copy has its points complete, so it reports changes from now on even if the source was still
  // being built.
  notifyEnabled_ = true;
  return true;
}

bool CGRcorePoly::GetAnchor(GRpt* point) const {
  if (pts_.empty()) return false;
  *point = pts_[GRbottomRightIndex(pts_.data(), count(), activeOrientation(this))];
  return true;
}

bool CGRcorePoly::GetRegion(GRregion* out, int* flag) const {
  out->Clear();
  // An open line encloses nothing: the region stays empty, the flag is 0 and the call fails.
  if (open_) {
    if (flag) *flag = 0;
    return false;
  }
  std::vector<GRipt> ip;
  ip.reserve(pts_.size());
  for (const auto& p : pts_) ip.push_back({GRround(p.x), GRround(p.y)});
  out->AddPolygon(std::move(ip));
  int32_t l, t, r, b;
  const bool nonEmpty = out->BoundingBox(&l, &t, &r, &b);
  if (flag) *flag = nonEmpty ? 1 : 0;
  return true;
}

const std::vector<GRpt>& CGRcorePoly::GetPoints(int32_t* imageSize) const {
  // The reference leads to the live list; adding or removing points can invalidate iterators and
  // pointers taken from it.
  if (imageSize) GetImageSize(imageSize);
  return pts_;
}

CGRcoreAngle::CGRcoreAngle(GRcolor color, int width) : CGRcorePoly(color, width, true) { pts_.reserve(3); }

bool CGRcoreAngle::GetAnchor(GRpt* point) const {
  if (pts_.empty()) return false;
  *point = pts_[pts_.size() > 1 ? 1 : 0];
  return true;
}

CGRcoreFreeHand::CGRcoreFreeHand(GRcolor color, int width, bool open) : CGRcorePoly(color, width, open) {}

// --- double line and parallel lines ------------------------------------------------------------------------

CGRcoreDoubleLine::CGRcoreDoubleLine(GRcolor color, int width) : CGRcore(color) {
  pen_.width = width;
  brush_.style = GR_BS_NULL;
}

bool CGRcoreDoubleLine::Init(int id, CGRmanager* m, double x, double y, const GRframeIndex& key,
                             const GRframeIndexList& frames) {
  if (!CGRcore::Init(id, m, x, y, key, frames)) return false;
  GRpt p = ClampToImage({x, y});
  for (auto& q : p_) q = p;
  return true;
}

// Moves some of the points as one rigid set with a shared border correction. It sends no
// notification; SetPoint does that once afterwards.
void CGRcoreDoubleLine::moveGroup(std::initializer_list<int> idx, GRpt delta) {
  int32_t size[2];
  GetImageSize(size);
  std::vector<GRpt*> ps;
  for (int i : idx) ps.push_back(&p_[i]);
  offsetAndCorrect(ps, delta, size);
}

void CGRcoreDoubleLine::SetPoint(int index, GRpt p) {
  index = std::max(index, 0);
  // Points 0, 1 and 2, 3 are the two lines. Points 4 and 5 each drag their own line along: moving
  // point 4 from (20, 20) to (25, 20) shifts 0, 1 and 4 by 5. Index 6 places point 4 alone, and
  // higher ones place point 5 alone.
  if (index == 4) {
    moveGroup({0, 1, 4}, {p.x - p_[4].x, p.y - p_[4].y});
  } else if (index == 5) {
    moveGroup({2, 3, 5}, {p.x - p_[5].x, p.y - p_[5].y});
  } else if (index <= 3) {
    p_[index] = ClampToImage(p);
  } else if (index == 6) {
    p_[4] = ClampToImage(p);
  } else {
    p_[5] = ClampToImage(p);
  }
  Notify(GR_NOTIFY_GEOMETRY);
}

void CGRcoreDoubleLine::Offset(GRpt delta) {
  int32_t size[2];
  GetImageSize(size);
  std::vector<GRpt*> ps;
  // A plain shift keeps lengths and sides, so afterCarry is not needed here, unlike after scaling,
  // turning or mirroring.
  for (int i = 0; i < geometryPoints(); ++i) ps.push_back(&p_[i]);
  offsetAndCorrect(ps, delta, size);
  Notify(GR_NOTIFY_OFFSET);
}

void CGRcoreDoubleLine::Scale(GRpt origin, double sx, double sy) {
  int32_t size[2];
  GetImageSize(size);
  for (int i = 0; i < geometryPoints(); ++i) {
    scaleCoord(p_[i].x, origin.x, sx, size[0]);
    scaleCoord(p_[i].y, origin.y, sy, size[1]);
  }
  afterCarry();
  Notify(GR_NOTIFY_GEOMETRY);
}

void CGRcoreDoubleLine::Rescale(GRpt origin, GRpt from, GRpt to) {
  GRpt f = rescaleFactors(origin, from, to);
  for (int i = 0; i < geometryPoints(); ++i) rescalePoint(p_[i], origin, f);
  afterCarry();
  Notify(GR_NOTIFY_GEOMETRY);
}

// Just the four line ends count; the points from 4 on may lie outside these bounds.
bool CGRcoreDoubleLine::GetBounds(GRpt* mn, GRpt* mx) const { return boundsOf(p_, 4, mn, mx); }

void CGRcoreDoubleLine::RotateAbout(int type, double cx, double cy) {
  for (int i = 0; i < geometryPoints(); ++i) rotatePoint(p_[i], type, cx, cy);
  afterCarry();
}

void CGRcoreDoubleLine::FlipAbout(int type, double c) {
  for (int i = 0; i < geometryPoints(); ++i) flipPoint(p_[i], type, c);
  afterCarry();
}

bool CGRcoreDoubleLine::CopyFrom(const CGRcore* other) {
  if (!CGRcore::CopyFrom(other)) return false;
  const auto* o = static_cast<const CGRcoreDoubleLine*>(other);
  std::copy(o->p_, o->p_ + geometryPoints(), p_);
  return true;
}

// The number of points is fixed, so nothing can be added; points are placed with SetPoint.
bool CGRcoreDoubleLine::AddPoint(GRpt p) { return false; }

void CGRcoreDoubleLine::GetPoint(int index, GRpt* point, int32_t* imageSize) const {
  if (index >= 0 && index < GetPointCount() && point) *point = p_[index];
  if (imageSize) GetImageSize(imageSize);
}

void CGRcoreDoubleLine::SetLineWidth(int w) {
  pen_.width = w;
  Notify(GR_NOTIFY_ATTRIBUTE);
  for (auto& [k, ui] : uis_)
    if (ui) ApplyAttributes(ui, true);
}

bool CGRcoreDoubleLine::GetAnchor(GRpt* point) const {
  *point = p_[1];
  return true;
}

void CGRcoreDoubleLine::GetGeometry(GRpt* out, int32_t* imageSize) const {
  // out must have room for GetPointCount() points.
  std::copy(p_, p_ + GetPointCount(), out);
  if (imageSize) GetImageSize(imageSize);
}

namespace {

// Brings a point back into [0, W] x [0, H] along a direction.
GRpt pullAlong(GRpt p, GRpt dir, const int32_t* size) {
  if (size[0] <= 0 || size[1] <= 0) return p;  // no image yet (a copy in the copy buffer)
  const double W = std::max(size[0], 0), H = std::max(size[1], 0);
  if (p.x < 0 || p.x > W) {
    double nx = std::clamp(p.x, 0.0, W);
    // Sliding along the direction keeps the point on its line, where plain clamping would push it
    // off. In a 100 x 100 image (120, 50) with direction (2, 1) becomes (100, 40). A direction
    // without an x part cannot be followed, so x is just clamped.
    if (dir.x != 0) p.y += (nx - p.x) * dir.y / dir.x;
    p.x = nx;
  }
  if (p.y < 0 || p.y > H) {
    double ny = std::clamp(p.y, 0.0, H);
    if (dir.y != 0) p.x += (ny - p.y) * dir.x / dir.y;
    p.y = ny;
  }
  return p;
}

// Projects p onto the line through q with direction v; p unchanged for a zero direction.
GRpt project(GRpt p, GRpt q, GRpt v, double* t = nullptr) {
  const double vv = v.x * v.x + v.y * v.y;
  if (vv == 0) {
    if (t) *t = 0;
    return p;
  }
  // s counts in lengths of v: 0 at q, 1 at q + v, negative behind q. MoveConstrained uses the sign
  // to tell the sides of a line apart.
  const double s = ((p.x - q.x) * v.x + (p.y - q.y) * v.y) / vv;
  if (t) *t = s;
  return {q.x + s * v.x, q.y + s * v.y};
}

}  // namespace

CGRcoreParallelLines::CGRcoreParallelLines(GRcolor color, int width) : CGRcoreDoubleLine(color, width) {}

void CGRcoreParallelLines::SetPoint(int index, GRpt p) {
  index = std::max(index, 0);
  if (index == 4) {
    // The bar ends 6 and 7 belong to the first line and travel with it, as 8 and 9 do with the
    // second. Indices 10 and above place points 4 and 5 alone.
    moveGroup({0, 1, 4, 6, 7}, {p.x - p_[4].x, p.y - p_[4].y});
  } else if (index == 5) {
    moveGroup({2, 3, 5, 8, 9}, {p.x - p_[5].x, p.y - p_[5].y});
  } else if (index <= 9) {
    p_[index] = ClampToImage(p);
  } else if (index == 10) {
    p_[4] = ClampToImage(p);
  } else {
    p_[5] = ClampToImage(p);
  }
  Notify(GR_NOTIFY_GEOMETRY);
}

bool CGRcoreParallelLines::CopyFrom(const CGRcore* other) {
  if (!CGRcoreDoubleLine::CopyFrom(other)) return false;
  const auto* o = static_cast<const CGRcoreParallelLines*>(other);
  std::copy(o->d_, o->d_ + 4, d_);
  return true;
}

void CGRcoreParallelLines::rebuildBar(int a, int b, int e0, int e1, int k0, int k1) {
  int32_t size[2];
  GetImageSize(size);
  const GRpt u{p_[b].x - p_[a].x, p_[b].y - p_[a].y};
  const double L = std::hypot(u.x, u.y);
  if (L == 0) {
    // Without a direction there is no normal, so both bar ends collapse onto b. The lengths in d_
    // are kept, and the bar comes back once the line has a length.
    p_[e0] = p_[e1] = p_[b];
    return;
  }
  // The bar crosses the line at b, with e0 on the side of n and e1 opposite. For a = (10, 50), b =
  // (50, 50), lengths 60 and 20 in a 100 x 100 image, e0 is pulled from (50, 110) to (50, 100) and
  // e1 is (50, 30).
  const GRpt n{-u.y / L, u.x / L};
  p_[e0] = pullAlong({p_[b].x + d_[k0] * n.x, p_[b].y + d_[k0] * n.y}, n, size);
  p_[e1] = pullAlong({p_[b].x - d_[k1] * n.x, p_[b].y - d_[k1] * n.y}, n, size);
  // The lengths are read back because the border may have shortened a bar. In the example above 60
  // becomes 50, and later rebuilds start from 50.
  d_[k0] = dist(p_[e0], p_[b]);
  d_[k1] = dist(p_[e1], p_[b]);
}

void CGRcoreParallelLines::RebuildBars() {
  rebuildBar(0, 1, 6, 7, 0, 1);
  rebuildBar(2, 3, 8, 9, 2, 3);
}

void CGRcoreParallelLines::afterCarry() {
  // A mirror turns the normal around: the carried ends keep their lengths on the side they went to.
  auto fix = [&](int a, int b, int e0, int e1, int k0, int k1) {
    const GRpt u{p_[b].x - p_[a].x, p_[b].y - p_[a].y};
    const GRpt n{-u.y, u.x};
    const double s0 = (p_[e0].x - p_[b].x) * n.x + (p_[e0].y - p_[b].y) * n.y;
    const double s1 = (p_[e1].x - p_[b].x) * n.x + (p_[e1].y - p_[b].y) * n.y;
    // rebuildBar expects e0 on the side of the normal. Mirroring the line (0, 10) to (10, 10)
    // about x = 10 reverses its normal, so ends at (10, 15) and (10, 7) trade places and the
    // lengths 5 and 3 become 3 and 5.
    if (s0 < s1) std::swap(p_[e0], p_[e1]);
    d_[k0] = dist(p_[e0], p_[b]);
    d_[k1] = dist(p_[e1], p_[b]);
  };
  fix(0, 1, 6, 7, 0, 1);
  fix(2, 3, 8, 9, 2, 3);
  // Uneven scaling can tilt the carried bars, so they are set up again perpendicular to their
  // lines, using the lengths just measured.
  RebuildBars();
}

void CGRcoreParallelLines::MoveConstrained(int i, GRpt p) {
  int32_t size[2];
  GetImageSize(size);
  const GRpt u{p_[1].x - p_[0].x, p_[1].y - p_[0].y};
  auto barMove = [&](int anchor, GRpt dir, int end, int k) {
    double t = 0;
    GRpt q = project(p, p_[anchor], dir, &t);
    // For a zero direction project returns p itself, so this return must come before q is stored.
    if (dir.x == 0 && dir.y == 0) return;  // no bar on a zero-length line
    // A bar end may not cross to the other side of its line: there it stops at the anchor with
    // length 0.
    if (t < 0) q = p_[anchor];
    q = pullAlong(q, dir, size);
    p_[end] = q;
    d_[k] = dist(q, p_[anchor]);
  };
  switch (i) {
    case 1:
      p_[1] = p;
      rebuildBar(0, 1, 6, 7, 0, 1);
      break;
    case 2: {
      const GRpt dir{p_[0].x - p_[1].x, p_[0].y - p_[1].y};
      // Point 2 slides on the parallel to the first line through point 3, which keeps the lines
      // parallel. While the first line has no length, project returns p and the point moves
      // freely.
      p_[2] = pullAlong(project(p, p_[3], dir), dir, size);
      break;
    }
    case 3: {
      const GRpt dir{p_[1].x - p_[0].x, p_[1].y - p_[0].y};
      p_[3] = pullAlong(project(p, p_[2], dir), dir, size);
      rebuildBar(2, 3, 8, 9, 2, 3);
      break;
    }
    case 6: barMove(1, {-u.y, u.x}, 6, 0); break;
    case 7: barMove(1, {u.y, -u.x}, 7, 1); break;
    case 8:
    case 9: {
      const GRpt v{p_[3].x - p_[2].x, p_[3].y - p_[2].y};
      if (i == 8)
        barMove(3, {-v.y, v.x}, 8, 2);
      else
        barMove(3, {v.y, -v.x}, 9, 3);
      break;
    }
    default: break;
  }
}

void CGRcoreParallelLines::SetCreationStage(int stage) {
  if (stage == 1) {
    int32_t size[2];
    GetImageSize(size);
    // Both halves of the first bar start at a quarter of the image width, in integer division: 514
    // gives 128. The points themselves follow at the next rebuild.
    d_[0] = d_[1] = static_cast<double>(size[0] / 4);
  } else if (stage == 2) {
    const GRpt u{p_[1].x - p_[0].x, p_[1].y - p_[0].y};
    const double L = std::hypot(u.x, u.y);
    // The second bar starts with the distance of point 2 from the first line, or from point 0 if
    // that line has no length. For the line (0, 0) to (10, 0) and point 2 at (4, 7) it is 7.
    const double d = L == 0 ? dist(p_[2], p_[0])
                            : std::abs((p_[2].x - p_[0].x) * u.y - (p_[2].y - p_[0].y) * u.x) / L;
    d_[2] = d_[3] = d;
  }
}

// --- group -------------------------------------------------------------------------------------------------

CGRcoreGroup::CGRcoreGroup() : CGRcore(0x00FFFFFF) { pen_.width = 1; }

CGRcoreGroup::~CGRcoreGroup() {
  // The group owns its members. Its interaction objects go first, while the members still exist,
  // and each member leaves the list before it is deleted.
  DeleteAllUis(true);
  while (!members_.empty()) {
    CGRcore* m = members_.back();
    members_.pop_back();
    delete m;
  }
}

bool CGRcoreGroup::InitGroup(int id, CGRmanager* m, CGRcore* first) {
  // A shape with a listener is refused here and in CanAdd. On this return the group has not taken
  // first, so the caller keeps it.
  if (!first || first->GetListener()) return false;
  SetFromPresentationState(false);
  GRframeIndexList keys;
  first->GetFrameKeys(&keys);
  if (!CGRcore::Init(id, m, 0, 0, first->GetKey(), keys)) return false;
  pen_.color = first->GetPen().color;
  brush_.color = first->GetBrush().color;
  setFlag(4, first->AllFramesFlag());
  members_.push_back(first);
  // Ownership passes from the manager's list to the group. Left in both, the shape would have two
  // owners.
  if (m) m->UnlinkModel(first);
  return true;
}

bool CGRcoreGroup::CanAdd(const CGRcore* c) const {
  if (!c || c == this || c->GetListener()) return false;
  if (c->AllFramesFlag() != AllFramesFlag()) return false;
  GRframeIndexList keys;
  c->GetFrameKeys(&keys);
  // Each frame of the new member must already be one of the group's frames, and both must agree on
  // the all-frames flag. A group thus never gains frames through Add.
  return std::all_of(keys.begin(), keys.end(), [&](const GRframeIndex& k) { return BelongsTo(k); });
}

bool CGRcoreGroup::Add(CGRcore* c) {
  if (!CanAdd(c)) return false;
  members_.push_back(c);
  if (manager_) manager_->UnlinkModel(c);
  return true;
}

std::vector<CGRcore*> CGRcoreGroup::TakeMembers() {
  std::vector<CGRcore*> out;
  // The swap leaves the group empty, so its destructor deletes none of them and the caller becomes
  // their owner.
  out.swap(members_);
  return out;
}

bool CGRcoreGroup::GetBounds(GRpt* mn, GRpt* mx) const {
  bool any = false;
  for (const CGRcore* m : members_) {
    GRpt a, b;
    // Members without bounds are skipped. If none has bounds the outputs are left unset and the
    // result is false.
    if (!m->GetBounds(&a, &b)) continue;
    if (!any) {
      *mn = a;
      *mx = b;
      any = true;
    } else {
      mn->x = std::min(mn->x, a.x);
      mn->y = std::min(mn->y, a.y);
      mx->x = std::max(mx->x, b.x);
      mx->y = std::max(mx->y, b.y);
    }
  }
  return any;
}

void CGRcoreGroup::RotateAbout(int type, double cx, double cy) {
  for (CGRcore* m : members_) m->RotateAbout(type, cx, cy);
}

void CGRcoreGroup::FlipAbout(int type, double c) {
  for (CGRcore* m : members_) m->FlipAbout(type, c);
}

void CGRcoreGroup::Offset(GRpt delta) {
  // One correction for the whole group, so that the members keep their places relative to each other.
  int32_t size[2];
  GetImageSize(size);
  std::vector<GRpt> moved;
  for (const CGRcore* m : members_)
    for (int i = 0; i < m->GetPointCount(); ++i) {
      GRpt p;
      m->GetPoint(i, &p, nullptr);
      moved.push_back({p.x + delta.x, p.y + delta.y});
    }
  // The pointers are gathered in a second loop because moved may reallocate while it is still
  // growing.
  std::vector<const GRpt*> ptrs;
  for (const auto& p : moved) ptrs.push_back(&p);
  GRpt c = correction(const_cast<const GRpt* const*>(ptrs.data()), ptrs.size(), size);
  // The same corrected shift goes to each member. In an image 100 wide, points at 90 and 40
  // shifted by 20 have an excess of 10, so both move by 10, whereas separate corrections would
  // move them by 10 and 20.
  const GRpt d{delta.x - c.x, delta.y - c.y};
  for (CGRcore* m : members_) m->Offset(d);
  Notify(GR_NOTIFY_OFFSET);
}

void CGRcoreGroup::Scale(GRpt origin, double sx, double sy) {
  for (CGRcore* m : members_) m->Scale(origin, sx, sy);
  Notify(GR_NOTIFY_GEOMETRY);
}

void CGRcoreGroup::Rescale(GRpt origin, GRpt from, GRpt to) {
  GRpt f = rescaleFactors(origin, from, to);
  // Scale reads a factor of 0 as keeping the axis, just as rescalePoint does, so the factors can
  // be passed on. The members are clamped to the image on this way.
  for (CGRcore* m : members_) m->Scale(origin, f.x, f.y);
  Notify(GR_NOTIFY_GEOMETRY);
}

void CGRcoreGroup::SetColor(GRcolor c) {
  for (CGRcore* m : members_) m->SetColor(c);
  CGRcore::SetColor(c);
}

void CGRcoreGroup::SetLineWidth(int w) {
  for (CGRcore* m : members_) m->SetLineWidth(w);
}

void CGRcoreGroup::SetTextSize(int size) {
  for (CGRcore* m : members_) m->SetTextSize(size);
}

void CGRcoreGroup::SetArrowOrientation(int o) {
  for (CGRcore* m : members_) m->SetArrowOrientation(o);
}

int CGRcoreGroup::GetPointCount() const {
  int n = 0;
  for (const CGRcore* m : members_) n += m->GetPointCount();
  return n;
}

void CGRcoreGroup::GetPoint(int index, GRpt* point, int32_t* imageSize) const {
  if (imageSize) GetImageSize(imageSize);
  for (const CGRcore* m : members_) {
    if (index < m->GetPointCount()) {
      m->GetPoint(index, point, nullptr);
      return;
    }
    // Indices run through the members in order: with members of 2 and 3 points, index 3 is point 1
    // of the second. Past the last point *point stays unset.
    index -= m->GetPointCount();
  }
}

bool CGRcoreGroup::GetAnchor(GRpt* point) const {
  const int o = activeOrientation(this);
  bool any = false;
  double best = 0;
  for (const CGRcore* m : members_) {
    GRpt a;
    if (!m->GetAnchor(&a)) continue;
    // The members' anchors compete on the measure used for single points, so the group's anchor is
    // the one nearest the displayed bottom-right corner.
    double v = towardBottomRight(a, o);
    if (!any || v > best) {
      best = v;
      *point = a;
      any = true;
    }
  }
  return any;
}

bool CGRcoreGroup::GetRegion(GRregion* out, int* flag) const {
  out->Clear();
  int any = 0;
  bool made = false;
  for (const CGRcore* m : members_) {
    GRregion r;
    int f = 0;
    // A member without a region, such as an open line, adds nothing. The call succeeds if at least
    // one member has a region, and the flag is set if at least one region has an area.
    if (m->GetRegion(&r, &f)) {
      out->Join(r);
      made = true;
    }
    any |= f;
  }
  if (flag) *flag = any;
  return made;
}

void CGRcoreGroup::GetFrameKeys(GRframeIndexList* out) const {
  // An empty group answers with its own frames. Otherwise the result is the union over the
  // members, in order of first appearance and without duplicates.
  if (members_.empty()) return CGRcore::GetFrameKeys(out);
  out->clear();
  for (const CGRcore* m : members_) {
    GRframeIndexList keys;
    m->GetFrameKeys(&keys);
    for (const auto& k : keys)
      if (std::find(out->begin(), out->end(), k) == out->end()) out->push_back(k);
  }
}

bool CGRcoreGroup::CopyFrom(const CGRcore* other) {
  if (!CGRcore::CopyFrom(other)) return false;
  const auto* o = static_cast<const CGRcoreGroup*>(other);
  // A copy that has no manager yet borrows the source's one to duplicate the members; with neither
  // the copy fails.
  CGRmanager* m = manager_ ? manager_ : o->manager_;
  if (!m) return false;
  std::vector<CGRcore*> copies;
  // The members are duplicated, not shared, because each group deletes its own. On failure
  // CopyObjects has already deleted what it made.
  if (!m->CopyObjects(o->members_, &copies)) return false;
  GRframeIndexList keys;
  // The base version is named on purpose: it gives the group's own frames instead of the union
  // over members_.
  CGRcore::GetFrameKeys(&keys);
  for (CGRcore* c : copies) {
    if (!c->GetManager()) c->SetManager(manager_);
    // The copies are bound to the frames of this group, which may differ from those of the source
    // members. Without frames of its own the group leaves their binding alone.
    if (!keys.empty()) c->BindFrames(key_, keys);
    members_.push_back(c);
  }
  return true;
}

// --- factory -----------------------------------------------------------------------------------------------

CGRcore* GRnewShape(int type, GRcolor color, int width, int textSize, int arrowOrientation) {
  // The caller owns the new shape and still has to call Init, or InitGroup for a group. Text and
  // caption take the text size in place of a line width, and an unknown type gives null.
  switch (type) {
    case GR_POINT: return new CGRcorePoint(color, width);
    case GR_LINE: return new CGRcoreLine(color, width);
    case GR_DOUBLE_LINE: return new CGRcoreDoubleLine(color, width);
    case GR_PARALLEL_LINES: return new CGRcoreParallelLines(color, width);
    case GR_ARROW: return new CGRcoreArrow(color, width, arrowOrientation);
    case GR_RECT: return new CGRcoreRect(color, width);
    case GR_ELLIPSE: return new CGRcoreEllipse(color, width);
    case GR_TEXT: return new CGRcoreText(color, textSize);
    case GR_CAPTION: return new CGRcoreCaptionText(color, textSize);
    case GR_POLYLINE: return new CGRcorePoly(color, width, true);
    case GR_POLYGON: return new CGRcorePoly(color, width, false);
    case GR_ANGLE: return new CGRcoreAngle(color, width);
    case GR_FREEHAND_LINE: return new CGRcoreFreeHand(color, width, true);
    case GR_FREEHAND: return new CGRcoreFreeHand(color, width, false);
    case GR_GROUP: return new CGRcoreGroup();
    default: return nullptr;
  }
}
