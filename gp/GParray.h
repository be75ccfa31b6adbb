// Typed N-dimensional arrays and frame lists: lazy storage, stride tables, neighbour steps.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "GPtypes.h"

class GPoperand;

// Largest element block that an array asks the allocator for; bigger requests fail like an exhausted heap.
inline constexpr int64_t GP_MAX_ALLOCATION = int64_t(1) << 38;

class GParray {
 public:
  // Field order follows the record; the pointers point into the record for small ranks and data.
  int32_t dataNotOwned = 0;  // 1: elements inline, attached by a caller, or a view of another array
  int32_t rank = -1;         // -1 while unset
  int32_t layout = -1;       // layout rank, valid when !layoutStale
  int32_t* heapDims = nullptr;
  int32_t inlineDims[8] = {};
  int32_t* dims = inlineDims;
  int64_t* heapStrides = nullptr;
  int64_t inlineStrides[10] = {};
  int64_t* strides = inlineStrides;  // rank + 2 entries, counted in elements
  int32_t type = GP_TYPE_UNDETERMINED;
  int32_t status = 0;  // GP status of the last evaluation into this array
  void* data = nullptr;
  int32_t ownership = 1;  // 1 caller or named object; 0 an operation graph; 2 made by the evaluator
  alignas(16) unsigned char inlineData[16] = {};
  int32_t refCount = 0;
  bool layoutStale = true;

  GParray() = default;
  GParray(int32_t rank, const int32_t* dims);            // type undetermined
  explicit GParray(int32_t n);                           // rank 1, type undetermined
  GParray(int32_t type, int32_t rank, const int32_t* dims);
  GParray(int32_t type, std::initializer_list<int32_t> dims);
  ~GParray();
  GParray(const GParray&) = delete;
  GParray& operator=(const GParray&) = delete;

  static GParray* ofLength(int32_t type, int32_t n);  // rank 1 of a fixed type ('d', 'l', frame list)
  static GParray* frameList(int32_t n) { return ofLength(GP_TYPE_p, n); }
  static GParray* fromInts(int32_t n, const int32_t* values);  // rank 1 'l'
  static GParray* pair(int32_t a, int32_t b);                  // rank 1 'l' (a, b)

  int32_t elementSize() const { return GPelementSize(type); }
  bool isFrameList() const { return type == GP_TYPE_p; }

  // Typed data: the pointer, allocating the elements on first use (null when that fails). The caller
  // chooses the accessor for the array's type; none tests the type code.
  GPcomplex* dataComplex() { return static_cast<GPcomplex*>(allocate(16, true)); }
  double* dataDouble() { return static_cast<double*>(allocate(8, false)); }
  float* dataFloat() { return static_cast<float*>(allocate(4, false)); }
  uint32_t* dataULong() { return static_cast<uint32_t*>(allocate(4, false)); }
  uint32_t* dataUInt() { return static_cast<uint32_t*>(allocate(4, false)); }
  int32_t* dataLong() { return static_cast<int32_t*>(allocate(4, false)); }
  int32_t* dataInt() { return static_cast<int32_t*>(allocate(4, false)); }
  uint16_t* dataUShort() { return static_cast<uint16_t*>(allocate(2, false)); }
  int16_t* dataShort() { return static_cast<int16_t*>(allocate(2, false)); }
  uint8_t* dataUChar() { return static_cast<uint8_t*>(allocate(1, false)); }
  int8_t* dataChar() { return static_cast<int8_t*>(allocate(1, false)); }
  template <class T> T* typedData() {
    return static_cast<T*>(allocate(static_cast<int32_t>(sizeof(T)), sizeof(T) == 16));
  }

  // With p null: the data pointer, allocating elementCount x element size bytes on the heap when absent.
  // With p given: the neighbour of p along the axis (negative axis: backwards), in the array's element size.
  void* dataAny(int32_t axis, void* p);

  // Frame lists: the slot array (zero-filled on first use), slot i clamped to 0..n-1, the slot count.
  GParray** framePointers();
  GParray** frameAt(int32_t i);
  GParray* frame(int32_t i);  // slot i, null outside 0..n-1
  int64_t frameCount() const { return elementCountFrom(0); }

  // Neighbour steps for elements of 1, 2, 4, 8 and 16 bytes; axis -k steps backwards along axis k.
  template <class T> T* stepByte(int32_t axis, T* p) const { static_assert(sizeof(T) == 1); return step(axis, p); }
  template <class T> T* stepShort(int32_t axis, T* p) const { static_assert(sizeof(T) == 2); return step(axis, p); }
  template <class T> T* stepLong(int32_t axis, T* p) const { static_assert(sizeof(T) == 4); return step(axis, p); }
  template <class T> T* stepDouble(int32_t axis, T* p) const { static_assert(sizeof(T) == 8); return step(axis, p); }
  template <class T> T* stepComplex(int32_t axis, T* p) const { static_assert(sizeof(T) == 16); return step(axis, p); }
  template <class T> T* step(int32_t axis, T* p) const {
    int64_t o = (reinterpret_cast<const char*>(p) - static_cast<const char*>(data)) / int64_t(sizeof(T));
    return reinterpret_cast<T*>(static_cast<char*>(data) + stepOffset(axis, o) * int64_t(sizeof(T)));
  }
  // The offset (in elements, from the data pointer) of the neighbour of the element at offset o.
  int64_t stepOffset(int32_t axis, int64_t o) const;

  int32_t dim(int32_t k) const { return (k >= 0 && k < rank) ? dims[k] : 1; }
  int64_t elementCount(int32_t n) const;      // product of dims[0..n-1]; 1 when n-1 is outside 0..rank-1
  int64_t elementCountFrom(int32_t a) const;  // product of dims[a..rank-1]; 1 when a is outside 0..rank-1

  // Builds the stride table when stale (allocating the data when there is none); the layout rank.
  int32_t layoutRank();
  void buildLayout();
  int32_t copyDims(const GParray& other);
  int32_t copyLayout(GParray& other);
  void setLength(int32_t n);
  void attachData(void* p);

  int32_t addRef() { return ++refCount; }

  // Evaluates the graph of root into this array; the status is kept in `status`.
  GParray* assignFrom(GPoperand* root);

  // Frees every array in the slots of a frame list, last slot first, nested lists recursively.
  void freeFrames();

 private:
  void* allocate(int32_t elementBytes, bool zeroComplex);
  void setDims(int32_t rank, const int32_t* dims);
  void freeHeapStrides();
};

// Destroys a frame list with its frames (recursively), or a plain array.
void GPdestroyFrameList(GParray* a);

GParray* GPnewArrayLike(const GParray* a);    // a's dims and type, no data
GParray* GPnewArrayShaped(const GParray* a);  // a's dims, type undetermined
GParray* GPnewMaskLike(const GParray* a);     // a's dims, type 'c'

// A view of the rectangle start..end (0-based, inclusive, one value per axis of the source) of a plain
// source: corners ordered and clamped per axis, data shared, strides copied, axes of extent 1 removed
// (at most one). Null for a missing argument, a frame list or a failed allocation.
// With keepColumns axis 0 is never the one removed: a region one column wide stays a column of its
// rows, as an image to resize or copy into must (without axis 0 it would read as one row).
GParray* GPnewRegionView(GParray* source, const int32_t* start, const int32_t* end, bool keepColumns = false);

int32_t GPsameDims(const GParray* a, const GParray* b);
int32_t GPsameShape(GParray* a, GParray* b);
inline int32_t GPtypeOf(const GParray* a) { return a ? a->type : GP_TYPE_UNSET; }
// Same extent on every axis, missing axes counting 1 (a 1-D row matches a one-row image).
bool GPsameExtent(const GParray* a, const GParray* b);
