/*
 * Checks the BA text helpers and the JIS conversion functions, mostly by walking a local table of
 * inputs and expected results. The values pin the edge behaviour callers can rely on: what null
 * and empty input give, what is refused, and what is clamped to a limit. Results that come back as
 * new strings are released with free, while an array of lines goes to BAfreeLines together with
 * its count. The JIS table test also needs a process outside the test, since it takes its expected
 * values from an iconv command run on a temporary file.
 */
#include <climits>
#include <cstdlib>
#include <cstring>

#include "BAtext.h"
#include "QnzvTest.h"

TEST(BAwildcardMatch, Rules) {
  struct Case {
    const char* text;
    const char* pattern;
    bool caseSensitive;
    bool match;
  };
  // A lone "?" is a special case: it matches "abc" and the empty text, while in a longer pattern
  // each "?" takes exactly one character. The row "abcbc" against "a*bc" needs a retry: the first
  // "bc" leaves text over, so the star has to grow to take "bc" and let the last two characters
  // match.
  const Case cases[] = {
      // A null or empty pattern, "*" alone or "?" alone matches every text, the empty one included.
      {"abc", nullptr, true, true},
      {"abc", "", true, true},
      {"", "*", true, true},
      {nullptr, "*", true, true},
      {"", "?", true, true},
      {nullptr, "?", false, true},
      {"abc", "?", true, true},
      // A null text counts as empty.
      {nullptr, "a", true, false},
      {nullptr, "**", true, true},
      {nullptr, "?*", true, false},
      // "*" stands for any run, also an empty one.
      {"abc", "a*", true, true},
      {"a", "a*", true, true},
      {"abc", "*c", true, true},
      {"abc", "a*c", true, true},
      {"ac", "a*c", true, true},
      {"abcbc", "a*bc", true, true},
      {"abcb", "a*bc", true, false},
      {"DOE^JOHN", "*^*", true, true},
      {"aXbXc", "*X*X*", true, true},
      {"aXb", "*X*X*", true, false},
      // "?" stands for exactly one character.
      {"abc", "a?c", true, true},
      {"ac", "a?c", true, false},
      {"abbc", "a?c", true, false},
      {"abc", "???", true, true},
      {"ab", "???", true, false},
      {"abcd", "???", true, false},
      {"abc", "?*", true, true},
      {"a", "*?", true, true},
      // Whole-text match, not a search.
      {"xabc", "abc", true, false},
      {"abcx", "abc", true, false},
      {"abc", "abc", true, true},
      // Case: with the flag exact, without it both sides in upper case.
      {"Smith", "smith", true, false},
      {"Smith", "smith", false, true},
      {"SMITH", "sm?th*", false, true},
      {"smith", "SM*", false, true},
      {"\xe9t\xe9", "\xc9T\xc9", false, false},  // only ASCII letters fold
      // Backtracking over several stars.
      {"mississippi", "m*iss*ppi", true, true},
      {"mississippi", "m*iss*x", true, false},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*b", true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BAwildcardMatch(c.text, c.pattern, c.caseSensitive), c.match)
        << "text=" << (c.text ? c.text : "(null)") << " pattern=" << (c.pattern ? c.pattern : "(null)")
        << " cs=" << c.caseSensitive;
}

TEST(BAtext, LineHasContentAndTrim) {
  struct Case {
    const char* line;
    int expected;
  };
  // The marker counts only from where it stands, so "x#" has content before it and gives 1, while
  // "  # x" has just blanks before it and gives 0.
  const Case cases[] = {{"", 0},      {"   \t\r\n", 0}, {"# only a comment", 0},
                        {"  # x", 0}, {"key=1", 1},     {"  x # c", 1},
                        {"x#", 1},    {nullptr, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(BAlineHasContent(c.line, '#'), c.expected) << (c.line ? c.line : "null");
  EXPECT_EQ(BAlineHasContent("; note", ';'), 0);
  // The marker is the character passed in, so "#" is ordinary content when ";" opens a comment.
  EXPECT_EQ(BAlineHasContent("# note", ';'), 1);

  const std::pair<const char*, const char*> trims[] = {
      {"  a b  ", "a b"}, {"\t\r\nx\n", "x"}, {"", ""}, {"    ", ""}, {"abc", "abc"}};
  for (auto [in, out] : trims) {
    // BAtrim edits the text in place, so each literal is first copied into a writable buffer; 32
    // bytes exceed the longest row with its terminator.
    char buf[32];
    strcpy(buf, in);
    // The pointer passed in comes back even when leading blanks were removed: the text moves to
    // the front of the buffer. A caller can therefore still free the pointer it started with.
    EXPECT_EQ(BAtrim(buf), buf);
    EXPECT_STREQ(buf, out) << "[" << in << "]";
  }
  EXPECT_EQ(BAtrim(nullptr), nullptr);
}

TEST(BAtext, SplitAndJoinLines) {
  int count = -1;
  // Both "\r\n" and a bare "\n" end a line, empty lines are dropped, and the last line needs no
  // line end. The five pieces here thus give four lines.
  char** lines = BAsplitLines("first\r\n\r\nsecond\r\nthird\nlast", &count);
  ASSERT_NE(lines, nullptr);
  // This has to stop the test on failure, because the checks below index the array up to 3.
  ASSERT_EQ(count, 4);
  EXPECT_STREQ(lines[0], "first");
  EXPECT_STREQ(lines[1], "second");
  EXPECT_STREQ(lines[2], "third");
  EXPECT_STREQ(lines[3], "last");
  // Joining puts "\r\n" between lines and none after the last, so a split and a join normalise
  // line ends and lose blank lines.
  char* joined = BAjoinLines(lines, count);
  ASSERT_NE(joined, nullptr);
  EXPECT_STREQ(joined, "first\r\nsecond\r\nthird\r\nlast");
  free(joined);
  BAfreeLines(lines, count);

  // Text made of line ends alone yields a valid array with count 0, which still has to be
  // released; null is the answer to null text.
  lines = BAsplitLines("\r\n\r\n", &count);
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(count, 0);
  BAfreeLines(lines, count);
  EXPECT_EQ(BAsplitLines(nullptr, &count), nullptr);
  EXPECT_EQ(count, 0);

  // Zero lines join to an allocated empty string even from a null array, but a null array with a
  // positive count gives null.
  char* empty = BAjoinLines(nullptr, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  free(empty);
  EXPECT_EQ(BAjoinLines(nullptr, 2), nullptr);
}

TEST(BAtext, Utf8ToLatin1) {
  struct Case {
    const char* in;
    const char* out;  // null: refused
  };
  // A valid character above U+00FF becomes one "?" however many bytes it took, while a malformed
  // sequence refuses the whole string. For C3 A9, the low bits give (3 << 6) | 0x29 = 0xE9.
  const Case cases[] = {
      {"plain", "plain"},
      {"J\xc3\xa9r\xc3\xb4me", "J\xe9r\xf4me"},
      {"\xc3\xbf", "\xff"},
      {"\xe2\x82\xac 5", "? 5"},  // euro sign is not in Latin-1
      {"\xf0\x9f\x98\x80", "?"},  // four-byte form
      {"", ""},
      {"\xc3", nullptr},          // truncated
      {"\xc0\xaf", nullptr},      // overlong
      {"\xed\xa0\x80", nullptr},  // surrogate
      {"\xe9t\xe9", nullptr},     // Latin-1 bytes are not UTF-8
      {"\xc3\x28", nullptr},      // bad continuation
  };
  for (const Case& c : cases) {
    char* r = BAutf8ToLatin1(c.in);
    if (!c.out) {
      EXPECT_EQ(r, nullptr) << c.in;
    } else {
      ASSERT_NE(r, nullptr) << c.in;
      EXPECT_STREQ(r, c.out);
    }
    // Refused rows arrive here with null, which free ignores.
    free(r);
  }
  EXPECT_EQ(BAutf8ToLatin1(nullptr), nullptr);
}

TEST(BAtext, ParseNumberAfterDot) {
  struct Case {
    const char* text;
    long value;
  };
  // Reading starts after the first dot and stops at the first character that cannot continue the
  // number, so "a.12b.34" gives 12. Blanks and a sign may come first, values out of range clamp to
  // the limits of long, and no dot or no digits gives 0.
  const Case cases[] = {{"French_France.850", 850},
                        {"Japanese_Japan.932", 932},
                        {"ja_JP.SJIS", 0},
                        {"C", 0},
                        {"", 0},
                        {"x.", 0},
                        {"a.12b.34", 12},
                        {"a. -7", -7},
                        {"a.+8", 8},
                        {"a.99999999999999999999999", LONG_MAX},
                        {"a.-99999999999999999999999", LONG_MIN},
                        {nullptr, 0}};
  for (const Case& c : cases) EXPECT_EQ(ParseNumberAfterDot(c.text), c.value) << (c.text ? c.text : "null");
}

TEST(BAtext, JisEscapeKinds) {
  struct Case {
    char a, b;
    int kind;
  };
  // Both bytes decide the kind: "J" gives 2 after "(" but 0 after ")". Kind 3 alone means two-byte
  // characters.
  const Case cases[] = {{'(', 'B', 1}, {')', 'I', 2}, {'(', 'J', 2}, {'$', 'B', 3},
                        {'$', '@', 0}, {'(', 'I', 0}, {')', 'J', 0}, {'$', ')', 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(JISescapeKind(c.a, c.b), c.kind) << c.a << c.b;
    EXPECT_EQ(JISisDoubleByteMode(JISescapeKind(c.a, c.b)), c.kind == 3);
  }
}

// Every JIS X 0208 code point, converted by iconv through ISO-2022-JP to SHIFT_JIS, must give the
// same pair as the arithmetic; the reverse arithmetic must give the JIS pair back.
TEST(BAtext, JisToShiftJisMatchesIconvOverTheWholeTable) {
  qnzvtest::TempDir dir;
  // Rows holding unassigned cells fail to convert and are left out.
  int assigned = 0;
  for (int a = 0x21; a <= 0x7E; ++a) {
    // The first escape switches to the two-byte set; the one appended after the loop returns to
    // ASCII, so each file is a complete ISO-2022-JP text.
    std::string row = "\x1b$B";
    for (int b = 0x21; b <= 0x7E; ++b) {
      row += static_cast<char>(a);
      row += static_cast<char>(b);
    }
    row += "\x1b(B";
    qnzvtest::writeFile(dir / "row.txt", row);
    int status = 0;
    std::string sjis = qnzvtest::runCommand(
        "iconv -f ISO-2022-JP -t SHIFT_JIS " + (dir / "row.txt").string() + " 2>/dev/null", &status);
    // The size check guarantees two bytes for each of the 94 cells, which the index computed below
    // depends on.
    if (status != 0 || sjis.size() != 2 * 94) continue;  // rows with unassigned cells
    for (int b = 0x21; b <= 0x7E; ++b) {
      size_t i = static_cast<size_t>(b - 0x21) * 2;
      // Going through unsigned char matters where char is signed: a lead byte such as 0x8E would
      // otherwise be negative and spoil the combined value.
      uint16_t expected = static_cast<uint16_t>((static_cast<unsigned char>(sjis[i]) << 8) |
                                                static_cast<unsigned char>(sjis[i + 1]));
      ASSERT_EQ(JIStoShiftJIS(static_cast<unsigned char>(a), static_cast<unsigned char>(b)), expected)
          << std::hex << a << " " << b;
      ASSERT_EQ(
          JISfromShiftJIS(static_cast<unsigned char>(expected >> 8), static_cast<unsigned char>(expected)),
          (a << 8) | b);
      ++assigned;
    }
  }
  // Without this floor of 3760 pairs the test would pass with nothing compared, for instance if
  // iconv could not be run and every row was skipped.
  EXPECT_GT(assigned, 94 * 40);                  // most full rows (kanji levels 1 and 2) were compared
  // By hand: (0x3B - 0x21) / 2 = 13 and 0x81 + 13 = 0x8E; the row is odd, so the second byte is
  // 0x33 + 0x1F = 0x52.
  EXPECT_EQ(JIStoShiftJIS(0x3B, 0x33), 0x8E52);  // the first kanji of "Yamada"
}

TEST(BAtext, AsciiHelpersIgnoreTheLocale) {
  for (int c = 0; c < 256; ++c) {
    bool ascii = c < 128;
    EXPECT_EQ(BAisAlpha(c), ascii && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) << c;
    EXPECT_EQ(BAisDigit(c), c >= '0' && c <= '9');
    EXPECT_EQ(BAisSpace(c), c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r');
  }
  // 0xE9 is a lower-case letter in Latin-1, yet it must stay as it is because only ASCII folds.
  EXPECT_EQ(BAtoUpper(static_cast<char>(0xe9)), static_cast<char>(0xe9));
  EXPECT_EQ(BAstrcasecmp("ISO_IR 100", "iso_ir 100"), 0);
  EXPECT_LT(BAstrcasecmp("abc", "ABD"), 0);
  EXPECT_EQ(BAstrncasecmp("abcX", "ABCy", 3), 0);
  EXPECT_TRUE(BAequalsNoCase("Release", "RELEASE"));
  EXPECT_FALSE(BAequalsNoCase("bin", "bins"));
}

TEST(BAtext, LocaleFreeNumbers) {
  int64_t i = 0;
  int32_t i32 = 0;
  double d = 0;
  EXPECT_TRUE(BAparseInt(" 42 ", i));
  EXPECT_EQ(i, 42);
  EXPECT_TRUE(BAparseInt("-9000000000", i));
  EXPECT_EQ(i, -9000000000LL);
  EXPECT_TRUE(BAparseInt("+7", i));
  EXPECT_EQ(i, 7);
  // The strict parsers accept blanks around a number but no other leftovers, and they refuse a
  // value too large for the type instead of clamping it.
  for (const char* bad : {"", "  ", "4x", "x4", "1.5", "++1", "+-1", "99999999999999999999"})
    EXPECT_FALSE(BAparseInt(bad, i)) << bad;
  EXPECT_FALSE(BAparseInt32("3000000000", i32));
  EXPECT_TRUE(BAparseDouble("2.5e3", d));
  EXPECT_EQ(d, 2500.0);
  EXPECT_FALSE(BAparseDouble("2,5", d));

  EXPECT_EQ(BAleadingInt("  12abc"), 12);
  EXPECT_EQ(BAleadingInt("-3"), -3);
  EXPECT_EQ(BAleadingInt("abc"), 0);
  // The BAleading functions take the longest numeric start, give 0 when there is none, and clamp
  // here where BAparseInt32 would refuse.
  EXPECT_EQ(BAleadingInt("99999999999"), INT32_MAX);
  EXPECT_EQ(BAleadingInt("-99999999999"), INT32_MIN);
  EXPECT_EQ(BAleadingInt(nullptr), 0);
  EXPECT_EQ(BAleadingDouble(" 1.25mm"), 1.25);
  EXPECT_EQ(BAleadingDouble("+0.5"), 0.5);
  EXPECT_EQ(BAleadingDouble("-1e2x"), -100.0);
  EXPECT_EQ(BAleadingDouble("1,5"), 1.0);
  EXPECT_EQ(BAleadingDouble("x"), 0.0);

  EXPECT_EQ(BAformatDouble(0.5, 'g', 2), "0.5");
  EXPECT_EQ(BAformatDouble(1234567.0, 'g', 6), "1.23457e+06");
  EXPECT_EQ(BAformatDouble(3.14159, 'f', 2), "3.14");
  // 301 digits, the point and one decimal make 303 characters, so the result must not be cut to a
  // small fixed buffer.
  EXPECT_EQ(BAformatDouble(1e300, 'f', 1).size(), 303u);
  EXPECT_EQ(BAformatInt(-12), "-12");
}
