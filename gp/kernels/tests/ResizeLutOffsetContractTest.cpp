// The checks of the offset LUT resizes: their codes, their order, and that a refused call writes nothing.
#include <functional>

#include "ResizeLutOffsetTestUtil.h"

namespace {

using namespace lotest;

struct Refusal {
  const char* name;
  int32_t status;
  std::function<void(Array& lutA, Array& src, Params& p, Array& dst)> change;
};

class Refusals : public LutOffset, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, LeaveTheDestinationUntouched) {
  const Refusal& c = GetParam();
  for (int32_t m = 0; m < 5; ++m) {
    SCOPED_TRACE(kMethods[m]);
    Array l = lut('L', identity(256));
    Array s = source('S', 6, 5, std::vector<int32_t>(30, 7));
    Params p = Params::whole(6, 5);
    Array d = destination('L', 9, 8);
    c.change(l, s, p, d);
    const std::vector<uint32_t> before = pixels(d.get());
    EXPECT_EQ(run(m, l.get(), s.get(), p, d.get()), c.status);
    EXPECT_EQ(pixels(d.get()), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    OffsetLut, Refusals,
    ::testing::Values(
        Refusal{"SourceOfRankThree", GP_BAD_RANK, [](Array&, Array& s, Params&, Array&) { s = GPtest::make('S', {6, 5, 2}); }},
        Refusal{"DestinationOfRankThree", GP_BAD_RANK, [](Array&, Array&, Params&, Array& d) { d = GPtest::make('L', {3, 3, 2}); }},
        Refusal{"LutOfTheSourcesRank", GP_SHAPE,
                [](Array& l, Array& s, Params& p, Array&) {
                  s = source('S', 6, -1, std::vector<int32_t>(6, 1));
                  p = Params::whole(6, 1);
                  (void)l;
                }},
        Refusal{"EmptyLut", GP_SHAPE, [](Array& l, Array&, Params&, Array&) { l = GPtest::make('L', {0}); }},
        Refusal{"EmptyRegion", GP_SHAPE, [](Array&, Array&, Params& p, Array&) { p = Params::region(3, 0, 2, 4); }},
        Refusal{"RegionBeyondTheSource", GP_SHAPE, [](Array&, Array&, Params& p, Array&) { p = Params::region(2, 0, 12, 4); }},
        Refusal{"RegionBeforeTheSource", GP_SHAPE, [](Array&, Array&, Params& p, Array&) { p = Params::region(-3, 0, 5, 4); }},
        Refusal{"StartPastTheScaledImage", GP_SHAPE, [](Array&, Array&, Params& p, Array&) { p = Params::scaled(12, 10, 4, 0); }},
        Refusal{"NegativeStart", GP_SHAPE, [](Array&, Array&, Params& p, Array&) { p = Params::scaled(12, 10, 0, -1); }},
        Refusal{"ZeroScaledWidth", GP_SHAPE, [](Array&, Array&, Params& p, Array&) { p = Params::scaled(0, 10, 0, 0); }},
        Refusal{"WindowEndingPastThe32BitRange", GP_SHAPE,
                [](Array&, Array&, Params& p, Array&) { p = Params::scaled(INT32_MAX, 10, INT32_MAX - 3, 0); }},
        Refusal{"SourceWithoutColumns", GP_SHAPE, [](Array&, Array& s, Params&, Array&) { s = GPtest::make('S', {0, 5}); }}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// A parameter vector of seven values is refused, not read past its end.
TEST_F(LutOffset, RefusesAShortParameterVector) {
  for (int32_t m = 0; m < 5; ++m) {
    Array l = lut('L', identity(256));
    Array s = source('S', 4, 4, std::vector<int32_t>(16, 3));
    Array params = GPtest::make('l', {7});
    Array d = destination('L', 4, 4);
    EXPECT_EQ(GPtest::evaluate(kMethods[m], {l.get(), s.get(), params.get()}, d.get()), GP_SHAPE) << kMethods[m];
    EXPECT_EQ(pixels(d.get()), std::vector<uint32_t>(16, 0xA5A5A5A5u));
  }
}

// Nothing to write is a success that writes nothing, whatever the geometry says.
TEST_F(LutOffset, AnEmptyDestinationSucceedsWithoutWriting) {
  for (int32_t m = 0; m < 5; ++m) {
    Array l = lut('L', identity(256));
    Array s = source('S', 4, 4, std::vector<int32_t>(16, 3));
    Array noRows = GPtest::make('L', {5, 0});
    EXPECT_EQ(run(m, l.get(), s.get(), Params::region(9, 9, 1, 1), noRows.get()), 0) << kMethods[m];
    Array noColumns = GPtest::make('C', {0, 3});
    EXPECT_EQ(run(m, l.get(), s.get(), Params::whole(4, 4), noColumns.get()), 0) << kMethods[m];
  }
}

// Operands missing at the kernel (the node's check refuses them first, so the kernel is called directly).
TEST_F(LutOffset, KernelsRefuseMissingOperands) {
  const std::array<GPkernel, 16>* families[5] = {&GPresizeLutOffsetNNKernels, &GPresizeLutOffsetBLKernels,
                                                 &GPresizeLutOffsetBLIKernels, &GPresizeLutOffsetBCKernels,
                                                 &GPresizeLutOffsetCSKernels};
  Array l = lut('L', identity(256));
  Array s = source('S', 4, 4, std::vector<int32_t>(16, 3));
  Array p = Params::whole(4, 4).array();
  Array d = destination('L', 4, 4);
  for (int32_t m = 0; m < 5; ++m) {
    const GPkernel k = (*families[m])[GPresize::lutKernelIndex(1, 1, 1)];  // L, S, L
    struct Case {
      GParray *lutA, *src, *params, *dst;
      int32_t status;
    } cases[] = {{nullptr, s.get(), p.get(), d.get(), GP_NO_INPUT},
                 {l.get(), nullptr, p.get(), d.get(), GP_NO_INPUT},
                 {l.get(), s.get(), nullptr, d.get(), GP_NO_INPUT},
                 {l.get(), s.get(), p.get(), nullptr, GP_NO_OUTPUT},
                 {l.get(), s.get(), p.get(), d.get(), 0}};
    for (const Case& c : cases) {
      GPoperand in0(c.lutA), in1(c.src), in2(c.params), out(c.dst);
      GPnode node;
      node.inputs = {&in0, &in1, &in2};
      node.outputs = {&out};
      EXPECT_EQ(k(&node), c.status) << kMethods[m];
    }
  }
}

// Every scratch allocation of every method can fail: the call then reports it and writes nothing (the
// bilinear kernels report the second of their column tables with -31).
TEST_F(LutOffset, ScratchFailuresAreReportedBeforeAnyWrite) {
  for (int32_t m = 0; m < 5; ++m) {
    SCOPED_TRACE(kMethods[m]);
    for (const bool shrink : {false, true}) {
      int32_t failures = 0;
      for (int32_t n = 1;; ++n) {
        Array l = lut('L', identity(256));
        Array s = source('S', 7, 1 + 5, std::vector<int32_t>(42, 9));
        Array d = destination('L', shrink ? 3 : 11, shrink ? 2 : 9);
        const std::vector<uint32_t> before = pixels(d.get());
        GPresize::failScratchAllocation(n);
        const int32_t r = run(m, l.get(), s.get(), Params::whole(7, 6), d.get());
        GPresize::failScratchAllocation(0);
        if (r == 0) break;
        ++failures;
        EXPECT_TRUE(r == GP_NO_MEMORY || (m == BL && n == 2 && r == GP_NO_TABLE_MEMORY)) << n << ": " << r;
        EXPECT_EQ(pixels(d.get()), before) << n;
        ASSERT_LT(n, 50);
      }
      EXPECT_GT(failures, 0);
    }
  }
}

// Each of the sixteen members reads its source type and stores its LUT type into its destination type.
TEST_F(LutOffset, EveryMemberWidensAndStoresByItsTypes) {
  const char lutTypes[2] = {'C', 'L'}, srcTypes[4] = {'s', 'S', 'c', 'C'}, dstTypes[2] = {'C', 'L'};
  std::vector<uint32_t> entries(300);
  for (uint32_t i = 0; i < 300; ++i) entries[i] = 0x01020300u + i;  // low byte differs from index
  for (int32_t m = 0; m < 5; ++m)
    for (char lt : lutTypes)
      for (char st : srcTypes)
        for (char dt : dstTypes) {
          SCOPED_TRACE(std::string(kMethods[m]) + " " + lt + st + dt);
          const bool sign = st == 's' || st == 'c';
          // -1 reads as 255 (8-bit) or 65535 (16-bit) unsigned; offset 2 brings the signed -1 to 1.
          Array s = source(st, 2, 2, {-1, 5, 7, 9});
          Array l = lut(lt, entries);
          Array d = destination(dt, 2, 2);
          ASSERT_EQ(run(m, l.get(), s.get(), Params::whole(2, 2, 2), d.get()), 0);
          // The bicubic rounding takes -1 + 0.5 toward zero, to 0.
          int64_t first = sign ? (m == BC ? 2 : 1) : (st == 'S' ? 65537 : 257);
          first = first > 299 ? 299 : first;
          const uint32_t mask = lt == 'C' || dt == 'C' ? 0xFFu : 0xFFFFFFFFu;
          const std::vector<uint32_t> want = {entries[size_t(first)] & mask, entries[7] & mask, entries[9] & mask,
                                              entries[11] & mask};
          EXPECT_EQ(pixels(d.get()), want);
        }
}

// Rows are reached through the arrays' row steps: a source and a destination that are views into larger
// images are read and written in place, and nothing around the destination view changes.
TEST_F(LutOffset, ViewsAreReadAndWrittenThroughTheirRowSteps) {
  for (int32_t m = 0; m < 5; ++m) {
    SCOPED_TRACE(kMethods[m]);
    std::vector<int32_t> big(20 * 12);
    for (size_t i = 0; i < big.size(); ++i) big[i] = int32_t((i * 37) % 200);
    Array whole = source('S', 20, 12, big);
    const int32_t s0[2] = {3, 2}, s1[2] = {12, 9};
    Array srcView(GPnewRegionView(whole.get(), s0, s1));
    ASSERT_TRUE(srcView);
    Array compact = source('S', 10, 8, {});
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 10; ++x) compact->dataUShort()[y * 10 + x] = uint16_t(big[size_t((y + 2) * 20 + x + 3)]);

    Array canvas = destination('L', 30, 20);
    const int32_t d0[2] = {4, 5}, d1[2] = {20, 17};
    Array dstView(GPnewRegionView(canvas.get(), d0, d1));
    ASSERT_TRUE(dstView);
    Array expected = destination('L', 17, 13);
    Array l = lut('L', identity(256));
    ASSERT_EQ(run(m, l.get(), compact.get(), Params::whole(10, 8), expected.get()), 0);
    ASSERT_EQ(run(m, l.get(), srcView.get(), Params::whole(10, 8), dstView.get()), 0);
    const std::vector<uint32_t> want = pixels(expected.get());
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 30; ++x) {
        const bool inside = x >= 4 && x <= 20 && y >= 5 && y <= 17;
        const uint32_t got = canvas->dataULong()[y * 30 + x];
        EXPECT_EQ(got, inside ? want[size_t((y - 5) * 17 + x - 4)] : 0xA5A5A5A5u) << x << "," << y;
      }
  }
}

// A source whose row elements are not adjacent (one column of an image, seen as a row) is refused.
TEST_F(LutOffset, RefusesRowsWithoutAdjacentElements) {
  Array whole = source('S', 5, 6, std::vector<int32_t>(30, 1));
  const int32_t a[2] = {2, 0}, b[2] = {2, 5};
  Array column(GPnewRegionView(whole.get(), a, b));
  ASSERT_TRUE(column);
  if (column->layoutRank() >= 1) GTEST_SKIP() << "the view of a column has adjacent elements here";
  Array single = GPtest::make('L', {});
  for (int32_t m = 0; m < 5; ++m) {
    Array d = destination('L', 4, 3);
    EXPECT_EQ(run(m, single.get(), column.get(), Params::whole(6, 1), d.get()), GP_NO_LAYOUT) << kMethods[m];
    EXPECT_EQ(pixels(d.get()), std::vector<uint32_t>(12, 0xA5A5A5A5u));
  }
}

}  // namespace
