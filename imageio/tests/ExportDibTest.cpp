// Clipboard DIBs, DIB rows to packed RGB, and the turn to grey.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "IFbmp.h"
#include "IFexport.h"
#include "QnzvTest.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Converts tiny images in memory and checks the results byte by byte: clipboard DIBs, DIB rows
// turned into packed RGB, and images turned to grey. An Image lends its pixel vector to one side
// of a codec buffer, and the side number given to the function, 0 for source and 1 for
// destination, must match. Results come back as a new byte vector, in a caller's array, or in the
// lent pixels themselves. Several DIBs are also decoded again with IFdecodeBmp to show that the
// layout can be read back.
uint32_t le32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t le16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// A buffer whose side `side` lends the given pixels.
struct Image {
  IFcodecBuffer b;
  Bytes px;
  // The side points straight into px, so px must not be resized or replaced while the buffer is in
  // use.
  Image(int w, int h, int photometric, int samples, Bytes pixels, int planar = 0, int side = 1)
      : px(std::move(pixels)) {
    IFinitCodecBuffer(&b);
    IFcodecImage& s = side ? b.destination : b.source;
    s.width = w;
    s.height = h;
    s.samplesPerPixel = samples;
    s.bitsAllocated = 8;
    s.bitsStored = 8;
    s.highBit = 7;
    s.photometric = photometric;
    s.planarConfiguration = planar;
    IFsetCodecMemory(&s, px.data(), static_cast<int64_t>(px.size()), 0);
  }
  void setLuts(const std::vector<uint16_t>& r, const std::vector<uint16_t>& g,
               const std::vector<uint16_t>& bl) {
    // The count is taken from the red table alone, so all three tables must have the same length.
    b.lutEntries = static_cast<int32_t>(r.size());
    auto copy = [](const std::vector<uint16_t>& v) {
      // The tables come from malloc because the buffer owns and frees them, unlike the pixels. The
      // 2 spare bytes keep the request above zero for an empty table.
      auto* p = static_cast<uint16_t*>(std::malloc(v.size() * 2 + 2));
      std::memcpy(p, v.data(), v.size() * 2);
      return p;
    };
    b.redLut = copy(r);
    b.greenLut = copy(g);
    b.blueLut = copy(bl);
  }
  ~Image() {
    // Both sides must be detached first, or the free below would release memory that belongs to
    // the vector. The tables stay attached and are freed with the buffer.
    IFresetCodecIO(&b.source);
    IFresetCodecIO(&b.destination);
    IFfreeCodecBuffer(&b);
  }
};

// Ten RGB pixels whose channels follow different rules, from (0, 1, 250) to (180, 10, 241), so
// swapped channels, rows or pixels show up.
Bytes rgb5x2() {
  Bytes px;
  for (int i = 0; i < 10; ++i)
    px.insert(px.end(),
              {static_cast<uint8_t>(i * 20), static_cast<uint8_t>(i + 1), static_cast<uint8_t>(250 - i)});
  return px;
}

TEST(ExportDib, ClipboardDibOfA5x2RgbImageIsByteExactAndDecodesBack) {
  Image im(5, 2, IF_PHOTO_RGB, 3, rgb5x2());
  int64_t offset = -1;
  Bytes dib = IFmakeClipboardDib(&im.b, 1, 1, &offset);
  ASSERT_EQ(dib.size(), 40u + 2 * 16);  // rows of 15 bytes padded to 16
  EXPECT_EQ(offset, 40);
  // The fields of a 40-byte info header, in order: its own size, width, height, planes, bits per
  // pixel, compression and image size. The positive height of 2 marks the rows as bottom-up, and
  // the image size of 32 includes the padding.
  EXPECT_EQ(le32(dib, 0), 40u);
  EXPECT_EQ(le32(dib, 4), 5u) << "the real width";
  EXPECT_EQ(le32(dib, 8), 2u);
  EXPECT_EQ(le16(dib, 12), 1);
  EXPECT_EQ(le16(dib, 14), 24);
  EXPECT_EQ(le32(dib, 16), 0u);
  EXPECT_EQ(le32(dib, 20), 32u);
  for (size_t at : {24, 28, 32, 36}) EXPECT_EQ(le32(dib, at), 0u);
  // Bottom-up: the image's first row is the DIB's last, as B, G, R; the pad byte is zero.
  EXPECT_EQ(Bytes(dib.begin() + 56, dib.begin() + 59), (Bytes{250, 1, 0}));
  EXPECT_EQ(dib[40 + 15], 0);
  EXPECT_EQ(dib[56 + 15], 0);

  IFcodecBuffer back;
  IFinitCodecBuffer(&back);
  ASSERT_EQ(IFdecodeBmp(dib.data(), dib.size(), &back), 0);
  EXPECT_EQ(back.destination.width, 5);
  EXPECT_EQ(back.destination.height, 2);
  EXPECT_EQ(back.destination.photometric, IF_PHOTO_RGB);
  // Decoding has to undo the row order, the B, G, R order and the padding, and give back the
  // original 30 bytes.
  EXPECT_EQ(Bytes(back.destination.data, back.destination.data + back.destination.size), im.px);
  IFfreeCodecBuffer(&back);

  // Another reader agrees: ImageMagick, given the DIB behind a file header.
  int status = 0;
  if (!qnzvtest::haveTool("convert")) return;
  Bytes file = {'B', 'M'};
  uint32_t total = static_cast<uint32_t>(14 + dib.size());
  // Three little-endian words after the two letters complete the 14-byte file header: the file's
  // size, a reserved zero, and the pixel offset 14 + 40 = 54.
  for (uint32_t v : {total, 0u, 14u + 40u})
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
  file.insert(file.end(), dib.begin(), dib.end());
  qnzvtest::TempDir dir;
  qnzvtest::writeFile(dir / "clip.bmp", std::string(file.begin(), file.end()));
  std::string ppm =
      qnzvtest::runCommand("convert " + (dir / "clip.bmp").string() + " -depth 8 ppm:-", &status);
  ASSERT_EQ(status, 0);
  ASSERT_GE(ppm.size(), 30u);
  // The PPM text header comes first, so the pixels are taken from the end: 5 * 2 * 3 = 30 bytes.
  EXPECT_EQ(ppm.substr(ppm.size() - 30), std::string(im.px.begin(), im.px.end()));
}

TEST(ExportDib, WithoutTheBottomUpFlagRowsKeepTheirOrder) {
  Image im(5, 2, IF_PHOTO_RGB, 3, rgb5x2());
  Bytes dib = IFmakeClipboardDib(&im.b, 1, 0);
  ASSERT_FALSE(dib.empty());
  EXPECT_EQ(Bytes(dib.begin() + 40, dib.begin() + 43), (Bytes{250, 1, 0}));
}

TEST(ExportDib, PlanarRgbAndTheSourceSide) {
  Bytes planar = {10, 11, 20, 21, 30, 31};  // 2 x 1
  Image im(2, 1, IF_PHOTO_RGB, 3, planar, 1, 0);
  Bytes dib = IFmakeClipboardDib(&im.b, 0, 1);
  ASSERT_EQ(dib.size(), 48u);
  // The planes hold reds 10, 11, greens 20, 21 and blues 30, 31. They are woven into B, G, R
  // pixels, and the 6-byte row is padded to 8.
  EXPECT_EQ(Bytes(dib.begin() + 40, dib.end()), (Bytes{30, 20, 10, 31, 21, 11, 0, 0}));
}

TEST(ExportDib, GreyAndPaletteImagesGiveEightBitDibs) {
  Image grey(3, 1, IF_PHOTO_MONOCHROME2, 1, Bytes{0, 128, 255});
  int64_t offset = 0;
  Bytes dib = IFmakeClipboardDib(&grey.b, 1, 1, &offset);
  // Header, a table of 256 entries of 4 bytes, and one row of 3 bytes padded to 4. Entry i is the
  // grey level i, as entry 200 shows below.
  ASSERT_EQ(dib.size(), 40u + 1024 + 4);
  EXPECT_EQ(offset, 40 + 1024);
  EXPECT_EQ(le16(dib, 14), 8);
  EXPECT_EQ(le32(dib, 32), 0u);
  EXPECT_EQ(Bytes(dib.begin() + 40 + 4 * 200, dib.begin() + 40 + 4 * 201), (Bytes{200, 200, 200, 0}));
  IFcodecBuffer back;
  IFinitCodecBuffer(&back);
  ASSERT_EQ(IFdecodeBmp(dib.data(), dib.size(), &back), 0);
  // The grey ramp in the table is recognised when reading, so the image comes back as grey and not
  // as a palette image.
  EXPECT_EQ(back.destination.photometric, IF_PHOTO_MONOCHROME2);
  EXPECT_EQ(Bytes(back.destination.data, back.destination.data + 3), (Bytes{0, 128, 255}));
  IFfreeCodecBuffer(&back);

  Image pal(2, 2, IF_PHOTO_PALETTE, 1, Bytes{0, 1, 2, 3});
  // The last entry is wider than 8 bits. Only its low bytes reach the DIB, so 0x1234, 0x1256,
  // 0x1278 are stored in B, G, R order as 0x78, 0x56, 0x34.
  pal.setLuts({255, 0, 0, 0x1234}, {0, 255, 0, 0x1256}, {0, 0, 255, 0x1278});
  dib = IFmakeClipboardDib(&pal.b, 1, 1, &offset);
  ASSERT_EQ(dib.size(), 40u + 16 + 8);
  EXPECT_EQ(offset, 56);
  EXPECT_EQ(le32(dib, 32), 4u);
  EXPECT_EQ(Bytes(dib.begin() + 52, dib.begin() + 56), (Bytes{0x78, 0x56, 0x34, 0}));
  IFinitCodecBuffer(&back);
  ASSERT_EQ(IFdecodeBmp(dib.data(), dib.size(), &back), 0);
  EXPECT_EQ(back.destination.photometric, IF_PHOTO_PALETTE);
  EXPECT_EQ(Bytes(back.destination.data, back.destination.data + 4), (Bytes{0, 1, 2, 3}));
  EXPECT_EQ(back.redLut[0], 255);
  EXPECT_EQ(back.blueLut[3], 0x78);
  IFfreeCodecBuffer(&back);
}

TEST(ExportDib, WhatGivesNoDib) {
  Image pal(2, 1, IF_PHOTO_PALETTE, 1, Bytes{0, 1});
  EXPECT_TRUE(IFmakeClipboardDib(&pal.b, 1, 1).empty()) << "no LUTs";
  // An 8-bit index reaches at most 256 entries, so a table of 300 is refused rather than cut.
  pal.setLuts(std::vector<uint16_t>(300), std::vector<uint16_t>(300), std::vector<uint16_t>(300));
  EXPECT_TRUE(IFmakeClipboardDib(&pal.b, 1, 1).empty()) << "300 LUT entries";
  Image ybr(2, 1, IF_PHOTO_YBR_FULL, 3, Bytes(6, 0));
  EXPECT_TRUE(IFmakeClipboardDib(&ybr.b, 1, 1).empty());
  Image rgb(5, 2, IF_PHOTO_RGB, 3, rgb5x2());
  EXPECT_TRUE(IFmakeClipboardDib(&rgb.b, 2, 1).empty()) << "no such side";
  EXPECT_TRUE(IFmakeClipboardDib(&rgb.b, 0, 1).empty()) << "the source side is empty";
  // The image needs 5 * 2 * 3 = 30 bytes, so claiming one byte less must be enough to refuse it.
  rgb.b.destination.size = 29;
  EXPECT_TRUE(IFmakeClipboardDib(&rgb.b, 1, 1).empty()) << "a block smaller than the image";
  EXPECT_TRUE(IFmakeClipboardDib(nullptr, 1, 1).empty());
}

TEST(ExportDib, DibRowsToPackedRgb) {
  // 3 x 2 eight-bit rows padded to 4, a table of three entries; index 7 lies past it.
  Bytes table = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
  Bytes rows = {0, 1, 2, 0xEE, 2, 7, 0, 0xEE};
  Bytes out(18, 0xAA);
  // With the last argument 1 the second stored row comes out first: index 2 gives 9, 8, 7 and
  // index 7 gives black. The 0xEE padding must never be taken as a pixel.
  ASSERT_EQ(IFdibPalette8ToRgb(table.data(), 3, rows.data(), out.data(), 3, 2, 1), 0);
  EXPECT_EQ(out, (Bytes{9, 8, 7, 0, 0, 0, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7}));
  ASSERT_EQ(IFdibPalette8ToRgb(table.data(), 3, rows.data(), out.data(), 3, 2, 0), 0);
  EXPECT_EQ(out, (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 9, 8, 7, 0, 0, 0, 3, 2, 1}));

  Bytes bgr = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE};  // 2 x 2, rows of 8
  out.assign(12, 0);
  // The fifth argument selects four-byte pixels and the sixth flips the rows. Here pixels have 3
  // bytes, so each row's 6 bytes are padded to 8.
  ASSERT_EQ(IFdibBgrToRgb(bgr.data(), out.data(), 2, 2, 0, 1), 0);
  EXPECT_EQ(out, (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
  Bytes bgrx = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};  // 2 x 1
  out.assign(6, 0);
  ASSERT_EQ(IFdibBgrToRgb(bgrx.data(), out.data(), 2, 1, 1, 0), 0);
  EXPECT_EQ(out, (Bytes{3, 2, 1, 6, 5, 4}));
  EXPECT_EQ(IFdibBgrToRgb(nullptr, out.data(), 2, 1, 1, 0), IF_CODEC_ARGUMENT);
  EXPECT_EQ(IFdibPalette8ToRgb(table.data(), 3, rows.data(), out.data(), 0, 2, 0), IF_CODEC_ARGUMENT);
}

TEST(ExportDib, TurningToGrey) {
  {
    Image im(2, 1, IF_PHOTO_RGB, 3, Bytes{10, 20, 31, 255, 255, 254});
    ASSERT_EQ(IFrgbToGrey(&im.b, 1), 0);
    // Grey is the plain mean, rounded down: 61 / 3 gives 20 and 764 / 3 gives 254. It is written
    // over the start of the lent pixels.
    EXPECT_EQ(im.px[0], 20);
    EXPECT_EQ(im.px[1], 254);
    EXPECT_EQ(im.b.destination.photometric, IF_PHOTO_MONOCHROME2);
    EXPECT_EQ(im.b.destination.samplesPerPixel, 1);
  }
  {
    Image im(2, 1, IF_PHOTO_RGB, 3, Bytes{10, 0, 20, 0, 31, 3}, 1, 0);
    ASSERT_EQ(IFrgbToGrey(&im.b, 0), 0);
    // The planar pixels are (10, 20, 31) and (0, 0, 3), giving 20 and 1.
    EXPECT_EQ((Bytes{im.px[0], im.px[1]}), (Bytes{20, 1}));
    EXPECT_EQ(im.b.source.planarConfiguration, 0);
  }
  {
    Image im(3, 1, IF_PHOTO_PALETTE, 1, Bytes{0, 1, 2});
    im.setLuts({30, 0, 255}, {60, 0, 255}, {90, 3, 255});
    ASSERT_EQ(IFrgbToGrey(&im.b, 1), 0);
    // Each index is replaced by the mean of its table entries, such as (30 + 60 + 90) / 3 = 60.
    // The tables are then dropped, as the pixels now hold levels and not indices.
    EXPECT_EQ(im.px, (Bytes{60, 1, 255}));
    EXPECT_EQ(im.b.redLut, nullptr);
    EXPECT_EQ(im.b.lutEntries, 0);
    EXPECT_EQ(im.b.destination.photometric, IF_PHOTO_MONOCHROME2);
  }
  {
    Image im(2, 1, IF_PHOTO_MONOCHROME2, 1, Bytes{5, 6});
    // An image that is already grey counts as success and is left as it was.
    EXPECT_EQ(IFrgbToGrey(&im.b, 1), 0);
    EXPECT_EQ(im.px, (Bytes{5, 6}));
    EXPECT_EQ(IFrgbToGrey(&im.b, 2), IF_CODEC_ARGUMENT);
    EXPECT_EQ(IFrgbToGrey(nullptr, 1), IF_CODEC_ARGUMENT);
  }
  {
    Image im(2, 1, IF_PHOTO_YBR_FULL, 3, Bytes(6, 9));
    EXPECT_EQ(IFrgbToGrey(&im.b, 1), IF_CODEC_ARGUMENT) << "a relabelling would be wrong";
    Image pal(2, 1, IF_PHOTO_PALETTE, 1, Bytes{0, 1});
    EXPECT_EQ(IFrgbToGrey(&pal.b, 1), IF_CODEC_ARGUMENT) << "no LUTs";
  }
}

}  // namespace
