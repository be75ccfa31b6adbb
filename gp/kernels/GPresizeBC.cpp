// Bicubic resize ("reSizeBC"): the source is a surface of Hermite cells through every sample, with
// derivatives from finite differences (central inside, one-sided at the edges); each destination pixel
// samples it at its position. Results saturate to the element type.
#include "GPresizeCommon.h"
#include "GPresizeKernels.h"

namespace {

using namespace GPresize;

template <int32_t Code>
struct BicubicKernel {
  using T = GPelementType<Code>;

  static int32_t run(GPnode* node) {
    PlainOperands<Code> op;
    if (int32_t r = op.fetch(node)) return r;
    if (op.empty()) return op.emptyStatus();
    ContiguousRows rows;
    if (int32_t r = op.gather(rows)) return rows.end(r);
    return rows.end(resample(op));
  }

  static int32_t resample(PlainOperands<Code>& op) {
    const int32_t sw = op.sw, sh = op.sh, dw = op.dw, dh = op.dh;

    // A source of one column or row is a surface constant along that axis: it is read as two identical
    // samples, which gives exactly the one-dimensional interpolation along the other axis.
    Rows<T> rows{op.src, op.s, 0};
    Scratch<T> padded;
    int32_t pw = sw, ph = sh;
    if (sw < 2 || sh < 2) {
      pw = sw < 2 ? 2 : sw;
      ph = sh < 2 ? 2 : sh;
      if (!padded.allocate(int64_t(pw) * ph)) return GP_NO_MEMORY;
      const T* row = op.s;
      for (int32_t r = 0; r < ph; ++r) {
        for (int32_t c = 0; c < pw; ++c) padded[int64_t(r) * pw + c] = row[c < sw ? c : sw - 1];
        if (r + 1 < sh) row = nextRow(op.src, const_cast<T*>(row));
      }
      rows = Rows<T>{nullptr, padded.get(), pw};
    }

    Scratch<int32_t> colIdx, rowIdxOwn;
    Scratch<double> colFrac, rowFracOwn, fxBuf, fyBuf, fxyBuf, coef;
    if (!colIdx.allocate(dw) || !colFrac.allocate(dw)) return GP_NO_MEMORY;
    bicubicTable(colIdx.get(), colFrac.get(), dw, sw, dw);
    const int32_t* rowIdx = colIdx.get();
    const double* rowFrac = colFrac.get();
    if (sw != sh || dw != dh) {
      if (!rowIdxOwn.allocate(dh) || !rowFracOwn.allocate(dh)) return GP_NO_MEMORY;
      bicubicTable(rowIdxOwn.get(), rowFracOwn.get(), dh, sh, dh);
      rowIdx = rowIdxOwn.get();
      rowFrac = rowFracOwn.get();
    }
    if (!fxBuf.allocate(2 * int64_t(pw)) || !fyBuf.allocate(2 * int64_t(pw)) ||
        !fxyBuf.allocate(2 * int64_t(pw)) || !coef.allocate(16 * int64_t(pw)))
      return GP_NO_MEMORY;

    // The window of source rows around the row counter rc: rows rc - 1, rc, rc + 1 (null outside).
    int32_t rc = 0;
    T* above = nullptr;
    T* here = rows.first;
    T* below = rows.next(here);  // ph >= 2
    int32_t slotRow[2] = {-1, -1};
    auto derivatives = [&]() {
      const int32_t slot = rc & 1;
      double* fx = fxBuf.get() + int64_t(slot) * pw;
      double* fy = fyBuf.get() + int64_t(slot) * pw;
      double* fxy = fxyBuf.get() + int64_t(slot) * pw;
      fx[0] = difference(here[1], here[0]);
      for (int32_t c = 1; c < pw - 1; ++c) fx[c] = 0.5 * difference(here[c + 1], here[c - 1]);
      fx[pw - 1] = difference(here[pw - 1], here[pw - 2]);
      if (rc == 0) {
        for (int32_t c = 0; c < pw; ++c) fy[c] = difference(below[c], here[c]);
      } else if (rc == ph - 1) {
        for (int32_t c = 0; c < pw; ++c) fy[c] = difference(here[c], above[c]);
      } else {
        for (int32_t c = 0; c < pw; ++c) fy[c] = 0.5 * difference(below[c], above[c]);
      }
      fxy[0] = fy[1] - fy[0];
      for (int32_t c = 1; c < pw - 1; ++c) fxy[c] = 0.5 * (fy[c + 1] - fy[c - 1]);
      fxy[pw - 1] = fy[pw - 1] - fy[pw - 2];
      slotRow[slot] = rc;
    };
    auto advance = [&]() {
      above = here;
      here = below;
      ++rc;
      below = rc + 1 < ph ? rows.next(here) : nullptr;
    };
    derivatives();

    T* out = op.d;
    int32_t previousCell = -1;
    for (int32_t y = 0; y < dh; ++y) {
      const int32_t r0 = rowIdx[y];
      const double ty = rowFrac[y];
      const bool newCellRow = r0 != previousCell;
      previousCell = r0;
      while (rc < r0 + 1) {
        advance();
        if (rc >= r0) derivatives();
      }
      if (slotRow[r0 & 1] != r0) {
        // Only when the cell row moved back onto an earlier row, which the tables never do.
        return GP_BAD_ARGUMENT;
      }
      const T* top = above;  // row r0 (rc = r0 + 1)
      const T* bottom = here;
      const int64_t s0 = int64_t(r0 & 1) * pw, s1 = int64_t((r0 + 1) & 1) * pw;
      const double ty2 = ty * ty, ty3 = ty2 * ty;
      double q[4] = {0, 0, 0, 0};
      int32_t previousColumn = -1;
      for (int32_t x = 0; x < dw; ++x) {
        const int32_t c = colIdx[x];
        if (c != previousColumn) {
          previousColumn = c;
          double* B = coef.get() + int64_t(c) * 16;
          if (newCellRow) {
            const double fx[4] = {fxBuf[s0 + c], fxBuf[s0 + c + 1], fxBuf[s1 + c], fxBuf[s1 + c + 1]};
            const double fy[4] = {fyBuf[s0 + c], fyBuf[s0 + c + 1], fyBuf[s1 + c], fyBuf[s1 + c + 1]};
            const double fxy[4] = {fxyBuf[s0 + c], fxyBuf[s0 + c + 1], fxyBuf[s1 + c], fxyBuf[s1 + c + 1]};
            bicubicCoefficients(B, toDouble(top[c]), difference(bottom[c], top[c]),
                                difference(top[c + 1], top[c]), difference(bottom[c + 1], bottom[c]), fx, fy,
                                fxy);
          }
          bicubicColumnPolys(B, ty, ty2, ty3, q);
        }
        out[x] = saturate<T>(bicubicValue(q, colFrac[x]));
      }
      if (y + 1 < dh) out = nextRow(op.dst, out);
    }
    return 0;
  }
};

}  // namespace

const std::array<GPkernel, 10> GPresizeBCKernels = plainFamily10<BicubicKernel>();
