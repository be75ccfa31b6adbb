/*
 * Exercises volume ids, mount table parsing, the search for removable volumes, mount change
 * detection and the eject lock. Parsing and removable detection run on made-up text and a made-up
 * sysfs tree, so their results don't depend on the machine. The mount watch needs a real mount,
 * which a forked child makes in its own namespaces.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "QnzvTest.h"
#include "SYvolume.h"

using namespace sys;
namespace fs = std::filesystem;

TEST(VolumeId, StablePerFileSystemAndDefaultWhenUnavailable) {
  qnzvtest::TempDir d;
  fs::create_directories(d / "sub");
  uint32_t a = volumeId(d.path().string());
  EXPECT_NE(a, 0u);
  EXPECT_EQ(a, volumeId((d / "sub").string()));
  EXPECT_EQ(volumeId((d / "missing").string()), kUnknownVolumeId);
  EXPECT_EQ(volumeId(""), kUnknownVolumeId);
}

TEST(MountInfo, ParsesFieldsAndEscapes) {
  auto e = parseMountInfo(
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 8:17 / /media/usb\\040stick rw,nosuid master:2 shared:3 - vfat /dev/sdb1 rw\n"
      "bad line\n"
      "41 22 0:5 /x /run\\134y rw - tmpfs tmpfs rw\n");
  // "bad line" is dropped without ending the parse, so index 2 is the /run line. Octal 040 is a
  // space and 134 a backslash. The optional fields before the lone dash vary in number: two in
  // entry 1, none in entry 2.
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[1].major, 8u);
  EXPECT_EQ(e[1].minor, 17u);
  EXPECT_EQ(e[1].mountPoint, "/media/usb stick");
  EXPECT_EQ(e[1].fsType, "vfat");
  EXPECT_EQ(e[1].source, "/dev/sdb1");
  EXPECT_EQ(e[2].root, "/x");
  EXPECT_EQ(e[2].mountPoint, "/run\\y");
}

TEST(RemovableVolumes, FromRemovableFlagAndOpticalDrives) {
  qnzvtest::TempDir sys;
  auto put = [&](const std::string& rel, const std::string& text) {
    fs::create_directories((sys / rel).parent_path());
    qnzvtest::writeFile(sys / rel, text);
  };
  put("block/sda/removable", "0\n");
  put("block/sda/sda1/partition", "1\n");
  put("block/sdb/removable", "1\n");
  put("block/sdb/sdb1/partition", "1\n");
  put("block/sr0/removable", "1\n");
  put("block/sdc/removable", "1\n");  // no device link: found by its name
  fs::create_directories(sys / "dev/block");
  // The targets resolve from the link's own folder, dev/block, so "../../" leads back to the top
  // of the made-up tree. The link name is the major:minor pair of the mount line.
  fs::create_symlink("../../block/sda/sda1", sys / "dev/block/8:1");
  fs::create_symlink("../../block/sdb/sdb1", sys / "dev/block/8:17");
  fs::create_symlink("../../block/sr0", sys / "dev/block/11:0");
  std::string info =
      "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "40 22 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n"
      "41 22 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
      "42 22 8:33 / /media/other rw - vfat /dev/sdc1 rw\n"
      "43 22 0:5 / /tmp rw - tmpfs tmpfs rw\n";
  auto v = removableVolumes(info, sys.path().string());
  // sda1 drops out because its parent disk has flag 0, and the tmpfs mount has no disk here. The
  // rest keep the order of the mount lines.
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].mountPoint, "/media/usb stick");
  EXPECT_EQ(v[0].disk, "sdb");
  EXPECT_FALSE(v[0].optical);
  EXPECT_EQ(v[1].mountPoint, "/media/cdrom");
  EXPECT_TRUE(v[1].optical);
  EXPECT_EQ(v[2].disk, "sdc");
  // The running system answers without failing.
  (void)removableVolumes();
}

TEST(MountWatch, QuietTableAndAMountSeenInANamespace) {
  MountWatch w;
  ASSERT_TRUE(w.valid());
  EXPECT_FALSE(w.changed(0));
  qnzvtest::TempDir d;
  fs::create_directories(d / "mnt");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The new user namespace lets an ordinary user mount. Status 77 means the setup was refused
    // and becomes a skip below; 3 and 4 are real failures.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
    // Making the whole tree private stops mount events from passing between this namespace and the
    // one it was copied from.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
    // Created after the remount, so that the remount can't count as a change.
    MountWatch inner;
    if (inner.changed(0)) _exit(3);
    if (mount("none", (d / "mnt").c_str(), "tmpfs", 0, "size=64k") != 0) _exit(77);
    // _exit skips destructors, so the child doesn't run the one of the TempDir it shares with the
    // parent.
    _exit(inner.changed(2000) ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no user namespaces here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(EjectLock, NothingToDoOffAnOpticalDrive) {
  qnzvtest::TempDir d;
  EXPECT_EQ(setEjectLock(d.path().string(), true), 0);
  EXPECT_EQ(setEjectLock((d / "missing").string(), true), 0);
  EjectLock l(d.path().string());
  EXPECT_EQ(l.state(), 0);
}
