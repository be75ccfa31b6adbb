// Volumes: the file-system id of a folder, the removable and optical volumes that are mounted, a watch
// on the mount table, and the eject lock of an optical drive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// The id when the file system tells none.
constexpr uint32_t kUnknownVolumeId = 708787;

// The file-system id of the folder's volume folded to 32 bits; kUnknownVolumeId when unavailable.
uint32_t volumeId(const std::string& folder);

struct MountEntry {
  unsigned major = 0, minor = 0;
  std::string root;        // the mounted folder of the file system
  std::string mountPoint;  // where it is mounted
  std::string fsType;
  std::string source;      // "/dev/sdb1", ...
};

// The entries of a mountinfo text (the format of /proc/self/mountinfo, "\040"-style escapes decoded).
std::vector<MountEntry> parseMountInfo(std::string_view text);

struct RemovableVolume {
  std::string mountPoint;
  std::string device;  // "/dev/sdb1", "/dev/sr0"
  std::string disk;    // the whole disk: "sdb", "sr0"
  std::string fsType;
  bool optical = false;
};

// Mounted volumes of removable disks (/sys/block/<disk>/removable is 1) and optical drives (sr*).
// `mountInfo` and `sysRoot` default to the running system's "/proc/self/mountinfo" and "/sys".
std::vector<RemovableVolume> removableVolumes();
std::vector<RemovableVolume> removableVolumes(std::string_view mountInfo, const std::string& sysRoot);

// Learns that the mount table changed. fd() may be watched by an event loop (exceptional condition /
// POLLPRI); changed() waits up to `timeoutMs` (0 polls) and answers true once per change.
class MountWatch {
 public:
  MountWatch();
  ~MountWatch();
  MountWatch(const MountWatch&) = delete;
  MountWatch& operator=(const MountWatch&) = delete;
  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  bool changed(int timeoutMs = 0);

 private:
  void drain();
  int fd_ = -1;
};

// The mount entry (of the running system) that holds a path; false when none does.
bool mountOf(const std::string& path, MountEntry& out);

// Locks (or unlocks) the eject button of the optical drive that holds `folder`.
// 1 when done, 0 when the folder is not on an optical drive (nothing is done), -1 when the drive
// refused (the errno is in `err` when given).
int setEjectLock(const std::string& folder, bool lock, int* err = nullptr);

// Keeps the drive of a folder locked for its lifetime.
class EjectLock {
 public:
  explicit EjectLock(std::string folder) : folder_(std::move(folder)), state_(setEjectLock(folder_, true)) {}
  ~EjectLock() {
    if (state_ == 1) setEjectLock(folder_, false);
  }
  EjectLock(const EjectLock&) = delete;
  EjectLock& operator=(const EjectLock&) = delete;
  // As setEjectLock answered.
  int state() const { return state_; }

 private:
  std::string folder_;
  int state_;
};

}  // namespace sys
