// Fuzz target: bytes as the text-info configuration file (image_infos.xml), loaded into a fresh list
// of display configurations.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ZVdisplayTextInfos.h"
#include "ZVinfoPredef.h"

// Each input overwrites one temporary file, created on the first run, which the ZVinfoPredef
// singleton then loads into a new list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    char name[] = "/tmp/qnzv-fuzz-textinfo-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    return std::string(name);
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  auto* list = new CZVdisplayTextInfosList(0);
  ZVinfoPredef& predef = ZVinfoPredef::Instance();
  predef.SetDisplayList(list);
  predef.LoadFile(path);
  volatile size_t n = static_cast<size_t>(list->GetCount());
  // The singleton outlives this run, so it must let go of the list before the release below, or it
  // would carry a stale pointer into the next input.
  predef.SetDisplayList(nullptr);
  list->Release();
  (void)n;
  return 0;
}
