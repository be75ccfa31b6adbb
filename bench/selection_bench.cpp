// The DICOMDIR connection over a generated file set of 5000 patients and 50,000 images (one study
// of two series of five images each per patient, every file present): loading the file set, listing
// every level, and fetching every image by key. Each run prints its time and the peak memory; the
// goal is listing all levels within twice the time of the file-set load.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DCDdicomdir.h"
#include "OB.h"
#include "SLconnection.h"
#include "SLconnectionList.h"
#include "SLdesktop.h"

#include <QApplication>

namespace {

// These counts drive both the generated set and the totals the benchmarks check against, so
// changing one here keeps the two in step.
constexpr int kPatients = 5000, kSeries = 2, kImages = 5;

// Makes a record, sets its key and appends it under the parent. The result is returned so that
// callers can set more fields or hang children on it; they never release it, only the root.
DCDcore* add(DCDcore* parent, const char* type, uint32_t keyTag, const std::string& key) {
  DCDcore* r = DCDnewRecord(type);
  r->setText(keyTag, key.c_str());
  parent->appendChild(r, true);
  return r;
}

// Generates the file set in a fresh temporary folder and removes the whole folder on destruction.
// A failure to make the folder or to write the DICOMDIR aborts the run, since no benchmark could
// work without it.
struct Set {
  std::string folder;
  Set() {
    // mkdtemp replaces the X's in place, so this has to be a writable array; afterwards it holds
    // the real folder name.
    char tmpl[] = "/tmp/qnzv-selection-bench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    folder = tmpl;
    DCDdicomdir* root = new DCDdicomdir();
    root->setFolder(tmpl);
    for (int p = 0; p < kPatients; ++p) {
      std::string pid = "PAT" + std::to_string(p);
      DCDcore* patient = add(root, "PATIENT", DCD_TAG_PATIENT_ID, pid);
      patient->setText(DCD_TAG_PATIENT_NAME, ("DOE^P" + std::to_string(p)).c_str());
      std::string study = "1.2.826.0.1.3680043.2." + std::to_string(p);
      DCDcore* st = add(patient, "STUDY", 0x0020000D, study);
      st->setText(0x00080020, "20240115");
      // Spreads the patients over subfolders of at most 1000 each: patient 4321 goes to P4/Q4321.
      std::string dir = "P" + std::to_string(p / 1000) + "/Q" + std::to_string(p);
      std::filesystem::create_directories(folder + "/" + dir);
      for (int e = 0; e < kSeries; ++e) {
        std::string series = study + "." + std::to_string(e + 1);
        DCDcore* se = add(st, "SERIES", 0x0020000E, series);
        se->setText(0x00080060, "CT");
        se->setInt(0x00200011, e + 1);
        for (int i = 0; i < kImages; ++i) {
          // Both series of a patient share one folder, so the file number runs on across them:
          // series 1, image 2 becomes I7.
          std::string name = "I" + std::to_string(e * kImages + i);
          DCDcore* im = add(se, "IMAGE", DCD_TAG_FILE_SOP_INSTANCE, series + "." + std::to_string(i + 1));
          std::string id = dir + "/" + name;
          int fd = ::open((folder + "/" + id).c_str(), O_CREAT | O_WRONLY, 0600);
          if (fd >= 0) ::close(fd);
          // A DICOM file ID separates its parts with backslashes, so P4/Q4321/I7 is stored as
          // P4\Q4321\I7. This has to follow the open above, which needs the slashes.
          for (char& c : id)
            if (c == '/') c = '\\';
          im->setText(DCD_TAG_FILE_ID, id.c_str());
          im->setText(DCD_TAG_FILE_SOP_CLASS, "1.2.840.10008.5.1.4.1.1.2");
          im->setInt(0x00200013, i + 1);
        }
      }
    }
    // The lock is taken before the save and given back before the close and release.
    if (root->lock() != DCD_OK || root->save() != DCD_OK) std::abort();
    root->unlock();
    root->close();
    root->release();
  }
  ~Set() { std::filesystem::remove_all(folder); }
};

// The set is built on the first call and deleted at program exit. Benchmarks call this ahead of
// their loops so that the generation stays out of the timing.
Set& theSet() {
  static Set set;
  return set;
}

// ru_maxrss is a high-water mark for the whole process, in KiB on Linux. It never falls, so a
// later benchmark reports at least the peak of those run before it.
long peakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Holds a reference on the connection list while a temporary DICOMDIR connection is in use. The
// destructor drops only the list reference; the connection itself is not released here.
struct Opened {
  SLconnectionList* list = SLconnectionList::GetInstance();
  SLconnection* c;
  Opened() {
    list->AddRef();
    c = list->CreateTemporaryDicomDir(theSet().folder.c_str());
  }
  ~Opened() { list->Release(); }
};

// Lists every level; answers the images seen and keeps their keys when asked.
// With `keys`, the patients stay for the caller to release (*kept).
long listAll(SLconnection* c, std::vector<std::pair<_seriesOB*, std::string>>* keys = nullptr, OBheader** kept = nullptr) {
  long images = 0;
  OBheader* patients = nullptr;
  // One count serves all four queries, each overwriting it; only the value left by ListImages is
  // added up.
  int n = 0;
  c->QueryPatients(nullptr, &patients, &n, nullptr);
  for (auto* p = static_cast<OBheader*>(patients); p; p = p->next) {
    OBheader* studies = nullptr;
    c->ListStudies(SLrecordAs<_patientOB>(p), &studies, &n, nullptr);
    for (auto* s = static_cast<OBheader*>(studies); s; s = s->next) {
      OBheader* series = nullptr;
      c->ListSeries(SLrecordAs<_studyOB>(s), &series, &n, nullptr);
      for (auto* e = static_cast<OBheader*>(series); e; e = e->next) {
        OBheader* list = nullptr;
        c->ListImages(SLrecordAs<_seriesOB>(e), &list, &n, nullptr);
        images += n;
        if (keys)
          for (auto* i = static_cast<OBheader*>(list); i; i = i->next) {
            char* k = c->GetObjectKey(i);
            // The entry holds a bare pointer to the series record, so the patients must outlive
            // the keys. A null key is stored as an empty string, which keeps one entry per listed
            // image.
            keys->emplace_back(SLrecordAs<_seriesOB>(e), k ? k : "");
            std::free(k);
          }
      }
    }
  }
  // Either the caller gets the patients and must free them, or they are freed here.
  if (kept) *kept = patients;
  else DBfreeList(patients);
  return images;
}

void BM_LoadFileSet(benchmark::State& state) {
  theSet();
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    DCDdicomdir* dd = new DCDdicomdir();
    dd->setFolder(theSet().folder.c_str());
    if (dd->load() != DCD_OK) state.SkipWithError("load failed");
    // Taken before the close and release, so the printed figure is the load alone, while the
    // benchmark's own time includes the teardown.
    double s = seconds(t);
    dd->close();
    dd->release();
    std::printf("load: %.3f s, peak %ld KiB\n", s, peakKiB());
  }
}
BENCHMARK(BM_LoadFileSet)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListEveryLevel(benchmark::State& state) {
  theSet();
  for (auto _ : state) {
    Opened o;
    // The clock starts after the connection is created, so the printed time leaves that step out
    // although the benchmark's own time has it.
    auto t = std::chrono::steady_clock::now();
    long images = listAll(o.c);
    double s = seconds(t);
    // 5000 x 2 x 5 = 50,000 images are expected. SkipWithError does not leave the function, so the
    // line below still prints.
    if (images != long{kPatients} * kSeries * kImages) state.SkipWithError("images missing");
    std::printf("load and list every level: %.3f s for %ld images, peak %ld KiB\n", s, images, peakKiB());
  }
}
BENCHMARK(BM_ListEveryLevel)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FetchEveryImage(benchmark::State& state) {
  theSet();
  for (auto _ : state) {
    Opened o;
    std::vector<std::pair<_seriesOB*, std::string>> keys;
    OBheader* patients = nullptr;
    // Gathers all keys before the clock starts, so that only the fetches are timed.
    listAll(o.c, &keys, &patients);
    auto t = std::chrono::steady_clock::now();
    long fetched = 0;
    for (auto& [series, key] : keys) {
      _imageOB* image = nullptr;
      if (o.c->FetchImage(series, key.c_str(), &image, nullptr) == 0) ++fetched;
    }
    double s = seconds(t);
    if (fetched != static_cast<long>(keys.size())) state.SkipWithError("fetch failed");
    std::printf("fetch every image: %.3f s for %ld images, peak %ld KiB\n", s, fetched, peakKiB());
    // Freed only now because the fetches used the series pointers stored in the keys.
    DBfreeList(patients);
  }
}
BENCHMARK(BM_FetchEveryImage)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------- the study desktop
QApplication& desktopApp() {
  static int argc = 1;
  static char name[] = "bench_selection";
  static char* argv[] = {name, nullptr};
  // A platform already chosen in the environment is kept. This must run before the QApplication
  // below is constructed.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

// Expands every patient of the 50,000-image set (studies, series and image items), beside the time
// the connection takes to load the same file set.
void BM_DesktopExpandAll(benchmark::State& state) {
  theSet();
  desktopApp();
  for (auto _ : state) {
    Opened o;
    auto t = std::chrono::steady_clock::now();
    OBheader* patients = nullptr;
    int n = 0;
    o.c->QueryPatients(nullptr, &patients, &n, nullptr);
    double load = seconds(t);
    long items = 0;
    {
      // The inner scope destroys the desktop before the patient list is freed, as its items were
      // made from those records.
      CSLdesktop desktop;
      desktop.InitTree(nullptr);
      t = std::chrono::steady_clock::now();
      for (auto* p = static_cast<OBheader*>(patients); p; p = p->next) desktop.ShowPatient(SLrecordAs<_patientOB>(p), true);
      double expand = seconds(t);
      // Walks patients, studies, series and images through the sibling links and counts the last
      // level. It runs after the expand time was taken and so adds nothing to it.
      for (auto* r = static_cast<SLitem*>(desktop.Tree().GetFirstItem()); r; r = r->Next())
        for (SLitem* st = r->FirstChild(); st; st = st->Next())
          for (SLitem* se = st->FirstChild(); se; se = se->Next())
            for (SLitem* i = se->FirstChild(); i; i = i->Next()) ++items;
      if (items != long{kPatients} * kSeries * kImages) state.SkipWithError("image items missing");
      std::printf("desktop expand-all: %.3f s for %d patients and %ld image items (file-set load %.3f s), peak %ld KiB\n",
                  expand, n, items, load, peakKiB());
    }
    DBfreeList(patients);
  }
}
BENCHMARK(BM_DesktopExpandAll)->Unit(benchmark::kMillisecond)->Iterations(1);

// One series of 3000 images; F5 on it lists it again and keeps its items (goal: under 0.5 s).
struct BigSeries {
  std::string folder;
  BigSeries() {
    char tmpl[] = "/tmp/qnzv-desktop-bench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    folder = tmpl;
    DCDdicomdir* root = new DCDdicomdir();
    root->setFolder(tmpl);
    DCDcore* patient = add(root, "PATIENT", DCD_TAG_PATIENT_ID, "BIG");
    patient->setText(DCD_TAG_PATIENT_NAME, "DOE^BIG");
    DCDcore* st = add(patient, "STUDY", 0x0020000D, "1.2.826.0.1.3680043.9");
    st->setText(0x00080020, "20240115");
    DCDcore* se = add(st, "SERIES", 0x0020000E, "1.2.826.0.1.3680043.9.1");
    se->setText(0x00080060, "CT");
    se->setInt(0x00200011, 1);
    std::filesystem::create_directories(folder + "/S");
    for (int i = 0; i < 3000; ++i) {
      std::string name = "S/I" + std::to_string(i);
      DCDcore* im = add(se, "IMAGE", DCD_TAG_FILE_SOP_INSTANCE, "1.2.826.0.1.3680043.9.1." + std::to_string(i + 1));
      int fd = ::open((folder + "/" + name).c_str(), O_CREAT | O_WRONLY, 0600);
      if (fd >= 0) ::close(fd);
      // The name has a single separator, at index 1, so S/I12 becomes S\I12 once the file has been
      // created.
      name[1] = '\\';
      im->setText(DCD_TAG_FILE_ID, name.c_str());
      im->setText(DCD_TAG_FILE_SOP_CLASS, "1.2.840.10008.5.1.4.1.1.2");
      im->setInt(0x00200013, i + 1);
    }
    if (root->lock() != DCD_OK || root->save() != DCD_OK) std::abort();
    root->unlock();
    root->close();
    root->release();
  }
  ~BigSeries() { std::filesystem::remove_all(folder); }
};

void BM_DesktopRefreshBigSeries(benchmark::State& state) {
  // Static, so repeated calls of this function share one generated set, removed at program exit.
  static BigSeries set;
  desktopApp();
  SLconnectionList* list = SLconnectionList::GetInstance();
  list->AddRef();
  SLconnection* c = list->CreateTemporaryDicomDir(set.folder.c_str());
  OBheader* patients = nullptr;
  int n = 0;
  c->QueryPatients(nullptr, &patients, &n, nullptr);
  {
    CSLdesktop desktop;
    desktop.InitTree(nullptr);
    auto t = std::chrono::steady_clock::now();
    // Fills the tree once, outside the measured loop; its time is printed beside each refresh for
    // comparison.
    desktop.ShowPatient(SLrecordAs<_patientOB>(patients), true);
    double fill = seconds(t);
    // Goes from the first patient to its first study and then to that study's first series, giving
    // null if a level is empty.
    SLitem* series = desktop.Tree().GetFirstItem() ? static_cast<SLitem*>(desktop.Tree().GetFirstItem())->FirstChild() : nullptr;
    series = series ? series->FirstChild() : nullptr;
    if (!series) state.SkipWithError("no series");
    for (auto _ : state) {
      if (!series) break;
      t = std::chrono::steady_clock::now();
      // The same item pointer serves every pass, so a refresh has to leave the series item itself
      // alive.
      desktop.RefreshSeries(series, false);
      double refresh = seconds(t);
      long images = 0;
      for (SLitem* i = series->FirstChild(); i; i = i->Next()) ++images;
      // An exact match catches dropped items as well as duplicated ones.
      if (images != 3000) state.SkipWithError("image items lost");
      std::printf("F5 on a 3000-image series: %.3f s (goal 0.5 s; first fill %.3f s)\n", refresh, fill);
    }
  }
  DBfreeList(patients);
  // Balances the AddRef above, after the desktop and the patient list are gone.
  list->Release();
}
BENCHMARK(BM_DesktopRefreshBigSeries)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
