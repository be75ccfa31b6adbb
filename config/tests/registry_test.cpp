/*
 * Exercises the registry layer through files on disk: values written by one registry object are
 * checked through a second object, through the raw text of the hive file or through an exported
 * copy. The fixture puts a small XML defaults file in place before a test body runs, so the user
 * registry from the factory answers from two layers, the writable hive first and the defaults
 * behind it. Tests that need a separate source or target build a store directly on a file or on
 * XML text. Write suppression is switched on the shared factory and reaches registry objects
 * obtained before the switch.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ConfigFixture.h"
#include "QnUIconfig.h"

using namespace QnUIconfig;

namespace {
// The tests depend on details of this text. Title has no type attribute and must read as a string
// with its entity decoded, Empty is a key without values or subkeys, and ShowOverlay sits on the
// program key itself so that a values-only copy has something to carry over. Changing or adding a
// key or value here shifts the counts expected in the tree walk test.
const char* kUserDefaults = R"(<?xml version="1.0" encoding="UTF-8"?>
<registry>
  <key name="Software\TAVELIN\QnZV">
    <value name="ShowOverlay" type="dword">1</value>
    <key name="WL">
      <value name="size value" type="dword">512</value>
      <value name="flags" type="dword">30</value>
      <value name="Title">default &amp; title</value>
      <value name="List" type="multi"><string>one</string><string>two</string></value>
      <value name="Bytes" type="binary">00 ff 10</value>
    </key>
    <key name="Empty"/>
  </key>
</registry>
)";
const std::string kWL = SectionKey(kProgramKey, "WL");
}  // namespace

// Gives each test the same user defaults. A test that needs machine defaults or a machine hive
// writes those files itself before it asks the factory for that registry.
class ConfigRegistry : public ConfigFolders {
 protected:
  void SetUp() override {
    ConfigFolders::SetUp();
    writeEtc("HKEY_CURRENT_USER.reg.xml", kUserDefaults);
  }
};

// Writes go through one reference and reads through another obtained later, so a value has to
// survive outside the object that wrote it.
TEST_F(ConfigRegistry, EachTypeWrittenThenRead) {
  RegistryRef r(Factory::Instance().GetRegistry());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetType(), 0);
  ASSERT_TRUE(r->WriteString(kWL, "s", "text \"quoted\""));
  ASSERT_TRUE(r->WriteMultiString(kWL, "m", {"a", "b c", "\xC3\xA9"}));
  ASSERT_TRUE(r->WriteDword(kWL, "d", 0xDEADBEEF));
  ASSERT_TRUE(r->WriteBool(kWL, "b", true));
  ASSERT_TRUE(r->WriteBinary(kWL, "bin", {0, 1, 2, 255}));
  ASSERT_TRUE(r->WriteValue(kWL, "v", Value::FromMultiString({"x"})));
  // A Value without a type has nothing to store, so the write is refused.
  EXPECT_FALSE(r->WriteValue(kWL, "unset", Value()));

  // A second registry object reads the file.
  RegistryRef r2(Factory::Instance().GetCurrentUserRegistry());
  std::string s;
  std::vector<std::string> m;
  uint32_t d = 0;
  bool b = false;
  std::vector<uint8_t> bin;
  Value v;
  // Written as "s" and read as "S": value names match without regard to case.
  ASSERT_TRUE(r2->ReadString(kWL, "S", s));
  EXPECT_EQ(s, "text \"quoted\"");
  ASSERT_TRUE(r2->ReadMultiString(kWL, "m", m));
  EXPECT_EQ(m, (std::vector<std::string>{"a", "b c", "\xC3\xA9"}));
  ASSERT_TRUE(r2->ReadDword(kWL, "d", d));
  EXPECT_EQ(d, 0xDEADBEEFu);
  int32_t i = 0;
  // The same 32 bits read as signed: 0xDEADBEEF comes back as -559038737, with no range error.
  ASSERT_TRUE(r2->ReadInt(kWL, "d", i));
  EXPECT_EQ(i, static_cast<int32_t>(0xDEADBEEF));
  ASSERT_TRUE(r2->ReadBool(kWL, "b", b));
  EXPECT_TRUE(b);
  ASSERT_TRUE(r2->ReadBinary(kWL, "bin", bin));
  EXPECT_EQ(bin, (std::vector<uint8_t>{0, 1, 2, 255}));
  ASSERT_TRUE(r2->ReadValue(kWL, "v", v));
  EXPECT_EQ(v, Value::FromMultiString({"x"}));
  // The values live in the per-user hive file.
  EXPECT_NE(qnzvtest::readFile(userHive()).find("[HKEY_CURRENT_USER\\Software\\TAVELIN\\QnZV\\WL]"), std::string::npos);
}

// Follows one lookup through its layers: the user hive, then the XML defaults, then whatever the
// caller's variable already held. Variables are preset to a value that differs from the expected
// one, so a read that reports success without storing anything is caught.
TEST_F(ConfigRegistry, MissingValuesFallBackToTheXmlDefaultsThenToTheCaller) {
  RegistryRef r(Factory::Instance().GetRegistry());
  uint32_t d = 4;
  ASSERT_TRUE(r->ReadDword(kWL, "size value", d));
  EXPECT_EQ(d, 512u);
  std::string s;
  ASSERT_TRUE(r->ReadString(kWL, "title", s));
  EXPECT_EQ(s, "default & title");
  std::vector<std::string> m;
  ASSERT_TRUE(r->ReadMultiString(kWL, "List", m));
  EXPECT_EQ(m, (std::vector<std::string>{"one", "two"}));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(r->ReadBinary(kWL, "Bytes", bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0xff, 0x10}));
  // Neither holds it: the caller's default stays.
  d = 4;
  EXPECT_FALSE(r->ReadDword(kWL, "mouse acceleration", d));
  EXPECT_EQ(d, 4u);
  // A user value hides the default; deleting it shows the default again.
  ASSERT_TRUE(r->WriteDword(kWL, "size value", 300));
  ASSERT_TRUE(r->ReadDword(kWL, "size value", d));
  EXPECT_EQ(d, 300u);
  // Deletion removes the user's entry only. The read that follows succeeds again with 512 from the
  // defaults, so a successful delete does not mean that the value can no longer be read.
  ASSERT_TRUE(r->DeleteValue(kWL, "size value"));
  ASSERT_TRUE(r->ReadDword(kWL, "size value", d));
  EXPECT_EQ(d, 512u);
  // A user value that does not convert lets the default answer.
  ASSERT_TRUE(r->WriteString(kWL, "flags", "not a number"));
  // The fallback works on conversion as well as on absence: the string in the hive cannot become a
  // number, so the read goes on to the default 30 instead of failing.
  ASSERT_TRUE(r->ReadDword(kWL, "flags", d));
  EXPECT_EQ(d, 30u);
  // Key queries see both.
  EXPECT_TRUE(r->KeyExists(SectionKey(kProgramKey, "Empty")));
  // Existence and content are separate questions: a key with neither values nor subkeys exists but
  // has no content.
  EXPECT_FALSE(r->KeyHasContent(SectionKey(kProgramKey, "Empty")));
  EXPECT_TRUE(r->KeyHasContent(kWL));
  EXPECT_FALSE(r->KeyExists(SectionKey(kProgramKey, "Nothing")));
}

// A value outside the range is rejected, not clamped to the nearer limit. Storing 1025 shows the
// difference: the result is the preset 256, where clamping would give 1024. Both limits belong to
// the range, as 256 and 1024 are accepted.
TEST_F(ConfigRegistry, OutOfRangeValuesKeepTheDefault) {
  RegistryRef r(Factory::Instance().GetRegistry());
  // The "WL" "size value" range is 256 to 1024.
  struct Case {
    uint32_t stored;
    uint32_t expect;
  } cases[] = {{255, 256}, {256, 256}, {1024, 1024}, {1025, 256}, {0xFFFFFFFF, 256}};
  for (const auto& c : cases) {
    ASSERT_TRUE(r->WriteDword(kWL, "size value", c.stored));
    // Reset on each pass, because a rejected read leaves the variable alone and would otherwise
    // show the previous case's number.
    uint32_t v = 256;
    r->ReadDwordInRange(kWL, "size value", 256, 1024, v);
    EXPECT_EQ(v, c.expect) << c.stored;
  }
  // Stored as 0xFFFFFFFD and read back as -3, which is below the minimum of 1. The signed reader
  // must compare signed numbers; taken as unsigned, the value would be huge instead of negative.
  ASSERT_TRUE(r->WriteDword(kWL, "mouse acceleration", static_cast<uint32_t>(-3)));
  int32_t acc = 4;
  EXPECT_FALSE(r->ReadIntInRange(kWL, "mouse acceleration", 1, 7, acc));
  EXPECT_EQ(acc, 4);
}

TEST_F(ConfigRegistry, WriteSuppressionChangesNothingButExportStillWorks) {
  RegistryRef r(Factory::Instance().GetRegistry());
  ASSERT_TRUE(r->WriteDword(kWL, "keep", 1));
  ASSERT_TRUE(r->WriteString(SectionKey(kProgramKey, "Other"), "x", "y"));
  // Taken after the two set-up writes and before suppression starts, so a later difference can
  // only come from a suppressed call.
  std::string before = qnzvtest::readFile(userHive());
  std::string importFile = (dir_ / "in.reg").string();
  qnzvtest::writeFile(importFile,
                      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\New]\n\"a\"=dword:00000001\n");
  RegistryRef machine(Factory::Instance().GetLocalMachineRegistry());

  // From here on the modifying calls report success without acting. The registry objects were
  // obtained earlier, so the switch must be consulted at the time of the call and not when an
  // object is made.
  Factory::Instance().SetWriteSuppressed(true);
  EXPECT_TRUE(r->WriteDword(kWL, "keep", 2));
  EXPECT_TRUE(r->WriteString(kWL, "new", "v"));
  EXPECT_TRUE(r->WriteMultiString(kWL, "m", {"a"}));
  EXPECT_TRUE(r->WriteBinary(kWL, "b", {1}));
  EXPECT_TRUE(r->WriteBool(kWL, "f", true));
  EXPECT_TRUE(r->CreateKey("Software\\Created"));
  EXPECT_TRUE(r->DeleteValue(kWL, "keep"));
  EXPECT_TRUE(r->DeleteValue(kWL, "never there"));
  EXPECT_TRUE(r->DeleteKey(SectionKey(kProgramKey, "Other")));
  EXPECT_TRUE(r->DeleteKeyContent(kProgramKey));
  EXPECT_TRUE(r->CopyKey(*r, kWL));
  EXPECT_TRUE(r->ImportReg(importFile));
  EXPECT_TRUE(machine->WriteDword("Software\\TAVELIN", "x", 1));  // even the read-only hive "succeeds"
  EXPECT_EQ(qnzvtest::readFile(userHive()), before);

  // Reading is unaffected and still gives the stored 1, not the 2 that the suppressed write was
  // handed. A caller cannot learn from the return value that its write was dropped.
  uint32_t d = 0;
  ASSERT_TRUE(r->ReadDword(kWL, "keep", d));
  EXPECT_EQ(d, 1u);
  std::string out = (dir_ / "export.reg").string();
  // Export still writes, since it creates a file the caller names and leaves the hive as it is.
  ASSERT_TRUE(r->ExportReg(kProgramKey, out));
  EXPECT_NE(qnzvtest::readFile(out).find("\"keep\"=dword:00000001"), std::string::npos);
}

// Every suppressed write, deletion, copy and import answers success, also where the unsuppressed
// call would fail (a missing key or value, a malformed file), and no hive file changes.
TEST_F(ConfigRegistry, SuppressedCallsAnswerSuccessAndChangeNoFile) {
  // Gives the read-only hive a real file, so that its bytes can be compared after each call like
  // those of the writable stores.
  writeEtc("HKEY_LOCAL_MACHINE.reg",
           "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\TAVELIN]\n\"m\"=dword:00000001\n");
  RegistryRef r(Factory::Instance().GetRegistry());
  RegistryRef machine(Factory::Instance().GetLocalMachineRegistry());
  RegistryRef other(CreateRegStoreRegistry("HKEY_CURRENT_USER", (dir_ / "other.reg").string(), false));
  ASSERT_TRUE(r->WriteDword(kWL, "keep", 1));
  ASSERT_TRUE(other->WriteString("Software\\Elsewhere", "x", "y"));
  const std::string malformed = (dir_ / "bad.reg").string();
  qnzvtest::writeFile(malformed, "not a registry file\n");
  const std::string files[] = {userHive().string(), (etc() / "HKEY_LOCAL_MACHINE.reg").string(),
                               (dir_ / "other.reg").string()};
  std::vector<std::string> before;
  for (const auto& f : files) before.push_back(qnzvtest::readFile(f));
  // An empty snapshot would let the later comparisons succeed without proving anything about these
  // two hives.
  ASSERT_FALSE(before[0].empty());
  ASSERT_FALSE(before[1].empty());

  // Unsuppressed, the calls marked so would answer false.
  ASSERT_FALSE(r->CopyKey(*r, "Software\\Missing"));
  ASSERT_FALSE(r->DeleteValue(kWL, "never there"));
  ASSERT_FALSE(r->ImportReg(malformed));

  // Building the table runs none of the calls. The lambdas hold references to the registries and
  // paths above and are invoked in the loop, after suppression is on. The text beside each one
  // names it in a failure message.
  const std::pair<const char*, std::function<bool()>> calls[] = {
      {"write", [&] { return r->WriteDword(kWL, "keep", 2); }},
      {"write a new key", [&] { return r->WriteString("Software\\Created", "v", "w"); }},
      {"create a key", [&] { return r->CreateKey("Software\\Created2"); }},
      {"write the read-only hive", [&] { return machine->WriteDword("Software\\TAVELIN", "m", 2); }},
      {"delete a value", [&] { return r->DeleteValue(kWL, "keep"); }},
      {"delete a missing value", [&] { return r->DeleteValue(kWL, "never there"); }},
      {"delete a key", [&] { return r->DeleteKey(kWL); }},
      {"delete a missing key", [&] { return r->DeleteKey("Software\\Missing"); }},
      {"clear a missing key", [&] { return r->DeleteKeyContent("Software\\Missing"); }},
      {"copy a key", [&] { return r->CopyKey(*r, kWL); }},
      {"copy from another store", [&] { return r->CopyKey(*other, "Software\\Elsewhere"); }},
      {"copy a key the source lacks", [&] { return r->CopyKey(*r, "Software\\Missing"); }},
      {"copy a key the other store lacks", [&] { return r->CopyKey(*other, "Software\\Missing", CopyValues); }},
      {"copy into the read-only hive", [&] { return machine->CopyKey(*r, kWL); }},
      {"import a malformed file", [&] { return r->ImportReg(malformed); }},
  };
  Factory::Instance().SetWriteSuppressed(true);
  for (const auto& [what, call] : calls) {
    EXPECT_TRUE(call()) << what;
    // The files are compared after each call and not once at the end, so a change is reported
    // against the call that caused it.
    for (size_t i = 0; i < std::size(files); ++i) EXPECT_EQ(qnzvtest::readFile(files[i]), before[i]) << what << ": " << files[i];
  }
  Factory::Instance().SetWriteSuppressed(false);
  uint32_t d = 0;
  ASSERT_TRUE(r->ReadDword(kWL, "keep", d));
  EXPECT_EQ(d, 1u);
  // Checks the view through the registry as well as the file: a suppressed write must not leave a
  // key behind in memory either.
  EXPECT_FALSE(r->KeyExists("Software\\Created"));
}

// Round trip through the exported text: write, export, import into a separate store, compare, then
// export again. The values are chosen to strain the format: bytes that are not valid UTF-8,
// backslashes and quotes, each of the 256 byte values, and a key two levels below WL.
TEST_F(ConfigRegistry, ExportedFileImportsIntoAnEmptyStore) {
  RegistryRef r(Factory::Instance().GetRegistry());
  ASSERT_TRUE(r->WriteMultiString(kWL, "m", {"first", "", "third"}));  // empty entries cannot be kept
  ASSERT_TRUE(r->WriteMultiString(kWL, "m2", {"\xFF\xFE", "x\\y\"z"}));
  std::vector<uint8_t> allBytes;
  for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<uint8_t>(i));
  ASSERT_TRUE(r->WriteBinary(kWL, "bin", allBytes));
  ASSERT_TRUE(r->WriteDword(SectionKey(kWL, "Deep\\Deeper"), "d", 9));
  ASSERT_TRUE(r->WriteString(kProgramKey, "", "default value"));
  std::string out = (dir_ / "export.reg").string();
  ASSERT_TRUE(r->ExportReg(kProgramKey, out));

  // An empty store of its own (no fallback).
  RegistryRef fresh(CreateRegStoreRegistry("HKEY_CURRENT_USER", (dir_ / "fresh.reg").string(), false));
  ASSERT_TRUE(fresh->ImportReg(out));
  std::vector<std::string> m;
  ASSERT_TRUE(fresh->ReadMultiString(kWL, "m", m));
  // Three entries went in and two come back. The empty one in the middle is dropped and the rest
  // keep their order, so positions in a list can shift.
  EXPECT_EQ(m, (std::vector<std::string>{"first", "third"}));
  ASSERT_TRUE(fresh->ReadMultiString(kWL, "m2", m));
  EXPECT_EQ(m, (std::vector<std::string>{"\xFF\xFE", "x\\y\"z"}));
  std::vector<uint8_t> bin;
  ASSERT_TRUE(fresh->ReadBinary(kWL, "bin", bin));
  EXPECT_EQ(bin, allBytes);
  uint32_t d = 0;
  // Key path and value name are both given in another case than they were written, so the match
  // must also hold for names that arrived by import.
  ASSERT_TRUE(fresh->ReadDword(SectionKey(kWL, "deep\\DEEPER"), "D", d));
  EXPECT_EQ(d, 9u);
  std::string s;
  ASSERT_TRUE(fresh->ReadString(kProgramKey, "", s));
  EXPECT_EQ(s, "default value");
  // And exporting the imported store gives the same file.
  std::string again = (dir_ / "again.reg").string();
  // Comparing the files byte for byte also pins the order of keys and values and the formatting,
  // which the single reads above do not cover.
  ASSERT_TRUE(fresh->ExportReg(kProgramKey, again));
  EXPECT_EQ(qnzvtest::readFile(again), qnzvtest::readFile(out));
}

// Uses one small tree for enumeration, copying and deletion. The user hive supplies A with B and C
// below it, the defaults supply Empty and WL, and these calls must treat the two as one tree.
TEST_F(ConfigRegistry, TreeWalksCopiesAndDeletions) {
  RegistryRef r(Factory::Instance().GetRegistry());
  ASSERT_TRUE(r->WriteDword(SectionKey(kProgramKey, "A\\B"), "x", 1));
  ASSERT_TRUE(r->WriteDword(SectionKey(kProgramKey, "A\\C"), "y", 2));
  auto subs = r->EnumSubKeys(kProgramKey);
  EXPECT_EQ(subs, (std::vector<std::string>{"A", "Empty", "WL"}));  // user keys first, then defaults
  std::vector<std::pair<std::string, int>> seen;
  EXPECT_TRUE(r->WalkKeys(kProgramKey, [&](const std::string& p, int depth) {
    seen.emplace_back(p, depth);
    return true;
  }));
  // The five are A, A\B, A\C, Empty and WL. The starting key itself is not reported, its direct
  // children have depth 1, and a parent comes before its children.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], std::make_pair(SectionKey(kProgramKey, "A"), 1));
  EXPECT_EQ(seen[1], std::make_pair(SectionKey(kProgramKey, "A\\B"), 2));
  int count = 0;
  // A callback that returns false ends the walk, and WalkKeys passes that on as its own result.
  // Here the first call gives 1 < 2 and goes on, the second gives 2 < 2 and stops, so count ends
  // at 2.
  EXPECT_FALSE(r->WalkKeys(kProgramKey, [&](const std::string&, int) { return ++count < 2; }));
  EXPECT_EQ(count, 2);
  auto vals = r->EnumValues(kWL);
  EXPECT_EQ(vals.size(), 5u);

  // Copy the defaults' WL key (values only, then with subkeys) into a store of its own.
  RegistryRef other(CreateRegStoreRegistry("HKEY_CURRENT_USER", (dir_ / "other.reg").string(), false));
  // Without CopySubKeys only the key's own values travel, so ShowOverlay arrives and WL does not.
  // The copy lands at the same path in the target.
  ASSERT_TRUE(other->CopyKey(*r, kProgramKey, CopyValues));
  EXPECT_TRUE(other->ValueExists(kProgramKey, "ShowOverlay"));
  EXPECT_FALSE(other->KeyExists(kWL));
  // The copy takes what the source would answer, not just its hive: 512 comes from the defaults
  // and the 2 under A\C from the user's file.
  ASSERT_TRUE(other->CopyKey(*r, kProgramKey, CopyValues | CopySubKeys));
  uint32_t d = 0;
  ASSERT_TRUE(other->ReadDword(kWL, "size value", d));
  EXPECT_EQ(d, 512u);
  ASSERT_TRUE(other->ReadDword(SectionKey(kProgramKey, "A\\C"), "y", d));
  EXPECT_EQ(d, 2u);
  EXPECT_FALSE(other->CopyKey(*r, "Software\\Nothing"));

  EXPECT_FALSE(r->DeleteKey(""));
  // Clearing a key removes its values and subkeys but keeps the key, while DeleteKey removes the
  // key too. Deleting it a second time then fails because nothing is left.
  EXPECT_TRUE(r->DeleteKeyContent(SectionKey(kProgramKey, "A")));
  EXPECT_TRUE(r->KeyExists(SectionKey(kProgramKey, "A")));
  EXPECT_FALSE(r->KeyExists(SectionKey(kProgramKey, "A\\B")));
  EXPECT_TRUE(r->DeleteKey(SectionKey(kProgramKey, "a")));
  EXPECT_FALSE(r->KeyExists(SectionKey(kProgramKey, "A")));
  EXPECT_FALSE(r->DeleteKey(SectionKey(kProgramKey, "A")));
}

// The machine registry has the same two layers, Site from the defaults and Beds from the hive
// file, but refuses writes. Reading Beds again after the refused write shows that nothing changed
// in memory.
TEST_F(ConfigRegistry, MachineHiveIsReadOnlyWithItsDefaults) {
  writeEtc("HKEY_LOCAL_MACHINE.reg.xml",
           "<registry><key name=\"Software\\TAVELIN\"><value name=\"Site\">main</value></key></registry>");
  writeEtc("HKEY_LOCAL_MACHINE.reg",
           "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\TAVELIN]\n\"Beds\"=dword:00000004\n");
  RegistryRef m(Factory::Instance().GetLocalMachineRegistry());
  std::string s;
  uint32_t d = 0;
  ASSERT_TRUE(m->ReadString("software\\tavelin", "site", s));
  EXPECT_EQ(s, "main");
  ASSERT_TRUE(m->ReadDword("Software\\TAVELIN", "Beds", d));
  EXPECT_EQ(d, 4u);
  EXPECT_FALSE(m->WriteDword("Software\\TAVELIN", "Beds", 5));
  ASSERT_TRUE(m->ReadDword("Software\\TAVELIN", "Beds", d));
  EXPECT_EQ(d, 4u);
}

TEST_F(ConfigRegistry, XmlBackEndAndMalformedDefaults) {
  // The type has to be chosen before GetRegistry is called, since that call returns an object of
  // the selected kind. This back end can be read and exported but refuses writes and imports.
  Factory::Instance().SetType(Factory::XmlDefaults);
  RegistryRef x(Factory::Instance().GetRegistry());
  EXPECT_EQ(x->GetType(), 1);
  uint32_t d = 0;
  ASSERT_TRUE(x->ReadDword(kWL, "flags", d));
  EXPECT_EQ(d, 30u);
  EXPECT_FALSE(x->WriteDword(kWL, "flags", 1));
  EXPECT_FALSE(x->ImportReg((dir_ / "none.reg").string()));
  std::string out = (dir_ / "x.reg").string();
  ASSERT_TRUE(x->ExportReg("Software", out));
  // 512 is 0x200, written as eight hexadecimal digits.
  EXPECT_NE(qnzvtest::readFile(out).find("\"size value\"=dword:00000200"), std::string::npos);

  std::string err;
  // Text that breaks off still yields a registry object that can be queried. The failure is
  // reported through err, and the key that was begun is not kept.
  RegistryRef bad(CreateXmlRegistryFromText("HKEY_CURRENT_USER", "<registry><key name=\"A\"><value", &err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(bad->KeyExists("A"));
  // One unreadable value does not cost the rest of the text: "n" is left out and named in the
  // message, while its neighbour loads, with 0x10 read as 16.
  RegistryRef badValue(CreateXmlRegistryFromText(
      "HKEY_CURRENT_USER", "<registry><key name=\"A\"><value name=\"n\" type=\"dword\">x</value>"
                           "<value name=\"ok\" type=\"dword\">0x10</value></key></registry>", &err));
  EXPECT_NE(err.find("\"n\""), std::string::npos);
  EXPECT_FALSE(badValue->ValueExists("A", "n"));
  ASSERT_TRUE(badValue->ReadDword("A", "ok", d));
  EXPECT_EQ(d, 16u);
}

// Works on raw pointers because a RegistryRef would release on its own and disturb the counts. A
// registry from the factory starts with one reference, owned by the caller.
TEST_F(ConfigRegistry, ReferenceCountsAndFallbackLifetime) {
  Registry* r = Factory::Instance().GetRegistry();
  Registry* fb = r->GetFallback();
  ASSERT_NE(fb, nullptr);
  // The extra reference keeps the fallback alive past its registry. Deleting r drops the count
  // from 2 to 1, and the last line takes it to 0; without this call fb would dangle there.
  EXPECT_EQ(fb->AddRef(), 2);  // the registry holds one
  EXPECT_EQ(r->AddRef(), 2);
  EXPECT_EQ(r->Release(), 1);
  EXPECT_EQ(r->Release(), 0);  // deleted, its fallback released
  EXPECT_EQ(fb->Release(), 0);
}

// The shipped defaults parse and give the values the program relies on.
TEST(ShippedDefaults, UserAndMachineFilesParse) {
  // Reads the file from the source tree and parses it directly, without the factory or the
  // fixture's folders. The shipped "size value" is 256 while the test defaults say 512, so the two
  // sets cannot be confused.
  std::string text = qnzvtest::readFile(qnzvtest::sourceDir() / "data/HKEY_CURRENT_USER.reg.xml");
  std::string err;
  RegistryRef u(CreateXmlRegistryFromText("HKEY_CURRENT_USER", text, &err));
  EXPECT_EQ(err, "");
  uint32_t d = 0;
  ASSERT_TRUE(u->ReadDword(kWL, "size value", d));
  EXPECT_EQ(d, 256u);
  ASSERT_TRUE(u->ReadDword(SectionKey(kProgramKey, "palette"), "bwcount", d));
  EXPECT_EQ(d, 128u);
  ASSERT_TRUE(u->ReadDword("Software\\TAVELIN\\Selection Window", "Image Level", d));
  EXPECT_EQ(d, 1u);
  text = qnzvtest::readFile(qnzvtest::sourceDir() / "data/HKEY_LOCAL_MACHINE.reg.xml");
  RegistryRef m(CreateXmlRegistryFromText("HKEY_LOCAL_MACHINE", text, &err));
  EXPECT_EQ(err, "");
  ASSERT_TRUE(m->ReadDword("Software\\TAVELIN\\VORNASRV", "insertdicomdir", d));
  EXPECT_EQ(d, 1u);
}
