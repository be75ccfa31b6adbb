// The rows of one tree pane: an ordered sequence of items with O(log n) insertion and removal at a row
// number and O(log n) row number of an entry (an implicit treap with parent links), so that filling or
// emptying a pane of many rows is never quadratic.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class CQnUIscrolledTreeItem;

struct QnUIrowNode {
  QnUIrowNode* left = nullptr;
  QnUIrowNode* right = nullptr;
  QnUIrowNode* parent = nullptr;
  uint32_t priority = 0;
  int32_t size = 1;
  CQnUIscrolledTreeItem* item = nullptr;
};

class QnUIrowSequence {
 public:
  QnUIrowSequence() = default;
  QnUIrowSequence(const QnUIrowSequence&) = delete;
  QnUIrowSequence& operator=(const QnUIrowSequence&) = delete;
  ~QnUIrowSequence();

  int size() const { return root_ ? root_->size : 0; }
  // A new row for item at `row` (clamped to 0..size()); the entry stays valid until it is removed.
  QnUIrowNode* insert(int row, CQnUIscrolledTreeItem* item);
  void erase(QnUIrowNode* node);
  int indexOf(const QnUIrowNode* node) const;
  QnUIrowNode* at(int row) const;  // null outside 0..size()-1
  static QnUIrowNode* next(QnUIrowNode* node);
  // Removes every row, calling `removed` for each item first (in row order).
  void clear(const std::function<void(CQnUIscrolledTreeItem*)>& removed = {});
  std::vector<CQnUIscrolledTreeItem*> items() const;
  // Replaces the rows by `items` in that order; `placed` is told each item's new entry.
  void assign(const std::vector<CQnUIscrolledTreeItem*>& items,
              const std::function<void(CQnUIscrolledTreeItem*, QnUIrowNode*)>& placed);

 private:
  static int sizeOf(const QnUIrowNode* n) { return n ? n->size : 0; }
  static void update(QnUIrowNode* n);
  static QnUIrowNode* merge(QnUIrowNode* a, QnUIrowNode* b);
  static void split(QnUIrowNode* t, int k, QnUIrowNode*& l, QnUIrowNode*& r);
  uint32_t nextPriority();

  QnUIrowNode* root_ = nullptr;
  uint32_t seed_ = 0x9e3779b9u;
};
