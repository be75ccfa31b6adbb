// A fixture that points the configuration store at fresh folders: $XDG_CONFIG_HOME for the per-user
// hive and a root folder with etc/ for the defaults.
#pragma once

#include <cstdlib>
#include <string>

#include "QnUIconfig.h"
#include "QnzvTest.h"

class ConfigFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
    setenv("TAVELIN_ZV_ROOT_FOLDER", (dir_ / "root").c_str(), 1);
    std::filesystem::create_directories(dir_ / "root/etc");
    QnUIconfig::Factory::Instance().SetWriteSuppressed(false);
    QnUIconfig::Factory::Instance().SetType(QnUIconfig::Factory::RegistryStore);
  }
  void TearDown() override {
    QnUIconfig::Factory::Instance().SetWriteSuppressed(false);
    QnUIconfig::Factory::Instance().SetType(QnUIconfig::Factory::RegistryStore);
  }
  std::filesystem::path etc() const { return dir_ / "root/etc"; }
  std::filesystem::path userHive() const { return dir_ / "xdg/TAVELIN/HKEY_CURRENT_USER.reg"; }
  void writeEtc(const std::string& name, const std::string& text) { qnzvtest::writeFile(etc() / name, text); }

  qnzvtest::TempDir dir_;
};
