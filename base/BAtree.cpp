#include "BAtree.h"

BAtree::BAtree() = default;

BAtree::BAtree(BAtree* parent) {
  if (parent) parent->BAtree::appendChild(this, true);
}

BAtree::~BAtree() {
  unlink();
  // Deleted directly rather than by the last release: take the node's weight off its ancestors.
  if (parent_) {
    BAtree* p = parent_;
    parent_ = nullptr;
    if (weight_ > 0) dropWeight(p, weight_);
  }
  // The children still listed belong to this node; their weight no longer keeps it alive.
  dying_ = true;
  while (BAtree* c = firstChild_) {
    c->unlink();
    c->destroyTree();
  }
}

void BAtree::addWeight(BAtree* node, int32_t weight) {
  for (BAtree* a = node; a; a = a->parent_) a->weight_ += weight;
}

void BAtree::dropWeight(BAtree* node, int32_t weight) {
  for (BAtree* a = node; a; a = a->parent_) {
    a->weight_ -= weight;
    if (a->weight_ < 0) a->weight_ = 0;
  }
  // Weights never decrease going up, so the nodes that reached 0 are the lowest ones of the chain.
  // They are marked first, so that nothing their destructors do deletes one of them a second time.
  BAtree* stop = node;
  while (stop && stop->weight_ == 0 && !stop->dying_) {
    stop->dying_ = true;
    stop = stop->parent_;
  }
  for (BAtree* a = node; a != stop;) {
    BAtree* up = a->parent_;
    delete a;
    a = up;
  }
}

void BAtree::unlink() {
  if (previous_) {
    previous_->next_ = next_;
  } else if (container_ && container_->firstChild_ == this) {
    container_->firstChild_ = next_;
  }
  if (next_) {
    next_->previous_ = previous_;
  } else if (container_ && container_->lastChild_ == this) {
    container_->lastChild_ = previous_;
  }
  previous_ = next_ = nullptr;
  container_ = nullptr;
}

bool BAtree::canAdopt(const BAtree* child) const {
  if (!child || child == this) return false;
  // Refuse cycles through either the child lists or the parent links.
  for (const BAtree* a = container_; a; a = a->container_) {
    if (a == child) return false;
  }
  for (const BAtree* a = parent_; a; a = a->parent_) {
    if (a == child) return false;
  }
  return true;
}

bool BAtree::adopt(BAtree* child, bool setParent) {
  if (!canAdopt(child)) return false;
  child->unlink();
  if (setParent && !child->setParent(this)) return false;
  return true;
}

void BAtree::link(BAtree* child, BAtree* before) {
  child->container_ = this;
  child->next_ = before;
  child->previous_ = before ? before->previous_ : lastChild_;
  if (child->previous_) {
    child->previous_->next_ = child;
  } else {
    firstChild_ = child;
  }
  if (before) {
    before->previous_ = child;
  } else {
    lastChild_ = child;
  }
}

bool BAtree::setParent(BAtree* parent) {
  if (parent == parent_) return true;
  if (parent) {
    if (parent == this) return false;
    for (const BAtree* a = parent; a; a = a->parent_ ? a->parent_ : a->container_) {
      if (a == this) return false;
    }
  }
  if (container_ && container_ != parent) unlink();
  BAtree* old = parent_;
  parent_ = parent;
  // Add to the new chain before taking from the old one, so that a shared ancestor never drops to 0.
  if (parent) addWeight(parent, weight_);
  if (old) dropWeight(old, weight_);
  return true;
}

bool BAtree::insertChild(BAtree* child, int32_t position, bool setParent) {
  if (!adopt(child, setParent)) return false;
  BAtree* before = nullptr;
  if (position == 0) {
    before = firstChild_;
  } else if (position > 0) {
    BAtree* nth = firstChild_;
    for (int32_t i = 1; nth && i < position; ++i) nth = nth->next_;
    before = nth ? nth->next_ : nullptr;
  }
  link(child, before);
  return true;
}

bool BAtree::prependChild(BAtree* child, bool setParent) { return insertChild(child, 0, setParent); }

bool BAtree::appendChild(BAtree* child, bool setParent) { return insertChild(child, -1, setParent); }

bool BAtree::insertBefore(BAtree* reference, BAtree* child, bool setParent) {
  if (!reference || reference == child || reference->container_ != this) return false;
  if (!adopt(child, setParent)) return false;
  link(child, reference);
  return true;
}

bool BAtree::insertAfter(BAtree* reference, BAtree* child, bool setParent) {
  if (!reference || reference == child || reference->container_ != this) return false;
  if (!adopt(child, setParent)) return false;
  link(child, reference->next_);
  return true;
}

int32_t BAtree::countChildren() const {
  int32_t n = 0;
  for (const BAtree* c = firstChild_; c; c = c->next_) ++n;
  return n;
}

bool BAtree::isDescendant(const BAtree* node) const {
  if (!node) return false;
  for (const BAtree* a = node->container_; a; a = a->container_) {
    if (a == this) return true;
  }
  return false;
}

bool BAtree::isFollowingSibling(const BAtree* node) const {
  if (!node) return false;
  for (const BAtree* s = next_; s; s = s->next_) {
    if (s == node) return true;
  }
  return false;
}

bool BAtree::isPrecedingSibling(const BAtree* node) const {
  if (!node) return false;
  for (const BAtree* s = previous_; s; s = s->previous_) {
    if (s == node) return true;
  }
  return false;
}

bool BAtree::isSibling(const BAtree* node) const {
  return isFollowingSibling(node) || isPrecedingSibling(node);
}

void BAtree::detach() {
  unlink();
  setParent(nullptr);
}

void BAtree::deleteChildren() {
  // The node may be alive only through its children's weight: hold it while they go.
  addWeight(this, 1);
  while (BAtree* c = firstChild_) {
    c->unlink();
    c->destroyTree();
  }
  dropWeight(this, 1);
}

void BAtree::destroyTree() {
  // Held while the children go, as in deleteChildren; the hold and the one release go together.
  addWeight(this, 1);
  deleteChildren();
  detach();
  dropWeight(this, weight_ < 2 ? weight_ : 2);
}

int32_t BAtree::retain() {
  addWeight(this, 1);
  return weight_;
}

int32_t BAtree::release() {
  int32_t left = weight_ - 1;
  dropWeight(this, 1);
  return left > 0 ? left : 0;
}
