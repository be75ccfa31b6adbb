// Pixel codec throughput: MB/s of decoded (or encoded) pixels for each codec on a 512x512 16-bit CT-like
// frame and a 640x480 RGB frame. The frames are synthetic (smooth anatomy-like shapes with noise), so
// the figures compare codecs rather than predict a given study.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "IFcodecBuffer.h"
#include "IFcodecCallbacks.h"
#include "IFimageInfo.h"
#include "IFjpegDriver.h"
#include "IFrle.h"
#include "OB.h"

namespace {

// Measures pixel codecs and then file import, both on synthetic frames. For the codecs, compress
// turns a Frame into coded bytes through an IFcodecBuffer; decodeBench does that once and times
// the decoding, while encodeBench times compress itself. For import, ImportFixture writes raw
// frames to temporary files, ImageRecords supplies the description those files lack, and the
// import functions are timed beside plainRead on the same files. A Frame carries its pixels
// together with the layout values that describe copies into a codec image.
struct Frame {
  int32_t w, h, samples, bits, stored, photometric;
  std::vector<uint8_t> pixels;
};

// The generator starts from a fixed seed, so every run codes the same pixels and the compression
// ratios stay comparable.
Frame ctFrame() {
  Frame f{512, 512, 1, 16, 12, IF_PHOTO_MONOCHROME2, {}};
  f.pixels.resize(512 * 512 * 2);
  uint32_t r = 1;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      // An ellipse with half-axes of 200 and 170 pixels forms the textured body, between 980 and
      // 1100, on a background of 24; a smaller ellipse inside it is set to a flat 1800.
      double dx = (x - 256) / 200.0, dy = (y - 256) / 170.0;
      double body = dx * dx + dy * dy < 1 ? 1040 + 60 * std::sin(x / 9.0) * std::cos(y / 13.0) : 24;
      double bx = (x - 300) / 40.0, by = (y - 220) / 30.0;
      if (bx * bx + by * by < 1) body = 1800;
      // Unsigned arithmetic wraps by definition, which this generator relies on. The noise is
      // taken from high bits because the low bits of such a generator repeat after short periods.
      r = r * 1664525u + 1013904223u;
      // Four bits give 0 to 15, and subtracting 8 makes the noise -8 to 7.
      int v = static_cast<int>(body) + static_cast<int>((r >> 27) & 15) - 8;
      // The clamp holds values to the 12 stored bits. With the present constants they already lie
      // between 16 and 1807, so it matters only if the shapes or the noise change.
      if (v < 0) v = 0;
      if (v > 4095) v = 4095;
      // The low byte goes first, as describe declares: 1040 is 0x0410 and is stored as 0x10, 0x04.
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
      // Blue is a checkerboard of 40-pixel squares, which gives the codecs hard edges beside the
      // smooth gradients. At x 45, y 10 the sum is 1 + 0, odd, so the value is 200.
      p[2] = static_cast<uint8_t>(((x / 40 + y / 40) & 1) ? 200 : 40 + n);
    }
  return f;
}

// Used for the source of both directions, so a decoder is told the same geometry as the encoder
// was. Memory and quality are set separately by the callers.
void describe(IFcodecImage* s, const Frame& f) {
  s->width = f.w;
  s->height = f.h;
  s->byteOrder = IF_LITTLE_ENDIAN;
  s->samplesPerPixel = f.samples;
  s->bitsAllocated = f.bits;
  s->bitsStored = f.stored;
  // Bits are counted from zero, so 12 stored bits end at bit 11.
  s->highBit = f.stored - 1;
  s->photometric = f.photometric;
  // Zero means the samples of a pixel lie together, the way rgbFrame writes them.
  s->planarConfiguration = 0;
}

enum Codec { RLE, JPEG_LOSSY, JPEG_LOSSLESS, JLS };

// Zero means success. The -1 after the switch is reached only by a value outside the enumeration.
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

// Returns a copy of the coded bytes, or an empty vector when the encoder fails; both callers test
// for empty instead of a status.
std::vector<uint8_t> compress(Codec c, Frame& f) {
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  describe(&b.source, f);
  IFsetCodecMemory(&b.source, f.pixels.data(), static_cast<int64_t>(f.pixels.size()), 0);
  // The destination starts without memory; after encoding, its data and position give the coded
  // bytes and their count.
  IFsetCodecMemory(&b.destination, nullptr, 0, 0);
  b.destination.byteOrder = IF_LITTLE_ENDIAN;
  // Set for every codec, so the caller needs no case for the lossy one.
  b.destination.quality = 90;
  std::vector<uint8_t> out;
  // The copy has to be made before IFfreeCodecBuffer ends the use of the destination.
  if (encodeWith(c, &b) == 0) out.assign(b.destination.data, b.destination.data + b.destination.position);
  // The source memory belongs to the frame's vector, so it is reset before the buffer is freed.
  // The destination was not supplied from here and is left to IFfreeCodecBuffer.
  IFresetCodecIO(&b.source);
  IFfreeCodecBuffer(&b);
  return out;
}

void decodeBench(benchmark::State& state, Codec c, Frame f) {
  // Encoding happens once, outside the timed loop; each iteration then decodes the same bytes.
  std::vector<uint8_t> coded = compress(c, f);
  if (coded.empty()) {
    state.SkipWithError("encoding failed");
    return;
  }
  std::vector<uint8_t> out(f.pixels.size());
  for (auto _ : state) {
    // A new buffer per iteration starts each decode from the beginning of the coded data. Its
    // set-up and release are part of the measured time.
    IFcodecBuffer b;
    IFinitCodecBuffer(&b);
    describe(&b.source, f);
    // describe has just set RGB, but the lossy coder's colour output is declared here as
    // YBR_FULL_422, so the source description must be changed before decoding. Single-sample
    // frames keep theirs.
    if (c == JPEG_LOSSY && f.samples == 3) b.source.photometric = IF_PHOTO_YBR_FULL_422;
    IFsetCodecMemory(&b.source, coded.data(), static_cast<int64_t>(coded.size()), 0);
    IFsetCodecMemory(&b.destination, out.data(), static_cast<int64_t>(out.size()), 0);
    if (decodeWith(c, &b) != 0) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(out.data());
    // Both memories are owned by vectors here, so both sides are reset before the buffer is freed;
    // out is used again in the next iteration.
    IFresetCodecIO(&b.source);
    IFresetCodecIO(&b.destination);
    IFfreeCodecBuffer(&b);
  }
  // Counts uncompressed bytes, 524,288 for the CT frame, so rates compare between codecs however
  // small their output is.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.pixels.size()));
  // Uncompressed size over coded size: 2 means the coded data takes half the space.
  state.counters["ratio"] = static_cast<double>(f.pixels.size()) / static_cast<double>(coded.size());
}

// The time covers all of compress, including the buffer set-up and the copy of the result.
void encodeBench(benchmark::State& state, Codec c, Frame f) {
  for (auto _ : state) {
    std::vector<uint8_t> coded = compress(c, f);
    if (coded.empty()) state.SkipWithError("encoding failed");
    benchmark::DoNotOptimize(coded.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.pixels.size()));
}

// Built on first use and then shared. The benchmarks take their Frame by value, so each call works
// on its own copy and the shared one stays unchanged.
const Frame& ct() {
  static Frame f = ctFrame();
  return f;
}
const Frame& rgb() {
  static Frame f = rgbFrame();
  return f;
}

}  // namespace

// The second macro argument becomes the suffix of the benchmark's name; the rest are passed to the
// function after the state.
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

// ============================================================================================
// Frame import: IFreadMultiFrames over files in the page cache, beside a plain read() of the same
// bytes. A 512x512 16-bit series (one file per image, opened, read and closed per image as the
// viewer does for single-frame images) and a 640x480 RGB cine (one file, frame after frame).
// The files are raw pixels described by hand-made image records, so the figures show the import
// path itself (seek, read, colour reordering, masking, extrema), not header parsing.
// ============================================================================================




namespace {

// Owns the temporary files of the import benchmarks: the constructor writes them and the
// destructor removes the folder. The files differ in name only, since each series image holds the
// same CT frame and the cine repeats one RGB frame.
struct ImportFixture {
  std::filesystem::path dir;
  std::vector<std::string> series;  // 512x512x16, one frame each
  std::string cine;                 // 640x480 RGB, kCineFrames frames
  static constexpr int kSeriesImages = 32;
  static constexpr int kCineFrames = 60;

  ImportFixture() {
    // The process id keeps two runs at the same time out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("qnzv-import-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    Frame ct = ctFrame();
    for (int i = 0; i < kSeriesImages; ++i) {
      std::string p = (dir / ("ct" + std::to_string(i) + ".raw")).string();
      write(p, ct.pixels, 1);
      series.push_back(p);
    }
    cine = (dir / "cine.raw").string();
    write(cine, rgbFrame().pixels, kCineFrames);
  }
  ~ImportFixture() {
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  static void write(const std::string& p, const std::vector<uint8_t>& frame, int times) {
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) std::abort();
    for (int i = 0; i < times; ++i) std::fwrite(frame.data(), 1, frame.size(), f);
    std::fclose(f);
  }
};

// Each import benchmark goes through here first, which starts the codecs before any IF import
// call. The files are written at the first call and removed when the program ends.
ImportFixture& importFixture() {
  IFstartCodecs();
  static ImportFixture f;
  return f;
}

// The database records that describe one raw file layout. The constructor links patient, study,
// series and image, then ties the import information to the image; the values must agree with what
// ImportFixture wrote, because the files carry no header to check against.
struct ImageRecords {
  _patientOB* patient = DBcreatePatient();
  _studyOB* study = DBcreateStudy();
  _seriesOB* series = DBcreateSeries();
  _imageOB* image = DBcreateImage();
  _importInfoOB* info = DBcreateImportInfo();
  ImageRecords(int rows, int columns, int bits, int stored, int samples, const char* photometric, int frames) {
    OBcreateLink(2, patient, study);
    OBcreateLink(3, study, series);
    OBcreateLink(5, series, image);
    OBcreateLink(14, info, image);
    // The arguments are tag and value pairs closed by a 0. They are variadic, so the compiler does
    // not check that a value has the type its tag expects.
    OBimportInfoVaSet(info, 0x13000, "DICOM", 0x13001, "LITTLE_ENDIAN", 0x13003, "1.2.840.10008.1.2.1", 0);
    OBimageVaSet(image, 0xE02E, rows, 0xE02F, columns, 0xB008, bits, 0xE030, stored, 0xE036, stored - 1, 0xE02C,
                 samples, 0xE02D, photometric, 0xE02A, frames, 0x1806, 0, 0x1807, 1 << 30, 0);
  }
  ~ImageRecords() { OBobjectFree(patient); }
};

// The baseline: opens the file, reads up to the given number of bytes and closes it. The buffer
// may be smaller than the file, as each read overwrites the one before.
void plainRead(const std::string& path, std::vector<uint8_t>& buf, int64_t bytes) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) std::abort();
  int64_t done = 0;
  while (done < bytes) {
    // A read may return less than asked, so progress follows n. For the cine, 55,296,000 bytes
    // pass through a 921,600-byte buffer in at least 60 reads.
    ssize_t n = ::read(fd, buf.data(), static_cast<size_t>(std::min<int64_t>(bytes - done, static_cast<int64_t>(buf.size()))));
    if (n <= 0) break;
    done += n;
  }
  ::close(fd);
}

void importSeries(benchmark::State& state) {
  auto& fx = importFixture();
  ImageRecords rec(512, 512, 16, 12, 1, "MONOCHROME2", 1);
  std::vector<uint8_t> buf(512 * 512 * 2);
  for (auto _ : state) {
    for (const auto& p : fx.series) {
      // One set of records serves all 32 files, which share a layout; only the path changes.
      IMAGEINFO* info = IFInitIMAGEINFO(rec.image, p.c_str());
      // Frames are numbered from 1, so a single-frame file is read with 1.
      if (!info || IFreadMultiFrames(info, 1, buf.data(), 0) != 0) state.SkipWithError("read failed");
      IFfreeIMAGEINFO(info);
    }
    benchmark::DoNotOptimize(buf.data());
  }
  int64_t frames = state.iterations() * ImportFixture::kSeriesImages;
  state.SetBytesProcessed(frames * 512 * 512 * 2);
  // With kIsRate the library divides the frame count by the benchmark's time.
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void plainReadSeries(benchmark::State& state) {
  auto& fx = importFixture();
  std::vector<uint8_t> buf(512 * 512 * 2);
  for (auto _ : state) {
    // Opens and closes each file too, so the baseline bears the same per-file cost as
    // importSeries.
    for (const auto& p : fx.series) plainRead(p, buf, static_cast<int64_t>(buf.size()));
    benchmark::DoNotOptimize(buf.data());
  }
  int64_t frames = state.iterations() * ImportFixture::kSeriesImages;
  state.SetBytesProcessed(frames * 512 * 512 * 2);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void importCine(benchmark::State& state) {
  auto& fx = importFixture();
  ImageRecords rec(480, 640, 8, 8, 3, "RGB", ImportFixture::kCineFrames);
  // Made once before the loop, unlike in importSeries: a cine is one file, and its frames are read
  // through the same record.
  IMAGEINFO* info = IFInitIMAGEINFO(rec.image, fx.cine.c_str());
  if (!info) {
    state.SkipWithError("no import record");
    return;
  }
  // The library states the size it delivers, which need not be taken as equal to the size stored
  // in the file.
  std::vector<uint8_t> buf(static_cast<size_t>(IFdeliveredFrameSize(info)));
  for (auto _ : state) {
    for (int n = 1; n <= ImportFixture::kCineFrames; ++n)
      if (IFreadMultiFrames(info, n, buf.data(), 0) != 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(buf.data());
  }
  IFfreeIMAGEINFO(info);
  int64_t frames = state.iterations() * ImportFixture::kCineFrames;
  state.SetBytesProcessed(frames * 640 * 480 * 3);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void plainReadCine(benchmark::State& state) {
  auto& fx = importFixture();
  std::vector<uint8_t> buf(640 * 480 * 3);
  for (auto _ : state) {
    // The 64-bit first factor makes the whole product 64-bit. The file is opened once for all 60
    // frames.
    plainRead(fx.cine, buf, int64_t{640} * 480 * 3 * ImportFixture::kCineFrames);
    benchmark::DoNotOptimize(buf.data());
  }
  int64_t frames = state.iterations() * ImportFixture::kCineFrames;
  state.SetBytesProcessed(frames * 640 * 480 * 3);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// Import against the plain read of the same files, alternating in every iteration: the counter
// "ratio" is the import's frames/s over the plain read's (1 would be as fast as reading).
template <typename Import, typename Plain>
void againstPlainRead(benchmark::State& state, int frames, Import import, Plain plain) {
  using Clock = std::chrono::steady_clock;
  // The two sums are kept apart from the library's own time, which covers both halves of an
  // iteration.
  double importSeconds = 0, plainSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (!import()) state.SkipWithError("read failed");
    auto t1 = Clock::now();
    // Running straight after the import lets slow changes in machine load fall on both sides
    // alike.
    plain();
    auto t2 = Clock::now();
    importSeconds += std::chrono::duration<double>(t1 - t0).count();
    plainSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  double n = static_cast<double>(state.iterations()) * frames;
  state.counters["import_frames/s"] = importSeconds > 0 ? n / importSeconds : 0;
  state.counters["plain_frames/s"] = plainSeconds > 0 ? n / plainSeconds : 0;
  // The frame count cancels out of the two rates, leaving plain time over import time: 10 ms
  // against 20 ms gives 0.5.
  state.counters["ratio"] = importSeconds > 0 ? plainSeconds / importSeconds : 0;
}

void seriesAgainstPlainRead(benchmark::State& state) {
  auto& fx = importFixture();
  ImageRecords rec(512, 512, 16, 12, 1, "MONOCHROME2", 1);
  // Each side has its own buffer of the same size, so neither finds its memory warmed by the
  // other.
  std::vector<uint8_t> buf(512 * 512 * 2), plainBuf(buf.size());
  againstPlainRead(
      state, ImportFixture::kSeriesImages,
      [&] {
        bool ok = true;
        for (const auto& p : fx.series) {
          IMAGEINFO* info = IFInitIMAGEINFO(rec.image, p.c_str());
          // After a failure the && skips the remaining reads, but the loop still frees each
          // record.
          ok = ok && info && IFreadMultiFrames(info, 1, buf.data(), 0) == 0;
          IFfreeIMAGEINFO(info);
        }
        benchmark::DoNotOptimize(buf.data());
        return ok;
      },
      [&] {
        for (const auto& p : fx.series) plainRead(p, plainBuf, static_cast<int64_t>(plainBuf.size()));
        benchmark::DoNotOptimize(plainBuf.data());
      });
}

void cineAgainstPlainRead(benchmark::State& state) {
  auto& fx = importFixture();
  ImageRecords rec(480, 640, 8, 8, 3, "RGB", ImportFixture::kCineFrames);
  IMAGEINFO* info = IFInitIMAGEINFO(rec.image, fx.cine.c_str());
  if (!info) {
    state.SkipWithError("no import record");
    return;
  }
  std::vector<uint8_t> buf(static_cast<size_t>(IFdeliveredFrameSize(info))), plainBuf(640 * 480 * 3);
  againstPlainRead(
      state, ImportFixture::kCineFrames,
      [&] {
        bool ok = true;
        // The first failed frame stops further reads, and the false result makes againstPlainRead
        // report the error.
        for (int n = 1; n <= ImportFixture::kCineFrames; ++n) ok = ok && IFreadMultiFrames(info, n, buf.data(), 0) == 0;
        benchmark::DoNotOptimize(buf.data());
        return ok;
      },
      [&] {
        plainRead(fx.cine, plainBuf, int64_t{640} * 480 * 3 * ImportFixture::kCineFrames);
        benchmark::DoNotOptimize(plainBuf.data());
      });
  // The import lambda uses info by reference, so it is freed only after againstPlainRead has
  // returned.
  IFfreeIMAGEINFO(info);
}

}  // namespace

// The paired comparisons are registered ahead of the separate import and read benchmarks.
BENCHMARK(seriesAgainstPlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(cineAgainstPlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(importSeries)->Unit(benchmark::kMillisecond);
BENCHMARK(plainReadSeries)->Unit(benchmark::kMillisecond);
BENCHMARK(importCine)->Unit(benchmark::kMillisecond);
BENCHMARK(plainReadCine)->Unit(benchmark::kMillisecond);
