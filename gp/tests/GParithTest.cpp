/*
 * Checks element-wise add and sub by evaluating one node into a destination and comparing its
 * elements with literal results. The cases pin down wrapping in integer types, one-element
 * operands applied across a longer array, a destination that is also both inputs, and the refusal
 * of lengths that disagree.
 */
#include <gtest/gtest.h>

#include <vector>

#include "GPtestHarness.h"

namespace {

using GPtest::Array;
using GPtest::make;
using V = std::vector<double>;

struct ArithCase {
  const char* op;
  char a, b, d;  // letters; dims: 'A' scalar a, 'B' scalar b as flags below
  V va, vb;
  V expected;
};

TEST(GParith, WrapsInTheElementTypeAndTakesSingleValues) {
  // Integer results wrap to the destination's width: 10 - 20 = -10 becomes 246 in C, while the
  // same operands stored into s keep -10. For f, 16777216 + 1 lies halfway between two floats and
  // rounds to the even one, 16777216.
  const ArithCase cases[] = {
      {"sub", 'C', 'C', 'C', {10, 250}, {20, 246}, {246, 4}},
      {"add", 'C', 'C', 'C', {250, 200}, {10, 100}, {4, 44}},
      {"sub", 'C', 'C', 's', {10, 20}, {20, 5}, {-10, 15}},  // promoted to s
      {"add", 'c', 'c', 'c', {100, -128}, {100, -1}, {-56, 127}},
      {"add", 'S', 'S', 'S', {65535, 1}, {1, 2}, {0, 3}},
      {"sub", 's', 's', 's', {-32768, 0}, {1, 1}, {32767, -1}},
      {"add", 'l', 'l', 'l', {2147483647, 0}, {1, -1}, {-2147483648.0, -1}},
      {"sub", 'L', 'L', 'L', {0, 5}, {1, 3}, {4294967295.0, 2}},
      {"add", 'f', 'f', 'f', {16777216, 1}, {1, 0.5}, {16777216, 1.5}},
      {"sub", 'd', 'd', 'd', {0.5, 1e300}, {0.25, -1e300}, {0.25, 2e300}},
      {"add", 'S', 's', 'i', {65535, 1}, {-1, -2}, {65534, -1}},  // S and s give i
  };
  for (const ArithCase& c : cases) {
    SCOPED_TRACE(std::string(c.op) + c.a + c.b + c.d);
    // Indices 0 and 1 are read unconditionally, so a case needs two values in va and in vb.
    Array a = make(c.a, {int32_t(c.va.size())}, {c.va[0], c.va[1]});
    Array b = make(c.b, {int32_t(c.vb.size())}, {c.vb[0], c.vb[1]});
    Array d = GPtest::empty(c.d, {2});
    ASSERT_EQ(GPtest::evaluate(c.op, {a.get(), b.get()}, d.get()), 0);
    EXPECT_EQ(GPtest::values(d.get()), c.expected);
  }
}

TEST(GParith, SingleValues) {
  Array img = make('s', {3}, {5, 0, -7});
  Array one = make('s', {1}, {1});
  Array hundred = make('s', {1}, {100});
  Array d1 = GPtest::empty('s', {3}), d2 = GPtest::empty('s', {3});
  ASSERT_EQ(GPtest::evaluate("sub", {img.get(), one.get()}, d1.get()), 0);
  EXPECT_EQ(GPtest::values(d1.get()), (V{4, -1, -8}));
  // With the single value on the left the operand order must hold: 100 - (-7) = 107.
  ASSERT_EQ(GPtest::evaluate("sub", {hundred.get(), img.get()}, d2.get()), 0);
  EXPECT_EQ(GPtest::values(d2.get()), (V{95, 100, 107}));
  Array sum = GPtest::empty('s', {1});
  ASSERT_EQ(GPtest::evaluate("add", {one.get(), hundred.get()}, sum.get()), 0);
  EXPECT_EQ(GPtest::values(sum.get()), (V{101}));
}

TEST(GParith, ComplexAndInPlace) {
  // Typed filling is needed here, as make goes through real doubles and would leave the imaginary
  // parts zero.
  Array a = GPtest::makeTyped<GPcomplex>('x', {2}, {{1, 2}, {3, 4}});
  Array b = GPtest::makeTyped<GPcomplex>('x', {2}, {{10, 20}, {30, 40}});
  Array d = GPtest::empty('x', {2});
  ASSERT_EQ(GPtest::evaluate("add", {a.get(), b.get()}, d.get()), 0);
  EXPECT_EQ(GPtest::typedValues<GPcomplex>(d.get()), (std::vector<GPcomplex>{{11, 22}, {33, 44}}));
  ASSERT_EQ(GPtest::evaluate("sub", {a.get(), b.get()}, d.get()), 0);
  EXPECT_EQ(GPtest::typedValues<GPcomplex>(d.get()), (std::vector<GPcomplex>{{-9, -18}, {-27, -36}}));
  Array img = make('S', {2, 2}, {1, 2, 3, 40000});
  // Each element is read twice before it is overwritten; 40000 + 40000 = 80000 wraps to 80000 -
  // 65536 = 14464.
  ASSERT_EQ(GPtest::evaluate("add", {img.get(), img.get()}, img.get()), 0);
  EXPECT_EQ(GPtest::values(img.get()), (V{2, 4, 6, 14464}));
}

TEST(GParith, ShapesMustAgree) {
  Array a = make('s', {3}), b = make('s', {4}), d = make('s', {3});
  EXPECT_EQ(GPtest::evaluate("add", {a.get(), b.get()}, d.get()), GP_SHAPE);
  Array wrong = make('s', {2});
  EXPECT_EQ(GPtest::evaluate("add", {a.get(), a.get()}, wrong.get()), GP_SHAPE);
}

}  // namespace
