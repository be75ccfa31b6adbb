// The "add" and "sub" kernels: element-wise a + b and a - b in the arithmetic of the element type
// (integers wrap in their width), either operand possibly a single value.
#include <utility>

#include "GPblockWalk.h"
#include "GPfamilies.h"

namespace {

template <class T, bool Subtract>
inline T combine(T a, T b) {
  if constexpr (std::is_integral_v<T>) {
    // Formed in unsigned 32 bits, so that the wrap-around is defined for every width.
    const uint32_t x = static_cast<uint32_t>(a), y = static_cast<uint32_t>(b);
    return static_cast<T>(Subtract ? x - y : x + y);
  } else {
    return Subtract ? a - b : a + b;
  }
}

template <int32_t Code, bool Subtract>
int32_t arithKernel(GPnode* node) {
  using T = GPelementType<Code>;
  GParray* a = GPinputArray(node, 0);
  GParray* b = GPinputArray(node, 1);
  if (!a || !b) return GP_NO_INPUT;
  GParray* dst = GPoutputArray(node, 0);
  if (!dst) return GP_NO_OUTPUT;
  T* pa = a->typedData<T>();
  T* pb = b->typedData<T>();
  T* pd = dst->typedData<T>();
  if (!pa || !pb || !pd) return GP_NO_MEMORY;
  if (a->elementCount(a->rank) == 1) {
    const T v = pa[0];
    GPwalkBlocks(*b, pb, *dst, pd, [v](T* s, T* d, int64_t n) {
      for (int64_t i = 0; i < n; ++i) d[i] = combine<T, Subtract>(v, s[i]);
    });
  } else if (b->elementCount(b->rank) == 1) {
    const T w = pb[0];
    GPwalkBlocks(*a, pa, *dst, pd, [w](T* s, T* d, int64_t n) {
      for (int64_t i = 0; i < n; ++i) d[i] = combine<T, Subtract>(s[i], w);
    });
  } else {
    GPwalkBlocks(*a, pa, *b, pb, *dst, pd, [](T* s, T* t, T* d, int64_t n) {
      for (int64_t i = 0; i < n; ++i) d[i] = combine<T, Subtract>(s[i], t[i]);
    });
  }
  return 0;
}

template <bool Subtract, size_t... I>
constexpr GPkernelSlots<sizeof...(I)> arithTable(std::index_sequence<I...>) {
  return {{&arithKernel<GP_TABLE_TYPES_11[I], Subtract>...}};
}

}  // namespace

constinit GPkernelSlots<11> GPaddKernels = arithTable<false>(std::make_index_sequence<11>{});
constinit GPkernelSlots<11> GPsubKernels = arithTable<true>(std::make_index_sequence<11>{});
