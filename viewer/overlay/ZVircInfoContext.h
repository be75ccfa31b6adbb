// The overlays' view of the rendering contexts and tile layout of the image model.
#pragma once

#include <memory>
#include <vector>

#include "ZVinfoSource.h"
#include "ZVtextInfoPainter.h"

class CIrc;
class CDIBlayout;

// A tile's rendering context as the overlays read it; holds a reference on the context.
class ZVircInfoContext : public ZVinfoContext {
 public:
  explicit ZVircInfoContext(CIrc* irc);
  ~ZVircInfoContext() override;
  ZVircInfoContext(const ZVircInfoContext&) = delete;
  ZVircInfoContext& operator=(const ZVircInfoContext&) = delete;

  CIrc* GetIrc() const { return irc_; }
  CZVframe* GetFrame() const override;
  CZVimage* GetImage() const override;
  ZVwindowLevel* GetWindowLevel() const override;
  double GetZoom() const override;
  void GetZoomedSize(int32_t* width, int32_t* height) const override;
  int GetImageNumber() const override;
  int GetFrameIndex() const override;
  BAorientation GetDisplayOrientation() const override;
  ZVimageTagParameters* GetTagParameters() const override;

  // The localizer: the context of the reference image, the line's settings, its thumbnail (cached in
  // the context's localizer display information) and the line of this context's frame over it.
  ZVinfoContext* GetLocalizerContext() const override;
  bool HasLocalizerDisplayInfo() const override;
  ZVlocalizerInfo* GetLocalizerSettings() const override;
  void SetLocalizerSettings(ZVlocalizerInfo* settings) override;
  void GetLocalizerScale(int32_t* width, int32_t* height) const override;
  QImage GetLocalizerThumbnail(int32_t width, int32_t height) override;
  void DrawLocalizer(QnDC& dc, const QnRect& thumbnail) override;

 private:
  CIrc* irc_;
  mutable std::unique_ptr<ZVircInfoContext> localizer_;
};

// The tiles of a DIB layout, each with the overlays' view of its context.
class ZVdibTileLayout : public ZVinfoTileLayout {
 public:
  explicit ZVdibTileLayout(const CDIBlayout& layout);
  int GetTileCount() const override;
  ZVinfoContext* GetTileContext(int tile) const override;
  QnRect GetTileRect(int tile) const override;
  QnPoint GetDibOrigin() const override;

 private:
  const CDIBlayout& layout_;
  std::vector<std::unique_ptr<ZVircInfoContext>> contexts_;
};
