// A file that appears under its name only when it is complete (a sys::AtomicFile): the bytes go to a
// temporary file beside it, which replaces the target by a rename when the writer commits. Whatever is not committed is
// removed, so a failed export never leaves a partly written file behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "SYfile.h"

struct BAstream;

class IFexportFile {
 public:
  IFexportFile() = default;
  ~IFexportFile();
  IFexportFile(const IFexportFile&) = delete;
  IFexportFile& operator=(const IFexportFile&) = delete;

  // Creates the temporary file in the target's folder (permissions 0666 less the umask). False when it
  // cannot be created or a file is already being written.
  bool create(const char* path);
  bool isOpen() const { return file_ != nullptr; }
  FILE* file() const { return file_; }
  // A stream over the temporary file (created on first use, owned by this object); null when closed.
  BAstream* stream();

  // Flushes, syncs and closes the temporary file, then renames it onto the target. False (and the
  // temporary file removed) when any of these fails or a write error was seen.
  bool commit();
  // Closes and removes the temporary file.
  void discard();

  const std::string& temporaryPath() const { return out_.temporaryPath(); }

 private:
  void closeAll();
  FILE* file_ = nullptr;
  BAstream* stream_ = nullptr;
  sys::AtomicFile out_;
};
