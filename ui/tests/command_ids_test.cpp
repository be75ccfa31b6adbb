// The named command ids: one name and one id per command, the header as the generator writes it from
// its two lists today, and the standard ids the platform layer defines agreeing with the lists.
#include <gtest/gtest.h>

#include "QnUIcommandIds.h"
#include "QnzvTest.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

TEST(CommandIds, EveryNameAndEveryIdOnce) {
  std::set<std::string> names;
  std::map<uint32_t, std::string> ids;
  for (const QnUIcommandId& c : QnUIcommandIds) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(names.insert(c.name).second) << "listed twice";
    const auto [at, fresh] = ids.emplace(c.id, c.name);
    EXPECT_TRUE(fresh) << "has the id of " << at->second;
    EXPECT_EQ(std::string(c.name).rfind("ID_", 0), 0u);
    EXPECT_GT(c.id, 0u);
    EXPECT_LT(c.id, 0x10000u) << "a command id travels in the low word of a message parameter";
  }
  EXPECT_GT(names.size(), 250u);
}

TEST(CommandIds, WellKnownCommandsAndTheStandardOnes) {
  struct Case {
    uint32_t constant, id;
  };
  const Case cases[] = {
      {ID_RESETWL, 38003},        {ID_INVERSE_VIDEO, 38050}, {ID_SYNCHRO, 38054},  {ID_ZV_TILE, 38183},
      {ID_MOSAIC1_1, 38170},      {ID_GRGROUP, 38122},       {ID_MESLINE, 38085},  {ID_ZV_SUBTRACT, 38203},
      {ID_SL_SORT_ASCENDING, 35075}, {ID_SL_HIDE, 35022},    {ID_CLOSE_FRAME, 6440}, {ID_TB_FLOAT, 12},
      // Defined by the platform layer, listed with the toolbar commands.
      {ID_FILE_OPEN, 57601},      {ID_EDIT_PASTE, 57637},    {ID_VIEW_STATUS_BAR, 59393},
  };
  for (const Case& c : cases) EXPECT_EQ(c.constant, c.id);
}

TEST(CommandIds, HeaderIsWhatTheGeneratorWritesFromTheLists) {
  const auto src = qnzvtest::sourceDir();
  int status = -1;
  const std::string generated =
      qnzvtest::runCommand("/usr/bin/python3 '" + (src / "tools/cmdgen/cmdgen.py").string() + "'", &status);
  ASSERT_EQ(status, 0) << generated;
  std::ifstream in(src / "ui/QnUIcommandIds.h", std::ios::binary);
  std::stringstream stored;
  stored << in.rdbuf();
  EXPECT_TRUE(generated == stored.str())
      << "ui/QnUIcommandIds.h is stale: run tools/cmdgen/cmdgen.py on res/icons/commands.tsv and tools/cmdgen/commands.txt";
}

// The generator refuses lists that would give one command two ids or two commands one id.
TEST(CommandIds, GeneratorRefusesADuplicateNameOrId) {
  namespace fs = std::filesystem;
  const auto src = qnzvtest::sourceDir();
  qnzvtest::TempDir dir;
  struct Case {
    const char* what;
    const char* extra;  // a row added to the other commands
    const char* message;
  };
  const Case cases[] = {
      {"a name twice", "ID_RESETWL\t39999\tagain", "listed twice"},
      {"an id twice", "ID_SOMETHING_NEW\t38003\tagain", "has the id 38003 of ID_RESETWL"},
      {"a standard id moved", "ID_FILE_NEW\t39998\tmoved", "is 57600 in platform/gui/QnCmdTarget.h"},
      {"a bad id", "ID_SOMETHING_NEW\t70000\ttoo big", "not a command id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy of the generator's tree with one row more in its list.
    const fs::path root = dir.path() / c.what;
    for (const char* f : {"tools/cmdgen/cmdgen.py", "tools/cmdgen/commands.txt", "res/icons/commands.tsv",
                          "platform/gui/QnCmdTarget.h"}) {
      fs::create_directories((root / f).parent_path());
      fs::copy_file(src / f, root / f);
    }
    std::ofstream(root / "tools/cmdgen/commands.txt", std::ios::app) << c.extra << "\n";
    int status = 0;
    const std::string out =
        qnzvtest::runCommand("/usr/bin/python3 '" + (root / "tools/cmdgen/cmdgen.py").string() + "' 2>&1", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}
