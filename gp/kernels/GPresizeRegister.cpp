#include "GPoperations.h"
#include "GPresizeKernels.h"

int32_t GPregisterResizeKernels() {
  // "reSizeBLI" takes the bilinear kernels for x, d, f and the 32-bit types, the quantised ones for the
  // 8- and 16-bit types.
  GPkernel bli[11];
  for (int32_t i = 0; i < 7; ++i) bli[i] = GPresizeBLKernels[size_t(i)];
  for (int32_t i = 0; i < 4; ++i) bli[7 + i] = GPresizeQuantisedKernels[size_t(i)];
  struct Family {
    const char* operation;
    const GPkernel* kernels;
    int32_t count;
  };
  const Family families[] = {
      {"reSizeNN", GPresizeNNKernels.data(), 11},
      {"reSizeBL", GPresizeBLKernels.data(), 11},
      {"reSizeBLI", bli, 11},
      {"reSizeBC", GPresizeBCKernels.data(), 10},
      {"reSizeCS", GPresizeCSKernels.data(), 10},
      {"reSizeLutNN", GPresizeLutNNKernels.data(), 16},
      {"reSizeLutBL", GPresizeLutBLKernels.data(), 16},
      {"reSizeLutBLI", GPresizeLutBLIKernels.data(), 16},
  };
  int32_t status = 0;
  for (const Family& f : families) {
    const int32_t r = GPregisterKernels(f.operation, f.kernels, f.count);
    if (r && !status) status = r;
  }
  return status;
}
