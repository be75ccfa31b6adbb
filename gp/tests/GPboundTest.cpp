/*
 * Runs "bound" through the harness, replacing elements outside a range, and checks the returned
 * status and the destination's values. The range and the replacements arrive as two-element 'd'
 * vectors, with the upper entry first and the lower one second.
 */
#include <gtest/gtest.h>

#include <vector>

#include "GPtestHarness.h"

namespace {

using GPtest::Array;
using GPtest::make;
using V = std::vector<double>;

struct BoundCase {
  char letter;
  V input;
  double upper, lower, above, below;
  V expected;
};

TEST(GPbound, ReplacesOutsideTheBounds) {
  const double big = 2147483647.0;
  // Both bounds are inclusive: with 100 and 50, the inputs 50 and 100 stay, 101 becomes 255 and 40
  // becomes 0.
  const BoundCase cases[] = {
      {'s', {-5, 0, 7, 10, 11}, 10, 0, 10, 0, {0, 0, 7, 10, 10}},
      {'C', {40, 50, 100, 101, 0}, 100, 50, 255, 0, {0, 50, 100, 255, 0}},
      {'s', {5, -3, 0, 0, 0}, big, 0, big, 0, {5, 0, 0, 0, 0}},
      // An upper bound below the lower one: above wins for everything above it.
      {'l', {1, 5, 9, 3, 4}, 2, 8, 100, -100, {-100, 100, 100, 100, 100}},
      // Replacements are truncated and reduced to the element width.
      {'C', {1, 2, 3, 4, 5}, 3, 2, 300.7, -1.5, {255, 2, 3, 44, 44}},
      {'d', {-1e300, 0.5, 1e300, 0, 0}, 1, 0, 1.25, -0.25, {-0.25, 0.5, 1.25, 0, 0}},
      {'L', {4294967295.0, 0, 1, 2, 3}, 2, 1, 7, 8, {7, 8, 1, 2, 7}},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.letter);
    // The values are spelled out one by one, so each case must supply five inputs.
    Array src = make(c.letter, {5}, {c.input[0], c.input[1], c.input[2], c.input[3], c.input[4]});
    Array bounds = make('d', {2}, {c.upper, c.lower});
    Array values = make('d', {2}, {c.above, c.below});
    Array dst = GPtest::empty(c.letter, {5});
    ASSERT_EQ(GPtest::evaluate("bound", {src.get(), bounds.get(), values.get()}, dst.get()), 0);
    EXPECT_EQ(GPtest::values(dst.get()), c.expected);
  }
}

TEST(GPbound, NaNIsCopiedAndIntoAnLArray) {
  Array src = make('d', {3}, {std::nan(""), -4.7, 3.9});
  Array bounds = make('d', {2}, {2147483647.0, 0});
  Array dst = GPtest::empty('l', {3});
  // The bounds double as replacements, which makes this a clamp: -4.7 becomes 0, while 3.9 is
  // inside and is only truncated to 3.
  ASSERT_EQ(GPtest::evaluate("bound", {src.get(), bounds.get(), bounds.get()}, dst.get()), 0);
  EXPECT_EQ(GPtest::values(dst.get()), (V{-2147483648.0, 0, 3}));
}

TEST(GPbound, RefusesShortBoundVectors) {
  Array src = make('s', {3}, {1, 2, 3});
  Array one = make('d', {1}, {5});
  Array two = make('d', {2}, {5, 0});
  // Prefilled with nines, so a write by the refused call would show.
  Array dst = make('s', {3}, {9, 9, 9});
  EXPECT_EQ(GPtest::evaluate("bound", {src.get(), one.get(), two.get()}, dst.get()), GP_SHAPE);
  EXPECT_EQ(GPtest::values(dst.get()), (V{9, 9, 9}));
}

}  // namespace
