// Every seed file of the dataset fuzz target through every subcommand: a result or one error line,
// never a fault (this binary runs under the sanitizers in the CI build).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "IFcodecCallbacks.h"
#include "Probe.h"
#include "ProbeTestUtil.h"

using namespace probetest;

namespace {

// The files the fuzz target is seeded with: DICOM files and DICOMDIRs below 256 KiB.
std::vector<fs::path> seeds(const fs::path& root) {
  std::vector<fs::path> v;
  if (root.empty()) return v;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.file_size() >= 256 * 1024) continue;
    std::string name = e.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dcm") == 0) v.push_back(e.path());
    else if (name.rfind("DICOMDIR", 0) == 0) v.push_back(e.path());
  }
  std::sort(v.begin(), v.end());
  return v;
}

struct Outcome {
  int rc;
  std::string err;
};

Outcome runInProcess(const std::vector<std::string>& args) {
  IFstartCodecs();  // as the probe's main() does
  std::vector<const char*> argv{"qnzv-probe"};
  for (const auto& a : args) argv.push_back(a.c_str());
  char* data = nullptr;
  size_t size = 0;
  FILE* err = open_memstream(&data, &size);
  FILE* out = std::fopen("/dev/null", "w");
  int rc = probe::run(static_cast<int>(argv.size()), argv.data(), out, err);
  std::fclose(out);
  std::fclose(err);
  Outcome o{rc, std::string(data, size)};
  std::free(data);
  return o;
}

void runAll(const fs::path& root) {
  auto files = seeds(root);
  ASSERT_FALSE(files.empty());
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.string());
    qnzvtest::TempDir out;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"dump", f.string()}, {"info", f.string()},
          {"frames", f.string(), (out / "f").string()}}) {
      Outcome o = runInProcess(args);
      ASSERT_TRUE(o.rc == 0 || o.rc == 1) << args[0];
      if (o.rc == 1) {
        // The last line is the error line; a failing subcommand prints nothing else.
        EXPECT_TRUE(isErrorLine(o.err)) << args[0] << ": " << o.err;
      }
    }
    if (f.filename().string().rfind("DICOMDIR", 0) == 0) {
      qnzvtest::TempDir set;
      fs::copy_file(f, set / "DICOMDIR");
      Outcome o = runInProcess({"dicomdir", set.path().string()});
      if (o.rc != 0) {
        EXPECT_TRUE(isErrorLine(o.err)) << o.err;
      }
    }
  }
}

}  // namespace

TEST(ProbeSeeds, PydicomFilesNeverFault) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::pydicomDataDir());
  runAll(qnzvtest::pydicomDataDir());
}

TEST(ProbeSeeds, SharedTestFilesNeverFault) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::testdataDir());
  runAll(qnzvtest::testdataDir());
}
