// The localizer line of a context and the SUV value scale.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "ModelTestSupport.h"
#include "ZVirc.h"
#include "ZVreferenceLines.h"

namespace {

struct Plane : mtest::FakeFrame {
  Plane(const float p[3], const float r[3], const float c[3]) { SetPlane(p, r, c); }
};

// The scale gives the reference image's proportions with the longer side at 1: 200 x 100 gives (1,
// 0.5) and 50 x 100 gives (0.5, 1).
TEST(Localizer, ScaleOfTheThumbnail) {
  const float p[3] = {0, 0, 0}, r[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  Plane own(p, r, c), ref(p, r, c);
  ref.columns = 200;
  ref.rows = 100;
  CIrc* irc = CIrc::NewIrc(&own);
  float x = 0, y = 0;
  irc->GetLocalizerScale(&x, &y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  CIrc* loc = CIrc::NewIrc(&ref);
  irc->SetLocalizerIrc(loc, false);
  irc->GetLocalizerScale(&x, &y);
  EXPECT_EQ(y, 1);  // no line settings yet
  auto* info = new ZVlocalizerDisplayInfo();
  ZVlocalizerInfo settings;
  settings.showBounds = 1;
  info->SetInfo(&settings);
  irc->SetLocalizerDisplayInfo(info);
  // The context keeps its own reference, so the settings are still there for the calls below.
  info->Release();
  irc->GetLocalizerScale(&x, &y);
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_FLOAT_EQ(y, 0.5f);
  // The frame changes after the settings were made, so this also checks that the scale follows the
  // frame's current size.
  ref.columns = 50;
  irc->GetLocalizerScale(&x, &y);
  EXPECT_FLOAT_EQ(x, 0.5f);
  EXPECT_FLOAT_EQ(y, 1);
  loc->Release();
  irc->Release();
}

TEST(Localizer, LineOfTheContextsFrameOnTheReferenceImage) {
  mtest::ensureApp();
  // A coronal reference of 100 x 100 mm and an axial frame cutting it at z = -40.
  const float pr[3] = {0, 0, 0}, rr[3] = {1, 0, 0}, cr[3] = {0, 0, -1};
  // The reference plane is y = 0 with its columns running towards negative z, so z = -40 lies 40
  // mm down. The axial frame spans y from -50 to 50 and so really crosses that plane.
  const float pa[3] = {0, -50, -40}, ra[3] = {1, 0, 0}, ca[3] = {0, 1, 0};
  Plane ref(pr, rr, cr), axial(pa, ra, ca);
  ref.columns = ref.rows = 100;
  axial.columns = axial.rows = 100;
  CIrc* loc = CIrc::NewIrc(&ref);
  loc->CreateDisplayBlock();
  loc->CreateGeometryBlock();
  loc->SetRect(QnRect(0, 0, 100, 100));
  loc->SetZoomMode(0);
  CIrc* irc = CIrc::NewIrc(&axial);
  irc->SetLocalizerIrc(loc, false);
  ZVlocalizerInfo settings;
  auto* info = new ZVlocalizerDisplayInfo();
  info->SetInfo(&settings);
  irc->SetLocalizerDisplayInfo(info);
  info->Release();
  QImage img(100, 100, QImage::Format_RGB32);
  img.fill(Qt::blue);
  {
    // The braces end the painter before the pixels are read.
    QPainter p(&img);
    EXPECT_TRUE(irc->DrawLocalizer(p, 0, 0, 100, 100));
  }
  // The line runs along row 40 of the reference.
  int red = 0;
  // Five rows are searched, so a line rounded to a neighbouring row still counts.
  for (int x = 0; x < 100; ++x)
    for (int y = 38; y <= 42; ++y) red += img.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_GT(red, 80);
  EXPECT_EQ(img.pixel(50, 10), qRgb(0, 0, 255));
  irc->Release();
  loc->Release();
}

// Neither condition is enough alone: the flag bit 2 is set first and still draws nothing until the
// window mode is 5.
TEST(Localizer, ValueScaleOnlyForSuvWithTheFlag) {
  mtest::ensureApp();
  mtest::FakeFrame f;
  CIrc* irc = CIrc::NewIrc(&f);
  irc->CreateGeometryBlock();
  irc->InitWLBlock(nullptr);
  irc->SetRect(QnRect(0, 0, 400, 400));
  QImage img(400, 400, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QPainter p(&img);
  EXPECT_FALSE(irc->DrawValueScale(p, 0, 0));
  irc->GetGeometryBlock()->flags |= 2;
  EXPECT_FALSE(irc->DrawValueScale(p, 0, 0));
  irc->SetWLMode(5);
  EXPECT_TRUE(irc->DrawValueScale(p, 0, 0));
  p.end();
  int white = 0;
  // The blue background has no red, so a red value above 128 can only come from the scale.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 400; ++x) white += qRed(img.pixel(x, y)) > 128;
  EXPECT_GT(white, 10);
  irc->Release();
}

}  // namespace

// Drawing text initialises fontconfig, whose caches live until exit: not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
