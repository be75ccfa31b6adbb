// The root of a DICOMDIR file set: the folder that holds the "DICOMDIR" file, its loading into a
// record tree, its rewriting under a cross-process lock, record changes, queries and the adding of
// files.
//
//   DCDdicomdir* dd = new DCDdicomdir();
//   dd->setFolder("/media/cdrom");
//   if (dd->load() == DCD_OK) {
//     for (DCDcore* p = dd->firstChildOfType(DCD_PATIENT); p; p = p->nextOfType(DCD_PATIENT))
//       ... p->getText(0x00100010) ...
//     dd->clearQuery(); dd->addQueryKey(0x00100020, "*");
//     DCDcore* patient = nullptr;
//     while (dd->queryNextPatient(&patient) == DCD_OK && patient) ...
//     dd->addFile("/tmp/CT1.dcm", true, true, nullptr, nullptr);   // copied in as CT000001, saved
//   }
//   dd->release();
//
// The cross-process lock is an exclusive lock on the file "DICOMDIR.lock" beside the DICOMDIR.
// Every change (addFile with save, updateRecord, deleteRecord, copyFile) holds it from the
// reload of the file to the end of its save, so concurrent writers never lose each other's records.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "DCDoptions.h"
#include "DCDrecord.h"

namespace sys {
class AtomicFile;
class FileLock;
}

// The family's writer texts of the preamble.
constexpr const char* DCD_WRITER_TEXT_OLD = "1.2.999.7.41.1.3.2.1.1";
constexpr const char* DCD_WRITER_TEXT = "1.2.999.7.41.1.3.3.1.1";
constexpr const char* DCD_UID_ROOT = "1.2.999.7.41";
constexpr const char* DCD_INTERPRETATION_SOP_CLASS = "1.2.999.7.41.1.5.1";
constexpr int DCD_LOCK_TIMEOUT_MS = 15000;

using DCDmark = std::array<uint8_t, 20>;

// The mark of a whole file's bytes (the constant, then every byte from offset 128).
int DCDcomputeMarkOfFile(const char* path, DCDmark& out, const DCDoptions& options = {});
// Writes the writer text with the counter and the correct mark into the preamble of a file.
int DCDstampFile(const char* path, int32_t counter, const DCDoptions& options = {});
// The same through an open descriptor (read and write), which stays open.
int DCDstampFd(int fd, int32_t counter, const DCDoptions& options = {});

// Match operator of the running query.
class DCDoperator {
 public:
  enum Kind : int32_t { NotBelow = 11, NotAbove = 12, Wildcard = 13, Reset = 14 };
  int32_t kind() const { return kind_; }
  void set(int32_t kind, int32_t value = 0) {
    kind_ = kind;
    value_ = value;
  }
  void reset() { set(Reset); }
  bool match(const char* text, const char* bound) const;

 private:
  int32_t kind_ = Reset;
  int32_t value_ = 0;
};

// One argument of a search: a parent pair (3, 4, 5, 6, 19, 20 and a record), an operator pair
// (11, 12, 13) or a key pair (a tag and a text, or an integer for an integer field).
struct DCDqueryArg {
  DCDqueryArg(uint32_t k, DCDcore* r) : key(k), record(r) {}
  DCDqueryArg(uint32_t k, const char* t) : key(k), text(t), isText(true) {}
  DCDqueryArg(uint32_t k, int32_t v) : key(k), value(v) {}
  uint32_t key;
  DCDcore* record = nullptr;
  const char* text = nullptr;
  int32_t value = 0;
  bool isText = false;
};
using DCDqueryArgs = std::vector<DCDqueryArg>;

class DCDdicomdir : public DCDcore {
 public:
  explicit DCDdicomdir(const DCDoptions& options = {});
  ~DCDdicomdir() override;

  const DCDoptions& options() const { return options_; }
  void setOptions(const DCDoptions& options) { options_ = options; }

  const DCDdico* fieldDictionary() const override;
  const char* typeName() const override { return "DICOMDIR"; }
  int32_t parentType() const override { return DCD_NONE; }

  // ---- Folder and files ----
  void setFolder(const char* folder);
  const char* folder() const { return hasFolder_ ? folder_.c_str() : nullptr; }
  // The folder and the name ("DICOMDIR" for null) joined.
  std::string filePath(const char* name = nullptr) const;
  bool exists() const;
  // The OS path of a Referenced File ID inside the folder: 1, 8 when it is refused (absolute, "..",
  // an empty or "." component, a link leading out of the folder) or too long, 10 for null. With
  // `lenient`, a component that does not exist as written is matched without regard to case and
  // with a ";1" version suffix, as discs are often mounted.
  int resolveFileId(const char* fileId, std::string& out, bool lenient = true) const;
  // The components of a Referenced File ID joined with "/", confined by their text alone (no file
  // system access): 1, 8 for an absolute id, a "..", "." or empty component or one too long, 10
  // for null. Listings use it; whatever opens, reads, deletes or copies over the file resolves.
  static int confineFileId(const char* fileId, std::string& relative);

  // ---- Loading ----
  int load();
  int reload() { return load(); }
  void close();
  int32_t writerKind() const { return writerKind_; }
  // Directory record items of the file last loaded, placed or not.
  int64_t recordItemCount() const { return recordItems_; }
  int32_t saveCounter() const { return intField(DCD_TAG_SAVE_COUNTER); }
  // Key 1 sets the save counter; (0002,0002/0003/0010/0013), (0004,1130/1141) set texts.
  int setMeta(uint32_t key, const char* text);
  int setMeta(uint32_t key, int32_t value);
  // The value written for a meta tag (Media Storage SOP Class UID and the others) or for the
  // fixed root tags; null text for an unset one.
  std::string getMetaText(uint32_t tag) const;

  // ---- Writing, locking, changes ----
  int lock();
  int unlock();
  int lockCount() const { return lockCount_; }
  // The longest wait for another process's lock (15000 ms unless set otherwise).
  void setLockTimeoutMs(int ms) { lockTimeoutMs_ = ms; }
  // After a lock that timed out: the process id the holder wrote into the lock file (0 unknown).
  long lockHolderPid() const { return lockHolder_; }
  // Whether the folder can take a new DICOMDIR and files (not on a read-only medium or folder).
  bool isWritable() const;
  int save();
  int writeFile();
  int updateRecord(DCDcore** record);
  int deleteRecord(DCDcore* record);

  // ---- Queries ----
  int findPatient(DCDcore** inout, const DCDqueryArgs& args);
  int findStudy(DCDcore** inout, const DCDqueryArgs& args);
  int findSeries(DCDcore** inout, const DCDqueryArgs& args);
  int findImage(DCDcore** inout, const DCDqueryArgs& args);
  int findResult(DCDcore** inout, const DCDqueryArgs& args);
  int findInterpretation(DCDcore** inout, const DCDqueryArgs& args);
  void clearQuery();
  int addQueryKey(uint32_t tag, const char* text);
  int queryKeyCount() const { return static_cast<int>(queryKeys_.size()); }
  int queryNextPatient(DCDcore** inout);
  int queryNextStudy(DCDcore* patient, DCDcore** inout);
  int queryNextSeries(DCDcore* study, DCDcore** inout);
  int queryNextResult(DCDcore* study, DCDcore** inout);
  int queryNextImage(DCDcore* series, DCDcore** inout);
  bool isKnownRecordType(const char* text) const;
  bool matchKey(DCDcore* record, const DCDqueryArg& pair);
  DCDoperator& queryOperator() { return operator_; }

  // ---- Adding files ----
  int addFile(const char* source, bool save, bool copy, const char* fileId, const char* subFolder);
  int copyFile(const char* source);
  int buildRecords(const char* path, DCDcore** leaf);
  int newFileId(const char* sopClass, std::string& out);
  // The same, with the existence test made below a sub-folder.
  int newFileIdIn(const char* sopClass, const char* subFolder, std::string& out);
  int fileIdExists(const char* fileId) const;
  int linkChain(DCDcore** leaf);
  int addChain(DCDcore** leaf);
  int linkRecord(DCDcore* record, int32_t parentType, const char* parentKey, DCDcore** placed);
  // Copies added without a save wait under a temporary name, and their records in the tree, until a
  // save names them; this drops both (a failed or abandoned batch). A load drops them too.
  void discardPendingCopies();
  size_t pendingCopyCount() const { return pending_.size(); }

 private:
  struct PendingCopy {
    std::unique_ptr<sys::AtomicFile> file;
    int32_t type;
    std::string key;
  };
  struct QueryKey {
    uint32_t key;
    bool noValue;
    std::string value;
  };
  struct ItemInfo;
  int loadFile();
  int readPreamble(const unsigned char* preamble, bool* marked);
  int search(int32_t type, DCDcore** inout, const DCDqueryArgs& args);
  bool testCandidate(int32_t type, DCDcore* candidate, const DCDqueryArgs& args, size_t firstKey);
  DCDqueryArgs storedArgs(uint32_t parentKey, DCDcore* parent) const;
  int queryBelow(int32_t type, uint32_t parentKey, DCDcore* parent, DCDcore** inout);
  int writeTo(int fd);
  int placeUnder(DCDcore* record, DCDcore* parent, DCDcore** placed);
  int lockFor(std::unique_ptr<sys::FileLock>& lock);
  int commitPendingCopies();
  bool isPendingTarget(const std::string& path) const;

  DCDoptions options_;
  std::string folder_;
  bool hasFolder_ = false;
  int32_t writerKind_ = 0;
  int64_t recordItems_ = 0;
  int32_t fileIdCounter_ = 0;
  DCDoperator operator_;
  std::vector<QueryKey> queryKeys_;
  std::unique_ptr<sys::FileLock> lock_;
  int lockCount_ = 0;
  int lockTimeoutMs_ = DCD_LOCK_TIMEOUT_MS;
  long lockHolder_ = 0;
  std::vector<PendingCopy> pending_;
};

// 1 for a valid file id, 27 a character outside A-Z, 0-9 (and "\"), 28 more than 8 components,
// 29 a component longer than 8 characters, 10 for null.
int DCDcheckFileId(const char* text);
// The file's modification date (UTC) "YYYYMMDD" into a 9-byte buffer; 10 for null, 6 on failure.
int DCDfileDate(const char* path, char* out);
// A new file-set UID: the UID root, ".10.", the time in seconds and a part unique to this process.
std::string DCDnewFileSetUid();
