/*
 * Keeps one process-wide list of colour tables, named by an ini file, and the index of the current
 * one. Functions that query or select a table lock the store and load the list on demand; LoadFrom
 * replaces the list and FreeAll empties it. Loading resolves each section's file name to a path,
 * reads that file as text or binary by its suffix, and appends the table if it reads well. The
 * list owns the tables that GetLut points to.
 */
#include "CPseudoColorManager.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "BApath.h"
#include "BAtext.h"
#include "LGlog.h"
#include "SYfile.h"
#include "SYini.h"

namespace {

constexpr int32_t kMaxEntries = 65536;

// m guards the other fields. loaded means that a load was tried, even if it found nothing. current
// is -1 exactly while luts is empty, and a valid index otherwise.
struct Store {
  std::mutex m;
  bool loaded = false;
  std::string iniPath;
  std::vector<std::unique_ptr<CPseudoColorLut>> luts;
  int current = -1;
};

Store& store() {
  static Store s;
  return s;
}

bool isRegularFile(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A name from lut.ini may only name a file below the folders it is looked up in.
bool safeRelativeName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
  size_t i = 0;
  // Compares whole path parts, so "a/../b" is refused while "a..b" passes. After the last part i
  // becomes size + 1, which ends the loop.
  while (i <= name.size()) {
    size_t j = name.find('/', i);
    if (j == std::string::npos) j = name.size();
    std::string_view part(name.data() + i, j - i);
    if (part == "..") return false;
    i = j + 1;
  }
  return true;
}

std::string findTable(const std::string& iniPath, const std::string& name) {
  if (!safeRelativeName(name)) return {};
  std::string beside = BAjoinPathString(sys::folderOf(iniPath), name);
  if (isRegularFile(beside)) return beside;
  return BAfindDataFilePath(name);
}

bool endsWithNoCase(const std::string& s, std::string_view suffix) {
  // The length test must come first: for a shorter s the subtraction would wrap around and substr
  // would throw.
  return s.size() >= suffix.size() && BAequalsNoCase(std::string_view(s).substr(s.size() - suffix.size()), suffix);
}

bool parseVal(std::string_view text, CPseudoColorLut& out, std::string& error) {
  int lineNo = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = BAtrimView(text.substr(at, end - at));
    at = end + 1;
    ++lineNo;
    size_t c = l.find_first_of(";#");
    if (c != std::string_view::npos) l = BAtrimView(l.substr(0, c));
    if (l.empty()) continue;
    int rgb[3];
    int n = 0;
    size_t i = 0;
    // Goes on with n == 3 to tell a trailing separator from a fourth value: "1,2,3," is accepted,
    // while "1 2 3 4" is refused before rgb[3] could be written.
    while (i < l.size() && n <= 3) {
      while (i < l.size() && (l[i] == ' ' || l[i] == '\t' || l[i] == ',')) ++i;
      if (i >= l.size()) break;
      size_t j = i;
      while (j < l.size() && l[j] != ' ' && l[j] != '\t' && l[j] != ',') ++j;
      int32_t v = 0;
      if (n == 3 || !BAparseInt32(l.substr(i, j - i), v) || v < 0 || v > 255) {
        error = "line " + std::to_string(lineNo) + ": not three values from 0 to 255";
        return false;
      }
      rgb[n++] = v;
      i = j;
    }
    if (n != 3) {
      error = "line " + std::to_string(lineNo) + ": not three values from 0 to 255";
      return false;
    }
    if (out.entries.size() >= static_cast<size_t>(kMaxEntries)) {
      error = "more than 65536 entries";
      return false;
    }
    out.entries.push_back({static_cast<uint8_t>(rgb[2]), static_cast<uint8_t>(rgb[1]), static_cast<uint8_t>(rgb[0]), 0});
  }
  return true;
}

// The caller must hold s.m. loaded is set before anything can fail, so a missing or unreadable ini
// file leaves an empty list that ensureLoaded does not try to load again.
void loadLocked(Store& s, const std::string& iniPath) {
  s.loaded = true;
  s.luts.clear();
  s.current = -1;
  s.iniPath = iniPath;
  sys::IniFile ini;
  if (iniPath.empty() || !ini.load(iniPath)) return;
  long long declared = ini.getInt("LUT", "Count", -1);
  for (int i = 1; i <= 4096; ++i) {
    std::string section = "LUT" + std::to_string(i);
    // With a Count of 0 or more, sections 1 to Count are visited, gaps included; otherwise the
    // first section without File ends the loop. Either way the loop stops after 4096 sections.
    if (declared >= 0 ? i > declared : !ini.get(section, "File")) break;
    std::string file = ini.getString(section, "File", "");
    std::string path = findTable(iniPath, file);
    auto lut = std::make_unique<CPseudoColorLut>();
    std::string error;
    if (path.empty()) {
      LGdiagnostic(LG_CONFIG, LG_LEVEL_ERROR, "CPseudoColorManager: %s: table \"%s\" not found\n",
                   section.c_str(), file.c_str());
      // A skipped table leaves no hole in the list: if LUT2 of three fails, LUT3 gets index 1.
      continue;
    }
    if (!CPseudoColorManager::ReadTableFile(path, *lut, &error)) {
      LGdiagnostic(LG_CONFIG, LG_LEVEL_ERROR, "CPseudoColorManager: %s: %s\n", path.c_str(), error.c_str());
      continue;
    }
    // Must follow ReadTableFile, which resets the whole table, name included.
    lut->name = ini.getString(section, "Name", file);
    s.luts.push_back(std::move(lut));
  }
  if (!s.luts.empty()) s.current = 0;
}

void ensureLoaded(Store& s) {
  if (s.loaded) return;
  std::string path;
  if (char* bin = BAgetBinFolder()) {
    std::string p = BAjoinPathString(bin, "lut.ini");
    std::free(bin);
    if (isRegularFile(p)) path = p;
  }
  if (path.empty()) path = BAfindDataFilePath("lut.ini");
  loadLocked(s, path);
}

}  // namespace

// Takes no lock, so loadLocked can call it while holding the store's mutex. out is reset first and
// is empty again after a failure, so no partly parsed table reaches the caller.
bool CPseudoColorManager::ReadTableFile(const std::string& path, CPseudoColorLut& out, std::string* error) {
  std::string bytes, err;
  out = CPseudoColorLut();
  if (!sys::readWholeFile(path, bytes, &err)) {
    if (error) *error = err;
    return false;
  }
  if (endsWithNoCase(path, ".val")) {
    if (!parseVal(bytes, out, err)) {
      out = CPseudoColorLut();
      if (error) *error = err;
      return false;
    }
  } else {
    if (bytes.empty() || bytes.size() % 3 != 0 || bytes.size() / 3 > static_cast<size_t>(kMaxEntries)) {
      if (error) *error = "a colour table holds 3 x n bytes (n from 1 to 65536)";
      return false;
    }
    size_t n = bytes.size() / 3;
    out.entries.resize(n);
    // With n = 2, entry 0 takes blue from byte 4, green from byte 2 and red from byte 0.
    for (size_t i = 0; i < n; ++i)
      out.entries[i] = {static_cast<uint8_t>(bytes[2 * n + i]), static_cast<uint8_t>(bytes[n + i]),
                        static_cast<uint8_t>(bytes[i]), 0};
  }
  if (out.entries.empty()) {
    if (error) *error = "no entries";
    return false;
  }
  out.count = static_cast<int32_t>(out.entries.size());
  return true;
}

int CPseudoColorManager::GetCount() {
  Store& s = store();
  std::lock_guard<std::mutex> g(s.m);
  ensureLoaded(s);
  return static_cast<int>(s.luts.size());
}

int CPseudoColorManager::GetCurrent() {
  Store& s = store();
  std::lock_guard<std::mutex> g(s.m);
  ensureLoaded(s);
  return s.current;
}

void CPseudoColorManager::SetCurrent(int index) {
  Store& s = store();
  std::lock_guard<std::mutex> g(s.m);
  ensureLoaded(s);
  if (index >= 0 && index < static_cast<int>(s.luts.size())) s.current = index;
}

const CPseudoColorLut* CPseudoColorManager::GetLut(int index) {
  Store& s = store();
  std::lock_guard<std::mutex> g(s.m);
  ensureLoaded(s);
  if (index < 0 || index >= static_cast<int>(s.luts.size())) return nullptr;
  return s.luts[static_cast<size_t>(index)].get();
}

// Leaves the locking to GetLut, because one thread must not lock a std::mutex twice.
std::string CPseudoColorManager::GetName(int index) {
  const CPseudoColorLut* l = GetLut(index);
  return l ? l->name : std::string();
}

// Clearing loaded makes the next query search for lut.ini afresh, so a file chosen with LoadFrom
// is not remembered.
void CPseudoColorManager::FreeAll() {
  Store& s = store();
  std::lock_guard<std::mutex> g(s.m);
  s.luts.clear();
  s.current = -1;
  s.loaded = false;
}

bool CPseudoColorManager::LoadFrom(const std::string& iniPath) {
  Store& s = store();
  std::lock_guard<std::mutex> g(s.m);
  loadLocked(s, iniPath);
  return isRegularFile(iniPath);
}

std::string CPseudoColorManager::GetIniPath() {
  Store& s = store();
  std::lock_guard<std::mutex> g(s.m);
  ensureLoaded(s);
  return s.iniPath;
}
