/*
 * Runs small BAthread subclasses through start, stop, join, priority changes and destruction. Each
 * run() loops on waitForStop until stop() is called, and its return value can be read through
 * exitCode() after join(). The test and the worker share only atomics, which the tests poll to
 * know that the thread has really got going.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "BAthread.h"

namespace {

class Worker : public BAthread {
 public:
  // Stopping and joining belongs in this destructor: the members that run() uses are destroyed
  // before the base destructor starts.
  ~Worker() override {
    stop();
    join();
  }
  std::atomic<int> loops{0};
  // -100 lies outside the nice range of -20 to 19, so it marks that run() has not stored a value
  // yet.
  std::atomic<int> nice{-100};

 protected:
  uint32_t run() override {
    errno = 0;
    // Linux keeps a nice value per thread, so the kernel thread id is passed instead of the
    // process id.
    nice.store(getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))));
    while (!waitForStop(std::chrono::milliseconds(1))) ++loops;
    return 42;
  }
};

int processNice() {
  errno = 0;
  return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

}  // namespace

TEST(BAthread, StartStopJoin) {
  Worker w;
  EXPECT_FALSE(w.isRunning());
  w.join();  // nothing to wait for
  ASSERT_TRUE(w.start());
  EXPECT_TRUE(w.isRunning());
  EXPECT_FALSE(w.start());  // already running
  while (w.loops.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  w.stop();
  w.join();
  EXPECT_FALSE(w.isRunning());
  EXPECT_EQ(w.exitCode(), 42u);
  EXPECT_EQ(w.threadId(), 0);
  // It can run again after it ended.
  ASSERT_TRUE(w.start());
  w.stop();
  w.join();
  EXPECT_EQ(w.exitCode(), 42u);
}

TEST(BAthread, BelowNormalRaisesTheNiceValueOfThatThreadOnly) {
  int base = processNice();
  Worker low;
  ASSERT_TRUE(low.start(BAthread::Priority::BelowNormal));
  while (low.nice.load() == -100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Nice values end at 19, so a high starting value must not push the expected sum past it.
  EXPECT_EQ(low.nice.load(), std::min(19, base + BA_BELOW_NORMAL_NICE_STEP));
  EXPECT_EQ(processNice(), base);  // the calling thread keeps its priority
  low.stop();
  low.join();
  EXPECT_FALSE(low.setPriority(BAthread::Priority::BelowNormal));  // no longer running

  Worker normal;
  ASSERT_TRUE(normal.start());
  while (normal.nice.load() == -100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(normal.nice.load(), base);
  EXPECT_TRUE(normal.setPriority(BAthread::Priority::BelowNormal));
  errno = 0;
  // The worker stores its nice value once, at the start, so the later change has to be read from
  // outside by thread id.
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(normal.threadId())),
            std::min(19, base + BA_BELOW_NORMAL_NICE_STEP));
}

// A thread that reports through state outside the object whether its run() has ended.
class OutsideWorker : public BAthread {
 public:
  // The pointers are not owned; both targets must outlive the thread.
  OutsideWorker(std::atomic<int>* loops, std::atomic<bool>* ended) : loops_(loops), ended_(ended) {}
  ~OutsideWorker() override {
    stop();
    join();
  }

 protected:
  uint32_t run() override {
    while (!waitForStop(std::chrono::milliseconds(1))) ++*loops_;
    // Set after the loop has ended, so a true value means the counter no longer moves.
    ended_->store(true);
    return 7;
  }

 private:
  std::atomic<int>* loops_;
  std::atomic<bool>* ended_;
};

TEST(BAthread, DestructorStopsARunningThread) {
  auto w = std::make_unique<Worker>();
  ASSERT_TRUE(w->start());
  w.reset();  // must not hang or leak
  // Once the object is gone, run() has ended and nothing runs any more.
  std::atomic<int> loops{0};
  std::atomic<bool> ended{false};
  auto o = std::make_unique<OutsideWorker>(&loops, &ended);
  ASSERT_TRUE(o->start());
  while (loops.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Still false after three loops, which shows that the object is destroyed while run() is active.
  EXPECT_FALSE(ended.load());
  o.reset();
  EXPECT_TRUE(ended.load());
  const int after = loops.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(loops.load(), after);
}
