// The DC library's own frame callbacks (entries of the codec callback table): raw frames read from
// the dataset's stream.
#pragma once

#include <cstdint>

struct BAstream;
struct DCrecord;

// Reads count bytes at offset into a new zero-filled block of count + 1 bytes; null on a failed
// seek, a short read or a count beyond the stream.
unsigned char* DCreadRawFrame(DCrecord* dataset, BAstream* source, int32_t frame, int64_t count,
                              int64_t offset);
// The same, but a short read still gives the (zero-completed) block.
unsigned char* DCcopyRawFrame(DCrecord* dataset, BAstream* source, int32_t frame, int64_t count,
                              int64_t offset);
void DCreleaseFrame(unsigned char* frame);
