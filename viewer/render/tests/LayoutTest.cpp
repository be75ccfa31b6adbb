// Tile layout templates, the tile DIB layout and the colour bar strip.
#include <gtest/gtest.h>

#include <vector>

#include "BGNDpixelReader.h"
#include "CDIBlayout.h"
#include "DicomLayoutTemplate.h"
#include "GPresizeKernels.h"
#include "GPresizeLutOffset.h"
#include "ModelTestSupport.h"
#include "QnOriginalImage.h"
#include "ZVimageItem.h"
#include "ZVirc.h"

namespace {

// Checks the exact rectangles of a grid, row by row, then the two reasons for refusal: too small
// an array and too small a tile.
TEST(LayoutTemplate, StandardGridRectangles) {
  auto* t = new DicomLayoutTemplate();
  ASSERT_EQ(t->SetStandard(3, 2), 1);
  std::vector<QnRect> r(6);
  ASSERT_EQ(t->ComputeTileRects(0, 0, 100, 50, r.data(), 6, nullptr, 2), 1);
  // Across, four gaps of 2 leave 92 of 100 pixels, so each tile is 30 wide; the 2 spare pixels
  // widen the inner gaps to 3 while the outer margins stay 2. Down, three gaps leave 44 of 50,
  // which is exactly 22 a row.
  const QnRect want[6] = {{2, 2, 32, 24}, {35, 2, 65, 24}, {68, 2, 98, 24}, {2, 26, 32, 48}, {35, 26, 65, 48}, {68, 26, 98, 48}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r[static_cast<size_t>(i)], want[i]) << i;
  // The caller's capacity is checked.
  EXPECT_EQ(t->ComputeTileRects(0, 0, 100, 50, r.data(), 5, nullptr, 2), 0);
  // Tiles below 16 pixels are refused.
  ASSERT_EQ(t->SetStandard(5, 1), 1);
  // Six gaps of 3 leave 82 pixels for five tiles, 16 each, which just passes. With six columns,
  // seven gaps leave 79, or 13 each, and the call fails.
  EXPECT_EQ(t->ComputeTileRects(0, 0, 100, 50, r.data(), 6, nullptr, 3), 1);
  EXPECT_EQ(r[0].width(), 16);
  ASSERT_EQ(t->SetStandard(6, 1), 1);
  EXPECT_EQ(t->ComputeTileRects(0, 0, 100, 50, r.data(), 6, nullptr, 3), 0);
  t->Release();
}

TEST(LayoutTemplate, LimitsCountsAndCopies) {
  auto* t = new DicomLayoutTemplate();
  EXPECT_EQ(t->SetStandard(255, 1), 0);
  EXPECT_EQ(t->SetStandard(0, 1), 0);
  // 254 is the largest count accepted per direction here, and 254 x 254 makes the 64516 tiles
  // expected next.
  EXPECT_EQ(t->SetStandard(254, 254), 1);
  EXPECT_EQ(t->GetTileCount(), 64516);
  EXPECT_EQ(t->SetStandardFromOutside(17, 2), 0);  // from messages and settings: at most 16 x 16
  EXPECT_EQ(t->SetStandardFromOutside(16, 16), 1);
  auto* bands = new DicomLayoutTemplate();
  // Each number is the tile count of one row. The row with one tile gets 66 of the 100 pixels in
  // height and the row with two gets the remaining 34, split into halves of 50 across.
  bands->SetBands(DicomLayoutTemplate::PerRow, {1, 2});
  EXPECT_EQ(bands->GetTileCount(), 3);
  std::vector<QnRect> r(3), b(2);
  ASSERT_EQ(bands->ComputeTileRects(0, 0, 100, 100, r.data(), 3, b.data(), 0), 1);
  EXPECT_EQ(r[0], QnRect(0, 0, 100, 66));
  EXPECT_EQ(r[1], QnRect(0, 66, 50, 100));
  EXPECT_EQ(r[2], QnRect(50, 66, 100, 100));
  // The second array receives whole bands, not tiles, so it needs one entry per row: two here
  // against three tiles.
  EXPECT_EQ(b[1], QnRect(0, 66, 100, 100));
  // Per column, a zero count counts as one.
  auto* cols = new DicomLayoutTemplate();
  cols->SetBands(DicomLayoutTemplate::PerColumn, {0, 2});
  EXPECT_EQ(cols->GetTileCount(), 3);
  // The same split as above with the axes exchanged: the single tile is 66 wide and the pair
  // shares the last 34 columns.
  ASSERT_EQ(cols->ComputeTileRects(0, 0, 100, 100, r.data(), 3, nullptr, 0), 1);
  EXPECT_EQ(r[0], QnRect(0, 0, 66, 100));
  EXPECT_EQ(r[1], QnRect(66, 0, 100, 50));
  // A standard template copied onto one with counts: standard, the counts kept.
  t->SetStandard(2, 2);
  bands->CopyFrom(t);
  EXPECT_EQ(bands->kind(), DicomLayoutTemplate::Standard);
  EXPECT_EQ(bands->GetTileCount(), 4);
  t->Release();
  bands->Release();
  cols->Release();
}

TEST(DibLayout, SizesTilesAndLists) {
  mtest::ensureApp();
  mtest::FakeFrame f1, f2, f3;  // outlive the layout's contexts
  CDIBlayout layout;
  // A request for 3 x 5 comes back as 8 x 8, so callers must read the size back rather than assume
  // it.
  EXPECT_EQ(layout.CreateDib(3, 5), 1);
  EXPECT_EQ(layout.GetSize(), QSize(8, 8));
  auto* t = new DicomLayoutTemplate();
  t->SetStandard(2, 1);
  layout.SetLayoutTemplate(t, false);
  // ComputeTiles rewrites the size it is given, which is why s is set again before the second
  // call. With the third argument false 1023 shrinks to 1020, or 510 a tile; with true it grows to
  // 1024, or 512 a tile.
  QnPoint s{1023, 300};
  bool changed = false;
  ASSERT_EQ(layout.ComputeTiles(s, &changed, false, 0), 1);
  EXPECT_EQ(s.x, 1020);
  EXPECT_TRUE(changed);
  s = {1023, 300};
  ASSERT_EQ(layout.ComputeTiles(s, &changed, true, 0), 1);
  EXPECT_EQ(s.x, 1024);
  ASSERT_EQ(layout.Layout({200, 100}), 1);
  EXPECT_EQ(layout.GetTileCount(), 2);
  // Tile numbers start at 1, so 0 and 3 both lie outside a layout of two and give empty
  // rectangles.
  EXPECT_TRUE(layout.GetTileRect(0).isEmpty());
  EXPECT_TRUE(layout.GetTileRect(3).isEmpty());
  EXPECT_EQ(layout.TileFromPoint({150, 50}), 2);
  EXPECT_EQ(layout.TileFromPoint({500, 50}), -1);
  CIrc* a = CIrc::NewIrc(&f1);
  CIrc* b = CIrc::NewIrc(&f2);
  CIrc* c = CIrc::NewIrc(&f3);
  auto* two = new CZVlistIrc();
  two->AddTail(a);
  two->AddTail(b);
  auto* three = new CZVlistIrc();
  three->AddTail(a);
  three->AddTail(b);
  three->AddTail(c);
  EXPECT_TRUE(layout.SetIrcList(two));
  EXPECT_FALSE(layout.SetIrcList(three));  // more contexts than tiles: the old list stays
  EXPECT_EQ(layout.GetTileIrc(2), b);
  // Per-tile keys: equal for the same frame, the zero key for an empty tile.
  EXPECT_EQ(layout.GetTileKey(2).serial, static_cast<int32_t>(f2.Serial()));
  EXPECT_NE(layout.GetTileKey(1), layout.GetTileKey(2));
  EXPECT_TRUE(layout.GetTileKey(3).IsZero());
  // A second context on the same frame yields the same key: keys follow the frame, not the
  // context. The annotation rectangles stored under the tile's key are therefore found again
  // through this context.
  CIrc* again = CIrc::NewIrc(&f2);
  EXPECT_EQ(ZVframeIndexOf(again), layout.GetTileKey(2));
  int32_t size[2] = {0, 0};
  EXPECT_TRUE(ZVanswerFrameQuery(layout.GetTileKey(2), GR_QUERY_IMAGE_SIZE, size));
  EXPECT_EQ(size[0], 4);
  EXPECT_FALSE(ZVanswerFrameQuery(GRframeIndex(), GR_QUERY_FRAME, size));
  layout.AnnotationRects()[layout.GetTileKey(2)] = {QnRect(1, 2, 3, 4), QnRect()};
  EXPECT_EQ(layout.AnnotationRects().at(ZVframeIndexOf(again)).first, QnRect(1, 2, 3, 4));
  again->Release();
  // The result tells whether the active tile changed: choosing tile 1 twice gives true, then
  // false, and a number past the last tile is refused.
  EXPECT_TRUE(layout.SetActiveTile(1));
  EXPECT_FALSE(layout.SetActiveTile(1));
  EXPECT_FALSE(layout.SetActiveTile(3));
  two->Release();
  three->Release();
  // These are the test's own references; the lists took theirs in AddTail.
  for (CIrc* x : {a, b, c}) x->Release();
  t->Release();
}

TEST(DibLayout, PendingTileIsCrossedAndDrawnTileFilled) {
  mtest::ensureApp();
  GPstartKernels();
  ZVimageItem* item = ZVimageItem::Open(mtest::pydicom("MR_small.dcm"));
  auto* image = new CQnOriginalImage({item});
  // The image keeps the item it was built from, so the test can give up its reference at once.
  item->Release();
  auto* frame = static_cast<CQnOriginalFrame*>(image->GetFrame(0));
  CDIBlayout layout;
  auto* t = new DicomLayoutTemplate();
  t->SetStandard(2, 1);
  layout.SetLayoutTemplate(t, false);
  ASSERT_EQ(layout.Layout({128, 64}), 1);
  CIrc* irc = CIrc::NewIrc(frame);
  irc->CreateDisplayBlock();
  irc->CreateGeometryBlock();
  irc->InitWLBlock(nullptr);
  irc->SetLayoutTemplate(t);
  auto* list = new CZVlistIrc();
  list->AddTail(irc);
  ASSERT_TRUE(layout.SetIrcList(list));
  BGNDpixelReader& reader = BGNDpixelReader::Instance();
  // The pixels are requested but not waited for, so the first DrawTile meets a frame that is still
  // pending.
  ASSERT_EQ(image->RequestPixels(reader), 1);
  EXPECT_EQ(layout.DrawTile(1, nullptr, false, false, false, 0), 0);
  const QImage pic = layout.GetImage();
  const QnRect r = layout.GetTileRect(1);
  // The tile is a square of 64, so equal offsets lie on a diagonal, while (10, 30) is on neither
  // of the two.
  EXPECT_EQ(pic.pixel(r.left + 10, r.top + 10) & 0xFFFFFF, 0xFFFFFFu);  // on the diagonal
  EXPECT_EQ(pic.pixel(r.left + 10, r.top + 30) & 0xFFFFFF, 0u);         // background
  // The queued read is withdrawn and the pixels are loaded in this thread, so the second drawing
  // does not depend on the reader's timing.
  image->CancelReads(reader);
  ASSERT_EQ(frame->LoadNow(), 0);
  EXPECT_EQ(layout.DrawTile(1, nullptr, false, false, false, 0), 0);
  int lit = 0;
  const QImage after = layout.GetImage();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) lit += (after.pixel(x, y) & 0xFF) != 0;
  // The two diagonals alone would light roughly 128 of the 4096 pixels, so more than 1000 means
  // that the image itself was drawn.
  EXPECT_GT(lit, 1000);
  list->Release();
  irc->Release();
  t->Release();
  image->Release();
}

TEST(ColourBar, DrawsColumnsOrRows) {
  mtest::ensureApp();
  CZVdibColorBar bar;
  ASSERT_TRUE(bar.Create(3, -2, 8));
  // Without a table the low byte is drawn: 0x0102 gives 2 and 0x00FF gives 255. Each value fills
  // one column, the same in both rows.
  const uint16_t v[3] = {0x0102, 0x00FF, 7};
  bar.Draw(nullptr, v, 3);
  const uint8_t* bits = bar.GetBits();
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(bits[y * bar.GetStride() + 0], 2);
    EXPECT_EQ(bits[y * bar.GetStride() + 1], 255);
    EXPECT_EQ(bits[y * bar.GetStride() + 2], 7);
  }
  uint8_t lut[256];
  // An inverting table, so values 1 and 2 must appear as 254 and 253; in a vertical bar each value
  // fills a row.
  for (int i = 0; i < 256; ++i) lut[i] = static_cast<uint8_t>(255 - i);
  CZVdibColorBar tall;
  tall.vertical = true;
  ASSERT_TRUE(tall.Create(4, -3, 8));
  const uint16_t w[2] = {1, 2};
  tall.Draw(lut, w, 2);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(tall.GetBits()[x], 254);
    EXPECT_EQ(tall.GetBits()[tall.GetStride() + x], 253);
  }
  tall.Draw(lut, w, 0);  // nothing
}

}  // namespace
