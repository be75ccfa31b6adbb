/*
 * Orders, chains, links and merges the records of the selection tree, and reads or sets their
 * identifiers, dates and file names. Freshly read records enter through the intern functions: a
 * record's children are cut off, the record itself is interned by key, and the children are then
 * merged level by level under whichever record was kept. Links are made by number through
 * OBcreateLink, and generic code reaches the linked fields through offsets from the same link
 * table, so numbers and table must agree. References travel with the records, and one that finds
 * no place is released at once. The comparators share two process-wide order settings.
 */
#include "SLrecords.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "SLconnection.h"
#include "SLconnectionList.h"
#include "SLerrors.h"

namespace {

// Values 0 to 3; the setter turns anything else into 0. compareSeries loads it afresh for each
// pair, so it must stay the same while a sort runs, or the comparisons of that sort contradict
// each other.
std::atomic<int> gSeriesOrder{0};
std::atomic<bool> gStudyChrono{false};

// Folds A to Z only, independent of the locale; accented letters and other bytes pass unchanged.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
int compareNoCase(const char* a, const char* b) {
  // Null counts as an empty text, which sorts before any other.
  a = a ? a : "";
  b = b ? b : "";
  for (;; ++a, ++b) {
    char x = lowerAscii(*a), y = lowerAscii(*b);
    // Compared as unsigned bytes, so that characters above 127 come after ASCII whether or not the
    // platform's char is signed.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    if (!x) return 0;
  }
}
// Brings a comparison result to -1, 0 or 1, so that callers can negate it without overflow.
int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Rank of a record kind in the tree's order.
int rankOf(const OBheader* h) {
  // The rank also selects the case, and with it the cast, in SLcompareRecords. A number changed
  // here must change there too, or a record is read through the wrong structure.
  switch (h->type) {
    case OB_TYPE_PATIENT: return 1;
    case OB_TYPE_STUDY: return 2;
    case OB_TYPE_SERIES: return 3;
    case OB_TYPE_KEY_IMAGE_NOTE: return 5;
    case OB_TYPE_TEXT: return 6;
    case OB_TYPE_OTHER_OBJECT: return 7;
    default: return OBisImageType(h->type) ? 4 : 8;
  }
}

// A dotted number's components compared as numbers of any length.
int compareComponent(const char* a, size_t na, const char* b, size_t nb) {
  while (na > 1 && *a == '0') ++a, --na;
  while (nb > 1 && *b == '0') ++b, --nb;
  // With leading zeros gone, the number with more digits is the larger, and equal lengths compare
  // digit by digit. "007" against "12" becomes "7" against "12": one digit against two, so -1. No
  // conversion to an integer means no overflow on long components.
  if (na != nb) return na < nb ? -1 : 1;
  int c = std::memcmp(a, b, na);
  return sign(c);
}

int compareUids(const char* a, const char* b) {
  int c = SLcompareDottedNumbers(a, b);
  // Texts that tie as numbers are still told apart by their characters: "1.2" and "1.2.3" give 0
  // above because the first ends, then strcmp puts "1.2" first.
  return c ? c : sign(std::strcmp(a ? a : "", b ? b : ""));
}

int newestFirst(const char* leftDate, const char* leftTime, const char* rightDate, const char* rightTime) {
  // The arguments are swapped to turn the order round. On equal dates, left time "0930" and right
  // time "1100" compare as "1100" against "0930", which gives 1, so the later right record goes
  // first.
  int c = sign(DBdateCompare(rightDate, leftDate));
  return c ? c : compareNoCase(rightTime, leftTime);
}

int compareSeries(const _seriesOB* l, const _seriesOB* r) {
  bool lk = std::strcmp(l->modality, "KO") == 0, rk = std::strcmp(r->modality, "KO") == 0;
  // Series of modality KO go after all others whatever the order setting, and among themselves run
  // newest first.
  if (lk != rk) return lk ? 1 : -1;
  if (lk) return newestFirst(l->seriesDate, l->seriesTime, r->seriesDate, r->seriesTime);
  auto chrono = [&] {
    int c = sign(DBdateCompare(l->seriesDate, r->seriesDate));
    return c ? c : compareNoCase(l->seriesTime, r->seriesTime);
  };
  auto number = [&] { return l->seriesNumber < r->seriesNumber ? -1 : l->seriesNumber > r->seriesNumber ? 1 : 0; };
  int c = 0;
  switch (gSeriesOrder.load()) {
    // The negation covers the tie-break as well: series of the same date and time then run from
    // the highest number down.
    case 1: c = chrono(); if (!c) c = number(); return -c;
    case 2: c = number(); if (!c) c = chrono(); return c;
    case 3: c = number(); if (!c) c = chrono(); return -c;
    default: c = chrono(); if (!c) c = number(); return c;
  }
}

int comparePatients(const _patientOB* l, const _patientOB* r) {
  int c = compareNoCase(l->familyName, r->familyName);
  if (!c) c = compareNoCase(l->firstName, r->firstName);
  // The patient id separates namesakes; only patients equal in all three fields, ignoring case,
  // compare as 0.
  if (!c) c = compareNoCase(l->patientId, r->patientId);
  return c;
}

}  // namespace

// ---------------------------------------------------------------- display order
void SLsetSeriesOrder(int order) { gSeriesOrder = order >= 0 && order <= 3 ? order : 0; }
int SLseriesOrder() { return gSeriesOrder; }
void SLsetStudyOrderChrono(bool chrono) { gStudyChrono = chrono; }
bool SLstudyOrderChrono() { return gStudyChrono; }

// ---------------------------------------------------------------- ordering
int SLcompareDottedNumbers(const char* left, const char* right) {
  const char* a = left ? left : "";
  const char* b = right ? right : "";
  for (;;) {
    size_t na = std::strspn(a, "0123456789"), nb = std::strspn(b, "0123456789");
    // A text with no digits at this position ends the comparison as equal, so an empty or null
    // text ties with everything here. compareUids settles such ties.
    if (na == 0 || nb == 0) return 0;
    int c = compareComponent(a, na, b, nb);
    bool moreA = a[na] == '.', moreB = b[nb] == '.';
    // The first differing component decides: "1.2.10" against "1.2.9" passes 1 and 2 as equal,
    // then 10 against 9 gives 1. If either text stops after equal components, the result is 0.
    if (c != 0 || !moreA || !moreB) return c;
    a += na + 1;
    b += nb + 1;
  }
}

int SLcompareRecords(const OBheader* left, const OBheader* right) {
  const OBheader* l = left;
  const OBheader* r = right;
  if (l == r) return 0;
  // Null sorts before any record.
  if (!l || !r) return l ? 1 : -1;
  int rl = rankOf(l), rr = rankOf(r);
  if (rl != rr) return rl < rr ? -1 : 1;
  switch (rl) {
    case 1: return comparePatients(reinterpret_cast<const _patientOB*>(l), reinterpret_cast<const _patientOB*>(r));
    case 2: {
      auto* a = reinterpret_cast<const _studyOB*>(l);
      auto* b = reinterpret_cast<const _studyOB*>(r);
      int c = newestFirst(a->studyDate, a->studyTime, b->studyDate, b->studyTime);
      // Only this comparator follows the study setting; SLcomparePatientsThenStudies is newest
      // first in either case.
      return gStudyChrono ? -c : c;
    }
    case 3: return compareSeries(reinterpret_cast<const _seriesOB*>(l), reinterpret_cast<const _seriesOB*>(r));
    case 4: {
      auto* a = reinterpret_cast<const _imageOB*>(l);
      auto* b = reinterpret_cast<const _imageOB*>(r);
      if (a->imageNumber != b->imageNumber) return a->imageNumber < b->imageNumber ? -1 : 1;
      // Images that share a number are ordered by UID, which gives them a fixed place independent
      // of the order in which they were read.
      return compareUids(a->instanceUid, b->instanceUid);
    }
    case 5: {
      auto* a = reinterpret_cast<const _keyImageNoteOB*>(l);
      auto* b = reinterpret_cast<const _keyImageNoteOB*>(r);
      return newestFirst(a->observationDate, a->observationTime, b->observationDate, b->observationTime);
    }
    case 6: {
      auto* a = reinterpret_cast<const _textOB*>(l);
      auto* b = reinterpret_cast<const _textOB*>(r);
      bool sa = OBtextIsSR(a) != 0, sb = OBtextIsSR(b) != 0;
      // Structured reports go after the other texts and are ordered by UID, while the others run
      // newest first. The kinds must be split before the fields are compared, since each kind uses
      // different ones.
      if (sa != sb) return sa ? 1 : -1;
      if (sa) return compareUids(a->instanceUid, b->instanceUid);
      return newestFirst(a->date, a->time, b->date, b->time);
    }
    case 7:
      return compareUids(reinterpret_cast<const _otherObjectOB*>(l)->instanceUid,
                         reinterpret_cast<const _otherObjectOB*>(r)->instanceUid);
    default:
      // Kinds without a rank of their own are grouped by type code; two of the same type tie, and
      // a stable sort leaves them in their order.
      return l->type < r->type ? -1 : l->type > r->type ? 1 : 0;
  }
}

int SLcomparePatientsThenStudies(const OBheader* leftStudy, const OBheader* rightStudy) {
  auto* a = SLrecordAs<_studyOB>(leftStudy);
  auto* b = SLrecordAs<_studyOB>(rightStudy);
  if (a == b) return 0;
  if (!a || !b) return a ? 1 : -1;
  bool pa = a->patient != nullptr, pb = b->patient != nullptr;
  // Studies without a patient go first. Once both sides agree on having one, the patients can be
  // read without a further null check.
  if (pa != pb) return pa ? 1 : -1;
  if (pa) {
    int c = comparePatients(a->patient, b->patient);
    if (c) return c;
  }
  return newestFirst(a->studyDate, a->studyTime, b->studyDate, b->studyTime);
}

OBheader* SLsortChain(OBheader* head, int (*compare)(const OBheader*, const OBheader*), bool* failed) {
  if (failed) *failed = false;
  int n = DBlistCount(head);
  // An empty chain or a single record is already sorted and needs no array.
  if (n < 2) return head;
  std::vector<OBheader*> v;
  try {
    v.reserve(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    if (failed) *failed = true;
    // The chain has not been touched yet, so the caller gets its old head back and can go on using
    // it; only *failed tells this from a sorted chain.
    return head;
  }
  for (OBheader* h = head; h; h = h->next) v.push_back(h);
  // Stable, so records the comparator calls equal keep their previous order and do not jump about
  // when a list is sorted again.
  std::stable_sort(v.begin(), v.end(), [compare](OBheader* a, OBheader* b) { return compare(a, b) < 0; });
  for (size_t i = 0; i < v.size(); ++i) {
    // Both links of every record are written anew, including the null ends. The chain's owner is
    // not told of the new first record: the caller must store the returned head.
    v[i]->prev = i ? v[i - 1] : nullptr;
    v[i]->next = i + 1 < v.size() ? v[i + 1] : nullptr;
  }
  return v.front();
}

// ---------------------------------------------------------------- chains
OBheader* SLchainAppend(OBheader** head, OBheader* record, OBheader* tailHint) {
  OBheader* r = record;
  if (!head || !r) return tailHint;
  r->next = nullptr;
  // A hint is taken as the last record without a check, which spares the walk when appending in a
  // loop. It must belong to this chain and be its end, since its next link is overwritten.
  OBheader* tail = tailHint;
  if (!tail && *head) {
    tail = *head;
    while (tail->next) tail = tail->next;
  }
  if (tail) {
    tail->next = r;
    r->prev = tail;
  } else {
    r->prev = nullptr;
    *head = r;
  }
  return r;
}

void SLchainFromArray(OBheader** head, OBheader* const* array, int count) {
  if (!head) return;
  *head = nullptr;
  // The previous head is overwritten without a release, so a chain still held there must be freed
  // first.
  OBheader* tail = nullptr;
  for (int i = 0; array && i < count; ++i) {
    OBheader* r = array[i];
    if (!r) continue;
    r->prev = tail;
    r->next = nullptr;
    if (tail) tail->next = r;
    else *head = r;
    tail = r;
  }
}

void SLchainFree(OBheader** head) {
  if (!head) return;
  DBfreeList(*head);
  *head = nullptr;
}

OBheader* SLchainFindSameKey(OBheader* head, const OBheader* record) {
  if (!record) return nullptr;
  char* key = DBobjectGetKey(record);
  if (!key) return nullptr;
  OBheader* found = nullptr;
  for (OBheader* h = head; h && !found; h = h->next) {
    // The record itself may sit in the chain; it is not its own duplicate.
    if (h == record) continue;
    char* k = DBobjectGetKey(h);
    // Keys match only within one type, except that all image types count as one kind, so an image
    // is found even when the other copy carries a different image type.
    if (k && std::strcmp(k, key) == 0 && (h->type == record->type || (OBisImageType(h->type) && OBisImageType(record->type))))
      found = h;
    std::free(k);
  }
  std::free(key);
  return found;
}

bool SLchainContainsKey(OBheader* head, const OBheader* record) { return SLchainFindSameKey(head, record) != nullptr; }

OBheader** SLchildListHead(OBheader* record, int childType) {
  OBheader* h = record;
  if (!h) return nullptr;
  switch (h->type) {
    case OB_TYPE_PATIENT: return reinterpret_cast<OBheader**>(&reinterpret_cast<_patientOB*>(h)->studies);
    case OB_TYPE_SERIES: {
      auto* s = reinterpret_cast<_seriesOB*>(h);
      if (childType == OB_TYPE_TEXT) return reinterpret_cast<OBheader**>(&s->texts);
      if (childType == OB_TYPE_OTHER_OBJECT) return reinterpret_cast<OBheader**>(&s->others);
      if (childType == OB_TYPE_KEY_IMAGE_NOTE) return reinterpret_cast<OBheader**>(&s->keyImageNotes);
      // Any child type not named above gives the image list, which covers all the image types; a
      // study, by contrast, answers null for an unlisted type.
      return reinterpret_cast<OBheader**>(&s->images);
    }
    case OB_TYPE_STUDY: {
      auto* s = reinterpret_cast<_studyOB*>(h);
      if (childType == OB_TYPE_SERIES) return reinterpret_cast<OBheader**>(&s->series);
      if (childType == OB_TYPE_TEXT) return reinterpret_cast<OBheader**>(&s->texts);
      if (childType == OB_TYPE_STUDY_ITEM) return reinterpret_cast<OBheader**>(&s->items);
      return nullptr;
    }
    default: return nullptr;
  }
}

namespace {

// The (parent, child) pairs the tree links, by the tree's link numbers.
constexpr int32_t kTreePairs[][2] = {
    {8, 53},  {53, 9}, {8, 9},   {9, 5},   {39, 5},  {5, 48},  {5, 37},  {5, 50},  {5, 54},
    {5, 49},  {48, 37}, {48, 50}, {48, 54}, {48, 49}, {69, 48}, {69, 50}, {69, 37}, {69, 54},
    {69, 49}, {5, 52},  {69, 52}, {16, 5},  {25, 5},  {2, 48},  {9, 7},   {9, 6},   {5, 32},
    {9, 32},  {9, 50},  {9, 37},  {5, 90},  {90, 91}, {69, 90}, {5, 94},  {69, 7},  {5, 7},
    {-1, -1}};

// The link field at a byte offset inside the record, as a reference so that it can be assigned.
// The offset must come from the link table entry for this record's own type and must not be
// negative.
OBheader*& ptrAt(OBheader* record, int32_t offset) {
  return *reinterpret_cast<OBheader**>(reinterpret_cast<char*>(record) + offset);
}

const OBlinkInfo& linkInfo(int link) { return OBlinkTable(nullptr)[link]; }

// Takes a parent's children of one link out: each keeps the reference the parent held, for the caller.
std::vector<OBheader*> cutChildren(OBheader* parent, int link) {
  std::vector<OBheader*> out;
  const OBlinkInfo& L = linkInfo(link);
  // A parent of another type, or a link with no field on the parent's side, gives an empty list
  // and changes nothing.
  if (!parent || L.parentDown < 0 || !OBlinkTypeMatches(L.parentType, parent->type)) return out;
  OBheader*& head = ptrAt(parent, L.parentDown);
  if (L.down == OBlinkDown::Chain) {
    for (OBheader* c = head; c;) {
      // The next record is read before the links are cleared, or the walk would end after the
      // first child.
      OBheader* next = c->next;
      c->next = c->prev = nullptr;
      // Other functions here read a non-null chainOwner as "already in a chain", so it must go for
      // the child to be linked again.
      c->chainOwner = nullptr;
      c->chainLink = -1;
      if (ptrAt(c, L.childUp) == parent) ptrAt(c, L.childUp) = nullptr;
      out.push_back(c);
      c = next;
    }
  } else if (head) {
    OBheader* c = head;
    if (ptrAt(c, L.childUp) == parent) ptrAt(c, L.childUp) = nullptr;
    out.push_back(c);
  }
  // The reference points into the parent, so this empties the parent's own field. Otherwise the
  // parent would still reach children whose references have passed to the caller.
  head = nullptr;
  return out;
}

// Moves the sub-records of one link from one record to another that has none of that kind; what the
// target already has stays, and the source's are released with it.
void moveSub(int link, OBheader* from, OBheader* to) {
  // The source may stand on either side of the link. As the parent, its children move over; as the
  // child, as an image is towards its import information in link 14, the record above it is handed
  // to the target.
  const OBlinkInfo& L = linkInfo(link);
  if (OBlinkTypeMatches(L.parentType, from->type) && L.parentDown >= 0) {
    if (ptrAt(to, L.parentDown)) return;
    for (OBheader* c : cutChildren(from, link))
      if (OBcreateLink(link, to, c) != OB_OK) OBobjectFree(c);
  } else if (OBlinkTypeMatches(L.childType, from->type)) {
    if (ptrAt(to, L.childUp)) return;
    OBheader* p = ptrAt(from, L.childUp);
    if (!p) return;
    ptrAt(from, L.childUp) = nullptr;
    // A parent that points to a single child must let go of the source before it is linked to the
    // target.
    if (L.down == OBlinkDown::Single && L.parentDown >= 0 && ptrAt(p, L.parentDown) == from) ptrAt(p, L.parentDown) = nullptr;
    if (OBcreateLink(link, p, to) != OB_OK) OBobjectFree(p);
  }
}

void moveImageSubs(OBheader* from, OBheader* to) {
  for (int link : {13, 23, 12, 11, 10, 14}) moveSub(link, from, to);
}
void moveSeriesSubs(OBheader* from, OBheader* to) {
  for (int link : {4, 21, 22, 45}) moveSub(link, from, to);
}
void moveTextSubs(OBheader* from, OBheader* to) {
  auto* f = reinterpret_cast<_textOB*>(from);
  auto* t = reinterpret_cast<_textOB*>(to);
  // The block hangs on a plain pointer and not on a table link, so its back pointer is set by
  // hand. Clearing the source's pointer keeps the block from having two holders.
  if (f->privateData && !t->privateData) {
    t->privateData = f->privateData;
    f->privateData = nullptr;
    t->privateData->parent = to;
  }
}

// The link to the next level down: 2 from patient to study, 3 from study to series, 5 from series
// to image. The -1 for other types ends the descent of the merge.
int childLinkOf(int32_t type) {
  switch (type) {
    case OB_TYPE_PATIENT: return 2;
    case OB_TYPE_STUDY: return 3;
    case OB_TYPE_SERIES: return 5;
    default: return -1;
  }
}

void mergeInto(OBheader* known, OBheader* incoming);

// Merges records (each held once by the caller) into a parent's chain of one link.
void mergeChain(OBheader* parent, int link, const std::vector<OBheader*>& incoming) {
  const OBlinkInfo& L = linkInfo(link);
  for (OBheader* c : incoming) {
    // The head is read again for each record, because linking extends the chain. Two incoming
    // records with the same key therefore also meet: the first is linked, the second is merged
    // into it.
    OBheader* known = SLchainFindSameKey(ptrAt(parent, L.parentDown), c);
    if (known) {
      // What is worth keeping moves to the known record first; the release then disposes of the
      // rest of the duplicate.
      mergeInto(known, c);
      OBobjectFree(c);
    } else if (OBcreateLink(link, parent, c) != OB_OK) {
      OBobjectFree(c);
    }
  }
}

// The incoming record's children and sub-records join the known record of the same key.
void mergeInto(OBheader* known, OBheader* incoming) {
  // Only sub-records and children move; the known record's own fields stay as they are. Images
  // have no level below and end here, while a patient goes on through studies and series down to
  // images by way of mergeChain.
  if (OBisImageType(known->type)) {
    moveImageSubs(incoming, known);
    return;
  }
  if (known->type == OB_TYPE_SERIES) moveSeriesSubs(incoming, known);
  if (known->type == OB_TYPE_TEXT) moveTextSubs(incoming, known);
  int link = childLinkOf(known->type);
  if (link >= 0) mergeChain(known, link, cutChildren(incoming, link));
}

OBheader* internWith(OBheader* record, void (*merge)(OBheader*, OBheader*)) {
  OBheader* r = record;
  if (!r) return nullptr;
  int link = childLinkOf(r->type);
  std::vector<OBheader*> children;
  // Children come off before interning, so that releasing a duplicate record below cannot take
  // them with it.
  if (link >= 0) children = cutChildren(r, link);
  OBheader* known = static_cast<OBheader*>(DBobjectIntern(r));
  if (!known) {
    // The cut children belong to nobody but this function now, so a failed intern must release
    // them one by one as well as the record.
    for (OBheader* c : children) OBobjectFree(c);
    OBobjectFree(r);
    return nullptr;
  }
  if (known != r) {
    // The duplicate gives, the known record receives; this has to happen before the duplicate is
    // released.
    if (merge) merge(r, known);
    OBobjectFree(r);
  }
  // Also needed when the given record itself was kept, since its children were cut off above and
  // must be linked back.
  if (link >= 0) mergeChain(known, link, children);
  return known;
}

}  // namespace

std::vector<OBheader*> SLcutChildren(OBheader* parent, int linkType) { return cutChildren(parent, linkType); }

bool SLisTreeLinkPair(int32_t parentType, int32_t childType) {
  for (const auto& p : kTreePairs) {
    // The pair of -1 marks the end of the table; new pairs go before it.
    if (p[0] < 0) break;
    if (OBlinkTypeMatches(p[0], parentType) && OBlinkTypeMatches(p[1], childType)) return true;
  }
  return false;
}

int SLlinkRecords(OBheader* parent, OBheader* child) {
  OBheader* p = parent;
  OBheader* c = child;
  if (!p || !c) return -1;
  if (p->type == OB_TYPE_TEXT && c->type == OB_TYPE_PRIVATE_DATA) {
    auto* pd = reinterpret_cast<_privateDataOB*>(c);
    auto* t = reinterpret_cast<_textOB*>(p);
    // This pair is joined by plain pointers, outside the link table, so it is handled before the
    // pair check.
    pd->header.key = p->key;
    pd->parentType = OB_TYPE_TEXT;
    pd->parent = p;
    if (!t->privateData) t->privateData = pd;
    return 0;
  }
  if (!SLisTreeLinkPair(p->type, c->type)) return -1;
  int link = OBlinkTypeOf(p->type, c->type);
  if (link < 0) return -1;
  return OBcreateLink(link, p, c) == OB_OK ? 0 : -1;
}

void SLlinkImageInfo(_imageOB* image) {
  auto* i = image;
  if (!i) return;
  // The import information is the parent side of link 14, although it is the image that points to
  // it when this is called.
  if (i->importInfo) OBcreateLink(14, i->importInfo, i);
  for (OBheader* o = reinterpret_cast<OBheader*>(i->overlays); o; o = o->next)
    if (!o->chainOwner) OBcreateLink(11, i, o);
}
void SLlinkSeriesInfo(_seriesOB* series) {
  auto* s = series;
  if (!s) return;
  if (s->equipment) OBcreateLink(4, s->equipment, s);
  if (s->acqProtocol) OBcreateLink(21, s->acqProtocol, s);
}
void SLlinkStudyPatient(_studyOB* study) {
  auto* s = study;
  if (s && s->patient) OBcreateLink(2, s->patient, s);
}
void SLlinkTextStudy(_textOB* text) {
  auto* t = text;
  // The three functions that start here climb from a record to its patient by the pointers already
  // set, linking one level at a time and stopping at the first missing parent.
  if (!t || !t->study) return;
  OBcreateLink(24, t->study, t);
  SLlinkStudyPatient(t->study);
}
void SLlinkSeriesStudy(_seriesOB* series) {
  auto* s = series;
  if (!s || !s->study) return;
  OBcreateLink(3, s->study, s);
  SLlinkStudyPatient(s->study);
}
void SLlinkImageSeries(_imageOB* image) {
  auto* i = image;
  if (!i || !i->series) return;
  OBcreateLink(5, i->series, i);
  SLlinkSeriesStudy(i->series);
}

void SLrefChain(_seriesOB* series) {
  auto* s = series;
  if (!s) return;
  // One reference for each level present. SLreleaseImageChain gives them back by walking the same
  // pointers, so the image must still have the same series, study and patient by then.
  DBaddRef(s);
  if (s->study) {
    DBaddRef(s->study);
    if (s->study->patient) DBaddRef(s->study->patient);
  }
}
void SLrefImageChain(_imageOB* image) {
  auto* i = image;
  if (!i) return;
  DBaddRef(i);
  SLrefChain(i->series);
}

void SLreleaseImageChain(_imageOB* image) {
  auto* i = image;
  if (!i) return;
  // Read the chain first: a parent released to zero clears its children's pointers to it.
  _seriesOB* s = i->series;
  _studyOB* st = s ? s->study : nullptr;
  _patientOB* p = st ? st->patient : nullptr;
  OBobjectFree(i);
  if (s) OBobjectFree(s);
  if (st) OBobjectFree(st);
  if (p) OBobjectFree(p);
}

_imageOB* SLdropIncompleteImage(_imageOB* image) {
  auto* i = image;
  if (!i) return nullptr;
  if (i->series && i->series->study && i->series->study->patient) return i;
  // The release starts at the highest record reached, not at the image: an image with a series but
  // no study is freed from its series.
  SLfreeDecodedFamily(SLheader(i));
  return nullptr;
}

_patientOB* SLbindDecodedImage(_imageOB* image) {
  auto* i = image;
  if (!i || !i->series || !i->series->study || !i->series->study->patient) return nullptr;
  _seriesOB* s = i->series;
  _studyOB* st = s->study;
  _patientOB* p = st->patient;
  // Levels that already sit in a chain are skipped, so calling this again for the same image does
  // not link anything twice.
  if (!i->header.chainOwner) OBcreateLink(5, s, i);
  if (!s->header.chainOwner) OBcreateLink(3, st, s);
  if (!st->header.chainOwner) OBcreateLink(2, p, st);
  return p;
}

void SLfreeDecodedFamily(OBheader* record) {
  OBheader* top = record;
  if (!top) return;
  // Each test climbs one level and hands its result to the next, so their order matters: image to
  // series, series to study, study to patient. A text joins at the study. If a parent is missing,
  // the climb ends there and that record is released.
  if (OBisImageType(top->type)) {
    auto* i = reinterpret_cast<_imageOB*>(top);
    if (i->series) top = &i->series->header;
  }
  if (top->type == OB_TYPE_SERIES) {
    auto* s = reinterpret_cast<_seriesOB*>(top);
    if (s->study) top = &s->study->header;
  }
  if (top->type == OB_TYPE_TEXT) {
    auto* t = reinterpret_cast<_textOB*>(top);
    if (t->study) top = &t->study->header;
  }
  if (top->type == OB_TYPE_STUDY) {
    auto* s = reinterpret_cast<_studyOB*>(top);
    if (s->patient) top = &s->patient->header;
  }
  OBobjectFree(top);
}

// ---------------------------------------------------------------- merging
namespace {
template <class R>
R* intern(R* record, void (*merge)(OBheader*, OBheader*)) {
  return SLrecordAs<R>(internWith(SLheader(record), merge));
}
}  // namespace

// The function given is used only when another record with the key is already known; it saves the
// duplicate's sub-records before the release. Where null is passed, as for studies and patients,
// only the children that internWith cuts off are carried over.
_imageOB* SLinternImage(_imageOB* image) { return intern(image, moveImageSubs); }
_textOB* SLinternText(_textOB* text) { return intern(text, moveTextSubs); }
_otherObjectOB* SLinternOtherObject(_otherObjectOB* record) { return intern(record, nullptr); }
_interpretationOB* SLinternInterpretation(_interpretationOB* record) { return intern(record, nullptr); }
_resultsOB* SLinternResults(_resultsOB* record) { return intern(record, nullptr); }
_keyImageNoteOB* SLinternKeyImageNote(_keyImageNoteOB* record) { return intern(record, nullptr); }
_seriesOB* SLinternSeries(_seriesOB* series) { return intern(series, moveSeriesSubs); }
_studyOB* SLinternStudy(_studyOB* study) { return intern(study, nullptr); }
_patientOB* SLinternPatient(_patientOB* patient) { return intern(patient, nullptr); }

_studyOB* SLinternStudyChain(_studyOB* firstStudy) {
  auto* first = firstStudy;
  // Without a patient nothing is taken over, and the studies remain the caller's.
  if (!first || !first->patient) return nullptr;
  _patientOB* patient = first->patient;
  // The studies leave the patient, which is interned alone; then they join the kept patient.
  std::vector<OBheader*> studies;
  // The owner tells the two kinds of chain apart. A chain held by the patient is cut through the
  // link table, which also empties the patient's list; a loose one is taken apart by hand.
  if (first->header.chainOwner == &patient->header) {
    studies = cutChildren(&patient->header, 2);
  } else {
    // A chain built by hand, whose studies only point at their patient.
    for (OBheader* s = &first->header; s;) {
      OBheader* next = s->next;
      s->next = s->prev = nullptr;
      reinterpret_cast<_studyOB*>(s)->patient = nullptr;
      studies.push_back(s);
      s = next;
    }
  }
  // The caller's reference to the patient becomes its reference to the kept one.
  _patientOB* kept = SLinternPatient(patient);
  if (!kept) {
    // internWith has already released the patient, so only the studies are left to free.
    for (OBheader* s : studies) OBobjectFree(s);
    return nullptr;
  }
  mergeChain(&kept->header, 2, studies);
  // This is the kept patient's whole list, so it can include studies that were known before the
  // call.
  return kept->studies;
}

// ---------------------------------------------------------------- fields and files
namespace {

void copyCut(char* buffer, size_t size, const char* text) {
  // A null text empties the buffer; a null buffer or size 0 does nothing.
  if (!buffer || size == 0) return;
  OBcopyText(buffer, size, text ? text : "");
}

const _importInfoOB* importInfoOf(const OBheader* h) {
  if (!h) return nullptr;
  if (OBisImageType(h->type)) return reinterpret_cast<const _imageOB*>(h)->importInfo;
  switch (h->type) {
    case OB_TYPE_TEXT: return reinterpret_cast<const _textOB*>(h)->importInfo;
    case OB_TYPE_KEY_IMAGE_NOTE: return reinterpret_cast<const _keyImageNoteOB*>(h)->importInfo;
    case OB_TYPE_OTHER_OBJECT: return reinterpret_cast<const _otherObjectOB*>(h)->importInfo;
    default: return nullptr;
  }
}

int setFileOf(OBheader* h, const char* path) {
  if (!h || !path) return -1;
  _importInfoOB** slot = nullptr;
  int link = -1;
  // Each kind has its own field and its own link number for the import information; a kind without
  // such a field is refused below.
  if (OBisImageType(h->type)) slot = &reinterpret_cast<_imageOB*>(h)->importInfo, link = 14;
  else if (h->type == OB_TYPE_TEXT) slot = &reinterpret_cast<_textOB*>(h)->importInfo, link = 34;
  else if (h->type == OB_TYPE_KEY_IMAGE_NOTE) slot = &reinterpret_cast<_keyImageNoteOB*>(h)->importInfo, link = 38;
  else if (h->type == OB_TYPE_OTHER_OBJECT) slot = &reinterpret_cast<_otherObjectOB*>(h)->importInfo, link = 20;
  if (!slot) return -1;
  // Import information that exists is kept and only its file name replaced. A new one takes over
  // the record's connection id, and for a text its key too, before it is linked.
  if (!*slot) {
    _importInfoOB* info = DBallocImportInfo();
    if (!info) return SL_ERR_NO_MEMORY;
    if (h->type == OB_TYPE_TEXT) info->header.key = h->key;
    info->header.connectionId = h->connectionId;
    if (OBcreateLink(link, info, h) != OB_OK) {
      OBobjectFree(info);
      return -1;
    }
  }
  return OBimportInfoSetFileName(*slot, path) == OB_OK ? 0 : SL_ERR_NO_MEMORY;
}

int joinAndSet(OBheader* h, const char* folder, const char* name) {
  if (!folder || !name) return -1;
  std::string path(folder);
  std::string n(name);
  for (char& c : n)
    if (c == '\\') c = '/';
  // Only backslashes in the name are turned; the folder keeps its own. "img" and "a\b.dcm" give
  // "img/a/b.dcm". An empty folder adds no slash, so the name stands alone. The length limit
  // applies to the joined result.
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path += n;
  if (path.size() > 259) return -1;
  return setFileOf(h, path.c_str());
}

}  // namespace

char* SLimageFilePath(const OBheader* record, char* buffer, size_t size) {
  // Emptied first, so that every early return and every unknown connection kind leaves a valid
  // empty text.
  copyCut(buffer, size, "");
  const OBheader* h = record;
  if (!h || !buffer) return buffer;
  int kind = DBconnectionKind(h->connectionId);
  // For kind 0 the object id stands in for a file name; other positive kinds use the import
  // information. The id is allocated for the caller and must be freed after copying.
  if (kind == 0) {
    char* id = DBgetObjectId(h);
    copyCut(buffer, size, id);
    std::free(id);
  } else if (kind > 0) {
    const _importInfoOB* info = importInfoOf(h);
    if (info && info->fileName) copyCut(buffer, size, info->fileName);
  }
  return buffer;
}

char* SLobjectFileText(const OBheader* record, char* buffer, size_t size) {
  copyCut(buffer, size, "");
  const OBheader* h = record;
  if (!h || !buffer) return buffer;
  int kind = DBconnectionKind(h->connectionId);
  if (kind == 0) {
    char* id = DBgetPresentationStateId(h);
    copyCut(buffer, size, id);
    // Kind 7 alone falls back to the image's file path; any further kind leaves the buffer empty.
    std::free(id);
  } else if (kind == 7) {
    SLimageFilePath(record, buffer, size);
  }
  return buffer;
}

char* SLtextFilePath(const OBheader* text, char* buffer, size_t size) {
  copyCut(buffer, size, "");
  const OBheader* h = text;
  if (!h || !buffer || h->type != OB_TYPE_TEXT) return buffer;
  if (DBconnectionKind(h->connectionId) == 0) {
    char* id = DBgetTextId(h);
    copyCut(buffer, size, id);
    std::free(id);
  } else {
    // Here every kind but 0 reads the import information, a negative one included, unlike in
    // SLimageFilePath.
    const _importInfoOB* info = importInfoOf(h);
    if (info && info->fileName) copyCut(buffer, size, info->fileName);
  }
  return buffer;
}

int SLsetImageFilePath(OBheader* image, const char* path) { return setFileOf(image, path); }
int SLsetImageFilePath(OBheader* image, const char* folder, const char* name) { return joinAndSet(image, folder, name); }
int SLsetTextFilePath(OBheader* text, const char* path) {
  return text && text->type == OB_TYPE_TEXT ? setFileOf(text, path) : -1;
}
int SLsetTextFilePath(OBheader* text, const char* folder, const char* name) {
  return text && text->type == OB_TYPE_TEXT ? joinAndSet(text, folder, name) : -1;
}

int SLensureUIDs(_imageOB* image) {
  auto* i = image;
  if (!i) return -1;
  // Done before the parents are checked, so an image without a series or study still gets its UID
  // even though the answer is -1.
  if (!i->instanceUid[0]) OBcopyText(i->instanceUid, sizeof i->instanceUid, DBcreateUID());
  if (!i->series || !i->series->study) return -1;
  if (!i->series->seriesInstanceUid[0])
    OBcopyText(i->series->seriesInstanceUid, sizeof i->series->seriesInstanceUid, DBcreateUID());
  _studyOB* st = i->series->study;
  if (!st->studyInstanceUid[0]) {
    OBcopyText(st->studyInstanceUid, sizeof st->studyInstanceUid, DBcreateUID());
    // The study's second UID is filled only together with a new study UID and then repeats it; a
    // study that already has its UID is left alone.
    if (!st->instanceUid[0]) OBcopyText(st->instanceUid, sizeof st->instanceUid, st->studyInstanceUid);
  }
  return 0;
}

void SLdateToSortKey(const char* date, char* out) {
  if (!out) return;
  out[0] = 0;
  int d = 0, m = 0, y = 0;
  char text[32];
  if (date && OBdateParse(date, &d, &m, &y) == 0) {
    // The remainders hold each number to its column width, so the text fits in nine bytes with its
    // end mark. A date parsed as day 5, month 3, year 2021 gives "20210305", and such texts sort
    // by date as plain strings.
    std::snprintf(text, sizeof text, "%04d%02d%02d", y % 10000, m % 100, d % 100);
    std::memcpy(out, text, 9);
  }
}

int SLreloadThroughConnection(OBheader* record) {
  OBheader* h = record;
  if (!h) return SL_ERR_INCONSISTENT;
  SLconnectionList* list = SLconnectionList::GetInstance();
  SLconnection* c = list ? list->FindById(h->connectionId) : nullptr;
  if (!c) return SL_ERR_INCONSISTENT;
  c->ReloadRecord(record, 0);
  // 0 means only that a connection was found and called; it says nothing of how the reload went.
  return 0;
}

int SLconnectionCall31(OBheader* record) {
  OBheader* h = record;
  if (!h) return SL_ERR_INCONSISTENT;
  SLconnectionList* list = SLconnectionList::GetInstance();
  SLconnection* c = list ? list->FindById(h->connectionId) : nullptr;
  if (!c) return SL_ERR_INCONSISTENT;
  c->Reserved31(record);
  return 0;
}

bool SLtruthOf(int value, int) { return value != 0; }

const char* SLrecordKindName(int32_t type) {
  switch (type) {
    case OB_TYPE_PATIENT: return "PATIENT";
    case OB_TYPE_STUDY: return "STUDY";
    case OB_TYPE_SERIES: return "SERIES";
    case OB_TYPE_TEXT: return "INTERPRETATION";
    case OB_TYPE_OTHER_OBJECT: return "OTHEROBJECT";
    default: return OBisImageType(type) ? "IMAGE" : "";
  }
}
