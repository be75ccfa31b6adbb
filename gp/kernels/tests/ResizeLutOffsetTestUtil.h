// Helpers of the offset LUT resize tests: operands, evaluation through the dispatcher, and a plain
// reference implementation of each method (whole-image tables, no caching, written for clarity) that the
// kernels are compared with.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "GPresizeCommon.h"
#include "GPresizeKernels.h"
#include "GPresizeLutOffset.h"
#include "GPtestHarness.h"

namespace lotest {

using GPtest::Array;

// The start runs once per process, but its result is asserted at each call. A failed start thus
// fails the SetUp of each test, and GoogleTest then skips the body.
inline void registerOnce() {
  static const int32_t r = GPstartKernels();
  ASSERT_EQ(r, 0);
}

class LutOffset : public ::testing::Test {
 protected:
  void SetUp() override { registerOnce(); }
  void TearDown() override { GPresize::failScratchAllocation(0); }
};

// Indexed by the values of Method, which reference() also switches on, so the order has to agree
// in all three.
inline const char* kMethods[5] = {"reSizeLutOffsetNN", "reSizeLutOffsetBL", "reSizeLutOffsetBLI",
                                  "reSizeLutOffsetBC", "reSizeLutOffsetCS"};
enum Method { NN = 0, BL = 1, BLI = 2, BC = 3, CS = 4 };

// A source image of a type letter ('s', 'S', 'c', 'C'), rank 2 (h < 0: rank 1), values in storage order.
inline Array source(char letter, int32_t w, int32_t h, const std::vector<int32_t>& v) {
  Array a = h < 0 ? GPtest::make(letter, {w}) : GPtest::make(letter, {w, h});
  const int64_t n = a->elementCount(a->rank);
  for (int64_t i = 0; i < n && i < int64_t(v.size()); ++i) {
    switch (letter) {
      case 's': a->dataShort()[i] = int16_t(v[size_t(i)]); break;
      case 'S': a->dataUShort()[i] = uint16_t(v[size_t(i)]); break;
      case 'c': a->dataChar()[i] = int8_t(v[size_t(i)]); break;
      default: a->dataUChar()[i] = uint8_t(v[size_t(i)]); break;
    }
  }
  return a;
}

// A LUT ('C' or 'L') of the given entries.
inline Array lut(char letter, const std::vector<uint32_t>& entries) {
  Array a = GPtest::make(letter, {int32_t(entries.size())});
  for (size_t i = 0; i < entries.size(); ++i) {
    // A 'C' table keeps the low 8 bits of an entry, so expected values taken from wide entries
    // have to be masked with 0xFF.
    if (letter == 'L') a->dataULong()[i] = entries[i];
    else a->dataUChar()[i] = uint8_t(entries[i]);
  }
  return a;
}
// With these entries in an 'L' table a lookup returns the clamped index itself; a 'C' table wraps
// at 256.
inline std::vector<uint32_t> identity(int32_t n) {
  std::vector<uint32_t> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) v[size_t(i)] = uint32_t(i);
  return v;
}

// Slot 0 is the offset added to the source value. If slot 5 is zero, slots 1 to 4 are the
// inclusive corners x0, y0, x1, y1 of a source region. Otherwise slots 6 and 7 are the size of the
// scaled image, slots 1 and 2 the window's origin in it, and the references do not read slots 3
// and 4.
struct Params {
  int32_t v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  // The whole source, no offset.
  static Params whole(int32_t sw, int32_t sh, int32_t offset = 0) {
    Params p;
    p.v[0] = offset;
    p.v[3] = sw - 1;
    p.v[4] = sh - 1;
    return p;
  }
  static Params region(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t offset = 0) {
    Params p;
    p.v[0] = offset;
    p.v[1] = x0;
    p.v[2] = y0;
    p.v[3] = x1;
    p.v[4] = y1;
    return p;
  }
  static Params scaled(int32_t Wv, int32_t Hv, int32_t sx, int32_t sy, int32_t offset = 0) {
    Params p;
    p.v[0] = offset;
    p.v[1] = sx;
    p.v[2] = sy;
    p.v[5] = 1;
    p.v[6] = Wv;
    p.v[7] = Hv;
    return p;
  }
  Array array() const {
    Array a = GPtest::make('l', {8});
    for (int32_t i = 0; i < 8; ++i) a->dataLong()[i] = v[i];
    return a;
  }
};

inline int32_t run(int32_t method, GParray* lutArray, GParray* src, const Params& p, GParray* dst) {
  Array params = p.array();
  return GPtest::evaluate(kMethods[method], {lutArray, src, params.get()}, dst);
}

// A destination ('C' or 'L') of w x h (h < 0: rank 1) filled with a sentinel.
inline Array destination(char letter, int32_t w, int32_t h, uint32_t sentinel = 0xA5A5A5A5u) {
  Array a = h < 0 ? GPtest::make(letter, {w}) : GPtest::make(letter, {w, h});
  const int64_t n = a->elementCount(a->rank);
  // A 'C' destination gets the low byte, 0xA5 by default. A table entry may have the same value,
  // so a test for unwritten pixels has to keep the sentinel out of its table.
  for (int64_t i = 0; i < n; ++i) {
    if (letter == 'L') a->dataULong()[i] = sentinel;
    else a->dataUChar()[i] = uint8_t(sentinel);
  }
  return a;
}
inline std::vector<uint32_t> pixels(GParray* a) {
  std::vector<uint32_t> out;
  const int64_t n = a->elementCount(a->rank);
  for (int64_t i = 0; i < n; ++i) out.push_back(a->type == GP_TYPE_L ? a->dataULong()[i] : a->dataUChar()[i]);
  return out;
}

// ---------------------------------------------------------------------------------------------------
// Reference implementations. The result is the LUT index of every destination pixel (row by row), or -1
// where the method writes nothing. refGeometry returns false where the kernels refuse the call.

struct RefGeometry {
  int64_t Wv = 0, Hv = 0, sx = 0, sy = 0;
  bool given = false;
  int64_t rw = 0, rh = 0;
};

// Turns both parameter forms into a scaled size and a window origin. The references ignore the
// returned flag, so they may only be given parameters accepted here; others could make them divide
// by zero or index outside their tables.
inline bool refGeometry(const Params& p, int64_t sw, int64_t sh, int64_t dw, int64_t dh, RefGeometry* g) {
  g->given = p.v[5] != 0;
  if (g->given) {
    g->Wv = p.v[6];
    g->Hv = p.v[7];
    g->sx = p.v[1];
    g->sy = p.v[2];
  } else {
    g->rw = int64_t(p.v[3]) - p.v[1] + 1;
    g->rh = int64_t(p.v[4]) - p.v[2] + 1;
    if (g->rw < 1 || g->rh < 1) return false;
    // The region's scale is applied to the whole source, rounding down. For a source 10 wide,
    // region 2 to 6 and a destination 20 wide, rw is 5, Wv is 20 * 10 / 5 = 40 and sx is 20 * 2 /
    // 5 = 8, so the window covers columns 8 to 27.
    g->Wv = dw * sw / g->rw;
    g->Hv = dh * sh / g->rh;
    g->sx = dw * p.v[1] / g->rw;
    g->sy = dh * p.v[2] / g->rh;
  }
  if (sw < 1 || sh < 1) return false;
  return g->Wv >= 1 && g->Hv >= 1 && g->Wv <= INT32_MAX && g->Hv <= INT32_MAX && g->sx >= 0 && g->sy >= 0 &&
         g->sx + dw <= g->Wv && g->sy + dh <= g->Hv;
}

struct Image {
  int32_t w, h;
  std::vector<int32_t> v;  // row by row, widened
  int64_t at(int64_t x, int64_t y) const { return v[size_t(y * w + x)]; }
};

// Needs len >= 1: with an empty table a non-negative index would become -1, the mark of an
// unwritten pixel.
inline int64_t clampIdx(int64_t v, int64_t len) { return v < 0 ? 0 : (v >= len ? len - 1 : v); }

inline std::vector<int64_t> refNN(const Image& s, int32_t dw, int32_t dh, const Params& p, int64_t len) {
  RefGeometry g;
  refGeometry(p, s.w, s.h, dw, dh, &g);
  std::vector<int64_t> out(size_t(dw) * dh, -1), col(static_cast<size_t>(dw));
  // The running product starts at the window's first column, so col holds floor((sx + x) * w /
  // Wv). Three samples scaled to 6 give 0, 0, 1, 1, 2, 2.
  int64_t a = g.sx * s.w;
  for (int32_t x = 0; x < dw; ++x, a += s.w) col[size_t(x)] = a / g.Wv;
  int64_t srcRow = 0, outRow = 0;
  auto write = [&]() {
    for (int32_t x = 0; x < dw; ++x) out[size_t(outRow * dw + x)] = clampIdx(s.at(col[size_t(x)], srcRow) + p.v[0], len);
    ++outRow;
  };
  if (g.sy == 0) write();
  for (int64_t i = 1; i < g.sy + dh; ++i) {
    // The steps add up to floor(i * h / Hv). Rows above the window are stepped through but not
    // written, because srcRow depends on the earlier steps.
    srcRow += (i * s.h) / g.Hv - ((i - 1) * s.h) / g.Hv;
    if (i >= g.sy) write();
  }
  return out;
}

inline std::vector<int64_t> refBL(const Image& s, int32_t dw, int32_t dh, const Params& p, int64_t len) {
  RefGeometry g;
  refGeometry(p, s.w, s.h, dw, dh, &g);
  const int64_t sw = s.w, sh = s.h, n = g.sx + dw;
  // Half the whole-number zoom; positions before it repeat sample 0. Both divisions round down, so
  // a zoom of 5 gives 2 and one below 2 gives 0.
  const int64_t mx = (g.Wv / sw) / 2, my = (g.Hv / sh) / 2;
  std::vector<int64_t> nearest(static_cast<size_t>(n)), neighbour(static_cast<size_t>(n));
  std::vector<double> weight(static_cast<size_t>(n));
  for (int64_t k = 0; k < n && k < mx; ++k) {
    nearest[size_t(k)] = 0;
    neighbour[size_t(k)] = sw == 1 ? 0 : 1;
    weight[size_t(k)] = 0.0;
  }
  uint64_t acc = 0;
  for (int64_t k = mx; k < n; ++k, acc += uint64_t(sw)) {
    const double K = double(acc) / double(g.Wv);
    // L is the nearest sample, and the neighbour lies on K's side of it, so the weight stays
    // within 0.5. For 3 samples scaled to 12, mx is 2: k = 3 has K = 0.25, sample 0, neighbour 1,
    // weight 0.25; k = 4 has K = 0.5, sample 1, neighbour 0, weight 0.5.
    const int64_t L = int64_t(K + 0.5);
    nearest[size_t(k)] = L;
    if (K > double(L)) {
      neighbour[size_t(k)] = L < sw - 1 ? L + 1 : L;
      weight[size_t(k)] = K - double(L);
    } else {
      neighbour[size_t(k)] = L > 0 ? L - 1 : L;
      weight[size_t(k)] = double(L) - K;
    }
  }
  std::vector<int64_t> out(size_t(dw) * dh, -1);
  uint64_t racc = 0;
  for (int64_t j = 0; j < g.sy + dh; ++j) {
    int64_t Q = 0, Q2 = 0;
    double u = 0.0;
    if (j >= my) {
      const double P = double(racc) / double(g.Hv);
      racc += uint64_t(sh);
      Q = int64_t(P + 0.5);
      const double t = P - double(Q);
      if (Q > sh - 1) Q = sh - 1;
      if (t > 0) {
        Q2 = Q < sh - 1 ? Q + 1 : Q;
        u = t;
      } else {
        Q2 = Q > 0 ? Q - 1 : Q;
        u = -t;
      }
    }
    // Skipped only after racc has advanced, since the window's rows continue from that sum.
    if (j < g.sy) continue;
    for (int32_t x = 0; x < dw; ++x) {
      const int64_t k = g.sx + x, L = nearest[size_t(k)], N = neighbour[size_t(k)];
      const double w = weight[size_t(k)];
      double h0 = w == 0.0 ? double(s.at(L, Q)) : double(s.at(L, Q)) + w * (double(s.at(N, Q)) - double(s.at(L, Q)));
      double v = h0;
      if (u != 0.0) {
        const double h1 = double(s.at(L, Q2)) + w * (double(s.at(N, Q2)) - double(s.at(L, Q2)));
        v = h0 + u * (h1 - h0);
      }
      // The offset is added before the truncation, unlike in refBC and refCS. For v = -3.7 and
      // offset 10 this gives 6.8, cut to 6; truncating first would give -3 + 10 = 7.
      const double i = (v + 0.5) + double(p.v[0]);
      out[size_t((j - g.sy) * dw + x)] = clampIdx(int64_t(i), len);
    }
  }
  return out;
}

// Axis table of the quantised bilinear method; a one-sample axis gives (0, 0) everywhere and its second
// sample is the first.
inline int64_t refQuantisedTable(int64_t M, int64_t m, std::vector<int64_t>* idx, std::vector<int64_t>* w) {
  // Greatest common divisor by subtraction, for positive M and m: one of the two ends at 0, so the
  // sum is the divisor. It sets Q, the weight steps per cell: M = 12 and m = 4 give 12 / 4 = 3.
  int64_t a = M, b = m;
  while (a != 0 && b != 0) {
    if (a > b) a -= b;
    else b -= a;
  }
  const int64_t gcd = a + b;
  int64_t Q = M / gcd;
  if (Q > 64) Q = 64;
  idx->assign(size_t(M), 0);
  w->assign(size_t(M), 0);
  const int64_t z = (M / m) / 2;
  int64_t acc = 0;
  for (int64_t k = z; k < M; ++k, acc += m) {
    (*idx)[size_t(k)] = acc / M;
    (*w)[size_t(k)] = (acc % M) * Q / M;
  }
  // Has to return before the next loop, which would turn index 0 into m - 2 = -1.
  if (m == 1) {
    idx->assign(size_t(M), 0);
    w->assign(size_t(M), 0);
    return Q;
  }
  // Positions on the last sample become the end of the cell before it, so that index + 1 stays
  // valid. For M = 12 and m = 4, positions 10 and 11 change from (3, 0) and (3, 1) to (2, 3).
  for (int64_t k = M - 1; k >= 0 && (*idx)[size_t(k)] == m - 1; --k) {
    (*idx)[size_t(k)] = m - 2;
    (*w)[size_t(k)] = Q;
  }
  return Q;
}

inline std::vector<int64_t> refBLI(const Image& s, int32_t dw, int32_t dh, const Params& p, int64_t len) {
  RefGeometry g;
  refGeometry(p, s.w, s.h, dw, dh, &g);
  const int64_t sw = s.w, sh = s.h, off = p.v[0];
  // Averaging needs both axes to shrink; a call that shrinks only one of them interpolates.
  const bool shrink = g.given ? (g.Wv < sw && g.Hv < sh) : (dw < g.rw && dh < g.rh);
  std::vector<int64_t> out(size_t(dw) * dh, -1);
  std::vector<int64_t> ci, cw, ri, rw;
  if (!shrink) {
    const int64_t Q = refQuantisedTable(g.Wv, sw, &ci, &cw);
    const int64_t Qh = refQuantisedTable(g.Hv, sh, &ri, &rw);
    // The four sample weights add up to W, so adding half rounds the quotient. The division drops
    // the fraction before the offset is added.
    const int64_t W = Q * Qh, half = W / 2;
    const int64_t cstep = sw > 1 ? 1 : 0, rstep = sh > 1 ? 1 : 0;
    for (int32_t y = 0; y < dh; ++y) {
      const int64_t r = ri[size_t(g.sy + y)], wy = rw[size_t(g.sy + y)];
      for (int32_t x = 0; x < dw; ++x) {
        const int64_t i = ci[size_t(g.sx + x)], wx = cw[size_t(g.sx + x)];
        const int64_t U = (Q - wx) * s.at(i, r) + wx * s.at(i + cstep, r);
        const int64_t Dn = (Q - wx) * s.at(i, r + rstep) + wx * s.at(i + cstep, r + rstep);
        const int64_t v = (U * (Qh - wy) + Dn * wy + half) / W;
        out[size_t(y * dw + x)] = clampIdx(v + off, len);
      }
    }
    return out;
  }
  // The tables now run from source positions to scaled cells, and a source pixel is added to its
  // nearest cell. For 12 columns shrunk to 4, Q is 3 and weights above 1 move on to the next cell,
  // so columns 0 to 2 fall in cell 0 and 3 to 5 in cell 1.
  const int64_t Q = refQuantisedTable(sw, g.Wv, &ci, &cw);
  const int64_t Qh = refQuantisedTable(sh, g.Hv, &ri, &rw);
  // A cell that receives no pixel keeps count 0 and stays -1. The mean is rounded by half the
  // count: three values with sum 11 give (11 + 1) / 3 = 4.
  std::vector<int64_t> sum(size_t(dw) * dh, 0), count(size_t(dw) * dh, 0);
  for (int64_t r = 0; r < sh; ++r) {
    int64_t dr = rw[size_t(r)] > Qh / 2 ? ri[size_t(r)] + 1 : ri[size_t(r)];
    if (dr > g.Hv - 1) dr = g.Hv - 1;
    for (int64_t c = 0; c < sw; ++c) {
      int64_t dc = cw[size_t(c)] > Q / 2 ? ci[size_t(c)] + 1 : ci[size_t(c)];
      if (dc > g.Wv - 1) dc = g.Wv - 1;
      const int64_t x = dc - g.sx, y = dr - g.sy;
      if (x < 0 || x >= dw || y < 0 || y >= dh) continue;
      sum[size_t(y * dw + x)] += s.at(c, r);
      count[size_t(y * dw + x)] += 1;
    }
  }
  for (size_t i = 0; i < out.size(); ++i)
    if (count[i]) out[i] = clampIdx((sum[i] + (count[i] >> 1)) / count[i] + off, len);
  return out;
}

// Bicubic: whole tables, derivatives of the whole image, every pixel evaluated from its cell directly. A
// one-sample axis is read as two identical samples.
inline std::vector<int64_t> refBC(const Image& src, int32_t dw, int32_t dh, const Params& p, int64_t len) {
  RefGeometry g;
  refGeometry(p, src.w, src.h, dw, dh, &g);
  // Two samples per axis are the minimum for the n - 2 in table and for the one-sided differences
  // at the borders.
  Image s{src.w < 2 ? 2 : src.w, src.h < 2 ? 2 : src.h, {}};
  for (int32_t y = 0; y < s.h; ++y)
    for (int32_t x = 0; x < s.w; ++x) s.v.push_back(int32_t(src.at(x < src.w ? x : src.w - 1, y < src.h ? y : src.h - 1)));
  auto table = [](int64_t n, int64_t scaled, std::vector<int64_t>* idx, std::vector<double>* frac) {
    idx->assign(size_t(scaled), 0);
    frac->assign(size_t(scaled), 0.0);
    const int64_t h = (scaled / n) / 2;
    int64_t a = 0;
    for (int64_t k = h; k < scaled; ++k, a += n) {
      (*idx)[size_t(k)] = a / scaled;
      (*frac)[size_t(k)] = double(a % scaled) / double(scaled);
    }
    for (int64_t k = scaled - 1; k >= 0 && (*idx)[size_t(k)] == n - 1; --k) {
      (*idx)[size_t(k)] = n - 2;
      (*frac)[size_t(k)] = 1.0;
    }
  };
  std::vector<int64_t> ci, ri;
  std::vector<double> cf, rf;
  table(s.w, g.Wv, &ci, &cf);
  table(s.h, g.Hv, &ri, &rf);
  // The shift rounds the halved difference down: -3 gives -2, where dividing by 2 would give -1.
  // fxy multiplies by 0.5 instead and keeps the half.
  auto fx = [&](int64_t x, int64_t y) -> double {
    if (x == 0) return double(s.at(1, y) - s.at(0, y));
    if (x == s.w - 1) return double(s.at(x, y) - s.at(x - 1, y));
    return double((s.at(x + 1, y) - s.at(x - 1, y)) >> 1);
  };
  auto fy = [&](int64_t x, int64_t y) -> double {
    if (y == 0) return double(s.at(x, 1) - s.at(x, 0));
    if (y == s.h - 1) return double(s.at(x, y) - s.at(x, y - 1));
    return double((s.at(x, y + 1) - s.at(x, y - 1)) >> 1);
  };
  auto fxy = [&](int64_t x, int64_t y) -> double {
    if (x == 0) return fy(1, y) - fy(0, y);
    if (x == s.w - 1) return fy(x, y) - fy(x - 1, y);
    return (fy(x + 1, y) - fy(x - 1, y)) * 0.5;
  };
  std::vector<int64_t> out(size_t(dw) * dh, -1);
  for (int32_t y = 0; y < dh; ++y) {
    const int64_t r = ri[size_t(g.sy + y)];
    const double ty = rf[size_t(g.sy + y)];
    for (int32_t x = 0; x < dw; ++x) {
      const int64_t c = ci[size_t(g.sx + x)];
      const double tx = cf[size_t(g.sx + x)];
      // F holds the cubic's coefficients along x for the values on the cell's two rows, G those
      // for the y slopes. B joins them along y: B[4 * k + l] belongs to tx^k * ty^l. With f0 = 0,
      // f1 = 8 and both slopes 8, F is 0, 8, 0, 0, a straight line.
      double F[2][4], G[2][4], B[16];
      for (int64_t j = 0; j < 2; ++j) {
        const double f0 = double(s.at(c, r + j)), f1 = double(s.at(c + 1, r + j));
        const double x0 = fx(c, r + j), x1 = fx(c + 1, r + j);
        const double y0 = fy(c, r + j), y1 = fy(c + 1, r + j);
        const double xy0 = fxy(c, r + j), xy1 = fxy(c + 1, r + j);
        F[j][0] = f0;
        F[j][1] = x0;
        F[j][2] = 3.0 * (f1 - f0) - 2.0 * x0 - x1;
        F[j][3] = 2.0 * (f0 - f1) + x0 + x1;
        G[j][0] = y0;
        G[j][1] = xy0;
        G[j][2] = 3.0 * (y1 - y0) - 2.0 * xy0 - xy1;
        G[j][3] = 2.0 * (y0 - y1) + xy0 + xy1;
      }
      for (int k = 0; k < 4; ++k) {
        B[4 * k] = F[0][k];
        B[4 * k + 1] = G[0][k];
        B[4 * k + 2] = 3.0 * (F[1][k] - F[0][k]) - 2.0 * G[0][k] - G[1][k];
        B[4 * k + 3] = 2.0 * (F[0][k] - F[1][k]) + G[0][k] + G[1][k];
      }
      const double ty2 = ty * ty, ty3 = ty2 * ty, tx2 = tx * tx, tx3 = tx2 * tx;
      double q[4];
      // The order of these sums matters: another grouping can differ in the last bit and so change
      // the truncated index.
      for (int k = 0; k < 4; ++k) q[k] = ((B[4 * k] + B[4 * k + 1] * ty) + B[4 * k + 2] * ty2) + B[4 * k + 3] * ty3;
      const double v = ((q[0] + q[1] * tx) + q[2] * tx2) + q[3] * tx3;
      out[size_t(y * dw + x)] = clampIdx(int64_t(v + 0.5) + p.v[0], len);
    }
  }
  return out;
}

// Cubic spline. A one-sample axis is constant along that axis.
inline std::vector<int64_t> refCS(const Image& s, int32_t dw, int32_t dh, const Params& p, int64_t len) {
  RefGeometry g;
  refGeometry(p, s.w, s.h, dw, dh, &g);
  const int64_t Ws = s.w, Hs = s.h;
  const double hx = double(g.Wv) / double(Ws), hy = double(g.Hv) / double(Hs);
  const double qx = (hx * hx) / 6, kx = -1 / qx, qy = (hy * hy) / 6, ky = -1 / qy;
  // Second derivatives along x, rounded to float, while the column solve below stays in double.
  // Changing either precision can change a truncated index.
  std::vector<float> M(size_t(Ws * Hs), 0.0f);
  std::vector<double> T(size_t(std::max(Ws, Hs)), 0.0);
  if (Ws >= 2) {
    for (int64_t r = 0; r < Hs; ++r) {
      // The row first holds elimination factors, which the backward loop overwrites with the
      // solution of M[i-1] + 4 * M[i] + M[i+1] = 6 * d / (hx * hx), both ends 0. For samples 0, 6,
      // 0 and hx = 1, d is -12, kx is -6 and c[1] is -0.25, so the middle value is 72 * -0.25 =
      // -18.
      float* c = &M[size_t(r * Ws)];
      c[0] = 0.0f;
      T[0] = 0.0;
      for (int64_t i = 1; i <= Ws - 2; ++i) {
        c[i] = float(-1.0 / (double(c[i - 1]) + 4.0));
        const double d = double((s.at(i - 1, r) - 2 * s.at(i, r)) + s.at(i + 1, r));
        T[size_t(i)] = ((d * kx) + T[size_t(i - 1)]) * double(c[i]);
      }
      c[Ws - 1] = 0.0f;
      c[Ws - 2] = float(T[size_t(Ws - 2)]);
      for (int64_t i = Ws - 3; i >= 0; --i) c[i] = float((double(c[i + 1]) * double(c[i])) + T[size_t(i)]);
    }
  }
  // Finds the cell and weights of position v; n has to be at least 2. Positions beyond the samples
  // use the first or last cell and extrapolate, as A and B are not clamped: h = 4 and v = -2 give
  // j = 0, A = 1.5, B = -0.5.
  auto knot = [](int64_t v, int64_t n, double h, double* A, double* B, double* A3, double* B3) {
    int64_t j = int64_t(double(v) / h);
    if (j >= n - 1) j = n - 2;
    else if (v < 0) j = 0;
    *A = ((h * double(j + 1)) - double(v)) / h;
    *B = (double(v) - (h * double(j))) / h;
    *A3 = ((*A * *A) * *A) - *A;
    *B3 = ((*B * *B) * *B) - *B;
    return j;
  };
  // Where refBL repeats the first sample for the leading positions, this shift makes them negative
  // and knot extrapolates.
  const int64_t ox = (g.Wv / Ws) / 2, oy = (g.Hv / Hs) / 2;
  std::vector<int64_t> out(size_t(dw) * dh, -1);
  std::vector<double> V(static_cast<size_t>(Hs)), N(static_cast<size_t>(Hs)), c(static_cast<size_t>(Hs));
  for (int32_t x = 0; x < dw; ++x) {
    if (Ws >= 2) {
      double A, B, A3, B3;
      const int64_t j = knot(g.sx + x - ox, Ws, hx, &A, &B, &A3, &B3);
      for (int64_t r = 0; r < Hs; ++r) {
        const float* Mr = &M[size_t(r * Ws)];
        // V gathers the row splines' values at this one x; a second spline is then solved along y
        // through that column.
        V[size_t(r)] = (qx * ((B3 * double(Mr[j + 1])) + (double(Mr[j]) * A3))) +
                       ((double(s.at(j, r)) * A) + (double(s.at(j + 1, r)) * B));
      }
    } else {
      for (int64_t r = 0; r < Hs; ++r) V[size_t(r)] = double(s.at(0, r));
    }
    if (Hs < 2) {
      for (int32_t y = 0; y < dh; ++y) out[size_t(y * dw + x)] = clampIdx(int64_t(V[0]) + p.v[0], len);
      continue;
    }
    c[0] = 0.0;
    T[0] = 0.0;
    for (int64_t i = 1; i <= Hs - 2; ++i) {
      c[size_t(i)] = -1 / (c[size_t(i - 1)] + 4);
      const double d = (V[size_t(i - 1)] + V[size_t(i + 1)]) - (2 * V[size_t(i)]);
      T[size_t(i)] = ((d * ky) + T[size_t(i - 1)]) * c[size_t(i)];
    }
    N[size_t(Hs - 1)] = 0.0;
    N[size_t(Hs - 2)] = T[size_t(Hs - 2)];
    for (int64_t i = Hs - 3; i >= 0; --i) N[size_t(i)] = (N[size_t(i + 1)] * c[size_t(i)]) + T[size_t(i)];
    for (int32_t y = 0; y < dh; ++y) {
      double A, B, A3, B3;
      const int64_t i = knot(g.sy + y - oy, Hs, hy, &A, &B, &A3, &B3);
      const double v = (qy * ((B3 * N[size_t(i + 1)]) + (N[size_t(i)] * A3))) + ((B * V[size_t(i + 1)]) + (A * V[size_t(i)]));
      // No half is added, so the value is cut towards zero before the offset: 7.9 counts as 7 and
      // -3.7 as -3.
      out[size_t(y * dw + x)] = clampIdx(int64_t(v) + p.v[0], len);
    }
  }
  return out;
}

// Returns table indices, not pixels: the caller looks them up in its own entries. A method number
// outside the named cases falls to refCS.
inline std::vector<int64_t> reference(int32_t method, const Image& s, int32_t dw, int32_t dh, const Params& p,
                                      int64_t len) {
  switch (method) {
    case NN: return refNN(s, dw, dh, p, len);
    case BL: return refBL(s, dw, dh, p, len);
    case BLI: return refBLI(s, dw, dh, p, len);
    case BC: return refBC(s, dw, dh, p, len);
    default: return refCS(s, dw, dh, p, len);
  }
}

}  // namespace lotest
