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

// ../shared/testdata beside the project; empty when absent.
inline std::filesystem::path testdataDir() {
  std::filesystem::path p = QNZV_TESTDATA_DIR;
  std::error_code ec;
  return std::filesystem::is_directory(p, ec) ? std::filesystem::canonical(p) : std::filesystem::path();
}

// The data folder of Debian's python3-pydicom; empty when absent.
inline std::filesystem::path pydicomDataDir() {
  for (const char* c : {"/usr/lib/python3/dist-packages/pydicom/data"}) {
    std::error_code ec;
    if (std::filesystem::is_directory(c, ec)) return c;
  }
  return {};
}

// The file of pydicom's test set named `name` (searched below its data folder); empty when absent.
inline std::filesystem::path pydicomFile(const std::string& name) {
  auto root = pydicomDataDir();
  if (root.empty()) return {};
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().filename() == name) return it->path();
  }
  return {};
}

#define QNZV_REQUIRE_TESTDATA(dir)                                                   \
  do {                                                                               \
    if ((dir).empty()) GTEST_SKIP() << "real-world test files not present: " #dir;  \
  } while (0)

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

}  // namespace qnzvtest
