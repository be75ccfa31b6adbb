// Helpers of the image-model tests: the application object, the codec tables, real files and the
// reference tools.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <string>
#include <vector>

#include "IFcodecCallbacks.h"
#include "QnzvQtTest.h"
#include "QnzvTest.h"
#include "ZVframe.h"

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
class FakeFrame : public CZVframe {
 public:
  uint32_t keyA = 0, keyB = 0;
  int GetColumns() override { return 4; }
  int GetRows() override { return 4; }
  void ResetPixelSpacing() override {}
  float GetPixelSpacingX() override { return 1; }
  float GetPixelSpacingY() override { return 1; }
  float GetPixelAspect() override { return 1; }
  float GetSpacingBetweenSlices() override { return 0; }
  float GetSliceThickness() override { return 1; }
  bool IsPixelSpacingKnown() override { return true; }
  int32_t GetMinStoredValue() override { return 0; }
  int32_t GetMaxStoredValue() override { return 1; }
  float GetMinValue() override { return 0; }
  float GetMaxValue() override { return 1; }
  char GetTypeLetter() override { return 'S'; }
  int GetLikenessKey() override { return 0; }
  GPobject* GetGPImage() override { return nullptr; }
  void FreeGPImage() override {}
  GPobject* GetOverlayImage() override { return nullptr; }
  void FreeOverlayImage() override {}
  bool ArePixelsLoaded() override { return false; }
  bool IsPixelRequestPending() override { return false; }
  bool SupportsWindowLevel() override { return true; }
  uint32_t GetSortKeyA() override { return keyA; }
  uint32_t GetSortKeyB() override { return keyB; }
};

}  // namespace mtest
