// The reader over real-world files: every file of the corpora reads or is refused with a status,
// and the datasets read equal what the reference dump tool prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DCreadTestUtil.h"
#include "DCsyntax.h"

using dctest::Ctx;
namespace fs = std::filesystem;

namespace {

// An empty root, or a directory that can't be opened, gives an empty list and no exception: the
// iterator made with an error code then equals the end iterator. An error in mid-walk ends the
// loop with the paths gathered so far. The order is the file system's, so callers must not depend
// on it.
std::vector<fs::path> filesUnder(const fs::path& root) {
  std::vector<fs::path> out;
  if (root.empty()) return out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_regular_file()) out.push_back(it->path());
  }
  return out;
}

// DC_NO_STREAM is left out, so a path that never got as far as an open stream would fail the tests
// that ask for a known status.
bool knownStatus(int st) {
  switch (st) {
    case DC_OK: case DC_NO_MEMORY: case DC_READ_ERROR: case DC_SEEK_ERROR: case DC_BAD_VR: case DC_BAD_LENGTH:
    case DC_ITEM_MISSING: case DC_CODEC_ERROR: case DC_NOT_PART10:
      return true;
    default:
      return false;
  }
}

// Reads every frame the reader found; the statuses are the reader's concern, not the test's.
void touchFrames(DCcontext* c) {
  // Frame numbers start at 1, and the loop stops after the third: a file of 10 frames has frames
  // 1, 2 and 3 read.
  int n = DCframeCount(c);
  for (int k = 1; k <= n && k <= 3; ++k) {
    unsigned char* b = nullptr;
    int64_t size = 0;
    // The two calls hand out buffers with different owners. Stored bytes go back through DCfree, a
    // decoded frame through DCreleaseFrameBuffer with the context and the same frame number. On
    // any other status there is nothing to give back.
    if (DCreadFrameBytes(c, k, &b, &size) == DC_OK) DCfree(b);
    if (DCreadFrame(c, k, &b, &size, nullptr) == DC_OK) DCreleaseFrameBuffer(c, k, b);
  }
}

}  // namespace

TEST(DCreadFiles, EveryPydicomFileReads) {
  fs::path root = qnzvtest::pydicomDataDir();
  QNZV_REQUIRE_TESTDATA(root);
  int count = 0;
  for (const fs::path& p : filesUnder(root)) {
    std::string ext = p.extension().string();
    // A file counts as DICOM by its .dcm extension, by the name DICOMDIR, or by having no
    // extension somewhere under dicomdirtests. A file without an extension elsewhere is passed
    // over, since its name says nothing about its format.
    bool dicom = ext == ".dcm" || p.filename() == "DICOMDIR" || (ext.empty() && p.filename() != "README" && p.string().find("dicomdirtests") != std::string::npos);
    if (!dicom) continue;
    Ctx c;
    int st = dctest::readPath(c.c, p);
    // The truncated files end with a status, and so does the one whose first tag is off by a stray
    // byte; everything else reads.
    if (p.filename().string().find("truncated") != std::string::npos || p.filename() == "no_meta.dcm")
      EXPECT_TRUE(knownStatus(st)) << p << " status " << st;
    else
      EXPECT_EQ(st, DC_OK) << p;
    // Frames are touched whatever the status was, so a context left by a failed read must still
    // answer DCframeCount and the frame calls.
    touchFrames(c.c);
    ++count;
  }
  // Without a lower bound the test would pass on a walk that found no files at all.
  EXPECT_GT(count, 100);
}

TEST(DCreadFiles, EverySharedTestFileReadsOrIsRefused) {
  fs::path root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  int refused = 0, count = 0;
  for (const fs::path& p : filesUnder(root)) {
    std::string ext = p.extension().string();
    if (ext == ".md" || ext == ".txt" || ext == ".tsv" || ext == ".py" || ext == ".json") continue;
    Ctx c;
    int st = dctest::readPath(c.c, p);
    EXPECT_TRUE(knownStatus(st)) << p << " status " << st;
    // The strict check is for .dcm files outside a malformed directory. The rest, such as files
    // with another extension or none, only need a status from the known list.
    if (p.string().find("/malformed/") == std::string::npos && p.filename() != "no_meta_impl.dcm" && ext == ".dcm") {
      EXPECT_EQ(st, DC_OK) << p;
    }
    if (st != DC_OK) ++refused;
    touchFrames(c.c);
    ++count;
  }
  EXPECT_GT(count, 100);
  // At least one file must be refused, or the corpus would no longer exercise the error paths.
  EXPECT_GT(refused, 0);
}

// Its Pixel Data runs past the end: the file reads, and its one frame is laid out as declared.
TEST(DCreadFiles, TruncatedFileKeepsWhatWasRead) {
  fs::path p = qnzvtest::pydicomFile("MR_truncated.dcm");
  QNZV_REQUIRE_TESTDATA(p);
  Ctx c;
  EXPECT_EQ(dctest::readPath(c.c, p), DC_OK);
  EXPECT_STREQ(DCgetText(c.r(), 0x00080060), "MR");
  EXPECT_EQ(DCgetInt(c.r(), 0x00280010), 64);
  DCelement* px = DCfindElement(c.r(), nullptr, 0x7FE00010, 0);
  ASSERT_NE(px, nullptr);
  // The element keeps its declared length, 64 * 64 * 2 = 8192, not the smaller number of bytes
  // that the file still holds.
  EXPECT_EQ(px->length, 8192);
  EXPECT_EQ(DCframeCount(c.c), 1);
}

// The datasets read equal the reference dump: tags, VRs, lengths and values (Pixel Data excepted).
TEST(DCreadFiles, DatasetsEqualReferenceDump) {
  if (!dctest::haveTool("dcmdump")) GTEST_SKIP() << "dcmdump not installed";
  fs::path root = qnzvtest::pydicomDataDir();
  QNZV_REQUIRE_TESTDATA(root);
  const char* names[] = {"CT_small.dcm",        "MR_small.dcm",          "rtplan.dcm",
                         "UN_sequence.dcm",     "badVR.dcm",             "ExplVR_BigEnd.dcm",
                         "ExplVR_BigEndNoMeta.dcm", "ExplVR_LitEndNoMeta.dcm", "MR_small_implicit.dcm",
                         "MR_small_bigendian.dcm",  "MR_small_expb.dcm",   "rtstruct.dcm",
                         "priv_SQ.dcm"};
  for (const char* name : names) {
    fs::path p = qnzvtest::pydicomFile(name);
    // An ASSERT ends the whole test at the first name that isn't found, before its empty path
    // reaches the reader.
    ASSERT_FALSE(p.empty()) << name;
    Ctx c;
    ASSERT_EQ(dctest::readPath(c.c, p), DC_OK) << name;
    // Both sides become lists of lines. An empty result means they agree; otherwise the text
    // itself is the failure message.
    std::string diff = dctest::compareLines(dctest::treeLines(c.c), dctest::dumpLines(p));
    EXPECT_EQ(diff, "") << name;
  }
}

// The byte-order and VR variants of one image give the same image.
TEST(DCreadFiles, VariantsGiveTheSamePixels) {
  fs::path root = qnzvtest::pydicomDataDir();
  QNZV_REQUIRE_TESTDATA(root);
  Ctx ref;
  ASSERT_EQ(dctest::readPath(ref.c, qnzvtest::pydicomFile("MR_small.dcm")), DC_OK);
  unsigned char* want = nullptr;
  int64_t wantSize = 0;
  uint32_t wantOrder = 0;
  // This frame stays borrowed from ref through the whole loop and is released after the last
  // comparison.
  ASSERT_EQ(DCreadFrame(ref.c, 1, &want, &wantSize, &wantOrder), DC_OK);
  EXPECT_EQ(wantSize, 64 * 64 * 2);
  for (const char* name : {"MR_small_bigendian.dcm", "MR_small_implicit.dcm", "MR_small_expb.dcm"}) {
    Ctx c;
    ASSERT_EQ(dctest::readPath(c.c, qnzvtest::pydicomFile(name)), DC_OK) << name;
    EXPECT_EQ(DCgetInt(c.r(), 0x00280010), DCgetInt(ref.r(), 0x00280010)) << name;
    EXPECT_EQ(DCgetInt(c.r(), 0x00280011), DCgetInt(ref.r(), 0x00280011)) << name;
    EXPECT_DOUBLE_EQ(DCgetDoubleAt(c.r(), 0x00280030, 0), DCgetDoubleAt(ref.r(), 0x00280030, 0)) << name;
    EXPECT_DOUBLE_EQ(DCgetDoubleAt(c.r(), 0x00280030, 1), DCgetDoubleAt(ref.r(), 0x00280030, 1)) << name;
    unsigned char* got = nullptr;
    int64_t size = 0;
    uint32_t order = 0;
    ASSERT_EQ(DCreadFrame(c.c, 1, &got, &size, &order), DC_OK) << name;
    // Sizes must match before the memcmp, which would otherwise read past the end of the shorter
    // buffer.
    ASSERT_EQ(size, wantSize) << name;
    // Big-endian samples arrive in their stored order, which is reported in order. A sample 0x0102
    // comes as 01 02 and is turned into 02 01, as in the little-endian reference.
    if (order == DC_BYTE_ORDER_BIG) DCswapPairs(got, size);
    EXPECT_EQ(std::memcmp(got, want, static_cast<size_t>(size)), 0) << name;
    DCreleaseFrameBuffer(c.c, 1, got);
  }
  DCreleaseFrameBuffer(ref.c, 1, want);
}

TEST(DCreadFiles, DeflatedDatasetInflates) {
  fs::path p = qnzvtest::pydicomFile("image_dfl.dcm");
  QNZV_REQUIRE_TESTDATA(p);
  Ctx c;
  ASSERT_EQ(dctest::readPath(c.c, p), DC_OK);
  EXPECT_EQ(c.c->syntaxFlags, 0u);
  EXPECT_GT(DCgetInt(c.r(), 0x00280010), 0);
  ASSERT_EQ(DCframeCount(c.c), 1);
  unsigned char* b = nullptr;
  int64_t size = 0;
  ASSERT_EQ(DCreadFrame(c.c, 1, &b, &size, nullptr), DC_OK);
  EXPECT_EQ(size, DCframeSize(c.r()));
  DCreleaseFrameBuffer(c.c, 1, b);
}

TEST(DCreadFiles, Jpeg2000FramesAreRefused) {
  fs::path p = qnzvtest::pydicomFile("MR_small_jp2klossless.dcm");
  QNZV_REQUIRE_TESTDATA(p);
  Ctx c;
  ASSERT_EQ(dctest::readPath(c.c, p), DC_OK);
  ASSERT_EQ(DCframeCount(c.c), 1);
  unsigned char* b = nullptr;
  int64_t size = 0;
  // Only decoding fails: the dataset was read and the frame was counted. The pointer stays null,
  // so there is no buffer to release here.
  EXPECT_EQ(DCreadFrame(c.c, 1, &b, &size, nullptr), DC_CODEC_ERROR);
  EXPECT_EQ(b, nullptr);
  // The stored bytes are still there for a copy.
  ASSERT_EQ(DCreadFrameBytes(c.c, 1, &b, &size), DC_OK);
  EXPECT_GT(size, 0);
  DCfree(b);
}

// A frame split over several fragments (made with 1 KiB fragments) is gathered from them.
TEST(DCreadFiles, MultiFragmentFramesGather) {
  if (!dctest::haveTool("dcmcjpeg")) GTEST_SKIP() << "dcmcjpeg not installed";
  fs::path src = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(src);
  // Declared before the context, so destroyed after it: the file under the directory outlasts its
  // reader.
  qnzvtest::TempDir dir;
  fs::path in = src / "multiframe" / "emri_small_10f.dcm";
  fs::path out = dir / "frag.dcm";
  int st = 0;
  qnzvtest::runCommand("dcmcjpeg +fs 1 '" + in.string() + "' '" + out.string() + "' 2>&1", &st);
  ASSERT_EQ(st, 0);
  // The reference split, one file per frame.
  std::string script =
      "import sys, pydicom\n"
      "from pydicom import encaps\n"
      "ds = pydicom.dcmread(sys.argv[1])\n"
      "n = int(ds.NumberOfFrames)\n"
      "for i, f in enumerate(encaps.generate_pixel_data_frame(ds.PixelData, n)):\n"
      "    open('%s/f%d' % (sys.argv[2], i + 1), 'wb').write(f)\n"
      "from pydicom.filebase import DicomBytesIO\n"
      "fp = DicomBytesIO(ds.PixelData)\n"
      "fp.is_little_endian = True\n"
      "frags = sum(1 for _ in encaps.generate_pixel_data_fragment(fp))\n"
      "print(n, frags)\n";
  // The script writes f1 to f10, numbered from 1 like the reader's frames, and prints the frame
  // and fragment counts on one line.
  qnzvtest::writeFile(dir / "split.py", script);
  std::string counts = qnzvtest::runCommand("/usr/bin/python3 '" + (dir / "split.py").string() + "' '" + out.string() +
                                            "' '" + dir.path().string() + "'", &st);
  ASSERT_EQ(st, 0) << counts;
  int frames = 0, fragments = 0;
  std::sscanf(counts.c_str(), "%d %d", &frames, &fragments);
  ASSERT_EQ(frames, 10);
  // With 10 frames, 11 fragments or more mean that some frame has at least two. With one fragment
  // each, nothing would need gathering.
  ASSERT_GT(fragments, frames);
  Ctx c;
  ASSERT_EQ(dctest::readPath(c.c, out), DC_OK);
  ASSERT_EQ(DCframeCount(c.c), frames);
  for (int k = 1; k <= frames; ++k) {
    unsigned char* b = nullptr;
    int64_t size = 0;
    // The bytes are taken undecoded, so they can be compared one for one with the compressed frame
    // that the script wrote.
    ASSERT_EQ(DCreadFrameBytes(c.c, k, &b, &size), DC_OK);
    std::string want = qnzvtest::readFile(dir / ("f" + std::to_string(k)));
    // The reference keeps the even-length pad byte after EOI.
    std::string got(reinterpret_cast<char*>(b), static_cast<size_t>(size));
    EXPECT_EQ(got, want) << "frame " << k;
    DCfree(b);
  }
}
