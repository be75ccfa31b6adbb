/*
 * Checks "extrema", which finds the largest and smallest element of an array, optionally under a
 * mask, and the position of each. A helper evaluates the operation into a fresh record and unpacks
 * its four frames into plain values for the tests to compare. Positions are coordinates with x
 * first, and the first occurrence in row order wins a tie.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GPtestHarness.h"

namespace {

using GPtest::Array;
using GPtest::make;
using V = std::vector<double>;

struct Result {
  double max, min;
  V maxAt, minAt;
};

// With a status pointer the caller judges the outcome itself; without one, any failure fails the
// test. A failed call returns an empty result, and the record is not read.
Result run(GParray* img, GParray* mask = nullptr, int32_t* status = nullptr) {
  Array rec(GPnewExtremaRecord(img->rank));
  const int32_t r = GPtest::evaluate("extrema", {img, mask}, rec.get());
  if (status) *status = r;
  else EXPECT_EQ(r, 0);
  if (r) return {};
  return {GPelementAsDouble(rec->frame(0), 0), GPelementAsDouble(rec->frame(1), 0), GPtest::values(rec->frame(2)),
          GPtest::values(rec->frame(3))};
}

struct ExtremaCase {
  char letter;
  std::vector<int32_t> dims;
  V values;
  V mask;  // empty: no mask
  Result expected;
};

TEST(GPextrema, FirstPositionsOfMaximumAndMinimum) {
  // In the 3 x 2 'l' case the 9 is element 5, which is x = 2, y = 1. A NaN after the first element
  // is passed over. Mask values count by being non-zero, so -1 selects as 5 does.
  const ExtremaCase cases[] = {
      {'s', {5}, {3, 7, 7, 1, 1}, {}, {7, 1, {1}, {3}}},
      {'S', {2, 2}, {4, 4, 4, 4}, {}, {4, 4, {0, 0}, {0, 0}}},
      {'C', {2}, {200, 100}, {}, {200, 100, {0}, {1}}},
      {'c', {2}, {-56, 100}, {}, {100, -56, {1}, {0}}},  // the bytes 200 and 100 read as signed
      {'l', {3, 2}, {1, 2, 3, 4, 5, 9}, {}, {9, 1, {2, 1}, {0, 0}}},
      {'d', {3}, {5, NAN, 9}, {}, {9, 5, {2}, {0}}},
      {'f', {2, 2}, {-1.5f, 8, 8, -1.5f}, {}, {8, -1.5, {1, 0}, {0, 0}}},
      {'L', {3}, {4294967295.0, 0, 7}, {}, {4294967295.0, 0, {0}, {1}}},
      // Under a mask: only non-zero mask elements count; none gives 0 and 0 at the origin.
      {'s', {3, 2}, {9, 2, 3, 4, 5, -9}, {0, 1, 1, 1, 1, 0}, {5, 2, {1, 1}, {1, 0}}},
      {'S', {3}, {1, 2, 3}, {0, 0, 0}, {0, 0, {0}, {0}}},
      {'i', {4}, {8, 1, 8, 1}, {0, 0, 5, -1}, {8, 1, {2}, {3}}},
  };
  for (const ExtremaCase& c : cases) {
    SCOPED_TRACE(c.letter);
    Array img(new GParray(GPtypeFromLetter(c.letter), int32_t(c.dims.size()), c.dims.data()));
    // The values are written as doubles and converted into the image, so one loop serves every
    // element type.
    GParray d(GP_TYPE_d, img->rank, img->dims);
    for (size_t i = 0; i < c.values.size(); ++i) d.dataDouble()[i] = c.values[i];
    img->assignFrom(GPopConvert(&d));
    Array mask;
    if (!c.mask.empty()) {
      mask.reset(new GParray(GP_TYPE_c, img->rank, img->dims));
      for (size_t i = 0; i < c.mask.size(); ++i) mask->dataChar()[i] = int8_t(c.mask[i]);
    }
    // Without mask values the pointer is null, which runs the operation unmasked.
    Result r = run(img.get(), mask.get());
    EXPECT_EQ(r.max, c.expected.max);
    EXPECT_EQ(r.min, c.expected.min);
    EXPECT_EQ(r.maxAt, c.expected.maxAt);
    EXPECT_EQ(r.minAt, c.expected.minAt);
  }
}

TEST(GPextrema, NaNFirstStaysAndMaskShape) {
  // A leading NaN becomes the starting value for both extremes, and as every comparison with it is
  // false, the 5 never replaces it.
  Array img = make('d', {2}, {NAN, 5});
  Result r = run(img.get());
  EXPECT_TRUE(std::isnan(r.max));
  EXPECT_TRUE(std::isnan(r.min));
  EXPECT_EQ(r.maxAt, V{0});
  Array other = make('c', {3});
  int32_t status = 0;
  run(img.get(), other.get(), &status);
  EXPECT_EQ(status, GP_SHAPE);
}

TEST(GPextrema, WalksViewsInTheirOwnOrder) {
  Array big = make('S', {4, 3}, {0, 1, 2, 3, 10, 11, 99, 13, 20, 0, 22, 23});
  const int32_t s[2] = {1, 1}, e[2] = {2, 2};
  // Positions are relative to the view: 99 sits at (2, 1) in the parent but is reported at (1, 0).
  // The parent's own 0 at its origin lies outside and must not be found.
  GParray* v = GPnewRegionView(big.get(), s, e);  // (11 99) (0 22)
  Result r = run(v);
  EXPECT_EQ(r.max, 99);
  EXPECT_EQ(r.maxAt, (V{1, 0}));
  EXPECT_EQ(r.min, 0);
  EXPECT_EQ(r.minAt, (V{0, 1}));
  delete v;
}

}  // namespace
