// Fuzz target: JPEG frames of every process through both decode choosers.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the description the header would give; the rest is the stream.
  uint8_t pick = data[0];
  IFcodecBuffer b;
  fuzzSource(&b, data + 1, size - 1);
  b.source.bitsAllocated = (pick & 1) ? 16 : 8;
  b.source.bitsStored = (pick & 1) ? ((pick & 2) ? 16 : 12) : 8;
  b.source.samplesPerPixel = (pick & 4) ? 3 : 1;
  b.source.photometric = (pick >> 3) % 11;
  b.source.compression = IF_COMPRESSED;
  if (fuzzFrameFits(&b)) {
    if (pick & 0x80)
      IFdecodeJpegLossless(&b);
    else
      IFdecodeJpeg(&b);
  }
  fuzzRelease(&b);
  return 0;
}
