// Pixels the viewer has drawn, turned into image files and clipboard data.
//
// Packed buffer: width x height pixels, top row first, rows not padded, each pixel R, G, B or one grey
// byte. DIB rows: each padded to a multiple of 4 bytes, bottom-up or top-down as the caller says; 8-bit
// rows index a table of 4-byte entries B, G, R, 0; 24-bit rows hold B, G, R; 32-bit rows B, G, R, x.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "IFcodecBuffer.h"

struct BAstream;

// A packed buffer written as PNG or JPEG (quality 0..100) to a stream. grey not 0: one byte per pixel.
// The stream stays the caller's. True on success.
bool IFwritePngBuffer(BAstream* stream, int32_t width, int32_t height, int32_t grey, const uint8_t* pixels);
bool IFwriteJpegBuffer(BAstream* stream, int32_t width, int32_t height, int32_t quality, int32_t grey,
                       const uint8_t* pixels);

// The same written to a file, which appears under its name only once it is complete. True on success.
bool IFwritePngFile(const char* path, int32_t width, int32_t height, int32_t grey, const uint8_t* pixels);
bool IFwriteJpegFile(const char* path, int32_t width, int32_t height, int32_t quality, int32_t grey,
                     const uint8_t* pixels);

// The source side's pixels (memory, 8 or 16 bits allocated, grey or interleaved RGB, from its position)
// as PNG on the destination side's stream. 0, 1 (libpng failed, also for a failed write), 3 (bad
// argument) or 7 (no memory).
int32_t IFwritePng(IFcodecBuffer* buffer);

// DIB rows to a packed R, G, B buffer (out holds width x height x 3 bytes). bottomUp not 0: the first
// DIB row is the bottom row of the picture. The 8-bit form reads a table of tableEntries entries; an
// index past it gives black. 0, or 3 for a bad argument.
int32_t IFdibPalette8ToRgb(const uint8_t* table, int32_t tableEntries, const uint8_t* rows, uint8_t* out,
                           int32_t width, int32_t height, int32_t bottomUp);
int32_t IFdibBgrToRgb(const uint8_t* rows, uint8_t* out, int32_t width, int32_t height, int32_t bits32,
                      int32_t bottomUp);

// Side 0 (source) or 1 (destination), 8-bit samples in memory, turned to one grey sample in place: RGB
// by the mean of R, G and B, palette colour through the mean of its LUT entries (the LUTs are freed);
// grey images stay as they are. 0, or 3 for a bad argument or a kind of image it cannot turn grey.
int32_t IFrgbToGrey(IFcodecBuffer* buffer, int32_t side);

// A packed DIB of side 0 or 1 for the clipboard: BITMAPINFOHEADER (40 bytes, little-endian), the table
// (8-bit only), then the rows padded to 4 bytes, the image's first row last when bottomUp is not 0.
// RGB gives 24 bits; MONOCHROME2 gives 8 bits with a grey table; palette colour 8 bits with the LUTs'
// low bytes (at most 256 entries). Empty for anything else. rowsOffset, when given, receives the offset
// of the rows from the start of the block.
std::vector<uint8_t> IFmakeClipboardDib(IFcodecBuffer* buffer, int32_t side, int32_t bottomUp,
                                        int64_t* rowsOffset = nullptr);
