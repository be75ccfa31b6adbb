// Whole-program timing: process start to the main window shown, in a private X server, on a warm cache.
#include "QnzvTest.h"
#include "QnzvXServer.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace {
// Times launches of the installed program from outside it. Each iteration forks and executes the
// binary against a private X server, polls that server until it has the QnZV window, and reports
// the elapsed seconds as manual time. The environment is set once before the loop, so every child
// inherits the same display and the same temporary folders.
void BM_StartToMainWindow(benchmark::State& state) {
  XServer x;
  if (!x.ok()) {
    state.SkipWithError("Xvfb could not be started");
    return;
  }
  qnzvtest::TempDir dir;
  std::filesystem::create_directories(dir / "run");
  std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
  const std::string program = (qnzvtest::installTree() / "bin" / "qnzv").string();
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      execl(program.c_str(), program.c_str(), "Automated", (char*)nullptr);
      _exit(127);
    }
    bool shown = false;
    // Polling sleeps 2 ms between looks, which bounds how fine the figure can be; 30 seconds is
    // the limit for a launch.
    while (!shown && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30)) {
      shown = x.hasWindow("QnZV");
      if (!shown) usleep(2000);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    // The time is already taken, so shutdown is not counted. Waiting for the child keeps its
    // window from being found by the next iteration.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (!shown) {
      state.SkipWithError("the main window did not appear");
      break;
    }
  }
}
BENCHMARK(BM_StartToMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace
