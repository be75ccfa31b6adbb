// The dataset handle classes: lookups through the subtree, appends at one level, ownership, meta
// header properties and file round trips.
#include <gtest/gtest.h>

#include <string>

#include "DCDataHandles.h"
#include "DCreadTestUtil.h"

using dctest::Ctx;

TEST(DCDataHandles, ReadersSearchTheSubtree) {
  DCDataStream ds;
  ASSERT_EQ(ds.create(), DC_OK);
  DCelement* seq = ds.createElement(0x00081115);
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(seq->length, DC_UNDEFINED_LENGTH);
  DCDataTag s(seq);
  DCelement* it = s.addItem();
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->length, DC_UNDEFINED_LENGTH);
  DCDataTag item(it);
  EXPECT_EQ(item.addText(0x0020000E, "1.2.3"), DC_OK);
  EXPECT_EQ(item.addInt(0x00200011, 7), DC_OK);
  // Sequence and item have undefined length, so only these delimiters mark where each of them
  // ends.
  item.addItemDelimiter();
  s.addSequenceDelimiter();
  // Found from the context although it sits in an item.
  EXPECT_STREQ(ds.getText(0x0020000E), "1.2.3");
  EXPECT_EQ(ds.getInt(0x00200011), 7);
  EXPECT_EQ(ds.valueCount(0x00200011), 1);
  EXPECT_EQ(ds.getText(0x00100010), nullptr);
  // An absent tag reads as 0, the same as a stored 0; getText tells the two apart by returning
  // null.
  EXPECT_EQ(ds.getInt(0x00100010), 0);
  // The items of a sequence, visited as the class-based code does.
  int items = 0;
  // A null start finds the first item, and passing the last hit continues behind it.
  for (DCelement* i = s.findElement(nullptr, DC_TAG_ITEM, 0); i; i = s.findElement(i, DC_TAG_ITEM, 0)) ++items;
  EXPECT_EQ(items, 1);
  // Writers act on their own level.
  EXPECT_EQ(DCfindElement(ds.getNode(), nullptr, 0x0020000E, 0), nullptr);
}

TEST(DCDataHandles, AppendsAndValues) {
  DCDataStream ds;
  ds.create();
  ds.addText(0x00080008, "ORIGINAL");
  ds.addText(0x00080008, "ORIGINAL");
  // The second addText found the element and added a value to it, so there are two values but
  // still one child.
  EXPECT_EQ(ds.valueCount(0x00080008), 2);
  EXPECT_EQ(ds.getContext()->children.count, 1);
  // Three numbers on a fresh value make three integer values in order.
  DCelement* e = ds.createElement(0x00281101);
  DCDataTag tag(e);
  DCvalue* v = DCnewValue(e);
  DCDataValue value(v);
  // The 0 in the middle must be kept as a number and not end the list. The first number fills the
  // value already there, so the element ends with three values, not four.
  const uint16_t numbers[] = {4096, 0, 16};
  EXPECT_EQ(value.setUShortValues(numbers, 3), DC_OK);
  EXPECT_EQ(DCvalueCount(e), 3);
  int k = 0;
  for (DCvalue* x = tag.nextValue(nullptr); x; x = tag.nextValue(x)) EXPECT_EQ(DCvalueGetInt(x), numbers[k++]);
  // Setters replace what the value held.
  EXPECT_EQ(value.setDouble(0.5), DC_OK);
  EXPECT_STREQ(value.text(), "0.5");
  EXPECT_EQ(value.setInt(-1), DC_OK);
  EXPECT_EQ(value.getInt(), -1);
  // A handle without a value reports an error instead of writing.
  EXPECT_EQ(DCDataValue().setInt(1), DC_BAD_RECORD);
  // A null array is accepted as long as the count is 0.
  EXPECT_EQ(DCDataValue(DCnewValue(e)).setUShortValues(nullptr, 0), DC_OK);
}

TEST(DCDataHandles, OwnershipAndState) {
  DCDataStream ds;
  EXPECT_FALSE(ds.isValid());
  // Closing a stream that holds nothing succeeds, so callers need no check before it.
  EXPECT_EQ(ds.close(), 0);
  ASSERT_EQ(ds.create(), DC_OK);
  EXPECT_TRUE(ds.isValid());
  EXPECT_EQ(ds.refCount(), 1);
  DCelement* seq = ds.createElement(0x00081115);
  DCelement* it = DCnewItem(seq);
  {
    DCDataTag item(it);
    EXPECT_TRUE(item.isValid());
  }
  // The item survives its handle.
  EXPECT_EQ(DCfindElement(seq, nullptr, DC_TAG_ITEM, 0), it);
  // create() on a holding stream starts over.
  ASSERT_EQ(ds.create(), DC_OK);
  EXPECT_EQ(ds.getContext()->children.count, 0);
  EXPECT_EQ(ds.close(), DC_OK);
  EXPECT_FALSE(ds.isValid());
  DCDataSet empty;
  EXPECT_EQ(empty.getText(0x00100010), nullptr);
  EXPECT_EQ(empty.addInt(0x00100010, 1), DC_BAD_RECORD);
}

TEST(DCDataHandles, MetaHeader) {
  DCDataStream ds;
  ds.create();
  EXPECT_EQ(ds.writeMetaHeader(2, "1.2.840.10008.1.3.10", "1.2.3.4", "1.2.840.10008.1.2.1", "1.2.5", "NAME", nullptr, nullptr,
                               nullptr),
            DC_OK);
  DCelement* version = DCfindElement(ds.getNode(), nullptr, 0x00020001, 0);
  ASSERT_NE(version, nullptr);
  // The version is the bytes 0 and 1. The length is given because a C string would already end at
  // the first byte.
  EXPECT_EQ(std::string(DCnextValue(version, nullptr)->data, 2), std::string("\0\1", 2));
  int part10 = 0;
  EXPECT_EQ(DCgetContext(ds.getContext(), 9, &part10, 0), DC_OK);
  EXPECT_EQ(part10, 1);
  EXPECT_STREQ(ds.getText(0x00020002), "1.2.840.10008.1.3.10");
  // Without a context every property fails.
  DCDataStream none;
  EXPECT_NE(none.writeMetaHeader(1, "1.2", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), DC_OK);
}

TEST(DCDataHandles, FileRoundTripAndValuesLeftOnDisk) {
  qnzvtest::TempDir dir;
  std::string path = (dir / "obj.dcm").string();
  {
    DCDataStream ds;
    ds.create();
    ds.addText(0x00080016, "1.2.840.10008.5.1.4.1.1.7");
    ds.addText(0x00080018, "1.2.3.4");
    ds.addText(0x00100010, "Handle^Test");
    // Just over the threshold, so the reader leaves this value on disk. Adding 2 instead of 1
    // keeps an even threshold even, as DICOM value lengths must be.
    std::string big(static_cast<size_t>(DC_DEFERRED_THRESHOLD + 2), 'q');
    ds.addBytes(0x00091010, big.data(), static_cast<int64_t>(big.size()));
    EXPECT_EQ(ds.setFileMeta(), DC_OK);
    EXPECT_EQ(ds.setPath(path.c_str()), DC_OK);
    // The path can be set once; a second call is refused even with the same text.
    EXPECT_EQ(ds.setPath(path.c_str()), DC_ALREADY_SET);
    EXPECT_EQ(ds.writeFile(), DC_OK);
  }
  DCDataStream ds;
  ds.create();
  ds.setPath(path.c_str());
  ASSERT_EQ(ds.readFile(), DC_OK);
  EXPECT_STREQ(ds.getText(0x00100010), "Handle^Test");
  // setFileMeta derived this meta element from the SOP Instance UID of the dataset.
  EXPECT_STREQ(ds.getText(0x00020003), "1.2.3.4");
  DCelement* e = ds.findElement(nullptr, 0x00091010, 0);
  ASSERT_NE(e, nullptr);
  DCDataTag tag(e);
  EXPECT_EQ(tag.nextValue(nullptr)->kind, DC_KIND_DEFERRED);
  // A Part 10 file opens with a 128-byte preamble and the four letters DICM, so any element lies
  // beyond byte 132.
  EXPECT_GT(tag.fileOffset(), 132);
  BAstream* s = BAstreamOpenFile(path.c_str(), "rb");
  // A failed load leaves the value deferred, so the next call can still load it.
  EXPECT_EQ(tag.loadValue(nullptr), DC_BAD_RECORD);
  EXPECT_EQ(tag.loadValue(s), DC_OK);
  BAstreamRelease(s);
  // The value is fetched anew, because loading turns the deferred record into an ordinary value.
  DCvalue* v = tag.nextValue(nullptr);
  ASSERT_EQ(v->kind, DC_KIND_VALUE);
  EXPECT_EQ(v->length, DC_DEFERRED_THRESHOLD + 2);
  EXPECT_EQ(v->data[0], 'q');
  // applyFileMeta writes the kept properties into existing elements only.
  EXPECT_EQ(ds.applyFileMeta(), DC_OK);
  EXPECT_EQ(DCfindElement(ds.getNode(), nullptr, 0x00080016, 0) != nullptr, true);
}
