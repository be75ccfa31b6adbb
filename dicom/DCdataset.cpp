// Dataset records: contexts, elements and values, their lists, searches, sorting and accessors.
#include "DCdataset.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>

#include "BAstream.h"
#include "BAtext.h"
#include "DCframe.h"
#include "DCsyntax.h"

namespace {

// ---- Intrusive lists ----

void listInit(DClist& list) {
  // Only the header is reset. Nodes still linked are not freed, so freeValues and freeChildren
  // free them first and call this last.
  list.mark = DC_LIST_MARK;
  list.first = list.last = nullptr;
  list.count = 0;
}

// The node's old links are overwritten, so it must not be in another list at this moment. The list
// does not set `parent`; DCnewElement and appendValue do that before they append.
void listAppend(DClist& list, DCrecord* node) {
  node->nodeMark = DC_NODE_MARK;
  node->next = nullptr;
  node->previous = list.last;
  if (list.last)
    list.last->next = node;
  else
    list.first = node;
  list.last = node;
  ++list.count;
}

// Does not check that the node belongs to this list: passing another list's header would corrupt
// `first`, `last` and `count`. The node itself is not freed; that stays with the caller.
void listUnlink(DClist& list, DCrecord* node) {
  if (node->previous)
    node->previous->next = node->next;
  else
    list.first = node->next;
  if (node->next)
    node->next->previous = node->previous;
  else
    list.last = node->previous;
  node->next = node->previous = nullptr;
  node->nodeMark = 0;
  --list.count;
}

bool isNode(const DCrecord* r) {
  return r && (r->kind == DC_KIND_CONTEXT || r->kind == DC_KIND_ELEMENT);
}
bool isElement(const DCrecord* r) { return r && r->kind == DC_KIND_ELEMENT; }
// A range test: it relies on the value kinds being numbered together, from DC_KIND_VALUE up to
// DC_KIND_DEFERRED. A new value kind has to fall inside that range, or the accessors below will
// reject it.
bool isValue(const DCrecord* r) {
  return r && r->kind >= DC_KIND_VALUE && r->kind <= DC_KIND_DEFERRED;
}

DCelement* asElement(DCrecord* r) { return isElement(r) ? static_cast<DCelement*>(r) : nullptr; }

// Does not unlink the value from its element, so it suits only a list that is being thrown away
// whole, as in freeValues.
void freeValue(DCvalue* v) {
  std::free(v->data);
  v->data = nullptr;
  // Values that read from their file hold a reference on its stream.
  switch (v->kind) {
    // The kind selects the type that is deleted, so it must match the type that was allocated;
    // appendValue sets both together.
    case DC_KIND_PROCESSED: {
      auto* pv = static_cast<DCprocessedValue*>(v);
      if (pv->source) BAstreamRelease(pv->source);
      delete pv;
      break;
    }
    case DC_KIND_DEFERRED: {
      auto* dv = static_cast<DCdeferredValue*>(v);
      if (dv->source) BAstreamRelease(dv->source);
      delete dv;
      break;
    }
    default: delete v; break;
  }
}

void freeValues(DCelement* e) {
  DCrecord* v = e->values.first;
  while (v) {
    // The successor is read before the record is freed, because the link lives inside the record.
    DCrecord* next = v->next;
    freeValue(static_cast<DCvalue*>(v));
    v = next;
  }
  listInit(e->values);
}

// Frees an element and its whole subtree without recursion, so that no nesting depth can exhaust
// the stack: children are detached one by one on the way down, and a node is freed once it has none
// left.
void freeElement(DCelement* top) {
  DCrecord* cur = top;
  while (cur) {
    auto* node = static_cast<DCnode*>(cur);
    if (DCrecord* child = node->children.first) {
      // Moving `first` past the child before going down is what makes the loop end: when the walk
      // comes back up to this node, it sees the next child or none. The count is not kept up to
      // date, since the node itself is about to be freed.
      node->children.first = child->next;
      cur = child;
      continue;
    }
    // For `top` the walk stops here instead of following its parent link, so the surrounding tree
    // is not touched. The caller has to unlink `top` from its list or discard that list, as
    // DCremoveElement and freeChildren do.
    DCrecord* up = cur == top ? nullptr : cur->parent;
    freeValues(static_cast<DCelement*>(cur));
    delete static_cast<DCelement*>(cur);
    cur = up;
  }
}

void freeChildren(DCnode* node) {
  DCrecord* c = node->children.first;
  while (c) {
    DCrecord* next = c->next;
    freeElement(static_cast<DCelement*>(c));
    c = next;
  }
  listInit(node->children);
}

void freeMeta(DCcontext* c) {
  for (char** p : {&c->folder, &c->fileName, &c->transferSyntax, &c->sopClass, &c->sopInstance,
                   &c->implementationClass, &c->implementationVersion}) {
    std::free(*p);
    *p = nullptr;
  }
}

// Null means either a null input or a failed allocation. A caller that accepts null text must tell
// the two apart, as DCapplyTransferSyntax does with `uid && !copy`. The copy comes from malloc and
// is released with free.
char* copyText(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  char* p = static_cast<char*>(std::malloc(n + 1));
  if (p) std::memcpy(p, text, n + 1);
  return p;
}

// Depth-first successor that never leaves the subtree of `bound`.
DCrecord* nextInSubtree(DCrecord* r, DCrecord* bound) {
  // Called with the bound itself, the walk ends at once; searches therefore begin at the bound's
  // first child, not at the bound.
  if (r == bound) return nullptr;
  if (isNode(r) && static_cast<DCnode*>(r)->children.first) return static_cast<DCnode*>(r)->children.first;
  while (r) {
    // Without children the walk takes the next sibling, or climbs until an ancestor has one.
    // Reaching `bound` or a context on the way up means the subtree is used up. The bound's own
    // siblings are never considered.
    if (r->next) return r->next;
    r = r->parent;
    if (!r || r == bound || !isElement(r)) return nullptr;
  }
  return nullptr;
}

// Decides how DCvalueGetDouble widens a stored 32-bit integer. A VR not listed here is read as
// unsigned.
bool isSignedVr(int vr) {
  return vr == DC_VR_SS || vr == DC_VR_SL || vr == DC_VR_IS || vr == DC_VR_DS || vr == DC_VR_SV;
}

// The initialisers are positional and must follow the member order of DCcodecCallbacks. Six
// entries are null, so code that calls through the table has to test an entry before using it.
constexpr DCcodecCallbacks kOwnCallbacks = {
    DCreadRawFrame, DCcopyRawFrame, nullptr, nullptr, nullptr,
    DCframeLengthOf, DCreleaseFrame, nullptr, nullptr, nullptr,
};
// The table in force. A table, once published, never changes: installing builds a new complete one and
// swaps the pointer, so a reader on another thread sees either the old table or the new one, whole.
std::atomic<const DCcodecCallbacks*> g_callbacks{&kOwnCallbacks};
// Serialises installing and resetting, and guards publishedTables(). Readers do not take it; they
// load the atomic pointer alone.
std::mutex g_callbacksMutex;

// Every table ever published (they stay valid for readers that still hold one); equal ones are reused.
std::deque<DCcodecCallbacks>& publishedTables() {
  // A deque is needed here: emplace_back leaves references to existing entries valid, while a
  // growing vector would move them and break pointers that were already published.
  static std::deque<DCcodecCallbacks> tables;
  return tables;
}

// Compares slot by slot. A slot added to DCcodecCallbacks must be added here and to the `put` list
// in DCinstallCodecCallbacks; otherwise two tables that differ only there would count as equal and
// the new one would not be published.
bool sameTable(const DCcodecCallbacks& a, const DCcodecCallbacks& b) {
  return a.readRaw == b.readRaw && a.copyRaw == b.copyRaw && a.decodeJpegLossy == b.decodeJpegLossy &&
         a.decodeJpegLossless == b.decodeJpegLossless && a.decodeRle == b.decodeRle &&
         a.frameLength == b.frameLength && a.release == b.release && a.encodeJpegLossy == b.encodeJpegLossy &&
         a.encodeJpegLossless == b.encodeJpegLossless && a.encodeRle == b.encodeRle;
}

}  // namespace

// ---- Codec callback table ----

const DCcodecCallbacks* DCcodecCallbackTable() { return g_callbacks.load(std::memory_order_acquire); }

// The only way to empty a slot again, because DCinstallCodecCallbacks ignores null entries.
// Published tables are kept, so a reader that loaded one earlier can go on using it.
void DCresetCodecCallbacks() {
  std::lock_guard<std::mutex> g(g_callbacksMutex);
  g_callbacks.store(&kOwnCallbacks, std::memory_order_release);
}

// Merges `t` into the table in force: a null entry leaves the present callback alone. Installing a
// table that holds only decodeRle, for example, changes that slot and keeps the other nine.
void DCinstallCodecCallbacks(const DCcodecCallbacks* t) {
  if (!t) return;
  std::lock_guard<std::mutex> g(g_callbacksMutex);
  // A relaxed load is enough, since each later store to the pointer is made under the mutex held
  // here.
  DCcodecCallbacks next = *g_callbacks.load(std::memory_order_relaxed);
  auto put = [](auto& slot, auto fn) {
    if (fn) slot = fn;
  };
  put(next.readRaw, t->readRaw);
  put(next.copyRaw, t->copyRaw);
  put(next.decodeJpegLossy, t->decodeJpegLossy);
  put(next.decodeJpegLossless, t->decodeJpegLossless);
  put(next.decodeRle, t->decodeRle);
  put(next.frameLength, t->frameLength);
  put(next.release, t->release);
  put(next.encodeJpegLossy, t->encodeJpegLossy);
  put(next.encodeJpegLossless, t->encodeJpegLossless);
  put(next.encodeRle, t->encodeRle);
  // The built-in table is tried first, then earlier ones, and a new table is added only when none
  // matches. Installing the same callbacks over and over therefore does not make the list grow.
  const DCcodecCallbacks* chosen = nullptr;
  if (sameTable(next, kOwnCallbacks)) chosen = &kOwnCallbacks;
  for (const DCcodecCallbacks& p : publishedTables())
    if (!chosen && sameTable(p, next)) chosen = &p;
  if (!chosen) chosen = &publishedTables().emplace_back(next);
  // The release store pairs with the acquire load in DCcodecCallbackTable, so a reader that sees
  // the new pointer also sees a fully written table.
  g_callbacks.store(chosen, std::memory_order_release);
}

// ---- Contexts ----

int DCnewContext(DCcontext** out) {
  if (!out) return DC_BAD_RECORD;
  *out = nullptr;
  DCcontext* c = new (std::nothrow) DCcontext();
  if (!c) return DC_NO_MEMORY;
  c->kind = DC_KIND_CONTEXT;
  // A context is its own root. DCnewElement copies `root` from the container, so every element
  // below gets a direct pointer to the context without climbing.
  c->root = c;
  listInit(c->children);
  c->byteOrder = DC_BYTE_ORDER_LITTLE;
  c->explicitVr = 1;
  c->bitsAllocated = 16;
  c->pixelRepresentation = 0;
  c->jpegQuality = 75;
  c->privateDictionary = 0;
  *out = c;
  return DC_OK;
}

// Frees the whole tree and clears the caller's pointer. Element and value pointers obtained from
// this context are invalid afterwards.
int DCdeleteContext(DCcontext** context) {
  if (!context || !*context) return DC_BAD_RECORD;
  DCcontext* c = *context;
  freeMeta(c);
  // Only the context's own reference is dropped here. Processed and deferred values hold their
  // own, which freeChildren releases through freeValue, so the order of these two steps does not
  // matter.
  if (c->stream) BAstreamRelease(c->stream);
  c->stream = nullptr;
  freeChildren(c);
  delete c;
  *context = nullptr;
  return DC_OK;
}

int DCsetStream(DCcontext* context, BAstream* stream) {
  if (!context) return DC_BAD_RECORD;
  // The new stream is retained before the old one is released. If both are the same stream, the
  // opposite order could drop its last reference and destroy it.
  if (stream) BAstreamRetain(stream);
  if (context->stream) BAstreamRelease(context->stream);
  context->stream = stream;
  context->length = stream ? DCstreamSize(stream) : 0;
  return DC_OK;
}

// Splits at the last '/', which stays with the folder: "/data/a.dcm" gives "/data/" (n = 5 + 1 =
// 6) and "a.dcm". A path without a slash leaves the folder unset. Once a name is stored, further
// calls return DC_ALREADY_SET and change nothing.
int DCsetPath(DCcontext* context, const char* path) {
  if (!context || !path) return DC_BAD_RECORD;
  const char* slash = std::strrchr(path, '/');
  if ((slash && context->folderSet) || context->nameSet) return DC_ALREADY_SET;
  char* folder = nullptr;
  if (slash) {
    size_t n = static_cast<size_t>(slash - path) + 1;
    folder = static_cast<char*>(std::malloc(n + 1));
    if (!folder) return DC_NO_MEMORY;
    std::memcpy(folder, path, n);
    folder[n] = '\0';
  }
  // Both strings are allocated before the context is touched, so running out of memory leaves it
  // as it was and frees the half-finished work.
  char* name = copyText(slash ? slash + 1 : path);
  if (!name) {
    std::free(folder);
    return DC_NO_MEMORY;
  }
  if (folder) {
    context->folder = folder;
    context->folderSet = 1;
  }
  context->fileName = name;
  context->nameSet = 1;
  return DC_OK;
}

const char* DCgetFolder(const DCcontext* context) { return context ? context->folder : nullptr; }
const char* DCgetFileName(const DCcontext* context) { return context ? context->fileName : nullptr; }

const char* DCgetTransferSyntax(const DCcontext* context) { return context ? context->transferSyntax : nullptr; }

int DCsetPrivateDictionary(DCcontext* context, int kind) {
  if (!context) return DC_BAD_RECORD;
  context->privateDictionary = kind;
  return DC_OK;
}
int DCgetPrivateDictionary(const DCcontext* context) { return context ? context->privateDictionary : 0; }

// Returns the quality in force after the call, not a status code. A value outside 1 to 100 is
// ignored, so with 75 in force a call with 101 changes nothing and returns 75; a call with 0 just
// reads the setting.
int DCsetJpegQuality(DCcontext* context, int quality) {
  if (!context) return 75;
  if (quality >= 1 && quality <= 100) context->jpegQuality = static_cast<uint32_t>(quality);
  return static_cast<int>(context->jpegQuality);
}
int DCgetJpegQuality(const DCcontext* context) {
  return context ? static_cast<int>(context->jpegQuality) : 75;
}

int DCsetBitsAllocated(DCcontext* context, int bits) {
  if (!context) return DC_BAD_RECORD;
  // Zero is ignored, so an element (0028,0100) that reads as 0 does not displace the current
  // setting.
  if (bits != 0) context->bitsAllocated = bits;
  return DC_OK;
}
int DCgetBitsAllocated(const DCcontext* context) { return context ? context->bitsAllocated : 16; }
int DCsetPixelRepresentation(DCcontext* context, int representation) {
  if (!context) return DC_BAD_RECORD;
  context->pixelRepresentation = representation;
  return DC_OK;
}
int DCgetPixelRepresentation(const DCcontext* context) { return context ? context->pixelRepresentation : 0; }
int DCsetPixelDataMode(DCcontext* context, int mode) {
  if (!context) return DC_BAD_RECORD;
  context->pixelDataMode = mode;
  return DC_OK;
}
int DCgetPixelDataMode(const DCcontext* context) { return context ? context->pixelDataMode : 0; }

// Copies (0028,0100) from the top level of the dataset into the context, where DCresolveVr reads
// it. The VR is fixed when an element is created, so this has to run before elements whose VR
// depends on it are made; existing ones keep theirs.
int DCupdateBitsAllocated(DCrecord* record) {
  DCcontext* root = DCrootContext(record);
  if (!root) return DC_BAD_RECORD;
  DCelement* e = DCfindElement(root, nullptr, 0x00280100, 0);
  // An element without values is skipped, so the setting in force survives.
  if (e && e->values.first) DCsetBitsAllocated(root, DCelementInt(e));
  return DC_OK;
}

// Does the same for (0028,0103), which makes DCresolveVr choose between SS and US. Here a stored 0
// is taken over too, since it is a valid setting.
int DCupdatePixelRepresentation(DCrecord* record) {
  DCcontext* root = DCrootContext(record);
  if (!root) return DC_BAD_RECORD;
  DCelement* e = DCfindElement(root, nullptr, 0x00280103, 0);
  if (e && e->values.first) DCsetPixelRepresentation(root, DCelementInt(e));
  return DC_OK;
}

// Sets byte order, VR mode and compression flags from the UID. A transfer syntax stored as a
// property keeps its text, but these three are still updated to follow `uid`.
int DCapplyTransferSyntax(DCcontext* context, const char* uid) {
  if (!context) return DC_BAD_RECORD;
  // The syntax in force is kept as the context's text, without the property's "set" mark (a read
  // (0002,0010) is not a stored property).
  if (!context->transferSyntaxSet && uid != context->transferSyntax) {
    char* copy = copyText(uid);
    if (uid && !copy) return DC_NO_MEMORY;
    // The `uid != context->transferSyntax` test above matters here: `uid` is still read below, and
    // would point to freed memory if it were the context's own string.
    std::free(context->transferSyntax);
    context->transferSyntax = copy;
  }
  context->byteOrder = static_cast<uint32_t>(DCbyteOrderOfSyntax(uid));
  context->explicitVr = DCisExplicitVrSyntax(uid);
  // A syntax that is not encapsulated ends with flags 0. An encapsulated one gets
  // DC_SYNTAX_ENCAPSULATED plus exactly one of RLE, LOSSLESS or LOSSY, where LOSSY is the fallback
  // for any kind not named below.
  uint32_t flags = 0;
  if (DCisEncapsulatedSyntax(uid)) {
    flags |= DC_SYNTAX_ENCAPSULATED;
    DCsyntaxKind kind = DCtransferSyntaxKind(uid);
    if (kind == DC_TS_RLE)
      flags |= DC_SYNTAX_RLE;
    else if (kind == DC_TS_JPEG_LOSSLESS || kind == DC_TS_JPEG_PRIVATE_LOSSLESS)
      flags |= DC_SYNTAX_LOSSLESS;
    else
      flags |= DC_SYNTAX_LOSSY;
  }
  context->syntaxFlags = flags;
  return DC_OK;
}

// ---- Context properties ----

namespace {

// Replaces rather than adds: DCfindOrCreateElement empties an existing element, so the tag ends
// with this single value.
int storeMetaValue(DCcontext* c, uint32_t tag, const char* text) {
  DCelement* e = DCfindOrCreateElement(c, tag);
  if (!e) return DC_NO_MEMORY;
  DCvalue* v = DCnewValue(e);
  if (!v) return DC_NO_MEMORY;
  return DCvalueSetText(v, text, DC_VALUE_TEXT);
}

int storeVersionBytes(DCcontext* c, int number) {
  DCelement* e = DCfindOrCreateElement(c, 0x00020001);
  if (!e) return DC_NO_MEMORY;
  DCvalue* v = DCnewValue(e);
  if (!v) return DC_NO_MEMORY;
  // High byte first, whatever the context's byte order: 1 is stored as 00 01, and 258 as 01 02.
  unsigned char bytes[2] = {static_cast<unsigned char>((number >> 8) & 0xFF),
                            static_cast<unsigned char>(number & 0xFF)};
  return DCvalueSetBytes(v, bytes, 2);
}

// First value wins: once `mark` is set, later calls succeed without changing anything, as do calls
// with null or empty text. The text is kept twice, as the context's own string and as a dataset
// element.
int storeOnce(DCcontext* c, int32_t& mark, char*& kept, uint32_t tag, const char* text) {
  if (mark || !text || !*text) return DC_OK;
  char* copy = copyText(text);
  if (!copy) return DC_NO_MEMORY;
  std::free(kept);
  kept = copy;
  // The mark is set before the element is written, so if storeMetaValue fails the property still
  // counts as set and the error goes back to the caller.
  mark = 1;
  return storeMetaValue(c, tag, text);
}

}  // namespace

// Reads pairs of key and value until a key of 0, which the caller must supply. A failing pair does
// not stop the loop; the remaining pairs are applied and the status of the last failure is
// returned.
int DCvsetContext(DCcontext* c, va_list args) {
  if (!c) return DC_BAD_RECORD;
  int result = DC_OK;
  for (;;) {
    int key = va_arg(args, int);
    if (key == 0) break;
    int st = DC_OK;
    switch (key) {
      case 1: {
        // This key has no "set" mark: each use rewrites (0002,0001), unlike key 0x20001, which is
        // stored once.
        int v = va_arg(args, int);
        c->writerRevision = v;
        st = storeVersionBytes(c, v);
        break;
      }
      case 9:
        c->part10 = va_arg(args, int);
        c->part10Set = 1;
        break;
      case 12:
        DCsetJpegQuality(c, va_arg(args, int));
        break;
      case 0x20000: {
        int v = va_arg(args, int);
        DCelement* e = DCfindOrCreateElement(c, 0x00020000);
        DCvalue* val = e ? DCnewValue(e) : nullptr;
        st = val ? DCvalueSetInt(val, v) : DC_NO_MEMORY;
        break;
      }
      case 0x20001: {
        // The argument is taken from the list before the mark is tested. A value that is going to
        // be ignored must still be consumed, or the next read would take it for a key.
        int v = va_arg(args, int);
        if (!c->metaVersionSet) {
          c->metaVersion = v;
          c->metaVersionSet = 1;
          st = storeVersionBytes(c, v);
        }
        break;
      }
      case 0x20002: st = storeOnce(c, c->sopClassSet, c->sopClass, 0x00020002, va_arg(args, const char*)); break;
      case 0x20003: st = storeOnce(c, c->sopInstanceSet, c->sopInstance, 0x00020003, va_arg(args, const char*)); break;
      case 0x20010: {
        const char* text = va_arg(args, const char*);
        // Remembering the earlier state tells a first store from an ignored repeat, so the
        // encoding is switched only when this call really set the syntax.
        bool wasSet = c->transferSyntaxSet;
        st = storeOnce(c, c->transferSyntaxSet, c->transferSyntax, 0x00020010, text);
        if (!wasSet && c->transferSyntaxSet) DCapplyTransferSyntax(c, c->transferSyntax);
        break;
      }
      case 0x20012:
        st = storeOnce(c, c->implementationClassSet, c->implementationClass, 0x00020012, va_arg(args, const char*));
        break;
      case 0x20013:
        st = storeOnce(c, c->implementationVersionSet, c->implementationVersion, 0x00020013, va_arg(args, const char*));
        break;
      case 0x20016: {
        const char* text = va_arg(args, const char*);
        if (text) st = storeMetaValue(c, 0x00020016, text);
        break;
      }
      default:
        // The type of an unknown key's value is unknown: the rest of the list cannot be read.
        return DC_BAD_ARGUMENT;
    }
    if (st != DC_OK) result = st;
  }
  return result;
}

int DCsetContext(DCcontext* context, ...) {
  va_list args;
  va_start(args, context);
  int st = DCvsetContext(context, args);
  va_end(args);
  return st;
}

// Clears only the "set" mark, which lets DCvsetContext store the property again. The kept text and
// the dataset element stay until they are replaced.
int DCclearContextProperty(DCcontext* c, int key) {
  if (!c) return DC_BAD_RECORD;
  switch (key) {
    case 0x20001: c->metaVersionSet = 0; break;
    case 0x20002: c->sopClassSet = 0; break;
    case 0x20003: c->sopInstanceSet = 0; break;
    case 0x20010: c->transferSyntaxSet = 0; break;
    case 0x20012: c->implementationClassSet = 0; break;
    case 0x20013: c->implementationVersionSet = 0; break;
    default: return DC_BAD_ARGUMENT;
  }
  return DC_OK;
}

namespace {

// Answers one key by writing through `out`, whose real type depends on the key. For keys 5 and 6
// `out` is also input: it must hold a current element, which is replaced by its successor in the
// tree or among its siblings, null at the end.
int getContextKey(DCcontext* c, int key, void* out, int status) {
  if (!out) return DC_BAD_RECORD;
  switch (key) {
    case 1: *static_cast<int*>(out) = c->writerRevision; return status;
    case 4: *static_cast<DCelement**>(out) = static_cast<DCelement*>(c->children.first); return status;
    case 5: {
      auto** p = static_cast<DCelement**>(out);
      if (!*p) return DC_BAD_RECORD;
      *p = asElement(DCnextInTree(*p));
      return status;
    }
    case 6: {
      auto** p = static_cast<DCelement**>(out);
      if (!*p) return DC_BAD_RECORD;
      *p = static_cast<DCelement*>((*p)->next);
      return status;
    }
    // Keys with a "set" mark return a status of their own, 0 when the mark is clear, and so
    // replace what earlier keys left. The kept value is written out in both cases.
    case 9: *static_cast<int*>(out) = c->part10; return c->part10Set ? DC_OK : 0;
    case 11: *static_cast<DCelement**>(out) = static_cast<DCelement*>(c->children.last); return status;
    case 0x20002: *static_cast<const char**>(out) = c->sopClass; return c->sopClassSet ? DC_OK : 0;
    case 0x20003: *static_cast<const char**>(out) = c->sopInstance; return c->sopInstanceSet ? DC_OK : 0;
    case 0x20010: *static_cast<const char**>(out) = c->transferSyntax; return c->transferSyntaxSet ? DC_OK : 0;
    default: return DC_BAD_RECORD;
  }
}

int getElementKey(DCelement* e, int key, void* out, int status) {
  if (!out) return DC_BAD_RECORD;
  switch (key) {
    case 4: *static_cast<DCelement**>(out) = static_cast<DCelement*>(e->children.first); return status;
    case 5: {
      auto** p = static_cast<DCelement**>(out);
      if (!*p) return DC_BAD_RECORD;
      *p = asElement(DCnextInTree(*p));
      return status;
    }
    case 6: {
      auto** p = static_cast<DCelement**>(out);
      if (!*p) return DC_BAD_RECORD;
      *p = static_cast<DCelement*>((*p)->next);
      return status;
    }
    case 7: {
      // Null in `*p` starts at the first value, so a caller can loop from null until null comes
      // back.
      auto** p = static_cast<DCvalue**>(out);
      *p = DCnextValue(e, *p);
      return status;
    }
    case 8: {
      auto** p = static_cast<DCelement**>(out);
      // Walks the direct children: null starts at the first child, and an element that belongs to
      // another parent is refused. Null also marks the end, so one more call starts over.
      if (!*p) {
        *p = static_cast<DCelement*>(e->children.first);
        return status;
      }
      if ((*p)->parent != e) return DC_BAD_RECORD;
      *p = static_cast<DCelement*>((*p)->next);
      return status;
    }
    case 11: *static_cast<DCelement**>(out) = static_cast<DCelement*>(e->children.last); return status;
    default: return DC_BAD_RECORD;
  }
}

}  // namespace

int DCvgetContext(DCcontext* c, va_list args) {
  if (!c) return DC_BAD_RECORD;
  int status = DC_OK;
  for (;;) {
    int key = va_arg(args, int);
    if (key == 0) break;
    // Each argument here is a pointer, so even an unknown key's argument can be consumed and
    // reading can go on. DCvsetContext has to stop in that case, because its arguments differ in
    // type.
    status = getContextKey(c, key, va_arg(args, void*), status);
  }
  return status == 2 ? DC_OK : status;
}

int DCgetContext(DCcontext* context, ...) {
  va_list args;
  va_start(args, context);
  int st = DCvgetContext(context, args);
  va_end(args);
  return st;
}

int DCvgetElement(DCelement* e, va_list args) {
  if (!isElement(e)) return DC_BAD_RECORD;
  int status = DC_OK;
  for (;;) {
    int key = va_arg(args, int);
    if (key == 0) break;
    status = getElementKey(e, key, va_arg(args, void*), status);
  }
  return status == 2 ? DC_OK : status;
}

int DCgetElement(DCelement* element, ...) {
  va_list args;
  va_start(args, element);
  int st = DCvgetElement(element, args);
  va_end(args);
  return st;
}

// Takes a single key without a variable argument list. The incoming status is DC_OK, so the result
// depends on this key alone.
int DCget(DCrecord* record, int key, void* out) {
  int st;
  if (record && record->kind == DC_KIND_CONTEXT)
    st = getContextKey(static_cast<DCcontext*>(record), key, out, DC_OK);
  else if (isElement(record))
    st = getElementKey(static_cast<DCelement*>(record), key, out, DC_OK);
  else
    return DC_BAD_RECORD;
  return st == 2 ? DC_OK : st;
}

// ---- Elements ----

DCcontext* DCrootContext(const DCrecord* record) {
  if (isNode(record)) return static_cast<const DCnode*>(record)->root;
  // A value: its element's root.
  if (record && isNode(record->parent)) return static_cast<const DCnode*>(record->parent)->root;
  return nullptr;
}

// An entry already found is kept. An unknown one is looked up again on each call, so an element
// can still be resolved after DCsetPrivateDictionary has chosen another dictionary.
int DCfindDictionaryEntry(DCelement* element) {
  if (!element) return DC_BAD_RECORD;
  if (element->entry && element->entry != DCunknownEntry()) return DC_OK;
  uint32_t group = element->tag >> 16;
  const DCdictEntry* e = nullptr;
  // Odd groups are private in DICOM and skip the standard dictionary. An even group that is not
  // found there falls through to the context's private dictionary as well.
  if ((group & 1) == 0) e = DCdictionaryEntry(element->tag);
  if (!e) {
    int n = 0;
    const DCdictEntry* rows = DCprivateDictionary(DCgetPrivateDictionary(DCrootContext(element)), &n);
    e = DCsearchDictionary(rows, n, element->tag);
  }
  element->entry = e ? e : DCunknownEntry();
  return e ? DC_OK : DC_TAG_ABSENT;
}

const char* DCelementName(const DCelement* element) {
  return element && element->entry ? element->entry->name : DCunknownEntry()->name;
}

// Appends at the end, even if the container already holds the tag; use DCfindOrCreateKeep to avoid
// duplicates. The container owns the result. List order is not tag order until DCsortElements
// runs, which is why `sorted` is cleared.
DCelement* DCnewElement(DCrecord* container, uint32_t group, uint32_t elementNumber) {
  if (!isNode(container)) return nullptr;
  DCelement* e = new (std::nothrow) DCelement();
  if (!e) return nullptr;
  auto* owner = static_cast<DCnode*>(container);
  e->kind = DC_KIND_ELEMENT;
  e->tag = DCtag(group, elementNumber);
  e->parent = container;
  e->root = owner->root;
  listInit(e->children);
  listInit(e->values);
  listAppend(owner->children, e);
  owner->sorted = 0;
  // The order matters: DCresolveVr reads the entry found here as well as the root and tag set
  // above, and the length depends on the VR.
  DCfindDictionaryEntry(e);
  e->vr = static_cast<uint16_t>(DCresolveVr(e));
  if (e->vr == DC_VR_SQ || e->tag == DC_TAG_ITEM) e->length = DC_UNDEFINED_LENGTH;
  if (DCcontext* root = DCrootContext(container)) root->lastElement = e;
  return e;
}

DCelement* DCnewItem(DCrecord* container) { return DCnewElement(container, 0xFFFE, 0xE000); }
DCelement* DCnewItemDelimiter(DCrecord* container) { return DCnewElement(container, 0xFFFE, 0xE00D); }
DCelement* DCnewSequenceDelimiter(DCrecord* container) { return DCnewElement(container, 0xFFFE, 0xE0DD); }

int DCresolveVr(DCelement* e) {
  if (!e) return DC_VR_UN;
  // Element number 0 is a group length and is UL in any group but FFFE, whose tags mark items and
  // delimiters.
  if ((e->tag & 0xFFFF) == 0 && (e->tag >> 16) != 0xFFFE) return DC_VR_UL;
  if (!e->entry || e->entry == DCunknownEntry()) return DC_VR_UN;
  int vr = DCentryVr(e->entry);
  DCcontext* root = DCrootContext(e);
  // The dictionary leaves the choice open, and the context decides: with 8 bits allocated the
  // result is OB, with 12 or 16 it is OW. Without a root, 16 is assumed.
  if (vr == DC_VR_OWOB) return (root ? root->bitsAllocated : 16) > 8 ? DC_VR_OW : DC_VR_OB;
  if (vr == DC_VR_USSS) return (root && root->pixelRepresentation != 0) ? DC_VR_SS : DC_VR_US;
  return vr;
}

namespace {

// Shared search. With `from` null it begins at the container's first child; otherwise it begins
// just after `from`, so passing the last hit back finds the next one. `deep` goes down into nested
// elements, otherwise only siblings are looked at.
template <class Match>
DCelement* findWith(DCrecord* container, DCrecord* from, int deep, Match match) {
  if (!isNode(container)) return nullptr;
  auto* node = static_cast<DCnode*>(container);
  DCrecord* cur;
  if (!from) {
    // A container without children is tested itself, which lets the tag-based getters work
    // directly on a single leaf element. Callers that need a real child must check for this, as
    // DCdeleteElement does.
    if (!node->children.first) {
      DCelement* self = asElement(container);
      return (self && match(self)) ? self : nullptr;
    }
    cur = node->children.first;
  } else {
    if (from == container) return nullptr;
    cur = deep ? nextInSubtree(from, container) : from->next;
  }
  while (cur) {
    DCelement* e = asElement(cur);
    if (e && match(e)) return e;
    cur = deep ? nextInSubtree(cur, container) : cur->next;
  }
  return nullptr;
}

}  // namespace

DCelement* DCfindElement(DCrecord* container, DCrecord* from, uint32_t tag, int deep) {
  return findWith(container, from, deep, [tag](const DCelement* e) { return e->tag == tag; });
}

// Compares the low 16 bits only, so the group is ignored: 0x0010 matches (0010,0010) as well as
// (0028,0010).
DCelement* DCfindElementNumber(DCrecord* container, DCrecord* from, uint32_t elementNumber, int deep) {
  uint32_t n = elementNumber & 0xFFFF;
  return findWith(container, from, deep, [n](const DCelement* e) { return (e->tag & 0xFFFF) == n; });
}

// Returns the first direct child with the tag, values untouched, or creates one. It walks the list
// itself because DCfindElement could return an empty container as its own match, and values would
// then go into the wrong element.
DCelement* DCfindOrCreateKeep(DCrecord* container, uint32_t tag, int* found) {
  if (found) *found = 0;
  if (!isNode(container)) return nullptr;
  for (DCrecord* c = static_cast<DCnode*>(container)->children.first; c; c = c->next) {
    if (static_cast<DCelement*>(c)->tag == tag) {
      if (found) *found = 1;
      return static_cast<DCelement*>(c);
    }
  }
  return DCnewElement(container, tag >> 16, tag & 0xFFFF);
}

// The values of an existing element are dropped but its children stay. Pointers to the old values
// are invalid after this call.
DCelement* DCfindOrCreateElement(DCrecord* container, uint32_t tag) {
  DCelement* e = DCfindOrCreateKeep(container, tag, nullptr);
  if (e) DCclearValues(e);
  return e;
}

int DCclearValues(DCelement* e) {
  if (!isElement(e)) return DC_BAD_RECORD;
  freeValues(e);
  return DC_OK;
}

int DCremoveElement(DCelement* e) {
  if (!isElement(e) || !isNode(e->parent)) return DC_BAD_RECORD;
  auto* owner = static_cast<DCnode*>(e->parent);
  DCcontext* root = DCrootContext(e);
  listUnlink(owner->children, e);
  // The root is fetched before the element is freed, and both pointers are cleared on every
  // removal, without checking whether they lie in the removed subtree. Null therefore does not
  // mean that the dataset is empty.
  if (root) {
    // The most recent records may live in the removed subtree.
    root->lastElement = nullptr;
    root->lastValue = nullptr;
  }
  freeElement(e);
  return DC_OK;
}

// Removes the first direct child with this tag. Further duplicates stay, so call again until
// DC_TAG_ABSENT to clear them all.
int DCdeleteElement(DCrecord* container, uint32_t tag) {
  if (!isNode(container)) return DC_BAD_RECORD;
  DCelement* e = DCfindElement(container, nullptr, tag, 0);
  if (!e || e == container) return DC_TAG_ABSENT;
  return DCremoveElement(e);
}

namespace {

DCrecord* mergeByTag(DCrecord* a, DCrecord* b) {
  // A dummy head on the stack saves a special case for the first node. Only `next` links are
  // maintained; `previous` is stale until sortList rebuilds it.
  DCrecord head{};
  DCrecord* tail = &head;
  while (a && b) {
    // Stable: on equal tags the left run goes first.
    if (static_cast<DCelement*>(b)->tag < static_cast<DCelement*>(a)->tag) {
      tail->next = b;
      b = b->next;
    } else {
      tail->next = a;
      a = a->next;
    }
    tail = tail->next;
  }
  tail->next = a ? a : b;
  return head.next;
}

// Merge sort over exactly `n` nodes. The count bounds each run, not a null link: the left half
// still points into the right one until a run of length 1 cuts its link. With n = 5 the halves are
// 2 and 3 nodes. The depth grows with the logarithm of n, so long lists do not strain the stack.
DCrecord* sortRun(DCrecord* first, int n) {
  if (n <= 1) {
    if (first) first->next = nullptr;
    return first;
  }
  int half = n / 2;
  DCrecord* mid = first;
  for (int i = 0; i < half; ++i) mid = mid->next;
  DCrecord* right = sortRun(mid, n - half);
  DCrecord* left = sortRun(first, half);
  return mergeByTag(left, right);
}

// Puts one node's children in order (they are sorted themselves already).
void sortList(DCnode* node) {
  // A list already in order is left as it is. Equal neighbours count as ordered, which matches the
  // stable merge; the items of a sequence all share one tag and must keep their sequence.
  bool ordered = true;
  for (DCrecord* c = node->children.first; c && c->next; c = c->next) {
    if (static_cast<DCelement*>(c->next)->tag < static_cast<DCelement*>(c)->tag) {
      ordered = false;
      break;
    }
  }
  if (!ordered) {
    DCrecord* head = sortRun(node->children.first, node->children.count);
    // Restores the `previous` links, and finds the new last node on the way.
    DCrecord* prev = nullptr;
    for (DCrecord* c = head; c; c = c->next) {
      c->previous = prev;
      prev = c;
    }
    node->children.first = head;
    node->children.last = prev;
  }
  node->sorted = 1;
}

// Post-order walk without recursion: a node's list is sorted once all its children are done.
void sortTree(DCnode* top) {
  // Goes down to the first leaf, sorts, then moves to the next sibling or up. A parent's list is
  // sorted only after its last child, so `next` still follows the old order while the siblings are
  // visited and none is skipped.
  DCrecord* cur = top;
  for (;;) {
    while (static_cast<DCnode*>(cur)->children.first) cur = static_cast<DCnode*>(cur)->children.first;
    for (;;) {
      sortList(static_cast<DCnode*>(cur));
      // Tested before `next`, because `top` may have siblings of its own that are outside the
      // requested subtree.
      if (cur == top) return;
      if (cur->next) {
        cur = cur->next;
        break;
      }
      cur = cur->parent;
    }
  }
}

}  // namespace

int DCsortElements(DCrecord* record) {
  if (!isNode(record)) return DC_BAD_RECORD;
  sortTree(static_cast<DCnode*>(record));
  return DC_OK;
}

uint32_t DCelementTag(const DCrecord* r) { return isElement(r) ? static_cast<const DCelement*>(r)->tag : 0; }
int DCelementVr(const DCrecord* r) {
  return isElement(r) ? static_cast<int>(static_cast<const DCelement*>(r)->vr) : static_cast<int>(DC_VR_UN);
}
int DCvalueCount(const DCrecord* r) { return isElement(r) ? static_cast<const DCelement*>(r)->values.count : 0; }
int DCelementHasChildren(const DCrecord* r) {
  return isNode(r) && static_cast<const DCnode*>(r)->children.first ? 1 : 0;
}
int DCelementHasValues(const DCrecord* r) {
  return isElement(r) && static_cast<const DCelement*>(r)->values.first ? 1 : 0;
}

// Unlike nextInSubtree this has no bound: starting inside a sequence, it climbs out and goes on
// through the rest of the dataset, ending at the context.
DCrecord* DCnextInTree(DCrecord* r) {
  if (!r) return nullptr;
  if (isNode(r) && static_cast<DCnode*>(r)->children.first) return static_cast<DCnode*>(r)->children.first;
  while (r) {
    if (r->next) return r->next;
    r = r->parent;
    if (!isElement(r)) return nullptr;
  }
  return nullptr;
}

// ---- Values ----

namespace {

// Creates an empty value at the end of the element's list. The element owns it, and `kind` must
// name the type T because freeValue deletes by it. The root remembers it as the most recent value.
template <class T>
T* appendValue(DCelement* e, int32_t kind) {
  if (!isElement(e)) return nullptr;
  T* v = new (std::nothrow) T();
  if (!v) return nullptr;
  v->kind = kind;
  v->type = DC_VALUE_EMPTY;
  v->parent = e;
  listAppend(e->values, v);
  if (DCcontext* root = DCrootContext(e)) root->lastValue = v;
  return v;
}

}  // namespace

DCvalue* DCnewValue(DCelement* e) { return appendValue<DCvalue>(e, DC_KIND_VALUE); }
DCprocessedValue* DCnewProcessedValue(DCelement* e) { return appendValue<DCprocessedValue>(e, DC_KIND_PROCESSED); }
DCdeferredValue* DCnewDeferredValue(DCelement* e) { return appendValue<DCdeferredValue>(e, DC_KIND_DEFERRED); }

DCvalue* DCnextValue(const DCelement* e, const DCvalue* value) {
  if (!isElement(e)) return nullptr;
  const DCrecord* r;
  if (!value) {
    r = e->values.first;
  } else {
    // A value of another element is refused, so a mixed-up pair ends the loop instead of wandering
    // through a foreign list.
    if (value->parent != e) return nullptr;
    r = value->next;
  }
  return isValue(r) ? const_cast<DCvalue*>(static_cast<const DCvalue*>(r)) : nullptr;
}

// Counts from 0 and walks from the start each time. To visit all the values, DCnextValue avoids
// the repeated walking.
DCvalue* DCnthValue(const DCelement* e, int n) {
  if (!isElement(e) || n < 0 || n >= e->values.count) return nullptr;
  const DCrecord* r = e->values.first;
  for (int i = 0; r && i < n; ++i) r = r->next;
  return isValue(r) ? const_cast<DCvalue*>(static_cast<const DCvalue*>(r)) : nullptr;
}

// Resets the content only. Kind, parent, list links and `fileOffset` stay, so the value keeps its
// place in the element and DCvalueWriteBack can still find its position after new content is set.
int DCvalueClear(DCvalue* v) {
  if (!isValue(v)) return DC_BAD_RECORD;
  std::free(v->data);
  v->data = nullptr;
  v->type = DC_VALUE_EMPTY;
  v->hasValue = 0;
  v->integer = 0;
  v->real = 0;
  v->length = 0;
  return DC_OK;
}

int DCvalueSetInt(DCvalue* v, int32_t integer) {
  if (DCvalueClear(v) != DC_OK) return DC_BAD_RECORD;
  v->type = DC_VALUE_INT;
  v->integer = integer;
  v->hasValue = 1;
  return DC_OK;
}

int DCvalueSetDouble(DCvalue* v, double real) {
  if (DCvalueClear(v) != DC_OK) return DC_BAD_RECORD;
  v->type = DC_VALUE_DOUBLE;
  v->real = real;
  v->hasValue = 1;
  return DC_OK;
}

// Null text leaves the value empty and succeeds. An empty string is different: it is stored with
// length 0 and counts as having a value.
int DCvalueSetText(DCvalue* v, const char* text, int type) {
  if (DCvalueClear(v) != DC_OK) return DC_BAD_RECORD;
  if (!text) return DC_OK;
  return DCvalueSetRaw(v, text, static_cast<int64_t>(std::strlen(text)), type);
}

// Copies `n` bytes. `bytes` must not point into this value's own data, since that is released
// before the copy is made. On an error the value is left empty.
int DCvalueSetRaw(DCvalue* v, const void* bytes, int64_t n, int type) {
  if (DCvalueClear(v) != DC_OK) return DC_BAD_RECORD;
  if (n < 0 || (n > 0 && !bytes)) return DC_BAD_ARGUMENT;
  // Keeps the `n + 1` below from wrapping to 0 where size_t is narrower than the 64-bit length.
  if (static_cast<uint64_t>(n) >= SIZE_MAX) return DC_NO_MEMORY;
  char* p = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
  if (!p) return DC_NO_MEMORY;
  if (n) std::memcpy(p, bytes, static_cast<size_t>(n));
  // The extra zero byte is not counted in `length`. It lets the number parsers and strlen read the
  // data as a C string.
  p[n] = '\0';
  return DCvalueAdopt(v, p, n, type);
}

// Takes ownership of `data`, which must come from malloc; on failure it is freed here, so the
// caller must not free it in either case. Null data sets the type but leaves the value without
// content.
int DCvalueAdopt(DCvalue* v, char* data, int64_t n, int type) {
  if (DCvalueClear(v) != DC_OK) {
    std::free(data);
    return DC_BAD_RECORD;
  }
  v->type = type;
  if (!data) return DC_OK;
  v->data = data;
  v->length = n;
  v->hasValue = 1;
  return DC_OK;
}

int DCvalueSetBytes(DCvalue* v, const void* bytes, int64_t n) {
  if (!isValue(v)) return DC_BAD_RECORD;
  if (!bytes) {
    DCvalueClear(v);
    v->type = DC_VALUE_BYTES;
    return DC_OK;
  }
  return DCvalueSetRaw(v, bytes, n, DC_VALUE_BYTES);
}

namespace {

// The first number goes into `v`; the others become new values at the end of the element's list,
// not directly after `v`. Setting {1, 2} on the first of two values gives 1, the old second value,
// then 2. A value without an element can take one number only.
template <class T>
int setNumbers(DCvalue* v, const T* array, int n) {
  if (!isValue(v)) return DC_BAD_RECORD;
  if (!array || n <= 0) return DC_OK;
  DCelement* e = asElement(v->parent);
  if (n > 1 && !e) return DC_BAD_RECORD;
  DCvalueSetInt(v, static_cast<int32_t>(array[0]));
  for (int i = 1; i < n; ++i) {
    DCvalue* more = DCnewValue(e);
    if (!more) return DC_NO_MEMORY;
    DCvalueSetInt(more, static_cast<int32_t>(array[i]));
  }
  return DC_OK;
}

}  // namespace

int DCvalueSetUS(DCvalue* v, const uint16_t* array, int n) { return setNumbers(v, array, n); }
int DCvalueSetUL(DCvalue* v, const uint32_t* array, int n) { return setNumbers(v, array, n); }

// The type is checked before `data`, because a numeric value may also carry the text that
// DCvalueText cached. Other values are parsed from the start of their text, and a value without
// data gives 0.
int32_t DCvalueGetInt(const DCvalue* v) {
  if (!isValue(v)) return 0;
  if (v->type == DC_VALUE_INT) return v->integer;
  if (v->type == DC_VALUE_DOUBLE) return DCdoubleToInt32(v->real);
  if (v->data) return BAleadingInt(v->data);
  return 0;
}

double DCvalueGetDouble(const DCvalue* v) {
  if (!isValue(v)) return 0;
  if (v->type == DC_VALUE_INT) {
    // Integers are stored in 32 signed bits, and the element's VR decides how they are read.
    // 4294967295 set through DCvalueSetUL is held as -1: under UL it comes back as 4294967295.0,
    // under SL as -1.0.
    const DCelement* e = asElement(v->parent);
    if (e && isSignedVr(e->vr)) return static_cast<double>(v->integer);
    return static_cast<double>(static_cast<uint32_t>(v->integer));
  }
  if (v->type == DC_VALUE_DOUBLE) return v->real;
  if (v->data) return BAleadingDouble(v->data);
  return 0;
}

// A number is formatted on first use and the text is cached in `data`, so this changes the value
// and its `length`. The type stays numeric, and the getters still use the number. The value owns
// the text, which is valid until the value is set, cleared or freed.
const char* DCvalueText(DCvalue* v) {
  if (!isValue(v)) return nullptr;
  if (v->data) return v->data;
  std::string text;
  if (v->type == DC_VALUE_INT)
    text = BAformatInt(v->integer);
  else if (v->type == DC_VALUE_DOUBLE)
    text = BAformatDouble(v->real, 'g', 6);
  else
    return nullptr;
  if (text.size() > 255) text.resize(255);
  char* p = copyText(text.c_str());
  if (!p) return nullptr;
  v->data = p;
  v->length = static_cast<int64_t>(text.size());
  return v->data;
}

const char* DCvalueGetText(const DCvalue* v) {
  // Numbers give null here even when DCvalueText has cached a text for them. This call never
  // allocates and leaves the value unchanged.
  if (!isValue(v) || v->type == DC_VALUE_INT || v->type == DC_VALUE_DOUBLE) return nullptr;
  return v->data;
}

int64_t DCvalueOffset(const DCvalue* v) { return isValue(v) ? v->fileOffset : 0; }
int64_t DCvalueLength(const DCvalue* v) { return isValue(v) ? v->length : 0; }

int DCvalueWriteBack(DCvalue* v, BAstream* stream) {
  if (!isValue(v) || !stream) return DC_BAD_RECORD;
  if (!v->data) return DC_OK;
  // Writes in place at the offset recorded in the value. The number of bytes is counted up to the
  // first zero byte, and a value without data writes nothing and succeeds.
  if (BAstreamSeek(stream, v->fileOffset, 0) != 0) return DC_SEEK_ERROR;
  size_t n = std::strlen(v->data);
  if (BAstreamWrite(stream, v->data, 1, n) != n) return DC_WRITE_ERROR;
  return DC_OK;
}

// Cuts off one part per call and moves the cursor: "A\\B" with a single backslash gives "A", then
// "B", then DC_END_OF_DATA. A trailing backslash yields a last empty part. Each part is the
// caller's to release with DCfree. If memory runs out, the cursor does not move.
int DCsplitValue(const char** cursor, char** out) {
  if (!cursor || !out) return DC_BAD_RECORD;
  *out = nullptr;
  if (!*cursor) return DC_END_OF_DATA;
  const char* s = *cursor;
  const char* sep = std::strchr(s, '\\');
  size_t n = sep ? static_cast<size_t>(sep - s) : std::strlen(s);
  char* p = static_cast<char*>(std::malloc(n + 1));
  if (!p) return DC_NO_MEMORY;
  std::memcpy(p, s, n);
  p[n] = '\0';
  *out = p;
  *cursor = sep ? sep + 1 : nullptr;
  return DC_OK;
}

// ---- Typed access ----

int32_t DCelementInt(const DCelement* e, int32_t def) { return DCelementIntAt(e, 0, def); }
// `def` is used only when there is no n-th value. A value that exists but is empty gives 0, not
// `def`.
int32_t DCelementIntAt(const DCelement* e, int n, int32_t def) {
  DCvalue* v = DCnthValue(e, n);
  return v ? DCvalueGetInt(v) : def;
}
double DCelementDouble(const DCelement* e, double def) { return DCelementDoubleAt(e, 0, def); }
double DCelementDoubleAt(const DCelement* e, int n, double def) {
  DCvalue* v = DCnthValue(e, n);
  return v ? DCvalueGetDouble(v) : def;
}
const char* DCelementText(const DCelement* e) { return DCelementTextAt(e, 0); }
const char* DCelementTextAt(const DCelement* e, int n) {
  DCvalue* v = DCnthValue(e, n);
  return v ? DCvalueText(v) : nullptr;
}
int64_t DCelementOffset(const DCelement* e) {
  DCvalue* v = DCnthValue(e, 0);
  return v ? v->fileOffset : 0;
}
int64_t DCelementLength(const DCelement* e) {
  DCvalue* v = DCnthValue(e, 0);
  return v ? v->length : 0;
}

// The getters from here to DCgetValueCount search nested sequences too, depth first in list order.
// If a sequence that contains the tag stands before the top-level element, the nested one is found
// first; the DCgetTop functions avoid that.
int32_t DCgetInt(DCrecord* r, uint32_t tag, int32_t def) { return DCelementIntAt(DCfindElement(r, nullptr, tag, 1), 0, def); }
int32_t DCgetIntAt(DCrecord* r, uint32_t tag, int n, int32_t def) { return DCelementIntAt(DCfindElement(r, nullptr, tag, 1), n, def); }
double DCgetDouble(DCrecord* r, uint32_t tag, double def) { return DCelementDoubleAt(DCfindElement(r, nullptr, tag, 1), 0, def); }
double DCgetDoubleAt(DCrecord* r, uint32_t tag, int n, double def) { return DCelementDoubleAt(DCfindElement(r, nullptr, tag, 1), n, def); }
const char* DCgetText(DCrecord* r, uint32_t tag) { return DCelementTextAt(DCfindElement(r, nullptr, tag, 1), 0); }
const char* DCgetTextAt(DCrecord* r, uint32_t tag, int n) { return DCelementTextAt(DCfindElement(r, nullptr, tag, 1), n); }
int64_t DCgetOffset(DCrecord* r, uint32_t tag) { return DCelementOffset(DCfindElement(r, nullptr, tag, 1)); }
int64_t DCgetLength(DCrecord* r, uint32_t tag) { return DCelementLength(DCfindElement(r, nullptr, tag, 1)); }
int DCgetValueCount(DCrecord* r, uint32_t tag) { return DCvalueCount(DCfindElement(r, nullptr, tag, 1)); }

// The DCgetTop functions look only at the record's direct children, or at the record itself when
// it has none.
int32_t DCgetTopInt(DCrecord* r, uint32_t tag, int32_t def) { return DCelementIntAt(DCfindElement(r, nullptr, tag, 0), 0, def); }
int32_t DCgetTopIntAt(DCrecord* r, uint32_t tag, int n, int32_t def) { return DCelementIntAt(DCfindElement(r, nullptr, tag, 0), n, def); }
double DCgetTopDouble(DCrecord* r, uint32_t tag, double def) { return DCelementDoubleAt(DCfindElement(r, nullptr, tag, 0), 0, def); }
double DCgetTopDoubleAt(DCrecord* r, uint32_t tag, int n, double def) { return DCelementDoubleAt(DCfindElement(r, nullptr, tag, 0), n, def); }
const char* DCgetTopText(DCrecord* r, uint32_t tag) { return DCelementTextAt(DCfindElement(r, nullptr, tag, 0), 0); }
const char* DCgetTopTextAt(DCrecord* r, uint32_t tag, int n) { return DCelementTextAt(DCfindElement(r, nullptr, tag, 0), n); }
int DCgetTopValueCount(DCrecord* r, uint32_t tag) { return DCvalueCount(DCfindElement(r, nullptr, tag, 0)); }

// ---- Setters ----

namespace {

// The value is appended before `store` runs, so if storing fails an empty value remains in the
// element. Null text is no failure: it adds an empty value on purpose and returns DC_OK.
template <class Store>
int appendStore(DCelement* e, Store store) {
  if (!isElement(e)) return DC_BAD_RECORD;
  DCvalue* v = DCnewValue(e);
  if (!v) return DC_NO_MEMORY;
  return store(v);
}

template <class T>
int appendNumbers(DCelement* e, const T* array, int n) {
  if (!isElement(e)) return DC_BAD_RECORD;
  // No array or no numbers is a success that adds nothing. If memory runs out midway, the numbers
  // already added stay.
  if (!array || n <= 0) return DC_OK;
  for (int i = 0; i < n; ++i) {
    DCvalue* v = DCnewValue(e);
    if (!v) return DC_NO_MEMORY;
    DCvalueSetInt(v, static_cast<int32_t>(array[i]));
  }
  return DC_OK;
}

DCelement* elementFor(DCrecord* container, uint32_t tag, int* status) {
  if (!isNode(container)) {
    *status = DC_BAD_RECORD;
    return nullptr;
  }
  // Existing values are kept, so repeated DCadd calls on one tag build up a multi-valued element:
  // two DCaddInt calls leave two values.
  DCelement* e = DCfindOrCreateKeep(container, tag, nullptr);
  *status = e ? DC_OK : DC_NO_MEMORY;
  return e;
}

}  // namespace

int DCelementAddInt(DCelement* e, int32_t x) {
  return appendStore(e, [x](DCvalue* v) { return DCvalueSetInt(v, x); });
}
int DCelementAddDate(DCelement* e, const char* t) {
  return appendStore(e, [t](DCvalue* v) { return DCvalueSetText(v, t, DC_VALUE_DATE); });
}
int DCelementAddTime(DCelement* e, const char* t) {
  return appendStore(e, [t](DCvalue* v) { return DCvalueSetText(v, t, DC_VALUE_TIME); });
}
int DCelementAddText(DCelement* e, const char* t) {
  return appendStore(e, [t](DCvalue* v) { return DCvalueSetText(v, t, DC_VALUE_TEXT); });
}
int DCelementAddDouble(DCelement* e, double x) {
  return appendStore(e, [x](DCvalue* v) { return DCvalueSetDouble(v, x); });
}
int DCelementAddBytes(DCelement* e, const void* b, int64_t n) {
  return appendStore(e, [b, n](DCvalue* v) { return DCvalueSetBytes(v, b, n); });
}
int DCelementAddUS(DCelement* e, const uint16_t* a, int n) { return appendNumbers(e, a, n); }
int DCelementAddUL(DCelement* e, const uint32_t* a, int n) { return appendNumbers(e, a, n); }

// Forms a whole function body. It needs parameters named `container` and `tag`, and gives `call`
// the element as `e`; each path returns.
#define DC_BY_TAG(call)                             \
  int st;                                           \
  DCelement* e = elementFor(container, tag, &st);   \
  if (!e) return st;                                \
  return call;

int DCaddInt(DCrecord* container, uint32_t tag, int32_t x) { DC_BY_TAG(DCelementAddInt(e, x)) }
int DCaddDate(DCrecord* container, uint32_t tag, const char* t) { DC_BY_TAG(DCelementAddDate(e, t)) }
int DCaddTime(DCrecord* container, uint32_t tag, const char* t) { DC_BY_TAG(DCelementAddTime(e, t)) }
int DCaddText(DCrecord* container, uint32_t tag, const char* t) {
  int st;
  DCelement* e = elementFor(container, tag, &st);
  if (!e) return st;
  // The element's VR picks the value type, so a date or time tag gets a typed value without the
  // caller choosing DCaddDate or DCaddTime.
  st = e->vr == DC_VR_DA   ? DCelementAddDate(e, t)
       : e->vr == DC_VR_TM ? DCelementAddTime(e, t)
                           : DCelementAddText(e, t);
  // A transfer syntax stored at the top level sets the context's encoding.
  if (st == DC_OK && tag == 0x00020010 && container->kind == DC_KIND_CONTEXT && t)
    DCapplyTransferSyntax(static_cast<DCcontext*>(container), t);
  return st;
}
int DCaddDouble(DCrecord* container, uint32_t tag, double x) { DC_BY_TAG(DCelementAddDouble(e, x)) }
int DCaddBytes(DCrecord* container, uint32_t tag, const void* b, int64_t n) { DC_BY_TAG(DCelementAddBytes(e, b, n)) }
int DCaddUS(DCrecord* container, uint32_t tag, const uint16_t* a, int n) { DC_BY_TAG(DCelementAddUS(e, a, n)) }
int DCaddUL(DCrecord* container, uint32_t tag, const uint32_t* a, int n) { DC_BY_TAG(DCelementAddUL(e, a, n)) }

#undef DC_BY_TAG

// ---- Image description ----

namespace {

// Always takes the values from the dataset by a deep search, and replaces out-of-range ones with
// usable defaults: samples per pixel outside 1 to 4 become 1, pixel representation and planar
// configuration other than 0 or 1 become 0. Only the byte order comes from the context.
void describe(DCrecord* r, DCimageDescription* d) {
  DCcontext* root = DCrootContext(r);
  *d = DCimageDescription{};
  d->width = DCgetInt(r, 0x00280011);
  d->height = DCgetInt(r, 0x00280010);
  d->byteOrder = static_cast<int32_t>(root ? root->byteOrder : DC_BYTE_ORDER_LITTLE);
  d->bitsAllocated = DCgetInt(r, 0x00280100);
  d->samplesPerPixel = DCgetInt(r, 0x00280002);
  if (d->samplesPerPixel < 1 || d->samplesPerPixel > 4) d->samplesPerPixel = 1;
  d->bitsStored = DCgetInt(r, 0x00280101);
  d->highBit = DCgetInt(r, 0x00280102);
  d->pixelRepresentation = DCgetInt(r, 0x00280103);
  if (d->pixelRepresentation < 0 || d->pixelRepresentation > 1) d->pixelRepresentation = 0;
  d->photometric = DCphotometricCode(DCgetText(r, 0x00280004));
  d->planarConfiguration = DCgetInt(r, 0x00280006);
  if (d->planarConfiguration < 0 || d->planarConfiguration > 1) d->planarConfiguration = 0;
}

}  // namespace

int DCgetImageDescription(DCrecord* record, DCimageDescription* out, int32_t* hasOverlay) {
  if (!isNode(record) || !out) return DC_BAD_RECORD;
  // For a context this returns the description last stored by DCcacheImageDescription, so changes
  // to the dataset show only after that is called again. For an element it is worked out afresh.
  // The overlay search below looks at the dataset in both cases.
  if (record->kind == DC_KIND_CONTEXT) {
    auto* c = static_cast<DCcontext*>(record);
    *out = c->imageDescription;
    // A description that was never cached may hold 0 here, and callers can rely on at least one
    // sample.
    if (out->samplesPerPixel < 1) out->samplesPerPixel = 1;
  } else {
    describe(record, out);
  }
  if (hasOverlay) *hasOverlay = DCfindElement(record, nullptr, 0x60000010, 1) ? 1 : 0;
  return DC_OK;
}

// The record may be a nested item, but the result is stored in its root context, where it replaces
// the description cached before.
int DCcacheImageDescription(DCrecord* record) {
  DCcontext* root = DCrootContext(record);
  if (!root) return DC_BAD_RECORD;
  describe(record, &root->imageDescription);
  root->imageDescriptionCached = 1;
  return DC_OK;
}

// Bytes in one uncompressed frame, with bits rounded up to whole bytes. For 512 x 512, one sample
// and 12 bits: (12 + 7) / 8 = 2, so 262144 * 2 = 524288. Negative inputs count as 0, and missing
// samples as 1.
int64_t DCframeSize(DCrecord* record) {
  auto nonNegative = [](int32_t v) -> int64_t { return v < 0 ? 0 : v; };
  int64_t rows = nonNegative(DCgetInt(record, 0x00280010));
  int64_t cols = nonNegative(DCgetInt(record, 0x00280011));
  int64_t samples = nonNegative(DCgetInt(record, 0x00280002));
  if (samples == 0) samples = 1;
  int64_t bits = nonNegative(DCgetInt(record, 0x00280100));
  // Falls back to the bits stored when no bits allocated are given. If both are 0, each sample
  // counts as one byte.
  if (bits == 0) bits = nonNegative(DCgetInt(record, 0x00280101));
  int64_t size = rows * cols * samples;
  if (bits) size *= (bits + 7) / 8;
  return size;
}

// Releases memory this library hands over to the caller, such as the parts from DCsplitValue.
// Texts returned by DCvalueText or DCgetText belong to their values and must not be passed here.
int DCfree(void* pointer) {
  std::free(pointer);
  return DC_OK;
}

// The entry that kOwnCallbacks publishes for frame lengths; an installed table can replace it,
// while direct calls to DCframeSize are unaffected.
int64_t DCframeLengthOf(DCrecord* dataset) { return DCframeSize(dataset); }
