// Building the display order of a large series: one rendering context per frame duplicated from the
// first, each with its own window level, positioned and laid out into a 4 x 4 mosaic (goal: 3000
// frames in under 100 ms), and re-sorting it into acquisitions.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <vector>

#include "CZVviewMosaic.h"
#include "GPresizeKernels.h"
#include "GPresizeLutOffset.h"
#include "ZVframe.h"
#include "ZVirc.h"

namespace {

QApplication* app() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* a = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GPregisterResizeKernels();
    GPregisterLutOffsetKernels();
    return new QApplication(argc, argv);
  }();
  return a;
}

// A 512 x 512 12-bit frame without pixels (the display order never reads them).
class SliceFrame : public CZVframe {
 public:
  SliceFrame(uint32_t acquisition, uint32_t slice) : a_(acquisition), b_(slice) {}
  int GetColumns() override { return 512; }
  int GetRows() override { return 512; }
  void ResetPixelSpacing() override {}
  float GetPixelSpacingX() override { return 0.7f; }
  float GetPixelSpacingY() override { return 0.7f; }
  float GetPixelAspect() override { return 1; }
  float GetSpacingBetweenSlices() override { return 1; }
  float GetSliceThickness() override { return 1; }
  bool IsPixelSpacingKnown() override { return true; }
  int32_t GetMinStoredValue() override { return 0; }
  int32_t GetMaxStoredValue() override { return 4095; }
  float GetMinValue() override { return -1024; }
  float GetMaxValue() override { return 3071; }
  char GetTypeLetter() override { return 'S'; }
  int GetLikenessKey() override { return 0; }
  GPobject* GetGPImage() override { return nullptr; }
  void FreeGPImage() override {}
  GPobject* GetOverlayImage() override { return nullptr; }
  void FreeOverlayImage() override {}
  bool ArePixelsLoaded() override { return false; }
  bool IsPixelRequestPending() override { return true; }
  bool SupportsWindowLevel() override { return true; }
  uint32_t GetSortKeyA() override { return a_; }
  uint32_t GetSortKeyB() override { return (a_ << 16) | b_; }

 private:
  uint32_t a_, b_;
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

}  // namespace
