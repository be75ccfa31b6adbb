// The viewer windows' settings, read once into one group that the main frame owns and its views
// read, and again when the store changes.
#pragma once

#include <map>
#include <string>

#include "ZVwindowLevelShortcuts.h"

namespace QnUIconfig {
class Registry;
}

// The key of a set's name in ZVviewerSettings::shortcuts.
std::string ZVshortcutSetKey(const std::string& set);

struct ZVviewerSettings {
  // Save "DisplayWindow": what the save dialog offers to show after saving (1 when unset).
  int saveDisplayWindow = 1;
  // General "Screen Pixel Size Y" in mm as the mosaic's true-size zoom reads it; 0 when unset, not a
  // number or not above 0.
  double screenPixelSizeY = 0;
  // The window levels of F2 to F12 by set (the set's name in ASCII lower case, as the store's key
  // names compare): index n holds key F<n> when it is valid (a width above 0).
  struct ShortcutSet {
    bool present[13] = {};
    float center[13] = {}, width[13] = {};
  };
  std::map<std::string, ShortcutSet> shortcuts;

  void Read(QnUIconfig::Registry& reg);
};
