// The allocator's tracking: the environment levels, statistics, abort on a bad free, and the locks.
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "ObjectsTestSupport.h"

namespace {

class MemoryTest : public RecordTest {};

// The variables win over the levels in force, and a value that is not a number, here "x", reads as
// 0.
TEST_F(MemoryTest, LevelsComeFromTheEnvironment) {
  setenv("ZV_LEVEL_MEMORY_CHECK", "1", 1);
  setenv("ZV_LEVEL_MEMORY_ABORT", "0", 1);
  setenv("ZV_LEVEL_MEMORY_STATS", "x", 1);
  setenv("ZV_LEVEL_MEMORY_FREE", "3", 1);
  OBmemoryReadEnvironment();
  int check = -1, abortOnFault = -1, stats = -1, fill = -1;
  OBmemoryLevels(&check, &abortOnFault, &stats, &fill);
  EXPECT_EQ(check, 1);
  EXPECT_EQ(abortOnFault, 0);
  EXPECT_EQ(stats, 0) << "not a number: off";
  EXPECT_EQ(fill, 3);
  for (const char* v : {"ZV_LEVEL_MEMORY_CHECK", "ZV_LEVEL_MEMORY_ABORT", "ZV_LEVEL_MEMORY_STATS", "ZV_LEVEL_MEMORY_FREE"})
    unsetenv(v);
  // The reading above left stats at 0 and fill at 3, so the levels the whole run starts with are
  // put back for the tests that follow.
  OBmemorySetLevels(1, 0, 1, 1);
}

TEST_F(MemoryTest, StatisticsCountPerType) {
  _imageOB* image = DBcreateImage();
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  OBmemoryPrintStats(out);
  fclose(out);
  EXPECT_NE(std::string(text).find("type 48:"), std::string::npos) << text;
  free(text);
  OBobjectFree(image);
}

TEST(MemoryDeathTest, AbortLevelEndsTheProcessOnABadFree) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in a child process, so its abort level and its bad free do not reach the
  // counts of this one.
  EXPECT_DEATH(
      {
        OBmemorySetLevels(1, 1, 0, 0);
        int notARecord = 0;
        OBobjectFree(&notARecord);
      },
      "unknown object");
}

TEST_F(MemoryTest, AllocationAndConnectionIdsFromSeveralThreads) {
  DBresetConnectionIds();
  std::vector<std::thread> threads;
  std::vector<std::vector<uint16_t>> ids(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&ids, t] {
      // Four threads taking 256 ids each ask for 1024, exactly the block 0xF800 to 0xFBFF. An id
      // handed out twice would make the set smaller than 1024. The records interned and freed
      // alongside are checked by the fixture, which expects the live count back where it was.
      for (int i = 0; i < 256; ++i) {
        uint16_t id = 0;
        if (DBallocConnectionId(2, &id) == 0) ids[static_cast<size_t>(t)].push_back(id);
        _imageOB* image = DBcreateImage();
        OBimageVaSet(image, 0xE000, i, 0);
        DBobjectIntern(image);
        OBobjectFree(image);
      }
    });
  for (auto& th : threads) th.join();
  std::set<uint16_t> all;
  for (const auto& v : ids) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), 1024u);
  EXPECT_EQ(*all.begin(), 0xF800);
  EXPECT_EQ(*all.rbegin(), 0xFBFF);
  DBresetConnectionIds();
}

}  // namespace
