// Helpers: file-id prefixes, photometric codes, syntax tests and byte swapping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BAstream.h"
#include "DClib.h"
#include "tools/testing/QnzvTest.h"

// Each suffix is put behind the root of the storage class UIDs. The suffix has to match as a
// whole: "2" gives "CT", but "2.1" and "12" give an empty prefix.
TEST(DCsyntax, SopClassPrefix) {
  struct Case {
    const char* suffix;
    const char* prefix;
  } cases[] = {
      {"1", "CR"}, {"2", "CT"}, {"3", "US"}, {"3.1", "US"}, {"6", "US"}, {"6.1", "US"}, {"4", "MR"},
      {"5", "NM"}, {"20", "NM"}, {"7", "SC"}, {"8", "ST"}, {"9", "ST"}, {"10", "ST"}, {"11", "ST"},
      {"12.1", "XA"}, {"12.3", "XA"}, {"12.2", "RF"}, {"128", "PT"}, {"2.1", ""}, {"7.1", ""}, {"12", ""},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(DCsopClassPrefix((std::string("1.2.840.10008.5.1.4.1.1.") + c.suffix).c_str()), c.prefix) << c.suffix;
  // A trailing blank is not trimmed, so this UID counts as unknown; an unknown UID and a null one
  // both give an empty text, not a null pointer.
  EXPECT_STREQ(DCsopClassPrefix("1.2.840.10008.5.1.4.1.1.2 "), "");
  EXPECT_STREQ(DCsopClassPrefix(nullptr), "");
}

// The match is exact and case matters: "monochrome2" gives 0, the code shared by unknown, empty
// and null texts. PALETTE COLOR is accepted with a blank or an underscore.
TEST(DCsyntax, PhotometricCodes) {
  struct Case {
    const char* text;
    int code;
  } cases[] = {
      {"MONOCHROME1", 1}, {"MONOCHROME2", 2}, {"PALETTE COLOR", 3}, {"PALETTE_COLOR", 3}, {"RGB", 4},
      {"HSV", 5}, {"ARGB", 6}, {"CMYK", 7}, {"YBR_FULL", 8}, {"YBR_FULL_422", 9}, {"YBR_PARTIAL_422", 10},
      {"monochrome2", 0}, {"YBR_ICT", 0}, {"", 0}, {nullptr, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DCphotometricCode(c.text), c.code) << (c.text ? c.text : "null");
}

// The order is 1234 for little and 4321 for big endian. A null UID gets the same answers as
// explicit VR little endian, 1.2.840.10008.1.2.1.
TEST(DCsyntax, SyntaxTests) {
  struct Case {
    const char* uid;
    int order, explicitVr, encapsulated, lossy;
  } cases[] = {
      {"1.2.840.10008.1.2", 1234, 0, 0, 0},
      {"1.2.840.10008.1.2.1", 1234, 1, 0, 0},
      {"1.2.840.10008.1.2.2", 4321, 1, 0, 0},
      {"1.2.840.10008.1.2.5", 1234, 1, 1, 0},
      {"1.2.840.10008.1.2.4.50", 1234, 1, 1, 1},
      {"1.2.840.10008.1.2.4.70", 1234, 1, 1, 0},
      {"1.2.840.10008.1.2.4.80", 1234, 1, 1, 0},
      {"1.2.840.10008.1.2.4.90", 1234, 1, 1, 1},
      {nullptr, 1234, 1, 0, 0},
  };
  for (const auto& c : cases) {
    const char* name = c.uid ? c.uid : "null";
    EXPECT_EQ(DCbyteOrderOfSyntax(c.uid), c.order) << name;
    EXPECT_EQ(DCisExplicitVrSyntax(c.uid), c.explicitVr) << name;
    EXPECT_EQ(DCisEncapsulatedSyntax(c.uid), c.encapsulated) << name;
    EXPECT_EQ(DCisLossySyntax(c.uid), c.lossy) << name;
  }
}

TEST(DCsyntax, ByteSwapping) {
  unsigned char w[4] = {1, 2, 3, 4};
  DCswap32(w);
  EXPECT_EQ(std::memcmp(w, "\x04\x03\x02\x01", 4), 0);
  unsigned char q[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  DCswap64(q);
  EXPECT_EQ(std::memcmp(q, "\x08\x07\x06\x05\x04\x03\x02\x01", 8), 0);
  // An odd length: two pairs are swapped and the fifth byte stays where it is.
  unsigned char p[5] = {1, 2, 3, 4, 5};
  DCswapPairs(p, 5);
  EXPECT_EQ(std::memcmp(p, "\x02\x01\x04\x03\x05", 5), 0);
  // Seven bytes hold one whole group of four; the three left over keep their order.
  unsigned char r[7] = {1, 2, 3, 4, 5, 6, 7};
  DCswapQuads(r, 7);
  EXPECT_EQ(std::memcmp(r, "\x04\x03\x02\x01\x05\x06\x07", 7), 0);
  // Null buffers must be accepted even with a length above 0; the test passes when both calls
  // return.
  DCswapPairs(nullptr, 4);
  DCswapQuads(nullptr, 4);
}

TEST(DCsyntax, TextsAndStreams) {
  // An array and not a literal, because the function takes writable text.
  char text[] = "AB  ";
  EXPECT_STREQ(DCtrimRight(text), "AB");
  char blanks[] = "   ";
  EXPECT_STREQ(DCtrimRight(blanks), "");
  EXPECT_EQ(DCtrimRight(nullptr), nullptr);

  // The flag says that the text is owned. The call must reset the flag and the pointer together,
  // so that neither points to freed memory afterwards.
  int32_t flag = 1;
  char* owned = static_cast<char*>(std::malloc(4));
  DCfreeFlaggedText(&flag, &owned);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(owned, nullptr);

  qnzvtest::TempDir dir;
  qnzvtest::writeFile(dir / "f.bin", std::string(300, 'a'));
  BAstream* s = BAstreamOpenFile((dir / "f.bin").c_str(), "rb");
  ASSERT_TRUE(s);
  // Moved away from the start to show that asking for the size leaves the position unchanged.
  BAstreamSeek(s, 17, 0);
  EXPECT_EQ(DCstreamSize(s), 300);
  EXPECT_EQ(BAstreamTell(s), 17);
  BAstreamRelease(s);
  EXPECT_EQ(DCstreamSize(nullptr), 0);

  // Values beyond the 32-bit range are held at its ends, and the fraction is cut toward zero: -2.9
  // gives -2, where rounding would give -3.
  EXPECT_EQ(DCdoubleToInt32(1e300), 2147483647);
  // Written as a subtraction because 2147483648 doesn't fit an int, so negating it would give a
  // wider type.
  EXPECT_EQ(DCdoubleToInt32(-1e300), -2147483647 - 1);
  EXPECT_EQ(DCdoubleToInt32(-2.9), -2);
  // 0.0 / 0.0 is not a number; converting that with a plain cast is undefined in C++, so the
  // function has to catch it.
  EXPECT_EQ(DCdoubleToInt32(0.0 / 0.0), 0);
}
