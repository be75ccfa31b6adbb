/*
 * Runs two region resize kernels directly, one nearest neighbour and one averaging, and compares
 * their pixels with results worked out in the test. A call gets a source, a parameter vector and a
 * destination, whose size sets how much of the scaled image is produced. Expected values come from
 * a fully scaled image, from lists of contributing rows and columns, or from short rows worked out
 * by hand. Unusable vectors, ranks and type pairs must come back as error codes.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "GPtestHarness.h"

namespace {

using GPtest::Array;
using GPtest::make;
using V = std::vector<double>;

// The eight values are {first x, first y, last x, last y, form, scaled width, scaled height, 0}.
// Form 1 uses the scaled size and ignores the last position, form 0 uses first and last. The list
// may hold at most eight values, the size of the array.
Array params(std::initializer_list<int32_t> p) {
  Array a = GPtest::make('l', {8});
  int32_t* d = a->dataLong();
  int i = 0;
  for (int32_t v : p) d[i++] = v;
  return a;
}

TEST(GPreSizeFrameNN, MatchesTheWindowOfAnExplicitlyScaledImage) {
  // The fixed seed repeats the same trials on each run with the same standard library, so a
  // failing one can be found again.
  std::mt19937 rng(12345);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int trial = 0; trial < 200; ++trial) {
    const int sw = pick(1, 17), sh = pick(1, 13), vw = pick(1, 40), vh = pick(1, 40);
    // The window is drawn so that it lies wholly inside the scaled image; otherwise the lookup in
    // scaled would run past its end.
    const int dw = pick(1, vw), dh = pick(1, vh), x0 = pick(0, vw - dw), y0 = pick(0, vh - dh);
    SCOPED_TRACE(testing::Message() << sw << "x" << sh << " -> " << vw << "x" << vh << " window " << x0 << ","
                                    << y0 << " " << dw << "x" << dh);
    GParray src(GP_TYPE_S, {sw, sh});
    uint16_t* s = src.dataUShort();
    for (int i = 0; i < sw * sh; ++i) s[i] = uint16_t(pick(0, 65535));
    // The scaled image, element by element, then its window.
    std::vector<uint16_t> scaled(size_t(vw) * vh);
    // Integer division floors the source position: for 3 columns scaled to 6, column 3 reads 3 * 3
    // / 6 = 1.
    for (int v = 0; v < vh; ++v)
      for (int u = 0; u < vw; ++u) scaled[size_t(v) * vw + u] = s[(v * sh / vh) * sw + u * sw / vw];
    GParray dst(GP_TYPE_S, {dw, dh});
    Array p = params({x0, y0, 0, 0, 1, vw, vh, 0});
    ASSERT_EQ(GPtest::evaluate("reSizeFrameNN", {&src, p.get()}, &dst), 0);
    const uint16_t* d = dst.dataUShort();
    for (int k = 0; k < dh; ++k)
      for (int j = 0; j < dw; ++j)
        ASSERT_EQ(d[k * dw + j], scaled[size_t(y0 + k) * vw + x0 + j]) << j << "," << k;
  }
}

TEST(GPreSizeFrameNN, FormsAndEdgeCases) {
  Array row = make('C', {3}, {10, 20, 30});
  Array doubled = GPtest::empty('C', {6});
  Array p = params({0, 0, 0, 0, 1, 6, 1, 0});
  ASSERT_EQ(GPtest::evaluate("reSizeFrameNN", {row.get(), p.get()}, doubled.get()), 0);
  EXPECT_EQ(GPtest::values(doubled.get()), (V{10, 10, 20, 20, 30, 30}));

  Array same = GPtest::empty('C', {3});
  Array copy = params({0, 0, 0, 0, 1, 3, 1, 0});
  ASSERT_EQ(GPtest::evaluate("reSizeFrameNN", {row.get(), copy.get()}, same.get()), 0);
  EXPECT_EQ(GPtest::values(same.get()), (V{10, 20, 30}));

  // Region form: columns 10..19 over 20 destination columns read 10 + j / 2.
  GParray wide(GP_TYPE_l, {40, 2});
  // Each element holds its index, so column 10 holds 10 in row 0 and 50 in row 1.
  for (int i = 0; i < 80; ++i) wide.dataLong()[i] = i;
  Array out = GPtest::empty('l', {20, 2});
  // The last column and row belong to the region: 10 to 19 is ten columns, each read twice to fill
  // twenty.
  Array region = params({10, 0, 19, 1, 0, 0, 0, 0});
  ASSERT_EQ(GPtest::evaluate("reSizeFrameNN", {&wide, region.get()}, out.get()), 0);
  for (int j = 0; j < 20; ++j) {
    EXPECT_EQ(GPtest::at<int32_t>(out.get(), j, 0), 10 + j / 2);
    EXPECT_EQ(GPtest::at<int32_t>(out.get(), j, 1), 50 + j / 2);
  }

  // A window beyond the scaled image repeats the edge instead of reading outside the source.
  Array beyond = GPtest::empty('C', {4});
  // Scaled columns 4 to 7 map to source columns 2, 2, 3 and 3, and the source ends at column 2, so
  // the last two are held there.
  Array past = params({4, 0, 0, 0, 1, 6, 1, 0});
  ASSERT_EQ(GPtest::evaluate("reSizeFrameNN", {row.get(), past.get()}, beyond.get()), 0);
  EXPECT_EQ(GPtest::values(beyond.get()), (V{30, 30, 30, 30}));

  // Parameters that describe no scaled image, and volumes, are refused.
  Array zero = params({0, 0, 0, 0, 1, 0, 1, 0});
  // The last column lies before the first, so the region holds no columns.
  Array empty = params({5, 0, 4, 0, 0, 0, 0, 0});
  EXPECT_EQ(GPtest::evaluate("reSizeFrameNN", {row.get(), zero.get()}, same.get()), GP_BAD_ARGUMENT);
  EXPECT_EQ(GPtest::evaluate("reSizeFrameNN", {row.get(), empty.get()}, same.get()), GP_BAD_ARGUMENT);
  Array vol = make('C', {2, 2, 2});
  Array vout = make('C', {2, 2, 2});
  // The vector is the one accepted for the plain copy above, so the refusal is due to the rank.
  EXPECT_EQ(GPtest::evaluate("reSizeFrameNN", {vol.get(), copy.get()}, vout.get()), GP_BAD_RANK);
  Array shortPar = make('l', {3});
  EXPECT_EQ(GPtest::evaluate("reSizeFrameNN", {row.get(), shortPar.get()}, same.get()), GP_SHAPE);
}

// Source columns of each destination column when 512 columns are halved, as the quantised tables group
// them: 0..2, then pairs, and 511 alone.
std::vector<std::vector<int>> halvedGroups() {
  std::vector<std::vector<int>> g(256);
  g[0] = {0, 1, 2};
  // Column 1 collects 3 and 4, and column 254 collects 509 and 510. With three columns in the
  // first group and one in the last, 3 + 254 * 2 + 1 = 512, so no source column is missed or used
  // twice.
  for (int c = 1; c < 255; ++c) g[size_t(c)] = {2 * c + 1, 2 * c + 2};
  g[255] = {511};
  return g;
}

TEST(GPreSizeSubBLI, HalvingGroupsColumnsAndRounds) {
  // 512 x 4 into 256 x 2: rows 0..2 go to row 0 and row 3 to row 1 (4 -> 2).
  const std::vector<std::vector<int>> rows = {{0, 1, 2}, {3}};
  const auto cols = halvedGroups();
  GParray grey(GP_TYPE_C, {512, 4});
  GParray colour(GP_TYPE_L, {512, 4});
  auto value = [](int x, int y, int ch) { return (x * 7 + y * 50 + ch * 31) % 256; };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 512; ++x) {
      grey.dataUChar()[y * 512 + x] = uint8_t(value(x, y, 0));
      // The top byte is filled to show that it does not take part: the expected pixels below have
      // 0 there.
      colour.dataULong()[y * 512 + x] =
          0xAB000000u | uint32_t(value(x, y, 0)) << 16 | uint32_t(value(x, y, 1)) << 8 | uint32_t(value(x, y, 2));
    }
  Array p = params({0, 0, 0, 0, 1, 256, 2, 0});
  GParray g(GP_TYPE_C, {256, 2}), c(GP_TYPE_L, {256, 2});
  ASSERT_EQ(GPtest::evaluate("reSizeSubBLI", {&grey, p.get()}, &g), 0);
  ASSERT_EQ(GPtest::evaluate("reSizeSubBLI", {&colour, p.get()}, &c), 0);
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 256; ++j) {
      uint32_t expect[3];
      for (int ch = 0; ch < 3; ++ch) {
        uint32_t sum = 0, n = 0;
        for (int y : rows[size_t(k)])
          for (int x : cols[size_t(j)]) sum += uint32_t(value(x, y, ch)), ++n;
        // Adding half the count rounds to nearest, with halves going up: a sum of 23 over 2 pixels
        // gives 24 / 2 = 12. The count varies from 9 pixels in the first corner to 1 in the last,
        // so it cannot be a constant.
        expect[ch] = (sum + n / 2) / n;
      }
      ASSERT_EQ(GPtest::at<uint8_t>(&g, j, k), expect[0]) << j << "," << k;
      ASSERT_EQ(GPtest::at<uint32_t>(&c, j, k), expect[0] << 16 | expect[1] << 8 | expect[2]) << j << "," << k;
    }
}

TEST(GPreSizeSubBLI, WindowsMixedTypesAndRanks) {
  // A window: destination column j collects scaled column X0 + j; pixels without source keep their value.
  GParray src(GP_TYPE_C, {8, 1});
  for (int i = 0; i < 8; ++i) src.dataUChar()[i] = uint8_t(10 * i);
  Array win = params({1, 0, 0, 0, 1, 4, 2, 0});  // 8 -> 4 columns, 1 -> 2 rows (row 1 gets nothing)
  Array dst = make('C', {3, 2}, {7, 7, 7, 7, 7, 7});
  // The window starts at scaled column 1, so the destination gets the means of {30, 40}, {50, 60}
  // and {70}. The second row receives no source pixels and keeps its 7s.
  ASSERT_EQ(GPtest::evaluate("reSizeSubBLI", {&src, win.get()}, dst.get()), 0);
  // 8 -> 4: h = 1, scaled columns 0: {0,1,2}, 1: {3,4}, 2: {5,6}, 3: {7}.
  EXPECT_EQ(GPtest::values(dst.get()), (V{35, 55, 70, 7, 7, 7}));

  Array mixed = make('L', {3, 1}, {5, 5, 5});
  Array half = params({0, 0, 0, 0, 1, 4, 2, 0});
  // A 'C' source cannot be averaged into an 'L' destination; the call reports this with the rank
  // error and leaves the pixels as they were.
  EXPECT_EQ(GPtest::evaluate("reSizeSubBLI", {&src, half.get()}, mixed.get()), GP_BAD_RANK);
  EXPECT_EQ(GPtest::values(mixed.get()), (V{5, 5, 5}));
  Array vol = make('C', {4, 4, 2});
  Array vout = make('C', {2, 2});
  EXPECT_EQ(GPtest::evaluate("reSizeSubBLI", {vol.get(), half.get()}, vout.get()), GP_BAD_RANK);
  // A scaled size of 1 x 1 is refused as a bad argument, although both arrays have an accepted
  // type and rank.
  Array one = params({0, 0, 0, 0, 1, 1, 1, 0});
  EXPECT_EQ(GPtest::evaluate("reSizeSubBLI", {&src, one.get()}, vout.get()), GP_BAD_ARGUMENT);
}

}  // namespace
