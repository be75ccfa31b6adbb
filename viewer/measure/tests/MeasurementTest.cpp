// Length, angle and rate measurements on real frames: their labels, calibration with its dialog and
// the records it writes, the commands that start them, and the paired deletion.
#include <cmath>
#include <filesystem>
#include <numbers>

#include "GRframe.h"
#include "OB.h"
#include "QnUser.h"
#include "MeasureTestSupport.h"
#include "ZVmesAngle.h"
#include "ZVmesCalibration.h"
#include "ZVmesCommands.h"
#include "ZVmesDistance.h"
#include "ZVmesRate.h"

namespace {

using mtest::Scene;
using mtest::Series;

// CT_small without its Pixel Spacing: lengths in pixels.
std::string uncalibratedCopy(const qnzvtest::TempDir& d) {
  const std::string f = (d / "nospacing.dcm").string();
  std::filesystem::copy_file(mtest::pydicom("CT_small.dcm"), f);
  mtest::sh("dcmodify -nb -ea '(0028,0030)' '" + f + "'");
  return f;
}

TEST(Distance, LabelInMillimetresOrPixels) {
  mtest::app();
  qnzvtest::TempDir d;
  struct Case {
    std::string file;
    const char* label;
  } cases[] = {{mtest::pydicom("CT_small.dcm"), "66.1 mm"}, {uncalibratedCopy(d), "100 pixels"}};
  for (const Case& c : cases) {
    Series s(c.file);
    ASSERT_TRUE(s.ok()) << c.file;
    Scene sc(s);
    CGRcore* line = sc.make(GR_LINE, {{10, 20}, {110, 20}});
    auto* m = sc.attach(new ZVmesDistance(s.ircs[0]), line);
    EXPECT_EQ(m->GetLabelText(), c.label) << c.file;
    ASSERT_TRUE(m->GetLabel());
    // The label sits at the line's second point and takes the line's colour.
    GRpt at = m->GetLabel()->GetPosition();
    EXPECT_EQ(at.x, 110);
    EXPECT_EQ(at.y, 20);
    line->SetColor(0x00FF00);
    EXPECT_EQ(m->GetLabel()->GetColor(), 0x00FF00u);
    // Moving the end relabels.
    line->SetPoint(1, {60, 20});
    EXPECT_EQ(m->GetLabelText(), c.label == std::string("100 pixels") ? "50 pixels" : "33.1 mm");
  }
}

TEST(Distance, PolylineSumsItsSegments) {
  mtest::app();
  qnzvtest::TempDir d;
  Series s(uncalibratedCopy(d));
  ASSERT_TRUE(s.ok());
  Scene sc(s);
  CGRcore* poly = sc.make(GRpolyTypeCode(false, true), {{0, 0}, {3, 4}, {3, 10}});
  auto* m = sc.attach(new ZVmesMultiDistance(s.ircs[0]), poly);
  EXPECT_DOUBLE_EQ(m->GetLength(), 11.0);
  EXPECT_EQ(m->GetLabelText(), "11 pixels");
}

TEST(Calibration, DialogSpacingsApplyAndRefusals) {
  mtest::app();
  qnzvtest::TempDir d;
  Series s(uncalibratedCopy(d));
  ASSERT_TRUE(s.ok());
  Scene sc(s);
  CGRcore* other = sc.make(GR_LINE, {{10, 100}, {50, 100}});
  auto* dist = sc.attach(new ZVmesDistance(s.ircs[0]), other);
  EXPECT_EQ(dist->GetLabelText(), "40 pixels");

  // The command, then the line drawn with the mouse.
  ZVmesObj* pending = ZVstartMeasurement(sc.m.get(), s.ircs[0], ZV_CMD_MES_CALIBRATION);
  ASSERT_TRUE(pending);
  mtest::drag(&sc.view, {10, 20}, {110, 20});
  ASSERT_EQ(sc.m->GetPendingMeasureType(), 0);
  CGRcore* line = nullptr;
  for (CGRcore* c : sc.m->Objects())
    if (c->GetType() == GR_LINE && c != other) line = c;
  ASSERT_TRUE(line);
  auto* cal = dynamic_cast<ZVmesCalibration*>(line->GetListener());
  ASSERT_TRUE(cal);
  EXPECT_EQ(cal->GetLength(), 100);
  CMesCalibrationDialog* dlg = ZVmesCalibration::Dialog();
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(dlg->IsShown());
  EXPECT_EQ(dlg->GetCurrent(), cal);

  // A zero length is refused: no spacing, nothing calibrated, nothing written.
  _imageOB* rec = cal->ImageRecord();
  ASSERT_TRUE(rec);
  dlg->SetDlgItemText(ZV_IDC_CAL_LENGTH, "0");
  dlg->OnLengthChanged();
  EXPECT_EQ(dlg->SpacingX(), 0);
  EXPECT_EQ(dlg->SpacingY(), 0);
  EXPECT_FALSE(cal->IsCalibrated());
  EXPECT_FALSE(cal->Apply());
  EXPECT_EQ(rec->pixelSpacingX, 0.0f);

  // The typed text is cleaned, and capped.
  const int beeps = QnBeepCount();
  dlg->SetDlgItemText(ZV_IDC_CAL_LENGTH, "12a.5");
  dlg->OnLengthChanged();
  EXPECT_EQ(dlg->LengthText(), "12.5");
  EXPECT_EQ(dlg->GetDlgItemText(ZV_IDC_CAL_LENGTH), "12.5");
  dlg->SetDlgItemText(ZV_IDC_CAL_LENGTH, "1234567890");
  dlg->OnLengthChanged();
  EXPECT_EQ(dlg->GetDlgItemText(ZV_IDC_CAL_LENGTH), "999999999.000000");
  EXPECT_EQ(QnBeepCount(), beeps + 2);

  dlg->SetDlgItemText(ZV_IDC_CAL_LENGTH, "50");
  dlg->OnLengthChanged();
  EXPECT_DOUBLE_EQ(dlg->SpacingX(), 0.5);
  EXPECT_DOUBLE_EQ(dlg->SpacingY(), 0.5);
  EXPECT_EQ(cal->GetLabelText(), ZVmesCalibrationPrefix() + " 50.0 mm");
  // Nothing outside the calibration changes before Apply.
  EXPECT_EQ(dist->GetLabelText(), "40 pixels");
  dlg->OnApply();
  EXPECT_FLOAT_EQ(rec->pixelSpacingX, 0.5f);
  EXPECT_FLOAT_EQ(rec->pixelSpacingY, 0.5f);
  ASSERT_TRUE(rec->series);
  EXPECT_FLOAT_EQ(rec->series->pixelSpacingX, 0.5f);
  EXPECT_EQ(dist->GetLabelText(), "20.0 mm");

  // One calibration per view.
  static int told = 0;
  told = 0;
  EXPECT_EQ(ZVstartMeasurement(sc.m.get(), s.ircs[0], ZV_CMD_MES_CALIBRATION, [](int id) { told = id; }), nullptr);
  EXPECT_EQ(told, ZV_IDS_CALIBRATION_EXISTS);

  // The dialog lives as long as a calibration does.
  sc.m->RemoveObject(line);
  EXPECT_EQ(ZVmesCalibration::Dialog(), nullptr);
  EXPECT_EQ(ZVmesCalibration::LiveCount(), 0);
}

TEST(Commands, SameCommandTwiceSwitchesTheToolOff) {
  mtest::app();
  Series s(mtest::pydicom("CT_small.dcm"));
  ASSERT_TRUE(s.ok());
  Scene sc(s);
  ASSERT_TRUE(ZVstartMeasurement(sc.m.get(), s.ircs[0], ZV_CMD_MES_DISTANCE));
  EXPECT_EQ(sc.m->GetPendingMeasureType(), ZV_MES_DISTANCE);
  EXPECT_EQ(sc.m->GetTool(), GR_LINE);
  EXPECT_EQ(ZVstartMeasurement(sc.m.get(), s.ircs[0], ZV_CMD_MES_DISTANCE), nullptr);
  EXPECT_EQ(sc.m->GetPendingMeasureType(), 0);
  EXPECT_EQ(sc.m->GetTool(), 0);
  mtest::drag(&sc.view, {10, 20}, {110, 20});
  EXPECT_TRUE(sc.m->Objects().empty());
  // Another command replaces the pending one; the drawing then makes the angle's annotation.
  ASSERT_TRUE(ZVstartMeasurement(sc.m.get(), s.ircs[0], ZV_CMD_MES_DISTANCE));
  ASSERT_TRUE(ZVstartMeasurement(sc.m.get(), s.ircs[0], ZV_CMD_MES_MULTI_DISTANCE));
  EXPECT_EQ(sc.m->GetPendingMeasureType(), ZV_MES_MULTI_DISTANCE);
  sc.m->SetTool(0, false);
  EXPECT_EQ(sc.m->GetPendingMeasureType(), 0);
}

GRpt polar(GRpt c, double degrees, double r) {
  const double a = degrees * std::numbers::pi / 180;
  return {c.x + r * std::sin(a), c.y + r * std::cos(a)};
}

TEST(Angle, DegreesAndLabels) {
  mtest::app();
  Series s(mtest::pydicom("CT_small.dcm"));
  ASSERT_TRUE(s.ok());
  Scene sc(s);
  const GRpt c{60, 60};
  struct Case {
    std::vector<GRpt> pts;
    double degrees;
    const char* label;
  } cases[] = {
      {{{0, 1}, {0, 0}, {1, 0}}, 90, "90 °"},
      {{{1, 0}, {0, 0}, {0, 1}}, -90, "90 °"},
      {{polar(c, 0, 20), c, polar(c, 179.6, 20)}, 179.6, "180 °"},
      {{polar(c, 0, 20), c, polar(c, -45.4, 20)}, -45.4, "45 °"},
      {{polar(c, 170, 20), c, polar(c, -170, 20)}, 20, "20 °"},  // across the half turn
  };
  for (const Case& k : cases) {
    CGRcore* a = sc.make(GR_ANGLE, k.pts);
    ASSERT_EQ(a->GetPointCount(), 3);
    auto* m = sc.attach(new ZVmesAngle(s.ircs[0]), a);
    EXPECT_NEAR(m->GetAngleDegrees(), k.degrees, 1e-9) << k.label;
    EXPECT_EQ(m->GetLabelText(), k.label);
  }
  // The double line: the second line's direction minus the first's.
  CGRcore* dl = sc.make(GR_DOUBLE_LINE, {{10, 10}, {10, 30}, {50, 10}, {70, 10}, {10, 20}, {60, 10}});
  auto* adv = sc.attach(new ZVmesAdvAngle(s.ircs[0]), dl);
  EXPECT_NEAR(adv->GetAngleDegrees(), 90, 1e-9);
  EXPECT_EQ(adv->GetLabelText(), "90 °");
}

TEST(Rate, HalfLengthIsFiftyPercent) {
  mtest::app();
  qnzvtest::TempDir d;
  struct Case {
    std::string file;
    const char* first;
    const char* second;
  } cases[] = {{uncalibratedCopy(d), "40 pixels", "20 pixels / 50%"},
               {mtest::pydicom("CT_small.dcm"), "26.5 mm", "13.2 mm\n50%"}};
  for (const Case& k : cases) {
    Series s(k.file);
    ASSERT_TRUE(s.ok());
    Scene sc(s);
    std::vector<GRpt> pts = {{10, 10}, {50, 10}, {10, 40}, {30, 40}, {30, 10}, {20, 40},
                             {50, 0},  {50, 20}, {30, 30}, {30, 50}};
    CGRcore* pl = sc.make(GR_PARALLEL_LINES, pts);
    auto* m = sc.attach(new ZVmesRate(s.ircs[0]), pl);
    EXPECT_EQ(m->RatioFormat(), "%1.1f %s\n%1.0f");
    EXPECT_EQ(m->GetLabelText(), k.first);
    ASSERT_TRUE(m->GetSecondLabel());
    EXPECT_EQ(m->GetSecondLabel()->GetText(), k.second);
    // Removing either label takes the whole measurement with it.
    CGRcoreText* second = m->GetSecondLabel();
    sc.m->RemoveObject(second);
    EXPECT_TRUE(sc.m->Objects().empty());
  }
}

TEST(Measurements, PairedDeletionInAnyOrder) {
  mtest::app();
  Series s(mtest::pydicom("CT_small.dcm"));
  ASSERT_TRUE(s.ok());
  Scene sc(s);
  for (int which = 0; which < 3; ++which) {
    CGRcore* line = sc.make(GR_LINE, {{10, 20}, {110, 20}});
    auto* m = sc.attach(new ZVmesDistance(s.ircs[0]), line);
    CGRcore* label = m->GetLabel();
    ASSERT_EQ(sc.m->Objects().size(), 2u);
    if (which == 0) {
      sc.m->RemoveObject(label);
    } else if (which == 1) {
      sc.m->RemoveObject(line);
    } else {
      // Both selected and deleted with the key: the frame's snapshot meets the second one gone.
      CGRframe* f = sc.m->FindFrame(sc.keys[0]);
      ASSERT_TRUE(f);
      f->Select(label->GetUi(f), false, false);
      f->Select(line->GetUi(f), false, true);
      sc.m->Delete(&sc.view);
    }
    EXPECT_TRUE(sc.m->Objects().empty()) << which;
  }
  // The manager going first frees what is left.
  CGRcore* line = sc.make(GR_LINE, {{10, 20}, {110, 20}});
  sc.attach(new ZVmesDistance(s.ircs[0]), line);
  sc.m.reset();
}

}  // namespace

// A multi-distance drawn with the mouse: the label follows the polyline at every click, and a point
// dragged afterwards changes it at once. Lengths in pixels of an uncalibrated frame shown 1:1.
TEST(Distance, PolylineLabelFollowsEveryChange) {
  mtest::app();
  qnzvtest::TempDir d;
  Series s(uncalibratedCopy(d));
  ASSERT_TRUE(s.ok());
  Scene sc(s);
  ASSERT_TRUE(ZVstartMeasurement(sc.m.get(), s.ircs[0], ZV_CMD_MES_MULTI_DISTANCE));
  auto label = [&]() -> std::string {
    for (CGRcore* c : sc.m->Objects())
      if (auto* m = dynamic_cast<ZVmesMultiDistance*>(c->GetListener()); m && c->GetType() == GR_POLYLINE)
        return m->GetLabelText();
    return "none";
  };
  auto click = [&](QPoint p) {
    mtest::mouse(&sc.view, QEvent::MouseMove, p, Qt::NoButton);
    mtest::mouse(&sc.view, QEvent::MouseButtonPress, p, Qt::LeftButton);
    mtest::mouse(&sc.view, QEvent::MouseButtonRelease, p, Qt::NoButton);
  };
  click({10, 10});
  mtest::mouse(&sc.view, QEvent::MouseMove, {40, 50}, Qt::NoButton);
  EXPECT_EQ(label(), "50 pixels");  // 3-4-5 times 10, to the point under the cursor
  click({40, 50});
  mtest::mouse(&sc.view, QEvent::MouseMove, {40, 80}, Qt::NoButton);
  EXPECT_EQ(label(), "80 pixels");
  mtest::mouse(&sc.view, QEvent::MouseButtonPress, {40, 80}, Qt::LeftButton);
  mtest::mouse(&sc.view, QEvent::MouseButtonRelease, {40, 80}, Qt::NoButton);
  sc.m->OnLButtonDblClk(&sc.view, GR_MK_LBUTTON, 40, 80);
  EXPECT_EQ(label(), "80 pixels");
  CGRcore* poly = nullptr;
  for (CGRcore* c : sc.m->Objects())
    if (c->GetType() == GR_POLYLINE && dynamic_cast<ZVmesMultiDistance*>(c->GetListener())) poly = c;
  ASSERT_TRUE(poly);
  ASSERT_EQ(poly->GetPointCount(), 3);
  // The last point moved from (40, 80) to (40, 110): 50 + 60.
  poly->SetPoint(2, {40, 110});
  EXPECT_EQ(label(), "110 pixels");
}
