/*
 * Runs the reSizeCS operator through the shared fixture on small arrays built from literals and
 * compares the results with values worked out by hand. Sizes are given as columns, then rows. The
 * cases go from exact copies and sample hits, through overshoot and its conversion to integer
 * types, to degenerate shapes and refusals. Each test builds its own arrays, so the order of the
 * tests does not matter.
 */
#include <cmath>

#include "ResizeReference.h"
#include "ResizeTestUtil.h"

namespace {

using namespace rtest;
using Spline = Resize;

TEST_F(Spline, SameSizeCopiesEveryType) {
  for (char t : std::string("CcSsIiLlfd")) {
    Array src = GPtest::make(t, {5, 3}, {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9});
    Array dst = GPtest::make(t, {5, 3});
    ASSERT_EQ(run("reSizeCS", src.get(), dst.get()), 0);
    EXPECT_EQ(GPtest::values(dst.get()), GPtest::values(src.get())) << t;
  }
}

TEST_F(Spline, IntegerZoomAndHalvingHitTheSamples) {
  const std::vector<double> s{0.5, -3, 7.25, 100, 12};
  Array src = fromDoubles('d', {5, 1}, s);
  Array zoom = GPtest::make('d', {15, 1});
  ASSERT_EQ(run("reSizeCS", src.get(), zoom.get()), 0);
  const auto z = GPtest::values(zoom.get());
  // Column 3i + 1 is the middle of the three that sample i expands to, so its source position is
  // exactly i and equality needs no tolerance.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(z[size_t(3 * i + 1)], s[size_t(i)]) << i;
  Array six = GPtest::make('d', {6, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  Array half = GPtest::make('d', {3, 2});
  ASSERT_EQ(run("reSizeCS", six.get(), half.get()), 0);
  // Halving reads at position 2x, not midway between two samples: columns 0, 2 and 4 of each row
  // come back unaveraged.
  EXPECT_EQ(GPtest::values(half.get()), (std::vector<double>{1, 3, 5, 7, 9, 11}));
}

// Column x reads position (x - 1) / 2, so odd columns hit samples. With zero end curvature the
// inner second derivatives are 510 and -510: column 2, at 0.5, gives 0 - 510 / 16 = -31.875, and
// column 6, at 2.5, gives 255 + 31.875 = 286.875. Column 0 lies before the first sample and
// extrapolates to 31.875.
TEST_F(Spline, StepEdgeOvershoot) {
  const std::vector<double> two{0, 0, 255, 255, 0, 0, 255, 255};
  Array src = fromDoubles('C', {4, 2}, two);
  Array dst = GPtest::make('C', {8, 2});
  ASSERT_EQ(run("reSizeCS", src.get(), dst.get()), 0);
  // The overshoot of column 6 saturates instead of wrapping to 30.
  EXPECT_EQ(elements<uint8_t>(dst.get()),
            (std::vector<uint8_t>{31, 0, 0, 0, 127, 255, 255, 255, 31, 0, 0, 0, 127, 255, 255, 255}));
  Array d = fromDoubles('d', {4, 2}, two);
  Array dd = GPtest::make('d', {8, 2});
  ASSERT_EQ(run("reSizeCS", d.get(), dd.get()), 0);
  const auto v = GPtest::values(dd.get());
  EXPECT_NEAR(v[0], 31.875, 1e-9);
  EXPECT_NEAR(v[2], -31.875, 1e-9);
  EXPECT_GT(v[6], 286.875);  // the float second derivatives put it just above
  EXPECT_LT(v[6], 286.875 + 1e-4);
  Array s = fromDoubles('s', {4, 2}, two);
  Array sd = GPtest::make('s', {8, 2});
  ASSERT_EQ(run("reSizeCS", s.get(), sd.get()), 0);
  EXPECT_EQ(sd->dataShort()[2], -31);  // truncated toward zero
  EXPECT_EQ(sd->dataShort()[6], 286);
}

TEST_F(Spline, TwoSamplesAreLinear) {
  Array src = GPtest::make('d', {2, 2}, {0, 10, 0, 10});
  Array dst = GPtest::make('d', {6, 2});
  ASSERT_EQ(run("reSizeCS", src.get(), dst.get()), 0);
  const auto v = GPtest::values(dst.get());
  // Column 0 sits at position -1/3 and continues the line to -10/3 instead of repeating the edge
  // sample.
  for (int x = 0; x < 6; ++x) EXPECT_NEAR(v[size_t(x)], 10.0 * (x - 1) / 3.0, 1e-12) << x;
}

TEST_F(Spline, SignedAndUnsigned32BitAgree) {
  const std::vector<double> peak{1, 5, 1, 2, 9, 2, 1, 5, 1};
  Array u = fromDoubles('I', {3, 3}, peak);
  Array i = fromDoubles('i', {3, 3}, peak);
  Array ud = GPtest::make('I', {7, 5});
  Array id = GPtest::make('i', {7, 5});
  ASSERT_EQ(run("reSizeCS", u.get(), ud.get()), 0);
  ASSERT_EQ(run("reSizeCS", i.get(), id.get()), 0);
  const auto a = GPtest::values(ud.get()), b = GPtest::values(id.get());
  // An undershoot stays negative in the signed result but is stored as 0 in the unsigned one;
  // elsewhere both must match.
  for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k], b[k] < 0 ? 0 : b[k]) << k;
}

TEST_F(Spline, DegenerateShapes) {
  Array src = GPtest::make('S', {3, 1}, {100, 900, 300});
  Array dst = GPtest::make('S', {7, 4});
  ASSERT_EQ(run("reSizeCS", src.get(), dst.get()), 0);
  const auto v = elements<uint16_t>(dst.get());
  // A single source row leaves nothing to interpolate vertically, so the other rows must repeat
  // row 0.
  for (int y = 1; y < 4; ++y)
    EXPECT_EQ(std::vector<uint16_t>(v.begin() + y * 7, v.begin() + y * 7 + 7),
              std::vector<uint16_t>(v.begin(), v.begin() + 7));
  Array col = GPtest::make('f', {1, 3}, {1.5, -2, 8});
  Array cd = GPtest::make('f', {2, 3});
  ASSERT_EQ(run("reSizeCS", col.get(), cd.get()), 0);
  EXPECT_EQ(elements<float>(cd.get()), (std::vector<float>{1.5f, 1.5f, -2, -2, 8, 8}));
  Array none = GPtest::make('S', {7, 0});
  // A destination without rows succeeds, whereas a source without columns is refused below and
  // leaves the destination's fours in place.
  EXPECT_EQ(run("reSizeCS", src.get(), none.get()), 0);
  Array empty = GPtest::make('S', {0, 3});
  Array keep = filled<uint16_t>('S', 2, 2, 4);
  EXPECT_EQ(run("reSizeCS", empty.get(), keep.get()), GP_SHAPE);
  EXPECT_EQ(elements<uint16_t>(keep.get()), std::vector<uint16_t>(4, 4));
  Array cube = GPtest::make('S', {2, 2, 2});
  EXPECT_EQ(run("reSizeCS", src.get(), cube.get()), GP_BAD_RANK);
}

}  // namespace
