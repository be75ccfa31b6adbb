// The named tag constants: each must be the tag the registries give its keyword, a row of our own
// dictionary, and the header must be what the generator writes from the list today.
#include <gtest/gtest.h>

#include <fstream>
#include <glob.h>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "DClib.h"
#include "DCtags.h"
#include "tools/testing/QnzvTest.h"

namespace {

struct RefTag {
  uint32_t tag;
  bool repeating;  // a group range such as 6000-60FF, given by its first group
};

// Keyword -> tag of the data dictionary installed as text by the dcmtk package (retired keywords
// carry a "RETIRED_" prefix there).
std::map<std::string, RefTag> referenceKeywords() {
  std::map<std::string, RefTag> out;
  glob_t g{};
  std::string path;
  if (glob("/usr/share/libdcmtk*/dicom.dic", 0, nullptr, &g) == 0 && g.gl_pathc > 0) path = g.gl_pathv[0];
  globfree(&g);
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '(') continue;
    std::stringstream ss(line);
    std::string tag, vr, keyword;
    if (!std::getline(ss, tag, '\t') || !std::getline(ss, vr, '\t') || !std::getline(ss, keyword, '\t')) continue;
    if (keyword.rfind("RETIRED_", 0) == 0) keyword = keyword.substr(8);
    // "(gggg,eeee)" or "(gggg-hhhh,eeee)"; element ranges are not named by one keyword.
    std::string body = tag.substr(1, tag.size() - 2);
    size_t comma = body.find(',');
    std::string group = body.substr(0, comma), element = body.substr(comma + 1);
    if (element.find('-') != std::string::npos) continue;
    bool repeating = group.find('-') != std::string::npos;
    uint32_t t = static_cast<uint32_t>(std::stoul(group.substr(0, 4), nullptr, 16)) << 16 |
                 static_cast<uint32_t>(std::stoul(element, nullptr, 16));
    out.emplace(keyword, RefTag{t, repeating});
  }
  return out;
}

// "Referring Physician Name (RET)" -> "ReferringPhysicianName".
std::string squeezed(const char* name) {
  std::string s = name;
  const std::string ret = " (RET)";
  if (s.size() > ret.size() && s.compare(s.size() - ret.size(), ret.size(), ret) == 0) s.resize(s.size() - ret.size());
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

bool inPrivateDictionary(uint32_t tag) {
  for (int kind = 1; kind <= 3; ++kind) {
    int n = 0;
    const DCdictEntry* rows = DCprivateDictionary(kind, &n);
    if (DCsearchDictionary(rows, n, tag)) return true;
  }
  return false;
}

}  // namespace

TEST(DCtags, EveryConstantIsTheTagOfItsKeyword) {
  auto reference = referenceKeywords();
  QNZV_REQUIRE(!reference.empty(), "dcmtk's data dictionary (dicom.dic) is not installed");
  ASSERT_GT(reference.size(), 4000u);
  std::set<uint32_t> seen;
  int registry = 0, privates = 0;
  for (const DCtagKeyword& k : DCtagKeywords) {
    SCOPED_TRACE(k.keyword);
    EXPECT_TRUE(seen.insert(k.tag).second) << "two keywords name one tag";
    if (k.kind == 2) {
      ++privates;
      EXPECT_EQ((k.tag >> 16) & 1, 1u) << "a private tag has an odd group";
      EXPECT_TRUE(inPrivateDictionary(k.tag));
      EXPECT_FALSE(reference.count(k.keyword)) << "a private name must not be a registry keyword";
      continue;
    }
    ++registry;
    auto it = reference.find(k.keyword);
    ASSERT_NE(it, reference.end()) << "keyword unknown to the reference dictionary";
    EXPECT_EQ(k.tag, it->second.tag);
    EXPECT_EQ(k.kind == 1, it->second.repeating);
    // Our own dictionary has the row, and its name spells the keyword.
    const DCdictEntry* e = DCdictionaryEntry(k.tag);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(squeezed(e->name), k.keyword);
  }
  EXPECT_GT(registry, 150);
  EXPECT_GT(privates, 5);
}

TEST(DCtags, WellKnownTagsAndTheRepeatingGroups) {
  struct Case { uint32_t constant, tag; };
  const Case cases[] = {
      {DCtags::PatientName, 0x00100010}, {DCtags::StudyInstanceUID, 0x0020000D},
      {DCtags::TransferSyntaxUID, 0x00020010}, {DCtags::WindowCenter, 0x00281050},
      {DCtags::ReferencedSOPInstanceUID, 0x00081155}, {DCtags::PresentationLUTShape, 0x20500020},
      {DCtags::OverlayData, 0x60003000}, {DCtags::OverlayActivationLayer, 0x60001001},
  };
  for (const Case& c : cases) EXPECT_EQ(c.constant, c.tag);
  EXPECT_EQ(DCtagInGroup(DCtags::OverlayRows, 0x601E), 0x601E0010u);
  EXPECT_EQ(DCtagInGroup(DCtags::OverlayData, 0x6002), 0x60023000u);
  static_assert(DCtagInGroup(DCtags::OverlayRows, 0x6000) == DCtags::OverlayRows);
}

TEST(DCtags, HeaderIsWhatTheGeneratorWritesFromTheList) {
  const auto src = qnzvtest::sourceDir();
  int status = -1;
  std::string generated = qnzvtest::runCommand("/usr/bin/python3 '" + (src / "tools/dictgen/dictgen.py").string() +
                                                   "' tags '" + (src / "tools/dictgen/tags.txt").string() + "'",
                                               &status);
  ASSERT_EQ(status, 0);
  std::ifstream in(src / "dicom/DCtags.h", std::ios::binary);
  std::stringstream stored;
  stored << in.rdbuf();
  EXPECT_TRUE(generated == stored.str()) << "dicom/DCtags.h is stale: run the generator on tools/dictgen/tags.txt";
}

TEST(DCtags, GeneratorRefusesAnUnknownKeywordAndAPrivateNameOfTheRegistry) {
  qnzvtest::TempDir tmp;
  const std::string gen = "/usr/bin/python3 '" + (qnzvtest::sourceDir() / "tools/dictgen/dictgen.py").string() + "' tags ";
  struct Case { const char* list; bool ok; };
  const Case cases[] = {
      {"PatientName\nOverlayRows  # a comment\n", true},
      {"PatientsName\n", false},            // not a keyword of the registry
      {"PatientName\nPatientName\n", false},  // listed twice
      {"PatientName 0009,1010\n", false},   // a registry keyword given as a private name
      {"MyPrivate 0008,1010\n", false},     // a private element has an odd group
      {"MyPrivate 0009,1010\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    std::ofstream((tmp / "list.txt").string()) << c.list;
    int status = -1;
    std::string out = qnzvtest::runCommand(gen + "'" + (tmp / "list.txt").string() + "' 2>/dev/null", &status);
    EXPECT_EQ(status == 0, c.ok);
  }
}
