/*
 * Checks the rotateRA and constant kernels through GPtest::evaluate, which takes a kernel name,
 * the input arrays and a destination, and returns a status that is compared with 0 or an error
 * code. Values are listed with x running fastest, so dims {w, h} mean h rows of w values. Where a
 * refusal must leave the destination alone, the destination is first filled with 9s. The last two
 * tests pass region views, raw pointers that the test deletes before the arrays they were made
 * from go out of scope.
 */
#include <gtest/gtest.h>

#include <vector>

#include "GPtestHarness.h"

namespace {

using GPtest::Array;
using GPtest::make;
using V = std::vector<double>;

// Fills by running the constant kernel with a one-element 'd' input. EXPECT_EQ does not stop the
// caller, so a failed fill is reported and the array is still returned.
Array filled(char letter, std::initializer_list<int32_t> dims, double v) {
  Array a = make(letter, dims);
  Array c = make('d', {1}, {v});
  EXPECT_EQ(GPtest::evaluate("constant", {c.get()}, a.get()), 0);
  return a;
}

// 3 x 2: rows (1 2 3) and (4 5 6).
Array marker(char letter = 's') { return make(letter, {3, 2}, {1, 2, 3, 4, 5, 6}); }

// The source is marker() in every case, so w and h give the destination extent: 2 x 3 for a
// quarter turn, 3 x 2 for a half or full turn.
struct RotateCase {
  double angle;
  int32_t w, h;
  int32_t status;
  V expected;  // empty: the destination keeps its 9s
};

TEST(GProtate, TurnsA3x2ImageByEveryAngle) {
  // With 90 the last source column (3 6) becomes the first row, giving rows (3 6), (2 5), (1 4).
  // With 270 the first column read upwards (4 1) becomes the first row.
  const V turn90 = {3, 6, 2, 5, 1, 4}, turn270 = {4, 1, 5, 2, 6, 3}, half = {6, 5, 4, 3, 2, 1};
  // The angle loses its fraction and wraps at 360: 90.9 counts as 90 while 89.9 becomes 89 and is
  // refused, 450 acts as 90 and -90 as 270. Rounding would swap the results of 90.9 and 89.9.
  const RotateCase cases[] = {
      {90, 2, 3, 0, turn90},          {270, 2, 3, 0, turn270},
      {180, 3, 2, 0, half},           {0, 3, 2, 0, {1, 2, 3, 4, 5, 6}},
      {360, 3, 2, 0, {1, 2, 3, 4, 5, 6}}, {450, 2, 3, 0, turn90},
      {90.9, 2, 3, 0, turn90},        {-90, 2, 3, 0, turn270},
      {-270, 2, 3, 0, turn90},        {-180, 3, 2, 0, half},
      // Not a quarter turn, or a destination of the wrong shape: refused, nothing written.
      {89.9, 2, 3, GP_BAD_ARGUMENT, {}}, {45, 3, 2, GP_BAD_ARGUMENT, {}},
      {90, 3, 2, GP_SHAPE, {}},        {0, 2, 3, GP_SHAPE, {}},
      {180, 2, 3, GP_SHAPE, {}},
  };
  for (const RotateCase& c : cases) {
    SCOPED_TRACE(c.angle);
    Array src = marker();
    Array angle = make('d', {1}, {c.angle});
    Array dst = filled('s', {c.w, c.h}, 9);
    EXPECT_EQ(GPtest::evaluate("rotateRA", {src.get(), angle.get()}, dst.get()), c.status);
    EXPECT_EQ(GPtest::values(dst.get()), c.expected.empty() ? V(6, 9.0) : c.expected);
  }
}

TEST(GProtate, AngleOfAnyTypeAndEveryElementType) {
  // The angle arrives as 's' (as the viewer stores it) and is converted to 'd'.
  for (char letter : {'x', 'd', 'f', 'l', 'L', 'i', 'I', 's', 'S', 'c', 'C'}) {
    SCOPED_TRACE(letter);
    Array src = marker(letter);
    Array angle = make('s', {1}, {90});
    Array dst = GPtest::empty(letter, {2, 3});
    EXPECT_EQ(GPtest::evaluate("rotateRA", {src.get(), angle.get()}, dst.get()), 0);
    EXPECT_EQ(GPtest::values(dst.get()), (V{3, 6, 2, 5, 1, 4}));
  }
  // Each imaginary part differs from its real part, so the comparison shows that both halves of an
  // element move together. A half turn reverses the element order.
  Array c = GPtest::makeTyped<GPcomplex>('x', {2, 2}, {{1, -1}, {2, -2}, {3, -3}, {4, -4}});
  Array angle = make('d', {1}, {180});
  Array d = GPtest::empty('x', {2, 2});
  ASSERT_EQ(GPtest::evaluate("rotateRA", {c.get(), angle.get()}, d.get()), 0);
  EXPECT_EQ(GPtest::typedValues<GPcomplex>(d.get()),
            (std::vector<GPcomplex>{{4, -4}, {3, -3}, {2, -2}, {1, -1}}));
}

// Source and destination are the same array here, which needs a square image because a quarter
// turn swaps width and height. The expected pixels come from rotating an equal copy into a
// separate array.
TEST(GProtate, InPlaceOnASquareImage) {
  for (double angle : {90.0, 180.0, 270.0}) {
    SCOPED_TRACE(angle);
    Array img = make('S', {3, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Array copy = make('S', {3, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Array a = make('d', {1}, {angle});
    Array expected = GPtest::empty('S', {3, 3});
    ASSERT_EQ(GPtest::evaluate("rotateRA", {copy.get(), a.get()}, expected.get()), 0);
    ASSERT_EQ(GPtest::evaluate("rotateRA", {img.get(), a.get()}, img.get()), 0);
    EXPECT_EQ(GPtest::values(img.get()), GPtest::values(expected.get()));
  }
}

TEST(GProtate, RefusesBadOperands) {
  Array one = make('s', {1}, {5});
  Array angle = make('d', {1}, {90});
  Array two = make('d', {2}, {90, 90});
  Array src = marker();
  Array vol = make('s', {2, 2, 2});
  Array dst = filled('s', {2, 3}, 9);
  Array vdst = make('s', {2, 2, 2});
  Array dst1 = make('s', {1}, {9});
  EXPECT_EQ(GPtest::evaluate("rotateRA", {one.get(), angle.get()}, dst1.get()), GP_BAD_ARGUMENT);
  EXPECT_EQ(GPtest::evaluate("rotateRA", {src.get(), two.get()}, dst.get()), GP_BAD_ARGUMENT);
  EXPECT_EQ(GPtest::evaluate("rotateRA", {vol.get(), angle.get()}, vdst.get()), GP_SHAPE);
  EXPECT_EQ(GPtest::evaluate("rotateRA", {src.get(), nullptr}, dst.get()), GP_NO_ARRAY);
  // Both refused calls that were given dst are covered by this one check.
  EXPECT_EQ(GPtest::values(dst.get()), V(6, 9.0));
}

TEST(GProtate, ViewsWithoutAdjacentElementsGoThroughCompactCopies) {
  // The plane x = 1 of a 2 x 3 x 2 volume v = x + 10 y + 100 z: a 3 x 2 view whose rows are not adjacent.
  std::initializer_list<double> v = {0, 1, 10, 11, 20, 21, 100, 101, 110, 111, 120, 121};
  Array vol = make('l', {2, 3, 2}, v);
  // Start and end are both inclusive. x runs from 1 to 1 and drops out, which leaves y and z as
  // the two dimensions of the view.
  const int32_t s[3] = {1, 0, 0}, e[3] = {1, 2, 1};
  GParray* plane = GPnewRegionView(vol.get(), s, e);
  ASSERT_EQ(plane->rank, 2);
  // Neighbours along the view's first dimension lie two elements apart in vol, so not even one
  // dimension is contiguous.
  ASSERT_LT(plane->layoutRank(), 1);
  Array angle = make('d', {1}, {90});
  Array out = GPtest::empty('l', {2, 3});
  ASSERT_EQ(GPtest::evaluate("rotateRA", {plane, angle.get()}, out.get()), 0);
  // The plane has rows (1 11 21) and (101 111 121). Its last column comes first after the turn:
  // (21 121), (11 111), (1 101).
  EXPECT_EQ(GPtest::values(out.get()), (V{21, 121, 11, 111, 1, 101}));

  // Written into such a view, only the plane changes.
  Array target = make('l', {2, 2, 3});
  const int32_t ts[3] = {0, 0, 0}, te[3] = {0, 1, 2};
  GParray* tplane = GPnewRegionView(target.get(), ts, te);  // 2 x 3, x = 0
  ASSERT_EQ(GPtest::evaluate("rotateRA", {plane, angle.get()}, tplane), 0);
  // The 0s at the odd positions are the x = 1 elements, which lie between the written ones and
  // must stay untouched.
  EXPECT_EQ(GPtest::values(target.get()), (V{21, 0, 121, 0, 11, 0, 111, 0, 1, 0, 101, 0}));
  delete tplane;
  delete plane;
}

TEST(GPconstant, FillsOnlyTheViewAndEveryType) {
  Array img = make('S', {10, 10});
  const int32_t s[2] = {2, 3}, e[2] = {6, 6};
  GParray* view = GPnewRegionView(img.get(), s, e);  // 5 x 4
  Array v = make('d', {1}, {7});
  ASSERT_EQ(GPtest::evaluate("constant", {v.get()}, view), 0);
  int changed = 0;
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x <= 6 && y >= 3 && y <= 6;
      EXPECT_EQ(GPtest::at<uint16_t>(img.get(), x, y), inside ? 7 : 0) << x << "," << y;
      changed += inside;
    }
  // The counter follows the rectangle test, not the pixels: x 2..6 is 5 columns and y 3..6 is 4
  // rows, so 20.
  EXPECT_EQ(changed, 20);
  delete view;

  Array pair = make('d', {2}, {1, 2});
  Array d = make('s', {3}, {9, 9, 9});
  EXPECT_EQ(GPtest::evaluate("constant", {pair.get()}, d.get()), GP_SHAPE);
  EXPECT_EQ(GPtest::values(d.get()), (V{9, 9, 9}));

  Array cv = GPtest::makeTyped<GPcomplex>('x', {1}, {{1.5, -2.5}});
  Array cd = GPtest::empty('x', {3});
  ASSERT_EQ(GPtest::evaluate("constant", {cv.get()}, cd.get()), 0);
  EXPECT_EQ(GPtest::typedValues<GPcomplex>(cd.get()), std::vector<GPcomplex>(3, {1.5, -2.5}));
  for (char letter : {'d', 'f', 'l', 'L', 'i', 'I', 's', 'S', 'c', 'C'}) {
    Array t = GPtest::empty(letter, {4, 2});
    Array val = make(letter, {1}, {-3});
    ASSERT_EQ(GPtest::evaluate("constant", {val.get()}, t.get()), 0);
    // Compared with a second fill instead of a literal -3, because the unsigned types cannot hold
    // that value. Here make converts -3 to the element type beforehand, while filled leaves the
    // conversion from 'd' to the kernel.
    EXPECT_EQ(GPtest::values(t.get()), GPtest::values(filled(letter, {8}, -3).get())) << letter;
  }
}

}  // namespace
