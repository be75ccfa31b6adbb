// The atomic file writer: a target replaced whole or not at all, no temporary left by a failure, the
// temporaries of dead writers removed by the next writer and those of live ones kept.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "SYfile.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    std::string t = (fs::temp_directory_path() / "qnzv-atomic-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string slurp(const fs::path& p) {
  std::string s;
  sys::readWholeFile(p.string(), s);
  return s;
}

std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporary) {
  TempDir d;
  std::string target = (d.path / "a.txt").string();
  ASSERT_TRUE(sys::writeFileAtomic(target, "old", 0640));
  ASSERT_TRUE(sys::writeFileAtomic(target, "new contents", 0600));
  EXPECT_EQ(slurp(target), "new contents");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // keepMode takes the old file's bits.
  chmod(target.c_str(), 0604);
  sys::AtomicFile f;
  ASSERT_TRUE(f.open(target, sys::AtomicFile::Options{0600, true}));
  EXPECT_EQ(fs::path(f.temporaryPath()).parent_path(), d.path);
  EXPECT_EQ(fs::path(f.temporaryPath()).filename().string().rfind(".a.txt.qnzv-", 0), 0u);
  ASSERT_EQ(write(f.fd(), "x", 1), 1);
  EXPECT_EQ(slurp(target), "new contents");  // nothing visible before the commit
  ASSERT_TRUE(f.commit());
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(names(d.path), std::vector<std::string>{"a.txt"});
}

TEST(AtomicFile, FailuresLeaveTheOldFileAndNoTemporary) {
  TempDir d;
  // The rename fails: the target is a folder.
  fs::create_directories(d.path / "dir" / "inside");
  std::string error;
  EXPECT_FALSE(sys::writeFileAtomic((d.path / "dir").string(), "bytes", 0600, &error));
  EXPECT_NE(error.find("dir"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(d.path / "dir" / "inside"));
  EXPECT_EQ(names(d.path), std::vector<std::string>{"dir"});
  // No folder to create the temporary in.
  EXPECT_FALSE(sys::writeFileAtomic((d.path / "missing" / "x").string(), "bytes"));
  // Abandoned: the old file stays.
  std::string target = (d.path / "keep").string();
  ASSERT_TRUE(sys::writeFileAtomic(target, "old"));
  {
    sys::AtomicFile f;
    ASSERT_TRUE(f.open(target));
    ASSERT_EQ(write(f.fd(), "partial", 7), 7);
  }  // destroyed without a commit
  EXPECT_EQ(slurp(target), "old");
  EXPECT_EQ(names(d.path), (std::vector<std::string>{"dir", "keep"}));
  // Without replacing: an existing target stays and the temporary goes.
  sys::AtomicFile n;
  ASSERT_TRUE(n.open(target, sys::AtomicFile::Options{0600, false, true}));
  EXPECT_FALSE(n.commit());
  EXPECT_EQ(slurp(target), "old");
  EXPECT_EQ(names(d.path), (std::vector<std::string>{"dir", "keep"}));
}

TEST(AtomicFile, APlantedLinkIsReplacedNotFollowed) {
  TempDir d;
  std::string victim = (d.path / "victim").string();
  ASSERT_TRUE(sys::writeFileAtomic(victim, "keep me"));
  fs::create_symlink(victim, d.path / "target");
  ASSERT_TRUE(sys::writeFileAtomic((d.path / "target").string(), "new"));
  EXPECT_EQ(slurp(victim), "keep me");
  EXPECT_FALSE(fs::is_symlink(d.path / "target"));
  EXPECT_EQ(slurp(d.path / "target"), "new");
}

// A writer killed before its commit leaves a temporary that the next writer of the target removes; a
// live writer's temporary stays.
TEST(AtomicFile, DeadWritersTemporariesGoLiveOnesStay) {
  TempDir d;
  std::string target = (d.path / "t.dcm").string();
  ASSERT_TRUE(sys::writeFileAtomic(target, "old"));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sys::AtomicFile f;
    if (!f.open(target)) _exit(1);
    char c = 1;
    if (write(ready[1], &c, 1) != 1) _exit(1);
    for (;;) pause();
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(names(d.path).size(), 2u);
  // While it lives, another writer keeps its temporary.
  ASSERT_TRUE(sys::writeFileAtomic(target, "second"));
  EXPECT_EQ(names(d.path).size(), 2u);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(slurp(target), "second");
  ASSERT_TRUE(sys::writeFileAtomic(target, "third"));
  EXPECT_EQ(names(d.path), std::vector<std::string>{"t.dcm"});
  // A dead writer's temporary of another target in the folder goes too; a hidden file of the user's
  // that only looks like a temporary stays.
  ASSERT_TRUE(sys::writeFileAtomic((d.path / ".other.dcm.qnzv-abcdef").string(), "x"));
  ASSERT_TRUE(sys::writeFileAtomic((d.path / ".profile.backup").string(), "x"));
  ASSERT_TRUE(sys::writeFileAtomic(target, "fourth"));
  EXPECT_EQ(names(d.path), (std::vector<std::string>{".profile.backup", "t.dcm"}));
  close(ready[0]);
  close(ready[1]);
}
