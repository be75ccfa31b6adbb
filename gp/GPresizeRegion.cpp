// The window resizes: "reSizeFrameNN" (nearest neighbour from a window of the scaled source, every type)
// and "reSizeSubBLI" (area averaging while shrinking, 8-bit grey and 32-bit 0x00RRGGBB).
//
// Both read the parameter vector P (signed 32-bit): P[0], P[1] the first column and row of a region or
// the window origin X0, Y0; P[2], P[3] the last column and row of the region; P[4] 0 for the region form,
// else the scaled form with the scaled size VW = P[5], VH = P[6].
#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>
#include <new>
#include <vector>

#include "GPfamilies.h"
#include "GPgeometry.h"

namespace {

using namespace gp_geometry;

struct Window {
  int64_t vw, vh, x0, y0;
};

// The scaled size and window origin; false for parameters that describe no scaled image.
bool windowOf(const int32_t* p, int64_t sw, int64_t sh, int64_t dw, int64_t dh, Window* w) {
  if (p[4] != 0) {
    *w = {p[5], p[6], p[0], p[1]};
  } else {
    const int64_t rw = int64_t(p[2]) - p[0] + 1, rh = int64_t(p[3]) - p[1] + 1;
    if (rw <= 0 || rh <= 0) return false;
    *w = {sw * dw / rw, sh * dh / rh, int64_t(p[0]) * dw / rw, int64_t(p[1]) * dh / rh};
  }
  return w->vw > 0 && w->vh > 0;
}

// The parameter vector's values; null when it holds fewer than seven.
const int32_t* parameters(GParray* par) {
  if (!par || par->elementCount(par->rank) < 7 || par->layoutRank() < 1) return nullptr;
  return par->dataLong();
}

template <int32_t Code>
int32_t frameNNKernel(GPnode* node) {
  using T = GPelementType<Code>;
  GParray* src = GPinputArray(node, 0);
  GParray* par = GPinputArray(node, 1);
  if (!src) return GP_NO_INPUT;
  GParray* dst = GPoutputArray(node, 0);
  if (!dst) return GP_NO_OUTPUT;
  if (!src->typedData<T>() || !dst->typedData<T>()) return GP_NO_MEMORY;
  if (src->rank > 2 || dst->rank > 2) return GP_BAD_RANK;
  const int32_t* p = parameters(par);
  if (!p) return par ? GP_SHAPE : GP_NO_INPUT;
  const int64_t sw = width(src), sh = height(src), dw = width(dst), dh = height(dst);
  Window win;
  if (!windowOf(p, sw, sh, dw, dh, &win)) return GP_BAD_ARGUMENT;

  WorkPair w;
  if (int32_t r = w.prepare(src, dst, true)) return r;
  std::vector<int64_t> col;
  std::vector<T*> sr, dr;
  try {
    col.resize(size_t(dw));
  } catch (const std::bad_alloc&) {
    return GP_NO_MEMORY;
  }
  if (!rowTable(w.src, w.src->typedData<T>(), sr) || !rowTable(w.dst, w.dst->typedData<T>(), dr))
    return GP_NO_MEMORY;
  // A window reaching outside the scaled image repeats the edge columns and rows.
  auto clampTo = [](int64_t v, int64_t n) { return v < 0 ? 0 : (v >= n ? n - 1 : v); };
  int64_t run = win.x0 * sw;
  for (int64_t j = 0; j < dw; ++j, run += sw) col[size_t(j)] = clampTo(run >= 0 ? run / win.vw : -1, sw);
  for (int64_t k = 0; k < dh; ++k) {
    const int64_t v = (win.y0 + k) * sh;
    const T* s = sr[size_t(clampTo(v >= 0 ? v / win.vh : -1, sh))];
    T* d = dr[size_t(k)];
    for (int64_t j = 0; j < dw; ++j) d[j] = s[col[size_t(j)]];
  }
  return w.finish(0);
}

// For each source column (row) s = 0..n-1, the scaled column (row) it is averaged into, m scaled ones.
std::vector<int64_t> assignment(int64_t n, int64_t m) {
  const int64_t q = std::min<int64_t>(n / std::gcd(n, m), 64);
  const int64_t h = (n / m) / 2;
  std::vector<int64_t> index(static_cast<size_t>(n)), weight(static_cast<size_t>(n));
  for (int64_t s = 0; s < n; ++s) {
    if (s < h) continue;
    const int64_t t = (s - h) * m;
    index[size_t(s)] = t / n;
    weight[size_t(s)] = ((t % n) * q) / n;
  }
  for (int64_t s = n - 1; s >= 0 && index[size_t(s)] == m - 1; --s) {
    index[size_t(s)] = m - 2;
    weight[size_t(s)] = q;
  }
  for (int64_t s = 0; s < n; ++s) index[size_t(s)] += weight[size_t(s)] > q / 2 ? 1 : 0;
  return index;
}

template <class T, int Channels>
int32_t subBLI(GParray* src, GParray* dst, const int32_t* p) {
  const int64_t sw = width(src), sh = height(src), dw = width(dst), dh = height(dst);
  Window win;
  if (!windowOf(p, sw, sh, dw, dh, &win)) return GP_BAD_ARGUMENT;
  // The quantised tables need two scaled columns and rows at least.
  if (win.vw < 2 || win.vh < 2) return GP_BAD_ARGUMENT;

  WorkPair w;
  if (int32_t r = w.prepare(src, dst, true)) return r;
  std::vector<int64_t> cols, rows;
  std::vector<uint64_t> sums;
  std::vector<uint32_t> counts;
  std::vector<T*> sr, dr;
  try {
    cols = assignment(sw, win.vw);
    rows = (win.vw == win.vh && sw == sh) ? cols : assignment(sh, win.vh);
    sums.assign(size_t(dw) * Channels, 0);
    counts.assign(size_t(dw), 0);
  } catch (const std::bad_alloc&) {
    return GP_NO_MEMORY;
  }
  if (!rowTable(w.src, w.src->typedData<T>(), sr) || !rowTable(w.dst, w.dst->typedData<T>(), dr))
    return GP_NO_MEMORY;

  auto flush = [&](int64_t scaledRow) {
    const int64_t k = scaledRow - win.y0;
    if (k >= 0 && k < dh) {
      T* d = dr[size_t(k)];
      for (int64_t j = 0; j < dw; ++j) {
        const uint64_t c = counts[size_t(j)];
        if (c == 0) continue;
        uint64_t v[3] = {};
        for (int ch = 0; ch < Channels; ++ch) v[ch] = (sums[size_t(j) * Channels + ch] + c / 2) / c;
        if constexpr (Channels == 1) d[j] = static_cast<T>(v[0]);
        else d[j] = static_cast<T>((v[0] << 16) | (v[1] << 8) | v[2]);
      }
    }
    std::fill(sums.begin(), sums.end(), 0);
    std::fill(counts.begin(), counts.end(), 0);
  };

  int64_t current = -1;
  for (int64_t y = 0; y < sh; ++y) {
    const int64_t scaled = rows[size_t(y)];
    if (scaled != current) {
      if (current >= 0) flush(current);
      current = scaled;
    }
    const int64_t k = scaled - win.y0;
    if (k < 0 || k >= dh) continue;
    const T* s = sr[size_t(y)];
    for (int64_t x = 0; x < sw; ++x) {
      const int64_t j = cols[size_t(x)] - win.x0;
      if (j < 0 || j >= dw) continue;
      const uint32_t v = s[x];
      if constexpr (Channels == 1) {
        sums[size_t(j)] += v;
      } else {
        sums[size_t(j) * 3] += (v >> 16) & 0xFF;
        sums[size_t(j) * 3 + 1] += (v >> 8) & 0xFF;
        sums[size_t(j) * 3 + 2] += v & 0xFF;
      }
      ++counts[size_t(j)];
    }
  }
  if (current >= 0) flush(current);
  return w.finish(0);
}

// Kernel of (source, parameters, destination) types; mixed grey and colour operands are refused.
template <int32_t S, int32_t D>
int32_t subBLIKernel(GPnode* node) {
  GParray* src = GPinputArray(node, 0);
  GParray* par = GPinputArray(node, 1);
  if (!src) return GP_NO_INPUT;
  GParray* dst = GPoutputArray(node, 0);
  if (!dst) return GP_NO_OUTPUT;
  if constexpr (S != D) {
    return GP_BAD_RANK;
  } else {
    using T = GPelementType<S>;
    const int32_t* p = parameters(par);
    if (!p || !src->typedData<T>() || !dst->typedData<T>()) return par && !p ? GP_SHAPE : GP_NO_MEMORY;
    if (src->rank > 2 || dst->rank > 2) return GP_BAD_RANK;
    return subBLI<T, S == GP_TYPE_C ? 1 : 3>(src, dst, p);
  }
}

template <size_t... I>
constexpr GPkernelSlots<sizeof...(I)> frameNNTable(std::index_sequence<I...>) {
  return {{&frameNNKernel<GP_TABLE_TYPES_11[I]>...}};
}

}  // namespace

constinit GPkernelSlots<11> GPreSizeFrameNNKernels = frameNNTable(std::make_index_sequence<11>{});
// Order (source, destination): (C, C), (C, L), (L, C), (L, L).
constinit GPkernelSlots<4> GPreSizeSubBLIKernels = {{&subBLIKernel<GP_TYPE_C, GP_TYPE_C>,
                                                    &subBLIKernel<GP_TYPE_C, GP_TYPE_L>,
                                                    &subBLIKernel<GP_TYPE_L, GP_TYPE_C>,
                                                    &subBLIKernel<GP_TYPE_L, GP_TYPE_L>}};
