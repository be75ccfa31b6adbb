#include "LGlog.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "SYdiagnostic.h"

namespace {

// The filter's control block: null until a log is configured, which this edition never does.
const void* const kControlBlock = nullptr;

}  // namespace

bool LGlog(int facility, int level) {
  if (facility < 0 || facility >= LG_FACILITY_COUNT || level < 0 || level > LG_LEVEL_MAX) {
    char stamp[32];
    time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    strftime(stamp, sizeof stamp, "%Y/%m/%d-%H:%M:%S", &tmv);
    fprintf(stderr, "% 8d %s: %s.\n", static_cast<int>(getpid()), stamp, "LGlog invalid facility or level");
    return false;
  }
  return false;  // the filter's control block is never set
}

void LGvdiagnostic(int facility, int level, const char* format, va_list args) {
  // Without a log the diagnostics keep going to the standard error stream.
  if (LGlog(facility, level) || !kControlBlock) vfprintf(stderr, format, args);
}

void LGdiagnostic(int facility, int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LGvdiagnostic(facility, level, format, args);
  va_end(args);
}

namespace {

static_assert(sys::SY_DIAGNOSTIC_ERROR == LG_LEVEL_ERROR && sys::SY_DIAGNOSTIC_WARNING == LG_LEVEL_WARNING);

// The platform layer lies below the filter: its diagnostics come here, under the base facility, from
// the start of the program.
void platformDiagnostic(int level, const char* format, va_list args) { LGvdiagnostic(LG_BASE, level, format, args); }

[[maybe_unused]] const bool kPlatformHookInstalled = (sys::SYsetDiagnosticHook(&platformDiagnostic), true);

}  // namespace

void LGaudit::actorConfiguration(const char* source, const char* message) {
  if (!isEnabled(LGauditEvent::ActorConfiguration)) return;
  (void)source;
  (void)message;
}

LGaudit& currentAudit() {
  static LGaudit audit;
  return audit;
}

void BAtrace(const char* format, ...) { (void)format; }
