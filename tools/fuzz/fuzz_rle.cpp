// Fuzz target: RLE frames, into an allocated and into a lent destination.
#include <vector>

#include "IFrle.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // Three bytes of description: width, height, and a layout byte (samples, bytes per sample).
  int32_t w = data[0] + 1;
  int32_t h = data[1] + 1;
  static const int32_t samples[] = {1, 3, 1, 3, 15, 5, 4, 2};
  static const int32_t bits[] = {8, 8, 16, 16, 8, 24, 32, 32};
  int k = data[2] & 7;
  IFcodecBuffer b;
  fuzzSource(&b, data + 3, size - 3);
  b.source.width = w;
  b.source.height = h;
  b.source.samplesPerPixel = samples[k];
  b.source.bitsAllocated = bits[k];
  b.source.bitsStored = bits[k];
  b.source.planarConfiguration = (data[2] >> 3) & 1;
  b.source.compression = IF_COMPRESSED;
  if (data[2] & 0x10) {
    // A lent block, sometimes too small.
    size_t room = static_cast<size_t>(w) * h * samples[k] * (bits[k] / 8) - ((data[2] & 0x20) ? 1 : 0);
    std::vector<uint8_t> lent(room);
    IFsetCodecMemory(&b.destination, lent.data(), static_cast<int64_t>(room), 0);
    IFdecodeRle(&b);
    IFresetCodecIO(&b.destination);
  } else {
    IFdecodeRle(&b);
  }
  fuzzRelease(&b);
  return 0;
}
