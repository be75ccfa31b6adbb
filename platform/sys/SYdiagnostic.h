// The one-line diagnostics of the platform layer ("fn: what happened\n", printf-style). This layer sits
// below the log filter, so the filter installs itself here at start-up; until it does (a program that
// links no filter) the line goes to the standard error stream.
#pragma once

#include <cstdarg>

namespace sys {

// Levels of a diagnostic, the filter's own numbers: a failure the caller reports, and data that was
// read or written anyway.
enum SYdiagnosticLevel : int { SY_DIAGNOSTIC_ERROR = 1, SY_DIAGNOSTIC_WARNING = 2 };

using SYdiagnosticHook = void (*)(int level, const char* format, va_list args);

// Installs the receiver of every diagnostic of this layer; null restores the standard error stream.
void SYsetDiagnosticHook(SYdiagnosticHook hook);
SYdiagnosticHook SYdiagnosticHookInstalled();

void SYdiagnostic(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace sys
