/*
 * Exercises the object-level functions that turn masks into ROI run lists, view or resample those
 * ROIs, and compute extrema, moments, differences and table lookups, frame by frame where there
 * are frames. Each test registers its objects in a GPtest::Objects, whose destructor frees them in
 * reverse order and expects every free to succeed. An image with a live view refuses to be freed,
 * so views are freed by hand before the test ends. Most expected values are small enough to work
 * out from the listed pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GPobjectApi.h"
#include "GPstatistics.h"
#include "GPtestObjects.h"

namespace {

using GPtest::Array;
using GPtest::make;
using GPtest::object;
using V = std::vector<double>;
using Runs = std::vector<std::vector<int32_t>>;  // start..., end... per run

// Takes dims as a run-time vector. The values go into a 'd' array of the same shape, which is then
// converted into the requested type. v must not hold more values than the dims have elements,
// since the loop is bounded by v alone.
Array shaped(char letter, std::vector<int32_t> dims, const V& v) {
  Array a(new GParray(GPtypeFromLetter(letter), int32_t(dims.size()), dims.data()));
  GParray d(GP_TYPE_d, a->rank, a->dims);
  for (size_t i = 0; i < v.size(); ++i) d.dataDouble()[i] = v[i];
  a->assignFrom(GPopConvert(&d));
  return a;
}

// Flattens a ROI record for comparison. Frame 0 lists the start coordinates and frame 1 the end
// coordinates, with one small array per run in each, so a two-dimensional run reads {x0, y0, x1,
// y1}. A null start list yields no runs. The end list must be as long as the start list.
Runs runsOf(GParray* rec) {
  Runs out;
  GParray* s = rec->frame(0);
  GParray* e = rec->frame(1);
  for (int32_t i = 0; s && i < s->frameCount(); ++i) {
    std::vector<int32_t> r;
    for (double v : GPtest::values(s->frame(i))) r.push_back(int32_t(v));
    for (double v : GPtest::values(e->frame(i))) r.push_back(int32_t(v));
    out.push_back(r);
  }
  return out;
}

TEST(GPmaskToRoi, RunsOfOneAndTwoDimensionalMasks) {
  struct Case {
    std::vector<int32_t> dims;
    V mask;
    // Ends are inclusive. The 3 x 2 mask {0, 1, 1, 1, 1, 1} has rows (0 1 1) and (1 1 1), so its
    // runs are {1, 0, 2, 0} and {0, 1, 2, 1}.
    Runs runs;
  } const cases[] = {
      {{6}, {0, 1, 1, 0, 1, 0}, {{1, 2}, {4, 4}}},
      {{5}, {0, 1, 1, 0, 1}, {{1, 2}, {4, 4}}},  // a run open at the end closes there
      {{5}, {1, 0, 1, 0, 1}, {{0, 0}, {2, 2}, {4, 4}}},
      {{4}, {0, 0, 0, 0}, {}},
      {{3, 2}, {0, 1, 1, 1, 1, 1}, {{1, 0, 2, 0}, {0, 1, 2, 1}}},
      {{4, 4}, {1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1},
       {{0, 0, 0, 0}, {2, 0, 2, 0}, {1, 1, 1, 1}, {3, 1, 3, 1}, {0, 2, 0, 2}, {2, 2, 2, 2}, {1, 3, 1, 3}, {3, 3, 3, 3}}},
      {{2, 2}, {5, 5, 5, 5}, {{0, 0, 1, 0}, {0, 1, 1, 1}}},  // runs never span rows
      {{4}, {256, 0, 0.5, -1}, {{0, 0}, {2, 3}}},           // any non-zero value is inside
  };
  for (const Case& c : cases) {
    for (char letter : {'d', 'S', 'C'}) {
      // The mask that starts with 256 is tried only as 'd': 256 does not fit in 8 bits and 0.5 has
      // no integer form, so a converted mask would have other runs.
      if (letter != 'd' && c.mask[0] == 256) continue;
      SCOPED_TRACE(testing::Message() << letter << " " << c.mask.size());
      GPtest::Objects objs;
      GPobject* mask = objs.add(object(shaped(letter, c.dims, c.mask)));
      GPobject* roi = objs.add(GPtempObject(GP_KIND_ROI, "Roi"));
      ASSERT_EQ(GPmaskToRoi(mask, roi), 0);
      // A mask without frames still gives a list of one record. That holds for the all-zero mask
      // too, whose record simply has no runs.
      ASSERT_EQ(GPgetFrameCount(roi), 1);
      GParray* rec = roi->array->frame(0);
      ASSERT_TRUE(GPisRoiRecord(rec));
      EXPECT_EQ(runsOf(rec), c.runs);
      // The ROI reports the rank of the mask grid, not that of its own nested lists.
      EXPECT_EQ(GPobjectRank(roi), int32_t(c.dims.size()));
      EXPECT_TRUE(GPsameRoiGrid(rec, mask->array));
      EXPECT_TRUE(GPisRoiList(roi->array));
    }
  }
}

TEST(GPmaskToRoi, FramesAndRefusals) {
  GPtest::Objects objs;
  // The frame arrays are released into frameList, so the Array owners no longer delete them.
  GPobject* masks =
      objs.add(object(GPtest::frameList({make('C', {3}, {1, 0, 0}).release(), make('C', {3}, {0, 1, 1}).release()})));
  GPobject* roi = objs.add(GPtempObject(GP_KIND_ROI, "Roi"));
  ASSERT_EQ(GPmaskToRoi(masks, roi), 0);
  ASSERT_EQ(GPgetFrameCount(roi), 2);
  EXPECT_EQ(runsOf(roi->array->frame(1)), (Runs{{1, 2}}));
  // A ROI that already holds runs is not overwritten, so converting into the same object again is
  // refused.
  EXPECT_EQ(GPmaskToRoi(masks, roi), GP_ERR_NAME_EXISTS);
  GPobject* image = objs.add(GPtempObject(GP_KIND_IMAGE, "NotRoi"));
  EXPECT_EQ(GPmaskToRoi(masks, image), GP_ERR_NOT_ROI);
  GPobject* locked = objs.add(GPtempObject(GP_KIND_ROI, "Locked"));
  locked->flags |= GP_FLAG_READ_ONLY;
  EXPECT_EQ(GPmaskToRoi(masks, locked), GP_ERR_READ_ONLY);
  locked->flags &= ~GP_FLAG_READ_ONLY;
  // A volume mask is refused and the ROI object freed.
  GPobject* vol = objs.add(object(make('C', {2, 2, 2})));
  // Not registered in objs: the refused call frees this object itself, and a second free at the
  // end of the test would act on a dead pointer.
  GPobject* doomed = GPtempObject(GP_KIND_ROI, "Doomed");
  // The name is copied first because the object is gone after the call and the lookup still needs
  // it.
  const std::string name = doomed->name;
  EXPECT_EQ(GPmaskToRoi(vol, doomed), GP_BAD_RANK);
  EXPECT_EQ(GPfindObject(name.c_str(), GP_KIND_VERBATIM), nullptr);
}

// An ellipse mask on a w x h grid.
Array ellipse(int32_t w, int32_t h, double cx, double cy, double rx, double ry) {
  Array m = make('C', {w, h});
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const double dx = (x - cx) / rx, dy = (y - cy) / ry;
      // The comparison stores 1 or 0, border included. Later tests rely on this when they multiply
      // mask bytes by a value or add them up to count elements.
      m->dataUChar()[y * w + x] = dx * dx + dy * dy <= 1.0;
    }
  return m;
}

TEST(GProiView, ViewsAddressExactlyTheRoiElements) {
  GPtest::Objects objs;
  GPobject* mask = objs.add(object(ellipse(16, 12, 7, 5, 5, 3)));
  GPobject* roi = objs.add(GPtempObject(GP_KIND_ROI, "Roi"));
  ASSERT_EQ(GPmaskToRoi(mask, roi), 0);
  GPobject* img = objs.add(object(make('s', {16, 12})));
  GPobject* view = GProiView(img, roi);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(GPlastError, 0);
  // The view aliases the image data, so the image cannot be freed while the view exists. The
  // refused call leaves img usable for the checks below.
  EXPECT_EQ(GPfreeObject(img), GP_ERR_HAS_ALIASES);
  GPobject* v = objs.add(GPtempObject(GP_KIND_CONSTANT, "V"));
  ASSERT_EQ(GPallocate(v, 1, 0, 0, 1, 'd', 3), 0);
  ASSERT_EQ(GPassign(v, view), 0);
  // img starts at zero, so each element must be 3 where the mask is 1 and still 0 elsewhere. Any
  // write beyond the ROI shows up here.
  for (int i = 0; i < 16 * 12; ++i) ASSERT_EQ(img->array->dataShort()[i], mask->array->dataUChar()[i] * 3) << i;
  // Moments over the views: every ROI element once.
  GPobject* m = objs.add(object(make('d', {3}), GP_KIND_PARAMETERS));
  ASSERT_EQ(GPmoments(view, m), 0);
  double n = 0;
  for (int i = 0; i < 16 * 12; ++i) n += mask->array->dataUChar()[i];
  // The three moments are the count, the sum and the sum of squares. With every ROI element equal
  // to 3 they are n, 3n and 9n, and an element visited twice would raise n.
  EXPECT_EQ(GPtest::values(m->array), (V{n, 3 * n, 9 * n}));
  EXPECT_EQ(GPfreeObject(view), 0);
}

TEST(GProiView, OneRoiFrameOverSeveralImageFrames) {
  GPtest::Objects objs;
  GPobject* mask = objs.add(object(make('C', {3, 2}, {1, 1, 0, 0, 1, 0})));
  GPobject* roi = objs.add(GPtempObject(GP_KIND_ROI, "Roi"));
  ASSERT_EQ(GPmaskToRoi(mask, roi), 0);
  GPobject* img = objs.add(object(GPtest::frameList({make('s', {3, 2}, {1, 2, 3, 4, 5, 6}).release(),
                                                     make('s', {3, 2}, {10, 20, 30, 40, 50, 60}).release()})));
  GPobject* view = GProiView(img, roi);
  ASSERT_NE(view, nullptr);
  // The single ROI record is applied to both image frames, so the view has as many frames as the
  // image.
  EXPECT_EQ(GPgetFrameCount(view), 2);
  GPobject* m = objs.add(object(make('d', {3}), GP_KIND_PARAMETERS));
  ASSERT_EQ(GPmoments(view, m), 0);
  // The mask selects elements 0, 1 and 4 of each frame: 1, 2, 5 and 10, 20, 50. That is 6 elements
  // with sum 8 + 80 = 88.
  EXPECT_EQ(GPtest::values(m->array), (V{6, 88, 1 + 4 + 25 + 100 + 400 + 2500}));
  GPobject* zero = objs.add(GPtempObject(GP_KIND_CONSTANT, "Zero"));
  ASSERT_EQ(GPallocate(zero, 1, 0, 0, 1, 'd', 0), 0);
  ASSERT_EQ(GPassign(zero, view), 0);
  // Only the selected positions 0, 1 and 4 of the second frame become 0; 30, 40 and 60 survive.
  EXPECT_EQ(GPtest::values(img->array->frame(1)), (V{0, 0, 30, 40, 0, 60}));
  EXPECT_EQ(GPfreeObject(view), 0);
}

TEST(GProiView, RemapsA512RoiOntoA256Image) {
  GPtest::Objects objs;
  GPobject* mask = objs.add(object(ellipse(512, 512, 300.5, 200.25, 120, 80)));
  GPobject* roi = objs.add(GPtempObject(GP_KIND_ROI, "Roi"));
  ASSERT_EQ(GPmaskToRoi(mask, roi), 0);
  GPobject* img = objs.add(object(make('C', {256, 256})));
  GPobject* one = objs.add(GPtempObject(GP_KIND_CONSTANT, "One"));
  ASSERT_EQ(GPallocate(one, 1, 0, 0, 1, 'd', 1), 0);
  // Counted after all fixtures exist, so that the comparison after freeing the view shows whether
  // GProiView left any helper object behind.
  const size_t before = GPobjectCount();
  GPobject* view = GProiView(img, roi);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(GPassign(one, view), 0);
  // Nearest neighbour: element (x, y) of the 256 grid is inside when (2x, 2y) is inside the 512 mask.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      ASSERT_EQ(img->array->dataUChar()[y * 256 + x], mask->array->dataUChar()[(2 * y) * 512 + 2 * x]) << x << "," << y;
  EXPECT_EQ(GPfreeObject(view), 0);
  EXPECT_EQ(GPobjectCount(), before);
  // Refusals: not a ROI, ranks that differ.
  EXPECT_EQ(GProiView(img, img), nullptr);
  // A refusal returns null and puts its reason in GPlastError, so the code is read before the next
  // call can change it.
  EXPECT_EQ(GPlastError, GP_ERR_NOT_ROI);
  GPobject* row = objs.add(object(make('C', {4})));
  EXPECT_EQ(GProiView(row, roi), nullptr);
  EXPECT_EQ(GPlastError, GP_SHAPE);
  EXPECT_EQ(GProiView(nullptr, roi), nullptr);
  EXPECT_EQ(GPlastError, GP_ERR_NO_SUCH_NAME);
}

TEST(GPresampleRoi, MapsRunsOntoAllocatedGrids) {
  GPtest::Objects objs;
  GPobject* mask = objs.add(object(make('C', {4, 2}, {0, 0, 1, 1, 1, 1, 0, 0})));
  GPobject* src = objs.add(GPtempObject(GP_KIND_ROI, "Src"));
  ASSERT_EQ(GPmaskToRoi(mask, src), 0);
  GPobject* dst = objs.add(GPtempObject(GP_KIND_ROI, "Dst"));
  // Gives the destination an 8 x 4 grid but no runs, which is the state GPresampleRoi needs. The
  // first call fills it, and the second is therefore refused as not empty.
  ASSERT_EQ(GPallocate(dst, 8, 4, 0, 1, 'l'), 0);
  ASSERT_EQ(GPresampleRoi(src, dst), 0);
  // The grid doubles in both directions. Row 0 with columns 2..3 becomes rows 0 and 1 with columns
  // 4..7, and row 1 with columns 0..1 becomes rows 2 and 3 with columns 0..3.
  EXPECT_EQ(runsOf(dst->array->frame(0)), (Runs{{4, 0, 7, 0}, {4, 1, 7, 1}, {0, 2, 3, 2}, {0, 3, 3, 3}}));
  EXPECT_EQ(GPresampleRoi(src, dst), GP_ERR_ROI_NOT_EMPTY);
  GPobject* img = objs.add(object(make('C', {4, 2})));
  EXPECT_EQ(GPresampleRoi(src, img), GP_ERR_NOT_ROI);
  GPobject* flat = objs.add(GPtempObject(GP_KIND_ROI, "Flat"));
  // Height 0 makes a one-dimensional grid, which cannot take the runs of a two-dimensional ROI.
  ASSERT_EQ(GPallocate(flat, 8, 0, 0, 1, 'l'), 0);
  EXPECT_EQ(GPresampleRoi(src, flat), GP_SHAPE);
}

TEST(GPextremaObjects, ValuesAndOneBasedCoordinates) {
  GPtest::Objects objs;
  GPobject* img = objs.add(object(make('S', {3, 2}, {5, 1, 7, 4, 2, 9})));
  GPobject* one = objs.add(object(make('d', {1}), GP_KIND_PARAMETERS));
  GPobject* two = objs.add(object(make('d', {2}), GP_KIND_PARAMETERS));
  GPobject* maxAt = objs.add(object(make('d', {2}), GP_KIND_PARAMETERS));
  GPobject* minAt = objs.add(object(make('s', {2}), GP_KIND_PARAMETERS));
  // A destination with one element receives only the maximum; with two it receives the maximum and
  // then the minimum.
  ASSERT_EQ(GPextrema(img, one, nullptr, nullptr), 0);
  EXPECT_EQ(GPtest::values(one->array), (V{9}));
  ASSERT_EQ(GPextrema(img, two, maxAt, minAt), 0);
  EXPECT_EQ(GPtest::values(two->array), (V{9, 1}));
  // Coordinates count from 1 and x comes first: 9 is in the third column of the second row, and
  // the minimum 1 is in the second column of the first row.
  EXPECT_EQ(GPtest::values(maxAt->array), (V{3, 2}));
  EXPECT_EQ(GPtest::values(minAt->array), (V{2, 1}));
  GPobject* three = objs.add(object(make('d', {3}), GP_KIND_PARAMETERS));
  // A coordinate destination needs one element per image dimension, so three elements for a 3 x 2
  // image are refused.
  EXPECT_EQ(GPextrema(img, nullptr, three, nullptr), GP_SHAPE);
  EXPECT_EQ(GPextrema(nullptr, two, nullptr, nullptr), GP_BAD_ARGUMENT);
  two->flags |= GP_FLAG_READ_ONLY;
  EXPECT_EQ(GPextrema(img, two, nullptr, nullptr), GP_ERR_READ_ONLY);
  two->flags &= ~GP_FLAG_READ_ONLY;

  // Restricted by a ROI: the elements of row 0, columns 0..1.
  GPobject* mask = objs.add(object(make('C', {3, 2}, {1, 1, 0, 0, 0, 0})));
  GPobject* roi = objs.add(GPtempObject(GP_KIND_ROI, "Roi"));
  ASSERT_EQ(GPmaskToRoi(mask, roi), 0);
  ASSERT_EQ(GPextrema(img, two, maxAt, minAt, roi), 0);
  // Only 5 and 1 lie inside the ROI, so the 7 and 9 elsewhere in the image must not count.
  EXPECT_EQ(GPtest::values(two->array), (V{5, 1}));
  EXPECT_EQ(GPtest::values(maxAt->array), (V{1, 1}));
  EXPECT_EQ(GPtest::values(minAt->array), (V{2, 1}));
  // By a literal mask.
  GPobject* lit = objs.add(object(make('c', {3, 2}, {0, 0, 0, 1, 1, 0}), GP_KIND_LITERAL));
  ASSERT_EQ(GPextrema(img, two, nullptr, nullptr, lit), 0);
  // The literal mask leaves the first two elements of the second row, 4 and 2.
  EXPECT_EQ(GPtest::values(two->array), (V{4, 2}));
  // Other restrictions are ignored.
  ASSERT_EQ(GPextrema(img, two, nullptr, nullptr, one), 0);
  EXPECT_EQ(GPtest::values(two->array), (V{9, 1}));
}

TEST(GPextremaObjects, FrameByFrame) {
  GPtest::Objects objs;
  GPobject* img = objs.add(object(GPtest::frameList({make('s', {2, 2}, {1, 2, 3, 4}).release(),
                                                     make('s', {2, 2}, {-8, 0, 6, 5}).release()})));
  GPobject* values = objs.add(object(GPtest::frameList({make('d', {2}).release(), make('d', {2}).release()})));
  GPobject* maxAt = objs.add(object(GPtest::frameList({make('l', {2}).release(), make('l', {2}).release()})));
  img->flags |= GP_FLAG_READ_ONLY;  // a read-only image is only read
  ASSERT_EQ(GPextrema(img, values, maxAt, nullptr), 0);
  img->flags &= ~GP_FLAG_READ_ONLY;
  EXPECT_EQ(GPtest::values(values->array->frame(0)), (V{4, 1}));
  EXPECT_EQ(GPtest::values(values->array->frame(1)), (V{6, -8}));
  // The second frame has rows (-8 0) and (6 5), so its maximum 6 is at x = 1, y = 2.
  EXPECT_EQ(GPtest::values(maxAt->array->frame(1)), (V{1, 2}));
  // With a ROI of one frame, every image frame is taken within it.
  GPobject* mask = objs.add(object(make('C', {2, 2}, {0, 1, 1, 0})));
  GPobject* roi = objs.add(GPtempObject(GP_KIND_ROI, "Roi"));
  ASSERT_EQ(GPmaskToRoi(mask, roi), 0);
  ASSERT_EQ(GPextrema(img, values, nullptr, nullptr, roi), 0);
  // The mask keeps the second element of row 0 and the first of row 1: 2 and 3 in the first frame,
  // 0 and 6 in the second.
  EXPECT_EQ(GPtest::values(values->array->frame(0)), (V{3, 2}));
  EXPECT_EQ(GPtest::values(values->array->frame(1)), (V{6, 0}));
  // Three destination frames cannot be paired with two image frames, so the call is refused.
  GPobject* longer = objs.add(object(
      GPtest::frameList({make('d', {2}).release(), make('d', {2}).release(), make('d', {2}).release()})));
  EXPECT_EQ(GPextrema(img, longer, nullptr, nullptr), GP_SHAPE);
}

TEST(GPmomentsObjects, FramesSumIntoAPlainDestinationOrStayApart) {
  GPtest::Objects objs;
  GPobject* img = objs.add(object(GPtest::frameList({make('C', {2}, {1, 2}).release(), make('C', {3}, {3, 4, 5}).release()})));
  // The 99s show that GPmoments starts from zero instead of adding to what is there.
  GPobject* sum = objs.add(object(make('d', {3}, {99, 99, 99}), GP_KIND_PARAMETERS));
  ASSERT_EQ(GPmoments(img, sum), 0);
  // The frames may differ in length. Together they hold 1 to 5: count 5, sum 15, squares 1 + 4 + 9
  // + 16 + 25 = 55.
  EXPECT_EQ(GPtest::values(sum->array), (V{5, 15, 55}));
  ASSERT_EQ(GPmomentsAccumulate(img, sum), 0);
  // Accumulating adds the same moments to the stored ones, so each value doubles.
  EXPECT_EQ(GPtest::values(sum->array), (V{10, 30, 110}));
  // One destination frame per image frame keeps the results apart, and two elements per frame
  // limit them to count and sum: 2 and 3, then 3 and 12.
  GPobject* each = objs.add(object(GPtest::frameList({make('d', {2}).release(), make('d', {2}).release()})));
  ASSERT_EQ(GPmoments(img, each), 0);
  EXPECT_EQ(GPtest::values(each->array->frame(0)), (V{2, 3}));
  EXPECT_EQ(GPtest::values(each->array->frame(1)), (V{3, 12}));
  sum->flags |= GP_FLAG_READ_ONLY;
  EXPECT_EQ(GPmoments(img, sum), GP_ERR_READ_ONLY);
  sum->flags &= ~GP_FLAG_READ_ONLY;
}

TEST(GPsubAndLookup, ObjectLevelOperations) {
  GPtest::Objects objs;
  GPobject* a = objs.add(object(make('C', {3}, {10, 20, 30})));
  GPobject* b = objs.add(object(make('C', {3}, {20, 5, 30})));
  GPobject* d = objs.add(object(GPtest::empty('s', {3})));
  ASSERT_EQ(GPsub(a, b, d), 0);
  // The operands are unsigned but the destination is 's', so 10 - 20 must arrive as -10 and not
  // wrapped.
  EXPECT_EQ(GPtest::values(d->array), (V{-10, 15, 0}));
  GPobject* lut = objs.add(object(make('S', {4}, {100, 200, 300, 400}), GP_KIND_PARAMETERS));
  GPobject* src = objs.add(object(make('S', {2, 2}, {3, 0, 1, 9})));
  GPobject* out = objs.add(object(GPtest::empty('S', {2, 2})));
  ASSERT_EQ(GPlookupTable(lut, src, out), 0);
  // Source values are zero-based table positions, so 3 picks 400 and 0 picks 100. The value 9 lies
  // past the four entries and takes the last one, 400.
  EXPECT_EQ(GPtest::values(out->array), (V{400, 100, 200, 400}));
}

// Callback that counts its calls in the int held by the third object, which must therefore be
// present. It succeeds only when the first argument is bound to a single frame, so passing the
// whole frame list through would fail.
int32_t countCalls(GPobject* const* o) {
  ++*static_cast<int*>(GPgetData(o[2]));
  return o[0] && o[0]->array && !o[0]->array->isFrameList() ? 0 : GP_SHAPE;
}

TEST(GPapplyPerFrame, BindsFramesAndChecksCounts) {
  GPtest::Objects objs;
  GPobject* three = objs.add(object(GPtest::frameList({make('C', {1}).release(), make('C', {1}).release(), make('C', {1}).release()})));
  GPobject* two = objs.add(object(GPtest::frameList({make('C', {1}).release(), make('C', {1}).release()})));
  GPobject* counter = objs.add(object(make('i', {1}, {0}), GP_KIND_CONSTANT));
  // A null argument is allowed and reaches the callback as null. The counter is no frame list, so
  // all three calls share it.
  GPobject* args[3] = {three, nullptr, counter};
  ASSERT_EQ(GPapplyPerFrame(countCalls, 3, args), 0);
  EXPECT_EQ(*static_cast<int*>(GPgetData(counter)), 3);
  GPobject* mismatch[3] = {three, two, counter};
  EXPECT_EQ(GPapplyPerFrame(countCalls, 3, mismatch), GP_SHAPE);
  // This object exists but has no array, which gives a different error from the frame count
  // mismatch above.
  GPobject* empty = objs.add(GPtempObject(GP_KIND_IMAGE, "Empty"));
  GPobject* missing[3] = {three, empty, counter};
  EXPECT_EQ(GPapplyPerFrame(countCalls, 3, missing), GP_OBJECT_NO_ARRAY);
  EXPECT_EQ(GPapplyPerFrame(nullptr, 3, args), GP_BAD_ARGUMENT);
}

}  // namespace
