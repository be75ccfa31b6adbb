// The file-access library: local files, and names of remote files served by the "qnfile" service.
//
// A remote name is a host, an optional ":port", "&" and the path on that host ("scanner:104&/data/x").
// This edition has no transport: such names are recognised and every operation on them fails at once
// (no connection is attempted). Local names open as BAstreams.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BAstream.h"

// ---- names ----
struct netRemoteName {
  char host[256];
  int32_t port;      // 0 when the name gives none
  char path[1024];
};
// True when the name has the remote form (then *out, when given, holds its parts). A name that starts
// with "/" or ".", or holds a "/" before its first "&", is local.
bool netIsRemoteName(const char* name, netRemoteName* out);

// ---- files and streams ----
struct netFile;  // an open file of the library (local in this edition)
// Opens a file with a stdio mode; null on failure (remote names always fail).
netFile* netFileOpen(const char* name, const char* mode);
int netFileClose(netFile* file);
// A BAstream over an open file; the stream owns the file from then on (closing it closes the file).
// Null on failure (the file stays the caller's then).
BAstream* netStreamCreate(netFile* file);
// A stream on a local or remote file; null on failure.
BAstream* netStreamOpen(const char* name, const char* mode);
// Copies the whole of `in` (from its start) to `out`; 0 on success, -1 on failure.
int netStreamCopy(BAstream* in, BAstream* out);
// Copies a file; the target appears whole or not at all (written beside it, then renamed). 0 or -1.
int netCopyFile(const char* source, const char* target);
// Closes the calling thread's reused connection to the file service (none without a transport).
void netCloseSharedConnection();

// ---- the remote file protocol ----
// Services of the file server, and the ping timeout ("JRV_NETPING_TIMEOUT", seconds, default 2).
constexpr const char* NET_SERVICE_FILE = "qnfile";
constexpr const char* NET_SERVICE_STAT = "qnstat";
int netPingTimeout();

enum netOpcode : uint32_t {
  NET_OP_PING = 1, NET_OP_OPEN = 2, NET_OP_CLOSE = 3, NET_OP_READ = 4, NET_OP_WRITE = 5,
  NET_OP_SEEK = 6, NET_OP_TELL = 7, NET_OP_STAT = 8,
};

// One request or answer. On the wire it is NET_REQUEST_SIZE bytes, every integer in network byte
// order and each 64-bit value as two 32-bit halves, high half first.
constexpr size_t NET_REQUEST_SIZE = 1464;
struct netRequest {
  uint32_t opcode;
  uint32_t sequence;
  int32_t result;
  int32_t errnum;
  int64_t offset;     // seek position, file offset of a read or write
  int64_t length;     // bytes asked or done; file size for a stat
  uint32_t origin;    // seek origin
  uint32_t handle;    // server-side file handle
  char mode[16];      // stdio mode of an open
  char path[1024];    // file path on the server
  uint32_t dataLength;  // bytes of data that follow the record on the wire
};
// Wire layout: opcode 0, sequence 4, result 8, errno 12, offset 16 (high) 20 (low), length 24 28,
// origin 32, handle 36, data length 40, mode 44..59, path 60..1083, reserved to 1463 (zero).
void netRequestEncode(const netRequest& request, uint8_t out[NET_REQUEST_SIZE]);
// False when the bytes do not hold a valid record (texts without a terminator).
bool netRequestDecode(const uint8_t in[NET_REQUEST_SIZE], netRequest* request);
