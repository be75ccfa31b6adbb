// The DC library's own frame callbacks: raw frames read from the dataset's stream.
#include "DCframe.h"

#include <cstdlib>

#include "BAstream.h"
#include "DCsyntax.h"

namespace {

unsigned char* readFrame(BAstream* source, int64_t count, int64_t offset, bool shortIsFailure) {
  if (!source || count < 0 || offset < 0) return nullptr;
  int64_t size = DCstreamSize(source);
  if (count > size) return nullptr;  // cannot come from this stream: refuse the allocation
  if (BAstreamSeek(source, offset, 0) != 0) return nullptr;
  auto* buffer = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(count) + 1, 1));
  if (!buffer) return nullptr;
  size_t got = BAstreamRead(source, buffer, 1, static_cast<size_t>(count));
  if (got != static_cast<size_t>(count) && shortIsFailure) {
    std::free(buffer);
    return nullptr;
  }
  return buffer;
}

}  // namespace

unsigned char* DCreadRawFrame(DCrecord*, BAstream* source, int32_t, int64_t count, int64_t offset) {
  return readFrame(source, count, offset, true);
}

unsigned char* DCcopyRawFrame(DCrecord*, BAstream* source, int32_t, int64_t count, int64_t offset) {
  return readFrame(source, count, offset, false);
}

void DCreleaseFrame(unsigned char* frame) { std::free(frame); }
