// Loading generated file sets: 10,000 and 100,000 image records (10 patients, 10 studies each,
// 10 series per study, the images spread over the series).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "DCDdicomdir.h"

namespace {

DCDcore* add(DCDcore* parent, const char* type, uint32_t keyTag, const std::string& key) {
  DCDcore* r = DCDnewRecord(type);
  r->setText(keyTag, key.c_str());
  parent->appendChild(r, true);
  return r;
}

// The generated folders, removed when the program ends.
struct Folders {
  std::map<int, std::string> made;
  ~Folders() {
    for (auto& [n, path] : made) std::filesystem::remove_all(path);
  }
};

// The folder of a file set with `images` image records, written once per size.
std::string fileSet(int images) {
  static Folders folders;
  auto& made = folders.made;
  auto it = made.find(images);
  if (it != made.end()) return it->second;
  char tmpl[] = "/tmp/qnzv-dicomdir-bench-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  DCDdicomdir* root = new DCDdicomdir();
  root->setFolder(tmpl);
  int perSeries = images / 1000;
  for (int p = 0; p < 10; ++p) {
    DCDcore* patient = add(root, "PATIENT", DCD_TAG_PATIENT_ID, "PAT" + std::to_string(p));
    patient->setText(DCD_TAG_PATIENT_NAME, ("Doe^Patient" + std::to_string(p)).c_str());
    for (int s = 0; s < 10; ++s) {
      std::string study = "1.2.999.7.41.9." + std::to_string(p) + "." + std::to_string(s);
      DCDcore* st = add(patient, "STUDY", 0x0020000D, study);
      st->setText(0x00080020, "20240115");
      st->setText(0x00081030, "BENCHMARK STUDY");
      for (int e = 0; e < 10; ++e) {
        std::string series = study + "." + std::to_string(e);
        DCDcore* se = add(st, "SERIES", 0x0020000E, series);
        se->setText(0x00080060, "CT");
        se->setInt(0x00200011, e + 1);
        for (int i = 0; i < perSeries; ++i) {
          DCDcore* im = add(se, "IMAGE", DCD_TAG_FILE_SOP_INSTANCE, series + "." + std::to_string(i + 1));
          im->setText(DCD_TAG_FILE_ID, ("P" + std::to_string(p) + "\\S" + std::to_string(s) + "\\E" +
                                        std::to_string(e) + "\\I" + std::to_string(i))
                                           .c_str());
          im->setText(DCD_TAG_FILE_SOP_CLASS, "1.2.840.10008.5.1.4.1.1.2");
          im->setInt(0x00200013, i + 1);
        }
      }
    }
  }
  if (root->save() != DCD_OK) std::abort();
  root->close();
  root->release();
  made[images] = tmpl;
  return tmpl;
}

void BM_LoadFileSet(benchmark::State& state) {
  int images = static_cast<int>(state.range(0));
  std::string folder = fileSet(images);
  DCDdicomdir* root = new DCDdicomdir();
  root->setFolder(folder.c_str());
  int loaded = 0;
  for (auto _ : state) {
    if (root->load() != DCD_OK) state.SkipWithError("load failed");
    loaded = root->countOfType(DCD_IMAGE);
  }
  if (loaded != images) state.SkipWithError("wrong image count");
  state.counters["images"] = loaded;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(folder + "/DICOMDIR"));
  root->close();
  root->release();
}

}  // namespace

BENCHMARK(BM_LoadFileSet)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
