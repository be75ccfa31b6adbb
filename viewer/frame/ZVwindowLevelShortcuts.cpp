/*
 * Finds the centre and width stored for a function key, trying the modality's set before the
 * default one.
 */
#include "ZVwindowLevelShortcuts.h"

#include "ZVviewerSettings.h"

bool ZVfindWindowLevelShortcut(const ZVviewerSettings& settings, const std::string& modality, int number,
                               ZVwindowLevelShortcut* out) {
  if (number < 2 || number > 12) return false;
  auto find = [&](const std::string& set) {
    if (set.empty() || set.find('\\') != std::string::npos) return false;  // a set name is one key
    const auto it = settings.shortcuts.find(ZVshortcutSetKey(set));
    if (it == settings.shortcuts.end() || !it->second.present[number]) return false;
    if (out) {
      out->center = it->second.center[number];
      out->width = it->second.width[number];
      // The name as it was asked for, not the folded key.
      out->set = set;
    }
    return true;
  };
  // The fallback is per key: a modality set without F5 still gets the default set's F5.
  return find(modality) || find(kZVshortcutDefaultSet);
}
