/*
 * Finds the program's folders, builds paths and carries out file operations on top of POSIX calls.
 * Folder lookups all run through BAresolveFolders, fed with the environment and the executable's
 * path, and the data-file search uses its result. Most of the work is done on std::string; the
 * char* functions wrap it, handing out malloc copies through dupString or filling caller buffers
 * through copyInto. Copies, and moves across file systems, share copyAtomically. BAwpFile keeps a
 * path in a fixed buffer where the empty text means invalid.
 */
#include "BApath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BAtext.h"
#include "SYfile.h"

namespace {

// Uses malloc because callers release the result with free; null when memory runs out.
char* dupString(const std::string& s) {
  char* p = static_cast<char*>(malloc(s.size() + 1));
  if (p) memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

bool isDir(const std::string& p) {
  struct stat st;
  // stat follows symbolic links, so a link to a folder counts as a folder.
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegular(const std::string& p) {
  struct stat st;
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string stripTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The folder part of a path ("/" for a top-level entry, empty without a "/").
std::string dirName(const std::string& p) {
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

std::string baseName(const std::string& p) {
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string withSlash(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + "/";
}

// A relative name that stays inside the folder it is looked up in.
bool isContainedName(std::string_view name) {
  // Only a whole ".." component is refused: "a/../b" fails while "a..b" passes. The check works on
  // the text alone and does not look at the file system.
  if (name.empty() || name.front() == '/') return false;
  size_t pos = 0;
  while (pos <= name.size()) {
    size_t slash = name.find('/', pos);
    std::string_view part =
        name.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (part == "..") return false;
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
  }
  return true;
}

bool copyInto(const std::string& out, size_t size, char* dst) {
  if (!dst || size == 0) return false;
  // The terminator needs a byte too, so a text of 10 characters needs size 11. A text that does
  // not fit leaves an empty string, not a shortened path.
  if (out.size() + 1 > size) {
    dst[0] = '\0';
    return false;
  }
  memcpy(dst, out.c_str(), out.size() + 1);
  return true;
}

// Copies the bytes of an open file to another; false on a read or write error.
bool copyFd(int in, int out) {
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = read(in, buf.data(), buf.size());
    if (n == 0) return true;
    if (n < 0) {
      // A signal can interrupt the call before any data moves; that is no error, so the read is
      // tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // write may accept fewer bytes than asked, so the rest is sent from the new offset until the
    // block is out.
    for (ssize_t off = 0; off < n;) {
      ssize_t w = write(out, buf.data() + off, static_cast<size_t>(n - off));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      off += w;
    }
  }
}

}  // namespace

// ---- folders ----

std::string BAexecutablePath() {
  // readlink neither terminates its result nor reports that it cut it. The buffer is one byte
  // longer than the longest path, so a completely filled buffer means the path may be cut and is
  // refused.
  std::vector<char> buf(BA_MAX_PATH + 1);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return std::string();
  return std::string(buf.data(), static_cast<size_t>(n));
}

BAfolders BAresolveFolders(const char* rootVariable, const char* executablePath) {
  BAfolders f;
  if (rootVariable && *rootVariable) {
    f.root = stripTrailingSlashes(rootVariable);
  } else if (executablePath && *executablePath) {
    // For /opt/zv/bin/prog the folder is /opt/zv/bin; its last component is "bin", so the root
    // becomes /opt/zv.
    std::string folder = dirName(executablePath);
    std::string name = baseName(folder);
    if (BAequalsNoCase(name, "bin") || BAequalsNoCase(name, "debug") || BAequalsNoCase(name, "release")) {
      std::string parent = dirName(folder);
      // A relative folder such as "bin" has no parent in its text and stays the root itself.
      if (!parent.empty()) folder = parent;
    }
    f.root = folder;
  }
  // Without a usable root all four folders stay empty, which the getters below turn into null.
  if (f.root.empty() || f.root.size() > BA_MAX_PATH) return BAfolders();
  f.bin = f.root;
  for (const char* sub : {"bin", "debug", "release"}) {
    std::string cand = BAjoinPathString(f.root, sub);
    if (isDir(cand)) {
      f.bin = cand;
      break;
    }
  }
  std::string etc = BAjoinPathString(f.root, "etc");
  // The fallbacks build on each other: config falls back to etc, which falls back to bin, so bin
  // has to be settled first.
  f.etc = isDir(etc) ? etc : f.bin;
  std::string config = BAjoinPathString(f.root, "config");
  f.config = isDir(config) ? config : f.etc;
  return f;
}

BAfolders BAcurrentFolders() {
  return BAresolveFolders(getenv("TAVELIN_ZV_ROOT_FOLDER"), BAexecutablePath().c_str());
}

char* BAgetRootFolder() {
  BAfolders f = BAcurrentFolders();
  return f.root.empty() ? nullptr : dupString(f.root);
}

char* BAgetBinFolder() {
  BAfolders f = BAcurrentFolders();
  return f.bin.empty() ? nullptr : dupString(f.bin);
}

char* BAgetProgramFolder() { return BAgetBinFolder(); }

char* BAgetEtcFolder() {
  BAfolders f = BAcurrentFolders();
  return f.etc.empty() ? nullptr : dupString(withSlash(f.etc));
}

char* BAgetConfigFolder() {
  BAfolders f = BAcurrentFolders();
  return f.config.empty() ? nullptr : dupString(withSlash(f.config));
}

std::string BAfindDataFilePath(std::string_view name) {
  // Checked before anything is joined, so that a name cannot lead out of the config or etc folder
  // through "..".
  if (!isContainedName(name)) return std::string();
  BAfolders f = BAcurrentFolders();
  for (const std::string* folder : {&f.config, &f.etc}) {
    if (folder->empty()) continue;
    std::string p = BAjoinPathString(*folder, name);
    // An over-long path or something other than a regular file in config does not end the search;
    // etc is still tried.
    if (p.size() <= BA_MAX_PATH && isRegular(p)) return p;
  }
  return std::string();
}

char* BAfindDataFile(const char* name) {
  if (!name) return nullptr;
  std::string p = BAfindDataFilePath(name);
  return p.empty() ? nullptr : dupString(p);
}

std::string BAtempFolder() {
  const char* t = getenv("TMPDIR");
  if (t && *t) return stripTrailingSlashes(t);
  return "/tmp";
}

std::string BAhomeFolder() {
  for (const char* var : {"XDG_DATA_HOME", "HOME"}) {
    const char* v = getenv(var);
    if (v && *v) return stripTrailingSlashes(v);
  }
  return BAtempFolder();
}

int BAgetHomeFolder(char* out, size_t size, const char* subFolder) {
  std::string home = BAhomeFolder();
  if (subFolder && *subFolder) home = BAjoinPathString(home, subFolder);
  return copyInto(home, size, out) ? 1 : 0;
}

// ---- path building ----

std::string BAjoinPathString(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  // The folder "/" is trimmed down to nothing and gets its slash back below, so "/" and "a" give
  // "/a". For "/data/" and "a" the result is "/data/a".
  size_t end = folder.size();
  while (end > 0 && (folder[end - 1] == '/' || folder[end - 1] == ' ')) --end;
  std::string out(folder.substr(0, end));
  out += '/';
  out += name;
  return out;
}

char* BAjoinPath(const char* folder, const char* name) {
  if (!folder || !name) return nullptr;
  return dupString(BAjoinPathString(folder, name));
}

int BAmakePath(const char* folder, const char* name, size_t size, char* out) {
  if (!folder || !name) {
    if (out && size) out[0] = '\0';
    return 0;
  }
  return copyInto(BAjoinPathString(folder, name), size, out) ? 1 : 0;
}

int BAfindExtension(const char* path, char* ext, size_t size) {
  // Cleared first, so that every failure return leaves the empty text in ext.
  if (ext && size) ext[0] = '\0';
  if (!path) return -1;
  size_t len = strlen(path);
  const char* slash = strrchr(path, '/');
  // The search for the dot starts after the last "/", so a dot in a folder name, as in "a.b/c", is
  // not taken for an extension.
  const char* start = slash ? slash + 1 : path;
  const char* dot = strrchr(start, '.');
  if (!dot || static_cast<size_t>(dot - path) + 1 == len) return -1;
  if (ext) {
    // For "/a/b.tar.gz" the last dot is at 8 and the length is 11, so ".gz" takes 3 characters and
    // needs a size of at least 4.
    size_t n = len - static_cast<size_t>(dot - path);
    if (n + 1 > size) return -2;
    memcpy(ext, dot, n + 1);
  }
  return static_cast<int>(dot - path);
}

// ---- folders and files ----

int BAmakeDirectories(const char* path) {
  if (!path || !*path) return 0;
  std::string p = path;
  if (p.size() > BA_MAX_PATH) return 0;
  // Starting at 1 steps over a leading "/". For "/a/b" the prefixes "/a" and "/a/b" are created in
  // turn, parents first.
  for (size_t pos = 1; pos <= p.size(); ++pos) {
    if (pos != p.size() && p[pos] != '/') continue;
    std::string part = p.substr(0, pos);
    // Doubled or trailing slashes yield a prefix ending in "/", whose folder has already been
    // dealt with.
    if (part.empty() || part.back() == '/') continue;
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return 0;
    // EEXIST also comes back when the name belongs to a file, so the prefix must be confirmed as a
    // folder.
    if (!isDir(part)) return 0;
  }
  return access(p.c_str(), R_OK | W_OK | X_OK) == 0 ? 1 : 0;
}

namespace {

// Copies the regular file `in` (its status in `st`) to `target` through an atomic file: the target
// appears whole, with the source's permission bits, or not at all.
int copyAtomically(int in, const struct stat& st, const char* target, bool replace) {
  sys::AtomicFile out;
  if (!out.open(target, sys::AtomicFile::Options{static_cast<unsigned>(st.st_mode & 0777), false, !replace}))
    return -1;
  if (!copyFd(in, out.fd())) return -1;  // the temporary goes with `out`
  return out.commit() ? 0 : -1;
}

}  // namespace

int BAfileCopy(const char* source, const char* target) {
  if (!source || !target || !*source || !*target) return -1;
  int in = open(source, O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  struct stat st;
  struct stat existing;
  int r = -1;
  // lstat does not follow links, so even a dangling link counts as an existing target. Only ENOENT
  // allows the copy; another error, such as a denied folder, leaves open whether the target exists
  // and refuses it.
  if (fstat(in, &st) == 0 && S_ISREG(st.st_mode) && lstat(target, &existing) != 0 && errno == ENOENT)
    r = copyAtomically(in, st, target, false);
  close(in);
  return r;
}

int BAfileMove(const char* source, const char* target) {
  if (!source || !target || !*source || !*target) return -1;
  struct stat st;
  // lstat describes the name itself: a symbolic link is renamed as a link, not as the file it
  // points to. Folders are refused.
  if (lstat(source, &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  if (rename(source, target) == 0) {
    // Moved: the source name is gone, so a failed flush of the folder cannot undo it (best effort).
    sys::syncFolderOf(target);
    return 0;
  }
  // errno still holds the reason rename failed. Only EXDEV, for different file systems, leads to
  // the copy, and only for a regular file, since a link or device cannot be moved by copying
  // bytes.
  if (errno != EXDEV || !S_ISREG(st.st_mode)) return -1;
  // Across file systems: copy beside the target, then replace it in one step.
  int in = open(source, O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  int r = copyAtomically(in, st, target, true);
  close(in);
  // The source is removed only after the copy has been committed, so a failed move keeps it.
  if (r == 0) unlink(source);
  return r;
}

int BAfileDelete(const char* path) {
  if (!path || !*path) return 1;
  return unlink(path) == 0 ? 0 : 1;
}

char* BAfileTempName(const char* folder, const char* prefix) {
  if (!prefix) prefix = "";
  if (strchr(prefix, '/')) return nullptr;
  std::string dir = folder && *folder ? std::string(folder) : BAtempFolder();
  std::string tmpl = BAjoinPathString(dir, std::string(prefix) + "XXXXXX");
  if (tmpl.size() > BA_MAX_PATH) return nullptr;
  // mkstemp writes the chosen letters over the X characters, so it needs a writable, terminated
  // buffer.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());  // creates the file with mode 0600
  if (fd < 0) return nullptr;
  // Only the descriptor is closed. The empty file stays and keeps the name taken until the caller
  // uses or deletes it.
  close(fd);
  char* out = dupString(name.data());
  // Without the returned name no caller could delete the file, so it is removed here.
  if (!out) unlink(name.data());
  return out;
}

int BAgetDiskSpace(const char* folder, int64_t* freeKiB, int64_t* totalKiB) {
  if (freeKiB) *freeKiB = 0;
  if (totalKiB) *totalKiB = 0;
  struct statvfs vs;
  if (!folder || !*folder || statvfs(folder, &vs) != 0) return 0;
  uint64_t unit = vs.f_frsize ? vs.f_frsize : vs.f_bsize;
  // f_bavail counts the blocks open to unprivileged users, which can be fewer than all free ones.
  // The 128-bit product cannot overflow before the division: 1000 blocks of 4096 bytes give 4000
  // KiB, class 3.
  int64_t freeK = static_cast<int64_t>(static_cast<unsigned __int128>(vs.f_bavail) * unit / 1024);
  int64_t totalK = static_cast<int64_t>(static_cast<unsigned __int128>(vs.f_blocks) * unit / 1024);
  if (freeKiB) *freeKiB = freeK;
  if (totalKiB) *totalKiB = totalK;
  // The limits are tested in rising order, so each class covers only what the previous ones left.
  // Both outputs are already filled in, even when the answer is -1.
  if (freeK < 1024) return -1;
  if (freeK < 5120) return 3;
  if (freeK < 10240) return 2;
  return 1;
}

// ---- BAwpFile ----

bool BAwpFile::setPath(const char* path) {
  // Cleared before any check, so a refused path does not leave the previous one behind. The
  // argument must therefore not point into this object's own buffer.
  path_[0] = '\0';
  if (!path) return false;
  size_t n = strlen(path);
  // 259 characters still fit, as the terminator takes the last of the 260 bytes.
  if (n > kMaxLength) return false;
  memcpy(path_, path, n + 1);
  return n > 0;
}

bool BAwpFile::setPath(const char* folder, const char* name) {
  path_[0] = '\0';
  if (!folder || !name) return false;
  return setPath(BAjoinPathString(folder, name).c_str());
}

size_t BAwpFile::length() const { return strlen(path_); }

bool BAwpFile::exists() const {
  struct stat st;
  return isValid() && stat(path_, &st) == 0;
}

bool BAwpFile::isFile() const { return isValid() && isRegular(path_); }

bool BAwpFile::isDirectory() const { return isValid() && isDir(path_); }

bool BAwpFile::canWrite() const {
  if (!isValid()) return false;
  if (exists()) return access(path_, W_OK) == 0;
  std::string dir = getDirectory();
  // Creating an entry needs write and search permission on the folder. A name without "/" has an
  // empty directory part and stands for the current folder.
  return access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) == 0;
}

std::string BAwpFile::getDirectory() const { return dirName(path_); }

bool BAwpFile::getDirectory(char* out, size_t size) const { return copyInto(getDirectory(), size, out); }

std::string BAwpFile::getName() const { return baseName(path_); }

bool BAwpFile::getName(char* out, size_t size) const { return copyInto(getName(), size, out); }

std::string BAwpFile::getBaseName() const {
  std::string name = getName();
  // The last dot decides: "scan.tar.gz" splits into "scan.tar" and "gz". A leading dot counts as
  // well, so ".profile" has an empty base name and the extension "profile".
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string BAwpFile::getExtension() const {
  std::string name = getName();
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool BAwpFile::getExtension(char* out, size_t size) const { return copyInto(getExtension(), size, out); }
