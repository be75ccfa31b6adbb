/*
 * Checks the two table lookups, the plain one and the one with an offset, by evaluating them by
 * name into a prepared destination and comparing the values as doubles. An index below the table
 * takes the first entry and one past its end takes the last, so the expected lists repeat the end
 * entries. Several tests place views inside larger parents, where a wrong row step would show as a
 * changed neighbour. Others feed shapes that must be refused and then check that the destination
 * still holds its old values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "GPtestHarness.h"

namespace {

using GPtest::Array;

// The plain lookup runs with source, table and destination of one type, so a single letter per
// pass is enough. The loop stops at the terminating zero of the string.
const char kTableTypes[] = "dflLiIsScC";

TEST(GPlookupTable, EveryTypeClampsAtBothEnds) {
  for (const char* t = kTableTypes; *t; ++t) {
    const bool isSigned = *t == 'd' || *t == 'f' || *t == 'l' || *t == 'i' || *t == 's' || *t == 'c';
    Array lut = GPtest::make(*t, {4}, {11, 22, 33, 44});
    // Unsigned types cannot hold -5, so their source starts with a second 0 instead. Both versions
    // must give 11 for the first two elements, which lets one expected list serve signed and
    // unsigned types.
    Array src = isSigned ? GPtest::make(*t, {3, 2}, {-5, 0, 1, 2, 3, 100}) : GPtest::make(*t, {3, 2}, {0, 0, 1, 2, 3, 100});
    Array dst = GPtest::empty(*t, {3, 2});
    ASSERT_EQ(GPtest::evaluate("lookupTable", {src.get(), lut.get()}, dst.get()), 0) << *t;
    EXPECT_EQ(GPtest::values(dst.get()), (std::vector<double>{11, 11, 22, 33, 44, 44})) << *t;
    EXPECT_EQ(dst->type, GPtypeFromLetter(*t));
  }
  // A missing table entry would go unnoticed for types that are not run above, so the whole kernel
  // table is checked for null.
  const GPkernelTable* table = GPkernelTableOf("lookupTable");
  for (int32_t i = 0; i < table->kernelCount; ++i) EXPECT_NE(table->kernels[i], nullptr);
}

TEST(GPlookupTable, FloatingIndexRoundsHalfUp) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Array lut = GPtest::make('d', {4}, {10, 20, 30, 40});
  // Finite values round to the nearest index with halves going up: 0.4 gives entry 0, 0.5 gives 1,
  // 2.49 gives 2 and 2.5 gives 3. Values far beyond the integer range, such as 1e300 and infinity,
  // must take the last entry, while NaN and minus infinity take the first.
  Array src = GPtest::make('d', {9}, {-3.2, 0.4, 0.5, 2.49, 2.5, 1e300, inf, nan, -inf});
  Array dst = GPtest::empty('d', {9});
  ASSERT_EQ(GPtest::evaluate("lookupTable", {src.get(), lut.get()}, dst.get()), 0);
  EXPECT_EQ(GPtest::values(dst.get()), (std::vector<double>{10, 10, 20, 30, 40, 40, 40, 10, 10}));
}

TEST(GPlookupTable, UnsignedSourcesCompareUnsigned) {
  Array lut = GPtest::make('L', {3}, {1, 2, 3});
  // 0x80000000 is negative when read as a signed 32-bit number and would then clamp low to 1.
  // Compared unsigned it lies past the end and gives the last entry, 3.
  Array src = GPtest::makeTyped<uint32_t>('L', {2}, {0x80000000u, 1u});
  Array dst = GPtest::empty('L', {2});
  ASSERT_EQ(GPtest::evaluate("lookupTable", {src.get(), lut.get()}, dst.get()), 0);
  EXPECT_EQ(GPtest::values(dst.get()), (std::vector<double>{3, 2}));
}

TEST(GPlookupTable, TheLowerRankOperandIsTheLut) {
  Array lut = GPtest::make('S', {3}, {7, 8, 9});
  Array img = GPtest::make('S', {2, 2}, {0, 1, 2, 3});
  Array dst = GPtest::empty('S', {2, 2});
  // The table is passed first here and the image second; the ranks 1 and 2 decide which is which.
  // Image value 3 lies past the three entries and gives 9.
  ASSERT_EQ(GPtest::evaluate("lookupTable", {lut.get(), img.get()}, dst.get()), 0);
  EXPECT_EQ(GPtest::values(dst.get()), (std::vector<double>{7, 8, 9, 9}));
  // Two one-dimensional operands: input 1 is the LUT.
  Array a = GPtest::make('S', {3}, {2, 0, 5});
  Array b = GPtest::make('S', {2}, {100, 200});
  Array d1 = GPtest::empty('S', {3});
  // With equal ranks the order decides: 2 and 5 clamp to entry 1 of the two-entry table and give
  // 200, and 0 gives 100. The destination has three elements like the first operand, so swapped
  // roles would not fit it.
  ASSERT_EQ(GPtest::evaluate("lookupTable", {a.get(), b.get()}, d1.get()), 0);
  EXPECT_EQ(GPtest::values(d1.get()), (std::vector<double>{200, 100, 200}));
  // A one-entry LUT answers every value with its entry.
  Array one = GPtest::make('S', {1}, {42});
  ASSERT_EQ(GPtest::evaluate("lookupTable", {img.get(), one.get()}, dst.get()), 0);
  EXPECT_EQ(GPtest::values(dst.get()), (std::vector<double>{42, 42, 42, 42}));
  // A complex operand is converted first ('d' kernel), the result converted back.
  Array xs = GPtest::make('x', {2}, {0.6, 7});
  Array xl = GPtest::make('x', {3}, {5, 6, 7});
  Array xd = GPtest::empty('x', {2});
  // After conversion 0.6 rounds to index 1 and gives 6, and 7 clamps to index 2 and gives 7.
  ASSERT_EQ(GPtest::evaluate("lookupTable", {xs.get(), xl.get()}, xd.get()), 0);
  EXPECT_EQ(GPtest::values(xd.get()), (std::vector<double>{6, 7}));
}

TEST(GPlookupTable, ViewsAreWalkedRowByRow) {
  Array parent = GPtest::make('s', {6, 3});
  int16_t* p = parent->dataShort();
  for (int i = 0; i < 18; ++i) p[i] = int16_t(i - 2);
  Array out = GPtest::make('s', {5, 4});
  int16_t* q = out->dataShort();
  for (int i = 0; i < 20; ++i) q[i] = 999;
  // Corners are zero-based and inclusive: the source view covers columns 1 to 3 of rows 0 and 1,
  // the destination view columns 2 to 4 of rows 2 and 3. The parents are 6 and 5 wide, so source
  // and destination need different row steps.
  const int32_t s0[2] = {1, 0}, s1[2] = {3, 1}, d0[2] = {2, 2}, d1[2] = {4, 3};
  Array src(GPnewRegionView(parent.get(), s0, s1));
  Array dst(GPnewRegionView(out.get(), d0, d1));
  Array lut = GPtest::make('s', {8}, {100, 101, 102, 103, 104, 105, 106, 107});
  ASSERT_EQ(GPtest::evaluate("lookupTable", {src.get(), lut.get()}, dst.get()), 0);
  // Source rows: -1 0 1 and 5 6 7.
  const std::vector<int16_t> want = {999, 999, 999, 999, 999, 999, 999, 999, 999, 999,
                                     999, 999, 100, 100, 101, 999, 999, 105, 106, 107};
  // The comparison covers the whole parent, so a write outside the view would replace one of the
  // 999 values. Source -1 clamps low, which is why 100 appears twice.
  EXPECT_EQ(std::vector<int16_t>(q, q + 20), want);
}

TEST(GPlookupTable, EmptyLutIsRefused) {
  Array lut = GPtest::make('C', {0});
  Array src = GPtest::make('C', {2}, {1, 2});
  // The destination is filled beforehand, so the check after the refusal can tell that nothing was
  // written. A table without entries has no first or last entry to clamp to.
  Array dst = GPtest::make('C', {2}, {5, 5});
  EXPECT_EQ(GPtest::evaluate("lookupTable", {src.get(), lut.get()}, dst.get()), GP_SHAPE);
  EXPECT_EQ(GPtest::values(dst.get()), (std::vector<double>{5, 5}));
}

// Expected store of a LUT entry into a destination type: zero-extended or its low bits.
double stored(uint32_t entry, char dst) {
  // For 0x00A1B2C3 this gives 0xC3 for 'C', 0xB2C3 for 'S' and the whole entry for 'L'.
  if (dst == 'C') return entry & 0xFFu;
  if (dst == 'S') return entry & 0xFFFFu;
  return entry;
}

TEST(GPlookupTableOffset, EveryTypeCombination) {
  const char sources[] = "sScC", luts[] = "LSC", dsts[] = "LSC";
  const GPkernelTable* table = GPkernelTableOf("lookupTableOffset");
  // Four source types times three table types times three destination types make 36 kernels.
  ASSERT_EQ(table->kernelCount, 36);
  for (int32_t i = 0; i < 36; ++i) EXPECT_NE(table->kernels[i], nullptr);
  for (const char* s = sources; *s; ++s)
    for (const char* l = luts; *l; ++l)
      for (const char* d = dsts; *d; ++d) {
        const bool isSigned = *s == 's' || *s == 'c';
        // Entries chosen so that truncation to the destination's width shows.
        std::vector<uint32_t> entries = {0x00A1B2C3u, 0x00D4E5F6u, 0x00010203u, 0x00FFEEDDu};
        // An entry is narrowed twice, first to the table's type and then to the destination's.
        // With a 'C' table and an 'L' destination, 0x00A1B2C3 is held as 0xC3 and must arrive as
        // 0x000000C3, without the upper bytes coming back.
        const uint32_t mask = *l == 'C' ? 0xFFu : (*l == 'S' ? 0xFFFFu : 0xFFFFFFFFu);
        Array lut = GPtest::make(*l, {4});
        for (int i = 0; i < 4; ++i) {
          if (*l == 'L') lut->dataULong()[i] = entries[size_t(i)] & mask;
          if (*l == 'S') lut->dataUShort()[i] = uint16_t(entries[size_t(i)] & mask);
          if (*l == 'C') lut->dataUChar()[i] = uint8_t(entries[size_t(i)] & mask);
        }
        Array src = isSigned ? GPtest::make(*s, {5}, {-100, -2, -1, 0, 120}) : GPtest::make(*s, {5}, {0, 1, 2, 3, 250});
        // The offset travels as a third input, a one-element 'l' array. Its sign differs by source
        // type so that both ends of the four-entry table are passed in either case.
        Array par = GPtest::make('l', {1}, {isSigned ? 2.0 : -1.0});
        Array dst = GPtest::empty(*d, {5});
        ASSERT_EQ(GPtest::evaluate("lookupTableOffset", {src.get(), lut.get(), par.get()}, dst.get()), 0)
            << *s << *l << *d;
        // Signed: -100+2 clamps low, -2+2=0, -1+2=1, 0+2=2, 120+2 clamps high. Unsigned with -1: 0-1 clamps
        // low, 1-1=0, 2-1=1, 3-1=2, 250-1 clamps high.
        const int idx[5] = {0, 0, 1, 2, 3};
        std::vector<double> want;
        for (int i : idx) want.push_back(stored(entries[size_t(i)] & mask, *d));
        EXPECT_EQ(GPtest::values(dst.get()), want) << *s << *l << *d;
        EXPECT_EQ(dst->type, GPtypeFromLetter(*d));
      }
}

TEST(GPlookupTableOffset, OffsetsPastEitherEnd) {
  Array lut = GPtest::make('C', {256});
  // The table runs downwards, so a low clamp shows as 255 and a high clamp as 0. For offset -4000
  // the source 4095 looks up entry 95, which holds 160, while 65535 still lands far past the end.
  for (int i = 0; i < 256; ++i) lut->dataUChar()[i] = uint8_t(255 - i);
  Array src = GPtest::make('S', {4}, {0, 255, 4095, 65535});
  Array dst = GPtest::empty('C', {4});
  struct Case {
    double offset;
    std::vector<double> want;
  } cases[] = {
      {0, {255, 0, 0, 0}},          // 12-bit values above 255 map to the last entry
      {-70000, {255, 255, 255, 255}},
      {70000, {0, 0, 0, 0}},
      {-4000, {255, 255, 160, 0}},
      {2147483647.0, {0, 255, 255, 255}},  // the sum wraps in 32 bits and clamps low
  };
  // For the largest offset, source 0 gives 2147483647 and clamps high to 0. Source 255 already
  // wraps to a negative sum and clamps low to 255, and so do the two larger ones.
  for (const Case& c : cases) {
    Array par = GPtest::make('l', {1}, {c.offset});
    ASSERT_EQ(GPtest::evaluate("lookupTableOffset", {src.get(), lut.get(), par.get()}, dst.get()), 0);
    EXPECT_EQ(GPtest::values(dst.get()), c.want) << c.offset;
  }
}

TEST(GPlookupTableOffset, ColourEntriesIntoGreyKeepTheLowByte) {
  Array lut = GPtest::makeTyped<uint32_t>('L', {2}, {0x00112233u, 0x00445566u});
  Array src = GPtest::make('C', {2}, {0, 1});
  Array par = GPtest::make('l', {1}, {0});
  Array grey = GPtest::empty('C', {2});
  ASSERT_EQ(GPtest::evaluate("lookupTableOffset", {src.get(), lut.get(), par.get()}, grey.get()), 0);
  EXPECT_EQ(GPtest::values(grey.get()), (std::vector<double>{0x33, 0x66}));
  Array clut = GPtest::make('C', {2}, {200, 7});
  Array colour = GPtest::empty('L', {2});
  // The opposite direction widens: the bytes 200 and 7 become the 32-bit values 200 and 7 with
  // zero upper bytes. They are not spread over the colour channels.
  ASSERT_EQ(GPtest::evaluate("lookupTableOffset", {src.get(), clut.get(), par.get()}, colour.get()), 0);
  EXPECT_EQ(GPtest::typedValues<uint32_t>(colour.get()), (std::vector<uint32_t>{200, 7}));
}

TEST(GPlookupTableOffset, BlockWalkStaysInsideTheView) {
  // Source and destination are views of sentinel-filled parents of different widths.
  Array srcParent = GPtest::make('S', {7, 5});
  uint16_t* s = srcParent->dataUShort();
  for (int i = 0; i < 35; ++i) s[i] = uint16_t(i);
  Array dstParent = GPtest::make('L', {9, 6});
  uint32_t* d = dstParent->dataULong();
  for (int i = 0; i < 54; ++i) d[i] = 0xDEADBEEFu;
  // Both views are 3 x 3 but start at different places, (2, 1) in a parent 7 wide and (5, 2) in
  // one 9 wide. Mixing up the two row steps would therefore change the result.
  const int32_t s0[2] = {2, 1}, s1[2] = {4, 3};
  const int32_t d0[2] = {5, 2}, d1[2] = {7, 4};
  Array srcView(GPnewRegionView(srcParent.get(), s0, s1));
  Array dstView(GPnewRegionView(dstParent.get(), d0, d1));
  Array lut = GPtest::make('L', {64});
  for (int i = 0; i < 64; ++i) lut->dataULong()[i] = uint32_t(1000 + i);
  Array par = GPtest::make('l', {1}, {1});
  ASSERT_EQ(GPtest::evaluate("lookupTableOffset", {srcView.get(), lut.get(), par.get()}, dstView.get()), 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) {
      const bool inside = x >= 5 && x <= 7 && y >= 2 && y <= 4;
      // A destination position maps back to the source at (x - 3, y - 1), whose value is its own
      // index in the 7-wide parent. At (5, 2) that is source (2, 1) with value 9, plus offset 1
      // gives entry 10, so 1010 is expected. The largest index is 26, well inside the 64 entries,
      // so no clamping hides a wrong read.
      const uint32_t want = inside ? uint32_t(1000 + (y - 1) * 7 + (x - 3) + 1) : 0xDEADBEEFu;
      EXPECT_EQ(d[y * 9 + x], want) << x << "," << y;
    }
  // The source parent was only read.
  for (int i = 0; i < 35; ++i) EXPECT_EQ(s[i], i);
}

TEST(GPlookupTableOffset, FailuresLeaveTheDestination) {
  Array lut = GPtest::make('C', {4}, {1, 2, 3, 4});
  Array src = GPtest::make('C', {3}, {0, 1, 2});
  Array par = GPtest::make('l', {1}, {0});
  Array small = GPtest::make('C', {2}, {9, 9});
  // Three source elements do not fit two destination elements, and the refusal has to come before
  // the first write.
  EXPECT_EQ(GPtest::evaluate("lookupTableOffset", {src.get(), lut.get(), par.get()}, small.get()), GP_SHAPE);
  EXPECT_EQ(GPtest::values(small.get()), (std::vector<double>{9, 9}));
  // The destination still has the wrong size here, yet the missing table is what gets reported.
  EXPECT_EQ(GPtest::evaluate("lookupTableOffset", {src.get(), nullptr, par.get()}, small.get()), GP_NO_ARRAY);
  Array huge = GPtest::empty('C', {1 << 30, 1 << 30});
  Array dst = GPtest::empty('C', {1 << 30, 1 << 30});
  // The shapes agree, so the shape check passes and the 2^60 elements themselves have to end in an
  // error code.
  EXPECT_EQ(GPtest::evaluate("lookupTableOffset", {huge.get(), lut.get(), par.get()}, dst.get()), GP_NO_MEMORY);
}

}  // namespace
