/*
 * Adapts a CIrc and the tiles of a CDIBlayout to the interfaces the overlays read. Most getters
 * forward to the CIrc and have a fallback when there is none. The localizer part shares state in
 * the CIrc's display information: settings, a cached thumbnail and the tile rectangle it was
 * rendered in. GetLocalizerThumbnail fills the last two, and DrawLocalizer relies on that
 * rectangle, so the thumbnail must be fetched first.
 */
#include "ZVircInfoContext.h"

#include "CDIBlayout.h"
#include "DicomLayoutTemplate.h"
#include "QnGdi.h"
#include "ZVframe.h"
#include "ZVirc.h"

ZVircInfoContext::ZVircInfoContext(CIrc* irc) : irc_(irc) {
  if (irc_) irc_->AddRef();
}

ZVircInfoContext::~ZVircInfoContext() {
  if (irc_) irc_->Release();
}

CZVframe* ZVircInfoContext::GetFrame() const { return irc_ ? irc_->GetFrame() : nullptr; }
CZVimage* ZVircInfoContext::GetImage() const { return irc_ ? irc_->GetImage() : nullptr; }
ZVwindowLevel* ZVircInfoContext::GetWindowLevel() const { return irc_ ? irc_->GetWindowLevel() : nullptr; }
// The zoom the frame is shown at (a fitted tile has no stored zoom): the calliper and the zoom text
// must match the picture.
double ZVircInfoContext::GetZoom() const { return irc_ ? irc_->EffectiveZoom() : 1.0; }

void ZVircInfoContext::GetZoomedSize(int32_t* width, int32_t* height) const {
  const QnPoint p = irc_ ? irc_->GetZoomedSize() : QnPoint{};
  if (width) *width = p.x;
  if (height) *height = p.y;
}

int ZVircInfoContext::GetImageNumber() const { return irc_ ? irc_->frameNumber : 0; }
int ZVircInfoContext::GetFrameIndex() const { return irc_ ? irc_->frameIndex : 0; }

BAorientation ZVircInfoContext::GetDisplayOrientation() const {
  return irc_ ? irc_->BuildOrientationTransform() : BAorientation();
}

ZVimageTagParameters* ZVircInfoContext::GetTagParameters() const {
  return irc_ ? irc_->GetTagParameters() : nullptr;
}

ZVinfoContext* ZVircInfoContext::GetLocalizerContext() const {
  CIrc* l = irc_ ? irc_->GetLocalizerIrc() : nullptr;
  if (!l) return nullptr;
  // The wrapper is kept while the reference CIrc stays the same. When it changes, the old wrapper
  // is destroyed, so callers must not hold the returned pointer across such a change.
  if (!localizer_ || localizer_->GetIrc() != l) localizer_ = std::make_unique<ZVircInfoContext>(l);
  return localizer_.get();
}

bool ZVircInfoContext::HasLocalizerDisplayInfo() const { return irc_ && irc_->GetLocalizerDisplayInfo(); }

ZVlocalizerInfo* ZVircInfoContext::GetLocalizerSettings() const {
  ZVlocalizerDisplayInfo* d = irc_ ? irc_->GetLocalizerDisplayInfo() : nullptr;
  return d ? d->info : nullptr;
}

void ZVircInfoContext::SetLocalizerSettings(ZVlocalizerInfo* settings) {
  if (!irc_) return;
  ZVlocalizerDisplayInfo* d = irc_->GetLocalizerDisplayInfo();
  // Clearing also drops the thumbnail, so a localizer switched on again is rendered afresh.
  if (!settings) {
    if (d && d->info) {
      d->SetInfo(nullptr);
      d->ResetThumbnail();
    }
    return;
  }
  // Only a context with a reference image shows a localizer.
  if (!irc_->GetLocalizerIrc()) return;
  if (!d) {
    d = new ZVlocalizerDisplayInfo();
    irc_->SetLocalizerDisplayInfo(d);
    // Gives up the creation reference; d stays usable below only because the CIrc now holds it.
    d->Release();
  }
  d->SetInfo(settings);
}

void ZVircInfoContext::GetLocalizerScale(int32_t* width, int32_t* height) const {
  CIrc* l = irc_ ? irc_->GetLocalizerIrc() : nullptr;
  // The scale is used as a divisor when the block is sized, hence 1 by 1 whenever there is no
  // displayed size.
  const bool shown = l && l->GetFrame() && l->GetDisplayedWidth() > 0 && l->GetDisplayedHeight() > 0;
  if (width) *width = shown ? l->GetDisplayedWidth() : 1;
  if (height) *height = shown ? l->GetDisplayedHeight() : 1;
}

QImage ZVircInfoContext::GetLocalizerThumbnail(int32_t width, int32_t height) {
  ZVlocalizerDisplayInfo* d = irc_ ? irc_->GetLocalizerDisplayInfo() : nullptr;
  CIrc* l = irc_ ? irc_->GetLocalizerIrc() : nullptr;
  // Pixels must already be loaded; this path does not load them. Sides under 8 pixels get no
  // thumbnail.
  if (!d || !l || !l->GetFrame() || !l->GetFrame()->ArePixelsLoaded() || width < 8 || height < 8) return QImage();
  if (d->thumbnailImage.width() == width && d->thumbnailImage.height() == height) {
    // The reference context is shared by the series' contexts: it is placed for this thumbnail again.
    l->SetRect(d->thumbnailTile);
    return d->thumbnailImage;
  }
  // Renders the reference through a temporary layout of one tile with the thumbnail's size.
  CDIBlayout tile;
  auto* t = new DicomLayoutTemplate();
  t->SetStandard(1, 1);
  tile.SetLayoutTemplate(t, false);
  t->Release();
  if (!tile.Layout(QnPoint{width, height}, true, 0)) return QImage();
  l->SetZoomMode(2);
  auto* list = new CZVlistIrc();
  list->AddTail(l);
  tile.SetIrcList(list);
  const QnRect r = tile.GetTileRect(1);
  l->SetRect(r);
  const bool failed = tile.DrawTile(1, nullptr, false, false, false, 0) != 0;
  // The copy detaches the picture from the tile's buffer, which ends with this call.
  QImage out = failed ? QImage() : tile.GetImage().copy(0, 0, width, height).convertToFormat(QImage::Format_RGB32);
  tile.SetIrcList(nullptr);
  list->Release();
  // A failed rendering stores a null image of width 0, which matches no request, so the next call
  // tries again.
  d->thumbnailImage = out;
  d->thumbnailTile = r;
  return out;
}

void ZVircInfoContext::DrawLocalizer(QnDC& dc, const QnRect& thumbnail) {
  ZVlocalizerDisplayInfo* d = irc_ ? irc_->GetLocalizerDisplayInfo() : nullptr;
  if (!d || !dc.painter()) return;
  const QSize view = dc.painter()->device() ? QSize(dc.painter()->device()->width(), dc.painter()->device()->height()) : QSize();
  // The line is placed inside the tile rectangle within the thumbnail, hence both offsets are
  // added. A non-null d implies irc_ is set.
  irc_->DrawLocalizer(*dc.painter(), thumbnail.left + d->thumbnailTile.left, thumbnail.top + d->thumbnailTile.top,
                      view.width(), view.height());
}

// Keeps a reference to the layout, which must outlive this object. Contexts are taken once here,
// while rectangles and origin are read from the layout on each call.
ZVdibTileLayout::ZVdibTileLayout(const CDIBlayout& layout) : layout_(layout) {
  for (int t = 1; t <= layout.GetTileCount(); ++t) {
    CIrc* irc = layout.GetTileIrc(t);
    // Empty tiles keep a null entry, so tile t stays at index t - 1.
    contexts_.push_back(irc ? std::make_unique<ZVircInfoContext>(irc) : nullptr);
  }
}

int ZVdibTileLayout::GetTileCount() const { return static_cast<int>(contexts_.size()); }

ZVinfoContext* ZVdibTileLayout::GetTileContext(int tile) const {
  return tile >= 1 && tile <= GetTileCount() ? contexts_[static_cast<size_t>(tile - 1)].get() : nullptr;
}

QnRect ZVdibTileLayout::GetTileRect(int tile) const { return layout_.GetTileRect(tile); }
QnPoint ZVdibTileLayout::GetDibOrigin() const { return layout_.Origin(); }
