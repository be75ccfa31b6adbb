// Placing text-info blocks in a window or a tile and drawing them: texts, tag boxes, the calliper
// ruler, localizer thumbnails, the phase-encoding arrows and the orientation letters of a tile.
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BAorientation.h"
#include "QnGdi.h"
#include "ZVinfoModel.h"

class CZVframe;
class ZVdisplayTextInfos;
class ZVinfoContext;
class ZVwindowLevel;

enum ZVtextInfoKind : int32_t {
  ZV_ITEM_TEXT = 1,
  ZV_ITEM_ORIENTATION = 2,
  ZV_ITEM_TAGBOX = 3,
  ZV_ITEM_CALLIPER = 4,
  ZV_ITEM_OWNERDRAWN = 5,
  ZV_ITEM_LOCALIZER = 6,
};

// One drawable item.
struct ZVtextInfo {
  int32_t kind = ZV_ITEM_TEXT;
  std::string text;
  int32_t height = 0;  // orientation letters: the large font's height
  QnRect rect;
  uint32_t format = DT_NOPREFIX;  // text flags, or the ruler direction of a calliper
  CZVframe* frame = nullptr;
  ZVinfoContext* context = nullptr;
  ZVref<ZVinfoFont> font;
  ZVref<ZVlocalizerInfo> localizer;
  ZVownerDrawFn ownerDraw = nullptr;
};

// The tiles of a view as the painter visits them.
class ZVinfoTileLayout {
 public:
  virtual ~ZVinfoTileLayout() = default;
  virtual int GetTileCount() const = 0;
  // Tiles are numbered from 1; null when the tile shows nothing.
  virtual ZVinfoContext* GetTileContext(int tile) const = 0;
  virtual QnRect GetTileRect(int tile) const = 0;
  virtual QnPoint GetDibOrigin() const { return QnPoint{}; }
};

// The display font of a stored font description (face names mapped to the installed faces).
QnFont ZVqtFont(const ZVinfoFont& font);
QColor ZVcolourOf(uint32_t colourRef);

// Text styles: 1 black, 2 white, 3 a black shadow one pixel right and down under the text in its
// colour; other styles draw nothing.
void ZVdrawInfoText(QnDC& dc, const QString& text, const QnRect& rect, uint32_t flags, int style, QColor colour);

// The block's text, rectangle in the area and text flags (calliper blocks: the ruler rectangle and the
// direction in place of the flags). The DC has the block's font selected. `localizerContext` is the
// tile's context when it has a reference image; it gives the localizer block its size.
void ZVinfoBlockComputeRect(QnDC& dc, const QnRect& area, const QString& marginText, const ZVinfoSource& source,
                            const ZVinfoBlock& block, ZVinfoContext* localizerContext, std::string* text,
                            QnRect* rect, uint32_t* flags);

// The letter height of the tile fonts for an inner tile of w x h and the layout sizes W, H.
int ZVtileFontHeight(int w, int h, int sizeW, int sizeH);
void ZVcreateTileFonts(int w, int h, int sizeW, int sizeH, QnFont* large, QnFont* small);

// The four edge labels of a frame shown in the display orientation: 0 left, 1 top, 2 right,
// 3 bottom. False (labels empty) for a frame without orientation.
bool ZVgetOrientationLabels(CZVframe* frame, const BAorientation& display, QString labels[4]);
void ZVaddOrientationTexts(QnDC& dc, const QnRect& tile, const QString labels[4], const QnFont& large,
                           const QnFont& small, CZVframe* frame, std::vector<ZVtextInfo>& items);
void ZVdrawOrientationLabel(QnDC& dc, const ZVtextInfo& item, const QnFont& large, const QnFont& small,
                            int dx = 0, int dy = 0);

// The ruler state of the calliper.
struct ZVcalliper {
  int intervals = 5;
  int step = 50;  // millimetres
  int minorTicks = 5;
  int tickLength = 10;
  int direction = 4;
  QColor colour = QColor(0, 255, 0);
};
// The calliper's step in millimetres for a ruler of `length` pixels (the rounded step, or the
// starting step when it rounds to 0).
int ZVcalliperStep(int length, double spacing, int intervals, double zoom, int startStep = 50);
// Draws the ruler for a frame whose pixel spacing is known; false when nothing was drawn.
bool ZVdrawCalliper(QnDC& dc, const QnRect& ruler, ZVinfoContext* context, int direction, const QnFont* font,
                    int size1, int size2, QString* label = nullptr);
bool ZVdrawLocalizerBlock(QnDC& dc, const ZVtextInfo& item, int dx = 0, int dy = 0);

// The phase-encoding arrows of owner-drawn blocks.
void ZVdrawPhaseEncodingRow(QnDC& dc, int32_t x, int32_t y);
void ZVdrawPhaseEncodingCol(QnDC& dc, int32_t x, int32_t y);

class ZVtextInfoPainter {
 public:
  struct Switches {
    bool window = true;
    bool image = true;
  };

  ZVtextInfoPainter() = default;
  ~ZVtextInfoPainter();
  ZVtextInfoPainter(const ZVtextInfoPainter&) = delete;
  ZVtextInfoPainter& operator=(const ZVtextInfoPainter&) = delete;

  void Layout(QnDC& dc, ZVdisplayTextInfos* config, const ZVinfoTileLayout* layout, const QnRect& windowRect,
              const Switches* switches, int size1, int size2);
  void Draw(QnDC& dc, int dx, int dy, int size1, int size2);

  // A click on a tag box toggles the frame's tag; true whenever a tag box was hit.
  bool OnTagBoxClick(int32_t x, int32_t y, ZVinfoContext* context, QWidget* parent = nullptr);
  bool IsOverTagBox(int32_t x, int32_t y) const;

  static void DrawImageNumber(QnDC& dc, const QnRect& tile, int number, int seriesImages, bool tagged,
                              const ZVinfoFont& font);
  // Answers the text's rectangle.
  static QnRect DrawZoom(QnDC& dc, const QnRect& rect, double zoom, const ZVinfoFont& font);
  static void DrawMinMax(QnDC& dc, const QnRect& tile, const ZVwindowLevel& wl, bool asWidthCenter,
                         const ZVinfoFont& font);

  const std::vector<ZVtextInfo>& WindowItems() const { return windowItems_; }
  const std::vector<ZVtextInfo>& ImageItems() const { return imageItems_; }

 private:
  void layoutWindow(QnDC& dc, const ZVinfoTileLayout* layout, const QnRect& windowRect);
  void layoutImage(QnDC& dc, const ZVinfoTileLayout* layout, int size1, int size2);
  void drawText(QnDC& dc, const ZVtextInfo& item, const ZVinfoList& list, int dx, int dy);
  // Draws what `paint` draws around `box` (offset by the two values it is given) through an image kept
  // under `key`, which must name everything the drawing shows; false when the DC cannot take it.
  bool drawCached(QnDC& dc, const QString& key, const QnRect& box, int margin, int dx, int dy,
                  const std::function<void(QnDC&, int, int)>& paint);

  // The texts are laid out and drawn on every paint while only a few of them change (the window level
  // during a drag): each one is kept as an image until a paint no longer shows it.
  struct CachedText {
    QImage image;
    bool used = false;
  };
  QHash<QString, CachedText> textCache_;

  std::vector<ZVtextInfo> windowItems_, imageItems_;
  ZVinfoList* windowList_ = nullptr;
  ZVinfoList* imageList_ = nullptr;
  int size1_ = 0, size2_ = 0;
};
