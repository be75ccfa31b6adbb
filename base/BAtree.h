// Reference-counted tree node, the base of directory records, report content items, referenced-instance
// trees and tree-control items.
//
// Counting: a node's weight is its own references plus the weights of the children whose parent it is.
// Retaining or releasing a node changes it and every ancestor by one; a node is deleted when its weight
// reaches 0. So a tree lives while any reference to any of its nodes lives.
//
// A child may also be listed under a node without having that node as its parent (insertion with the
// set-parent flag off): it is then in the node's child list, carries no weight to it, and answers null
// for getParent. Either way a node inserted into another belongs to it from then on: deleting the
// children or the subtree destroys it.
#pragma once

#include <atomic>
#include <cstdint>

class BAtree {
 public:
  BAtree();
  // Created as the last child of parent, its weight counted there (a plain node when parent is null).
  explicit BAtree(BAtree* parent);
  BAtree(const BAtree&) = delete;
  BAtree& operator=(const BAtree&) = delete;

  // Overridable operations, in this order.

  // Moves the node's weight from the old parent chain to the new one (null allowed). A node listed in
  // another node's children is unlinked from them first unless that node is the new parent.
  // False when parent is this node or one of its descendants.
  virtual bool setParent(BAtree* parent);
  // Inserts child at a 0-based position: -1 (or any negative value) or past the end appends, 0
  // prepends, n puts it after the n-th child. With setParent on, the child's parent becomes this node
  // first. A child listed elsewhere is unlinked first. False for null, this node or an ancestor.
  virtual bool insertChild(BAtree* child, int32_t position, bool setParent);
  virtual bool prependChild(BAtree* child, bool setParent);
  virtual bool appendChild(BAtree* child, bool setParent);
  // Inserts child before or after reference, one of this node's children (false otherwise).
  virtual bool insertBefore(BAtree* reference, BAtree* child, bool setParent);
  virtual bool insertAfter(BAtree* reference, BAtree* child, bool setParent);
  virtual int32_t countChildren() const;
  // True when node lies below this node (through the child lists).
  virtual bool isDescendant(const BAtree* node) const;
  // True when node follows or precedes this one among the same siblings.
  virtual bool isSibling(const BAtree* node) const;
  virtual bool isFollowingSibling(const BAtree* node) const;
  virtual bool isPrecedingSibling(const BAtree* node) const;
  // Unlinks the node from its siblings and from the child list that holds it, then clears its parent
  // (which moves its weight off the old ancestors).
  virtual void detach();
  // Destroys every child's subtree, detaches the node, then releases it once.
  virtual void destroyTree();
  // Destroys every child's subtree and clears the child links.
  virtual void deleteChildren();
  // Adds one to the weight of the node and of every ancestor; the node's new weight.
  virtual int32_t retain();
  // Takes one from the node and every ancestor and deletes each that reaches 0; the node's weight
  // left (0 when it was deleted).
  virtual int32_t release();

  virtual ~BAtree();

  BAtree* getParent() const { return parent_; }
  BAtree* getPrevious() const { return previous_; }
  BAtree* getNext() const { return next_; }
  BAtree* getFirstChild() const { return firstChild_; }
  BAtree* getLastChild() const { return lastChild_; }
  int32_t getWeight() const { return weight_; }
  // The node whose child list holds this one (its parent, or the node it was listed under).
  BAtree* getContainer() const { return container_; }

 private:
  void unlink();
  bool canAdopt(const BAtree* child) const;
  bool adopt(BAtree* child, bool setParent);
  void link(BAtree* child, BAtree* before);
  static void addWeight(BAtree* node, int32_t weight);
  static void dropWeight(BAtree* node, int32_t weight);

  BAtree* parent_ = nullptr;
  BAtree* previous_ = nullptr;
  BAtree* next_ = nullptr;
  BAtree* firstChild_ = nullptr;
  BAtree* lastChild_ = nullptr;
  int32_t weight_ = 1;
  BAtree* container_ = nullptr;
  bool dying_ = false;
};

// Shared reference counting of the counted objects of the procedural layers: a count that starts at 1,
// retain adds one and answers it, release takes one and deletes the object at 0 (through its virtual
// destructor), answering the count left.
class BArefCounted {
 public:
  BArefCounted() = default;
  BArefCounted(const BArefCounted&) = delete;
  BArefCounted& operator=(const BArefCounted&) = delete;
  virtual ~BArefCounted() = default;
  int32_t retain() { return ++refCount_; }
  int32_t release() {
    int32_t left = --refCount_;
    if (left <= 0) delete this;
    return left;
  }
  int32_t refCount() const { return refCount_; }

 private:
  std::atomic<int32_t> refCount_{1};
};

// Null-safe forms for pointers to any counted object (BAtree or BArefCounted).
template <class T>
inline T* BAretain(T* object) {
  if (object) object->retain();
  return object;
}
template <class T>
inline int32_t BArelease(T* object) {
  return object ? object->release() : 0;
}
