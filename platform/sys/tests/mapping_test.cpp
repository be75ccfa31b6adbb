/*
 * Tests file-backed temporary memory: its bytes outlive an unmap, views may start at unaligned
 * offsets, and a bad size, a missing folder or a lack of room is refused at creation. The folder
 * is checked to be empty while a mapping exists, which shows that the backing file has no name.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "QnzvTest.h"
#include "SYmapping.h"

using namespace sys;

TEST(TempMapping, NamelessAndKeepsItsBytesAcrossRemaps) {
  qnzvtest::TempDir d;
  const uint64_t size = 3 * 1024 * 1024 + 123;
  auto m = TempMapping::create(d.path().string(), size);
  ASSERT_TRUE(m);
  EXPECT_TRUE(std::filesystem::is_empty(d.path()));
  auto* p = static_cast<uint8_t*>(m->data());
  for (uint64_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(i * 31 + 7);
  m->unmap();
  EXPECT_FALSE(m->mapped());
  ASSERT_TRUE(m->remap());
  p = static_cast<uint8_t*>(m->data());
  bool same = true;
  for (uint64_t i = 0; i < size && same; ++i) same = p[i] == static_cast<uint8_t>(i * 31 + 7);
  EXPECT_TRUE(same);
  // A view at an offset that is not page aligned.
  auto* v = static_cast<uint8_t*>(m->mapView(5000, 100));
  ASSERT_NE(v, nullptr);
  // The pattern at 5000 is (155000 + 7) mod 256 = 127.
  EXPECT_EQ(v[0], static_cast<uint8_t>(5000 * 31 + 7));
  TempMapping::unmapView(v, 100);
  // Eleven bytes from size - 10 would end one byte past the mapping.
  EXPECT_EQ(m->mapView(size - 10, 11), nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(d.path()));
}

TEST(TempMapping, BadArgumentsAreErrors) {
  qnzvtest::TempDir d;
  std::string err;
  EXPECT_FALSE(TempMapping::create(d.path().string(), 0, &err));
  EXPECT_FALSE(TempMapping::create((d / "missing").string(), 4096, &err));
  EXPECT_NE(err.find("missing"), std::string::npos);
}

// A file system without room (here a file-size limit) is an error at creation, not a later SIGBUS.
TEST(TempMapping, FullFileSystemIsReportedAtCreation) {
  qnzvtest::TempDir d;
  // The limit is set in a child so that it does not bind the test program; the exit code tells
  // which step failed.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default this signal would kill the child; ignored, the oversized request returns an
    // error.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl{1 << 20, 1 << 20};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(2);
    std::string err;
    auto small = TempMapping::create(d.path().string(), 512 * 1024, &err);
    if (!small) _exit(3);
    auto big = TempMapping::create(d.path().string(), 64 << 20, &err);
    if (big) _exit(4);
    _exit(err == "no space" ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(std::filesystem::is_empty(d.path()));
}
