// The offset LUT resizes of the grey-level display path ("reSizeLutOffsetNN", "...BL", "...BLI", "...BC",
// "...CS"): a region of a grey source, or a window of its scaled image, resampled to the destination's
// size, offset, clamped into a LUT and stored as the LUT entry in an 8-bit or 32-bit tile.
//
// Shared here: the operand prologue with its checks, the scaled geometry (validated, since the region and
// the scaled size come from view state that outside files can set), the LUT index clamp, and the row
// pointers of the part of an image that a call reads.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "GPnode.h"
#include "GPresizeCommon.h"

// Fills the kernel slots of the five offset LUT operations with the families built for this processor.
// Idempotent; 0 or the first failing status.
int32_t GPregisterLutOffsetKernels();
// The same with the baseline build (wide = false) or the AVX2 build (wide = true; the baseline one where
// the processor or the compiler has no AVX2).
int32_t GPregisterLutOffsetKernelsOf(bool wide);

// The families in table order: (LUT 'C', 'L') x (source 's', 'S', 'c', 'C') x (destination 'C', 'L'),
// baseline build.
extern const std::array<GPkernel, 16> GPresizeLutOffsetNNKernels;
extern const std::array<GPkernel, 16> GPresizeLutOffsetBLKernels;
extern const std::array<GPkernel, 16> GPresizeLutOffsetBLIKernels;
extern const std::array<GPkernel, 16> GPresizeLutOffsetBCKernels;
extern const std::array<GPkernel, 16> GPresizeLutOffsetCSKernels;
// The five families (NN, BL, BLI, BC, CS) of the AVX2 build, or null where it is not built.
const std::array<GPkernel, 16>* GPresizeLutOffsetAvx2Kernels();

// Before a loop whose stores do not overlap its loads: lets GCC vectorise it (gathers included).
#if defined(__GNUC__) && !defined(__clang__)
#define GP_LUT_OFFSET_IVDEP _Pragma("GCC ivdep")
#else
#define GP_LUT_OFFSET_IVDEP
#endif

namespace GPlutOffset {

using GPresize::Scratch;

// Indices into the parameter vector.
enum : int32_t {
  P_OFFSET = 0,
  P_FIRST_COLUMN = 1,  // or the scaled start column when the flag is set
  P_FIRST_ROW = 2,
  P_LAST_COLUMN = 3,
  P_LAST_ROW = 4,
  P_SCALED_GIVEN = 5,
  P_SCALED_WIDTH = 6,
  P_SCALED_HEIGHT = 7,
  P_COUNT = 8
};

// The scaled image and the window of it that the destination shows. After a successful setup every
// value is in range: 1 <= scaledW, 0 <= startX, startX + dstW <= scaledW (rows alike).
struct Geometry {
  int32_t offset = 0;
  bool scaledGiven = false;
  int64_t regionW = 0, regionH = 0;  // flag clear: the region's size
  int32_t scaledW = 0, scaledH = 0;
  int32_t startX = 0, startY = 0;
};

// Scaled size and start from the parameters, in 64-bit arithmetic (identical to 32-bit wherever that does
// not overflow). -239 when the region is empty, or the scaled window does not cover the destination, or a
// value does not fit 32 bits; 0 otherwise.
inline int32_t setupGeometry(const int32_t* p, int32_t sw, int32_t sh, int32_t dw, int32_t dh, Geometry* g) {
  g->offset = p[P_OFFSET];
  g->scaledGiven = p[P_SCALED_GIVEN] != 0;
  int64_t Wv, Hv, sx, sy;
  if (g->scaledGiven) {
    Wv = p[P_SCALED_WIDTH];
    Hv = p[P_SCALED_HEIGHT];
    sx = p[P_FIRST_COLUMN];
    sy = p[P_FIRST_ROW];
  } else {
    const int64_t rw = int64_t(p[P_LAST_COLUMN]) - p[P_FIRST_COLUMN] + 1;
    const int64_t rh = int64_t(p[P_LAST_ROW]) - p[P_FIRST_ROW] + 1;
    if (rw < 1 || rh < 1) return GP_SHAPE;
    g->regionW = rw;
    g->regionH = rh;
    Wv = int64_t(dw) * sw / rw;
    Hv = int64_t(dh) * sh / rh;
    sx = int64_t(dw) * p[P_FIRST_COLUMN] / rw;
    sy = int64_t(dh) * p[P_FIRST_ROW] / rh;
  }
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  if (Wv < 1 || Hv < 1 || Wv > kMax || Hv > kMax) return GP_SHAPE;
  if (sx < 0 || sy < 0 || sx + dw > Wv || sy + dh > Hv) return GP_SHAPE;
  g->scaledW = int32_t(Wv);
  g->scaledH = int32_t(Hv);
  g->startX = int32_t(sx);
  g->startY = int32_t(sy);
  return 0;
}

// The index clamp of the lookup: value v, offset added, limited to [0, length - 1]. For values known to lie
// in [vmin, vmax] (a range that contains 0) it is rewritten as clamp(v, lo, hi) + base in 32-bit arithmetic
// without overflow, which the compiler vectorises.
struct IndexMap {
  int32_t lo = 0, hi = 0, base = 0;
  IndexMap() = default;
  IndexMap(int64_t offset, int64_t length, int64_t vmin, int64_t vmax) {
    const int64_t l = -offset, h = length - 1 - offset;  // v + offset in range <=> l <= v <= h
    if (l > vmax) {
      base = 0;  // every value below the table
    } else if (h < vmin) {
      base = int32_t(length - 1);  // every value above it
    } else {
      lo = int32_t(l > vmin ? l : vmin);
      hi = int32_t(h < vmax ? h : vmax);
      base = int32_t(offset);
    }
  }
  int32_t operator()(int32_t v) const {
    v = v < lo ? lo : v;
    v = v > hi ? hi : v;
    return v + base;
  }
};

// The same for any 64-bit value (the cubic kernels, whose overshoot leaves the source's range).
inline int64_t clampIndex(int64_t v, int64_t offset, int64_t length) {
  int64_t i = v + offset;
  if (i < 0) i = 0;
  if (i >= length) i = length - 1;
  return i;
}

// trunc(v) as an integer; values beyond +-2^62 (never reached from 8- and 16-bit data) saturate, NaN gives 0.
inline int64_t truncate(double v) {
  constexpr double kLimit = 4611686018427387904.0;
  if (v != v) return 0;
  if (v >= kLimit) return int64_t(1) << 62;
  if (v <= -kLimit) return -(int64_t(1) << 62);
  return static_cast<int64_t>(v);
}

template <int32_t Code>
inline constexpr int32_t kMinValue = std::numeric_limits<GPelementType<Code>>::min();
template <int32_t Code>
inline constexpr int32_t kMaxValue = std::numeric_limits<GPelementType<Code>>::max();

// The operands of one call, fetched and checked in the order of the family: missing LUT or source (or
// parameters) -127, missing destination -111, a null data pointer -287 (LUT, source, parameters,
// destination; or LUT, parameters, source, destination when paramsFirst), a rank above 2 -159, a LUT whose
// rank is not below the source's or whose length is below 1 -239, a parameter vector of fewer than eight
// adjacent values -239, a source or destination of more than one column without adjacent row elements -319.
template <int32_t LutCode, int32_t SrcCode, int32_t DstCode>
struct Operands : GPresize::LutOperands<LutCode, SrcCode, DstCode> {
  using Base = GPresize::LutOperands<LutCode, SrcCode, DstCode>;
  using typename Base::D;
  using typename Base::L;
  using typename Base::S;
  using Base::dh;
  using Base::dst;
  using Base::dw;
  using Base::lut;
  using Base::p;
  using Base::params;
  using Base::sh;
  using Base::src;
  using Base::sw;
  Geometry g;

  int32_t fetch(GPnode* node, bool paramsFirst) {
    if (int32_t r = Base::fetch(node, paramsFirst ? GPresize::LutParams::beforeSource : GPresize::LutParams::afterSource))
      return r;
    if (params->rank < 1 || params->dims[0] < P_COUNT || params->layoutRank() < 1) return GP_SHAPE;
    if ((sw > 1 && src->layoutRank() < 1) || (dw > 1 && dst->layoutRank() < 1)) return GP_NO_LAYOUT;
    return 0;
  }

  // After fetch: true when there is nothing to write (the call then succeeds).
  bool nothingToWrite() const { return dw <= 0 || dh <= 0; }

  // After fetch, for a destination with pixels: the geometry, -239 for an empty source or a window that
  // does not cover the destination.
  int32_t geometry() {
    if (sw < 1 || sh < 1) return GP_SHAPE;
    return setupGeometry(p, sw, sh, dw, dh, &g);
  }

  D store(int64_t index) const { return static_cast<D>(lut[index]); }
};

// Row pointers of rows first .. last of an image (clipped to 0 .. rows - 1), reached from its first row
// by the row step, one row at a time.
template <class T>
class RowTable {
 public:
  bool build(const GParray* a, T* data, int32_t rows, int32_t first, int32_t last) {
    if (first < 0) first = 0;
    if (last > rows - 1) last = rows - 1;
    if (last < first) last = first;
    first_ = first;
    if (!ptr_.allocate(int64_t(last) - first + 1)) return false;
    T* row = data;
    int32_t r = 0;
    if (a->rank > 1 && a->layout > 1) {
      // Rows a fixed stride apart: the first one in one step (the address nextRow reaches row by row).
      row += int64_t(first) * a->strides[1];
      r = first;
    }
    for (; r <= last; ++r) {
      if (r >= first) ptr_[r - first] = row;
      if (r < last) row = GPresize::nextRow(a, row);
    }
    return true;
  }
  T* operator[](int32_t r) const { return ptr_[r - first_]; }

 private:
  Scratch<T*> ptr_;
  int32_t first_ = 0;
};

// Walks the destination rows in order.
template <class D>
struct DestRows {
  const GParray* array;
  D* row;
  int32_t y = 0;
  int32_t rows;
  void next() {
    if (++y < rows) row = GPresize::nextRow(array, row);
  }
};

// A kernel of the family K<Lut, Src, Dst> for each table position.
template <template <int32_t, int32_t, int32_t> class K>
constexpr std::array<GPkernel, 16> family() {
  return GPresize::lutFamily16<K>();
}

}  // namespace GPlutOffset
