/*
 * Turns an OB record into DICOM elements in a DCcontext, then climbs to the records it belongs to,
 * for example from image to series, study and patient. IOwriteObjectToDataset picks a writer by
 * the type in the record's header, and the chain helpers move on to a parent once the record below
 * it has been written without error. The writers send plain fields through tables of tag, field id
 * and value kind, and handle by hand the values that depend on a condition or on order. Results
 * are 0 or -1 and are combined with a bitwise or, so one failure survives later successes. A
 * failed call does not take back elements already written. Character sets met in flagged texts are
 * collected in the caller's mask.
 */
#include "IOobjectEncoder.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DCdataset.h"
#include "DCdictionary.h"
#include "DCiso2022.h"
#include "DCkeyObject.h"
#include "DCtags.h"
#include "DCvalues.h"
#include "OBaccess.h"
#include "OBrecords.h"
#include "OButil.h"

namespace {

namespace T = DCtags;
using P = IOput;

constexpr size_t kTextBuffer = 1024;
// Room for an eight-digit date or a six-digit time and its terminator. IOdicomDateToRecord and
// IOrecordDateToDicom write up to this many bytes, so their callers must supply an output buffer
// at least this large.
constexpr size_t kDateBuffer = 16;

// The kinds the field reader serves.
bool readableType(int32_t type) {
  switch (type) {
    case OB_TYPE_SERIES: case OB_TYPE_TEXT: case OB_TYPE_PATIENT: case OB_TYPE_STUDY:
    case OB_TYPE_DATALIST: case OB_TYPE_EQUIPMENT: case OB_TYPE_MODALITY_LUT: case OB_TYPE_VOI_LUT:
    case OB_TYPE_IMPORT_INFO: case OB_TYPE_RESULTS: case OB_TYPE_INTERPRETATION:
    case OB_TYPE_KEY_IMAGE_NOTE:
      return true;
    default:
      return OBisImageType(type);
  }
}

// Reads the type through OBheader, so a record passed here must begin with that header. Null gives
// 0.
int32_t typeOf(const void* record) { return record ? static_cast<const OBheader*>(record)->type : 0; }

// One field through the getter of the record's kind.
bool readField(const void* record, int32_t id, void* out) {
  // The order of the tests matters: a null record or a kind outside readableType is refused before
  // the getter runs, and out then keeps the value the caller gave it.
  return record && readableType(typeOf(record)) && OBrecordGet(record, id, out) == OB_OK;
}

// The buffer is emptied first, so it holds a valid empty string even when the record is refused.
// The size must be at least 1.
bool readText(const void* record, int32_t id, char* buffer, size_t size) {
  buffer[0] = '\0';
  return record && readableType(typeOf(record)) && OBrecordGetText(record, id, buffer, size) == OB_OK;
}

// IO_APPEND takes the element with the values it already has, which lets several table rows fill
// one multi-valued element. Any other mode goes through DCfindOrCreateElement.
DCelement* target(DCcontext* context, uint32_t tag, int mode) {
  return mode == IO_APPEND ? DCfindOrCreateKeep(context, tag, nullptr) : DCfindOrCreateElement(context, tag);
}

// A float as the double of its shortest decimal text, so that 1.75f is written as 1.75 and 0.1f as
// 0.1 rather than as the binary expansion of the float.
double widen(float f) {
  if (!std::isfinite(f)) return f;
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, f);
  // Preset to the plain conversion, so d has a usable value even if the text were not parsed.
  double d = f;
  std::from_chars(text, r.ptr, d);
  return d;
}

// FLT_MIN is the smallest normal positive float, so zero, denormals and FLT_MIN itself all count
// as zero. NaN also counts as zero because the comparison is false, while an infinity counts as
// non-zero.
bool nonZero(float f) { return std::fabs(f) > FLT_MIN; }

// A float into an element. A decimal-string element gets the float's shortest decimal text, which
// keeps every digit the record holds (a double's default text keeps six).
int addFloat(DCelement* e, float f) {
  if (e->vr == DC_VR_DS && std::isfinite(f)) {
    char text[32];
    // to_chars writes no terminator, so one byte of the buffer is held back for it.
    auto r = std::to_chars(text, text + sizeof text - 1, f);
    *r.ptr = '\0';
    return DCelementAddText(e, text);
  }
  // Reached for elements of another representation and for infinities and NaN, which have no
  // decimal-string form.
  return DCelementAddDouble(e, widen(f));
}

// A text into an element (replace or append), with the type-2 rule for empty texts.
int putTextValue(DCcontext* context, uint32_t tag, const char* text, int mode, int* mask) {
  // An empty text is a success either way. For a type-2 tag it goes on to be added as an empty
  // value; for other tags no element is looked up or created. An empty AccessionNumber is
  // therefore written, and an empty StudyDescription is left out.
  if (!*text && !IOisType2Tag(tag)) return 0;
  DCelement* e = target(context, tag, mode);
  if (!e || DCelementAddText(e, text) != DC_OK) return -1;
  // Bits are added to the mask, never cleared, so one mask can gather the character sets of a
  // whole chain of records. The caller has to initialise it.
  if (mask && *text) *mask |= DCcharacterSetMask(text);
  return 0;
}

// The patient's name without the empty components at the end of each group ("Doe^John^^^" is
// "Doe^John", a name without parts is empty).
std::string trimName(const char* name) {
  std::string out, group;
  // Ends a component group: trailing carets go, and the '=' separator is put back unless this is
  // the last group. Empty groups in the middle keep their separator, so later groups stay in
  // position: "=^^=X^" becomes "==X", while "Doe^^=^^=" first becomes "Doe==" and then "Doe".
  auto flush = [&](bool last) {
    while (!group.empty() && group.back() == '^') group.pop_back();
    out += group;
    group.clear();
    if (!last) out += '=';
  };
  for (const char* p = name; *p; ++p) {
    if (*p == '=') flush(false);
    else group += *p;
  }
  flush(true);
  while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

}  // namespace

// Type 2 in DICOM means that an attribute must be present but may be empty. The text, date and
// time writers ask here what to do with an empty field, so adding a tag makes them write an empty
// element where they wrote none before.
bool IOisType2Tag(uint32_t tag) {
  switch (tag) {
    case T::ImageType: case T::StudyDate: case T::StudyTime: case T::AccessionNumber: case T::Manufacturer:
    case T::ReferringPhysicianName: case T::PatientName: case T::PatientID: case T::PatientBirthDate:
    case T::PatientSex: case T::StudyID: case T::SeriesNumber: case T::InstanceNumber:
      return true;
    default:
      return false;
  }
}

// ---- dates ----

int IOdicomDateToRecord(const char* dicomDate, char* out) {
  if (!dicomDate || !out) return -1;
  out[0] = '\0';
  DCdataVrDA date;
  std::string text(dicomDate);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Trailing padding spaces have been removed by now, and exactly eight characters must remain, so
  // shorter dates and forms with separators are refused. On failure out is already an empty
  // string.
  if (text.size() != 8 || !date.fromString(text.c_str()) || !date.isValid()) return -1;
  char buffer[kDateBuffer];
  if (OBdateFormat(date.getDay(), date.getMonth(), date.getYear(), buffer) != 0) return -1;
  std::snprintf(out, kDateBuffer, "%s", buffer);
  return 0;
}

int IOrecordDateToDicom(const char* recordDate, char* out) {
  if (!recordDate || !out) return -1;
  out[0] = '\0';
  int day, month, year;
  if (OBdateParse(recordDate, &day, &month, &year) != 0) return -1;
  // Zero padding gives the fixed-width DICOM form: day 7, month 3, year 2024 becomes "20240307".
  std::snprintf(out, kDateBuffer, "%04d%02d%02d", year, month, day);
  return 0;
}

// ---- value writers ----

int IOputText(const void* record, int32_t id, DCcontext* context, uint32_t tag, int mode, int* mask) {
  // A failed read returns -1, unlike an empty field, which putTextValue settles by the tag.
  char text[kTextBuffer];
  if (!context || !readText(record, id, text, sizeof text)) return -1;
  return putTextValue(context, tag, text, mode, mask);
}

int IOputConstantText(DCcontext* context, uint32_t tag, const char* text) {
  if (!context || !text) return -1;
  return putTextValue(context, tag, text, IO_REPLACE, nullptr);
}

// Numbers have no empty form here: a stored 0 is written as 0. Callers that want zero to mean "not
// set" test the field first, as writePixelAttributes does for the smallest and largest pixel
// values.
int IOputInt(const void* record, int32_t id, DCcontext* context, uint32_t tag, int mode) {
  int32_t value = 0;
  if (!context || !readField(record, id, &value)) return -1;
  DCelement* e = target(context, tag, mode);
  return e && DCelementAddInt(e, value) == DC_OK ? 0 : -1;
}

int IOputFloat(const void* record, int32_t id, DCcontext* context, uint32_t tag, int mode) {
  float value = 0;
  if (!context || !readField(record, id, &value)) return -1;
  DCelement* e = target(context, tag, mode);
  return e && addFloat(e, value) == DC_OK ? 0 : -1;
}

// The getter hands over a list that this function must release, so after a successful read every
// path runs on to the free at the end instead of returning early. A count of 0 still finds or
// creates the element but adds no value. The count must not exceed the length of the list, which
// is not checked here.
int IOputFloatArray(const void* record, int32_t id, int32_t count, DCcontext* context, uint32_t tag, int mode) {
  float* list = nullptr;
  if (!context || count < 0 || !readField(record, id, &list)) return -1;
  int result = 0;
  if (count > 0 && !list) result = -1;
  // The mode is applied once, before the loop. Looking the element up again in replace mode for
  // every value would not build up a list.
  DCelement* e = result == 0 ? target(context, tag, mode) : nullptr;
  if (result == 0 && !e) result = -1;
  for (int32_t i = 0; result == 0 && i < count; ++i)
    if (addFloat(e, list[i]) != DC_OK) result = -1;
  std::free(list);
  return result;
}

// Three outcomes are kept apart: a field that cannot be read is an error, a text that is not a
// date is skipped with success, and an empty field becomes an empty element for type-2 tags only.
int IOputDate(const void* record, int32_t id, DCcontext* context, uint32_t tag, int mode) {
  char text[kDateBuffer + 16];
  if (!context || !readText(record, id, text, sizeof text)) return -1;
  char dicom[kDateBuffer];
  if (!*text) dicom[0] = '\0';
  else if (IOrecordDateToDicom(text, dicom) != 0) return 0;  // not a date: left out
  if (!*dicom && !IOisType2Tag(tag)) return 0;
  DCelement* e = target(context, tag, mode);
  return e && DCelementAddDate(e, dicom) == DC_OK ? 0 : -1;
}

int IOputTime(const void* record, int32_t id, DCcontext* context, uint32_t tag, int mode) {
  char text[kDateBuffer + 16];
  if (!context || !readText(record, id, text, sizeof text)) return -1;
  char dicom[kDateBuffer] = "";
  if (*text) {
    // Seconds start at -1 to mark them as absent. If the parser leaves them negative, the
    // four-digit form is used: 9:05 gives "0905", while 9:05:07 gives "090507".
    int hours, minutes, seconds = -1;
    if (OBtimeParse(text, &hours, &minutes, &seconds) != 0) return 0;  // not a time: left out
    if (seconds >= 0) std::snprintf(dicom, sizeof dicom, "%02d%02d%02d", hours, minutes, seconds);
    else std::snprintf(dicom, sizeof dicom, "%02d%02d", hours, minutes);
  }
  if (!*dicom && !IOisType2Tag(tag)) return 0;
  DCelement* e = target(context, tag, mode);
  return e && DCelementAddTime(e, dicom) == DC_OK ? 0 : -1;
}

// ---- the tables ----

namespace {

namespace pa = OBid::patient;
namespace st = OBid::study;
namespace se = OBid::series;
namespace im = OBid::image;

// The patient's name is not a row here because it has to be assembled and trimmed first;
// writePatient does that before it uses this table.
const IOattribute kPatient[] = {
    {T::PatientID, pa::patientId, P::Text, IO_REPLACE, IO_CHARSETS},
    {T::PatientBirthDate, pa::birthDate, P::Date},
    {T::PatientSex, pa::sex, P::Text},
};

// The study's rows are split over this table and kStudyIds so that writeStudy can put the
// patient's size and weight between them.
const IOattribute kStudy[] = {
    {T::StudyDate, st::studyDate, P::Date},
    {T::StudyTime, st::studyTime, P::Time},
    {T::AccessionNumber, st::accessionNumber, P::Text, IO_REPLACE, IO_CHARSETS},
    {T::ReferringPhysicianName, st::referringPhysician, P::Text, IO_REPLACE, IO_CHARSETS},
    {T::StudyDescription, st::procedureDesc, P::Text, IO_REPLACE, IO_CHARSETS},
    {T::NameOfPhysiciansReadingStudy, st::readingPhysician, P::Text, IO_REPLACE, IO_CHARSETS},
    {T::RequestingPhysician, st::requestingPhysician, P::Text, IO_REPLACE, IO_CHARSETS},
    {T::RequestingService, st::requestingService, P::Text, IO_REPLACE, IO_CHARSETS},
};

// The occupation field comes from Occupation; it goes back there so that a study round-trips.
const IOattribute kStudyIds[] = {
    {T::Occupation, st::occupation, P::Text, IO_REPLACE, IO_CHARSETS},
    {T::StudyInstanceUID, st::studyInstanceUid, P::Text},
    {T::StudyID, st::studyId, P::Text, IO_REPLACE, IO_CHARSETS},
};

const IOattribute kSeriesDates[] = {
    {T::SeriesDate, se::seriesDate, P::Date},
    {T::SeriesTime, se::seriesTime, P::Time},
};

const IOattribute kSeries[] = {
    {T::Modality, se::modality, P::Text},
    {T::SeriesDescription, se::description, P::Text, IO_REPLACE, IO_CHARSETS},
};

const IOattribute kSeriesRest[] = {
    {T::OperatorsName, se::operatorName, P::Text},
    {T::ProtocolName, se::protocolName, P::Text, IO_REPLACE, IO_CHARSETS},
    {T::PatientPosition, se::patientPosition, P::Text},
    {T::SeriesInstanceUID, se::seriesInstanceUid, P::Text},
    {T::SeriesNumber, se::seriesNumber, P::Int},
    {T::Laterality, se::laterality, P::Text},
};

const IOattribute kImageDates[] = {
    {T::AcquisitionDate, im::acquisitionDate, P::Date},
    {T::ContentDate, im::contentDate, P::Date},
    {T::AcquisitionTime, im::acquisitionTime, P::Time},
    {T::ContentTime, im::contentTime, P::Time},
};

const IOattribute kImageNumbers[] = {
    {T::AcquisitionNumber, im::acquisitionNumber, P::Text},
    {T::InstanceNumber, im::imageNumber, P::Int},
    {T::ImagesInAcquisition, im::imagesInAcquisition, P::Text},
    {T::NumberOfFrames, im::numberOfFrames, P::Int},
};

const IOattribute kPixelShape[] = {
    {T::SamplesPerPixel, im::samplesPerPixel, P::Int},
    {T::PhotometricInterpretation, im::photometric, P::Text},
};

const IOattribute kPixelSize[] = {
    {T::Rows, im::rows, P::Int},
    {T::Columns, im::columns, P::Int},
    {T::SamplesPerPixel, im::samplesPerPixel, P::Int},
};

const IOattribute kPixelSpacing[] = {
    {T::PixelSpacing, im::pixelSpacingY, P::Float, IO_REPLACE},
    {T::PixelSpacing, im::pixelSpacingX, P::Float, IO_APPEND},
};

// The vertical part comes first, as DICOM defines the ratio, and the same replace-then-append
// pattern applies.
const IOattribute kAspectRatio[] = {
    {T::PixelAspectRatio, im::aspectRatioV, P::Int, IO_REPLACE},
    {T::PixelAspectRatio, im::aspectRatioH, P::Int, IO_APPEND},
};

// After Bits Allocated, which the context needs first to lay out the values that follow.
const IOattribute kPixelBits[] = {
    {T::BitsStored, im::bitsStored, P::Int},
    {T::HighBit, im::highBit, P::Int},
    {T::PixelRepresentation, im::pixelRepresentation, P::Int},
};

const IOattribute kMinMax[] = {
    {T::SmallestImagePixelValue, im::smallestPixelValue, P::Int},
    {T::LargestImagePixelValue, im::largestPixelValue, P::Int},
};

// Six values in a fixed order: the direction of the rows as X, Y, Z, then that of the columns. A
// missing or moved row would shift the meaning of the values after it.
const IOattribute kOrientation[] = {
    {T::ImageOrientationPatient, im::rowX, P::Float, IO_REPLACE},
    {T::ImageOrientationPatient, im::rowY, P::Float, IO_APPEND},
    {T::ImageOrientationPatient, im::rowZ, P::Float, IO_APPEND},
    {T::ImageOrientationPatient, im::columnX, P::Float, IO_APPEND},
    {T::ImageOrientationPatient, im::columnY, P::Float, IO_APPEND},
    {T::ImageOrientationPatient, im::columnZ, P::Float, IO_APPEND},
};

const IOattribute kPosition[] = {
    {T::ImagePositionPatient, im::positionX, P::Float, IO_REPLACE},
    {T::ImagePositionPatient, im::positionY, P::Float, IO_APPEND},
    {T::ImagePositionPatient, im::positionZ, P::Float, IO_APPEND},
};

// The field ids belong to the modality LUT record, not to the image, so this table must be used
// with that record.
const IOattribute kRescale[] = {
    {T::RescaleSlope, OBid::modalityLut::slope, P::Float},
    {T::RescaleIntercept, OBid::modalityLut::intercept, P::Float},
};

const IOattribute kSop[] = {
    {T::SOPInstanceUID, im::instanceUid, P::Text},
};

const IOattribute kInterpretation[] = {
    {T::SOPInstanceUID, OBid::interpretation::instanceUid, P::Text},
    {T::InterpretationTypeID, OBid::interpretation::typeId, P::Text},
    {T::InterpretationStatusID, OBid::interpretation::statusId, P::Text},
    {T::InterpretationRecordedDate, OBid::interpretation::recordedDate, P::Date},
    {T::InterpretationRecordedTime, OBid::interpretation::recordedTime, P::Time},
    {T::InterpretationTranscriptionDate, OBid::interpretation::transcriptionDate, P::Date},
    {T::InterpretationTranscriptionTime, OBid::interpretation::transcriptionTime, P::Time},
};

const IOattribute kDatalist[] = {
    {T::PrivateDatalistType, OBid::datalist::listType, P::Text},
    {T::PrivateDatalistVersion, OBid::datalist::version, P::Text},
    {T::PrivateDatalistFormat, OBid::datalist::format, P::Text},
    {T::SOPInstanceUID, OBid::datalist::instanceUid, P::Text},
};

// The row count comes from sizeof, so it follows the table when rows are added. This works only
// while rows names an array and not a pointer.
#define IO_TABLE(name, rows, always) {name, rows, sizeof rows / sizeof rows[0], always}
// The list handed out by IOattributeTables. The last member is false for tables that
// writePixelAttributes writes under a condition. The writers name their row arrays directly, so an
// entry added here is listed but not written until a writer uses it as well.
const IOattributeTable kTables[] = {
    IO_TABLE("patient", kPatient, true),
    IO_TABLE("study", kStudy, true),
    IO_TABLE("studyIds", kStudyIds, true),
    IO_TABLE("seriesDates", kSeriesDates, true),
    IO_TABLE("series", kSeries, true),
    IO_TABLE("seriesRest", kSeriesRest, true),
    IO_TABLE("imageDates", kImageDates, true),
    IO_TABLE("imageNumbers", kImageNumbers, true),
    IO_TABLE("pixelShape", kPixelShape, true),
    IO_TABLE("pixelSize", kPixelSize, true),
    IO_TABLE("pixelBits", kPixelBits, true),
    IO_TABLE("sop", kSop, true),
    IO_TABLE("interpretation", kInterpretation, true),
    IO_TABLE("datalist", kDatalist, true),
    IO_TABLE("pixelSpacing", kPixelSpacing, false),
    IO_TABLE("aspectRatio", kAspectRatio, false),
    IO_TABLE("minMax", kMinMax, false),
    IO_TABLE("orientation", kOrientation, false),
    IO_TABLE("position", kPosition, false),
    IO_TABLE("rescale", kRescale, false),
};
#undef IO_TABLE

}  // namespace

// Runs through all rows even after a failure, so one bad field does not hold back the others, and
// returns -1 if any row failed. Rows are written in table order, which the multi-valued tables
// rely on. The mask is passed on just for text rows flagged with IO_CHARSETS.
int IOputAttributes(const void* record, DCcontext* ctx, const IOattribute* rows, size_t count, int* mask) {
  int r = 0;
  for (size_t i = 0; i < count; ++i) {
    const IOattribute& a = rows[i];
    switch (a.kind) {
      case IOput::Text:
        r |= IOputText(record, a.field, ctx, a.tag, a.mode, a.flags & IO_CHARSETS ? mask : nullptr);
        break;
      case IOput::Date: r |= IOputDate(record, a.field, ctx, a.tag, a.mode); break;
      case IOput::Time: r |= IOputTime(record, a.field, ctx, a.tag, a.mode); break;
      case IOput::Int: r |= IOputInt(record, a.field, ctx, a.tag, a.mode); break;
      case IOput::Float: r |= IOputFloat(record, a.field, ctx, a.tag, a.mode); break;
    }
  }
  return r;
}

const IOattributeTable* IOattributeTables(size_t* count) {
  if (count) *count = std::size(kTables);
  return kTables;
}

// ---- record writers ----

namespace {

// The full name arrives in a buffer that is freed here once the trimmed copy exists. PatientName
// is a type-2 tag, so a name that trims to nothing is still written as an empty element. If the
// name cannot be had, the other patient attributes are written all the same and the result is -1.
int writePatient(_patientOB* p, DCcontext* ctx, int* mask) {
  int r = 0;
  char* name = nullptr;
  if (OBpatientFullNameGet(p, &name, DC_PN_PATTERN) != 0) {
    r = -1;
  } else {
    std::string trimmed = trimName(name);
    std::free(name);
    r |= putTextValue(ctx, T::PatientName, trimmed.c_str(), IO_REPLACE, mask);
  }
  r |= IOputAttributes(p, ctx, kPatient, mask);
  return r;
}

int writeStudy(_studyOB* s, DCcontext* ctx, int* mask) {
  int r = IOputAttributes(s, ctx, kStudy, mask);
  // The record keeps the size in metres and the weight in kilograms, the attributes' own units.
  float size = 0, weight = 0;
  // Zero or a negative number counts as unknown and leaves the attribute out; a field that cannot
  // be read is an error. The same holds for the weight.
  if (!readField(s, st::sizeM, &size)) r = -1;
  else if (size > 0) r |= IOputFloat(s, st::sizeM, ctx, T::PatientSize, IO_REPLACE);
  if (!readField(s, st::weightKg, &weight)) r = -1;
  else if (weight > 0) r |= IOputFloat(s, st::weightKg, ctx, T::PatientWeight, IO_REPLACE);
  r |= IOputAttributes(s, ctx, kStudyIds, mask);
  return r;
}

int writeSeries(_seriesOB* series, DCcontext* ctx, int* mask) {
  int r = IOputAttributes(series, ctx, kSeriesDates, mask);
  char modality[kTextBuffer];
  // An empty modality is set to "OT" in the record itself, so the caller's series is changed. This
  // must come before kSeries is written: Modality is not among the type-2 tags, and an empty one
  // would be left out.
  if (readText(series, se::modality, modality, sizeof modality) && !*modality) {
    if (OBrecordSetText(series, se::modality, "OT") != OB_OK) r = -1;
  }
  r |= IOputAttributes(series, ctx, kSeries, mask);
  // The performing physician is kept in the study record, so a series without a study makes the
  // whole call fail.
  r |= series->study ? IOputText(series->study, st::performingPhysician, ctx, T::PerformingPhysicianName, IO_REPLACE, mask)
                     : -1;
  r |= IOputAttributes(series, ctx, kSeriesRest, mask);
  return r;
}

int writeImageAttributes(_imageOB* image, DCcontext* ctx) {
  int r = IOputAttributes(image, ctx, kImageDates);
  r |= image->series ? IOputText(image->series, se::operatorName, ctx, T::OperatorsName, IO_REPLACE) : -1;
  r |= IOputAttributes(image, ctx, kImageNumbers);
  return r;
}

// For use inside conditions: a failed read sets *r to -1 and returns 0, so the condition sees "not
// set". A success leaves *r alone and cannot hide an earlier error. intField works the same way.
float floatField(const void* record, int32_t id, int* r) {
  float f = 0;
  if (!readField(record, id, &f)) *r = -1;
  return f;
}

int32_t intField(const void* record, int32_t id, int* r) {
  int32_t i = 0;
  if (!readField(record, id, &i)) *r = -1;
  return i;
}

// The order is part of the contract: bits allocated, then the context update, then the other bit
// fields, then the second update, and only then the pixel values. Optional groups are left out
// when their fields hold nothing useful.
int writePixelAttributes(_imageOB* image, DCcontext* ctx) {
  int r = IOputAttributes(image, ctx, kPixelShape);
  // Planar configuration describes how several samples per pixel are arranged, so it is written
  // for 3 samples but not for 1.
  if (intField(image, im::samplesPerPixel, &r) > 1)
    r |= IOputInt(image, im::planarConfiguration, ctx, T::PlanarConfiguration, IO_REPLACE);
  r |= IOputAttributes(image, ctx, kPixelSize);
  // One non-zero spacing is enough to write both values, since the element needs the pair.
  if (nonZero(floatField(image, im::pixelSpacingY, &r)) || nonZero(floatField(image, im::pixelSpacingX, &r)))
    r |= IOputAttributes(image, ctx, kPixelSpacing);
  // Equal parts mean square pixels, which need no ratio: 1 and 1 are left out, 4 and 3 are
  // written.
  if (intField(image, im::aspectRatioV, &r) != intField(image, im::aspectRatioH, &r))
    r |= IOputAttributes(image, ctx, kAspectRatio);
  r |= IOputInt(image, im::bitsAllocated, ctx, T::BitsAllocated, IO_REPLACE);
  if (r == 0 && DCupdateBitsAllocated(ctx) != DC_OK) r = -1;
  r |= IOputAttributes(image, ctx, kPixelBits);
  // In DICOM the smallest and largest pixel values are signed or unsigned according to Pixel
  // Representation, so the context is brought up to date before kMinMax is written. Both updates
  // are skipped once something has failed.
  if (r == 0 && DCupdatePixelRepresentation(ctx) != DC_OK) r = -1;
  if (intField(image, im::smallestPixelValue, &r) != 0 || intField(image, im::largestPixelValue, &r) != 0)
    r |= IOputAttributes(image, ctx, kMinMax);
  // Spacing between slices lives in the MR sub-record; an image without one has none.
  float between = 0;
  if (image->mr && readField(image, OBid::imageMR::spacingBetweenSlices, &between) && nonZero(between))
    r |= IOputFloat(image, OBid::imageMR::spacingBetweenSlices, ctx, T::SpacingBetweenSlices, IO_REPLACE);
  if (nonZero(floatField(image, im::sliceThickness, &r)))
    r |= IOputFloat(image, im::sliceThickness, ctx, T::SliceThickness, IO_REPLACE);
  // An all-zero vector is no direction, so each of the two vectors needs at least one non-zero
  // component. Rows (1,0,0) with columns (0,1,0) pass.
  bool rowSet = nonZero(floatField(image, im::rowX, &r)) || nonZero(floatField(image, im::rowY, &r)) ||
                nonZero(floatField(image, im::rowZ, &r));
  bool columnSet = nonZero(floatField(image, im::columnX, &r)) || nonZero(floatField(image, im::columnY, &r)) ||
                   nonZero(floatField(image, im::columnZ, &r));
  if (rowSet && columnSet) {
    r |= IOputAttributes(image, ctx, kOrientation);
    // The position depends on the orientation test and not on its own values, because (0,0,0) is a
    // valid position. Without an orientation the position is left out too.
    r |= IOputAttributes(image, ctx, kPosition);
  }
  _modalityLutOB* modality = nullptr;
  // A null sub-record means that the image has no such table and is not an error; only a failed
  // read is. A zero slope leaves out both slope and intercept. The VOI table below treats null the
  // same way.
  if (!readField(image, im::modalityLut, &modality)) r = -1;
  else if (modality && nonZero(floatField(modality, OBid::modalityLut::slope, &r)))
    r |= IOputAttributes(modality, ctx, kRescale);
  _voiLutOB* voi = nullptr;
  if (!readField(image, im::voiLut, &voi)) r = -1;
  else if (voi) {
    // One count serves both lists, so centres and widths stay paired by index: the first centre
    // belongs to the first width.
    int32_t count = intField(voi, OBid::voiLut::windowCount, &r);
    if (count > 0) {
      r |= IOputFloatArray(voi, OBid::voiLut::centres, count, ctx, T::WindowCenter, IO_REPLACE);
      r |= IOputFloatArray(voi, OBid::voiLut::widths, count, ctx, T::WindowWidth, IO_REPLACE);
    }
  }
  return r;
}

// The class UID is taken from the import record, and an image without one fails here. The instance
// UID comes from the image itself.
int writeSopAttributes(_imageOB* image, DCcontext* ctx) {
  int r = image->importInfo ? IOputText(image->importInfo, OBid::importInfo::sopClassUid, ctx, T::SOPClassUID, IO_REPLACE)
                            : -1;
  r |= IOputAttributes(image, ctx, kSop);
  return r;
}

// Each stage starts only if the one before succeeded, so a failure in the pixel attributes also
// keeps the SOP identifiers from being written.
int writeImage(_imageOB* image, DCcontext* ctx) {
  int r = writeImageAttributes(image, ctx);
  if (r == 0) r = writePixelAttributes(image, ctx);
  if (r == 0) r = writeSopAttributes(image, ctx);
  return r;
}

// The report attributes are private elements of the maker's dictionary.
void useMakerDictionary(DCcontext* ctx) {
  // Acts only when no private dictionary is selected, so a choice made earlier by the caller
  // stays. The setting remains on the context afterwards. The writers call this before they touch
  // their private elements.
  if (DCgetPrivateDictionary(ctx) == 0) DCsetPrivateDictionary(ctx, 1);
}

int writeText(_textOB* t, DCcontext* ctx, int* mask) {
  useMakerDictionary(ctx);
  int first = IOputText(t, OBid::text::instanceUid, ctx, T::PrivateInterpretationTextInstanceUID, IO_REPLACE);
  first |= IOputText(t, OBid::text::description, ctx, T::PrivateInterpretationDescription, IO_REPLACE, mask);
  int r = first;
  // Keywords need the optional private part of the record and are skipped if the UID or the
  // description failed. The format name below is attempted in any case.
  if (t->privateData && first == 0) {
    DCelement* e = DCfindOrCreateElement(ctx, T::PrivateInterpretationKeyword);
    if (!e) r = -1;
    for (int i = 0; e && i < 10; ++i) {
      char keyword[sizeof t->privateData->keywords[0]];
      // The keyword is copied and its last byte forced to zero, so a slot filled to its full size
      // still ends as a string, at the cost of its last character.
      std::memcpy(keyword, t->privateData->keywords[i], sizeof keyword);
      keyword[sizeof keyword - 1] = '\0';
      if (DCelementAddText(e, keyword) != DC_OK) {
        r = -1;
        break;
      }
    }
  }
  r |= IOputText(t, OBid::text::formatName, ctx, T::PrivateInterpretationFormat, IO_REPLACE);
  return r;
}

int writeInterpretation(_interpretationOB* in, DCcontext* ctx) {
  int r = IOputConstantText(ctx, T::SOPClassUID, "1.2.999.7.41.1.5.1");
  r |= IOputAttributes(in, ctx, kInterpretation);
  return r;
}

int writeResults(_resultsOB* re, DCcontext* ctx) {
  useMakerDictionary(ctx);
  return IOputText(re, OBid::results::instanceUid, ctx, T::PrivateResultsInstanceUID, IO_REPLACE);
}

int writeDatalist(_datalistOB* d, DCcontext* ctx) {
  useMakerDictionary(ctx);
  int r = IOputAttributes(d, ctx, kDatalist);
  // DCnewElement takes group and element separately, so the 32-bit tag is split into its upper and
  // lower halves: 0x00100020 gives 0x0010 and 0x0020.
  DCelement* tags = DCnewElement(ctx, T::PrivateDatalistTag >> 16, T::PrivateDatalistTag & 0xFFFF);
  DCelement* values = DCnewElement(ctx, T::PrivateDatalistTagValue >> 16, T::PrivateDatalistTagValue & 0xFFFF);
  for (int i = 0; tags && values && i < 10; ++i) {
    char tag[sizeof d->tags[0]], value[sizeof d->tagValues[0]];
    std::memcpy(tag, d->tags[i], sizeof tag);
    tag[sizeof tag - 1] = '\0';
    std::memcpy(value, d->tagValues[i], sizeof value);
    value[sizeof value - 1] = '\0';
    // The two elements are parallel lists, where the nth tag belongs to the nth value. An empty
    // slot is written as a single space in either list so that it still takes up its place.
    if (DCelementAddText(tags, *tag ? tag : " ") != DC_OK) break;
    if (DCelementAddText(values, *value ? value : " ") != DC_OK) break;
  }
  return r;
}

// The study's own attributes come first, then the patient's. A study without a patient is complete
// as it is and returns success.
int writeStudyChain(_studyOB* s, DCcontext* ctx, int* mask) {
  int r = writeStudy(s, ctx, mask);
  if (r == 0 && s->patient) r = writePatient(s->patient, ctx, mask);
  return r;
}

int writeSeriesChain(_seriesOB* se, DCcontext* ctx, int* mask) {
  int r = writeSeries(se, ctx, mask);
  if (r == 0 && se->study) r = writeStudyChain(se->study, ctx, mask);
  return r;
}

}  // namespace

// The result starts at -1, so a record type without a branch here is reported as a failure. Image
// attributes are written without the mask; for an image it is filled from the series, study and
// patient.
int IOwriteObjectToDataset(void* record, DCcontext* ctx, int* mask) {
  if (!record || !ctx) return -1;
  int32_t type = typeOf(record);
  int r = -1;
  if (OBisImageType(type)) {
    auto* im = static_cast<_imageOB*>(record);
    r = writeImage(im, ctx);
    if (r == 0 && im->series) r = writeSeriesChain(im->series, ctx, mask);
  } else if (type == OB_TYPE_SERIES) {
    r = writeSeriesChain(static_cast<_seriesOB*>(record), ctx, mask);
  } else if (type == OB_TYPE_STUDY) {
    r = writeStudyChain(static_cast<_studyOB*>(record), ctx, mask);
  } else if (type == OB_TYPE_PATIENT) {
    r = writePatient(static_cast<_patientOB*>(record), ctx, mask);
  } else if (type == OB_TYPE_TEXT) {
    auto* t = static_cast<_textOB*>(record);
    r = writeText(t, ctx, mask);
    // A text climbs two separate paths: first to its interpretation and that record's results,
    // then to its study. Missing links are skipped, but an error on the first path stops the
    // second.
    if (r == 0 && t->interpretation) {
      r = writeInterpretation(t->interpretation, ctx);
      if (r == 0 && t->interpretation->results) r = writeResults(t->interpretation->results, ctx);
    }
    if (r == 0 && t->study) r = writeStudyChain(t->study, ctx, mask);
  } else if (type == OB_TYPE_KEY_IMAGE_NOTE) {
    auto* note = static_cast<_keyImageNoteOB*>(record);
    r = IOmakeKeyObjectDocument(note, ctx);
    if (r == 0 && note->series) r = writeSeriesChain(note->series, ctx, mask);
  } else if (type == OB_TYPE_DATALIST) {
    auto* d = static_cast<_datalistOB*>(record);
    r = writeDatalist(d, ctx);
    if (r == 0 && d->study) r = writeStudyChain(d->study, ctx, mask);
  }
  return r == 0 ? 0 : -1;
}

int DCODencodeObject(void* record, DCcontext* context, int* mask) {
  return IOwriteObjectToDataset(record, context, mask) == 0 ? 0 : -1;
}
