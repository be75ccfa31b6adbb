// Dictionary lookups, the private dictionaries, the VR and transfer-syntax tables, the UID
// dictionary and the site SOP class list.
#include "DCdictionary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "BAidTable.h"
#include "BApath.h"
#include "BAtext.h"
#include "DCstatus.h"

namespace {

// Packs a dictionary row's value limit and VR code into one word: the limit in the upper 16 bits,
// the VR code in the lower 16. For example, a limit of 3 with VR code 5 gives 0x00030005. The VR
// code has to fit in 16 bits, or it would spill into the limit.
constexpr uint32_t vm(int maxVm, int vr) {
  return (static_cast<uint32_t>(maxVm) << 16) | static_cast<uint32_t>(vr);
}
constexpr int N = DC_VM_UNBOUNDED;

// Kind 1: the maker's private dictionary.
const DCdictEntry kPrivate1[] = {
    {0x00190020, vm(1, DC_VR_LO), "Tavelin private identification code"},
    {0x00190040, vm(1, DC_VR_LO), "Tavelin private identification code"},
    {0x00192000, vm(3, DC_VR_DS), "PET/CT Calibration Offset"},
    {0x00192010, vm(1, DC_VR_UI), "PET/CT CT Map Series Instance UID"},
    {0x00192020, vm(1, DC_VR_UI), "PET/CT Scanogram Series Instance UID"},
    {0x00192030, vm(3, DC_VR_FL), "PET/CT Bed Layout Axial Definition"},
    {0x00192040, vm(N, DC_VR_US), "PET/CT Transmission Data Availability"},
    {0x00192050, vm(N, DC_VR_US), "PET/CT CT Map Data Availability"},
    {0x00194000, vm(1, DC_VR_LO), "Tavelin Datalist type"},
    {0x00194010, vm(1, DC_VR_LO), "Tavelin Datalist version"},
    {0x00194020, vm(10, DC_VR_LO), "Tavelin Datalist tag"},
    {0x00194030, vm(10, DC_VR_LO), "Tavelin Datalist tag value"},
    {0x00194040, vm(1, DC_VR_CS), "Tavelin Datalist format"},
    {0x00194050, vm(1, DC_VR_OB), "Tavelin Datalist data"},
    {0x00210052, vm(1, DC_VR_CS), "Jrv Tagged Image"},
    {0x21310001, vm(1, DC_VR_LO), "Destination IP Address"},
    {0x21310002, vm(1, DC_VR_UL), "Destination Port Number"},
    {0x21310003, vm(1, DC_VR_ST), "Configuration File"},
    {0x21310004, vm(1, DC_VR_ST), "Spooler Directory"},
    {0x21310005, vm(1, DC_VR_UL), "Spooler Status"},
    {0x21310010, vm(1, DC_VR_UL), "Printer State"},
    {0x21310011, vm(1, DC_VR_UL), "Printer Tested Flag"},
    {0x21310012, vm(1, DC_VR_LO), "User Defined Printer Name"},
    {0x21310020, vm(1, DC_VR_UL), "Supported DPI Resolution"},
    {0x21310021, vm(1, DC_VR_ST), "Supported Film Size IDs"},
    {0x21310022, vm(1, DC_VR_ST), "Supported Medium Types"},
    {0x21310023, vm(1, DC_VR_US), "Allow Job Control"},
    {0x21310024, vm(1, DC_VR_US), "Allow Grayscale Printing"},
    {0x21310025, vm(1, DC_VR_US), "Allow Color Printing"},
    {0x21310026, vm(1, DC_VR_US), "Include Owner ID"},
    {0x21310027, vm(1, DC_VR_US), "Use Secure Connection"},
    {0x40090000, vm(1, DC_VR_UL), "Interpretation Group Length"},
    {0x40091005, vm(1, DC_VR_UI), "DCMdata_JrvResultInstanceUID"},
    {0x40091010, vm(1, DC_VR_LO), "Jrv Interpretation Description"},
    {0x40091020, vm(10, DC_VR_LO), "Jrv Interpretation Keyword"},
    {0x40091030, vm(1, DC_VR_LO), "Jrv Interpretation Format"},
    {0x40091040, vm(1, DC_VR_UI), "Jrv Interpretation Text Instance UID"},
    {0x4009104F, vm(1, DC_VR_UL), "Jrv Interpretation Data Length"},
    {0x40091050, vm(1, DC_VR_OB), "Jrv Interpretation Data"},
};

// Kind 2. In this table, as in the other private ones, rows must stay in ascending tag order,
// because DCsearchDictionary bisects them; a row added out of place could make itself or its
// neighbours impossible to find.
const DCdictEntry kPrivate2[] = {
    {0x00090000, vm(1, DC_VR_UL), "Group Length"},
    {0x00090010, vm(1, DC_VR_LO), "HITACHI XRAY"},
    {0x00091020, vm(1, DC_VR_US), "HITACHI DR Best Gamma Curve"},
    {0x00091030, vm(N, DC_VR_OB), "HITACHI DR Gamma Curve"},
};

// Kind 3. A further private table also needs its own case in DCprivateDictionary, which is where a
// kind number is tied to its rows.
const DCdictEntry kPrivate3[] = {
    {0x70051013, vm(1, DC_VR_US), "Expert Plan No."},
    {0x70051061, vm(1, DC_VR_UI), "Synchronized Signal Information"},
};

// One VR: its text and the largest value size, with -1 where the table sets no limit.
struct VrRow {
  const char* name;
  int maxSize;
};
const VrRow kVrTable[DC_VR_COUNT] = {
    {"AE", 16},  {"AS", 4},   {"AT", 4},      {"CS", 16},  {"DA", 8},    {"DS", 16},  {"FD", 8},
    {"FL", 4},   {"IS", 12},  {"LO", 128},    {"LT", 20480}, {"XX", -1}, {"OB", -1},  {"OW", -1},
    {"OWOB", -1}, {"PN", 640}, {"SH", 32},    {"SL", 4},   {"SQ", -1},   {"SS", 2},   {"ST", 2048},
    {"TM", 16},  {"UI", 64},  {"UL", 4},      {"US", 2},   {"USSS", 2},  {"UN", -1},  {"DT", 26},
    {"RET", -1}, {"FLAG", -1}, {"UT", -1},    {"??", -1},  {"OF", -1},
    {"UC", -1},  {"UR", -1},  {"OD", -1},     {"OL", -1},  {"OV", -1},   {"SV", -1},  {"UV", -1},
};

// UIDs are matched as whole strings, so a syntax without a row, such as JPEG 2000
// (1.2.840.10008.1.2.4.90), is reported as DC_TS_NOT_LISTED. JPEG-LS lossless (…4.80) shares the
// lossless JPEG kind, while the private lossless syntax has a kind of its own.
const DCtransferSyntaxRow kSyntaxes[] = {
    {"1.2.840.10008.1.2", DC_TS_NATIVE},
    {"1.2.840.10008.1.2.1", DC_TS_NATIVE},
    {"1.2.840.10008.1.2.2", DC_TS_NATIVE},
    {"1.2.840.10008.1.2.4.50", DC_TS_JPEG_LOSSY},
    {"1.2.840.10008.1.2.4.51", DC_TS_JPEG_LOSSY},
    {"1.2.840.10008.1.2.4.52", DC_TS_JPEG_LOSSY},
    {"1.2.840.10008.1.2.4.53", DC_TS_JPEG_LOSSY},
    {"1.2.840.10008.1.2.4.54", DC_TS_JPEG_LOSSY},
    {"1.2.840.10008.1.2.4.55", DC_TS_JPEG_LOSSY},
    {"1.2.840.10008.1.2.4.56", DC_TS_JPEG_LOSSY},
    {"1.2.840.10008.1.2.4.57", DC_TS_JPEG_LOSSLESS},
    {"1.2.840.10008.1.2.4.58", DC_TS_JPEG_LOSSLESS},
    {"1.2.840.10008.1.2.4.59", DC_TS_JPEG_LOSSY},
    {"1.2.840.10008.1.2.4.60", DC_TS_JPEG_LOSSY},
    {"1.2.840.10008.1.2.4.61", DC_TS_JPEG_LOSSY},
    {"1.2.840.10008.1.2.4.62", DC_TS_JPEG_LOSSY},
    {"1.2.840.10008.1.2.4.63", DC_TS_JPEG_LOSSY},
    {"1.2.840.10008.1.2.4.64", DC_TS_JPEG_LOSSY},
    {"1.2.840.10008.1.2.4.65", DC_TS_JPEG_LOSSLESS},
    {"1.2.840.10008.1.2.4.66", DC_TS_JPEG_LOSSLESS},
    {"1.2.840.10008.1.2.4.70", DC_TS_JPEG_LOSSLESS},
    {"1.2.840.10008.1.2.5", DC_TS_RLE},
    {"1.2.999.7.41.1.4.1", DC_TS_JPEG_PRIVATE_LOSSLESS},
    {"1.2.840.10008.1.2.4.80", DC_TS_JPEG_LOSSLESS},
};

// The built-in image classes. A class missing here still counts as an image when the site list
// gives it the type IMAGE, see DCisImageStorage.
const char* const kImageStorage[] = {
    "1.2.840.10008.5.1.1.29", "1.2.840.10008.5.1.1.30",
    "1.2.840.10008.5.1.4.1.1.1", "1.2.840.10008.5.1.4.1.1.1.1", "1.2.840.10008.5.1.4.1.1.1.1.1",
    "1.2.840.10008.5.1.4.1.1.1.2", "1.2.840.10008.5.1.4.1.1.1.2.1", "1.2.840.10008.5.1.4.1.1.1.3",
    "1.2.840.10008.5.1.4.1.1.1.3.1", "1.2.840.10008.5.1.4.1.1.2", "1.2.840.10008.5.1.4.1.1.2.1",
    "1.2.840.10008.5.1.4.1.1.3", "1.2.840.10008.5.1.4.1.1.3.1", "1.2.840.10008.5.1.4.1.1.4",
    "1.2.840.10008.5.1.4.1.1.4.1", "1.2.840.10008.5.1.4.1.1.5", "1.2.840.10008.5.1.4.1.1.6",
    "1.2.840.10008.5.1.4.1.1.6.1", "1.2.840.10008.5.1.4.1.1.7", "1.2.840.10008.5.1.4.1.1.7.1",
    "1.2.840.10008.5.1.4.1.1.7.2", "1.2.840.10008.5.1.4.1.1.7.3", "1.2.840.10008.5.1.4.1.1.7.4",
    "1.2.840.10008.5.1.4.1.1.12.1", "1.2.840.10008.5.1.4.1.1.12.1.1", "1.2.840.10008.5.1.4.1.1.12.2",
    "1.2.840.10008.5.1.4.1.1.12.2.1", "1.2.840.10008.5.1.4.1.1.12.3", "1.2.840.10008.5.1.4.1.1.13.1.1",
    "1.2.840.10008.5.1.4.1.1.13.1.2", "1.2.840.10008.5.1.4.1.1.20", "1.2.840.10008.5.1.4.1.1.77.1",
    "1.2.840.10008.5.1.4.1.1.77.1.1", "1.2.840.10008.5.1.4.1.1.77.1.1.1",
    "1.2.840.10008.5.1.4.1.1.77.1.2", "1.2.840.10008.5.1.4.1.1.77.1.2.1",
    "1.2.840.10008.5.1.4.1.1.77.1.3", "1.2.840.10008.5.1.4.1.1.77.1.4",
    "1.2.840.10008.5.1.4.1.1.77.1.4.1", "1.2.840.10008.5.1.4.1.1.77.1.5.1",
    "1.2.840.10008.5.1.4.1.1.77.1.5.2", "1.2.840.10008.5.1.4.1.1.77.1.5.4",
    "1.2.840.10008.5.1.4.1.1.77.2", "1.2.840.10008.5.1.4.1.1.128", "1.2.840.10008.5.1.4.1.1.481.1",
    "1.2.392.200036.9125.1.1.2",
};

const char* const kWaveformStorage[] = {
    "1.2.840.10008.5.1.4.1.1.9",     "1.2.840.10008.5.1.4.1.1.9.1.1", "1.2.840.10008.5.1.4.1.1.9.1.2",
    "1.2.840.10008.5.1.4.1.1.9.1.3", "1.2.840.10008.5.1.4.1.1.9.2.1", "1.2.840.10008.5.1.4.1.1.9.3.1",
    "1.2.840.10008.5.1.4.1.1.9.4.1",
};

// Exact, case-sensitive comparison against each entry in turn; the lists need no order. A null UID
// is in no list.
bool inList(const char* uid, const char* const* list, size_t n) {
  if (!uid) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::strcmp(uid, list[i]) == 0) return true;
  return false;
}

// The built-in UIDs as a text-to-id table (sorted by the table on first use).
BAidTable* uidTable() {
  // Each id is the row's index in DCuidBuiltin and is stored beside its text. Sorting the entries
  // therefore leaves the ids intact, and DCuidNameById can index DCuidBuiltin with them directly.
  static BAidEntry* entries = [] {
    auto* e = new BAidEntry[static_cast<size_t>(DCuidBuiltinCount)];
    for (int i = 0; i < DCuidBuiltinCount; ++i) e[i] = BAidEntry{DCuidBuiltin[i].uid, i};
    return e;
  }();
  // Built once from the array above, which is never freed and so lasts as long as the table.
  static BAidTable table = BAidTableMake(entries, static_cast<size_t>(DCuidBuiltinCount));
  return &table;
}

// One line of the site file. The entry's position in g_site plus DC_FIRST_SITE_UID_ID is its id;
// kind is 0 for IMAGE, 1 for SR and 2 for any other type.
struct SiteClass {
  std::string uid, type, name;
  int kind;
};
// Guards g_site: lookups take it shared, while loading and clearing take it exclusively.
std::shared_mutex g_siteLock;
std::vector<SiteClass> g_site;

}  // namespace

// ---- Dictionaries ----

const DCdictEntry* DCunknownEntry() { return &DCstandardDictionary[DCstandardDictionaryCount - 1]; }

// An unknown kind gives null rows and a count of 0, which DCsearchDictionary accepts and answers
// with null. The count pointer may be null.
const DCdictEntry* DCprivateDictionary(int kind, int* count) {
  const DCdictEntry* rows = nullptr;
  int n = 0;
  switch (kind) {
    case 1: rows = kPrivate1; n = static_cast<int>(std::size(kPrivate1)); break;
    case 2: rows = kPrivate2; n = static_cast<int>(std::size(kPrivate2)); break;
    case 3: rows = kPrivate3; n = static_cast<int>(std::size(kPrivate3)); break;
    default: break;
  }
  if (count) *count = n;
  return rows;
}

// Binary search over inclusive bounds; rows must ascend by tag. Looking for 0x00091020 in the four
// kind 2 rows: the first middle is row 1 (0x00090010), which is lower, so lo becomes 2; the next
// middle is row 2, the match.
const DCdictEntry* DCsearchDictionary(const DCdictEntry* rows, int count, uint32_t tag) {
  if (!rows || count <= 0) return nullptr;
  int lo = 0, hi = count - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    if (rows[mid].tag == tag) return &rows[mid];
    if (rows[mid].tag < tag)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return nullptr;
}

const DCdictEntry* DCdictionaryEntry(uint32_t tag) {
  // The sentinel row is not a row of the standard.
  if (tag == 0xFFFFFFFFu) return nullptr;
  // The count is reduced by one to leave out the last row, the sentinel that DCunknownEntry
  // returns. An unknown tag thus gives null here, not the sentinel.
  return DCsearchDictionary(DCstandardDictionary, DCstandardDictionaryCount - 1, tag);
}

// An unknown tag gets the sentinel's name, so callers need not handle a missing entry themselves.
const char* DCtagName(uint32_t tag) {
  const DCdictEntry* e = DCdictionaryEntry(tag);
  return e ? e->name : DCunknownEntry()->name;
}

// ---- VR table ----

const char* DCvrName(int code) {
  // A code outside the table is named UN instead of giving null.
  if (code < 0 || code >= DC_VR_COUNT) return "UN";
  return kVrTable[code].name;
}

// Case-sensitive search; the index of the matching row is the code. Null or unknown text gives -1,
// which is outside the table and which DCvrName turns into UN.
int DCvrCode(const char* text) {
  if (!text) return -1;
  for (int i = 0; i < DC_VR_COUNT; ++i)
    if (std::strcmp(kVrTable[i].name, text) == 0) return i;
  return -1;
}

// The result -1 has two meanings: the code is out of range, or the VR has no limit in the table.
int DCvrMaxSize(int code) {
  if (code < 0 || code >= DC_VR_COUNT) return -1;
  return kVrTable[code].maxSize;
}

// ---- Transfer syntaxes ----

DCsyntaxKind DCtransferSyntaxKind(const char* uid) {
  if (!uid) return DC_TS_NOT_LISTED;
  for (const auto& row : kSyntaxes)
    if (std::strcmp(row.uid, uid) == 0) return row.kind;
  return DC_TS_NOT_LISTED;
}

// The private lossless syntax counts as lossless JPEG here although it has a separate kind;
// callers that must tell them apart use DCtransferSyntaxKind.
int DCisLosslessJpegSyntax(const char* uid) {
  DCsyntaxKind k = DCtransferSyntaxKind(uid);
  return k == DC_TS_JPEG_LOSSLESS || k == DC_TS_JPEG_PRIVATE_LOSSLESS;
}

int DCisRleSyntax(const char* uid) { return DCtransferSyntaxKind(uid) == DC_TS_RLE; }

const DCtransferSyntaxRow* DCtransferSyntaxTable(int* count) {
  if (count) *count = static_cast<int>(std::size(kSyntaxes));
  return kSyntaxes;
}

// ---- Site SOP classes ----

int DCloadSopClassesFrom(const char* path) {
  // Both early returns leave the site list already in memory unchanged.
  if (!path) return DC_SOPCLASSES_MISSING;
  FILE* f = std::fopen(path, "rb");
  if (!f) return DC_SOPCLASSES_UNREADABLE;
  std::vector<SiteClass> list;
  std::string line;
  bool tooLong = false;
  // Parses the collected line as UID, tab, type, tab, name. "1.2.3<tab>IMAGE<tab>My class" gives
  // UID 1.2.3, kind 0 and the name "My class". Empty lines, lines starting with # and lines
  // without a tab add nothing.
  auto takeLine = [&]() {
    if (!tooLong) {
      std::string_view v = BAtrimView(line);
      if (!v.empty() && v.front() != '#') {
        size_t tab1 = v.find('\t');
        if (tab1 != std::string_view::npos) {
          std::string_view uid = BAtrimView(v.substr(0, tab1));
          std::string_view rest = v.substr(tab1 + 1);
          size_t tab2 = rest.find('\t');
          // Without a second tab, tab2 is npos and substr takes the whole rest as the type; the
          // name is then left empty.
          std::string_view type = BAtrimView(rest.substr(0, tab2));
          std::string_view name =
              tab2 == std::string_view::npos ? std::string_view() : BAtrimView(rest.substr(tab2 + 1));
          // A UID that does not fit would become another UID: such a line is skipped.
          if (!uid.empty() && uid.size() <= 63) {
            SiteClass c;
            c.uid = uid;
            // Type and name are shortened to 31 and 511 characters, unlike the UID, whose excess
            // length drops the line.
            c.type = type.substr(0, 31);
            c.name = name.substr(0, 511);
            // The comparison is exact, so "image" in small letters or an empty type ends up as
            // kind 2.
            c.kind = c.type == "IMAGE" ? 0 : c.type == "SR" ? 1 : 2;
            list.push_back(std::move(c));
          }
        }
      }
    }
    // Reset for skipped lines as well; otherwise one overlong line would cause every later line to
    // be dropped.
    line.clear();
    tooLong = false;
  };
  // An int, so that EOF stays distinct from a data byte of 0xFF.
  int ch;
  while ((ch = std::fgetc(f)) != EOF) {
    if (ch == '\n') {
      takeLine();
      continue;
    }
    // A line of exactly 1023 bytes is kept. The 1024th byte marks it as too long, and the
    // remaining bytes are discarded up to the newline.
    if (line.size() >= 1023) {
      tooLong = true;  // longer than a line may be: skipped whole
      continue;
    }
    line.push_back(static_cast<char>(ch));
  }
  // The last line may end at the end of the file without a newline.
  if (!line.empty()) takeLine();
  std::fclose(f);
  // The file is parsed into a local list first, so the lock is held only for the exchange and
  // lookups see either the old list or the complete new one. Site ids are positions, so a reload
  // can give them to other classes.
  std::unique_lock lock(g_siteLock);
  g_site = std::move(list);
  return DC_OK;
}

int DCloadSopClasses() {
  char* path = BAfindDataFile("sopclasses.ini");
  if (!path) return DC_SOPCLASSES_MISSING;
  int st = DCloadSopClassesFrom(path);
  // The path found by BAfindDataFile is owned here and released with free once the file has been
  // read.
  std::free(path);
  return st;
}

void DCfreeSopClasses() {
  std::unique_lock lock(g_siteLock);
  g_site.clear();
  g_site.shrink_to_fit();
}

int DCsiteSopClassCount() {
  std::shared_lock lock(g_siteLock);
  return static_cast<int>(g_site.size());
}

// Returns -1 for an id outside the site range, which includes ids of built-in UIDs.
int DCsiteSopClassKind(int id) {
  std::shared_lock lock(g_siteLock);
  int i = id - DC_FIRST_SITE_UID_ID;
  if (i < 0 || i >= static_cast<int>(g_site.size())) return -1;
  return g_site[static_cast<size_t>(i)].kind;
}

// The text belongs to the list entry and must not be freed by the caller; loading or clearing the
// list ends its life.
const char* DCsiteSopClassType(int id) {
  std::shared_lock lock(g_siteLock);
  int i = id - DC_FIRST_SITE_UID_ID;
  if (i < 0 || i >= static_cast<int>(g_site.size())) return nullptr;
  return g_site[static_cast<size_t>(i)].type.c_str();
}

// ---- UID dictionary ----

int DCuidIdOf(const char* uid) {
  if (!uid) return 0;
  {
    // Site entries are searched first, so a site line for a built-in UID replaces its id and name.
    // The lock covers only this block; the built-in table does not need it.
    std::shared_lock lock(g_siteLock);
    for (size_t i = 0; i < g_site.size(); ++i)
      if (g_site[i].uid == uid) return DC_FIRST_SITE_UID_ID + static_cast<int>(i);
  }
  int32_t id = BAidTableFindId(uidTable(), uid);
  // No match and a match on row 0 both give 0, the id whose name serves as the fallback in
  // DCuidNameById.
  return id > 0 ? id : 0;
}

// Built-in ids are tested before site ids. An id in neither range, negative ones included, gets
// the name of built-in row 0.
const char* DCuidNameById(int id) {
  if (id >= 0 && id < DCuidBuiltinCount) return DCuidBuiltin[id].name;
  std::shared_lock lock(g_siteLock);
  int i = id - DC_FIRST_SITE_UID_ID;
  if (i >= 0 && i < static_cast<int>(g_site.size())) return g_site[static_cast<size_t>(i)].name.c_str();
  return DCuidBuiltin[0].name;
}

const char* DCuidNameOf(const char* uid) { return DCuidNameById(DCuidIdOf(uid)); }

// The built-in list is asked first, so a site line with another type cannot turn a listed image
// class into a non-image. Site classes qualify only with kind 0.
int DCisImageStorage(const char* uid) {
  if (!uid) return 0;
  if (inList(uid, kImageStorage, std::size(kImageStorage))) return 1;
  int id = DCuidIdOf(uid);
  return id >= DC_FIRST_SITE_UID_ID && DCsiteSopClassKind(id) == 0 ? 1 : 0;
}

// Only the built-in list counts here; the site list has no waveform type.
int DCisWaveformStorage(const char* uid) {
  return inList(uid, kWaveformStorage, std::size(kWaveformStorage)) ? 1 : 0;
}

// Needs two readable bytes, with no terminator required. Anything but two capital letters is
// refused before the table is searched. The XX row is in the table but is not accepted as a VR
// read from data, so it gives -1 like an unknown pair.
int DCvrFromChars(const unsigned char* c) {
  if (c[0] < 'A' || c[0] > 'Z' || c[1] < 'A' || c[1] > 'Z') return -1;
  char text[3] = {static_cast<char>(c[0]), static_cast<char>(c[1]), 0};
  int code = DCvrCode(text);
  return code == DC_VR_XX ? -1 : code;
}

// In explicit VR encoding these VRs have two reserved bytes and a 32-bit length after the VR, the
// others a 16-bit length. A VR in the wrong group would shift the reading of everything after it.
// Codes outside the table, such as -1, count as short.
bool DCvrHasLongLength(int vr) {
  switch (vr) {
    case DC_VR_OB: case DC_VR_OW: case DC_VR_OF: case DC_VR_SQ: case DC_VR_UN: case DC_VR_UT:
    case DC_VR_UC: case DC_VR_UR: case DC_VR_OD: case DC_VR_OL: case DC_VR_OV: case DC_VR_SV: case DC_VR_UV:
      return true;
    default:
      return false;
  }
}

// AT is left out because its values are binary tag numbers, and UN because its content is not
// known to be text. Codes outside the table give false.
bool DCvrIsText(int vr) {
  switch (vr) {
    case DC_VR_AE: case DC_VR_AS: case DC_VR_CS: case DC_VR_DS: case DC_VR_IS: case DC_VR_LO: case DC_VR_LT:
    case DC_VR_PN: case DC_VR_SH: case DC_VR_ST: case DC_VR_UI: case DC_VR_UT: case DC_VR_DA: case DC_VR_TM:
    case DC_VR_DT: case DC_VR_UC: case DC_VR_UR:
      return true;
    default:
      return false;
  }
}
