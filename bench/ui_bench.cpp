// The scrolled tree at the size of a large file set: 5 patients x 20 studies x 10 series x 200 images,
// filled one item at a time, opened, a range of 1000 rows selected, a page painted and everything
// deleted. Each step is printed beside the time of inserting the same rows' keys into a std::map in the
// same run; a step that is more than three times slower is marked.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "QnUIscrolledTree.h"
#include "QnUIscrolledTreeListCtrl.h"
#include "QnzvQtTest.h"

namespace {

QApplication* app() {
  static QApplication* a = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return qnzvtest::qtApp("bench");
  }();
  return a;
}

class NumberedItem : public CQnUIscrolledTreeItem {
 public:
  int GetColumnText(int column, QString& text) override {
    if (column != 0) return 0;
    text = QString::number(qulonglong(GetValue()));
    return 1;
  }
};

class NumberedFactory : public QnUIscrolledTreeItemFactory {
 public:
  CQnUIscrolledTreeItem* CreateItem() override { return new NumberedItem; }
};

double seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_TreeFileSet(benchmark::State& state) {
  app();
  constexpr int kPatients = 5, kStudies = 20, kSeries = 10, kImages = 200;
  for (auto _ : state) {
    QWidget host;
    host.resize(800, 600);
    auto* place = new QWidget(&host);
    place->setProperty("qnCtrlId", 1);
    place->setGeometry(0, 0, 800, 600);
    auto* place1 = new QWidget(&host);
    place1->setProperty("qnCtrlId", 2);
    auto tree = std::make_unique<CQnUIscrolledTree>();
    tree->Create(1, &host, 2, &host);
    NumberedFactory factory;
    tree->SetItemFactory(&factory);
    auto* header = tree->AddHeader(0);
    header->AddColumn("Name", 300);
    tree->RefreshColumns();

    std::vector<CQnUIscrolledTreeItem*> all;
    uintptr_t key = 0;
    const double fill = seconds([&] {
      for (int p = 0; p < kPatients; ++p) {
        auto* patient = tree->CreateItem(nullptr, -1, -1, header, key++, true);
        all.push_back(patient);
        for (int s = 0; s < kStudies; ++s) {
          auto* study = tree->CreateItem(patient, -1, -1, header, key++, false);
          all.push_back(study);
          for (int e = 0; e < kSeries; ++e) {
            auto* series = tree->CreateItem(study, -1, -1, header, key++, false);
            all.push_back(series);
            for (int i = 0; i < kImages; ++i)
              all.push_back(tree->CreateItem(series, -1, -1, header, key++, false));
          }
        }
      }
    });
    const int rows = int(all.size());
    // Items were created in pre-order, which is the order opening them keeps.
    const double open = seconds([&] {
      for (auto* it : all) tree->OpenItem(it);
    });
    const int shown = tree->GetItemCount(0);
    const int firstImage = 3;
    const double select = seconds([&] {
      CQnUIscrolledTreeItem* anchor = tree->GetItemData(firstImage, 0);
      tree->SelectOnlyAndAnchor(anchor, firstImage);
      tree->SelectRange(tree->GetItemData(firstImage + 999, 0), firstImage + 999, 0);
    });
    host.show();
    tree->EnsureVisible(tree->GetItemData(rows / 2, 0));
    const double paint = seconds([&] { benchmark::DoNotOptimize(tree->GetPane(0)->viewport()->grab()); });
    const double erase = seconds([&] { tree->DeleteAllItems(); });

    std::map<uint64_t, int> keys;
    const double baseline = seconds([&] {
      for (int i = 0; i < rows; ++i) keys.emplace(uint64_t(i) * 2654435761u, i);
    });
    benchmark::DoNotOptimize(keys);
    std::printf("%d items, %d rows; std::map of %d row keys: %.4f s\n", rows, shown, rows, baseline);
    for (auto [name, t] : {std::pair<const char*, double>{"fill one by one", fill},
                           {"open all", open},
                           {"select 1000 rows", select},
                           {"paint a page", paint},
                           {"delete all", erase}})
      std::printf("  %-18s %.4f s  %5.2fx%s\n", name, t, t / baseline, t > 3 * baseline ? "  SLOW" : "");
    state.counters["fill_x"] = fill / baseline;
    state.counters["open_x"] = open / baseline;
    state.counters["select_x"] = select / baseline;
    state.counters["paint_x"] = paint / baseline;
    state.counters["delete_x"] = erase / baseline;
  }
}
BENCHMARK(BM_TreeFileSet)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Font discovery keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
