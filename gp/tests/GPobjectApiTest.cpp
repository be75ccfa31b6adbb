/*
 * Exercises the object-level calls: allocating storage, assigning a value, copying with
 * resampling, cutting out rectangles and slices, attaching outside buffers and asking for sizes.
 * Objects are collected in a holder local to each test, and most calls answer 0 on success or a
 * specific error code. Frame numbers passed to these calls start at 1, whereas the frame lists
 * inside the arrays are indexed from 0. Rectangles work as views, so writing through one changes
 * the source. Copies that resample are checked by recording which resize operation was called and
 * with what output size, not by comparing pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "GPobjectApi.h"
#include "GPrecorder.h"
#include "GPtestObjects.h"

namespace {

using GPtest::Array;
using GPtest::make;
using GPtest::object;
using V = std::vector<double>;

// v(x, y, z) = x + 10 y + 100 z
Array volume(int32_t w, int32_t h, int32_t p) {
  // The value spells out the position: with x and y below 10, element (3, 2, 1) holds 123. A wrong
  // step along an axis can then be read off the digits.
  Array a = make('l', {w, h, p});
  int32_t* d = a->dataLong();
  for (int32_t z = 0; z < p; ++z)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) d[(z * h + y) * w + x] = x + 10 * y + 100 * z;
  return a;
}

TEST(GPallocate, ShapesFramesFillAndErrors) {
  GPtest::Objects objs;
  GPobject* one = objs.add(GPtempObject(GP_KIND_CONSTANT, "One"));
  ASSERT_EQ(GPallocate(one, 1, 0, 0, 1, 'd', 2.5), 0);
  ASSERT_NE(one->array, nullptr);
  EXPECT_EQ(one->array->type, GP_TYPE_d);
  EXPECT_EQ(one->array->dataNotOwned, 1);  // inside the record
  EXPECT_EQ(one->array->dataDouble()[0], 2.5);
  EXPECT_FALSE(one->flags & GP_FLAG_EMPTY);
  // A second allocation is refused rather than replacing the array, so the first value and its
  // storage stay in place.
  EXPECT_EQ(GPallocate(one, 1, 0, 0, 1, 'd', 1.0), GP_ALREADY_SET);

  // One object serves the failing calls in turn, which works because a refused allocation leaves
  // it without an array.
  GPobject* bad = objs.add(GPtempObject(GP_KIND_IMAGE, "Bad"));
  EXPECT_EQ(GPallocate(bad, 4, 4, 0, 1, 'q'), GP_BAD_ARGUMENT);
  EXPECT_EQ(bad->array, nullptr);
  EXPECT_EQ(GPallocate(bad, 4, 4, 0, 0, 'C'), GP_BAD_ARGUMENT);
  EXPECT_EQ(GPallocate(nullptr, 4, 4, 0, 1, 'C'), GP_BAD_ARGUMENT);
  bad->flags |= GP_FLAG_READ_ONLY;
  // Allocation reports a read-only object as a bad argument, unlike assignment, which has its own
  // code for it.
  EXPECT_EQ(GPallocate(bad, 4, 4, 0, 1, 'C'), GP_BAD_ARGUMENT);
  bad->flags &= ~GP_FLAG_READ_ONLY;

  // The rank follows the sizes that are not zero, so 5, 0, 0 is rank 1 and 4, 3, 2 is rank 3. More
  // than one frame gives a frame list, and so do the two frame kinds with a single frame. The
  // letters 'F', 'X' and 'D' end up as lower case, while 'S' stays distinct from 's'.
  struct Case {
    uint32_t kind;
    int32_t s0, s1, s2, frames, letter;
    bool list;
    int32_t rank;
    char type;
  } const cases[] = {
      {GP_KIND_IMAGE, 4, 3, 0, 1, 'S', false, 2, 'S'},  {GP_KIND_IMAGE, 4, 3, 2, 3, 'F', true, 3, 'f'},
      {GP_KIND_FRAMES, 5, 0, 0, 1, 'X', true, 1, 'x'},  {GP_KIND_PARAMETERS, 8, 0, 0, 1, 'l', false, 1, 'l'},
      {GP_KIND_IMAGE, 2, 2, 0, 2, 'D', true, 2, 'd'},   {GP_KIND_FRAMES_SHARED, 2, 2, 0, 1, 'i', true, 2, 'i'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(char(c.letter));
    GPobject* o = objs.add(GPtempObject(c.kind, "Alloc"));
    ASSERT_EQ(GPallocate(o, c.s0, c.s1, c.s2, c.frames, c.letter), 0);
    EXPECT_EQ(o->array->isFrameList(), c.list);
    // A plain array counts as one frame, and the frame ranges must agree with the frames
    // allocated.
    EXPECT_EQ(GPgetFrameCount(o), c.list ? c.frames : 1);
    EXPECT_EQ(GPframeCountOfRanges(o), c.frames);
    EXPECT_EQ(GPobjectRank(o), c.rank);
    EXPECT_EQ(GPgetTypeLetter(o), c.type);
    EXPECT_EQ(GPgetSizeX(o), c.s0);
    // Kind 1030 does not own its frames: detaching it leaves them to whoever made them.
    if (c.kind == GP_KIND_FRAMES_SHARED) o->array->freeFrames();
  }
  GPobject* zero = objs.add(GPtempObject(GP_KIND_ZEROED, "Zero"));
  // No fill value is passed, yet the 3 x 2 elements must read as 0 for this kind.
  ASSERT_EQ(GPallocate(zero, 3, 2, 0, 1, 's'), 0);
  EXPECT_EQ(GPtest::values(zero->array), V(6, 0.0));
  GPobject* none = objs.add(GPtempObject(GP_KIND_IMAGE, "None"));
  // Allocating without a type succeeds but attaches no array, and the type letter then reads 'u'.
  ASSERT_EQ(GPallocate(none, 3, 2, 0, 1, GP_LETTER_NONE), 0);
  EXPECT_EQ(none->array, nullptr);
  EXPECT_EQ(GPgetTypeLetter(none), 'u');
  GPobject* roi = objs.add(GPtempObject(GP_KIND_ROI, "Roi"));
  // The frames hold region records instead of pixels. Rank and sizes must still come back as the
  // 64 x 32 asked for, not as the dimensions of the record.
  ASSERT_EQ(GPallocate(roi, 64, 32, 0, 2, 'l'), 0);
  EXPECT_TRUE(GPisRoiRecord(roi->array->frame(1)));
  EXPECT_EQ(GPobjectRank(roi), 2);
  EXPECT_EQ(GPgetSizeX(roi), 64);
  EXPECT_EQ(GPgetSizeY(roi), 32);
}

TEST(GPassign, WritesTheConvertedValueIntoEveryFrame) {
  GPtest::Objects objs;
  GPobject* v = objs.add(GPtempObject(GP_KIND_CONSTANT, "Val"));
  ASSERT_EQ(GPallocate(v, 1, 0, 0, 1, 'd', 300.7), 0);
  GPobject* dst = objs.add(GPtempObject(GP_KIND_IMAGE, "Dst"));
  ASSERT_EQ(GPallocate(dst, 2, 2, 0, 2, 'C'), 0);
  ASSERT_EQ(GPassign(v, dst), 0);
  // 300.7 is cut to 300, and its low byte is 300 - 256 = 44. Rounding first would give 45.
  EXPECT_EQ(GPtest::values(dst->array->frame(0)), V(4, 44.0));
  EXPECT_EQ(GPtest::values(dst->array->frame(1)), V(4, 44.0));
  GPobject* two = objs.add(object(GPtest::frameList({make('d', {1}, {1}).release(), make('d', {1}, {2}).release()})));
  // A source with two frames offers no single value to write, so it is refused.
  EXPECT_EQ(GPassign(two, dst), GP_ERR_SEVERAL_FRAMES);
  dst->flags |= GP_FLAG_READ_ONLY;
  EXPECT_EQ(GPassign(v, dst), GP_ERR_READ_ONLY);
  dst->flags &= ~GP_FLAG_READ_ONLY;
}

TEST(GPcopy, ConvertsEqualShapesAndResamplesIntoTheAspectRegion) {
  GPtest::Objects objs;
  Array s100 = make('S', {100, 100});
  for (int i = 0; i < 10000; ++i) s100->dataUShort()[i] = uint16_t(i * 7);
  GPobject* src = objs.add(object(std::move(s100)));
  GPobject* dst = objs.add(object(make('C', {100, 100})));
  ASSERT_EQ(GPcopy(src, dst, 3), 0);
  // Position (37, 2) is element 237 of the 100-wide image and holds 1659, whose low byte is 123.
  // Equal shapes are converted element by element, even though a resampling code is passed.
  EXPECT_EQ(GPtest::at<uint8_t>(dst->array, 37, 2), uint8_t((237 * 7) & 0xFF));

  // The smaller of the two scales wins so that the aspect ratio holds: 256 / 512 is 0.5 and 128 /
  // 512 is 0.25, hence a 128 x 128 region in the 256 x 128 destination.
  GPobject* big = objs.add(object(make('S', {512, 512})));
  GPobject* small = objs.add(object(make('S', {256, 128})));
  struct Case {
    int32_t code;
    const char* op;
  } const cases[] = {{0, "reSizeNN"}, {4, "reSizeNN"}, {32, "reSizeBLI"}, {38, "reSizeBLI"}};
  for (const Case& c : cases) {
    // A recorder made anew for each case leaves exactly one call in the list, the one from this
    // copy.
    GPrecord::Recorders rec(GPrecord::resizeOps());
    ASSERT_EQ(GPcopy(big, small, c.code), 0);
    ASSERT_EQ(GPrecord::calls().size(), 1u);
    EXPECT_EQ(GPrecord::calls()[0].op, c.op) << c.code;
    EXPECT_EQ(GPrecord::calls()[0].outW, 128);
    EXPECT_EQ(GPrecord::calls()[0].outH, 128);
  }
  // Enlarging keeps the method: 100 x 50 into 300 x 200 is scale 3 (region 300 x 150).
  GPobject* src2 = objs.add(object(make('S', {100, 50})));
  GPobject* dst2 = objs.add(object(make('S', {300, 200})));
  for (auto [code, op] : std::vector<std::pair<int32_t, const char*>>{
           {1, "reSizeBL"}, {3, "reSizeBLI"}, {5, "reSizeBC"}, {7, "reSizeCS"}, {9, "reSizeNN"}, {36, "reSizeBC"}}) {
    GPrecord::Recorders rec(GPrecord::resizeOps());
    ASSERT_EQ(GPcopy(src2, dst2, code), 0);
    ASSERT_EQ(GPrecord::calls().size(), 1u);
    EXPECT_EQ(GPrecord::calls()[0].op, op) << code;
    // The scales would be 3 across and 4 down; taking 3 fills the width and leaves 50 of the 200
    // rows outside the region.
    EXPECT_EQ(GPrecord::calls()[0].outW, 300);
    EXPECT_EQ(GPrecord::calls()[0].outH, 150);
  }
  // Frame lists of different shapes: once per frame.
  GPobject* frames = objs.add(object(GPtest::frameList({make('S', {8, 8}).release(), make('S', {8, 8}).release()})));
  GPobject* out = objs.add(object(GPtest::frameList({make('S', {4, 4}).release(), make('S', {4, 4}).release()})));
  {
    // The recorder lives just for this block. Two frames must show up as two resize calls.
    GPrecord::Recorders rec(GPrecord::resizeOps());
    ASSERT_EQ(GPcopy(frames, out, 0), 0);
    EXPECT_EQ(GPrecord::calls().size(), 2u);
  }
  EXPECT_EQ(GPcopy(nullptr, out, 0), GP_BAD_ARGUMENT);
}

TEST(GPsubImage, ViewOfTheRectangleAndCornersRestored) {
  GPtest::Objects objs;
  Array s = make('s', {30, 50});
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 30; ++x) s->dataShort()[y * 30 + x] = int16_t(x + 100 * y);
  GPobject* src = objs.add(object(std::move(s)));
  for (char letter : {'l', 's', 'd'}) {
    SCOPED_TRACE(letter);
    // Corners count from 1 and both belong to the rectangle: 11 to 20 is 10 columns and 21 to 40
    // is 20 rows. The corner objects are tried in three element types.
    GPobject* first = objs.add(object(make(letter, {2}, {11, 21}), GP_KIND_PARAMETERS));
    GPobject* last = objs.add(object(make(letter, {2}, {20, 40}), GP_KIND_PARAMETERS));
    GPobject* dst = objs.add(GPtempObject(GP_KIND_IMAGE, "Sub"));
    ASSERT_EQ(GPsubImage(first, last, src, dst), 0);
    EXPECT_EQ(GPgetSizeX(dst), 10);
    EXPECT_EQ(GPgetSizeY(dst), 20);
    // Corner (11, 21) is the zero-based element (10, 20), which holds 10 + 2000 = 2010.
    EXPECT_EQ(GPtest::at<int16_t>(dst->array, 0, 0), 10 + 100 * 20);
    EXPECT_EQ(GPtest::at<int16_t>(dst->array, 9, 19), 19 + 100 * 39);
    // The corner objects must hold their original numbers after the call, since a caller may use
    // them again, as the second call here does.
    EXPECT_EQ(GPtest::values(first->array), (V{11, 21}));
    EXPECT_EQ(GPtest::values(last->array), (V{20, 40}));
    EXPECT_EQ(GPsubImage(first, last, src, dst), GP_ALREADY_SET);
  }
  // Writing the view writes the source.
  GPobject* first = objs.add(object(make('l', {2}, {2, 2}), GP_KIND_PARAMETERS));
  GPobject* view = objs.add(GPtempObject(GP_KIND_IMAGE, "View"));
  // The same object serves as both corners, which selects the single element (2, 2), or (1, 1)
  // counted from zero.
  ASSERT_EQ(GPsubImage(first, first, src, view), 0);
  EXPECT_EQ(GPgetSizeX(view), 1);
  GPobject* val = objs.add(GPtempObject(GP_KIND_CONSTANT, "Val"));
  ASSERT_EQ(GPallocate(val, 1, 0, 0, 1, 'd', -7), 0);
  ASSERT_EQ(GPassign(val, view), 0);
  EXPECT_EQ(GPtest::at<int16_t>(src->array, 1, 1), -7);
  // The right-hand neighbour keeps 102, so the assignment stayed within the 1 x 1 view.
  EXPECT_EQ(GPtest::at<int16_t>(src->array, 2, 1), 2 + 100);
  // Frame-list sources: one view per frame.
  GPobject* frames = objs.add(object(GPtest::frameList({make('C', {4, 4}, {1}).release(), make('C', {4, 4}, {2}).release()})));
  GPobject* f1 = objs.add(object(make('l', {2}, {1, 1}), GP_KIND_PARAMETERS));
  GPobject* f2 = objs.add(object(make('l', {2}, {2, 3}), GP_KIND_PARAMETERS));
  GPobject* sub = objs.add(GPtempObject(GP_KIND_IMAGE, "Sub"));
  ASSERT_EQ(GPsubImage(f1, f2, frames, sub), 0);
  EXPECT_EQ(GPgetFrameCount(sub), 2);
  EXPECT_EQ(GPgetFrameSizeX(sub, 2), 2);
  EXPECT_EQ(GPgetFrameSizeY(sub, 2), 3);
  // Only the first element of each source frame was given a value, 1 or 2, so reading 2 shows that
  // the second view looks into the second frame.
  EXPECT_EQ(GPtest::at<uint8_t>(sub->array->frame(1), 0, 0), 2);
  EXPECT_EQ(GPsubImage(nullptr, f2, frames, sub), GP_BAD_ARGUMENT);
}

TEST(GPslice, EveryAxisOfAVolume) {
  GPtest::Objects objs;
  GPobject* vol = objs.add(object(volume(4, 5, 6)));
  // First and last both 0 select the whole axis. Slicing across axis 1 leaves y and z as the
  // slice's own axes, so each frame is 5 x 6 with steps 10 and 100. A range may also run
  // backwards: 5 to 3 gives three planes in falling order.
  struct Case {
    int32_t axis, first, last, frames, w, h;
    // element (x, y) of frame f: base + f x perFrame + x * dx + y * dy
    int32_t perFrame, dx, dy;
  } const cases[] = {
      {3, 0, 0, 6, 4, 5, 100, 1, 10},
      {1, 0, 0, 4, 5, 6, 1, 10, 100},
      {2, 0, 0, 5, 4, 6, 10, 1, 100},
      {3, 2, 2, 1, 4, 5, 100, 1, 10},
      {3, 5, 3, 3, 4, 5, -100, 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.axis << " " << c.first << ".." << c.last);
    GPobject* dst = objs.add(GPtempObject(GP_KIND_IMAGE, "Slices"));
    ASSERT_EQ(GPslice(vol, dst, c.axis, c.first, c.last), 0);
    ASSERT_EQ(GPgetFrameCount(dst), c.frames);
    ASSERT_EQ(GPframeCountOfRanges(dst), c.frames);
    // Slice numbers count from 1, and the step size is taken without its sign. For 5 to 3 the base
    // is 4 x 100 = 400, and the frames then start at 400, 300 and 200.
    const int32_t base = c.first == 0 ? 0 : (c.first - 1) * (c.perFrame < 0 ? -c.perFrame : c.perFrame);
    for (int32_t f = 0; f < c.frames; ++f) {
      // A single slice may be stored as the array itself instead of a list with one frame, so both
      // forms are accepted.
      GParray* a = dst->array->isFrameList() ? dst->array->frame(f) : dst->array;
      ASSERT_EQ(a->dim(0), c.w);
      ASSERT_EQ(a->dim(1), c.h);
      for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x) {
          // Views without adjacent elements are read through their neighbour steps.
          int64_t o = 0;
          // Going down the rows first and then along the row reaches the element through the
          // view's own steps. Computing y * width + x would be wrong for slices across axis 1 or
          // 2.
          for (int32_t j = 0; j < y; ++j) o = a->stepOffset(1, o);
          for (int32_t i = 0; i < x; ++i) o = a->stepOffset(0, o);
          ASSERT_EQ(GPelementAsDouble(a, o), base + f * c.perFrame + x * c.dx + y * c.dy) << f << ":" << x << "," << y;
        }
    }
  }
  // Rows of an image are one-dimensional (kind 1010); its elements one each (kind 1060).
  GPobject* img = objs.add(object(make('S', {3, 2}, {1, 2, 3, 4, 5, 6})));
  GPobject* rows = objs.add(GPtempObject(GP_KIND_IMAGE, "Rows"));
  ASSERT_EQ(GPslice(img, rows, 2, 0, 0), 0);
  // The destination was created as an image, and the call changes its kind to match the rank of
  // the slices.
  EXPECT_EQ(rows->kind, uint32_t(GP_KIND_PARAMETERS));
  EXPECT_EQ(GPtest::values(rows->array->frame(1)), (V{4, 5, 6}));
  GPobject* narrow = objs.add(object(make('S', {1, 3}, {7, 8, 9})));
  GPobject* cells = objs.add(GPtempObject(GP_KIND_IMAGE, "Cells"));
  // Rows of an image one element wide hold one value each, and row 3 holds 9.
  ASSERT_EQ(GPslice(narrow, cells, 2, 3, 3), 0);
  EXPECT_EQ(cells->kind, uint32_t(GP_KIND_CONSTANT));
  EXPECT_EQ(GPtest::values(cells->array), (V{9}));
  GPobject* err = objs.add(GPtempObject(GP_KIND_IMAGE, "Err"));
  EXPECT_EQ(GPslice(vol, err, 0, 0, 0), GP_BAD_ARGUMENT);
  EXPECT_EQ(GPslice(vol, err, 4, 0, 0), GP_BAD_ARGUMENT);
  // The volume has six planes, so a range ending at 7 is refused as a whole rather than cut short.
  EXPECT_EQ(GPslice(vol, err, 3, 1, 7), GP_BAD_ARGUMENT);
}

TEST(GPframeData, AttachedBuffersAreUsedNotCopiedNorFreed) {
  GPtest::Objects objs;
  // The holder is declared before the buffers and is therefore destroyed after them. An object
  // that tried to free an attached buffer would touch memory already gone.
  std::vector<uint16_t> buffer(6, 0);
  GPobject* o = objs.add(GPtempObject(GP_KIND_IMAGE, "Frame"));
  ASSERT_EQ(GPallocate(o, 3, 2, 0, 2, 'S'), 0);
  // This call answers 1 when it attached the buffer and 0 when it did not, the reverse of the
  // calls that return 0 for success. Frames 0 and 3 do not exist in a two-frame object.
  EXPECT_EQ(GPattachFrameData(o, 0, buffer.data()), 0);
  EXPECT_EQ(GPattachFrameData(o, 3, buffer.data()), 0);
  ASSERT_EQ(GPattachFrameData(o, 2, buffer.data()), 1);
  EXPECT_EQ(GPgetFrameData(o, 2), buffer.data());
  EXPECT_NE(GPgetFrameData(o, 1), nullptr);
  EXPECT_EQ(GPgetFrameData(o, 3), nullptr);
  EXPECT_EQ(GPgetData(o), GPgetFrameData(o, 1));
  GPobject* v = objs.add(GPtempObject(GP_KIND_CONSTANT, "V"));
  ASSERT_EQ(GPallocate(v, 1, 0, 0, 1, 'd', 513), 0);
  ASSERT_EQ(GPassign(v, o), 0);
  // Assignment writes through the attached pointer, so the caller's own vector changes. The value
  // 513 does not fit one byte, which shows that full 16-bit elements were written.
  EXPECT_EQ(buffer, std::vector<uint16_t>(6, 513));
  // A plain object answers frame 1 only.
  std::vector<uint8_t> bytes(4, 9);
  GPobject* p = objs.add(object(make('C', {2, 2})));
  EXPECT_EQ(GPattachFrameData(p, 2, bytes.data()), 0);
  ASSERT_EQ(GPattachFrameData(p, 1, bytes.data()), 1);
  EXPECT_EQ(GPgetData(p), bytes.data());
  EXPECT_EQ(GPtest::values(p->array), V(4, 9.0));
  // Freeing the objects (at the end) must leave both buffers alone.
}

TEST(GPsizes, OfObjectsFramesAndMissingOnes) {
  GPtest::Objects objs;
  GPobject* o = objs.add(object(GPtest::frameList({make('s', {3, 4}).release(), make('s', {5, 6, 7}).release()})));
  // Without a frame number the sizes come from the first frame, even though the second has another
  // shape and rank. A dimension beyond the rank counts as 1, as for the depth here.
  EXPECT_EQ(GPgetSizeX(o), 3);
  EXPECT_EQ(GPgetSizeY(o), 4);
  EXPECT_EQ(GPgetSizeZ(o), 1);
  // The frame number counts from 1 but the dimension from 0, so this asks for the third size of
  // the second frame.
  EXPECT_EQ(GPgetFrameDim(o, 2, 2), 7);
  // Asking for a frame that does not exist gives size 0 rather than an error code, and an object
  // without an array or a null object answers the same way below.
  EXPECT_EQ(GPgetFrameSizeX(o, 3), 0);
  EXPECT_EQ(GPgetFrameCount(o), 2);
  EXPECT_EQ(GPgetTypeLetter(o), 's');
  GPobject* empty = objs.add(GPtempObject(GP_KIND_IMAGE, "Empty"));
  EXPECT_EQ(GPgetDim(empty, 0), 0);
  EXPECT_EQ(GPgetFrameCount(empty), 0);
  EXPECT_EQ(GPgetTypeLetter(empty), 'u');
  EXPECT_EQ(GPgetData(empty), nullptr);
  EXPECT_EQ(GPgetDim(nullptr, 0), 0);
}

}  // namespace
