// The drawing context of the user interface: pens, brushes, fonts, regions and the drawing operations
// over a QPainter, with the classic integer geometry: a rectangle (l, t, r, b) covers the pixels l..r-1
// and t..b-1, a line excludes its end point, and regions follow the same rule.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct QnPoint {
  int32_t x = 0, y = 0;
};

struct QnRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  QnRect() = default;
  QnRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
  static QnRect fromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool isEmpty() const { return right <= left || bottom <= top; }
  bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
  QnRect normalized() const;
  QnRect intersected(const QnRect& o) const;
  void inflate(int32_t dx, int32_t dy) { left -= dx; top -= dy; right += dx; bottom += dy; }
  void offset(int32_t dx, int32_t dy) { left += dx; top += dy; right += dx; bottom += dy; }
  bool operator==(const QnRect&) const = default;
};

// Pen styles, raster operations, text and edge flags take the values the callers were written with.
enum QnPenStyle : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
                        PS_INSIDEFRAME = 6, PS_USERSTYLE = 7 };
enum QnRop2 : int { R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_NOT = 6, R2_XORPEN = 7, R2_MASKPEN = 9, R2_NOTXORPEN = 10,
                    R2_NOP = 11, R2_MERGEPEN = 15, R2_COPYPEN = 13, R2_WHITE = 16 };
enum QnBkMode : int { TRANSPARENT = 1, OPAQUE = 2 };
enum QnPolyFill : int { ALTERNATE = 1, WINDING = 2 };
enum QnBltRop : uint32_t { SRCCOPY = 0x00CC0020, SRCINVERT = 0x00660046, SRCAND = 0x008800C6, SRCPAINT = 0x00EE0086 };
enum QnPatRop : uint32_t { PATCOPY = 0x00F00021, PATINVERT = 0x005A0049, DSTINVERT = 0x00550009,
                           BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062 };

constexpr uint32_t DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
                   DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
                   DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000;
constexpr uint32_t TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24;

constexpr uint32_t BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8;
constexpr uint32_t EDGE_RAISED = 0x5, EDGE_SUNKEN = 0xA, EDGE_ETCHED = 0x6, EDGE_BUMP = 0x9;
constexpr uint32_t BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF, BF_MIDDLE = 0x800,
                   BF_ADJUST = 0x2000;

class QnPen {
 public:
  QnPen() = default;
  QnPen(int style, int width, QColor color) : style_(style), width_(width < 0 ? 0 : width), color_(color) {}
  // A geometric pen whose dashes and gaps (in pixels, alternating, starting with a dash) are given.
  static QnPen userStyle(int width, QColor color, std::vector<uint32_t> dashes);
  int style() const { return style_; }
  int width() const { return width_; }
  QColor color() const { return color_; }
  const std::vector<uint32_t>& dashes() const { return dashes_; }
  QPen toQPen() const;

 private:
  int style_ = PS_SOLID;
  int width_ = 1;
  QColor color_ = Qt::black;
  std::vector<uint32_t> dashes_;
};

class QnBrush {
 public:
  QnBrush() = default;  // null brush
  explicit QnBrush(QColor solid) : null_(false), brush_(solid) {}
  static QnBrush null() { return QnBrush(); }
  // An 8x8 pattern: bit 7 of byte y is pixel (0, y); a set bit takes `one`, a clear bit `zero`.
  static QnBrush pattern(const uint8_t bits[8], QColor zero, QColor one);
  // An 8x8 (or larger, tiled) colour pattern.
  static QnBrush pattern(const QImage& tile);
  bool isNull() const { return null_; }
  const QBrush& toQBrush() const { return brush_; }

 private:
  bool null_ = true;
  QBrush brush_;
};

// Fonts by face, height and weight. A negative height is the character height in pixels; a positive one
// is the cell height (character plus internal leading); 0 is the default size.
class QnFont {
 public:
  QnFont();
  QnFont(const QString& face, int height, int weight = 400, bool italic = false, bool underline = false);
  // The installed family the classic face names stand for.
  static QString mapFace(const QString& face);
  const QFont& toQFont() const { return font_; }
  QString face() const { return face_; }
  int height() const { return height_; }
  int weight() const { return weight_; }

 private:
  QString face_;
  int height_ = 0;
  int weight_ = 400;
  QFont font_;
};

// Regions with the same pixel rule as rectangles. Combining answers the kind of the result.
enum QnRegionKind : int { QN_RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
enum QnCombine : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

class QnRegion {
 public:
  QnRegion() = default;
  explicit QnRegion(const QRegion& r) : region_(r) {}
  static QnRegion rect(const QnRect& r);
  static QnRegion ellipse(const QnRect& r);
  static QnRegion polygon(const std::vector<QnPoint>& points, int fillMode = ALTERNATE);
  // this = a (op) b; `b` is ignored for RGN_COPY.
  int combine(const QnRegion& a, const QnRegion& b, int op);
  bool containsPoint(int32_t x, int32_t y) const { return region_.contains(QPoint(x, y)); }
  // True when any pixel of the rectangle lies in the region.
  bool intersectsRect(const QnRect& r) const { return !r.isEmpty() && region_.intersects(r.toQRect()); }
  QnRect boundingBox() const { return QnRect::fromQRect(region_.boundingRect()); }
  void offset(int32_t dx, int32_t dy) { region_.translate(dx, dy); }
  int kind() const;
  bool isEmpty() const { return region_.isEmpty(); }
  const QRegion& toQRegion() const { return region_; }

 private:
  QRegion region_;
};

// Writes `value` into the mask pixels that lie in the region and 0 into the others. Mask pixel (i, j) is
// the point (originX + i, originY + j). Returns false for a bad size or stride.
bool QnRasterizeRegion(const QnRegion& region, int32_t originX, int32_t originY, int32_t width, int32_t height,
                       uint8_t* mask, std::ptrdiff_t stride, uint8_t value = 1);

class QnImageBuffer;

enum QnMapMode : int { MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
                       MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8 };

// The drawing context. It paints through a QPainter it owns (over a device) or borrows (in a paint event).
class QnDC {
 public:
  explicit QnDC(QPaintDevice* device);
  explicit QnDC(QPainter* painter);
  ~QnDC();
  QnDC(const QnDC&) = delete;
  QnDC& operator=(const QnDC&) = delete;
  bool isValid() const { return p_ && p_->isActive(); }
  QPainter* painter() const { return p_; }

  // Selection answers what was selected before.
  QnPen selectPen(const QnPen& pen);
  QnBrush selectBrush(const QnBrush& brush);
  QnFont selectFont(const QnFont& font);
  QColor setTextColor(QColor c);
  QColor setBkColor(QColor c);
  int setBkMode(int mode);
  int setROP2(int rop);
  uint32_t setTextAlign(uint32_t align);
  int setPolyFillMode(int mode);

  void moveTo(int32_t x, int32_t y) { cur_ = {x, y}; }
  QnPoint currentPosition() const { return cur_; }
  void lineTo(int32_t x, int32_t y);
  void polyline(const std::vector<QnPoint>& pts);
  void polygon(const std::vector<QnPoint>& pts);
  void rectangle(const QnRect& r);
  void roundRect(const QnRect& r, int32_t ellipseWidth, int32_t ellipseHeight);
  void ellipse(const QnRect& r);
  void setPixel(int32_t x, int32_t y, QColor c);

  void fillRect(const QnRect& r, const QnBrush& brush);
  void fillSolidRect(const QnRect& r, QColor c);
  void frameRect(const QnRect& r, const QnBrush& brush);
  void draw3dRect(const QnRect& r, QColor topLeft, QColor bottomRight);
  // `edge` from BDR_*/EDGE_*, `flags` from BF_*; BF_ADJUST shrinks `r` by the edge drawn.
  void drawEdge(QnRect& r, uint32_t edge, uint32_t flags);
  // Dotted and inverting: drawing it twice restores what was there.
  void drawFocusRect(const QnRect& r);
  void patBlt(const QnRect& r, uint32_t rop);
  void invertRect(const QnRect& r) { patBlt(r, DSTINVERT); }

  void textOut(int32_t x, int32_t y, const QString& text);
  // Draws (or measures with DT_CALCRECT, which sets the right and bottom of `r`); answers the height.
  int drawText(const QString& text, QnRect& r, uint32_t flags);
  QSize textExtent(const QString& text) const;
  QFontMetrics fontMetrics() const;

  // Clipping: a null region removes it. Answers the kind of the clip region.
  int selectClipRgn(const QnRegion* region);
  int intersectClipRect(const QnRect& r);
  int excludeClipRect(const QnRect& r);
  QnRegion clipRegion() const;

  // Image transfer from a buffer: 1:1, or stretched from a source rectangle.
  void drawImage(int32_t x, int32_t y, const QnImageBuffer& img, int32_t sx = 0, int32_t sy = 0, int32_t cx = -1,
                 int32_t cy = -1);
  void stretchImage(const QnRect& dest, const QnImageBuffer& img, const QnRect& src);
  void drawQImage(int32_t x, int32_t y, const QImage& img, int32_t sx, int32_t sy, int32_t cx, int32_t cy);
  // A block transfer with a raster operation (SRCCOPY, SRCINVERT, SRCAND, SRCPAINT).
  void bitBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, const QImage& src, int32_t sx, int32_t sy,
              uint32_t rop = SRCCOPY);

  // Mapping of logical to device units: MM_TEXT is one unit per device pixel shifted by the origins;
  // MM_ANISOTROPIC maps the window (origin, extent) onto the viewport (origin, extent); MM_ISOTROPIC does
  // the same with one scale for both axes (the smaller one, signs kept). Each setter answers the
  // previous value.
  int SetMapMode(int mode);
  int GetMapMode() const { return mapMode_; }
  QSize SetWindowExt(int cx, int cy);
  QSize SetViewportExt(int cx, int cy);
  QPoint SetWindowOrg(int x, int y);
  QPoint SetViewportOrg(int x, int y);
  QPoint LPtoDP(QPoint logical) const;
  // The capabilities of the device drawn on (HORZRES, LOGPIXELSX, PHYSICALOFFSETX, ...).
  int GetDeviceCaps(int index) const;

 private:
  void applyMapping();
  int mapMode_ = MM_TEXT;
  QPoint winOrg_, vpOrg_;
  QSize winExt_{1, 1}, vpExt_{1, 1};
  void applyPen();
  void applyBrush();
  void applyMode();
  void strokeWithRop(const std::function<void()>& draw);
  QPainter* p_;
  bool owns_;
  QnPen pen_;
  QnBrush brush_ = QnBrush(Qt::white);
  QnFont font_;
  QColor textColor_ = Qt::black;
  QColor bkColor_ = Qt::white;
  int bkMode_ = OPAQUE;
  int rop_ = R2_COPYPEN;
  uint32_t textAlign_ = TA_LEFT | TA_TOP;
  int fillMode_ = ALTERNATE;
  QnPoint cur_;
  bool hasClip_ = false;
  QRegion clip_;
};
