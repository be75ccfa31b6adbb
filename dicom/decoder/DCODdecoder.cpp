// Decoder records, dataset reading, family completion, report extraction and the copy primitives.
#include "DCODdecoder.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BAstream.h"
#include "DCdataset.h"
#include "DCdictionary.h"
#include "DCread.h"
#include "DCtags.h"
#include "DCvalues.h"
#include "OB.h"
#include "netfile.h"

namespace {

// Null text and a failed allocation both give null. The copy comes from malloc, so its owner
// releases it with free.
char* ownedCopy(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  char* c = static_cast<char*>(std::malloc(n + 1));
  if (c) std::memcpy(c, text, n + 1);
  return c;
}

// The old string is freed before the new one is copied, so text must not point into the slot's
// current value. A key given twice therefore keeps the last text without leaking the first.
void replaceText(char** slot, const char* text) {
  std::free(*slot);
  *slot = ownedCopy(text);
}

// Unlike std::isdigit this is defined for negative char values and does not depend on the locale.
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---------------------------------------------------------------- header

int DCODnewHeader(DCODheader** place, ...) {
  if (!place) return -1;
  // Zeroed memory matters: text1 starts null, which replaceText may free, and skipped keys leave
  // their fields at zero.
  auto* h = static_cast<DCODheader*>(std::calloc(1, sizeof(DCODheader)));
  *place = h;
  if (!h) return 0;
  h->integer = 1;
  int result = 0;
  va_list ap;
  va_start(ap, place);
  // The arguments are key and value pairs closed by an int 0. For example (place, 1, "abc", 6, 3,
  // 0) sets text1 to "abc" and integer to 3. Nothing checks the types, so each value must have
  // exactly the type its key reads.
  for (int key = va_arg(ap, int); key != 0; key = va_arg(ap, int)) {
    if (key == 1) {
      replaceText(&h->text1, va_arg(ap, const char*));
    } else if (key >= 2 && key <= 5) {
      // Keys 2 to 5 select texts[0] to texts[3], so key 4 fills texts[2]. These arrays lie inside
      // the record, which is why deletion frees only text1 separately.
      OBcopyText(h->texts[key - 2], sizeof h->texts[0], va_arg(ap, const char*));
    } else if (key == 6) {
      h->integer = va_arg(ap, int);
    } else if (key >= 7 && key <= 10) {
      OBcopyText(h->more[key - 7], sizeof h->more[0], va_arg(ap, const char*));
    } else {
      result = -1;  // the word after an unknown key is read as the next key
    }
  }
  va_end(ap);
  return result;
}

int DCODdeleteHeader(DCODheader** place) {
  if (!place || !*place) return 0;
  std::free((*place)->text1);
  std::free(*place);
  *place = nullptr;
  return 0;
}

// ---------------------------------------------------------------- configuration

static void setConfigStream(DCODconfig* c, BAstream* s, bool owned) {
  // Only an owned stream is released when another takes its place; a borrowed one is simply
  // forgotten. ownsStream has to change together with stream, because deletion relies on the same
  // pair.
  if (c->stream && c->ownsStream) BAstreamRelease(c->stream);
  c->stream = s;
  c->ownsStream = owned ? 1 : 0;
  c->streamFlag = s ? 1 : 0;
}

int DCODnewConfig(DCODconfig** place, ...) {
  if (!place) return -1;
  // The zeroed record has no stream and ownsStream at 0, so the first setConfigStream call has
  // nothing to release.
  auto* c = static_cast<DCODconfig*>(std::calloc(1, sizeof(DCODconfig)));
  *place = c;
  if (!c) return -1;
  int result = 0;
  va_list ap;
  va_start(ap, place);
  for (int key = va_arg(ap, int); key != 0; key = va_arg(ap, int)) {
    if (key >= 11 && key <= 18) {
      // Keys 11 to 18 select texts[0] to texts[7]. Key 14, at index 3, is the path that
      // DCODdecodeFileWithDCdata falls back on.
      replaceText(&c->texts[key - 11], va_arg(ap, const char*));
    } else if (key == 19) {
      FILE* f = va_arg(ap, FILE*);
      // The wrapper is created here, so the configuration owns it and releases it later. A null
      // FILE leaves the previous stream in place.
      if (f) setConfigStream(c, BAstreamNewFile(f, false), true);
    } else if (key == 20) {
      c->key20 = va_arg(ap, int);
    } else if (key >= 21 && key <= 24) {
      c->keys21to24[key - 21] = va_arg(ap, int);
    } else if (key == 25) {
      c->key25 = va_arg(ap, void*);
    } else if (key == 26) {
      // The wrapper owns the network file once made, and the caller still closes what it gave:
      // the configuration never releases it.
      auto* nf = va_arg(ap, netFile*);
      if (nf) setConfigStream(c, netStreamCreate(nf), false);
    } else if (key == 27) {
      c->key27 = va_arg(ap, int);
    } else if (key == 28) {
      // The caller's own stream is borrowed. Here null is passed on and clears the current stream,
      // whereas a null for key 19 or 26 changes nothing.
      setConfigStream(c, va_arg(ap, BAstream*), false);
    } else if (key == 29) {
      c->privateDictionary = va_arg(ap, int);
    } else {
      // As in DCODnewHeader, the value of an unknown key is read as the next key. The
      // configuration still exists with the keys applied so far, so the caller must delete it even
      // after -1.
      result = -1;
    }
  }
  va_end(ap);
  return result;
}

int DCODdeleteConfig(DCODconfig** place) {
  if (!place || !*place) return 0;
  DCODconfig* c = *place;
  for (char*& t : c->texts) std::free(t);
  // The dataset goes before the stream, since it may have been read from that stream.
  if (c->dataset) DCdeleteContext(&c->dataset);
  // A stream the configuration wrapped around the caller's FILE or network file is only a wrapper:
  // the caller still closes what it gave.
  if (c->stream && c->ownsStream) BAstreamRelease(c->stream);
  std::free(c);
  *place = nullptr;
  return 0;
}

// The pointer is borrowed: the next decode or the deletion of the configuration destroys the
// dataset behind it.
DCcontext* DCODconfigDataset(DCODconfig* config) { return config ? config->dataset : nullptr; }

// Ownership passes to the caller, who must delete the context. With the slot cleared, neither a
// later decode nor DCODdeleteConfig touches it.
DCcontext* DCODdetachConfigDataset(DCODconfig* config) {
  if (!config) return nullptr;
  DCcontext* d = config->dataset;
  config->dataset = nullptr;
  return d;
}

int DCODdecodeFileWithDCdata(DCODconfig* config, BAstream* stream) {
  if (!config) return -1;
  DCcontext* ctx = nullptr;
  int status = DCnewContext(&ctx);
  if (status == DC_OK) {
    // The source is chosen in order: the stream argument, the configured stream, then the path of
    // key 14. With none of them the status is DC_BAD_ARGUMENT and the call returns -1.
    BAstream* s = stream ? stream : config->stream;
    if (s) {
      DCsetPrivateDictionary(ctx, config->privateDictionary);
      status = DCsetStream(ctx, s);
      if (status == DC_OK) status = DCreadStream(ctx);
    } else if (config->texts[14 - 11]) {
      status = DCsetPath(ctx, config->texts[14 - 11]);
      if (status == DC_OK) status = DCreadFile(ctx);
    } else {
      status = DC_BAD_ARGUMENT;
    }
  }
  // The previous dataset is replaced even when reading failed, so pointers into it are invalid
  // after any call that gets this far. After -1 the configuration may hold a partly read context;
  // check the result before using it.
  if (config->dataset) DCdeleteContext(&config->dataset);
  config->dataset = ctx;
  return status == DC_OK ? 0 : -1;
}

// ---------------------------------------------------------------- families
//
// On failure the records made by the call are released bottom-up, so that each leaves the chain of
// the record above it first; a kept record that a released one owns gets a reference beforehand and
// survives with the count the caller had.

namespace {

// Adds the reference that releasing an owner will take away again.
void keep(void* r) { if (r) DBaddRef(r); }

int imageFamily(DCrecord* ds, void** top) {
  _imageOB* image = static_cast<_imageOB*>(*top);
  bool newImage = !image;
  if (newImage && !(image = DBcreateImage())) return -1;
  _importInfoOB* info = image->importInfo;
  _seriesOB* series = image->series;
  _studyOB* study = series ? series->study : nullptr;
  _patientOB* patient = study ? study->patient : nullptr;
  // These flags are fixed before anything is created, and they steer both the linking and the
  // cleanup. An image that has a series but no study gives newSeries false, newStudy true and
  // newPatient true, because a missing study also hides the patient.
  bool newInfo = !info, newSeries = !series, newStudy = !study, newPatient = !patient;
  if (newInfo) info = DBcreateImportInfo();
  if (newSeries) series = DBcreateSeries();
  if (newStudy) study = DBcreateStudy();
  if (newPatient) patient = DBcreatePatient();
  int r = 0;
  // Linking starts only when all four records exist, so a failed allocation leaves no new links to
  // undo.
  if (info && series && study && patient) {
    if (newSeries) r |= OBcreateLink(5, series, image);
    if (newInfo) r |= OBcreateLink(14, info, image);
    if (newStudy) r |= OBcreateLink(3, study, series);
    if (newPatient) r |= OBcreateLink(2, patient, study);
    // The dataset is decoded only after every link succeeded, when the image has its complete
    // chain.
    if (r == 0) r = DCODdecodeImage(ds, image);
  } else {
    r = -1;
  }
  if (r == 0) {
    *top = image;
    return 0;
  }
  if (newInfo && info) OBobjectFree(info);
  if (newImage) OBobjectFree(image);
  if (newSeries && series) {
    // The comparison tells whether the link was really made; without it no owner would drop the
    // extra reference. For a kept image with count 1, keep raises it to 2 and releasing the series
    // brings it back to 1.
    if (!newImage && image->series == series) keep(image);
    OBobjectFree(series);
  }
  if (newStudy && study) {
    if (!newSeries && series && series->study == study) keep(series);
    OBobjectFree(study);
  }
  if (newPatient && patient) {
    if (!newStudy && study && study->patient == patient) keep(study);
    OBobjectFree(patient);
  }
  // A record the caller passed in stays in *top after a failure; only one made here is cleared.
  if (newImage) *top = nullptr;
  return r;
}

int interpretationFamily(DCrecord* ds, void** top) {
  _textOB* text = static_cast<_textOB*>(*top);
  bool newText = !text;
  if (newText && !(text = DBcreateText())) return -1;
  _privateDataOB* priv = text->privateData;
  _interpretationOB* interp = text->interpretation;
  _resultsOB* results = interp ? interp->results : nullptr;
  _studyOB* study = text->study;
  _patientOB* patient = study ? study->patient : nullptr;
  bool newPriv = !priv, newInterp = !interp, newResults = !results, newStudy = !study, newPatient = !patient;
  int r = 0;
  // Creation stops at the first failure. The later pointers stay null, which is why the cleanup
  // tests each pointer besides its flag.
  if (newPriv && !(priv = DBcreatePrivateData())) r = -1;
  if (r == 0 && newInterp && !(interp = DBcreateInterpretation())) r = -1;
  if (r == 0 && newResults && !(results = DBcreateResults())) r = -1;
  if (r == 0 && newStudy && !(study = DBcreateStudy())) r = -1;
  if (r == 0 && newPatient && !(patient = DBcreatePatient())) r = -1;
  if (r == 0) {
    // Links run from the top down: patient to study, then study to both text and results, then
    // results to interpretation to text.
    if (newPatient) r |= OBcreateLink(2, patient, study);
    if (newStudy) r |= OBcreateLink(24, study, text);
    if (newResults) r |= OBcreateLink(30, study, results);
    // This link is needed when either end is new: an existing interpretation without results must
    // still be joined to the results just made.
    if (newInterp || newResults) r |= OBcreateLink(31, results, interp);
    if (newInterp) r |= OBcreateLink(32, interp, text);
    if (newPriv) {
      // Private data is attached by hand instead of through OBcreateLink, so both directions and
      // the foreign key have to be set here.
      priv->parentType = OB_TYPE_TEXT;
      priv->parent = &text->header;
      priv->header.foreignKey = text->header.key;
      text->privateData = priv;
    }
    // Combining several status codes with OR can give an arbitrary nonzero value, so it is reduced
    // to -1.
    if (r != 0) r = -1;
    if (r == 0) r = DCODdecodeInterpretationObject(ds, text);
  }
  if (r == 0) {
    *top = text;
    return 0;
  }
  if (newPriv && priv) OBobjectFree(priv);
  if (newInterp && interp) OBobjectFree(interp);
  if (newText) OBobjectFree(text);
  if (newResults && results) OBobjectFree(results);
  if (newStudy && study) {
    // The study is linked to both the text and the results, so each of them that is kept needs its
    // own reference before the study is released.
    if (!newText && text->study == study) keep(text);
    if (!newResults && results && results->study == study) keep(results);
    OBobjectFree(study);
  }
  if (newPatient && patient) {
    if (!newStudy && study && study->patient == patient) keep(study);
    OBobjectFree(patient);
  }
  if (newText) *top = nullptr;
  return r;
}

// The same scheme as imageFamily with a shorter chain: patient, study, datalist. A given datalist
// keeps the study and patient it already has, and only missing records are made.
int datalistFamily(DCrecord* ds, void** top) {
  _datalistOB* list = static_cast<_datalistOB*>(*top);
  bool newList = !list;
  if (newList && !(list = DBcreateDatalist())) return -1;
  _studyOB* study = list->study;
  _patientOB* patient = study ? study->patient : nullptr;
  bool newStudy = !study, newPatient = !patient;
  int r = 0;
  if (newStudy && !(study = DBcreateStudy())) r = -1;
  if (r == 0 && newPatient && !(patient = DBcreatePatient())) r = -1;
  if (r == 0) {
    if (newPatient) r |= OBcreateLink(2, patient, study);
    if (newStudy) r |= OBcreateLink(27, study, list);
    if (r != 0) r = -1;
    if (r == 0) r = DCODdecodeDatalist(ds, list);
  }
  if (r == 0) {
    *top = list;
    return 0;
  }
  if (newList) OBobjectFree(list);
  if (newStudy && study) {
    if (!newList && list->study == study) keep(list);
    OBobjectFree(study);
  }
  if (newPatient && patient) {
    if (!newStudy && study && study->patient == patient) keep(study);
    OBobjectFree(patient);
  }
  if (newList) *top = nullptr;
  return r;
}

}  // namespace

int DCODdecodeFile(DCODconfig* config, DCODheader* header, void** top) {
  (void)header;
  if (!config || !top) return -1;
  // The null stream makes the read use the configured stream or path. The dataset stays in the
  // configuration after decoding.
  if (DCODdecodeFileWithDCdata(config, nullptr) != 0) return -1;
  return DCODdecodeDataset(config, top);
}

int DCODdecodeDataset(DCODconfig* config, void** top) {
  if (!config || !top || !config->dataset) return -1;
  DCrecord* ds = config->dataset;
  // The class in the file meta group takes precedence; the dataset's own class is used only when
  // that one is absent.
  const char* sop = DCgetText(ds, DCtags::MediaStorageSOPClassUID);
  if (!sop) sop = DCgetText(ds, DCtags::SOPClassUID);
  if (!sop) return -1;
  // UIDs are padded to an even length, so a class of 25 characters can arrive with a filler at its
  // end. It is trimmed on a copy because the comparisons below are exact.
  std::string cls = sop;
  while (!cls.empty() && (cls.back() == ' ' || cls.back() == '\0')) cls.pop_back();
  // This is the standard class of a media directory (DICOMDIR), which describes other files and
  // has no record family here.
  if (cls == "1.2.840.10008.1.3.10") return -1;
  // A record supplied by the caller must match the class of the dataset. A mismatch is refused
  // before any record is created or changed.
  auto* given = static_cast<OBheader*>(*top);
  if (cls == "1.2.999.7.41.1.5.1") {
    if (given && given->type != OB_TYPE_TEXT) return -1;
    return interpretationFamily(ds, top);
  }
  if (cls == "1.2.999.7.41.1.5.2") {
    if (given && given->type != OB_TYPE_DATALIST) return -1;
    return datalistFamily(ds, top);
  }
  if (DCisImageStorage(cls.c_str())) {
    if (given && !OBisImageType(given->type)) return -1;
    return imageFamily(ds, top);
  }
  return -1;
}

// ---------------------------------------------------------------- report bytes

int DCODdecodeReport(BAstream* in, BAstream* sink) {
  if (!in || !sink) return -1;
  DCcontext* ctx = nullptr;
  int result = -1;
  if (DCnewContext(&ctx) == DC_OK) {
    DCsetPrivateDictionary(ctx, 1);
    if (DCsetStream(ctx, in) == DC_OK && DCreadStream(ctx) == DC_OK) {
      int64_t n = DCgetInt(ctx, DCtags::PrivateInterpretationDataLength, 0);
      // A missing or zero length counts as no report, and the result stays -1.
      DCelement* data = n > 0 ? DCfindElement(ctx, nullptr, DCtags::PrivateInterpretationData, 1) : nullptr;
      if (data) {
        // A long report stays in the file: bring its bytes in whole before copying.
        DCvalue* v = DCnthValue(data, 0);
        // Loading may replace the value, so it is fetched again instead of using the old pointer.
        if (v && v->kind == DC_KIND_DEFERRED) {
          if (DCloadDeferredValues(data, nullptr) != DC_OK) v = nullptr;
          else v = DCnthValue(data, 0);
        }
        // The stored value may be longer than the stated length, for instance through padding:
        // with n at 1001 and 1002 stored bytes, 1001 are written. A shorter value is a failure,
        // and nothing is written.
        if (v && v->data && v->length >= n) {
          size_t w = BAstreamWrite(sink, v->data, 1, static_cast<size_t>(n));
          if (static_cast<int64_t>(w) == n) result = 0;
        }
      }
    }
    DCdeleteContext(&ctx);
  }
  // Both streams are rewound on success and on failure, so the caller can read the sink from its
  // start.
  BAstreamSeek(in, 0, BA_SEEK_SET);
  BAstreamSeek(sink, 0, BA_SEEK_SET);
  return result;
}

int DCODdecodeObjectReport(const void* record, BAstream* in, BAstream* sink) {
  if (!in) return -1;
  // Whether the stream reads as a dataset at all.
  DCcontext* probe = nullptr;
  bool dataset = false;
  if (DCnewContext(&probe) == DC_OK) {
    DCsetPrivateDictionary(probe, 1);
    // A stream that reads without error but yields no elements does not count as a dataset.
    dataset = DCsetStream(probe, in) == DC_OK && DCreadStream(probe) == DC_OK && probe->children.count > 0;
    DCdeleteContext(&probe);
  }
  BAstreamSeek(in, 0, BA_SEEK_SET);
  // For a dataset the extraction result is final; a failure there does not fall back to copying
  // the raw bytes.
  if (dataset) return DCODdecodeReport(in, sink);
  const auto* h = static_cast<const OBheader*>(record);
  if (!h) return -1;
  int kind = DBconnectionKind(h->connectionId);
  if (kind != 0 && kind != 7) return -1;
  // A stream with a Part 10 header that could not be read as a dataset is refused, so it is not
  // passed on as plain report bytes.
  if (DCtestPart10(in) == DC_OK || !sink) return -1;
  // The header test reads from the stream, so it is rewound for the copy to begin at the first
  // byte.
  if (BAstreamSeek(in, 0, BA_SEEK_SET) != 0) return -1;
  return netStreamCopy(in, sink) == 0 ? 0 : -1;
}

// ---------------------------------------------------------------- copy primitives

namespace {

enum class SetKind { Text, Int, Double };

// The setter is chosen by the type in the record's header, so record must begin with an OBheader.
// Results are 0, -1 for a null record, 10 for a type without a setter and 6 when the setter
// refuses.
int setOne(void* record, int32_t id, SetKind k, const void* p, int32_t i, double d) {
  if (!record) return -1;
  int32_t type = static_cast<OBheader*>(record)->type;
  int (*setter)(void*, ...) = nullptr;
  switch (type) {
    case OB_TYPE_SERIES: setter = OBseriesVaSet; break;
    case OB_TYPE_TEXT: setter = OBtextVaSet; break;
    case OB_TYPE_PATIENT: setter = OBpatientVaSet; break;
    case OB_TYPE_STUDY: setter = OBstudyVaSet; break;
    case OB_TYPE_IMPORT_INFO: setter = OBimportInfoVaSet; break;
    case OB_TYPE_RESULTS: setter = OBresultsVaSet; break;
    case OB_TYPE_INTERPRETATION: setter = OBinterpretationVaSet; break;
    default:
      if (OBisImageType(type)) setter = OBimageVaSet;
      break;
  }
  if (!setter) return 10;
  int r = 0;
  // The setters are variadic, so the value must be passed in its real type; an int where a double
  // is read would be undefined behaviour. The final 0 ends the key list.
  switch (k) {
    case SetKind::Text: r = setter(record, id, p, 0); break;
    case SetKind::Int: r = setter(record, id, i, 0); break;
    case SetKind::Double: r = setter(record, id, d, 0); break;
  }
  return r == 0 ? 0 : 6;
}

DCelement* findTag(DCrecord* ds, uint32_t tag, int deep) { return DCfindElement(ds, nullptr, tag, deep ? 1 : 0); }

// n counts from zero, so a count of 2 allows 0 and 1.
bool hasValue(DCelement* e, int n) { return e && DCvalueCount(e) > n && DCnthValue(e, n); }

// The text of value n, trailing spaces removed; false when absent.
bool valueText(DCelement* e, int n, std::string* out) {
  // False means there is no value. A value of spaces only gives true with an empty string, which
  // DCODcopyString stores but DCODcopyDate and DCODcopyTime reject.
  if (!hasValue(e, n)) return false;
  const char* t = DCelementTextAt(e, n);
  if (!t) return false;
  *out = t;
  while (!out->empty() && (out->back() == ' ' || out->back() == '\0')) out->pop_back();
  size_t start = 0;
  while (start < out->size() && (*out)[start] == ' ') ++start;
  out->erase(0, start);
  return true;
}

}  // namespace

int DCODsetField(void* record, int32_t id, const void* value) { return setOne(record, id, SetKind::Text, value, 0, 0); }
int DCODsetIntField(void* record, int32_t id, int32_t value) { return setOne(record, id, SetKind::Int, nullptr, value, 0); }
int DCODsetDoubleField(void* record, int32_t id, double value) {
  return setOne(record, id, SetKind::Double, nullptr, 0, value);
}

// An absent value returns 0 and leaves the field as it was. max counts bytes, and zero or less
// means no limit: with max 16, a text of 20 bytes keeps its first 16.
int DCODcopyString(DCrecord* ds, uint32_t tag, void* record, int32_t id, int deep, int max) {
  if (!ds || !record) return -1;
  std::string t;
  if (!valueText(findTag(ds, tag, deep), 0, &t)) return 0;
  if (max > 0 && t.size() > static_cast<size_t>(max)) t.resize(static_cast<size_t>(max));
  return DCODsetField(record, id, t.c_str()) == 0 ? 0 : -1;
}

int DCODdateToRecord(const char* text, char* out) {
  if (!text || !out) return -1;
  // The ninth slot exists to detect excess: "199912311" fills all nine, n becomes 9 and the date
  // is refused. "19991231" and "1999.12.31" both give day 31, month 12, year 1999.
  char digits[9];
  int n = 0;
  for (const char* p = text; *p && n < 9; ++p) {
    if (isAsciiDigit(*p)) digits[n++] = *p;
    else if (*p != '.' && *p != ' ') return -1;
  }
  if (n != 8) return -1;
  int year = 0, month = 0, day = 0;
  for (int i = 0; i < 4; ++i) year = year * 10 + (digits[i] - '0');
  month = (digits[4] - '0') * 10 + (digits[5] - '0');
  day = (digits[6] - '0') * 10 + (digits[7] - '0');
  return OBdateFormat(day, month, year, out) == 0 ? 0 : -1;
}

int DCODcopyDate(DCrecord* ds, uint32_t tag, void* record, int32_t id, int deep) {
  if (!ds || !record) return -1;
  std::string t;
  if (!valueText(findTag(ds, tag, deep), 0, &t)) return 0;
  char out[20];
  if (DCODdateToRecord(t.c_str(), out) != 0) return -1;
  return DCODsetField(record, id, out);
}

int DCODcopyTime(DCrecord* ds, uint32_t tag, void* record, int32_t id, int deep) {
  if (!ds || !record) return -1;
  std::string t;
  if (!valueText(findTag(ds, tag, deep), 0, &t)) return 0;
  // The six digits of hhmmss (older files separate them with colons); a fraction is dropped.
  std::string digits;
  for (char c : t) {
    if (c == '.') break;
    if (isAsciiDigit(c)) digits += c;
    else if (c != ':') return -1;
  }
  // Only whole pairs are accepted, and missing ones become zero: "1015" turns into "101500" and is
  // stored as "10:15:00", while "101530.25" has already lost its fraction.
  if (digits.size() < 2 || digits.size() > 6 || digits.size() % 2) return -1;
  while (digits.size() < 6) digits += '0';
  char* relaid = nullptr;
  if (DCconvertTimeText(digits.c_str(), "hhmmss", "hh:mm:ss", &relaid) != DC_OK || !relaid) return -1;
  // Unlike DCODcopyString, this passes the setter's status on, so 6 and 10 can reach the caller as
  // well as -1.
  int r = DCODsetField(record, id, relaid);
  std::free(relaid);
  return r;
}

int DCODcopyIntAt(DCrecord* ds, uint32_t tag, int n, void* record, int32_t id, int32_t def, int deep) {
  if (!ds || !record) return -1;
  DCelement* e = findTag(ds, tag, deep);
  // An absent value stores def, so the field is written either way; the text, date and time copies
  // leave it alone instead.
  int32_t v = hasValue(e, n) ? DCelementIntAt(e, n, def) : def;
  return DCODsetIntField(record, id, v) == 0 ? 0 : -1;
}

int DCODcopyInt(DCrecord* ds, uint32_t tag, void* record, int32_t id, int32_t def, int deep) {
  return DCODcopyIntAt(ds, tag, 0, record, id, def, deep);
}

int DCODcopyCount(DCrecord* ds, uint32_t tag, void* record, int32_t id, int deep) {
  if (!ds || !record) return -1;
  DCelement* e = findTag(ds, tag, deep);
  // An absent element is recorded as a count of 0.
  return DCODsetIntField(record, id, e ? DCvalueCount(e) : 0) == 0 ? 0 : -1;
}

int DCODcopyDoubleAt(DCrecord* ds, uint32_t tag, int n, void* record, int32_t id, double def, int deep) {
  if (!ds || !record) return -1;
  DCelement* e = findTag(ds, tag, deep);
  // The default is used here as in DCODcopyIntAt, with n again counted from zero.
  double v = hasValue(e, n) ? DCelementDoubleAt(e, n, def) : def;
  DCODsetDoubleField(record, id, v);
  return 0;
}

int DCODcopyDouble(DCrecord* ds, uint32_t tag, void* record, int32_t id, double def, int deep) {
  return DCODcopyDoubleAt(ds, tag, 0, record, id, def, deep);
}
