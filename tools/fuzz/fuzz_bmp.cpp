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
    // Every byte of a decoded image is read once, so a short block shows up here.
    if (r == 0 && b.destination.data && b.destination.size > 0) {
      volatile uint8_t sum = 0;
      for (int64_t i = 0; i < b.destination.size; ++i) sum = sum + b.destination.data[i];
    }
    IFfreeCodecBuffer(&b);
  }
  return 0;
}
