// Fuzz target of the offset LUT resizes (libFuzzer): arbitrary sizes, types, LUT lengths and parameter
// vectors. Every call must end with 0 or a refusal, never read or write outside its arrays (the sanitizers
// watch), and never touch the destination's surroundings or, when refused, the destination.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "GPresizeKernels.h"
#include "GPresizeLutOffset.h"
#include "GPtestHarness.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t n;
  uint32_t u8() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  int32_t i32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | u8();
    return int32_t(v);
  }
};

const char* kOperations[5] = {"reSizeLutOffsetNN", "reSizeLutOffsetBL", "reSizeLutOffsetBLI", "reSizeLutOffsetBC",
                              "reSizeLutOffsetCS"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int32_t registered = GPstartKernels();
  if (registered != 0) std::abort();
  Reader in{data, size};
  const int32_t method = int32_t(in.u8() % 5);
  const char srcType = "sScC"[in.u8() % 4];
  const char lutType = in.u8() % 2 ? 'L' : 'C';
  const char dstType = in.u8() % 2 ? 'L' : 'C';
  const int32_t sw = int32_t(in.u8() % 48), sh = int32_t(in.u8() % 48);
  const int32_t dw = int32_t(in.u8() % 48) + 2, dh = int32_t(in.u8() % 48) + 2;
  const int32_t lutLength = int32_t(in.u8() % 300);
  const uint32_t mode = in.u8();
  int32_t p[8];
  for (int32_t& v : p) v = in.i32();
  // Mostly plausible geometry (small values), sometimes raw values.
  if (mode & 1) {
    for (int32_t i = 1; i < 8; ++i) p[i] = int32_t(int8_t(p[i] & 0xFF)) * ((mode & 2) ? 3 : 1);
    p[5] = (mode & 4) ? 1 : 0;
  }

  GPtest::Array src = GPtest::make(srcType, {sw, sh});
  uint8_t* s = static_cast<uint8_t*>(src->dataAny(0, nullptr));
  const size_t srcBytes = size_t(sw) * size_t(sh) * (srcType == 's' || srcType == 'S' ? 2 : 1);
  for (size_t i = 0; i < srcBytes; ++i) s[i] = uint8_t(in.u8());
  GPtest::Array lut = GPtest::make(lutType, {lutLength});
  uint8_t* l = static_cast<uint8_t*>(lut->dataAny(0, nullptr));
  std::memset(l, 0x5A, size_t(lutLength) * (lutType == 'L' ? 4 : 1));
  GPtest::Array params = GPtest::make('l', {8});
  std::memcpy(params->dataLong(), p, sizeof p);

  // The destination is a view inside a canvas whose border must survive every call.
  GPtest::Array canvas = GPtest::make(dstType, {dw + 2, dh + 2});
  const size_t elem = dstType == 'L' ? 4 : 1;
  const size_t canvasBytes = size_t(dw + 2) * size_t(dh + 2) * elem;
  uint8_t* c = static_cast<uint8_t*>(canvas->dataAny(0, nullptr));
  std::memset(c, 0xA5, canvasBytes);
  const int32_t a[2] = {1, 1}, b[2] = {dw, dh};
  GPtest::Array view(GPnewRegionView(canvas.get(), a, b));
  if (!view) std::abort();
  const int32_t status = GPtest::evaluate(kOperations[method], {lut.get(), src.get(), params.get()}, view.get());
  if (status != 0 && status != GP_SHAPE) std::abort();
  for (int32_t y = 0; y < dh + 2; ++y)
    for (int32_t x = 0; x < dw + 2; ++x) {
      const bool inside = x >= 1 && x <= dw && y >= 1 && y <= dh;
      if (inside && status == 0) continue;
      const uint8_t* e = c + (size_t(y) * size_t(dw + 2) + size_t(x)) * elem;
      for (size_t k = 0; k < elem; ++k)
        if (e[k] != 0xA5) std::abort();
    }
  return 0;
}
