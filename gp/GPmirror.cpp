// The "mirrorHor" kernels (row order reversed) and the "mirrorVer" kernels (each row reversed), one member
// per element type, elements moved bit for bit; both work in place when source and destination are one
// array.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "GPfamilies.h"
#include "GPgeometry.h"

namespace {

using namespace gp_geometry;

template <int32_t Code, bool Rows>
int32_t mirrorKernel(GPnode* node) {
  using T = GPelementType<Code>;
  GParray* src = GPinputArray(node, 0);
  if (!src) return GP_NO_INPUT;
  GParray* dst = GPoutputArray(node, 0);
  if (!dst) return GP_NO_OUTPUT;
  if (!src->typedData<T>() || !dst->typedData<T>()) return GP_NO_MEMORY;
  if (src->rank > 2 || dst->rank > 2) return GP_BAD_RANK;

  const bool inPlace = src == dst;
  WorkPair w;
  if (inPlace) {
    // One array: its compact copy is both operands and goes back once.
    w.src = w.dst = w.dstOwn = dst;
    if (dst->layoutRank() < 1) {
      int32_t r = 0;
      w.dstCopy = compactCopy(dst, &r);
      if (!w.dstCopy) return r;
      w.src = w.dst = w.dstCopy;
    }
  } else if (int32_t r = w.prepare(src, dst, true)) {
    // Different arrays over the same storage are mirrored through a separate destination.
    return r;
  }
  if (w.src->layoutRank() < 1 || w.dst->layoutRank() < 1) return GP_NO_LAYOUT;

  const int32_t width = gp_geometry::width(src), height = gp_geometry::height(src);
  std::vector<T*> sr, dr;
  if (!rowTable(w.src, w.src->typedData<T>(), sr)) return GP_NO_MEMORY;
  if (w.dst == w.src) {
    if constexpr (Rows) {
      for (int32_t j = 0; j < height / 2; ++j)
        std::swap_ranges(sr[size_t(j)], sr[size_t(j)] + width, sr[size_t(height - 1 - j)]);
    } else {
      for (int32_t y = 0; y < height; ++y) std::reverse(sr[size_t(y)], sr[size_t(y)] + width);
    }
  } else {
    if (!rowTable(w.dst, w.dst->typedData<T>(), dr)) return GP_NO_MEMORY;
    for (int32_t y = 0; y < height; ++y) {
      if constexpr (Rows) {
        std::memcpy(static_cast<void*>(dr[size_t(y)]), sr[size_t(height - 1 - y)], size_t(width) * sizeof(T));
      } else {
        const T* s = sr[size_t(y)];
        T* d = dr[size_t(y)];
        for (int32_t x = 0; x < width; ++x) d[width - 1 - x] = s[x];
      }
    }
  }
  return w.finish(0);
}

template <bool Rows, size_t... I>
constexpr GPkernelSlots<sizeof...(I)> mirrorTable(std::index_sequence<I...>) {
  return {{&mirrorKernel<GP_TABLE_TYPES_11[I], Rows>...}};
}

}  // namespace

constinit GPkernelSlots<11> GPmirrorHorKernels = mirrorTable<true>(std::make_index_sequence<11>{});
constinit GPkernelSlots<11> GPmirrorVerKernels = mirrorTable<false>(std::make_index_sequence<11>{});
