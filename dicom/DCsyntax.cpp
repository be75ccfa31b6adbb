// Transfer-syntax and byte-level helpers of the DC library.
#include "DCsyntax.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "BAstream.h"
#include "DCdictionary.h"

namespace {

// Answers questions about UIDs and texts by exact comparison, and converts bytes, stream positions
// and numbers. The syntax tests build on one another: encapsulated is derived from explicit VR and
// byte order, and lossy from encapsulated. Null texts are accepted and get each function's default
// answer. No state is kept between calls.
bool same(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

constexpr const char* kImplicitLE = "1.2.840.10008.1.2";
constexpr const char* kExplicitLE = "1.2.840.10008.1.2.1";
constexpr const char* kExplicitBE = "1.2.840.10008.1.2.2";

}  // namespace

const char* DCsopClassPrefix(const char* uid) {
  static const struct {
    const char* suffix;
    const char* prefix;
  } kPrefixes[] = {
      {"1", "CR"},   {"2", "CT"},  {"3", "US"},  {"3.1", "US"},  {"6", "US"},  {"6.1", "US"},
      {"4", "MR"},   {"5", "NM"},  {"20", "NM"}, {"7", "SC"},    {"8", "ST"},  {"9", "ST"},
      {"10", "ST"},  {"11", "ST"}, {"12.1", "XA"}, {"12.3", "XA"}, {"12.2", "RF"}, {"128", "PT"},
  };
  static const char kBase[] = "1.2.840.10008.5.1.4.1.1.";
  if (!uid || std::strncmp(uid, kBase, sizeof kBase - 1) != 0) return "";
  const char* rest = uid + sizeof kBase - 1;
  // The whole remainder must match: the base followed by 2 gives CT, while 2.1 gives the empty
  // text.
  for (const auto& p : kPrefixes)
    if (std::strcmp(rest, p.suffix) == 0) return p.prefix;
  return "";
}

int DCphotometricCode(const char* text) {
  static const struct {
    const char* name;
    int code;
  } kCodes[] = {
      {"MONOCHROME1", 1}, {"MONOCHROME2", 2}, {"PALETTE COLOR", 3}, {"PALETTE_COLOR", 3},
      {"RGB", 4},         {"HSV", 5},         {"ARGB", 6},          {"CMYK", 7},
      {"YBR_FULL", 8},    {"YBR_FULL_422", 9}, {"YBR_PARTIAL_422", 10},
  };
  if (!text) return 0;
  // The match is exact, case included: RGB with a trailing space gives 0.
  for (const auto& c : kCodes)
    if (std::strcmp(text, c.name) == 0) return c.code;
  return 0;
}

int DCbyteOrderOfSyntax(const char* uid) { return same(uid, kExplicitBE) ? 4321 : 1234; }
int DCisExplicitVrSyntax(const char* uid) { return same(uid, kImplicitLE) ? 0 : 1; }

int DCisEncapsulatedSyntax(const char* uid) {
  if (!uid) return 0;
  return DCisExplicitVrSyntax(uid) && DCbyteOrderOfSyntax(uid) == 1234 && !same(uid, kExplicitLE);
}

int DCisLossySyntax(const char* uid) {
  return DCisEncapsulatedSyntax(uid) && !DCisLosslessJpegSyntax(uid) && !DCisRleSyntax(uid);
}

void DCswap32(void* word) {
  auto* b = static_cast<unsigned char*>(word);
  std::swap(b[0], b[3]);
  std::swap(b[1], b[2]);
}

void DCswap64(void* number) {
  auto* b = static_cast<unsigned char*>(number);
  for (int i = 0; i < 4; ++i) std::swap(b[i], b[7 - i]);
}

void DCswapPairs(void* buffer, int64_t length) {
  if (!buffer || length < 2) return;
  auto* b = static_cast<unsigned char*>(buffer);
  for (int64_t i = 0; i + 1 < length; i += 2) std::swap(b[i], b[i + 1]);
}

void DCswapQuads(void* buffer, int64_t length) {
  if (!buffer || length < 4) return;
  auto* b = static_cast<unsigned char*>(buffer);
  // With a length of 10, bytes 0-3 and 4-7 are reversed and bytes 8 and 9 stay.
  for (int64_t i = 0; i + 3 < length; i += 4) DCswap32(b + i);
}

char* DCtrimRight(char* text) {
  if (!text) return text;
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
  return text;
}

int64_t DCstreamSize(BAstream* stream) {
  if (!stream) return 0;
  int64_t here = BAstreamTell(stream);
  if (here < 0) return 0;
  // Origin 2 counts from the end and 0 from the start, as in fseek. A failed return to the old
  // position also gives 0, even though the size was read.
  if (BAstreamSeek(stream, 0, 2) != 0) return 0;
  int64_t size = BAstreamTell(stream);
  if (BAstreamSeek(stream, here, 0) != 0) return 0;
  return size < 0 ? 0 : size;
}

void DCfreeFlaggedText(int32_t* flag, char** text) {
  if (!flag || !text) return;
  // A clear flag means the text is not owned here, so the pointer is dropped without being freed.
  if (*flag) std::free(*text);
  *text = nullptr;
  *flag = 0;
}

int32_t DCdoubleToInt32(double v) {
  // NaN has to go first, since it compares false with both limits. The limits come before the cast
  // because casting an out-of-range double to int32_t is undefined; -3.7 becomes -3.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
