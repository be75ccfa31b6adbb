// The rendering context of one frame in one tile and its shared parameter blocks (series, geometry,
// display, window level, presentation state). Contexts that share a block see each other's changes;
// a context that must diverge takes a copy (CopyFrom with options, block by block).
#pragma once

#include <QImage>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BAorientation.h"
#include "QnGdi.h"
#include "QnUIsettings.h"

struct GPobject;
class CZVframe;
class CZVimage;
class ZVwindowLevel;
class ZVlutCorrection;
class ZVmodalityLut;
class DicomLayoutTemplate;
class DCODpresentationState;
struct DCODdisplayedArea;
struct ZVimageTagParameters;
struct GRframeIndex;
struct ZVmodelSettings;
class CGRmanager;
class CIrc;

template <class T>
class ZVcounted {
 public:
  int AddRef() { return ++refs_; }
  int Release() {
    int n = --refs_;
    if (n == 0) delete static_cast<T*>(this);
    return n;
  }

 protected:
  ZVcounted() = default;
  ~ZVcounted() = default;

 private:
  std::atomic<int> refs_{1};
};

// Stores a counted object: a reference on the new one before the old one is released.
template <class T>
void ZVassign(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

struct ZVircExtraParamSeries : ZVcounted<ZVircExtraParamSeries> {
  DicomLayoutTemplate* layoutTemplate = nullptr;
  // The text-information configuration of the tiles' overlays (empty: the view's default).
  std::string textInfoName;
  ~ZVircExtraParamSeries();
};

struct ZVlocalizerInfo : ZVcounted<ZVlocalizerInfo> {
  int32_t visible = 0, showBounds = 0, showFrameNumber = 0, showOrientation = 0;
  float percentView = 0.3f;
  void CopyFrom(const ZVlocalizerInfo& o) {
    visible = o.visible;
    showBounds = o.showBounds;
    showFrameNumber = o.showFrameNumber;
    showOrientation = o.showOrientation;
    percentView = o.percentView;
  }
};

class ZVpatientOrientation;
class QPainter;

// The localizer line state of a context: the planes of the reference and the localizer image and the
// settings of the line (a copy of its own).
struct ZVlocalizerDisplayInfo : ZVcounted<ZVlocalizerDisplayInfo> {
  ZVpatientOrientation* reference = nullptr;
  ZVpatientOrientation* localizer = nullptr;
  ZVlocalizerInfo* info = nullptr;
  GPobject* thumbnail = nullptr;
  // The reference image as last drawn for the overlays' thumbnail, and its tile inside it.
  QImage thumbnailImage;
  QnRect thumbnailTile;
  ~ZVlocalizerDisplayInfo();
  // Frees the cached thumbnail.
  void Reset();
  void ResetThumbnail() {
    Reset();
    thumbnailImage = QImage();
  }
  void SetInfo(const ZVlocalizerInfo* i);
};

struct ZVircExtraParamGeometry : ZVcounted<ZVircExtraParamGeometry> {
  float zoomX = 1.0f, zoomY = 1.0f;
  BAorientation orientation;
  CIrc* localizer = nullptr;
  ZVlocalizerDisplayInfo* localizerInfo = nullptr;
  uint8_t flags = 0;  // 1 marked by the views, 2 colour bar and value scale
  ~ZVircExtraParamGeometry();
};

struct ZVircExtraParamDisp : ZVcounted<ZVircExtraParamDisp> {
  BAorientation orientation;
  uint8_t interpolation = 0;
  int32_t zoomMode = 2;  // 0 one to one, 1 free, 2 fit, 3 true size
  float zoom = 1.0f;
  float centerX = 0.5f, centerY = 0.5f;
  QnRect sourceRect;
  int32_t displayedAreaFlag = 0;
  uint8_t flags = 0;  // 1: the view shows the colour bar of this frame
};

class ZVircLutSignalToWL : public ZVcounted<ZVircLutSignalToWL> {
 public:
  ~ZVircLutSignalToWL();
  // The signal LUT for the inputs, rebuilt only when they differ from the cached key (or the level was
  // modified); null without a LUT.
  GPobject* Update(ZVwindowLevel* level, const ZVlutCorrection* correction, const ZVmodalityLut* modality,
                   int32_t offset);
  bool Allocate(int32_t length);
  int32_t GetLength() const;
  GPobject* Lut() const { return lut_; }
  int Rebuilds() const { return rebuilds_; }
  // The entries of the last build outside which the table is constant (its first entry before, its
  // last from the end on).
  int32_t RampBegin() const { return rampBegin_; }
  int32_t RampEnd() const { return rampEnd_; }

 private:
  ZVwindowLevel* level_ = nullptr;
  ZVlutCorrection* correction_ = nullptr;
  ZVmodalityLut* modality_ = nullptr;
  int32_t offset_ = 0;
  bool valid_ = false;
  GPobject* lut_ = nullptr;
  int rebuilds_ = 0;
  int32_t rampBegin_ = 0, rampEnd_ = 0;
  int32_t length_ = 0;
  bool makeTable();
};

struct ZVircExtraParamWL : ZVcounted<ZVircExtraParamWL> {
  GPobject* displayLut = nullptr;  // "LUT_DISP", 256 entries 0x00RRGGBB
  ZVlutCorrection* correction = nullptr;
  ZVircLutSignalToWL* signal = nullptr;
  int16_t paletteIndex = 0;
  int32_t mode = 0;
  int displayLutIndex = -1;  // the palette index "LUT_DISP" was filled for
  // "localLut": LUT_DISP through the signal LUT, remade only when either changed.
  GPobject* localLut = nullptr;
  int localRebuilds = -1, localIndex = -2;
  const void* localSignal = nullptr;
  // The ramp of the signal LUT "localLut" was last made from, and its constant values around it.
  int32_t localBegin = 0, localEnd = 0;
  uint32_t localBelow = 0, localAbove = 0;
  ~ZVircExtraParamWL();
  int GetPaletteIndex() const { return paletteIndex; }
  bool SetPaletteIndex(int index);
  bool CreateDisplayLut();
  bool FillFromPalette();
};

// Holds one reference on its state, so that a state outlives a reread of the series' index while
// contexts still show it.
struct ZVpstatePtr : ZVcounted<ZVpstatePtr> {
  explicit ZVpstatePtr(DCODpresentationState* s = nullptr);
  ~ZVpstatePtr();
  DCODpresentationState* state = nullptr;
};

// What a display rule sets on a new context (the display session's rule, resolved by the views).
struct ZVircDisplayRule {
  std::string textInfoName;   // the resolved text-information configuration, empty for none
  std::string prescale;       // window-level preset of the "All" list; empty or the default name: none
  std::string defaultPreset;  // the name of the default entry
  std::string lutCorrection;  // LUT correction of the stored list; empty: the default one
  int32_t interpolation = 3;
  bool ignoreOverlays = false;
  bool ignorePState = false;
};

struct ZVircCopyOptions {
  int32_t shareDisplay = 0, shareSeries = 0, shareGeometry = 0, shareWLBlock = 0, shareWindowLevel = 0,
          keepDefaultRange = 0, geometryWithoutLocalizer = 0;
  void Clear() { *this = ZVircCopyOptions(); }
};

class CIrc : public ZVcounted<CIrc> {
 public:
  enum Flags : uint8_t { Modified = 1, OwnAnnotations = 4, OverlaysOff = 8 };
  enum Result { Drawn = 0, Failed = -1, Pending = 2, NotRequested = 3 };

  static CIrc* NewIrc(CZVframe* frame);
  ~CIrc();

  void CreateSeriesBlock();
  void CreateGeometryBlock();
  void CreateDisplayBlock();
  int InitWLBlock(ZVircExtraParamWL* block);
  void SetSeriesBlock(ZVircExtraParamSeries* b) { ZVassign(series_, b); }
  void SetGeometryBlock(ZVircExtraParamGeometry* b);
  void SetDisplayBlock(ZVircExtraParamDisp* b) { ZVassign(disp_, b); }
  void SetWLBlock(ZVircExtraParamWL* b) { ZVassign(wl_, b); }
  ZVircExtraParamSeries* GetSeriesBlock() const { return series_; }
  ZVircExtraParamGeometry* GetGeometryBlock() const { return geom_; }
  ZVircExtraParamDisp* GetDisplayBlock() const { return disp_; }
  ZVircExtraParamWL* GetWLBlock() const { return wl_; }

  void SetRect(const QnRect& r);
  const QnRect& GetRect() const { return rect_; }
  void SetFrame(CZVframe* frame);
  CZVframe* GetFrame() const { return frame_; }
  CZVimage* GetImage() const;
  // The image number and frame index the tile shows (the display order's position and list number);
  // 32 bits: an image can hold more than 65,535 frames.
  int32_t frameIndex = 0, frameNumber = 1;

  // Zoom and placement.
  int SetZoom(double zoom);
  double GetZoom() const;
  int GetZoomMode() const { return disp_ ? disp_->zoomMode : 2; }
  void SetZoomMode(int mode);
  // The zoom the context draws with: the fit zoom of its tile in mode 2, 1 in mode 0, else the zoom.
  double EffectiveZoom() const;
  void SetZoomCenterPixels(int32_t x, int32_t y);
  // The image's centre back in the tile's centre.
  void CenterZoom();
  void ClampZoomCenter(QnPoint& p, int32_t w, int32_t h) const;
  void CenterOnVisibleRect();
  QnRect GetVisibleRect() const;
  int ZoomToRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h, bool clip);
  double GetFitZoom(int32_t w, int32_t h) const;
  void PixelFactors(float* fx, float* fy) const;
  int32_t GetScaledFrameWidth() const;
  int32_t GetScaledFrameHeight() const;
  int32_t GetDisplayedWidth() const;
  int32_t GetDisplayedHeight() const;
  QnPoint GetZoomedSize() const;
  QnPoint GetZoomCenterPixels() const;
  QnPoint GetScrollOffset() const;
  bool TileToImage(QnPoint& p) const;
  bool ImageToTile(QnPoint& p) const;

  // Orientation: the presentation state's (else the geometry block's), then the display block's.
  BAorientation BuildOrientationTransform() const;
  void SetGeometryRotation(uint32_t state);
  void SetDisplayTransform(uint32_t state);
  BAorientation GetGeometryRotation() const;
  BAorientation GetDisplayTransform() const;

  // Display flags (the display block's): value 1 shows the view's colour bar.
  void SetDisplayFlag(uint8_t value, bool on);
  uint8_t GetDisplayFlags() const { return disp_ ? disp_->flags : 0; }
  bool SetInterpolation(int method, bool shrink);
  bool SetInterpolationRaw(int value);
  int GetInterpolation() const { return disp_ ? disp_->interpolation : 0; }

  // Window level and LUTs.
  ZVwindowLevel* GetWindowLevel() const { return level_; }
  ZVwindowLevel* GetWindowLevelForChange();
  ZVwindowLevel* SetWindowLevel(ZVwindowLevel* level, CIrc* source, bool widen);
  ZVlutCorrection* GetLutCorrection() const;
  GPobject* GetDisplayLut() const;
  int UpdateSignalLut();
  // "localLut" (LUT_DISP through the signal LUT) for the current signal LUT and palette: false when
  // it cannot be made. Remade only when either changed, and then only over the entries that can differ.
  bool UpdateLocalLut();
  void UpdateDisplayLut();
  void AdjustLutSize();
  int GetPaletteIndex() const { return wl_ ? wl_->GetPaletteIndex() : -1; }
  bool SetPaletteIndex(int index);
  int GetWLMode() const { return wl_ ? wl_->mode : 0; }
  void SetWLMode(int mode);
  bool GetInverseVideo() const;
  void SetInverseVideo(bool on);

  void SetLayoutTemplate(DicomLayoutTemplate* t);
  DicomLayoutTemplate* GetLayoutTemplate() const;

  // Presentation state (shared holder).
  void SetPstateBlock(ZVpstatePtr* holder);
  void SetPresentationState(DCODpresentationState* state);
  DCODpresentationState* GetPresentationState() const { return pstate_ ? pstate_->state : nullptr; }
  // Applies the held state: the window level it gives (out, or null), and with applyGeometry its
  // displayed area (zoom mode and zoom). 1 when a state was applied.
  int ApplyPresentationState(ZVwindowLevel** out, bool applyGeometry);
  // The image model's settings group of the view that shows this context (a copy takes its
  // source's); a context nobody gave one reads a group of its own.
  void UseModelSettings(std::shared_ptr<QnUIconfig::Settings<ZVmodelSettings>> settings);
  const DCODdisplayedArea* GetDisplayedArea() const;
  QnRect DisplayedAreaRect() const;
  // Holds the first state filed for the frame (sharing `other`'s holder when it holds the same one);
  // 1 when the frame has a state.
  int LoadPresentationState(CIrc* other);
  // Drops the held state and what it set: displayed-area zoom, the state's modality LUT.
  void ClearPresentationState();
  // Recomputes the default window level (through the state when one is held).
  void ResetWindowLevel();
  // Applies a display rule to a new context (null: the built-in display): text information,
  // interpolation, overlays, the presentation state, then the window level and LUT correction. Levels
  // and displayed areas equal to `other`'s are shared. flagsOut: 1 when a presentation state applied.
  int ApplyDisplayConfig(const ZVircDisplayRule* rule, CIrc* other, int* flagsOut);
  // Window level and LUT correction of the rule (part of ApplyDisplayConfig).
  void ApplyDisplayConfigWindowLevel(const ZVircDisplayRule* rule, CIrc* other, ZVwindowLevel* fromState);
  void SetLayoutTemplateByName(const std::string& name);
  const std::string& GetTextInfoName() const;

  // Localizer: the context that shows the reference image, the line state, the two planes from the
  // contexts' frames, the scale of the thumbnail, and the drawing of the lines on a tile.
  CIrc* GetLocalizerIrc() const { return geom_ ? geom_->localizer : nullptr; }
  void SetLocalizerIrc(CIrc* context, bool copy);
  ZVlocalizerDisplayInfo* GetLocalizerDisplayInfo() const { return geom_ ? geom_->localizerInfo : nullptr; }
  void SetLocalizerDisplayInfo(ZVlocalizerDisplayInfo* info);
  void UpdateLocalizerOrientations(CIrc* reference, CIrc* localizer);
  void GetLocalizerScale(float* x, float* y) const;
  bool DrawLocalizer(QPainter& painter, int tileX, int tileY, int viewWidth, int viewHeight);
  // The ten labels of the SUV value scale over the tile (geometry flag 2 and mode 5 only).
  bool DrawValueScale(QPainter& painter, int tileX, int tileY) const;

  // annotationFrame: the frame whose annotations a source that owns its annotations hands over (its
  // own frame when null); they go to this context's frame.
  int CopyFrom(CIrc* source, CZVframe* frame, const ZVircCopyOptions& options,
               const GRframeIndex* annotationFrame = nullptr);
  CIrc* Duplicate(CZVframe* frame, const ZVircCopyOptions& options, const GRframeIndex* annotationFrame = nullptr);
  // The context's own annotation manager (flag 4), made on first call.
  CGRmanager* CreateAnnotationManager();
  CGRmanager* GetAnnotationManager() const { return annotations_; }

  void SetModified(bool on) { flags = on ? (flags | Modified) : (flags & ~Modified); }
  bool IsModified() const { return flags & Modified; }
  ZVimageTagParameters* GetTagParameters() const;
  uint8_t flags = Modified;

  // Drawing (ZVircRender.cpp). dib: a GP image of 'L' (0x00RRGGBB) over the DIB's bits; drawn: in the
  // clip rectangle in DIB coordinates, out the rectangle drawn; (x, y) the clip's place in the tile.
  int Render(GPobject* dib, QnRect& drawn, int32_t x, int32_t y, bool fast, int renderFlags);
  int RenderWithLut(GPobject* dib, QnRect& drawn, int32_t x, int32_t y, bool fast, int renderFlags);
  int RenderDirect(GPobject* dib, QnRect& drawn, int32_t x, int32_t y, bool fast, int renderFlags);

 private:
  CIrc() = default;
  int renderCommon(GPobject* dib, QnRect& drawn, int32_t x, int32_t y, bool fast, int renderFlags, bool grey);

  QnRect rect_;
  CZVframe* frame_ = nullptr;
  ZVircExtraParamSeries* series_ = nullptr;
  ZVircExtraParamGeometry* geom_ = nullptr;
  ZVircExtraParamDisp* disp_ = nullptr;
  ZVircExtraParamWL* wl_ = nullptr;
  ZVwindowLevel* level_ = nullptr;
  ZVpstatePtr* pstate_ = nullptr;
  CGRmanager* annotations_ = nullptr;  // owned
  mutable const DCODdisplayedArea* displayedArea_ = nullptr;
  mutable bool displayedAreaLooked_ = false;
  std::shared_ptr<QnUIconfig::Settings<ZVmodelSettings>> modelSettings_;
};

// Render flags.
enum : int { ZV_RENDER_NO_OVERLAYS = 2, ZV_RENDER_OVERLAY_SINGLE_COLOUR = 4 };
// The application's overlay display setting: overlay planes are drawn only while it is on (on until
// the application sets it from its settings).
void ZVsetShowOverlays(bool on);
bool ZVshowOverlays();

class CZVlistIrc : public ZVcounted<CZVlistIrc> {
 public:
  ~CZVlistIrc() { ReleaseAll(); }
  int GetCount() const { return static_cast<int>(items_.size()); }
  CIrc* GetAt(int i) const { return i >= 0 && i < GetCount() ? items_[static_cast<size_t>(i)] : nullptr; }
  CIrc* GetFirstIrc() const;
  int IndexOf(const CIrc* c) const;
  void AddTail(CIrc* c);
  void InsertBefore(int i, CIrc* c);
  void SetAt(int i, CIrc* c);
  // Inserts in the order of the sort criterion; null (nothing inserted) when the frame is already at
  // the head or tail, or met on the walk.
  CIrc* InsertOrdered(CIrc* c, int criterion, int* index);
  void ReleaseAll();

 private:
  std::vector<CIrc*> items_;
};
