// Worked examples and edge cases of the five offset LUT resizes, each through the dispatcher.
#include "ResizeLutOffsetTestUtil.h"

namespace {

using namespace lotest;

struct Case {
  const char* name;
  int32_t method;
  char srcType;
  int32_t sw, sh;  // sh < 0: rank 1
  std::vector<int32_t> src;
  int32_t dw, dh;
  Params params;
  std::vector<uint32_t> expected;  // destination row by row ('L', identity LUT of 256 or 4096 entries)
};

std::vector<int32_t> repeat(std::vector<int32_t> row, int32_t rows) {
  std::vector<int32_t> v;
  for (int32_t r = 0; r < rows; ++r) v.insert(v.end(), row.begin(), row.end());
  return v;
}
std::vector<uint32_t> repeatU(std::vector<uint32_t> row, int32_t rows) {
  std::vector<uint32_t> v;
  for (int32_t r = 0; r < rows; ++r) v.insert(v.end(), row.begin(), row.end());
  return v;
}
std::vector<int32_t> ramp(int32_t n, int32_t step = 1) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < n; ++i) v.push_back(i * step);
  return v;
}
std::vector<uint32_t> steps(uint32_t first, uint32_t step, int32_t n) {
  std::vector<uint32_t> v;
  for (int32_t i = 0; i < n; ++i) v.push_back(first + uint32_t(i) * step);
  return v;
}

class Examples : public LutOffset, public ::testing::WithParamInterface<Case> {};

TEST_P(Examples, GivesTheExpectedPixels) {
  const Case& c = GetParam();
  Array s = source(c.srcType, c.sw, c.sh, c.src);
  Array l = lut('L', identity(4096));
  Array d = destination('L', c.dw, c.dh);
  ASSERT_EQ(run(c.method, l.get(), s.get(), c.params, d.get()), 0);
  EXPECT_EQ(pixels(d.get()), c.expected);
}

std::vector<uint32_t> nnRegionColumns() {
  std::vector<uint32_t> v;
  for (uint32_t c = 10; c <= 19; ++c) v.insert(v.end(), {c, c});
  return v;
}
std::vector<uint32_t> halves(int32_t first, int32_t n) {
  std::vector<uint32_t> v;
  for (int32_t x = 0; x < n; ++x) v.push_back(uint32_t((first + x) / 2));
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    OffsetLut, Examples,
    ::testing::Values(
        // Nearest neighbour.
        Case{"NNRegionOfTenColumnsIntoTwenty", NN, 'S', 100, 1, ramp(100), 20, 1, Params::region(10, 0, 19, 0),
             nnRegionColumns()},
        Case{"NNGivenScaledWidthTwiceTheSource", NN, 'S', 40, 1, ramp(40), 12, 1, Params::scaled(80, 1, 5, 0),
             halves(5, 12)},
        Case{"NNWholeSourceSameSizeIsALookup", NN, 's', 3, 2, {5, -2, 7, 0, 9, 1}, 3, 2, Params::whole(3, 2, 2),
             {7, 0, 9, 2, 11, 3}},
        Case{"NNStartRowBelowTheTop", NN, 'C', 1, 4, {10, 20, 30, 40}, 1, 3, Params::scaled(1, 8, 0, 3),
             {20, 30, 30}},
        // Bilinear.
        Case{"BLWorkedExample", BL, 'C', 3, 1, {10, 13, 20}, 6, 1, Params::whole(3, 1), {10, 10, 12, 13, 17, 20}},
        Case{"BLEqualSizesWithOffset", BL, 's', 3, 1, {-3, 0, 4}, 3, 1, Params::whole(3, 1, 5), {2, 5, 9}},
        Case{"BLShrinkByTwoPicksEveryOtherSample", BL, 'S', 8, 2, repeat({0, 10, 20, 30, 40, 50, 60, 70}, 2), 4, 1,
             Params::whole(8, 2), {0, 20, 40, 60}},
        Case{"BLRegionColumnZeroMeansNineteenAndTwenty", BL, 'S', 100, 1, ramp(100, 10), 40, 1,
             Params::region(20, 0, 39, 0), steps(195, 5, 40)},
        Case{"BLSignedSourceWithOffset", BL, 's', 2, 1, {-3, -100}, 2, 1, Params::whole(2, 1, 10), {7, 0}},
        Case{"BLOneColumnSource", BL, 'S', 1, 2, {9, 9}, 4, 2, Params::whole(1, 2), {9, 9, 9, 9, 9, 9, 9, 9}},
        Case{"BLTopMarginTallerThanTheDestination", BL, 'C', 2, 2, {10, 20, 30, 40}, 2, 3, Params::scaled(2, 12, 0, 0),
             {10, 20, 10, 20, 10, 20}},
        // Quantised bilinear.
        Case{"BLIOwnSizeIsALookup", BLI, 's', 3, 1, {-3, 0, 4}, 3, 1, Params::whole(3, 1, 5), {2, 5, 9}},
        Case{"BLIFourColumnsToEight", BLI, 'S', 4, 1, {0, 11, 20, 30}, 8, 1, Params::whole(4, 1),
             {0, 0, 6, 11, 16, 20, 25, 30}},
        Case{"BLIHalvingFourColumnsSendsThreeToTheFirst", BLI, 'S', 4, 2, repeat({10, 20, 30, 100}, 2), 2, 1,
             Params::whole(4, 2), {20, 100}},
        Case{"BLISixColumnsToThree", BLI, 'S', 6, 2, repeat({3, 6, 9, 20, 40, 100}, 2), 3, 1, Params::whole(6, 2),
             {6, 30, 100}},
        Case{"BLIAveragingSignedRoundsTowardZero", BLI, 's', 2, 2, {-3, -3, -3, -3}, 1, 1, Params::whole(2, 2, 10),
             {8}},
        Case{"BLIOneAxisShrinkingInterpolates", BLI, 'S', 4, 1, {0, 10, 20, 30}, 2, 2, Params::whole(4, 1),
             {0, 20, 0, 20}},
        // Bicubic.
        Case{"BCMagnifiedStepWithoutOffset", BC, 'S', 4, 2, repeat({0, 0, 100, 100}, 2), 8, 2, Params::whole(4, 2),
             repeatU({0, 0, 0, 0, 50, 100, 106, 100}, 2)},
        Case{"BCMagnifiedStepWithOffset", BC, 'S', 4, 2, repeat({0, 0, 100, 100}, 2), 8, 2, Params::whole(4, 2, 10),
             repeatU({10, 10, 5, 10, 60, 110, 116, 110}, 2)},
        Case{"BCZoomOneRoundsNegativeValuesUp", BC, 's', 3, 2, {-3, 5, -7, 1, 0, 2}, 3, 2, Params::whole(3, 2, 10),
             {8, 15, 4, 11, 10, 12}},
        // Cubic spline.
        Case{"CSIdentity", CS, 's', 3, 2, {-3, 5, -7, 1, 0, 2}, 3, 2, Params::whole(3, 2, 10), {7, 15, 3, 11, 10, 12}},
        Case{"CSOvershootReachesTheClamp", CS, 'C', 4, 2, repeat({0, 0, 255, 255}, 2), 8, 2, Params::scaled(8, 2, 0, 0),
             repeatU({31, 0, 0, 0, 127, 255, 286, 255}, 2)},
        Case{"CSTwoColumnsAreLinear", CS, 'S', 2, 1, {10, 20}, 4, 1, Params::scaled(4, 1, 0, 0), {5, 10, 15, 20}}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The overshoot example stores the last entry of a 256-entry LUT: the table clamp, not the destination.
TEST_F(LutOffset, SplineOvershootClampsToTheLastEntryOfTheTable) {
  Array s = source('C', 4, 2, repeat({0, 0, 255, 255}, 2));
  Array l = lut('C', identity(256));
  Array d = destination('C', 8, 2);
  ASSERT_EQ(run(CS, l.get(), s.get(), Params::scaled(8, 2, 0, 0), d.get()), 0);
  EXPECT_EQ(pixels(d.get()), repeatU({31, 0, 0, 0, 127, 255, 255, 255}, 2));
}

// A LUT of rank 0 has one entry, which every pixel receives; a 32-bit entry into an 8-bit tile keeps its
// low byte, an 8-bit entry into a 32-bit tile arrives zero-extended.
TEST_F(LutOffset, StoresThroughEveryTableShape) {
  for (int32_t m = 0; m < 5; ++m) {
    SCOPED_TRACE(kMethods[m]);
    Array s = source('S', 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Array single = GPtest::make('L', {});
    single->dataULong()[0] = 300;
    Array d8 = destination('C', 5, 4);
    ASSERT_EQ(run(m, single.get(), s.get(), Params::whole(3, 3), d8.get()), 0);
    EXPECT_EQ(pixels(d8.get()), std::vector<uint32_t>(20, 44));

    Array l8 = lut('C', std::vector<uint32_t>(16, 240));
    Array d32 = destination('L', 5, 4);
    ASSERT_EQ(run(m, l8.get(), s.get(), Params::whole(3, 3), d32.get()), 0);
    EXPECT_EQ(pixels(d32.get()), std::vector<uint32_t>(20, 240));
  }
}

// Values plus offset below 0 read entry 0, at or above the length the last entry.
TEST_F(LutOffset, ClampsTheIndexToTheTable) {
  const std::vector<uint32_t> entries = {100, 101, 102, 103};
  for (int32_t m = 0; m < 5; ++m) {
    SCOPED_TRACE(kMethods[m]);
    Array s = source('s', 4, 2, {-30000, -1, 0, 1, 2, 3, 4, 32000});
    Array l = lut('L', entries);
    Array d = destination('L', 4, 2);
    ASSERT_EQ(run(m, l.get(), s.get(), Params::whole(4, 2), d.get()), 0);
    EXPECT_EQ(pixels(d.get()), (std::vector<uint32_t>{100, 100, 100, 101, 102, 103, 103, 103}));
    // Offsets at the ends of the 32-bit range do not wrap.
    ASSERT_EQ(run(m, l.get(), s.get(), Params::whole(4, 2, INT32_MAX), d.get()), 0);
    EXPECT_EQ(pixels(d.get()), std::vector<uint32_t>(8, 103));
    ASSERT_EQ(run(m, l.get(), s.get(), Params::whole(4, 2, INT32_MIN), d.get()), 0);
    EXPECT_EQ(pixels(d.get()), std::vector<uint32_t>(8, 100));
  }
}

// The quantised bilinear axis table caps its quantum at 64: 100 entries for 99 samples weigh 0, 63, 62,
// 62, 61, 60, ... (the entries' weights times the second sample, visible through a 0 / 64 step).
TEST_F(LutOffset, QuantisedWeightsAreCappedAtSixtyFour) {
  std::vector<int32_t> row(99, 0);
  for (size_t i = 1; i < row.size(); i += 2) row[i] = 64;  // odd samples 64: a pixel shows its weight
  Array s = source('S', 99, 1, row);
  Array l = lut('L', identity(4096));
  Array d = destination('L', 100, 1);
  ASSERT_EQ(run(BLI, l.get(), s.get(), Params::whole(99, 1), d.get()), 0);
  const std::vector<uint32_t> got = pixels(d.get());
  // entry k: index a / 100, weight 64 (a mod 100) / 100 with a = 99 k; pixel = weight when the index is
  // even (second sample 64), 64 - weight when odd.
  const uint32_t weights[6] = {0, 63, 62, 62, 61, 60};
  for (int32_t k = 0; k < 6; ++k) {
    const int32_t idx = (99 * k) / 100;
    EXPECT_EQ(got[size_t(k)], idx % 2 == 0 ? weights[k] : 64 - weights[k]) << k;
  }
}

}  // namespace
