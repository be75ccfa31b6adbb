// Frame stores: RAM or temporary mappings, counts, and the process-wide statistic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GPframeArena.h"
#include "GPmemoryManager.h"
#include "QnzvTest.h"

using namespace GPMemoryManager;
namespace fs = std::filesystem;

namespace {

class FrameStore : public ::testing::Test {
 protected:
  // Config and the memory status provider are process-wide. Without the restore in TearDown, one
  // test's limits would decide the mapping in the next.
  void SetUp() override { saved_ = Config::Get(); }
  void TearDown() override {
    Config::Set(saved_);
    SetMemoryStatusProvider(nullptr);
  }
  // Starts from a default Config, so fields not set here keep their defaults whatever an earlier
  // call chose.
  void use(int mode, int value, int low, int highPercent) {
    Config c;
    c.mappingFolder = dir_.path().string();
    c.MappingMode = mode;
    c.MappingValue = value;
    c.LowImageSize = low;
    c.HighImagePercent = highPercent;
    Config::Set(c);
  }
  // percent is the share still available, not the share used. The provider outlives this call, so
  // the lambda captures by value. Dividing before multiplying truncates a little: 2 MiB at 90 %
  // gives 20,971 * 90 = 1,887,390 bytes.
  void machine(int32_t percent, uint64_t total) {
    SetMemoryStatusProvider([=](int32_t* p, uint64_t* t, uint64_t* a) {
      *p = percent;
      *t = total;
      *a = total / 100 * static_cast<uint64_t>(percent);
      return true;
    });
  }
  static int filesIn(const fs::path& d) {
    int n = 0;
    for (auto& e : fs::directory_iterator(d)) (void)e, ++n;
    return n;
  }
  qnzvtest::TempDir dir_;
  Config saved_;
};

TEST_F(FrameStore, ModeZeroKeepsEverythingInRam) {
  use(0, 50, 0, 10);
  machine(1, 2 << 20);  // almost nothing free on a tiny machine: still RAM
  auto* s = new ImageStore();
  // Each frame is 1024 * 1024 * 2 bytes = 2 MiB, the machine's whole memory, so both the
  // free-memory and the 10 % rule would ask for a mapping if mode 0 did not rule them out.
  ASSERT_EQ(s->Init(3, 1024, 1024, 'S'), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s->PrepareFrame(i, false), 0);
    EXPECT_FALSE(s->IsMapped(i));
  }
  EXPECT_EQ(filesIn(dir_.path()), 0);
  s->Release();
}

TEST_F(FrameStore, MappedFramesHaveNoVisibleFileAndSurviveUnmapping) {
  // A 524,288-byte frame is above the low limit, and a high percent of 0 turns the size rule off,
  // so only the free-memory rule can cause the mapping.
  use(1, 50, 262144, 0);
  machine(10, uint64_t{8} << 30);  // 10 % available, below 50
  // The statistic counts for the whole process, so the test compares differences and not absolute
  // values.
  const int64_t before = GetStatistic().Get(1);
  auto* s = new ImageStore();
  ASSERT_EQ(s->Init(2, 512, 512, 'S'), 0);  // 512 KiB frames
  ASSERT_EQ(s->PrepareFrame(0, false), 0);
  EXPECT_TRUE(s->IsMapped(0));
  EXPECT_EQ(GetStatistic().Get(1) - before, s->FrameSize());
  EXPECT_EQ(filesIn(dir_.path()), 0);  // the file is unlinked at once
  auto* p = static_cast<uint16_t*>(s->GetFrameBuffer(0));
  ASSERT_TRUE(p);
  // The product is cut to 16 bits, for example i = 9363 gives 65,541 and stores 5; the check below
  // casts the same way.
  for (int i = 0; i < 512 * 512; ++i) p[i] = static_cast<uint16_t>(i * 7);
  const uint64_t g = s->Generation();
  s->UnmapAll();
  EXPECT_NE(s->Generation(), g);  // holders of the old pointer must rebuild
  // The old pointer is dead after UnmapAll; asking again maps the frame anew with its contents.
  p = static_cast<uint16_t*>(s->GetFrameBuffer(0));
  ASSERT_TRUE(p);
  // 4099 values are more than a 4 KiB page holds, so the 64 samples fall on different pages and at
  // shifting offsets.
  for (int i = 0; i < 512 * 512; i += 4099) ASSERT_EQ(p[i], static_cast<uint16_t>(i * 7));
  s->Release();
  EXPECT_EQ(GetStatistic().Get(1), before);
}

// Each row isolates one rule. 1024 columns make 1 MiB, 100 make 102,400 bytes (under the 262,144
// limit), and 293 make 300,032. In the mode 2 row 0 % is available, so 0 bytes is below the value
// of 2,000,000.
TEST_F(FrameStore, MappingRules) {
  struct Case {
    const char* what;
    int mode, value, low, high;
    int32_t percent;
    uint64_t total;
    int columns;  // frames of columns x 512 x 2 bytes
    bool mapped;
  } cases[] = {
      {"mode 1, little free", 1, 50, 262144, 0, 10, uint64_t{8} << 30, 1024, true},
      {"mode 1, plenty free", 1, 50, 262144, 0, 90, uint64_t{8} << 30, 1024, false},
      {"below the low size never", 1, 50, 262144, 0, 1, uint64_t{8} << 30, 100, false},
      {"large on a small machine", 1, 50, 0, 10, 90, 2 << 20, 293, true},  // 300,032 bytes > 2 MiB / 10
      {"high-percent rule off", 1, 50, 0, 0, 90, 2 << 20, 293, false},
      {"mode 2, bytes below value", 2, 2000000, 0, 0, 0, 1 << 20, 293, true},
      {"other mode: only the size rule", 7, 50, 0, 0, 1, uint64_t{8} << 30, 293, false},
  };
  for (const Case& c : cases) {
    use(c.mode, c.value, c.low, c.high);
    machine(c.percent, c.total);
    auto* s = new ImageStore();
    ASSERT_EQ(s->Init(1, c.columns, 512, 'S'), 0);
    ASSERT_EQ(s->PrepareFrame(0, false), 0) << c.what;
    EXPECT_EQ(s->IsMapped(0), c.mapped) << c.what;
    s->Release();
  }
}

TEST_F(FrameStore, CountsAndSizes) {
  use(0, 50, 0, 10);
  auto* s = new ImageStore();
  EXPECT_EQ(s->Init(1, 4, 4, 'X'), -8);
  EXPECT_EQ(s->Init(1, 65535, 65535, 'L'), 0);  // 17 GB declared: sizes are 64-bit
  EXPECT_EQ(s->FrameSize(), int64_t{65535} * 65535 * 4);
  // The fifth argument replaces the computed frame size: 4 * 4 * 2 would be 32 bytes, but 100 is
  // kept. The same store may be initialised again while no frame has been prepared.
  EXPECT_EQ(s->Init(1, 4, 4, 'S', 100), 0);
  EXPECT_EQ(s->FrameSize(), 100);
  EXPECT_EQ(s->PrepareFrame(1, false), -1);
  EXPECT_EQ(s->PrepareFrame(-1, false), -1);
  const int64_t ram = GetStatistic().Get(0);
  EXPECT_EQ(s->PrepareFrame(0, true), 0);  // deferred: no buffer yet
  EXPECT_FALSE(s->HasBuffer(0));
  // The first request for the buffer makes the deferred allocation, which is when the RAM count
  // grows by 100.
  EXPECT_TRUE(s->GetFrameBuffer(0));
  EXPECT_EQ(GetStatistic().Get(0) - ram, 100);
  EXPECT_EQ(GetStatistic().Get(2), GetStatistic().Get(0) + GetStatistic().Get(1));
  // A lock keeps the store after the last reference.
  s->Lock();
  // Release returns 0 references, yet s stays valid because of the lock. Unlock then destroys the
  // store, so nothing may touch s after it.
  EXPECT_EQ(s->Release(), 0);
  EXPECT_EQ(s->LockCount(), 1);
  EXPECT_TRUE(s->GetFrameBuffer(0));
  EXPECT_EQ(s->Unlock(), 0);  // gone now
  EXPECT_EQ(GetStatistic().Get(0), ram);
}

// The process's mapped address space (VmSize), in bytes.
int64_t mappedBytes() {
  // Linux only. Where the file is missing both readings are -1 and their difference is 0, so the
  // growth check in the arena test fails and does not pass by accident.
  std::ifstream in("/proc/self/status");
  std::string key;
  int64_t kb = 0;
  while (in >> key)
    if (key == "VmSize:" && in >> kb) return kb * 1024;
  return -1;
}

bool allZero(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  return std::all_of(b, b + n, [](uint8_t v) { return v == 0; });
}

TEST(FrameArena, FramesComeZeroAndBlocksGoBackWithTheirLastFrame) {
  const int64_t processBefore = FrameArena::ProcessMappedBytes();
  const int64_t vmBefore = mappedBytes();
  // 512 KiB, so the 70 frames below take 35 MiB.
  constexpr size_t kFrame = 512 * 512 * 2;
  {
    FrameArena a;
    EXPECT_EQ(a.Allocate(0), nullptr);
    EXPECT_EQ(a.Allocate(-5), nullptr);
    std::vector<void*> frames;
    for (int i = 0; i < 70; ++i) {  // more than one block holds
      void* p = a.Allocate(kFrame);
      ASSERT_TRUE(p);
      ASSERT_TRUE(allZero(p, kFrame)) << i;
      // Dirties the frame, so that the zero check after reuse proves the arena clears a place and
      // does not merely hand out fresh pages.
      std::memset(p, 0xA5, kFrame);
      frames.push_back(p);
    }
    EXPECT_EQ(a.BlockCount(), 2);
    EXPECT_EQ(a.MappedBytes(), 2 * static_cast<int64_t>(FrameArena::kBlockSize));
    // Only a lower bound, since other allocations can enlarge the address space too.
    EXPECT_GE(mappedBytes() - vmBefore, a.MappedBytes());
    // Freed frames' places are cut again, and come back zero.
    for (size_t i = 0; i < frames.size(); i += 2) a.Free(frames[i], kFrame);
    for (size_t i = 0; i < frames.size(); i += 2) {
      frames[i] = a.Allocate(kFrame);
      ASSERT_TRUE(frames[i]);
      EXPECT_TRUE(allZero(frames[i], kFrame)) << i;
    }
    EXPECT_EQ(a.BlockCount(), 2);
    // Sizes that are not whole pages, and a frame too large to share a block.
    void* odd = a.Allocate(1000);
    // A frame as large as a block gets one of its own, which raises the count to 3 and goes back
    // as soon as the frame is freed. The 1000-byte frame fits into an existing block.
    void* big = a.Allocate(static_cast<int64_t>(FrameArena::kBlockSize));
    ASSERT_TRUE(odd && big);
    EXPECT_TRUE(allZero(big, FrameArena::kBlockSize));
    EXPECT_EQ(a.BlockCount(), 3);
    // Free is given the size that was passed to Allocate.
    a.Free(big, static_cast<int64_t>(FrameArena::kBlockSize));
    EXPECT_EQ(a.BlockCount(), 2);
    a.Free(odd, 1000);
    // Freed in any order, the blocks go when they are empty.
    std::shuffle(frames.begin(), frames.end(), std::mt19937(7));
    for (void* p : frames) a.Free(p, kFrame);
    EXPECT_EQ(a.BlockCount(), 0);
    EXPECT_EQ(a.MappedBytes(), 0);
    EXPECT_EQ(FrameArena::ProcessMappedBytes(), processBefore);
  }
  // Two blocks held 35 MiB, so a block is at least 17.5 MiB and one left mapped would break this
  // bound. The 4 MiB leave room for ordinary heap growth.
  EXPECT_LT(mappedBytes() - vmBefore, int64_t{4} << 20);
}

TEST_F(FrameStore, ArenaFramesGoBackWithTheStore) {
  use(0, 50, 0, 10);
  const int64_t ram = GetStatistic().Get(0), process = FrameArena::ProcessMappedBytes();
  auto arena = std::make_shared<FrameArena>();
  auto* s = new ImageStore();
  // The arena must be set before the first frame exists.
  s->SetArena(arena);
  ASSERT_EQ(s->Init(8, 512, 512, 'S'), 0);
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(s->PrepareFrame(i, false), 0);
    void* b = s->GetFrameBuffer(i);
    ASSERT_TRUE(b);
    EXPECT_TRUE(allZero(b, 512 * 512 * 2));
    // Fills with i + 1 so that no frame stays zero; frame 7 holds 8, which is checked after
    // FreeAll(true).
    std::memset(b, i + 1, 512 * 512 * 2);
  }
  EXPECT_EQ(GetStatistic().Get(0) - ram, 8 * 512 * 512 * 2);
  EXPECT_EQ(arena->BlockCount(), 1);
  // Another arena once frames exist would give them back to the wrong one: refused.
  s->SetArena(std::make_shared<FrameArena>());
  s->FreeAll(true);  // keeps RAM
  EXPECT_EQ(static_cast<uint8_t*>(s->GetFrameBuffer(7))[100], 8);
  s->FreeAll(false);
  EXPECT_EQ(arena->BlockCount(), 0);
  EXPECT_EQ(GetStatistic().Get(0), ram);
  ASSERT_EQ(s->Init(2, 64, 64, 'S'), 0);
  EXPECT_TRUE(s->GetFrameBuffer(1));  // the lazy buffer comes from the arena too
  EXPECT_EQ(arena->BlockCount(), 1);
  // The test's own shared_ptr keeps the arena alive, so its block count can still be read once the
  // store is gone.
  s->Release();
  EXPECT_EQ(arena->BlockCount(), 0);
  EXPECT_EQ(GetStatistic().Get(0), ram);
  arena.reset();
  EXPECT_EQ(FrameArena::ProcessMappedBytes(), process);
}

TEST(MemoryConfig, DefaultsAndEquality) {
  Config a, b;
  EXPECT_EQ(a.LowImageSize, 262144);
  EXPECT_EQ(a.HighImagePercent, 10);
  EXPECT_EQ(a.MappingMode, 0);
  EXPECT_EQ(a.MappingValue, 50);
  EXPECT_EQ(a.mappingFolder, a.tempPath);
  b.tempPath = "/elsewhere";
  // tempPath takes no part in the comparison, while MappingValue does.
  EXPECT_TRUE(a == b);
  b.MappingValue = 51;
  EXPECT_FALSE(a == b);
}

}  // namespace
