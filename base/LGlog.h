// Log level filter, audit and the entry/exit trace of the procedural layers.
#pragma once

#include <cstdarg>

// Facilities are below LG_FACILITY_COUNT, levels at most LG_LEVEL_MAX.
constexpr int LG_FACILITY_COUNT = 32;
constexpr int LG_LEVEL_MAX = 8;

// True when messages of that facility and level are to be written. The control block is never set in
// this edition, so the answer is always false; an invalid pair is reported on standard error.
bool LGlog(int facility, int level);

// The facilities of the procedural layers' diagnostics.
enum LGfacility : int {
  LG_BASE = 0,
  LG_CONFIG = 1,
  LG_OBJECTS = 2,
  LG_DB = 3,
  LG_NETFILE = 4,
  LG_DICOM = 5,
  LG_DICOMDIR = 6,
  LG_IMAGEIO = 7,
  LG_GP = 8,
};
// Levels of a diagnostic: a failure the caller reports, and data that was read or written anyway.
constexpr int LG_LEVEL_ERROR = 1;
constexpr int LG_LEVEL_WARNING = 2;

// The one-line diagnostics of the procedural layers ("fn: what happened\n", printf-style) go here.
// The line goes through the filter; while no log is configured (always, in this edition) it is written
// to the standard error stream, as the layers always did. The platform layer's diagnostics (SYdiagnostic)
// come here too, under LG_BASE, through the hook the filter installs at start-up.
void LGdiagnostic(int facility, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void LGvdiagnostic(int facility, int level, const char* format, va_list args);

// Audit event kinds, as the callers ask them.
enum class LGauditEvent { ActorConfiguration, ApplicationActivity, UserAuthentication, Other };

class LGaudit {
 public:
  // This system's audit produces nothing: every event kind answers disabled.
  bool isEnabled(LGauditEvent) const { return false; }
  void actorConfiguration(const char* source, const char* message);
};

LGaudit& currentAudit();

// The entry and exit traces ("fn: IN", "fn: OUT (%d)") go here and are discarded.
void BAtrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void BAtraceIn(const char* fn) { (void)fn; }
inline void BAtraceOut(const char* fn, int result) { (void)fn; (void)result; }
