// Dataset dumps: the line format, value texts, names and nesting.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DClib.h"
#include "tools/testing/QnzvTest.h"

namespace {

// Builds datasets in memory, dumps them and compares the emitted text with lines composed by hand.
// dump() passes collect() and a vector as the untyped argument to DCdumpTree, so the lines land in
// that vector in the order they are emitted. line() composes the expected first line of an
// element; further values of the same element are expected as bare text after 23 spaces. The
// collected strings are copies, so they do not depend on the emitter's buffer.
int collect(const char* line, void* arg) {
  static_cast<std::vector<std::string>*>(arg)->push_back(line);
  return DC_OK;
}

std::vector<std::string> dump(DCrecord* r, int level = 0) {
  std::vector<std::string> lines;
  EXPECT_EQ(DCdumpTree(r, level, collect, &lines), DC_OK);
  return lines;
}

// The first line of an element: prefix, value, padding to column 70, "//" and the name.
std::string line(const std::string& indent, const char* tagVr, const std::string& value, const char* name) {
  std::string s = indent + tagVr + "  " + value;
  // A short value such as Rows 512 takes 24 characters and gets 46 spaces. Once the text reaches
  // column 70 there is nothing left to pad, and four spaces keep the name apart from the value.
  s += s.size() < 70 ? std::string(70 - s.size(), ' ') : std::string(4, ' ');
  return s + "//" + name;
}

}  // namespace

TEST(DCdump, LineFormatOfABuiltDataset) {
  DCcontext* c = nullptr;
  ASSERT_EQ(DCnewContext(&c), DC_OK);
  DCaddText(c, 0x00080008, "ORIGINAL");
  // Adding to a tag that already exists appends a value instead of a second element, hence the
  // continuation line expected for PRIMARY.
  DCaddText(c, 0x00080008, "PRIMARY");
  DCelement* cls = DCnewElement(c, 0x0008, 0x0016);
  DCelementAddText(cls, "1.2.840.10008.5.1.4.1.1.2");
  // Elements built in memory keep length 0, as the other expected lines show. Setting 26 (25
  // characters and one pad byte) proves that the bracket prints the length field, not the size of
  // the text.
  cls->length = 26;
  DCelement* seq = DCnewElement(c, 0x0008, 0x1140);
  DCelement* item = DCnewItem(seq);
  DCaddText(item, 0x00081150, "1.2.840.10008.5.1.4.1.1.4");
  // Delimiters are children of what they close: this one is expected at the item's content level,
  // four spaces in, and the sequence's own at two.
  DCnewItemDelimiter(item);
  DCnewSequenceDelimiter(seq);
  // An AT value packs two 16-bit halves into one integer and has to print as a tag, not as
  // 1048592.
  DCaddInt(c, 0x00209165, static_cast<int32_t>(0x00100010));  // AT
  unsigned char bytes[4] = {1, 2, 3, 4};
  DCaddBytes(c, 0x00291010, bytes, 4);
  DCelement* ob = DCnewElement(c, 0x0042, 0x0011);
  DCelementAddBytes(ob, bytes, 4);
  DCnewElement(c, 0x0010, 0x0020);  // no value
  DCaddInt(c, 0x00280010, 512);
  // Above the signed 32-bit maximum of 2147483647; printed as a signed number it would come out as
  // -294967296.
  uint32_t big = 4000000000u;
  DCaddUL(c, 0x00081161, &big, 1);
  DCaddDouble(c, 0x00181050, 0.25);
  DCelement* pixels = DCnewElement(c, 0x7FE0, 0x0010);
  // Processed values hold no bytes to show, yet each one still gets its own line.
  DCnewProcessedValue(pixels);
  DCnewProcessedValue(pixels);

  std::vector<std::string> lines = dump(c);
  // The lines follow the order of insertion, not of tags: 0010 0020 comes after 0042 0011.
  std::vector<std::string> want = {
      line("", "0008 0008 [CS,   0]", "ORIGINAL", "Image Type"),
      std::string(23, ' ') + "PRIMARY",
      line("", "0008 0016 [UI,  26]", "1.2.840.10008.5.1.4.1.1.2 <CT Image Storage>", "SOP Class UID"),
      line("", "0008 1140 [SQ,4294967295]", "", "Referenced Image Sequence"),
      line("  ", "fffe e000 [FLAG,4294967295]", "", "Item"),
      line("    ", "0008 1150 [UI,   0]", "1.2.840.10008.5.1.4.1.1.4 <MR Image Storage>", "Referenced SOP Class UID"),
      line("    ", "fffe e00d [FLAG,   0]", "", "Item Delimitation Item"),
      line("  ", "fffe e0dd [FLAG,   0]", "", "Sequence Delimitation Item"),
      line("", "0020 9165 [AT,   0]", "(0010,0010)", "Dimension Index Pointer"),
      line("", "0029 1010 [UN,   0]", "Can not be displayed.", "Unknown Tag."),
      line("", "0042 0011 [OB,   0]", "Binary data (buffered)", "Encapsulated Document"),
      line("", "0010 0020 [LO,   0]", "", "Patient ID"),
      line("", "0028 0010 [US,   0]", "512", "Rows"),
      line("", "0008 1161 [UL,   0]", "4000000000", "Simple Frame List"),
      line("", "0018 1050 [DS,   0]", "0.25", "Spatial Resolution"),
      line("", "7fe0 0010 [OW,   0]", "Binary data (processed)", "Pixel Data"),
      std::string(23, ' ') + "Binary data (processed)",
  };
  EXPECT_EQ(lines, want);

  // Printing to a file gives the same lines with newlines, and a level indents every line.
  qnzvtest::TempDir dir;
  FILE* f = std::fopen((dir / "dump.txt").c_str(), "w");
  ASSERT_TRUE(f);
  EXPECT_EQ(DCdump(c, f), DC_OK);
  // Closing flushes the buffered output, so the file is complete before it is read back.
  std::fclose(f);
  std::string joined;
  for (const auto& l : want) joined += l + "\n";
  EXPECT_EQ(qnzvtest::readFile(dir / "dump.txt"), joined);
  std::vector<std::string> indented = dump(c, 4);
  EXPECT_EQ(indented[0].substr(0, 14), "    0008 0008 ");
  // The level counts in spaces and also shifts continuation lines: 4 + 23 = 27.
  EXPECT_EQ(indented[1], std::string(27, ' ') + "PRIMARY");
  EXPECT_EQ(DCdump(nullptr, stdout), DC_BAD_RECORD);
  DCdeleteContext(&c);
}

TEST(DCdump, ValueTexts) {
  DCcontext* c = nullptr;
  ASSERT_EQ(DCnewContext(&c), DC_OK);
  DCelement* un = DCnewElement(c, 0x0029, 0x1011);
  DCvalue* v = DCnewValue(un);
  DCvalueSetRaw(v, "TEXT ok", 7, DC_VALUE_RAW);
  char* t = DCvalueDisplayText(un, v);
  EXPECT_STREQ(t, "TEXT ok");
  // The display text belongs to the caller and must be released before t is reused.
  DCfree(t);
  // A value without content has a text of its own, unlike an element with no value at all, which
  // dumps as a blank.
  DCvalue* empty = DCnewValue(DCnewElement(c, 0x0010, 0x0010));
  t = DCvalueDisplayText(static_cast<DCelement*>(empty->parent), empty);
  EXPECT_STREQ(t, "Value is empty");
  DCfree(t);

  // Command field names.
  DCaddInt(c, 0x00000100, 0x8030);
  DCaddInt(c, 0x00000100, 0x4444);
  std::vector<std::string> lines = dump(c);
  // One line each for the two elements above, then two for the command field, whose values share
  // one element.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[2].find("32816 <C-ECHO-RP>"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], std::string(23, ' ') + "17476");
  EXPECT_STREQ(DCcommandName(0x0FFF), "C-CANCEL-QR-RQ");
  EXPECT_EQ(DCcommandName(0x0002), nullptr);
  DCdeleteContext(&c);
}

TEST(DCdump, LongValuesAreCutWithAMark) {
  DCcontext* c = nullptr;
  ASSERT_EQ(DCnewContext(&c), DC_OK);
  std::string longText(5000, 'x');
  DCaddText(c, 0x00204000, longText.c_str());
  DCaddText(c, 0x00204000, longText.c_str());
  // The indent of 10 counts towards DC_DUMP_LINE_MAX, so the value has to give way to it.
  std::vector<std::string> lines = dump(c, 10);
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& l : lines) EXPECT_LE(l.size(), static_cast<size_t>(DC_DUMP_LINE_MAX));
  // The value is cut early enough to leave room for the four spaces and the name; a continuation
  // line has no name and ends with the mark itself.
  EXPECT_NE(lines[0].find("xxx...    //Image Comments"), std::string::npos);
  EXPECT_EQ(lines[1].substr(lines[1].size() - 6), "xxx...");
  // An emitter's failure stops the dump with its status.
  auto fail = [](const char*, void*) -> int { return DC_WRITE_ERROR; };
  EXPECT_EQ(DCdumpTree(c, 0, fail, nullptr), DC_WRITE_ERROR);
  DCdeleteContext(&c);
}
