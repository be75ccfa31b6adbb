// Fuzz target: bytes as a .reg file applied to a hive's tree; what was applied is written out again,
// and the text written reads back to the same tree.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "SYregistry.h"

namespace {
bool sameTree(const sys::RegKey& a, const sys::RegKey& b) {
  if (a.valueCount() != b.valueCount() || a.childCount() != b.childCount()) return false;
  for (const sys::RegValue* v : a.values()) {
    const sys::RegValue* w = b.value(v->name);
    if (!w || !w->sameData(*v)) return false;
  }
  for (const sys::RegKey* c : a.children()) {
    const sys::RegKey* d = b.child(c->name());
    if (!d || !sameTree(*c, *d)) return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  sys::RegKey root("HKEY_CURRENT_USER");
  const sys::RegParseResult r = sys::regParse(text, "HKEY_CURRENT_USER", root);
  if (!r.ok) return 0;
  std::string bad;
  if (!sys::regNamesWritable(root, bad)) return 0;
  const std::string out = sys::regFormat(root, "HKEY_CURRENT_USER");
  sys::RegKey back("HKEY_CURRENT_USER");
  if (!sys::regParse(out, "HKEY_CURRENT_USER", back).ok || !sameTree(root, back)) std::abort();
  return 0;
}
