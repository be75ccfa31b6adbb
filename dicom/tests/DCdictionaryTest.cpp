// The tag dictionaries, VR table, transfer-syntax table, UID dictionary and site SOP classes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <glob.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DClib.h"
#include "tools/testing/QnzvTest.h"

namespace {

// Checks the library's tables of tags, VRs, transfer syntaxes and UIDs against fixed values, and
// the standard tags also against DCMTK's text dictionary. loadReference parses that file into
// RefEntry rows, findReference picks the row for a tag, and sameVr bridges the two sets of VR
// codes. The last two tests load a site list of SOP classes that is shared by the whole process
// and searched before the built-in UIDs, so they free it when done.
struct RefEntry {
  uint32_t g0, g1, e0, e1;
  int parity;  // 0 even groups only, 1 odd only, 2 both
  std::string vr;
  int maxVm;
};

// Takes the text after the last dash as the upper bound: "1-3" gives 3, "2-2n" ends in n and is
// unbounded, and a plain "1" gives 1.
int maxVmOf(const std::string& vm) {
  std::string top = vm.substr(vm.rfind('-') == std::string::npos ? 0 : vm.rfind('-') + 1);
  if (!top.empty() && top.back() == 'n') return DC_VM_UNBOUNDED;
  return std::atoi(top.c_str());
}

// The reference data dictionary installed as text by the dcmtk package.
std::string referenceDictionaryPath() {
  glob_t g{};
  std::string found;
  // The wildcard absorbs whatever follows libdcmtk in the folder name, and the first match is
  // used. The path stays empty when there is none, which the caller tests for.
  if (glob("/usr/share/libdcmtk*/dicom.dic", 0, nullptr, &g) == 0 && g.gl_pathc > 0) found = g.gl_pathv[0];
  globfree(&g);
  return found;
}

// Reads one hexadecimal number or a range. "0010" sets both ends to 0x10, "6000-60FF" covers even
// numbers, "0009-o-FFFF" odd ones, and "0000-u-FFFF" both.
bool parseRange(const std::string& s, uint32_t& lo, uint32_t& hi, int& parity) {
  parity = 0;
  size_t dash = s.find('-');
  if (dash == std::string::npos) {
    lo = hi = static_cast<uint32_t>(std::stoul(s, nullptr, 16));
    parity = 2;
    return true;
  }
  std::string a = s.substr(0, dash), rest = s.substr(dash + 1);
  // The comma operator puts both assignments under the if. The two-character mark is cut off so
  // that rest begins with the upper bound.
  if (rest.rfind("o-", 0) == 0) parity = 1, rest = rest.substr(2);
  else if (rest.rfind("u-", 0) == 0) parity = 2, rest = rest.substr(2);
  lo = static_cast<uint32_t>(std::stoul(a, nullptr, 16));
  hi = static_cast<uint32_t>(std::stoul(rest, nullptr, 16));
  return true;
}

std::vector<RefEntry> loadReference(const std::string& path) {
  std::vector<RefEntry> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Lines that do not open with a parenthesis, such as comments, hold no tag.
    if (line.empty() || line[0] != '(') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, '\t')) f.push_back(field);
    // The fourth column is read below, so shorter lines have to be dropped here.
    if (f.size() < 4) continue;
    std::string tag = f[0].substr(1, f[0].size() - 2);
    size_t comma = tag.find(',');
    RefEntry r{};
    int p1, p2;
    parseRange(tag.substr(0, comma), r.g0, r.g1, p1);
    parseRange(tag.substr(comma + 1), r.e0, r.e1, p2);
    // Parity matters just for a range of groups; a single group has to match whatever its parity.
    // The parity of the element range, p2, is not used.
    r.parity = r.g0 == r.g1 ? 2 : p1;
    r.vr = f[1];
    r.maxVm = maxVmOf(f[3]);
    out.push_back(r);
  }
  return out;
}

// A row for exactly this tag wins at once. A range is remembered only as a fallback, and the first
// one in file order is kept.
const RefEntry* findReference(const std::vector<RefEntry>& ref, uint32_t tag) {
  uint32_t g = tag >> 16, e = tag & 0xFFFF;
  const RefEntry* best = nullptr;
  for (const auto& r : ref) {
    if (g < r.g0 || g > r.g1 || e < r.e0 || e > r.e1) continue;
    if (r.parity == 0 && (g & 1)) continue;
    if (r.parity == 1 && !(g & 1)) continue;
    bool exact = r.g0 == r.g1 && r.e0 == r.e1;
    if (exact) return &r;
    if (!best) best = &r;
  }
  return best;
}

// The reference writes the ambiguous VRs with its own lower-case codes.
bool sameVr(int ours, const std::string& theirs) {
  // Plain VRs match by name. The cases below cover the table's combined codes, whose names the
  // reference does not use, and UL where the reference writes "up".
  std::string name = DCvrName(ours);
  if (name == theirs) return true;
  if (ours == DC_VR_OWOB) return theirs == "ox" || theirs == "px";
  if (ours == DC_VR_USSS) return theirs == "xs" || theirs == "lt";
  if (ours == DC_VR_FLAG) return theirs == "na";
  if (ours == DC_VR_UL) return theirs == "up";  // offsets of directory records
  return false;
}

}  // namespace

TEST(DCdictionary, StandardRowsAgreeWithTheReferenceDictionary) {
  std::string path = referenceDictionaryPath();
  QNZV_REQUIRE(!path.empty(), "reference data dictionary not installed");
  std::vector<RefEntry> ref = loadReference(path);
  // A floor on the row count makes a misread file fail here instead of passing with nothing to
  // compare.
  ASSERT_GT(ref.size(), 4000u);

  // The table's own row in the odd group 7FE1 sits where the reference sees a private creator (LO).
  const std::set<uint32_t> expectedVrDifferences = {0x7FE10010};
  int compared = 0;
  std::vector<std::string> problems;
  // The last row is the sentinel for unknown tags and has no counterpart in the reference.
  for (int i = 0; i < DCstandardDictionaryCount - 1; ++i) {
    const DCdictEntry& row = DCstandardDictionary[i];
    const RefEntry* r = findReference(ref, row.tag);
    // Tags absent from the reference are passed over, so rows of the library's own do not count as
    // differences.
    if (!r) continue;
    ++compared;
    char tag[16];
    std::snprintf(tag, sizeof tag, "(%04X,%04X)", row.tag >> 16, row.tag & 0xFFFF);
    // The exception excuses the VR alone; the multiplicity of that row is still compared.
    if (!sameVr(DCentryVr(&row), r->vr) && !expectedVrDifferences.count(row.tag))
      problems.push_back(std::string(tag) + " VR " + DCvrName(DCentryVr(&row)) + " vs " + r->vr);
    if (DCentryMaxVm(&row) != r->maxVm)
      problems.push_back(std::string(tag) + " VM " + std::to_string(DCentryMaxVm(&row)) + " vs " +
                         std::to_string(r->maxVm));
  }
  EXPECT_GT(compared, 4000);
  // Differences are gathered first and reported together, so one run shows them all.
  for (const auto& p : problems) ADD_FAILURE() << p;
}

TEST(DCdictionary, RowsAreSortedAndEndWithTheSentinel) {
  // Strictly rising tags also rule out duplicates.
  for (int i = 1; i < DCstandardDictionaryCount; ++i)
    ASSERT_LT(DCstandardDictionary[i - 1].tag, DCstandardDictionary[i].tag) << i;
  const DCdictEntry* last = &DCstandardDictionary[DCstandardDictionaryCount - 1];
  // The sentinel is compared by address: an unknown element points to this very row, so callers
  // can test for it by identity.
  EXPECT_EQ(last, DCunknownEntry());
  EXPECT_EQ(last->tag, 0xFFFFFFFFu);
  EXPECT_EQ(DCentryVr(last), DC_VR_UN);
  EXPECT_EQ(DCentryMaxVm(last), 65535);
  EXPECT_STREQ(last->name, "Unknown Tag.");
  for (int kind = 1; kind <= 3; ++kind) {
    int n = 0;
    const DCdictEntry* rows = DCprivateDictionary(kind, &n);
    ASSERT_TRUE(rows);
    for (int i = 1; i < n; ++i) EXPECT_LT(rows[i - 1].tag, rows[i].tag) << kind << " " << i;
  }
  int n1, n2, n3;
  DCprivateDictionary(1, &n1), DCprivateDictionary(2, &n2), DCprivateDictionary(3, &n3);
  // Exact counts mean that a row added to or removed from a private dictionary has to be reflected
  // here.
  EXPECT_EQ(n1, 39);
  EXPECT_EQ(n2, 4);
  EXPECT_EQ(n3, 2);
}

TEST(DCdictionary, NamesFollowTheTableConventions) {
  struct Case {
    uint32_t tag;
    int vr;
    int vm;
    const char* name;
  } cases[] = {
      {0x00100010, DC_VR_PN, 1, "Patient Name"},
      {0x00020000, DC_VR_UL, 1, "Meta Element Group Length"},
      {0x7FE00000, DC_VR_UL, 1, "Pixel Data Group Length"},
      {0x7FE00010, DC_VR_OWOB, 1, "Pixel Data"},
      {0xFFFEE000, DC_VR_FLAG, 1, "Item"},
      {0xFFFEE00D, DC_VR_FLAG, 1, "Item Delimitation Item"},
      {0xFFFEE0DD, DC_VR_FLAG, 1, "Sequence Delimitation Item"},
      {0x00080016, DC_VR_UI, 1, "SOP Class UID"},
      {0x00080008, DC_VR_CS, DC_VM_UNBOUNDED, "Image Type"},
      {0x00280106, DC_VR_USSS, 1, "Smallest Image Pixel Value"},
      {0x00283002, DC_VR_USSS, 3, "LUT Descriptor"},
      {0x00283006, DC_VR_USSS, DC_VM_UNBOUNDED, "LUT Data"},
      {0x00080040, DC_VR_US, 1, "Data Set Type (RET)"},
      {0x601E3000, DC_VR_OWOB, 1, "Overlay Data"},
      {0x60020010, DC_VR_US, 1, "Overlay Rows"},
      {0x50003000, DC_VR_OWOB, 1, "Curve Data (RET)"},
      {0x70000004, DC_VR_ST, 1, "0xx0004_ DLX_ ANNOT_01"},
      {0x70000005, DC_VR_IS, 2, "0xx0005_ DLX_ ANNOT_01"},
      {0x70000007, DC_VR_IS, 2, "0xx0007_ DLX_ ANNOT_01"},
      {0x7FE10010, DC_VR_OWOB, 1, "0x7 FE10010_ SPI_ P"},
  };
  for (const auto& c : cases) {
    const DCdictEntry* e = DCdictionaryEntry(c.tag);
    ASSERT_TRUE(e) << std::hex << c.tag;
    EXPECT_EQ(DCentryVr(e), c.vr) << std::hex << c.tag;
    EXPECT_EQ(DCentryMaxVm(e), c.vm) << std::hex << c.tag;
    EXPECT_STREQ(e->name, c.name);
  }
  // Overlays are written out for the sixteen even groups only; curves for 5000 only.
  EXPECT_TRUE(DCdictionaryEntry(0x601E0010));
  // The sixteen groups run from 6000 to 601E in steps of 2, so 6020 is the first one outside.
  EXPECT_FALSE(DCdictionaryEntry(0x60200010));
  EXPECT_FALSE(DCdictionaryEntry(0x50020010));
  // The sentinel's own tag is not found by lookup, although the row exists. DCtagName falls back
  // to its name instead of returning null.
  EXPECT_FALSE(DCdictionaryEntry(0xFFFFFFFF));
  EXPECT_STREQ(DCtagName(0x00100020), "Patient ID");
  EXPECT_STREQ(DCtagName(0x00111234), "Unknown Tag.");
}

TEST(DCdictionary, ElementLookupByGroupKind) {
  DCcontext* ctx = nullptr;
  ASSERT_EQ(DCnewContext(&ctx), DC_OK);
  // Even group: the standard dictionary.
  DCelement* e = DCnewElement(ctx, 0x0010, 0x0010);
  EXPECT_EQ(e->vr, DC_VR_PN);
  EXPECT_STREQ(DCelementName(e), "Patient Name");
  EXPECT_EQ(DCfindDictionaryEntry(e), DC_OK);

  // Odd groups: no private dictionary gives the sentinel and 25.
  DCelement* p = DCnewElement(ctx, 0x0019, 0x4000);
  EXPECT_EQ(p->entry, DCunknownEntry());
  EXPECT_EQ(p->vr, DC_VR_UN);
  EXPECT_EQ(DCfindDictionaryEntry(p), DC_TAG_ABSENT);

  struct Case {
    int kind;
    uint32_t group, element;
    int vr;
    const char* name;
  } cases[] = {
      {1, 0x0019, 0x4000, DC_VR_LO, "Tavelin Datalist type"},
      {1, 0x4009, 0x1050, DC_VR_OB, "Jrv Interpretation Data"},
      {2, 0x0009, 0x1030, DC_VR_OB, "HITACHI DR Gamma Curve"},
      {3, 0x7005, 0x1061, DC_VR_UI, "Synchronized Signal Information"},
  };
  for (const auto& c : cases) {
    // The kind is set on the context before the element is created, because creation is when the
    // dictionary is consulted and the VR fixed.
    DCsetPrivateDictionary(ctx, c.kind);
    DCelement* x = DCnewElement(ctx, c.group, c.element);
    EXPECT_EQ(x->vr, c.vr) << c.name;
    EXPECT_STREQ(DCelementName(x), c.name);
    EXPECT_EQ(DCfindDictionaryEntry(x), DC_OK);
  }
  // A tag of kind 1 is unknown to kind 2.
  DCsetPrivateDictionary(ctx, 2);
  EXPECT_EQ(DCnewElement(ctx, 0x0019, 0x4000)->entry, DCunknownEntry());

  // An unknown even tag keeps the sentinel; the element is still created.
  DCelement* u = DCnewElement(ctx, 0x0008, 0xFFF0);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->entry, DCunknownEntry());
  EXPECT_EQ(DCfindDictionaryEntry(u), DC_TAG_ABSENT);
  DCdeleteContext(&ctx);
}

TEST(DCdictionary, VrTable) {
  EXPECT_EQ(DCvrCode("OW"), 13);
  EXPECT_EQ(DCvrCode("AE"), 0);
  EXPECT_EQ(DCvrCode("OF"), 32);
  EXPECT_EQ(DCvrCode("QQ"), -1);
  EXPECT_EQ(DCvrCode(nullptr), -1);
  // Codes outside the table, too high or negative, fall back to "UN" instead of reading past its
  // ends.
  EXPECT_STREQ(DCvrName(40), "UN");
  EXPECT_STREQ(DCvrName(-1), "UN");
  EXPECT_STREQ(DCvrName(14), "OWOB");
  EXPECT_STREQ(DCvrName(29), "FLAG");
  EXPECT_EQ(DCvrMaxSize(DC_VR_PN), 640);
  EXPECT_EQ(DCvrMaxSize(DC_VR_LT), 20480);
  EXPECT_EQ(DCvrMaxSize(DC_VR_OB), -1);
  EXPECT_EQ(DCvrMaxSize(33), -1);
  // The round trip shows that names are unique, the combined codes such as OWOB included.
  for (int code = 0; code < DC_VR_COUNT; ++code) EXPECT_EQ(DCvrCode(DCvrName(code)), code);
}

TEST(DCdictionary, TransferSyntaxKindOverTheTable) {
  int n = 0;
  const DCtransferSyntaxRow* rows = DCtransferSyntaxTable(&n);
  ASSERT_EQ(n, 24);
  // 0 stands for uncompressed, 1 for lossy JPEG, 2 for lossless JPEG, 3 for the private lossless
  // syntax and 4 for RLE. A UID outside the table, or null, gives 5.
  const std::map<std::string, int> expected = {
      {"1.2.840.10008.1.2", 0},      {"1.2.840.10008.1.2.1", 0},    {"1.2.840.10008.1.2.2", 0},
      {"1.2.840.10008.1.2.4.50", 1}, {"1.2.840.10008.1.2.4.51", 1}, {"1.2.840.10008.1.2.4.52", 1},
      {"1.2.840.10008.1.2.4.53", 1}, {"1.2.840.10008.1.2.4.54", 1}, {"1.2.840.10008.1.2.4.55", 1},
      {"1.2.840.10008.1.2.4.56", 1}, {"1.2.840.10008.1.2.4.57", 2}, {"1.2.840.10008.1.2.4.58", 2},
      {"1.2.840.10008.1.2.4.59", 1}, {"1.2.840.10008.1.2.4.60", 1}, {"1.2.840.10008.1.2.4.61", 1},
      {"1.2.840.10008.1.2.4.62", 1}, {"1.2.840.10008.1.2.4.63", 1}, {"1.2.840.10008.1.2.4.64", 1},
      {"1.2.840.10008.1.2.4.65", 2}, {"1.2.840.10008.1.2.4.66", 2}, {"1.2.840.10008.1.2.4.70", 2},
      {"1.2.840.10008.1.2.5", 4},    {"1.2.999.7.41.1.4.1", 3},     {"1.2.840.10008.1.2.4.80", 2},
  };
  for (int i = 0; i < n; ++i) {
    // Asserted first, because at() would throw on a UID the map lacks.
    ASSERT_TRUE(expected.count(rows[i].uid)) << rows[i].uid;
    EXPECT_EQ(DCtransferSyntaxKind(rows[i].uid), expected.at(rows[i].uid)) << rows[i].uid;
    int kind = expected.at(rows[i].uid);
    // Kinds 2 and 3 both count as lossless JPEG, so the private syntax is treated like the
    // standard ones.
    EXPECT_EQ(DCisLosslessJpegSyntax(rows[i].uid), kind == 2 || kind == 3) << rows[i].uid;
    EXPECT_EQ(DCisRleSyntax(rows[i].uid), kind == 4) << rows[i].uid;
    // Every syntax of the table is also in the UID dictionary.
    EXPECT_GT(DCuidIdOf(rows[i].uid), 0) << rows[i].uid;
  }
  EXPECT_EQ(DCtransferSyntaxKind("1.2.840.10008.1.2.4.90"), 5);
  EXPECT_EQ(DCtransferSyntaxKind("1.2.840.10008.1.2.1.99"), 5);
  EXPECT_EQ(DCtransferSyntaxKind(nullptr), 5);
  // This text is a prefix of many rows, so a kind of 5 shows that whole UIDs are compared.
  EXPECT_EQ(DCtransferSyntaxKind("1.2.840.10008.1.2.4"), 5);
}

TEST(DCdictionary, UidDictionary) {
  ASSERT_EQ(DCuidBuiltinCount, 170);
  EXPECT_STREQ(DCuidNameOf("1.2.840.10008.5.1.4.1.1.2"), "CT Image Storage");
  EXPECT_STREQ(DCuidNameOf("1.2.840.10008.1.2"), "Implicit VR Little Endian");
  EXPECT_STREQ(DCuidNameOf("1.2.840.10008.5.1.4.1.1.9"), "Standalone Curve Storage (Retired)");
  EXPECT_STREQ(DCuidNameOf("1.2.3.4"), "<<UNKNOWN>>");
  EXPECT_STREQ(DCuidNameOf(nullptr), "<<UNKNOWN>>");
  // The ids run from 0 to 169, so 170 is the first one past the table. Both it and a negative id
  // give the unknown name.
  EXPECT_STREQ(DCuidNameById(170), "<<UNKNOWN>>");
  EXPECT_STREQ(DCuidNameById(-3), "<<UNKNOWN>>");
  EXPECT_EQ(DCuidIdOf("1.2.840.10008.1.1"), 1);
  EXPECT_EQ(DCuidIdOf("1.2.840.10008.5.1.4.1.1.1"), 33);
  EXPECT_EQ(DCuidIdOf("1.2.840.10008.5.1.4.1.1.481.9"), 114);
  EXPECT_EQ(DCuidIdOf("1.2.840.10008.1.2"), 139);
  EXPECT_EQ(DCuidIdOf("1.2.840.10008.1.2.5"), 160);
  EXPECT_EQ(DCuidIdOf("1.2.999.7.41.1.5.1"), 161);
  EXPECT_STREQ(DCuidNameById(162), "JRV JPEG Lossless 16Bits Private Transfer Syntax");
  EXPECT_EQ(DCuidIdOf("1.2.840.10008.1.2.4.91"), 167);
  EXPECT_STREQ(DCuidNameById(169), "Fuji Private Computed Radiography Image Storage");
  EXPECT_EQ(DCuidIdOf("<<UNKNOWN>>"), 0);
  EXPECT_EQ(DCuidIdOf(""), 0);
  // Every built-in row is found by its own text.
  for (int id = 1; id < DCuidBuiltinCount; ++id) EXPECT_EQ(DCuidIdOf(DCuidBuiltin[id].uid), id);

  EXPECT_EQ(DCisImageStorage("1.2.840.10008.5.1.4.1.1.2"), 1);
  EXPECT_EQ(DCisImageStorage("1.2.392.200036.9125.1.1.2"), 1);
  EXPECT_EQ(DCisImageStorage("1.2.840.10008.5.1.4.1.1.88.11"), 0);
  EXPECT_EQ(DCisImageStorage(nullptr), 0);
  EXPECT_EQ(DCisWaveformStorage("1.2.840.10008.5.1.4.1.1.9.1.1"), 1);
  EXPECT_EQ(DCisWaveformStorage("1.2.840.10008.5.1.4.1.1.2"), 0);
}

TEST(DCdictionary, SiteSopClassesFromTheIniFile) {
  qnzvtest::TempDir dir;
  qnzvtest::writeFile(dir / "sopclasses.ini",
                      "# site classes\r\n"
                      "\n"
                      "   \t  \n"
                      "  1.2.3.4.1\tIMAGE\tSite Image Storage  \r\n"
                      "1.2.3.4.2\tSR\tSite Report\n"
                      "1.2.3.4.3\timage\tLower Case Type\n"
                      "no tab on this line\n"
                      "1.2.3.4.4\tOTHER\n"
                      "   # indented comment\n"
                      "1.2.840.10008.5.1.4.1.1.2\tOTHER\tOverridden CT\n"
                      "1.2.3.4.5\tIMAGE\tLast line without newline");
  // Of the eleven lines six are kept. The two comments, the empty line, the line of blanks and the
  // line without a tab are dropped.
  ASSERT_EQ(DCloadSopClassesFrom((dir / "sopclasses.ini").c_str()), DC_OK);
  EXPECT_EQ(DCsiteSopClassCount(), 6);
  // Site ids start at 171, one beyond the built-in count of 170, so 170 itself stays unknown.
  EXPECT_EQ(DCuidIdOf("1.2.3.4.1"), 171);
  // The blanks and the carriage return around the line are trimmed from the UID and the name.
  EXPECT_STREQ(DCuidNameOf("1.2.3.4.1"), "Site Image Storage");
  EXPECT_EQ(DCisImageStorage("1.2.3.4.1"), 1);
  // Kind 0 is IMAGE, 1 is SR and 2 is any other type, and an IMAGE entry makes its UID count as
  // image storage.
  EXPECT_EQ(DCsiteSopClassKind(171), 0);
  EXPECT_EQ(DCuidIdOf("1.2.3.4.2"), 172);
  EXPECT_EQ(DCsiteSopClassKind(172), 1);
  EXPECT_EQ(DCisImageStorage("1.2.3.4.2"), 0);
  // Types are compared exactly: "image" is another kind.
  EXPECT_EQ(DCsiteSopClassKind(173), 2);
  EXPECT_EQ(DCisImageStorage("1.2.3.4.3"), 0);
  // One TAB: the rest is the type and the name is empty.
  EXPECT_EQ(DCuidIdOf("1.2.3.4.4"), 174);
  EXPECT_STREQ(DCsiteSopClassType(174), "OTHER");
  EXPECT_STREQ(DCuidNameById(174), "");
  // The site list is searched first.
  EXPECT_EQ(DCuidIdOf("1.2.840.10008.5.1.4.1.1.2"), 175);
  EXPECT_STREQ(DCuidNameOf("1.2.840.10008.5.1.4.1.1.2"), "Overridden CT");
  EXPECT_EQ(DCuidIdOf("1.2.3.4.5"), 176);
  // Six entries take the ids 171 to 176, which makes 177 the first free one.
  EXPECT_STREQ(DCuidNameById(177), "<<UNKNOWN>>");

  // Loading again replaces the list; an over-long line and an over-long UID are skipped.
  qnzvtest::writeFile(dir / "second.ini", std::string("1.2.3.9\tIMAGE\t") + std::string(1100, 'x') + "\n" +
                                              std::string(64, '1') + "\tIMAGE\tLong UID\n" +
                                              "1.2.3.8\tSR\tKept\n");
  ASSERT_EQ(DCloadSopClassesFrom((dir / "second.ini").c_str()), DC_OK);
  // The line of more than 1100 characters and the UID of 64 characters are skipped without failing
  // the load. The one that remains takes id 171 again, and the first file's entries are gone.
  EXPECT_EQ(DCsiteSopClassCount(), 1);
  EXPECT_EQ(DCuidIdOf("1.2.3.8"), 171);
  EXPECT_EQ(DCuidIdOf("1.2.3.4.1"), 0);

  EXPECT_EQ(DCloadSopClassesFrom((dir / "absent.ini").c_str()), DC_SOPCLASSES_UNREADABLE);
  DCfreeSopClasses();
  EXPECT_EQ(DCsiteSopClassCount(), 0);
  // With the site list freed, the built-in name that it had hidden is found again.
  EXPECT_STREQ(DCuidNameOf("1.2.840.10008.5.1.4.1.1.2"), "CT Image Storage");
}

TEST(DCdictionary, SopClassesFileLookup) {
  qnzvtest::TempDir root;
  std::filesystem::create_directories(root / "etc");
  const char* old = std::getenv("TAVELIN_ZV_ROOT_FOLDER");
  // The text is copied before setenv, which may invalidate the pointer from getenv. After that,
  // old just tells whether the variable existed.
  std::string saved = old ? old : "";
  setenv("TAVELIN_ZV_ROOT_FOLDER", root.path().c_str(), 1);
  // The file is looked for under etc in the root folder. Its absence has a code of its own, apart
  // from the unreadable file in the previous test.
  EXPECT_EQ(DCloadSopClasses(), DC_SOPCLASSES_MISSING);
  qnzvtest::writeFile(root / "etc" / "sopclasses.ini", "1.2.3.7\tIMAGE\tFrom etc\n");
  EXPECT_EQ(DCloadSopClasses(), DC_OK);
  EXPECT_STREQ(DCuidNameOf("1.2.3.7"), "From etc");
  // The shipped file loads and adds nothing but its examples' comments.
  std::filesystem::copy_file(qnzvtest::sourceDir() / "data" / "sopclasses.ini", root / "etc" / "sopclasses.ini",
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(DCloadSopClasses(), DC_OK);
  // A count of 0 also shows that the entry loaded just before has been replaced.
  EXPECT_EQ(DCsiteSopClassCount(), 0);
  DCfreeSopClasses();
  // The environment belongs to the whole process, so the variable is put back, or removed if it
  // was not set before, for the tests that follow.
  if (old)
    setenv("TAVELIN_ZV_ROOT_FOLDER", saved.c_str(), 1);
  else
    unsetenv("TAVELIN_ZV_ROOT_FOLDER");
}
