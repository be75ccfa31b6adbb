// Helpers shared by the geometry kernels (rotation, mirrors, region resizes): compact working copies of
// operands whose rows are not adjacent, storage overlap, and row start tables.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "GPoperations.h"

namespace gp_geometry {

// A compact array of a's dims and type holding a's values; null (and *status set) when that fails.
inline GParray* compactCopy(GParray* a, int32_t* status) {
  GParray* c = GPnewArrayLike(a);
  c->assignFrom(GPopConvert(a));
  if (c->status != 0) {
    *status = c->status;
    delete c;
    return nullptr;
  }
  return c;
}

// dst = convert(src); the evaluation's status.
inline int32_t copyBack(GParray* src, GParray* dst) { return dst->assignFrom(GPopConvert(src))->status; }

// The byte range [first, last] that the elements of a occupy (views: through their strides).
inline void byteSpan(const GParray* a, const char** first, const char** last) {
  const char* p = static_cast<const char*>(a->data);
  int64_t hi = 0;
  for (int32_t k = 0; k < a->rank; ++k)
    if (a->dims[k] > 0) hi += int64_t(a->dims[k] - 1) * (a->strides[k] < 0 ? -a->strides[k] : a->strides[k]);
  *first = p;
  *last = p + (hi + 1) * a->elementSize() - 1;
}

// Whether writing b could change elements of a: the same array, or overlapping storage.
inline bool sharesStorage(const GParray* a, const GParray* b) {
  if (a == b) return true;
  if (!a->data || !b->data) return false;
  const char *a0, *a1, *b0, *b1;
  byteSpan(a, &a0, &a1);
  byteSpan(b, &b0, &b1);
  return a0 <= b1 && b0 <= a1;
}

inline int32_t width(const GParray* a) { return a->rank < 1 ? 1 : a->dims[0]; }
inline int32_t height(const GParray* a) { return a->rank < 2 ? 1 : a->dims[1]; }

// The start of every row of an array of rank 2 or less, reached by neighbour steps along axis 1.
template <class T>
bool rowTable(GParray* a, T* first, std::vector<T*>& rows) {
  const int32_t h = height(a);
  try {
    rows.resize(size_t(h > 0 ? h : 0));
  } catch (const std::bad_alloc&) {
    return false;
  }
  T* r = first;
  for (int32_t j = 0; j < h; ++j) {
    rows[size_t(j)] = r;
    if (j + 1 < h) r = a->step(1, r);
  }
  return true;
}

// The operands a kernel works on: the caller's arrays, or compact copies of them (the destination's copy
// is written back by finish()).
struct WorkPair {
  GParray* src = nullptr;
  GParray* dst = nullptr;
  GParray* srcCopy = nullptr;
  GParray* dstCopy = nullptr;
  GParray* dstOwn = nullptr;

  // Compact copies for operands without adjacent row elements (destination first), and a separate
  // destination when it shares storage with the source and `separate` is asked for. 0 or a status.
  int32_t prepare(GParray* source, GParray* destination, bool separate) {
    src = source;
    dst = dstOwn = destination;
    int32_t r = 0;
    if (destination->layoutRank() < 1) {
      dstCopy = compactCopy(destination, &r);
      if (!dstCopy) return r;
      dst = dstCopy;
    }
    if (source->layoutRank() < 1) {
      srcCopy = compactCopy(source, &r);
      if (!srcCopy) return r;
      src = srcCopy;
    }
    if (separate && !dstCopy && sharesStorage(src, dst)) {
      dstCopy = GPnewArrayLike(destination);
      if (!dstCopy->dataAny(0, nullptr)) return GP_NO_MEMORY;
      dst = dstCopy;
    }
    return 0;
  }

  // Writes a destination copy back when the kernel succeeded; frees the copies. The final status.
  int32_t finish(int32_t r) {
    if (dstCopy && r == 0) r = copyBack(dstCopy, dstOwn);
    delete dstCopy;
    delete srcCopy;
    dstCopy = srcCopy = nullptr;
    return r;
  }
  ~WorkPair() {
    delete dstCopy;
    delete srcCopy;
  }
};

}  // namespace gp_geometry
