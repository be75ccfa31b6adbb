// Palette tables: plain and segmented reading, and the in-place mapping of indices to colours.
#include "IFpalette.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "BAstream.h"

namespace {

// The letter sets the element size of all three tables: C one byte, S two, in either case.
bool byteLetter(char l) { return l == 'C' || l == 'c'; }
bool wordLetter(char l) { return l == 'S' || l == 's'; }

// One discrete or linear segment at *pos; false for bad data. `allowIndirect` admits opcode 2.
bool expandSegment(const uint16_t* data, int32_t words, int32_t* pos, uint16_t* out, int32_t* written,
                   int32_t capacity, uint16_t* previous, bool allowIndirect);

// *pos must be below words on entry, as the opcode is read unchecked. On success it moves past the
// whole segment even when capacity cuts the output short; on failure it stays. *previous hands the
// last value to a following linear segment.
bool expandPlain(const uint16_t* data, int32_t words, int32_t* pos, uint16_t* out, int32_t* written,
                 int32_t capacity, uint16_t* previous) {
  int32_t p = *pos;
  uint16_t op = data[p];
  if (op == 0) {
    if (p + 1 >= words) return false;
    int32_t n = data[p + 1];
    // A discrete segment is opcode 0, a count and the values: words 0, 3, 10, 20, 30 write 10, 20,
    // 30, leave 30 in *previous and take five words.
    if (p + 2 + n > words) return false;
    for (int32_t i = 0; i < n && *written < capacity; ++i) out[(*written)++] = data[p + 2 + i];
    if (n > 0) *previous = data[p + 1 + n];
    *pos = p + 2 + n;
    return true;
  }
  if (op == 1) {
    if (p + 2 >= words) return false;
    int32_t n = data[p + 1];
    // A count of zero would divide by zero below, so it is taken as one and yields just the end
    // value.
    if (n == 0) n = 1;
    uint16_t end = data[p + 2];
    float step = (static_cast<float>(end) - static_cast<float>(*previous)) / static_cast<float>(n);
    // Steps are rounded to the nearest integer, and the end value comes from the data itself, free
    // of rounding. From previous 10 to end 20 with n = 4 the step is 2.5 and the output 13, 15,
    // 18, 20; the start value is not repeated.
    for (int32_t i = 1; i < n && *written < capacity; ++i)
      out[(*written)++] = static_cast<uint16_t>(static_cast<int32_t>(static_cast<float>(*previous) + i * step + 0.5f));
    if (*written < capacity) out[(*written)++] = end;
    *previous = end;
    *pos = p + 3;
    return true;
  }
  return false;
}

bool expandSegment(const uint16_t* data, int32_t words, int32_t* pos, uint16_t* out, int32_t* written,
                   int32_t capacity, uint16_t* previous, bool allowIndirect) {
  uint16_t op = data[*pos];
  if (op != 2) return expandPlain(data, words, pos, out, written, capacity, previous);
  // An indirect segment takes four words: opcode, segment count, and the low and high halves of an
  // offset.
  if (!allowIndirect || *pos + 3 >= words) return false;
  int32_t count = data[*pos + 1];
  uint32_t byteOffset = uint32_t{data[*pos + 2]} | (uint32_t{data[*pos + 3]} << 16);
  // The offset counts bytes from the start of the data and is halved to a word index: words 12 and
  // 0 mean byte 12, word 6.
  int64_t at = byteOffset / 2;
  *pos += 4;
  int32_t before = *written;
  // Clamped before narrowing, so a huge offset becomes words and the loop stops at once.
  int32_t q = static_cast<int32_t>(std::min<int64_t>(at, words));
  for (int32_t s = 0; s < count; ++s) {
    if (q >= words || *written >= capacity) break;
    // A referenced segment may not be indirect itself, which rules out endless cycles.
    if (data[q] == 2) return false;
    if (!expandPlain(data, words, &q, out, written, capacity, previous)) return false;
  }
  // Segments that were asked for but wrote nothing count as bad data, as with an offset beyond the
  // end. A count of 0 is accepted.
  return !(count > 0 && *written == before);
}

}  // namespace

// Returns 0 for a bad segment even if some entries are already written. Each segment takes at
// least two words, so the loop ends; data left over once capacity is reached is ignored.
int32_t IFexpandSegmentedLut(const uint16_t* data, int32_t words, uint16_t* out, int32_t capacity) {
  if (!data || !out || words <= 0 || capacity <= 0) return 0;
  int32_t pos = 0, written = 0;
  // A table that opens with a linear segment therefore ramps up from 0.
  uint16_t previous = 0;
  while (pos < words) {
    if (written >= capacity) break;
    if (!expandSegment(data, words, &pos, out, &written, capacity, &previous, true)) return 0;
  }
  return written;
}

int IFreadPaletteData(BAstream* stream, IFpaletteBlock* pal) {
  if (!stream || !pal || pal->entries <= 0 || pal->entries > IF_PALETTE_MAX_ENTRIES) return IF_PALETTE_COLOUR;
  const char letter = pal->lutLetter;
  if (!byteLetter(letter) && !wordLetter(letter)) return IF_PALETTE_COLOUR;
  const size_t elem = byteLetter(letter) ? 1 : 2;
  // The red pointer alone decides: tables supplied by the caller must come as a full set, each
  // with room for entries elements.
  if (!pal->red) {
    pal->red = std::calloc(static_cast<size_t>(pal->entries), elem);
    pal->green = std::calloc(static_cast<size_t>(pal->entries), elem);
    pal->blue = std::calloc(static_cast<size_t>(pal->entries), elem);
    // Set before the null test, so that ownership is recorded even when one of the allocations
    // failed.
    pal->ownsTables = 1;
    if (!pal->red || !pal->green || !pal->blue) return IF_PALETTE_MEMORY;
  }
  void* tables[3] = {pal->red, pal->green, pal->blue};
  const int64_t offsets[3] = {pal->redOffset, pal->greenOffset, pal->blueOffset};
  const int64_t lengths[3] = {pal->redLength, pal->greenLength, pal->blueLength};
  const bool swap = pal->byteOrder == 4321;
  // Bytes 0x12 0x34 give 0x1234 with byteOrder 4321 and 0x3412 otherwise.
  auto word = [swap](const uint8_t* b) {
    return swap ? static_cast<uint16_t>(b[0] << 8 | b[1]) : static_cast<uint16_t>(b[1] << 8 | b[0]);
  };
  int result = IF_PALETTE_OK;
  if (pal->segmented) {
    std::vector<uint8_t> raw(static_cast<size_t>(IF_PALETTE_MAX_SEGMENTED_BYTES));
    // One word per byte, not per two, because the bytewise retry below puts each raw byte into a
    // word of its own.
    std::vector<uint16_t> words(static_cast<size_t>(IF_PALETTE_MAX_SEGMENTED_BYTES));
    std::vector<uint16_t> table(static_cast<size_t>(IF_PALETTE_MAX_ENTRIES));
    for (int k = 0; k < 3; ++k) {
      int64_t n = lengths[k];
      if (n <= 1 || n > IF_PALETTE_MAX_SEGMENTED_BYTES || BAstreamSeek(stream, offsets[k], BA_SEEK_SET) != 0 ||
          BAstreamRead(stream, raw.data(), 1, static_cast<size_t>(n)) != static_cast<size_t>(n)) {
        // The failure is remembered, but the remaining channels are still read.
        result = IF_PALETTE_COLOUR;
        continue;
      }
      int32_t w = static_cast<int32_t>(n / 2);
      for (int32_t i = 0; i < w; ++i) words[static_cast<size_t>(i)] = word(&raw[static_cast<size_t>(2 * i)]);
      int32_t got = IFexpandSegmentedLut(words.data(), w, table.data(), IF_PALETTE_MAX_ENTRIES);
      if (got != pal->entries && elem == 1) {
        // Tables of 8 bits per entry are often segmented in bytes rather than words.
        int32_t b = static_cast<int32_t>(n);
        for (int32_t i = 0; i < b; ++i) words[static_cast<size_t>(i)] = raw[static_cast<size_t>(i)];
        got = IFexpandSegmentedLut(words.data(), b, table.data(), IF_PALETTE_MAX_ENTRIES);
      }
      // The expansion must give the descriptor's number of entries.
      if (got != pal->entries) {
        result = IF_PALETTE_COLOUR;
        continue;
      }
      // Since got equals entries at this point, both copies stay inside the tables.
      if (elem == 1) {
        auto* t = static_cast<uint8_t*>(tables[k]);
        for (int32_t i = 0; i < got; ++i) t[i] = static_cast<uint8_t>(table[static_cast<size_t>(i)] & 0xFF);
      } else {
        std::memcpy(tables[k], table.data(), static_cast<size_t>(got) * 2);
      }
    }
    return result;
  }
  int64_t largest = std::max({lengths[0], lengths[1], lengths[2]});
  // At most two bytes per entry are read, whatever length is declared: 512 for 256 entries.
  int64_t cap = int64_t{pal->entries} * 2;
  largest = std::min(largest, cap);
  if (largest <= 0) return IF_PALETTE_COLOUR;
  std::vector<uint8_t> raw;
  try {
    raw.resize(static_cast<size_t>(largest));
  } catch (const std::bad_alloc&) {
    return IF_PALETTE_MEMORY;
  }
  for (int k = 0; k < 3; ++k) {
    // Copies are bounded by both the stored byte count and the table's size.
    int64_t n = std::min(lengths[k], cap);
    if (n <= 0 || BAstreamSeek(stream, offsets[k], BA_SEEK_SET) != 0 ||
        BAstreamRead(stream, raw.data(), 1, static_cast<size_t>(n)) != static_cast<size_t>(n)) {
      result = IF_PALETTE_COLOUR;
      continue;
    }
    int64_t words = n / 2;
    // Byte tables come in two layouts: 256 entries in 256 bytes are copied as they are, while 512
    // bytes are read as words whose low byte is kept.
    if (elem == 1 && n == pal->entries) {
      // One byte per entry.
      std::memcpy(tables[k], raw.data(), static_cast<size_t>(n));
    } else if (elem == 1) {
      auto* t = static_cast<uint8_t*>(tables[k]);
      for (int64_t i = 0; i < words && i < pal->entries; ++i) t[i] = static_cast<uint8_t>(word(&raw[static_cast<size_t>(2 * i)]) & 0xFF);
    } else {
      auto* t = static_cast<uint16_t*>(tables[k]);
      // A short channel fills only the leading entries; the rest keep what they held, which is
      // zero in tables allocated above.
      for (int64_t i = 0; i < words && i < pal->entries; ++i) t[i] = word(&raw[static_cast<size_t>(2 * i)]);
    }
  }
  return result;
}

namespace {

template <typename Index>
int mapPalette(const IFpaletteBlock* pal, int width, int height, const void* indices, void* out) {
  if (!pal || !pal->red || !pal->green || !pal->blue || pal->entries <= 0 || !indices || !out) return IF_PALETTE_LETTER;
  const char letter = pal->lutLetter;
  if (!byteLetter(letter) && !wordLetter(letter)) return IF_PALETTE_LETTER;
  if (width <= 0 || height <= 0) return IF_PALETTE_OK;
  const int64_t n = int64_t{width} * height;
  const bool signedIndex = pal->pixelRepresentation != 0;
  // The same 16 bits read two ways: 0xFFF6 is -10 for signed indices and 65526 for unsigned ones.
  const int32_t first = signedIndex ? static_cast<int16_t>(pal->firstMapped) : (pal->firstMapped & 0xFFFF);
  const int32_t last = pal->entries - 1;
  const auto* in = static_cast<const Index*>(indices);
  auto* px = static_cast<uint8_t*>(out);
  // Word tables are reduced to their high byte, so 0xAB12 gives 0xAB.
  auto pick = [&](const void* table, int32_t i) -> uint8_t {
    return byteLetter(letter) ? static_cast<const uint8_t*>(table)[i]
                              : static_cast<uint8_t>(static_cast<const uint16_t*>(table)[i] >> 8);
  };
  // Output and indices may share one block of 4 bytes per pixel. Going down, the write at 4 * i
  // lies above every index still to be read, as an index takes at most 2 bytes; going up would
  // destroy them.
  for (int64_t i = n - 1; i >= 0; --i) {
    int32_t v = signedIndex ? static_cast<int32_t>(static_cast<std::make_signed_t<Index>>(in[i])) : static_cast<int32_t>(in[i]);
    // Values outside the table take its nearest end: with first -10 and last 255, -5 gives entry
    // 5, -20 entry 0 and 300 entry 255.
    int32_t k = std::clamp(v - first, 0, last);
    uint8_t b = pick(pal->blue, k), g = pick(pal->green, k), r = pick(pal->red, k);
    px[4 * i] = b;
    px[4 * i + 1] = g;
    px[4 * i + 2] = r;
    px[4 * i + 3] = 0;
  }
  return IF_PALETTE_OK;
}

}  // namespace

int IFmapPalette16(const IFpaletteBlock* pal, int width, int height, const void* indices, void* out) {
  return mapPalette<uint16_t>(pal, width, height, indices, out);
}

int IFmapPalette8(const IFpaletteBlock* pal, int width, int height, const void* indices, void* out) {
  return mapPalette<uint8_t>(pal, width, height, indices, out);
}
