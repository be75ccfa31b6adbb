// Fuzz target: bytes as the settings store's XML defaults, each value of every key read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "QnUIconfig.h"

namespace {
// Every key and value, read in each form it may convert to.
void walk(QnUIconfig::Registry* r, volatile size_t& n) {
  r->WalkKeys("", [&](const std::string& path, int) {
    for (const auto& [name, value] : r->EnumValues(path)) {
      std::string s;
      if (r->ReadString(path, name, s)) n = n + s.size();
      uint32_t d = 0;
      if (r->ReadDword(path, name, d)) n = n + d;
      std::vector<std::string> m;
      if (r->ReadMultiString(path, name, m)) n = n + m.size();
      std::vector<uint8_t> b;
      if (r->ReadBinary(path, name, b)) n = n + b.size();
    }
    return true;
  });
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  QnUIconfig::Registry* r = QnUIconfig::CreateXmlRegistryFromText(
      "HKEY_CURRENT_USER", std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!r) return 0;
  volatile size_t n = error.size();
  walk(r, n);
  r->Release();
  return 0;
}
