#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BAtree.h"

namespace {

// A node that counts the live instances, so that the tests see every deletion.
struct Node : BAtree {
  static int live;
  std::string name;
  explicit Node(std::string n, BAtree* parent = nullptr) : BAtree(parent), name(std::move(n)) {
    ++live;
  }
  ~Node() override { --live; }
};
int Node::live = 0;

class BAtreeTest : public testing::Test {
 protected:
  void SetUp() override { Node::live = 0; }
  void TearDown() override { EXPECT_EQ(Node::live, 0) << "nodes left alive"; }
};

std::string children(const BAtree* n) {
  std::string s;
  for (const BAtree* c = n->getFirstChild(); c; c = c->getNext()) {
    if (!s.empty()) s += ",";
    s += static_cast<const Node*>(c)->name;
  }
  // The backward links must tell the same story.
  std::string back;
  for (const BAtree* c = n->getLastChild(); c; c = c->getPrevious()) {
    back = static_cast<const Node*>(c)->name + (back.empty() ? "" : "," + back);
  }
  EXPECT_EQ(s, back);
  return s;
}

TEST_F(BAtreeTest, WeightsRunUpTheParentChain) {
  Node* r = new Node("r");
  Node* a = new Node("a");
  Node* b = new Node("b");
  EXPECT_EQ(r->getWeight(), 1);
  ASSERT_TRUE(r->appendChild(a, true));
  ASSERT_TRUE(a->appendChild(b, true));
  EXPECT_EQ(b->getParent(), a);
  EXPECT_EQ(a->getParent(), r);
  auto weights = [&] { return std::vector<int>{r->getWeight(), a->getWeight(), b->getWeight()}; };
  EXPECT_EQ(weights(), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(b->retain(), 2);
  EXPECT_EQ(weights(), (std::vector<int>{4, 3, 2}));
  EXPECT_EQ(a->retain(), 4);
  EXPECT_EQ(weights(), (std::vector<int>{5, 4, 2}));
  EXPECT_EQ(b->release(), 1);
  EXPECT_EQ(a->release(), 2);
  EXPECT_EQ(weights(), (std::vector<int>{3, 2, 1}));

  // The tree lives while any of its nodes is referenced: dropping the root's own reference keeps it.
  EXPECT_EQ(r->release(), 2);
  EXPECT_EQ(Node::live, 3);
  // Releasing the leaf deletes it; the release reaches the root, which is then held by a alone.
  EXPECT_EQ(b->release(), 0);
  EXPECT_EQ(Node::live, 2);
  EXPECT_EQ(a->getFirstChild(), nullptr);
  EXPECT_EQ(r->getWeight(), 1);
  // The last reference goes: a, then r, which had nothing else.
  EXPECT_EQ(a->release(), 0);
  EXPECT_EQ(Node::live, 0);
}

TEST_F(BAtreeTest, SetParentMovesTheWholeWeight) {
  Node* r = new Node("r");
  Node* p = new Node("p");
  Node* q = new Node("q");
  Node* c = new Node("c");
  r->appendChild(p, true);
  r->appendChild(q, true);
  p->appendChild(c, true);
  c->retain();
  c->retain();  // c weighs 3 now
  EXPECT_EQ(p->getWeight(), 4);
  EXPECT_EQ(r->getWeight(), 6);
  // Moving between siblings leaves the shared ancestor unchanged.
  ASSERT_TRUE(q->appendChild(c, true));
  EXPECT_EQ(children(p), "");
  EXPECT_EQ(children(q), "c");
  EXPECT_EQ(p->getWeight(), 1);
  EXPECT_EQ(q->getWeight(), 4);
  EXPECT_EQ(r->getWeight(), 6);
  // setParent alone, to a node outside the tree: the node leaves q's children too.
  Node* other = new Node("other");
  ASSERT_TRUE(c->setParent(other));
  EXPECT_EQ(c->getContainer(), nullptr);
  EXPECT_EQ(children(q), "");
  EXPECT_EQ(q->getWeight(), 1);
  EXPECT_EQ(r->getWeight(), 3);
  EXPECT_EQ(other->getWeight(), 4);
  // A cycle is refused.
  EXPECT_FALSE(other->setParent(c));
  EXPECT_FALSE(c->setParent(c));
  // Clearing the parent.
  ASSERT_TRUE(c->setParent(nullptr));
  EXPECT_EQ(other->getWeight(), 1);
  c->release();
  c->release();
  c->release();
  other->release();
  r->destroyTree();
}

TEST_F(BAtreeTest, DetachUnlinksAndClearsTheParent) {
  Node* r = new Node("r");
  Node* kids[3] = {new Node("x"), new Node("y"), new Node("z")};
  for (Node* k : kids) r->appendChild(k, true);
  struct Case {
    int index;
    const char* left;
  };
  // Middle, then first, then the only one.
  const Case cases[] = {{1, "x,z"}, {0, "z"}, {2, ""}};
  for (const Case& c : cases) {
    Node* k = kids[c.index];
    int before = r->getWeight();
    k->detach();
    EXPECT_EQ(children(r), c.left);
    EXPECT_EQ(k->getParent(), nullptr);
    EXPECT_EQ(k->getNext(), nullptr);
    EXPECT_EQ(k->getPrevious(), nullptr);
    EXPECT_EQ(r->getWeight(), before - 1);
    EXPECT_EQ(k->release(), 0);  // its own reference was the last
  }
  EXPECT_EQ(r->getWeight(), 1);
  r->release();
}

TEST_F(BAtreeTest, DestroyTreeSparesNodesReferencedFromOutside) {
  Node* r = new Node("r");
  Node* a = new Node("a");
  Node* b = new Node("b");
  Node* c = new Node("c");
  r->appendChild(a, true);
  a->appendChild(b, true);
  a->appendChild(c, true);
  b->retain();  // someone else holds b
  r->destroyTree();
  EXPECT_EQ(Node::live, 1);
  EXPECT_EQ(b->getParent(), nullptr);
  EXPECT_EQ(b->getContainer(), nullptr);
  EXPECT_EQ(b->getWeight(), 1);
  b->release();

  // deleteChildren empties the node and leaves it with its own weight.
  Node* p = new Node("p");
  for (const char* n : {"1", "2", "3"}) p->appendChild(new Node(n), true);
  p->getFirstChild()->appendChild(new Node("1.1"), true);
  EXPECT_EQ(p->getWeight(), 5);
  p->deleteChildren();
  EXPECT_EQ(p->getFirstChild(), nullptr);
  EXPECT_EQ(p->getLastChild(), nullptr);
  EXPECT_EQ(p->getWeight(), 1);
  EXPECT_EQ(Node::live, 1);
  p->release();
}

TEST_F(BAtreeTest, InsertionPositionsAndMembership) {
  struct Case {
    int32_t position;
    const char* result;
  };
  // Into the children a,b,c.
  const Case cases[] = {{-1, "a,b,c,N"}, {0, "N,a,b,c"}, {1, "a,N,b,c"}, {2, "a,b,N,c"},
                        {3, "a,b,c,N"},  {9, "a,b,c,N"}, {-7, "a,b,c,N"}};
  for (const Case& c : cases) {
    Node* r = new Node("r");
    for (const char* n : {"a", "b", "c"}) r->appendChild(new Node(n), true);
    Node* n = new Node("N");
    ASSERT_TRUE(r->insertChild(n, c.position, true));
    EXPECT_EQ(children(r), c.result) << c.position;
    EXPECT_EQ(r->countChildren(), 4);
    r->destroyTree();
  }

  Node* r = new Node("r");
  Node* a = new Node("a");
  Node* c = new Node("c");
  r->appendChild(c, true);
  r->prependChild(a, true);
  Node* b = new Node("b");
  ASSERT_TRUE(r->insertBefore(c, b, true));
  Node* d = new Node("d");
  ASSERT_TRUE(r->insertAfter(c, d, true));
  Node* a2 = new Node("a2");
  ASSERT_TRUE(r->insertAfter(a, a2, true));
  EXPECT_EQ(children(r), "a,a2,b,c,d");
  // The reference must be a child of the node.
  Node* stray = new Node("stray");
  Node* never = new Node("never");
  EXPECT_FALSE(r->insertBefore(stray, never, true));
  EXPECT_EQ(never->getContainer(), nullptr);
  never->release();
  EXPECT_FALSE(a->insertAfter(b, stray, true));
  EXPECT_EQ(stray->getContainer(), nullptr);
  // Siblings and descendants.
  Node* deep = new Node("deep");
  b->appendChild(deep, true);
  EXPECT_TRUE(a->isFollowingSibling(c));
  EXPECT_FALSE(a->isPrecedingSibling(c));
  EXPECT_TRUE(d->isPrecedingSibling(a));
  EXPECT_TRUE(c->isSibling(a2));
  EXPECT_FALSE(c->isSibling(c));
  EXPECT_FALSE(c->isSibling(deep));
  EXPECT_TRUE(r->isDescendant(deep));
  EXPECT_TRUE(b->isDescendant(deep));
  EXPECT_FALSE(a->isDescendant(deep));
  EXPECT_FALSE(deep->isDescendant(r));
  EXPECT_FALSE(r->isDescendant(r));
  // Cycles and self-insertion are refused and change nothing.
  EXPECT_FALSE(deep->appendChild(r, true));
  EXPECT_FALSE(deep->appendChild(b, false));
  EXPECT_FALSE(b->appendChild(b, true));
  EXPECT_FALSE(r->appendChild(nullptr, true));
  EXPECT_EQ(children(r), "a,a2,b,c,d");
  // Moving a child within its own parent re-links it.
  ASSERT_TRUE(r->insertChild(d, 0, true));
  EXPECT_EQ(children(r), "d,a,a2,b,c");
  EXPECT_EQ(r->getWeight(), 7);
  stray->release();
  r->destroyTree();
}

TEST_F(BAtreeTest, ChildrenListedWithoutParentBelongToTheirHolder) {
  // A tree control's root: items listed under it carry no parent and no weight to it.
  BAtree* root = new BAtree;
  Node* a = new Node("a");
  Node* b = new Node("b");
  ASSERT_TRUE(root->appendChild(a, false));
  ASSERT_TRUE(root->insertChild(b, 0, false));
  a->appendChild(new Node("a.1"), true);
  EXPECT_EQ(root->getWeight(), 1);
  EXPECT_EQ(a->getParent(), nullptr);
  EXPECT_EQ(a->getContainer(), root);
  EXPECT_EQ(children(root), "b,a");
  EXPECT_TRUE(root->isDescendant(a));
  // Detaching one mends the holder's links even though the item has no parent.
  b->detach();
  EXPECT_EQ(children(root), "a");
  b->release();
  // The last release of the root takes its items with it.
  root->release();
  EXPECT_EQ(Node::live, 0);
}

TEST_F(BAtreeTest, ConstructedUnderAParent) {
  Node* r = new Node("r");
  Node* a = new Node("a", r);
  new Node("b", r);
  new Node("a.1", a);
  EXPECT_EQ(children(r), "a,b");
  EXPECT_EQ(a->getParent(), r);
  EXPECT_EQ(r->getWeight(), 4);
  r->destroyTree();
}

TEST_F(BAtreeTest, DeletingANodeDirectlyCleansUp) {
  Node* r = new Node("r");
  Node* a = new Node("a");
  r->appendChild(a, true);
  a->appendChild(new Node("a.1"), true);
  Node* b = new Node("b");
  r->appendChild(b, true);
  // A direct delete of an inner node takes its weight off the ancestors.
  delete a;
  EXPECT_EQ(children(r), "b");
  EXPECT_EQ(r->getWeight(), 2);
  delete r;
}

// Operations overridden in a derived class are the ones the tree calls.
struct Logging : BAtree {
  std::vector<std::string>* log;
  explicit Logging(std::vector<std::string>* l) : log(l) {}
  void deleteChildren() override {
    log->push_back("deleteChildren");
    BAtree::deleteChildren();
  }
  bool setParent(BAtree* p) override {
    log->push_back(p ? "setParent" : "clearParent");
    return BAtree::setParent(p);
  }
};

TEST_F(BAtreeTest, TreeOperationsDispatchToOverrides) {
  std::vector<std::string> log;
  Logging* root = new Logging(&log);
  Logging* child = new Logging(&log);
  root->appendChild(child, true);
  root->destroyTree();
  EXPECT_EQ(log, (std::vector<std::string>{"setParent", "deleteChildren", "deleteChildren", "clearParent",
                                           "clearParent"}));
}

}  // namespace
