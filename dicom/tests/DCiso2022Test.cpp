// ISO 2022 Japanese texts: escape-aware search and split, decoding, encoding and the character set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DClib.h"

namespace {

std::vector<std::string> splitAll(const std::string& text) {
  std::vector<std::string> parts;
  const char* cursor = text.c_str();
  char* part = nullptr;
  while (DCsplitValueIso2022(&cursor, &part) == DC_OK) {
    parts.push_back(part);
    DCfree(part);
  }
  return parts;
}

std::string decode(const std::string& s, int codePage) {
  std::vector<char> out(s.size() + 1, 'Z');
  EXPECT_EQ(DCdecodeIso2022(s.c_str(), out.data(), codePage), 0);
  return out.data();
}

std::string encode(const std::string& s, int codePage) {
  char* p = DCencodeIso2022Alloc(s.c_str(), codePage);
  std::string r = p ? p : "<null>";
  DCfree(p);
  return r;
}

const std::string kEsc = "\x1b";

}  // namespace

TEST(DCiso2022, BackslashInsideATwoByteCharacterDoesNotSplit) {
  // ESC $ B, a JIS X 0208 character whose second byte is a backslash, ESC ( J, a backslash, "X".
  std::string text = kEsc + "$B" + "\x30\x5C" + kEsc + "(J" + "\\X";
  EXPECT_EQ(splitAll(text), (std::vector<std::string>{kEsc + "$B\x30\x5C" + kEsc + "(J", "X"}));
  const char* at = DCstrchrIso2022(text.c_str(), '\\', 0);
  EXPECT_EQ(at - text.c_str(), 8);
  // A plain split would have cut inside the character.
  EXPECT_EQ(splitAll("A\\B\\"), (std::vector<std::string>{"A", "B", ""}));
  EXPECT_EQ(DCstrchrIso2022("ABC", 'Q', 0), nullptr);
  EXPECT_EQ(DCstrchrIso2022("ABC", 'Q'), nullptr);
  EXPECT_EQ(DCstrchrIso2022("", '\\', 0), nullptr);
}

TEST(DCiso2022, LocalMultibyteCharactersBeforeAnyEscape) {
  // Shift-JIS: the second byte of a two-byte character (0x95 0x5C) is no backslash.
  std::string sjis = "\x95\x5C\\A";
  EXPECT_EQ(DCstrchrIso2022(sjis.c_str(), '\\', 932) - sjis.c_str(), 2);
  EXPECT_EQ(DCstrchrIso2022(sjis.c_str(), '\\', 1252) - sjis.c_str(), 1);
  // UTF-8 sequences step as one character; a lone high byte stands alone.
  std::string utf8 = "\xC3\xA9\\";
  EXPECT_EQ(DCstrchrIso2022(utf8.c_str(), '\\', 65001) - utf8.c_str(), 2);
  std::string lone = "\xDE\\";
  EXPECT_EQ(DCstrchrIso2022(lone.c_str(), '\\', 65001) - lone.c_str(), 1);
}

TEST(DCiso2022, ScansStopAtTheEndOfTheValue) {
  // A truncated escape and an odd byte in two-byte mode end the scan: nothing is found.
  for (std::string text : {std::string("AB") + kEsc + "$", kEsc + "$B\x30", kEsc + "$B\x30\x21\x30", std::string("\x95", 1)}) {
    EXPECT_EQ(DCstrchrIso2022(text.c_str(), '\\', 932), nullptr);
    EXPECT_EQ(DCstrchrIso2022(text.c_str(), text.size(), '\\', 932), text.c_str() + text.size());
    std::vector<std::string> parts = splitAll(text);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0], text);
    std::string d = decode(text, 932);
    EXPECT_LE(d.size(), text.size());
  }
  EXPECT_EQ(decode(std::string("AB") + kEsc + "$", 932), "AB");
  EXPECT_EQ(decode(kEsc + "$B\x30\x21\x30", 932), "\x88\x9F");
  // Over an explicit length the scan never looks past it.
  std::string text = "AB\\C";
  EXPECT_EQ(DCstrchrIso2022(text.c_str(), 2, '\\', 0), text.c_str() + 2);
}

TEST(DCiso2022, Decode) {
  std::string text = "Yamada^" + kEsc + "$B;3ED" + kEsc + "(B=" + kEsc + "(J\x5C";
  EXPECT_EQ(decode(text, 932), "Yamada^\x8E\x52\x93\x63=\x5C");
  // JIS X 0201 is only kept on code page 932.
  EXPECT_EQ(decode(text, 1252), "Yamada^??" "??" "=?");
  EXPECT_EQ(decode("", 932), "");
  // JIS X 0201 katakana after ESC ) I: copied on 932, '?' elsewhere; unknown modes keep ASCII only.
  std::string kana = kEsc + ")I\xB1" + "A";
  EXPECT_EQ(decode(kana, 932), "\xB1" "A");
  EXPECT_EQ(decode(kana, 0), "??");
  std::string unknown = kEsc + "-A\xE9" + "A";
  EXPECT_EQ(decode(unknown, 932), "?A");
  // High bytes before any escape are copied (mode 1).
  EXPECT_EQ(decode("\xD4\xCF", 0), "\xD4\xCF");
}

TEST(DCiso2022, EncodeBoundsItsTarget) {
  // One two-byte character: 3 + 2 + 3 bytes and the terminator.
  std::string one = "\x8E\x52";
  EXPECT_EQ(DCencodeIso2022Size(one.c_str(), 932), 9u);
  EXPECT_EQ(encode(one, 932), kEsc + "$B;3" + kEsc + "(J");
  char small[12];
  std::memset(small, 'Q', sizeof small);
  EXPECT_EQ(DCencodeIso2022(one.c_str(), small, 8, 932), -1);
  EXPECT_EQ(small[0], '\0');
  EXPECT_EQ(small[8], 'Q');  // nothing written past the size given
  EXPECT_EQ(DCencodeIso2022(one.c_str(), small, 9, 932), 0);
  EXPECT_EQ(std::string(small), kEsc + "$B;3" + kEsc + "(J");
  EXPECT_EQ(small[9], 'Q');

  // Runs: one escape per run, ESC ( J before a single byte after a run.
  std::string mixed = "A\x8E\x52\x93\x63" "B\x82\xA0";
  EXPECT_EQ(encode(mixed, 932), "A" + kEsc + "$B;3ED" + kEsc + "(JB" + kEsc + "$B$\"" + kEsc + "(J");
  EXPECT_EQ(DCencodeIso2022Size(mixed.c_str(), 932), encode(mixed, 932).size() + 1);
  // Alternating characters: the worst case is still computed exactly.
  std::string worst;
  for (int i = 0; i < 50; ++i) worst += "\x8E\x52" "a";
  EXPECT_EQ(DCencodeIso2022Size(worst.c_str(), 932), 50u * 9 + 1);
  EXPECT_EQ(encode(worst, 932).size(), 50u * 9);
  // Another code page copies the bytes.
  EXPECT_EQ(encode(one, 1252), one);
  // A lead byte at the very end is copied alone.
  EXPECT_EQ(encode("A\x8E", 932), "A\x8E");
  // Round trip through the decoder.
  EXPECT_EQ(decode(encode(mixed, 932), 932), mixed);
}

TEST(DCiso2022, CharacterSetMask) {
  EXPECT_EQ(DCcharacterSetMask("ASCII", 932), 0);
  EXPECT_EQ(DCcharacterSetMask((kEsc + "$B;3" + kEsc + "(B").c_str(), 932), 2);
  // The encoder's return to JIS X 0201 counts as that set.
  EXPECT_EQ(DCcharacterSetMask((kEsc + "$B;3" + kEsc + "(J").c_str(), 932), 3);
  EXPECT_EQ(DCcharacterSetMask((kEsc + ")I\x31").c_str(), 932), 1);
  EXPECT_EQ(DCcharacterSetMask("\xB1", 932), 1);
  EXPECT_EQ(DCcharacterSetMask("\xB1", 1252), 0);
  EXPECT_EQ(DCcharacterSetMask((std::string("\xB1") + kEsc + "$B;3").c_str(), 932), 3);
  EXPECT_EQ(DCcharacterSetMask(nullptr, 932), 0);
}

TEST(DCiso2022, SpecificCharacterSetReplacesTheElement) {
  DCcontext* c = nullptr;
  ASSERT_EQ(DCnewContext(&c), DC_OK);
  EXPECT_EQ(DCsetSpecificCharacterSet(c, 0, 932), DC_OK);
  EXPECT_EQ(DCfindElement(c, nullptr, 0x00080005, 0), nullptr);

  struct Case {
    int mask, codePage;
    std::vector<std::string> values;  // "<none>" for a value without text
  } cases[] = {
      {2, 932, {"", "ISO 2022 IR 87"}},
      {1, 932, {"ISO 2022 IR 13"}},
      {3, 932, {"ISO 2022 IR 13", "ISO 2022 IR 87"}},
      {2, 1252, {"<none>", "ISO 2022 IR 87"}},
      {3, 1252, {"<none>", "ISO 2022 IR 13", "ISO 2022 IR 87"}},
  };
  DCaddText(c, 0x00080005, "ISO_IR 100");
  for (const auto& k : cases) {
    ASSERT_EQ(DCsetSpecificCharacterSet(c, k.mask, k.codePage), DC_OK);
    int elements = 0;
    for (DCrecord* r = c->children.first; r; r = r->next)
      if (static_cast<DCelement*>(r)->tag == 0x00080005) ++elements;
    EXPECT_EQ(elements, 1);
    DCelement* e = DCfindElement(c, nullptr, 0x00080005, 0);
    std::vector<std::string> got;
    for (DCvalue* v = DCnextValue(e, nullptr); v; v = DCnextValue(e, v))
      got.push_back(v->data ? v->data : "<none>");
    EXPECT_EQ(got, k.values) << k.mask << " " << k.codePage;
  }
  EXPECT_EQ(DCsetSpecificCharacterSet(nullptr, 2, 932), DC_BAD_RECORD);
  DCdeleteContext(&c);
}
