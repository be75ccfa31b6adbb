/*
 * Reads the display-window choice, the screen pixel size and the window-level shortcuts from the
 * registry into the settings object. Shortcut sets are filed under a folded name, so a lookup must
 * fold its name with the same function.
 */
#include "ZVviewerSettings.h"

#include <charconv>
#include <cmath>

#include "QnUIsettings.h"
#include "ZVframeSettings.h"

namespace {

// from_chars does not skip blanks, hence the loop; text after the number is ignored, and infinity
// and NaN are refused.
bool parseLevel(const std::string& s, float& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  while (b < e && *b == ' ') ++b;
  const auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && std::isfinite(out);
}

}  // namespace

// Folds only A to Z, whatever the locale: "CT" and "ct" both give "ct".
std::string ZVshortcutSetKey(const std::string& set) {
  std::string k = set;
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return k;
}

void ZVviewerSettings::Read(QnUIconfig::Registry& reg) {
  const std::string program = ZVframeSettings::kProgramKey;
  uint32_t v = 1;
  if (reg.ReadDword(program + "\\Save", "DisplayWindow", v)) saveDisplayWindow = int(v);

  std::string text;
  if (reg.ReadString(program + "\\General", "Screen Pixel Size Y", text)) {
    double size = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), size);
    // Text that is no number, or a size not above 0, gives 0.
    screenPixelSizeY = r.ec == std::errc() && size > 0 ? size : 0;
  }

  const std::string root = QnUIconfig::SectionKey(QnUIconfig::kProgramKey, kZVshortcutSection);
  for (const std::string& set : reg.EnumSubKeys(root)) {
    if (set.empty() || set.find('\\') != std::string::npos) continue;
    ShortcutSet s;
    bool any = false;
    for (int n = 2; n <= 12; ++n) {
      const std::string key = root + "\\" + set + "\\F" + std::to_string(n);
      std::string c, w;
      float center = 0, width = 0;
      // A key lacking either value, or with a width not above 0, stays absent while the set's
      // other keys still load.
      if (!reg.ReadString(key, "Center", c) || !reg.ReadString(key, "Width", w) || !parseLevel(c, center) ||
          !parseLevel(w, width) || !(width > 0))
        continue;
      s.present[n] = true;
      s.center[n] = center;
      s.width[n] = width;
      any = true;
    }
    if (any) shortcuts.emplace(ZVshortcutSetKey(set), s);
  }
}
