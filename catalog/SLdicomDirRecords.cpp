/*
 * Carries attributes between DICOMDIR directory records and the catalog's object records, in both
 * directions. Reading makes one object record per directory record, converts dates and times to
 * the record form and attaches the referenced file only when its File ID resolves inside the file
 * set's folder. Writing fills an existing directory record from a patient, study or series and
 * rebuilds the patient's name from its parts. SLcontextOB is separate from this: it notes selected
 * fields of an image and its parents, so they can later be put back or compared. Hexadecimal
 * numbers such as 0xA000 are field ids of the object records, while DCtags and DCD_TAG names are
 * DICOM tags.
 */
#include "SLdicomDirRecords.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "DCDdicomdir.h"
#include "DCDrecord.h"
#include "DCODdecoder.h"
#include "DCiso2022.h"
#include "DCtags.h"
#include "IOobjectEncoder.h"
#include "OB.h"
#include "QnResources.h"
#include "SLrecords.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A null record reads as empty text, so the callers need no check of their own.
std::string text(DCDcore* r, uint32_t tag) { return r ? r->getText(tag) : std::string(); }
int32_t integer(DCDcore* r, uint32_t tag) {
  // A field that is not set and a negative value both come out as 0, the same as a real 0; callers
  // can't tell these apart.
  if (!r || !r->isFieldSet(tag)) return 0;
  int32_t v = r->getInt(tag);
  return v < 0 ? 0 : v;
}
void setText(void* record, int32_t id, const std::string& value) { OBrecordSetText(record, id, value.c_str()); }
std::string getText(const void* record, int32_t id) {
  // Zeroed first, so a field that can't be read gives an empty string. Text is limited to what the
  // 512-byte buffer holds.
  char buffer[512] = {0};
  OBrecordGetText(record, id, buffer, sizeof buffer);
  return buffer;
}
int32_t getInt(const void* record, int32_t id) {
  // Stays 0 when the record has no such value.
  int32_t v = 0;
  OBrecordGet(record, id, &v);
  return v;
}

// The OS path of a record's Referenced File ID, confined to the file set's folder: through the file
// set the record belongs to, else by its components (no "..", ".", empty or absolute ones).
bool resolveFile(const char* folder, DCDcore* r, std::string& out) {
  // Cleared first and filled only on success in the walk below, so a refused File ID leaves no
  // half-built path there.
  out.clear();
  std::string id = text(r, DCD_TAG_FILE_ID);
  if (id.empty() || !folder) return false;
  // A record within a file set is resolved by that set, provided its folder is spelled exactly
  // like the one given. The answer is then final: a refusal there does not fall through to the
  // walk below. The cast relies on the root of such a tree being a DCDdicomdir.
  DCDcore* root = r->getRoot();
  if (root && root != r) {
    auto* dd = static_cast<DCDdicomdir*>(root);
    if (dd->folder() && std::strcmp(dd->folder(), folder) == 0) return dd->resolveFileId(id.c_str(), out, true) == DCD_OK;
  }
  std::string path(folder);
  if (path.empty()) return false;
  if (path.back() != '/') path += '/';
  size_t start = 0;
  for (;;) {
    // File ID components are separated by backslashes. With folder "/media/cd" and ID "DICOM\IM1",
    // path starts as "/media/cd/", takes "DICOM" and a slash, then "IM1", and ends as
    // "/media/cd/DICOM/IM1".
    size_t end = id.find('\\', start);
    std::string c = id.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // One bad component refuses the whole ID. A leading, trailing or doubled backslash shows up as
    // an empty component, so "\IM1" fails at its first step and "A\..\B" at its second.
    if (c.empty() || c == "." || c == ".." || c.find('/') != std::string::npos) return false;
    path += c;
    if (end == std::string::npos) break;
    path += '/';
    start = end + 1;
  }
  // Paths of 260 characters or more are refused, not cut, since a cut path would name another
  // file.
  if (path.size() > 259) return false;
  out = path;
  return true;
}

// The listed fields of the record context, per kind: patient, study, series, image.
struct ContextField {
  // A negative id ends a list. The label is the number of the resource string shown for the field
  // in ListDifferences.
  int32_t id;
  bool isText;
  int32_t label;
};
// A field's position in its list is also its index in the stored values, so Take, Restore and
// ListDifferences must all walk the same lists. Each list needs its closing -1 entry and fewer
// than 32 fields before it.
const ContextField kPatientFields[] = {{0xA001, true, 3050}, {0xA002, true, 3051}, {0xA003, true, 3052},
                                       {0xA004, true, 3053}, {0xA005, true, 3054}, {0xA000, true, 3055},
                                       {0xA007, true, 3056}, {0xA009, true, 3057}, {-1, false, 0}};
const ContextField kStudyFields[] = {{0xA801, true, 3058}, {0xA802, true, 3059}, {0xA803, true, 3061},
                                     {0xA800, true, 3062}, {0xA827, true, 3063}, {-1, false, 0}};
const ContextField kSeriesFields[] = {{0xB000, true, 3064}, {0xB01E, false, 3065}, {0xB01D, true, 3066},
                                      {0xB027, true, 3067}, {-1, false, 0}};
const ContextField kImageFields[] = {{0x2000, true, 3069}, {-1, false, 0}};
// The order has to match chainOf: index 0 is the patient, 1 the study, 2 the series and 3 the
// image.
const ContextField* const kContextFields[4] = {kPatientFields, kStudyFields, kSeriesFields, kImageFields};

// The records of an image's chain, in the context's kind order; null where missing.
void chainOf(const _imageOB* image, const void* out[4]) {
  // All four are cleared first, so a broken link leaves null for every record above it. An image
  // whose series has no study gives only entries 2 and 3.
  out[0] = out[1] = out[2] = out[3] = nullptr;
  if (!image) return;
  out[3] = image;
  const _seriesOB* s = image->series;
  out[2] = s;
  const _studyOB* st = s ? s->study : nullptr;
  out[1] = st;
  out[0] = st ? st->patient : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- record context
void SLcontextOB::Take(const _imageOB* image) {
  // Old values are wiped before reading, so a context used again doesn't keep fields of an earlier
  // image whose chain was longer.
  for (auto& kind : values_)
    for (auto& e : kind) e = Entry();
  const void* records[4];
  chainOf(image, records);
  for (int k = 0; k < 4; ++k) {
    if (!records[k]) continue;
    const ContextField* f = kContextFields[k];
    // Stops at the list's closing entry; the 32 is a second bound on the index into values_.
    for (int i = 0; i < 32 && f[i].id >= 0; ++i) {
      Entry& e = values_[k][i];
      if (f[i].isText) {
        e.kind = Entry::Text;
        e.text = getText(records[k], f[i].id);
      } else {
        e.kind = Entry::Integer;
        e.value = getInt(records[k], f[i].id);
      }
    }
  }
}

// Puts back only what had a value when it was taken: non-empty texts and integers above 0. A
// series number taken as 3 and since changed to 7 becomes 3 again, but one taken as 0 leaves the 7
// in place.
void SLcontextOB::Restore(_imageOB* image) const {
  const void* records[4];
  chainOf(image, records);
  for (int k = 0; k < 4; ++k) {
    // chainOf answers const pointers because the reading methods share it; the image passed here
    // is not const, and its parents are reached through it.
    void* r = const_cast<void*>(records[k]);
    if (!r) continue;
    const ContextField* f = kContextFields[k];
    for (int i = 0; i < 32 && f[i].id >= 0; ++i) {
      const Entry& e = values_[k][i];
      if (e.kind == Entry::Text && !e.text.empty()) OBrecordSetText(r, f[i].id, e.text.c_str());
      if (e.kind == Entry::Integer && e.value > 0) OBrecordSetInt(r, f[i].id, e.value);
    }
  }
}

// Answers true when nothing differs, with out empty; otherwise out holds one line per changed
// field.
bool SLcontextOB::ListDifferences(const _imageOB* image, QString& out) const {
  out.clear();
  const void* records[4];
  chainOf(image, records);
  // Runs from the image up to the patient, so the differences nearest the image are listed first.
  for (int k = 3; k >= 0; --k) {
    if (!records[k]) continue;
    const ContextField* f = kContextFields[k];
    for (int i = 0; i < 32 && f[i].id >= 0; ++i) {
      const Entry& e = values_[k][i];
      QString label = QnResString(f[i].label);
      if (e.kind == Entry::Text) {
        std::string now = getText(records[k], f[i].id);
        // A field counts as changed only when both sides have a value; one that was filled in or
        // emptied since Take is not listed.
        if (!e.text.empty() && !now.empty() && e.text != now)
          out += QnFormat(QStringLiteral("%s :\t>%s<\t->\t>%s<\n"), label, e.text.c_str(), now.c_str());
      } else if (e.kind == Entry::Integer) {
        int32_t now = getInt(records[k], f[i].id);
        // The same rule for integers, where 0 stands for no value: 3 against 7 is listed, 0
        // against 7 is not.
        if (e.value > 0 && now > 0 && e.value != now)
          out += QnFormat(QStringLiteral("%s :\t>%d<\t->\t>%d<\n"), label, e.value, now);
      }
    }
  }
  return out.isEmpty();
}

// ---------------------------------------------------------------- dates and times
std::string SLdicomDateToRecord(const char* date) {
  char out[20] = {0};
  // A missing, empty or unconvertible date gives an empty string, which the callers then store as
  // an empty field.
  if (!date || !*date || DCODdateToRecord(date, out) != 0) return {};
  return out;
}

std::string SLrecordDateToDicom(const char* date) {
  char out[16] = {0};
  // Unlike the opposite direction, a date that doesn't convert is passed on as it stands, so its
  // text is not lost in the directory record.
  if (date && IOrecordDateToDicom(date, out) == 0) return out;
  return date ? date : "";
}

std::string SLdicomTimeToRecord(const char* time) {
  if (!time) return {};
  size_t n = std::strspn(time, "0123456789");
  // Takes hours and minutes, or at least hours, minutes and seconds. "1435" has n = 4 and gives
  // "14:35"; "143502.5" has n = 6 and gives "14:35:02"; "14350" has n = 5 and gives an empty
  // string.
  if (n != 4 && n < 6) return {};
  // After the digits only the end, a fraction or padding may follow; the fraction itself is
  // dropped.
  if (time[n] && time[n] != '.' && time[n] != ' ') return {};
  std::string t(time);
  std::string out = t.substr(0, 2) + ":" + t.substr(2, 2);
  if (n >= 6) out += ":" + t.substr(4, 2);
  return out;
}

std::string SLrecordTimeToDicom(const char* time) {
  if (!time) return {};
  std::string t(time);
  // The length is tested first, which keeps the fixed positions after it within the string.
  bool hm = t.size() >= 5 && isDigit(t[0]) && isDigit(t[1]) && t[2] == ':' && isDigit(t[3]) && isDigit(t[4]);
  // Text that doesn't begin like "14:35" is passed through, cut to 255 characters.
  if (!hm) return t.substr(0, 255);
  std::string out = t.substr(0, 2) + t.substr(3, 2);
  // "14:35:02" becomes "143502" and "14:35" becomes "1435". Anything after the seconds is dropped,
  // but an incomplete tail as in "14:35:0" makes the whole text pass through unchanged.
  if (t.size() >= 8 && t[5] == ':' && isDigit(t[6]) && isDigit(t[7])) out += t.substr(6, 2);
  else if (t.size() != 5) return t.substr(0, 255);
  return out;
}

// ---------------------------------------------------------------- from directory records
_patientOB* SLdicomDirPatientToRecord(DCDcore* r) {
  if (!r) return nullptr;
  _patientOB* p = DBallocPatient();
  if (!p) return nullptr;
  setText(p, 0xA000, text(r, DCtags::PatientID));
  // The converter's empty answer for a bad date is stored too, so such a patient simply has no
  // birth date.
  setText(p, 0xA007, SLdicomDateToRecord(text(r, DCtags::PatientBirthDate).c_str()));
  setText(p, 0xA009, text(r, DCtags::PatientSex));
  // The name goes in whole and is split by the record library according to SL_NAME_FORMAT;
  // SLcomposePatientName is the way back from the separate parts.
  OBpatientFullNameSet(p, text(r, DCtags::PatientName).c_str(), SL_NAME_FORMAT);
  return p;
}

_studyOB* SLdicomDirStudyToRecord(DCDcore* r) {
  if (!r) return nullptr;
  _studyOB* s = DBallocStudy();
  if (!s) return nullptr;
  std::string uid = text(r, DCtags::StudyInstanceUID);
  setText(s, 0xA801, SLdicomDateToRecord(text(r, DCtags::StudyDate).c_str()));
  setText(s, 0xA802, SLdicomTimeToRecord(text(r, DCtags::StudyTime).c_str()));
  setText(s, 0xA827, text(r, DCtags::StudyDescription));
  // The Study Instance UID is stored under two ids, the study's own field and 0x2000, the id under
  // which the other records here keep their instance UID. Both must stay equal.
  setText(s, 0xA800, uid);
  setText(s, 0x2000, uid);
  setText(s, 0xA803, text(r, DCtags::StudyID));
  setText(s, 0xA830, text(r, DCtags::AccessionNumber));
  return s;
}

_seriesOB* SLdicomDirSeriesToRecord(DCDcore* r) {
  if (!r) return nullptr;
  _seriesOB* s = DBallocSeries();
  if (!s) return nullptr;
  setText(s, 0xB020, SLdicomDateToRecord(text(r, DCtags::SeriesDate).c_str()));
  setText(s, 0xB021, SLdicomTimeToRecord(text(r, DCtags::SeriesTime).c_str()));
  setText(s, 0xB01D, text(r, DCtags::SeriesInstanceUID));
  std::string address = text(r, DCtags::InstitutionAddress), institution = text(r, DCtags::InstitutionName);
  // Address and institution are set only when present, so an absent one leaves the field as the
  // new series had it.
  if (!address.empty()) setText(s, 0xC002, address);
  if (!institution.empty()) setText(s, 0xC001, institution);
  setText(s, 0xB000, text(r, DCtags::Modality));
  OBrecordSetInt(s, 0xB01E, integer(r, DCtags::SeriesNumber));
  setText(s, 0xB027, text(r, DCtags::SeriesDescription));
  std::string physician = text(r, DCtags::PerformingPhysicianName);
  if (!physician.empty()) {
    // The physicians field is a list with a count, so the single name of the directory record goes
    // in as a list of one; the final 0 ends the argument list.
    const char* list[1] = {physician.c_str()};
    OBseriesVaSet(s, 0xB02A, 1, 0xB02B, list, 0);
  }
  return s;
}

_imageOB* SLdicomDirImageToRecord(const char* folder, DCDcore* r) {
  if (!r) return nullptr;
  auto* image = static_cast<_imageOB*>(DBallocRecord(OB_TYPE_IMAGE));
  _importInfoOB* info = DBallocImportInfo();
  if (!image || !info || OBcreateLink(14, info, image) != OB_OK) {
    if (image) OBobjectFree(image);
    if (info && (!image || image->importInfo != info)) OBobjectFree(info);
    return nullptr;
  }
  OBrecordSetInt(image, 0xE02F, integer(r, DCtags::Columns));
  OBrecordSetInt(image, 0xE02E, integer(r, DCtags::Rows));
  OBrecordSetInt(image, 0xE000, integer(r, DCtags::InstanceNumber));
  OBrecordSetInt(image, 0xE02A, integer(r, DCtags::NumberOfFrames));
  // The SOP Instance UID of the referenced file identifies the image, while its class and transfer
  // syntax go to the linked import info.
  setText(image, 0x2000, text(r, DCD_TAG_FILE_SOP_INSTANCE));
  setText(image, 0x1804, "EXTERN");
  setText(info, 0x13002, text(r, DCD_TAG_FILE_SOP_CLASS));
  setText(info, 0x13003, text(r, DCD_TAG_FILE_SYNTAX));
  // A File ID that leads out of the folder gives the image no file.
  std::string path;
  // Two outcomes are kept apart: an ID that doesn't resolve still gives an image, only without a
  // file, whereas a path that resolves but can't be stored gives up the image.
  if (resolveFile(folder, r, path) && SLsetImageFilePath(SLheader(image), path.c_str()) != 0) {
    OBobjectFree(image);
    return nullptr;
  }
  return image;
}

_keyImageNoteOB* SLdicomDirKeyImageNoteToRecord(const char* folder, DCDcore* r) {
  if (!r) return nullptr;
  _keyImageNoteOB* note = DBcreateKeyImageNote();
  if (!note) return nullptr;
  // The note is marked as belonging to the connection that is current while the directory is read.
  note->header.connectionId = DBcurrentConnection();
  setText(note, 0x2000, text(r, DCD_TAG_FILE_SOP_INSTANCE));
  std::string path;
  // Only a note whose file resolves gets an import info; without one its SOP class and transfer
  // syntax are not recorded either.
  if (resolveFile(folder, r, path)) {
    _importInfoOB* info = DBallocImportInfo();
    if (!info || OBcreateLink(38, info, note) != OB_OK) {
      // The link failed, so the note doesn't hold the info and the two are freed one by one.
      if (info) OBobjectFree(info);
      OBobjectFree(note);
      return nullptr;
    }
    setText(info, 0x13002, text(r, DCD_TAG_FILE_SOP_CLASS));
    setText(info, 0x13003, text(r, DCD_TAG_FILE_SYNTAX));
    OBimportInfoSetFileName(info, path.c_str());
  }
  return note;
}

_resultsOB* SLdicomDirResultsToRecord(DCDcore* r) {
  if (!r) return nullptr;
  _resultsOB* res = DBallocResults();
  if (!res) return nullptr;
  // The private results UID serves as the record's instance UID, because a results record refers
  // to no file whose UID could be used.
  setText(res, 0x2000, text(r, DCtags::PrivateResultsInstanceUID));
  setText(res, 0x17803, text(r, DCtags::ResultsID));
  setText(res, 0x17804, text(r, DCtags::ResultsIDIssuer));
  return res;
}

_interpretationOB* SLdicomDirInterpretationToRecord(DCDcore* r) {
  if (!r) return nullptr;
  _interpretationOB* in = DBallocInterpretation();
  if (!in) return nullptr;
  setText(in, 0x2000, text(r, DCD_TAG_FILE_SOP_INSTANCE));
  setText(in, 0x18002, text(r, DCtags::InterpretationID));
  setText(in, 0x18003, text(r, DCtags::InterpretationIDIssuer));
  setText(in, 0x18004, text(r, DCtags::InterpretationTypeID));
  setText(in, 0x18005, text(r, DCtags::InterpretationStatusID));
  // Recording and transcription each have their own date and time here; SLdicomDirTextToRecord
  // picks just one of the two pairs by status.
  setText(in, 0x18006, SLdicomDateToRecord(text(r, DCtags::InterpretationRecordedDate).c_str()));
  setText(in, 0x18007, SLdicomTimeToRecord(text(r, DCtags::InterpretationRecordedTime).c_str()));
  setText(in, 0x1800A, SLdicomDateToRecord(text(r, DCtags::InterpretationTranscriptionDate).c_str()));
  setText(in, 0x1800B, SLdicomTimeToRecord(text(r, DCtags::InterpretationTranscriptionTime).c_str()));
  return in;
}

// Answers 0 on success, -1 for a missing argument and -4 when the import info or the file path
// can't be set. On failure the text remains the caller's to free.
int SLdicomDirTextFileToRecord(const char* folder, DCDcore* r, _textOB* t) {
  if (!r || !t) return -1;
  // A text that already has an import info keeps it and only has its values replaced, so this can
  // be called again on the same text.
  if (!t->importInfo) {
    _importInfoOB* info = DBallocImportInfo();
    if (!info) return -4;
    // The info takes the text's key before the two are linked.
    info->header.key = t->header.key;
    if (OBcreateLink(34, info, t) != OB_OK) {
      OBobjectFree(info);
      return -4;
    }
  }
  // Reads the info through the text, as it may be the older one or the one just linked.
  setText(t->importInfo, 0x13002, text(r, DCD_TAG_FILE_SOP_CLASS));
  setText(t->importInfo, 0x13003, text(r, DCD_TAG_FILE_SYNTAX));
  std::string path;
  // A File ID that doesn't resolve is no failure: the text is kept without a file path and the
  // answer is 0.
  if (resolveFile(folder, r, path) && SLsetTextFilePath(SLheader(t), path.c_str()) != 0) return -4;
  return 0;
}

_textOB* SLdicomDirTextToRecord(const char* folder, DCDcore* r) {
  if (!r) return nullptr;
  _textOB* t = DBallocText();
  if (!t) return nullptr;
  setText(t, 0x18801, text(r, DCtags::PrivateInterpretationDescription));
  setText(t, 0x18800, text(r, DCtags::PrivateInterpretationFormat));
  setText(t, 0x18004, text(r, DCtags::InterpretationTypeID));
  std::string status = text(r, DCtags::InterpretationStatusID);
  setText(t, 0x18005, status);
  setText(t, 0x2000, text(r, DCtags::PrivateInterpretationTextInstanceUID));
  setText(t, 0x1804, "EXTERN");
  // Compares without regard to ASCII case by raising the status to capitals, so the word passed in
  // must itself be in capitals: "Recorded" matches "RECORDED". Equal length is required first,
  // which also keeps word[i] in range.
  auto same = [&](const char* word) {
    if (status.size() != std::strlen(word)) return false;
    for (size_t i = 0; i < status.size(); ++i) {
      char c = status[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != word[i]) return false;
    }
    return true;
  };
  // The text has one date and one time, filled from the pair that fits its status. Under any other
  // status both stay as the new text had them.
  if (same("RECORDED")) {
    setText(t, 0x18000, SLdicomDateToRecord(text(r, DCtags::InterpretationRecordedDate).c_str()));
    setText(t, 0x18001, SLdicomTimeToRecord(text(r, DCtags::InterpretationRecordedTime).c_str()));
  } else if (same("TRANSCRIBED")) {
    setText(t, 0x18000, SLdicomDateToRecord(text(r, DCtags::InterpretationTranscriptionDate).c_str()));
    setText(t, 0x18001, SLdicomTimeToRecord(text(r, DCtags::InterpretationTranscriptionTime).c_str()));
  }
  // This function made the text, so it frees it when the file part fails.
  if (SLdicomDirTextFileToRecord(folder, r, t) != 0) {
    OBobjectFree(t);
    return nullptr;
  }
  return t;
}

// ---------------------------------------------------------------- into directory records
namespace {

// The "="-separated groups of a name value ("=" inside ISO 2022 escapes and two-byte runs does not count).
std::vector<std::string> groupsOf(const std::string& value, size_t maxGroups) {
  std::vector<std::string> out;
  const char* p = value.c_str();
  // Cuts at most maxGroups - 1 times and leaves the remainder whole in the last group: "A=B=C=D"
  // with 3 gives "A", "B" and "C=D".
  while (out.size() + 1 < maxGroups) {
    const char* eq = DCstrchrIso2022(p, '=');
    if (!eq || !*eq) break;
    out.emplace_back(p, static_cast<size_t>(eq - p));
    p = eq + 1;
  }
  // Added unconditionally, so even an empty value yields one empty group and the result is never
  // empty.
  out.emplace_back(p);
  return out;
}

}  // namespace

std::string SLcomposePatientName(const _patientOB* patient) {
  static const int32_t ids[5] = {0xA001, 0xA002, 0xA003, 0xA004, 0xA005};
  std::vector<std::string> parts[5];
  // Each of the five name parts may carry its own "="-separated groups, up to three, and is cut to
  // 259 characters before it is split.
  for (int i = 0; i < 5; ++i) parts[i] = groupsOf(getText(patient, ids[i]).substr(0, 259), 3);
  // The first part alone decides how many groups the name gets; further groups in the other parts
  // are not written. With "A=B" in 0xA001, "C" in 0xA002 and the rest empty, the result is
  // "A^C^^^=B^^^^".
  size_t groups = parts[0].size();
  std::string out;
  for (size_t g = 0; g < groups; ++g) {
    // All five components of every group, empty ones included.
    std::string group;
    for (int i = 0; i < 5; ++i) {
      if (i) group += '^';
      // A part with fewer groups than the first adds nothing here, but its "^" has been written,
      // so the later parts keep their places.
      if (g < parts[i].size()) group += parts[i][g];
    }
    if (g) out += '=';
    out += group;
  }
  return out;
}

int SLrecordPatientToDicomDir(const _patientOB* patient, DCDcore* r) {
  // A missing patient or record is an error here, while the study and series forms below answer 0
  // for it and write nothing.
  if (!patient || !r) return -1;
  r->setText(DCtags::PatientName, SLcomposePatientName(patient).c_str());
  r->setText(DCtags::PatientID, getText(patient, 0xA000).c_str());
  r->setText(DCtags::PatientBirthDate, SLrecordDateToDicom(getText(patient, 0xA007).c_str()).c_str());
  r->setText(DCtags::PatientSex, getText(patient, 0xA009).c_str());
  return 0;
}

int SLrecordStudyToDicomDir(const _studyOB* study, DCDcore* r) {
  if (!study || !r) return 0;
  // Goes through the converter that passes unknown forms on, so a date the record holds in another
  // form is still written, as it stands.
  r->setText(DCtags::StudyDate, SLrecordDateToDicom(getText(study, 0xA801).c_str()).c_str());
  r->setText(DCtags::StudyTime, SLrecordTimeToDicom(getText(study, 0xA802).c_str()).c_str());
  r->setText(DCtags::StudyDescription, getText(study, 0xA827).c_str());
  r->setText(DCtags::StudyInstanceUID, getText(study, 0xA800).c_str());
  r->setText(DCtags::StudyID, getText(study, 0xA803).c_str());
  r->setText(DCtags::AccessionNumber, getText(study, 0xA830).c_str());
  return 0;
}

int SLrecordSeriesToDicomDir(const _seriesOB* series, DCDcore* r) {
  if (!series || !r) return 0;
  r->setText(DCtags::SeriesInstanceUID, getText(series, 0xB01D).c_str());
  r->setText(DCtags::InstitutionAddress, getText(series, 0xC002).c_str());
  r->setText(DCtags::InstitutionName, getText(series, 0xC001).c_str());
  r->setText(DCtags::Modality, getText(series, 0xB000).c_str());
  r->setText(DCtags::SeriesNumber, std::to_string(getInt(series, 0xB01E)).c_str());
  r->setInt(DCtags::SeriesNumber, getInt(series, 0xB01E));
  // The scanning sequence when the series has one, else its description.
  std::string description = getText(series, 0xB001);
  // Since both share one attribute, a scanning sequence written here comes back through
  // SLdicomDirSeriesToRecord as the series description in 0xB027.
  if (description.empty()) description = getText(series, 0xB027);
  r->setText(DCtags::SeriesDescription, description.c_str());
  auto* s = static_cast<const _seriesOB*>(series);
  // Only the first physician is written, matching the single name read back. A series without one
  // leaves the attribute of the directory record untouched.
  if (s->performingPhysicianCount > 0 && s->performingPhysicians && s->performingPhysicians[0])
    r->setText(DCtags::PerformingPhysicianName, s->performingPhysicians[0]);
  return 0;
}
