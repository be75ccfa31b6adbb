/*
 * Registers the five offset LUT operations, choosing once per call between the AVX2 families and
 * the baseline ones.
 */
#include "GPoperations.h"
#include "GPresizeLutOffset.h"

namespace {
bool processorHasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}
}  // namespace

int32_t GPregisterLutOffsetKernelsOf(bool wide) {
  const char* operations[5] = {"reSizeLutOffsetNN", "reSizeLutOffsetBL", "reSizeLutOffsetBLI", "reSizeLutOffsetBC",
                               "reSizeLutOffsetCS"};
  const std::array<GPkernel, 16>* base[5] = {&GPresizeLutOffsetNNKernels, &GPresizeLutOffsetBLKernels,
                                             &GPresizeLutOffsetBLIKernels, &GPresizeLutOffsetBCKernels,
                                             &GPresizeLutOffsetCSKernels};
  // Name, baseline array and AVX2 array are matched by position m alone, so the three lists must
  // keep one order. A null result, as from a build without the AVX2 kernels, falls back to the
  // baseline even on a processor that has AVX2.
  const std::array<GPkernel, 16>* avx2 = wide && processorHasAvx2() ? GPresizeLutOffsetAvx2Kernels() : nullptr;
  int32_t status = 0;
  for (int32_t m = 0; m < 5; ++m) {
    const GPkernel* kernels = avx2 ? avx2[m].data() : base[m]->data();
    const int32_t r = GPregisterKernels(operations[m], kernels, 16);
    if (r && !status) status = r;
  }
  return status;
}

int32_t GPregisterLutOffsetKernels() { return GPregisterLutOffsetKernelsOf(true); }
