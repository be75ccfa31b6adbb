/*
 * Checks that the two mirror operations reverse the order of rows or the elements within each row,
 * for eleven element types. Each case runs once into a separate array and once with the source as
 * its own destination. Views of images and volumes then show that elements outside the view stay
 * as they were, and rank 3 input must be refused before anything is moved.
 */
#include <gtest/gtest.h>

#include <vector>

#include "GPtestHarness.h"

namespace {

using GPtest::Array;
using GPtest::make;
using V = std::vector<double>;

// The first dimension is the row length: {2, 3} with 1 to 6 is the rows (1 2) (3 4) (5 6).
// "mirrorHor" turns them into (5 6) (3 4) (1 2) and "mirrorVer" into (2 1) (4 3) (6 5).
struct MirrorCase {
  const char* op;
  std::vector<int32_t> dims;
  V input, expected;
};

// Fills a 'd' array and converts it to the wanted type, so one list of small whole numbers serves
// each letter. The list must not be longer than the product of the dimensions, since its length
// alone bounds the copy.
Array shaped(char letter, const std::vector<int32_t>& dims, const V& v) {
  Array a(new GParray(GPtypeFromLetter(letter), int32_t(dims.size()), dims.data()));
  GParray d(GP_TYPE_d, a->rank, a->dims);
  double* p = d.dataDouble();
  for (size_t i = 0; i < v.size(); ++i) p[i] = v[i];
  a->assignFrom(GPopConvert(&d));
  return a;
}

TEST(GPmirror, ReversesRowsOrColumnsCopiedAndInPlace) {
  const MirrorCase cases[] = {
      {"mirrorHor", {2, 3}, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4, 1, 2}},
      {"mirrorVer", {2, 3}, {1, 2, 3, 4, 5, 6}, {2, 1, 4, 3, 6, 5}},
      {"mirrorHor", {5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},  // one row
      {"mirrorVer", {5}, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
      {"mirrorHor", {2, 2}, {1, 2, 3, 4}, {3, 4, 1, 2}},
      {"mirrorVer", {3, 2}, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},  // odd width keeps the middle
      {"mirrorHor", {1, 3}, {7, 8, 9}, {9, 8, 7}},                    // odd height keeps the middle
  };
  for (const MirrorCase& c : cases) {
    for (char letter : {'x', 'd', 'f', 'l', 'L', 'i', 'I', 's', 'S', 'c', 'C'}) {
      SCOPED_TRACE(std::string(c.op) + " " + letter + " " + std::to_string(c.dims.size()));
      Array src = shaped(letter, c.dims, c.input);
      Array out(new GParray(GPtypeFromLetter(letter), int32_t(c.dims.size()), c.dims.data()));
      ASSERT_EQ(GPtest::evaluate(c.op, {src.get()}, out.get()), 0);
      EXPECT_EQ(GPtest::values(out.get()), c.expected);
      EXPECT_EQ(GPtest::values(src.get()), c.input);
      // The in-place run comes last because it overwrites the source that the checks before it
      // rely on.
      ASSERT_EQ(GPtest::evaluate(c.op, {src.get()}, src.get()), 0);
      EXPECT_EQ(GPtest::values(src.get()), c.expected);
    }
  }
}

TEST(GPmirror, ComplexKeepsBothParts) {
  Array c = GPtest::makeTyped<GPcomplex>('x', {2}, {{1, 10}, {2, 20}});
  Array d = GPtest::empty('x', {2});
  ASSERT_EQ(GPtest::evaluate("mirrorVer", {c.get()}, d.get()), 0);
  // Elements move as whole pairs: (1, 10) and (2, 20) change places, while real and imaginary
  // parts keep theirs.
  EXPECT_EQ(GPtest::typedValues<GPcomplex>(d.get()), (std::vector<GPcomplex>{{2, 20}, {1, 10}}));
}

TEST(GPmirror, RefusesVolumesAndLeavesThemUnchanged) {
  Array vol = make('S', {2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8});
  for (const char* op : {"mirrorHor", "mirrorVer"}) {
    // The volume is its own destination, so even a partly done mirror would show in the values.
    EXPECT_EQ(GPtest::evaluate(op, {vol.get()}, vol.get()), GP_BAD_RANK);
    EXPECT_EQ(GPtest::values(vol.get()), (V{1, 2, 3, 4, 5, 6, 7, 8}));
  }
}

TEST(GPmirror, ViewsReadAndWriteOnlyTheirElements) {
  Array big = make('s', {4, 3}, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23});
  const int32_t s[2] = {1, 0}, e[2] = {2, 2};
  GParray* v = GPnewRegionView(big.get(), s, e);  // (1 2) (11 12) (21 22)
  Array out = GPtest::empty('s', {2, 3});
  ASSERT_EQ(GPtest::evaluate("mirrorHor", {v}, out.get()), 0);
  EXPECT_EQ(GPtest::values(out.get()), (V{21, 22, 11, 12, 1, 2}));
  ASSERT_EQ(GPtest::evaluate("mirrorVer", {v}, v), 0);
  // Columns 1 and 2 have changed places in each row, and columns 0 and 3 outside the view are as
  // before.
  EXPECT_EQ(GPtest::values(big.get()), (V{0, 2, 1, 3, 10, 12, 11, 13, 20, 22, 21, 23}));
  // Into a view of the same image from a compact array.
  Array src = make('s', {2, 3}, {-1, -2, -3, -4, -5, -6});
  ASSERT_EQ(GPtest::evaluate("mirrorHor", {src.get()}, v), 0);
  EXPECT_EQ(GPtest::values(big.get()), (V{0, -5, -6, 3, 10, -3, -4, 13, 20, -1, -2, 23}));
  // A column of a volume (no adjacent elements) mirrored in place through a compact copy.
  Array vol = make('C', {2, 3, 2}, {0, 1, 10, 11, 20, 21, 100, 101, 110, 111, 120, 121});
  const int32_t ps[3] = {1, 0, 0}, pe[3] = {1, 2, 1};
  GParray* plane = GPnewRegionView(vol.get(), ps, pe);  // 3 x 2: (1 11 21) (101 111 121)
  ASSERT_EQ(GPtest::evaluate("mirrorVer", {plane}, plane), 0);
  EXPECT_EQ(GPtest::values(vol.get()), (V{0, 21, 10, 11, 20, 1, 100, 121, 110, 111, 120, 101}));
  // The views are plain pointers and are deleted here, while the arrays they look into still
  // exist.
  delete plane;
  delete v;
}

}  // namespace
