/*
 * Reads the machine's physical memory figures and reduces them to a total, an available amount and
 * a percentage. GetMemory loads /proc/meminfo as text and hands it to ParseMeminfo; when that
 * gives no total it asks sysinfo instead. GetLoadPercent is built on GetMemory. Nothing is cached,
 * so each call reads the system again.
 */
#include "BAmemoryStatus.h"

#include <sys/sysinfo.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "BAtext.h"

bool BAmemoryStatus::ParseMeminfo(const char* text, uint64_t* totalBytes, uint64_t* availableBytes) {
  // The outputs are written only on success, so on false the caller's values stay as they were.
  if (!text) return false;
  uint64_t total = 0, available = 0, freeMem = 0, buffers = 0, cached = 0;
  bool haveTotal = false, haveAvailable = false;
  for (std::string_view line : BAsplitLinesVector(text)) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = line.substr(0, colon);
    std::string_view rest = BAtrimView(line.substr(colon + 1));
    size_t space = rest.find(' ');
    std::string_view number = rest.substr(0, space);
    std::string_view unit =
        space == std::string_view::npos ? std::string_view() : BAtrimView(rest.substr(space));
    int64_t v = 0;
    // A line whose value is not a non-negative integer is skipped, and parsing goes on with the
    // next one.
    if (!BAparseInt(number, v) || v < 0) continue;
    // The unit kB counts as 1024 bytes: "16 kB" gives 16384. A number without that unit is taken
    // as bytes.
    uint64_t bytes = static_cast<uint64_t>(v) * (BAequalsNoCase(unit, "kB") ? 1024u : 1u);
    if (key == "MemTotal") {
      total = bytes;
      haveTotal = true;
    } else if (key == "MemAvailable") {
      available = bytes;
      haveAvailable = true;
    } else if (key == "MemFree") {
      freeMem = bytes;
    } else if (key == "Buffers") {
      buffers = bytes;
    } else if (key == "Cached") {
      cached = bytes;
    }
  }
  if (!haveTotal) return false;
  if (!haveAvailable) available = freeMem + buffers + cached;
  // Keeps available at or below total, so that the percentage stays within 0 to 100.
  if (available > total) available = total;
  if (totalBytes) *totalBytes = total;
  if (availableBytes) *availableBytes = available;
  return true;
}

int BAmemoryStatus::GetMemory(int32_t* availablePercent, uint64_t* totalBytes, uint64_t* availableBytes) {
  if (availablePercent) *availablePercent = 0;
  if (totalBytes) *totalBytes = 0;
  if (availableBytes) *availableBytes = 0;
  uint64_t total = 0, available = 0;
  bool ok = false;
  // /proc/meminfo counts reclaimable caches as available; sysinfo only knows free memory.
  if (FILE* f = fopen("/proc/meminfo", "r")) {
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
    ok = ParseMeminfo(text.c_str(), &total, &available);
  }
  if (!ok) {
    struct sysinfo si;
    if (sysinfo(&si) != 0) return 0;
    // sysinfo counts in units of mem_unit bytes; a zero unit is read as 1.
    uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    total = static_cast<uint64_t>(si.totalram) * unit;
    available = (static_cast<uint64_t>(si.freeram) + si.bufferram) * unit;
    if (available > total) available = total;
  }
  if (totalBytes) *totalBytes = total;
  if (availableBytes) *availableBytes = available;
  if (availablePercent) *availablePercent = total ? static_cast<int32_t>(available * 100 / total) : 0;
  return 1;
}

int32_t BAmemoryStatus::GetLoadPercent() {
  int32_t availablePercent = 0;
  uint64_t total = 0;
  if (!BAmemoryStatus::GetMemory(&availablePercent, &total, nullptr) || total == 0) return 0;
  // The available percentage is truncated, so the load rounds up: 31.25 % available becomes 31 and
  // gives 69.
  return 100 - availablePercent;
}
