// The dump subcommand, the command line and the error line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "DCdataset.h"
#include "DCdump.h"
#include "DCread.h"
#include "Probe.h"
#include "ProbeTestUtil.h"

using namespace probetest;

namespace {

// What the dump routines give for the file, read in this process.
std::string libraryDump(const fs::path& file) {
  // EXPECT is used here because the ASSERT macros return without a value and cannot stand in a
  // function that returns a string.
  DCcontext* ctx = nullptr;
  EXPECT_EQ(DCnewContext(&ctx), DC_OK);
  EXPECT_EQ(DCsetPath(ctx, file.c_str()), DC_OK);
  EXPECT_EQ(DCreadFile(ctx), DC_OK);
  char* data = nullptr;
  size_t size = 0;
  FILE* mem = open_memstream(&data, &size);
  DCdumpToFile(ctx, 0, mem);
  // The stream has to be closed before data and size are read, since open_memstream settles them
  // only on a flush or close. The buffer then belongs to the caller, hence the free below.
  std::fclose(mem);
  std::string text(data, size);
  std::free(data);
  DCdeleteContext(&ctx);
  return text;
}

}  // namespace

TEST(ProbeDump, PrintsTheLibraryDump) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::pydicomDataDir());
  qnzvtest::TempDir scratch;
  for (const char* name : {"CT_small.dcm", "MR_small_bigendian.dcm", "JPEG2000.dcm", "rtplan.dcm"}) {
    SCOPED_TRACE(name);
    fs::path file = qnzvtest::pydicomFile(name);
    ASSERT_FALSE(file.empty());
    ProbeRun r = runProbe({"dump", file.string()}, scratch);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, libraryDump(file));
    // Two empty dumps would also be equal, so the SOP Class UID tag has to appear in the text.
    EXPECT_NE(r.out.find("0008 0016"), std::string::npos);
  }
}

TEST(ProbeCommand, BadInputGivesOneErrorLine) {
  qnzvtest::TempDir scratch;
  qnzvtest::writeFile(scratch / "empty.dcm", "");
  qnzvtest::writeFile(scratch / "text.dcm", "this is not a DICOM file at all, only some text\n");
  std::string cut = qnzvtest::readFile(qnzvtest::pydicomFile("CT_small.dcm"));
  qnzvtest::writeFile(scratch / "cut.dcm", cut.substr(0, cut.size() / 8));  // inside the header
  qnzvtest::writeFile(scratch / "cut_pixels.dcm", cut.substr(0, cut.size() / 3));  // 20 % of the frame
  struct Case {
    std::vector<std::string> args;
    int status;  // 0: any
  } cases[] = {
      {{}, DC_BAD_ARGUMENT},
      {{"nonsense", "x"}, DC_BAD_ARGUMENT},
      {{"dump"}, DC_BAD_ARGUMENT},
      {{"dump", "a", "b"}, DC_BAD_ARGUMENT},
      {{"frames", "a"}, DC_BAD_ARGUMENT},
      {{"dump", (scratch / "missing.dcm").string()}, DC_CANNOT_OPEN},
      {{"dump", scratch.path().string()}, DC_CANNOT_OPEN},
      {{"dump", (scratch / "empty.dcm").string()}, 0},
      {{"dump", (scratch / "text.dcm").string()}, 0},
      {{"dump", (scratch / "cut.dcm").string()}, 0},
      {{"frames", (scratch / "cut_pixels.dcm").string(), (scratch / "f").string()}, 0},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    // Each case runs on its own arguments, from an empty command line to files cut short. The
    // trace names the arguments, because the loop shares one set of expectations.
    ProbeRun r = runProbe(c.args, scratch);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(isErrorLine(r.err)) << r.err;
    if (c.status) {
      // rfind with position 0 tests for a prefix. The space after the number keeps status 1 from
      // matching a line that reports 15.
      EXPECT_EQ(r.err.rfind("error: " + std::to_string(c.status) + " ", 0), 0u) << r.err;
    }
  }
}

TEST(ProbeCommand, LibraryDiagnosticsJoinTheErrorLine) {
  // The reader explains a cut file on stderr; the probe keeps that inside its single line.
  QNZV_REQUIRE_TESTDATA(qnzvtest::pydicomDataDir());
  qnzvtest::TempDir scratch;
  std::string bytes = qnzvtest::readFile(qnzvtest::pydicomFile("rtplan.dcm"));
  // Without its last 200 bytes the file still begins as valid DICOM but ends inside its data set,
  // so the reader fails late and has something to report.
  qnzvtest::writeFile(scratch / "cut.dcm", bytes.substr(0, bytes.size() - 200));
  char* data = nullptr;
  size_t size = 0;
  FILE* err = open_memstream(&data, &size);
  // The dump may print part of the file before it fails. That text goes to a temporary file, as
  // only the error stream is examined.
  FILE* out = std::tmpfile();
  std::string path = (scratch / "cut.dcm").string();
  const char* argv[] = {"qnzv-probe", "dump", path.c_str()};
  // Called directly, so the exchange of stderr happens in this very process and its state can be
  // looked at afterwards.
  int rc = probe::run(3, argv, out, err);
  std::fclose(err);
  std::fclose(out);
  std::string text(data, size);
  std::free(data);
  EXPECT_EQ(rc, 1);
  EXPECT_TRUE(isErrorLine(text)) << text;
  // The reader's own message names this function, so finding it shows that the collected
  // diagnostic reached the error line.
  EXPECT_NE(text.find("DCparseDataset"), std::string::npos) << text;
  // stderr is the process's own again.
  std::fprintf(stderr, "%s", "");
  EXPECT_EQ(std::ferror(stderr), 0);
}
