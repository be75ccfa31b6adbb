// A program built from the static archives alone: nothing is registered before the start-up calls, and
// after them every resize kernel slot and every codec entry is filled.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DCdataset.h"
#include "GPoperations.h"
#include "GPresizeKernels.h"
#include "IFcodecCallbacks.h"

namespace {

// Slots of the resize operations that hold a kernel, and their total.
void countResizeSlots(int32_t* filled, int32_t* total) {
  *filled = *total = 0;
  int32_t n = 0;
  const GPoperation* ops = GPoperations(&n);
  for (int32_t i = 0; i < n; ++i) {
    if (std::strncmp(ops[i].name, "reSize", 6) != 0) continue;
    if (!std::strcmp(ops[i].name, "reSizeSubBLI") || !std::strcmp(ops[i].name, "reSizeFrameNN")) continue;
    for (int32_t k = 0; k < ops[i].table->kernelCount; ++k) {
      ++*total;
      if (ops[i].table->kernels[k]) ++*filled;
    }
  }
}

}  // namespace

TEST(Startup, EveryKernelAndCodecComesFromTheStartupCallsAlone) {
  int32_t filled = 0, total = 0;
  countResizeSlots(&filled, &total);
  // 8 plain and LUT families (11, 11, 11, 10, 10, 16, 16, 16) and 5 offset LUT families of 16.
  ASSERT_EQ(total, 101 + 80);
  EXPECT_EQ(filled, 0) << "kernels were registered before the start-up call";
  const DCcodecCallbacks* before = DCcodecCallbackTable();
  EXPECT_EQ(before->decodeJpegLossy, nullptr);
  EXPECT_EQ(before->decodeRle, nullptr);
  EXPECT_NE(before->readRaw, nullptr);

  EXPECT_EQ(GPstartKernels(), 0);
  IFstartCodecs();
  countResizeSlots(&filled, &total);
  EXPECT_EQ(filled, total);
  const DCcodecCallbacks* t = DCcodecCallbackTable();
  for (auto fn : {t->decodeJpegLossy, t->decodeJpegLossless, t->decodeRle, t->readRaw, t->copyRaw})
    EXPECT_NE(fn, nullptr);
  EXPECT_NE(t->frameLength, nullptr);
  EXPECT_NE(t->release, nullptr);
  for (auto fn : {t->encodeJpegLossy, t->encodeJpegLossless, t->encodeRle}) EXPECT_NE(fn, nullptr);
  // The table published before stays as it was for a reader that still holds it.
  EXPECT_EQ(before->decodeJpegLossy, nullptr);

  // Further calls change nothing.
  EXPECT_EQ(GPstartKernels(), 0);
  IFstartCodecs();
  EXPECT_EQ(DCcodecCallbackTable(), t);
}
