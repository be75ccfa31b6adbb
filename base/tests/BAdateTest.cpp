/*
 * Parses texts by pattern into BAdate, BAtime and BAdateTime objects and formats them again with
 * the same pattern. In the table tests each row gets its own object, which is parsed once, read
 * through its getters and then formatted. Parsing and validity are checked apart for times,
 * because a text may be readable and still lack the parts a valid time needs. Further tests cover
 * construction from numbers and null pointers, relaying between patterns, ordering and the current
 * clock.
 */
#include <gtest/gtest.h>

#include <string>

#include "BAdate.h"

namespace {

TEST(BAdate, ParsesAndFormatsByPattern) {
  struct Case {
    const char* text;
    const char* pattern;
    bool ok;
    int32_t y, m, d;
    const char* back;  // formatted again with the same pattern
  };
  // RRRR takes two or four year digits. Two digits turn over at 50, so 49 is read as 2049 and 50
  // as 1950, and formatting writes all four. Month names are read in either case and written in
  // capitals, which is why text and back differ in some rows.
  const Case cases[] = {
      {"20240229", "YYYYMMDD", true, 2024, 2, 29, "20240229"},
      {" 19991231 ", "YYYYMMDD", true, 1999, 12, 31, "19991231"},
      {"2024.03.05", "YYYY.MM.DD", true, 2024, 3, 5, "2024.03.05"},
      {"05-JAN-2024", "DD-MON-RRRR", true, 2024, 1, 5, "05-JAN-2024"},
      {"31-dec-1987", "DD-MON-RRRR", true, 1987, 12, 31, "31-DEC-1987"},
      {"07-Aug-49", "DD-MON-RRRR", true, 2049, 8, 7, "07-AUG-2049"},
      {"07-AUG-50", "DD-MON-RRRR", true, 1950, 8, 7, "07-AUG-1950"},
      // invalid texts
      {"20230229", "YYYYMMDD", false, 0, 0, 0, ""},  // not a leap year
      {"20241301", "YYYYMMDD", false, 0, 0, 0, ""},  // month 13
      {"20240100", "YYYYMMDD", false, 0, 0, 0, ""},  // day 0
      {"00000000", "YYYYMMDD", false, 0, 0, 0, ""},
      {"2024011", "YYYYMMDD", false, 0, 0, 0, ""},    // short
      {"202401011", "YYYYMMDD", false, 0, 0, 0, ""},  // long
      {"2024-01-01", "YYYYMMDD", false, 0, 0, 0, ""},
      {"2024.01.01", "YYYYMMDD", false, 0, 0, 0, ""},
      {"20240101", "YYYY.MM.DD", false, 0, 0, 0, ""},
      {"2O240101", "YYYYMMDD", false, 0, 0, 0, ""},
      {"", "YYYYMMDD", false, 0, 0, 0, ""},
      {"   ", "YYYYMMDD", false, 0, 0, 0, ""},
      {"05-JUX-2024", "DD-MON-RRRR", false, 0, 0, 0, ""},
      {"5-JAN-2024", "DD-MON-RRRR", false, 0, 0, 0, ""},
      {"05-JAN-202", "DD-MON-RRRR", false, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    // Starting from a valid date exposes stale fields: a failed parse has to leave 0, 0, 0, not
    // 2000, 1, 1.
    BAdate d(2000, 1, 1);
    EXPECT_EQ(d.parse(c.text, c.pattern), c.ok) << c.text;
    EXPECT_EQ(d.isValid(), c.ok) << c.text;
    EXPECT_EQ(d.getYear(), c.y) << c.text;
    EXPECT_EQ(d.getMonth(), c.m) << c.text;
    EXPECT_EQ(d.getDay(), c.d) << c.text;
    // The filler shows that a refused format empties the output instead of leaving it as it was.
    std::string out = "junk";
    EXPECT_EQ(d.format(out, c.pattern), c.ok) << c.text;
    EXPECT_EQ(out, c.back) << c.text;
  }
}

TEST(BAdate, ConstructorsAndOtherPatterns) {
  EXPECT_TRUE(BAdate("20240115").isValid());
  // A null text or a null pattern gives an invalid date.
  EXPECT_FALSE(BAdate(nullptr).isValid());
  EXPECT_FALSE(BAdate("20240115", nullptr).isValid());
  BAdate d(2024, 1, 15);
  EXPECT_EQ(d.formatted("YYYY.MM.DD"), "2024.01.15");
  EXPECT_EQ(d.formatted("DD-MON-RRRR"), "15-JAN-2024");
  EXPECT_EQ(d.formatted("MM/DD/YYYY"), "01/15/2024");
  BAdate copy(d);
  EXPECT_EQ(copy, d);
  // The numeric constructor checks the calendar too: 2023 has no 29 February, and month 0 is
  // refused.
  EXPECT_FALSE(BAdate(2023, 2, 29).isValid());
  EXPECT_FALSE(BAdate(2024, 0, 1).isValid());
  EXPECT_EQ(BAdate().formatted("YYYYMMDD"), "");
  // Ordering by year, month, day.
  EXPECT_LT(BAdate(2023, 12, 31), BAdate(2024, 1, 1));
  // The month decides before the day, so day 31 of January still sorts below day 1 of February.
  EXPECT_LT(BAdate(2024, 1, 31), BAdate(2024, 2, 1));
  // Just the sign of compare is relied on, not its size.
  EXPECT_GT(BAdate(2024, 2, 2).compare(BAdate(2024, 2, 1)), 0);
  EXPECT_TRUE(BAdate::today().isValid());
}

TEST(BAtime, ParsesAndFormatsByPattern) {
  struct Case {
    const char* text;
    const char* pattern;
    bool ok;
    // Differs from ok when the text is well formed but incomplete: "07" parses to hour 7, yet
    // without a minute the time is not valid and formats to an empty string.
    bool valid;
    // A part that the text leaves out is -1, which keeps it apart from a real zero: "1234" has
    // second -1, "000000" has second 0.
    int32_t h, m, s, us;
    const char* back;
  };
  // The digits after the point are a decimal fraction of a second, not a count: ".5" gives 500000
  // microseconds and ".000100" gives 100. A text may end early, but only after a whole part, so
  // "12:34:56" fits the longer pattern while "12:" and "12345" fail.
  const Case cases[] = {
      {"123456.789012", "hhmmss.ffffff", true, true, 12, 34, 56, 789012, "123456.789012"},
      {"123456.5", "hhmmss.ffffff", true, true, 12, 34, 56, 500000, "123456.500000"},
      {"235960", "hhmmss.ffffff", true, true, 23, 59, 60, -1, "235960"},  // leap second
      {"1234", "hhmmss.ffffff", true, true, 12, 34, -1, -1, "1234"},
      {"07", "hhmmss.ffffff", true, false, 7, -1, -1, -1, ""},  // minute missing: not valid
      {"000000", "hhmmss", true, true, 0, 0, 0, -1, "000000"},
      {"12:34:56.000100", "hh:mm:ss.ffffff", true, true, 12, 34, 56, 100, "12:34:56.000100"},
      {"12:34:56", "hh:mm:ss.ffffff", true, true, 12, 34, 56, -1, "12:34:56"},
      {"08:05", "hh:mm:ss", true, true, 8, 5, -1, -1, "08:05"},
      {"08:05:09", "hh:mm:ss", true, true, 8, 5, 9, -1, "08:05:09"},
      // invalid texts
      {"240000", "hhmmss", false, false, -1, -1, -1, -1, ""},
      {"126000", "hhmmss", false, false, -1, -1, -1, -1, ""},
      {"123461", "hhmmss", false, false, -1, -1, -1, -1, ""},
      {"123456.", "hhmmss.ffffff", false, false, -1, -1, -1, -1, ""},
      {"123456.1234567", "hhmmss.ffffff", false, false, -1, -1, -1, -1, ""},
      {"12345", "hhmmss", false, false, -1, -1, -1, -1, ""},
      {"12:34", "hhmmss", false, false, -1, -1, -1, -1, ""},
      {"123456", "hh:mm:ss", false, false, -1, -1, -1, -1, ""},
      {"12:", "hh:mm:ss", false, false, -1, -1, -1, -1, ""},
      {"1a3456", "hhmmss", false, false, -1, -1, -1, -1, ""},
      {"", "hhmmss", false, false, -1, -1, -1, -1, ""},
  };
  for (const Case& c : cases) {
    // All four parts start out set, so a failed parse must reset each of them to -1 to match its
    // row.
    BAtime t(1, 2, 3, 4);
    EXPECT_EQ(t.parse(c.text, c.pattern), c.ok) << c.text;
    EXPECT_EQ(t.isValid(), c.valid) << c.text;
    EXPECT_EQ(t.getHour(), c.h) << c.text;
    EXPECT_EQ(t.getMinute(), c.m) << c.text;
    EXPECT_EQ(t.getSecond(), c.s) << c.text;
    EXPECT_EQ(t.getMicrosecond(), c.us) << c.text;
    EXPECT_EQ(t.formatted(c.pattern), c.back) << c.text;
  }
}

TEST(BAtime, RelaysBetweenPatterns) {
  BAtime t("073005");
  EXPECT_EQ(t.formatted("hh:mm:ss"), "07:30:05");
  // Formatting stops at the first missing part and drops the separator before it, so no point is
  // written without microseconds.
  EXPECT_EQ(t.formatted("hh:mm:ss.ffffff"), "07:30:05");
  EXPECT_EQ(BAtime("07:30:05", "hh:mm:ss").formatted("hhmmss"), "073005");
  // The number of f letters sets the digits written: 120000 microseconds under fff become "120".
  EXPECT_EQ(BAtime(7, 30, 5, 120000).formatted("hhmmss.fff"), "073005.120");
  EXPECT_EQ(BAtime(7, 30).formatted("hh:mm"), "07:30");
  EXPECT_FALSE(BAtime(24, 0).isValid());
  EXPECT_FALSE(BAtime(7, -1, 5).isValid());  // seconds without minutes
  // A missing second sorts before second 0, so 07:30 and 07:30:00 are not equal.
  EXPECT_LT(BAtime(7, 30), BAtime(7, 30, 0));
  EXPECT_LT(BAtime(7, 30, 59, 999999), BAtime(7, 31));
  EXPECT_TRUE(BAtime::now().isValid());
}

TEST(BAdateTime, ParsesAndFormatsByPattern) {
  struct Case {
    const char* text;
    bool ok, valid;
    const char* back;
    // Signed minutes: +0130 is 60 + 30 = 90, and -0500 is -300.
    int32_t offset;
  };
  // The pattern has no place for a UTC offset. One may still follow the text when parsing, and
  // formatting with this pattern does not write it back.
  const char* p = "YYYYMMDDhhmmss.ffffff";
  const Case cases[] = {
      {"20240229235959.123456", true, true, "20240229235959.123456", 0},
      {"20240229235959", true, true, "20240229235959", 0},
      {"202402292359", true, true, "202402292359", 0},
      {"2024022923", true, false, "", 0},  // hours only: the time is not valid
      {"20240229", true, false, "", 0},    // no time
      {"20240229120000+0130", true, true, "20240229120000", 90},
      {"20240229120000.5-0500", true, true, "20240229120000.500000", -300},
      {"2024022", false, false, "", 0},
      {"20230229120000", false, false, "", 0},
      {"20240229250000", false, false, "", 0},
      {"20240229120000+01", false, false, "", 0},
      {"20240229120000+2500", false, false, "", 0},
      {"20240229120000X", false, false, "", 0},
  };
  for (const Case& c : cases) {
    BAdateTime dt;
    EXPECT_EQ(dt.parse(c.text, p), c.ok) << c.text;
    EXPECT_EQ(dt.isValid(), c.valid) << c.text;
    EXPECT_EQ(dt.formatted(p), c.back) << c.text;
    EXPECT_EQ(dt.getUtcOffsetMinutes(), c.offset) << c.text;
    // Offset 0 in a row stands for no offset in the text, so a row with an explicit zero offset
    // would need a field of its own.
    EXPECT_EQ(dt.hasUtcOffset(), c.offset != 0) << c.text;
  }
}

TEST(BAdateTime, FromPartsOtherPatternsAndOrder) {
  BAdateTime dt(BAdate(2024, 3, 9), BAtime(8, 5, 7));
  EXPECT_TRUE(dt.isValid());
  EXPECT_EQ(dt.formatted("YYYY.MM.DD hh:mm:ss"), "2024.03.09 08:05:07");
  // A pattern with date parts alone leaves the time out.
  EXPECT_EQ(dt.formatted("DD-MON-RRRR"), "09-MAR-2024");
  BAdateTime back("09-MAR-2024 08:05", "DD-MON-RRRR hh:mm:ss");
  EXPECT_TRUE(back.isValid());
  // The text ends before the seconds of its pattern, which is accepted and leaves the second at
  // -1.
  EXPECT_EQ(back.getTime().getSecond(), -1);
  // Both halves must be valid, and a default BAtime is not.
  EXPECT_FALSE(BAdateTime(BAdate(2024, 3, 9), BAtime()).isValid());
  // The date decides first, so 23:59 on the 9th is below 00:00 on the 10th.
  EXPECT_LT(BAdateTime(BAdate(2024, 3, 9), BAtime(23, 59)), BAdateTime(BAdate(2024, 3, 10), BAtime(0, 0)));
  EXPECT_LT(BAdateTime(BAdate(2024, 3, 9), BAtime(8, 0)), BAdateTime(BAdate(2024, 3, 9), BAtime(8, 1)));
  BAdateTime copy(dt);
  EXPECT_EQ(copy, dt);
  EXPECT_TRUE(BAdateTime::now().isValid());
  EXPECT_FALSE(BAdateTime(nullptr).isValid());
}

}  // namespace
