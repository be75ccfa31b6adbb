#include "GParray.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "GPnode.h"

int64_t GPtruncToInt64(double v) {
  double t = std::trunc(v);
  // Both bounds are powers of two, exact in double; NaN fails both comparisons.
  if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(t);
}

int32_t GPtruncToInt32(double v) {
  double t = std::trunc(v);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
  return static_cast<int32_t>(t);
}

GParray::GParray(int32_t r, const int32_t* d) { setDims(r, d); }

GParray::GParray(int32_t n) { setDims(1, &n); }

GParray::GParray(int32_t t, int32_t r, const int32_t* d) : type(t) { setDims(r, d); }

GParray::GParray(int32_t t, std::initializer_list<int32_t> d) : type(t) {
  setDims(static_cast<int32_t>(d.size()), d.begin());
}

GParray::~GParray() {
  if (!dataNotOwned && data != nullptr && data != inlineData) std::free(data);
  delete[] heapDims;
  freeHeapStrides();
}

GParray* GParray::ofLength(int32_t t, int32_t n) { return new GParray(t, 1, &n); }

GParray* GParray::fromInts(int32_t n, const int32_t* values) {
  GParray* a = ofLength(GP_TYPE_l, n);
  int32_t* p = a->dataLong();
  if (p && n > 0) std::memcpy(p, values, size_t(n) * 4);
  return a;
}

GParray* GParray::pair(int32_t a, int32_t b) {
  int32_t v[2] = {a, b};
  return fromInts(2, v);
}

void GParray::setDims(int32_t r, const int32_t* d) {
  delete[] heapDims;
  heapDims = nullptr;
  freeHeapStrides();
  if (r < 0 || (r > 0 && d == nullptr)) {
    rank = -1;
    dims = inlineDims;
    layoutStale = true;
    return;
  }
  rank = r;
  if (r > 8) {
    heapDims = new int32_t[r];
    dims = heapDims;
  } else {
    dims = inlineDims;
  }
  for (int32_t k = 0; k < r; ++k) dims[k] = d[k];
  layoutStale = true;
}

void GParray::freeHeapStrides() {
  delete[] heapStrides;
  heapStrides = nullptr;
  strides = inlineStrides;
}

int64_t GParray::elementCount(int32_t n) const {
  if (n - 1 < 0 || n - 1 > rank - 1) return 1;
  int64_t c = 1;
  for (int32_t k = 0; k < n; ++k) c *= dims[k];
  return c;
}

int64_t GParray::elementCountFrom(int32_t a) const {
  if (a < 0 || a > rank - 1) return 1;
  int64_t c = 1;
  for (int32_t k = a; k < rank; ++k) c *= dims[k];
  return c;
}

// Element count and byte size of the whole array, or false when they do not fit the allocation limit.
static bool storageBytes(const GParray& a, int32_t elementBytes, int64_t& bytes) {
  int64_t n = 1;
  for (int32_t k = 0; k < a.rank; ++k) {
    int64_t d = a.dims[k];
    if (d < 0) return false;
    if (d != 0 && n > GP_MAX_ALLOCATION / d) return false;
    n *= d;
  }
  if (n > GP_MAX_ALLOCATION / elementBytes) return false;
  bytes = n * elementBytes;
  return true;
}

void* GParray::allocate(int32_t elementBytes, bool zeroComplex) {
  if (data) return data;
  int64_t bytes = 0;
  if (!storageBytes(*this, elementBytes, bytes)) return nullptr;
  if (bytes <= 16) {
    data = inlineData;
    dataNotOwned = 1;
  } else {
    data = std::malloc(size_t(bytes));
    if (!data) return nullptr;
    dataNotOwned = 0;
    if (zeroComplex) std::memset(data, 0, size_t(bytes));  // (0, 0) is all-zero bits
  }
  freeHeapStrides();
  layoutStale = true;
  buildLayout();
  return data;
}

void* GParray::dataAny(int32_t axis, void* p) {
  if (p == nullptr) {
    if (data) return data;
    int64_t bytes = 0;
    int32_t es = elementSize();
    if (!storageBytes(*this, es, bytes)) return nullptr;
    data = std::malloc(size_t(bytes > 0 ? bytes : 1));
    if (!data) return nullptr;
    dataNotOwned = 0;
    if (type == GP_TYPE_p || type == GP_TYPE_x) std::memset(data, 0, size_t(bytes));
    freeHeapStrides();
    layoutStale = true;
    buildLayout();
    return data;
  }
  int64_t es = elementSize();
  int64_t o = (static_cast<char*>(p) - static_cast<char*>(data)) / es;
  return static_cast<char*>(data) + stepOffset(axis, o) * es;
}

GParray** GParray::framePointers() {
  if (data) return static_cast<GParray**>(data);
  int32_t es = static_cast<int32_t>(sizeof(GParray*));
  void* d = allocate(es, false);
  if (d) {
    int64_t n = elementCount(rank);
    for (int64_t i = 0; i < n; ++i) static_cast<GParray**>(d)[i] = nullptr;
  }
  return static_cast<GParray**>(d);
}

GParray** GParray::frameAt(int32_t i) {
  GParray** slots = framePointers();
  if (!slots) return nullptr;
  int64_t n = frameCount();
  if (n <= 0) return nullptr;
  int64_t j = i < 0 ? 0 : (i >= n ? n - 1 : i);
  return slots + j;
}

GParray* GParray::frame(int32_t i) {
  if (i < 0 || i >= frameCount()) return nullptr;
  GParray** slots = framePointers();
  return slots ? slots[i] : nullptr;
}

int64_t GParray::stepOffset(int32_t axis, int64_t o) const {
  const int64_t* st = strides;
  int32_t r = rank, lr = layout;
  if (axis >= 0) {
    int32_t k = axis;
    if (k >= r || r < 0) return o + (k <= r + 1 && r >= 0 ? st[k] : 0);
    int64_t q = o + st[k];
    if (0 < k && k < lr) return q;
    int64_t extent = st[k] * dims[k], block = st[r + 1];
    if (block <= 0) return q;
    if (q >= (o / block) * block + extent) return q - extent + st[k + 1];
    return q;
  }
  int32_t k = -axis;
  if (k >= r) return o - (k <= r + 1 && r >= 0 ? st[k] : 0);
  int64_t q = o - st[k];
  if (k < lr) return q;
  int64_t block = st[k + 1];
  if (block <= 0) return q;
  if (q < (o / block) * block) return q + st[k] * dims[k] - block;
  return q;
}

int32_t GParray::layoutRank() {
  if (layoutStale) {
    if (!data) dataAny(0, nullptr);
    if (layoutStale) buildLayout();
  }
  return layout;
}

void GParray::buildLayout() {
  if (!layoutStale) {
    status = GP_ALREADY_SET;
    return;
  }
  layout = rank;
  if (rank < 0) {
    strides = inlineStrides;
    strides[0] = 1;
    layoutStale = false;
    return;
  }
  freeHeapStrides();
  if (heapDims) {
    heapStrides = new int64_t[size_t(rank) + 2];
    strides = heapStrides;
  }
  strides[0] = 1;
  for (int32_t k = 0; k < rank; ++k) strides[k + 1] = strides[k] * dims[k];
  strides[rank + 1] = rank >= 1 ? strides[rank - 1] : 1;
  layoutStale = false;
}

int32_t GParray::copyDims(const GParray& other) {
  if (rank >= 0) return status = GP_ALREADY_SET;
  if (other.rank < 0) return status = GP_BAD_ARGUMENT;
  setDims(other.rank, other.dims);
  return 0;
}

int32_t GParray::copyLayout(GParray& other) {
  if (other.layoutStale) other.buildLayout();
  if (!layoutStale) return status = GP_ALREADY_SET;
  freeHeapStrides();
  int32_t n = (other.rank < 0 ? 1 : other.rank + 2);
  if (n > 10) {
    heapStrides = new int64_t[size_t(n)];
    strides = heapStrides;
  }
  for (int32_t k = 0; k < n; ++k) strides[k] = other.strides[k];
  layout = other.layout;
  layoutStale = false;
  return 0;
}

void GParray::setLength(int32_t n) {
  setDims(1, &n);
  buildLayout();
}

void GParray::attachData(void* p) {
  if (!dataNotOwned && data != nullptr && data != inlineData) std::free(data);
  data = p;
  dataNotOwned = p != nullptr;
  freeHeapStrides();
  layoutStale = true;
  buildLayout();
}

GParray* GParray::assignFrom(GPoperand* root) {
  if (root == nullptr) {
    status = GP_NULL_GRAPH;
    return this;
  }
  if (root->array != this) {
    GParray* old = root->array;
    root->array = nullptr;
    if (old && old->ownership == 0 && --old->refCount <= 0) GPdestroyFrameList(old);
    root->setArray(this);
  }
  status = GPevaluate(root);
  return this;
}

void GParray::freeFrames() {
  if (type != GP_TYPE_p || !data) return;
  GParray** slots = static_cast<GParray**>(data);
  for (int64_t i = frameCount() - 1; i >= 0; --i) {
    if (slots[i]) GPdestroyFrameList(slots[i]);
    slots[i] = nullptr;
  }
}

void GPdestroyFrameList(GParray* a) {
  if (!a) return;
  a->freeFrames();
  delete a;
}

GParray* GPnewArrayLike(const GParray* a) {
  if (!a) return nullptr;
  return new GParray(a->type, a->rank, a->dims);
}

GParray* GPnewArrayShaped(const GParray* a) {
  if (!a) return nullptr;
  return new GParray(a->rank, a->dims);
}

GParray* GPnewMaskLike(const GParray* a) {
  if (!a) return nullptr;
  return new GParray(GP_TYPE_c, a->rank, a->dims);
}

GParray* GPnewRegionView(GParray* source, const int32_t* start, const int32_t* end, bool keepColumns) {
  if (!source || !start || !end || source->isFrameList() || source->rank < 0) return nullptr;
  if (!source->dataAny(0, nullptr)) return nullptr;
  source->layoutRank();
  const int32_t r = source->rank;
  int32_t ext[64];
  int32_t* extent = r <= 64 ? ext : new int32_t[size_t(r)];
  int64_t offset = 0;
  for (int32_t k = r - 1; k >= 0; --k) {
    int32_t lo = start[k] < end[k] ? start[k] : end[k];
    int32_t hi = start[k] < end[k] ? end[k] : start[k];
    int32_t top = source->dims[k] - 1;
    if (lo > top) lo = top;
    if (hi > top) hi = top;
    if (lo < 0) lo = 0;
    if (hi < 0) hi = 0;
    extent[k] = hi - lo + 1;
    offset += int64_t(lo) * source->strides[k];
  }
  GParray* v = new GParray(source->type, r, extent);
  v->data = static_cast<char*>(source->data) + offset * source->elementSize();
  v->dataNotOwned = 1;
  bool same = true;
  for (int32_t k = 0; k < r; ++k) same = same && extent[k] == source->dims[k];
  if (same) {
    v->copyLayout(*source);
  } else {
    int32_t unit = -1;
    for (int32_t k = 0; k < r; ++k)
      if (extent[k] == 1) { unit = k; break; }
    int32_t lr = source->layout < (unit < 0 ? 1 : unit) ? source->layout : (unit < 0 ? 1 : unit);
    if (keepColumns && unit == 0) {
      unit = -1;
      for (int32_t k = 1; k < r; ++k)
        if (extent[k] == 1) { unit = k; break; }
    }
    if (unit >= 0 && r > 1) {
      // Drop the axis of extent 1; the others keep the strides of the source axes they came from.
      int32_t nr = r - 1;
      int32_t kept[64];
      int32_t* keptDims = nr <= 64 ? kept : new int32_t[size_t(nr)];
      for (int32_t k = 0, j = 0; k < r; ++k)
        if (k != unit) keptDims[j++] = extent[k];
      GParray* w = new GParray(source->type, nr, keptDims);
      if (keptDims != kept) delete[] keptDims;
      w->data = v->data;
      w->dataNotOwned = 1;
      delete v;
      v = w;
      if (nr + 2 > 10) {
        v->heapStrides = new int64_t[size_t(nr) + 2];
        v->strides = v->heapStrides;
      }
      for (int32_t k = 0, j = 0; k < r; ++k)
        if (k != unit) v->strides[j++] = source->strides[k];
      v->strides[nr] = source->strides[r];
      v->strides[nr + 1] = v->strides[nr - 1];
    } else {
      if (r + 2 > 10) {
        v->heapStrides = new int64_t[size_t(r) + 2];
        v->strides = v->heapStrides;
      }
      for (int32_t k = 0; k < r + 2; ++k) v->strides[k] = source->strides[k];
    }
    v->layout = lr;
    v->layoutStale = false;
  }
  if (extent != ext) delete[] extent;
  return v;
}

int32_t GPsameDims(const GParray* a, const GParray* b) {
  if (!a || !b || a->rank != b->rank) return 0;
  for (int32_t k = 0; k < a->rank; ++k)
    if (a->dims[k] != b->dims[k]) return 0;
  return 1;
}

int32_t GPsameShape(GParray* a, GParray* b) {
  if (!a || !b) return 0;
  if (a->isFrameList() && b->isFrameList()) {
    int64_t n = a->frameCount();
    if (n != b->frameCount()) return 0;
    for (int64_t i = 0; i < n; ++i)
      if (!GPsameShape(a->frame(int32_t(i)), b->frame(int32_t(i)))) return 0;
    return 1;
  }
  if (a->isFrameList() || b->isFrameList()) {
    GParray* list = a->isFrameList() ? a : b;
    GParray* plain = a->isFrameList() ? b : a;
    int64_t n = list->frameCount();
    for (int64_t i = 0; i < n; ++i)
      if (!GPsameShape(list->frame(int32_t(i)), plain)) return 0;
    return 1;
  }
  return GPsameDims(a, b);
}

bool GPsameExtent(const GParray* a, const GParray* b) {
  if (!a || !b) return false;
  int32_t r = a->rank > b->rank ? a->rank : b->rank;
  for (int32_t k = 0; k < r; ++k)
    if (a->dim(k) != b->dim(k)) return false;
  return true;
}
