// The reader on small synthetic datasets: layouts, encodings, value splitting, sequences, bounds,
// nesting, Pixel Data frames and values left in the file.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "DCreadInternal.h"
#include "DCreadTestUtil.h"
#include "DCsyntax.h"

using dctest::Ctx;
using dctest::ex;
using dctest::im;
using dctest::le16;
using dctest::le32;

namespace {

// The UID has 25 characters, and the NUL pads it to the even length 26. It is added as a char
// because a NUL inside a literal would end the conversion to a string.
const std::string kUidCt = std::string("1.2.840.10008.5.1.4.1.1.2") + '\0';

// Walks the sibling list in order. The cast assumes that each child record is an element, which
// holds for the sequences and items passed here.
std::vector<uint32_t> childTags(DCrecord* node) {
  std::vector<uint32_t> out;
  for (DCrecord* r = static_cast<DCnode*>(node)->children.first; r; r = r->next)
    out.push_back(static_cast<DCelement*>(r)->tag);
  return out;
}

}  // namespace

TEST(DCread, StreamSizes) {
  {
    Ctx c;
    // Three bytes are fewer than the 8 that the shortest element header takes.
    EXPECT_EQ(dctest::readBytes(c.c, "abc"), DC_BAD_LENGTH);
  }
  {
    Ctx c;
    // A preamble and the prefix, 132 bytes with no element after them, make a valid file with an
    // empty dataset.
    EXPECT_EQ(dctest::readBytes(c.c, std::string(128, '\0') + "DICM"), DC_OK);
    EXPECT_EQ(c.c->children.count, 0);
    int part10 = -1;
    // Selector 9 tells whether the stream had the Part 10 form. Starting from -1 shows that the
    // call really wrote the value.
    EXPECT_EQ(DCgetContext(c.c, 9, &part10, 0), DC_OK);
    EXPECT_EQ(part10, 1);
  }
  {
    Ctx c;
    // Nothing was opened on this context, and the reader reports that with a status of its own.
    EXPECT_EQ(DCreadStream(c.c), DC_NO_STREAM);
  }
}

TEST(DCread, BareImplicitDatasetGainsItsSyntax) {
  Ctx c;
  std::string ds = im(0x00080005, "ISO_IR 100") + im(0x00100010, "Doe^John") + im(0x00280010, le16(512));
  ASSERT_EQ(dctest::readBytes(c.c, ds), DC_OK);
  EXPECT_STREQ(DCgetText(c.r(), 0x00080005), "ISO_IR 100");
  EXPECT_STREQ(DCgetText(c.r(), 0x00100010), "Doe^John");
  EXPECT_EQ(DCgetInt(c.r(), 0x00280010), 512);
  // The data has no meta group, so this element comes from the reader: the UID of implicit little
  // endian, which it found by looking at the bytes.
  EXPECT_STREQ(DCgetText(c.r(), 0x00020010), "1.2.840.10008.1.2");
  EXPECT_EQ(c.c->explicitVr, 0);
  int part10 = -1;
  DCgetContext(c.c, 9, &part10, 0);
  EXPECT_EQ(part10, 0);
}

// Bare datasets in explicit VR: little endian, big endian, and "DICM" at offset 0.
TEST(DCread, BareExplicitDatasetsAreDetected) {
  {
    Ctx c;
    ASSERT_EQ(dctest::readBytes(c.c, ex(0x00080005, "CS", "ISO_IR 100") + ex(0x00280010, "US", le16(64))), DC_OK);
    EXPECT_STREQ(DCgetText(c.r(), 0x00020010), "1.2.840.10008.1.2.1");
    EXPECT_EQ(DCgetInt(c.r(), 0x00280010), 64);
  }
  {
    Ctx c;
    // In big-endian order the first tag starts 00 08 rather than 08 00. The syntax, the numbers
    // and the second part of the split text must all follow from that.
    std::string ds = dctest::exBig(0x00080005, "CS", "ISO_IR 100") + dctest::exBig(0x00280010, "US", dctest::be16(64)) +
                     dctest::exBig(0x00280030, "DS", "0.5\\0.25");
    ASSERT_EQ(dctest::readBytes(c.c, ds), DC_OK);
    EXPECT_STREQ(DCgetText(c.r(), 0x00020010), "1.2.840.10008.1.2.2");
    EXPECT_EQ(c.c->byteOrder, DC_BYTE_ORDER_BIG);
    EXPECT_EQ(DCgetInt(c.r(), 0x00280010), 64);
    EXPECT_DOUBLE_EQ(DCgetDoubleAt(c.r(), 0x00280030, 1), 0.25);
  }
  {
    Ctx c;
    std::string file = dctest::part10("1.2.840.10008.1.2.1", ex(0x00100010, "PN", "A^B "));
    // Cutting the 128 preamble bytes leaves "DICM" at the start with the meta group behind it, so
    // here the syntax is read from the file and not inferred.
    ASSERT_EQ(dctest::readBytes(c.c, file.substr(128)), DC_OK);
    EXPECT_STREQ(DCgetText(c.r(), 0x00100010), "A^B");
    EXPECT_STREQ(c.c->transferSyntax, "1.2.840.10008.1.2.1");
  }
}

TEST(DCread, MetaElementWithImplicitVrInExplicitFile) {
  Ctx c;
  std::string file = dctest::part10("1.2.840.10008.1.2.1", ex(0x00080060, "CS", "CT"));
  // An implicit (0002,0013) among the explicit meta elements.
  std::string meta13 = im(0x00020013, "QNZV10");
  // Looks for the little-endian bytes of (0002,0010) and inserts ahead of them. The explicit
  // length 4 is needed because the literal contains a NUL. The transfer syntax element thus
  // follows the odd one and is lost if that one is misread.
  file.insert(file.find(std::string("\x02\x00\x10\x00", 4)), meta13);
  ASSERT_EQ(dctest::readBytes(c.c, file), DC_OK);
  EXPECT_STREQ(DCgetText(c.r(), 0x00020013), "QNZV10");
  EXPECT_STREQ(DCgetText(c.r(), 0x00080060), "CT");
}

TEST(DCread, BigEndianSwapsAllButTheMetaGroup) {
  Ctx c;
  // The values are chosen to show the swap: 0x0102 would read 0x0201 if left alone, and 0xFFFFFFFE
  // is -2 as a signed 32-bit number. AT is a pair of 16-bit halves, group first, so each half is
  // swapped by itself.
  std::string ds = dctest::exBig(0x00280010, "US", dctest::be16(0x0102)) + dctest::exBig(0x00189999, "SL", dctest::be32(0xFFFFFFFE)) +
                   dctest::exBig(0x00280009, "AT", dctest::be16(0x0018) + dctest::be16(0x1063)) +
                   dctest::exBig(0x00660000 | 0x0016, "OW", std::string("\x01\x02\x03\x04", 4));
  ASSERT_EQ(dctest::readBytes(c.c, dctest::part10("1.2.840.10008.1.2.2", ds)), DC_OK);
  // The meta group is little endian even in a big-endian file, so the reader may switch order only
  // after it.
  EXPECT_EQ(DCgetInt(c.r(), 0x00020000) > 0, true);
  EXPECT_EQ(DCgetInt(c.r(), 0x00280010), 0x0102);
  EXPECT_EQ(DCgetInt(c.r(), 0x00189999), -2);
  EXPECT_EQ(static_cast<uint32_t>(DCgetInt(c.r(), 0x00280009)), 0x00181063u);
  DCelement* ow = DCfindElement(c.r(), nullptr, 0x00660016, 0);
  ASSERT_NE(ow, nullptr);
  DCvalue* v = DCnextValue(ow, nullptr);
  ASSERT_NE(v, nullptr);
  // OW words are swapped in memory at reading: 01 02 03 04 becomes 02 01 04 03. The frames of
  // Pixel Data differ, as they come with their byte order reported.
  EXPECT_EQ(std::string(v->data, 4), std::string("\x02\x01\x04\x03", 4));
}

// Texts split at backslashes (not inside ISO 2022 escapes for LO/PN/SH) and lose trailing spaces.
TEST(DCread, TextValuesSplitAndTrim) {
  Ctx c;
  std::string jis = "\x1b$B\x30\x5c\x1b(B";  // a two-byte character whose second byte is a backslash
  std::string ds = im(0x00080060, "CS") ;
  // Each element shows one rule. The two backslashes in the first enclose an empty value, the name
  // ends in two spaces, the LO has one backslash inside an escape and one real separator, and the
  // UID is padded with a NUL.
  ds = ex(0x00080008, "CS", "ORIGINAL\\\\AXIAL ") + ex(0x00100010, "PN", "ABCDEFGH^  ") +
       ex(0x00100020, "LO", jis + "\\X ") + ex(0x00081030, "LT", "a\\b  ") + ex(0x00080018, "UI", std::string("1.2.3") + '\0') +
       ex(0x00204000, "LT", "");
  ASSERT_EQ(dctest::readBytes(c.c, ds), DC_OK);
  DCelement* cs = DCfindElement(c.r(), nullptr, 0x00080008, 0);
  // The empty middle part counts. AXIAL starts 8 + 1 + 0 + 1 = 10 bytes after ORIGINAL, the
  // distance that the file offsets are checked for below.
  ASSERT_EQ(DCvalueCount(cs), 3);
  EXPECT_STREQ(DCelementTextAt(cs, 0), "ORIGINAL");
  EXPECT_STREQ(DCelementTextAt(cs, 1), "");
  EXPECT_STREQ(DCelementTextAt(cs, 2), "AXIAL");
  DCelement* pn = DCfindElement(c.r(), nullptr, 0x00100010, 0);
  ASSERT_EQ(DCvalueCount(pn), 1);
  // Eleven characters were stored; both trailing spaces go, not just one pad character.
  EXPECT_EQ(DCelementLength(pn), 9);
  EXPECT_STREQ(DCelementText(pn), "ABCDEFGH^");
  DCelement* lo = DCfindElement(c.r(), nullptr, 0x00100020, 0);
  ASSERT_EQ(DCvalueCount(lo), 2);
  EXPECT_EQ(std::string(DCelementTextAt(lo, 0)), jis);
  // LT holds a single text, so its backslash is an ordinary character and does not split it.
  EXPECT_EQ(DCgetValueCount(c.r(), 0x00081030), 1);
  EXPECT_STREQ(DCgetText(c.r(), 0x00080018), "1.2.3");
  // Offsets of the parts.
  EXPECT_EQ(DCnthValue(cs, 2)->fileOffset - DCnthValue(cs, 0)->fileOffset, 10);
  // An element of length zero has no values, which differs from one empty value.
  EXPECT_EQ(DCgetValueCount(c.r(), 0x00204000), 0);
}

TEST(DCread, NumbersKeepWholeValuesOnly) {
  Ctx c;
  // The last argument sets the declared length to 5: two 16-bit numbers and one byte over. That
  // byte makes no value, yet it must be skipped, or the next tag would be read one byte too early.
  // The FD bytes are 0x3FE0000000000000 in little-endian order, which is 0.5.
  std::string ds = ex(0x00280010, "US", le16(3) + le16(4) + "x", 5) + ex(0x00181310, "US", le16(1) + le16(2) + le16(3) + le16(4)) +
                   ex(0x00189219, "SS", le16(0xFFFF)) + ex(0x00181050, "FD", std::string("\0\0\0\0\0\0\xe0\x3f", 8)) +
                   ex(0x00280106, "US", le16(9));
  ASSERT_EQ(dctest::readBytes(c.c, ds), DC_OK);
  EXPECT_EQ(DCgetValueCount(c.r(), 0x00280010), 2);
  EXPECT_EQ(DCgetIntAt(c.r(), 0x00181310, 3), 4);
  EXPECT_EQ(DCgetInt(c.r(), 0x00189219), -1);
  EXPECT_DOUBLE_EQ(DCgetDouble(c.r(), 0x00181050), 0.5);
  EXPECT_EQ(DCgetInt(c.r(), 0x00280106), 9);  // read on after the odd length
}

// Sequences of undefined and defined length give the same shape, each item and sequence closed by
// its delimiter.
TEST(DCread, SequenceShapes) {
  std::string body1 = ex(0x00081150, "UI", kUidCt);
  std::string body2 = ex(0x00081155, "UI", "1.2.3.4");
  // 0xFFFFFFFF means undefined length: the end is found by the sequence delimiter in the data. The
  // other form below has a byte count for the sequence and its items, and no delimiters.
  std::string undef = ex(0x00081140, "SQ", dctest::item(body1) + dctest::item(body2) + dctest::seqEnd(), 0xFFFFFFFF);
  std::string items = dctest::item(body1, false) + dctest::item(body2, false);
  std::string def = ex(0x00081140, "SQ", items);
  for (const std::string& ds : {undef, def}) {
    Ctx c;
    ASSERT_EQ(dctest::readBytes(c.c, ds + ex(0x00100010, "PN", "X^Y ")), DC_OK);
    DCelement* sq = DCfindElement(c.r(), nullptr, 0x00081140, 0);
    ASSERT_NE(sq, nullptr);
    EXPECT_EQ(sq->vr, DC_VR_SQ);
    // The delimiters are in the tree for both forms. For the defined-length one the reader adds
    // them itself, so code that walks the children sees one shape.
    EXPECT_EQ(childTags(sq), (std::vector<uint32_t>{DC_TAG_ITEM, DC_TAG_ITEM, DC_TAG_SEQUENCE_DELIMITER}));
    auto* it1 = static_cast<DCelement*>(sq->children.first);
    EXPECT_EQ(childTags(it1), (std::vector<uint32_t>{0x00081150, DC_TAG_ITEM_DELIMITER}));
    EXPECT_STREQ(DCgetText(it1, 0x00081150), "1.2.840.10008.5.1.4.1.1.2");
    // DCgetText from the root also searches inside items and finds this value in the second one.
    // DCgetTopText stays at the top level, so the name below it proves that the reader left the
    // sequence at the right place.
    EXPECT_STREQ(DCgetText(c.r(), 0x00081155), "1.2.3.4");
    EXPECT_STREQ(DCgetTopText(c.r(), 0x00100010), "X^Y");
  }
  // An empty sequence has length 0 and no children.
  Ctx c;
  ASSERT_EQ(dctest::readBytes(c.c, ex(0x00081140, "SQ", dctest::seqEnd(), 0xFFFFFFFF)), DC_OK);
  DCelement* sq = DCfindElement(c.r(), nullptr, 0x00081140, 0);
  ASSERT_NE(sq, nullptr);
  // The delimiter is the only child, with no item before it.
  EXPECT_EQ(childTags(sq), (std::vector<uint32_t>{DC_TAG_SEQUENCE_DELIMITER}));
}

TEST(DCread, ImplicitUnknownOfUndefinedLengthIsASequence) {
  Ctx c;
  // Implicit VR gives no type, and the tag is private. Undefined length is what makes the reader
  // descend into items instead of taking the value as bytes.
  std::string ds = im(0x00091010, dctest::item(im(0x00100020, "ID1 ")) + dctest::seqEnd(), 0xFFFFFFFF) + im(0x00100010, "A^B ");
  ASSERT_EQ(dctest::readBytes(c.c, ds), DC_OK);
  DCelement* sq = DCfindElement(c.r(), nullptr, 0x00091010, 0);
  ASSERT_NE(sq, nullptr);
  EXPECT_EQ(sq->vr, DC_VR_SQ);
  EXPECT_STREQ(DCgetText(c.r(), 0x00100020), "ID1");
  EXPECT_STREQ(DCgetTopText(c.r(), 0x00100010), "A^B");
}

// Explicit UN of undefined length holds an implicit little-endian sequence.
TEST(DCread, ExplicitUnknownSequenceReadsImplicit) {
  Ctx c;
  // The item's content has no VR letters, but the element after the sequence has them again. The
  // reader must go back to explicit VR once the sequence ends.
  std::string ds = ex(0x00091010, "UN", dctest::item(im(0x00100020, "ID1 ")) + dctest::seqEnd(), 0xFFFFFFFF) +
                   ex(0x00100010, "PN", "A^B ");
  ASSERT_EQ(dctest::readBytes(c.c, dctest::part10("1.2.840.10008.1.2.1", ds)), DC_OK);
  EXPECT_STREQ(DCgetText(c.r(), 0x00100020), "ID1");
  EXPECT_STREQ(DCgetTopText(c.r(), 0x00100010), "A^B");
}

TEST(DCread, ImplausibleLengthIsSkipped) {
  Ctx c;
  // A 16-bit number declared with 100 bytes. The element stays in the tree with length 0 and no
  // values, while the reader still moves over all 100 bytes to find the next tag.
  std::string ds = ex(0x00280010, "US", std::string(100, 'x')) + ex(0x00280011, "US", le16(7));
  ASSERT_EQ(dctest::readBytes(c.c, ds), DC_OK);
  DCelement* e = DCfindElement(c.r(), nullptr, 0x00280010, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(DCvalueCount(e), 0);
  EXPECT_EQ(e->length, 0);
  EXPECT_EQ(DCgetInt(c.r(), 0x00280011), 7);
  // One that announces 100,000 bytes, with them present.
  Ctx big;
  std::string ds2 = ex(0x00280010, "OB", "") ;
  // An explicit US has a 16-bit length field that ends at 65535, so 100,000 bytes need the
  // implicit form with its 32-bit length.
  ds2 = im(0x00280010, std::string(100000, 'x')) + im(0x00280011, le16(7));
  ASSERT_EQ(dctest::readBytes(big.c, ds2), DC_OK);
  EXPECT_EQ(DCgetValueCount(big.r(), 0x00280010), 0);
  EXPECT_EQ(DCgetInt(big.r(), 0x00280011), 7);
}

// Every defined length must fit in the bytes left: at the top level and inside an item.
TEST(DCread, LengthsBeyondTheDataAreRefused) {
  {
    Ctx c;
    std::string ds = ex(0x00100010, "PN", "A^B ") + im(0x00100020, "", 0x7FFFFFF0);
    // 60000 bytes are declared and 3 are there. The read stops at this element, but what came
    // before stays in the context.
    ASSERT_EQ(dctest::readBytes(c.c, ex(0x00080060, "CS", "CT") + ex(0x00081030, "LT", "abc", 60000)), DC_BAD_LENGTH);
    EXPECT_STREQ(DCgetText(c.r(), 0x00080060), "CT");  // kept
  }
  {
    Ctx c;
    // A value inside a defined-length item that runs past the item.
    std::string body = ex(0x00100020, "LO", "ABCD") + ex(0x00100021, "LO", "EF", 40);
    // The 40 bytes that follow the item mean the file itself has enough data for the declared 40.
    // Only the bound of the enclosing item can refuse the value.
    std::string ds = ex(0x00101002, "SQ", dctest::item(body, false)) + ex(0x00100010, "PN", std::string(40, 'Z'));
    EXPECT_EQ(dctest::readBytes(c.c, ds), DC_BAD_LENGTH);
  }
  {
    // Native Pixel Data may run past the end (a cut file), but nothing is allocated for what is
    // not there: its frame is refused when read.
    Ctx c;
    std::string huge = ex(0x7FE00010, "OB", "abcd", 0x7FFFFFF0);
    ASSERT_EQ(dctest::readBytes(c.c, dctest::part10("1.2.840.10008.1.2.1", huge)), DC_OK);
    // The declared length is kept as it stands, so code that uses it must not take it for the
    // number of bytes present.
    EXPECT_EQ(DCfindElement(c.r(), nullptr, 0x7FE00010, 0)->length, 0x7FFFFFF0);
    ASSERT_EQ(DCframeCount(c.c), 1);
    unsigned char* bytes = nullptr;
    int64_t size = 0;
    EXPECT_NE(DCreadFrameBytes(c.c, 1, &bytes, &size), DC_OK);
    EXPECT_EQ(bytes, nullptr);
    // In an encapsulated syntax a defined length is bounded like any other.
    Ctx jpeg;
    EXPECT_EQ(dctest::readBytes(jpeg.c, dctest::part10("1.2.840.10008.1.2.4.50", huge)), DC_BAD_LENGTH);
  }
}

// Sequences nested 64 deep read; one more level is refused with a status.
TEST(DCread, NestingIsLimited) {
  // Builds from the inside out: each round wraps the previous bytes in one item of one sequence,
  // so depth equals the number of nested sequences.
  auto nested = [](int depth) {
    std::string inner = ex(0x00100020, "LO", "ID");
    for (int i = 0; i < depth; ++i) inner = ex(0x00081140, "SQ", dctest::item(inner) + dctest::seqEnd(), 0xFFFFFFFF);
    return inner;
  };
  {
    Ctx c;
    EXPECT_EQ(dctest::readBytes(c.c, nested(DC_MAX_NESTING)), DC_OK);
    EXPECT_STREQ(DCgetText(c.r(), 0x00100020), "ID");
  }
  {
    Ctx c;
    EXPECT_EQ(dctest::readBytes(c.c, nested(DC_MAX_NESTING + 1)), DC_BAD_LENGTH);
  }
  {
    // Far deeper than any stack would take by recursion without the limit.
    Ctx c;
    std::string deep;
    // Opens 20,000 levels and closes none. Each takes 20 bytes, a 12-byte sequence header and an
    // 8-byte item header, so a small input could otherwise drive the depth very far.
    for (int i = 0; i < 20000; ++i) deep += ex(0x00081140, "SQ", "", 0xFFFFFFFF) + le16(0xFFFE) + le16(0xE000) + le32(0xFFFFFFFF);
    EXPECT_EQ(dctest::readBytes(c.c, deep), DC_BAD_LENGTH);
  }
}

TEST(DCread, NothingAfterTopLevelPixelData) {
  Ctx c;
  std::string ds = ex(0x00280010, "US", le16(2)) + ex(0x00280011, "US", le16(2)) + ex(0x00280100, "US", le16(8)) +
                   ex(0x7FE00010, "OB", "abcd") + ex(0xFFFCFFFC, "OB", "zz");
  ASSERT_EQ(dctest::readBytes(c.c, ds), DC_OK);
  // Reading stops after the top-level Pixel Data, so the trailing element is not in the tree
  // although its bytes are intact.
  EXPECT_EQ(DCfindElement(c.r(), nullptr, 0xFFFCFFFC, 0), nullptr);
  ASSERT_EQ(DCframeCount(c.c), 1);
  DCvalue* v = DCframeValue(c.c, 1);
  EXPECT_EQ(v->kind, DC_KIND_PROCESSED);
  // The cast relies on the kind checked just above. With 8-bit OB data there are no words to
  // order, hence the separate value for plain bytes.
  EXPECT_EQ(static_cast<DCprocessedValue*>(v)->dataByteOrder, DC_BYTE_ORDER_BYTES);
}

// Values above the threshold stay in the file and remain readable after DCreadFile closed it.
TEST(DCread, LargeValuesStayInTheFile) {
  qnzvtest::TempDir dir;
  // Tests both sides of the limit: a value of exactly the threshold is held in memory, and one
  // byte more is left in the file.
  for (int64_t n : {DC_DEFERRED_THRESHOLD, DC_DEFERRED_THRESHOLD + 1}) {
    std::string value(static_cast<size_t>(n), '\0');
    // Neighbouring bytes differ by 7, and the pattern repeats only after 256 bytes, so a load from
    // a slightly wrong offset shows up in the comparison.
    for (int64_t i = 0; i < n; ++i) value[static_cast<size_t>(i)] = static_cast<char>(i * 7);
    std::string ds = ex(0x00091010, "OB", value) + ex(0x00100010, "PN", "A^B ");
    qnzvtest::writeFile(dir / "big.dcm", dctest::part10("1.2.840.10008.1.2.1", ds));
    Ctx c;
    ASSERT_EQ(dctest::readPath(c.c, dir / "big.dcm"), DC_OK);
    DCelement* e = DCfindElement(c.r(), nullptr, 0x00091010, 0);
    ASSERT_NE(e, nullptr);
    DCvalue* v = DCnextValue(e, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->length, n);
    EXPECT_STREQ(DCgetTopText(c.r(), 0x00100010), "A^B");
    if (n > DC_DEFERRED_THRESHOLD) {
      ASSERT_EQ(v->kind, DC_KIND_DEFERRED);
      // Until it is loaded, a deferred value has its length but no data, so its kind must be
      // checked before the pointer is used.
      EXPECT_EQ(v->data, nullptr);
      ASSERT_EQ(DCloadDeferredValues(e, nullptr), DC_OK);
      // The value is fetched again because the pointer taken before loading can't be relied on to
      // be the record that now holds the data.
      v = DCnextValue(e, nullptr);
      ASSERT_EQ(v->kind, DC_KIND_VALUE);
    } else {
      EXPECT_EQ(v->kind, DC_KIND_VALUE);
    }
    ASSERT_NE(v->data, nullptr);
    EXPECT_EQ(std::string(v->data, static_cast<size_t>(n)), value);
  }
}

namespace {

// An item tag, a 32-bit length and the bytes: 8 bytes of header for each fragment. The length is
// written as given, with no padding.
std::string fragment(const std::string& bytes) { return le16(0xFFFE) + le16(0xE000) + le32(static_cast<uint32_t>(bytes.size())) + bytes; }

// Only the start and end markers look like JPEG, which is enough for rules that search for
// markers. The result is n + 4 bytes long.
std::string jpegLike(char fill, size_t n) {
  std::string s = "\xFF\xD8";
  s += std::string(n, fill);
  s += "\xFF\xD9";
  return s;
}

std::string encapsulated(const std::string& syntax, int frames, const std::vector<uint32_t>& bot,
                         const std::vector<std::string>& frags) {
  std::string t;
  for (uint32_t o : bot) t += le32(o);
  // The first item is the offset table. With no offsets it becomes an item of length 0, since the
  // item has to be there even when the table is empty.
  std::string pixels = fragment(t);
  for (const auto& f : frags) pixels += fragment(f);
  pixels += dctest::seqEnd();
  // A one-digit count gets a space to make the length even; two digits are even already.
  std::string ds = ex(0x00280002, "US", le16(1)) + ex(0x00280008, "IS", std::to_string(frames) + (frames < 10 ? " " : "")) +
                   ex(0x00280010, "US", le16(4)) + ex(0x00280011, "US", le16(4)) + ex(0x00280100, "US", le16(8)) +
                   ex(0x7FE00010, "OB", pixels, 0xFFFFFFFF);
  return dctest::part10(syntax, ds);
}

std::vector<std::string> framesOf(DCcontext* c) {
  std::vector<std::string> out;
  for (int k = 1; k <= DCframeCount(c); ++k) {
    unsigned char* b = nullptr;
    int64_t n = 0;
    if (DCreadFrameBytes(c, k, &b, &n) != DC_OK) {
      // A failed frame leaves a placeholder, so later frames keep their position and a comparison
      // shows which one failed.
      out.push_back("<error>");
      continue;
    }
    out.emplace_back(reinterpret_cast<char*>(b), static_cast<size_t>(n));
    DCfree(b);
  }
  return out;
}

}  // namespace

// Fragments become frames: by the offset table, one per frame, by the end markers, or all in one.
TEST(DCread, EncapsulatedFramesFromFragments) {
  const std::string jpeg = "1.2.840.10008.1.2.4.50";
  std::string a = jpegLike('a', 6), b = jpegLike('b', 4), c1 = "\xFF\xD8" + std::string(4, 'c'), c2 = std::string(4, 'C') + "\xFF\xD9";
  // Offsets count from the first byte after the table's item. The second frame's is 8 + 6 + 8 + 6
  // = 28: two headers and two 6-byte fragments come before it. Without a table, two fragments for
  // two frames pair up, while three fragments for two frames are cut where an end marker closes a
  // frame.
  struct Case {
    const char* what;
    int frames;
    std::vector<uint32_t> bot;
    std::vector<std::string> frags;
    std::vector<std::string> want;
  } cases[] = {
      {"one per frame", 2, {}, {a, b}, {a, b}},
      {"end markers", 2, {}, {c1, c2, b}, {c1 + c2, b}},
      {"offset table", 2, {0, static_cast<uint32_t>(8 + c1.size() + 8 + c2.size())}, {c1, c2, b}, {c1 + c2, b}},
      {"single frame takes all", 1, {}, {c1, c2}, {c1 + c2}},
      {"empty fragment", 1, {}, {std::string(), a}, {a}},
  };
  for (const Case& k : cases) {
    Ctx c;
    ASSERT_EQ(dctest::readBytes(c.c, encapsulated(jpeg, k.frames, k.bot, k.frags)), DC_OK) << k.what;
    EXPECT_EQ(framesOf(c.c), k.want) << k.what;
  }
  // A bad offset table falls back to the other rules.
  Ctx c;
  // Offset 5 lies inside the first item's header, where no fragment starts; the right one would be
  // 28. The frames then come from the end markers.
  ASSERT_EQ(dctest::readBytes(c.c, encapsulated(jpeg, 2, {0, 5}, {c1, c2, b})), DC_OK);
  EXPECT_EQ(framesOf(c.c), (std::vector<std::string>{c1 + c2, b}));
}

TEST(DCread, EncapsulatedErrors) {
  {
    // No offset table item.
    Ctx c;
    // The value starts with an ordinary element where the offset table's item must be.
    std::string ds = ex(0x00280010, "US", le16(4)) + ex(0x7FE00010, "OB", ex(0x00100010, "PN", "AB"), 0xFFFFFFFF);
    EXPECT_EQ(dctest::readBytes(c.c, dctest::part10("1.2.840.10008.1.2.4.50", ds)), DC_ITEM_MISSING);
  }
  {
    // A fragment longer than the file.
    Ctx c;
    // The table is present but empty, so the length that fails is that of the first real fragment,
    // with 4 bytes behind it.
    std::string ds = ex(0x7FE00010, "OB", fragment("") + le16(0xFFFE) + le16(0xE000) + le32(0x7FFFFFF0) + "abcd", 0xFFFFFFFF);
    EXPECT_EQ(dctest::readBytes(c.c, dctest::part10("1.2.840.10008.1.2.4.50", ds)), DC_BAD_LENGTH);
  }
}

// Syntaxes without a decoder read, and refuse their frames.
TEST(DCread, FramesOfSyntaxesWithoutDecoder) {
  // One UID is JPEG 2000 and one is made up. For both, the fragments are still split into frames,
  // and only decoding fails.
  for (const char* uid : {"1.2.840.10008.1.2.4.90", "1.2.3.4.5.6"}) {
    Ctx c;
    ASSERT_EQ(dctest::readBytes(c.c, encapsulated(uid, 1, {}, {jpegLike('a', 4)})), DC_OK) << uid;
    ASSERT_EQ(DCframeCount(c.c), 1);
    unsigned char* b = nullptr;
    int64_t n = 0;
    EXPECT_EQ(DCreadFrame(c.c, 1, &b, &n, nullptr), DC_CODEC_ERROR) << uid;
    EXPECT_EQ(b, nullptr);
  }
}

// A frame made of several fragments reaches the decoder as one run of bytes, item headers left out.
TEST(DCread, DecoderSeesGatheredFragments) {
  // Static so that the lambda can use it without a capture, since a lambda that captures does not
  // convert to a plain function pointer.
  static std::string seen;
  DCcodecCallbacks t{};
  t.decodeJpegLossy = [](DCrecord*, BAstream* s, int32_t, int64_t count, int64_t offset) -> unsigned char* {
    seen.assign(static_cast<size_t>(count), '\0');
    // Offset and count must describe the joined frame within the stream given to the decoder. A
    // short read returns null, which would make the frame call fail.
    if (BAstreamSeek(s, offset, 0) != 0 || BAstreamRead(s, seen.data(), 1, seen.size()) != seen.size()) return nullptr;
    // The frame needs 4 * 4 * 1 = 16 bytes, and the buffer has one more. It passes to the caller,
    // which is why the callback does not free it.
    return static_cast<unsigned char*>(std::calloc(17, 1));
  };
  DCinstallCodecCallbacks(&t);
  std::string c1 = "\xFF\xD8" + std::string(5, 'c'), c2 = std::string(3, 'C') + "\xFF\xD9";
  Ctx c;
  ASSERT_EQ(dctest::readBytes(c.c, encapsulated("1.2.840.10008.1.2.4.50", 1, {}, {c1, c2})), DC_OK);
  unsigned char* b = nullptr;
  int64_t n = 0;
  EXPECT_EQ(DCreadFrame(c.c, 1, &b, &n, nullptr), DC_OK);
  EXPECT_EQ(n, 16);
  // 7 and 5 bytes arrive as 12 in a row. Item headers handed on as well would put 8 foreign bytes
  // in the middle.
  EXPECT_EQ(seen, c1 + c2);
  DCreleaseFrameBuffer(c.c, 1, b);
  // The installed table is shared beyond this context, so it is reset for the tests that run
  // later, after the frame has been released.
  DCresetCodecCallbacks();
}

TEST(DCread, NativeFramesSplitByFrameSize) {
  std::string pixels;
  // The bytes count from 0 to 23. A frame is 2 * 2 samples of 2 bytes, so the third one starts at
  // byte 16 and its content tells its position.
  for (int i = 0; i < 3 * 8; ++i) pixels += static_cast<char>(i);
  std::string ds = ex(0x00280008, "IS", "3 ") + ex(0x00280010, "US", le16(2)) + ex(0x00280011, "US", le16(2)) +
                   ex(0x00280100, "US", le16(16)) + ex(0x7FE00010, "OW", pixels);
  Ctx c;
  ASSERT_EQ(dctest::readBytes(c.c, dctest::part10("1.2.840.10008.1.2.1", ds)), DC_OK);
  ASSERT_EQ(DCframeCount(c.c), 3);
  unsigned char* b = nullptr;
  int64_t n = 0;
  uint32_t order = 0;
  ASSERT_EQ(DCreadFrame(c.c, 3, &b, &n, &order), DC_OK);
  EXPECT_EQ(n, 8);
  EXPECT_EQ(order, DC_BYTE_ORDER_LITTLE);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 8), pixels.substr(16));
  DCreleaseFrameBuffer(c.c, 3, b);
  // More frames announced than present: only whole frames.
  Ctx d;
  // Keeps everything from (0028,0010) on and puts a frame count of 9 in front. The 24 bytes divide
  // into 3 frames of 8, and that number wins over the announced one.
  std::string ds2 = ex(0x00280008, "IS", "9 ") + ds.substr(ds.find(std::string("\x28\x00\x10\x00", 4)));
  ASSERT_EQ(dctest::readBytes(d.c, dctest::part10("1.2.840.10008.1.2.1", ds2)), DC_OK);
  EXPECT_EQ(DCframeCount(d.c), 3);
}

TEST(DCread, DeflatedDataset) {
  std::string ds = ex(0x00080060, "CS", "MR") + ex(0x00100010, "PN", "Deflated^Patient ");
  std::vector<unsigned char> out(ds.size() + 64);
  z_stream z{};
  // Negative window bits give raw deflate data without the zlib header and checksum, the form that
  // the deflated transfer syntax uses.
  ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(ds.data());
  z.avail_in = static_cast<uInt>(ds.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // Finishing in a single call works only if all the output fits. The 64 spare bytes leave room
  // for short input that grows when packed.
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  std::string packed(reinterpret_cast<char*>(out.data()), z.total_out);
  deflateEnd(&z);
  Ctx c;
  ASSERT_EQ(dctest::readBytes(c.c, dctest::part10("1.2.840.10008.1.2.1.99", packed)), DC_OK);
  EXPECT_STREQ(DCgetText(c.r(), 0x00100010), "Deflated^Patient");
  EXPECT_STREQ(DCgetText(c.r(), 0x00080060), "MR");
  // Garbage instead of deflated data is refused.
  Ctx bad;
  // The first byte, 0xFF, selects block type 3, which deflate reserves, so inflating fails at the
  // very start.
  EXPECT_NE(dctest::readBytes(bad.c, dctest::part10("1.2.840.10008.1.2.1.99", std::string(40, '\xFF'))), DC_OK);
}

TEST(DCread, UnknownVrIsRefused) {
  Ctx c;
  std::string ds = ex(0x00080060, "CS", "MR") + ex(0x00100010, "zz", "AB");
  // The unknown letters end the read, because without a VR the reader can't tell how wide the
  // length field is. The element before it stays readable.
  EXPECT_EQ(dctest::readBytes(c.c, dctest::part10("1.2.840.10008.1.2.1", ds)), DC_BAD_VR);
  EXPECT_STREQ(DCgetText(c.r(), 0x00080060), "MR");
}

TEST(DCread, PreambleWriterRevision) {
  Ctx c;
  std::string file = dctest::part10("1.2.840.10008.1.2.1", ex(0x00080060, "CS", "MR"));
  std::string mark = "1.2.999.7.41.1.3.2.1.1.42";
  // Replaces as many characters as it writes, so the preamble keeps its 128 bytes and the prefix
  // its place. The last part of the mark, 42, is what selector 1 returns.
  file.replace(0, mark.size(), mark);
  ASSERT_EQ(dctest::readBytes(c.c, file), DC_OK);
  int rev = 0;
  DCgetContext(c.c, 1, &rev, 0);
  EXPECT_EQ(rev, 42);
}
