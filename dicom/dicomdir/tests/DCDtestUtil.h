// Fixtures of the file-set tests: small DICOM files, folder copies and dcmdump record counts.
#pragma once

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "DCDdicomdir.h"
#include "DCdataset.h"
#include "DCwrite.h"
#include "QnzvTest.h"

namespace dcdtest {

namespace fs = std::filesystem;

// A small DICOM file (no pixels) with the given identifiers; false when it cannot be written.
inline bool makeFile(const fs::path& path, const char* patientId, const char* patientName, const char* studyUid,
                     const char* seriesUid, const char* sopUid, const char* sopClass = "1.2.840.10008.5.1.4.1.1.2",
                     const char* studyDate = "20240115") {
  DCcontext* ctx = nullptr;
  if (DCnewContext(&ctx) != DC_OK) return false;
  auto text = [&](uint32_t tag, const char* v) {
    if (v) DCaddText(ctx, tag, v);
  };
  text(0x00080016, sopClass);
  text(0x00080018, sopUid);
  text(0x00080020, studyDate);
  text(0x00080060, "CT");
  text(0x00100010, patientName);
  text(0x00100020, patientId);
  text(0x0020000D, studyUid);
  text(0x0020000E, seriesUid);
  DCaddInt(ctx, 0x00200013, 1);
  DCsetContext(ctx, 0x20010, "1.2.840.10008.1.2.1", 0);
  int st = DCsetFileMeta(ctx);
  if (st == DC_OK) st = DCsetPath(ctx, path.c_str());
  if (st == DC_OK) st = DCwriteFile(ctx);
  DCdeleteContext(&ctx);
  return st == DC_OK;
}

inline fs::path dicomdirTests() {
  fs::path p = qnzvtest::pydicomDataDir();
  return p.empty() ? p : p / "test_files" / "dicomdirtests";
}

// The records of a dcmdump listing: type -> count, and the key UIDs seen.
struct DumpCounts {
  std::map<std::string, int> types;
  std::set<std::string> keys;
};

inline DumpCounts dcmdumpCounts(const fs::path& file) {
  DumpCounts out;
  std::string text = qnzvtest::runCommand("dcmdump +L '" + file.string() + "' 2>/dev/null");
  std::regex record(R"re("Directory Record" ([A-Z ]+?) #=)re");
  std::regex key(R"re(\((0020,000d|0020,000e|0004,1511)\) UI \[([0-9.]+)\])re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), record); it != std::sregex_iterator(); ++it)
    ++out.types[(*it)[1]];
  for (auto it = std::sregex_iterator(text.begin(), text.end(), key); it != std::sregex_iterator(); ++it)
    out.keys.insert((*it)[2]);
  return out;
}

inline int countType(DCDcore* root, int32_t type) { return root->countOfType(type); }

inline void collectKeys(DCDcore* r, std::set<std::string>& keys) {
  for (uint32_t tag : {0x0020000Du, 0x0020000Eu, 0x00041511u})
    if (r->hasField(tag) && r->isFieldSet(tag)) keys.insert(r->getText(tag));
  for (DCDcore* c = r->firstChild(); c; c = c->next()) collectKeys(c, keys);
}

// A DCDdicomdir released at the end of the scope.
struct Root {
  DCDdicomdir* dd = new DCDdicomdir();
  explicit Root(const fs::path& folder) { dd->setFolder(folder.c_str()); }
  ~Root() {
    dd->close();
    dd->release();
  }
  DCDdicomdir* operator->() const { return dd; }
};

}  // namespace dcdtest
