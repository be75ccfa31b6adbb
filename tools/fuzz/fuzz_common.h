// Shared by the codec fuzz targets: a codec buffer over the fuzzer's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IFcodecBuffer.h"
#include "IFjpegDriver.h"

// Frames whose pixels would take more than this are skipped: the fuzzer's memory limit is not the
// codec's concern, reading and writing inside bounds is.
constexpr int64_t kMaxFuzzPixels = int64_t{4} << 20;

inline void fuzzSource(IFcodecBuffer* b, const uint8_t* data, size_t size) {
  IFinitCodecBuffer(b);
  IFsetCodecMemory(&b->source, const_cast<uint8_t*>(data), static_cast<int64_t>(size), 0);
  b->source.byteOrder = IF_LITTLE_ENDIAN;
}

inline void fuzzRelease(IFcodecBuffer* b) {
  IFresetCodecIO(&b->source);
  IFfreeCodecBuffer(b);
}

// True when the stream's frame header (if any) asks for a frame small enough to decode here.
inline bool fuzzFrameFits(IFcodecBuffer* b) {
  IFjpegFrameInfo f;
  if (IFjpegPeekFrame(&b->source, &f) != 0) return true;
  return int64_t{f.width} * f.height * (f.components > 0 ? f.components : 1) <= kMaxFuzzPixels;
}
