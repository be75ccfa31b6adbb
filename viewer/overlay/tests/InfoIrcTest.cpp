// The overlays over the image model's rendering contexts and tile layout: CT_small rendered into a
// tile, its texts evaluated from the context and drawn over it.
#include <gtest/gtest.h>

#include "CDIBlayout.h"
#include "DicomLayoutTemplate.h"
#include "GPresizeKernels.h"
#include "GPresizeLutOffset.h"
#include "ToolsTestSupport.h"
#include "ZVdisplayTextInfos.h"
#include "ZVinfoLine.h"
#include "ZVircInfoContext.h"
#include "ZVirc.h"
#include "ZVtextInfoPainter.h"

// Checks that overlay texts show what a rendering context holds. CT_small is loaded, rendered into
// the single tile of a 256 x 256 layout, and the tile's context answers the variables in parsed
// text lines. The painter then draws the default configuration over a copy of the rendered pixels,
// which are compared with the untouched ones. The frame must be loaded and the context given its
// blocks, template and numbers before the layout draws the tile. A second test skips the layout
// and puts a context directly over one frame of a multi-frame file.
TEST(InfoIrc, ContextValuesAndARenderedTile) {
  ttest::ensureApp();
  GPstartKernels();
  const std::string file = ttest::pydicom("CT_small.dcm");
  CQnOriginalImage* image = ttest::openSeries({file});
  ASSERT_NE(image, nullptr);
  auto* frame = static_cast<CQnOriginalFrame*>(image->GetFrame(0));
  ASSERT_EQ(frame->LoadNow(), 0);
  CDIBlayout layout;
  auto* t = new DicomLayoutTemplate();
  t->SetStandard(1, 1);
  layout.SetLayoutTemplate(t, false);
  ASSERT_EQ(layout.Layout({256, 256}), 1);
  CIrc* irc = CIrc::NewIrc(frame);
  irc->CreateDisplayBlock();
  irc->CreateGeometryBlock();
  irc->InitWLBlock(nullptr);
  irc->SetLayoutTemplate(t);
  irc->frameNumber = 12;
  irc->frameIndex = 3;
  auto* list = new CZVlistIrc();
  list->AddTail(irc);
  ASSERT_TRUE(layout.SetIrcList(list));
  ASSERT_EQ(layout.DrawTile(1, nullptr, false, false, false, 0), 0);

  ZVdibTileLayout tiles(layout);
  // The 1 x 1 template gives one tile, and tiles are numbered from 1: tile 1 is drawn, asked for
  // its context and asked for its rectangle.
  ASSERT_EQ(tiles.GetTileCount(), 1);
  ZVinfoContext* ctx = tiles.GetTileContext(1);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->GetFrame(), frame);
  ZVinfoSource source(ctx);
  auto eval = [&](const char* text) {
    ZVinfoLine l;
    l.Parse(text);
    return l.Evaluate(source);
  };
  // frameNumber 12 and frameIndex 3 are joined with a colon; an index of 0 leaves the colon and
  // index out, as the next test shows.
  EXPECT_EQ(eval("$VarImageNumber$"), "12:3");
  // The expected text is made from the context's own zoom, so a different fitted size in the
  // layout does not break this check.
  EXPECT_EQ(eval("$VarZoomFactor%.4f$"), QnFormat(QStringLiteral("%.4f"), irc->EffectiveZoom()).toStdString());
  const QnPoint zoomed = irc->GetZoomedSize();
  EXPECT_EQ(eval("$VarDisplayMatrix$"), std::to_string(zoomed.x) + "x" + std::to_string(zoomed.y));
  EXPECT_EQ(eval("$Tag00100010$"), ttest::dcmdump(file, "0010,0010"));
  ASSERT_NE(ctx->GetWindowLevel(), nullptr);
  EXPECT_FALSE(eval("$VarWindowLevels$").empty());

  // The tile with the default configuration over the rendered pixels.
  QImage picture = layout.GetImage().convertToFormat(QImage::Format_RGB32);
  const QImage rendered = picture.copy();
  ttest::ScopedStore store;
  CZVdisplayTextInfosList* configs = new CZVdisplayTextInfosList(CZVdisplayTextInfosList::Printer);
  ZVdisplayTextInfos* config = configs->FindOrCreate("Default");
  {
    // The inner scope ends the QPainter before the picture's pixels are compared and saved.
    QPainter p(&picture);
    QnDC dc(&p);
    ZVtextInfoPainter painter;
    const QnRect tile = tiles.GetTileRect(1);
    painter.Layout(dc, config, &tiles, tile, nullptr, 256, 256);
    painter.Draw(dc, 0, 0, 256, 256);
    ASSERT_FALSE(painter.ImageItems().empty());
    // The image number of the context, drawn over the image's lower left.
    bool found = false;
    // The searched text sits among the other lines of its block, hence a substring search; the 1
    // after the slash is the image count of this one-file series.
    for (const auto& item : painter.ImageItems()) found = found || item.text.find("Im 12:3/1") != std::string::npos;
    EXPECT_TRUE(found);
  }
  int changed = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) changed += picture.pixel(x, y) != rendered.pixel(x, y);
  EXPECT_GT(changed, 200);
  const auto path = qnzvtest::buildDir() / "viewer" / "tools" / "ct_small_tile_rendered.png";
  std::filesystem::create_directories(path.parent_path());  // a fresh build folder has none
  EXPECT_TRUE(picture.save(QString::fromStdString(path.string())));
  configs->Release();
  list->Release();
  irc->Release();
  t->Release();
  image->Release();
}

TEST(InfoIrc, FrameCounterOfAMultiFrameImageCountsItsFrames) {
  ttest::ensureApp();
  const auto dir = qnzvtest::testdataDir();
  ASSERT_FALSE(dir.empty()) << "../shared/testdata missing";
  CQnOriginalImage* image = ttest::openSeries({(dir / "multiframe/emri_small_10f.dcm").string()});
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->GetFrameCount(), 10);
  // Frames are fetched from 0, so GetFrame(2) is the third frame and matches frameNumber 3. The 10
  // in the expected text comes from the frames of a single file, not from a number of files.
  CIrc* irc = CIrc::NewIrc(image->GetFrame(2));
  irc->frameNumber = 3;
  irc->frameIndex = 0;
  ZVircInfoContext ctx(irc);
  ZVinfoSource source(&ctx);
  ZVinfoLine l;
  l.Parse("Im $VarImageNumber$/$VarNumberOfImages$");
  EXPECT_EQ(l.Evaluate(source), "Im 3/10");
  irc->Release();
  image->Release();
}
