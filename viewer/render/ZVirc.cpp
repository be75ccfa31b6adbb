/*
 * Keeps the viewing state of one image frame and turns it into lookup tables, sizes and tile
 * positions. A context holds its frame and several reference-counted blocks (series, geometry,
 * display, window/level, presentation state), which contexts may share, so a change through one
 * can show in another. Zoom, scroll and coordinate mapping are computed on demand from tile size,
 * pixel factors, orientation and zoom mode. A presentation state can override orientation,
 * modality LUT, window and displayed area; it is attached first and applied in a second step.
 * Setters mark the context modified, and the signal table is rebuilt when its inputs differ from
 * those of the last build.
 */
#include "ZVirc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "DCODpresentationState.h"
#include "CDIBlayout.h"
#include "DicomLayoutTemplate.h"
#include "GRmanager.h"
#include "GPobject.h"
#include "GPobjectApi.h"
#include "OB.h"
#include "QnOriginalImage.h"
#include "QnUIdibSection.h"
#include "ZVframe.h"
#include "ZVimageItem.h"
#include "ZVlutTable.h"
#include "ZVmodelSettings.h"
#include "ZVsuv.h"
#include "ZVwindowLevel.h"
#include "ZVreferenceLines.h"

#include <QFont>
#include <QPainter>
#include <charconv>
#include <cstdio>

namespace {

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, unlike std::round, which
// would give -3.
int32_t roundHalf(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

// Null for a null frame or one that is not a CQnOriginalFrame; GetDisplayedArea then finds no
// area. The string stays the property of the frame's record.
const char* instanceUidOf(CZVframe* f) {
  auto* of = dynamic_cast<CQnOriginalFrame*>(f);
  return of ? of->GetItem()->Record()->instanceUid : nullptr;
}

}  // namespace

// ---- blocks ----

ZVircExtraParamSeries::~ZVircExtraParamSeries() {
  if (layoutTemplate) layoutTemplate->Release();
}

ZVircExtraParamGeometry::~ZVircExtraParamGeometry() {
  if (localizer) localizer->Release();
  if (localizerInfo) localizerInfo->Release();
}

ZVlocalizerDisplayInfo::~ZVlocalizerDisplayInfo() {
  Reset();
  if (reference) reference->Release();
  if (localizer) localizer->Release();
  if (info) info->Release();
}

// Drops the thumbnail only; the info and both orientations survive.
void ZVlocalizerDisplayInfo::Reset() {
  if (thumbnail) GPfreeObject(thumbnail);
  thumbnail = nullptr;
}

// The values are copied into an object of this block's own, made on first use, so the caller keeps
// its instance and may change or release it. Null removes the stored info.
void ZVlocalizerDisplayInfo::SetInfo(const ZVlocalizerInfo* i) {
  if (!i) {
    if (info) info->Release();
    info = nullptr;
    return;
  }
  if (!info) info = new ZVlocalizerInfo();
  info->CopyFrom(*i);
}

ZVircLutSignalToWL::~ZVircLutSignalToWL() {
  if (level_) level_->Release();
  if (correction_) correction_->Release();
  if (modality_) modality_->Release();
  if (lut_) GPfreeObject(lut_);
}

// The length is taken now, the table made by its first build: every frame of a series has a context,
// and only those drawn need a table.
bool ZVircLutSignalToWL::Allocate(int32_t length) {
  // A length of zero or less is refused with the earlier table and length left as they were.
  if (length <= 0) return false;
  if (lut_) GPfreeObject(lut_);
  lut_ = nullptr;
  length_ = length;
  // Whatever was built before belongs to the old length, so the next Update must fill the table
  // again.
  valid_ = false;
  rampBegin_ = 0;
  rampEnd_ = length;
  return true;
}

// lut_ is set only after both the allocation and the data pointer have been checked, so a non-null
// lut_ means there is storage to write to. A failed attempt leaves it null and is tried again by
// the next Update.
bool ZVircLutSignalToWL::makeTable() {
  if (lut_) return true;
  if (length_ <= 0) return false;
  GPobject* o = GPtempObject(GP_KIND_PARAMETERS, "LUT");
  if (!o) return false;
  if (GPallocate(o, length_, 0, 0, 1, 'C') != 0 || !GPgetData(o)) {
    GPfreeObject(o);
    return false;
  }
  lut_ = o;
  valid_ = false;
  return true;
}

int32_t ZVircLutSignalToWL::GetLength() const { return length_; }

namespace {
// A level with a VOI table on either side counts as different, because the table contents are not
// compared; such a level is refilled at every Update.
bool sameLevel(const ZVwindowLevel* a, const ZVwindowLevel* b) {
  return a && b && a->GetLow() == b->GetLow() && a->GetHigh() == b->GetHigh() && a->GetState() == b->GetState() &&
         a->VoiTable() == nullptr && b->VoiTable() == nullptr;
}
// Two frames without a modality LUT map alike; a table LUT is never taken as unchanged.
bool sameModality(const ZVmodalityLut* a, const ZVmodalityLut* b) {
  // With at least one of them null, the pointers are equal only if both are.
  if (!a || !b) return a == b;
  if (a->GetKind() == 1 || b->GetKind() == 1) return false;
  return a->EqualsLinear(b);
}
}  // namespace

// Returns the cached table when each input matches the copies kept from the last build, and
// otherwise refills it in place. The result still belongs to this object, so the caller must not
// free it. Null means there is no length, no level or no memory.
GPobject* ZVircLutSignalToWL::Update(ZVwindowLevel* level, const ZVlutCorrection* correction,
                                     const ZVmodalityLut* modality, int32_t offset) {
  const int32_t n = GetLength();
  if (n <= 0 || !level || !makeTable()) return nullptr;
  auto* data = static_cast<uint8_t*>(GPgetData(lut_));
  if (!data) return nullptr;
  // The numbers are compared as well as the modified flag: contexts may share a level, and the
  // first one to rebuild clears the flag for the others. A missing correction never matches, so
  // without one the table is filled each time.
  const bool same = valid_ && sameLevel(level, level_) && !level->IsModified() && correction_ && correction &&
                    correction_->HasSameParameters(correction) && correction_->inverse == correction->inverse &&
                    correction_->Table() == nullptr && correction->Table() == nullptr &&
                    sameModality(modality, modality_) && offset == offset_;
  if (same) return lut_;
  level->Fill8(data, n, offset, modality, correction, &rampBegin_, &rampEnd_);
  ++rebuilds_;
  // The key: copies of what the table was built from.
  if (level_) level_->Release();
  // A clone, not a second reference: levels are edited in place, and a kept pointer would later be
  // compared with itself and look unchanged.
  level_ = level->Clone(0);
  if (correction_) correction_->Release();
  correction_ = nullptr;
  if (correction) {
    correction_ = new ZVlutCorrection();
    correction_->CopyFrom(correction);
  }
  if (modality_) modality_->Release();
  modality_ = modality ? modality->Clone() : nullptr;
  offset_ = offset;
  level->ClearModified();
  valid_ = true;
  return lut_;
}

ZVircExtraParamWL::~ZVircExtraParamWL() {
  if (displayLut) GPfreeObject(displayLut);
  if (localLut) GPfreeObject(localLut);
  if (correction) correction->Release();
  if (signal) signal->Release();
}

// Negative indexes are refused, which leaves -1 free as the mark of an unfilled table in
// displayLutIndex.
bool ZVircExtraParamWL::SetPaletteIndex(int index) {
  if (index < 0) return false;
  if (index == paletteIndex) return true;
  paletteIndex = static_cast<int16_t>(index);
  // A block never drawn gets its table when it is (the renderer fills one that is missing or stale).
  if (displayLut) FillFromPalette();
  return true;
}

bool ZVircExtraParamWL::CreateDisplayLut() {
  if (displayLut) return true;
  GPobject* o = GPtempObject(GP_KIND_PARAMETERS, "LUT_DISP");
  if (!o) return false;
  if (GPallocate(o, 256, 0, 0, 1, 'L') != 0 || !GPgetData(o)) {
    GPfreeObject(o);
    return false;
  }
  displayLut = o;
  // The new table has no contents yet; -1 differs from every index SetPaletteIndex accepts, so
  // GetDisplayLut sees it as stale and fills it.
  displayLutIndex = -1;
  return true;
}

// Index 0, an unknown palette and one with fewer than 256 entries all give the grey ramp, so the
// loop never reads past a palette's end.
bool ZVircExtraParamWL::FillFromPalette() {
  if (!displayLut && !CreateDisplayLut()) return false;
  auto* d = static_cast<uint32_t*>(GPgetData(displayLut));
  if (!d) return false;
  const CQnUIdibPalette* pal = paletteIndex > 0 ? CPaletteArray::GetPalette(paletteIndex) : nullptr;
  if (pal && pal->GetEntryCount() >= 256) {
    for (int i = 0; i < 256; ++i) {
      const auto& e = pal->GetEntry(i);
      // Packed as 0x00RRGGBB: red 255, green 128, blue 0 becomes 0xFF8000.
      d[i] = (uint32_t{e.red} << 16) | (uint32_t{e.green} << 8) | e.blue;
    }
  } else {
    // Multiplying by 0x010101 puts the same grey into all three channels: 128 becomes 0x808080.
    for (uint32_t i = 0; i < 256; ++i) d[i] = i * 0x010101u;
  }
  displayLutIndex = paletteIndex;
  return true;
}

// The holder keeps one reference on the state for its whole life and gives it back in the
// destructor. Contexts share the holder, not the state directly. A null state is allowed, so users
// test both the holder and its state.
ZVpstatePtr::ZVpstatePtr(DCODpresentationState* s) : state(s) {
  if (state) state->retain();
}

ZVpstatePtr::~ZVpstatePtr() {
  if (state) state->release();
}

// ---- the context ----

CIrc* CIrc::NewIrc(CZVframe* frame) {
  auto* c = new (std::nothrow) CIrc();
  if (c) c->SetFrame(frame);
  return c;
}

// The annotation manager has this context as its only owner and is deleted outright; the frame and
// the blocks may have other users and lose just one reference.
CIrc::~CIrc() {
  delete annotations_;
  if (frame_) frame_->ReleaseImage();
  if (series_) series_->Release();
  if (geom_) geom_->Release();
  if (disp_) disp_->Release();
  if (wl_) wl_->Release();
  if (level_) level_->Release();
  if (pstate_) pstate_->Release();
}

CZVimage* CIrc::GetImage() const { return frame_ ? frame_->GetImage() : nullptr; }

ZVimageTagParameters* CIrc::GetTagParameters() const { return frame_ ? frame_->GetTagParameters() : nullptr; }

void CIrc::SetFrame(CZVframe* frame) {
  // The new frame is referenced before the old one is released, so setting the same frame again
  // cannot drop its last reference in between.
  if (frame) frame->AddRefImage();
  if (frame_) frame_->ReleaseImage();
  frame_ = frame;
  // The displayed area was looked up by the old frame's UID. It has to be forgotten before
  // PixelFactors runs, which looks it up again for the new frame.
  displayedArea_ = nullptr;
  displayedAreaLooked_ = false;
  if (geom_) PixelFactors(&geom_->zoomX, &geom_->zoomY);
  SetModified(true);
}

void CIrc::CreateSeriesBlock() {
  if (!series_) series_ = new ZVircExtraParamSeries();
}

// An existing block is left untouched, factors included. A new one takes its pixel factors from
// the frame at once, so that scaled sizes are right from the start.
void CIrc::CreateGeometryBlock() {
  if (geom_) return;
  geom_ = new ZVircExtraParamGeometry();
  if (frame_) PixelFactors(&geom_->zoomX, &geom_->zoomY);
}

void CIrc::CreateDisplayBlock() {
  if (!disp_) disp_ = new ZVircExtraParamDisp();
}

void CIrc::SetGeometryBlock(ZVircExtraParamGeometry* b) {
  ZVassign(geom_, b);
  // The factors are computed again for this context's frame and written into the block, so any
  // other context sharing it sees them too.
  if (geom_ && frame_) PixelFactors(&geom_->zoomX, &geom_->zoomY);
}

// Can be called repeatedly: each part is made only if it is missing, and the table is replaced
// only when too short. Returns 1 once correction, signal table and level all exist, which
// UpdateSignalLut relies on; 0 for no frame, a frame without window/level, or a refused length.
int CIrc::InitWLBlock(ZVircExtraParamWL* block) {
  if (!frame_ || !frame_->SupportsWindowLevel()) return 0;
  if (!wl_) wl_ = new ZVircExtraParamWL();
  if (!wl_->correction) {
    wl_->correction = new ZVlutCorrection();
    // MONOCHROME1 shows its lowest values white.
    if (auto* of = dynamic_cast<CQnOriginalFrame*>(frame_)) wl_->correction->inverse = of->GetItem()->PhotometricCode() == 1;
  }
  if (!wl_->signal) wl_->signal = new ZVircLutSignalToWL();
  // The LUT covers the frame's stored range (max - min + 1), whatever the maximum itself.
  const int64_t n = block ? 4097 : int64_t{frame_->GetMaxStoredValue()} - frame_->GetMinStoredValue() + 1;
  if (wl_->signal->GetLength() < n) {
    // Sizes go in steps so that small changes of range need no new table: 200 values take 256
    // entries, 5000 take 65536. Above 65536 the exact count is used, up to 2^24.
    const int32_t len = n <= 256 ? 256 : n <= 4096 ? 4096 : n <= 65536 ? 65536 : static_cast<int32_t>(std::min<int64_t>(n, int64_t{1} << 24));
    if (!wl_->signal->Allocate(len)) return 0;
    if (level_) level_->SetRange(level_->GetLow(), level_->GetHigh());
  }
  // The first level spans the frame's whole value range. SetWindowLevel takes its own reference,
  // so the one from new is given back here.
  if (!level_) {
    auto* w = new ZVwindowLevel();
    w->SetDefaultRange(frame_->GetMinValue(), frame_->GetMaxValue());
    w->ReapplyDefault();
    SetWindowLevel(w, nullptr, true);
    w->Release();
  }
  return 1;
}

// SetFrame leaves the table length alone, so this is the step to take when the frame's stored
// range may have grown. The table never shrinks. Stored values -1024 to 3071 need 3071 + 1024 + 1
// = 4096 entries; one value more moves to 65536. The difference is taken in 64 bits because two
// 32-bit limits can overflow 32.
void CIrc::AdjustLutSize() {
  if (!wl_ || !wl_->signal || !frame_) return;
  const int64_t need = int64_t{frame_->GetMaxStoredValue()} - frame_->GetMinStoredValue() + 1;
  const int32_t len = wl_->signal->GetLength();
  if (len < need) {
    const int32_t grow = need <= 4096 ? 4096 : need <= 65536 ? 65536 : static_cast<int32_t>(std::min<int64_t>(need, 1 << 24));
    if (wl_->signal->Allocate(grow) && level_) level_->SetRange(level_->GetLow(), level_->GetHigh());
  }
}

// The level is shared, not copied. With widen, its default range is extended to take in this
// frame: a default of 0 to 1000 and a frame from -200 to 800 give -200 to 1000. Without it, the
// default range stays as the level brought it.
ZVwindowLevel* CIrc::SetWindowLevel(ZVwindowLevel* level, CIrc*, bool widen) {
  ZVassign(level_, level);
  if (level_ && widen && frame_) {
    float lo, hi;
    level_->GetDefaultRange(&lo, &hi);
    const float flo = frame_->GetMinValue(), fhi = frame_->GetMaxValue();
    if (!level_->HasDefaultRange()) level_->SetDefaultRange(flo, fhi);
    else if (flo < lo || fhi > hi) level_->SetDefaultRange(std::min(lo, flo), std::max(hi, fhi));
  }
  if (level_) level_->SetRange(level_->GetLow(), level_->GetHigh());  // marks it modified
  SetModified(true);
  return level_;
}

// Marks the level modified before handing it out, so the caller's edits reach the table at the
// next UpdateSignalLut. It is the live object, and contexts sharing it are changed as well.
ZVwindowLevel* CIrc::GetWindowLevelForChange() {
  if (level_) level_->SetRange(level_->GetLow(), level_->GetHigh());
  SetModified(true);
  return level_;
}

ZVlutCorrection* CIrc::GetLutCorrection() const { return wl_ ? wl_->correction : nullptr; }
GPobject* CIrc::GetDisplayLut() const {
  // The colour table is made or refilled only when asked for, if it is missing or was filled for
  // another palette index. The call is const for the context but writes to the shared block.
  if (wl_ && (!wl_->displayLut || wl_->displayLutIndex != wl_->paletteIndex)) wl_->FillFromPalette();
  return wl_ ? wl_->displayLut : nullptr;
}

// Needs the parts InitWLBlock makes and returns 0 if one is missing. The frame's lowest stored
// value goes in as the table offset, so frames with different minimums do not reuse each other's
// contents.
int CIrc::UpdateSignalLut() {
  if (!wl_ || !wl_->signal || !level_ || !frame_) return 0;
  return wl_->signal->Update(level_, wl_->correction, frame_->GetModalityLut(), frame_->GetMinStoredValue()) ? 1 : 0;
}

void CIrc::UpdateDisplayLut() {
  if (wl_) wl_->FillFromPalette();
}

bool CIrc::SetPaletteIndex(int index) {
  if (!wl_) return false;
  const bool r = wl_->SetPaletteIndex(index);
  SetModified(true);
  return r;
}

void CIrc::SetWLMode(int mode) {
  if (wl_) wl_->mode = mode;
  SetModified(true);
}

bool CIrc::GetInverseVideo() const { return wl_ && wl_->correction && wl_->correction->inverse; }
void CIrc::SetInverseVideo(bool on) {
  if (!wl_ || !wl_->correction) return;
  wl_->correction->inverse = on;
  SetModified(true);
}

void CIrc::SetLayoutTemplate(DicomLayoutTemplate* t) {
  CreateSeriesBlock();
  if (series_->layoutTemplate != t) ZVassign(series_->layoutTemplate, t);
}
DicomLayoutTemplate* CIrc::GetLayoutTemplate() const { return series_ ? series_->layoutTemplate : nullptr; }

void CIrc::SetRect(const QnRect& r) {
  // An empty rectangle is ignored, so the last usable tile size stays in force for the zoom
  // computations.
  if (r.isEmpty() || r == rect_) return;
  rect_ = r;
  SetModified(true);
}

// ---- zoom and placement ----

int CIrc::SetZoom(double zoom) {
  // Written as !(zoom > 0) so that NaN is refused along with zero and negatives. The display block
  // must exist already; ZoomToRect creates it first for this reason.
  if (!disp_ || !(zoom > 0) || !std::isfinite(zoom)) return 0;
  disp_->zoom = static_cast<float>(zoom);
  SetModified(true);
  return 1;
}

double CIrc::GetZoom() const { return disp_ ? disp_->zoom : 1.0; }

void CIrc::SetZoomMode(int mode) {
  CreateDisplayBlock();
  disp_->zoomMode = mode;
  SetModified(true);
}

// The zoom in use, which need not be the stored one. Mode 0 is one to one, mode 2 fits the current
// tile anew at each call, and the others, including the mode 3 set for true size, use the stored
// value. If nothing can be fitted, 1.0 keeps later divisions by the zoom valid.
double CIrc::EffectiveZoom() const {
  switch (GetZoomMode()) {
    case 0: return 1.0;
    case 2: {
      const double z = GetFitZoom(rect_.width(), rect_.height());
      return z > 0 ? z : 1.0;
    }
    default: return GetZoom();
  }
}

// Stretch factors that make non-square pixels look right. The displayed area's spacing comes
// first, then its aspect ratio, then the frame's own aspect. One factor is always 1 and the other
// at least 1, so an axis is enlarged and never reduced.
void CIrc::PixelFactors(float* fx, float* fy) const {
  float x = 1, y = 1;
  const DCODdisplayedArea* da = GetDisplayedArea();
  bool fromArea = false;
  if (da) {
    if (ZVpixelSpacingIsValid(da->pixelSpacing[0], da->pixelSpacing[1])) {
      x = da->pixelSpacing[0] / da->pixelSpacing[1];
      fromArea = true;
    } else if (da->aspectRatio[0] > 0 && da->aspectRatio[1] > 0) {
      x = static_cast<float>(da->aspectRatio[0]) / static_cast<float>(da->aspectRatio[1]);
      fromArea = true;
    }
    // A ratio below 1 is turned into a stretch of the other axis: spacings 0.3 and 0.6 give x =
    // 0.5, which becomes x = 1, y = 2.
    if (fromArea && x > 0 && x < 1) {
      y = 1 / x;
      x = 1;
    }
  }
  if (!fromArea || x == 0) {
    x = y = 1;
    // An aspect of 1.25 widens x by 1.25; 0.8 gives y = 1.25. Zero or a negative value leaves both
    // at 1.
    const float v = frame_ ? frame_->GetPixelAspect() : 1.0f;
    if (v > 1) x = v;
    else if (v > 0) y = 1 / v;
  }
  if (fx) *fx = x;
  if (fy) *fy = y;
}

// Width along the frame's own columns, before any rotation: 512 columns with a factor of 1.25 give
// 640.
int32_t CIrc::GetScaledFrameWidth() const {
  const float fx = geom_ ? geom_->zoomX : 1.0f;
  return frame_ ? roundHalf(frame_->GetColumns() * static_cast<double>(fx)) : 0;
}
int32_t CIrc::GetScaledFrameHeight() const {
  const float fy = geom_ ? geom_->zoomY : 1.0f;
  return frame_ ? roundHalf(frame_->GetRows() * static_cast<double>(fy)) : 0;
}
// Size as seen on screen at zoom 1: an orientation that swaps the axes takes the other scaled
// side.
int32_t CIrc::GetDisplayedWidth() const {
  return BuildOrientationTransform().swapsAxes() ? GetScaledFrameHeight() : GetScaledFrameWidth();
}
int32_t CIrc::GetDisplayedHeight() const {
  return BuildOrientationTransform().swapsAxes() ? GetScaledFrameWidth() : GetScaledFrameHeight();
}

QnPoint CIrc::GetZoomedSize() const {
  const double z = EffectiveZoom();
  return {roundHalf(GetDisplayedWidth() * z), roundHalf(GetDisplayedHeight() * z)};
}

QnPoint CIrc::GetZoomCenterPixels() const {
  const QnPoint z = GetZoomedSize();
  const float cx = disp_ ? disp_->centerX : 0.5f, cy = disp_ ? disp_->centerY : 0.5f;
  return {roundHalf(cx * static_cast<double>(z.x)), roundHalf(cy * static_cast<double>(z.y))};
}

// Where the zoomed image's top left corner lies in the tile. It is positive when there is a margin
// and negative when the image starts outside: in a tile 800 wide, a centred image gives 200 when
// zoomed to 400 and -400 when zoomed to 1600.
QnPoint CIrc::GetScrollOffset() const {
  // Half sizes in exact arithmetic: an odd image centred in a tile of its own size starts at 0, not -1.
  const QnPoint z = GetZoomedSize();
  const double cx = disp_ ? disp_->centerX : 0.5, cy = disp_ ? disp_->centerY : 0.5;
  return {static_cast<int32_t>(std::floor(rect_.width() / 2.0 - cx * z.x + 0.5)),
          static_cast<int32_t>(std::floor(rect_.height() / 2.0 - cy * z.y + 0.5))};
}

// Takes pixels of the zoomed image but stores a fraction of its size, so the same image point
// stays centred when zoom or tile change later. The zoom must therefore be set before this call.
// An axis of zero size keeps its old fraction.
void CIrc::SetZoomCenterPixels(int32_t x, int32_t y) {
  CreateDisplayBlock();
  const QnPoint z = GetZoomedSize();
  if (z.x > 0) disp_->centerX = static_cast<float>(static_cast<double>(x) / z.x);
  if (z.y > 0) disp_->centerY = static_cast<float>(static_cast<double>(y) / z.y);
  SetModified(true);
}

void CIrc::CenterZoom() {
  CreateDisplayBlock();
  disp_->centerX = disp_->centerY = 0.5f;
  SetModified(true);
}

// Keeps part of the image in view while panning; p is in zoomed pixels. For a tile 400 wide and an
// image of 1000, the centre may run from 0 to 1000. For an image of 100 it may run from -150 to
// 250, which leaves 50 pixels visible at either edge.
void CIrc::ClampZoomCenter(QnPoint& p, int32_t w, int32_t h) const {
  const QnPoint z = GetZoomedSize();
  int32_t ex = z.x < w ? z.x / 2 : w / 2, ey = z.y < h ? z.y / 2 : h / 2;
  // Tiny images would otherwise keep only a few pixels in view; with this at least 8 count.
  ex = std::max(ex, 8);
  ey = std::max(ey, 8);
  const int32_t loX = ex - w / 2, hiX = w / 2 + z.x - ex, loY = ey - h / 2, hiY = h / 2 + z.y - ey;
  if (p.x < loX) p.x = loX;
  else if (p.x >= hiX) p.x = hiX;
  if (p.y < loY) p.y = loY;
  else if (p.y >= hiY) p.y = hiY;
}

// The largest zoom at which the whole image, or the displayed area when one is in force, fits a
// tile of w by h. A 1000 by 500 image in an 800 by 600 tile gives 0.8, limited by the width.
// Returns 0 when a side is empty, which callers must handle.
double CIrc::GetFitZoom(int32_t w, int32_t h) const {
  const QnRect da = DisplayedAreaRect();
  if (disp_ && disp_->displayedAreaFlag && !da.isEmpty()) {
    float fx = 1, fy = 1;
    PixelFactors(&fx, &fy);
    const BAorientation o = BuildOrientationTransform();
    // The displayed area rectangle is already turned to the screen orientation while the factors
    // belong to the frame's axes, so they have to be swapped to match.
    if (o.swapsAxes()) std::swap(fx, fy);
    const int32_t dw = roundHalf(da.width() * static_cast<double>(fx)), dh = roundHalf(da.height() * static_cast<double>(fy));
    if (dw <= 0 || dh <= 0 || w <= 0 || h <= 0) return 0;
    return std::min(static_cast<double>(h) / dh, static_cast<double>(w) / dw);
  }
  const int32_t dw = GetDisplayedWidth(), dh = GetDisplayedHeight();
  if (w <= 0 || h <= 0 || dw <= 0 || dh <= 0) return 0;
  return static_cast<double>(w) / h < static_cast<double>(dw) / dh ? static_cast<double>(w) / dw
                                                                  : static_cast<double>(h) / dh;
}

// Sets the centre fraction to the middle of the displayed area: an area from 100 to 300 on 800
// columns gives 0.25. Without an area the image is centred. The context is not marked modified
// here; ApplyPresentationState does that when it is done.
void CIrc::CenterOnVisibleRect() {
  CreateDisplayBlock();
  const QnRect da = DisplayedAreaRect();
  if (disp_->displayedAreaFlag && !da.isEmpty() && frame_) {
    int32_t c = frame_->GetColumns(), r = frame_->GetRows();
    // Rectangle and size must be in the same orientation before one is divided by the other.
    if (BuildOrientationTransform().swapsAxes()) std::swap(c, r);
    if (c > 0 && r > 0) {
      disp_->centerX = static_cast<float>((da.left + da.right) / 2.0 / c);
      disp_->centerY = static_cast<float>((da.top + da.bottom) / 2.0 / r);
      return;
    }
  }
  disp_->centerX = disp_->centerY = 0.5f;
}

// The part of the image seen through the tile, in oriented pixels at zoom 1. A tile 400 wide at
// zoom 2 with scroll offset -200 shows columns 100 to 300. A displayed area in force is returned
// as it stands, without looking at the tile.
QnRect CIrc::GetVisibleRect() const {
  const QnRect da = DisplayedAreaRect();
  if (disp_ && disp_->displayedAreaFlag && !da.isEmpty()) return da;
  const double z = EffectiveZoom();
  const QnPoint o = GetScrollOffset();
  int32_t l = roundHalf(-o.x / z), t = roundHalf(-o.y / z);
  int32_t r = l + roundHalf(rect_.width() / z), b = t + roundHalf(rect_.height() / z);
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const int32_t dw = GetDisplayedWidth(), dh = GetDisplayedHeight();
  l = std::clamp(l, 0, dw);
  r = std::clamp(r, 0, dw);
  t = std::clamp(t, 0, dh);
  b = std::clamp(b, 0, dh);
  // After clamping, a tile that lies wholly beside the image leaves nothing; one pixel is kept so
  // that callers never get an empty rectangle.
  if (r <= l) r = l + 1;
  if (b <= t) b = t + 1;
  return {l, t, r, b};
}

// Zooms and centres so that the given rectangle, in oriented pixels at zoom 1, fills a tile of w
// by h as far as its shape allows. For 100 to 300 across and 100 to 200 down in an 800 by 600
// tile, the zoom is min(6, 4) = 4 and the centre lies at 800, 600 in zoomed pixels.
int CIrc::ZoomToRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h, bool clip) {
  if (clip) {
    l = std::clamp(l, 0, GetDisplayedWidth());
    r = std::clamp(r, 0, GetDisplayedWidth());
    t = std::clamp(t, 0, GetDisplayedHeight());
    b = std::clamp(b, 0, GetDisplayedHeight());
  }
  // An empty rectangle (or tile) gives no zoom.
  if (r <= l || b <= t || w <= 0 || h <= 0) return 0;
  CreateDisplayBlock();
  const double z = std::min(static_cast<double>(h) / (b - t), static_cast<double>(w) / (r - l));
  // EffectiveZoom ignores the stored zoom in modes 0 and 2, so the mode has to become 1 for it to
  // count. Mode 0 may stay when the result is exactly 1.
  if (disp_->zoomMode == 0 && z != 1.0) disp_->zoomMode = 1;
  else if (disp_->zoomMode == 2) disp_->zoomMode = 1;
  // Zoom first, centre second: SetZoomCenterPixels divides by the zoomed size, which depends on
  // the zoom just set.
  SetZoom(z);
  SetZoomCenterPixels(roundHalf((l + r) / 2.0 * z), roundHalf((t + b) / 2.0 * z));
  return 1;
}

// Converts p in place to unstretched pixels of the oriented image; the orientation itself is not
// undone. With offset 100 and a 400 pixel image zoomed to 800, tile position 300 becomes 100. A
// point outside the image is converted too, and only the return value tells.
bool CIrc::TileToImage(QnPoint& p) const {
  const QnPoint o = GetScrollOffset(), z = GetZoomedSize();
  int32_t x = p.x - o.x, y = p.y - o.y;
  const bool inside = x >= 0 && x < z.x && y >= 0 && y < z.y;
  if (z.x > 0) x = roundHalf(static_cast<double>(GetDisplayedWidth()) * x / z.x);
  if (z.y > 0) y = roundHalf(static_cast<double>(GetDisplayedHeight()) * y / z.y);
  float fx = geom_ ? geom_->zoomX : 1.0f, fy = geom_ ? geom_->zoomY : 1.0f;
  // The factors are stored for the frame's axes, while p is on the turned image.
  if (BuildOrientationTransform().swapsAxes()) std::swap(fx, fy);
  p.x = static_cast<int32_t>(x / fx);
  p.y = static_cast<int32_t>(y / fy);
  return inside;
}

// The way back from TileToImage: with offset 100 and a 400 pixel image zoomed to 800, image
// position 100 becomes tile position 300. Both round to whole pixels, so a round trip need not
// return exactly the starting point.
bool CIrc::ImageToTile(QnPoint& p) const {
  const QnPoint o = GetScrollOffset(), z = GetZoomedSize();
  float fx = geom_ ? geom_->zoomX : 1.0f, fy = geom_ ? geom_->zoomY : 1.0f;
  if (BuildOrientationTransform().swapsAxes()) std::swap(fx, fy);
  const int32_t dw = GetDisplayedWidth(), dh = GetDisplayedHeight();
  int32_t x = static_cast<int32_t>(p.x * fx), y = static_cast<int32_t>(p.y * fy);
  const bool inside = x >= 0 && x < dw && y >= 0 && y < dh;
  if (dw > 0) x = roundHalf(static_cast<double>(x) * z.x / dw);
  if (dh > 0) y = roundHalf(static_cast<double>(y) * z.y / dh);
  p.x = x + o.x;
  p.y = y + o.y;
  return inside;
}

// ---- orientation and interpolation ----

BAorientation CIrc::BuildOrientationTransform() const {
  // The presentation state's orientation replaces that of the geometry block rather than adding to
  // it. The user-side transform of the display block is applied afterwards; the order matters,
  // because a flip and a quarter turn do not commute.
  BAorientation o = pstate_ && pstate_->state ? pstate_->state->orientation : (geom_ ? geom_->orientation : BAorientation());
  if (disp_) o.applyTransform(disp_->orientation.get());
  return o;
}

void CIrc::SetGeometryRotation(uint32_t state) {
  CreateGeometryBlock();
  // An unchanged orientation does not mark the context modified.
  if (geom_->orientation.get() == state) return;
  geom_->orientation.set(state);
  SetModified(true);
}

void CIrc::SetDisplayTransform(uint32_t state) {
  CreateDisplayBlock();
  if (disp_->orientation.get() == state) return;
  disp_->orientation.set(state);
  SetModified(true);
}

BAorientation CIrc::GetGeometryRotation() const { return geom_ ? geom_->orientation : BAorientation(); }
BAorientation CIrc::GetDisplayTransform() const { return disp_ ? disp_->orientation : BAorientation(); }

void CIrc::SetDisplayFlag(uint8_t value, bool on) {
  CreateDisplayBlock();
  // The value is a bit mask and other bits are kept: switching 4 off in flags 6 leaves 2.
  disp_->flags = on ? (disp_->flags | value) : (disp_->flags & ~value);
  SetModified(true);
}

bool CIrc::SetInterpolation(int method, bool shrink) {
  if (method < 0 || method > 7) return false;
  // Method and shrink option share one byte: method 3 with shrink is stored as 0x23.
  return SetInterpolationRaw(method | (shrink ? 0x20 : 0));
}

bool CIrc::SetInterpolationRaw(int value) {
  if (value < 0 || value > 0xFF) return false;
  CreateDisplayBlock();
  if (disp_->interpolation != value) {
    disp_->interpolation = static_cast<uint8_t>(value);
    SetModified(true);
  }
  return true;
}

// ---- presentation state ----

void CIrc::SetPstateBlock(ZVpstatePtr* holder) {
  ZVassign(pstate_, holder);
  // The cached area points into the old state and must not outlive the change of holder.
  displayedArea_ = nullptr;
  displayedAreaLooked_ = false;
  SetModified(true);
}

void CIrc::SetPresentationState(DCODpresentationState* state) {
  auto* h = new ZVpstatePtr(state);
  SetPstateBlock(h);
  // The block now has its own reference, so the one from new is dropped.
  h->Release();
}

// The result is cached, and a separate flag records that the search was made, because null is a
// valid answer and would otherwise be searched for at every call. The key includes frameIndex, yet
// a plain write to it does not reset the cache; set it before SetFrame, as CopyFrom does.
const DCODdisplayedArea* CIrc::GetDisplayedArea() const {
  if (!displayedAreaLooked_) {
    displayedAreaLooked_ = true;
    const char* uid = instanceUidOf(frame_);
    displayedArea_ = (pstate_ && pstate_->state && uid) ? pstate_->state->findDisplayedArea(uid, frameIndex + 1) : nullptr;
  }
  return displayedArea_;
}

// The displayed area in screen orientation but in unstretched frame pixels. Empty when there is no
// area or no frame.
QnRect CIrc::DisplayedAreaRect() const {
  const DCODdisplayedArea* da = GetDisplayedArea();
  if (!da || !frame_) return {};
  BArect r;
  r.p1 = BApoint(da->topLeft[0], da->topLeft[1]);
  r.p2 = BApoint(da->bottomRight[0], da->bottomRight[1]);
  BuildOrientationTransform().transformRectRecord(r, BAsize(frame_->GetColumns(), frame_->GetRows()), true);
  // Turning or flipping can exchange the corners, hence min and max. The state counts pixels from
  // 1 with the last one included, while QnRect starts at 0 and excludes its end: 1 to 512 becomes
  // 0 to 512.
  QnRect q(std::min(r.p1.x, r.p2.x) - 1, std::min(r.p1.y, r.p2.y) - 1, std::max(r.p1.x, r.p2.x), std::max(r.p1.y, r.p2.y));
  return q;
}

// Puts the attached state into effect. On success a non-null out receives a new level that the
// caller must release; with a return of 0 it is not written. With applyGeometry false, zoom,
// centre and pixel spacing stay as they are.
int CIrc::ApplyPresentationState(ZVwindowLevel** out, bool applyGeometry) {
  DCODpresentationState* ps = GetPresentationState();
  auto* of = dynamic_cast<CQnOriginalFrame*>(frame_);
  if (!ps || !of) return 0;
  const char* uid = of->GetItem()->Record()->instanceUid;
  const int32_t number = frameIndex + 1;
  // The modality LUT of the state replaces the frame's.
  if (DCODmodalityLut* m = ps->modalityLut()) {
    ZVmodalityLut* lut = nullptr;
    // A table wins over slope and intercept. A slope of 0 would map all values to one, so it
    // counts as no rescale and the frame keeps its own LUT.
    if (m->lut) {
      lut = new ZVmodalityLut();
      lut->SetTable(m->lut, frame_->GetMinStoredValue(), frame_->GetMaxStoredValue(), frame_->GetTypeLetter());
    } else if (m->slope != 0) {
      lut = new ZVmodalityLut();
      lut->SetRescale(m->slope, m->intercept);
    }
    if (lut) {
      // Bit 1 marks the LUT as coming from a state; ClearPresentationState looks for it before it
      // restores the frame's own.
      lut->flags |= 1;
      frame_->SetModalityLut(lut);
      lut->Release();
    }
  }
  if (out) {
    auto* w = new ZVwindowLevel();
    // Read after the modality LUT was exchanged, so the default range is asked of the frame with
    // the state's LUT in place.
    w->SetDefaultRange(frame_->GetMinValue(), frame_->GetMaxValue());
    w->ReapplyDefault();
    // A valid centre and width are preferred to a VOI table. The state set here, Header or Preset,
    // later tells ApplyDisplayConfigWindowLevel that the window was given explicitly and must win
    // over the rule's preset.
    if (DCODvoiLut* v = ps->findVoiLut(uid, number)) {
      if (v->isValid()) {
        w->SetCenterWidth(v->windowCentre, v->windowWidth);
        w->SetState(ZVwindowLevel::Header);
      } else if (v->lut) {
        w->SetVoiLut(v->lut);
        w->SetState(ZVwindowLevel::Preset);
      }
    }
    *out = w;
  }
  if (applyGeometry) {
    // Makes the PixelFactors call below search for the area again instead of using a remembered
    // answer.
    displayedAreaLooked_ = false;
    DCODdisplayedArea* da = ps->findDisplayedArea(uid, number);
    if (da) {
      CreateDisplayBlock();
      CreateGeometryBlock();
      disp_->displayedAreaFlag = 1;
      PixelFactors(&geom_->zoomX, &geom_->zoomY);
      // A zero means that no factors have been recorded yet; they are written once into the
      // state's own area and then left alone.
      if (da->pixelFactor[0] == 0) {
        da->pixelFactor[0] = geom_->zoomX;
        da->pixelFactor[1] = geom_->zoomY;
      }
      switch (da->sizeMode) {
        // No zoom is stored here: mode 2 derives it from the tile whenever it is needed.
        case DCOD_SIZE_SCALE_TO_FIT: disp_->zoomMode = 2; break;
        case DCOD_SIZE_TRUE_SIZE: {
          // Millimetres per pixel of the image's rows over those of the screen.
          if (!modelSettings_) modelSettings_ = std::make_shared<QnUIconfig::Settings<ZVmodelSettings>>();
          const double spacing = da->pixelSpacing[1], screen = modelSettings_->Get().screenPixelSizeY;
          // Image pixels of 0.5 mm on a screen with 0.25 mm pixels give a zoom of 2. If either
          // size is unknown, mode and zoom stay as they were.
          if (spacing > 0 && screen > 0) {
            disp_->zoomMode = 3;
            disp_->zoom = static_cast<float>(spacing / screen);
          }
          CenterOnVisibleRect();
          break;
        }
        case DCOD_SIZE_MAGNIFY:
          disp_->zoomMode = da->magnification == 1.0f ? 0 : 1;
          if (da->magnification > 0) disp_->zoom = da->magnification;
          CenterOnVisibleRect();
          break;
        default: break;
      }
      // This changes the frame itself; ClearPresentationState undoes it with ResetPixelSpacing.
      of->SetPixelSpacing(da->pixelSpacing[0], da->pixelSpacing[1]);
    }
  }
  SetModified(true);
  return 1;
}

// Handing in settings that are already loaded keeps the true size case from creating an object for
// each context.
void CIrc::UseModelSettings(std::shared_ptr<QnUIconfig::Settings<ZVmodelSettings>> settings) {
  modelSettings_ = std::move(settings);
}

// Attaches the first state in the frame's list without putting it into effect;
// ApplyPresentationState does that. If the other context already holds the same state, its holder
// is shared. Returns 0 and changes nothing when the frame has no state.
int CIrc::LoadPresentationState(CIrc* other) {
  DCODpresentationStateList* list = frame_ ? frame_->FindPresentationState() : nullptr;
  if (!list || list->empty()) return 0;
  DCODpresentationState* first = list->at(0);
  if (other && other->pstate_ && other->pstate_->state == first) {
    SetPstateBlock(other->pstate_);
  } else {
    SetPresentationState(first);
  }
  return 1;
}

void CIrc::ClearPresentationState() {
  if (!pstate_) return;
  // Detached first, so that the PixelFactors call at the end no longer finds the state's area and
  // falls back on the frame's own aspect.
  SetPstateBlock(nullptr);
  // The zoom the displayed area governed goes back to fitting the tile.
  if (disp_ && disp_->displayedAreaFlag) {
    disp_->displayedAreaFlag = 0;
    disp_->zoomMode = 2;
    disp_->zoom = 1.0f;
    disp_->centerX = disp_->centerY = 0.5f;
  }
  if (auto* of = dynamic_cast<CQnOriginalFrame*>(frame_)) {
    of->ResetPixelSpacing();
    // The frame's own modality LUT again.
    if (of->GetModalityLut() && (of->GetModalityLut()->flags & 1)) {
      of->SetModalityLut(nullptr);
      of->UpdateModalityLut();
    }
  }
  if (geom_) PixelFactors(&geom_->zoomX, &geom_->zoomY);
  SetModified(true);
}

// Brings back the window the state defines and leaves zoom and position alone. Does nothing
// without a state.
void CIrc::ResetWindowLevel() {
  ZVwindowLevel* w = nullptr;
  if (!GetPresentationState() || !ApplyPresentationState(&w, false) || !w) return;
  if (level_) {
    // Copied into the existing object instead of replacing it, so contexts that share the level
    // are reset along with this one.
    level_->CopyFrom(w, 0);
    SetWindowLevel(level_, nullptr, true);
  } else {
    SetWindowLevel(w, nullptr, true);
  }
  w->Release();
}

void CIrc::SetLayoutTemplateByName(const std::string& name) {
  CreateSeriesBlock();
  series_->textInfoName = name;
  SetModified(true);
}

const std::string& CIrc::GetTextInfoName() const {
  // A static empty string, so that a reference can be returned even without a series block.
  static const std::string none;
  return series_ ? series_->textInfoName : none;
}

// Applies a display rule, then the attached state, then chooses the window. The order counts: the
// window choice needs to know whether the state supplied one. A null rule skips the layout and
// interpolation part. Bit 1 in flagsOut reports that a state was attached.
int CIrc::ApplyDisplayConfig(const ZVircDisplayRule* rule, CIrc* other, int* flagsOut) {
  if (flagsOut) *flagsOut = 0;
  const ZVircDisplayRule defaults;
  const ZVircDisplayRule& r = rule ? *rule : defaults;
  if (rule) {
    SetLayoutTemplateByName(r.textInfoName);
    SetInterpolationRaw(r.interpolation);
    if (r.ignoreOverlays) flags |= OverlaysOff;
  }
  ZVwindowLevel* fromState = nullptr;
  if (GetPresentationState()) {
    const bool same = other && other != this && other->GetPresentationState() == GetPresentationState() &&
                      other->GetWindowLevel();
    const DCODdisplayedArea* mine = GetDisplayedArea();
    const DCODdisplayedArea* theirs = same ? other->GetDisplayedArea() : nullptr;
    // Areas are compared by content, since each frame may have its own entry in the state. Both
    // lacking one also counts as equal.
    if (same && ((!mine && !theirs) || (mine && theirs && *mine == *theirs))) {
      // The same state on an equal displayed area: its level and geometry are the other's.
      ApplyPresentationState(nullptr, true);
      fromState = other->GetWindowLevel();
      // Balances the Release below, which in the other branch frees the level that
      // ApplyPresentationState created.
      fromState->AddRef();
    } else {
      ApplyPresentationState(&fromState, true);
    }
    if (flagsOut) *flagsOut |= 1;
  }
  ApplyDisplayConfigWindowLevel(rule, other, fromState);
  if (fromState) fromState->Release();
  SetModified(true);
  return 1;
}

// Picks the first window available: an explicit one from the state, the rule's preset, the frame's
// own first window, and last the frame's full value range. Afterwards the rule's LUT correction is
// applied.
void CIrc::ApplyDisplayConfigWindowLevel(const ZVircDisplayRule* rule, CIrc* other, ZVwindowLevel* fromState) {
  if (!frame_ || !frame_->SupportsWindowLevel()) return;
  if (!wl_) InitWLBlock(nullptr);
  ZVwindowLevel* level = nullptr;
  // A window the state gives (centre and width, or a VOI LUT) wins over the rule's preset.
  if (fromState && fromState->GetState() != ZVwindowLevel::Default) {
    level = fromState;
    level->AddRef();
  }
  // A preset with the same name as the default one is not looked up; the choice then goes on to
  // the frame's own window.
  if (!level && rule && !rule->prescale.empty() && rule->prescale != rule->defaultPreset) {
    auto* list = new CZVwindowLevelList("All");
    list->LoadPresets();
    if (ZVwindowLevel* p = list->FindByName(rule->prescale)) {
      level = new ZVwindowLevel();
      // A copy, so that the default range set next and later changes by the user stay out of the
      // preset list.
      level->CopyFrom(p, 0);
      level->SetDefaultRange(frame_->GetMinValue(), frame_->GetMaxValue());
    }
    list->Release();
  }
  if (!level) {
    level = new ZVwindowLevel();
    level->SetDefaultRange(frame_->GetMinValue(), frame_->GetMaxValue());
    level->ReapplyDefault();
    level->SetState(ZVwindowLevel::Default);
    // Without a state's window the frame's own header window first.
    if (CZVwindowLevelList* own = frame_->GetWindowLevelList())
      if (ZVwindowLevel* first = own->GetAt(0)) level->CopyFrom(first, 2);
  }
  // If the other context already shows an equal window, its object is shared instead of the new
  // one, so that windowing one image then moves both. Levels with a VOI table are left out, as
  // their tables are not compared.
  ZVwindowLevel* theirs = other && other != this ? other->GetWindowLevel() : nullptr;
  if (theirs && theirs != level && theirs->GetState() == level->GetState() && theirs->GetLow() == level->GetLow() &&
      theirs->GetHigh() == level->GetHigh() && theirs->VoiTable() == nullptr && level->VoiTable() == nullptr)
    SetWindowLevel(theirs, other, true);
  else
    SetWindowLevel(level, other, true);
  level->Release();
  if (rule && !rule->lutCorrection.empty() && wl_ && wl_->correction) {
    auto* list = new CZVlutCorrectionList();
    if (ZVlutCorrection* c = list->FindByName(rule->lutCorrection)) {
      const bool inverse = wl_->correction->inverse;
      wl_->correction->CopyFrom(c);
      // Two inversions cancel: a correction that inverts, on an image already shown inverse, gives
      // normal video. CopyFrom has overwritten the flag, which is why it was saved before.
      wl_->correction->inverse = wl_->correction->inverse != inverse;
    }
    list->Release();
  }
}

// ---- copies ----

CGRmanager* CIrc::CreateAnnotationManager() {
  if (!annotations_) annotations_ = new CGRmanager();
  // CopyFrom copies annotations only from a context with this flag.
  flags |= OwnAnnotations;
  return annotations_;
}

// Each block is either shared with the source or copied, as the options say; a block the source
// lacks is cleared here, except that window/level is created if the frame supports it. A null
// frame means the source's frame. The tile rectangle is not taken over, so SetRect must follow
// before placement means anything.
int CIrc::CopyFrom(CIrc* s, CZVframe* frame, const ZVircCopyOptions& opt, const GRframeIndex* annotationFrame) {
  if (!s) return 0;
  modelSettings_ = s->modelSettings_;
  flags |= s->flags & (OwnAnnotations | OverlaysOff);
  frameIndex = s->frameIndex;
  frameNumber = s->frameNumber;
  // Comes after frameIndex, which the displayed area lookup uses, and before the blocks, because
  // the window/level part asks this frame for its range.
  SetFrame(frame ? frame : s->frame_);
  delete annotations_;
  annotations_ = nullptr;
  rect_ = QnRect();
  if (!s->series_ || opt.shareSeries) {
    SetSeriesBlock(s->series_);
  } else {
    auto* b = new ZVircExtraParamSeries();
    ZVassign(b->layoutTemplate, s->series_->layoutTemplate);
    b->textInfoName = s->series_->textInfoName;
    SetSeriesBlock(b);
    b->Release();
  }
  if (!s->geom_ || opt.shareGeometry) {
    // Assigned directly: SetGeometryBlock would compute the factors anew from this frame and write
    // them into the source's block.
    ZVassign(geom_, s->geom_);
  } else {
    auto* b = new ZVircExtraParamGeometry();
    b->zoomX = s->geom_->zoomX;
    b->zoomY = s->geom_->zoomY;
    b->orientation = s->geom_->orientation;
    b->flags = s->geom_->flags;
    // Even in a copied block the localizer context itself stays shared. Of the display info only
    // the settings are copied; thumbnail and orientations are not, and UpdateLocalizerOrientations
    // has to supply the latter.
    if (!opt.geometryWithoutLocalizer) {
      ZVassign(b->localizer, s->geom_->localizer);
      if (s->geom_->localizerInfo) {
        b->localizerInfo = new ZVlocalizerDisplayInfo();
        b->localizerInfo->SetInfo(s->geom_->localizerInfo->info);
      }
    }
    ZVassign(geom_, b);
    b->Release();
  }
  if (!s->disp_ || opt.shareDisplay) {
    SetDisplayBlock(s->disp_);
  } else {
    auto* b = new ZVircExtraParamDisp();
    const ZVircExtraParamDisp& d = *s->disp_;
    b->orientation = d.orientation;
    b->interpolation = d.interpolation;
    b->zoomMode = d.zoomMode;
    b->zoom = d.zoom;
    b->centerX = d.centerX;
    b->centerY = d.centerY;
    b->sourceRect = d.sourceRect;
    b->displayedAreaFlag = d.displayedAreaFlag;
    b->flags = d.flags;
    SetDisplayBlock(b);
    b->Release();
  }
  if (s->wl_ || (frame_ && frame_->SupportsWindowLevel())) {
    // The level is shared only if both options ask for it; in any other case this context gets a
    // clone.
    const bool shareLevel = opt.shareWLBlock && opt.shareWindowLevel;
    if (!s->wl_) {
      InitWLBlock(nullptr);
    } else if (opt.shareWLBlock) {
      SetWLBlock(s->wl_);
    } else {
      auto* b = new ZVircExtraParamWL();
      b->paletteIndex = s->wl_->paletteIndex;
      b->mode = s->wl_->mode;
      b->correction = new ZVlutCorrection();
      if (s->wl_->correction) b->correction->CopyFrom(s->wl_->correction);
      b->signal = new ZVircLutSignalToWL();
      // Only the length is taken over. The table itself is made and filled by the first Update.
      b->signal->Allocate(s->wl_->signal ? s->wl_->signal->GetLength() : 4096);
      SetWLBlock(b);
      b->Release();
    }
    if (s->level_) {
      ZVwindowLevel* l = shareLevel ? s->level_ : s->level_->Clone(0);
      if (!shareLevel) {
        SetWindowLevel(l, s, !opt.keepDefaultRange);
        l->Release();
      } else {
        SetWindowLevel(l, s, !opt.keepDefaultRange);
      }
    }
  }
  // The holder is shared whatever the options say; the displayed area is searched for again
  // because this frame may have another one.
  ZVassign(pstate_, s->pstate_);
  displayedArea_ = nullptr;
  displayedAreaLooked_ = false;
  // The source's own annotations of the frame, copied onto this context's frame.
  if ((s->flags & OwnAnnotations) && s->annotations_ && s != this) {
    // Annotations are stored by frame, so those of the source frame are filed under this context's
    // frame. Frame and frame numbers must be set by now, as they form the target index.
    const GRframeIndex from = annotationFrame ? *annotationFrame : ZVframeIndexOf(s);
    const GRframeIndex to = ZVframeIndexOf(this);
    CreateAnnotationManager()->InitFrom(s->annotations_, from, nullptr, &to);
  }
  SetModified(true);
  return 1;
}

// The caller owns the result. A null frame keeps the current one; a failed copy is released and
// null returned.
CIrc* CIrc::Duplicate(CZVframe* frame, const ZVircCopyOptions& options, const GRframeIndex* annotationFrame) {
  CIrc* c = NewIrc(frame ? frame : frame_);
  if (!c) return nullptr;
  if (!c->CopyFrom(this, frame, options, annotationFrame)) {
    c->Release();
    return nullptr;
  }
  return c;
}

// ---- lists ----

CIrc* CZVlistIrc::GetFirstIrc() const {
  // Lists may contain null entries as empty places, so the first one that holds a context is
  // wanted.
  for (CIrc* c : items_)
    if (c) return c;
  return nullptr;
}

int CZVlistIrc::IndexOf(const CIrc* c) const {
  if (!c) return -1;
  auto it = std::find(items_.begin(), items_.end(), c);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void CZVlistIrc::AddTail(CIrc* c) {
  if (c) c->AddRef();
  items_.push_back(c);
}

void CZVlistIrc::InsertBefore(int i, CIrc* c) {
  if (c) c->AddRef();
  // A position outside the list is moved to its nearest end: 9 in a list of three appends.
  i = std::clamp(i, 0, GetCount());
  items_.insert(items_.begin() + i, c);
}

void CZVlistIrc::SetAt(int i, CIrc* c) {
  if (i < 0 || i >= GetCount()) return;
  ZVassign(items_[static_cast<size_t>(i)], c);
}

// Expects a list already sorted by the same criterion. The ends are tried first, so contexts that
// arrive in order need no scan. An equal one goes behind those present. In a list 1, 3, 5, a 4 is
// placed at index 2. Null is returned, and nothing inserted, when an entry with the same frame is
// met on the way.
CIrc* CZVlistIrc::InsertOrdered(CIrc* c, int criterion, int* index) {
  if (index) *index = 0;
  if (!c) return nullptr;
  if (items_.empty()) {
    AddTail(c);
    return c;
  }
  CIrc* head = items_.front();
  if (head && head->GetFrame() == c->GetFrame()) return nullptr;
  if (head && CZVframeCompare(c->GetFrame(), head->GetFrame(), criterion) < 0) {
    InsertBefore(0, c);
    return c;
  }
  CIrc* tail = items_.back();
  if (tail && tail->GetFrame() == c->GetFrame()) return nullptr;
  if (tail && CZVframeCompare(c->GetFrame(), tail->GetFrame(), criterion) >= 0) {
    AddTail(c);
    if (index) *index = GetCount() - 1;
    return c;
  }
  for (int i = 1; i < GetCount(); ++i) {
    CIrc* e = items_[static_cast<size_t>(i)];
    if (e && e->GetFrame() == c->GetFrame()) return nullptr;
    if (e && CZVframeCompare(c->GetFrame(), e->GetFrame(), criterion) < 0) {
      InsertBefore(i, c);
      if (index) *index = i;
      return c;
    }
  }
  AddTail(c);
  if (index) *index = GetCount() - 1;
  return c;
}

void CZVlistIrc::ReleaseAll() {
  for (CIrc* c : items_)
    if (c) c->Release();
  items_.clear();
}

// ---- localizer and value scale ----

void CIrc::SetLocalizerIrc(CIrc* context, bool copy) {
  CreateGeometryBlock();
  if (copy && context) {
    ZVircCopyOptions o;
    // The copy must not bring along a localizer of its own, or localizers would be nested in
    // localizers.
    o.geometryWithoutLocalizer = 1;
    CIrc* c = context->Duplicate(nullptr, o);
    if (geom_->localizer) geom_->localizer->Release();
    // Duplicate returns a reference that the block simply keeps, so there is no further AddRef,
    // unlike the shared case.
    geom_->localizer = c;
  } else {
    ZVassign(geom_->localizer, context);
  }
  SetModified(true);
}

void CIrc::SetLocalizerDisplayInfo(ZVlocalizerDisplayInfo* info) {
  CreateGeometryBlock();
  ZVassign(geom_->localizerInfo, info);
  SetModified(true);
}

// A null argument leaves the matching orientation as it was, so either one can be refreshed alone.
void CIrc::UpdateLocalizerOrientations(CIrc* reference, CIrc* localizer) {
  CreateGeometryBlock();
  if (!geom_->localizerInfo) geom_->localizerInfo = new ZVlocalizerDisplayInfo();
  ZVlocalizerDisplayInfo* d = geom_->localizerInfo;
  if (!d->reference) d->reference = new ZVpatientOrientation();
  if (!d->localizer) d->localizer = new ZVpatientOrientation();
  if (reference) d->reference->SetFromFrame(reference->GetFrame(), reference->frameNumber);
  if (localizer) d->localizer->SetFromFrame(localizer->GetFrame(), localizer->frameNumber);
}

// Shrinks the shorter side so that the longer one keeps a scale of 1: sides of 512 and 256 give x
// = 1 and y = 0.5. Without a localizer and its info both stay at 1.
void CIrc::GetLocalizerScale(float* x, float* y) const {
  float sx = 1, sy = 1;
  CIrc* l = GetLocalizerIrc();
  if (l && geom_->localizerInfo && geom_->localizerInfo->info && l->GetFrame()) {
    const float a = geom_->zoomX * l->GetFrame()->GetColumns(), b = geom_->zoomY * l->GetFrame()->GetRows();
    if (a > 0 && b > 0) {
      if (a > b) sy = b / a;
      else sx = a / b;
    }
  }
  if (x) *x = sx;
  if (y) *y = sy;
}

bool CIrc::DrawLocalizer(QPainter& painter, int tileX, int tileY, int viewWidth, int viewHeight) {
  ZVlocalizerDisplayInfo* d = GetLocalizerDisplayInfo();
  CIrc* l = GetLocalizerIrc();
  if (!d || !d->info || !l || !l->GetFrame() || !frame_) return false;
  // The plane of the localizer image, with its extent in millimetres.
  auto* target = new ZVpatientOrientation();
  target->SetFromFrame(l->GetFrame(), l->frameNumber);
  bool drawn = false;
  // The two bounds go first, so the line of the current frame, drawn last, lies on top of them.
  // The result is true if at least one line was drawn.
  if (d->info->showBounds) {
    if (d->reference) drawn |= ZVdrawReferenceLines(painter, l, tileX, tileY, 2, false, false, target, d->reference, viewWidth, viewHeight);
    if (d->localizer) drawn |= ZVdrawReferenceLines(painter, l, tileX, tileY, 2, false, false, target, d->localizer, viewWidth, viewHeight);
  }
  auto* own = new ZVpatientOrientation();
  own->SetFromFrame(frame_, frameNumber);
  drawn |= ZVdrawReferenceLines(painter, l, tileX, tileY, 1, d->info->showFrameNumber != 0, false, target, own, viewWidth, viewHeight);
  own->Release();
  target->Release();
  return drawn;
}

bool CIrc::DrawValueScale(QPainter& painter, int tileX, int tileY) const {
  if (!geom_ || !(geom_->flags & 2) || GetWLMode() != 5) return false;
  const int W = rect_.width(), H = rect_.height();
  if (W <= 0 || H <= 0) return false;
  // The text height follows the tile but never falls below 10 pixels: 800 by 600 gives min(20, 15)
  // = 15.
  const int e = std::max(std::min(W / 40, H / 40), 10);
  const int step = ZVmodalityLut::SuvBarMaxValue();
  // Labels are 8 % of the width apart. A tile 200 wide leaves 16 pixels for text 10 high, less
  // than twice the height, so only the even labels are drawn.
  const bool everySecond = 8 * W / 100 < 2 * e;
  QFont font("Liberation Sans");
  font.setPixelSize(e);
  painter.save();
  painter.setFont(font);
  for (int i = 1; i <= 10; ++i) {
    if (everySecond && i % 2) continue;
    // Labels start at a tenth of the width: in a tile 800 wide they stand at 80, 144, 208 and so
    // on, 64 apart.
    const int x = tileX + W / 10 + (i - 1) * (8 * W / 10) / 10;
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", i * step / 10.0);
    // snprintf uses the decimal sign of the C locale, which may be a comma; the scale shows a
    // point in any case.
    for (char* p = text; *p; ++p)
      if (*p == ',') *p = '.';
    // Wider than the text and centred on x, so labels of different lengths stay aligned with their
    // position.
    const QRect row(x - 4 * e, tileY + e, 8 * e, e);
    // Black first, then white one pixel up and to the left: the dark edge keeps the label readable
    // on bright and dark parts alike.
    painter.setPen(Qt::black);
    painter.drawText(row, Qt::AlignCenter, QString::fromLatin1(text));
    painter.setPen(Qt::white);
    painter.drawText(row.translated(-1, -1), Qt::AlignCenter, QString::fromLatin1(text));
  }
  painter.restore();
  return true;
}
