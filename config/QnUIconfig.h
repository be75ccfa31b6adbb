// The configuration store: typed values, reference-counted registries with a read-only fallback of
// defaults, and the process-wide factory that hands them out.
//
// Key paths are relative to the store's root (the hive) and use "\" between components, for example
// "Software\TAVELIN\QnZV\WL". Key and value names compare without regard to ASCII case.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sys {
class RegKey;
struct RegValue;
}  // namespace sys

namespace QnUIconfig {

// The root of the program's per-user sections.
inline constexpr const char* kProgramKey = "Software\\TAVELIN\\QnZV";
// "<root>\<section>", the key of a section under a root.
std::string SectionKey(std::string_view root, std::string_view section);

class Value {
 public:
  enum Type { String = 0, MultiString = 1, Dword = 2, Binary = 3, Unset = 4 };

  Value() = default;
  static Value FromString(std::string s);
  static Value FromMultiString(std::vector<std::string> v);
  static Value FromDword(uint32_t d);
  static Value FromBool(bool b) { return FromDword(b ? 1 : 0); }
  static Value FromBinary(std::vector<uint8_t> b);

  Type GetType() const { return type_; }
  bool IsSet() const { return type_ != Unset; }
  void Clear();
  void SetString(std::string s) { *this = FromString(std::move(s)); }
  void SetMultiString(std::vector<std::string> v) { *this = FromMultiString(std::move(v)); }
  void SetDword(uint32_t d) { *this = FromDword(d); }
  void SetBinary(std::vector<uint8_t> b) { *this = FromBinary(std::move(b)); }

  // Conversions. A string reads as a DWORD when its whole text (blanks trimmed) is a decimal number
  // (negative ones wrap to 32 bits) or "0x" and hexadecimal digits; a binary of exactly 4 bytes reads
  // as a little-endian DWORD; a multi-string reads as its first string; an unset value converts to
  // nothing. As a text, a DWORD is its decimal form, a multi-string its first string and a binary its
  // bytes up to the first zero.
  std::string GetString() const;
  bool GetString(std::string& out) const;
  bool GetDword(uint32_t& out) const;
  bool GetBool(bool& out) const;  // a DWORD that is not 0
  std::vector<std::string> GetMultiString() const;
  std::vector<uint8_t> GetBinary() const;
  // Changes the value's type in place; false (value unchanged) when it does not convert.
  bool ConvertTo(Type t);

  bool operator==(const Value& o) const;

  sys::RegValue ToReg(std::string name) const;
  static Value FromReg(const sys::RegValue& v);

 private:
  Type type_ = Unset;
  std::string text_;
  std::vector<std::string> strings_;
  uint32_t dword_ = 0;
  std::vector<uint8_t> bytes_;
};

// Flags of CopyKey.
enum CopyFlags : unsigned { CopyValues = 1, CopySubKeys = 2 };

class Registry {
 public:
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  int AddRef();
  // Drops one reference; the registry is deleted at zero. The new count.
  int Release();

  // The back end: 0 the registry store, 1 the XML defaults.
  virtual int GetType() const = 0;
  virtual std::string GetDescription() const = 0;

  // The registry that answers reads this one cannot (one reference is kept); may be null.
  void SetFallback(Registry* fallback);
  Registry* GetFallback() const { return fallback_; }

  // Reads: true and the value when this registry or its fallback holds the value in a form that
  // converts; false otherwise, the output left as it was (the caller's default stays in force).
  bool ReadValue(std::string_view key, std::string_view name, Value& out);
  bool ReadString(std::string_view key, std::string_view name, std::string& out);
  bool ReadMultiString(std::string_view key, std::string_view name, std::vector<std::string>& out);
  bool ReadDword(std::string_view key, std::string_view name, uint32_t& out);
  bool ReadInt(std::string_view key, std::string_view name, int32_t& out);
  bool ReadBool(std::string_view key, std::string_view name, bool& out);
  bool ReadBinary(std::string_view key, std::string_view name, std::vector<uint8_t>& out);
  // A DWORD kept only when it lies in [minimum, maximum]; otherwise `out` keeps the default.
  bool ReadDwordInRange(std::string_view key, std::string_view name, uint32_t minimum, uint32_t maximum,
                        uint32_t& out);
  bool ReadIntInRange(std::string_view key, std::string_view name, int32_t minimum, int32_t maximum, int32_t& out);

  // Writes (a boolean is stored as the DWORD 0 or 1). Under write suppression they answer true and
  // change nothing.
  bool WriteValue(std::string_view key, std::string_view name, const Value& v);
  bool WriteString(std::string_view key, std::string_view name, std::string_view s);
  bool WriteMultiString(std::string_view key, std::string_view name, const std::vector<std::string>& v);
  bool WriteDword(std::string_view key, std::string_view name, uint32_t d);
  bool WriteInt(std::string_view key, std::string_view name, int32_t d) { return WriteDword(key, name, static_cast<uint32_t>(d)); }
  bool WriteBool(std::string_view key, std::string_view name, bool b);
  bool WriteBinary(std::string_view key, std::string_view name, const std::vector<uint8_t>& b);
  bool CreateKey(std::string_view key);

  // A key (no value name) exists here or in the fallback.
  bool KeyExists(std::string_view key);
  // The key exists and holds values or subkeys, here or in the fallback.
  bool KeyHasContent(std::string_view key);
  bool ValueExists(std::string_view key, std::string_view name);

  // Deletions act on this registry only (a default of the fallback shows again afterwards). False when
  // there was nothing to delete; true under write suppression.
  bool DeleteValue(std::string_view key, std::string_view name);
  bool DeleteKey(std::string_view key);
  // Deletes the key's values and subkeys, keeping the key.
  bool DeleteKeyContent(std::string_view key);

  // Tree walks over this registry and its fallback together (names of this registry first).
  std::vector<std::string> EnumSubKeys(std::string_view key);
  std::vector<std::pair<std::string, Value>> EnumValues(std::string_view key);
  // Depth-first, parents before children; `visit` gets the key path and its depth below `key` (1 for a
  // direct subkey) and answers false to stop the walk. False when the walk was stopped.
  bool WalkKeys(std::string_view key, const std::function<bool(const std::string& path, int depth)>& visit);

  // Copies the key of `source` (as `source` reads it, fallback included) into this registry under the
  // same path: its values with CopyValues, its subkeys with everything below them with CopySubKeys.
  // False when the source has no such key; true under write suppression.
  bool CopyKey(Registry& source, std::string_view key, unsigned flags = CopyValues | CopySubKeys);

  // Writes the key (the whole store for an empty path) of this registry to a .reg file. Allowed under
  // write suppression.
  bool ExportReg(std::string_view key, const std::string& path);
  // Merges a .reg file; a malformed file changes nothing. Under write suppression: true, nothing done.
  bool ImportReg(const std::string& path);

  // The last failure's text, for diagnostics.
  std::string LastError() const { return lastError_; }

 protected:
  Registry() = default;
  virtual ~Registry();

  // The back end's own tree: read access and a change applied as one atomic update.
  virtual bool Snapshot(const std::function<void(const sys::RegKey& root)>& fn) = 0;
  virtual bool Modify(const std::function<bool(sys::RegKey& root)>& change) = 0;
  virtual bool ExportOwn(std::string_view key, const std::string& path);
  virtual bool ImportOwn(const std::string& path) = 0;
  virtual std::string RootName() const = 0;

  std::string lastError_;

 private:
  bool ownValue(std::string_view key, std::string_view name, Value& out);
  template <class Convert>
  bool readConverted(std::string_view key, std::string_view name, Convert&& convert);
  bool write(const std::function<bool(sys::RegKey& root)>& change);

  std::atomic<int> refs_{1};
  Registry* fallback_ = nullptr;
};

// Holds one reference for a scope (adopts the reference that the factory handed out).
class RegistryRef {
 public:
  RegistryRef() = default;
  explicit RegistryRef(Registry* r) : r_(r) {}
  ~RegistryRef() { reset(); }
  RegistryRef(RegistryRef&& o) noexcept : r_(std::exchange(o.r_, nullptr)) {}
  RegistryRef& operator=(RegistryRef&& o) noexcept {
    if (this != &o) {
      reset();
      r_ = std::exchange(o.r_, nullptr);
    }
    return *this;
  }
  RegistryRef(const RegistryRef&) = delete;
  RegistryRef& operator=(const RegistryRef&) = delete;
  void reset() {
    if (r_) r_->Release();
    r_ = nullptr;
  }
  Registry* get() const { return r_; }
  Registry* operator->() const { return r_; }
  Registry& operator*() const { return *r_; }
  explicit operator bool() const { return r_ != nullptr; }

 private:
  Registry* r_ = nullptr;
};

// A registry over one hive file of the registry store; `readOnly` for the machine-wide hive.
Registry* CreateRegStoreRegistry(const std::string& rootName, const std::string& hivePath, bool readOnly);
// A read-only registry over an XML defaults file (empty when the file is missing or malformed; the
// reason then goes to the standard error stream).
Registry* CreateXmlRegistry(const std::string& rootName, const std::string& xmlPath);
// The same from XML text.
Registry* CreateXmlRegistryFromText(const std::string& rootName, std::string_view xml, std::string* error = nullptr);

class Factory {
 public:
  enum BackEnd { RegistryStore = 0, XmlDefaults = 1 };

  static Factory& Instance();

  int GetType() const { return type_; }
  void SetType(int type);

  // Each answer carries one reference that the caller drops with Registry::Release.
  // The per-user registry of the configured back end (HKEY_CURRENT_USER with the XML defaults of
  // "HKEY_CURRENT_USER.reg.xml" as fallback; the XML defaults alone for back end 1).
  Registry* GetRegistry();
  // The scope of the database and web-service back ends: the per-user registry in this edition.
  Registry* GetRegistryScope1();
  Registry* GetCurrentUserRegistry();
  // HKEY_LOCAL_MACHINE, read-only, with "HKEY_LOCAL_MACHINE.reg.xml" as fallback.
  Registry* GetLocalMachineRegistry();

  // Once on, every write, deletion, copy and .reg import through the store answers success and
  // changes nothing; reads and .reg export keep working.
  void SetWriteSuppressed(bool on) { suppressed_.store(on); }
  bool IsWriteSuppressed() const { return suppressed_.load(); }

  // Where the hives are: $XDG_CONFIG_HOME/TAVELIN (else ~/.config/TAVELIN) for HKEY_CURRENT_USER,
  // the etc folder for HKEY_LOCAL_MACHINE; the XML defaults through the data-file lookup. Looked up
  // on every call, so a change of the environment takes effect at once.
  std::string UserHivePath() const;
  std::string MachineHivePath() const;

 private:
  Factory() = default;
  std::atomic<int> type_{RegistryStore};
  std::atomic<bool> suppressed_{false};
};

}  // namespace QnUIconfig
