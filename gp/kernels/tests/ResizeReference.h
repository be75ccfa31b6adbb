// Straightforward resizes written from the method descriptions, pixel by pixel, without tables, caches
// or row buffers: what the kernels must reproduce element for element. Images are row-major vectors.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace ref {

// Element (x, y) lies at y * w + x. Neither accessor checks bounds, and px must already hold w * h
// elements before anything is written through at().
template <class T>
struct Image {
  int32_t w = 0, h = 0;
  std::vector<T> px;
  T at(int32_t x, int32_t y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
  T& at(int32_t x, int32_t y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

template <class T>
double dbl(T v) {
  return static_cast<double>(v);
}

// trunc, clamped to the type (floats: rounded to the type).
template <class T>
T clampStore(double v) {
  if constexpr (std::is_floating_point_v<T>) {
    return T(v);
  } else {
    const double lo = double(std::numeric_limits<T>::min()), hi = double(std::numeric_limits<T>::max());
    // NaN has to be caught first: it fails both range comparisons below and would reach the
    // integer cast, which is undefined for it.
    if (std::isnan(v)) return T(0);
    // Truncating before the comparisons keeps fractions just outside the range from counting as
    // overflow: 255.9 is stored as 255 and -0.7 as 0.
    const double t = std::trunc(v);
    if (t < lo) return std::numeric_limits<T>::min();
    if (t > hi) return std::numeric_limits<T>::max();
    return T(int64_t(t));
  }
}

// Nearest neighbour: column floor(x sw / dw), row floor(y sh / dh).
template <class T, class Out, class Map>
void nearest(const Image<T>& s, Image<Out>& d, Map map) {
  // The products are formed in 64 bits so large sizes cannot overflow. For 5 columns to 3, x = 2
  // reads 10 / 3 = 3.
  for (int32_t y = 0; y < d.h; ++y)
    for (int32_t x = 0; x < d.w; ++x)
      d.at(x, y) = map(s.at(int32_t(int64_t(x) * s.w / d.w), int32_t(int64_t(y) * s.h / d.h)));
}

// Bilinear with rounding to the nearest sample (integer samples); returns trunc(v + 0.5) per pixel.
template <class T>
std::vector<int64_t> bilinearRounded(const Image<T>& s, int32_t dw, int32_t dh) {
  std::vector<int64_t> out;
  // The margin is a count of leading destination elements that take the first sample; it shifts
  // the rest by the same amount. Both divisions are integral: enlarging 2 or 3 times gives 1, 4
  // times gives 2, and anything below 2 times gives 0.
  const int32_t mx = (dw / s.w) / 2, my = (dh / s.h) / 2;
  for (int32_t y = 0; y < dh; ++y) {
    int32_t Q = 0, Q2 = 0;
    double u = 0;
    if (y >= my) {
      const double P = double(int64_t(y - my) * s.h) / double(dh);
      // Q is the nearest row and t the signed distance from it, so the blend partner lies below
      // for t > 0 and above otherwise, with a weight of at most one half.
      Q = int32_t(P + 0.5);
      const double t = P - Q;
      if (Q > s.h - 1) Q = s.h - 1;
      if (t > 0) {
        Q2 = Q < s.h - 1 ? Q + 1 : Q;
        u = t;
      } else {
        Q2 = Q > 0 ? Q - 1 : Q;
        u = -t;
      }
    }
    for (int32_t x = 0; x < dw; ++x) {
      int32_t L = 0, N = s.w > 1 ? 1 : 0;
      double w = 0;
      if (x >= mx) {
        const double K = double(int64_t(x - mx) * s.w) / double(dw);
        // The margin keeps K below s.w - 0.5, because dw / s.w is always less than 2 * mx + 2, so
        // L stays within the row. For 4 columns to 7, the last K is 24 / 7 = 3.43 and L is 3.
        L = int32_t(K + 0.5);
        if (K > L) {
          N = L < s.w - 1 ? L + 1 : L;
          w = K - L;
        } else {
          N = L > 0 ? L - 1 : L;
          w = L - K;
        }
      }
      auto h = [&](int32_t r) {
        const double a = dbl(s.at(L, r));
        return w == 0 ? a : a + (dbl(s.at(N, r)) - a) * w;
      };
      const double v = u == 0 ? h(Q) : h(Q) + (h(Q2) - h(Q)) * u;
      // Adding one half and truncating is not symmetric about zero: 2.7 gives 3, but -2.7 gives
      // -2.
      out.push_back(int64_t(std::trunc(v + 0.5)));
    }
  }
  return out;
}

// Bilinear from the sample at or before the position (float and double samples), unrounded.
template <class T>
std::vector<double> bilinearFloor(const Image<T>& s, int32_t dw, int32_t dh) {
  std::vector<double> out;
  const int32_t mx = (dw / s.w) / 2, my = (dh / s.h) / 2;
  for (int32_t y = 0; y < dh; ++y)
    for (int32_t x = 0; x < dw; ++x) {
      int32_t L = 0, N = s.w > 1 ? 1 : 0;
      double w = 0;
      if (x >= mx) {
        const double K = double(int64_t(x - mx) * s.w) / double(dw);
        L = int32_t(K);
        N = L < s.w - 1 ? L + 1 : L;
        w = K - L;
      }
      // There is no shortcut for weight 0 here: an infinite or NaN neighbour still turns the
      // result into NaN, even where its weight is zero.
      auto h = [&](int32_t r) { return dbl(s.at(L, r)) + (dbl(s.at(N, r)) - dbl(s.at(L, r))) * w; };
      if (y < my) {
        out.push_back(h(0));
        continue;
      }
      const double P = double(int64_t(y - my) * s.h) / double(dh);
      const int32_t Q = int32_t(P);
      const int32_t Q2 = Q < s.h - 1 ? Q + 1 : Q;
      const double u = P - Q;
      out.push_back(h(Q) + (h(Q2) - h(Q)) * u);
    }
  return out;
}

// One entry of a quantised axis: M entries over the other size m.
struct QEntry {
  // w counts steps out of the axis quantum Q: sample idx + 1 weighs w and sample idx weighs Q - w.
  int32_t idx, w;
};
// Finds the greatest common divisor by subtraction, which ends only if both sizes are positive. M
// divided by it is the number of distinct fractions along the axis, capped at 64: 6 over 4 gives
// 3, 141 over 128 gives 64.
inline int32_t quantum(int32_t M, int32_t m) {
  int32_t a = M, b = m;
  while (a != b) {
    if (a > b)
      a -= b;
    else
      b -= a;
  }
  const int32_t Q = M / a;
  return Q > 64 ? 64 : Q;
}
inline QEntry qentry(int32_t k, int32_t M, int32_t m) {
  const int32_t Q = quantum(M, m);
  if (m == 1) return {0, 0};
  const int32_t z = (M / m) / 2;
  if (k < z) return {0, 0};
  const int64_t a = int64_t(k - z) * m;
  QEntry e{int32_t(a / M), int32_t((a % M) * Q / M)};
  // The last sample is expressed as full weight on the right neighbour, so idx + 1 stays in range.
  // For M = 6, m = 4 and Q = 3, k = 1 gives {0, 2}, while k = 5 first gives idx 3 and becomes {2,
  // 3}. The m == 1 case has to return earlier, or idx would be -1.
  if (e.idx == m - 1) e = {m - 2, Q};
  return e;
}

// Quantised bilinear of 8- and 16-bit samples: integer results per pixel; shrink-mode pixels that
// gather nothing are reported as `missing`.
template <class T>
std::vector<int64_t> quantised(const Image<T>& s, int32_t dw, int32_t dh, int64_t missing) {
  std::vector<int64_t> out(size_t(dw) * size_t(dh), missing);
  auto S = [&](int32_t x, int32_t y) { return int64_t(s.at(x, y)); };
  // Averaging applies only when both axes shrink. The roles are then swapped: each source pixel
  // looks up the destination pixel it is added to. For 4 columns to 2, Q is 2 and the margin 1, so
  // columns 0, 1 and 2 go to destination 0 and column 3 to destination 1.
  if (dw < s.w && dh < s.h) {
    const int32_t Q = quantum(s.w, dw), Qh = quantum(s.h, dh);
    std::vector<int64_t> sum(out.size(), 0), cnt(out.size(), 0);
    for (int32_t y = 0; y < s.h; ++y) {
      const QEntry ry = qentry(y, s.h, dh);
      int32_t dr = ry.w > Qh / 2 ? ry.idx + 1 : ry.idx;
      dr = dr < 0 ? 0 : (dr > dh - 1 ? dh - 1 : dr);
      for (int32_t x = 0; x < s.w; ++x) {
        const QEntry cx = qentry(x, s.w, dw);
        int32_t dc = cx.w > Q / 2 ? cx.idx + 1 : cx.idx;
        dc = dc < 0 ? 0 : (dc > dw - 1 ? dw - 1 : dc);
        sum[size_t(dr) * dw + dc] += S(x, y);
        cnt[size_t(dr) * dw + dc] += 1;
      }
    }
    // Half the count is added before dividing, so a positive mean is rounded to nearest: sum 10
    // over 4 samples gives 12 / 4 = 3.
    for (size_t i = 0; i < out.size(); ++i)
      if (cnt[i]) out[i] = (sum[i] + (cnt[i] >> 1)) / cnt[i];
    return out;
  }
  const int32_t Q = quantum(dw, s.w), Qh = quantum(dh, s.h), W = Q * Qh;
  const int32_t nx = s.w > 1 ? 1 : 0, ny = s.h > 1 ? 1 : 0;
  for (int32_t y = 0; y < dh; ++y) {
    const QEntry ry = qentry(y, dh, s.h);
    for (int32_t x = 0; x < dw; ++x) {
      const QEntry cx = qentry(x, dw, s.w);
      auto h = [&](int32_t r) { return (Q - cx.w) * S(cx.idx, r) + cx.w * S(cx.idx + nx, r); };
      int64_t v;
      // The separate edge formulas are not mere shortcuts. Division truncates towards zero, so
      // negative sums can differ: with Q = 3, Qh = 2 and h(0) = -4, the first row gives (-4 + 1) /
      // 3 = -1, where the general form would give (-8 + 3) / 6 = 0.
      if (x == 0 && y == 0)
        v = S(0, 0);
      else if (y == 0)
        v = (h(0) + (Q >> 1)) / Q;
      else if (x == 0)
        v = (S(0, ry.idx + ny) * ry.w + S(0, ry.idx) * (Qh - ry.w) + (Qh >> 1)) / Qh;
      else
        v = (ry.w * h(ry.idx + ny) + (Qh - ry.w) * h(ry.idx) + (W >> 1)) / W;
      out[size_t(y) * dw + x] = v;
    }
  }
  return out;
}

// Bicubic Hermite surface; a source of one column or row counts as two identical ones.
template <class T>
std::vector<double> bicubic(const Image<T>& s, int32_t dw, int32_t dh) {
  const int32_t W = s.w < 2 ? 2 : s.w, H = s.h < 2 ? 2 : s.h;
  auto f = [&](int32_t c, int32_t r) { return s.at(c < s.w ? c : s.w - 1, r < s.h ? r : s.h - 1); };
  auto diff = [&](T a, T b) {
    if constexpr (std::is_integral_v<T>)
      return double(int64_t(a) - int64_t(b));
    else
      return double(a) - double(b);
  };
  // Slopes are one-sided differences at the borders and half the difference of the two neighbours
  // inside. fy follows the same rule, and fxy applies it along x to fy.
  auto fx = [&](int32_t c, int32_t r) {
    if (c == 0) return diff(f(1, r), f(0, r));
    if (c == W - 1) return diff(f(W - 1, r), f(W - 2, r));
    return 0.5 * diff(f(c + 1, r), f(c - 1, r));
  };
  auto fy = [&](int32_t c, int32_t r) {
    if (r == 0) return diff(f(c, 1), f(c, 0));
    if (r == H - 1) return diff(f(c, H - 1), f(c, H - 2));
    return 0.5 * diff(f(c, r + 1), f(c, r - 1));
  };
  auto fxy = [&](int32_t c, int32_t r) {
    if (c == 0) return fy(1, r) - fy(0, r);
    if (c == W - 1) return fy(W - 1, r) - fy(W - 2, r);
    return 0.5 * (fy(c + 1, r) - fy(c - 1, r));
  };
  auto entry = [](int32_t k, int32_t src, int32_t dst, int32_t& idx, double& frac) {
    const int32_t margin = (dst / src) / 2;
    if (k < margin) {
      idx = 0;
      frac = 0;
    } else {
      const int64_t a = int64_t(k - margin) * src;
      idx = int32_t(a / dst);
      frac = double(a % dst) / double(dst);
      if (idx == src - 1) {
        idx = src - 2;
        frac = 1.0;
      }
    }
    // A source of one sample reaches this with idx -1 and fraction 1. Index 0 is right for it, and
    // the fraction has no effect because f() supplies two identical samples.
    if (idx < 0) idx = 0;
  };
  std::vector<double> out;
  for (int32_t y = 0; y < dh; ++y) {
    int32_t r;
    double ty;
    entry(y, s.h, dh, r, ty);
    for (int32_t x = 0; x < dw; ++x) {
      int32_t c;
      double tx;
      entry(x, s.w, dw, c, tx);
      const double f00 = dbl(f(c, r));
      const double a01 = diff(f(c, r + 1), f(c, r)), a10 = diff(f(c + 1, r), f(c, r));
      const double a11 = diff(f(c + 1, r + 1), f(c, r + 1));
      // b[4 * i + j] is the coefficient of tx^i * ty^j. G and Hh are the tx^2 coefficient and its
      // y slope at row r + 1, G2 and H2 the same for tx^3. b[10] and b[11] need b[8] and b[9]
      // first, as b[14] and b[15] need b[12] and b[13]. The grouping of the terms matters too,
      // since regrouping can change the last bits and results are compared exactly.
      double b[16];
      b[0] = f00;
      b[1] = fy(c, r);
      b[2] = ((a01 * 3.0 - fy(c, r) * 2.0) - fy(c, r + 1));
      b[3] = ((-a01 * 2.0 + fy(c, r)) + fy(c, r + 1));
      b[4] = fx(c, r);
      b[5] = fxy(c, r);
      b[6] = (((fx(c, r + 1) - fx(c, r)) * 3.0 - fxy(c, r) * 2.0) - fxy(c, r + 1));
      b[7] = (((fx(c, r) - fx(c, r + 1)) * 2.0 + fxy(c, r)) + fxy(c, r + 1));
      b[8] = ((a10 * 3.0 - fx(c, r) * 2.0) - fx(c + 1, r));
      b[9] = (((fy(c + 1, r) - fy(c, r)) * 3.0 - fxy(c, r) * 2.0) - fxy(c + 1, r));
      const double G = ((a11 * 3.0 - fx(c, r + 1) * 2.0) - fx(c + 1, r + 1));
      const double Hh = (((fy(c + 1, r + 1) - fy(c, r + 1)) * 3.0 - fxy(c, r + 1) * 2.0) - fxy(c + 1, r + 1));
      b[10] = (((G * 3.0 - Hh) - b[8] * 3.0) - b[9] * 2.0);
      b[11] = (((b[8] - G) * 2.0 + Hh) + b[9]);
      b[12] = ((-a10 * 2.0 + fx(c, r)) + fx(c + 1, r));
      b[13] = (((fy(c, r) - fy(c + 1, r)) * 2.0 + fxy(c, r)) + fxy(c + 1, r));
      const double G2 = ((-a11 * 2.0 + fx(c + 1, r + 1)) + fx(c, r + 1));
      const double H2 = (((fy(c, r + 1) - fy(c + 1, r + 1)) * 2.0 + fxy(c + 1, r + 1)) + fxy(c, r + 1));
      b[14] = (((G2 * 3.0 - H2) - b[12] * 3.0) - b[13] * 2.0);
      b[15] = (((b[12] - G2) * 2.0 + H2) + b[13]);
      const double ty2 = ty * ty, ty3 = ty2 * ty, tx2 = tx * tx, tx3 = tx2 * tx;
      double q[4];
      for (int k = 0; k < 4; ++k)
        q[k] = ((b[4 * k] + b[4 * k + 1] * ty) + b[4 * k + 2] * ty2) + b[4 * k + 3] * ty3;
      out.push_back(((q[0] + q[1] * tx) + q[2] * tx2) + q[3] * tx3);
    }
  }
  return out;
}

// Natural cubic spline, along x then y; a line of one sample is constant.
template <class T>
std::vector<double> spline(const Image<T>& s, int32_t dw, int32_t dh) {
  // hx and hy are the distances between neighbouring samples measured in destination elements; the
  // second derivatives use the same unit.
  const double hx = double(dw) / double(s.w), hy = double(dh) / double(s.h);
  const double qx = (hx * hx) / 6, kx = -1 / qx, qy = (hy * hy) / 6, ky = -1 / qy;
  // Second derivatives of the rows, in single precision.
  std::vector<std::vector<float>> M(size_t(s.h), std::vector<float>(size_t(s.w), 0.0f));
  if (s.w >= 2)
    for (int32_t r = 0; r < s.h; ++r) {
      const int32_t m = s.w;
      std::vector<float> c(size_t(m), 0.0f);
      std::vector<double> Tt(size_t(m), 0.0);
      for (int32_t i = 1; i <= m - 2; ++i) {
        // Forward elimination of M[i-1] + 4 M[i] + M[i+1] = 6 d / h^2, leaving M[i] = c[i] *
        // M[i+1] + Tt[i] for the backward loop. c and the stored derivatives are rounded to float,
        // while Tt stays double; changing either precision would change the expected values.
        c[i] = float(-1 / (double(c[i - 1]) + 4));
        double d;
        if constexpr (std::is_integral_v<T>)
          d = double((int64_t(s.at(i - 1, r)) - 2 * int64_t(s.at(i, r))) + int64_t(s.at(i + 1, r)));
        else
          d = (double(s.at(i - 1, r)) + double(s.at(i + 1, r))) - (2 * double(s.at(i, r)));
        Tt[i] = ((d * kx) + Tt[i - 1]) * double(c[i]);
      }
      std::vector<float>& Mr = M[size_t(r)];
      // Both ends have zero second derivative. With two samples the forward loop does not run,
      // every derivative is 0 and the curve is a straight line.
      Mr[m - 1] = 0;
      Mr[m - 2] = float(Tt[m - 2]);
      for (int32_t i = m - 3; i >= 0; --i) Mr[i] = float(double(Mr[i + 1]) * double(c[i]) + Tt[i]);
    }
  auto knot = [](int32_t v, int32_t n, double h, int32_t& j, double& A, double& B, double& A3, double& B3) {
    // Needs n >= 2, which both callers ensure. Positions outside the samples extend the nearest
    // segment instead of repeating the end sample: for 4 columns to 8, h is 2 and the margin 1, so
    // x = 0 gives v = -1, j = 0, A = 1.5 and B = -0.5.
    j = int32_t(std::trunc(double(v) / h));
    if (j >= n - 1)
      j = n - 2;
    else if (v < 0)
      j = 0;
    A = ((h * (j + 1)) - v) / h;
    B = (v - (h * j)) / h;
    A3 = ((A * A) * A) - A;
    B3 = ((B * B) * B) - B;
  };
  const int32_t ox = (dw / s.w) / 2, oy = (dh / s.h) / 2;
  std::vector<double> out(size_t(dw) * size_t(dh));
  for (int32_t x = 0; x < dw; ++x) {
    // V holds every source row already resampled at this x; the vertical spline then runs through
    // these values, not through the original samples.
    std::vector<double> V(size_t(s.h));
    for (int32_t r = 0; r < s.h; ++r) {
      if (s.w < 2) {
        V[r] = dbl(s.at(0, r));
        continue;
      }
      int32_t j;
      double A, B, A3, B3;
      knot(x - ox, s.w, hx, j, A, B, A3, B3);
      const std::vector<float>& Mr = M[size_t(r)];
      V[r] = (qx * ((B3 * double(Mr[j + 1])) + (double(Mr[j]) * A3))) +
             ((dbl(s.at(j, r)) * A) + (dbl(s.at(j + 1, r)) * B));
    }
    for (int32_t y = 0; y < dh; ++y) {
      if (s.h < 2) {
        out[size_t(y) * dw + x] = V[0];
        continue;
      }
      const int32_t m = s.h;
      // These derivatives depend on x alone and come out the same for each y. Unlike those of the
      // rows, they are kept in double precision throughout.
      std::vector<double> c(size_t(m), 0.0), Tt(size_t(m), 0.0), N(size_t(m), 0.0);
      for (int32_t i = 1; i <= m - 2; ++i) {
        c[i] = -1 / (c[i - 1] + 4);
        const double d = (V[i - 1] + V[i + 1]) - (2 * V[i]);
        Tt[i] = ((d * ky) + Tt[i - 1]) * c[i];
      }
      N[m - 1] = 0;
      N[m - 2] = Tt[m - 2];
      for (int32_t i = m - 3; i >= 0; --i) N[i] = N[i + 1] * c[i] + Tt[i];
      int32_t i;
      double A, B, A3, B3;
      knot(y - oy, s.h, hy, i, A, B, A3, B3);
      out[size_t(y) * dw + x] = (qy * ((B3 * N[i + 1]) + (N[i] * A3))) + ((B * V[i + 1]) + (A * V[i]));
    }
  }
  return out;
}

}  // namespace ref
