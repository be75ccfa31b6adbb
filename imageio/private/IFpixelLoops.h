// Per-pixel loops of frame import that have a vectorised variant, chosen once by the processor.
#pragma once

#include <cstdint>

// R, G, B samples (3 bytes a pixel) widened in place to B, G, R, 0 (4 bytes a pixel); the buffer
// holds at least 4 * n bytes.
void IFexpandRgbInPlace(uint8_t* buffer, int64_t n);

// Samples shifted down by `shift`, masked and sign-extended from `signBit` (0: none) in place, with
// their extrema read as signed or unsigned samples into lo and hi; n > 0.
void IFmaskExtrema16(uint16_t* samples, int64_t n, int shift, uint16_t mask, uint16_t signBit, bool isSigned,
                     int32_t* lo, int32_t* hi);
void IFmaskExtrema8(uint8_t* samples, int64_t n, int shift, uint8_t mask, uint8_t signBit, bool isSigned, int32_t* lo,
                    int32_t* hi);
