// The study slideshow settings, read once for the process ("Study Slideshow" under the program key).
#pragma once

#include <cstdint>

namespace QnUIconfig {
class Registry;
}

// Reads "Enabled" and "Delay" from the registry the main frame loads its settings from (null reads
// nothing); a stored 0 does not switch an enabled slideshow off. 1.
int ZVslideshowLoadSettingsFrom(QnUIconfig::Registry* reg);
int ZVslideshowIsEnabled();
uint32_t ZVslideshowGetDelay();
// Back to the built-in state (disabled, 5 seconds).
void ZVslideshowReset();
