// The frames subcommand: lossless files deliver exactly their references' pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "ProbeTestUtil.h"

using namespace probetest;

namespace {

// Writes the reference frames of a native file (the helper script reads it with pydicom).
void referenceFrames(const fs::path& file, const fs::path& prefix) {
  // The script is taken from the source tree, so the test needs the sources and a system Python at
  // run time. It writes one file per frame, under the names frameFile() builds.
  fs::path script = qnzvtest::sourceDir() / "tools/probe/tests/reference_frames.py";
  int status = 0;
  qnzvtest::runCommand("/usr/bin/python3 " + quote(script.string()) + " " + quote(file.string()) + " " +
                           quote(prefix.string()),
                       &status);
  // Returns from this helper only. The caller goes on, and then finds no reference file to read.
  ASSERT_EQ(status, 0) << file;
}

// Must agree with the names that both the probe and the script write: prefix "ref" and frame 1
// give "ref-0001.raw". Four digits are a minimum width, so frame 10000 takes five.
fs::path frameFile(const fs::path& prefix, int n) {
  char name[32];
  std::snprintf(name, sizeof name, "-%04d.raw", n);
  return prefix.string() + name;
}

// Runs the probe and checks its lines: one per frame, "frame <n> <columns>x<rows> <type> <bytes>".
std::vector<std::string> probeFrames(const fs::path& file, const fs::path& prefix, const qnzvtest::TempDir& scratch) {
  ProbeRun r = runProbe({"frames", file.string(), prefix.string()}, scratch);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  auto l = lines(r.out);
  for (size_t i = 0; i < l.size(); ++i) {
    int n = 0, columns = 0, rows = 0;
    char type = 0;
    long long bytes = 0;
    EXPECT_EQ(std::sscanf(l[i].c_str(), "frame %d %dx%d %c %lld", &n, &columns, &rows, &type, &bytes), 5) << l[i];
    // Frames are numbered from 1 without gaps, in the order of the lines.
    EXPECT_EQ(n, static_cast<int>(i + 1));
    // The type letter gives the bytes per pixel: 1 for C or c, 2 for S or s, 4 for the rest.
    // "640x480 L" must therefore report 640 * 480 * 4 = 1228800 bytes, and the file on disk must
    // have that size.
    int size = std::strchr("Cc", type) ? 1 : std::strchr("Ss", type) ? 2 : 4;
    EXPECT_EQ(bytes, static_cast<long long>(columns) * rows * size) << l[i];
    EXPECT_EQ(static_cast<long long>(fs::file_size(frameFile(prefix, n))), bytes);
  }
  return l;
}

// Largest difference between two buffers of signed 16-bit little endian samples. Buffers of
// different length give 1 << 30, far above the 65535 that two samples can differ by, so any
// sensible limit fails.
int maxDifference16(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return 1 << 30;
  int worst = 0;
  for (size_t i = 0; i + 1 < a.size(); i += 2) {
    // The bytes are made unsigned before they are joined, or a low byte from 0x80 up would extend
    // its sign over the high one. FF FF gives -1 and 02 00 gives 2, a difference of 3.
    int x = static_cast<int16_t>(static_cast<uint8_t>(a[i]) | static_cast<uint8_t>(a[i + 1]) << 8);
    int y = static_cast<int16_t>(static_cast<uint8_t>(b[i]) | static_cast<uint8_t>(b[i + 1]) << 8);
    worst = std::max(worst, std::abs(x - y));
  }
  return worst;
}

}  // namespace

TEST(ProbeFrames, LosslessWg04FilesEqualTheirReferences) {
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  for (const char* image : {"CT1", "MR1", "NM1"}) {
    qnzvtest::TempDir out;
    fs::path unc = root / "wg04" / (std::string(image) + "_UNC");
    // The uncompressed file gives the one reference that all encodings of the image are compared
    // with, including the probe's own reading of that file.
    referenceFrames(unc, out / "ref");
    std::string expected = qnzvtest::readFile(frameFile(out / "ref", 1));
    ASSERT_FALSE(expected.empty());
    for (const char* kind : {"UNC", "JPLL", "JLSL", "RLE"}) {
      fs::path file = root / "wg04" / (std::string(image) + "_" + kind);
      // Not every image exists in every encoding; a missing one is passed over and is no failure.
      if (!fs::exists(file)) continue;
      SCOPED_TRACE(file.string());
      fs::path prefix = out / kind;
      auto l = probeFrames(file, prefix, out);
      ASSERT_EQ(l.size(), 1u);
      // Comparing inside EXPECT_TRUE keeps the raw pixel bytes out of the failure message.
      EXPECT_TRUE(qnzvtest::readFile(frameFile(prefix, 1)) == expected) << "pixels differ";
    }
    // Near-lossless JPEG-LS keeps every sample within 4 of the original.
    fs::path near = root / "wg04" / (std::string(image) + "_JLSN");
    if (fs::exists(near)) {
      SCOPED_TRACE(near.string());
      probeFrames(near, out / "JLSN", out);
      EXPECT_LE(maxDifference16(qnzvtest::readFile(frameFile(out / "JLSN", 1)), expected), 4);
    }
  }
}

TEST(ProbeFrames, ColourRleEqualsTheReferenceDecoder) {
  // US1 has no uncompressed twin: the reference toolkit's RLE decoder makes one.
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  qnzvtest::TempDir out;
  fs::path native = out / "US1_native.dcm";
  int status = 0;
  qnzvtest::runCommand("dcmdrle " + quote((root / "wg04/US1_RLE").string()) + " " + quote(native.string()), &status);
  ASSERT_EQ(status, 0);
  referenceFrames(native, out / "ref");
  auto l = probeFrames(root / "wg04/US1_RLE", out / "rle", out);
  ASSERT_EQ(l.size(), 1u);
  // Colour pixels come out as four bytes each: 640 * 480 * 4 = 1228800.
  EXPECT_EQ(l[0], "frame 1 640x480 L 1228800");
  EXPECT_TRUE(qnzvtest::readFile(frameFile(out / "rle", 1)) == qnzvtest::readFile(frameFile(out / "ref", 1)));
}

TEST(ProbeFrames, EveryFrameOfAMultiFrameFile) {
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  qnzvtest::TempDir out;
  // One reference serves all four files, since they must decode to the same pixels whatever their
  // encoding.
  referenceFrames(root / "multiframe/emri_small_10f.dcm", out / "ref");
  for (const char* name : {"emri_small_10f.dcm", "emri_small_10f_be.dcm", "emri_small_10f_jls.dcm",
                           "emri_small_10f_rle.dcm"}) {
    SCOPED_TRACE(name);
    fs::path prefix = out / name;
    auto l = probeFrames(root / "multiframe" / name, prefix, out);
    // Asserted before the loop, which would otherwise read files of frames that were never
    // written.
    ASSERT_EQ(l.size(), 10u);
    for (int n = 1; n <= 10; ++n)
      EXPECT_TRUE(qnzvtest::readFile(frameFile(prefix, n)) == qnzvtest::readFile(frameFile(out / "ref", n))) << n;
  }
}

TEST(ProbeFrames, RefusedFilesWriteNothing) {
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  qnzvtest::TempDir out;
  for (const char* name : {"wg04/NM1_J2KR", "tsyntax/MR_small_j2k_lossless.dcm", "sr/basic_text_SR.dcm"}) {
    SCOPED_TRACE(name);
    ProbeRun r = runProbe({"frames", (root / name).string(), (out / "x").string()}, out);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(isErrorLine(r.err)) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  // The folder also serves as scratch space for the run, so it need not be empty. Only names
  // beginning with the output prefix "x-" would be frames.
  for (const auto& e : fs::directory_iterator(out.path()))
    EXPECT_EQ(e.path().filename().string().rfind("x-", 0), std::string::npos) << e.path();
}

TEST(ProbeFrames, AnUnwritablePrefixFails) {
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  qnzvtest::TempDir out;
  // The folder "missing" is never created, so the input is good and only writing the output can
  // fail.
  ProbeRun r = runProbe({"frames", (root / "wg04/CT1_UNC").string(), (out / "missing/x").string()}, out);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(isErrorLine(r.err)) << r.err;
  // The space after 15 makes this an exact match of the status, not of its first digits.
  EXPECT_EQ(r.err.rfind("error: 15 ", 0), 0u) << r.err;
}
