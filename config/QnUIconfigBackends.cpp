// The two back ends of the store: the registry store's hive files and the read-only XML defaults.
//
// XML defaults:
//   <registry>
//     <key name="Software\TAVELIN\QnZV">            (a path; keys nest)
//       <value name="ShowOverlay" type="dword">0</value>
//       <value name="Title">text</value>              (type "string" when absent)
//       <value name="List" type="multi"><string>a</string><string>b</string></value>
//       <value name="Bytes" type="binary">00 ff 10</value>
//     </key>
//   </registry>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "BAexpat.h"
#include "LGlog.h"
#include "QnUIconfig.h"
#include "SYfile.h"
#include "SYregistry.h"

namespace QnUIconfig {

namespace {

// One RegHive per file for the whole process, so every registry object shares its cache and lock.
std::shared_ptr<sys::RegHive> sharedHive(const std::string& rootName, const std::string& path, bool readOnly) {
  // The mutex covers both the lookup and the creation, so two threads that ask for one file at the
  // same time cannot end up with two hives and two caches.
  static std::mutex m;
  // Weak pointers let a hive go with its last registry. The map entry remains, and the next
  // request under the same id fills it with a new hive.
  static std::map<std::string, std::weak_ptr<sys::RegHive>> hives;
  std::lock_guard<std::mutex> g(m);
  // Access mode and root name belong to the id, so a read-only and a writable registry over one
  // path get separate hives.
  std::string id = path + (readOnly ? "\n1" : "\n0") + rootName;
  auto& slot = hives[id];
  auto h = slot.lock();
  if (!h) {
    // A hive without a path is forced to read-only, whatever the caller asked for.
    h = std::make_shared<sys::RegHive>(rootName, path, readOnly || path.empty());
    slot = h;
  }
  return h;
}

// Hands reads and changes to the shared hive. When a change or import fails, the hive's error text
// is copied to lastError_, because LastError() reads only the registry's own field.
class RegStoreRegistry final : public Registry {
 public:
  RegStoreRegistry(std::string rootName, std::shared_ptr<sys::RegHive> hive)
      : rootName_(std::move(rootName)), hive_(std::move(hive)) {}
  int GetType() const override { return Factory::RegistryStore; }
  std::string GetDescription() const override { return rootName_ + " (" + hive_->filePath() + ")"; }

 protected:
  bool Snapshot(const std::function<void(const sys::RegKey&)>& fn) override { return hive_->read(fn); }
  bool Modify(const std::function<bool(sys::RegKey&)>& change) override {
    bool ok = hive_->update(change);
    if (!ok) lastError_ = hive_->lastError();
    return ok;
  }
  bool ImportOwn(const std::string& path) override {
    bool ok = hive_->importFile(path);
    if (!ok) lastError_ = hive_->lastError();
    return ok;
  }
  std::string RootName() const override { return rootName_; }

 private:
  std::string rootName_;
  std::shared_ptr<sys::RegHive> hive_;
};

// Gives 0 to 15 for a digit of either case and -1 for other characters, since 0 is itself a valid
// digit.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Builds a key tree from the parser's callbacks. startElement opens keys and notes a value's name
// and type, characterData gathers the text, and endElement converts it by type and stores it in
// the innermost open key. A value that does not convert is left out and reading goes on.
class XmlDefaultsReader : public BAexpat {
 public:
  explicit XmlDefaultsReader(sys::RegKey& root) : root_(root) {}
  std::string problem;  // the first value that was refused

 protected:
  void startElement(const char* name, const char** attributes) override {
    std::string_view el(name);
    text_.clear();
    if (el == "registry") {
      stack_.push_back(&root_);
    } else if (el == "key") {
      sys::RegKey* parent = stack_.empty() ? &root_ : stack_.back();
      const char* n = BAfindAttribute("name", attributes);
      // A key without a name pushes its parent again, so that endElement can pop once per closing
      // tag. Its values then land in the parent.
      stack_.push_back(n ? parent->ensure(n) : parent);
    } else if (el == "value") {
      inValue_ = true;
      const char* n = BAfindAttribute("name", attributes);
      const char* t = BAfindAttribute("type", attributes);
      valueName_ = n ? n : "";
      valueType_ = t ? t : "string";
      strings_.clear();
    } else if (el == "string") {
      text_.clear();
    }
  }

  void endElement(const char* name) override {
    std::string_view el(name);
    if (el == "key" || el == "registry") {
      if (!stack_.empty()) stack_.pop_back();
    } else if (el == "string" && inValue_) {
      strings_.push_back(text_);
      text_.clear();
    } else if (el == "value" && inValue_) {
      // Cleared before the checks below, because refuse() returns early and later text must not
      // count as part of this value.
      inValue_ = false;
      sys::RegKey* key = stack_.empty() ? nullptr : stack_.back();
      // A value outside every key and registry element has no place in the tree and is dropped.
      if (!key) return;
      Value v;
      if (valueType_ == "string") {
        v = Value::FromString(text_);
      } else if (valueType_ == "dword") {
        uint32_t d = 0;
        if (!Value::FromString(text_).GetDword(d)) return refuse();
        v = Value::FromDword(d);
      } else if (valueType_ == "multi") {
        v = Value::FromMultiString(strings_);
      } else if (valueType_ == "binary") {
        std::vector<uint8_t> bytes;
        // The first digit of a pair waits here, with -1 for none. "ff" gives 15 * 16 + 15 = 255,
        // so "00 ff 10" becomes the bytes 0, 255 and 16.
        int high = -1;
        for (char c : text_) {
          if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',') continue;
          int h = hexDigit(c);
          if (h < 0) return refuse();
          if (high < 0) {
            high = h;
          } else {
            bytes.push_back(static_cast<uint8_t>(high * 16 + h));
            high = -1;
          }
        }
        // A digit left without its partner refuses the whole value instead of storing a shortened
        // one.
        if (high >= 0) return refuse();
        v = Value::FromBinary(std::move(bytes));
      } else {
        return refuse();
      }
      key->setValue(v.ToReg(valueName_));
    }
  }

  void characterData(const char* text, int length) override {
    // Appends, because expat may deliver one run of text in several calls.
    if (inValue_) text_.append(text, static_cast<size_t>(length));
  }

 private:
  void refuse() {
    // Keeps the first refusal only; later ones do not overwrite it.
    if (problem.empty()) problem = "value \"" + valueName_ + "\" of type \"" + valueType_ + "\" refused";
  }

  sys::RegKey& root_;
  // The open keys, innermost last. They point into the tree under root_ and are not owned.
  std::vector<sys::RegKey*> stack_;
  bool inValue_ = false;
  std::string valueName_, valueType_, text_;
  std::vector<std::string> strings_;
};

// Parses into a tree of its own and moves it to `root` at the end, so malformed text leaves `root`
// untouched. The answer can be true with `error` filled: the XML was well formed but a value was
// refused, and the others are kept. Callers must look at both.
bool parseXmlDefaults(std::string_view xml, sys::RegKey& root, std::string& error) {
  sys::RegKey tree(root.name());
  XmlDefaultsReader reader(tree);
  if (!reader.create()) {
    error = "out of memory";
    return false;
  }
  bool ok = true;
  // Fed in the reader's chunks.
  for (size_t off = 0; ok && off < xml.size(); off += BAexpat::kChunkSize) {
    // The last piece may be shorter, and only it carries the final flag. A text of two and a half
    // chunks takes three calls, the third of them final.
    size_t n = std::min(BAexpat::kChunkSize, xml.size() - off);
    ok = reader.parse(xml.data() + off, n, off + n == xml.size());
  }
  // The loop does not run for an empty text, so this final call lets the parser judge it;
  // otherwise it would pass as a valid document.
  if (ok && xml.empty()) ok = reader.parse("", 0, true);
  if (!ok) {
    error = "line " + std::to_string(reader.errorLine()) + ": " + reader.errorText();
    return false;
  }
  if (!reader.problem.empty()) error = reader.problem;
  root = std::move(tree);
  return true;
}

// Serves reads from a shared tree that is const from here on, so Snapshot needs no lock. Changes
// and imports fail with a reason in lastError_.
class XmlRegistry final : public Registry {
 public:
  XmlRegistry(std::string rootName, std::string path, std::shared_ptr<const sys::RegKey> tree)
      : rootName_(std::move(rootName)), path_(std::move(path)), tree_(std::move(tree)) {}
  int GetType() const override { return Factory::XmlDefaults; }
  std::string GetDescription() const override { return rootName_ + " defaults (" + path_ + ")"; }

 protected:
  bool Snapshot(const std::function<void(const sys::RegKey&)>& fn) override {
    fn(*tree_);
    return true;
  }
  bool Modify(const std::function<bool(sys::RegKey&)>&) override {
    lastError_ = "the XML defaults are read-only";
    return false;
  }
  bool ImportOwn(const std::string&) override {
    lastError_ = "the XML defaults are read-only";
    return false;
  }
  std::string RootName() const override { return rootName_; }

 private:
  std::string rootName_;
  std::string path_;
  std::shared_ptr<const sys::RegKey> tree_;
};

}  // namespace

Registry* CreateRegStoreRegistry(const std::string& rootName, const std::string& hivePath, bool readOnly) {
  return new RegStoreRegistry(rootName, sharedHive(rootName, hivePath, readOnly));
}

Registry* CreateXmlRegistryFromText(const std::string& rootName, std::string_view xml, std::string* error) {
  auto tree = std::make_shared<sys::RegKey>(rootName);
  std::string err;
  // The result can be ignored here: after a failure the tree is still empty, and the reason is in
  // `err`.
  parseXmlDefaults(xml, *tree, err);
  if (error) *error = err;
  return new XmlRegistry(rootName, "(text)", tree);
}

Registry* CreateXmlRegistry(const std::string& rootName, const std::string& xmlPath) {
  // The parsed defaults are kept for the process while the file stays the same.
  struct Cached {
    // Size and modification time of the file when the tree was read. The size of -1 matches no
    // real file.
    int64_t size = -1, sec = 0, nsec = 0;
    std::shared_ptr<const sys::RegKey> tree;
  };
  static std::mutex m;
  static std::map<std::string, Cached> cache;
  struct stat st;
  bool exists = !xmlPath.empty() && ::stat(xmlPath.c_str(), &st) == 0;
  std::string id = rootName + "\n" + xmlPath;
  std::lock_guard<std::mutex> g(m);
  // The id includes the root name because the tree carries it. Registries handed out earlier share
  // ownership of their tree, so replacing the entry does not disturb them.
  Cached& c = cache[id];
  if (exists && c.tree && c.size == st.st_size && c.sec == st.st_mtim.tv_sec && c.nsec == st.st_mtim.tv_nsec)
    return new XmlRegistry(rootName, xmlPath, c.tree);
  auto tree = std::make_shared<sys::RegKey>(rootName);
  if (exists) {
    std::string bytes, err;
    if (!sys::readWholeFile(xmlPath, bytes, &err)) {
      LGdiagnostic(LG_CONFIG, LG_LEVEL_ERROR, "CreateXmlRegistry: %s\n", err.c_str());
    } else if (!parseXmlDefaults(bytes, *tree, err) || !err.empty()) {
      LGdiagnostic(LG_CONFIG, LG_LEVEL_ERROR, "CreateXmlRegistry: %s: %s\n", xmlPath.c_str(), err.c_str());
    }
    // The stamp is also kept after a failed read or parse, so the message is not repeated until
    // the file changes. It was taken before the read: if the file changes in between, the next
    // call sees another stamp and reads again.
    c.size = st.st_size;
    c.sec = st.st_mtim.tv_sec;
    c.nsec = st.st_mtim.tv_nsec;
    c.tree = tree;
  } else {
    // Forgets the old tree, so a file that comes back is read even if its size and time are the
    // same as before.
    c = Cached();
  }
  return new XmlRegistry(rootName, xmlPath, tree);
}

}  // namespace QnUIconfig
