// The offset LUT resizes against the reference implementations: a sweep of sizes, regions (some partly
// outside the source) and given scaled windows, with destinations that are views inside a sentinel
// canvas; tiles that must assemble into the whole scaled image; and a real CT image.
#include <random>
#include <set>
#include <sstream>

#include "QnzvTest.h"
#include "ResizeLutOffsetTestUtil.h"

namespace {

using namespace lotest;

Image imageOf(char type, int32_t w, int32_t h, std::mt19937& rng) {
  int32_t lo = 0, hi = 255;
  if (type == 's') lo = -32768, hi = 32767;
  if (type == 'S') hi = 65535;
  if (type == 'c') lo = -128, hi = 127;
  std::uniform_int_distribution<int32_t> any(lo, hi), smooth(-9, 9);
  Image im{w, h, {}};
  // Half the images are smooth ramps with noise (realistic), half noise over the whole range (extremes).
  const bool ramp = rng() % 2 == 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int32_t v = ramp ? lo + (hi - lo) * (x + y) / (w + h) + smooth(rng) : any(rng);
      im.v.push_back(v < lo ? lo : (v > hi ? hi : v));
    }
  return im;
}

// Runs one call into a view of a sentinel canvas and compares with the reference; a call that the
// reference refuses must be refused with -239 and write nothing.
void check(int32_t method, char srcType, char lutType, char dstType, const Image& im, int32_t dw, int32_t dh,
           const Params& p, const std::vector<uint32_t>& entries) {
  Array s = source(srcType, im.w, im.h, im.v);
  Array l = lut(lutType, entries);
  // A view keeps its shape only when both extents exceed 1 (a view drops an axis of extent 1); thinner
  // destinations are compact arrays.
  const bool framed = dw > 1 && dh > 1;
  const int32_t mx = framed ? 1 : 0, my = framed ? 1 : 0, cw = dw + (framed ? 3 : 0), ch = dh + (framed ? 2 : 0);
  Array canvas = destination(dstType, cw, ch);
  Array view;
  if (framed) {
    const int32_t a[2] = {1, 1}, b[2] = {dw, dh};
    view.reset(GPnewRegionView(canvas.get(), a, b));
    ASSERT_TRUE(view);
  }
  GParray* target = framed ? view.get() : canvas.get();
  std::ostringstream what;
  what << kMethods[method] << " " << srcType << lutType << dstType << " src " << im.w << "x" << im.h << " dst " << dw
       << "x" << dh << " params";
  for (int32_t v : p.v) what << " " << v;
  SCOPED_TRACE(what.str());

  RefGeometry g;
  const bool ok = refGeometry(p, im.w, im.h, dw, dh, &g);
  const int32_t r = run(method, l.get(), s.get(), p, target);
  const uint32_t sentinel = dstType == 'L' ? 0xA5A5A5A5u : 0xA5u;
  const uint32_t mask = lutType == 'C' || dstType == 'C' ? 0xFFu : 0xFFFFFFFFu;
  std::vector<int64_t> want;
  if (ok) {
    ASSERT_EQ(r, 0);
    want = reference(method, im, dw, dh, p, int64_t(entries.size()));
  } else {
    ASSERT_EQ(r, GP_SHAPE);
  }
  const std::vector<uint32_t> got = pixels(canvas.get());
  int32_t bad = 0;
  for (int32_t y = 0; y < ch; ++y)
    for (int32_t x = 0; x < cw; ++x) {
      const bool inside = x >= mx && x < mx + dw && y >= my && y < my + dh;
      uint32_t expect = sentinel;
      if (inside && ok) {
        const int64_t i = want[size_t((y - my) * dw + x - mx)];
        if (i >= 0) expect = entries[size_t(i)] & mask;
      }
      if (got[size_t(y * cw + x)] != expect && bad++ < 5)
        ADD_FAILURE() << "pixel " << x - mx << "," << y - my << ": " << got[size_t(y * cw + x)] << " != " << expect;
    }
}

class Sweep : public LutOffset, public ::testing::WithParamInterface<int32_t> {};

TEST_P(Sweep, MatchesTheReferenceForSizesOneToForty) {
  const int32_t method = GetParam();
  std::mt19937 rng(1234u + uint32_t(method));
  const char srcTypes[4] = {'s', 'S', 'c', 'C'};
  std::uniform_int_distribution<int32_t> size(1, 40);
  for (int32_t n = 1; n <= 40; ++n) {
    for (int32_t round = 0; round < 12; ++round) {
      const int32_t variant = round % 4;
      // n is the source width, the source height, the destination width or the destination height.
      int32_t sw = size(rng), sh = size(rng), dw = size(rng), dh = size(rng);
      (variant == 0 ? sw : variant == 1 ? sh : variant == 2 ? dw : dh) = n;
      const char st = srcTypes[rng() % 4];
      const char lt = rng() % 2 ? 'L' : 'C';
      const char dt = rng() % 2 ? 'L' : 'C';
      const Image im = imageOf(st, sw, sh, rng);
      std::vector<uint32_t> entries(size_t(1 + rng() % 700));
      for (uint32_t& e : entries) e = uint32_t(rng());
      const int32_t offset = int32_t(rng() % 400) - (st == 's' || st == 'c' ? 0 : 300);

      // The whole source.
      check(method, st, lt, dt, im, dw, dh, Params::whole(sw, sh, offset), entries);
      // A region inside the source.
      const int32_t x0 = int32_t(rng() % uint32_t(sw)), y0 = int32_t(rng() % uint32_t(sh));
      const int32_t x1 = x0 + int32_t(rng() % uint32_t(sw - x0)), y1 = y0 + int32_t(rng() % uint32_t(sh - y0));
      check(method, st, lt, dt, im, dw, dh, Params::region(x0, y0, x1, y1, offset), entries);
      // A region partly outside the source.
      const int32_t ox = int32_t(rng() % 5) - 2, oy = int32_t(rng() % 5) - 2;
      check(method, st, lt, dt, im, dw, dh, Params::region(x0 + ox, y0 + oy, x1 + 2, y1 + 1, offset), entries);
      // A given scaled size with a window that fits, and one that runs past its edge.
      const int32_t Wv = dw + int32_t(rng() % 60), Hv = dh + int32_t(rng() % 60);
      const int32_t sx = int32_t(rng() % uint32_t(Wv - dw + 1)), sy = int32_t(rng() % uint32_t(Hv - dh + 1));
      check(method, st, lt, dt, im, dw, dh, Params::scaled(Wv, Hv, sx, sy, offset), entries);
      check(method, st, lt, dt, im, dw, dh, Params::scaled(Wv, Hv, Wv - dw + 1, sy, offset), entries);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// The whole scaled image drawn at once equals the same image drawn as four tiles with their start given.
TEST_P(Sweep, TilesAssembleIntoTheWholeScaledImage) {
  const int32_t method = GetParam();
  std::mt19937 rng(99u + uint32_t(method));
  const Image im = imageOf('s', 37, 29, rng);
  Array s = source('s', im.w, im.h, im.v);
  Array l = lut('L', identity(65536));
  const int32_t offset = 32768;
  struct Scale {
    int32_t Wv, Hv;
  } scales[] = {{100, 80}, {15, 11}, {37, 29}, {74, 20}};  // enlarging, shrinking, same, mixed
  for (const Scale& sc : scales) {
    SCOPED_TRACE(std::string(kMethods[method]) + " " + std::to_string(sc.Wv) + "x" + std::to_string(sc.Hv));
    Array whole = destination('L', sc.Wv, sc.Hv);
    ASSERT_EQ(run(method, l.get(), s.get(), Params::scaled(sc.Wv, sc.Hv, 0, 0, offset), whole.get()), 0);
    const std::vector<uint32_t> all = pixels(whole.get());
    const int32_t cx = sc.Wv * 3 / 7, cy = sc.Hv * 4 / 9;
    const int32_t xs[3] = {0, cx, sc.Wv}, ys[3] = {0, cy, sc.Hv};
    for (int32_t ty = 0; ty < 2; ++ty)
      for (int32_t tx = 0; tx < 2; ++tx) {
        const int32_t w = xs[tx + 1] - xs[tx], h = ys[ty + 1] - ys[ty];
        Array tile = destination('L', w, h);
        ASSERT_EQ(run(method, l.get(), s.get(), Params::scaled(sc.Wv, sc.Hv, xs[tx], ys[ty], offset), tile.get()), 0);
        const std::vector<uint32_t> t = pixels(tile.get());
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(t[size_t(y * w + x)], all[size_t((ys[ty] + y) * sc.Wv + xs[tx] + x)])
                << "tile " << tx << "," << ty << " pixel " << x << "," << y;
      }
  }
}

// A region drawn without a scaled size equals the window of the scaled image that its geometry names.
TEST_P(Sweep, ARegionIsAWindowOfTheScaledImage) {
  const int32_t method = GetParam();
  std::mt19937 rng(7u + uint32_t(method));
  const Image im = imageOf('S', 40, 32, rng);
  Array s = source('S', im.w, im.h, im.v);
  Array l = lut('L', identity(65536));
  // Region columns 10 .. 29, rows 8 .. 23, drawn at zoom 3: scaled 120 x 96, start 30, 24.
  Array byRegion = destination('L', 60, 48), byWindow = destination('L', 60, 48);
  ASSERT_EQ(run(method, l.get(), s.get(), Params::region(10, 8, 29, 23), byRegion.get()), 0);
  ASSERT_EQ(run(method, l.get(), s.get(), Params::scaled(120, 96, 30, 24), byWindow.get()), 0);
  EXPECT_EQ(pixels(byRegion.get()), pixels(byWindow.get()));
}

INSTANTIATE_TEST_SUITE_P(OffsetLut, Sweep, ::testing::Range(0, 5),
                         [](const ::testing::TestParamInfo<int32_t>& i) { return std::string(kMethods[i.param]); });

// CT_small (128 x 128 signed 16-bit) through a 4096-entry ramp with the offset that brings its smallest
// value to entry 0, at zoom 2.5 from scaled start (37, 11), into a 200 x 150 32-bit tile.
TEST_F(LutOffset, RealCtImageMatchesTheReference) {
  const auto file = qnzvtest::pydicomFile("CT_small.dcm");
  QNZV_REQUIRE_TESTDATA(file);
  int status = 0;
  const std::string text = qnzvtest::runCommand(
      "/usr/bin/python3 -c \"import pydicom,sys; d=pydicom.dcmread(sys.argv[1]); a=d.pixel_array; "
      "print(a.shape[1], a.shape[0], str(a.dtype)); print(' '.join(str(int(v)) for v in a.flatten()))\" '" +
          file.string() + "'",
      &status);
  ASSERT_EQ(status, 0) << text;
  std::istringstream in(text);
  Image im{0, 0, {}};
  std::string dtype;
  in >> im.w >> im.h >> dtype;
  ASSERT_EQ(dtype, "int16");
  for (int32_t v; in >> v;) im.v.push_back(v);
  ASSERT_EQ(im.v.size(), size_t(im.w) * size_t(im.h));
  int32_t smallest = im.v[0];
  for (int32_t v : im.v) smallest = v < smallest ? v : smallest;

  std::vector<uint32_t> ramp(4096);
  for (uint32_t i = 0; i < 4096; ++i) ramp[i] = i * 1000u + 7u;
  Array s = source('s', im.w, im.h, im.v);
  Array l = lut('L', ramp);
  const Params p = Params::scaled(im.w * 5 / 2, im.h * 5 / 2, 37, 11, -smallest);
  for (int32_t m = 0; m < 5; ++m) {
    SCOPED_TRACE(kMethods[m]);
    Array d = destination('L', 200, 150);
    ASSERT_EQ(run(m, l.get(), s.get(), p, d.get()), 0);
    const std::vector<int64_t> want = reference(m, im, 200, 150, p, 4096);
    const std::vector<uint32_t> got = pixels(d.get());
    int32_t bad = 0;
    std::set<uint32_t> distinct;
    for (size_t i = 0; i < got.size(); ++i) {
      distinct.insert(got[i]);
      if (got[i] != ramp[size_t(want[i])] && bad++ < 5) ADD_FAILURE() << "pixel " << i;
    }
    EXPECT_GT(distinct.size(), 100u);  // the tile shows the image, not a constant
  }
}

}  // namespace

namespace {

// A large image fitted into a small tile averages cells of far more than 32768 16-bit samples: the sums
// do not overflow, and the means match the reference for both signs.
TEST_F(LutOffset, LargeCellsAverageWithoutOverflow) {
  std::mt19937 rng(3);
  Array l = lut('L', identity(65536));
  {
    Image bright{256, 256, std::vector<int32_t>(65536, 65535)};
    Array s = source('S', 256, 256, bright.v);
    Array d = destination('L', 1, 1);
    ASSERT_EQ(run(BLI, l.get(), s.get(), Params::whole(256, 256), d.get()), 0);
    EXPECT_EQ(pixels(d.get()), std::vector<uint32_t>{65535});
  }
  for (const char type : {'S', 's'}) {
    for (const auto& size : {std::pair<int32_t, int32_t>{1, 1}, {3, 2}, {7, 5}}) {
      SCOPED_TRACE(std::string(1, type) + " " + std::to_string(size.first) + "x" + std::to_string(size.second));
      const Image im = imageOf(type, 230, 210, rng);
      check(BLI, type, 'L', 'L', im, size.first, size.second, Params::whole(230, 210, type == 's' ? 32768 : 0),
            std::vector<uint32_t>(identity(65536)));
    }
  }
}

}  // namespace

namespace {

// The baseline build and the build for wider vector units give the same pixels.
TEST_F(LutOffset, EveryInstructionSetBuildGivesTheSamePixels) {
  if (!GPresizeLutOffsetAvx2Kernels()) GTEST_SKIP() << "only the baseline build exists here";
  std::mt19937 rng(11);
  struct Call {
    int32_t sw, sh, dw, dh;
    Params p;
  } calls[] = {{64, 48, 160, 120, Params::whole(64, 48, 40)},   {300, 200, 70, 50, Params::whole(300, 200, 40)},
               {33, 31, 50, 60, Params::scaled(99, 93, 20, 11, 40)}, {40, 40, 80, 80, Params::region(5, 7, 24, 26, 40)},
               {128, 96, 64, 48, Params::whole(128, 96, 40)}};
  for (int32_t m = 0; m < 5; ++m)
    for (const Call& c : calls)
      for (const char type : {'s', 'S', 'c', 'C'}) {
        SCOPED_TRACE(std::string(kMethods[m]) + " " + type + " " + std::to_string(c.sw) + "->" + std::to_string(c.dw));
        const Image im = imageOf(type, c.sw, c.sh, rng);
        Array s = source(type, c.sw, c.sh, im.v);
        Array l = lut('L', identity(70000));
        Array narrow = destination('L', c.dw, c.dh), wide = destination('L', c.dw, c.dh);
        ASSERT_EQ(GPregisterLutOffsetKernelsOf(false), 0);
        ASSERT_EQ(run(m, l.get(), s.get(), c.p, narrow.get()), 0);
        ASSERT_EQ(GPregisterLutOffsetKernelsOf(true), 0);
        ASSERT_EQ(run(m, l.get(), s.get(), c.p, wide.get()), 0);
        EXPECT_EQ(pixels(narrow.get()), pixels(wide.get()));
      }
  ASSERT_EQ(GPregisterLutOffsetKernels(), 0);
}

}  // namespace
