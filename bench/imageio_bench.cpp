// Pixel codec throughput: MB/s of decoded (or encoded) pixels for each codec on a 512x512 16-bit CT-like
// frame and a 640x480 RGB frame. The frames are synthetic (smooth anatomy-like shapes with noise), so
// the figures compare codecs rather than predict a given study.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "IFcodecBuffer.h"
#include "IFjpegDriver.h"
#include "IFrle.h"

namespace {

struct Frame {
  int32_t w, h, samples, bits, stored, photometric;
  std::vector<uint8_t> pixels;
};

Frame ctFrame() {
  Frame f{512, 512, 1, 16, 12, IF_PHOTO_MONOCHROME2, {}};
  f.pixels.resize(512 * 512 * 2);
  uint32_t r = 1;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      double dx = (x - 256) / 200.0, dy = (y - 256) / 170.0;
      double body = dx * dx + dy * dy < 1 ? 1040 + 60 * std::sin(x / 9.0) * std::cos(y / 13.0) : 24;
      double bx = (x - 300) / 40.0, by = (y - 220) / 30.0;
      if (bx * bx + by * by < 1) body = 1800;
      r = r * 1664525u + 1013904223u;
      int v = static_cast<int>(body) + static_cast<int>((r >> 27) & 15) - 8;
      if (v < 0) v = 0;
      if (v > 4095) v = 4095;
      f.pixels[2 * (y * 512 + x)] = static_cast<uint8_t>(v);
      f.pixels[2 * (y * 512 + x) + 1] = static_cast<uint8_t>(v >> 8);
    }
  return f;
}

Frame rgbFrame() {
  Frame f{640, 480, 3, 8, 8, IF_PHOTO_RGB, {}};
  f.pixels.resize(640 * 480 * 3);
  uint32_t r = 7;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      r = r * 1664525u + 1013904223u;
      int n = static_cast<int>((r >> 29) & 3);
      uint8_t* p = &f.pixels[3 * (y * 640 + x)];
      p[0] = static_cast<uint8_t>((x * 255) / 639 + n);
      p[1] = static_cast<uint8_t>((y * 255) / 479);
      p[2] = static_cast<uint8_t>(((x / 40 + y / 40) & 1) ? 200 : 40 + n);
    }
  return f;
}

void describe(IFcodecImage* s, const Frame& f) {
  s->width = f.w;
  s->height = f.h;
  s->byteOrder = IF_LITTLE_ENDIAN;
  s->samplesPerPixel = f.samples;
  s->bitsAllocated = f.bits;
  s->bitsStored = f.stored;
  s->highBit = f.stored - 1;
  s->photometric = f.photometric;
  s->planarConfiguration = 0;
}

enum Codec { RLE, JPEG_LOSSY, JPEG_LOSSLESS, JLS };

int32_t encodeWith(Codec c, IFcodecBuffer* b) {
  switch (c) {
    case RLE: return IFencodeRle(b);
    case JPEG_LOSSY: return IFencodeJpeg(b);
    case JPEG_LOSSLESS: return IFencodeJpegLossless(b);
    case JLS: return IFencodeJls(b, 0);
  }
  return -1;
}

int32_t decodeWith(Codec c, IFcodecBuffer* b) {
  switch (c) {
    case RLE: return IFdecodeRle(b);
    case JPEG_LOSSY: return IFdecodeJpeg(b);
    case JPEG_LOSSLESS: return IFdecodeJpegLossless(b);
    case JLS: return IFdecodeJls(b);
  }
  return -1;
}

std::vector<uint8_t> compress(Codec c, Frame& f) {
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  describe(&b.source, f);
  IFsetCodecMemory(&b.source, f.pixels.data(), static_cast<int64_t>(f.pixels.size()), 0);
  IFsetCodecMemory(&b.destination, nullptr, 0, 0);
  b.destination.byteOrder = IF_LITTLE_ENDIAN;
  b.destination.quality = 90;
  std::vector<uint8_t> out;
  if (encodeWith(c, &b) == 0) out.assign(b.destination.data, b.destination.data + b.destination.position);
  IFresetCodecIO(&b.source);
  IFfreeCodecBuffer(&b);
  return out;
}

void decodeBench(benchmark::State& state, Codec c, Frame f) {
  std::vector<uint8_t> coded = compress(c, f);
  if (coded.empty()) {
    state.SkipWithError("encoding failed");
    return;
  }
  std::vector<uint8_t> out(f.pixels.size());
  for (auto _ : state) {
    IFcodecBuffer b;
    IFinitCodecBuffer(&b);
    describe(&b.source, f);
    if (c == JPEG_LOSSY && f.samples == 3) b.source.photometric = IF_PHOTO_YBR_FULL_422;
    IFsetCodecMemory(&b.source, coded.data(), static_cast<int64_t>(coded.size()), 0);
    IFsetCodecMemory(&b.destination, out.data(), static_cast<int64_t>(out.size()), 0);
    if (decodeWith(c, &b) != 0) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(out.data());
    IFresetCodecIO(&b.source);
    IFresetCodecIO(&b.destination);
    IFfreeCodecBuffer(&b);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.pixels.size()));
  state.counters["ratio"] = static_cast<double>(f.pixels.size()) / static_cast<double>(coded.size());
}

void encodeBench(benchmark::State& state, Codec c, Frame f) {
  for (auto _ : state) {
    std::vector<uint8_t> coded = compress(c, f);
    if (coded.empty()) state.SkipWithError("encoding failed");
    benchmark::DoNotOptimize(coded.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.pixels.size()));
}

const Frame& ct() {
  static Frame f = ctFrame();
  return f;
}
const Frame& rgb() {
  static Frame f = rgbFrame();
  return f;
}

}  // namespace

BENCHMARK_CAPTURE(decodeBench, rle_ct16, RLE, ct())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeBench, jpeg12_lossy_ct16, JPEG_LOSSY, ct())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeBench, jpeg_lossless_ct16, JPEG_LOSSLESS, ct())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeBench, jpegls_ct16, JLS, ct())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeBench, rle_rgb, RLE, rgb())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeBench, jpeg8_lossy_rgb, JPEG_LOSSY, rgb())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeBench, jpeg_lossless_rgb, JPEG_LOSSLESS, rgb())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeBench, jpegls_rgb, JLS, rgb())->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(encodeBench, rle_ct16, RLE, ct())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeBench, jpeg12_lossy_ct16, JPEG_LOSSY, ct())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeBench, jpeg_lossless_ct16, JPEG_LOSSLESS, ct())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeBench, rle_rgb, RLE, rgb())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeBench, jpeg8_lossy_rgb, JPEG_LOSSY, rgb())->Unit(benchmark::kMillisecond);
