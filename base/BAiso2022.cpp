/*
 * Decodes text whose character sets are switched by escape sequences. initialState derives the
 * starting sets from the term, then one pass over the bytes follows the escapes, reading bytes
 * below 0x80 through G0 and the others through G1. Bytes that need a converter gather in a Run,
 * while ASCII, katakana and "?" are written directly. The Run must therefore be flushed before
 * each direct write, or the output would change order.
 */
#include "BAiso2022.h"

#include "BAcodepage.h"

#include <cstring>

namespace {

enum class Set { None, Ascii, Romaji, Katakana, Jis0208, Jis0212, Ksc5601, Gb2312, Single };

struct Designation {
  const char* escape;  // without the leading ESC
  const char* term;    // the term that designates it at the start, or null
  int g;               // 0 or 1
  Set set;
  const char* encoding;  // iconv name for the double-byte and 96-character sets
};

// Longer escapes first, so that "$)C" is not taken for "$B".
constexpr Designation kDesignations[] = {
    {"$(D", "ISO 2022 IR 159", 0, Set::Jis0212, "EUC-JP"},
    {"$)C", "ISO 2022 IR 149", 1, Set::Ksc5601, "EUC-KR"},
    {"$)A", "ISO 2022 IR 58", 1, Set::Gb2312, "GB2312"},
    {"$B", "ISO 2022 IR 87", 0, Set::Jis0208, "EUC-JP"},
    {"$@", nullptr, 0, Set::Jis0208, "EUC-JP"},
    {"(B", "ISO 2022 IR 6", 0, Set::Ascii, nullptr},
    {"(J", "ISO 2022 IR 13", 0, Set::Romaji, nullptr},
    {")I", nullptr, 1, Set::Katakana, nullptr},
    {"-A", "ISO 2022 IR 100", 1, Set::Single, "ISO-8859-1"},
    {"-B", "ISO 2022 IR 101", 1, Set::Single, "ISO-8859-2"},
    {"-C", "ISO 2022 IR 109", 1, Set::Single, "ISO-8859-3"},
    {"-D", "ISO 2022 IR 110", 1, Set::Single, "ISO-8859-4"},
    {"-L", "ISO 2022 IR 144", 1, Set::Single, "ISO-8859-5"},
    {"-G", "ISO 2022 IR 127", 1, Set::Single, "ISO-8859-6"},
    {"-F", "ISO 2022 IR 126", 1, Set::Single, "ISO-8859-7"},
    {"-H", "ISO 2022 IR 138", 1, Set::Single, "ISO-8859-8"},
    {"-M", "ISO 2022 IR 148", 1, Set::Single, "ISO-8859-9"},
    {"-T", "ISO 2022 IR 166", 1, Set::Single, "TIS-620"},
    {"-b", "ISO 2022 IR 203", 1, Set::Single, "ISO-8859-15"},
};

// The sets in force at one point of the text. An encoding is null for the sets that are written
// without a converter.
struct State {
  Set g0 = Set::Ascii, g1 = Set::None;
  const char* g0Encoding = nullptr;
  const char* g1Encoding = nullptr;
};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// Compares without regard to ASCII case or to spaces and nulls around either text.
bool sameTerm(std::string_view a, std::string_view b) {
  a = trimmed(a);
  b = trimmed(b);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The state of the first value of the term; false for a first value this decoder does not know.
bool initialState(std::string_view term, State& st) {
  st = State{};
  // Without a backslash find gives npos and substr takes the whole term. A term such as "\ISO 2022
  // IR 87" has an empty first value, so it starts with ASCII in G0 and nothing in G1.
  const size_t bs = term.find('\\');
  const std::string_view first = trimmed(term.substr(0, bs));
  if (first.empty() || sameTerm(first, "ISO 2022 IR 6")) return true;
  // Handled ahead of the table because this term fills both sets, whereas a table row sets just
  // one.
  if (sameTerm(first, "ISO 2022 IR 13")) {
    st.g0 = Set::Romaji;
    st.g1 = Set::Katakana;
    return true;
  }
  for (const Designation& d : kDesignations)
    if (d.term && sameTerm(first, d.term)) {
      if (d.g == 0) {
        st.g0 = d.set;
        st.g0Encoding = d.encoding;
      } else {
        st.g1 = d.set;
        st.g1Encoding = d.encoding;
      }
      return true;
    }
  return false;
}

// Writes at most three bytes, so cp must be below 0x10000. The katakana byte 0xB1 arrives as
// 0xFF71 and leaves as EF BD B1.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Bytes of one encoding waiting to be converted together.
struct Run {
  std::string bytes;
  const char* encoding = nullptr;
  // Counted apart from the bytes so that a failed conversion yields one "?" per character, not per
  // byte.
  int chars = 0;
  void flush(std::string& out) {
    if (bytes.empty()) return;
    std::string converted;
    if (encoding && BAcodepage::convert("UTF-8", encoding, bytes, converted)) out += converted;
    else out.append(size_t(chars), '?');
    bytes.clear();
    chars = 0;
  }
  void add(std::string& out, const char* enc, const char* b, size_t n) {
    // Compares pointers, not names. Equal names at different addresses would merely cause an
    // earlier flush.
    if (enc != encoding) {
      flush(out);
      encoding = enc;
    }
    bytes.append(b, n);
    ++chars;
  }
};

bool isDoubleByte(Set s) { return s == Set::Jis0208 || s == Set::Jis0212 || s == Set::Ksc5601 || s == Set::Gb2312; }

}  // namespace

bool BAusesCodeExtensions(std::string_view term) {
  // Tries each window of eight characters, so the prefix is found in any value of the term. Adding
  // to i, rather than subtracting from the size, keeps short terms from wrapping around.
  for (size_t i = 0; i + 8 <= term.size(); ++i)
    if (sameTerm(term.substr(i, 8), "ISO 2022")) return true;
  return false;
}

bool BAdecodeIso2022(std::string_view bytes, std::string_view term, std::string& out) {
  out.clear();
  State initial;
  if (!initialState(term, initial)) return false;
  State st = initial;
  Run run;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b == 0x1B) {
      const Designation* found = nullptr;
      for (const Designation& d : kDesignations) {
        const size_t len = std::strlen(d.escape);
        // The length check comes first so that an escape cut off at the end of the text is not
        // compared past it.
        if (i + 1 + len <= n && std::memcmp(s + i + 1, d.escape, len) == 0) {
          found = &d;
          break;
        }
      }
      if (!found) {
        // An escape this decoder does not know: dropped, the rest read in the current sets.
        ++i;
        continue;
      }
      if (found->g == 0) {
        st.g0 = found->set;
        st.g0Encoding = found->encoding;
      } else {
        st.g1 = found->set;
        st.g1Encoding = found->encoding;
      }
      // Skips ESC and the sequence, three bytes for "$B". The pending run needs no flush here,
      // since add flushes when the encoding changes and direct writes flush for themselves.
      i += 1 + std::strlen(found->escape);
      continue;
    }
    if (b < 0x80) {
      // Spaces and control characters lie outside this range and pass through even in a
      // double-byte set. Pairs are taken before the delimiter test further down, so a byte 0x5C
      // inside a pair does not reset the sets.
      if (isDoubleByte(st.g0) && b >= 0x21 && b <= 0x7E) {
        // Without a valid second byte just the first is consumed, so a following ESC or line end
        // is still read as such.
        if (i + 1 >= n || s[i + 1] < 0x21 || s[i + 1] > 0x7E) {
          run.flush(out);
          out += '?';
          ++i;
          continue;
        }
        // JIS X 0208 and 0212 in G0 read as EUC-JP: both bytes with the high bit, 0212 after SS3.
        char pair[3];
        size_t len = 0;
        // The bytes 30 21 become B0 A1 for JIS X 0208 and 8F B0 A1 for JIS X 0212.
        if (st.g0 == Set::Jis0212) pair[len++] = char(0x8F);
        pair[len++] = char(s[i] | 0x80);
        pair[len++] = char(s[i + 1] | 0x80);
        run.add(out, st.g0Encoding, pair, len);
        i += 2;
        continue;
      }
      run.flush(out);
      out += char(b);
      // The first value's sets are in force again after each delimiter and at each line's end.
      if (b == '\\' || b == '^' || b == '=' || b == '\r' || b == '\n' || b == '\f') st = initial;
      ++i;
      continue;
    }
    switch (st.g1) {
      case Set::Katakana:
        run.flush(out);
        // The bytes A1 to DF map in order to U+FF61 to U+FF9F, the half-width forms.
        if (b >= 0xA1 && b <= 0xDF) appendUtf8(out, 0xFF61 + (b - 0xA1));
        else out += '?';
        ++i;
        break;
      case Set::Ksc5601:
      case Set::Gb2312:
        // The pair already has its high bits set, as the converter expects, and is added
        // unchanged. If the second byte does not fit, one byte is given up and reading resumes at
        // the next.
        if (i + 1 < n && s[i + 1] >= 0xA1) {
          run.add(out, st.g1Encoding, reinterpret_cast<const char*>(s + i), 2);
          i += 2;
        } else {
          run.flush(out);
          out += '?';
          ++i;
        }
        break;
      case Set::Single:
        run.add(out, st.g1Encoding, reinterpret_cast<const char*>(s + i), 1);
        ++i;
        break;
      // Reached by high bytes while G1 holds nothing; each becomes one "?".
      default:
        run.flush(out);
        out += '?';
        ++i;
        break;
    }
  }
  // Writes the characters still waiting when the text ends.
  run.flush(out);
  return true;
}
