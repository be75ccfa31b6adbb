// Frames of deflated files through the import layer, and native frames that the file cannot hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <vector>

#include "CodecFixtures.h"
#include "IFimageInfo.h"
#include "ImportTestSupport.h"
#include "QnzvTest.h"

using imptest::Imported;

namespace {

namespace fs = std::filesystem;

// The file rewritten by a reference tool ("dcmconv +td", "dcmdrle", ...) into the folder; empty on failure.
std::string converted(qnzvtest::TempDir& tmp, const std::string& tool, const std::string& file, const char* tag) {
  // Only the last extension is dropped and the tag added, so image_dfl.dcm becomes
  // image_dfl.native.dcm and then image_dfl.native.deflated.dcm; no step overwrites its input.
  std::string out = (tmp / (fs::path(file).stem().string() + "." + tag + ".dcm")).string();
  int status = 0;
  std::string log = qnzvtest::runCommand(tool + " '" + file + "' '" + out + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << log;
  return status == 0 ? out : std::string();
}

// A buffer of gigabytes whose pages are only made when written.
struct LazyBuffer {
  explicit LazyBuffer(int64_t size) : size(static_cast<size_t>(size)) {
    // Without reserved swap, a mapping larger than the free memory can succeed. Untouched pages
    // cost nothing and read as zero.
    void* p = mmap(nullptr, this->size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    data = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
  }
  ~LazyBuffer() {
    if (data) munmap(data, size);
  }
  LazyBuffer(const LazyBuffer&) = delete;
  LazyBuffer& operator=(const LazyBuffer&) = delete;
  size_t size;
  uint8_t* data;
};

// A fatal check ends only this function, so the caller goes on with its next file.
void expectSameFrames(const std::string& deflated, const std::string& native) {
  Imported got(deflated), want(native);
  ASSERT_NE(got.info, nullptr);
  ASSERT_NE(want.info, nullptr);
  // Both kinds are checked so that the comparison is between inflated and native reading, not of
  // one path with itself.
  EXPECT_EQ(got.info->compressionKind, IF_KIND_DEFLATED);
  EXPECT_EQ(want.info->compressionKind, IF_KIND_NATIVE);
  ASSERT_EQ(got.info->typeLetter, want.info->typeLetter);
  ASSERT_EQ(got.info->frameCount, want.info->frameCount);
  for (int n = 1; n <= got.info->frameCount; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    EXPECT_TRUE(got.frame(n) == want.frame(n));
    EXPECT_EQ(got.info->smallest, want.info->smallest);
    EXPECT_EQ(got.info->largest, want.info->largest);
  }
  // The record's offsets are those of the inflated dataset.
  EXPECT_NE(got.info->inflated, nullptr);
}

}  // namespace

TEST(ImportDeflate, DeflatedFileDeliversThePixelDataItHolds) {
  std::vector<std::string> files = {qnzvtest::pydicomFile("image_dfl.dcm").string()};
  QNZV_REQUIRE_TESTDATA(files[0]);
  auto root = qnzvtest::testdataDir();
  // In strict mode a missing second file is a failure; otherwise the test runs with the first
  // alone.
  if (qnzvtest::strictTests()) EXPECT_TRUE(!root.empty() && fs::exists(root / "tsyntax/image_deflate.dcm"));
  if (!root.empty() && fs::exists(root / "tsyntax/image_deflate.dcm")) files.push_back((root / "tsyntax/image_deflate.dcm").string());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    codectest::DicomFrames ref = codectest::loadFrames(file);
    ASSERT_TRUE(ref.ok);
    ASSERT_EQ(ref.bitsAllocated, 8);
    Imported im(file);
    ASSERT_NE(im.info, nullptr);
    EXPECT_EQ(im.info->typeLetter, 'C');
    auto f = im.frame(1);
    // std::equal takes its length from f alone, so the sizes must match first.
    ASSERT_EQ(f.size(), ref.frames[0].size());
    // The reference holds char, which may be signed: 0xFF would be -1 there and differ from 255
    // without the cast.
    EXPECT_TRUE(std::equal(f.begin(), f.end(), ref.frames[0].begin(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
  }
}

// Each image deflated and inflated again by the reference toolkit: both read as the same frames.
TEST(ImportDeflate, DeflatedAndNativeTwinsGiveTheSameFrames) {
  auto pydicom = qnzvtest::pydicomDataDir();
  QNZV_REQUIRE_TESTDATA(pydicom);
  qnzvtest::TempDir tmp;
  // 8-bit grey, signed 16-bit, RGB with odd sizes, YBR_FULL_422, two RGB frames.
  const struct { const char* name; const char* toNative; } sources[] = {
      {"image_dfl.dcm", "dcmconv +te"},    {"MR_small.dcm", "dcmconv +te"},
      {"SC_rgb_small_odd.dcm", "dcmconv +te"}, {"SC_ybr_full_422_uncompressed.dcm", "dcmconv +te"},
      {"SC_rgb_rle_2frame.dcm", "dcmdrle"}};
  for (const auto& s : sources) {
    SCOPED_TRACE(s.name);
    std::string file = qnzvtest::pydicomFile(s.name).string();
    ASSERT_FALSE(file.empty());
    std::string native = converted(tmp, s.toNative, file, "native");
    // The deflated twin is made from the native one, not from the source, so both hold the same
    // pixels. If the first step failed, its empty name makes this one fail too, and the check
    // below covers both.
    std::string deflated = converted(tmp, "dcmconv +td", native, "deflated");
    ASSERT_FALSE(deflated.empty());
    expectSameFrames(deflated, native);
  }
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  // Ten frames of 16 bits, deflated here; 12 of 16 bits deflated by another writer.
  for (const char* name : {"multiframe/emri_small_10f.dcm", "tsyntax/CT_deflate_orthanc.dcm"})
    QNZV_REQUIRE(fs::exists(root / name), std::string("test file ") + name);
  if (fs::exists(root / "multiframe/emri_small_10f.dcm")) {
    SCOPED_TRACE("emri_small_10f.dcm");
    std::string native = converted(tmp, "dcmconv +te", (root / "multiframe/emri_small_10f.dcm").string(), "native");
    std::string deflated = converted(tmp, "dcmconv +td", native, "deflated");
    ASSERT_FALSE(deflated.empty());
    expectSameFrames(deflated, native);
  }
  if (fs::exists(root / "tsyntax/CT_deflate_orthanc.dcm")) {
    SCOPED_TRACE("CT_deflate_orthanc.dcm");
    std::string file = (root / "tsyntax/CT_deflate_orthanc.dcm").string();
    std::string native = converted(tmp, "dcmconv +te", file, "native");
    ASSERT_FALSE(native.empty());
    // This file is already deflated, so it is compared as it stands and only its native twin is
    // made.
    expectSameFrames(file, native);
  }
}

// Closed and opened again, the dataset is read again.
TEST(ImportDeflate, ReopenedDeflatedFileReadsTheSameFrame) {
  std::string file = qnzvtest::pydicomFile("image_dfl.dcm").string();
  QNZV_REQUIRE_TESTDATA(file);
  Imported im(file);
  ASSERT_NE(im.info, nullptr);
  auto first = im.frame(1);
  // Two frames of zeros would also compare equal, so the first must hold something.
  EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](uint8_t b) { return b != 0; }));
  // Closing drops the dataset but keeps the info usable: the next frame call has to open and
  // inflate the file anew.
  IFcloseIMAGEINFO(im.info);
  EXPECT_EQ(im.info->dataset, nullptr);
  EXPECT_TRUE(im.frame(1) == first);
}

// Native frames whose bytes the file does not hold are refused before anything is read.
TEST(ImportDeflate, FramesPastTheEndOfTheFileAreRefused) {
  qnzvtest::TempDir tmp;
  std::string file = (tmp / "two.raw").string();
  qnzvtest::writeFile(file, std::string(100, '\x07'));  // one 10 x 10 frame of two
  imptest::RawImage two(10, 10, 8, 8, 7, 1, "MONOCHROME2", 2);
  IMAGEINFO* info = IFInitIMAGEINFO(two.image, file.c_str());
  ASSERT_NE(info, nullptr);
  // 0xEE is neither 7 nor 0, so both counts below can only come from bytes that the calls wrote.
  std::vector<uint8_t> buf(100, 0xEE);
  EXPECT_EQ(IFreadMultiFrames(info, 1, buf.data(), 0), 0);
  EXPECT_EQ(std::count(buf.begin(), buf.end(), 7), 100);
  EXPECT_EQ(IFreadMultiFrames(info, 2, buf.data(), 0), IF_READ_ERROR);
  // The refused read clears the buffer, so the 7s of frame 1 do not pass for frame 2.
  EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), 100);
  EXPECT_EQ(info->lastError, IF_READ_ERROR);
  IFfreeIMAGEINFO(info);

  // 3 GiB declared over 100 bytes: refused without touching the caller's buffer.
  imptest::RawImage huge(40000, 40000, 16, 16, 15, 1, "MONOCHROME2");
  info = IFInitIMAGEINFO(huge.image, file.c_str());
  ASSERT_NE(info, nullptr);
  const int64_t size = IFdeliveredFrameSize(info);
  // 3,200,000,000 bytes exceed a 32-bit int; the int64_t operand keeps the product from
  // overflowing.
  ASSERT_EQ(size, int64_t{40000} * 40000 * 2);
  LazyBuffer big(size);
  ASSERT_NE(big.data, nullptr);
  // A marker: if the refusal cleared this buffer as it did the small one, the byte would turn to 0
  // and pages would be made for the whole frame.
  big.data[0] = 0x5A;
  EXPECT_EQ(IFreadMultiFrames(info, 1, big.data, 0), IF_READ_ERROR);
  EXPECT_EQ(big.data[0], 0x5A);
  IFfreeIMAGEINFO(info);
}

TEST(ImportDeflate, MalformedFilesDeclaringGigabytesFailWithAShortFrame) {
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  int seen = 0;
  for (const auto& e : fs::directory_iterator(root / "malformed")) {
    // rfind from position 0 can match only at the start, so this skips names without the prefix.
    if (e.path().filename().string().rfind("oob_", 0) != 0) continue;
    ++seen;
    SCOPED_TRACE(e.path().string());
    Imported im(e.path().string());
    ASSERT_NE(im.info, nullptr);
    const int64_t size = IFdeliveredFrameSize(im.info);
    // More than 4 GiB: such a size cut to 32 bits would look smaller than it is.
    EXPECT_GT(size, int64_t{1} << 32);
    LazyBuffer buf(size);
    ASSERT_NE(buf.data, nullptr);
    EXPECT_EQ(IFreadMultiFrames(im.info, 1, buf.data, 0), IF_READ_ERROR);
    EXPECT_EQ(im.info->lastError, IF_READ_ERROR);
  }
  // A folder without such files would pass the loop with nothing checked, so at least two must
  // have been seen.
  EXPECT_GE(seen, 2);
}
