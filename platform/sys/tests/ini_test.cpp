/*
 * Tests the INI reader and writer: names are found whatever their case, integers are converted or
 * refused, and a change leaves the surrounding text alone. Two of the tests share kSample, and its
 * CRLF line ends, trailing blanks and quoted value are part of what they expect, so an edit there
 * must be followed in both.
 */
#include <gtest/gtest.h>

#include "QnzvTest.h"
#include "SYini.h"

using namespace sys;
using qnzvtest::TempDir;

namespace {
const char* kSample =
    "; site settings\r\n"
    "[GRAPHIC]\r\n"
    "GraphicWidth0 = 2   \r\n"
    "# hash comment\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "\r\n"
    "[display]\r\n"
    "SplitSeries=1\r\n";
}

TEST(IniFile, ReadsSectionsAndKeysWithoutCase) {
  IniFile ini;
  ini.parse(kSample);
  EXPECT_EQ(ini.get("graphic", "GRAPHICWIDTH0").value_or("?"), "2");
  EXPECT_EQ(ini.get("GRAPHIC", "Quoted").value_or("?"), "  spaced  ");
  EXPECT_EQ(ini.getInt("DISPLAY", "SplitSeries", 0), 1);
  EXPECT_FALSE(ini.get("GRAPHIC", "SplitSeries"));
  EXPECT_FALSE(ini.get("GRAPHIC", "hash comment"));
  EXPECT_EQ(ini.sections(), (std::vector<std::string>{"GRAPHIC", "display"}));
  EXPECT_EQ(ini.text(), kSample);  // unchanged text is written back byte for byte
}

TEST(IniFile, IntegersAreParsedWithoutLocale) {
  // Leading blanks and trailing text are tolerated, and 0x1F is read as hexadecimal. A value
  // without digits or beyond 64 bits gives no result, while the smallest 64-bit number still fits.
  struct Case {
    const char* value;
    std::optional<long long> expect;
  } cases[] = {{"42", 42},          {"-7", -7},   {"+3", 3},      {" 12abc", 12},
               {"0x1F", 31},        {"abc", {}},  {"", {}},       {"-", {}},
               {"99999999999999999999", {}},      {"-9223372036854775808", INT64_MIN}};
  for (const auto& c : cases) {
    IniFile ini;
    ini.parse(std::string("[S]\nk=") + c.value + "\n");
    EXPECT_EQ(ini.getInt("S", "k"), c.expect) << c.value;
  }
}

TEST(IniFile, ChangingOneKeyKeepsTheRest) {
  IniFile ini;
  ini.parse(kSample);
  ini.set("Graphic", "graphicwidth0", "5");
  ini.set("GRAPHIC", "NewKey", "x");
  ini.set("NEW", "A", "b");
  std::string t = ini.text();
  // The changed line keeps the file's spelling and the blank before '='. The new key goes ahead of
  // the blank line that ends its section, and the new section takes over the CRLF ends.
  EXPECT_EQ(t,
            "; site settings\r\n[GRAPHIC]\r\nGraphicWidth0 =5\r\n# hash comment\r\nQuoted=\"  spaced  \"\r\n"
            "NewKey=x\r\n\r\n[display]\r\nSplitSeries=1\r\n\r\n[NEW]\r\nA=b\r\n");
  EXPECT_TRUE(ini.remove("display", "splitseries"));
  EXPECT_FALSE(ini.remove("display", "splitseries"));
}

TEST(IniFile, WriteKeyRewritesTheFileInPlace) {
  TempDir d;
  std::string p = (d / "a/AppConfig.ini").string();
  ASSERT_TRUE(iniWriteKey(p, "S", "k", "1"));  // the folder and the file are created
  ASSERT_TRUE(iniWriteKey(p, "S", "j", "2"));
  ASSERT_TRUE(iniWriteKey(p, "S", "k", "3"));
  IniFile ini;
  ASSERT_TRUE(ini.load(p));
  EXPECT_EQ(ini.getInt("S", "k", 0), 3);
  EXPECT_EQ(ini.getInt("S", "j", 0), 2);
  IniFile missing;
  // A file that does not exist loads as an empty one.
  EXPECT_TRUE(missing.load((d / "none.ini").string()));
  EXPECT_TRUE(missing.sections().empty());
}
