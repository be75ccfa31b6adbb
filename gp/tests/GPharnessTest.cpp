#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GPtestHarness.h"

namespace {

using GPtest::Array;

int gCalls = 0;
int32_t gSourceType = -1;
template <int32_t Code>
int32_t fakeResize(GPnode* n) {
  ++gCalls;
  gSourceType = GPinputArray(n, 0)->type;
  GParray* d = GPoutputArray(n, 0);
  using T = GPelementType<Code>;
  T* p = d->typedData<T>();
  if (!p) return GP_NO_MEMORY;
  for (int64_t i = 0; i < d->elementCount(d->rank); ++i) p[i] = T(1);
  return 0;
}

TEST(GPharness, EveryOperationIsKnown) {
  const char* names[] = {"rotateRA", "constant", "mirrorHor", "mirrorVer", "convert", "add", "sub",
                         "reSizeNN", "reSizeBL", "reSizeBLI", "reSizeBC", "reSizeCS", "reSizeLutNN",
                         "reSizeLutBL", "reSizeLutBLI", "reSizeLutOffsetNN", "reSizeLutOffsetBC",
                         "reSizeLutOffsetBL", "reSizeLutOffsetBLI", "reSizeLutOffsetCS", "reSizeSubBLI",
                         "reSizeFrameNN", "lookupTable", "lookupTableOffset", "extrema", "moments", "bound"};
  const int32_t kernels[] = {11, 11, 11, 11, 121, 11, 11, 11, 11, 11, 10, 10, 16, 16,
                             16, 16, 16, 16, 16, 16, 4, 11, 10, 36, 10, 10, 10};
  int32_t count = 0;
  GPoperations(&count);
  EXPECT_EQ(count, int32_t(std::size(names)));
  for (size_t i = 0; i < std::size(names); ++i) {
    const GPkernelTable* t = GPkernelTableOf(names[i]);
    ASSERT_TRUE(t) << names[i];
    EXPECT_EQ(t->kernelCount, kernels[i]) << names[i];
  }
  Array d = GPtest::empty('C', {2});
  EXPECT_EQ(GPtest::evaluate("reSize", {d.get()}, d.get()), GP_BAD_ARGUMENT);
  EXPECT_EQ(GPtest::evaluate("convert", {d.get()}, nullptr), GP_BAD_ARGUMENT);
}

// A family registered from outside fills its slots and is reached by the dispatcher; the common type of
// source and destination picks the kernel.
TEST(GPharness, RegisteredFamilyIsDispatched) {
  const GPkernelTable* t = GPkernelTableOf("reSizeBC");
  std::vector<GPkernel> saved(t->kernels, t->kernels + t->kernelCount);
  const GPkernel family[10] = {fakeResize<GP_TYPE_d>, fakeResize<GP_TYPE_f>, fakeResize<GP_TYPE_l>,
                               fakeResize<GP_TYPE_L>, fakeResize<GP_TYPE_i>, fakeResize<GP_TYPE_I>,
                               fakeResize<GP_TYPE_s>, fakeResize<GP_TYPE_S>, fakeResize<GP_TYPE_c>,
                               fakeResize<GP_TYPE_C>};
  ASSERT_EQ(GPregisterKernels("reSizeBC", family, 10), 0);
  Array src = GPtest::make('S', {4, 4});
  Array dst = GPtest::make('S', {8, 8});
  gCalls = 0;
  EXPECT_EQ(GPtest::evaluate("reSizeBC", {src.get()}, dst.get()), 0);
  EXPECT_EQ(gCalls, 1);
  EXPECT_EQ(gSourceType, GP_TYPE_S);
  EXPECT_EQ(GPtest::at<uint16_t>(dst.get(), 7, 7), 1);
  // A complex source has no member: it is converted to 'd'.
  Array x = GPtest::make('x', {2, 2});
  Array xd = GPtest::make('x', {3, 3});
  EXPECT_EQ(GPtest::evaluate("reSizeBC", {x.get()}, xd.get()), 0);
  EXPECT_EQ(gSourceType, GP_TYPE_d);
  EXPECT_EQ(xd->dataComplex()[8], GPcomplex(1, 0));
  // 'c' source into a 'C' destination: the common type is 's'.
  Array c = GPtest::make('c', {2, 2});
  Array cd = GPtest::make('C', {3, 3});
  EXPECT_EQ(GPtest::evaluate("reSizeBC", {c.get()}, cd.get()), 0);
  EXPECT_EQ(gSourceType, GP_TYPE_s);
  // A resize destination of another shape than a second output is the check's business; a missing
  // source array is -15.
  EXPECT_EQ(GPtest::evaluate("reSizeBC", {nullptr}, cd.get()), GP_NO_ARRAY);
  ASSERT_EQ(GPregisterKernels("reSizeBC", saved.data(), int32_t(saved.size())), 0);
}

}  // namespace
