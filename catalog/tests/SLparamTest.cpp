// Connection parameters from the settings, written back, and the URIs they accept.
#include <gtest/gtest.h>

#include <cstdlib>

#include "QnUIconfig.h"
#include "SLparam.h"
#include "SLtestUtil.h"
#include "SLuri.h"
#include "SYini.h"

namespace fs = std::filesystem;
using QnUIconfig::Factory;
using QnUIconfig::RegistryRef;

namespace {

// Points the user and the machine settings at a temporary folder through two environment variables
// and puts the variables back afterwards. A test therefore sees just the settings it writes, and
// the real ones stay untouched.
class Params : public ::testing::Test {
 protected:
  void SetUp() override {
    sltest::app();
    // The values are copied into strings because the pointer from getenv need not survive the
    // setenv below. A variable that was not set is kept as an empty string, which TearDown turns
    // into unsetenv.
    saved_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    savedRoot_ = std::getenv("TAVELIN_ZV_ROOT_FOLDER") ? std::getenv("TAVELIN_ZV_ROOT_FOLDER") : "";
    setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
    setenv("TAVELIN_ZV_ROOT_FOLDER", (dir_ / "root").c_str(), 1);
    fs::create_directories(dir_ / "root/etc");
    // The factory is a single shared instance, so suppression switched on elsewhere would carry
    // over into these tests and the writes would not reach the settings.
    Factory::Instance().SetWriteSuppressed(false);
  }
  void TearDown() override {
    auto restore = [](const char* name, const std::string& v) {
      if (v.empty()) unsetenv(name);
      else setenv(name, v.c_str(), 1);
    };
    restore("XDG_CONFIG_HOME", saved_);
    restore("TAVELIN_ZV_ROOT_FOLDER", savedRoot_);
  }
  // The text holds whole sections; the header line is put in front here. The folder is made on
  // demand, whereas writeMachine relies on the one SetUp has made.
  void writeUser(const std::string& text) {
    fs::create_directories(dir_ / "xdg/TAVELIN");
    qnzvtest::writeFile(dir_ / "xdg/TAVELIN/HKEY_CURRENT_USER.reg", "Windows Registry Editor Version 5.00\n\n" + text);
  }
  void writeMachine(const std::string& text) {
    qnzvtest::writeFile(dir_ / "root/etc/HKEY_LOCAL_MACHINE.reg", "Windows Registry Editor Version 5.00\n\n" + text);
  }
  qnzvtest::TempDir dir_;
  std::string saved_, savedRoot_;
};

}  // namespace

TEST_F(Params, ConfiguredConnectionDefaultsAndFallbackKey) {
  SLdicomDirParam p(nullptr, SLconnParam::Configured);
  // No settings exist yet, and reading still succeeds with defaults. The display name has no value
  // of its own and takes the description.
  ASSERT_TRUE(p.Read(2));
  EXPECT_EQ(p.GetDescription(), "DICOM DIR");
  EXPECT_EQ(p.GetDisplayName(), "DICOM DIR");
  EXPECT_EQ(p.GetFolder(), SLdicomDirParam::DefaultFolder());
  EXPECT_FALSE(p.GetAnonymize());
  EXPECT_EQ(p.GetFolder().find('\\'), std::string::npos);

  // Entry 3 stands only under the key without Connections, and entry 4 only under the key with it.
  // Reading must find both, so settings kept at the former place still work.
  writeUser("[HKEY_CURRENT_USER\\Software\\TAVELIN\\QnWin\\DICOMDIR\\dcdcnf#3]\n\"desc\"=\"Old CD\"\n"
            "\"directory\"=\"/media/old\"\n\"anonymized\"=dword:00000001\n\n"
            "[HKEY_CURRENT_USER\\Software\\TAVELIN\\Connections\\DICOMDIR\\dcdcnf#4]\n\"desc\"=\"New\"\n"
            "\"dname\"=\"Shown\"\n");
  SLdicomDirParam three(nullptr, SLconnParam::Configured);
  ASSERT_TRUE(three.Read(3));
  EXPECT_EQ(three.GetDescription(), "Old CD");
  EXPECT_EQ(three.GetFolder(), "/media/old");
  EXPECT_TRUE(three.GetAnonymize());
  SLdicomDirParam four(nullptr, SLconnParam::Configured);
  ASSERT_TRUE(four.Read(4));
  EXPECT_EQ(four.GetDescription(), "New");
  EXPECT_EQ(four.GetDisplayName(), "Shown");
  EXPECT_EQ(four.GetNumber(), 4);
}

TEST_F(Params, StoreServerNeedsItsFileSet) {
  // The three sections differ in insertdicomdir: absent, 0 and 1. Absent counts as allowed, so
  // number 0 is read from the section without a digit, while the explicit 0 refuses number 2
  // although its path is there.
  writeMachine("[HKEY_LOCAL_MACHINE\\Software\\TAVELIN\\VORNASRV]\n\"dicom Files path\"=\"/srv/store\"\n\n"
               "[HKEY_LOCAL_MACHINE\\Software\\TAVELIN\\VORNASRV2]\n\"dicom Files path\"=\"/srv/two\"\n"
               "\"insertdicomdir\"=dword:00000000\n\n"
               "[HKEY_LOCAL_MACHINE\\Software\\TAVELIN\\VORNASRV3]\n\"dicom Files path\"=\"/srv/three\"\n"
               "\"insertdicomdir\"=dword:00000001\n\"dname\"=\"Store 3\"\n");
  SLdicomDirParam zero(nullptr, SLconnParam::StoreServer);
  ASSERT_TRUE(zero.Read(0));
  EXPECT_EQ(zero.GetFolder(), "/srv/store");
  EXPECT_EQ(zero.GetDescription(), "JRV VORNADEPOT");
  EXPECT_EQ(zero.GetNumber(), -1);
  SLdicomDirParam two(nullptr, SLconnParam::StoreServer);
  EXPECT_FALSE(two.Read(2));
  // A refused read leaves the folder empty, so the path /srv/two must not be left behind in the
  // object.
  EXPECT_EQ(two.GetFolder(), "");
  SLdicomDirParam three(nullptr, SLconnParam::StoreServer);
  ASSERT_TRUE(three.Read(3));
  EXPECT_EQ(three.GetDescription(), "JRV VORNADEPOT #3");
  EXPECT_EQ(three.GetDisplayName(), "Store 3");
  SLdicomDirParam missing(nullptr, SLconnParam::StoreServer);
  EXPECT_FALSE(missing.Read(9));
}

TEST_F(Params, WriteGoesToTheSettingsAndTheFolder) {
  qnzvtest::TempDir folder;
  SLdicomDirParam p(nullptr, SLconnParam::Configured);
  p.SetDescription("Archive");
  p.SetFolder(folder.path().c_str());
  p.SetAnonymize(true);
  ASSERT_TRUE(p.Write(5));
  SLdicomDirParam back(nullptr, SLconnParam::Configured);
  ASSERT_TRUE(back.Read(5));
  EXPECT_EQ(back.GetDescription(), "Archive");
  EXPECT_EQ(back.GetFolder(), folder.path().string());
  EXPECT_TRUE(back.GetAnonymize());
  {
    // No display name was given, so the settings get no such value at all. The ini file in the
    // folder does get the entry, but empty.
    RegistryRef reg(Factory::Instance().GetRegistryScope1());
    EXPECT_FALSE(reg->ValueExists(SLdicomDirParam::ConfigurationKey(5, false), "dname"));
  }
  sys::IniFile ini;
  ASSERT_TRUE(ini.load((folder / "DICOMDIR.ini").string()));
  EXPECT_EQ(ini.getString("DICOMDIR", "desc", "?"), "Archive");
  // The default "?" tells a missing entry from an empty one: an empty answer means the entry is in
  // the file.
  EXPECT_EQ(ini.getString("DICOMDIR", "dname", "?"), "");
  EXPECT_EQ(ini.getString("DICOMDIR", "anonymized", "?"), "1");
  // A folder that cannot take the file fails the write.
  qnzvtest::writeFile(folder / "plain", "x");
  // The folder is now an ordinary file, so no DICOMDIR.ini can be made below it and Write has to
  // report failure.
  p.SetFolder((folder / "plain").c_str());
  EXPECT_FALSE(p.Write(6));
  // Temporary parameters write nothing.
  SLdicomDirParam temp(folder.path().c_str(), SLconnParam::Temporary);
  // Both calls succeed without touching the settings. The description is put together from the
  // prefix and the folder, so the stored values of another connection cannot show through.
  EXPECT_TRUE(temp.Write(7));
  EXPECT_TRUE(temp.Read(7));
  EXPECT_EQ(temp.GetDescription(), std::string(SL_TEMP_PREFIX) + folder.path().string());
}

TEST_F(Params, UrisOfTheFolder) {
  SLdicomDirParam p("/media/CD/", SLconnParam::Temporary);
  SLuriParser uri;
  // The folder was given as /media/CD/ and the URI says /media/cd, so neither the case nor the
  // closing slash may matter. The description still shows the folder as it was given.
  ASSERT_TRUE(uri.Parse("dicomdir:/media/cd/PID/7"));
  EXPECT_TRUE(p.AcceptsUri(uri));
  ASSERT_TRUE(uri.Parse("cnx:x/PID/7"));
  EXPECT_FALSE(p.AcceptsUri(uri));
  EXPECT_TRUE(p.Describe().contains("/media/CD/"));
}
