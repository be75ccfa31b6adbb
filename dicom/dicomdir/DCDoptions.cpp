// The file-set options as the machine-wide settings give them.
#include "DCDoptions.h"

#include <cstring>
#include <vector>

#include "QnUIconfig.h"

namespace {
constexpr const char* kMarkKey = "Software\\TAVELIN\\QnZV\\DICOMDIR";
constexpr const char* kMarkValue = "MarkConstant";
}  // namespace

DCDoptions DCDreadOptions(QnUIconfig::Registry* machine) {
  DCDoptions o;
  std::vector<uint8_t> bytes;
  // The length must be exactly 8 bytes. A missing, shorter or longer value is not copied even in
  // part, so the built-in constant then stays in force.
  if (machine && machine->ReadBinary(kMarkKey, kMarkValue, bytes) && bytes.size() == o.markConstant.size())
    std::memcpy(o.markConstant.data(), bytes.data(), o.markConstant.size());
  return o;
}
