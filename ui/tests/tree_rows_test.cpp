// The row index of a pane against a plain vector under random insertions, removals and lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "QnUIscrolledTreeRows.h"

namespace {
// The test only compares these pointers. The formula keeps them distinct and non-null: fake(0) is
// address 8 and fake(1) is address 16.
CQnUIscrolledTreeItem* fake(uintptr_t i) { return reinterpret_cast<CQnUIscrolledTreeItem*>(i * 8 + 8); }
}  // namespace

TEST(TreeRows, MatchesAVectorUnderRandomEdits) {
  QnUIrowSequence seq;
  std::vector<QnUIrowNode*> ref;
  // The fixed seed gives the same edits on each run, so a failing step can be reproduced.
  std::mt19937 rng(7);
  uintptr_t next = 0;
  for (int step = 0; step < 20000; ++step) {
    const int op = int(rng() % 10);
    // Six draws in ten insert, so the sequence grows over the run. An empty vector forces an
    // insertion, which also keeps the modulo of the other branch from dividing by zero.
    if (op < 6 || ref.empty()) {
      const int pos = int(rng() % (ref.size() + 1));
      QnUIrowNode* n = seq.insert(pos, fake(next++));
      ref.insert(ref.begin() + pos, n);
    } else {
      const size_t pos = rng() % ref.size();
      seq.erase(ref[pos]);
      ref.erase(ref.begin() + long(pos));
    }
    ASSERT_EQ(seq.size(), int(ref.size()));
    // The full comparison visits each row, so it runs only on every 97th step.
    if (step % 97 == 0) {
      for (size_t i = 0; i < ref.size(); ++i) {
        ASSERT_EQ(seq.indexOf(ref[i]), int(i));
        ASSERT_EQ(seq.at(int(i)), ref[i]);
      }
      QnUIrowNode* n = seq.at(0);
      for (size_t i = 0; i < ref.size(); ++i, n = QnUIrowSequence::next(n)) ASSERT_EQ(n, ref[i]);
      // The walk must end in null right after the last row.
      EXPECT_EQ(n, nullptr);
    }
  }
}

TEST(TreeRows, EdgesAndClear) {
  QnUIrowSequence seq;
  EXPECT_EQ(seq.at(0), nullptr);
  EXPECT_EQ(seq.indexOf(nullptr), -1);
  QnUIrowNode* a = seq.insert(-5, fake(1));   // clamped to the head
  QnUIrowNode* b = seq.insert(100, fake(2));  // clamped to the end
  QnUIrowNode* c = seq.insert(1, fake(3));
  EXPECT_EQ(seq.indexOf(a), 0);
  EXPECT_EQ(seq.indexOf(c), 1);
  EXPECT_EQ(seq.indexOf(b), 2);
  EXPECT_EQ(seq.at(3), nullptr);
  EXPECT_EQ(seq.at(-1), nullptr);
  std::vector<CQnUIscrolledTreeItem*> seen;
  seq.clear([&](CQnUIscrolledTreeItem* it) { seen.push_back(it); });
  // The third item went in at position 1, between the two clamped ones.
  EXPECT_EQ(seen, (std::vector<CQnUIscrolledTreeItem*>{fake(1), fake(3), fake(2)}));
  EXPECT_EQ(seq.size(), 0);
}
