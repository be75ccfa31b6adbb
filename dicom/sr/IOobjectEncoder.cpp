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
#include "DCvalues.h"
#include "OBaccess.h"
#include "OBrecords.h"
#include "OButil.h"

namespace {

constexpr size_t kTextBuffer = 1024;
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

int32_t typeOf(const void* record) { return record ? static_cast<const OBheader*>(record)->type : 0; }

// One field through the getter of the record's kind.
bool readField(const void* record, int32_t id, void* out) {
  return record && readableType(typeOf(record)) && OBrecordGet(record, id, out) == OB_OK;
}

bool readText(const void* record, int32_t id, char* buffer, size_t size) {
  buffer[0] = '\0';
  return record && readableType(typeOf(record)) && OBrecordGetText(record, id, buffer, size) == OB_OK;
}

DCelement* target(DCcontext* context, uint32_t tag, int mode) {
  return mode == IO_APPEND ? DCfindOrCreateKeep(context, tag, nullptr) : DCfindOrCreateElement(context, tag);
}

// A float as the double of its shortest decimal text, so that 1.75f is written as 1.75 and 0.1f as
// 0.1 rather than as the binary expansion of the float.
double widen(float f) {
  if (!std::isfinite(f)) return f;
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, f);
  double d = f;
  std::from_chars(text, r.ptr, d);
  return d;
}

bool nonZero(float f) { return std::fabs(f) > FLT_MIN; }

// A float into an element. A decimal-string element gets the float's shortest decimal text, which
// keeps every digit the record holds (a double's default text keeps six).
int addFloat(DCelement* e, float f) {
  if (e->vr == DC_VR_DS && std::isfinite(f)) {
    char text[32];
    auto r = std::to_chars(text, text + sizeof text - 1, f);
    *r.ptr = '\0';
    return DCelementAddText(e, text);
  }
  return DCelementAddDouble(e, widen(f));
}

// A text into an element (replace or append), with the type-2 rule for empty texts.
int putTextValue(DCcontext* context, uint32_t tag, const char* text, int mode, int* mask) {
  if (!*text && !IOisType2Tag(tag)) return 0;
  DCelement* e = target(context, tag, mode);
  if (!e || DCelementAddText(e, text) != DC_OK) return -1;
  if (mask && *text) *mask |= DCcharacterSetMask(text);
  return 0;
}

// The patient's name without the empty components at the end of each group ("Doe^John^^^" is
// "Doe^John", a name without parts is empty).
std::string trimName(const char* name) {
  std::string out, group;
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

bool IOisType2Tag(uint32_t tag) {
  switch (tag) {
    case 0x00080008: case 0x00080020: case 0x00080030: case 0x00080050: case 0x00080070:
    case 0x00080090: case 0x00100010: case 0x00100020: case 0x00100030: case 0x00100040:
    case 0x00200010: case 0x00200011: case 0x00200013:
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
  std::snprintf(out, kDateBuffer, "%04d%02d%02d", year, month, day);
  return 0;
}

// ---- value writers ----

int IOputText(const void* record, int32_t id, DCcontext* context, uint32_t tag, int mode, int* mask) {
  char text[kTextBuffer];
  if (!context || !readText(record, id, text, sizeof text)) return -1;
  return putTextValue(context, tag, text, mode, mask);
}

int IOputConstantText(DCcontext* context, uint32_t tag, const char* text) {
  if (!context || !text) return -1;
  return putTextValue(context, tag, text, IO_REPLACE, nullptr);
}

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

int IOputFloatArray(const void* record, int32_t id, int32_t count, DCcontext* context, uint32_t tag, int mode) {
  float* list = nullptr;
  if (!context || count < 0 || !readField(record, id, &list)) return -1;
  int result = 0;
  if (count > 0 && !list) result = -1;
  DCelement* e = result == 0 ? target(context, tag, mode) : nullptr;
  if (result == 0 && !e) result = -1;
  for (int32_t i = 0; result == 0 && i < count; ++i)
    if (addFloat(e, list[i]) != DC_OK) result = -1;
  std::free(list);
  return result;
}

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
    int hours, minutes, seconds = -1;
    if (OBtimeParse(text, &hours, &minutes, &seconds) != 0) return 0;  // not a time: left out
    if (seconds >= 0) std::snprintf(dicom, sizeof dicom, "%02d%02d%02d", hours, minutes, seconds);
    else std::snprintf(dicom, sizeof dicom, "%02d%02d", hours, minutes);
  }
  if (!*dicom && !IOisType2Tag(tag)) return 0;
  DCelement* e = target(context, tag, mode);
  return e && DCelementAddTime(e, dicom) == DC_OK ? 0 : -1;
}

// ---- record writers ----

namespace {

int writePatient(_patientOB* p, DCcontext* ctx, int* mask) {
  int r = 0;
  char* name = nullptr;
  if (OBpatientFullNameGet(p, &name, DC_PN_PATTERN) != 0) {
    r = -1;
  } else {
    std::string trimmed = trimName(name);
    std::free(name);
    r |= putTextValue(ctx, 0x00100010, trimmed.c_str(), IO_REPLACE, mask);
  }
  r |= IOputText(p, 0xA000, ctx, 0x00100020, IO_REPLACE, mask);
  r |= IOputDate(p, 0xA007, ctx, 0x00100030, IO_REPLACE);
  r |= IOputText(p, 0xA009, ctx, 0x00100040, IO_REPLACE);
  return r;
}

int writeStudy(_studyOB* s, DCcontext* ctx, int* mask) {
  int r = 0;
  r |= IOputDate(s, 0xA801, ctx, 0x00080020, IO_REPLACE);
  r |= IOputTime(s, 0xA802, ctx, 0x00080030, IO_REPLACE);
  r |= IOputText(s, 0xA830, ctx, 0x00080050, IO_REPLACE, mask);
  r |= IOputText(s, 0xA822, ctx, 0x00080090, IO_REPLACE, mask);
  r |= IOputText(s, 0xA827, ctx, 0x00081030, IO_REPLACE, mask);
  r |= IOputText(s, 0xA82A, ctx, 0x00081060, IO_REPLACE, mask);
  r |= IOputText(s, 0xA810, ctx, 0x00321032, IO_REPLACE, mask);
  r |= IOputText(s, 0xA811, ctx, 0x00321033, IO_REPLACE, mask);
  // The record keeps the size in metres and the weight in kilograms, the attributes' own units.
  float size = 0, weight = 0;
  if (!readField(s, 0xA836, &size)) r = -1;
  else if (size > 0) r |= IOputFloat(s, 0xA836, ctx, 0x00101020, IO_REPLACE);
  if (!readField(s, 0xA835, &weight)) r = -1;
  else if (weight > 0) r |= IOputFloat(s, 0xA835, ctx, 0x00101030, IO_REPLACE);
  // 0xA807 comes from Occupation; it goes back there so that a study round-trips.
  r |= IOputText(s, 0xA807, ctx, 0x00102180, IO_REPLACE, mask);
  r |= IOputText(s, 0xA800, ctx, 0x0020000D, IO_REPLACE);
  r |= IOputText(s, 0xA803, ctx, 0x00200010, IO_REPLACE, mask);
  return r;
}

int writeSeries(_seriesOB* se, DCcontext* ctx, int* mask) {
  int r = 0;
  r |= IOputDate(se, 0xB020, ctx, 0x00080021, IO_REPLACE);
  r |= IOputTime(se, 0xB021, ctx, 0x00080031, IO_REPLACE);
  char modality[kTextBuffer];
  if (readText(se, 0xB000, modality, sizeof modality) && !*modality) {
    if (OBrecordSetText(se, 0xB000, "OT") != OB_OK) r = -1;
  }
  r |= IOputText(se, 0xB000, ctx, 0x00080060, IO_REPLACE);
  r |= IOputText(se, 0xB027, ctx, 0x0008103E, IO_REPLACE, mask);
  r |= se->study ? IOputText(se->study, 0xA829, ctx, 0x00081050, IO_REPLACE, mask) : -1;
  r |= IOputText(se, 0xB029, ctx, 0x00081070, IO_REPLACE);
  r |= IOputText(se, 0xB026, ctx, 0x00181030, IO_REPLACE, mask);
  r |= IOputText(se, 0xB023, ctx, 0x00185100, IO_REPLACE);
  r |= IOputText(se, 0xB01D, ctx, 0x0020000E, IO_REPLACE);
  r |= IOputInt(se, 0xB01E, ctx, 0x00200011, IO_REPLACE);
  r |= IOputText(se, 0xB01F, ctx, 0x00200060, IO_REPLACE);
  return r;
}

int writeImageAttributes(_imageOB* im, DCcontext* ctx) {
  int r = 0;
  r |= IOputDate(im, 0xE008, ctx, 0x00080022, IO_REPLACE);
  r |= IOputDate(im, 0xE003, ctx, 0x00080023, IO_REPLACE);
  r |= IOputTime(im, 0xE009, ctx, 0x00080032, IO_REPLACE);
  r |= IOputTime(im, 0xE004, ctx, 0x00080033, IO_REPLACE);
  r |= im->series ? IOputText(im->series, 0xB029, ctx, 0x00081070, IO_REPLACE) : -1;
  r |= IOputText(im, 0xE007, ctx, 0x00200012, IO_REPLACE);
  r |= IOputInt(im, 0xE000, ctx, 0x00200013, IO_REPLACE);
  r |= IOputText(im, 0xE00A, ctx, 0x00201002, IO_REPLACE);
  r |= IOputInt(im, 0xE02A, ctx, 0x00280008, IO_REPLACE);
  return r;
}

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

int writePixelAttributes(_imageOB* im, DCcontext* ctx) {
  int r = 0;
  r |= IOputInt(im, 0xE02C, ctx, 0x00280002, IO_REPLACE);
  r |= IOputText(im, 0xE02D, ctx, 0x00280004, IO_REPLACE);
  if (intField(im, 0xE02C, &r) > 1) r |= IOputInt(im, 0xE031, ctx, 0x00280006, IO_REPLACE);
  r |= IOputInt(im, 0xE02E, ctx, 0x00280010, IO_REPLACE);
  r |= IOputInt(im, 0xE02F, ctx, 0x00280011, IO_REPLACE);
  r |= IOputInt(im, 0xE02C, ctx, 0x00280002, IO_REPLACE);
  if (nonZero(floatField(im, 0xE00C, &r)) || nonZero(floatField(im, 0xE00D, &r))) {
    r |= IOputFloat(im, 0xE00C, ctx, 0x00280030, IO_REPLACE);
    r |= IOputFloat(im, 0xE00D, ctx, 0x00280030, IO_APPEND);
  }
  if (intField(im, 0xE032, &r) != intField(im, 0xE033, &r)) {
    r |= IOputInt(im, 0xE032, ctx, 0x00280034, IO_REPLACE);
    r |= IOputInt(im, 0xE033, ctx, 0x00280034, IO_APPEND);
  }
  r |= IOputInt(im, 0xB008, ctx, 0x00280100, IO_REPLACE);
  if (r == 0 && DCupdateBitsAllocated(ctx) != DC_OK) r = -1;
  r |= IOputInt(im, 0xE030, ctx, 0x00280101, IO_REPLACE);
  r |= IOputInt(im, 0xE036, ctx, 0x00280102, IO_REPLACE);
  r |= IOputInt(im, 0xB00B, ctx, 0x00280103, IO_REPLACE);
  if (r == 0 && DCupdatePixelRepresentation(ctx) != DC_OK) r = -1;
  if (intField(im, 0xE034, &r) != 0 || intField(im, 0xE035, &r) != 0) {
    r |= IOputInt(im, 0xE034, ctx, 0x00280106, IO_REPLACE);
    r |= IOputInt(im, 0xE035, ctx, 0x00280107, IO_REPLACE);
  }
  // Spacing between slices lives in the MR sub-record; an image without one has none.
  float between = 0;
  if (im->mr && readField(im, 0xF80C, &between) && nonZero(between))
    r |= IOputFloat(im, 0xF80C, ctx, 0x00180088, IO_REPLACE);
  if (nonZero(floatField(im, 0xE017, &r))) r |= IOputFloat(im, 0xE017, ctx, 0x00180050, IO_REPLACE);
  bool rowSet = nonZero(floatField(im, 0xE00E, &r)) || nonZero(floatField(im, 0xE00F, &r)) ||
                nonZero(floatField(im, 0xE010, &r));
  bool columnSet = nonZero(floatField(im, 0xE011, &r)) || nonZero(floatField(im, 0xE012, &r)) ||
                   nonZero(floatField(im, 0xE013, &r));
  if (rowSet && columnSet) {
    for (int32_t id = 0xE00E; id <= 0xE013; ++id)
      r |= IOputFloat(im, id, ctx, 0x00200037, id == 0xE00E ? IO_REPLACE : IO_APPEND);
    for (int32_t id = 0xE014; id <= 0xE016; ++id)
      r |= IOputFloat(im, id, ctx, 0x00200032, id == 0xE014 ? IO_REPLACE : IO_APPEND);
  }
  _modalityLutOB* modality = nullptr;
  if (!readField(im, 0x12802, &modality)) r = -1;
  else if (modality && nonZero(floatField(modality, 0xB00F, &r))) {
    r |= IOputFloat(modality, 0xB00F, ctx, 0x00281053, IO_REPLACE);
    r |= IOputFloat(modality, 0xB00E, ctx, 0x00281052, IO_REPLACE);
  }
  _voiLutOB* voi = nullptr;
  if (!readField(im, 0x12006, &voi)) r = -1;
  else if (voi) {
    int32_t count = intField(voi, 0x12001, &r);
    if (count > 0) {
      r |= IOputFloatArray(voi, 0x12002, count, ctx, 0x00281050, IO_REPLACE);
      r |= IOputFloatArray(voi, 0x12003, count, ctx, 0x00281051, IO_REPLACE);
    }
  }
  return r;
}

int writeSopAttributes(_imageOB* im, DCcontext* ctx) {
  int r = im->importInfo ? IOputText(im->importInfo, 0x13002, ctx, 0x00080016, IO_REPLACE) : -1;
  r |= IOputText(im, 0x2000, ctx, 0x00080018, IO_REPLACE);
  return r;
}

int writeImage(_imageOB* im, DCcontext* ctx) {
  int r = writeImageAttributes(im, ctx);
  if (r == 0) r = writePixelAttributes(im, ctx);
  if (r == 0) r = writeSopAttributes(im, ctx);
  return r;
}

// The report attributes are private elements of the maker's dictionary.
void useMakerDictionary(DCcontext* ctx) {
  if (DCgetPrivateDictionary(ctx) == 0) DCsetPrivateDictionary(ctx, 1);
}

int writeText(_textOB* t, DCcontext* ctx, int* mask) {
  useMakerDictionary(ctx);
  int first = IOputText(t, 0x2000, ctx, 0x40091040, IO_REPLACE);
  first |= IOputText(t, 0x18801, ctx, 0x40091010, IO_REPLACE, mask);
  int r = first;
  if (t->privateData && first == 0) {
    DCelement* e = DCfindOrCreateElement(ctx, 0x40091020);
    if (!e) r = -1;
    for (int i = 0; e && i < 10; ++i) {
      char keyword[sizeof t->privateData->keywords[0]];
      std::memcpy(keyword, t->privateData->keywords[i], sizeof keyword);
      keyword[sizeof keyword - 1] = '\0';
      if (DCelementAddText(e, keyword) != DC_OK) {
        r = -1;
        break;
      }
    }
  }
  r |= IOputText(t, 0x18800, ctx, 0x40091030, IO_REPLACE);
  return r;
}

int writeInterpretation(_interpretationOB* in, DCcontext* ctx) {
  int r = IOputConstantText(ctx, 0x00080016, "1.2.999.7.41.1.5.1");
  r |= IOputText(in, 0x2000, ctx, 0x00080018, IO_REPLACE);
  r |= IOputText(in, 0x18004, ctx, 0x40080210, IO_REPLACE);
  r |= IOputText(in, 0x18005, ctx, 0x40080212, IO_REPLACE);
  r |= IOputDate(in, 0x18006, ctx, 0x40080100, IO_REPLACE);
  r |= IOputTime(in, 0x18007, ctx, 0x40080101, IO_REPLACE);
  r |= IOputDate(in, 0x1800A, ctx, 0x40080108, IO_REPLACE);
  r |= IOputTime(in, 0x1800B, ctx, 0x40080109, IO_REPLACE);
  return r;
}

int writeResults(_resultsOB* re, DCcontext* ctx) {
  useMakerDictionary(ctx);
  return IOputText(re, 0x2000, ctx, 0x40091005, IO_REPLACE);
}

int writeDatalist(_datalistOB* d, DCcontext* ctx) {
  useMakerDictionary(ctx);
  int r = IOputText(d, 0x1B800, ctx, 0x00194000, IO_REPLACE);
  r |= IOputText(d, 0x1B801, ctx, 0x00194010, IO_REPLACE);
  r |= IOputText(d, 0x1B802, ctx, 0x00194040, IO_REPLACE);
  r |= IOputText(d, 0x2000, ctx, 0x00080018, IO_REPLACE);
  DCelement* tags = DCnewElement(ctx, 0x0019, 0x4020);
  DCelement* values = DCnewElement(ctx, 0x0019, 0x4030);
  for (int i = 0; tags && values && i < 10; ++i) {
    char tag[sizeof d->tags[0]], value[sizeof d->tagValues[0]];
    std::memcpy(tag, d->tags[i], sizeof tag);
    tag[sizeof tag - 1] = '\0';
    std::memcpy(value, d->tagValues[i], sizeof value);
    value[sizeof value - 1] = '\0';
    if (DCelementAddText(tags, *tag ? tag : " ") != DC_OK) break;
    if (DCelementAddText(values, *value ? value : " ") != DC_OK) break;
  }
  return r;
}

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
