// Record dates and times, names, image types, connection ids and UIDs.
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "ObjectsTestSupport.h"

namespace {

TEST(DateTest, FormatTable) {
  // Years 1950 to 2049 are written with two digits and the others with four, so 1949 gives
  // "31-DEC-1949" and 1950 gives "01-JAN-50". Day 0, month 13, year 10000 and year -1 are refused.
  struct Case { int d, m, y; const char* text; int result; } cases[] = {
      {31, 12, 1949, "31-DEC-1949", 0}, {1, 1, 1950, "01-JAN-50", 0},   {31, 12, 1999, "31-DEC-99", 0},
      {15, 6, 2049, "15-JUN-49", 0},    {1, 1, 2050, "01-JAN-2050", 0}, {1, 7, 2051, "01-JUL-2051", 0},
      {0, 5, 2000, "", -10200},         {32, 5, 2000, "", -10200},      {10, 0, 2000, "", -10200},
      {10, 13, 2000, "", -10200},       {1, 1, 10000, "", -10200},      {1, 1, -1, "", -10200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char out[16] = "";
    EXPECT_EQ(OBdateFormat(c.d, c.m, c.y, out), c.result);
    if (c.result == 0) {
      EXPECT_STREQ(out, c.text);
    }
  }
}

TEST(DateTest, ParseTable) {
  // A two-digit year from 50 up belongs to 19xx and one below 50 to 20xx, so "01-JAN-50" is 1950
  // and "31-DEC-49" is 2049. Two or four digits are accepted but not three or five. Month names
  // ignore case, a day may have one digit, and text left over after the year fails the parse.
  struct Case { const char* text; int result, d, m, y; } cases[] = {
      {"31-DEC-1949", 0, 31, 12, 1949}, {"01-JAN-50", 0, 1, 1, 1950}, {"31-DEC-49", 0, 31, 12, 2049},
      {"01-JAN-2050", 0, 1, 1, 2050},   {"5-feb-07", 0, 5, 2, 2007},  {"01-JAN-950", -10200, 0, 0, 0},
      {"32-JAN-2000", -10200, 0, 0, 0}, {"00-JAN-2000", -10200, 0, 0, 0}, {"01-XYZ-2000", -10200, 0, 0, 0},
      {"01-JAN-20000", -10200, 0, 0, 0}, {"01-JAN-2000x", -10200, 0, 0, 0}, {"01JAN2000", -10200, 0, 0, 0},
      {"", -10200, 0, 0, 0},            {"-JAN-2000", -10200, 0, 0, 0}, {"01-JA", -10200, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // -7 is a value no case expects, so a failing parse that wrote to its outputs would show.
    int d = -7, m = -7, y = -7;
    EXPECT_EQ(OBdateParse(c.text, &d, &m, &y), c.result);
    if (c.result == 0) {
      EXPECT_EQ(d, c.d);
      EXPECT_EQ(m, c.m);
      EXPECT_EQ(y, c.y);
    } else {
      EXPECT_EQ(d, -7) << "outputs untouched on failure";
    }
  }
  EXPECT_EQ(OBdateParse(nullptr, nullptr, nullptr, nullptr), -10200);
}

TEST(DateTest, FormatAndParseAgreeAndCompareByYearMonthDay) {
  // The years lie on both sides of the changes between two and four digits at 1950 and 2050, where
  // a mismatch between the two functions would turn up as a wrong century.
  for (int y : {1900, 1949, 1950, 1999, 2000, 2049, 2050, 2100}) {
    char out[16];
    ASSERT_EQ(OBdateFormat(28, 2, y, out), 0);
    int d, m, yy;
    ASSERT_EQ(OBdateParse(out, &d, &m, &yy), 0);
    EXPECT_EQ(yy, y) << out;
  }
  // Compared as plain text "31-DEC-1999" would come after "01-JAN-2000", so this holds only when
  // the dates are parsed first. For the same reason the short and long forms of one day compare
  // equal below, and text that is no date sorts before a real one.
  EXPECT_LT(DBdateCompare("31-DEC-1999", "01-JAN-2000"), 0);
  EXPECT_GT(DBdateCompare("02-JAN-2000", "01-JAN-2000"), 0);
  EXPECT_EQ(DBdateCompare("01-JAN-00", "01-JAN-2000"), 0);
  EXPECT_LT(DBdateCompare("not a date", "01-JAN-1900"), 0);
}

TEST(DateTest, TimeParse) {
  // Starting at -1 shows that a time without seconds sets them to 0 rather than leaving them
  // alone. A fraction is accepted and dropped, so "23:59:59.123456" gives 59.
  int h = -1, m = -1, s = -1;
  EXPECT_EQ(OBtimeParse("14:05", &h, &m, &s), 0);
  EXPECT_EQ(h, 14);
  EXPECT_EQ(m, 5);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(OBtimeParse("23:59:59.123456", &h, &m, &s), 0);
  EXPECT_EQ(s, 59);
  for (const char* bad : {"24:00", "12:60", "12:00:60", "12", "12:", "ab:cd", "12:00x", ""})
    EXPECT_EQ(OBtimeParse(bad, &h, &m, &s), -10200) << bad;
}

class NameTest : public RecordTest {};

TEST_F(NameTest, SplitsByTheFormatWithMissingComponents) {
  const char* fmt = "%FAM^%FIR^%MID^%PRE^%SUF";
  // "^" separates components and "=" separates groups. Each field collects its component from all
  // groups, joined again by "=", so "Doe^John=Doe" gives the family name "Doe=Doe", while the
  // first name stays "John" because the second group has none. Missing components become empty
  // strings and a trailing space is dropped.
  struct Case { const char* full; const char* fam; const char* fir; const char* mid; const char* pre; const char* suf; } cases[] = {
      {"Doe^John", "Doe", "John", "", "", ""},
      {"Doe^John^Q^Dr^Jr", "Doe", "John", "Q", "Dr", "Jr"},
      {"Doe", "Doe", "", "", "", ""},
      {"^John", "", "John", "", "", ""},
      {"Doe^^^Dr", "Doe", "", "", "Dr", ""},
      {"", "", "", "", "", ""},
      {"Doe^John ", "Doe", "John", "", "", ""},
      {"Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B", "Yamada=\x1b$B;3ED\x1b(B", "Tarou=\x1b$BB@O:\x1b(B", "", "", ""},
      {"Doe^John=Doe", "Doe=Doe", "John", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.full);
    _patientOB* p = DBcreatePatient();
    ASSERT_EQ(OBpatientFullNameSet(p, c.full, fmt), 0);
    EXPECT_STREQ(p->familyName, c.fam);
    EXPECT_STREQ(p->firstName, c.fir);
    EXPECT_STREQ(p->middleName, c.mid);
    EXPECT_STREQ(p->prefixName, c.pre);
    EXPECT_STREQ(p->suffixName, c.suf);
    OBobjectFree(p);
  }
}

TEST_F(NameTest, BuildsTheFullNameGroupByGroup) {
  _patientOB* p = DBcreatePatient();
  OBpatientVaSet(p, 0xA001, "Doe", 0xA002, "John", 0);
  char* out = nullptr;
  // The caller owns the returned text and releases it with free. The separators of the format are
  // kept for empty components, which is why two names give "Doe^John^^^".
  ASSERT_EQ(OBpatientFullNameGet(p, &out, "%FAM^%FIR^%MID^%PRE^%SUF"), 0);
  EXPECT_STREQ(out, "Doe^John^^^");
  free(out);
  ASSERT_EQ(OBpatientFullNameGet(p, &out, "%FIR %FAM"), 0);
  EXPECT_STREQ(out, "John Doe");
  free(out);
  OBpatientVaSet(p, 0xA001, "Doe=Do", 0);
  ASSERT_EQ(OBpatientFullNameGet(p, &out, "%FAM^%FIR^%MID^%PRE^%SUF"), 0);
  // The format is applied once for each group. The second one has just the family name "Do", so
  // its other four components are empty but keep their separators.
  EXPECT_STREQ(out, "Doe^John^^^=Do^^^^");
  free(out);
  // A name split and built again comes back.
  ASSERT_EQ(OBpatientFullNameSet(p, "Roe^Jane^^Ms", "%FAM^%FIR^%MID^%PRE^%SUF"), 0);
  ASSERT_EQ(OBpatientFullNameGet(p, &out, "%FAM^%FIR^%MID^%PRE"), 0);
  EXPECT_STREQ(out, "Roe^Jane^^Ms");
  free(out);
  EXPECT_EQ(OBpatientFullNameSet(p, "x", "%BAD"), -10200);
  EXPECT_EQ(OBpatientFullNameGet(p, &out, nullptr), -10200);
  _studyOB* s = DBcreateStudy();
  EXPECT_EQ(OBpatientFullNameSet(s, "x", "%FAM"), -10200);
  OBobjectFree(s);
  // An over-long name is cut to the field.
  std::string big(600, 'N');
  ASSERT_EQ(OBpatientFullNameSet(p, big.c_str(), "%FAM^%FIR"), 0);
  EXPECT_EQ(strlen(p->familyName), sizeof p->familyName - 1);
  OBobjectFree(p);
}

class ImageTypeTest : public RecordTest {};

TEST_F(ImageTypeTest, CodesOfTheFirstFourValues) {
  _imageOB* image = DBcreateImage();
  const char* values[] = {"ORIGINAL", "PRIMARY", "RECON GATED TOMO", "EMISSION", "X", "Y", "Z", "W", "EXTRA"};
  // Nine values are passed and eight are stored; the surplus one is dropped without an error.
  ASSERT_EQ(OBimageSetImageType(image, values, 9), 0);
  EXPECT_EQ(image->imageTypeCount, 8);
  int a = -1, b = -1, c = -1, d = -1;
  ASSERT_EQ(OBimageGetImageTypePixel(image, &a, &b, &c, &d), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(c, 27);
  EXPECT_EQ(d, 13);
  const char* two[] = {"DERIVED", "SECONDARY"};
  ASSERT_EQ(OBimageSetImageType(image, two, 2), 0);
  ASSERT_EQ(OBimageGetImageTypePixel(image, &a, &b, &c, &d), 0);
  // With two values set, the third and fourth codes become 0. Codes left from the longer list
  // before would show here as 27 and 13.
  EXPECT_EQ(c, 0);
  EXPECT_EQ(d, 0);
  struct { const char* t; int code; } codes[] = {{"STATIC", 20}, {"DYNAMIC", 21}, {"GATED", 22}, {"WHOLE BODY", 23},
                                                 {"TOMO", 24}, {"GATED TOMO", 25}, {"RECON TOMO", 26},
                                                 {"RECON GATED TOMO", 27}, {"", 0}, {"SOMETHING", 99}};
  // An empty value gives 0 and an unknown one 99, so a missing value can be told from one that is
  // not in the table.
  for (const auto& x : codes) EXPECT_EQ(OBimageTypeCode(x.t), x.code) << x.t;
  EXPECT_EQ(OBimageIsTagged(image), 0);
  image->tagged = 1;
  EXPECT_EQ(OBimageIsTagged(image), 1);
  EXPECT_EQ(OBimageSetImageType(nullptr, two, 2), -10200);
  _textOB* text = DBcreateText();
  EXPECT_EQ(OBimageGetImageTypePixel(text, &a, &b, &c, &d), -10200);
  EXPECT_EQ(OBimageIsTagged(text), 0);
  EXPECT_EQ(OBtextIsSR(text), 0);
  text->kind = OB_TEXT_SR;
  EXPECT_EQ(OBtextIsSR(text), 1);
  EXPECT_EQ(OBtextIsSound(text), 0);
  text->kind = OB_TEXT_SOUND;
  EXPECT_EQ(OBtextIsSound(text), 1);
  OBobjectFree(text);
  OBobjectFree(image);
}

TEST(ConnectionTest, DicomDirIdsCountDownAndRunOut) {
  // The id counters are shared by the process, so they are reset here and again at the end to keep
  // this test and the others independent.
  DBresetConnectionIds();
  uint16_t id = 0;
  ASSERT_EQ(DBallocConnectionId(2, &id), 0);
  EXPECT_EQ(id, 0xFBFF);
  ASSERT_EQ(DBallocConnectionId(2, &id), 0);
  EXPECT_EQ(id, 0xFBFE);
  // Two ids are already taken, so 1022 more use up the block of 1024: 0xFBFF less 1023 is 0xF800.
  for (int i = 2; i < 1024; ++i) ASSERT_EQ(DBallocConnectionId(2, &id), 0);
  EXPECT_EQ(id, 0xF800);
  id = 1234;
  EXPECT_EQ(DBallocConnectionId(2, &id), -10002);
  EXPECT_EQ(id, 1234) << "untouched when the block is used up";
  EXPECT_EQ(DBallocConnectionId(9, &id), -10002);
  DBresetConnectionIds();
}

TEST(ConnectionTest, KindsOfIdsAndTheCurrentConnectionPerThread) {
  EXPECT_EQ(DBconnectionKind(0xFBFF), 2);
  // As a 16-bit value -1025 is 0xFBFF, the form an id takes after being held in a signed 16-bit
  // field.
  EXPECT_EQ(DBconnectionKind(-1025), 2) << "a sign-extended id";
  EXPECT_EQ(DBconnectionKind(0xF800), 2);
  EXPECT_EQ(DBconnectionKind(0xF7FF), 3);
  EXPECT_EQ(DBconnectionKind(0x0001), 0);
  EXPECT_EQ(DBconnectionKind(0), -1);
  EXPECT_EQ(DBconnectionKind(0xA000), -1);
  for (int kind = 0; kind < 8; ++kind) {
    uint16_t id = 0;
    ASSERT_EQ(DBallocConnectionId(kind, &id), 0);
    EXPECT_EQ(DBconnectionKind(id), kind);
  }
  DBresetConnectionIds();
  int16_t before = DBsetCurrentConnection(0xFBFF);
  EXPECT_EQ(DBcurrentConnection(), static_cast<int16_t>(0xFBFF));
  int16_t seenInThread = 1;
  // A new thread starts with connection 0 and does not inherit the caller's. The join comes before
  // the check, so the value has been written when it is read.
  std::thread([&] { seenInThread = DBcurrentConnection(); }).join();
  EXPECT_EQ(seenInThread, 0);
  _seriesOB* s = DBallocSeries();
  EXPECT_EQ(s->header.connectionId, static_cast<int16_t>(0xFBFF));
  EXPECT_EQ(s->header.refCount, 1);
  OBobjectFree(s);
  // Setting returns the connection that was current until then, which lets a caller put the old
  // one back as done here.
  EXPECT_EQ(DBsetCurrentConnection(before), static_cast<int16_t>(0xFBFF));
}

TEST(UidTest, FreshDicomUids) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string uid = DBcreateUID();
    // DICOM limits a UID to 64 characters made of digits and dots.
    EXPECT_LE(uid.size(), 64u);
    EXPECT_EQ(uid.find_first_not_of("0123456789."), std::string::npos);
    EXPECT_TRUE(seen.insert(uid).second);
  }
}

TEST(ReuseTest, FlagIsPerThread) {
  OBsetReuseConnection(1);
  int other = -1;
  std::thread([&] { other = OBgetReuseConnection(); }).join();
  EXPECT_EQ(other, 0);
  EXPECT_EQ(OBgetReuseConnection(), 1);
  // The flag lasts as long as the thread, and later tests may run on this one, so it is cleared.
  OBsetReuseConnection(0);
}

}  // namespace
