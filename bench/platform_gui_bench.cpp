// The display path of the platform layer: a 32-bit view buffer blitted and stretched into a window-sized
// image, and a region rasterised into a mask.
#include "QnGdi.h"
#include "QnImageBuffer.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

// Builds the application on the first call and hands back the same pointer afterwards. argc and
// argv are static because QGuiApplication refers to them for as long as it lives, and the platform
// must be set before the constructor picks its plugin.
QGuiApplication* app() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* a = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  return a;
}

void BM_Blit32(benchmark::State& state) {
  app();
  const int n = int(state.range(0));
  QnImageBuffer buf;
  buf.create(n, n, 32);
  QImage window(n, n, QImage::Format_RGB32);
  for (auto _ : state) {
    // The device context is built and torn down in every pass, so the measured time covers that as
    // well as the blit.
    QnDC dc(&window);
    dc.drawImage(0, 0, buf);
    benchmark::DoNotOptimize(window.constBits());
  }
  // Counts four bytes per pixel, so n = 512 gives 1,048,576 bytes per pass.
  state.SetBytesProcessed(int64_t(state.iterations()) * n * n * 4);
}
BENCHMARK(BM_Blit32)->Arg(512)->Arg(1024);

void BM_Stretch32(benchmark::State& state) {
  app();
  QnImageBuffer buf;
  buf.create(512, 512, 32);
  QImage window(1024, 1024, QImage::Format_RGB32);
  for (auto _ : state) {
    QnDC dc(&window);
    // Both sides double, so 262,144 source pixels fill 1,048,576 window pixels.
    dc.stretchImage({0, 0, 1024, 1024}, buf, {0, 0, 512, 512});
    benchmark::DoNotOptimize(window.constBits());
  }
}
BENCHMARK(BM_Stretch32);

void BM_RasterizeEllipse(benchmark::State& state) {
  QnRegion r = QnRegion::ellipse({10, 10, 500, 400});
  // Allocated once outside the loop, so the passes time the rasterising and not the allocation.
  std::vector<uint8_t> mask(512 * 512);
  for (auto _ : state) {
    QnRasterizeRegion(r, 0, 0, 512, 512, mask.data(), 512);
    benchmark::DoNotOptimize(mask.data());
  }
}
BENCHMARK(BM_RasterizeEllipse);

}  // namespace
