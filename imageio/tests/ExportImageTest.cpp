// PNG and JPEG export: files that other tools accept, pixels that come back, failures that leave
// nothing behind.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BAstream.h"
#include "IFexport.h"
#include "IFexportFile.h"
#include "QnzvTest.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Samples differ along x, y and channel, so swapped axes, rows or channels show up in a
// comparison. Values wrap at 256: the last grey pixel of a 37 x 11 image is 36 * 7 + 10 * 13 =
// 382, stored as 126.
Bytes gradient(int w, int h, int samples) {
  Bytes px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < samples; ++c) px.push_back(static_cast<uint8_t>((x * 7 + y * 13 + c * 90) & 0xFF));
  return px;
}

struct PngImage {
  uint32_t width = 0, height = 0;
  int bitDepth = 0, colourType = -1;
  Bytes rows;  // as stored: big-endian 16-bit samples
};

// Only plain data lives in this frame: libpng's error exit longjmps back into it.
bool readPng(const char* path, PngImage* out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::fclose(f);
    return false;
  }
  // libpng reports errors by jumping here, so this must come before the first read. png, info and
  // f are not changed after this point, which keeps their values defined when the jump arrives.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  // No transform is asked for, so samples stay as stored. The rows belong to the libpng structs
  // and must be copied out before those are destroyed.
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  out->bitDepth = png_get_bit_depth(png, info);
  out->colourType = png_get_color_type(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  png_bytepp rows = png_get_rows(png, info);
  out->rows.resize(rowBytes * out->height);
  for (uint32_t y = 0; y < out->height; ++y)
    std::copy(rows[y], rows[y] + rowBytes, out->rows.begin() + static_cast<std::ptrdiff_t>(y * rowBytes));
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

bool hasTool(const char* name) { return qnzvtest::haveTool(name); }

// Only the final file is in the folder: no temporary file is left.
std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

TEST(ExportPng, GreyAndRgbBuffersGiveValidFilesWithTheSamePixels) {
  qnzvtest::TempDir dir;
  struct Case {
    const char* name;
    int grey;
    int colourType;
  } cases[] = {{"grey", 1, PNG_COLOR_TYPE_GRAY}, {"rgb", 0, PNG_COLOR_TYPE_RGB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int w = 37, h = 11;
    Bytes px = gradient(w, h, c.grey ? 1 : 3);
    fs::path file = dir / (std::string(c.name) + ".png");
    ASSERT_TRUE(IFwritePngFile(file.c_str(), w, h, c.grey, px.data()));
    // Both cases write into one folder: one file after grey, two after rgb. A leftover temporary
    // file would raise the count.
    EXPECT_EQ(filesIn(dir.path()).size(), c.grey ? 1u : 2u);
    if (hasTool("pngcheck")) {
      int status = 0;
      qnzvtest::runCommand("pngcheck -q " + file.string() + " >/dev/null 2>&1", &status);
      EXPECT_EQ(status, 0) << "pngcheck refused the file";
    }
    if (hasTool("pngfix")) {
      int status = 0;
      std::string out = qnzvtest::runCommand("pngfix " + file.string() + " 2>&1", &status);
      EXPECT_EQ(status, 0) << out;
      EXPECT_NE(out.find("OK"), std::string::npos) << out;
    }
    PngImage img;
    ASSERT_TRUE(readPng(file.c_str(), &img));
    EXPECT_EQ(img.width, static_cast<uint32_t>(w));
    EXPECT_EQ(img.height, static_cast<uint32_t>(h));
    EXPECT_EQ(img.bitDepth, 8);
    EXPECT_EQ(img.colourType, c.colourType);
    // Rows of 8-bit samples carry no padding (37 or 111 bytes each), so all 407 or 1221 bytes can
    // be compared directly with the input.
    EXPECT_EQ(img.rows, px);
  }
}

TEST(ExportPng, SixteenBitLittleEndianSamplesAreStoredBigEndian) {
  qnzvtest::TempDir dir;
  fs::path file = dir / "deep.png";
  // On a little-endian host 0x0102 lies in memory as 02 01, so values with two different bytes
  // show whether the swap took place.
  std::vector<uint16_t> samples = {0x0102, 0xFFFE, 0x0FFF, 0x8000, 1, 0};  // 3 x 2 grey
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  b.source.width = 3;
  b.source.height = 2;
  b.source.byteOrder = IF_LITTLE_ENDIAN;
  b.source.samplesPerPixel = 1;
  b.source.bitsAllocated = 16;
  b.source.photometric = IF_PHOTO_MONOCHROME2;
  IFsetCodecMemory(&b.source, reinterpret_cast<uint8_t*>(samples.data()), 12, 0);
  BAstream* s = BAstreamOpenFile(file.c_str(), "wb");
  ASSERT_NE(s, nullptr);
  IFsetCodecStream(&b.destination, s);
  EXPECT_EQ(IFwritePng(&b), 0);
  // The source points into the vector's own storage, so it is detached before the codec buffer is
  // freed.
  IFresetCodecIO(&b.source);
  IFfreeCodecBuffer(&b);  // releases the stream, which closes the file
  PngImage img;
  ASSERT_TRUE(readPng(file.c_str(), &img));
  EXPECT_EQ(img.bitDepth, 16);
  EXPECT_EQ(img.rows, (Bytes{0x01, 0x02, 0xFF, 0xFE, 0x0F, 0xFF, 0x80, 0x00, 0, 1, 0, 0}));
}

TEST(ExportPng, BadArgumentsAndFailedWrites) {
  Bytes px = gradient(4, 4, 3);
  // Sets up a valid 4 x 4 RGB source of 48 bytes. Later checks spoil one field at a time, so that
  // a refusal can be traced to that field. The source points into px, which must outlive it.
  auto describe = [&](IFcodecBuffer& b) {
    IFinitCodecBuffer(&b);
    b.source.width = 4;
    b.source.height = 4;
    b.source.samplesPerPixel = 3;
    b.source.bitsAllocated = 8;
    b.source.photometric = IF_PHOTO_RGB;
    IFsetCodecMemory(&b.source, px.data(), static_cast<int64_t>(px.size()), 0);
  };
  IFcodecBuffer b;
  EXPECT_EQ(IFwritePng(nullptr), IF_CODEC_ARGUMENT);
  describe(b);
  EXPECT_EQ(IFwritePng(&b), IF_CODEC_ARGUMENT) << "the destination is no stream";

  qnzvtest::TempDir dir;
  // An existing file opened for reading gives a valid stream whose writes fail, so the arguments
  // pass and the error arises inside libpng.
  qnzvtest::writeFile(dir / "ro", "x");
  BAstream* readOnly = BAstreamOpenFile((dir / "ro").c_str(), "rb");
  ASSERT_NE(readOnly, nullptr);
  IFsetCodecStream(&b.destination, readOnly);
  EXPECT_EQ(IFwritePng(&b), 1) << "libpng's error exit comes back as a failure";

  b.source.bitsAllocated = 12;
  EXPECT_EQ(IFwritePng(&b), IF_CODEC_ARGUMENT);
  b.source.bitsAllocated = 8;
  b.source.size = 47;  // one byte short of the frame
  EXPECT_EQ(IFwritePng(&b), IF_CODEC_ARGUMENT);
  b.source.size = 48;
  b.source.samplesPerPixel = 1;
  EXPECT_EQ(IFwritePng(&b), IF_CODEC_ARGUMENT) << "RGB needs three samples";
  IFresetCodecIO(&b.source);
  IFfreeCodecBuffer(&b);

  // First the folder does not exist, then the width is zero; neither call may add a file beside
  // ro.
  EXPECT_FALSE(IFwritePngFile((dir / "missing" / "x.png").c_str(), 4, 4, 0, px.data()));
  EXPECT_FALSE(IFwritePngFile((dir / "zero.png").c_str(), 0, 4, 0, px.data()));
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"ro"});
}

TEST(ExportPng, PlanarRgbIsInterleavedOnTheWay) {
  qnzvtest::TempDir dir;
  fs::path file = dir / "planar.png";
  // Pixel 0 takes the first byte of each plane (1, 3, 5), pixel 1 the second (2, 4, 6).
  Bytes planes = {1, 2, 3, 4, 5, 6};  // 2 x 1: R plane, G plane, B plane
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  b.source.width = 2;
  b.source.height = 1;
  b.source.samplesPerPixel = 3;
  b.source.bitsAllocated = 8;
  b.source.photometric = IF_PHOTO_RGB;
  b.source.planarConfiguration = 1;
  IFsetCodecMemory(&b.source, planes.data(), 6, 0);
  IFsetCodecStream(&b.destination, BAstreamOpenFile(file.c_str(), "wb"));
  EXPECT_EQ(IFwritePng(&b), 0);
  IFresetCodecIO(&b.source);
  IFfreeCodecBuffer(&b);
  PngImage img;
  ASSERT_TRUE(readPng(file.c_str(), &img));
  EXPECT_EQ(img.rows, (Bytes{1, 3, 5, 2, 4, 6}));
}

// The PPM or PGM that djpeg writes: header, then the samples.
bool readPnm(const std::string& bytes, int* w, int* h, int* samples, Bytes* px) {
  int maxval = 0, n = 0;
  char kind[3] = {};
  // %n stores the characters consumed and does not count as a conversion, hence 4. For the header
  // P6, 64 48, 255 on three lines n is 12, and start is 13.
  if (std::sscanf(bytes.c_str(), "%2s %d %d %d%n", kind, w, h, &maxval, &n) != 4 || maxval != 255)
    return false;
  *samples = kind[1] == '6' ? 3 : 1;
  size_t size = static_cast<size_t>(*w) * static_cast<size_t>(*h) * static_cast<size_t>(*samples);
  // Exactly one whitespace byte follows maxval. Skipping more would be wrong, as a sample may
  // itself have the value of a space or newline.
  size_t start = static_cast<size_t>(n) + 1;
  if (bytes.size() < start + size) return false;
  px->assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
             bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
  return true;
}

// Peak signal-to-noise ratio in dB for 8-bit samples. a must not be empty and b must be at least
// as long. Equal buffers give 99, since a zero mse cannot be divided by; an mse of 1 gives about
// 48.1.
double psnr(const Bytes& a, const Bytes& b) {
  double se = 0;
  for (size_t i = 0; i < a.size(); ++i) se += (a[i] - b[i]) * (a[i] - b[i]);
  double mse = se / static_cast<double>(a.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(ExportJpeg, QualityNinetyDecodesWithDjpegWithinTheExpectedError) {
  if (!hasTool("djpeg")) GTEST_SKIP() << "djpeg is not installed";
  qnzvtest::TempDir dir;
  for (int grey : {1, 0}) {
    SCOPED_TRACE(grey ? "grey" : "rgb");
    const int w = 64, h = 48;
    // The largest value is 20 + 126 + 47 + 40 = 233, so no cast wraps and makes a sharp edge that
    // JPEG would blur.
    Bytes px;  // smooth content, as a rendered view mostly is
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < (grey ? 1 : 3); ++c)
          px.push_back(static_cast<uint8_t>(20 + x * 2 + y + c * 20));  // below 256
    fs::path file = dir / "out.jpg";
    ASSERT_TRUE(IFwriteJpegFile(file.c_str(), w, h, 90, grey, px.data()));
    int status = 0;
    // The picture comes through standard output, so error text is not merged into it as it is for
    // pngfix.
    std::string pnm = qnzvtest::runCommand("djpeg -pnm " + file.string(), &status);
    ASSERT_EQ(status, 0);
    int dw = 0, dh = 0, samples = 0;
    Bytes back;
    ASSERT_TRUE(readPnm(pnm, &dw, &dh, &samples, &back));
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
    EXPECT_EQ(samples, grey ? 1 : 3);
    ASSERT_EQ(back.size(), px.size());
    EXPECT_GT(psnr(px, back), 38.0);
    int worst = 0;
    for (size_t i = 0; i < px.size(); ++i) worst = std::max(worst, std::abs(px[i] - back[i]));
    // 38 dB bounds the mean squared error at about 10.3; this bounds each single sample, which a
    // mean can hide.
    EXPECT_LE(worst, 12);
  }
  Bytes px(12, 0);
  EXPECT_FALSE(IFwriteJpegFile((dir / "bad.jpg").c_str(), 2, 2, 101, 0, px.data()));
  EXPECT_FALSE(fs::exists(dir / "bad.jpg"));
}

TEST(ExportFile, TheTargetChangesOnlyWhenTheNewFileIsComplete) {
  qnzvtest::TempDir dir;
  fs::path target = dir / "picture.png";
  qnzvtest::writeFile(target, "old");
  {
    IFexportFile f;
    ASSERT_TRUE(f.create(target.c_str()));
    EXPECT_FALSE(f.create(target.c_str())) << "one file at a time";
    std::fputs("half", f.file());
    // Flushed, the partial data is out of the stdio buffer, so an unchanged target shows that it
    // went to another file.
    std::fflush(f.file());
    EXPECT_EQ(qnzvtest::readFile(target), "old");
    f.discard();
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"picture.png"});
  }
  {
    IFexportFile f;
    ASSERT_TRUE(f.create(target.c_str()));
    std::fputs("new", f.file());
  }  // dropped without a commit
  EXPECT_EQ(qnzvtest::readFile(target), "old");
  EXPECT_EQ(filesIn(dir.path()).size(), 1u);
  {
    IFexportFile f;
    ASSERT_TRUE(f.create(target.c_str()));
    ASSERT_NE(f.stream(), nullptr);
    BAstreamWrite(f.stream(), "new", 1, 3);
    // Only commit puts the new content under the target's name; the count below shows that it
    // replaced the old file and left no second one.
    EXPECT_TRUE(f.commit());
  }
  EXPECT_EQ(qnzvtest::readFile(target), "new");
  EXPECT_EQ(filesIn(dir.path()).size(), 1u);
}

}  // namespace
