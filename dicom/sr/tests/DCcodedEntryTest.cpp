/*
 * Tests coded entries, the texts of a DICOM code: scheme designator, code value, meaning and
 * optional version. The early tests work in memory on comparison, validity and copying. The middle
 * ones write an entry as a sequence into a fresh context and read it back, directly or through a
 * file, and then feed incomplete input to the reader. The last two check the shared constant
 * tables, whose entries are compared with owned ones but must not change through them.
 */
#include "DCcodedEntry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "SrTestSupport.h"

using DCdata::CodedEntry;
using DCdata::CodedEntryDico;

namespace {

// Owns one context for the length of a test. A failed ASSERT returns from the test at once, so the
// release has to sit in the destructor rather than at the end of the test body.
struct Context {
  DCcontext* ctx = nullptr;
  Context() { DCnewContext(&ctx); }
  ~Context() { DCdeleteContext(&ctx); }
};

// Building a std::string from a null pointer is undefined, and the getters return null for an
// absent text. With this a missing text shows up as a readable mismatch.
std::string str(const char* s) { return s ? s : "<null>"; }

}  // namespace

// Entry b differs from a in meaning and version and still equals it, while a different code value
// or a missing designator breaks equality in both directions.
TEST(CodedEntry, EqualityComparesCodeAndSchemeOnly) {
  CodedEntry a("DCM", "113000", "Of Interest");
  CodedEntry b("DCM", "113000", "Something else", "01");
  CodedEntry otherCode("DCM", "113001", "Of Interest");
  CodedEntry noScheme(nullptr, "113000", "Of Interest");
  EXPECT_TRUE(a.equals(b));
  EXPECT_TRUE(b.equals(a));
  EXPECT_FALSE(a.equals(otherCode));
  EXPECT_FALSE(a.equals(noScheme));
  EXPECT_FALSE(noScheme.equals(a));
  // An entry without a designator does not even equal itself, so equals is not reflexive for
  // incomplete entries. Code that searches a list with it cannot find such an entry.
  EXPECT_FALSE(noScheme.equals(noScheme));
  // A constant and an owned copy of it are equal.
  EXPECT_TRUE(a.equals(DCdata::titleEntry(0)));
}

// Validity needs a designator and a code value that are both non-empty. The meaning may be null.
TEST(CodedEntry, Validity) {
  EXPECT_TRUE(CodedEntry("DCM", "1", nullptr).isValid());
  EXPECT_FALSE(CodedEntry("", "1", "m").isValid());
  EXPECT_FALSE(CodedEntry("DCM", "", "m").isValid());
  EXPECT_FALSE(CodedEntry().isValid());
}

TEST(CodedEntry, SettersCopyAndClear) {
  CodedEntry e;
  char buffer[16];
  std::strcpy(buffer, "ABC");
  e.setCodeValue(buffer);
  // Overwriting the caller's buffer after the call shows that the setter copied the text. A stored
  // pointer would now read XYZ.
  std::strcpy(buffer, "XYZ");
  EXPECT_STREQ(e.codeValue(), "ABC");
  e.setCodeValue(nullptr);
  EXPECT_EQ(e.codeValue(), nullptr);
  CodedEntry copy;
  // Entry 4 is a shared constant. The meaning is changed on the copy only, and the constant must
  // still read "For Teaching" two lines further down.
  copy.assignFrom(DCdata::titleEntry(4)).setCodeMeaning("changed");
  EXPECT_STREQ(copy.codeValue(), "113004");
  EXPECT_STREQ(DCdata::titleEntry(4).codeMeaning(), "For Teaching");
  copy.clear();
  EXPECT_EQ(copy.codingSchemeDesignator(), nullptr);
}

TEST(CodedEntry, WriteAndReadBackKeepsTheFourTexts) {
  Context c;
  CodedEntry with("99LOCAL", "X-1", "Local code", "2024");
  CodedEntry without("DCM", "121006", "Person");
  // The two entries go under different tags, so each sequence can be fetched on its own: the first
  // has a version, the second has none.
  ASSERT_EQ(with.writeSequence(c.ctx, 0x0040A043), DC_OK);
  ASSERT_EQ(without.writeSequence(c.ctx, 0x0040A168), DC_OK);

  DCelement* seq = srtest::child(c.ctx, 0x0040A043);
  ASSERT_NE(seq, nullptr);
  // The sequence is written with undefined length, so a reader finds its end by the delimiter.
  // That is why the last child of both the sequence and its item is checked.
  EXPECT_EQ(seq->length, DC_UNDEFINED_LENGTH);
  auto items = srtest::childrenWithTag(seq, DC_TAG_ITEM);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(srtest::lastChildTag(seq), DC_TAG_SEQUENCE_DELIMITER);
  EXPECT_EQ(srtest::lastChildTag(items[0]), DC_TAG_ITEM_DELIMITER);
  // Value, designator, meaning, then version.
  std::vector<uint32_t> order;
  for (DCrecord* r = static_cast<DCnode*>(items[0])->children.first; r; r = r->next)
    order.push_back(static_cast<DCelement*>(r)->tag);
  EXPECT_EQ(order, (std::vector<uint32_t>{0x00080100, 0x00080102, 0x00080104, 0x00080103, DC_TAG_ITEM_DELIMITER}));

  CodedEntry back;
  ASSERT_EQ(back.readSequence(seq), DC_OK);
  EXPECT_EQ(str(back.codeValue()), "X-1");
  EXPECT_EQ(str(back.codingSchemeDesignator()), "99LOCAL");
  EXPECT_EQ(str(back.codingSchemeVersion()), "2024");
  EXPECT_EQ(str(back.codeMeaning()), "Local code");

  CodedEntry back2;
  ASSERT_EQ(back2.readSequence(srtest::child(c.ctx, 0x0040A168)), DC_OK);
  // A version that was not written comes back as null, not as an empty text.
  EXPECT_EQ(back2.codingSchemeVersion(), nullptr);
  EXPECT_EQ(str(back2.codeMeaning()), "Person");
}

TEST(CodedEntry, RoundTripThroughAFile) {
  qnzvtest::TempDir dir;
  Context c;
  // SOP class and instance UID are set before the context is written as a Part 10 file, whose meta
  // header names both.
  DCaddText(c.ctx, 0x00080016, "1.2.840.10008.5.1.4.1.1.7");
  DCaddText(c.ctx, 0x00080018, "1.2.3.4");
  // DICOM values have even length. The designator and the code value have three characters each
  // and take a pad character in the file, while "Odd text" has eight and needs none.
  ASSERT_EQ(CodedEntry("DCM", "DCM", "Odd text").writeSequence(c.ctx, 0x0040A043), DC_OK);
  auto path = dir / "code.dcm";
  ASSERT_EQ(srtest::writePart10(c.ctx, path), DC_OK);
  int st = 0;
  DCcontext* back = srtest::readFile(path, &st);
  ASSERT_EQ(st, DC_OK);
  CodedEntry e;
  // The odd-length designator comes back without its padding.
  EXPECT_EQ(e.readSequence(srtest::child(back, 0x0040A043)), DC_OK);
  EXPECT_EQ(str(e.codingSchemeDesignator()), "DCM");
  EXPECT_EQ(str(e.codeMeaning()), "Odd text");
  EXPECT_TRUE(e.equals(CodedEntry("DCM", "DCM", nullptr)));
  // This context came from readFile and not from a Context object, so the test releases it itself.
  DCdeleteContext(&back);
}

// An entry without a designator is not a write error: the call returns DC_OK and leaves a sequence
// that holds its delimiter but no item.
TEST(CodedEntry, InvalidEntryWritesNoItem) {
  Context c;
  CodedEntry e("", "113000", "Of Interest");
  ASSERT_EQ(e.writeSequence(c.ctx, 0x0040A043), DC_OK);
  DCelement* seq = srtest::child(c.ctx, 0x0040A043);
  ASSERT_NE(seq, nullptr);
  EXPECT_TRUE(srtest::childrenWithTag(seq, DC_TAG_ITEM).empty());
  EXPECT_EQ(srtest::lastChildTag(seq), DC_TAG_SEQUENCE_DELIMITER);
  // A null target is reported even though this entry is invalid and would have written nothing.
  EXPECT_EQ(e.writeItem(nullptr), DC_BAD_RECORD);
  EXPECT_EQ(e.writeSequence(nullptr, 0x0040A043), DC_BAD_RECORD);
}

TEST(CodedEntry, ReadFailures) {
  Context c;
  // This function takes group and element apart; 0x0040 with 0xA043 is the tag 0x0040A043 used
  // elsewhere.
  DCelement* seq = DCnewElement(c.ctx, 0x0040, 0xA043);
  DCelement* item = DCnewItem(seq);
  DCaddText(item, 0x00080100, "113000");
  // The entry starts with three texts so that leftovers would show. After the failed read the old
  // designator and meaning must be gone, not mixed with the new code value.
  CodedEntry e("X", "Y", "Z");
  // Only a code value: 34, and the code value stays.
  EXPECT_EQ(e.readItem(item), DC_INVALID_ITEM);
  EXPECT_STREQ(e.codeValue(), "113000");
  EXPECT_EQ(e.codingSchemeDesignator(), nullptr);
  EXPECT_EQ(e.codeMeaning(), nullptr);

  DCelement* empty = DCnewElement(c.ctx, 0x0040, 0xA168);
  // A sequence without an item also clears the entry: the "113000" kept by the previous read is
  // gone afterwards.
  EXPECT_EQ(e.readSequence(empty), DC_INVALID_ITEM);
  EXPECT_EQ(e.codeValue(), nullptr);
  EXPECT_EQ(e.readSequence(nullptr), DC_BAD_RECORD);
  EXPECT_EQ(e.readItem(nullptr), DC_BAD_RECORD);
}

// Indexes outside the title table, such as -1, 11 and 1000, fall back to entry 0 instead of
// failing; 10 is the highest index here with its own title.
TEST(CodedEntry, TitleEntries) {
  struct Case { int index; const char* code; const char* meaning; };
  const Case cases[] = {
      {0, "113000", "Of Interest"},       {1, "113001", "Rejected for Quality Reasons"},
      {4, "113004", "For Teaching"},      {9, "113009", "For Research"},
      {10, "113010", "Quality Issue"},    {11, "113000", "Of Interest"},
      {-1, "113000", "Of Interest"},      {1000, "113000", "Of Interest"},
  };
  for (const Case& c : cases) {
    const auto& e = DCdata::titleEntry(c.index);
    EXPECT_STREQ(e.codeValue(), c.code) << c.index;
    EXPECT_STREQ(e.codingSchemeDesignator(), "DCM") << c.index;
    EXPECT_STREQ(e.codeMeaning(), c.meaning) << c.index;
    EXPECT_EQ(e.codingSchemeVersion(), nullptr);
  }
}

TEST(CodedEntry, AllConstantsArePresent) {
  const CodedEntryDico* all = DCdata::codedConstants();
  std::multiset<std::string> seen;
  int ln = 0, dcm = 0, iso = 0;
  for (int i = 0; i < DCdata::CODED_CONSTANT_COUNT; ++i) {
    // These two checks are ASSERTs because the lines below build strings from the texts, which
    // must not be null.
    ASSERT_TRUE(all[i].isValid()) << i;
    ASSERT_NE(all[i].codeMeaning(), nullptr) << i;
    std::string scheme = all[i].codingSchemeDesignator();
    // Each comparison adds 1 or 0 to its counter.
    ln += scheme == "LN";
    dcm += scheme == "DCM";
    iso += scheme == "ISO639_2";
    seen.insert(scheme + "/" + all[i].codeValue());
  }
  EXPECT_EQ(ln, 15);
  EXPECT_EQ(dcm, 52);
  EXPECT_EQ(iso, 2);
  // History and Request are there twice; every other code once.
  EXPECT_EQ(seen.count("DCM/121060"), 2u);
  EXPECT_EQ(seen.count("DCM/121062"), 2u);
  // 15 + 52 + 2 gives 69 entries. Two codes occur twice, so the set below holds 69 - 2 = 67. A new
  // constant changes these sums as well as its scheme's counter.
  EXPECT_EQ(seen.size(), 69u);
  std::set<std::string> distinct(seen.begin(), seen.end());
  EXPECT_EQ(distinct.size(), 67u);
  // Every code of the report heading, element, title and rejection groups.
  for (const char* code : {"121060", "121062", "121064", "121066", "121068", "121070", "121072", "121074",
                           "121076", "121078", "121065", "121069", "121071", "121073", "121075", "121077",
                           "113000", "113001", "113002", "113003", "113004", "113005", "113006", "113007",
                           "113008", "113009", "113010", "111207", "111208", "111209", "111210", "111211",
                           "111212", "111213", "111214", "111215", "111216", "111217", "111218", "111219",
                           "111220", "111221", "113026", "113011", "113012", "121005", "121006", "121008",
                           "121049", "121046"})
    EXPECT_EQ(distinct.count(std::string("DCM/") + code), 1u) << code;
  for (const char* code : {"18745-0", "11540-2", "11538-6", "11539-4", "18747-6", "18748-4", "11522-0",
                           "18760-9", "11541-0", "18755-9", "18756-7", "18757-5", "11525-3", "18758-3",
                           "11528-7"})
    EXPECT_EQ(distinct.count(std::string("LN/") + code), 1u) << code;
  EXPECT_EQ(distinct.count("ISO639_2/eng"), 1u);
  EXPECT_EQ(distinct.count("ISO639_2/fra"), 1u);
  // The named positions the key object writer uses.
  EXPECT_STREQ(DCdata::codedConstant(DCdata::CODE_KEY_OBJECT_DESCRIPTION).codeValue(), "113012");
  // The named positions are indexes into the constant table, so inserting an entry ahead of them
  // without adjusting them would make the writer use a wrong code.
  EXPECT_STREQ(DCdata::codedConstant(DCdata::CODE_OBSERVER_TYPE).codeValue(), "121005");
  EXPECT_STREQ(DCdata::codedConstant(DCdata::CODE_PERSON).codeValue(), "121006");
  EXPECT_STREQ(DCdata::codedConstant(DCdata::CODE_PERSON_OBSERVER_NAME).codeValue(), "121008");
  EXPECT_STREQ(DCdata::codedConstant(0).codeMeaning(), "Cardiac Catheteization Report");
}
