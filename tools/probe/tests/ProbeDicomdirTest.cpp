// The dicomdir subcommand against what the reference dump shows of the same file sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>

#include "ProbeTestUtil.h"

using namespace probetest;

namespace {

// What the reference dump says a DICOMDIR holds, in the form the probe's output is compared with.
struct Expected {
  std::map<std::string, int> types;  // directory record type -> count
  std::vector<std::string> images;   // Referenced File IDs of IMAGE records, with "/"
  int total = 0;
};

// Scans the dump line by line and remembers the last record type seen. A Referenced File ID is
// kept only while that type is IMAGE, so the file IDs of other record types are left out of the
// list.
Expected referenceCounts(const fs::path& dicomdir) {
  Expected e;
  std::string dump = qnzvtest::runCommand("dcmdump +L " + quote(dicomdir.string()) + " 2>/dev/null");
  static const std::regex type(R"(\(0004,1430\) CS \[([^\]]*)\])");
  static const std::regex fileId(R"(\(0004,1500\) CS \[([^\]]*)\])");
  std::string current;
  for (const std::string& l : lines(dump)) {
    std::smatch m;
    if (std::regex_search(l, m, type)) {
      // Values of odd length are padded with a space in the file, which would otherwise make a
      // separate key in the map.
      current = m[1];
      while (!current.empty() && current.back() == ' ') current.pop_back();
      ++e.types[current];
      ++e.total;
    } else if (std::regex_search(l, m, fileId) && current == "IMAGE") {
      std::string id = m[1];
      // File ID components are separated by backslashes in the dump, while the probe prints them
      // with "/".
      std::replace(id.begin(), id.end(), '\\', '/');
      e.images.push_back(id);
    }
  }
  // parse() sorts its lines too, so the two lists compare equal whatever order the records come
  // in.
  std::sort(e.images.begin(), e.images.end());
  return e;
}

// The counts start at -1, so a missing or malformed summary line cannot pass for a true count of
// 0.
struct Probed {
  int patients = -1, studies = -1, series = -1, images = -1, other = -1;
  std::vector<std::string> imageLines;
};

Probed parse(const std::string& out) {
  Probed p;
  auto l = lines(out);
  if (l.empty()) return p;
  // sscanf fills the counts from left to right and stops at the first mismatch, leaving the
  // remaining ones at -1.
  std::sscanf(l[0].c_str(), "patients %d studies %d series %d images %d other %d", &p.patients, &p.studies,
              &p.series, &p.images, &p.other);
  for (size_t i = 1; i < l.size(); ++i)
    if (l[i].rfind("IMAGE ", 0) == 0) p.imageLines.push_back(l[i].substr(6));
  std::sort(p.imageLines.begin(), p.imageLines.end());
  return p;
}

// An empty root is passed on as it is. Appending to it would give a relative path that no longer
// looks empty.
fs::path pydicomSets() {
  auto root = qnzvtest::pydicomDataDir();
  return root.empty() ? root : root / "test_files" / "dicomdirtests";
}

// Checks a well-formed set: every count as the reference dump has it.
void expectAsReference(const fs::path& folder, const fs::path& file, const qnzvtest::TempDir& scratch) {
  Expected e = referenceCounts(file);
  // A failed or empty dump would leave all expected counts at 0 and prove nothing. The assertion
  // leaves only this helper, not the test that called it.
  ASSERT_GT(e.total, 0);
  ProbeRun r = runProbe({"dicomdir", folder.string()}, scratch);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Probed p = parse(r.out);
  // operator[] adds a 0 for a type the dump never showed, so an absent type is expected as 0. This
  // is also why e is not const.
  EXPECT_EQ(p.patients, e.types["PATIENT"]);
  EXPECT_EQ(p.studies, e.types["STUDY"]);
  EXPECT_EQ(p.series, e.types["SERIES"]);
  EXPECT_EQ(p.images, e.types["IMAGE"]);
  // Whatever is none of the four named types: a file with 10 records, 8 of them patient, study,
  // series or image, must report 2 others.
  EXPECT_EQ(p.other, e.total - e.types["PATIENT"] - e.types["STUDY"] - e.types["SERIES"] - e.types["IMAGE"]);
  EXPECT_EQ(p.imageLines, e.images);
}

}  // namespace

TEST(ProbeDicomdir, PydicomSetsGiveTheReferenceCounts) {
  QNZV_REQUIRE_TESTDATA(pydicomSets());
  qnzvtest::TempDir scratch;
  {
    SCOPED_TRACE("DICOMDIR in place");
    expectAsReference(pydicomSets(), pydicomSets() / "DICOMDIR", scratch);
  }
  // The variants are copied in as "DICOMDIR"; their File IDs stay as written (no file beside them).
  for (const char* name : {"DICOMDIR-bigEnd", "DICOMDIR-implicit", "DICOMDIR-nooffset", "DICOMDIR-reordered",
                           "TINY_ALPHA/DICOMDIR"}) {
    SCOPED_TRACE(name);
    qnzvtest::TempDir set;
    fs::copy_file(pydicomSets() / name, set / "DICOMDIR");
    expectAsReference(set.path(), pydicomSets() / name, scratch);
  }
}

TEST(ProbeDicomdir, ResolvedPathsNameTheFilesOnDisk) {
  QNZV_REQUIRE_TESTDATA(pydicomSets());
  qnzvtest::TempDir scratch;
  ProbeRun r = runProbe({"dicomdir", pydicomSets().string()}, scratch);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Probed p = parse(r.out);
  ASSERT_FALSE(p.imageLines.empty());
  // The printed paths are relative to the folder given, so joining them to it must lead to real
  // files.
  for (const std::string& rel : p.imageLines) EXPECT_TRUE(fs::is_regular_file(pydicomSets() / rel)) << rel;
}

TEST(ProbeDicomdir, OrphanRecordsCountAsOther) {
  // The patient records carry an unknown type: nothing below them can be placed, and every record
  // of the file is still accounted for.
  QNZV_REQUIRE_TESTDATA(pydicomSets());
  qnzvtest::TempDir scratch, set;
  fs::copy_file(pydicomSets() / "DICOMDIR-nopatient", set / "DICOMDIR");
  Expected e = referenceCounts(pydicomSets() / "DICOMDIR-nopatient");
  ProbeRun r = runProbe({"dicomdir", set.path().string()}, scratch);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Probed p = parse(r.out);
  EXPECT_EQ(p.patients, 0);
  // The five counts together must reach the dump's total, so no record is dropped and none is
  // counted twice.
  EXPECT_EQ(p.patients + p.studies + p.series + p.images + p.other, e.total);
  EXPECT_EQ(static_cast<int>(p.imageLines.size()), p.images);
}

TEST(ProbeDicomdir, SharedTestSetsGiveTheReferenceCounts) {
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  qnzvtest::TempDir scratch;
  // Presentation, SR and key-object records are "other"; one patient per character set.
  for (const char* name : {"mixed_pr_ko_sr", "clunie_charsets", "pydicom_dicomdirtests"}) {
    SCOPED_TRACE(name);
    expectAsReference(root / "dicomdir" / name, root / "dicomdir" / name / "DICOMDIR", scratch);
  }
}

TEST(ProbeDicomdir, FileIdsLeadingOutOfTheFolderAreNotPrinted) {
  // One File ID rewritten in place (same length) to climb out of the folder.
  QNZV_REQUIRE_TESTDATA(pydicomSets());
  qnzvtest::TempDir scratch, set;
  std::string bytes = qnzvtest::readFile(pydicomSets() / "DICOMDIR");
  const std::string id = "77654033\\CR1\\6154";
  size_t at = bytes.find(id);
  ASSERT_NE(at, std::string::npos);
  // Both strings have 17 characters, so the element lengths and record offsets in the file still
  // hold and nothing but the path has changed.
  bytes.replace(at, id.size(), "..\\..\\..\\..\\ETCPW");
  qnzvtest::writeFile(set / "DICOMDIR", bytes);
  ProbeRun r = runProbe({"dicomdir", set.path().string()}, scratch);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Probed p = parse(r.out);
  // The altered record still counts as an image and keeps its line, but a "-" stands there in
  // place of the path.
  EXPECT_EQ(p.images, 31);
  ASSERT_EQ(p.imageLines.size(), 31u);
  EXPECT_EQ(std::count(p.imageLines.begin(), p.imageLines.end(), "-"), 1);
  EXPECT_EQ(std::count(p.imageLines.begin(), p.imageLines.end(), "77654033/CR1/6154"), 0);
  for (const std::string& l : p.imageLines) EXPECT_EQ(l.find(".."), std::string::npos) << l;
}

TEST(ProbeDicomdir, BadFoldersGiveOneErrorLine) {
  qnzvtest::TempDir scratch, empty, notDicom, file;
  // 300 bytes reach past the 128-byte preamble and the four-byte magic, so the file is long enough
  // to be checked and has the wrong magic.
  qnzvtest::writeFile(notDicom / "DICOMDIR", std::string(300, 'x'));
  qnzvtest::writeFile(file / "plain", "x");
  // In order: a folder without a DICOMDIR, one whose DICOMDIR is not DICOM, a plain file in place
  // of a folder, and a path that does not exist.
  for (const fs::path& folder : {empty.path(), notDicom.path(), file / "plain", empty / "missing"}) {
    SCOPED_TRACE(folder.string());
    ProbeRun r = runProbe({"dicomdir", folder.string()}, scratch);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(isErrorLine(r.err)) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}
