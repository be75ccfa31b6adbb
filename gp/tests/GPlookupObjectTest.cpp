/*
 * Runs an offset table lookup on named objects instead of bare arrays, covering a plain mapping,
 * the argument and flag refusals, and a run over two selected frames. The helper gives each object
 * a released array, so freeing the objects at the end is what ends the arrays' lives.
 */
#include <gtest/gtest.h>

#include "GPlookup.h"
#include "GPtestHarness.h"

namespace {

GPobject* objectWith(const char* base, GParray* a) {
  GPobject* o = GPtempObject(GP_KIND_IMAGE, base);
  o->array = a;
  o->flags = 0;
  GPsetFrameRanges(o, {{1, 1}});
  return o;
}

TEST(GPlookupTableOffsetObjects, MapsTheSelectedArrays) {
  GPobject* src = objectWith("Src", GPtest::make('S', {3}, {0, 5, 10}).release());
  GPobject* lut = objectWith("Lut", GPtest::make('C', {8}, {0, 10, 20, 30, 40, 50, 60, 70}).release());
  GPobject* dst = objectWith("Dst", GPtest::make('C', {3}).release());
  // With offset -2 the sources 0, 5 and 10 look up -2, 3 and 8, which clamp to entries 0, 3 and 7
  // and give 0, 30 and 70.
  EXPECT_EQ(GPlookupTableOffset(src, lut, dst, -2), 0);
  EXPECT_EQ(GPtest::values(dst->array), (std::vector<double>{0, 30, 70}));
  EXPECT_EQ(GPlookupTableOffset(src, nullptr, dst, 0), GP_BAD_ARGUMENT);
  dst->flags |= GP_FLAG_READ_ONLY;
  EXPECT_EQ(GPlookupTableOffset(src, lut, dst, 0), GP_ERR_READ_ONLY);
  // The read-only flag has to go first, or the next call would stop at it instead of at the object
  // without an array.
  dst->flags = 0;
  GPobject* none = GPtempObject(GP_KIND_IMAGE, "None");
  EXPECT_EQ(GPlookupTableOffset(src, none, dst, 0), GP_OBJECT_NO_ARRAY);
  // Several selected frames run frame by frame.
  GPobject* frames = objectWith("Frames", GPtest::frameList({GPtest::make('S', {2}, {1, 2}).release(),
                                                            GPtest::make('S', {2}, {3, 4}).release()})
                                              .release());
  // Ranges count frames from 1, while frame(1) below is the second frame of the list.
  GPsetFrameRanges(frames, {{1, 2}});
  GPobject* out = objectWith("Out", GPtest::frameList({GPtest::make('L', {2}).release(), GPtest::make('L', {2}).release()})
                                        .release());
  GPsetFrameRanges(out, {{1, 2}});
  EXPECT_EQ(GPlookupTableOffset(frames, lut, out, 0), 0);
  EXPECT_EQ(GPtest::values(out->array->frame(1)), (std::vector<double>{30, 40}));
  for (GPobject* o : {src, lut, dst, none, frames, out}) EXPECT_EQ(GPfreeObject(o), 0);
}

}  // namespace
