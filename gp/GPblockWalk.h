// The block walk shared by the element-wise kernels: the driving array is covered by blocks of the
// elements of its first a axes (a = the smallest layout rank of the walked arrays); a block is visited at
// adjacent addresses, and every walked array reaches its next block by its own neighbour step along a.
#pragma once

#include <algorithm>
#include <cstdint>

#include "GParray.h"

namespace gp_detail {
inline int32_t walkAxis(GParray& driver, int32_t a) {
  if (a < 0) a = 0;
  if (driver.rank >= 0 && a > driver.rank) a = driver.rank;
  return a;
}
}  // namespace gp_detail

// f(s, n): one block of n adjacent elements.
template <class S, class F>
void GPwalkBlocks(GParray& src, S* s, F&& f) {
  int32_t a = gp_detail::walkAxis(src, src.layoutRank());
  const int64_t len = src.elementCount(a), blocks = src.elementCountFrom(a);
  for (int64_t b = 0; b < blocks; ++b) {
    f(s, len);
    if (b + 1 < blocks) s = src.step(a, s);
  }
}

// f(s, d, n): one block of n elements of the source and the matching elements of the destination.
template <class S, class D, class F>
void GPwalkBlocks(GParray& src, S* s, GParray& dst, D* d, F&& f) {
  int32_t a = gp_detail::walkAxis(src, std::min(src.layoutRank(), dst.layoutRank()));
  const int64_t len = src.elementCount(a), blocks = src.elementCountFrom(a);
  for (int64_t b = 0; b < blocks; ++b) {
    f(s, d, len);
    if (b + 1 < blocks) {
      s = src.step(a, s);
      d = dst.step(a, d);
    }
  }
}

// f(s, t, d, n): three arrays walked together, blocks taken from the first.
template <class S, class T, class D, class F>
void GPwalkBlocks(GParray& src, S* s, GParray& other, T* t, GParray& dst, D* d, F&& f) {
  int32_t a = gp_detail::walkAxis(src, std::min({src.layoutRank(), other.layoutRank(), dst.layoutRank()}));
  const int64_t len = src.elementCount(a), blocks = src.elementCountFrom(a);
  for (int64_t b = 0; b < blocks; ++b) {
    f(s, t, d, len);
    if (b + 1 < blocks) {
      s = src.step(a, s);
      t = other.step(a, t);
      d = dst.step(a, d);
    }
  }
}
