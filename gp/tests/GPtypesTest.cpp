/*
 * Pins down the element type table, the type promotion rules and the conversion from double to
 * integers. Types are small integer codes, so some cases use bare numbers for codes that
 * GPtypeFromLetter does not return here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "GPtypes.h"

namespace {

int32_t code(char c) { return GPtypeFromLetter(c); }

TEST(GPtypes, LettersAndSizes) {
  EXPECT_EQ(std::string(GP_TYPE_LETTERS, 16), "xdfLIliSsCcbpuuu");
  const int32_t sizes[15] = {16, 8, 4, 4, 4, 4, 4, 2, 2, 1, 1, 1, int32_t(sizeof(void*)), 1, 1};
  for (int32_t c = 0; c < 15; ++c) EXPECT_EQ(GPelementSize(c), sizes[c]) << c;
  EXPECT_EQ(GPtypeFromLetter('u'), GP_TYPE_UNSET);
  EXPECT_EQ(GPtypeFromLetter('q'), GP_TYPE_UNSET);
  EXPECT_EQ(GPtypeLetter(GP_TYPE_S), 'S');
}

TEST(GPtypes, PromotionCases) {
  // S and s promote to i because neither holds the other's range. Code 14 gives way to the type it
  // meets, while 13 wins over d and 14.
  struct Case {
    int32_t a, b, r;
  } cases[] = {
      {code('S'), code('s'), code('i')}, {code('C'), code('c'), code('s')}, {code('s'), code('C'), code('s')},
      {code('L'), code('I'), code('L')}, {code('p'), code('d'), GP_TYPE_UNSET}, {14, code('f'), code('f')},
      {code('S'), code('c'), code('i')}, {code('x'), code('C'), code('x')}, {code('d'), code('f'), code('d')},
      {code('l'), code('i'), code('l')}, {code('p'), code('p'), code('p')}, {code('p'), 14, code('p')},
      {13, code('d'), 13},                {13, 14, 13},                     {15, code('d'), 13},
      {code('b'), code('C'), code('C')}, {code('i'), code('S'), code('i')}, {14, 14, 14},
  };
  for (const Case& c : cases) EXPECT_EQ(GPpromoteType(c.a, c.b), c.r) << c.a << " " << c.b;
}

// Covers all 16 x 16 code pairs, so the cases above need only one operand order.
TEST(GPtypes, PromotionIsSymmetric) {
  for (int32_t a = 0; a < 16; ++a)
    for (int32_t b = 0; b < 16; ++b) EXPECT_EQ(GPpromoteType(a, b), GPpromoteType(b, a)) << a << " " << b;
}

// NaN, infinity and out-of-range values all give the smallest integer. The fraction goes first:
// 2147483647.9 still fits, 2147483648.0 does not.
TEST(GPtypes, DefinedTruncation) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(GPtruncToInt32(-2.9), -2);
  EXPECT_EQ(GPtruncToInt32(2147483647.9), 2147483647);
  EXPECT_EQ(GPtruncToInt32(-2147483648.9), INT32_MIN);
  EXPECT_EQ(GPtruncToInt32(2147483648.0), INT32_MIN);
  EXPECT_EQ(GPtruncToInt32(nan), INT32_MIN);
  EXPECT_EQ(GPtruncToInt32(INFINITY), INT32_MIN);
  EXPECT_EQ(GPtruncToInt64(3000000000.0), 3000000000LL);
  EXPECT_EQ(GPtruncToInt64(1e20), INT64_MIN);
  EXPECT_EQ(GPtruncToInt64(-9223372036854775808.0), INT64_MIN);
  EXPECT_EQ(GPtruncToInt64(nan), INT64_MIN);
}

}  // namespace
