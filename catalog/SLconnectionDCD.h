// The connection over one DICOMDIR file set: queries and listings from its directory records, image
// headers from the files they reference, changes written back into the file set, and files added to
// it (anonymised first when the parameters say so).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "DCDoptions.h"
#include "SLconnection.h"
#include "SLparam.h"

class DCDcore;
class DCDdicomdir;

class SLconnectionDCD : public SLconnection {
 public:
  // `options`: what the file set is checked and written with (the caller reads them from its settings).
  SLconnectionDCD(int32_t type, int32_t connectionId, int32_t mode, const char* folder,
                  const DCDoptions& options = {});
  ~SLconnectionDCD() override;

  const DCDoptions& DicomDirOptions() const { return dicomDirOptions_; }

  int32_t GetSubType() const override { return params_.GetMode(); }
  std::string GetName() const override { return params_.GetDescription(); }
  std::string GetDisplayName() const override { return params_.GetDisplayName(); }
  bool SetName(const char* name) override;
  SLconnParam* GetParameters() override { return &params_; }
  SLdicomDirParam& Parameters() { return params_; }
  int Open(int32_t configuration, QWidget* parent) override;
  int Reset(QWidget* parent) override;
  int Disconnect() override;

  bool CanModify(int32_t kind) override;
  bool CanUpdate(int32_t) override { return false; }
  bool CanDelete(int32_t kind) override { return CanModify(kind); }
  bool CanAddFiles(int32_t kind) override { return CanModify(kind); }

  int FindByQuery(SLquery* query, _patientOB** patient, QWidget* parent) override;
  // A patient-level query (Patient ID): the first patient record with that ID.
  int FindPatientByQuery(SLquery* query, _patientOB** patient, QWidget* parent) override;
  int FindByStudyUid(const char* uid, _patientOB** patient, QWidget* parent) override;
  int FindBySeriesUid(const char* uid, _patientOB** patient, QWidget* parent) override;
  int FindByImageUid(const char* uid, _patientOB** patient, QWidget* parent) override;

  // The model, made on first use; with `load` read once (null when the file set cannot be read).
  DCDdicomdir* GetModel(QWidget* parent, bool load);
  // Whether files added to the set are anonymised; then `pseudonymise` (when given) says whether
  // their Patient ID becomes its pseudonym.
  bool Anonymises(int* pseudonymise) const;
  // Adds a report's DICOM file to the file set as any added file is, anonymised when the
  // connection anonymises; 0 or the reported code.
  int AddReportFile(const char* path, QWidget* parent);
  int EnsureLoaded(QWidget* parent);
  // The next PATIENT record after `previous` (from the first when null) with the patient's key.
  DCDcore* FindPatientRecords(DCDcore* previous, const _patientOB* patient, QWidget* parent);
  // The object key's value ("DICOMDIR.<n>.<kind>.<value>"); false for a key that does not parse.
  static bool ParseObjectKey(const char* key, std::string& value);
  // The patient key of a patient record in the key mode in force, as the file set builds it.
  static std::string PatientKeyOf(const _patientOB* patient);

  // Studies a query answers at most.
  static constexpr int kMaxStudies = 1024;

 protected:
  int DoQueryPatients(SLquery*, OBheader** chain, int* count, QWidget*) override;
  int DoQueryStudies(SLquery*, OBheader** chain, int* count, QWidget*) override;
  int DoListStudies(_patientOB* patient, OBheader** chain, int* count, QWidget*) override;
  int DoListSeries(_studyOB* study, OBheader** chain, int* count, QWidget*) override;
  int DoListImages(_seriesOB* series, OBheader** chain, int* count, QWidget*) override;
  int DoListReports(_studyOB* study, OBheader** chain, int* count, QWidget*) override;
  int DoListKeyImageNotes(_seriesOB* series, OBheader** chain, int* count, QWidget*) override;
  int DoFetchPatient(const char* key, _patientOB** out, QWidget* parent) override;
  int DoFetchStudy(_patientOB* patient, const char* key, _studyOB** out, QWidget* parent) override;
  int DoFetchSeries(_studyOB* study, const char* key, _seriesOB** out, QWidget* parent) override;
  int DoFetchImage(_seriesOB* series, const char* key, _imageOB** out, QWidget* parent) override;
  int DoFetchReport(_studyOB* study, const char* key, _textOB** out, QWidget* parent) override;
  int DoModifyPatient(_patientOB* record, QWidget* parent) override;
  int DoModifyStudy(_studyOB* record, QWidget* parent) override;
  int DoModifySeries(_seriesOB* record, QWidget* parent) override;
  int DoModifyReport(_textOB* record, const char* path, QWidget* parent) override;
  int DoDeletePatient(_patientOB* record, QWidget* parent) override;
  int DoDeleteStudy(_studyOB* record, QWidget* parent) override;
  int DoDeleteSeries(_seriesOB* record, QWidget* parent) override;
  int DoDeleteImage(_imageOB* record, QWidget* parent) override;
  int DoDeleteText(_textOB* record, QWidget* parent) override;
  int DoBeginUpdate(QWidget* parent) override;
  int DoEndUpdate(QWidget* parent) override;
  int DoAddFile(_imageOB* image, const char* path, QWidget* parent) override;
  int ReadHeader(OBheader* record, DCcontext** header, QWidget* parent) override;
  int ReadHeaderForModel(_imageOB* record, _imageOB** model, DCcontext** dataset) override;
  int GetReportFile(_textOB* record, std::string& text, bool* flag1, bool* flag2, QWidget* parent) override;
  int DecodeReport(_textOB* record, const std::string& text, QWidget* parent) override;

 private:
  void freeModel();
  // The PATIENT records by patient key, in file order; made on first use after every change of the
  // model's tree (changes reload it).
  const std::vector<DCDcore*>* patientsWithKey(const std::string& key);
  void modelChanged() { indexValid_ = false; }
  // The STUDY record of a study object record in the first matching patient record that holds it.
  DCDcore* findStudy(const _studyOB* study, DCDcore** patient, QWidget* parent);
  DCDcore* findSeries(const _seriesOB* series, QWidget* parent);
  const char* folder() const { return params_.GetFolder().c_str(); }
  // A change the file set refused as a whole (read-only folder, lock held by another process) is
  // reported with its cause; 0 for any other status.
  int refusal(QWidget* parent, int st);

  DCDoptions dicomDirOptions_;
  DCDdicomdir* model_ = nullptr;
  std::unordered_map<std::string, std::vector<DCDcore*>> patientIndex_;
  bool indexValid_ = false;
  bool loaded_ = false;
  SLdicomDirParam params_;
};
