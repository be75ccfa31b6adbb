// Thread base class: a subclass overrides run(), which is the thread's procedure.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class BAthread {
 public:
  enum class Priority { Normal, BelowNormal };

  BAthread() = default;
  // Asks the thread to stop and joins it. A subclass whose run() uses its own members must stop and
  // join in its own destructor, before those members go.
  virtual ~BAthread();
  BAthread(const BAthread&) = delete;
  BAthread& operator=(const BAthread&) = delete;

  // Creates the thread running run(). False when it already runs or cannot be created.
  bool start(Priority priority = Priority::Normal);
  // Asks run() to end (see stopRequested and waitForStop); does not wait.
  void stop();
  // Waits for the thread to end; nothing when it was not started. Not from the thread itself.
  void join();
  bool isRunning() const { return running_.load(); }
  bool joinable() const { return thread_.joinable(); }
  // The value run() returned (0 before it ended).
  uint32_t exitCode() const { return exitCode_.load(); }

  // "Below normal" priority: raises the thread's nice value (setpriority on its thread id). True when
  // applied; false when the thread does not run.
  bool setPriority(Priority priority);
  // The kernel thread id while it runs, else 0.
  int32_t threadId() const { return tid_.load(); }

 protected:
  virtual uint32_t run() = 0;

  bool stopRequested() const { return stop_.load(); }
  // Sleeps until stop() is called or the time passes; true when a stop was asked.
  bool waitForStop(std::chrono::milliseconds timeout);

 private:
  void body(Priority priority);

  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::atomic<int32_t> tid_{0};
  std::atomic<uint32_t> exitCode_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
};

// How much "below normal" raises the nice value.
constexpr int BA_BELOW_NORMAL_NICE_STEP = 5;
