#include "SYini.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <sys/stat.h>

#include "SYfile.h"
#include "SYlock.h"
#include "SYregistry.h"

namespace sys {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool IniFile::load(const std::string& path) {
  path_ = path;
  lines_.clear();
  std::string bytes;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!readWholeFile(path, bytes)) return false;
  parse(bytes);
  return true;
}

void IniFile::parse(std::string_view text) {
  lines_.clear();
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  crlf_ = text.find("\r\n") != std::string_view::npos;
  std::string current;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find('\n', i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view l = text.substr(i, j - i);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    Line line;
    line.raw = std::string(l);
    std::string_view t = trim(l);
    if (!t.empty() && t[0] == '[') {
      size_t close = t.find(']');
      if (close != std::string_view::npos) {
        line.kind = Line::Section;
        line.section = std::string(trim(t.substr(1, close - 1)));
        current = line.section;
      }
    } else if (!t.empty() && t[0] != ';' && t[0] != '#') {
      size_t eq = t.find('=');
      if (eq != std::string_view::npos && eq > 0) {
        line.kind = Line::Key;
        line.section = current;
        line.key = std::string(trim(t.substr(0, eq)));
        line.value = std::string(t.substr(eq + 1));
      }
    }
    lines_.push_back(std::move(line));
    i = j + 1;
  }
}

std::string IniFile::text() const {
  std::string out;
  const char* eol = crlf_ ? "\r\n" : "\n";
  for (const auto& l : lines_) {
    out += l.raw;
    out += eol;
  }
  return out;
}

bool IniFile::save(const std::string& path) const {
  const std::string& p = path.empty() ? path_ : path;
  if (p.empty()) return false;
  return writeFileAtomic(p, text(), 0644);
}

long IniFile::find(std::string_view section, std::string_view key) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    if (l.kind == Line::Key && regNameEqual(l.section, section) && regNameEqual(l.key, key))
      return static_cast<long>(i);
  }
  return -1;
}

std::optional<std::string> IniFile::get(std::string_view section, std::string_view key) const {
  long i = find(section, key);
  if (i < 0) return std::nullopt;
  std::string_view v = trim(lines_[i].value);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return std::string(v);
}

std::optional<long long> iniParseInt(std::string_view v) {
  v = trim(v);
  bool neg = false;
  if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
    neg = v[0] == '-';
    v.remove_prefix(1);
  }
  int base = 10;
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    base = 16;
    v.remove_prefix(2);
  }
  unsigned long long x = 0;
  auto r = std::from_chars(v.data(), v.data() + v.size(), x, base);
  if (r.ec != std::errc() || r.ptr == v.data()) return std::nullopt;
  if (x > static_cast<unsigned long long>(INT64_MAX) + (neg ? 1 : 0)) return std::nullopt;
  if (neg) return x == static_cast<unsigned long long>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<long long>(x);
  return static_cast<long long>(x);
}

std::optional<long long> IniFile::getInt(std::string_view section, std::string_view key) const {
  auto s = get(section, key);
  if (!s) return std::nullopt;
  return iniParseInt(*s);
}

std::string IniFile::getString(std::string_view section, std::string_view key, std::string_view def) const {
  auto v = get(section, key);
  return v ? *v : std::string(def);
}

long long IniFile::getInt(std::string_view section, std::string_view key, long long def) const {
  auto v = getInt(section, key);
  return v ? *v : def;
}

void IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
  long i = find(section, key);
  if (i >= 0) {
    Line& l = lines_[i];
    l.value = std::string(value);
    // Keep the key as written and the blanks before "=".
    size_t eq = l.raw.find('=');
    l.raw = l.raw.substr(0, eq + 1) + std::string(value);
    return;
  }
  Line nl;
  nl.kind = Line::Key;
  nl.section = std::string(section);
  nl.key = std::string(key);
  nl.value = std::string(value);
  nl.raw = nl.key + "=" + nl.value;
  // After the last key line of the section, else after its header.
  long at = -1;
  bool inSection = false;
  for (size_t j = 0; j < lines_.size(); ++j) {
    const Line& l = lines_[j];
    if (l.kind == Line::Section) {
      inSection = regNameEqual(l.section, section);
      if (inSection) at = static_cast<long>(j);
    } else if (inSection && l.kind == Line::Key) {
      at = static_cast<long>(j);
    }
  }
  if (at < 0) {
    if (!lines_.empty() && !trim(lines_.back().raw).empty()) lines_.push_back(Line{});
    Line header;
    header.kind = Line::Section;
    header.section = std::string(section);
    header.raw = "[" + header.section + "]";
    lines_.push_back(std::move(header));
    lines_.push_back(std::move(nl));
    return;
  }
  lines_.insert(lines_.begin() + at + 1, std::move(nl));
}

bool IniFile::remove(std::string_view section, std::string_view key) {
  long i = find(section, key);
  if (i < 0) return false;
  lines_.erase(lines_.begin() + i);
  return true;
}

std::vector<std::string> IniFile::sections() const {
  std::vector<std::string> r;
  for (const auto& l : lines_)
    if (l.kind == Line::Section) {
      bool seen = false;
      for (const auto& s : r) seen = seen || regNameEqual(s, l.section);
      if (!seen) r.push_back(l.section);
    }
  return r;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
  std::vector<std::string> r;
  for (const auto& l : lines_)
    if (l.kind == Line::Key && regNameEqual(l.section, section)) r.push_back(l.key);
  return r;
}

bool iniWriteKey(const std::string& path, std::string_view section, std::string_view key, std::string_view value) {
  if (!makeFolders(folderOf(path))) return false;
  FileLock lock(path + ".lock");
  FileLockGuard g(lock, 30000);
  if (!g.locked()) return false;
  IniFile ini;
  if (!ini.load(path)) return false;
  ini.set(section, key, value);
  return ini.save(path);
}

}  // namespace sys
