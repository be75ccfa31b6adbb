// Palette colour tables: reading the red, green and blue tables of a palette colour image from its
// file (plain or segmented) and mapping a frame of indices to B, G, R, 0 pixels in place.
#pragma once

#include <cstdint>

#include "IFimageInfo.h"

struct BAstream;

// Results of the palette routines.
enum : int {
  IF_PALETTE_OK = 0,
  IF_PALETTE_LETTER = 3,    // unknown LUT letter
  IF_PALETTE_BOUNDS = 4,    // segmented data that would run outside its tables
  IF_PALETTE_COLOUR = 6,    // a colour could not be read or expanded
  IF_PALETTE_MEMORY = 7,
};

// Largest expanded table, and the largest segmented data of one colour (bytes).
constexpr int32_t IF_PALETTE_MAX_ENTRIES = 65536;
constexpr int64_t IF_PALETTE_MAX_SEGMENTED_BYTES = 131072;

// Reads the three tables into the block's tables (allocated here when the block has none; the block
// owns them then). 0, 6 (some colour failed; the others are read), 7 or 4.
int IFreadPaletteData(BAstream* stream, IFpaletteBlock* palette);
// Expands `words` 16-bit words of segmented data into at most `capacity` entries. The number of
// entries written, or 0 for bad data (unknown opcode, a segment running past the data, an indirect
// segment naming another indirect one or yielding nothing).
int32_t IFexpandSegmentedLut(const uint16_t* data, int32_t words, uint16_t* out, int32_t capacity = IF_PALETTE_MAX_ENTRIES);
// Maps width x height indices (16-bit, or 8-bit) to 4-byte B, G, R, 0 pixels, from the last to the
// first, so that indices and out may be the same buffer. The first mapped value is subtracted and
// the index clamped to the table. 0, or 3 for an unknown LUT letter or a block without tables.
int IFmapPalette16(const IFpaletteBlock* palette, int width, int height, const void* indices, void* out);
int IFmapPalette8(const IFpaletteBlock* palette, int width, int height, const void* indices, void* out);
