/*
 * Looks up ids by text and texts by id in a table laid over an array that the caller owns. The
 * first lookup by text sorts that array in place and sets the sorted flag, so the order of the
 * entries changes under the caller. The last test lets eight threads race for that first lookup.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "BAidTable.h"

namespace {

TEST(BAidTable, FindsIdsByExactTextAndTextsById) {
  // The entries are out of order on purpose, and some texts are prefixes of others, so a lookup
  // that matched only the beginning would return a wrong id.
  BAidEntry entries[] = {{"1.2.840.10008.1.2.1", 2},
                         {"1.2.840.10008.1.2", 1},
                         {"1.2.840.10008.1.2.4.50", 5},
                         {"Beta", 7},
                         {"alpha", 8},
                         {"Alpha", 9},
                         {"dup", 10},
                         {"dup", 11},
                         {"", 12}};
  BAidTable table = BAidTableMake(entries, std::size(entries));
  struct Case {
    const char* text;
    int32_t id;
  };
  const Case cases[] = {
      {"1.2.840.10008.1.2", 1},
      {"1.2.840.10008.1.2.1", 2},
      {"1.2.840.10008.1.2.4.50", 5},
      {"Beta", 7},
      {"alpha", 8},
      {"Alpha", 9},  // case-sensitive
      {"ALPHA", -1},
      {"1.2.840.10008.1.2.", -1},
      {"1.2.840.10008.1", -1},
      {"zzz", -1},
      {"dup", 10},  // equal texts: the first one
      {"", 12},
  };
  EXPECT_EQ(table.sorted, 0);
  for (const Case& c : cases) EXPECT_EQ(BAidTableFindId(&table, c.text), c.id) << c.text;
  EXPECT_NE(table.sorted, 0);
  // Reads the caller's own array to show that it was sorted in place. Less-or-equal is needed
  // because "dup" occurs twice.
  for (size_t i = 1; i < std::size(entries); ++i) {
    EXPECT_LE(std::string(entries[i - 1].text), std::string(entries[i].text));
  }
  // By id, after the sort as before.
  EXPECT_STREQ(BAidTableFindText(&table, 5), "1.2.840.10008.1.2.4.50");
  EXPECT_STREQ(BAidTableFindText(&table, 9), "Alpha");
  // The second "dup" can be reached by its id, although its text leads to id 10.
  EXPECT_STREQ(BAidTableFindText(&table, 11), "dup");
  EXPECT_EQ(BAidTableFindText(&table, 3), nullptr);
}

TEST(BAidTable, NullArgumentsAndEmptyTables) {
  BAidEntry entries[] = {{"a", 1}};
  BAidTable table = BAidTableMake(entries, 1);
  EXPECT_EQ(BAidTableFindId(nullptr, "a"), -1);
  EXPECT_EQ(BAidTableFindId(&table, nullptr), -1);
  EXPECT_EQ(BAidTableFindText(nullptr, 1), nullptr);
  BAidTable empty = BAidTableMake(nullptr, 0);
  EXPECT_EQ(BAidTableFindId(&empty, "a"), -1);
  EXPECT_EQ(BAidTableFindText(&empty, 1), nullptr);
}

TEST(BAidTable, FirstLookupsFromManyThreadsSortOnce) {
  std::vector<std::string> texts;
  // 7919 shares no factor with 500, so the products run through each number from 0 to 499 once, in
  // scrambled order: 0, 419, 338 and so on.
  for (int i = 0; i < 500; ++i) texts.push_back("term" + std::to_string((i * 7919) % 500));
  std::vector<BAidEntry> entries;
  // The entries point into the strings, so texts must be complete before this loop and stay
  // unchanged while the table is in use.
  for (const std::string& t : texts) entries.push_back({t.c_str(), std::stoi(t.substr(4))});
  BAidTable table = BAidTableMake(entries.data(), entries.size());
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (int k = 0; k < 8; ++k) {
    // k is captured by value because the loop changes it while the threads run. Each thread counts
    // in its own slot, so the counters need no lock.
    threads.emplace_back([&, k] {
      for (int i = 0; i < 500; ++i) {
        if (BAidTableFindId(&table, ("term" + std::to_string(i)).c_str()) != i) ++wrong[k];
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int k = 0; k < 8; ++k) EXPECT_EQ(wrong[k], 0) << k;
}

}  // namespace
