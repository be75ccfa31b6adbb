/*
 * Implements the queries that name one object and the reference-counted results that carry records
 * through a load. A result built on a record takes references on it when created and gives them
 * back when destroyed, while a retrieve result copies the identifiers and holds no record.
 * Identifiers are found by climbing from the record through series and study to the patient. A
 * list owns one reference to each result added and releases them at its end.
 */
#include "SLquery.h"

#include "DCdataset.h"
#include "OB.h"
#include "SLrecords.h"

SLquery::SLquery(int32_t kind) { SetKind(kind); }

// Kinds 2, 5 and 6 are three different keys for the same study level, so kind 6 yields level 2
// and, through GetObjectType, the study type.
int32_t SLquery::LevelOfKind(int32_t kind) {
  switch (kind) {
    case 1: return 1;
    case 2: case 5: case 6: return 2;
    case 3: return 3;
    case 4: return 4;
    default: return 0;
  }
}

void SLquery::SetKind(int32_t kind) {
  kind_ = kind;
  level_ = LevelOfKind(kind);
}

void SLquery::SetValue(const char* text) { value_ = text ? text : ""; }

void SLquery::Reset() {
  SetKind(0);
  value_.clear();
}

int32_t SLquery::GetObjectType() const {
  switch (level_) {
    case 1: return OB_TYPE_PATIENT;
    case 2: return OB_TYPE_STUDY;
    case 3: return OB_TYPE_SERIES;
    case 4: return OB_TYPE_IMAGE;
    default: return -1;
  }
}

namespace {

// The climb starts only from a series or an image. For other record types the result is null, so
// the patient, study and series getters answer an empty text, even for a patient or study record.
const _seriesOB* seriesOf(const OBheader* record) {
  auto* h = record;
  if (!h) return nullptr;
  if (h->type == OB_TYPE_SERIES) return reinterpret_cast<const _seriesOB*>(h);
  if (OBisImageType(h->type)) return reinterpret_cast<const _imageOB*>(h)->series;
  return nullptr;
}
const _studyOB* studyOf(const OBheader* record) {
  const _seriesOB* s = seriesOf(record);
  return s ? s->study : nullptr;
}
const _patientOB* patientOf(const OBheader* record) {
  const _studyOB* s = studyOf(record);
  return s ? s->patient : nullptr;
}
std::string instanceOf(const OBheader* record) {
  auto* h = record;
  if (!h) return {};
  // Holds 64 characters, the longest UID DICOM allows, and the terminator; the zero fill leaves an
  // empty text if nothing is written.
  char buffer[65] = {0};
  OBrecordGetText(h, 0x2000, buffer, sizeof buffer);
  return buffer;
}

}  // namespace

// The references taken here depend on the record's type, and the destructor branches on the same
// types. A change to one must be matched in the other, or references leak or are freed twice.
SLqueryComplete::SLqueryComplete(OBheader* record) : object_(record) {
  auto* h = record;
  if (!h) return;
  if (OBisImageType(h->type)) {
    SLrefImageChain(SLrecordAs<_imageOB>(h));
  } else if (h->type == OB_TYPE_SERIES) {
    SLrefChain(SLrecordAs<_seriesOB>(h));
  } else {
    DBaddRef(h);
  }
}

SLqueryComplete::~SLqueryComplete() {
  DCdeleteContext(&header_);
  auto* h = object_;
  if (!h) return;
  if (OBisImageType(h->type)) {
    SLreleaseImageChain(SLrecordAs<_imageOB>(h));
  } else if (h->type == OB_TYPE_SERIES) {
    auto* s = reinterpret_cast<_seriesOB*>(h);
    // The study and patient pointers are read before the series is freed, because the series may
    // be gone after that call.
    _studyOB* st = s->study;
    _patientOB* p = st ? st->patient : nullptr;
    OBobjectFree(s);
    if (st) OBobjectFree(st);
    if (p) OBobjectFree(p);
  } else {
    OBobjectFree(h);
  }
}

// The object deletes itself here, so it must have been created with new, and the caller must not
// touch it after a result of 0.
int32_t SLqueryComplete::Release() {
  int32_t n = --refCount_;
  if (n <= 0) delete this;
  return n;
}

void SLqueryComplete::SetHeader(DCcontext* header) {
  // Setting the same header again must not delete it, or the member would point to freed memory.
  if (header_ != header) DCdeleteContext(&header_);
  header_ = header;
}

// Ownership passes to the caller: with the member cleared, the destructor no longer deletes this
// header.
DCcontext* SLqueryComplete::TakeHeader() {
  DCcontext* h = header_;
  header_ = nullptr;
  return h;
}

std::string SLqueryComplete::GetPatientID() const {
  const _patientOB* p = patientOf(object_);
  return p ? p->patientId : "";
}
std::string SLqueryComplete::GetStudyUID() const {
  const _studyOB* s = studyOf(object_);
  return s ? s->studyInstanceUid : "";
}
std::string SLqueryComplete::GetSeriesUID() const {
  const _seriesOB* s = seriesOf(object_);
  return s ? s->seriesInstanceUid : "";
}
std::string SLqueryComplete::GetInstanceUID() const { return instanceOf(object_); }

// The base gets null and therefore takes no reference; the texts are copied, so the image may be
// freed while this result lives on.
SLqueryRetrieve::SLqueryRetrieve(const _imageOB* image) : SLqueryComplete(nullptr) {
  withHeader_ = false;
  const OBheader* record = SLheader(image);
  if (const _patientOB* p = patientOf(record)) patientId_ = p->patientId;
  if (const _studyOB* s = studyOf(record)) studyUid_ = s->studyInstanceUid;
  if (const _seriesOB* s = seriesOf(record)) seriesUid_ = s->seriesInstanceUid;
  instanceUid_ = instanceOf(record);
}

SLqueryCompleteList::SLqueryCompleteList() { results_.reserve(10); }

SLqueryCompleteList::~SLqueryCompleteList() {
  // Gives up the list's own reference only; a result with further references outlives the list.
  for (SLqueryComplete* r : results_) r->Release();
}

int32_t SLqueryCompleteList::Release() {
  int32_t n = --refCount_;
  if (n <= 0) delete this;
  return n;
}

SLqueryCompleteSeries::SLqueryCompleteSeries(const _seriesOB* record) {
  auto* h = SLheader(record);
  // With a null record or another type all texts stay empty.
  if (!h || h->type != OB_TYPE_SERIES) return;
  auto* s = reinterpret_cast<const _seriesOB*>(h);
  // A series without a description is named by its scanning sequence.
  description_ = s->description[0] ? s->description : s->scanningSequence;
  modality_ = s->modality;
  if (const _studyOB* st = s->study) {
    studyUid_ = st->studyInstanceUid;
    accessionNumber_ = st->accessionNumber;
    if (const _patientOB* p = st->patient) {
      patientId_ = p->patientId;
      patientName_ = p->familyName;
    }
  }
}
