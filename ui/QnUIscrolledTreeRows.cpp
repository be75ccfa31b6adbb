/*
 * Keeps rows in a binary tree whose in-order walk is the row order; a row number is counted from
 * subtree sizes, not stored. Insertion and removal cut the tree with split and join the pieces
 * with merge, while update repairs sizes and parent links on the way back up. The root's parent
 * must be cleared afterwards, because indexOf and next climb until they meet null. The sequence
 * owns its nodes but not the items they point to.
 */
#include "QnUIscrolledTreeRows.h"

QnUIrowSequence::~QnUIrowSequence() { clear(); }

uint32_t QnUIrowSequence::nextPriority() {
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  return seed_;
}

void QnUIrowSequence::update(QnUIrowNode* n) {
  n->size = 1 + sizeOf(n->left) + sizeOf(n->right);
  if (n->left) n->left->parent = n;
  if (n->right) n->right->parent = n;
}

QnUIrowNode* QnUIrowSequence::merge(QnUIrowNode* a, QnUIrowNode* b) {
  if (!a) return b;
  if (!b) return a;
  // Rows of a all precede those of b; the higher priority becomes the root, which keeps the
  // expected depth logarithmic.
  if (a->priority > b->priority) {
    a->right = merge(a->right, b);
    update(a);
    return a;
  }
  b->left = merge(a, b->left);
  update(b);
  return b;
}

void QnUIrowSequence::split(QnUIrowNode* t, int k, QnUIrowNode*& l, QnUIrowNode*& r) {
  if (!t) {
    l = r = nullptr;
    return;
  }
  // The first k rows go to l. With 2 rows on the left and k = 4, this node makes 3, so the right
  // subtree gives up 4 - 2 - 1 = 1 more.
  if (sizeOf(t->left) < k) {
    split(t->right, k - sizeOf(t->left) - 1, t->right, r);
    update(t);
    l = t;
  } else {
    split(t->left, k, l, t->left);
    update(t);
    r = t;
  }
}

QnUIrowNode* QnUIrowSequence::insert(int row, CQnUIscrolledTreeItem* item) {
  if (row < 0) row = 0;
  if (row > size()) row = size();
  auto* n = new QnUIrowNode;
  n->item = item;
  n->priority = nextPriority();
  QnUIrowNode *l, *r;
  split(root_, row, l, r);
  root_ = merge(merge(l, n), r);
  root_->parent = nullptr;
  return n;
}

void QnUIrowSequence::erase(QnUIrowNode* node) {
  if (!node) return;
  const int row = indexOf(node);
  QnUIrowNode *l, *m, *r;
  split(root_, row, l, m);
  // Reusing m as input and output works because split takes the tree pointer by value; m ends as
  // the single node to delete.
  split(m, 1, m, r);
  root_ = merge(l, r);
  if (root_) root_->parent = nullptr;
  delete m;
}

int QnUIrowSequence::indexOf(const QnUIrowNode* node) const {
  if (!node) return -1;
  int row = sizeOf(node->left);
  for (const QnUIrowNode* n = node; n->parent; n = n->parent) {
    // Leaving a right child means that the parent and its whole left subtree come before this row.
    if (n->parent->right == n) row += sizeOf(n->parent->left) + 1;
  }
  return row;
}

QnUIrowNode* QnUIrowSequence::at(int row) const {
  if (row < 0 || row >= size()) return nullptr;
  QnUIrowNode* n = root_;
  while (n) {
    const int ls = sizeOf(n->left);
    if (row < ls) {
      n = n->left;
    } else if (row == ls) {
      return n;
    } else {
      row -= ls + 1;
      n = n->right;
    }
  }
  return nullptr;
}

QnUIrowNode* QnUIrowSequence::next(QnUIrowNode* n) {
  if (!n) return nullptr;
  if (n->right) {
    n = n->right;
    while (n->left) n = n->left;
    return n;
  }
  while (n->parent && n->parent->right == n) n = n->parent;
  return n->parent;
}

void QnUIrowSequence::clear(const std::function<void(CQnUIscrolledTreeItem*)>& removed) {
  // In order, without recursion.
  std::vector<QnUIrowNode*> nodes;
  nodes.reserve(size_t(size()));
  if (root_) {
    QnUIrowNode* n = root_;
    while (n->left) n = n->left;
    for (; n; n = next(n)) nodes.push_back(n);
  }
  // The nodes were collected first because next needs live links; a callback already sees an empty
  // sequence.
  root_ = nullptr;
  for (QnUIrowNode* n : nodes) {
    if (removed) removed(n->item);
    delete n;
  }
}

std::vector<CQnUIscrolledTreeItem*> QnUIrowSequence::items() const {
  std::vector<CQnUIscrolledTreeItem*> out;
  out.reserve(size_t(size()));
  if (!root_) return out;
  QnUIrowNode* n = root_;
  while (n->left) n = n->left;
  for (; n; n = next(n)) out.push_back(n->item);
  return out;
}

void QnUIrowSequence::assign(const std::vector<CQnUIscrolledTreeItem*>& items,
                             const std::function<void(CQnUIscrolledTreeItem*, QnUIrowNode*)>& placed) {
  clear();
  for (CQnUIscrolledTreeItem* it : items) {
    QnUIrowNode* n = insert(size(), it);
    if (placed) placed(it, n);
  }
}
