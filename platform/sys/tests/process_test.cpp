/*
 * Tests starting programs and opening documents: arguments arrive whole, a failed start is
 * answered with an errno value, and stray descriptors stay behind. What the child saw is judged
 * from the files it leaves in a temporary folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "QnzvTest.h"
#include "SYprocess.h"

using namespace sys;

TEST(SpawnProgram, ArgumentsReachTheProgramUnparsed) {
  qnzvtest::TempDir d;
  // Names that a shell would split or expand.
  std::string src = (d / "a b; echo $HOME `x` *").string();
  std::string dst = (d / "copy 'quoted' | >out").string();
  qnzvtest::writeFile(src, "payload");
  pid_t pid = 0;
  // "--" ends cp's options, so both names are taken as operands.
  ASSERT_EQ(spawnProgram("cp", {"--", src, dst}, &pid), 0);
  EXPECT_EQ(waitProgram(pid), 0);
  EXPECT_EQ(qnzvtest::readFile(dst), "payload");
  // The source and its copy; a shell acting on the '>' in the name would have made something else.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d.path()), {}), 2);
}

TEST(SpawnProgram, ExitStatusAndMissingProgram) {
  pid_t pid = 0;
  ASSERT_EQ(spawnProgram("/bin/false", {}, &pid), 0);
  EXPECT_EQ(waitProgram(pid), 1);
  EXPECT_EQ(spawnProgram("/no/such/program", {}, &pid), ENOENT);
  EXPECT_EQ(spawnProgram("no-such-program-qnzv", {}, &pid), ENOENT);
  EXPECT_EQ(spawnProgram("", {}, &pid), EINVAL);
}

TEST(SpawnProgram, OnlyStandardDescriptorsAreInherited) {
  qnzvtest::TempDir d;
  int leak = open((d / "leak").string().c_str(), O_CREAT | O_RDWR, 0600);  // no close-on-exec
  ASSERT_GE(leak, 3);
  std::string out = (d / "fds").string();
  pid_t pid = 0;
  // $$ is the shell's own process id, so it lists the descriptors that it was started with, plus
  // any it opened itself.
  ASSERT_EQ(spawnProgram("/bin/sh", {"-c", "ls /proc/$$/fd > \"$1\"", "sh", out}, &pid), 0);
  EXPECT_EQ(waitProgram(pid), 0);
  close(leak);
  std::string listing = qnzvtest::readFile(out);
  EXPECT_EQ(listing.find(std::to_string(leak) + "\n"), std::string::npos) << listing;
}

TEST(OpenDocument, PassesOneAbsolutePath) {
  qnzvtest::TempDir d;
  std::string script = (d / "opener").string();
  std::string log = (d / "log").string();
  // The log is written under another name and then moved, so once it exists it is complete and the
  // wait below cannot read half of it.
  qnzvtest::writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + log + ".tmp\" && mv \"" + log +
                                  ".tmp\" \"" + log + "\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // The leading dash would look like an option if the name were passed on as given; the absolute
  // path expected below begins with '/'.
  std::string doc = "-rf report.pdf";
  qnzvtest::writeFile(d / doc, "x");
  setenv("QNZV_OPEN_COMMAND", script.c_str(), 1);
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(d.path());
  int rc = openDocument(doc);
  EXPECT_EQ(openDocument("missing.pdf"), ENOENT);
  std::filesystem::current_path(old);
  ASSERT_EQ(rc, 0);
  // The opener may still be running when openDocument returns; this waits at most 200 * 25 ms = 5
  // seconds.
  for (int i = 0; i < 200 && !std::filesystem::exists(log); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  unsetenv("QNZV_OPEN_COMMAND");
  EXPECT_EQ(qnzvtest::readFile(log), "1\n" + (std::filesystem::canonical(d.path()) / doc).string() + "\n");
}
