// Device-independent bitmaps into the codec buffer: files of every depth made by ImageMagick, hand-made
// blocks for the forms it does not write (RLE4, 16 bits, masks, top-down, deltas), and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "IFbmp.h"
#include "QnzvTest.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as in the file format. Bits above 16 are dropped.
void le16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// Signed sizes are cast before they get here, so a height of -2 is stored as FE FF FF FF.
void le32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A packed DIB: header, masks (compression 3), table (B, G, R, 0 entries), then the given pixel bytes.
struct Dib {
  // The defaults describe a single 8-bit pixel, and a test sets only the fields it is about.
  // Nothing ties the fields to each other, which is what lets the refusal tests build
  // contradictory blocks.
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bits = 8;
  uint32_t compression = 0;
  uint32_t headerSize = 40;
  uint32_t coloursUsed = 0;
  // Written whenever it is not empty, whatever the compression says, so a test has to set both.
  std::vector<uint32_t> masks;
  Bytes table;
  Bytes pixels;

  // Writes the fields as they stand, with no check and no row padding: the pixel bytes must
  // already contain their pads. The image size field follows the actual length of pixels.
  Bytes bytes() const {
    Bytes b;
    le32(b, headerSize);
    le32(b, static_cast<uint32_t>(width));
    le32(b, static_cast<uint32_t>(height));
    le16(b, 1);
    le16(b, bits);
    le32(b, compression);
    le32(b, static_cast<uint32_t>(pixels.size()));
    le32(b, 2835);
    le32(b, 2835);
    le32(b, coloursUsed);
    le32(b, 0);
    while (b.size() < headerSize) b.push_back(0);
    // By now the block has at least 40 bytes. A headerSize of 108 was filled up with 68 zeros,
    // while one of 12 is merely declared and shortens nothing.
    for (uint32_t m : masks) le32(b, m);
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
  }
};

// The three colours of an entry are equal, so the table is grey and its B, G, R order does not
// matter. The calls here stay within a byte, for example 15 * 16 = 240.
Bytes greyTable(int entries, int step) {
  Bytes t;
  for (int i = 0; i < entries; ++i) {
    uint8_t v = static_cast<uint8_t>(i * step);
    t.insert(t.end(), {v, v, v, 0});
  }
  return t;
}

// Holds copies, so that a test can look at a result after the codec buffer is gone. rc starts at
// -1, which neither success (0) nor refusal (1) uses.
struct Decoded {
  int32_t rc = -1;
  IFbmpError error{};
  IFcodecImage d{};
  Bytes data;
  std::vector<uint16_t> lut[3];
  int32_t lutEntries = 0;
};

// Decodes one block and copies everything out before the buffer is freed. file chooses between a
// block that starts with the 14-byte file header and a packed one.
Decoded decodeDib(const Bytes& block, bool file = false) {
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  Decoded r;
  r.rc = file ? IFdecodeBmpFile(block.data(), block.size(), &b, &r.error)
              : IFdecodeBmp(block.data(), block.size(), &b, &r.error);
  // Copies the fields but not the memory behind them. After the free below, d.data must not be
  // followed; the pixels are in r.data.
  r.d = b.destination;
  if (r.rc == 0) {
    r.data.assign(b.destination.data, b.destination.data + b.destination.size);
    r.lutEntries = b.lutEntries;
    // Without a palette the three vectors stay empty, so asRgb may index them only for a palette
    // result.
    if (b.lutEntries > 0) {
      r.lut[0].assign(b.redLut, b.redLut + b.lutEntries);
      r.lut[1].assign(b.greenLut, b.greenLut + b.lutEntries);
      r.lut[2].assign(b.blueLut, b.blueLut + b.lutEntries);
    }
  }
  IFfreeCodecBuffer(&b);
  return r;
}

// The decoded pixels as R, G, B whatever the photometric of the result.
Bytes asRgb(const Decoded& r) {
  // Meant for successful results with one byte per sample. A 16-bit grey result would be read as
  // single bytes and come out wrong.
  Bytes out;
  size_t n = static_cast<size_t>(r.d.width) * static_cast<size_t>(r.d.height);
  for (size_t i = 0; i < n; ++i) {
    switch (r.d.photometric) {
      case IF_PHOTO_RGB:
        out.insert(out.end(), {r.data[3 * i], r.data[3 * i + 1], r.data[3 * i + 2]});
        break;
      case IF_PHOTO_PALETTE: {
        // A palette result stores indices, so the colour comes from the three tables. Their
        // entries are 16 bits wide but hold values up to 255, which the narrowing keeps.
        uint8_t k = r.data[i];
        out.insert(out.end(), {static_cast<uint8_t>(r.lut[0][k]), static_cast<uint8_t>(r.lut[1][k]),
                               static_cast<uint8_t>(r.lut[2][k])});
        break;
      }
      default:
        out.insert(out.end(), {r.data[i], r.data[i], r.data[i]});
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------------
// Files written by ImageMagick, checked against the picture they were made from.

struct MagickCase {
  // Each case states what the file must look like (bits, compression) apart from what it decodes
  // to (photometric), so a surprise from the tool can be told from one in the decoder.
  const char* name;
  int colours;          // distinct colours of the picture
  bool grey;            // a grey picture
  const char* options;  // convert options before the bmp3: output
  int bits;             // what the file must be
  int compression;
  int photometric;  // what it decodes to
};

Bytes picture(int w, int h, int colours, bool grey) {
  Bytes px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // At 7 by 3 pixels with 20 colours this takes 17 different values, one more than a 4-bit
      // table can hold, which makes the 8-bit cases need their depth.
      int k = (x * 3 + y * 5) % colours;
      if (grey) {
        // Two colours give pure black and white for the 1-bit file. Otherwise the greys are 12
        // apart and end at 19 * 12 = 228.
        uint8_t v = static_cast<uint8_t>(colours == 2 ? k * 255 : k * 12);
        px.insert(px.end(), {v, v, v});
      } else {
        // Red may wrap, but 37 is odd, so different k below 256 still give different reds. Green
        // falls by 9 at each step and does not wrap: 200 - 171 = 29.
        px.insert(px.end(), {static_cast<uint8_t>(k * 37 + 11), static_cast<uint8_t>(200 - k * 9),
                             static_cast<uint8_t>((k * 71) & 0xFF)});
      }
    }
  return px;
}

TEST(BmpDecodeFiles, EveryDepthThatImageMagickWrites) {
  int status = 0;
  qnzvtest::runCommand("convert -version >/dev/null 2>&1", &status);
  QNZV_REQUIRE(status == 0, "ImageMagick's convert is not installed");
  const MagickCase cases[] = {
      {"1-bit", 2, true, "-type Bilevel", 1, 0, IF_PHOTO_MONOCHROME2},
      {"4-bit", 10, false, "-type Palette -compress None", 4, 0, IF_PHOTO_PALETTE},
      {"8-bit", 20, false, "-type Palette -compress None", 8, 0, IF_PHOTO_PALETTE},
      {"8-bit grey", 20, true, "-type Palette -compress None", 8, 0, IF_PHOTO_MONOCHROME2},
      {"RLE8", 20, false, "-type Palette -compress RLE", 8, 1, IF_PHOTO_PALETTE},
      {"RLE8 grey", 20, true, "-type Palette -compress RLE", 8, 1, IF_PHOTO_MONOCHROME2},
      {"24-bit", 20, false, "-type TrueColor", 24, 0, IF_PHOTO_RGB},
      {"32-bit", 20, false, "-type TrueColorAlpha -define bmp3:alpha=true", 32, 0, IF_PHOTO_RGB},
  };
  const int w = 7, h = 3;  // odd width: every row is padded
  qnzvtest::TempDir dir;
  for (const MagickCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes px = picture(w, h, c.colours, c.grey);
    // The size stands in this header as text, so it has to be changed together with w and h.
    std::string ppm = "P6\n7 3\n255\n" + std::string(px.begin(), px.end());
    qnzvtest::writeFile(dir / "in.ppm", ppm);
    std::string cmd =
        "convert " + (dir / "in.ppm").string() + " " + c.options + " bmp3:" + (dir / "out.bmp").string();
    qnzvtest::runCommand(cmd, &status);
    ASSERT_EQ(status, 0) << cmd;
    std::string f = qnzvtest::readFile(dir / "out.bmp");
    Bytes file(f.begin(), f.end());
    // A file header of 14 bytes and an information header of 40. The fixed offsets read below all
    // lie inside them.
    ASSERT_GE(file.size(), 54u);
    // The bit count is at 14 + 14 and the compression at 14 + 16. These are assertions, because
    // with another kind of file the rest of the case would test something else.
    ASSERT_EQ(file[28], c.bits) << "ImageMagick wrote another depth";
    ASSERT_EQ(file[30], c.compression) << "ImageMagick wrote another compression";

    Decoded r = decodeDib(file, true);
    ASSERT_EQ(r.rc, 0) << r.error.text;
    EXPECT_EQ(r.d.width, w);
    EXPECT_EQ(r.d.height, h);
    EXPECT_EQ(r.d.photometric, c.photometric);
    EXPECT_EQ(r.d.samplesPerPixel, c.photometric == IF_PHOTO_RGB ? 3 : 1);
    EXPECT_EQ(r.d.bitsAllocated, 8);
    EXPECT_EQ(r.d.bitsStored, 8);
    EXPECT_EQ(r.d.highBit, 7);
    EXPECT_EQ(r.d.planarConfiguration, 0);
    EXPECT_EQ(r.d.compression, IF_UNCOMPRESSED);
    // The tables have 256 entries even for the 4-bit file, whose own table cannot have more than
    // 16.
    EXPECT_EQ(r.lutEntries, c.photometric == IF_PHOTO_PALETTE ? 256 : 0);
    // Exact equality is right here, since none of these forms loses anything, RLE included.
    EXPECT_EQ(asRgb(r), px);

    // The same bitmap as a packed block (no file header) decodes alike.
    uint32_t offset = file[10] | (file[11] << 8);
    uint32_t used = file[46] | (file[47] << 8);
    // A count of 0 in the header stands for the full table, 16 entries at 4 bits. Above 8 bits the
    // test expects no table.
    uint32_t entries = c.bits > 8 ? 0 : used ? used : 1u << c.bits;
    uint32_t tableEnd = 54 + 4 * entries;
    // A packed block has no field for the pixel offset, so its pixels are taken to follow the
    // table directly. A file with a gap there cannot be compared this way.
    if (offset == tableEnd) {
      Decoded p = decodeDib(Bytes(file.begin() + 14, file.end()));
      ASSERT_EQ(p.rc, 0) << p.error.text;
      EXPECT_EQ(asRgb(p), px);
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// Hand-made blocks.

TEST(BmpDecodeBlocks, RowsAreBottomUpUnlessTheHeightIsNegative) {
  Dib d;
  d.width = 2;
  d.height = 2;
  d.bits = 24;
  // Stored rows: first (B, G, R) pairs, each row padded from 6 to 8 bytes.
  d.pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  // The first output pixel comes from the second stored row: 7, 8, 9 in B, G, R order gives 9, 8,
  // 7. The two pad bytes of each row must not appear.
  Decoded up = decodeDib(d.bytes());
  ASSERT_EQ(up.rc, 0);
  EXPECT_EQ(up.data, (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
  // The stored bytes stay the same, so only the sign can cause the other row order.
  d.height = -2;
  Decoded down = decodeDib(d.bytes());
  ASSERT_EQ(down.rc, 0);
  // The sign is an instruction about row order only; the decoded height is reported as positive.
  EXPECT_EQ(down.d.height, 2);
  EXPECT_EQ(down.data, (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST(BmpDecodeBlocks, Rle4RunsAbsoluteRunsDeltasAndClipping) {
  Dib d;
  d.width = 6;
  d.height = 3;
  d.bits = 4;
  d.compression = 2;
  // A grey table makes the decoder return grey values instead of indices, so index 5 is expected
  // as 5 * 16 = 80.
  d.table = greyTable(16, 16);
  // A pair with a count above 0 is a run whose two nibbles alternate. After a 0 comes an escape: 0
  // ends the row, 1 ends the bitmap, 2 moves by two following bytes, and 3 or more announces that
  // many literal pixels.
  d.pixels = {
      3, 0x12,                       // file row 0: 1 2 1
      0, 3,    0x34, 0x50,           //             3 4 5 (two bytes: no pad)
      0, 0,                          // end of row
      0, 2,    2,    0,              // file row 1: skip two pixels
      4, 0x77,                       //             7 7 7 7
      3, 0x11,                       //             past the row: dropped
      0, 0,                          // end of row
      0, 5,    0x89, 0xAB, 0xC0, 0,  // file row 2: 8 9 A B C, the absolute run padded to 16 bits
      0, 1,                          // end of bitmap
  };
  Decoded r = decodeDib(d.bytes());
  ASSERT_EQ(r.rc, 0) << r.error.text;
  ASSERT_EQ(r.d.photometric, IF_PHOTO_MONOCHROME2);
  auto g = [](int k) { return static_cast<uint8_t>(16 * k); };
  // Pixels that no run reaches take index 0: the last one of the top row, where the data stops
  // after five, and the two skipped by the delta.
  Bytes expect = {g(8), g(9), g(10), g(11), g(12), 0,      // top row = file row 2
                  0,    0,    g(7),  g(7),  g(7),  g(7),   // file row 1
                  g(1), g(2), g(1),  g(3),  g(4),  g(5)};  // file row 0
  EXPECT_EQ(r.data, expect);
}

TEST(BmpDecodeBlocks, Rle8RunsClipToTheirRowAndDeltasMoveDown) {
  Dib d;
  d.width = 4;
  d.height = 3;
  d.bits = 8;
  d.compression = 1;
  d.table = greyTable(256, 1);
  // The end of row 0 moves to row 1, column 0, and the delta of 1, 1 then leads to row 2, column
  // 1.
  d.pixels = {
      10, 9,              // row 0: a run of ten on a row of four
      0,  0, 0, 2, 1, 1,  // end of row 0, then down to row 2, column 1
      0,  3, 5, 6, 7, 0,  // absolute run of three, padded
      0,  1,
  };
  Decoded r = decodeDib(d.bytes());
  ASSERT_EQ(r.rc, 0) << r.error.text;
  // The six surplus pixels of the first run do not spill into row 1, which no code writes and
  // which is therefore all 0.
  EXPECT_EQ(r.data, (Bytes{0, 5, 6, 7, 0, 0, 0, 0, 9, 9, 9, 9}));
}

TEST(BmpDecodeBlocks, SixteenBitForms) {
  // For grey results expect holds two bytes per pixel, for colour three, so the same comparison of
  // data serves both.
  struct Case {
    const char* name;
    uint32_t compression;
    std::vector<uint32_t> masks;
    std::vector<uint16_t> words;
    int photometric;
    Bytes expect;  // R, G, B, or the little-endian grey words
    int bitsStored;
  };
  // Colour fields are shifted up and not stretched: five bits of 31 give 0xF8, six bits of 63 give
  // 0xFC. For grey, bitsStored follows the values: 1023 fits in 10 bits, 3000 in 12, and 4096 is
  // reported as 16. With equal masks, 0xF123 & 0xFFF leaves 0x123, while the mask 0xFF leaves
  // 0x1234 whole.
  const Case cases[] = {
      {"5-6-5 white",
       3,
       {0xF800, 0x7E0, 0x1F},
       {0xFFFF, 0xF800},
       IF_PHOTO_RGB,
       {0xF8, 0xFC, 0xF8, 0xF8, 0, 0},
       8},
      {"5-5-5", 3, {0x7C00, 0x3E0, 0x1F}, {0x7FFF, 0x03E0}, IF_PHOTO_RGB, {0xF8, 0xF8, 0xF8, 0, 0xF8, 0}, 8},
      {"no masks: grey, 12 bits", 0, {}, {3000, 7}, IF_PHOTO_MONOCHROME2, {0xB8, 0x0B, 7, 0}, 12},
      {"grey below 1024", 0, {}, {1023, 0}, IF_PHOTO_MONOCHROME2, {0xFF, 0x03, 0, 0}, 10},
      {"grey of 16 bits", 0, {}, {4096, 65535}, IF_PHOTO_MONOCHROME2, {0, 0x10, 0xFF, 0xFF}, 16},
      {"equal masks cut the word",
       3,
       {0xFFF, 0xFFF, 0xFFF},
       {0xF123, 0x0456},
       IF_PHOTO_MONOCHROME2,
       {0x23, 0x01, 0x56, 0x04},
       12},
      {"equal masks below 256 keep it",
       3,
       {0xFF, 0xFF, 0xFF},
       {0x1234, 0},
       IF_PHOTO_MONOCHROME2,
       {0x34, 0x12, 0, 0},
       16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dib d;
    d.width = 2;
    d.height = 1;
    d.bits = 16;
    d.compression = c.compression;
    d.masks = c.masks;
    // Two words fill the 4 bytes of a row, so no padding is needed.
    for (uint16_t w : c.words) le16(d.pixels, w);
    Decoded r = decodeDib(d.bytes());
    ASSERT_EQ(r.rc, 0) << r.error.text;
    EXPECT_EQ(r.d.photometric, c.photometric);
    EXPECT_EQ(r.data, c.expect);
    if (c.photometric == IF_PHOTO_MONOCHROME2) {
      EXPECT_EQ(r.d.bitsAllocated, 16);
      EXPECT_EQ(r.d.bitsStored, c.bitsStored);
      // The sample sits at the low end of its word, so 12 stored bits end at bit 11.
      EXPECT_EQ(r.d.highBit, c.bitsStored - 1);
      EXPECT_EQ(r.d.byteOrder, IF_LITTLE_ENDIAN);
    }
  }
}

TEST(BmpDecodeBlocks, ThirtyTwoBitsWithTheStandardMasks) {
  Dib d;
  d.width = 1;
  d.height = 1;
  d.bits = 32;
  d.compression = 3;
  d.masks = {0xFF0000, 0xFF00, 0xFF};
  // Read as a little-endian word, the masks pick 3 as red, 2 as green and 1 as blue. The 99 lies
  // outside all three and must vanish.
  d.pixels = {1, 2, 3, 99};
  Decoded r = decodeDib(d.bytes());
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.data, (Bytes{3, 2, 1}));
}

TEST(BmpDecodeBlocks, ATableColourMakesPaletteColourOnlyWhenAPixelUsesIt) {
  Dib d;
  d.width = 3;
  d.height = 1;
  d.bits = 8;
  // With 8 entries declared the pixels start at 40 + 32 = 72. The table given below must have just
  // as many.
  d.coloursUsed = 8;
  d.table = greyTable(8, 30);
  // Entry 5 starts at byte 20 and its red is the third byte. It becomes 255, 150, 150 in R, G, B
  // order.
  d.table[4 * 5 + 2] = 255;  // entry 5 is red-tinted
  d.pixels = {1, 2, 7, 0};
  Decoded grey = decodeDib(d.bytes());
  ASSERT_EQ(grey.rc, 0);
  EXPECT_EQ(grey.d.photometric, IF_PHOTO_MONOCHROME2);
  // The tinted entry is in the table, but no pixel has index 5, so the result is still grey:
  // indices 1, 2 and 7 times 30.
  EXPECT_EQ(grey.data, (Bytes{30, 60, 210}));
  d.pixels = {1, 5, 7, 0};
  Decoded colour = decodeDib(d.bytes());
  ASSERT_EQ(colour.rc, 0);
  EXPECT_EQ(colour.d.photometric, IF_PHOTO_PALETTE);
  // Now the data are the indices themselves and the colours move to the tables.
  EXPECT_EQ(colour.data, (Bytes{1, 5, 7}));
  ASSERT_EQ(colour.lutEntries, 256);
  EXPECT_EQ(colour.lut[0][5], 255);
  EXPECT_EQ(colour.lut[1][5], 150);
  EXPECT_EQ(colour.lut[2][7], 210);
  // Entry 3 is 90 in the bitmap's table, but no pixel has that index.
  EXPECT_EQ(colour.lut[0][3], 0) << "an unused entry is black";
}

TEST(BmpDecodeBlocks, TheDecodedImageReplacesTheDestination) {
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  // The old pixels and tables come from malloc and calloc because they stand for the result of an
  // earlier decode, which the buffer owns and which is released through it.
  b.destination.data = static_cast<uint8_t*>(std::malloc(16));
  b.destination.size = 16;
  b.lutEntries = 2;
  b.redLut = static_cast<uint16_t*>(std::calloc(2, 2));
  b.greenLut = static_cast<uint16_t*>(std::calloc(2, 2));
  b.blueLut = static_cast<uint16_t*>(std::calloc(2, 2));
  Dib d;
  d.bits = 24;
  // One pixel of 3 bytes and a pad byte. The destination size expected below is 3, without the
  // pad.
  d.pixels = {1, 2, 3, 0};
  Bytes block = d.bytes();
  ASSERT_EQ(IFdecodeBmp(block.data(), block.size(), &b), 0);
  EXPECT_EQ(b.lutEntries, 0);
  EXPECT_EQ(b.redLut, nullptr);
  EXPECT_EQ(b.destination.size, 3);
  EXPECT_EQ(b.destination.data[0], 3);
  IFfreeCodecBuffer(&b);  // the sanitizer build finds a leaked or doubly freed block
}

// Each case breaks one thing in a valid bitmap and names the error it must cause. The code is
// compared as well as the failure, so a block refused for another reason does not pass.
TEST(BmpDecodeBlocks, Refusals) {
  struct Case {
    const char* name;
    Bytes block;
    bool file;
    int32_t code;
  };
  // Returns a fresh, valid bitmap of 4 by 2 pixels with a full table, so changes made for one case
  // do not carry over unless the same d is used on.
  auto base = [] {
    Dib d;
    d.width = 4;
    d.height = 2;
    d.bits = 8;
    d.table = greyTable(256, 1);
    d.pixels.assign(8, 1);
    return d;
  };
  std::vector<Case> cases;
  {
    Dib d = base();
    d.headerSize = 108;
    cases.push_back({"version 4 header", d.bytes(), false, IF_BMP_UNSUPPORTED});
    // The block still has the 40-byte layout; only the declared size is 12, and that alone must be
    // enough for the refusal.
    d.headerSize = 12;
    cases.push_back({"core header", d.bytes(), false, IF_BMP_UNSUPPORTED});
  }
  {
    Dib d = base();
    d.compression = 1;
    d.pixels = {0, 2, 5, 0, 1, 1, 0, 1};  // five to the right of column 0 on a row of four
    cases.push_back({"delta past the row", d.bytes(), false, IF_BMP_DELTA});
    d.pixels = {0, 2, 0, 2, 1, 1, 0, 1};  // two rows up on a bitmap of two
    cases.push_back({"delta past the last row", d.bytes(), false, IF_BMP_DELTA});
    // A run of four and an end of row, then a single 0 whose second byte is missing.
    d.pixels = {4, 1, 0, 0, 0};  // stops in the middle of an escape
    cases.push_back({"RLE data cut short", d.bytes(), false, IF_BMP_END_OF_DATA});
    d.pixels = {0, 6, 1, 2};  // an absolute run of six with two bytes
    cases.push_back({"absolute run past the end", d.bytes(), false, IF_BMP_END_OF_DATA});
  }
  {
    Dib d = base();
    d.pixels.resize(7);
    cases.push_back({"rows cut short", d.bytes(), false, IF_BMP_END_OF_DATA});
    d = base();
    // The table needs 1024 bytes. With the pixels cleared, the block ends inside it.
    d.table.resize(1000);
    d.pixels.clear();
    cases.push_back({"table cut short", d.bytes(), false, IF_BMP_END_OF_DATA});
    d = base();
    // Four bytes for each entry make exactly 2 to the power of 32, which would wrap to 0 in 32-bit
    // arithmetic and look like an empty table.
    d.coloursUsed = 0x40000000;  // a table far larger than the block
    cases.push_back({"absurd table", d.bytes(), false, IF_BMP_END_OF_DATA});
    Bytes whole = d.bytes();
    cases.push_back(
        {"header cut short", Bytes(whole.begin(), whole.begin() + 30), false, IF_BMP_END_OF_DATA});
  }
  {
    Dib d = base();
    d.width = 0;
    cases.push_back({"no columns", d.bytes(), false, IF_BMP_BAD_SIZE});
    d = base();
    d.height = 0;
    cases.push_back({"no rows", d.bytes(), false, IF_BMP_BAD_SIZE});
    d = base();
    // The product is 10000000000, more than 32 bits hold. The expected code is the one for a bad
    // size and not for missing data, so the size is judged before the length of the block.
    d.width = 100000;
    d.height = 100000;
    cases.push_back({"absurd size", d.bytes(), false, IF_BMP_BAD_SIZE});
  }
  {
    Dib d = base();
    d.bits = 2;
    cases.push_back({"2 bits", d.bytes(), false, IF_BMP_UNSUPPORTED});
    d = base();
    d.compression = 4;
    cases.push_back({"embedded JPEG", d.bytes(), false, IF_BMP_UNSUPPORTED});
    d = base();
    d.compression = 2;  // RLE4 on an 8-bit bitmap
    cases.push_back({"RLE4 with 8 bits", d.bytes(), false, IF_BMP_UNSUPPORTED});
    d = base();
    d.bits = 16;
    d.compression = 3;
    // The masks must follow the header directly, and a 16-bit bitmap has no table here that could
    // stand after them.
    d.table.clear();
    d.masks = {0xF00, 0xF0, 0xF};
    cases.push_back({"other 16-bit masks", d.bytes(), false, IF_BMP_UNSUPPORTED});
    d.bits = 32;
    // The standard masks with red and blue exchanged.
    d.masks = {0xFF, 0xFF00, 0xFF0000};
    cases.push_back({"other 32-bit masks", d.bytes(), false, IF_BMP_UNSUPPORTED});
  }
  {
    Bytes dib = base().bytes();
    Bytes file = {'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    file.insert(file.end(), dib.begin(), dib.end());
    cases.push_back({"no BM signature", file, true, IF_BMP_NOT_BITMAP});
    // With the signature put right, the same bytes get as far as the pixel offset. It is 65535,
    // while the whole block has 14 + 40 + 1024 + 8 = 1086 bytes.
    file[1] = 'M';
    file[10] = 0xFF;
    file[11] = 0xFF;
    cases.push_back({"pixel offset past the end", file, true, IF_BMP_END_OF_DATA});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IFcodecBuffer b;
    IFinitCodecBuffer(&b);
    IFbmpError error{};
    int32_t rc = c.file ? IFdecodeBmpFile(c.block.data(), c.block.size(), &b, &error)
                        : IFdecodeBmp(c.block.data(), c.block.size(), &b, &error);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(error.code, c.code) << error.text;
    // After a refusal the caller finds no pixels, neither partly decoded ones nor a stale pointer.
    EXPECT_EQ(b.destination.data, nullptr) << "nothing is left behind";
    IFfreeCodecBuffer(&b);
  }
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  EXPECT_EQ(IFdecodeBmp(nullptr, 10, &b), 1);
  // The block is valid, so the missing buffer is the only reason left for the next refusal.
  Bytes ok = base().bytes();
  EXPECT_EQ(IFdecodeBmp(ok.data(), ok.size(), nullptr), 1);
}

}  // namespace
