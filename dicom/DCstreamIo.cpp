// Stream operations of the DC library over the base library's stream.
#include "DCstreamIo.h"

#include "BAstream.h"

// Forwards each operation to its BAstream counterpart and hands the result back unchanged. Reading
// and writing take the stream last, as fread and fwrite do, so these wrappers move it to the
// front.
void DCioRetain(BAstream* stream) { BAstreamRetain(stream); }
void DCioRelease(BAstream* stream) { BAstreamRelease(stream); }
int DCioSeek(BAstream* stream, int64_t offset, int origin) { return BAstreamSeek(stream, offset, origin); }
int64_t DCioTell(BAstream* stream) { return BAstreamTell(stream); }
size_t DCioRead(void* buffer, size_t size, size_t count, BAstream* stream) {
  return BAstreamRead(stream, buffer, size, count);
}
size_t DCioWrite(const void* buffer, size_t size, size_t count, BAstream* stream) {
  return BAstreamWrite(stream, buffer, size, count);
}
