// Presentation-state graphics shown through the shapes: every graphic type, from generated states and
// from the real ones of the test corpus, drawn on a tile and never hit.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <map>
#include <sstream>

#include "DCODpresentationState.h"
#include "DCdataset.h"
#include "GRmanager.h"
#include "GRpresentationState.h"
#include "GRtestSupport.h"
#include "GRuiShapes.h"

namespace {

// Anything drawn over the grey tile: the annotation colour, or the colour the graphic's layer
// recommends (a dark grey in the corpus).
bool isInk(QRgb c) {
  // One channel off by more than 40 is enough, so greys from 88 to 168 count as background. A
  // layer grey of 64 differs by 64 and passes as ink.
  return std::abs(qRed(c) - 128) > 40 || std::abs(qGreen(c) - 128) > 40 || std::abs(qBlue(c) - 128) > 40;
}

// Draws the annotations on a grey tile and answers how many of them put ink inside their own
// rectangle (each drawn alone).
int drawnAlone(CGRmanager& m, const std::vector<CGRcore*>& made, const QnRect& tile, const std::string& shot) {
  // The picture with everything visible is drawn first, before the loop below starts to hide
  // annotations.
  QImage all(tile.right + 10, tile.bottom + 10, QImage::Format_RGB32);
  all.fill(QColor(128, 128, 128));
  {
    // The block ends the painter before the image is read or saved.
    QPainter p(&all);
    QnDC dc(&p);
    m.Draw(&dc, {0, 0, all.width(), all.height()});
  }
  all.save(grScreenshot(shot));
  int drawn = 0;
  for (CGRcore* c : made) {
    // Hiding the others matters because rectangles can overlap: in the generated state the circle
    // spans x 170 to 230 and the ellipse 128 to 230, so one could lend its ink to the other.
    for (CGRcore* o : made) o->SetVisible(o == c);
    QImage img(all.size(), QImage::Format_RGB32);
    img.fill(QColor(128, 128, 128));
    {
      QPainter p(&img);
      QnDC dc(&p);
      m.Draw(&dc, {0, 0, img.width(), img.height()});
    }
    // The corners are put in order before the scan. The widening gives the loops rows and columns
    // to visit even when a shape is flat, such as a horizontal line.
    QnRect r = c->GetUi(m.FindFrame(c->GetKey()))->GetRect().normalized();
    r.inflate(2, 2);
    bool ink = false;
    // Both ranges are clipped to the image, since QImage::pixel must not be asked for a point
    // outside it. Testing ink in both conditions ends the scan at the first hit.
    for (int y = std::max(0, r.top); y < std::min(img.height(), r.bottom) && !ink; ++y)
      for (int x = std::max(0, r.left); x < std::min(img.width(), r.right) && !ink; ++x) ink = isInk(img.pixel(x, y));
    // The bool adds 0 or 1, so an annotation counts once however many pixels it inked.
    drawn += ink;
  }
  // Leaves every annotation visible, which the callers' later checks rely on, whatever the flag
  // was on entry.
  for (CGRcore* o : made) o->SetVisible(true);
  return drawn;
}

// Sets up one frame of a w x h image in a tile whose longer side is tileSide. Members are built in
// the order declared, so the application exists before the view, which is a widget.
struct Viewer {
  QApplication* app = grApp();
  GRhost host;
  GRtestView view;
  CGRmanager m;
  GRframeIndex key;
  QnRect tile;
  Viewer(int w, int h, int tileSide) : key(grKey(1, w, h)) {
    view.manager = &m;
    view.resize(tileSide + 20, tileSide + 20);
    view.show();
    m.Attach(&view, w, h);
    // The shorter side keeps the image's proportions. Multiplying before dividing matters in
    // integers: for 512 x 256 and a side of 448, 448 * 256 / 512 gives 224, while 256 / 512 first
    // would give 0.
    const int tw = w >= h ? tileSide : tileSide * w / h, th = w >= h ? tileSide * h / w : tileSide;
    tile = {0, 0, tw, th};
    m.SetFrameKeys({key});
    m.SyncFrames({{key, {tile, tile}}});
  }
};

TEST(GRpresentationState, EveryGraphicTypeOfAGeneratedStateIsShown) {
  qnzvtest::TempDir dir;
  // One text and five graphics, one for each graphic type. (0070,0021) counts points while
  // (0070,0022) lists x and y of each, so 5 points need 10 values; change both together. The
  // ellipse alone uses DISPLAY units, and the doubled backslashes reach the dump as single value
  // separators.
  const std::string dump =
      "(0008,0016) UI =GrayscaleSoftcopyPresentationStateStorage\n"
      "(0008,0018) UI [1.2.826.0.1.3680043.2.1125.7]\n"
      "(0070,0001) SQ (Sequence with undefined length #=1)\n"
      "  (fffe,e000) na (Item with undefined length #=1)\n"
      "    (0008,1140) SQ (Sequence with undefined length #=1)\n"
      "      (fffe,e000) na (Item with undefined length #=1)\n"
      "        (0008,1150) UI =CTImageStorage\n"
      "        (0008,1155) UI [1.2.826.0.1.3680043.2.1125.8]\n"
      "      (fffe,e00d) na (ItemDelimitationItem)\n"
      "    (fffe,e0dd) na (SequenceDelimitationItem)\n"
      "    (0070,0002) CS [LAYER1]\n"
      "    (0070,0008) SQ (Sequence with undefined length #=1)\n"
      "      (fffe,e000) na (Item with undefined length #=1)\n"
      "        (0070,0003) CS [PIXEL]\n"
      "        (0070,0006) ST [Lesion]\n"
      "        (0070,0010) FL 20\\200\n"
      "        (0070,0011) FL 90\\220\n"
      "        (0070,0012) CS [LEFT]\n"
      "      (fffe,e00d) na (ItemDelimitationItem)\n"
      "    (fffe,e0dd) na (SequenceDelimitationItem)\n"
      "    (0070,0009) SQ (Sequence with undefined length #=1)\n"
      "      (fffe,e000) na (Item with undefined length #=1)\n"
      "        (0070,0005) CS [PIXEL]\n"
      "        (0070,0020) US 2\n"
      "        (0070,0021) US 1\n"
      "        (0070,0022) FL 30\\40\n"
      "        (0070,0023) CS [POINT]\n"
      "        (0070,0024) CS [N]\n"
      "      (fffe,e00d) na (ItemDelimitationItem)\n"
      "      (fffe,e000) na (Item with undefined length #=1)\n"
      "        (0070,0005) CS [PIXEL]\n"
      "        (0070,0020) US 2\n"
      "        (0070,0021) US 5\n"
      "        (0070,0022) FL 100\\20\\180\\30\\170\\90\\110\\80\\100\\20\n"
      "        (0070,0023) CS [POLYLINE]\n"
      "        (0070,0024) CS [Y]\n"
      "      (fffe,e00d) na (ItemDelimitationItem)\n"
      "      (fffe,e000) na (Item with undefined length #=1)\n"
      "        (0070,0005) CS [PIXEL]\n"
      "        (0070,0020) US 2\n"
      "        (0070,0021) US 4\n"
      "        (0070,0022) FL 20\\120\\50\\100\\80\\130\\110\\110\n"
      "        (0070,0023) CS [INTERPOLATED]\n"
      "        (0070,0024) CS [N]\n"
      "      (fffe,e00d) na (ItemDelimitationItem)\n"
      "      (fffe,e000) na (Item with undefined length #=1)\n"
      "        (0070,0005) CS [PIXEL]\n"
      "        (0070,0020) US 2\n"
      "        (0070,0021) US 2\n"
      "        (0070,0022) FL 200\\150\\230\\150\n"
      "        (0070,0023) CS [CIRCLE]\n"
      "        (0070,0024) CS [N]\n"
      "      (fffe,e00d) na (ItemDelimitationItem)\n"
      "      (fffe,e000) na (Item with undefined length #=1)\n"
      "        (0070,0005) CS [DISPLAY]\n"
      "        (0070,0020) US 2\n"
      "        (0070,0021) US 4\n"
      "        (0070,0022) FL 0.5\\0.6\\0.9\\0.6\\0.7\\0.5\\0.7\\0.7\n"
      "        (0070,0023) CS [ELLIPSE]\n"
      "        (0070,0024) CS [N]\n"
      "      (fffe,e00d) na (ItemDelimitationItem)\n"
      "    (fffe,e0dd) na (SequenceDelimitationItem)\n"
      "  (fffe,e00d) na (ItemDelimitationItem)\n"
      "(fffe,e0dd) na (SequenceDelimitationItem)\n";
  qnzvtest::writeFile(dir / "ps.dump", dump);
  int status = -1;
  qnzvtest::runCommand("dump2dcm '" + (dir / "ps.dump").string() + "' '" + (dir / "ps.dcm").string() + "' 2>&1", &status);
  ASSERT_EQ(status, 0);
  DCODpresentationState ps;
  ASSERT_EQ(ps.readFile((dir / "ps.dcm").string().c_str()), DC_OK);
  // A 256 pixel image in a 512 tile puts two screen pixels on each image pixel.
  Viewer v(256, 256, 512);
  // The last argument is the colour for graphics whose layer recommends none. This state describes
  // no layers, so everything here is drawn in it: red, far enough from the grey tile for isInk.
  const auto made = GRaddPresentationState(&v.m, &ps, {v.key}, 256, 256, 0x000000FF);
  std::map<int, int> types;
  for (CGRcore* c : made) ++types[c->GetType()];
  // The closed POLYLINE becomes a polygon, INTERPOLATED a freehand line, and CIRCLE and ELLIPSE
  // share one type, hence the 2. Comparing whole maps also catches a type that should not be
  // there.
  EXPECT_EQ(types, (std::map<int, int>{{GR_POINT, 1}, {GR_POLYGON, 1}, {GR_FREEHAND_LINE, 1}, {GR_ELLIPSE, 2}, {GR_TEXT, 1}}));
  for (CGRcore* c : made) {
    EXPECT_TRUE(c->IsFromPresentationState());
    if (c->GetType() == GR_POLYGON) {
      EXPECT_EQ(c->GetPointCount(), 4);  // the repeated closing point is not kept
      EXPECT_TRUE(static_cast<CGRcorePoly*>(c)->IsFilled());
    }
    // HasAxes tells the ellipse from the circle, as both have the same type. The type test must
    // come first because the cast is valid only for that class.
    if (c->GetType() == GR_ELLIPSE && !static_cast<CGRcoreEllipse*>(c)->HasAxes()) {
      GRpt mn, mx;
      c->GetBounds(&mn, &mx);
      // The state gives the centre (200, 150) and a point on the circumference (230, 150), which
      // yields the radius.
      EXPECT_EQ(mn, (GRpt{170, 120}));  // the circle of radius 30 about (200, 150)
      EXPECT_EQ(mx, (GRpt{230, 180}));
    }
    if (c->GetType() == GR_ELLIPSE && static_cast<CGRcoreEllipse*>(c)->HasAxes()) {
      GRpt mn, mx;
      c->GetBounds(&mn, &mx);  // display units are fractions of the image
      // FL values are 32-bit floats and 0.9 has no exact form there, so the scaled 230.4 is
      // compared with a tolerance.
      EXPECT_NEAR(mn.x, 0.5 * 256, 1e-3);
      EXPECT_NEAR(mx.x, 0.9 * 256, 1e-3);
      EXPECT_NEAR(mn.y, 0.5 * 256, 1e-3);
    }
  }
  EXPECT_EQ(drawnAlone(v.m, made, v.tile, "graphics_pstate_generated.png"), int(made.size()));
  // None of them can be hit.
  for (CGRcore* c : made) {
    // The middle of the rectangle is a fair place to try: for the filled polygon it is image point
    // (140, 55), well inside the shape. drawnAlone has made all annotations visible again, so a
    // miss is not due to hiding.
    const QnRect r = c->GetUi(v.m.FindFrame(v.key))->GetRect().normalized();
    int inside = 0;
    EXPECT_EQ(v.m.FindFrame(v.key)->FindUiAt((r.left + r.right) / 2, (r.top + r.bottom) / 2, nullptr), 0);
    (void)inside;
  }
}

TEST(GRpresentationState, TheCorpusStatesDrawOnTheirImage) {
  const auto root = qnzvtest::testdataDir();
  // Without a test data directory an empty path is passed, not a relative "pstate" that would be
  // looked up in the working directory.
  GR_REQUIRE_FILE(root.empty() ? std::filesystem::path() : root / "pstate");
  struct Case {
    const char* file;
    int width, height;  // the referenced image (CR000000 for PR000000); the extent of the graphics without one
  } cases[] = {{"PR000000.dcm", 2688, 2688}, {"GSPS_text_graphics_noimage.dcm", 3000, 3000}, {"CT_small_GSPS_dcmpsmk.dcm", 128, 128}};
  int total = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto file = root / "pstate" / c.file;
    // What the file holds, as dcmdump reads it.
    const std::string dump = qnzvtest::runCommand("dcmdump '" + file.string() + "'");
    // Each graphic item carries one graphic type and each text item one text value, so counting
    // those tags counts the objects. The tags are searched anywhere in the line because dcmdump
    // indents nested items.
    int graphics = 0, texts = 0;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
      if (line.find("(0070,0023)") != std::string::npos) ++graphics;
      if (line.find("(0070,0006)") != std::string::npos) ++texts;
    }
    DCODpresentationState ps;
    ASSERT_EQ(ps.readFile(file.string().c_str()), DC_OK);
    Viewer v(c.width, c.height, 448);
    const auto made = GRaddPresentationState(&v.m, &ps, {v.key}, c.width, c.height, 0x000000FF);
    // The expected number comes from dcmdump and not from the reader under test, so a graphic lost
    // or made twice on the way shows up.
    EXPECT_EQ(made.size(), size_t(graphics + texts));
    EXPECT_EQ(drawnAlone(v.m, made, v.tile, std::string("graphics_pstate_") + c.file + ".png"), int(made.size()));
    total += int(made.size());
  }
  // Files without graphics would satisfy the checks above with 0 equal to 0; this makes sure
  // something was really compared.
  EXPECT_GT(total, 0);
}

}  // namespace

// Each graphic is drawn in the colour its layer recommends: RGB (a component of 65535 included), else
// grey; a layer that recommends nothing keeps the annotation colour.
TEST(GRpresentationState, GraphicsTakeTheirLayersColour) {
  qnzvtest::TempDir dir;
  // Builds one annotation item holding a horizontal line from (20, y) to (230, y) on the named
  // layer.
  auto line = [](const char* layer, int y) {
    return std::string("  (fffe,e000) na (Item with undefined length #=1)\n    (0070,0002) CS [") + layer +
           "]\n    (0070,0009) SQ (Sequence with undefined length #=1)\n"
           "      (fffe,e000) na (Item with undefined length #=1)\n"
           "        (0070,0005) CS [PIXEL]\n        (0070,0020) US 2\n        (0070,0021) US 2\n"
           "        (0070,0022) FL 20\\" + std::to_string(y) + "\\230\\" + std::to_string(y) + "\n"
           "        (0070,0023) CS [POLYLINE]\n        (0070,0024) CS [N]\n"
           "      (fffe,e00d) na (ItemDelimitationItem)\n    (fffe,e0dd) na (SequenceDelimitationItem)\n"
           "  (fffe,e00d) na (ItemDelimitationItem)\n";
  };
  // Builds one layer item; extra holds its colour lines, or is empty for a layer that recommends
  // nothing.
  auto layer = [](const char* name, const char* extra) {
    return std::string("  (fffe,e000) na (Item with undefined length #=1)\n    (0070,0002) CS [") + name +
           "]\n    (0070,0062) IS [1]\n" + extra + "  (fffe,e00d) na (ItemDelimitationItem)\n";
  };
  // GREEN recommends both RGB and grey to show that RGB wins. NOLAYER is used by a line but has no
  // layer item. The #= counts match the four layers and five lines.
  const std::string dump =
      "(0008,0016) UI =GrayscaleSoftcopyPresentationStateStorage\n"
      "(0008,0018) UI [1.2.826.0.1.3680043.2.1125.9]\n"
      "(0070,0060) SQ (Sequence with undefined length #=4)\n" +
      layer("GREEN", "    (0070,0067) US 0\\65535\\0\n    (0070,0066) US 16384\n") +
      layer("GREY", "    (0070,0066) US 16384\n") + layer("PLAIN", "") +
      layer("ORANGE", "    (0070,0067) US 65535\\32768\\0\n") +
      "(fffe,e0dd) na (SequenceDelimitationItem)\n"
      "(0070,0001) SQ (Sequence with undefined length #=5)\n" +
      line("GREEN", 40) + line("GREY", 90) + line("PLAIN", 140) + line("ORANGE", 190) + line("NOLAYER", 230) +
      "(fffe,e0dd) na (SequenceDelimitationItem)\n";
  qnzvtest::writeFile(dir / "ps.dump", dump);
  int status = -1;
  qnzvtest::runCommand("dump2dcm '" + (dir / "ps.dump").string() + "' '" + (dir / "ps.dcm").string() + "' 2>&1", &status);
  ASSERT_EQ(status, 0);
  DCODpresentationState ps;
  ASSERT_EQ(ps.readFile((dir / "ps.dcm").string().c_str()), DC_OK);
  // Image and tile are both 256 wide, so a y in the dump is also the row in the drawn picture,
  // which the pixel checks below depend on.
  Viewer v(256, 256, 256);
  // Differs from every recommended colour, so a line that falls back can be told from one that
  // took a layer's colour.
  const GRcolor fallback = 0x00FF0000;  // blue
  const auto made = GRaddPresentationState(&v.m, &ps, {v.key}, 256, 256, fallback);
  ASSERT_EQ(made.size(), 5u);
  QImage img(v.tile.right + 10, v.tile.bottom + 10, QImage::Format_RGB32);
  img.fill(QColor(128, 128, 128));
  {
    QPainter p(&img);
    QnDC dc(&p);
    v.m.Draw(&dc, {0, 0, img.width(), img.height()});
  }
  img.save(grScreenshot("graphics_pstate_layer_colours.png"));
  struct Case {
    int y;
    // The 16-bit components come down to 8 bits: 16384 / 256 is 64, 32768 / 256 is 128, and 65535
    // ends at 255.
    QRgb expected;
  } cases[] = {{40, qRgb(0, 255, 0)}, {90, qRgb(64, 64, 64)}, {140, qRgb(0, 0, 255)}, {190, qRgb(255, 128, 0)},
               {230, qRgb(0, 0, 255)}};
  for (const Case& c : cases) {
    // Along the middle of the line, some pixel of the row or its neighbours carries the colour.
    int hits = 0;
    // x 125 is halfway between 20 and 230. The match is exact, so a blended edge pixel does not
    // count, and the lines lie at least 40 rows apart, so these five rows see only their own line.
    for (int y = c.y - 2; y <= c.y + 2; ++y) hits += img.pixel(125, y) == c.expected;
    EXPECT_GE(hits, 1) << "line at y " << c.y;
  }
}
