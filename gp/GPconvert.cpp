// The "convert" kernels: one per ordered pair of the eleven element types, written once as a template.
#include <cstring>
#include <utility>

#include "GPblockWalk.h"
#include "GPconvertValue.h"
#include "GPfamilies.h"

namespace {

template <int32_t S, int32_t D>
int32_t convertKernel(GPnode* node) {
  using TS = GPelementType<S>;
  using TD = GPelementType<D>;
  GParray* src = GPinputArray(node, 0);
  if (!src) return GP_NO_INPUT;
  GParray* dst = GPoutputArray(node, 0);
  if (!dst) return GP_NO_OUTPUT;
  TS* s = src->typedData<TS>();
  TD* d = dst->typedData<TD>();
  if (!s || !d) return GP_NO_MEMORY;
  GPwalkBlocks(*src, s, *dst, d, [](TS* a, TD* b, int64_t n) {
    if constexpr (GPconvertIsBitCopy(S, D)) {
      std::memmove(b, a, size_t(n) * sizeof(TS));
    } else {
      for (int64_t i = 0; i < n; ++i) b[i] = GPconvertValue<S, D>(a[i]);
    }
  });
  return 0;
}

template <size_t... I>
constexpr GPkernelSlots<sizeof...(I)> convertTable(std::index_sequence<I...>) {
  return {{&convertKernel<GP_TABLE_TYPES_11[I / 11], GP_TABLE_TYPES_11[I % 11]>...}};
}

}  // namespace

// Index 11 x (source position) + (destination position), positions in x d f l L i I s S c C.
constinit GPkernelSlots<121> GPconvertKernels = convertTable(std::make_index_sequence<121>{});
