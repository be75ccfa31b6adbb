/*
 * Runs a subclass's run() on a std::thread and publishes its state through atomics. start() sets
 * the flags and spawns body(), which records the thread id, applies the priority, calls run() and
 * stores the exit code before it clears running_. Stopping is cooperative: stop() sets a flag and
 * wakes waitForStop().
 */
#include "BAthread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "LGlog.h"

namespace {

bool applyPriority(int32_t tid, BAthread::Priority priority) {
  if (tid <= 0) return false;
  if (priority == BAthread::Priority::Normal) return true;
  // -1 is also a valid nice value, so only errno, cleared beforehand, tells a failure from it.
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (nice == -1 && errno != 0) return false;
  int target = nice + BA_BELOW_NORMAL_NICE_STEP;
  if (target > 19) target = 19;
  return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), target) == 0;
}

}  // namespace

BAthread::~BAthread() {
  stop();
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }
}

bool BAthread::start(Priority priority) {
  if (running_.load()) return false;
  if (thread_.joinable()) thread_.join();  // a previous run has ended
  stop_.store(false);
  exitCode_.store(0);
  // Set before the thread exists, because body() clears it at the end; a later store could mark a
  // finished thread as running.
  running_.store(true);
  try {
    thread_ = std::thread(&BAthread::body, this, priority);
  } catch (const std::system_error&) {
    running_.store(false);
    LGdiagnostic(LG_BASE, LG_LEVEL_ERROR, "BAthread::start: cannot create the thread\n");
    return false;
  }
  return true;
}

void BAthread::body(Priority priority) {
  tid_.store(static_cast<int32_t>(syscall(SYS_gettid)));
  if (priority != Priority::Normal) applyPriority(tid_.load(), priority);
  uint32_t code = run();
  exitCode_.store(code);
  tid_.store(0);
  running_.store(false);
}

void BAthread::stop() {
  {
    // Under the mutex the flag cannot change between a waiter's check and its sleep, which would
    // lose the wake-up.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true);
  }
  wake_.notify_all();
}

void BAthread::join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool BAthread::setPriority(Priority priority) {
  return running_.load() && applyPriority(tid_.load(), priority);
}

bool BAthread::waitForStop(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return wake_.wait_for(lock, timeout, [this] { return stop_.load(); });
}
