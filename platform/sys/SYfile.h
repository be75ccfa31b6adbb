// Small file helpers shared by the stores of this layer: whole-file reads and crash-safe replacement.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace sys {

// The one way this system writes a file: the bytes go to a temporary beside the target
// (".<name>.qnzv-XXXXXX", created exclusively, so never through a link), which is flushed to disk,
// renamed over the target, and the folder flushed, so that a reader or a crash sees the old file or the
// new one, whole. A failure or a writer that gives up removes the temporary and leaves the old file.
// While it writes, the writer holds a lock on its temporary; the next writer into the same folder
// removes the temporaries whose lock is free (their writers died).
class AtomicFile {
 public:
  // The permission bits of the new file: `mode`, or the old file's when `keepMode` and the target exists.
  // With `noReplace` the commit fails (EEXIST) instead of replacing an existing target.
  struct Options {
    unsigned mode = 0600;
    bool keepMode = false;
    bool noReplace = false;
  };
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary for `path`. False (and `error` set when given) when it cannot be created or
  // given its permissions, or a file is already open.
  bool open(const std::string& path, Options options, std::string* error = nullptr);
  bool open(const std::string& path, std::string* error = nullptr) { return open(path, Options{}, error); }
  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& target() const { return target_; }
  const std::string& temporaryPath() const { return temp_; }
  // A stdio stream over a duplicate of the descriptor (the caller closes it before commit); null on failure.
  FILE* openStdio(const char* mode = "w+b");

  // Flushes the temporary to disk, closes it, renames it over the target and flushes the folder. False
  // when any step fails; the temporary is then removed and the target left as it was.
  bool commit(std::string* error = nullptr);
  // Closes and removes the temporary (nothing when none is open).
  void abandon();

  // Removes the temporaries in the folder of `path` left by writers that died (those no live writer
  // holds).
  static void removeStale(const std::string& path);

 private:
  int fd_ = -1;
  bool noReplace_ = false;
  std::string target_;
  std::string temp_;
};

// Flushes the folder that holds `path` to disk (after a rename into it). False when that fails.
bool syncFolderOf(const std::string& path);

// The permission bits 0666 less the process's umask (read without changing it).
unsigned defaultFileMode();

// Reads the whole file. False (and `error` set when given) when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& out, std::string* error = nullptr);

// Replaces `path` by `bytes` through an AtomicFile. `mode` is the new file's permission bits. On failure
// the old file is left as it was and no temporary remains.
bool writeFileAtomic(const std::string& path, std::string_view bytes, unsigned mode = 0600,
                     std::string* error = nullptr);

// Creates the folder and every missing parent (permission bits `mode` for the new ones). True when it exists.
bool makeFolders(const std::string& path, unsigned mode = 0700);

// The folder part of a path ("." when it has none).
std::string folderOf(const std::string& path);

// The folder of the per-user configuration: $XDG_CONFIG_HOME/TAVELIN, else $HOME/.config/TAVELIN.
// Empty when neither variable gives an absolute path.
std::string userConfigFolder();

}  // namespace sys
