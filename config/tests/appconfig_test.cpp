/*
 * Tests the application settings at three levels: the table of known settings, values loaded from
 * files written into fresh folders, and the data file in the source tree compared with the table's
 * defaults. The loading tests share the single QnUIappConfig instance, so each calls Load before
 * it reads anything, and what an earlier test loaded must not show through.
 */
#include <gtest/gtest.h>

#include <set>

#include "ConfigFixture.h"
#include "QnUIappConfig.h"

namespace {
// Some entries are there for edge cases. [display] is in lower case, while a later test writes
// [DISPLAY] for the same setting, so section names must match in either case. FileMaxHeight is not
// a number, and the second document format has no extensions.
const char* kFixture =
    "; fixture\n"
    "[GRAPHIC]\n"
    "GraphicWidth0=2\nGraphicWidth1=4\nGraphicWidth2=8\nGraphicSize0=10\nGraphicSize1=20\nGraphicSize2=30\n"
    "[REPORTING]\n"
    "NbDocumentFormats=2\n"
    "DocumentFormat.1=PDF\nDocumentExtensions.1=pdf\nDocumentViewer.1=/usr/bin/viewer\n"
    "DocumentFormat.2=Text\n"
    "COMProgID=Site.Report\nCOMDocumentFormat=PDF\n"
    "[PRINTING]\n"
    "WindowsMaxWidth=3000\nWindowsMaxHeight=2000\nFileMaxWidth=1000\nFileMaxHeight=abc\n"
    "[display]\n"
    "SplitSeries=1\nSuvBarMaxValue=15\nRatioDecimals=2\nFontCharacterSet=128\n"
    "ModalityUnits=0\nStackSpacingTolerance=3\nOrientationAngle=10\n"
    "TileModeRows=2\nTileModeColumns=3\nFullTileMode=1\n"
    "[QUERY]\n"
    "DicomDirPatientPK=3\nFileOpenPatientPK=1\n"
    "[MISC]\n"
    "HelpFile=Manual.pdf\nAnonymizePID=1\nCloseConfirmText=\"Really quit?\"\nCloseAskYesNo=0\nCloseAutomationDialog=1\n"
    "[SELECTION]\n"
    "SortableHeader=1\n"
    "[MEASURE]\n"
    "Min=4\nMax=1\nAverage=2\nStandardDeviation=5\nArea=3\n"
    "[CAPTURE]\n";
}  // namespace

TEST(AppConfigTable, OneRowPerIndexAndKey) {
  std::set<int> indices;
  std::set<std::string> keys;
  for (const auto& s : QnUIappSettingTable()) {
    // insert reports false in second when the index is already present, which exposes a duplicate
    // row.
    EXPECT_TRUE(indices.insert(s.index).second) << s.index;
    // The section is part of the compared name, so two sections may use the same key.
    EXPECT_TRUE(keys.insert(std::string(s.section) + "/" + s.key).second) << s.key;
    // Compares addresses: the lookup has to return the table's own row, not a copy.
    EXPECT_EQ(QnUIappSettingFind(s.index), &s);
  }
  // No row has index 6; the fixture test uses it again as an unknown setting.
  EXPECT_EQ(QnUIappSettingFind(6), nullptr);
}

TEST_F(ConfigFolders, AppConfigReadsTheFixture) {
  writeEtc("AppConfig.ini", kFixture);
  auto& c = QnUIappConfig::Instance();
  ASSERT_TRUE(c.Load((etc() / "AppConfig.ini").string()));
  struct IntCase {
    int index;
    int32_t expect;
  } ints[] = {
      {0, 2},   {1, 4},    {2, 8},    {3, 10},   {4, 20},   {5, 30},   {8, 2},    {14, 3000}, {15, 2000},
      {16, 1000}, {21, 1}, {27, 0},   {31, 1},   {32, 3},   {33, 10},  {34, 15},  {43, 1},    {44, 2},
      {45, 3},  {46, 1},   {47, 1},   {56, 0},   {57, 1},   {APP_DICOMDIR_PATIENT_PK, 3},
      {APP_RATIO_DECIMALS, 2},        {APP_FONT_CHARACTER_SET, 128},   {APP_MEASURE_MIN, 4},
      {APP_MEASURE_MAX, 1},           {APP_MEASURE_AVERAGE, 2},        {APP_MEASURE_STDDEV, 5},
      {APP_MEASURE_AREA, 3},
  };
  // The fallback -999 differs from all expected numbers, so a setting that was not read cannot
  // pass, even where 0 is expected.
  for (const auto& t : ints) EXPECT_EQ(c.GetInt(t.index, -999), t.expect) << t.index;
  EXPECT_EQ(c.GetString(12, "x"), "Site.Report");
  EXPECT_EQ(c.GetString(13, "MSWORD"), "PDF");
  EXPECT_EQ(c.GetString(42, "Help.pdf"), "Manual.pdf");
  EXPECT_EQ(c.GetString(55, ""), "Really quit?");
  // The second argument picks the instance: 1 reads the key ending in ".1".
  EXPECT_EQ(c.GetStringN(9, 1, ""), "PDF");
  EXPECT_EQ(c.GetStringN(10, 1, ""), "pdf");
  EXPECT_EQ(c.GetStringN(11, 1, ""), "/usr/bin/viewer");
  EXPECT_EQ(c.GetStringN(9, 2, ""), "Text");
  EXPECT_EQ(c.GetStringN(10, 2, "none"), "none");
  // Unset, unparsable or unknown: the default.
  EXPECT_EQ(c.GetInt(17, 2048), 2048);  // "abc"
  EXPECT_EQ(c.GetInt(25, 1024), 1024);
  EXPECT_EQ(c.GetInt(6, 77), 77);
  EXPECT_EQ(c.GetInt(APP_DISPLAYED_GROUP_NAME), 0);
  EXPECT_FALSE(c.IsSet(25));
  EXPECT_TRUE(c.IsSet(21));
  EXPECT_EQ(getDicomDirPatientPK(), 3);
  EXPECT_EQ(UIfontCharacterSet(1), 128);
}

TEST_F(ConfigFolders, AppConfigDefaultsWithoutAFileAndOutOfRangeModes) {
  auto& c = QnUIappConfig::Instance();
  // A missing file still counts as a successful load, and the table's defaults then apply.
  EXPECT_TRUE(c.Load((etc() / "missing.ini").string()));
  EXPECT_EQ(c.GetInt(14, 4096), 4096);
  EXPECT_EQ(c.GetInt(14), 4096);  // the table's default
  EXPECT_EQ(c.GetString(42), "Help.pdf");
  EXPECT_EQ(c.GetString(13), "ASCII");
  EXPECT_EQ(c.GetString(12), "qnzv-report-server");
  EXPECT_EQ(getDicomDirPatientPK(), 2);
  // With nothing in the file, the caller's own argument comes back, so 1 and 0 give different
  // answers.
  EXPECT_EQ(UIfontCharacterSet(1), 1);
  EXPECT_EQ(UIfontCharacterSet(0), 0);

  // Each text is written to both settings, which accept different ranges. "4" is no valid patient
  // key mode and falls back to 2, but it is a valid character set; "256" is refused by both, as
  // are "-1" and the number too large for 32 bits.
  struct Case {
    const char* text;
    int pk;
    int charset;
  } cases[] = {{"0", 2, 0}, {"4", 2, 4}, {"1", 1, 1}, {"-1", 2, 7}, {"99999999999", 2, 7}, {"256", 2, 7}};
  for (const auto& k : cases) {
    writeEtc("AppConfig.ini", std::string("[QUERY]\nDicomDirPatientPK=") + k.text + "\n[DISPLAY]\nFontCharacterSet=" +
                                  k.text + "\n");
    ASSERT_TRUE(c.Load((etc() / "AppConfig.ini").string()));
    EXPECT_EQ(getDicomDirPatientPK(), k.pk) << k.text;
    // 7 appears in none of the texts, so getting it back proves that the stored value was refused.
    EXPECT_EQ(UIfontCharacterSet(7), k.charset) << k.text;
  }
}

TEST(AppConfigShipped, TheDataFileHoldsEveryTableKeyWithItsDefault) {
  auto path = qnzvtest::sourceDir() / "data/AppConfig.ini";
  sys::IniFile ini;
  ASSERT_TRUE(ini.load(path.string()));
  for (const auto& s : QnUIappSettingTable()) {
    auto v = ini.get(s.section, s.key);
    // Both skips must come before the ASSERT below, which would end the whole test at the first
    // key that is absent.
    if (s.index >= APP_REPORT_FORMAT_NAME && s.index <= APP_REPORT_FORMAT_VIEWER) continue;  // per instance
    if (s.index == APP_FONT_CHARACTER_SET) continue;  // unset on purpose: each caller has its own default
    ASSERT_TRUE(v.has_value()) << s.section << "/" << s.key;
    // The odd fallback makes an entry that cannot be parsed fail instead of passing as the
    // default.
    if (s.isInteger) EXPECT_EQ(ini.getInt(s.section, s.key, -12345), s.intDefault) << s.key;
    else EXPECT_EQ(*v, s.textDefault) << s.key;
  }
}
