// Annotation hit testing per mouse move against drawing the same annotations once: a 2000-point free
// hand, a 500-segment polyline and 50 rectangles in one 512 x 512 tile. A move should cost less than
// a draw.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

#include "GRmanager.h"

namespace {

struct Scene {
  std::unique_ptr<CGRmanager> m;
  GRframeIndex key;
  CGRframe* frame = nullptr;
  Scene() {
    static int argc = 1;
    static char name[] = "bench_graphics";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
      new QGuiApplication(argc, argv);
    }
    GRinitialize();
    m = std::make_unique<CGRmanager>();
    key.serial = 1;
    key.width = key.height = 512;
    const QnRect tile{0, 0, 512, 512};
    m->SetFrameKeys({key});
    m->SyncFrames({{key, {tile, tile}}});
    frame = m->FindFrame(key);
    CGRcore* free = m->CreateObject(GR_FREEHAND_LINE, {key}, false, false, 256, 256);
    for (int i = 0; i < 2000; ++i) {
      const double t = i * 0.01;
      free->AddPoint({256 + 200 * std::cos(t) * (1 - i / 4000.0), 256 + 200 * std::sin(t) * (1 - i / 4000.0)});
    }
    CGRcore* poly = m->CreateObject(GR_POLYLINE, {key}, false, false, 10, 10);
    for (int i = 0; i < 499; ++i) poly->AddPoint({10.0 + i, 10.0 + 30 * ((i / 10) % 2)});
    for (int i = 0; i < 50; ++i) {
      CGRcore* r = m->CreateObject(GR_RECT, {key}, false, false, 20 + 9 * i, 300 + 3 * (i % 7));
      r->SetPoint(1, {28 + 9 * i, 330 + 3 * (i % 7)});
    }
    for (CGRcore* c : m->Objects()) c->RefreshOtherUis(nullptr);
    // Region building belongs to the change, not to the move: done once here.
    CGRui* ui = nullptr;
    frame->FindUiAt(0, 0, &ui);
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_MouseMoveHitTest(benchmark::State& state) {
  Scene& s = scene();
  int i = 0;
  for (auto _ : state) {
    const int x = (i * 37) % 512, y = (i * 53) % 512;
    int kind = 0;
    benchmark::DoNotOptimize(s.frame->FindHandleAt(x, y, &kind));
    CGRui* ui = nullptr;
    benchmark::DoNotOptimize(s.frame->FindUiAt(x, y, &ui));
    ++i;
  }
}
BENCHMARK(BM_MouseMoveHitTest);

void BM_DrawOnce(benchmark::State& state) {
  Scene& s = scene();
  QImage img(512, 512, QImage::Format_RGB32);
  for (auto _ : state) {
    img.fill(Qt::gray);
    QPainter p(&img);
    QnDC dc(&p);
    s.m->Draw(&dc, {0, 0, 512, 512});
  }
}
BENCHMARK(BM_DrawOnce);

}  // namespace
