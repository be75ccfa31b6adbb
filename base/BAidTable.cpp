/*
 * Looks up ids by bisection over entries sorted in place at the first search, and texts by a plain
 * scan that needs no order. One mutex serves the sorting of all tables, and each table's sorted
 * flag lets later searches skip it.
 */
#include "BAidTable.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

std::mutex gSortMutex;

bool textLess(const char* a, const char* b) {
  if (!a) return b != nullptr;  // null texts sort first and never match
  if (!b) return false;
  return std::strcmp(a, b) < 0;  // strcmp compares as unsigned char
}

void sortOnce(BAidTable* table) {
  std::atomic_ref<int32_t> sorted(table->sorted);
  // The acquire load pairs with the release store below: a thread that reads 1 also sees the
  // reordered entries.
  if (sorted.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(gSortMutex);
  // Another thread may have sorted while this one waited for the lock.
  if (sorted.load(std::memory_order_relaxed)) return;
  if (table->entries && table->count > 1) {
    std::stable_sort(table->entries, table->entries + table->count,
                     [](const BAidEntry& a, const BAidEntry& b) { return textLess(a.text, b.text); });
  }
  sorted.store(1, std::memory_order_release);
}

}  // namespace

int32_t BAidTableFindId(BAidTable* table, const char* text) {
  if (!table || !text || !table->entries || table->count <= 0) return -1;
  sortOnce(table);
  BAidEntry* begin = table->entries;
  BAidEntry* end = begin + table->count;
  // Finds the first entry not less than text, which may be a different text, so equality is still
  // checked.
  BAidEntry* it = std::lower_bound(begin, end, text,
                                   [](const BAidEntry& e, const char* t) { return textLess(e.text, t); });
  if (it != end && it->text && std::strcmp(it->text, text) == 0) return it->id;
  return -1;
}

const char* BAidTableFindText(const BAidTable* table, int32_t id) {
  if (!table || !table->entries) return nullptr;
  for (int32_t i = 0; i < table->count; ++i) {
    if (table->entries[i].id == id) return table->entries[i].text;
  }
  return nullptr;
}
