/*
 * Builds, reads and writes the content tree of a DICOM structured report. For reading, createNode
 * turns an item into a node of the type its value type names and lets that node read its own
 * value; readChildren repeats this down the nested content sequences. For writing, writeHeader
 * puts the attributes shared by all types and then calls the node's writeValue, while the
 * container's write adds its children as items. The name tables and the type constants must agree,
 * as they translate in both directions. Trees are freed from the root with deleteTree.
 */
#include "DCsrNode.h"

#include <cstring>
#include <new>

namespace DCdata {

namespace {

constexpr uint32_t kValueType = 0x0040A040;
constexpr uint32_t kRelationshipType = 0x0040A010;
constexpr uint32_t kConceptNameCodeSequence = 0x0040A043;
constexpr uint32_t kContinuityOfContent = 0x0040A050;
constexpr uint32_t kTextValue = 0x0040A160;
constexpr uint32_t kConceptCodeSequence = 0x0040A168;
constexpr uint32_t kMeasuredValueSequence = 0x0040A300;
constexpr uint32_t kNumericValue = 0x0040A30A;
constexpr uint32_t kMeasurementUnitsCodeSequence = 0x004008EA;
constexpr uint32_t kPersonName = 0x0040A123;
constexpr uint32_t kDate = 0x0040A121;
constexpr uint32_t kTime = 0x0040A122;
constexpr uint32_t kDateTime = 0x0040A120;
constexpr uint32_t kUid = 0x0040A124;
constexpr uint32_t kReferencedSopSequence = 0x00081199;
constexpr uint32_t kReferencedSopClassUid = 0x00081150;
constexpr uint32_t kReferencedSopInstanceUid = 0x00081155;
constexpr uint32_t kContentSequence = 0x0040A730;
constexpr uint32_t kReferencedContentItemIdentifier = 0x0040DB73;

// The position of a name is its type number, used by valueTypeName when writing and by createNode
// when reading. Moving a name without its SR_ constant would make nodes of the wrong type.
const char* const kValueTypeNames[SR_VALUE_TYPE_COUNT] = {
    "CONTAINER", "TEXT", "CODE", "NUM", "PNAME", "DATE", "TIME", "DATETIME", "UIDREF",
    "IMAGE", "WAVEFORM", "COMPOSITE", "SCOORD", "TCOORD"};

// SR_NO_RELATIONSHIP is both the number of names and the value for "none", so it has no name of
// its own.
const char* const kRelationshipNames[SR_NO_RELATIONSHIP] = {
    "CONTAINS", "HAS PROPERTIES", "INFERRED FROM", "SELECTED FROM", "HAS OBS CONTEXT",
    "HAS ACQ CONTEXT", "HAS CONCEPT MOD"};

// The element with the tag among the item's own children (never the item itself).
DCelement* child(DCrecord* item, uint32_t tag) {
  // Depth 0 keeps the search at this level, so an element of the same tag in a nested item is not
  // taken for the item's own.
  DCelement* e = DCfindElement(item, nullptr, tag, 0);
  return static_cast<DCrecord*>(e) == item ? nullptr : e;
}

// The first value's text at the item's level; null when the element or its value is absent.
const char* rawText(DCrecord* item, uint32_t tag) {
  DCelement* e = child(item, tag);
  DCvalue* v = e ? DCnthValue(e, 0) : nullptr;
  return v ? DCvalueText(v) : nullptr;
}

// The same without the value's trailing space padding.
bool paddedText(DCrecord* item, uint32_t tag, std::string* out) {
  // On false the output is left as it was, so a caller that reuses one string must look at the
  // result first.
  const char* t = rawText(item, tag);
  if (!t) return false;
  // Only trailing spaces go: "TEXT " becomes "TEXT" and then matches the name table.
  std::string s(t);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  *out = std::move(s);
  return true;
}

DCelement* firstItem(DCelement* sequence) {
  // Null is accepted so that the result of child() can be passed straight in; an absent sequence
  // and one without items both give null.
  if (!sequence) return nullptr;
  for (DCrecord* r = static_cast<DCnode*>(sequence)->children.first; r; r = r->next) {
    auto* e = static_cast<DCelement*>(r);
    if (e->kind == DC_KIND_ELEMENT && e->tag == DC_TAG_ITEM) return e;
  }
  return nullptr;
}

// A new undefined-length sequence element at the node's level.
DCelement* newSequence(DCrecord* node, uint32_t tag) {
  DCelement* seq = DCnewElement(node, tag >> 16, tag & 0xFFFF);
  if (seq) seq->length = DC_UNDEFINED_LENGTH;
  return seq;
}

// The comparison is exact, including case; -1 means that the text is not in the table.
int indexOf(const char* const* names, int count, const std::string& text) {
  for (int i = 0; i < count; ++i)
    if (text == names[i]) return i;
  return -1;
}

}  // namespace

const char* valueTypeName(int index) {
  // Null for a number outside the table; relationshipName does the same, and gives null for
  // SR_NO_RELATIONSHIP too.
  return index >= 0 && index < SR_VALUE_TYPE_COUNT ? kValueTypeNames[index] : nullptr;
}

const char* relationshipName(int index) {
  return index >= 0 && index < SR_NO_RELATIONSHIP ? kRelationshipNames[index] : nullptr;
}

// ---- SrNode ----

SrNode::~SrNode() = default;

void SrNode::setRelationship(int index) {
  // A number out of range is ignored and the old value stays. SR_NO_RELATIONSHIP counts as out of
  // range, so a relationship once set cannot be removed this way.
  if (index >= 0 && index < SR_NO_RELATIONSHIP) relationship_ = index;
}

// The call names BAtree because this method hides the inherited one of the same name.
bool SrNode::appendChild(SrNode* node) { return node && BAtree::appendChild(node, true); }

void SrNode::deleteTree() { destroyTree(); }

// The casts rely on the tree holding SrNode objects, which the parameter type of appendChild
// keeps.
SrNode* SrNode::firstChild() const { return static_cast<SrNode*>(getFirstChild()); }
SrNode* SrNode::nextSibling() const { return static_cast<SrNode*>(getNext()); }

// The default refuses the text; node types that can hold one override it and return true.
bool SrNode::setTextValue(const char*) { return false; }

int SrNode::writeHeader(DCrecord* node) const {
  if (!node) return DC_BAD_RECORD;
  int st = DCaddText(node, kValueType, valueTypeName(valueType_));
  if (st != DC_OK) return st;
  // A node without a relationship, such as the root, gets no relationship type element.
  if (relationship_ != SR_NO_RELATIONSHIP) {
    st = DCaddText(node, kRelationshipType, relationshipName(relationship_));
    if (st != DC_OK) return st;
  }
  // The concept name is optional, but without both code and scheme it is not written.
  if (conceptName_.codeValue() && conceptName_.codingSchemeDesignator()) {
    st = conceptName_.writeSequence(node, kConceptNameCodeSequence);
    if (st != DC_OK) return st;
  }
  // Virtual call: the type's own value follows the shared attributes.
  return writeValue(node);
}

// Writes the node alone; SrContainerNode overrides this to add the children.
int SrNode::write(DCrecord* node) const { return writeHeader(node); }

int SrNode::readValue(DCrecord*) { return DC_OK; }
// Fails by default, so a node type has to supply its own writeValue before it can be written,
// while reading without a readValue of its own succeeds.
int SrNode::writeValue(DCrecord*) const { return DC_BAD_RECORD; }

// Adds a node for each item, depth first. The first item that cannot be read ends the whole read
// with its status; nodes made before it stay attached, and whoever owns the root has to free them.
int SrNode::readChildren(DCelement* contentSequence) {
  if (!contentSequence) return DC_BAD_RECORD;
  for (DCrecord* r = static_cast<DCnode*>(contentSequence)->children.first; r; r = r->next) {
    auto* item = static_cast<DCelement*>(r);
    if (item->kind != DC_KIND_ELEMENT || item->tag != DC_TAG_ITEM) continue;
    // A relationship by reference points at another item of the tree and has no value of its own.
    if (!child(item, kValueType) && child(item, kReferencedContentItemIdentifier)) continue;
    SrNode* node = nullptr;
    int st = createNode(item, &node);
    if (st != DC_OK) return st;
    // Attached before its own children are read, so that an error deeper down still leaves the
    // node reachable from the root.
    appendChild(node);
    if (DCelement* nested = child(item, kContentSequence)) {
      st = node->readChildren(nested);
      if (st != DC_OK) return st;
    }
  }
  return DC_OK;
}

// Null means an unknown type or no memory. createNode has checked the type against the name table
// before, and so reports null as DC_NO_MEMORY.
SrNode* SrNode::newOfType(int type) {
  switch (type) {
    case SR_CONTAINER: return new (std::nothrow) SrContainerNode();
    case SR_TEXT: return new (std::nothrow) SrTextNode();
    case SR_CODE: return new (std::nothrow) SrCodeNode();
    case SR_NUM: return new (std::nothrow) SrNumNode();
    case SR_PNAME: return new (std::nothrow) SrPNameNode();
    case SR_DATE: return new (std::nothrow) SrDateNode();
    case SR_TIME: return new (std::nothrow) SrTimeNode();
    case SR_DATETIME: return new (std::nothrow) SrDateTimeNode();
    case SR_UIDREF: return new (std::nothrow) SrUIDRefNode();
    case SR_IMAGE: return new (std::nothrow) SrImageNode();
    case SR_WAVEFORM: return new (std::nothrow) SrWaveformNode();
    case SR_COMPOSITE: return new (std::nothrow) SrCompositeNode();
    case SR_SCOORD: return new (std::nothrow) SrSCoordNode();
    case SR_TCOORD: return new (std::nothrow) SrTCoordNode();
    default: return nullptr;
  }
}

// Makes a single node without its children. On success the caller owns it; on failure out holds
// null and nothing is left to free.
int SrNode::createNode(DCrecord* item, SrNode** out) {
  if (out) *out = nullptr;
  if (!item || !out) return DC_BAD_RECORD;
  std::string text;
  // The value type is required, and an unknown one is an error rather than a skipped item.
  if (!paddedText(item, kValueType, &text)) return DC_INVALID_ITEM;
  int type = indexOf(kValueTypeNames, SR_VALUE_TYPE_COUNT, text);
  if (type < 0) return DC_INVALID_ITEM;
  int relationship = SR_NO_RELATIONSHIP;
  // A missing relationship is accepted, but one that is present must be in the table: "CONTAINS"
  // gives its index, "contains" gives DC_INVALID_ITEM.
  if (paddedText(item, kRelationshipType, &text)) {
    relationship = indexOf(kRelationshipNames, SR_NO_RELATIONSHIP, text);
    if (relationship < 0) return DC_INVALID_ITEM;
  }
  CodedEntry name;
  if (DCelement* seq = child(item, kConceptNameCodeSequence)) {
    if (DCelement* first = firstItem(seq)) {
      // An incomplete concept name is dropped and does not fail the node. The clear is needed
      // because readItem leaves the parts it did find.
      if (name.readItem(first) != DC_OK) name.clear();
    }
  }
  SrNode* node = newOfType(type);
  if (!node) return DC_NO_MEMORY;
  node->setRelationship(relationship);
  if (name.codeValue() && name.codingSchemeDesignator()) node->setConceptName(name);
  // The type-specific part comes last; if it fails, the node is freed here, as the caller never
  // gets to see it.
  int st = node->readValue(item);
  if (st != DC_OK) {
    node->deleteTree();
    return st;
  }
  *out = node;
  return DC_OK;
}

// ---- container ----

int SrContainerNode::writeValue(DCrecord* node) const {
  return DCaddText(node, kContinuityOfContent, continuityName());
}

int SrContainerNode::readValue(DCrecord* item) {
  std::string text;
  // Exactly "CONTINUOUS" gives 1; an absent element or any other text gives 0.
  continuity_ = paddedText(item, kContinuityOfContent, &text) && text == "CONTINUOUS" ? 1 : 0;
  return DC_OK;
}

// Writes the container and, below it, the whole subtree: c->write recurses when a child is itself
// a container. Without children no content sequence is made.
int SrContainerNode::write(DCrecord* node) const {
  int st = writeHeader(node);
  if (st != DC_OK || !firstChild()) return st;
  DCelement* seq = newSequence(node, kContentSequence);
  if (!seq) return DC_NO_MEMORY;
  for (const SrNode* c = firstChild(); c; c = c->nextSibling()) {
    DCelement* item = DCnewItem(seq);
    if (!item) return DC_NO_MEMORY;
    st = c->write(item);
    // The item is closed even if its content failed, and the loop then ends; the sequence
    // delimiter after the loop is still added, and the first error is returned.
    if (!DCnewItemDelimiter(item) && st == DC_OK) st = DC_NO_MEMORY;
    if (st != DC_OK) break;
  }
  if (!DCnewSequenceDelimiter(seq) && st == DC_OK) st = DC_NO_MEMORY;
  return st;
}

// ---- TEXT ----

bool SrTextNode::setTextValue(const char* text) {
  text_ = text ? text : "";
  return true;
}
int SrTextNode::readValue(DCrecord* item) {
  // Taken without trimming, unlike the other types, so trailing spaces of the text survive a read
  // and a write.
  const char* t = rawText(item, kTextValue);
  text_ = t ? t : "";
  return DC_OK;
}
int SrTextNode::writeValue(DCrecord* node) const { return DCaddText(node, kTextValue, text_.c_str()); }

// ---- CODE ----

int SrCodeNode::readValue(DCrecord* item) {
  // An absent or empty code sequence leaves the value empty and is no error. An item without code
  // or scheme gives DC_INVALID_ITEM, which makes createNode reject the node.
  value_.clear();
  DCelement* seq = child(item, kConceptCodeSequence);
  if (!seq) return DC_OK;
  DCelement* first = firstItem(seq);
  if (!first) return DC_OK;
  return value_.readItem(first);
}
int SrCodeNode::writeValue(DCrecord* node) const {
  // A node without a code is written with its header alone.
  if (!value_.codeValue() || !value_.codingSchemeDesignator()) return DC_OK;
  return value_.writeSequence(node, kConceptCodeSequence);
}

// ---- NUM ----

int SrNumNode::readValue(DCrecord* item) {
  value_.clear();
  units_.clear();
  // The calls can be chained because firstItem accepts null. No measured value means an empty
  // number and empty units, with DC_OK.
  DCelement* measured = firstItem(child(item, kMeasuredValueSequence));
  if (!measured) return DC_OK;
  std::string text;
  if (paddedText(measured, kNumericValue, &text)) {
    // paddedText has removed trailing spaces, and this removes leading ones: " 12.5 " becomes
    // "12.5". A value of spaces alone finds no start and becomes empty.
    size_t start = text.find_first_not_of(' ');
    value_ = start == std::string::npos ? std::string() : text.substr(start);
  }
  // Units may be missing, but if an item is there its code must be complete, or the node is
  // rejected.
  if (DCelement* unitsItem = firstItem(child(measured, kMeasurementUnitsCodeSequence)))
    return units_.readItem(unitsItem);
  return DC_OK;
}
int SrNumNode::writeValue(DCrecord*) const { return DC_BAD_RECORD; }

// ---- PNAME ----

int SrPNameNode::readValue(DCrecord* item) {
  // Cleared first, so an absent element leaves an empty name and not the one from an earlier read.
  // The date and time types below do the same.
  value_.clear();
  std::string text;
  if (paddedText(item, kPersonName, &text)) value_.fromString(text.c_str());
  return DC_OK;
}
int SrPNameNode::writeValue(DCrecord* node) const {
  return DCaddText(node, kPersonName, value_.toString().c_str());
}

// ---- DATE, TIME, DATETIME ----

int SrDateNode::readValue(DCrecord* item) {
  value_.clear();
  std::string text;
  if (paddedText(item, kDate, &text)) value_.fromString(text.c_str());
  return DC_OK;
}
int SrDateNode::writeValue(DCrecord* node) const {
  // Dates and times go through their own add functions, whereas the combined date and time is
  // added as plain text.
  return DCaddDate(node, kDate, value_.toString().c_str());
}

int SrTimeNode::readValue(DCrecord* item) {
  value_.clear();
  std::string text;
  if (paddedText(item, kTime, &text)) value_.fromString(text.c_str());
  return DC_OK;
}
int SrTimeNode::writeValue(DCrecord* node) const {
  return DCaddTime(node, kTime, value_.toString().c_str());
}

int SrDateTimeNode::readValue(DCrecord* item) {
  value_.clear();
  std::string text;
  if (paddedText(item, kDateTime, &text)) value_.fromString(text.c_str());
  return DC_OK;
}
int SrDateTimeNode::writeValue(DCrecord* node) const {
  return DCaddText(node, kDateTime, value_.toString().c_str());
}

// ---- UIDREF ----

bool SrUIDRefNode::setTextValue(const char* text) {
  // Null is stored as an empty UID.
  uid_ = text ? text : "";
  return true;
}
int SrUIDRefNode::readValue(DCrecord* item) {
  std::string text;
  uid_ = paddedText(item, kUid, &text) ? text : std::string();
  return DC_OK;
}
int SrUIDRefNode::writeValue(DCrecord* node) const { return DCaddText(node, kUid, uid_.c_str()); }

// ---- IMAGE, WAVEFORM, COMPOSITE ----

bool SrCompositeNode::setTextValue(const char* text) {
  // The text of this node type is its SOP class UID; the instance UID has a setter of its own.
  sopClass_ = text ? text : "";
  return true;
}

int SrCompositeNode::readValue(DCrecord* item) {
  DCelement* ref = firstItem(child(item, kReferencedSopSequence));
  if (!ref) return DC_OK;
  std::string sopClass, sopInstance;
  // Both UIDs are taken or neither: if one is missing, the members keep what they held and the
  // result is still DC_OK.
  if (paddedText(ref, kReferencedSopClassUid, &sopClass) && paddedText(ref, kReferencedSopInstanceUid, &sopInstance)) {
    sopClass_ = sopClass;
    sopInstance_ = sopInstance;
  }
  return DC_OK;
}

// Writes a sequence with exactly one item, even when the UIDs are empty. The item is closed before
// the sequence, and both delimiters are attempted after a failed text so that the first error is
// the one returned.
int SrCompositeNode::writeValue(DCrecord* node) const {
  DCelement* seq = newSequence(node, kReferencedSopSequence);
  if (!seq) return DC_NO_MEMORY;
  DCelement* item = DCnewItem(seq);
  if (!item) return DC_NO_MEMORY;
  int st = DCaddText(item, kReferencedSopClassUid, sopClass_.c_str());
  if (st == DC_OK) st = DCaddText(item, kReferencedSopInstanceUid, sopInstance_.c_str());
  if (!DCnewItemDelimiter(item) && st == DC_OK) st = DC_NO_MEMORY;
  if (!DCnewSequenceDelimiter(seq) && st == DC_OK) st = DC_NO_MEMORY;
  return st;
}

}  // namespace DCdata
