// Reference-counted byte stream of the procedural layers: a record with a magic number and a table of
// operations, with a file implementation and a buffered implementation over another stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct BAstream;

// The operations an implementation provides. Every entry must be set; the generic calls below check the
// stream's magic number before dispatching.
struct BAstreamOps {
  // Called once when the last reference goes: closes whatever the implementation holds and frees its
  // data (not the BAstream record itself). 0 on success, EOF when closing failed.
  int (*close)(BAstream* s);
  int (*flush)(BAstream* s);                                             // 0 on success, EOF on failure
  int (*seek)(BAstream* s, int64_t offset, int origin);                  // 0 on success, -1 on failure
  int64_t (*tell)(BAstream* s);                                          // -1 on failure
  void (*rewind)(BAstream* s);                                           // to offset 0, clears eof and error
  size_t (*read)(BAstream* s, void* buffer, size_t size, size_t count);  // whole elements read
  size_t (*write)(BAstream* s, const void* buffer, size_t size, size_t count);  // whole elements written
  char* (*gets)(BAstream* s, char* buffer, int size);                           // null at the end or on error
  int (*puts)(BAstream* s, const char* text);  // >= 0 on success, EOF on failure
  int (*ungetc)(BAstream* s, int c);           // c, or EOF when it cannot be pushed back
  int (*error)(BAstream* s);                   // non-zero after an error
  int (*eof)(BAstream* s);                     // non-zero after a read met the end
};

constexpr uint32_t BA_STREAM_MAGIC = 0x42415354u;  // "BAST"
constexpr size_t BA_STREAM_BUFFER_SIZE = 8192;

// Origins of BAstreamSeek.
constexpr int BA_SEEK_SET = 0;
constexpr int BA_SEEK_CUR = 1;
constexpr int BA_SEEK_END = 2;

struct BAstream {
  uint32_t magic;    // BA_STREAM_MAGIC while the stream lives
  int32_t refCount;  // the stream is closed and freed when this reaches 0
  const BAstreamOps* ops;
  void* data;  // the implementation's own state
};

// A new stream record over an implementation, holding one reference; null when memory runs out (the
// caller keeps ownership of data then).
BAstream* BAstreamCreate(const BAstreamOps* ops, void* data);

// True when s is a live stream (non-null, right magic number).
bool BAstreamIsValid(const BAstream* s);

// Opens a file with a stdio mode text ("rb", "w+b", "r+b", "r", ...) and wraps it in a stream holding
// one reference, which owns the file; null on failure.
BAstream* BAstreamOpenFile(const char* path, const char* mode);

// A stream over an already open file; null when memory runs out or file is null. The file is closed
// with the stream only when closeFile is true; otherwise it stays the caller's.
BAstream* BAstreamNewFile(FILE* file, bool closeFile = false);

// A buffered stream over another one (8192-byte buffer unless bufferSize says otherwise); null when
// memory runs out. It keeps its own reference on the inner stream: closing it flushes and releases
// that reference, so the inner stream stays open for whoever else holds it.
BAstream* BAstreamNewBuffered(BAstream* inner, size_t bufferSize = BA_STREAM_BUFFER_SIZE);

// Reference counting. Retain answers the new count (0 for an invalid stream). Close and release are the
// same operation: drop one reference; at 0 the implementation closes and the record is freed. They
// answer 0, or EOF for an invalid stream or when the final close failed.
int32_t BAstreamRetain(BAstream* s);
int BAstreamRelease(BAstream* s);
int BAstreamClose(BAstream* s);

// The table's operations; an invalid stream answers the failure value of each.
int BAstreamFlush(BAstream* s);
int BAstreamSeek(BAstream* s, int64_t offset, int origin);
int64_t BAstreamTell(BAstream* s);
void BAstreamRewind(BAstream* s);
size_t BAstreamRead(BAstream* s, void* buffer, size_t size, size_t count);
size_t BAstreamWrite(BAstream* s, const void* buffer, size_t size, size_t count);
char* BAstreamGets(BAstream* s, char* buffer, int size);
int BAstreamPuts(BAstream* s, const char* text);
int BAstreamUngetc(BAstream* s, int c);
int BAstreamError(BAstream* s);
int BAstreamEof(BAstream* s);

// One byte, or EOF (through read).
int BAstreamGetc(BAstream* s);

// The stream's length found by seeking to its end (the position is restored); -1 on failure.
int64_t BAstreamSize(BAstream* s);
