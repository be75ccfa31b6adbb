#include "SYlock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace sys {

FileLock::FileLock(std::string path, bool ownsFile) : path_(std::move(path)), ownsFile_(ownsFile) {}

FileLock::~FileLock() {
  release();
  if (fd_ >= 0) ::close(fd_);
}

bool FileLock::open() {
  if (fd_ >= 0) return true;
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  return fd_ >= 0;
}

// A holder that owns its file removes it before letting go: a waiter may then hold a lock on a file
// that no longer has the name, so the lock only counts when the name still leads to the locked file.
bool FileLock::sameFileAsPath() const {
  if (!ownsFile_) return true;
  struct stat a{}, b{};
  return ::fstat(fd_, &a) == 0 && ::stat(path_.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool FileLock::acquire(int timeoutMs) {
  if (held_) return true;
  error_ = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    if (!open()) {
      error_ = errno;
      return false;
    }
    bool locked = false;
    if (timeoutMs < 0) {
      while (!(locked = ::flock(fd_, LOCK_EX) == 0) && errno == EINTR) {
      }
      if (!locked) {
        error_ = errno;
        return false;
      }
    } else if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      locked = true;
    } else if (errno != EWOULDBLOCK && errno != EINTR) {
      error_ = errno;
      return false;
    }
    if (locked) {
      if (sameFileAsPath()) break;
      // The file went with its last holder: try again on the one the name leads to now.
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
      fd_ = -1;
      continue;
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
  }
  held_ = true;
  if (ownsFile_) {
    char text[32];
    int n = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(::getpid()));
    if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, text, static_cast<size_t>(n), 0);
  }
  return true;
}

void FileLock::release() {
  if (!held_) return;
  if (ownsFile_) {
    ::unlink(path_.c_str());
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  } else {
    ::flock(fd_, LOCK_UN);
  }
  held_ = false;
}

long FileLock::holderPid(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  char text[32] = {0};
  ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  char* end = nullptr;
  long pid = std::strtol(text, &end, 10);
  return end != text && pid > 0 ? pid : 0;
}

}  // namespace sys
