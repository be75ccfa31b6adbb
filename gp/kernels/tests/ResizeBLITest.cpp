/*
 * Checks the quantised bilinear resize, which works with integer weights out of Q steps when
 * enlarging and with box means when both axes shrink. The axis tables are tested first, by calling
 * the GPresize functions directly; the pixel tests then run "reSizeBLI" and "reSizeLutBLI" against
 * hand-worked values, a separate reference implementation or a second run of the operation. The 8-
 * and 16-bit types are the ones with quantised kernels, and the remaining types are checked to
 * share the entries of "reSizeBL".
 */
#include "ResizeReference.h"
#include "ResizeTestUtil.h"

namespace {

using namespace rtest;
using Quantised = Resize;

// One axis of the resize: entry k blends sample idx[k] with the next one as ((Q - w[k]) * first +
// w[k] * second) / Q. A weight equal to Q is allowed and selects the second sample alone, as in
// the last entry of 3 into 6.
struct Table {
  int32_t Q;
  std::vector<int32_t> idx, w;
};
// M is the number of entries and m the size of the other side, so an enlargement passes the
// destination size first.
Table axis(int32_t M, int32_t m) {
  Table t;
  t.idx.resize(size_t(M));
  t.w.resize(size_t(M));
  t.Q = GPresize::quantisedAxisTable(t.idx.data(), t.w.data(), M, m);
  return t;
}
// Turns the axis table in place into a destination cell for each source sample. Here M is the
// source size, the reverse of the enlarging use, and the weights and Q must come from the same
// axis call.
std::vector<int32_t> cells(int32_t M, int32_t m) {
  Table t = axis(M, m);
  GPresize::quantisedCells(t.idx.data(), t.w.data(), M, m, t.Q);
  return t.idx;
}

TEST_F(Quantised, AxisTables) {
  Table t = axis(6, 3);  // 3 columns into 6
  EXPECT_EQ(t.Q, 2);
  EXPECT_EQ(t.idx, (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(t.w, (std::vector<int32_t>{0, 0, 1, 0, 1, 2}));
  t = axis(9, 4);  // 4 into 9: gcd 1, margin 1
  // Q is M / gcd(M, m) up to a limit of 64: 6 / 3 = 2 for the case above, 9 / 1 = 9 here, and 130
  // / 1 cut to 64 below.
  EXPECT_EQ(t.Q, 9);
  EXPECT_EQ(t.idx[0], 0);
  EXPECT_EQ(t.w[0], 0);
  EXPECT_EQ(t.idx[1], 0);
  EXPECT_EQ(t.w[1], 0);
  t = axis(130, 7);  // more than 64 steps: capped, margin 9
  EXPECT_EQ(t.Q, 64);
  for (int k = 0; k <= 9; ++k) EXPECT_EQ(t.w[size_t(k)], 0) << k;
  // Past the margin the weight is the truncated fraction of Q: column 10 lies at (10 - 9) * 7 /
  // 130 = 0.0538, times 64 is 3.4, so 3; column 11 gives 6.9, so 6.
  EXPECT_EQ(t.w[10], 3);
  EXPECT_EQ(t.w[11], 6);
  t = axis(100, 99);
  EXPECT_EQ(t.Q, 64);
  EXPECT_EQ(std::vector<int32_t>(t.w.begin(), t.w.begin() + 5), (std::vector<int32_t>{0, 63, 62, 62, 61}));
  t = axis(5, 10);  // width halved: Q = 1, every other column, no weight
  EXPECT_EQ(t.Q, 1);
  EXPECT_EQ(t.idx, (std::vector<int32_t>{0, 2, 4, 6, 8}));
  EXPECT_EQ(t.w, (std::vector<int32_t>{0, 0, 0, 0, 0}));
  // Shrink mode groupings: the margin makes the first box three cells wide, the tail clamp the last one.
  EXPECT_EQ(cells(10, 5), (std::vector<int32_t>{0, 0, 0, 1, 1, 2, 2, 3, 3, 4}));
  // With margin 1, sample k goes to cell floor((k - 1) * 4 / 8), and sample 0 joins cell 0.
  // Samples 0 to 2 therefore share cell 0, and sample 7 is alone in cell 3.
  EXPECT_EQ(cells(8, 4), (std::vector<int32_t>{0, 0, 0, 1, 1, 2, 2, 3}));
  EXPECT_EQ(cells(4, 2), (std::vector<int32_t>{0, 0, 0, 1}));
  EXPECT_EQ(cells(6, 3), (std::vector<int32_t>{0, 0, 0, 1, 1, 2}));
  // The other size 1 (one source sample, or one destination cell) gives the first entry everywhere.
  t = axis(5, 1);
  EXPECT_EQ(t.idx, (std::vector<int32_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(t.w, (std::vector<int32_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(cells(5, 1), (std::vector<int32_t>{0, 0, 0, 0, 0}));
}

TEST_F(Quantised, EnlargeExamples) {
  for (char t : std::string("CcSs")) {
    Array src = GPtest::make(t, {3, 1}, {10, 13, 20});
    Array dst = GPtest::make(t, {6, 1});
    ASSERT_EQ(run("reSizeBLI", src.get(), dst.get()), 0);
    // With Q = 2, column 2 is (10 + 13) / 2 = 11.5 and column 4 is (13 + 20) / 2 = 16.5. Both
    // halves round up, to 12 and 17.
    EXPECT_EQ(GPtest::values(dst.get()), (std::vector<double>{10, 10, 12, 13, 17, 20})) << t;
  }
  // 4 x 3 into 9 x 7: rows 0 and 1 both come from source row 0; column 0 from source column 0 alone.
  Array src = GPtest::make('C', {4, 3}, {0, 90, 180, 250, 40, 60, 80, 100, 200, 10, 20, 30});
  Array dst = GPtest::make('C', {9, 7});
  ASSERT_EQ(run("reSizeBLI", src.get(), dst.get()), 0);
  const auto v = elements<uint8_t>(dst.get());
  EXPECT_EQ(std::vector<uint8_t>(v.begin(), v.begin() + 9),
            std::vector<uint8_t>(v.begin() + 9, v.begin() + 18));
  EXPECT_EQ(v[0], 0);
  // Row 6 lies at (6 - 1) * 3 / 7, about 2.14, which is past the last source row, so it takes row
  // 2 alone.
  EXPECT_EQ(v[9 * 6], 200);
  // Same height, wider: each row is the horizontal interpolation of its own source row.
  Array wide = GPtest::make('S', {5, 6});
  for (int i = 0; i < 30; ++i) wide->dataUShort()[i] = uint16_t((i * 7919) % 65536);
  Array wd = GPtest::make('S', {11, 6});
  ASSERT_EQ(run("reSizeBLI", wide.get(), wd.get()), 0);
  for (int32_t y = 0; y < 6; ++y) {
    Array row = GPtest::make('S', {5, 1});
    // Resizing each row as an image of its own shows whether a neighbouring row leaks into the
    // result when the heights are equal.
    for (int x = 0; x < 5; ++x) row->dataUShort()[x] = wide->dataUShort()[y * 5 + x];
    Array rd = GPtest::make('S', {11, 1});
    ASSERT_EQ(run("reSizeBLI", row.get(), rd.get()), 0);
    EXPECT_EQ(elements<uint16_t>(rd.get()),
              std::vector<uint16_t>(wd->dataUShort() + y * 11, wd->dataUShort() + y * 11 + 11))
        << y;
  }
}

TEST_F(Quantised, LargerShapesMatchTheReference) {
  struct Case {
    int32_t sw, sh, dw, dh;
  };
  // One axis shrinking (rows skipped by two or more), both shrinking, width halved with equal height.
  for (const Case& c : {Case{16, 40, 30, 9}, Case{10, 8, 5, 4}, Case{10, 8, 5, 8}, Case{4, 3, 9, 7}}) {
    ref::Image<int16_t> img{c.sw, c.sh, {}};
    // The unsigned factor makes the product wrap modulo 2^32 instead of overflowing a signed
    // integer. Its upper 16 bits then spread over the whole int16_t range, negative values
    // included.
    for (int32_t i = 0; i < c.sw * c.sh; ++i) img.px.push_back(int16_t((i * 2654435761u) >> 16));
    Array src = GPtest::make('s', {c.sw, c.sh});
    std::copy(img.px.begin(), img.px.end(), src->dataShort());
    Array dst = GPtest::make('s', {c.dw, c.dh});
    ASSERT_EQ(run("reSizeBLI", src.get(), dst.get()), 0);
    std::vector<int16_t> expect;
    for (int64_t v : ref::quantised(img, c.dw, c.dh, 0)) expect.push_back(int16_t(v));
    EXPECT_EQ(elements<int16_t>(dst.get()), expect) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
  }
}

TEST_F(Quantised, ShrinkAverages) {
  // 10 x 8 into 5 x 4: boxes of 3, 2, 2, 2, 1 columns and 3, 2, 2, 1 rows.
  Array src = GPtest::make('C', {10, 8});
  for (int i = 0; i < 80; ++i) src->dataUChar()[i] = uint8_t(i);
  Array dst = filled<uint8_t>('C', 5, 4, 0xEE);
  ASSERT_EQ(run("reSizeBLI", src.get(), dst.get()), 0);
  // Source pixel (c, r) holds r * 10 + c, so a box mean can be computed from its columns and rows.
  // Adding n / 2 before the division rounds halves up: for v[6] the sum 33 + 34 + 43 + 44 = 154
  // gives (154 + 2) / 4 = 39.
  auto mean = [](std::vector<int> cols, std::vector<int> rows) {
    int s = 0, n = 0;
    for (int r : rows)
      for (int c : cols) s += r * 10 + c, ++n;
    return uint8_t((s + n / 2) / n);
  };
  const auto v = elements<uint8_t>(dst.get());
  EXPECT_EQ(v[0], mean({0, 1, 2}, {0, 1, 2}));
  EXPECT_EQ(v[4], mean({9}, {0, 1, 2}));
  EXPECT_EQ(v[15], mean({0, 1, 2}, {7}));
  EXPECT_EQ(v[19], 79);
  EXPECT_EQ(v[6], mean({3, 4}, {3, 4}));
}

TEST_F(Quantised, NegativeValuesRoundTowardZero) {
  Array src = image<int16_t>('s', 2, 1, {-5, -5});
  Array dst = GPtest::make('s', {4, 1});
  ASSERT_EQ(run("reSizeBLI", src.get(), dst.get()), 0);
  // The rounding term is added whatever the sign, and integer division truncates toward zero: (-5
  // * 2 + 1) / 2 = -9 / 2 = -4. Only column 0, ahead of the position where interpolation starts,
  // keeps -5. A constant negative image is therefore not reproduced exactly.
  EXPECT_EQ(elements<int16_t>(dst.get()), (std::vector<int16_t>{-5, -4, -4, -4}));
  Array box = image<int8_t>('c', 2, 2, {-3, -3, -3, -3});
  Array one = GPtest::make('c', {1, 1});
  ASSERT_EQ(run("reSizeBLI", box.get(), one.get()), 0);
  EXPECT_EQ(one->dataChar()[0], -2);  // (-12 + 2) / 4
  Array cube = GPtest::make('s', {2, 2, 2});
  EXPECT_EQ(run("reSizeBLI", cube.get(), dst.get()), GP_BAD_RANK);
}

TEST_F(Quantised, OtherTypesAreTheBilinearKernels) {
  const GPkernelTable* t = GPkernelTableOf("reSizeBLI");
  const GPkernelTable* bl = GPkernelTableOf("reSizeBL");
  // Registration copies entries 0 to 6 from the bilinear array itself, so the entries must be
  // identical and not merely give equal results.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t->kernels[i], bl->kernels[i]) << i;
  for (int i = 7; i < 11; ++i) EXPECT_NE(t->kernels[i], bl->kernels[i]) << i;
}

TEST_F(Quantised, ThroughALut) {
  Array src = image<uint8_t>('C', 3, 2, {10, 13, 20, 10, 13, 20});
  // Entry i is i * 0x01010101, whose low byte is i again, so the 'C' destination shows the
  // interpolated index itself. Interpolation comes before the lookup.
  Array wide = lut<uint32_t>('L', 256, 0x01010101, 0);
  Array narrow = filled<uint8_t>('C', 6, 2, 0);
  ASSERT_EQ(runLut("reSizeLutBLI", wide.get(), src.get(), narrow.get()), 0);
  EXPECT_EQ(elements<uint8_t>(narrow.get()),
            (std::vector<uint8_t>{10, 10, 12, 13, 17, 20, 10, 10, 12, 13, 17, 20}));
  Array bytes = lut<uint8_t>('C', 256, 1, 240);  // 250, 250, 252, ... (wrapping in the byte table)
  Array out = filled<uint32_t>('L', 6, 1, 0xFFFFFFFF);
  ASSERT_EQ(runLut("reSizeLutBLI", bytes.get(), src.get(), out.get()), 0);
  // Indices 17 and 20 would be 257 and 260, but the byte table already holds them as 1 and 4.
  // Widening to 'L' happens after the lookup and cannot bring the lost bit back.
  EXPECT_EQ(elements<uint32_t>(out.get()), (std::vector<uint32_t>{250, 250, 252, 253, 1, 4}));
  // Shrink mode: the last row holds the entries of its box means like the others.
  Array big = GPtest::make('S', {10, 8});
  for (int i = 0; i < 80; ++i) big->dataUShort()[i] = uint16_t(i * 100);
  // A 16-bit source needs 65536 entries. Entry i is 2 * i + 1, so each result can be traced back
  // to the box mean that the plain resize stores.
  Array table = lut<uint32_t>('L', 65536, 2, 1);
  Array small = filled<uint32_t>('L', 5, 4, 0);
  ASSERT_EQ(runLut("reSizeLutBLI", table.get(), big.get(), small.get()), 0);
  Array plain = GPtest::make('S', {5, 4});
  ASSERT_EQ(run("reSizeBLI", big.get(), plain.get()), 0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(small->dataULong()[i], plain->dataUShort()[i] * 2u + 1) << i;
  // A negative signed value indexes entry 0, not before the table.
  Array neg = image<int8_t>('c', 2, 1, {-100, 100});
  Array t8 = lut<uint32_t>('L', 256, 1, 1000);
  Array nd = filled<uint32_t>('L', 2, 1, 0);
  ASSERT_EQ(runLut("reSizeLutBLI", t8.get(), neg.get(), nd.get()), 0);
  EXPECT_EQ(elements<uint32_t>(nd.get()), (std::vector<uint32_t>{1000, 1100}));
  // A rank-1 source with a rank-1 table: -239, nothing written.
  Array row = image<uint8_t>('C', 2, -1, {1, 2});
  Array rd = filled<uint32_t>('L', 4, -1, 5);
  EXPECT_EQ(runLut("reSizeLutBLI", t8.get(), row.get(), rd.get()), GP_SHAPE);
  EXPECT_EQ(elements<uint32_t>(rd.get()), (std::vector<uint32_t>{5, 5, 5, 5}));
}

}  // namespace
