// Region labels (numbered, and the maximum/average label with its configurable lines) and the
// caption listener.
#include "QnUIappConfig.h"
#include "QnUser.h"
#include "MeasureTestSupport.h"
#include "ZVgrCaption.h"
#include "ZVmesRoi.h"

namespace {

using mtest::Scene;
using mtest::Series;

// The running number and the live count are separate: removing one region never frees its number,
// and counting starts again at 1 only once no region measurement is alive.
TEST(RoiLabel, NumbersRestartWhenNoneIsLeft) {
  mtest::app();
  Series s(mtest::pydicom("CT_small.dcm"));
  ASSERT_TRUE(s.ok());
  Scene sc(s);
  CGRcore* a = sc.make(GR_RECT, {{10, 10}, {20, 20}});
  CGRcore* b = sc.make(GR_ELLIPSE, {{30, 30}, {50, 40}});
  auto* ma = sc.attach(new ZVmesStat(s.ircs[0]), a);
  auto* mb = sc.attach(new ZVmesStat(s.ircs[0]), b);
  EXPECT_EQ(ma->GetLabelText(), "ROI 1");
  EXPECT_EQ(mb->GetLabelText(), "ROI 2");
  // The label follows a move; its text stays.
  a->Offset({5, 5});
  // The anchor is read after the move, so the label is compared with where the rectangle is now,
  // not where it was drawn.
  GRpt anchor;
  ASSERT_TRUE(a->GetAnchor(&anchor));
  EXPECT_EQ(ma->GetLabel()->GetPosition(), anchor);
  EXPECT_EQ(ma->GetLabelText(), "ROI 1");
  // The ellipse's measurement is still alive here, so the next region gets 3 and the freed 1 is
  // not reused.
  sc.m->RemoveObject(a);
  CGRcore* c = sc.make(GR_RECT, {{10, 10}, {20, 20}});
  EXPECT_EQ(sc.attach(new ZVmesStat(s.ircs[0]), c)->GetLabelText(), "ROI 3");
  sc.m->RemoveAllObjects();
  EXPECT_EQ(ZVmesRoi::LiveCount(), 0);
  CGRcore* d = sc.make(GR_RECT, {{10, 10}, {20, 20}});
  EXPECT_EQ(sc.attach(new ZVmesStat(s.ircs[0]), d)->GetLabelText(), "ROI 1");
}

TEST(RoiLabel, MaximumAverageLinesFollowTheSettings) {
  mtest::app();
  const std::string file = mtest::pydicom("CT_small.dcm");
  Series s(file);
  ASSERT_TRUE(s.ok());
  Scene sc(s);
  // Numpy indexes rows first: [50:60, 60:70] is y 50 to 59 and x 60 to 69, the 100 pixels of the
  // rectangle (60,50)-(70,60) drawn below. The results come back as minimum, maximum, mean.
  const auto ref = mtest::numbers(mtest::python(
      "import pydicom, numpy\n"
      "d = pydicom.dcmread('" + file + "')\n"
      "a = d.pixel_array.astype(numpy.float64) * float(d.RescaleSlope) + float(d.RescaleIntercept)\n"
      "v = a[50:60, 60:70]\n"
      "print(v.min(), v.max(), v.mean())\n"));
  ASSERT_EQ(ref.size(), 3u);
  qnzvtest::TempDir dir;
  // The number after a key is its line's place in the label, and a key left out has no line; an
  // empty file gives maximum, mean and area. The area is 0.661468 x 0.661468 x 100 pixels, shown
  // as 43.8 mm².
  struct Case {
    const char* ini;
    std::string label;
  } cases[] = {
      {"", QnFormat("Max: %.4g\nMean: %.4g\nArea: %1.1f mm²", ref[1], ref[2], double(0.661468f * (0.661468f * 100.0f)))
               .toStdString()},
      {"[MEASURE]\nMin=1\n", QnFormat("Min: %.4g", ref[0]).toStdString()},
      {"[MEASURE]\nArea=1\nMax=2\n", QnFormat("Area: %1.1f mm²\nMax: %.4g", double(0.661468f * (0.661468f * 100.0f)), ref[1])
                                        .toStdString()},
  };
  for (const Case& k : cases) {
    qnzvtest::writeFile(dir / "AppConfig.ini", k.ini);
    ASSERT_TRUE(QnUIappConfig::Instance().Load((dir / "AppConfig.ini").string()));
    // The order is read again before the measurement exists, so its first label text already
    // follows this case's file.
    ZVreloadRoiLabelOrder();
    CGRcore* r = sc.make(GR_RECT, {{60, 50}, {70, 60}});
    // The start call is given no annotation and works on the selected one, so the rectangle must
    // be selected first.
    sc.m->SelectObject(r);
    ASSERT_TRUE(ZVstartRoiMaxAvg(sc.m.get(), s.ircs[0]));
    auto* m = dynamic_cast<ZVmesRoiMaxAvg*>(r->GetListener());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetLabelText(), k.label) << k.ini;
    // A second time on an annotation that has its measurement: refused with a beep.
    const int beeps = QnBeepCount();
    EXPECT_FALSE(ZVstartRoiMaxAvg(sc.m.get(), s.ircs[0]));
    EXPECT_EQ(QnBeepCount(), beeps + 1);
    sc.m->RemoveAllObjects();
  }
  // The configuration instance outlives this test, so it is loaded from a path that was never
  // written and the order is read again before later tests run.
  QnUIappConfig::Instance().Load((dir / "none.ini").string());
  ZVreloadRoiLabelOrder();
}

TEST(Caption, FollowsTakesColourAndGoesWithItsObject) {
  mtest::app();
  Series s(mtest::pydicom("CT_small.dcm"));
  ASSERT_TRUE(s.ok());
  Scene sc(s);
  // The first pass removes the rectangle, the second its text; either must take the other along.
  for (int which = 0; which < 2; ++which) {
    CGRcore* obj = sc.make(GR_RECT, {{10, 10}, {40, 30}});
    auto* cap = new ZVgrCaption(sc.m.get());
    // The caption's text exists from this call on, before the caption starts listening to the
    // rectangle.
    cap->OnCreate(obj);
    obj->SetListener(cap);
    CGRcoreText* text = cap->GetCaption();
    ASSERT_TRUE(text);
    cap->SetText("kidney");
    EXPECT_EQ(text->GetText(), "kidney");
    obj->Offset({10, 20});
    GRpt anchor;
    ASSERT_TRUE(obj->GetAnchor(&anchor));
    EXPECT_EQ(text->GetPosition(), anchor);
    cap->SetColour(0x00FFFF);
    EXPECT_EQ(obj->GetColor(), 0x00FFFFu);
    EXPECT_EQ(text->GetColor(), 0x00FFFFu);
    ASSERT_EQ(sc.m->Objects().size(), 2u);
    sc.m->RemoveObject(which == 0 ? obj : static_cast<CGRcore*>(text));
    EXPECT_TRUE(sc.m->Objects().empty()) << which;
  }
}

}  // namespace
