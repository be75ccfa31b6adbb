// The window levels of the function keys F2 to F12: per modality, else the default set "All", in the
// per-user section "ContrastShortcutConfigs" (one sub-key per set, in it one sub-key "F<n>" per key
// with the texts "Center" and "Width", like the stored presets).
#pragma once

#include <string>

struct ZVviewerSettings;

struct ZVwindowLevelShortcut {
  float center = 0, width = 0;
  std::string set;  // the set it came from
};

constexpr const char* kZVshortcutSection = "ContrastShortcutConfigs";
constexpr const char* kZVshortcutDefaultSet = "All";

// The shortcut of key F`number` (2 to 12) for the modality, else of the default set, as the settings
// hold them; false when neither holds a valid one (a width above 0).
bool ZVfindWindowLevelShortcut(const ZVviewerSettings& settings, const std::string& modality, int number,
                               ZVwindowLevelShortcut* out);
