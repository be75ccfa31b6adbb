// Referenced File IDs confined by their text (listings) and resolved on disk (opening, copying).
#include <gtest/gtest.h>

#include "DCDtestUtil.h"

using namespace dcdtest;

namespace {

// confineFileId works on the text alone: backslashes become slashes, trailing blanks of a
// component are dropped, and empty, "." or ".." components and a leading slash are refused.
TEST(DCDfileId, ConfinedByTextAlone) {
  struct Case {
    const char* id;
    int status;
    const char* relative;
  };
  const Case cases[] = {
      {"IM1", DCD_OK, "IM1"},
      {"DIR\\SUB\\IM1", DCD_OK, "DIR/SUB/IM1"},
      {"DIR\\IM1 ", DCD_OK, "DIR/IM1"},  // the padding blank of an even-length value
      {"DIR /IM1", DCD_OK, "DIR/IM1"},
      {"..\\X", DCD_NO_MEMORY, ""},
      {"A\\..\\B", DCD_NO_MEMORY, ""},
      {"A\\.\\B", DCD_NO_MEMORY, ""},
      {"A\\\\B", DCD_NO_MEMORY, ""},
      {"A\\", DCD_NO_MEMORY, ""},
      {"\\ABS", DCD_NO_MEMORY, ""},
      {"/etc/passwd", DCD_NO_MEMORY, ""},
      {"", DCD_NO_MEMORY, ""},
      {"A\\  \\B", DCD_NO_MEMORY, ""},
  };
  for (const Case& c : cases) {
    // The stale value shows that a refused ID leaves the output empty instead of untouched.
    std::string relative = "stale";
    EXPECT_EQ(DCDdicomdir::confineFileId(c.id, relative), c.status) << c.id;
    EXPECT_EQ(relative, c.relative) << c.id;
  }
  std::string relative;
  EXPECT_EQ(DCDdicomdir::confineFileId(nullptr, relative), DCD_BAD_RECORD);
  EXPECT_EQ(DCDdicomdir::confineFileId(std::string(5000, 'A').c_str(), relative), DCD_NO_MEMORY);
}

// Checks where a link leads, not how it is written: an absolute link into the folder passes, a
// relative one climbing out does not.
TEST(DCDfileId, LinksAreFollowedOnlyInsideTheFolder) {
  qnzvtest::TempDir set, outside;
  fs::create_directories(set / "DIR");
  qnzvtest::writeFile(set / "DIR" / "IM1", "x");
  qnzvtest::writeFile(outside / "IM2", "x");
  fs::create_symlink("DIR", set / "REL");                   // relative, inside
  fs::create_symlink((set / "DIR").string(), set / "ABS");  // absolute, inside
  fs::create_symlink(outside / "IM2", set / "OUT");         // absolute, outside
  fs::create_symlink("../../x", set / "DIR" / "UP");        // relative, climbing out
  // Refused although its target would lie inside, whereas DIR\NEW, a plain name that does not
  // exist yet, resolves so that a copy can be placed there.
  fs::create_symlink("MISSING", set / "DANGLING");
  Root root(set.path());
  struct Case {
    const char* id;
    int status;
  };
  const Case cases[] = {
      {"DIR\\IM1", DCD_OK},     {"REL\\IM1", DCD_OK},       {"ABS\\IM1", DCD_OK},
      {"OUT", DCD_NO_MEMORY},   {"DIR\\UP", DCD_NO_MEMORY}, {"DANGLING", DCD_NO_MEMORY},
      {"DIR\\NEW", DCD_OK},     {"REL\\NEW", DCD_OK},       {"OUT\\NEW", DCD_NO_MEMORY},
  };
  // The lenient flag must not change the outcome for any of these IDs.
  for (const Case& c : cases)
    for (bool lenient : {false, true}) {
      std::string path;
      EXPECT_EQ(root->resolveFileId(c.id, path, lenient), c.status) << c.id << (lenient ? " lenient" : "");
    }
}

}  // namespace
