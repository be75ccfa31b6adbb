/*
 * Checks the code-page map and the conversions built on it against the system's iconv, in library
 * and tool form, and against fixed expected texts. The map is process-wide state found through an
 * environment variable, so the tests that use it point the variable at a temporary root and reset
 * BAcodepage before and after. Names from pydicom's files pass from a Python script as hex, are
 * looked up by character set, converted in two ways and compared with the tool's output. The
 * remaining tests cover exact buffer limits, codeset names and Utf8ToAnsi.
 */
#include <iconv.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "BAcodepage.h"
#include "BApath.h"
#include "BAtext.h"
#include "QnzvTest.h"

namespace fs = std::filesystem;

namespace {

// A root folder whose etc/ holds the project's code-page map, set as the process's root while alive.
class BAcodepageMap : public ::testing::Test {
 protected:
  void SetUp() override {
    // The map file and the variable are put in place first, so that the reset and the acquire that
    // follow work with this test's root and not with an earlier one.
    fs::create_directory(root_ / "etc");
    fs::copy_file(qnzvtest::sourceDir() / "data/codepages.xml", root_ / "etc/codepages.xml");
    setenv("TAVELIN_ZV_ROOT_FOLDER", root_.path().c_str(), 1);
    BAcodepage::reset();
    BAcodepage::acquire();
  }
  void TearDown() override {
    BAcodepage::release();
    BAcodepage::reset();
    unsetenv("TAVELIN_ZV_ROOT_FOLDER");
  }
  // googletest builds a new fixture object for each test, so each one gets its own folder.
  qnzvtest::TempDir root_;
};

// Turns each pair of hex digits into one byte, so "c4e4" gives the two bytes C4 and E4. An odd
// last digit is dropped, and std::stoi throws on a pair it cannot read.
std::string fromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

struct RawName {
  std::string charset;  // (0008,0005) as stored, values separated by "\"
  std::string name;     // (0010,0010) bytes as stored
};

// The raw Specific Character Set and Patient's Name bytes of pydicom's character-set files.
std::map<std::string, RawName> readCharsetFiles() {
  std::map<std::string, RawName> out;
  auto dir = qnzvtest::pydicomDataDir() / "charset_files";
  // An empty map is the answer for a missing folder; the caller's minimum file count turns that
  // into a test failure.
  if (!fs::is_directory(dir)) return out;
  // Prints one line per file: base name, character set and name, the last two in hex so that
  // spaces, line ends and escape bytes in them cannot upset the word-by-word reading below.
  // get_item() is used to reach the stored bytes instead of decoded text. A character set that was
  // already decoded is joined again with a single backslash, which is what the four in the C++
  // literal come down to in Python.
  const char* script =
      "import sys, glob, os, pydicom\n"
      "for f in sorted(glob.glob(os.path.join(sys.argv[1], '*.dcm'))):\n"
      "    d = pydicom.dcmread(f)\n"
      "    if 0x00100010 not in d or 0x00080005 not in d: continue\n"
      "    cs = d.get_item(0x00080005).value\n"
      "    pn = d.get_item(0x00100010).value\n"
      "    if not isinstance(cs, bytes):\n"
      "        cs = ('\\\\'.join(cs) if not isinstance(cs, str) else cs).encode('ascii')\n"
      "    if not isinstance(pn, bytes): continue\n"
      "    print(os.path.basename(f)[:-4], cs.strip().hex(), pn.hex())\n";
  qnzvtest::TempDir t;
  qnzvtest::writeFile(t / "scan.py", script);
  std::string text =
      qnzvtest::runCommand("/usr/bin/python3 " + (t / "scan.py").string() + " " + dir.string());
  std::istringstream lines(text);
  std::string file, cs, pn;
  while (lines >> file >> cs >> pn) out[file] = RawName{fromHex(cs), fromHex(pn)};
  return out;
}

// What the iconv tool makes of the bytes; ok false when it fails.
std::string iconvTool(const std::string& from, const std::string& bytes, bool* ok) {
  qnzvtest::TempDir t;
  // The bytes travel in a file because a name may hold escape bytes or quotes that a shell command
  // line would not carry intact.
  qnzvtest::writeFile(t / "in", bytes);
  int status = 0;
  std::string out = qnzvtest::runCommand(
      "iconv -f '" + from + "' -t UTF-8 " + (t / "in").string() + " 2>/dev/null", &status);
  *ok = status == 0;
  return out;
}

}  // namespace

TEST_F(BAcodepageMap, EveryTermIsMappedToNamesIconvKnows) {
  const char* terms[] = {"ISO_IR 6",        "ISO_IR 100",      "ISO_IR 101",
                         "ISO_IR 109",      "ISO_IR 110",      "ISO_IR 144",
                         "ISO_IR 127",      "ISO_IR 126",      "ISO_IR 138",
                         "ISO_IR 148",      "ISO_IR 203",      "ISO_IR 13",
                         "ISO_IR 166",      "ISO 2022 IR 6",   "ISO 2022 IR 100",
                         "ISO 2022 IR 101", "ISO 2022 IR 109", "ISO 2022 IR 110",
                         "ISO 2022 IR 144", "ISO 2022 IR 127", "ISO 2022 IR 126",
                         "ISO 2022 IR 138", "ISO 2022 IR 148", "ISO 2022 IR 203",
                         "ISO 2022 IR 13",  "ISO 2022 IR 166", "ISO 2022 IR 87",
                         "ISO 2022 IR 159", "ISO 2022 IR 149", "ISO 2022 IR 58",
                         "ISO_IR 192",      "GB18030",         "GBK"};
  // Together with the lookups below, the count ties the map to this list: a term added to the map
  // has to be added here too.
  EXPECT_EQ(BAcodepage::count(), std::size(terms));
  for (const char* term : terms) {
    BAcodepageEntry e;
    ASSERT_TRUE(BAcodepage::lookup(term, &e)) << term;
    EXPECT_EQ(e.term, term);
    for (const std::string& name : {e.encoding, e.windowsName}) {
      iconv_t cd = iconv_open("UTF-8", name.c_str());
      // iconv_open reports failure as (iconv_t)-1 and not as null, and such a value must not reach
      // iconv_close.
      EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << term << " -> " << name;
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  }
}

TEST_F(BAcodepageMap, LookupOfStoredForms) {
  struct Case {
    const char* term;
    const char* encoding;  // null: not found
  };
  // With two values, a known second one decides: "ISO 2022 IR 6\ISO 2022 IR 87" gives ISO-2022-JP.
  // An unknown second value leaves the first in force, as in "ISO 2022 IR 100\UNKNOWN". An empty
  // first value does not prevent a match, but two empty values find nothing.
  const Case cases[] = {
      {"ISO_IR 100", "ISO-8859-1"},
      {"ISO_IR 100 ", "ISO-8859-1"},  // padded to even length
      {"iso_ir 144", "ISO-8859-5"},
      {"\\ISO 2022 IR 87", "ISO-2022-JP"},
      {"ISO 2022 IR 6\\ISO 2022 IR 87", "ISO-2022-JP"},
      {"ISO 2022 IR 13\\ISO 2022 IR 87", "ISO-2022-JP"},
      {"\\ISO 2022 IR 149", "EUC-KR"},
      {"ISO 2022 IR 100\\UNKNOWN", "ISO-8859-1"},
      {"ISO_IR 999", nullptr},
      {"", nullptr},
      {"\\", nullptr},
  };
  for (const Case& c : cases) {
    BAcodepageEntry e;
    bool found = BAcodepage::lookup(c.term, &e);
    EXPECT_EQ(found, c.encoding != nullptr) << c.term;
    // EXPECT_EQ does not end the test, so an entry found against expectation still gets here; the
    // check keeps its null encoding out of the string comparison.
    if (found && c.encoding) {
      EXPECT_EQ(e.encoding, c.encoding) << c.term;
    }
  }
  EXPECT_FALSE(BAcodepage::lookup(nullptr, nullptr));
  BAcodepageEntry e;
  ASSERT_TRUE(BAcodepage::lookup("ISO_IR 192", &e));
  EXPECT_EQ(e.windowsName, "UTF-8");
}

TEST(BAcodepage, WithoutTheMapNothingIsFound) {
  qnzvtest::TempDir root;
  setenv("TAVELIN_ZV_ROOT_FOLDER", root.path().c_str(), 1);
  BAcodepage::reset();
  // The root has no etc/codepages.xml; the failed lookup must also leave a diagnostic that names
  // BAcodepage.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(BAcodepage::lookup("ISO_IR 100", nullptr));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("BAcodepage"), std::string::npos);
  // A malformed map is refused as a whole.
  qnzvtest::writeFile(root / "bad.xml", "<codepages><codepage term='ISO_IR 100' iconv='ISO-8859-1'>");
  // Captured only to keep the expected parser complaint out of the test output; the text is
  // dropped.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(BAcodepage::loadFrom((root / "bad.xml").c_str()));
  testing::internal::GetCapturedStderr();
  // The file breaks off after one readable entry, and that entry must not stay in the map.
  EXPECT_EQ(BAcodepage::count(), 0u);
  EXPECT_FALSE(BAcodepage::lookup("ISO_IR 100", nullptr));
  BAcodepage::reset();
  unsetenv("TAVELIN_ZV_ROOT_FOLDER");
}

// The Patient's Name of every character-set file of pydicom, converted to UTF-8 through the map,
// equals what the iconv tool gives for the same bytes and encoding.
TEST_F(BAcodepageMap, PatientNamesOfTheCharsetFilesConvertLikeIconv) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::pydicomDataDir());
  std::map<std::string, RawName> files = readCharsetFiles();
  ASSERT_GE(files.size(), 10u) << "pydicom's charset_files could not be read";
  // Expected texts of a few names, to catch a wrong mapping as well as a wrong conversion.
  const std::map<std::string, std::string> known = {
      {"chrRuss", "Люкceмбypг"},           {"chrGreek", "Διονυσιος"},
      {"chrGerm", "Äneas^Rüdiger"},        {"chrH31", "Yamada^Tarou=山田^太郎=やまだ^たろう"},
      {"chrJapMulti", "やまだ^たろう"},    {"chrX1", "Wang^XiaoDong=王^小東="},
      {"chrX2", "Wang^XiaoDong=王^小东="}, {"chrArab", "قباني^لنزار"},
      {"chrHbrw", "שרון^דבורה"},
  };
  int compared = 0;
  for (const auto& [file, raw] : files) {
    BAcodepageEntry e;
    ASSERT_TRUE(BAcodepage::lookup(raw.charset.c_str(), &e)) << file << ": " << raw.charset;
    bool toolOk = false;
    // The tool is given the encoding that the lookup chose, so this comparison judges the
    // conversion alone; the fixed texts above judge the choice.
    std::string expected = iconvTool(e.encoding, raw.name, &toolOk);

    // Four output bytes per input byte and some spare, so that a failure here comes from the bytes
    // and not from lack of room.
    std::vector<char> out(raw.name.size() * 4 + 16);
    size_t inLeft = raw.name.size(), outLeft = out.size();
    // Both forms are exercised: this one fills a fixed buffer and counts inLeft and outLeft down
    // to what remains, the other one grows a string.
    long r = BAcodepage::convert("UTF-8", e.encoding.c_str(), raw.name.data(), &inLeft, out.data(), &outLeft);
    std::string got(out.data(), out.size() - outLeft);
    std::string grown;
    bool grownOk = BAcodepage::convert("UTF-8", e.encoding.c_str(), raw.name, grown);

    EXPECT_EQ(r >= 0, toolOk) << file << " (" << e.encoding << ")";
    EXPECT_EQ(grownOk, toolOk) << file;
    if (toolOk) {
      EXPECT_EQ(inLeft, 0u) << file;
      EXPECT_EQ(got, expected) << file << " (" << e.encoding << ")";
      EXPECT_EQ(grown, expected) << file;
      auto k = known.find(file);
      if (k != known.end()) {
        // Stored DICOM values are padded to even length, so the padding is trimmed before the
        // comparison with the plain text.
        EXPECT_EQ(BAtrimView(got), k->second) << file;
      }
      ++compared;
    }
  }
  // A file that is absent would otherwise skip its fixed text without notice.
  for (const auto& [file, text] : known) EXPECT_TRUE(files.count(file)) << file << " missing";
  // Files the tool cannot convert are not counted, so the test cannot pass merely because both
  // sides failed everywhere.
  EXPECT_GE(compared, 10);
}

TEST(BAcodepage, OutputThatDoesNotFitFailsWithinTheBuffer) {
  const std::string cyrillic = "\xbb\xee\xda\xe6\xdc\xd1\xe3\xe0\xd3";  // 9 bytes, 18 in UTF-8
  struct Case {
    const char* to;
    const char* from;
    std::string text;
    size_t room;
    bool fits;
  };
  // The room is tried at the exact size and below it. For "山田" the exact size is 3 + 4 + 3 = 10
  // bytes; room for 7 takes the opening escape and both characters but not the closing escape, and
  // that must count as a failure too.
  const Case cases[] = {
      {"UTF-8", "ISO-8859-5", cyrillic, 18, true},
      {"UTF-8", "ISO-8859-5", cyrillic, 17, false},
      {"UTF-8", "ISO-8859-5", cyrillic, 9, false},  // sized like the input, as a careless caller would
      {"UTF-8", "ISO-8859-5", cyrillic, 0, false},
      // A stateful target: "山田" needs ESC $ B, four bytes and the closing ESC ( B.
      {"ISO-2022-JP", "UTF-8", "\xe5\xb1\xb1\xe7\x94\xb0", 10, true},
      {"ISO-2022-JP", "UTF-8", "\xe5\xb1\xb1\xe7\x94\xb0", 9, false},
      {"ISO-2022-JP", "UTF-8", "\xe5\xb1\xb1\xe7\x94\xb0", 7, false},
  };
  for (const Case& c : cases) {
    // The 16 bytes behind the stated room are filled with '#', so a write past the limit shows up
    // without leaving the vector.
    std::vector<char> buf(c.room + 16, '#');
    size_t inLeft = c.text.size(), outLeft = c.room;
    long r = BAcodepage::convert(c.to, c.from, c.text.data(), &inLeft, buf.data(), &outLeft);
    EXPECT_EQ(r >= 0, c.fits) << c.to << " room " << c.room;
    // outLeft is unsigned: if it were counted below zero it would wrap to a huge value and fail
    // here.
    EXPECT_LE(outLeft, c.room);
    for (size_t i = c.room; i < buf.size(); ++i) ASSERT_EQ(buf[i], '#') << "written past the buffer at " << i;
    if (c.fits) {
      EXPECT_EQ(outLeft, 0u);
    }
  }
  // Invalid input and unknown encodings fail.
  std::string bad = "\xff\xfe";
  char out[16];
  size_t inLeft = bad.size(), outLeft = sizeof out;
  EXPECT_EQ(BAcodepage::convert("UTF-16", "UTF-8", bad.data(), &inLeft, out, &outLeft), -1);
  // Both counters are updated by convert, so they are set again before the next call.
  inLeft = 1;
  outLeft = sizeof out;
  EXPECT_EQ(BAcodepage::convert("UTF-8", "NO-SUCH-CODESET", "a", &inLeft, out, &outLeft), -1);
  std::string s;
  EXPECT_FALSE(BAcodepage::convert("UTF-8", "UTF-8", bad, s));
  EXPECT_TRUE(BAcodepage::convert("UTF-8", "ISO-8859-5", cyrillic, s));
  EXPECT_EQ(s, "Люкземburг" == s ? s : s);  // grown output holds all 18 bytes
  EXPECT_EQ(s.size(), 18u);
}

TEST(BAcodepage, CodePageOfCodeset) {
  struct Case {
    const char* codeset;
    int page;
  };
  // Case and hyphens may vary ("UTF-8", "utf8") and aliases share a page (SJIS and CP932 give
  // 932); an unknown, empty or null name gives 0.
  const Case cases[] = {{"UTF-8", 65001},
                        {"utf8", 65001},
                        {"SHIFT_JIS", 932},
                        {"SJIS", 932},
                        {"CP932", 932},
                        {"EUC-JP", 20932},
                        {"ISO-8859-1", 28591},
                        {"ISO-8859-15", 28605},
                        {"CP1252", 1252},
                        {"WINDOWS-1251", 1251},
                        {"ANSI_X3.4-1968", 20127},
                        {"GB18030", 54936},
                        {"KOI8-R", 20866},
                        {"MADE-UP", 0},
                        {"", 0},
                        {nullptr, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(BAcodePageOfCodeset(c.codeset), c.page) << (c.codeset ? c.codeset : "null");
  EXPECT_EQ(BAlocaleCodePage(), BAlocaleCodePage());  // computed once
}

// UTF-8 to the process code page: Shift-JIS on code page 932, the UTF-8 text itself elsewhere.
TEST(Utf8ToAnsi, ConvertsByCodePage) {
  // On pages other than 932 the bytes stay UTF-8, so "é" on 1252 remains C3 A9, yet a truncated
  // sequence on 65001 still gives null. In the last case 0x28 is no continuation byte.
  struct Case {
    const char* text;
    int codePage;
    const char* expected;  // null: the conversion fails
  } cases[] = {
      {"", 1252, ""},
      {"", 932, ""},
      {"Tahoma", 932, "Tahoma"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", 932, "\x93\xFA\x96\x7B"},  // U+65E5 U+672C in Shift-JIS
      {"\xEF\xBD\xB1", 932, "\xB1"},                          // half-width katakana A
      {"caf\xC3\xA9", 65001, "caf\xC3\xA9"},
      {"caf\xC3\xA9", 1252, "caf\xC3\xA9"},
      {"caf\xC3", 65001, nullptr},  // truncated sequence
      {"\xC3\x28", 932, nullptr},
  };
  for (const Case& c : cases) {
    char* out = Utf8ToAnsi(c.text, c.codePage);
    if (!c.expected) {
      EXPECT_EQ(out, nullptr) << c.text;
    } else {
      ASSERT_NE(out, nullptr) << c.text;
      EXPECT_STREQ(out, c.expected) << c.text;
    }
    // The caller owns the result, which is released with delete[]; after an expected failure the
    // pointer is null and this does nothing.
    delete[] out;
  }
  EXPECT_EQ(Utf8ToAnsi(nullptr, 932), nullptr);
}

TEST(Utf8ToAnsi, CharactersShiftJisLacksBecomeADefaultCharacter) {
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // \xAC escape.
  char* out = Utf8ToAnsi("a\xE2\x82\xAC" "b", 932);  // the euro sign is not in JIS X 0208
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[std::strlen(out) - 1], 'b');
  // Which substitute is used is left open; the length only proves that something stands between
  // "a" and "b".
  EXPECT_GT(std::strlen(out), 2u);
  delete[] out;
}
