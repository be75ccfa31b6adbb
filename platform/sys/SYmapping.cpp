#include "SYmapping.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

namespace {
void setError(std::string* error, const std::string& text) {
  if (error) *error = text;
}
}  // namespace

std::unique_ptr<TempMapping> TempMapping::create(const std::string& folder, uint64_t size, std::string* error) {
  if (size == 0 || size > static_cast<uint64_t>(INT64_MAX)) {
    setError(error, "bad mapping size");
    return nullptr;
  }
  std::string tmpl = (folder.empty() ? std::string("/tmp") : folder) + "/.qnzvmap-XXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    setError(error, tmpl + ": " + std::strerror(errno));
    return nullptr;
  }
  // From here on the file has no name: it lives as long as the descriptor.
  ::unlink(tmpl.c_str());
  ::fchmod(fd, 0600);
  int rc = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
  if (rc != 0) {
    ::close(fd);
    setError(error, (rc == ENOSPC || rc == EFBIG || rc == EDQUOT) ? std::string("no space")
                                                                    : std::string(std::strerror(rc)));
    return nullptr;
  }
  std::unique_ptr<TempMapping> m(new TempMapping(fd, size));
  if (!m->remap()) {
    setError(error, std::string("mmap: ") + std::strerror(errno));
    return nullptr;
  }
  return m;
}

TempMapping::~TempMapping() {
  unmap();
  ::close(fd_);
}

void TempMapping::unmap() {
  if (data_) ::munmap(data_, size_);
  data_ = nullptr;
}

bool TempMapping::remap() {
  if (data_) return true;
  void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) return false;
  data_ = p;
  return true;
}

void* TempMapping::mapView(uint64_t offset, uint64_t length) {
  if (length == 0 || offset > size_ || length > size_ - offset) return nullptr;
  long page = ::sysconf(_SC_PAGESIZE);
  uint64_t start = offset - offset % static_cast<uint64_t>(page);
  uint64_t delta = offset - start;
  void* p = ::mmap(nullptr, length + delta, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(start));
  if (p == MAP_FAILED) return nullptr;
  return static_cast<char*>(p) + delta;
}

void TempMapping::unmapView(void* view, uint64_t length) {
  if (!view) return;
  long page = ::sysconf(_SC_PAGESIZE);
  auto addr = reinterpret_cast<uintptr_t>(view);
  uintptr_t start = addr - addr % static_cast<uintptr_t>(page);
  ::munmap(reinterpret_cast<void*>(start), length + (addr - start));
}

}  // namespace sys
