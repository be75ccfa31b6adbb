// A series loaded through the program's own path, offscreen: the application started on a generated
// file set, a series window opened by its URI through the selection window, the views repainting and
// the loading bar drawn while the background reader fills the frames. Printed per series (500 images of
// 512 x 512, 16 bits, native and JPEG lossless; QNZV_BENCH_IMAGES changes the count):
//   first_image_s   from the URI's opening to the first paint of the window that shows pixels
//   window_s        from the URI's opening to the series window's creation
//   full_load_s     from the URI's opening to the last frame delivered
//   frames_per_s    frames delivered per second through the program, from the window's creation (when
//                   the frames are queued) to the last one
//   reader_frames_per_s  the background reader alone on the same files (its loader, no window), same run
//   one_core_frames_per_s (JPEG) every frame decoded one after the other on one thread
//   cores_available (JPEG) the cores a busy pool of the decoders' size gets on the machine just then
//   max_tick_gap_ms the largest gap between two ticks of a 5 ms user-interface timer during the load
//                   (from the window's creation on)
//   paints          paints of the series view during the load
//   ui_cpu_s        CPU time of the user-interface thread during the load
//   cores_used      CPU time of the process during the load over its duration
// Goals: frames_per_s >= 0.8 x reader_frames_per_s (native) and >= 4 x one_core_frames_per_s (JPEG
// lossless, given at least that many cores_available); first image within 0.3 s of the window; no tick
// gap of 50 ms or more.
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
#include <thread>
#include <vector>

#include "BenchCtSeries.h"
#include "BGNDpixelReader.h"
#include "CDIBlayout.h"
#include "CQnMainFrame.h"
#include "CQnZVApp.h"
#include "CZVviewMosaic.h"
#include "QnFrame.h"
#include "QnOriginalImage.h"
#include "QnResources.h"
#include "QnUIconfig.h"
#include "QnzvQtTest.h"
#include "QnzvSeries.h"
#include "QnzvTest.h"
#include "ZVfacades.h"
#include "ZVframe.h"
#include "ZVimageItem.h"
#include "ZVirc.h"
#include "ZVpixelLoading.h"
#include "ZVstartup.h"
#include "ZVviewerItems.h"

namespace fs = std::filesystem;

namespace {

int imageCount() {
  const char* e = std::getenv("QNZV_BENCH_IMAGES");
  return e && std::atoi(e) > 0 ? std::atoi(e) : 500;
}

fs::path setDir(const std::string& kind) {
  return fs::temp_directory_path() / ("qnzv-bench-fileset-" + std::to_string(imageCount())) / kind;
}

const char* kSeriesFolder = "SERIES/S1";

// The native file set is written by pydicom, its JPEG lossless copy by dcmcjpeg, each DICOMDIR by
// dcmmkdir.
bool ensureFileSets() {
  const fs::path native = setDir("native"), jpeg = setDir("jpegll");
  if (fs::exists(jpeg / "done")) return true;
  fs::remove_all(native);
  fs::remove_all(jpeg);
  fs::create_directories(native / kSeriesFolder);
  fs::create_directories(jpeg / kSeriesFolder);
  const std::string tmpl = qnzvtest::pydicomFile("CT_small.dcm").string();
  const std::string script = benchseries::ctSeriesScript(tmpl, imageCount(), (native / kSeriesFolder).string() + "/I%04d");
  const fs::path py = native.parent_path() / "make.py";
  std::ofstream(py) << script;
  int st = 0;
  qnzvtest::runCommand("/usr/bin/python3 '" + py.string() + "' 2>&1", &st);
  if (st != 0) return false;
  for (int i = 0; i < imageCount(); ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/I%04d", i);
    qnzvtest::runCommand("dcmcjpeg +e1 '" + (native / kSeriesFolder).string() + name + "' '" +
                             (jpeg / kSeriesFolder).string() + name + "' 2>&1",
                         &st);
    if (st != 0) return false;
  }
  qnzvtest::runCommand("cd '" + native.string() + "' && dcmmkdir +r +id . -Nrc +I 2>&1", &st);
  if (st != 0) return false;
  qnzvtest::runCommand("cd '" + jpeg.string() + "' && dcmmkdir +r +id . -Pdv -Nrc +I 2>&1", &st);
  if (st != 0) return false;
  std::ofstream(jpeg / "done") << "1";
  return true;
}

std::vector<std::string> files(const std::string& kind) { return qnzvtest::sortedFiles(setDir(kind) / kSeriesFolder); }

std::string seriesUid(const fs::path& set) {
  const std::string dump = qnzvtest::runCommand("dcmdump -q +P 0020,000e '" + (set / "DICOMDIR").string() + "'");
  const auto a0 = dump.find('['), a1 = dump.find(']');
  return a0 == std::string::npos || a1 < a0 ? std::string() : dump.substr(a0 + 1, a1 - a0 - 1);
}

// The program's root: the build's resource libraries and data files, and no file set above it.
fs::path programRoot() {
  static const fs::path root = [] {
    static qnzvtest::TempDir dir;  // removed at exit
    const fs::path r = dir / "root";
    const fs::path bin = qnzvtest::installTree() / "bin";
    fs::create_directories(r / "bin");
    for (const QString& lib : QnResLibraryNames()) {
      const std::string name = lib.toStdString();
      fs::copy_file(bin / (name + ".res.xml"), r / "bin" / (name + ".res.xml"), fs::copy_options::overwrite_existing);
      if (fs::exists(bin / name))
        fs::copy(bin / name, r / "bin" / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    fs::copy(qnzvtest::installTree() / "etc", r / "etc", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::create_directories(r / "cfg");
    fs::create_directories(r / "run");
    fs::permissions(r / "run", fs::perms::owner_all);
    return r;
  }();
  return root;
}

QApplication* app() {
  static QApplication* a = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication* q = qnzvtest::qtApp("bench");
    ZVstartupRegistration();
    return q;
  }();
  return a;
}

// CPU seconds of the calling thread.
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// CPU seconds of the whole process (every thread).
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// How many cores a busy pool of the reader's size gets on this machine now: CPU time over wall time of
// that many threads spinning (a shared machine's other work takes the rest).
double coresAvailable() {
  const unsigned n = std::max(1u, std::thread::hardware_concurrency() - 1);
  QElapsedTimer t;
  t.start();
  const double c0 = processCpuSeconds();
  std::vector<std::thread> spin;
  for (unsigned i = 0; i < n; ++i)
    spin.emplace_back([] {
      volatile uint64_t x = 0;
      for (uint64_t k = 0; k < 60000000; ++k) x += k;
    });
  for (auto& th : spin) th.join();
  return (processCpuSeconds() - c0) / (t.nsecsElapsed() / 1e9);
}

// The largest gap between two ticks of a 5 ms timer of the user-interface thread.
struct TickWatch {
  QTimer timer;
  QElapsedTimer clock;
  qint64 last = 0, worst = 0;
  TickWatch() {
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const qint64 now = clock.elapsed();
      worst = std::max(worst, now - last);
      last = now;
    });
  }
  void start() {
    clock.start();
    last = 0;
    worst = 0;
    timer.start();
  }
  void stop() { timer.stop(); }
};

// The background reader alone on the files, its notices collected by a loader on this thread: frames/s.
double readerFramesPerSecond(const std::vector<std::string>& list) {
  CQnOriginalImage* image = qnzvtest::openSeries(list);
  if (!image) return 0;
  BGNDpixelReader reader;
  reader.Init();
  double fps = 0;
  {
    ZVpixelLoader loader(reader);
    loader.AddImage(image);
    int got = 0;
    QEventLoop loop;
    loader.onFrame = [&](CQnOriginalImage*, int, int) {
      if (++got >= static_cast<int>(list.size())) loop.quit();
    };
    QElapsedTimer t;
    t.start();
    image->RequestPixels(reader);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (got < static_cast<int>(list.size())) loop.exec();
    fps = got / (t.nsecsElapsed() / 1e9);
    loader.RemoveImage(image);
  }
  reader.Stop(std::chrono::milliseconds(5000));
  image->Release();
  return fps;
}

// Every frame decoded one after the other on this thread.
double oneCoreFramesPerSecond(const std::vector<std::string>& list) {
  QElapsedTimer t;
  t.start();
  std::vector<uint8_t> px(512 * 512 * 2);
  for (const auto& f : list) {
    ZVimageItem* it = ZVimageItem::Open(f);
    if (!it) return 0;
    it->ReadFrame(1, px.data(), static_cast<int64_t>(px.size()), true);
    it->Release();
  }
  return list.size() / (t.nsecsElapsed() / 1e9);
}

// Counts the series view's paints and notes the first one that shows a frame's pixels.
class PaintWatch : public QObject {
 public:
  PaintWatch(CZVviewMosaic* view, QElapsedTimer* clock) : view_(view), clock_(clock) { view->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      ++paints;
      if (firstImageMs < 0) {
        CDIBlayout* l = view_->GetDIBlayout();
        CIrc* c = l ? l->GetTileIrc(1) : nullptr;
        if (c && c->GetFrame() && c->GetFrame()->ArePixelsLoaded()) firstImageMs = clock_->nsecsElapsed() / 1e6;
      }
    }
    return false;
  }
  int paints = 0;
  double firstImageMs = -1;

 private:
  CZVviewMosaic* view_;
  QElapsedTimer* clock_;
};

void load(benchmark::State& state, const std::string& kind) {
  app();
  if (!ensureFileSets()) {
    state.SkipWithError("cannot generate the file sets (python3-pydicom, dcmtk)");
    return;
  }
  const fs::path set = setDir(kind);
  const std::string uid = seriesUid(set);
  const auto list = files(kind);
  const int n = static_cast<int>(list.size());
  const fs::path root = programRoot();
  setenv("TAVELIN_ZV_ROOT_FOLDER", root.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "cfg").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
  for (auto _ : state) {
    state.PauseTiming();
    // The reference rates, in the same run and on the same (warm) files.
    const double readerFps = readerFramesPerSecond(list);
    const double oneCoreFps = kind == "native" ? 0 : oneCoreFramesPerSecond(list);
    const double cores = kind == "native" ? 0 : coresAvailable();
    ZVinstallSelectionFacade(nullptr);
    QnUIconfig::Factory::Instance().SetWriteSuppressed(false);
    auto* a = new CQnZVApp;
    QString error;
    if (a->InitInstance({"Automated", "DicomDir", QString::fromStdString(set.string())}, &error) != CQnZVApp::Started) {
      state.SkipWithError(("the program did not start: " + error.toStdString()).c_str());
      delete a;
      break;
    }
    CQnMainFrame* frame = a->mainFrame();
    frame->resize(1280, 1000);
    qnzvtest::pumpUntil([] { return false; }, 200);
    state.ResumeTiming();

    TickWatch ticks;
    QElapsedTimer clock;
    clock.start();
    const int opened = ZVselection().OpenUri("dicomdir:" + set.string() + "/seriesUID/" + uid, false, false);
    const double windowMs = clock.nsecsElapsed() / 1e6;
    ticks.start();
    const double cpu0 = threadCpuSeconds(), processCpu0 = processCpuSeconds();
    SeriesItem* series = opened == 0 && !frame->children().empty() ? ZVseriesOfFrame(frame->children().front()) : nullptr;
    auto* view = series && series->childFrame ? dynamic_cast<CZVviewMosaic*>(series->childFrame->GetActiveView()) : nullptr;
    if (!view) {
      state.SkipWithError("the series window did not open");
      a->ExitInstance();
      delete a;
      break;
    }
    PaintWatch paints(view, &clock);
    // Waits in the event loop as the program does (it blocks between events).
    QEventLoop loop;
    QTimer done;
    double fullMs = -1, uiCpu = 0, processCpu = 0;
    QObject::connect(&done, &QTimer::timeout, [&] {
      if (series->framesPending == 0 && fullMs < 0) {
        fullMs = clock.nsecsElapsed() / 1e6;
        uiCpu = threadCpuSeconds() - cpu0;
        processCpu = processCpuSeconds() - processCpu0;
      }
      if (fullMs >= 0 && paints.firstImageMs >= 0) loop.quit();
    });
    done.start(1);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    done.stop();
    ticks.stop();

    state.PauseTiming();
    if (fullMs < 0) state.SkipWithError("the load did not finish in 120 s");
    state.counters["window_s"] = windowMs / 1e3;
    state.counters["first_image_s"] = paints.firstImageMs / 1e3;
    state.counters["first_after_window_s"] = (paints.firstImageMs - windowMs) / 1e3;
    state.counters["full_load_s"] = fullMs / 1e3;
    // The frames are queued when the window is made (its headers were read before).
    const double fps = n / ((fullMs - windowMs) / 1e3);
    state.counters["frames_per_s"] = fps;
    state.counters["reader_frames_per_s"] = readerFps;
    state.counters["ratio_to_reader"] = fps / readerFps;
    if (oneCoreFps > 0) {
      state.counters["one_core_frames_per_s"] = oneCoreFps;
      state.counters["ratio_to_one_core"] = fps / oneCoreFps;
      state.counters["cores_available"] = cores;
    }
    state.counters["max_tick_gap_ms"] = static_cast<double>(ticks.worst);
    state.counters["paints"] = paints.paints;
    state.counters["ui_cpu_s"] = uiCpu;
    // Cores kept busy during the load (on a shared machine the rates follow the others' load).
    state.counters["cores_used"] = processCpu / ((fullMs - windowMs) / 1e3);
    a->ExitInstance();
    delete a;
    ZVinstallSelectionFacade(nullptr);
    qnzvtest::pumpUntil([] { return false; }, 50, true);
    state.ResumeTiming();
  }
}

void BM_ProgramLoadNative(benchmark::State& s) { load(s, "native"); }
void BM_ProgramLoadJpegLossless(benchmark::State& s) { load(s, "jpegll"); }

}  // namespace

BENCHMARK(BM_ProgramLoadNative)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgramLoadJpegLossless)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
