// The one-pass display path without resampling: stored pixels through the display LUT with an offset.
#include <benchmark/benchmark.h>

#include "GPtestHarness.h"

namespace {

using GPtest::Array;

void lookupOffset(benchmark::State& state, char source, char lutType, char dest, int32_t lutLength) {
  const int32_t w = 1024, h = 1024;
  Array src = GPtest::make(source, {w, h});
  Array lut = GPtest::make(lutType, {lutLength});
  Array par = GPtest::make('l', {1}, {-100});
  Array dst = GPtest::make(dest, {w, h});
  for (auto _ : state) {
    int32_t r = GPtest::evaluate("lookupTableOffset", {src.get(), lut.get(), par.get()}, dst.get());
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}

void BM_LookupOffset_S_L_L(benchmark::State& s) { lookupOffset(s, 'S', 'L', 'L', 4096); }
void BM_LookupOffset_s_C_C(benchmark::State& s) { lookupOffset(s, 's', 'C', 'C', 4096); }
void BM_LookupOffset_C_L_L(benchmark::State& s) { lookupOffset(s, 'C', 'L', 'L', 256); }

void BM_LookupTable_S(benchmark::State& state) {
  Array src = GPtest::make('S', {1024, 1024});
  Array lut = GPtest::make('S', {65536});
  Array dst = GPtest::make('S', {1024, 1024});
  for (auto _ : state) benchmark::DoNotOptimize(GPtest::evaluate("lookupTable", {src.get(), lut.get()}, dst.get()));
  state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}

void BM_Convert_S_to_f(benchmark::State& state) {
  Array src = GPtest::make('S', {1024, 1024});
  Array dst = GPtest::make('f', {1024, 1024});
  for (auto _ : state) benchmark::DoNotOptimize(GPtest::evaluate("convert", {src.get()}, dst.get()));
  state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}

BENCHMARK(BM_LookupOffset_S_L_L);
BENCHMARK(BM_LookupOffset_s_C_C);
BENCHMARK(BM_LookupOffset_C_L_L);
BENCHMARK(BM_LookupTable_S);
BENCHMARK(BM_Convert_S_to_f);

}  // namespace
