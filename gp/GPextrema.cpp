// The "extrema" kernels: the largest and the smallest value of an array and the coordinates of the first
// element holding each, optionally counting only the elements whose mask byte is non-zero.
//
// The result is an extrema record: a frame list of the maximum, the minimum (one element each, of the
// source's type), the 0-based coordinates of the first maximum and of the first minimum ('l').
#include <utility>

#include "GPblockWalk.h"
#include "GPfamilies.h"

namespace {

// Gives slot i of the record a one-element array of the type, replacing one of another type.
template <class T>
T* valueSlot(GParray* record, int32_t i, int32_t type) {
  GParray** slot = record->framePointers() + i;
  GParray* a = *slot;
  if (!a || a->type != type || a->elementCount(a->rank) != 1) {
    if (a) GPdestroyFrameList(a);
    a = *slot = new GParray(type, {1});
  }
  return a->typedData<T>();
}

// Coordinates of a linear index (dimension 0 fastest) into the 'l' slot i of the record.
bool storeCoordinates(GParray* record, int32_t i, const GParray* src, int64_t index) {
  GParray* c = record->frame(i);
  int32_t* p = c ? c->dataLong() : nullptr;
  if (!p && src->rank > 0) return false;
  int64_t m = src->elementCount(src->rank);
  int64_t o = 0;
  int32_t out[64];
  for (int32_t k = src->rank - 1; k >= 0; --k) {
    m /= src->dims[k] > 0 ? src->dims[k] : 1;
    const int32_t v = m > 0 ? int32_t(index / m) : 0;
    index = m > 0 ? index % m : 0;
    if (k < 64) out[k] = v;
  }
  for (int32_t k = 0; k < src->rank && k < 64; ++k) {
    p[o] = out[k];
    o = c->stepOffset(0, o);
  }
  return true;
}

template <int32_t Code>
int32_t extremaKernel(GPnode* node) {
  using T = GPelementType<Code>;
  GParray* src = GPinputArray(node, 0);
  GParray* mask = GPinputArray(node, 1);
  if (!src) return GP_NO_INPUT;
  GParray* rec = GPoutputArray(node, 0);
  if (!rec) return GP_NO_OUTPUT;
  T* s = src->typedData<T>();
  if (!s || !rec->framePointers()) return GP_NO_MEMORY;
  if (!rec->isFrameList() || rec->frameCount() != 4) return GP_SHAPE;
  if (mask && !GPsameDims(mask, src)) return GP_SHAPE;
  int8_t* m = mask ? mask->dataChar() : nullptr;
  if (mask && !m) return GP_NO_MEMORY;

  T hi{}, lo{};
  int64_t hiAt = 0, loAt = 0, index = 0;
  bool started = false;
  auto visit = [&](T v) {
    if (!started) {
      hi = lo = v;
      hiAt = loAt = index;
      started = true;
    } else if (v > hi) {
      hi = v;
      hiAt = index;
    } else if (v < lo) {
      lo = v;
      loAt = index;
    }
    ++index;
  };
  if (m) {
    GPwalkBlocks(*src, s, *mask, m, [&](T* a, int8_t* b, int64_t n) {
      for (int64_t i = 0; i < n; ++i) {
        if (b[i]) visit(a[i]);
        else ++index;
      }
    });
  } else {
    GPwalkBlocks(*src, s, [&](T* a, int64_t n) {
      for (int64_t i = 0; i < n; ++i) visit(a[i]);
    });
  }

  T* maxValue = valueSlot<T>(rec, 0, Code);
  T* minValue = valueSlot<T>(rec, 1, Code);
  if (!maxValue || !minValue) return GP_NO_MEMORY;
  *maxValue = hi;
  *minValue = lo;
  if (!storeCoordinates(rec, 2, src, hiAt) || !storeCoordinates(rec, 3, src, loAt)) return GP_NO_MEMORY;
  return 0;
}

template <size_t... I>
constexpr GPkernelSlots<sizeof...(I)> extremaTable(std::index_sequence<I...>) {
  return {{&extremaKernel<GP_TABLE_TYPES_10[I]>...}};
}

}  // namespace

constinit GPkernelSlots<10> GPextremaKernels = extremaTable(std::make_index_sequence<10>{});
