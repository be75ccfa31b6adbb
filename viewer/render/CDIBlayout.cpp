/*
 * Computes tile rectangles from the template, maps the list's contexts onto them and has each
 * context render through an image object wrapped around the DIB's own pixels. A template must be
 * set before Layout, and Layout must succeed before SetIrcList, which refuses more contexts than
 * there are tiles. Tile numbers start at 1, while tiles_ and positions_ are indexed from 0. Tile
 * rectangles and clips are in layout coordinates; pixels lie at those coordinates minus origin_,
 * and DrawIrcInTile, DrawTileInto and EraseTile make that shift. DrawTileInto follows the same
 * path into a caller's buffer.
 */
#include "CDIBlayout.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>

#include "DicomLayoutTemplate.h"
#include "GPobject.h"
#include "GPobjectApi.h"
#include "ZVframe.h"
#include "ZVirc.h"

CDIBlayout::CDIBlayout(void* view) : view_(view) {}

// The body runs before the base class is destroyed, so the image object wrapping the DIB's pixels
// is freed before the DIB itself.
CDIBlayout::~CDIBlayout() {
  if (dibImage_) GPfreeObject(dibImage_);
  if (foreign_) GPfreeObject(foreign_);
  if (list_) list_->Release();
  if (template_) template_->Release();
}

// With copy, the new template's initial reference becomes the layout's own. The copy is made
// before the old template is released, so passing the current template works too.
void CDIBlayout::SetLayoutTemplate(DicomLayoutTemplate* t, bool copy) {
  if (copy && t) {
    auto* own = new DicomLayoutTemplate();
    own->CopyFrom(t);
    if (template_) template_->Release();
    template_ = own;
  } else {
    ZVassign(template_, t);
  }
}

int CDIBlayout::ComputeTiles(QnPoint& size, bool* changed, bool roundUp, int32_t gap) {
  if (!template_) return 0;
  const int n = template_->GetTileCount();
  if (n <= 0) return 0;
  // The caller's size is changed in place: a width of 1001 becomes 1000, or 1004 with roundUp.
  size.x = roundUp ? (size.x + 3) / 4 * 4 : size.x / 4 * 4;
  std::vector<QnRect> rects(static_cast<size_t>(n));
  // Rectangles go into a local vector first, so a size too small for the template leaves the
  // previous tiles and mapping in use.
  if (!template_->ComputeTileRects(0, 0, size.x, size.y, rects.data(), n, nullptr, gap)) return 0;
  tiles_ = rects;
  positions_.assign(static_cast<size_t>(n), -1);
  size_ = size;
  const QSize cur = GetSize();
  if (changed) *changed = cur.width() != size.x || cur.height() != size.y;
  MapIrcsToTiles();
  return 1;
}

int CDIBlayout::Layout(QnPoint size, bool roundUp, int32_t gap) {
  bool changed = false;
  if (!ComputeTiles(size, &changed, roundUp, gap)) return 0;
  // A valid DIB of the right size is reused with its pixels; a new one starts zeroed.
  if ((changed || !IsValid()) && !CreateDib(size.x, size.y)) return 0;
  SetFlag2();
  return 1;
}

int CDIBlayout::CreateDib(int32_t width, int32_t height) {
  width = std::max(width, 8);
  height = std::max(std::abs(height), 8);
  // The negative height asks for top-down rows, so row 0 is the top one, as FillRect's row
  // arithmetic expects.
  if (!Create(width, -height, 32)) return 0;
  if (dibImage_) GPfreeObject(dibImage_);
  dibImage_ = GPtempObject(GP_KIND_IMAGE, "DibImage");
  if (!dibImage_ || GPallocate(dibImage_, width, height, 0, 1, 'L') != 0 ||
      !GPattachFrameData(dibImage_, 1, GetBits())) {
    // The wrapper and the DIB are given up together, so drawing never finds one without the other
    // after a failure here.
    if (dibImage_) GPfreeObject(dibImage_);
    dibImage_ = nullptr;
    Destroy();
    return 0;
  }
  std::memset(GetBits(), 0, static_cast<size_t>(GetStride()) * height);
  return 1;
}

QnRect CDIBlayout::GetTileRect(int tile) const {
  if (tile < 1 || tile > GetTileCount()) return {};
  return tiles_[static_cast<size_t>(tile - 1)];
}

int CDIBlayout::TileFromPoint(QnPoint p) const {
  for (int i = 0; i < GetTileCount(); ++i)
    if (tiles_[static_cast<size_t>(i)].contains(p.x, p.y)) return i + 1;
  return -1;
}

// Null covers a bad number, a missing list and an empty tile alike. positions_ is kept as long as
// tiles_, so the range check on the tile count is enough for both.
CIrc* CDIBlayout::GetTileIrc(int tile) const {
  if (tile < 1 || tile > GetTileCount() || !list_) return nullptr;
  const int pos = positions_[static_cast<size_t>(tile - 1)];
  return pos < 0 ? nullptr : list_->GetAt(pos);
}

// False also means that the tile was already active, so true tells the caller that the selection
// really changed.
bool CDIBlayout::SetActiveTile(int tile) {
  if (tile < 1 || tile > GetTileCount() || tile == active_ || !GetTileIrc(tile)) return false;
  active_ = tile;
  return true;
}

// The layout keeps a list of its own, so later additions to the caller's list do not reach it. It
// is filled before the old one is released, which lets the current list be passed in. A null list
// empties all tiles.
bool CDIBlayout::SetIrcList(CZVlistIrc* list) {
  if (list && list->GetCount() > GetTileCount()) return false;
  auto* mine = new CZVlistIrc();
  for (int i = 0; list && i < list->GetCount(); ++i) mine->AddTail(list->GetAt(i));
  if (list_) list_->Release();
  list_ = mine;
  MapIrcsToTiles();
  return true;
}

// Context i goes to tile i + 1. With four contexts and two tiles positions_ becomes {0, 1}; the
// other two stay in list_ and reappear when a later layout has room for them.
void CDIBlayout::MapIrcsToTiles() {
  positions_.assign(tiles_.size(), -1);
  for (int i = 0; list_ && i < list_->GetCount() && i < GetTileCount(); ++i) positions_[static_cast<size_t>(i)] = i;
}

// The point is rewritten only on a hit: first relative to the tile, then to the image by the
// context. On 0 it is left as it was and irc is null.
int CDIBlayout::HitTest(QnPoint& p, CIrc** irc) const {
  if (irc) *irc = nullptr;
  const int t = TileFromPoint(p);
  if (t < 1) return 0;
  CIrc* c = GetTileIrc(t);
  if (!c) return 0;
  const QnRect r = GetTileRect(t);
  p.x -= r.left;
  p.y -= r.top;
  c->TileToImage(p);
  if (irc) *irc = c;
  return t;
}

// The result is in DIB coordinates, unlike GetTileRect's. For a tile spanning 100 to 300, a scroll
// offset of -50 and a zoomed width of 400, the image runs from 50 to 450 and is cut to 100 to 300,
// before origin_ is taken off.
QnRect CDIBlayout::GetImageRectInTile(int tile) const {
  CIrc* c = GetTileIrc(tile);
  const QnRect t = GetTileRect(tile);
  if (!c || t.isEmpty()) return {};
  const QnPoint o = c->GetScrollOffset(), z = c->GetZoomedSize();
  QnRect r(t.left + o.x, t.top + o.y, t.left + o.x + z.x, t.top + o.y + z.y);
  r = QnRect(std::max(r.left, t.left), std::max(r.top, t.top), std::min(r.right, t.right), std::min(r.bottom, t.bottom));
  r.offset(-origin_.x, -origin_.y);
  return r;
}

uint32_t CDIBlayout::background() const { return (flags_ & WhiteBackground) ? 0xFFFFFFu : 0u; }

// Takes DIB coordinates with right and bottom exclusive, and clamps each edge to the DIB, so
// callers may pass tiles that reach beyond it.
void CDIBlayout::FillRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  if (!IsValid()) return;
  const QSize s = GetSize();
  l = std::clamp(l, 0, s.width());
  r = std::clamp(r, 0, s.width());
  t = std::clamp(t, 0, s.height());
  b = std::clamp(b, 0, s.height());
  auto* px = reinterpret_cast<uint32_t*>(GetBits());
  const int64_t stride = GetStride() / 4;
  const uint32_t v = background();
  for (int32_t y = t; y < b; ++y) std::fill(px + y * stride + l, px + y * stride + r, v);
}

void CDIBlayout::EraseTile(int tile) {
  const QnRect r = GetTileRect(tile);
  FillRect(r.left - origin_.x, r.top - origin_.y, r.right - origin_.x, r.bottom - origin_.y);
}

// Clears the erase request as well, so DrawAllTiles erases once for each InvalidateBackground and
// not on every pass.
void CDIBlayout::EraseBackground() {
  const QSize s = GetSize();
  FillRect(0, 0, s.width(), s.height());
  ValidateBackground();
}

void CDIBlayout::cross(const QnRect& r) {
  QImage target = GetPaintTarget();
  if (target.isNull() || r.isEmpty()) return;
  QPainter p(&target);
  p.setPen(QPen(Qt::white, 1));
  p.drawLine(r.left, r.top, r.right - 1, r.bottom - 1);
  p.drawLine(r.right - 1, r.top, r.left, r.bottom - 1);
}

QnRect CDIBlayout::drawArea(const QnRect& tile, const QnRect* clip) const {
  const QSize s = GetSize();
  QnRect a(std::max(tile.left, origin_.x), std::max(tile.top, origin_.y), std::min(tile.right, origin_.x + s.width()),
           std::min(tile.bottom, origin_.y + s.height()));
  if (clip && !clip->isEmpty())
    a = QnRect(std::max(a.left, clip->left), std::max(a.top, clip->top), std::min(a.right, clip->right),
               std::min(a.bottom, clip->bottom));
  return a;
}

// The clip comes in as layout coordinates and goes back as the drawn rectangle in DIB coordinates.
// -1 means there was nothing to draw into or no visible part; otherwise the result is Render's.
int CDIBlayout::DrawIrcInTile(CIrc* irc, int tile, QnRect* clip, bool fast, bool eraseMargins, int flags) {
  QnRect t = GetTileRect(tile);
  if (!irc || t.isEmpty() || !dibImage_) return -1;
  QnRect area = drawArea(t, clip);
  if (area.isEmpty()) return -1;
  // The offset into the tile must be taken before the shift below, while area and t are both in
  // layout coordinates.
  const int32_t x = area.left - t.left, y = area.top - t.top;
  area.offset(-origin_.x, -origin_.y);
  if (eraseMargins) {
    const QnRect img = GetImageRectInTile(tile);
    FillRect(area.left, area.top, std::min(area.right, img.left), area.bottom);
    FillRect(std::max(area.left, img.right), area.top, area.right, area.bottom);
    FillRect(area.left, area.top, area.right, std::min(area.bottom, img.top));
    FillRect(area.left, std::max(area.top, img.bottom), area.right, area.bottom);
  }
  QnRect drawn = area;
  const int r = irc->Render(dibImage_, drawn, x, y, fast, flags);
  if (clip) *clip = drawn;
  if (r == CIrc::Pending) {
    // The whole tile is erased, not just the clipped part, so no remains of an earlier image stay
    // around the cross.
    EraseTile(tile);
    QnRect c = t;
    c.offset(-origin_.x, -origin_.y);
    cross(c);
  } else if (r == CIrc::NotRequested) {
    EraseTile(tile);
  }
  return r;
}

int CDIBlayout::DrawTile(int tile, const QnRect* clip, bool fast, bool clipZoom, bool applySource, int flags) {
  CIrc* c = GetTileIrc(tile);
  if (!c || !c->GetFrame() || !template_) return 1;
  const QnRect t = GetTileRect(tile);
  // With applySource the context is fitted to this tile and zoomed to its stored source rectangle.
  // Otherwise a rectangle it already has is kept, even one from an earlier layout, so a changed
  // layout needs one call with applySource.
  if (applySource) {
    c->SetRect(t);
    if (ZVircExtraParamDisp* d = c->GetDisplayBlock())
      c->ZoomToRect(d->sourceRect.left, d->sourceRect.top, d->sourceRect.right, d->sourceRect.bottom, t.width(),
                    t.height(), clipZoom);
  } else if (c->GetRect().isEmpty()) {
    c->SetRect(t);
  }
  // DrawIrcInTile overwrites its clip, so it gets a copy.
  QnRect cl = clip ? *clip : QnRect();
  return DrawIrcInTile(c, tile, clip ? &cl : nullptr, fast, false, flags) == CIrc::Failed ? 1 : 0;
}

int CDIBlayout::DrawTileInto(uint8_t* bits, int32_t stride, int32_t height, QnPoint at, int tile,
                             const QnRect& clip, bool opaque, QnRect* drawn) {
  CIrc* irc = GetTileIrc(tile);
  const QnRect t = GetTileRect(tile);
  if (!bits || stride < 4 || height <= 0 || !irc || !irc->GetFrame() || !template_ || t.isEmpty()) return CIrc::Failed;
  // The SUV bar is placed by the context's rectangle in DIB coordinates.
  if (irc->GetGeometryBlock() && (irc->GetGeometryBlock()->flags & 2)) return CIrc::Failed;
  if (opaque && !irc->GetWLBlock()) return CIrc::Failed;
  // The wrapper is rebuilt only when address, stride or height differs. Its width is the stride in
  // 32-bit pixels, hence the minimum stride of 4.
  if (!foreign_ || foreignBits_ != bits || foreignStride_ != stride || foreignHeight_ != height) {
    if (foreign_) GPfreeObject(foreign_);
    foreignBits_ = nullptr;
    foreign_ = GPtempObject(GP_KIND_IMAGE, "WindowBuffer");
    if (!foreign_ || GPallocate(foreign_, stride / 4, height, 0, 1, 'L') != 0 || !GPattachFrameData(foreign_, 1, bits)) {
      if (foreign_) GPfreeObject(foreign_);
      foreign_ = nullptr;
      return CIrc::Failed;
    }
    foreignBits_ = bits;
    foreignStride_ = stride;
    foreignHeight_ = height;
  }
  if (irc->GetRect().isEmpty()) irc->SetRect(t);
  QnRect area = drawArea(t, &clip);
  // drawArea takes an empty clip to mean the whole tile; here it must mean nothing, so it is
  // tested separately.
  if (clip.isEmpty() || area.isEmpty()) return CIrc::Failed;
  const int32_t x = area.left - t.left, y = area.top - t.top;
  // With origin_.x 10 and at.x 300, layout column 110 lands in buffer column 400; the opposite
  // shift after rendering turns 400 back into 110.
  area.offset(at.x - origin_.x, at.y - origin_.y);
  const int r = irc->Render(foreign_, area, x, y, false, 0);
  area.offset(origin_.x - at.x, origin_.y - at.y);
  if (drawn) *drawn = area;
  return r;
}

void CDIBlayout::DrawAllTiles(bool fast, int flags) {
  if (flags_ & EraseBackgroundFirst) EraseBackground();
  for (int i = 1; i <= GetTileCount(); ++i) DrawTile(i, nullptr, fast, false, false, flags);
}

// The limits apply in order, and the last one wins. A DIB 600 high with tiles of 300 and h = 0
// gives 200, then 100, then 60; a DIB 100 high gives 10, below the minimum of 12.
int32_t CDIBlayout::ComputeTextHeight(int32_t h) const {
  const int32_t dh = GetSize().height();
  if (h <= 0) h = dh / 3;
  for (const QnRect& t : tiles_) h = std::min(h, t.height() / 3);
  h = std::max(h, 12);
  return std::min(h, std::max(dh / 10, 0));
}

// The table is indexed with the full 16-bit value, so it must reach the largest value passed.
// Values beyond the bar's edge are dropped, and pixels past the last value keep their content.
void CZVdibColorBar::Draw(const uint8_t* lut, const uint16_t* values, int count) {
  if (count <= 0 || !values || !IsValid()) return;
  const QSize s = GetSize();
  const int W = s.width(), H = s.height();
  if (W <= 0 || H <= 0) return;
  uint8_t* bits = GetBits();
  const int64_t stride = GetStride();
  for (int i = 0; i < count; ++i) {
    const uint8_t v = lut ? lut[values[i]] : static_cast<uint8_t>(values[i] & 0xFF);
    if (vertical) {
      if (i >= H) break;
      // Keeps the first value at the top: in a bottom-up bar 256 rows high, value 0 goes to row
      // 255.
      const int row = IsTopDown() ? i : H - 1 - i;
      std::memset(bits + row * stride, v, static_cast<size_t>(W));
    } else {
      if (i >= W) break;
      for (int y = 0; y < H; ++y) bits[y * stride + i] = v;
    }
  }
}

GRframeIndex ZVframeIndexOf(CIrc* irc) {
  GRframeIndex k;
  if (!irc || !irc->GetFrame()) return k;
  CZVframe* f = irc->GetFrame();
  k.context = irc;
  k.frame = f;
  k.width = f->GetColumns();
  k.height = f->GetRows();
  k.serial = static_cast<int32_t>(f->Serial());
  return k;
}

GRframeIndex CDIBlayout::GetTileKey(int tile) const { return ZVframeIndexOf(GetTileIrc(tile)); }

// Answers come from the frame the context holds now, not from key.frame. The code decides what out
// points to: a pointer, one int32_t, or two for the image size, columns first.
bool ZVanswerFrameQuery(const GRframeIndex& key, int code, void* out) {
  CIrc* irc = key.context;
  if (!irc || !out || !irc->GetFrame()) return false;
  CZVframe* f = irc->GetFrame();
  switch (code) {
    case GR_QUERY_FRAME: *static_cast<void**>(out) = f; return true;
    case GR_QUERY_SERIAL: *static_cast<int32_t*>(out) = static_cast<int32_t>(f->Serial()); return true;
    case GR_QUERY_ORIENTATION: *static_cast<int32_t*>(out) = irc->BuildOrientationTransform().get(); return true;
    case GR_QUERY_IMAGE_SIZE:
      static_cast<int32_t*>(out)[0] = f->GetColumns();
      static_cast<int32_t*>(out)[1] = f->GetRows();
      return true;
    default: return false;
  }
}
