// Which attribute of a decoded dataset lands in which field of which record.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "DCODdecoder.h"
#include "DCdataset.h"
#include "DCread.h"
#include "DCsyntax.h"
#include "DCtags.h"
#include "OB.h"

namespace {

namespace T = DCtags;
using C = DCODcopy;

// ---------------------------------------------------------------- the tables

// Image attributes up to Bits Allocated; Bits Stored and High Bit default to what those give.
const DCODattribute kImage[] = {
    {T::AcquisitionDate, OBid::image::acquisitionDate, C::Date},
    {T::ContentDate, OBid::image::contentDate, C::Date},
    {T::AcquisitionTime, OBid::image::acquisitionTime, C::Time},
    {T::ContentTime, OBid::image::contentTime, C::Time},
    {T::AcquisitionNumber, OBid::image::acquisitionNumber, C::Text},
    {T::InstanceNumber, OBid::image::imageNumber, C::Int, 1},
    {T::ImagesInAcquisition, OBid::image::imagesInAcquisition, C::Text},
    {T::PhotometricInterpretation, OBid::image::photometric, C::Text},
    {T::PlanarConfiguration, OBid::image::planarConfiguration, C::Int, 0},
    {T::Rows, OBid::image::rows, C::Int, 0},
    {T::Columns, OBid::image::columns, C::Int, 0},
    {T::SamplesPerPixel, OBid::image::samplesPerPixel, C::Int, 1},
    {T::PixelSpacing, OBid::image::pixelSpacingY, C::Double, 0, 0},
    {T::PixelSpacing, OBid::image::pixelSpacingX, C::Double, 0, 1},
    {T::PixelAspectRatio, OBid::image::aspectRatioV, C::Int, 1, 0},
    {T::PixelAspectRatio, OBid::image::aspectRatioH, C::Int, 1, 1},
    {T::ImageOrientationPatient, OBid::image::rowX, C::Double, 0, 0},
    {T::ImageOrientationPatient, OBid::image::rowY, C::Double, 0, 1},
    {T::ImageOrientationPatient, OBid::image::rowZ, C::Double, 0, 2},
    {T::ImageOrientationPatient, OBid::image::columnX, C::Double, 0, 3},
    {T::ImageOrientationPatient, OBid::image::columnY, C::Double, 0, 4},
    {T::ImageOrientationPatient, OBid::image::columnZ, C::Double, 0, 5},
    {T::ImagePositionPatient, OBid::image::positionX, C::Double, 0, 0},
    {T::ImagePositionPatient, OBid::image::positionY, C::Double, 0, 1},
    {T::ImagePositionPatient, OBid::image::positionZ, C::Double, 0, 2},
    {T::SliceLocation, OBid::image::sliceLocation, C::Double, 0},
    {T::SliceThickness, OBid::image::sliceThickness, C::Double, 0},
    {T::NumberOfFrames, OBid::image::numberOfFrames, C::Int, 1},
    {T::BitsAllocated, OBid::image::bitsAllocated, C::Int, 16},
};

// The numbers here default to 0, so a reader of the record cannot tell an absent smallest or
// largest pixel value from a stored 0.
const DCODattribute kImageRest[] = {
    {T::PixelRepresentation, OBid::image::pixelRepresentation, C::Int, 0},
    {T::SmallestImagePixelValue, OBid::image::smallestPixelValue, C::Int, 0},
    {T::LargestImagePixelValue, OBid::image::largestPixelValue, C::Int, 0},
    {T::SOPInstanceUID, OBid::image::instanceUid, C::Text},
    {T::ContrastBolusAgent, OBid::image::contrastAgent, C::Text},
    {T::ImageComments, OBid::image::comments, C::Text},
};

// The transfer syntax is searched for at any depth, the same way pixelBytesOffset looks it up, so
// the import record and the pixel position are based on the same element.
const DCODattribute kImportInfo[] = {
    {T::SOPClassUID, OBid::importInfo::sopClassUid, C::Text},
    {T::TransferSyntaxUID, OBid::importInfo::transferSyntaxUid, C::Text, 0, 0, DCOD_DEEP},
};

// Operators' Name feeds two rows: one stores how many values it has, the other its text. The frame
// of reference row writes a frameOfRef field id through the series record, so the series setter
// has to accept that id.
const DCODattribute kSeries[] = {
    {T::SeriesDate, OBid::series::seriesDate, C::Date},
    {T::SeriesTime, OBid::series::seriesTime, C::Time},
    {T::Modality, OBid::series::modality, C::Text},
    {T::SeriesDescription, OBid::series::description, C::Text},
    {T::ProtocolName, OBid::series::protocolName, C::Text},
    {T::PatientPosition, OBid::series::patientPosition, C::Text},
    {T::SeriesInstanceUID, OBid::series::seriesInstanceUid, C::Text},
    {T::SeriesNumber, OBid::series::seriesNumber, C::Int, 1},
    {T::Laterality, OBid::series::laterality, C::Text},
    {T::BodyPartExamined, OBid::series::bodyPart, C::Text},
    {T::OperatorsName, OBid::series::operatorCount, C::Count},
    {T::OperatorsName, OBid::series::operatorName, C::Text},
    {T::ScanningSequence, OBid::series::scanningSequence, C::Text},
    {T::FrameOfReferenceUID, OBid::frameOfRef::frameOfReferenceUid, C::Text, 0, 0, DCOD_DEEP},
};

// Set on the series, which hands them to its equipment record.
const DCODattribute kEquipment[] = {
    {T::Manufacturer, OBid::equipment::manufacturer, C::Text},
    {T::InstitutionName, OBid::equipment::institutionName, C::Text},
    {T::InstitutionAddress, OBid::equipment::institutionAddress, C::Text},
    {T::StationName, OBid::equipment::stationName, C::Text},
    {T::ManufacturerModelName, OBid::equipment::modelName, C::Text},
    {T::DeviceSerialNumber, OBid::equipment::deviceSerialNumber, C::Text},
    {T::SoftwareVersions, OBid::equipment::softwareVersions, C::Text},
    {T::SpatialResolution, OBid::equipment::spatialResolution, C::Double, 0},
};

const DCODattribute kStudy[] = {
    {T::StudyDate, OBid::study::studyDate, C::Date},
    {T::StudyTime, OBid::study::studyTime, C::Time},
    {T::AccessionNumber, OBid::study::accessionNumber, C::Text},
    {T::ReferringPhysicianName, OBid::study::referringPhysician, C::Text},
    {T::StudyDescription, OBid::study::procedureDesc, C::Text},
    {T::NameOfPhysiciansReadingStudy, OBid::study::readingPhysician, C::Text},
    {T::Occupation, OBid::study::occupation, C::Text},
    {T::StudyID, OBid::study::studyId, C::Text},
    {T::InstitutionalDepartmentName, OBid::study::departmentName, C::Text},
    {T::PerformingPhysicianName, OBid::study::performingPhysician, C::Text},
    {T::RequestingPhysician, OBid::study::requestingPhysician, C::Text},
    {T::RequestingService, OBid::study::requestingService, C::Text},
    // Metres and kilograms, the attributes' own units; absent, the record keeps what it has.
    {T::PatientSize, OBid::study::sizeM, C::Double, 0, 0, DCOD_KEEP},
    {T::PatientWeight, OBid::study::weightKg, C::Double, 0, 0, DCOD_KEEP},
};

// One attribute fills two fields of the study. The results are ORed, so DCODdecodeStudy succeeds
// only when both copies do.
const DCODattribute kStudyKey[] = {
    {T::StudyInstanceUID, OBid::study::studyInstanceUid, C::Text},
    {T::StudyInstanceUID, OBid::study::instanceUid, C::Text},
};

const DCODattribute kPatientKey[] = {
    {T::PatientID, OBid::patient::patientId, C::Text},
};

// The patient's name is in neither patient table, because it has to be split into components;
// DCODdecodePatient handles it on its own.
const DCODattribute kPatient[] = {
    {T::PatientBirthDate, OBid::patient::birthDate, C::Date},
    {T::PatientSex, OBid::patient::sex, C::Text},
};

// Acquisition Matrix has no row, since its four values go into one field together; DCODdecodeMR
// copies it after this table.
const DCODattribute kMR[] = {
    {T::RepetitionTime, OBid::imageMR::repetitionTime, C::Double, 0},
    {T::EchoTime, OBid::imageMR::echoTime, C::Double, 0},
    {T::FlipAngle, OBid::imageMR::flipAngle, C::Double, 0},
    {T::EchoTrainLength, OBid::imageMR::echoTrainLength, C::Int, 0},
    // Read by the overlays' shot number (phase encoding steps per echo train).
    {T::NumberOfPhaseEncodingSteps, OBid::imageMR::phaseEncodingSteps, C::Int, 0},
    {T::SpacingBetweenSlices, OBid::imageMR::spacingBetweenSlices, C::Double, 0},
    {T::MagneticFieldStrength, OBid::imageMR::fieldStrength, C::Double, 0},
    {T::MRAcquisitionType, OBid::imageMR::acquisitionType, C::Text},
    {T::SequenceName, OBid::imageMR::sequenceName, C::Text},
    {T::NumberOfAverages, OBid::imageMR::numberOfAverages, C::Double, 0},
    {T::ReconstructionDiameter, OBid::imageMR::reconstructionDiameter, C::Double, 0},
    {T::InPlanePhaseEncodingDirection, OBid::imageMR::phaseEncodingDirection, C::Text},
    {T::InversionTime, OBid::imageMR::inversionTime, C::Double, 0},
    {T::SequenceVariant, OBid::imageMR::sequenceVariant, C::Text},
};

// KVP, tube current and exposure live in the CR sub-record, the diameter in the MR one.
const DCODattribute kCT[] = {
    {T::KVP, OBid::imageCR::kvp, C::Double, 0},
    {T::XRayTubeCurrent, OBid::imageCR::tubeCurrent, C::Int, 0},
    {T::Exposure, OBid::imageCR::exposure, C::Int, 0},
    {T::GantryDetectorTilt, OBid::imageCT::gantryTilt, C::Double, 0},
    {T::ReconstructionDiameter, OBid::imageMR::reconstructionDiameter, C::Double, 0},
};

// From the first item of the Radiopharmaceutical Information Sequence.
const DCODattribute kRadiopharmaceutical[] = {
    {T::Radiopharmaceutical, OBid::image::radiopharmaceutical, C::Text},
    {T::RadiopharmaceuticalVolume, OBid::image::radiopharmaceuticalVolume, C::Double, 0},
    {T::RadiopharmaceuticalStartTime, OBid::image::radiopharmaceuticalStartTime, C::Time},
    {T::RadiopharmaceuticalStopTime, OBid::image::radiopharmaceuticalStopTime, C::Time},
    {T::RadionuclideTotalDose, OBid::image::totalDose, C::Double, 0},
};

const DCODattribute kTextKey[] = {
    {T::PrivateInterpretationTextInstanceUID, OBid::text::instanceUid, C::Text},
};

// The status copied here is provisional: DCODdecodeInterpretationObject later writes the text's
// status again with the one read back from the interpretation record.
const DCODattribute kText[] = {
    {T::PrivateInterpretationDescription, OBid::text::description, C::Text},
    {T::InterpretationStatusID, OBid::text::statusId, C::Text},
    {T::PrivateInterpretationFormat, OBid::text::formatName, C::Text},
};

// The interpretation takes the file's own SOP Instance UID as its identity, while the text and the
// results take theirs from private attributes.
const DCODattribute kInterpretationKey[] = {
    {T::SOPInstanceUID, OBid::interpretation::instanceUid, C::Text},
};

// Status and both date and time pairs are read back from the record by
// DCODdecodeInterpretationObject, which picks the text's date from them, so these rows have to be
// copied before that step.
const DCODattribute kInterpretation[] = {
    {T::InterpretationTypeID, OBid::interpretation::typeId, C::Text},
    {T::InterpretationStatusID, OBid::interpretation::statusId, C::Text},
    {T::InterpretationRecordedDate, OBid::interpretation::recordedDate, C::Date},
    {T::InterpretationRecordedTime, OBid::interpretation::recordedTime, C::Time},
    {T::InterpretationTranscriptionDate, OBid::interpretation::transcriptionDate, C::Date},
    {T::InterpretationTranscriptionTime, OBid::interpretation::transcriptionTime, C::Time},
};

const DCODattribute kResultsKey[] = {
    {T::PrivateResultsInstanceUID, OBid::results::instanceUid, C::Text},
};

// DCODdecodeDatalist walks these rows itself, so only the tag and the field have an effect; a
// kind, default or flag set here would be ignored.
const DCODattribute kDatalist[] = {
    {T::PrivateDatalistType, OBid::datalist::listType, C::Text},
    {T::PrivateDatalistVersion, OBid::datalist::version, C::Text},
    {T::PrivateDatalistFormat, OBid::datalist::format, C::Text},
    {T::SOPInstanceUID, OBid::datalist::instanceUid, C::Text},
};

// The argument must be the array itself: with a pointer, the sizeof division would give a wrong
// row count without a compile error.
#define DCOD_TABLE(name, rows) {name, rows, sizeof rows / sizeof rows[0]}
const DCODattributeTable kTables[] = {
    DCOD_TABLE("image", kImage),
    DCOD_TABLE("imageRest", kImageRest),
    DCOD_TABLE("importInfo", kImportInfo),
    DCOD_TABLE("series", kSeries),
    DCOD_TABLE("equipment", kEquipment),
    DCOD_TABLE("study", kStudy),
    DCOD_TABLE("studyKey", kStudyKey),
    DCOD_TABLE("patient", kPatient),
    DCOD_TABLE("patientKey", kPatientKey),
    DCOD_TABLE("MR", kMR),
    DCOD_TABLE("CT", kCT),
    DCOD_TABLE("radiopharmaceutical", kRadiopharmaceutical),
    DCOD_TABLE("text", kText),
    DCOD_TABLE("textKey", kTextKey),
    DCOD_TABLE("interpretation", kInterpretation),
    DCOD_TABLE("interpretationKey", kInterpretationKey),
    DCOD_TABLE("resultsKey", kResultsKey),
    DCOD_TABLE("datalist", kDatalist),
};
#undef DCOD_TABLE

// ---------------------------------------------------------------- helpers

DCelement* top(DCrecord* ds, uint32_t tag) { return DCfindElement(ds, nullptr, tag, 0); }
// Because the search descends into nested items, the element found may belong to a sequence rather
// than to the dataset's own level. Use top() where that would be wrong.
DCelement* deep(DCrecord* ds, uint32_t tag) { return DCfindElement(ds, nullptr, tag, 1); }

// Gives value n of an element without its padding. A null element, a missing index and a null text
// all give an empty string, so callers can write text(deep(ds, tag)) without checking the lookup
// first.
std::string text(DCelement* e, int n = 0) {
  if (!e || DCvalueCount(e) <= n) return {};
  const char* t = DCelementTextAt(e, n);
  // Building a std::string from a null pointer is undefined, hence the test.
  std::string s = t ? t : "";
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  // Trailing spaces and NULs are already gone here, so " MR \0" has become " MR" and ends up as
  // "MR". A value made only of padding is empty by now, and substr(0) of an empty string is valid.
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// An element can exist and hold no value, so a non-null pointer is not enough before reading a
// number; this checks that value n is really there.
bool present(DCelement* e, int n = 0) { return e && DCvalueCount(e) > n; }

// The result of the read is dropped; v starts at 0 so that a read which writes nothing gives 0
// instead of an indeterminate number.
int32_t readInt(void* record, int32_t id) {
  int32_t v = 0;
  OBrecordGet(record, id, &v);
  return v;
}

// Meant for short fields such as modality, status or a date: the buffer has room for 79 characters
// and the terminator, and it starts empty in case nothing is written.
std::string readText(void* record, int32_t id) {
  char buf[80] = "";
  OBrecordGetText(record, id, buf, sizeof buf);
  return buf;
}

// The first item of a sequence element, or null.
DCelement* firstItem(DCelement* seq) {
  // Accepts null so that it can wrap a lookup directly. Only the first child is examined: an empty
  // sequence, or one whose first child is not an item, gives null.
  if (!seq) return nullptr;
  auto* c = static_cast<DCelement*>(static_cast<void*>(seq->children.first));
  return c && c->tag == DC_TAG_ITEM ? c : nullptr;
}

// Saturates above and folds every negative into -1: 3000000000 becomes 2147483647, and -5 becomes
// -1.
int32_t clampTo32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < 0) return -1;
  return static_cast<int32_t>(v);
}

// Size of the stream the dataset was decoded from: the context's while it is attached, else the one
// the element's values keep (Pixel Data frames and long values stay readable after the read).
int64_t streamSizeOf(DCrecord* ds, DCelement* e) {
  // The attached stream is asked first. A size of 0 or less counts as unknown and falls through to
  // the stream kept by the element's first value.
  DCcontext* root = DCrootContext(ds);
  if (root && root->stream) {
    int64_t s = DCstreamSize(root->stream);
    if (s > 0) return s;
  }
  // Runs at most once, since the step sets v to null; only the first value is asked. The kind must
  // be tested before each cast, because it tells which structure the value really is.
  for (DCvalue* v = e ? DCnthValue(e, 0) : nullptr; v; v = nullptr) {
    if (v->kind == DC_KIND_PROCESSED) {
      if (BAstream* s = static_cast<DCprocessedValue*>(v)->source) return DCstreamSize(s);
    } else if (v->kind == DC_KIND_DEFERRED) {
      if (BAstream* s = static_cast<DCdeferredValue*>(v)->source) return DCstreamSize(s);
    }
  }
  // Last resort when no stream can be asked: the length noted in the context, or 0 without a
  // context. Callers must therefore expect a size smaller than their offset.
  return root ? root->length : 0;
}

// Whether a transfer syntax UID names an encapsulated syntax (an empty one does not).
bool encapsulatedSyntax(const std::string& ts) {
  // The test works by exclusion, so it depends on the caller passing a trimmed UID: with its
  // padding byte, an uncompressed syntax would match none of the three names and be taken for
  // encapsulated.
  return !ts.empty() && ts != DC_SYNTAX_IMPLICIT_LE && ts != DC_SYNTAX_EXPLICIT_LE && ts != DC_SYNTAX_EXPLICIT_BE;
}

}  // namespace

// A failing row does not stop the loop; the remaining attributes are still copied, which is what
// lets most callers ignore the result.
int DCODcopyAttributes(DCrecord* ds, void* record, const DCODattribute* rows, size_t count) {
  // Since codes are ORed, a non-zero result only says that something failed: 6 and 10 together
  // give 14, which is no code of its own. Compare it with 0 only.
  int r = 0;
  for (size_t i = 0; i < count; ++i) {
    const DCODattribute& a = rows[i];
    int anywhere = a.flags & DCOD_DEEP ? 1 : 0;
    switch (a.kind) {
      case DCODcopy::Text: r |= DCODcopyString(ds, a.tag, record, a.field, anywhere); break;
      case DCODcopy::Date: r |= DCODcopyDate(ds, a.tag, record, a.field, anywhere); break;
      case DCODcopy::Time: r |= DCODcopyTime(ds, a.tag, record, a.field, anywhere); break;
      case DCODcopy::Int:
        // Defaults are kept as double for both number kinds; an Int row narrows its own here, so
        // 16.0 for Bits Allocated becomes 16.
        r |= DCODcopyIntAt(ds, a.tag, a.at, record, a.field, static_cast<int32_t>(a.def), anywhere);
        break;
      case DCODcopy::Count: r |= DCODcopyCount(ds, a.tag, record, a.field, anywhere); break;
      case DCODcopy::Double: {
        double def = a.def;
        // The field's present value becomes the default, so an absent attribute writes back what
        // was there. `own` has to be a float because OBrecordGet writes through an untyped
        // pointer; if the read fails, the row's default stands.
        if (a.flags & DCOD_KEEP) {
          float own = 0;
          if (OBrecordGet(record, a.field, &own) == OB_OK) def = own;
        }
        r |= DCODcopyDoubleAt(ds, a.tag, a.at, record, a.field, def, anywhere);
        break;
      }
    }
  }
  return r;
}

// The tables are static constants, so the pointer stays valid for the whole run and must not be
// freed. `count` may be null.
const DCODattributeTable* DCODattributeTables(size_t* count) {
  if (count) *count = std::size(kTables);
  return kTables;
}

// The comparison is exact and case-sensitive, so "GATED TOMO" gives 1005 and is not caught by
// "GATED"; the caller has to trim the value. DCODdecodeNM lists the gated codes 1003, 1005 and
// 1008 itself, so a new gated row here needs adding there too.
int DCODnmImageTypeCode(const char* third) {
  if (!third) return 0;
  static const struct { const char* t; int code; } rows[] = {
      {"STATIC", 1001}, {"DYNAMIC", 1002}, {"GATED", 1003}, {"TOMO", 1004}, {"GATED TOMO", 1005},
      {"WHOLE BODY", 1006}, {"RECON TOMO", 1007}, {"RECON GATED TOMO", 1008}};
  for (const auto& r : rows)
    if (std::strcmp(third, r.t) == 0) return r.code;
  return 0;
}

// Counts Source is tested first: a transmission series ignores its first Series Type value. For
// other sources that value picks the group and the second one refines it, so "DYNAMIC" with
// "REPROJECTION" gives 2016, while "DYNAMIC" with an unknown or missing second value gives 2003.
int DCODpetSeriesTypeCode(const char* counts, const char* v1, const char* v2) {
  // Accepts a null first argument as "not equal", so missing values need no check of their own.
  auto eq = [](const char* a, const char* b) { return a && std::strcmp(a, b) == 0; };
  int base;
  if (eq(counts, "TRANSMISSION")) {
    return eq(v2, "IMAGE") ? 2012 : eq(v2, "REPROJECTION") ? 2020 : 2011;
  } else if (eq(v1, "STATIC")) {
    base = 2001;
    return eq(v2, "IMAGE") ? 2002 : eq(v2, "REPROJECTION") ? 2015 : base;
  } else if (eq(v1, "DYNAMIC")) {
    return eq(v2, "IMAGE") ? 2004 : eq(v2, "REPROJECTION") ? 2016 : 2003;
  } else if (eq(v1, "GATED")) {
    return eq(v2, "IMAGE") ? 2006 : eq(v2, "REPROJECTION") ? 2017 : 2005;
  } else if (eq(v1, "WHOLE BODY")) {
    return eq(v2, "IMAGE") ? 2008 : eq(v2, "REPROJECTION") ? 2018 : 2007;
  }
  // No known first value: 0 tells DCODdecodePT to leave the series' type code as it is.
  return 0;
}

// ---------------------------------------------------------------- image

int DCODdecodeImage(DCrecord* ds, _imageOB* image) {
  // The whole chain from image to patient must be linked beforehand, because each level is filled
  // below; a gap is refused before anything is written.
  if (!ds || !image) return -1;
  _seriesOB* series = image->series;
  _studyOB* study = series ? series->study : nullptr;
  _patientOB* patient = study ? study->patient : nullptr;
  if (!series || !study || !patient) return -1;
  // The results of the steps are dropped on purpose of the return value: once the chain is there,
  // the answer is 0 even if a palette or an overlay could not be decoded. Image attributes come
  // before the modality step, because DCODdecodeNM may replace the position and orientation set
  // here.
  DCODdecodeImageAttributes(ds, image);
  DCODdecodePalette(ds, image);
  DCODdecodeOverlays(ds, image);
  DCODdecodeImportInfo(ds, image);
  DCODdecodeSeries(ds, series);
  DCODdecodeEquipment(ds, series);
  DCODdecodeStudy(ds, study);
  DCODdecodePatient(ds, patient);
  // Read back from the series record, so DCODdecodeSeries must have run. A modality other than the
  // four tested below gets the common attributes only.
  std::string modality = readText(series, OBid::series::modality);
  if (modality == "MR") DCODdecodeMR(ds, image);
  else if (modality == "CT") DCODdecodeCT(ds, image);
  else if (modality == "NM") DCODdecodeNM(ds, image);
  else if (modality == "PT") DCODdecodePT(ds, image);
  return 0;
}

// Where the bytes of Pixel Data begin: its first value (native) or its value, the offset table item
// (encapsulated). False when a native element has no value.
static bool pixelBytesOffset(DCrecord* ds, DCelement* px, int64_t* offset) {
  // In the encapsulated case the offset is 12 bytes past the element's file offset, the size of an
  // explicit VR header with a 32-bit length (tag 4, VR 2, reserved 2, length 4): an element at
  // 1000 gives 1012.
  if (encapsulatedSyntax(text(deep(ds, T::TransferSyntaxUID)))) {
    *offset = px->fileOffset + 12;
    return true;
  }
  // `offset` stays unset on this path, so a caller must give up on false before using it.
  if (!DCnthValue(px, 0)) return false;
  *offset = DCelementOffset(px);
  return true;
}

// Pixel Data position: pixelOffset the offset of the first value (native) or of the value (the
// offset table item, encapsulated); pixelLength the bytes from there to the end of the stream. Both
// fields are 32-bit: an offset past 2 GiB is not representable and is stored as -1, which the import
// refuses; the length saturates (the import measures the file itself).
static void pixelPosition(DCrecord* ds, _imageOB* image) {
  // Without Pixel Data, or without a value in it, both fields keep what the record had.
  DCelement* px = top(ds, DC_TAG_PIXEL_DATA);
  if (!px) return;
  int64_t offset;
  if (!pixelBytesOffset(ds, px, &offset)) return;
  // Becomes negative when the stream size is unknown (0) or smaller than the offset; the length
  // stored is then 0.
  int64_t rest = streamSizeOf(ds, px) - offset;
  // The setter takes variable arguments ended by 0, so each value must have exactly the type it
  // expects; the casts to int keep a 64-bit value from being passed where an int is read.
  OBimageVaSet(image, OBid::image::pixelOffset, static_cast<int>(offset > std::numeric_limits<int32_t>::max() ? -1 : offset),
               OBid::image::pixelLength, static_cast<int>(clampTo32(rest < 0 ? 0 : rest)), 0);
}

int DCODdecodeImageAttributes(DCrecord* ds, _imageOB* image) {
  if (!ds || !image) return -1;
  // Fills the image's own fields in a fixed order: several steps below read back what earlier ones
  // stored, so moving them changes the defaults.
  DCelement* it = deep(ds, T::ImageType);
  if (it) {
    // The strings own the text that the pointer array refers to, so both must live until the
    // setter returns. Only the first n pointers are set; anything past n is indeterminate.
    std::string v[4];
    const char* p[4];
    // At most four Image Type values are passed on, which also bounds both arrays.
    int n = DCvalueCount(it) < 4 ? DCvalueCount(it) : 4;
    for (int i = 0; i < n; ++i) {
      v[i] = text(it, i);
      p[i] = v[i].c_str();
    }
    OBimageSetImageType(image, p, n);
  }
  // Stores Bits Allocated, which the Bits Stored default reads back, and the photometric
  // interpretation and sample count that DCODfixSamplesPerPixel examines.
  DCODcopyAttributes(ds, image, kImage);
  // Bits Stored defaults to Bits Allocated, High Bit to Bits Stored - 1.
  DCODcopyInt(ds, T::BitsStored, image, OBid::image::bitsStored, readInt(image, OBid::image::bitsAllocated));
  // With 16 bits allocated and 12 stored, an absent High Bit becomes 11; with Bits Stored absent
  // as well, it is 16 - 1 = 15.
  DCODcopyInt(ds, T::HighBit, image, OBid::image::highBit, readInt(image, OBid::image::bitsStored) - 1);
  DCODcopyAttributes(ds, image, kImageRest);
  pixelPosition(ds, image);
  DCelement* po = top(ds, T::PatientOrientation);
  // Row and column directions are only meaningful as a pair, so any other number of values leaves
  // both fields untouched.
  if (po && DCvalueCount(po) == 2) {
    std::string r = text(po, 0), c = text(po, 1);
    OBimageVaSet(image, OBid::image::orientationRow, r.c_str(), OBid::image::orientationColumn, c.c_str(), 0);
  }
  // Comes after kImage, since it judges the stored sample count and the stored photometric
  // interpretation.
  DCODfixSamplesPerPixel(image);
  DCODdecodeVoiLut(ds, image);
  DCODdecodeModalityLut(ds, image);
  return 0;
}

int DCODfixSamplesPerPixel(_imageOB* image) {
  if (!image) return -1;
  int32_t s = readInt(image, OBid::image::samplesPerPixel);
  // A count from 1 to 4 is accepted even if it disagrees with the photometric interpretation; only
  // values outside that range are replaced.
  if (s >= 1 && s <= 4) return 0;
  int code = DCphotometricCode(readText(image, OBid::image::photometric).c_str());
  // The replacement follows the photometric code: 6 and 7 give four samples, 4, 5 and 8 to 10 give
  // three, any other code one. A stored 0 with code 4 thus becomes 3.
  int fixed = (code == 6 || code == 7) ? 4 : (code == 4 || code == 5 || (code >= 8 && code <= 10)) ? 3 : 1;
  return DCODsetIntField(image, OBid::image::samplesPerPixel, fixed) == 0 ? 0 : -1;
}

// Collects windows and the presence of a VOI LUT into one record. An image with neither gets no
// record, and that still counts as success.
int DCODdecodeVoiLut(DCrecord* ds, _imageOB* image) {
  if (!ds || !image) return -1;
  DCelement* wc = deep(ds, T::WindowCenter);
  DCelement* ww = deep(ds, T::WindowWidth);
  // Creates the record only when something is to be stored, and reuses one the image already has.
  auto voi = [&]() -> _voiLutOB* {
    _voiLutOB* v = image->voiLut;
    if (v) return v;
    v = DBcreateVoiLut();
    // Until the link succeeds nothing else owns the new record, so it has to be freed here on
    // failure.
    if (v && OBcreateLink(12, image, v) != 0) {
      OBobjectFree(v);
      v = nullptr;
    }
    return v;
  };
  // The number of centres decides the number of windows, and at least one width is needed for any
  // to be stored.
  int c = wc ? DCvalueCount(wc) : 0;
  if (c > 64) c = 64;  // the record keeps at most 64 windows
  if (c > 0 && ww && DCvalueCount(ww) >= 1) {
    std::vector<float> centres(static_cast<size_t>(c)), widths(static_cast<size_t>(c));
    for (int i = 0; i < c; ++i) {
      centres[static_cast<size_t>(i)] = static_cast<float>(DCelementDoubleAt(wc, i, 0));
      // A centre without its own width gets width 0: centres 40\400 with the single width 80 give
      // the pairs 40/80 and 400/0.
      widths[static_cast<size_t>(i)] = present(ww, i) ? static_cast<float>(DCelementDoubleAt(ww, i, 0)) : 0.0f;
    }
    if (_voiLutOB* v = voi()) {
      // The count is set in a call of its own before the arrays, which are handed over as bare
      // pointers without a length.
      OBvoiLutVaSet(v, OBid::voiLut::windowCount, c, 0);
      OBvoiLutVaSet(v, OBid::voiLut::centres, centres.data(), OBid::voiLut::widths, widths.data(), 0);
    }
  }
  // Only the presence of the table is noted, through lutKind; its entries are not copied here. The
  // first item must carry a descriptor to count.
  DCelement* item = firstItem(top(ds, T::VOILUTSequence));
  if (item && DCfindElement(item, nullptr, T::LUTDescriptor, 0)) {
    if (_voiLutOB* v = voi()) OBvoiLutVaSet(v, OBid::voiLut::lutKind, 999, 0);
  }
  return 0;
}

int DCODdecodeModalityLut(DCrecord* ds, _imageOB* image) {
  if (!ds || !image) return -1;
  double slope, intercept;
  const char* name = "";
  // Rescale Intercept decides which form is used: when it is present, a Modality LUT Sequence is
  // not looked at, and a slope on its own does not create a record.
  if (top(ds, T::RescaleIntercept)) {
    // Narrowed to float before being stored as a double: -1024 is unchanged, while a value such as
    // 0.1 takes the nearest float.
    intercept = static_cast<float>(DCgetDouble(ds, T::RescaleIntercept, 0));
    // A missing slope is the identity, not 0.
    DCelement* s = deep(ds, T::RescaleSlope);
    slope = present(s) ? static_cast<float>(DCelementDouble(s, 1)) : 1.0;
  } else {
    DCelement* item = firstItem(top(ds, T::ModalityLUTSequence));
    // Having neither form is normal and leaves the image without a modality LUT record.
    if (!item || !DCfindElement(item, nullptr, T::LUTDescriptor, 0)) return 0;
    slope = 1;
    intercept = 0;
    // The sequence's table is not applied here: slope 1 and intercept 0 leave values unchanged,
    // and the name marks that a table exists.
    name = "JRV_LUT";
  }
  _modalityLutOB* m = image->modalityLut;
  if (!m) {
    m = DBcreateModalityLut();
    if (!m) return -1;
    // As with the VOI LUT, a record that could not be linked has no owner and is freed at once.
    if (OBcreateLink(13, image, m) != 0) {
      OBobjectFree(m);
      return -1;
    }
  }
  OBmodalityLutVaSet(m, OBid::modalityLut::slope, slope, OBid::modalityLut::intercept, intercept,
                     OBid::modalityLut::lutName, name, 0);
  return 0;
}

int DCODdecodePalette(DCrecord* ds, _imageOB* image) {
  if (!ds || !image) return -1;
  // Any other photometric interpretation has no palette, which is success and creates nothing.
  if (text(deep(ds, T::PhotometricInterpretation)) != "PALETTE COLOR") return 0;
  _lutOB* lut = image->lut;
  if (!lut) {
    lut = DBcreateLut();
    if (!lut) return -1;
    // The argument order differs from the other links in this decoder: the LUT comes first and the
    // image second.
    if (OBcreateLink(23, lut, image) != 0) {
      OBobjectFree(lut);
      return -1;
    }
  }
  // Red, green and blue follow each other in every form: the red tag + 0, 1, 2.
  uint32_t descBase = T::RedPaletteColorLookupTableDescriptor, dataBase = T::RedPaletteColorLookupTableData;
  // The red descriptor picks the tag family for all three colours; when it is missing, the
  // large-table tags are tried for descriptor and data alike.
  if (!deep(ds, descBase)) {
    descBase = T::LargeRedPaletteColorLookupTableDescriptor;
    dataBase = T::LargeRedPaletteColorLookupTableData;
  }
  // The segmented form is assumed whenever red has no plain data. If there is no segmented data
  // either, the loop below finds none and the result is -1.
  bool segmented = !deep(ds, dataBase);
  if (segmented) {
    dataBase = T::SegmentedRedPaletteColorLookupTableData;
    OBcopyText(lut->explanation, sizeof lut->explanation, "SEGMENTED DATA");
  }
  OBlutColour* colours[3] = {&lut->red, &lut->green, &lut->blue};
  int result = 0;
  for (uint32_t k = 0; k < 3; ++k) {
    OBlutColour* c = colours[k];
    DCelement* desc = deep(ds, descBase + k);
    DCelement* data = deep(ds, dataBase + k);
    if (desc) {
      // US or SS descriptors: the entry count is unsigned, 0 meaning 65536.
      int32_t n = DCelementIntAt(desc, 0, 0) & 0xFFFF;
      // The mask turns a signed reading back into its unsigned 16 bits: -32768 becomes 32768
      // entries. A descriptor starting with 0 gives 65536.
      c->entries = n == 0 ? 65536 : n;
      c->firstMapped = DCelementIntAt(desc, 1, 0) & 0xFFFF;
      c->bitsPerEntry = DCelementIntAt(desc, 2, 0) & 0xFFFF;
    }
    if (data) {
      c->dataOffset = DCelementOffset(data);
      // Plain tables hold at most two bytes per entry; 8-bit tables may pack one byte per entry, so
      // the value's own length bounds what is read.
      int64_t length = DCelementLength(data);
      // For 256 entries the limit is 512 bytes: a packed 8-bit table of 256 bytes keeps 256, and a
      // longer value is cut to 512. Segmented data is not one value per entry, so its full length
      // is kept.
      c->byteCount = segmented ? length : std::min<int64_t>(length, int64_t{c->entries} * 2);
    }
    // Only red decides the result; a missing green or blue part leaves that colour's fields as
    // they were and the loop goes on.
    if (k == 0 && (!desc || !data)) result = -1;
  }
  return result;
}

int DCODdecodeOverlays(DCrecord* ds, _imageOB* image) {
  if (!ds || !image) return -1;
  _overlayOB* last = image->overlays;
  int number = 0;
  while (last && last->header.next) last = reinterpret_cast<_overlayOB*>(last->header.next);
  // Overlays live in the even repeating groups 6000 to 601E, so there can be sixteen at most;
  // `tag` moves each attribute's base tag into the current group.
  for (uint32_t g = 0x6000; g <= 0x601E; g += 2) {
    auto tag = [g](uint32_t t) { return DCtagInGroup(t, g); };
    DCelement* rowsE = top(ds, tag(T::OverlayRows));
    int32_t rows = present(rowsE) ? DCelementInt(rowsE, 0) : 0;
    // A group with no rows ends the scan as success, and the groups after it are not visited.
    if (rows == 0) return 0;
    _overlayOB* ov = DBcreateOverlayMultiple();
    if (!ov) return -1;
    // Linked before it is filled: from here on the overlay belongs to the image, so the later
    // failure returns must not free it.
    if (OBcreateLink(11, image, ov) != 0) {
      OBobjectFree(ov);
      return -1;
    }
    // Overlays are numbered from 1 in group order, independent of the group number itself.
    ov->number = ++number;
    ov->rows = rows;
    ov->columns = DCgetTopInt(ds, tag(T::OverlayColumns), 0);
    OBcopyText(ov->overlayType, sizeof ov->overlayType, text(top(ds, tag(T::OverlayType))).c_str());
    ov->originRow = DCgetTopIntAt(ds, tag(T::OverlayOrigin), 0, 0);
    ov->originColumn = DCgetTopIntAt(ds, tag(T::OverlayOrigin), 1, 0);
    ov->bitsAllocated = DCgetTopInt(ds, tag(T::OverlayBitsAllocated), 0);
    ov->bitPosition = DCgetTopInt(ds, tag(T::OverlayBitPosition), 0);
    OBcopyText(ov->label, sizeof ov->label, text(top(ds, tag(T::OverlayLabel))).c_str());
    // Multi-frame overlays: how many frames they cover and the first image frame they belong to.
    ov->frames = DCgetTopInt(ds, tag(T::NumberOfFramesInOverlay), 0);
    ov->frameOrigin = DCgetTopInt(ds, tag(T::ImageFrameOrigin), 0);
    DCelement* data;
    // One bit allocated at position 0 means the overlay has its own Overlay Data element. In every
    // other case, including an absent Bits Allocated, which reads as 0, the bits are taken to lie
    // inside Pixel Data.
    if (ov->bitsAllocated == 1 && ov->bitPosition == 0) {
      data = top(ds, tag(T::OverlayData));
      if (!data || !DCnthValue(data, 0)) return -1;
      ov->dataOffset = DCelementOffset(data);
      ov->dataLength = DCelementLength(data);
    } else {
      data = top(ds, DC_TAG_PIXEL_DATA);
      if (!data) return -1;
      int64_t offset;
      if (!pixelBytesOffset(ds, data, &offset)) return -1;
      int64_t size = streamSizeOf(ds, data);
      ov->dataOffset = offset;
      // Embedded bits are spread over the pixels, so the range runs to the end of the stream; an
      // unknown size gives 0 instead of a negative length.
      ov->dataLength = size > offset ? size - offset : 0;
    }
    // `data` is whichever element was chosen above, so for embedded bits this is the VR of Pixel
    // Data. Anything other than OB is stored as OW.
    OBcopyText(ov->vr, sizeof ov->vr, DCelementVr(data) == DC_VR_OB ? "OB" : "OW");
  }
  return 0;
}

int DCODdecodeImportInfo(DCrecord* ds, _imageOB* image) {
  if (!ds || !image || !image->importInfo) return -1;
  _importInfoOB* info = image->importInfo;
  // All fields are attempted even after a failure; the ORed codes are reduced to 0 or -1 at the
  // end.
  int r = DCODcopyAttributes(ds, info, kImportInfo);
  DCcontext* root = DCrootContext(ds);
  // Without a root context the byte order is recorded as little endian.
  bool big = root && root->byteOrder == DC_BYTE_ORDER_BIG;
  r |= DCODsetField(info, OBid::importInfo::format, "DICOM");
  r |= DCODsetField(info, OBid::importInfo::byteOrder, big ? "BIG_ENDIAN" : "LITTLE_ENDIAN");
  return r == 0 ? 0 : -1;
}

// ---------------------------------------------------------------- series, study, patient

int DCODdecodeSeries(DCrecord* ds, _seriesOB* series) {
  if (!ds || !series) return -1;
  DCODcopyAttributes(ds, series, kSeries);
  // The result is dropped, so a localizer that cannot be made does not fail the series.
  DCODdecodeLocalizers(ds, series);
  return 0;
}

int DCODdecodeLocalizers(DCrecord* ds, _seriesOB* series) {
  if (!ds || !series) return -1;
  DCelement* seq = top(ds, T::ReferencedImageSequence);
  if (!seq) return 0;
  int number = 0;
  for (DCrecord* r = seq->children.first; r; r = r->next) {
    auto* item = static_cast<DCelement*>(static_cast<void*>(r));
    // Children that are not items are skipped, and so is an item without a referenced UID, since
    // it would identify nothing.
    if (item->tag != DC_TAG_ITEM) continue;
    std::string uid = text(DCfindElement(item, nullptr, T::ReferencedSOPInstanceUID, 0));
    if (uid.empty()) continue;
    int32_t frame = DCgetTopInt(item, T::ReferencedFrameNumber, 0);
    bool known = false;
    // A localizer is identified by UID and frame together: frames 1 and 2 of one image make two
    // records, while a repeated pair makes one. Because the series' own list is searched, images
    // of the same series do not add the same reference again.
    for (_seriesLocalizerOB* l = series->localizers; l; l = reinterpret_cast<_seriesLocalizerOB*>(l->header.next))
      if (uid == l->uid && frame == l->frameNumber) known = true;
    if (known) continue;
    _seriesLocalizerOB* loc = DBcreateSeriesLocalizer();
    if (!loc) return -1;
    if (OBcreateLink(45, series, loc) != 0) {
      OBobjectFree(loc);
      return -1;
    }
    // Counts the records made by this call from 1; skipped items and duplicates use no number.
    loc->number = ++number;
    OBcopyText(loc->uid, sizeof loc->uid, uid.c_str());
    loc->frameNumber = frame;
  }
  return 0;
}

int DCODdecodeEquipment(DCrecord* ds, _seriesOB* series) {
  if (!ds || !series) return -1;
  DCODcopyAttributes(ds, series, kEquipment);
  return 0;
}

int DCODdecodeStudy(DCrecord* ds, _studyOB* study) {
  if (!ds || !study) return -1;
  DCODcopyAttributes(ds, study, kStudy);
  // The descriptive rows are copied first and whatever their outcome, so a study whose UID copy
  // fails still has them; only this table decides the result.
  return DCODcopyAttributes(ds, study, kStudyKey) == 0 ? 0 : -1;
}

int DCODdecodePatient(DCrecord* ds, _patientOB* patient) {
  if (!ds || !patient) return -1;
  int result = 0;
  const char* name = DCgetText(ds, T::PatientName);
  // The pattern follows the component order of a DICOM person name: "A^B^^C" gives family name A,
  // first name B, no middle name and prefix C. A missing name is not a failure.
  if (name && OBpatientFullNameSet(patient, name, "%FAM^%FIR^%MID^%PRE^%SUF") != 0) result = -1;
  if (DCODcopyAttributes(ds, patient, kPatientKey) != 0) result = -1;
  DCODcopyAttributes(ds, patient, kPatient);
  return result;
}

// ---------------------------------------------------------------- modalities

int DCODdecodeMR(DCrecord* ds, _imageOB* image) {
  if (!ds || !image) return -1;
  DCODcopyAttributes(ds, image, kMR);
  DCelement* m = top(ds, T::AcquisitionMatrix);
  // The matrix is passed as a bare pointer to four numbers, so any other value count is left out
  // rather than padded.
  if (m && DCvalueCount(m) == 4) {
    int32_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = DCelementIntAt(m, i, 0);
    OBimageVaSet(image, OBid::imageMR::acquisitionMatrix, v, 0);
  }
  return 0;
}

int DCODdecodeCT(DCrecord* ds, _imageOB* image) {
  if (!ds || !image) return -1;
  DCODcopyAttributes(ds, image, kCT);
  return 0;
}

int DCODdecodeRadiopharmaceutical(DCrecord* ds, _imageOB* image) {
  if (!ds || !image) return -1;
  DCelement* item = firstItem(top(ds, T::RadiopharmaceuticalInformationSequence));
  if (!item) return 0;
  // The item takes the place of the dataset, so top-level lookups in the rows mean the level of
  // this item and not that of the file.
  DCODcopyAttributes(item, image, kRadiopharmaceutical);
  DCelement* hl = DCfindElement(item, nullptr, T::RadionuclideHalfLife, 0);
  // An absent half-life leaves the field alone, unlike the table's numbers, which fall back to 0.
  if (present(hl)) DCODsetIntField(image, OBid::image::halfLife, DCdoubleToInt32(DCelementDouble(hl, 0)));
  return 0;
}

int DCODdecodeNM(DCrecord* ds, _imageOB* image) {
  namespace acq = OBid::acqProtocol;
  // Needs the series as well as the image, because most acquisition values below are stored on the
  // series.
  if (!ds || !image || !image->series) return -1;
  _seriesOB* series = image->series;
  DCODdecodeRadiopharmaceutical(ds, image);
  // Index 2 is the third value: ORIGINAL\PRIMARY\TOMO\EMISSION gives "TOMO" and code 1004.
  std::string third = text(deep(ds, T::ImageType), 2);
  int code = DCODnmImageTypeCode(third.c_str());
  if (code) OBseriesVaSet(series, acq::typeCode, code, 0);
  DCODcopyInt(ds, T::NumberOfDetectors, image, OBid::imageNM::detectorCount, 0);
  // The detector count is read back from the record just written. The detector's geometry then
  // overwrites what DCODdecodeImageAttributes stored, so that function has to run earlier.
  if (readInt(image, OBid::imageNM::detectorCount) == 1 && (third == "TOMO" || third == "RECON TOMO")) {
    // One detector of a tomographic acquisition: its own position and orientation are the image's.
    if (DCelement* det = firstItem(top(ds, T::DetectorInformationSequence))) {
      static const DCODattribute kDetector[] = {
          {T::ImagePositionPatient, OBid::image::positionX, C::Double, 0, 0},
          {T::ImagePositionPatient, OBid::image::positionY, C::Double, 0, 1},
          {T::ImagePositionPatient, OBid::image::positionZ, C::Double, 0, 2},
          {T::ImageOrientationPatient, OBid::image::rowX, C::Double, 0, 0},
          {T::ImageOrientationPatient, OBid::image::rowY, C::Double, 0, 1},
          {T::ImageOrientationPatient, OBid::image::rowZ, C::Double, 0, 2},
          {T::ImageOrientationPatient, OBid::image::columnX, C::Double, 0, 3},
          {T::ImageOrientationPatient, OBid::image::columnY, C::Double, 0, 4},
          {T::ImageOrientationPatient, OBid::image::columnZ, C::Double, 0, 5},
      };
      DCODcopyAttributes(det, image, kDetector);
    }
  }
  DCODcopyInt(ds, T::NumberOfTimeSlots, series, acq::timeSlots, 0);
  DCODcopyInt(ds, T::NumberOfPhases, series, acq::phaseCount, 0);
  // These are the codes of GATED, GATED TOMO and RECON GATED TOMO from DCODnmImageTypeCode.
  bool gated = code == 1003 || code == 1005 || code == 1008;
  if (gated) {
    DCODcopyInt(ds, T::NumberOfFrames, series, acq::phaseFrames, 0);
    OBseriesVaSet(series, acq::phase, 0, 0);
  }
  DCelement* windows = deep(ds, T::NumberOfEnergyWindows);
  int nWindows = present(windows) ? DCelementInt(windows, 0) : 0;
  // The full count is stored before the cap: with 40 windows the record says 40, but limits are
  // written for the first 32 only.
  OBseriesVaSet(series, acq::energyWindowCount, nWindows, 0);
  if (nWindows > 32) nWindows = 32;
  DCelement* lower = deep(ds, T::EnergyWindowLowerLimit);
  DCelement* upper = deep(ds, T::EnergyWindowUpperLimit);
  for (int i = 0; i < nWindows; ++i) {
    float lo = present(lower) ? static_cast<float>(DCelementDouble(lower, 0)) : 0.0f;
    float up = present(upper) ? static_cast<float>(DCelementDouble(upper, 0)) : 0.0f;
    if (lo != 0) OBseriesVaSet(series, acq::energyWindow, i, acq::energyWindowLower, DCdoubleToInt32(lo), 0);
    if (up != 0) OBseriesVaSet(series, acq::energyWindow, i, acq::energyWindowUpper, DCdoubleToInt32(up), 0);
  }
  DCelement* ft = deep(ds, T::FrameTime);
  if (present(ft)) {
    int32_t v = DCdoubleToInt32(DCelementDouble(ft, 0));
    OBseriesVaSet(series, acq::frameTime, v, 0);
    // A first guess for phase 0 of a gated series; Actual Frame Duration, handled further down,
    // replaces it when present, so it must stay before that step.
    if (gated) OBseriesVaSet(series, acq::phase, 0, acq::phaseFrameDuration, v, 0);
  }
  // Hands each value of a per-phase attribute to `set` with its phase index, for at most 64
  // phases. The first value that converts to 0 ends the list: 16\16\0\16 sets phases 0 and 1 only.
  auto perPhase = [&](uint32_t tag, auto&& set) {
    DCelement* e = deep(ds, tag);
    if (!e) return;
    int n = DCvalueCount(e);
    if (n > 64) n = 64;
    for (int i = 0; i < n; ++i) {
      int32_t v = DCdoubleToInt32(DCelementDoubleAt(e, i, 0));
      if (v == 0) break;
      set(i, v);
    }
  };
  // Frames per phase are kept twice, in the acquisition protocol fields and in the series' own
  // per-phase fields; both must be written together to stay equal.
  perPhase(T::NumberOfFramesInPhase, [&](int i, int32_t v) {
    OBseriesVaSet(series, acq::phase, i, acq::phaseFrames, v, OBid::series::frameCountPhase, i, OBid::series::framesInPhase, v, 0);
  });
  // Each phase also writes the common frame time, replacing the one from Frame Time, so the last
  // phase wins: durations 50\60 leave it at 60.
  perPhase(T::ActualFrameDuration, [&](int i, int32_t v) {
    OBseriesVaSet(series, acq::phase, i, acq::phaseFrameDuration, v, acq::frameTime, v, 0);
  });
  perPhase(T::PhaseDelay, [&](int i, int32_t v) { OBseriesVaSet(series, acq::phase, i, acq::phaseDelay, v, 0); });
  perPhase(T::PauseBetweenFrames, [&](int i, int32_t v) { OBseriesVaSet(series, acq::phase, i, acq::phasePause, v, 0); });
  return 0;
}

int DCODdecodePT(DCrecord* ds, _imageOB* image) {
  if (!ds || !image || !image->series) return -1;
  DCODdecodeRadiopharmaceutical(ds, image);
  std::string counts = text(deep(ds, T::CountsSource));
  DCelement* st = deep(ds, T::SeriesType);
  // A missing Series Type makes both strings empty, which DCODpetSeriesTypeCode treats as unknown.
  std::string v1 = text(st, 0), v2 = text(st, 1);
  int code = DCODpetSeriesTypeCode(counts.c_str(), v1.c_str(), v2.c_str());
  if (code) OBseriesVaSet(image->series, OBid::acqProtocol::typeCode, code, 0);
  DCODcopyString(ds, T::Units, image, OBid::image::units);
  DCelement* ft = deep(ds, T::FrameTime);
  // For PET the frame time and duration go to the image, where DCODdecodeNM puts them on the
  // series; absent values leave the fields untouched.
  if (present(ft)) DCODsetDoubleField(image, OBid::image::frameTime, static_cast<float>(DCelementDouble(ft, 0)));
  DCelement* afd = deep(ds, T::ActualFrameDuration);
  if (present(afd)) DCODsetIntField(image, OBid::image::actualFrameDuration, DCdoubleToInt32(DCelementDouble(afd, 0)));
  return 0;
}

// ---------------------------------------------------------------- interpretation and data lists

int DCODdecodeInterpretationObject(DCrecord* ds, _textOB* textRec) {
  namespace tx = OBid::text;
  namespace in = OBid::interpretation;
  if (!ds || !textRec) return -1;
  _interpretationOB* interp = textRec->interpretation;
  _resultsOB* results = interp ? interp->results : nullptr;
  _studyOB* study = textRec->study;
  _patientOB* patient = study ? study->patient : nullptr;
  // Both branches from the text must be linked: interpretation with its results, and study with
  // its patient. Nothing is written otherwise.
  if (!interp || !results || !study || !patient) return -1;
  // The key result is kept while the descriptive rows are still copied, and only then tested. The
  // interpretation below follows the same pattern; each failing key stops the levels after it.
  int r = DCODcopyAttributes(ds, textRec, kTextKey);
  DCODcopyAttributes(ds, textRec, kText);
  if (r != 0) return r;
  // Keywords are kept only when the text has its private block: the first ten, each cut to 80
  // characters.
  if (_privateDataOB* priv = textRec->privateData) {
    DCelement* kw = deep(ds, T::PrivateInterpretationKeyword);
    int n = kw ? DCvalueCount(kw) : 0;
    for (int i = 0; i < n && i < 10; ++i) {
      std::string k = text(kw, i);
      if (k.size() > 80) k.resize(80);
      OBcopyText(priv->keywords[i], sizeof priv->keywords[i], k.c_str());
    }
  }
  r = DCODcopyAttributes(ds, interp, kInterpretationKey);
  DCODcopyAttributes(ds, interp, kInterpretation);
  if (r != 0) return r;
  r = DCODcopyAttributes(ds, results, kResultsKey);
  if (r != 0) return r;
  r = DCODdecodeStudy(ds, study);
  if (r != 0) return r;
  r = DCODdecodePatient(ds, patient);
  if (r != 0) return r;
  // Taken from the record rather than the dataset, so the text gets exactly the values the
  // interpretation holds after conversion.
  std::string type = readText(interp, in::typeId), status = readText(interp, in::statusId);
  std::string date, time;
  auto upper = [](std::string s) {
    for (char& c : s) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  // The status is compared without regard to case, for ASCII letters only. Any status other than
  // these two leaves date and time empty.
  if (upper(status) == "RECORDED") {
    date = readText(interp, in::recordedDate);
    time = readText(interp, in::recordedTime);
  } else if (upper(status) == "TRANSCRIBED") {
    date = readText(interp, in::transcriptionDate);
    time = readText(interp, in::transcriptionTime);
  }
  OBtextVaSet(textRec, tx::typeId, type.c_str(), tx::statusId, status.c_str(), 0);
  // The record setters refuse an empty date or time text in some kinds: write them one by one.
  OBtextVaSet(textRec, tx::date, date.c_str(), 0);
  // The results of these setters are dropped, so a refused empty time does not fail a text that is
  // otherwise decoded.
  OBtextVaSet(textRec, tx::time, time.c_str(), 0);
  return 0;
}

int DCODdecodeDatalist(DCrecord* ds, _datalistOB* list) {
  // The data list must already be linked to a study and that study to a patient, as both are
  // filled at the end.
  if (!ds || !list || !list->study || !list->study->patient) return -1;
  // Top level only; an element without a value sets an empty text.
  int r = 0;
  for (const DCODattribute& a : kDatalist) {
    DCelement* e = top(ds, a.tag);
    // An absent element leaves the field as it was, whereas a present but empty one goes on to the
    // setter with "".
    if (!e) continue;
    std::string t = text(e);
    if (OBdatalistVaSet(list, a.field, t.c_str(), 0) != 0) r = -1;
  }
  DCelement* tags = top(ds, T::PrivateDatalistTag);
  DCelement* values = top(ds, T::PrivateDatalistTagValue);
  // Tags and tag values are matched by index but copied independently, so entry i may get only one
  // of the two. A missing element counts as having no value at any index.
  for (int i = 0; i < 10; ++i) {
    if (present(tags, i)) {
      std::string t = text(tags, i);
      if (t.size() > 32) t.resize(32);
      OBcopyText(list->tags[i], sizeof list->tags[i], t.c_str());
    }
    if (present(values, i)) {
      std::string t = text(values, i);
      if (t.size() > 128) t.resize(128);
      OBcopyText(list->tagValues[i], sizeof list->tagValues[i], t.c_str());
    }
  }
  // Study and patient are decoded even if a field above failed, and any failure among them makes
  // the result -1.
  r |= DCODdecodeStudy(ds, list->study);
  r |= DCODdecodePatient(ds, list->study->patient);
  return r == 0 ? 0 : -1;
}
