// The dataset model: contexts, properties, elements, values, searches, sorting and typed access.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BAstream.h"
#include "DClib.h"
#include "tools/testing/QnzvTest.h"

namespace {

// Exercises the dataset tree: contexts that hold elements, sequences that hold items, and elements
// that hold values. Tests build a small tree through the library's creating and adding calls, then
// read it back through property getters, searches or the raw links. Ctx ties a context's life to a
// scope and converts to the plain pointer, so it can be passed wherever a record is wanted.
// buildSequence supplies a nested fixture, and childTags flattens one level of it for comparison.
// The codec callback table is reached without a context, so the test that changes it resets it
// before ending.
struct Ctx {
  DCcontext* c = nullptr;
  Ctx() { EXPECT_EQ(DCnewContext(&c), DC_OK); }
  ~Ctx() {
    if (c) DCdeleteContext(&c);
  }
  DCcontext* operator->() { return c; }
  operator DCcontext*() { return c; }
};

// Follows the sibling links of the direct children without descending. The casts are unchecked, so
// pass a context, a sequence or an item, whose children are elements.
std::vector<uint32_t> childTags(DCrecord* r) {
  std::vector<uint32_t> tags;
  for (DCrecord* c = static_cast<DCnode*>(r)->children.first; c; c = c->next)
    tags.push_back(static_cast<DCelement*>(c)->tag);
  return tags;
}

// A context with one top-level element and a sequence of two items:
// (0008,0016), (0008,1140) SQ { item { (0008,1150), (0008,1155), delimiter }, item {...} },
// (0010,0010).
DCelement* buildSequence(DCcontext* c) {
  // The finished tree holds 12 elements: 3 at the top, 2 items with 3 children each (2 * 4 = 8),
  // and the sequence delimiter.
  DCaddText(c, 0x00080016, "1.2.840.10008.5.1.4.1.1.2");
  DCelement* seq = DCnewElement(c, 0x0008, 0x1140);
  for (int i = 0; i < 2; ++i) {
    DCelement* item = DCnewItem(seq);
    DCaddText(item, 0x00081150, "1.2.840.10008.5.1.4.1.1.4");
    // This is the one value that differs between the items, so a search result shows which item it
    // came from.
    DCaddText(item, 0x00081155, i == 0 ? "1.2.3.1" : "1.2.3.2");
    // The item delimiter is a child of the item it ends, whereas the sequence delimiter added
    // after the loop is a sibling of the items.
    DCnewItemDelimiter(item);
  }
  DCnewSequenceDelimiter(seq);
  DCaddText(c, 0x00100010, "Doe^John");
  // The returned sequence belongs to the context's tree and must not be used once the context, or
  // the sequence in it, is deleted.
  return seq;
}

}  // namespace

TEST(DCdataset, NewContextDefaults) {
  Ctx c;
  EXPECT_EQ(c->kind, DC_KIND_CONTEXT);
  // Byte order is held as a number, 1234 for little endian and 4321 for big endian.
  EXPECT_EQ(c->byteOrder, 1234u);
  EXPECT_EQ(c->explicitVr, 1);
  EXPECT_EQ(DCgetBitsAllocated(c), 16);
  EXPECT_EQ(DCgetPixelRepresentation(c), 0);
  EXPECT_EQ(DCgetJpegQuality(c), 75);
  EXPECT_EQ(DCgetPrivateDictionary(c), 0);
  EXPECT_EQ(c->children.mark, DC_LIST_MARK);
  // The setter returns the quality in force after the call. 0 and 101 lie just outside the range
  // and give 75, while 100 is accepted.
  EXPECT_EQ(DCsetJpegQuality(c, 0), 75);
  EXPECT_EQ(DCsetJpegQuality(c, 101), 75);
  EXPECT_EQ(DCsetJpegQuality(c, 100), 100);
  EXPECT_EQ(DCgetJpegQuality(nullptr), 75);
  // A zero is ignored, so the 16 from creation stays in force.
  DCsetBitsAllocated(c, 0);
  EXPECT_EQ(DCgetBitsAllocated(c), 16);
  DCsetBitsAllocated(c, 8);
  EXPECT_EQ(DCgetBitsAllocated(c), 8);

  DCcontext* none = nullptr;
  EXPECT_EQ(DCnewContext(nullptr), DC_BAD_RECORD);
  // Both forms of null are turned down: the address of an empty pointer, as here, and no address
  // at all.
  EXPECT_EQ(DCdeleteContext(&none), DC_BAD_RECORD);
  EXPECT_EQ(DCdeleteContext(nullptr), DC_BAD_RECORD);
}

TEST(DCdataset, DeleteClearsTheCallersPointer) {
  DCcontext* c = nullptr;
  ASSERT_EQ(DCnewContext(&c), DC_OK);
  // The nested tree and the path give the deletion owned data at several levels to deal with.
  buildSequence(c);
  DCsetPath(c, "/data/images/IM0001");
  // Deletion takes the pointer's address so that it can null it. Ctx relies on the same
  // convention: its destructor skips a pointer that is already null.
  EXPECT_EQ(DCdeleteContext(&c), DC_OK);
  EXPECT_EQ(c, nullptr);
}

TEST(DCdataset, DeepNestingIsFreed) {
  DCcontext* c = nullptr;
  ASSERT_EQ(DCnewContext(&c), DC_OK);
  DCrecord* container = c;
  // Each round adds a sequence, an item and a text, then moves into the item, so the last item
  // sits 400,000 levels below the context. A walk that used one call frame per level could exhaust
  // the stack.
  for (int i = 0; i < 200000; ++i) {
    DCelement* seq = DCnewElement(container, 0x0040, 0xA730);
    DCelement* item = DCnewItem(seq);
    DCaddText(item, 0x0040A040, "CONTAINER");
    container = item;
  }
  // Sorting and dumping walk the tree without recursion as well.
  EXPECT_EQ(DCsortElements(c), DC_OK);
  int lines = 0;
  // The lambda captures nothing so that it converts to a plain function pointer; the counter
  // reaches it through the void pointer instead.
  auto count = [](const char*, void* n) -> int {
    ++*static_cast<int*>(n);
    return DC_OK;
  };
  EXPECT_EQ(DCdumpTree(c, 0, count, &lines), DC_OK);
  // One line is written for each element, three per round, and none for the context itself.
  EXPECT_EQ(lines, 3 * 200000);
  EXPECT_EQ(DCdeleteContext(&c), DC_OK);
}

TEST(DCdataset, TransferSyntaxApplication) {
  struct Case {
    const char* uid;
    uint32_t order;
    int explicitVr;
    uint32_t flags;
  } cases[] = {
      {"1.2.840.10008.1.2", 1234, 0, 0},
      {"1.2.840.10008.1.2.1", 1234, 1, 0},
      {"1.2.840.10008.1.2.2", 4321, 1, 0},
      {"1.2.840.10008.1.2.4.50", 1234, 1, DC_SYNTAX_ENCAPSULATED | DC_SYNTAX_LOSSY},
      {"1.2.840.10008.1.2.4.70", 1234, 1, DC_SYNTAX_ENCAPSULATED | DC_SYNTAX_LOSSLESS},
      {"1.2.999.7.41.1.4.1", 1234, 1, DC_SYNTAX_ENCAPSULATED | DC_SYNTAX_LOSSLESS},
      {"1.2.840.10008.1.2.5", 1234, 1, DC_SYNTAX_ENCAPSULATED | DC_SYNTAX_RLE},
      // Outside the table: encapsulated and taken as lossy.
      {"1.2.840.10008.1.2.4.90", 1234, 1, DC_SYNTAX_ENCAPSULATED | DC_SYNTAX_LOSSY},
  };
  for (const auto& k : cases) {
    // Each row needs fresh contexts because a property keeps its first value; a reused context
    // would stay at the first row's syntax.
    Ctx c;
    // The arguments are pairs of key and value, ended by a key of 0.
    EXPECT_EQ(DCsetContext(c, 0x20010, k.uid, 0), DC_OK);
    EXPECT_EQ(c->byteOrder, k.order) << k.uid;
    EXPECT_EQ(c->explicitVr, k.explicitVr) << k.uid;
    EXPECT_EQ(c->syntaxFlags, k.flags) << k.uid;
    // Setting the property also stores the element of the same tag, so both views of the syntax
    // agree.
    EXPECT_STREQ(DCgetTopText(c, 0x00020010), k.uid);
    const char* kept = nullptr;
    EXPECT_EQ(DCgetContext(c, 0x20010, &kept, 0), DC_OK);
    EXPECT_STREQ(kept, k.uid);
    // Storing the element by tag applies it as well.
    Ctx d;
    EXPECT_EQ(DCaddText(d, 0x00020010, k.uid), DC_OK);
    EXPECT_EQ(d->byteOrder, k.order) << k.uid;
    EXPECT_EQ(d->explicitVr, k.explicitVr) << k.uid;
    EXPECT_EQ(d->syntaxFlags, k.flags) << k.uid;
    EXPECT_STREQ(DCgetTransferSyntax(d), k.uid);
    // Applying does not set the property: a later store still takes effect.
    const char* prop = nullptr;
    EXPECT_EQ(DCgetContext(d, 0x20010, &prop, 0), 0);
  }
}

TEST(DCdataset, ContextPropertiesAreSetOnce) {
  Ctx c;
  const char* text = nullptr;
  // A result of 0 means a known property that has not been set, unlike the DC_BAD_RECORD an
  // unknown key gives at the end of this test.
  EXPECT_EQ(DCgetContext(c, 0x20002, &text, 0), 0);
  EXPECT_EQ(DCsetContext(c, 0x20002, "1.2.3", 0), DC_OK);
  // The second store reports DC_OK although it changes nothing, so the result does not tell a
  // caller whether its value was taken.
  EXPECT_EQ(DCsetContext(c, 0x20002, "4.5.6", 0), DC_OK);
  EXPECT_EQ(DCgetContext(c, 0x20002, &text, 0), DC_OK);
  EXPECT_STREQ(text, "1.2.3");
  EXPECT_STREQ(DCgetTopText(c, 0x00020002), "1.2.3");
  EXPECT_EQ(DCgetTopValueCount(c, 0x00020002), 1);
  // An empty text does not set the property.
  EXPECT_EQ(DCsetContext(c, 0x20003, "", 0), DC_OK);
  EXPECT_EQ(DCgetContext(c, 0x20003, &text, 0), 0);
  // The mark can be cleared for the meta writer.
  EXPECT_EQ(DCclearContextProperty(c, 0x20002), DC_OK);
  // With the mark cleared the store replaces the old text instead of appending to it, hence the
  // count of 1 below.
  EXPECT_EQ(DCsetContext(c, 0x20002, "4.5.6", 0), DC_OK);
  EXPECT_STREQ(DCgetTopText(c, 0x00020002), "4.5.6");
  EXPECT_EQ(DCgetTopValueCount(c, 0x00020002), 1);

  int part10 = -1;
  EXPECT_EQ(DCgetContext(c, 9, &part10, 0), 0);
  EXPECT_EQ(DCsetContext(c, 9, 1, 0), DC_OK);
  EXPECT_EQ(DCgetContext(c, 9, &part10, 0), DC_OK);
  EXPECT_EQ(part10, 1);

  // Version bytes: high byte first; the meta version is kept once.
  EXPECT_EQ(DCsetContext(c, 0x20001, 1, 0x20001, 2, 0), DC_OK);
  DCelement* v = DCfindElement(c, nullptr, 0x00020001, 0);
  ASSERT_TRUE(v);
  DCvalue* b = DCnextValue(v, nullptr);
  ASSERT_EQ(DCvalueLength(b), 2);
  EXPECT_EQ(static_cast<unsigned char>(b->data[0]), 0);
  EXPECT_EQ(static_cast<unsigned char>(b->data[1]), 1);
  EXPECT_EQ(b->type, DC_VALUE_BYTES);
  // The key decides the type in which its value is read, here int, int and text, so a mismatched
  // argument would upset the variadic list. The 0 after 0x20000 is a value and does not end the
  // list; a 0 in key position does.
  EXPECT_EQ(DCsetContext(c, 0x20000, 0, 12, 50, 0x20016, "AE1", 0), DC_OK);
  EXPECT_EQ(DCgetTopInt(c, 0x00020000, -1), 0);
  EXPECT_EQ(DCgetJpegQuality(c), 50);
  EXPECT_STREQ(DCgetTopText(c, 0x00020016), "AE1");
  // A stored group length of 0 does not block a later one: 1234 takes its place and the element
  // still has one value.
  EXPECT_EQ(DCsetContext(c, 0x20000, 1234, 0), DC_OK);
  EXPECT_EQ(DCgetTopValueCount(c, 0x00020000), 1);
  EXPECT_EQ(DCgetTopInt(c, 0x00020000), 1234);

  // Key 1: writer revision, and (0002,0001) from its low 16 bits.
  EXPECT_EQ(DCsetContext(c, 1, 0x10203, 0), DC_OK);
  int revision = 0;
  EXPECT_EQ(DCgetContext(c, 1, &revision, 0), DC_OK);
  EXPECT_EQ(revision, 0x10203);
  b = DCnextValue(DCfindElement(c, nullptr, 0x00020001, 0), nullptr);
  EXPECT_EQ(static_cast<unsigned char>(b->data[0]), 0x02);
  EXPECT_EQ(static_cast<unsigned char>(b->data[1]), 0x03);

  // An unknown key gives DC_BAD_ARGUMENT when setting but DC_BAD_RECORD when getting.
  EXPECT_EQ(DCsetContext(c, 77, 1, 0), DC_BAD_ARGUMENT);
  EXPECT_EQ(DCsetContext(nullptr, 9, 1, 0), DC_BAD_RECORD);
  int dummy;
  EXPECT_EQ(DCgetContext(c, 77, &dummy, 0), DC_BAD_RECORD);
}

TEST(DCdataset, GetterKeysWalkTheTree) {
  Ctx c;
  DCelement* seq = buildSequence(c);
  DCelement* e = nullptr;
  // Key 4 yields the first top-level element and key 11 the last. Key 6 here moves to the next
  // sibling of the element already in e, so the order of these calls matters.
  EXPECT_EQ(DCgetContext(c, 4, &e, 0), DC_OK);
  EXPECT_EQ(e->tag, 0x00080016u);
  EXPECT_EQ(DCgetContext(c, 6, &e, 0), DC_OK);
  EXPECT_EQ(e, seq);
  EXPECT_EQ(DCgetContext(c, 11, &e, 0), DC_OK);
  EXPECT_EQ(e->tag, 0x00100010u);

  // Depth-first order visits every element of every item once, items and delimiters included.
  std::vector<uint32_t> order;
  DCgetContext(c, 4, &e, 0);
  while (e) {
    order.push_back(e->tag);
    // Stepping past the last element succeeds and sets e to null, which ends the loop. The
    // assertion leaves the test on a failure that might otherwise repeat the same element forever.
    ASSERT_EQ(DCgetContext(c, 5, &e, 0), DC_OK);
  }
  std::vector<uint32_t> want = {0x00080016, 0x00081140, 0xFFFEE000, 0x00081150, 0x00081155, 0xFFFEE00D,
                                0xFFFEE000, 0x00081150, 0x00081155, 0xFFFEE00D, 0xFFFEE0DD, 0x00100010};
  EXPECT_EQ(order, want);
  e = nullptr;
  // A null start is an error for key 5; it does not restart the walk from the first element.
  EXPECT_EQ(DCgetContext(c, 5, &e, 0), DC_BAD_RECORD);

  // Element keys.
  DCelement* child = nullptr;
  // Key 8 steps through the direct children: a null cursor gives the first, and passing a child
  // back gives the one after it.
  EXPECT_EQ(DCgetElement(seq, 8, &child, 0), DC_OK);
  EXPECT_EQ(child->tag, DC_TAG_ITEM);
  EXPECT_EQ(DCgetElement(seq, 8, &child, 0), DC_OK);
  EXPECT_EQ(child->tag, DC_TAG_ITEM);
  // This is a top-level element, so it cannot serve as a cursor among the sequence's children.
  DCelement* stranger = static_cast<DCelement*>(c->children.first);
  EXPECT_EQ(DCgetElement(seq, 8, &stranger, 0), DC_BAD_RECORD);
  EXPECT_EQ(DCgetElement(seq, 11, &child, 0), DC_OK);
  EXPECT_EQ(child->tag, DC_TAG_SEQUENCE_DELIMITER);
  DCelement* name = DCfindElement(c, nullptr, 0x00100010, 0);
  DCvalue* v = nullptr;
  EXPECT_EQ(DCget(name, 7, &v), DC_OK);
  EXPECT_STREQ(DCvalueText(v), "Doe^John");
  // The element has one value, so the second step reports DC_OK with a null value: the end of the
  // list is not an error.
  EXPECT_EQ(DCget(name, 7, &v), DC_OK);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(DCget(nullptr, 4, &e), DC_BAD_RECORD);
}

TEST(DCdataset, FindShallowAndDeep) {
  Ctx c;
  DCelement* seq = buildSequence(c);
  // With a last argument of 0 just the direct children are searched, and this tag occurs solely
  // inside the items.
  EXPECT_EQ(DCfindElement(c, nullptr, 0x00081155, 0), nullptr);
  DCelement* first = DCfindElement(c, nullptr, 0x00081155, 1);
  ASSERT_TRUE(first);
  EXPECT_STREQ(DCelementText(first), "1.2.3.1");
  // The second argument is the element to continue after. The search leaves the first item and
  // goes on into the second.
  DCelement* second = DCfindElement(c, first, 0x00081155, 1);
  ASSERT_TRUE(second);
  EXPECT_STREQ(DCelementText(second), "1.2.3.2");
  EXPECT_EQ(DCfindElement(c, second, 0x00081155, 1), nullptr);
  // DCgetText searches the whole tree and takes the first match, while DCgetTopText stays at the
  // top level and finds nothing.
  EXPECT_STREQ(DCgetText(c, 0x00081155), "1.2.3.1");
  EXPECT_EQ(DCgetTopText(c, 0x00081155), nullptr);

  // A deep search inside an item stays inside it.
  DCelement* item1 = static_cast<DCelement*>(seq->children.first);
  DCelement* inItem = DCfindElement(item1, nullptr, 0x00081155, 1);
  EXPECT_EQ(DCfindElement(item1, inItem, 0x00081155, 1), nullptr);
  EXPECT_EQ(DCfindElement(item1, nullptr, 0x00100010, 1), nullptr);

  // Items of a sequence, visited in order.
  int items = 0;
  for (DCelement* it = DCfindElement(seq, nullptr, DC_TAG_ITEM, 0); it; it = DCfindElement(seq, it, DC_TAG_ITEM, 0))
    ++items;
  EXPECT_EQ(items, 2);

  // A childless element searched for its own tag is found itself.
  DCelement* leaf = DCfindElement(c, nullptr, 0x00100010, 0);
  EXPECT_EQ(DCfindElement(leaf, nullptr, 0x00100010, 1), leaf);
  EXPECT_EQ(DCfindElement(leaf, leaf, 0x00100010, 1), nullptr);

  // Element-number search finds group lengths.
  DCaddInt(c, 0x00080000, 10);
  // The number is compared with the low 16 bits of the tag, so 0x0000 matches (0008,0000) whatever
  // its group.
  DCelement* gl = DCfindElementNumber(c, nullptr, 0x0000, 0);
  ASSERT_TRUE(gl);
  EXPECT_EQ(gl->tag, 0x00080000u);
  EXPECT_EQ(gl->vr, DC_VR_UL);
  EXPECT_EQ(DCfindElement(nullptr, nullptr, 1, 1), nullptr);
}

TEST(DCdataset, DeleteAndFindOrCreate) {
  Ctx c;
  buildSequence(c);
  EXPECT_EQ(DCdeleteElement(c, 0x00200010), DC_TAG_ABSENT);
  // Deleting the sequence takes its items with it, as the deep search that follows confirms.
  EXPECT_EQ(DCdeleteElement(c, 0x00081140), DC_OK);
  EXPECT_EQ(DCfindElement(c, nullptr, 0x00081155, 1), nullptr);
  EXPECT_EQ(childTags(c), (std::vector<uint32_t>{0x00080016, 0x00100010}));
  EXPECT_EQ(DCdeleteElement(nullptr, 1), DC_BAD_RECORD);

  int found = -1;
  // The Keep variant hands back an existing element with its values intact, whereas the plain
  // variant below returns the same element emptied.
  DCelement* e = DCfindOrCreateKeep(c, 0x00100010, &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(DCvalueCount(e), 1);
  DCelement* again = DCfindOrCreateElement(c, 0x00100010);
  EXPECT_EQ(again, e);
  EXPECT_EQ(DCvalueCount(e), 0);
  DCelement* fresh = DCfindOrCreateKeep(c, 0x00200013, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(fresh->vr, DC_VR_IS);
  // A newly created element becomes the context's lastElement.
  EXPECT_EQ(c->lastElement, fresh);
}

TEST(DCdataset, NewElementsResolveTheirVr) {
  Ctx c;
  DCelement* seq = DCnewElement(c, 0x0008, 0x1140);
  EXPECT_EQ(seq->vr, DC_VR_SQ);
  // Sequences and items start with undefined length, because delimiters mark their end; a
  // delimiter itself has length 0.
  EXPECT_EQ(seq->length, DC_UNDEFINED_LENGTH);
  DCelement* item = DCnewItem(seq);
  EXPECT_EQ(item->vr, DC_VR_FLAG);
  EXPECT_EQ(item->length, DC_UNDEFINED_LENGTH);
  EXPECT_EQ(item->parent, seq);
  EXPECT_EQ(DCrootContext(item), c.c);
  EXPECT_EQ(DCnewItemDelimiter(item)->length, 0);
  EXPECT_EQ(DCnewElement(c, 0x0010, 0x0000)->vr, DC_VR_UL);
  // Ambiguous VRs follow the root's bits allocated and pixel representation.
  EXPECT_EQ(DCnewElement(c, 0x7FE0, 0x0010)->vr, DC_VR_OW);
  DCsetBitsAllocated(c, 8);
  EXPECT_EQ(DCnewElement(c, 0x7FE0, 0x0010)->vr, DC_VR_OB);
  // The item carries no pixel representation of its own, so the choice is made from the root
  // context: 0 gives US and 1 gives SS.
  EXPECT_EQ(DCnewElement(item, 0x0028, 0x0106)->vr, DC_VR_US);
  DCsetPixelRepresentation(c, 1);
  EXPECT_EQ(DCnewElement(item, 0x0028, 0x0106)->vr, DC_VR_SS);
  EXPECT_EQ(DCnewElement(nullptr, 1, 1), nullptr);
  // A value is passed where a container is expected. It cannot hold elements, so the result is
  // null rather than an element.
  EXPECT_EQ(DCnewElement(reinterpret_cast<DCrecord*>(DCnewValue(seq)), 1, 1), nullptr);
}

TEST(DCdataset, SortIsStableAndRecursive) {
  Ctx c;
  // Elements are added out of tag order at both levels, so an unsorted level would show up in the
  // comparisons.
  DCaddText(c, 0x00200010, "7");
  DCelement* seq = DCnewElement(c, 0x0008, 0x1140);
  DCelement* item = DCnewItem(seq);
  DCaddText(item, 0x00100020, "ID");
  DCaddText(item, 0x00080016, "1.2");
  DCnewItemDelimiter(item);
  DCelement* item2 = DCnewItem(seq);
  DCnewItemDelimiter(item2);
  DCnewSequenceDelimiter(seq);
  DCaddText(c, 0x00080005, "ISO_IR 100");
  DCaddText(c, 0x0008FFFF, "x");  // unknown, sorted by its tag all the same
  ASSERT_EQ(DCsortElements(c), DC_OK);
  EXPECT_EQ(childTags(c), (std::vector<uint32_t>{0x00080005, 0x00081140, 0x0008FFFF, 0x00200010}));
  EXPECT_EQ(childTags(item), (std::vector<uint32_t>{0x00080016, 0x00100020, 0xFFFEE00D}));
  // Items keep their order, delimiters stay last.
  std::vector<uint32_t> seqTags = childTags(seq);
  // Both items have the same tag, so this list cannot show a swap; the pointer comparison that
  // follows does.
  EXPECT_EQ(seqTags, (std::vector<uint32_t>{DC_TAG_ITEM, DC_TAG_ITEM, DC_TAG_SEQUENCE_DELIMITER}));
  EXPECT_EQ(static_cast<DCelement*>(seq->children.first), item);
  EXPECT_EQ(c->sorted, 1);
  EXPECT_EQ(item->sorted, 1);
  // Back links and the last pointer are consistent.
  DCrecord* prev = nullptr;
  // Sorting relinks the list, so the backward links and the last pointer are checked separately
  // from the forward order.
  for (DCrecord* r = c->children.first; r; r = r->next) {
    EXPECT_EQ(r->previous, prev);
    prev = r;
  }
  EXPECT_EQ(c->children.last, prev);

  // An element added to an item later is sorted by the next sort from the root.
  DCaddText(item, 0x00080005, "ISO_IR 100");
  // Adding a child clears the flag of its container. Without that, the next sort could take the
  // item for already sorted and pass it by.
  EXPECT_EQ(item->sorted, 0);
  DCsortElements(c);
  EXPECT_EQ(childTags(item), (std::vector<uint32_t>{0x00080005, 0x00080016, 0x00100020, 0xFFFEE00D}));

  // Unsigned order: group 0xFFFE after 0x7FE0.
  Ctx d;
  // Read as a signed 32-bit number, 0xFFFEE00D would be negative and sort before 0x7FE00010.
  DCnewItemDelimiter(d);
  DCnewElement(d, 0x7FE0, 0x0010);
  DCsortElements(d);
  EXPECT_EQ(childTags(d), (std::vector<uint32_t>{0x7FE00010, 0xFFFEE00D}));
}

TEST(DCdataset, ValueStoresAndReads) {
  Ctx c;
  DCelement* ul = DCnewElement(c, 0x0028, 0x0008);  // IS
  DCelement* unsignedEl = DCnewElement(c, 0x0000, 0x0001);  // UL
  DCvalue* v = DCnewValue(unsignedEl);
  ASSERT_TRUE(v);
  EXPECT_EQ(c->lastValue, v);
  // The same 32 bits are read in two ways: the int and the text show -1, while the double follows
  // the unsigned VR and gives 2^32 - 1.
  DCvalueSetInt(v, -1);
  EXPECT_EQ(DCvalueGetInt(v), -1);
  EXPECT_EQ(DCvalueGetDouble(v), 4294967295.0);
  EXPECT_STREQ(DCvalueText(v), "-1");

  // Signed VRs keep their sign.
  for (uint32_t tag : {0x00280106u /* USSS -> US */, 0x00189219u /* SS */, 0x00186020u /* SL */}) {
    DCelement* e = DCnewElement(c, tag >> 16, tag & 0xFFFF);
    DCvalue* x = DCnewValue(e);
    DCvalueSetInt(x, -5);
    // The unsigned reading works on 32 bits even for the 16-bit US: 4294967296 - 5 = 4294967291.
    double expected = (e->vr == DC_VR_US) ? 4294967291.0 : -5.0;
    EXPECT_EQ(DCvalueGetDouble(x), expected) << DCvrName(e->vr);
  }
  DCvalue* is = DCnewValue(ul);
  DCvalueSetInt(is, -7);
  EXPECT_EQ(DCvalueGetDouble(is), -7.0);
  // Blanks around the number are padding and do not disturb the conversion.
  DCvalueSetText(is, " -12 ", DC_VALUE_TEXT);
  EXPECT_EQ(DCvalueGetInt(is), -12);
  EXPECT_EQ(DCvalueGetDouble(is), -12.0);

  DCvalue* d = DCnewValue(ul);
  // Storing a double makes no text. DCvalueText formats it on first use and keeps the result in
  // data, so the second call returns the same buffer. DCvalueGetText does not convert and gives
  // null for a number.
  DCvalueSetDouble(d, 0.5);
  EXPECT_EQ(d->data, nullptr);
  EXPECT_STREQ(DCvalueText(d), "0.5");
  EXPECT_STREQ(d->data, "0.5");
  EXPECT_EQ(DCvalueLength(d), 3);
  EXPECT_EQ(DCvalueText(d), d->data);
  EXPECT_EQ(DCvalueGetText(d), nullptr);
  EXPECT_EQ(DCvalueGetInt(d), 0);
  // A double beyond the int range is clamped to the largest int instead of wrapping, whereas the
  // 0.5 above was cut to 0.
  DCvalueSetDouble(d, 3.9e12);
  EXPECT_EQ(DCvalueGetInt(d), 2147483647);
  // A new number must also drop text cached from an earlier one, or DCvalueText would return a
  // stale string.
  DCvalueSetInt(d, 12);
  EXPECT_STREQ(DCvalueText(d), "12");
  DCvalueSetText(d, "2.5e1", DC_VALUE_TEXT);
  EXPECT_EQ(DCvalueGetDouble(d), 25.0);
  // The integer conversion stops at the decimal point, so "2.5e1" gives 2 although the double is
  // 25.
  EXPECT_EQ(DCvalueGetInt(d), 2);
  DCvalueSetText(d, nullptr, DC_VALUE_TEXT);
  EXPECT_EQ(d->type, DC_VALUE_EMPTY);
  EXPECT_EQ(d->hasValue, 0);
  EXPECT_EQ(DCvalueText(d), nullptr);

  unsigned char bytes[3] = {1, 0, 2};
  DCvalueSetBytes(d, bytes, 3);
  EXPECT_EQ(d->type, DC_VALUE_BYTES);
  EXPECT_EQ(DCvalueLength(d), 3);
  EXPECT_EQ(std::memcmp(d->data, bytes, 3), 0);
  // The zero among the bytes shows that the length is not taken from a terminator. One more zero
  // is kept after the data and is not counted.
  EXPECT_EQ(d->data[3], '\0');
  // Null bytes leave an empty value that is still of type bytes, while null text above turned the
  // value into DC_VALUE_EMPTY.
  DCvalueSetBytes(d, nullptr, 3);
  EXPECT_EQ(d->type, DC_VALUE_BYTES);
  EXPECT_EQ(d->hasValue, 0);

  // US/UL arrays: the first number here, the rest appended to the element.
  DCelement* arr = DCnewElement(c, 0x0028, 0x1101);
  uint16_t us[3] = {4096, 0, 16};
  EXPECT_EQ(DCvalueSetUS(DCnewValue(arr), us, 3), DC_OK);
  EXPECT_EQ(DCvalueCount(arr), 3);
  EXPECT_EQ(DCelementIntAt(arr, 2), 16);
  // With no array the count of 3 is ignored. The total rises to 4 just because DCnewValue had
  // already added one value.
  EXPECT_EQ(DCvalueSetUS(DCnewValue(arr), nullptr, 3), DC_OK);
  EXPECT_EQ(DCvalueCount(arr), 4);

  // DCnextValue only follows values of the element given.
  EXPECT_EQ(DCnextValue(ul, DCnextValue(arr, nullptr)), nullptr);
  EXPECT_EQ(DCnextValue(nullptr, nullptr), nullptr);
  EXPECT_EQ(DCvalueGetInt(nullptr), 0);
  EXPECT_EQ(DCvalueSetInt(nullptr, 1), DC_BAD_RECORD);
}

TEST(DCdataset, SettersByTagAppend) {
  Ctx c;
  EXPECT_EQ(DCaddText(c, 0x00080008, "ORIGINAL"), DC_OK);
  // A second store on the same tag adds a value, not a second element: one child, two values.
  EXPECT_EQ(DCaddText(c, 0x00080008, "PRIMARY"), DC_OK);
  EXPECT_EQ(c->children.count, 1);
  EXPECT_EQ(DCgetValueCount(c, 0x00080008), 2);
  EXPECT_STREQ(DCgetTextAt(c, 0x00080008, 1), "PRIMARY");
  EXPECT_EQ(DCgetTextAt(c, 0x00080008, 2), nullptr);
  EXPECT_EQ(DCgetTextAt(c, 0x00080008, -1), nullptr);

  DCaddText(c, 0x00080020, "20260101");
  DCaddText(c, 0x00080030, "101500");
  DCaddText(c, 0x00100010, "Doe");
  // The value type follows the VR of the element, so the same setter yields a date, a time or
  // plain text.
  EXPECT_EQ(DCnextValue(DCfindElement(c, nullptr, 0x00080020, 0), nullptr)->type, DC_VALUE_DATE);
  EXPECT_EQ(DCnextValue(DCfindElement(c, nullptr, 0x00080030, 0), nullptr)->type, DC_VALUE_TIME);
  EXPECT_EQ(DCnextValue(DCfindElement(c, nullptr, 0x00100010, 0), nullptr)->type, DC_VALUE_TEXT);

  DCaddInt(c, 0x00280010, 512);
  DCaddDouble(c, 0x00181050, 2.5);
  // 4000000000 does not fit a signed 32-bit int, so it is read back as a double.
  uint32_t ul[2] = {7, 4000000000u};
  DCaddUL(c, 0x00081161, ul, 2);
  unsigned char raw[4] = {9, 8, 7, 6};
  DCaddBytes(c, 0x00091001, raw, 4);
  EXPECT_EQ(DCgetInt(c, 0x00280010), 512);
  EXPECT_EQ(DCgetDouble(c, 0x00181050), 2.5);
  EXPECT_EQ(DCgetDoubleAt(c, 0x00081161, 1), 4000000000.0);
  EXPECT_EQ(DCgetLength(c, 0x00091001), 4);
  // The caller's default is returned for a missing element and, in the next line, for an index
  // past the last value.
  EXPECT_EQ(DCgetInt(c, 0x00280011, -3), -3);
  EXPECT_EQ(DCgetTopIntAt(c, 0x00081161, 5, 99), 99);
  EXPECT_EQ(DCgetTopDouble(c, 0x00280011, 1.5), 1.5);
  EXPECT_EQ(DCaddInt(nullptr, 1, 1), DC_BAD_RECORD);
  EXPECT_EQ(DCelementAddInt(nullptr, 1), DC_BAD_RECORD);

  // Values added into an item land in the item.
  DCelement* seq = DCnewElement(c, 0x0040, 0x0275);
  DCelement* item = DCnewItem(seq);
  DCaddText(item, 0x00400009, "SPS1");
  EXPECT_EQ(DCgetTopText(c, 0x00400009), nullptr);
  EXPECT_STREQ(DCgetText(c, 0x00400009), "SPS1");
  EXPECT_STREQ(DCgetTopText(item, 0x00400009), "SPS1");
}

TEST(DCdataset, SplitValue) {
  // In memory this is A, two backslashes, BC and one backslash. Three separators make four parts,
  // so the trailing one must still give a final empty part.
  const char* cursor = "A\\\\BC\\";
  std::vector<std::string> parts;
  char* part = nullptr;
  while (DCsplitValue(&cursor, &part) == DC_OK) {
    parts.push_back(part);
    // Each part is allocated by the library and belongs to the caller. The call that finds nothing
    // more sets it to null.
    DCfree(part);
  }
  EXPECT_EQ(parts, (std::vector<std::string>{"A", "", "BC", ""}));
  EXPECT_EQ(part, nullptr);
  EXPECT_EQ(DCsplitValue(nullptr, &part), DC_BAD_RECORD);
}

TEST(DCdataset, PathSplitsOnce) {
  Ctx c;
  EXPECT_EQ(DCsetPath(c, "/data/dicom/IM0001"), DC_OK);
  // The folder keeps its closing slash, so folder and file name join directly. A bare name leaves
  // the folder null.
  EXPECT_STREQ(DCgetFolder(c), "/data/dicom/");
  EXPECT_STREQ(DCgetFileName(c), "IM0001");
  EXPECT_EQ(DCsetPath(c, "/other/IM2"), DC_ALREADY_SET);
  EXPECT_STREQ(DCgetFileName(c), "IM0001");
  Ctx bare;
  EXPECT_EQ(DCsetPath(bare, "IM0002"), DC_OK);
  EXPECT_EQ(DCgetFolder(bare), nullptr);
  EXPECT_STREQ(DCgetFileName(bare), "IM0002");
}

TEST(DCdataset, ImageDescriptionAndFrameSize) {
  Ctx c;
  DCaddInt(c, 0x00280010, 4);   // rows
  DCaddInt(c, 0x00280011, 3);   // columns
  DCaddInt(c, 0x00280002, 3);
  DCaddInt(c, 0x00280100, 12);
  DCaddInt(c, 0x00280101, 12);
  DCaddInt(c, 0x00280102, 11);
  DCaddInt(c, 0x00280103, 7);   // out of range
  DCaddInt(c, 0x00280006, 1);
  DCaddText(c, 0x00280004, "YBR_FULL");
  // 12 bits round up to 2 bytes per sample, giving 4 * 3 * 3 * 2 = 72.
  EXPECT_EQ(DCframeSize(c), 4 * 3 * 3 * 2);

  DCimageDescription d{};
  int32_t overlay = -1;
  // A context gives its cache, zeros before it is filled.
  EXPECT_EQ(DCgetImageDescription(c, &d, &overlay), DC_OK);
  EXPECT_EQ(d.width, 0);
  EXPECT_EQ(d.samplesPerPixel, 1);
  EXPECT_EQ(overlay, 0);
  // From here the description comes from the filled cache. The overlay flag is found afresh: its
  // element is added after this call and is still reported.
  DCcacheImageDescription(c);
  DCaddInt(c, 0x60000010, 4);
  EXPECT_EQ(DCgetImageDescription(c, &d, &overlay), DC_OK);
  EXPECT_EQ(d.width, 3);
  EXPECT_EQ(d.height, 4);
  EXPECT_EQ(d.byteOrder, 1234);
  EXPECT_EQ(d.samplesPerPixel, 3);
  EXPECT_EQ(d.bitsAllocated, 12);
  EXPECT_EQ(d.bitsStored, 12);
  EXPECT_EQ(d.highBit, 11);
  // The stored 7 is not a valid pixel representation, so the description shows 0.
  EXPECT_EQ(d.pixelRepresentation, 0);
  EXPECT_EQ(d.photometric, 8);
  EXPECT_EQ(d.planarConfiguration, 1);
  EXPECT_EQ(overlay, 1);

  // An item is described from its own elements.
  DCelement* seq = DCnewElement(c, 0x0040, 0x0555);
  DCelement* item = DCnewItem(seq);
  DCaddInt(item, 0x00280011, 9);
  // 8 is not accepted as a sample count and the description falls back to 1.
  DCaddInt(item, 0x00280002, 8);
  EXPECT_EQ(DCgetImageDescription(item, &d), DC_OK);
  EXPECT_EQ(d.width, 9);
  EXPECT_EQ(d.samplesPerPixel, 1);
  EXPECT_EQ(d.photometric, 0);

  // Bits stored stands in for a missing bits allocated; without both the factor is left out.
  Ctx e;
  DCaddInt(e, 0x00280010, 10);
  DCaddInt(e, 0x00280011, 10);
  EXPECT_EQ(DCframeSize(e), 100);
  DCaddInt(e, 0x00280101, 16);
  EXPECT_EQ(DCframeSize(e), 200);
  Ctx big;
  DCaddInt(big, 0x00280010, 65535);
  DCaddInt(big, 0x00280011, 65535);
  DCaddInt(big, 0x00280002, 4);
  DCaddInt(big, 0x00280100, 32);
  // The product is 68,717,379,600, well past 32 bits, so the multiplication has to be done in 64
  // bits from the first factor.
  EXPECT_EQ(DCframeSize(big), int64_t{65535} * 65535 * 4 * 4);

  // Bits allocated and pixel representation copied from the dataset.
  DCupdateBitsAllocated(c);
  EXPECT_EQ(DCgetBitsAllocated(c), 12);
}

TEST(DCdataset, StreamReferenceAndWriteBack) {
  qnzvtest::TempDir dir;
  qnzvtest::writeFile(dir / "data.bin", "HELLO WORLD");
  BAstream* s = BAstreamOpenFile((dir / "data.bin").c_str(), "r+b");
  ASSERT_TRUE(s);
  {
    // The inner scope destroys the context before the reference count is checked after it.
    Ctx c;
    EXPECT_EQ(DCsetStream(c, s), DC_OK);
    // The context takes a reference of its own beside the opener's, so either can let go first.
    EXPECT_EQ(s->refCount, 2);
    EXPECT_EQ(c->length, 11);
    DCelement* e = DCnewElement(c, 0x0010, 0x0010);
    DCvalue* v = DCnewValue(e);
    DCvalueSetText(v, "THERE", DC_VALUE_TEXT);
    // Offset 6 is where WORLD begins. THERE has the same length, so it replaces the word in place.
    v->fileOffset = 6;
    EXPECT_EQ(DCvalueWriteBack(v, s), DC_OK);
    DCvalueSetText(v, nullptr, DC_VALUE_TEXT);
    // An empty value succeeds without writing, which the final file content confirms.
    EXPECT_EQ(DCvalueWriteBack(v, s), DC_OK);
    // Frames read through the library's callbacks.
    const DCcodecCallbacks* cb = DCcodecCallbackTable();
    unsigned char* frame = cb->readRaw(c, s, 1, 5, 0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(std::memcmp(frame, "HELLO", 5), 0);
    EXPECT_EQ(frame[5], 0);
    cb->release(frame);
    // From offset 8 three bytes remain of the 11, fewer than the 5 asked for. readRaw refuses,
    // while copyRaw returns what there is and fills up with zeros.
    EXPECT_EQ(cb->readRaw(c, s, 1, 5, 8), nullptr);  // short read
    frame = cb->copyRaw(c, s, 1, 5, 8);
    ASSERT_TRUE(frame);
    EXPECT_EQ(std::memcmp(frame, "ERE\0\0", 5), 0);
    cb->release(frame);
    EXPECT_EQ(cb->readRaw(c, s, 1, int64_t{1} << 40, 0), nullptr);  // larger than the stream
    DCsetStream(c, nullptr);
    EXPECT_EQ(s->refCount, 1);
    EXPECT_EQ(c->length, 0);
    // Attached again so that the context's destructor has a reference to release.
    DCsetStream(c, s);
  }
  EXPECT_EQ(s->refCount, 1);
  BAstreamRelease(s);
  EXPECT_EQ(qnzvtest::readFile(dir / "data.bin"), "HELLO THERE");
}

TEST(DCdataset, CodecCallbacksInstallPerEntry) {
  // Copied by value, because the table behind the pointer is about to change.
  const DCcodecCallbacks before = *DCcodecCallbackTable();
  EXPECT_TRUE(before.readRaw && before.copyRaw && before.frameLength && before.release);
  EXPECT_EQ(before.decodeJpegLossy, nullptr);
  // The braces set the entries to null. Installing skips null entries, so readRaw keeps its
  // default while decodeRle is replaced.
  DCcodecCallbacks mine{};
  mine.decodeRle = [](DCrecord*, BAstream*, int32_t, int64_t, int64_t) -> unsigned char* { return nullptr; };
  DCinstallCodecCallbacks(&mine);
  EXPECT_EQ(DCcodecCallbackTable()->decodeRle, mine.decodeRle);
  EXPECT_EQ(DCcodecCallbackTable()->readRaw, before.readRaw);
  DCresetCodecCallbacks();
  EXPECT_EQ(DCcodecCallbackTable()->decodeRle, nullptr);
  EXPECT_EQ(DCcodecCallbackTable()->readRaw, before.readRaw);
}
