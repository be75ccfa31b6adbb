// The malformed files of the shared corpus through the built tool: what each subcommand must make
// of them, and never more than one error line.
#include <gtest/gtest.h>

#include "ProbeTestUtil.h"

using namespace probetest;

TEST(ProbeMalformed, EachFileFailsWhereItIsBroken) {
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  struct Case {
    const char* name;
    bool dumps, informs, delivers;
  } cases[] = {
      {"MR_truncated.dcm", true, true, true},         // Pixel Data runs past the end: 99 % of the frame
      {"rtplan_truncated.dcm", false, false, false},  // a sequence cut short
      {"badVR.dcm", true, false, false},              // 32-bit grey: no delivered form
      {"meta_missing_tsyntax.dcm", true, false, false},
      {"j2k_too_short.dcm", true, false, false},      // no decoder, and a cut stream
      {"oob_46341x46341.dcm", true, false, false},    // 4 GiB of pixels declared in 10 KiB
      {"oob_65535x65535.dcm", true, false, false},
      // Damaged in ways the reference toolkits read through: the frames are theirs.
      {"bad_sequence.dcm", true, true, true},
      {"jpeg_lossless_bad.dcm", true, true, true},
  };
  size_t seen = 0;
  for (const auto& e : fs::directory_iterator(root / "malformed")) seen += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(seen, std::size(cases)) << "a malformed file without an expectation";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qnzvtest::TempDir out;
    std::string file = (root / "malformed" / c.name).string();
    const std::pair<std::vector<std::string>, bool> runs[] = {
        {{"dump", file}, c.dumps}, {{"info", file}, c.informs}, {{"frames", file, (out / "f").string()}, c.delivers}};
    for (const auto& [args, succeeds] : runs) {
      SCOPED_TRACE(args[0]);
      ProbeRun r = runProbe(args, out);
      if (succeeds) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        continue;
      }
      EXPECT_EQ(r.exitCode, 1) << r.err;
      EXPECT_TRUE(isErrorLine(r.err)) << r.err;
    }
    if (!c.delivers) {
      EXPECT_FALSE(fs::exists(out / "f-0001.raw"));
    }
  }
}

TEST(ProbeMalformed, DamagedFramesEqualTheReferenceDecoder) {
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  for (const char* name : {"jpeg_lossless_bad.dcm", "bad_sequence.dcm"}) {
    SCOPED_TRACE(name);
    qnzvtest::TempDir out;
    int status = 0;
    qnzvtest::runCommand("dcmdjpeg " + quote((root / "malformed" / name).string()) + " " +
                             quote((out / "native.dcm").string()) + " 2>/dev/null",
                         &status);
    ASSERT_EQ(status, 0);
    fs::path script = qnzvtest::sourceDir() / "tools/probe/tests/reference_frames.py";
    qnzvtest::runCommand("/usr/bin/python3 " + quote(script.string()) + " " + quote((out / "native.dcm").string()) +
                             " " + quote((out / "ref").string()),
                         &status);
    ASSERT_EQ(status, 0);
    ProbeRun r = runProbe({"frames", (root / "malformed" / name).string(), (out / "p").string()}, out);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(qnzvtest::readFile(out / "p-0001.raw") == qnzvtest::readFile(out / "ref-0001.raw"));
  }
}
