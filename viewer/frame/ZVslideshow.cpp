/*
 * Holds the slideshow switch and delay in atomics, which start at off and 5; loading overrides
 * them from the registry.
 */
#include "ZVslideshow.h"

#include "QnUIconfig.h"

#include <atomic>

namespace {
constexpr const char* kKey = "Software\\TAVELIN\\QnZV\\Study Slideshow";
std::atomic<int> g_enabled{0};
std::atomic<uint32_t> g_delay{5};
}  // namespace

int ZVslideshowLoadSettingsFrom(QnUIconfig::Registry* reg) {
  if (!reg) return 1;
  uint32_t v = 0;
  if (reg->ReadDword(kKey, "Enabled", v) && v != 0) g_enabled = 1;
  // A missing value leaves the current delay in place.
  if (reg->ReadDword(kKey, "Delay", v)) g_delay = v;
  return 1;
}

int ZVslideshowIsEnabled() { return g_enabled.load(); }
uint32_t ZVslideshowGetDelay() { return g_delay.load(); }
void ZVslideshowReset() {
  g_enabled = 0;
  g_delay = 5;
}
