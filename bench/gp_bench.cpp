// The one-pass display path without resampling: stored pixels through the display LUT with an offset.
#include <benchmark/benchmark.h>

#include "GPtestHarness.h"

namespace {

using GPtest::Array;

// Times single GP operations, called by name through GPtest::evaluate on arrays made before the
// loop, so that allocation stays out of the figures. An operation receives its sources as a list,
// with numeric parameters packed in an 'l' array after the pixel data, and writes to the
// destination. lookupOffset and subBLI are shared bodies; thin wrappers fix their array types,
// because a plain BENCHMARK registers a function that takes only the state.
void lookupOffset(benchmark::State& state, char source, char lutType, char dest, int32_t lutLength) {
  const int32_t w = 1024, h = 1024;
  Array src = GPtest::make(source, {w, h});
  Array lut = GPtest::make(lutType, {lutLength});
  // The offset travels as a one-element array, here -100.
  Array par = GPtest::make('l', {1}, {-100});
  Array dst = GPtest::make(dest, {w, h});
  for (auto _ : state) {
    int32_t r = GPtest::evaluate("lookupTableOffset", {src.get(), lut.get(), par.get()}, dst.get());
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}

// The suffix letters give the source, table and destination types in that order.
void BM_LookupOffset_S_L_L(benchmark::State& s) { lookupOffset(s, 'S', 'L', 'L', 4096); }
void BM_LookupOffset_s_C_C(benchmark::State& s) { lookupOffset(s, 's', 'C', 'C', 4096); }
void BM_LookupOffset_C_L_L(benchmark::State& s) { lookupOffset(s, 'C', 'L', 'L', 256); }

void BM_LookupTable_S(benchmark::State& state) {
  Array src = GPtest::make('S', {1024, 1024});
  // One entry for each 16-bit value, so any stored pixel can index the table without an offset.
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

// The window resizes of a frame drawn into a tile: nearest neighbour, and area averaging when shrinking.
void BM_FrameNN_S_512_to_1024(benchmark::State& state) {
  Array src = GPtest::make('S', {512, 512});
  Array par = GPtest::make('l', {8}, {100, 50, 0, 0, 1, 2048, 2048, 0});
  Array dst = GPtest::make('S', {1024, 1024});
  for (auto _ : state) benchmark::DoNotOptimize(GPtest::evaluate("reSizeFrameNN", {src.get(), par.get()}, dst.get()));
  // Counts destination pixels, four for each source pixel at this size.
  state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}

void subBLI(benchmark::State& state, char type) {
  Array src = GPtest::make(type, {2048, 2048});
  Array par = GPtest::make('l', {8}, {0, 0, 0, 0, 1, 768, 768, 0});
  Array dst = GPtest::make(type, {768, 768});
  for (auto _ : state) benchmark::DoNotOptimize(GPtest::evaluate("reSizeSubBLI", {src.get(), par.get()}, dst.get()));
  // Counts source pixels, 4,194,304 per call against 589,824 written, so this rate does not
  // compare directly with that of the nearest neighbour resize.
  state.SetItemsProcessed(state.iterations() * 2048 * 2048);
}
void BM_SubBLI_C_2048_to_768(benchmark::State& s) { subBLI(s, 'C'); }
void BM_SubBLI_L_2048_to_768(benchmark::State& s) { subBLI(s, 'L'); }

void BM_Moments3_S(benchmark::State& state) {
  Array src = GPtest::make('S', {1024, 1024});
  Array dst = GPtest::make('d', {3});
  for (auto _ : state) benchmark::DoNotOptimize(GPtest::evaluate("moments", {src.get()}, dst.get()));
  state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}

void BM_Extrema_s(benchmark::State& state) {
  Array src = GPtest::make('s', {1024, 1024});
  // The result goes into a record from GPnewExtremaRecord instead of a plain array from make.
  GPtest::Array rec(GPnewExtremaRecord(2));
  // The second source is passed as an explicit null, which keeps its place in the list.
  for (auto _ : state) benchmark::DoNotOptimize(GPtest::evaluate("extrema", {src.get(), nullptr}, rec.get()));
  state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}

BENCHMARK(BM_FrameNN_S_512_to_1024);
BENCHMARK(BM_SubBLI_C_2048_to_768);
BENCHMARK(BM_SubBLI_L_2048_to_768);
BENCHMARK(BM_Moments3_S);
BENCHMARK(BM_Extrema_s);
BENCHMARK(BM_LookupOffset_S_L_L);
BENCHMARK(BM_LookupOffset_s_C_C);
BENCHMARK(BM_LookupOffset_C_L_L);
BENCHMARK(BM_LookupTable_S);
BENCHMARK(BM_Convert_S_to_f);

}  // namespace
