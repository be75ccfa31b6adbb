// Keys of displayed frames and the screen/image transform of an annotation frame.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "BAorientation.h"
#include "GPobject.h"
#include "GPobjectApi.h"
#include "GRframe.h"
#include "GRtestSupport.h"

namespace {

// Checks how displayed frames are identified and how CGRframe converts between tile and image
// coordinates. The key tests cover equality, hashing and the filling of a key through the
// installed application query. The transform tests initialise a frame directly, without a manager,
// and convert points and deltas in both directions for all eight orientations. The last test
// compares the transform with an independent result: the place to which BAorientation moves a
// marked pixel of a real image.
TEST(GRframeIndex, EqualityAndHashFollowTheSerialNumberOnly) {
  GRframeIndex a = grKey(7, 512, 512), b = grKey(7, 64, 64), c = grKey(8, 512, 512);
  // The addresses are invented and only serve as differing values; the test does not follow them.
  a.context = reinterpret_cast<CIrc*>(0x1000);
  b.context = reinterpret_cast<CIrc*>(0x2000);
  EXPECT_EQ(a, b);  // two tiles showing the same frame
  EXPECT_NE(a, c);
  EXPECT_EQ(std::hash<GRframeIndex>()(a), std::hash<GRframeIndex>()(b));
  GRframeIndexMap<int> m;
  m[a] = 1;
  // Equal to a, so this overwrites its entry: two entries remain and a now finds 2.
  m[b] = 2;
  m[c] = 3;
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m[a], 2);
  a.SetZero();
  EXPECT_EQ(a.serial, 0);
  EXPECT_EQ(a.context, nullptr);
  EXPECT_EQ(a.width, 512);  // the size is left as it is
}

TEST(GRframeIndex, ImageContextAsksTheHostAndServesKnownCodes) {
  std::vector<int> asked;
  // The callback refers to a local vector, so it has to be removed before the test ends.
  GRsetApplicationQuery([&](const GRframeIndex&, int code, void* out) {
    asked.push_back(code);
    if (code == GR_QUERY_SERIAL) *static_cast<int32_t*>(out) = 42;
    else if (code == GR_QUERY_IMAGE_SIZE) static_cast<int32_t*>(out)[0] = 300, static_cast<int32_t*>(out)[1] = 200;
    else if (code == GR_QUERY_FRAME) *static_cast<void**>(out) = &asked;
    else return false;
    return true;
  });
  GRframeIndex k;
  GRimageContext::Set(k, reinterpret_cast<CIrc*>(0x10));
  // The order of the questions is checked too. These are the three codes answered above, so the
  // orientation is not asked for.
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(k.serial, 42);
  EXPECT_EQ(k.width, 300);
  EXPECT_EQ(k.height, 200);
  EXPECT_EQ(k.frame, &asked);
  // An unknown code gives 0, and the pairs after it are still served.
  int32_t o = -1, serial = 0;
  // One failed pair makes the whole result 0, although the others are filled in.
  EXPECT_EQ(GRapplicationQuery(k, {{99, &o}, {GR_QUERY_SERIAL, &serial}}), 0);
  EXPECT_EQ(serial, 42);
  // A null context clears the serial number only.
  GRimageContext::Set(k, nullptr);
  EXPECT_EQ(k.serial, 0);
  // Still the value from the first call, so a cleared key cannot be recognised by its size.
  EXPECT_EQ(k.width, 300);
  GRsetApplicationQuery({});
  EXPECT_EQ(GRapplicationQuery(k, {{GR_QUERY_SERIAL, &serial}}), 0);
}

TEST(GRframeTransform, RoundTripsStayWithinOnePixelInEveryOrientation) {
  // 256 screen pixels show 512 image pixels, two for each, and the tile does not start at the
  // origin.
  const QnRect tile{100, 50, 356, 306};
  for (int o = 0; o < 8; ++o) {
    SCOPED_TRACE(o);
    CGRframe f(nullptr);
    f.Init(tile, tile, grKey(1, 512, 512), o);
    for (int y = tile.top; y < tile.bottom; y += 17)
      for (int x = tile.left; x < tile.right; x += 13) {
        double ix, iy;
        ASSERT_TRUE(f.ScreenToImage(x, y, 512, 512, &ix, &iy));
        ASSERT_GE(ix, 0);
        ASSERT_LE(ix, 512);
        QnPoint s;
        ASSERT_TRUE(f.ImageToScreen(ix, iy, 512, 512, &s));
        // ImageToScreen returns whole pixels, so rounding may cost one on the way back.
        EXPECT_LE(std::abs(s.x - x), 1);
        EXPECT_LE(std::abs(s.y - y), 1);
      }
    // Fractional starts and steps keep most points off pixel boundaries, where rounding matters.
    for (double iy = 0.25; iy < 512; iy += 31.5)
      for (double ix = 0.75; ix < 512; ix += 29.5) {
        QnPoint s;
        ASSERT_TRUE(f.ImageToScreen(ix, iy, 512, 512, &s));
        double bx, by;
        f.ScreenToImage(s.x, s.y, 512, 512, &bx, &by);
        EXPECT_LE(std::abs(bx - ix), 2.0);  // one screen pixel is two image pixels here
        EXPECT_LE(std::abs(by - iy), 2.0);
        // Deltas go back and forth exactly.
        double dx, dy;
        // A delta has no position, so the tile origin plays no part. At two image pixels per
        // screen pixel, 7 and 3 become lengths of 14 and 6 without rounding.
        f.ScreenDeltaToImage({7, -3}, 512, 512, &dx, &dy);
        QnPoint d;
        f.ImageDeltaToScreen(dx, dy, 512, 512, &d);
        EXPECT_EQ(d.x, 7);
        EXPECT_EQ(d.y, -3);
      }
  }
}

TEST(GRframeTransform, EmptyTilesAndImagesGiveNoTransform) {
  // One tile has no width and the other no height; either alone must prevent the transform.
  for (QnRect tile : {QnRect{10, 10, 10, 200}, QnRect{10, 10, 200, 10}}) {
    CGRframe f(nullptr);
    f.Init(tile, tile, grKey(1, 64, 64), 0);
    // Recognisable start values show that a failed call leaves its outputs untouched.
    double x = -1, y = -1;
    QnPoint p{-5, -5};
    EXPECT_FALSE(f.ScreenToImage(20, 20, 64, 64, &x, &y));
    EXPECT_FALSE(f.ImageToScreen(3, 3, 64, 64, &p));
    EXPECT_FALSE(f.ScreenDeltaToImage({1, 1}, 64, 64, &x, &y));
    EXPECT_EQ(x, -1);
    EXPECT_EQ(p.x, -5);
  }
  CGRframe f(nullptr);
  // The tile is valid here and the image is empty, the opposite case.
  f.Init({0, 0, 100, 100}, {0, 0, 100, 100}, grKey(1, 0, 0), 0);
  double x, y;
  EXPECT_FALSE(f.ScreenToImage(20, 20, 0, 0, &x, &y));
}

// The tile shows the image as the image library orients it: a marker pixel of a real CT lands where the
// transform puts it.
TEST(GRframeTransform, AgreesWithTheImageOrientationOnARealImage) {
  const auto file = qnzvtest::pydicomFile("CT_small.dcm");
  // The macro can return from the enclosing function, so it stands directly in the test body.
  GR_REQUIRE_FILE(file);
  qnzvtest::TempDir dir;
  const auto raw = dir / "pixels.raw";
  // Writes the pixels row by row as little-endian 16-bit values and prints the width before the
  // height, the order in which they are read below.
  const std::string script =
      "import sys, pydicom\n"
      "a = pydicom.dcmread(sys.argv[1]).pixel_array.astype('<i2')\n"
      "a.tofile(sys.argv[2])\n"
      "print(a.shape[1], a.shape[0])\n";
  qnzvtest::writeFile(dir / "extract.py", script);
  int status = -1;
  const std::string out = qnzvtest::runCommand(
      "/usr/bin/python3 '" + (dir / "extract.py").string() + "' '" + file.string() + "' '" + raw.string() + "'", &status);
  ASSERT_EQ(status, 0) << out;
  std::istringstream in(out);
  int32_t w = 0, h = 0;
  in >> w >> h;
  const std::string bytes = qnzvtest::readFile(raw);
  // Also protects the memcpy below, whose target is sized from the printed dimensions.
  ASSERT_EQ(bytes.size(), size_t(w) * h * 2);
  // The marker: the image's own pixel at (19, 83), made unique.
  const int mx = 19, my = 83;
  std::vector<int16_t> px(size_t(w) * h);
  std::memcpy(px.data(), bytes.data(), bytes.size());
  // One more than the largest value occurs nowhere else in the image. The check before the
  // increment rules out overflow.
  int16_t mark = -32768;
  for (int16_t v : px) mark = std::max<int16_t>(mark, v);
  ASSERT_LT(mark, 32767);
  ++mark;
  px[size_t(my) * w + mx] = mark;
  for (int o = 0; o < 8; ++o) {
    SCOPED_TRACE(o);
    const BAorientation orient(static_cast<uint8_t>(o));
    const BAsize shown = orient.displayedSize(BAsize(w, h));
    GPobject* src = GPtempObject(GP_KIND_IMAGE, "Src");
    GPobject* dst = GPtempObject(GP_KIND_IMAGE, "Dst");
    ASSERT_EQ(GPallocate(src, w, h, 0, 1, 's'), 0);
    ASSERT_EQ(GPallocate(dst, shown.width, shown.height, 0, 1, 's'), 0);
    std::memcpy(GPgetData(src), px.data(), bytes.size());
    ASSERT_EQ(orient.applyToImage(src, dst), 0);
    const int16_t* d = static_cast<const int16_t*>(GPgetData(dst));
    // If the marker is not found, these stay at -1 and the comparison below fails.
    int dx = -1, dy = -1;
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x)
        if (d[size_t(y) * shown.width + x] == mark) dx = x, dy = y;
    GPfreeObject(src);
    GPfreeObject(dst);
    // A tile showing the image one to one at (40, 30).
    CGRframe f(nullptr);
    const QnRect tile{40, 30, 40 + shown.width, 30 + shown.height};
    f.Init(tile, tile, grKey(1, w, h), o);
    QnPoint s;
    // The pixel centre is used because a corner could fall into the neighbouring pixel once an
    // axis is reversed.
    ASSERT_TRUE(f.ImageToScreen(mx + 0.5, my + 0.5, w, h, &s));
    EXPECT_EQ(s.x - 40, dx);
    EXPECT_EQ(s.y - 30, dy);
    // The centre of the displayed pixel is the centre of the marker.
    double ax, ay, bx, by;
    // Converts two opposite corners of the displayed pixel. Their mean is its centre whichever way
    // the axes run: 19 and 20, or 20 and 19, both give 19.5.
    f.ScreenToImage(40 + dx, 30 + dy, w, h, &ax, &ay);
    f.ScreenToImage(41 + dx, 31 + dy, w, h, &bx, &by);
    EXPECT_DOUBLE_EQ((ax + bx) / 2, mx + 0.5);
    EXPECT_DOUBLE_EQ((ay + by) / 2, my + 0.5);
  }
}

}  // namespace
