// Loading a series through the background reader: frames/s against a plain read of the same files
// (native files, from the page cache) and against decoding the same JPEG lossless frames on one core,
// and the largest gap between two ticks of a 5 ms timer on the user-interface thread during the load.
// Each rate comes with the process's CPU microseconds per frame: on a shared machine the rates follow
// the other processes' load (the reader runs below normal priority), the CPU figures much less.
// The series is generated once into $TMPDIR/qnzv-bench-series (500 images of 512 x 512, 16 bits;
// QNZV_BENCH_IMAGES changes the count).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchCtSeries.h"
#include "BGNDpixelReader.h"
#include "IFcodecCallbacks.h"
#include "QnOriginalImage.h"
#include "QnzvSeries.h"
#include "QnzvTest.h"
#include "ZVimageItem.h"
#include "ZVpixelLoading.h"

namespace fs = std::filesystem;

namespace {

int imageCount() {
  const char* e = std::getenv("QNZV_BENCH_IMAGES");
  return e && std::atoi(e) > 0 ? std::atoi(e) : 500;
}

fs::path seriesDir(const std::string& kind) {
  return fs::temp_directory_path() / ("qnzv-bench-series-" + std::to_string(imageCount())) / kind;
}

// Generates the native series with pydicom and its JPEG lossless copy with dcmcjpeg.
bool ensureSeries() {
  const fs::path native = seriesDir("native"), jpeg = seriesDir("jpegll");
  if (fs::exists(jpeg / "done")) return true;
  fs::create_directories(native);
  fs::create_directories(jpeg);
  const std::string tmpl = qnzvtest::pydicomFile("CT_small.dcm").string();
  const std::string script = benchseries::ctSeriesScript(tmpl, imageCount(), native.string() + "/im%04d.dcm");
  const fs::path py = native / "make.py";
  std::ofstream(py) << script;
  int st = 0;
  qnzvtest::runCommand("/usr/bin/python3 '" + py.string() + "' 2>&1", &st);
  if (st != 0) return false;
  for (int i = 0; i < imageCount(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "im%04d.dcm", i);
    qnzvtest::runCommand("dcmcjpeg +e1 '" + (native / name).string() + "' '" + (jpeg / name).string() + "' 2>&1", &st);
    if (st != 0) return false;
  }
  std::ofstream(jpeg / "done") << "1";
  return true;
}

std::vector<std::string> files(const std::string& kind) { return qnzvtest::sortedFiles(seriesDir(kind), ".dcm"); }

// CPU seconds of the whole process (every thread): what a load costs apart from the machine's load.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

QApplication& app() {
  static int argc = 1;
  static char n[] = "bench";
  static char* argv[] = {n, nullptr};
  static QApplication* a = [] {
    IFstartCodecs();
    return new QApplication(argc, argv);
  }();
  return *a;
}

// The reference: every file read whole (native) or every frame decoded on this thread (JPEG).
// `cpuPerFrame` gets the CPU microseconds per frame.
double plainFramesPerSecond(const std::vector<std::string>& list, bool decode, double* cpuPerFrame) {
  QElapsedTimer t;
  t.start();
  const double c0 = processCpuSeconds();
  std::vector<char> buf(1 << 20);
  for (const auto& f : list) {
    if (decode) {
      ZVimageItem* it = ZVimageItem::Open(f);
      std::vector<uint8_t> px(512 * 512 * 2);
      it->ReadFrame(1, px.data(), static_cast<int64_t>(px.size()), true);
      it->Release();
    } else {
      std::ifstream in(f, std::ios::binary);
      while (in.read(buf.data(), static_cast<std::streamsize>(buf.size()))) {
      }
    }
  }
  *cpuPerFrame = (processCpuSeconds() - c0) * 1e6 / static_cast<double>(list.size());
  return list.size() / (t.nsecsElapsed() / 1e9);
}

// What keeping the frames costs besides reading them: every file read whole into a buffer of its
// own, all kept until the end (as a frame store keeps them), each allocated as the store does.
double freshFramesPerSecond(const std::vector<std::string>& list, double* cpuPerFrame) {
  std::vector<void*> kept;
  kept.reserve(list.size());
  QElapsedTimer t;
  t.start();
  const double c0 = processCpuSeconds();
  for (const auto& f : list) {
    std::ifstream in(f, std::ios::binary | std::ios::ate);
    const auto size = static_cast<size_t>(in.tellg());
    in.seekg(0);
    void* b = std::calloc(1, size);
    if (!b) break;
    kept.push_back(b);
    in.read(static_cast<char*>(b), static_cast<std::streamsize>(size));
  }
  const double fps = kept.size() / (t.nsecsElapsed() / 1e9);
  *cpuPerFrame = (processCpuSeconds() - c0) * 1e6 / static_cast<double>(std::max<size_t>(kept.size(), 1));
  for (void* b : kept) std::free(b);
  return fps;
}

void load(benchmark::State& state, const std::string& kind) {
  app();
  if (!ensureSeries()) {
    state.SkipWithError("cannot generate the series (python3-pydicom, dcmtk)");
    return;
  }
  const auto list = files(kind);
  for (auto _ : state) {
    state.PauseTiming();
    auto* image = qnzvtest::openSeries(list);
    if (!image) {
      state.ResumeTiming();
      state.SkipWithError("a file of the series does not open");
      break;
    }
    double plainCpu = 0, freshCpu = 0;
    const double plain = plainFramesPerSecond(list, kind != "native", &plainCpu);
    const double fresh = kind == "native" ? freshFramesPerSecond(list, &freshCpu) : 0;
    state.ResumeTiming();

    BGNDpixelReader reader;
    reader.Init();
    ZVpixelLoader loader(reader);
    loader.AddImage(image);
    int got = 0;
    // The load waits in an event loop that blocks between notices, as the application's does (a
    // polling processEvents loop would take the core from the reader).
    QEventLoop loop;
    loader.onFrame = [&](CQnOriginalImage*, int, int) {
      if (++got >= static_cast<int>(list.size())) loop.quit();
    };
    QElapsedTimer tick, total;
    qint64 last = 0, worst = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      const qint64 now = tick.elapsed();
      worst = std::max(worst, now - last);
      last = now;
    });
    tick.start();
    total.start();
    const double cpu0 = processCpuSeconds();
    timer.start();
    image->RequestPixels(reader);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (got < static_cast<int>(list.size())) loop.exec();
    if (got < static_cast<int>(list.size())) state.SkipWithError("the load did not finish in 120 s");
    const double fps = list.size() / (total.nsecsElapsed() / 1e9);
    const double cpu = (processCpuSeconds() - cpu0) * 1e6 / static_cast<double>(list.size());
    timer.stop();
    loader.RemoveImage(image);
    reader.Stop(std::chrono::milliseconds(5000));

    state.PauseTiming();
    image->Release();
    state.counters["frames_per_s"] = fps;
    state.counters["plain_frames_per_s"] = plain;
    state.counters["ratio"] = fps / plain;
    // CPU per frame (all threads): the comparison that a shared machine's load does not skew.
    state.counters["cpu_us_per_frame"] = cpu;
    state.counters["plain_cpu_us_per_frame"] = plainCpu;
    if (fresh > 0) {
      state.counters["fresh_frames_per_s"] = fresh;
      state.counters["ratio_to_fresh"] = fps / fresh;
      state.counters["fresh_cpu_us_per_frame"] = freshCpu;
    }
    state.counters["max_tick_gap_ms"] = static_cast<double>(worst);
    state.ResumeTiming();
  }
}

void BM_LoadNative(benchmark::State& s) { load(s, "native"); }
void BM_LoadJpegLossless(benchmark::State& s) { load(s, "jpegll"); }

}  // namespace

BENCHMARK(BM_LoadNative)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadJpegLossless)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- rendering ----
//
// A frame through the whole tile render (signal LUT, LUT_DISP, resampling, orientation) against the
// offset-LUT resize kernel alone on the same sizes, and against OpenCV's resize followed by a LUT when
// the bench was built with it. A window/level change that rebuilds a 65536-entry signal LUT is timed
// apart.
#include <chrono>
#include <cstring>

#include "GPobjectApi.h"
#include "GPresizeApi.h"
#include "GPresizeKernels.h"
#include "GPresizeLutOffset.h"
#include "QnzvFakeFrame.h"
#include "ZVirc.h"
#include "ZVwindowLevel.h"
#ifdef QNZV_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// A frame of generated 12-bit CT-like pixels held in memory.
struct MemoryFrame : qnzvtest::FakeFrame {
  MemoryFrame(int w, int h) {
    columns = w;
    rows = h;
    SetRange(0, 4095);
    pixels = GPtempObject(GP_KIND_IMAGE, "Frame");
    GPallocate(pixels, w, h, 0, 1, 'S');
    auto* p = static_cast<uint16_t*>(GPgetData(pixels));
    uint32_t r = 1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        r = r * 1664525u + 1013904223u;
        p[static_cast<int64_t>(y) * w + x] = static_cast<uint16_t>((x * 7 + y * 3) % 4000 + ((r >> 28) & 15));
      }
    pixelsLoaded = true;
  }
  ~MemoryFrame() override { GPfreeObject(pixels); }
};

void registerKernels() {
  static bool done = [] {
    GPstartKernels();
    return true;
  }();
  (void)done;
}

struct Tile {
  GPobject* dib;
  int w, h;
  Tile(int w_, int h_) : w(w_), h(h_) {
    dib = GPtempObject(GP_KIND_IMAGE, "DibImage");
    GPallocate(dib, w, h, 0, 1, 'L');
    std::memset(GPgetData(dib), 0, static_cast<size_t>(w) * h * 4);
  }
  ~Tile() { GPfreeObject(dib); }
};

CIrc* contextFor(MemoryFrame& f, int x0, int y0, int w, int h, int interp) {
  CIrc* c = CIrc::NewIrc(&f);
  c->CreateDisplayBlock();
  c->CreateGeometryBlock();
  c->InitWLBlock(nullptr);
  c->SetRect(QnRect(x0, y0, x0 + w, y0 + h));
  c->SetZoomMode(2);
  c->SetInterpolationRaw(interp);
  c->GetWindowLevel()->SetCenterWidth(1000, 2000);
  return c;
}

// Code of --interp 0..4.
const int kCodes[5] = {0, 1, 3, 4, 6};

void BM_RenderTile(benchmark::State& state) {
  registerKernels();
  const int code = kCodes[state.range(0)];
  const int sw = static_cast<int>(state.range(1)), sh = static_cast<int>(state.range(2));
  const int tw = static_cast<int>(state.range(3)), th = static_cast<int>(state.range(4));
  MemoryFrame f(sw, sh);
  Tile t(tw, th);
  CIrc* c = contextFor(f, 0, 0, tw, th, code);
  for (auto _ : state) {
    QnRect area(0, 0, tw, th);
    benchmark::DoNotOptimize(c->Render(t.dib, area, 0, 0, false, 0));
  }
  // The kernel alone: the composed LUT through the same resize.
  GPobject* lut = c->GetWLBlock()->localLut;
  const QnPoint z = c->GetZoomedSize();
  GPobject* ulc = GPtempObject(GP_KIND_PARAMETERS, "u");
  GPallocate(ulc, 2, 0, 0, 1, 'l');
  static_cast<int32_t*>(GPgetData(ulc))[0] = static_cast<int32_t*>(GPgetData(ulc))[1] = 0;
  GPobject* size = GPtempObject(GP_KIND_PARAMETERS, "s");
  GPallocate(size, 2, 0, 0, 1, 'l');
  static_cast<int32_t*>(GPgetData(size))[0] = z.x;
  static_cast<int32_t*>(GPgetData(size))[1] = z.y;
  Tile dst(std::min(tw, z.x), std::min(th, z.y));
  const auto k0 = std::chrono::steady_clock::now();
  const int reps = 20;
  int status = 0;
  for (int i = 0; i < reps; ++i) status |= GPreSizeLut(lut, f.pixels, dst.dib, ulc, nullptr, size, code, 0);
  if (status) state.SkipWithError("the kernel alone failed");
  const double kernelMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - k0).count() / reps;
  state.counters["kernel_ms"] = kernelMs;
#ifdef QNZV_BENCH_OPENCV
  if (code <= 1) {
    cv::Mat src(sh, sw, CV_16U, GPgetData(f.pixels)), out, lutted(dst.h, dst.w, CV_32S);
    const auto* l = static_cast<const uint32_t*>(GPgetData(lut));
    const auto o0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) {
      cv::resize(src, out, cv::Size(dst.w, dst.h), 0, 0, code == 0 ? cv::INTER_NEAREST : cv::INTER_LINEAR);
      for (int y = 0; y < dst.h; ++y) {
        const uint16_t* s = out.ptr<uint16_t>(y);
        int32_t* d = lutted.ptr<int32_t>(y);
        for (int x = 0; x < dst.w; ++x) d[x] = static_cast<int32_t>(l[std::min<int>(s[x], 4095)]);
      }
    }
    state.counters["opencv_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - o0).count() / reps;
  }
#endif
  GPfreeObject(ulc);
  GPfreeObject(size);
  c->Release();
}

void BM_RenderMosaic(benchmark::State& state) {
  registerKernels();
  std::vector<std::unique_ptr<MemoryFrame>> frames;
  Tile t(2560, 1440);
  std::vector<CIrc*> tiles;
  for (int i = 0; i < 16; ++i) {
    frames.push_back(std::make_unique<MemoryFrame>(512, 512));
    tiles.push_back(contextFor(*frames.back(), (i % 4) * 640, (i / 4) * 360, 640, 360, 1));
  }
  for (auto _ : state)
    for (CIrc* c : tiles) {
      QnRect area = c->GetRect();
      benchmark::DoNotOptimize(c->Render(t.dib, area, 0, 0, false, 0));
    }
  for (CIrc* c : tiles) c->Release();
}

void BM_WindowLevelChange(benchmark::State& state) {
  registerKernels();
  MemoryFrame f(512, 512);
  CIrc* c = contextFor(f, 0, 0, 1024, 1024, 1);
  auto* block = new ZVircExtraParamWL();  // 4097 asked: a 65536-entry signal LUT
  c->SetWLBlock(block);
  c->InitWLBlock(block);
  block->Release();
  float centre = 1000;
  for (auto _ : state) {
    c->GetWindowLevel()->SetCenter(centre += 1);
    benchmark::DoNotOptimize(c->UpdateSignalLut());
  }
  state.counters["lut_entries"] = c->GetWLBlock()->signal->GetLength();
  c->Release();
}

// The whole cost of a window/level change before the next paint: the signal LUT and "localLut" (the
// palette through it), beside one 1024 x 1024 nearest-neighbour tile render of the same frame.
void BM_WindowLevelChangeWithLocalLut(benchmark::State& state) {
  registerKernels();
  MemoryFrame f(512, 512);
  CIrc* c = contextFor(f, 0, 0, 1024, 1024, 0);
  auto* block = new ZVircExtraParamWL();  // 4097 asked: a 65536-entry signal LUT
  c->SetWLBlock(block);
  c->InitWLBlock(block);
  block->Release();
  Tile t(1024, 1024);
  QnRect area(0, 0, 1024, 1024);
  c->Render(t.dib, area, 0, 0, false, 0);
  const auto r0 = std::chrono::steady_clock::now();
  const int reps = 20;
  for (int i = 0; i < reps; ++i) {
    QnRect a(0, 0, 1024, 1024);
    benchmark::DoNotOptimize(c->Render(t.dib, a, 0, 0, false, 0));
  }
  const double tileUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - r0).count() / reps;
  // Argument: the window's width (2000 a CT window; 70000 a ramp over the whole table).
  const float width = static_cast<float>(state.range(0));
  c->GetWindowLevel()->SetCenterWidth(1000, width);
  float centre = 1000;
  int64_t changes = 0;
  const auto c0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    c->GetWindowLevel()->SetCenter(centre += 1);
    benchmark::DoNotOptimize(c->UpdateSignalLut());
    benchmark::DoNotOptimize(c->UpdateLocalLut());
    ++changes;
  }
  const double changeUs =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - c0).count() / std::max<int64_t>(changes, 1);
  state.counters["lut_entries"] = c->GetWLBlock()->signal->GetLength();
  state.counters["tile_render_us"] = tileUs;
  state.counters["change_over_tile"] = changeUs / tileUs;  // goal < 0.1
  c->Release();
}

}  // namespace

// interp, source w, h, tile w, h
BENCHMARK(BM_RenderTile)
    ->Args({0, 512, 512, 1024, 1024})
    ->Args({1, 512, 512, 1024, 1024})
    ->Args({2, 512, 512, 1024, 1024})
    ->Args({3, 512, 512, 1024, 1024})
    ->Args({4, 512, 512, 1024, 1024})
    ->Args({0, 4096, 5120, 1000, 1250})
    ->Args({1, 4096, 5120, 1000, 1250})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMosaic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowLevelChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowLevelChangeWithLocalLut)->Arg(2000)->Arg(70000)->Unit(benchmark::kMicrosecond);
