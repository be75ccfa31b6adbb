/*
 * Exercises a doubly linked list whose nodes are created by BAlistAppend at a size the caller
 * chooses. The tests put a BAlistNode at the start of their own struct and cast between the two.
 * BAlistInit must come first, since the other calls check the header's mark, and nodes carry a
 * mark of their own. BAlistForEachRemove walks from the front, takes nodes out and empties the
 * lists at the end of the tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "BAlist.h"

namespace {

// The node has to stay the first member: the casts between Item and BAlistNode rely on both having
// the same address.
struct Item {
  BAlistNode node;
  int32_t value;
};

// Passing sizeof(Item) makes room for the value behind the node header. Returns null if the append
// gave no node.
Item* append(BAlist& list, int32_t value) {
  BAlistNode* n = nullptr;
  EXPECT_EQ(BAlistAppend(&list, &n, sizeof(Item)), BA_LIST_OK);
  Item* item = reinterpret_cast<Item*>(n);
  if (item) item->value = value;
  return item;
}

std::vector<int32_t> values(BAlist& list) {
  std::vector<int32_t> v;
  // Starting at null makes the result empty if the list has no first node.
  BAlistNode* n = nullptr;
  BAlistFirst(&list, &n);
  for (; n; n = n->next) v.push_back(reinterpret_cast<Item*>(n)->value);
  return v;
}

// Without a callback nothing can stop the walk early, so the list ends up empty.
void freeAll(BAlist& list) { BAlistForEachRemove(&list, nullptr, nullptr, 0); }

TEST(BAlist, StatusCodesOfNullAndBadHeaders) {
  BAlist bad{};
  bad.mark = 7;
  BAlistNode* out = reinterpret_cast<BAlistNode*>(&bad);  // must be cleared on failure
  struct Case {
    const char* what;
    int got;
    int want;
  };
  // The calls run here, in order, while the array is being filled; the loop below just compares
  // the stored results.
  const Case cases[] = {
      {"init null", BAlistInit(nullptr), BA_LIST_NULL},
      {"first null", BAlistFirst(nullptr, &out), BA_LIST_NULL},
      {"last null", BAlistLast(nullptr, &out), BA_LIST_NULL},
      {"append null", BAlistAppend(nullptr, &out, 32), BA_LIST_NULL},
      {"remove null", BAlistRemove(nullptr, nullptr), BA_LIST_NULL},
      {"for-each null", BAlistForEachRemove(nullptr, nullptr, nullptr, 0), BA_LIST_NULL},
      {"first bad mark", BAlistFirst(&bad, &out), BA_LIST_BAD_MARK},
      {"last bad mark", BAlistLast(&bad, &out), BA_LIST_BAD_MARK},
      {"append bad mark", BAlistAppend(&bad, &out, 32), BA_LIST_BAD_MARK},
      {"for-each bad mark", BAlistForEachRemove(&bad, nullptr, nullptr, 0), BA_LIST_BAD_MARK},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(out, nullptr);
  // The refused append must not have counted a node.
  EXPECT_EQ(bad.count, 0);
}

TEST(BAlist, AppendFirstLastAndMarks) {
  BAlist list;
  // A known wrong mark proves that BAlistInit is what sets it.
  list.mark = 0;
  ASSERT_EQ(BAlistInit(&list), BA_LIST_OK);
  EXPECT_EQ(list.mark, BA_LIST_MARK);
  // Any non-null start value will do; it shows that an empty list writes null.
  BAlistNode* n = reinterpret_cast<BAlistNode*>(&list);
  EXPECT_EQ(BAlistFirst(&list, &n), BA_LIST_OK);
  EXPECT_EQ(n, nullptr);  // empty
  Item* a = append(list, 1);
  Item* b = append(list, 2);
  Item* c = append(list, 3);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->node.mark, BA_LIST_NODE_MARK);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(BAlistFirst(&list, &n), BA_LIST_OK);
  EXPECT_EQ(n, &a->node);
  EXPECT_EQ(BAlistLast(&list, &n), BA_LIST_OK);
  EXPECT_EQ(n, &c->node);
  EXPECT_EQ(b->node.previous, &a->node);
  EXPECT_EQ(b->node.next, &c->node);
  EXPECT_EQ(BAlistPayload(&a->node), &a->value);
  // The node comes zeroed beyond its header.
  BAlistNode* z = nullptr;
  ASSERT_EQ(BAlistAppend(&list, &z, sizeof(Item)), BA_LIST_OK);
  EXPECT_EQ(reinterpret_cast<Item*>(z)->value, 0);
  freeAll(list);
}

TEST(BAlist, RemoveUnlinksAndRefusesWhatIsNotItsNode) {
  BAlist list, other;
  BAlistInit(&list);
  BAlistInit(&other);
  // Removing from an empty list, or the header itself.
  Item* foreign = append(other, 99);
  // Status 3 means that the node is not in this list, here because the list has no nodes at all.
  EXPECT_EQ(BAlistRemove(&list, &foreign->node), 3);
  Item* a = append(list, 1);
  Item* b = append(list, 2);
  Item* c = append(list, 3);
  EXPECT_EQ(BAlistRemove(&list, reinterpret_cast<BAlistNode*>(&list)), 3);
  EXPECT_EQ(BAlistRemove(&list, &foreign->node), 3);  // belongs to the other list
  EXPECT_EQ(BAlistRemove(&list, nullptr), BA_LIST_NULL);
  // The mark is spoiled for one call and then restored, since the node could not be removed below
  // without it.
  b->node.mark = 5;
  EXPECT_EQ(BAlistRemove(&list, &b->node), BA_LIST_BAD_MARK);
  b->node.mark = BA_LIST_NODE_MARK;

  EXPECT_EQ(BAlistRemove(&list, &b->node), BA_LIST_OK);  // middle
  EXPECT_EQ(values(list), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(BAlistRemove(&list, &a->node), BA_LIST_OK);  // first
  EXPECT_EQ(list.first, &c->node);
  // The new first node must lose its link to the removed one.
  EXPECT_EQ(c->node.previous, nullptr);
  EXPECT_EQ(BAlistRemove(&list, &c->node), BA_LIST_OK);  // last
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_EQ(list.count, 0);
  freeAll(other);
}

struct Visit {
  std::vector<int32_t> seen;
  // The value at which the visitor asks to stop; -1 matches none of the values used.
  int32_t stopAt;
};

// Returning 0 stops the walk, and 1 lets it go on.
int visit(void* arg, BAlistNode* node) {
  Visit* v = static_cast<Visit*>(arg);
  int32_t value = reinterpret_cast<Item*>(node)->value;
  v->seen.push_back(value);
  return value == v->stopAt ? 0 : 1;
}

TEST(BAlist, ForEachRemoveVisitsInOrderAndStops) {
  struct Case {
    int32_t stopAt;
    int status;
    std::vector<int32_t> seen, left;
  };
  // The node that stops the walk is removed as well: stopping at 2 leaves 3 and 4. Stopping at 4
  // empties the list but still reports BA_LIST_STOPPED.
  const Case cases[] = {
      {-1, BA_LIST_OK, {1, 2, 3, 4}, {}},
      {2, BA_LIST_STOPPED, {1, 2}, {3, 4}},
      {4, BA_LIST_STOPPED, {1, 2, 3, 4}, {}},
  };
  for (const Case& c : cases) {
    BAlist list;
    BAlistInit(&list);
    for (int32_t i = 1; i <= 4; ++i) append(list, i);
    Visit v{{}, c.stopAt};
    EXPECT_EQ(BAlistForEachRemove(&list, &v, visit, 1), c.status) << c.stopAt;
    EXPECT_EQ(v.seen, c.seen) << c.stopAt;
    EXPECT_EQ(values(list), c.left) << c.stopAt;
    EXPECT_EQ(list.count, static_cast<int32_t>(c.left.size()));
    freeAll(list);
  }
  // A node without its mark stops the walk before it is touched.
  BAlist list;
  BAlistInit(&list);
  append(list, 1);
  Item* bad = append(list, 2);
  append(list, 3);
  bad->node.mark = 0;
  Visit v{{}, -1};
  // A bad mark on a node gives BA_LIST_FAILED, unlike one on the header. Item 1 was already
  // visited; the marked-out node and the one behind it stay in the list.
  EXPECT_EQ(BAlistForEachRemove(&list, &v, visit, 1), BA_LIST_FAILED);
  EXPECT_EQ(v.seen, (std::vector<int32_t>{1}));
  // With the mark back, the remaining two nodes can be taken out.
  bad->node.mark = BA_LIST_NODE_MARK;
  EXPECT_EQ(BAlistForEachRemove(&list, nullptr, nullptr, 0), BA_LIST_OK);
  EXPECT_EQ(list.count, 0);
}

}  // namespace
