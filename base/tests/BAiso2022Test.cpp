// Code-extension decoding of DICOM text: the standard's examples, and pydicom's reading of the
// character-set files.
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "BAcodepage.h"
#include "BAiso2022.h"
#include "QnzvTest.h"

namespace fs = std::filesystem;

namespace {

std::string fromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace

TEST(Iso2022, TheStandardsExamples) {
  struct Case {
    const char* term;
    std::string bytes;
    const char* expected;
  } cases[] = {
      // PS3.5 H.3.1: JIS X 0208 ideographic and phonetic groups after an ASCII one.
      {"\\ISO 2022 IR 87",
       "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B=\x1b$B$d$^$@\x1b(B^\x1b$B$?$m$&\x1b(B",
       "Yamada^Tarou=山田^太郎=やまだ^たろう"},
      // PS3.5 H.3.2: half-width katakana of JIS X 0201 in G1, romaji in G0, with JIS X 0208.
      {"ISO 2022 IR 13\\ISO 2022 IR 87",
       "\xd4\xcf\xc0\xde^\xc0\xdb\xb3=\x1b$B;3ED\x1b(J^\x1b$BB@O:\x1b(J=\x1b$B$d$^$@\x1b(J^\x1b$B$?$m$&\x1b(J",
       "ﾔﾏﾀﾞ^ﾀﾛｳ=山田^太郎=やまだ^たろう"},
      // PS3.5 I.2: KS X 1001 designated to G1 in each group that uses it.
      {"\\ISO 2022 IR 149",
       "Hong^Gildong=\x1b$)C\xfb\xf3^\x1b$)C\xd1\xce\xd4\xd7=\x1b$)C\xc8\xab^\x1b$)C\xb1\xe6\xb5\xbf",
       "Hong^Gildong=洪^吉洞=홍^길동"},
      // Latin-1 in G1 from the first value.
      {"ISO 2022 IR 100", "Buc\xe9^J\xe9r\xf4me", "Bucé^Jérôme"},
      // A two-byte set left open at a delimiter of the value is kept (the encoder's fault), a lone
      // byte of it is "?", and an undesignated high byte too.
      {"\\ISO 2022 IR 87", "\x1b$B;3\x1b(B\xb1", "山?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string out;
    ASSERT_TRUE(BAdecodeIso2022(c.bytes, c.term, out));
    EXPECT_EQ(out, c.expected);
  }
  std::string out;
  EXPECT_FALSE(BAdecodeIso2022("x", "ISO 2022 IR 999", out));
  EXPECT_TRUE(BAusesCodeExtensions("\\ISO 2022 IR 149"));
  EXPECT_TRUE(BAusesCodeExtensions("iso 2022 ir 13"));
  EXPECT_FALSE(BAusesCodeExtensions("ISO_IR 192"));
}

// Truncated escapes and two-byte characters cut at the end read nothing past the text.
TEST(Iso2022, TruncatedInputStaysInside) {
  for (const std::string bytes : {std::string("\x1b"), std::string("\x1b$"), std::string("\x1b$B;"),
                                  std::string("A\x1b$)C\xfb")}) {
    std::string out;
    EXPECT_TRUE(BAdecodeIso2022(bytes, "\\ISO 2022 IR 87\\ISO 2022 IR 149", out));
  }
}

// Every name of pydicom's character-set files whose term uses code extensions decodes as pydicom
// decodes it.
TEST(Iso2022, NamesOfTheCharacterSetFilesEqualPydicom) {
  std::vector<fs::path> dirs = {qnzvtest::pydicomDataDir() / "charset_files"};
  const fs::path corpus = qnzvtest::testdataDir();
  if (!corpus.empty()) dirs.push_back(corpus / "charset");
  const char* script =
      "import sys, glob, os, pydicom\n"
      "for f in sorted(glob.glob(os.path.join(sys.argv[1], '*.dcm'))):\n"
      "    d = pydicom.dcmread(f)\n"
      "    if 0x00100010 not in d or 0x00080005 not in d: continue\n"
      "    raw = pydicom.dcmread(f, defer_size=None)\n"
      "    cs = raw.get_item(0x00080005).value\n"
      "    pn = raw.get_item(0x00100010).value\n"
      "    if not isinstance(cs, bytes):\n"
      "        cs = ('\\\\'.join(cs) if not isinstance(cs, str) else cs).encode('ascii')\n"
      "    if not isinstance(pn, bytes): continue\n"
      "    if b'2022' not in cs: continue\n"
      "    print(os.path.basename(f)[:-4], cs.strip().hex(), pn.rstrip(b' \\x00').hex(), str(d.PatientName).encode('utf-8').hex())\n";
  qnzvtest::TempDir t;
  qnzvtest::writeFile(t / "scan.py", script);
  int compared = 0;
  std::set<std::string> seen;
  for (const fs::path& dir : dirs) {
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    std::istringstream lines(qnzvtest::runCommand("/usr/bin/python3 " + (t / "scan.py").string() + " " + dir.string()));
    std::string file, cs, pn, text;
    while (lines >> file >> cs >> pn >> text) {
      SCOPED_TRACE(file);
      std::string out;
      ASSERT_TRUE(BAdecodeIso2022(fromHex(pn), fromHex(cs), out)) << fromHex(cs);
      EXPECT_EQ(out, fromHex(text));
      seen.insert(file);
      ++compared;
    }
  }
  EXPECT_TRUE(seen.count("chrH32")) << "chrH32 (IR 13 with IR 87) not compared";
  EXPECT_TRUE(seen.count("chrI2")) << "chrI2 (IR 149) not compared";
  EXPECT_GE(compared, 6);
}
