// Requests between the selection window and its connections: a query names one object by a key; a
// result list carries the objects a connection is to load, each entry holding its record and the
// outcome of its load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DCcontext;
struct OBheader;
struct _imageOB;
struct _seriesOB;
class SLitem;

class SLquery {
 public:
  // Kinds: 1 PID, 2 studyUID, 3 seriesUID, 4 imageUID, 5 studyID, 6 accNumber.
  explicit SLquery(int32_t kind = 0);
  virtual ~SLquery() = default;
  void SetKind(int32_t kind);
  void SetValue(const char* text);
  void Reset();
  int32_t GetKind() const { return kind_; }
  // 1 patient, 2 study, 3 series, 4 image; 0 for a kind outside 1..6.
  int32_t GetLevel() const { return level_; }
  const char* GetValue() const { return value_.c_str(); }
  // The object type of the level (8, 9, 5, 48), else -1.
  int32_t GetObjectType() const;
  static int32_t LevelOfKind(int32_t kind);

 private:
  int32_t level_ = 0;
  int32_t kind_ = 0;
  std::string value_;
};

// One result, reference counted; holds its record and the chain above it with one reference each.
class SLqueryComplete {
 public:
  explicit SLqueryComplete(OBheader* record);
  SLqueryComplete(const SLqueryComplete&) = delete;
  SLqueryComplete& operator=(const SLqueryComplete&) = delete;

  int32_t AddRef() { return ++refCount_; }
  // Deletes the result at zero; answers the new count.
  int32_t Release();

  virtual bool IsCancelled() const { return cancelled_; }
  virtual void SetCancelled(bool on) { cancelled_ = on; }
  virtual bool IsFailed() const { return failed_; }
  virtual void SetFailed(bool on) { failed_ = on; }
  virtual bool IsHandled() const { return handled_; }
  virtual void SetHandled(bool on) { handled_ = on; }
  virtual std::string GetPatientID() const;
  virtual std::string GetStudyUID() const;
  virtual std::string GetSeriesUID() const;
  virtual std::string GetInstanceUID() const;
  bool GetWithHeader() const { return withHeader_; }
  void SetWithHeader(bool on) { withHeader_ = on; }

  OBheader* GetObject() const { return object_; }
  int32_t GetResult() const { return loadResult_; }
  void SetResult(int32_t status) { loadResult_ = status; }
  // The DICOM header of the load, owned by the result until taken.
  DCcontext* GetHeader() const { return header_; }
  void SetHeader(DCcontext* header);
  DCcontext* TakeHeader();

 protected:
  virtual ~SLqueryComplete();
  int32_t refCount_ = 1;
  OBheader* object_ = nullptr;
  int32_t reserved_ = 0;
  int32_t loadResult_ = 0;
  bool failed_ = false, withHeader_ = true, handled_ = false, cancelled_ = false;
  DCcontext* header_ = nullptr;
};

// A result made from an image record that keeps only its identifiers.
class SLqueryRetrieve : public SLqueryComplete {
 public:
  explicit SLqueryRetrieve(const _imageOB* image);
  std::string GetPatientID() const override { return patientId_; }
  std::string GetStudyUID() const override { return studyUid_; }
  std::string GetSeriesUID() const override { return seriesUid_; }
  std::string GetInstanceUID() const override { return instanceUid_; }

 private:
  std::string patientId_, studyUid_, seriesUid_, instanceUid_;
};

// A result bound to a tree item; cancelling it forgets the item.
class SLqueryCompleteItem : public SLqueryComplete {
 public:
  SLqueryCompleteItem(OBheader* record, SLitem* item) : SLqueryComplete(record), item_(item) {}
  void SetCancelled(bool on) override {
    SLqueryComplete::SetCancelled(on);
    if (on) item_ = nullptr;
  }
  SLitem* GetItem() const { return item_; }

 private:
  SLitem* item_;
};

// A list of results, reference counted.
class SLqueryCompleteList {
 public:
  SLqueryCompleteList();
  SLqueryCompleteList(const SLqueryCompleteList&) = delete;
  SLqueryCompleteList& operator=(const SLqueryCompleteList&) = delete;
  int32_t AddRef() { return ++refCount_; }
  int32_t Release();

  // Takes over the caller's reference to the result.
  void Add(SLqueryComplete* result) {
    if (result) results_.push_back(result);
  }
  int GetCount() const { return static_cast<int>(results_.size()); }
  SLqueryComplete* GetAt(int i) const { return i >= 0 && i < GetCount() ? results_[static_cast<size_t>(i)] : nullptr; }
  // One more result handed to the connection's load.
  void CountProcessed() { ++processed_; }
  int32_t GetProcessed() const { return processed_; }
  bool IsComplete() const { return processed_ >= GetCount(); }
  int32_t GetListKind() const { return listKind_; }
  bool IsRetrieve() const { return retrieve_; }

 protected:
  virtual ~SLqueryCompleteList();
  int32_t refCount_ = 1;
  int32_t processed_ = 0;
  int32_t listKind_ = 1;
  bool retrieve_ = false;
  std::vector<SLqueryComplete*> results_;
};

// A list for the images of one series, with the series' identifying texts.
class SLqueryCompleteSeries : public SLqueryCompleteList {
 public:
  explicit SLqueryCompleteSeries(const _seriesOB* series);
  virtual const std::string& GetDescription() const { return description_; }
  const std::string& GetPatientID() const { return patientId_; }
  const std::string& GetPatientName() const { return patientName_; }
  const std::string& GetStudyUID() const { return studyUid_; }
  const std::string& GetAccessionNumber() const { return accessionNumber_; }
  const std::string& GetModality() const { return modality_; }

 private:
  std::string patientId_, patientName_, studyUid_, accessionNumber_, description_, modality_;
};

class SLqueryRetrieveSeries : public SLqueryCompleteSeries {
 public:
  explicit SLqueryRetrieveSeries(const _seriesOB* series) : SLqueryCompleteSeries(series) {
    listKind_ = 2;
    retrieve_ = true;
  }
};
