// The "bound" kernels: elements above an upper bound become one value, elements below a lower bound
// another, the others are copied. Bounds and replacements arrive as two doubles each: (upper, lower) and
// (above, below).
#include <utility>

#include "GPblockWalk.h"
#include "GPconvertValue.h"
#include "GPfamilies.h"

namespace {

// The first two elements of a 'd' array along axis 0; false when it holds fewer.
bool pairOf(GParray* a, double* first, double* second) {
  double* p = a->dataDouble();
  if (!p || a->elementCount(a->rank) < 2) return false;
  *first = p[0];
  *second = *a->step(0, p);
  return true;
}

template <int32_t Code>
int32_t boundKernel(GPnode* node) {
  using T = GPelementType<Code>;
  GParray* src = GPinputArray(node, 0);
  GParray* bounds = GPinputArray(node, 1);
  GParray* values = GPinputArray(node, 2);
  if (!src || !bounds || !values) return GP_NO_INPUT;
  GParray* dst = GPoutputArray(node, 0);
  if (!dst) return GP_NO_OUTPUT;
  T* s = src->typedData<T>();
  T* d = dst->typedData<T>();
  if (!s || !d || !bounds->dataDouble() || !values->dataDouble()) return GP_NO_MEMORY;
  double upper, lower, above, below;
  if (!pairOf(bounds, &upper, &lower) || !pairOf(values, &above, &below)) return GP_SHAPE;
  const T hi = GPconvertValue<GP_TYPE_d, Code>(above);
  const T lo = GPconvertValue<GP_TYPE_d, Code>(below);
  GPwalkBlocks(*src, s, *dst, d, [=](T* a, T* b, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
      const double v = static_cast<double>(a[i]);
      b[i] = v > upper ? hi : (v < lower ? lo : a[i]);
    }
  });
  return 0;
}

template <size_t... I>
constexpr GPkernelSlots<sizeof...(I)> boundTable(std::index_sequence<I...>) {
  return {{&boundKernel<GP_TABLE_TYPES_10[I]>...}};
}

}  // namespace

constinit GPkernelSlots<10> GPboundKernels = boundTable(std::make_index_sequence<10>{});
