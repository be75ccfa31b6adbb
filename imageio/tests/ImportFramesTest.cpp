// Frames of real files through the import layer, against the pixel data itself and the reference
// tools' decompressions and renderings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DCdataset.h"
#include "DCread.h"
#include "IFimageInfo.h"
#include "ImportTestSupport.h"
#include "QnzvTest.h"

using imptest::Imported;

namespace {

std::string pyfile(const char* name) { return qnzvtest::pydicomFile(name).string(); }

// The file decompressed by a reference tool into the folder; empty when the tool fails.
std::string decompressed(qnzvtest::TempDir& tmp, const std::string& tool, const std::string& file) {
  // File and tool both go into the name, as in SC_rgb_rle.dcm.dcmdrle.dcm, so the outputs of a
  // table's rows do not collide.
  std::string out = (tmp / (std::filesystem::path(file).filename().string() + "." + tool + ".dcm")).string();
  int status = 0;
  std::string log = qnzvtest::runCommand(tool + " '" + file + "' '" + out + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << log;
  return status == 0 ? out : std::string();
}

}  // namespace

TEST(ImportFrames, CtSmallDeliversItsNativeSamples) {
  std::string file = pyfile("CT_small.dcm");
  QNZV_REQUIRE_TESTDATA(file);
  Imported im(file);
  ASSERT_NE(im.info, nullptr);
  EXPECT_EQ(im.info->typeLetter, 's');
  auto frame = im.frame(1);
  // The stored bytes of the file's Pixel Data, read by the dataset library.
  DCcontext* ctx = nullptr;
  // The path must be set before the file is read, and the file read before a frame can be asked
  // for.
  ASSERT_EQ(DCnewContext(&ctx), DC_OK);
  ASSERT_EQ(DCsetPath(ctx, file.c_str()), DC_OK);
  ASSERT_EQ(DCreadFile(ctx), DC_OK);
  unsigned char* raw = nullptr;
  int64_t size = 0;
  ASSERT_EQ(DCreadFrameBytes(ctx, 1, &raw, &size), DC_OK);
  ASSERT_EQ(size, static_cast<int64_t>(frame.size()));
  EXPECT_EQ(std::memcmp(raw, frame.data(), frame.size()), 0);
  std::vector<int16_t> s(frame.size() / 2);
  // The samples of this frame are signed 16-bit; copying the bytes gives them int16_t alignment,
  // which casting the byte pointer would not promise.
  std::memcpy(s.data(), frame.data(), frame.size());
  EXPECT_EQ(im.info->smallest, *std::min_element(s.begin(), s.end()));
  EXPECT_EQ(im.info->largest, *std::max_element(s.begin(), s.end()));
  DCfree(raw);
  DCdeleteContext(&ctx);
}

TEST(ImportFrames, MrSmallInEverySyntaxGivesTheSameFrame) {
  std::string ref = pyfile("MR_small.dcm");
  QNZV_REQUIRE_TESTDATA(ref);
  Imported base(ref);
  ASSERT_NE(base.info, nullptr);
  auto want = base.frame(1);
  for (const char* name : {"MR_small_bigendian.dcm", "MR_small_implicit.dcm", "MR_small_expb.dcm", "MR_small_RLE.dcm",
                           "MR_small_jpeg_ls_lossless.dcm", "MR_small_padded.dcm"}) {
    SCOPED_TRACE(name);
    Imported im(pyfile(name));
    ASSERT_NE(im.info, nullptr);
    EXPECT_EQ(im.info->typeLetter, 's');
    // Equal bytes mean that the samples arrive in one byte order, whichever order the file stores
    // them in.
    EXPECT_TRUE(im.frame(1) == want);
    EXPECT_EQ(im.info->smallest, base.info->smallest);
    EXPECT_EQ(im.info->largest, base.info->largest);
  }
}

TEST(ImportFrames, CompressedFramesMatchTheToolsDecompressions) {
  auto root = qnzvtest::pydicomDataDir();
  QNZV_REQUIRE_TESTDATA(root);
  qnzvtest::TempDir tmp;
  // Lossy JPEG decoders may round differently, so those rows allow a difference of 1; lossless
  // rows allow none.
  const struct { const char* name; const char* tool; int tolerance; } rows[] = {
      {"JPEG-lossy.dcm", "dcmdjpeg", 1},          {"JPGExtended.dcm", "dcmdjpeg", 1},
      {"SC_rgb_jpeg_dcmtk.dcm", "dcmdjpeg", 1},   {"SC_rgb_jpeg_gdcm.dcm", "dcmdjpeg", 1},
      {"SC_rgb_dcmtk_+eb+cr.dcm", "dcmdjpeg", 1}, {"SC_rgb_dcmtk_+eb+cy+np.dcm", "dcmdjpeg", 1},
      {"SC_rgb_dcmtk_+eb+cy+s4.dcm", "dcmdjpeg", 1}, {"SC_rgb_small_odd_jpeg.dcm", "dcmdjpeg", 1},
      {"MR_small_jpeg_ls_lossless.dcm", "dcmdjpls", 0}, {"MR_small_RLE.dcm", "dcmdrle", 0},
      {"SC_rgb_rle.dcm", "dcmdrle", 0},           {"SC_rgb_rle_2frame.dcm", "dcmdrle", 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::string file = pyfile(r.name);
    if (file.empty()) continue;
    std::string ref = decompressed(tmp, r.tool, file);
    ASSERT_FALSE(ref.empty());
    Imported got(file), want(ref);
    ASSERT_NE(got.info, nullptr);
    ASSERT_NE(want.info, nullptr);
    ASSERT_EQ(got.info->typeLetter, want.info->typeLetter);
    for (int n = 1; n <= got.info->frameCount; ++n) {
      auto a = got.frame(n), b = want.frame(n);
      // Bytes may be compared one by one when each is a sample of its own or when nothing may
      // differ. In 16-bit samples a difference of 1 can change both bytes: 0x00FF and 0x0100
      // differ by 255 in the low byte.
      if (got.info->typeLetter == 'L' || r.tolerance == 0) {
        EXPECT_LE(imptest::maxDifference(a, b), r.tolerance) << "frame " << n;
      } else {
        // 16-bit lossy samples: compare as numbers.
        ASSERT_EQ(a.size(), b.size());
        int worst = 0;
        // Low byte first: FF 00 gives 255 and 00 01 gives 256, a difference of 1. The bound i + 1
        // keeps the second byte inside the buffer.
        for (size_t i = 0; i + 1 < a.size(); i += 2)
          worst = std::max(worst, std::abs((a[i] | a[i + 1] << 8) - (b[i] | b[i + 1] << 8)));
        EXPECT_LE(worst, r.tolerance) << "frame " << n;
      }
    }
  }
}

TEST(ImportFrames, ColourFramesMatchTheRenderedPictures) {
  auto root = qnzvtest::pydicomDataDir();
  QNZV_REQUIRE_TESTDATA(root);
  qnzvtest::TempDir tmp;
  // The 4:2:2 picture needs a colour conversion, where rounding may differ by 1; the RGB pictures
  // must match exactly.
  const struct { const char* name; int frame; int tolerance; } rows[] = {
      {"SC_rgb_rle_2frame.dcm", 2, 0}, {"SC_ybr_full_422_uncompressed.dcm", 1, 1}, {"SC_rgb_small_odd.dcm", 1, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::string file = pyfile(r.name);
    std::string ppm = (tmp / (std::string(r.name) + ".ppm")).string();
    int status = 0;
    std::string log = qnzvtest::runCommand("dcm2pnm --frame " + std::to_string(r.frame) + " '" + file + "' '" + ppm + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << log;
    int w = 0, h = 0;
    auto rgb = imptest::readPpm(ppm, &w, &h);
    ASSERT_FALSE(rgb.empty());
    Imported im(file);
    ASSERT_NE(im.info, nullptr);
    EXPECT_EQ(im.info->typeLetter, 'L');
    // Equal sides are checked apart from the pixels, since a 2 x 8 and a 4 x 4 picture hold the
    // same number of bytes.
    ASSERT_EQ(w, im.info->columns);
    ASSERT_EQ(h, im.info->rows);
    // The picture has three bytes per pixel in RGB order; it is brought to the frame's layout of
    // four bytes, blue first, before comparing.
    EXPECT_LE(imptest::maxDifference(im.frame(r.frame), imptest::toBgr0(rgb)), r.tolerance);
  }
}

TEST(ImportFrames, HotIronPaletteMatchesTheRenderedPicture) {
  std::string mr = pyfile("MR_small.dcm");
  std::string hot = pyfile("hotiron.dcm");
  QNZV_REQUIRE_TESTDATA(mr);
  QNZV_REQUIRE_TESTDATA(hot);
  qnzvtest::TempDir tmp;
  std::string file = (tmp / "hot.dcm").string();
  ASSERT_TRUE(imptest::makeFixture("palette-hotiron", file, {mr, hot}));
  std::string ppm = (tmp / "hot.ppm").string();
  int status = 0;
  qnzvtest::runCommand("dcm2pnm '" + file + "' '" + ppm + "' 2>&1", &status);
  ASSERT_EQ(status, 0);
  int w = 0, h = 0;
  auto rgb = imptest::readPpm(ppm, &w, &h);
  ASSERT_FALSE(rgb.empty());
  Imported im(file);
  ASSERT_NE(im.info, nullptr);
  EXPECT_EQ(im.info->typeLetter, 'L');
  // The palette has been applied by the import, so the frame is described as RGB and not as
  // palette colour.
  EXPECT_STREQ(im.info->outputPhotometric, "RGB");
  EXPECT_EQ(imptest::maxDifference(im.frame(1), imptest::toBgr0(rgb)), 0);
}

TEST(ImportFrames, SegmentedPaletteGivesItsRamp) {
  qnzvtest::TempDir tmp;
  std::string file = (tmp / "ramp.dcm").string();
  ASSERT_TRUE(imptest::makeFixture("palette-segmented-ramp", file));
  Imported im(file);
  ASSERT_NE(im.info, nullptr);
  auto f = im.frame(1);
  // 256 pixels of four bytes. Pixel i must be grey of value i with a zero fourth byte: pixel 200
  // takes bytes 800 to 803 as 200, 200, 200, 0.
  ASSERT_EQ(f.size(), 256u * 4);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(f[4 * i], i);
    ASSERT_EQ(f[4 * i + 1], i);
    ASSERT_EQ(f[4 * i + 2], i);
    ASSERT_EQ(f[4 * i + 3], 0);
  }
}

TEST(ImportFrames, UndecodableSyntaxesAreRefusedNotShownAsBytes) {
  auto root = qnzvtest::pydicomDataDir();
  QNZV_REQUIRE_TESTDATA(root);
  for (const char* name : {"JPEG2000.dcm", "MR_small_jp2klossless.dcm"}) {
    SCOPED_TRACE(name);
    Imported im(pyfile(name));
    ASSERT_NE(im.info, nullptr);
    // Starts as 0, the value of success, so the error below must come from the call.
    int r = 0;
    auto f = im.frame(1, &r);
    EXPECT_EQ(r, IF_READ_ERROR);
    // A refused frame is all zeros, so compressed bytes do not appear as a picture.
    EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](uint8_t b) { return b == 0; }));
  }
}

TEST(ImportFrames, DoseGridsOfThirtyTwoBitsAreRefusedAtCreation) {
  imptest::RawImage raw(4, 4, 32, 32, 31, 1, "MONOCHROME2");
  int status = 0;
  // The path names no file: the refusal is for the frame's layout, as IF_BAD_FRAME reports.
  EXPECT_EQ(IFInitIMAGEINFO(raw.image, "/nonexistent", &status), nullptr);
  EXPECT_EQ(status, IF_BAD_FRAME);
  imptest::RawImage colour16(4, 4, 16, 16, 15, 3, "RGB");
  // Three samples of 16 bits are refused too. status already holds IF_BAD_FRAME from the first
  // call, so only the null result is checked.
  EXPECT_EQ(IFInitIMAGEINFO(colour16.image, "/nonexistent", &status), nullptr);
}
