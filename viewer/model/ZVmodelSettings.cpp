/*
 * Reads two display settings from the registry store into the group.
 */
#include "ZVmodelSettings.h"

#include <charconv>
#include <cmath>
#include <string>

#include "QnUIsettings.h"

void ZVmodelSettings::Read(QnUIconfig::Registry& reg) {
  uint32_t on = 1;
  reg.ReadDword(QnUIconfig::kProgramKey, "QnPredef100", on);
  predef100 = on != 0;
  std::string text;
  if (reg.ReadString(QnUIconfig::SectionKey(QnUIconfig::kProgramKey, "General"), "Screen Pixel Size Y", text)) {
    double v = 0;
    const char* b = text.data();
    while (b < text.data() + text.size() && *b == ' ') ++b;
    // from_chars ignores the user's locale and stops at the first character that does not fit:
    // "0.25 mm" gives 0.25.
    const auto r = std::from_chars(b, text.data() + text.size(), v);
    screenPixelSizeY = r.ec == std::errc() && v > 0 && std::isfinite(v) ? v : 0;
  }
}
