/*
 * Wraps one output file that is kept only on an explicit commit. create opens it, stream lends a
 * BAstream made on first use, and commit flushes, closes and then publishes; failure or
 * destruction without commit abandons it.
 */
#include "IFexportFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "BAstream.h"

IFexportFile::~IFexportFile() { discard(); }

bool IFexportFile::create(const char* path) {
  if (file_ || !path || !*path) return false;
  std::string target = path;
  if (target.back() == '/') return false;
  if (!out_.open(target, sys::AtomicFile::Options{sys::defaultFileMode(), false})) return false;
  file_ = out_.openStdio("wb");
  if (!file_) {
    out_.abandon();
    return false;
  }
  return true;
}

BAstream* IFexportFile::stream() {
  if (!file_) return nullptr;
  if (!stream_) stream_ = BAstreamNewFile(file_, false);
  return stream_;
}

// The stream goes first because it was built on the open file.
void IFexportFile::closeAll() {
  if (stream_) {
    BAstreamRelease(stream_);
    stream_ = nullptr;
  }
  if (file_) {
    fclose(file_);
    file_ = nullptr;
  }
}

bool IFexportFile::commit() {
  if (!file_) return false;
  if (stream_) {
    bool bad = BAstreamFlush(stream_) != 0 || BAstreamError(stream_) != 0;
    BAstreamRelease(stream_);
    stream_ = nullptr;
    if (bad) {
      discard();
      return false;
    }
  }
  bool ok = fflush(file_) == 0 && !ferror(file_);
  // fclose runs even after a failed flush, so the handle is not leaked.
  ok = fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok) {
    out_.abandon();
    return false;
  }
  return out_.commit();
}

void IFexportFile::discard() {
  if (!file_) return;
  closeAll();
  out_.abandon();
}
