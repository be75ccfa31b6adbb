// Helpers of the image-model tests: the application object, the codec tables, real files and the
// reference tools.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <string>
#include <vector>

#include "IFcodecCallbacks.h"
#include "QnzvFakeFrame.h"
#include "QnzvQtTest.h"
#include "QnzvTest.h"

namespace mtest {

inline void ensureApp() {
  static QApplication* app = [] {
    IFstartCodecs();
    return qnzvtest::qtApp("viewer_model_tests");
  }();
  (void)app;
}

// A file of pydicom's test data; the test fails when it is missing (the setup installs it).
inline std::string pydicom(const std::string& name) { return qnzvtest::requirePydicomFile(name); }

inline std::filesystem::path dicomdirTests() {
  auto root = qnzvtest::pydicomDataDir();
  EXPECT_FALSE(root.empty()) << "pydicom data missing";
  return root / "test_files" / "dicomdirtests";
}

inline std::string python(const std::string& script, int* status = nullptr) {
  return qnzvtest::runPython(script, status);
}

inline std::string sh(const std::string& cmd) { return qnzvtest::runCommand(cmd + " 2>&1"); }

// A frame whose answers the test sets.
using FakeFrame = qnzvtest::FakeFrame;

}  // namespace mtest
