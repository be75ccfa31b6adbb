// Named objects: a process-wide registry of objects that each hold one array or frame list, with
// temporary names, aliases, literals, frame selection and the library's last error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GParray.h"

enum : uint32_t {
  GP_KIND_PARAMETERS = 1010,  // parameter vector or LUT
  GP_KIND_FRAMES = 1020,      // always a frame list
  GP_KIND_FRAMES_SHARED = 1030,  // frame list that does not own its frames
  GP_KIND_ROI = 1040,
  GP_KIND_IMAGE = 1050,
  GP_KIND_CONSTANT = 1060,
  GP_KIND_ZEROED = 1070,
  GP_KIND_LITERAL = 1080,  // named by its own text, one 'd' value
  GP_KIND_VERBATIM = 1090,  // name kept exactly as given
};

enum : uint32_t {
  GP_FLAG_EMPTY = 1u << 0,
  GP_FLAG_LITERAL = 1u << 1,
  GP_FLAG_ALIAS = 1u << 2,
  GP_FLAG_READ_ONLY = 1u << 3,
};

struct GPframeRange {
  int32_t first;
  int32_t last;
};

inline constexpr int32_t GP_MAX_FRAME_RANGES = 1024;

struct GPobject {
  uint32_t kind = 0;
  uint32_t flags = GP_FLAG_EMPTY;
  int32_t aliasCount = 0;
  int32_t aliasSerial = 0;
  std::string name;
  std::vector<GPframeRange> frameRanges{{-1, -1}};  // 1-based inclusive pairs, ended by (-1, -1)
  GParray* array = nullptr;
  GPobject* parent = this;

  bool isAlias() const { return flags & GP_FLAG_ALIAS; }
  bool isReadOnly() const { return flags & GP_FLAG_READ_ONLY; }
};

// The last error of the library (process-wide, user-interface thread only).
extern int32_t GPlastError;

// The registry key of a name: cut after its last ASCII letter, except for kinds 1080 and 1090 (a name
// without any letter is kept whole).
std::string GPnormaliseName(const char* name, uint32_t kind);

int32_t GPcreateObject(const char* name, uint32_t kind, GPobject** out);
GPobject* GPfindObject(const char* name, uint32_t kind);
GPobject* GPtempObject(uint32_t kind, const char* base);
GPobject* GPaliasObject(GPobject* object, const char* suffix);
int32_t GPliteral(GPobject** out, const char* text);
int32_t GPfreeObject(GPobject* object);
// Releases the object's array (frames first, except for kind 1030); -143 null, 12 read-only, else 0.
int32_t GPdetachArray(GPobject* object);

// Sets the frame ranges to the given pairs (at most 1024); false when there are too many.
bool GPsetFrameRanges(GPobject* object, const std::vector<GPframeRange>& ranges);
// The array that the ranges select; *isNew is set when a new frame list was built for it, which the
// caller destroys (delete, not its frames) after use.
GParray* GPselectedArray(GPobject* object, bool* isNew = nullptr);
// Destroys a selection made by GPselectedArray when it was new.
void GPreleaseSelection(GParray* selection, bool isNew);
// The array an object's frame ranges select, released (when new) at the end of the scope.
struct GPselection {
  GParray* a = nullptr;
  bool isNew = false;
  explicit GPselection(GPobject* o) { a = o ? GPselectedArray(o, &isNew) : nullptr; }
  ~GPselection() { GPreleaseSelection(a, isNew); }
  GPselection(const GPselection&) = delete;
  GPselection& operator=(const GPselection&) = delete;
};
int32_t GPframeCountOfRanges(const GPobject* object);
// First plain array inside nested frame lists (in each list the first slot that is not an empty list).
GParray* GPfirstArray(GParray* array);
int32_t GPobjectRank(GPobject* object);

// Whether the array is a ROI record (a frame list of start runs, end runs and an 'I' vector of grid dims).
bool GPisRoiRecord(GParray* a);

// A function of up to five objects run once per frame by GPapplyPerFrame.
using GPframeFunction = int32_t (*)(GPobject* const* objects);
// Calls fn once per frame with stand-in objects bound to frame i of each frame-list argument (plain
// arguments, null ones and single ROI frames are passed to every call). Frame-list arguments must have
// equal frame counts (-239); an argument without selection gives -271. The first non-zero status ends it.
int32_t GPapplyPerFrame(GPframeFunction fn, int32_t count, GPobject* const* objects);

// Number of registered objects (diagnostics and tests).
size_t GPobjectCount();
