// Anonymous file-backed memory: a temporary file that nobody else can open (owner-only, its name removed
// at once) and that disappears when closed. Its blocks are reserved when it is made, so a full file
// system is reported then, as an error, instead of as a fault on a later write through the mapping.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace sys {

class TempMapping {
 public:
  // A mapping of `size` bytes (more than 0) backed by a file in `folder`. Null on failure, with the
  // reason in `error` (for a full disk or a file-size limit: "no space").
  static std::unique_ptr<TempMapping> create(const std::string& folder, uint64_t size, std::string* error = nullptr);
  ~TempMapping();
  TempMapping(const TempMapping&) = delete;
  TempMapping& operator=(const TempMapping&) = delete;

  // The mapped bytes; null while unmapped.
  void* data() const { return data_; }
  uint64_t size() const { return size_; }
  bool mapped() const { return data_ != nullptr; }
  // Drops the mapping (the bytes stay in the file) and maps it again later.
  void unmap();
  bool remap();
  // Maps a part of the file ([offset, offset + length)); the caller unmaps it with unmapView.
  void* mapView(uint64_t offset, uint64_t length);
  static void unmapView(void* view, uint64_t length);

 private:
  TempMapping(int fd, uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  uint64_t size_;
  void* data_ = nullptr;
};

}  // namespace sys
