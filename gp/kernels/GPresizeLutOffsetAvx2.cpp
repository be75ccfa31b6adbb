// The offset LUT resize families built again for processors with AVX2 (chosen at registration). Only the
// kernels of this file are compiled for AVX2: every header is included before the target switch, so the
// shared inline helpers keep the baseline instruction set. AVX2 brings no fused multiply-add, so every
// result is the same as that of the baseline build.
#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif

#include "GPresizeCommon.h"
#include "GPresizeLutOffset.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define GP_LUT_OFFSET_HAS_AVX2 1
#pragma GCC push_options
#pragma GCC target("avx2")
#define GP_LUT_OFFSET_VARIANT GPlutOffsetAvx2
#define GP_LUT_OFFSET_WIDE 1  // the kernels may use AVX2 intrinsics
#include "GPresizeLutOffsetStore.inc"
#include "GPresizeLutOffsetNN.inc"
#include "GPresizeLutOffsetBL.inc"
#include "GPresizeLutOffsetBLI.inc"
#include "GPresizeLutOffsetBC.inc"
#include "GPresizeLutOffsetCS.inc"
#undef GP_LUT_OFFSET_WIDE
#pragma GCC pop_options
#endif

const std::array<GPkernel, 16>* GPresizeLutOffsetAvx2Kernels() {
#ifdef GP_LUT_OFFSET_HAS_AVX2
  static const std::array<GPkernel, 16> families[5] = {
      GPlutOffset::family<GPlutOffsetAvx2::NearestKernel>(), GPlutOffset::family<GPlutOffsetAvx2::BilinearKernel>(),
      GPlutOffset::family<GPlutOffsetAvx2::QuantisedKernel>(), GPlutOffset::family<GPlutOffsetAvx2::BicubicKernel>(),
      GPlutOffset::family<GPlutOffsetAvx2::SplineKernel>()};
  return families;
#else
  return nullptr;
#endif
}
