// Regions one column wide keep their column shape when they are resized or copied into: the copy's
// target region of a tall source in a wide destination, and a one-column sub-image.
#include <vector>

#include "GPobjectApi.h"
#include "GPresizeApi.h"
#include "ResizeTestUtil.h"

namespace {

using namespace rtest;
using ResizeColumnRegion = Resize;

// An 'S' image object w x h of value f(x, y), freed with the test.
struct Image {
  GPobject* o = nullptr;
  int32_t w, h;
  template <class F>
  Image(const char* name, int32_t width, int32_t height, F f) : w(width), h(height) {
    EXPECT_EQ(GPcreateObject(name, GP_KIND_IMAGE, &o), 0);
    EXPECT_EQ(GPallocate(o, w, h, 0, 1, 'S'), 0);
    uint16_t* p = o->array->dataUShort();
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) p[y * w + x] = uint16_t(f(x, y));
  }
  ~Image() { GPfreeObject(o); }
  uint16_t at(int32_t x, int32_t y) const { return o->array->dataUShort()[y * w + x]; }
};

// Nearest neighbour written from its definition: column floor(x sw / dw), row floor(y sh / dh).
int32_t nearest(int32_t v, int32_t from, int32_t to) { return v * from / to; }

TEST_F(ResizeColumnRegion, CopyOfATallSourceFillsOneColumn) {
  // 2 columns x 8 rows into 8 x 2: scale 1/4, the target region is column 0, rows 0 and 1.
  Image src("k1ColumnSource", 2, 8, [](int32_t x, int32_t y) { return 10 * y + x; });
  Image dst("k1ColumnTarget", 8, 2, [](int32_t, int32_t) { return 0; });
  ASSERT_EQ(GPcopy(src.o, dst.o, 0), 0);
  EXPECT_EQ(dst.at(0, 0), 0);
  EXPECT_EQ(dst.at(0, 1), 40);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 1; x < 8; ++x) EXPECT_EQ(dst.at(x, y), 0) << x << "," << y;  // outside the region
}

TEST_F(ResizeColumnRegion, ResizesIntoAOneColumnSubImage) {
  struct Case {
    const char* what;
    int32_t sw, sh;  // the source, of value 100 y + x
    bool copy;       // GPcopy (aspect kept), else GPreSizeSimple (the whole sub-image)
    int32_t rows;    // rows of the sub-image written
  } const cases[] = {
      {"copy 2 x 20, scale 1/2", 2, 20, true, 10},
      {"copy 1 x 5, scale 1", 1, 5, true, 5},
      {"resize 3 x 5", 3, 5, false, 10},
      {"resize 4 x 40", 4, 40, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image big("k1ColumnBig", 10, 10, [](int32_t, int32_t) { return 7; });
    Image src("k1ColumnSmall", c.sw, c.sh, [](int32_t x, int32_t y) { return 100 * y + x; });
    GPobject *first = nullptr, *last = nullptr, *sub = nullptr;
    ASSERT_EQ(GPcreateObject("k1ColumnFirst", GP_KIND_PARAMETERS, &first), 0);
    ASSERT_EQ(GPcreateObject("k1ColumnLast", GP_KIND_PARAMETERS, &last), 0);
    ASSERT_EQ(GPcreateObject("k1ColumnSub", GP_KIND_IMAGE, &sub), 0);
    ASSERT_EQ(GPallocate(first, 2, 0, 0, 1, 'l'), 0);
    ASSERT_EQ(GPallocate(last, 2, 0, 0, 1, 'l'), 0);
    first->array->dataLong()[0] = 5;
    first->array->dataLong()[1] = 1;
    last->array->dataLong()[0] = 5;
    last->array->dataLong()[1] = 10;
    ASSERT_EQ(GPsubImage(first, last, big.o, sub), 0);
    EXPECT_EQ(GPgetSizeX(sub), 1);
    EXPECT_EQ(GPgetSizeY(sub), 10);
    ASSERT_EQ(c.copy ? GPcopy(src.o, sub, 0) : GPreSizeSimple(src.o, sub, 0), 0);
    // Column 4 of the big image is the sub-image; nothing else changes.
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) {
        int32_t want = 7;
        if (x == 4 && y < c.rows) {
          const int32_t sx = c.copy ? 0 : nearest(0, c.sw, 1), sy = nearest(y, c.sh, c.rows);
          want = 100 * sy + sx;
        }
        EXPECT_EQ(big.at(x, y), want) << x << "," << y;
      }
    GPfreeObject(sub);
    GPfreeObject(first);
    GPfreeObject(last);
  }
}

// The row of the same image stays what it was: one-dimensional, reporting 10 x 1.
TEST_F(ResizeColumnRegion, OneRowSubImageStaysARow) {
  Image big("k1RowBig", 10, 10, [](int32_t, int32_t) { return 7; });
  Image src("k1RowSmall", 20, 2, [](int32_t x, int32_t y) { return 100 * y + x; });
  GPobject *first = nullptr, *last = nullptr, *sub = nullptr;
  ASSERT_EQ(GPcreateObject("k1RowFirst", GP_KIND_PARAMETERS, &first), 0);
  ASSERT_EQ(GPcreateObject("k1RowLast", GP_KIND_PARAMETERS, &last), 0);
  ASSERT_EQ(GPcreateObject("k1RowSub", GP_KIND_IMAGE, &sub), 0);
  ASSERT_EQ(GPallocate(first, 2, 0, 0, 1, 'l'), 0);
  ASSERT_EQ(GPallocate(last, 2, 0, 0, 1, 'l'), 0);
  first->array->dataLong()[0] = 1;
  first->array->dataLong()[1] = 5;
  last->array->dataLong()[0] = 10;
  last->array->dataLong()[1] = 5;
  ASSERT_EQ(GPsubImage(first, last, big.o, sub), 0);
  EXPECT_EQ(sub->array->rank, 1);
  EXPECT_EQ(GPgetSizeX(sub), 10);
  EXPECT_EQ(GPgetSizeY(sub), 1);
  ASSERT_EQ(GPcopy(src.o, sub, 0), 0);  // scale 1/2: every other column of row 0
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x)
      EXPECT_EQ(big.at(x, y), y == 4 ? nearest(x, 20, 10) : 7) << x << "," << y;
  GPfreeObject(sub);
  GPfreeObject(first);
  GPfreeObject(last);
}

}  // namespace
