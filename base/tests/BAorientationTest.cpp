#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "BAorientation.h"

namespace {

// Screen fractions (u, v) across the displayed image back to image coordinates, state by state, for
// an image of W x H: the table the annotation layer relies on.
void screenToImage(int s, double u, double v, double W, double H, double& X, double& Y) {
  switch (s) {
    case 0:
      X = W * u, Y = H * v;
      break;
    case 1:
      X = W - W * u, Y = H * v;
      break;
    case 2:
      X = W * u, Y = H - H * v;
      break;
    case 3:
      X = W * v, Y = H - H * u;
      break;
    case 4:
      X = W - W * u, Y = H - H * v;
      break;
    case 5:
      X = W - W * v, Y = H * u;
      break;
    case 6:
      X = W - W * v, Y = H - H * u;
      break;
    case 7:
      X = W * v, Y = H * u;
      break;
  }
}

const double kW = 5, kH = 3;
const std::pair<double, double> kPoints[] = {{0, 0}, {5, 0}, {5, 3}, {0, 3}, {1, 2}, {4.5, 0.25}};

TEST(BAorientation, EachStateMapsAsTheScreenTableSays) {
  for (int s = 0; s < 8; ++s) {
    BAorientation o(static_cast<uint8_t>(s));
    BAsize shown = o.displayedSize(BAsize(5, 3));
    EXPECT_EQ(shown.width, o.swapsAxes() ? 3 : 5) << s;
    for (auto [x, y] : kPoints) {
      double dx, dy;
      o.transformPoint(x, y, kW, kH, &dx, &dy);
      double X, Y;
      screenToImage(s, dx / shown.width, dy / shown.height, kW, kH, X, Y);
      EXPECT_DOUBLE_EQ(X, x) << "state " << s;
      EXPECT_DOUBLE_EQ(Y, y) << "state " << s;
    }
  }
}

TEST(BAorientation, AxesAndMirrors) {
  const bool swaps[8] = {false, false, false, true, false, true, true, true};
  const bool mirrors[8] = {false, true, true, false, false, false, true, true};
  for (int s = 0; s < 8; ++s) {
    BAorientation o(static_cast<uint8_t>(s));
    EXPECT_EQ(o.swapsAxes(), swaps[s]) << s;
    EXPECT_EQ(o.isMirrored(), mirrors[s]) << s;
    int32_t size[2] = {640, 480};
    EXPECT_EQ(o.swapExtent(size), swaps[s] ? 1 : 0);
    EXPECT_EQ(size[0], swaps[s] ? 480 : 640);
    EXPECT_EQ(size[1], swaps[s] ? 640 : 480);
  }
}

TEST(BAorientation, EveryStateComposedWithEveryTransform) {
  for (int s = 0; s < 8; ++s) {
    for (int t = 0; t < 8; ++t) {
      BAorientation first(static_cast<uint8_t>(s));
      BAorientation second(static_cast<uint8_t>(t));
      BAorientation both(static_cast<uint8_t>(s));
      uint8_t answered = both.applyTransform(t);
      EXPECT_EQ(answered, both.get());
      BAsize mid = first.displayedSize(BAsize(5, 3));
      for (auto [x, y] : kPoints) {
        // The composed state equals the state followed by the transform on the displayed image.
        double mx, my, ex, ey, gx, gy;
        first.transformPoint(x, y, kW, kH, &mx, &my);
        second.transformPoint(mx, my, mid.width, mid.height, &ex, &ey);
        both.transformPoint(x, y, kW, kH, &gx, &gy);
        EXPECT_DOUBLE_EQ(gx, ex) << s << " then " << t;
        EXPECT_DOUBLE_EQ(gy, ey) << s << " then " << t;
      }
      // The inverse undoes the composed state.
      BAorientation inv = both.inverse();
      EXPECT_EQ(both.then(inv).get(), 0) << s << " then " << t;
      EXPECT_EQ(inv.then(both).get(), 0) << s << " then " << t;
    }
    // Applied to the identity, a transform gives the state of its number.
    BAorientation id;
    EXPECT_EQ(id.applyTransform(s), s);
  }
}

TEST(BAorientation, MapsRectanglesOfPixels) {
  // Pixel indices (inclusive): the pixels of a rectangle land exactly on the mapped rectangle.
  const BAsize size(7, 4);
  const BArect rects[] = {BArect(0, 0, 6, 3), BArect(1, 2, 3, 2), BArect(5, 0, 6, 1), BArect(2, 1, 2, 1)};
  for (int s = 0; s < 8; ++s) {
    BAorientation o(static_cast<uint8_t>(s));
    for (const BArect& r : rects) {
      BArect m = r;
      EXPECT_EQ(o.transformRectRecord(m, size, true), 1);
      m.normalize();
      std::set<std::pair<int, int>> mapped, inside;
      for (int y = r.p1.y; y <= r.p2.y; ++y) {
        for (int x = r.p1.x; x <= r.p2.x; ++x) {
          BApoint p = o.transformPoint(BApoint(x, y), size, true);
          mapped.insert({p.x, p.y});
        }
      }
      for (int y = m.p1.y; y <= m.p2.y; ++y) {
        for (int x = m.p1.x; x <= m.p2.x; ++x) inside.insert({x, y});
      }
      EXPECT_EQ(mapped, inside) << "state " << s;
      BAsize shown = o.displayedSize(size);
      EXPECT_GE(m.p1.x, 0);
      EXPECT_LT(m.p2.x, shown.width);
      EXPECT_LT(m.p2.y, shown.height);
    }
    // Edge coordinates: the whole image maps onto the whole displayed area.
    int32_t x1 = 0, y1 = 0, x2 = size.width, y2 = size.height;
    o.transformRect(x1, y1, x2, y2, size.width, size.height, false);
    BArect whole(x1, y1, x2, y2);
    whole.normalize();
    BAsize shown = o.displayedSize(size);
    EXPECT_EQ(whole, BArect(0, 0, shown.width, shown.height)) << s;
  }
}

TEST(BAorientation, CornersAndEdges) {
  for (int s = 0; s < 8; ++s) {
    BAorientation o(static_cast<uint8_t>(s));
    int32_t corners[4], edges[4];
    o.getCorners(corners);
    o.getEdges(edges);
    // Image corners 0 TL, 1 TR, 2 BR, 3 BL as pixel positions of a 2 x 2 image.
    const BApoint imageCorner[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
      BApoint shown = o.transformPoint(imageCorner[corners[k]], BAsize(2, 2), true);
      EXPECT_EQ(shown, imageCorner[k]) << "state " << s << " corner " << k;
    }
    // Each displayed edge shows one image edge, and every image edge is shown.
    std::set<int> seen(edges, edges + 4);
    EXPECT_EQ(seen.size(), 4u);
  }
  // A quarter turn clockwise puts the image's left edge on top; the flips exchange opposite edges.
  int32_t e[4];
  BAorientation(3).getEdges(e);
  EXPECT_EQ(e[1], 0);
  EXPECT_EQ(e[2], 1);
  BAorientation(1).getEdges(e);
  EXPECT_EQ(e[0], 2);
  EXPECT_EQ(e[1], 1);
  BAorientation(2).getEdges(e);
  EXPECT_EQ(e[1], 3);
  EXPECT_EQ(e[0], 0);
}

TEST(BAorientation, SetResetAndOutOfRangeValues) {
  BAorientation o;
  o.set(6);
  EXPECT_EQ(o.get(), 6);
  o.set(9);  // ignored
  EXPECT_EQ(o.get(), 6);
  o.set(8);  // resets
  EXPECT_EQ(o.get(), 0);
  o.set(5);
  o.apply(200);  // ignored
  EXPECT_EQ(o.get(), 5);
  EXPECT_EQ(o.applyTransform(8), 0);
  o.set(3);
  EXPECT_EQ(o.invert(), 5);
  o.set(7);
  EXPECT_EQ(o.invert(), 7);
  o.set(2);
  o.reset();
  EXPECT_EQ(o.get(), 0);
  // A rotation followed by the horizontal flip.
  o.set(3);
  o.apply(1);
  EXPECT_EQ(o.get(), 7);
}

TEST(BAgeometry, BoundingRectangleOfTwoAreas) {
  BApoint origin;
  BAsize size;
  BAboundingRect(BApoint(10, 20), BAsize(5, 5), BApoint(0, 22), BAsize(3, 10), &origin, &size);
  EXPECT_EQ(origin, BApoint(0, 20));
  EXPECT_EQ(size, BAsize(15, 12));
}

}  // namespace
