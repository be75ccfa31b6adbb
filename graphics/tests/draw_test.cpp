// Each shape drawn offscreen on a grey tile covers the outline computed from its model geometry (through
// the image orientation, not through the drawing code) and draws nothing far from it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <functional>

#include "BAorientation.h"
#include "GRmanager.h"
#include "GRtestSupport.h"
#include "GRuiShapes.h"

namespace {

// Draws annotations into an in-memory image through CGRmanager::Draw and judges the result by its
// pixels. Each ShapeCase builds an object and separately computes the outline it should have,
// using Tile to carry image points through BAorientation onto the screen. checkDrawing then
// compares in both directions: outline samples need ink close by, and ink needs a sample or a
// permitted area close by. A second test checks that a hidden object leaves no ink and that a
// selected one shows its handle.
constexpr int W = 200, H = 160;  // the image
constexpr int kScale = 2;
// An offset from the origin, different on each axis, exposes a drawing that ignores the tile
// position or mixes up its axes. With orientation 0 the tile covers 20 to 420 across and 10 to 330
// down.
constexpr int kLeft = 20, kTop = 10;
constexpr double kPi = 3.14159265358979323846;

// Samples are both required and permitted places for ink, while filled areas are only permitted:
// an unpainted interior is no failure.
struct Outline {
  std::vector<QPointF> samples;  // points of the expected outline, in screen pixels
  std::vector<QPolygonF> filled;  // areas that may be painted as a whole
};

struct Tile {
  int orientation;
  QnRect rect;
  explicit Tile(int o) : orientation(o) {
    // The size is taken after orientation, so a quarter turn gives a tile that is 160 image pixels
    // wide and 200 high.
    const BAsize shown = BAorientation(static_cast<uint8_t>(o)).displayedSize(BAsize(W, H));
    rect = {kLeft, kTop, kLeft + kScale * shown.width, kTop + kScale * shown.height};
  }
  // The screen position of an image point: the orientation's own mapping, scaled onto the tile.
  QPointF screen(GRpt p) const {
    double x, y;
    BAorientation(static_cast<uint8_t>(orientation)).transformPoint(p.x, p.y, W, H, &x, &y);
    return {kLeft + kScale * x, kTop + kScale * y};
  }
};

// Places samples about a quarter of a pixel apart, closer than the tolerances of checkDrawing, so
// no gap in a drawn line slips between two of them. A length of 10 gives 40 steps and 41 samples.
// The minimum of one step avoids a division by zero when both ends coincide.
void addSegment(Outline& o, QPointF a, QPointF b) {
  const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
  const int n = std::max(1, int(len * 4));
  for (int i = 0; i <= n; ++i) o.samples.push_back(a + (b - a) * (double(i) / n));
}

void addPath(Outline& o, const std::vector<QPointF>& pts, bool closed) {
  for (size_t i = 0; i + 1 < pts.size(); ++i) addSegment(o, pts[i], pts[i + 1]);
  // Two points are not closed, as the closing edge would only retrace the first one.
  if (closed && pts.size() > 2) addSegment(o, pts.back(), pts.front());
}

// A pixel (x, y) is the unit square from (x, y) to (x + 1, y + 1); distances are taken to that square,
// per axis (chebyshev) or straight (euclidean).
double squareDistance(int x, int y, QPointF s, bool chebyshev) {
  // Zero when the sample lies within the pixel's span. For pixel 10, a sample at 9.25 is 0.75 away
  // and one at 12.5 is 1.5 away.
  const double dx = std::max({x - s.x(), 0.0, s.x() - (x + 1)});
  const double dy = std::max({y - s.y(), 0.0, s.y() - (y + 1)});
  return chebyshev ? std::max(dx, dy) : std::hypot(dx, dy);
}

// The grey background, white and black all fail this test. So does a weakly covered edge pixel:
// pure red blended half and half with grey 128 has a red value of about 191, below the limit.
bool isInk(QRgb c) { return qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90; }

void checkDrawing(const QImage& img, const Outline& o, const std::string& name) {
  SCOPED_TRACE(name);
  // Every part of the outline is drawn within a pixel.
  int missing = 0;
  for (const QPointF& s : o.samples) {
    bool found = false;
    // Two pixels each way are enough, because a square at most 1 away from the sample cannot start
    // farther off. For a sample at 10.0 the candidates are pixels 8 to 11.
    for (int dy = -2; dy <= 2 && !found; ++dy)
      for (int dx = -2; dx <= 2 && !found; ++dx) {
        const int x = int(std::floor(s.x())) + dx, y = int(std::floor(s.y())) + dy;
        if (x >= 0 && y >= 0 && x < img.width() && y < img.height() && isInk(img.pixel(x, y)))
          found = squareDistance(x, y, s, true) <= 1.0;
      }
    // Only the first missing sample gets a picture of its surroundings, to keep the output short:
    // # is ink, a dot is background, ? is another colour, and | ends a row.
    if (!found && missing < 1) {
      std::string around;
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
          QRgb c = img.pixel(int(s.x()) + dx, int(s.y()) + dy);
          around += isInk(c) ? "#" : (qRed(c) == 128 ? "." : "?");
        }
        around += "|";
      }
      ADD_FAILURE() << "not drawn near " << s.x() << "," << s.y() << " " << around;
    }
    missing += !found;
  }
  EXPECT_EQ(missing, 0) << "outline samples not drawn, of " << o.samples.size();
  // Nothing is drawn farther than 2 pixels from it.
  int stray = 0, ink = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if (!isInk(img.pixel(x, y))) continue;
      ++ink;
      bool near = false;
      // Areas are tested first, by pixel centre; a hit spares the much longer search through the
      // samples.
      for (const QPolygonF& f : o.filled)
        if (f.containsPoint(QPointF(x + 0.5, y + 0.5), Qt::OddEvenFill)) near = true;
      // The distance is straight here, not per axis as above, so the permitted band has the same
      // width around lines of any slope.
      for (size_t i = 0; i < o.samples.size() && !near; ++i)
        near = squareDistance(x, y, o.samples[i], false) <= 2.0;
      stray += !near;
    }
  // Without ink the stray count would be zero as well, so an empty picture has to fail by itself.
  EXPECT_GT(ink, 0);
  EXPECT_EQ(stray, 0) << "pixels drawn away from the outline";
}

struct ShapeCase {
  const char* name;
  std::function<CGRcore*(CGRmanager&, const GRframeIndex&)> make;
  std::function<Outline(const CGRcore&, const Tile&, CGRframe*)> outline;
};

// Builds an object from image points, of which there must be at least one because the first goes
// to CreateObject. Types that start with several points have these overwritten, and further ones
// are appended, so a line and a polyline can share this helper. Returns null if creation fails,
// which the calling test has to check.
CGRcore* withPoints(CGRmanager& m, const GRframeIndex& k, int type, std::vector<GRpt> pts) {
  CGRcore* c = m.CreateObject(type, {k}, false, false, pts[0].x, pts[0].y);
  if (!c) return nullptr;
  for (size_t i = 1; i < pts.size(); ++i) {
    if (int(i) < c->GetPointCount())
      c->SetPoint(int(i), pts[i]);
    else
      c->AddPoint(pts[i]);
  }
  return c;
}

// Reads the points back from the object and maps them to the screen. A negative n takes all of
// them; a caller passes a count when only the leading points belong to the outline.
std::vector<QPointF> screenPoints(const CGRcore& c, const Tile& t, int n = -1) {
  std::vector<QPointF> out;
  for (int i = 0; i < (n < 0 ? c.GetPointCount() : n); ++i) {
    GRpt p;
    c.GetPoint(i, &p, nullptr);
    out.push_back(t.screen(p));
  }
  return out;
}

// Traces centre + u cos a + v sin a in half-degree steps, where u and v are the half axes in image
// coordinates. A box from (30, 20) to (150, 110) has centre (90, 65) and half axes (60, 0) and (0,
// 45). Mapping each point rather than the axes leaves the orientation entirely to Tile.
Outline ellipseOutline(const Tile& t, GRpt c, GRpt u, GRpt v) {
  Outline o;
  std::vector<QPointF> pts;
  for (int i = 0; i < 720; ++i) {
    const double a = i * kPi / 360;
    pts.push_back(t.screen({c.x + u.x * std::cos(a) + v.x * std::sin(a), c.y + u.y * std::cos(a) + v.y * std::sin(a)}));
  }
  addPath(o, pts, true);
  return o;
}

const std::vector<ShapeCase>& shapeCases() {
  static const std::vector<ShapeCase> cases = {
      {"line", [](CGRmanager& m, const GRframeIndex& k) { return withPoints(m, k, GR_LINE, {{20, 30}, {170, 120}}); },
       [](const CGRcore& c, const Tile& t, CGRframe*) {
         Outline o;
         addPath(o, screenPoints(c, t), false);
         return o;
       }},
      {"rectangle",
       [](CGRmanager& m, const GRframeIndex& k) { return withPoints(m, k, GR_RECT, {{30, 20}, {150, 110}}); },
       [](const CGRcore&, const Tile& t, CGRframe*) {
         Outline o;
         // The corners are written out instead of being read from the object, which was given only
         // two opposite ones.
         addPath(o, {t.screen({30, 20}), t.screen({150, 20}), t.screen({150, 110}), t.screen({30, 110})}, true);
         return o;
       }},
      {"ellipse",
       [](CGRmanager& m, const GRframeIndex& k) { return withPoints(m, k, GR_ELLIPSE, {{30, 20}, {150, 110}}); },
       [](const CGRcore&, const Tile& t, CGRframe*) { return ellipseOutline(t, {90, 65}, {60, 0}, {0, 45}); }},
      {"ellipse-axes",
       [](CGRmanager& m, const GRframeIndex& k) {
         auto* e = static_cast<CGRcoreEllipse*>(m.CreateObject(GR_ELLIPSE, {k}, false, false, 0, 0));
         // Major axis of half-length 60 at 30 degrees, minor of half-length 25.
         const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
         // The two ends of the major axis come first, then those of the minor. The directions (c,
         // s) and (s, -c) are perpendicular; the first end is at about (48, 50).
         const GRpt axis[4] = {{100 - 60 * c, 80 - 60 * s}, {100 + 60 * c, 80 + 60 * s}, {100 + 25 * s, 80 - 25 * c},
                               {100 - 25 * s, 80 + 25 * c}};
         e->SetAxisPoints(axis);
         return e;
       },
       [](const CGRcore&, const Tile& t, CGRframe*) {
         const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
         // The minor half axis points the opposite way from the third axis point, which traces the
         // same ellipse.
         return ellipseOutline(t, {100, 80}, {60 * c, 60 * s}, {-25 * s, 25 * c});
       }},
      {"polyline",
       [](CGRmanager& m, const GRframeIndex& k) {
         return withPoints(m, k, GR_POLYLINE, {{10, 10}, {60, 100}, {110, 40}, {190, 150}});
       },
       [](const CGRcore& c, const Tile& t, CGRframe*) {
         Outline o;
         addPath(o, screenPoints(c, t), false);
         return o;
       }},
      {"polygon",
       [](CGRmanager& m, const GRframeIndex& k) {
         return withPoints(m, k, GR_POLYGON, {{20, 20}, {180, 40}, {120, 140}, {40, 100}});
       },
       [](const CGRcore& c, const Tile& t, CGRframe*) {
         Outline o;
         // Closing adds the edge from the last point back to the first, the difference from the
         // polyline case.
         addPath(o, screenPoints(c, t), true);
         return o;
       }},
      {"angle",
       [](CGRmanager& m, const GRframeIndex& k) { return withPoints(m, k, GR_ANGLE, {{30, 140}, {100, 30}, {180, 130}}); },
       [](const CGRcore& c, const Tile& t, CGRframe*) {
         Outline o;
         // Only the two arms are expected, so ink from anything else more than 2 pixels away from
         // them would count as stray.
         addPath(o, screenPoints(c, t), false);
         return o;
       }},
      {"freehand",
       [](CGRmanager& m, const GRframeIndex& k) {
         std::vector<GRpt> pts;
         // 61 points run from x = 20 to x = 170 with y between 30 and 130, a little more than one
         // sine period, which keeps the curve inside the image.
         for (int i = 0; i <= 60; ++i) pts.push_back({20 + 2.5 * i, 80 + 50 * std::sin(i / 9.0)});
         return withPoints(m, k, GR_FREEHAND_LINE, pts);
       },
       [](const CGRcore& c, const Tile& t, CGRframe*) {
         Outline o;
         addPath(o, screenPoints(c, t), false);
         return o;
       }},
      {"double-line",
       [](CGRmanager& m, const GRframeIndex& k) {
         return withPoints(m, k, GR_DOUBLE_LINE, {{20, 20}, {100, 60}, {30, 120}, {180, 90}});
       },
       [](const CGRcore& c, const Tile& t, CGRframe*) {
         // The four points form two separate pairs; nothing is expected between the end of the
         // first line and the start of the second.
         const auto p = screenPoints(c, t, 4);
         Outline o;
         addSegment(o, p[0], p[1]);
         addSegment(o, p[2], p[3]);
         return o;
       }},
      {"parallel-lines",
       [](CGRmanager& m, const GRframeIndex& k) {
         // Repeats the creation stages by hand. The first line gets its end in stage 1, points 2
         // and 3 then start together at (40, 100), and point 3 is moved in stage 2. A constrained
         // move need not end where it was aimed, so the expected outline reads the points back
         // from the object.
         auto* p = static_cast<CGRcoreParallelLines*>(m.CreateObject(GR_PARALLEL_LINES, {k}, false, false, 40, 50));
         p->SetCreationStage(1);
         p->MoveConstrained(1, {140, 60});
         p->SetPoint(2, {40, 100});
         p->SetPoint(3, {40, 100});
         p->SetCreationStage(2);
         p->MoveConstrained(3, {150, 110});
         return p;
       },
       [](const CGRcore& c, const Tile& t, CGRframe*) {
         // Of the ten points, four pairs are drawn lines. Points 4 and 5 are left out of the
         // expected outline.
         const auto p = screenPoints(c, t, 10);
         Outline o;
         addSegment(o, p[0], p[1]);
         addSegment(o, p[2], p[3]);
         addSegment(o, p[6], p[7]);
         addSegment(o, p[8], p[9]);
         return o;
       }},
      {"arrow",
       [](CGRmanager& m, const GRframeIndex& k) { return withPoints(m, k, GR_ARROW, {{30, 40}, {160, 110}}); },
       [](const CGRcore& c, const Tile& t, CGRframe*) {
         const auto p = screenPoints(c, t);
         const QPointF tip = p[1], tail = p[0];
         // The angle runs from the tip back to the tail, so the wings open towards the shaft.
         const double th = std::atan2(tail.y() - tip.y(), tail.x() - tip.x());
         auto at = [&](double a, double l) { return tip + QPointF(l * std::cos(a), l * std::sin(a)); };
         // The head is sized in screen pixels and does not grow with kScale: wings of 14 at 30
         // degrees on either side, and a notch 7 behind the tip.
         const QPointF w1 = at(th + kPi / 6, 14), s = at(th, 7), w2 = at(th - kPi / 6, 14);
         Outline o;
         addPath(o, {tip, w1, s, w2}, true);
         addSegment(o, tip, tail);
         // The contour of the head is required above; its inside may be painted too.
         o.filled.push_back(QPolygonF({tip, w1, s, w2}));
         return o;
       }},
      {"point", [](CGRmanager& m, const GRframeIndex& k) { return withPoints(m, k, GR_POINT, {{90, 70}}); },
       [](const CGRcore& c, const Tile& t, CGRframe*) {
         const QPointF q = screenPoints(c, t)[0];
         // The marker is aligned to whole pixels, so its centre is rounded down to the pixel that
         // holds the point.
         const QPointF cq(std::floor(q.x()), std::floor(q.y()));
         // The marker: a rounded square on the 7-pixel handle square, its edges' middles.
         Outline o;
         // Only the middle of each side is sampled, since the rounded corners may stay empty.
         addSegment(o, cq + QPointF(-3, -1), cq + QPointF(-3, 1));
         addSegment(o, cq + QPointF(3, -1), cq + QPointF(3, 1));
         addSegment(o, cq + QPointF(-1, -3), cq + QPointF(1, -3));
         addSegment(o, cq + QPointF(-1, 3), cq + QPointF(1, 3));
         o.filled.push_back(QPolygonF(QRectF(cq - QPointF(3.5, 3.5), cq + QPointF(3.5, 3.5))));
         return o;
       }},
  };
  return cases;
}

TEST(GRdraw, EveryShapeCoversItsModelOutline) {
  grApp();
  for (int orientation : {0, 5}) {
    for (const ShapeCase& sc : shapeCases()) {
      SCOPED_TRACE(testing::Message() << sc.name << " orientation " << orientation);
      // A new host and manager for each case keep earlier annotations out of the picture. The host
      // is declared first and so is destroyed last, leaving queries answerable while the manager
      // is torn down.
      GRhost host;
      // The serial number has to match the one in the key below, otherwise the host reports
      // orientation 0.
      host.orientation[1] = orientation;
      CGRmanager m;
      const GRframeIndex key = grKey(1, W, H);
      const Tile tile(orientation);
      m.SetFrameKeys({key});
      m.SyncFrames({{key, {tile.rect, tile.rect}}});
      // The low byte is the red one, which gives the colour isInk looks for.
      GRsetCurrentColor(0x000000FF);
      GRsetCurrentWidthIndex(0);
      CGRcore* c = sc.make(m, key);
      ASSERT_NE(c, nullptr);
      c->RefreshOtherUis(nullptr);
      // The margin of 20 leaves room for ink that strays past the right or bottom edge of the
      // tile.
      QImage img(tile.rect.right + 20, tile.rect.bottom + 20, QImage::Format_RGB32);
      img.fill(QColor(128, 128, 128));
      {
        // The inner block ends the painter before the image is saved and its pixels are read.
        QPainter p(&img);
        QnDC dc(&p);
        m.Draw(&dc, {0, 0, img.width(), img.height()});
      }
      img.save(grScreenshot(std::string("graphics_") + sc.name + "_o" + std::to_string(orientation) + ".png"));
      checkDrawing(img, sc.outline(*c, tile, m.FindFrame(key)), sc.name);
    }
  }
}

TEST(GRdraw, HiddenAnnotationsDrawNothingAndSelectionAddsHandles) {
  grApp();
  GRhost host;
  CGRmanager m;
  const GRframeIndex key = grKey(1, W, H);
  const Tile tile(0);
  m.SetFrameKeys({key});
  m.SyncFrames({{key, {tile.rect, tile.rect}}});
  CGRcore* c = withPoints(m, key, GR_LINE, {{20, 30}, {170, 120}});
  c->RefreshOtherUis(nullptr);
  auto render = [&] {
    QImage img(500, 400, QImage::Format_RGB32);
    img.fill(QColor(128, 128, 128));
    QPainter p(&img);
    QnDC dc(&p);
    m.Draw(&dc, {0, 0, 500, 400});
    return img;
  };
  c->SetVisible(false);
  QImage hidden = render();
  // Looks at every third pixel in both directions, one in nine.
  for (int y = 0; y < hidden.height(); y += 3)
    for (int x = 0; x < hidden.width(); x += 3) ASSERT_FALSE(isInk(hidden.pixel(x, y)));
  c->SetVisible(true);
  m.FindFrame(key)->Select(c->Uis().front().second, false, false);
  QImage sel = render();
  // The point lands on (360, 250). The handle is 7 pixels wide, so an offset of 3 meets its black
  // frame and an offset of 2 its white inside.
  const QPointF end = tile.screen({170, 120});
  // A white handle square with a black frame around the end point.
  EXPECT_EQ(sel.pixel(int(end.x()) + 3, int(end.y())), qRgb(0, 0, 0));
  EXPECT_EQ(sel.pixel(int(end.x()) + 2, int(end.y()) + 2), qRgb(255, 255, 255));
}

}  // namespace
