/*
 * Checks which operation and parameter vector the resize calls choose for given sizes, windows and
 * interpolation codes, and that some of the calls yield the right pixels. In the selection tests,
 * recording kernels replace the real ones, so a call passes its argument checks and node set-up
 * but computes no pixels. The pixel checks run without recorders in the way, and the volume test
 * registers a small nearest-neighbour kernel for one element type. Object counts taken around some
 * calls show that temporary objects are released.
 */
#include <gtest/gtest.h>

#include <vector>

#include "GPrecorder.h"
#include "GPresizeApi.h"
#include "GPtestObjects.h"

namespace {

using GPtest::Array;
using GPtest::make;
using GPtest::object;
using P = std::vector<int32_t>;

// recordKernel skips 'l' inputs of exactly two elements, so these positions and sizes cannot be
// mistaken for the parameter vector.
GPobject* pair(GPtest::Objects& objs, int32_t a, int32_t b) {
  return objs.add(object(make('l', {2}, {double(a), double(b)}), GP_KIND_PARAMETERS));
}

TEST(GPreSizeLut, PicksTheNodeOfEveryCase) {
  GPtest::Objects objs;
  GPobject* lut256 = objs.add(object(make('C', {256}), GP_KIND_PARAMETERS));
  GPobject* lut4096 = objs.add(object(make('L', {4096}), GP_KIND_PARAMETERS));
  // 65536 entries cover each 16-bit value, as 256 cover each 8-bit one, so such tables can go to
  // kernels that take no offset. The 4096-entry table does not span 'S' data and gets the offset
  // kernel even with offset 0.
  GPobject* lut65536 = objs.add(object(make('C', {65536}), GP_KIND_PARAMETERS));
  GPobject* c512 = objs.add(object(make('C', {512, 512})));
  GPobject* s512 = objs.add(object(make('S', {512, 512})));
  GPobject* d1024 = objs.add(object(GPtest::empty('C', {1024, 1024})));
  GPobject* d512 = objs.add(object(GPtest::empty('L', {512, 512})));
  GPobject* d256 = objs.add(object(GPtest::empty('C', {256, 256})));
  GPobject* d300 = objs.add(object(GPtest::empty('C', {300, 200})));
  GPobject* at10 = pair(objs, 10, 20);
  // With both ends counted, columns 10 to 265 and rows 20 to 275 are 256 each, the size of d256.
  // That region is not scaled, so nearest neighbour is chosen in spite of code 3.
  GPobject* to265 = pair(objs, 265, 275);
  GPobject* origin = pair(objs, 0, 0);
  GPobject* at5 = pair(objs, 5, 6);
  GPobject* n512 = pair(objs, 512, 512);
  GPobject* n1024 = pair(objs, 1024, 1024);
  // The vector is {offset, first x, first y, last x, last y, 1 if a nominal size is given, nominal
  // width, nominal height}. Without a window, the last position is that of the source, 511 for 512
  // columns; with a nominal size it stays 0. The nominal size, not the destination, decides
  // whether the image shrinks: 512 to 1024 seen through a 300 x 200 destination still interpolates
  // with code 3.
  struct Case {
    GPobject *lut, *src, *dst, *first, *last, *nominal;
    int32_t code, offset;
    const char* op;
    P params;  // empty: a node without parameter vector
  } const cases[] = {
      {lut256, c512, d1024, nullptr, nullptr, nullptr, 3, 0, "reSizeLutBLI", {}},
      {lut256, c512, d1024, nullptr, nullptr, nullptr, 3, -1024, "reSizeLutOffsetBLI", {-1024, 0, 0, 511, 511, 0, 0, 0}},
      {lut4096, s512, d1024, nullptr, nullptr, nullptr, 0, 0, "reSizeLutOffsetNN", {0, 0, 0, 511, 511, 0, 0, 0}},
      {lut65536, s512, d1024, nullptr, nullptr, nullptr, 0, 0, "reSizeLutNN", {}},
      {lut256, c512, d256, nullptr, nullptr, nullptr, 4, 0, "reSizeLutNN", {}},
      {lut256, c512, d256, nullptr, nullptr, nullptr, 36, 0, "reSizeLutBLI", {}},
      {lut256, c512, d1024, nullptr, nullptr, nullptr, 1, 0, "reSizeLutBL", {}},
      {lut256, c512, d1024, nullptr, nullptr, nullptr, 34, 0, "reSizeLutBL", {}},
      {lut256, c512, d1024, nullptr, nullptr, nullptr, 9, 0, "reSizeLutNN", {}},
      {lut256, c512, d1024, nullptr, nullptr, nullptr, 5, 0, "reSizeLutOffsetBC", {0, 0, 0, 511, 511, 0, 0, 0}},
      {lut256, c512, d1024, nullptr, nullptr, nullptr, 6, 0, "reSizeLutOffsetCS", {0, 0, 0, 511, 511, 0, 0, 0}},
      // Shrinking both axes: nearest neighbour below code 32.
      {lut256, c512, d300, nullptr, nullptr, nullptr, 7, 8, "reSizeLutOffsetNN", {8, 0, 0, 511, 511, 0, 0, 0}},
      // Equal sizes: the whole source through the one-pass LUT, a part of it through the region kernel.
      {lut256, c512, d512, nullptr, nullptr, nullptr, 3, -3, "lookupTableOffset", {-3}},
      {lut256, c512, d256, at10, to265, nullptr, 3, 0, "reSizeLutOffsetNN", {0, 10, 20, 265, 275, 0, 0, 0}},
      {lut256, c512, d512, origin, nullptr, n512, 3, 0, "reSizeLutOffsetNN", {0, 0, 0, 0, 0, 1, 512, 512}},
      // A window of the source scaled to a nominal size.
      {lut256, c512, d300, at5, nullptr, n1024, 3, 0, "reSizeLutOffsetBLI", {0, 5, 6, 0, 0, 1, 1024, 1024}},
      {lut256, c512, d300, at5, nullptr, n1024, 32, 0, "reSizeLutOffsetNN", {0, 5, 6, 0, 0, 1, 1024, 1024}},
  };
  // Counted once the shared objects exist, so a rise inside the loop can come only from the call
  // under test.
  const size_t before = GPobjectCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.op << " code " << c.code << " offset " << c.offset);
    // Built anew for each case: the constructor empties the call list, so the one call found
    // belongs to this case, and the destructor restores the kernels before the next pass saves
    // them again.
    GPrecord::Recorders rec(GPrecord::resizeOps());
    ASSERT_EQ(GPreSizeLut(c.lut, c.src, c.dst, c.first, c.last, c.nominal, c.code, c.offset), 0);
    ASSERT_EQ(GPrecord::calls().size(), 1u);
    EXPECT_EQ(GPrecord::calls()[0].op, c.op);
    EXPECT_EQ(GPrecord::calls()[0].params, c.params);
    EXPECT_EQ(GPobjectCount(), before);  // the parameter object is gone
  }
  GPrecord::Recorders rec(GPrecord::resizeOps());
  // A first position alone does not define a window; it needs a last position or a nominal size.
  EXPECT_EQ(GPreSizeLut(lut256, c512, d1024, at10, nullptr, nullptr, 3, 0), GP_BAD_ARGUMENT);
  EXPECT_EQ(GPreSizeLut(nullptr, c512, d1024, nullptr, nullptr, nullptr, 3, 0), GP_BAD_ARGUMENT);
  GPobject* none = objs.add(GPtempObject(GP_KIND_PARAMETERS, "NoLut"));
  EXPECT_EQ(GPreSizeLut(none, c512, d1024, nullptr, nullptr, nullptr, 3, 0), GP_OBJECT_NO_ARRAY);
  d1024->flags |= GP_FLAG_READ_ONLY;
  EXPECT_EQ(GPreSizeLut(lut256, c512, d1024, nullptr, nullptr, nullptr, 3, 0), GP_ERR_READ_ONLY);
  d1024->flags &= ~GP_FLAG_READ_ONLY;
  // The recorder emptied the list when it was built, so an empty list shows that the refusals came
  // before any recorded kernel ran.
  EXPECT_TRUE(GPrecord::calls().empty());
  // The one extra object is none, added after the count was taken; the refused calls left nothing
  // behind.
  EXPECT_EQ(GPobjectCount(), before + 1);
}

TEST(GPreSizeLut, WholeSourceOfEqualSizeMapsThroughTheLut) {
  GPtest::Objects objs;
  GPobject* lut = objs.add(object(make('C', {256}), GP_KIND_PARAMETERS));
  // The inverted table makes the offset visible, as it is added to the pixel before the lookup:
  // pixel 10 with offset 5 reads entry 15 and gives 240.
  for (int i = 0; i < 256; ++i) lut->array->dataUChar()[i] = uint8_t(255 - i);
  GPobject* src = objs.add(object(make('C', {2, 2}, {0, 10, 20, 30})));
  GPobject* dst = objs.add(object(GPtest::empty('C', {2, 2})));
  ASSERT_EQ(GPreSizeLut(lut, src, dst, nullptr, nullptr, nullptr, 0, 5), 0);
  EXPECT_EQ(GPtest::values(dst->array), (std::vector<double>{250, 240, 230, 220}));
}

TEST(GPreSizeFrame, ShrinkingWithInterpolationAveragesElseNearest) {
  GPtest::Objects objs;
  GPobject* src = objs.add(object(make('C', {512, 512})));
  GPobject* dst = objs.add(object(GPtest::empty('C', {200, 100})));
  GPobject* at = pair(objs, 3, 4);
  GPobject* half = pair(objs, 256, 256);
  GPobject* wide = pair(objs, 1024, 256);
  // Without a leading offset the vector is {x, y, last x, last y, 1 for a scaled size, width,
  // height, 0}. Averaging takes code 35 and a reduction on both axes: 512 to 256 on each
  // qualifies, while 1024 x 256 enlarges the width and falls back to nearest neighbour.
  struct Case {
    GPobject* size;
    int32_t code;
    const char* op;
    P params;
  } const cases[] = {
      {half, 35, "reSizeSubBLI", {3, 4, 0, 0, 1, 256, 256, 0}},
      {half, 3, "reSizeFrameNN", {3, 4, 0, 0, 1, 256, 256, 0}},
      {wide, 35, "reSizeFrameNN", {3, 4, 0, 0, 1, 1024, 256, 0}},
  };
  for (const Case& c : cases) {
    GPrecord::Recorders rec(GPrecord::resizeOps());
    ASSERT_EQ(GPreSizeFrame(src, dst, at, c.size, c.code), 0);
    ASSERT_EQ(GPrecord::calls().size(), 1u);
    EXPECT_EQ(GPrecord::calls()[0].op, c.op) << c.code;
    EXPECT_EQ(GPrecord::calls()[0].params, c.params);
  }
  EXPECT_EQ(GPreSizeFrame(src, dst, at, nullptr, 3), GP_BAD_ARGUMENT);
  GPobject* shortSize = objs.add(object(make('l', {1}, {5}), GP_KIND_PARAMETERS));
  EXPECT_EQ(GPreSizeFrame(src, dst, at, shortSize, 3), GP_BAD_ARGUMENT);
  // End to end through the window kernel: a 2x enlargement of columns 1.. of a row.
  GPobject* row = objs.add(object(make('S', {4, 1}, {10, 20, 30, 40})));
  GPobject* out = objs.add(object(GPtest::empty('S', {4, 1})));
  GPobject* from = pair(objs, 2, 0);
  GPobject* size = pair(objs, 8, 1);
  // The scaled row is 8 wide and the window starts at column 2, so the four destination columns
  // read source columns 2*4/8, 3*4/8, 4*4/8 and 5*4/8, which are 1, 1, 2 and 2.
  ASSERT_EQ(GPreSizeFrame(row, out, from, size, 0), 0);
  EXPECT_EQ(GPtest::values(out->array), (std::vector<double>{20, 20, 30, 30}));
}

TEST(GPreSize, PicksTheNodeOfEveryCase) {
  GPtest::Objects objs;
  GPobject* src = objs.add(object(make('s', {64, 64})));
  GPobject* big = objs.add(object(GPtest::empty('s', {128, 96})));
  GPobject* small = objs.add(object(GPtest::empty('s', {32, 16})));
  GPobject* at = pair(objs, 8, 9);
  GPobject* to = pair(objs, 40, 41);
  GPobject* size = pair(objs, 100, 90);
  // Null positions and size fit the whole source to the destination, and no vector is passed.
  // Shrinking 64 x 64 to 32 x 16 with code 4 uses nearest neighbour; code 36, which adds 32,
  // interpolates, though with reSizeBLI instead of reSizeBC. A size gives the scaled form of the
  // vector, first and last give the region form.
  struct Case {
    GPobject* dst;
    GPobject *first, *last, *size;
    int32_t code;
    const char* op;
    P params;
  } const cases[] = {
      {big, nullptr, nullptr, nullptr, 1, "reSizeBL", {}},      {big, nullptr, nullptr, nullptr, 2, "reSizeBL", {}},
      {big, nullptr, nullptr, nullptr, 3, "reSizeBLI", {}},     {big, nullptr, nullptr, nullptr, 4, "reSizeBC", {}},
      {big, nullptr, nullptr, nullptr, 7, "reSizeCS", {}},      {big, nullptr, nullptr, nullptr, 0, "reSizeNN", {}},
      {big, nullptr, nullptr, nullptr, 12, "reSizeNN", {}},     {small, nullptr, nullptr, nullptr, 4, "reSizeNN", {}},
      {small, nullptr, nullptr, nullptr, 36, "reSizeBLI", {}},
      {big, at, nullptr, size, 0, "reSizeFrameNN", {8, 9, 0, 0, 1, 100, 90, 0}},
      {big, at, to, nullptr, 0, "reSizeFrameNN", {8, 9, 40, 41, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    GPrecord::Recorders rec(GPrecord::resizeOps());
    ASSERT_EQ(GPreSize(src, c.dst, c.first, c.last, c.size, c.code), 0) << c.op;
    ASSERT_EQ(GPrecord::calls().size(), 1u);
    EXPECT_EQ(GPrecord::calls()[0].op, c.op) << c.code;
    EXPECT_EQ(GPrecord::calls()[0].params, c.params);
  }
  GPrecord::Recorders rec(GPrecord::resizeOps());
  // The same region is accepted with code 0 above but refused with the interpolating code 1.
  EXPECT_EQ(GPreSize(src, big, at, to, nullptr, 1), GP_BAD_ARGUMENT);
  EXPECT_EQ(GPreSize(src, big, at, nullptr, nullptr, 0), GP_BAD_ARGUMENT);
  EXPECT_TRUE(GPrecord::calls().empty());
  // Same shapes convert.
  GPobject* same = objs.add(object(GPtest::empty('C', {64, 64})));
  // 300 does not fit in 8 bits, and the conversion keeps the low byte, 300 - 256 = 44. The
  // recorders are still in place and write no pixels, so the result also shows that no resize
  // kernel did the work, whatever code 6 asks for.
  src->array->dataShort()[5] = 300;
  ASSERT_EQ(GPreSizeSimple(src, same, 6), 0);
  EXPECT_EQ(same->array->dataUChar()[5], 44);
}

// A nearest-neighbour resize of 'S' elements (rows reached by neighbour steps), standing in for the
// resampling family in this library's tests.
int32_t nearestS(GPnode* n) {
  GParray* s = GPinputArray(n, 0);
  GParray* d = GPoutputArray(n, 0);
  uint16_t* sp = s->dataUShort();
  uint16_t* dp = d->dataUShort();
  const int32_t sw = s->dim(0), sh = s->dim(1), dw = d->dim(0), dh = d->dim(1);
  for (int32_t k = 0; k < dh; ++k) {
    uint16_t* srow = sp;
    // Rows are reached by stepping from the first one, not by multiplying with the width, so the
    // kernel also works where rows do not follow each other in memory. Going from 4 rows to 2, row
    // 1 takes 1 * 4 / 2 = 2 steps.
    for (int32_t j = 0; j < k * sh / dh; ++j) srow = s->step(1, srow);
    uint16_t* drow = dp;
    for (int32_t j = 0; j < k; ++j) drow = d->step(1, drow);
    for (int32_t x = 0; x < dw; ++x) drow[x] = srow[x * sw / dw];
  }
  return 0;
}

TEST(GPreSize3D, SeparableResizeOfAVolume) {
  const GPkernelTable* t = GPkernelTableOf("reSizeNN");
  // The copy has to be taken before the registration below replaces the kernels, and saved comes
  // first because mine starts out as its copy.
  std::vector<GPkernel> saved(t->kernels, t->kernels + t->kernelCount), mine = saved;
  mine[8] = &nearestS;  // position of S in x d f l L i I s S c C
  ASSERT_EQ(GPregisterKernels("reSizeNN", mine.data(), int32_t(mine.size())), 0);
  {
    GPtest::Objects objs;
    // Width and depth grow while height shrinks, so one call covers both directions, and the
    // unequal sizes expose swapped axes.
    const int32_t w = 5, h = 4, p = 3, W = 7, H = 2, Q = 5;
    Array v = make('S', {w, h, p});
    // Each element holds its own index, so a destination value tells which source element it came
    // from.
    for (int i = 0; i < w * h * p; ++i) v->dataUShort()[i] = uint16_t(i);
    GPobject* src = objs.add(object(std::move(v)));
    GPobject* dst = objs.add(object(GPtest::empty('S', {W, H, Q})));
    const size_t before = GPobjectCount();
    ASSERT_EQ(GPreSize3D(src, dst, 0), 0);
    EXPECT_EQ(GPobjectCount(), before);
    // Each axis is floored on its own. For x = 6, y = 1, z = 4 the source position is 6*5/7 = 4,
    // 1*4/2 = 2 and 4*3/5 = 2, so the value is (2*4 + 2)*5 + 4 = 54.
    for (int z = 0; z < Q; ++z)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          ASSERT_EQ(dst->array->dataUShort()[(z * H + y) * W + x],
                    ((z * p / Q) * h + y * h / H) * w + x * w / W)
              << x << "," << y << "," << z;
    // A volume through GPreSize takes the same road.
    GPobject* dst2 = objs.add(object(GPtest::empty('S', {W, H, Q})));
    ASSERT_EQ(GPreSizeSimple(src, dst2, 0), 0);
    EXPECT_EQ(GPtest::values(dst2->array), GPtest::values(dst->array));
    GPobject* flat = objs.add(object(make('S', {4, 4})));
    EXPECT_EQ(GPreSize3D(flat, dst, 0), GP_SHAPE);
  }
  // Registered kernels outlive the test, so the old ones go back for whatever runs later in the
  // process.
  GPregisterKernels("reSizeNN", saved.data(), int32_t(saved.size()));
}

}  // namespace
