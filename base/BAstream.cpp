/*
 * Implements reference-counted byte streams as a record plus a table of functions, with one table
 * over stdio and one that buffers another stream. The generic calls check the record and the
 * simple argument errors, then jump through the table, so the implementations rely on those
 * checks. The buffered stream reaches its inner stream through the same generic calls and can
 * therefore sit on either kind. Its single buffer holds read-ahead or pending writes, not both at
 * once, and one is settled before the other begins.
 */
#include "BAstream.h"
#include "BAfile.h"

#include <fcntl.h>
#include <sys/types.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

// ---------------------------------------------------------------------------------------------------
// Generic record and dispatch

BAstream* BAstreamCreate(const BAstreamOps* ops, void* data) {
  if (!ops) return nullptr;
  BAstream* s = new (std::nothrow) BAstream;
  if (!s) return nullptr;
  s->magic = BA_STREAM_MAGIC;
  s->refCount = 1;
  s->ops = ops;
  s->data = data;
  return s;
}

bool BAstreamIsValid(const BAstream* s) { return s && s->magic == BA_STREAM_MAGIC && s->ops; }

// The count may be shared by threads that hold the same stream, hence the atomic access.
int32_t BAstreamRetain(BAstream* s) {
  if (!BAstreamIsValid(s)) return 0;
  return std::atomic_ref<int32_t>(s->refCount).fetch_add(1) + 1;
}

int BAstreamRelease(BAstream* s) {
  if (!BAstreamIsValid(s)) return EOF;
  std::atomic_ref<int32_t> count(s->refCount);
  int32_t before = count.load();
  // A failed exchange reloads the count, so the test for zero runs again on the fresh value. Of
  // several threads releasing at once, only the one that moves the count from 1 to 0 goes on to
  // close.
  do {
    if (before <= 0) return EOF;
  } while (!count.compare_exchange_weak(before, before - 1));
  if (before > 1) return 0;
  // The operation reads the record to find its data, so the record is invalidated and deleted only
  // afterwards.
  int rc = s->ops->close(s);
  s->magic = 0;  // a stale pointer used after this is refused rather than dispatched
  delete s;
  return rc;
}

int BAstreamClose(BAstream* s) { return BAstreamRelease(s); }

int BAstreamFlush(BAstream* s) { return BAstreamIsValid(s) ? s->ops->flush(s) : EOF; }

int BAstreamSeek(BAstream* s, int64_t offset, int origin) {
  // fileSeek uses origin as a table index without a check of its own, so values outside 0 to 2
  // must stop here.
  if (!BAstreamIsValid(s) || origin < BA_SEEK_SET || origin > BA_SEEK_END) return -1;
  return s->ops->seek(s, offset, origin);
}

int64_t BAstreamTell(BAstream* s) { return BAstreamIsValid(s) ? s->ops->tell(s) : -1; }

void BAstreamRewind(BAstream* s) {
  if (BAstreamIsValid(s)) s->ops->rewind(s);
}

size_t BAstreamRead(BAstream* s, void* buffer, size_t size, size_t count) {
  // A zero size must not pass: productOverflows and the buffered element counts divide by it.
  if (!BAstreamIsValid(s) || !buffer || size == 0 || count == 0) return 0;
  return s->ops->read(s, buffer, size, count);
}

size_t BAstreamWrite(BAstream* s, const void* buffer, size_t size, size_t count) {
  if (!BAstreamIsValid(s) || !buffer || size == 0 || count == 0) return 0;
  return s->ops->write(s, buffer, size, count);
}

char* BAstreamGets(BAstream* s, char* buffer, int size) {
  if (!BAstreamIsValid(s) || !buffer || size <= 0) return nullptr;
  return s->ops->gets(s, buffer, size);
}

int BAstreamPuts(BAstream* s, const char* text) {
  if (!BAstreamIsValid(s) || !text) return EOF;
  return s->ops->puts(s, text);
}

int BAstreamUngetc(BAstream* s, int c) {
  // EOF is no byte; bufUngetc would store it as 0xFF.
  if (!BAstreamIsValid(s) || c == EOF) return EOF;
  return s->ops->ungetc(s, c);
}

int BAstreamError(BAstream* s) { return BAstreamIsValid(s) ? s->ops->error(s) : 1; }

int BAstreamEof(BAstream* s) { return BAstreamIsValid(s) ? s->ops->eof(s) : 1; }

int BAstreamGetc(BAstream* s) {
  unsigned char c;
  // The byte is unsigned, so 0xFF comes back as 255 and stays distinct from EOF.
  return BAstreamRead(s, &c, 1, 1) == 1 ? c : EOF;
}

// On a buffered stream the seek to the end first writes out pending bytes, so they count towards
// the size. If the way back fails the answer is -1 even though the end was found, because the
// position is no longer the caller's.
int64_t BAstreamSize(BAstream* s) {
  int64_t here = BAstreamTell(s);
  if (here < 0) return -1;
  if (BAstreamSeek(s, 0, BA_SEEK_END) != 0) return -1;
  int64_t end = BAstreamTell(s);
  if (BAstreamSeek(s, here, BA_SEEK_SET) != 0) return -1;
  return end;
}

// True when size * count overflows; the request is then refused.
static bool productOverflows(size_t size, size_t count) { return count > SIZE_MAX / size; }

// ---------------------------------------------------------------------------------------------------
// File implementation over stdio with 64-bit offsets

namespace {

enum class LastOp { None, Read, Write };

struct FileData {
  FILE* file;
  bool closeFile;
  LastOp last;
};

FileData* fileData(BAstream* s) { return static_cast<FileData*>(s->data); }

// stdio needs a positioning call between reading and writing on an update stream.
void fileSwitch(FileData* d, LastOp next) {
  // A seek by zero satisfies that rule without moving the offset. It also undoes ungetc, so a
  // write straight after a push-back drops the pushed-back byte.
  if (d->last != LastOp::None && d->last != next) fseeko(d->file, 0, SEEK_CUR);
  d->last = next;
}

int fileClose(BAstream* s) {
  FileData* d = fileData(s);
  int rc = 0;
  if (d->closeFile) {
    rc = fclose(d->file);
  } else {
    // The file stays open for its owner, but what this stream wrote must leave the stdio buffer
    // now.
    rc = fflush(d->file);
  }
  delete d;
  return rc == 0 ? 0 : EOF;
}

int fileFlush(BAstream* s) { return fflush(fileData(s)->file) == 0 ? 0 : EOF; }

int fileSeek(BAstream* s, int64_t offset, int origin) {
  FileData* d = fileData(s);
  // Indexed by origin, so the order must follow BA_SEEK_SET, BA_SEEK_CUR, BA_SEEK_END.
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // The seek is itself a positioning call, so either direction may follow without another one.
  d->last = LastOp::None;
  return fseeko(d->file, static_cast<off_t>(offset), whence[origin]) == 0 ? 0 : -1;
}

int64_t fileTell(BAstream* s) { return static_cast<int64_t>(ftello(fileData(s)->file)); }

void fileRewind(BAstream* s) {
  FileData* d = fileData(s);
  d->last = LastOp::None;
  rewind(d->file);
}

size_t fileRead(BAstream* s, void* buffer, size_t size, size_t count) {
  FileData* d = fileData(s);
  if (productOverflows(size, count)) return 0;
  fileSwitch(d, LastOp::Read);
  return fread(buffer, size, count, d->file);
}

size_t fileWrite(BAstream* s, const void* buffer, size_t size, size_t count) {
  FileData* d = fileData(s);
  if (productOverflows(size, count)) return 0;
  fileSwitch(d, LastOp::Write);
  return fwrite(buffer, size, count, d->file);
}

char* fileGets(BAstream* s, char* buffer, int size) {
  FileData* d = fileData(s);
  fileSwitch(d, LastOp::Read);
  return fgets(buffer, size, d->file);
}

int filePuts(BAstream* s, const char* text) {
  FileData* d = fileData(s);
  fileSwitch(d, LastOp::Write);
  return fputs(text, d->file) >= 0 ? 0 : EOF;
}

int fileUngetc(BAstream* s, int c) {
  FileData* d = fileData(s);
  // Pushing back counts as reading, so a later write gets its positioning call.
  fileSwitch(d, LastOp::Read);
  return ungetc(c, d->file);
}

int fileError(BAstream* s) { return ferror(fileData(s)->file); }
int fileEof(BAstream* s) { return feof(fileData(s)->file); }

// Filled by position. Flush, error and eof share one signature, so swapping them would still
// compile.
const BAstreamOps kFileOps = {fileClose, fileFlush, fileSeek, fileTell,   fileRewind, fileRead,
                              fileWrite, fileGets,  filePuts, fileUngetc, fileError,  fileEof};

}  // namespace

BAstream* BAstreamNewFile(FILE* file, bool closeFile) {
  if (!file) return nullptr;
  FileData* d = new (std::nothrow) FileData{file, closeFile, LastOp::None};
  if (!d) return nullptr;
  BAstream* s = BAstreamCreate(&kFileOps, d);
  // Only the wrapper's state is freed; the file stays with the caller even when closeFile is true,
  // which is why BAstreamOpenFile closes it itself on failure.
  if (!s) delete d;
  return s;
}

namespace {
std::atomic<BAfileOpenHook> g_openHook{nullptr};

void announceOpen(const char* path, const char* mode) {
  // The pointer is loaded once, so a change of hook cannot fall between the test and the call.
  if (BAfileOpenHook h = g_openHook.load(std::memory_order_acquire)) h(path, mode);
}
}  // namespace

void BAsetFileOpenHook(BAfileOpenHook hook) { g_openHook.store(hook, std::memory_order_release); }

FILE* BAfileOpen(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  // The hook runs before the open, so it also hears of opens that then fail.
  announceOpen(path, mode);
  return std::fopen(path, mode);
}

int BAfileOpenFd(const char* path, int flags, unsigned mode) {
  if (!path) return -1;
  // The access bits are masked out first because O_RDONLY, O_WRONLY and O_RDWR are values of one
  // field, not separate flags. The mode text is only for the hook, and flags such as O_CREAT do
  // not show in it.
  const int access = flags & O_ACCMODE;
  announceOpen(path, access == O_RDONLY ? "rb" : access == O_WRONLY ? "wb" : "r+b");
  // O_CLOEXEC is added to every open, so a program started with exec does not inherit the
  // descriptor.
  return ::open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode));
}

BAstream* BAstreamOpenFile(const char* path, const char* mode) {
  if (!path || !mode || !*path) return nullptr;
  FILE* f = BAfileOpen(path, mode);
  if (!f) return nullptr;
  BAstream* s = BAstreamNewFile(f, true);
  if (!s) fclose(f);
  return s;
}

// ---------------------------------------------------------------------------------------------------
// Buffered implementation
//
// Reading: buf[pos, len) holds bytes not yet handed out; start is the offset of buf[0] in the inner
// stream (-1 when unknown), so a seek that lands inside the buffer costs nothing.
// Writing: buf[0, len) holds bytes not yet written to the inner stream.

namespace {

enum class Mode { None, Reading, Writing };

// While reading, pos <= len <= cap. While writing, pos stays 0 and len counts the pending bytes.
// The reference on inner is taken in BAstreamNewBuffered and given back in bufClose.
struct BufData {
  BAstream* inner;
  unsigned char* buf;
  size_t cap;
  size_t pos;
  size_t len;
  int64_t start;
  Mode mode;
  // Set when a read comes up short; cleared by a seek, a push-back or a rewind.
  bool eof;
  // Stays set until bufRewind.
  bool err;
};

BufData* bufData(BAstream* s) { return static_cast<BufData*>(s->data); }

int bufFlushWrite(BufData* d) {
  if (d->mode != Mode::Writing) return 0;
  size_t pending = d->len;
  // The state is reset before the write, so after a failure the bytes are not sent a second time;
  // part of them may already have gone out. err records the failure.
  d->mode = Mode::None;
  d->pos = d->len = 0;
  if (pending == 0) return 0;
  if (BAstreamWrite(d->inner, d->buf, 1, pending) != pending) {
    d->err = true;
    return EOF;
  }
  return 0;
}

// Puts the inner stream back at the logical position, giving up the bytes read ahead.
int bufDropRead(BufData* d) {
  if (d->mode != Mode::Reading) return 0;
  // After a fill of 8192 bytes of which 100 were handed out, the inner stream is 8092 bytes ahead
  // and is moved back by that much. With nothing ahead no seek is made, so an inner stream that
  // cannot seek causes no error then.
  size_t ahead = d->len - d->pos;
  d->mode = Mode::None;
  d->pos = d->len = 0;
  if (ahead == 0) return 0;
  if (BAstreamSeek(d->inner, -static_cast<int64_t>(ahead), BA_SEEK_CUR) != 0) {
    d->err = true;
    return -1;
  }
  return 0;
}

// At most one of the two does any work, since each acts only in its own mode and leaves the mode
// None.
int bufSync(BufData* d) {
  int a = bufFlushWrite(d);
  int b = bufDropRead(d);
  return (a == 0 && b == 0) ? 0 : -1;
}

// Enters reading mode; false when pending writes could not be written.
bool bufBeginRead(BufData* d) {
  if (d->mode == Mode::Reading) return true;
  if (bufFlushWrite(d) != 0) return false;
  d->mode = Mode::Reading;
  d->pos = d->len = 0;
  // Nothing is buffered yet, but bufTell needs start even before the first fill.
  d->start = BAstreamTell(d->inner);
  return true;
}

// Refills an exhausted read buffer; false at the end or on an error.
bool bufFill(BufData* d) {
  // Asked before the read, while the inner stream still stands where buf[0] comes from; afterwards
  // it would be too far on by len.
  d->start = BAstreamTell(d->inner);
  d->pos = 0;
  d->len = BAstreamRead(d->inner, d->buf, 1, d->cap);
  if (d->len == 0) {
    // An empty read sets eof even when an error caused it; err tells the two cases apart.
    if (BAstreamError(d->inner)) d->err = true;
    d->eof = true;
    return false;
  }
  return true;
}

int bufGetc(BufData* d) {
  if (!bufBeginRead(d)) return EOF;
  if (d->pos >= d->len && !bufFill(d)) return EOF;
  return d->buf[d->pos++];
}

int bufClose(BAstream* s) {
  BufData* d = bufData(s);
  int rc = bufFlushWrite(d);
  bufDropRead(d);  // leaves the inner stream where this one was
  // The two steps above use the inner stream and this call may close it, so it must follow them.
  BAstreamRelease(d->inner);
  std::free(d->buf);
  delete d;
  return rc;
}

int bufFlush(BAstream* s) {
  BufData* d = bufData(s);
  if (bufFlushWrite(d) != 0) return EOF;
  return BAstreamFlush(d->inner);
}

int64_t bufTell(BAstream* s) {
  BufData* d = bufData(s);
  switch (d->mode) {
    case Mode::Reading:
      if (d->start >= 0) return d->start + static_cast<int64_t>(d->pos);
      {
        // With start unknown the position is worked out from the far end: the inner stream stands
        // just after the buffer, so the unread bytes are subtracted.
        int64_t t = BAstreamTell(d->inner);
        return t < 0 ? -1 : t - static_cast<int64_t>(d->len - d->pos);
      }
    case Mode::Writing: {
      // The inner stream does not know of the pending bytes: at 1000 with 24 pending the answer is
      // 1024.
      int64_t t = BAstreamTell(d->inner);
      return t < 0 ? -1 : t + static_cast<int64_t>(d->len);
    }
    case Mode::None:
      break;
  }
  return BAstreamTell(d->inner);
}

int bufSeek(BAstream* s, int64_t offset, int origin) {
  BufData* d = bufData(s);
  // A relative move must start from the logical position, not the inner one. With 100 bytes handed
  // out of a first fill of 8192, a move by 10 means 110, not 8202.
  if (origin == BA_SEEK_CUR) {
    int64_t here = bufTell(s);
    // Only overflow is caught here; a sum below zero is refused by the next block.
    if (here < 0 || (offset > 0 && here > INT64_MAX - offset)) return -1;
    offset += here;
    origin = BA_SEEK_SET;
  }
  if (origin == BA_SEEK_SET) {
    if (offset < 0) return -1;
    // The offset just past the buffer counts as inside: pos then equals len, and the next read
    // refills from where the inner stream already stands.
    if (d->mode == Mode::Reading && d->start >= 0 && offset >= d->start &&
        offset <= d->start + static_cast<int64_t>(d->len)) {
      d->pos = static_cast<size_t>(offset - d->start);
      d->eof = false;
      return 0;
    }
  }
  // Pending bytes belong at the old position, so they go out before the inner stream moves; a seek
  // from the end then also sees the full length.
  if (bufSync(d) != 0) return -1;
  d->eof = false;
  return BAstreamSeek(d->inner, offset, origin);
}

void bufRewind(BAstream* s) {
  BufData* d = bufData(s);
  bufSync(d);
  BAstreamRewind(d->inner);
  d->eof = d->err = false;
}

size_t bufRead(BAstream* s, void* buffer, size_t size, size_t count) {
  BufData* d = bufData(s);
  if (productOverflows(size, count) || !bufBeginRead(d)) return 0;
  size_t want = size * count;
  size_t got = 0;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  while (got < want) {
    size_t avail = d->len - d->pos;
    if (avail > 0) {
      size_t n = avail < want - got ? avail : want - got;
      std::memcpy(out + got, d->buf + d->pos, n);
      d->pos += n;
      got += n;
      continue;
    }
    if (want - got >= d->cap) {
      // Large requests go straight to the inner stream.
      size_t n = BAstreamRead(d->inner, out + got, 1, want - got);
      // After the bypass the buffer is empty and start follows the inner stream, which keeps
      // bufTell and the in-buffer seek correct.
      d->pos = d->len = 0;
      d->start = BAstreamTell(d->inner);
      got += n;
      if (got < want) {
        if (BAstreamError(d->inner)) d->err = true;
        d->eof = true;
        break;
      }
      continue;
    }
    if (!bufFill(d)) break;
  }
  // Only whole elements count, though the bytes of a partial one are consumed too: 10 bytes with
  // size 4 answer 2.
  return got / size;
}

size_t bufWrite(BAstream* s, const void* buffer, size_t size, size_t count) {
  BufData* d = bufData(s);
  if (productOverflows(size, count)) return 0;
  // Without giving back the read-ahead, the new bytes would land beyond the logical position.
  if (d->mode == Mode::Reading && bufDropRead(d) != 0) return 0;
  if (d->mode != Mode::Writing) {
    d->mode = Mode::Writing;
    d->pos = d->len = 0;
  }
  size_t want = size * count;
  const unsigned char* in = static_cast<const unsigned char*>(buffer);
  if (want >= d->cap) {
    // Earlier pending bytes must go first to keep the order. This also leaves the mode None, so
    // bufTell then relies on the inner stream alone.
    if (bufFlushWrite(d) != 0) return 0;
    size_t n = BAstreamWrite(d->inner, in, 1, want);
    if (n < want) d->err = true;
    return n / size;
  }
  size_t done = 0;
  while (done < want) {
    // At least 1, since a full buffer is flushed at the foot of the loop; each pass therefore
    // advances.
    size_t room = d->cap - d->len;
    size_t n = room < want - done ? room : want - done;
    std::memcpy(d->buf + d->len, in + done, n);
    d->len += n;
    done += n;
    if (d->len == d->cap) {
      if (bufFlushWrite(d) != 0) return 0;
      // The flush left the mode None, and bytes copied after it would otherwise not count as
      // pending. With 8192 capacity and 8000 pending, a write of 500 fills 192, flushes and leaves
      // 308.
      d->mode = Mode::Writing;
    }
  }
  return count;
}

char* bufGets(BAstream* s, char* buffer, int size) {
  BufData* d = bufData(s);
  int n = 0;
  while (n < size - 1) {
    int c = bufGetc(d);
    if (c == EOF) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  // A size of 1 has room for the terminator only, so it gives an empty string rather than null.
  if (n == 0 && size > 1) return nullptr;
  return buffer;
}

int bufPuts(BAstream* s, const char* text) {
  size_t n = std::strlen(text);
  if (n == 0) return 0;
  return bufWrite(s, text, 1, n) == n ? 0 : EOF;
}

int bufUngetc(BAstream* s, int c) {
  BufData* d = bufData(s);
  if (!bufBeginRead(d)) return EOF;
  if (d->pos > 0) {
    d->buf[--d->pos] = static_cast<unsigned char>(c);
  } else if (d->len < d->cap) {
    // Nothing before pos can be reused, so the content shifts up by one. With three bytes
    // buffered, len becomes 4 and start steps back by one, or becomes unknown if it was 0.
    std::memmove(d->buf + 1, d->buf, d->len);
    d->buf[0] = static_cast<unsigned char>(c);
    d->len++;
    d->start = d->start > 0 ? d->start - 1 : -1;
  } else {
    return EOF;
  }
  d->eof = false;
  return c & 0xFF;
}

int bufError(BAstream* s) {
  BufData* d = bufData(s);
  // The inner stream's error counts as well, even if another holder of that stream caused it.
  return (d->err || BAstreamError(d->inner)) ? 1 : 0;
}

// The inner stream can be at its end while bytes are still buffered, so this stream keeps its own
// flag.
int bufEof(BAstream* s) { return bufData(s)->eof ? 1 : 0; }

const BAstreamOps kBufOps = {bufClose, bufFlush, bufSeek, bufTell,   bufRewind, bufRead,
                             bufWrite, bufGets,  bufPuts, bufUngetc, bufError,  bufEof};

}  // namespace

BAstream* BAstreamNewBuffered(BAstream* inner, size_t bufferSize) {
  // With no capacity bufFill would read nothing and report the end at once.
  if (!BAstreamIsValid(inner) || bufferSize == 0) return nullptr;
  unsigned char* buf = static_cast<unsigned char*>(std::malloc(bufferSize));
  if (!buf) return nullptr;
  BufData* d = new (std::nothrow) BufData{inner, buf, bufferSize, 0, 0, -1, Mode::None, false, false};
  if (!d) {
    std::free(buf);
    return nullptr;
  }
  BAstream* s = BAstreamCreate(&kBufOps, d);
  if (!s) {
    std::free(buf);
    delete d;
    return nullptr;
  }
  // Taken last, so the failure paths above leave the inner count untouched.
  BAstreamRetain(inner);
  return s;
}
