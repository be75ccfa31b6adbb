// The colour bar of a series window (command 38035): off, the tiles' picture is the DIB's; on, the
// right edge of the DIB shows the active frame's stored range from top to bottom through its window,
// so a full-range window gives a straight ramp and a window over the lower half saturates the top half.
#include <gtest/gtest.h>

#include <QImage>

#include "SeriesFixture.h"
#include "ZVframe.h"
#include "ZVirc.h"
#include "ZVwindowLevel.h"

using namespace seriestest;

namespace {

class TileColourBarTest : public SeriesFixture {};

TEST_F(TileColourBarTest, BarShowsTheActiveWindowOverTheStoredRangeAtTheRightEdge) {
  CQnWinView* view = openLoaded("CT2");
  ASSERT_NE(view, nullptr);
  pump(50);
  ASSERT_EQ(view->SetTileLayout(2, 1, false), 1);
  view->SetShowOverlays(false);
  view->Refresh(true);
  CDIBlayout* l = view->GetDIBlayout();
  const QPoint o(view->DibOrigin().x, view->DibOrigin().y);
  const int w = l->GetSize().width(), h = l->GetSize().height();
  ASSERT_GT(h, 100);
  // The strip's middle column, in the picture and in the DIB.
  const int column = w - 8;
  auto levels = [&](const QImage& pic) {
    std::vector<int> v;
    for (int y = 0; y < h; ++y) v.push_back(qRed(pic.pixel(o.x() + column, o.y() + y)));
    return v;
  };
  auto dibLevels = [&] {
    std::vector<int> v;
    const QImage dib = l->GetImage();
    for (int y = 0; y < h; ++y) v.push_back(qRed(dib.pixel(column, y)));
    return v;
  };
  EXPECT_FALSE(view->IsColorBarShown());
  EXPECT_EQ(levels(view->RenderPicture(nullptr)), dibLevels());

  ASSERT_TRUE(view->SendCommand(38035));
  EXPECT_TRUE(view->IsColorBarShown());
  CIrc* a = view->GetActiveIrc();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->GetDisplayFlags() & 1);
  CZVframe* f = a->GetFrame();
  const float lo = f->GetMinValue(), hi = f->GetMaxValue();
  struct Case {
    const char* what;
    float high;       // the window's high bound (its low bound is the frame's smallest value)
    double slope;     // the expected level at fraction t from the bottom: 255 * min(1, slope * t)
  } cases[] = {{"full range", hi, 1.0}, {"lower half", lo + (hi - lo) / 2, 2.0}};
  for (const Case& c : cases) {
    a->GetWindowLevelForChange()->SetRange(lo, c.high);
    view->Refresh(false);
    const std::vector<int> got = levels(view->RenderPicture(nullptr));
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
      const double t = double(h - 1 - y) / (h - 1);
      const int want = int(255 * std::min(1.0, c.slope * t) + 0.5);
      if (std::abs(got[size_t(y)] - want) > 3) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << c.what;
    EXPECT_EQ(got.front(), 255) << c.what;
    EXPECT_LE(got.back(), 3) << c.what;
  }
  // Off again: the tile's own pixels.
  ASSERT_TRUE(view->SendCommand(38035));
  EXPECT_FALSE(view->IsColorBarShown());
  EXPECT_EQ(levels(view->RenderPicture(nullptr)), dibLevels());
}

}  // namespace
