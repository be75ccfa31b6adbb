/*
 * Checks the power sums of an array: element k of the result is the sum of the values raised to k,
 * so element 0 is the element count. The length of the 'd' destination sets how many sums are
 * computed. Inputs cover small exact cases, totals too large for 32-bit or single-precision sums,
 * a view, and a destination without elements.
 */
#include <gtest/gtest.h>

#include <vector>

#include "GPtestHarness.h"

namespace {

using GPtest::Array;
using GPtest::make;
using V = std::vector<double>;

V moments(GParray* img, int32_t b) {
  Array out = GPtest::empty('d', {b});
  EXPECT_EQ(GPtest::evaluate("moments", {img}, out.get()), 0);
  return GPtest::values(out.get());
}

TEST(GPmoments, ExactPowerSums) {
  struct Case {
    char letter;
    V values;
    int32_t b;
    V expected;
  } const cases[] = {
      {'C', {1, 2, 3}, 1, {3}},
      {'C', {1, 2, 3}, 3, {3, 6, 14}},
      {'C', {1, 2, 3}, 5, {3, 6, 14, 36, 98}},
      {'s', {-1, 1}, 2, {2, 0}},
      {'c', {-128, 127}, 3, {2, -1, 32513}},
      {'S', {65535, 65535}, 3, {2, 131070, 8589672450.0}},
      {'L', {4294967295.0}, 3, {1, 4294967295.0, 18446744065119617025.0}},
      {'f', {0.5, 1.5}, 4, {2, 2, 2.5, 3.5}},
      {'d', {-2, 3}, 4, {2, 1, 13, 19}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    GParray img(GPtypeFromLetter(c.letter), {int32_t(c.values.size())});
    GParray d(GP_TYPE_d, {int32_t(c.values.size())});
    for (size_t i = 0; i < c.values.size(); ++i) d.dataDouble()[i] = c.values[i];
    img.assignFrom(GPopConvert(&d));
    // For -128 and 127 the sums are 2, -1 and 16384 + 16129 = 32513, so the sign must survive in
    // the first power and vanish in the second.
    EXPECT_EQ(moments(&img, c.b), c.expected);
  }
}

TEST(GPmoments, WideSumsDoNotWrapOrStall) {
  // 65536 elements of 65536: the sum is 2^32 whatever the element type.
  for (char letter : {'l', 'i', 'L'}) {
    GParray img(GPtypeFromLetter(letter), {256, 256});
    int32_t* p = img.dataLong();
    for (int i = 0; i < 65536; ++i) p[i] = 65536;
    // A 32-bit sum of 2^32 would wrap to 0. The squares add up to 2^16 times 2^32, which is 2^48
    // and still exact in a double.
    EXPECT_EQ(moments(&img, 3), (V{65536, 4294967296.0, 281474976710656.0})) << letter;
  }
  // 2^24 + 1 ones in single precision.
  GParray ones(GP_TYPE_f, {(1 << 24) + 1});
  float* f = ones.dataFloat();
  for (int i = 0; i < (1 << 24) + 1; ++i) f[i] = 1.0f;
  EXPECT_EQ(moments(&ones, 2), (V{16777217, 16777217}));
}

TEST(GPmoments, ViewsAndFailures) {
  Array big = make('s', {4, 3}, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23});
  const int32_t s[2] = {1, 1}, e[2] = {2, 2};
  GParray* v = GPnewRegionView(big.get(), s, e);
  EXPECT_EQ(moments(v, 3), (V{4, 11 + 12 + 21 + 22, 121 + 144 + 441 + 484}));
  delete v;
  Array none = GPtest::empty('d', {0});
  // A destination of length 0 asks for no sums at all and gets an error code instead of success.
  EXPECT_EQ(GPtest::evaluate("moments", {big.get()}, none.get()), -255);
}

}  // namespace
