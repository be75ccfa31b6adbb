/*
 * Lists a DICOMDIR file set: one line of record counts, then a line per image record found by
 * walking the record tree. dicomdir loads the folder's directory with options read through the
 * machine registry, and writeImages descends from the loaded set itself as the root. The counts go
 * out before the walk, and the final flush decides success.
 */
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "BApath.h"
#include "DCDdicomdir.h"
#include "QnUIconfig.h"
#include "DCDrecord.h"
#include "DCdataset.h"
#include "ProbeInternal.h"

namespace probe {

namespace {

const char* fileSetStatusText(int status) {
  switch (status) {
    case DCD_FAILED: return "integrity mark does not match";
    case DCD_NOT_FOUND: return "not found";
    case DCD_NO_MEMORY: return "out of memory or path refused";
    case DCD_CANNOT_OPEN: return "cannot open";
    case DCD_READ_ERROR: return "read error";
    case DCD_SEEK_ERROR: return "seek error";
    case DCD_NO_SEQUENCE: return "no directory record sequence";
    default: return "failed";
  }
}

// Deleter for the unique_ptr in dicomdir, so every return closes the directory before releasing
// it.
struct Release {
  void operator()(DCDdicomdir* d) const {
    if (!d) return;
    d->close();
    d->release();
  }
};

// The listing names each file by its File ID, confined by its text: nothing is opened here.
void writeImages(const DCDcore* record, std::string& path, FILE* out) {
  for (const DCDcore* c = record->firstChild(); c; c = c->next()) {
    if (c->getType() == DCD_IMAGE) {
      const char* id = c->textField(DCD_TAG_FILE_ID);
      // No File ID, or one that would lead out of the folder.
      if (!id || DCDdicomdir::confineFileId(id, path) != DCD_OK) path = "-";
      std::fprintf(out, "IMAGE %s\n", path.c_str());
    }
    // Descends from every record whatever its type, so images are found at any depth. The shared
    // path is scratch space: its value is printed before the recursion overwrites it.
    writeImages(c, path, out);
  }
}

}  // namespace

bool dicomdir(const char* folder, FILE* out, Failure& failure) {
  std::string where = folder ? folder : "";
  struct stat st;
  if (!folder || ::stat(folder, &st) != 0)
    return fail(failure, DCD_NOT_FOUND, "cannot open " + where + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return fail(failure, DCD_NOT_FOUND, "cannot open " + where + ": not a folder");
  DCDoptions options;
  {
    QnUIconfig::RegistryRef machine(QnUIconfig::Factory::Instance().GetLocalMachineRegistry());
    // The options are held by value outside this block, so the registry reference can go once they
    // are read.
    options = DCDreadOptions(machine.get());
  }
  std::unique_ptr<DCDdicomdir, Release> set(new DCDdicomdir(options));
  set->setFolder(folder);
  // Tested before load, so a folder without a DICOMDIR gets its own message.
  if (!set->exists()) return fail(failure, DCD_NOT_FOUND, "no DICOMDIR file in " + where);
  int s = set->load();
  if (s != DCD_OK) return fail(failure, s, "cannot load " + set->filePath() + ": " + fileSetStatusText(s));
  int64_t records = set->recordItemCount();

  int64_t patients = set->countOfType(DCD_PATIENT);
  int64_t studies = set->countOfType(DCD_STUDY);
  int64_t series = set->countOfType(DCD_SERIES);
  int64_t images = set->countOfType(DCD_IMAGE);
  // Every other record: other types, and records the loader left out (no parent, not in use).
  int64_t other = records - patients - studies - series - images;
  // With 10 records, 1 patient, 1 study, 2 series and 5 images, other is 1; a negative difference
  // prints as 0.
  if (other < 0) other = 0;
  std::fprintf(out, "patients %lld studies %lld series %lld images %lld other %lld\n",
               static_cast<long long>(patients), static_cast<long long>(studies),
               static_cast<long long>(series), static_cast<long long>(images), static_cast<long long>(other));
  std::string path;
  writeImages(set.get(), path, out);
  return flushed(out, failure);
}

}  // namespace probe
