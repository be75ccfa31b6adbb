// Memory and gather streams of the Part 10 reader.
#include "DCreadStreams.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "BAstream.h"

namespace {

// ---- Shared helpers of the two read-only streams ----

struct Cursor {
  // May lie beyond `size` after a seek, but never below 0; the read functions treat any position
  // at or past the end as nothing left.
  int64_t pos = 0;
  int64_t size = 0;
  // Set by a read that delivers fewer elements than asked, not by one that ends exactly at the
  // last byte; a successful seek clears it.
  bool eof = false;
};

// Returns 0, or -1 with the cursor untouched. Any origin other than BA_SEEK_SET and BA_SEEK_CUR
// counts from the end, so offset -4 on a 100-byte stream lands at 96.
int seekCursor(Cursor& c, int64_t offset, int origin) {
  int64_t base = origin == BA_SEEK_SET ? 0 : origin == BA_SEEK_CUR ? c.pos : c.size;
  // Only a positive offset can overflow, because `base` is never negative.
  if ((offset > 0 && base > INT64_MAX - offset)) return -1;
  int64_t to = base + offset;
  if (to < 0) return -1;
  c.pos = to;
  c.eof = false;
  return 0;
}

int noFlush(BAstream*) { return 0; }
// Zero elements written is how a write reports failure here, as EOF is for the two functions
// below.
size_t noWrite(BAstream*, const void*, size_t, size_t) { return 0; }
int noPuts(BAstream*, const char*) { return EOF; }
int noUngetc(BAstream*, int) { return EOF; }
int noError(BAstream*) { return 0; }

// Works like fgets: stops after a newline, which is kept, or at size - 1 characters, and gives
// null when nothing was read. It goes byte by byte through the table of S, so one body serves both
// streams.
template <class S>
char* getsOf(BAstream* s, char* buffer, int size) {
  if (!buffer || size <= 0) return nullptr;
  int n = 0;
  while (n < size - 1) {
    unsigned char c;
    if (S::readOps.read(s, &c, 1, 1) != 1) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (n == 0) return nullptr;
  buffer[n] = '\0';
  return buffer;
}

// ---- Memory stream ----

struct Memory {
  const unsigned char* data;
  // When true, `data` must come from malloc or a compatible allocator, since memClose passes it to
  // free; otherwise the bytes must outlive the stream.
  bool owned;
  Cursor cursor;
};

Memory* mem(BAstream* s) { return static_cast<Memory*>(s->data); }

size_t memRead(BAstream* s, void* buffer, size_t size, size_t count) {
  Memory* m = mem(s);
  if (size == 0 || count == 0) return 0;
  int64_t left = m->cursor.size - m->cursor.pos;
  if (left <= 0) {
    m->cursor.eof = true;
    return 0;
  }
  // Only whole elements are delivered: with 10 bytes left, a request for 3 elements of 4 bytes
  // copies 8, returns 2 and sets eof, leaving the position before the last 2 bytes.
  size_t whole = static_cast<size_t>(left) / size;
  size_t n = count < whole ? count : whole;
  std::memcpy(buffer, m->data + m->cursor.pos, n * size);
  m->cursor.pos += static_cast<int64_t>(n * size);
  if (n < count) m->cursor.eof = true;
  return n;
}

int memClose(BAstream* s) {
  Memory* m = mem(s);
  if (m->owned) std::free(const_cast<unsigned char*>(m->data));
  delete m;
  return 0;
}
int memSeek(BAstream* s, int64_t offset, int origin) { return seekCursor(mem(s)->cursor, offset, origin); }
int64_t memTell(BAstream* s) { return mem(s)->cursor.pos; }
void memRewind(BAstream* s) { seekCursor(mem(s)->cursor, 0, BA_SEEK_SET); }
int memEof(BAstream* s) { return mem(s)->cursor.eof ? 1 : 0; }

// Declares the table ahead of its definition, because memGets reads through the table that itself
// holds memGets.
struct MemoryOps {
  static const BAstreamOps readOps;
};
char* memGets(BAstream* s, char* buffer, int size) { return getsOf<MemoryOps>(s, buffer, size); }
const BAstreamOps MemoryOps::readOps = {memClose, noFlush,  memSeek,  memTell, memRewind, memRead,
                                        noWrite,  memGets,  noPuts,   noUngetc, noError,  memEof};

// ---- Gather stream ----

struct Gather {
  BAstream* inner;
  std::vector<DCsegment> segments;
  // Runs parallel to `segments` and never decreases, which the search in gatherRead relies on.
  // Lengths 100, 50 and 30 give starts 0, 100 and 150.
  std::vector<int64_t> starts;  // virtual start of each segment
  Cursor cursor;
};

Gather* gat(BAstream* s) { return static_cast<Gather*>(s->data); }

size_t gatherRead(BAstream* s, void* buffer, size_t size, size_t count) {
  Gather* g = gat(s);
  if (size == 0 || count == 0) return 0;
  int64_t left = g->cursor.size - g->cursor.pos;
  if (left <= 0) {
    g->cursor.eof = true;
    return 0;
  }
  size_t whole = static_cast<size_t>(left) / size;
  size_t n = count < whole ? count : whole;
  int64_t want = static_cast<int64_t>(n * size);
  auto* out = static_cast<unsigned char*>(buffer);
  int64_t done = 0;
  size_t k = 0;
  while (k + 1 < g->starts.size() && g->starts[k + 1] <= g->cursor.pos) ++k;
  // Each pass serves one segment. With segments of 100 bytes at 1000 and 50 at 2000, reading 30
  // bytes from position 90 takes 10 from 1090, then 20 from 2000. Empty segments are stepped over.
  while (done < want && k < g->segments.size()) {
    int64_t in = g->cursor.pos - g->starts[k];
    int64_t avail = g->segments[k].length - in;
    if (avail <= 0) {
      ++k;
      continue;
    }
    int64_t take = want - done < avail ? want - done : avail;
    // The inner stream is shared and its position may have moved since the last read, so it is set
    // anew for every piece.
    if (BAstreamSeek(g->inner, g->segments[k].offset + in, BA_SEEK_SET) != 0) break;
    size_t got = BAstreamRead(g->inner, out + done, 1, static_cast<size_t>(take));
    done += static_cast<int64_t>(got);
    g->cursor.pos += static_cast<int64_t>(got);
    if (static_cast<int64_t>(got) < take) break;
    ++k;
  }
  size_t whole2 = static_cast<size_t>(done) / size;
  // Also reached when the inner seek or read falls short, so eof alone doesn't mean the end of the
  // segments; gatherError passes on the inner stream's error state.
  if (whole2 < count) g->cursor.eof = true;
  // A partial element read is given back so that the position stays on an element boundary.
  g->cursor.pos -= done - static_cast<int64_t>(whole2 * size);
  return whole2;
}

int gatherClose(BAstream* s) {
  Gather* g = gat(s);
  // Gives back the reference taken in DCnewGatherStream.
  BAstreamRelease(g->inner);
  delete g;
  return 0;
}
int gatherSeek(BAstream* s, int64_t offset, int origin) { return seekCursor(gat(s)->cursor, offset, origin); }
int64_t gatherTell(BAstream* s) { return gat(s)->cursor.pos; }
void gatherRewind(BAstream* s) { seekCursor(gat(s)->cursor, 0, BA_SEEK_SET); }
int gatherEof(BAstream* s) { return gat(s)->cursor.eof ? 1 : 0; }
int gatherError(BAstream* s) { return BAstreamError(gat(s)->inner); }

struct GatherOps {
  static const BAstreamOps readOps;
};
char* gatherGets(BAstream* s, char* buffer, int size) { return getsOf<GatherOps>(s, buffer, size); }
const BAstreamOps GatherOps::readOps = {gatherClose, noFlush,    gatherSeek, gatherTell,  gatherRewind, gatherRead,
                                        noWrite,     gatherGets, noPuts,     noUngetc,    gatherError,  gatherEof};

}  // namespace

// With `adopt`, the buffer belongs to this function from the call on: it is freed on every failure
// too, so the caller must not free it after a null result. Null data is accepted with size 0.
BAstream* DCnewMemoryStream(const unsigned char* data, int64_t size, bool adopt) {
  if (size < 0 || (size > 0 && !data)) {
    if (adopt) std::free(const_cast<unsigned char*>(data));
    return nullptr;
  }
  auto* m = new (std::nothrow) Memory{data, adopt, Cursor{0, size, false}};
  if (!m) {
    if (adopt) std::free(const_cast<unsigned char*>(data));
    return nullptr;
  }
  BAstream* s = BAstreamCreate(&MemoryOps::readOps, m);
  if (!s) {
    if (adopt) std::free(const_cast<unsigned char*>(data));
    delete m;
  }
  return s;
}

BAstream* DCnewGatherStream(BAstream* inner, const DCsegment* segments, int count) {
  if (!BAstreamIsValid(inner) || count < 0 || (count > 0 && !segments)) return nullptr;
  auto* g = new (std::nothrow) Gather();
  if (!g) return nullptr;
  int64_t total = 0;
  try {
    for (int i = 0; i < count; ++i) {
      if (segments[i].offset < 0 || segments[i].length < 0 || total > INT64_MAX - segments[i].length) {
        delete g;
        return nullptr;
      }
      g->segments.push_back(segments[i]);
      g->starts.push_back(total);
      total += segments[i].length;
    }
  } catch (const std::bad_alloc&) {
    delete g;
    return nullptr;
  }
  g->cursor.size = total;
  g->inner = inner;
  BAstream* s = BAstreamCreate(&GatherOps::readOps, g);
  if (!s) {
    delete g;
    return nullptr;
  }
  // Taken only once nothing can fail any more, so the error paths above just delete `g` and leave
  // the caller's reference count as it was.
  BAstreamRetain(inner);
  return s;
}

// Recognises a gather stream by the address of its table and returns 0 for any other. The results
// are borrowed: the segment array lives as long as the stream, and `inner` gets no extra
// reference. Null output pointers are skipped.
int DCgatherSegments(BAstream* stream, const DCsegment** segments, int* count, BAstream** inner) {
  if (!BAstreamIsValid(stream) || stream->ops != &GatherOps::readOps) return 0;
  Gather* g = gat(stream);
  if (segments) *segments = g->segments.data();
  if (count) *count = static_cast<int>(g->segments.size());
  if (inner) *inner = g->inner;
  return 1;
}
