// The look-up table kernels: "lookupTable" (same type throughout, one member per type) and
// "lookupTableOffset" (offset added, index clamped into the LUT, entry stored in the destination's width).
#include "GPlookup.h"

#include <utility>

#include "GPblockWalk.h"
#include "GPfamilies.h"
#include "GPoperations.h"

namespace {

// LUT length: dimension 0, 1 for rank 0.
inline int64_t lutLength(const GParray* lut) { return lut->elementCount(1); }

template <int32_t Code>
inline int64_t lutIndex(GPelementType<Code> v, int64_t last) {
  if constexpr (Code == GP_TYPE_d || Code == GP_TYPE_f) {
    // Value + 0.5 truncated: below 1 (and NaN) selects entry 0; beyond the last entry the last one.
    const double t = static_cast<double>(v) + 0.5;
    if (!(t >= 1.0)) return 0;
    if (t >= static_cast<double>(last) + 1.0) return last;
    return static_cast<int64_t>(t);
  } else {
    const int64_t k = static_cast<int64_t>(v);  // unsigned sources keep their unsigned value
    return k <= 0 ? 0 : (k > last ? last : k);
  }
}

template <int32_t Code>
int32_t lookupTableKernel(GPnode* node) {
  using T = GPelementType<Code>;
  GParray* a0 = GPinputArray(node, 0);
  GParray* a1 = GPinputArray(node, 1);
  if (!a0 || !a1) return GP_NO_INPUT;
  GParray* dst = GPoutputArray(node, 0);
  if (!dst) return GP_NO_OUTPUT;
  T* p0 = a0->typedData<T>();
  T* p1 = a1->typedData<T>();
  T* d = dst->typedData<T>();
  if (!p0 || !p1 || !d) return GP_NO_MEMORY;
  // The operand of lower rank is the LUT; with equal ranks input 1.
  const bool lutFirst = a0->rank < a1->rank;
  GParray* src = lutFirst ? a1 : a0;
  GParray* lut = lutFirst ? a0 : a1;
  T* s = lutFirst ? p1 : p0;
  const T* table = lutFirst ? p0 : p1;
  const int64_t n = lutLength(lut);
  if (n < 1 || !GPsameExtent(src, dst)) return GP_SHAPE;
  const int64_t last = n - 1;
  GPwalkBlocks(*src, s, *dst, d, [table, last](T* a, T* b, int64_t count) {
    for (int64_t i = 0; i < count; ++i) b[i] = table[lutIndex<Code>(a[i], last)];
  });
  return 0;
}

template <int32_t S, int32_t Lut, int32_t D>
int32_t lookupTableOffsetKernel(GPnode* node) {
  using TS = GPelementType<S>;
  using TL = GPelementType<Lut>;
  using TD = GPelementType<D>;
  GParray* src = GPinputArray(node, 0);
  GParray* lut = GPinputArray(node, 1);
  GParray* par = GPinputArray(node, 2);
  if (!src || !lut || !par) return GP_NO_INPUT;
  GParray* dst = GPoutputArray(node, 0);
  if (!dst) return GP_NO_OUTPUT;
  TS* s = src->typedData<TS>();
  const TL* table = lut->typedData<TL>();
  const int32_t* p = par->dataLong();
  TD* d = dst->typedData<TD>();
  if (!s || !table || !p || !d) return GP_NO_MEMORY;
  const int64_t n = lutLength(lut);
  if (n < 1 || n > INT32_MAX || !GPsameExtent(src, dst)) return GP_SHAPE;
  const uint32_t offset = static_cast<uint32_t>(p[0]);
  const int32_t last = static_cast<int32_t>(n - 1);
  GPwalkBlocks(*src, s, *dst, d, [table, offset, last](TS* a, TD* b, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
      // The sum is formed in 32 bits, wrapping like the stored integers do.
      const int32_t k = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(a[i])) + offset);
      const int32_t j = k <= 0 ? 0 : (k > last ? last : k);
      b[i] = static_cast<TD>(table[j]);  // zero-extended, or its low bits
    }
  });
  return 0;
}

template <size_t... I>
constexpr GPkernelSlots<sizeof...(I)> lookupTable(std::index_sequence<I...>) {
  return {{&lookupTableKernel<GP_TABLE_TYPES_10[I]>...}};
}

// Lists: source {s, S, c, C}, LUT {L, S, C}, parameters {l}, destination {L, S, C}.
constexpr int32_t kSources[4] = {GP_TYPE_s, GP_TYPE_S, GP_TYPE_c, GP_TYPE_C};
constexpr int32_t kWide[3] = {GP_TYPE_L, GP_TYPE_S, GP_TYPE_C};

template <size_t... I>
constexpr GPkernelSlots<sizeof...(I)> lookupTableOffset(std::index_sequence<I...>) {
  return {{&lookupTableOffsetKernel<kSources[I / 9], kWide[(I / 3) % 3], kWide[I % 3]>...}};
}

}  // namespace

constinit GPkernelSlots<10> GPlookupTableKernels = lookupTable(std::make_index_sequence<10>{});
// Entry ((source x 3 + LUT) x 1 + parameters) x 3 + destination.
constinit GPkernelSlots<36> GPlookupTableOffsetKernels = lookupTableOffset(std::make_index_sequence<36>{});

// ---------------------------------------------------------------------------------------------------

int32_t GPlookupTableOffset(GPobject* source, GPobject* lut, GPobject* destination, int32_t offset) {
  if (!source || !lut || !destination) return GP_BAD_ARGUMENT;
  if (destination->isReadOnly()) return GP_ERR_READ_ONLY;
  bool newSrc = false, newLut = false, newDst = false;
  GParray* s = GPselectedArray(source, &newSrc);
  GParray* l = GPselectedArray(lut, &newLut);
  GParray* d = GPselectedArray(destination, &newDst);
  int32_t r = GP_OBJECT_NO_ARRAY;
  if (s && l && d) {
    GParray* par = GParray::ofLength(GP_TYPE_l, 1);
    par->dataLong()[0] = offset;
    par->ownership = 0;  // freed with the graph
    GPoperand* root = GPopNode("lookupTableOffset", {new GPoperand(s), new GPoperand(l), new GPoperand(par)});
    r = d->assignFrom(root)->status;
  }
  GPreleaseSelection(s, newSrc);
  GPreleaseSelection(l, newLut);
  GPreleaseSelection(d, newDst);
  return r;
}
