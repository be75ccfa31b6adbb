/*
 * Checks bicubic resize from the inside out: the column table by calling GPresize::bicubicTable,
 * the integer stores through GPresize::saturate, and the whole "reSizeBC" operation on small
 * arrays. The expected pixels follow from the table's index and fraction per destination column,
 * so a changed centring offset or edge clamp shows in ColumnTables as well as in the pixel tests.
 * Values are compared without a tolerance.
 */
#include <cmath>

#include "ResizeReference.h"
#include "ResizeTestUtil.h"

namespace {

using namespace rtest;
using Bicubic = Resize;

// Pairs the sample index of each destination column with its fraction toward the next sample. The
// argument dst goes in twice, as the number of entries and as the destination size.
std::vector<std::pair<int32_t, double>> table(int32_t src, int32_t dst) {
  std::vector<int32_t> idx(static_cast<size_t>(dst));
  std::vector<double> frac(static_cast<size_t>(dst));
  GPresize::bicubicTable(idx.data(), frac.data(), dst, src, dst);
  std::vector<std::pair<int32_t, double>> t;
  for (size_t i = 0; i < idx.size(); ++i) t.push_back({idx[i], frac[i]});
  return t;
}

// An entry is the position (x - offset) * src / dst split into index and fraction, the index held
// to src - 2. Enlarging 4 to 8, column 4 lies at (4 - 1) * 4 / 8 = 1.5, giving {1, 0.5}; shrinking
// 5 to 3, column 1 lies at 5 / 3, giving {1, 2/3}.
TEST_F(Bicubic, ColumnTables) {
  // Enlarging 4 to 8: centring offset 1; the last entry is the right edge of the last cell.
  EXPECT_EQ(table(4, 8),
            (std::vector<std::pair<int32_t, double>>{
                {0, 0.0}, {0, 0.0}, {0, 0.5}, {1, 0.0}, {1, 0.5}, {2, 0.0}, {2, 0.5}, {2, 1.0}}));
  // Shrinking 5 to 3: no widened kernel.
  EXPECT_EQ(table(5, 3), (std::vector<std::pair<int32_t, double>>{{0, 0.0}, {1, 2.0 / 3.0}, {3, 1.0 / 3.0}}));
  // Same size: the last sample through index sw - 2 with fraction 1.
  EXPECT_EQ(table(3, 3), (std::vector<std::pair<int32_t, double>>{{0, 0.0}, {1, 0.0}, {1, 1.0}}));
}

TEST_F(Bicubic, StepEdgeRingsAndSaturates) {
  const std::vector<double> row{0, 0, 255, 255};
  std::vector<double> two = row;
  two.insert(two.end(), row.begin(), row.end());
  // Halfway between samples the weights are -1/16, 9/16, 9/16, -1/16. Column 2 sees 0, 0, 0, 255
  // and gives -255/16 = -15.9375; column 6 overshoots by the same amount to 270.9375. Integer
  // types clamp this to their range and drop the fraction.
  const std::vector<double> exact{0, 0, -15.9375, 0, 127.5, 255, 270.9375, 255};
  struct Case {
    char type;
    std::vector<double> out;
  };
  const Case cases[] = {
      {'C', {0, 0, 0, 0, 127, 255, 255, 255}},
      {'S', {0, 0, 0, 0, 127, 255, 270, 255}},
      {'s', {0, 0, -15, 0, 127, 255, 270, 255}},
      {'d', exact},
      {'f', exact},
  };
  for (const Case& c : cases) {
    Array src = fromDoubles(c.type, {4, 2}, two);
    Array dst = GPtest::make(c.type, {8, 2});
    ASSERT_EQ(run("reSizeBC", src.get(), dst.get()), 0) << c.type;
    std::vector<double> expect = c.out;
    expect.insert(expect.end(), c.out.begin(), c.out.end());
    EXPECT_EQ(GPtest::values(dst.get()), expect) << c.type;
  }
}

TEST_F(Bicubic, SamplesAreHitExactly) {
  // Equal sizes: every pixel is its source sample, the last column and row included.
  for (char t : std::string("CcSsIiLlfd")) {
    Array src = GPtest::make(t, {4, 3}, {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8});
    Array dst = GPtest::make(t, {4, 3});
    ASSERT_EQ(run("reSizeBC", src.get(), dst.get()), 0);
    EXPECT_EQ(GPtest::values(dst.get()), GPtest::values(src.get())) << t;
  }
  // Enlarging 4 to 8: the first two columns show column 0, the last shows column 3.
  Array src = GPtest::make('S', {4, 2}, {100, 700, 300, 900, 100, 700, 300, 900});
  Array dst = GPtest::make('S', {8, 2});
  ASSERT_EQ(run("reSizeBC", src.get(), dst.get()), 0);
  const auto v = elements<uint16_t>(dst.get());
  // From the 4 to 8 table: column 3 is index 1 with fraction 0, and column 7 is index 2 with
  // fraction 1, which must give sample 3 itself.
  EXPECT_EQ(v[0], 100);
  EXPECT_EQ(v[1], 100);
  EXPECT_EQ(v[3], 700);
  EXPECT_EQ(v[7], 900);
}

TEST_F(Bicubic, UnsignedDifferencesAreSigned) {
  // Samples decreasing along a row interpolate with negative differences, as in double.
  const std::vector<double> s{10, 5, 7, 2, 10, 5, 7, 2, 9, 1, 8, 3};
  Array d = fromDoubles('d', {4, 3}, s);
  Array dd = GPtest::make('d', {7, 5});
  ASSERT_EQ(run("reSizeBC", d.get(), dd.get()), 0);
  for (char t : std::string("IL")) {
    // In unsigned 32-bit arithmetic 5 - 10 would wrap to 4294967291, so the differences have to be
    // formed in a signed or floating type. The 'd' result serves as the reference, clamped at 0
    // and truncated.
    Array u = fromDoubles(t, {4, 3}, s);
    Array ud = GPtest::make(t, {7, 5});
    ASSERT_EQ(run("reSizeBC", u.get(), ud.get()), 0);
    const auto got = GPtest::values(ud.get());
    const auto exact = GPtest::values(dd.get());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i], exact[i] < 0 ? 0.0 : std::trunc(exact[i])) << t << " " << i;
  }
}

TEST_F(Bicubic, Stores) {
  EXPECT_EQ(GPresize::saturate<int32_t>(-3.7), -3);
  EXPECT_EQ(GPresize::saturate<uint8_t>(270.9), 255);
  EXPECT_EQ(GPresize::saturate<uint8_t>(127.5), 127);
  EXPECT_EQ(GPresize::saturate<uint8_t>(-0.5), 0);
  EXPECT_EQ(GPresize::saturate<int8_t>(130.4), 127);
  EXPECT_EQ(GPresize::saturate<int8_t>(-130.4), -128);
  EXPECT_EQ(GPresize::saturate<uint32_t>(5e9), 4294967295u);
  EXPECT_EQ(GPresize::saturate<int32_t>(-5e9), INT32_MIN);
  // Converting a NaN or an out-of-range double to an integer is undefined in C++, so the store
  // must settle both cases before the cast.
  EXPECT_EQ(GPresize::saturate<int32_t>(std::nan("")), 0);
  EXPECT_EQ(GPresize::saturate<uint16_t>(254.999), 254);
}

TEST_F(Bicubic, DegenerateSources) {
  // One column or one row: the one-dimensional interpolation along the other axis, replicated.
  Array col = GPtest::make('d', {1, 4}, {0, 10, 40, 90});
  Array cd = GPtest::make('d', {3, 8});
  ASSERT_EQ(run("reSizeBC", col.get(), cd.get()), 0);
  // Two equal columns leave the horizontal step nothing to change, so this source must give the
  // same pixels as the one-column source.
  Array col2 = GPtest::make('d', {2, 4}, {0, 0, 10, 10, 40, 40, 90, 90});
  Array cd2 = GPtest::make('d', {3, 8});
  ASSERT_EQ(run("reSizeBC", col2.get(), cd2.get()), 0);
  EXPECT_EQ(GPtest::values(cd.get()), GPtest::values(cd2.get()));
  const auto v = GPtest::values(cd.get());
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(v[size_t(y * 3)], v[size_t(y * 3 + 1)]);
    EXPECT_EQ(v[size_t(y * 3)], v[size_t(y * 3 + 2)]);
  }
  Array row = GPtest::make('C', {3}, {10, 200, 30});
  Array rd = GPtest::make('C', {6, 2});
  ASSERT_EQ(run("reSizeBC", row.get(), rd.get()), 0);
  const auto r = elements<uint8_t>(rd.get());
  EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.begin() + 6), std::vector<uint8_t>(r.begin() + 6, r.end()));
  Array dot = GPtest::make('s', {}, {-7});
  Array dotd = GPtest::make('s', {3, 3});
  ASSERT_EQ(run("reSizeBC", dot.get(), dotd.get()), 0);
  EXPECT_EQ(elements<int16_t>(dotd.get()), std::vector<int16_t>(9, -7));
  // Empty destination: 0, nothing written; empty source: -239.
  Array none = GPtest::make('C', {0, 4});
  EXPECT_EQ(run("reSizeBC", row.get(), none.get()), 0);
  Array empty = GPtest::make('C', {3, 0});
  Array keep = filled<uint8_t>('C', 2, 2, 9);
  EXPECT_EQ(run("reSizeBC", empty.get(), keep.get()), GP_SHAPE);
  EXPECT_EQ(elements<uint8_t>(keep.get()), std::vector<uint8_t>(4, 9));
  Array cube = GPtest::make('C', {2, 2, 2});
  EXPECT_EQ(run("reSizeBC", cube.get(), keep.get()), GP_BAD_RANK);
}

}  // namespace
