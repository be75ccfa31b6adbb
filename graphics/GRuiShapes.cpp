// The interaction object each shape makes for a frame.
#include "GRuiShapes.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

#include "BAorientation.h"
#include "GREdit.h"
#include "GRframe.h"
#include "GRmanager.h"
#include "GRshapes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Owns ui until Attach succeeds; on failure it is deleted and the caller gets null.
CGRui* attachNew(CGRui* ui, CGRcore* model, CGRframe* frame, const GRlogPen& pen, const GRlogBrush* brush) {
  if (!ui->Attach(model, frame, pen, brush)) {
    delete ui;
    return nullptr;
  }
  return ui;
}

void drawHandleSquare(QnDC* dc, QnPoint p) {
  QnPen oldPen = dc->selectPen(GRhandlePen());
  QnBrush oldBrush = dc->selectBrush(GRhandleBrush());
  dc->rectangle(GRhandleRect(p));
  dc->selectPen(oldPen);
  dc->selectBrush(oldBrush);
}

QnRegion unite(const QnRegion& a, const QnRegion& b) {
  QnRegion u;
  u.combine(a, b, RGN_OR);
  return u;
}

// Right and bottom are the largest coordinates, not one past them, so one point or a level line
// gives an empty box that callers have to widen.
QnRect boxOf(const std::vector<QnPoint>& pts) {
  if (pts.empty()) return {0, 0, 0, 0};
  QnRect r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (const auto& p : pts) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  return r;
}

// Draws with the pen's colour and width, ending points included, so that outlines close.
struct PenScope {
  QnDC* dc;
  QnPen oldPen;
  QnBrush oldBrush;
  PenScope(QnDC* d, const QnPen& pen, const QnBrush& brush) : dc(d), oldPen(d->selectPen(pen)), oldBrush(d->selectBrush(brush)) {}
  // Restoring in the destructor covers early returns too, such as the one in CGRuiEllipse::Draw.
  ~PenScope() {
    dc->selectPen(oldPen);
    dc->selectBrush(oldBrush);
  }
};

// An open line in the pen, its last point set too (a line leaves out its end).
void drawOpenLine(QnDC* dc, const std::vector<QnPoint>& pts, const QnPen& pen) {
  PenScope s(dc, pen, QnBrush::null());
  dc->polyline(pts);
  // back() needs at least one point; the callers check for two before they come here.
  dc->setPixel(pts.back().x, pts.back().y, pen.color());
}

// Looks at the shape's own points only. Shapes that use it offer no tracker handles, so they are
// reshaped point by point and never scaled through their box.
bool hitPointHandle(const std::vector<QnPoint>& pts, int x, int y, int* index, int* kind) {
  for (int i = 0; i < int(pts.size()); ++i)
    if (GRhandleRect(pts[i]).contains(x, y)) {
      if (index) *index = i;
      if (kind) *kind = GR_KIND_POINT;
      return true;
    }
  return false;
}

// Moves the middle handles (points `first` and `first` + 1) of two segments to where their ends put them.
void syncSegmentMiddles(CGRcoreDoubleLine* d, int first) {
  // The ends are P(0) to P(3) and the stored middles P(4) and P(5), while `first` is the index
  // SetPoint takes for the first middle. Ends (0, 0) and (10, 4) give (5, 2). A middle already in
  // place is not written again.
  if (!d) return;
  const GRpt m0{(d->P(0).x + d->P(1).x) / 2, (d->P(0).y + d->P(1).y) / 2};
  const GRpt m1{(d->P(2).x + d->P(3).x) / 2, (d->P(2).y + d->P(3).y) / 2};
  if (!(m0 == d->P(4))) d->SetPoint(first, m0);
  if (!(m1 == d->P(5))) d->SetPoint(first + 1, m1);
}

// Creation of two segments in three stages: the first drag, the press that starts the second, its drag.
// Answers 1 while creation goes on, 0 once the last release ends it.
template <class DragFirst, class StartSecond, class DragSecond, class Rebuild>
int createTwoSegments(int& stage, int phase, DragFirst dragFirst, StartSecond startSecond, DragSecond dragSecond,
                      Rebuild rebuild) {
  // `stage` is the caller's member, so it carries over from one mouse call to the next. The
  // release that ends the first drag changes only the stage: the segment keeps the position of the
  // last call before it.
  switch (stage) {
    case 0:
      if (phase == GR_PHASE_UP) {
        stage = 1;
        return 1;
      }
      dragFirst();
      break;
    case 1:
      // Moves and releases between the two segments are swallowed here while creation stays open.
      if (phase != GR_PHASE_DOWN) return 1;
      startSecond();
      stage = 2;
      break;
    default:
      // Unlike the first release, this one still drags, so the second segment ends where the
      // button was let go.
      dragSecond();
      if (phase == GR_PHASE_UP) {
        stage = 3;
        rebuild();
        return 0;
      }
      break;
  }
  rebuild();
  return 1;
}

}  // namespace

QnFont GRscaledFont(const GRlogFont& f, const CGRuiManager* frame, const CGRcore* model) {
  // Stays 1 without a frame or model, or when either height is not positive, so the font then
  // keeps its nominal size.
  double zoom = 1.0;
  if (frame && model) {
    int32_t size[2];
    model->GetImageSize(size);
    const bool swap = BAorientation(static_cast<uint8_t>(frame->Orientation())).swapsAxes();
    // With the axes swapped, the image's width is what runs down the screen, so that is the side
    // to compare with the frame's height.
    const int shownHeight = swap ? size[0] : size[1];
    if (shownHeight > 0 && frame->ScreenRect().height() > 0) zoom = double(frame->ScreenRect().height()) / shownHeight;
  }
  // The text follows the zoom so that it keeps to its box, but stays readable: a fitted large image
  // (zoom 0.2) would shrink a label to a few pixels, and a small one shown large would fill the tile.
  const int nominal = std::max(1, std::abs(f.height));
  // For a nominal 16 the limits are 10 and 32: zoom 0.2 asks for 3 pixels and gets 10, zoom 3 asks
  // for 48 and gets 32. A nominal below 10 is never shrunk, because low is then the nominal
  // itself.
  const int low = std::min(nominal, std::max(10, nominal / 2)), high = std::min(200, std::max(low, nominal * 2));
  const int px = std::clamp(static_cast<int>(std::lround(nominal * zoom)), low, high);
  // The minus sign marks px as a character height in pixels, as in GRlogFont.
  return QnFont(QString::fromStdString(f.face), -px, f.weight, f.italic);
}

QSize GRmeasureText(const QString& text, const QnFont& font) {
  // Fractional advances rounded up (and a pixel for the last glyph's overhang): a box of the rounded
  // advance alone makes the word break push the last word ("mm") out of the box.
  QFontMetricsF fm(font.toQFont());
  double w = 0;
  int h = 0;
  // Splitting an empty text still gives one empty line, so the result is one line high and 1 pixel
  // wide and the box does not vanish.
  for (const QString& line : text.split('\n')) {
    w = std::max(w, fm.horizontalAdvance(line));
    h += int(std::ceil(fm.height()));
  }
  return {int(std::ceil(w)) + 1, h};
}

// --- line ----------------------------------------------------------------------------------------------------

bool CGRuiLine::HitTestHandle(int x, int y, int* index, int* kind) const {
  return hitPointHandle(pts_, x, y, index, kind);
}

void CGRuiLine::DrawSelection(QnDC* dc) {
  for (const auto& p : pts_) drawHandleSquare(dc, p);
}

void CGRuiLine::Draw(QnDC* dc) {
  if (!model_ || !model_->IsVisible() || pts_.size() < 2) return;
  CGRui::Draw(dc);
  drawOpenLine(dc, pts_, pen_);
}

// --- arrow ---------------------------------------------------------------------------------------------------

int CGRuiArrow::TipIndex() const {
  // Orientation 1 puts the tip at point 0. Any other value, or a model that is not an arrow, puts
  // it at point 1.
  const auto* a = dynamic_cast<const CGRcoreArrow*>(model_);
  return a && a->GetArrowOrientation() == 1 ? 0 : 1;
}

void CGRuiArrow::pointsFromModel() {
  CGRuiPoints::pointsFromModel();
  // The outline has to be ready when pointsFromModel returns, because the rebuild goes on to
  // UpdateBoundingRect, which reads outline_.
  buildOutline();
}

void CGRuiArrow::buildOutline() {
  outline_.clear();
  if (pts_.size() < 2) return;
  QnPoint tip = pts_[TipIndex()], tail = pts_[1 - TipIndex()];
  // The extra pixel also gives atan2 a direction to work with: the tail lies to the right and
  // theta is 0.
  if (tip.x == tail.x && tip.y == tail.y) tail.x += 1;  // a zero-length arrow is one pixel long
  const double theta = std::atan2(double(tail.y - tip.y), double(tail.x - tip.x));
  // Measured from the middle of the tip's pixel; each point is the pixel that holds it.
  auto at = [&](double angle, double len) {
    return QnPoint{static_cast<int32_t>(std::floor(tip.x + 0.5 + len * std::cos(angle))),
                   static_cast<int32_t>(std::floor(tip.y + 0.5 + len * std::sin(angle)))};
  };
  // Order: tip, barb, notch, barb, tip, tail. Other methods pick points out by these positions, so
  // it must not change. The notch lies on the shaft at half the head's length: tip (10, 10), a
  // tail straight to the right and a length of 20 put it at (20, 10).
  outline_ = {tip, at(theta + halfAngle_, headLength_), at(theta, headLength_ / 2.0), at(theta - halfAngle_, headLength_),
              tip, tail};
}

void CGRuiArrow::Draw(QnDC* dc) {
  if (!model_ || !model_->IsVisible() || outline_.size() < 6) return;
  CGRui::Draw(dc);
  PenScope s(dc, pen_, hasBrush_ ? brush_ : QnBrush::null());
  // The polygon closes itself from the tail back to the tip, along the shaft it has just drawn.
  dc->polygon(outline_);
  dc->setPixel(outline_.back().x, outline_.back().y, pen_.color());
}

bool CGRuiArrow::buildRegion(QnRegion* out) {
  // outline_ is either empty or has its six points, so this also covers an arrow with fewer than
  // two model points.
  if (outline_.size() < 6) return false;
  // The head and the shaft, with the shaft's hexagon so that a thin arrow can be picked.
  *out = unite(QnRegion::polygon({outline_[1], outline_[0], outline_[3], outline_[5]}, ALTERNATE),
               GRsegmentRegion(outline_[0], outline_[5]));
  return true;
}

bool CGRuiArrow::UpdateBoundingRect() {
  // The bounds come from the outline and not from the region, and are widened by the pen, with the
  // odd pixel on the right and bottom.
  QnRect r = boxOf(outline_);
  const int w = model_ ? std::max(model_->GetPen().width, 0) : 0;
  r = {r.left - w / 2, r.top - w / 2, r.right + (w - w / 2), r.bottom + (w - w / 2)};
  if (r.isEmpty()) r.inflate(1, 1);
  const bool changed = !(r == tracker_.rect);
  tracker_.rect = r;
  // Builds the region now if the rebuild marked it stale, so it is ready along with the bounds.
  HasRegion();
  return changed;
}

// --- polygons and polylines ------------------------------------------------------------------------------------

bool CGRuiPoly::buildRegion(QnRegion* out) {
  const QnRect box = boxOf(pts_);
  // A box under 3 pixels in either direction is picked as a rectangle, since so thin a polygon
  // would hold hardly any pixels. This comes before the two-point case, so a level line from (0,
  // 5) to (10, 5) gets (-1, 4, 11, 6) and no hexagon.
  if (pts_.size() < 2 || box.width() < 3 || box.height() < 3) {
    QnRect r = box;
    if (r.isEmpty()) r.inflate(1, 1);
    *out = QnRegion::rect(r);
    return true;
  }
  if (pts_.size() == 2) {
    *out = GRsegmentRegion(pts_[0], pts_[1]);
    return true;
  }
  if (closedShape()) {
    *out = QnRegion::polygon(pts_, ALTERNATE);
    return true;
  }
  // An open shape is picked along its segments, not in the space they surround.
  return CGRuiPoints::buildRegion(out);
}

void CGRuiPoly::Draw(QnDC* dc) {
  if (!model_ || !model_->IsVisible() || pts_.empty()) return;
  CGRui::Draw(dc);
  PenScope s(dc, pen_, hasBrush_ ? brush_ : QnBrush::null());
  // The same fill rule as the polygon region, so the holes of a self-crossing outline are neither
  // painted nor hit.
  int old = dc->setPolyFillMode(ALTERNATE);
  if (pts_.size() >= 3)
    dc->polygon(pts_);
  else
    dc->polyline(pts_);
  dc->setPolyFillMode(old);
}

void CGRuiPolyLine::Draw(QnDC* dc) {
  if (!model_ || !model_->IsVisible() || pts_.size() < 2) return;
  CGRui::Draw(dc);
  drawOpenLine(dc, pts_, pen_);
}

bool CGRuiPoly::AppendPoint(QnPoint p) {
  // When the model refuses the point, nothing is rebuilt and pts_ keeps its length.
  if (!model_ || !model_->AddPoint(ToImage(p))) return false;
  RebuildFromModel(1);
  return true;
}

int CGRuiPoly::OnCreateMouse(QnWnd*, int x, int y, int phase, unsigned) {
  // The last point is the one that follows the cursor. The index is taken before AppendPoint, so
  // on a press it names the point being fixed: with points 0 and 1, the press fixes 1 and adds 2,
  // which later moves then drag.
  const int last = GetPointCount() - 1;
  if (last < 0) return 0;
  auto progress = [this] {
    if (model_ && model_->GetListener()) model_->GetListener()->OnCreationProgress(model_);
  };
  switch (phase) {
    case GR_PHASE_DOWN:
      DragHandle(last, x, y);  // the moving point stays here
      AppendPoint({x, y});     // and a new one follows the cursor
      progress();
      return 1;
    case GR_PHASE_MOVE:
    case GR_PHASE_UP:
      DragHandle(last, x, y);
      progress();
      return 1;
    case GR_PHASE_DBLCLK:
      if (auto* poly = dynamic_cast<CGRcorePoly*>(model_)) {
        // The press before a double click has already fixed a point and added another to follow
        // the cursor, and that extra one goes here.
        poly->RemovePoint(last);  // the rubber point
        RebuildFromModel(1);
        progress();
      }
      return 0;
    default: return 1;
  }
}

int CGRuiPoly::EndCreate() {
  // Notification is switched on before the base call, which may still move the last point by a
  // pixel.
  if (auto* poly = dynamic_cast<CGRcorePoly*>(model_); poly && !poly->NotifyEnabled()) poly->EnableNotify();
  return CGRuiPoints::EndCreate();
}

bool CGRuiAngle::HitTestHandle(int x, int y, int* index, int* kind) const {
  return hitPointHandle(pts_, x, y, index, kind);
}

void CGRuiAngle::DrawSelection(QnDC* dc) {
  for (const auto& p : pts_) drawHandleSquare(dc, p);
}

int CGRuiAngle::OnCreateMouse(QnWnd* view, int x, int y, int phase, unsigned flags) {
  // With three points present a press finishes the angle, where the polygon's own handling would
  // add a fourth.
  if (phase == GR_PHASE_DOWN && GetPointCount() >= 3) {
    DragHandle(2, x, y);  // the third point is placed: done
    return 0;
  }
  // Kept away from CGRuiPoly, whose double click removes the last point. With fewer than three
  // points it is ignored and creation goes on.
  if (phase == GR_PHASE_DBLCLK) return GetPointCount() >= 3 ? (DragHandle(2, x, y), 0) : 1;
  return CGRuiPoly::OnCreateMouse(view, x, y, phase, flags);
}

void CGRuiFreeHand::DrawSelection(QnDC* dc) {
  // Draws the tracker's eight handles only; a traced line would otherwise be covered by a handle
  // for each of its points.
  for (int i = 0; i < 8; ++i) drawHandleSquare(dc, tracker_.GetHandlePoint(i));
}

int CGRuiFreeHand::OnCreateMouse(QnWnd*, int x, int y, int phase, unsigned flags) {
  const int last = GetPointCount() - 1;
  if (last < 0) return 0;
  switch (phase) {
    case GR_PHASE_DOWN: AppendPoint({x, y}); return 1;
    case GR_PHASE_MOVE:
      // While bit 0 of flags is set, each move to a new pixel adds a point. The first move without
      // it places the last point and ends creation, so the release itself just answers 1.
      if (flags & 1) {
        const QnPoint& p = pts_[last];
        // p refers into pts_, which AppendPoint rebuilds, so it must not be used after that call.
        if (p.x != x || p.y != y) AppendPoint({x, y});
        return 1;
      }
      DragHandle(last, x, y);
      if (auto* f = dynamic_cast<CGRframe*>(frame_)) f->EndCreationNow();
      return 0;
    case GR_PHASE_UP: return 1;
    case GR_PHASE_DBLCLK: return 0;
    default: return 1;
  }
}

void CGRuiFreeHandLine::Draw(QnDC* dc) {
  if (!model_ || !model_->IsVisible() || pts_.size() < 2) return;
  CGRui::Draw(dc);
  drawOpenLine(dc, pts_, pen_);
}

// --- caption -------------------------------------------------------------------------------------------------------

bool CGRuiCaptionText::AttachWithFont(CGRcore* model, CGRuiManager* frame, const GRlogPen& pen, const GRlogBrush* brush,
                                      const GRlogFont& font) {
  // The font comes first because Attach rebuilds the object, and the rebuild measures the text
  // with it.
  logFont_ = font;
  return Attach(model, frame, pen, brush);
}

void CGRuiCaptionText::pointsFromModel() {
  CGRuiPolyLine::pointsFromModel();
  // Cleared first, so a model that is no caption or has no points does not keep an old text box.
  textRect_ = {0, 0, 0, 0};
  const auto* cap = dynamic_cast<const CGRcoreCaptionText*>(model_);
  if (!cap || pts_.empty()) return;
  // The caption's text stands at the end of its leader.
  const QSize sz = GRmeasureText(QString::fromStdString(cap->GetText()), GRscaledFont(logFont_, frame_, model_));
  const QnPoint p = pts_.back();
  // Starts 2 pixels right of the leader's end and is centred on it vertically. An end at (100, 50)
  // with a text of 40 by 15 gives (102, 43, 142, 58); adding the full height to the top keeps odd
  // heights exact.
  textRect_ = {p.x + 2, p.y - sz.height() / 2, p.x + 2 + sz.width(), p.y - sz.height() / 2 + sz.height()};
}

bool CGRuiCaptionText::buildRegion(QnRegion* out) {
  QnRegion r;
  if (!CGRuiPolyLine::buildRegion(&r)) r = QnRegion();
  // With the text joined in, a click on the words picks the caption just as one on the leader
  // does.
  if (!textRect_.isEmpty()) r = unite(r, QnRegion::rect(textRect_));
  *out = r;
  return true;
}

void CGRuiCaptionText::Draw(QnDC* dc) {
  CGRuiPolyLine::Draw(dc);
  const auto* cap = dynamic_cast<const CGRcoreCaptionText*>(model_);
  // Visibility is tested again because the early return in CGRuiPolyLine::Draw ends that call
  // only, not this one.
  if (!cap || !model_->IsVisible() || textRect_.isEmpty()) return;
  QnFont old = dc->selectFont(GRscaledFont(logFont_, frame_, model_));
  int oldMode = dc->setBkMode(TRANSPARENT);
  QColor oldColor = dc->setTextColor(GRtoQColor(cap->Data().textColor));
  QnRect r = textRect_;
  // The box was measured from these very lines, so no word break is asked for. DT_NOPREFIX shows
  // an ampersand as it is.
  dc->drawText(QString::fromStdString(cap->GetText()), r, DT_NOPREFIX | DT_EXPANDTABS | DT_NOCLIP);
  dc->setTextColor(oldColor);
  dc->setBkMode(oldMode);
  dc->selectFont(old);
}

// --- rectangle and ellipse ------------------------------------------------------------------------------------------

QnRect CGRuiRect::corners() const { return QnRect{a_.x, a_.y, b_.x, b_.y}.normalized(); }

void CGRuiRect::RebuildFromModel(int redraw) {
  if (redraw) invalidate();
  // With fewer than two points the corners of the last rebuild stay in place.
  if (model_ && model_->GetPointCount() >= 2) {
    GRpt p, q;
    model_->GetPoint(0, &p, nullptr);
    model_->GetPoint(1, &q, nullptr);
    a_ = ToScreen(p);
    b_ = ToScreen(q);
    // Which corner the first point is, after normalising: 0 top-left, 2 top-right, 4 bottom-right, 6 bottom-left.
    const bool right = a_.x > b_.x, bottom = a_.y > b_.y;
    // With a_ at (30, 10) and b_ at (10, 40) the first point is right but not at the bottom, which
    // gives 2.
    corner_ = bottom ? (right ? 4 : 6) : (right ? 2 : 0);
  }
  UpdateBoundingRect();
  if (redraw) invalidate();
}

bool CGRuiRect::UpdateBoundingRect() {
  QnRect r = corners();
  // Only the axis with no extent is widened: (10, 10, 10, 30) becomes (9, 10, 11, 30), which keeps
  // its height.
  if (r.isEmpty()) r.inflate(r.width() == 0 ? 1 : 0, r.height() == 0 ? 1 : 0);
  const bool changed = !(r == tracker_.rect);
  tracker_.rect = r;
  return changed;
}

// Changes the tracker rectangle alone. a_, b_ and the model stay as they are, so the next rebuild
// replaces what is set here.
bool CGRuiRect::SetBounds(const QnRect& r) {
  const QnRect n = r.normalized();
  if (n == tracker_.rect) return false;
  tracker_.rect = n;
  return true;
}

void CGRuiRect::Draw(QnDC* dc) {
  if (!model_ || !model_->IsVisible()) return;
  CGRui::Draw(dc);
  PenScope s(dc, pen_, hasBrush_ ? brush_ : QnBrush::null());
  const QnRect r = corners();
  // The right and bottom sides passed to the context are exclusive, so one is added to put the
  // outline on the corner pixels themselves.
  dc->rectangle({r.left, r.top, r.right + 1, r.bottom + 1});
}

int CGRuiRect::OnCreateMouse(QnWnd*, int x, int y, int phase, unsigned) {
  // The corner opposite the first one follows the cursor.
  if (!model_) return 0;
  // Point 0 stays where creation began and is not written here. A drag past it needs no special
  // case, since corners() normalises.
  model_->SetPoint(1, ToImage({x, y}));
  RebuildFromModel(1);
  model_->RefreshOtherUis(this);
  return phase == GR_PHASE_UP ? 0 : 1;
}

int CGRuiRect::EndCreate() {
  if (!model_ || !frame_) return 0;
  QnPoint b = b_;
  bool grew = false;
  // An empty rectangle grows 2 pixels, away from the frame's top-left edge when there is room.
  const QnRect sr = frame_->ScreenRect();
  // Each axis is judged alone, so a level drag gains height only. With the frame's right edge at
  // 60, x = 50 grows to 52, while x = 59 has no room and goes to 57.
  if (a_.x == b_.x) {
    b.x += (b.x + 2 < sr.right) ? 2 : -2;
    grew = true;
  }
  if (a_.y == b_.y) {
    b.y += (b.y + 2 < sr.bottom) ? 2 : -2;
    grew = true;
  }
  if (!grew) return 0;
  model_->SetPoint(1, ToImage(b));
  RebuildFromModel(1);
  model_->RefreshOtherUis(this);
  return 1;
}

void CGRuiEllipse::RebuildFromModel(int redraw) {
  if (redraw) invalidate();
  axisOutline_.clear();
  const auto* e = dynamic_cast<const CGRcoreEllipse*>(model_);
  if (e && e->HasAxes()) {
    const GRpt* ax = e->GetAxisPoints();
    axisScreen_.resize(4);
    for (int i = 0; i < 4; ++i) axisScreen_[i] = ToScreen(ax[i]);
    // Stepped by one degree: centre + u cos t + v sin t, u and v the half axes as shown.
    const double cx = (axisScreen_[0].x + axisScreen_[1].x) / 2.0, cy = (axisScreen_[0].y + axisScreen_[1].y) / 2.0;
    // (ux, uy) runs from the centre to axis point 1, and (vx, vy) from the second axis's own
    // middle to point 3. Axes (0, 50)-(100, 50) and (50, 30)-(50, 70) give u = (50, 0) and v = (0,
    // 20), so 0 degrees falls on (100, 50) and 90 on (50, 70). Turned axes need no extra step.
    const double ux = axisScreen_[1].x - cx, uy = axisScreen_[1].y - cy;
    const double mx = (axisScreen_[2].x + axisScreen_[3].x) / 2.0, my = (axisScreen_[2].y + axisScreen_[3].y) / 2.0;
    const double vx = axisScreen_[3].x - mx, vy = axisScreen_[3].y - my;
    for (int d = 0; d <= 360; ++d) {
      const double t = d * kPi / 180;
      axisOutline_.push_back({static_cast<int32_t>(std::lround(cx + ux * std::cos(t) + vx * std::sin(t))),
                              static_cast<int32_t>(std::lround(cy + uy * std::cos(t) + vy * std::sin(t)))});
    }
  }
  regionValid_ = false;
  // Called with 0 because this method already invalidates on both sides of the change.
  CGRuiRect::RebuildFromModel(0);
  if (redraw) invalidate();
}

bool CGRuiEllipse::HasRegion() {
  if (!regionValid_) {
    const QnRect r = corners();
    // Without axes the ellipse fills the corner box; with them the stepped outline is the shape,
    // so hits follow its tilt.
    region_ = axisOutline_.empty() ? QnRegion::ellipse(r)
                                   : QnRegion::polygon(axisOutline_, ALTERNATE);
    regionValid_ = true;
  }
  return true;
}

void CGRuiEllipse::Draw(QnDC* dc) {
  if (!model_ || !model_->IsVisible()) return;
  CGRui::Draw(dc);
  PenScope s(dc, pen_, hasBrush_ ? brush_ : QnBrush::null());
  if (!axisOutline_.empty()) {
    dc->polygon(axisOutline_);
    return;
  }
  dc->ellipse(corners());
}

// --- double line and parallel lines ------------------------------------------------------------------------------------

bool CGRuiDoubleLine::HitTestHandle(int x, int y, int* index, int* kind) const {
  return hitPointHandle(pts_, x, y, index, kind);
}

void CGRuiDoubleLine::DrawSelection(QnDC* dc) {
  for (const auto& p : pts_) drawHandleSquare(dc, p);
}

void CGRuiDoubleLine::Draw(QnDC* dc) {
  if (!model_ || !model_->IsVisible()) return;
  CGRui::Draw(dc);
  PenScope s(dc, pen_, QnBrush::null());
  for (auto [a, b] : segments()) {
    // Skips a segment whose second point is not in pts_.
    if (b >= int(pts_.size())) continue;
    dc->moveTo(pts_[a].x, pts_[a].y);
    dc->lineTo(pts_[b].x, pts_[b].y);
    // lineTo leaves out its last pixel, so that one is set by hand.
    dc->setPixel(pts_[b].x, pts_[b].y, pen_.color());
  }
}

bool CGRuiDoubleLine::buildRegion(QnRegion* out) {
  QnRegion r;
  for (auto [a, b] : segments())
    if (b < int(pts_.size())) r = unite(r, GRsegmentRegion(pts_[a], pts_[b]));
  *out = r;
  // True even when no segment was found. The region is then empty, and CGRui::UpdateBoundingRect
  // falls back on the points.
  return true;
}

void CGRuiDoubleLine::syncMiddles() { syncSegmentMiddles(dynamic_cast<CGRcoreDoubleLine*>(model_), 6); }

// The same midpoints as for the double line, but SetPoint is given 10 and 11 where the other
// passes 6 and 7.
void CGRuiParallelLines::syncMiddles() { syncSegmentMiddles(dynamic_cast<CGRcoreDoubleLine*>(model_), 10); }

bool CGRuiDoubleLine::UpdateBoundingRect() {
  // The middle handles follow the segments as shown.
  if (model_ && !pts_.empty()) {
    // This may write to the model after pts_ was read from it, so screen points 4 and 5 are
    // fetched once more below.
    syncMiddles();
    GRpt p;
    for (int i : {4, 5})
      if (i < int(pts_.size())) {
        model_->GetPoint(i, &p, nullptr);
        pts_[i] = ToScreen(p);
      }
  }
  // Has to precede the base call, which rebuilds the region on demand and takes its box as the
  // bounds.
  regionChanged();
  return CGRuiPoints::UpdateBoundingRect();
}

int CGRuiDoubleLine::DragHandle(int index, int x, int y) {
  // Tracker indices are turned away here and not passed on to the scaling in CGRui::DragHandle.
  if (index < 0 || index >= GetPointCount() || !model_) return index;
  model_->SetPoint(index, ToImage({x, y}));
  RebuildFromModel(1);
  model_->RefreshOtherUis(this);
  return index;
}

int CGRuiDoubleLine::OnCreateMouse(QnWnd*, int x, int y, int phase, unsigned) {
  if (!model_) return 0;
  const GRpt p = ToImage({x, y});
  // Point 3 follows the cursor in each of the stages, point 1 only during the first drag, and
  // point 2 is set once, by the press that opens the second segment.
  return createTwoSegments(
      stage_, phase,
      [&] {
        model_->SetPoint(1, p);  // the first state drags the ends of both segments
        model_->SetPoint(3, p);
      },
      [&] {
        model_->SetPoint(2, p);
        model_->SetPoint(3, p);
      },
      [&] { model_->SetPoint(3, p); }, [&] { RebuildFromModel(1); });
}

// Replaces the one-pixel nudge of CGRuiPoints, which would drag the last entry of pts_, and that
// need not be the end of a segment.
int CGRuiDoubleLine::EndCreate() { return 0; }

CGRcoreParallelLines* CGRuiParallelLines::lines() const { return dynamic_cast<CGRcoreParallelLines*>(model_); }

int CGRuiParallelLines::DragHandle(int index, int x, int y) {
  CGRcoreParallelLines* pl = lines();
  if (!pl || index < 0 || index >= GetPointCount()) return index;
  const GRpt p = ToImage({x, y});
  // Points 0, 4 and 5 go to the model as they are. The others pass through MoveConstrained, so
  // after the rebuild such a handle may lie away from the cursor.
  if (index == 0 || index == 4 || index == 5)
    pl->SetPoint(index, p);
  else
    pl->MoveConstrained(index, p);
  RebuildFromModel(1);
  model_->RefreshOtherUis(this);
  return index;
}

int CGRuiParallelLines::OnCreateMouse(QnWnd*, int x, int y, int phase, unsigned) {
  CGRcoreParallelLines* pl = lines();
  if (!pl) return 0;
  const GRpt p = ToImage({x, y});
  return createTwoSegments(
      stage_, phase,
      [&] {
        // The stage is passed on before the constrained move, so the model already knows which
        // segment is being drawn.
        pl->SetCreationStage(1);
        pl->MoveConstrained(1, p);
        pl->SetPoint(3, p);
      },
      [&] {
        pl->SetPoint(2, p);
        pl->SetPoint(3, p);
      },
      [&] {
        pl->SetCreationStage(2);
        pl->MoveConstrained(3, p);
      },
      [&] { RebuildFromModel(1); });
}

// --- text ---------------------------------------------------------------------------------------------------------------

CGRuiText::~CGRuiText() {
  if (editor_) {
    CGREdit* e = editor_;
    // editor_ is cleared before Abandon, so a call back into this object finds no editor to close.
    editor_ = nullptr;
    e->Abandon();
  }
}

CGRcoreText* CGRuiText::text() const { return dynamic_cast<CGRcoreText*>(model_); }

QnFont CGRuiText::Font() const { return GRscaledFont(logFont_, frame_, model_); }

QSize CGRuiText::MeasureText() const {
  const CGRcoreText* t = text();
  return t ? GRmeasureText(QString::fromStdString(t->GetText()), Font()) : QSize();
}

bool CGRuiText::SetBox(const QnRect& r) {
  const QnRect n = r.normalized();
  if (n == tracker_.rect) return false;
  tracker_.rect = n;
  return true;
}

void CGRuiText::RebuildFromModel(int redraw) {
  CGRcoreText* t = text();
  if (!t) return;
  if (redraw) invalidate();
  const QnPoint p = ToScreen(t->GetPosition());
  // A reference into the model: the measured size written below is stored there, not just used for
  // this screen box.
  GRtextData& d = t->Data();
  if (d.textFlags & 1) {
    // A text that sizes itself gets the box of its measured lines.
    const QSize sz = MeasureText();
    d.boxWidth = sz.width();
    d.boxHeight = sz.height();
  }
  QnRect box{p.x, p.y, p.x + d.boxWidth, p.y + d.boxHeight};
  if (d.textFlags & 1) {
    // A self-sizing text is shown 3 pixels right of and below its model position, which itself is
    // not changed.
    box.offset(3, 3);
    if (frame_) {
      // Kept in the image: moved left and up only.
      const QnRect ir = frame_->ImageRect().normalized();
      // With the image's right edge at 200, a box from 180 to 230 moves by 199 - 230 = -31 and
      // ends up at 149 to 199.
      if (box.right > ir.right - 1) box.offset(ir.right - 1 - box.right, 0);
      if (box.bottom > ir.bottom - 1) box.offset(0, ir.bottom - 1 - box.bottom);
    }
  }
  SetBox(box);
  laidOut_ = true;
  if (redraw) invalidate();
}

void CGRuiText::Draw(QnDC* dc) {
  CGRcoreText* t = text();
  // Nothing is painted while the editor is open, so the text does not show twice.
  if (!t || !t->IsVisible() || editorOpen_) return;
  CGRui::Draw(dc);
  QnFont old = dc->selectFont(Font());
  int oldMode = dc->setBkMode(TRANSPARENT);
  QColor oldColor = dc->setTextColor(GRtoQColor(t->Data().textColor));
  QnRect r = tracker_.rect;
  // A box sized from its own text keeps its lines as they are; a box the user drew wraps.
  const uint32_t wrap = (t->Data().textFlags & 1) ? DT_NOCLIP : DT_WORDBREAK;
  dc->drawText(QString::fromStdString(t->GetText()), r, wrap | DT_EXPANDTABS | DT_NOPREFIX);
  dc->setTextColor(oldColor);
  dc->setBkMode(oldMode);
  dc->selectFont(old);
}

void CGRuiText::DrawSelection(QnDC* dc) {
  {
    PenScope s(dc, pen_, hasBrush_ ? brush_ : QnBrush::null());
    int oldMode = dc->setBkMode(TRANSPARENT);
    dc->rectangle(tracker_.rect);
    dc->setBkMode(oldMode);
  }
  for (int i = 0; i < 8; ++i) drawHandleSquare(dc, tracker_.GetHandlePoint(i));
}

int CGRuiText::HitTest(int x, int y, int* inside) const {
  int hit = 0;
  // The two kinds of hit differ in the return value only: `inside` is 1 for both, so a caller that
  // must tell them apart has to look at the result.
  if (model_ && tracker_.rect.normalized().contains(x, y)) {
    const CGRcoreText* t = text();
    if (!model_->IsFromPresentationState())
      hit = GR_HIT;
    else if (t && (t->Data().textFlags & 4))
      hit = 4;  // a locked text that may still be edited: hit, not selected
  }
  if (inside) *inside = hit ? 1 : 0;
  return hit;
}

// Keeps the side or corner opposite the handle fixed, and works out the new top-left corner, the
// size and the handle that now lies under the cursor. With a box from (10, 10) to (50, 30),
// pulling handle 4 to (5, 40) gives the corner (5, 10), the size 5 by 30 and handle 6.
int CGRuiText::DragHandle(int i, int x, int y) {
  CGRcoreText* t = text();
  if (!t) return i;
  const QnRect r = tracker_.rect.normalized();
  const int L = r.left, T = r.top, R = r.right, B = r.bottom;
  // The size starts from the model because an edge handle changes one of the two and keeps the
  // other.
  int w = t->Data().boxWidth, h = t->Data().boxHeight;
  // These starting values serve an index outside 0 to 7: the box moves its top-left corner to (x,
  // y) and keeps its size.
  int nl = x, nt = y, idx = i;
  switch (i) {
    case 0:
      nl = std::min(x, R), nt = std::min(y, B), w = std::abs(x - R), h = std::abs(y - B);
      idx = (x > R && y > B) ? 4 : x > R ? 2 : y > B ? 6 : 0;
      break;
    case 1:
      nl = L, nt = std::min(y, B), h = std::abs(y - B);
      idx = y > B ? 5 : 1;
      break;
    case 2:
      nl = std::min(x, L), nt = std::min(y, B), w = std::abs(x - L), h = std::abs(y - B);
      idx = (x < L && y > B) ? 6 : x < L ? 0 : y > B ? 4 : 2;
      break;
    case 3:
      nl = std::min(x, L), nt = T, w = std::abs(x - L);
      idx = x < L ? 7 : 3;
      break;
    case 4:
      nl = std::min(x, L), nt = std::min(y, T), w = std::abs(x - L), h = std::abs(y - T);
      idx = (x < L && y < T) ? 0 : x < L ? 6 : y < T ? 2 : 4;
      break;
    case 5:
      nl = L, nt = std::min(y, T), h = std::abs(y - T);
      idx = y < T ? 1 : 5;
      break;
    case 6:
      nl = std::min(x, R), nt = std::min(y, T), w = std::abs(x - R), h = std::abs(y - T);
      idx = (x > R && y < T) ? 2 : x > R ? 4 : y < T ? 0 : 6;
      break;
    case 7:
      nl = std::min(x, R), nt = T, w = std::abs(x - R);
      idx = x > R ? 3 : 7;
      break;
    default: break;
  }
  t->SetPoint(0, ToImage({nl, nt}));
  t->SetBoxSize(w, h);
  // For a self-sizing text this replaces the size just set with the measured one. It does not
  // invalidate, so a caller that wants a repaint must ask for it, as OnCreateMouse does.
  RebuildFromModel(0);
  t->RefreshOtherUis(this);
  return idx;
}

int CGRuiText::OnCreateMouse(QnWnd* view, int x, int y, int phase, unsigned) {
  CGRcoreText* t = text();
  if (!t) return 0;
  invalidate();
  // The returned index is kept, so a drag past the start goes on with the corner that is now under
  // the cursor.
  dragged_ = DragHandle(dragged_, x, y);
  invalidate();
  if (phase != GR_PHASE_UP) return 1;
  // A click without a drag: a box three font heights wide and one high, kept inside the frame.
  QnRect box = tracker_.rect.normalized();
  if (box.width() == 0 || box.height() == 0) {
    // A font 16 pixels high gives a box of 48 by 16.
    const int fh = QFontMetrics(Font().toQFont()).height();
    box = {box.left, box.top, box.left + 3 * fh, box.top + fh};
    if (frame_) {
      const QnRect sr = frame_->ScreenRect();
      // Right and bottom are corrected before left and top, so in a frame smaller than the box the
      // top-left corner is the one that stays in view.
      if (box.right > sr.right) box.offset(sr.right - box.right, 0);
      if (box.bottom > sr.bottom) box.offset(0, sr.bottom - box.bottom);
      if (box.left < sr.left) box.offset(sr.left - box.left, 0);
      if (box.top < sr.top) box.offset(0, sr.top - box.top);
    }
    t->SetPoint(0, ToImage({box.left, box.top}));
    t->SetBoxSize(box.width(), box.height());
    RebuildFromModel(1);
  }
  OpenEditor(view);
  return 0;
}

int CGRuiText::OnDoubleClick(QnWnd* view, unsigned, int, int) {
  CGRcoreText* t = text();
  if (!t || !(t->Data().textFlags & 4)) return 0;
  // OpenEditor answers 0 for success, so the result is turned round: 1 says that the double click
  // opened an editor.
  return OpenEditor(view) == 0 ? 1 : 0;
}

// Answers 1 when there is no text model, an editor is already open or it cannot be created. The
// editor is deleted here only in that last case; later this class merely drops its pointer or
// calls Abandon.
int CGRuiText::OpenEditor(QnWnd* view) {
  CGRcoreText* t = text();
  if (!t || editor_) return 1;
  auto* e = new CGREdit();
  if (!e->Create(this, tracker_.rect, QString::fromStdString(t->GetText()), view, dynamic_cast<CGRframe*>(frame_),
                 Font())) {
    delete e;
    return 1;
  }
  editor_ = e;
  editorOpen_ = true;
  // Repaints without the drawn text, which Draw leaves out from now on.
  invalidate();
  return 0;
}

void CGRuiText::TakeText(const QString& s, const QnRect& rect) {
  CGRcoreText* t = text();
  if (!t) return;
  t->SetText(s.toStdString());
  const QnRect n = rect.normalized();
  t->SetPoint(0, ToImage({n.left, n.top}));
  // A self-sizing text ignores the editor's size, because the next rebuild measures the new text.
  if (!(t->Data().textFlags & 1)) t->SetBoxSize(n.width(), n.height());
  SetBox(n);
  if (frame_) frame_->InvalidateRect(GetRectWithHandles());
}

void CGRuiText::EditorClosed() {
  // Both are reset before the rebuild, so the repaint it asks for draws the text again and a new
  // editor can be opened.
  editor_ = nullptr;
  editorOpen_ = false;
  CGRcoreText* t = text();
  if (!t) return;
  RebuildFromModel(1);
  if (t->Data().textFlags & 2)
    t->RefreshOtherUis(nullptr);
  else
    t->RefreshOtherUis(this);
}

// --- point ------------------------------------------------------------------------------------------------------------

bool CGRuiPoint::HitTestHandle(int x, int y, int* index, int* kind) const {
  // Only the exact pixel counts as the handle, not the 7-pixel square around it, so nearly every
  // click on the dot falls through to the other hit tests.
  if (pts_.empty() || pts_[0].x != x || pts_[0].y != y) return false;
  if (index) *index = 0;
  if (kind) *kind = GR_KIND_POINT;
  return true;
}

bool CGRuiPoint::UpdateBoundingRect() {
  const QnRect r = pts_.empty() ? QnRect{0, 0, 1, 1} : GRhandleRect(pts_[0]);
  const bool changed = !(r == tracker_.rect);
  tracker_.rect = r;
  return changed;
}

void CGRuiPoint::Draw(QnDC* dc) {
  if (!model_ || !model_->IsVisible() || pts_.empty()) return;
  CGRui::Draw(dc);
  PenScope s(dc, pen_, hasBrush_ ? brush_ : QnBrush::null());
  // The corner ellipses are larger than the 7-pixel square, so the rounded rectangle comes out as
  // a dot.
  dc->roundRect(tracker_.rect, 16, 16);
}

void CGRuiPoint::DrawSelection(QnDC* dc) {
  {
    PenScope s(dc, QnPen(PS_SOLID, 1, Qt::white), hasBrush_ ? brush_ : QnBrush::null());
    QnRect r = tracker_.rect;
    dc->rectangle(r);
    r.inflate(-1, -1);
    dc->rectangle(r);
  }
  // Drawn last, since the two white frames would otherwise cover the dot.
  Draw(dc);
}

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
  // A group has a dotted one-pixel pen of its own: only the colour is taken over, and the brush is
  // ignored.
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
    // A member with a model takes its attributes from that model; the pen and brush given here
    // reach only members without one. `ok` stands last, so an earlier failure does not keep the
    // remaining members from being updated.
    ok = (mm ? (mm->ApplyAttributes(m, redraw), true) : m->SetAttributes(pen, brush, redraw)) && ok;
  }
  return ok;
}

void CGRuiGroup::RebuildFromModel(int redraw) {
  // The members go first because the group's bounds and region are put together from theirs.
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
  // Answers true even for an empty group, whose region is then empty.
  if (!hasRegion_) rebuildRegion();
  return true;
}

bool CGRuiGroup::UpdateBoundingRect() {
  QnRect r{0, 0, 1, 1};
  bool any = false;
  for (CGRui* m : members_) {
    QnRect mr = m->GetRect().normalized();
    // The first member replaces the starting rectangle, which would otherwise pull the bounds to
    // the screen's origin. An empty group keeps (0, 0, 1, 1).
    if (!any) {
      r = mr;
      any = true;
    } else {
      r = {std::min(r.left, mr.left), std::min(r.top, mr.top), std::max(r.right, mr.right), std::max(r.bottom, mr.bottom)};
    }
  }
  // The region is renewed along with the bounds and stays unclipped; only the rectangle is fitted
  // into the image below.
  rebuildRegion();
  if (frame_) {
    // Kept strictly inside the frame's image rectangle.
    const QnRect ir = frame_->ImageRect().normalized();
    if (!ir.isEmpty()) {
      // Members covering an image from 0 to 100 give a rectangle from 1 to 99. If moving one side
      // makes both sides equal, the opposite one gives way by a pixel so that the rectangle does
      // not collapse.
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
  // Uses the region that UpdateBoundingRect built and builds none here. The gaps between members
  // are not hits, although they lie within the selection rectangle.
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
  // Emptying members_ first keeps the destructor from handing the members back to the frame while
  // they are being detached.
  ms.swap(members_);
  for (CGRui* m : ms) {
    // The frame gave the members up when the group took them, so each forgets it and its Detach
    // goes straight to its model.
    m->ForgetFrame();
    m->Detach();
  }
  CGRui::Detach();
}

// --- the shapes' factories ----------------------------------------------------------------------------------

namespace {
template <class T>
CGRui* uiOf(CGRcore* model, CGRframe* frame, bool fills) {
  // Without a fill the brush pointer is null, hasBrush_ stays false and the shape draws with a
  // null brush. CreateTools copies the pen and brush, so the pointer is needed only during Attach.
  return attachNew(new T(), model, frame, model->GetPen(), fills ? &model->GetBrush() : nullptr);
}
}  // namespace

CGRui* CGRcorePoint::CreateUi(CGRframe* f) { return uiOf<CGRuiPoint>(this, f, true); }
CGRui* CGRcoreLine::CreateUi(CGRframe* f) { return uiOf<CGRuiLine>(this, f, false); }
CGRui* CGRcoreArrow::CreateUi(CGRframe* f) { return uiOf<CGRuiArrow>(this, f, true); }
CGRui* CGRcoreRect::CreateUi(CGRframe* f) { return uiOf<CGRuiRect>(this, f, true); }
CGRui* CGRcoreEllipse::CreateUi(CGRframe* f) { return uiOf<CGRuiEllipse>(this, f, true); }
CGRui* CGRcorePoly::CreateUi(CGRframe* f) {
  // An open polygon becomes a polyline without a brush, since it has no inside to fill.
  return open_ ? uiOf<CGRuiPolyLine>(this, f, false) : uiOf<CGRuiPoly>(this, f, true);
}
CGRui* CGRcoreAngle::CreateUi(CGRframe* f) { return uiOf<CGRuiAngle>(this, f, false); }
CGRui* CGRcoreFreeHand::CreateUi(CGRframe* f) {
  return open_ ? uiOf<CGRuiFreeHandLine>(this, f, false) : uiOf<CGRuiFreeHand>(this, f, true);
}
CGRui* CGRcoreDoubleLine::CreateUi(CGRframe* f) { return uiOf<CGRuiDoubleLine>(this, f, false); }
CGRui* CGRcoreParallelLines::CreateUi(CGRframe* f) { return uiOf<CGRuiParallelLines>(this, f, false); }

CGRui* CGRcoreText::CreateUi(CGRframe* f) {
  auto* ui = new CGRuiText();
  // Set before attaching, because Attach rebuilds the object and a self-sizing text is measured
  // with this font.
  ui->SetFont(data_.font);
  return attachNew(ui, this, f, GetPen(), &GetBrush());
}

CGRui* CGRcoreCaptionText::CreateUi(CGRframe* f) {
  auto* ui = new CGRuiCaptionText();
  if (!ui->AttachWithFont(this, f, GetPen(), nullptr, data_.font)) {
    delete ui;
    return nullptr;
  }
  return ui;
}

CGRui* CGRcoreGroup::CreateUi(CGRframe* f) { return attachNew(new CGRuiGroup(), this, f, GetPen(), nullptr); }

// Builds the group's object when it is first asked for. No entry for the frame gives null, an
// entry with an object returns that object, and an entry holding null leads to the creation below.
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
    // Moves the member's object out of the frame and into the group, which draws and hit-tests it
    // from then on. The group's destructor reverses this.
    frame->TakeUi(mui);
    gui->AddMember(mui);
  }
  // The members' GetUi calls may have changed uis_, so the old iterator is not relied on. If the
  // entry is gone, deleting the group returns the members to the frame.
  it = findEntry(frame->Key());
  if (it == uis_.end()) {
    delete gui;
    return nullptr;
  }
  it->second = gui;
  return gui;
}
