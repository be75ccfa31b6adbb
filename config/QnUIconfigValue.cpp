/*
 * Converts one configuration value between its typed forms: a text, a list of texts, a 32-bit
 * number, raw bytes, or nothing at all. The From functions build a value with a type tag and its
 * matching payload, and the getters switch on that tag to derive another form without changing the
 * value. ConvertTo joins the two: it runs a getter, then replaces the whole object through a From
 * function, so tag and payload change together. ToReg and FromReg carry the same forms to and from
 * the registry layer's record.
 */
#include <charconv>

#include "QnUIconfig.h"
#include "SYregistry.h"

namespace QnUIconfig {

std::string SectionKey(std::string_view root, std::string_view section) {
  std::string k(root);
  k += '\\';
  k += section;
  return k;
}

Value Value::FromString(std::string s) {
  Value v;
  v.type_ = String;
  v.text_ = std::move(s);
  return v;
}

Value Value::FromMultiString(std::vector<std::string> s) {
  Value v;
  v.type_ = MultiString;
  v.strings_ = std::move(s);
  return v;
}

Value Value::FromDword(uint32_t d) {
  Value v;
  v.type_ = Dword;
  v.dword_ = d;
  return v;
}

Value Value::FromBinary(std::vector<uint8_t> b) {
  Value v;
  v.type_ = Binary;
  v.bytes_ = std::move(b);
  return v;
}

void Value::Clear() { *this = Value(); }

namespace {

// Takes decimal or 0x text with blanks around it and sets out only on success. The whole text must
// be consumed: " 0x1F " gives 31, "12a" fails.
bool parseDwordText(std::string_view t, uint32_t& out) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  if (t.empty()) return false;
  // A bare "0x" is too short for this branch; the decimal parse below then stops at the x and
  // fails.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    uint32_t x = 0;
    auto r = std::from_chars(t.data() + 2, t.data() + t.size(), x, 16);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    out = x;
    return true;
  }
  // 64 bits hold both the signed and the unsigned 32-bit range, so "-1" and "4294967295" both
  // parse and end up as the same stored number.
  int64_t x = 0;
  const char* b = t.data();
  // std::from_chars does not accept a leading plus sign, so it is skipped by hand.
  if (*b == '+') ++b;
  auto r = std::from_chars(b, t.data() + t.size(), x, 10);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || b == t.data() + t.size()) return false;
  if (x < INT32_MIN || x > static_cast<int64_t>(UINT32_MAX)) return false;
  out = static_cast<uint32_t>(x);
  return true;
}

}  // namespace

std::string Value::GetString() const {
  std::string s;
  GetString(s);
  return s;
}

// Fails only for an unset value, and then leaves out untouched. A list yields just its first text,
// so converting a list to String drops the others.
bool Value::GetString(std::string& out) const {
  switch (type_) {
    case String: out = text_; return true;
    case MultiString: out = strings_.empty() ? std::string() : strings_[0]; return true;
    case Dword: out = std::to_string(dword_); return true;
    // Text ends at the first zero byte or at the end of the data: 41 42 00 43 reads as "AB".
    case Binary: {
      size_t n = 0;
      while (n < bytes_.size() && bytes_[n] != 0) ++n;
      out.assign(reinterpret_cast<const char*>(bytes_.data()), n);
      return true;
    }
    case Unset: return false;
  }
  return false;
}

bool Value::GetDword(uint32_t& out) const {
  switch (type_) {
    case Dword: out = dword_; return true;
    case String: return parseDwordText(text_, out);
    case MultiString: return !strings_.empty() && parseDwordText(strings_[0], out);
    case Binary:
      // Only exactly four bytes count as a number, lowest byte first: 01 02 00 00 is 1 + 2 x 256 =
      // 513.
      if (bytes_.size() != 4) return false;
      // The top byte is widened to unsigned before the shift, because a byte promotes to int and
      // 0x80 or more would reach the sign bit.
      out = bytes_[0] | (bytes_[1] << 8) | (bytes_[2] << 16) | (static_cast<uint32_t>(bytes_[3]) << 24);
      return true;
    case Unset: return false;
  }
  return false;
}

// Follows GetDword, so "0" is false and "2" is true, while a word such as "yes" fails and leaves
// out as it was.
bool Value::GetBool(bool& out) const {
  uint32_t d = 0;
  if (!GetDword(d)) return false;
  out = d != 0;
  return true;
}

std::vector<std::string> Value::GetMultiString() const {
  switch (type_) {
    case MultiString: return strings_;
    case String: return text_.empty() ? std::vector<std::string>{} : std::vector<std::string>{text_};
    case Dword: return {std::to_string(dword_)};
    // Splits zero-terminated texts, and an empty one ends the list: "a", 0, "b", 0, 0, "c" gives a
    // and b.
    case Binary: {
      std::vector<std::string> r;
      std::string cur;
      for (uint8_t b : bytes_) {
        if (b == 0) {
          if (cur.empty()) break;
          r.push_back(std::move(cur));
          // A moved-from string has unspecified contents, so it is emptied before it collects the
          // next text.
          cur.clear();
        } else {
          cur += static_cast<char>(b);
        }
      }
      // Keeps a last text that has no terminator.
      if (!cur.empty()) r.push_back(std::move(cur));
      return r;
    }
    case Unset: return {};
  }
  return {};
}

std::vector<uint8_t> Value::GetBinary() const {
  switch (type_) {
    case Binary: return bytes_;
    case String: return std::vector<uint8_t>(text_.begin(), text_.end());
    case Dword:
      return {static_cast<uint8_t>(dword_), static_cast<uint8_t>(dword_ >> 8), static_cast<uint8_t>(dword_ >> 16),
              static_cast<uint8_t>(dword_ >> 24)};
    // Mirrors the split in GetMultiString: a zero after each text and one more to close the list,
    // so {"a", "b"} becomes 61 00 62 00 00.
    case MultiString: {
      std::vector<uint8_t> r;
      for (const auto& s : strings_) {
        r.insert(r.end(), s.begin(), s.end());
        r.push_back(0);
      }
      r.push_back(0);
      return r;
    }
    case Unset: return {};
  }
  return {};
}

// A failed conversion leaves the value as it was, because the object is replaced only after the
// getter has succeeded.
bool Value::ConvertTo(Type t) {
  if (t == type_) return true;
  switch (t) {
    case String: {
      std::string s;
      if (!GetString(s)) return false;
      *this = FromString(std::move(s));
      return true;
    }
    case MultiString:
      // The list and byte getters return an empty result for an unset value instead of failing, so
      // that case has to be refused here.
      if (type_ == Unset) return false;
      *this = FromMultiString(GetMultiString());
      return true;
    case Dword: {
      uint32_t d = 0;
      if (!GetDword(d)) return false;
      *this = FromDword(d);
      return true;
    }
    case Binary:
      if (type_ == Unset) return false;
      *this = FromBinary(GetBinary());
      return true;
    case Unset: Clear(); return true;
  }
  return false;
}

// Compares without converting: the text "5" and the number 5 are different values.
bool Value::operator==(const Value& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case String: return text_ == o.text_;
    case MultiString: return strings_ == o.strings_;
    case Dword: return dword_ == o.dword_;
    case Binary: return bytes_ == o.bytes_;
    case Unset: return true;
  }
  return false;
}

sys::RegValue Value::ToReg(std::string name) const {
  switch (type_) {
    case String: return sys::RegValue::makeString(std::move(name), text_);
    case MultiString: return sys::RegValue::makeMulti(std::move(name), strings_);
    case Dword: return sys::RegValue::makeDword(std::move(name), dword_);
    case Binary: return sys::RegValue::makeBinary(std::move(name), bytes_);
    case Unset: break;
  }
  // An unset value becomes a record with nothing but its name filled in.
  sys::RegValue v;
  v.name = std::move(name);
  return v;
}

Value Value::FromReg(const sys::RegValue& v) {
  switch (v.type) {
    case sys::RegType::String: return FromString(v.text);
    case sys::RegType::MultiString: return FromMultiString(v.strings);
    case sys::RegType::Dword: return FromDword(v.dword);
    case sys::RegType::Binary: return FromBinary(v.bytes);
    case sys::RegType::None: break;
  }
  return Value();
}

}  // namespace QnUIconfig
