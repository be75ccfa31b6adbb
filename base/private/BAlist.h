// Doubly linked list of plain records. A record begins with a BAlistNode and is allocated by the list
// with its payload; header and nodes carry marks that every call checks.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t BA_LIST_MARK = 165;
constexpr int32_t BA_LIST_NODE_MARK = 90;

// Status codes of the list calls.
constexpr int BA_LIST_OK = 0;
constexpr int BA_LIST_NULL = 1;      // null header (or null argument)
constexpr int BA_LIST_BAD_MARK = 2;  // header or node without its mark
constexpr int BA_LIST_FAILED = 3;    // out of memory, empty list, node not in the list, bad node met
constexpr int BA_LIST_STOPPED = 4;   // BAlistForEachRemove: a callback answered other than expected

struct BAlistNode {
  int32_t mark;  // BA_LIST_NODE_MARK
  BAlistNode* next;
  BAlistNode* previous;
  // the payload follows
};

struct BAlist {
  int32_t mark;  // BA_LIST_MARK
  BAlistNode* first;
  BAlistNode* last;
  int32_t count;
};

// Sets the mark and empties the header (the nodes it held are not freed). 0, or 1 for a null header.
int BAlistInit(BAlist* list);

// The first or last node into *node (null for an empty list). 0; 1 for a null header or out pointer,
// 2 for a bad mark (then *node is null).
int BAlistFirst(BAlist* list, BAlistNode** node);
int BAlistLast(BAlist* list, BAlistNode** node);

// Appends a zeroed node of size bytes (the node header included; at least sizeof(BAlistNode)) and
// counts it. 0; 1 null header, 2 bad mark, 3 when memory runs out (then *node is null).
int BAlistAppend(BAlist* list, BAlistNode** node, size_t size);

// Unlinks the node, counts it off and frees it. 0; 1 null header or node, 2 bad mark of the header or
// the node, 3 when the list is empty, the node is the header itself or the node is not linked in this
// list.
int BAlistRemove(BAlist* list, BAlistNode* node);

// Calls callback(argument, node) for each node in order, then removes and frees that node. It stops
// after the node whose result differs from expected (4), or before a node with a bad mark (3). 0 after
// the whole list; 1 null header, 2 bad header mark. A null callback just frees every node.
using BAlistCallback = int (*)(void* argument, BAlistNode* node);
int BAlistForEachRemove(BAlist* list, void* argument, BAlistCallback callback, int expected);

// The payload that follows a node header.
inline void* BAlistPayload(BAlistNode* node) { return node ? node + 1 : nullptr; }
