// Frame stores: the pixel buffers of one image's frames, each in RAM or in a delete-on-close
// temporary mapping chosen frame by frame from the memory settings and the machine's memory status;
// and the process-wide byte counts of both kinds.
//
// A store is shared by the user-interface thread and the background reader: every operation here may
// be called from either, and the counters are atomics or guarded by the store's own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sys {
class TempMapping;
}

namespace GPMemoryManager {

class FrameArena;

// The memory settings ("Software\TAVELIN\QnZV\Memory" of the machine-wide registry).
struct Config {
  std::string tempPath;       // the system's temporary folder
  std::string mappingFolder;  // where the temporary mapping files go
  int32_t LowImageSize = 0x40000;
  int32_t HighImagePercent = 10;
  int32_t MappingMode = 0;
  int32_t MappingValue = 50;

  Config();
  void Reset();
  // Equality over the mapping folder and the four numbers (the temporary path does not count).
  bool operator==(const Config& other) const;
  // Reads the settings once from the machine-wide registry; a value that cannot be read keeps its
  // default.
  void Load();

  // The process-wide settings (loaded on first use) and a replacement of them (start-up, tests).
  static Config Get();
  static void Set(const Config& config);
};

// Bytes held by the stores of the process: kind 0 RAM, kind 1 mappings.
class Statistic {
 public:
  void Add(int kind, int64_t count, int64_t size);
  void Remove(int kind, int64_t count, int64_t size);
  // Current bytes of kind 0 or 1; their sum for kind 2.
  int64_t Get(int kind) const;
  int64_t Peak(int kind) const;
  int64_t Cumulative(int kind) const;
  int64_t CumulativeCount(int kind) const;

 private:
  std::atomic<int64_t> current_[2]{};
  std::atomic<int64_t> total_{0};
  std::atomic<int64_t> peak_[2]{};
  std::atomic<int64_t> peakTotal_{0};
  std::atomic<int64_t> cumulative_[2]{};
  std::atomic<int64_t> cumulativeCount_[2]{};
};
Statistic& GetStatistic();

// The memory status the decisions are made from (available percent, total and available bytes);
// replaceable for tests. Null restores the machine's.
using MemoryStatusFn = std::function<bool(int32_t* availablePercent, uint64_t* total, uint64_t* available)>;
void SetMemoryStatusProvider(MemoryStatusFn fn);

// Bytes per element of a pixel type letter: 'C'/'c' 1, 'S'/'s' 2, 'L'/'l' 4; 0 for any other.
int BytesPerElement(char letter);

class ImageStore {
 public:
  ImageStore();
  ImageStore(const ImageStore&) = delete;
  ImageStore& operator=(const ImageStore&) = delete;

  // Sets the store up for frameCount frames of columns x rows elements of the letter, each frame at
  // least minFrameSize bytes; three auxiliary tables of tableLength entries (1 byte for 'C'/'c', else 2)
  // when tableLength > 0. 0; -8 for another letter; -1 for bad sizes (negative, or a frame or array
  // that does not fit in memory arithmetic) or a failed allocation.
  int Init(int frameCount, int columns, int rows, char typeLetter, int64_t minFrameSize = 0, int tableLength = 0,
           char tableType = 'C');

  // The arena the store's RAM frames are cut from (its series'); without one they are heap blocks.
  // Set before any frame has a buffer.
  void SetArena(std::shared_ptr<FrameArena> arena);

  // Makes frame i's buffer exist: 0 (also when it exists), -1 for a bad index or a failed allocation,
  // -2 when a mapping cannot be made and the frame is too large for RAM.
  int PrepareFrame(int index, bool defer);
  // The buffer of frame i; a mapped frame whose view was dropped is mapped again, a frame without a
  // buffer gets a zeroed RAM one. Null for a bad index or a store that is not set up.
  void* GetFrameBuffer(int index);
  // Drops every mapped view (files and mappings stay; the next GetFrameBuffer maps again).
  void UnmapAll();
  // One of the three auxiliary tables (any other index gives table 0); null when there are none.
  void* GetArray(int index);
  // Frees every mapping and its file, and unless keepRam every RAM buffer and the tables too.
  void FreeAll(bool keepRam);

  // References (the image item) and locks (queued reader work). Release and Unlock answer the
  // remaining count of their kind; when both reach 0 the store is deleted.
  int AddRef();
  int Release();
  int Lock();
  int Unlock();
  int RefCount() const;
  int LockCount() const;

  int FrameCount() const { return frameCount_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  char TypeLetter() const { return typeLetter_; }
  int64_t FrameSize() const { return frameSize_; }
  // Whether frame i is backed by a temporary mapping, and whether it has a buffer now.
  bool IsMapped(int index) const;
  bool HasBuffer(int index) const;
  // Held while a buffer is written through a pointer (the reader's read): unmapping and freeing wait
  // for it.
  std::unique_lock<std::mutex> PinBuffers() { return std::unique_lock<std::mutex>(pinMutex_); }
  // Changes whenever a buffer may have moved (unmapping, remapping, freeing): holders of pointers into
  // the store compare it before using them.
  uint64_t Generation() const { return generation_.load(); }

 private:
  ~ImageStore();
  struct Slot {
    void* ram = nullptr;
    bool inArena = false;
    std::unique_ptr<sys::TempMapping> map;
  };
  void freeAllLocked(bool keepRam);
  bool dropCount(std::atomic<int>& count, int* remaining);
  // A zeroed RAM buffer of the frame size for the slot; false when there is none to be had.
  bool allocateRam(Slot& s);
  void freeRam(Slot& s);

  mutable std::mutex mutex_;
  std::mutex pinMutex_;
  std::mutex countMutex_;
  std::atomic<int> refs_{1};
  std::atomic<int> locks_{0};
  bool dying_ = false;
  int frameCount_ = 0;
  int columns_ = 0;
  int rows_ = 0;
  int64_t frameSize_ = 0;
  char typeLetter_ = 0;
  std::vector<Slot> slots_;
  std::shared_ptr<FrameArena> arena_;
  bool initialised_ = false;
  std::vector<uint8_t> tables_[3];
  std::atomic<uint64_t> generation_{0};
};

}  // namespace GPMemoryManager
