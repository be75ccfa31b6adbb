// Every scratch allocation of every kernel can fail: the status is the method's code, the destination
// keeps its contents, and (under the leak checker) nothing is left allocated.
#include "ResizeTestUtil.h"

namespace {

using namespace rtest;
using ResizeScratch = Resize;

struct Case {
  const char* op;
  bool lut;
  int32_t sw, sh, dw, dh;
  std::vector<int32_t> codes;  // status of a failure of allocation 1, 2, ...; then success
};

TEST_F(ResizeScratch, EveryAllocationFailureIsReported) {
  const int32_t M = GP_NO_MEMORY, T = GP_NO_TABLE_MEMORY;
  const Case cases[] = {
      {"reSizeNN", false, 5, 4, 7, 3, {M}},
      {"reSizeBL", false, 5, 4, 7, 3, {M, T, M, M, M}},
      {"reSizeBLI", false, 5, 4, 7, 3, {M, M, M, M, M, M}},  // interpolating pass
      {"reSizeBLI", false, 9, 8, 4, 3, {M, M, M, M, M, M}},  // averaging pass
      {"reSizeBLI", false, 5, 5, 9, 9, {M, M, M, M}},        // one table for both axes
      {"reSizeBC", false, 5, 4, 7, 3, {M, M, M, M, M, M, M, M}},
      {"reSizeBC", false, 1, 4, 7, 3, {M, M, M, M, M, M, M, M, M}},  // with the padded source
      {"reSizeCS", false, 5, 4, 7, 3, {M, M, M, M, M, M, M, M}},
      {"reSizeLutNN", true, 5, 4, 7, 3, {M}},
      {"reSizeLutBL", true, 5, 4, 7, 3, {M, T, M, M, M}},
      {"reSizeLutBLI", true, 9, 8, 4, 3, {M, M, M, M, M, M}},
  };
  for (const Case& c : cases) {
    Array src = GPtest::make('C', {c.sw, c.sh});
    for (int32_t i = 0; i < c.sw * c.sh; ++i) src->dataUChar()[i] = uint8_t(i * 37);
    Array table = lut<uint8_t>('C', 256, 1, 3);
    Array dst = filled<uint8_t>('C', c.dw, c.dh, 0xA5);
    const std::vector<uint8_t> before = elements<uint8_t>(dst.get());
    for (size_t n = 1; n <= c.codes.size() + 1; ++n) {
      GPresize::failScratchAllocation(int32_t(n));
      const int32_t r =
          c.lut ? runLut(c.op, table.get(), src.get(), dst.get()) : run(c.op, src.get(), dst.get());
      GPresize::failScratchAllocation(0);
      if (n <= c.codes.size()) {
        EXPECT_EQ(r, c.codes[n - 1]) << c.op << " " << c.sw << "x" << c.sh << " allocation " << n;
        EXPECT_EQ(elements<uint8_t>(dst.get()), before) << c.op << " allocation " << n;
      } else {
        EXPECT_EQ(r, 0) << c.op << " " << c.sw << "x" << c.sh << ": more allocations than expected";
      }
    }
  }
}

}  // namespace
