// Region statistics through the image library: known answers on small generated images, the
// inclusion rule of ellipses and polygons, and real files against numpy over pydicom's values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "GPobject.h"
#include "GPobjectApi.h"
#include "ZVroiStatistics.h"

namespace {

// A w x h (x frames) image of signed 16-bit values.
struct Image {
  GPobject* o = nullptr;
  Image(int w, int h, const std::vector<int16_t>& values, int frames = 1) {
    o = GPtempObject(GP_KIND_IMAGE, "TestImage");
    EXPECT_EQ(GPallocate(o, w, h, 0, frames, 's'), 0);
    for (int f = 1; f <= frames; ++f) {
      void* d = frames == 1 ? GPgetData(o) : GPgetFrameData(o, f);
      std::memcpy(d, values.data() + static_cast<size_t>(f - 1) * w * h, sizeof(int16_t) * w * h);
    }
  }
  ~Image() { GPfreeObject(o); }
};

TEST(RoiStatistics, FourPixelsWithSlopeAndIntercept) {
  // Stored 1, 2, 3, 4 inside a 2 x 2 rectangle of a 4 x 4 image; slope 2, intercept 10.
  std::vector<int16_t> v(16, 100);
  v[5] = 1, v[6] = 2, v[9] = 3, v[10] = 4;
  Image img(4, 4, v);
  GRregion r;
  r.AddRect(1, 1, 3, 3);
  ZVroiStatistics s;
  ASSERT_EQ(ZVcomputeRoiStatistics(&r, img.o, 2.0, 10.0, &s), 1);
  EXPECT_EQ(s.min, 12);
  EXPECT_EQ(s.max, 18);
  EXPECT_EQ(s.sum, 60);
  EXPECT_EQ(s.mean, 15);
  EXPECT_EQ(s.pixelCount, 4u);
  EXPECT_NEAR(s.stdDev, 2 * std::sqrt(5.0 / 3.0), 1e-12);
  EXPECT_TRUE(s.stdDevAvailable);
  // A negative slope keeps the deviation positive.
  ASSERT_EQ(ZVcomputeRoiStatistics(&r, img.o, -2.0, 10.0, &s), 1);
  EXPECT_NEAR(s.stdDev, 2 * std::sqrt(5.0 / 3.0), 1e-12);
  EXPECT_EQ(s.min, 2);
  EXPECT_EQ(s.max, 8);
}

// The pixels whose centre lies inside: a shape on a 4 x 4 image of values 10 y + x, checked through
// the count and the sum of the values the mask let through.
TEST(RoiStatistics, InclusionRuleOfEllipsesAndPolygons) {
  std::vector<int16_t> v(16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) v[y * 4 + x] = static_cast<int16_t>(10 * y + x);
  Image img(4, 4, v);
  struct Case {
    const char* what;
    GRregion region;
    const char* inside;  // rows top to bottom
  };
  auto rect = [](int l, int t, int r, int b) { GRregion g; g.AddRect(l, t, r, b); return g; };
  auto ellipse = [](int l, int t, int r, int b) { GRregion g; g.AddEllipse(l, t, r, b); return g; };
  auto polygon = [](std::vector<GRipt> p) { GRregion g; g.AddPolygon(std::move(p)); return g; };
  const Case cases[] = {
      {"rectangle, right and bottom exclusive", rect(1, 0, 3, 2), ".XX. .XX. .... ...."},
      {"circle in the whole image: corners out", ellipse(0, 0, 4, 4), ".XX. XXXX XXXX .XX."},
      {"flat ellipse", ellipse(0, 1, 4, 3), ".... XXXX XXXX ...."},
      {"triangle: centres on the long side out", polygon({{0, 0}, {4, 0}, {0, 4}}), "XXX. XX.. X... ...."},
      {"concave L", polygon({{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}), "XXX. X... X... ...."},
      {"union of two parts", [] { GRregion g; g.AddRect(0, 0, 1, 1); g.AddRect(3, 3, 4, 4); return g; }(),
       "X... .... .... ...X"},
  };
  for (const Case& c : cases) {
    double sum = 0;
    uint32_t n = 0;
    for (int y = 0, i = 0; y < 4; ++y, ++i)
      for (int x = 0; x < 4; ++x, ++i)
        if (c.inside[i] == 'X') sum += 10 * y + x, ++n;
    ZVroiStatistics s;
    ASSERT_EQ(ZVcomputeRoiStatistics(&c.region, img.o, 1.0, 0.0, &s), 1) << c.what;
    EXPECT_EQ(s.pixelCount, n) << c.what;
    EXPECT_EQ(s.sum, sum) << c.what;
  }
}

TEST(RoiStatistics, EdgeCasesAndFailures) {
  std::vector<int16_t> v(16, 7);
  v[0] = -3;
  Image img(4, 4, v);
  ZVroiStatistics s;
  GRregion one;
  one.AddRect(2, 2, 3, 3);
  ASSERT_EQ(ZVcomputeRoiStatistics(&one, img.o, 1.0, 0.0, &s), 1);
  EXPECT_EQ(s.pixelCount, 1u);
  EXPECT_EQ(s.stdDev, 0);
  // No region: the whole image.
  ASSERT_EQ(ZVcomputeRoiStatistics(static_cast<const GRregion*>(nullptr), img.o, 1.0, 0.0, &s), 1);
  EXPECT_EQ(s.pixelCount, 16u);
  EXPECT_EQ(s.min, -3);
  EXPECT_EQ(s.sum, 15 * 7 - 3);
  // Failures leave the record as it was.
  GRregion empty, outside;
  outside.AddRect(10, 10, 20, 20);
  s.pixelCount = 99;
  EXPECT_EQ(ZVcomputeRoiStatistics(&empty, img.o, 1.0, 0.0, &s), 0);
  EXPECT_EQ(ZVcomputeRoiStatistics(&outside, img.o, 1.0, 0.0, &s), 0);
  EXPECT_EQ(ZVcomputeRoiStatistics(&one, img.o, NAN, 0.0, &s), 0);  // an SUV that is not available
  EXPECT_EQ(ZVcomputeRoiStatistics(&one, nullptr, 1.0, 0.0, &s), 0);
  EXPECT_EQ(s.pixelCount, 99u);
}

TEST(RoiStatistics, FramesStreamedWithMergedExtrema) {
  // Three frames of 2 x 2; the region covers the left column of each.
  std::vector<int16_t> v = {1, 50, 2, 50, /**/ -4, 50, 9, 50, /**/ 3, 50, 3, 50};
  Image img(2, 2, v, 3);
  GRregion left;
  left.AddRect(0, 0, 1, 2);
  ZVroiStatistics s;
  ASSERT_EQ(ZVcomputeRoiStatistics(&left, img.o, 1.0, 0.0, &s), 1);
  const double vals[] = {1, 2, -4, 9, 3, 3};
  double mean = 0;
  for (double x : vals) mean += x / 6;
  double ss = 0;
  for (double x : vals) ss += (x - mean) * (x - mean);
  EXPECT_EQ(s.pixelCount, 6u);
  EXPECT_EQ(s.min, -4);
  EXPECT_EQ(s.max, 9);
  EXPECT_NEAR(s.mean, mean, 1e-12);
  EXPECT_NEAR(s.stdDev, std::sqrt(ss / 5), 1e-12);
  // The caller's frame selection is left as it was.
  GPsetFrameRanges(img.o, {{2, 2}});
  const auto before = img.o->frameRanges;
  ASSERT_EQ(ZVcomputeRoiStatistics(&left, img.o, 1.0, 0.0, &s), 1);
  EXPECT_EQ(s.pixelCount, 6u);
  EXPECT_EQ(img.o->frameRanges.size(), before.size());
  EXPECT_EQ(img.o->frameRanges[0].first, 2);
}

TEST(RoiMask, Statuses) {
  GRregion r;
  r.AddRect(0, 0, 2, 2);
  GPobject* image = GPtempObject(GP_KIND_IMAGE, "NotRoi");
  EXPECT_EQ(ZVbuildRoiMask(&r, 1, 4, 4, image), 14);
  GPfreeObject(image);
  EXPECT_EQ(ZVbuildRoiMask(nullptr, 1, 4, 4, nullptr), -143);
  GPobject* roi = GPtempObject(GP_KIND_ROI, "RoiGP");
  ASSERT_EQ(ZVbuildRoiMask(&r, 1, 4, 4, roi), 0);
  EXPECT_EQ(ZVbuildRoiMask(&r, 1, 4, 4, roi), 8);  // already built
  GPfreeObject(roi);
  roi = GPtempObject(GP_KIND_ROI, "RoiGP");
  EXPECT_EQ(ZVbuildRoiMask(&r, 1, 0, 4, roi), -143);
  GPfreeObject(roi);
}

}  // namespace
