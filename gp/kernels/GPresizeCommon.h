// Shared building blocks of the resampling kernels (the plain resizes, the resizes through a LUT and the
// offset LUT resizes): operand sizes, typed data and row steps, temporaries for scattered views, scratch
// tables that report failure instead of throwing, the per-call axis tables of each method, the cell and
// spline arithmetic, and the stores.
//
// How to use the axis tables: every table is filled for entries start .. start + count - 1 of one axis whose
// source has `src` samples and whose destination image (the whole scaled image, for an offset kernel) has
// `scaled` samples, into t[0 .. count - 1]. A plain resize passes start 0 and count = scaled = destination
// size (the forms without a start); an offset kernel passes its window's start and size and its scaled
// size, and gets exactly the entries of the whole table that the window reads. The arithmetic
// is exactly the one the kernels must reproduce (IEEE double per operation, in the order written; the
// library is built with -ffp-contract=off), with 64-bit accumulators where 32-bit ones could overflow
// (identical results wherever the 32-bit ones do not).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <utility>

#include "GPnode.h"
#include "GPoperations.h"

namespace GPresize {

// ---------------------------------------------------------------------------------------------------
// Scratch memory

// Test hook: the n-th scratch allocation from now on fails (1 = the next one); 0 switches the hook off.
// Kernels never call it; tests use it to walk every allocation-failure path.
void failScratchAllocation(int32_t n);

// count elements of elementSize bytes from the C heap (at least one byte, so an empty table is not a
// failure); null when the size does not fit the library's allocation limit, when the heap is exhausted,
// or when the test hook says so. Never throws.
// writtenWhole: the caller writes every element (large tables then go to large pages).
void* allocateScratch(int64_t count, size_t elementSize, bool writtenWhole = false);

// One scratch table of trivial elements, released when it goes out of scope (every path of a kernel).
template <class T>
class Scratch {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  Scratch() = default;
  ~Scratch() { std::free(p_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  bool allocate(int64_t n) {
    std::free(p_);
    p_ = static_cast<T*>(allocateScratch(n, sizeof(T)));
    return p_ != nullptr;
  }
  // The same for a table that the caller writes whole before reading it.
  bool allocateWhole(int64_t n) {
    std::free(p_);
    p_ = static_cast<T*>(allocateScratch(n, sizeof(T), true));
    return p_ != nullptr;
  }
  T* get() const { return p_; }
  T& operator[](int64_t i) const { return p_[i]; }

 private:
  T* p_ = nullptr;
};

// ---------------------------------------------------------------------------------------------------
// Operands

// Width and height of an array: an axis that the rank does not have counts 1.
inline int32_t width(const GParray* a) { return a->rank >= 1 ? a->dims[0] : 1; }
inline int32_t height(const GParray* a) { return a->rank >= 2 ? a->dims[1] : 1; }

// The typed data accessor of an element type code (allocating absent data; null when that fails).
template <int32_t Code>
inline GPelementType<Code>* data(GParray* a) {
  if constexpr (Code == GP_TYPE_x)
    return a->dataComplex();
  else if constexpr (Code == GP_TYPE_d)
    return a->dataDouble();
  else if constexpr (Code == GP_TYPE_f)
    return a->dataFloat();
  else if constexpr (Code == GP_TYPE_L)
    return a->dataULong();
  else if constexpr (Code == GP_TYPE_I)
    return a->dataUInt();
  else if constexpr (Code == GP_TYPE_l)
    return a->dataLong();
  else if constexpr (Code == GP_TYPE_i)
    return a->dataInt();
  else if constexpr (Code == GP_TYPE_S)
    return a->dataUShort();
  else if constexpr (Code == GP_TYPE_s)
    return a->dataShort();
  else if constexpr (Code == GP_TYPE_C)
    return a->dataUChar();
  else
    return a->dataChar();
}

// Start of the next (previous) row: the array's own step. Where the layout keeps rows adjacent (layout
// rank above 1) that step is the row stride, taken here without the call: the branch the step itself
// takes for such arrays, so the address is the same.
template <class T>
inline T* nextRow(const GParray* a, T* row) {
  if (a->rank > 1 && a->layout > 1) return row + a->strides[1];
  return a->step(1, row);
}
template <class T>
inline T* prevRow(const GParray* a, T* row) {
  return a->step(-1, row);
}

// The rows of an image: those of an array (through its row step), or of a compact scratch copy.
template <class T>
struct Rows {
  const GParray* array = nullptr;  // null: compact rows of `stride` elements
  T* first = nullptr;
  int64_t stride = 0;
  T* next(T* row) const { return array ? nextRow(array, row) : row + stride; }
  T* prev(T* row) const { return array ? prevRow(array, row) : row - stride; }
};

// ---------------------------------------------------------------------------------------------------
// Samples

template <class T>
inline constexpr bool isInteger = std::is_integral_v<T>;

// A sample as a double (exact for every integer type of the library).
template <class T>
inline double toDouble(T v) {
  return static_cast<double>(v);
}

// The exact signed difference a - b of two samples, as a double: integers are subtracted in 64 bits
// (no wrap for 32-bit samples), floats in double.
template <class T>
inline double difference(T a, T b) {
  if constexpr (isInteger<T>)
    return static_cast<double>(int64_t(a) - int64_t(b));
  else
    return static_cast<double>(a) - static_cast<double>(b);
}

// ---------------------------------------------------------------------------------------------------
// Stores

// Saturating conversion of an interpolated value: floats round to the element type; integers truncate
// toward zero and clamp to the type's range (an overshoot never wraps; NaN gives 0).
template <class T>
inline T saturate(double v) {
  if constexpr (!isInteger<T>) {
    return static_cast<T>(v);
  } else {
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (v != v) return T(0);
    if (v >= hi) return std::numeric_limits<T>::max();
    if (v <= lo) return std::numeric_limits<T>::min();
    return static_cast<T>(static_cast<int64_t>(v));
  }
}

// Integer result k of a kernel stored as the low bits of the element type.
template <class T>
struct PlainSink {
  T operator()(int64_t k) const { return static_cast<T>(k); }
};

// Integer result k used as a LUT index, clamped to [0, length - 1]; the entry is stored in the
// destination's width (zero-extended, or its low bits).
template <class L, class D>
struct LutSink {
  const L* lut;
  int64_t length;  // at least 1
  D operator()(int64_t k) const {
    if (k < 0) k = 0;
    if (k >= length) k = length - 1;
    return static_cast<D>(lut[k]);
  }
};

// LUT length: dimension 0, or 1 for a rank of 0 or less.
inline int64_t lutLength(const GParray* lut) { return lut->elementCount(1); }

// ---------------------------------------------------------------------------------------------------
// Operand prologues

// Temporaries for arrays whose row elements are not adjacent (layout rank below 1): such an array is
// replaced by a compact copy for the call, and a copied destination is filled back at the end. Released
// on every path (destination copy first).
class ContiguousRows {
 public:
  ContiguousRows() = default;
  ~ContiguousRows();
  ContiguousRows(const ContiguousRows&) = delete;
  ContiguousRows& operator=(const ContiguousRows&) = delete;
  // Plain nearest neighbour and bilinear: copies dst, then src, where needed; 0, the status of a failed
  // copy, or -319 when an array still has no adjacent row elements (rank 0 or unset).
  int32_t begin(GParray*& src, GParray*& dst);
  // The other families: copies only arrays of rank 1 or more without adjacent elements (views of one
  // column, for instance); an array of rank 0 has its one element at its data pointer and is used as it
  // is. 0 or the status of a failed copy.
  int32_t gather(GParray*& src, GParray*& dst);
  // The same for a further input (a LUT).
  int32_t gatherInput(GParray*& input);
  // With status 0 and a copied destination: fills the caller's destination back; the resulting status.
  int32_t end(int32_t status);

 private:
  int32_t copy(GParray*& a, GParray*& slot, bool output);
  GParray* original_ = nullptr;
  GParray* dstCopy_ = nullptr;
  GParray* srcCopy_ = nullptr;
  GParray* inputCopy_ = nullptr;
};

// The operands of a plain resize (source input 0, destination output 0), fetched and checked in the order
// every kernel checks them: missing source -127, missing destination -111, data pointer of the source
// then of the destination null -287 (the accessor gives absent data its memory), a rank above 2 -159.
template <int32_t Code>
struct PlainOperands {
  using T = GPelementType<Code>;
  GParray* src = nullptr;
  GParray* dst = nullptr;
  T* s = nullptr;
  T* d = nullptr;
  int32_t sw = 0, sh = 0, dw = 0, dh = 0;

  int32_t fetch(GPnode* node) {
    src = GPinputArray(node, 0);
    if (!src) return GP_NO_INPUT;
    dst = GPoutputArray(node, 0);
    if (!dst) return GP_NO_OUTPUT;
    if (!(s = data<Code>(src))) return GP_NO_MEMORY;
    if (!(d = data<Code>(dst))) return GP_NO_MEMORY;
    if (src->rank > 2 || dst->rank > 2) return GP_BAD_RANK;
    sizes();
    return 0;
  }
  void sizes() {
    sw = width(src);
    sh = height(src);
    dw = width(dst);
    dh = height(dst);
  }
  // Nothing to write: 0. An empty source with something to write: -239 (there is no sample to take).
  bool empty() const { return dw == 0 || dh == 0 || sw == 0 || sh == 0; }
  int32_t emptyStatus() const { return (dw == 0 || dh == 0) ? 0 : GP_SHAPE; }
  // Works on compact copies of scattered views (ContiguousRows::gather); the data pointers follow.
  int32_t gather(ContiguousRows& rows) {
    if (int32_t r = rows.gather(src, dst)) return r;
    s = data<Code>(src);
    d = data<Code>(dst);
    return (s && d) ? 0 : GP_NO_MEMORY;
  }
};

// The operands of a resize through a LUT (LUT input 0, source input 1, destination output 0, and for
// the offset kernels a parameter vector, input 2): missing LUT or source (or parameters) -127, missing
// destination -111, null data (LUT, source, destination; the parameters before or after the source)
// -287, a rank above 2 -159, a LUT whose rank is not below the source's or whose length is below 1 -239
// (an empty LUT has no entry to clamp an index to).
enum class LutParams { none, beforeSource, afterSource };
template <int32_t LutCode, int32_t SrcCode, int32_t DstCode>
struct LutOperands {
  using L = GPelementType<LutCode>;
  using S = GPelementType<SrcCode>;
  using D = GPelementType<DstCode>;
  GParray* lutArray = nullptr;
  GParray* src = nullptr;
  GParray* params = nullptr;
  GParray* dst = nullptr;
  L* lut = nullptr;
  S* s = nullptr;
  const int32_t* p = nullptr;
  D* d = nullptr;
  int64_t length = 0;
  int32_t sw = 0, sh = 0, dw = 0, dh = 0;

  int32_t fetch(GPnode* node, LutParams withParams = LutParams::none) {
    const bool wanted = withParams != LutParams::none;
    lutArray = GPinputArray(node, 0);
    src = GPinputArray(node, 1);
    if (wanted) params = GPinputArray(node, 2);
    if (!lutArray || !src || (wanted && !params)) return GP_NO_INPUT;
    dst = GPoutputArray(node, 0);
    if (!dst) return GP_NO_OUTPUT;
    if (!(lut = data<LutCode>(lutArray))) return GP_NO_MEMORY;
    if (withParams == LutParams::beforeSource && !(p = params->dataLong())) return GP_NO_MEMORY;
    if (!(s = data<SrcCode>(src))) return GP_NO_MEMORY;
    if (withParams == LutParams::afterSource && !(p = params->dataLong())) return GP_NO_MEMORY;
    if (!(d = data<DstCode>(dst))) return GP_NO_MEMORY;
    if (src->rank > 2 || dst->rank > 2) return GP_BAD_RANK;
    if (lutArray->rank >= src->rank) return GP_SHAPE;
    length = lutLength(lutArray);
    if (length < 1) return GP_SHAPE;
    sw = width(src);
    sh = height(src);
    dw = width(dst);
    dh = height(dst);
    return 0;
  }
  LutSink<L, D> sink() const { return {lut, length}; }
  int32_t gather(ContiguousRows& rows) {
    if (int32_t r = rows.gatherInput(lutArray)) return r;
    if (int32_t r = rows.gather(src, dst)) return r;
    lut = data<LutCode>(lutArray);
    s = data<SrcCode>(src);
    d = data<DstCode>(dst);
    return (lut && s && d) ? 0 : GP_NO_MEMORY;
  }
  bool empty() const { return dw == 0 || dh == 0 || sw == 0 || sh == 0; }
  int32_t emptyStatus() const { return (dw == 0 || dh == 0) ? 0 : GP_SHAPE; }
};

// ---------------------------------------------------------------------------------------------------
// Kernel tables

// The one list of element types of the tables. The plain resize tables take all eleven (x, d, f, l, L, i,
// I, s, S, c, C), or the last ten (without x). The LUT tables list LUT ('C', 'L'), source ('s', 'S', 'c',
// 'C') and destination ('C', 'L'); the kernel of positions (l, s, d) sits at (l x 4 + s) x 2 + d.
inline constexpr int32_t kPlainTypes[11] = {GP_TYPE_x, GP_TYPE_d, GP_TYPE_f, GP_TYPE_l, GP_TYPE_L, GP_TYPE_i,
                                            GP_TYPE_I, GP_TYPE_s, GP_TYPE_S, GP_TYPE_c, GP_TYPE_C};
inline constexpr int32_t kLutTypes[2] = {GP_TYPE_C, GP_TYPE_L};
inline constexpr int32_t kLutSourceTypes[4] = {GP_TYPE_s, GP_TYPE_S, GP_TYPE_c, GP_TYPE_C};
inline constexpr int32_t kLutDestinationTypes[2] = {GP_TYPE_C, GP_TYPE_L};

constexpr int32_t lutKernelIndex(int32_t lutPos, int32_t srcPos, int32_t dstPos) {
  return (lutPos * 4 + srcPos) * 2 + dstPos;
}

template <template <int32_t> class K, size_t First, size_t... I>
constexpr std::array<GPkernel, sizeof...(I)> plainFamilyFrom(std::index_sequence<I...>) {
  return {K<kPlainTypes[First + I]>::run...};
}
template <template <int32_t> class K>
constexpr std::array<GPkernel, 11> plainFamily11() {
  return plainFamilyFrom<K, 0>(std::make_index_sequence<11>{});
}
template <template <int32_t> class K>
constexpr std::array<GPkernel, 10> plainFamily10() {
  return plainFamilyFrom<K, 1>(std::make_index_sequence<10>{});
}

// K<Lut, Src, Dst>::run at each table position.
template <template <int32_t, int32_t, int32_t> class K, size_t... I>
constexpr std::array<GPkernel, 16> lutFamilyFrom(std::index_sequence<I...>) {
  return {K<kLutTypes[I / 8], kLutSourceTypes[(I / 2) % 4], kLutDestinationTypes[I % 2]>::run...};
}
template <template <int32_t, int32_t, int32_t> class K>
constexpr std::array<GPkernel, 16> lutFamily16() {
  return lutFamilyFrom<K>(std::make_index_sequence<16>{});
}

// ---------------------------------------------------------------------------------------------------
// Nearest neighbour

// t[x] = floor((start + x) x src / scaled) for x = 0 .. count-1, from a running quotient and remainder
// (one division per table: the divisions per entry cost more than a small tile's lookups). start >= 0,
// src >= 0, scaled >= 1.
inline void floorTable(int32_t* t, int32_t count, int32_t start, int32_t src, int32_t scaled) {
  const int64_t a = int64_t(start) * src;
  int64_t q = a / scaled, r = a % scaled;
  const int64_t stepQ = src / scaled, stepR = src % scaled;
  for (int32_t x = 0; x < count; ++x) {
    t[x] = static_cast<int32_t>(q);
    q += stepQ;
    r += stepR;
    if (r >= scaled) {
      r -= scaled;
      ++q;
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// Bilinear (positions and weights in double)

// Margin of the bilinear geometry: half the whole-number magnification (scaled / src) / 2.
inline int32_t bilinearMargin(int32_t src, int32_t scaled) { return (scaled / src) / 2; }

// Column table of the rounding (integer-sample) bilinear geometry: entry k stands for source position
// K = (k - margin) x src / scaled; nearest = trunc(K + 0.5), the neighbour on the side of K (clamped to
// the row) and the weight |K - nearest|. Margin entries: nearest 0, neighbour 1 (0 for one column),
// weight 0. Entries past the source (only for a broken caller geometry) are clamped to its last column.
inline void bilinearRoundedTable(int32_t* nearest, int32_t* neighbour, double* weight, int32_t start,
                                 int32_t count, int32_t src, int32_t scaled) {
  const int32_t margin = bilinearMargin(src, scaled);
  uint64_t acc = start > margin ? uint64_t(start - margin) * uint64_t(src) : 0;
  for (int32_t t = 0; t < count; ++t) {
    const int32_t k = start + t;
    if (k < margin) {
      nearest[t] = 0;
      neighbour[t] = src > 1 ? 1 : 0;
      weight[t] = 0.0;
      continue;
    }
    const double K = static_cast<double>(acc) / static_cast<double>(scaled);
    acc += uint64_t(src);
    int32_t L = static_cast<int32_t>(K + 0.5);
    if (L > src - 1) L = src - 1;
    if (K > L) {
      neighbour[t] = L < src - 1 ? L + 1 : L;
      weight[t] = K - L;
    } else {
      neighbour[t] = L > 0 ? L - 1 : L;
      weight[t] = L - K;
    }
    nearest[t] = L;
  }
}
inline void bilinearRoundedTable(int32_t* nearest, int32_t* neighbour, double* weight, int32_t count,
                                 int32_t src, int32_t scaled) {
  bilinearRoundedTable(nearest, neighbour, weight, 0, count, src, scaled);
}

// Column table of the floor (floating-sample) bilinear geometry: nearest = trunc(K), neighbour the next
// column (clamped), weight K - nearest; the same margin.
inline void bilinearFloorTable(int32_t* nearest, int32_t* neighbour, double* weight, int32_t count,
                               int32_t src, int32_t scaled) {
  const int32_t margin = bilinearMargin(src, scaled);
  uint64_t acc = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (k < margin) {
      nearest[k] = 0;
      neighbour[k] = src > 1 ? 1 : 0;
      weight[k] = 0.0;
      continue;
    }
    const double K = static_cast<double>(acc) / static_cast<double>(scaled);
    acc += uint64_t(src);
    int32_t L = static_cast<int32_t>(K);
    if (L > src - 1) L = src - 1;
    nearest[k] = L;
    neighbour[k] = L < src - 1 ? L + 1 : L;
    weight[k] = K - L;
  }
}

// Source rows of one destination (scaled) row: the first row, the second row and its weight u.
struct BilinearRow {
  int32_t first;
  int32_t second;
  double u;
};

// Row j of the rounding geometry: position P = (j - margin) x src / scaled, first = trunc(P + 0.5)
// (limited to src - 1), t = P - first taken before the limit; the second row is on the side of P with
// u = |t|. Rows of the margin: row 0 alone.
inline BilinearRow bilinearRoundedRow(int32_t j, int32_t margin, int32_t src, int32_t scaled) {
  if (j < margin) return {0, 0, 0.0};
  const double P = static_cast<double>(uint64_t(j - margin) * uint64_t(src)) / static_cast<double>(scaled);
  int32_t Q = static_cast<int32_t>(P + 0.5);
  const double t = P - Q;
  if (Q > src - 1) Q = src - 1;
  if (t > 0) return {Q, Q < src - 1 ? Q + 1 : Q, t};
  return {Q, Q > 0 ? Q - 1 : Q, -t};
}

// Row j of the floor geometry: first = trunc(P), second the next row (clamped), u = P - first. Rows of
// the margin: row 0 with u = 0 (the caller uses row 0 alone there).
inline BilinearRow bilinearFloorRow(int32_t j, int32_t margin, int32_t src, int32_t scaled) {
  if (j < margin) return {0, 0, 0.0};
  const double P = static_cast<double>(uint64_t(j - margin) * uint64_t(src)) / static_cast<double>(scaled);
  int32_t Q = static_cast<int32_t>(P);
  if (Q > src - 1) Q = src - 1;
  return {Q, Q < src - 1 ? Q + 1 : Q, P - Q};
}

// ---------------------------------------------------------------------------------------------------
// Bilinear with quantised weights (integer interpolation and box averaging)

// Greatest common divisor of two sizes; a zero size gives the other one (and 1 for two zeros).
inline int32_t gcd(int32_t a, int32_t b) {
  while (b != 0) {
    const int32_t t = a % b;
    a = b;
    b = t;
  }
  return a > 0 ? a : 1;
}

// Axis table of M entries (index, weight) for the other size m, both >= 1; returns the weight quantum
// Q = min(M / gcd(M, m), 64). The first (M / m) / 2 entries are (0, 0); entry k >= that margin maps to
// a = (k - margin) x m: index a / M, weight ((a mod M) x Q) / M. The tail entries whose index is m - 1
// become (m - 2, Q). With m = 1 every entry is (0, 0): the one sample alone, read through index 0 only
// (a kernel reads its "index + 1" sample at index + (m > 1)).
// The entries start .. start + count - 1 (within 0 .. M - 1) alike: the index never decreases, so the tail
// is exactly the entries whose index is m - 1.
inline int32_t quantisedAxisTable(int32_t* idx, int32_t* w, int32_t start, int32_t count, int32_t M, int32_t m) {
  int32_t Q = M / gcd(M, m);
  if (Q > 64) Q = 64;
  const int32_t margin = (M / m) / 2;
  int32_t t = 0;
  for (; t < count && start + t < margin; ++t) {
    idx[t] = 0;
    w[t] = 0;
  }
  int64_t a = int64_t(start + t - margin) * m;
  for (; t < count; ++t, a += m) {
    idx[t] = static_cast<int32_t>(a / M);
    w[t] = static_cast<int32_t>(((a % M) * Q) / M);
  }
  if (m == 1) {
    for (t = 0; t < count; ++t) idx[t] = w[t] = 0;
    return Q;
  }
  for (t = count - 1; t >= 0 && idx[t] == m - 1; --t) {
    idx[t] = m - 2;
    w[t] = Q;
  }
  return Q;
}
inline int32_t quantisedAxisTable(int32_t* idx, int32_t* w, int32_t M, int32_t m) {
  return quantisedAxisTable(idx, w, 0, M, M, m);
}

// Shrink mode: the destination cell of each source entry, index + 1 when its weight exceeds Q / 2,
// limited to 0 .. m - 1. Overwrites idx.
inline void quantisedCells(int32_t* idx, const int32_t* w, int32_t M, int32_t m, int32_t Q) {
  for (int32_t k = 0; k < M; ++k) {
    int32_t c = w[k] > Q / 2 ? idx[k] + 1 : idx[k];
    if (c > m - 1) c = m - 1;
    if (c < 0) c = 0;
    idx[k] = c;
  }
}

// ---------------------------------------------------------------------------------------------------
// Bicubic (Hermite cells)

// Column table: the first (dst / src) / 2 entries are (0, 0.0); entry k from there maps to
// a = (k - margin) x src: cell index a / dst and fraction (a mod dst) / dst. The tail entries whose index
// is src - 1 become (src - 2, 1.0). With one source sample the index is 0 (the caller pads the source to
// two identical samples).
inline void bicubicTable(int32_t* idx, double* frac, int32_t start, int32_t count, int32_t src, int32_t dst) {
  const int32_t margin = (dst / src) / 2;
  int64_t a = start > margin ? int64_t(start - margin) * src : 0;
  for (int32_t t = 0; t < count; ++t) {
    if (start + t < margin) {
      idx[t] = 0;
      frac[t] = 0.0;
      continue;
    }
    idx[t] = static_cast<int32_t>(a / dst);
    frac[t] = static_cast<double>(a % dst) / static_cast<double>(dst);
    a += src;
  }
  for (int32_t t = count - 1; t >= 0 && idx[t] == src - 1; --t) {
    idx[t] = src - 2;
    frac[t] = 1.0;
  }
  if (src < 2)
    for (int32_t t = 0; t < count; ++t) idx[t] = 0;
}
inline void bicubicTable(int32_t* idx, double* frac, int32_t count, int32_t src, int32_t dst) {
  bicubicTable(idx, frac, 0, count, src, dst);
}

// The 16 coefficients of one cell from its top-left sample f00, the exact sample differences
// d01 = f01 - f00, d10 = f10 - f00, d11 = f11 - f01, and the derivatives at the corners
// (index [0] = corner 00, [1] = 10, [2] = 01, [3] = 11; first digit column, second row).
inline void bicubicCoefficients(double* B, double f00, double d01, double d10, double d11, const double* fx,
                                const double* fy, const double* fxy) {
  const double fx00 = fx[0], fx10 = fx[1], fx01 = fx[2], fx11 = fx[3];
  const double fy00 = fy[0], fy10 = fy[1], fy01 = fy[2], fy11 = fy[3];
  const double fxy00 = fxy[0], fxy10 = fxy[1], fxy01 = fxy[2], fxy11 = fxy[3];
  B[0] = f00;
  B[1] = fy00;
  B[2] = ((d01 * 3.0 - fy00 * 2.0) - fy01);
  B[3] = (((-d01) * 2.0 + fy00) + fy01);
  B[4] = fx00;
  B[5] = fxy00;
  B[6] = (((fx01 - fx00) * 3.0 - fxy00 * 2.0) - fxy01);
  B[7] = (((fx00 - fx01) * 2.0 + fxy00) + fxy01);
  B[8] = ((d10 * 3.0 - fx00 * 2.0) - fx10);
  B[9] = (((fy10 - fy00) * 3.0 - fxy00 * 2.0) - fxy10);
  const double G = ((d11 * 3.0 - fx01 * 2.0) - fx11);
  const double H = (((fy11 - fy01) * 3.0 - fxy01 * 2.0) - fxy11);
  B[10] = (((G * 3.0 - H) - B[8] * 3.0) - B[9] * 2.0);
  B[11] = (((B[8] - G) * 2.0 + H) + B[9]);
  B[12] = (((-d10) * 2.0 + fx00) + fx10);
  B[13] = (((fy00 - fy10) * 2.0 + fxy00) + fxy10);
  const double G2 = (((-d11) * 2.0 + fx11) + fx01);
  const double H2 = (((fy01 - fy11) * 2.0 + fxy11) + fxy01);
  B[14] = (((G2 * 3.0 - H2) - B[12] * 3.0) - B[13] * 2.0);
  B[15] = (((B[12] - G2) * 2.0 + H2) + B[13]);
}

// The four cubics in tx of a cell at the row fraction ty (ty2 = ty x ty, ty3 = ty2 x ty).
inline void bicubicColumnPolys(const double* B, double ty, double ty2, double ty3, double* q) {
  for (int32_t k = 0; k < 4; ++k)
    q[k] = ((B[4 * k] + B[4 * k + 1] * ty) + B[4 * k + 2] * ty2) + B[4 * k + 3] * ty3;
}

inline double bicubicValue(const double* q, double tx) {
  const double tx2 = tx * tx;
  const double tx3 = tx2 * tx;
  return ((q[0] + q[1] * tx) + q[2] * tx2) + q[3] * tx3;
}

// ---------------------------------------------------------------------------------------------------
// Natural cubic spline

// Knot and weights of position v on a line of n >= 2 samples spaced h apart: j = trunc(v / h), limited to
// n - 2 (and 0 for negative positions); A, B the linear weights, A3, B3 their cubic terms.
struct SplineKnot {
  int32_t j;
  double A, B, A3, B3;
};
inline SplineKnot splineKnot(int32_t v, int32_t n, double h) {
  const double vd = v;
  const double q = vd / h;
  int32_t j = q >= double(n) ? n - 1 : static_cast<int32_t>(q);
  if (j >= n - 1)
    j = n - 2;
  else if (v < 0)
    j = 0;
  if (j < 0) j = 0;
  SplineKnot k;
  k.j = j;
  k.A = ((h * double(j + 1)) - vd) / h;
  k.B = (vd - (h * double(j))) / h;
  k.A3 = ((k.A * k.A) * k.A) - k.A;
  k.B3 = ((k.B * k.B) * k.B) - k.B;
  return k;
}

// Knot factor k = -1 / ((h x h) / 6) and q = (h x h) / 6 of a knot spacing h.
struct SplineScale {
  double q, k;
};
inline SplineScale splineScale(double h) {
  SplineScale s;
  s.q = (h * h) / 6.0;
  s.k = -1.0 / s.q;
  return s;
}

// Second derivatives of the natural spline through a line of m >= 2 samples, with the elimination
// factors and the results rounded to float (the row solve): secondDifference(i) gives the exact second
// difference at sample i as a double; T holds m - 1 doubles; out receives m floats.
template <class SecondDifference>
inline void splineSolveFloat(float* out, double* T, int32_t m, double k, SecondDifference secondDifference) {
  out[0] = 0.0f;
  T[0] = 0.0;
  for (int32_t i = 1; i <= m - 2; ++i) {
    out[i] = static_cast<float>(-1.0 / (static_cast<double>(out[i - 1]) + 4.0));
    const double d = secondDifference(i);
    T[i] = ((d * k) + T[i - 1]) * static_cast<double>(out[i]);
  }
  out[m - 1] = 0.0f;
  out[m - 2] = static_cast<float>(T[m - 2]);
  for (int32_t i = m - 3; i >= 0; --i)
    out[i] = static_cast<float>((static_cast<double>(out[i + 1]) * static_cast<double>(out[i])) + T[i]);
}

// The same all in double over values V (the column solve): d = (V[i-1] + V[i+1]) - 2 V[i].
inline void splineSolveDouble(double* out, double* T, const double* V, int32_t m, double k) {
  out[0] = 0.0;
  T[0] = 0.0;
  for (int32_t i = 1; i <= m - 2; ++i) {
    out[i] = -1.0 / (out[i - 1] + 4.0);
    const double d = (V[i - 1] + V[i + 1]) - (2.0 * V[i]);
    T[i] = ((d * k) + T[i - 1]) * out[i];
  }
  out[m - 1] = 0.0;
  out[m - 2] = T[m - 2];
  for (int32_t i = m - 3; i >= 0; --i) out[i] = (out[i + 1] * out[i]) + T[i];
}

}  // namespace GPresize
