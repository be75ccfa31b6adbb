// The vectorised import loops against a per-sample statement of what they do.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "IFpixelLoops.h"

namespace {

// Random samples go through the import loops and also through a slow per-sample calculation, and
// the two results must agree. For masking, each table row is turned into a shift, a mask and a
// sign bit. The loop rewrites the samples in place and reports the lowest and highest value, so
// the untouched raw copy stays the source of the expected numbers. The RGB test works the same
// way, keeping the packed pixels aside while a larger buffer is widened over itself.
struct MaskCase {
  int bits;       // 8 or 16 allocated
  int stored;
  int highBit;
  bool isSigned;
};

// Shift down to bit 0, keep the stored bits, extend the sign bit of signed samples.
int32_t expected(uint32_t raw, const MaskCase& c) {
  // With 10 stored bits and high bit 13, the shift is 4 and the mask 0x3FF. Raw 0x2000 becomes
  // 0x200, and as a signed sample its bit 9 is set, so the result is 512 - 1024 = -512.
  uint32_t v = (raw >> (c.highBit - c.stored + 1)) & ((1u << c.stored) - 1);
  if (c.isSigned && (v & (1u << (c.stored - 1)))) return static_cast<int32_t>(v) - (1 << c.stored);
  return static_cast<int32_t>(v);
}

TEST(PixelLoops, MaskingAndExtremaMatchEverySample) {
  const MaskCase cases[] = {
      {16, 12, 11, false}, {16, 12, 11, true}, {16, 12, 15, false}, {16, 10, 13, true}, {16, 15, 14, true},
      {16, 16, 15, true},  {16, 1, 0, false},  {8, 7, 6, true},     {8, 6, 7, false},   {8, 4, 3, true},
  };
  std::mt19937 random(7);
  for (const MaskCase& c : cases) {
    // Lengths around the 16- and 32-sample steps, so that the tails are exercised too.
    for (int64_t n : {1, 15, 16, 17, 31, 33, 257, 4099}) {
      SCOPED_TRACE(testing::Message() << c.bits << "/" << c.stored << "/" << c.highBit << (c.isSigned ? " signed" : "")
                                      << " n=" << n);
      std::vector<uint32_t> raw(static_cast<size_t>(n));
      // Bits outside the stored range stay random, so a loop that forgets to mask them gives wrong
      // samples.
      for (auto& r : raw) r = random() & (c.bits == 16 ? 0xFFFFu : 0xFFu);
      int32_t lo = INT32_MAX, hi = INT32_MIN;
      for (uint32_t r : raw) {
        lo = std::min(lo, expected(r, c));
        hi = std::max(hi, expected(r, c));
      }
      int shift = c.highBit - c.stored + 1;
      uint32_t mask = c.stored >= c.bits ? (c.bits == 16 ? 0xFFFFu : 0xFFu) : (1u << c.stored) - 1;
      // When the stored bits fill the sample, its top bit already is the sign, so no extension is
      // asked for and 0 is passed.
      uint32_t signBit = c.isSigned && c.stored < c.bits ? 1u << (c.stored - 1) : 0;
      int32_t gotLo = 0, gotHi = 0;
      if (c.bits == 16) {
        std::vector<uint16_t> p(raw.begin(), raw.end());
        IFmaskExtrema16(p.data(), n, shift, static_cast<uint16_t>(mask), static_cast<uint16_t>(signBit), c.isSigned,
                        &gotLo, &gotHi);
        for (int64_t i = 0; i < n; ++i)
          ASSERT_EQ(c.isSigned ? int32_t{static_cast<int16_t>(p[i])} : int32_t{p[i]}, expected(raw[i], c)) << i;
      } else {
        std::vector<uint8_t> p(raw.begin(), raw.end());
        IFmaskExtrema8(p.data(), n, shift, static_cast<uint8_t>(mask), static_cast<uint8_t>(signBit), c.isSigned,
                       &gotLo, &gotHi);
        for (int64_t i = 0; i < n; ++i)
          ASSERT_EQ(c.isSigned ? int32_t{static_cast<int8_t>(p[i])} : int32_t{p[i]}, expected(raw[i], c)) << i;
      }
      EXPECT_EQ(gotLo, lo);
      EXPECT_EQ(gotHi, hi);
    }
  }
}

TEST(PixelLoops, RgbWidensInPlaceToBgrZero) {
  std::mt19937 random(11);
  for (int64_t n : {1, 3, 4, 7, 8, 9, 23, 24, 25, 64, 1001}) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> rgb(static_cast<size_t>(3 * n));
    for (auto& b : rgb) b = static_cast<uint8_t>(random());
    // The filler is not zero, so a fourth byte that the loop fails to clear shows up. The packed
    // pixels take only the first 3n bytes. Pixel 1 is written to bytes 4 to 7 while pixel 2 is
    // still to be read from bytes 6 to 8, which is why the order of work matters in place.
    std::vector<uint8_t> buffer(static_cast<size_t>(4 * n), 0xEE);
    std::copy(rgb.begin(), rgb.end(), buffer.begin());
    IFexpandRgbInPlace(buffer.data(), n);
    for (int64_t i = 0; i < n; ++i) {
      ASSERT_EQ(buffer[4 * i], rgb[3 * i + 2]) << i;
      ASSERT_EQ(buffer[4 * i + 1], rgb[3 * i + 1]) << i;
      ASSERT_EQ(buffer[4 * i + 2], rgb[3 * i]) << i;
      ASSERT_EQ(buffer[4 * i + 3], 0) << i;
    }
  }
}

}  // namespace
