// The few stream operations the DC library needs, over the base library's stream.
#pragma once

#include <cstddef>
#include <cstdint>

struct BAstream;

void DCioRetain(BAstream* stream);
void DCioRelease(BAstream* stream);
int DCioSeek(BAstream* stream, int64_t offset, int origin);  // 0 on success
int64_t DCioTell(BAstream* stream);                          // -1 on failure
size_t DCioRead(void* buffer, size_t size, size_t count, BAstream* stream);
size_t DCioWrite(const void* buffer, size_t size, size_t count, BAstream* stream);
