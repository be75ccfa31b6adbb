// The offset LUT resizes at sizes beyond the small sweep: wide rows (past the kernels' chunk and lane
// widths, odd counts), strong shrinks whose cells lie far apart, large zooms, windows at the edges of the
// scaled image and one-sample axes. Each case runs through the baseline build and, where it exists, the
// build for wider vector units, and both must equal the reference pixel for pixel.
#include <limits>
#include <random>
#include <sstream>

#include "QnzvTest.h"
#include "ResizeLutOffsetTestUtil.h"

namespace {

using namespace lotest;

struct Case {
  int32_t sw, sh;       // source
  int32_t Wv, Hv;       // scaled image
  int32_t dw, dh;       // destination
  int32_t where;        // window: 0 top left, 1 centre, 2 bottom right
  char src, lutType, dst;
};

// Noise over the type's whole range in one half of the rows (extremes, overshoot), a smooth ramp with
// noise in the other.
Image imageOf(char type, int32_t w, int32_t h, std::mt19937& rng) {
  int32_t lo = 0, hi = 255;
  if (type == 's') lo = -32768, hi = 32767;
  if (type == 'S') hi = 65535;
  if (type == 'c') lo = -128, hi = 127;
  std::uniform_int_distribution<int32_t> any(lo, hi), small(-40, 40);
  Image im{w, h, {}};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t v = y % 2 ? any(rng) : lo + int32_t(int64_t(hi - lo) * (3 * x + y) / (3 * w + h + 1)) + small(rng);
      im.v.push_back(v < lo ? lo : (v > hi ? hi : v));
    }
  return im;
}

const Case kCases[] = {
    // Enlarging: chunk and lane edges along x, odd sizes.
    {255, 9, 510, 18, 510, 18, 0, 's', 'L', 'L'},
    {257, 7, 771, 21, 700, 20, 1, 'S', 'L', 'C'},
    {300, 5, 1201, 17, 513, 17, 2, 'c', 'C', 'L'},
    {129, 11, 4000, 40, 601, 13, 1, 'C', 'L', 'L'},
    // A zoom of exactly 2 along x (pixels in pairs on a cell): with another zoom along y, windows at odd
    // offsets, 8-bit pixels.
    {160, 12, 320, 41, 320, 41, 1, 'S', 'L', 'L'},
    {200, 10, 400, 20, 333, 17, 1, 's', 'L', 'L'},
    {130, 8, 260, 16, 259, 15, 2, 'c', 'C', 'C'},
    // Exactly 2 along both axes, a window at odd offsets into 8-bit pixels.
    {300, 20, 600, 40, 417, 33, 1, 'S', 'L', 'C'},
    // Shrinking: every pixel its own cell, cells a few or many columns apart.
    {1030, 12, 515, 6, 515, 6, 0, 's', 'L', 'L'},
    {1001, 13, 333, 5, 257, 5, 2, 'S', 'C', 'C'},
    {2000, 9, 61, 3, 61, 3, 0, 's', 'L', 'L'},
    {777, 8, 259, 3, 130, 3, 1, 'c', 'L', 'C'},
    {500, 40, 499, 13, 499, 13, 1, 'S', 'L', 'L'},
    {600, 90, 150, 30, 150, 30, 2, 's', 'L', 'L'},
    // Cells unevenly 8 to 16 columns apart (fits of large images into small windows).
    {1500, 12, 131, 5, 131, 5, 1, 's', 'L', 'L'},
    {1000, 10, 77, 4, 60, 4, 2, 'c', 'L', 'C'},
    // Whole-number shrinks by two and four along x (every column on a sample; cells of 16-bit sources read
    // eight at a time), along y as well (every pixel on a sample) or not; windows inside and at the edges.
    {2048, 9, 512, 3, 300, 3, 1, 'S', 'L', 'L'},
    {998, 10, 499, 7, 250, 7, 2, 'S', 'C', 'L'},
    {804, 12, 201, 29, 201, 29, 0, 's', 'L', 'C'},
    {262, 14, 131, 7, 97, 7, 1, 's', 'L', 'L'},
    {1200, 15, 300, 11, 300, 11, 1, 'c', 'L', 'L'},
    // Whole-number shrinks along y only (every destination row on a source row).
    {333, 40, 280, 10, 280, 10, 1, 'S', 'L', 'L'},
    {500, 64, 333, 16, 200, 16, 2, 's', 'L', 'C'},
    // Zooms near 1, mixed axes, tall sources (long column solves), one-sample axes.
    {400, 30, 401, 29, 401, 29, 0, 'S', 'L', 'L'},
    {333, 41, 280, 97, 280, 31, 2, 's', 'L', 'L'},
    {21, 300, 50, 150, 50, 150, 0, 'C', 'L', 'L'},
    {17, 520, 40, 1300, 33, 61, 1, 'S', 'L', 'L'},
    {1, 40, 300, 80, 277, 19, 1, 's', 'L', 'L'},
    {600, 1, 1500, 4, 999, 4, 2, 'S', 'L', 'L'},
};

TEST_F(LutOffset, WideCasesMatchTheReferenceInEveryBuild) {
  std::mt19937 rng(2024);
  const bool wide = GPresizeLutOffsetAvx2Kernels() != nullptr;
  for (const Case& c : kCases) {
    const Image im = imageOf(c.src, c.sw, c.sh, rng);
    Array s = source(c.src, c.sw, c.sh, im.v);
    // A table longer than every index the source's range gives, so that no difference hides in the clamp.
    std::vector<uint32_t> entries(size_t(70000 + rng() % 1000));
    for (uint32_t& e : entries) e = uint32_t(rng());
    Array l = lut(c.lutType, entries);
    const int32_t sx = c.where == 0 ? 0 : c.where == 1 ? (c.Wv - c.dw) / 2 : c.Wv - c.dw;
    const int32_t sy = c.where == 0 ? 0 : c.where == 1 ? (c.Hv - c.dh) / 2 : c.Hv - c.dh;
    const int32_t offset = c.src == 's' || c.src == 'c' ? 32768 : int32_t(rng() % 200) - 100;
    const Params p = Params::scaled(c.Wv, c.Hv, sx, sy, offset);
    const uint32_t mask = c.lutType == 'C' || c.dst == 'C' ? 0xFFu : 0xFFFFFFFFu;
    for (int32_t m = 0; m < 5; ++m) {
      const std::vector<int64_t> want = reference(m, im, c.dw, c.dh, p, int64_t(entries.size()));
      for (const bool build : {false, true}) {
        if (build && !wide) continue;
        std::ostringstream what;
        what << kMethods[m] << (build ? " wide" : " baseline") << " " << c.src << c.lutType << c.dst << " " << c.sw
             << "x" << c.sh << " -> " << c.Wv << "x" << c.Hv << " window " << c.dw << "x" << c.dh << " at " << sx
             << "," << sy;
        SCOPED_TRACE(what.str());
        ASSERT_EQ(GPregisterLutOffsetKernelsOf(build), 0);
        Array d = destination(c.dst, c.dw, c.dh);
        ASSERT_EQ(run(m, l.get(), s.get(), p, d.get()), 0);
        const std::vector<uint32_t> got = pixels(d.get());
        int32_t bad = 0;
        for (size_t i = 0; i < got.size(); ++i)
          if (got[i] != (entries[size_t(want[i])] & mask) && bad++ < 5)
            ADD_FAILURE() << "pixel " << i % size_t(c.dw) << "," << i / size_t(c.dw);
      }
    }
  }
  ASSERT_EQ(GPregisterLutOffsetKernels(), 0);
}

// Offsets that push the indices past either end of the table, and offsets near and beyond 2^30 and the
// 32-bit limits (where a kernel's index arithmetic may change form): every build equals the reference.
TEST_F(LutOffset, ExtremeOffsetsMatchTheReferenceInEveryBuild) {
  std::mt19937 rng(77);
  const bool wide = GPresizeLutOffsetAvx2Kernels() != nullptr;
  const int32_t kOffsets[] = {std::numeric_limits<int32_t>::min(),
                              -(1 << 30) - 1,
                              -(1 << 30),
                              -40000,
                              -20,
                              40000,
                              1 << 30,
                              (1 << 30) + 1,
                              std::numeric_limits<int32_t>::max()};
  struct Shape {
    int32_t sw, sh, Wv, Hv, dw, dh;
  };
  const Shape kShapes[] = {{97, 9, 194, 18, 190, 17}, {70, 8, 171, 29, 150, 21}, {300, 12, 97, 5, 97, 5}};
  for (const Shape& sh : kShapes) {
    const Image im = imageOf('s', sh.sw, sh.sh, rng);
    Array s = source('s', sh.sw, sh.sh, im.v);
    std::vector<uint32_t> entries(size_t(60000 + rng() % 1000));
    for (uint32_t& e : entries) e = uint32_t(rng());
    Array l = lut('L', entries);
    for (const int32_t offset : kOffsets) {
      const Params p = Params::scaled(sh.Wv, sh.Hv, (sh.Wv - sh.dw) / 2, (sh.Hv - sh.dh) / 2, offset);
      for (int32_t m = 0; m < 5; ++m) {
        const std::vector<int64_t> want = reference(m, im, sh.dw, sh.dh, p, int64_t(entries.size()));
        for (const bool build : {false, true}) {
          if (build && !wide) continue;
          std::ostringstream what;
          what << kMethods[m] << (build ? " wide" : " baseline") << " " << sh.sw << "x" << sh.sh << " -> " << sh.Wv
               << "x" << sh.Hv << " offset " << offset;
          SCOPED_TRACE(what.str());
          ASSERT_EQ(GPregisterLutOffsetKernelsOf(build), 0);
          Array d = destination('L', sh.dw, sh.dh);
          ASSERT_EQ(run(m, l.get(), s.get(), p, d.get()), 0);
          const std::vector<uint32_t> got = pixels(d.get());
          int32_t bad = 0;
          for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != entries[size_t(want[i])] && bad++ < 5)
              ADD_FAILURE() << "pixel " << i % size_t(sh.dw) << "," << i / size_t(sh.dw);
        }
      }
    }
  }
  ASSERT_EQ(GPregisterLutOffsetKernels(), 0);
}

// Destinations too large for the caches (written past them in the wider build): every pixel is written,
// and the same as in the baseline build, for rows that start at any alignment.
TEST_F(LutOffset, LargeDestinationsAreWrittenWhole) {
  if (!GPresizeLutOffsetAvx2Kernels()) GTEST_SKIP() << "only the baseline build exists here";
  std::mt19937 rng(77);
  struct Call {
    int32_t m, sw, sh, Wv, Hv, dw, dh;
  } calls[] = {{BL, 701, 334, 2103, 1002, 2101, 1001},
               {BLI, 701, 334, 2103, 1002, 2101, 1001},
               {BLI, 2250, 1100, 2150, 1050, 2101, 1001}};
  for (const Call& c : calls) {
    SCOPED_TRACE(std::string(kMethods[c.m]) + " " + std::to_string(c.sw) + " -> " + std::to_string(c.Wv));
    const Image im = imageOf('s', c.sw, c.sh, rng);
    Array s = source('s', c.sw, c.sh, im.v);
    std::vector<uint32_t> entries(65536);
    for (uint32_t& e : entries) e = uint32_t(rng()) & 0x7FFFFFFFu;  // never the sentinel
    Array l = lut('L', entries);
    const Params p = Params::scaled(c.Wv, c.Hv, 1, 1, 32768);
    Array narrow = destination('L', c.dw, c.dh), wide = destination('L', c.dw, c.dh, 0xFFFFFFFFu);
    ASSERT_EQ(GPregisterLutOffsetKernelsOf(false), 0);
    ASSERT_EQ(run(c.m, l.get(), s.get(), p, narrow.get()), 0);
    ASSERT_EQ(GPregisterLutOffsetKernelsOf(true), 0);
    ASSERT_EQ(run(c.m, l.get(), s.get(), p, wide.get()), 0);
    EXPECT_TRUE(pixels(narrow.get()) == pixels(wide.get()));
  }
  ASSERT_EQ(GPregisterLutOffsetKernels(), 0);
}

}  // namespace
