/*
 * Tests BAmemoryStatus in two steps: the parser on fixed meminfo texts, then the live figures on
 * the running machine. The live figures are first checked for agreement among themselves, then
 * against sysinfo and the output of free. Totals must match exactly, while available memory,
 * percent and load get a tolerance because each comes from a separate reading.
 */
#include <gtest/gtest.h>

#include <sys/sysinfo.h>

#include <cstdio>

#include "BAmemoryStatus.h"

TEST(BAmemoryStatus, ParsesMeminfo) {
  struct Case {
    const char* text;
    bool ok;
    uint64_t total, available;
  };
  // In the first case MemAvailable wins: 8000 kB is expected, not the 1010 kB that free plus
  // buffers would give.
  const Case cases[] = {
      {"MemTotal:       16000 kB\nMemFree:        1000 kB\nMemAvailable:   8000 kB\nBuffers: 10 kB\n", true,
       16000ull * 1024, 8000ull * 1024},
      // Older kernels: free + buffers + cached.
      {"MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n", true, 1000ull * 1024,
       400ull * 1024},
      {"MemFree: 100 kB\n", false, 0, 0},
      {"MemTotal: x kB\n", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    // The outputs start at 7, a value no case expects, so a success that leaves them unwritten
    // fails.
    uint64_t total = 7, available = 7;
    EXPECT_EQ(BAmemoryStatus::ParseMeminfo(c.text, &total, &available), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(total, c.total);
      EXPECT_EQ(available, c.available);
    }
  }
  EXPECT_FALSE(BAmemoryStatus::ParseMeminfo(nullptr, nullptr, nullptr));
}

TEST(BAmemoryStatus, LiveFigures) {
  int32_t percent = -1;
  uint64_t total = 0, available = 0;
  ASSERT_EQ(BAmemoryStatus::GetMemory(&percent, &total, &available), 1);
  EXPECT_GT(total, 0u);
  EXPECT_LE(available, total);
  EXPECT_EQ(percent, static_cast<int32_t>(available * 100 / total));
  int32_t load = BAmemoryStatus::GetLoadPercent();
  EXPECT_GE(load, 0);
  EXPECT_LE(load, 100);
  EXPECT_EQ(BAmemoryStatus::GetMemory(nullptr, nullptr, nullptr), 1);
}

// The figures themselves against what the kernel and procps' free report: the total exactly, the
// available memory within what can change between the two readings.
TEST(BAmemoryStatus, FiguresAgreeWithTheKernelAndFree) {
  uint64_t total = 0, available = 0;
  ASSERT_EQ(BAmemoryStatus::GetMemory(nullptr, &total, &available), 1);
  struct sysinfo si;
  ASSERT_EQ(sysinfo(&si), 0);
  // sysinfo counts in units of mem_unit bytes; a unit of 0 is taken as 1.
  EXPECT_EQ(total, static_cast<uint64_t>(si.totalram) * (si.mem_unit ? si.mem_unit : 1));
  FILE* p = popen("free -b 2>/dev/null", "r");
  ASSERT_NE(p, nullptr);
  char line[512];
  unsigned long long freeTotal = 0, freeAvailable = 0;
  bool found = false;
  while (fgets(line, sizeof line, p)) {
    unsigned long long used, freeMem, shared, cache;
    // Only the line starting with "Mem:" can fill all six fields; the sixth column is the
    // available memory.
    if (std::sscanf(line, "Mem: %llu %llu %llu %llu %llu %llu", &freeTotal, &used, &freeMem, &shared, &cache,
                    &freeAvailable) == 6)
      found = true;
  }
  pclose(p);
  ASSERT_TRUE(found) << "free -b gave no Mem line";
  EXPECT_EQ(total, freeTotal);
  const double slack = 0.02 * static_cast<double>(total);
  EXPECT_NEAR(static_cast<double>(available), static_cast<double>(freeAvailable), slack);
  int32_t percent = 0;
  ASSERT_EQ(BAmemoryStatus::GetMemory(&percent, nullptr, nullptr), 1);
  EXPECT_NEAR(percent, 100.0 * static_cast<double>(freeAvailable) / static_cast<double>(freeTotal), 2.5);
  // Load is the complement of the available percent, so 30 percent available means a load near 70.
  EXPECT_NEAR(BAmemoryStatus::GetLoadPercent(), 100 - percent, 2);
}
