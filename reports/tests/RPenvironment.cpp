// Every test of this program runs over its own configuration, cache and data folders, so that the
// user's stored settings are never read or written.
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "QnzvTest.h"

namespace {

const bool g_environment = [] {
  static qnzvtest::TempDir* home = new qnzvtest::TempDir();
  const std::string base = home->path().string();
  setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (base + "/cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
  return true;
}();

}  // namespace

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
