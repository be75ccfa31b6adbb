// Loading a series through the background reader: frames/s against a plain read of the same files
// (native files, from the page cache) and against decoding the same JPEG lossless frames on one core,
// and the largest gap between two ticks of a 5 ms timer on the user-interface thread during the load.
// The series is generated once into $TMPDIR/qnzv-bench-series (500 images of 512 x 512, 16 bits;
// QNZV_BENCH_IMAGES changes the count).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BGNDpixelReader.h"
#include "IFcodecCallbacks.h"
#include "QnOriginalImage.h"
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
  const std::string script =
      "import numpy as np, pydicom, sys\n"
      "ds = pydicom.dcmread('" + tmpl + "')\n"
      "n = " + std::to_string(imageCount()) + "\n"
      "y, x = np.mgrid[0:512, 0:512]\n"
      "rng = np.random.default_rng(1)\n"
      "for i in range(n):\n"
      "    body = np.where(((x-256)/200.0)**2 + ((y-256)/170.0)**2 < 1, 1040 + 60*np.sin(x/9.0 + i/7.0)*np.cos(y/13.0), 24)\n"
      "    a = (body + rng.integers(-8, 8, size=body.shape)).clip(0, 4095).astype(np.uint16)\n"
      "    ds.Rows = 512; ds.Columns = 512; ds.BitsAllocated = 16; ds.BitsStored = 12; ds.HighBit = 11\n"
      "    ds.PixelRepresentation = 0\n"
      "    ds.InstanceNumber = i + 1\n"
      "    ds.ImagePositionPatient = [0, 0, float(i)]\n"
      "    ds.SOPInstanceUID = '1.2.826.0.1.3680043.8.498.%d' % (i + 1)\n"
      "    ds.PixelData = a.tobytes()\n"
      "    ds.save_as('" + native.string() + "/im%04d.dcm' % i)\n";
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

std::vector<std::string> files(const std::string& kind) {
  std::vector<std::string> v;
  for (auto& e : fs::directory_iterator(seriesDir(kind)))
    if (e.path().extension() == ".dcm") v.push_back(e.path().string());
  std::sort(v.begin(), v.end());
  return v;
}

QApplication& app() {
  static int argc = 1;
  static char n[] = "bench";
  static char* argv[] = {n, nullptr};
  static QApplication* a = [] {
    IFinstallCodecCallbacks();
    return new QApplication(argc, argv);
  }();
  return *a;
}

// The reference: every file read whole (native) or every frame decoded on this thread (JPEG).
double plainFramesPerSecond(const std::vector<std::string>& list, bool decode) {
  QElapsedTimer t;
  t.start();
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
  return list.size() / (t.nsecsElapsed() / 1e9);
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
    std::vector<ZVimageItem*> items;
    for (const auto& f : list) items.push_back(ZVimageItem::Open(f));
    auto* image = new CQnOriginalImage(items);
    for (auto* it : items) it->Release();
    const double plain = plainFramesPerSecond(list, kind != "native");
    state.ResumeTiming();

    BGNDpixelReader reader;
    reader.Init();
    ZVpixelLoader loader(reader);
    loader.AddImage(image);
    int got = 0;
    loader.onFrame = [&](CQnOriginalImage*, int, int) { ++got; };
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
    timer.start();
    image->RequestPixels(reader);
    while (got < static_cast<int>(list.size())) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const double fps = list.size() / (total.nsecsElapsed() / 1e9);
    timer.stop();
    loader.RemoveImage(image);
    reader.Stop(std::chrono::milliseconds(5000));

    state.PauseTiming();
    image->Release();
    state.counters["frames_per_s"] = fps;
    state.counters["plain_frames_per_s"] = plain;
    state.counters["ratio"] = fps / plain;
    state.counters["max_tick_gap_ms"] = static_cast<double>(worst);
    state.ResumeTiming();
  }
}

void BM_LoadNative(benchmark::State& s) { load(s, "native"); }
void BM_LoadJpegLossless(benchmark::State& s) { load(s, "jpegll"); }

}  // namespace

BENCHMARK(BM_LoadNative)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadJpegLossless)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
