/*
 * Provides stateless helpers that compare, reshape, convert and parse text byte by byte. Some edit
 * the caller's buffer in place and return it; those that build a new C string or line array hand
 * over heap memory, which the caller releases with free or BAfreeLines. The number parsers come in
 * two kinds: strict ones take the whole trimmed text or fail, lenient ones read a leading number,
 * ignore what follows and answer 0 when there is none.
 */
#include "BAtext.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

int BAstrcasecmp(const char* a, const char* b) {
  // Null sorts before any text, even an empty one, and two nulls are equal.
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(BAtoLower(*a));
    unsigned char cb = static_cast<unsigned char>(BAtoLower(*b));
    // When only one text has ended the bytes differ, so testing ca for zero is enough to detect
    // that both have. Being unsigned, bytes from 0x80 up sort after ASCII.
    if (ca != cb || ca == 0) return ca - cb;
  }
}

int BAstrncasecmp(const char* a, const char* b, size_t n) {
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  for (; n > 0; --n, ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(BAtoLower(*a));
    unsigned char cb = static_cast<unsigned char>(BAtoLower(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
  return 0;
}

bool BAequalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (BAtoLower(a[i]) != BAtoLower(b[i])) return false;
  return true;
}

char* BAstrupr(char* text) {
  if (text)
    for (char* p = text; *p; ++p) *p = BAtoUpper(*p);
  return text;
}

char* BAstrlwr(char* text) {
  if (text)
    for (char* p = text; *p; ++p) *p = BAtoLower(*p);
  return text;
}

std::string BAtoUpper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = BAtoUpper(c);
  return s;
}

std::string BAtoLower(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = BAtoLower(c);
  return s;
}

int BAlineHasContent(const char* line, char comment) {
  if (!line) return 0;
  // A comment character of '\0' switches comment handling off, since the loop ends at the
  // terminator anyway.
  for (const char* p = line; *p && *p != comment; ++p)
    if (!BAisSpace(static_cast<unsigned char>(*p))) return 1;
  return 0;
}

char* BAtrim(char* text) {
  if (!text) return text;
  size_t len = strlen(text);
  size_t start = 0;
  while (start < len && BAisSpace(static_cast<unsigned char>(text[start]))) ++start;
  while (len > start && BAisSpace(static_cast<unsigned char>(text[len - 1]))) --len;
  // The ranges can overlap, hence memmove. len is still an index into the untrimmed text: for " ab
  // " start is 1 and len is 3, so two bytes move.
  if (start > 0) memmove(text, text + start, len - start);
  text[len - start] = '\0';
  return text;
}

std::string_view BAtrimView(std::string_view text) {
  size_t start = 0, end = text.size();
  while (start < end && BAisSpace(static_cast<unsigned char>(text[start]))) ++start;
  while (end > start && BAisSpace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(start, end - start);
}

bool BAwildcardMatch(const char* text, const char* pattern, bool caseSensitive) {
  if (!pattern || !*pattern) return true;
  // A lone "?" matches text of any length here, while inside a longer pattern it stands for
  // exactly one character.
  if ((pattern[0] == '*' || pattern[0] == '?') && pattern[1] == '\0') return true;
  if (!text) text = "";
  auto same = [caseSensitive](char a, char b) {
    return caseSensitive ? a == b : BAtoUpper(a) == BAtoUpper(b);
  };
  // Greedy walk that, on a mismatch, lets the last "*" swallow one more character.
  const char* t = text;
  const char* p = pattern;
  const char* starP = nullptr;
  const char* starT = nullptr;
  while (*t) {
    if (*p == '*') {
      // The star first matches nothing; the pattern position after it and the text position are
      // kept for a retry.
      starP = ++p;
      starT = t;
    } else if (*p && (*p == '?' || same(*p, *t))) {
      ++p;
      ++t;
    } else if (starP) {
      // For text "aab" and pattern "*ab", the second "a" fails against "b", so matching resumes
      // from the pattern's "a" at text index 1 and succeeds. Only the latest star needs retrying.
      p = starP;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  // The text is used up, so whatever is left of the pattern after its stars makes the match fail.
  return *p == '\0';
}

std::vector<std::string> BAsplitLinesVector(std::string_view text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    size_t stop = end;
    // A carriage return is removed only before a newline; one that ends the last, unterminated
    // line stays.
    if (nl != std::string_view::npos && stop > pos && text[stop - 1] == '\r') --stop;
    // Empty lines are dropped: "a\r\n\r\nb" gives "a" and "b".
    if (stop > pos) lines.emplace_back(text.substr(pos, stop - pos));
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return lines;
}

void BAfreeLines(char** lines, int count) {
  if (!lines) return;
  for (int i = 0; i < count; ++i) free(lines[i]);
  free(lines);
}

char** BAsplitLines(const char* text, int* count) {
  if (count) *count = 0;
  if (!text) return nullptr;
  std::vector<std::string> v = BAsplitLinesVector(text);
  if (v.size() > static_cast<size_t>(INT_MAX)) return nullptr;
  // The extra zeroed slot ends the array with a null pointer. Text without any line still gives an
  // array, so null is left for failure or null text.
  char** out = static_cast<char**>(calloc(v.size() + 1, sizeof(char*)));
  if (!out) return nullptr;
  for (size_t i = 0; i < v.size(); ++i) {
    out[i] = strdup(v[i].c_str());
    if (!out[i]) {
      // Exactly the first i entries are allocated at this point.
      BAfreeLines(out, static_cast<int>(i));
      return nullptr;
    }
  }
  if (count) *count = static_cast<int>(v.size());
  return out;
}

char* BAjoinLines(char* const* lines, int count) {
  if (count < 0 || (!lines && count > 0)) return nullptr;
  size_t total = 1;
  // Two bytes for the separator before each line but the first, one for the terminator: "ab" and
  // "c" need 6. A null entry counts as an empty line.
  for (int i = 0; i < count; ++i) total += (lines[i] ? strlen(lines[i]) : 0) + (i ? 2 : 0);
  char* out = static_cast<char*>(malloc(total));
  if (!out) return nullptr;
  char* w = out;
  for (int i = 0; i < count; ++i) {
    if (i) {
      *w++ = '\r';
      *w++ = '\n';
    }
    if (lines[i]) {
      size_t n = strlen(lines[i]);
      memcpy(w, lines[i], n);
      w += n;
    }
  }
  *w = '\0';
  return out;
}

char* BAutf8ToLatin1(const char* text) {
  if (!text) return nullptr;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  size_t len = strlen(text);
  // Each code point takes at least one input byte and yields one output byte, so this size
  // suffices.
  char* out = static_cast<char*>(malloc(len + 1));
  if (!out) return nullptr;
  size_t o = 0;
  for (size_t i = 0; i < len;) {
    unsigned char c = s[i];
    uint32_t cp;
    size_t n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      // Leads 0xC0 and 0xC1 could only start overlong forms and are already refused, so the
      // overlong test below covers just three and four bytes.
      cp = c & 0x1F;
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      cp = c & 0x0F;
      n = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      cp = c & 0x07;
      n = 4;
    } else {
      free(out);
      return nullptr;
    }
    // A sequence cut off by the end is refused before its continuation bytes are read.
    if (i + n > len) {
      free(out);
      return nullptr;
    }
    for (size_t k = 1; k < n; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) {
        free(out);
        return nullptr;
      }
      // The bytes C3 A9 give 3 shifted left by 6, or 0xC0, combined with 0x29: 0xE9.
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      free(out);
      return nullptr;
    }
    // A valid character outside Latin-1 becomes '?', whereas malformed input gives null, so a
    // caller can tell them apart.
    out[o++] = cp <= 0xFF ? static_cast<char>(cp) : '?';
    i += n;
  }
  out[o] = '\0';
  return out;
}

// Reads the integer after the first dot: "1.2.840" gives 2, "x.-5" gives -5, and text without a
// dot gives 0.
long ParseNumberAfterDot(const char* text) {
  if (!text) return 0;
  const char* dot = strchr(text, '.');
  if (!dot) return 0;
  const char* p = dot + 1;
  while (BAisSpace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Accumulate negatively so LONG_MIN is reachable; clamp as strtol does.
  long value = 0;
  bool overflow = false;
  for (; BAisDigit(static_cast<unsigned char>(*p)); ++p) {
    int d = *p - '0';
    if (!overflow) {
      // Tested before multiplying, because signed overflow is undefined. The division rounds
      // toward zero, which gives the exact lowest value that still fits.
      if (value < (LONG_MIN + d) / 10)
        overflow = true;
      else
        value = value * 10 - d;
    }
  }
  if (overflow) return negative ? LONG_MIN : LONG_MAX;
  if (negative) return value;
  return value == LONG_MIN ? LONG_MAX : -value;
}

int JISescapeKind(unsigned char first, unsigned char second) {
  if (first == '(' && second == 'B') return 1;
  if ((first == ')' && second == 'I') || (first == '(' && second == 'J')) return 2;
  if (first == '$' && second == 'B') return 3;
  return 0;
}

// Two JIS rows share one lead byte: the odd row takes the lower trail bytes, the even row the
// upper ones. 0x34 0x41 gives lead 0x1A + 0x70 = 0x8A and trail 0x41 + 0x7E = 0xBF. The offset
// change at second 0x60 skips trail 0x7F. The input range is not checked.
uint16_t JIStoShiftJIS(unsigned char first, unsigned char second) {
  unsigned lead = ((first + 1u) >> 1) + (first < 0x5F ? 0x70u : 0xB0u);
  unsigned trail;
  if (first & 1u)
    trail = second + (second < 0x60 ? 0x1Fu : 0x20u);
  else
    trail = second + 0x7Eu;
  return static_cast<uint16_t>(((lead & 0xFFu) << 8) | (trail & 0xFFu));
}

// The inverse: for 0x8A 0xBF, b drops to 190 and a becomes 25, so the even row gives hi 52 and lo
// 65, which is 0x34 0x41.
uint16_t JISfromShiftJIS(unsigned char lead, unsigned char trail) {
  unsigned a = lead, b = trail;
  // Closes the gap at 0x7F, which is no trail byte.
  if (b >= 128) --b;
  a -= a < 160 ? 113 : 177;
  unsigned hi, lo;
  if (b < 158) {
    hi = 2 * a + 1;
    lo = b - 31;
  } else {
    hi = 2 * a + 2;
    lo = b - 125;
  }
  return static_cast<uint16_t>(((hi & 0xFFu) << 8) | (lo & 0xFFu));
}

namespace {
template <typename T>
bool parseWhole(std::string_view text, T& out) {
  text = BAtrimView(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // from_chars takes no plus sign, hence its removal, but it does take a minus; without this
    // test "+-5" would pass as -5.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return false;
  }
  if (text.empty()) return false;
  T v{};
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // Trailing characters, as in "12abc", and values out of range both fail, and out keeps its old
  // value.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  out = v;
  return true;
}
}  // namespace

bool BAparseInt(std::string_view text, int64_t& out) { return parseWhole(text, out); }
bool BAparseInt32(std::string_view text, int32_t& out) { return parseWhole(text, out); }
bool BAparseDouble(std::string_view text, double& out) { return parseWhole(text, out); }

int32_t BAleadingInt(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (BAisSpace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t v = 0;
  for (; BAisDigit(static_cast<unsigned char>(*p)); ++p) {
    v = v * 10 + (*p - '0');
    // Capping at 2147483648 keeps v from overflowing however many digits follow, and still lets a
    // negative number reach INT32_MIN.
    if (v > static_cast<int64_t>(INT32_MAX) + 1) v = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

double BAleadingDouble(const char* text) {
  if (!text) return 0.0;
  const char* p = text;
  while (BAisSpace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // from_chars would accept another minus, so "--5" would otherwise be read as 5.
  if (*p == '+' || *p == '-') return 0.0;
  double v = 0.0;
  auto r = std::from_chars(p, p + strlen(p), v);
  // A number out of range for double also answers 0.
  if (r.ec != std::errc()) return 0.0;
  return negative ? -v : v;
}

std::string BAformatDouble(double value, char format, int precision) {
  std::chars_format f = format == 'f'   ? std::chars_format::fixed
                        : format == 'e' ? std::chars_format::scientific
                                        : std::chars_format::general;
  if (precision < 0) precision = 6;
  // Fixed notation of a huge value can need more than 300 digits before the point.
  std::vector<char> buf(static_cast<size_t>(precision) + 400);
  // to_chars ignores the locale, so the decimal separator is a point everywhere.
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, f, precision);
  if (r.ec != std::errc()) return std::string();
  return std::string(buf.data(), r.ptr);
}

std::string BAformatInt(int64_t value) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  // to_chars writes no terminator, so r.ptr marks the end; the longest value needs 20 characters.
  return std::string(buf, r.ptr);
}
