/*
 * Adapts image contexts and a tiled layout to the interface the viewer tools query. Each context
 * forwards its queries to one CIrc and answers with a neutral default when it has none. The tile
 * layout builds its contexts once, in the constructor, and later lookups only index into them.
 */
#include "ZVircInfoContext.h"

#include "CDIBlayout.h"
#include "ZVirc.h"

ZVircInfoContext::ZVircInfoContext(CIrc* irc) : irc_(irc) {
  // This reference, paired with the Release in the destructor, keeps the CIrc alive as long as the
  // context.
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

ZVdibTileLayout::ZVdibTileLayout(const CDIBlayout& layout) : layout_(layout) {
  for (int t = 1; t <= layout.GetTileCount(); ++t) {
    CIrc* irc = layout.GetTileIrc(t);
    // An empty tile still gets a null entry, so tile t stays at index t - 1.
    contexts_.push_back(irc ? std::make_unique<ZVircInfoContext>(irc) : nullptr);
  }
}

int ZVdibTileLayout::GetTileCount() const { return static_cast<int>(contexts_.size()); }

ZVinfoContext* ZVdibTileLayout::GetTileContext(int tile) const {
  // Tiles count from 1: tile 3 reads element 2, while 0 or count + 1 gives null. The layout keeps
  // ownership of the returned context.
  return tile >= 1 && tile <= GetTileCount() ? contexts_[static_cast<size_t>(tile - 1)].get() : nullptr;
}

QnRect ZVdibTileLayout::GetTileRect(int tile) const { return layout_.GetTileRect(tile); }
QnPoint ZVdibTileLayout::GetDibOrigin() const { return layout_.Origin(); }
