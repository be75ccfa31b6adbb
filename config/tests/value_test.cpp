/*
 * Checks the Value type on its own, without a registry or files: which conversions succeed, what
 * they yield, and that a failed one leaves the caller's variable or the value itself as it was.
 */
#include <gtest/gtest.h>

#include "QnUIconfig.h"

using QnUIconfig::Value;

TEST(ConfigValue, TypesAndConversions) {
  Value unset;
  EXPECT_EQ(unset.GetType(), Value::Unset);
  uint32_t d = 99;
  std::string s = "keep";
  EXPECT_FALSE(unset.GetDword(d));
  EXPECT_FALSE(unset.GetString(s));
  EXPECT_EQ(d, 99u);
  EXPECT_EQ(s, "keep");

  // Text is trimmed, may be negative or hexadecimal, and must be a number to its end: "-1" wraps
  // to 0xFFFFFFFF, 4294967296 is one too large, and "12abc" fails. A list answers with its first
  // entry, and three bytes are too few for a dword.
  struct DwordCase {
    Value v;
    bool ok;
    uint32_t expect;
  } dwords[] = {
      {Value::FromDword(7), true, 7},
      {Value::FromString(" 42 "), true, 42},
      {Value::FromString("-1"), true, 0xFFFFFFFFu},
      {Value::FromString("0x1f"), true, 31},
      {Value::FromString("4294967295"), true, 0xFFFFFFFFu},
      {Value::FromString("4294967296"), false, 0},
      {Value::FromString("12abc"), false, 0},
      {Value::FromString(""), false, 0},
      {Value::FromMultiString({"5", "6"}), true, 5},
      {Value::FromBinary({1, 0, 0, 0}), true, 1},
      {Value::FromBinary({1, 0, 0}), false, 0},
  };
  for (const auto& c : dwords) {
    uint32_t out = 0;
    EXPECT_EQ(c.v.GetDword(out), c.ok) << c.v.GetString();
    // For failing cases the expect column is only a filler and is not compared.
    if (c.ok) {
      EXPECT_EQ(out, c.expect);
    }
  }
  EXPECT_EQ(Value::FromDword(30).GetString(), "30");
  EXPECT_EQ(Value::FromMultiString({"a", "b"}).GetString(), "a");
  // Bytes read as text end at the first zero.
  EXPECT_EQ(Value::FromBinary({'h', 'i', 0, 'x'}).GetString(), "hi");
  EXPECT_EQ(Value::FromBinary({'a', 0, 'b', 0, 0}).GetMultiString(), (std::vector<std::string>{"a", "b"}));
  // As bytes, each string ends with a zero and one more zero closes the list.
  EXPECT_EQ(Value::FromMultiString({"a", "b"}).GetBinary(), (std::vector<uint8_t>{'a', 0, 'b', 0, 0}));
  // Lowest byte first.
  EXPECT_EQ(Value::FromDword(0x01020304).GetBinary(), (std::vector<uint8_t>{4, 3, 2, 1}));
  EXPECT_TRUE(Value::FromString("").GetMultiString().empty());
  bool b = false;
  EXPECT_TRUE(Value::FromDword(2).GetBool(b));
  EXPECT_TRUE(b);

  Value v = Value::FromString("12");
  EXPECT_TRUE(v.ConvertTo(Value::Dword));
  EXPECT_EQ(v, Value::FromDword(12));
  Value w = Value::FromString("x");
  // ConvertTo works in place, so a failure must keep both type and content.
  EXPECT_FALSE(w.ConvertTo(Value::Dword));
  EXPECT_EQ(w, Value::FromString("x"));
  EXPECT_TRUE(w.ConvertTo(Value::MultiString));
  EXPECT_EQ(w, Value::FromMultiString({"x"}));
}
