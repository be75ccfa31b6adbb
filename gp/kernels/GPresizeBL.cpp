// Bilinear resize, plain ("reSizeBL") and through a LUT ("reSizeLutBL"). Integer samples round to the
// nearest source sample and interpolate toward the side of the exact position; floating samples
// interpolate from the sample at or before it. Both shift the image by a margin of half the whole-number
// magnification.
#include "GPresizeCommon.h"
#include "GPresizeKernels.h"

namespace {

using namespace GPresize;

// Rounding geometry over integer samples; each value v is handed to the sink as trunc(v + 0.5). Two row
// buffers keep horizontally interpolated source rows for the following destination rows.
template <class S, class D, class Sink>
int32_t bilinearRounded(const GParray* src, S* s, int32_t sw, int32_t sh, const GParray* dst, D* d,
                        int32_t dw, int32_t dh, Sink sink) {
  Scratch<int32_t> nearest, neighbour;
  Scratch<double> weight, bufA, bufB;
  if (!nearest.allocate(dw)) return GP_NO_MEMORY;
  if (!neighbour.allocate(dw)) return GP_NO_TABLE_MEMORY;
  if (!weight.allocate(dw)) return GP_NO_MEMORY;
  if (!bufA.allocate(dw)) return GP_NO_MEMORY;
  if (!bufB.allocate(dw)) return GP_NO_MEMORY;
  bilinearRoundedTable(nearest.get(), neighbour.get(), weight.get(), dw, sw, dw);
  const int32_t* nr = nearest.get();
  const int32_t* nb = neighbour.get();
  const double* wt = weight.get();
  double* A = bufA.get();
  double* B = bufB.get();
  int32_t tagA = -1, tagB = -1;

  auto fill = [&](double* buf, const S* row) {
    for (int32_t k = 0; k < dw; ++k) {
      const double a = toDouble(row[nr[k]]);
      const double w = wt[k];
      buf[k] = (w == 0.0) ? a : a + (toDouble(row[nb[k]]) - a) * w;
    }
  };

  const int32_t my = bilinearMargin(sh, dh);
  int32_t cursor = 0;
  S* cur = s;
  D* out = d;
  for (int32_t y = 0; y < dh; ++y) {
    const BilinearRow r = bilinearRoundedRow(y, my, sh, dh);
    for (; cursor < r.first; ++cursor) cur = nextRow(src, cur);
    const bool two = r.u != 0.0;
    auto rowOf = [&](int32_t row) -> const S* {
      if (row == cursor) return cur;
      return row > cursor ? nextRow(src, cur) : prevRow(src, cur);
    };
    auto bufferOf = [&](int32_t row, int32_t keep) -> double* {
      if (tagA == row) return A;
      if (tagB == row) return B;
      if (tagA != keep) {
        tagA = row;
        fill(A, rowOf(row));
        return A;
      }
      tagB = row;
      fill(B, rowOf(row));
      return B;
    };
    const double* h0 = bufferOf(r.first, two ? r.second : -1);
    if (!two) {
      for (int32_t k = 0; k < dw; ++k) out[k] = sink(static_cast<int64_t>(h0[k] + 0.5));
    } else {
      const double* h1 = bufferOf(r.second, r.first);
      const double u = r.u;
      for (int32_t k = 0; k < dw; ++k) {
        const double v = h0[k] + (h1[k] - h0[k]) * u;
        out[k] = sink(static_cast<int64_t>(v + 0.5));
      }
    }
    if (y + 1 < dh) out = nextRow(dst, out);
  }
  return 0;
}

// Floor geometry over float and double samples, stored without rounding; both samples of a weighted
// difference are always read (an infinite neighbour gives NaN even at weight 0).
template <class T>
int32_t bilinearFloor(const GParray* src, T* s, int32_t sw, int32_t sh, const GParray* dst, T* d, int32_t dw,
                      int32_t dh) {
  Scratch<int32_t> nearest, neighbour;
  Scratch<double> weight;
  if (!nearest.allocate(dw) || !neighbour.allocate(dw) || !weight.allocate(dw)) return GP_NO_TABLE_MEMORY;
  bilinearFloorTable(nearest.get(), neighbour.get(), weight.get(), dw, sw, dw);
  const int32_t* nr = nearest.get();
  const int32_t* nb = neighbour.get();
  const double* wt = weight.get();
  const int32_t my = bilinearMargin(sh, dh);
  int32_t cursor = 0;
  T* cur = s;
  T* out = d;
  for (int32_t y = 0; y < dh; ++y) {
    if (y < my) {
      for (int32_t k = 0; k < dw; ++k) {
        const double a = cur[nr[k]];
        out[k] = static_cast<T>(a + (static_cast<double>(cur[nb[k]]) - a) * wt[k]);
      }
    } else {
      const BilinearRow r = bilinearFloorRow(y, my, sh, dh);
      for (; cursor < r.first; ++cursor) cur = nextRow(src, cur);
      const T* two = r.second == r.first ? cur : nextRow(src, cur);
      const double u = r.u;
      for (int32_t k = 0; k < dw; ++k) {
        const double w = wt[k];
        const double a0 = cur[nr[k]], a1 = two[nr[k]];
        const double h0 = a0 + (static_cast<double>(cur[nb[k]]) - a0) * w;
        const double h1 = a1 + (static_cast<double>(two[nb[k]]) - a1) * w;
        out[k] = static_cast<T>(h0 + (h1 - h0) * u);
      }
    }
    if (y + 1 < dh) out = nextRow(dst, out);
  }
  return 0;
}

// a + (b - a) x w for complex values, the difference weighted by the full complex product with w + 0i:
// real (dr w - di 0), imaginary (w di + dr 0), so an infinite or NaN part spoils the other one too.
inline GPcomplex complexLerp(GPcomplex a, GPcomplex b, double w) {
  const double dr = b.real() - a.real(), di = b.imag() - a.imag();
  const double pr = dr * w - di * 0.0;
  const double pi = w * di + dr * 0.0;
  return GPcomplex(a.real() + pr, a.imag() + pi);
}

int32_t bilinearComplex(const GParray* src, GPcomplex* s, int32_t sw, int32_t sh, const GParray* dst,
                        GPcomplex* d, int32_t dw, int32_t dh) {
  Scratch<int32_t> nearest, neighbour;
  Scratch<double> weight;
  if (!nearest.allocate(dw) || !neighbour.allocate(dw) || !weight.allocate(dw)) return GP_NO_TABLE_MEMORY;
  bilinearFloorTable(nearest.get(), neighbour.get(), weight.get(), dw, sw, dw);
  const int32_t* nr = nearest.get();
  const int32_t* nb = neighbour.get();
  const double* wt = weight.get();
  const int32_t my = bilinearMargin(sh, dh);
  int32_t cursor = 0;
  GPcomplex* cur = s;
  GPcomplex* out = d;
  for (int32_t y = 0; y < dh; ++y) {
    if (y < my) {
      for (int32_t k = 0; k < dw; ++k) out[k] = complexLerp(cur[nr[k]], cur[nb[k]], wt[k]);
    } else {
      const BilinearRow r = bilinearFloorRow(y, my, sh, dh);
      for (; cursor < r.first; ++cursor) cur = nextRow(src, cur);
      const GPcomplex* two = r.second == r.first ? cur : nextRow(src, cur);
      for (int32_t k = 0; k < dw; ++k) {
        const GPcomplex h0 = complexLerp(cur[nr[k]], cur[nb[k]], wt[k]);
        const GPcomplex h1 = complexLerp(two[nr[k]], two[nb[k]], wt[k]);
        out[k] = complexLerp(h0, h1, r.u);
      }
    }
    if (y + 1 < dh) out = nextRow(dst, out);
  }
  return 0;
}

template <int32_t Code>
struct BilinearKernel {
  static int32_t run(GPnode* node) {
    using T = GPelementType<Code>;
    PlainOperands<Code> op;
    if (int32_t r = op.fetch(node)) return r;
    if (op.empty()) return op.emptyStatus();
    ContiguousRows rows;
    GParray* src = op.src;
    GParray* dst = op.dst;
    if (int32_t r = rows.begin(src, dst)) return rows.end(r);
    T* s = data<Code>(src);
    T* d = data<Code>(dst);
    if (!s || !d) return rows.end(GP_NO_MEMORY);
    int32_t r;
    if constexpr (Code == GP_TYPE_x)
      r = bilinearComplex(src, s, op.sw, op.sh, dst, d, op.dw, op.dh);
    else if constexpr (isInteger<T>)
      r = bilinearRounded(src, s, op.sw, op.sh, dst, d, op.dw, op.dh, PlainSink<T>{});
    else
      r = bilinearFloor(src, s, op.sw, op.sh, dst, d, op.dw, op.dh);
    return rows.end(r);
  }
};

template <int32_t LutCode, int32_t SrcCode, int32_t DstCode>
struct LutBilinearKernel {
  static int32_t run(GPnode* node) {
    LutOperands<LutCode, SrcCode, DstCode> op;
    if (int32_t r = op.fetch(node)) return r;
    if (op.empty()) return op.emptyStatus();
    ContiguousRows rows;
    if (int32_t r = op.gather(rows)) return rows.end(r);
    return rows.end(bilinearRounded(op.src, op.s, op.sw, op.sh, op.dst, op.d, op.dw, op.dh, op.sink()));
  }
};

}  // namespace

const std::array<GPkernel, 11> GPresizeBLKernels = plainFamily11<BilinearKernel>();
const std::array<GPkernel, 16> GPresizeLutBLKernels = lutFamily16<LutBilinearKernel>();
