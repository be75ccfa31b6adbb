// Fuzz target: one file through the object decoder and the image import, and its first frames read
// into a buffer of the delivered size. The image's size bound is lowered so that the fuzzer's memory
// limit only catches what the import allocates on its own.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DCODdecoder.h"
#include "IFcodecCallbacks.h"
#include "IFimageInfo.h"
#include "OB.h"

namespace {

// Each input is written to a file, decoded into an object and, if that is an image, imported so
// that up to three frames can be read. The codecs and the image size limit are set once, before
// the first input. Whatever was decoded is freed through the object familyOwner finds by climbing
// the parent links as far as they go: patient, else study, else series, else the object itself.
OBheader* familyOwner(OBheader* top) {
  _studyOB* study = nullptr;
  if (OBisImageType(top->type)) {
    auto* im = reinterpret_cast<_imageOB*>(top);
    if (!im->series) return top;
    study = im->series->study;
    if (!study) return &im->series->header;
  } else if (top->type == OB_TYPE_TEXT) {
    study = reinterpret_cast<_textOB*>(top)->study;
  } else if (top->type == OB_TYPE_DATALIST) {
    study = reinterpret_cast<_datalistOB*>(top)->study;
  }
  if (!study) return top;
  return study->patient ? &study->patient->header : &study->header;
}

const std::string& scratchFile() {
  static const std::string path = [] {
    // The process id keeps fuzzing processes that run side by side from overwriting each other's
    // input.
    std::string p = "/tmp/qnzv-fuzz-import-" + std::to_string(static_cast<long>(getpid())) + ".dcm";
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  IFstartCodecs();
  IFsetImageSizeLimit(int64_t{256} << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = scratchFile();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return 0;
  DCODconfig* config = nullptr;
  if (DCODnewConfig(&config, DCOD_CFG_PATH, path.c_str(), 0) != 0 || !config) return 0;
  void* top = nullptr;
  if (DCODdecodeFile(config, nullptr, &top) == 0 && top) {
    auto* header = static_cast<OBheader*>(top);
    if (OBisImageType(header->type)) {
      int status = 0;
      IMAGEINFO* info = IFInitIMAGEINFO(reinterpret_cast<_imageOB*>(top), path.c_str(), &status);
      if (info) {
        int64_t n = IFdeliveredFrameSize(info);
        // Frames above 64 MiB (67,108,864 bytes) are not read, nor are sizes of zero or below.
        if (n > 0 && n <= (int64_t{64} << 20)) {
          auto* buf = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n)));
          int count = info->frameCount > 0 ? info->frameCount : 1;
          // Frames count from 1, and a frameCount of 0 is tried as one frame; 10 frames give reads
          // of 1, 2 and 3. A failed malloc skips the loop.
          for (int k = 1; buf && k <= count && k <= 3; ++k) IFreadMultiFrames(info, k, buf, 0);
          std::free(buf);
        }
        IFfreeIMAGEINFO(info);
      }
    }
    OBobjectFree(familyOwner(header));
  }
  DCODdeleteConfig(&config);
  return 0;
}
