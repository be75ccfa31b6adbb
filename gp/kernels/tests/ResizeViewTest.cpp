// Views whose elements are not adjacent (one column of an image) are read and written correctly by every
// method, through compact copies.
#include "ResizeTestUtil.h"

namespace {

using namespace rtest;
using ResizeViews = Resize;

// A 4 x 6 'S' image whose column 2 holds `column`, and a view of that column (rank 1, layout rank 0).
struct ColumnView {
  Array image;
  Array view;
  explicit ColumnView(const std::vector<uint16_t>& column) {
    image = GPtest::make('S', {4, int32_t(column.size())});
    for (int32_t i = 0; i < 4 * int32_t(column.size()); ++i) image->dataUShort()[i] = uint16_t(50000 + i);
    for (size_t y = 0; y < column.size(); ++y) image->dataUShort()[y * 4 + 2] = column[y];
    const int32_t a[2] = {2, 0}, b[2] = {2, int32_t(column.size()) - 1};
    view.reset(GPnewRegionView(image.get(), a, b));
  }
  std::vector<uint16_t> column() const {
    std::vector<uint16_t> c;
    for (int32_t y = 0; y < image->dims[1]; ++y) c.push_back(image->dataUShort()[y * 4 + 2]);
    return c;
  }
};

TEST_F(ResizeViews, PlainMethodsReadAndWriteScatteredViews) {
  const std::vector<uint16_t> values{10, 400, 30, 2000, 50, 60};
  for (const char* op : {"reSizeNN", "reSizeBL", "reSizeBLI", "reSizeBC", "reSizeCS"}) {
    ColumnView src(values);
    ASSERT_EQ(src.view->layoutRank(), 0);
    Array compact = image<uint16_t>('S', 6, -1, values);
    Array expect = GPtest::make('S', {9});
    ASSERT_EQ(run(op, compact.get(), expect.get()), 0) << op;
    Array got = GPtest::make('S', {9});
    ASSERT_EQ(run(op, src.view.get(), got.get()), 0) << op;
    EXPECT_EQ(elements<uint16_t>(got.get()), elements<uint16_t>(expect.get())) << op << " source view";
    // As a destination: the column receives the result, the rest of the image is untouched.
    ColumnView dst(std::vector<uint16_t>(9, 7));
    const std::vector<uint16_t> before = elements<uint16_t>(dst.image.get());
    ASSERT_EQ(run(op, compact.get(), dst.view.get()), 0) << op;
    EXPECT_EQ(dst.column(), elements<uint16_t>(expect.get())) << op << " destination view";
    std::vector<uint16_t> after = elements<uint16_t>(dst.image.get());
    for (size_t y = 0; y < 9; ++y) after[y * 4 + 2] = before[y * 4 + 2];
    EXPECT_EQ(after, before) << op;
  }
}

TEST_F(ResizeViews, LutMethodsReadScatteredTablesAndSources) {
  // A 'C' source of two rows; the table is one column of a 256-row 'L' image.
  Array src = image<uint8_t>('C', 3, 2, {0, 100, 255, 5, 6, 7});
  Array tableImage = GPtest::make('L', {3, 256});
  for (int32_t i = 0; i < 3 * 256; ++i) tableImage->dataULong()[i] = uint32_t(i * 1000);
  const int32_t a[2] = {1, 0}, b[2] = {1, 255};
  Array tableView(GPnewRegionView(tableImage.get(), a, b));
  ASSERT_EQ(tableView->layoutRank(), 0);
  Array table = GPtest::make('L', {256});
  for (int32_t k = 0; k < 256; ++k) table->dataULong()[k] = uint32_t((k * 3 + 1) * 1000);
  for (const char* op : {"reSizeLutNN", "reSizeLutBL", "reSizeLutBLI"}) {
    Array expect = GPtest::make('L', {5, 3});
    ASSERT_EQ(runLut(op, table.get(), src.get(), expect.get()), 0) << op;
    Array got = GPtest::make('L', {5, 3});
    ASSERT_EQ(runLut(op, tableView.get(), src.get(), got.get()), 0) << op;
    EXPECT_EQ(elements<uint32_t>(got.get()), elements<uint32_t>(expect.get())) << op;
  }
}

}  // namespace
