/*
 * Turns a key image note record into a DICOM Key Object Selection document.
 * IOmakeKeyObjectDocument copies the note's fields into a KeyObjectSelectionDocument and sorts its
 * references into a tree of studies, series and instances. The document's write then uses that
 * tree twice: once for the nested evidence sequence, and once for the content tree, where each
 * instance becomes a child of a container node. The content tree is temporary and is freed before
 * write returns. Writing stops at the first error and leaves in the record what was already added.
 */
#include "DCkeyObject.h"

#include <cstring>
#include <new>

#include "DCdictionary.h"
#include "DCsrNode.h"
#include "IOobjectEncoder.h"
#include "OBaccess.h"
#include "OBrecords.h"
#include "OButil.h"

namespace DCdata {

namespace {

constexpr uint32_t kInstanceNumber = 0x00200013;
constexpr uint32_t kContentDate = 0x00080023;
constexpr uint32_t kContentTime = 0x00080033;
constexpr uint32_t kObservationDateTime = 0x0040A032;
constexpr uint32_t kEvidenceSequence = 0x0040A375;
constexpr uint32_t kStudyInstanceUid = 0x0020000D;
constexpr uint32_t kReferencedSeriesSequence = 0x00081115;
constexpr uint32_t kSeriesInstanceUid = 0x0020000E;
constexpr uint32_t kRetrieveAeTitle = 0x00080054;
constexpr uint32_t kFileSetId = 0x00880130;
constexpr uint32_t kFileSetUid = 0x00880140;
constexpr uint32_t kReferencedSopSequence = 0x00081199;
constexpr uint32_t kReferencedSopClassUid = 0x00081150;
constexpr uint32_t kReferencedSopInstanceUid = 0x00081155;

// The caller has to close the sequence with DCnewSequenceDelimiter once its items are written,
// since the length is left undefined.
DCelement* newSequence(DCrecord* node, uint32_t tag) {
  DCelement* seq = DCnewElement(node, tag >> 16, tag & 0xFFFF);
  if (seq) seq->length = DC_UNDEFINED_LENGTH;
  return seq;
}

// The first child of a node whose text matches, else a new child appended (null out of memory).
template <class Node>
Node* findOrAdd(BAtree* parent, const char* uid, const char* (Node::*key)() const) {
  // A null UID is treated as an empty one, so all references without a UID share a single node at
  // their level.
  const char* wanted = uid ? uid : "";
  for (BAtree* c = parent->getFirstChild(); c; c = c->getNext()) {
    auto* n = static_cast<Node*>(c);
    // The comparison is exact and the search linear over the siblings. Two references with the
    // same study UID thus end in one Study node, and nodes keep the order in which their UIDs
    // first came.
    if (std::strcmp((n->*key)(), wanted) == 0) return n;
  }
  Node* n = new (std::nothrow) Node(wanted);
  if (!n) return nullptr;
  // The node keeps its creation reference; it lives until its tree is destroyed.
  if (!parent->appendChild(n, true)) {
    // A node that was not taken into the tree has no other owner, so it is freed here.
    delete n;
    return nullptr;
  }
  return n;
}

}  // namespace

// ---- referenced instances ----

bool SOPinstRef::Instance::isImage() const { return DCisImageStorage(sopClass_.c_str()) != 0; }
bool SOPinstRef::Instance::isWaveform() const { return DCisWaveformStorage(sopClass_.c_str()) != 0; }

// Writes one item with the class and instance UIDs. The delimiter is attempted even when a text
// failed, and the first error is the one returned.
int SOPinstRef::Instance::write(DCelement* sequence) const {
  DCelement* item = DCnewItem(sequence);
  if (!item) return DC_NO_MEMORY;
  int st = DCaddText(item, kReferencedSopClassUid, sopClass_.c_str());
  if (st == DC_OK) st = DCaddText(item, kReferencedSopInstanceUid, sopInstance_.c_str());
  if (!DCnewItemDelimiter(item) && st == DC_OK) st = DC_NO_MEMORY;
  return st;
}

// The returned node belongs to the tree; callers must not delete it. The same goes for
// findOrAddSeries and findOrAddStudy.
SOPinstRef::Instance* SOPinstRef::Series::findOrAddInstance(const char* uid) {
  return findOrAdd<Instance>(this, uid, &Instance::sopInstanceUid);
}

int SOPinstRef::Series::write(DCelement* sequence) const {
  DCelement* item = DCnewItem(sequence);
  if (!item) return DC_NO_MEMORY;
  int st = DCaddText(item, kSeriesInstanceUid, uid_.c_str());
  // The retrieve title and the two file-set fields are optional and are skipped when empty, unlike
  // the series UID.
  if (st == DC_OK && !retrieveAeTitle.empty()) st = DCaddText(item, kRetrieveAeTitle, retrieveAeTitle.c_str());
  if (st == DC_OK && !fileSetId.empty()) st = DCaddText(item, kFileSetId, fileSetId.c_str());
  if (st == DC_OK && !fileSetUid.empty()) st = DCaddText(item, kFileSetUid, fileSetUid.c_str());
  // A series without instances gets no inner sequence at all, rather than an empty one.
  if (st == DC_OK && firstInstance()) {
    DCelement* seq = newSequence(item, kReferencedSopSequence);
    if (!seq) return DC_NO_MEMORY;
    for (const Instance* i = firstInstance(); i && st == DC_OK; i = i->next()) st = i->write(seq);
    // The inner sequence is closed before the item that holds it; swapping the two delimiters
    // would break the nesting.
    if (!DCnewSequenceDelimiter(seq) && st == DC_OK) st = DC_NO_MEMORY;
  }
  if (st != DC_OK) return st;
  return DCnewItemDelimiter(item) ? DC_OK : DC_NO_MEMORY;
}

SOPinstRef::Series* SOPinstRef::Study::findOrAddSeries(const char* uid) {
  return findOrAdd<Series>(this, uid, &Series::seriesInstanceUid);
}

// Same pattern as Series::write, one level up: the study UID, then one item per series inside its
// own sequence.
int SOPinstRef::Study::write(DCelement* sequence) const {
  DCelement* item = DCnewItem(sequence);
  if (!item) return DC_NO_MEMORY;
  int st = DCaddText(item, kStudyInstanceUid, uid_.c_str());
  if (st == DC_OK && firstSeries()) {
    DCelement* seq = newSequence(item, kReferencedSeriesSequence);
    if (!seq) return DC_NO_MEMORY;
    for (const Series* s = firstSeries(); s && st == DC_OK; s = s->next()) st = s->write(seq);
    if (!DCnewSequenceDelimiter(seq) && st == DC_OK) st = DC_NO_MEMORY;
  }
  if (st != DC_OK) return st;
  return DCnewItemDelimiter(item) ? DC_OK : DC_NO_MEMORY;
}

SOPinstRef::SOPinstRef() : root_(new BAtree()) {}

SOPinstRef::~SOPinstRef() {
  // Destroying from the root takes the studies, series and instances with it, so pointers handed
  // out by the findOrAdd methods end here.
  if (root_) root_->destroyTree();
}

SOPinstRef::Study* SOPinstRef::findOrAddStudy(const char* uid) {
  return findOrAdd<Study>(root_, uid, &Study::studyInstanceUid);
}

SOPinstRef::Study* SOPinstRef::firstStudy() const { return static_cast<Study*>(root_->getFirstChild()); }

// The root itself stays, because firstStudy and findOrAddStudy use it without a null test.
// Pointers to studies, series or instances obtained earlier must not be used afterwards.
void SOPinstRef::reset() { root_->deleteChildren(); }

// An empty tree gives DC_OK and writes no item, so the evidence sequence around it is then empty.
int SOPinstRef::write(DCelement* sequence) const {
  if (!sequence) return DC_BAD_RECORD;
  int st = DC_OK;
  for (const Study* s = firstStudy(); s && st == DC_OK; s = s->next()) st = s->write(sequence);
  return st;
}

// ---- the document ----

KeyObjectSelectionDocument::~KeyObjectSelectionDocument() = default;

// Writes the document in three steps: the plain attributes, the evidence sequence, and the content
// tree. Dates and times that are not valid are left out without an error.
int KeyObjectSelectionDocument::write(DCrecord* node) const {
  if (!node) return DC_BAD_RECORD;
  int st = DC_OK;
  // A negative number means that none is set; 0 is written.
  if (instanceNumber_ >= 0) st = DCaddInt(node, kInstanceNumber, instanceNumber_);
  if (st == DC_OK && contentDate_.isValid()) st = DCaddDate(node, kContentDate, contentDate_.toString().c_str());
  if (st == DC_OK && contentTime_.isValid()) st = DCaddTime(node, kContentTime, contentTime_.toString().c_str());
  if (st == DC_OK && observation_.isValid())
    st = DCaddText(node, kObservationDateTime, observation_.toString().c_str());
  if (st != DC_OK) return st;

  DCelement* evidence = newSequence(node, kEvidenceSequence);
  if (!evidence) return DC_NO_MEMORY;
  st = references_.write(evidence);
  if (!DCnewSequenceDelimiter(evidence) && st == DC_OK) st = DC_NO_MEMORY;
  if (st != DC_OK) return st;

  // The root is a container without a relationship, since it has no parent. Its children follow in
  // a fixed order: observer type and name, description, then the referenced instances.
  auto* root = new (std::nothrow) SrContainerNode();
  if (!root) return DC_NO_MEMORY;
  root->setConceptName(titleEntry(titleIndex_));
  root->setContinuity(0);
  // Each child is appended at once so that deleting the root frees whatever was built.
  auto add = [&](SrNode* child, int relationship, const CodedEntryBase* conceptName) {
    // A null child is a failed allocation; returning false makes ok false, which stops all later
    // steps and ends in DC_NO_MEMORY.
    if (!child) return false;
    child->setRelationship(relationship);
    if (conceptName) child->setConceptName(*conceptName);
    root->appendChild(child);
    return true;
  };
  bool ok = true;
  // Without an observer name neither the observer type nor the name item is written.
  if (!observer_.toString().empty()) {
    auto* type = new (std::nothrow) SrCodeNode();
    if ((ok = add(type, SR_HAS_OBS_CONTEXT, &codedConstant(CODE_OBSERVER_TYPE))))
      type->setValue(codedConstant(CODE_PERSON));
    // Nothing is allocated once ok is false, as add would not be called to take the new node over.
    auto* name = ok ? new (std::nothrow) SrPNameNode() : nullptr;
    if (ok && (ok = add(name, SR_HAS_OBS_CONTEXT, &codedConstant(CODE_PERSON_OBSERVER_NAME))))
      name->setValue(observer_);
  }
  if (ok && !description_.empty()) {
    auto* text = new (std::nothrow) SrTextNode();
    if ((ok = add(text, SR_CONTAINS, &codedConstant(CODE_KEY_OBJECT_DESCRIPTION))))
      text->setTextValue(description_.c_str());
  }
  for (const SOPinstRef::Study* s = references_.firstStudy(); ok && s; s = s->next())
    for (const SOPinstRef::Series* se = s->firstSeries(); ok && se; se = se->next())
      for (const SOPinstRef::Instance* i = se->firstInstance(); ok && i; i = i->next()) {
        // The SOP class decides the node type, with the plain composite node for classes that are
        // neither image nor waveform.
        SrCompositeNode* ref = i->isImage()      ? new (std::nothrow) SrImageNode()
                               : i->isWaveform() ? static_cast<SrCompositeNode*>(new (std::nothrow) SrWaveformNode())
                                                 : new (std::nothrow) SrCompositeNode();
        if ((ok = add(ref, SR_CONTAINS, nullptr))) {
          // For these nodes setTextValue stores the SOP class UID, not a displayed text.
          ref->setTextValue(i->sopClassUid());
          ref->setReferencedSopInstance(i->sopInstanceUid());
        }
      }
  // The root writes its attributes straight into the record, not into an item; its children go
  // into a content sequence.
  st = ok ? root->write(node) : DC_NO_MEMORY;
  // Runs on success and failure alike. Past the allocation of the root there must be no return
  // before this line, or the tree would leak.
  root->deleteTree();
  return st;
}

}  // namespace DCdata

// ---- the builder ----

int IOkeyObjectTitleIndex(const char* reason) {
  // The numbers are offsets for titleEntry, not table rows: "FOR_SURGERY" gives 3, which
  // titleEntry adds to CODE_OF_INTEREST. A null or unlisted reason gives 0; the match is exact and
  // case-sensitive.
  static const struct { const char* text; int index; } kReasons[] = {
      {"QNZV_TAG", 0}, {"OF_INTEREST", 0}, {"REJ_QUALITY_REASONS", 1}, {"FOR_REFERRING_PROVIDER", 2},
      {"FOR_SURGERY", 3}, {"FOR_TEACHING", 4}, {"FOR_CONFERENCE", 5}, {"FOR_THERAPY", 6},
      {"FOR_PATIENT", 7}, {"FOR_PEER_REVIEW", 8}, {"QUALITY_ISSUE", 10}};
  if (!reason) return 0;
  for (const auto& r : kReasons)
    if (std::strcmp(reason, r.text) == 0) return r.index;
  return 0;
}

namespace {

constexpr int32_t kNoteContentDate = 0x1A000;
constexpr int32_t kNoteContentTime = 0x1A001;
constexpr int32_t kNoteReason = 0x1A002;
constexpr int32_t kNoteObservationDate = 0x1A003;
constexpr int32_t kNoteObservationTime = 0x1A004;
constexpr int32_t kNoteObserverName = 0x1A005;
constexpr int32_t kNoteInstanceNumber = 0x2842;
constexpr int32_t kNoteDescription = 0xE808;

// A text field of the note; a field the record does not hold reads as absent.
bool noteText(const _keyImageNoteOB* note, int32_t id, char* buffer, size_t size) {
  // Emptied first, so the buffer is a terminated string even if the field cannot be read. The size
  // must be at least 1.
  buffer[0] = '\0';
  return OBrecordGetText(note, id, buffer, size) == OB_OK;
}

bool recordDate(const char* text, BAdate* out) {
  int day, month, year;
  if (OBdateParse(text, &day, &month, &year) != 0) return false;
  // The parser delivers day, month, year, while BAdate takes year, month, day. A date that set
  // refuses also gives false.
  return out->set(year, month, day);
}

bool recordTime(const char* text, BAtime* out) {
  // Seconds start at -1, so a parser that leaves them unset passes -1 on to set.
  int hours, minutes, seconds = -1;
  if (OBtimeParse(text, &hours, &minutes, &seconds) != 0) return false;
  return out->set(hours, minutes, seconds);
}

}  // namespace

// Returns 0 when everything was written. A null argument, a record of another type or a failed
// document write gives -1; otherwise the two results of writing the SOP class and instance UIDs
// are combined with a bitwise or, which is 0 when both are.
int IOmakeKeyObjectDocument(_keyImageNoteOB* note, DCcontext* context) {
  if (!note || !context || note->header.type != OB_TYPE_KEY_IMAGE_NOTE) return -1;
  int classResult = IOputConstantText(context, 0x00080016, "1.2.840.10008.5.1.4.1.1.88.59");
  int instanceResult = IOputText(note, 0x2000, context, 0x00080018, IO_REPLACE);

  DCdata::KeyObjectSelectionDocument doc;
  // One buffer serves all the fields in turn, so each text has to be used up before the next
  // noteText call overwrites it.
  char text[1024];
  doc.setTitleIndex(noteText(note, kNoteReason, text, sizeof text) ? IOkeyObjectTitleIndex(text) : 0);
  BAdate date;
  BAtime time;
  if (noteText(note, kNoteContentDate, text, sizeof text) && recordDate(text, &date)) doc.setContentDate(date);
  if (noteText(note, kNoteContentTime, text, sizeof text) && recordTime(text, &time)) doc.setContentTime(time);
  // Stays out of the document unless the record holds the field.
  int32_t number = -1;
  if (OBrecordGet(note, kNoteInstanceNumber, &number) == OB_OK) doc.setInstanceNumber(number);
  if (noteText(note, kNoteDescription, text, sizeof text)) doc.setDescription(text);
  if (noteText(note, kNoteObserverName, text, sizeof text)) doc.setObserverName(DCdataVrPN(text));
  BAdate obsDate;
  BAtime obsTime;
  // Date and time are needed together: if either is absent or does not parse, no observation time
  // is set. The order of the four tests matters, because the time is read into the buffer that
  // held the date.
  if (noteText(note, kNoteObservationDate, text, sizeof text) && recordDate(text, &obsDate) &&
      noteText(note, kNoteObservationTime, text, sizeof text) && recordTime(text, &obsTime)) {
    BAdateTime observation(obsDate, obsTime);
    if (observation.isValid()) doc.setObservationDateTime(observation);
  }

  // When one of the UIDs could not be written the references are left out, but the rest of the
  // document still goes into the record.
  if (classResult == 0 && instanceResult == 0) {
    DCdata::SOPinstRef& refs = doc.referencedInstances();
    for (OBheader* h = reinterpret_cast<OBheader*>(note->references); h; h = h->next) {
      // The list may hold records of other types; the cast below is right for this type alone.
      if (h->type != OB_TYPE_REFERENCED_SOP) continue;
      auto* ref = reinterpret_cast<_referencedSopOB*>(h);
      DCdata::SOPinstRef::Study* study = refs.findOrAddStudy(ref->studyInstanceUid);
      DCdata::SOPinstRef::Series* series = study ? study->findOrAddSeries(ref->seriesInstanceUid) : nullptr;
      DCdata::SOPinstRef::Instance* instance = series ? series->findOrAddInstance(ref->referencedSopInstanceUid) : nullptr;
      // An instance listed twice has one node, and the class UID of the later entry replaces the
      // earlier one.
      if (instance) instance->setSopClassUid(ref->referencedSopClassUid);
    }
  }
  if (doc.write(context) != DC_OK) return -1;
  return classResult | instanceResult;
}
