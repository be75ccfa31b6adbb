// The point value and its 3 x 3 neighbourhood against pydicom and numpy over the same pixels, at the
// image's edges and beyond.
#include <filesystem>

#include "MeasureTestSupport.h"
#include "ZVmesPointValue.h"

namespace {

using mtest::Scene;
using mtest::Series;

// The nine cells "%.4g" of the modality values around (x, y), "---" outside, and their mean.
std::vector<std::string> reference(const std::string& file, int x, int y) {
  const std::string out = mtest::python(
      "import pydicom, numpy\n"
      "d = pydicom.dcmread('" + file + "')\n"
      "a = d.pixel_array.astype(numpy.float64) * float(d.RescaleSlope) + float(d.RescaleIntercept)\n"
      "x, y = " + std::to_string(x) + ", " + std::to_string(y) + "\n"
      "cells, vals = [], []\n"
      "for j in range(3):\n"
      "  for i in range(3):\n"
      "    cx, cy = x - 1 + i, y - 1 + j\n"
      "    if 0 <= cx < a.shape[1] and 0 <= cy < a.shape[0]:\n"
      "      cells.append('%.4g' % a[cy, cx]); vals.append(a[cy, cx])\n"
      "    else:\n"
      "      cells.append('---')\n"
      "print(' '.join(cells), repr(numpy.mean(vals)))\n");
  std::istringstream in(out);
  std::vector<std::string> v;
  for (std::string w; in >> w;) v.push_back(w);
  return v;
}

TEST(PointValue, NeighbourhoodEqualsNumpy) {
  mtest::app();
  const std::string file = mtest::pydicom("CT_small.dcm");
  Series s(file);
  ASSERT_TRUE(s.ok());
  Scene sc(s);
  struct Case {
    int x, y;
    int filled;
  } cases[] = {{64, 64, 9}, {0, 0, 4}, {127, 0, 4}, {128, 128, 1}, {3, 127, 6}};
  for (const Case& k : cases) {
    const auto ref = reference(file, k.x, k.y);
    ASSERT_EQ(ref.size(), 10u) << k.x << "," << k.y;
    CGRcore* p = sc.make(GR_POINT, {{double(k.x), double(k.y)}});
    auto* m = sc.attach(new ZVmesPointValue(s.ircs[0]), p);
    CZVmesPointDialog* dlg = ZVmesPointValue::Dialog();
    ASSERT_TRUE(dlg);
    int filled = 0;
    for (int c = 0; c < 9; ++c) {
      EXPECT_EQ(dlg->Texts()[c], ref[c]) << "cell " << c << " at " << k.x << "," << k.y;
      filled += dlg->Texts()[c] != "---";
    }
    EXPECT_EQ(filled, k.filled);
    EXPECT_NEAR(dlg->Mean(), std::strtod(ref[9].c_str(), nullptr), 1e-9);
    // The label shows the centre cell (the clamped point's own pixel lies outside at the far edge).
    EXPECT_EQ(m->GetLabelText(), ref[4]);
    EXPECT_EQ(dlg->Layout(), 0);
  }
  // With a unit the label names it, and so does the title.
  s.ircs[0]->SetWLMode(2);
  CGRcore* p = sc.make(GR_POINT, {{64, 64}});
  auto* m = sc.attach(new ZVmesPointValue(s.ircs[0]), p);
  EXPECT_EQ(m->GetLabelText(), reference(file, 64, 64)[4] + " (HU)");
  EXPECT_EQ(ZVmesPointValue::Dialog()->GetFrame()->windowTitle(), "Value (HU) (64,64)");
  // Deselecting shows "---" everywhere; the dialog goes with the last point measurement.
  p->Notify(GR_NOTIFY_DESELECTED);
  for (const std::string& t : ZVmesPointValue::Dialog()->Texts()) EXPECT_EQ(t, "---");
  sc.m->RemoveAllObjects();
  EXPECT_EQ(ZVmesPointValue::LiveCount(), 0);
  EXPECT_EQ(ZVmesPointValue::Dialog(), nullptr);
}

TEST(PointValue, ColourPixelsSwitchTheLayout) {
  mtest::app();
  const auto file = qnzvtest::testdataDir() / "color/SC_rgb.dcm";
  if (!std::filesystem::exists(file)) {
    if (std::getenv("CI")) FAIL() << "test data missing: " << file;
    GTEST_SKIP() << "test data not present";
  }
  Series s(file.string());
  ASSERT_TRUE(s.ok());
  Scene sc(s);
  // A white band: grey values, unscaled, and their mean.
  CGRcore* white = sc.make(GR_POINT, {{50, 95}});
  auto* m = sc.attach(new ZVmesPointValue(s.ircs[0]), white);
  CZVmesPointDialog* dlg = ZVmesPointValue::Dialog();
  ASSERT_TRUE(dlg);
  for (const std::string& t : dlg->Texts()) EXPECT_EQ(t, "255");
  EXPECT_EQ(dlg->Mean(), 255);
  EXPECT_EQ(dlg->Layout(), 0);
  EXPECT_EQ(m->GetLabelText(), "255");
  // A red band: the colour layout, no mean.
  CGRcore* red = sc.make(GR_POINT, {{50, 5}});
  sc.attach(new ZVmesPointValue(s.ircs[0]), red);
  for (const std::string& t : dlg->Texts()) EXPECT_EQ(t, "(255,0,0)");
  EXPECT_EQ(dlg->Mean(), 0);
  EXPECT_EQ(dlg->Layout(), 1);
  EXPECT_EQ(dlg->width(), 3 * 84 + 12);
}

}  // namespace
