// The frame memory of one series: large blocks of address space from which the series' RAM frames are
// cut. A frame's pages are populated in one call when it is handed out (no page fault per 4 KiB while
// the reader fills it) and given back to the system when it is freed; a block is unmapped when its
// last frame goes, so closing a series returns all of its memory and no block is shared with another
// series. Memory handed out is zero (fresh or returned pages), as calloc's would be.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace GPMemoryManager {

class FrameArena {
 public:
  FrameArena() = default;
  ~FrameArena();
  FrameArena(const FrameArena&) = delete;
  FrameArena& operator=(const FrameArena&) = delete;

  // size bytes of zeroed memory, or null (no address space, or no memory to populate it).
  void* Allocate(int64_t size);
  // Gives back what Allocate answered for the same size.
  void Free(void* p, int64_t size);

  // Bytes of address space this arena holds mapped, and its block count.
  int64_t MappedBytes() const;
  int BlockCount() const;
  // Bytes mapped by every arena of the process.
  static int64_t ProcessMappedBytes();

  // Size of a shared block; a frame larger than half of it gets a block of its own.
  static constexpr size_t kBlockSize = size_t{32} << 20;

 private:
  struct Block {
    char* base = nullptr;
    size_t size = 0;
    size_t top = 0;                                 // bytes ever cut from the start
    size_t live = 0;                                // frames in use
    std::vector<std::pair<size_t, size_t>> holes;   // freed (offset, length) below top, by offset
  };
  static char* mapBlock(size_t size);
  static void unmapBlock(char* base, size_t size);
  void* cut(Block& b, size_t size);
  // Gives back `size` (whole pages) at p; the block goes when it holds no frame.
  void freeLocked(void* p, size_t size);

  mutable std::mutex mutex_;
  std::vector<Block> blocks_;
  int64_t mapped_ = 0;
};

}  // namespace GPMemoryManager
