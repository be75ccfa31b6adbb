#include "ResizeTestUtil.h"

namespace {

using namespace rtest;
using Nearest = Resize;

TEST_F(Nearest, EqualSizesCopyEveryType) {
  for (char t : std::string("dflLiIsScC")) {
    Array src = GPtest::make(t, {3, 2}, {1, 2, 3, 4, 5, 6});
    Array dst = GPtest::make(t, {3, 2});
    ASSERT_EQ(run("reSizeNN", src.get(), dst.get()), 0) << t;
    EXPECT_EQ(GPtest::values(dst.get()), (std::vector<double>{1, 2, 3, 4, 5, 6})) << t;
  }
}

TEST_F(Nearest, ColumnAndRowSelection) {
  struct Case {
    int32_t sw, sh, dw, dh;
    std::vector<int32_t> expect;  // source element index per destination element
  };
  const Case cases[] = {
      {3, 1, 6, 1, {0, 0, 1, 1, 2, 2}},  // enlarging: 0, 0, 1, 1, 2, 2
      {5, 1, 3, 1, {0, 1, 3}},           // shrinking 5 to 3
      {1, 4, 1, 2, {0, 2}},              // 4 rows to 2 read rows 0 and 2
      {3, 3, 6, 6, {0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5,
                    3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 6, 6, 7, 7, 8, 8}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> v(size_t(c.sw * c.sh));
    for (size_t i = 0; i < v.size(); ++i) v[i] = int32_t(i);
    Array src = image<int32_t>('l', c.sw, c.sh, v);
    Array dst = filled<int32_t>('l', c.dw, c.dh, -1);
    ASSERT_EQ(run("reSizeNN", src.get(), dst.get()), 0);
    EXPECT_EQ(elements<int32_t>(dst.get()), c.expect) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
  }
}

TEST_F(Nearest, RankOneAndRankTwo) {
  // A row into an image: every destination row is the resampled row.
  Array row = image<uint8_t>('C', 3, -1, {7, 8, 9});
  Array img = filled<uint8_t>('C', 6, 2, 0);
  ASSERT_EQ(run("reSizeNN", row.get(), img.get()), 0);
  EXPECT_EQ(elements<uint8_t>(img.get()), (std::vector<uint8_t>{7, 7, 8, 8, 9, 9, 7, 7, 8, 8, 9, 9}));
  // An image into a row: only the first source row is read.
  Array src = image<uint8_t>('C', 2, 3, {1, 2, 3, 4, 5, 6});
  Array out = filled<uint8_t>('C', 4, -1, 0);
  ASSERT_EQ(run("reSizeNN", src.get(), out.get()), 0);
  EXPECT_EQ(elements<uint8_t>(out.get()), (std::vector<uint8_t>{1, 1, 2, 2}));
}

TEST_F(Nearest, DegenerateShapes) {
  Array src = image<int16_t>('s', 2, 2, {1, 2, 3, 4});
  // No columns or no rows: nothing to write, status 0.
  Array none = GPtest::make('s', {0, 3});
  EXPECT_EQ(run("reSizeNN", src.get(), none.get()), 0);
  Array flat = GPtest::make('s', {3, 0});
  EXPECT_EQ(run("reSizeNN", src.get(), flat.get()), 0);
  // An empty source cannot fill a destination.
  Array empty = GPtest::make('s', {0, 2});
  Array dst = filled<int16_t>('s', 2, 2, 99);
  EXPECT_EQ(run("reSizeNN", empty.get(), dst.get()), GP_SHAPE);
  EXPECT_EQ(elements<int16_t>(dst.get()), (std::vector<int16_t>{99, 99, 99, 99}));
  // Rank 3 on either side: -159, nothing written.
  Array cube = GPtest::make('s', {2, 2, 2});
  EXPECT_EQ(run("reSizeNN", cube.get(), dst.get()), GP_BAD_RANK);
  EXPECT_EQ(elements<int16_t>(dst.get()), (std::vector<int16_t>{99, 99, 99, 99}));
  Array cubeOut = GPtest::make('s', {2, 2, 2});
  EXPECT_EQ(run("reSizeNN", src.get(), cubeOut.get()), GP_BAD_RANK);
  // Rank 0: no adjacent row elements, even after a copy.
  Array scalar = GPtest::make('s', {});
  EXPECT_EQ(run("reSizeNN", scalar.get(), dst.get()), GP_NO_LAYOUT);
  EXPECT_EQ(elements<int16_t>(dst.get()), (std::vector<int16_t>{99, 99, 99, 99}));
  EXPECT_EQ(run("reSizeNN", src.get(), scalar.get()), GP_NO_LAYOUT);
}

TEST_F(Nearest, ViewsAreWrittenInPlaceOrThroughACopy) {
  // Layout rank 1: a 3 x 2 window of a 5 x 4 image, written in place through its row step.
  Array big = filled<uint16_t>('S', 5, 4, 0);
  const int32_t a[2] = {1, 1}, b[2] = {3, 2};
  Array window(GPnewRegionView(big.get(), a, b));
  ASSERT_TRUE(window);
  ASSERT_EQ(window->layoutRank(), 1);
  Array src = image<uint16_t>('S', 3, 2, {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(run("reSizeNN", src.get(), window.get()), 0);
  EXPECT_EQ(elements<uint16_t>(big.get()),
            (std::vector<uint16_t>{0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 4, 5, 6, 0, 0, 0, 0, 0, 0}));
  // Layout rank 0: one column of the image (its elements are a row apart), written through a copy.
  const int32_t c0[2] = {4, 0}, c1[2] = {4, 3};
  Array column(GPnewRegionView(big.get(), c0, c1));
  ASSERT_TRUE(column);
  ASSERT_EQ(column->layoutRank(), 0);
  Array line = image<uint16_t>('S', 2, -1, {70, 80});
  ASSERT_EQ(run("reSizeNN", line.get(), column.get()), 0);
  EXPECT_EQ(elements<uint16_t>(big.get()),
            (std::vector<uint16_t>{0, 0, 0, 0, 70, 0, 1, 2, 3, 70, 0, 4, 5, 6, 80, 0, 0, 0, 0, 80}));
  // ... and read through a copy as a source.
  Array back = filled<uint16_t>('S', 2, -1, 0);
  ASSERT_EQ(run("reSizeNN", column.get(), back.get()), 0);
  EXPECT_EQ(elements<uint16_t>(back.get()), (std::vector<uint16_t>{70, 80}));
}

TEST_F(Nearest, ValuesArriveUnchanged) {
  Array src = image<GPcomplex>('x', 2, -1, {GPcomplex(1.5, -2.25), GPcomplex(-0.0, 1e300)});
  Array dst = GPtest::make('x', {4});
  ASSERT_EQ(run("reSizeNN", src.get(), dst.get()), 0);
  const auto x = elements<GPcomplex>(dst.get());
  EXPECT_EQ(x, (std::vector<GPcomplex>{GPcomplex(1.5, -2.25), GPcomplex(1.5, -2.25), GPcomplex(-0.0, 1e300),
                                       GPcomplex(-0.0, 1e300)}));
  EXPECT_TRUE(std::signbit(x[2].real()));
  Array f = image<float>('f', 2, -1, {0.1f, std::numeric_limits<float>::quiet_NaN()});
  Array fd = GPtest::make('f', {3});
  ASSERT_EQ(run("reSizeNN", f.get(), fd.get()), 0);
  EXPECT_EQ(fd->dataFloat()[0], 0.1f);
  EXPECT_TRUE(std::isnan(fd->dataFloat()[2]));
}

TEST_F(Nearest, KernelChecksComeBeforeAnyWrite) {
  const GPkernel k = GPresizeNNKernels[size_t(plainIndex('C'))];
  Array dst = filled<uint8_t>('C', 2, 2, 5);
  Array src = image<uint8_t>('C', 1, 1, {1});
  EXPECT_EQ(callKernel(k, {nullptr}, dst.get()), GP_NO_INPUT);
  EXPECT_EQ(callKernel(k, {src.get()}, nullptr), GP_NO_OUTPUT);
  // Data that cannot be had (beyond the allocation limit) is reported before the rank.
  Array huge(new GParray(GP_TYPE_C, {1 << 20, 1 << 20, 1 << 10}));
  EXPECT_EQ(callKernel(k, {huge.get()}, dst.get()), GP_NO_MEMORY);
  EXPECT_EQ(elements<uint8_t>(dst.get()), (std::vector<uint8_t>{5, 5, 5, 5}));
}

// ---------------------------------------------------------------------------------------------------
// Through a LUT

TEST_F(Nearest, LutColumnsRowsAndStores) {
  struct Case {
    int32_t sw, dw;
    std::vector<int32_t> cols;
  };
  const Case cases[] = {
      {4, 4, {0, 1, 2, 3}}, {4, 8, {0, 0, 1, 1, 2, 2, 3, 3}}, {8, 4, {0, 2, 4, 6}}, {3, 2, {0, 1}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> v;
    for (int32_t i = 0; i < c.sw * 2; ++i) v.push_back(uint8_t(10 + i));
    Array src = image<uint8_t>('C', c.sw, 2, v);
    Array table = lut<uint32_t>('L', 256, 1000, 7);
    Array dst = filled<uint32_t>('L', c.dw, 2, 0);
    ASSERT_EQ(runLut("reSizeLutNN", table.get(), src.get(), dst.get()), 0);
    std::vector<uint32_t> expect;
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x : c.cols) expect.push_back(uint32_t(10 + y * c.sw + x) * 1000 + 7);
    EXPECT_EQ(elements<uint32_t>(dst.get()), expect) << c.sw << " -> " << c.dw;
  }
  // An 'L' entry into a 'C' destination keeps its low byte; a 'C' entry into 'L' is zero-extended.
  Array src = image<uint8_t>('C', 2, 1, {1, 2});
  Array wide = lut<uint32_t>('L', 256, 0x101, 0x1200);
  Array narrow = filled<uint8_t>('C', 2, 1, 0);
  ASSERT_EQ(runLut("reSizeLutNN", wide.get(), src.get(), narrow.get()), 0);
  EXPECT_EQ(elements<uint8_t>(narrow.get()), (std::vector<uint8_t>{0x01, 0x02}));
  Array bytes = lut<uint8_t>('C', 256, 1, 200);  // 201, 202 -> wrap in the byte table itself
  Array out = filled<uint32_t>('L', 2, 1, 0xFFFFFFFF);
  ASSERT_EQ(runLut("reSizeLutNN", bytes.get(), src.get(), out.get()), 0);
  EXPECT_EQ(elements<uint32_t>(out.get()), (std::vector<uint32_t>{201, 202}));
  // A one-element destination receives the entry of the first source element.
  Array one = filled<uint32_t>('L', 1, 1, 0);
  ASSERT_EQ(runLut("reSizeLutNN", wide.get(), src.get(), one.get()), 0);
  EXPECT_EQ(one->dataULong()[0], 0x1301u);
}

TEST_F(Nearest, LutIndexIsClampedForSignedSources) {
  Array src = image<int16_t>('s', 3, 1, {-5, 3, 32767});
  Array table = lut<uint32_t>('L', 65536, 1, 100);
  Array dst = filled<uint32_t>('L', 3, 1, 0);
  ASSERT_EQ(runLut("reSizeLutNN", table.get(), src.get(), dst.get()), 0);
  EXPECT_EQ(elements<uint32_t>(dst.get()), (std::vector<uint32_t>{100, 103, 32867}));
}

TEST_F(Nearest, LutShapeChecks) {
  Array table = lut<uint8_t>('C', 256);
  Array dst = filled<uint8_t>('C', 2, -1, 9);
  // A rank-1 source needs a LUT of lower rank.
  Array row = image<uint8_t>('C', 2, -1, {1, 2});
  EXPECT_EQ(runLut("reSizeLutNN", table.get(), row.get(), dst.get()), GP_SHAPE);
  Array table2 = GPtest::make('C', {256, 1});
  Array img = image<uint8_t>('C', 2, 1, {1, 2});
  EXPECT_EQ(runLut("reSizeLutNN", table2.get(), img.get(), dst.get()), GP_SHAPE);
  Array cube = GPtest::make('C', {2, 2, 2});
  EXPECT_EQ(runLut("reSizeLutNN", table.get(), cube.get(), dst.get()), GP_BAD_RANK);
  EXPECT_EQ(elements<uint8_t>(dst.get()), (std::vector<uint8_t>{9, 9}));
  // The kernel itself refuses an empty table (nothing to clamp an index to) and reports data first.
  const GPkernel k = GPresizeLutNNKernels[size_t(GPresize::lutKernelIndex(0, 3, 0))];
  Array emptyLut = GPtest::make('C', {0});
  EXPECT_EQ(callKernel(k, {emptyLut.get(), img.get()}, dst.get()), GP_SHAPE);
  Array huge(new GParray(GP_TYPE_C, {1 << 20, 1 << 20, 1 << 10}));
  EXPECT_EQ(callKernel(k, {table.get(), huge.get()}, dst.get()), GP_NO_MEMORY);
  EXPECT_EQ(elements<uint8_t>(dst.get()), (std::vector<uint8_t>{9, 9}));
}

}  // namespace
