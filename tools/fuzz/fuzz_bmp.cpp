// Fuzz target: the bitmap decoder over arbitrary bytes, as a BMP file and as a packed DIB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "IFbmp.h"
#include "IFcodecBuffer.h"

namespace {

// Bitmaps whose header asks for more pixels than this are skipped, as in the codec targets: the
// decoder's own bound (2^28 pixels) is within the fuzzer's memory limit, and filling such images only
// slows the fuzzer down; reading and writing inside bounds is what is looked for.
constexpr int64_t kMaxFuzzPixels = int64_t{4} << 20;

bool fits(const uint8_t* header, size_t size) {
  if (size < 12) return true;
  auto s32 = [&](size_t at) {
    return static_cast<int32_t>(uint32_t{header[at]} | uint32_t{header[at + 1]} << 8 | uint32_t{header[at + 2]} << 16 |
                                uint32_t{header[at + 3]} << 24);
  };
  const int64_t w = std::llabs(s32(4)), h = std::llabs(s32(8));
  return w * h <= kMaxFuzzPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int asFile = 0; asFile < 2; ++asFile) {
    const uint8_t* dib = asFile ? data + 14 : data;
    if (!fits(dib, asFile ? (size > 14 ? size - 14 : 0) : size)) continue;
    IFcodecBuffer b;
    IFinitCodecBuffer(&b);
    IFbmpError error{};
    int32_t r = asFile ? IFdecodeBmpFile(data, size, &b, &error) : IFdecodeBmp(data, size, &b, &error);
    // The ends of a decoded block are read, so a block shorter than it says shows up here.
    if (r == 0 && b.destination.data && b.destination.size > 0) {
      volatile uint8_t ends = b.destination.data[0];
      ends = ends + b.destination.data[b.destination.size - 1];
    }
    IFfreeCodecBuffer(&b);
  }
  return 0;
}
