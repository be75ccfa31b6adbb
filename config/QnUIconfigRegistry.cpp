/*
 * Implements the reads, writes and tree walks that both back ends share, on top of their Snapshot
 * and Modify. A read tries the registry's own tree and then its fallback, converting at each step;
 * enumerations merge the two. Changes touch the own tree only, are skipped under write
 * suppression, and are followed by NoteStoreChange. Values and names are copied out of a snapshot
 * before they are used, so no tree pointer outlives its callback.
 */
#include <algorithm>

#include "QnUIconfig.h"
#include "QnUIsettings.h"
#include "SYfile.h"
#include "SYregistry.h"

namespace QnUIconfig {

Registry::~Registry() {
  if (fallback_) fallback_->Release();
}

int Registry::AddRef() { return ++refs_; }

// The count is kept in `n` because the object may be gone after the delete; no member may be
// touched from there on.
int Registry::Release() {
  int n = --refs_;
  if (n == 0) delete this;
  return n;
}

void Registry::SetFallback(Registry* fallback) {
  // A registry that is its own fallback would never reach zero references, and a failed read would
  // recurse without end.
  if (fallback == this) return;
  // The new reference is taken before the old one is dropped. Setting the same fallback again
  // could otherwise delete it in between.
  if (fallback) fallback->AddRef();
  if (fallback_) fallback_->Release();
  fallback_ = fallback;
}

// Looks in this registry's tree only. A value of type None counts as absent, so the search can go
// on to the fallback.
bool Registry::ownValue(std::string_view key, std::string_view name, Value& out) {
  bool found = false;
  Snapshot([&](const sys::RegKey& root) {
    const sys::RegKey* k = root.find(key);
    const sys::RegValue* v = k ? k->value(name) : nullptr;
    if (v && v->type != sys::RegType::None) {
      out = Value::FromReg(*v);
      found = true;
    }
  });
  return found;
}

// An own value that does not convert counts as missing. If the hive holds the text "abc" and the
// defaults hold the DWORD 5 under the same name, ReadDword gives 5. The fallback runs the same
// search, so chains of several registries work too.
template <class Convert>
bool Registry::readConverted(std::string_view key, std::string_view name, Convert&& convert) {
  Value v;
  if (ownValue(key, name, v) && convert(v)) return true;
  return fallback_ && fallback_->readConverted(key, name, convert);
}

bool Registry::ReadValue(std::string_view key, std::string_view name, Value& out) {
  return readConverted(key, name, [&](const Value& v) {
    out = v;
    return true;
  });
}

bool Registry::ReadString(std::string_view key, std::string_view name, std::string& out) {
  return readConverted(key, name, [&](const Value& v) { return v.GetString(out); });
}

bool Registry::ReadMultiString(std::string_view key, std::string_view name, std::vector<std::string>& out) {
  return readConverted(key, name, [&](const Value& v) {
    out = v.GetMultiString();
    return true;
  });
}

bool Registry::ReadDword(std::string_view key, std::string_view name, uint32_t& out) {
  return readConverted(key, name, [&](const Value& v) { return v.GetDword(out); });
}

bool Registry::ReadInt(std::string_view key, std::string_view name, int32_t& out) {
  uint32_t d = 0;
  if (!ReadDword(key, name, d)) return false;
  // Reverses the cast of WriteInt: -1 is stored as 4294967295 and comes back as -1.
  out = static_cast<int32_t>(d);
  return true;
}

bool Registry::ReadBool(std::string_view key, std::string_view name, bool& out) {
  return readConverted(key, name, [&](const Value& v) { return v.GetBool(out); });
}

bool Registry::ReadBinary(std::string_view key, std::string_view name, std::vector<uint8_t>& out) {
  return readConverted(key, name, [&](const Value& v) {
    out = v.GetBinary();
    return true;
  });
}

// The range is tested after the search has ended, so an own value out of range does not lead on to
// the fallback. With a range of 0 to 255 and 300 stored, the answer is false and `out` keeps the
// caller's value even if the defaults hold 10.
bool Registry::ReadDwordInRange(std::string_view key, std::string_view name, uint32_t minimum, uint32_t maximum,
                                uint32_t& out) {
  uint32_t d = 0;
  if (!ReadDword(key, name, d) || d < minimum || d > maximum) return false;
  out = d;
  return true;
}

bool Registry::ReadIntInRange(std::string_view key, std::string_view name, int32_t minimum, int32_t maximum,
                              int32_t& out) {
  int32_t d = 0;
  if (!ReadInt(key, name, d) || d < minimum || d > maximum) return false;
  out = d;
  return true;
}

// The common way for single changes: suppression is tested first, so a suppressed change never
// reaches the back end. `change` must do all its work on the root it is given, since Modify
// applies it as one update.
bool Registry::write(const std::function<bool(sys::RegKey& root)>& change) {
  if (Factory::Instance().IsWriteSuppressed()) return true;
  bool ok = Modify(change);
  NoteStoreChange();
  return ok;
}

bool Registry::WriteValue(std::string_view key, std::string_view name, const Value& v) {
  if (!v.IsSet()) {
    lastError_ = "an unset value cannot be written";
    return false;
  }
  return write([&](sys::RegKey& root) {
    // ensure() creates the missing keys of the path, so callers need no CreateKey first.
    root.ensure(key)->setValue(v.ToReg(std::string(name)));
    return true;
  });
}

bool Registry::WriteString(std::string_view key, std::string_view name, std::string_view s) {
  return WriteValue(key, name, Value::FromString(std::string(s)));
}

bool Registry::WriteMultiString(std::string_view key, std::string_view name, const std::vector<std::string>& v) {
  return WriteValue(key, name, Value::FromMultiString(v));
}

bool Registry::WriteDword(std::string_view key, std::string_view name, uint32_t d) {
  return WriteValue(key, name, Value::FromDword(d));
}

bool Registry::WriteBool(std::string_view key, std::string_view name, bool b) {
  return WriteValue(key, name, Value::FromBool(b));
}

bool Registry::WriteBinary(std::string_view key, std::string_view name, const std::vector<uint8_t>& b) {
  return WriteValue(key, name, Value::FromBinary(b));
}

bool Registry::CreateKey(std::string_view key) {
  return write([&](sys::RegKey& root) {
    root.ensure(key);
    return true;
  });
}

// A key found in the own tree settles the answer; the fallback is asked only when it is missing
// here.
bool Registry::KeyExists(std::string_view key) {
  bool found = false;
  Snapshot([&](const sys::RegKey& root) { found = root.find(key) != nullptr; });
  return found || (fallback_ && fallback_->KeyExists(key));
}

bool Registry::KeyHasContent(std::string_view key) {
  bool found = false;
  Snapshot([&](const sys::RegKey& root) {
    const sys::RegKey* k = root.find(key);
    found = k && k->hasContent();
  });
  return found || (fallback_ && fallback_->KeyHasContent(key));
}

bool Registry::ValueExists(std::string_view key, std::string_view name) {
  Value v;
  return ReadValue(key, name, v);
}

bool Registry::DeleteValue(std::string_view key, std::string_view name) {
  return write([&](sys::RegKey& root) {
    sys::RegKey* k = root.find(key);
    return k && k->removeValue(name);
  });
}

bool Registry::DeleteKey(std::string_view key) {
  // An empty path names the root itself, which must remain. DeleteKeyContent can empty it.
  if (sys::regSplitPath(key).empty()) {
    lastError_ = "the root cannot be deleted";
    return false;
  }
  return write([&](sys::RegKey& root) { return root.removePath(key); });
}

bool Registry::DeleteKeyContent(std::string_view key) {
  return write([&](sys::RegKey& root) {
    sys::RegKey* k = root.find(key);
    if (!k) return false;
    k->clearValues();
    k->clearChildren();
    return true;
  });
}

std::vector<std::string> Registry::EnumSubKeys(std::string_view key) {
  std::vector<std::string> names;
  Snapshot([&](const sys::RegKey& root) {
    if (const sys::RegKey* k = root.find(key))
      for (const sys::RegKey* c : k->children()) names.push_back(c->name());
  });
  if (fallback_) {
    for (auto& n : fallback_->EnumSubKeys(key)) {
      // Names are compared without regard to case, and the own spelling wins: "WL" here and "wl"
      // in the defaults give the single entry "WL".
      bool seen = std::any_of(names.begin(), names.end(), [&](const std::string& m) { return sys::regNameEqual(m, n); });
      if (!seen) names.push_back(std::move(n));
    }
  }
  return names;
}

std::vector<std::pair<std::string, Value>> Registry::EnumValues(std::string_view key) {
  std::vector<std::pair<std::string, Value>> vals;
  Snapshot([&](const sys::RegKey& root) {
    if (const sys::RegKey* k = root.find(key))
      for (const sys::RegValue* v : k->values()) vals.emplace_back(v->name, Value::FromReg(*v));
  });
  // An own value hides the default of the same name, as it does in a single read; defaults with
  // other names follow after the own ones.
  if (fallback_) {
    for (auto& [n, v] : fallback_->EnumValues(key)) {
      const std::string& name = n;  // a structured binding is not captured by every compiler
      bool seen = std::any_of(vals.begin(), vals.end(), [&](const auto& m) { return sys::regNameEqual(m.first, name); });
      if (!seen) vals.emplace_back(std::move(n), std::move(v));
    }
  }
  return vals;
}

namespace {
// Calls `visit` for a key before going below it. A false answer passes up through every level and
// ends the whole walk. EnumSubKeys returns copies, so `visit` runs outside any snapshot.
bool walk(Registry& r, const std::string& key, int depth,
          const std::function<bool(const std::string&, int)>& visit) {
  if (depth > 512) return true;  // a tree this deep is not ours; stop descending
  for (const auto& name : r.EnumSubKeys(key)) {
    // Without this case the children of the root would get a path with a leading backslash.
    std::string path = key.empty() ? name : key + "\\" + name;
    if (!visit(path, depth)) return false;
    if (!walk(r, path, depth + 1, visit)) return false;
  }
  return true;
}

// Reads one key through the merged enumerations and builds a plain tree from it. `values` and
// `subkeys` apply to the top key only; below it both are true, so CopySubKeys alone still brings
// the subkeys' values.
void collect(Registry& r, const std::string& key, sys::RegKey& into, bool values, bool subkeys, int depth) {
  if (values)
    for (const auto& [n, v] : r.EnumValues(key))
      if (v.IsSet()) into.setValue(v.ToReg(n));
  if (!subkeys || depth > 512) return;
  for (const auto& name : r.EnumSubKeys(key))
    collect(r, key.empty() ? name : key + "\\" + name, *into.ensureChild(name), true, true, depth + 1);
}
}  // namespace

bool Registry::WalkKeys(std::string_view key, const std::function<bool(const std::string& path, int depth)>& visit) {
  return walk(*this, std::string(key), 1, visit);
}

bool Registry::CopyKey(Registry& source, std::string_view key, unsigned flags) {
  // A suppressed copy reports success whatever the source holds, like a suppressed deletion.
  if (Factory::Instance().IsWriteSuppressed()) return true;
  if (!source.KeyExists(key)) {
    lastError_ = "no key to copy";
    return false;
  }
  // The source is read completely before Modify starts. It may share its hive with this registry,
  // and the reads must not run inside the update.
  sys::RegKey tree;
  collect(source, std::string(key), tree, (flags & CopyValues) != 0, (flags & CopySubKeys) != 0, 0);
  // Adds to what is there: values of the same name are replaced, while values and subkeys that the
  // source lacks stay.
  std::function<void(sys::RegKey&, const sys::RegKey&)> merge = [&](sys::RegKey& to, const sys::RegKey& from) {
    for (const sys::RegValue* v : from.values()) to.setValue(*v);
    for (const sys::RegKey* c : from.children()) merge(*to.ensureChild(c->name()), *c);
  };
  // Calls Modify directly because suppression was already tested above.
  bool ok = Modify([&](sys::RegKey& root) {
    merge(*root.ensure(key), tree);
    return true;
  });
  NoteStoreChange();
  return ok;
}

// Exports the own tree without the defaults of the fallback. The text is formatted inside the
// snapshot, while the tree may be read, and the file is written after it.
bool Registry::ExportOwn(std::string_view key, const std::string& path) {
  std::string text;
  bool found = false;
  Snapshot([&](const sys::RegKey& root) {
    const sys::RegKey* k = root.find(key);
    if (!k) return;
    found = true;
    // The heading is the root name plus the path: "Software\TAVELIN" under HKEY_CURRENT_USER gives
    // "HKEY_CURRENT_USER\Software\TAVELIN". An empty path leaves the root name alone.
    std::string full = RootName();
    for (const auto& part : sys::regSplitPath(key)) full += "\\" + part;
    text = sys::regFormat(*k, full);
  });
  if (!found) {
    lastError_ = "no key to export";
    return false;
  }
  std::string err;
  if (!sys::writeFileAtomic(path, text, 0644, &err)) {
    lastError_ = err;
    return false;
  }
  return true;
}

bool Registry::ExportReg(std::string_view key, const std::string& path) { return ExportOwn(key, path); }

// Suppression is tested before the file is opened, so even a missing file then answers true.
bool Registry::ImportReg(const std::string& path) {
  if (Factory::Instance().IsWriteSuppressed()) return true;
  bool ok = ImportOwn(path);
  NoteStoreChange();
  return ok;
}

}  // namespace QnUIconfig
