// Cross-process exclusive lock on a lock file. The kernel drops it when the holder exits or dies, so a
// crashed process never leaves it taken. Two FileLock objects on the same file exclude each other even
// inside one process (each has its own open file description).
#pragma once

#include <string>

namespace sys {

class FileLock {
 public:
  // The lock file is created (owner-only) when missing; nothing is taken yet. A lock that owns its
  // file writes the holder's process id into it and removes it when released, so that no lock file
  // stays behind; a file left by a holder that died is simply taken over.
  explicit FileLock(std::string path, bool ownsFile = false);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Waits up to `timeoutMs` milliseconds (0: a single try, negative: without limit) for the lock.
  // False on timeout or when the lock file cannot be opened.
  bool acquire(int timeoutMs = -1);
  bool tryAcquire() { return acquire(0); }
  void release();
  bool held() const { return held_; }
  const std::string& path() const { return path_; }
  // The errno of the last failed acquire (0 after a timeout).
  int lastError() const { return error_; }
  // The process id written into a lock file by a holder that owns it, 0 when none can be read.
  static long holderPid(const std::string& path);

 private:
  bool open();
  bool sameFileAsPath() const;
  std::string path_;
  int fd_ = -1;
  bool held_ = false;
  bool ownsFile_ = false;
  int error_ = 0;
};

// Holds a FileLock for a scope.
class FileLockGuard {
 public:
  FileLockGuard(FileLock& lock, int timeoutMs = -1) : lock_(lock), ok_(lock.acquire(timeoutMs)) {}
  ~FileLockGuard() {
    if (ok_) lock_.release();
  }
  FileLockGuard(const FileLockGuard&) = delete;
  FileLockGuard& operator=(const FileLockGuard&) = delete;
  bool locked() const { return ok_; }

 private:
  FileLock& lock_;
  bool ok_;
};

}  // namespace sys
