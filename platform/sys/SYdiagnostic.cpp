#include "SYdiagnostic.h"

#include <atomic>
#include <cstdio>

namespace sys {

namespace {

// Constant-initialised, so a diagnostic written during another file's static initialisation sees
// either the default or the installed hook, never garbage.
std::atomic<SYdiagnosticHook> gHook{nullptr};

}  // namespace

void SYsetDiagnosticHook(SYdiagnosticHook hook) { gHook.store(hook, std::memory_order_release); }

SYdiagnosticHook SYdiagnosticHookInstalled() { return gHook.load(std::memory_order_acquire); }

void SYdiagnostic(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (SYdiagnosticHook hook = SYdiagnosticHookInstalled())
    hook(level, format, args);
  else
    std::vfprintf(stderr, format, args);
  va_end(args);
}

}  // namespace sys
