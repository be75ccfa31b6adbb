// Quantised bilinear resize of 8- and 16-bit images, plain ("reSizeBLI") and through a LUT
// ("reSizeLutBLI"): all integer, with the weights of each axis quantised to at most 64 steps. Unless both
// axes shrink it interpolates between the two source samples around each position; when both shrink,
// each destination pixel is the rounded mean of the source pixels nearest to it.
#include "GPresizeCommon.h"
#include "GPresizeKernels.h"

namespace {

using namespace GPresize;

template <class S>
inline int32_t widen(S v) {
  return static_cast<int32_t>(v);
}

// Interpolating pass. Row 0 and column 0 are rounded with one axis's quantum alone; every other pixel is
// divided once by Q x Qh. Two line buffers hold the horizontally weighted, undivided values of the source
// rows in use.
template <class S, class D, class Sink>
int32_t interpolate(const GParray* src, S* s, int32_t sw, int32_t sh, const GParray* dst, D* d, int32_t dw,
                    int32_t dh, Sink sink) {
  Scratch<int32_t> colIdx, colW, rowIdxOwn, rowWOwn, lineA, lineB;
  if (!colIdx.allocate(dw) || !colW.allocate(dw)) return GP_NO_MEMORY;
  const int32_t Q = quantisedAxisTable(colIdx.get(), colW.get(), dw, sw);
  const int32_t* rowIdx = colIdx.get();
  const int32_t* rowW = colW.get();
  int32_t Qh = Q;
  if (dh != dw || sh != sw) {
    if (!rowIdxOwn.allocate(dh) || !rowWOwn.allocate(dh)) return GP_NO_MEMORY;
    Qh = quantisedAxisTable(rowIdxOwn.get(), rowWOwn.get(), dh, sh);
    rowIdx = rowIdxOwn.get();
    rowW = rowWOwn.get();
  }
  if (!lineA.allocate(dw) || !lineB.allocate(dw)) return GP_NO_MEMORY;

  const int32_t* ci = colIdx.get();
  const int32_t* cw = colW.get();
  const int32_t next = sw > 1 ? 1 : 0;  // the "index + 1" sample of a one-column source is the sample
  const int32_t nextRowStep = sh > 1 ? 1 : 0;
  const int32_t W = Q * Qh;
  int32_t* A = lineA.get();
  int32_t* B = lineB.get();
  int32_t tagA = -1, tagB = -1;

  auto line = [&](int32_t* buf, const S* row) {
    for (int32_t k = 1; k < dw; ++k) {
      const int32_t i = ci[k], w = cw[k];
      buf[k] = (Q - w) * widen(row[i]) + w * widen(row[i + next]);
    }
  };
  auto lineOf = [&](int32_t r, const S* row, int32_t keep) -> const int32_t* {
    if (tagA == r) return A;
    if (tagB == r) return B;
    if (tagA != keep) {
      tagA = r;
      line(A, row);
      return A;
    }
    tagB = r;
    line(B, row);
    return B;
  };

  D* out = d;
  {
    const int32_t* h = lineOf(0, s, -1);
    out[0] = sink(widen(s[0]));
    for (int32_t k = 1; k < dw; ++k) out[k] = sink((h[k] + (Q >> 1)) / Q);
  }
  int32_t cursor = 0;
  S* upper = s;
  for (int32_t y = 1; y < dh; ++y) {
    out = nextRow(dst, out);
    const int32_t r = rowIdx[y], wy = rowW[y];
    for (; cursor < r; ++cursor) upper = nextRow(src, upper);
    const S* lower = nextRowStep ? nextRow(src, upper) : upper;
    const int32_t r1 = r + nextRowStep;
    const int32_t* U = lineOf(r, upper, r1);
    const int32_t* L = lineOf(r1, lower, r);
    out[0] = sink((widen(lower[0]) * wy + widen(upper[0]) * (Qh - wy) + (Qh >> 1)) / Qh);
    const int32_t wu = Qh - wy, half = W >> 1;
    for (int32_t k = 1; k < dw; ++k) out[k] = sink((wy * L[k] + wu * U[k] + half) / W);
  }
  return 0;
}

// Averaging pass (both axes shrink): source column c and row y belong to one destination cell each; a
// destination row is written when the source rows of the next cell row begin, and after the last row.
template <class S, class D, class Sink>
int32_t average(const GParray* src, S* s, int32_t sw, int32_t sh, const GParray* dst, D* d, int32_t dw,
                int32_t dh, Sink sink) {
  Scratch<int32_t> colCell, colW, rowCellOwn, rowWOwn, count;
  Scratch<int64_t> sum;
  if (!colCell.allocate(sw) || !colW.allocate(sw)) return GP_NO_MEMORY;
  const int32_t Q = quantisedAxisTable(colCell.get(), colW.get(), sw, dw);
  quantisedCells(colCell.get(), colW.get(), sw, dw, Q);
  const int32_t* rowCell = colCell.get();
  if (sh != sw || dh != dw) {
    if (!rowCellOwn.allocate(sh) || !rowWOwn.allocate(sh)) return GP_NO_MEMORY;
    const int32_t Qh = quantisedAxisTable(rowCellOwn.get(), rowWOwn.get(), sh, dh);
    quantisedCells(rowCellOwn.get(), rowWOwn.get(), sh, dh, Qh);
    rowCell = rowCellOwn.get();
  }
  if (!sum.allocate(dw) || !count.allocate(dw)) return GP_NO_MEMORY;
  int64_t* sm = sum.get();
  int32_t* ct = count.get();
  const int32_t* cc = colCell.get();
  for (int32_t x = 0; x < dw; ++x) sm[x] = ct[x] = 0;

  D* out = d;
  int32_t outRow = 0;
  auto flush = [&](int32_t row) {
    for (; outRow < row; ++outRow) out = nextRow(dst, out);
    for (int32_t x = 0; x < dw; ++x) {
      if (ct[x] != 0) out[x] = sink((sm[x] + (ct[x] >> 1)) / ct[x]);
      sm[x] = 0;
      ct[x] = 0;
    }
  };
  const S* row = s;
  int32_t previous = rowCell[0];
  for (int32_t y = 0; y < sh; ++y) {
    const int32_t dr = rowCell[y];
    if (dr != previous) flush(previous);
    previous = dr;
    for (int32_t c = 0; c < sw; ++c) {
      sm[cc[c]] += widen(row[c]);
      ct[cc[c]] += 1;
    }
    if (y + 1 < sh) row = nextRow(src, const_cast<S*>(row));
  }
  flush(previous);
  return 0;
}

template <class S, class D, class Sink>
int32_t quantised(const GParray* src, S* s, int32_t sw, int32_t sh, const GParray* dst, D* d, int32_t dw,
                  int32_t dh, Sink sink) {
  if (dw < sw && dh < sh) return average(src, s, sw, sh, dst, d, dw, dh, sink);
  return interpolate(src, s, sw, sh, dst, d, dw, dh, sink);
}

template <int32_t Code>
struct QuantisedKernel {
  static int32_t run(GPnode* node) {
    using T = GPelementType<Code>;
    PlainOperands<Code> op;
    if (int32_t r = op.fetch(node)) return r;
    if (op.empty()) return op.emptyStatus();
    ContiguousRows rows;
    if (int32_t r = op.gather(rows)) return rows.end(r);
    return rows.end(quantised(op.src, op.s, op.sw, op.sh, op.dst, op.d, op.dw, op.dh, PlainSink<T>{}));
  }
};

template <int32_t LutCode, int32_t SrcCode, int32_t DstCode>
struct LutQuantisedKernel {
  static int32_t run(GPnode* node) {
    LutOperands<LutCode, SrcCode, DstCode> op;
    if (int32_t r = op.fetch(node)) return r;
    if (op.empty()) return op.emptyStatus();
    ContiguousRows rows;
    if (int32_t r = op.gather(rows)) return rows.end(r);
    return rows.end(quantised(op.src, op.s, op.sw, op.sh, op.dst, op.d, op.dw, op.dh, op.sink()));
  }
};

}  // namespace

const std::array<GPkernel, 4> GPresizeQuantisedKernels = {
    QuantisedKernel<GP_TYPE_s>::run, QuantisedKernel<GP_TYPE_S>::run, QuantisedKernel<GP_TYPE_c>::run,
    QuantisedKernel<GP_TYPE_C>::run};
const std::array<GPkernel, 16> GPresizeLutBLIKernels = lutFamily16<LutQuantisedKernel>();
