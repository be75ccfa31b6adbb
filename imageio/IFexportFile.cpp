#include "IFexportFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "BAstream.h"

namespace {

std::atomic<uint32_t> g_counter{0};

}  // namespace

IFexportFile::~IFexportFile() { discard(); }

bool IFexportFile::create(const char* path) {
  if (file_ || !path || !*path) return false;
  std::string target = path;
  if (target.back() == '/') return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = target + ".part-" + std::to_string(static_cast<long>(getpid())) + "-" +
                       std::to_string(g_counter.fetch_add(1));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    FILE* f = fdopen(fd, "wb");
    if (!f) {
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    file_ = f;
    target_ = target;
    temp_ = temp;
    return true;
  }
  return false;
}

BAstream* IFexportFile::stream() {
  if (!file_) return nullptr;
  if (!stream_) stream_ = BAstreamNewFile(file_, false);
  return stream_;
}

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
  bool ok = fflush(file_) == 0 && !ferror(file_) && fsync(fileno(file_)) == 0;
  ok = fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok) ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) ::unlink(temp_.c_str());
  temp_.clear();
  return ok;
}

void IFexportFile::discard() {
  if (!file_) return;
  closeAll();
  ::unlink(temp_.c_str());
  temp_.clear();
}
