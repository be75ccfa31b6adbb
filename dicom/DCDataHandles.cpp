// Handle classes over the DC library's records.
#include "DCDataHandles.h"

#include "DCdataset.h"
#include "DCdump.h"
#include "DCread.h"
#include "DCwrite.h"

#include <cstring>

namespace {

// These three turn a generic record into its concrete type, or give null when the record is null
// or of another kind. A static_cast checks nothing at run time, so the kind test is what makes the
// cast valid.
DCelement* asElement(DCrecord* r) { return r && r->kind == DC_KIND_ELEMENT ? static_cast<DCelement*>(r) : nullptr; }
DCvalue* asValue(DCrecord* r) {
  // Accepts a range of kinds, so the value kinds must stay contiguous, from DC_KIND_VALUE to
  // DC_KIND_DEFERRED. A new kind numbered between them would be treated as a DCvalue.
  return r && r->kind >= DC_KIND_VALUE && r->kind <= DC_KIND_DEFERRED ? static_cast<DCvalue*>(r) : nullptr;
}
DCcontext* asContext(DCrecord* r) {
  return r && r->kind == DC_KIND_CONTEXT ? static_cast<DCcontext*>(r) : nullptr;
}

}  // namespace

// ---- DCDataCore ----

int64_t DCDataCore::fileOffset() const {
  // Zero stands for an empty handle and for a record that is neither an element nor a value, so
  // callers cannot tell these from a real offset of zero.
  if (!record_) return 0;
  if (record_->kind == DC_KIND_ELEMENT) return static_cast<DCelement*>(record_)->fileOffset;
  if (DCvalue* v = asValue(record_)) return v->fileOffset;
  return 0;
}

// ---- DCDataValue ----

DCDataValue::DCDataValue(DCvalue* value) : DCDataCore(value) {}

// Only the pointer changes. The value attached before is not freed, and the handle takes no
// ownership of the new one.
DCDataValue& DCDataValue::attach(DCvalue* value) {
  record_ = value;
  return *this;
}

DCvalue* DCDataValue::value() const { return asValue(record_); }

int DCDataValue::setInt(int32_t v) { return DCvalueSetInt(value(), v); }
// Date, time and text share one library call and differ only in the kind passed along.
int DCDataValue::setDate(const char* t) { return DCvalueSetText(value(), t, DC_VALUE_DATE); }
int DCDataValue::setTime(const char* t) { return DCvalueSetText(value(), t, DC_VALUE_TIME); }
int DCDataValue::setText(const char* t) { return DCvalueSetText(value(), t, DC_VALUE_TEXT); }
int DCDataValue::setDouble(double v) { return DCvalueSetDouble(value(), v); }
int DCDataValue::setBytes(const void* b, int64_t n) { return DCvalueSetBytes(value(), b, n); }

// A null array or a count of zero or less returns DC_OK and leaves the value as it was; this is
// tested first, so it holds even for an empty handle. Otherwise the value must belong to an
// element.
int DCDataValue::setUShortValues(const uint16_t* values, int count) {
  if (!values || count <= 0) return DC_OK;
  DCvalue* v = value();
  if (!v || !asElement(v->parent)) return DC_BAD_RECORD;
  return DCvalueSetUS(v, values, count);
}

// The same rules as for setUShortValues, with 32-bit numbers.
int DCDataValue::setIntValues(const uint32_t* values, int count) {
  if (!values || count <= 0) return DC_OK;
  DCvalue* v = value();
  if (!v || !asElement(v->parent)) return DC_BAD_RECORD;
  return DCvalueSetUL(v, values, count);
}

int32_t DCDataValue::getInt() const { return DCvalueGetInt(value()); }
const char* DCDataValue::getText() const { return DCvalueText(value()); }
const char* DCDataValue::text() const { return DCvalueText(value()); }
double DCDataValue::getDouble() const { return DCvalueGetDouble(value()); }

// ---- DCDataSet ----

int DCDataSet::valueCount(uint32_t tag) const { return DCgetValueCount(getNode(), tag); }
int32_t DCDataSet::getInt(uint32_t tag) const { return DCgetInt(getNode(), tag); }
int32_t DCDataSet::getIntAt(uint32_t tag, int n) const { return DCgetIntAt(getNode(), tag, n); }
double DCDataSet::getDoubleAt(uint32_t tag, int n) const { return DCgetDoubleAt(getNode(), tag, n); }
double DCDataSet::getDouble(uint32_t tag) const { return DCgetDouble(getNode(), tag); }
const char* DCDataSet::getText(uint32_t tag) const { return DCgetText(getNode(), tag); }
const char* DCDataSet::getTextAt(uint32_t tag, int n) const { return DCgetTextAt(getNode(), tag, n); }
int64_t DCDataSet::valueOffset(uint32_t tag) const { return DCgetOffset(getNode(), tag); }
int64_t DCDataSet::valueLength(uint32_t tag) const { return DCgetLength(getNode(), tag); }

int DCDataSet::addInt(uint32_t tag, int32_t v) { return DCaddInt(getNode(), tag, v); }
int DCDataSet::addDate(uint32_t tag, const char* t) { return DCaddDate(getNode(), tag, t); }
int DCDataSet::addTime(uint32_t tag, const char* t) { return DCaddTime(getNode(), tag, t); }
int DCDataSet::addText(uint32_t tag, const char* t) {
  // A plain text whatever the VR (addDate and addTime give the other kinds).
  DCrecord* node = getNode();
  // Only a context or an element is accepted as the holder, and the test comes before the lookup
  // so that nothing is created under another kind of record.
  if (!node || (node->kind != DC_KIND_CONTEXT && node->kind != DC_KIND_ELEMENT)) return DC_BAD_RECORD;
  DCelement* e = DCfindOrCreateKeep(node, tag, nullptr);
  if (!e) return DC_NO_MEMORY;
  int st = DCelementAddText(e, t);
  // Tag 0x00020010 is the DICOM Transfer Syntax UID. Once its text is stored in a context, the
  // context must be switched to that syntax too, or the two would disagree. The kind test also
  // makes the cast below valid, and the returned status remains that of the add.
  if (st == DC_OK && tag == 0x00020010 && node->kind == DC_KIND_CONTEXT && t)
    DCapplyTransferSyntax(static_cast<DCcontext*>(node), t);
  return st;
}
int DCDataSet::addDouble(uint32_t tag, double v) { return DCaddDouble(getNode(), tag, v); }
int DCDataSet::addBytes(uint32_t tag, const void* b, int64_t n) { return DCaddBytes(getNode(), tag, b, n); }
int DCDataSet::addUShorts(uint32_t tag, const uint16_t* a, int n) { return DCaddUS(getNode(), tag, a, n); }
int DCDataSet::addInts(uint32_t tag, const uint32_t* a, int n) { return DCaddUL(getNode(), tag, a, n); }

// A tag packs the group in its upper 16 bits and the element in its lower 16: 0x00020010 splits
// into 0x0002 and 0x0010.
DCelement* DCDataSet::createElement(uint32_t tag) { return DCnewElement(getNode(), tag >> 16, tag & 0xFFFF); }
DCelement* DCDataSet::addSequenceDelimiter() { return DCnewSequenceDelimiter(getNode()); }
DCelement* DCDataSet::addItem() { return DCnewItem(getNode()); }
DCelement* DCDataSet::addItemDelimiter() { return DCnewItemDelimiter(getNode()); }

DCelement* DCDataSet::findElement(DCrecord* start, uint32_t tag, int deep) const {
  return DCfindElement(getNode(), start, tag, deep);
}

int DCDataSet::encodePixelData(int mode) {
  DCrecord* node = getNode();
  if (!node) return DC_BAD_RECORD;
  return DCpreparePixelData(node, mode, 0);
}

int DCDataSet::dump(int indentation, FILE* out) const {
  DCrecord* node = getNode();
  if (!node) return DC_BAD_RECORD;
  return DCdumpToFile(node, indentation, out);
}

// ---- DCDataTag ----

DCDataTag& DCDataTag::attach(DCrecord* node) {
  record_ = node;
  return *this;
}

DCvalue* DCDataTag::nextValue(DCvalue* previous) const { return DCnextValue(asElement(record_), previous); }

// Needs both a stream and an attached element; if either is missing, the answer is DC_BAD_RECORD
// and nothing is read.
int DCDataTag::loadValue(BAstream* stream) {
  if (!stream) return DC_BAD_RECORD;
  DCelement* e = asElement(record_);
  if (!e) return DC_BAD_RECORD;
  return DCloadDeferredValues(e, stream);
}

// ---- DCDataStream ----

DCDataStream::~DCDataStream() { close(); }

DCcontext* DCDataStream::getContext() const { return asContext(record_); }

// A context still held is deleted first, so pointers into its records must not be used after this
// call. Since c starts as null, a failed creation that does not set it leaves the handle empty.
int DCDataStream::create() {
  close();
  DCcontext* c = nullptr;
  int st = DCnewContext(&c);
  record_ = c;
  return st;
}

// May be called repeatedly: without a context it returns 0 and does nothing, which lets the
// destructor run after an explicit close.
int DCDataStream::close() {
  DCcontext* c = getContext();
  if (!c) return 0;
  DCdeleteContext(&c);
  // DCdeleteContext gets the address of the local copy, so the member has to be cleared
  // separately. Left set, it would make the destructor delete the same context again.
  record_ = nullptr;
  return DC_OK;
}

int DCDataStream::setPath(const char* path) { return DCsetPath(getContext(), path); }
void DCDataStream::attachStream(BAstream* stream) { DCsetStream(getContext(), stream); }
int DCDataStream::readStream() { return DCreadStream(getContext()); }
int DCDataStream::readFile() { return DCreadFile(getContext()); }
int DCDataStream::writeStream() { return DCwriteStream(getContext()); }
int DCDataStream::writeFile() { return DCwriteFile(getContext()); }

// Fills in the DICOM file meta information of the current context. Arguments that are null, or a
// version of 0, are skipped. The statuses are combined with a bitwise or, so later steps still run
// after a failure, and the result then tells that something failed but may match no single error
// code.
int DCDataStream::writeMetaHeader(int version, const char* sopClass, const char* sopInstance,
                                  const char* transferSyntax, const char* implementationClass,
                                  const char* implementationVersion, const char* sourceAeTitle,
                                  const char* privateCreator, const char* privateInformation) {
  DCcontext* c = getContext();
  if (!c) return DC_BAD_RECORD;
  // The arguments are pairs of property and value, closed by a 0: here 0x20001 is set to 1 and
  // 0x20000 to 0. The next line replaces that 1 when the caller names a version.
  int result = DC_OK | DCsetContext(c, 0x20001, 1, 0x20000, 0, 0);
  if (version != 0) result |= DCsetContext(c, 0x20001, version, 0);
  if (sopClass) result |= DCsetContext(c, 0x20002, sopClass, 0);
  if (sopInstance) result |= DCsetContext(c, 0x20003, sopInstance, 0);
  if (transferSyntax) result |= DCsetContext(c, 0x20010, transferSyntax, 0);
  if (implementationClass) result |= DCsetContext(c, 0x20012, implementationClass, 0);
  if (implementationVersion) result |= DCsetContext(c, 0x20013, implementationVersion, 0);
  if (sourceAeTitle) result |= DCsetContext(c, 0x20016, sourceAeTitle, 0);
  // The private information pair has no context property: the elements are written directly.
  if (privateCreator && *privateCreator) {
    DCelement* e = DCfindOrCreateElement(c, 0x00020100);
    result |= e ? DCelementAddText(e, privateCreator) : DC_NO_MEMORY;
  }
  if (privateInformation && *privateInformation) {
    DCelement* e = DCfindOrCreateElement(c, 0x00020102);
    // Stored as bytes with the length from strlen, so the closing zero is not part of the value.
    result |= e ? DCelementAddBytes(e, privateInformation, static_cast<int64_t>(std::strlen(privateInformation)))
                : DC_NO_MEMORY;
  }
  // Property 9 is set last and only when the earlier steps succeeded. After a failure the function
  // returns without it, but properties and elements already written stay in the context.
  if (result != DC_OK) return result;
  return DCsetContext(c, 9, 1, 0);
}

int DCDataStream::setFileMeta() { return DCsetFileMeta(getContext()); }
int DCDataStream::applyFileMeta() { return DCapplyFileMeta(getContext()); }

// Works only with a context, while DCDataSet::dump takes whatever node it has.
int DCDataStream::dump(FILE* out) const {
  DCcontext* c = getContext();
  if (!c) return DC_BAD_RECORD;
  return DCdumpToFile(c, 0, out);
}
