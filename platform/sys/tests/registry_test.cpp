/*
 * Tests the registry text format and the hive files that store it. The format tests build or parse
 * key trees in memory, while the hive tests work on files in a temporary folder, several of them
 * with two hive objects or more than one process on the same file. A refused change is proved by
 * comparing the file's bytes before and after. Child processes leave through _exit or are killed,
 * so they never go on into the rest of the test program. The captured diagnostics are globals,
 * which the test that uses them clears first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "QnzvTest.h"
#include "SYdiagnostic.h"
#include "SYregistry.h"

using namespace sys;
using qnzvtest::TempDir;

namespace {

// Tests that put a file here by hand create the folder "cfg" first; the others leave that to the
// hive's first write.
std::string hivePath(const TempDir& d) { return (d / "cfg/HKEY_CURRENT_USER.reg").string(); }

// The same root name goes to the formatter and the parser, because keys under a different root
// would be skipped and the result would come back empty.
RegKey roundTrip(const RegKey& k) {
  RegKey back("HKEY_CURRENT_USER");
  RegParseResult r = regParse(regFormat(k, "HKEY_CURRENT_USER"), "HKEY_CURRENT_USER", back);
  EXPECT_TRUE(r.ok) << r.error;
  return back;
}

}  // namespace

TEST(RegFormat, EveryTypeSurvivesTheTextForm) {
  std::string allBytes;
  // Starts at 1 because a zero byte ends a string in the stored form.
  for (int i = 1; i < 256; ++i) allBytes += static_cast<char>(i);
  std::vector<uint8_t> bin(300);
  // Steps of 7 modulo 256 reach every byte value within the first 256 entries, and 300 bytes are
  // enough to need continuation lines.
  for (size_t i = 0; i < bin.size(); ++i) bin[i] = static_cast<uint8_t>(i * 7);
  // The names must differ even without regard to case, or a later value would replace an earlier
  // one and the count below would not match. The empty name is the key's default value, and
  // "NotUtf8" holds bytes that are not valid UTF-8 yet must come back unchanged.
  std::vector<RegValue> cases = {
      RegValue::makeString("Plain", "hello world"),
      RegValue::makeString("Quotes", "say \"hi\" to C:\\dir\\"),
      RegValue::makeString("Lines", "first\r\nsecond\n"),
      RegValue::makeString("", "the default value"),
      RegValue::makeString("Empty", ""),
      RegValue::makeString("Utf8", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"),
      RegValue::makeDword("Zero", 0),
      RegValue::makeDword("Max", 0xFFFFFFFFu),
      RegValue::makeMulti("Multi", {"one", "two words", "\xC3\xA9", "x\"y\\z"}),
      RegValue::makeMulti("NotUtf8", {"\xFF\xFE latin1 \xE9", allBytes}),
      RegValue::makeMulti("NoStrings", {}),
      RegValue::makeBinary("Bin", bin),
      RegValue::makeBinary("NoBytes", {}),
      RegValue::makeString("name with \"quote\" and \\", "v"),
  };
  RegKey root("HKEY_CURRENT_USER");
  RegKey* k = root.ensure("Software\\TAVELIN\\QnZV\\Sub");
  for (const auto& v : cases) k->setValue(v);
  RegKey back = roundTrip(root);
  const RegKey* bk = back.find("Software\\TAVELIN\\QnZV\\Sub");
  ASSERT_NE(bk, nullptr);
  EXPECT_EQ(bk->valueCount(), cases.size());
  for (const auto& v : cases) {
    const RegValue* got = bk->value(v.name);
    ASSERT_NE(got, nullptr) << v.name;
    EXPECT_TRUE(got->sameData(v)) << v.name;
  }
}

TEST(RegFormat, NamesCompareWithoutCaseAndKeepTheirFirstCase) {
  RegKey root("HKEY_CURRENT_USER");
  root.ensure("Software\\TAVELIN\\Mes")->setValue(RegValue::makeDword("Width", 1));
  root.ensure("software\\Tavelin\\MES")->setValue(RegValue::makeDword("WIDTH", 2));
  // One child shows that the second path, spelled differently, found the existing key and did not
  // add another.
  ASSERT_EQ(root.find("SOFTWARE")->childCount(), 1u);
  const RegKey* k = root.find("Software\\TAVELIN\\Mes");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->name(), "Mes");
  ASSERT_EQ(k->valueCount(), 1u);
  // The first spelling of the name stays, while the data is that of the second write.
  EXPECT_EQ(k->values()[0]->name, "Width");
  EXPECT_EQ(k->value("width")->dword, 2u);
  // Only ASCII letters fold.
  root.ensure("\xC3\xA9")->setValue(RegValue::makeDword("a", 1));
  // These bytes are the capital form of the letter stored above; it counts as another name.
  EXPECT_EQ(root.find("\xC3\x89"), nullptr);
}

TEST(RegFormat, ReadsForeignFormsAndDeletions) {
  // UTF-16LE with a byte-order mark, CRLF, continuation lines, hex(2)/hex(4), deletions.
  std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\A]\r\n"
      "\"Keep\"=\"1\"\r\n"
      "\"Gone\"=\"2\"\r\n"
      "\"Exp\"=hex(2):25,00,41,00,25,00,00,00\r\n"
      "\"Dw\"=hex(4):78,56,34,12\r\n"
      "\"Long\"=hex:01,02,\\\r\n  03,04\r\n"
      "; a comment\r\n"
      "[HKEY_CURRENT_USER\\Software\\B]\r\n"
      "\"x\"=dword:1\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
      "\"y\"=dword:2\r\n"
      "[HKEY_CURRENT_USER\\Software\\A]\r\n"
      "\"Gone\"=-\r\n"
      "[-HKEY_CURRENT_USER\\Software\\B]\r\n";
  std::string utf16 = "\xFF\xFE";
  // The text is plain ASCII, so a zero byte after each character makes it UTF-16LE.
  for (char c : text) {
    utf16 += c;
    utf16 += '\0';
  }
  RegKey root("HKEY_CURRENT_USER");
  RegParseResult r = regParse(utf16, "HKEY_CURRENT_USER", root);
  ASSERT_TRUE(r.ok) << r.error;
  // The section under HKEY_LOCAL_MACHINE, a key with one value, does not belong to this root and
  // is counted, not treated as an error.
  EXPECT_EQ(r.skipped, 1);
  const RegKey* a = root.find("Software\\A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->value("Keep")->text, "1");
  // Lines take effect in their order: the key is opened a second time and "=-" removes the value
  // set earlier. The last line removes key B in the same way.
  EXPECT_EQ(a->value("Gone"), nullptr);
  // The pairs 25,00 41,00 25,00 are the three characters and the final 00,00 is the terminator,
  // which is not part of the text.
  EXPECT_EQ(a->value("Exp")->text, "%A%");
  EXPECT_EQ(a->value("Dw")->type, RegType::Dword);
  // The bytes 78,56,34,12 are stored lowest first.
  EXPECT_EQ(a->value("Dw")->dword, 0x12345678u);
  EXPECT_EQ(a->value("Long")->bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(root.find("Software\\B"), nullptr);
}

TEST(RegFormat, MalformedTextIsRefusedWithItsLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "not a registry file"},
      {"REGEDIT5\n", "line 1"},
      {"Windows Registry Editor Version 5.00\n\"a\"=\"b\"\n", "line 2: value outside a key"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"a\"=dword:123456789\n", "line 3: bad dword"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"a\"=dword:xyz\n", "bad dword"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"a\"=\"open\n", "unterminated"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"a\"=hex:1g\n", "bad hex"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K\n", "bad key line"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"a\" \"b\"\n", "missing '='"},
  };
  for (const auto& c : cases) {
    RegKey root("HKEY_CURRENT_USER");
    RegParseResult r = regParse(c.text, "HKEY_CURRENT_USER", root);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.text << " -> " << r.error;
  }
}

TEST(RegHive, WritesReadsAndSeesOtherWriters) {
  TempDir d;
  RegHive a("HKEY_CURRENT_USER", hivePath(d));
  // Two objects on one file behave like two programs: each has to notice what the other wrote
  // without being told.
  RegHive b("HKEY_CURRENT_USER", hivePath(d));
  RegValue v;
  EXPECT_FALSE(a.getValue("Software\\X", "n", v));  // no file yet
  ASSERT_TRUE(a.setValue("Software\\X", RegValue::makeDword("n", 7)));
  ASSERT_TRUE(b.getValue("software\\x", "N", v));
  EXPECT_EQ(v.dword, 7u);
  ASSERT_TRUE(b.setValue("Software\\X", RegValue::makeString("s", "t")));
  ASSERT_TRUE(a.getValue("Software\\X", "s", v));  // a reloads b's file
  EXPECT_EQ(v.text, "t");
  EXPECT_TRUE(a.keyExists("Software"));
  EXPECT_TRUE(a.keyHasContent("Software\\X"));
  ASSERT_TRUE(a.createKey("Software\\Empty"));
  EXPECT_TRUE(b.keyExists("Software\\Empty"));
  // A key that exists but holds neither values nor subkeys has no content.
  EXPECT_FALSE(b.keyHasContent("Software\\Empty"));
  // "X" was made before "Empty", so the list does not follow the order of creation.
  EXPECT_EQ(a.subkeyNames("Software"), (std::vector<std::string>{"Empty", "X"}));
  EXPECT_FALSE(a.deleteValue("Software\\X", "missing"));
  EXPECT_TRUE(a.deleteValue("Software\\X", "S"));
  EXPECT_FALSE(b.getValue("Software\\X", "s", v));
  // Clearing removes what is inside and keeps the key itself, so the subkey is already gone when
  // its deletion is tried below, and that answers false.
  EXPECT_TRUE(a.clearKey("Software"));
  EXPECT_TRUE(a.keyExists("Software"));
  EXPECT_FALSE(a.keyHasContent("Software"));
  EXPECT_FALSE(a.deleteKey("Software\\X"));
  EXPECT_TRUE(a.deleteKey("Software"));
  EXPECT_FALSE(b.keyExists("Software"));
  // The hive file is owner-only.
  struct stat st;
  ASSERT_EQ(::stat(hivePath(d).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(RegHive, ReadOnlyAndUnparsableHivesAreNeverWritten) {
  TempDir d;
  std::string p = hivePath(d);
  // The last argument opens the hive read-only; the refused write must not even create the file.
  RegHive ro("HKEY_LOCAL_MACHINE", (d / "HKEY_LOCAL_MACHINE.reg").string(), true);
  EXPECT_FALSE(ro.setValue("K", RegValue::makeDword("a", 1)));
  EXPECT_FALSE(std::filesystem::exists(d / "HKEY_LOCAL_MACHINE.reg"));

  std::filesystem::create_directories(d / "cfg");
  const std::string garbage = "this is not a hive\n";
  qnzvtest::writeFile(p, garbage);
  RegHive h("HKEY_CURRENT_USER", p);
  RegValue v;
  EXPECT_FALSE(h.getValue("K", "a", v));
  // A write rests on the tree read from the file. Were it allowed after a failed parse, the file's
  // contents would be replaced by a tree holding only the new value.
  EXPECT_FALSE(h.setValue("K", RegValue::makeDword("a", 1)));
  EXPECT_NE(h.lastError().find("not a registry file"), std::string::npos);
  EXPECT_EQ(qnzvtest::readFile(p), garbage);
}

TEST(RegHive, NamesTheTextFormCannotCarryAreRefused) {
  TempDir d;
  RegHive h("HKEY_CURRENT_USER", hivePath(d));
  ASSERT_TRUE(h.setValue("K", RegValue::makeDword("ok", 1)));
  std::string before = qnzvtest::readFile(hivePath(d));
  // A line end inside a name would split its line in the file, so the name is refused before
  // anything is written.
  EXPECT_FALSE(h.setValue("K", RegValue::makeDword("two\nlines", 1)));
  EXPECT_FALSE(h.setValue("K\\bad\rkey", RegValue::makeDword("x", 1)));
  // The length is given because a plain literal would end at the zero byte: 4 + 1 + 4 = 9.
  EXPECT_FALSE(h.setValue("K", RegValue::makeDword(std::string("zero\0byte", 9), 1)));
  EXPECT_EQ(qnzvtest::readFile(hivePath(d)), before);
  RegValue v;
  EXPECT_FALSE(h.getValue("K", "two\nlines", v));
  // The refusals leave the hive usable.
  EXPECT_TRUE(h.setValue("K", RegValue::makeDword("still fine", 2)));
}

// A zero byte would come back as the string's end: such a string is refused, never cut.
TEST(RegHive, StringsWithAZeroByteAreRefused) {
  TempDir d;
  RegHive h("HKEY_CURRENT_USER", hivePath(d));
  ASSERT_TRUE(h.setValue("K", RegValue::makeString("s", "before")));
  const std::string before = qnzvtest::readFile(hivePath(d));
  // Cut at the zero byte this would be stored as "cut"; the checks below want the old value
  // instead.
  EXPECT_FALSE(h.setValue("K", RegValue::makeString("s", std::string("cut\0here", 8))));
  EXPECT_FALSE(h.setValue("K", RegValue::makeString("t", std::string("\0", 1))));
  // In a list the zero byte separates strings, so these two would come back as the three strings
  // "a", "b" and "c".
  EXPECT_FALSE(h.setValue("K", RegValue::makeMulti("m", {"a", std::string("b\0c", 3)})));
  EXPECT_NE(h.lastError().find("zero byte"), std::string::npos) << h.lastError();
  EXPECT_EQ(qnzvtest::readFile(hivePath(d)), before);
  RegValue v;
  ASSERT_TRUE(h.getValue("K", "s", v));
  EXPECT_EQ(v.text, "before");
  EXPECT_FALSE(h.getValue("K", "t", v));
  EXPECT_FALSE(h.getValue("K", "m", v));
}

TEST(RegHive, ExportThenImportIntoAnEmptyHiveGivesTheSameTree) {
  TempDir d;
  RegHive a("HKEY_CURRENT_USER", (d / "a.reg").string());
  ASSERT_TRUE(a.setValue("Software\\TAVELIN\\QnZV", RegValue::makeDword("d", 5)));
  ASSERT_TRUE(a.setValue("Software\\TAVELIN\\QnZV\\WL", RegValue::makeMulti("m", {"a", "b"})));
  ASSERT_TRUE(a.setValue("Software\\TAVELIN\\QnZV\\WL", RegValue::makeBinary("b", {0, 255, 1})));
  ASSERT_TRUE(a.setValue("Software\\Other", RegValue::makeString("s", "x")));
  std::string out = (d / "export.reg").string();
  EXPECT_FALSE(a.exportKey("Software\\Missing", out));
  ASSERT_TRUE(a.exportKey("Software\\TAVELIN", out));
  // An exported file begins directly with the header line, with no byte-order mark and a bare line
  // feed at its end.
  EXPECT_EQ(qnzvtest::readFile(out).rfind("Windows Registry Editor Version 5.00\n", 0), 0u);

  RegHive b("HKEY_CURRENT_USER", (d / "b.reg").string());
  ASSERT_TRUE(b.importFile(out));
  RegKey ka, kb;
  ASSERT_TRUE(a.copyKey("Software\\TAVELIN", ka));
  ASSERT_TRUE(b.copyKey("Software\\TAVELIN", kb));
  // Both trees are formatted under the same made-up root name, so the texts differ only if the
  // keys or values do.
  EXPECT_EQ(regFormat(ka, "X"), regFormat(kb, "X"));
  EXPECT_FALSE(b.keyExists("Software\\Other"));

  // A malformed file changes nothing, not even its valid first lines.
  qnzvtest::writeFile(d / "bad.reg",
                      "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\New]\n\"a\"=dword:1\n\"b\"=dword:zz\n");
  std::string before = qnzvtest::readFile(d / "b.reg");
  EXPECT_FALSE(b.importFile((d / "bad.reg").string()));
  EXPECT_EQ(qnzvtest::readFile(d / "b.reg"), before);
  EXPECT_FALSE(b.importFile((d / "missing.reg").string()));
}

// Two processes writing 1000 values each at once into the same hive lose none.
TEST(RegHive, ConcurrentWritersLoseNothing) {
  TempDir d;
  std::string p = hivePath(d);
  const int kEach = 1000;
  pid_t pids[2];
  for (int w = 0; w < 2; ++w) {
    pids[w] = fork();
    ASSERT_GE(pids[w], 0);
    if (pids[w] == 0) {
      // Each child opens its own hive after the fork, so the two share the file and no state in
      // memory.
      RegHive h("HKEY_CURRENT_USER", p);
      for (int i = 0; i < kEach; ++i)
        if (!h.setValue("Software\\Race", RegValue::makeDword("w" + std::to_string(w) + "_" + std::to_string(i),
                                                              static_cast<uint32_t>(i))))
          _exit(1);
      _exit(0);
    }
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  RegHive h("HKEY_CURRENT_USER", p);
  auto vals = h.valuesOf("Software\\Race");
  // The names differ by writer, w0_0 to w0_999 and w1_0 to w1_999, so an update overwritten by the
  // other process shows as a count below 2000.
  EXPECT_EQ(vals.size(), 2u * kEach);
  RegValue v;
  ASSERT_TRUE(h.getValue("Software\\Race", "w1_999", v));
  EXPECT_EQ(v.dword, 999u);
}

// A writer killed at any moment leaves a hive that loads, with the values it had before.
TEST(RegHive, KilledWriterLeavesTheOldHiveWhole) {
  TempDir d;
  std::string p = hivePath(d);
  {
    RegHive h("HKEY_CURRENT_USER", p);
    // These 50 values are the content that must outlive every kill in the rounds below.
    for (int i = 0; i < 50; ++i)
      ASSERT_TRUE(h.setValue("Software\\Base", RegValue::makeString("v" + std::to_string(i), std::string(200, 'a'))));
  }
  for (int round = 0; round < 8; ++round) {
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipefd[0]);
      RegHive h("HKEY_CURRENT_USER", p);
      // Twenty names of 20000 bytes each let the hive grow to some 400000 bytes, so a write takes
      // long enough for a kill to land inside it, while i % 20 keeps the file from growing
      // further.
      std::string big(20000, 'x');
      for (int i = 0;; ++i) {
        h.setValue("Software\\Churn", RegValue::makeString("c" + std::to_string(i % 20), big));
        // The byte is sent after the first write has returned, so the parent starts its delay only
        // when the child is busy writing.
        if (i == 0) {
          char c = 1;
          if (write(pipefd[1], &c, 1) != 1) _exit(1);
        }
      }
    }
    // With the parent's copy of the write end closed, the read below ends if the child dies early;
    // otherwise it would wait forever.
    close(pipefd[1]);
    char c;
    ASSERT_EQ(read(pipefd[0], &c, 1), 1);
    close(pipefd[0]);
    // The delay grows by 3 ms a round, from 1 ms to 22 ms, to hit different moments of a write.
    usleep(1000 + round * 3000);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    RegHive h("HKEY_CURRENT_USER", p);
    RegValue v;
    ASSERT_TRUE(h.getValue("Software\\Base", "v49", v)) << h.lastError();
    EXPECT_EQ(h.valuesOf("Software\\Base").size(), 50u);
    // And the hive stays writable; the next write clears what the dead writer left behind.
    EXPECT_TRUE(h.setValue("Software\\After", RegValue::makeDword("r", static_cast<uint32_t>(round))));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(d / "cfg")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    // Just the hive and its lock file may remain; a temporary of the killed writer would be a
    // third name.
    EXPECT_EQ(names, (std::vector<std::string>{"HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER.reg.lock"}));
  }
}

// A multi-string value in the form the Windows registry editor exports it: UTF-16LE strings, each with
// its terminator, a final empty one, hex pairs broken after the comma that reaches column 77, and
// continuation lines indented by two spaces.
TEST(RegFormat, MultiStringIsWrittenInTheRegistryEditorsForm) {
  RegKey root("HKEY_CURRENT_USER");
  root.ensure("Software\\TAVELIN\\QnZV")
      ->setValue(RegValue::makeMulti("Paths", {"C:\\Program Files\\QnZV", "D:\\data", "\xC3\xA9t\xC3\xA9"}));
  std::string text = regFormat(root, "HKEY_CURRENT_USER");
  // Lines are broken between bytes, not characters: the space 20,00 has its first byte at the end
  // of one line and its second at the start of the next. Each accented letter, two bytes in UTF-8,
  // becomes the single unit e9,00. Of the four zero bytes at the end, two finish the last string
  // and two are the empty string that closes the list.
  const std::string want =
      "\"Paths\"=hex(7):43,00,3a,00,5c,00,50,00,72,00,6f,00,67,00,72,00,61,00,6d,00,20,\\\n"
      "  00,46,00,69,00,6c,00,65,00,73,00,5c,00,51,00,6e,00,5a,00,56,00,00,00,44,00,\\\n"
      "  3a,00,5c,00,64,00,61,00,74,00,61,00,00,00,e9,00,74,00,e9,00,00,00,00,00\n";
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\TAVELIN\\QnZV]\n" + want), std::string::npos) << text;
  // An empty list is the terminator alone.
  RegKey empty("HKEY_CURRENT_USER");
  empty.ensure("K")->setValue(RegValue::makeMulti("None", {}));
  EXPECT_NE(regFormat(empty, "HKEY_CURRENT_USER").find("\"None\"=hex(7):00,00\n"), std::string::npos);
}

namespace {

// The hook is a plain function with no argument for the caller's data, so what it receives is kept
// in these globals.
std::vector<std::string> gDiagnostics;
int gDiagnosticLevel = 0;

void captureDiagnostic(int level, const char* format, va_list args) {
  char line[512];
  // A line longer than 511 characters would be cut here and fail the comparisons with lastError().
  std::vsnprintf(line, sizeof line, format, args);
  gDiagnostics.emplace_back(line);
  gDiagnosticLevel = level;
}

}  // namespace

// A hive that does not parse is reported once per change of its file, through the layer's diagnostic
// hook; with no hook installed the same line reaches the standard error stream.
TEST(RegHive, AnUnparsableHiveIsReportedOncePerChangeThroughTheHook) {
  TempDir d;
  std::string p = hivePath(d);
  std::filesystem::create_directories(d / "cfg");
  qnzvtest::writeFile(p, "this is not a hive\n");

  // The hook is shared by the whole process; the one found here is put back at the end for the
  // tests that follow.
  SYdiagnosticHook before = SYdiagnosticHookInstalled();
  gDiagnostics.clear();
  SYsetDiagnosticHook(&captureDiagnostic);
  {
    RegHive h("HKEY_CURRENT_USER", p);
    RegValue v;
    EXPECT_FALSE(h.getValue("K", "a", v));
    EXPECT_FALSE(h.getValue("K", "b", v));
    // The second lookup fails on the unchanged file without adding a line.
    ASSERT_EQ(gDiagnostics.size(), 1u);
    EXPECT_EQ(gDiagnostics[0], "RegHive: " + h.lastError() + "\n");
    EXPECT_EQ(gDiagnostics[0].rfind("RegHive: " + p + ": ", 0), 0u) << gDiagnostics[0];
    EXPECT_EQ(gDiagnosticLevel, SY_DIAGNOSTIC_ERROR);

    // The new text differs in length as well, so the file's size changes along with its contents.
    qnzvtest::writeFile(p, "still not a hive, and longer\n");
    EXPECT_FALSE(h.getValue("K", "a", v));
    EXPECT_EQ(gDiagnostics.size(), 2u);
  }

  SYsetDiagnosticHook(nullptr);
  {
    testing::internal::CaptureStderr();
    // A new hive object reports the file again although it has not changed since the last report:
    // what was already reported is remembered by the object, not by the process.
    RegHive h("HKEY_CURRENT_USER", p);
    RegValue v;
    EXPECT_FALSE(h.getValue("K", "a", v));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "RegHive: " + h.lastError() + "\n");
  }
  SYsetDiagnosticHook(before);
  // Still 2, so the report made without a hook did not reach the old one.
  EXPECT_EQ(gDiagnostics.size(), 2u);
}
