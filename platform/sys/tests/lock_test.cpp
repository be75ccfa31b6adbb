#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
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

TEST(FileLock, AnOwnedLockFileNamesItsHolderAndGoesWithIt) {
  qnzvtest::TempDir d;
  const std::string p = (d / "x.lock").string();
  // A file left by a holder that died (no lock on it) is taken over.
  qnzvtest::writeFile(p, "999999\n");
  FileLock a(p, true), b(p, true);
  ASSERT_TRUE(a.acquire(0));
  EXPECT_EQ(FileLock::holderPid(p), static_cast<long>(getpid()));
  EXPECT_FALSE(b.tryAcquire());
  EXPECT_EQ(b.lastError(), 0);  // held by another, not a failure of the file
  a.release();
  EXPECT_FALSE(std::filesystem::exists(p));
  EXPECT_EQ(FileLock::holderPid(p), 0);
  // The next holder makes the file again; a waiter that still has the removed one open never
  // counts it as held.
  FileLock c(p, true);
  ASSERT_TRUE(b.acquire(0));
  EXPECT_FALSE(c.tryAcquire());
  b.release();
  ASSERT_TRUE(c.acquire(0));
  EXPECT_TRUE(std::filesystem::exists(p));
  c.release();
  EXPECT_FALSE(std::filesystem::exists(p));
  // Where the file cannot be made, the cause is kept.
  FileLock bad((d / "no/such/dir/x.lock").string(), true);
  EXPECT_FALSE(bad.acquire(0));
  EXPECT_EQ(bad.lastError(), ENOENT);
}
