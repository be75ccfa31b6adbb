// The DC library's dataset model: a dataset context owns its top-level elements; an element owns
// its values and, for a sequence, its item elements, which own the item's elements.
//
// Every record is a node of an intrusive doubly linked list (the owner's children or values list)
// and carries its kind. All operations are free functions on record pointers returning DC status
// codes. Nothing is locked: a context is used by one thread at a time.
//
// Building a dataset (what a reader does):
//   DCcontext* ctx; DCnewContext(&ctx); DCsetStream(ctx, stream);
//   DCelement* e = DCnewElement(ctx, 0x0010, 0x0010);   // dictionary entry and VR resolved
//   e->vr = DC_VR_PN; e->fileOffset = tagPos; e->length = len;   // as found in the stream
//   DCvalue* v = DCnewValue(e); DCvalueSetText(v, "Doe^John", DC_VALUE_TEXT);
//   v->fileOffset = valuePos;                             // the stores keep the offset
// Numbers: DCvalueSetInt / DCvalueSetDouble, then v->length = 2, 4 or 8. Bytes: DCvalueSetRaw, or
// DCvalueAdopt for a block read into memory. A value left on disk: DCnewDeferredValue(e) with
// fileOffset, length and source. Frames: DCnewProcessedValue(e) with the entries of
// DCcodecCallbackTable(). Sequences: an element with an SQ entry gets the undefined length; items
// are DCnewItem(seq), closed by DCnewItemDelimiter(item), the sequence by DCnewSequenceDelimiter(seq);
// the item's elements are created with the item as container. A (0002,0010) read at the top level
// goes to DCapplyTransferSyntax; (0028,0100) and (0028,0103) to DCupdateBitsAllocated and
// DCupdatePixelRepresentation.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "DCdictionary.h"
#include "DCstatus.h"

struct BAstream;

// ---- Record kinds, value types, marks ----
enum DCkind : int32_t {
  DC_KIND_CONTEXT = 100,
  DC_KIND_ELEMENT = 101,
  DC_KIND_VALUE = 102,
  DC_KIND_PROCESSED = 103,
  DC_KIND_DEFERRED = 104,
};

enum DCvalueType : int32_t {
  DC_VALUE_RAW = 0,
  DC_VALUE_INT = 1,
  DC_VALUE_TEXT = 2,
  DC_VALUE_DOUBLE = 3,
  DC_VALUE_EMPTY = 4,
  DC_VALUE_DATE = 6,
  DC_VALUE_TIME = 7,
  DC_VALUE_BYTES = 8,
};

constexpr uint32_t DC_NODE_MARK = 90;
constexpr uint32_t DC_LIST_MARK = 165;
constexpr int64_t DC_UNDEFINED_LENGTH = 0xFFFFFFFFLL;

constexpr uint32_t DC_BYTE_ORDER_LITTLE = 1234;
constexpr uint32_t DC_BYTE_ORDER_BIG = 4321;
constexpr uint32_t DC_BYTE_ORDER_BYTES = 1221;  // byte data that needs no swapping

// Syntax flags of a context.
constexpr uint32_t DC_SYNTAX_ENCAPSULATED = 1u << 0;
constexpr uint32_t DC_SYNTAX_RLE = 1u << 1;
constexpr uint32_t DC_SYNTAX_LOSSY = 1u << 2;
constexpr uint32_t DC_SYNTAX_LOSSLESS = 1u << 3;

constexpr uint32_t DCtag(uint32_t group, uint32_t element) { return (group << 16) | (element & 0xFFFF); }
constexpr uint32_t DC_TAG_ITEM = 0xFFFEE000u;
constexpr uint32_t DC_TAG_ITEM_DELIMITER = 0xFFFEE00Du;
constexpr uint32_t DC_TAG_SEQUENCE_DELIMITER = 0xFFFEE0DDu;
constexpr uint32_t DC_TAG_PIXEL_DATA = 0x7FE00010u;

// ---- Records ----
struct DCrecord;
struct DCcontext;

struct DClist {
  uint32_t mark;  // 165
  DCrecord* first;
  DCrecord* last;
  int32_t count;
};

// Header shared by every record.
struct DCrecord {
  uint32_t nodeMark;  // 90 while linked
  DCrecord* next;
  DCrecord* previous;
  DCrecord* parent;   // owning context or element; null for a top-level context
  int32_t kind;
};

// Common part of contexts and elements.
struct DCnode : DCrecord {
  int32_t sorted;      // 1 when the children are in tag order
  int64_t fileOffset;  // element: position of its tag in the stream
  int64_t length;      // context: stream size; element: value length (DC_UNDEFINED_LENGTH)
  DClist children;     // context: elements; sequence: items; item: the item's elements
  DCcontext* root;     // the root context (the context itself for a context), kept at creation
};

// The image description taken from a dataset: the twelve description fields of the codec layer's
// image record, in the same order.
struct DCimageDescription {
  int32_t width;
  int32_t height;
  int32_t byteOrder;
  int32_t samplesPerPixel;
  int32_t bitsAllocated;
  int32_t bitsStored;
  int32_t highBit;
  int32_t pixelRepresentation;
  int32_t compression;
  int32_t photometric;
  int32_t planarConfiguration;
  int32_t planeIndex;
};

struct DCelement;
struct DCvalue;

struct DCcontext : DCnode {
  BAstream* stream;  // counted reference
  int32_t folderSet;
  char* folder;      // with its trailing "/"
  int32_t nameSet;
  char* fileName;
  int32_t writerRevision;
  int32_t transferSyntaxSet;
  char* transferSyntax;
  int32_t sopClassSet;
  char* sopClass;
  int32_t sopInstanceSet;
  char* sopInstance;
  int32_t part10Set;
  int32_t part10;
  int32_t implementationClassSet;
  char* implementationClass;
  int32_t implementationVersionSet;
  char* implementationVersion;
  int32_t metaVersionSet;
  int32_t metaVersion;
  DCelement* lastElement;
  DCvalue* lastValue;
  uint32_t byteOrder;
  uint32_t syntaxFlags;
  int32_t explicitVr;
  int32_t bitsAllocated;
  int32_t pixelRepresentation;
  uint16_t currentGroup;
  int32_t imageDescriptionCached;
  DCimageDescription imageDescription;
  uint32_t jpegQuality;
  int64_t openItemPosition;
  int32_t privateDictionary;
  int32_t nestingDepth;
  int32_t pixelDataMode;  // reader's treatment of Pixel Data (DCsetPixelDataMode)
  // When set, each item of the top-level sequence `itemSinkTag` is handed over once it is read
  // and its elements are freed afterwards (the item stays, empty): a reader of large files that
  // needs every item once keeps one item's elements at a time. A status other than 1 stops it.
  int (*itemSink)(void* user, DCelement* item) = nullptr;
  void* itemSinkUser = nullptr;
  uint32_t itemSinkTag = 0;
};

struct DCelement : DCnode {
  uint32_t tag;
  uint16_t vr;
  DClist values;
  const DCdictEntry* entry;  // the sentinel when no dictionary knows the tag
};

struct DCvalue : DCrecord {
  int64_t fileOffset;
  int64_t length;  // bytes of the data (text: without the terminator)
  int32_t type;    // DCvalueType
  int32_t hasValue;
  int32_t integer;
  double real;
  char* data;      // owned; always followed by a 0 byte
};

// Codec hooks of processed Pixel Data values. `dataset` is the record the value belongs to (its
// root context describes the image); buffers are allocated with malloc.
using DCframeReadFn = unsigned char* (*)(DCrecord* dataset, BAstream* source, int32_t frame,
                                          int64_t count, int64_t offset);
using DCframeLengthFn = int64_t (*)(DCrecord* dataset);
using DCframeReleaseFn = void (*)(unsigned char* frame);
using DCframeEncodeFn = int (*)(DCrecord* dataset, const unsigned char* frame, BAstream* target);

struct DCprocessedValue : DCvalue {
  int32_t frame;  // from 1
  BAstream* source;
  int64_t dataOffset;
  DCframeReadFn read;
  DCframeLengthFn frameLength;
  DCframeReleaseFn release;
  DCframeEncodeFn encode;
  uint32_t dataByteOrder;  // 1234, 4321 or 1221
};

struct DCdeferredValue : DCvalue {
  BAstream* source;  // the bytes stay in this stream at fileOffset, length bytes
};

// The callback table through which processed values reach the codecs. The library fills the raw
// read, copy, length and release entries; the codec layer installs the decoders and encoders with
// DCinstallCodecCallbacks. Readers and the pixel-data preparation take the entries from here.
struct DCcodecCallbacks {
  DCframeReadFn readRaw;          // reader: null when the read is short
  DCframeReadFn copyRaw;          // writer's raw copy: the buffer even when short
  DCframeReadFn decodeJpegLossy;
  DCframeReadFn decodeJpegLossless;  // also JPEG-LS and the private lossless syntax
  DCframeReadFn decodeRle;
  DCframeLengthFn frameLength;
  DCframeReleaseFn release;
  DCframeEncodeFn encodeJpegLossy;
  DCframeEncodeFn encodeJpegLossless;
  DCframeEncodeFn encodeRle;
};
// The table in force (never null). A table never changes once published: a caller may keep the pointer
// for the length of one read.
const DCcodecCallbacks* DCcodecCallbackTable();
// Publishes a new table: the one in force with every entry that is not null in `table` replaced. Safe
// while other threads read frames; programs install their codecs once at start-up (IFstartCodecs).
void DCinstallCodecCallbacks(const DCcodecCallbacks* table);
// Back to the library's own entries only (no codecs).
void DCresetCodecCallbacks();

// ---- Contexts ----
int DCnewContext(DCcontext** out);
int DCdeleteContext(DCcontext** context);
int DCsetStream(DCcontext* context, BAstream* stream);
int DCsetPath(DCcontext* context, const char* path);
const char* DCgetFolder(const DCcontext* context);
const char* DCgetFileName(const DCcontext* context);
int DCsetPrivateDictionary(DCcontext* context, int kind);
int DCgetPrivateDictionary(const DCcontext* context);
int DCsetJpegQuality(DCcontext* context, int quality);  // the quality in force
int DCgetJpegQuality(const DCcontext* context);         // 75 without a context
int DCsetBitsAllocated(DCcontext* context, int bits);   // 0 is ignored
int DCgetBitsAllocated(const DCcontext* context);
int DCsetPixelRepresentation(DCcontext* context, int representation);
int DCgetPixelRepresentation(const DCcontext* context);
int DCsetPixelDataMode(DCcontext* context, int mode);
int DCgetPixelDataMode(const DCcontext* context);
int DCupdateBitsAllocated(DCrecord* record);
int DCupdatePixelRepresentation(DCrecord* record);

// Applies a transfer syntax UID to the context's byte order, VR mode and syntax flags, and keeps it
// as the context's transfer syntax text (unless the 0x20010 property is set). A reader calls it for
// the (0002,0010) it reads at the top level.
int DCapplyTransferSyntax(DCcontext* context, const char* uid);
// The transfer syntax in force (the property, or the one applied last); null when none.
const char* DCgetTransferSyntax(const DCcontext* context);

// Context properties: lists of (key, value) pairs ended by a 0 key.
int DCsetContext(DCcontext* context, ...);
int DCvsetContext(DCcontext* context, va_list args);
int DCgetContext(DCcontext* context, ...);
int DCvgetContext(DCcontext* context, va_list args);
// Clears the "set" mark of a meta property (0x20001, 0x20002, 0x20003, 0x20010, 0x20012,
// 0x20013), so that the next store takes effect; 9 for another key.
int DCclearContextProperty(DCcontext* context, int key);

// Element getter list: 4 first child, 5 depth-first next after *out, 6 next sibling of *out,
// 7 value after *out, 8 child after *out, 11 last child.
int DCgetElement(DCelement* element, ...);
int DCvgetElement(DCelement* element, va_list args);
// One key to the getter of a context or an element; 10 for other records.
int DCget(DCrecord* record, int key, void* out);

// ---- Elements ----
DCelement* DCnewElement(DCrecord* container, uint32_t group, uint32_t elementNumber);
DCelement* DCnewItem(DCrecord* container);
DCelement* DCnewItemDelimiter(DCrecord* container);
DCelement* DCnewSequenceDelimiter(DCrecord* container);
int DCresolveVr(DCelement* element);
// Sets the element's dictionary entry when it has none: even groups in the standard dictionary,
// then (or for odd groups) the private dictionary of the root context's kind. 1, or 25 with the
// sentinel when no dictionary knows the tag; 10 for a null element.
int DCfindDictionaryEntry(DCelement* element);
// Name of the element's dictionary entry, "Unknown Tag." when it has none.
const char* DCelementName(const DCelement* element);
// Next element with the tag after `from` (from the first child when null): siblings only
// (deep 0) or depth first inside the container's subtree (deep 1).
DCelement* DCfindElement(DCrecord* container, DCrecord* from, uint32_t tag, int deep);
DCelement* DCfindElementNumber(DCrecord* container, DCrecord* from, uint32_t elementNumber, int deep);
// The element with the tag among the container's children, created when absent; its values are
// removed (DCfindOrCreateKeep keeps them and tells whether it existed).
DCelement* DCfindOrCreateElement(DCrecord* container, uint32_t tag);
DCelement* DCfindOrCreateKeep(DCrecord* container, uint32_t tag, int* found);
int DCdeleteElement(DCrecord* container, uint32_t tag);
// Unlinks and frees one element with its values and children; 10 when it is not linked.
int DCremoveElement(DCelement* element);
int DCsortElements(DCrecord* record);
uint32_t DCelementTag(const DCrecord* record);
int DCelementVr(const DCrecord* record);
int DCvalueCount(const DCrecord* record);
DCcontext* DCrootContext(const DCrecord* record);
int DCelementHasChildren(const DCrecord* record);
int DCelementHasValues(const DCrecord* record);
// Depth-first successor (getter key 5); null at the end of the tree.
DCrecord* DCnextInTree(DCrecord* record);
// Frees every value of the element.
int DCclearValues(DCelement* element);

// ---- Values ----
DCvalue* DCnewValue(DCelement* element);
DCprocessedValue* DCnewProcessedValue(DCelement* element);
DCdeferredValue* DCnewDeferredValue(DCelement* element);
DCvalue* DCnextValue(const DCelement* element, const DCvalue* value);
// The n-th value (from 0), null when absent.
DCvalue* DCnthValue(const DCelement* element, int n);

int DCvalueClear(DCvalue* value);
int DCvalueSetInt(DCvalue* value, int32_t integer);
int DCvalueSetText(DCvalue* value, const char* text, int type);
int DCvalueSetDouble(DCvalue* value, double real);
int DCvalueSetBytes(DCvalue* value, const void* bytes, int64_t n);
// A copy of n bytes stored with the given value type (the reader's raw and OB values).
int DCvalueSetRaw(DCvalue* value, const void* bytes, int64_t n, int type);
// Takes ownership of a malloc'ed block of n + 1 bytes whose byte n is 0.
int DCvalueAdopt(DCvalue* value, char* data, int64_t n, int type);
int DCvalueSetUS(DCvalue* value, const uint16_t* array, int n);
int DCvalueSetUL(DCvalue* value, const uint32_t* array, int n);

int32_t DCvalueGetInt(const DCvalue* value);
double DCvalueGetDouble(const DCvalue* value);
const char* DCvalueText(DCvalue* value);
const char* DCvalueGetText(const DCvalue* value);  // the stored text only, null for numbers
int64_t DCvalueOffset(const DCvalue* value);
int64_t DCvalueLength(const DCvalue* value);
int DCvalueWriteBack(DCvalue* value, BAstream* stream);

// Cuts the next backslash-separated part off *cursor into a new text; *cursor becomes null after
// the last part. 4 (and *out null) when *cursor is null.
int DCsplitValue(const char** cursor, char** out);

// ---- Typed access ----
// By element: the first or n-th value (from 0), or the default when missing.
int32_t DCelementInt(const DCelement* element, int32_t def = 0);
int32_t DCelementIntAt(const DCelement* element, int n, int32_t def = 0);
double DCelementDouble(const DCelement* element, double def = 0);
double DCelementDoubleAt(const DCelement* element, int n, double def = 0);
const char* DCelementText(const DCelement* element);
const char* DCelementTextAt(const DCelement* element, int n);
int64_t DCelementOffset(const DCelement* element);
int64_t DCelementLength(const DCelement* element);

// By tag, searching nested items too.
int32_t DCgetInt(DCrecord* record, uint32_t tag, int32_t def = 0);
int32_t DCgetIntAt(DCrecord* record, uint32_t tag, int n, int32_t def = 0);
double DCgetDouble(DCrecord* record, uint32_t tag, double def = 0);
double DCgetDoubleAt(DCrecord* record, uint32_t tag, int n, double def = 0);
const char* DCgetText(DCrecord* record, uint32_t tag);
const char* DCgetTextAt(DCrecord* record, uint32_t tag, int n);
int64_t DCgetOffset(DCrecord* record, uint32_t tag);
int64_t DCgetLength(DCrecord* record, uint32_t tag);
int DCgetValueCount(DCrecord* record, uint32_t tag);

// By tag, top level (the record's own children) only.
int32_t DCgetTopInt(DCrecord* record, uint32_t tag, int32_t def = 0);
int32_t DCgetTopIntAt(DCrecord* record, uint32_t tag, int n, int32_t def = 0);
double DCgetTopDouble(DCrecord* record, uint32_t tag, double def = 0);
double DCgetTopDoubleAt(DCrecord* record, uint32_t tag, int n, double def = 0);
const char* DCgetTopText(DCrecord* record, uint32_t tag);
const char* DCgetTopTextAt(DCrecord* record, uint32_t tag, int n);
int DCgetTopValueCount(DCrecord* record, uint32_t tag);

// Append one value to an element: 1, 8 when the value cannot be created, 10 for a null element.
int DCelementAddInt(DCelement* element, int32_t integer);
int DCelementAddDate(DCelement* element, const char* text);
int DCelementAddTime(DCelement* element, const char* text);
int DCelementAddText(DCelement* element, const char* text);
int DCelementAddDouble(DCelement* element, double real);
int DCelementAddBytes(DCelement* element, const void* bytes, int64_t n);
int DCelementAddUS(DCelement* element, const uint16_t* array, int n);
int DCelementAddUL(DCelement* element, const uint32_t* array, int n);

// By tag on a container: the element is found or created (values kept), then the value appended.
// DCaddText stores a date text for DA, a time text for TM, a text otherwise; (0002,0010) stored on
// a context also applies the transfer syntax.
int DCaddInt(DCrecord* container, uint32_t tag, int32_t integer);
int DCaddDate(DCrecord* container, uint32_t tag, const char* text);
int DCaddTime(DCrecord* container, uint32_t tag, const char* text);
int DCaddText(DCrecord* container, uint32_t tag, const char* text);
int DCaddDouble(DCrecord* container, uint32_t tag, double real);
int DCaddBytes(DCrecord* container, uint32_t tag, const void* bytes, int64_t n);
int DCaddUS(DCrecord* container, uint32_t tag, const uint16_t* array, int n);
int DCaddUL(DCrecord* container, uint32_t tag, const uint32_t* array, int n);

// ---- Image description and frame size ----
// Fills the description from the dataset (a context gives its cached copy). hasOverlay, when
// given, receives whether (6000,0010) is present.
int DCgetImageDescription(DCrecord* record, DCimageDescription* out, int32_t* hasOverlay = nullptr);
// Computes the description from the dataset and caches it in the root context.
int DCcacheImageDescription(DCrecord* record);
int64_t DCframeSize(DCrecord* record);
// The same as an entry of the codec callback table.
int64_t DCframeLengthOf(DCrecord* dataset);

// Frees memory handed out by the library; 1.
int DCfree(void* pointer);
