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

}  // namespace
