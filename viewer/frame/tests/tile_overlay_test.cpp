// The text overlays of a series window's tiles: drawn over each tile's image with the default
// configuration when the view shows overlays, and not at all when it does not.
#include <gtest/gtest.h>

#include <QImage>

#include "SeriesFixture.h"
#include "ZVirc.h"

using namespace seriestest;

namespace {

class TileOverlayTest : public SeriesFixture {};

// Pixels of `pic` (the view's picture) inside `r` (view coordinates) that differ from the DIB drawn
// at `o`; `white` counts only those in the default text colour.
int changedPixels(const QImage& pic, const QImage& dib, QPoint o, const QRect& r, bool white) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb got = pic.pixel(x, y) & 0xFFFFFF, want = dib.pixel(QPoint(x, y) - o) & 0xFFFFFF;
      if (got != want && (!white || got == 0xFFFFFFu)) ++n;
    }
  return n;
}

TEST_F(TileOverlayTest, EachTileShowsItsTextsInTheLowerLeftCornerOnlyWithOverlaysOn) {
  CQnWinView* view = openLoaded("CT2");
  ASSERT_NE(view, nullptr);
  pump(50);
  ASSERT_EQ(view->SetTileLayout(2, 2, false), 1);
  view->Refresh(true);
  EXPECT_TRUE(view->IsShowOverlays());
  view->SetShowOverlays(false);
  const QImage off = view->RenderPicture(nullptr);
  view->SetShowOverlays(true);
  const QImage on = view->RenderPicture(nullptr);
  ASSERT_FALSE(on.isNull());
  ASSERT_EQ(on.size(), off.size());
  on.save(QString::fromStdString(screenshotPath("series_ct_2x2_overlays.png").string()));

  CDIBlayout* l = view->GetDIBlayout();
  const QImage dib = l->GetImage();
  const QPoint o(view->DibOrigin().x, view->DibOrigin().y);
  ASSERT_EQ(l->GetTileCount(), 4);
  for (int t = 1; t <= 4; ++t) {
    ASSERT_NE(l->GetTileIrc(t), nullptr) << t;
    const QRect tile = l->GetTileRect(t).toQRect().translated(o);
    ASSERT_GT(tile.width(), 100) << t;
    ASSERT_GT(tile.height(), 100) << t;
    // Without overlays the tile is the image alone.
    EXPECT_EQ(changedPixels(off, dib, o, tile, false), 0) << "tile " << t;
    // With them the standard texts are written in white: the patient in the upper left corner, the
    // image number in the lower left one; the middle of the tile keeps the image.
    const QRect lowerLeft(tile.left(), tile.bottom() - 40, tile.width() / 2, 40);
    const QRect upperLeft(tile.left(), tile.top(), tile.width() / 2, 30);
    const QRect middle(tile.center().x() - 12, tile.center().y() - 12, 24, 24);
    EXPECT_GT(changedPixels(on, dib, o, lowerLeft, true), 40) << "tile " << t;
    EXPECT_GT(changedPixels(on, dib, o, upperLeft, true), 40) << "tile " << t;
    EXPECT_EQ(changedPixels(on, dib, o, middle, false), 0) << "tile " << t;
  }
}

}  // namespace
