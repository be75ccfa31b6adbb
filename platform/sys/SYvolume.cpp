/*
 * Reads the mount table and sysfs to tell which mounted folders lie on removable or optical media,
 * and locks or unlocks the door of an optical drive. The mount text is split into entries, and an
 * entry's device number and source lead to the name of the whole disk, which is then looked up in
 * sysfs or opened under /dev. The watch on the table keeps a descriptor of its own and shares
 * nothing with the lookups, which read the table anew for each question.
 */
#include "SYvolume.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "SYfile.h"

namespace sys {

uint32_t volumeId(const std::string& folder) {
  struct statvfs sv;
  if (folder.empty() || ::statvfs(folder.c_str(), &sv) != 0) return kUnknownVolumeId;
  // XOR of the two halves keeps both in the result: 0x0000000500000003 gives 3 ^ 5 = 6. Equal
  // halves would cancel to 0, which is answered as the unknown id, so 0 is never returned.
  uint64_t id = static_cast<uint64_t>(sv.f_fsid);
  uint32_t folded = static_cast<uint32_t>(id ^ (id >> 32));
  return folded == 0 ? kUnknownVolumeId : folded;
}

namespace {

std::string unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Only a backslash with three octal digits after it is decoded: "\040" gives (0 << 6) | (4 <<
    // 3) | 0 = 32, a space. Anything else, including a sequence cut short by the end, is copied as
    // it stands.
    if (s[i] == '\\' && i + 3 < s.size()) {
      bool octal = true;
      for (size_t k = 1; k <= 3; ++k) octal = octal && s[i + k] >= '0' && s[i + k] <= '7';
      if (octal) {
        out += static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// The results are views into `line`, so the text must outlive them. Runs of spaces yield no empty
// fields.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> f;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    if (j > i) f.push_back(line.substr(i, j - i));
    i = j;
  }
  return f;
}

std::string firstLine(const std::string& path) {
  std::string s;
  if (!readWholeFile(path, s)) return {};
  auto n = s.find('\n');
  if (n != std::string::npos) s.resize(n);
  return s;
}

// The whole disk's name of a block device number ("sdb" for sdb1), through /sys/dev/block.
std::string diskOf(const std::string& sysRoot, unsigned major, unsigned minor, const std::string& source) {
  std::string link = sysRoot + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
  char buf[4096];
  // readlink adds no terminating zero; one byte of the buffer is held back for it.
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  if (n > 0) {
    buf[n] = 0;
    std::string target(buf);
    // .../block/sdb/sdb1 for a partition, .../block/sdb for a disk.
    struct stat st;
    std::string name = target.substr(target.find_last_of('/') + 1);
    if (::stat((link + "/partition").c_str(), &st) == 0) {
      std::string parent = target.substr(0, target.find_last_of('/'));
      return parent.substr(parent.find_last_of('/') + 1);
    }
    return name;
  }
  // No device link (a test tree, or an old kernel): take the source's name without a partition number.
  if (source.rfind("/dev/", 0) != 0) return {};
  std::string name = source.substr(5);
  if (name.rfind("sr", 0) == 0) return name;
  struct stat st;
  // A name listed directly under /block is a whole disk and is returned before digits are
  // stripped, so "mmcblk0" keeps its 0.
  if (::stat((sysRoot + "/block/" + name).c_str(), &st) == 0) return name;
  // "sdb1" becomes "sdb"; "mmcblk0p1" loses its 1, then the 'p', and becomes "mmcblk0".
  std::string base = name;
  while (!base.empty() && base.back() >= '0' && base.back() <= '9') base.pop_back();
  if (base.size() > 1 && base.back() == 'p' && base.find("mmcblk") == 0) base.pop_back();
  return base;
}

}  // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
  std::vector<MountEntry> out;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find('\n', i);
    if (j == std::string_view::npos) j = text.size();
    auto f = fields(text.substr(i, j - i));
    i = j + 1;
    // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
    size_t dash = 0;
    // The number of optional fields varies, so the lone "-" is searched for from index 6, the
    // first place it can stand. With one optional field it is at 7, the type at 8 and the source
    // at 9.
    for (size_t k = 6; k < f.size(); ++k)
      if (f[k] == "-") {
        dash = k;
        break;
      }
    if (dash == 0 || dash + 2 >= f.size()) continue;
    MountEntry e;
    auto colon = f[2].find(':');
    if (colon == std::string_view::npos) continue;
    std::from_chars(f[2].data(), f[2].data() + colon, e.major);
    std::from_chars(f[2].data() + colon + 1, f[2].data() + f[2].size(), e.minor);
    e.root = unescape(f[3]);
    e.mountPoint = unescape(f[4]);
    e.fsType = unescape(f[dash + 1]);
    e.source = unescape(f[dash + 2]);
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<RemovableVolume> removableVolumes(std::string_view mountInfo, const std::string& sysRoot) {
  std::vector<RemovableVolume> out;
  for (const auto& e : parseMountInfo(mountInfo)) {
    if (e.source.rfind("/dev/", 0) != 0) continue;
    std::string disk = diskOf(sysRoot, e.major, e.minor, e.source);
    if (disk.empty()) continue;
    bool optical = disk.rfind("sr", 0) == 0;
    bool removable = optical || firstLine(sysRoot + "/block/" + disk + "/removable") == "1";
    if (!removable) continue;
    bool seen = false;
    for (const auto& v : out) seen = seen || v.mountPoint == e.mountPoint;
    if (seen) continue;
    out.push_back({e.mountPoint, e.source, disk, e.fsType, optical});
  }
  return out;
}

std::vector<RemovableVolume> removableVolumes() {
  std::string text;
  if (!readWholeFile("/proc/self/mountinfo", text)) return {};
  return removableVolumes(text, "/sys");
}

MountWatch::MountWatch() {
  fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (fd_ >= 0) drain();
}

MountWatch::~MountWatch() {
  if (fd_ >= 0) ::close(fd_);
}

void MountWatch::drain() {
  // Reading the table to its end acknowledges the change.
  ::lseek(fd_, 0, SEEK_SET);
  char buf[8192];
  while (::read(fd_, buf, sizeof buf) > 0) {
  }
}

bool MountWatch::changed(int timeoutMs) {
  if (fd_ < 0) return false;
  // The kernel signals a changed mount table as an exceptional condition, not as readable data,
  // hence POLLPRI here and POLLERR accepted below.
  struct pollfd p{fd_, POLLPRI, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  if (r <= 0 || !(p.revents & (POLLPRI | POLLERR))) return false;
  drain();
  return true;
}

// Matches by the device number of the path's file system, so the path need not be a mount point
// itself.
bool mountOf(const std::string& path, MountEntry& out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  std::string text;
  if (!readWholeFile("/proc/self/mountinfo", text)) return false;
  bool found = false;
  // The last matching entry is the one on top.
  for (auto& e : parseMountInfo(text)) {
    if (e.major == ::major(st.st_dev) && e.minor == ::minor(st.st_dev)) {
      out = std::move(e);
      found = true;
    }
  }
  return found;
}

int setEjectLock(const std::string& folder, bool lock, int* err) {
  MountEntry e;
  if (!mountOf(folder, e)) return 0;
  std::string disk = diskOf("/sys", e.major, e.minor, e.source);
  if (disk.rfind("sr", 0) != 0) return 0;
  // O_NONBLOCK lets the drive be opened even with no disc in it.
  int fd = ::open(("/dev/" + disk).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (err) *err = errno;
    return -1;
  }
  int rc = ::ioctl(fd, CDROM_LOCKDOOR, lock ? 1 : 0);
  // Saved at once because close() may overwrite errno.
  int e2 = errno;
  ::close(fd);
  if (rc != 0) {
    if (err) *err = e2;
    return -1;
  }
  return 1;
}

}  // namespace sys
