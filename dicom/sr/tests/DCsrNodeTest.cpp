/*
 * Exercises the structured-report node tree in both directions: nodes built in memory are written
 * into a DICOM dataset, and datasets or items built by hand are turned back into nodes. Writing
 * takes one call on the root, which carries its children along. Reading takes two, createNode for
 * the node itself and then readChildren with the Content Sequence for what lies below it. Context
 * and Tree release what they hold when their scope ends, while datasets returned by readFile are
 * deleted by hand at the end of the test. The last test compares a whole tree with the output of
 * dsrdump and is skipped where the tool or the file is absent.
 */
#include "DCsrNode.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "SrTestSupport.h"

using namespace DCdata;

namespace {

// Owns one dataset for a scope. A failing ASSERT returns from the test body at once, and the
// destructor still releases the dataset then.
struct Context {
  DCcontext* ctx = nullptr;
  Context() { DCnewContext(&ctx); }
  ~Context() { DCdeleteContext(&ctx); }
};

// Deletes a tree at the end of a test.
struct Tree {
  // May be null, for instance after a failed createNode; the destructor then does nothing.
  SrNode* root;
  explicit Tree(SrNode* r) : root(r) {}
  ~Tree() {
    if (root) root->deleteTree();
  }
};

// Allocates a node and hands it to the parent; the tests never delete a child themselves, the
// tree's root does that. The returned pointer keeps the concrete type, so a test can call setters
// such as setTextValue without a cast. The order of calls is the order of the siblings, on which
// the checks by position (items[0], items[1]) rely.
template <class T>
T* addChild(SrNode* parent, int relationship) {
  auto* n = new T();
  n->setRelationship(relationship);
  parent->appendChild(n);
  return n;
}

// A content item built by hand inside a sequence element.
DCelement* newItem(DCelement* seq, const char* valueType, const char* relationship) {
  // A null valueType or relationship leaves the attribute out altogether, which is different from
  // writing it empty; the rejection test uses this for its missing-attribute cases.
  DCelement* item = DCnewItem(seq);
  if (valueType) DCaddText(item, 0x0040A040, valueType);
  if (relationship) DCaddText(item, 0x0040A010, relationship);
  return item;
}

}  // namespace

TEST(SrNode, NamesOfTheTables) {
  // The position in this array is the numeric type code, so the order must follow the SR_
  // constants. A new type needs an entry here and moves both the loop bound and the first invalid
  // code, now 14.
  const char* types[] = {"CONTAINER", "TEXT", "CODE", "NUM", "PNAME", "DATE", "TIME",
                         "DATETIME", "UIDREF", "IMAGE", "WAVEFORM", "COMPOSITE", "SCOORD", "TCOORD"};
  for (int i = 0; i < 14; ++i) {
    EXPECT_STREQ(valueTypeName(i), types[i]);
    SrNode* n = SrNode::newOfType(i);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->valueType(), i);
    EXPECT_EQ(n->relationship(), SR_NO_RELATIONSHIP);
    n->deleteTree();
  }
  // Codes just outside the table on either side give null instead of reading beyond it, and the
  // factory agrees with the name table on where the types end.
  EXPECT_EQ(valueTypeName(14), nullptr);
  EXPECT_EQ(valueTypeName(-1), nullptr);
  EXPECT_EQ(SrNode::newOfType(14), nullptr);
  EXPECT_STREQ(relationshipName(0), "CONTAINS");
  EXPECT_STREQ(relationshipName(6), "HAS CONCEPT MOD");
  // Relationship codes run from 0 to 6, so 7 is the first without a name.
  EXPECT_EQ(relationshipName(7), nullptr);

  SrTextNode t;
  t.setRelationship(SR_INFERRED_FROM);
  // A relationship code outside the table is ignored: after 9 and -1 the node still has the one
  // set before.
  t.setRelationship(9);
  t.setRelationship(-1);
  EXPECT_EQ(t.relationship(), SR_INFERRED_FROM);
  SrContainerNode c;
  c.setContinuity(1);
  EXPECT_STREQ(c.continuityName(), "CONTINUOUS");
  // Continuity treats a bad value differently from the relationship: 5 does not leave the earlier
  // 1 in place but falls back to 0, SEPARATE.
  c.setContinuity(5);
  EXPECT_EQ(c.continuity(), 0);
  EXPECT_STREQ(c.continuityName(), "SEPARATE");
}

TEST(SrNode, ContainerWritesDelimitedContentSequence) {
  Context c;
  Tree tree(new SrContainerNode());
  tree.root->setConceptName(titleEntry(4));
  auto* text = addChild<SrTextNode>(tree.root, SR_CONTAINS);
  text->setTextValue("first");
  auto* uid = addChild<SrUIDRefNode>(tree.root, SR_HAS_OBS_CONTEXT);
  uid->setTextValue("1.2.3.4.5");
  auto* code = addChild<SrCodeNode>(tree.root, SR_HAS_CONCEPT_MOD);
  code->setConceptName(codedConstant(CODE_OBSERVER_TYPE));  // value left empty
  ASSERT_EQ(tree.root->write(c.ctx), DC_OK);

  // The root has no relationship.
  EXPECT_EQ(srtest::child(c.ctx, 0x0040A010), nullptr);
  EXPECT_EQ(srtest::text(c.ctx, 0x0040A040), "CONTAINER");
  EXPECT_EQ(srtest::text(c.ctx, 0x0040A050), "SEPARATE");
  ASSERT_NE(srtest::child(c.ctx, 0x0040A043), nullptr);

  DCelement* seq = srtest::child(c.ctx, 0x0040A730);
  ASSERT_NE(seq, nullptr);
  // With an undefined length, a reader finds the end of a sequence or item only by its delimiter.
  // Hence the length and the last child are checked together, here for the sequence and below for
  // each item.
  EXPECT_EQ(seq->length, DC_UNDEFINED_LENGTH);
  auto items = srtest::childrenWithTag(seq, DC_TAG_ITEM);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(srtest::lastChildTag(seq), DC_TAG_SEQUENCE_DELIMITER);
  for (DCelement* item : items) {
    EXPECT_EQ(item->length, DC_UNDEFINED_LENGTH);
    EXPECT_EQ(srtest::lastChildTag(item), DC_TAG_ITEM_DELIMITER);
  }
  EXPECT_EQ(srtest::text(items[0], 0x0040A040), "TEXT");
  EXPECT_EQ(srtest::text(items[0], 0x0040A010), "CONTAINS");
  EXPECT_EQ(srtest::text(items[0], 0x0040A160), "first");
  // A UIDREF keeps its value through the same setTextValue as a TEXT node, but it must come out in
  // the UID attribute (0040,A124) and not in the text one (0040,A160).
  EXPECT_EQ(srtest::text(items[1], 0x0040A124), "1.2.3.4.5");
  EXPECT_EQ(srtest::text(items[1], 0x0040A010), "HAS OBS CONTEXT");
  // An empty CODE value: value type and concept name, no Concept Code Sequence.
  EXPECT_EQ(srtest::text(items[2], 0x0040A040), "CODE");
  EXPECT_NE(srtest::child(items[2], 0x0040A043), nullptr);
  EXPECT_EQ(srtest::child(items[2], 0x0040A168), nullptr);
}

TEST(SrNode, UnwritableNodeStopsTheWritingAndKeepsEarlierSiblings) {
  Context c;
  Tree tree(new SrContainerNode());
  addChild<SrTextNode>(tree.root, SR_CONTAINS)->setTextValue("kept");
  // A NUM node that was given no value cannot be written. It stands between two good nodes to show
  // what happens to those before and after it.
  addChild<SrNumNode>(tree.root, SR_CONTAINS);
  addChild<SrTextNode>(tree.root, SR_CONTAINS)->setTextValue("never");
  EXPECT_EQ(tree.root->write(c.ctx), DC_BAD_RECORD);
  DCelement* seq = srtest::child(c.ctx, 0x0040A730);
  ASSERT_NE(seq, nullptr);
  auto items = srtest::childrenWithTag(seq, DC_TAG_ITEM);
  // Two items, not one: the item of the failing NUM is already open and has its value type when
  // the write gives up. The third child, "never", gets no item at all.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(srtest::text(items[0], 0x0040A160), "kept");
  EXPECT_EQ(srtest::text(items[1], 0x0040A040), "NUM");
  // The sequence is closed all the same.
  EXPECT_EQ(srtest::lastChildTag(seq), DC_TAG_SEQUENCE_DELIMITER);
  // The same status comes back when the unwritable node is itself the root, and also when there is
  // no dataset to write to.
  EXPECT_EQ(SrSCoordNode().write(c.ctx), DC_BAD_RECORD);
  EXPECT_EQ(SrTextNode().write(nullptr), DC_BAD_RECORD);
}

TEST(SrNode, ValuesWriteAndReadBack) {
  Context c;
  Tree tree(new SrContainerNode());
  static_cast<SrContainerNode*>(tree.root)->setContinuity(1);
  auto* code = addChild<SrCodeNode>(tree.root, SR_HAS_OBS_CONTEXT);
  code->setConceptName(codedConstant(CODE_OBSERVER_TYPE));
  code->setValue(codedConstant(CODE_PERSON));
  auto* pn = addChild<SrPNameNode>(tree.root, SR_HAS_OBS_CONTEXT);
  pn->setValue(DCdataVrPN("Doe^Jane^^Dr"));
  auto* date = addChild<SrDateNode>(tree.root, SR_HAS_ACQ_CONTEXT);
  // A leap day, so the date check further down also covers 29 February.
  date->setValue(BAdate(2024, 2, 29));
  auto* time = addChild<SrTimeNode>(tree.root, SR_HAS_ACQ_CONTEXT);
  time->setValue(BAtime(7, 5, 9));
  auto* dt = addChild<SrDateTimeNode>(tree.root, SR_HAS_ACQ_CONTEXT);
  dt->setValue(BAdateTime(BAdate(2001, 2, 13), BAtime(18, 47, 46)));
  auto* uid = addChild<SrUIDRefNode>(tree.root, SR_HAS_PROPERTIES);
  uid->setTextValue("1.2.826.0.1.3680043.2.1");
  auto* image = addChild<SrImageNode>(tree.root, SR_CONTAINS);
  // For IMAGE and WAVEFORM nodes the text value carries the referenced SOP Class UID, and the
  // instance UID has a setter of its own; the checks after reading show the same split.
  image->setTextValue("1.2.840.10008.5.1.4.1.1.2");
  image->setReferencedSopInstance("1.2.3.9");
  auto* wave = addChild<SrWaveformNode>(tree.root, SR_SELECTED_FROM);
  wave->setTextValue("1.2.840.10008.5.1.4.1.1.9.4.1");
  wave->setReferencedSopInstance("1.2.3.10");
  auto* inner = addChild<SrContainerNode>(tree.root, SR_CONTAINS);
  addChild<SrTextNode>(inner, SR_CONTAINS)->setTextValue("nested");
  ASSERT_EQ(tree.root->write(c.ctx), DC_OK);

  qnzvtest::TempDir dir;
  // SOP Class and SOP Instance UID are added by hand after the tree is written; a Part 10 file
  // identifies its object by these two.
  DCaddText(c.ctx, 0x00080016, "1.2.840.10008.5.1.4.1.1.88.33");
  DCaddText(c.ctx, 0x00080018, "1.2.3.11");
  ASSERT_EQ(srtest::writePart10(c.ctx, dir / "tree.dcm"), DC_OK);
  int st = 0;
  DCcontext* back = srtest::readFile(dir / "tree.dcm", &st);
  ASSERT_EQ(st, DC_OK);

  SrNode* readRoot = nullptr;
  // The root is made from the dataset itself, which holds the attributes of the top container
  // directly and not inside an item.
  ASSERT_EQ(SrNode::createNode(back, &readRoot), DC_OK);
  Tree readTree(readRoot);
  // One call reads every level below: the text inside the inner container is found at the end of
  // this test without a readChildren call for that container.
  ASSERT_EQ(readRoot->readChildren(srtest::child(back, 0x0040A730)), DC_OK);
  EXPECT_EQ(static_cast<SrContainerNode*>(readRoot)->continuity(), 1);
  std::vector<std::pair<int, int>> kinds;
  // Types and relationships are collected in sibling order and compared as a whole first, because
  // the static_casts below pick nodes by position and depend on that order.
  for (SrNode* n = readRoot->firstChild(); n; n = n->nextSibling()) kinds.emplace_back(n->valueType(), n->relationship());
  EXPECT_EQ(kinds, (std::vector<std::pair<int, int>>{
                       {SR_CODE, SR_HAS_OBS_CONTEXT}, {SR_PNAME, SR_HAS_OBS_CONTEXT}, {SR_DATE, SR_HAS_ACQ_CONTEXT},
                       {SR_TIME, SR_HAS_ACQ_CONTEXT}, {SR_DATETIME, SR_HAS_ACQ_CONTEXT}, {SR_UIDREF, SR_HAS_PROPERTIES},
                       {SR_IMAGE, SR_CONTAINS}, {SR_WAVEFORM, SR_SELECTED_FROM}, {SR_CONTAINER, SR_CONTAINS}}));
  SrNode* n = readRoot->firstChild();
  auto* rcode = static_cast<SrCodeNode*>(n);
  EXPECT_TRUE(rcode->conceptName().equals(codedConstant(CODE_OBSERVER_TYPE)));
  EXPECT_TRUE(rcode->value().equals(codedConstant(CODE_PERSON)));
  n = n->nextSibling();
  EXPECT_STREQ(static_cast<SrPNameNode*>(n)->value().getFamilyName(), "Doe");
  EXPECT_STREQ(static_cast<SrPNameNode*>(n)->value().getPrefix(), "Dr");
  n = n->nextSibling();
  EXPECT_EQ(static_cast<SrDateNode*>(n)->value().toString(), "20240229");
  n = n->nextSibling();
  EXPECT_EQ(static_cast<SrTimeNode*>(n)->value().getSecond(), 9);
  n = n->nextSibling();
  EXPECT_TRUE(static_cast<SrDateTimeNode*>(n)->value().isValid());
  n = n->nextSibling();
  // A UIDREF item read and written again keeps its UID.
  EXPECT_EQ(static_cast<SrUIDRefNode*>(n)->uid(), "1.2.826.0.1.3680043.2.1");
  // The node is written alone into a fresh dataset, so the UID found there can only come from what
  // the node kept when it was read.
  Context again;
  ASSERT_EQ(n->write(again.ctx), DC_OK);
  EXPECT_EQ(srtest::text(again.ctx, 0x0040A124), "1.2.826.0.1.3680043.2.1");
  n = n->nextSibling();
  EXPECT_EQ(static_cast<SrImageNode*>(n)->referencedSopInstance(), "1.2.3.9");
  EXPECT_EQ(static_cast<SrImageNode*>(n)->referencedSopClass(), "1.2.840.10008.5.1.4.1.1.2");
  // Two steps, from the image past the waveform to the inner container.
  n = n->nextSibling()->nextSibling();
  ASSERT_NE(n->firstChild(), nullptr);
  EXPECT_EQ(static_cast<SrTextNode*>(n->firstChild())->text(), "nested");
  // readTree is destroyed after this line, so deleting nodes must not need the dataset they were
  // read from.
  DCdeleteContext(&back);
}

TEST(SrNode, ReadingRejectsItemsThatAreNotContentItems) {
  struct Case { const char* valueType; const char* relationship; int status; };
  // Both names must match exactly, in case and in full: "CONTAINS EXTRA" fails although it begins
  // with a valid name. A missing value type is an error, but a missing relationship is accepted
  // and gives SR_NO_RELATIONSHIP, as a root item has none.
  const Case cases[] = {
      {"TEXT", "CONTAINS", DC_OK},
      {"TEXT", "contains", DC_INVALID_ITEM},
      {"TEXT", "CONTAINS EXTRA", DC_INVALID_ITEM},
      {"text", "CONTAINS", DC_INVALID_ITEM},
      {nullptr, "CONTAINS", DC_INVALID_ITEM},
      {"TEXT", nullptr, DC_OK},
  };
  for (const Case& k : cases) {
    Context c;
    DCelement* seq = DCnewElement(c.ctx, 0x0040, 0xA730);
    DCelement* item = newItem(seq, k.valueType, k.relationship);
    // Starts as a non-null dummy so that the null check in the failure branch proves that
    // createNode cleared the pointer itself.
    SrNode* node = reinterpret_cast<SrNode*>(1);
    EXPECT_EQ(SrNode::createNode(item, &node), k.status) << (k.valueType ? k.valueType : "-") << "/"
                                                          << (k.relationship ? k.relationship : "-");
    if (k.status == DC_OK) {
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->relationship(), k.relationship ? SR_CONTAINS : SR_NO_RELATIONSHIP);
      node->deleteTree();
    } else {
      EXPECT_EQ(node, nullptr);
    }
  }
  SrNode* out = nullptr;
  // No item at all is reported as DC_BAD_RECORD, distinct from the DC_INVALID_ITEM of an item with
  // bad content.
  EXPECT_EQ(SrNode::createNode(nullptr, &out), DC_BAD_RECORD);
}

TEST(SrNode, FailingItemEndsReadingAndKeepsWhatWasRead) {
  Context c;
  DCelement* seq = DCnewElement(c.ctx, 0x0040, 0xA730);
  DCaddText(newItem(seq, "TEXT", "CONTAINS"), 0x0040A160, "one");
  // A relationship by reference is not a node of its own.
  DCelement* byRef = DCnewItem(seq);
  DCaddText(byRef, 0x0040A010, "INFERRED FROM");
  // The identifier of the item referred to takes the place of a value type in this item.
  uint32_t ids[] = {1, 1};
  DCaddUL(byRef, 0x0040DB73, ids, 2);
  DCelement* code = newItem(seq, "CODE", "CONTAINS");
  DCelement* codeSeq = DCnewElement(code, 0x0040, 0xA168);
  DCaddText(DCnewItem(codeSeq), 0x00080100, "X");  // no scheme: not a code
  // A good item placed after the bad CODE; it must not appear in the tree, because reading ends at
  // the first failure.
  newItem(seq, "TEXT", "CONTAINS");
  SrContainerNode root;
  EXPECT_EQ(root.readChildren(seq), DC_INVALID_ITEM);
  // Of four items one became a node: the reference adds none, the CODE fails and the last TEXT is
  // not reached. The node read before the failure stays with the root.
  ASSERT_EQ(root.countChildren(), 1);
  EXPECT_EQ(static_cast<SrTextNode*>(root.firstChild())->text(), "one");
  EXPECT_EQ(root.readChildren(nullptr), DC_BAD_RECORD);
}

TEST(SrNode, NumericValueWithUnits) {
  Context c;
  DCelement* seq = DCnewElement(c.ctx, 0x0040, 0xA730);
  DCelement* item = newItem(seq, "NUM", "CONTAINS");
  DCelement* measured = DCnewElement(item, 0x0040, 0xA300);
  DCelement* mv = DCnewItem(measured);
  // The number is kept as the text that was read, so the check below compares "12.5" as a string
  // and no rounding comes in.
  DCaddText(mv, 0x0040A30A, "12.5");
  DCelement* units = DCnewElement(mv, 0x0040, 0x08EA);
  DCelement* u = DCnewItem(units);
  DCaddText(u, 0x00080100, "mm");
  DCaddText(u, 0x00080102, "UCUM");
  DCaddText(u, 0x00080104, "millimeter");
  SrNode* node = nullptr;
  ASSERT_EQ(SrNode::createNode(item, &node), DC_OK);
  Tree t(node);
  auto* num = static_cast<SrNumNode*>(node);
  EXPECT_EQ(num->numericValue(), "12.5");
  EXPECT_STREQ(num->units().codeValue(), "mm");
  EXPECT_STREQ(num->units().codingSchemeDesignator(), "UCUM");
  EXPECT_STREQ(num->units().codeMeaning(), "millimeter");

  // A NUM without Measured Value Sequence item reads nothing; a bad units item fails.
  DCelement* bare = newItem(seq, "NUM", "CONTAINS");
  SrNode* n2 = nullptr;
  ASSERT_EQ(SrNode::createNode(bare, &n2), DC_OK);
  EXPECT_EQ(static_cast<SrNumNode*>(n2)->numericValue(), "");
  n2->deleteTree();
  DCelement* bad = newItem(seq, "NUM", "CONTAINS");
  DCelement* bmv = DCnewItem(DCnewElement(bad, 0x0040, 0xA300));
  // The units have a code value but no coding scheme, which is not a complete code. That fails the
  // whole NUM item, and no half-read node is handed out.
  DCaddText(DCnewItem(DCnewElement(bmv, 0x0040, 0x08EA)), 0x00080100, "mm");
  SrNode* n3 = nullptr;
  EXPECT_EQ(SrNode::createNode(bad, &n3), DC_INVALID_ITEM);
  EXPECT_EQ(n3, nullptr);
}

// pydicom's comprehensive SR against the tree the reference dump prints.
TEST(SrNode, ReadsTheReferenceStructuredReport) {
  auto path = qnzvtest::pydicomFile("test-SR.dcm");
  QNZV_REQUIRE_TESTDATA(path);
  if (!srtest::haveTool("dsrdump")) GTEST_SKIP() << "dsrdump not installed";
  int st = 0;
  DCcontext* ctx = srtest::readFile(path, &st);
  ASSERT_EQ(st, DC_OK);
  SrNode* root = nullptr;
  ASSERT_EQ(SrNode::createNode(ctx, &root), DC_OK);
  Tree tree(root);
  ASSERT_EQ(root->readChildren(srtest::child(ctx, 0x0040A730)), DC_OK);

  using Line = std::tuple<int, std::string, std::string>;  // depth, relationship, value type
  std::vector<Line> ours;
  // The lambda receives itself as an argument because it cannot name itself while its own type is
  // being deduced. It visits a parent before its children, which is the order of lines in the
  // dump.
  auto walk = [&](auto&& self, const SrNode* n, int depth) -> void {
    // The root has no relationship and relationshipName gives null for it; the empty string used
    // instead matches a dump line that has a value type only.
    const char* rel = relationshipName(n->relationship());
    ours.emplace_back(depth, rel ? rel : "", valueTypeName(n->valueType()));
    for (const SrNode* c = n->firstChild(); c; c = c->nextSibling()) self(self, c, depth + 1);
  };
  walk(walk, root, 0);

  std::string dump = qnzvtest::runCommand("dsrdump '" + path.string() + "'");
  std::vector<Line> theirs;
  // Content lines: indentation, "<", lower-case relationship words, the value type and ":".
  // Relationships by reference ("<inferred from 1.2.2.1>") have no value type.
  std::istringstream in(dump);
  for (std::string l; std::getline(in, l);) {
    size_t indent = l.find_first_not_of(' ');
    if (indent == std::string::npos || l[indent] != '<') continue;
    size_t colon = l.find(':', indent);
    if (colon == std::string::npos) continue;
    // For a line that begins "<has obs context UIDREF:", head is "has obs context UIDREF". The
    // last space splits it into the type UIDREF and the relationship "has obs context", which is
    // put into upper case below. The root's line has no space before the colon, so all of head is
    // the type.
    std::string head = l.substr(indent + 1, colon - indent - 1);
    size_t space = head.find_last_of(' ');
    std::string type = space == std::string::npos ? head : head.substr(space + 1);
    std::string rel = space == std::string::npos ? "" : head.substr(0, space);
    bool upper = !type.empty();
    for (char ch : type) upper &= ch >= 'A' && ch <= 'Z';
    if (!upper) continue;
    for (char& ch : rel) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    // Each level is indented by two spaces: four leading spaces mean depth 2.
    theirs.emplace_back(static_cast<int>(indent / 2), rel, type);
  }
  // Guards the comparison: if the dump's format were not recognised, theirs would be short or
  // empty, and this says so before the lists are compared.
  ASSERT_GT(theirs.size(), 20u);
  EXPECT_EQ(ours, theirs);

  // A few values the dump prints.
  const SrNode* uidref = root->firstChild();
  ASSERT_EQ(uidref->valueType(), SR_UIDREF);
  EXPECT_EQ(static_cast<const SrUIDRefNode*>(uidref)->uid(), "1.2.3.4.5");
  EXPECT_STREQ(root->conceptName().codeMeaning(), "Diagnosis");
  const SrNode* inner = uidref->nextSibling();
  const SrNode* num = inner->firstChild()->nextSibling();
  ASSERT_EQ(num->valueType(), SR_NUM);
  EXPECT_EQ(static_cast<const SrNumNode*>(num)->numericValue(), "3");
  EXPECT_STREQ(static_cast<const SrNumNode*>(num)->units().codeValue(), "cm");
  DCdeleteContext(&ctx);
}
