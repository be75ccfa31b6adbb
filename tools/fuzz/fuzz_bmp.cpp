// Fuzz target: the bitmap decoder over arbitrary bytes, as a BMP file and as a packed DIB.
#include <cstddef>
#include <cstdint>

#include "IFbmp.h"
#include "IFcodecBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int asFile = 0; asFile < 2; ++asFile) {
    IFcodecBuffer b;
    IFinitCodecBuffer(&b);
    IFbmpError error{};
    int32_t r = asFile ? IFdecodeBmpFile(data, size, &b, &error) : IFdecodeBmp(data, size, &b, &error);
    // The ends of a decoded block are read, so a block shorter than it says shows up here (reading all
    // of one that declares 2^28 pixels would only slow the fuzzer down).
    if (r == 0 && b.destination.data && b.destination.size > 0) {
      volatile uint8_t ends = b.destination.data[0];
      ends = ends + b.destination.data[b.destination.size - 1];
    }
    IFfreeCodecBuffer(&b);
  }
  return 0;
}
