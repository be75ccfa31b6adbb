// The element rule of every conversion between the eleven element types: the one definition of type
// conversion in the library (integer pairs wrap, floating to integer truncates with defined out-of-range
// results, see GPtruncToInt32/64).
#pragma once

#include <cfloat>
#include <cmath>

#include "GPtypes.h"

constexpr bool GPisIntegerType(int32_t c) { return c >= GP_TYPE_L && c <= GP_TYPE_c; }
constexpr bool GPisFloatingType(int32_t c) { return c == GP_TYPE_d || c == GP_TYPE_f; }

// Pairs whose elements are copied bit for bit: the same type, integers of the same width.
constexpr bool GPconvertIsBitCopy(int32_t s, int32_t d) {
  if (s == d) return true;
  return GPisIntegerType(s) && GPisIntegerType(d) && GPelementSize(s) == GPelementSize(d);
}

// double -> float, round to nearest even, too large a value becoming an infinity.
inline float GPdoubleToFloat(double v) {
  // Halfway between FLT_MAX and the next power of two rounds up (FLT_MAX has an odd significand).
  constexpr double limit = 340282356779733661637539395458142568448.0;  // FLT_MAX + half an ulp
  if (v >= limit) return INFINITY;
  if (v <= -limit) return -INFINITY;
  return static_cast<float>(v);
}

template <int32_t S, int32_t D>
inline GPelementType<D> GPconvertValue(GPelementType<S> v) {
  using TD = GPelementType<D>;
  if constexpr (S == D) {
    return v;
  } else if constexpr (D == GP_TYPE_x) {
    if constexpr (S == GP_TYPE_x) return v;
    else return GPcomplex(static_cast<double>(v), 0.0);
  } else if constexpr (S == GP_TYPE_x) {
    return GPconvertValue<GP_TYPE_d, D>(v.real());
  } else if constexpr (GPisIntegerType(S) && GPisIntegerType(D)) {
    return static_cast<TD>(v);  // modular: low bits, read in the destination's signedness
  } else if constexpr (GPisIntegerType(S)) {
    return static_cast<TD>(v);  // exact for d; nearest, ties to even, for f
  } else if constexpr (S == GP_TYPE_d && D == GP_TYPE_f) {
    return GPdoubleToFloat(v);
  } else if constexpr (GPisFloatingType(D)) {
    return static_cast<TD>(v);  // f -> d is exact
  } else if constexpr (D == GP_TYPE_L || D == GP_TYPE_I) {
    return static_cast<TD>(static_cast<uint64_t>(GPtruncToInt64(static_cast<double>(v))));
  } else {
    return static_cast<TD>(GPtruncToInt32(static_cast<double>(v)));
  }
}
