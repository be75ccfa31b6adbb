// Palette tables: segmented expansion, reading plain and segmented tables from a file, and mapping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BAstream.h"
#include "IFpalette.h"
#include "QnzvTest.h"

namespace {

std::vector<uint16_t> expand(const std::vector<uint16_t>& data, int32_t capacity = IF_PALETTE_MAX_ENTRIES) {
  std::vector<uint16_t> out(static_cast<size_t>(capacity));
  int32_t n = IFexpandSegmentedLut(data.data(), static_cast<int32_t>(data.size()), out.data(), capacity);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string bytesOf(const std::vector<uint16_t>& w) {
  std::string s;
  for (uint16_t v : w) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
  }
  return s;
}

// A block over three tables placed one after another in a file.
struct PaletteFile {
  qnzvtest::TempDir tmp;
  std::string path;
  IFpaletteBlock block{};
  PaletteFile(const std::vector<uint16_t>& r, const std::vector<uint16_t>& g, const std::vector<uint16_t>& b,
              int entries, char letter, bool segmented) {
    path = (tmp / "lut.bin").string();
    std::string all = "HEADER..";
    block.redOffset = static_cast<int64_t>(all.size());
    all += bytesOf(r);
    block.greenOffset = static_cast<int64_t>(all.size());
    all += bytesOf(g);
    block.blueOffset = static_cast<int64_t>(all.size());
    all += bytesOf(b);
    qnzvtest::writeFile(path, all);
    block.redLength = static_cast<int64_t>(r.size() * 2);
    block.greenLength = static_cast<int64_t>(g.size() * 2);
    block.blueLength = static_cast<int64_t>(b.size() * 2);
    block.entries = entries;
    block.lutLetter = letter;
    block.segmented = segmented ? 1 : 0;
    block.byteOrder = 1234;
  }
  int read() {
    BAstream* s = BAstreamOpenFile(path.c_str(), "rb");
    int r = IFreadPaletteData(s, &block);
    BAstreamRelease(s);
    return r;
  }
  ~PaletteFile() {
    if (block.ownsTables) {
      std::free(block.red);
      std::free(block.green);
      std::free(block.blue);
    }
  }
};

}  // namespace

TEST(PaletteTable, SegmentedExpansion) {
  auto ramp = expand({0, 1, 0, 1, 255, 255});
  ASSERT_EQ(ramp.size(), 256u);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(ramp[static_cast<size_t>(i)], i);
  // A linear segment of length 0 writes its end value alone.
  EXPECT_EQ(expand({0, 1, 7, 1, 0, 9}), (std::vector<uint16_t>{7, 9}));
  // Indirect: segments copied from a byte offset, continuing from the previous value.
  EXPECT_EQ(expand({0, 2, 1, 2, 1, 2, 5, 2, 1, 8, 0}), (std::vector<uint16_t>{1, 2, 4, 5, 5, 5}));
  EXPECT_EQ(expand({0, 1, 0, 1, 2, 10, 2, 1, 6, 0}), (std::vector<uint16_t>{0, 5, 10, 10, 10}));
  // An indirect segment naming another indirect one, an unknown opcode, a segment past the data.
  EXPECT_TRUE(expand({2, 1, 0, 0}).empty());
  EXPECT_TRUE(expand({0, 1, 3, 7, 1}).empty());
  EXPECT_TRUE(expand({0, 5, 1, 2}).empty());
  EXPECT_TRUE(expand({0, 1, 5, 2, 1, 20, 0}).empty());  // indirect count 1 pointing past the end
  // The expansion stops at the table's capacity.
  EXPECT_EQ(expand({0, 1, 0, 1, 65535, 65535, 0, 3, 1, 2, 3}).size(), 65536u);
  EXPECT_EQ(expand({0, 4, 1, 2, 3, 4}, 3).size(), 3u);
}

TEST(PaletteTable, PlainTablesOfBothDepths) {
  std::vector<uint16_t> r(256), g(256), b(256);
  for (int i = 0; i < 256; ++i) {
    r[static_cast<size_t>(i)] = static_cast<uint16_t>(0xAB00 | i);
    g[static_cast<size_t>(i)] = static_cast<uint16_t>(255 - i);
    b[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 256 + 0x11);
  }
  PaletteFile p8(r, g, b, 256, 'C', false);
  ASSERT_EQ(p8.read(), 0);
  auto* red8 = static_cast<uint8_t*>(p8.block.red);
  EXPECT_EQ(red8[7], 7);  // the low byte of each word
  std::vector<uint8_t> px = {7, 0, 0, 0};
  ASSERT_EQ(IFmapPalette8(&p8.block, 1, 1, px.data(), px.data()), 0);
  EXPECT_EQ(px, (std::vector<uint8_t>{0x11, 248, 7, 0}));

  PaletteFile p16(r, g, b, 256, 'S', false);
  ASSERT_EQ(p16.read(), 0);
  // Index 5 maps to the high bytes of entry 5; indices past the table clamp to its last entry.
  std::vector<uint8_t> pix(8);
  uint16_t idx[2] = {5, 4000};
  std::memcpy(pix.data(), idx, 4);
  ASSERT_EQ(IFmapPalette16(&p16.block, 2, 1, pix.data(), pix.data()), 0);
  EXPECT_EQ(pix, (std::vector<uint8_t>{5, 0, 0xAB, 0, 255, 0, 0xAB, 0}));
  // The first mapped value is subtracted.
  p16.block.firstMapped = 100;
  idx[0] = 105;
  idx[1] = 3;
  std::memcpy(pix.data(), idx, 4);
  ASSERT_EQ(IFmapPalette16(&p16.block, 2, 1, pix.data(), pix.data()), 0);
  EXPECT_EQ(pix[0], 5);
  EXPECT_EQ(pix[4], 0);
  p16.block.lutLetter = 'X';
  EXPECT_EQ(IFmapPalette8(&p16.block, 1, 1, pix.data(), pix.data()), IF_PALETTE_LETTER);
}

TEST(PaletteTable, StoredCountsAreBoundedAndFailuresReported) {
  // A red count larger than the table: only the table's worth is copied.
  std::vector<uint16_t> big(300, 0x4400), small(256, 0x2200);
  PaletteFile p(big, small, small, 256, 'S', false);
  ASSERT_EQ(p.read(), 0);
  EXPECT_EQ(static_cast<uint16_t*>(p.block.red)[255], 0x4400);
  // A colour whose data lies past the end of the file.
  PaletteFile q(small, small, small, 256, 'S', false);
  q.block.blueOffset = 1 << 20;
  EXPECT_EQ(q.read(), IF_PALETTE_COLOUR);
  EXPECT_EQ(static_cast<uint16_t*>(q.block.green)[3], 0x2200);
}

TEST(PaletteTable, SegmentedTablesMustGiveTheirEntries) {
  std::vector<uint16_t> ramp = {0, 1, 0, 1, 255, 255};
  PaletteFile ok(ramp, ramp, ramp, 256, 'C', true);
  ASSERT_EQ(ok.read(), 0);
  EXPECT_EQ(static_cast<uint8_t*>(ok.block.blue)[200], 200);
  // 4096 entries where the descriptor says 65536.
  std::vector<uint16_t> short16 = {0, 1, 0, 1, 4095, 65535};
  PaletteFile bad(short16, short16, short16, 65536, 'S', true);
  EXPECT_EQ(bad.read(), IF_PALETTE_COLOUR);
  std::vector<uint16_t> nested = {2, 1, 0, 0};
  PaletteFile indirect(nested, ramp, ramp, 256, 'C', true);
  EXPECT_EQ(indirect.read(), IF_PALETTE_COLOUR);
  EXPECT_EQ(static_cast<uint8_t*>(indirect.block.green)[9], 9);
  // Eight-bit tables segmented in bytes: discrete 255, then a ramp down to 0.
  std::vector<uint16_t> bytes = {0x0100, 0x01FF, 0x00FF};
  PaletteFile inBytes(bytes, bytes, bytes, 256, 'C', true);
  ASSERT_EQ(inBytes.read(), 0);
  EXPECT_EQ(static_cast<uint8_t*>(inBytes.block.red)[0], 255);
  EXPECT_EQ(static_cast<uint8_t*>(inBytes.block.red)[255], 0);
}
