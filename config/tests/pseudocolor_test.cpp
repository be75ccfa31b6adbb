/*
 * Checks how pseudo-colour tables are loaded, looked up and selected, first with the data files in
 * the source tree and then with small files written for the purpose. The manager is used through
 * static functions only, so its state is shared by the tests: each loads its own index file before
 * querying and calls FreeAll at the end.
 */
#include <gtest/gtest.h>

#include "CPseudoColorManager.h"
#include "QnzvTest.h"

namespace {
// A failed ASSERT leaves only this helper, which is enough to protect the entry access below; the
// calling test carries on.
void expectEntry(const CPseudoColorLut* l, int i, int r, int g, int b, const std::string& what) {
  ASSERT_NE(l, nullptr) << what;
  ASSERT_GT(l->count, i) << what;
  const QnUIrgbQuad& q = l->entries[static_cast<size_t>(i)];
  EXPECT_EQ(q.red, r) << what << " entry " << i;
  EXPECT_EQ(q.green, g) << what << " entry " << i;
  EXPECT_EQ(q.blue, b) << what << " entry " << i;
  EXPECT_EQ(q.reserved, 0) << what;
}
}  // namespace

// The shipped tables: their count, names, and first and last entries as the files give them.
TEST(PseudoColor, LoadsTheShippedTables) {
  auto ini = qnzvtest::sourceDir() / "data/lut.ini";
  ASSERT_TRUE(CPseudoColorManager::LoadFrom(ini.string()));
  ASSERT_EQ(CPseudoColorManager::GetCount(), 3);
  struct Expect {
    const char* name;
    int first[3];
    int last[3];
  } tables[] = {
      {"Hot iron", {0, 0, 0}, {255, 255, 255}},
      {"Rainbow", {0, 0, 0}, {255, 0, 0}},
      {"PET", {0, 0, 0}, {255, 255, 255}},
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(CPseudoColorManager::GetName(i), tables[i].name);
    const CPseudoColorLut* l = CPseudoColorManager::GetLut(i);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->count, 256);
    expectEntry(l, 0, tables[i].first[0], tables[i].first[1], tables[i].first[2], tables[i].name);
    expectEntry(l, 255, tables[i].last[0], tables[i].last[1], tables[i].last[2], tables[i].name);
  }
  // Indices just outside both ends give a null table, and the name lookup gives an empty text.
  EXPECT_EQ(CPseudoColorManager::GetLut(-1), nullptr);
  EXPECT_EQ(CPseudoColorManager::GetLut(3), nullptr);
  EXPECT_EQ(CPseudoColorManager::GetName(3), "");
  EXPECT_EQ(CPseudoColorManager::GetCurrent(), 0);
  CPseudoColorManager::SetCurrent(2);
  EXPECT_EQ(CPseudoColorManager::GetCurrent(), 2);
  // Selections out of range are ignored, so table 2 stays current.
  CPseudoColorManager::SetCurrent(3);
  CPseudoColorManager::SetCurrent(-1);
  EXPECT_EQ(CPseudoColorManager::GetCurrent(), 2);
  CPseudoColorManager::FreeAll();
}

TEST(PseudoColor, BadTablesAreLeftOutAndNamesCannotLeaveTheFolders) {
  qnzvtest::TempDir d;
  // The contents are well formed, so only its place outside the luts folder can keep this table
  // out.
  qnzvtest::writeFile(d / "secret.val", "1 2 3\n");
  std::filesystem::create_directories(d / "luts");
  // Covers what the text format tolerates: a comment line, an empty line, commas as separators and
  // a trailing remark. Two entries result.
  qnzvtest::writeFile(d / "luts/good.val", "# r g b\n10 20 30\n\n40,50,60 ; last\n");
  // One short row discards the whole table, including the good row before it.
  qnzvtest::writeFile(d / "luts/bad.val", "1 2 3\n1 2\n");
  qnzvtest::writeFile(d / "luts/range.val", "1 2 256\n");
  // The bytes are stored by channel, all reds, then greens, then blues: 1 2, 3 4, 5 6 gives the
  // entries (1, 3, 5) and (2, 4, 6).
  qnzvtest::writeFile(d / "luts/planar.ctb", std::string("\x01\x02\x03\x04\x05\x06", 6));  // 2 entries
  // Five bytes cannot be divided into three equal channels.
  qnzvtest::writeFile(d / "luts/odd.ctb", "12345");
  qnzvtest::writeFile(d / "luts/lut.ini",
                      "[LUT]\nCount=7\n"
                      "[LUT1]\nName=Good\nFile=good.val\n"
                      "[LUT2]\nName=Bad\nFile=bad.val\n"
                      "[LUT3]\nName=Up\nFile=../secret.val\n"
                      "[LUT4]\nName=Abs\nFile=" + (d / "secret.val").string() + "\n"
                      "[LUT5]\nName=Planar\nFile=planar.ctb\n"
                      "[LUT6]\nName=Odd\nFile=odd.ctb\n"
                      "[LUT7]\nName=Range\nFile=range.val\n");
  ASSERT_TRUE(CPseudoColorManager::LoadFrom((d / "luts/lut.ini").string()));
  // Of the seven listed tables two survive, and the indices close up: LUT5 becomes table 1.
  ASSERT_EQ(CPseudoColorManager::GetCount(), 2);
  EXPECT_EQ(CPseudoColorManager::GetName(0), "Good");
  const CPseudoColorLut* g = CPseudoColorManager::GetLut(0);
  ASSERT_EQ(g->count, 2);
  expectEntry(g, 1, 40, 50, 60, "good");
  EXPECT_EQ(CPseudoColorManager::GetName(1), "Planar");
  expectEntry(CPseudoColorManager::GetLut(1), 0, 1, 3, 5, "planar");
  expectEntry(CPseudoColorManager::GetLut(1), 1, 2, 4, 6, "planar");

  // A failed load also drops the tables loaded before, and the current index becomes -1.
  EXPECT_FALSE(CPseudoColorManager::LoadFrom((d / "none.ini").string()));
  EXPECT_EQ(CPseudoColorManager::GetCount(), 0);
  EXPECT_EQ(CPseudoColorManager::GetCurrent(), -1);
  EXPECT_EQ(CPseudoColorManager::GetLut(0), nullptr);
  CPseudoColorManager::FreeAll();
}
