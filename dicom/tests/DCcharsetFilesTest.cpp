// Person names of pydicom's character-set files: parse and format round trips, the component groups
// of the Japanese files, and the decoder against iconv.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DClib.h"
#include "tools/testing/QnzvTest.h"

namespace {

// One stored person name. The tag is eight lower-case hex digits without a comma, such as
// "00100010", and the bytes are not decoded.
struct RawName {
  std::string file;
  std::string tag;
  std::string bytes;
};

// Two digits make one byte: "5e" gives 94, the caret. A single digit left at the end is ignored.
std::string unhex(const std::string& h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

// The raw bytes of every PN value (nested items included) of the files, as stored in the files.
std::vector<RawName> rawNames(const std::filesystem::path& folder) {
  qnzvtest::TempDir tmp;
  // get_item hands out the raw element, so pydicom does not convert the characters. The bytes are
  // printed in hex, which keeps escapes, spaces and line ends intact on their way through the
  // pipe.
  qnzvtest::writeFile(tmp / "names.py",
                      "import sys, glob, os, pydicom\n"
                      "def walk(name, ds):\n"
                      "    for tag in ds.keys():\n"
                      "        raw = ds.get_item(tag)\n"
                      "        if raw is None: continue\n"
                      "        if raw.VR == 'SQ':\n"
                      "            for item in ds[tag].value: walk(name, item)\n"
                      "        elif raw.VR == 'PN':\n"
                      "            print(name, '%08x' % int(tag), (raw.value or b'').hex())\n"
                      "for f in sorted(glob.glob(os.path.join(sys.argv[1], '*.dcm'))):\n"
                      "    walk(os.path.basename(f), pydicom.dcmread(f))\n");
  std::string out = qnzvtest::runCommand("/usr/bin/python3 " + (tmp / "names.py").string() + " " + folder.string());
  std::vector<RawName> names;
  std::istringstream in(out);
  std::string file, tag, hex;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    // An empty name prints no third word, and the failed read then leaves hex as it was; without
    // the reset it would carry the bytes of the name before.
    hex.clear();
    ls >> file >> tag >> hex;
    names.push_back({file, tag, unhex(hex)});
  }
  return names;
}

// A value as the reader leaves it: split at backslashes outside two-byte characters, trailing
// spaces removed.
std::vector<std::string> values(const std::string& bytes) {
  std::vector<std::string> out;
  const char* cursor = bytes.c_str();
  char* part = nullptr;
  // Each call moves the cursor past one value and allocates its text, which is copied into the
  // vector before it is freed here.
  while (DCsplitValueIso2022(&cursor, &part) == DC_OK) {
    out.push_back(DCtrimRight(part));
    DCfree(part);
  }
  return out;
}

// The empty text counts as only carets too, since no other character is found in it.
bool onlyCarets(const std::string& s) { return s.find_first_not_of('^') == std::string::npos; }

std::string iconvToShiftJis(const std::string& bytes) {
  qnzvtest::TempDir tmp;
  // The bytes go through a file, so the shell never sees the escape sequences.
  qnzvtest::writeFile(tmp / "in.txt", bytes);
  int status = -1;
  std::string out = qnzvtest::runCommand("iconv -f ISO-2022-JP -t SHIFT_JIS " + (tmp / "in.txt").string(), &status);
  // ASSERT cannot be used in a function that returns a value, so a failure is recorded and the
  // output returned anyway.
  EXPECT_EQ(status, 0) << "iconv failed";
  return out;
}

std::string decode932(const std::string& s) {
  // The input length is enough: escape sequences are dropped, two-byte characters stay two bytes,
  // and single bytes stay single. The extra byte is for the terminator, at which the string is cut
  // afterwards.
  std::string out(s.size() + 1, '\0');
  DCdecodeIso2022(s.c_str(), out.data(), 932);
  out.resize(std::strlen(out.c_str()));
  return out;
}

const std::string E = "\x1b";

}  // namespace

TEST(DCcharsetFiles, PersonNamesRoundTripByteForByte) {
  auto folder = qnzvtest::pydicomDataDir();
  QNZV_REQUIRE_TESTDATA(folder);
  std::vector<RawName> names = rawNames(folder / "charset_files");
  // Guards against a script that printed little or nothing, which would let the loops below pass
  // without a check.
  ASSERT_GT(names.size(), 30u);
  std::set<std::string> files;
  int patientNames = 0;
  for (const auto& n : names) {
    files.insert(n.file);
    if (n.tag == "00100010") ++patientNames;
    for (const std::string& v : values(n.bytes)) {
      DCdataVrPN pn(v.c_str());
      // A value of empty components writes as the empty text.
      std::string expected = onlyCarets(v) ? "" : v;
      EXPECT_EQ(pn.toString(), expected) << n.file << " " << n.tag;
    }
  }
  // Equal counts mean one patient name per file on average; a name lost in the walk would show
  // here.
  EXPECT_EQ(patientNames, static_cast<int>(files.size()));
}

TEST(DCcharsetFiles, JapaneseNamesSplitIntoTheirGroups) {
  auto folder = qnzvtest::pydicomDataDir();
  QNZV_REQUIRE_TESTDATA(folder);
  std::map<std::string, std::string> patientName;
  for (const auto& n : rawNames(folder / "charset_files"))
    if (n.tag == "00100010") patientName[n.file] = n.bytes;

  struct Case {
    const char* file;
    // The name is stored group by group, as in A^B=C^D, but the getters gather one component
    // across the groups: the family name is A=C and the given name B=D.
    std::string family, given;
  } cases[] = {
      {"chrH31.dcm", "Yamada=" + E + "$B;3ED" + E + "(B=" + E + "$B$d$^$@" + E + "(B",
       "Tarou=" + E + "$BB@O:" + E + "(B=" + E + "$B$?$m$&" + E + "(B"},
      {"chrH32.dcm", "\xd4\xcf\xc0\xde=" + E + "$B;3ED" + E + "(J=" + E + "$B$d$^$@" + E + "(J",
       "\xc0\xdb\xb3=" + E + "$BB@O:" + E + "(J=" + E + "$B$?$m$&" + E + "(J"},
      {"chrJapMulti.dcm", E + "$B$d$^$@" + E + "(B", E + "$B$?$m$&" + E + "(B"},
      {"chrJapMultiExplicitIR6.dcm", E + "$B$d$^$@" + E + "(B", E + "$B$?$m$&" + E + "(B"},
  };
  for (const auto& c : cases) {
    // Checked first because operator[] below would quietly add an empty name for a missing file.
    ASSERT_TRUE(patientName.count(c.file)) << c.file;
    std::vector<std::string> v = values(patientName[c.file]);
    ASSERT_EQ(v.size(), 1u) << c.file;
    DCdataVrPN pn(v[0].c_str());
    // The '^' inside "$^" (a two-byte character) does not split the family name.
    EXPECT_EQ(std::string(pn.getFamilyName()), c.family) << c.file;
    EXPECT_EQ(std::string(pn.getGivenName()), c.given) << c.file;
    // A component that no group has is reported as null, not as an empty text.
    EXPECT_EQ(pn.getMiddleName(), nullptr) << c.file;
  }

  // Multi-valued names split between the values only.
  for (const char* f : {"chrJapMulti.dcm", "chrJapMultiExplicitIR6.dcm"}) {
    for (const auto& n : rawNames(folder / "charset_files")) {
      if (n.file != f || n.tag != "00101001") continue;
      std::vector<std::string> v = values(n.bytes);
      // The byte of a backslash can also be the second half of a two-byte character, so a plain
      // search could find more than two parts.
      ASSERT_EQ(v.size(), 2u);
      EXPECT_EQ(v[0], E + "$B$d$^$@" + E + "(B^" + E + "$B$?$m$&" + E + "(B");
      EXPECT_EQ(v[0], v[1]);
    }
  }
}

TEST(DCcharsetFiles, DecoderAgreesWithIconv) {
  auto folder = qnzvtest::pydicomDataDir();
  QNZV_REQUIRE_TESTDATA(folder);
  int compared = 0;
  for (const auto& n : rawNames(folder / "charset_files")) {
    if (n.file != "chrH31.dcm" && n.file != "chrH32.dcm" && n.file != "chrJapMulti.dcm" &&
        n.file != "chrJapMultiExplicitIR6.dcm")
      continue;
    for (const std::string& v : values(n.bytes)) {
      std::string iso = v;
      std::string prefix;
      // JIS X 0201 katakana as raw high bytes are outside ISO-2022-JP: they are copied as they stand.
      size_t eq = v.find('=');
      if (v.find_first_of("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f"
                          "\xa0\xa1\xa2\xa3\xa4\xa5\xa6\xa7\xa8\xa9\xaa\xab\xac\xad\xae\xaf"
                          "\xb0\xb1\xb2\xb3\xb4\xb5\xb6\xb7\xb8\xb9\xba\xbb\xbc\xbd\xbe\xbf"
                          "\xc0\xc1\xc2\xc3\xc4\xc5\xc6\xc7\xc8\xc9\xca\xcb\xcc\xcd\xce\xcf"
                          "\xd0\xd1\xd2\xd3\xd4\xd5\xd6\xd7\xd8\xd9\xda\xdb\xdc\xdd\xde\xdf") != std::string::npos &&
          eq != std::string::npos) {
        // Splits after the first '=': the group with the raw katakana becomes the prefix, and only
        // the escaped groups go to iconv.
        prefix = v.substr(0, eq + 1);
        iso = v.substr(eq + 1);
        // Shift JIS uses the same single bytes for this katakana, so the decoder must leave the
        // prefix unchanged.
        EXPECT_EQ(decode932(prefix), prefix) << n.file;
      }
      if (iso.empty()) continue;
      EXPECT_EQ(decode932(iso), iconvToShiftJis(iso)) << n.file << " " << n.tag;
      // Decoding the whole value at once must equal the joined parts, which shows that the high
      // bytes do not disturb the escapes after them.
      EXPECT_EQ(decode932(v), prefix + iconvToShiftJis(iso)) << n.file << " " << n.tag;
      ++compared;
    }
  }
  // Keeps the test from passing when the files gave no names or nearly all were skipped.
  EXPECT_GE(compared, 6);
}
