/*
 * Places and draws the overlays of a window and its image tiles: texts, tag boxes, callipers,
 * localizers, orientation letters and owner-drawn marks. Layout evaluates each block into a
 * ZVtextInfo item with a rectangle, and Draw paints those items, possibly many times and shifted
 * by dx and dy. Items point to the frames and contexts they were laid out from, so these must live
 * until the next Layout. Tag box hits are tested against the same items, and painted texts are
 * kept as images between paints.
 */
#include "ZVtextInfoPainter.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <functional>
#include <cmath>

#include "QnResources.h"
#include "QnUser.h"
#include "ZVdisplayTextInfos.h"
#include "ZVframe.h"
#include "ZVinfoSource.h"
#include "ZVwindowLevel.h"

namespace {

QString q(const std::string& s) { return QString::fromUtf8(s.c_str()); }

// Stored texts join lines with "\r\n"; the drawing breaks lines at "\n".
QString lines(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}

// Measuring depends on the selected font, the flags and the text only (the DC measures with the
// font's own metrics, whatever the device); the same texts are measured on every paint, so the answers
// are kept.
QSize measure(QnDC& dc, const QString& text, uint32_t flags) {
  // One table per thread, so no lock is needed. An invalid DC gives an empty key, which bypasses
  // the table both ways.
  thread_local QHash<QString, QSize> known;
  const QString key = dc.isValid() ? QString::number(flags) + QLatin1Char('|') + dc.painter()->font().key() +
                                         QLatin1Char('|') + text
                                   : QString();
  if (!key.isEmpty())
    if (auto it = known.constFind(key); it != known.constEnd()) return *it;
  QnRect r(0, 0, 0, 0);
  // DT_CALCRECT only grows the empty rectangle to the text's size; nothing is painted.
  dc.drawText(lines(text), r, flags | DT_CALCRECT);
  const QSize s(r.width(), r.height());
  if (!key.isEmpty()) {
    // Bounds the memory by starting over; dropped sizes are simply measured again.
    if (known.size() > 4096) known.clear();
    known.insert(key, s);
  }
  return s;
}

// The edge label of a direction vector: for each component by decreasing magnitude, the letter of
// the direction it points to (or away from, for the opposite edge).
QString edgeLabel(const float v[3], bool towards) {
  // Indexed by vector component, then by sign. With v = (0.9, -0.4, 0.005) and towards set, the
  // label is 10037 followed by 10038; for the opposite edge both signs turn and it is 10036
  // followed by 10039. The third component is below the 0.01 limit and adds nothing.
  static const int letters[3][2] = {{10036, 10037}, {10038, 10039}, {10035, 10034}};  // negative, positive
  int order[3] = {0, 1, 2};
  // A stable sort keeps components of equal size in axis order, so the label does not vary between
  // paints.
  std::stable_sort(order, order + 3, [&](int a, int b) { return std::fabs(v[a]) > std::fabs(v[b]); });
  QString out;
  for (int axis : order) {
    if (std::fabs(v[axis]) <= 0.01f) continue;
    const bool positive = (v[axis] > 0) == towards;
    out += QnResString(letters[axis][positive ? 1 : 0]);
  }
  return out;
}

QnFont arial(int height, int weight = 500) { return QnFont(QStringLiteral("Arial"), -height, weight); }

}  // namespace

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor ZVcolourOf(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QnFont ZVqtFont(const ZVinfoFont& font) {
  const ZVlogFont& lf = font.GetLogFont();
  // The length is capped at 32 bytes, so a face name that fills its field without a terminator is
  // still read within bounds.
  return QnFont(QString::fromUtf8(lf.lfFaceName, static_cast<int>(strnlen(lf.lfFaceName, 32))), lf.lfHeight,
                lf.lfWeight, lf.lfItalic != 0, lf.lfUnderline != 0);
}

// Style 1 draws in black and style 2 in white, both ignoring colour; style 3 draws in colour over
// a black shadow. Other styles draw nothing. Text colour and background mode are put back
// afterwards.
void ZVdrawInfoText(QnDC& dc, const QString& text, const QnRect& rect, uint32_t flags, int style, QColor colour) {
  if (style < 1 || style > 3) return;
  const QString t = lines(text);
  const int oldMode = dc.setBkMode(TRANSPARENT);
  QnRect r = rect;
  if (style == 3) {
    QnRect shadow = r;
    shadow.offset(1, 1);
    // The shadow goes first so that the coloured text covers it where they overlap.
    const QColor old = dc.setTextColor(Qt::black);
    dc.drawText(t, shadow, flags);
    dc.setTextColor(colour);
    dc.drawText(t, r, flags);
    dc.setTextColor(old);
  } else {
    const QColor old = dc.setTextColor(style == 1 ? QColor(Qt::black) : QColor(Qt::white));
    dc.drawText(t, r, flags);
    dc.setTextColor(old);
  }
  dc.setBkMode(oldMode);
}

// Evaluates a block and finds its rectangle in area0. The block's font must already be selected in
// the DC, because text is measured with it. For a calliper the rectangle is the ruler's base line
// and flags receives a direction from 1 to 4; for other blocks flags receives the DT_ flags for
// drawing.
void ZVinfoBlockComputeRect(QnDC& dc, const QnRect& area0, const QString& marginText, const ZVinfoSource& source,
                            const ZVinfoBlock& block, ZVinfoContext* localizerContext, std::string* text,
                            QnRect* rect, uint32_t* flags) {
  uint32_t f = DT_NOPREFIX;
  if (block.justification == 1) f |= DT_CENTER;
  else if (block.justification == 2) f |= DT_RIGHT;
  const std::string t = block.Evaluate(source);
  if (text) *text = t;

  QnRect area = area0;
  if (block.type == ZV_BLOCK_CALLIPER) {
    area.inflate(-2, -2);
    const int width = area.width(), height = area.height();
    // Unit 1 is pixels, with negative values counted from the far edge: -10 in 200 gives 190.
    // Otherwise the value is a percentage. The position loses its fraction first, so 12.5 % of 400
    // gives 48 here but 50 for other blocks. The 64-bit product cannot overflow.
    auto offset = [](float pos, int32_t unit, int extent) {
      const int p = static_cast<int>(pos);
      if (unit == 1) return p < 0 ? p + extent : p;
      return static_cast<int>(static_cast<int64_t>(p) * extent / 100);
    };
    const int x = offset(block.x, block.xUnit, width), y = offset(block.y, block.yUnit, height);
    // The side the hotspot names sets the direction: 1 and 3 are horizontal rulers, 2 and 4
    // vertical ones.
    int direction = 1;
    if (block.hotspot == ZV_W) direction = 4;
    else if (block.hotspot == ZV_E) direction = 2;
    else if (block.hotspot == ZV_S) direction = 3;
    QnRect ruler;
    // The ruler is inset equally at both ends: x = 100 in a width of 400 runs from 100 to 300.
    // With x = 300 it runs from 300 back to 100, and ZVdrawCalliper takes that as a mirrored
    // ruler.
    if (direction == 1 || direction == 3)
      ruler = QnRect(area.left + x, area.top + y, area.left + width - x, area.top + y);
    else
      ruler = QnRect(area.left + x, area.top + y, area.left + x, area.top + height - y);
    if (rect) *rect = ruler;
    if (flags) *flags = static_cast<uint32_t>(direction);
    return;
  }

  int w = 0, h = 0;
  if (block.type == ZV_BLOCK_TEXT) {
    const QSize s = measure(dc, q(t), f);
    w = s.width();
    h = s.height();
  } else if (block.type == ZV_BLOCK_TAG) {
    // A tag box has a fixed side of 12 pixels, whatever the font.
    w = h = 12;
  } else if (block.type == ZV_BLOCK_LOCALIZER && block.GetLocalizerInfo() && localizerContext) {
    // Without settings or a reference image the size stays 0 by 0, and ZVdrawLocalizerBlock then
    // draws nothing.
    int32_t lw = 1, lh = 1;
    localizerContext->GetLocalizerScale(&lw, &lh);
    lw = std::max(lw, 1);
    lh = std::max(lh, 1);
    // percentView multiplies the scale at which the reference just fits the area. A 200 by 100
    // reference in 400 by 300 fits at 2; with percentView 0.25 the scale is 0.5 and the block 100
    // by 50.
    const double s = block.GetLocalizerInfo()->percentView *
                     std::min(static_cast<double>(area.width()) / lw, static_cast<double>(area.height()) / lh);
    w = static_cast<int>(lw * s);
    h = static_cast<int>(lh * s);
  }
  const QSize margin = marginText.isEmpty() ? QSize(0, 0) : measure(dc, marginText, f);

  area.inflate(-2, -2);
  const int width = area.width(), height = area.height();
  auto offset = [](float pos, int32_t unit, int extent) {
    if (unit == 1) return static_cast<int>(pos < 0 ? pos + extent : pos);
    return static_cast<int>(pos * extent / 100);
  };
  int x = offset(block.x, block.xUnit, width);
  int y = offset(block.y, block.yUnit, height);
  // The position is where the block's hotspot lies, so the top left corner is worked back from it.
  // For ZV_SE at (396, 296) a 100 by 40 block starts at (296, 256). The default case takes the
  // position as the top left corner.
  switch (block.hotspot) {
    case ZV_NE: x -= w; break;
    case ZV_SW: y -= h; break;
    case ZV_SE: x -= w; y -= h; break;
    case ZV_N: x -= w / 2; break;
    case ZV_W: y -= h / 2; break;
    case ZV_C: x -= w / 2; y -= h / 2; break;
    case ZV_E: x -= w; y -= h / 2; break;
    case ZV_S: x -= w / 2; y -= h; break;
    default: break;
  }
  // A block starting inside the margin text's box moves down below it. With an empty margin text,
  // as both calls in this file pass, this acts only when x and y are both negative, and sets y to
  // 0.
  if (x < margin.width() && y < margin.height()) y = margin.height();
  QnRect r(area.left, area.top, area.left + w, area.top + h);
  r.offset(x, y);
  if (rect) *rect = r;
  if (flags) *flags = f;
}

// Grows more slowly than the tile: a shorter side of 256 gives 13 and one of 512 gives 24. A
// hundredth of the larger output size can raise it, so 3000 gives 30, and the result is at least
// 9.
int ZVtileFontHeight(int w, int h, int sizeW, int sizeH) {
  const int m = std::min(w, h);
  const int byTile = static_cast<int>(m / (0.005 * m + 18));
  return std::max({byTile, std::max(sizeW, sizeH) / 100, 9});
}

void ZVcreateTileFonts(int w, int h, int sizeW, int sizeH, QnFont* large, QnFont* small) {
  const int height = ZVtileFontHeight(w, h, sizeW, sizeH);
  if (large) *large = arial(height);
  // Integer arithmetic: a large font of 24 goes with a small one of 16.
  if (small) *small = arial(height * 2 / 3);
}

// Labels are ordered left, top, right, bottom, as ZVaddOrientationTexts places them. They are
// cleared before the frame is checked, so a false return leaves four empty strings.
bool ZVgetOrientationLabels(CZVframe* frame, const BAorientation& display, QString labels[4]) {
  for (int i = 0; i < 4; ++i) labels[i].clear();
  const ZVframeOrientation* o = frame ? frame->GetOrientation() : nullptr;
  if (!o) return false;
  QString image[4];
  // The row vector points to the right edge, so the left edge takes the opposite direction; the
  // column vector does the same for bottom and top.
  image[0] = edgeLabel(o->row, false);
  image[2] = edgeLabel(o->row, true);
  image[1] = edgeLabel(o->column, false);
  image[3] = edgeLabel(o->column, true);
  int32_t edges[4];
  display.getEdges(edges);
  // edges tells which image edge lies at each display edge, so rotation and flip only reorder the
  // four labels. The mask keeps the index within the array.
  for (int e = 0; e < 4; ++e) labels[e] = image[edges[e] & 3];
  return true;
}

// Appends one item for each label that is not empty. The DC serves for measuring only and gets its
// font back at the end.
void ZVaddOrientationTexts(QnDC& dc, const QnRect& tile, const QString labels[4], const QnFont& large,
                           const QnFont& small, CZVframe* frame, std::vector<ZVtextInfo>& items) {
  QnRect area = tile;
  area.inflate(-1, -1);
  const QnFont old = dc.selectFont(large);
  const int largeHeight = dc.fontMetrics().height();
  for (int e = 0; e < 4; ++e) {
    const QString& label = labels[e];
    if (label.isEmpty()) continue;
    dc.selectFont(large);
    // The first letter is measured in the large font and the rest in the small one, the way
    // ZVdrawOrientationLabel draws them.
    int w = dc.fontMetrics().horizontalAdvance(label.left(1));
    dc.selectFont(small);
    w += dc.fontMetrics().horizontalAdvance(label.mid(1));
    const int h = largeHeight;
    int x = 0, y = 0;
    switch (e) {
      case 0: x = area.left; y = area.top + (area.height() - h) / 2; break;
      case 1: x = area.left + (area.width() - w) / 2; y = area.top; break;
      case 2: x = area.right - w; y = area.top + (area.height() - h) / 2; break;
      default: x = area.left + (area.width() - w) / 2; y = area.bottom - h; break;
    }
    ZVtextInfo item;
    item.kind = ZV_ITEM_ORIENTATION;
    item.text = label.toUtf8().toStdString();
    // Stored as a positive number, from which Draw rebuilds both fonts; the sign is only the form
    // arial passes on.
    item.height = large.height() < 0 ? -large.height() : large.height();
    item.rect = QnRect(x, y, x + w, y + h);
    item.frame = frame;
    items.push_back(std::move(item));
  }
  dc.selectFont(old);
}

// The fonts must be of the size used when the item was laid out, otherwise the label no longer
// fits its rectangle.
void ZVdrawOrientationLabel(QnDC& dc, const ZVtextInfo& item, const QnFont& large, const QnFont& small, int dx,
                            int dy) {
  const QString label = q(item.text);
  if (label.isEmpty()) return;
  const QnFont old = dc.selectFont(large);
  const QFontMetrics lm = dc.fontMetrics();
  QnRect first(item.rect.left + dx, item.rect.top + dy, item.rect.left + dx + lm.horizontalAdvance(label.left(1)),
               item.rect.top + dy + lm.height());
  ZVdrawInfoText(dc, label.left(1), first, DT_NOPREFIX | DT_NOCLIP, 3, Qt::white);
  if (label.size() > 1) {
    dc.selectFont(small);
    const QFontMetrics sm = dc.fontMetrics();
    // Centres the small letters on the height of the large one, then lowers them by 2 pixels.
    const int top = first.top + (first.height() - sm.height()) / 2 + 2;
    QnRect rest(first.right + 2, top, first.right + 2 + sm.horizontalAdvance(label.mid(1)), top + sm.height());
    ZVdrawInfoText(dc, label.mid(1), rest, DT_NOPREFIX | DT_NOCLIP, 3, Qt::white);
  }
  dc.selectFont(old);
}

// Gives the millimetres per interval, rounded to a multiple of 10. Length 374 at 0.5 mm and zoom 1
// with 4 intervals gives 46, rounded to 50; a remainder of 5 goes down, so 45 gives 40. Results up
// to 5 round to 0 and fall back to startStep, as do a zoom or interval count that is not positive.
int ZVcalliperStep(int length, double spacing, int intervals, double zoom, int startStep) {
  if (intervals <= 0 || !(zoom > 0)) return startStep;
  int g = static_cast<int>(length * spacing / (intervals * zoom));
  const int rem = g % 10;
  g = rem > 5 ? g - rem + 10 : g - rem;
  return g != 0 ? g : startStep;
}

// Draws a ruler with ticks and a length in centimetres, and reports whether it did. Without a
// known, positive pixel spacing nothing is drawn, since any length shown would be meaningless.
bool ZVdrawCalliper(QnDC& dc, const QnRect& ruler0, ZVinfoContext* context, int direction, const QnFont* font,
                    int size1, int size2, QString* labelOut) {
  CZVframe* frame = context ? context->GetFrame() : nullptr;
  if (!frame || !frame->IsPixelSpacingKnown()) return false;
  const double sx = frame->GetPixelSpacingX(), sy = frame->GetPixelSpacingY();
  if (!(frame->GetColumns() > 0 && frame->GetRows() > 0 && sx > 0 && sy > 0)) return false;
  ZVcalliper cal;
  cal.intervals = 4;
  cal.colour = Qt::white;
  cal.direction = direction;
  const double zoom = context->GetZoom() > 0 ? context->GetZoom() : 1.0;
  const bool horizontal = direction == 1 || direction == 3;
  const double spacing = horizontal ? sx : sy;
  QnRect r = ruler0;
  // Must be read before normalized(), which swaps the edges and loses the direction of the ruler.
  const bool reversed = r.right < r.left || r.bottom < r.top;
  r = r.normalized();
  const int length = horizontal ? r.width() : r.height();
  cal.step = ZVcalliperStep(length, spacing, cal.intervals, zoom, cal.step);

  // The line gets one pixel thicker for each full 2048 of the smaller output size, so 1000 gives 1
  // and 2048 gives 2.
  const int penWidth = std::min(size1, size2) / 2048 + 1;
  const QnPen shadowPen(PS_SOLID, penWidth, Qt::black), pen(PS_SOLID, penWidth, cal.colour);
  const double pxPerMm = zoom / spacing;
  // At zoom 1 and 0.5 mm spacing a millimetre takes 2 pixels, so a step of 50 takes 100. A ruler
  // of 374 pixels then has ticks at 0, 100, 200 and 300.
  const double stepPx = cal.step * pxPerMm;
  if (!(stepPx > 0)) return false;
  std::vector<int> ticks;
  // The cap of 100 ticks bounds the work when a step covers very few pixels.
  for (int i = 0; i < 100; ++i) {
    const double d = i * stepPx;
    if (d > length) break;
    // Each tick is computed from i rather than from the one before, so rounding does not add up
    // along the ruler.
    ticks.push_back(static_cast<int>(d));
  }
  // The base line and where ticks point, by direction (mirrored when the ruler runs backwards).
  auto point = [&](int along, int across) -> QnPoint {
    // Positions are counted from the ruler's start, so a mirrored ruler needs no other change in
    // the drawing below.
    const int a = reversed ? length - along : along;
    switch (direction) {
      case 1: return {r.left + a, r.top + across};
      case 3: return {r.left + a, r.bottom - across};
      case 2: return {r.right - across, r.top + a};
      default: return {r.left + across, r.top + a};
    }
  };
  auto line = [&](QnPoint a, QnPoint b, int shift) {
    dc.moveTo(a.x + shift, a.y + shift);
    dc.lineTo(b.x + shift, b.y + shift);
  };
  const int major = 2 * cal.tickLength;
  // The base line ends at the last tick, not at the end of the ruler, so its length equals the
  // labelled one.
  const int last = ticks.empty() ? 0 : ticks.back();
  const QnPen oldPen = dc.selectPen(shadowPen);
  // The shadow is complete before the first coloured line, so no shadow falls across the ruler
  // itself.
  for (int pass = 0; pass < 2; ++pass) {
    dc.selectPen(pass == 0 ? shadowPen : pen);
    const int shift = pass == 0 ? penWidth : 0;
    line(point(0, 0), point(last, 0), shift);
    for (int t : ticks) line(point(t, 0), point(t, major), shift);
  }
  if (cal.minorTicks > 1 && ticks.size() > 1) {
    dc.selectPen(pen);
    for (size_t i = 0; i + 1 < ticks.size(); ++i)
      for (int m = 1; m < cal.minorTicks; ++m) {
        // Divides each interval evenly: a step of 100 pixels with 5 minor parts has marks at 20,
        // 40, 60 and 80 after the tick. They are half as long as the main ticks and have no
        // shadow.
        const int d = ticks[i] + static_cast<int>(stepPx * m / cal.minorTicks);
        line(point(d, 0), point(d, cal.tickLength), 0);
      }
  }
  dc.selectPen(oldPen);
  // A single tick spans no distance, so there is no label and labelOut stays untouched. Four ticks
  // 50 mm apart read (4 - 1) * 50 / 10 = 15cm.
  if (ticks.size() >= 2) {
    const QString label = QStringLiteral("%1cm").arg(static_cast<int>((ticks.size() - 1) * cal.step / 10));
    if (labelOut) *labelOut = label;
    const QnFont oldFont = dc.selectFont(font ? *font : arial(cal.tickLength * 3 / 2));
    QnRect box(0, 0, 0, 0);
    dc.drawText(label, box, DT_CALCRECT | DT_CENTER | DT_NOPREFIX);
    box.inflate(1, 1);
    const int bw = box.width(), bh = box.height();
    const QnPoint p0 = point(0, 0);
    // Which side of the first tick's base the label sits on.
    int left = p0.x - bw, top = p0.y;  // to its left and below
    if (!reversed) {
      if (direction == 2 || direction == 3) top = p0.y - bh;
      else if (direction == 4) { left = p0.x; top = p0.y - bh; }
    } else {
      if (direction == 1) left = p0.x;
      else if (direction == 3) { left = p0.x; top = p0.y - bh; }
      else if (direction == 4) left = p0.x;
    }
    const QnRect where(left, top, left + bw, top + bh);
    ZVdrawInfoText(dc, label, where, DT_CENTER | DT_NOPREFIX, 3, cal.colour);
    dc.selectFont(oldFont);
  }
  return true;
}

// Draws the reference thumbnail, the line of this tile's image over it and, if asked for, the
// orientation letters. False means that nothing was drawn.
bool ZVdrawLocalizerBlock(QnDC& dc, const ZVtextInfo& item, int dx, int dy) {
  ZVinfoContext* ctx = item.context;
  if (!ctx || !ctx->HasLocalizerDisplayInfo() || !item.localizer || !item.localizer->visible) return false;
  ZVinfoContext* ref = ctx->GetLocalizerContext();
  if (!ref) return false;
  // The width is cut to a multiple of 4, so 103 becomes 100. The same width is used for the
  // request and the drawing, which keeps the picture unscaled.
  const int w = item.rect.width() & ~3, h = item.rect.height();
  if (w <= 0 || h <= 0) return false;
  // Must come before DrawLocalizer, which positions the line by the tile rectangle recorded with
  // the thumbnail.
  const QImage thumb = ctx->GetLocalizerThumbnail(w, h);
  if (thumb.isNull()) return false;
  const QnRect at(item.rect.left + dx, item.rect.top + dy, item.rect.left + dx + w, item.rect.top + dy + h);
  dc.drawQImage(at.left, at.top, thumb, 0, 0, w, h);
  ctx->DrawLocalizer(dc, at);
  if (item.localizer->showOrientation) {
    QString labels[4];
    // The letters describe the reference image, so frame and orientation come from ref and not
    // from the tile's own context.
    if (ZVgetOrientationLabels(ref->GetFrame(), ref->GetDisplayOrientation(), labels)) {
      QnFont large, small;
      ZVcreateTileFonts(w, h, 0, 0, &large, &small);
      std::vector<ZVtextInfo> letters;
      ZVaddOrientationTexts(dc, at, labels, large, small, ref->GetFrame(), letters);
      // The rectangle at already contains dx and dy, so no further offset is passed.
      for (const ZVtextInfo& l : letters) ZVdrawOrientationLabel(dc, l, large, small);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------- phase-encoding arrows

namespace {

// Selects the pen, brush, font and colours shared by both arrows, runs the drawing and restores
// the DC in reverse order.
void arrowSetup(QnDC& dc, const std::function<void()>& draw) {
  const QnPen oldPen = dc.selectPen(QnPen(PS_SOLID, 1, Qt::white));
  const QnBrush oldBrush = dc.selectBrush(QnBrush(Qt::white));
  const QnFont oldFont = dc.selectFont(QnFont(QStringLiteral("Courier New"), -14, 400));
  const int oldMode = dc.setBkMode(TRANSPARENT);
  const QColor oldText = dc.setTextColor(Qt::white);
  draw();
  dc.setTextColor(oldText);
  dc.setBkMode(oldMode);
  dc.selectFont(oldFont);
  dc.selectBrush(oldBrush);
  dc.selectPen(oldPen);
}

}  // namespace

// A horizontal double arrow 40 pixels long starting at x, 8 pixels below y, with its text in the
// 32 pixels left of it.
void ZVdrawPhaseEncodingRow(QnDC& dc, int32_t x, int32_t y) {
  arrowSetup(dc, [&] {
    QnRect t(x - 34, y, x - 2, y + 16);
    dc.drawText(QStringLiteral("Ph"), t, DT_RIGHT | DT_NOPREFIX);
    dc.moveTo(x, y + 8);
    dc.lineTo(x + 40, y + 8);
    dc.polygon({{x + 4, y + 4}, {x, y + 8}, {x + 4, y + 12}});
    dc.polygon({{x + 36, y + 4}, {x + 40, y + 8}, {x + 36, y + 12}});
  });
}

// The vertical counterpart: 40 pixels down from y, 8 pixels right of x, with its text above. Both
// match the position arguments Draw passes to an ownerDraw function.
void ZVdrawPhaseEncodingCol(QnDC& dc, int32_t x, int32_t y) {
  arrowSetup(dc, [&] {
    QnRect t(x - 16, y - 16, x + 16, y);
    dc.drawText(QStringLiteral("Ph"), t, DT_RIGHT | DT_NOPREFIX);
    dc.moveTo(x + 8, y);
    dc.lineTo(x + 8, y + 40);
    dc.polygon({{x + 4, y + 4}, {x + 8, y}, {x + 12, y + 4}});
    dc.polygon({{x + 4, y + 36}, {x + 8, y + 40}, {x + 12, y + 36}});
  });
}

ZVownerDrawFn ZVinfoBlockPhaseArrow(bool row) { return row ? &ZVdrawPhaseEncodingRow : &ZVdrawPhaseEncodingCol; }

// ------------------------------------------------------------------------------------------ painter

ZVtextInfoPainter::~ZVtextInfoPainter() {
  if (windowList_) windowList_->Release();
  if (imageList_) imageList_->Release();
}

// Replaces the previous layout. The item lists are emptied even when nothing new is placed, so
// Draw and the tag box tests cannot meet items of an earlier configuration. When switches are
// given they take the place of the flags stored in the lists.
void ZVtextInfoPainter::Layout(QnDC& dc, ZVdisplayTextInfos* config, const ZVinfoTileLayout* layout,
                               const QnRect& windowRect, const Switches* switches, int size1, int size2) {
  ZVinfoList* w = config ? config->GetList(ZVdisplayTextInfos::Window) : nullptr;
  ZVinfoList* i = config ? config->GetList(ZVdisplayTextInfos::Image) : nullptr;
  // The new lists are referenced before the old ones are released: if they are the same objects,
  // releasing first could destroy them.
  if (w) w->AddRef();
  if (i) i->AddRef();
  if (windowList_) windowList_->Release();
  if (imageList_) imageList_->Release();
  windowList_ = w;
  imageList_ = i;
  size1_ = size1;
  size2_ = size2;
  bool doWindow = w && w->enabled;
  bool doImage = i && (i->enabled || i->showOrientations);
  if (switches) {
    doWindow = switches->window;
    doImage = switches->image;
  }
  windowItems_.clear();
  imageItems_.clear();
  if (doWindow && w) layoutWindow(dc, layout, windowRect);
  if (doImage && i) layoutImage(dc, layout, size1, size2);
}

void ZVtextInfoPainter::layoutWindow(QnDC& dc, const ZVinfoTileLayout* layout, const QnRect& windowRect) {
  // Window texts are evaluated against the first tile only; if that tile is empty there are none.
  ZVinfoContext* first = layout && layout->GetTileCount() > 0 ? layout->GetTileContext(1) : nullptr;
  if (!first) return;
  ZVinfoSource source(first);
  const QnFont old = dc.selectFont(ZVqtFont(windowList_->GetFont()));
  for (int b = 0; b < windowList_->GetBlockCount(); ++b) {
    const ZVinfoBlock* block = windowList_->GetBlock(b);
    if (block->GetFont()) dc.selectFont(ZVqtFont(*block->GetFont()));
    ZVtextInfo item;
    ZVinfoBlockComputeRect(dc, windowRect, QString(), source, *block, nullptr, &item.text, &item.rect, &item.format);
    // A null item font stands for the list's font, which drawText looks up when painting.
    item.font = ZVref<ZVinfoFont>::share(block->GetFont());
    // Goes back to the list's font, since the next block may have no font of its own and is
    // measured with the selected one.
    if (block->GetFont()) dc.selectFont(ZVqtFont(windowList_->GetFont()));
    windowItems_.push_back(std::move(item));
  }
  dc.selectFont(old);
}

void ZVtextInfoPainter::layoutImage(QnDC& dc, const ZVinfoTileLayout* layout, int size1, int size2) {
  if (!layout || !imageList_->enabled) return;
  const QnFont old = dc.selectFont(ZVqtFont(imageList_->GetFont()));
  const QnPoint origin = layout->GetDibOrigin();
  for (int t = 1; t <= layout->GetTileCount(); ++t) {
    ZVinfoContext* ctx = layout->GetTileContext(t);
    CZVframe* frame = ctx ? ctx->GetFrame() : nullptr;
    if (!frame) continue;
    QnRect tile = layout->GetTileRect(t);
    // Tile rectangles are relative to the DIB, so its origin is added to reach the coordinates the
    // items are kept in.
    tile.offset(origin.x, origin.y);
    ZVinfoSource source(ctx);
    bool hasLocalizer = false;
    for (int b = 0; b < imageList_->GetBlockCount(); ++b) {
      const ZVinfoBlock* block = imageList_->GetBlock(b);
      if (block->GetFont()) dc.selectFont(ZVqtFont(*block->GetFont()));
      ZVtextInfo item;
      // The tile's own context is passed, since its GetLocalizerScale answers for the reference;
      // null marks a tile without one.
      ZVinfoBlockComputeRect(dc, tile, QString(), source, *block, ctx->GetLocalizerContext() ? ctx : nullptr,
                             &item.text, &item.rect, &item.format);
      if (block->GetFont()) dc.selectFont(ZVqtFont(imageList_->GetFont()));
      static const int32_t kinds[5] = {ZV_ITEM_TEXT, ZV_ITEM_TAGBOX, ZV_ITEM_CALLIPER, ZV_ITEM_LOCALIZER,
                                       ZV_ITEM_OWNERDRAWN};
      // The table is in the order of the block types and has to change with them; the clamp keeps
      // an unexpected type within it.
      item.kind = kinds[std::clamp(block->type, 0, 4)];
      item.frame = frame;
      item.context = ctx;
      item.font = ZVref<ZVinfoFont>::share(block->GetFont());
      if (item.kind == ZV_ITEM_LOCALIZER) {
        hasLocalizer = true;
        // Settings already in the context win over the block's. Otherwise the block's are stored
        // there, so later layouts find them as the context's own.
        if (ZVlocalizerInfo* own = ctx->GetLocalizerSettings()) {
          item.localizer = ZVref<ZVlocalizerInfo>::share(own);
        } else {
          item.localizer = ZVref<ZVlocalizerInfo>::share(block->GetLocalizerInfo());
          ctx->SetLocalizerSettings(block->GetLocalizerInfo());
        }
      } else if (item.kind == ZV_ITEM_OWNERDRAWN) {
        item.ownerDraw = block->GetOwnerDrawItem(source);
      }
      imageItems_.push_back(std::move(item));
    }
    // Without a localizer block, settings left by an earlier configuration are removed from the
    // context.
    if (!hasLocalizer) ctx->SetLocalizerSettings(nullptr);
    if (imageList_->showOrientations) {
      QString labels[4];
      if (ZVgetOrientationLabels(frame, ctx->GetDisplayOrientation(), labels)) {
        QnFont large, small;
        ZVcreateTileFonts(tile.width(), tile.height(), size1, size2, &large, &small);
        // Letters join the same item list after the tile's blocks, so Draw paints them over those,
        // except for localizers.
        ZVaddOrientationTexts(dc, tile, labels, large, small, frame, imageItems_);
      }
    }
  }
  dc.selectFont(old);
}

// Paints through an image kept under key, which is rendered on first use. A false return means
// nothing was drawn and the caller must paint directly. The key has to name everything that
// changes the look except position, so equal texts in different tiles can share one image. margin
// leaves room around box for what reaches beyond it.
bool ZVtextInfoPainter::drawCached(QnDC& dc, const QString& key, const QnRect& box, int margin, int dx, int dy,
                                   const std::function<void(QnDC&, int, int)>& paint) {
  QPainter* p = dc.painter();
  // An image stands for the drawing only on a raster device where the DC maps one unit to one pixel
  // and blends normally (printers keep their vector text).
  const int type = dc.isValid() ? p->device()->devType() : 0;
  if ((type != QInternal::Widget && type != QInternal::Image && type != QInternal::Pixmap) ||
      dc.GetMapMode() != MM_TEXT || p->transform().type() > QTransform::TxTranslate ||
      p->transform().dx() != std::floor(p->transform().dx()) ||
      p->transform().dy() != std::floor(p->transform().dy()) ||
      p->compositionMode() != QPainter::CompositionMode_SourceOver || p->opacity() != 1.0 ||
      p->device()->devicePixelRatioF() != 1.0)
    return false;
  const int w = box.width() + 2 * margin, h = box.height() + 2 * margin;
  // The limit is 4194304 pixels, so 2048 by 2048 is still cached. The 64-bit product keeps the
  // test itself from overflowing.
  if (w <= 0 || h <= 0 || int64_t(w) * h > 4 << 20) return false;
  // Render hints are part of the key because they change the pixels. A missing entry is created
  // here with a null image, which the next test detects.
  CachedText& cached = textCache_[QString::number(int(p->renderHints())) + QLatin1Char('|') + key];
  if (cached.image.isNull()) {
    cached.image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    cached.image.fill(Qt::transparent);
    QPainter ip(&cached.image);
    QnDC idc(&ip);
    // Clears the new painter's default hints first, so that exactly those of the target are in
    // force.
    ip.setRenderHints(ip.renderHints(), false);
    ip.setRenderHints(p->renderHints());
    // Selecting a dummy font is how the current one is read; it is selected again at once, so the
    // DC ends unchanged.
    const QnFont font = dc.selectFont(QnFont());
    dc.selectFont(font);
    idc.selectFont(font);
    // The offset moves the box to the image's margin: with left 100 and margin 1 the shift is -99,
    // and drawing starts at 1.
    paint(idc, margin - box.left, margin - box.top);
  }
  // Marks the entry as shown, so that it survives the clean-up at the end of Draw.
  cached.used = true;
  p->drawImage(QPoint(box.left + dx - margin, box.top + dy - margin), cached.image);
  return true;
}

void ZVtextInfoPainter::drawText(QnDC& dc, const ZVtextInfo& item, const ZVinfoList& list, int dx, int dy) {
  const ZVinfoFont& font = item.font ? *item.font : list.GetFont();
  // Has to be selected before the key is built, because the key takes the font from the painter.
  const QnFont old = dc.selectFont(ZVqtFont(font));
  const QString text = q(item.text);
  const QColor colour = ZVcolourOf(font.GetColour());
  auto paint = [&](QnDC& d, int ox, int oy) {
    QnRect r = item.rect;
    r.offset(ox, oy);
    ZVdrawInfoText(d, text, r, item.format, 3, colour);
  };
  // The text is clipped to its rectangle and its shadow to the one a pixel right and down.
  const QString key = QStringLiteral("T|%1|%2|%3|%4|%5|")
                          .arg(dc.painter() ? dc.painter()->font().key() : QString())
                          .arg(colour.rgb())
                          .arg(item.format)
                          .arg(item.rect.width())
                          .arg(item.rect.height()) +
                      text;
  // Unclipped text could reach past the image's edge, so it is painted directly. For clipped text
  // a margin of 1 pixel is enough for the shadow.
  if (!(item.format & DT_NOCLIP) && drawCached(dc, key, item.rect, 1, dx, dy, paint)) {
    dc.selectFont(old);
    return;
  }
  paint(dc, dx, dy);
  dc.selectFont(old);
}

// Paints the items of the last Layout. dx and dy shift the image items, while window texts stay in
// place. Image items come first, then localizers, then window texts, so each group covers the ones
// before it.
void ZVtextInfoPainter::Draw(QnDC& dc, int dx, int dy, int size1, int size2) {
  // All entries start as unused; those not drawn again by the end of this paint are removed.
  for (CachedText& c : textCache_) c.used = false;
  const int oldMode = dc.setBkMode(TRANSPARENT);
  if (imageList_) {
    for (const ZVtextInfo& item : imageItems_) {
      switch (item.kind) {
        case ZV_ITEM_TEXT: drawText(dc, item, *imageList_, dx, dy); break;
        case ZV_ITEM_ORIENTATION: {
          const QnFont large = arial(item.height), small = arial(item.height * 2 / 3);
          auto paint = [&](QnDC& d, int ox, int oy) { ZVdrawOrientationLabel(d, item, large, small, ox, oy); };
          // Unclipped letters: room for their overhang and shadow around the rectangle.
          const QString key = QStringLiteral("O|%1|%2|%3|").arg(item.height).arg(item.rect.width()).arg(
                                  item.rect.height()) + q(item.text);
          if (!drawCached(dc, key, item.rect, std::max(4, item.height / 2), dx, dy, paint)) paint(dc, dx, dy);
          break;
        }
        case ZV_ITEM_TAGBOX: {
          const ZVinfoFont& font = item.font ? *item.font : imageList_->GetFont();
          const QColor c = ZVcolourOf(font.GetColour());
          QnRect r = item.rect;
          r.offset(dx, dy);
          // HasTagParameters is asked first because GetTagParameters creates them on first use,
          // and painting must not add any.
          const ZVimageTagParameters* tag =
              item.context && item.context->HasTagParameters() ? item.context->GetTagParameters() : nullptr;
          if (tag && tag->kind != 0) dc.fillRect(r, QnBrush(c));
          dc.frameRect(r, QnBrush(c));
          break;
        }
        case ZV_ITEM_CALLIPER: {
          QnRect r = item.rect;
          r.offset(dx, dy);
          const ZVinfoFont& font = item.font ? *item.font : imageList_->GetFont();
          const QnFont f = ZVqtFont(font);
          // For a calliper, format holds the direction found at layout. Without a font of its own
          // the null pointer lets ZVdrawCalliper choose one that suits its tick length.
          ZVdrawCalliper(dc, r, item.context, static_cast<int>(item.format), item.font ? &f : nullptr, size1, size2);
          break;
        }
        case ZV_ITEM_OWNERDRAWN:
          if (item.ownerDraw) item.ownerDraw(dc, item.rect.left + dx, item.rect.top + dy);
          break;
        default: break;
      }
    }
    // A separate pass, so that no text or letter of any tile covers a thumbnail.
    for (const ZVtextInfo& item : imageItems_)
      if (item.kind == ZV_ITEM_LOCALIZER) ZVdrawLocalizerBlock(dc, item, dx, dy);
  }
  if (windowList_)
    for (const ZVtextInfo& item : windowItems_) drawText(dc, item, *windowList_, 0, 0);
  dc.setBkMode(oldMode);
  // Texts this paint did not show are dropped.
  textCache_.removeIf([](const auto& entry) { return !entry.value().used; });
}

// The point must be in the coordinates of Layout, without the dx and dy given to Draw.
bool ZVtextInfoPainter::IsOverTagBox(int32_t x, int32_t y) const {
  return std::any_of(imageItems_.begin(), imageItems_.end(),
                     [&](const ZVtextInfo& i) { return i.kind == ZV_ITEM_TAGBOX && i.rect.contains(x, y); });
}

// True means the click fell on a tag box, even if the tag could not be changed, so the result
// tells whether the click was consumed and not whether a tag was set.
bool ZVtextInfoPainter::OnTagBoxClick(int32_t x, int32_t y, ZVinfoContext* context, QWidget* parent) {
  auto it = std::find_if(imageItems_.begin(), imageItems_.end(),
                         [&](const ZVtextInfo& i) { return i.kind == ZV_ITEM_TAGBOX && i.rect.contains(x, y); });
  if (it == imageItems_.end()) return false;
  if (!context) return true;
  if (!context->CanTag()) {
    QnMessageBox(parent, QnResString(6190), QnResString(6006), MB_OK | MB_ICONWARNING);
    return true;
  }
  ZVimageTagParameters* tag = context->GetTagParameters();
  if (!tag) return true;
  ZVwindowLevel* wl = context->GetWindowLevel();
  const float width = wl ? wl->GetWidth() : 0, centre = wl ? wl->GetCenter() : 0;
  // Toggles between 0 and 1 and records the current window with it. The centre loses its fraction;
  // without a window level both values are 0.
  tag->Set(tag->kind != 0 ? 0 : 1, width, static_cast<int>(centre));
  return true;
}

namespace {

// An opaque background that contrasts with the text colour.
void contrastBackground(QnDC& dc, uint32_t colour) {
  // The plain mean of the three parts decides: yellow (255, 255, 0) gives 170 and a black
  // background, pure red gives 85 and a white one.
  const int mean = ((colour & 0xFF) + ((colour >> 8) & 0xFF) + ((colour >> 16) & 0xFF)) / 3;
  dc.setBkMode(OPAQUE);
  dc.setBkColor(mean > 126 ? QColor(Qt::black) : QColor(Qt::white));
  dc.setTextColor(ZVcolourOf(colour));
}

// A one-line text at 2 pixels from the left and bottom edges of a rectangle; its rectangle.
QnRect bottomLeftText(QnDC& dc, const QnRect& area, const QString& text) {
  QnRect r(0, 0, 0, 0);
  dc.drawText(text, r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  QnRect at(area.left + 2, area.bottom - 2 - r.height(), area.left + 2 + r.width(), area.bottom - 2);
  dc.drawText(text, at, DT_NOPREFIX | DT_SINGLELINE);
  return at;
}

}  // namespace

void ZVtextInfoPainter::DrawImageNumber(QnDC& dc, const QnRect& tile, int number, int seriesImages, bool tagged,
                                        const ZVinfoFont& font) {
  const QnFont old = dc.selectFont(ZVqtFont(font));
  contrastBackground(dc, font.GetColour());
  bottomLeftText(dc, tile, QnFormat(QStringLiteral("Im %d "), number));
  // The tag box appears only for a number within the series. It is 12 by 12 pixels, filled with
  // the text colour when tagged and black when not, with a frame in the text colour either way.
  if (number >= 1 && number <= seriesImages) {
    const QnRect box(tile.right - 14, tile.bottom - 14, tile.right - 2, tile.bottom - 2);
    const QColor c = ZVcolourOf(font.GetColour());
    dc.fillRect(box, QnBrush(tagged ? c : QColor(Qt::black)));
    dc.frameRect(box, QnBrush(c));
  }
  dc.selectFont(old);
}

QnRect ZVtextInfoPainter::DrawZoom(QnDC& dc, const QnRect& rect, double zoom, const ZVinfoFont& font) {
  const QnFont old = dc.selectFont(ZVqtFont(font));
  contrastBackground(dc, font.GetColour());
  QnRect area = rect;
  area.inflate(-2, -2);
  QnRect r(0, 0, 0, 0);
  const QString text = QnFormat(QStringLiteral("x %.3f"), zoom);
  dc.drawText(text, r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  QnRect at(area.left, area.bottom - r.height(), area.left + r.width(), area.bottom);
  dc.drawText(text, at, DT_NOPREFIX | DT_SINGLELINE);
  dc.selectFont(old);
  return at;
}

// Shows the same window either as width and centre, worded by a resource string, or as its low and
// high limits.
void ZVtextInfoPainter::DrawMinMax(QnDC& dc, const QnRect& tile, const ZVwindowLevel& wl, bool asWidthCenter,
                                   const ZVinfoFont& font) {
  const QnFont old = dc.selectFont(ZVqtFont(font));
  contrastBackground(dc, font.GetColour());
  QString text;
  if (asWidthCenter)
    text = QnResFormat(6333, q(ZVwindowLevelFormatValue(wl.GetWidth())), q(ZVwindowLevelFormatValue(wl.GetCenter()))) +
           QStringLiteral("  ");
  else
    text = QnFormat(QStringLiteral("Min %s, Max %s  "), q(ZVwindowLevelFormatValue(wl.GetLow())),
                    q(ZVwindowLevelFormatValue(wl.GetHigh())));
  bottomLeftText(dc, tile, text);
  dc.selectFont(old);
}
