// CT_small drawn with a distance, an angle, an ellipse with its statistics label, and the statistics
// box, saved for a person to look at; the pictures are checked for the annotations' pixels.
#include <QImage>

#include <cstring>
#include <filesystem>

#include "CZVmesStatsDialog.h"
#include "GPobject.h"
#include "GPobjectApi.h"
#include "GPresizeKernels.h"
#include "GPresizeLutOffset.h"
#include "MeasureTestSupport.h"
#include "ZVframe.h"
#include "ZVmesAngle.h"
#include "ZVmesDistance.h"
#include "ZVmesRoi.h"
#include "ZVwindowLevel.h"

namespace {

using mtest::Scene;
using mtest::Series;

// The folder is created on each call because QImage::save does not create missing directories;
// create_directories does nothing when it is already there.
QString screenshot(const std::string& name) {
  const auto dir = qnzvtest::buildDir() / "screenshots";
  std::filesystem::create_directories(dir);
  return QString::fromStdString((dir / name).string());
}

// Pixels near a pure colour (text is drawn smoothed).
int countNear(const QImage& img, QRgb c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      // Each channel may differ from the target by at most 89. For cyan (0, 255, 255) that means
      // red below 90 and green and blue above 165, so a smoothed pixel (80, 200, 200) counts and
      // (128, 255, 255) does not.
      n += std::abs(qRed(p) - qRed(c)) < 90 && std::abs(qGreen(p) - qGreen(c)) < 90 && std::abs(qBlue(p) - qBlue(c)) < 90;
    }
  return n;
}

int countColour(const QImage& img, QRgb c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF);
  return n;
}

TEST(Screenshot, MeasurementsOnCtSmall) {
  mtest::app();
  GPstartKernels();
  Series s(mtest::pydicom("CT_small.dcm"));
  ASSERT_TRUE(s.ok());
  CIrc* irc = s.ircs[0];
  CZVframe* f = s.frame(0);
  const int w = f->GetColumns(), h = f->GetRows();
  auto* level = new ZVwindowLevel();
  level->SetDefaultRange(f->GetMinValue(), f->GetMaxValue());
  level->ReapplyDefault();
  irc->SetWindowLevel(level, nullptr, true);
  level->Release();
  irc->SetRect(QnRect(0, 0, w, h));
  irc->SetZoomMode(0);
  GPobject* dib = GPtempObject(GP_KIND_IMAGE, "DibImage");
  ASSERT_EQ(GPallocate(dib, w, h, 0, 1, 'L'), 0);
  std::memset(GPgetData(dib), 0, size_t(w) * h * 4);
  QnRect drawn(0, 0, w, h);
  ASSERT_EQ(irc->Render(dib, drawn, 0, 0, false, 0), CIrc::Drawn);
  // The inner QImage only wraps the object's memory, four bytes per pixel and w * 4 per row. The
  // deep copy must be taken before GPfreeObject, because the view paints the picture later.
  const QImage picture = QImage(static_cast<const uchar*>(GPgetData(dib)), w, h, w * 4, QImage::Format_RGB32).copy();
  GPfreeObject(dib);

  Scene sc(s);
  sc.view.resize(w, h);
  sc.view.background = [&](QPainter& p) { p.drawImage(0, 0, picture); };
  // Annotation colours hold red in the low byte: 0x0000FF is red and 0xFFFF00 is cyan, while qRgb
  // in the checks below takes red first.
  GRsetCurrentColor(0x0000FF);
  // The line spans 100 columns of 0.661468 mm, 66.1468 mm in all, which gives the label "66.1 mm".
  CGRcore* line = sc.make(GR_LINE, {{115, 115}, {15, 115}});
  auto* dist = sc.attach(new ZVmesDistance(irc), line);
  CGRcore* angle = sc.make(GR_ANGLE, {{10, 10}, {10, 50}, {45, 50}});
  angle->SetColor(0x00FF00);
  auto* ang = sc.attach(new ZVmesAngle(irc), angle);
  CGRcore* ellipse = sc.make(GR_ELLIPSE, {{75, 5}, {115, 40}});
  ellipse->SetColor(0xFFFF00);
  // ZVstartRoiMaxAvg gets only the manager and the context, so the ellipse reaches it as the
  // selection; AddSelected below uses the same selection.
  sc.m->SelectObject(ellipse);
  ASSERT_TRUE(ZVstartRoiMaxAvg(sc.m.get(), irc));
  EXPECT_EQ(dist->GetLabelText(), "66.1 mm");
  EXPECT_EQ(ang->GetLabelText(), "90 °");

  CZVmesStatsDialog::SetViewProvider([&](ZVstatsView* v) {
    v->manager = sc.m.get();
    v->active = irc;
    v->contexts = s.ircs;
    v->seriesTitle = [](CIrc*) { return QString("CT_small"); };
    return true;
  });
  CZVmesStatsDialog::ToggleShow();
  CZVmesStatsDialog* box = CZVmesStatsDialog::Instance();
  ASSERT_TRUE(box);
  ASSERT_TRUE(box->AddSelected()) << box->LastStatus().toStdString();
  mtest::pump();

  const QImage view = sc.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The pictures are saved before the pixel checks, so they can still be looked at when a check
  // fails.
  EXPECT_TRUE(view.save(screenshot("measurements_view.png")));
  // Three times larger for the eye.
  EXPECT_TRUE(view.scaled(view.size() * 3).save(screenshot("measurements_view_x3.png")));
  QWidget* frame = box->GetFrame();
  ASSERT_TRUE(frame);
  frame->resize(700, 300);
  mtest::pump();
  const QImage boxImage = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(boxImage.save(screenshot("measurements_statsbox.png")));

  // The image itself (grey pixels), the red line, the green angle and the cyan ellipse are drawn.
  EXPECT_NE(view.pixel(64, 80), qRgb(0, 0, 0));
  // Exact matches suffice for strokes: the line covers about 100 pixels and the angle's arms about
  // 40 + 35, so 50 leaves room for labels and edges.
  EXPECT_GT(countColour(view, qRgb(255, 0, 0)), 50);
  EXPECT_GT(countColour(view, qRgb(0, 255, 0)), 50);
  EXPECT_GT(countColour(view, qRgb(0, 255, 255)), 50);
  // The box's row names the region in the region's colour.
  EXPECT_EQ(box->RowCount(), 1);
  EXPECT_GT(countNear(boxImage, qRgb(0, 255, 255)), 5);

  // The provider holds references to this test's locals, so the box and then the provider are
  // dropped while those still exist.
  CZVmesStatsDialog::Destroy();
  CZVmesStatsDialog::SetViewProvider({});
}

}  // namespace
