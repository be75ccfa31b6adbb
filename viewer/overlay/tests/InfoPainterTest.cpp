// Placing and drawing text infos: block rectangles, tile fonts, orientation letters, the calliper, tag
// boxes, localizer blocks, phase-encoding arrows and the stand-alone drawings, checked by pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPicture>

#include <cmath>

#include "BAtext.h"
#include "InfoTestSupport.h"
#include "QnUser.h"
#include "ZVdisplayTextInfos.h"
#include "ZVinfoPredef.h"
#include "ZVtextInfoPainter.h"
#include "ZVwindowLevel.h"

namespace {

struct Canvas {
  QImage image;
  QPainter painter;
  QnDC dc;
  explicit Canvas(int w, int h, QColor fill = QColor(0x40, 0x40, 0x40))
      : image(w, h, QImage::Format_RGB32), painter((image.fill(fill), &image)), dc(&painter) {
    dc.selectFont(QnFont("Tahoma", -12, 400));
  }
  QRgb at(int x, int y) const { return image.pixel(x, y) & 0xFFFFFF; }
  // Pixels of a colour inside a rectangle.
  int count(const QnRect& r, QRgb colour) const {
    int n = 0;
    for (int y = std::max(0, r.top); y < std::min(image.height(), r.bottom); ++y)
      for (int x = std::max(0, r.left); x < std::min(image.width(), r.right); ++x) n += at(x, y) == colour;
    return n;
  }
};

QnRect place(QnDC& dc, const QnRect& area, const ZVinfoBlock& b, uint32_t* flags = nullptr,
             const QString& margin = QString()) {
  ZVinfoSource src;
  std::string text;
  QnRect r;
  uint32_t f = 0;
  ZVinfoBlockComputeRect(dc, area, margin, src, b, nullptr, &text, &r, &f);
  if (flags) *flags = f;
  return r;
}

// One tile showing a context, for the painter's layout.
class OneTile : public ZVinfoTileLayout {
 public:
  OneTile(ZVinfoContext* c, QnRect r) : ctx(c), rect(r) {}
  int GetTileCount() const override { return 1; }
  ZVinfoContext* GetTileContext(int) const override { return ctx; }
  QnRect GetTileRect(int) const override { return rect; }
  ZVinfoContext* ctx;
  QnRect rect;
};

const float kRow[3] = {1, 0, 0}, kCol[3] = {0, 1, 0};

}  // namespace

TEST(InfoPainter, BlockPlacement) {
  ttest::ensureApp();
  Canvas c(300, 200);
  const QnRect tile(0, 0, 300, 200);
  // SE at 100 % / 100 % ends 2 pixels inside the bottom right corner.
  ZVinfoBlock se("se", ZV_SE, 100, 100, 0, {"Ab"});
  const QnRect r = place(c.dc, tile, se);
  EXPECT_EQ(r.right, 298);
  EXPECT_EQ(r.bottom, 198);
  EXPECT_GT(r.width(), 0);
  // NE at -10 px: the right edge 10 pixels left of the inner right edge.
  ZVinfoBlock ne("ne", ZV_NE, -10, 5, 2, {"Ab"});
  ne.xUnit = ne.yUnit = 1;
  uint32_t flags = 0;
  const QnRect r2 = place(c.dc, tile, ne, &flags);
  EXPECT_EQ(r2.right, 298 - 10);
  EXPECT_EQ(r2.top, 2 + 5);
  EXPECT_EQ(flags, DT_NOPREFIX | DT_RIGHT);
  // N at 50 %: centred, the odd pixel on the right.
  std::string odd;
  for (const char* t : {"A", "Ab", "Abc", "Abcd", "W", "WW", "iii", "Mm"}) {
    QnRect m(0, 0, 0, 0);
    c.dc.drawText(t, m, DT_CALCRECT | DT_NOPREFIX);
    if (m.width() % 2 == 1) {
      odd = t;
      break;
    }
  }
  ASSERT_FALSE(odd.empty());
  ZVinfoBlock n("n", ZV_N, 50, 0, 1, {odd});
  const QnRect r3 = place(c.dc, tile, n, &flags);
  EXPECT_EQ(flags, DT_NOPREFIX | DT_CENTER);
  const int centre = 2 + (300 - 4) / 2;
  EXPECT_EQ((r3.right - centre) - (centre - r3.left), 1);
  // Hotspots on a 12 x 12 tag box at the centre of the inner area (2..298 x 2..198, centre 150, 100).
  struct Case {
    int hotspot;
    int left, top;
  } cases[] = {{ZV_NW, 150, 100}, {ZV_NE, 138, 100}, {ZV_SW, 150, 88}, {ZV_SE, 138, 88}, {ZV_N, 144, 100},
               {ZV_W, 150, 94},  {ZV_C, 144, 94},   {ZV_E, 138, 94},  {ZV_S, 144, 88}};
  for (const Case& k : cases) {
    ZVinfoBlock tag("t", true, k.hotspot, 50, 50, 0, {});
    const QnRect t = place(c.dc, tile, tag);
    EXPECT_EQ(t.left, k.left) << k.hotspot;
    EXPECT_EQ(t.top, k.top) << k.hotspot;
    EXPECT_EQ(t.width(), 12);
    EXPECT_EQ(t.height(), 12);
  }
  // A margin text pushes a block in its corner below it.
  ZVinfoBlock nw("nw", ZV_NW, 0, 0, 0, {"x"});
  QnRect m(0, 0, 0, 0);
  c.dc.drawText("Margin", m, DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(place(c.dc, tile, nw, nullptr, "Margin").top, 2 + m.height());
  // Calliper blocks: the ruler and its direction.
  ZVinfoBlock cal;
  cal.name = "c";
  cal.type = ZV_BLOCK_CALLIPER;
  cal.hotspot = ZV_S;
  cal.x = 25;
  cal.y = 10;
  cal.yUnit = 1;
  const QnRect ruler = place(c.dc, tile, cal, &flags);
  EXPECT_EQ(flags, 3u);
  EXPECT_EQ(ruler, QnRect(2 + 74, 12, 2 + 296 - 74, 12));
  cal.hotspot = ZV_W;
  cal.y = 20;
  cal.yUnit = 0;
  EXPECT_EQ(place(c.dc, tile, cal, &flags), QnRect(76, 2 + 39, 76, 2 + 196 - 39));
  EXPECT_EQ(flags, 4u);
}

TEST(InfoPainter, TileFonts) {
  ttest::ensureApp();
  struct Case {
    int w, h, W, H, large;
  } cases[] = {{512, 512, 1024, 768, 24}, {512, 256, 0, 0, 13}, {100, 100, 2000, 10, 20}, {64, 64, 0, 0, 9},
               {2000, 2000, 0, 0, 71}};
  for (const Case& c : cases) {
    EXPECT_EQ(ZVtileFontHeight(c.w, c.h, c.W, c.H), c.large) << c.w << "x" << c.h;
    QnFont large, small;
    ZVcreateTileFonts(c.w, c.h, c.W, c.H, &large, &small);
    EXPECT_EQ(large.height(), -c.large);
    EXPECT_EQ(small.height(), -(c.large * 2 / 3));
    EXPECT_EQ(large.weight(), 500);
  }
  QnFont large, small;
  ZVcreateTileFonts(512, 512, 1024, 768, &large, &small);
  EXPECT_EQ(small.height(), -16);
}

TEST(InfoPainter, OrientationLettersFollowTheEightOrientations) {
  ttest::ensureApp();
  const QString R = QnResString(10036), L = QnResString(10037), A = QnResString(10038), P = QnResString(10039);
  ASSERT_FALSE(R.isEmpty());
  // Displayed left, top, right, bottom for each state, worked out from where each image edge goes.
  struct Case {
    int state;
    QString left, top, right, bottom;
  } cases[] = {{0, R, A, L, P}, {1, L, A, R, P}, {2, R, P, L, A}, {3, P, R, A, L},
               {4, L, P, R, A}, {5, A, L, P, R}, {6, P, L, A, R}, {7, A, R, P, L}};
  for (const char* name : {"CT_small.dcm", "MR_small.dcm"}) {
    const std::string file = ttest::pydicom(name);
    const std::string iop = ttest::dcmdump(file, "0020,0037");
    ASSERT_EQ(iop.substr(0, 6), "1.0000") << iop;  // rows along +x, columns along +y
    CQnOriginalImage* image = ttest::openSeries({file});
    ASSERT_NE(image, nullptr);
    for (const Case& c : cases) {
      QString labels[4];
      ASSERT_TRUE(ZVgetOrientationLabels(image->GetFrame(0), BAorientation(c.state), labels));
      EXPECT_EQ(labels[0], c.left) << name << " state " << c.state;
      EXPECT_EQ(labels[1], c.top) << name << " state " << c.state;
      EXPECT_EQ(labels[2], c.right) << name << " state " << c.state;
      EXPECT_EQ(labels[3], c.bottom) << name << " state " << c.state;
    }
    image->Release();
  }
  // Oblique vectors give up to three letters by decreasing magnitude; near-zero components none.
  ttest::FakeFrame f;
  const float row[3] = {0.6f, -0.8f, 0.005f}, col[3] = {0.1f, 0.2f, -0.97f};
  f.SetCosines(row, col);
  QString labels[4];
  ASSERT_TRUE(ZVgetOrientationLabels(&f, BAorientation(), labels));
  EXPECT_EQ(labels[2], A + L);
  EXPECT_EQ(labels[0], P + R);
  EXPECT_EQ(labels[3], QnResString(10035) + P + L);
  EXPECT_EQ(labels[1], QnResString(10034) + A + R);
  ttest::FakeFrame none;
  EXPECT_FALSE(ZVgetOrientationLabels(&none, BAorientation(), labels));
  EXPECT_TRUE(labels[0].isEmpty());
}

TEST(InfoPainter, CalliperSteps) {
  ttest::ensureApp();
  struct Case {
    int length;
    double spacing;
    int intervals;
    double zoom;
    int step;
  } cases[] = {{500, 0.5, 4, 1, 60}, {500, 0.5, 4, 2, 30}, {400, 0.5, 4, 1, 50}, {10, 0.1, 4, 1, 50},
               {560, 0.5, 4, 1, 70}, {520, 0.5, 4, 1, 60}, {0, 1, 4, 1, 50}};
  for (const Case& c : cases)
    EXPECT_EQ(ZVcalliperStep(c.length, c.spacing, c.intervals, c.zoom), c.step) << c.length << " " << c.zoom;

  // 500 pixels at 0.5 mm, zoom 1: step 60 mm, 5 ticks, "24cm".
  ttest::FakeFrame f;
  ttest::TestContext ctx;
  ctx.frame = &f;
  Canvas c(600, 100, Qt::black);
  QString label;
  ASSERT_TRUE(ZVdrawCalliper(c.dc, QnRect(50, 20, 550, 20), &ctx, 1, nullptr, 600, 100, &label));
  EXPECT_EQ(label, "24cm");
  // Major ticks every 120 pixels, pointing down 20 pixels from the line, drawn in white.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c.at(50 + 120 * i, 35), 0xFFFFFFu) << i;
  EXPECT_NE(c.at(50 + 24, 35), 0xFFFFFFu);  // a fifth of a step: a minor tick of 10 pixels only
  EXPECT_EQ(c.at(50 + 24, 25), 0xFFFFFFu);
  EXPECT_NE(c.at(50 + 60, 25), 0xFFFFFFu);
  // Without a known spacing nothing is drawn.
  f.spacingKnown = false;
  Canvas empty(600, 100, Qt::black);
  EXPECT_FALSE(ZVdrawCalliper(empty.dc, QnRect(50, 20, 550, 20), &ctx, 1, nullptr, 600, 100));
  EXPECT_EQ(empty.count(QnRect(0, 0, 600, 100), 0xFFFFFFu), 0);

  // CT_small: the step and label computed by hand from dcmdump's Pixel Spacing.
  const std::string file = ttest::pydicom("CT_small.dcm");
  const std::string ps = ttest::dcmdump(file, "0028,0030");
  double sx = 0;
  ASSERT_TRUE(BAparseDouble(ps.substr(0, ps.find('\\')), sx));
  CQnOriginalImage* image = ttest::openSeries({file});
  ASSERT_NE(image, nullptr);
  ttest::TestContext ct;
  ct.frame = image->GetFrame(0);
  ct.zoom = 2;
  ASSERT_TRUE(ct.frame->IsPixelSpacingKnown());
  const int length = 240;
  int g = static_cast<int>(length * sx / (4 * 2.0));  // 240 px x 0.661468 mm / (4 intervals x zoom 2) = 19
  g = g % 10 > 5 ? g - g % 10 + 10 : g - g % 10;     // 20
  const double tickPx = g * 2.0 / sx;                 // 60.47 px
  const int ticks = static_cast<int>(length / tickPx) + 1;  // 4
  char expected[16];
  std::snprintf(expected, sizeof expected, "%dcm", (ticks - 1) * g / 10);
  Canvas c2(300, 300, Qt::black);
  ASSERT_TRUE(ZVdrawCalliper(c2.dc, QnRect(280, 30, 280, 30 + length), &ct, 2, nullptr, 300, 300, &label));
  EXPECT_EQ(label, QString(expected));
  EXPECT_EQ(label, "6cm");
  image->Release();
}

TEST(InfoPainter, LayoutDrawAndTagBox) {
  ttest::ensureApp();
  const std::string file = ttest::pydicom("CT_small.dcm");
  CQnOriginalImage* image = ttest::openSeries({file});
  ASSERT_NE(image, nullptr);
  ttest::TestContext ctx;
  ctx.frame = image->GetFrame(0);
  ctx.imageNumber = 1;
  ttest::ScopedStore store;
  CZVdisplayTextInfosList* configs = new CZVdisplayTextInfosList(CZVdisplayTextInfosList::Printer);
  ZVdisplayTextInfos* config = configs->FindOrCreate("Default");
  OneTile layout(&ctx, QnRect(0, 0, 256, 256));
  Canvas c(256, 256);
  ZVtextInfoPainter painter;
  painter.Layout(c.dc, config, &layout, QnRect(0, 0, 256, 256), nullptr, 256, 256);
  const auto& items = painter.ImageItems();
  int texts = 0, tags = 0, letters = 0;
  QnRect tagRect, info;
  for (const auto& i : items) {
    texts += i.kind == ZV_ITEM_TEXT;
    letters += i.kind == ZV_ITEM_ORIENTATION;
    if (i.kind == ZV_ITEM_TAGBOX) {
      ++tags;
      tagRect = i.rect;
    }
    if (i.kind == ZV_ITEM_TEXT) info = i.rect;
  }
  EXPECT_EQ(texts, 1);
  EXPECT_EQ(tags, 1);
  EXPECT_EQ(letters, 4);
  EXPECT_EQ(tagRect, QnRect(242, 242, 254, 254));
  EXPECT_EQ(info.left, 2);
  EXPECT_EQ(info.bottom, 254);
  ASSERT_EQ(painter.WindowItems().size(), 1u);
  painter.Draw(c.dc, 0, 0, 256, 256);
  // Text in white with its black shadow; the tag box framed, not filled.
  EXPECT_GT(c.count(info, 0xFFFFFFu), 10);
  EXPECT_GT(c.count(info, 0x000000u), 10);
  EXPECT_EQ(c.at(242, 242), 0xFFFFFFu);
  EXPECT_EQ(c.at(248, 248), 0x404040u);
  // The letter on the left edge, centred vertically.
  EXPECT_GT(c.count(QnRect(1, 100, 30, 156), 0xFFFFFFu), 10);
  EXPECT_GT(c.count(QnRect(100, 1, 156, 30), 0xFFFFFFu), 10);  // the top letter
  EXPECT_EQ(c.count(QnRect(40, 40, 216, 216), 0xFFFFFFu), 0);

  // A click on the tag box tags the frame and the box is filled; a second one clears it.
  EXPECT_FALSE(painter.IsOverTagBox(100, 100));
  EXPECT_TRUE(painter.IsOverTagBox(245, 245));
  EXPECT_FALSE(painter.OnTagBoxClick(100, 100, &ctx));
  EXPECT_TRUE(painter.OnTagBoxClick(245, 245, &ctx));
  ASSERT_TRUE(ctx.HasTagParameters());
  EXPECT_EQ(ctx.GetTagParameters()->kind, 1);
  Canvas c2(256, 256);
  painter.Draw(c2.dc, 0, 0, 256, 256);
  EXPECT_EQ(c2.at(248, 248), 0xFFFFFFu);
  EXPECT_TRUE(painter.OnTagBoxClick(245, 245, &ctx));
  EXPECT_EQ(ctx.GetTagParameters()->kind, 0);

  // A frame that cannot be tagged: the warning, and no tag.
  ttest::FakeFrame fake;
  fake.SetCosines(kRow, kCol);
  ttest::TestContext other;
  other.frame = &fake;
  static QString warned;
  QnSetMessageBoxHook([](const QString& text, const QString&, uint32_t type) {
    warned = text;
    EXPECT_EQ(type & 0xF0, MB_ICONWARNING);
    return 1;
  });
  EXPECT_TRUE(painter.OnTagBoxClick(245, 245, &other));
  QnSetMessageBoxHook(nullptr);
  EXPECT_EQ(warned, QnResString(6190));
  EXPECT_FALSE(fake.HasTagParameters());

  // Switches replace the lists' own decisions.
  ZVtextInfoPainter::Switches off{false, false};
  painter.Layout(c.dc, config, &layout, QnRect(0, 0, 256, 256), &off, 256, 256);
  EXPECT_TRUE(painter.ImageItems().empty());
  EXPECT_TRUE(painter.WindowItems().empty());
  configs->Release();
  image->Release();
}

TEST(InfoPainter, LocalizerBlocks) {
  ttest::ensureApp();
  ttest::FakeFrame f, ref;
  ttest::TestContext refCtx;
  refCtx.frame = &ref;
  ttest::TestContext ctx;
  ctx.frame = &f;
  ctx.localizer = &refCtx;
  ctx.hasLocalizerInfo = true;
  ctx.scaleW = 200;
  ctx.scaleH = 100;
  ZVinfoList* list = new ZVinfoList();
  list->showOrientations = 0;
  ZVinfoBlock* b = new ZVinfoBlock();
  b->name = "Loc";
  b->type = ZV_BLOCK_LOCALIZER;
  ZVlocalizerInfo* info = new ZVlocalizerInfo();
  info->percentView = 0.5f;
  b->SetLocalizerInfo(info);
  list->InsertBlock(b);
  ZVdisplayTextInfos* config = new ZVdisplayTextInfos();
  config->SetList(ZVdisplayTextInfos::Image, list);
  config->GetList(ZVdisplayTextInfos::Window)->enabled = 0;
  OneTile layout(&ctx, QnRect(0, 0, 400, 200));
  for (int visible : {0, 1}) {
    info->visible = visible;
    ctx.settings = nullptr;
    Canvas c(400, 200, Qt::black);
    ZVtextInfoPainter painter;
    painter.Layout(c.dc, config, &layout, QnRect(0, 0, 400, 200), nullptr, 400, 200);
    ASSERT_EQ(painter.ImageItems().size(), 1u);
    // The reference image (200 x 100) takes half of the tile's smaller ratio: 200 x 100 pixels.
    EXPECT_EQ(painter.ImageItems()[0].rect, QnRect(2, 2, 202, 102));
    EXPECT_EQ(ctx.settings, info);  // the block's settings go to the context
    painter.Draw(c.dc, 0, 0, 400, 200);
    const int red = c.count(QnRect(0, 0, 400, 200), 0xFF0000u);
    EXPECT_EQ(red, visible ? 200 * 100 : 0) << visible;
  }
  // A tile without a localizer block has its context's settings cleared.
  list->RemoveAll();
  ZVtextInfoPainter painter;
  Canvas c(400, 200);
  painter.Layout(c.dc, config, &layout, QnRect(0, 0, 400, 200), nullptr, 400, 200);
  EXPECT_EQ(ctx.settings, nullptr);
  info->Release();
  list->Release();
  config->Release();
}

TEST(InfoPainter, PhaseEncodingArrows) {
  ttest::ensureApp();
  Canvas c(200, 200, Qt::black);
  ZVdrawPhaseEncodingRow(c.dc, 60, 20);
  for (int x = 62; x < 98; x += 5) EXPECT_EQ(c.at(x, 28), 0xFFFFFFu) << x;
  EXPECT_EQ(c.at(61, 28), 0xFFFFFFu);  // the arrowheads' tips
  EXPECT_EQ(c.at(99, 28), 0xFFFFFFu);
  EXPECT_GT(c.count(QnRect(26, 20, 58, 36), 0xFFFFFFu), 5);  // "Ph" left of the shaft
  EXPECT_EQ(c.at(80, 40), 0x000000u);
  ZVdrawPhaseEncodingCol(c.dc, 100, 100);
  for (int y = 102; y < 138; y += 5) EXPECT_EQ(c.at(108, y), 0xFFFFFFu) << y;
  EXPECT_GT(c.count(QnRect(84, 84, 116, 100), 0xFFFFFFu), 5);

  // The owner-drawn block takes the arrow of the image's phase-encoding direction only.
  const std::string src = ttest::pydicom("MR_small.dcm");
  qnzvtest::TempDir dir;
  const std::string f = (dir / "row.dcm").string();
  int status = 0;
  qnzvtest::runCommand("cp '" + src + "' '" + f + "' && dcmodify -nb -i '(0018,1312)=ROW' '" + f + "' 2>&1", &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(ttest::dcmdump(f, "0018,1312"), "ROW");
  CQnOriginalImage* image = ttest::openSeries({f});
  ASSERT_NE(image, nullptr);
  ttest::TestContext ctx;
  ctx.frame = image->GetFrame(0);
  ZVinfoSource source(&ctx);
  ZVinfoBlock row("r", ZV_NW, 0, 0, 0, {"$VarMRphaseEncodingRow$"}), col("c", ZV_NW, 0, 0, 0, {"$VarMRphaseEncodingCol$"});
  row.type = col.type = ZV_BLOCK_OWNERDRAWN;
  EXPECT_EQ(row.GetOwnerDrawItem(source), &ZVdrawPhaseEncodingRow);
  EXPECT_EQ(col.GetOwnerDrawItem(source), nullptr);
  EXPECT_EQ(row.Evaluate(source), "");
  row.type = ZV_BLOCK_TEXT;
  EXPECT_EQ(row.GetOwnerDrawItem(source), nullptr);
  image->Release();
}

TEST(InfoPainter, StandAloneDrawings) {
  ttest::ensureApp();
  ZVinfoFont* white = new ZVinfoFont();
  Canvas c(200, 100, QColor(0x40, 0x40, 0x40));
  ZVtextInfoPainter::DrawImageNumber(c.dc, QnRect(0, 0, 200, 100), 3, 10, true, *white);
  // Opaque black behind white text; the tag box at 14 pixels from the right and bottom, filled.
  EXPECT_GT(c.count(QnRect(2, 70, 60, 98), 0x000000u), 20);
  EXPECT_GT(c.count(QnRect(2, 70, 60, 98), 0xFFFFFFu), 5);
  EXPECT_EQ(c.count(QnRect(186, 86, 198, 98), 0xFFFFFFu), 144);
  EXPECT_EQ(c.at(185, 90), 0x404040u);
  Canvas c2(200, 100, QColor(0x40, 0x40, 0x40));
  ZVtextInfoPainter::DrawImageNumber(c2.dc, QnRect(0, 0, 200, 100), 11, 10, true, *white);
  EXPECT_EQ(c2.at(190, 90), 0x404040u);  // past the series: no box
  Canvas c3(200, 100, QColor(0x40, 0x40, 0x40));
  ZVtextInfoPainter::DrawImageNumber(c3.dc, QnRect(0, 0, 200, 100), 3, 10, false, *white);
  EXPECT_EQ(c3.at(190, 90), 0x000000u);
  EXPECT_EQ(c3.at(186, 86), 0xFFFFFFu);

  // A dark text gets a white background.
  ZVinfoFont* dark = new ZVinfoFont();
  dark->Set(dark->GetLogFont(), 0x000080);
  Canvas z(200, 100, QColor(0x40, 0x40, 0x40));
  const QnRect zr = ZVtextInfoPainter::DrawZoom(z.dc, QnRect(10, 10, 190, 90), 1.5, *dark);
  EXPECT_EQ(zr.left, 12);
  EXPECT_EQ(zr.bottom, 88);
  EXPECT_GT(z.count(zr, 0xFFFFFFu), 20);
  EXPECT_GT(z.count(zr, 0x800000u), 5);

  ZVwindowLevel* wl = new ZVwindowLevel();
  wl->SetDefaultRange(0, 4095);
  wl->SetCenterWidth(40, 400);
  Canvas m(300, 100, Qt::black);
  ZVtextInfoPainter::DrawMinMax(m.dc, QnRect(0, 0, 300, 100), *wl, false, *white);
  EXPECT_GT(m.count(QnRect(2, 60, 298, 98), 0xFFFFFFu), 20);
  wl->Release();
  white->Release();
  dark->Release();
}

// One tile of CT_small (pixels by dcmj2pnm, zoom 2) with the default configuration and with the
// shipped "Standard" one, saved beside the test binary for a person to look at.
TEST(InfoPainter, CtSmallTileForAPerson) {
  ttest::ensureApp();
  const std::string file = ttest::pydicom("CT_small.dcm");
  qnzvtest::TempDir dir;
  const std::string pgm = (dir / "ct.pgm").string();
  int status = 0;
  qnzvtest::runCommand("dcmj2pnm +Wm '" + file + "' '" + pgm + "' 2>&1", &status);
  ASSERT_EQ(status, 0);
  QImage pixels(QString::fromStdString(pgm));
  ASSERT_FALSE(pixels.isNull());
  CQnOriginalImage* image = ttest::openSeries({file});
  ASSERT_NE(image, nullptr);
  ZVwindowLevel* wl = new ZVwindowLevel();
  CZVframe* frame = image->GetFrame(0);
  wl->SetDefaultRange(frame->GetMinValue(), frame->GetMaxValue());
  wl->SetRange(frame->GetMinValue(), frame->GetMaxValue());
  ttest::TestContext ctx;
  ctx.frame = frame;
  ctx.zoom = 2;
  ctx.windowLevel = wl;
  ctx.title = "CompressedSamples^CT1 - CT";

  ttest::ScopedStore store;
  CZVdisplayTextInfosList* configs = new CZVdisplayTextInfosList(CZVdisplayTextInfosList::Printer);
  ZVinfoPredef::Instance().SetDisplayList(configs);
  ASSERT_EQ(ZVinfoPredef::Instance().LoadFile((qnzvtest::sourceDir() / "data/image_infos.xml").string()), 1);
  const std::filesystem::path out = qnzvtest::buildDir() / "viewer" / "tools";
  std::filesystem::create_directories(out);  // a fresh build folder has none
  for (const char* name : {"Default", "Standard"}) {
    ZVdisplayTextInfos* config = configs->FindOrCreate(name);
    const QImage tile = pixels.convertToFormat(QImage::Format_RGB32).scaled(256, 256);
    Canvas c(256, 256);
    c.painter.drawImage(0, 0, tile);
    OneTile layout(&ctx, QnRect(0, 0, 256, 256));
    ZVtextInfoPainter painter;
    painter.Layout(c.dc, config, &layout, QnRect(0, 0, 256, 256), nullptr, 256, 256);
    painter.Draw(c.dc, 0, 0, 256, 256);
    // The overlays changed pixels near the edges and left the middle of the image alone.
    int changed = 0, middle = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const bool diff = (c.image.pixel(x, y) & 0xFFFFFF) != (tile.pixel(x, y) & 0xFFFFFF);
        changed += diff;
        if (diff && x > 90 && x < 166 && y > 90 && y < 166) ++middle;
      }
    EXPECT_GT(changed, 200) << name;
    EXPECT_EQ(middle, 0) << name;
    const std::string path = (out / (std::string("ct_small_tile_") + name + ".png")).string();
    EXPECT_TRUE(c.image.save(QString::fromStdString(path))) << path;
  }
  ZVinfoPredef::Instance().SetDisplayList(nullptr);
  configs->Release();
  wl->Release();
  image->Release();
}

// Texts drawn on a screen-like image come from kept images; a picture (a vector device) records the
// texts themselves. Both must give the same pixels over a varied background, on the first paint, on a
// repaint, and after a text changed.
TEST(InfoPainter, KeptTextImagesDrawAsTheTextsThemselves) {
  ttest::ensureApp();
  const std::string file = ttest::pydicom("CT_small.dcm");
  CQnOriginalImage* image = ttest::openSeries({file});
  ASSERT_NE(image, nullptr);
  ttest::TestContext ctx;
  ctx.frame = image->GetFrame(0);
  ctx.imageNumber = 1;
  ttest::ScopedStore store;
  CZVdisplayTextInfosList* configs = new CZVdisplayTextInfosList(CZVdisplayTextInfosList::Printer);
  ZVdisplayTextInfos* config = configs->FindOrCreate("Default");
  OneTile layout(&ctx, QnRect(0, 0, 256, 256));
  QImage background(256, 256, QImage::Format_RGB32);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) background.setPixel(x, y, qRgb(x, y, (x * 7 + y * 13) & 0xFF));
  ZVtextInfoPainter kept;
  auto direct = [&] {
    QPicture picture;
    {
      QPainter pp(&picture);
      QnDC dc(&pp);
      ZVtextInfoPainter painter;
      painter.Layout(dc, config, &layout, QnRect(0, 0, 256, 256), nullptr, 256, 256);
      painter.Draw(dc, 0, 0, 256, 256);
    }
    QImage out = background.copy();
    QPainter p(&out);
    picture.play(&p);
    return out;
  };
  auto cached = [&] {
    QImage out = background.copy();
    QPainter p(&out);
    QnDC dc(&p);
    kept.Layout(dc, config, &layout, QnRect(0, 0, 256, 256), nullptr, 256, 256);
    kept.Draw(dc, 0, 0, 256, 256);
    return out;
  };
  for (int pass = 0; pass < 3; ++pass) {
    if (pass == 2) ctx.imageNumber = 2;
    const QImage want = direct(), got = cached();
    int differ = 0, changed = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        differ += want.pixel(x, y) != got.pixel(x, y);
        changed += want.pixel(x, y) != background.pixel(x, y);
      }
    EXPECT_GT(changed, 100) << pass;
    EXPECT_EQ(differ, 0) << pass;
  }
  configs->Release();
  image->Release();
}
