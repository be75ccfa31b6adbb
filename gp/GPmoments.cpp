// The "moments" kernels: the power sums of an array's values. Entry k of the result (k below its length B)
// is the sum of v^k over every element, entry 0 the element count. Every member sums in double precision:
// 32-bit or single-precision sums of squares overflow or stall on ordinary images.
#include <utility>
#include <new>
#include <vector>

#include "GPblockWalk.h"
#include "GPfamilies.h"

namespace {

constexpr int32_t kEmptyResult = -255;  // a result of no entries

template <int32_t Code>
int32_t momentsKernel(GPnode* node) {
  using T = GPelementType<Code>;
  GParray* dst = GPoutputArray(node, 0);
  if (!dst) return GP_NO_OUTPUT;
  GParray* src = GPinputArray(node, 0);
  if (!src) return GP_NO_INPUT;
  T* s = src->typedData<T>();
  double* d = dst->dataDouble();
  if (!s || !d) return GP_NO_MEMORY;
  const int64_t b = dst->rank < 1 ? 1 : dst->dims[0];
  if (b < 1) return kEmptyResult;
  std::vector<double> acc;
  try {
    acc.assign(size_t(b), 0.0);
  } catch (const std::bad_alloc&) {
    return GP_NO_MEMORY;
  }
  double* sums = acc.data();
  if (b == 2) {
    GPwalkBlocks(*src, s, [sums](T* a, int64_t n) {
      double s1 = 0;
      for (int64_t i = 0; i < n; ++i) s1 += static_cast<double>(a[i]);
      sums[1] += s1;
    });
  } else if (b == 3) {
    GPwalkBlocks(*src, s, [sums](T* a, int64_t n) {
      double s1 = 0, s2 = 0;
      for (int64_t i = 0; i < n; ++i) {
        const double v = static_cast<double>(a[i]);
        s1 += v;
        s2 += v * v;
      }
      sums[1] += s1;
      sums[2] += s2;
    });
  } else if (b > 3) {
    GPwalkBlocks(*src, s, [sums, b](T* a, int64_t n) {
      for (int64_t i = 0; i < n; ++i) {
        const double v = static_cast<double>(a[i]);
        double p = v;
        for (int64_t k = 1; k < b; ++k) {
          sums[k] += p;
          p *= v;
        }
      }
    });
  }
  sums[0] = static_cast<double>(src->elementCount(src->rank));
  int64_t o = 0;
  for (int64_t k = 0; k < b; ++k) {
    d[o] = sums[k];
    if (k + 1 < b) o = dst->stepOffset(0, o);
  }
  return 0;
}

template <size_t... I>
constexpr GPkernelSlots<sizeof...(I)> momentsTable(std::index_sequence<I...>) {
  return {{&momentsKernel<GP_TABLE_TYPES_10[I]>...}};
}

}  // namespace

constinit GPkernelSlots<10> GPmomentsKernels = momentsTable(std::make_index_sequence<10>{});
