// The registry store: hives of keys and typed values kept in text files of the .reg format
// ("Windows Registry Editor Version 5.00"). Key and value names compare without regard to ASCII case
// and keep the case they were first written with.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "SYlock.h"

namespace sys {

enum class RegType : int { String = 0, MultiString = 1, Dword = 2, Binary = 3, None = 4 };

struct RegValue {
  RegType type = RegType::None;
  std::string name;                  // "" is the key's default value ("@" in a file)
  std::string text;                  // String
  std::vector<std::string> strings;  // MultiString
  uint32_t dword = 0;                // Dword
  std::vector<uint8_t> bytes;        // Binary

  static RegValue makeString(std::string name, std::string text);
  static RegValue makeMulti(std::string name, std::vector<std::string> strings);
  static RegValue makeDword(std::string name, uint32_t v);
  static RegValue makeBinary(std::string name, std::vector<uint8_t> bytes);
  bool sameData(const RegValue& o) const;
};

// ASCII-only case folding, as the registry compares names.
std::string regFold(std::string_view s);
bool regNameEqual(std::string_view a, std::string_view b);
// The non-empty components of a key path separated by "\".
std::vector<std::string> regSplitPath(std::string_view path);

class RegKey {
 public:
  explicit RegKey(std::string name = {}) : name_(std::move(name)) {}
  RegKey(const RegKey& o);
  RegKey& operator=(const RegKey& o);
  RegKey(RegKey&&) = default;
  RegKey& operator=(RegKey&&) = default;

  const std::string& name() const { return name_; }
  const RegValue* value(std::string_view name) const;
  // Stores the value; an existing value of the same name keeps its stored name. Empty strings of a
  // multi-string are dropped (they would end the list in the file).
  void setValue(RegValue v);
  bool removeValue(std::string_view name);
  void clearValues() { values_.clear(); }

  RegKey* child(std::string_view name);
  const RegKey* child(std::string_view name) const;
  RegKey* ensureChild(std::string_view name);
  bool removeChild(std::string_view name);
  void clearChildren() { children_.clear(); }

  // Walks a relative path; null when a component is missing. An empty path is this key.
  RegKey* find(std::string_view path);
  const RegKey* find(std::string_view path) const;
  RegKey* ensure(std::string_view path);
  // Removes the key at a non-empty relative path with everything below it.
  bool removePath(std::string_view path);

  std::vector<const RegValue*> values() const;
  std::vector<const RegKey*> children() const;
  bool hasContent() const { return !values_.empty() || !children_.empty(); }
  size_t valueCount() const { return values_.size(); }
  size_t childCount() const { return children_.size(); }

 private:
  std::string name_;
  std::map<std::string, RegValue> values_;                  // by folded name
  std::map<std::string, std::unique_ptr<RegKey>> children_;  // by folded name
};

// .reg text of `key` and everything below it, each key written with `fullPath` (the hive's root name,
// then the key's path) in brackets. With `header` the text starts with the format's first line.
std::string regFormat(const RegKey& key, std::string_view fullPath, bool header = true);

struct RegParseResult {
  bool ok = false;
  std::string error;   // with the line number
  int keys = 0;        // key sections applied
  int skipped = 0;     // key sections of another root, ignored
};

// Applies the .reg text (UTF-8, or UTF-16LE with its byte-order mark) to `root`, the key named
// `rootName` ("HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"; the short forms HKCU and HKLM are accepted in
// the text). Sections "[-path]" and values "name"=- delete. On error `root` may be partly changed:
// apply to a copy when that matters.
RegParseResult regParse(std::string_view text, std::string_view rootName, RegKey& root);

// False (and the name in `bad`) when a key or value name holds a line break or a zero byte, or a
// string value a zero byte, which the text form cannot carry.
bool regNamesWritable(const RegKey& key, std::string& bad);

// One hive in one .reg file. Reads see the file as it is on disk (it is reloaded when another process
// replaced it). Every change is a read-modify-write under the hive's lock file: the file is reloaded,
// changed and written to a temporary file that is flushed and renamed over it, so concurrent writers
// lose nothing and a crash leaves the old file whole.
class RegHive {
 public:
  RegHive(std::string rootName, std::string filePath, bool readOnly = false);
  RegHive(const RegHive&) = delete;
  RegHive& operator=(const RegHive&) = delete;

  const std::string& rootName() const { return rootName_; }
  const std::string& filePath() const { return path_; }
  bool readOnly() const { return readOnly_; }
  std::string lastError() const;

  // Calls `fn` with the current tree. False when the file exists but cannot be read or parsed.
  bool read(const std::function<void(const RegKey&)>& fn);
  // Changes the tree through `change` and saves it; `change` answers false to abandon (nothing is
  // written and the answer is false). False also for a read-only hive or a failed save.
  bool update(const std::function<bool(RegKey&)>& change);

  bool getValue(std::string_view key, std::string_view name, RegValue& out);
  bool keyExists(std::string_view key);
  bool keyHasContent(std::string_view key);
  std::vector<std::string> subkeyNames(std::string_view key);
  std::vector<RegValue> valuesOf(std::string_view key);
  // A copy of the key with everything below it; false when it does not exist.
  bool copyKey(std::string_view key, RegKey& out);

  bool setValue(std::string_view key, RegValue v);
  bool createKey(std::string_view key);
  bool deleteValue(std::string_view key, std::string_view name);  // false when missing
  bool deleteKey(std::string_view key);                           // false when missing
  bool clearKey(std::string_view key);                            // values and subkeys

  // Writes the key (the whole hive for an empty path) to a .reg file; false when it does not exist.
  bool exportKey(std::string_view key, const std::string& path);
  // Merges a .reg file; nothing changes when any line of it is malformed.
  bool importFile(const std::string& path);

 private:
  bool refreshLocked();
  void removeStaleTemporaries();
  struct Stamp {
    bool exists = false;
    uint64_t dev = 0, ino = 0, size = 0;
    int64_t sec = 0, nsec = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp stampNow() const;

  std::string rootName_;
  std::string path_;
  bool readOnly_;
  mutable std::mutex mutex_;
  RegKey tree_;
  Stamp stamp_;
  bool loaded_ = false;
  bool broken_ = false;  // the file on disk does not parse: never overwrite it
  std::string error_;
  FileLock lock_;
};

}  // namespace sys
