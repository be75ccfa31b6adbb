/*
 * Registers both kernel families exactly once, even under concurrent calls, and keeps the first
 * non-zero status.
 */
#include <mutex>

#include "GPresizeKernels.h"
#include "GPresizeLutOffset.h"

int32_t GPstartKernels() {
  static std::once_flag once;
  static int32_t status = 0;
  std::call_once(once, [] {
    const int32_t a = GPregisterResizeKernels();
    const int32_t b = GPregisterLutOffsetKernels();
    status = a ? a : b;
  });
  return status;
}
