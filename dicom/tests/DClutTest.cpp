// LUT sequence items.
#include <gtest/gtest.h>

#include <vector>

#include "DClib.h"

namespace {

// Builds LUT items in memory and checks the tables read back from them. addItem() writes the
// descriptor, texts and data; DCreadLutItem turns one item into a DCdataLut, and DCreadLutSequence
// chains the usable ones through next. Status and table are separate answers: DC_OK with a null
// pointer means the item held no usable table. Ctx keeps the dataset alive for the length of a
// test, while the tables are released separately, with delete or DCfreeLutList.
struct Ctx {
  DCcontext* c = nullptr;
  Ctx() { EXPECT_EQ(DCnewContext(&c), DC_OK); }
  ~Ctx() { DCdeleteContext(&c); }
};

// An item with a descriptor and LUT data given either as OW bytes or as US values.
DCelement* addItem(DCelement* seq, std::vector<int> descriptor, const std::vector<uint16_t>& data, bool ow,
                   const char* explanation = "LUT") {
  DCelement* item = DCnewItem(seq);
  // The numbers become successive values of one element; an empty list leaves the item without a
  // descriptor.
  for (int d : descriptor) DCaddInt(item, 0x00283002, d);
  if (explanation) DCaddText(item, 0x00283003, explanation);
  DCaddText(item, 0x00283004, "HU");
  DCelement* e = DCnewElement(item, 0x0028, 0x3006);
  if (ow) {
    // The VR is set before the data is added because this tag is tested in both forms: OW is sized
    // in bytes, two per entry, and US in values.
    e->vr = DC_VR_OW;
    DCelementAddBytes(e, data.data(), static_cast<int64_t>(data.size() * 2));
  } else {
    e->vr = DC_VR_US;
    DCelementAddUS(e, data.data(), static_cast<int>(data.size()));
  }
  DCnewItemDelimiter(item);
  return item;
}

}  // namespace

TEST(DClut, DescriptorCountZeroMeans65536) {
  Ctx ctx;
  DCelement* seq = DCnewElement(ctx.c, 0x0028, 0x3010);
  std::vector<uint16_t> data(65536);
  // Each entry equals its index, so finding 65535 at the end shows that the whole table was read.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint16_t>(i);
  // A 16-bit descriptor value ends at 65535, so a full table of 65536 entries has to be written as
  // 0.
  DCelement* item = addItem(seq, {0, 0, 16}, data, true);
  DCdataLut* lut = nullptr;
  ASSERT_EQ(DCreadLutItem(item, &lut), DC_OK);
  ASSERT_TRUE(lut);
  EXPECT_EQ(lut->count, 65536);
  EXPECT_EQ(lut->firstMapped, 0);
  EXPECT_EQ(lut->bits, 16);
  EXPECT_EQ(lut->data[65535], 65535);
  EXPECT_EQ(lut->explanation, "LUT");
  EXPECT_EQ(lut->lutType, "HU");
  delete lut;
}

TEST(DClut, ItemsWithoutAUsableTable) {
  Ctx ctx;
  DCelement* seq = DCnewElement(ctx.c, 0x0028, 0x3010);
  struct Case {
    std::vector<int> descriptor;
    std::vector<uint16_t> data;
    bool ow;
  } cases[] = {
      {{4, 0, 8}, {1, 2, 3}, true},      // OW bytes shorter than twice the count
      {{4, 0, 8}, {1, 2, 3}, false},     // fewer values than the count
      {{4, 0, 0}, {1, 2, 3, 4}, false},  // bits 0
      {{}, {1, 2, 3, 4}, false},         // no descriptor
  };
  for (const auto& k : cases) {
    DCelement* item = addItem(seq, k.descriptor, k.data, k.ow);
    // A non-null marker that is never dereferenced: the null expected below can only come from
    // DCreadLutItem storing it.
    DCdataLut* lut = reinterpret_cast<DCdataLut*>(1);
    EXPECT_EQ(DCreadLutItem(item, &lut), DC_OK);
    EXPECT_EQ(lut, nullptr);
  }
  // A negative count (a US descriptor set to -1) gives no table either.
  DCelement* item = addItem(seq, {-1, 0, 8}, {1}, false);
  DCdataLut* lut = nullptr;
  EXPECT_EQ(DCreadLutItem(item, &lut), DC_OK);
  EXPECT_EQ(lut, nullptr);
  EXPECT_EQ(DCreadLutItem(nullptr, &lut), DC_BAD_RECORD);
}

TEST(DClut, SignedDescriptorKeepsAnUnsignedCount) {
  Ctx ctx;
  // Must come before the descriptor is added, since it makes the new element SS instead of US.
  DCsetPixelRepresentation(ctx.c, 1);
  DCelement* seq = DCnewElement(ctx.c, 0x0028, 0x3010);
  std::vector<uint16_t> data(40000, 7);
  // As a signed 16-bit number 40000 is stored as -25536. The count is read back modulo 65536,
  // giving 40000, while the first mapped value keeps its sign and stays -100.
  DCelement* item = addItem(seq, {static_cast<int16_t>(40000), -100, 12}, data, true);
  ASSERT_EQ(DCfindElement(item, nullptr, 0x00283002, 0)->vr, DC_VR_SS);
  DCdataLut* lut = nullptr;
  ASSERT_EQ(DCreadLutItem(item, &lut), DC_OK);
  ASSERT_TRUE(lut);
  EXPECT_EQ(lut->count, 40000);
  EXPECT_EQ(lut->firstMapped, -100);
  delete lut;
}

TEST(DClut, SequenceListAndInvertedClone) {
  Ctx ctx;
  DCelement* seq = DCnewElement(ctx.c, 0x0028, 0x3010);
  std::vector<uint16_t> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
  addItem(seq, {256, 0, 8}, ramp, false, "first");
  // Four entries need 8 bytes and only 2 are there. The reader skips this item and goes on, so
  // "second" directly follows "first".
  addItem(seq, {4, 0, 8}, {1}, true, "too short");
  addItem(seq, {2, 10, 16}, {100, 200}, true, "second");
  DCnewSequenceDelimiter(seq);
  DCdataLut* head = nullptr;
  ASSERT_EQ(DCreadLutSequence(seq, &head), DC_OK);
  ASSERT_TRUE(head);
  ASSERT_TRUE(head->next);
  EXPECT_EQ(head->next->next, nullptr);
  EXPECT_EQ(head->explanation, "first");
  EXPECT_EQ(head->next->explanation, "second");
  EXPECT_EQ(head->next->firstMapped, 10);
  EXPECT_EQ(head->next->data[1], 200);

  // Inverting subtracts each entry from the largest value of the table's bits: 255 - 0 for 8 bits,
  // 65535 - 100 for 16.
  DCdataLut* inv = head->clone(true);
  ASSERT_TRUE(inv);
  EXPECT_EQ(inv->data[0], 255);
  EXPECT_EQ(inv->data[255], 0);
  EXPECT_EQ(inv->count, 256);
  // A clone copies one table, not the rest of the list, and has its own data buffer, so it is
  // deleted on its own.
  EXPECT_EQ(inv->next, nullptr);
  EXPECT_NE(inv->data, head->data);
  DCdataLut* same = head->next->clone(false);
  EXPECT_EQ(same->data[0], 100);
  DCdataLut* inv16 = head->next->clone(true);
  EXPECT_EQ(inv16->data[0], 65535 - 100);
  delete inv;
  delete same;
  delete inv16;
  DCfreeLutList(head);

  DCelement* emptySeq = DCnewElement(ctx.c, 0x0028, 0x3010);
  // A sequence without items is no error: the read succeeds and the list is null.
  EXPECT_EQ(DCreadLutSequence(emptySeq, &head), DC_OK);
  EXPECT_EQ(head, nullptr);
}
