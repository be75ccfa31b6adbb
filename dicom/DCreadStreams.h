// Streams the Part 10 reader builds over others: a read-only stream over a block of memory (an
// inflated dataset, a fuzzer's input), and a gather stream that presents the fragments of one
// encapsulated frame as one run of bytes, so that a decoder never sees the item headers between
// them.
#pragma once

#include <cstdint>

struct BAstream;

// A read-only stream over `size` bytes at `data`. With `adopt` the stream owns the block (malloc)
// and frees it when it closes; otherwise the block must outlive the stream. Null when memory runs out
// (an adopted block is freed then).
BAstream* DCnewMemoryStream(const unsigned char* data, int64_t size, bool adopt);

// One run of bytes of the inner stream.
struct DCsegment {
  int64_t offset;
  int64_t length;
};

// A read-only stream made of the segments of `inner`, one after the other; it keeps a counted
// reference on `inner`. Null when memory runs out or a segment is negative.
BAstream* DCnewGatherStream(BAstream* inner, const DCsegment* segments, int count);
// 1 when the stream is a gather stream, with its segments and inner stream; else 0.
int DCgatherSegments(BAstream* stream, const DCsegment** segments, int* count, BAstream** inner);
