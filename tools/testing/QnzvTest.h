// Shared test helpers: fixture folders and the real-world corpora.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qnzvtest {

inline std::filesystem::path sourceDir() { return QNZV_SOURCE_DIR; }
inline std::filesystem::path buildDir() { return QNZV_BUILD_DIR; }
inline std::filesystem::path installTree() { return QNZV_INSTALL_TREE; }

// Strict mode (QNZV_STRICT_TESTS set and not "0", as CI runs): a missing corpus, corpus file or
// reference tool fails the test that needs it instead of skipping it or a part of it.
inline bool strictTests() {
  const char* v = std::getenv("QNZV_STRICT_TESTS");
  return v && *v && std::string(v) != "0";
}

// The real-world corpus: $QNZV_TESTDATA_DIR when set, else the folder the build was configured with
// (the CMake cache variable QNZV_TESTDATA_DIR, by default ../shared/testdata beside the project);
// empty when absent.
inline std::filesystem::path testdataDir() {
  const char* env = std::getenv("QNZV_TESTDATA_DIR");
  std::filesystem::path p = env && *env ? env : QNZV_TESTDATA_DIR;
  std::error_code ec;
  if (std::filesystem::is_directory(p, ec)) return std::filesystem::canonical(p);
  if (strictTests()) ADD_FAILURE() << "the test corpus is missing: " << p;
  return {};
}

// The data folder of Debian's python3-pydicom; empty when absent (a failure in strict mode).
inline std::filesystem::path pydicomDataDir() {
  for (const char* c : {"/usr/lib/python3/dist-packages/pydicom/data"}) {
    std::error_code ec;
    if (std::filesystem::is_directory(c, ec)) return c;
  }
  if (strictTests()) ADD_FAILURE() << "pydicom's data folder is missing";
  return {};
}

// The file of pydicom's test set named `name` (searched below its data folder); empty when absent (a
// failure in strict mode).
inline std::filesystem::path pydicomFile(const std::string& name) {
  auto root = pydicomDataDir();
  if (root.empty()) return {};
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().filename() == name) return it->path();
  }
  if (strictTests()) ADD_FAILURE() << "pydicom's test file is missing: " << name;
  return {};
}

// The path of pydicom's test file `name`; the running test fails when it is missing (the setup
// installs it).
inline std::string requirePydicomFile(const std::string& name) {
  auto p = pydicomFile(name);
  EXPECT_FALSE(p.empty()) << "pydicom test file missing: " << name;
  return p.string();
}

// Skips the test when `dir` (a corpus folder or file) is empty; in strict mode fails it.
#define QNZV_REQUIRE_TESTDATA(dir)                                                         \
  do {                                                                                     \
    if ((dir).empty()) {                                                                   \
      if (::qnzvtest::strictTests()) GTEST_FAIL() << "real-world test files missing: " #dir; \
      GTEST_SKIP() << "real-world test files not present: " #dir;                          \
    }                                                                                      \
  } while (0)

// Skips the test, with the reason, when `cond` is false; in strict mode fails it.
#define QNZV_REQUIRE(cond, why)                                          \
  do {                                                                   \
    if (!(cond)) {                                                       \
      if (::qnzvtest::strictTests()) GTEST_FAIL() << "missing: " << why; \
      GTEST_SKIP() << why;                                               \
    }                                                                    \
  } while (0)

// Whether a reference tool is on the PATH. In strict mode a missing one is also a failure of the
// running test, so that a check guarded by it is never dropped silently.
inline bool haveTool(const std::string& name) {
  int status = 0;
  FILE* p = popen(("command -v " + name + " >/dev/null 2>&1").c_str(), "r");
  if (p) status = pclose(p);
  const bool found = p && status == 0;
  if (!found && strictTests()) ADD_FAILURE() << "reference tool missing: " << name;
  return found;
}

// A fresh, empty folder for one test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qnzv-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& s) const { return path_ / s; }

 private:
  std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command (test use only, with fixed arguments) and returns its standard output.
inline std::string runCommand(const std::string& cmd, int* status = nullptr) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

// Runs a Python script with the system's interpreter (which has pydicom and numpy); answers what it
// printed, errors included.
inline std::string runPython(const std::string& script, int* status = nullptr) {
  TempDir d;
  writeFile(d / "s.py", script);
  return runCommand("/usr/bin/python3 '" + (d / "s.py").string() + "' 2>&1", status);
}

// The peak resident size of this process so far (VmHWM), in KiB; -1 when it cannot be read.
inline long peakResidentKiB() {
  std::ifstream f("/proc/self/status");
  std::string key;
  long value = 0;
  while (f >> key) {
    if (key == "VmHWM:") {
      f >> value;
      return value;
    }
    f.ignore(1 << 12, '\n');
  }
  return -1;
}

}  // namespace qnzvtest
