/*
 * Finds the line in which one image plane cuts another in patient space, clips it to the first
 * image's extent in millimetres and paints it on a tile. A ZVpatientOrientation carries the frame,
 * whose position and row and column directions define the plane, and the width and height used for
 * clipping. ZVdrawReferenceLines gets the two ends from ZVintersectPlanes, converts them to tile
 * pixels and draws between them. Planes are reference counted and hold a reference on their
 * frame's image; ZVreferencePlanes holds counted references to the planes.
 */
#include "ZVreferenceLines.h"

#include <QFont>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "IFimageInfo.h"
#include "ZVframe.h"
#include "ZVirc.h"

int ZVvec3Cross(const float* a, const float* b, float* out) {
  if (!a || !b || !out) return -8;
  // All three components are computed before the first write, so out may be the same array as a or
  // b.
  const float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
  return 0;
}

int ZVvec3Dot(const float* a, const float* b, float* out) {
  if (!a || !b || !out) return -8;
  *out = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  return 0;
}

ZVpatientOrientation::~ZVpatientOrientation() {
  if (frame_) frame_->ReleaseImage();
}

int ZVpatientOrientation::Release() {
  // The count is copied first because the member is gone after the delete.
  int n = --refs_;
  if (n == 0) delete this;
  return n;
}

void ZVpatientOrientation::SetFrame(CZVframe* frame) {
  // The new frame is referenced before the old one is released, so setting the frame already held
  // cannot drop its last reference.
  if (frame) frame->AddRefImage();
  if (frame_) frame_->ReleaseImage();
  frame_ = frame;
}

void ZVpatientOrientation::SetFromFrame(CZVframe* frame, int number) {
  SetFrame(frame);
  frameNumber = number;
  // With a null frame the number still changes, but the old width and height stay.
  if (frame) SetValues(frame->GetColumns() * double(frame->GetPixelSpacingX()), frame->GetRows() * double(frame->GetPixelSpacingY()));
}

ZVpatientOrientation* ZVpatientOrientation::Clone() const {
  // The clone starts with a count of one that belongs to the caller; it shares the frame through a
  // reference of its own.
  auto* p = new ZVpatientOrientation();
  p->SetFrame(frame_);
  p->view = view;
  p->frameNumber = frameNumber;
  p->widthMm = widthMm;
  p->heightMm = heightMm;
  return p;
}

int ZVintersectPlanes(const ZVpatientOrientation* plane, const ZVpatientOrientation* other, double* x1, double* y1,
                      double* x2, double* y2) {
  if (!plane || !other || !plane->GetFrame() || !other->GetFrame()) return 0;
  const CZVframe* fp = plane->GetFrame();
  const CZVframe* fq = other->GetFrame();
  if (!fp->GetOrientation() || !fq->GetOrientation() || !fp->GetPosition() || !fq->GetPosition()) return 0;
  const float* d1 = fp->GetOrientation()->row;
  const float* d2 = fp->GetOrientation()->column;
  const float* e1 = fq->GetOrientation()->row;
  const float* e2 = fq->GetOrientation()->column;
  const float* p = fp->GetPosition();
  const float* q = fq->GetPosition();
  auto cross = [](const double* a, const double* b, double* o) {
    o[0] = a[1] * b[2] - a[2] * b[1];
    o[1] = a[2] * b[0] - a[0] * b[2];
    o[2] = a[0] * b[1] - a[1] * b[0];
  };
  auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  const double D1[3] = {d1[0], d1[1], d1[2]}, D2[3] = {d2[0], d2[1], d2[2]}, E1[3] = {e1[0], e1[1], e1[2]},
               E2[3] = {e2[0], e2[1], e2[2]}, P[3] = {p[0], p[1], p[2]}, Q[3] = {q[0], q[1], q[2]};
  double nP[3], nQ[3], L[3];
  cross(D2, D1, nP);
  cross(E2, E1, nQ);
  const double hP = -dot(nP, P), hQ = -dot(nQ, Q);
  // The squared length of L is |nP|^2 |nQ|^2 sin^2 of the angle between the planes, so the test
  // below needs no unit normals and no square root.
  cross(nP, nQ, L);
  // Planes meeting at less than 20 degrees count as parallel (0.11697... = sin^2 20 degrees).
  if (dot(nP, nP) * dot(nQ, nQ) * 0.11697777844051098 > dot(L, L)) return 0;
  // The line is parametrised by the axis along which L is longest. The determinant in solve equals
  // L[k], so this choice keeps the divisor as far from zero as possible.
  int k = 0;
  for (int i = 1; i < 3; ++i)
    if (std::fabs(L[i]) > std::fabs(L[k])) k = i;
  const int a = (k + 1) % 3, b = (k + 2) % 3;
  // nP.X + hP = 0 and nQ.X + hQ = 0 with X[k] fixed: two equations in X[a], X[b].
  auto solve = [&](double t, double X[3]) {
    const double det = nP[a] * nQ[b] - nP[b] * nQ[a];
    const double r1 = -hP - nP[k] * t, r2 = -hQ - nQ[k] * t;
    X[k] = t;
    X[a] = (r1 * nQ[b] - nP[b] * r2) / det;
    X[b] = (nP[a] * r2 - r1 * nQ[a]) / det;
  };
  double A[3], B[3];
  // 0 and 10 are two values of coordinate k that fix the line; they are not its ends, which come
  // from the edges below.
  solve(0, A);
  solve(10, B);
  // Into the plane: u along the rows, v along the columns.
  auto project = [&](const double X[3], double& u, double& v) {
    const double d[3] = {X[0] - P[0], X[1] - P[1], X[2] - P[2]};
    u = dot(d, D1);
    v = dot(d, D2);
  };
  double ua, va, ub, vb;
  project(A, ua, va);
  project(B, ub, vb);
  const double W = plane->widthMm, H = plane->heightMm;
  // Top, left, right and bottom edge, in that order, which also decides the order of the two ends.
  // A level line at v = 40 on a 200 x 100 image gives (0, 40), then (200, 40).
  const double edges[4][4] = {{0, 0, W, 0}, {0, 0, 0, H}, {W, 0, W, H}, {0, H, W, H}};
  double hx[4], hy[4];
  int hits = 0;
  for (const auto& e : edges) {
    double x, y, t;
    if (SegmentIntersection(e[0], e[1], e[2], e[3], ua, va, ub, vb, &x, &y, &t)) {
      hx[hits] = x;
      hy[hits] = y;
      ++hits;
    }
  }
  // Two hits at one point are a corner touch.
  if (hits != 2 || (std::fabs(hx[0] - hx[1]) < 1e-9 && std::fabs(hy[0] - hy[1]) < 1e-9)) return 0;
  if (x1) *x1 = hx[0];
  if (y1) *y1 = hy[0];
  if (x2) *x2 = hx[1];
  if (y2) *y2 = hy[1];
  return 1;
}

bool ZVdrawReferenceLines(QPainter& painter, CIrc* irc, int tileX, int tileY, int kind, bool label, bool white,
                          const ZVpatientOrientation* plane, const ZVpatientOrientation* other, int viewWidth,
                          int viewHeight) {
  if (!irc || !irc->GetFrame()) return false;
  double x1, y1, x2, y2;
  if (!ZVintersectPlanes(plane, other, &x1, &y1, &x2, &y2)) return false;
  CZVframe* f = irc->GetFrame();
  // A spacing that is zero or negative counts as 1, which avoids the division by zero in toTile.
  const double sx = f->GetPixelSpacingX() > 0 ? f->GetPixelSpacingX() : 1.0, sy = f->GetPixelSpacingY() > 0 ? f->GetPixelSpacingY() : 1.0;
  const BAorientation o = irc->BuildOrientationTransform();
  auto toTile = [&](double x, double y) {
    double ox, oy;
    o.transformPoint(x / sx, y / sy, f->GetColumns(), f->GetRows(), &ox, &oy);
    // Back to unoriented-factor terms: ImageToTile takes frame pixels in display order.
    QnPoint p{static_cast<int32_t>(std::lround(ox)), static_cast<int32_t>(std::lround(oy))};
    irc->ImageToTile(p);
    return QPoint(p.x + tileX, p.y + tileY);
  };
  const QPoint a = toTile(x1, y1), b = toTile(x2, y2);
  const QnRect& t = irc->GetRect();
  painter.save();
  painter.setClipRect(QRect(tileX, tileY, t.width(), t.height()));
  // One pixel more for each full 2048 of the shorter view side: 1920 x 1080 gives 1, 3840 x 2160
  // gives 2.
  const int n = std::min(viewWidth, viewHeight) / 2048 + 1;
  const QColor colour = white ? QColor(255, 255, 255) : QColor(255, 0, 0);
  // The solid black line goes down first, so it shows through the gaps when the coloured line is
  // dashed.
  painter.setPen(QPen(Qt::black, n, Qt::SolidLine));
  painter.drawLine(a, b);
  QPen pen(colour, n);
  QVector<qreal> pattern;
  if (kind == 1) pattern = {6.0, 6.0};
  else if (kind == 2) pattern = {3.0, 3.0};
  else if (kind == 3) pattern = {1.0, 1.0};
  // Kind 1 is dashed only in white; in red it stays solid. Qt measures dash lengths in pen widths,
  // so the pattern grows with n.
  if ((white || kind != 1) && !pattern.isEmpty()) pen.setDashPattern(pattern);
  painter.setPen(pen);
  for (int i = 0; i < n; ++i) painter.drawLine(a + QPoint(i, i), b + QPoint(i, i));
  if (label && other && other->frameNumber > 0) {
    painter.setFont(QFont("Liberation Sans", 10));
    painter.drawText(b + QPoint(2, -2), QString::number(other->frameNumber));
  }
  painter.restore();
  return true;
}

void ZVreferencePlanes::set(ZVpatientOrientation*& slot, ZVpatientOrientation* p) {
  // Same order as in SetFrame: putting a plane into the slot that already holds it must not delete
  // it.
  if (p) p->AddRef();
  if (slot) slot->Release();
  slot = p;
}

ZVpatientOrientation* ZVreferencePlanes::held(ZVpatientOrientation* p) { return p && p->GetFrame() ? p : nullptr; }

void ZVreferencePlanes::AddPlane(ZVpatientOrientation* p) {
  if (!p) return;
  p->AddRef();
  more_.push_back(p);
}

void ZVreferencePlanes::ClearPlanes() {
  set(current_, nullptr);
  set(first_, nullptr);
  set(last_, nullptr);
  // The list owns one reference per entry, taken in AddPlane, so a plane added twice is released
  // twice.
  for (auto* p : more_) p->Release();
  more_.clear();
}
