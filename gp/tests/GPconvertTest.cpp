/*
 * Checks "convert" between the eleven element types, first on single values and then on complex
 * arrays, region views and a refused shape. The single-value tests go through one helper that
 * stores a double as the source type, converts it and reads the result back as a double. The view
 * tests prefill the target, so that a write outside the region shows up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "GPtestHarness.h"

namespace {

using GPtest::Array;

// One element of type `from` holding v (converted exactly: every case value fits its source type),
// converted by "convert" into `to`; the result read back as a double.
double convertOne(char from, char to, double v) {
  Array src = GPtest::empty(from, {1});
  void* p = src->dataAny(0, nullptr);
  switch (from) {
    case 'd': *static_cast<double*>(p) = v; break;
    case 'f': *static_cast<float*>(p) = float(v); break;
    // The imaginary part is non-zero, so a conversion to a real type has something to drop; the
    // value read back is the real part alone.
    case 'x': *static_cast<GPcomplex*>(p) = GPcomplex(v, 2.0); break;
    // The casts in these cases are defined only for values within the type's range, which is why
    // negative inputs appear only with signed or floating sources.
    case 'L': case 'I': *static_cast<uint32_t*>(p) = uint32_t(v); break;
    case 'l': case 'i': *static_cast<int32_t*>(p) = int32_t(v); break;
    case 'S': *static_cast<uint16_t*>(p) = uint16_t(v); break;
    case 's': *static_cast<int16_t*>(p) = int16_t(v); break;
    case 'C': *static_cast<uint8_t*>(p) = uint8_t(v); break;
    case 'c': *static_cast<int8_t*>(p) = int8_t(v); break;
  }
  Array dst = GPtest::empty(to, {1});
  EXPECT_EQ(GPtest::evaluate("convert", {src.get()}, dst.get()), 0);
  return GPtest::values(dst.get()).at(0);
}

TEST(GPconvert, EdgeCases) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Integer results are truncated toward zero and then reduced to the target width: 300.5 gives
  // 300, less 256 is 44, and -1 into 'C' gives 255. A double beyond the signed 32-bit range gives
  // -2147483648 in 'i'. The low 8 and 16 bits of that value are zero, which agrees with 1e300 into
  // 'C' and NaN into 'S' both giving 0. Targets of type 'f' round instead: 16777217 needs 25 bits
  // and becomes 16777216.
  struct Case {
    char from, to;
    double in, out;
  } cases[] = {
      {'d', 'C', 255.9, 255},          {'d', 'C', 256.0, 0},          {'d', 'C', -1.0, 255},
      {'d', 'C', -0.5, 0},             {'d', 'C', 300.5, 44},         {'d', 'L', 3000000000.0, 3000000000.0},
      {'d', 'L', -1.0, 4294967295.0},  {'d', 'L', 1e20, 0},           {'d', 'I', -1.0, 4294967295.0},
      {'d', 'i', 3000000000.0, -2147483648.0}, {'d', 'i', -2.9, -2},  {'d', 'l', nan, -2147483648.0},
      {'d', 'S', nan, 0},              {'d', 'C', 1e300, 0},          {'d', 'L', nan, 0},
      {'f', 'S', 70000.5, 4464},       {'s', 'C', -1, 255},           {'C', 'c', 200, -56},
      {'c', 'S', -56, 65480},          {'c', 'L', -1, 4294967295.0},  {'S', 'i', 65535, 65535},
      {'i', 'S', 70000, 4464},         {'i', 'S', -1, 65535},         {'L', 'd', 4294967295.0, 4294967295.0},
      {'L', 'f', 4294967295.0, 4294967296.0}, {'i', 'f', 16777217, 16777216}, {'x', 'i', 3.7, 3},
      {'d', 'x', 2.5, 2.5},            {'L', 'l', 4294967295.0, -1},  {'l', 'I', -2, 4294967294.0},
      {'S', 's', 40000, -25536},       {'s', 'L', -2, 4294967294.0},  {'C', 's', 255, 255},
      {'d', 'f', 1e300, INFINITY},     {'d', 'f', -1e300, -INFINITY}, {'d', 'f', 0.1, double(0.1f)},
      {'f', 'd', 0.1, double(0.1f)},   {'l', 'c', 384, -128},         {'c', 'i', -128, -128},
  };
  for (const Case& c : cases) {
    const double got = convertOne(c.from, c.to, c.in);
    // The comparison is exact and also holds for the infinities; a NaN could not be an expected
    // result here, since it never equals itself.
    EXPECT_EQ(got, c.out) << c.from << " -> " << c.to << " of " << c.in;
  }
}

TEST(GPconvert, ComplexKeepsOrDropsTheImaginaryPart) {
  Array x = GPtest::empty('x', {2});
  GPcomplex* p = x->dataComplex();
  p[0] = GPcomplex(3.7, 2.0);
  p[1] = GPcomplex(-1.5, 9.0);
  Array y = GPtest::empty('x', {2});
  ASSERT_EQ(GPtest::evaluate("convert", {x.get()}, y.get()), 0);
  EXPECT_EQ(y->dataComplex()[1], GPcomplex(-1.5, 9.0));
  Array d = GPtest::make('d', {2}, {2.5, -4});
  // y still holds the imaginary parts 2 and 9 from the first conversion, so the zeros expected
  // below prove that a real source overwrites them.
  ASSERT_EQ(GPtest::evaluate("convert", {d.get()}, y.get()), 0);
  EXPECT_EQ(y->dataComplex()[0], GPcomplex(2.5, 0.0));
  EXPECT_EQ(y->dataComplex()[1], GPcomplex(-4.0, 0.0));
}

// Every one of the 121 pairs converts a small value both ways without loss.
TEST(GPconvert, EveryPairHasAKernel) {
  // Eleven letters give the 11 x 11 = 121 pairs; 100 fits them all, even 'c', which ends at 127.
  const char* letters = "xdflLiIsScC";
  for (const char* s = letters; *s; ++s)
    for (const char* t = letters; *t; ++t) EXPECT_EQ(convertOne(*s, *t, 100), 100) << *s << *t;
  const GPkernelTable* table = GPkernelTableOf("convert");
  ASSERT_EQ(table->kernelCount, 121);
  for (int32_t i = 0; i < 121; ++i) EXPECT_NE(table->kernels[i], nullptr) << i;
}

TEST(GPconvert, RegionViewsCopyExactlyTheirElements) {
  // Out of a view into a compact array.
  Array parent = GPtest::make('S', {6, 4});
  uint16_t* p = parent->dataUShort();
  for (int i = 0; i < 24; ++i) p[i] = uint16_t(i);
  // Both corners are inclusive and x comes first: columns 1 to 4 of rows 1 and 2, hence a 4 x 2
  // view. In rows of six its first element is 1 * 6 + 1 = 7 and its second row starts at 13.
  const int32_t start[2] = {1, 1}, end[2] = {4, 2};
  Array view(GPnewRegionView(parent.get(), start, end));
  Array compact = GPtest::empty('C', {4, 2});
  ASSERT_EQ(GPtest::evaluate("convert", {view.get()}, compact.get()), 0);
  EXPECT_EQ(GPtest::values(compact.get()), (std::vector<double>{7, 8, 9, 10, 13, 14, 15, 16}));

  // Into a view of a sentinel-filled parent: only the view's elements change.
  Array target = GPtest::empty('i', {6, 4});
  int32_t* q = target->dataInt();
  for (int i = 0; i < 24; ++i) q[i] = -7;
  Array into(GPnewRegionView(target.get(), start, end));
  Array values = GPtest::make('d', {4, 2}, {1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_EQ(GPtest::evaluate("convert", {values.get()}, into.get()), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 2;
      // The source counts from 1 in rows of four: x = 1, y = 1 expects 1, and x = 4, y = 2 expects
      // (2 - 1) * 4 + 4 = 8.
      EXPECT_EQ(q[y * 6 + x], inside ? (y - 1) * 4 + x : -7) << x << "," << y;
    }
  // View to view, same type: a block copy per row.
  Array again = GPtest::empty('i', {6, 4});
  std::memset(again->dataInt(), 0, 24 * 4);
  Array intoAgain(GPnewRegionView(again.get(), start, end));
  ASSERT_EQ(GPtest::evaluate("convert", {into.get()}, intoAgain.get()), 0);
  EXPECT_EQ(GPtest::values(intoAgain.get()), GPtest::values(into.get()));
  // Element 0 lies outside the region and must keep the zero set above.
  EXPECT_EQ(again->dataInt()[0], 0);
}

TEST(GPconvert, FailuresWriteNothing) {
  Array src = GPtest::make('S', {2}, {1, 2});
  Array dst = GPtest::make('C', {2}, {9, 9});
  // A destination of another shape is refused by the check.
  Array three = GPtest::make('C', {3}, {9, 9, 9});
  EXPECT_EQ(GPtest::evaluate("convert", {src.get()}, three.get()), GP_SHAPE);
  EXPECT_EQ(GPtest::values(three.get()), (std::vector<double>{9, 9, 9}));
  // The refusal is recorded in the destination as well as returned.
  EXPECT_EQ(three->status, GP_SHAPE);
}

}  // namespace
