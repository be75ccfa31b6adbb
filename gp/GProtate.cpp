// The "rotateRA" kernels (quarter turns of a two-dimensional image) and the "constant" kernels (every
// element set to one value), one member per element type, elements moved bit for bit.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "GPblockWalk.h"
#include "GPfamilies.h"
#include "GPgeometry.h"

namespace {

using namespace gp_geometry;

// Builds the destination row by row from the source's row table: a half turn reads one source row
// backwards, while a quarter turn takes one element from each of wd source rows.
template <int32_t Code>
int32_t rotateKernel(GPnode* node) {
  using T = GPelementType<Code>;
  GParray* src = GPinputArray(node, 0);
  GParray* angle = GPinputArray(node, 1);
  if (!src || !angle) return GP_NO_INPUT;
  GParray* dst = GPoutputArray(node, 0);
  if (!dst) return GP_NO_OUTPUT;
  const double* a = angle->dataDouble();
  if (!src->typedData<T>() || !a || !dst->typedData<T>()) return GP_NO_MEMORY;
  if (src->elementCount(src->rank) == 1 || angle->elementCount(angle->rank) != 1) return GP_BAD_ARGUMENT;
  if (src->rank != 2 || dst->rank != 2) return GP_SHAPE;

  // Whole degrees, normalised into 0..359; only quarter turns are defined.
  if (std::isnan(a[0])) return GP_BAD_ARGUMENT;
  // The remainder is taken while still a double, so large angles fit the integer. 450.7 becomes
  // 450 and then 90; -90 stays -90 here and becomes 270 on the next line.
  int32_t deg = GPtruncToInt32(std::fmod(std::trunc(a[0]), 360.0));
  if (deg < 0) deg += 360;
  if (deg % 90 != 0) return GP_BAD_ARGUMENT;
  const int32_t ws = src->dims[0], hs = src->dims[1], wd = dst->dims[0], hd = dst->dims[1];
  const bool quarter = deg == 90 || deg == 270;
  // Quarter turns swap width and height, so a 4 x 3 source needs a 3 x 4 destination. The row
  // loops rely on this for their bounds.
  if (quarter ? (hs != wd || ws != hd) : (ws != wd || hs != hd)) return GP_SHAPE;

  WorkPair w;
  if (int32_t r = w.prepare(src, dst, true)) return r;
  if (w.src->layoutRank() < 1 || w.dst->layoutRank() < 1) return GP_NO_LAYOUT;

  std::vector<T*> sr, dr;
  if (!rowTable(w.src, w.src->typedData<T>(), sr) || !rowTable(w.dst, w.dst->typedData<T>(), dr))
    return GP_NO_MEMORY;
  for (int32_t y = 0; y < hd; ++y) {
    T* d = dr[size_t(y)];
    switch (deg) {
      case 0:
        std::memcpy(static_cast<void*>(d), sr[size_t(y)], size_t(wd) * sizeof(T));
        break;
      case 90:  // D(x, y) = S(Ws - 1 - y, x)
        // With a 4 x 3 source, D(0, 0) is S(3, 0): the last element of the first source row comes
        // first.
        for (int32_t x = 0; x < wd; ++x) d[x] = sr[size_t(x)][ws - 1 - y];
        break;
      case 180: {  // D(x, y) = S(Ws - 1 - x, Hs - 1 - y)
        const T* s = sr[size_t(hs - 1 - y)];
        for (int32_t x = 0; x < wd; ++x) d[x] = s[ws - 1 - x];
        break;
      }
      default:  // 270: D(x, y) = S(y, Hs - 1 - x)
        for (int32_t x = 0; x < wd; ++x) d[x] = sr[size_t(hs - 1 - x)][y];
        break;
    }
  }
  return w.finish(0);
}

// Value and destination are both accessed as T, so no conversion happens here.
template <int32_t Code>
int32_t constantKernel(GPnode* node) {
  using T = GPelementType<Code>;
  GParray* value = GPinputArray(node, 0);
  if (!value) return GP_NO_INPUT;
  GParray* dst = GPoutputArray(node, 0);
  if (!dst) return GP_NO_OUTPUT;
  const T* v = value->typedData<T>();
  T* d = dst->typedData<T>();
  if (!v || !d) return GP_NO_MEMORY;
  if (value->elementCount(value->rank) != 1) return GP_SHAPE;
  // Copied before the walk, so the fill stays the same even if the value lies in the destination's
  // storage.
  const T fill = v[0];
  GPwalkBlocks(*dst, d, [fill](T* p, int64_t n) {
    if constexpr (sizeof(T) == 1) {
      // The cast keeps the bit pattern: a signed -1 fills as 255.
      std::memset(p, static_cast<unsigned char>(fill), size_t(n));
    } else {
      for (int64_t i = 0; i < n; ++i) p[i] = fill;
    }
  });
  return 0;
}

template <size_t... I>
constexpr GPkernelSlots<sizeof...(I)> rotateTable(std::index_sequence<I...>) {
  return {{&rotateKernel<GP_TABLE_TYPES_11[I]>...}};
}
template <size_t... I>
constexpr GPkernelSlots<sizeof...(I)> constantTable(std::index_sequence<I...>) {
  return {{&constantKernel<GP_TABLE_TYPES_11[I]>...}};
}

}  // namespace

// constinit makes the compiler fill the slots, so they are ready before any run-time
// initialisation.
constinit GPkernelSlots<11> GProtateKernels = rotateTable(std::make_index_sequence<11>{});
constinit GPkernelSlots<11> GPconstantKernels = constantTable(std::make_index_sequence<11>{});
