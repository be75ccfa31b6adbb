// A private X server (Xvfb) for tests and benchmarks that run the real program in a window.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

class XServer {
 public:
  // Starts Xvfb on the first free display from 90 up; ok() tells whether it runs.
  XServer() {
    for (int d = 90; d < 140 && pid_ <= 0; ++d) {
      if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(d)) ||
          std::filesystem::exists("/tmp/.X" + std::to_string(d) + "-lock"))
        continue;
      const std::string disp = ":" + std::to_string(d);
      pid_t p = fork();
      if (p == 0) {
        execlp("Xvfb", "Xvfb", disp.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", (char*)nullptr);
        _exit(127);
      }
      if (p < 0) return;
      for (int i = 0; i < 200; ++i) {
        if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(d))) {
          pid_ = p;
          display_ = disp;
          break;
        }
        int st = 0;
        if (waitpid(p, &st, WNOHANG) == p) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (pid_ <= 0) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
      }
    }
  }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return pid_ > 0; }
  const std::string& display() const { return display_; }

  // Whether a top-level window of that name is mapped.
  bool hasWindow(const std::string& name) const {
    const std::string cmd = "DISPLAY=" + display_ + " xwininfo -root -tree 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out.find("\"" + name + "\"") != std::string::npos;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};
