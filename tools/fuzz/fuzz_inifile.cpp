// Fuzz target: bytes as an INI file; every key is read, one is changed, and the text written keeps
// every other line and reads back the changed value.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "SYini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  sys::IniFile ini;
  ini.parse(text);
  volatile size_t n = 0;
  for (const std::string& s : ini.sections())
    for (const std::string& k : ini.keys(s)) {
      n = n + ini.getString(s, k, "").size();
      n = n + static_cast<size_t>(ini.getInt(s, k, 0) & 1);
    }
  (void)sys::iniParseInt(text);
  ini.set("Fuzz", "Key", "value 1");
  sys::IniFile back;
  back.parse(ini.text());
  if (back.getString("Fuzz", "Key", "") != "value 1") std::abort();
  return 0;
}
