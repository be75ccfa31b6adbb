// The data-access interface behind the study tree. Public operations validate their arguments, make
// this connection the calling thread's current one, show a waiting cursor over a given parent window,
// call an implementation operation and post-process its result; the implementations of the base
// answer that nothing was found or that the operation is not supported.
//
// Results are 0 for success or a negative code of SLerrors.h. Errors are shown over the parent
// window when one is given; with a null parent they are only kept as the last error.
//
// Ownership of listed records: a list operation links its children to the parent record, which then
// holds them (the chain answered is the parent's chain). QueryPatients and the Find operations answer
// records the caller releases; QueryStudies answers studies whose patient pointer names a patient
// record of their own, released with SLreleaseStudyList.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "QnResources.h"
#include "SLrecords.h"

class QWidget;
class QnWaitCursor;
class SLconnParam;
class SLquery;
class SLqueryComplete;
class SLqueryCompleteList;
struct DCcontext;

class SLconnectionObserver {
 public:
  virtual ~SLconnectionObserver() = default;
  virtual void OnItemLoaded(SLqueryComplete*) {}
};

class SLconnectionTx {
 public:
  virtual ~SLconnectionTx() = default;
  virtual int Commit() { return 0; }
  virtual int Rollback() { return 0; }
  virtual int Reserved3() { return 0; }
  virtual int Reserved4() { return 0; }
  virtual int Reserved5() { return 0; }
};

class SLconnection {
 public:
  enum Type : int32_t { TypeDicomDir = 2, TypeFile = 3, TypeBatch = 7 };

  SLconnection(int32_t type, int32_t connectionId);
  virtual ~SLconnection();
  SLconnection(const SLconnection&) = delete;
  SLconnection& operator=(const SLconnection&) = delete;

  // ---- identity and state ----
  virtual int32_t GetId() const { return id_; }
  virtual int32_t GetType() const { return type_; }
  virtual int32_t GetSubType() const { return 0; }
  virtual std::string GetName() const { return name_; }
  virtual std::string GetDisplayName() const { return GetName(); }
  virtual bool SetName(const char* name);
  virtual SLconnParam* GetParameters() { return nullptr; }
  virtual int Open(int32_t configuration, QWidget* parent);
  virtual int Reset(QWidget*) { return 0; }
  virtual int Disconnect();
  virtual void MarkConnected() { connected_ = true; }
  virtual bool IsConnected() const { return connected_; }
  // Changes the flag only while not connected, telling the connection list's observers (event 3)
  // of a change; answers the old value.
  virtual bool SetActive(bool active);
  virtual bool IsActive() const { return active_; }
  // False for exactly "KO", "KO_OLD", "PR" and "SR".
  virtual bool IsListedModality(const char* modality) const;

  // ---- queries and listings ----
  int QueryPatients(SLquery* query, OBheader** chain, int* count, QWidget* parent);
  int QueryStudies(SLquery* query, OBheader** chain, int* count, QWidget* parent);
  int ListOtherObjects(_seriesOB* series, OBheader** chain, int* count, QWidget* parent);
  int ListKeyImageNotes(_seriesOB* series, OBheader** chain, int* count, QWidget* parent);
  int ListReports(_studyOB* study, OBheader** chain, int* count, QWidget* parent);
  // The texts of a study or a series.
  int ListTexts(OBheader* parentRecord, OBheader** chain, int* count, QWidget* parent);
  int ListImages(_seriesOB* series, OBheader** chain, int* count, QWidget* parent);
  int ListSeries(_studyOB* study, OBheader** chain, int* count, QWidget* parent);
  // The same, keeping the key object series ("KO"), whose notes the study desktop lists.
  int ListSeriesWithKeyObjects(_studyOB* study, OBheader** chain, int* count, QWidget* parent);
  int ListStudies(_patientOB* patient, OBheader** chain, int* count, QWidget* parent);

  // ---- loading ----
  // The report file of a text record into `text`, decoded into the record.
  int LoadReport(_textOB* record, std::string& text, QWidget* parent);
  int LoadQueryList(SLconnectionObserver* observer, SLqueryCompleteList* list, QWidget* parent, bool quiet);
  virtual char* GetImageFilePath(const OBheader* record, char* buffer, size_t length);
  int LoadItem(SLconnectionObserver* observer, SLqueryComplete* entry, QWidget* parent, bool quiet);
  // Loads an image record's header as a load list does and makes, from the same read, the records and
  // dataset of the viewer's image model (*model, *dataset: the caller's). Quiet: a failure is left to
  // the load list, which reads the file again and names it. -1 where the connection reads no files.
  int LoadImageForModel(_imageOB* record, _imageOB** model, DCcontext** dataset);

  // ---- capabilities ----
  virtual bool CanModify(int32_t) { return false; }
  virtual bool CanUpdate(int32_t) { return false; }
  virtual bool CanDelete(int32_t) { return false; }
  virtual bool CanAddFiles(int32_t) { return true; }
  virtual bool CanChangeStatus(int32_t) { return false; }
  virtual bool CanTag(int32_t) { return false; }
  virtual SLconnectionTx* BeginTransaction();

  // ---- changes ----
  // `path`: the file that replaces the report's (may be null).
  int ModifyReport(_textOB* record, const char* path, QWidget* parent);
  int ModifyImage(_imageOB* record, QWidget* parent);
  int ModifySeries(_seriesOB* record, QWidget* parent);
  int ModifyStudy(_studyOB* record, QWidget* parent);
  int ModifyPatient(_patientOB* record, QWidget* parent);
  int UpdateReport(_textOB* record, QWidget* parent);
  int UpdateImage(_imageOB* record, QWidget* parent);
  int UpdateStudy(_studyOB* record, QWidget* parent);
  int UpdatePatient(_patientOB* record, QWidget* parent);
  int DeletePresentationState(_presentationStateOB* record, QWidget* parent);
  int DeleteOtherObject(_otherObjectOB* record, QWidget* parent);
  int DeleteText(_textOB* record, QWidget* parent);
  int DeleteImage(_imageOB* record, QWidget* parent);
  int DeleteSeries(_seriesOB* record, QWidget* parent);
  int DeleteStudy(_studyOB* record, QWidget* parent);
  int DeletePatient(_patientOB* record, QWidget* parent);
  int ChangeReportStatus(_textOB* record, QWidget* parent);
  int ChangeStudyStatus(_studyOB* record, QWidget* parent);
  int TagImage(int mode, _imageOB* record, QWidget* parent, double a, double b);
  int UntagImage(_imageOB* record, QWidget* parent);
  virtual bool IsRecordLocked(OBheader* record);
  virtual int32_t GetRecordLevel(const OBheader* record) const { return record ? 0 : 1024; }
  virtual void BeginBatch() {}
  virtual void EndBatch() {}
  // The record's object key, newly allocated (free()).
  virtual char* GetObjectKey(const OBheader* record) const;

  // ---- fetches and finds ----
  int FetchReport(_studyOB* study, const char* key, _textOB** out, QWidget* parent);
  int FetchImage(_seriesOB* series, const char* key, _imageOB** out, QWidget* parent);
  int FetchSeries(_studyOB* study, const char* key, _seriesOB** out, QWidget* parent);
  int FetchStudy(_patientOB* patient, const char* key, _studyOB** out, QWidget* parent);
  int FetchPatient(const char* key, _patientOB** out, QWidget* parent);
  virtual int FindByQuery(SLquery* query, _patientOB** patient, QWidget* parent);
  virtual int FindByStudyUid(const char* uid, _patientOB** patient, QWidget* parent);
  virtual int FindBySeriesUid(const char* uid, _patientOB** patient, QWidget* parent);
  virtual int FindByImageUid(const char* uid, _patientOB** patient, QWidget* parent);
  virtual int FindPatientByQuery(SLquery* query, _patientOB** patient, QWidget* parent);

  // ---- adding files ----
  int BeginUpdate(QWidget* parent);
  virtual int AddDicomFile(const char* path, bool deleteAfter, QWidget* parent);
  int AddImage(_imageOB* image, const char* path, bool deleteAfter, QWidget* parent);
  int ModifyReportFromFile(_textOB* record, const char* path, bool deleteAfter, QWidget* parent);
  int AddPresentationState(_presentationStateOB* record, const char* path, int mode, bool deleteAfter,
                           QWidget* parent);
  int EndUpdate(QWidget* parent);
  virtual bool IsDicomFormat(const char* format) const;
  virtual int AddFileOfFormat(const char* format, const char* path, bool deleteAfter, QWidget* parent);
  bool InUpdate() const { return inUpdate_; }

  virtual bool KeepsResultOrder() const { return keepOrder_; }
  virtual bool UsesRecordContext() const { return true; }
  virtual int LoadItemHeader(SLqueryComplete* entry, QWidget* parent);

  // The two reserved operations reached through the record functions.
  virtual void ReloadRecord(OBheader*, int) {}
  virtual int Reserved31(OBheader*) { return 0; }

  // ---- last error ----
  int GetLastError() const { return lastError_; }
  const QString& GetLastErrorText() const { return lastErrorText_; }
  void SetLastError(int code, const QString* text);

 protected:
  // ---- implementations ----
  virtual int DoQueryPatients(SLquery*, OBheader** chain, int* count, QWidget*);
  virtual int DoQueryStudies(SLquery*, OBheader** chain, int* count, QWidget*);
  virtual int DoListOtherObjects(_seriesOB*, OBheader** chain, int* count, QWidget*);
  virtual int DoListKeyImageNotes(_seriesOB*, OBheader** chain, int* count, QWidget*);
  virtual int DoListReports(_studyOB*, OBheader** chain, int* count, QWidget*);
  virtual int DoListTexts(OBheader*, OBheader** chain, int* count, QWidget*);
  virtual int DoListImages(_seriesOB*, OBheader** chain, int* count, QWidget*);
  virtual int DoListSeries(_studyOB*, OBheader** chain, int* count, QWidget*);
  virtual int DoListStudies(_patientOB*, OBheader** chain, int* count, QWidget*);
  virtual int DoModifyReport(_textOB* record, const char* path, QWidget* parent);
  virtual int DoModifyImage(_imageOB* record, QWidget* parent);
  virtual int DoModifySeries(_seriesOB* record, QWidget* parent);
  virtual int DoModifyStudy(_studyOB* record, QWidget* parent);
  virtual int DoModifyPatient(_patientOB* record, QWidget* parent);
  virtual int DoUpdateReport(_textOB* record, QWidget* parent);
  virtual int DoUpdateImage(_imageOB* record, QWidget* parent);
  virtual int DoUpdateStudy(_studyOB* record, QWidget* parent);
  virtual int DoUpdatePatient(_patientOB* record, QWidget* parent);
  virtual int DoDeletePresentationState(_presentationStateOB* record, QWidget* parent);
  virtual int DoDeleteOtherObject(_otherObjectOB* record, QWidget* parent);
  virtual int DoDeleteText(_textOB* record, QWidget* parent);
  virtual int DoDeleteImage(_imageOB* record, QWidget* parent);
  virtual int DoDeleteSeries(_seriesOB* record, QWidget* parent);
  virtual int DoDeleteStudy(_studyOB* record, QWidget* parent);
  virtual int DoDeletePatient(_patientOB* record, QWidget* parent);
  virtual int DoChangeReportStatus(_textOB* record, QWidget* parent);
  virtual int DoChangeStudyStatus(_studyOB* record, QWidget* parent);
  virtual int DoTagImage(int mode, _imageOB* record, QWidget* parent, double a, double b);
  virtual int DoUntagImage(_imageOB* record, QWidget* parent);
  virtual bool DoIsRecordLocked(OBheader*) { return false; }
  virtual int DoFetchReport(_studyOB* study, const char* key, _textOB** out, QWidget* parent);
  virtual int DoFetchImage(_seriesOB* series, const char* key, _imageOB** out, QWidget* parent);
  virtual int DoFetchSeries(_studyOB* study, const char* key, _seriesOB** out, QWidget* parent);
  virtual int DoFetchStudy(_patientOB* patient, const char* key, _studyOB** out, QWidget* parent);
  virtual int DoFetchPatient(const char* key, _patientOB** out, QWidget* parent);
  virtual int DoBeginUpdate(QWidget*) { return 0; }
  virtual int DoAddFile(_imageOB* image, const char* path, QWidget* parent);
  virtual int DoAddPresentationState(_presentationStateOB* record, const char* path, int mode, QWidget* parent);
  virtual int DoEndUpdate(QWidget*) { return 0; }
  virtual int GetReportFile(_textOB* record, std::string& text, bool* flag1, bool* flag2, QWidget* parent);
  virtual int PrepareItem(OBheader* record, bool* failed, bool* withHeader, QWidget* parent);
  virtual int DecodeReport(_textOB* record, const std::string& text, QWidget* parent);
  virtual int ReadHeader(OBheader* record, DCcontext** header, QWidget* parent);
  virtual int ReadHeaderForModel(_imageOB*, _imageOB** model, DCcontext** dataset) {
    *model = nullptr;
    *dataset = nullptr;
    return -1;
  }

  // True for a record that carries this connection's id.
  template <class R>
  bool Owns(const R* record) const {
    return ownsHeader(SLheader(record));
  }
  // -15 with the source and line of the check.
  int ReportInconsistent(QWidget* parent, int line, const char* source = "..\\SLconnection");

  friend int SLconnectionReportErrorV(SLconnection*, QWidget*, int, const std::vector<QnFmtArg>&);

  int32_t id_;
  int32_t type_;
  std::string name_;
  bool connected_ = false;
  bool active_ = true;
  int lastError_ = 0;
  QString lastErrorText_;
  bool keepOrder_ = false;
  bool inUpdate_ = false;

 private:
  bool ownsHeader(const OBheader* record) const;
  // Image records read by LoadImageForModel (with their instance UIDs) since the last load list: the
  // next load list takes them as read, and forgets the others.
  std::vector<std::pair<const OBheader*, std::string>> readForModel_;
  bool takeReadForModel(const OBheader* record);
  // `list` is the implementation operation that lists the parent's children; `reports` gives the texts
  // listed the defaults of their format, type and status.
  template <class P>
  int listChildren(P* parentRecord, int32_t childKind, int (SLconnection::*list)(P*, OBheader**, int*, QWidget*),
                   OBheader** chain, int* count, QWidget* parent, bool keepKeyObjects = false, bool reports = false);
  template <class R>
  int runChange(R* record, bool allowed, int refused, int waitString, int (SLconnection::*fn)(R*, QWidget*),
                QWidget* parent);
  template <class P, class C>
  int fetchBelow(P* parentRecord, const char* key, C** out, int notFound,
                 int (SLconnection::*fn)(P*, const char*, C**, QWidget*), QWidget* parent);
};

// The thread's current connection for the life of the object.
class SLconnectionSwitch {
 public:
  explicit SLconnectionSwitch(int32_t id);
  ~SLconnectionSwitch();
  SLconnectionSwitch(const SLconnectionSwitch&) = delete;
  SLconnectionSwitch& operator=(const SLconnectionSwitch&) = delete;

 private:
  int16_t saved_;
};

// The wait cursor over a parent window while an operation runs (nothing without a parent). The
// string id names what the operation does.
class SLwaitBox {
 public:
  SLwaitBox(QWidget* parent, int stringId);
  ~SLwaitBox();
  SLwaitBox(const SLwaitBox&) = delete;
  SLwaitBox& operator=(const SLwaitBox&) = delete;
  int StringId() const { return stringId_; }

 private:
  QnWaitCursor* cursor_ = nullptr;
  int stringId_;
};

// Formats the code's message, keeps it as the connection's last error, shows it over a parent.
int SLconnectionReportErrorV(SLconnection* connection, QWidget* parent, int code, const std::vector<QnFmtArg>& args);
template <class... A>
int SLconnectionReportError(SLconnection* connection, QWidget* parent, int code, const A&... args) {
  return SLconnectionReportErrorV(connection, parent, code, std::vector<QnFmtArg>{qnArg(args)...});
}
// The same with the record's description as the only argument.
int SLconnectionReportRecordError(SLconnection* connection, QWidget* parent, int code, const OBheader* record);
template <class R>
int SLconnectionReportRecordError(SLconnection* connection, QWidget* parent, int code, const R* record) {
  return SLconnectionReportRecordError(connection, parent, code, SLheader(record));
}
void SLconnectionSetLastError(SLconnection* connection, int code, const QString* text);
// A short description of a record for messages: its kind's identifying fields joined by "  ".
std::string SLdescribeRecord(const OBheader* record);
// Releases a chain of studies answered by QueryStudies, with each study's own patient.
void SLreleaseStudyList(OBheader* chain);
