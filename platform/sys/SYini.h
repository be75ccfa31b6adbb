// INI files: "[section]" headers, "key=value" lines, comments (";" or "#") and blank lines. Section and
// key names compare without regard to ASCII case. Changing one key rewrites the file atomically and keeps
// every other line as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

class IniFile {
 public:
  IniFile() = default;
  // Loads a file; a missing file gives an empty document (answer true), an unreadable one false.
  bool load(const std::string& path);
  void parse(std::string_view text);
  std::string text() const;
  // Saves atomically to the path it was loaded from (or `path`).
  bool save(const std::string& path = {}) const;

  // The value with blanks trimmed and one pair of enclosing double quotes removed; none when missing.
  std::optional<std::string> get(std::string_view section, std::string_view key) const;
  // The leading decimal integer of the value (an optional sign; "0x" for hexadecimal); none when the
  // key is missing or the value does not start with a number, or the number does not fit in 64 bits.
  std::optional<long long> getInt(std::string_view section, std::string_view key) const;
  std::string getString(std::string_view section, std::string_view key, std::string_view def) const;
  long long getInt(std::string_view section, std::string_view key, long long def) const;

  // Changes or adds a key (the section is appended when missing).
  void set(std::string_view section, std::string_view key, std::string_view value);
  bool remove(std::string_view section, std::string_view key);
  std::vector<std::string> sections() const;
  std::vector<std::string> keys(std::string_view section) const;

  const std::string& path() const { return path_; }

 private:
  struct Line {
    std::string raw;      // as read
    std::string section;  // for a header line
    std::string key;      // for a key line
    std::string value;    // raw value part of a key line
    enum Kind { Other, Section, Key } kind = Other;
  };
  // Index of the key line, or -1.
  long find(std::string_view section, std::string_view key) const;
  std::vector<Line> lines_;
  std::string path_;
  bool crlf_ = false;
};

// The leading integer of a text as IniFile::getInt reads it.
std::optional<long long> iniParseInt(std::string_view text);

// One key of an INI file changed in place: load, change, save atomically under the file's lock
// ("<path>.lock"), so concurrent writers of different keys lose nothing.
bool iniWriteKey(const std::string& path, std::string_view section, std::string_view key, std::string_view value);

}  // namespace sys
