#include "GPframeArena.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <new>

namespace GPMemoryManager {

namespace {

constexpr size_t kPage = 4096;
// Larger frames are left to fault in as they are written: a header may declare a frame its file cannot
// fill, and the import refuses such a frame before touching the buffer.
constexpr size_t kPopulateLimit = size_t{64} << 20;

std::atomic<int64_t>& processMapped() {
  static std::atomic<int64_t> bytes{0};
  return bytes;
}

size_t roundUp(size_t v, size_t unit) { return (v + unit - 1) / unit * unit; }

// Populates [p, p + size) for writing: false when the memory is not there to be had. A kernel without
// the request leaves the pages to be faulted in as they are written.
bool populate(void* p, size_t size) {
#ifdef MADV_POPULATE_WRITE
  if (size <= kPopulateLimit && ::madvise(p, size, MADV_POPULATE_WRITE) != 0)
    return errno != ENOMEM && errno != EFAULT;
#else
  (void)p;
  (void)size;
#endif
  return true;
}

}  // namespace

char* FrameArena::mapBlock(size_t size) {
  // Address space only: pages are populated frame by frame as they are handed out. (Huge pages were
  // tried: on a machine whose memory is fragmented the kernel compacts on each fault, stalling reads.)
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  processMapped().fetch_add(static_cast<int64_t>(size));
  return static_cast<char*>(p);
}

void FrameArena::unmapBlock(char* base, size_t size) {
  ::munmap(base, size);
  processMapped().fetch_sub(static_cast<int64_t>(size));
}

FrameArena::~FrameArena() {
  std::lock_guard<std::mutex> g(mutex_);
  for (Block& b : blocks_) unmapBlock(b.base, b.size);
  blocks_.clear();
}

void* FrameArena::cut(Block& b, size_t size) {
  for (auto it = b.holes.begin(); it != b.holes.end(); ++it)
    if (it->second >= size) {
      const size_t at = it->first;
      if (it->second == size) b.holes.erase(it);
      else *it = {at + size, it->second - size};
      return b.base + at;
    }
  if (b.size - b.top < size) return nullptr;
  const size_t at = b.top;
  b.top += size;
  return b.base + at;
}

void* FrameArena::Allocate(int64_t request) {
  if (request <= 0 || static_cast<uint64_t>(request) > SIZE_MAX - kBlockSize) return nullptr;
  const size_t size = roundUp(static_cast<size_t>(request), kPage);
  std::unique_lock<std::mutex> g(mutex_);
  void* p = nullptr;
  Block* owner = nullptr;
  if (size <= kBlockSize / 2)
    for (Block& b : blocks_)
      if ((p = cut(b, size))) {
        owner = &b;
        break;
      }
  if (!p) {
    Block b;
    b.size = size <= kBlockSize / 2 ? kBlockSize : size;
    b.base = mapBlock(b.size);
    if (!b.base) return nullptr;
    try {
      blocks_.push_back(std::move(b));
    } catch (const std::bad_alloc&) {
      unmapBlock(b.base, b.size);
      return nullptr;
    }
    mapped_ += static_cast<int64_t>(blocks_.back().size);
    owner = &blocks_.back();
    p = cut(*owner, size);
  }
  ++owner->live;
  // Faulted in outside the lock: the range is this caller's alone, and its block stays mapped while
  // it counts a live frame, so readers on several threads do not wait for each other's pages.
  g.unlock();
  if (!populate(p, size)) {
    // No memory behind it: better refused now than the process killed when the read writes it.
    g.lock();
    freeLocked(p, size);
    return nullptr;
  }
  return p;
}

void FrameArena::Free(void* p, int64_t request) {
  if (!p || request <= 0) return;
  std::lock_guard<std::mutex> g(mutex_);
  freeLocked(p, roundUp(static_cast<size_t>(request), kPage));
}

void FrameArena::freeLocked(void* p, size_t size) {
  auto* c = static_cast<char*>(p);
  for (auto bi = blocks_.begin(); bi != blocks_.end(); ++bi) {
    Block& b = *bi;
    if (c < b.base || c >= b.base + b.size) continue;
    if (--b.live == 0) {
      mapped_ -= static_cast<int64_t>(b.size);
      unmapBlock(b.base, b.size);
      blocks_.erase(bi);
      return;
    }
    // The pages go back to the system now (and come back zero when cut again).
    ::madvise(p, size, MADV_DONTNEED);
    size_t at = static_cast<size_t>(c - b.base), len = size;
    auto it = b.holes.begin();
    while (it != b.holes.end() && it->first < at) ++it;
    if (it != b.holes.end() && at + len == it->first) {
      len += it->second;
      it = b.holes.erase(it);
    }
    if (it != b.holes.begin()) {
      auto prev = std::prev(it);
      if (prev->first + prev->second == at) {
        at = prev->first;
        len += prev->second;
        it = b.holes.erase(prev);
      }
    }
    if (at + len == b.top) b.top = at;
    else b.holes.insert(it, {at, len});
    return;
  }
}

int64_t FrameArena::MappedBytes() const {
  std::lock_guard<std::mutex> g(mutex_);
  return mapped_;
}

int FrameArena::BlockCount() const {
  std::lock_guard<std::mutex> g(mutex_);
  return static_cast<int>(blocks_.size());
}

int64_t FrameArena::ProcessMappedBytes() { return processMapped().load(); }

}  // namespace GPMemoryManager
