// Look-up table holder, bit lengths and the modality LUT.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <vector>

#include "ModelTestSupport.h"
#include "DClut.h"
#include "OB.h"
#include "ZVimageItem.h"
#include "ZVlutTable.h"

namespace {

// Reads through At, so tables with one-byte and two-byte entries compare alike.
std::vector<uint32_t> entries(const ZVlutTable& t) {
  std::vector<uint32_t> v;
  for (int i = 0; i < t.Size(); ++i) v.push_back(t.At(i));
  return v;
}

TEST(LutTable, BuildAlignsTheLutOnTheRange) {
  const uint16_t abcd[4] = {100, 200, 300, 400};
  // Entry j holds the value at index first + j - firstMapped, clamped to 0..3. In the first row,
  // input 8 gives index -2 and so 100, 12 gives index 2 and so 300, and 15 gives index 5 and so
  // 400.
  struct Case {
    int32_t firstMapped, first, last;
    std::vector<uint32_t> expected;
  } cases[] = {
      {10, 8, 15, {100, 100, 100, 200, 300, 400, 400, 400}},  // LUT starts inside the range
      {0, 5, 6, {400, 400}},                                   // whole range above the LUT
      {0, 0, 3, {100, 200, 300, 400}},                         // exact
      {2, 0, 1, {100, 100}},                                   // whole range below the LUT
      {-2, 0, 2, {300, 400, 400}},                             // LUT starts below the range
  };
  for (const Case& c : cases) {
    ZVlutTable t;
    ASSERT_EQ(t.Build(4, c.firstMapped, 16, abcd, c.first, c.last, false, 0), 1);
    EXPECT_EQ(t.FirstValue(), c.first);
    EXPECT_EQ(t.EntryBytes(), 2);
    EXPECT_EQ(entries(t), c.expected) << "first mapped " << c.firstMapped << " range " << c.first << ".." << c.last;
  }
}

// A refused build returns 0 and leaves the new table empty.
TEST(LutTable, BuildRefusesAnInvertedRangeAndNoValues) {
  const uint16_t v[2] = {1, 2};
  ZVlutTable t;
  EXPECT_EQ(t.Build(2, 0, 16, v, 5, 4, false, 0), 0);
  EXPECT_EQ(t.Build(0, 0, 16, v, 0, 4, false, 0), 0);
  EXPECT_EQ(t.Build(2, 0, 16, nullptr, 0, 4, false, 0), 0);
  EXPECT_EQ(t.Size(), 0);
}

TEST(LutTable, ResampledEightBitTableTakesEverySixteenthValue) {
  std::vector<uint16_t> v(4096);
  // Each value equals its index, so an entry shows which value it was taken from.
  for (int i = 0; i < 4096; ++i) v[i] = static_cast<uint16_t>(i);
  ZVlutTable t;
  ASSERT_EQ(t.Build(4096, 0, 12, v.data(), 0, 255, true, 8), 1);
  ASSERT_EQ(t.Size(), 256);
  EXPECT_EQ(t.EntryBytes(), 1);
  for (int j = 0; j < 256; ++j) {
    // Entry j is value trunc(j * 16 + 0.5) = 16 j, divided by 2^(12 - 8).
    EXPECT_EQ(t.At(j), static_cast<uint32_t>(16 * j / 16)) << j;
  }
  // Fewer bits than the target are multiplied up.
  const uint16_t small[2] = {1, 3};
  ZVlutTable u;
  // From 4 to 8 bits is a factor of 2^4: 1 becomes 16 and 3 becomes 48. Two values over a range of
  // two leave the positions unchanged.
  ASSERT_EQ(u.Build(2, 0, 4, small, 0, 1, false, 8), 1);
  EXPECT_EQ(entries(u), (std::vector<uint32_t>{16, 48}));
}

TEST(LutTable, CopyAndClone) {
  const uint16_t v[3] = {7, 8, 9};
  ZVlutTable t;
  ASSERT_EQ(t.Build(3, 4, 16, v, 4, 6, false, 0), 1);
  // The caller owns the clone, hence the unique_ptr.
  std::unique_ptr<ZVlutTable> c(t.Clone());
  ASSERT_TRUE(c);
  EXPECT_EQ(entries(*c), entries(t));
  EXPECT_EQ(c->FirstValue(), 4);
  EXPECT_NE(c->Object(), t.Object());
}

TEST(LutTable, BitsForMaxValue) {
  // The result is the bit length of the largest value, but at least 8: 4095 needs 12 bits and 4096
  // needs 13. {255, 3} and {3, 256} show that the position of the maximum does not matter.
  struct Case {
    std::vector<uint16_t> values;
    int bits;
  } cases[] = {{{0}, 8}, {{4095}, 12}, {{4096}, 13}, {{65535}, 16}, {{}, 8}, {{255, 3}, 8}, {{3, 256}, 9}};
  for (const Case& c : cases) {
    // Starts at -1, so a call that writes nothing fails, also for the empty list.
    int32_t bits = -1;
    ZVlutBitsForMaxValue(&bits, static_cast<int32_t>(c.values.size()), c.values.data());
    EXPECT_EQ(bits, c.bits) << (c.values.empty() ? -1 : c.values.back());
  }
}

// Rescale slope and intercept as dcmdump shows them.
std::pair<double, double> rescaleOf(const std::string& file) {
  const std::string out = mtest::sh("dcmdump +P 0028,1052 +P 0028,1053 '" + file + "'");
  std::smatch m;
  // A tag that is not found leaves the identity, slope 1 and intercept 0.
  double intercept = 0, slope = 1;
  if (std::regex_search(out, m, std::regex(R"(\(0028,1052\) DS \[([-0-9.eE+]+)\])"))) intercept = std::atof(m[1].str().c_str());
  if (std::regex_search(out, m, std::regex(R"(\(0028,1053\) DS \[([-0-9.eE+]+)\])"))) slope = std::atof(m[1].str().c_str());
  return {slope, intercept};
}

TEST(ModalityLut, KindsAndApplyOnRealFiles) {
  mtest::ensureApp();
  {
    const std::string ct = mtest::pydicom("CT_small.dcm");
    auto [slope, intercept] = rescaleOf(ct);
    ZVimageItem* item = ZVimageItem::Open(ct);
    ASSERT_TRUE(item);
    auto* lut = new ZVmodalityLut();
    EXPECT_EQ(lut->Init(item), 1);
    EXPECT_EQ(lut->GetKind(), 0);
    // Checked against the reference tool first, then against fixed numbers: 128 - 1024 = -896 and
    // 2191 - 1024 = 1167, a slope of 1 and an intercept of -1024.
    EXPECT_FLOAT_EQ(lut->Apply(128), static_cast<float>(slope * 128 + intercept));
    EXPECT_FLOAT_EQ(lut->Apply(128), -896.0f);
    EXPECT_FLOAT_EQ(lut->Apply(2191), 1167.0f);
    lut->Release();
    item->Release();
  }
  {
    ZVimageItem* item = ZVimageItem::Open(mtest::pydicom("MR_small.dcm"));
    ASSERT_TRUE(item);
    auto* lut = new ZVmodalityLut();
    EXPECT_EQ(lut->Init(item), 1);
    // Kind 2 passes values through unchanged, kind 0 is slope and intercept, and kind 1, tested
    // further down, is a table.
    EXPECT_EQ(lut->GetKind(), 2);
    EXPECT_FLOAT_EQ(lut->Apply(1234), 1234.0f);
    lut->Release();
    item->Release();
  }
}

TEST(ModalityLut, ImageSlopeZeroFallsBackToTheSeries) {
  mtest::ensureApp();
  _patientOB* p = DBcreatePatient();
  _studyOB* st = DBcreateStudy();
  _seriesOB* se = DBcreateSeries();
  _imageOB* im = DBcreateImage();
  // The links must stand before ReadRescale, which is given only the image and has to reach the
  // series from it.
  ASSERT_EQ(OBcreateLink(2, p, st), 0);
  ASSERT_EQ(OBcreateLink(3, st, se), 0);
  ASSERT_EQ(OBcreateLink(5, se, im), 0);
  _modalityLutOB* own = DBcreateModalityLut();
  // A slope of 0 would turn every pixel into 5. The image's intercept is dropped along with it, so
  // the result is the series' 2 * 10 - 3 = 17.
  own->slope = 0;
  own->intercept = 5;
  _modalityLutOB* ser = DBcreateModalityLut();
  ser->slope = 2;
  ser->intercept = -3;
  im->modalityLut = own;
  se->modalityLut = ser;
  auto* lut = new ZVmodalityLut();
  EXPECT_EQ(lut->ReadRescale(im), 1);
  EXPECT_EQ(lut->GetKind(), 0);
  EXPECT_FLOAT_EQ(lut->Apply(10), 17.0f);
  // A decreasing LUT maps the stored extremes the other way round.
  lut->SetRescale(-1, 0);
  EXPECT_GT(lut->Apply(0), lut->Apply(100));
  lut->Release();
  // Both LUT objects are freed by hand, so the pointers are cleared first and nothing in the
  // patient's tree still refers to them when it is freed.
  im->modalityLut = nullptr;
  se->modalityLut = nullptr;
  OBobjectFree(own);
  OBobjectFree(ser);
  OBobjectFree(p);
}

TEST(ModalityLut, TableApplyClampsAndCopies) {
  mtest::ensureApp();
  DCdataLut d;
  d.count = 4;
  d.firstMapped = 10;
  d.bits = 16;
  d.data = new uint16_t[4]{1000, 2000, 3000, 4000};
  auto* lut = new ZVmodalityLut();
  // The table covers inputs 8 to 15 although the LUT itself maps only 10 to 13; the ends are
  // filled with the first and last values.
  lut->SetTable(&d, 8, 15, 'S');
  EXPECT_EQ(lut->GetKind(), 1);
  struct Case {
    int32_t v;
    // Input 11 is index 1 and gives 2000. Inputs outside 8..15, such as -100 and 999, take the
    // nearest end entry.
    float out;
  } cases[] = {{-100, 1000}, {8, 1000}, {10, 1000}, {11, 2000}, {13, 4000}, {15, 4000}, {999, 4000}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(lut->Apply(c.v), c.out) << c.v;
  ZVmodalityLut* copy = lut->Clone();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetKind(), 1);
  EXPECT_FLOAT_EQ(copy->Apply(12), 3000.0f);
  // Linear equality is refused for tables, even between a table and its own copy.
  EXPECT_FALSE(copy->EqualsLinear(lut));
  // The clone carries its own reference, so both objects are released.
  copy->Release();
  lut->Release();
}

}  // namespace
