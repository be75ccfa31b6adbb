/*
 * Holds the frames of an image series, each in RAM or in a temporary file mapping, along with the
 * settings and byte counters behind that choice. A store is sized by Init, then PrepareFrame picks
 * a frame's backing from the settings and the machine's memory state, and GetFrameBuffer hands out
 * the address, allocating or remapping when needed. One mutex guards the slots, and a generation
 * counter moves when addresses may have changed. The references and locks are counted apart under
 * their own mutex, and the store deletes itself once both are at zero.
 */
#include "GPmemoryManager.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "BAmemoryStatus.h"
#include "GPframeArena.h"
#include "SYmapping.h"

namespace GPMemoryManager {

namespace {

// Frames from this size on are cut from the series' arena.
constexpr int64_t kArenaMinFrame = 4096;

// An empty TMPDIR counts as unset, so the result is never an empty path.
std::string systemTempPath() {
  const char* t = std::getenv("TMPDIR");
  if (t && *t) return t;
  return "/tmp";
}

std::mutex& configMutex() {
  static std::mutex m;
  return m;
}

struct ConfigHolder {
  bool loaded = false;
  Config config;
};
ConfigHolder& configHolder() {
  static ConfigHolder h;
  return h;
}

std::mutex& statusMutex() {
  static std::mutex m;
  return m;
}
MemoryStatusFn& statusProvider() {
  static MemoryStatusFn fn;
  return fn;
}

// The provider is copied under the lock and called outside it, so it may itself replace the
// provider without deadlock. With none set, the system's own figures are used.
bool memoryStatus(int32_t* percent, uint64_t* total, uint64_t* available) {
  MemoryStatusFn fn;
  {
    std::lock_guard<std::mutex> g(statusMutex());
    fn = statusProvider();
  }
  if (fn) return fn(percent, total, available);
  return BAmemoryStatus::GetMemory(percent, total, available) == 1;
}

// The unit mappings are sized in: the page size, taken once.
int64_t allocationUnit() {
  static const int64_t unit = [] {
    long p = ::sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<int64_t>(p) : int64_t{4096};
  }();
  return unit;
}

}  // namespace

Config::Config() { Reset(); }

// Mode 0 turns mapping off: PrepareFrame then does not even look at the memory state. The low size
// 0x40000 is 262144 bytes, one 512 x 512 frame at one byte per pixel.
void Config::Reset() {
  tempPath = systemTempPath();
  mappingFolder = tempPath;
  LowImageSize = 0x40000;
  HighImagePercent = 10;
  MappingMode = 0;
  MappingValue = 50;
}

// tempPath is left out: two settings that differ only there compare equal.
bool Config::operator==(const Config& o) const {
  return mappingFolder == o.mappingFolder && LowImageSize == o.LowImageSize &&
         HighImagePercent == o.HighImagePercent && MappingMode == o.MappingMode && MappingValue == o.MappingValue;
}

// The first call loads the settings while holding the mutex, so Load must not call Get or Set.
// Callers get a copy, which a later Set does not change.
Config Config::Get() {
  std::lock_guard<std::mutex> g(configMutex());
  ConfigHolder& h = configHolder();
  if (!h.loaded) {
    h.config.Load();
    h.loaded = true;
  }
  return h.config;
}

void Config::Set(const Config& config) {
  std::lock_guard<std::mutex> g(configMutex());
  configHolder().config = config;
  // Marked as loaded, so that a first Get after this does not overwrite the given settings with
  // the registry's.
  configHolder().loaded = true;
}

// ---- statistic ----

namespace {
// A failed exchange reloads p, so the loop ends either with v stored or with a peak already at
// least as high.
void raise(std::atomic<int64_t>& peak, int64_t v) {
  int64_t p = peak.load();
  while (v > p && !peak.compare_exchange_weak(p, v)) {
  }
}
// Stops at zero: taking 150 from 100 leaves 0, not -50.
void lower(std::atomic<int64_t>& a, int64_t by) {
  int64_t v = a.load();
  while (!a.compare_exchange_weak(v, v - by < 0 ? 0 : v - by)) {
  }
}
}  // namespace

// Kind 0 counts RAM frames and kind 1 mapped ones; other kinds are ignored.
void Statistic::Add(int kind, int64_t count, int64_t size) {
  if (kind != 0 && kind != 1) return;
  const int64_t bytes = count * size;
  // fetch_add answers the former value, so adding bytes again gives the level this call reached,
  // even with other threads counting.
  raise(peak_[kind], current_[kind].fetch_add(bytes) + bytes);
  raise(peakTotal_, total_.fetch_add(bytes) + bytes);
  cumulative_[kind].fetch_add(size);
  cumulativeCount_[kind].fetch_add(count);
}

void Statistic::Remove(int kind, int64_t count, int64_t size) {
  if (kind != 0 && kind != 1) return;
  lower(current_[kind], count * size);
  lower(total_, count * size);
}

int64_t Statistic::Get(int kind) const {
  if (kind == 0 || kind == 1) return current_[kind].load();
  return current_[0].load() + current_[1].load();
}
int64_t Statistic::Peak(int kind) const { return (kind == 0 || kind == 1) ? peak_[kind].load() : peakTotal_.load(); }
int64_t Statistic::Cumulative(int kind) const { return (kind == 0 || kind == 1) ? cumulative_[kind].load() : 0; }
int64_t Statistic::CumulativeCount(int kind) const {
  return (kind == 0 || kind == 1) ? cumulativeCount_[kind].load() : 0;
}

Statistic& GetStatistic() {
  static Statistic s;
  return s;
}

void SetMemoryStatusProvider(MemoryStatusFn fn) {
  std::lock_guard<std::mutex> g(statusMutex());
  statusProvider() = std::move(fn);
}

int BytesPerElement(char letter) {
  switch (letter) {
    case 'C': case 'c': return 1;
    case 'S': case 's': return 2;
    case 'L': case 'l': return 4;
    default: return 0;
  }
}

// ---- image store ----

ImageStore::ImageStore() = default;

ImageStore::~ImageStore() {
  std::lock_guard<std::mutex> g(mutex_);
  freeAllLocked(false);
}

// Answers -8 for an unknown type letter and -1 for bad or overflowing sizes, both before the old
// content is touched. A failed allocation also answers -1, but by then the old frames are gone and
// the store is empty. With 512 x 512 of type S a frame takes 524288 bytes, unless minFrameSize is
// larger.
int ImageStore::Init(int frameCount, int columns, int rows, char typeLetter, int64_t minFrameSize, int tableLength,
                     char tableType) {
  const int bpe = BytesPerElement(typeLetter);
  if (!bpe) return -8;
  if (frameCount <= 0 || columns < 0 || rows < 0 || minFrameSize < 0 || tableLength < 0) return -1;
  // 64-bit sizes with overflow checks: a header may declare anything.
  int64_t size = 0;
  if (__builtin_mul_overflow(static_cast<int64_t>(columns), static_cast<int64_t>(rows), &size) ||
      __builtin_mul_overflow(size, static_cast<int64_t>(bpe), &size))
    return -1;
  if (size < minFrameSize) size = minFrameSize;
  // The headroom keeps later rounding up to whole pages from overflowing.
  if (size > std::numeric_limits<int64_t>::max() / 2) return -1;
  std::lock_guard<std::mutex> g(mutex_);
  // Must come before frameSize_ changes: the old frames are freed and uncounted by their old size.
  freeAllLocked(false);
  try {
    slots_.clear();
    slots_.resize(static_cast<size_t>(frameCount));
    if (tableLength > 0) {
      const size_t entry = BytesPerElement(tableType) == 1 ? 1 : 2;
      for (auto& t : tables_) t.assign(static_cast<size_t>(tableLength) * entry, 0);
    }
  } catch (const std::bad_alloc&) {
    slots_.clear();
    for (auto& t : tables_) t.clear();
    return -1;
  }
  frameCount_ = frameCount;
  columns_ = columns;
  rows_ = rows;
  typeLetter_ = typeLetter;
  frameSize_ = size;
  initialised_ = true;
  generation_.fetch_add(1);
  return 0;
}

// Answers 0 when the frame has a buffer or was deferred, -1 on a bad index or no memory, -2 when
// mapping failed and the frame is too large for RAM.
int ImageStore::PrepareFrame(int index, bool defer) {
  std::lock_guard<std::mutex> g(mutex_);
  if (!initialised_ || index < 0 || index >= frameCount_) return -1;
  Slot& s = slots_[static_cast<size_t>(index)];
  if (s.ram || s.map) return 0;

  const Config cfg = Config::Get();
  int32_t percent = 0;
  uint64_t total = 0, available = 0;
  const int64_t S = frameSize_;

  bool map = false;
  if (cfg.MappingMode != 0) {
    // Read only when it decides something: it is a read of the kernel's memory table per frame.
    memoryStatus(&percent, &total, &available);
    if (cfg.HighImagePercent > 0 && static_cast<uint64_t>(S) > total / static_cast<uint64_t>(cfg.HighImagePercent))
      map = true;
    else if (cfg.MappingMode == 1 && percent < cfg.MappingValue)
      map = true;
    else if (cfg.MappingMode == 2 && cfg.MappingValue >= 0 && available < static_cast<uint64_t>(cfg.MappingValue))
      map = true;
  }
  // Small frames stay in RAM even when a rule above asked for mapping.
  if (map && S >= cfg.LowImageSize && S > 0) {
    const int64_t unit = allocationUnit();
    // Rounds up to whole pages: 5000 bytes with a 4096-byte page become 8192. The statistic still
    // counts the 5000.
    const uint64_t mapSize = static_cast<uint64_t>((S + unit - 1) / unit * unit);
    std::unique_ptr<sys::TempMapping> m = sys::TempMapping::create(cfg.mappingFolder, mapSize);
    if (m) {
      s.map = std::move(m);
      GetStatistic().Add(1, 1, S);
      return 0;
    }
    // No mapping: the frame goes to RAM when it can; the mappings that exist stay.
    if (total > 0 && static_cast<uint64_t>(S) >= total / 3 * 2) return -2;
  }
  // No RAM is taken yet; GetFrameBuffer allocates it on first use.
  if (defer) return 0;
  if (!allocateRam(s)) return -1;
  return 0;
}

void ImageStore::SetArena(std::shared_ptr<FrameArena> arena) {
  std::lock_guard<std::mutex> g(mutex_);
  for (const Slot& s : slots_)
    if (s.inArena) return;  // its frames go back to the arena they came from
  arena_ = std::move(arena);
}

// The caller holds mutex_.
bool ImageStore::allocateRam(Slot& s) {
  const int64_t S = frameSize_;
  if (S <= 0 || static_cast<uint64_t>(S) > SIZE_MAX) return false;
  // Arena memory is zero from the kernel: nothing is zeroed twice before the read fills it. The arena
  // hands out whole pages: a frame smaller than a page (a million one-pixel frames) comes from the
  // heap, which packs them.
  const bool fromArena = arena_ && S >= kArenaMinFrame;
  void* p = fromArena ? arena_->Allocate(S) : std::calloc(1, static_cast<size_t>(S));
  if (!p) return false;
  s.ram = p;
  s.inArena = fromArena;
  GetStatistic().Add(0, 1, S);
  return true;
}

void ImageStore::freeRam(Slot& s) {
  if (!s.ram) return;
  // The arena finds the range by address and size, so frameSize_ must still be the one it was
  // allocated with.
  if (s.inArena) arena_->Free(s.ram, frameSize_);
  else std::free(s.ram);
  s.ram = nullptr;
  s.inArena = false;
  GetStatistic().Remove(0, 1, frameSize_);
}

void* ImageStore::GetFrameBuffer(int index) {
  std::lock_guard<std::mutex> g(mutex_);
  if (!initialised_ || index < 0 || index >= frameCount_) return nullptr;
  Slot& s = slots_[static_cast<size_t>(index)];
  if (s.map) {
    if (!s.map->mapped()) {
      if (!s.map->remap()) return nullptr;
      // The view may have come back at another address, so pointers taken earlier no longer count.
      generation_.fetch_add(1);
    }
    return s.map->data();
  }
  if (!s.ram && !allocateRam(s)) return nullptr;
  return s.ram;
}

// Drops only the views: the mappings stay in their slots and GetFrameBuffer maps them again on
// demand. pinMutex_ is taken before mutex_, here and in FreeAll; the opposite order could
// deadlock.
void ImageStore::UnmapAll() {
  std::lock_guard<std::mutex> pin(pinMutex_);
  std::lock_guard<std::mutex> g(mutex_);
  bool any = false;
  for (Slot& s : slots_)
    if (s.map && s.map->mapped()) {
      s.map->unmap();
      any = true;
    }
  if (any) generation_.fetch_add(1);
}

void* ImageStore::GetArray(int index) {
  std::lock_guard<std::mutex> g(mutex_);
  if (index < 0 || index > 2) index = 0;
  return tables_[index].empty() ? nullptr : tables_[index].data();
}

void ImageStore::FreeAll(bool keepRam) {
  std::lock_guard<std::mutex> pin(pinMutex_);
  std::lock_guard<std::mutex> g(mutex_);
  freeAllLocked(keepRam);
}

// The caller holds mutex_. With keepRam only the mappings go, and the slots, tables and RAM frames
// stay usable; without it the store needs a new Init.
void ImageStore::freeAllLocked(bool keepRam) {
  for (Slot& s : slots_) {
    if (s.map) {
      s.map.reset();
      GetStatistic().Remove(1, 1, frameSize_);
    }
    if (s.ram && !keepRam) freeRam(s);
  }
  if (!keepRam) {
    slots_.clear();
    for (auto& t : tables_) t.clear();
    initialised_ = false;
    frameCount_ = 0;
  }
  generation_.fetch_add(1);
}

bool ImageStore::IsMapped(int index) const {
  std::lock_guard<std::mutex> g(mutex_);
  return index >= 0 && index < frameCount_ && slots_[static_cast<size_t>(index)].map != nullptr;
}

// True for a mapping whose view is currently dropped, false for a deferred frame not yet asked
// for.
bool ImageStore::HasBuffer(int index) const {
  std::lock_guard<std::mutex> g(mutex_);
  if (index < 0 || index >= frameCount_) return false;
  const Slot& s = slots_[static_cast<size_t>(index)];
  return s.ram || s.map;
}

int ImageStore::AddRef() {
  std::lock_guard<std::mutex> g(countMutex_);
  return ++refs_;
}

int ImageStore::Lock() {
  std::lock_guard<std::mutex> g(countMutex_);
  return ++locks_;
}

// Decides under countMutex_ whether this call is the one to delete; dying_ lets that be answered
// only once. The delete itself is left to the caller, since the mutex is a member and must be
// released first.
bool ImageStore::dropCount(std::atomic<int>& count, int* remaining) {
  std::lock_guard<std::mutex> g(countMutex_);
  if (count.load() > 0) --count;
  *remaining = count.load();
  if (refs_.load() == 0 && locks_.load() == 0 && !dying_) {
    dying_ = true;
    return true;
  }
  return false;
}

int ImageStore::Release() {
  int remaining = 0;
  if (dropCount(refs_, &remaining)) delete this;
  return remaining;
}

int ImageStore::Unlock() {
  int remaining = 0;
  if (dropCount(locks_, &remaining)) delete this;
  return remaining;
}

int ImageStore::RefCount() const { return refs_.load(); }
int ImageStore::LockCount() const { return locks_.load(); }

}  // namespace GPMemoryManager
