/*
 * Builds an image and its frames from a series' image items, then brings value ranges, lookup
 * tables and display objects up to date as pixels arrive. Construction asks for no pixels: they
 * come later through RequestPixels and OnFrameRead, or through LoadNow on the calling thread. A
 * frame's stored value range lives in its item, so ComputeExtrema has to run before GetMinValue
 * and GetMaxValue can reflect the pixels read. The image's own range is only ever widened from
 * those values. The image and each of its frames hold separate references on the items.
 */
#include "QnOriginalImage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "BAresourceText.h"
#include "BGNDpixelReader.h"
#include "DClut.h"
#include "DCODpresentationState.h"
#include "DCdataset.h"
#include "GPframeArena.h"
#include "GPobject.h"
#include "GPobjectApi.h"
#include "OB.h"
#include "QnUIappConfig.h"
#include "ZVimageItem.h"
#include "ZVlutTable.h"
#include "ZVsuv.h"
#include "ZVwindowLevel.h"

namespace {

// The modalities for which readSpacing may fall back on the detector's spacing when neither the
// image nor the series has a valid one.
bool isProjectionModality(const std::string& m) {
  return m == "CR" || m == "DX" || m == "MG" || m == "RF" || m == "XA";
}

std::string modalityOf(const ZVimageItem* item) {
  const _seriesOB* s = item ? item->Series() : nullptr;
  return s ? std::string(s->modality) : std::string();
}

// Seconds of a "hh:mm:ss" (or "hhmmss") time; -1 when it does not read.
int secondsOf(const char* t) {
  // Only digits count and all other characters up to a dot are skipped, so "101530.25" and
  // "10:15:30" both give 36930. Fewer than six digits, or a null text, give -1. The digits are not
  // checked against the range of a clock.
  int d[6], n = 0;
  for (const char* p = t; p && *p && n < 6; ++p) {
    if (*p == '.') break;
    if (*p >= '0' && *p <= '9') d[n++] = *p - '0';
  }
  if (n != 6) return -1;
  return (d[0] * 10 + d[1]) * 3600 + (d[2] * 10 + d[3]) * 60 + d[4] * 10 + d[5];
}

std::string resText(int id, const char* fallback) {
  std::string s = BAresourceText(id);
  return s.empty() ? std::string(fallback) : s;
}

}  // namespace

// ---- frame ----

CQnOriginalFrame::CQnOriginalFrame(CZVimage* owner, ZVimageItem* item, int frameIndex)
    : item_(item), frameIndex_(frameIndex) {
  image_ = owner;
  item_->AddRef();
  item_->RegisterFrame(frameIndex_, this);
  readGeometry();
  readSpacing();
}

// The item is released last because the calls before it still use it, and this may be the
// reference that keeps it alive.
CQnOriginalFrame::~CQnOriginalFrame() {
  FreeGPImage();
  FreeOverlayImage();
  item_->UnregisterFrame(frameIndex_, this);
  item_->Release();
}

// Each value is taken from the per-frame data first and from the image record second. With a
// dataset at hand, the record counts only if the attribute really has its 6 or 3 values; without
// one the record is taken as it stands. Orientation has to be set before position, since the
// position of a later frame is worked out along the orientation's normal.
void CQnOriginalFrame::readGeometry() {
  const _imageOB* im = item_->Record();
  DCrecord* ds = item_->Dataset();
  float o[6], p[3];
  bool hasO = false, hasP = false;
  if (item_->PerFrameOrientation(frameIndex_, o)) {
    hasO = true;
  } else if (ds ? DCgetValueCount(ds, 0x00200037) >= 6 : true) {
    const float v[6] = {im->rowX, im->rowY, im->rowZ, im->columnX, im->columnY, im->columnZ};
    std::copy(v, v + 6, o);
    // Six zeros mean that the record has no orientation; the frame then gets none, and its
    // position is not shifted below.
    hasO = std::any_of(v, v + 6, [](float x) { return x != 0; });
  }
  if (hasO) {
    auto* fo = new ZVframeOrientation(o, o + 3);
    SetOrientation(fo);
    fo->Release();
  }
  if (item_->PerFramePosition(frameIndex_, p)) {
    hasP = true;
  } else if (ds ? DCgetValueCount(ds, 0x00200032) >= 3 : true) {
    p[0] = im->positionX;
    p[1] = im->positionY;
    p[2] = im->positionZ;
    hasP = true;
    // The record has one position for the whole file, so frame i is moved i times the slice
    // spacing along the normal. With a position of (0, 0, 10), a spacing of 2.5 and a normal of
    // (0, 0, 1), frame 4 lands at z = 20. A spacing of 0 leaves every frame at the file's
    // position.
    const float s = GetSpacingBetweenSlices();
    if (item_->FrameCount() > 1 && frameIndex_ < item_->FrameCount() && s != 0 && orientation_) {
      float n[3];
      orientation_->Normal(n);
      for (int k = 0; k < 3; ++k) p[k] = p[k] + static_cast<float>(frameIndex_) * s * n[k];
    }
  }
  if (hasP) SetPosition(p);
}

// Tries the image record, then the series record, then the detector's spacing for projection
// modalities. The first valid pair wins and sets the aspect to x / y. If none is valid, the
// spacing is 1 by 1 and spacingKnown_ stays false, which tells callers that lengths are not in
// real units.
void CQnOriginalFrame::readSpacing() {
  spacingRead_ = true;
  spacingKnown_ = false;
  _imageOB* im = item_->Record();
  auto tryImage = [&] {
    if (ZVpixelSpacingIsValid(im->pixelSpacingX, im->pixelSpacingY)) {
      spacingX_ = im->pixelSpacingX;
      spacingY_ = im->pixelSpacingY;
      aspect_ = spacingX_ / spacingY_;
      spacingKnown_ = true;
    }
    return spacingKnown_;
  };
  if (tryImage()) return;
  const _seriesOB* s = item_->Series();
  if (s && ZVpixelSpacingIsValid(s->pixelSpacingX, s->pixelSpacingY)) {
    spacingX_ = s->pixelSpacingX;
    spacingY_ = s->pixelSpacingY;
    aspect_ = spacingX_ / spacingY_;
    spacingKnown_ = true;
    return;
  }
  // Without a known spacing the aspect comes from the record's ratio, so it need not equal
  // spacingX_ / spacingY_: a ratio of 1 to 2 gives 0.5 while both spacings are 1.
  aspect_ = (im->aspectRatioH > 0 && im->aspectRatioV > 0)
                ? static_cast<float>(im->aspectRatioH) / static_cast<float>(im->aspectRatioV)
                : 1.0f;
  spacingX_ = spacingY_ = 1.0f;
  // Projection images often carry only the detector's spacing.
  DCrecord* ds = item_->Dataset();
  if (isProjectionModality(modalityOf(item_)) && ds && DCgetValueCount(ds, 0x00181164) >= 2) {
    // The detector's spacing is written into the image record and then read back through the usual
    // check. It therefore stays in the record, and later calls for any frame of this item find it
    // there.
    OBimageVaSet(im, 0xE00C, DCgetDoubleAt(ds, 0x00181164, 0, 0), 0xE00D, DCgetDoubleAt(ds, 0x00181164, 1, 0), 0);
    tryImage();
  }
}

int CQnOriginalFrame::GetColumns() { return item_->Columns(); }
int CQnOriginalFrame::GetRows() { return item_->Rows(); }
// Only marks the spacing as unread; the next getter runs readSpacing and replaces the values,
// including any set by SetPixelSpacing.
void CQnOriginalFrame::ResetPixelSpacing() { spacingRead_ = false; }

bool CQnOriginalFrame::SetPixelSpacing(float x, float y) {
  if (!ZVpixelSpacingIsValid(x, y)) return false;
  spacingX_ = x;
  spacingY_ = y;
  aspect_ = x / y;
  // Both flags are needed: with either one clear, IsPixelSpacingKnown would run readSpacing over
  // the values just set.
  spacingRead_ = spacingKnown_ = true;
  return true;
}

float CQnOriginalFrame::GetPixelSpacingX() {
  if (!spacingRead_) readSpacing();
  return spacingX_;
}
float CQnOriginalFrame::GetPixelSpacingY() {
  if (!spacingRead_) readSpacing();
  return spacingY_;
}
float CQnOriginalFrame::GetPixelAspect() {
  if (!spacingRead_) readSpacing();
  return aspect_;
}
bool CQnOriginalFrame::IsPixelSpacingKnown() {
  // An unknown spacing is looked up again on every call, so one that reaches the image or series
  // record later is still found. The other getters read only once.
  if (!spacingRead_ || !spacingKnown_) readSpacing();
  return spacingKnown_;
}

// Looked up once, on the first call, which readGeometry may make during construction. The record's
// value comes first, then the dataset's for NM only; 0 means that there is no spacing.
float CQnOriginalFrame::GetSpacingBetweenSlices() {
  if (betweenRead_) return betweenSlices_;
  betweenRead_ = true;
  float v = 0;
  if (OBimageVaGet(item_->Record(), 0xF80C, &v, 0) == 0) {
    betweenSlices_ = v;
  } else if (modalityOf(item_) == "NM" && item_->Dataset()) {
    betweenSlices_ = static_cast<float>(DCgetDouble(item_->Dataset(), 0x00180088, 0));
  } else {
    betweenSlices_ = 0;
  }
  return betweenSlices_;
}

float CQnOriginalFrame::GetSliceThickness() { return item_->Record()->sliceThickness; }

int32_t CQnOriginalFrame::GetMinStoredValue() {
  int32_t lo = 0;
  item_->GetFrameRange(frameIndex_, &lo, nullptr);
  return lo;
}
int32_t CQnOriginalFrame::GetMaxStoredValue() {
  int32_t hi = 0;
  item_->GetFrameRange(frameIndex_, nullptr, &hi);
  return hi;
}

// Both ends of the stored range go through the LUT because a falling one swaps them: if 0 maps to
// 100 and 50 maps to 50, the minimum is 50 and comes from the upper stored value. GetMaxValue
// mirrors this. Without a LUT the stored value is the result.
float CQnOriginalFrame::GetMinValue() {
  const int32_t lo = GetMinStoredValue(), hi = GetMaxStoredValue();
  if (!modalityLut_) return static_cast<float>(lo);
  return std::min(modalityLut_->Apply(lo), modalityLut_->Apply(hi));
}
float CQnOriginalFrame::GetMaxValue() {
  const int32_t lo = GetMinStoredValue(), hi = GetMaxStoredValue();
  if (!modalityLut_) return static_cast<float>(hi);
  return std::max(modalityLut_->Apply(lo), modalityLut_->Apply(hi));
}

char CQnOriginalFrame::GetTypeLetter() { return item_->TypeLetter(); }
int CQnOriginalFrame::GetLikenessKey() { return item_->PhotometricCode(); }
int CQnOriginalFrame::GetImageNumber() const { return item_->Record()->imageNumber; }
// Colour frames and items without an element type take no window; ComputeExtrema leaves their
// range alone.
bool CQnOriginalFrame::SupportsWindowLevel() { return !item_->IsColour() && item_->TypeLetter() != 0; }

GPobject* CQnOriginalFrame::GetGPImage() {
  GPMemoryManager::ImageStore* store = item_->Store();
  // HasBuffer is asked first because GetFrameBuffer would give a frame without a buffer a zeroed
  // one, and an unread frame would then show as a black image instead of null.
  if (!store || !store->HasBuffer(frameIndex_)) {
    FreeGPImage();
    return nullptr;
  }
  // Rebuilt whenever the store's buffers may have moved.
  if (gpImage_ && gpGeneration_ == store->Generation()) return gpImage_;
  const uint64_t generation = store->Generation();
  void* buffer = store->GetFrameBuffer(frameIndex_);
  if (!buffer) {
    FreeGPImage();
    return nullptr;
  }
  if (!gpImage_) {
    gpImage_ = GPtempObject(GP_KIND_IMAGE, "Frame");
    if (!gpImage_) return nullptr;
    if (GPallocate(gpImage_, GetColumns(), GetRows(), 0, 1, item_->TypeLetter() == 'L' ? 'L' : item_->TypeLetter()) != 0) {
      GPfreeObject(gpImage_);
      gpImage_ = nullptr;
      return nullptr;
    }
  }
  GPattachFrameData(gpImage_, 1, buffer);
  // GetFrameBuffer may itself have remapped: take the generation the pointer belongs to.
  gpGeneration_ = std::max(generation, store->Generation());
  return gpImage_;
}

void CQnOriginalFrame::FreeGPImage() {
  if (gpImage_) {

    GPfreeObject(gpImage_);
  }
  gpImage_ = nullptr;
}

GPobject* CQnOriginalFrame::GetOverlayImage() {
  if (overlay_) return overlay_;
  // A failure below is not remembered, so the next call tries again; only a finished overlay is
  // cached, until FreeOverlayImage.
  if (!item_->HasOverlays() || GetColumns() <= 0 || GetRows() <= 0) return nullptr;
  GPobject* o = GPtempObject(GP_KIND_IMAGE, "Overlay");
  if (!o) return nullptr;
  // The overlay takes one byte per pixel, so the size given to CopyOverlay is columns times rows,
  // 262144 for 512 x 512. The product is formed in 64 bits so that large frames do not overflow.
  if (GPallocate(o, GetColumns(), GetRows(), 0, 1, 'C') != 0 || !GPgetData(o) ||
      !item_->CopyOverlay(frameIndex_, static_cast<uint8_t*>(GPgetData(o)), int64_t{GetColumns()} * GetRows())) {
    GPfreeObject(o);
    return nullptr;
  }
  overlay_ = o;
  return overlay_;
}

void CQnOriginalFrame::FreeOverlayImage() {
  if (overlay_) GPfreeObject(overlay_);
  overlay_ = nullptr;
}

// True while the request waits in the queue and also while it is the one being read. The owner key
// is the one RequestPixels queues under, so the two have to stay the same.
bool CQnOriginalFrame::IsPixelRequestPending() {
  BGNDpixelReader& r = BGNDpixelReader::Instance();
  const intptr_t owner = item_->ReaderKey();
  return r.GetPendingIndex(owner, frameIndex_) >= 0 || r.HasCurrent(owner, frameIndex_);
}

// Built on the first call and kept, even when the answer is null. The names and the default range
// are those of that moment: extrema found later do not reach a list that already exists.
CZVwindowLevelList* CQnOriginalFrame::GetWindowLevelList() {
  if (windowListBuilt_) return windowLevels_;
  windowListBuilt_ = true;
  const _imageOB* im = item_->Record();
  const _voiLutOB* voi = im->voiLut;
  DCdataLut* luts = item_->ReadVoiLutSequence();
  // The three counts may disagree, so the smallest one bounds the loop: a window count of 3 with 2
  // centres and 3 widths gives 2 pairs. A missing array gives none.
  const int pairs = (voi && voi->centres && voi->widths) ? std::min({voi->windowCount, voi->centresLength, voi->widthsLength}) : 0;
  if (pairs <= 0 && !luts) return nullptr;
  auto* list = new CZVwindowLevelList();
  const float lo = GetMinValue(), hi = GetMaxValue();
  int number = 0;
  for (DCdataLut* l = luts; l; l = l->next) {
    ++number;
    auto* w = new ZVwindowLevel();
    w->SetDefaultRange(lo, hi);
    w->SetVoiLut(l);
    w->SetState(ZVwindowLevel::Preset);
    // LUTs without an explanation are numbered by their place in the sequence, counting the named
    // ones too: an unnamed LUT after a named one is number 2.
    if (!l->explanation.empty()) w->SetName(l->explanation);
    else w->SetName(resText(6533, "VOI LUT") + " " + std::to_string(number));
    list->AddHeadRef(w);
    w->Release();
  }
  DCfreeLutList(luts);
  DCrecord* ds = item_->Dataset();
  const bool flagFirst = tag_ && tag_->kind == 1;
  for (int i = 0; i < pairs; ++i) {
    auto* w = new ZVwindowLevel();
    w->SetDefaultRange(lo, hi);
    w->SetCenterWidth(voi->centres[i], voi->widths[i]);
    w->SetState(i == 0 && flagFirst ? ZVwindowLevel::HeaderFirst : ZVwindowLevel::Header);
    const char* explanation = ds ? DCgetTextAt(ds, 0x00281055, i) : nullptr;
    if (explanation && *explanation) {
      w->SetName(explanation);
    } else {
      const std::string t = BAresourceText(6333);
      const std::string wt = ZVwindowLevelFormatValue(voi->widths[i]), ct = ZVwindowLevelFormatValue(voi->centres[i]);
      w->SetName(t.empty() ? "W " + wt + " C " + ct : BAresourceFormat(t, {wt, ct}));
    }
    list->AddHeadRef(w);
    w->Release();
  }
  windowLevels_ = list;
  return windowLevels_;
}

DCODpresentationStateList* CQnOriginalFrame::FindPresentationState() {
  // The index belongs to the image, so a frame in another kind of image has no presentation state,
  // and neither has one whose record lacks an instance UID.
  auto* image = dynamic_cast<CQnOriginalImage*>(image_);
  const DCODpresentationStateListMap* index = image ? image->PresentationStateIndex() : nullptr;
  const _imageOB* record = item_ ? item_->Record() : nullptr;
  if (!index || !record || !record->instanceUid[0]) return nullptr;
  // DICOM frame numbers count from 1.
  return index->findStates(record->instanceUid, frameIndex_ + 1);
}

uint32_t CQnOriginalFrame::GetSortKeyA() { return item_->OrderKey(); }
uint64_t CQnOriginalFrame::GetSortKeyB() {
  // The item's order key fills the high half and the frame index the low half, so frames sort by
  // file first and by frame within it: key 3 and frame 5 give 0x0000000300000005.
  return (uint64_t{item_->OrderKey()} << 32) | static_cast<uint32_t>(frameIndex_);
}

// False does not only mean failure: it is also the answer when the extrema equal the range already
// stored. Callers that need the range read it afterwards instead of relying on the result.
bool CQnOriginalFrame::ComputeExtrema() {
  if (!SupportsWindowLevel()) return false;
  int32_t nlo = 0, nhi = 0;
  // The import's own scan of the frame when it made one, else the image library's extrema.
  if (!item_->GetReadExtrema(frameIndex_, &nlo, &nhi)) {
    double mx = 0, mn = 0;
    if (!GetExtrema(&mx, &mn)) return false;
    // Rounded outwards so that the whole-number range still holds every pixel: extrema of -3.2 and
    // 100.4 become -4 and 101.
    nlo = static_cast<int32_t>(std::floor(mn));
    nhi = static_cast<int32_t>(std::ceil(mx));
  }
  int32_t lo = 0, hi = 0;
  item_->GetFrameRange(frameIndex_, &lo, &hi);
  if (nlo == lo && nhi == hi) return false;
  item_->SetFrameRange(frameIndex_, nlo, nhi);
  // The new range is stored first because the LUT is rebuilt from the item.
  if (modalityLut_ && modalityLut_->GetKind() == 1) UpdateModalityLut();
  return true;
}

// Makes a fresh LUT from the item, then looks through the image's other frames for an equal one
// and uses that instead, so that a long series with one rescale shares a single object. The frame
// itself is skipped because it is already in the image's list when this runs.
void CQnOriginalFrame::UpdateModalityLut() {
  // A presentation state's modality LUT stays until the state is taken off.
  if (modalityLut_ && (modalityLut_->flags & 1)) return;
  auto* lut = new ZVmodalityLut();
  lut->Init(item_);
  lut->LoadTable(item_);
  ZVmodalityLut* use = lut;
  bool differ = false;
  if (image_) {
    for (CZVframe* f : image_->Frames()) {
      if (f == this || !f->GetModalityLut()) continue;
      if (f->GetModalityLut()->EqualsLinear(lut)) {
        use = f->GetModalityLut();
        break;
      }
      differ = true;
    }
  }
  SetModalityLut(use);
  // Drops the reference from creation; when an equal LUT was found, the fresh one is no longer
  // needed.
  lut->Release();
  // The image is marked only when other frames have LUTs and none equals this one. With LUTs A, A,
  // B the third frame sets the mark. Nothing in the image class takes it back.
  if (differ && use == lut)
    if (auto* oi = dynamic_cast<CQnOriginalImage*>(image_)) oi->SetFramesHaveDifferentLuts();
}

int CQnOriginalFrame::LoadNow() {
  const int r = item_->ReadFrameNow(frameIndex_);
  if (r == 0) {
    loaded_ = true;
    ComputeExtrema();
  }
  return r;
}

// ---- image ----

CQnOriginalImage::CQnOriginalImage(const std::vector<ZVimageItem*>& items, const CQnImageBuild& build) {
  // The series' frames share blocks with each other only: closing it frees whole blocks.
  auto arena = std::make_shared<GPMemoryManager::FrameArena>();
  int64_t total = 0;
  for (ZVimageItem* it : items) {
    if (!it) continue;
    it->AddRef();
    // Set before any pixels are requested, since a store's arena has to be in place before its
    // frames get buffers.
    it->SetArena(arena);
    items_.push_back(it);
    total += it->FrameCount();
  }
  // The frame joins the image before its LUT is made, because UpdateModalityLut searches the
  // image's frames for one to share.
  auto make = [this](ZVimageItem* it, int i) {
    auto* f = new CQnOriginalFrame(this, it, i);
    AddFrame(f);
    f->UpdateModalityLut();
  };
  if (build.onlyFrame >= 0) {
    if (!items_.empty() && build.onlyFrame < items_[0]->FrameCount()) make(items_[0], build.onlyFrame);
  } else {
    frames_.reserve(static_cast<size_t>(total));
    const int64_t every = std::max<int64_t>(1, build.progressEvery);
    int64_t made = 0;
    for (ZVimageItem* it : items_) {
      for (int i = 0; i < it->FrameCount() && complete_; ++i) {
        make(it, i);
        // A report follows each full step: with 10000 frames and a step of 4096 they come at 4096
        // and 8192, and the call after the loops adds 10000. Answering false stops the build even
        // if that frame was the last; the answer to the closing report is ignored.
        if (++made % every == 0 && build.progress && !build.progress(made, total)) complete_ = false;
      }
    }
    if (!complete_) {
      // Stopped: nothing half made stays.
      for (auto f = frames_.rbegin(); f != frames_.rend(); ++f) delete *f;
      frames_.clear();
      frames_.shrink_to_fit();
      // The items stay referenced until the destructor, but the units and the value range are not
      // worked out for a stopped image.
      return;
    }
    if (build.progress && made % every != 0) build.progress(made, total);
  }
  ReadExtraInfos();
  for (CZVframe* f : frames_) {
    minValue_ = std::min(minValue_, f->GetMinValue());
    maxValue_ = std::max(maxValue_, f->GetMaxValue());
  }
}

CQnOriginalImage::~CQnOriginalImage() {
  FreeMultiFrameImage();
  for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) delete *it;
  frames_.clear();
  // Comes after the frames are deleted, since their destructors still use the items.
  for (ZVimageItem* it : items_) it->Release();
}

std::string CQnOriginalImage::GetModality() const { return items_.empty() ? std::string() : modalityOf(items_[0]); }

// -1 stands for unknown: no study, no stored value, or one that is zero or negative.
// GetPatientSize follows the same rule.
int CQnOriginalImage::GetPatientWeight() const {
  const _studyOB* s = items_.empty() ? nullptr : items_[0]->Study();
  int32_t w = -1;
  if (!s || OBstudyVaGet(s, 0x1001, &w, 0) != 0) return -1;
  return w > 0 ? w : -1;
}

int CQnOriginalImage::GetPatientSize() const {
  const _studyOB* s = items_.empty() ? nullptr : items_[0]->Study();
  int32_t h = -1;
  if (!s || OBstudyVaGet(s, 0x1000, &h, 0) != 0) return -1;
  return h > 0 ? h : -1;
}

std::string CQnOriginalImage::GetPatientSex() const {
  const _patientOB* p = items_.empty() ? nullptr : items_[0]->Patient();
  return p ? std::string(p->sex) : std::string();
}

// Fills in the units and the modality's extra values once; hasUnits_ turns later calls away. It is
// set only when the modality is known, so an image without items or modality can be asked again.
// The CT branch looks at the first frame's LUT, which is why the constructor calls this after
// making the frames.
void CQnOriginalImage::ReadExtraInfos() {
  if (items_.empty() || hasUnits_) return;
  const std::string m = GetModality();
  if (m.empty()) return;
  const int u = QnUIappConfig::Instance().GetInt(APP_MODALITY_UNITS, 1);
  const _imageOB* im = items_[0]->Record();
  hasUnits_ = true;
  if (m == "CT") {
    // Rescaled values are Hounsfield units; raw ones stay stored values.
    const bool raw = frames_.empty() || !frames_[0]->GetModalityLut() || frames_[0]->GetModalityLut()->GetKind() == 2;
    units_ = {(u == 0 || raw) ? 0 : 1};
  } else if (m == "NM") {
    units_ = {u != 0 ? 2 : 0};
  } else if (m == "MR") {
    auto* mr = new CZVextraImageInfosMR();
    // -1 marks a value that the record does not have.
    float te = -1, tr = -1;
    if (OBimageVaGet(im, 0xF802, &te, 0) != 0) te = -1;
    if (OBimageVaGet(im, 0xF801, &tr, 0) != 0) tr = -1;
    mr->values[0] = te;
    mr->values[1] = tr;
    extra_ = mr;
    units_ = {0};
  } else if (m == "PT") {
    auto* pet = new CZVextraImageInfosPET();
    pet->dose = im->totalDose > 0 ? im->totalDose : -1.0f;
    pet->halfLife = im->halfLife > 0 ? im->halfLife : -1;
    const int t0 = secondsOf(im->radiopharmaceuticalStartTime), t1 = secondsOf(im->acquisitionTime);
    // An acquisition time before the start time is taken to be on the next day: a start at
    // 23:30:00 (84600) and an acquisition at 00:15:00 (900) give 2700 seconds. If either time
    // cannot be read, elapsed keeps its initial value.
    if (t0 >= 0 && t1 >= 0) pet->elapsed = t1 >= t0 ? t1 - t0 : t1 + 86400 - t0;
    extra_ = pet;
    units_.clear();
    if (im->units[0]) {
      pet->units = im->units;
      if (u != 0) {
        const int w = GetPatientWeight();
        if (pet->units == "BQML")
          units_ = (w >= 1 && w <= 599 && pet->dose > 0 && pet->elapsed >= 1 && pet->halfLife >= 1)
                       ? std::vector<int>{5, 3}
                       : std::vector<int>{3};
        else if (pet->units == "GML") units_ = {4};
        else if (pet->units == "CNTS") units_ = {2};
      }
    }
  } else {
    units_ = {0};
  }
}

// Frames already loaded and items without a store are passed over, and a request the reader turns
// down is not counted, so the result can be smaller than the number of frames still missing.
int CQnOriginalImage::RequestPixels(BGNDpixelReader& reader) {
  int n = 0;
  for (CZVframe* f : frames_) {
    auto* of = static_cast<CQnOriginalFrame*>(f);
    if (of->ArePixelsLoaded()) continue;
    ZVimageItem* it = of->GetItem();
    GPMemoryManager::ImageStore* store = it->Store();
    if (!store) continue;
    const _imageOB* im = it->Record();
    const _seriesOB* se = it->Series();
    const _studyOB* st = it->Study();
    if (reader.Request(store, 0, of->GetFrameIndex(), st ? st->studyInstanceUid : "", se ? se->seriesInstanceUid : "",
                       0, im->instanceUid, it, it->ReaderKey()) == 0)
      ++n;
  }
  return n;
}

CQnOriginalFrame* CQnOriginalImage::FindFrame(const ZVimageItem* item, int frameIndex) const {
  // The frame the item registered, when it is this image's (no walk over the series per notice).
  if (CQnOriginalFrame* r = item ? item->FrameAt(frameIndex) : nullptr; r && r->GetImage() == this) return r;
  // Needed when the item's registered frame belongs to another image or there is none; the search
  // then goes by item and index.
  for (CZVframe* f : frames_) {
    auto* of = static_cast<CQnOriginalFrame*>(f);
    if (of->GetItem() == item && of->GetFrameIndex() == frameIndex) return of;
  }
  return nullptr;
}

void CQnOriginalImage::OnFrameRead(ZVimageItem* item, int frameIndex, int status) {
  CQnOriginalFrame* f = FindFrame(item, frameIndex);
  // A notice for a frame that is not in this image is ignored.
  if (!f) return;
  // A failed read clears the mark, so the next RequestPixels asks for the frame again.
  f->SetLoaded(status == 0);
  if (status == 0) {
    f->ComputeExtrema();
    minValue_ = std::min(minValue_, f->GetMinValue());
    maxValue_ = std::max(maxValue_, f->GetMaxValue());
  }
}

void CQnOriginalImage::CancelReads(BGNDpixelReader& reader) {
  for (ZVimageItem* it : items_) reader.CancelOwner(it->ReaderKey());
}

// Goes over the loaded frames only, as the others have no pixel extrema yet. For each one the
// range is recomputed before the LUT and the values that depend on it. The result speaks of the
// image's range alone: a LUT or tag change by itself gives false.
bool CQnOriginalImage::SyncFrameStates() {
  bool changed = false;
  for (CZVframe* f : frames_) {
    auto* of = static_cast<CQnOriginalFrame*>(f);
    if (!of->ArePixelsLoaded()) continue;
    const _voiLutOB* voi = of->GetItem()->Record()->voiLut;
    const bool wl = of->SupportsWindowLevel();
    if (wl && voi && voi->windowCount > 0 && voi->centres && voi->widths)
      of->GetTagParameters()->Set(1, voi->widths[0], static_cast<int>(voi->centres[0]));
    else
      of->GetTagParameters()->Set(1, 0, 0);
    of->ComputeExtrema();
    of->UpdateModalityLut();
    const float lo = of->GetMinValue(), hi = of->GetMaxValue();
    if (lo < minValue_) {
      minValue_ = lo;
      changed = true;
    }
    if (hi > maxValue_) {
      maxValue_ = hi;
      changed = true;
    }
  }
  return changed;
}

bool CQnOriginalImage::GetFrameCombinationFlag() {
  CZVframe* f0 = GetFrame(0);
  // An image without frames answers true here, although GetMultiFrameImage gives null for it.
  if (!f0) return true;
  for (int i = 1; i < GetFrameCount(); ++i) {
    CZVframe* f = GetFrame(i);
    if (f->GetColumns() != f0->GetColumns() || f->GetRows() != f0->GetRows() || f->GetTypeLetter() != f0->GetTypeLetter())
      return false;
  }
  return true;
}

// All frames have to match the first in size and element type and have a buffer now; a single
// unread frame makes the result null. Nothing is cached in that case, so a call after the missing
// reads have finished can succeed.
GPobject* CQnOriginalImage::GetMultiFrameImage() {
  if (multi_) return multi_;
  CZVframe* f0 = GetFrame(0);
  if (!f0) return nullptr;
  const int n = GetFrameCount();
  GPobject* o = GPtempObject(GP_KIND_IMAGE, "Image");
  if (!o) return nullptr;
  if (GPallocate(o, f0->GetColumns(), f0->GetRows(), 0, n, f0->GetTypeLetter()) != 0) {
    GPfreeObject(o);
    return nullptr;
  }
  for (int i = 0; i < n; ++i) {
    CZVframe* f = GetFrame(i);
    GPobject* fi = f->GetGPImage();
    void* data = fi ? GPgetData(fi) : nullptr;
    if (!data || f->GetColumns() != f0->GetColumns() || f->GetRows() != f0->GetRows() ||
        f->GetTypeLetter() != f0->GetTypeLetter()) {

      GPfreeObject(o);
      return nullptr;
    }
    // Frame numbers in a GP object count from 1, so frame 0 of the image is attached as 1.
    GPattachFrameData(o, i + 1, data);
  }
  multi_ = o;
  return multi_;
}

void CQnOriginalImage::FreeMultiFrameImage() {
  if (multi_) {

    GPfreeObject(multi_);
  }
  multi_ = nullptr;
  // The frames' single images are dropped as well; GetGPImage makes each one again when it is next
  // asked for.
  for (CZVframe* f : frames_) f->FreeGPImage();
}
