#include "ZVwindowLevelShortcuts.h"

#include <charconv>
#include <cmath>

#include "QnUIconfig.h"

namespace {

bool parse(const std::string& s, float& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  while (b < e && *b == ' ') ++b;
  const auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && std::isfinite(out);
}

bool read(QnUIconfig::Registry* reg, const std::string& set, int number, ZVwindowLevelShortcut* out) {
  if (set.empty() || set.find('\\') != std::string::npos) return false;  // a set name is one key
  const std::string key = QnUIconfig::SectionKey(QnUIconfig::kProgramKey, kZVshortcutSection) + "\\" + set +
                          "\\F" + std::to_string(number);
  std::string c, w;
  ZVwindowLevelShortcut s;
  if (!reg->ReadString(key, "Center", c) || !reg->ReadString(key, "Width", w) || !parse(c, s.center) ||
      !parse(w, s.width) || !(s.width > 0))
    return false;
  s.set = set;
  if (out) *out = s;
  return true;
}

}  // namespace

bool ZVfindWindowLevelShortcut(const std::string& modality, int number, ZVwindowLevelShortcut* out) {
  if (number < 2 || number > 12) return false;
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (!reg) return false;
  return read(reg.get(), modality, number, out) || read(reg.get(), kZVshortcutDefaultSet, number, out);
}
