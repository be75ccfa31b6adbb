// The settings of the main frame that LoadSettings reads and SaveSettings writes back, each with its
// default and range (a missing or out-of-range value keeps the default).
#pragma once

#include <cstdint>

namespace QnUIconfig {
class Registry;
}

struct ZVframeSettings {
  static constexpr const char* kProgramKey = "Software\\TAVELIN\\QnZV";

  bool showOverlay = true;  // overlay planes carry clinical marks: shown unless turned off
  // Dynamic window/level. The frame's own table holds over the display modes' one where they differ
  // (flags 30 rather than 0x5E, size value 256 rather than 128, roaming/zoom/stack flags 1 rather than 0).
  uint8_t wlFlags = 30;
  uint32_t wlSizeValue = 256;        // 256 .. 1024
  uint32_t wlMouseAcceleration = 4;  // 1 .. 7
  bool roamingFlags = true;
  bool zoomFlags = true;
  uint32_t zoomMouseAcceleration = 4;   // 1 .. 7
  bool stackFlags = true;
  uint32_t stackMouseAcceleration = 4;  // 1 .. 7
  uint32_t copyAllFrames = 1, copyFrameInfo = 1, copyWindowInfo = 1;

  void Load(QnUIconfig::Registry* reg);
  bool Save(QnUIconfig::Registry* reg) const;
};
