// Names of the tag dictionary against the registry's own name text, as Debian's pydicom ships it:
// words in title case, runs of capitals divided where the registry divides them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "DClib.h"
#include "tools/testing/QnzvTest.h"

// Compares dictionary names with the registry's spelling, first for chosen runs of capitals, then
// for the rows a Python script prints. Each printed line holds a hexadecimal tag, a tab, the name,
// another tab and further text.
TEST(DCdictionaryNames, RunsOfCapitalsAreWords) {
  struct Case {
    uint32_t tag;
    const char* name;
  } const cases[] = {
      {0x00101002, "Other Patient IDs Sequence"},
      {0x00101000, "Other Patient IDs (RET)"},
      {0x00140100, "Component Welder IDs"},
      {0x00203100, "Source Image IDs (RET)"},
      {0x00080016, "SOP Class UID"},
      {0x00100010, "Patient Name"},
      {0x30060033, "RT ROI Relationship"},
      {0x00283010, "VOI LUT Sequence"},
      {0x00281404, "Blending LUT 1 Sequence"},
      {0x00540060, "RR Interval Vector"},
      {0x0040A032, "Observation Date Time"},
      {0x00020000, "Meta Element Group Length"},
  };
  for (const Case& c : cases) EXPECT_STREQ(DCtagName(c.tag), c.name) << std::hex << c.tag;
}

TEST(DCdictionaryNames, EveryNameEqualsTheRegistryText) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::pydicomDataDir());
  int status = 0;
  const std::string script = (qnzvtest::sourceDir() / "dicom/tests/registry_names.py").string();
  const std::string out = qnzvtest::runCommand("/usr/bin/python3 '" + script + "'", &status);
  ASSERT_EQ(status, 0);
  std::istringstream lines(out);
  std::string line;
  int compared = 0, wrong = 0;
  while (std::getline(lines, line)) {
    // The name lies between the first and last tab. Equal positions mean one tab or none, which
    // fails the test before substr is used.
    const size_t a = line.find('\t'), b = line.rfind('\t');
    ASSERT_NE(a, b) << line;
    const uint32_t tag = static_cast<uint32_t>(std::stoul(line.substr(0, a), nullptr, 16));
    const std::string want = line.substr(a + 1, b - a - 1);
    const DCdictEntry* e = DCdictionaryEntry(tag);
    ASSERT_NE(e, nullptr) << line;
    ++compared;
    // Mismatches are all counted, but just the first 20 are printed, to keep the output readable.
    if (want != e->name && ++wrong <= 20)
      ADD_FAILURE() << line.substr(0, a) << ": \"" << e->name << "\", registry \"" << want << "\"";
  }
  EXPECT_EQ(wrong, 0);
  // Without this floor, a script that printed nothing would pass.
  EXPECT_GT(compared, 4000);  // the registry rows that spell their keywords
}
