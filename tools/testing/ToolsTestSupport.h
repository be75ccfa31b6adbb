// Helpers of the viewer's widget tests (text overlays, bars, printing): the application
// with its resource libraries, a store in fresh folders, real files and their dcmdump values, and a frame
// whose answers the test sets.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "IFcodecCallbacks.h"
#include "QnOriginalImage.h"
#include "QnResources.h"
#include "QnUIconfig.h"
#include "QnzvFakeFrame.h"
#include "QnzvQtTest.h"
#include "QnzvSeries.h"
#include "QnzvTest.h"
#include "ZVimageItem.h"

namespace ttest {

inline void ensureApp() {
  static QApplication* app = [] {
    IFstartCodecs();
    QApplication* a = qnzvtest::qtApp("viewer_tests");
    QString error;
    if (!qnzvtest::loadInstalledResources(&error)) ADD_FAILURE() << error.toStdString();
    return a;
  }();
  (void)app;
}

// A file of pydicom's test data; the test fails when it is missing (the setup installs it).
inline std::string pydicom(const std::string& name) { return qnzvtest::requirePydicomFile(name); }

// The value text dcmdump shows for a tag ("gggg,eeee") of a file, between its brackets (or the
// number of a binary value); empty when absent.
inline std::string dcmdump(const std::string& file, const std::string& tag) {
  const std::string out = qnzvtest::runCommand("dcmdump +P " + tag + " '" + file + "' 2>/dev/null");
  const size_t open = out.find('['), close = out.find(']');
  if (open != std::string::npos && close != std::string::npos && close > open)
    return out.substr(open + 1, close - open - 1);
  // Binary values: "(gggg,eeee) US 128   # ..."
  const size_t vr = out.find(") ");
  if (vr == std::string::npos || out.size() < vr + 5) return std::string();
  std::string rest = out.substr(vr + 5);
  return rest.substr(0, rest.find(' '));
}

// One series of image files, opened through the image model (null when one does not open).
using qnzvtest::openSeries;

// A 512 x 512 frame of 0.5 mm pixels (not from object records) whose answers the test sets.
struct FakeFrame : qnzvtest::FakeFrame {
  FakeFrame() {
    columns = rows = 512;
    spacingX = spacingY = 0.5f;
  }
};

// Points the configuration store at fresh folders while alive, so no test reads the user's own store.
class ScopedStore {
 public:
  ScopedStore() {
    setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
    setenv("TAVELIN_ZV_ROOT_FOLDER", (dir_ / "root").c_str(), 1);
    std::filesystem::create_directories(dir_ / "root/etc");
  }
  const qnzvtest::TempDir& dir() const { return dir_; }

 private:
  qnzvtest::TempDir dir_;
};

// Points the configuration store at fresh folders for one test.
class StoreFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
    setenv("TAVELIN_ZV_ROOT_FOLDER", (dir_ / "root").c_str(), 1);
    std::filesystem::create_directories(dir_ / "root/etc");
    QnUIconfig::Factory::Instance().SetWriteSuppressed(false);
    QnUIconfig::Factory::Instance().SetType(QnUIconfig::Factory::RegistryStore);
    reg_ = QnUIconfig::RegistryRef(QnUIconfig::Factory::Instance().GetRegistry());
  }
  void TearDown() override { reg_.reset(); }
  std::filesystem::path etc() const { return dir_ / "root/etc"; }

  qnzvtest::TempDir dir_;
  QnUIconfig::RegistryRef reg_;
};

}  // namespace ttest
