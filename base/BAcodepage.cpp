/*
 * Maps character set terms to iconv encoding names through one process-wide table guarded by a
 * mutex, and converts text with iconv. The table is read from codepages.xml on the first acquire
 * or lookup; that one attempt is remembered, even when it fails, until the last user releases or
 * reset is called. Helpers whose names end in Locked expect the caller to hold the mutex. The
 * conversion functions take iconv names directly and neither use nor load the table. Utf8ToAnsi
 * builds on them and by default picks its target from the locale's code page number.
 */
#include "BAcodepage.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "BAexpat.h"
#include "BApath.h"
#include "BAtext.h"
#include "LGlog.h"

namespace {

struct Service {
  std::mutex mutex;
  std::map<std::string, BAcodepageEntry> map;  // key: upper-case term
  // Set once a load has been tried. With loaded still false it means that the try failed, and
  // lookups then fail without reading the file again.
  bool attempted = false;
  bool loaded = false;
  int users = 0;
};

Service& service() {
  static Service s;
  return s;
}

std::string keyOf(std::string_view term) { return BAtoUpper(BAtrimView(term)); }

// Gathers the entries in its own map, so the service takes them over only after the whole file has
// parsed.
class MapReader : public BAexpat {
 public:
  std::map<std::string, BAcodepageEntry> map;
  bool bad = false;

 protected:
  void startElement(const char* name, const char** attributes) override {
    if (std::string_view(name) != "codepage") return;
    const char* term = BAfindAttribute("term", attributes);
    const char* encoding = BAfindAttribute("iconv", attributes);
    const char* windows = BAfindAttribute("windows", attributes);
    // The windows attribute is optional and becomes an empty name. An entry skipped here doesn't
    // stop the rest of the file from loading.
    if (!term || !encoding || !*encoding) {
      LGdiagnostic(LG_BASE, LG_LEVEL_WARNING, "BAcodepage: entry without term or iconv name ignored\n");
      return;
    }
    BAcodepageEntry e{std::string(BAtrimView(term)), encoding, windows ? windows : ""};
    map[keyOf(term)] = std::move(e);
  }
};

// Loads from a path into the service; the caller holds the mutex.
bool loadLocked(Service& s, const char* path) {
  // The old map goes first, so a null path or an unreadable file leaves the service empty and not
  // with stale entries.
  s.map.clear();
  s.loaded = false;
  if (!path) return false;
  MapReader reader;
  if (!reader.parsePath(path)) {
    LGdiagnostic(LG_BASE, LG_LEVEL_ERROR, "BAcodepage: cannot read %s: %s (line %ld)\n", path,
                 reader.errorText().c_str(), reader.errorLine());
    return false;
  }
  s.map = std::move(reader.map);
  s.loaded = true;
  return true;
}

void ensureLoadedLocked(Service& s) {
  if (s.attempted) return;
  // Marked before the search, so a missing file is logged once and not at each lookup.
  s.attempted = true;
  std::string path = BAfindDataFilePath("codepages.xml");
  if (path.empty()) {
    LGdiagnostic(LG_BASE, LG_LEVEL_ERROR, "BAcodepage: codepages.xml not found\n");
    return;
  }
  loadLocked(s, path.c_str());
}

const BAcodepageEntry* findLocked(Service& s, std::string_view term) {
  // The returned pointer leads into the map, so it is good only while the mutex is held; lookup
  // therefore copies the entry.
  auto it = s.map.find(keyOf(term));
  if (it != s.map.end()) return &it->second;
  // A multi-valued set: the last value that the map knows.
  std::vector<std::string_view> values;
  for (size_t pos = 0;;) {
    size_t sep = term.find('\\', pos);
    values.push_back(term.substr(pos, sep == std::string_view::npos ? std::string_view::npos : sep - pos));
    if (sep == std::string_view::npos) break;
    pos = sep + 1;
  }
  if (values.size() < 2) return nullptr;
  // With ISO 2022 IR 6\ISO 2022 IR 87 the IR 87 value is tried first, and IR 6 only if the map
  // lacks it.
  for (auto v = values.rbegin(); v != values.rend(); ++v) {
    std::string key = keyOf(*v);
    if (key.empty()) continue;
    auto found = s.map.find(key);
    if (found != s.map.end()) return &found->second;
  }
  return nullptr;
}

}  // namespace

void BAcodepage::acquire() {
  Service& s = service();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.users;
  ensureLoadedLocked(s);
}

void BAcodepage::release() {
  Service& s = service();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.users > 0 && --s.users == 0) {
    s.map.clear();
    s.loaded = false;
    s.attempted = false;
  }
}

bool BAcodepage::lookup(const char* term, BAcodepageEntry* entry) {
  if (!term) return false;
  Service& s = service();
  std::lock_guard<std::mutex> lock(s.mutex);
  ensureLoadedLocked(s);
  if (!s.loaded) return false;
  const BAcodepageEntry* e = findLocked(s, term);
  if (!e) return false;
  if (entry) *entry = *e;
  return true;
}

bool BAcodepage::loadFrom(const char* path) {
  Service& s = service();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Counts as the load attempt, so a later lookup doesn't replace this map with codepages.xml,
  // even when this load fails.
  s.attempted = true;
  return loadLocked(s, path);
}

void BAcodepage::reset() {
  Service& s = service();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.map.clear();
  s.loaded = false;
  s.attempted = false;
  s.users = 0;
}

size_t BAcodepage::count() {
  Service& s = service();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.map.size();
}

long BAcodepage::convert(const char* to, const char* from, const char* text, size_t* length, char* out,
                         size_t* outLength) {
  if (!to || !from || !length || !outLength || (!text && *length) || (!out && *outLength)) return -1;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
  char* in = const_cast<char*>(text);  // iconv does not write through its input
  char* o = out;
  // iconv moves the two lengths on itself, which is how the caller sees what was read and written,
  // also after a failure.
  size_t r = iconv(cd, &in, length, &o, outLength);
  // A stateful target needs its closing shift sequence, which must fit too.
  if (r != static_cast<size_t>(-1) && iconv(cd, nullptr, nullptr, &o, outLength) == static_cast<size_t>(-1))
    r = static_cast<size_t>(-1);
  iconv_close(cd);
  return r == static_cast<size_t>(-1) ? -1 : static_cast<long>(r);
}

bool BAcodepage::convert(const char* to, const char* from, std::string_view text, std::string& out) {
  out.clear();
  if (!to || !from) return false;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string buf(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  size_t used = 0;
  bool ok = true;
  // The loop has two phases: first the text, then a call without input that writes any closing
  // shift sequence.
  bool flushing = false;
  for (;;) {
    char* o = buf.data() + used;
    size_t outLeft = buf.size() - used;
    size_t r = flushing ? iconv(cd, nullptr, nullptr, &o, &outLeft) : iconv(cd, &in, &inLeft, &o, &outLeft);
    // Progress is kept as a byte count because the resize below may move the buffer and make a
    // pointer into it invalid.
    used = buf.size() - outLeft;
    if (r != static_cast<size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    // Only a full buffer is worth another round. Invalid or cut-off input ends the conversion, and
    // out stays empty.
    if (errno != E2BIG) {
      ok = false;
      break;
    }
    buf.resize(buf.size() * 2);
  }
  iconv_close(cd);
  if (!ok) return false;
  buf.resize(used);
  out = std::move(buf);
  return true;
}

int BAcodePageOfCodeset(const char* codeset) {
  if (!codeset) return 0;
  // Hyphens and underscores are dropped and letters raised, so ANSI_X3.4-1968 becomes
  // ANSIX3.41968, the form the table below uses.
  std::string n;
  for (const char* p = codeset; *p; ++p)
    if (*p != '-' && *p != '_') n += BAtoUpper(*p);
  struct Named {
    const char* name;
    int page;
  };
  static const Named named[] = {
      {"UTF8", 65001},     {"SHIFTJIS", 932},  {"SJIS", 932},    {"CP932", 932},          {"MS932", 932},
      {"WINDOWS31J", 932}, {"EUCJP", 20932},   {"GBK", 936},     {"CP936", 936},          {"GB2312", 936},
      {"EUCCN", 936},      {"GB18030", 54936}, {"EUCKR", 949},   {"CP949", 949},          {"UHC", 949},
      {"BIG5", 950},       {"BIG5HKSCS", 950}, {"CP950", 950},   {"ANSIX3.41968", 20127}, {"ASCII", 20127},
      {"USASCII", 20127},  {"KOI8R", 20866},   {"KOI8U", 21866}, {"TIS620", 874},         {"CP874", 874},
  };
  for (const Named& e : named)
    if (n == e.name) return e.page;
  int32_t v = 0;
  // ISO-8859-15 becomes ISO885915; the digits after the seven-character prefix give 15, and the
  // page is 28590 + 15 = 28605.
  if (n.rfind("ISO8859", 0) == 0 && BAparseInt32(std::string_view(n).substr(7), v) && v >= 1 && v <= 16)
    return 28590 + v;
  for (const char* prefix : {"WINDOWS", "CP"}) {
    size_t len = std::string_view(prefix).size();
    if (n.rfind(prefix, 0) == 0 && BAparseInt32(std::string_view(n).substr(len), v) && v >= 1250 && v <= 1258)
      return v;
  }
  return 0;
}

int BAlocaleCodePage() {
  static const int page = BAcodePageOfCodeset(nl_langinfo(CODESET));
  return page;
}

char* Utf8ToAnsi(const char* text) { return Utf8ToAnsi(text, BAlocaleCodePage()); }

char* Utf8ToAnsi(const char* text, int codePage) {
  if (!text) return nullptr;
  std::string out;
  // The same converter both ways checks the UTF-8 where the text stays as it is.
  const char* target = codePage == 932 ? "CP932//TRANSLIT" : "UTF-8";
  if (!BAcodepage::convert(target, "UTF-8", std::string_view(text), out)) return nullptr;
  // One byte more for the terminator. The non-throwing new turns a failed allocation here into a
  // null result.
  char* result = new (std::nothrow) char[out.size() + 1];
  if (!result) return nullptr;
  std::memcpy(result, out.data(), out.size());
  result[out.size()] = 0;
  return result;
}
