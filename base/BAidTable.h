// Table of {text, id} pairs, searched by text (sorted on first use, then by bisection) or by id.
#pragma once

#include <cstddef>
#include <cstdint>

struct BAidEntry {
  const char* text;
  int32_t id;
};

struct BAidTable {
  BAidEntry* entries;  // reordered by text on the first BAidTableFindId
  int32_t count;
  int32_t sorted;  // non-zero once the entries are in text order
};

// The id of the pair whose text equals text byte for byte (case-sensitive); -1 when absent or for a
// null table or text. Sorts the table on first use (thread-safe); pairs with equal texts keep their
// order, and the first of them answers.
int32_t BAidTableFindId(BAidTable* table, const char* text);

// The text of the first pair with that id (linear search); null when absent or for a null table.
const char* BAidTableFindText(const BAidTable* table, int32_t id);

// Initialises a table over an array of pairs (unsorted).
inline BAidTable BAidTableMake(BAidEntry* entries, size_t count) {
  return BAidTable{entries, static_cast<int32_t>(count), 0};
}
