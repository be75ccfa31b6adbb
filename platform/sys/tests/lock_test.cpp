#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "QnzvTest.h"
#include "SYlock.h"

using namespace sys;

TEST(FileLock, ExcludesAndTimesOut) {
  qnzvtest::TempDir d;
  std::string p = (d / "x.lock").string();
  FileLock a(p), b(p);
  ASSERT_TRUE(a.acquire(0));
  EXPECT_FALSE(b.tryAcquire());
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(b.acquire(150));
  auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(150));
  a.release();
  EXPECT_TRUE(b.acquire(0));
  FileLock bad((d / "no/such/dir/x.lock").string());
  EXPECT_FALSE(bad.acquire(0));
}

TEST(FileLock, DyingHolderReleasesIt) {
  qnzvtest::TempDir d;
  std::string p = (d / "x.lock").string();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    FileLock l(p);
    if (!l.acquire(-1)) _exit(1);
    char c = 1;
    if (write(fds[1], &c, 1) != 1) _exit(1);
    for (;;) pause();
  }
  char c;
  ASSERT_EQ(read(fds[0], &c, 1), 1);
  FileLock mine(p);
  EXPECT_FALSE(mine.acquire(50));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(mine.acquire(2000));
  close(fds[0]);
  close(fds[1]);
}
