// Interaction: the time from a synthetic mouse move to the repainted 1024 x 1024 tile during a dynamic
// window/level drag and a zoom drag, against one tile render of the same size (goal: within 1.3 x).
// Building the display order of a large series: one rendering context per frame duplicated from the
// first, each with its own window level, positioned and laid out into a 4 x 4 mosaic (goal: 3000
// frames in under 100 ms), and re-sorting it into acquisitions.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <cstring>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "CDIBlayout.h"
#include "CZVviewMosaicInput.h"
#include "GPobject.h"
#include "GPobjectApi.h"
#include "GPresizeKernels.h"
#include "GPresizeLutOffset.h"
#include "QnzvFakeFrame.h"
#include "QnzvQtTest.h"
#include "ZVirc.h"
#include "ZVwindowLevel.h"

namespace {

QApplication* app() {
  static QApplication* a = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GPregisterResizeKernels();
    GPregisterLutOffsetKernels();
    return qnzvtest::qtApp("bench");
  }();
  return a;
}

// A 512 x 512 12-bit frame without pixels (the display order never reads them).
struct SliceFrame : qnzvtest::FakeFrame {
  SliceFrame(uint32_t acquisition, uint32_t slice) : FakeFrame(acquisition, (acquisition << 16) | slice) {
    columns = rows = 512;
    spacingX = spacingY = 0.7f;
    spacingBetweenSlices = 1;
    minStored = 0;
    maxStored = 4095;
    minValue = -1024;
    maxValue = 3071;
    requestPending = true;
  }
};

class Mosaic : public CZVviewMosaic {
 public:
  using CZVviewMosaic::OnInitialUpdate;
};

void BM_BuildDisplayOrder(benchmark::State& state) {
  app();
  const int n = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<SliceFrame>> owned;
  std::vector<CZVframe*> frames;
  for (int i = 0; i < n; ++i) {
    owned.push_back(std::make_unique<SliceFrame>(uint32_t(1 + i % 3), uint32_t(i / 3)));
    frames.push_back(owned.back().get());
  }
  Mosaic view;
  view.resize(1024, 1024);
  view.OnInitialUpdate();
  view.SetTileLayout(4, 4, false);
  CIrc* first = CIrc::NewIrc(frames[0]);
  first->CreateSeriesBlock();
  first->CreateGeometryBlock();
  first->CreateDisplayBlock();
  first->InitWLBlock(nullptr);
  for (auto _ : state) {
    view.BuildDisplayOrder(first, &frames, false, 0);
    benchmark::DoNotOptimize(view.GetDisplayOrder()->TotalCount());
  }
  view.DestroyDisplayOrder();
  first->Release();
}
BENCHMARK(BM_BuildDisplayOrder)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_SortIntoAcquisitions(benchmark::State& state) {
  app();
  std::vector<std::unique_ptr<SliceFrame>> owned;
  std::vector<CZVframe*> frames;
  for (int i = 0; i < 3000; ++i) {
    owned.push_back(std::make_unique<SliceFrame>(uint32_t(1 + i % 3), uint32_t(i / 3)));
    frames.push_back(owned.back().get());
  }
  Mosaic view;
  view.resize(1024, 1024);
  view.OnInitialUpdate();
  CIrc* first = CIrc::NewIrc(frames[0]);
  first->CreateDisplayBlock();
  view.BuildDisplayOrder(first, &frames, false, 0);
  bool grouped = false;
  for (auto _ : state) {
    grouped = !grouped;
    view.GetDisplayOrder()->SetSortKeys(grouped ? 4 : 0, grouped ? 2 : -1);
    benchmark::DoNotOptimize(view.GetDisplayOrder()->GetListCount());
  }
  view.DestroyDisplayOrder();
  first->Release();
}
BENCHMARK(BM_SortIntoAcquisitions)->Unit(benchmark::kMillisecond);


// A frame of generated 12-bit pixels held in memory.
struct PixelFrame : SliceFrame {
  PixelFrame(int w, int h) : SliceFrame(1, 1) {
    columns = w;
    rows = h;
    pixels = GPtempObject(GP_KIND_IMAGE, "Frame");
    GPallocate(pixels, w, h, 0, 1, 'S');
    auto* p = static_cast<uint16_t*>(GPgetData(pixels));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p[int64_t(y) * w + x] = uint16_t((x * 7 + y * 3) % 4000);
    minValue = 0;
    maxValue = 4095;
    pixelsLoaded = true;
    requestPending = false;
  }
  ~PixelFrame() override { GPfreeObject(pixels); }
};

class InputView : public CZVviewMosaicInput {
 public:
  using CZVviewMosaicInput::OnInitialUpdate;
};

void mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held, Qt::KeyboardModifiers m) {
  QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), b, held, m);
  QApplication::sendEvent(w, &e);
}

// The median time of one render of the context into a separate image of the tile's size, each with
// a new window level; the context's rectangle and level are put back.
double medianRenderMs(CIrc* c, const QnRect& tile, int runs) {
  GPobject* dib = GPtempObject(GP_KIND_IMAGE, "DibImage");
  GPallocate(dib, tile.width(), tile.height(), 0, 1, 'L');
  ZVwindowLevel* w = c->GetWindowLevel();
  const float low = w->GetLow(), high = w->GetHigh();
  c->SetRect(QnRect(0, 0, tile.width(), tile.height()));
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    w->SetCenterWidth(float(1000 + (i & 63)), 2000);
    c->SetModified(true);
    QnRect area(0, 0, tile.width(), tile.height());
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(c->Render(dib, area, 0, 0, false, 0));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  GPfreeObject(dib);
  w->SetRange(low, high);
  c->SetRect(tile);
  c->SetModified(true);
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// 0: one render of the tile; 1: a window/level drag step; 2: a zoom drag step; 3: a window/level drag
// step without the text overlays (what the texts cost). The drags also report "vs_render": their mean
// step over the median render of the same tile measured in the same run.
void BM_InteractiveRepaint(benchmark::State& state) {
  app();
  const int kind = int(state.range(0));
  PixelFrame frame(512, 512);
  std::vector<CZVframe*> frames{&frame};
  InputView view;
  view.resize(1028, 1028);
  view.show();
  view.OnInitialUpdate();
  CIrc* first = CIrc::NewIrc(&frame);
  first->CreateSeriesBlock();
  first->CreateGeometryBlock();
  first->CreateDisplayBlock();
  first->InitWLBlock(nullptr);
  view.BuildDisplayOrder(first, &frames, false, 0);
  first->Release();
  view.SetTileLayout(1, 1, false);
  view.SetShowOverlays(kind != 3);
  view.Refresh(true);
  CIrc* c = view.GetActiveIrc();
  const QnRect r = view.GetDIBlayout()->GetTileRect(1);
  state.counters["tile"] = r.width();
  if (kind == 0) {
    GPobject* dib = GPtempObject(GP_KIND_IMAGE, "DibImage");
    GPallocate(dib, r.width(), r.height(), 0, 1, 'L');
    c->SetRect(QnRect(0, 0, r.width(), r.height()));
    int i = 0;
    for (auto _ : state) {
      c->GetWindowLevel()->SetCenterWidth(float(1000 + (i++ & 63)), 2000);  // a new level each time
      c->SetModified(true);
      QnRect area(0, 0, r.width(), r.height());
      benchmark::DoNotOptimize(c->Render(dib, area, 0, 0, false, 0));
    }
    GPfreeObject(dib);
    return;
  }
  const double renderMs = medianRenderMs(c, r, 200);
  view.Refresh(true);
  const Qt::KeyboardModifiers mods = kind == 2 ? Qt::ControlModifier : Qt::NoModifier;
  const Qt::MouseButton button = kind == 2 ? Qt::RightButton : Qt::LeftButton;
  const QPoint start(514, 514);
  mouse(&view, QEvent::MouseButtonPress, start, button, button, mods);
  for (int i = 0; i < 200 && !(view.displayMode() && view.displayMode()->IsActive()); ++i) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!view.displayMode()) {
    state.SkipWithError("the display mode did not start");
    return;
  }
  int step = 0;
  double total = 0;
  for (auto _ : state) {
    // Back and forth so that the zoom stays within its limits.
    const int d = (step++ % 40) < 20 ? step % 20 : 20 - step % 20;
    const auto t0 = std::chrono::steady_clock::now();
    mouse(&view, QEvent::MouseMove, start + QPoint(d, d), Qt::NoButton, button, mods);
    view.repaint();
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  mouse(&view, QEvent::MouseButtonRelease, start, button, Qt::NoButton, mods);
  state.counters["render_ms"] = renderMs;
  if (step > 0 && renderMs > 0) state.counters["vs_render"] = total / step / renderMs;
}
BENCHMARK(BM_InteractiveRepaint)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
