// Lengths, angles and region areas on a frame whose rows are 0.5 mm apart and whose columns are 2 mm
// apart: every answer is worked out by numpy from the physical coordinates of the points.
#include <cmath>
#include <filesystem>

#include "GRframe.h"
#include "MeasureTestSupport.h"
#include "QnUIappConfig.h"
#include "ZVmesAngle.h"
#include "ZVmesDistance.h"
#include "ZVmesRoi.h"

namespace {

using mtest::Scene;
using mtest::Series;

// CT_small with Pixel Spacing 0.5\2.0 (row spacing first: one row down is 0.5 mm, one column across 2 mm).
std::string unequalCopy(const qnzvtest::TempDir& d) {
  const std::string f = (d / "unequal.dcm").string();
  std::filesystem::copy_file(mtest::pydicom("CT_small.dcm"), f);
  mtest::sh("dcmodify -nb -m '(0028,0030)=0.5\\2.0' '" + f + "'");
  return f;
}

// numpy's answer to a script over the points `p` (a list of (x, y) in pixels), with `mm` the physical
// coordinates: column spacing across, row spacing down, as the file's header gives them.
std::vector<double> numpyAnswers(const std::string& file, const std::string& points, const std::string& body) {
  return mtest::numbers(mtest::python(
      "import numpy, pydicom\n"
      "d = pydicom.dcmread('" + file + "')\n"
      "row, col = float(d.PixelSpacing[0]), float(d.PixelSpacing[1])\n"
      "p = numpy.array(" + points + ", dtype=numpy.float64)\n"
      "mm = p * numpy.array([col, row])\n" + body));
}

TEST(UnequalSpacing, LengthsFollowEachAxisSpacing) {
  mtest::app();
  qnzvtest::TempDir d;
  const std::string file = unequalCopy(d);
  Series s(file);
  ASSERT_TRUE(s.ok());
  ASSERT_FLOAT_EQ(s.frame()->GetPixelSpacingX(), 2.0f);
  ASSERT_FLOAT_EQ(s.frame()->GetPixelSpacingY(), 0.5f);
  Scene sc(s);
  struct Case {
    std::vector<GRpt> pts;
    const char* points;
  } cases[] = {
      {{{10, 20}, {110, 20}}, "[(10, 20), (110, 20)]"},    // across
      {{{10, 20}, {10, 120}}, "[(10, 20), (10, 120)]"},    // down
      {{{10, 10}, {40, 50}}, "[(10, 10), (40, 50)]"},      // slanted
      {{{90, 100}, {20, 30}}, "[(90, 100), (20, 30)]"},    // the other way round
  };
  for (const Case& k : cases) {
    const auto want = numpyAnswers(file, k.points, "print(numpy.linalg.norm(mm[1] - mm[0]))\n");
    ASSERT_EQ(want.size(), 1u) << k.points;
    CGRcore* line = sc.make(GR_LINE, k.pts);
    auto* m = sc.attach(new ZVmesDistance(s.ircs[0]), line);
    EXPECT_NEAR(m->GetLength(), want[0], 1e-4) << k.points;
    EXPECT_EQ(m->GetLabelText(), QnFormat("%1.1f mm", want[0]).toStdString()) << k.points;
  }
  // A polyline: the sum of its segments' physical lengths.
  const auto want = numpyAnswers(file, "[(0, 0), (3, 4), (3, 10), (30, 12)]",
                                 "print(numpy.linalg.norm(numpy.diff(mm, axis=0), axis=1).sum())\n");
  ASSERT_EQ(want.size(), 1u);
  CGRcore* poly = sc.make(GRpolyTypeCode(false, true), {{0, 0}, {3, 4}, {3, 10}, {30, 12}});
  auto* m = sc.attach(new ZVmesMultiDistance(s.ircs[0]), poly);
  EXPECT_NEAR(m->GetLength(), want[0], 1e-4);
  EXPECT_EQ(m->GetLabelText(), QnFormat("%1.1f mm", want[0]).toStdString());
}

TEST(UnequalSpacing, AnglesAreThoseOfThePhysicalLines) {
  mtest::app();
  qnzvtest::TempDir d;
  const std::string file = unequalCopy(d);
  Series s(file);
  ASSERT_TRUE(s.ok());
  Scene sc(s);
  // The angle at the middle point between its two arms, in the physical plane.
  const char* angle =
      "u, v = mm[0] - mm[1], mm[2] - mm[1]\n"
      "print(abs(numpy.degrees(numpy.arctan2(u[0] * v[1] - u[1] * v[0], numpy.dot(u, v)))))\n";
  const char* cases[] = {
      "[(70, 70), (60, 60), (70, 50)]",  // 90 degrees in pixels
      "[(70, 60), (60, 60), (70, 70)]",  // 45 degrees in pixels
      "[(60, 70), (60, 60), (70, 70)]",  // 45 degrees in pixels, from the other axis
      "[(60, 70), (60, 60), (70, 60)]",  // a right angle stays one
      "[(30, 61), (60, 60), (90, 58)]",  // nearly straight
  };
  for (const char* points : cases) {
    const auto want = numpyAnswers(file, points, std::string("print(*p.flatten())\n") + angle);
    ASSERT_EQ(want.size(), 7u) << points;
    std::vector<GRpt> pts;
    for (int i = 0; i < 3; ++i) pts.push_back({want[2 * i], want[2 * i + 1]});
    CGRcore* a = sc.make(GR_ANGLE, pts);
    auto* m = sc.attach(new ZVmesAngle(s.ircs[0]), a);
    EXPECT_NEAR(std::fabs(m->GetAngleDegrees()), want[6], 1e-4) << points;
    EXPECT_EQ(m->GetLabelText(), QnFormat("%d °", static_cast<int>(want[6] + 0.5)).toStdString()) << points;
  }
  // The double line: the angle between its two lines' physical directions.
  const auto want = numpyAnswers(file, "[(10, 10), (10, 30), (50, 10), (70, 30)]",
                                 "u, v = mm[1] - mm[0], mm[3] - mm[2]\n"
                                 "print(abs(numpy.degrees(numpy.arctan2(u[0] * v[1] - u[1] * v[0], numpy.dot(u, v)))))\n");
  ASSERT_EQ(want.size(), 1u);
  CGRcore* dl = sc.make(GR_DOUBLE_LINE, {{10, 10}, {10, 30}, {50, 10}, {70, 30}, {10, 20}, {60, 20}});
  auto* adv = sc.attach(new ZVmesAdvAngle(s.ircs[0]), dl);
  EXPECT_NEAR(std::fabs(adv->GetAngleDegrees()), want[0], 1e-4);
}

TEST(UnequalSpacing, RegionAreaIsPixelsTimesBothSpacings) {
  mtest::app();
  qnzvtest::TempDir d;
  const std::string file = unequalCopy(d);
  Series s(file);
  ASSERT_TRUE(s.ok());
  Scene sc(s);
  // A rectangle 30 columns by 10 rows: 300 pixels of 2 mm by 0.5 mm.
  const auto want = mtest::numbers(mtest::python(
      "import pydicom\n"
      "d = pydicom.dcmread('" + file + "')\n"
      "v = d.pixel_array[50:60, 60:90]\n"
      "print(v.size, v.size * float(d.PixelSpacing[0]) * float(d.PixelSpacing[1]))\n"));
  ASSERT_EQ(want.size(), 2u);
  ASSERT_EQ(want[0], 300);
  qnzvtest::writeFile(d / "AppConfig.ini", "[MEASURE]\nArea=1\n");
  ASSERT_TRUE(QnUIappConfig::Instance().Load((d / "AppConfig.ini").string()));
  ZVreloadRoiLabelOrder();
  CGRcore* r = sc.make(GR_RECT, {{60, 50}, {90, 60}});
  sc.m->SelectObject(r);
  ASSERT_TRUE(ZVstartRoiMaxAvg(sc.m.get(), s.ircs[0]));
  auto* m = dynamic_cast<ZVmesRoiMaxAvg*>(r->GetListener());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetLabelText(), QnFormat("Area: %1.1f mm²", want[1]).toStdString());
  sc.m->RemoveAllObjects();
  QnUIappConfig::Instance().Load((d / "none.ini").string());
  ZVreloadRoiLabelOrder();
}

}  // namespace
