// Loading generated file sets: 10,000 and 100,000 image records (10 patients, 10 studies each,
// 10 series per study, the images spread over the series). The listing benchmarks run the probe and
// the reference dump of the same DICOMDIR in the same run and report time and peak memory of both,
// with their ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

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

void writeFileSet(const char* folder, int images) {
  DCDdicomdir* root = new DCDdicomdir();
  root->setFolder(folder);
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
  if (root->save() != DCD_OK) _exit(1);
  root->close();
  root->release();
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
  // Written by a child process, so that the records it builds never swell this one: the peak
  // memory of the programs run below is measured from their fork.
  pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    writeFileSet(tmpl, images);
    _exit(0);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  made[images] = tmpl;
  return tmpl;
}

void BM_LoadFileSet(benchmark::State& state) {
  int images = static_cast<int>(state.range(0));
  std::string folder = fileSet(images);
  // Peak memory of one load in a child process, before this one has loaded anything.
  pid_t pid = fork();
  if (pid == 0) {
    DCDdicomdir* once = new DCDdicomdir();
    once->setFolder(folder.c_str());
    _exit(once->load() == DCD_OK ? 0 : 1);
  }
  int status = 0;
  struct rusage use {};
  if (pid < 0 || wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    state.SkipWithError("load in a child failed");
  state.counters["peak_MiB"] = static_cast<double>(use.ru_maxrss) / 1024;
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

struct Run {
  double seconds = 0;
  double peakKiB = 0;
  bool ok = false;
};

// One child process with its output thrown away: wall time and peak resident memory.
Run runChild(const std::vector<std::string>& argv) {
  Run r;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage use {};
  if (wait4(pid, &status, 0, &use) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peakKiB = static_cast<double>(use.ru_maxrss);
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// `qnzv-probe dicomdir` (load and list) against `dcmdump +L` of the same file. The manual time is
// the probe's; the counters give both and the ratios probe / reference.
void BM_ListingAgainstReference(benchmark::State& state) {
  int images = static_cast<int>(state.range(0));
  std::string folder = fileSet(images);
  double probeTime = 0, referenceTime = 0, probePeak = 0, referencePeak = 0;
  // Another build's probe may be measured instead, for before/after figures.
  const char* other = std::getenv("QNZV_BENCH_PROBE");
  std::string probe = other && *other ? other : QNZV_PROBE_BINARY;
  for (auto _ : state) {
    Run p = runChild({probe, "dicomdir", folder});
    Run d = runChild({"dcmdump", "+L", folder + "/DICOMDIR"});
    if (!p.ok || !d.ok) {
      state.SkipWithError("a listing failed (is dcmdump installed?)");
      break;
    }
    state.SetIterationTime(p.seconds);
    probeTime += p.seconds;
    referenceTime += d.seconds;
    probePeak = std::max(probePeak, p.peakKiB);
    referencePeak = std::max(referencePeak, d.peakKiB);
  }
  double n = static_cast<double>(state.iterations());
  state.counters["probe_ms"] = probeTime / n * 1e3;
  state.counters["dcmdump_ms"] = referenceTime / n * 1e3;
  state.counters["time_ratio"] = referenceTime > 0 ? probeTime / referenceTime : 0;
  state.counters["probe_peak_MiB"] = probePeak / 1024;
  state.counters["dcmdump_peak_MiB"] = referencePeak / 1024;
  state.counters["memory_ratio"] = referencePeak > 0 ? probePeak / referencePeak : 0;
}

}  // namespace

BENCHMARK(BM_ListingAgainstReference)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_LoadFileSet)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
