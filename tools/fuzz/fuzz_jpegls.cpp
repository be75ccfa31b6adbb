// Fuzz target: JPEG-LS frames.
#include "fuzz_common.h"

// The input is described as compressed 16-bit single-sample data and decoded only if fuzzFrameFits
// accepts its frame header.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IFcodecBuffer b;
  fuzzSource(&b, data, size);
  b.source.bitsAllocated = 16;
  b.source.samplesPerPixel = 1;
  b.source.compression = IF_COMPRESSED;
  if (fuzzFrameFits(&b)) IFdecodeJls(&b);
  fuzzRelease(&b);
  return 0;
}
