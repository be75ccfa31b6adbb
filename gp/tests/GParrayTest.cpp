/*
 * Checks the array record underneath the operations: how dims become strides, where elements are
 * stored, and how views address a parent's storage. Most view tests number the parent's elements
 * by position, so an expected value is also the offset of the element reached. layoutRank is the
 * figure to watch: it tells how many leading axes are adjacent in memory, and it drops to 1 or 0
 * when a view leaves gaps. Later tests cover setting dims and layout, shape comparison and frame
 * lists.
 */
#include <gtest/gtest.h>

#include "GPtestHarness.h"

namespace {

using GPtest::Array;

TEST(GParray, StridesOfTwoByThree) {
  Array a(new GParray(GP_TYPE_C, {2, 3}));
  EXPECT_EQ(a->layoutRank(), 2);
  // Entry k is the product of the first k dims, so entry 2 is the total of 6. The entry after the
  // total repeats the stride of the last axis, here 2.
  const int64_t expected[4] = {1, 2, 6, 2};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a->strides[k], expected[k]) << k;
  EXPECT_EQ(a->elementCount(2), 6);
  // A count asked for beyond the rank is 1, not the total of 6.
  EXPECT_EQ(a->elementCount(3), 1);
  EXPECT_EQ(a->elementCount(0), 1);
  EXPECT_EQ(a->elementCountFrom(1), 3);
  EXPECT_EQ(a->elementCountFrom(0), 6);
  EXPECT_EQ(a->elementCountFrom(2), 1);
  EXPECT_EQ(a->dim(5), 1);
}

TEST(GParray, SmallDataLivesInTheRecord) {
  Array d(new GParray(GP_TYPE_d, {1}));
  double* p = d->dataDouble();
  ASSERT_NE(p, nullptr);
  // One double fits in the record itself, while three need a heap block; dataNotOwned tells the
  // two apart, being 1 for the inline storage.
  EXPECT_EQ(static_cast<void*>(p), static_cast<void*>(d->inlineData));
  EXPECT_EQ(d->dataNotOwned, 1);
  Array big(new GParray(GP_TYPE_d, {3}));
  EXPECT_NE(static_cast<void*>(big->dataDouble()), static_cast<void*>(big->inlineData));
  EXPECT_EQ(big->dataNotOwned, 0);
  // The complex accessor clears a heap block.
  Array x(new GParray(GP_TYPE_x, {4}));
  GPcomplex* c = x->dataComplex();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c[i], GPcomplex(0, 0));
}

TEST(GParray, NineDimensionsUseTheHeap) {
  const int32_t dims[9] = {2, 1, 2, 1, 2, 1, 1, 1, 3};
  Array a(new GParray(GP_TYPE_S, 9, dims));
  EXPECT_NE(a->heapDims, nullptr);
  EXPECT_EQ(a->dims, a->heapDims);
  EXPECT_EQ(a->layoutRank(), 9);
  EXPECT_EQ(a->strides, a->heapStrides);
  // The total is 2 * 2 * 2 * 3 = 24, as the extents of 1 add nothing; the entry after it again
  // repeats the last axis's stride.
  EXPECT_EQ(a->strides[9], 24);
  EXPECT_EQ(a->strides[10], a->strides[8]);
  EXPECT_EQ(a->elementCount(9), 24);
}

TEST(GParray, RequestsThatDoNotFitFailAsNoMemory) {
  // The element count is near 2^93, beyond 64 bits, so the size computation must detect the
  // overflow instead of allocating a wrapped, smaller block.
  Array a(new GParray(GP_TYPE_d, {INT32_MAX, INT32_MAX, INT32_MAX}));
  EXPECT_EQ(a->dataDouble(), nullptr);
  EXPECT_EQ(a->dataAny(0, nullptr), nullptr);
  Array neg(new GParray(GP_TYPE_C, {-4, 2}));
  EXPECT_EQ(neg->dataUChar(), nullptr);
  // Through a kernel the failure is the out-of-memory status.
  Array src = GPtest::make('C', {2}, {1, 2});
  // 2^30 * 2^30 is 2^60 one-byte elements: the count fits in 64 bits, but the allocation cannot
  // succeed.
  Array dst(new GParray(GP_TYPE_C, {1 << 30, 1 << 30}));
  Array big(new GParray(GP_TYPE_C, {1 << 30, 1 << 30}));
  EXPECT_EQ(GPtest::evaluate("convert", {big.get()}, dst.get()), GP_NO_MEMORY);
}

TEST(GParray, ViewOffsetAndSteps) {
  // A 4 x 3 view at (2, 1) of a 10 x 5 parent.
  Array parent(new GParray(GP_TYPE_S, {10, 5}));
  uint16_t* base = parent->dataUShort();
  // Both corners are inclusive, so 2 to 5 gives four columns and 1 to 3 gives three rows.
  const int32_t start[2] = {2, 1}, end[2] = {5, 3};
  Array view(GPnewRegionView(parent.get(), start, end));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->dims[0], 4);
  EXPECT_EQ(view->dims[1], 3);
  // Elements are adjacent within a row but not from row to row, hence 1 rather than 2.
  EXPECT_EQ(view->layoutRank(), 1);
  uint16_t* p = view->dataUShort();
  // Row 1 of a parent 10 wide, column 2: 1 * 10 + 2 = 12.
  EXPECT_EQ(p - base, 12);
  // Forward along axis 0 from the last element of a row lands on the next row of the view.
  EXPECT_EQ(view->stepShort(0, p + 3) - (p + 3), 7);
  // Within a row the step is one element; at the row's end it is 7, the parent's row of 10 less
  // the 3 elements already passed.
  EXPECT_EQ(view->stepShort(0, p + 1) - p, 2);
  // Along axis 1: one parent row.
  EXPECT_EQ(view->stepShort(1, p) - p, 10);
  EXPECT_EQ(view->stepShort(1, p + 10) - p, 20);
  // Backwards along axis 1 from the second row.
  EXPECT_EQ(view->stepShort(-1, p + 10) - p, 0);
  // Corners in either order and clamped to the parent.
  const int32_t s2[2] = {12, 4}, e2[2] = {8, -3};
  // Columns 12 and 8 become 8 to 9, and rows 4 and -3 become 0 to 4, so the view is 2 x 5 and
  // starts at offset 8.
  Array clamped(GPnewRegionView(parent.get(), s2, e2));
  EXPECT_EQ(clamped->dims[0], 2);
  EXPECT_EQ(clamped->dims[1], 5);
  EXPECT_EQ(clamped->dataUShort() - base, 8);
}

TEST(GParray, OneRowViewIsOneDimensional) {
  Array parent(new GParray(GP_TYPE_C, {6, 4}));
  uint8_t* base = parent->dataUChar();
  const int32_t start[2] = {1, 2}, end[2] = {4, 2};
  Array row(GPnewRegionView(parent.get(), start, end));
  // The row axis has extent 1 and is removed; the start is 2 * 6 + 1 = 13.
  EXPECT_EQ(row->rank, 1);
  EXPECT_EQ(row->dims[0], 4);
  EXPECT_EQ(row->dataUChar() - base, 13);
  EXPECT_EQ(row->layoutRank(), 1);
}

TEST(GParray, ColumnAndPlaneViews) {
  Array img = GPtest::make('i', {4, 3});
  int32_t* p = img->dataInt();
  for (int i = 0; i < 12; ++i) p[i] = i;
  // A column: axis 0 of extent 1 is removed, and nothing along it is adjacent any more.
  const int32_t c0[2] = {2, 0}, c1[2] = {2, 2};
  Array column(GPnewRegionView(img.get(), c0, c1));
  EXPECT_EQ(column->rank, 1);
  EXPECT_EQ(column->dims[0], 3);
  EXPECT_EQ(column->layoutRank(), 0);
  EXPECT_EQ(GPtest::typedValues<int32_t>(column.get()), (std::vector<int32_t>{2, 6, 10}));
  Array compact = GPtest::empty('d', {3});
  // Converting into a compact array shows that a kernel follows the column's stride of 4 rather
  // than reading 2, 3, 4.
  ASSERT_EQ(GPtest::evaluate("convert", {column.get()}, compact.get()), 0);
  EXPECT_EQ(GPtest::values(compact.get()), (std::vector<double>{2, 6, 10}));

  // One plane of a volume is a two-dimensional view.
  Array vol = GPtest::make('C', {4, 3, 2});
  uint8_t* v = vol->dataUChar();
  for (int i = 0; i < 24; ++i) v[i] = uint8_t(i);
  const int32_t p0[3] = {0, 0, 1}, p1[3] = {3, 2, 1};
  Array plane(GPnewRegionView(vol.get(), p0, p1));
  EXPECT_EQ(plane->rank, 2);
  EXPECT_EQ(plane->dims[1], 3);
  // One plane holds 4 * 3 = 12 elements, so plane 1 starts at 12 and is fully adjacent. Its
  // element (3, 2) is 12 + 2 * 4 + 3 = 23.
  EXPECT_EQ(plane->dataUChar() - v, 12);
  EXPECT_EQ(plane->layoutRank(), 2);
  EXPECT_EQ(GPtest::at<uint8_t>(plane.get(), 3, 2), 23);
}

TEST(GParray, ColumnViewsKeptAsColumns) {
  Array img = GPtest::make('i', {4, 3});
  int32_t* p = img->dataInt();
  for (int i = 0; i < 12; ++i) p[i] = i;
  const int32_t c0[2] = {2, 0}, c1[2] = {2, 2};
  // The last argument keeps the leading axis of extent 1, so the column stays 1 x 3 and its
  // elements can be reached by row steps, as at() does.
  Array column(GPnewRegionView(img.get(), c0, c1, true));
  ASSERT_EQ(column->rank, 2);
  EXPECT_EQ(column->dims[0], 1);
  EXPECT_EQ(column->dims[1], 3);
  EXPECT_EQ(column->layoutRank(), 0);
  EXPECT_EQ(GPtest::typedValues<int32_t>(column.get()), (std::vector<int32_t>{2, 6, 10}));
  EXPECT_EQ(GPtest::at<int32_t>(column.get(), 0, 2), 10);
  // One element: only the row axis goes.
  Array cell(GPnewRegionView(img.get(), c1, c1, true));
  EXPECT_EQ(cell->rank, 1);
  EXPECT_EQ(GPtest::typedValues<int32_t>(cell.get()), (std::vector<int32_t>{10}));
  // A one-row region is one-dimensional either way.
  const int32_t r0[2] = {1, 1}, r1[2] = {3, 1};
  Array row(GPnewRegionView(img.get(), r0, r1, true));
  EXPECT_EQ(row->rank, 1);
  EXPECT_EQ(GPtest::typedValues<int32_t>(row.get()), (std::vector<int32_t>{5, 6, 7}));
}

TEST(GParray, WalkOfAViewVisitsOnlyItsElements) {
  Array parent = GPtest::make('i', {5, 4});
  int32_t* p = parent->dataInt();
  for (int i = 0; i < 20; ++i) p[i] = i;
  const int32_t start[2] = {1, 1}, end[2] = {3, 2};
  Array view(GPnewRegionView(parent.get(), start, end));
  // The first row starts at 1 * 5 + 1 = 6 and the second at 11; 9 and 10 lie in the parent between
  // them and must not appear.
  EXPECT_EQ(GPtest::typedValues<int32_t>(view.get()), (std::vector<int32_t>{6, 7, 8, 11, 12, 13}));
  EXPECT_EQ(GPtest::at<int32_t>(view.get(), 2, 1), 13);
}

TEST(GParray, CopyDimsAndLayoutRules) {
  GParray a(GP_TYPE_C, {3, 2});
  GParray unset;
  // Copying needs a source whose dims are set and a target whose dims are not; each refusal has
  // its own status.
  EXPECT_EQ(unset.copyDims(unset), GP_BAD_ARGUMENT);
  EXPECT_EQ(a.copyDims(a), GP_ALREADY_SET);
  GParray b;
  EXPECT_EQ(b.copyDims(a), 0);
  EXPECT_TRUE(GPsameDims(&a, &b));
  EXPECT_EQ(b.copyLayout(a), 0);
  EXPECT_EQ(b.layoutRank(), 2);
  EXPECT_EQ(b.copyLayout(a), GP_ALREADY_SET);
  b.buildLayout();
  EXPECT_EQ(b.status, GP_ALREADY_SET);
  // Unlike the copies above, setLength replaces dims and strides that are already set.
  b.setLength(7);
  EXPECT_EQ(b.rank, 1);
  EXPECT_EQ(b.strides[1], 7);
  uint8_t buffer[6] = {1, 2, 3, 4, 5, 6};
  // The buffer is on the stack, so the array has to use it in place and must not free it;
  // dataNotOwned records this.
  a.attachData(buffer);
  EXPECT_EQ(a.dataUChar(), buffer);
  EXPECT_EQ(a.dataNotOwned, 1);
}

TEST(GParray, SameShapeComparesFrames) {
  Array list3 = GPtest::frameList({new GParray(GP_TYPE_C, {4, 4}), new GParray(GP_TYPE_S, {4, 4}),
                                   new GParray(GP_TYPE_C, {4, 4})});
  Array list2 = GPtest::frameList({new GParray(GP_TYPE_C, {4, 4}), new GParray(GP_TYPE_C, {4, 4})});
  Array plain(new GParray(GP_TYPE_C, {4, 4}));
  Array other(new GParray(GP_TYPE_C, {4, 5}));
  // Frames are compared by dims and not by type: the S frame in the middle still matches the plain
  // C array. The number of frames counts only between two lists.
  EXPECT_EQ(GPsameShape(list3.get(), plain.get()), 1);
  EXPECT_EQ(GPsameShape(plain.get(), list3.get()), 1);
  EXPECT_EQ(GPsameShape(list3.get(), list2.get()), 0);
  EXPECT_EQ(GPsameShape(list3.get(), other.get()), 0);
  EXPECT_EQ(GPsameDims(plain.get(), other.get()), 0);
  EXPECT_EQ(GPsameDims(plain.get(), nullptr), 0);
}

TEST(GParray, FrameSlots) {
  Array l(GParray::frameList(3));
  GParray** slots = l->framePointers();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(slots[i], nullptr);
  // frameAt clamps its index to the first or last slot, whereas frame gives null outside the list.
  EXPECT_EQ(l->frameAt(-5), slots);
  EXPECT_EQ(l->frameAt(9), slots + 2);
  EXPECT_EQ(l->frame(3), nullptr);
  // Nested lists are freed frames first by the owner.
  slots[1] = GParray::frameList(2);
  // Slots 0 and 2 stay null, as does one slot of the nested list, so destroying the list must cope
  // with empty slots as well as nesting.
  slots[1]->framePointers()[0] = new GParray(GP_TYPE_d, {8});
}

}  // namespace
