/*
 * Supplies the default answers of a tile's context from its frame, and the null-tolerant lookups a
 * block is evaluated with. Records and dataset are reached through the image item of a
 * CQnOriginalFrame, so for other frames those getters return null and what depends on them falls
 * back to false. ZVinfoSource forwards to its context, which it does not own, and adds a table of
 * values by Var id.
 */
#include "ZVinfoSource.h"

#include <algorithm>

#include <cmath>
#include <cstring>

#include "DCdataset.h"
#include "QnOriginalImage.h"
#include "ZVframe.h"
#include "ZVimageItem.h"

namespace {

// The cast gives null both for a null frame and for one of another class, so callers need a single
// test.
const CQnOriginalFrame* original(const CZVframe* f) { return dynamic_cast<const CQnOriginalFrame*>(f); }

ZVimageItem* itemOf(const CZVframe* f) {
  const CQnOriginalFrame* o = original(f);
  return o ? o->GetItem() : nullptr;
}

}  // namespace

CZVimage* ZVinfoContext::GetImage() const {
  CZVframe* f = GetFrame();
  return f ? f->GetImage() : nullptr;
}

void ZVinfoContext::GetZoomedSize(int32_t* width, int32_t* height) const {
  CZVframe* f = GetFrame();
  const double z = GetZoom();
  // Sizes are cut to whole pixels: 512 columns at zoom 0.333 give 170.
  if (width) *width = f ? static_cast<int32_t>(f->GetColumns() * z) : 0;
  if (height) *height = f ? static_cast<int32_t>(f->GetRows() * z) : 0;
}

ZVimageTagParameters* ZVinfoContext::GetTagParameters() const {
  CZVframe* f = GetFrame();
  return f ? f->GetTagParameters() : nullptr;
}

bool ZVinfoContext::HasTagParameters() const {
  CZVframe* f = GetFrame();
  return f && f->HasTagParameters();
}

bool ZVinfoContext::CanTag() const {
  CZVframe* f = GetFrame();
  return f && f->FromObjectRecords();
}

bool ZVinfoContext::IsLossy() const {
  DCrecord* ds = GetDataset();
  if (!ds) return false;
  // The dataset's own statement, Lossy Image Compression "01", is enough; otherwise the transfer
  // syntax flags of the root decide.
  const char* t = DCgetTopText(ds, DCtag(0x0028, 0x2110));
  if (t && std::strncmp(t, "01", 2) == 0) return true;
  DCcontext* root = DCrootContext(ds);
  return root && (root->syntaxFlags & DC_SYNTAX_LOSSY) != 0;
}

int ZVinfoContext::GetSeriesImageCount() const {
  // The count the image number runs up to: the frames when a file holds several (a 10-frame image
  // counts "3/10", not "3/1").
  auto* image = dynamic_cast<CQnOriginalImage*>(GetImage());
  return image ? std::max(static_cast<int>(image->Items().size()), image->GetFrameCount()) : 0;
}

bool ZVinfoContext::GetPetTotalDose(double* dose) const {
  CZVimage* image = GetImage();
  CZVextraInfos* extra = image ? image->GetExtraInfos() : nullptr;
  if (!extra) return false;
  bool found = false;
  const float v = extra->GetFloat(4, &found);
  // Written as !(v >= 0) so that NaN is refused along with negative doses.
  if (!found || !(v >= 0)) return false;
  if (dose) *dose = v;
  return true;
}

_imageOB* ZVinfoContext::GetImageRecord() const {
  ZVimageItem* item = itemOf(GetFrame());
  return item ? item->Record() : nullptr;
}

_studyOB* ZVinfoContext::GetStudyRecord() const {
  ZVimageItem* item = itemOf(GetFrame());
  return item ? item->Study() : nullptr;
}

_patientOB* ZVinfoContext::GetPatientRecord() const {
  ZVimageItem* item = itemOf(GetFrame());
  return item ? item->Patient() : nullptr;
}

DCrecord* ZVinfoContext::GetDataset() const {
  ZVimageItem* item = itemOf(GetFrame());
  return item ? item->Dataset() : nullptr;
}

void ZVinfoContext::GetLocalizerScale(int32_t* width, int32_t* height) const {
  if (width) *width = 1;
  if (height) *height = 1;
}

CZVframe* ZVinfoSource::GetFrame() const { return context_ ? context_->GetFrame() : nullptr; }

// Stricter than the study and patient getters: the frame itself must come from records.
_imageOB* ZVinfoSource::GetImageRecord() const {
  CZVframe* f = GetFrame();
  return f && f->FromObjectRecords() && context_ ? context_->GetImageRecord() : nullptr;
}

_studyOB* ZVinfoSource::GetStudyRecord() const { return context_ ? context_->GetStudyRecord() : nullptr; }
_patientOB* ZVinfoSource::GetPatientRecord() const { return context_ ? context_->GetPatientRecord() : nullptr; }

// The pointer leads into the table, so a later SetValue for the same id changes the text it shows.
const std::string* ZVinfoSource::GetValue(int32_t varId) const {
  auto it = values_.find(varId);
  return it == values_.end() ? nullptr : &it->second;
}
