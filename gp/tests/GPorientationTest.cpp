/*
 * Checks that the orientation states move pixels to the places their point transform predicts. The
 * compared images hold 1, 2, 3 and so on in row order, so a value names the position it came from.
 * They are transformed into a second object or in place, and destinations of the wrong shape must
 * be refused.
 */
#include <gtest/gtest.h>

#include "GPobjectApi.h"
#include "GPorientation.h"
#include "GPtestObjects.h"

namespace {

using GPtest::make;
using GPtest::object;

// Every source element lands where the orientation's point transform sends it.
void expectOriented(const BAorientation& o, GParray* dst, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const BApoint p = o.transformPoint(BApoint(x, y), BAsize(w, h), true);
      // The marker at (x, y) is 1 + x + w * y, so with w = 3 the pixel at (2, 1) holds 6.
      ASSERT_EQ(GPtest::at<uint16_t>(dst, p.x, p.y), uint16_t(1 + x + w * y))
          << "state " << int(o.get()) << " at " << x << "," << y;
    }
}

TEST(GPorientation, AllEightStatesOfA3x2Marker) {
  for (uint32_t state = 0; state < 8; ++state) {
    SCOPED_TRACE(state);
    GPtest::Objects objs;
    const BAorientation o(static_cast<uint8_t>(state));
    // A state that swaps the axes shows 3 x 2 as 2 x 3, so its result cannot be stored back into
    // the source.
    const BAsize shown = o.displayedSize(BAsize(3, 2));
    GPobject* src = objs.add(object(make('S', {3, 2}, {1, 2, 3, 4, 5, 6})));
    GPobject* dst = objs.add(object(GPtest::empty('S', {shown.width, shown.height})));
    ASSERT_EQ(o.applyToImage(src, dst), 0);
    expectOriented(o, dst->array, 3, 2);
    EXPECT_EQ(GPtest::values(src->array), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // States that keep the axes also work in place.
    if (!o.swapsAxes()) {
      ASSERT_EQ(o.applyToImage(src, src), 0);
      expectOriented(o, src->array, 3, 2);
    }
  }
}

// A square keeps its shape under a quarter turn, so here all eight states can run in place.
TEST(GPorientation, InPlaceOnSquareImagesAndFailures) {
  for (uint32_t state = 0; state < 8; ++state) {
    SCOPED_TRACE(state);
    GPtest::Objects objs;
    const BAorientation o(static_cast<uint8_t>(state));
    GPobject* img = objs.add(object(make('S', {3, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9})));
    ASSERT_EQ(o.applyToImage(img, img), 0);
    expectOriented(o, img->array, 3, 3);
  }
  GPtest::Objects objs;
  GPobject* src = objs.add(object(make('S', {3, 2})));
  GPobject* wrong = objs.add(object(make('S', {3, 2})));
  EXPECT_NE(BAorientation(5).applyToImage(src, wrong), 0);  // a quarter turn needs a 2 x 3 destination
  EXPECT_EQ(BAorientation(1).applyToImage(src, nullptr), GP_BAD_ARGUMENT);
  int32_t status = 0;
  // This call returns 1 for success and 0 for failure, unlike applyToImage, and gives the reason
  // through status.
  EXPECT_EQ(GRrotateImage(src, wrong, 90, &status), 0);
  EXPECT_EQ(status, GP_SHAPE);
  GPobject* turned = objs.add(object(make('S', {2, 3})));
  EXPECT_EQ(GRrotateImage(src, turned, -90), 1);
}

}  // namespace
