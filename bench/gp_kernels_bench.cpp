// Resampling kernels: nanoseconds per destination pixel (the "ns/px" counter) for each method on a
// 512 x 512 'S' source at zooms 0.25, 0.5, 2 and 4, through the dispatcher.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "GPresizeKernels.h"
#include "GPtestHarness.h"

namespace {

// Runs each resize operation at each zoom on one generated source and reports the time per
// destination pixel. The two benchmark arguments are indices into kMethods and kZoomQuarters. The
// lut flag decides both the sources and the destination type: a table operation takes the table
// before the image and writes 'L', the others take the image alone and write 'S'.
struct Method {
  const char* op;
  bool lut;
};
const Method kMethods[] = {{"reSizeNN", false},   {"reSizeBL", false},   {"reSizeBLI", false},
                           {"reSizeBC", false},   {"reSizeCS", false},   {"reSizeLutNN", true},
                           {"reSizeLutBL", true}, {"reSizeLutBLI", true}};
const int32_t kZoomQuarters[] = {1, 2, 8, 16};  // zoom x 4

void resize(benchmark::State& state) {
  // A static, so the kernels are registered once and the result is kept for all argument pairs.
  static const int32_t registered = GPstartKernels();
  const Method& m = kMethods[state.range(0)];
  const int32_t quarters = kZoomQuarters[state.range(1)];
  // Multiplying before dividing keeps the size exact: 512 * 1 / 4 is 128, and 512 * 16 / 4 is
  // 2048.
  const int32_t n = 512, d = n * quarters / 4;
  if (registered != 0) {
    state.SkipWithError("registration failed");
    return;
  }
  GPtest::Array src = GPtest::make('S', {n, n});
  uint16_t* p = src->dataUShort();
  // The mask keeps the pattern within 0 to 4095, so only the first 4096 table entries are reached.
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) p[y * n + x] = uint16_t((x * 37 + y * 101 + ((x ^ y) & 255) * 13) & 4095);
  GPtest::Array table = GPtest::make('L', {65536});
  // Repeats a value up to 255 in three bytes: 0x12 becomes 0x121212.
  for (int32_t k = 0; k < 65536; ++k) table->dataULong()[k] = uint32_t(k) * 0x10101u;
  GPtest::Array dst = GPtest::make(m.lut ? 'L' : 'S', {d, d});
  double ns = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t r = m.lut ? GPtest::evaluate(m.op, {table.get(), src.get()}, dst.get())
                            : GPtest::evaluate(m.op, {src.get()}, dst.get());
    if (r != 0) {
      state.SkipWithError("resize failed");
      break;
    }
    benchmark::DoNotOptimize(dst->data);
    ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  }
  // Four characters of the number are kept, so 0.25 reads "x0.25" and 4 reads "x4.00".
  state.SetLabel(std::string(m.op) + " x" + std::to_string(quarters / 4.0).substr(0, 4));
  if (state.iterations() > 0) state.counters["ns/px"] = ns / (double(state.iterations()) * d * d);
}

// The index lists must match the lengths of kMethods and kZoomQuarters.
BENCHMARK(resize)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3}})->Unit(benchmark::kMicrosecond);

}  // namespace
