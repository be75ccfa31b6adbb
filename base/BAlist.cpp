/*
 * Keeps a doubly linked list whose nodes it allocates and frees itself. Marks in the list and in
 * each node are checked before links are followed or changed, so BAlistInit must run before the
 * other calls. Results come back as codes, and nodes through an out parameter.
 */
#include "BAlist.h"

#include <cstdlib>

int BAlistInit(BAlist* list) {
  if (!list) return BA_LIST_NULL;
  list->mark = BA_LIST_MARK;
  list->first = list->last = nullptr;
  list->count = 0;
  return BA_LIST_OK;
}

// An empty list is not an error: the result is BA_LIST_OK with a null node.
static int endNode(BAlist* list, BAlistNode** node, bool first) {
  if (!list || !node) {
    if (node) *node = nullptr;
    return BA_LIST_NULL;
  }
  if (list->mark != BA_LIST_MARK) {
    *node = nullptr;
    return BA_LIST_BAD_MARK;
  }
  *node = first ? list->first : list->last;
  return BA_LIST_OK;
}

int BAlistFirst(BAlist* list, BAlistNode** node) { return endNode(list, node, true); }
int BAlistLast(BAlist* list, BAlistNode** node) { return endNode(list, node, false); }

int BAlistAppend(BAlist* list, BAlistNode** node, size_t size) {
  if (node) *node = nullptr;
  if (!list || !node) return BA_LIST_NULL;
  if (list->mark != BA_LIST_MARK) return BA_LIST_BAD_MARK;
  // Callers pass the size of a larger structure that begins with a BAlistNode; smaller sizes are
  // raised to fit the links. calloc zeroes the block, which also leaves next null for the new last
  // node.
  if (size < sizeof(BAlistNode)) size = sizeof(BAlistNode);
  BAlistNode* n = static_cast<BAlistNode*>(std::calloc(1, size));
  if (!n) return BA_LIST_FAILED;
  n->mark = BA_LIST_NODE_MARK;
  n->previous = list->last;
  if (list->last) {
    list->last->next = n;
  } else {
    list->first = n;
  }
  list->last = n;
  list->count++;
  *node = n;
  return BA_LIST_OK;
}

int BAlistRemove(BAlist* list, BAlistNode* node) {
  if (!list || !node) return BA_LIST_NULL;
  if (list->mark != BA_LIST_MARK) return BA_LIST_BAD_MARK;
  // Turns down the list's own address given as a node, before its mark is read as a node's.
  if (!list->first || reinterpret_cast<void*>(node) == reinterpret_cast<void*>(list)) {
    return BA_LIST_FAILED;
  }
  if (node->mark != BA_LIST_NODE_MARK) return BA_LIST_BAD_MARK;
  // The neighbours must point back at the node, else it belongs to another list.
  if ((node->previous ? node->previous->next : list->first) != node ||
      (node->next ? node->next->previous : list->last) != node) {
    return BA_LIST_FAILED;
  }
  if (node->previous) {
    node->previous->next = node->next;
  } else {
    list->first = node->next;
  }
  if (node->next) {
    node->next->previous = node->previous;
  } else {
    list->last = node->previous;
  }
  list->count--;
  node->mark = 0;
  std::free(node);
  return BA_LIST_OK;
}

// A node is removed even when its callback's result ends the walk. With three nodes and an
// unexpected result at the second, the first two are gone, the third stays and BA_LIST_STOPPED is
// returned. A null callback counts as the expected result, so it empties the list.
int BAlistForEachRemove(BAlist* list, void* argument, BAlistCallback callback, int expected) {
  if (!list) return BA_LIST_NULL;
  if (list->mark != BA_LIST_MARK) return BA_LIST_BAD_MARK;
  BAlistNode* node = list->first;
  while (node) {
    if (node->mark != BA_LIST_NODE_MARK) return BA_LIST_FAILED;
    // Read before the removal frees the node. The callback must therefore leave both this node and
    // the next one in the list.
    BAlistNode* next = node->next;
    int result = callback ? callback(argument, node) : expected;
    int rc = BAlistRemove(list, node);
    if (rc != BA_LIST_OK) return BA_LIST_FAILED;
    if (result != expected) return BA_LIST_STOPPED;
    node = next;
  }
  return BA_LIST_OK;
}
