// Helpers of the decoder tests: decoding a file into records, reading reference values with dcmdump
// and writing small fixtures with pydicom.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "DCODdecoder.h"
#include "DCdataset.h"
#include "OB.h"
#include "QnzvTest.h"

namespace dectest {

// One decoded file: the configuration (holding the dataset) and the top record with its family.
struct Decoded {
  DCODconfig* config = nullptr;
  DCODheader* header = nullptr;
  void* top = nullptr;
  int result = -99;

  explicit Decoded(const std::string& path) {
    EXPECT_EQ(DCODnewConfig(&config, DCOD_CFG_PATH, path.c_str(), 0), 0);
    EXPECT_EQ(DCODnewHeader(&header, 0), 0);
    result = DCODdecodeFile(config, header, &top);
  }
  ~Decoded() {
    // The patient owns the chain down to the image.
    if (top) {
      auto* h = static_cast<OBheader*>(top);
      void* root = top;
      if (OBisImageType(h->type)) {
        auto* im = static_cast<_imageOB*>(top);
        if (im->series && im->series->study && im->series->study->patient) root = im->series->study->patient;
      } else if (h->type == OB_TYPE_TEXT) {
        auto* t = static_cast<_textOB*>(top);
        if (t->study && t->study->patient) root = t->study->patient;
      } else if (h->type == OB_TYPE_DATALIST) {
        auto* d = static_cast<_datalistOB*>(top);
        if (d->study && d->study->patient) root = d->study->patient;
      }
      OBobjectFree(root);
    }
    DCODdeleteConfig(&config);
    DCODdeleteHeader(&header);
  }
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;

  _imageOB* image() const { return static_cast<_imageOB*>(top); }
};

inline std::string trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\0')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// The value of a top-level attribute as dcmdump prints it ("" when absent), brackets removed.
inline std::string dump(const std::string& file, const char* tag) {
  std::string out = qnzvtest::runCommand("dcmdump -q -M -Un +P " + std::string(tag) + " '" + file + "' 2>/dev/null");
  size_t nl = out.find('\n');
  std::string line = out.substr(0, nl);
  if (line.size() < 16) return {};
  std::string v = line.substr(15);
  size_t hash = v.rfind('#');
  if (hash != std::string::npos) v = v.substr(0, hash);
  v = trim(v);
  if (!v.empty() && v.front() == '[') {
    size_t close = v.rfind(']');
    v = v.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  if (v == "(no value available)") v.clear();
  return trim(v);
}

// Every top-level attribute of a file as dump() reads it, keyed by "gggg,eeee" (lower case); `full`
// prints long values whole instead of shortened.
inline std::map<std::string, std::string> dumpAll(const std::string& file, bool full = false) {
  std::map<std::string, std::string> m;
  std::string out = qnzvtest::runCommand(std::string("dcmdump -q -M -Un ") + (full ? "+L " : "") + "'" + file + "' 2>/dev/null");
  size_t pos = 0;
  while (pos < out.size()) {
    size_t nl = out.find('\n', pos);
    std::string line = out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? out.size() : nl + 1;
    if (line.size() < 16 || line[0] != '(') continue;
    std::string key = line.substr(1, 9);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string v = line.substr(15);
    size_t hash = v.rfind('#');
    if (hash != std::string::npos) v = v.substr(0, hash);
    v = trim(v);
    if (!v.empty() && v.front() == '[') {
      size_t close = v.rfind(']');
      v = v.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    if (v == "(no value available)") v.clear();
    if (!m.count(key)) m[key] = trim(v);
  }
  return m;
}

inline std::vector<double> numbers(const std::string& text) {
  std::vector<double> v;
  size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    size_t end = text.find('\\', start);
    std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!trim(part).empty()) v.push_back(std::strtod(part.c_str(), nullptr));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return v;
}

inline std::string fixtureScript() {
  return (qnzvtest::sourceDir() / "dicom/decoder/tests/decoder_fixtures.py").string();
}

// Writes fixture `kind` to `out` (args: the source files it is made from); false when it fails.
inline bool makeFixture(const std::string& kind, const std::string& out, const std::vector<std::string>& args = {}) {
  std::string cmd = "/usr/bin/python3 '" + fixtureScript() + "' " + kind + " '" + out + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  int status = 0;
  qnzvtest::runCommand(cmd + " 2>&1", &status);
  return status == 0;
}

}  // namespace dectest
