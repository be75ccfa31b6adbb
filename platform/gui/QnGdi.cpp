/*
 * Turns classic integer-geometry drawing calls into QPainter calls. Pens, brushes, fonts and
 * regions are plain values that convert to Qt objects; the context keeps the selected ones and,
 * except for the font, hands them to the painter only when something is drawn. Lines and shapes
 * run inside strokeWithRop, which sets the composition mode from the selected raster operation and
 * undoes every painter change afterwards. Fills, edges, text and image transfers bypass that
 * operation and rely on the painter being back in its normal mode. The clip is kept twice, in the
 * painter and in hasClip_ with clip_, so the two must change together.
 */
#include "QnGdi.h"

#include "QnImageBuffer.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainterPath>
#include <QPalette>
#include <QTextLayout>

#include <algorithm>
#include <set>

// ---------------------------------------------------------------- rectangles

QnRect QnRect::normalized() const {
  // Sorts each pair of edges, so (10, 5, 2, 9) becomes (2, 5, 10, 9). Right and bottom stay
  // exclusive.
  return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

QnRect QnRect::intersected(const QnRect& o) const {
  QnRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  // Disjoint or merely touching rectangles give the zero rectangle instead of an inverted one:
  // 0..4 and 6..9 would otherwise yield left 6 and right 4.
  if (r.isEmpty()) return {};
  return r;
}

// ---------------------------------------------------------------- pens, brushes, fonts

QnPen QnPen::userStyle(int width, QColor color, std::vector<uint32_t> dashes) {
  QnPen p(PS_USERSTYLE, width, color);
  p.dashes_ = std::move(dashes);
  return p;
}

QPen QnPen::toQPen() const {
  if (style_ == PS_NULL) return QPen(Qt::NoPen);
  // At least 1, because the dash lengths below are divided by it.
  const int w = std::max(1, width_);
  QPen p(color_);
  // Width 1 draws one-pixel lines; flat caps leave out the end point of a line.
  p.setWidth(w <= 1 ? 0 : w);
  p.setCapStyle(Qt::FlatCap);
  p.setJoinStyle(Qt::MiterJoin);
  // Dash patterns are in pixels; Qt counts them in pen widths.
  auto pattern = [&](std::initializer_list<double> px) {
    QList<qreal> v;
    // An 18-pixel dash with a 3-pixel pen is stored as 6 pen widths.
    for (double d : px) v.push_back(d / w);
    p.setDashPattern(v);
  };
  switch (style_) {
    case PS_DASH: pattern({18, 6}); break;
    case PS_DOT: pattern({3, 3}); break;
    case PS_DASHDOT: pattern({9, 6, 3, 6}); break;
    case PS_DASHDOTDOT: pattern({9, 3, 3, 3, 3, 3}); break;
    case PS_USERSTYLE: {
      QList<qreal> v;
      for (uint32_t d : dashes_) v.push_back(std::max<qreal>(d, 0.0) / w);
      // Qt expects dash and gap in pairs, so an odd list repeats its last entry: {5, 2, 3} becomes
      // {5, 2, 3, 3}. An empty list leaves the pen solid.
      if (v.size() % 2) v.push_back(v.back());
      if (!v.isEmpty()) p.setDashPattern(v);
      break;
    }
    // PS_INSIDEFRAME also ends up as a plain solid pen here; rectangle() is where its placement
    // differs.
    default: break;
  }
  return p;
}

// Bits are read from the high end: a byte 0xC0 gives pixels 0 and 1 of its row the colour `one`
// and the other six `zero`.
QnBrush QnBrush::pattern(const uint8_t bits[8], QColor zero, QColor one) {
  QImage tile(8, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) tile.setPixel(x, y, ((bits[y] >> (7 - x)) & 1) ? one.rgb() : zero.rgb());
  return pattern(tile);
}

QnBrush QnBrush::pattern(const QImage& tile) {
  QnBrush b;
  // The drawing methods test this flag, not the QBrush, so a brush built from the default
  // constructor has to clear it or nothing would be filled.
  b.null_ = false;
  b.brush_ = QBrush(tile);
  return b;
}

QnFont::QnFont() : QnFont(QStringLiteral("MS Sans Serif"), -11) {}

// Trimming and lower case serve the comparison only; a face not in the list is returned exactly as
// given and left to Qt's own font matching.
QString QnFont::mapFace(const QString& face) {
  const QString f = face.trimmed().toLower();
  if (f == "arial" || f == "ms sans serif" || f == "microsoft sans serif" || f == "helvetica")
    return QStringLiteral("Liberation Sans");
  if (f == "tahoma" || f == "verdana" || f == "ms shell dlg" || f == "ms shell dlg 2")
    return QStringLiteral("DejaVu Sans");
  if (f == "courier new" || f == "courier") return QStringLiteral("Liberation Mono");
  if (f == "times new roman" || f == "times") return QStringLiteral("Liberation Serif");
  return face;
}

QnFont::QnFont(const QString& face, int height, int weight, bool italic, bool underline)
    : face_(face), height_(height), weight_(weight) {
  // face_, height_ and weight_ keep what the caller asked for, while font_ holds the mapped and
  // scaled result, so face() need not match the family drawn.
  font_ = QFont(mapFace(face));
  font_.setStyleStrategy(QFont::NoAntialias);
  if (height < 0) {
    font_.setPixelSize(-height);
  } else if (height > 0) {
    // A cell height: scale the character size by the face's em share of its cell.
    QFont probe = font_;
    probe.setPixelSize(100);
    QFontMetrics fm(probe);
    // If the face has a cell of 120 at a size of 100, a requested cell height of 24 gives 24 * 100
    // / 120 = 20 pixels. Both maxima keep the division and setPixelSize away from zero.
    const int cell = std::max(1, fm.ascent() + fm.descent());
    font_.setPixelSize(std::max(1, int(height * 100.0 / cell + 0.5)));
  } else {
    font_.setPixelSize(13);
  }
  // Zero or a negative weight means normal, 400; other values are held to 100..900, so 950 becomes
  // 900.
  const int w = weight <= 0 ? 400 : std::clamp(weight, 100, 900);
  font_.setWeight(static_cast<QFont::Weight>(w));
  font_.setItalic(italic);
  font_.setUnderline(underline);
}

// ---------------------------------------------------------------- regions

QnRegion QnRegion::rect(const QnRect& r) {
  // Corners may come in any order. A rectangle without area gives the empty region, which kind()
  // reports as NULLREGION.
  QnRect n = r.normalized();
  return n.isEmpty() ? QnRegion() : QnRegion(QRegion(n.toQRect()));
}

QnRegion QnRegion::ellipse(const QnRect& r) {
  QnRect n = r.normalized();
  if (n.isEmpty()) return QnRegion();
  return QnRegion(QRegion(n.toQRect(), QRegion::Ellipse));
}

QnRegion QnRegion::polygon(const std::vector<QnPoint>& points, int fillMode) {
  // Fewer than three points enclose no area. Any fill mode other than WINDING counts as odd-even.
  if (points.size() < 3) return QnRegion();
  QPolygon poly;
  for (auto& p : points) poly << QPoint(p.x, p.y);
  return QnRegion(QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

// Each result is computed in full before it is assigned, so this region may itself be `a` or `b`.
// An unknown operation leaves it unchanged and answers QN_RGN_ERROR.
int QnRegion::combine(const QnRegion& a, const QnRegion& b, int op) {
  switch (op) {
    case RGN_AND: region_ = a.region_.intersected(b.region_); break;
    case RGN_OR: region_ = a.region_.united(b.region_); break;
    case RGN_XOR: region_ = a.region_.xored(b.region_); break;
    case RGN_DIFF: region_ = a.region_.subtracted(b.region_); break;
    case RGN_COPY: region_ = a.region_; break;
    default: return QN_RGN_ERROR;
  }
  return kind();
}

int QnRegion::kind() const {
  if (region_.isEmpty()) return NULLREGION;
  return region_.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool QnRasterizeRegion(const QnRegion& region, int32_t originX, int32_t originY, int32_t width, int32_t height,
                       uint8_t* mask, std::ptrdiff_t stride, uint8_t value) {
  // The stride may exceed the width; padding bytes at the end of a row are neither cleared nor
  // written.
  if (!mask || width <= 0 || height <= 0 || stride < width) return false;
  for (int32_t y = 0; y < height; ++y) std::fill(mask + stride * y, mask + stride * y + width, uint8_t(0));
  const QRect area(originX, originY, width, height);
  // The region's rectangles are its exact pixel set, so the mask agrees with the point test.
  for (const QRect& r : region.toQRegion()) {
    // Clipping to the mask's area keeps the writes below inside the buffer, however far the region
    // reaches.
    QRect c = r.intersected(area);
    if (c.isEmpty()) continue;
    // QRect's bottom() and right() are inclusive, hence the <= here and the + 1 below. With
    // originX 10, a rectangle covering x 12 to 14 fills mask columns 2 to 4.
    for (int y = c.top(); y <= c.bottom(); ++y) {
      uint8_t* row = mask + stride * (y - originY);
      std::fill(row + (c.left() - originX), row + (c.right() + 1 - originX), value);
    }
  }
  return true;
}

// ---------------------------------------------------------------- drawing context

QnDC::QnDC(QPaintDevice* device) : p_(new QPainter), owns_(true) {
  // Without a device, or if begin() fails, the painter stays inactive: isValid() is false and
  // drawing calls do nothing, but selection and text measuring still work.
  if (device) p_->begin(device);
  if (p_->isActive()) p_->setRenderHint(QPainter::Antialiasing, false);
  if (p_->isActive()) p_->setFont(font_.toQFont());
}

// A borrowed painter must outlive the context. The hint, font and clip set on it stay in place
// when the context is destroyed, since the destructor touches only an owned painter.
QnDC::QnDC(QPainter* painter) : p_(painter), owns_(false) {
  if (p_ && p_->isActive()) {
    p_->setRenderHint(QPainter::Antialiasing, false);
    p_->setFont(font_.toQFont());
  }
}

QnDC::~QnDC() {
  if (owns_) {
    if (p_->isActive()) p_->end();
    delete p_;
  }
}

// Stores a copy and leaves the painter alone; applyPen() converts it at the next draw. Callers
// restore the former pen by selecting the returned one.
QnPen QnDC::selectPen(const QnPen& pen) {
  QnPen old = pen_;
  pen_ = pen;
  return old;
}

QnBrush QnDC::selectBrush(const QnBrush& brush) {
  QnBrush old = brush_;
  brush_ = brush;
  return old;
}

QnFont QnDC::selectFont(const QnFont& font) {
  QnFont old = font_;
  font_ = font;
  // Unlike pen and brush, the font goes to the painter at once, because textOut() and drawText()
  // do not set it before drawing.
  if (isValid()) p_->setFont(font_.toQFont());
  return old;
}

// These setters only swap the stored value and return the old one; the next drawing call picks up
// the new one.
QColor QnDC::setTextColor(QColor c) { return std::exchange(textColor_, c); }
QColor QnDC::setBkColor(QColor c) { return std::exchange(bkColor_, c); }
int QnDC::setBkMode(int mode) { return std::exchange(bkMode_, mode); }
int QnDC::setROP2(int rop) { return std::exchange(rop_, rop); }
uint32_t QnDC::setTextAlign(uint32_t align) { return std::exchange(textAlign_, align); }
int QnDC::setPolyFillMode(int mode) { return std::exchange(fillMode_, mode); }

namespace {

QPainter::CompositionMode modeFor(int rop) {
  switch (rop) {
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
    // R2_COPYPEN draws normally. R2_BLACK and R2_WHITE land here too and get their effect from
    // applyPen() and applyBrush(), which replace the colour.
    default: return QPainter::CompositionMode_SourceOver;
  }
}

}  // namespace

void QnDC::applyMode() { p_->setCompositionMode(modeFor(rop_)); }

// Call this and applyBrush() only inside strokeWithRop(), whose restore() removes the pen and
// brush again.
void QnDC::applyPen() {
  QPen pen = pen_.toQPen();
  if (rop_ == R2_BLACK) pen.setColor(Qt::black);
  if (rop_ == R2_WHITE) pen.setColor(Qt::white);
  p_->setPen(pen);
}

void QnDC::applyBrush() {
  if (brush_.isNull()) {
    p_->setBrush(Qt::NoBrush);
    return;
  }
  QBrush b = brush_.toQBrush();
  // Replaces the whole brush, so a pattern is also filled as solid black or white.
  if (rop_ == R2_BLACK) b = QBrush(Qt::black);
  if (rop_ == R2_WHITE) b = QBrush(Qt::white);
  p_->setBrush(b);
}

// R2_NOP skips the draw entirely. The save and restore pair keeps the composition mode from
// leaking into fills and text, which never reset it themselves.
void QnDC::strokeWithRop(const std::function<void()>& draw) {
  if (!isValid() || rop_ == R2_NOP) return;
  p_->save();
  applyMode();
  draw();
  p_->restore();
}

void QnDC::lineTo(int32_t x, int32_t y) {
  const QnPoint from = cur_;
  // The position advances even when nothing is drawn, as with a null pen or R2_NOP, so a chain of
  // lineTo() calls keeps its geometry.
  cur_ = {x, y};
  if (pen_.style() == PS_NULL) return;
  strokeWithRop([&] {
    applyPen();
    p_->drawLine(QPoint(from.x, from.y), QPoint(x, y));
  });
}

void QnDC::polyline(const std::vector<QnPoint>& pts) {
  // Neither reads nor moves the current position.
  if (pts.size() < 2 || pen_.style() == PS_NULL) return;
  QPolygon poly;
  for (auto& p : pts) poly << QPoint(p.x, p.y);
  strokeWithRop([&] {
    applyPen();
    p_->drawPolyline(poly);
  });
}

void QnDC::polygon(const std::vector<QnPoint>& pts) {
  // Two points enclose nothing to fill but still get an outline.
  if (pts.size() < 2) return;
  QPolygon poly;
  for (auto& p : pts) poly << QPoint(p.x, p.y);
  const Qt::FillRule rule = fillMode_ == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
  strokeWithRop([&] {
    if (!brush_.isNull()) {
      // The fill takes the region's pixel rule; the outline is drawn over it.
      p_->setPen(Qt::NoPen);
      applyBrush();
      QRegion reg(poly, rule);
      QPainterPath path;
      path.addRegion(reg);
      p_->fillPath(path, p_->brush());
    }
    if (pen_.style() != PS_NULL) {
      applyPen();
      p_->setBrush(Qt::NoBrush);
      p_->drawPolygon(poly, rule);
    }
  });
}

void QnDC::rectangle(const QnRect& r0) {
  QnRect r = r0.normalized();
  if (r.isEmpty()) return;
  strokeWithRop([&] {
    const bool pen = pen_.style() != PS_NULL;
    // With a one-pixel pen, fill and outline share no pixel, which matters for inverting
    // operations, where a pixel drawn twice would change back. For (0, 0, 10, 6) the fill covers x
    // 1..8 and y 1..4, and the outline takes columns 0 and 9 and rows 0 and 5.
    if (!brush_.isNull()) {
      // Without a pen the fill stops one pixel short on the right and bottom, as the outline would.
      QnRect in = pen ? QnRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1)
                      : QnRect(r.left, r.top, r.right - 1, r.bottom - 1);
      if (!in.isEmpty()) {
        applyBrush();
        p_->fillRect(in.toQRect(), p_->brush());
      }
    }
    if (pen) {
      applyPen();
      p_->setBrush(Qt::NoBrush);
      int w = std::max(1, pen_.width());
      if (w <= 1) {
        // Qt's outline of a QRect reaches one pixel beyond its width and height, so both are
        // reduced by one to end on right - 1 and bottom - 1.
        p_->drawRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
      } else {
        // A wide pen: inside the frame for the inside-frame style, else centred on the edge pixels.
        QRectF path = pen_.style() == PS_INSIDEFRAME
                          ? QRectF(r.left + w / 2.0, r.top + w / 2.0, r.width() - w, r.height() - w)
                          : QRectF(r.left + 0.5, r.top + 0.5, r.width() - 1, r.height() - 1);
        // For edges 0 and 20 and a 4-pixel pen, the inside-frame path runs from 2 to 18 and its
        // stroke covers exactly 0 to 20. The centred path runs from 0.5 to 19.5 and reaches 1.5
        // beyond each edge.
        p_->drawRect(path);
      }
    }
  });
}

void QnDC::roundRect(const QnRect& r0, int32_t ew, int32_t eh) {
  QnRect r = r0.normalized();
  if (r.isEmpty()) return;
  strokeWithRop([&] {
    if (pen_.style() == PS_NULL)
      p_->setPen(Qt::NoPen);
    else
      applyPen();
    applyBrush();
    // The corner sizes arrive as full ellipse width and height, while Qt takes radii, hence the
    // halves.
    p_->drawRoundedRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1), ew / 2.0, eh / 2.0, Qt::AbsoluteSize);
  });
}

void QnDC::ellipse(const QnRect& r0) {
  QnRect r = r0.normalized();
  if (r.isEmpty()) return;
  strokeWithRop([&] {
    if (!brush_.isNull()) {
      p_->setPen(Qt::NoPen);
      applyBrush();
      QPainterPath path;
      // The same construction as QnRegion::ellipse(), so the filled pixels match that region's
      // point test.
      path.addRegion(QRegion(r.toQRect(), QRegion::Ellipse));
      p_->fillPath(path, p_->brush());
    }
    if (pen_.style() != PS_NULL) {
      applyPen();
      p_->setBrush(Qt::NoBrush);
      p_->drawEllipse(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
    }
  });
}

void QnDC::setPixel(int32_t x, int32_t y, QColor c) {
  if (!isValid()) return;
  p_->save();
  // Source mode replaces the pixel outright instead of blending, and the selected raster operation
  // plays no part.
  p_->setCompositionMode(QPainter::CompositionMode_Source);
  p_->fillRect(QRect(x, y, 1, 1), c);
  p_->restore();
}

void QnDC::fillRect(const QnRect& r0, const QnBrush& brush) {
  QnRect r = r0.normalized();
  // Uses the brush passed in, not the selected one, and ignores the raster operation.
  if (!isValid() || r.isEmpty() || brush.isNull()) return;
  p_->fillRect(r.toQRect(), brush.toQBrush());
}

void QnDC::fillSolidRect(const QnRect& r, QColor c) { fillRect(r, QnBrush(c)); }

void QnDC::frameRect(const QnRect& r0, const QnBrush& brush) {
  QnRect r = r0.normalized();
  if (!isValid() || r.isEmpty() || brush.isNull()) return;
  const QBrush& b = brush.toQBrush();
  // Four one-pixel bars inside the rectangle, painted with the brush; the selected pen is not
  // involved.
  p_->fillRect(QRect(r.left, r.top, r.width(), 1), b);
  p_->fillRect(QRect(r.left, r.bottom - 1, r.width(), 1), b);
  p_->fillRect(QRect(r.left, r.top, 1, r.height()), b);
  p_->fillRect(QRect(r.right - 1, r.top, 1, r.height()), b);
}

void QnDC::draw3dRect(const QnRect& r, QColor topLeft, QColor bottomRight) {
  // The rectangle is not normalized here, so one with swapped edges draws nothing.
  if (!isValid() || r.isEmpty()) return;
  const int x = r.left, y = r.top, cx = r.width(), cy = r.height();
  // The top and left bars stop one pixel short, leaving the top-right and bottom-left corners to
  // the bottomRight colour.
  p_->fillRect(QRect(x, y, cx - 1, 1), topLeft);
  p_->fillRect(QRect(x, y, 1, cy - 1), topLeft);
  p_->fillRect(QRect(x + cx - 1, y, 1, cy), bottomRight);
  p_->fillRect(QRect(x, y + cy - 1, cx, 1), bottomRight);
}

void QnDC::drawEdge(QnRect& r, uint32_t edge, uint32_t flags) {
  if (!isValid()) return;
  const QPalette pal = QApplication::palette();
  const QColor light = pal.color(QPalette::Light), midlight = pal.color(QPalette::Midlight);
  const QColor dark = pal.color(QPalette::Dark), shadow = pal.color(QPalette::Shadow);
  // The rings shrink this copy; `r` changes only at the end and only with BF_ADJUST. An invalid
  // context returns before that and leaves `r` as it was.
  QnRect cur = r;
  // One ring per border kind: outer first, then inner.
  auto ring = [&](uint32_t raised, uint32_t sunken, bool outer) {
    // A missing border kind returns without shrinking, so the next ring moves outward to take its
    // place. If both raised and sunken are set, raised wins.
    if (!(edge & (raised | sunken))) return;
    QColor tl, br;
    if (edge & raised) {
      tl = outer ? midlight : light;
      br = outer ? shadow : dark;
    } else {
      tl = outer ? dark : shadow;
      br = outer ? light : midlight;
    }
    if (cur.isEmpty()) return;
    if (flags & BF_TOP) p_->fillRect(QRect(cur.left, cur.top, cur.width(), 1), tl);
    if (flags & BF_LEFT) p_->fillRect(QRect(cur.left, cur.top, 1, cur.height()), tl);
    if (flags & BF_BOTTOM) p_->fillRect(QRect(cur.left, cur.bottom - 1, cur.width(), 1), br);
    if (flags & BF_RIGHT) p_->fillRect(QRect(cur.right - 1, cur.top, 1, cur.height()), br);
    // Only sides that were drawn move inward. EDGE_RAISED with BF_RECT and BF_ADJUST draws two
    // rings and turns (0, 0, 20, 20) into (2, 2, 18, 18).
    if (flags & BF_LEFT) ++cur.left;
    if (flags & BF_TOP) ++cur.top;
    if (flags & BF_RIGHT) --cur.right;
    if (flags & BF_BOTTOM) --cur.bottom;
  };
  ring(BDR_RAISEDOUTER, BDR_SUNKENOUTER, true);
  ring(BDR_RAISEDINNER, BDR_SUNKENINNER, false);
  if ((flags & BF_MIDDLE) && !cur.isEmpty()) p_->fillRect(cur.toQRect(), pal.color(QPalette::Button));
  if (flags & BF_ADJUST) r = cur;
}

void QnDC::drawFocusRect(const QnRect& r0) {
  QnRect r = r0.normalized();
  if (!isValid() || r.isEmpty()) return;
  // Every other pixel of the border, each once, inverted.
  std::set<std::pair<int, int>> dots;
  // The set removes duplicates: the corner at (left, top) is added by both loops, and inverting it
  // twice would make it vanish. Counting from the rectangle's own corner makes a second call with
  // the same rectangle hit the same dots.
  for (int x = r.left; x < r.right; ++x) {
    if ((x - r.left) % 2 == 0) {
      dots.insert({x, r.top});
      dots.insert({x, r.bottom - 1});
    }
  }
  for (int y = r.top; y < r.bottom; ++y) {
    if ((y - r.top) % 2 == 0) {
      dots.insert({r.left, y});
      dots.insert({r.right - 1, y});
    }
  }
  p_->save();
  p_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  for (auto& d : dots) p_->fillRect(QRect(d.first, d.second, 1, 1), Qt::white);
  p_->restore();
}

void QnDC::patBlt(const QnRect& r0, uint32_t rop) {
  QnRect r = r0.normalized();
  if (!isValid() || r.isEmpty()) return;
  p_->save();
  switch (rop) {
    case DSTINVERT:
      p_->setCompositionMode(QPainter::RasterOp_NotDestination);
      // The mode ignores the source, so the colour given here has no effect.
      p_->fillRect(r.toQRect(), Qt::black);
      break;
    case PATINVERT:
      if (!brush_.isNull()) {
        p_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p_->fillRect(r.toQRect(), brush_.toQBrush());
      }
      break;
    case BLACKNESS: p_->fillRect(r.toQRect(), Qt::black); break;
    case WHITENESS: p_->fillRect(r.toQRect(), Qt::white); break;
    // PATCOPY and any unlisted code fill with the selected brush; a null brush draws nothing.
    default:
      if (!brush_.isNull()) p_->fillRect(r.toQRect(), brush_.toQBrush());
      break;
  }
  p_->restore();
}

// Built from the stored font rather than the painter, so measuring works without an active
// painter.
QFontMetrics QnDC::fontMetrics() const { return QFontMetrics(font_.toQFont()); }

QSize QnDC::textExtent(const QString& text) const {
  QFontMetrics fm = fontMetrics();
  return QSize(fm.horizontalAdvance(text), fm.height());
}

void QnDC::textOut(int32_t x, int32_t y, const QString& text) {
  if (!isValid()) return;
  QFontMetrics fm = fontMetrics();
  const int w = fm.horizontalAdvance(text);
  int left = x;
  // TA_CENTER (6) contains the bit of TA_RIGHT (2), so it is compared in full and tested first;
  // TA_BASELINE (24) and TA_BOTTOM (8) below need the same order. For x = 100 and a width of 30,
  // left becomes 85 when centred and 70 when right-aligned.
  if ((textAlign_ & TA_CENTER) == TA_CENTER)
    left = x - w / 2;
  else if (textAlign_ & TA_RIGHT)
    left = x - w;
  int top = y;
  if ((textAlign_ & TA_BASELINE) == TA_BASELINE)
    top = y - fm.ascent();
  else if (textAlign_ & TA_BOTTOM)
    top = y - fm.height();
  p_->save();
  if (bkMode_ == OPAQUE) p_->fillRect(QRect(left, top, w, fm.height()), bkColor_);
  p_->setPen(textColor_);
  // Qt positions text by its baseline, so the ascent is added to the top.
  p_->drawText(QPoint(left, top + fm.ascent()), text);
  p_->restore();
}

int QnDC::drawText(const QString& text0, QnRect& r, uint32_t flags) {
  QFontMetrics fm = fontMetrics();
  QString text = text0;
  int qflags = 0;
  if (!(flags & DT_NOPREFIX)) qflags |= Qt::TextShowMnemonic;
  if (flags & DT_EXPANDTABS) qflags |= Qt::TextExpandTabs;
  // Vertical centring and bottom alignment count only for single-line text; otherwise the text
  // starts at the top.
  if (flags & DT_SINGLELINE) {
    qflags |= Qt::TextSingleLine;
    if (flags & DT_VCENTER)
      qflags |= Qt::AlignVCenter;
    else if (flags & DT_BOTTOM)
      qflags |= Qt::AlignBottom;
    else
      qflags |= Qt::AlignTop;
  } else {
    qflags |= Qt::AlignTop;
    if (flags & DT_WORDBREAK) qflags |= Qt::TextWordWrap;
  }
  if (flags & DT_CENTER)
    qflags |= Qt::AlignHCenter;
  else if (flags & DT_RIGHT)
    qflags |= Qt::AlignRight;
  else
    qflags |= Qt::AlignLeft;

  // Measuring skips the shortening, so DT_CALCRECT reports the room the full text needs.
  if ((flags & DT_END_ELLIPSIS) && !(flags & DT_CALCRECT)) {
    // The ellipsis applies to each line that does not fit.
    QStringList lines = text.split('\n');
    for (QString& l : lines) l = fm.elidedText(l, Qt::ElideRight, std::max(0, r.width()),
                                                   qflags & ~(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask));
    text = lines.join('\n');
  }

  if (flags & DT_CALCRECT) {
    // Only word breaking needs the caller's width; otherwise 1 << 20 serves as a practically
    // unlimited line. This branch returns before the isValid() test, so it needs no active
    // painter.
    const int width = (flags & DT_WORDBREAK) && !(flags & DT_SINGLELINE) ? std::max(1, r.width()) : 1 << 20;
    const int measure = (qflags & ~(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) | Qt::AlignLeft | Qt::AlignTop;
    QRect b = fm.boundingRect(QRect(r.left, r.top, width, 1 << 20), measure, text);
    if (text.isEmpty()) b.setWidth(0);
    r.right = r.left + b.width();
    // Empty text collapses the rectangle to zero size; other text gets at least one line height.
    r.bottom = r.top + (text.isEmpty() ? 0 : std::max(b.height(), fm.height()));
    return r.height();
  }
  if (!isValid()) return 0;
  const QRect box = r.toQRect();
  QRect bound = fm.boundingRect(box, qflags, text);
  p_->save();
  // With a clip selected, the text box is intersected with it so that text cannot escape the
  // selected region; restore() brings the former clip back.
  if (!(flags & DT_NOCLIP)) p_->setClipRect(box, hasClip_ ? Qt::IntersectClip : Qt::ReplaceClip);
  if (bkMode_ == OPAQUE) p_->fillRect(bound.intersected(box), bkColor_);
  p_->setPen(textColor_);
  p_->drawText(box, qflags, text);
  p_->restore();
  // For these alignments the answer is the distance from r.top to the bottom of the text. Text 16
  // high, centred in a box from 10 to 40, has its last row at 32, giving 32 + 1 - 10 = 23.
  if ((flags & DT_SINGLELINE) && (flags & (DT_VCENTER | DT_BOTTOM))) return bound.bottom() + 1 - r.top;
  return bound.height();
}

int QnDC::selectClipRgn(const QnRegion* region) {
  if (!isValid()) return QN_RGN_ERROR;
  // A null pointer removes the clip, whereas an empty region is a clip that lets nothing through.
  // hasClip_ tells the two apart, as clip_ is empty in both cases.
  if (!region) {
    hasClip_ = false;
    clip_ = QRegion();
    p_->setClipping(false);
    return SIMPLEREGION;
  }
  hasClip_ = true;
  clip_ = region->toQRegion();
  p_->setClipRegion(clip_);
  return QnRegion(clip_).kind();
}

int QnDC::intersectClipRect(const QnRect& r) {
  if (!isValid()) return QN_RGN_ERROR;
  // An empty or inverted rectangle becomes an empty clip, not an ignored call.
  QRegion rr = r.isEmpty() ? QRegion() : QRegion(r.toQRect());
  clip_ = hasClip_ ? clip_.intersected(rr) : rr;
  hasClip_ = true;
  p_->setClipRegion(clip_);
  return QnRegion(clip_).kind();
}

int QnDC::excludeClipRect(const QnRect& r) {
  if (!isValid()) return QN_RGN_ERROR;
  // Subtraction needs something to start from, so without a clip the whole device area is taken.
  // Clipping is then on, even if `r` is empty.
  if (!hasClip_) {
    QRect all(0, 0, p_->device()->width(), p_->device()->height());
    clip_ = QRegion(all);
    hasClip_ = true;
  }
  if (!r.isEmpty()) clip_ = clip_.subtracted(QRegion(r.toQRect()));
  p_->setClipRegion(clip_);
  return QnRegion(clip_).kind();
}

// Answers an empty region when no clip is selected; passing that back to selectClipRgn() would
// block drawing rather than lift the clip.
QnRegion QnDC::clipRegion() const { return QnRegion(hasClip_ ? clip_ : QRegion()); }

void QnDC::drawQImage(int32_t x, int32_t y, const QImage& img, int32_t sx, int32_t sy, int32_t cx, int32_t cy) {
  if (!isValid() || img.isNull()) return;
  // A negative size means the rest of the image: 64 pixels wide with sx = 16 gives 48.
  if (cx < 0) cx = img.width() - sx;
  if (cy < 0) cy = img.height() - sy;
  p_->drawImage(QPoint(x, y), img, QRect(sx, sy, cx, cy));
}

void QnDC::bitBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, const QImage& src, int32_t sx, int32_t sy,
                  uint32_t rop) {
  if (!isValid() || src.isNull() || cx <= 0 || cy <= 0) return;
  p_->save();
  switch (rop) {
    case SRCINVERT: p_->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case SRCAND: p_->setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case SRCPAINT: p_->setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    // SRCCOPY and unlisted codes overwrite the destination, alpha included, while drawQImage()
    // draws in the painter's current mode.
    default: p_->setCompositionMode(QPainter::CompositionMode_Source); break;
  }
  p_->drawImage(QPoint(x, y), src, QRect(sx, sy, cx, cy));
  p_->restore();
}

void QnDC::drawImage(int32_t x, int32_t y, const QnImageBuffer& img, int32_t sx, int32_t sy, int32_t cx,
                     int32_t cy) {
  drawQImage(x, y, img.image(), sx, sy, cx, cy);
}

void QnDC::stretchImage(const QnRect& dest, const QnImageBuffer& img, const QnRect& src) {
  if (!isValid() || img.isNull() || dest.isEmpty() || src.isEmpty()) return;
  p_->save();
  // Without smoothing, scaled pixels keep hard edges and no blended colours appear.
  p_->setRenderHint(QPainter::SmoothPixmapTransform, false);
  p_->drawImage(dest.toQRect(), img.image(), src.toQRect());
  p_->restore();
}
