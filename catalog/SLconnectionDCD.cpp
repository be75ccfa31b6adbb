/*
 * Presents a DICOM file set to the catalog as a connection: directory nodes of the DICOMDIR model
 * are turned into catalog records for queries, listings, finds and fetches, and records are turned
 * back into nodes for changes. GetModel makes and loads the model when it is first needed, and the
 * connection owns it. Records are matched to nodes by patient key first, through a cached index,
 * then by UID down the tree. Nodes are replaced by a reload, so node pointers must be looked up
 * again after a change and modelChanged called. DoBeginUpdate takes the file-set lock, which
 * DoEndUpdate releases after saving.
 */
#include "SLconnectionDCD.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "BApath.h"
#include "BAstream.h"
#include "DCDdicomdir.h"
#include "DCanonymise.h"
#include "DCstatus.h"
#include "DCtags.h"
#include "OB.h"
#include "QnUIappConfig.h"
#include "QnUser.h"
#include "SLdecoder.h"
#include "SLdicomDirRecords.h"
#include "SLerrors.h"
#include "SLquery.h"
#include "SLrecords.h"
#include "SYfile.h"
#include "netfile.h"

namespace {

// Goes with a number that differs at each call, so a report of inconsistent arguments can be
// traced to the check that raised it.
constexpr const char* kSource = "..\\SLconnectionDCD";

// A chain of fresh records being built in order.
struct ChainBuilder {
  OBheader* head = nullptr;
  OBheader* tail = nullptr;
  int count = 0;
  // Appends at the tail, so the chain keeps the order of the directory. The record's own links are
  // overwritten, so it must not be part of another chain.
  template <class R>
  void add(R* record) {
    OBheader* r = SLheader(record);
    r->next = nullptr;
    r->prev = tail;
    if (tail) tail->next = r;
    else head = r;
    tail = r;
    ++count;
  }
  // Hands over the bare head pointer. The builder frees nothing, so the records belong to whoever
  // receives the chain; with nothing added the answer is null and 0.
  void answer(OBheader** chain, int* n) {
    *chain = head;
    *n = count;
  }
};

// Adds a record made from each child of `type` under `node`; false, and no more added, when one cannot be made.
template <class Node, class Make>
bool addChildren(ChainBuilder& out, Node* node, int32_t type, Make make) {
  // A null node counts as success with nothing added, so a failed lookup can be passed straight
  // in. After a failure the records already added stay in the builder.
  for (DCDcore* c = node ? node->firstChildOfType(type) : nullptr; c; c = c->nextOfType(type)) {
    auto* r = make(c);
    if (!r) return false;
    out.add(r);
  }
  return true;
}

std::string uidOf(const OBheader* record, int32_t id) {
  char buffer[65] = {0};
  OBrecordGetText(record, id, buffer, sizeof buffer);
  return buffer;
}

// First child whose field equals the value exactly. A null parent gives null, so lookups can be
// nested without checks in between, and an empty value matches nothing, not even a record whose
// field is empty.
DCDcore* childWith(DCDcore* parent, int32_t type, uint32_t tag, const std::string& value) {
  if (!parent || value.empty()) return nullptr;
  for (DCDcore* c = parent->firstChildOfType(type); c; c = c->nextOfType(type)) {
    const char* t = c->textField(tag);
    if (t && value == t) return c;
  }
  return nullptr;
}

// The source copied into an unnamed temporary of the temporary folder and masked there: nothing
// un-anonymised is ever written under a name, and a killed run leaves nothing behind. `path` names the
// open file for the readers that take a path; empty when the copy or the mask failed.
struct MaskedCopy {
  // Owned by this object and closed by the destructor, so `path` is good only while the object
  // lives.
  int fd = -1;
  std::string path;
  MaskedCopy(const char* source, int pseudonymise) {
    const std::string folder = BAtempFolder();
    fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
      // A file system without unnamed files: a named one, unlinked before anything is written to it.
      std::string tmpl = BAjoinPathString(folder, "qnzv-maskXXXXXX");
      // mkostemp writes the chosen letters into its argument, so it needs a writable,
      // null-terminated buffer and not the string's constant text.
      std::vector<char> buf(tmpl.begin(), tmpl.end());
      buf.push_back('\0');
      fd = mkostemp(buf.data(), O_CLOEXEC);
      // The open descriptor keeps the file's contents alive after its name is gone; the space is
      // given back when the last descriptor closes.
      if (fd >= 0) ::unlink(buf.data());
    }
    if (fd < 0) return;
    // The mode the copy in the set gets.
    ::fchmod(fd, sys::defaultFileMode());
    // The path is set last and only when both steps worked, since DoAddFile takes an empty path as
    // the sign of failure.
    if (copyFrom(source) && mask(pseudonymise)) path = "/proc/self/fd/" + std::to_string(fd);
  }
  ~MaskedCopy() {
    if (fd >= 0) ::close(fd);
  }
  // A copy would close the same descriptor a second time, by then perhaps one that belongs to
  // another file.
  MaskedCopy(const MaskedCopy&) = delete;
  MaskedCopy& operator=(const MaskedCopy&) = delete;

 private:
  bool copyFrom(const char* source) {
    BAstream* in = netStreamOpen(source, "rb");
    if (!in) return false;
    std::vector<char> chunk(1 << 16);
    bool ok = true;
    for (;;) {
      const size_t n = BAstreamRead(in, chunk.data(), 1, chunk.size());
      if (n == 0) break;
      // A write may take fewer bytes than offered. If a chunk of 65536 is taken only up to 40000,
      // the next turn offers the remaining 25536 from that offset.
      for (size_t done = 0; ok && done < n;) {
        const ssize_t w = ::write(fd, chunk.data() + done, n - done);
        // Interrupted before anything was written: the same range is offered again.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ok = false;
        else done += static_cast<size_t>(w);
      }
      // A read shorter than the chunk is the last one. Whether it was the end of the source or a
      // read error is settled by BAstreamError after the loop.
      if (!ok || n < chunk.size()) break;
    }
    if (BAstreamError(in)) ok = false;
    BAstreamRelease(in);
    return ok;
  }
  bool mask(int pseudonymise) {
    // The stream closes the descriptor it works on, so it gets a duplicate and `fd` stays open for
    // the reader of `path`.
    const int own = ::dup(fd);
    FILE* f = own >= 0 ? ::fdopen(own, "r+b") : nullptr;
    if (!f) {
      // Without a FILE nobody else closes the duplicate.
      if (own >= 0) ::close(own);
      return false;
    }
    BAstream* s = BAstreamNewFile(f, true);
    if (!s) {
      std::fclose(f);
      return false;
    }
    // A duplicate shares its file offset with the original, which stands at the end after
    // copyFrom. Without this step the masking would start behind the data.
    BAstreamSeek(s, 0, BA_SEEK_SET);
    uint32_t tags[DC_ANONYM_MAX_TAGS + 3];
    DCbuildAnonymTags(tags, pseudonymise);
    int st = DCanonymiseStream(s, tags, pseudonymise);
    // Releasing the stream can still fail to write what was held back, so a bad release fails the
    // mask even when the masking itself reported success.
    if (BAstreamRelease(s) != 0) st = DC_WRITE_ERROR;
    return st == DC_OK;
  }
};

// Removes what killed runs of earlier versions left in the set's folder under "ano" and six characters
// (longer than any File ID component): such copies may hold unmasked data.
void sweepStaleCopies(const std::string& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    // Nine characters are the prefix and its six letters or digits: "anoX7f2Qa" goes on to the
    // next test, "anotes" is too short, and "ano-12345" has the right length but fails on its
    // hyphen below.
    if (std::strncmp(n, "ano", 3) != 0 || std::strlen(n) != 9) continue;
    bool random = true;
    for (const char* c = n + 3; *c; ++c) random = random && std::isalnum(static_cast<unsigned char>(*c));
    struct stat st;
    // Links are not followed, so a symbolic link with a matching name is not a regular file here
    // and stays, as does a folder.
    if (random && ::fstatat(::dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(::dirfd(d), n, 0);
  }
  ::closedir(d);
}

// Patient keys compared without the empty trailing groups of their names ("WANG=" and "WANG" are
// one name: a name field keeps no empty last group).
std::string keyForm(const char* key) {
  std::string out;
  for (const char* p = key ? key : ""; *p; ++p) {
    // A run of '=' is dropped only when a '.' or the end of the key follows it. "12.WANG==.X"
    // becomes "12.WANG.X", while "WANG==LI" keeps both signs because a later group is filled.
    if (*p == '=') {
      const char* q = p;
      while (*q == '=') ++q;
      if (*q == '.' || *q == 0) {
        // One before the character that ended the run, because the loop's own step moves on to it.
        p = q - 1;
        continue;
      }
    }
    out += *p;
  }
  return out;
}
// Only the stored key is normalised here, so `wanted` must already have been through keyForm. A
// null stored key matches nothing.
bool sameKey(const char* stored, const std::string& wanted) { return stored && keyForm(stored) == wanted; }

}  // namespace

// Nothing is read from the folder yet; the model is made by the first GetModel call.
SLconnectionDCD::SLconnectionDCD(int32_t type, int32_t connectionId, int32_t mode, const char* folder,
                                 const DCDoptions& options)
    : SLconnection(type, connectionId), dicomDirOptions_(options), params_(folder, mode) {}

SLconnectionDCD::~SLconnectionDCD() { Disconnect(); }

bool SLconnectionDCD::SetName(const char* name) {
  params_.SetDescription(name);
  return true;
}

// Gives up the model together with a lock still held on it. modelChanged comes last because
// patientIndex_ holds bare pointers to nodes of the model just released. With no model this only
// resets the state.
void SLconnectionDCD::freeModel() {
  if (model_) {
    if (model_->lockCount() > 0) model_->unlock();
    model_->close();
    model_->release();
  }
  model_ = nullptr;
  loaded_ = false;
  modelChanged();
}

// Reads the connection's parameters, not the file set. A temporary connection has none stored, and
// a store server reports a failure without a window.
int SLconnectionDCD::Open(int32_t configuration, QWidget* parent) {
  if (params_.GetMode() == SLconnParam::Temporary) return 0;
  if (!params_.Read(configuration))
    return SLconnectionReportError(this, params_.GetMode() == SLconnParam::StoreServer ? nullptr : parent, SL_ERR_OPEN);
  return 0;
}

// Drops the model and reads the set anew, so node pointers obtained earlier are no longer valid.
int SLconnectionDCD::Reset(QWidget* parent) {
  freeModel();
  return GetModel(parent, true) ? 0 : SL_ERR_LOAD_FILE_SET;
}

int SLconnectionDCD::Disconnect() {
  SLconnection::Disconnect();
  freeModel();
  return 0;
}

// The returned model stays owned by the connection. With `load` false it may still be unloaded,
// which is enough to ask what record types it knows. A null answer has already been reported to
// `parent`, which is why many callers just return an error code.
DCDdicomdir* SLconnectionDCD::GetModel(QWidget* parent, bool load) {
  if (!model_) {
    model_ = new (std::nothrow) DCDdicomdir(dicomDirOptions_);
    if (!model_) {
      SLconnectionReportError(this, parent, SL_ERR_NO_MEMORY);
      return nullptr;
    }
    model_->setFolder(folder());
    loaded_ = false;
  }
  if (load && EnsureLoaded(parent) != 0) {
    // A model that failed to load is not kept, so the next call starts again with a fresh one.
    freeModel();
    return nullptr;
  }
  return model_;
}

// Returns 0 only when the set is loaded. loaded_ stays false after a failure, and a second call on
// a loaded set costs nothing.
int SLconnectionDCD::EnsureLoaded(QWidget* parent) {
  if (loaded_) return 0;
  if (!model_) return SL_ERR_LOAD_FILE_SET;
  SLwaitBox box(parent, 3007);
  // Before the load, so that no index entry outlives the nodes it points to, even when the load
  // fails.
  modelChanged();
  if (model_->load() == DCD_OK) {
    loaded_ = true;
    return 0;
  }
  return SLconnectionReportError(this, parent, SL_ERR_LOAD_FILE_SET, folder());
}

// Tells by record type only; the model need not be loaded for that. Whether the folder can be
// written is found out by the change itself and reported through refusal.
bool SLconnectionDCD::CanModify(int32_t kind) {
  const char* name = nullptr;
  switch (kind) {
    case OB_TYPE_SERIES: name = "SERIES"; break;
    case OB_TYPE_TEXT: name = "INTERPRETATION"; break;
    case OB_TYPE_PATIENT: name = "PATIENT"; break;
    case OB_TYPE_STUDY: name = "STUDY"; break;
    case OB_TYPE_IMAGE: name = "IMAGE"; break;
    case OB_TYPE_OTHER_OBJECT: name = "OTHEROBJECT"; break;
    default: return false;
  }
  DCDdicomdir* m = GetModel(nullptr, false);
  return m && m->isKnownRecordType(name);
}

// The key is worked out by a throwaway directory record filled from the catalog record, so it is
// formed the same way as the keys of stored nodes. The result is in keyForm, ready for
// patientsWithKey and sameKey.
std::string SLconnectionDCD::PatientKeyOf(const _patientOB* patient) {
  if (!patient) return {};
  DCDcore* probe = DCDnewRecord("PATIENT");
  if (!probe) return {};
  SLrecordPatientToDicomDir(patient, probe);
  const char* k = probe->keyText();
  // Copied into the string before the release below, since the text belongs to the probe.
  std::string key = keyForm(k);
  probe->release();
  return key;
}

// The index is built on first use after a change and maps each normalised key to its patient nodes
// in directory order. The returned list is part of the index, so it must not be kept across
// modelChanged. An unknown key gives null.
const std::vector<DCDcore*>* SLconnectionDCD::patientsWithKey(const std::string& key) {
  if (!model_) return nullptr;
  if (!indexValid_) {
    patientIndex_.clear();
    for (DCDcore* p = model_->firstChildOfType(DCD_PATIENT); p; p = p->nextOfType(DCD_PATIENT))
      patientIndex_[keyForm(p->keyText())].push_back(p);
    indexValid_ = true;
  }
  auto it = patientIndex_.find(key);
  return it == patientIndex_.end() ? nullptr : &it->second;
}

// Steps through the patient nodes that share the record's key: null as `previous` gives the first,
// a node gives the one after it. With nodes A and B under one key, the calls with null, A and B
// answer A, B and null. `previous` must come from the model as it is now; a node not in the list
// ends the walk.
DCDcore* SLconnectionDCD::FindPatientRecords(DCDcore* previous, const _patientOB* patient, QWidget* parent) {
  DCDdicomdir* m = GetModel(parent, true);
  if (!m || !patient) return nullptr;
  const std::vector<DCDcore*>* all = patientsWithKey(PatientKeyOf(patient));
  if (!all || all->empty()) return nullptr;
  if (!previous) return all->front();
  auto it = std::find(all->begin(), all->end(), previous);
  return it == all->end() || it + 1 == all->end() ? nullptr : *(it + 1);
}

DCDcore* SLconnectionDCD::findStudy(const _studyOB* study, DCDcore** patientOut, QWidget* parent) {
  if (patientOut) *patientOut = nullptr;
  auto* s = study;
  if (!s || !s->patient) return nullptr;
  std::string uid = s->studyInstanceUid;
  // The same patient may stand in the directory more than once, so a study missing under the first
  // node is looked for under the next.
  for (DCDcore* p = FindPatientRecords(nullptr, s->patient, parent); p; p = FindPatientRecords(p, s->patient, parent)) {
    if (DCDcore* st = childWith(p, DCD_STUDY, DCtags::StudyInstanceUID, uid)) {
      if (patientOut) *patientOut = p;
      return st;
    }
  }
  return nullptr;
}

// A study that is not found comes back null and childWith passes that on, so no separate check is
// needed.
DCDcore* SLconnectionDCD::findSeries(const _seriesOB* series, QWidget* parent) {
  auto* s = series;
  if (!s || !s->study) return nullptr;
  return childWith(findStudy(s->study, nullptr, parent), DCD_SERIES, DCtags::SeriesInstanceUID,
                   s->seriesInstanceUid);
}

// Takes the value from a key of the form text, whole number, text, value, parted by dots. The
// value is all that follows the third dot, its own dots included: "X.-5.Y.1.2.3" gives "1.2.3". On
// failure the value is left empty.
bool SLconnectionDCD::ParseObjectKey(const char* key, std::string& value) {
  value.clear();
  if (!key) return false;
  const char* a = std::strchr(key, '.');
  if (!a || a == key) return false;
  const char* b = a + 1;
  const char* digits = b;
  if (*b == '-' || *b == '+') ++b;
  while (*b >= '0' && *b <= '9') ++b;
  // Refuses a number part that is empty or only a sign, as in "X..Y.1" and "X.-.Y.1". A single
  // digit also ends one past its start, hence the look at the character itself.
  if (b == digits || (b == digits + 1 && (*digits == '-' || *digits == '+')) || *b != '.') return false;
  const char* c = std::strchr(b + 1, '.');
  // The third part must not be empty: "X.5..1" is refused.
  if (!c || c == b + 1) return false;
  if (!c[1]) return false;
  value = c + 1;
  return true;
}

// ---------------------------------------------------------------- queries
int SLconnectionDCD::DoQueryPatients(SLquery*, OBheader** chain, int* count, QWidget* parent) {
  DCDdicomdir* m = GetModel(parent, true);
  // GetModel has already told the user, so this report goes without a window.
  if (!m) return SLconnectionReportError(this, nullptr, SL_ERR_LOAD_FILE_SET, folder());
  // The model's query is set to a wildcard and the SLquery argument is not read, so the caller's
  // terms do not narrow the answer.
  m->clearQuery();
  m->addQueryKey(DCD_TAG_PATIENT_ID, "*");
  SLwaitBox box(parent, 3004);
  ChainBuilder out;
  // Running out of memory is reported, but the call still returns 0 with the patients made so far.
  if (!addChildren(out, m, DCD_PATIENT, [](DCDcore* p) { return SLdicomDirPatientToRecord(p); }))
    SLconnectionReportError(this, parent, SL_ERR_NO_MEMORY);
  out.answer(chain, count);
  return 0;
}

int SLconnectionDCD::DoQueryStudies(SLquery*, OBheader** chain, int* count, QWidget* parent) {
  DCDdicomdir* m = GetModel(parent, true);
  if (!m) return SLconnectionReportError(this, nullptr, SL_ERR_LOAD_FILE_SET, folder());
  m->clearQuery();
  m->addQueryKey(DCtags::StudyID, "*");
  SLwaitBox box(parent, 3005);
  ChainBuilder out;
  bool more = false;
  // A patient without studies is passed over; the walk goes on with the next one.
  for (DCDcore* p = m->firstChildOfType(DCD_PATIENT); p && !more; p = p->nextOfType(DCD_PATIENT)) {
    for (DCDcore* s = p->firstChildOfType(DCD_STUDY); s; s = s->nextOfType(DCD_STUDY)) {
      // Tested before a study is added, so `more` means that at least one further study exists. A
      // set of exactly kMaxStudies studies gives no warning.
      if (out.count == kMaxStudies) {
        more = true;
        break;
      }
      // Every study gets a patient record of its own, even when several lie under one patient
      // node, so the records in the chain do not share a patient.
      auto* patient = SLdicomDirPatientToRecord(p);
      auto* study = SLdicomDirStudyToRecord(s);
      if (!patient || !study) {
        // One of the two may have been made, and they are not linked yet, so each is freed by
        // itself. The studies already in the chain are still answered.
        if (patient) OBobjectFree(patient);
        if (study) OBobjectFree(study);
        SLconnectionReportError(this, parent, SL_ERR_NO_MEMORY);
        out.answer(chain, count);
        return 0;
      }
      study->patient = patient;
      out.add(study);
    }
  }
  if (more && parent)
    QnMessageBox(parent, QnResFormat(3002, kMaxStudies, kMaxStudies), QnResString(3046), MB_OK | MB_ICONWARNING);
  out.answer(chain, count);
  return 0;
}

// ---------------------------------------------------------------- listings
int SLconnectionDCD::DoListStudies(_patientOB* patient, OBheader** chain, int* count, QWidget* parent) {
  SLwaitBox box(parent, 3005);
  ChainBuilder out;
  // Studies of all patient nodes with this key are joined into one chain. A node whose records
  // cannot be made is reported, and the walk goes on with the next.
  for (DCDcore* p = FindPatientRecords(nullptr, patient, parent); p; p = FindPatientRecords(p, patient, parent))
    if (!addChildren(out, p, DCD_STUDY, [](DCDcore* s) { return SLdicomDirStudyToRecord(s); }))
      SLconnectionReportError(this, parent, SL_ERR_NO_MEMORY);
  out.answer(chain, count);
  return 0;
}

int SLconnectionDCD::DoListSeries(_studyOB* study, OBheader** chain, int* count, QWidget* parent) {
  SLwaitBox box(parent, 3013);
  ChainBuilder out;
  // A study not in the set leaves `st` null, which makes an empty chain and a return of 0, not an
  // error.
  DCDcore* st = findStudy(study, nullptr, parent);
  if (!addChildren(out, st, DCD_SERIES, [](DCDcore* s) { return SLdicomDirSeriesToRecord(s); }))
    SLconnectionReportError(this, parent, SL_ERR_NO_MEMORY);
  out.answer(chain, count);
  return 0;
}

int SLconnectionDCD::DoListImages(_seriesOB* series, OBheader** chain, int* count, QWidget* parent) {
  ChainBuilder out;
  // As with the series list, a series that is not found gives an empty chain and 0.
  DCDcore* se = findSeries(series, parent);
  if (!addChildren(out, se, DCD_IMAGE, [&](DCDcore* i) { return SLdicomDirImageToRecord(folder(), i); }))
    SLconnectionReportError(this, nullptr, SL_ERR_NO_MEMORY);
  out.answer(chain, count);
  return 0;
}

int SLconnectionDCD::DoListKeyImageNotes(_seriesOB* series, OBheader** chain, int* count, QWidget* parent) {
  // The key object documents of the series' study, wherever their KO series lies.
  ChainBuilder out;
  auto* s = series;
  DCDcore* st = s ? findStudy(s->study, nullptr, parent) : nullptr;
  for (DCDcore* se = st ? st->firstChildOfType(DCD_SERIES) : nullptr; se; se = se->nextOfType(DCD_SERIES)) {
    const char* modality = se->textField(DCtags::Modality);
    // A series without a modality is passed over like one of another kind.
    if (!modality || std::strcmp(modality, "KO") != 0) continue;
    if (!addChildren(out, se, DCD_IMAGE, [&](DCDcore* i) { return SLdicomDirKeyImageNoteToRecord(folder(), i); }))
      SLconnectionReportError(this, nullptr, SL_ERR_NO_MEMORY);
  }
  out.answer(chain, count);
  return 0;
}

int SLconnectionDCD::DoListReports(_studyOB* study, OBheader** chain, int* count, QWidget* parent) {
  SLwaitBox box(parent, 3008);
  ChainBuilder out;
  DCDcore* st = findStudy(study, nullptr, parent);
  // Each results node becomes a small tree of results, interpretations and texts. Only the texts
  // go into the chain; the results above them are hung on the caller's study.
  for (DCDcore* rr = st ? st->firstChildOfType(DCD_RESULTS) : nullptr; rr; rr = rr->nextOfType(DCD_RESULTS)) {
    auto* results = SLdicomDirResultsToRecord(rr);
    if (!results) {
      SLconnectionReportError(this, nullptr, SL_ERR_NO_MEMORY);
      break;
    }
    int made = 0;
    for (DCDcore* in = rr->firstChildOfType(DCD_INTERPRETATION); in; in = in->nextOfType(DCD_INTERPRETATION)) {
      auto* interp = SLdicomDirInterpretationToRecord(in);
      auto* text = interp ? SLdicomDirTextToRecord(folder(), in) : nullptr;
      // The link is tried only when both records exist, so an interpretation without its text is
      // not attached to the results.
      if (!interp || !text || OBcreateLink(31, results, interp) != OB_OK) {
        // An interpretation already linked is left to its results; freeing it here as well would
        // free it twice.
        if (interp && !interp->results) OBobjectFree(interp);
        if (text) OBobjectFree(text);
        SLconnectionReportError(this, nullptr, SL_ERR_NO_MEMORY);
        // Ends only this results node. Texts made before the failure stay in the chain, and the
        // outer loop goes on with the next node.
        break;
      }
      OBcreateLink(32, interp, text);
      out.add(text);
      ++made;
    }
    // The study holds its results; a results record that gave no text goes again.
    if (made == 0 || OBcreateLink(30, study, results) != OB_OK) OBobjectFree(results);
  }
  out.answer(chain, count);
  return 0;
}

// ---------------------------------------------------------------- finds
int SLconnectionDCD::FindByStudyUid(const char* uid, _patientOB** patientOut, QWidget* parent) {
  SLconnectionSwitch sw(id_);
  if (!patientOut) return ReportInconsistent(parent, 900, kSource);
  *patientOut = nullptr;
  DCDdicomdir* m = GetModel(parent, true);
  if (!m) return SL_ERR_LOAD_FILE_SET;
  SLwaitBox box(parent, 3005);
  // A null UID becomes an empty one, which childWith does not match, so the search ends in the
  // not-found report.
  std::string u = uid ? uid : "";
  for (DCDcore* p = m->firstChildOfType(DCD_PATIENT); p; p = p->nextOfType(DCD_PATIENT)) {
    DCDcore* st = childWith(p, DCD_STUDY, DCtags::StudyInstanceUID, u);
    if (!st) continue;
    auto* patient = SLdicomDirPatientToRecord(p);
    auto* study = patient ? SLdicomDirStudyToRecord(st) : nullptr;
    // The caller gets the patient with just this one study linked below it, not the patient's
    // other studies. The pointer is handed out only after the link holds.
    if (!study || OBcreateLink(2, patient, study) != OB_OK) {
      if (study) OBobjectFree(study);
      if (patient) OBobjectFree(patient);
      return SLconnectionReportError(this, parent, SL_ERR_NO_MEMORY);
    }
    *patientOut = patient;
    return 0;
  }
  return SLconnectionReportError(this, parent, -30, u.c_str());
}

int SLconnectionDCD::FindByQuery(SLquery* query, _patientOB** patientOut, QWidget* parent) {
  if (patientOut) *patientOut = nullptr;
  // Only study-level queries are served here; level 1 is what FindPatientByQuery accepts.
  if (!query || query->GetLevel() != 2) return SLconnectionReportError(this, parent, -30, query ? query->GetValue() : "");
  if (query->GetKind() == 2) return FindByStudyUid(query->GetValue(), patientOut, parent);
  // Kind 5 searches by study ID and kind 6 by accession number. Other kinds leave the tag 0 and
  // are answered as not found.
  uint32_t tag = query->GetKind() == 5   ? DCtags::StudyID
                 : query->GetKind() == 6 ? DCtags::AccessionNumber
                                         : 0;
  if (!tag) return SLconnectionReportError(this, parent, -30, query->GetValue());
  SLconnectionSwitch sw(id_);
  DCDdicomdir* m = GetModel(parent, true);
  if (!m) return SL_ERR_LOAD_FILE_SET;
  for (DCDcore* p = m->firstChildOfType(DCD_PATIENT); p; p = p->nextOfType(DCD_PATIENT)) {
    DCDcore* st = childWith(p, DCD_STUDY, tag, query->GetValue());
    // The hit is turned into its study UID and searched again from the start, so the records are
    // built in one place. If that node has no UID, the second search reports not found.
    if (st) return FindByStudyUid(st->textField(DCtags::StudyInstanceUID), patientOut, parent);
  }
  return SLconnectionReportError(this, parent, -30, query->GetValue());
}

int SLconnectionDCD::FindPatientByQuery(SLquery* query, _patientOB** patientOut, QWidget* parent) {
  if (patientOut) *patientOut = nullptr;
  const char* value = query ? query->GetValue() : "";
  if (!patientOut || !query || query->GetLevel() != 1) return SLconnectionReportError(this, parent, -29, value);
  SLconnectionSwitch sw(id_);
  DCDdicomdir* m = GetModel(parent, true);
  if (!m) return SL_ERR_LOAD_FILE_SET;
  for (DCDcore* p = m->firstChildOfType(DCD_PATIENT); p; p = p->nextOfType(DCD_PATIENT)) {
    const char* id = p->textField(DCtags::PatientID);
    // Compared exactly. Unlike in childWith, an empty value does match a patient whose ID field is
    // present but empty. The patient is answered without studies.
    if (!id || std::strcmp(id, value) != 0) continue;
    auto* patient = SLdicomDirPatientToRecord(p);
    if (!patient) return SLconnectionReportError(this, parent, SL_ERR_NO_MEMORY);
    *patientOut = patient;
    return 0;
  }
  return SLconnectionReportError(this, parent, -29, value);
}

int SLconnectionDCD::FindBySeriesUid(const char* uid, _patientOB** patientOut, QWidget* parent) {
  SLconnectionSwitch sw(id_);
  if (!patientOut) return ReportInconsistent(parent, 930, kSource);
  *patientOut = nullptr;
  DCDdicomdir* m = GetModel(parent, true);
  if (!m) return SL_ERR_LOAD_FILE_SET;
  SLwaitBox box(parent, 3013);
  std::string u = uid ? uid : "";
  for (DCDcore* p = m->firstChildOfType(DCD_PATIENT); p; p = p->nextOfType(DCD_PATIENT))
    for (DCDcore* st = p->firstChildOfType(DCD_STUDY); st; st = st->nextOfType(DCD_STUDY)) {
      DCDcore* se = childWith(st, DCD_SERIES, DCtags::SeriesInstanceUID, u);
      if (!se) continue;
      // Each record is made only if the one above it was, so `series` being set means that all
      // three exist.
      auto* patient = SLdicomDirPatientToRecord(p);
      auto* study = patient ? SLdicomDirStudyToRecord(st) : nullptr;
      auto* series = study ? SLdicomDirSeriesToRecord(se) : nullptr;
      int r = series ? OBcreateLink(2, patient, study) : -1;
      if (r == OB_OK) r = OBcreateLink(3, study, series);
      if (r != OB_OK) {
        // Only records not yet linked are freed singly. If patient and study were joined but the
        // series link failed, the series is freed here, the study is skipped, and it goes with the
        // patient.
        if (series && !series->study) OBobjectFree(series);
        if (study && !study->patient) OBobjectFree(study);
        if (patient) OBobjectFree(patient);
        return SLconnectionReportError(this, parent, SL_ERR_NO_MEMORY);
      }
      *patientOut = patient;
      return 0;
    }
  return SLconnectionReportError(this, parent, -31, u.c_str());
}

int SLconnectionDCD::FindByImageUid(const char* uid, _patientOB** patientOut, QWidget* parent) {
  SLconnectionSwitch sw(id_);
  if (!patientOut) return ReportInconsistent(parent, 960, kSource);
  *patientOut = nullptr;
  DCDdicomdir* m = GetModel(parent, true);
  if (!m) return SL_ERR_LOAD_FILE_SET;
  SLwaitBox box(parent, 3015);
  std::string u = uid ? uid : "";
  for (DCDcore* p = m->firstChildOfType(DCD_PATIENT); p; p = p->nextOfType(DCD_PATIENT))
    for (DCDcore* st = p->firstChildOfType(DCD_STUDY); st; st = st->nextOfType(DCD_STUDY))
      for (DCDcore* se = st->firstChildOfType(DCD_SERIES); se; se = se->nextOfType(DCD_SERIES)) {
        // The image is compared by the SOP instance UID kept in the directory, so no image file is
        // opened for the search.
        DCDcore* im = childWith(se, DCD_IMAGE, DCD_TAG_FILE_SOP_INSTANCE, u);
        if (!im) continue;
        auto* patient = SLdicomDirPatientToRecord(p);
        auto* study = patient ? SLdicomDirStudyToRecord(st) : nullptr;
        auto* series = study ? SLdicomDirSeriesToRecord(se) : nullptr;
        auto* image = series ? SLdicomDirImageToRecord(folder(), im) : nullptr;
        int r = image ? OBcreateLink(2, patient, study) : -1;
        if (r == OB_OK) r = OBcreateLink(3, study, series);
        if (r == OB_OK) r = OBcreateLink(5, series, image);
        if (r != OB_OK) {
          // From the image upwards, so that each test of a parent pointer reads a record that has
          // not been freed yet.
          if (image && !image->series) OBobjectFree(image);
          if (series && !series->study) OBobjectFree(series);
          if (study && !study->patient) OBobjectFree(study);
          if (patient) OBobjectFree(patient);
          return SLconnectionReportError(this, parent, SL_ERR_NO_MEMORY);
        }
        *patientOut = patient;
        return 0;
      }
  return SLconnectionReportError(this, parent, -32, u.c_str());
}

// ---------------------------------------------------------------- fetches
int SLconnectionDCD::DoFetchPatient(const char* key, _patientOB** out, QWidget* parent) {
  SLwaitBox box(parent, 3004);
  std::string value;
  if (!ParseObjectKey(key, value)) return ReportInconsistent(parent, 1154, kSource);
  DCDdicomdir* m = GetModel(parent, true);
  if (!m) return SL_ERR_LOAD_FILE_SET;
  for (DCDcore* p = m->firstChildOfType(DCD_PATIENT); p; p = p->nextOfType(DCD_PATIENT)) {
    // Both sides are normalised, so a key whose name ends in "=" still finds the patient stored
    // without it. `out` is written only on success.
    if (!sameKey(p->keyText(), keyForm(value.c_str()))) continue;
    auto* r = SLdicomDirPatientToRecord(p);
    if (!r) return SLconnectionReportError(this, parent, SL_ERR_NO_MEMORY);
    *out = r;
    return 0;
  }
  return SLconnectionReportError(this, parent, SL_ERR_NOT_FOUND, key);
}

int SLconnectionDCD::DoFetchStudy(_patientOB* patient, const char* key, _studyOB** out, QWidget* parent) {
  SLwaitBox box(parent, 3005);
  std::string value;
  if (!ParseObjectKey(key, value)) return ReportInconsistent(parent, 1177, kSource);
  // The patient nodes sharing the key are tried in turn until one holds the study. The new record
  // is returned without a link to `patient`.
  for (DCDcore* p = FindPatientRecords(nullptr, patient, parent); p; p = FindPatientRecords(p, patient, parent)) {
    if (DCDcore* st = childWith(p, DCD_STUDY, DCtags::StudyInstanceUID, value)) {
      auto* r = SLdicomDirStudyToRecord(st);
      if (!r) return SLconnectionReportError(this, parent, SL_ERR_NO_MEMORY);
      *out = r;
      return 0;
    }
  }
  return SLconnectionReportError(this, parent, SL_ERR_NOT_FOUND, key);
}

int SLconnectionDCD::DoFetchSeries(_studyOB* study, const char* key, _seriesOB** out, QWidget* parent) {
  SLwaitBox box(parent, 3013);
  auto* s = study;
  // Checked first because findStudy would answer null without a patient, and the caller's mistake
  // would look like a missing series.
  if (!s->patient) return ReportInconsistent(parent, 1210, kSource);
  std::string value;
  if (!ParseObjectKey(key, value)) return ReportInconsistent(parent, 1215, kSource);
  DCDcore* st = findStudy(study, nullptr, parent);
  DCDcore* se = childWith(st, DCD_SERIES, DCtags::SeriesInstanceUID, value);
  if (!se) return SLconnectionReportError(this, parent, SL_ERR_NOT_FOUND, key);
  auto* r = SLdicomDirSeriesToRecord(se);
  if (!r) return SLconnectionReportError(this, parent, SL_ERR_NO_MEMORY);
  *out = r;
  return 0;
}

int SLconnectionDCD::DoFetchImage(_seriesOB* series, const char* key, _imageOB** out, QWidget* parent) {
  SLwaitBox box(parent, 3015);
  auto* s = series;
  if (!s->study || !s->study->patient) return ReportInconsistent(parent, 1252, kSource);
  std::string value;
  if (!ParseObjectKey(key, value)) return ReportInconsistent(parent, 1257, kSource);
  const _studyOB* study = s->study;
  _imageOB* found = nullptr;
  bool held = false;
  // Walks the patient nodes itself because findSeries stops at the first node that holds the
  // study, while the image may lie under the same study in a later one.
  for (DCDcore* p = FindPatientRecords(nullptr, study->patient, parent); p;
       p = FindPatientRecords(p, study->patient, parent)) {
    DCDcore* st = childWith(p, DCD_STUDY, DCtags::StudyInstanceUID, study->studyInstanceUid);
    if (!st) continue;
    held = true;
    DCDcore* se = childWith(st, DCD_SERIES, DCtags::SeriesInstanceUID, s->seriesInstanceUid);
    DCDcore* im = childWith(se, DCD_IMAGE, DCD_TAG_FILE_SOP_INSTANCE, value);
    if (!im) continue;
    auto* r = SLdicomDirImageToRecord(folder(), im);
    if (!r) {
      // An image from an earlier patient node may already be held and would be lost on this
      // return.
      if (found) OBobjectFree(found);
      return SLconnectionReportError(this, parent, SL_ERR_NO_MEMORY);
    }
    // The last one found is answered; the others are released.
    if (found) OBobjectFree(found);
    found = r;
  }
  if (!found) return SLconnectionReportError(this, parent, SL_ERR_NOT_FOUND, held ? key : key);
  *out = found;
  return 0;
}

int SLconnectionDCD::DoFetchReport(_studyOB* study, const char* key, _textOB** out, QWidget* parent) {
  SLwaitBox box(parent, 3013);
  auto* s = study;
  if (!s->patient) return ReportInconsistent(parent, 1301, kSource);
  std::string k = key ? key : "";
  // The key is two object keys joined by a slash, the results first and the interpretation second.
  // "R.1.X.1.2/I.2.Y.1.3" gives the UIDs 1.2 and 1.3. Without a slash the second part is empty and
  // the key is refused.
  size_t slash = k.find('/');
  std::string first = slash == std::string::npos ? k : k.substr(0, slash);
  std::string second = slash == std::string::npos ? std::string() : k.substr(slash + 1);
  std::string resultsUid, interpretationUid;
  if (first.empty() || second.empty() || !ParseObjectKey(first.c_str(), resultsUid) ||
      !ParseObjectKey(second.c_str(), interpretationUid))
    return ReportInconsistent(parent, 1306, kSource);
  DCDcore* st = findStudy(study, nullptr, parent);
  DCDcore* rr = childWith(st, DCD_RESULTS, DCtags::PrivateResultsInstanceUID, resultsUid);
  if (!rr) return SLconnectionReportError(this, parent, SL_ERR_NOT_FOUND, first.c_str());
  DCDcore* in = childWith(rr, DCD_INTERPRETATION, DCD_TAG_FILE_SOP_INSTANCE, interpretationUid);
  if (!in) return SLconnectionReportError(this, parent, SL_ERR_NOT_FOUND, second.c_str());
  auto* results = SLdicomDirResultsToRecord(rr);
  auto* interp = results ? SLdicomDirInterpretationToRecord(in) : nullptr;
  auto* text = interp ? SLdicomDirTextToRecord(folder(), in) : nullptr;
  int r = text ? OBcreateLink(31, results, interp) : -1;
  if (r == OB_OK) r = OBcreateLink(32, interp, text);
  // The link to the caller's study comes last, so a failure in the steps before leaves that study
  // unchanged.
  if (r == OB_OK) r = OBcreateLink(30, study, results);
  if (r != OB_OK) {
    if (text) OBobjectFree(text);
    // A linked interpretation is left to the results record freed next.
    if (interp && !interp->results) OBobjectFree(interp);
    if (results) OBobjectFree(results);
    return SLconnectionReportError(this, parent, SL_ERR_NO_MEMORY);
  }
  *out = text;
  return 0;
}

// ---------------------------------------------------------------- changes
namespace {

// Copies the set fields of a fresh directory record into the stored one (keys follow).
void copyFields(const DCDcore* from, DCDcore* to) {
  // Fields that the fresh record lacks keep their stored values, and fields that are neither text
  // nor integer are not copied.
  for (const auto& [tag, f] : from->fields()) {
    // These two tags describe the stored node itself, so the values of the temporary record must
    // not replace them.
    if (tag == DCD_TAG_PATIENT_KEY || tag == DCD_TAG_IN_USE) continue;
    if (f.kind() == DCDfield::Text) to->setText(tag, f.text());
    else if (f.kind() == DCDfield::Integer) to->setInt(tag, f.integer());
  }
}

// Changes the stored record that `find` picks under a patient of the key: under the file-set lock, after a reload.
template <class Find>
int storeFields(DCDdicomdir* m, const DCDcore* fresh, const std::string& patientKey, Find find) {
  // The order matters: the lock keeps other programs out, the reload then brings in what they
  // wrote before, and only after that is the node looked up, since the reload replaces the nodes.
  // Saving before unlocking keeps the change from being based on old contents.
  int st = m->lock();
  if (st == DCD_OK) st = m->reload();
  if (st == DCD_OK) {
    DCDcore* stored = nullptr;
    // `find` may answer null for a patient node that lacks the wanted child; the walk then tries
    // the next node with the same key. `patientKey` must be in keyForm.
    for (DCDcore* p = m->firstChildOfType(DCD_PATIENT); p && !stored; p = p->nextOfType(DCD_PATIENT))
      if (sameKey(p->keyText(), patientKey)) stored = find(p);
    st = stored ? DCD_OK : DCD_NO_PARENT;
    if (stored) {
      copyFields(fresh, stored);
      st = m->save();
    }
  }
  // A lock that was refused may leave nothing to release, so the count is asked first.
  if (m->lockCount() > 0) m->unlock();
  return st;
}

}  // namespace

int SLconnectionDCD::DoModifyPatient(_patientOB* record, QWidget* parent) {
  DCDdicomdir* m = GetModel(parent, true);
  if (!m) return SLconnectionReportRecordError(this, parent, -27, record);
  DCDcore* fresh = DCDnewRecord("PATIENT");
  if (!fresh) return SLconnectionReportError(this, parent, SL_ERR_NO_MEMORY);
  // The stored patient is the one of the record's key before the names are masked.
  std::string key = PatientKeyOf(record);
  // The masking is written into the caller's record, not only into the set, so the record shows
  // the masked values afterwards too.
  if (params_.GetAnonymize()) {
    OBrecordSetText(record, 0xA001, "*****");
    OBrecordSetText(record, 0xA002, "*****");
    for (int32_t id : {0xA003, 0xA004, 0xA005}) OBrecordSetText(record, id, "");
  }
  SLrecordPatientToDicomDir(static_cast<const _patientOB*>(record), fresh);
  int st = storeFields(m, fresh, key, [](DCDcore* p) { return p; });
  // Needed on failure as well, because storeFields may have reloaded the set before it failed.
  modelChanged();
  fresh->release();
  // refusal reports a read-only or busy set in its own words and returns non-zero. Its 0 does not
  // mean success, so other failures still get the general report below.
  if (int r = refusal(parent, st)) return r;
  return st == DCD_OK ? 0 : SLconnectionReportRecordError(this, parent, -27, record);
}

int SLconnectionDCD::DoModifyStudy(_studyOB* record, QWidget* parent) {
  DCDdicomdir* m = GetModel(parent, true);
  auto* s = record;
  if (!m || !s->patient) return SLconnectionReportRecordError(this, parent, -28, record);
  DCDcore* fresh = DCDnewRecord("STUDY");
  if (!fresh) return SLconnectionReportError(this, parent, SL_ERR_NO_MEMORY);
  SLrecordStudyToDicomDir(s, fresh);
  std::string key = PatientKeyOf(s->patient);
  // The search works from the UIDs of the record and not from a node found earlier, because it
  // runs after the reload inside storeFields.
  int st = storeFields(m, fresh, key, [&](DCDcore* p) {
    return childWith(p, DCD_STUDY, DCtags::StudyInstanceUID, s->studyInstanceUid);
  });
  modelChanged();
  fresh->release();
  if (int r = refusal(parent, st)) return r;
  return st == DCD_OK ? 0 : SLconnectionReportRecordError(this, parent, -28, record);
}

int SLconnectionDCD::DoModifySeries(_seriesOB* record, QWidget* parent) {
  DCDdicomdir* m = GetModel(parent, true);
  auto* s = record;
  if (!m || !s->study || !s->study->patient) return SLconnectionReportRecordError(this, parent, -34, record);
  DCDcore* fresh = DCDnewRecord("SERIES");
  if (!fresh) return SLconnectionReportError(this, parent, SL_ERR_NO_MEMORY);
  SLrecordSeriesToDicomDir(s, fresh);
  std::string key = PatientKeyOf(s->study->patient);
  int st = storeFields(m, fresh, key, [&](DCDcore* p) {
    // When the study is missing under this patient, the inner null makes the whole search null,
    // and storeFields moves on to the next patient node.
    return childWith(childWith(p, DCD_STUDY, DCtags::StudyInstanceUID, s->study->studyInstanceUid),
                     DCD_SERIES, DCtags::SeriesInstanceUID, s->seriesInstanceUid);
  });
  modelChanged();
  fresh->release();
  if (int r = refusal(parent, st)) return r;
  return st == DCD_OK ? 0 : SLconnectionReportRecordError(this, parent, -34, record);
}

int SLconnectionDCD::DoModifyReport(_textOB* record, const char* path, QWidget* parent) {
  auto* t = record;
  DCDdicomdir* m = GetModel(parent, true);
  _interpretationOB* in = t->interpretation;
  _resultsOB* results = in ? in->results : nullptr;
  // The study is reached through the results when there are any; the report's own study pointer is
  // only the fallback.
  _studyOB* study = results ? results->study : t->study;
  if (!m || !in || !results || !study || !study->patient) return SLconnectionReportRecordError(this, parent, -68, record);
  // The records are found first; the file is replaced only when they exist.
  DCDcore* st = findStudy(study, nullptr, parent);
  DCDcore* rr = childWith(st, DCD_RESULTS, DCtags::PrivateResultsInstanceUID, results->instanceUid);
  DCDcore* ir = childWith(rr, DCD_INTERPRETATION, DCD_TAG_FILE_SOP_INSTANCE, in->instanceUid);
  if (!ir) return SLconnectionReportRecordError(this, parent, -68, record);
  // Only a new file needs a writable set. Without a path the call just reads the stored text into
  // the record again.
  if (path && !m->isWritable()) return refusal(parent, DCD_READ_ONLY);
  if (path) {
    // The new file is copied over the one the directory already names, so the File ID stays the
    // same and the directory is not saved.
    std::string target;
    if (m->resolveFileId(ir->textField(DCD_TAG_FILE_ID), target, true) != DCD_OK ||
        netCopyFile(path, target.c_str()) != 0)
      return SLconnectionReportRecordError(this, parent, -68, record);
  }
  // Read back from the set, so that the record holds what is stored there now.
  SLdicomDirTextFileToRecord(folder(), ir, t);
  return 0;
}

int SLconnectionDCD::DoDeletePatient(_patientOB* record, QWidget* parent) {
  DCDdicomdir* m = GetModel(parent, true);
  if (!m) return SLconnectionReportRecordError(this, parent, -17, record);
  bool any = false;
  // Each pass looks for the first match again, because a delete reloads the set and the old nodes
  // are gone. With two nodes under the key, two passes delete and the third finds none. If a later
  // pass fails, the earlier deletions stay.
  for (;;) {
    DCDcore* p = FindPatientRecords(nullptr, record, parent);
    if (!p) break;
    any = true;
    int st = m->deleteRecord(p);
    modelChanged();
    if (int r = refusal(parent, st)) return r;
    if (st != DCD_OK) return SLconnectionReportRecordError(this, parent, -17, record);
  }
  // Nothing deleted at all means the patient was not in the set, which is an error.
  return any ? 0 : SLconnectionReportRecordError(this, parent, -17, record);
}

int SLconnectionDCD::DoDeleteStudy(_studyOB* record, QWidget* parent) {
  DCDdicomdir* m = GetModel(parent, true);
  DCDcore* st = m ? findStudy(record, nullptr, parent) : nullptr;
  // A study that was not found takes the same way out as a failed delete and ends in the general
  // report.
  int rc = st ? m->deleteRecord(st) : DCD_NO_PARENT;
  modelChanged();
  if (int r = refusal(parent, rc)) return r;
  if (rc != DCD_OK) return SLconnectionReportRecordError(this, parent, -24, record);
  return 0;
}

int SLconnectionDCD::DoDeleteSeries(_seriesOB* record, QWidget* parent) {
  DCDdicomdir* m = GetModel(parent, true);
  DCDcore* se = m ? findSeries(record, parent) : nullptr;
  int rc = se ? m->deleteRecord(se) : DCD_NO_PARENT;
  modelChanged();
  if (int r = refusal(parent, rc)) return r;
  if (rc != DCD_OK) return SLconnectionReportRecordError(this, parent, -25, record);
  return 0;
}

int SLconnectionDCD::DoDeleteImage(_imageOB* record, QWidget* parent) {
  DCDdicomdir* m = GetModel(parent, true);
  auto* i = record;
  // An image without a series leaves `se` null, so the lookup finds nothing and the delete is
  // answered as failed.
  DCDcore* se = m && i->series ? findSeries(i->series, parent) : nullptr;
  DCDcore* im = childWith(se, DCD_IMAGE, DCD_TAG_FILE_SOP_INSTANCE, i->instanceUid);
  int rc = im ? m->deleteRecord(im) : DCD_NO_PARENT;
  modelChanged();
  if (int r = refusal(parent, rc)) return r;
  if (rc != DCD_OK) return SLconnectionReportRecordError(this, parent, -26, record);
  return 0;
}

int SLconnectionDCD::DoDeleteText(_textOB* record, QWidget* parent) {
  DCDdicomdir* m = GetModel(parent, true);
  auto* t = record;
  _interpretationOB* in = t->interpretation;
  _resultsOB* results = in ? in->results : nullptr;
  // Falls back to the text's own study when the results record is not linked to one.
  _studyOB* study = results && results->study ? results->study : t->study;
  if (!m || !in || !results || !study || !study->patient) return SLconnectionReportRecordError(this, parent, -62, record);
  DCDcore* st = findStudy(study, nullptr, parent);
  DCDcore* rr = childWith(st, DCD_RESULTS, DCtags::PrivateResultsInstanceUID, results->instanceUid);
  DCDcore* ir = childWith(rr, DCD_INTERPRETATION, DCD_TAG_FILE_SOP_INSTANCE, in->instanceUid);
  int rc = ir ? m->deleteRecord(ir) : DCD_NO_PARENT;
  modelChanged();
  if (int r = refusal(parent, rc)) return r;
  if (rc != DCD_OK) return SLconnectionReportRecordError(this, parent, -62, record);
  // The results record goes with its last interpretation (found again: the delete reloaded the set).
  st = findStudy(study, nullptr, parent);
  rr = childWith(st, DCD_RESULTS, DCtags::PrivateResultsInstanceUID, results->instanceUid);
  // Results that still hold another interpretation, or are already gone, count as success. If this
  // second delete fails, an error is returned although the interpretation has been removed.
  rc = rr && !rr->firstChildOfType(DCD_INTERPRETATION) ? m->deleteRecord(rr) : DCD_OK;
  modelChanged();
  if (int r = refusal(parent, rc)) return r;
  if (rc != DCD_OK) return SLconnectionReportRecordError(this, parent, -62, record);
  return 0;
}

// Names the two states a user can act on, a read-only set and one locked by someone else. For any
// other status, DCD_OK included, it returns 0 and reports nothing, so callers must still test the
// status.
int SLconnectionDCD::refusal(QWidget* parent, int st) {
  if (st == DCD_READ_ONLY) return SLconnectionReportError(this, parent, SL_ERR_READ_ONLY_SET, folder());
  if (st == DCD_LOCK_TIMEOUT) {
    const long pid = model_ ? model_->lockHolderPid() : 0;
    // A known holder is named by its number, for example "process 4711"; without one the message
    // stays general.
    const std::string holder = pid > 0 ? "process " + std::to_string(pid) : std::string("another program");
    return SLconnectionReportError(this, parent, SL_ERR_SET_BUSY, folder(), holder.c_str());
  }
  return 0;
}

int SLconnectionDCD::DoBeginUpdate(QWidget* parent) {
  DCDdicomdir* m = GetModel(parent, true);
  // On success the lock is kept when this returns and is held until DoEndUpdate, so the two calls
  // must be paired.
  const int locked = m ? m->lock() : DCD_FAILED;
  if (int r = refusal(parent, locked)) return r;
  if (locked != DCD_OK) return SLconnectionReportError(this, parent, -33, "");
  modelChanged();
  // Read again under the lock, so that the batch builds on what other programs saved before it was
  // taken.
  if (m->reload() != DCD_OK) {
    m->unlock();
    return SLconnectionReportError(this, parent, -33, "");
  }
  return 0;
}

int SLconnectionDCD::DoEndUpdate(QWidget* parent) {
  DCDdicomdir* m = GetModel(parent, true);
  if (!m) return SLconnectionReportError(this, parent, -33, "");
  // Saved while the lock is still held. Afterwards the lock is released as often as it was taken,
  // whether or not the save worked, so a failed batch does not block the set.
  int st = m->save();
  // A batch that could not be saved leaves none of its copies behind.
  if (st != DCD_OK) m->discardPendingCopies();
  while (m->lockCount() > 0) m->unlock();
  modelChanged();
  if (int r = refusal(parent, st)) return r;
  return st == DCD_OK ? 0 : SLconnectionReportError(this, parent, -33, "");
}

// Returns whether masking is on. The pseudonymise setting is read only in that case and is 0
// otherwise.
bool SLconnectionDCD::Anonymises(int* pseudonymise) const {
  const bool on = params_.GetAnonymize();
  if (pseudonymise) *pseudonymise = on ? QnUIappConfig::Instance().GetInt(APP_ANONYMIZE_PID, 0) : 0;
  return on;
}

int SLconnectionDCD::AddReportFile(const char* path, QWidget* parent) {
  SLconnectionSwitch sw(GetId());
  // DoAddFile does not use its image argument, so a report can go in the same way as an image.
  return DoAddFile(nullptr, path, parent);
}

int SLconnectionDCD::DoAddFile(_imageOB*, const char* path, QWidget* parent) {
  const char* source = path ? path : "";
  DCDdicomdir* m = GetModel(parent, true);
  if (!m || !path) return SLconnectionReportError(this, parent, -33, source);
  // Asked before the masked copy is made, which would be wasted work for a set that cannot take
  // the file.
  if (!m->isWritable()) return refusal(parent, DCD_READ_ONLY);
  // Declared outside the branch because addFile reads through the copy's open descriptor; if the
  // copy ended sooner, its path would lead nowhere.
  std::unique_ptr<MaskedCopy> copy;
  int pseudonymise = 0;
  if (Anonymises(&pseudonymise)) {
    sweepStaleCopies(params_.GetFolder());
    copy = std::make_unique<MaskedCopy>(path, pseudonymise);
    if (copy->path.empty()) return SLconnectionReportError(this, parent, -33, source);
  }
  const char* added = copy ? copy->path.c_str() : path;
  // inUpdate_ turns the second argument off during a batch, where DoEndUpdate does the saving.
  int st = m->addFile(added, !inUpdate_, true, nullptr, nullptr);
  modelChanged();
  if (int r = refusal(parent, st)) return r;
  // A file that is already in the set counts as added, so adding it again is not an error.
  return st == DCD_OK || st == DCD_EXISTS ? 0 : SLconnectionReportError(this, parent, -33, source);
}

// ---------------------------------------------------------------- files
int SLconnectionDCD::ReadHeader(OBheader* record, DCcontext** header, QWidget* parent) {
  if (header) *header = nullptr;
  char path[4096];
  GetImageFilePath(record, path, sizeof path);
  SLdecoderDCM decoder;
  _imageOB* image = SLrecordAs<_imageOB>(record);
  int st = decoder.DecodeFile(path, &image, parent);
  if (st == 0) {
    // The header is taken before the decoder is told to forget it. From then on it belongs to the
    // caller and does not go with the local decoder.
    if (header) *header = decoder.GetHeader();
    decoder.ForgetHeader();
    return 0;
  }
  // The decoder ends with this call, so its result and message are handed to the connection before
  // they are lost.
  SetLastError(decoder.GetLastResult(), &decoder.GetMessage());
  return st;
}

// Works like ReadHeader but passes no window and does not set the connection's last error; the
// caller has only the return value to go by.
int SLconnectionDCD::ReadHeaderForModel(_imageOB* record, _imageOB** model, DCcontext** dataset) {
  char path[4096];
  GetImageFilePath(SLheader(record), path, sizeof path);
  SLdecoderDCM decoder;
  _imageOB* image = record;
  // Quiet: a failure is named by the load list that reads the file again.
  return decoder.DecodeFileForModel(path, &image, model, dataset, nullptr);
}

int SLconnectionDCD::GetReportFile(_textOB* record, std::string& text, bool*, bool*, QWidget*) {
  char path[4096];
  SLtextFilePath(SLheader(record), path, sizeof path);
  // What is returned in `text` is the path of the report's file, not its contents; DecodeReport
  // expects just such a path. The two flags are left as the caller set them.
  text = path;
  return 0;
}

int SLconnectionDCD::DecodeReport(_textOB* record, const std::string& text, QWidget* parent) {
  SLcodecReport codec;
  _textOB* t = record;
  // `text` is used as a file name here, as GetReportFile supplies it. The decoder gets the address
  // of a local pointer, so the caller's own pointer is not changed.
  return codec.DecodeFile(text.c_str(), &t, parent);
}
