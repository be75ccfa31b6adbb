/*
 * Draws with QnDC on small in-memory images and judges the result by the pixels that changed. A
 * test makes an image with canvas, draws in an inner block, then reduces the image to a set of
 * inked pixels and that set to its bounding box, so that both the extent and the exact count can
 * be checked. Region tests use regionPixels, which asks a QnRegion point by point, as the
 * reference that fills and masks have to match. The last drawing test goes through a QnImageBuffer
 * instead, saves a picture and probes chosen points.
 */
#include "GuiTestApp.h"
#include "QnGdi.h"
#include "QnImageBuffer.h"

#include <set>

namespace {

// The colour given here has to match the one later passed to inked, which assumes white; anything
// drawn in that same colour does not count as ink.
QImage canvas(int w = 40, int h = 40, QColor c = Qt::white) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

// The pixels that differ from the background colour.
std::set<std::pair<int, int>> inked(const QImage& img, QRgb bg = qRgb(255, 255, 255)) {
  // The mask drops the top byte, so alpha takes no part in the comparison.
  std::set<std::pair<int, int>> s;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) != (bg & 0xFFFFFF)) s.insert({x, y});
  return s;
}

// QRect built from two points includes both of them, so pixels 0 to 9 give a width of 10. The
// start values lie outside any image used here, so the first pixel replaces all four. Without ink
// the result is a null QRect rather than a box made of the start values.
QRect box(const std::set<std::pair<int, int>>& s) {
  if (s.empty()) return {};
  int l = 1 << 20, t = 1 << 20, r = -1, b = -1;
  for (auto& p : s) {
    l = std::min(l, p.first);
    t = std::min(t, p.second);
    r = std::max(r, p.first);
    b = std::max(b, p.second);
  }
  return QRect(QPoint(l, t), QPoint(r, b));
}

// Looks only at points from (0, 0) up to w and h, exclusive; parts of the region outside that
// window are missing from the set, just as they would be from an image of that size.
std::set<std::pair<int, int>> regionPixels(const QnRegion& rg, int w, int h) {
  std::set<std::pair<int, int>> s;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (rg.containsPoint(x, y)) s.insert({x, y});
  return s;
}

}  // namespace

TEST(DrawingContext, RectangleCoversLeftTopToRightBottomExclusive) {
  guiApp();
  struct Case {
    const char* name;
    QnPen pen;
    QnBrush brush;
    QRect expectBox;
    int expectCount;
  };
  // The counts follow from the 10 by 10 box: fill and outline together 100, the outline alone 100
  // - 8 * 8 = 36, and with a null pen the fill stops one column and one row earlier, 9 * 9 = 81.
  const Case cases[] = {
      {"pen and brush", QnPen(PS_SOLID, 1, Qt::black), QnBrush(Qt::red), QRect(0, 0, 10, 10), 100},
      {"pen only", QnPen(PS_SOLID, 1, Qt::black), QnBrush::null(), QRect(0, 0, 10, 10), 36},
      {"brush only is one pixel short", QnPen(PS_NULL, 1, Qt::black), QnBrush(Qt::red), QRect(0, 0, 9, 9), 81},
  };
  for (const auto& c : cases) {
    QImage img = canvas();
    {
      // The block ends the context's life before the image is read, and further down before img is
      // assigned anew, so no context still refers to an image whose contents are being replaced.
      QnDC dc(&img);
      dc.selectPen(c.pen);
      dc.selectBrush(c.brush);
      dc.rectangle({0, 0, 10, 10});
    }
    auto s = inked(img);
    EXPECT_EQ(c.expectBox, box(s)) << c.name;
    EXPECT_EQ(c.expectCount, int(s.size())) << c.name;
  }
  // FillRect and FrameRect follow the same rule.
  QImage img = canvas();
  {
    QnDC dc(&img);
    dc.fillRect({5, 6, 12, 9}, QnBrush(Qt::blue));
  }
  // 12 - 5 = 7 columns and 9 - 6 = 3 rows make 21 pixels. Unlike rectangle with a null pen,
  // fillRect reaches the last column and row before the right and bottom edges.
  EXPECT_EQ(QRect(5, 6, 7, 3), box(inked(img)));
  EXPECT_EQ(21u, inked(img).size());
  img = canvas();
  {
    QnDC dc(&img);
    dc.frameRect({2, 2, 6, 6}, QnBrush(Qt::blue));
  }
  // A frame one pixel thick around a 4 by 4 box leaves its 2 by 2 middle free: 16 - 4 = 12.
  EXPECT_EQ(12u, inked(img).size());
  EXPECT_EQ(QRect(2, 2, 4, 4), box(inked(img)));
}

TEST(DrawingContext, LinesLeaveOutTheirEndPoint) {
  guiApp();
  QImage img = canvas();
  {
    QnDC dc(&img);
    dc.moveTo(2, 3);
    dc.lineTo(12, 3);
    dc.moveTo(20, 0);
    dc.lineTo(20, 5);
  }
  auto s = inked(img);
  // The horizontal line inks x 2 to 11, ten pixels, and the vertical one y 0 to 4, five pixels.
  EXPECT_EQ(15u, s.size());
  EXPECT_TRUE(s.count({2, 3}));
  EXPECT_TRUE(s.count({11, 3}));
  EXPECT_FALSE(s.count({12, 3}));
  EXPECT_FALSE(s.count({20, 5}));
  // A polyline joins its points and leaves out only the last one.
  img = canvas();
  {
    QnDC dc(&img);
    dc.polyline({{0, 0}, {5, 0}, {5, 5}});
  }
  s = inked(img);
  // Five pixels come from each segment. The corner (5, 0) is left out by the first segment as its
  // end and drawn by the second as its start, so it is inked after all.
  EXPECT_EQ(10u, s.size());
  EXPECT_TRUE(s.count({5, 0}));
  EXPECT_FALSE(s.count({5, 5}));
}

TEST(DrawingContext, PenStylesAndWidths) {
  guiApp();
  struct Case {
    QnPen pen;
    int expectedOn;  // pixels of a 48-pixel horizontal line
  };
  // The line's 48 pixels hold a whole number of pattern periods, so the count does not depend on
  // where in the pattern the line starts: 8 periods of 6 give 8 * 3 = 24, 2 of 24 give 2 * 18 =
  // 36, and 6 of 8 give 24 or 12.
  const Case cases[] = {
      {QnPen(PS_SOLID, 1, Qt::black), 48},
      {QnPen(PS_DOT, 1, Qt::black), 24},                             // 3 on, 3 off
      {QnPen(PS_DASH, 1, Qt::black), 36},                            // 18 on, 6 off
      {QnPen::userStyle(1, Qt::black, {4, 4}), 24},                  // geometric dashes in pixels
      {QnPen::userStyle(1, Qt::black, {2, 6}), 12},
  };
  for (const auto& c : cases) {
    // Wider than the line, so that the image's edge cannot cut pixels off and distort the count.
    QImage img = canvas(60, 10);
    {
      QnDC dc(&img);
      dc.selectPen(c.pen);
      dc.moveTo(0, 5);
      dc.lineTo(48, 5);
    }
    EXPECT_EQ(c.expectedOn, int(inked(img).size())) << "style " << c.pen.style();
  }
  // A 3-pixel pen draws three rows.
  QImage img = canvas(60, 20);
  {
    QnDC dc(&img);
    dc.selectPen(QnPen(PS_SOLID, 3, Qt::black));
    dc.moveTo(0, 10);
    dc.lineTo(30, 10);
  }
  EXPECT_EQ(3, box(inked(img)).height());
  // Null pens draw nothing.
  img = canvas();
  {
    QnDC dc(&img);
    dc.selectPen(QnPen(PS_NULL, 1, Qt::black));
    dc.moveTo(0, 0);
    dc.lineTo(30, 30);
  }
  EXPECT_TRUE(inked(img).empty());
}

TEST(DrawingContext, EllipseAndRoundRectStayInsideTheirBox) {
  guiApp();
  // The second box is 17 by 7, so odd sizes, where the centre falls on a pixel, are covered along
  // with even ones.
  for (QnRect r : {QnRect(0, 0, 10, 10), QnRect(3, 4, 20, 11), QnRect(1, 1, 30, 30)}) {
    QImage img = canvas();
    {
      QnDC dc(&img);
      dc.selectBrush(QnBrush(Qt::red));
      dc.ellipse(r);
    }
    // Equality of the boxes says two things at once: no ink leaves the rectangle, and the curve
    // touches each of its four sides.
    EXPECT_EQ(r.toQRect(), box(inked(img))) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    img = canvas();
    {
      QnDC dc(&img);
      dc.roundRect(r, 6, 6);
    }
    EXPECT_EQ(r.toQRect(), box(inked(img)));
  }
}

TEST(DrawingContext, PolygonFillModes) {
  guiApp();
  // A pentagram: the centre is outside with alternate fill and inside with winding fill.
  std::vector<QnPoint> star = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
  // Each edge of the star runs to the tip two places further on, so the outline goes round the
  // middle twice. Two crossings are an even number, which alternate fill leaves empty, while the
  // winding number is not zero, which winding fill paints.
  for (int mode : {ALTERNATE, WINDING}) {
    QImage img = canvas();
    {
      QnDC dc(&img);
      // An outline would add pixels beyond the fill and break the exact match with the polygon
      // region below.
      dc.selectPen(QnPen(PS_NULL, 1, Qt::black));
      dc.selectBrush(QnBrush(Qt::black));
      dc.setPolyFillMode(mode);
      dc.polygon(star);
    }
    const bool centreInked = (img.pixel(20, 20) & 0xFFFFFF) == 0;
    EXPECT_EQ(mode == WINDING, centreInked) << mode;
    // The fill is exactly the polygon region of the same mode.
    EXPECT_EQ(regionPixels(QnRegion::polygon(star, mode), 40, 40), inked(img)) << mode;
  }
}

TEST(DrawingContext, XorDrawnTwiceRestoresAndNotInverts) {
  guiApp();
  QImage bg = canvas(60, 60);
  {
    QnDC dc(&bg);
    // Six stripes of 10 pixels with different hues cover the width, so the XOR has to restore
    // several colours and not just one flat background.
    for (int i = 0; i < 6; ++i) dc.fillSolidRect({i * 10, 0, i * 10 + 10, 60}, QColor::fromHsv(i * 50, 200, 200));
  }
  // A deep copy: bg stays as it was and serves as the reference after each pass.
  QImage img = bg.copy();
  // XOR undoes itself, (c ^ p) ^ p = c, provided both passes touch the same pixels. That is why
  // each call makes a new context and sets its whole state again, and why the dots of the pen must
  // fall in the same places both times. Where shapes overlap, a pixel is toggled several times per
  // pass and still ends as it began.
  auto rubber = [&](QImage& target) {
    QnDC dc(&target);
    dc.setROP2(R2_XORPEN);
    dc.selectPen(QnPen(PS_DOT, 1, Qt::white));
    dc.selectBrush(QnBrush::null());
    // The probe at (6, 5) lies on this top edge. The diagonal passes through (5, 5) and (6, 6) and
    // so does not toggle that pixel a second time.
    dc.rectangle({5, 5, 50, 40});
    dc.moveTo(0, 0);
    dc.lineTo(59, 59);
    dc.ellipse({10, 10, 30, 30});
    dc.drawFocusRect({2, 2, 57, 57});
    dc.invertRect({20, 20, 25, 25});
  };
  rubber(img);
  // Without this check a drawing routine that does nothing would pass the restore test below.
  EXPECT_NE(bg, img);
  // XOR with white inverts the colour.
  EXPECT_EQ((~bg.pixel(6, 5)) & 0xFFFFFF, img.pixel(6, 5) & 0xFFFFFF);
  rubber(img);
  EXPECT_EQ(bg, img);

  img = bg.copy();
  {
    QnDC dc(&img);
    // R2_NOT inverts what is already there and ignores the pen's colour, so no pen is selected.
    // The probe at x 33 lies in the fourth stripe.
    dc.setROP2(R2_NOT);
    dc.moveTo(0, 30);
    dc.lineTo(60, 30);
  }
  EXPECT_EQ((~bg.pixel(33, 30)) & 0xFFFFFF, img.pixel(33, 30) & 0xFFFFFF);
}

TEST(DrawingContext, BlockTransfersWithRasterOps) {
  guiApp();
  QImage src(4, 4, QImage::Format_RGB32);
  src.fill(qRgb(0x0F, 0xF0, 0x33));
  struct Case {
    uint32_t rop;
    QRgb expect;  // over a 0x55AA11 background
  };
  // The four operations give four different colours, so a mix-up shows: copy 0x0FF033, XOR
  // 0x5A5A22, AND 0x05A011 and OR 0x5FFA33. No mask is needed when comparing, since qRgb and an
  // RGB32 image's pixel both report an alpha of 255.
  const Case cases[] = {{SRCCOPY, qRgb(0x0F, 0xF0, 0x33)},
                        {SRCINVERT, qRgb(0x0F ^ 0x55, 0xF0 ^ 0xAA, 0x33 ^ 0x11)},
                        {SRCAND, qRgb(0x0F & 0x55, 0xF0 & 0xAA, 0x33 & 0x11)},
                        {SRCPAINT, qRgb(0x0F | 0x55, 0xF0 | 0xAA, 0x33 | 0x11)}};
  for (const auto& c : cases) {
    QImage img = canvas(10, 10, QColor(0x55, 0xAA, 0x11));
    {
      QnDC dc(&img);
      // The 2 by 2 block covers x 2 to 3 and y 3 to 4. The checks look at two opposite corners and
      // at (4, 4), the first column beyond it, which has to keep the background.
      dc.bitBlt(2, 3, 2, 2, src, 1, 1, c.rop);
    }
    EXPECT_EQ(c.expect, img.pixel(2, 3)) << std::hex << c.rop;
    EXPECT_EQ(c.expect, img.pixel(3, 4));
    EXPECT_EQ(qRgb(0x55, 0xAA, 0x11), img.pixel(4, 4));
  }
}

TEST(DrawingContext, PatternAndEdges) {
  guiApp();
  // Neighbouring rows are each other's bit complement, so the colours alternate in both
  // directions. The 8 by 8 tile repeats twice each way over 16 by 16 pixels, and half of the 256
  // are black.
  const uint8_t checker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  QImage img = canvas(16, 16);
  {
    QnDC dc(&img);
    dc.fillRect({0, 0, 16, 16}, QnBrush::pattern(checker, Qt::white, Qt::black));
  }
  EXPECT_EQ(128u, inked(img).size());
  EXPECT_EQ(0u, img.pixel(0, 0) & 0xFFFFFF);
  EXPECT_EQ(0xFFFFFFu, img.pixel(1, 0) & 0xFFFFFF);

  img = canvas(20, 20);
  {
    QnDC dc(&img);
    dc.draw3dRect({0, 0, 10, 10}, Qt::red, Qt::blue);
  }
  // The first colour takes the left and top sides, the second the right and bottom ones. The top
  // right corner (9, 0) belongs to the second colour.
  EXPECT_EQ(qRgb(255, 0, 0), img.pixel(0, 0));
  EXPECT_EQ(qRgb(0, 0, 255), img.pixel(9, 9));
  EXPECT_EQ(qRgb(0, 0, 255), img.pixel(9, 0));
  EXPECT_EQ(36u, inked(img).size());

  // Magenta serves as a background that the edge colours do not use, so that each edge pixel
  // counts as ink.
  img = canvas(20, 20, Qt::magenta);
  QnRect r(0, 0, 20, 20);
  {
    QnDC dc(&img);
    dc.drawEdge(r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  }
  // BF_ADJUST shrinks the caller's rectangle by the two-pixel edge on each side. Without BF_MIDDLE
  // the inside is not filled, so (2, 2) is still magenta.
  EXPECT_EQ(QnRect(2, 2, 18, 18), r);
  EXPECT_EQ(QRect(0, 0, 20, 20), box(inked(img, qRgb(255, 0, 255))));
  EXPECT_EQ(qRgb(255, 0, 255), img.pixel(2, 2));
}

TEST(DrawingContext, TextFlags) {
  guiApp();
  // A negative height asks for the size of the characters themselves, here 14 pixels, and not for
  // the height of the line's cell.
  QnFont font("Arial", -14);
  EXPECT_EQ("Liberation Sans", font.toQFont().family());
  EXPECT_EQ("Liberation Mono", QnFont::mapFace("Courier New"));
  EXPECT_EQ("DejaVu Sans", QnFont::mapFace("Tahoma"));
  EXPECT_EQ(14, font.toQFont().pixelSize());
  EXPECT_EQ(QFont::Bold, QnFont("Tahoma", -12, 700).toQFont().weight());

  QImage img = canvas(200, 60);
  // This context lives to the end of the test, so the image is cleared in place with fill instead
  // of being replaced. The selected font and modes therefore carry over from one check to the
  // next.
  QnDC dc(&img);
  dc.selectFont(font);
  dc.setBkMode(TRANSPARENT);

  // CALCRECT measures without drawing; a single line has the font's height.
  QnRect calc(10, 10, 10, 10);
  // The rectangle is passed by reference and rewritten: it goes in with no width and comes back as
  // wide as the text.
  const int h = dc.drawText("Hello", calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(dc.fontMetrics().height(), h);
  EXPECT_EQ(dc.textExtent("Hello").width(), calc.width());
  EXPECT_TRUE(inked(img).empty());
  // Word breaking in a narrow box gives several lines.
  QnRect narrow(0, 0, 50, 0);
  // The width of 50 is the limit for breaking and the height is the result; the returned height
  // must amount to at least three lines.
  EXPECT_GE(dc.drawText("one two three four", narrow, DT_CALCRECT | DT_WORDBREAK), 3 * dc.fontMetrics().height());
  EXPECT_LE(narrow.width(), 50);
  // The prefix character is hidden unless NOPREFIX.
  QnRect a(0, 0, 0, 0), b(0, 0, 0, 0);
  dc.drawText("&File", a, DT_CALCRECT | DT_SINGLELINE);
  dc.drawText("&File", b, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_LT(a.width(), b.width());
  // Tabs expand only when asked.
  QnRect t1(0, 0, 0, 0), t2(0, 0, 0, 0);
  dc.drawText("a\tb", t1, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  dc.drawText("ab", t2, DT_CALCRECT | DT_SINGLELINE);
  // The margin of 10 pixels makes sure the tab takes up real room between the two letters.
  EXPECT_GT(t1.width(), t2.width() + 10);

  // Alignment: the ink of left, centre and right text sits where asked.
  auto inkOf = [&](uint32_t flags, const QString& s) {
    // Ink left from the previous alignment would widen the box, so each call starts on a white
    // image.
    img.fill(Qt::white);
    QnRect r(0, 0, 200, 60);
    dc.drawText(s, r, flags);
    return box(inked(img));
  };
  QRect left = inkOf(DT_SINGLELINE | DT_LEFT | DT_TOP, "MMM");
  QRect centre = inkOf(DT_SINGLELINE | DT_CENTER | DT_VCENTER, "MMM");
  QRect right = inkOf(DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, "MMM");
  // The limits leave some slack because glyphs do not fill their cells: there is a little space
  // beside an M, and the room for descenders stays empty below it. The box is 200 by 60, hence a
  // centre near (100, 30).
  EXPECT_LT(left.left(), 4);
  EXPECT_NEAR(100, centre.center().x(), 3);
  EXPECT_NEAR(30, centre.center().y(), 4);
  EXPECT_GT(right.right(), 194);
  EXPECT_GT(right.bottom(), 50);
  // END_ELLIPSIS keeps the text inside its box.
  img.fill(Qt::white);
  QnRect small(0, 0, 40, 30);
  dc.drawText("A very long text that does not fit", small, DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LT(box(inked(img)).right(), 40);
  // Opaque text fills its cell with the background colour.
  img.fill(Qt::white);
  dc.setBkMode(OPAQUE);
  dc.setBkColor(Qt::yellow);
  dc.textOut(5, 5, "x");
  // The cell's top left corner lies above the low letter x, so only the background fill can have
  // coloured it.
  EXPECT_EQ(qRgb(255, 255, 0), img.pixel(5, 5));
}

TEST(DrawingContext, ClippingWithRegions) {
  guiApp();
  QnRegion clip;
  // A disc with a square hole: a clip that no single rectangle could stand in for.
  clip.combine(QnRegion::ellipse({0, 0, 30, 30}), QnRegion::rect({10, 10, 20, 20}), RGN_DIFF);
  QImage img = canvas();
  {
    QnDC dc(&img);
    dc.selectClipRgn(&clip);
    dc.fillSolidRect({0, 0, 40, 40}, Qt::black);
  }
  // The fill covers the whole canvas, so what remains inked is exactly the clip.
  EXPECT_EQ(regionPixels(clip, 40, 40), inked(img));
  // Removing the clip paints everywhere again; a clip rectangle excludes its right and bottom.
  img = canvas();
  {
    QnDC dc(&img);
    dc.selectClipRgn(&clip);
    dc.selectClipRgn(nullptr);
    dc.intersectClipRect({5, 5, 15, 15});
    dc.fillSolidRect({0, 0, 40, 40}, Qt::black);
  }
  EXPECT_EQ(QRect(5, 5, 10, 10), box(inked(img)));
  img = canvas();
  {
    QnDC dc(&img);
    dc.excludeClipRect({0, 0, 20, 40});
    dc.fillSolidRect({0, 0, 40, 40}, Qt::black);
  }
  // Columns 0 to 19 are excluded over the full height, which leaves 20 to 39.
  EXPECT_EQ(QRect(20, 0, 20, 40), box(inked(img)));
}

TEST(Regions, ShapesCombineAndTests) {
  QnRegion r = QnRegion::rect({0, 0, 10, 10});
  EXPECT_TRUE(r.containsPoint(0, 0));
  EXPECT_TRUE(r.containsPoint(9, 9));
  EXPECT_FALSE(r.containsPoint(10, 9));
  EXPECT_EQ(QnRect(0, 0, 10, 10), r.boundingBox());
  EXPECT_EQ(SIMPLEREGION, r.kind());
  // The polygon of the same rectangle covers the same pixels.
  EXPECT_EQ(regionPixels(r, 20, 20), regionPixels(QnRegion::polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 20, 20));
  QnRegion e = QnRegion::ellipse({0, 0, 10, 10});
  EXPECT_EQ(QnRect(0, 0, 10, 10), e.boundingBox());
  EXPECT_FALSE(e.containsPoint(0, 0));
  EXPECT_TRUE(e.containsPoint(5, 5));

  // Separate result regions keep the union in u available for the intersection checks at the end.
  QnRegion u, i, d, x;
  QnRegion a = QnRegion::rect({0, 0, 10, 10}), b = QnRegion::rect({5, 5, 15, 15});
  // The squares overlap from 5 to 10 both ways. Their union and difference need more than one
  // rectangle and report COMPLEXREGION; the overlap is a single one and reports SIMPLEREGION.
  EXPECT_EQ(COMPLEXREGION, u.combine(a, b, RGN_OR));
  EXPECT_EQ(SIMPLEREGION, i.combine(a, b, RGN_AND));
  EXPECT_EQ(QnRect(5, 5, 10, 10), i.boundingBox());
  EXPECT_EQ(COMPLEXREGION, d.combine(a, b, RGN_DIFF));
  EXPECT_FALSE(d.containsPoint(7, 7));
  EXPECT_TRUE(d.containsPoint(2, 7));
  x.combine(a, b, RGN_XOR);
  EXPECT_FALSE(x.containsPoint(7, 7));
  EXPECT_TRUE(x.containsPoint(12, 12));
  // The two squares meet at (2, 2), but the first one excludes its right and bottom edges, so they
  // share no pixel.
  EXPECT_EQ(NULLREGION, i.combine(QnRegion::rect({0, 0, 2, 2}), QnRegion::rect({2, 2, 4, 4}), RGN_AND));
  EXPECT_EQ(QN_RGN_ERROR, i.combine(a, b, 99));
  // The last pixel of the union is (14, 14): a rectangle that starts there still meets it, one
  // that starts at 15 does not.
  EXPECT_TRUE(u.intersectsRect({14, 14, 20, 20}));
  EXPECT_FALSE(u.intersectsRect({15, 15, 20, 20}));
  EXPECT_TRUE(QnRegion::rect({5, 5, 5, 9}).isEmpty());
}

TEST(Regions, MaskAgreesWithPointTests) {
  QnRegion shape;
  shape.combine(QnRegion::ellipse({3, 2, 37, 29}), QnRegion::polygon({{0, 30}, {20, 0}, {40, 30}}, WINDING), RGN_XOR);
  // The move takes part of the shape to negative x, down to -5. The window starts at (-8, 1) and
  // is 50 by 40, so it holds the whole shape with a margin, and the mask's origin has to be taken
  // into account.
  shape.offset(-5, 4);
  const int ox = -8, oy = 1, w = 50, h = 40;
  // Rows are 52 bytes apart but 50 wide. The fill value 0xEE is neither 0 nor 255, so a byte
  // inside the window that was never written fails the comparison.
  std::vector<uint8_t> mask(size_t(52) * h, 0xEE);
  ASSERT_TRUE(QnRasterizeRegion(shape, ox, oy, w, h, mask.data(), 52, 255));
  int set = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool in = shape.containsPoint(ox + x, oy + y);
      ASSERT_EQ(in ? 255 : 0, mask[size_t(y) * 52 + x]) << x << "," << y;
      set += in;
    }
  // Guards against an empty shape, whose all-zero mask would agree with the point tests and prove
  // nothing.
  EXPECT_GT(set, 100);
  EXPECT_EQ(0xEE, mask[50]);  // the padding of a row is not touched
  // A row distance of 5 cannot hold 10 pixels, and a null target has nowhere to write; both are
  // refused through the return value.
  EXPECT_FALSE(QnRasterizeRegion(shape, 0, 0, 10, 10, mask.data(), 5));
  EXPECT_FALSE(QnRasterizeRegion(shape, 0, 0, 10, 10, nullptr, 10));
}

TEST(DrawingContext, ScreenshotOfADrawing) {
  guiApp();
  QnImageBuffer buf;
  ASSERT_TRUE(buf.create(240, 160, 32));
  {
    // The context paints straight into the buffer through its image view, so nothing has to be
    // copied back.
    QnDC dc(&buf.image());
    dc.fillSolidRect({0, 0, 240, 160}, QColor(236, 233, 216));
    dc.selectPen(QnPen(PS_SOLID, 1, Qt::black));
    dc.selectBrush(QnBrush(QColor(120, 170, 230)));
    dc.rectangle({10, 10, 70, 60});
    dc.selectBrush(QnBrush(QColor(230, 150, 120)));
    dc.ellipse({80, 10, 150, 60});
    dc.roundRect({160, 10, 230, 60}, 16, 16);
    dc.selectPen(QnPen(PS_DOT, 1, Qt::darkGreen));
    dc.polyline({{10, 70}, {60, 120}, {110, 70}, {160, 120}});
    dc.selectPen(QnPen(PS_SOLID, 3, Qt::darkRed));
    // The null brush leaves the polygon's inside alone, which the probe at (200, 95) relies on.
    dc.selectBrush(QnBrush::null());
    dc.polygon({{170, 70}, {230, 80}, {200, 120}});
    // drawEdge and drawText can change the rectangle they are given, so each gets a variable of
    // its own.
    QnRect edge(10, 125, 120, 155);
    dc.drawEdge(edge, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    dc.selectFont(QnFont("Tahoma", -12, 700));
    dc.setBkMode(TRANSPARENT);
    QnRect tr(10, 125, 120, 155);
    dc.drawText("&Drawing context", tr, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    dc.drawFocusRect({130, 125, 230, 155});
  }
  EXPECT_TRUE(buf.image().save(QString::fromStdString(screenshotPath("drawing.png").string())));
  // What was drawn is where it was drawn.
  const QImage& im = buf.image();
  // The points are worked out from the coordinates above. The ellipse's centre, for example, is
  // ((80 + 150) / 2, (10 + 60) / 2) = (115, 35), while (82, 12) is inside its box but beyond the
  // curve.
  struct Probe {
    int x, y;
    QColor want;
    const char* what;
  } probes[] = {
      {5, 5, QColor(236, 233, 216), "background"},
      {40, 35, QColor(120, 170, 230), "inside the rectangle"},
      {10, 35, Qt::black, "the rectangle's left edge"},
      {40, 10, Qt::black, "the rectangle's top edge"},
      {115, 35, QColor(230, 150, 120), "the ellipse's centre"},
      {82, 12, QColor(236, 233, 216), "outside the ellipse, inside its box"},
      {195, 35, QColor(230, 150, 120), "inside the rounded rectangle"},
      {161, 11, QColor(236, 233, 216), "the rounded rectangle's cut corner"},
      {200, 95, QColor(236, 233, 216), "inside the unfilled polygon"},
      {75, 65, QColor(236, 233, 216), "between the shapes"},
  };
  for (const Probe& p : probes) {
    const QColor got = im.pixelColor(p.x, p.y);
    EXPECT_EQ(got.rgb() & 0xFFFFFF, p.want.rgb() & 0xFFFFFF) << p.what << " at " << p.x << "," << p.y;
  }
  // The thick polygon outline is dark red somewhere along its top edge, x 170 .. 230.
  bool red = false;
  // The edge slants from (170, 70) to (230, 80), so which pixels it covers depends on rasterising.
  // The search takes any dark red pixel in a band around it and stops at the first.
  for (int y = 66; y <= 84 && !red; ++y)
    for (int x = 180; x <= 220 && !red; ++x) red = (im.pixel(x, y) & 0xFFFFFF) == (QColor(Qt::darkRed).rgb() & 0xFFFFFF);
  EXPECT_TRUE(red);
}
