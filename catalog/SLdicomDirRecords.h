// A file set's directory records turned into object records and back, and the record context that
// keeps the file set's values of selected fields while an image file is decoded over the records.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

class DCDcore;
struct _interpretationOB;
struct _imageOB;
struct _keyImageNoteOB;
struct _patientOB;
struct _resultsOB;
struct _seriesOB;
struct _studyOB;
struct _textOB;

// The name format of the patients' name fields.
constexpr const char* SL_NAME_FORMAT = "%FAM^%FIR^%MID^%PRE^%SUF";

class SLcontextOB {
 public:
  SLcontextOB() = default;
  virtual ~SLcontextOB() = default;
  SLcontextOB(const SLcontextOB&) = delete;
  SLcontextOB& operator=(const SLcontextOB&) = delete;

  // Keeps the listed fields of the image, its series, study and patient (those that exist).
  virtual void Take(const _imageOB* image);
  // Writes the kept values back: texts that are not empty, integers above 0.
  virtual void Restore(_imageOB* image) const;
  // One line per field whose kept and current values are both set and differ, image first; true
  // when nothing differs.
  virtual bool ListDifferences(const _imageOB* image, QString& out) const;

 protected:
  struct Entry {
    enum Kind { Empty, Text, Integer } kind = Empty;
    std::string text;
    int32_t value = 0;
  };
  Entry values_[4][32];
};

// A report's context keeps nothing.
class SLcontextReport : public SLcontextOB {
 public:
  void Take(const _imageOB*) override {}
  void Restore(_imageOB*) const override {}
  bool ListDifferences(const _imageOB*, QString& out) const override {
    out.clear();
    return true;
  }
};

// ---- directory records to object records: a new record owned by the caller, or null ----
_patientOB* SLdicomDirPatientToRecord(DCDcore* patient);
_studyOB* SLdicomDirStudyToRecord(DCDcore* study);
_seriesOB* SLdicomDirSeriesToRecord(DCDcore* series);
// The image file is the folder joined with the record's Referenced File ID.
_imageOB* SLdicomDirImageToRecord(const char* folder, DCDcore* image);
_resultsOB* SLdicomDirResultsToRecord(DCDcore* results);
_interpretationOB* SLdicomDirInterpretationToRecord(DCDcore* interpretation);
_textOB* SLdicomDirTextToRecord(const char* folder, DCDcore* interpretation);
// The text's import information (SOP class, transfer syntax, file) from an INTERPRETATION record:
// 0, or -4 when it cannot be made.
int SLdicomDirTextFileToRecord(const char* folder, DCDcore* interpretation, _textOB* text);
// A key image note from the IMAGE record of a key object selection document.
_keyImageNoteOB* SLdicomDirKeyImageNoteToRecord(const char* folder, DCDcore* image);

// ---- object records into directory records: 0 (the patient form -1 for a missing argument) ----
int SLrecordPatientToDicomDir(const _patientOB* patient, DCDcore* record);
int SLrecordStudyToDicomDir(const _studyOB* study, DCDcore* record);
int SLrecordSeriesToDicomDir(const _seriesOB* series, DCDcore* record);
// The Person Name value of a patient record's five name fields, group by group; trailing empty
// components of a group are left out.
std::string SLcomposePatientName(const _patientOB* patient);

// ---- dates and times ----
// "YYYYMMDD" to the records' date ("" when it does not parse).
std::string SLdicomDateToRecord(const char* date);
// The records' date to "YYYYMMDD"; the text unchanged when it does not parse.
std::string SLrecordDateToDicom(const char* date);
// "hhmmss" (or "hhmm", a fraction ignored) to "hh:mm:ss" ("" when it cannot be re-laid).
std::string SLdicomTimeToRecord(const char* time);
// "hh:mm:ss" to "hhmmss" (at most 255 characters); unchanged when it cannot be re-laid.
std::string SLrecordTimeToDicom(const char* time);

// The creator text of the family's private block (group 4009) of interpretation objects.
constexpr const char* SL_PRIVATE_CREATOR = "TAVELIN QNZV";
