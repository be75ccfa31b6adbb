/*
 * Carries out the calls on named objects: allocation, assignment, copying, geometry and access to
 * frame data. Most calls that write follow one path: check the arguments and the read-only flag,
 * select frames through GPselection, build an operation graph and evaluate it straight into the
 * destination's selected array. Such destinations need an array beforehand, usually from
 * GPallocate. GPsubImage and GPslice work the other way round: they need a destination without an
 * array and give it views onto the source's frames. Frame numbers, corners and axes are 1-based at
 * this level and become 0-based just before a view is made.
 */
#include "GPobjectApi.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "GPoperations.h"

namespace {

bool isEmptyList(GParray* a) { return a->isFrameList() && a->frameCount() == 0; }

// Upper and lower case differ for C, I, L and S but mean the same type for D, F and X. An unknown
// letter gives -1, which GPallocate refuses.
int32_t typeOfLetter(int32_t letter) {
  switch (letter) {
    case 'C': return GP_TYPE_C;
    case 'D': case 'd': return GP_TYPE_d;
    case 'F': case 'f': return GP_TYPE_f;
    case 'I': return GP_TYPE_I;
    case 'L': return GP_TYPE_L;
    case 'S': return GP_TYPE_S;
    case 'X': case 'x': return GP_TYPE_x;
    case 'c': return GP_TYPE_c;
    case 'i': return GP_TYPE_i;
    case 'l': return GP_TYPE_l;
    case 's': return GP_TYPE_s;
    default: return -1;
  }
}

// The values of a vector along axis 0 as 32-bit integers. Arrays that are not 'l' are clamped into
// 0..INT32_MAX first (NaN gives 0), as coordinates need.
bool readInts(GParray* a, std::vector<int32_t>& out) {
  out.clear();
  if (!a || a->isFrameList() || !a->dataAny(0, nullptr)) return false;
  const int64_t n = a->elementCount(a->rank);
  int64_t o = 0;
  for (int64_t i = 0; i < n; ++i) {
    // 'l' values pass through unclamped, so a corner that zeroBased has turned from 0 into -1
    // reaches GPnewRegionView as -1.
    if (a->type == GP_TYPE_l) {
      out.push_back(static_cast<int32_t*>(a->data)[o]);
    } else {
      const double v = GPelementAsDouble(a, o);
      out.push_back(!(v > 0) ? 0 : (v >= 2147483647.0 ? INT32_MAX : int32_t(v)));
    }
    // Elements need not be adjacent in memory, so the offset is stepped along the axis; the test
    // avoids a step beyond the last element.
    if (i + 1 < n) o = a->stepOffset(0, o);
  }
  return true;
}

// Corners of a sub-image made 0-based: an 'l' copy (frame by frame for frame lists) holding value - 1.
GParray* zeroBased(GParray* c) {
  if (c->isFrameList()) {
    const int64_t n = c->frameCount();
    GParray* list = GParray::frameList(int32_t(n));
    GParray** slots = list->framePointers();
    for (int64_t i = 0; i < n; ++i) {
      GParray* f = c->frame(int32_t(i));
      // An empty slot stays empty, while a failed conversion of an existing frame discards the
      // whole list.
      slots[i] = f ? zeroBased(f) : nullptr;
      if (f && !slots[i]) {
        GPdestroyFrameList(list);
        return nullptr;
      }
    }
    return list;
  }
  if (!c->dataAny(0, nullptr)) return nullptr;
  const int64_t n = c->elementCount(c->rank);
  GParray* out = GParray::ofLength(GP_TYPE_l, int32_t(n));
  int32_t* p = out->dataLong();
  if (!p && n > 0) {
    delete out;
    return nullptr;
  }
  int64_t o = 0;
  for (int64_t i = 0; i < n; ++i) {
    // Working in double avoids integer overflow when 1 is subtracted: 2.9 becomes 2 and then 1.
    // The next line saturates the result, and NaN ends up as INT32_MIN because it fails the first
    // comparison.
    const double v = std::trunc(GPelementAsDouble(c, o)) - 1.0;
    p[i] = !(v > -2147483648.0) ? INT32_MIN : (v > 2147483647.0 ? INT32_MAX : int32_t(v));
    if (i + 1 < n) o = c->stepOffset(0, o);
  }
  return out;
}

// Builds on the array keeping its own status: assignFrom leaves the outcome in dst. A null root,
// as from a graph that could not be built, becomes GP_BAD_ARGUMENT.
int32_t evaluateInto(GParray* dst, GPoperand* root) {
  if (!root) return GP_BAD_ARGUMENT;
  return dst->assignFrom(root)->status;
}

// GPapplyPerFrame passes objects and nothing else, so the copy code travels as the value of a
// third, constant object. GPcopy then starts afresh on a single pair of frames.
int32_t copyFrame(GPobject* const* o) {
  const double code = o[2] && o[2]->array ? GPelementAsDouble(GPfirstArray(o[2]->array), 0) : 0.0;
  return GPcopy(o[0], o[1], GPtruncToInt32(code));
}

// Method 0 and unlisted numbers fall to reSizeNN. When shrinking, GPcopy passes just 0 or 3.
const char* resizeOperation(int32_t method) {
  switch (method) {
    case 1: case 2: return "reSizeBL";
    case 3: return "reSizeBLI";
    case 4: case 5: return "reSizeBC";
    case 6: case 7: return "reSizeCS";
    default: return "reSizeNN";
  }
}

// A frame-list selection, or the plain array as the only frame.
std::vector<GParray*> framesOf(GParray* a) {
  std::vector<GParray*> out;
  if (!a->isFrameList()) {
    out.push_back(a);
    return out;
  }
  // Null slots are kept, so positions still match frame numbers and the caller has to test each
  // entry.
  for (int64_t i = 0; i < a->frameCount(); ++i) out.push_back(a->frame(int32_t(i)));
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// ROI records

GParray* GPnewRoiRecord(int32_t rank, const int32_t* gridDims) {
  // Slots 0 and 1, the start and end runs, are left for the caller to fill; only the grid vector
  // is made here. It is what makes GPisRoiRecord accept the list.
  GParray* rec = GParray::frameList(3);
  GParray** slots = rec->framePointers();
  GParray* grid = GParray::ofLength(GP_TYPE_I, rank);
  uint32_t* g = grid->dataUInt();
  if (!slots || (!g && rank > 0)) {
    delete grid;
    delete rec;
    return nullptr;
  }
  for (int32_t k = 0; k < rank; ++k) g[k] = static_cast<uint32_t>(gridDims[k]);
  slots[2] = grid;
  return rec;
}

// A record is a frame list as well, so it has to be ruled out first. Only the first slot is
// examined, and an empty list does not qualify.
bool GPisRoiList(GParray* a) {
  return a && a->isFrameList() && !GPisRoiRecord(a) && a->frameCount() > 0 && GPisRoiRecord(a->frame(0));
}

// The grid vector holds one dimension per axis, so its element count is the rank; an array that is
// not a record gives 0.
int32_t GProiRank(GParray* record) {
  if (!GPisRoiRecord(record)) return 0;
  return int32_t(record->frame(2)->elementCount(1));
}

int32_t GProiDim(GParray* record, int32_t k) {
  // Axes beyond the rank count as extent 1, and so does every axis of an array that is not a
  // record.
  if (k < 0 || k >= GProiRank(record)) return 1;
  return int32_t(record->frame(2)->dataUInt()[k]);
}

bool GPsameRoiGrid(GParray* record, GParray* array) {
  if (!array || array->isFrameList()) return false;
  const int32_t r = GProiRank(record);
  // Ranks must agree before dimensions are compared: a 4 x 5 grid does not match a 4 x 5 x 1
  // array.
  if (r != array->rank) return false;
  for (int32_t k = 0; k < r; ++k)
    if (GProiDim(record, k) != array->dims[k]) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Allocation and assignment

int32_t GPallocate(GPobject* object, int32_t size0, int32_t size1, int32_t size2, int32_t frames,
                   int32_t letter, double fill) {
  if (!object || object->isReadOnly() || frames <= 0) return GP_BAD_ARGUMENT;
  // An existing array is not replaced; the caller detaches it first.
  if (object->array) return GP_ALREADY_SET;
  const bool none = letter == GP_LETTER_NONE;
  // GP_LETTER_NONE reserves without creating frames: several frames give a list of empty slots,
  // and a single plain frame leaves the array pointer null.
  const int32_t type = none ? GP_TYPE_UNDETERMINED : typeOfLetter(letter);
  if (type < 0) return GP_BAD_ARGUMENT;
  const uint32_t kind = object->kind;
  // These kinds get a list even for one frame, since code that reads a ROI object looks for its
  // record in slot 0.
  const bool container =
      frames > 1 || kind == GP_KIND_FRAMES || kind == GP_KIND_FRAMES_SHARED || kind == GP_KIND_ROI;
  object->flags |= GP_FLAG_EMPTY;
  if (!GPsetFrameRanges(object, {{1, frames}})) return GP_BAD_ARGUMENT;
  // A size of 0 marks an absent axis: (64, 0, 0) has rank 1 and (64, 48, 0) has rank 2.
  const int32_t rank = size2 != 0 ? 3 : (size1 != 0 ? 2 : 1);
  const int32_t dims[3] = {size0, size1, size2};

  GParray* list = nullptr;
  GParray** slots = nullptr;
  if (container) {
    list = new (std::nothrow) GParray(GP_TYPE_p, {frames});
    slots = list ? list->framePointers() : nullptr;
    if (!slots) {
      delete list;
      return GP_ERR_NO_MEMORY;
    }
  }
  GParray* single = nullptr;
  int32_t r = 0;
  for (int32_t f = 0; f < frames && !none && r == 0; ++f) {
    GParray* a = kind == GP_KIND_ROI ? GPnewRoiRecord(rank, dims) : new (std::nothrow) GParray(type, rank, dims);
    if (!a) {
      r = GP_ERR_NO_MEMORY;
      break;
    }
    // Stored before it is filled, so the error path below finds this frame and destroys it with
    // the earlier ones.
    if (container) slots[f] = a;
    else single = a;
    if (kind == GP_KIND_ROI) continue;
    // The fill value reaches only arrays declared as a single element; larger ones are cleared for
    // GP_KIND_ZEROED and otherwise not written here.
    if (size0 == 1 && size1 == 0 && size2 == 0) {
      r = evaluateInto(a, GPopNode("constant", {GPconstantOperand(GP_TYPE_d, fill)}));
    } else if (kind == GP_KIND_ZEROED) {
      void* p = a->dataAny(0, nullptr);
      if (!p) r = GP_ERR_NO_MEMORY;
      else std::memset(p, 0, size_t(a->elementCount(a->rank) * a->elementSize()));
    }
  }
  if (r != 0) {
    if (list) GPdestroyFrameList(list);
    else GPdestroyFrameList(single);
    return r;
  }
  object->array = container ? list : single;
  object->flags &= ~GP_FLAG_EMPTY;
  return 0;
}

// Spreads the source's value over the destination's selected frames. The value is converted first
// to the type of the destination's first plain array, or keeps its own type when that one is still
// undetermined. A source of several frames is refused, and an empty destination list has nothing
// to write.
int32_t GPassign(GPobject* source, GPobject* destination) {
  if (!destination || !source) return GP_BAD_ARGUMENT;
  if (destination->isReadOnly()) return GP_ERR_READ_ONLY;
  GPselection d(destination);
  if (!d.a) return GP_BAD_ARGUMENT;
  if (isEmptyList(d.a)) return d.a->status;
  GPselection s(source);
  if (!s.a) return GP_OBJECT_NO_ARRAY;
  GParray* value = s.a;
  if (value->isFrameList()) {
    if (value->frameCount() > 1) return GP_ERR_SEVERAL_FRAMES;
    value = GPfirstArray(value);
    if (!value) return GP_OBJECT_NO_ARRAY;
  }
  GParray* first = GPfirstArray(d.a);
  int32_t type = first ? first->type : value->type;
  if (type == GP_TYPE_UNDETERMINED || type == GP_TYPE_UNSET) type = value->type;
  GParray converted(type, value->rank, value->dims);
  if (int32_t r = evaluateInto(&converted, GPopConvert(value))) return r;
  return evaluateInto(d.a, GPopNode("constant", {new GPoperand(&converted)}));
}

// ---------------------------------------------------------------------------------------------------
// Copies, views, geometry

int32_t GPcopy(GPobject* source, GPobject* destination, int32_t code) {
  // Equal shapes and empty lists are converted directly. Frame lists of other shapes are handled
  // pair by pair through copyFrame, and plain arrays of different size are scaled into the part of
  // the destination that keeps the source's proportions.
  if (!source || !destination) return GP_BAD_ARGUMENT;
  if (destination->isReadOnly()) return GP_ERR_READ_ONLY;
  GPselection s(source), d(destination);
  if (!s.a || !d.a) return GP_OBJECT_NO_ARRAY;
  // Codes from 32 up carry the method in code - 32, so 35 means method 3; the offset itself
  // matters only when shrinking.
  const int32_t m = code >= 32 ? code - 32 : code;
  if (isEmptyList(s.a) || isEmptyList(d.a) || GPsameShape(s.a, d.a)) return evaluateInto(d.a, GPopConvert(s.a));

  if (s.a->isFrameList() || d.a->isFrameList()) {
    GPobject* carrier = GPtempObject(GP_KIND_CONSTANT, "Copy.Dummy4dummyGPcopy");
    if (!carrier) return GP_ERR_TEMP_OBJECT;
    int32_t r = GPallocate(carrier, 1, 0, 0, 1, 'd', double(code));
    if (r == 0) {
      GPobject* args[3] = {source, destination, carrier};
      r = GPapplyPerFrame(copyFrame, 3, args);
    }
    // Reached whether or not allocation and copying worked, as the carrier is registered and would
    // otherwise stay in the registry.
    GPfreeObject(carrier);
    return r;
  }

  GParray* src = s.a;
  GParray* dst = d.a;
  const bool zeroed = destination->kind == GP_KIND_ZEROED;
  double scale = 0.0;
  bool first = true;
  for (int32_t k = 0; k < src->rank; ++k) {
    const double ratio = double(dst->dim(k)) / double(src->dims[k] > 0 ? src->dims[k] : 1);
    // The smallest ratio makes the whole source fit. A 100 x 50 source in a 200 x 200 destination
    // has ratios 2 and 4, so the scale is 2 and the region below runs to 199 and 99.
    if (first || ratio < scale) scale = ratio;
    first = false;
  }
  // A source without axes has no ratio, and a zeroed destination takes the source at its own size
  // instead of scaling it.
  if (first || zeroed) scale = 1.0;
  const int32_t rank = dst->rank < 1 ? 1 : dst->rank;
  std::vector<int32_t> lo(size_t(rank), 0), hi(size_t(rank), 0);
  for (int32_t k = 0; k < rank; ++k) {
    hi[size_t(k)] = GPtruncToInt32(double(src->dim(k)) * scale - 0.5);
    // Caps the region two below the first dimension: with 128 there, a source of 200 gives 199,
    // which becomes 126.
    if (zeroed && hi[size_t(k)] >= dst->dim(0) - 1) hi[size_t(k)] = dst->dim(0) - 2;
  }
  // The target region is an image of its own: one column wide, it stays a column.
  GParray* view = GPnewRegionView(dst, lo.data(), hi.data(), true);
  if (!view) return GP_ERR_NO_MEMORY;
  int32_t r;
  if (scale != 1.0) {
    // When shrinking, the requested method gives way to 0 for codes below 32 and to 3 for the
    // others; enlarging uses the method as asked.
    const int32_t method = scale < 1.0 ? (code < 32 ? 0 : 3) : m;
    r = evaluateInto(view, GPopArrays(resizeOperation(method), {src}));
  } else if (zeroed) {
    // The region may have been capped, so the same corners are cut from the source to keep both
    // sides equal in shape.
    GParray* part = GPnewRegionView(src, lo.data(), hi.data(), true);
    r = part ? evaluateInto(view, GPopConvert(part)) : GP_ERR_NO_MEMORY;
    delete part;
  } else {
    r = evaluateInto(view, GPopConvert(src));
  }
  // The evaluation left its status on the temporary view, so it is copied to the array that
  // remains.
  dst->status = r;
  delete view;
  return r;
}

// Takes 0-based corners and calls itself per frame. A plain source with corner lists gives one
// view per corner pair, and a source list with plain corners gives the same region in each frame.
// *out stays null on failure.
int32_t GPregionView(GParray* source, GParray* start, GParray* end, GParray** out, bool keepColumns) {
  if (out) *out = nullptr;
  if (!source || !start || !end || !out) return GP_NO_ARRAY;
  if (source->isFrameList() || start->isFrameList()) {
    if (!source->isFrameList()) {
      if (!end->isFrameList()) return GP_BAD_RANK;
      if (!GPsameDims(start, end)) return GP_SHAPE;
    }
    const int64_t n = source->isFrameList() ? source->frameCount() : start->frameCount();
    GParray* list = GParray::frameList(int32_t(n));
    GParray** slots = list->framePointers();
    if (!slots && n > 0) {
      delete list;
      return GP_NO_MEMORY;
    }
    for (int64_t i = n - 1; i >= 0; --i) {
      const int32_t f = int32_t(i);
      GParray* src = source->isFrameList() ? source->frame(f) : source;
      GParray* st = start->isFrameList() ? start->frame(f) : start;
      GParray* en = end->isFrameList() ? end->frame(f) : end;
      int32_t r = GPregionView(src, st, en, &slots[i], keepColumns);
      if (r != 0) {
        // Views already made for other frames go with the list, so the caller gets a complete
        // result or none.
        GPdestroyFrameList(list);
        return r;
      }
    }
    *out = list;
    return 0;
  }
  std::vector<int32_t> s, e;
  if (!readInts(start, s) || !readInts(end, e)) return GP_NO_MEMORY;
  const size_t rank = size_t(source->rank < 0 ? 0 : source->rank);
  // Each corner needs exactly one coordinate per source axis, as GPnewRegionView receives bare
  // pointers without lengths.
  if (s.size() != rank || e.size() != rank) return GP_SHAPE;
  GParray* v = GPnewRegionView(source, s.data(), e.data(), keepColumns);
  if (!v) return GP_NO_MEMORY;
  *out = v;
  return 0;
}

int32_t GPsubImage(GPobject* firstCorner, GPobject* lastCorner, GPobject* source, GPobject* destination) {
  if (!firstCorner || !lastCorner || !source || !destination) return GP_BAD_ARGUMENT;
  if (destination->isReadOnly()) return GP_ERR_READ_ONLY;
  GPselection s(source), f(firstCorner), l(lastCorner);
  if (!s.a || !f.a || !l.a) return GP_OBJECT_NO_ARRAY;
  int32_t count = s.a->isFrameList() ? int32_t(s.a->frameCount()) : 1;
  // One source frame with a list of corners yields as many sub-images as there are corners, for
  // example 12 corner pairs give 12 views.
  if (count == 1 && f.a->isFrameList()) count = int32_t(f.a->frameCount());
  if (count < 1) count = 1;
  if (int32_t r = GPallocate(destination, 0, 0, 0, count, GP_LETTER_NONE)) return r;
  // GPallocate was called for its checks and to set the ranges to 1..count. Its placeholder list
  // is dropped because GPregionView builds its own, and the empty flag it cleared is set again in
  // case a later step fails.
  GPdetachArray(destination);
  destination->flags |= GP_FLAG_EMPTY;

  GParray* start = zeroBased(f.a);
  // One selected array can serve as both corners; it is then converted once, and the cleanup must
  // not destroy it twice.
  GParray* end = f.a == l.a ? start : zeroBased(l.a);
  int32_t r = (start && end) ? 0 : GP_NO_MEMORY;
  GParray* view = nullptr;
  if (r == 0) {
    // A single frame-list source frame is viewed as the plain frame it holds.
    GParray* src = s.a;
    if (src->isFrameList() && src->frameCount() == 1 && !f.a->isFrameList()) src = src->frame(0);
    // A sub-image one column wide is a column of the source, to be resized or copied into as such.
    r = src ? GPregionView(src, start, end, &view, true) : GP_OBJECT_NO_ARRAY;
  }
  GPdestroyFrameList(start);
  if (end != start) GPdestroyFrameList(end);
  if (r != 0) return r;
  destination->array = view;
  destination->flags &= ~GP_FLAG_EMPTY;
  return 0;
}

int32_t GProtateRA(GPobject* angle, GPobject* source, GPobject* destination) {
  if (!angle || !source || !destination) return GP_BAD_ARGUMENT;
  if (destination->isReadOnly()) return GP_ERR_READ_ONLY;
  GPselection a(angle), s(source), d(destination);
  if (!a.a || !s.a || !d.a) return GP_OBJECT_NO_ARRAY;
  // The angle is reduced to its first plain array, so one angle applies to all source frames.
  GParray* value = a.a->isFrameList() ? GPfirstArray(a.a) : a.a;
  if (!value) return GP_OBJECT_NO_ARRAY;
  return evaluateInto(d.a, GPopArrays("rotateRA", {s.a, value}));
}

static int32_t mirror(const char* op, GPobject* source, GPobject* destination) {
  if (!source || !destination) return GP_BAD_ARGUMENT;
  if (destination->isReadOnly()) return GP_ERR_READ_ONLY;
  GPselection s(source), d(destination);
  if (!s.a || !d.a) return GP_OBJECT_NO_ARRAY;
  return evaluateInto(d.a, GPopArrays(op, {s.a}));
}

int32_t GPmirrorHor(GPobject* source, GPobject* destination) { return mirror("mirrorHor", source, destination); }
int32_t GPmirrorVer(GPobject* source, GPobject* destination) { return mirror("mirrorVer", source, destination); }

// Produces one view per frame and slice position, with the slices of one frame kept together. Two
// frames with first 3 and last 1 give six views: slices 3, 2, 1 of the first frame, then of the
// second.
int32_t GPslice(GPobject* source, GPobject* destination, int32_t axis, int32_t first, int32_t last) {
  if (!source || !destination) return GP_BAD_ARGUMENT;
  if (destination->isReadOnly()) return GP_ERR_READ_ONLY;
  GPselection s(source);
  if (!s.a) return GP_OBJECT_NO_ARRAY;
  std::vector<GParray*> frames = framesOf(s.a);
  GParray* f0 = frames.empty() ? nullptr : frames.front();
  if (!f0 || f0->isFrameList()) return GP_OBJECT_NO_ARRAY;
  const int32_t rank = f0->rank;
  if (axis < 1 || axis > rank) return GP_BAD_ARGUMENT;
  const int32_t a = axis - 1;
  const int32_t extent = f0->dims[a];
  // Passing 0 for both ends asks for all slices along the axis.
  if (first == 0 && last == 0) {
    first = 1;
    last = extent;
  }
  // Slices outside the volume are refused rather than clamped onto its edge.
  if (first < 1 || last < 1 || first > extent || last > extent) return GP_BAD_ARGUMENT;
  const int32_t n = (last >= first ? last - first : first - last) + 1;
  // Computed in 64 bits because slices times frames can exceed the 32-bit frame count that
  // GPallocate takes.
  const int64_t total = int64_t(n) * int64_t(frames.size());
  if (total > INT32_MAX) return GP_BAD_ARGUMENT;
  if (int32_t r = GPallocate(destination, 0, 0, 0, int32_t(total), GP_LETTER_NONE)) return r;
  GPdetachArray(destination);

  GParray* list = total > 1 ? GParray::frameList(int32_t(total)) : nullptr;
  GParray** slots = list ? list->framePointers() : nullptr;
  GParray* single = nullptr;
  int32_t r = (list && !slots) ? GP_ERR_NO_MEMORY : 0;
  int64_t k = 0;
  const int32_t dir = last >= first ? 1 : -1;
  for (GParray* f : frames) {
    if (r) break;
    // Rank and extent were checked on the first frame alone, so the others must agree or the slice
    // index could lie outside them.
    if (!f || f->isFrameList() || f->rank != rank || f->dims[a] != extent) {
      r = GP_SHAPE;
      break;
    }
    std::vector<int32_t> lo(size_t(rank), 0), hi(static_cast<size_t>(rank));
    for (int32_t j = 0; j < rank; ++j) hi[size_t(j)] = f->dims[j] - 1;
    for (int32_t c = first;; c += dir) {
      // The other axes keep their full extent while this one is pinned: slice 4 along axis 3 of a
      // 64 x 48 x 10 volume runs from (0, 0, 3) to (63, 47, 3).
      lo[size_t(a)] = hi[size_t(a)] = c - 1;
      GParray* v = GPnewRegionView(f, lo.data(), hi.data());
      if (!v) {
        r = GP_NO_MEMORY;
        break;
      }
      if (list) slots[k++] = v;
      else single = v;
      if (c == last) break;
    }
  }
  if (r != 0) {
    if (list) GPdestroyFrameList(list);
    delete single;
    // Failure here frees the destination object itself, so the caller's pointer must not be used
    // afterwards; the earlier returns leave the object in place.
    GPfreeObject(destination);
    return r;
  }
  destination->array = list ? list : single;
  destination->flags &= ~GP_FLAG_EMPTY;
  GParray* v0 = list ? list->frame(0) : single;
  // One-dimensional slices are no longer images, so the destination's kind follows the length: a
  // single element becomes a constant, more become a parameter vector.
  if (v0 && v0->rank == 1) destination->kind = v0->elementCount(1) == 1 ? GP_KIND_CONSTANT : GP_KIND_PARAMETERS;
  return 0;
}

// ---------------------------------------------------------------------------------------------------
// Frame data and sizes

int32_t GPattachFrameData(GPobject* object, int32_t frame, void* buffer) {
  if (!object || frame <= 0 || !object->array) return 0;
  GPselection s(object);
  if (!s.a) return 0;
  // Frames are counted within the selection: with ranges (4,6), frame 1 is the array's fourth. The
  // selection borrows its frames, so the buffer stays attached after the selection is released.
  GParray* f = s.a->isFrameList() ? s.a->frame(frame - 1) : (frame == 1 ? s.a : nullptr);
  if (!f || f->isFrameList()) return 0;
  f->attachData(buffer);
  return 1;
}

// Reads the first selected frame, not necessarily the array's first. The pointer leads to the
// object's own frame and so does not depend on the selection released on return.
void* GPgetData(GPobject* object) {
  if (!object || !object->array) return nullptr;
  GPselection s(object);
  if (!s.a) return nullptr;
  GParray* f = s.a->isFrameList() ? s.a->frame(0) : s.a;
  if (!f || f->isFrameList()) return nullptr;
  return f->dataAny(0, nullptr);
}

void* GPgetFrameData(GPobject* object, int32_t frame) {
  if (!object || !object->array || frame <= 0) return nullptr;
  GPselection s(object);
  if (!s.a) return nullptr;
  // A plain selection has just frame 1; higher numbers give null.
  GParray* f = s.a->isFrameList() ? s.a->frame(frame - 1) : (frame == 1 ? s.a : nullptr);
  if (!f || f->isFrameList()) return nullptr;
  return f->dataAny(0, nullptr);
}

// Ignores the frame ranges: a ROI answers with the grid of its first record, other kinds with
// their first plain array.
int32_t GPgetDim(GPobject* object, int32_t k) {
  if (!object || !object->array) return 0;
  if (object->kind == GP_KIND_ROI) {
    GParray* rec = object->array->isFrameList() ? object->array->frame(0) : nullptr;
    return GPisRoiRecord(rec) ? GProiDim(rec, k) : 1;
  }
  GParray* a = GPfirstArray(object->array);
  return a ? a->dim(k) : 0;
}

int32_t GPgetFrameDim(GPobject* object, int32_t frame, int32_t k) {
  if (!object || !object->array || frame <= 0) return 0;
  GParray* a = object->array;
  // Indexes the whole array, so unlike in GPgetFrameData the number is not relative to the frame
  // ranges.
  GParray* f = a->isFrameList() ? a->frame(frame - 1) : (frame == 1 ? a : nullptr);
  return f ? f->dim(k) : 0;
}

// Counts stored frames: five frames with ranges (2,3) give 5, where GPframeCountOfRanges gives 2.
int32_t GPgetFrameCount(GPobject* object) {
  if (!object || !object->array) return 0;
  return object->array->isFrameList() ? int32_t(object->array->frameCount()) : 1;
}

// Returns 'u' when there is no plain array to take a type from.
char GPgetTypeLetter(GPobject* object) {
  if (!object || !object->array) return 'u';
  GParray* a = GPfirstArray(object->array);
  return a ? GPtypeLetter(a->type) : 'u';
}
