// Fuzz target: bytes as the shell's hand-over command, [open("path")].
#include <cstdint>
#include <cstdlib>

#include "ZVshellCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString path;
  if (ZVparseShellOpen(bytes, &path) && path.size() > bytes.size()) std::abort();
  return 0;
}
