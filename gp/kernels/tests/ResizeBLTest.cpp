/*
 * Checks bilinear resize from its position tables up to the "reSizeBL" and "reSizeLutBL"
 * operations. Each destination column or row is a pair of samples with a weight, in a rounded form
 * that starts from the nearest sample and a floor form that starts from the lower one. The table
 * tests fix both forms, and the pixel tests then cover rounding per type, wide and complex
 * samples, and sources with a single row or column. The failure tests make scratch allocations
 * fail on purpose and compare the destination with its earlier contents, so they must switch that
 * failure off again before a normal run.
 */
#include <cmath>
#include <limits>

#include "ResizeTestUtil.h"

namespace {

using namespace rtest;
using Bilinear = Resize;

// The value is nearest * (1 - weight) + neighbour * weight. In the rounded form the neighbour may
// lie on either side: position 0.75 is {1, 0, 0.25} there and {0, 1, 0.75} in the floor form, with
// the same result.
struct Entry {
  int32_t nearest, neighbour;
  double weight;
  // Weights are compared without a tolerance, which works because the expected ones, 0, 0.25, 0.5
  // and 0.75, are exact in binary.
  bool operator==(const Entry& o) const {
    return nearest == o.nearest && neighbour == o.neighbour && weight == o.weight;
  }
};
// Lets a failed comparison print the entries as readable triples instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "(" << e.nearest << "," << e.neighbour << "," << e.weight << ")";
}

std::vector<Entry> columns(bool rounded, int32_t src, int32_t dst) {
  std::vector<int32_t> n(static_cast<size_t>(dst)), b(static_cast<size_t>(dst));
  std::vector<double> w(static_cast<size_t>(dst));
  if (rounded)
    GPresize::bilinearRoundedTable(n.data(), b.data(), w.data(), dst, src, dst);
  else
    GPresize::bilinearFloorTable(n.data(), b.data(), w.data(), dst, src, dst);
  std::vector<Entry> e;
  for (size_t i = 0; i < n.size(); ++i) e.push_back({n[i], b[i], w[i]});
  return e;
}

TEST_F(Bilinear, ColumnTables) {
  EXPECT_EQ(columns(true, 3, 6),
            (std::vector<Entry>{{0, 1, 0}, {0, 0, 0}, {1, 0, 0.5}, {1, 0, 0}, {2, 1, 0.5}, {2, 1, 0}}));
  // With margin 1, column x lies at (x - 1) * 3 / 6, so columns 1 to 5 are at 0, 0.5, 1, 1.5 and
  // 2. The last has no sample to its right and names sample 2 twice, which keeps the read inside
  // the row.
  EXPECT_EQ(columns(false, 3, 6),
            (std::vector<Entry>{{0, 1, 0}, {0, 1, 0}, {0, 1, 0.5}, {1, 2, 0}, {1, 2, 0.5}, {2, 2, 0}}));
  EXPECT_EQ(
      columns(true, 4, 8),
      (std::vector<Entry>{
          {0, 1, 0}, {0, 0, 0}, {1, 0, 0.5}, {1, 0, 0}, {2, 1, 0.5}, {2, 1, 0}, {3, 2, 0.5}, {3, 2, 0}}));
  EXPECT_EQ(columns(true, 8, 4), (std::vector<Entry>{{0, 0, 0}, {2, 1, 0}, {4, 3, 0}, {6, 5, 0}}));
  // Column 1 of 3 into 2 lies at 1.5. The half rounds up, so sample 2 is the nearest and sample 1
  // the neighbour.
  EXPECT_EQ(columns(true, 3, 2)[1], (Entry{2, 1, 0.5}));
  // Positions past the last column take it alone.
  const Entry last = columns(true, 4, 10)[9];
  // Column 9 lies at (9 - 1) * 4 / 10 = 3.2, beyond sample 3. With both indices equal to 3, the
  // remaining weight has no effect.
  EXPECT_EQ(last.nearest, 3);
  EXPECT_EQ(last.neighbour, 3);
  // A one-column source: every neighbour, the margin's included, is the column itself.
  EXPECT_EQ(columns(true, 1, 4), (std::vector<Entry>{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0.25}}));
  EXPECT_EQ(columns(false, 1, 4), (std::vector<Entry>{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0.25}}));
}

TEST_F(Bilinear, RowPositionsWithATopMargin) {
  // 2 rows into 8: margin 2; rows 2..7 at positions 0, 0.25, 0.5, 0.75, 1, 1.25.
  std::vector<Entry> rounded, floor;
  // The loop starts at the margin because the rows above it are not interpolated; they are covered
  // by the kernel runs below.
  for (int32_t y = 2; y < 8; ++y) {
    const auto r = GPresize::bilinearRoundedRow(y, GPresize::bilinearMargin(2, 8), 2, 8);
    const auto f = GPresize::bilinearFloorRow(y, GPresize::bilinearMargin(2, 8), 2, 8);
    rounded.push_back({r.first, r.second, r.u});
    floor.push_back({f.first, f.second, f.u});
  }
  EXPECT_EQ(rounded, (std::vector<Entry>{
                         {0, 0, 0}, {0, 1, 0.25}, {1, 0, 0.5}, {1, 0, 0.25}, {1, 0, 0}, {1, 1, 0.25}}));
  EXPECT_EQ(floor, (std::vector<Entry>{
                       {0, 1, 0}, {0, 1, 0.25}, {0, 1, 0.5}, {0, 1, 0.75}, {1, 1, 0}, {1, 1, 0.25}}));
  // Through the kernels: rows 0 and 1 are source row 0 alone.
  for (char t : std::string("CsLd")) {
    Array src = GPtest::make(t, {1, 2}, {0, 100});
    Array dst = GPtest::make(t, {1, 8});
    ASSERT_EQ(run("reSizeBL", src.get(), dst.get()), 0);
    // The row positions 0, 0.25, 0.5, 0.75 and 1 give 0 to 100 in steps of 25. Row 7 at 1.25 is
    // past the last source row and stays at 100 instead of extrapolating to 125.
    EXPECT_EQ(GPtest::values(dst.get()), (std::vector<double>{0, 0, 0, 25, 50, 75, 100, 100})) << t;
  }
}

TEST_F(Bilinear, WorkedRow) {
  for (char t : std::string("CcSsIiLl")) {
    Array src = GPtest::make(t, {3}, {10, 13, 20});
    Array dst = GPtest::make(t, {6});
    ASSERT_EQ(run("reSizeBL", src.get(), dst.get()), 0);
    // Integer types add 0.5 and truncate, so 11.5 is stored as 12 and 16.5 as 17, where the
    // floating types below keep the fraction.
    EXPECT_EQ(GPtest::values(dst.get()), (std::vector<double>{10, 10, 12, 13, 17, 20})) << t;
  }
  for (char t : std::string("fdx")) {
    Array src = GPtest::make(t, {3}, {10, 13, 20});
    Array dst = GPtest::make(t, {6});
    ASSERT_EQ(run("reSizeBL", src.get(), dst.get()), 0);
    EXPECT_EQ(GPtest::values(dst.get()), (std::vector<double>{10, 10, 11.5, 13, 16.5, 20})) << t;
  }
}

TEST_F(Bilinear, ShrinkingPicksSamples) {
  Array src = GPtest::make('S', {8, 4});
  uint16_t* p = src->dataUShort();
  for (int32_t i = 0; i < 32; ++i) p[i] = uint16_t(i * 3);
  Array dst = GPtest::make('S', {4, 2});
  ASSERT_EQ(run("reSizeBL", src.get(), dst.get()), 0);
  // Halving puts the destination on whole positions, columns 0, 2, 4, 6 and rows 0, 2, so nothing
  // is averaged. The second row starts at element 2 * 8 = 16, with the value 48.
  EXPECT_EQ(elements<uint16_t>(dst.get()), (std::vector<uint16_t>{0, 6, 12, 18, 48, 54, 60, 66}));
}

TEST_F(Bilinear, EqualSizesRoundIntegerSamples) {
  Array f = image<float>('f', 2, -1, {0.1f, -7.25f});
  Array fd = GPtest::make('f', {2});
  ASSERT_EQ(run("reSizeBL", f.get(), fd.get()), 0);
  EXPECT_EQ(elements<float>(fd.get()), (std::vector<float>{0.1f, -7.25f}));
  // trunc(s + 0.5): unsigned samples stay, negative ones move one step toward zero.
  Array s = image<int16_t>('s', 2, 2, {-5, -5, -5, 7});
  Array sd = GPtest::make('s', {2, 2});
  ASSERT_EQ(run("reSizeBL", s.get(), sd.get()), 0);
  // The rounding also applies at weight 0: -5 + 0.5 = -4.5 truncates to -4, while 7.5 goes back to
  // 7. Equal sizes are thus not a plain copy for negative integers.
  EXPECT_EQ(elements<int16_t>(sd.get()), (std::vector<int16_t>{-4, -4, -4, 7}));
  Array c = image<uint8_t>('C', 2, 1, {0, 255});
  Array cd = GPtest::make('C', {2, 1});
  ASSERT_EQ(run("reSizeBL", c.get(), cd.get()), 0);
  // 255 + 0.5 truncates to 255, so the largest byte does not wrap to 0.
  EXPECT_EQ(elements<uint8_t>(cd.get()), (std::vector<uint8_t>{0, 255}));
}

TEST_F(Bilinear, ThirtyTwoBitSamplesAboveTwoToThe31) {
  for (char t : std::string("LI")) {
    // The samples are 2^31 + 1 and 2^31 + 3. Through a signed 32-bit integer they would turn
    // negative, and a float, with its 24-bit significand, could not tell them apart; the midpoint
    // 2147483650 needs a wider type.
    Array src = image<uint32_t>(t, 2, -1, {2147483649u, 2147483651u});
    Array dst = GPtest::make(t, {4});
    ASSERT_EQ(run("reSizeBL", src.get(), dst.get()), 0);
    EXPECT_EQ(elements<uint32_t>(dst.get()),
              (std::vector<uint32_t>{2147483649u, 2147483649u, 2147483650u, 2147483651u}));
  }
}

TEST_F(Bilinear, ComplexPartsAndNaN) {
  Array src = image<GPcomplex>('x', 3, -1, {GPcomplex(10, -10), GPcomplex(13, -13), GPcomplex(20, -20)});
  Array dst = GPtest::make('x', {6});
  ASSERT_EQ(run("reSizeBL", src.get(), dst.get()), 0);
  const auto x = elements<GPcomplex>(dst.get());
  const double re[6] = {10, 10, 11.5, 13, 16.5, 20};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(x[size_t(i)].real(), re[i]);
    EXPECT_EQ(x[size_t(i)].imag(), -re[i]);
  }
  // An infinite imaginary part makes the real part NaN, at weight 0.5 and at weight 0.
  const double inf = std::numeric_limits<double>::infinity();
  // The NaN comes from a full complex product, whose real part includes infinity times the zero
  // imaginary part of the weight. Scaling the two parts separately by a real weight would leave
  // real parts of 1 and 2, so such a simplification changes results.
  Array bad = image<GPcomplex>('x', 2, -1, {GPcomplex(1, inf), GPcomplex(3, 0)});
  Array out = GPtest::make('x', {4});
  ASSERT_EQ(run("reSizeBL", bad.get(), out.get()), 0);
  const auto y = elements<GPcomplex>(out.get());
  EXPECT_TRUE(std::isnan(y[1].real()));  // weight 0
  EXPECT_TRUE(std::isnan(y[2].real()));  // weight 0.5
}

TEST_F(Bilinear, OneColumnAndOneRowSources) {
  for (char t : std::string("Cd")) {
    // Both samples of a pair are the same column here, so each destination row is constant. The
    // one-row source below repeats its row in the same way.
    Array col = GPtest::make(t, {1, 3}, {5, 6, 7});
    Array dst = GPtest::make(t, {4, 3});
    ASSERT_EQ(run("reSizeBL", col.get(), dst.get()), 0);
    EXPECT_EQ(GPtest::values(dst.get()), (std::vector<double>{5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7})) << t;
    Array row = GPtest::make(t, {2, 1}, {4, 8});
    Array rd = GPtest::make(t, {2, 3});
    ASSERT_EQ(run("reSizeBL", row.get(), rd.get()), 0);
    EXPECT_EQ(GPtest::values(rd.get()), (std::vector<double>{4, 8, 4, 8, 4, 8})) << t;
  }
}

TEST_F(Bilinear, CopiedDestinationAndFailures) {
  Array big = filled<int32_t>('l', 3, 4, -1);
  // The corners select column 2, rows 0 to 3, of the 3 x 4 array. Its elements lie 3 apart in
  // memory, so the destination is not contiguous, which the layout rank of 0 confirms.
  const int32_t c0[2] = {2, 0}, c1[2] = {2, 3};
  Array column(GPnewRegionView(big.get(), c0, c1));
  ASSERT_EQ(column->layoutRank(), 0);
  Array src = image<int32_t>('l', 2, -1, {0, 30});
  // A failed table allocation leaves the destination as it was.
  for (int32_t n = 1; n <= 3; ++n) {
    GPresize::failScratchAllocation(n);
    // The argument n selects the scratch allocation that fails. The second one has its own error
    // code, and callers can tell it from the others. The whole of big is compared, so a write
    // beside the column would show as well.
    EXPECT_EQ(run("reSizeBL", src.get(), column.get()), n == 2 ? GP_NO_TABLE_MEMORY : GP_NO_MEMORY) << n;
    EXPECT_EQ(elements<int32_t>(big.get()), (std::vector<int32_t>(12, -1)));
  }
  // Zero turns the forced failure off, so that the next run can succeed.
  GPresize::failScratchAllocation(0);
  ASSERT_EQ(run("reSizeBL", src.get(), column.get()), 0);
  // Elements 2, 5, 8 and 11 are the selected column and receive 0, 0, 15, 30; the others must keep
  // -1.
  EXPECT_EQ(elements<int32_t>(big.get()),
            (std::vector<int32_t>{-1, -1, 0, -1, -1, 0, -1, -1, 15, -1, -1, 30}));
  Array cube = GPtest::make('l', {2, 2, 2});
  EXPECT_EQ(run("reSizeBL", cube.get(), big.get()), GP_BAD_RANK);
}

// ---------------------------------------------------------------------------------------------------
// Through a LUT

TEST_F(Bilinear, LutIndicesAndStores) {
  // Entry i is 3 * i + 1, different for each index, so a wrong index cannot hide behind an equal
  // entry.
  Array table = lut<uint32_t>('L', 256, 3, 1);
  struct Case {
    int32_t sw;
    std::vector<uint8_t> row;
    int32_t dw;
    std::vector<uint32_t> index;
  };
  const Case cases[] = {
      {4, {0, 10, 20, 30}, 8, {0, 0, 5, 10, 15, 20, 25, 30}},  // enlargement by 2
      {2, {0, 1}, 4, {0, 0, 1, 1}},                            // 0.5 rounds up
      {8, {0, 1, 2, 3, 4, 5, 6, 7}, 4, {0, 2, 4, 6}},          // reduction by 2
      {3, {0, 10, 20}, 2, {0, 15}},                            // column 1 at position 1.5
      {4, {0, 10, 20, 30}, 10, {0, 0, 4, 8, 12, 16, 20, 24, 28, 30}},
  };
  for (const Case& c : cases) {
    // Two identical rows into three: the one-row interpolation everywhere.
    std::vector<uint8_t> v = c.row;
    // Equal rows make the vertical step neutral, so each of the three destination rows depends on
    // the column positions alone.
    v.insert(v.end(), c.row.begin(), c.row.end());
    Array src = image<uint8_t>('C', c.sw, 2, v);
    Array dst = filled<uint32_t>('L', c.dw, 3, 0);
    ASSERT_EQ(runLut("reSizeLutBL", table.get(), src.get(), dst.get()), 0);
    std::vector<uint32_t> expect;
    for (int y = 0; y < 3; ++y)
      for (uint32_t i : c.index) expect.push_back(i * 3 + 1);
    EXPECT_EQ(elements<uint32_t>(dst.get()), expect) << c.sw << " -> " << c.dw;
  }
  // One source row: every destination row comes from it; 'L' entries into 'C' keep the low byte.
  Array row = image<int8_t>('c', 2, 1, {-3, 4});
  // Entry i is i * 0x100 + 7. Sample 4 selects 0x407, of which the byte destination keeps 7.
  Array wide = lut<uint32_t>('L', 256, 0x100, 0x7);
  Array out = filled<uint8_t>('C', 2, 2, 0);
  ASSERT_EQ(runLut("reSizeLutBL", wide.get(), row.get(), out.get()), 0);
  // -3 + 0.5 truncates to -2, clamped to entry 0.
  EXPECT_EQ(elements<uint8_t>(out.get()), (std::vector<uint8_t>{7, 7, 7, 7}));
}

TEST_F(Bilinear, LutTableFailures) {
  Array table = lut<uint8_t>('C', 256);
  Array src = image<uint8_t>('C', 2, 2, {1, 2, 3, 4});
  Array dst = filled<uint8_t>('C', 3, 3, 77);
  // Each of the first five allocations must be able to fail before a pixel is stored, which is why
  // the fill of 77 is checked after every run.
  for (int32_t n = 1; n <= 5; ++n) {
    GPresize::failScratchAllocation(n);
    EXPECT_EQ(runLut("reSizeLutBL", table.get(), src.get(), dst.get()),
              n == 2 ? GP_NO_TABLE_MEMORY : GP_NO_MEMORY);
    EXPECT_EQ(elements<uint8_t>(dst.get()), std::vector<uint8_t>(9, 77));
  }
  GPresize::failScratchAllocation(0);
  // The right number of entries is not enough: a 256 x 1 table has rank 2 and is refused with
  // GP_SHAPE.
  Array table2 = GPtest::make('C', {256, 1});
  EXPECT_EQ(runLut("reSizeLutBL", table2.get(), src.get(), dst.get()), GP_SHAPE);
  Array cube = GPtest::make('C', {2, 2, 2});
  EXPECT_EQ(runLut("reSizeLutBL", table.get(), src.get(), cube.get()), GP_BAD_RANK);
  EXPECT_EQ(elements<uint8_t>(dst.get()), std::vector<uint8_t>(9, 77));
}

}  // namespace
