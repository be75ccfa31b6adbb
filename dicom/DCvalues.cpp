// Person-name parsing and formatting, time-text re-laying and the DA/TM/DT/PN value classes.
#include "DCvalues.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "DCdataset.h"
#include "DCdictionary.h"
#include "DCiso2022.h"

namespace {

// Splits person names into five owned component texts, joins them again, re-lays time texts, and
// wraps names, dates and times in value classes. The free functions do the name work on a caller's
// array of five pointers; DCdataVrPN owns such an array and forwards to them, while the date and
// time classes hand a pattern to their BAdate, BAtime or BAdateTime base. Texts returned or stored
// come from malloc and are released with free. The name functions build new texts before they free
// old ones, so a failure leaves the target as it was.
char* dup(std::string_view s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (!p) return nullptr;
  // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
  if (!s.empty()) std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  return p;
}

// Position of the first single-byte c in s, or s.size().
size_t findIso(std::string_view s, char c) {
  // In ISO 2022 text the second byte of a two-byte character can have the value of '^' or '=', so
  // a plain strchr could split a name inside a character.
  const char* p = DCstrchrIso2022(s.data(), s.size(), c, DClocalCodePage());
  return static_cast<size_t>(p - s.data());
}

// One step of a name pattern: which component to fill and the character that ends its text. The
// separator is also 0 when the next token follows directly.
struct Token {
  int component;
  char separator;  // 0 for the last token
};

// Turns "%FAM^%FIR" into {0, '^'} and {1, 0}. The pattern must begin with a token and may hold one
// character between tokens; a second one makes the next round fail on the '%' test.
bool parsePattern(const char* pattern, std::vector<Token>& tokens) {
  static const char* const kNames[DC_PN_COMPONENTS] = {"FAM", "FIR", "MID", "PRE", "SUF"};
  if (!std::strchr(pattern, '%')) return false;
  const char* p = pattern;
  while (*p) {
    if (*p != '%') return false;
    int component = -1;
    for (int i = 0; i < DC_PN_COMPONENTS; ++i)
      if (std::strncmp(p + 1, kNames[i], 3) == 0) component = i;
    if (component < 0) return false;
    // The match above covered three letters after the '%', so four characters are known to be
    // there.
    p += 4;
    char sep = 0;
    if (*p && *p != '%') sep = *p++;
    tokens.push_back({component, sep});
  }
  return !tokens.empty();
}

}  // namespace

// ---- Person names ----

int DCpersonNameClear(char** components) {
  if (!components) return DC_BAD_ARGUMENT;
  for (int i = 0; i < DC_PN_COMPONENTS; ++i) {
    std::free(components[i]);
    components[i] = nullptr;
  }
  return DC_OK;
}

// Splits the text first by '=' into groups, then each group by the pattern's separators, and
// collects by component. "A^B=X^Y" gives family "A=X" and given "B=Y"; the other components hold
// just "=" and end up null.
int DCpersonNameParse(char** components, const char* text, const char* pattern) {
  if (!components || !text || !pattern) return DC_BAD_ARGUMENT;
  std::vector<Token> tokens;
  if (!parsePattern(pattern, tokens)) return DC_BAD_ARGUMENT;

  std::string_view all(text);
  std::vector<std::string_view> groups;
  for (int g = 0; g < 3; ++g) {
    // The third group takes everything left, further '=' characters included.
    if (g == 2) {
      groups.push_back(all);
      break;
    }
    size_t eq = findIso(all, '=');
    groups.push_back(all.substr(0, eq));
    if (eq >= all.size()) break;
    all = all.substr(eq + 1);
  }

  std::string built[DC_PN_COMPONENTS];
  for (size_t g = 0; g < groups.size(); ++g) {
    std::string_view rest = groups[g];
    bool exhausted = false;
    for (size_t k = 0; k < tokens.size(); ++k) {
      std::string_view part;
      if (!exhausted) {
        // The last token, or one without a separator, takes the rest of the group: with the
        // standard pattern "A^B^C^D^E^F" leaves "E^F" in the suffix.
        if (k + 1 == tokens.size() || tokens[k].separator == 0) {
          part = rest;
          exhausted = true;
        } else {
          size_t at = findIso(rest, tokens[k].separator);
          part = rest.substr(0, at);
          if (at >= rest.size())
            exhausted = true;
          else
            rest = rest.substr(at + 1);
        }
      }
      // Each group of a component holds at most 64 characters.
      if (part.size() > DC_PN_GROUP_MAX) part = part.substr(0, DC_PN_GROUP_MAX);
      built[tokens[k].component].append(part);
    }
    // All five components get the '=' even when this group gave them nothing, so that a text's
    // position still tells its group: an ideographic part alone becomes "=X".
    if (g + 1 < groups.size())
      for (auto& b : built) b.push_back('=');
  }

  char* result[DC_PN_COMPONENTS] = {};
  for (int i = 0; i < DC_PN_COMPONENTS; ++i) {
    const std::string& b = built[i];
    // Bare '=' signs mean that no group held text, and such a component counts as missing.
    if (b.empty() || b == "=" || b == "==") continue;
    result[i] = dup(b);
    if (!result[i]) {
      DCpersonNameClear(result);
      return DC_NO_MEMORY;
    }
  }
  // The old texts go last, so the source text may itself be one of the components being replaced.
  DCpersonNameClear(components);
  for (int i = 0; i < DC_PN_COMPONENTS; ++i) components[i] = result[i];
  return DC_OK;
}

// Reverses the parse with the fixed separators '^' and '=': family "A=X" and given "B=Y" give
// "A^B=X^Y". The caller frees the result.
char* DCpersonNameFormat(char* const* components) {
  if (!components) return nullptr;
  int last = -1;
  for (int i = 0; i < DC_PN_COMPONENTS; ++i)
    if (components[i] && *components[i]) last = i;
  // A name without text yields an owned empty text, which keeps null for a null argument or lack
  // of memory.
  if (last < 0) return dup("");

  std::string groups[3];
  int present = 1;  // groups written: every group that holds text or that a component carries
  int used[3] = {0, 0, 0};  // index of the last component written into each group
  for (int i = 0; i <= last; ++i) {
    std::string_view c = components[i] ? std::string_view(components[i]) : std::string_view();
    std::string_view parts[3];
    int count = 1;
    for (int g = 0; g < 3; ++g) {
      if (g == 2) {
        parts[g] = c;
        break;
      }
      size_t eq = findIso(c, '=');
      parts[g] = c.substr(0, eq);
      if (eq >= c.size()) break;
      c = c.substr(eq + 1);
      ++count;
    }
    // A component may carry empty groups, and these count: "A==" is written back with both '='
    // signs.
    if (components[i] && *components[i] && count > present) present = count;
    for (int g = 0; g < 3; ++g) {
      // Skipping an empty part leaves used[g] behind, and the next text makes up the missing
      // separators: family "A" and middle "B" add two '^' and give "A^^B".
      if (parts[g].empty()) continue;
      // Empty parts between written ones keep their separators; trailing ones are left out.
      groups[g].append(static_cast<size_t>(i - used[g]), '^');
      groups[g].append(parts[g]);
      used[g] = i;
      if (g + 1 > present) present = g + 1;
    }
  }
  std::string out = groups[0];
  for (int g = 1; g < present; ++g) out += "=" + groups[g];
  return dup(out);
}

// The pointer stays owned by the array and is valid until that component is set or cleared. Null
// stands for a missing component as well as for a bad index.
const char* DCpersonNameGet(char* const* components, int index) {
  if (!components || index < 0 || index >= DC_PN_COMPONENTS) return nullptr;
  return components[index];
}

// Stores the text as it is, without splitting at '^' or '='. An empty text is kept as an empty
// text and differs from null in DCpersonNameEqual.
int DCpersonNameSet(char** components, int index, const char* text) {
  if (!components || index < 0 || index >= DC_PN_COMPONENTS) return DC_BAD_ARGUMENT;
  char* copy = nullptr;
  if (text) {
    copy = dup(text);
    if (!copy) return DC_NO_MEMORY;
  }
  // The copy exists by now, so passing a component its own text works.
  std::free(components[index]);
  components[index] = copy;
  return DC_OK;
}

// Copies all five texts before touching the target, which therefore keeps its old name when memory
// runs out.
int DCpersonNameCopy(char** to, char* const* from) {
  if (!to || !from) return DC_BAD_ARGUMENT;
  if (to == from) return DC_OK;
  char* copy[DC_PN_COMPONENTS] = {};
  for (int i = 0; i < DC_PN_COMPONENTS; ++i) {
    if (!from[i]) continue;
    copy[i] = dup(from[i]);
    if (!copy[i]) {
      DCpersonNameClear(copy);
      return DC_NO_MEMORY;
    }
  }
  DCpersonNameClear(to);
  for (int i = 0; i < DC_PN_COMPONENTS; ++i) to[i] = copy[i];
  return DC_OK;
}

// Compares byte by byte. Two missing components are equal, but a missing one and an empty one are
// not.
int DCpersonNameEqual(char* const* a, char* const* b) {
  if (!a || !b) return a == b;
  for (int i = 0; i < DC_PN_COMPONENTS; ++i) {
    if (!a[i] || !b[i]) {
      if (a[i] != b[i]) return 0;
      continue;
    }
    if (std::strcmp(a[i], b[i]) != 0) return 0;
  }
  return 1;
}

// ---- Time texts ----

int DCconvertTimeText(const char* source, const char* sourcePattern, const char* targetPattern, char** out) {
  if (!source || !sourcePattern || !targetPattern || !out) return DC_BAD_RECORD;
  *out = nullptr;
  // Positions beyond the shorter of text and pattern are not read: "12" with "hhmmss" gives 12
  // hours, 0 minutes and 0 seconds.
  size_t limit = std::min(std::strlen(source), std::strlen(sourcePattern));
  // Reads the first run of the letter in the source pattern and takes the digits found at the same
  // positions; other characters there are passed over.
  auto field = [&](char letter) {
    size_t i = 0;
    while (i < limit && sourcePattern[i] != letter) ++i;
    long value = 0;
    while (i < limit && sourcePattern[i] == letter) {
      char c = source[i];
      if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
      ++i;
    }
    return value;
  };
  long hours = field('h'), minutes = field('m'), seconds = field('s');
  size_t n = std::strlen(targetPattern);
  char* text = static_cast<char*>(std::malloc(n + 1));
  if (!text) return DC_NO_MEMORY;
  text[n] = '\0';
  // Filling from the right takes the lowest digit first, so 9 hours under "hh" become '9', then
  // '0'. A longer run gets leading zeros and a shorter one loses the high digits. Other pattern
  // characters are copied as themselves.
  for (size_t k = n; k-- > 0;) {
    char p = targetPattern[k];
    long* number = p == 'h' ? &hours : p == 'm' ? &minutes : p == 's' ? &seconds : nullptr;
    if (number) {
      text[k] = static_cast<char>('0' + *number % 10);
      *number /= 10;
    } else {
      text[k] = p;
    }
  }
  *out = text;
  return DC_OK;
}

// ---- Value classes ----

DCdataVr::~DCdataVr() = default;

DCdataVrDA::DCdataVrDA() : DCdataVr(DC_VR_DA) {}
DCdataVrDA::DCdataVrDA(const BAdate& date) : DCdataVr(DC_VR_DA), BAdate(date) {}
// Takes the compact form; text with dots goes through fromString, which chooses the pattern.
DCdataVrDA::DCdataVrDA(const char* text) : DCdataVr(DC_VR_DA) { BAdate::parse(text, "YYYYMMDD"); }
DCdataVrDA::DCdataVrDA(int32_t year, int32_t month, int32_t day) : DCdataVr(DC_VR_DA), BAdate(year, month, day) {}

bool DCdataVrDA::fromString(const char* text) {
  // Null empties the value as well as failing, so no earlier date remains.
  if (!text) {
    BAdate::clear();
    return false;
  }
  return BAdate::parse(text, std::strchr(text, '.') ? "YYYY.MM.DD" : "YYYYMMDD");
}

std::string DCdataVrDA::toString() const { return formatted("YYYYMMDD"); }

DCdataVrTM::DCdataVrTM() : DCdataVr(DC_VR_TM) {}
DCdataVrTM::DCdataVrTM(const BAtime& time) : DCdataVr(DC_VR_TM), BAtime(time) {}
DCdataVrTM::DCdataVrTM(const char* text) : DCdataVr(DC_VR_TM) { BAtime::parse(text, "hhmmss.ffffff"); }

bool DCdataVrTM::fromString(const char* text) {
  if (!text) {
    BAtime::clear();
    return false;
  }
  return BAtime::parse(text, std::strchr(text, ':') ? "hh:mm:ss.ffffff" : "hhmmss.ffffff");
}

std::string DCdataVrTM::toString() const { return formatted("hhmmss.ffffff"); }

DCdataVrDT::DCdataVrDT() : DCdataVr(DC_VR_DT) {}
DCdataVrDT::DCdataVrDT(const BAdateTime& dt) : DCdataVr(DC_VR_DT), BAdateTime(dt) {}
// Inside a constructor the virtual call resolves to this class's own fromString.
DCdataVrDT::DCdataVrDT(const char* text) : DCdataVr(DC_VR_DT) { fromString(text); }

bool DCdataVrDT::fromString(const char* text) {
  if (!text) {
    BAdateTime::clear();
    return false;
  }
  return BAdateTime::parse(text, "YYYYMMDDhhmmss.ffffff");
}

std::string DCdataVrDT::toString() const { return formatted("YYYYMMDDhhmmss.ffffff"); }

DCdataVrPN::DCdataVrPN(const char* text) : DCdataVr(DC_VR_PN) {
  if (text) fromString(text);
}
// The copy frees what the target held, so it relies on components_ starting out as nulls through
// the member initialiser.
DCdataVrPN::DCdataVrPN(const DCdataVrPN& other) : DCdataVr(DC_VR_PN) { assign(other); }
DCdataVrPN& DCdataVrPN::operator=(const DCdataVrPN& other) {
  assign(other);
  return *this;
}
DCdataVrPN::~DCdataVrPN() { DCpersonNameClear(components_); }

// Unlike the date classes, a null text is refused by the parser and leaves the old name in place.
bool DCdataVrPN::fromString(const char* text) {
  return DCpersonNameParse(components_, text, DC_PN_PATTERN) == DC_OK;
}

std::string DCdataVrPN::toString() const {
  char* text = DCpersonNameFormat(components_);
  std::string s = text ? text : "";
  std::free(text);
  return s;
}

// The accessors use the parser's component order, 0 to 4. The text returned holds all groups
// joined by '=', not just the alphabetic one.
const char* DCdataVrPN::getFamilyName() const { return components_[0]; }
bool DCdataVrPN::setFamilyName(const char* t) { return setComponent(0, t) == DC_OK; }
const char* DCdataVrPN::getGivenName() const { return components_[1]; }
bool DCdataVrPN::setGivenName(const char* t) { return setComponent(1, t) == DC_OK; }
const char* DCdataVrPN::getMiddleName() const { return components_[2]; }
bool DCdataVrPN::setMiddleName(const char* t) { return setComponent(2, t) == DC_OK; }
const char* DCdataVrPN::getPrefix() const { return components_[3]; }
bool DCdataVrPN::setPrefix(const char* t) { return setComponent(3, t) == DC_OK; }
const char* DCdataVrPN::getSuffix() const { return components_[4]; }
bool DCdataVrPN::setSuffix(const char* t) { return setComponent(4, t) == DC_OK; }
void DCdataVrPN::clear() { DCpersonNameClear(components_); }
void DCdataVrPN::assign(const DCdataVrPN& other) { DCpersonNameCopy(components_, other.components_); }
bool DCdataVrPN::equals(const DCdataVrPN& other) const {
  return DCpersonNameEqual(components_, other.components_) == 1;
}
bool DCdataVrPN::notEquals(const DCdataVrPN& other) const { return !equals(other); }
int DCdataVrPN::setComponent(int index, const char* text) { return DCpersonNameSet(components_, index, text); }
const char* DCdataVrPN::getComponent(int index) const { return DCpersonNameGet(components_, index); }
