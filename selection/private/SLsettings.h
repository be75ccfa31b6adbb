// The selection window's settings, read once into one group that the selection manager owns and
// hands to who reads them, and again when the store changes.
#pragma once

#include <cstdint>
#include <string>

namespace QnUIconfig {
class Registry;
}

struct SLsettings {
  // The diagnostic page's access check: the code word (kept when the store's is empty) and the code.
  std::string diagnosticWord = "VelkaMist";
  std::string diagnosticCode;
  // "Image Level": 1, 2 or 4 as stored; missing or 0 reads 1.
  int32_t imageLevel = 1;

  void Read(QnUIconfig::Registry& reg);
};
