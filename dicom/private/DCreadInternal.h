// What the Part 10 reader shares with the writer and the dataset handles: the bookkeeping of
// processed and deferred values.
#pragma once

#include <cstdint>

#include "DCdataset.h"
#include "DCreadStreams.h"

// True when freeing a processed or deferred value releases its source stream: the reader then
// counts one reference per value. Otherwise the context keeps the stream its values read from.
bool DCvaluesOwnSources();

// Keeps a copy of the UID as the context's transfer syntax and applies it to the encoding.
int DCadoptTransferSyntax(DCcontext* context, const char* uid);

// The read callback of encoded frames in that syntax, null when no decoder exists for it.
DCframeReadFn DCdecoderForSyntax(const char* uid, uint32_t flags);

// Read callbacks of encoded frames: decoded through the codec table in force (the fragments of a
// frame joined), or the stored bytes as they are.
unsigned char* DCdecodeStoredFrame(DCrecord* dataset, BAstream* source, int32_t frame, int64_t count, int64_t offset);
unsigned char* DCcopyStoredFrame(DCrecord* dataset, BAstream* source, int32_t frame, int64_t count, int64_t offset);

// The fragments of a frame made of several (kept in the value's data); 0 for a single run.
int DCsetFrameSegments(DCprocessedValue* value, const DCsegment* segments, int count);
int DCframeSegments(const DCvalue* value, const DCsegment** segments);
// The stored bytes of a processed value (fragments joined), malloc'd; null on a failed read.
unsigned char* DCstoredBytes(DCprocessedValue* value, int64_t* size);

// Puts `replacement` in the list place of `old` (which is unlinked) and frees `old`.
void DCreplaceValue(DCvalue* old, DCvalue* replacement);
void DCfreeReplacedValue(DCvalue* old);
