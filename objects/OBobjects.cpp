/*
 * Creates, links, names and releases reference-counted records that all begin with an OBheader.
 * DBallocRecord starts a record with one reference, OBcreateLink joins two records through the
 * member offsets in kLinks, and dropReference passes a record whose count reaches zero to
 * releaseRecord, which walks the same table to detach its neighbours and release those it owns. A
 * new record takes the connection id of the calling thread, and links join only records of equal
 * ids, so the connection must be set before records are made. The id also decides how
 * DBobjectGetKey names a record and therefore which records DBobjectIntern treats as one. The
 * memory levels, the registry and the connection ids each have their own mutex.
 */
#include "OBobjects.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "LGlog.h"
#include "OBaccess.h"
#include "OBfields.h"

namespace {

constexpr int32_t kMagic = 0x4F424844;  // "OBHD"
// Written over kMagic on release, so that dropReference refuses a record that carries it.
constexpr int32_t kFreedMagic = 0x4F424658;

// ---------------------------------------------------------------- memory tracking
struct MemoryState {
  // Guards the other members. Functions whose names end in Locked expect the caller to hold it.
  std::mutex mutex;
  // Set once the levels are decided, by the environment or by OBmemorySetLevels; until then the
  // first allocation reads the environment.
  bool envRead = false;
  // Levels: zero is off, and the code tests them only for zero or not zero.
  int check = 0, abortOnFault = 0, stats = 0, fillFreed = 0;
  // Addresses of the current records, filled and emptied only while check is on.
  std::unordered_set<const void*> live;
  // Counts by type tag, kept only while stats is on.
  std::map<int32_t, long> allocated, freed;
  long liveCount = 0;
  long faults = 0;
  bool atexitDone = false;
};

MemoryState& memory() {
  static MemoryState* m = new MemoryState;  // lives past static destruction (exit statistics)
  return *m;
}

// Reads a level from the leading digits of a variable: "2x" gives 2. Unset, empty, negative,
// non-numeric and overflowing values all give 0, which leaves the feature off.
int envLevel(const char* name) {
  const char* v = getenv(name);
  if (!v || !*v) return 0;
  int level = 0;
  auto r = std::from_chars(v, v + strlen(v), level);
  return (r.ec == std::errc() && level > 0) ? level : 0;
}

void printStatsAtExit() { OBmemoryPrintStats(stderr); }

void readEnvironmentLocked(MemoryState& m) {
  m.envRead = true;
  m.check = envLevel("ZV_LEVEL_MEMORY_CHECK");
  m.abortOnFault = envLevel("ZV_LEVEL_MEMORY_ABORT");
  m.stats = envLevel("ZV_LEVEL_MEMORY_STATS");
  m.fillFreed = envLevel("ZV_LEVEL_MEMORY_FREE");
  // The flag keeps the exit handler from being registered again when the environment is read a
  // second time, which would print the statistics twice.
  if (m.stats && !m.atexitDone) {
    m.atexitDone = true;
    atexit(printStatsAtExit);
  }
}

void* trackedAlloc(int32_t type, size_t size) {
  MemoryState& m = memory();
  // Zeroed memory is relied on: every link pointer starts as null, every text as empty, and the
  // key as blank.
  void* p = calloc(1, size);
  if (!p) return nullptr;
  std::lock_guard<std::mutex> lock(m.mutex);
  // Done here so that the levels apply from the first record on, without an explicit start-up
  // call.
  if (!m.envRead) readEnvironmentLocked(m);
  if (m.check) m.live.insert(p);
  if (m.check || m.stats) ++m.liveCount;
  if (m.stats) ++m.allocated[type];
  return p;
}

// False (with a diagnostic) when checking is on and the record is not a live one.
bool trackedKnown(const void* p, const char* fn) {
  // Looks only at the address and never reads through it, so callers run this before they touch
  // any field of the record.
  MemoryState& m = memory();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (!m.check || m.live.count(p)) return true;
  ++m.faults;
  LGdiagnostic(LG_OBJECTS, LG_LEVEL_ERROR, "%s: unknown object %p\n", fn, p);
  if (m.abortOnFault) abort();
  return false;
}

void trackedFree(OBheader* p, size_t size) {
  MemoryState& m = memory();
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.check) m.live.erase(p);
    // Records made while both levels were off were never counted, so the test for a positive count
    // keeps their release from driving it below zero.
    if ((m.check || m.stats) && m.liveCount > 0) --m.liveCount;
    // The type must be read before the fill below overwrites it.
    if (m.stats) ++m.freed[p->type];
    if (m.fillFreed) {
      memset(p, 0xDD, size);
      // The fill has just wiped the mark set by releaseRecord, so it is written again.
      p->magic = kFreedMagic;
    }
  }
  free(p);
}

// ---------------------------------------------------------------- keys, registry, connections
std::atomic<int32_t> gKeyCounter{0};
std::atomic<uint32_t> gUidSerial{708787};
std::atomic<uint32_t> gUidCounter{0};
// How much of the patient goes into keys of kind 2 connections, 1 to 3; see patientKey.
std::atomic<int> gPatientKeyMode{2};
// The same choice for kind 3 connections, as a flag: 0 means mode 1, 1 means mode 2.
std::atomic<int> gFileOpenKeyMode{0};
// Per thread, so that threads can build records for different connections at the same time.
thread_local int16_t tCurrentConnection = 0;
thread_local int tReuseConnection = 0;

// Two maps that mirror each other: byKey finds the record of a key, keyOf the key of a record.
// Both change together under the mutex. The registry holds no reference of its own, so a record
// has to be taken out before its memory goes.
struct Registry {
  std::mutex mutex;  // the critical section of the registry of record keys
  std::unordered_map<std::string, OBheader*> byKey;
  std::unordered_map<const OBheader*, std::string> keyOf;
};
Registry& registry() {
  // Never destroyed, so that records released during static destruction still find it.
  static Registry* r = new Registry;
  return *r;
}

void registryForget(const OBheader* h) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.keyOf.find(h);
  if (it == r.keyOf.end()) return;
  auto k = r.byKey.find(it->second);
  // The key's entry goes only if it still names this record. It is erased before keyOf's entry
  // because it->second supplies the key text.
  if (k != r.byKey.end() && k->second == h) r.byKey.erase(k);
  r.keyOf.erase(it);
}

// An inclusive range of connection ids; a range's index in kBlocks is the connection kind.
struct IdBlock {
  uint16_t top, bottom;
};
// The ranges do not overlap, so an id tells its kind. Those of kinds 1 to 7 have the top bit set
// and become negative when held as int16_t: 0xFBFF, the first id of kind 2, is -1025. Id 0 and
// 0x8000 to 0xE3FF belong to no kind.
constexpr IdBlock kBlocks[8] = {{0x7FFF, 0x0001}, {0xFFFF, 0xFC00}, {0xFBFF, 0xF800}, {0xF7FF, 0xF400},
                                {0xF3FF, 0xF000}, {0xEFFF, 0xEC00}, {0xEBFF, 0xE800}, {0xE7FF, 0xE400}};
std::mutex gIdMutex;
// Next id to hand out in each block, counting down from its top; a value below the block's bottom
// means the block is used up. The starting values must agree with the tops in kBlocks.
int32_t gNextId[8] = {0x7FFF, 0xFFFF, 0xFBFF, 0xF7FF, 0xF3FF, 0xEFFF, 0xEBFF, 0xE7FF};

// Stamps a key from a fixed system id, the local time to the second and a process-wide counter.
// The counter is what separates records made within the same second.
void newKey(OBheader* h) {
  OBcopyText(h->key.systemId, sizeof h->key.systemId, "NotSql");
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  char date[32];
  strftime(date, sizeof date, "%Y%m%d%H%M%S", &t);
  OBcopyText(h->key.creationDate, sizeof h->key.creationDate, date);
  h->key.counter = ++gKeyCounter;
}

// ---------------------------------------------------------------- links
#define OB_LINK(PT, CT, CS, UP, PS, DOWN, D, O) \
  {PT, CT, static_cast<int32_t>(offsetof(CS, UP)), static_cast<int32_t>(offsetof(PS, DOWN)), OBlinkDown::D, OBlinkOwner::O}
#define OB_LINK_UP(PT, CT, CS, UP, D, O) \
  {PT, CT, static_cast<int32_t>(offsetof(CS, UP)), -1, OBlinkDown::D, OBlinkOwner::O}
// Holds the place of an unused link number. Its parent type 0 makes OBlinkTypeMatches fail and
// OBcreateLink refuse it, so the offsets of -1 are never used.
#define OB_LINK_UNUSED {0, 0, -1, -1, OBlinkDown::None, OBlinkOwner::None}

// Index = link type. Types 30 to 32 are study to results, results to interpretation and interpretation
// to text, as every caller links them; the key-image-note pairs live at 36 to 38; 45 is the series to
// series-localizer link the object decoder uses (the same pair as 33).
const OBlinkInfo kLinks[] = {
    /* 0 */ OB_LINK(8, 53, _visitOB, patient, _patientOB, visits, Chain, Parent),
    /* 1 */ OB_LINK(53, 9, _studyOB, visit, _visitOB, study, Single, None),
    /* 2 */ OB_LINK(8, 9, _studyOB, patient, _patientOB, studies, Chain, Parent),
    /* 3 */ OB_LINK(9, 5, _seriesOB, study, _studyOB, series, Chain, Parent),
    /* 4 */ OB_LINK(39, 5, _seriesOB, equipment, _equipmentOB, series, Single, Child),
    /* 5 */ OB_LINK(5, 48, _imageOB, series, _seriesOB, images, Chain, Parent),
    /* 6 */ OB_LINK(5, 37, _curveOB, series, _seriesOB, curves, Chain, Parent),
    /* 7 */ OB_LINK(5, 50, _overlayOB, series, _seriesOB, overlays, Chain, Parent),
    /* 8 */ OB_LINK(5, 54, _voiLutOB, series, _seriesOB, voiLuts, Chain, Parent),
    /* 9 */ OB_LINK(5, 49, _modalityLutOB, series, _seriesOB, modalityLut, Chain, Parent),
    /* 10 */ OB_LINK(48, 37, _curveOB, image, _imageOB, curves, Chain, Parent),
    /* 11 */ OB_LINK(48, 50, _overlayOB, image, _imageOB, overlays, Chain, Parent),
    /* 12 */ OB_LINK(48, 54, _voiLutOB, image, _imageOB, voiLut, Chain, Parent),
    /* 13 */ OB_LINK(48, 49, _modalityLutOB, image, _imageOB, modalityLut, Chain, Parent),
    /* 14 */ OB_LINK(69, 48, _imageOB, importInfo, _importInfoOB, record, Single, Child),
    /* 15 */ OB_LINK(69, 50, _overlayOB, importInfo, _importInfoOB, record, Single, Child),
    /* 16 */ OB_LINK(69, 37, _curveOB, importInfo, _importInfoOB, record, Single, Child),
    /* 17 */ OB_LINK(69, 54, _voiLutOB, importInfo, _importInfoOB, record, Single, Child),
    /* 18 */ OB_LINK(69, 49, _modalityLutOB, importInfo, _importInfoOB, record, Single, Child),
    /* 19 */ OB_LINK(5, 52, _otherObjectOB, series, _seriesOB, others, Chain, Parent),
    /* 20 */ OB_LINK(69, 52, _otherObjectOB, importInfo, _importInfoOB, record, Single, Child),
    /* 21 */ OB_LINK(16, 5, _seriesOB, acqProtocol, _acqProtocolOB, series, Single, Child),
    /* 22 */ OB_LINK(25, 5, _seriesOB, frameOfRef, _frameOfRefOB, series, Single, Child),
    /* 23 */ OB_LINK(2, 48, _imageOB, lut, _lutOB, image, Single, Child),
    /* 24 */ OB_LINK(9, 7, _textOB, study, _studyOB, texts, Chain, Parent),
    /* 25 */ OB_LINK(9, 6, _studyItemOB, study, _studyOB, items, Chain, Parent),
    /* 26 */ OB_LINK(5, 32, _datalistOB, series, _seriesOB, datalists, Chain, Parent),
    /* 27 */ OB_LINK(9, 32, _datalistOB, study, _studyOB, datalists, Chain, Parent),
    /* 28 */ OB_LINK(9, 50, _overlayOB, study, _studyOB, overlays, Chain, Parent),
    /* 29 */ OB_LINK(9, 37, _curveOB, study, _studyOB, curves, Chain, Parent),
    /* 30 */ OB_LINK(9, 84, _resultsOB, study, _studyOB, results, Chain, Parent),
    /* 31 */ OB_LINK(84, 85, _interpretationOB, results, _resultsOB, interpretations, Chain, None),
    /* 32 */ OB_LINK(85, 7, _textOB, interpretation, _interpretationOB, text, Single, Child),
    /* 33 */ OB_LINK(5, 94, _seriesLocalizerOB, series, _seriesOB, localizers, Chain, Parent),
    /* 34 */ OB_LINK(69, 7, _textOB, importInfo, _importInfoOB, record, Single, Child),
    /* 35 */ OB_LINK(5, 7, _textOB, series, _seriesOB, texts, Chain, Parent),
    /* 36 */ OB_LINK(5, 90, _keyImageNoteOB, series, _seriesOB, keyImageNotes, Chain, Parent),
    /* 37 */ OB_LINK(90, 91, _referencedSopOB, note, _keyImageNoteOB, references, Chain, Parent),
    /* 38 */ OB_LINK(69, 90, _keyImageNoteOB, importInfo, _importInfoOB, record, Single, Child),
    /* 39 */ OB_LINK_UNUSED,
    /* 40 */ OB_LINK_UNUSED,
    /* 41 */ OB_LINK_UNUSED,
    /* 42 */ OB_LINK_UNUSED,
    /* 43 */ OB_LINK_UNUSED,
    /* 44 */ OB_LINK_UNUSED,
    /* 45 */ OB_LINK(5, 94, _seriesLocalizerOB, series, _seriesOB, localizers, Chain, Parent),
    {-1, -1, -1, -1, OBlinkDown::None, OBlinkOwner::None},
};
// Leaves out the closing row of -1 values: 46 links, numbered 0 to 45.
constexpr int kLinkCount = static_cast<int>(sizeof(kLinks) / sizeof(kLinks[0])) - 1;

// The link member at a byte offset, by reference so that callers can also assign it. The offset is
// only meaningful for the structure it was taken from, so the record's type must be matched
// against the table row first. Reading any linked record as an OBheader works because the header
// comes first in each record.
OBheader*& ptrAt(OBheader* record, int32_t offset) {
  return *reinterpret_cast<OBheader**>(reinterpret_cast<char*>(record) + offset);
}

// Takes a record out of its chain and joins its neighbours: with A, B, C, removing A makes B the
// head and clears B's prev. The parent's head can move only when chainOwner is set; releaseRecord
// deals with chains built by hand. The child's own pointer up to the parent is left alone.
void unlinkFromChain(OBheader* r) {
  OBheader* owner = r->chainOwner;
  if (owner && r->chainLink >= 0 && r->chainLink < kLinkCount && kLinks[r->chainLink].parentDown >= 0) {
    OBheader*& head = ptrAt(owner, kLinks[r->chainLink].parentDown);
    if (head == r) head = r->next;
  }
  if (r->prev) r->prev->next = r->next;
  if (r->next) r->next->prev = r->prev;
  r->next = r->prev = nullptr;
  r->chainOwner = nullptr;
  r->chainLink = -1;
}

void releaseRecord(OBheader* r);
int dropReference(OBheader* r, const char* fn);

// The modality sub-records of an image, held outside the link table.
template <typename Sub>
void forgetImageSub(Sub* sub, Sub* _imageOB::*member) {
  // The image's pointer is cleared only if it still names this sub-record; it may have been given
  // another since.
  if (sub->image && sub->image->*member == sub) sub->image->*member = nullptr;
  sub->image = nullptr;
}
template <typename Sub>
void releaseImageSub(_imageOB* image, Sub* _imageOB::*member) {
  Sub* sub = image->*member;
  if (!sub) return;
  // Both directions are cut before the reference is dropped, so that the sub-record's own release
  // finds no image to go back to, and a sub-record kept alive elsewhere does not point to a
  // released image.
  image->*member = nullptr;
  sub->image = nullptr;
  dropReference(&sub->header, "OBobjectFree");
}

// The single way to give up a reference. Returns OB_OK whether or not it was the last one; only
// the last one leads to releaseRecord. The address is checked against the live set before the
// header is read.
int dropReference(OBheader* r, const char* fn) {
  if (!r) return OB_ERR_NULL;
  if (!trackedKnown(r, fn)) return OB_ERR_BAD_TYPE;
  if (r->magic != kMagic || !OBkindOfType(r->type)) {
    LGdiagnostic(LG_OBJECTS, LG_LEVEL_ERROR, "%s: bad object type %d\n", fn, r->type);
    return OB_ERR_BAD_TYPE;
  }
  // releaseRecord runs with the count already at zero, so a drop that comes back to the same
  // record during its release ends here instead of releasing it twice.
  if (r->refCount <= 0) {
    LGdiagnostic(LG_OBJECTS, LG_LEVEL_ERROR, "%s: object released while being freed\n", fn);
    return OB_ERR_BAD_TYPE;
  }
  if (--r->refCount == 0) releaseRecord(r);
  return OB_OK;
}

void releaseRecord(OBheader* r) {
  // First of all, so that DBobjectIntern can no longer find the record while it is being taken
  // apart.
  registryForget(r);
  // Out of the chain it sits in; a parent whose chain starts here (also one built by hand) moves on.
  for (int i = 0; i < kLinkCount; ++i) {
    const OBlinkInfo& L = kLinks[i];
    if (L.down != OBlinkDown::Chain || !OBlinkTypeMatches(L.childType, r->type)) continue;
    OBheader* parent = ptrAt(r, L.childUp);
    // The parent's type is confirmed before its offset is used. The head is compared directly
    // because a chain built by hand has no chainOwner to lead back to it.
    if (parent && OBlinkTypeMatches(L.parentType, parent->type) && ptrAt(parent, L.parentDown) == r)
      ptrAt(parent, L.parentDown) = r->next;
  }
  // A null owner here still leaves neighbours to be joined to each other.
  if (r->chainOwner || r->next || r->prev) unlinkFromChain(r);
  // As a child: leave each parent, releasing the parents it owns.
  for (int i = 0; i < kLinkCount; ++i) {
    const OBlinkInfo& L = kLinks[i];
    if (L.childUp < 0 || !OBlinkTypeMatches(L.childType, r->type)) continue;
    OBheader*& up = ptrAt(r, L.childUp);
    OBheader* parent = up;
    if (!parent) continue;
    // Cleared before the parent is dropped, so that a nested release of the parent cannot come
    // back through this record.
    up = nullptr;
    if (!OBlinkTypeMatches(L.parentType, parent->type)) continue;
    // Several children may share such a parent, for example series with one equipment, and its
    // single pointer names the child linked last. It is cleared only if that child is this record.
    if (L.down == OBlinkDown::Single && ptrAt(parent, L.parentDown) == r) ptrAt(parent, L.parentDown) = nullptr;
    if (L.owner == OBlinkOwner::Child) dropReference(parent, "OBobjectFree");
  }
  // As a parent: let go of the children, releasing those it owns.
  for (int i = 0; i < kLinkCount; ++i) {
    const OBlinkInfo& L = kLinks[i];
    if (L.parentDown < 0 || !OBlinkTypeMatches(L.parentType, r->type)) continue;
    OBheader*& down = ptrAt(r, L.parentDown);
    if (!down) continue;
    if (L.down == OBlinkDown::Chain) {
      OBheader* c = down;
      // The head is cleared and each child fully detached before its reference is dropped. A child
      // with further references then lives on alone, with no pointer back into the released
      // parent.
      down = nullptr;
      while (c) {
        // Read before the drop, which may free the child.
        OBheader* next = c->next;
        c->next = c->prev = nullptr;
        c->chainOwner = nullptr;
        c->chainLink = -1;
        if (OBlinkTypeMatches(L.childType, c->type) && ptrAt(c, L.childUp) == r) ptrAt(c, L.childUp) = nullptr;
        // Links with no owner only detach: releasing results leaves its interpretations alive,
        // while releasing a study drops its series, which in turn drop their images.
        if (L.owner == OBlinkOwner::Parent) dropReference(c, "OBobjectFree");
        c = next;
      }
    } else if (L.down == OBlinkDown::Single) {
      OBheader* c = down;
      if (!OBlinkTypeMatches(L.childType, c->type)) continue;
      down = nullptr;
      if (ptrAt(c, L.childUp) == r) ptrAt(c, L.childUp) = nullptr;
      if (L.owner == OBlinkOwner::Parent) dropReference(c, "OBobjectFree");
    }
  }
  // Sub-records held outside the link table.
  switch (r->type) {
    case OB_TYPE_TEXT: {
      auto* t = reinterpret_cast<_textOB*>(r);
      if (_privateDataOB* pd = t->privateData) {
        // A text owns its private data. Cutting both pointers first keeps the private data's
        // release from reaching back into this text.
        t->privateData = nullptr;
        if (pd->parent == r) pd->parent = nullptr;
        dropReference(&pd->header, "OBobjectFree");
      }
      break;
    }
    case OB_TYPE_PRIVATE_DATA: {
      auto* pd = reinterpret_cast<_privateDataOB*>(r);
      // Private data released on its own: the text must not keep a pointer to it.
      if (pd->parent && pd->parent->type == OB_TYPE_TEXT) {
        auto* t = reinterpret_cast<_textOB*>(pd->parent);
        if (t->privateData == pd) t->privateData = nullptr;
      }
      pd->parent = nullptr;
      break;
    }
    case OB_TYPE_IMAGE_CR: forgetImageSub(reinterpret_cast<_imageCROB*>(r), &_imageOB::cr); break;
    case OB_TYPE_IMAGE_CT: forgetImageSub(reinterpret_cast<_imageCTOB*>(r), &_imageOB::ct); break;
    case OB_TYPE_IMAGE_MR: forgetImageSub(reinterpret_cast<_imageMROB*>(r), &_imageOB::mr); break;
    case OB_TYPE_IMAGE_NM: forgetImageSub(reinterpret_cast<_imageNMOB*>(r), &_imageOB::nm); break;
    case OB_TYPE_IMPORT_INFO: {
      auto* info = reinterpret_cast<_importInfoOB*>(r);
      // Allocated with strdup by OBimportInfoSetFileName and owned by this record.
      free(info->fileName);
      info->fileName = nullptr;
      break;
    }
    default:
      if (OBisImageType(r->type)) {
        auto* image = reinterpret_cast<_imageOB*>(r);
        releaseImageSub(image, &_imageOB::cr);
        releaseImageSub(image, &_imageOB::ct);
        releaseImageSub(image, &_imageOB::mr);
        releaseImageSub(image, &_imageOB::nm);
      }
      break;
  }
  // Needs the type tag to find the list members, so it comes before the memory is filled or freed.
  OBfieldsFreeLists(r);
  const OBkindInfo* k = OBkindOfType(r->type);
  r->magic = kFreedMagic;
  trackedFree(r, k ? k->size : sizeof(OBheader));
}

// Release with a type check: a record of the wrong type is refused and keeps its references. The
// lookup comes first because reading h->type needs a live record.
int freeOfType(void* record, bool (*accepts)(int32_t), const char* fn) {
  auto* h = static_cast<OBheader*>(record);
  if (!h) return OB_ERR_NULL;
  if (!trackedKnown(h, fn)) return OB_ERR_BAD_TYPE;
  if (!accepts(h->type)) {
    LGdiagnostic(LG_OBJECTS, LG_LEVEL_ERROR, "%s: bad object type %d\n", fn, h->type);
    return OB_ERR_BAD_TYPE;
  }
  return dropReference(h, fn);
}

// The kind part of a natural key. Null means the kind has none, and DBobjectGetKey then falls back
// to the record's own key.
const char* kindWord(int32_t type) {
  switch (type) {
    case OB_TYPE_PATIENT: return "PA";
    case OB_TYPE_STUDY: return "ST";
    case OB_TYPE_SERIES: return "SE";
    case OB_TYPE_RESULTS: return "RT";
    case OB_TYPE_INTERPRETATION: return "IN";
    case OB_TYPE_KEY_IMAGE_NOTE: return "KI";
    case OB_TYPE_TEXT: return "TE";
    default: return OBisImageType(type) ? "IM" : nullptr;
  }
}

// Changes only a to z and leaves other bytes as they are, so patient keys ignore case for plain
// ASCII letters only. Null gives an empty string.
std::string upper(const char* s) {
  std::string out(s ? s : "");
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string patientKey(const _patientOB* p, int mode) {
  std::string key = upper(p->patientId);
  if (mode >= 2) key.append(".").append(upper(p->familyName));
  if (mode >= 3) key.append(".").append(upper(p->firstName));
  return key;
}

// The natural key of a record of a local connection: empty when it has none.
std::string naturalKey(const OBheader* h, int patientMode) {
  switch (h->type) {
    case OB_TYPE_PATIENT: {
      const auto* p = reinterpret_cast<const _patientOB*>(h);
      return p->patientId[0] || p->familyName[0] ? patientKey(p, patientMode) : std::string();
    }
    case OB_TYPE_STUDY: {
      const auto* s = reinterpret_cast<const _studyOB*>(h);
      // The second UID stands in when the study has no studyInstanceUid.
      return s->studyInstanceUid[0] ? s->studyInstanceUid : s->instanceUid;
    }
    case OB_TYPE_SERIES: return reinterpret_cast<const _seriesOB*>(h)->seriesInstanceUid;
    case OB_TYPE_RESULTS: return reinterpret_cast<const _resultsOB*>(h)->instanceUid;
    case OB_TYPE_INTERPRETATION: return reinterpret_cast<const _interpretationOB*>(h)->instanceUid;
    case OB_TYPE_KEY_IMAGE_NOTE: return reinterpret_cast<const _keyImageNoteOB*>(h)->instanceUid;
    case OB_TYPE_TEXT: return reinterpret_cast<const _textOB*>(h)->instanceUid;
    default:
      if (OBisImageType(h->type)) return reinterpret_cast<const _imageOB*>(h)->instanceUid;
      return {};
  }
}

// The copy comes from malloc, so whoever receives a key releases it with free, as DBobjectIntern
// does.
char* dupString(const std::string& s) { return strdup(s.c_str()); }

// System id, creation date and counter joined by dots. Null while the key is blank, as it is after
// DBallocRecord alone.
char* ownKeyText(const OBheader* h) {
  if (!h->key.systemId[0]) return nullptr;
  std::string text(h->key.systemId);
  text.append(".").append(h->key.creationDate).append(".").append(std::to_string(h->key.counter));
  return dupString(text);
}

}  // namespace

// ---------------------------------------------------------------- allocation
void* DBallocRecord(int32_t type) {
  // For an image subtype this answers the image kind, so the record has the image structure's size
  // but keeps the type tag it was asked for.
  const OBkindInfo* k = OBkindOfType(type);
  if (!k) return nullptr;
  auto* h = static_cast<OBheader*>(trackedAlloc(type, k->size));
  if (!h) return nullptr;
  h->type = type;
  h->connectionId = tCurrentConnection;
  // This reference belongs to the caller, until a link with an owner takes it over.
  h->refCount = 1;
  // Zero is a valid link number, so "in no chain" has to be written explicitly over the zeroed
  // memory.
  h->chainLink = -1;
  h->magic = kMagic;
  return h;
}

_patientOB* DBallocPatient() { return static_cast<_patientOB*>(DBallocRecord(OB_TYPE_PATIENT)); }
_studyOB* DBallocStudy() { return static_cast<_studyOB*>(DBallocRecord(OB_TYPE_STUDY)); }
_seriesOB* DBallocSeries() { return static_cast<_seriesOB*>(DBallocRecord(OB_TYPE_SERIES)); }
_imageOB* DBallocImage() { return static_cast<_imageOB*>(DBallocRecord(OB_TYPE_IMAGE)); }
_textOB* DBallocText() { return static_cast<_textOB*>(DBallocRecord(OB_TYPE_TEXT)); }
_resultsOB* DBallocResults() { return static_cast<_resultsOB*>(DBallocRecord(OB_TYPE_RESULTS)); }
_interpretationOB* DBallocInterpretation() { return static_cast<_interpretationOB*>(DBallocRecord(OB_TYPE_INTERPRETATION)); }
_importInfoOB* DBallocImportInfo() { return static_cast<_importInfoOB*>(DBallocRecord(OB_TYPE_IMPORT_INFO)); }

// DBallocRecord plus a fresh key, so the record has an own key text from the start.
void* DBcreateRecord(int32_t type) {
  auto* h = static_cast<OBheader*>(DBallocRecord(type));
  if (h) newKey(h);
  return h;
}

_imageOB* DBcreateImage() { return static_cast<_imageOB*>(DBcreateRecord(OB_TYPE_IMAGE)); }
_importInfoOB* DBcreateImportInfo() { return static_cast<_importInfoOB*>(DBcreateRecord(OB_TYPE_IMPORT_INFO)); }
_seriesOB* DBcreateSeries() { return static_cast<_seriesOB*>(DBcreateRecord(OB_TYPE_SERIES)); }
_studyOB* DBcreateStudy() { return static_cast<_studyOB*>(DBcreateRecord(OB_TYPE_STUDY)); }
_patientOB* DBcreatePatient() { return static_cast<_patientOB*>(DBcreateRecord(OB_TYPE_PATIENT)); }
_textOB* DBcreateText() { return static_cast<_textOB*>(DBcreateRecord(OB_TYPE_TEXT)); }
_privateDataOB* DBcreatePrivateData() { return static_cast<_privateDataOB*>(DBcreateRecord(OB_TYPE_PRIVATE_DATA)); }
_interpretationOB* DBcreateInterpretation() { return static_cast<_interpretationOB*>(DBcreateRecord(OB_TYPE_INTERPRETATION)); }
_resultsOB* DBcreateResults() { return static_cast<_resultsOB*>(DBcreateRecord(OB_TYPE_RESULTS)); }
_datalistOB* DBcreateDatalist() { return static_cast<_datalistOB*>(DBcreateRecord(OB_TYPE_DATALIST)); }
_lutOB* DBcreateLut() { return static_cast<_lutOB*>(DBcreateRecord(OB_TYPE_LUT)); }
_modalityLutOB* DBcreateModalityLut() { return static_cast<_modalityLutOB*>(DBcreateRecord(OB_TYPE_MODALITY_LUT)); }
_voiLutOB* DBcreateVoiLut() { return static_cast<_voiLutOB*>(DBcreateRecord(OB_TYPE_VOI_LUT)); }
_overlayOB* DBcreateOverlayMultiple() { return static_cast<_overlayOB*>(DBcreateRecord(OB_TYPE_OVERLAY_MULTIPLE)); }
_seriesLocalizerOB* DBcreateSeriesLocalizer() { return static_cast<_seriesLocalizerOB*>(DBcreateRecord(OB_TYPE_SERIES_LOCALIZER)); }
_keyImageNoteOB* DBcreateKeyImageNote() { return static_cast<_keyImageNoteOB*>(DBcreateRecord(OB_TYPE_KEY_IMAGE_NOTE)); }
_referencedSopOB* DBcreateReferencedSop() { return static_cast<_referencedSopOB*>(DBcreateRecord(OB_TYPE_REFERENCED_SOP)); }
_otherObjectOB* DBcreateOtherObject() { return static_cast<_otherObjectOB*>(DBcreateRecord(OB_TYPE_OTHER_OBJECT)); }
_equipmentOB* DBcreateEquipment() { return static_cast<_equipmentOB*>(DBcreateRecord(OB_TYPE_EQUIPMENT)); }

// ---------------------------------------------------------------- references and release
int DBaddRef(void* record) {
  auto* h = static_cast<OBheader*>(record);
  if (!h) return OB_ERR_NULL;
  if (!trackedKnown(h, "DBaddRef")) return OB_ERR_BAD_TYPE;
  // On success the result is the new count, not OB_OK.
  return ++h->refCount;
}

int OBobjectFree(void* record) { return dropReference(static_cast<OBheader*>(record), "OBobjectFree"); }

// Defines a release function for one type test. TEST sees the record's type tag as t, and the
// function's own name goes into the diagnostics.
#define OB_FREE_OF(NAME, TEST)                                                     \
  int NAME(void* record) {                                                         \
    return freeOfType(record, [](int32_t t) -> bool { return TEST; }, #NAME);      \
  }
OB_FREE_OF(OBpatientFree, t == OB_TYPE_PATIENT)
OB_FREE_OF(OBstudyFree, t == OB_TYPE_STUDY)
OB_FREE_OF(OBseriesFree, t == OB_TYPE_SERIES)
OB_FREE_OF(OBimageFree, OBisImageType(t))
OB_FREE_OF(OBtextFree, t == OB_TYPE_TEXT)
OB_FREE_OF(OBkeyImageNoteFree, t == OB_TYPE_KEY_IMAGE_NOTE)
OB_FREE_OF(OBotherObjectFree, t == OB_TYPE_OTHER_OBJECT)
OB_FREE_OF(OBpresentationStateFree, t == OB_TYPE_OTHER_OBJECT)
OB_FREE_OF(OBinterpretationFree, t == OB_TYPE_INTERPRETATION)
OB_FREE_OF(OBresultsFree, t == OB_TYPE_RESULTS)
OB_FREE_OF(OBimportInfoFree, t == OB_TYPE_IMPORT_INFO)
OB_FREE_OF(OBvoiLutFree, t == OB_TYPE_VOI_LUT)
OB_FREE_OF(OBacqProtocolFree, t == OB_TYPE_ACQ_PROTOCOL)
OB_FREE_OF(OBframeOfRefFree, t == OB_TYPE_FRAME_OF_REF)
OB_FREE_OF(OBequipmentFree, t == OB_TYPE_EQUIPMENT)
OB_FREE_OF(OBdatalistFree, t == OB_TYPE_DATALIST)
OB_FREE_OF(DBfreeText, t == OB_TYPE_TEXT)
OB_FREE_OF(DBfreePrivateData, t == OB_TYPE_PRIVATE_DATA)
OB_FREE_OF(DBfreeInterpretation, t == OB_TYPE_INTERPRETATION)
OB_FREE_OF(DBfreeResults, t == OB_TYPE_RESULTS)
OB_FREE_OF(DBfreeStudy, t == OB_TYPE_STUDY)
OB_FREE_OF(DBfreePatient, t == OB_TYPE_PATIENT)
OB_FREE_OF(DBfreeImportInfo, t == OB_TYPE_IMPORT_INFO)
OB_FREE_OF(DBfreeLut, t == OB_TYPE_LUT)
OB_FREE_OF(DBfreeSeriesLocalizer, t == OB_TYPE_SERIES_LOCALIZER)

int DBfreeList(void* chain) {
  auto* h = static_cast<OBheader*>(chain);
  int result = OB_OK;
  while (h) {
    // Must be read first, since the unlinking clears it and the release may free the record.
    OBheader* next = h->next;
    // Taken out of the chain first, so that a record kept alive elsewhere does not keep its old
    // neighbours.
    unlinkFromChain(h);
    int r = OBobjectFree(h);
    if (r != OB_OK && result == OB_OK) result = r;
    h = next;
  }
  return result;
}

// Counts from the given record onward, so only a chain's head gives its full length; null gives 0.
int DBlistCount(const void* chain) {
  int n = 0;
  for (auto* h = static_cast<const OBheader*>(chain); h; h = h->next) ++n;
  return n;
}

// ---------------------------------------------------------------- links
const OBlinkInfo* OBlinkTable(size_t* count) {
  if (count) *count = static_cast<size_t>(kLinkCount);
  return kLinks;
}

// Tells whether a record of this type may stand where the table names tableType. It is one-sided:
// a table entry for images accepts each image type, and one for overlays also accepts overlay
// multiples, but not the reverse. The first test rules out unused rows and the closing one.
bool OBlinkTypeMatches(int32_t tableType, int32_t type) {
  if (tableType <= 0) return false;
  if (tableType == type) return true;
  if (tableType == OB_TYPE_OVERLAY && type == OB_TYPE_OVERLAY_MULTIPLE) return true;
  if (tableType == OB_TYPE_IMAGE && OBisImageType(type)) return true;
  return false;
}

// The lowest matching number wins: series to series localizer gives 33, not 45, though both rows
// join the same pair.
int OBlinkTypeOf(int32_t parentType, int32_t childType) {
  for (int i = 0; i < kLinkCount; ++i)
    if (OBlinkTypeMatches(kLinks[i].parentType, parentType) && OBlinkTypeMatches(kLinks[i].childType, childType)) return i;
  return -1;
}

// Joins two records without raising either count: where the link has an owner, the owning side
// takes over the reference the caller held. To keep or share the owned record, call DBaddRef
// first. All refusals come before any change to the records.
int OBcreateLink(int linkType, void* parentRecord, void* childRecord) {
  auto* parent = static_cast<OBheader*>(parentRecord);
  auto* child = static_cast<OBheader*>(childRecord);
  if (!parent || !child || linkType < 0 || linkType >= kLinkCount || kLinks[linkType].parentType <= 0) {
    LGdiagnostic(LG_OBJECTS, LG_LEVEL_ERROR, "OBcreateLink: bad link %d\n", linkType);
    return OB_ERR_BAD_TYPE;
  }
  const OBlinkInfo& L = kLinks[linkType];
  if (!OBlinkTypeMatches(L.parentType, parent->type) || !OBlinkTypeMatches(L.childType, child->type)) {
    LGdiagnostic(LG_OBJECTS, LG_LEVEL_ERROR, "OBcreateLink: link %d does not join types %d and %d\n",
                 linkType, parent->type, child->type);
    return OB_ERR_LINK_PAIR;
  }
  if (parent->connectionId != child->connectionId) {
    LGdiagnostic(LG_OBJECTS, LG_LEVEL_ERROR, "OBcreateLink: records of different connections\n");
    return OB_ERR_LINK_CONNECTION;
  }
  if (L.down == OBlinkDown::Chain) {
    // A child already in this parent's chain is not appended again; only its up pointer and
    // foreign key are refreshed.
    if (child->chainOwner != parent) {
      OBheader*& head = ptrAt(parent, L.parentDown);
      // The header has one pair of neighbour pointers, so a record can sit in one chain at a time.
      // An overlay in an image's chain is refused by a series or study until it is taken out.
      if (child->chainOwner) return OB_ERR_LINK_CHAINED;
      bool already = false;
      if (child->next || child->prev) {
        // Appended to the parent's chain by hand before the link: adopt it; any other chain is refused.
        for (OBheader* c = head; c && !already; c = c->next) already = c == child;
        if (!already) return OB_ERR_LINK_CHAINED;
      }
      if (!already && !head) {
        head = child;
      } else if (!already) {
        // Appending at the end keeps the order of linking, at the cost of walking the chain each
        // time.
        OBheader* tail = head;
        while (tail->next) tail = tail->next;
        tail->next = child;
        child->prev = tail;
      }
      child->chainOwner = parent;
      child->chainLink = linkType;
    }
  } else if (L.down == OBlinkDown::Single) {
    // Replaces whichever child was there; that child's own pointer up stays as it was.
    ptrAt(parent, L.parentDown) = child;
  }
  // Saved before it is overwritten, as the reference behind it may have to be dropped.
  OBheader* previous = ptrAt(child, L.childUp);
  ptrAt(child, L.childUp) = parent;
  // A child that owned another record of this kind lets it go: only one sits behind the pointer.
  if (previous && previous != parent && L.owner == OBlinkOwner::Child && OBlinkTypeMatches(L.parentType, previous->type)) {
    // Moving a series to another equipment, for example: the old equipment must stop naming the
    // series before it is dropped. Linking to the same parent again drops nothing.
    if (L.down == OBlinkDown::Single && ptrAt(previous, L.parentDown) == child) ptrAt(previous, L.parentDown) = nullptr;
    dropReference(previous, "OBcreateLink");
  }
  // A copy of the parent's key as it is now; later changes to that key do not follow. The child
  // has one foreign key, so the last link made decides it.
  child->foreignKey = parent->key;
  return OB_OK;
}

// ---------------------------------------------------------------- keys and registry
char* DBobjectGetKey(const void* record) {
  auto* h = static_cast<const OBheader*>(record);
  if (!h) return nullptr;
  int kind = DBconnectionKind(h->connectionId);
  const char* word = kindWord(h->type);
  if ((kind == 2 || kind == 3) && word) {
    int mode = kind == 2 ? gPatientKeyMode.load() : (gFileOpenKeyMode.load() ? 2 : 1);
    std::string natural = naturalKey(h, mode);
    // No fallback to the own key here: a record without identifying content has no key and cannot
    // be interned.
    if (natural.empty()) return nullptr;
    int n = -static_cast<int>(h->connectionId);
    std::string text(kind == 2 ? "DICOMDIR." : "FILE.");
    text.append(std::to_string(n)).append(".").append(word).append(".").append(natural);
    return dupString(text);
  }
  return ownKeyText(h);
}

// Returns the one registered record for a key. If another record already holds it, that one is
// returned with an added reference, and the caller still owns the reference to the record passed
// in. Otherwise the given record is registered and returned with its count unchanged. Null when it
// has no key.
void* DBobjectIntern(void* record) {
  auto* h = static_cast<OBheader*>(record);
  if (!h) return nullptr;
  char* key = DBobjectGetKey(h);
  if (!key) return nullptr;
  // The type goes in front so that equal key texts of different kinds stay apart. All image types
  // share one tag and so meet in the same entry.
  std::string full = std::to_string(OBisImageType(h->type) ? OB_TYPE_IMAGE : h->type);
  full.append(":").append(key);
  free(key);
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.byKey.find(full);
  if (it != r.byKey.end()) {
    if (it->second != h) ++it->second->refCount;
    return it->second;
  }
  // The record was interned before under another key, for example before its fields or the key
  // mode changed; the old entry goes so that it is found under the new key only.
  auto old = r.keyOf.find(h);
  if (old != r.keyOf.end()) {
    r.byKey.erase(old->second);
    r.keyOf.erase(old);
  }
  r.byKey.emplace(full, h);
  r.keyOf.emplace(h, full);
  return h;
}

char* DBgetObjectId(const void* record) {
  auto* h = static_cast<const OBheader*>(record);
  return h ? ownKeyText(h) : nullptr;
}
char* DBgetTextId(const void* record) {
  auto* h = static_cast<const OBheader*>(record);
  return h && h->type == OB_TYPE_TEXT ? ownKeyText(h) : nullptr;
}
// Presentation states carry the other-object tag, so any record with that tag is answered.
char* DBgetPresentationStateId(const void* record) {
  auto* h = static_cast<const OBheader*>(record);
  return h && h->type == OB_TYPE_OTHER_OBJECT ? ownKeyText(h) : nullptr;
}

// Values outside 1 to 3 select mode 2. Records already interned keep their registered key until
// they are interned again.
void DBsetPatientKeyMode(int mode) { gPatientKeyMode = (mode >= 1 && mode <= 3) ? mode : 2; }
int DBgetPatientKeyMode() { return gPatientKeyMode; }
void DBsetFileOpenPatientKeyMode(int flag) { gFileOpenKeyMode = flag ? 1 : 0; }
int DBgetFileOpenPatientKeyMode() { return gFileOpenKeyMode; }

// ---------------------------------------------------------------- connections
int DBallocConnectionId(int kind, uint16_t* id) {
  if (kind < 0 || kind >= 8 || !id) return OB_ERR_NULL;
  std::lock_guard<std::mutex> lock(gIdMutex);
  if (gNextId[kind] < kBlocks[kind].bottom) return OB_ERR_NULL;
  *id = static_cast<uint16_t>(gNextId[kind]--);
  return OB_OK;
}

int DBconnectionKind(int32_t connectionId) {
  // Only the low 16 bits count, so a sign-extended id and its unsigned form give the same kind:
  // -1025 and 0xFBFF are both kind 2.
  uint16_t id = static_cast<uint16_t>(connectionId & 0xFFFF);
  for (int k = 0; k < 8; ++k)
    if (id <= kBlocks[k].top && id >= kBlocks[k].bottom) return k;
  return -1;
}

// Affects records made later on this thread. Returns the previous id so that the caller can put it
// back.
int16_t DBsetCurrentConnection(int32_t connectionId) {
  int16_t previous = tCurrentConnection;
  tCurrentConnection = static_cast<int16_t>(connectionId & 0xFFFF);
  return previous;
}
int16_t DBcurrentConnection() { return tCurrentConnection; }

// Starts every block again at its top, so ids handed out before will be given out again.
void DBresetConnectionIds() {
  std::lock_guard<std::mutex> lock(gIdMutex);
  for (int k = 0; k < 8; ++k) gNextId[k] = kBlocks[k].top;
}

// ---------------------------------------------------------------- UIDs
const char* DBcreateUID() {
  // One buffer per thread: the next call on the same thread overwrites the result, so copy it to
  // keep it. It holds the 64 characters a DICOM UID may have plus the terminator; with a ten-digit
  // time and the largest 32-bit numbers the text takes 58.
  thread_local char buffer[65];
  unsigned long long now = static_cast<unsigned long long>(time(nullptr));
  // Process id and time separate processes and runs; the atomic counter separates UIDs made within
  // one second, also across threads.
  snprintf(buffer, sizeof buffer, "1.2.999.7.41.9.%u.%u.%llu.%u", gUidSerial.load(),
           static_cast<unsigned>(getpid()), now, ++gUidCounter);
  return buffer;
}
void DBsetUIDSerial(uint32_t serial) { gUidSerial = serial; }

void OBsetReuseConnection(int flag) { tReuseConnection = flag ? 1 : 0; }
int OBgetReuseConnection() { return tReuseConnection; }

// Stores a copy of the path; null clears the name. The copy is made before the old name is freed,
// so the old one survives a failed allocation and the record's own current name may be passed in.
int OBimportInfoSetFileName(void* importInfo, const char* path) {
  auto* h = static_cast<OBheader*>(importInfo);
  if (!h || h->type != OB_TYPE_IMPORT_INFO) return OB_ERR_BAD_TYPE;
  auto* info = reinterpret_cast<_importInfoOB*>(h);
  char* copy = nullptr;
  if (path) {
    copy = strdup(path);
    if (!copy) return OB_ERR_NO_MEMORY;
  }
  free(info->fileName);
  info->fileName = copy;
  return OB_OK;
}

// ---------------------------------------------------------------- memory tracking
void OBmemoryReadEnvironment() {
  MemoryState& m = memory();
  std::lock_guard<std::mutex> lock(m.mutex);
  // Replaces levels set earlier through OBmemorySetLevels.
  readEnvironmentLocked(m);
}

void OBmemorySetLevels(int check, int abortOnFault, int stats, int fillFreed) {
  MemoryState& m = memory();
  std::lock_guard<std::mutex> lock(m.mutex);
  // Keeps the first allocation from replacing these levels with those of the environment.
  m.envRead = true;
  if (check && !m.check) m.liveCount = 0;  // only records made from now on are known
  m.check = check;
  m.abortOnFault = abortOnFault;
  m.stats = stats;
  m.fillFreed = fillFreed;
  // With checking off, releases no longer remove addresses, so a kept set would grow stale and
  // later accept records that are gone.
  if (!check) m.live.clear();
}

// Each output pointer may be null when that level is not wanted.
void OBmemoryLevels(int* check, int* abortOnFault, int* stats, int* fillFreed) {
  MemoryState& m = memory();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (check) *check = m.check;
  if (abortOnFault) *abortOnFault = m.abortOnFault;
  if (stats) *stats = m.stats;
  if (fillFreed) *fillFreed = m.fillFreed;
}

// Covers only records made while check or stats was on.
long OBmemoryLiveCount() {
  MemoryState& m = memory();
  std::lock_guard<std::mutex> lock(m.mutex);
  return m.liveCount;
}

long OBmemoryFaultCount() {
  MemoryState& m = memory();
  std::lock_guard<std::mutex> lock(m.mutex);
  return m.faults;
}

void OBmemoryPrintStats(FILE* out) {
  MemoryState& m = memory();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (!out) return;
  fprintf(out, "OBmemory: %ld records alive\n", m.liveCount);
  // In ascending order of type tag. A type appears only if an allocation of it was counted; a
  // missing entry in freed counts as 0.
  for (const auto& [type, n] : m.allocated) {
    auto f = m.freed.find(type);
    fprintf(out, "OBmemory: type %d: %ld allocated, %ld freed\n", type, n, f == m.freed.end() ? 0L : f->second);
  }
}
