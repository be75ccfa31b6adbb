// Typed settings: read once, and again exactly when the store may read differently.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ConfigFixture.h"
#include "QnUIsettings.h"

using namespace QnUIconfig;

namespace {

constexpr const char* kKey = "Software\\TAVELIN\\QnZV\\Test";

int gReads = 0;

struct Sample {
  uint32_t number = 7;  // the default while the store holds nothing
  std::string text = "none";
  void Read(Registry& reg) {
    ++gReads;
    reg.ReadDword(kKey, "Number", number);
    reg.ReadString(kKey, "Text", text);
  }
};

class TypedSettings : public ConfigFolders {
 protected:
  void SetUp() override {
    ConfigFolders::SetUp();
    gReads = 0;
  }
  static void write(uint32_t n) {
    RegistryRef reg(Factory::Instance().GetRegistry());
    ASSERT_TRUE(reg->WriteDword(kKey, "Number", n));
  }
};

}  // namespace

TEST_F(TypedSettings, DefaultsThenOneReadUntilTheStoreChanges) {
  Settings<Sample> s;
  EXPECT_EQ(s.Get().number, 7u);
  EXPECT_EQ(s.Get().text, "none");
  EXPECT_EQ(gReads, 1) << "nothing changed: no second read";
  write(12);
  EXPECT_EQ(s.Get().number, 12u) << "a write through the store takes effect at once";
  EXPECT_EQ(gReads, 2);
  EXPECT_EQ(s.Get().number, 12u);
  EXPECT_EQ(gReads, 2);
  // Deleting the value brings the default back.
  {
    RegistryRef reg(Factory::Instance().GetRegistry());
    ASSERT_TRUE(reg->DeleteValue(kKey, "Number"));
  }
  EXPECT_EQ(s.Get().number, 7u);
  s.Reload();
  EXPECT_EQ(s.Get().number, 7u);
  EXPECT_EQ(gReads, 4) << "Reload reads again";
}

// Changes that do not pass through this process's store: the hive file replaced by another
// process, another hive (the environment changed), the other back end, changed defaults.
TEST_F(TypedSettings, ChangesFromOutsideTheProcessAreSeen) {
  write(1);
  Settings<Sample> s;
  EXPECT_EQ(s.Get().number, 1u);
  qnzvtest::writeFile(userHive().string() + ".new",
                      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\TAVELIN\\QnZV\\Test]\r\n"
                      "\"Number\"=dword:00000002\r\n");
  std::filesystem::rename(userHive().string() + ".new", userHive());
  EXPECT_EQ(s.Get().number, 2u) << "hive replaced by another process";

  qnzvtest::TempDir other;
  setenv("XDG_CONFIG_HOME", other.path().c_str(), 1);
  EXPECT_EQ(s.Get().number, 7u) << "another user folder, an empty hive";

  writeEtc("HKEY_CURRENT_USER.reg.xml",
           "<registry><key name=\"Software\\TAVELIN\\QnZV\\Test\"><value name=\"Text\">shipped</value>"
           "<value name=\"Number\" type=\"dword\">5</value></key></registry>");
  EXPECT_EQ(s.Get().text, "shipped") << "new defaults";
  EXPECT_EQ(s.Get().number, 5u);
  setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
  EXPECT_EQ(s.Get().number, 2u) << "the hive holds over the defaults";
  Factory::Instance().SetType(Factory::XmlDefaults);
  EXPECT_EQ(s.Get().number, 5u) << "the defaults alone";
  Factory::Instance().SetType(Factory::RegistryStore);
  EXPECT_EQ(s.Get().number, 2u);
}

TEST_F(TypedSettings, MachineStoreAndSuppressedWrites) {
  writeEtc("HKEY_LOCAL_MACHINE.reg.xml",
           "<registry><key name=\"Software\\TAVELIN\\QnZV\\Test\"><value name=\"Number\" type=\"dword\">9</value>"
           "</key></registry>");
  Settings<Sample> machine(Store::Machine);
  Settings<Sample> user;
  EXPECT_EQ(machine.Get().number, 9u);
  EXPECT_EQ(user.Get().number, 7u);
  Factory::Instance().SetWriteSuppressed(true);
  write(3);
  EXPECT_EQ(user.Get().number, 7u) << "a suppressed write changes nothing";
  Factory::Instance().SetWriteSuppressed(false);
}

// Readers handed one group share its one read and see a change together; a reader nobody handed a
// group reads the store through one of its own, and falls back to it when its owner's is taken back.
TEST_F(TypedSettings, ReadersShareTheirOwnersGroup) {
  write(3);
  auto owner = std::make_shared<Settings<Sample>>();
  SettingsHandle<Sample> a, b, alone;
  a.Use(owner);
  b.Use(owner);
  EXPECT_TRUE(a.Handed());
  EXPECT_FALSE(alone.Handed());
  EXPECT_EQ(a.Values().number, 3u);
  EXPECT_EQ(b.Values().number, 3u);
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_EQ(gReads, 1) << "two readers of one group: one read";
  EXPECT_EQ(alone.Values().number, 3u);
  EXPECT_EQ(gReads, 2);
  write(4);
  EXPECT_EQ(a.Values().number, 4u);
  EXPECT_EQ(b.Values().number, 4u);
  EXPECT_EQ(alone.Values().number, 4u);
  EXPECT_EQ(gReads, 4);
  a.Use(nullptr);
  EXPECT_NE(a.Get(), owner);
  EXPECT_EQ(a.Values().number, 4u);
}
