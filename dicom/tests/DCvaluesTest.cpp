// DA, TM, DT and PN value classes, person-name parsing and formatting, time-text re-laying.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DClib.h"

namespace {

// Parses a name with the standard pattern and formats it again, so a case shows which spellings
// survive and which are normalised.
std::string roundTrip(const char* text) {
  // Starts as null pointers; what the parse stores there is released by DCpersonNameClear at the
  // end.
  char* c[DC_PN_COMPONENTS] = {};
  EXPECT_EQ(DCpersonNameParse(c, text, DC_PN_PATTERN), DC_OK) << text;
  char* out = DCpersonNameFormat(c);
  // A null result becomes a visible text, so it fails the comparison instead of crashing it. The
  // copy is made before out is freed.
  std::string s = out ? out : "<null>";
  DCfree(out);
  DCpersonNameClear(c);
  return s;
}

}  // namespace

// Accepts eight digits or the form with both dots, and writes eight digits. The calendar is
// checked: 29 February passes in 2024 and fails in 2023.
TEST(DCvalues, DateTexts) {
  struct Case {
    const char* text;
    bool ok;
    const char* out;
  } cases[] = {
      {"20261231", true, "20261231"},
      {"2026.12.31", true, "20261231"},
      {"19000101", true, "19000101"},
      {"20240229", true, "20240229"},
      {"20230229", false, ""},
      {"20261301", false, ""},
      {"20261200", false, ""},
      {"2026123", false, ""},
      {"2026-12-31", false, ""},
      {"2026.1231", false, ""},
      {"abcdefgh", false, ""},
      {"", false, ""},
  };
  for (const auto& k : cases) {
    // A fresh object for each case, so an empty text after a failure can't be confused with a
    // value left from the case before.
    DCdataVrDA da;
    EXPECT_EQ(da.fromString(k.text), k.ok) << k.text;
    EXPECT_EQ(da.isValid(), k.ok) << k.text;
    EXPECT_EQ(da.toString(), k.out) << k.text;
  }
  DCdataVrDA da;
  EXPECT_FALSE(da.fromString(nullptr));
  EXPECT_EQ(da.kind(), DC_VR_DA);
  EXPECT_EQ(DCdataVrDA(2026, 2, 3).toString(), "20260203");
  EXPECT_EQ(DCdataVrDA("20260203").getMonth(), 2);
  // The text constructor takes the plain form only.
  EXPECT_FALSE(DCdataVrDA("2026.02.03").isValid());
  // Built from a date object, the value is valid without any parsing.
  EXPECT_EQ(DCdataVrDA(BAdate(1999, 12, 31)).toString(), "19991231");
}

// Colons are dropped on output, but the precision given is kept: "10:15" becomes "1015", not
// "101500". A seconds value of 60 is accepted, as in "235960", while 60 minutes are refused.
TEST(DCvalues, TimeTexts) {
  struct Case {
    const char* text;
    bool ok;
    const char* out;
  } cases[] = {
      {"101530", true, "101530"},
      {"10:15:30", true, "101530"},
      {"101530.123456", true, "101530.123456"},
      {"10:15:30.123456", true, "101530.123456"},
      {"1015", true, "1015"},
      {"10:15", true, "1015"},
      {"235960", true, "235960"},
      {"240000", false, ""},
      {"106000", false, ""},
      {"1x1530", false, ""},
      {"", false, ""},
  };
  for (const auto& k : cases) {
    DCdataVrTM tm;
    EXPECT_EQ(tm.fromString(k.text), k.ok) << k.text;
    EXPECT_EQ(tm.toString(), k.out) << k.text;
  }
  DCdataVrTM tm;
  EXPECT_FALSE(tm.fromString(nullptr));
  EXPECT_EQ(tm.kind(), DC_VR_TM);
  // The leading zero is no octal mark: "08" is read as 8.
  EXPECT_EQ(DCdataVrTM("0830").getHour(), 8);
  // Each part is padded to two digits: 7, 5, 3 gives "070503".
  EXPECT_EQ(DCdataVrTM(BAtime(7, 5, 3)).toString(), "070503");
}

TEST(DCvalues, DateTimeTexts) {
  struct Case {
    const char* text;
    bool ok;
    const char* out;
  } cases[] = {
      {"20261231101530", true, "20261231101530"},
      {"20261231101530.500000", true, "20261231101530.500000"},
      {"202612311015", true, "202612311015"},
      // A date alone, or a time cut after the hours, parses but is no valid date-time to write.
      {"20261231", true, ""},
      {"2026123110", true, ""},
      {"20261331101530", false, ""},
      {"20261231251530", false, ""},
      {"garbage", false, ""},
  };
  // The parse result and the written text are checked apart, because a text may parse and still
  // give nothing to write.
  for (const auto& k : cases) {
    DCdataVrDT dt;
    EXPECT_EQ(dt.fromString(k.text), k.ok) << k.text;
    EXPECT_EQ(dt.toString(), k.out) << k.text;
  }
  DCdataVrDT dt;
  EXPECT_FALSE(dt.fromString(nullptr));
  EXPECT_EQ(dt.kind(), DC_VR_DT);
}

TEST(DCvalues, PersonNameGroupsAndComponents) {
  DCdataVrPN pn("Yamada^Tarou=YAMADA^TAROU");
  // A getter returns one component across the groups, joined by "=": the family names of both
  // groups, not the whole first group.
  EXPECT_STREQ(pn.getFamilyName(), "Yamada=YAMADA");
  EXPECT_STREQ(pn.getGivenName(), "Tarou=TAROU");
  // A component that no group carries is null, not an empty text.
  EXPECT_EQ(pn.getMiddleName(), nullptr);
  EXPECT_EQ(pn.toString(), "Yamada^Tarou=YAMADA^TAROU");

  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Doe", "Doe"},
      {"Doe^^^^", "Doe"},          // trailing empty components are not written
      {"Doe^John^^Dr", "Doe^John^^Dr"},
      {"Doctor^Who^^MD", "Doctor^Who^^MD"},
      {"^John", "^John"},
      {"", ""},
      {"^^^^", ""},
      {"A^B=C^D=E^F", "A^B=C^D=E^F"},
      {"A^B==E^F", "A^B==E^F"},     // only the third group besides the first
      {"=C^D", "=C^D"},
      {"A^B=", "A^B="},             // an empty group the name carries is kept
      {"Wang^XiaoDong=W^X=", "Wang^XiaoDong=W^X="},
      {"Yamada=Y^T", "Yamada=Y^T"},  // trailing empty components are left out in each group
      {"Yamada^=Y^T", "Yamada=Y^T"},
      {"^^Mid", "^^Mid"},
      {"A^B^C^D^E^F", "A^B^C^D^E^F"},  // the suffix takes the rest
  };
  for (const auto& c : cases) EXPECT_EQ(roundTrip(c.in), c.out) << c.in;

  // A component is cut to 64 characters of each group.
  std::string longName(70, 'x');
  DCdataVrPN cut(longName.c_str());
  EXPECT_EQ(std::string(cut.getFamilyName()), std::string(64, 'x'));
  // 121 characters in all, yet nothing is cut, because each group of 60 is measured by itself.
  std::string twoGroups = std::string(60, 'a') + "=" + std::string(60, 'b');
  DCdataVrPN kept(twoGroups.c_str());
  EXPECT_EQ(kept.toString(), twoGroups);

  // The components are numbered 0 to 4, so 5 and -1 are refused and reading 5 gives null.
  EXPECT_EQ(pn.setComponent(5, "x"), DC_BAD_ARGUMENT);
  EXPECT_EQ(pn.setComponent(-1, "x"), DC_BAD_ARGUMENT);
  EXPECT_EQ(pn.getComponent(5), nullptr);
  EXPECT_EQ(pn.setComponent(2, "M"), DC_OK);
  EXPECT_STREQ(pn.getMiddleName(), "M");
  // Setting null removes a component; the getter then returns null again.
  EXPECT_EQ(pn.setComponent(2, nullptr), DC_OK);
  EXPECT_EQ(pn.getMiddleName(), nullptr);
  EXPECT_TRUE(pn.setPrefix("Dr") && pn.setSuffix("Jr"));
  // The empty middle name keeps its place between given name and prefix. The second group has no
  // prefix or suffix, so its trailing empty components are left out.
  EXPECT_EQ(pn.toString(), "Yamada^Tarou^^Dr^Jr=YAMADA^TAROU");

  DCdataVrPN copy(pn);
  EXPECT_TRUE(copy == pn);
  // Changing the copy must leave pn as it was, which shows that the two share no text.
  copy.setGivenName("Jiro");
  EXPECT_TRUE(copy != pn);
  copy = pn;
  EXPECT_TRUE(copy.equals(pn));
  copy.clear();
  EXPECT_EQ(copy.getFamilyName(), nullptr);
  EXPECT_TRUE(copy.notEquals(pn));
  DCdataVrPN empty1, empty2;
  EXPECT_TRUE(empty1 == empty2);
  EXPECT_EQ(empty1.kind(), DC_VR_PN);
}

TEST(DCvalues, PersonNamePatterns) {
  char* c[DC_PN_COMPONENTS] = {};
  // The blank in the pattern is the separator. Whatever order the pattern has, the family name
  // goes to index 0 and the given name to index 1.
  EXPECT_EQ(DCpersonNameParse(c, "John Doe", "%FIR %FAM"), DC_OK);
  EXPECT_STREQ(c[0], "Doe");
  EXPECT_STREQ(c[1], "John");
  // A pattern without a "%" field is refused, and so is one with an unknown field such as %FOO.
  EXPECT_EQ(DCpersonNameParse(c, "x", "FAM"), DC_BAD_ARGUMENT);
  EXPECT_EQ(DCpersonNameParse(c, "x", "%FOO^%FAM"), DC_BAD_ARGUMENT);
  EXPECT_EQ(DCpersonNameParse(c, nullptr, DC_PN_PATTERN), DC_BAD_ARGUMENT);
  EXPECT_EQ(DCpersonNameParse(nullptr, "x", DC_PN_PATTERN), DC_BAD_ARGUMENT);
  // A failed parse leaves the components as they were.
  EXPECT_STREQ(c[0], "Doe");
  EXPECT_EQ(DCpersonNameSet(c, 4, "III"), DC_OK);
  EXPECT_STREQ(DCpersonNameGet(c, 4), "III");
  char* d[DC_PN_COMPONENTS] = {};
  EXPECT_EQ(DCpersonNameCopy(d, c), DC_OK);
  EXPECT_EQ(DCpersonNameEqual(c, d), 1);
  // Removing the suffix from d alone must make the two differ; c keeps its own "III".
  DCpersonNameSet(d, 4, nullptr);
  EXPECT_EQ(DCpersonNameEqual(c, d), 0);
  DCpersonNameClear(c);
  DCpersonNameClear(d);
  // The arrays are compared after both were cleared, so clearing must leave them readable and not
  // just free the texts.
  EXPECT_EQ(DCpersonNameEqual(c, d), 1);
}

// from describes how the text is laid out and to how it is written. Parts that to doesn't name are
// dropped: the seconds and fraction of "235959.123" go when only hh:mm is asked for.
TEST(DCvalues, ConvertTimeText) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* out;
  } cases[] = {
      {"101530", "hhmmss", "hh:mm:ss", "10:15:30"},
      {"10:15:30", "hh:mm:ss", "hhmmss", "101530"},
      {"0805", "hhmmss", "hh:mm:ss", "08:05:00"},  // missing seconds become 0
      {"235959.123", "hhmmss", "hh:mm", "23:59"},
      {"7", "hhmmss", "hhmm", "0700"},  // the hours' run cut by the text
  };
  for (const auto& k : cases) {
    char* out = nullptr;
    // Must hold before out is read; the text returned belongs to the caller, who frees it with
    // DCfree.
    ASSERT_EQ(DCconvertTimeText(k.text, k.from, k.to, &out), DC_OK) << k.text;
    EXPECT_STREQ(out, k.out) << k.text;
    DCfree(out);
  }
  char* out = nullptr;
  // A null text and a missing place for the result give the same status.
  EXPECT_EQ(DCconvertTimeText(nullptr, "hh", "hh", &out), DC_BAD_RECORD);
  EXPECT_EQ(DCconvertTimeText("1", "hh", "hh", nullptr), DC_BAD_RECORD);
}
