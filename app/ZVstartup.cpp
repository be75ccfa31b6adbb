/*
 * Fills the kernel and codec tables once per process, and relaunches the program.
 */
#include "ZVstartup.h"

#include "BApath.h"
#include "GPresizeKernels.h"
#include "IFcodecCallbacks.h"
#include "SYprocess.h"

#include <mutex>
#include <string>
#include <vector>

void ZVstartupRegistration() {
  static std::once_flag once;
  std::call_once(once, [] {
    GPstartKernels();
    IFstartCodecs();
  });
}

void ZVrestartProgram(const char* self, int argc, char** argv) {
  std::string exe = BAexecutablePath();
  // The caller's name for the program serves only when the executable's path comes back empty.
  if (exe.empty() && self) exe = self;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  sys::spawnDetached(exe, args);
}
