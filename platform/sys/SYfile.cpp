/*
 * Reads whole files, makes folders and replaces files so that a reader finds either the old
 * contents or the new. AtomicFile::open creates a locked temporary beside the target, the caller
 * writes to it, and commit syncs it, renames it into place and syncs the folder. Until then
 * abandon, which the destructor also calls, drops the temporary and leaves the target untouched.
 * The lock tells other writers that the temporary is in use, since each open first clears unlocked
 * ones from the folder.
 */
#include "SYfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

namespace {

// Takes the error number as an argument because a close() or unlink() between the failure and this
// call may change errno.
void setError(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
}

// write() may take only part of the bytes: if 60 of 100 are taken, the next round offers the other
// 40. On false, errno still holds the reason for the caller.
bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

// Reads until end of file instead of asking for a size, so it also works for /proc files, which
// report a size of 0. After a failed read, out holds what had arrived so far.
bool readWholeFile(const std::string& path, std::string& out, std::string* error) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    setError(error, path, errno);
    return false;
  }
  char buf[65536];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      setError(error, path, e);
      return false;
    }
    if (r == 0) break;
    out.append(buf, static_cast<size_t>(r));
  }
  ::close(fd);
  return true;
}

// "a.txt" gives ".", "/a" gives "/" and "/x/y" gives "/x", so the result can always be opened as a
// folder.
std::string folderOf(const std::string& path) {
  auto pos = path.find_last_of('/');
  if (pos == std::string::npos) return ".";
  if (pos == 0) return "/";
  return path.substr(0, pos);
}

namespace {

std::string baseName(const std::string& path) {
  auto pos = path.find_last_of('/');
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

// The temporaries of this writer: ".<name>.qnzv-" and the six characters of mkstemp.
constexpr std::string_view kTemporaryMark = ".qnzv-";

bool isTemporary(std::string_view entry) {
  // The shortest match has 14 characters: the dot, one of the name, six of the mark and six random
  // ones, as in ".a.qnzv-Ab12Cd". The length test also keeps the subtraction below from wrapping.
  if (entry.size() < 1 + 1 + kTemporaryMark.size() + 6 || entry[0] != '.') return false;
  return entry.substr(entry.size() - 6 - kTemporaryMark.size(), kTemporaryMark.size()) == kTemporaryMark;
}

// rename() that fails with EEXIST instead of replacing an existing target.
int renameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  // These two mean that the file system or the kernel lacks the flag. Other errors, EEXIST among
  // them, are final.
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  // Without the flag: a second name, which cannot replace, then the first one removed.
  if (::link(from, to) != 0) return -1;
  ::unlink(from);
  return 0;
}

}  // namespace

bool syncFolderOf(const std::string& path) {
  int dfd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return errno == EACCES;  // a folder we may write but not read cannot be synced
  bool ok = ::fsync(dfd) == 0 || errno == EINVAL;  // some file systems cannot sync a folder
  ::close(dfd);
  return ok;
}

AtomicFile::~AtomicFile() { abandon(); }

// Looks at the temporaries of every target in the folder, not just this one's. What cannot be
// opened or locked is passed over, and no failure is reported.
void AtomicFile::removeStale(const std::string& path) {
  DIR* d = ::opendir(folderOf(path).c_str());
  if (!d) return;
  while (struct dirent* e = ::readdir(d)) {
    if (!isTemporary(e->d_name)) continue;
    // O_NONBLOCK keeps a pipe with a matching name from stalling the open, and O_NOFOLLOW refuses
    // a symbolic link.
    int fd = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st;
    // A live writer holds its temporary's lock; a dead one's lock went with it.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(::dirfd(d), e->d_name, 0);
    ::close(fd);
  }
  ::closedir(d);
}

bool AtomicFile::open(const std::string& path, Options options, std::string* error) {
  if (fd_ >= 0) {
    if (error) *error = temp_ + ": already open";
    return false;
  }
  std::string name = baseName(path);
  if (name.empty() || name == "." || name == "..") {
    if (error) *error = "\"" + path + "\": not a file name";
    return false;
  }
  removeStale(path);
  // Keeps the trailing slash: "/tmp/a.bmp" gives "/tmp/", a bare name gives nothing. The temporary
  // must share the target's folder because rename() cannot cross file systems.
  std::string folder = path.size() > name.size() ? path.substr(0, path.size() - name.size()) : std::string();
  std::string tmpl;
  int fd = -1;
  // Another writer's clean-up may take a temporary in the moment between its creation and its lock:
  // then the name no longer leads to it, and a new one is made.
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    // Built anew on each attempt, since mkostemp overwrites the X characters in place.
    tmpl = folder + "." + name + std::string(kTemporaryMark) + "XXXXXX";
    fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
      setError(error, tmpl, errno);
      return false;
    }
    struct stat mine, named;
    if (::flock(fd, LOCK_EX) != 0) {
      int err = errno;
      ::close(fd);
      ::unlink(tmpl.c_str());
      setError(error, tmpl, err);
      return false;
    }
    // fstat describes the file held open and lstat whatever the name leads to now. Equal inode and
    // device prove that the locked file still owns its name.
    if (::fstat(fd, &mine) != 0 || ::lstat(tmpl.c_str(), &named) != 0 || mine.st_ino != named.st_ino ||
        mine.st_dev != named.st_dev) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    if (error) *error = tmpl + ": temporary removed while being created";
    return false;
  }
  unsigned mode = options.mode;
  struct stat old;
  if (options.keepMode && ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 07777;
  // mkostemp creates the file for its owner only, so the mode is set explicitly. fchmod ignores
  // the umask, which is why defaultFileMode applies it beforehand.
  if (::fchmod(fd, mode) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(tmpl.c_str());
    setError(error, tmpl, err);
    return false;
  }
  // The members change only once everything has succeeded, so a failed open leaves the object
  // closed and ready for another try.
  fd_ = fd;
  noReplace_ = options.noReplace;
  target_ = path;
  temp_ = tmpl;
  return true;
}

// The stream gets a duplicate descriptor, so fclose() leaves fd_ open for commit. Flush or close
// the stream before commit, or bytes still in its buffer miss the sync and the rename.
FILE* AtomicFile::openStdio(const char* mode) {
  if (fd_ < 0) return nullptr;
  int d = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (d < 0) return nullptr;
  FILE* f = ::fdopen(d, mode);
  if (!f) ::close(d);
  return f;
}

bool AtomicFile::commit(std::string* error) {
  if (fd_ < 0) {
    if (error) *error = "no file open";
    return false;
  }
  // Contents go to disk before the rename; otherwise a crash could leave the target's name on a
  // file whose data was never written.
  bool ok = ::fsync(fd_) == 0;
  int err = errno;
  // Renamed while still locked, so no other writer takes the temporary for a dead one's.
  if (ok && (noReplace_ ? renameNoReplace(temp_.c_str(), target_.c_str())
                        : ::rename(temp_.c_str(), target_.c_str())) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    abandon();
    setError(error, target_, err);
    return false;
  }
  int c = ::close(fd_);
  // The temporary's name is gone after the rename, so the object is marked closed and the
  // destructor has nothing to remove.
  fd_ = -1;
  temp_.clear();
  // The rename itself must reach the disk before the new contents count as saved.
  if (!syncFolderOf(target_) || c != 0) {
    // The target already has the new contents here; false means that their reaching the disk is
    // not confirmed.
    setError(error, folderOf(target_), errno);
    return false;
  }
  return true;
}

void AtomicFile::abandon() {
  if (fd_ < 0) return;
  ::unlink(temp_.c_str());
  ::close(fd_);
  fd_ = -1;
  temp_.clear();
}

unsigned defaultFileMode() {
  // Worked out once, so a later change of the umask is not seen. It is read from /proc because
  // umask() can only report the value by setting it, which would affect other threads. A mask of
  // 022 gives 0644.
  static const unsigned mode = [] {
    unsigned mask = 022;
    std::string status;
    if (readWholeFile("/proc/self/status", status)) {
      auto pos = status.find("Umask:");
      if (pos != std::string::npos) mask = static_cast<unsigned>(std::strtoul(status.c_str() + pos + 6, nullptr, 8));
    }
    return 0666u & ~mask;
  }();
  return mode;
}

bool writeFileAtomic(const std::string& path, std::string_view bytes, unsigned mode, std::string* error) {
  AtomicFile f;
  if (!f.open(path, AtomicFile::Options{mode, false}, error)) return false;
  if (!writeAll(f.fd(), bytes.data(), bytes.size())) {
    // Reported before abandon(), whose system calls may change errno.
    setError(error, path, errno);
    f.abandon();
    return false;
  }
  return f.commit(error);
}

bool makeFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = folderOf(path);
  // Parents are made first, and the recursion ends at a folder that exists, at "." or at "/". For
  // "/a/b/c" with only "/a" present, "/a/b" is made and then "/a/b/c".
  if (parent != path && parent != "." && parent != "/" && !makeFolders(parent, mode)) return false;
  if (::mkdir(path.c_str(), mode) == 0) return true;
  // Someone else may have made the folder since the check above, which counts as success. So does
  // a trailing slash: "a/b/" has the parent "a/b", already made by the recursion.
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string userConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative value is ignored, as the result would then depend on the working directory. With no
  // absolute path in either variable the result is empty, which callers must check for.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/TAVELIN";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/TAVELIN";
  return {};
}

}  // namespace sys
