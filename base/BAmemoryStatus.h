// Physical memory figures of the machine (for the memory pane and the image caches).
#pragma once

#include <cstdint>

class BAmemoryStatus {
 public:
  // Percentage of physical memory available (available x 100 / total, 0 when the total is 0), the
  // total and the available physical memory in bytes. Any output may be null. 1 on success, 0 when
  // the figures cannot be read (outputs 0 then).
  static int GetMemory(int32_t* availablePercent, uint64_t* totalBytes, uint64_t* availableBytes);
  // Percentage of physical memory in use (100 - available percent); 0 when unknown.
  static int32_t GetLoadPercent();
  // The figures of a /proc/meminfo text: MemTotal and MemAvailable (else MemFree + Buffers +
  // Cached), in bytes. False when MemTotal is missing.
  static bool ParseMeminfo(const char* text, uint64_t* totalBytes, uint64_t* availableBytes);
};
