// Text routines of the procedural layers: line tests, trimming, wildcard matching, line lists,
// UTF-8 to Latin-1, the JIS helpers, ASCII-only character tests and locale-free numbers.
//
// Qt sets the user's locale at start-up, so nothing here uses isalpha/toupper/atof/strtod/printf
// for numbers: the character tests are ASCII-only and the numbers go through from_chars/to_chars.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- ASCII-only character helpers (independent of the process locale) ----
constexpr bool BAisSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool BAisDigit(int c) { return c >= '0' && c <= '9'; }
constexpr bool BAisUpper(int c) { return c >= 'A' && c <= 'Z'; }
constexpr bool BAisLower(int c) { return c >= 'a' && c <= 'z'; }
constexpr bool BAisAlpha(int c) { return BAisUpper(c) || BAisLower(c); }
constexpr bool BAisAlnum(int c) { return BAisAlpha(c) || BAisDigit(c); }
constexpr bool BAisXDigit(int c) { return BAisDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
constexpr bool BAisPrint(int c) { return c >= 0x20 && c < 0x7F; }
constexpr char BAtoUpper(char c) {
  return BAisLower(static_cast<unsigned char>(c)) ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char BAtoLower(char c) {
  return BAisUpper(static_cast<unsigned char>(c)) ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII case-insensitive comparisons (strcasecmp/strncasecmp without the locale); null sorts first.
int BAstrcasecmp(const char* a, const char* b);
int BAstrncasecmp(const char* a, const char* b, size_t n);
bool BAequalsNoCase(std::string_view a, std::string_view b);
// In-place ASCII case changes; return the text.
char* BAstrupr(char* text);
char* BAstrlwr(char* text);
std::string BAtoUpper(std::string_view text);
std::string BAtoLower(std::string_view text);

// ---- Lines ----
// 1 when the line holds a character other than white space before the comment character, else 0
// (also for a null line).
int BAlineHasContent(const char* line, char comment = '#');

// Removes white space at both ends, in place; returns the text (null stays null).
char* BAtrim(char* text);
std::string_view BAtrimView(std::string_view text);

// True when the text matches the pattern: "*" any run of characters (also none), "?" any one character.
// A null text counts as empty; a null or empty pattern, "*" alone or "?" alone matches every text.
// Without caseSensitive both sides are compared in (ASCII) upper case.
bool BAwildcardMatch(const char* text, const char* pattern, bool caseSensitive);

// The non-empty lines of a text, split at "\r\n" (a bare "\n" also ends a line, and a "\r" before it
// is dropped). The array and each line are newly allocated (malloc); free them with BAfreeLines.
// Null (count 0) for a null text or when memory runs out; an empty array is allocated when there
// are no lines.
char** BAsplitLines(const char* text, int* count);
void BAfreeLines(char** lines, int count);
std::vector<std::string> BAsplitLinesVector(std::string_view text);

// The lines joined with "\r\n" (none after the last), newly allocated (malloc); null lines count as
// empty; null when memory runs out or for a null array with a positive count.
char* BAjoinLines(char* const* lines, int count);

// A UTF-8 text converted to Latin-1, newly allocated (malloc, the caller frees it). Characters above
// U+00FF become '?'. Null for a null text or malformed UTF-8 (overlong forms, surrogates, truncated
// sequences).
char* BAutf8ToLatin1(const char* text);

// The integer after the first "." of the text, read as strtol reads it in base 10 (leading white
// space, an optional sign, digits; 0 when no digit follows), clamped to the range of long; 0 without
// a dot or for a null text.
long ParseNumberAfterDot(const char* text);

// ---- JIS (ISO 2022 Japanese) ----
// Kind of the escape sequence given by the two bytes after ESC: 1 for "(B" (ASCII), 2 for ")I" or
// "(J" (JIS X 0201), 3 for "$B" (JIS X 0208), else 0.
int JISescapeKind(unsigned char first, unsigned char second);
// True when the kind switches to two bytes per character.
constexpr bool JISisDoubleByteMode(int kind) { return kind == 3; }
// The Shift-JIS pair of a JIS X 0208 character (two bytes 0x21..0x7E), first byte high.
uint16_t JIStoShiftJIS(unsigned char first, unsigned char second);
// The reverse: the JIS X 0208 pair of a Shift-JIS double-byte character, first byte high.
uint16_t JISfromShiftJIS(unsigned char lead, unsigned char trail);

// ---- Locale-free numbers ----
// Whole text (after trimming ASCII white space) as a number; false when it is not one or overflows.
bool BAparseInt(std::string_view text, int64_t& out);
bool BAparseInt32(std::string_view text, int32_t& out);
bool BAparseDouble(std::string_view text, double& out);
// The number at the start of a text, after leading white space (as atoi/atof read it, without the
// locale); 0 for a null text or when no number starts there. The int form clamps to its range.
int32_t BAleadingInt(const char* text);
double BAleadingDouble(const char* text);
// printf-style formatting of a double in the "C" locale: format 'g', 'f' or 'e' with a precision
// (as "%.*g", "%.*f", "%.*e").
std::string BAformatDouble(double value, char format = 'g', int precision = 6);
std::string BAformatInt(int64_t value);
