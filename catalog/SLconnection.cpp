/*
 * Runs the operations on patients, studies, series, images and texts, leaving the access to stored
 * data to the Do operations, which a derived class overrides. Three private templates carry much
 * of the work: listChildren answers a record's children and links them to it, runChange guards
 * modifications, updates and deletions, and fetchBelow gets one child by its key. Loading goes
 * from LoadQueryList through LoadItem to LoadItemHeader, where readForModel_ spares a second read
 * of images that LoadImageForModel has read. Added files pass through AddDicomFile and AddImage to
 * DoAddFile. SLconnectionSwitch objects nest along these paths, each putting back the connection
 * it found.
 */
#include "SLconnection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "DCdataset.h"
#include "OB.h"
#include "QnUser.h"
#include "SLconnectionList.h"
#include "SLdecoder.h"
#include "SLdicomDirRecords.h"
#include "SLerrors.h"
#include "SLquery.h"
#include "SLrecords.h"

namespace {

// Accepts a null for either pointer, so callers can clear their results without checking them
// first.
void clearOut(OBheader** chain, int* count) {
  if (chain) *chain = nullptr;
  if (count) *count = 0;
}

// Sorts a result chain of fresh records; -4 when the sort array cannot be made.
int sortResult(SLconnection* c, OBheader** chain, int (*compare)(const OBheader*, const OBheader*), QWidget* parent) {
  // The chain is replaced even when sorting fails, and it still belongs to the caller, which has
  // to release it on a non-zero answer.
  bool failed = false;
  *chain = SLsortChain(*chain, compare, &failed);
  return failed ? SLconnectionReportError(c, parent, SL_ERR_NO_MEMORY) : 0;
}

}  // namespace

// ---------------------------------------------------------------- helpers
SLconnectionSwitch::SLconnectionSwitch(int32_t id) : saved_(DBsetCurrentConnection(id)) {}
// Puts back the id that was current at construction. Nested switches therefore unwind in reverse
// order, which holds only while the objects are plain locals destroyed on the thread that made
// them.
SLconnectionSwitch::~SLconnectionSwitch() { DBsetCurrentConnection(saved_); }

// Without a parent cursor_ stays null, and the delete in the destructor then does nothing.
// Operations called with a null parent thus run without touching the cursor.
SLwaitBox::SLwaitBox(QWidget* parent, int stringId) : stringId_(stringId) {
  if (parent) cursor_ = new QnWaitCursor();
}
SLwaitBox::~SLwaitBox() { delete cursor_; }

// Picks the identifying fields by the record's type, so the casts below rely on that type being
// right. A null record gives an empty string, which lets error reports pass a missing record.
std::string SLdescribeRecord(const OBheader* record) {
  auto* h = record;
  if (!h) return {};
  // Empty parts are skipped so that no stray separators appear. A patient with family name "Doe",
  // first name "Jane" and id "17" gives "Doe Jane  17"; without an id it gives "Doe Jane". Numbers
  // go through to_string and are never empty, so a series number 0 shows as "0".
  auto join = [](std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) {
      if (p.empty()) continue;
      if (!out.empty()) out += "  ";
      out += p;
    }
    return out;
  };
  switch (h->type) {
    case OB_TYPE_PATIENT: {
      auto* p = reinterpret_cast<const _patientOB*>(h);
      std::string name = p->familyName;
      if (p->firstName[0]) name += std::string(" ") + p->firstName;
      return join({name, p->patientId});
    }
    case OB_TYPE_STUDY: {
      auto* s = reinterpret_cast<const _studyOB*>(h);
      return join({s->studyDate, s->studyId, s->studyInstanceUid});
    }
    case OB_TYPE_SERIES: {
      auto* s = reinterpret_cast<const _seriesOB*>(h);
      return join({s->modality, std::to_string(s->seriesNumber), s->seriesInstanceUid});
    }
    case OB_TYPE_TEXT: return reinterpret_cast<const _textOB*>(h)->instanceUid;
    default: {
      // Holds the 64 characters a DICOM UID may have plus the terminator. It starts zeroed, so if
      // no text is written the UID reads as empty and join leaves it out.
      char uid[65] = {0};
      OBrecordGetText(h, 0x2000, uid, sizeof uid);
      if (OBisImageType(h->type))
        return join({std::to_string(reinterpret_cast<const _imageOB*>(h)->imageNumber), uid});
      return uid;
    }
  }
}

// Each study's patient is freed along with it, so two studies in the chain must not share one
// patient record, or it would be freed twice. This is why a chain from ListStudies, whose studies
// hang below a common patient, does not belong here.
void SLreleaseStudyList(OBheader* chain) {
  for (OBheader* s = chain; s;) {
    // The next pointer and the patient are read before the study is freed. Both links are then
    // cut, so the free gets a lone record and the patient can be released on its own afterwards.
    OBheader* next = s->next;
    _patientOB* p = reinterpret_cast<_studyOB*>(s)->patient;
    s->next = s->prev = nullptr;
    reinterpret_cast<_studyOB*>(s)->patient = nullptr;
    OBobjectFree(s);
    if (p) OBobjectFree(p);
    s = next;
  }
}

// Hands the code back unchanged, so a caller can report and return in one statement. The
// connection may be null, in which case the message is formatted and passed on to be shown but not
// kept.
int SLconnectionReportErrorV(SLconnection* c, QWidget* parent, int code, const std::vector<QnFmtArg>& args) {
  QString text;
  SLformatErrorMessage(text, code, args);
  if (c) c->SetLastError(code, &text);
  SLshowErrorMessage(parent, code, text);
  return code;
}

int SLconnectionReportRecordError(SLconnection* c, QWidget* parent, int code, const OBheader* record) {
  return SLconnectionReportError(c, parent, code, SLdescribeRecord(record).c_str());
}

void SLconnectionSetLastError(SLconnection* c, int code, const QString* text) {
  if (c) c->SetLastError(code, text);
}

// ---------------------------------------------------------------- identity and state
SLconnection::SLconnection(int32_t type, int32_t connectionId) : id_(connectionId), type_(type) {}
SLconnection::~SLconnection() = default;

bool SLconnection::SetName(const char* name) {
  name_ = name ? name : "";
  return true;
}

int SLconnection::Open(int32_t, QWidget* parent) { return SLconnectionReportError(this, parent, SL_ERR_OPEN); }

int SLconnection::Disconnect() {
  connected_ = false;
  return 0;
}

// A connected connection keeps its flag, and setting the value it already has tells nobody. The
// flag changes before the notification, so an observer that asks IsActive sees the new value. Peek
// may answer null, and then the change goes unannounced.
bool SLconnection::SetActive(bool active) {
  bool old = active_;
  if (connected_ || old == active) return old;
  active_ = active;
  if (SLconnectionList* list = SLconnectionList::Peek()) list->NotifyChanged(SLconnectionEvent{3, this});
  return old;
}

// The comparison is exact and case-sensitive, so "ko" counts as listed, as do an empty and a null
// modality. listChildren uses this to drop series that hold no images to show.
bool SLconnection::IsListedModality(const char* m) const {
  if (!m) return true;
  return std::strcmp(m, "KO") != 0 && std::strcmp(m, "KO_OLD") != 0 && std::strcmp(m, "PR") != 0 &&
         std::strcmp(m, "SR") != 0;
}

// A null text empties the stored one, so the text of an earlier error never stays beside a new
// code.
void SLconnection::SetLastError(int code, const QString* text) {
  lastError_ = code;
  lastErrorText_ = text ? *text : QString();
}

// Compares the connection id cut to a signed 16 bits: an id of 40000 is matched as -25536, while 7
// stays 7. A null record belongs to no connection, so the checks built on Owns refuse it too.
bool SLconnection::ownsHeader(const OBheader* record) const {
  return record && record->connectionId == static_cast<int16_t>(id_ & 0xFFFF);
}

int SLconnection::ReportInconsistent(QWidget* parent, int line, const char* source) {
  return SLconnectionReportError(this, parent, SL_ERR_INCONSISTENT, source, line);
}

char* SLconnection::GetObjectKey(const OBheader* record) const { return DBobjectGetKey(record); }

// Answers null when memory runs out, so callers must check. The object is the caller's to delete,
// and the Commit and Rollback of this base type do nothing but answer 0.
SLconnectionTx* SLconnection::BeginTransaction() { return new (std::nothrow) SLconnectionTx(); }

// A record of another connection is answered as not locked without asking the implementation, so
// DoIsRecordLocked may count on getting its own records.
bool SLconnection::IsRecordLocked(OBheader* record) { return Owns(record) ? DoIsRecordLocked(record) : false; }

bool SLconnection::IsDicomFormat(const char* format) const { return format && std::strcmp(format, "DICOM") == 0; }

// ---------------------------------------------------------------- queries and listings
int SLconnection::QueryPatients(SLquery* query, OBheader** chain, int* count, QWidget* parent) {
  SLconnectionSwitch sw(id_);
  if (!chain || !count) return ReportInconsistent(parent, 600);
  // Clearing before the call gives the implementation an empty chain to fill and makes the base,
  // which writes nothing, answer an empty result with success.
  clearOut(chain, count);
  int st = DoQueryPatients(query, chain, count, parent);
  // Sorting is skipped for an empty result and for connections whose own order has to survive. A
  // failed sort turns st negative, so the chain is released below like any other failed query.
  if (st == 0 && *count > 0 && !KeepsResultOrder()) st = sortResult(this, chain, SLcompareRecords, parent);
  // An implementation may fail after it has chained some records. They are released here, so the
  // caller gets either the whole result or null and 0, never a part of it.
  if (st != 0) {
    DBfreeList(*chain);
    clearOut(chain, count);
  }
  return st;
}

// Works as QueryPatients does, with two differences: the sort compares patients before studies,
// and a failed result goes through SLreleaseStudyList, because each study brings a patient record
// of its own that has to go with it.
int SLconnection::QueryStudies(SLquery* query, OBheader** chain, int* count, QWidget* parent) {
  SLconnectionSwitch sw(id_);
  if (!chain || !count) return ReportInconsistent(parent, 630);
  clearOut(chain, count);
  int st = DoQueryStudies(query, chain, count, parent);
  if (st == 0 && *count > 0 && !KeepsResultOrder()) st = sortResult(this, chain, SLcomparePatientsThenStudies, parent);
  if (st != 0) {
    SLreleaseStudyList(*chain);
    clearOut(chain, count);
  }
  return st;
}

// Gets the children of one kind, from the parent if it already holds them and otherwise from the
// implementation, then filters, sorts and links them to the parent again. On success the chain
// answered belongs to the parent. On failure the parent ends up with no children of this kind, and
// the caller gets null and 0.
template <class P>
int SLconnection::listChildren(P* parentRecord, int32_t childKind,
                               int (SLconnection::*list)(P*, OBheader**, int*, QWidget*), OBheader** chain,
                               int* count, QWidget* parent, bool keepKeyObjects, bool reports) {
  SLconnectionSwitch sw(id_);
  if (!chain || !count) return ReportInconsistent(parent, 698);
  clearOut(chain, count);
  if (!parentRecord) return ReportInconsistent(parent, 700);
  if (!Owns(parentRecord)) return ReportInconsistent(parent, 702);
  OBheader* p = SLheader(parentRecord);
  int link = OBlinkTypeOf(p->type, childKind);
  OBheader** head = SLchildListHead(p, childKind);
  OBheader* result = nullptr;
  int n = 0, st = 0;
  // Only the first child is tested for the kind, as a slot's children are cut and answered
  // together. Cutting them off first lets held and newly listed children take the same path below,
  // including the filter, the sort and the linking.
  if (head && *head && link >= 0 && OBlinkTypeMatches(childKind, (*head)->type)) {
    // The parent already holds the children (a find filled them): they are answered instead.
    std::vector<OBheader*> kids = SLcutChildren(p, link);
    SLchainFromArray(&result, kids.data(), static_cast<int>(kids.size()));
    n = static_cast<int>(kids.size());
  } else {
    st = (this->*list)(parentRecord, &result, &n, parent);
  }
  // The chain is rebuilt and n counted anew. From series KO, CT and PR, ListSeries keeps CT with n
  // = 1, and ListSeriesWithKeyObjects keeps KO and CT with n = 2. Dropped series are freed, even
  // those the parent held before: a KO series from an earlier ListSeriesWithKeyObjects is gone
  // after a ListSeries, and pointers to it with it.
  if (st == 0 && childKind == OB_TYPE_SERIES) {
    // Key objects, presentation states and reports are not image series.
    OBheader* kept = nullptr;
    OBheader* tail = nullptr;
    n = 0;
    for (OBheader* c = result; c;) {
      // Read before the links are cut, since c is either moved to the kept chain or freed in this
      // pass.
      OBheader* next = c->next;
      c->next = c->prev = nullptr;
      const char* modality = reinterpret_cast<_seriesOB*>(c)->modality;
      if (IsListedModality(modality) || (keepKeyObjects && std::strcmp(modality, "KO") == 0)) {
        if (tail) tail->next = c, c->prev = tail;
        else kept = c;
        tail = c;
        ++n;
      } else {
        OBobjectFree(c);
      }
      c = next;
    }
    result = kept;
  }
  // Only empty fields get a default, so values the implementation has filled in survive. Only
  // ListReports asks for this; ListTexts passes the same child kind but leaves the fields as they
  // are.
  if (st == 0 && childKind == OB_TYPE_TEXT && reports) {
    for (OBheader* c = result; c; c = c->next) {
      auto* t = reinterpret_cast<_textOB*>(c);
      if (!t->formatName[0]) OBcopyText(t->formatName, sizeof t->formatName, "ASCII");
      if (!t->typeId[0]) OBcopyText(t->typeId, sizeof t->typeId, "REPORT");
      if (!t->statusId[0]) OBcopyText(t->statusId, sizeof t->statusId, "CREATED");
    }
  }
  // On failure the parent's slot is cleared too.
  auto fail = [&](int code) {
    // Covers children already linked when a later one fails. With a negative link type there is no
    // slot to empty, and only the caller's results are cleared.
    if (link >= 0)
      for (OBheader* c : SLcutChildren(p, link)) OBobjectFree(c);
    clearOut(chain, count);
    return code;
  };
  if (st != 0) {
    DBfreeList(result);
    return fail(st);
  }
  if (n > 0 && !KeepsResultOrder()) {
    st = sortResult(this, &result, SLcompareRecords, parent);
    if (st != 0) {
      DBfreeList(result);
      return fail(st);
    }
  }
  // An empty result is a success, with chain and count still null and 0 from the start. It also
  // keeps singles.front() below from being called on an empty vector.
  if (n == 0) return 0;
  // Each child joins the parent, which holds it from now on.
  std::vector<OBheader*> singles;
  for (OBheader* c = result; c; c = c->next) singles.push_back(c);
  // The links are cut only after all children are in the array, because the loop before still
  // walks along them. SLlinkRecords then builds the parent's chain from single records.
  for (OBheader* c : singles) c->next = c->prev = nullptr;
  for (size_t i = 0; i < singles.size(); ++i) {
    if (SLlinkRecords(p, singles[i]) != 0) {
      // Frees only the children that are not linked yet; those before i belong to the parent and
      // are freed by fail. If the third of five fails (i = 2), records 2, 3 and 4 go here and 0
      // and 1 there, so none is freed twice.
      for (size_t j = i; j < singles.size(); ++j) OBobjectFree(singles[j]);
      return fail(ReportInconsistent(parent, 760));
    }
  }
  *chain = head && *head ? *head : singles.front();
  *count = n;
  return 0;
}

int SLconnection::ListOtherObjects(_seriesOB* r, OBheader** c, int* n, QWidget* w) {
  return listChildren(r, OB_TYPE_OTHER_OBJECT, &SLconnection::DoListOtherObjects, c, n, w);
}
int SLconnection::ListKeyImageNotes(_seriesOB* r, OBheader** c, int* n, QWidget* w) {
  return listChildren(r, OB_TYPE_KEY_IMAGE_NOTE, &SLconnection::DoListKeyImageNotes, c, n, w);
}
int SLconnection::ListReports(_studyOB* r, OBheader** c, int* n, QWidget* w) {
  return listChildren(r, OB_TYPE_TEXT, &SLconnection::DoListReports, c, n, w, false, true);
}
int SLconnection::ListTexts(OBheader* r, OBheader** c, int* n, QWidget* w) {
  return listChildren(r, OB_TYPE_TEXT, &SLconnection::DoListTexts, c, n, w);
}
int SLconnection::ListImages(_seriesOB* r, OBheader** c, int* n, QWidget* w) {
  return listChildren(r, OB_TYPE_IMAGE, &SLconnection::DoListImages, c, n, w);
}
int SLconnection::ListSeries(_studyOB* r, OBheader** c, int* n, QWidget* w) {
  return listChildren(r, OB_TYPE_SERIES, &SLconnection::DoListSeries, c, n, w);
}
int SLconnection::ListSeriesWithKeyObjects(_studyOB* r, OBheader** c, int* n, QWidget* w) {
  return listChildren(r, OB_TYPE_SERIES, &SLconnection::DoListSeries, c, n, w, true);
}
int SLconnection::ListStudies(_patientOB* r, OBheader** c, int* n, QWidget* w) {
  return listChildren(r, OB_TYPE_STUDY, &SLconnection::DoListStudies, c, n, w);
}

// The base finds nothing.
int SLconnection::DoQueryPatients(SLquery*, OBheader**, int*, QWidget*) { return 0; }
int SLconnection::DoQueryStudies(SLquery*, OBheader**, int*, QWidget*) { return 0; }
int SLconnection::DoListOtherObjects(_seriesOB*, OBheader**, int*, QWidget*) { return 0; }
int SLconnection::DoListKeyImageNotes(_seriesOB*, OBheader**, int*, QWidget*) { return 0; }
int SLconnection::DoListReports(_studyOB*, OBheader**, int*, QWidget*) { return 0; }
int SLconnection::DoListTexts(OBheader*, OBheader**, int*, QWidget*) { return 0; }
int SLconnection::DoListImages(_seriesOB*, OBheader**, int*, QWidget*) { return 0; }
int SLconnection::DoListSeries(_studyOB*, OBheader**, int*, QWidget*) { return 0; }
int SLconnection::DoListStudies(_patientOB*, OBheader**, int*, QWidget*) { return 0; }

// ---------------------------------------------------------------- loading
int SLconnection::LoadReport(_textOB* record, std::string& text, QWidget* parent) {
  SLconnectionSwitch sw(id_);
  text.clear();
  bool a = false, b = false;
  int st = GetReportFile(record, text, &a, &b, parent);
  if (st != 0) return st;
  // Above level 1024 the text is still handed to the caller, but it is not decoded into the
  // record. The base answers 0 for a record and exactly 1024 for null, so only an override of
  // GetRecordLevel can lead here.
  if (GetRecordLevel(SLheader(record)) > 1024) return 0;
  return DecodeReport(record, text, parent);
}

// Answers 0 even when items fail; the outcome of each is kept in its entry by LoadItem. Entries
// are handled in list order, and CountProcessed runs before an item is loaded, so the count
// includes the one in progress.
int SLconnection::LoadQueryList(SLconnectionObserver* observer, SLqueryCompleteList* list, QWidget* parent, bool quiet) {
  if (!list) return 0;
  // A batch connection loads with no observer, and the observer hears of all items in a second
  // pass once EndBatch has run. Other connections tell it after each item.
  bool batch = type_ == TypeBatch;
  if (batch) BeginBatch();
  for (int i = 0; i < list->GetCount(); ++i) {
    list->CountProcessed();
    LoadItem(batch ? nullptr : observer, list->GetAt(i), parent, quiet);
  }
  // Whatever is left was read for the viewer but not claimed by this list. It is dropped because
  // the entries hold plain record pointers, which must not outlive the records they were made for.
  readForModel_.clear();
  if (batch) {
    EndBatch();
    if (observer)
      for (int i = 0; i < list->GetCount(); ++i) observer->OnItemLoaded(list->GetAt(i));
  }
  return 0;
}

// Whenever there is a buffer, it holds a terminated string on return from the early exits: it is
// emptied before the record is checked. A foreign record is reported without a parent, so the
// error is only kept as the last one.
char* SLconnection::GetImageFilePath(const OBheader* record, char* buffer, size_t length) {
  if (!buffer || length == 0) return buffer;
  buffer[0] = 0;
  if (!record) return buffer;
  if (!Owns(record)) {
    ReportInconsistent(nullptr, 672);
    return buffer;
  }
  return SLimageFilePath(record, buffer, length);
}

int SLconnection::LoadItem(SLconnectionObserver* observer, SLqueryComplete* entry, QWidget* parent, bool quiet) {
  if (!entry) return 0;
  SLconnectionSwitch sw(id_);
  // Drops the header of an earlier load first, so an entry that fails this time does not keep an
  // old one.
  entry->SetHeader(nullptr);
  bool failed = false, withHeader = true;
  // The two flags start as "not failed" and "with header", so an implementation that leaves them
  // alone gets a normal load. Setting failed skips the header even when the answer is 0; the entry
  // then has result 0 but is marked as failed.
  int st = PrepareItem(entry->GetObject(), &failed, &withHeader, parent);
  entry->SetFailed(failed);
  entry->SetWithHeader(withHeader);
  if (st == 0 && !failed) st = LoadItemHeader(entry, parent);
  // Result and handled mark are set before the observer is called, so it sees a finished entry.
  // This happens on failure too, which means handled tells that the item was tried, not that it
  // succeeded.
  entry->SetResult(st);
  entry->SetHandled(true);
  if (!quiet && observer) observer->OnItemLoaded(entry);
  return st;
}

int SLconnection::LoadItemHeader(SLqueryComplete* entry, QWidget* parent) {
  if (!entry || !entry->GetWithHeader()) return 0;
  OBheader* record = entry->GetObject();
  // An image the viewer opened meanwhile was read for it already.
  if (takeReadForModel(record)) return 0;
  if (GetRecordLevel(record) > 1024) return 0;
  SLcontextOB context;
  const bool image = record && OBisImageType(record->type);
  // Taken before the read because ReadHeader gets the record itself and may change it. It is
  // restored only after a successful read, and only for images.
  if (image) context.Take(SLrecordAs<_imageOB>(record));
  DCcontext* header = nullptr;
  int st = ReadHeader(record, &header, parent);
  if (st == 0) {
    // From here the entry has the header. On failure the entry never gets it, and whatever the
    // read had built is deleted instead.
    entry->SetHeader(header);
    if (image) context.Restore(SLrecordAs<_imageOB>(record));
  } else {
    DCdeleteContext(&header);
  }
  return st;
}

int SLconnection::LoadImageForModel(_imageOB* record, _imageOB** model, DCcontext** dataset) {
  *model = nullptr;
  *dataset = nullptr;
  // Rejected records answer -1 with both outputs already null and nothing reported.
  if (!record || !OBisImageType(SLheader(record)->type) || GetRecordLevel(SLheader(record)) > 1024) return -1;
  SLconnectionSwitch sw(id_);
  SLcontextOB context;
  context.Take(record);
  const int st = ReadHeaderForModel(record, model, dataset);
  if (st == 0) {
    context.Restore(record);
    // The UID is kept beside the pointer because a freed record's address can be reused: a new
    // image at the same address but with another UID is then not mistaken for one already read.
    readForModel_.emplace_back(SLheader(record), record->instanceUid);
  }
  return st;
}

bool SLconnection::takeReadForModel(const OBheader* record) {
  if (!record || !OBisImageType(record->type)) return false;
  const std::string uid = SLrecordAs<_imageOB>(record)->instanceUid;
  auto it = std::find(readForModel_.begin(), readForModel_.end(), std::make_pair(record, uid));
  if (it == readForModel_.end()) return false;
  // A note counts once. The next load of the same image finds nothing here and reads the file
  // again.
  readForModel_.erase(it);
  return true;
}

int SLconnection::GetReportFile(_textOB*, std::string& text, bool*, bool*, QWidget*) {
  text.clear();
  return 0;
}
int SLconnection::PrepareItem(OBheader*, bool*, bool*, QWidget*) { return 0; }
int SLconnection::DecodeReport(_textOB*, const std::string&, QWidget*) { return 0; }
int SLconnection::ReadHeader(OBheader*, DCcontext**, QWidget*) { return 0; }

// ---------------------------------------------------------------- changes
template <class R>
int SLconnection::runChange(R* record, bool allowed, int refused, int waitString, int (SLconnection::*fn)(R*, QWidget*),
                            QWidget* parent) {
  // Checks in a fixed order: a missing record, a foreign record, then a refused change, which is
  // reported with the given code and the record's description. The wait cursor appears only once
  // all have passed, so no error is reported under it from here. The callers evaluate allowed
  // before this switch takes effect.
  SLconnectionSwitch sw(id_);
  if (!record) return ReportInconsistent(parent, 1000);
  if (!Owns(record)) return ReportInconsistent(parent, 1002);
  if (!allowed) return SLconnectionReportRecordError(this, parent, refused, record);
  SLwaitBox box(parent, waitString);
  return (this->*fn)(record, parent);
}

// Repeats the checks of runChange because DoModifyReport also takes the path, which the member
// pointer there has no room for. The text is linked to its study only once the change is allowed.
int SLconnection::ModifyReport(_textOB* record, const char* path, QWidget* parent) {
  SLconnectionSwitch sw(id_);
  if (!record) return ReportInconsistent(parent, 1000);
  if (!Owns(record)) return ReportInconsistent(parent, 1002);
  if (!CanModify(OB_TYPE_TEXT)) return SLconnectionReportRecordError(this, parent, -67, record);
  SLlinkTextStudy(record);
  SLwaitBox box(parent, 3416);
  return DoModifyReport(record, path, parent);
}
int SLconnection::ModifyImage(_imageOB* r, QWidget* w) {
  // The links are made only for a record of this connection. A null or foreign one is left
  // untouched here and reported by runChange, which checks again.
  if (Owns(r)) {
    SLlinkImageSeries(r);
    SLlinkImageInfo(r);
  }
  return runChange(r, CanModify(OB_TYPE_IMAGE), -38, 3239, &SLconnection::DoModifyImage, w);
}
int SLconnection::ModifySeries(_seriesOB* r, QWidget* w) {
  if (Owns(r)) {
    SLlinkSeriesStudy(r);
    SLlinkSeriesInfo(r);
  }
  return runChange(r, CanModify(OB_TYPE_SERIES), -37, 3238, &SLconnection::DoModifySeries, w);
}
int SLconnection::ModifyStudy(_studyOB* r, QWidget* w) {
  if (Owns(r)) SLlinkStudyPatient(r);
  return runChange(r, CanModify(OB_TYPE_STUDY), -36, 3237, &SLconnection::DoModifyStudy, w);
}
int SLconnection::ModifyPatient(_patientOB* r, QWidget* w) {
  return runChange(r, CanModify(OB_TYPE_PATIENT), -35, 3236, &SLconnection::DoModifyPatient, w);
}
int SLconnection::UpdateReport(_textOB* r, QWidget* w) {
  return runChange(r, CanUpdate(OB_TYPE_TEXT), -67, 3419, &SLconnection::DoUpdateReport, w);
}
int SLconnection::UpdateImage(_imageOB* r, QWidget* w) {
  return runChange(r, CanUpdate(OB_TYPE_IMAGE), -40, 3241, &SLconnection::DoUpdateImage, w);
}
int SLconnection::UpdateStudy(_studyOB* r, QWidget* w) {
  return runChange(r, CanUpdate(OB_TYPE_STUDY), -40, 3241, &SLconnection::DoUpdateStudy, w);
}
int SLconnection::UpdatePatient(_patientOB* r, QWidget* w) {
  return runChange(r, CanUpdate(OB_TYPE_PATIENT), -39, 3240, &SLconnection::DoUpdatePatient, w);
}
int SLconnection::DeletePresentationState(_presentationStateOB* r, QWidget* w) {
  return runChange(r, CanDelete(92), -46, 3235, &SLconnection::DoDeletePresentationState, w);
}
int SLconnection::DeleteOtherObject(_otherObjectOB* r, QWidget* w) {
  return runChange(r, CanDelete(OB_TYPE_OTHER_OBJECT), -87, 3727, &SLconnection::DoDeleteOtherObject, w);
}
int SLconnection::DeleteText(_textOB* r, QWidget* w) {
  return runChange(r, CanDelete(OB_TYPE_TEXT), -61, 3245, &SLconnection::DoDeleteText, w);
}
int SLconnection::DeleteImage(_imageOB* r, QWidget* w) {
  return runChange(r, CanDelete(OB_TYPE_IMAGE), -46, 3235, &SLconnection::DoDeleteImage, w);
}
int SLconnection::DeleteSeries(_seriesOB* r, QWidget* w) {
  return runChange(r, CanDelete(OB_TYPE_SERIES), -45, 3234, &SLconnection::DoDeleteSeries, w);
}
int SLconnection::DeleteStudy(_studyOB* r, QWidget* w) {
  return runChange(r, CanDelete(OB_TYPE_STUDY), -44, 3233, &SLconnection::DoDeleteStudy, w);
}
int SLconnection::DeletePatient(_patientOB* r, QWidget* w) {
  return runChange(r, CanDelete(OB_TYPE_PATIENT), -43, 3232, &SLconnection::DoDeletePatient, w);
}
int SLconnection::ChangeReportStatus(_textOB* r, QWidget* w) {
  SLconnectionSwitch sw(id_);
  if (!CanChangeStatus(OB_TYPE_TEXT)) return SLconnectionReportRecordError(this, w, -83, r);
  return DoChangeReportStatus(r, w);
}
int SLconnection::ChangeStudyStatus(_studyOB* r, QWidget* w) {
  SLconnectionSwitch sw(id_);
  if (!CanChangeStatus(OB_TYPE_STUDY)) return SLconnectionReportRecordError(this, w, -81, r);
  int st = DoChangeStudyStatus(r, w);
  // Any failure is reported again as -82 with the record's description, so the implementation's
  // own code is replaced both in the answer and as the last error. ChangeReportStatus passes its
  // implementation's code through instead.
  return st != 0 ? SLconnectionReportRecordError(this, w, -82, r) : 0;
}
int SLconnection::TagImage(int mode, _imageOB* r, QWidget* w, double a, double b) {
  SLconnectionSwitch sw(id_);
  if (!CanTag(OB_TYPE_IMAGE)) return SLconnectionReportRecordError(this, w, -85, r);
  return DoTagImage(mode, r, w, a, b);
}
int SLconnection::UntagImage(_imageOB* r, QWidget* w) {
  SLconnectionSwitch sw(id_);
  if (!CanTag(OB_TYPE_IMAGE)) return SLconnectionReportRecordError(this, w, -85, r);
  return DoUntagImage(r, w);
}

// The capabilities of the base are all false for changes, so the public operations stop before
// these defaults. They are met when a derived class allows an operation without overriding its Do
// function, and they report that instead of silently succeeding.
int SLconnection::DoModifyReport(_textOB* r, const char*, QWidget* w) { return SLconnectionReportRecordError(this, w, -68, r); }
int SLconnection::DoModifyImage(_imageOB* r, QWidget* w) { return SLconnectionReportRecordError(this, w, -47, r); }
int SLconnection::DoModifySeries(_seriesOB* r, QWidget* w) { return SLconnectionReportRecordError(this, w, -34, r); }
int SLconnection::DoModifyStudy(_studyOB* r, QWidget* w) { return SLconnectionReportRecordError(this, w, -28, r); }
int SLconnection::DoModifyPatient(_patientOB* r, QWidget* w) { return SLconnectionReportRecordError(this, w, -27, r); }
int SLconnection::DoUpdateReport(_textOB*, QWidget* w) { return SLconnectionReportError(this, w, -13, "UPDATE REPORT"); }
int SLconnection::DoUpdateImage(_imageOB*, QWidget* w) { return SLconnectionReportError(this, w, -13, "UPDATE IMAGE"); }
int SLconnection::DoUpdateStudy(_studyOB*, QWidget* w) { return SLconnectionReportError(this, w, -13, "UPDATE STUDY"); }
int SLconnection::DoUpdatePatient(_patientOB*, QWidget* w) { return SLconnectionReportError(this, w, -13, "UPDATE PATIENT"); }
int SLconnection::DoDeletePresentationState(_presentationStateOB*, QWidget* w) { return SLconnectionReportError(this, w, -13, "DELETE PS"); }
int SLconnection::DoDeleteOtherObject(_otherObjectOB*, QWidget* w) { return SLconnectionReportError(this, w, -13, "DELETE OTHEROBJECT"); }
int SLconnection::DoDeleteText(_textOB*, QWidget* w) { return SLconnectionReportError(this, w, -13, "DELETE TEXT"); }
int SLconnection::DoDeleteImage(_imageOB*, QWidget* w) { return SLconnectionReportError(this, w, -13, "DELETE IMAGE"); }
int SLconnection::DoDeleteSeries(_seriesOB*, QWidget* w) { return SLconnectionReportError(this, w, -13, "DELETE SERIES"); }
int SLconnection::DoDeleteStudy(_studyOB*, QWidget* w) { return SLconnectionReportError(this, w, -13, "DELETE STUDY"); }
int SLconnection::DoDeletePatient(_patientOB*, QWidget* w) { return SLconnectionReportError(this, w, -13, "DELETE PATIENT"); }
int SLconnection::DoChangeReportStatus(_textOB*, QWidget* w) {
  return SLconnectionReportError(this, w, -13, "CHANGE REPORT STATUS");
}
int SLconnection::DoChangeStudyStatus(_studyOB*, QWidget* w) {
  return SLconnectionReportError(this, w, -13, "CHANGE STUDY STATUS");
}
int SLconnection::DoTagImage(int, _imageOB*, QWidget* w, double, double) { return SLconnectionReportError(this, w, -13, "TAG IMAGE"); }
int SLconnection::DoUntagImage(_imageOB*, QWidget* w) { return SLconnectionReportError(this, w, -13, "TAG IMAGE"); }

// ---------------------------------------------------------------- fetches and finds
template <class P, class C>
int SLconnection::fetchBelow(P* parentRecord, const char* key, C** out, int notFound,
                             int (SLconnection::*fn)(P*, const char*, C**, QWidget*), QWidget* parent) {
  // The result is collected in a local, so the caller's pointer, already null, is written only
  // when everything succeeded.
  C* found = nullptr;
  int st = (this->*fn)(parentRecord, key, &found, parent);
  // A key must lead to exactly one record. Finding none or, say, two both end as the notFound
  // code, and the surplus records are released below.
  if (st == 0 && (!found || DBlistCount(found) != 1)) {
    st = SLconnectionReportRecordError(this, parent, notFound, parentRecord);
  }
  // On success the child is linked to the parent, which holds it from then on, so the caller must
  // not free it separately. If linking fails, the record is released here.
  if (st == 0 && parentRecord && SLlinkRecords(SLheader(parentRecord), SLheader(found)) != 0)
    st = ReportInconsistent(parent, 1620);
  if (st != 0) {
    DBfreeList(found);
    return st;
  }
  *out = found;
  return 0;
}

int SLconnection::FetchReport(_studyOB* study, const char* key, _textOB** out, QWidget* parent) {
  SLconnectionSwitch sw(id_);
  if (!out) return ReportInconsistent(parent, 1520);
  *out = nullptr;
  auto* s = study;
  if (!s || s->header.type != OB_TYPE_STUDY || !Owns(s)) return ReportInconsistent(parent, 1525);
  // The study must already hang below a patient of this connection. The different number in each
  // check shows in the message which of them failed.
  if (!s->patient || !Owns(s->patient)) return ReportInconsistent(parent, 1526);
  return fetchBelow(study, key, out, -60, &SLconnection::DoFetchReport, parent);
}

int SLconnection::FetchImage(_seriesOB* series, const char* key, _imageOB** out, QWidget* parent) {
  SLconnectionSwitch sw(id_);
  if (!out) return ReportInconsistent(parent, 1610);
  *out = nullptr;
  auto* s = series;
  if (!s || s->header.type != OB_TYPE_SERIES || !Owns(s)) return ReportInconsistent(parent, 1613);
  if (!s->study || !Owns(s->study)) return ReportInconsistent(parent, 1614);
  return fetchBelow(series, key, out, -32, &SLconnection::DoFetchImage, parent);
}

int SLconnection::FetchSeries(_studyOB* study, const char* key, _seriesOB** out, QWidget* parent) {
  SLconnectionSwitch sw(id_);
  if (!out) return ReportInconsistent(parent, 1580);
  *out = nullptr;
  auto* s = study;
  if (!s || s->header.type != OB_TYPE_STUDY || !Owns(s)) return ReportInconsistent(parent, 1583);
  if (!s->patient || !Owns(s->patient)) return ReportInconsistent(parent, 1584);
  return fetchBelow(study, key, out, -31, &SLconnection::DoFetchSeries, parent);
}

int SLconnection::FetchStudy(_patientOB* patient, const char* key, _studyOB** out, QWidget* parent) {
  SLconnectionSwitch sw(id_);
  if (!out) return ReportInconsistent(parent, 1550);
  *out = nullptr;
  OBheader* p = SLheader(patient);
  if (!p || p->type != OB_TYPE_PATIENT || !Owns(p)) return ReportInconsistent(parent, 1554);
  return fetchBelow(patient, key, out, -30, &SLconnection::DoFetchStudy, parent);
}

int SLconnection::FetchPatient(const char* key, _patientOB** out, QWidget* parent) {
  SLconnectionSwitch sw(id_);
  if (!out) return ReportInconsistent(parent, 1500);
  *out = nullptr;
  if (!key) return ReportInconsistent(parent, 1502);
  _patientOB* found = nullptr;
  int st = DoFetchPatient(key, &found, parent);
  // There is no parent to link to, so unlike the other fetches this one leaves the record with the
  // caller, and the error names the key instead of a record.
  if (st == 0 && (!found || DBlistCount(found) != 1)) st = SLconnectionReportError(this, parent, -29, key);
  if (st != 0) {
    DBfreeList(found);
    return st;
  }
  *out = found;
  return 0;
}

// The base Find operations clear the output and report the record as not found: -29 for a patient,
// -30 for a study, -31 for a series and -32 for an image. An override must likewise leave null on
// failure if callers are to rely on it.
int SLconnection::FindByQuery(SLquery*, _patientOB** patient, QWidget* parent) {
  if (patient) *patient = nullptr;
  return SLconnectionReportError(this, parent, -30, "");
}
int SLconnection::FindByStudyUid(const char* uid, _patientOB** patient, QWidget* parent) {
  if (patient) *patient = nullptr;
  return SLconnectionReportError(this, parent, -30, uid);
}
int SLconnection::FindBySeriesUid(const char* uid, _patientOB** patient, QWidget* parent) {
  if (patient) *patient = nullptr;
  return SLconnectionReportError(this, parent, -31, uid);
}
int SLconnection::FindByImageUid(const char* uid, _patientOB** patient, QWidget* parent) {
  if (patient) *patient = nullptr;
  return SLconnectionReportError(this, parent, -32, uid);
}
int SLconnection::FindPatientByQuery(SLquery*, _patientOB** patient, QWidget* parent) {
  if (patient) *patient = nullptr;
  return SLconnectionReportError(this, parent, -29, "");
}

// Answering an error rather than 0 matters here: with 0 and no record, fetchBelow would report the
// key as not found, although nothing was searched.
int SLconnection::DoFetchReport(_studyOB*, const char* key, _textOB**, QWidget* w) {
  return SLconnectionReportError(this, w, -14, key);
}
int SLconnection::DoFetchImage(_seriesOB*, const char* key, _imageOB**, QWidget* w) {
  return SLconnectionReportError(this, w, -14, key);
}
int SLconnection::DoFetchSeries(_studyOB*, const char* key, _seriesOB**, QWidget* w) {
  return SLconnectionReportError(this, w, -14, key);
}
int SLconnection::DoFetchStudy(_patientOB*, const char* key, _studyOB**, QWidget* w) {
  return SLconnectionReportError(this, w, -14, key);
}
int SLconnection::DoFetchPatient(const char* key, _patientOB**, QWidget* w) { return SLconnectionReportError(this, w, -14, key); }

// ---------------------------------------------------------------- adding files
int SLconnection::BeginUpdate(QWidget* parent) {
  SLconnectionSwitch sw(id_);
  int st = DoBeginUpdate(parent);
  // Set only after the implementation has agreed, so a failed BeginUpdate needs no EndUpdate.
  if (st == 0) inUpdate_ = true;
  return st;
}

int SLconnection::EndUpdate(QWidget* parent) {
  if (!inUpdate_) return 0;
  SLconnectionSwitch sw(id_);
  // Cleared before the implementation runs, so the update counts as ended even if DoEndUpdate
  // fails, and a repeated call answers 0 without running it twice.
  inUpdate_ = false;
  return DoEndUpdate(parent);
}

int SLconnection::AddDicomFile(const char* path, bool deleteAfter, QWidget* parent) {
  SLconnectionSwitch sw(id_);
  SLdecoderDCM decoder;
  _imageOB* image = nullptr;
  int st = decoder.DecodeFile(path, &image, parent);
  if (st != 0) return st;
  if (!image) return SLconnectionReportError(this, parent, SL_ERR_NO_IMAGE, path);
  st = AddImage(image, path, deleteAfter, parent);
  // The decoded records are released whether or not the image was added, so DoAddFile must not
  // keep pointers to them.
  SLfreeDecodedFamily(SLheader(image));
  return st;
}

int SLconnection::AddImage(_imageOB* image, const char* path, bool deleteAfter, QWidget* parent) {
  SLconnectionSwitch sw(id_);
  auto* i = image;
  if (!i || !Owns(i)) return ReportInconsistent(parent, 1738);
  if (!CanModify(OB_TYPE_IMAGE)) return SLconnectionReportRecordError(this, parent, -38, image);
  // An image is accepted only with its full line of series, study and patient, all of this
  // connection. An implementation of DoAddFile can therefore follow these pointers without
  // checking them.
  if (!i->series || !Owns(i->series)) return ReportInconsistent(parent, 1746);
  if (!i->series->study || !Owns(i->series->study)) return ReportInconsistent(parent, 1749);
  if (!i->series->study->patient || !Owns(i->series->study->patient)) return ReportInconsistent(parent, 1753);
  SLlinkImageSeries(i);
  SLlinkImageInfo(i);
  SLlinkSeriesInfo(i->series);
  int st = DoAddFile(image, path, parent);
  // The source file goes only after a successful add, so a failed one can be repeated. The result
  // of unlink is not looked at: a file that cannot be deleted does not turn the add into a
  // failure.
  if (st == 0 && deleteAfter && path) ::unlink(path);
  return st;
}

int SLconnection::AddPresentationState(_presentationStateOB* record, const char* path, int mode, bool deleteAfter,
                                       QWidget* parent) {
  SLconnectionSwitch sw(id_);
  auto* r = record;
  if (!r || !Owns(r)) return ReportInconsistent(parent, 1895);
  if (!CanModify(92)) return SLconnectionReportRecordError(this, parent, -38, record);
  if (!r->series || !Owns(r->series)) return ReportInconsistent(parent, 1904);
  if (!r->series->study || !Owns(r->series->study)) return ReportInconsistent(parent, 1907);
  if (!r->series->study->patient || !Owns(r->series->study->patient)) return ReportInconsistent(parent, 1911);
  // Runs after the same checks of the line up to the patient as in AddImage, but without linking
  // records first. The mode is passed on as it came.
  int st = DoAddPresentationState(record, path, mode, parent);
  if (st == 0 && deleteAfter && path) ::unlink(path);
  return st;
}

int SLconnection::ModifyReportFromFile(_textOB* record, const char* path, bool deleteAfter, QWidget* parent) {
  int st = ModifyReport(record, path, parent);
  if (st == 0 && deleteAfter && path) ::unlink(path);
  return st;
}

// Only the exact string "DICOM" is taken here; other formats, and a null one, are reported as -59
// with path and format, null being shown as empty text. A derived class that reads more formats
// overrides this.
int SLconnection::AddFileOfFormat(const char* format, const char* path, bool deleteAfter, QWidget* parent) {
  if (IsDicomFormat(format)) return AddDicomFile(path, deleteAfter, parent);
  return SLconnectionReportError(this, parent, -59, path ? path : "", format ? format : "");
}

int SLconnection::DoAddFile(_imageOB*, const char* path, QWidget* w) { return SLconnectionReportError(this, w, -33, path ? path : ""); }
int SLconnection::DoAddPresentationState(_presentationStateOB*, const char* path, int, QWidget* w) {
  return SLconnectionReportError(this, w, -33, path ? path : "");
}
