// The key of one displayed frame, and the application query through which the host describes frames.
//
// A key names a frame shown in a tile. Two tiles showing the same frame give equal keys: only the
// serial number takes part in equality and hashing; the other fields are what the host said about the
// frame when the key was filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <list>
#include <unordered_map>
#include <utility>

class CIrc;

struct GRframeIndex {
  CIrc* context = nullptr;      // rendering context of the tile, or null
  void* frame = nullptr;        // the frame object (query code 1)
  int32_t width = 0;            // image width in pixels (query code 4, first value)
  int32_t height = 0;           // image height in pixels (query code 4, second value)
  int32_t serial = 0;           // the frame's serial number (query code 2), unique per frame

  // The zero key: context, frame and serial cleared; the image size is left as it is.
  void SetZero() {
    context = nullptr;
    frame = nullptr;
    serial = 0;
  }
  bool IsZero() const { return serial == 0 && context == nullptr && frame == nullptr; }

  bool operator==(const GRframeIndex& o) const { return serial == o.serial; }
  bool operator!=(const GRframeIndex& o) const { return serial != o.serial; }
};

template <>
struct std::hash<GRframeIndex> {
  size_t operator()(const GRframeIndex& k) const noexcept { return static_cast<uint32_t>(k.serial); }
};

// Ordered list of keys and a map keyed by frame.
using GRframeIndexList = std::list<GRframeIndex>;
template <class V>
using GRframeIndexMap = std::unordered_map<GRframeIndex, V>;

// Codes of the application query.
enum GRqueryCode : int {
  GR_QUERY_FRAME = 1,        // out: void* (the frame object)
  GR_QUERY_SERIAL = 2,       // out: int32_t (the frame's serial number)
  GR_QUERY_ORIENTATION = 3,  // out: int32_t (display orientation state 0..7 of the tile)
  GR_QUERY_IMAGE_SIZE = 4,   // out: int32_t[2] (image width and height in pixels)
};

// The host's answer to one code for a key: writes the value to out and returns true, or false for a
// code it does not serve. A key without a rendering context stands for the active series view's.
using GRqueryCallback = std::function<bool(const GRframeIndex& key, int code, void* out)>;

// Installs (or, with an empty function, removes) the host's query callback.
void GRsetApplicationQuery(GRqueryCallback callback);
bool GRhasApplicationQuery();

// Serves every (code, out) pair in order. Returns 1, or 0 when a code went unanswered (the remaining
// pairs are still served) or no callback is installed.
int GRapplicationQuery(const GRframeIndex& key, std::initializer_list<std::pair<int, void*>> requests);

struct GRimageContext {
  // Stores the context in the key and, when it is not null, asks the host for the frame (1), the serial
  // number (2) and the image size (4), in that order. A null context clears the serial number only.
  static void Set(GRframeIndex& key, CIrc* context);
};
