// The selection window's settings read where they are used, in one struct, read once and again
// when the store changes.
#pragma once

#include <string>

namespace QnUIconfig {
class Registry;
}

struct SLsettings {
  // The diagnostic page's access check: the code word (kept when the store's is empty) and the code.
  std::string diagnosticWord = "VelkaMist";
  std::string diagnosticCode;

  void Read(QnUIconfig::Registry& reg);
  // The values as the store holds them now.
  static SLsettings Current();
};
