// Cubic spline resize ("reSizeCS"): natural interpolating splines, separable and along x first. The
// second derivatives of every source row are solved once (kept in single precision); each destination
// column interpolates the rows at its position, solves a spline along y over those values and samples it
// at every destination row. Results saturate to the element type.
#include "GPresizeCommon.h"
#include "GPresizeKernels.h"

namespace {

using namespace GPresize;

template <int32_t Code>
struct SplineKernel {
  using T = GPelementType<Code>;

  // Exact second difference (y[i-1] - 2 y[i]) + y[i+1] of a row.
  static double secondDifference(const T* y, int32_t i) {
    if constexpr (isInteger<T>)
      return static_cast<double>((int64_t(y[i - 1]) - 2 * int64_t(y[i])) + int64_t(y[i + 1]));
    else
      return (static_cast<double>(y[i - 1]) + static_cast<double>(y[i + 1])) -
             (2.0 * static_cast<double>(y[i]));
  }

  static int32_t run(GPnode* node) {
    PlainOperands<Code> op;
    if (int32_t r = op.fetch(node)) return r;
    if (op.empty()) return op.emptyStatus();
    ContiguousRows rows;
    if (int32_t r = op.gather(rows)) return rows.end(r);
    return rows.end(resample(op));
  }

  static int32_t resample(PlainOperands<Code>& op) {
    const int32_t Ws = op.sw, Hs = op.sh, Wd = op.dw, Hd = op.dh;
    const double hx = double(Wd) / double(Ws), hy = double(Hd) / double(Hs);
    const SplineScale sx = splineScale(hx), sy = splineScale(hy);

    Scratch<float> second;
    Scratch<double> elimination, column, columnSecond, rowWeights;
    Scratch<const T*> srcRows;
    Scratch<T*> dstRows;
    Scratch<int32_t> rowKnots;
    const int32_t longest = Ws > Hs ? Ws : Hs;
    if (!second.allocate(int64_t(Ws) * Hs) || !elimination.allocate(longest - 1) || !srcRows.allocate(Hs))
      return GP_NO_MEMORY;

    // Pass 1: the rows.
    const T* row = op.s;
    for (int32_t r = 0; r < Hs; ++r) {
      srcRows[r] = row;
      float* M = second.get() + int64_t(r) * Ws;
      if (Ws >= 2)
        splineSolveFloat(M, elimination.get(), Ws, sx.k,
                         [row](int32_t i) { return secondDifference(row, i); });
      else
        M[0] = 0.0f;
      if (r + 1 < Hs) row = nextRow(op.src, const_cast<T*>(row));
    }

    if (!column.allocate(Hs) || !columnSecond.allocate(Hs) || !rowWeights.allocate(4 * int64_t(Hd)) ||
        !rowKnots.allocate(Hd) || !dstRows.allocate(Hd))
      return GP_NO_MEMORY;

    // Pass 2: knots and weights of the destination rows.
    const int32_t oy = (Hd / Hs) / 2;
    for (int32_t y = 0; y < Hd; ++y) {
      const SplineKnot k = splineKnot(y - oy, Hs, hy);
      rowKnots[y] = k.j;
      double* w = rowWeights.get() + 4 * int64_t(y);
      w[0] = k.A;
      w[1] = k.B;
      w[2] = k.A3;
      w[3] = k.B3;
    }
    T* out = op.d;
    for (int32_t y = 0; y < Hd; ++y) {
      dstRows[y] = out;
      if (y + 1 < Hd) out = nextRow(op.dst, out);
    }

    // Pass 3: the columns.
    const int32_t ox = (Wd / Ws) / 2;
    double* V = column.get();
    double* N = columnSecond.get();
    for (int32_t x = 0; x < Wd; ++x) {
      if (Ws >= 2) {
        const SplineKnot k = splineKnot(x - ox, Ws, hx);
        const int32_t j = k.j;
        for (int32_t r = 0; r < Hs; ++r) {
          const float* M = second.get() + int64_t(r) * Ws;
          const T* yr = srcRows[r];
          V[r] = (sx.q * ((k.B3 * double(M[j + 1])) + (double(M[j]) * k.A3))) +
                 ((toDouble(yr[j]) * k.A) + (toDouble(yr[j + 1]) * k.B));
        }
      } else {
        for (int32_t r = 0; r < Hs; ++r) V[r] = toDouble(srcRows[r][0]);
      }
      if (Hs >= 2) {
        splineSolveDouble(N, elimination.get(), V, Hs, sy.k);
        for (int32_t y = 0; y < Hd; ++y) {
          const int32_t i = rowKnots[y];
          const double* w = rowWeights.get() + 4 * int64_t(y);
          const double s = (sy.q * ((w[3] * N[i + 1]) + (N[i] * w[2]))) + ((w[1] * V[i + 1]) + (w[0] * V[i]));
          dstRows[y][x] = saturate<T>(s);
        }
      } else {
        const T v = saturate<T>(V[0]);
        for (int32_t y = 0; y < Hd; ++y) dstRows[y][x] = v;
      }
    }
    return 0;
  }
};

}  // namespace

const std::array<GPkernel, 10> GPresizeCSKernels = plainFamily10<SplineKernel>();
