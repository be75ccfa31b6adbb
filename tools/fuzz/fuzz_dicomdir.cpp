// Fuzz target: arbitrary bytes as a file set's DICOMDIR: loaded (integrity mark, records, links), then
// walked by the searches and the file IDs resolved inside the set's folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DCDdicomdir.h"

namespace {

// Each input overwrites one DICOMDIR in a temporary folder that is created once per process, and a
// fresh DCDdicomdir loads that folder. A successful load is followed by nested searches from
// patient down to image, then by a flat search over images with no parent given. Close and release
// run whether or not the load succeeded.
const std::string& scratchFolder() {
  static const std::string folder = [] {
    std::string t = "/tmp/qnzv-fuzz-dicomdir-XXXXXX";
    if (!mkdtemp(t.data())) std::abort();
    return t;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = scratchFolder();
  std::string file = folder + "/DICOMDIR";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  bool written = std::fwrite(data, 1, size, f) == size;
  // fclose flushes the buffered bytes, so its result counts too: a partly written input is never
  // loaded.
  if (std::fclose(f) != 0 || !written) return 0;
  auto* dd = new DCDdicomdir();
  dd->setFolder(folder.c_str());
  if (dd->load() == DCD_OK) {
    volatile size_t n = 0;
    DCDcore* patient = nullptr;
    // The pointer is both cursor and result, so each inner one starts at null again for every new
    // parent.
    while (dd->findPatient(&patient, {}) == DCD_OK && patient) {
      DCDcore* study = nullptr;
      while (dd->findStudy(&study, {DCDqueryArg(DCD_PATIENT, patient)}) == DCD_OK && study) {
        DCDcore* series = nullptr;
        while (dd->findSeries(&series, {DCDqueryArg(DCD_STUDY, study)}) == DCD_OK && series) {
          DCDcore* image = nullptr;
          while (dd->findImage(&image, {DCDqueryArg(DCD_SERIES, series)}) == DCD_OK && image) {
            std::string path;
            if (const char* id = image->textField(DCD_TAG_FILE_ID)) dd->resolveFileId(id, path, false);
            n = n + path.size();
          }
        }
      }
    }
    DCDcore* image = nullptr;
    while (dd->findImage(&image, {}) == DCD_OK && image) n = n + 1;
  }
  dd->close();
  dd->release();
  return 0;
}
