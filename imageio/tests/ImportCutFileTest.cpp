// Files whose native Pixel Data is cut short: decoded into records, and their frame delivered as far
// as the file holds it (the rest zero) when at least 60 % of it is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "IFimageInfo.h"
#include "ImportTestSupport.h"
#include "QnzvTest.h"

using imptest::Imported;

TEST(ImportCutFile, FrameIsDeliveredWhereTheFileHoldsIt) {
  auto ct = qnzvtest::pydicomFile("CT_small.dcm");
  auto mr = qnzvtest::pydicomFile("MR_small.dcm");
  auto mrCut = qnzvtest::pydicomFile("MR_truncated.dcm");
  QNZV_REQUIRE_TESTDATA(ct);
  QNZV_REQUIRE_TESTDATA(mr);
  QNZV_REQUIRE_TESTDATA(mrCut);
  qnzvtest::TempDir tmp;
  const std::string ctBytes = qnzvtest::readFile(ct);
  qnzvtest::writeFile(tmp / "ct_3000.dcm", ctBytes.substr(0, ctBytes.size() - 3000));
  qnzvtest::writeFile(tmp / "ct_20000.dcm", ctBytes.substr(0, ctBytes.size() - 20000));
  struct Case {
    std::string cut, whole;
    int result;
  } const cases[] = {
      {(tmp / "ct_3000.dcm").string(), ct.string(), 0},               // 91 % of the frame
      {mrCut.string(), mr.string(), 0},                               // pydicom's own cut file, 99 %
      {(tmp / "ct_20000.dcm").string(), ct.string(), IF_READ_ERROR},  // 39 %: refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    Imported whole(c.whole);
    Imported cut(c.cut);
    ASSERT_NE(whole.info, nullptr);
    ASSERT_NE(cut.info, nullptr);
    EXPECT_EQ(cut.info->pixelOffset, whole.info->pixelOffset);
    EXPECT_EQ(cut.info->frameCount, 1);
    const std::vector<uint8_t> want = whole.frame(1);
    int result = 1;
    const std::vector<uint8_t> got = cut.frame(1, &result);
    ASSERT_EQ(result, c.result);
    ASSERT_EQ(got.size(), want.size());
    const auto present = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(qnzvtest::readFile(c.cut).size()) - cut.info->pixelOffset,
                          static_cast<int64_t>(want.size())));
    if (c.result != 0) {
      EXPECT_EQ(std::count(got.begin(), got.end(), 0), static_cast<long>(got.size()));
      continue;
    }
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(present), want.begin()));
    EXPECT_EQ(std::count(got.begin() + static_cast<long>(present), got.end(), 0),
              static_cast<long>(got.size() - present));
    // A second read of the open file gives the same frame.
    EXPECT_EQ(cut.frame(1), got);
  }
}
