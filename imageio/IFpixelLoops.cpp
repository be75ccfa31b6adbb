/*
 * Rewrites sample buffers in place: RGB pixels grow from three bytes to four as B, G, R, 0, and
 * packed samples are shifted, masked and optionally sign-extended while their extremes are
 * collected. The public functions pick an AVX2 variant at run time if the processor has it,
 * otherwise the portable loop, with the same result. The vector loops leave the remainder that
 * fills no block to the portable code. A mask pass changes its samples, so running it twice would
 * shift them twice.
 */
#include "IFpixelLoops.h"

#include <cstdint>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define IF_HAS_AVX2_VARIANT 1
#endif

namespace {

// From the last pixel down, so that no sample is overwritten before it is read.
void expandScalar(uint8_t* b, int64_t n) {
  for (int64_t i = n - 1; i >= 0; --i) {
    // The three bytes are read before any write because source and destination overlap for the
    // first pixels: pixel 1 reads bytes 3 to 5 and writes 4 to 7.
    uint8_t r = b[3 * i], g = b[3 * i + 1], bl = b[3 * i + 2];
    b[4 * i] = bl;
    b[4 * i + 1] = g;
    b[4 * i + 2] = r;
    b[4 * i + 3] = 0;
  }
}

// One pass, branch-free per sample and in the samples' own width, so that it vectorises.
template <typename U, typename S>
inline __attribute__((always_inline)) void maskExtremaBody(U* p, int64_t n, int shift, U mask, U signBit,
                                                           bool isSigned, int32_t* lo, int32_t* hi) {
  if (isSigned) {
    // The extremes start at opposite ends, so an empty input returns a minimum above the maximum.
    S l = std::numeric_limits<S>::max(), h = std::numeric_limits<S>::min();
    for (int64_t i = 0; i < n; ++i) {
      U v = static_cast<U>((p[i] >> shift) & mask);
      // Sign extension without a branch; signBit must be the top bit of mask. With mask 0x0FFF and
      // signBit 0x0800, 0x0FFF becomes 0x07FF and then 0xFFFF, which is -1, while 0x07FF comes out
      // unchanged.
      U w = static_cast<U>(static_cast<U>(v ^ signBit) - signBit);
      p[i] = w;
      S x = static_cast<S>(w);
      l = x < l ? x : l;
      h = x > h ? x : h;
    }
    *lo = l;
    *hi = h;
  } else {
    U l = std::numeric_limits<U>::max(), h = 0;
    for (int64_t i = 0; i < n; ++i) {
      U w = static_cast<U>((p[i] >> shift) & mask);
      p[i] = w;
      l = w < l ? w : l;
      h = w > h ? w : h;
    }
    *lo = l;
    *hi = h;
  }
}

void maskExtrema16(uint16_t* p, int64_t n, int shift, uint16_t mask, uint16_t signBit, bool isSigned, int32_t* lo,
                   int32_t* hi) {
  maskExtremaBody<uint16_t, int16_t>(p, n, shift, mask, signBit, isSigned, lo, hi);
}

void maskExtrema8(uint8_t* p, int64_t n, int shift, uint8_t mask, uint8_t signBit, bool isSigned, int32_t* lo,
                  int32_t* hi) {
  maskExtremaBody<uint8_t, int8_t>(p, n, shift, mask, signBit, isSigned, lo, hi);
}

#ifdef IF_HAS_AVX2_VARIANT
// Sixteen samples a step in 16-bit lanes (the portable loop widens them to 32 bits).
__attribute__((target("avx2"))) void maskExtrema16Avx2(uint16_t* p, int64_t n, int shift, uint16_t mask,
                                                       uint16_t signBit, bool isSigned, int32_t* lo, int32_t* hi) {
  const __m128i count = _mm_cvtsi32_si128(shift);
  const __m256i m = _mm256_set1_epi16(static_cast<short>(mask));
  const __m256i sb = _mm256_set1_epi16(static_cast<short>(signBit));
  // -1 sets all 16 bits, which is 65535 to the unsigned minimum below.
  __m256i l = _mm256_set1_epi16(isSigned ? INT16_MAX : -1);
  __m256i h = _mm256_set1_epi16(isSigned ? INT16_MIN : 0);
  int64_t i = 0;
  if (isSigned) {
    // Whole blocks only, so neither load nor store passes sample n.
    for (; i + 16 <= n; i += 16) {
      __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      v = _mm256_and_si256(_mm256_srl_epi16(v, count), m);
      v = _mm256_sub_epi16(_mm256_xor_si256(v, sb), sb);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), v);
      l = _mm256_min_epi16(l, v);
      h = _mm256_max_epi16(h, v);
    }
  } else {
    for (; i + 16 <= n; i += 16) {
      __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      v = _mm256_and_si256(_mm256_srl_epi16(v, count), m);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), v);
      // Unsigned comparisons are needed here; signed ones would rank 0x8000 below 0.
      l = _mm256_min_epu16(l, v);
      h = _mm256_max_epu16(h, v);
    }
  }
  alignas(32) uint16_t ls[16], hs[16];
  _mm256_store_si256(reinterpret_cast<__m256i*>(ls), l);
  _mm256_store_si256(reinterpret_cast<__m256i*>(hs), h);
  int32_t a = isSigned ? INT16_MAX : UINT16_MAX, b = isSigned ? INT16_MIN : 0;
  for (int k = 0; k < 16; ++k) {
    // The lanes are stored as unsigned, so signed results are reinterpreted before widening:
    // 0xFFFF must become -1, not 65535.
    int32_t x = isSigned ? static_cast<int16_t>(ls[k]) : ls[k];
    int32_t y = isSigned ? static_cast<int16_t>(hs[k]) : hs[k];
    a = x < a ? x : a;
    b = y > b ? y : b;
  }
  // The remainder goes through the shared body with extremes of its own, which are then merged: 35
  // samples make two blocks and a tail of 3.
  if (i < n) {
    int32_t tl = 0, th = 0;
    maskExtremaBody<uint16_t, int16_t>(p + i, n - i, shift, mask, signBit, isSigned, &tl, &th);
    a = tl < a ? tl : a;
    b = th > b ? th : b;
  }
  *lo = a;
  *hi = b;
}

__attribute__((target("avx2"))) void maskExtrema8Avx2(uint8_t* p, int64_t n, int shift, uint8_t mask, uint8_t signBit,
                                                      bool isSigned, int32_t* lo, int32_t* hi) {
  // The body is inlined into a function with the AVX2 target, so the compiler may vectorise it
  // with wider registers than in maskExtrema8.
  maskExtremaBody<uint8_t, int8_t>(p, n, shift, mask, signBit, isSigned, lo, hi);
}

// Blocks of 8 pixels from the end: the 28 bytes a block reads lie below every byte the blocks
// after it wrote, and its store lies above every byte the blocks before it have still to read.
__attribute__((target("avx2"))) void expandAvx2(uint8_t* b, int64_t n) {
  // The shuffle works within each 128-bit half, so the pattern appears twice. Every -128 writes a
  // zero, the fourth byte of a pixel.
  const __m256i order = _mm256_setr_epi8(2, 1, 0, -128, 5, 4, 3, -128, 8, 7, 6, -128, 11, 10, 9, -128,  //
                                         2, 1, 0, -128, 5, 4, 3, -128, 8, 7, 6, -128, 11, 10, 9, -128);
  int64_t i = n - 8;
  for (; i >= 0; i -= 8) {
    __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 3 * i));
    // Starting 12 bytes on puts four whole pixels into each half; the last 4 bytes of each load go
    // unused. Both loads come before the store, which can overlap them.
    __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 3 * i + 12));
    __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + 4 * i), _mm256_shuffle_epi8(v, order));
  }
  // i ends between -8 and -1, so i + 8 pixels remain at the front: 19 pixels make blocks at 11 and
  // 3 and leave pixels 0 to 2.
  expandScalar(b, i + 8);
}

bool hasAvx2() {
  // The processor is asked once, on the first call, and the answer is kept.
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

}  // namespace

// The buffer must have room for 4 * n bytes, although only the first 3 * n hold pixels on entry.
void IFexpandRgbInPlace(uint8_t* buffer, int64_t n) {
#ifdef IF_HAS_AVX2_VARIANT
  // The last block reads 4 bytes past its samples: within the 4 * n bytes from 4 pixels on.
  if (n >= 8 && hasAvx2()) {
    expandAvx2(buffer, n);
    return;
  }
#endif
  expandScalar(buffer, n);
}

void IFmaskExtrema16(uint16_t* samples, int64_t n, int shift, uint16_t mask, uint16_t signBit, bool isSigned,
                     int32_t* lo, int32_t* hi) {
#ifdef IF_HAS_AVX2_VARIANT
  if (hasAvx2()) return maskExtrema16Avx2(samples, n, shift, mask, signBit, isSigned, lo, hi);
#endif
  maskExtrema16(samples, n, shift, mask, signBit, isSigned, lo, hi);
}

void IFmaskExtrema8(uint8_t* samples, int64_t n, int shift, uint8_t mask, uint8_t signBit, bool isSigned, int32_t* lo,
                    int32_t* hi) {
#ifdef IF_HAS_AVX2_VARIANT
  if (hasAvx2()) return maskExtrema8Avx2(samples, n, shift, mask, signBit, isSigned, lo, hi);
#endif
  maskExtrema8(samples, n, shift, mask, signBit, isSigned, lo, hi);
}
