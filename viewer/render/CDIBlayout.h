// A view's off-screen picture: one 32-bit DIB cut into tiles by a layout template, one rendering
// context per tile.
#pragma once

#include <cstdint>
#include <vector>

#include "GRframeIndex.h"
#include "QnGdi.h"
#include "QnUIdibSection.h"

struct GPobject;
class CIrc;
class CZVlistIrc;
class DicomLayoutTemplate;

class CDIBlayout : public CQnUIdibSection {
 public:
  explicit CDIBlayout(void* view = nullptr);
  ~CDIBlayout() override;

  enum Flags : uint8_t { Flag2 = 2, EraseBackgroundFirst = 4, WhiteBackground = 0x10 };

  void SetLayoutTemplate(DicomLayoutTemplate* t, bool copy);
  DicomLayoutTemplate* GetLayoutTemplate() const { return template_; }
  // Tiles for the size (width made a multiple of 4, up or down), then a new DIB. 0 on failure.
  int Layout(QnPoint size, bool roundUp = false, int32_t gap = 0);
  int ComputeTiles(QnPoint& size, bool* changed, bool roundUp, int32_t gap);
  int GetDibBitCount() const { return 32; }
  int CreateDib(int32_t width, int32_t height);
  GPobject* GetDibImage() const { return dibImage_; }

  int GetTileCount() const { return static_cast<int>(tiles_.size()); }
  // Tiles are numbered from 1; an empty rectangle out of range.
  QnRect GetTileRect(int tile) const;
  int TileFromPoint(QnPoint p) const;  // -1 outside every tile
  CIrc* GetTileIrc(int tile) const;
  CIrc* GetActiveIrc() const { return GetTileIrc(active_); }
  bool SetActiveTile(int tile);
  int GetActiveTile() const { return active_; }
  // One context per tile in list order; false (old list kept) when the list is longer than the tiles.
  bool SetIrcList(CZVlistIrc* list);
  void MapIrcsToTiles();
  // The tile and the image point under a view point; 0 when no tile or no context.
  int HitTest(QnPoint& p, CIrc** irc) const;
  QnRect GetImageRectInTile(int tile) const;

  // 1 when the drawing failed, else 0.
  int DrawTile(int tile, const QnRect* clip, bool fast, bool clipZoom, bool applySource, int flags);
  int DrawIrcInTile(CIrc* irc, int tile, QnRect* clip, bool fast, bool eraseMargins, int flags);
  void DrawAllTiles(bool fast, int flags);
  // Renders a tile's context into another 32-bit buffer (rows `stride` bytes apart) in which the
  // DIB's top left lies at `at`, only within `clip` (layout coordinates). Nothing else of the layout
  // changes: no erasing, no marks for frames still loading. With `opaque` only contexts whose pixels
  // are opaque (the grey renders) draw. The render's result (CIrc::Drawn when drawn), the rectangle
  // drawn in layout coordinates in `drawn`.
  int DrawTileInto(uint8_t* bits, int32_t stride, int32_t height, QnPoint at, int tile, const QnRect& clip,
                   bool opaque, QnRect* drawn);

  void FillRect(int32_t l, int32_t t, int32_t r, int32_t b);
  void EraseTile(int tile);
  void EraseBackground();
  void InvalidateBackground() { flags_ |= EraseBackgroundFirst; }
  void ValidateBackground() { flags_ &= ~EraseBackgroundFirst; }
  void SetFlag2() { flags_ |= Flag2; }
  void ClearFlag2() { flags_ &= ~Flag2; }
  void SetWhiteBackground(bool on) { flags_ = on ? (flags_ | WhiteBackground) : (flags_ & ~WhiteBackground); }
  uint8_t Flags() const { return flags_; }
  int32_t ComputeTextHeight(int32_t h) const;
  QnPoint LayoutSize() const { return size_; }
  // The key of the frame shown in a tile (the zero key for an empty tile), and the rectangles the
  // frame's annotations were last drawn in, kept per displayed frame.
  GRframeIndex GetTileKey(int tile) const;
  struct TwoRects {
    QnRect first, second;
  };
  GRframeIndexMap<TwoRects>& AnnotationRects() { return annotationRects_; }
  QnPoint Origin() const { return origin_; }
  void SetOrigin(QnPoint o) { origin_ = o; }

 private:
  uint32_t background() const;
  // The part of a tile (layout coordinates) inside the DIB and, when given and not empty, the clip.
  QnRect drawArea(const QnRect& tile, const QnRect* clip) const;
  void cross(const QnRect& r);

  void* view_;
  QnPoint size_, origin_;
  CZVlistIrc* list_ = nullptr;
  std::vector<int> positions_;  // list index per tile, -1 empty
  std::vector<QnRect> tiles_;
  DicomLayoutTemplate* template_ = nullptr;
  GPobject* dibImage_ = nullptr;
  GPobject* foreign_ = nullptr;  // the last buffer DrawTileInto drew into, kept while it stays the same
  const uint8_t* foreignBits_ = nullptr;
  int32_t foreignStride_ = 0, foreignHeight_ = 0;
  int active_ = 0;
  uint8_t flags_ = 0;
  GRframeIndexMap<TwoRects> annotationRects_{17};
};

// The host's answers about a key whose context is a rendering context: the frame (1), its serial
// number (2), the tile's display orientation (3) and the image size (4). False for other codes or a
// key without context.
bool ZVanswerFrameQuery(const GRframeIndex& key, int code, void* out);
// Fills a key from a rendering context.
GRframeIndex ZVframeIndexOf(CIrc* irc);

// An 8-bit bar of display values, left to right (one value per column) or top to bottom.
class CZVdibColorBar : public CQnUIdibSection {
 public:
  bool vertical = false;
  // Paints count values (through the table when given, else their low byte).
  void Draw(const uint8_t* lut, const uint16_t* values, int count);
};
