/*
 * Keeps named objects in one process-wide map and turns an object's frame ranges into an array
 * that callers can work on. Creation, lookup and release pass a name through the same
 * normalisation, so differently spelled names can meet in one entry. An alias borrows the array of
 * its parent and raises the parent's alias count, which blocks the parent's release until the
 * alias is freed. GPapplyPerFrame builds on this: it selects the frames of its arguments, binds
 * them to temporary aliases, calls the function and then takes everything down again. Lookup and
 * creation report through GPlastError, while release and per-frame calls return their status.
 */
#include "GPobject.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>

int32_t GPlastError = 0;

namespace {

// Shared by all base names and never reset when an object is freed; it wraps to 0 after INT32_MAX,
// so GPtempObject still has to test that a name is unused.
int32_t gTempCounter = 0;

// Ordered by the name's bytes as unsigned characters (std::string's comparison). Never destroyed, so
// objects stay reachable until the process ends.
std::map<std::string, GPobject*>& registry() {
  static auto* r = new std::map<std::string, GPobject*>;
  return *r;
}

// Fixed ranges keep registry keys independent of the locale, and bytes from 0x80 up do not count
// as letters.
bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The leading number of a text, as the C library's atof reads it but without locale; 0 when there is none.
double parseLeadingDouble(const char* text) {
  const char* p = text;
  while (*p && isAsciiSpace(*p)) ++p;
  bool negative = false;
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are consumed
  // beforehand and the sign is applied on return.
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  const char* end = p;
  while (*end) ++end;
  double v = 0.0;
  auto res = std::from_chars(p, end, v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Too large or too small: the C library gives a signed infinity or zero.
    bool tiny = false;
    // from_chars leaves v unchanged when out of range, so the exponent's sign decides: "1e999"
    // gives infinity and "1e-999" gives 0. The scan stops at res.ptr because later text is not
    // part of the number.
    for (const char* q = p; q < res.ptr; ++q)
      if (*q == 'e' || *q == 'E') {
        tiny = q[1] == '-';
        break;
      }
    v = tiny ? 0.0 : HUGE_VAL;
  } else if (res.ec != std::errc()) {
    return 0.0;
  }
  return negative ? -v : v;
}

}  // namespace

// For example, "img12u7" becomes "img12u", and "Tmp3" and "Tmp4" both become "Tmp" and name the
// same object. A null name is treated as an empty one.
std::string GPnormaliseName(const char* name, uint32_t kind) {
  std::string s = name ? name : "";
  // Digits carry the meaning of a literal: cut like other names, "1e5" and "1e7" would both become
  // "1e" and share one value.
  if (kind == GP_KIND_LITERAL || kind == GP_KIND_VERBATIM) return s;
  size_t cut = std::string::npos;
  for (size_t i = s.size(); i > 0; --i)
    if (isAsciiLetter(static_cast<unsigned char>(s[i - 1]))) {
      cut = i;
      break;
    }
  if (cut != std::string::npos) s.resize(cut);
  return s;
}

// Registers a new, empty object and returns the same status that it leaves in GPlastError. Kinds
// share one key space, so a name taken by an object of another kind is refused too.
int32_t GPcreateObject(const char* name, uint32_t kind, GPobject** out) {
  if (out) *out = nullptr;
  GPobject* o = new (std::nothrow) GPobject;
  if (!o) return GPlastError = GP_ERR_NO_MEMORY;
  o->kind = kind;
  o->name = GPnormaliseName(name, kind);
  // emplace leaves an existing entry alone when the key is taken, so just the new object has to be
  // discarded.
  auto [it, inserted] = registry().emplace(o->name, o);
  if (!inserted) {
    delete o;
    return GPlastError = GP_ERR_NAME_EXISTS;
  }
  if (out) *out = o;
  return GPlastError = 0;
}

// The kind steers only the normalisation of the name; it is not compared with the kind of the
// object found, which may differ.
GPobject* GPfindObject(const char* name, uint32_t kind) {
  auto& r = registry();
  auto it = r.find(GPnormaliseName(name, kind));
  if (it == r.end()) {
    GPlastError = GP_ERR_NO_SUCH_NAME;
    return nullptr;
  }
  GPlastError = 0;
  return it->second;
}

GPobject* GPtempObject(uint32_t kind, const char* base) {
  const std::string b = base ? base : "";
  std::string name;
  do {
    const int32_t n = gTempCounter;
    gTempCounter = n == INT32_MAX ? 0 : n + 1;
    // The closing letter protects the number from normalisation: "Tmp0u" stays whole, whereas
    // "Tmp0" would be cut to "Tmp" on each round.
    name = b + std::to_string(n) + "u";
  } while (GPfindObject(name.c_str(), 1000) != nullptr);
  GPobject* o = nullptr;
  GPcreateObject(name.c_str(), kind, &o);
  return o;
}

// The alias shares the array pointer without owning it and starts with no frame ranges, so the
// caller sets them before selecting from it. The serial is kept per object, giving names such as
// "A.0.COPY" and then "A.1.COPY".
GPobject* GPaliasObject(GPobject* object, const char* suffix) {
  if (!object) {
    GPlastError = GP_ERR_NULL_OBJECT;
    return nullptr;
  }
  const std::string sfx = suffix ? suffix : "";
  std::string name;
  do {
    const int32_t n = object->aliasSerial;
    object->aliasSerial = n == INT32_MAX ? 0 : n + 1;
    name = object->name + "." + std::to_string(n) + "." + sfx;
  } while (GPfindObject(name.c_str(), object->kind) != nullptr);
  GPobject* a = nullptr;
  if (GPcreateObject(name.c_str(), object->kind, &a) != 0) return nullptr;
  a->array = object->array;
  a->flags = (object->flags & (GP_FLAG_EMPTY | GP_FLAG_LITERAL | GP_FLAG_READ_ONLY)) | GP_FLAG_ALIAS;
  a->parent = object;
  ++object->aliasCount;
  return a;
}

// Returns 1 on success and 0 on failure, with the reason in GPlastError. Asking again for the same
// text yields the object already registered, and its number is not parsed again.
int32_t GPliteral(GPobject** out, const char* text) {
  if (out) *out = nullptr;
  if (!text) {
    GPlastError = GP_BAD_ARGUMENT;
    return 0;
  }
  GPobject* o = GPfindObject(text, GP_KIND_LITERAL);
  if (!o && GPcreateObject(text, GP_KIND_LITERAL, &o) != 0) return 0;
  if (o->flags & GP_FLAG_EMPTY) {
    GParray* a = new (std::nothrow) GParray(GP_TYPE_d, {1});
    double* d = a ? a->dataDouble() : nullptr;
    if (!d) {
      // The object stays registered and flagged empty, so a later call with this text tries the
      // allocation again.
      delete a;
      GPlastError = GP_ERR_NO_MEMORY;
      return 0;
    }
    d[0] = parseLeadingDouble(text);
    o->array = a;
    o->frameRanges = {{1, 1}, {-1, -1}};
    o->flags &= ~GP_FLAG_EMPTY;
  }
  o->flags |= GP_FLAG_LITERAL;
  GPlastError = 0;
  if (out) *out = o;
  return 1;
}

// Deleting a frame list does not delete its frames, hence the separate freeFrames. The empty flag
// and the frame ranges are left as they were, for the caller to adjust.
int32_t GPdetachArray(GPobject* object) {
  if (!object) return GP_BAD_ARGUMENT;
  if (object->isReadOnly()) return GP_ERR_READ_ONLY;
  GParray* a = object->array;
  if (!a) return 0;
  if (a->isFrameList() && object->kind != GP_KIND_FRAMES_SHARED) a->freeFrames();
  delete a;
  object->array = nullptr;
  return 0;
}

int32_t GPfreeObject(GPobject* object) {
  if (!object) return GP_ERR_NULL_OBJECT;
  if (object->isReadOnly()) return GP_ERR_READ_ONLY;
  if (object->aliasCount > 0) return GP_ERR_HAS_ALIASES;
  // An alias borrows its parent's array; deleting it here would leave the parent with a dangling
  // pointer.
  if (!object->isAlias()) {
    if (int32_t r = GPdetachArray(object)) return r;
  }
  auto& r = registry();
  auto it = r.find(object->name);
  if (it == r.end() || it->second != object) return GP_ERR_NO_SUCH_NAME;
  r.erase(it);
  // Only the parent of an alias (or of an object made to count against one) loses a count, and only now.
  if (object->parent != object && object->parent->aliasCount > 0) --object->parent->aliasCount;
  delete object;
  return 0;
}

bool GPsetFrameRanges(GPobject* object, const std::vector<GPframeRange>& ranges) {
  if (!object || ranges.size() > size_t(GP_MAX_FRAME_RANGES)) return false;
  object->frameRanges = ranges;
  object->frameRanges.push_back({-1, -1});
  return true;
}

int32_t GPframeCountOfRanges(const GPobject* object) {
  if (!object) return 0;
  int64_t n = 0;
  for (const GPframeRange& r : object->frameRanges) {
    if (r.first == -1 && r.last == -1) break;
    // Pairs are inclusive and may run backwards: (3,1) counts 3 frames and (5,5) counts 1. The
    // 64-bit sum lets the total saturate at INT32_MAX instead of overflowing.
    n += (r.last >= r.first ? int64_t(r.last) - r.first : int64_t(r.first) - r.last) + 1;
  }
  return n > INT32_MAX ? INT32_MAX : int32_t(n);
}

// Frame f (1-based) of an object's array: the slot of a frame list, or the plain array as frame 1.
static GParray* frameOf(GParray* a, int64_t f) {
  if (!a->isFrameList()) return f == 1 ? a : nullptr;
  if (f < 1 || f > a->frameCount()) return nullptr;
  return a->frame(int32_t(f - 1));
}

// A frame-list kind, or a count other than 1, gives a new list whose slots borrow the object's
// frames in range order: (3,2) yields frame 3, then frame 2. Frames outside the array become null
// slots. A single frame is returned directly, so it must not be deleted.
GParray* GPselectedArray(GPobject* object, bool* isNew) {
  if (isNew) *isNew = false;
  if (!object || !object->array) return nullptr;
  GParray* a = object->array;
  const int32_t count = GPframeCountOfRanges(object);
  if (object->kind == GP_KIND_FRAMES || count != 1) {
    GParray* list = GParray::frameList(count);
    GParray** slots = list->framePointers();
    if (!slots && count > 0) {
      delete list;
      return nullptr;
    }
    int64_t k = 0;
    for (const GPframeRange& r : object->frameRanges) {
      if (r.first == -1 && r.last == -1) break;
      const int64_t stepDir = r.last >= r.first ? 1 : -1;
      for (int64_t f = r.first;; f += stepDir) {
        if (k < count) slots[k++] = frameOf(a, f);
        // Testing after the slot is filled includes the last frame and makes a pair with equal
        // ends yield exactly one.
        if (f == r.last) break;
      }
    }
    if (isNew) *isNew = true;
    return list;
  }
  // A count of 1 means a single pair with equal ends, so its start is the wanted frame.
  int32_t selected = 1;
  for (const GPframeRange& r : object->frameRanges) {
    if (r.first == -1 && r.last == -1) break;
    selected = r.first;
    break;
  }
  if (!a->isFrameList()) return selected == 1 ? a : nullptr;
  if (a->frameCount() >= 1) return frameOf(a, selected);
  // An empty list is handed back as a new empty list, so callers can tell it from a missing frame,
  // which gives null.
  if (isNew) *isNew = true;
  return GParray::frameList(0);
}

void GPreleaseSelection(GParray* selection, bool isNew) {
  if (isNew) delete selection;
}

// Descends one level per round, passing over null slots and empty lists: from [[], [null, X]] it
// reaches X. Once a slot is chosen, its later siblings are not tried.
GParray* GPfirstArray(GParray* array) {
  GParray* a = array;
  while (a && a->isFrameList()) {
    GParray* next = nullptr;
    const int64_t n = a->frameCount();
    for (int64_t i = 0; i < n; ++i) {
      GParray* f = a->frame(int32_t(i));
      if (f && !(f->isFrameList() && f->frameCount() == 0)) {
        next = f;
        break;
      }
    }
    a = next;
  }
  return a;
}

int32_t GPobjectRank(GPobject* object) {
  if (!object || !object->array) return 0;
  if (object->kind == GP_KIND_ROI) {
    // The array is a frame list of ROI records; a record's third slot holds the grid dims.
    GParray* rec = object->array->isFrameList() ? object->array->frame(0) : nullptr;
    GParray* grid = (rec && rec->isFrameList()) ? rec->frame(2) : nullptr;
    // The grid vector has one entry per axis, so its length is the rank.
    return grid ? grid->dim(0) : 0;
  }
  GParray* first = GPfirstArray(object->array);
  return first ? (first->rank < 0 ? 0 : first->rank) : 0;
}

size_t GPobjectCount() { return registry().size(); }

bool GPisRoiRecord(GParray* a) {
  if (!a || !a->isFrameList() || a->frameCount() != 3) return false;
  GParray* g = a->frame(2);
  return g && g->type == GP_TYPE_I;
}

// Runs in three phases: select and alias the arguments, call fn per frame, then clean up. A
// failure in the first two skips to the cleanup, which also copes with arguments that were only
// partly set up.
int32_t GPapplyPerFrame(GPframeFunction fn, int32_t count, GPobject* const* objects) {
  if (!fn || count < 0 || count > 5 || (count > 0 && !objects)) return GP_BAD_ARGUMENT;
  struct Arg {
    GPobject* object = nullptr;
    GParray* selection = nullptr;
    bool isNew = false;
    bool perFrame = false;
    GPobject* alias = nullptr;
    GParray* wrapper = nullptr;  // a ROI alias's one-slot list of records
  };
  Arg args[5];
  int32_t r = 0;
  int64_t frames = -1;
  for (int32_t i = 0; i < count && r == 0; ++i) {
    Arg& a = args[i];
    a.object = objects[i];
    if (!a.object) continue;
    a.selection = GPselectedArray(a.object, &a.isNew);
    if (!a.selection) {
      r = GP_OBJECT_NO_ARRAY;
      break;
    }
    const bool roi = a.object->kind == GP_KIND_ROI;
    // A ROI record is itself a frame list, so without this test its three slots would be walked as
    // if they were frames.
    a.perFrame = a.selection->isFrameList() && !(roi && GPisRoiRecord(a.selection));
    if (a.perFrame) {
      if (frames < 0) frames = a.selection->frameCount();
      else if (a.selection->frameCount() != frames) r = GP_SHAPE;
    }
    if (r == 0) {
      a.alias = GPaliasObject(a.object, "COPY");
      if (!a.alias) r = GP_ERR_TEMP_OBJECT;
      else if (roi && !(a.wrapper = GParray::frameList(1))->framePointers()) r = GP_ERR_NO_MEMORY;
    }
  }
  // Without a frame-list argument fn runs once. A frame list with no frames leaves the count at 0,
  // so fn is not called and the result is 0.
  if (frames < 0) frames = 1;
  GPobject* bound[5] = {};
  for (int64_t f = 0; f < frames && r == 0; ++f) {
    for (int32_t i = 0; i < count; ++i) {
      Arg& a = args[i];
      if (!a.alias) continue;
      GParray* frame = a.perFrame ? a.selection->frame(int32_t(f)) : a.selection;
      int32_t last = 1;
      if (a.wrapper) {
        // Code that reads a ROI object expects a list of records, so the record goes into a
        // one-slot list that is refilled for each frame.
        a.wrapper->framePointers()[0] = frame;
        a.alias->array = a.wrapper;
      } else {
        a.alias->array = frame;
        if (frame && frame->isFrameList() && frame->frameCount() > 0) last = int32_t(frame->frameCount());
      }
      GPsetFrameRanges(a.alias, {{1, last}});
      bound[i] = a.alias;
    }
    r = fn(bound);
  }
  for (int32_t i = count - 1; i >= 0; --i) {
    Arg& a = args[i];
    if (a.alias) {
      // The stand-in copied a read-only flag from its object; it must still go.
      a.alias->array = nullptr;
      a.alias->flags &= ~GP_FLAG_READ_ONLY;
      GPfreeObject(a.alias);
    }
    if (a.wrapper) {
      // The record belongs to the argument's array, so the slot is emptied before its list goes.
      a.wrapper->framePointers()[0] = nullptr;
      delete a.wrapper;
    }
    GPreleaseSelection(a.selection, a.isNew);
  }
  return r;
}
