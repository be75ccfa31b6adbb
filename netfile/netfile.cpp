/*
 * Opens and copies local files through stdio handles and BAstreams, and packs remote file requests
 * into fixed-size big-endian records. Names pass through netIsRemoteName before an open; one with
 * the remote form is logged, sets errno to ENOTSUP and fails before the disk is touched. Ownership
 * moves along a chain: netFileOpen wraps a FILE, netStreamCreate hands that FILE to a BAstream and
 * frees the wrapper. netCopyFile joins an input stream to an atomic output file. The request
 * encoder and decoder stand apart and share the layout offsets.
 */
#include "netfile.h"

#include "BAfile.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LGlog.h"
#include "SYfile.h"

namespace {


// At most five characters, all consumed by the parse, giving 1 to 65535: "104" passes, "0",
// "70000" and "12a" fail. *port is written on success only.
bool validPort(const char* s, size_t n, int32_t* port) {
  if (n == 0 || n > 5) return false;
  int v = 0;
  auto r = std::from_chars(s, s + n, v);
  if (r.ec != std::errc() || r.ptr != s + n || v < 1 || v > 65535) return false;
  *port = v;
  return true;
}


void put32(uint8_t* p, uint32_t v) {
  uint32_t n = htonl(v);
  memcpy(p, &n, 4);
}
uint32_t get32(const uint8_t* p) {
  uint32_t n;
  memcpy(&n, p, 4);
  return ntohl(n);
}
// Shifts an unsigned copy, so negative values keep their two's complement bits: -2 becomes seven
// FF bytes and then FE.
void put64(uint8_t* p, int64_t v) {
  uint64_t u = static_cast<uint64_t>(v);
  put32(p, static_cast<uint32_t>(u >> 32));
  put32(p + 4, static_cast<uint32_t>(u & 0xFFFFFFFFu));
}
int64_t get64(const uint8_t* p) {
  uint64_t u = (static_cast<uint64_t>(get32(p)) << 32) | get32(p + 4);
  return static_cast<int64_t>(u);
}

// Eleven 32-bit words fill bytes 0 to 43, so the mode starts at 44; its 16 bytes put the path at
// 60.
constexpr size_t kModeAt = 44, kPathAt = 60;

}  // namespace

struct netFile {
  FILE* file;
};

// For "scanner:104&/data/x" the "&" is at 11 and the colon at 7, so the port text is the three
// characters between them, the host length drops from 11 to 7 and the path starts at 12. *out is
// filled after the last check, so a false answer leaves it as it was.
bool netIsRemoteName(const char* name, netRemoteName* out) {
  if (!name || !*name || name[0] == '/' || name[0] == '.') return false;
  const char* amp = strchr(name, '&');
  if (!amp || amp == name || !amp[1]) return false;
  size_t hostLen = static_cast<size_t>(amp - name);
  if (memchr(name, '/', hostLen)) return false;
  const char* colon = static_cast<const char*>(memchr(name, ':', hostLen));
  int32_t port = 0;
  if (colon) {
    if (!validPort(colon + 1, static_cast<size_t>(amp - colon - 1), &port)) return false;
    hostLen = static_cast<size_t>(colon - name);
  }
  if (hostLen == 0) return false;
  for (size_t i = 0; i < hostLen; ++i) {
    char c = name[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  const char* path = amp + 1;
  // Both limits leave room for the terminator: 255 characters of host, 1023 of path. A longer name
  // counts as local instead of being cut. sizeof does not evaluate its operand, so a null `out`
  // works here.
  if (hostLen >= sizeof out->host || strlen(path) >= sizeof out->path) return false;
  if (out) {
    memcpy(out->host, name, hostLen);
    out->host[hostLen] = '\0';
    out->port = port;
    snprintf(out->path, sizeof out->path, "%s", path);
  }
  return true;
}

int netPingTimeout() {
  const char* v = getenv("JRV_NETPING_TIMEOUT");
  if (!v || !*v) return 2;
  int seconds = 0;
  auto r = std::from_chars(v, v + strlen(v), seconds);
  // "7s" stops the parse at "s" and a number too big for int sets r.ec; both give the default, as
  // do 0 and negatives.
  if (r.ec != std::errc() || *r.ptr != '\0' || seconds < 1) return 2;
  return seconds;
}

namespace {
// Every remote operation ends here: there is no transport in this edition.
void refuseRemote(const char* fn, const netRemoteName& n) {
  LGdiagnostic(LG_NETFILE, LG_LEVEL_ERROR,
               "%s: no file service transport for %s (service %s, ping timeout %d s)\n", fn, n.host,
               NET_SERVICE_FILE, netPingTimeout());
  // Set after the logging, so nothing that call does to errno can hide ENOTSUP from the caller.
  errno = ENOTSUP;
}
}  // namespace

netFile* netFileOpen(const char* name, const char* mode) {
  if (!name || !mode) return nullptr;
  netRemoteName remote;
  if (netIsRemoteName(name, &remote)) {
    refuseRemote("netFileOpen", remote);
    return nullptr;
  }
  FILE* f = BAfileOpen(name, mode);
  if (!f) return nullptr;
  auto* nf = static_cast<netFile*>(malloc(sizeof(netFile)));
  if (!nf) {
    // No netFile holds the FILE yet, so it would leak if it were not closed here.
    fclose(f);
    return nullptr;
  }
  nf->file = f;
  return nf;
}

// The netFile is freed even when fclose fails, so a -1 from a failed close must not lead to a
// second call. That -1 can mean that buffered data did not reach the file.
int netFileClose(netFile* file) {
  if (!file) return -1;
  int r = file->file ? fclose(file->file) : 0;
  free(file);
  return r == 0 ? 0 : -1;
}

BAstream* netStreamCreate(netFile* file) {
  if (!file || !file->file) return nullptr;
  BAstream* s = BAstreamNewFile(file->file, true);
  if (!s) return nullptr;
  // After success the caller's pointer dangles and must not go to netFileClose.
  free(file);  // the stream owns the FILE now
  return s;
}

BAstream* netStreamOpen(const char* name, const char* mode) {
  if (!name || !mode) return nullptr;
  netRemoteName remote;
  if (netIsRemoteName(name, &remote)) {
    refuseRemote("netStreamOpen", remote);
    return nullptr;
  }
  return BAstreamOpenFile(name, mode);
}

int netStreamCopy(BAstream* in, BAstream* out) {
  if (!BAstreamIsValid(in) || !BAstreamIsValid(out)) return -1;
  // Makes the copy independent of what was read from `in` before, and means that an input that
  // cannot seek fails. `out` is written from its current position.
  if (BAstreamSeek(in, 0, BA_SEEK_SET) != 0) return -1;
  char buffer[65536];
  for (;;) {
    size_t n = BAstreamRead(in, buffer, 1, sizeof buffer);
    if (n > 0 && BAstreamWrite(out, buffer, 1, n) != n) return -1;
    // A short read means the end or an error, which BAstreamError tells apart below. 200000 bytes
    // take three full reads and one of 3392; an exact multiple of the buffer size needs one more
    // read that gives 0.
    if (n < sizeof buffer) break;
  }
  if (BAstreamError(in)) return -1;
  return BAstreamFlush(out) == 0 ? 0 : -1;
}

int netCopyFile(const char* source, const char* target) {
  if (!source || !target || !*target) return -1;
  netRemoteName remote;
  // The target needs its own test because AtomicFile would take the name as a local path; a remote
  // source is refused inside netStreamOpen.
  if (netIsRemoteName(target, &remote)) {
    refuseRemote("netCopyFile", remote);
    return -1;
  }
  // Opened before the target, so a missing source fails before any temporary is made.
  BAstream* in = netStreamOpen(source, "rb");
  if (!in) return -1;
  sys::AtomicFile file;
  if (!file.open(target, sys::AtomicFile::Options{sys::defaultFileMode(), false})) {
    BAstreamRelease(in);
    return -1;
  }
  FILE* f = file.openStdio("wb");
  BAstream* out = f ? BAstreamNewFile(f, true) : nullptr;
  if (!out) {
    if (f) fclose(f);
    BAstreamRelease(in);
    return -1;
  }
  int r = netStreamCopy(in, out);
  BAstreamRelease(in);
  // Closing the output can still report a failed write, so it happens before the commit and its
  // result decides whether the commit runs.
  if (BAstreamRelease(out) != 0) r = -1;
  if (r == 0 && !file.commit()) r = -1;
  return r;  // an uncommitted temporary goes with `file`
}

void netCloseSharedConnection() {}

void netRequestEncode(const netRequest& q, uint8_t out[NET_REQUEST_SIZE]) {
  // Zeroes the reserved tail and also supplies the terminators of both texts, which are copied
  // without theirs.
  memset(out, 0, NET_REQUEST_SIZE);
  put32(out + 0, q.opcode);
  put32(out + 4, q.sequence);
  put32(out + 8, static_cast<uint32_t>(q.result));
  put32(out + 12, static_cast<uint32_t>(q.errnum));
  put64(out + 16, q.offset);
  put64(out + 24, q.length);
  put32(out + 32, q.origin);
  put32(out + 36, q.handle);
  put32(out + 40, q.dataLength);
  // Cut to 15 characters, and the path below to 1023, so the last byte of each field stays zero
  // and netRequestDecode accepts the record.
  memcpy(out + kModeAt, q.mode, strnlen(q.mode, sizeof q.mode - 1));
  memcpy(out + kPathAt, q.path, strnlen(q.path, sizeof q.path - 1));
}

bool netRequestDecode(const uint8_t in[NET_REQUEST_SIZE], netRequest* q) {
  if (!in || !q) return false;
  // Checked before *q is touched, so a refused record leaves the caller's structure unchanged.
  if (!memchr(in + kModeAt, '\0', sizeof q->mode) || !memchr(in + kPathAt, '\0', sizeof q->path)) return false;
  memset(q, 0, sizeof *q);
  q->opcode = get32(in + 0);
  q->sequence = get32(in + 4);
  q->result = static_cast<int32_t>(get32(in + 8));
  q->errnum = static_cast<int32_t>(get32(in + 12));
  q->offset = get64(in + 16);
  q->length = get64(in + 24);
  q->origin = get32(in + 32);
  q->handle = get32(in + 36);
  q->dataLength = get32(in + 40);
  memcpy(q->mode, in + kModeAt, sizeof q->mode);
  memcpy(q->path, in + kPathAt, sizeof q->path);
  return true;
}

// 60 + 1024 = 1084, inside the 1464 bytes, so the path copies stay within the record.
static_assert(kPathAt + 1024 <= NET_REQUEST_SIZE, "the request record holds the path");
