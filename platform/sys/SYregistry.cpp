/*
 * Keeps a tree of named keys and typed values in memory and mirrors it in a text file: regParse
 * turns text into a tree, regFormat turns a tree into text, and a RegHive ties one tree to one
 * path. A read takes the hive's mutex, reloads the tree if the file's stamp has changed and hands
 * it to a callback. An update also takes the lock file, edits a copy, writes it out and only then
 * makes the copy the current tree. The hive's lookups and edits are thin callbacks around these
 * two. Writer and parser must stay matched: what one escapes, wraps or hex-encodes, the other has
 * to undo.
 */
#include "SYregistry.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SYdiagnostic.h"
#include "SYfile.h"

namespace sys {

// ---------------------------------------------------------------------------------------------------
// Values and names

RegValue RegValue::makeString(std::string name, std::string text) {
  RegValue v;
  v.type = RegType::String;
  v.name = std::move(name);
  v.text = std::move(text);
  return v;
}

RegValue RegValue::makeMulti(std::string name, std::vector<std::string> strings) {
  RegValue v;
  v.type = RegType::MultiString;
  v.name = std::move(name);
  v.strings = std::move(strings);
  return v;
}

RegValue RegValue::makeDword(std::string name, uint32_t d) {
  RegValue v;
  v.type = RegType::Dword;
  v.name = std::move(name);
  v.dword = d;
  return v;
}

RegValue RegValue::makeBinary(std::string name, std::vector<uint8_t> bytes) {
  RegValue v;
  v.type = RegType::Binary;
  v.name = std::move(name);
  v.bytes = std::move(bytes);
  return v;
}

// Compares type and payload only, so two values with different names can have the same data. Two
// values of type None are equal, since that type has no payload.
bool RegValue::sameData(const RegValue& o) const {
  if (type != o.type) return false;
  switch (type) {
    case RegType::String: return text == o.text;
    case RegType::MultiString: return strings == o.strings;
    case RegType::Dword: return dword == o.dword;
    case RegType::Binary: return bytes == o.bytes;
    case RegType::None: return true;
  }
  return false;
}

// Touches only a to z, so the result does not depend on the locale and the bytes of multi-byte
// UTF-8 characters stay as they are. Folding to upper case also fixes the order of the maps, and
// with it the order in the file: "_" sorts after "Z" here, but would sort before "a".
std::string regFold(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// Must fold exactly as regFold does, or a name could match here and miss in the maps. It compares
// in place to spare two temporary strings.
bool regNameEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Leading, trailing and doubled separators vanish: "\A\\B\" gives "A" and "B". An empty path, or
// one made of separators alone, gives no components, which callers take to mean the starting key
// itself.
std::vector<std::string> regSplitPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('\\', i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) parts.emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// ---------------------------------------------------------------------------------------------------
// Keys

RegKey::RegKey(const RegKey& o) : name_(o.name_), values_(o.values_) {
  // Children are held by unique_ptr, so a copy has to clone each one. The constructor calls itself
  // through make_unique and so copies the whole subtree.
  for (const auto& [k, c] : o.children_) children_.emplace(k, std::make_unique<RegKey>(*c));
}

RegKey& RegKey::operator=(const RegKey& o) {
  if (this != &o) {
    // The full copy is made before anything in this key is replaced, so the source may even be a
    // descendant of this key, which the move would otherwise destroy while it was still being
    // read.
    RegKey copy(o);
    *this = std::move(copy);
  }
  return *this;
}

const RegValue* RegKey::value(std::string_view name) const {
  auto it = values_.find(regFold(name));
  return it == values_.end() ? nullptr : &it->second;
}

void RegKey::setValue(RegValue v) {
  // A multi-string cannot hold an empty string: it would end the list.
  if (v.type == RegType::MultiString)
    v.strings.erase(std::remove(v.strings.begin(), v.strings.end(), std::string()), v.strings.end());
  std::string folded = regFold(v.name);
  auto it = values_.find(folded);
  // Storing "PATH" over an existing "Path" replaces type and data but leaves the spelling "Path".
  if (it != values_.end()) v.name = it->second.name;
  values_[folded] = std::move(v);
}

bool RegKey::removeValue(std::string_view name) { return values_.erase(regFold(name)) > 0; }

RegKey* RegKey::child(std::string_view name) {
  auto it = children_.find(regFold(name));
  return it == children_.end() ? nullptr : it->second.get();
}

const RegKey* RegKey::child(std::string_view name) const {
  auto it = children_.find(regFold(name));
  return it == children_.end() ? nullptr : it->second.get();
}

RegKey* RegKey::ensureChild(std::string_view name) {
  // The map access creates an empty slot for a new name, and the next line fills it at once. Other
  // methods dereference child pointers without a check, so no null may stay in the map. An
  // existing child keeps the spelling it was created with.
  auto& slot = children_[regFold(name)];
  if (!slot) slot = std::make_unique<RegKey>(std::string(name));
  return slot.get();
}

bool RegKey::removeChild(std::string_view name) { return children_.erase(regFold(name)) > 0; }

RegKey* RegKey::find(std::string_view path) {
  RegKey* k = this;
  for (const auto& part : regSplitPath(path)) {
    k = k->child(part);
    if (!k) return nullptr;
  }
  return k;
}

// The cast lets both versions share one walk. It relies on the non-const find changing nothing, so
// that one must never create keys.
const RegKey* RegKey::find(std::string_view path) const { return const_cast<RegKey*>(this)->find(path); }

// Creates whatever components are missing on the way down. An empty path creates nothing and
// returns this key.
RegKey* RegKey::ensure(std::string_view path) {
  RegKey* k = this;
  for (const auto& part : regSplitPath(path)) k = k->ensureChild(part);
  return k;
}

bool RegKey::removePath(std::string_view path) {
  auto parts = regSplitPath(path);
  if (parts.empty()) return false;
  RegKey* k = this;
  // Walks to the parent of the last component without creating anything. With one component the
  // loop does not run and the parent is this key.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    k = k->child(parts[i]);
    if (!k) return false;
  }
  return k->removeChild(parts.back());
}

// The pointers lead into the map and hold only while those entries stay there. The order is that
// of the folded names, whatever the order of insertion, so the same tree is always written as the
// same text.
std::vector<const RegValue*> RegKey::values() const {
  std::vector<const RegValue*> r;
  r.reserve(values_.size());
  for (const auto& [k, v] : values_) r.push_back(&v);
  return r;
}

std::vector<const RegKey*> RegKey::children() const {
  std::vector<const RegKey*> r;
  r.reserve(children_.size());
  for (const auto& [k, c] : children_) r.push_back(c.get());
  return r;
}

// ---------------------------------------------------------------------------------------------------
// UTF-8 <-> UTF-16LE. Bytes that are not valid UTF-8 travel as the lone surrogates U+DC80..U+DCFF so
// that any byte string survives the round trip through a hex(7) value.

namespace {

// Low byte first, as UTF-16LE needs. The unit must fit in 16 bits; appendUtf16 splits larger code
// points before calling.
void putUnit(std::vector<uint8_t>& out, uint32_t u) {
  out.push_back(static_cast<uint8_t>(u & 0xFF));
  out.push_back(static_cast<uint8_t>(u >> 8));
}

// The lead byte gives the sequence length, the loop gathers six bits from each continuation byte,
// and the result is range-checked. A byte that starts no valid sequence is written as one escape
// unit, so this never fails.
void appendUtf16(std::vector<uint8_t>& out, std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char c = p[i];
    uint32_t cp = 0;
    size_t len = 0;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    }
    bool valid = len > 0 && i + len <= n;
    for (size_t k = 1; valid && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) valid = false;
      else cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (valid) {
      // Indexed by sequence length: the smallest code point that needs that many bytes. Overlong
      // forms are refused because they would come back as different bytes. Encoded surrogates are
      // refused too: ED B2 80 would become the unit DC80, which fromUtf16 reads as the single byte
      // 80.
      static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
      if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) valid = false;
    }
    if (!valid) {
      // Only bytes from 0x80 up get here, as ASCII is always valid, so the unit falls in DC80 to
      // DCFF. Just one byte is consumed, and the next one is tried afresh as the start of a
      // sequence.
      putUnit(out, 0xDC00 + c);
      i += 1;
      continue;
    }
    if (cp >= 0x10000) {
      // Surrogate pair. U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give D83D and
      // the lower ten, 0x200, give DE00.
      cp -= 0x10000;
      putUnit(out, 0xD800 + (cp >> 10));
      putUnit(out, 0xDC00 + (cp & 0x3FF));
    } else {
      putUnit(out, cp);
    }
    i += len;
  }
}

// Does not check for surrogates or values above 0x10FFFF; fromUtf16 passes neither. U+00E9 comes
// out as C3 A9.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes `count` UTF-16LE units.
std::string fromUtf16(const uint16_t* u, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = u[i];
    // A pair has to be recognised before the escape range, since its second half may lie in that
    // range: D83D DC80 is U+1F480 and not a stray byte 80. The test on i + 1 keeps a high
    // surrogate at the very end from reading past the input.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      out.reserve(out.size() + 4);
      appendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      // The reverse of the escape in appendUtf16: DCFF becomes the raw byte FF again.
      out += static_cast<char>(c - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate that is neither half of a pair nor an escape has no UTF-8 form and becomes the
      // replacement character.
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

// Joins bytes in pairs, low byte first. An odd last byte is dropped: five bytes give two units.
std::vector<uint16_t> unitsOf(const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> u(bytes.size() / 2);
  for (size_t i = 0; i < u.size(); ++i) u[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return u;
}

// ---------------------------------------------------------------------------------------------------
// Writing

void appendQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

void appendHex(std::string& out, std::string_view prefix, const std::vector<uint8_t>& bytes, size_t lineStart) {
  static const char digits[] = "0123456789abcdef";
  out += prefix;
  // The column counts from the start of the logical line, so the value's name and the prefix use
  // up room on the first physical line.
  size_t col = out.size() - lineStart;
  for (size_t i = 0; i < bytes.size(); ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
    col += 2;
    if (i + 1 < bytes.size()) {
      out += ',';
      ++col;
      // Breaks only after a comma, never inside a byte. With "a"=hex: the line starts at column 8
      // and each byte adds 3, so the first break follows byte 23, at column 77. Continuation lines
      // start at column 2 and hold 25 bytes.
      if (col > 76) {
        out += "\\\n  ";
        col = 2;
      }
    }
  }
}

// The reader works line by line, so a line break inside a quoted string would end the value early.
// Such strings go out as hex(1) instead.
bool needsHexString(std::string_view s) {
  for (char c : s)
    if (c == '\n' || c == '\r' || c == '\0') return true;
  return false;
}

void appendValue(std::string& out, const RegValue& v) {
  size_t lineStart = out.size();
  if (v.name.empty()) out += '@';
  else appendQuoted(out, v.name);
  out += '=';
  switch (v.type) {
    case RegType::String:
      if (needsHexString(v.text)) {
        std::vector<uint8_t> b;
        appendUtf16(b, v.text);
        // The closing zero unit marks the end of the string; utf16String stops at it when reading.
        putUnit(b, 0);
        appendHex(out, "hex(1):", b, lineStart);
      } else {
        appendQuoted(out, v.text);
      }
      break;
    // Eight digits with leading zeros: 31 is written as dword:0000001f.
    case RegType::Dword: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "dword:%08x", v.dword);
      out += buf;
      break;
    }
    case RegType::MultiString: {
      std::vector<uint8_t> b;
      for (const auto& s : v.strings) {
        appendUtf16(b, s);
        putUnit(b, 0);
      }
      // An extra zero unit ends the list, on top of the one that ends each string: "a" and "b"
      // become 61,00,00,00,62,00,00,00,00,00. An empty list is just 00,00.
      putUnit(b, 0);
      appendHex(out, "hex(7):", b, lineStart);
      break;
    }
    case RegType::Binary:
      appendHex(out, "hex:", v.bytes, lineStart);
      break;
    case RegType::None:
      appendHex(out, "hex(0):", {}, lineStart);
      break;
  }
  out += '\n';
}

// Writes the key's own section, a blank line, then the children depth first with their full paths.
// A key without values still gets its bracket line, which is what keeps an empty key alive across
// a reload.
void formatKey(std::string& out, const RegKey& key, const std::string& path) {
  out += '[';
  out += path;
  out += "]\n";
  for (const RegValue* v : key.values()) appendValue(out, *v);
  out += '\n';
  for (const RegKey* c : key.children()) formatKey(out, *c, path + "\\" + c->name());
}

}  // namespace

// Text made without the header cannot be fed to regParse on its own, because the parser insists on
// a known first line.
std::string regFormat(const RegKey& key, std::string_view fullPath, bool header) {
  std::string out;
  if (header) out += "Windows Registry Editor Version 5.00\n\n";
  formatKey(out, key, std::string(fullPath));
  return out;
}

// ---------------------------------------------------------------------------------------------------
// Reading

namespace {

// Brings the input to UTF-8, so the rest of the parser handles one encoding. Bytes FF FE mark
// UTF-16LE; a UTF-8 byte-order mark is cut off, since it would otherwise spoil the comparison with
// the header line.
std::string toUtf8Text(std::string_view text) {
  if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF && static_cast<unsigned char>(text[1]) == 0xFE) {
    std::vector<uint8_t> b(text.begin() + 2, text.end());
    auto u = unitsOf(b);
    return fromUtf16(u.data(), u.size());
  }
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") return std::string(text.substr(3));
  return std::string(text);
}

// Parses a quoted string at s[i] ('"'), leaving i after the closing quote.
bool parseQuoted(std::string_view s, size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"') return false;
  ++i;
  out.clear();
  while (i < s.size()) {
    char c = s[i++];
    if (c == '"') return true;
    if (c == '\\') {
      if (i >= s.size()) return false;
      out += s[i++];
    } else {
      out += c;
    }
  }
  return false;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads comma-separated bytes with blanks allowed around them. An empty list is valid and gives no
// bytes.
bool parseHexBytes(std::string_view s, std::vector<uint8_t>& out) {
  out.clear();
  size_t i = 0;
  auto skip = [&] {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  };
  skip();
  if (i == s.size()) return true;
  for (;;) {
    skip();
    if (i + 1 >= s.size() + 0 && i >= s.size()) return false;
    int h = i < s.size() ? hexDigit(s[i]) : -1;
    int l = i + 1 < s.size() ? hexDigit(s[i + 1]) : -1;
    if (h < 0) return false;
    // "5,a" therefore reads as the bytes 05 and 0a.
    if (l < 0) {  // a single digit
      out.push_back(static_cast<uint8_t>(h));
      i += 1;
    } else {
      out.push_back(static_cast<uint8_t>(h * 16 + l));
      i += 2;
    }
    skip();
    if (i == s.size()) return true;
    if (s[i] != ',') return false;
    ++i;
    skip();
    if (i == s.size()) return true;  // a trailing comma
  }
}

bool splitUtf16Strings(const std::vector<uint8_t>& bytes, std::vector<std::string>& out) {
  out.clear();
  auto u = unitsOf(bytes);
  size_t start = 0;
  for (size_t i = 0; i < u.size(); ++i) {
    if (u[i] == 0) {
      // Two zero units in a row end the list, which is why a stored multi-string cannot contain an
      // empty string.
      if (i == start) break;  // the terminating empty string
      out.push_back(fromUtf16(u.data() + start, i - start));
      start = i + 1;
    }
  }
  // Keeps a last string that lacks its closing zero: the units 61, 0, 62 give "a" and "b".
  if (start < u.size() && u.back() != 0) out.push_back(fromUtf16(u.data() + start, u.size() - start));
  return true;
}

std::string utf16String(const std::vector<uint8_t>& bytes) {
  auto u = unitsOf(bytes);
  size_t n = 0;
  while (n < u.size() && u[n] != 0) ++n;
  return fromUtf16(u.data(), n);
}

// Parses the data after "=" into v; `del` is set for "-".
bool parseData(std::string_view d, RegValue& v, bool& del, std::string& err) {
  del = false;
  while (!d.empty() && (d.back() == ' ' || d.back() == '\t')) d.remove_suffix(1);
  if (d == "-") {
    del = true;
    return true;
  }
  if (!d.empty() && d[0] == '"') {
    size_t i = 0;
    if (!parseQuoted(d, i, v.text)) {
      err = "unterminated string";
      return false;
    }
    v.type = RegType::String;
    return true;
  }
  if (d.size() >= 6 && regNameEqual(d.substr(0, 6), "dword:")) {
    std::string_view h = d.substr(6);
    uint32_t x = 0;
    auto r = std::from_chars(h.data(), h.data() + h.size(), x, 16);
    // from_chars stops at the first character that is no hex digit, so the end pointer has to be
    // checked as well: "12g" is refused, while "1f" gives 31.
    if (h.empty() || h.size() > 8 || r.ec != std::errc() || r.ptr != h.data() + h.size()) {
      err = "bad dword";
      return false;
    }
    v.type = RegType::Dword;
    v.dword = x;
    return true;
  }
  // The plain hex: form uses 3, and a number in hex(...) has 100 added, so the cases below name
  // the written type directly: hex(7) is 107. Types without a case of their own are kept as Binary
  // and their number is not remembered.
  int kind = 3;
  std::string_view rest;
  if (d.size() >= 4 && regNameEqual(d.substr(0, 4), "hex:")) {
    rest = d.substr(4);
  } else if (d.size() >= 5 && regNameEqual(d.substr(0, 4), "hex(")) {
    size_t close = d.find(')');
    if (close == std::string_view::npos || close + 1 >= d.size() || d[close + 1] != ':') {
      err = "bad hex type";
      return false;
    }
    std::string_view t = d.substr(4, close - 4);
    unsigned tv = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), tv, 16);
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) {
      err = "bad hex type";
      return false;
    }
    kind = static_cast<int>(tv) + 100;
    rest = d.substr(close + 2);
  } else {
    err = "unknown value data";
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!parseHexBytes(rest, bytes)) {
    err = "bad hex data";
    return false;
  }
  switch (kind) {
    case 101:  // string
    case 102:  // expandable string: kept as a plain string
      v.type = RegType::String;
      v.text = utf16String(bytes);
      break;
    case 107:
      v.type = RegType::MultiString;
      splitUtf16Strings(bytes, v.strings);
      break;
    case 104:
      if (bytes.size() == 4) {
        v.type = RegType::Dword;
        // Low byte first: 01,02,00,00 gives 0x0201, which is 513. The top byte is widened to
        // unsigned before the shift, as shifting it into the sign bit of an int would be wrong.
        // Data of another length falls through and is kept as Binary.
        v.dword = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
        break;
      }
      [[fallthrough]];
    default:
      v.type = RegType::Binary;
      v.bytes = std::move(bytes);
      break;
  }
  return true;
}

// The key path below `rootName`, or false when the section belongs to another root.
bool relativeToRoot(std::string_view path, std::string_view rootName, std::string& rel) {
  size_t sep = path.find('\\');
  std::string_view first = path.substr(0, sep);
  bool match = regNameEqual(first, rootName) ||
               (regNameEqual(rootName, "HKEY_CURRENT_USER") && regNameEqual(first, "HKCU")) ||
               (regNameEqual(rootName, "HKEY_LOCAL_MACHINE") && regNameEqual(first, "HKLM"));
  if (!match) return false;
  rel = sep == std::string_view::npos ? std::string() : std::string(path.substr(sep + 1));
  return true;
}

}  // namespace

// Works in two passes: physical lines are first joined into logical ones, then each is applied to
// the tree as it is read. An error returns at once and leaves earlier changes in root.
RegParseResult regParse(std::string_view input, std::string_view rootName, RegKey& root) {
  RegParseResult res;
  std::string text = toUtf8Text(input);
  // Logical lines: physical lines joined where a hex list ends in "\".
  std::vector<std::pair<int, std::string>> lines;
  {
    int lineNo = 0;
    size_t i = 0;
    std::string pending;
    int pendingLine = 0;
    while (i <= text.size()) {
      size_t j = text.find('\n', i);
      if (j == std::string::npos) j = text.size();
      std::string_view l(text.data() + i, j - i);
      ++lineNo;
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      // Errors in a joined value are reported at the line where it began, not at the continuation
      // line.
      if (pending.empty()) pendingLine = lineNo;
      std::string_view trimmed = l;
      while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.remove_prefix(1);
      if (!pending.empty()) l = trimmed;
      // Joining starts only on a line that contains "=hex" and goes on while one is pending. A
      // backslash at the end of some other line is left as ordinary text.
      if (!l.empty() && l.back() == '\\' && (l.find("=hex") != std::string_view::npos || !pending.empty())) {
        pending.append(l.substr(0, l.size() - 1));
      } else {
        pending.append(l);
        lines.emplace_back(pendingLine, std::move(pending));
        // A moved-from string has unspecified contents, and the next round tests pending for
        // emptiness, so it must be cleared explicitly.
        pending.clear();
      }
      if (j == text.size()) break;
      i = j + 1;
    }
    // The text ended in the middle of a continued list. What was gathered still counts as a line,
    // and parseHexBytes accepts the trailing comma.
    if (!pending.empty()) lines.emplace_back(pendingLine, std::move(pending));
  }

  bool sawHeader = false;
  RegKey* current = nullptr;
  bool inForeign = false;
  for (auto& [no, raw] : lines) {
    std::string_view l = raw;
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    while (!l.empty() && (l.back() == ' ' || l.back() == '\t')) l.remove_suffix(1);
    if (l.empty() || l[0] == ';') continue;
    if (!sawHeader) {
      if (l != "Windows Registry Editor Version 5.00" && l != "REGEDIT4") {
        res.error = "line " + std::to_string(no) + ": not a registry file";
        return res;
      }
      sawHeader = true;
      continue;
    }
    if (l[0] == '[') {
      if (l.back() != ']') {
        res.error = "line " + std::to_string(no) + ": bad key line";
        return res;
      }
      std::string_view path = l.substr(1, l.size() - 2);
      bool del = !path.empty() && path[0] == '-';
      if (del) path.remove_prefix(1);
      std::string rel;
      if (path.empty()) {
        res.error = "line " + std::to_string(no) + ": empty key";
        return res;
      }
      if (!relativeToRoot(path, rootName, rel)) {
        ++res.skipped;
        // The values of another root's section are still parsed below, then dropped. A malformed
        // one therefore fails the whole text even though its section is ignored.
        inForeign = true;
        current = nullptr;
        continue;
      }
      inForeign = false;
      ++res.keys;
      if (del) {
        // "[-HKCU]" names the root itself, which has no parent to be removed from, so it is
        // emptied instead. For other paths the result of removePath is ignored: deleting a missing
        // key is not an error.
        if (regSplitPath(rel).empty()) {
          root.clearValues();
          root.clearChildren();
        } else {
          root.removePath(rel);
        }
        current = nullptr;
        inForeign = true;  // values after a deletion line have no key to go to
      } else {
        current = root.ensure(rel);
      }
      continue;
    }
    // A value line.
    RegValue v;
    size_t i = 0;
    // An unquoted @ leaves the name empty, which is the key's default value. A quoted empty name
    // ends up at the same value.
    if (l[0] == '@') {
      i = 1;
    } else if (!parseQuoted(l, i, v.name)) {
      res.error = "line " + std::to_string(no) + ": bad value name";
      return res;
    }
    while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
    if (i >= l.size() || l[i] != '=') {
      res.error = "line " + std::to_string(no) + ": missing '='";
      return res;
    }
    ++i;
    while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
    bool del = false;
    std::string err;
    if (!parseData(l.substr(i), v, del, err)) {
      res.error = "line " + std::to_string(no) + ": " + err;
      return res;
    }
    if (inForeign) continue;
    // Reached only when a value line comes before the first key line; after a foreign or deletion
    // section the check above has already skipped it.
    if (!current) {
      res.error = "line " + std::to_string(no) + ": value outside a key";
      return res;
    }
    if (del) current->removeValue(v.name);
    else current->setValue(std::move(v));
  }
  if (!sawHeader) {
    res.error = "not a registry file";
    return res;
  }
  res.ok = true;
  return res;
}

// ---------------------------------------------------------------------------------------------------
// File-backed hive

RegHive::RegHive(std::string rootName, std::string filePath, bool readOnly)
    : rootName_(std::move(rootName)), path_(std::move(filePath)), readOnly_(readOnly), lock_(path_ + ".lock") {}

// Returns a copy made under the mutex, as another thread may be replacing the text. For the same
// reason it must not be called from inside a read or update callback.
std::string RegHive::lastError() const {
  std::lock_guard<std::mutex> g(mutex_);
  return error_;
}

// If stat fails, the default stamp with exists false is returned, and the hive counts as having no
// file. Device and inode reveal a file renamed into place, while size and modification time reveal
// one changed in place.
RegHive::Stamp RegHive::stampNow() const {
  Stamp s;
  struct stat st;
  if (::stat(path_.c_str(), &st) != 0) return s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = static_cast<uint64_t>(st.st_size);
  s.sec = st.st_mtim.tv_sec;
  s.nsec = st.st_mtim.tv_nsec;
  return s;
}

// The caller must hold mutex_. The outcome is cached with the stamp: an unchanged file is neither
// read nor reported again, and a broken one stays broken until its stamp changes.
bool RegHive::refreshLocked() {
  // The stamp is taken before the file is read. If the file is replaced in between, the stored
  // stamp is the older one, so the next call sees a difference and reloads.
  Stamp now = stampNow();
  if (loaded_ && now == stamp_) return !broken_;
  loaded_ = true;
  stamp_ = now;
  broken_ = false;
  // Starting from an empty root means that every failure below leaves an empty tree, never the
  // contents of the previous file.
  tree_ = RegKey(rootName_);
  // No file is a valid, empty hive; the first successful update creates it.
  if (!now.exists) return true;
  std::string bytes, err;
  if (!readWholeFile(path_, bytes, &err)) {
    error_ = err;
    broken_ = true;
    return false;
  }
  // Parsed into a separate tree because regParse may stop halfway; tree_ receives only a complete
  // result.
  RegKey fresh(rootName_);
  RegParseResult r = regParse(bytes, rootName_, fresh);
  if (!r.ok) {
    error_ = path_ + ": " + r.error;
    broken_ = true;
    // Once per change of the file: its values are ignored and it is never overwritten.
    SYdiagnostic(SY_DIAGNOSTIC_ERROR, "RegHive: %s\n", error_.c_str());
    return false;
  }
  tree_ = std::move(fresh);
  return true;
}

// Descends through the whole subtree and stops at the first offender. Line breaks are refused in
// names but allowed in string data, which has a hex form to carry them.
bool regNamesWritable(const RegKey& key, std::string& bad) {
  // The explicit length 3 is needed, since a view built from the literal alone would end at the
  // zero byte and not search for it.
  auto ok = [](std::string_view n) { return n.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; };
  if (!ok(key.name())) {
    bad = key.name();
    return false;
  }
  // A string's zero byte would come back as its end (and ends a multi-string's part).
  auto noZero = [](std::string_view t) { return t.find('\0') == std::string_view::npos; };
  for (const RegValue* v : key.values()) {
    bool fits = ok(v->name);
    if (v->type == RegType::String) fits = fits && noZero(v->text);
    if (v->type == RegType::MultiString)
      for (const std::string& part : v->strings) fits = fits && noZero(part);
    if (!fits) {
      bad = v->name;
      return false;
    }
  }
  for (const RegKey* c : key.children())
    if (!regNamesWritable(*c, bad)) return false;
  return true;
}

// Temporary files of writers that died before their rename ("<hive>.XXXXXX"). Only called under the
// hive's lock, when no other writer can be in the middle of a write.
void RegHive::removeStaleTemporaries() {
  std::string folder = folderOf(path_);
  // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole path is the
  // base name.
  std::string base = path_.substr(path_.find_last_of('/') + 1);
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  while (struct dirent* e = ::readdir(d)) {
    std::string_view n(e->d_name);
    // The length test wants a dot and six more characters: for "user.reg" it accepts
    // "user.reg.Ab12Cd" but not "user.reg.lock", so the lock file being held right now is left
    // alone.
    if (n.size() == base.size() + 7 && n.substr(0, base.size()) == base && n[base.size()] == '.' &&
        n.substr(base.size() + 1) != "lock")
      ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

// fn runs even when the file is broken and then sees an empty root. It runs with mutex_ held, so
// it must not call back into this hive, and references into the tree must not outlive it.
bool RegHive::read(const std::function<void(const RegKey&)>& fn) {
  std::lock_guard<std::mutex> g(mutex_);
  bool ok = refreshLocked();
  fn(tree_);
  return ok;
}

// The order matters: mutex, folder, lock file, reload, edit, check, write. As in read, the
// callback runs under the mutex and must not call the hive's own methods.
bool RegHive::update(const std::function<bool(RegKey&)>& change) {
  std::lock_guard<std::mutex> g(mutex_);
  if (readOnly_) {
    error_ = path_ + ": read-only";
    return false;
  }
  std::string folder = folderOf(path_);
  // The lock file sits beside the hive file, so the folder must exist before the lock can be
  // taken.
  if (!makeFolders(folder)) {
    error_ = folder + ": " + std::strerror(errno);
    return false;
  }
  FileLockGuard guard(lock_, 30000);
  if (!guard.locked()) {
    error_ = lock_.path() + ": lock not obtained";
    return false;
  }
  if (!refreshLocked()) return false;  // never overwrite a file that does not parse
  removeStaleTemporaries();
  // Working on a copy means that an abandoned change, an unwritable name or a failed write leaves
  // tree_ as it was, still matching the file and its stamp.
  RegKey copy(tree_);
  if (!change(copy)) return false;
  std::string bad;
  if (!regNamesWritable(copy, bad)) {
    error_ = "a name holds a line break or a zero byte, or the value's string a zero byte: \"" + bad + "\"";
    return false;
  }
  std::string err;
  if (!writeFileAtomic(path_, regFormat(copy, rootName_), 0600, &err)) {
    error_ = err;
    return false;
  }
  tree_ = std::move(copy);
  // Taken while the lock is still held, so the stamp belongs to the text just written and the next
  // read need not parse it again.
  stamp_ = stampNow();
  return true;
}

// Copies the value out, because the pointer is good only inside the callback. A broken file looks
// the same as a missing value here; lastError tells more.
bool RegHive::getValue(std::string_view key, std::string_view name, RegValue& out) {
  bool found = false;
  read([&](const RegKey& root) {
    const RegKey* k = root.find(key);
    const RegValue* v = k ? k->value(name) : nullptr;
    if (v) {
      out = *v;
      found = true;
    }
  });
  return found;
}

bool RegHive::keyExists(std::string_view key) {
  bool found = false;
  read([&](const RegKey& root) { found = root.find(key) != nullptr; });
  return found;
}

bool RegHive::keyHasContent(std::string_view key) {
  bool found = false;
  read([&](const RegKey& root) {
    const RegKey* k = root.find(key);
    found = k && k->hasContent();
  });
  return found;
}

// Names have their stored spelling and come in folded order. A missing key gives an empty list,
// just like a key without children.
std::vector<std::string> RegHive::subkeyNames(std::string_view key) {
  std::vector<std::string> names;
  read([&](const RegKey& root) {
    if (const RegKey* k = root.find(key))
      for (const RegKey* c : k->children()) names.push_back(c->name());
  });
  return names;
}

std::vector<RegValue> RegHive::valuesOf(std::string_view key) {
  std::vector<RegValue> vals;
  read([&](const RegKey& root) {
    if (const RegKey* k = root.find(key))
      for (const RegValue* v : k->values()) vals.push_back(*v);
  });
  return vals;
}

bool RegHive::copyKey(std::string_view key, RegKey& out) {
  bool found = false;
  read([&](const RegKey& root) {
    if (const RegKey* k = root.find(key)) {
      out = *k;
      found = true;
    }
  });
  return found;
}

bool RegHive::setValue(std::string_view key, RegValue v) {
  return update([&](RegKey& root) {
    // Moving out of the captured value is fine only because update calls the callback at most
    // once.
    root.ensure(key)->setValue(std::move(v));
    return true;
  });
}

bool RegHive::createKey(std::string_view key) {
  // Spares a rewrite of the file when nothing would change, and lets a read-only hive answer true
  // for an existing key. The mutex is released between the two calls, but ensure copes with a key
  // created meanwhile.
  if (keyExists(key)) return true;
  return update([&](RegKey& root) {
    root.ensure(key);
    return true;
  });
}

bool RegHive::deleteValue(std::string_view key, std::string_view name) {
  return update([&](RegKey& root) {
    RegKey* k = root.find(key);
    // A missing key or value answers false, which makes update give up without writing the file.
    return k && k->removeValue(name);
  });
}

bool RegHive::deleteKey(std::string_view key) {
  // The root cannot be deleted, so an empty path is refused before any lock is taken. clearKey
  // with an empty path empties the root instead.
  if (regSplitPath(key).empty()) return false;
  return update([&](RegKey& root) { return root.removePath(key); });
}

bool RegHive::clearKey(std::string_view key) {
  return update([&](RegKey& root) {
    RegKey* k = root.find(key);
    if (!k) return false;
    k->clearValues();
    k->clearChildren();
    return true;
  });
}

bool RegHive::exportKey(std::string_view key, const std::string& path) {
  std::string text;
  bool found = false;
  read([&](const RegKey& root) {
    const RegKey* k = root.find(key);
    if (!k) return;
    found = true;
    // Rebuilds the path from its components, so stray separators in the argument do not reach the
    // file. The names are spelled as the caller gave them, not as stored.
    std::string full = rootName_;
    for (const auto& part : regSplitPath(key)) full += "\\" + part;
    text = regFormat(*k, full);
  });
  if (!found) return false;
  std::string err;
  if (!writeFileAtomic(path, text, 0644, &err)) {
    // The mutex was released when read returned, so it is taken again just to set error_.
    std::lock_guard<std::mutex> g(mutex_);
    error_ = err;
    return false;
  }
  return true;
}

bool RegHive::importFile(const std::string& path) {
  std::string bytes, err;
  if (!readWholeFile(path, bytes, &err)) {
    std::lock_guard<std::mutex> g(mutex_);
    error_ = err;
    return false;
  }
  // Parsed once on its own first, so that a malformed file changes nothing.
  {
    RegKey probe(rootName_);
    RegParseResult r = regParse(bytes, rootName_, probe);
    if (!r.ok) {
      // Held only inside this block. update locks the same mutex, which is not recursive, so it
      // must be free before the call below.
      std::lock_guard<std::mutex> g(mutex_);
      error_ = path + ": " + r.error;
      return false;
    }
  }
  // Parses again, this time into the copy of the current tree that update provides, so existing
  // keys are merged with the file's. Whether the text parses does not depend on the tree, so the
  // probe's success carries over.
  return update([&](RegKey& root) { return regParse(bytes, rootName_, root).ok; });
}

}  // namespace sys
