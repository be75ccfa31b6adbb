// Every method, every element type, every pair of sizes from 1 to 40 on each axis: the kernels match the
// pixel-by-pixel reference, write every element they must (two different sentinels give the same
// result) and, under the sanitizers, touch nothing outside their arrays.
#include <functional>
#include <optional>

#include "ResizeReference.h"
#include "ResizeTestUtil.h"

namespace {

using namespace rtest;

enum class Method { NN, BL, BLI, BC, CS };

const char* opName(Method m) {
  switch (m) {
    case Method::NN:
      return "reSizeNN";
    case Method::BL:
      return "reSizeBL";
    case Method::BLI:
      return "reSizeBLI";
    case Method::BC:
      return "reSizeBC";
    default:
      return "reSizeCS";
  }
}
// Only NN, BL and BLI have a table variant here, and BC or CS would fall through to reSizeLutBLI,
// so the table sweeps must not be given them.
const char* lutOpName(Method m) {
  return m == Method::NN ? "reSizeLutNN" : m == Method::BL ? "reSizeLutBL" : "reSizeLutBLI";
}

// A xorshift generator with a fixed seed: each sweep makes its own, so a failing size fails again
// with the same pixels on the next run. The state must start nonzero, since zero would only ever
// produce zero.
struct Rng {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
};

template <class T>
T sample(Rng& r) {
  if constexpr (std::is_same_v<T, GPcomplex>) {
    // Real parts run from -125 to 125 in steps of 1/8 and imaginary parts from -250 to 250 in
    // steps of 1/4. All are exact in binary, so the inputs carry no rounding error of their own.
    return GPcomplex(double(int64_t(r.next() % 2001) - 1000) / 8,
                     double(int64_t(r.next() % 2001) - 1000) / 4);
  } else if constexpr (std::is_floating_point_v<T>) {
    // Multiples of 1/64 between -1562.5 and 1562.5, exact even in a float and never NaN, which
    // would break the equality test in the sweeps.
    return T(double(int64_t(r.next() % 200001) - 100000) / 64);
  } else {
    // Anywhere in the type's range: steep steps, so interpolation overshoots often.
    return static_cast<T>(r.next());
  }
}

// Calls f(sw, sh, dw, dh) for all sizes 1..40 of one axis, the other axis taken from a small set.
void forEachSize(const std::function<void(int32_t, int32_t, int32_t, int32_t)>& f) {
  const std::pair<int32_t, int32_t> others[] = {{1, 1}, {2, 5}, {5, 2}, {7, 3}, {3, 7}, {4, 4}};
  for (int32_t s = 1; s <= 40; ++s)
    for (int32_t d = 1; d <= 40; ++d) {
      // The index amounts to (d - s) mod 6: s = 2, d = 1 gives 83 % 6 = 5, the pair {4, 4}. Equal
      // sizes always land on {1, 1}, as 42 * s is a multiple of 6.
      const auto o = others[size_t((s * 41 + d) % 6)];
      // The pair is used once for the rows and once for the columns, so a sweep visits 2 * 40 * 40
      // = 3200 shapes.
      f(s, o.first, d, o.second);
      f(o.first, s, o.second, d);
    }
}

template <class T>
ref::Image<T> randomImage(Rng& r, int32_t w, int32_t h) {
  ref::Image<T> img{w, h, {}};
  for (int32_t i = 0; i < w * h; ++i) img.px.push_back(sample<T>(r));
  return img;
}

template <class T>
Array toArray(char letter, const ref::Image<T>& img) {
  Array a = GPtest::make(letter, {img.w, img.h});
  T* p = a->typedData<T>();
  for (size_t i = 0; i < img.px.size(); ++i) p[i] = img.px[i];
  return a;
}

// Gives one entry per destination element, in storage order. An empty optional marks an element
// the kernel must leave alone; the sweeps then expect to find the sentinel there.
template <class T>
std::vector<std::optional<T>> expectedPlain(Method m, const ref::Image<T>& s, int32_t dw, int32_t dh) {
  std::vector<std::optional<T>> e;
  if (m == Method::NN) {
    ref::Image<T> d{dw, dh, std::vector<T>(size_t(dw) * dh)};
    ref::nearest(s, d, [](T v) { return v; });
    for (T v : d.px) e.push_back(v);
    return e;
  }
  // Complex pixels are interpolated as two separate real images and joined again. This branch does
  // not look at m, so it is only right for BL and BLI; ALL10 keeps complex out of the BC and CS
  // sweeps.
  if constexpr (std::is_same_v<T, GPcomplex>) {
    ref::Image<double> re{s.w, s.h, {}}, im{s.w, s.h, {}};
    for (const GPcomplex& z : s.px) {
      re.px.push_back(z.real());
      im.px.push_back(z.imag());
    }
    const auto a = ref::bilinearFloor(re, dw, dh), b = ref::bilinearFloor(im, dw, dh);
    for (size_t i = 0; i < a.size(); ++i) e.push_back(GPcomplex(a[i], b[i]));
    return e;
  } else {
    // Only integers of at most 16 bits have a quantised result of their own. For wider integers
    // and floating types BLI is held to the same values as BL.
    constexpr bool small = std::is_integral_v<T> && sizeof(T) <= 2;
    if (m == Method::BLI && small) {
      // INT64_MIN can serve as the "not written" marker because no value of a type this small can
      // equal it.
      for (int64_t v : ref::quantised(s, dw, dh, INT64_MIN))
        e.push_back(v == INT64_MIN ? std::optional<T>() : std::optional<T>(static_cast<T>(v)));
    } else if (m == Method::BL || m == Method::BLI) {
      if constexpr (std::is_integral_v<T>)
        for (int64_t k : ref::bilinearRounded(s, dw, dh)) e.push_back(static_cast<T>(k));
      else
        for (double v : ref::bilinearFloor(s, dw, dh)) e.push_back(static_cast<T>(v));
    } else if (m == Method::BC) {
      for (double v : ref::bicubic(s, dw, dh)) e.push_back(ref::clampStore<T>(v));
    } else {
      for (double v : ref::spline(s, dw, dh)) e.push_back(ref::clampStore<T>(v));
    }
    return e;
  }
}

// T must be the element type of the letter; both come from Code, so they cannot drift apart.
template <int32_t Code>
void sweepPlain(Method m) {
  using T = GPelementType<Code>;
  const char letter = GP_TYPE_LETTERS[Code];
  Rng rng;
  int failures = 0;
  forEachSize([&](int32_t sw, int32_t sh, int32_t dw, int32_t dh) {
    // The callback cannot stop forEachSize, so after four failing shapes the remaining calls
    // return at once and the log stays short.
    if (failures > 3) return;
    const ref::Image<T> s = randomImage<T>(rng, sw, sh);
    Array src = toArray(letter, s);
    const auto expect = expectedPlain(m, s, dw, dh);
    // A single sentinel could happen to equal the expected value and hide a skipped element; for
    // 8-bit types that is one chance in 256. A second random sentinel makes it far less likely.
    for (int pass = 0; pass < 2; ++pass) {
      const T sentinel = sample<T>(rng);
      Array dst = filled<T>(letter, dw, dh, sentinel);
      const int32_t r = run(opName(m), src.get(), dst.get());
      const auto got = elements<T>(dst.get());
      bool ok = r == 0;
      // A nonzero status skips the comparison, and the loop stops at the first wrong element.
      for (size_t i = 0; ok && i < got.size(); ++i) ok = got[i] == (expect[i] ? *expect[i] : sentinel);
      if (!ok) {
        ++failures;
        ADD_FAILURE() << opName(m) << " '" << letter << "' " << sw << "x" << sh << " -> " << dw << "x" << dh
                      << " status " << r;
        // Leaves this shape after its first bad pass, so a shape counts as one failure at most.
        return;
      }
    }
  });
}

template <int32_t LutCode, int32_t SrcCode, int32_t DstCode>
void sweepLut(Method m) {
  using L = GPelementType<LutCode>;
  using S = GPelementType<SrcCode>;
  using D = GPelementType<DstCode>;
  const char lutLetter = GP_TYPE_LETTERS[LutCode], srcLetter = GP_TYPE_LETTERS[SrcCode],
             dstLetter = GP_TYPE_LETTERS[DstCode];
  Rng rng;
  // One entry for each value of an unsigned source type. Signed sources reach only the lower half,
  // with their negative values sent to entry 0.
  const int32_t n = sizeof(S) == 1 ? 256 : 65536;
  Array table = GPtest::make(lutLetter, {n});
  std::vector<L> entries;
  for (int32_t k = 0; k < n; ++k) entries.push_back(static_cast<L>(rng.next()));
  std::copy(entries.begin(), entries.end(), table->typedData<L>());
  // The reference lookup clamps the index first, then converts the entry: -3 reads entry 0, and a
  // 32-bit entry 0x12345678 stored as 8 bits becomes 0x78.
  auto entry = [&](int64_t k) { return static_cast<D>(entries[size_t(k < 0 ? 0 : (k >= n ? n - 1 : k))]); };
  int failures = 0;
  forEachSize([&](int32_t sw, int32_t sh, int32_t dw, int32_t dh) {
    if (failures > 3) return;
    const ref::Image<S> s = randomImage<S>(rng, sw, sh);
    Array src = toArray(srcLetter, s);
    std::vector<std::optional<D>> expect;
    if (m == Method::NN) {
      ref::Image<D> d{dw, dh, std::vector<D>(size_t(dw) * dh)};
      ref::nearest(s, d, [&](S v) { return entry(int64_t(v)); });
      for (D v : d.px) expect.push_back(v);
    } else if (m == Method::BL) {
      // Source values are interpolated first and the result is the table index. Halfway between 10
      // and 20 the expected value is entry 15, not the mean of entries 10 and 20.
      for (int64_t k : ref::bilinearRounded(s, dw, dh)) expect.push_back(entry(k));
    } else {
      // The marker has to be tested before the lookup, because entry() would clamp INT64_MIN to 0
      // and return an ordinary table value.
      for (int64_t v : ref::quantised(s, dw, dh, INT64_MIN))
        expect.push_back(v == INT64_MIN ? std::optional<D>() : std::optional<D>(entry(v)));
    }
    for (int pass = 0; pass < 2; ++pass) {
      const D sentinel = static_cast<D>(rng.next());
      Array dst = filled<D>(dstLetter, dw, dh, sentinel);
      const int32_t r = runLut(lutOpName(m), table.get(), src.get(), dst.get());
      const auto got = elements<D>(dst.get());
      bool ok = r == 0;
      for (size_t i = 0; ok && i < got.size(); ++i) ok = got[i] == (expect[i] ? *expect[i] : sentinel);
      if (!ok) {
        ++failures;
        ADD_FAILURE() << lutOpName(m) << " " << lutLetter << srcLetter << dstLetter << " " << sw << "x" << sh
                      << " -> " << dw << "x" << dh << " status " << r;
        return;
      }
    }
  });
}

// The comma fold runs the sweeps one after another in the order of the list, each with a freshly
// seeded generator.
template <int32_t... Codes>
void sweepTypes(Method m) {
  (sweepPlain<Codes>(m), ...);
}

template <int32_t LutCode, int32_t DstCode>
void sweepSources(Method m) {
  sweepLut<LutCode, GP_TYPE_s, DstCode>(m);
  sweepLut<LutCode, GP_TYPE_S, DstCode>(m);
  sweepLut<LutCode, GP_TYPE_c, DstCode>(m);
  sweepLut<LutCode, GP_TYPE_C, DstCode>(m);
}
// Two table types, two destination types and four source types make 16 combinations per method.
void sweepAllLuts(Method m) {
  sweepSources<GP_TYPE_C, GP_TYPE_C>(m);
  sweepSources<GP_TYPE_C, GP_TYPE_L>(m);
  sweepSources<GP_TYPE_L, GP_TYPE_C>(m);
  sweepSources<GP_TYPE_L, GP_TYPE_L>(m);
}

#define ALL11                                                                                        \
  GP_TYPE_x, GP_TYPE_d, GP_TYPE_f, GP_TYPE_l, GP_TYPE_L, GP_TYPE_i, GP_TYPE_I, GP_TYPE_s, GP_TYPE_S, \
      GP_TYPE_c, GP_TYPE_C
// ALL11 without the complex type, for the methods whose reference handles real values only.
#define ALL10 \
  GP_TYPE_d, GP_TYPE_f, GP_TYPE_l, GP_TYPE_L, GP_TYPE_i, GP_TYPE_I, GP_TYPE_s, GP_TYPE_S, GP_TYPE_c, GP_TYPE_C

using ResizeSweep = Resize;
TEST_F(ResizeSweep, NearestEveryType) { sweepTypes<ALL11>(Method::NN); }
TEST_F(ResizeSweep, BilinearEveryType) { sweepTypes<ALL11>(Method::BL); }
TEST_F(ResizeSweep, QuantisedBilinearEveryType) { sweepTypes<ALL11>(Method::BLI); }
TEST_F(ResizeSweep, BicubicEveryType) { sweepTypes<ALL10>(Method::BC); }
TEST_F(ResizeSweep, SplineEveryType) { sweepTypes<ALL10>(Method::CS); }
TEST_F(ResizeSweep, LutNearestEveryCombination) { sweepAllLuts(Method::NN); }
TEST_F(ResizeSweep, LutBilinearEveryCombination) { sweepAllLuts(Method::BL); }
TEST_F(ResizeSweep, LutQuantisedBilinearEveryCombination) { sweepAllLuts(Method::BLI); }

// The table has 65536 entries to suit the 16-bit source. Plain methods also get an 'S' source with
// a 'C' destination here, unlike in the sweeps, and the same statuses are expected of them.
TEST_F(ResizeSweep, EmptyShapesEveryMethod) {
  Array table = lut<uint8_t>('C', 65536);
  for (const char* op : {"reSizeNN", "reSizeBL", "reSizeBLI", "reSizeBC", "reSizeCS", "reSizeLutNN",
                         "reSizeLutBL", "reSizeLutBLI"}) {
    const bool viaLut = std::string(op).find("Lut") != std::string::npos;
    auto resize = [&](GParray* src, GParray* dst) {
      return viaLut ? runLut(op, table.get(), src, dst) : run(op, src, dst);
    };
    Array src = GPtest::make('S', {3, 2});
    // A destination without columns or rows: nothing to write.
    for (const auto& dims : {std::pair<int32_t, int32_t>{0, 3}, {3, 0}, {0, 0}}) {
      Array dst = GPtest::make('C', {dims.first, dims.second});
      EXPECT_EQ(resize(src.get(), dst.get()), 0) << op;
    }
    // A source without columns or rows has nothing to give a destination that has elements.
    for (const auto& dims : {std::pair<int32_t, int32_t>{0, 2}, {3, 0}}) {
      Array empty = GPtest::make('S', {dims.first, dims.second});
      Array dst = filled<uint8_t>('C', 2, 2, 42);
      // The call must fail with the shape status and also leave all four destination elements at
      // 42.
      EXPECT_EQ(resize(empty.get(), dst.get()), GP_SHAPE) << op;
      EXPECT_EQ(elements<uint8_t>(dst.get()), std::vector<uint8_t>(4, 42)) << op;
    }
  }
}

}  // namespace
