// Region statistics on a real CT image (pydicom's CT_small), computed the way the measurements do it,
// against numpy and against a plain loop.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

#include "GPobjectApi.h"
#include "GPstatistics.h"
#include "GPtestObjects.h"
#include "QnzvTest.h"

namespace {

using GPtest::object;

constexpr int32_t kSide = 128;
// Centre and radii in pixels. The Python script below repeats these numbers as literals, so a
// change here must be made there too, or the pixel counts will differ.
constexpr double kCx = 60.5, kCy = 70.25, kRx = 31.0, kRy = 22.5;

bool inEllipse(int32_t x, int32_t y) {
  const double dx = (x - kCx) / kRx, dy = (y - kCy) / kRy;
  return dx * dx + dy * dy <= 1.0;
}

TEST(GPctSmallRoi, EllipseMeanAndDeviationMatchAnIndependentComputation) {
  const auto file = qnzvtest::pydicomFile("CT_small.dcm");
  QNZV_REQUIRE_TESTDATA(file);
  qnzvtest::TempDir dir;
  const auto raw = dir / "pixels.raw";
  // Writes the pixels as little-endian 16-bit integers and prints width, height, pixel count,
  // mean, deviation, minimum and maximum, in the order the stream below reads them. With ddof=1
  // the deviation divides by n - 1, as the loop and the GP computation do.
  const std::string script =
      "import sys, numpy, pydicom\n"
      "a = pydicom.dcmread(sys.argv[1]).pixel_array.astype('<i2')\n"
      "a.tofile(sys.argv[2])\n"
      "y, x = numpy.mgrid[0:a.shape[0], 0:a.shape[1]]\n"
      "m = ((x - 60.5) / 31.0) ** 2 + ((y - 70.25) / 22.5) ** 2 <= 1.0\n"
      "v = a[m].astype(numpy.float64)\n"
      "print(a.shape[1], a.shape[0], int(m.sum()), repr(v.mean()), repr(v.std(ddof=1)), int(v.min()), int(v.max()))\n";
  qnzvtest::writeFile(dir / "extract.py", script);
  int status = -1;
  const std::string out = qnzvtest::runCommand(
      "/usr/bin/python3 '" + (dir / "extract.py").string() + "' '" + file.string() + "' '" + raw.string() + "'", &status);
  ASSERT_EQ(status, 0) << out;
  std::istringstream in(out);
  int32_t w = 0, h = 0, count = 0, lo = 0, hi = 0;
  std::string meanText, stdText;
  in >> w >> h >> count >> meanText >> stdText >> lo >> hi;
  ASSERT_EQ(w, kSide);
  ASSERT_EQ(h, kSide);
  double npMean = 0, npStd = 0;
  std::from_chars(meanText.data(), meanText.data() + meanText.size(), npMean);
  std::from_chars(stdText.data(), stdText.data() + stdText.size(), npStd);
  const std::string bytes = qnzvtest::readFile(raw);
  // 128 * 128 * 2 = 32768 bytes, exactly what the 's' frame holds; the memcpy below relies on this
  // size.
  ASSERT_EQ(bytes.size(), size_t(kSide * kSide * 2));

  GPtest::Objects objs;
  GPobject* img = objs.add(GPtempObject(GP_KIND_IMAGE, "Frame"));
  ASSERT_EQ(GPallocate(img, kSide, kSide, 0, 1, 's'), 0);
  std::memcpy(GPgetData(img), bytes.data(), bytes.size());
  const int16_t* px = static_cast<const int16_t*>(GPgetData(img));

  // The plain loop.
  double n = 0, sum = 0;
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x)
      if (inEllipse(x, y)) n += 1, sum += px[y * kSide + x];
  const double loopMean = sum / n;
  double ss = 0;
  // A second pass is needed because the deviations are taken from the finished mean.
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x)
      if (inEllipse(x, y)) ss += (px[y * kSide + x] - loopMean) * (px[y * kSide + x] - loopMean);
  const double loopStd = std::sqrt(ss / (n - 1));
  // Both sides must have selected the same number of pixels before their statistics are worth
  // comparing.
  ASSERT_EQ(n, count);

  // Mask -> ROI -> views -> moments; then the deviations from the mean through "sub".
  GPobject* mask = objs.add(GPtempObject(GP_KIND_IMAGE, "GTOROIImageBuffer"));
  ASSERT_EQ(GPallocate(mask, kSide, kSide, 0, 1, 'C'), 0);
  uint8_t* m = static_cast<uint8_t*>(GPgetData(mask));
  // The mask holds 1 inside the ellipse and 0 outside, at the same size as the image.
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) m[y * kSide + x] = inEllipse(x, y);
  GPobject* roi = objs.add(GPtempObject(GP_KIND_ROI, "RoiGP"));
  ASSERT_EQ(GPmaskToRoi(mask, roi), 0);
  // The views are not handed to objs, so the test frees them itself at its end.
  GPobject* view = GProiView(img, roi);
  ASSERT_NE(view, nullptr) << GPlastError;
  GPobject* moments = objs.add(GPtempObject(GP_KIND_PARAMETERS, "MomentsGP"));
  // Two elements receive the pixel count and the sum.
  ASSERT_EQ(GPallocate(moments, 2, 0, 0, 1, 'd'), 0);
  ASSERT_EQ(GPmoments(view, moments), 0);
  const double* mo = static_cast<const double*>(GPgetData(moments));
  ASSERT_EQ(mo[0], n);
  const double mean = mo[1] / mo[0];
  // Exact equality is fair here: at most 16384 pixels of magnitude up to 32768 sum to no more than
  // 2^29, which a double holds without rounding.
  EXPECT_EQ(mo[1], sum);

  GPobject* meanObj = objs.add(GPtempObject(GP_KIND_PARAMETERS, "MeanGP"));
  ASSERT_EQ(GPallocate(meanObj, 1, 0, 0, 1, 'd', mean), 0);
  GPobject* temp = objs.add(GPtempObject(GP_KIND_IMAGE, "TempGP"));
  // The type is 'd' because the deviations from the mean have fractions that an integer image
  // would lose.
  ASSERT_EQ(GPallocate(temp, kSide, kSide, 0, 1, 'd'), 0);
  ASSERT_EQ(GPsub(img, meanObj, temp), 0);
  GPobject* tview = GProiView(temp, roi);
  ASSERT_NE(tview, nullptr);
  GPobject* moments3 = objs.add(GPtempObject(GP_KIND_PARAMETERS, "MomentsGP"));
  // The third element receives the sum of squares. As the view shows values with the mean already
  // subtracted, this is the sum of squared deviations, and dividing by n - 1 gives the variance.
  ASSERT_EQ(GPallocate(moments3, 3, 0, 0, 1, 'd'), 0);
  ASSERT_EQ(GPmoments(tview, moments3), 0);
  const double sd = std::sqrt(static_cast<const double*>(GPgetData(moments3))[2] / (n - 1));

  // The tolerances are relative to the expected value. This one is the tightest, since both means
  // divide the same exact sum by the same count.
  EXPECT_NEAR(mean, loopMean, 1e-12 * std::fabs(loopMean));
  EXPECT_NEAR(mean, npMean, 1e-9 * std::fabs(npMean));
  EXPECT_NEAR(sd, loopStd, 1e-9 * loopStd);
  EXPECT_NEAR(sd, npStd, 1e-9 * npStd);

  // Extrema within the ROI.
  GPobject* ext = objs.add(GPtempObject(GP_KIND_PARAMETERS, "ExtremaGP"));
  ASSERT_EQ(GPallocate(ext, 2, 0, 0, 1, 'd'), 0);
  ASSERT_EQ(GPextrema(img, ext, nullptr, nullptr, roi), 0);
  // The maximum comes first and the minimum second; both are checked against numpy's values for
  // the same ellipse.
  EXPECT_EQ(static_cast<const double*>(GPgetData(ext))[0], hi);
  EXPECT_EQ(static_cast<const double*>(GPgetData(ext))[1], lo);

  EXPECT_EQ(GPfreeObject(tview), 0);
  EXPECT_EQ(GPfreeObject(view), 0);
}

}  // namespace
