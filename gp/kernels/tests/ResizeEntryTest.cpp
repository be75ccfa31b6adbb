// The library's resize entry points reach these kernels: GPreSize by interpolation code, GPcopy.
#include "GPobjectApi.h"
#include "GPresizeApi.h"
#include "ResizeTestUtil.h"

namespace {

using namespace rtest;
using ResizeEntry = Resize;

// Source and destination 'S' image objects for one test, freed together at scope end. The arrays
// handed to run() still belong to them. The constructor uses EXPECT because a fatal ASSERT cannot
// return from a constructor.
struct Objects {
  GPobject* src = nullptr;
  GPobject* dst = nullptr;
  Objects(int32_t sw, int32_t sh, int32_t dw, int32_t dh) {
    EXPECT_EQ(GPcreateObject("k1ResizeSource", GP_KIND_IMAGE, &src), 0);
    EXPECT_EQ(GPcreateObject("k1ResizeDestination", GP_KIND_IMAGE, &dst), 0);
    EXPECT_EQ(GPallocate(src, sw, sh, 0, 1, 'S'), 0);
    EXPECT_EQ(GPallocate(dst, dw, dh, 0, 1, 'S'), 0);
    uint16_t* p = src->array->dataUShort();
    // The values start 0, 3918, 3835, 3752 and do not repeat within these small images, so a
    // wrongly picked sample shows up.
    for (int32_t i = 0; i < sw * sh; ++i) p[i] = uint16_t((i * 7919) % 4001);
  }
  ~Objects() {
    GPfreeObject(src);
    GPfreeObject(dst);
  }
};

// Each result is compared with a direct run of the expected operator on the same source. 5 x 4
// into 9 x 7 enlarges both axes, which lets the code alone choose the operator.
TEST_F(ResizeEntry, ResizeByInterpolationCode) {
  const std::pair<int32_t, const char*> codes[] = {{0, "reSizeNN"},  {1, "reSizeBL"}, {2, "reSizeBL"},
                                                   {3, "reSizeBLI"}, {4, "reSizeBC"}, {5, "reSizeBC"},
                                                   {6, "reSizeCS"},  {7, "reSizeCS"}};
  for (const auto& [code, op] : codes) {
    Objects o(5, 4, 9, 7);
    ASSERT_EQ(GPreSizeSimple(o.src, o.dst, code), 0) << code;
    Array expect = GPtest::make('S', {9, 7});
    ASSERT_EQ(run(op, o.src->array, expect.get()), 0);
    EXPECT_EQ(elements<uint16_t>(o.dst->array), elements<uint16_t>(expect.get())) << code << " " << op;
  }
  // Shrinking both axes: nearest neighbour below 32, the averaging resize from 32 on.
  Objects a(10, 8, 5, 4);
  // Code 4 chose reSizeBC when enlarging; with both axes halved it must give reSizeNN, while 36,
  // which is 4 + 32, must give reSizeBLI.
  ASSERT_EQ(GPreSizeSimple(a.src, a.dst, 4), 0);
  Array nn = GPtest::make('S', {5, 4});
  ASSERT_EQ(run("reSizeNN", a.src->array, nn.get()), 0);
  EXPECT_EQ(elements<uint16_t>(a.dst->array), elements<uint16_t>(nn.get()));
  ASSERT_EQ(GPreSizeSimple(a.src, a.dst, 36), 0);
  Array box = GPtest::make('S', {5, 4});
  ASSERT_EQ(run("reSizeBLI", a.src->array, box.get()), 0);
  EXPECT_EQ(elements<uint16_t>(a.dst->array), elements<uint16_t>(box.get()));
}

TEST_F(ResizeEntry, CopyResamples) {
  // Both axes double, so the aspect-preserving copy fills the whole destination and can be
  // compared with a plain reSizeBL pixel for pixel.
  Objects o(5, 4, 10, 8);
  ASSERT_EQ(GPcopy(o.src, o.dst, 1), 0);
  Array expect = GPtest::make('S', {10, 8});
  ASSERT_EQ(run("reSizeBL", o.src->array, expect.get()), 0);
  EXPECT_EQ(elements<uint16_t>(o.dst->array), elements<uint16_t>(expect.get()));
}

}  // namespace
