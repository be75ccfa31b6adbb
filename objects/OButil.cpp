/*
 * Converts between text and the values kept in object records: dates, times, patient names and
 * image type codes. Functions that take a record check its type tag before casting, and the date,
 * time, name and image type setters report bad input with a negative status. The two patient name
 * functions share one format parser and one group splitter, so a format used to take a name apart
 * can also put it together. Dates compare through the same parser that reads them. Nothing is kept
 * between calls; the only static data are constant tables.
 */
#include "OButil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "OBfields.h"
#include "OBrecords.h"

namespace {

const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char toUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Reads 1..maxDigits digits; false when there are none.
bool readNumber(const char*& p, int maxDigits, int* value, int* digits) {
  // The digit limit keeps v from overflowing, and p is left on the first unread character. Callers
  // test that character, so a day of "123" fails because '3' stands where '-' must be.
  int v = 0, n = 0;
  while (n < maxDigits && isDigit(*p)) {
    v = v * 10 + (*p - '0');
    ++p;
    ++n;
  }
  if (n == 0) return false;
  *value = v;
  if (digits) *digits = n;
  return true;
}

// Index just past an ISO 2022 escape sequence starting at s[i] (ESC, intermediates 0x20..0x2F, final).
size_t skipEscape(const std::string& s, size_t i, bool* twoByte) {
  // The designation is judged by the intermediate bytes alone: "$" or "$(" turns two-byte mode on,
  // "(" turns it off, and others such as "$)" leave it as it was.
  size_t j = i + 1;
  std::string seq;
  while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) <= 0x2F) seq += s[j++];
  if (j < s.size()) ++j;  // final byte
  // ESC $ ... designates a two-byte set into G0 (e.g. "$B", "$(D"); ESC ( ... back to one byte.
  if (!seq.empty() && seq[0] == '$' && (seq.size() == 1 || seq[1] == '(')) *twoByte = true;
  else if (!seq.empty() && seq[0] == '(') *twoByte = false;
  return j;
}

// Splits at "=" outside escape sequences and two-byte runs.
std::vector<std::string> splitGroups(const std::string& s) {
  // Starts with one group, so even an empty string gives one empty group and callers can rely on
  // index 0.
  std::vector<std::string> groups(1);
  bool twoByte = false;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '\x1b') {
      size_t j = skipEscape(s, i, &twoByte);
      groups.back().append(s, i, j - i);
      i = j;
    } else if (twoByte) {
      // Two-byte characters are copied as pairs because one of their bytes may equal '=' (0x3D),
      // which must not split the name. A lone last byte is copied singly.
      size_t n = (i + 1 < s.size()) ? 2 : 1;
      groups.back().append(s, i, n);
      i += n;
    } else if (s[i] == '=') {
      groups.emplace_back();
      ++i;
    } else {
      groups.back() += s[i++];
    }
  }
  return groups;
}

// LITERAL must stay last: its value doubles as the number of name tokens when arrays are sized and
// looped over.
enum Token { FAM, FIR, MID, PRE, SUF, MAI, LITERAL };
struct Piece {
  Token token;
  std::string text;  // the literal for LITERAL
};

// Breaks a format into tokens and literals: "%FAM, %FIR" gives FAM, ", ", FIR. A null format or an
// unknown '%' sequence fails, so a literal percent sign cannot be written.
bool parseFormat(const char* format, std::vector<Piece>* pieces) {
  static const struct { const char* name; Token token; } kTokens[] = {
      {"%FAM", FAM}, {"%FIR", FIR}, {"%MID", MID}, {"%PRE", PRE}, {"%SUF", SUF}, {"%MAI", MAI}};
  if (!format) return false;
  const char* p = format;
  while (*p) {
    if (*p == '%') {
      bool found = false;
      for (const auto& t : kTokens)
        if (strncmp(p, t.name, 4) == 0) {
          pieces->push_back({t.token, {}});
          p += 4;
          found = true;
          break;
        }
      if (!found) return false;
    } else {
      // Neighbouring literal characters merge into one piece, so two literals never follow each
      // other and the name splitter can search for the whole separator.
      if (pieces->empty() || pieces->back().token != LITERAL) pieces->push_back({LITERAL, {}});
      pieces->back().text += *p++;
    }
  }
  return true;
}

char* nameField(_patientOB* p, Token t) {
  switch (t) {
    case FAM: return p->familyName;
    case FIR: return p->firstName;
    case MID: return p->middleName;
    case PRE: return p->prefixName;
    case SUF: return p->suffixName;
    case MAI: return p->maidenName;
    default: return nullptr;
  }
}

void trimRight(std::string& s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
}

}  // namespace

// Out must hold 12 bytes: "05-MAR-1949" is 11 characters and a terminator. Years 1950 to 2049 get
// two digits, the same window OBdateParse uses to restore the century, so 2024 becomes "24" and
// reads back as 2024.
int OBdateFormat(int day, int month, int year, char* out) {
  if (!out || day < 1 || day > 31 || month < 1 || month > 12 || year < 0 || year > 9999) return -10200;
  if (year >= 1950 && year <= 2049)
    snprintf(out, 12, "%02d-%s-%02d", day, kMonths[month - 1], year % 100);
  else
    snprintf(out, 12, "%02d-%s-%04d", day, kMonths[month - 1], year);
  return 0;
}

// The outputs are written only after the whole text has passed, so a failed call leaves them
// untouched; DBdateCompare depends on this. Month names match in either case.
int OBdateParse(const char* text, int* day, int* month, int* year) {
  if (!text) return -10200;
  const char* p = text;
  int d = 0, y = 0, digits = 0;
  if (!readNumber(p, 2, &d, nullptr) || *p != '-') return -10200;
  ++p;
  int m = 0;
  for (int i = 0; i < 12 && !m; ++i)
    if (p[0] && p[1] && p[2] && toUpper(p[0]) == kMonths[i][0] && toUpper(p[1]) == kMonths[i][1] &&
        toUpper(p[2]) == kMonths[i][2])
      m = i + 1;
  if (!m) return -10200;
  p += 3;
  if (*p != '-') return -10200;
  ++p;
  if (!readNumber(p, 4, &y, &digits) || *p != '\0' || (digits != 2 && digits != 4)) return -10200;
  // "50" becomes 1950 and "49" becomes 2049; four-digit years are taken as they stand.
  if (digits == 2) y += y >= 50 ? 1900 : 2000;
  if (d < 1 || d > 31) return -10200;
  if (day) *day = d;
  if (month) *month = m;
  if (year) *year = y;
  return 0;
}

// Seconds are optional and a fraction is read but dropped: "7:05" gives 7, 5, 0 and "12:30:15.250"
// gives 12, 30, 15.
int OBtimeParse(const char* text, int* hours, int* minutes, int* seconds) {
  if (!text) return -10200;
  const char* p = text;
  int h = 0, m = 0, s = 0;
  if (!readNumber(p, 2, &h, nullptr) || *p != ':') return -10200;
  ++p;
  if (!readNumber(p, 2, &m, nullptr)) return -10200;
  if (*p == ':') {
    ++p;
    if (!readNumber(p, 2, &s, nullptr)) return -10200;
    if (*p == '.') {
      ++p;
      while (isDigit(*p)) ++p;
    }
  }
  if (*p != '\0' || h > 23 || m > 59 || s > 59) return -10200;
  if (hours) *hours = h;
  if (minutes) *minutes = m;
  if (seconds) *seconds = s;
  return 0;
}

int DBdateCompare(const char* left, const char* right) {
  // A date that does not parse keeps year -1, so it sorts before every valid date and equals
  // another unreadable one.
  int ld = 0, lm = 0, ly = -1, rd = 0, rm = 0, ry = -1;
  OBdateParse(left, &ld, &lm, &ly);
  OBdateParse(right, &rd, &rm, &ry);
  if (ly != ry) return ly < ry ? -1 : 1;
  if (lm != rm) return lm < rm ? -1 : 1;
  if (ld != rd) return ld < rd ? -1 : 1;
  return 0;
}

// Fields whose token is absent from the format stay unchanged. Those named in it are overwritten,
// and become empty when the name is null or too short.
int OBpatientFullNameSet(void* patient, const char* fullName, const char* format) {
  auto* h = static_cast<OBheader*>(patient);
  std::vector<Piece> pieces;
  if (!h || h->type != OB_TYPE_PATIENT || !parseFormat(format, &pieces)) return -10200;
  auto* p = reinterpret_cast<_patientOB*>(h);
  std::string name(fullName ? fullName : "");
  trimRight(name);
  std::vector<std::string> groups = splitGroups(name);
  // values[token] = the token's text in each group
  std::vector<std::vector<std::string>> values(LITERAL);
  for (auto& v : values) v.resize(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    const std::string& s = groups[g];
    size_t pos = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (pieces[i].token == LITERAL) {
        // A literal that is not found at this position is skipped without moving on. With "%FAM,
        // %FIR" and the name "Doe", FAM takes everything and FIR ends up empty.
        if (s.compare(pos, pieces[i].text.size(), pieces[i].text) == 0) pos += pieces[i].text.size();
        continue;
      }
      // The token runs to the next literal (or to the end).
      std::string sep = (i + 1 < pieces.size() && pieces[i + 1].token == LITERAL) ? pieces[i + 1].text : "";
      // With no literal after it, a token takes the rest of the group, so a token directly
      // following another gets nothing.
      size_t end = sep.empty() ? std::string::npos : s.find(sep, pos);
      if (pos > s.size()) pos = s.size();
      std::string v = s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      trimRight(v);
      values[pieces[i].token][g] = v;
      // Stops in front of the separator, which the next literal piece then consumes.
      pos = end == std::string::npos ? s.size() : end;
    }
  }
  for (int t = FAM; t < LITERAL; ++t) {
    bool used = false;
    for (const Piece& piece : pieces) used |= piece.token == t;
    if (!used) continue;
    std::string joined;
    // Empty groups in the middle keep their '=' so later groups hold their position; only trailing
    // ones are cut, so "Jane==" is stored as "Jane".
    for (size_t g = 0; g < groups.size(); ++g) {
      if (g) joined += '=';
      joined += values[t][g];
    }
    while (!joined.empty() && joined.back() == '=') joined.pop_back();
    char* field = nameField(p, static_cast<Token>(t));
    OBcopyText(field, sizeof p->familyName, joined.c_str());
  }
  return 0;
}

int OBpatientFullNameGet(const void* patient, char** out, const char* format) {
  auto* h = static_cast<const OBheader*>(patient);
  std::vector<Piece> pieces;
  if (!out || !h || h->type != OB_TYPE_PATIENT || !parseFormat(format, &pieces)) return -10200;
  auto* p = const_cast<_patientOB*>(reinterpret_cast<const _patientOB*>(h));
  std::vector<std::vector<std::string>> fields(LITERAL);
  // The longest field among the tokens used sets the number of groups. Shorter fields add nothing
  // to the later groups, though the literals are still written there.
  size_t groupCount = 1;
  for (int t = FAM; t < LITERAL; ++t) {
    fields[t] = splitGroups(nameField(p, static_cast<Token>(t)));
    bool used = false;
    for (const Piece& piece : pieces) used |= piece.token == t;
    if (used && fields[t].size() > groupCount) groupCount = fields[t].size();
  }
  std::string result;
  for (size_t g = 0; g < groupCount; ++g) {
    if (g) result += '=';
    for (const Piece& piece : pieces) {
      if (piece.token == LITERAL) result += piece.text;
      else if (g < fields[piece.token].size()) result += fields[piece.token][g];
    }
  }
  // The text is allocated with strdup, so the caller must free() it. On failure *out is left
  // unset.
  char* copy = strdup(result.c_str());
  if (!copy) return -10207;
  *out = copy;
  return 0;
}

// Matching is exact and case-sensitive after outer spaces are removed: " AXIAL " gives 5, "axial"
// gives 99. Null or blank text gives 0, which keeps an empty value apart from an unknown one.
int OBimageTypeCode(const char* text) {
  static const struct { const char* text; int code; } kCodes[] = {
      {"ORIGINAL", 1}, {"DERIVED", 2}, {"PRIMARY", 3}, {"SECONDARY", 4}, {"AXIAL", 5},
      {"LOCALIZER", 6}, {"OTHER", 7}, {"MPR", 8}, {"PROJECTION IMAGE", 9}, {"REFORMATTED", 10},
      {"SUBTRACTION", 11}, {"MIP", 12}, {"EMISSION", 13}, {"TRANSMISSION", 14}, {"REPROJECTION", 15},
      {"SCREEN SAVE", 16}, {"CSA RESAMPLED", 17}, {"NONE", 18},
      {"STATIC", 20}, {"DYNAMIC", 21}, {"GATED", 22}, {"WHOLE BODY", 23}, {"TOMO", 24},
      {"GATED TOMO", 25}, {"RECON TOMO", 26}, {"RECON GATED TOMO", 27}};
  if (!text) return 0;
  std::string t(text);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  size_t start = t.find_first_not_of(' ');
  t = start == std::string::npos ? std::string() : t.substr(start);
  if (t.empty()) return 0;
  for (const auto& c : kCodes)
    if (t == c.text) return c.code;
  return 99;
}

int OBimageSetImageType(void* image, const char* const* values, int count) {
  auto* h = static_cast<OBheader*>(image);
  if (!h || !OBisImageType(h->type) || count < 0 || (count > 0 && !values)) return -10200;
  auto* img = reinterpret_cast<_imageOB*>(h);
  // Values past the eighth are dropped to fit the record's array, and unused slots are zeroed so
  // no codes of an earlier call remain.
  if (count > 8) count = 8;
  for (int i = 0; i < 8; ++i) img->imageType[i] = static_cast<int16_t>(i < count ? OBimageTypeCode(values[i]) : 0);
  img->imageTypeCount = count;
  return 0;
}

int OBimageGetImageTypePixel(const void* image, int* v1, int* v2, int* v3, int* v4) {
  auto* h = static_cast<const OBheader*>(image);
  if (!h || !OBisImageType(h->type)) return -10200;
  auto* img = reinterpret_cast<const _imageOB*>(h);
  int* outs[4] = {v1, v2, v3, v4};
  // Null outputs are skipped, and positions beyond the stored count answer 0.
  for (int i = 0; i < 4; ++i)
    if (outs[i]) *outs[i] = i < img->imageTypeCount ? img->imageType[i] : 0;
  return 0;
}

int OBimageIsTagged(const void* image) {
  auto* h = static_cast<const OBheader*>(image);
  // The whole && chain is the condition of ?:, so a null record or one of another type answers 0,
  // not an error code.
  return h && OBisImageType(h->type) && reinterpret_cast<const _imageOB*>(h)->tagged ? 1 : 0;
}

int OBtextIsSR(const void* text) {
  auto* h = static_cast<const OBheader*>(text);
  return h && h->type == OB_TYPE_TEXT && reinterpret_cast<const _textOB*>(h)->kind == OB_TEXT_SR ? 1 : 0;
}

int OBtextIsSound(const void* text) {
  auto* h = static_cast<const OBheader*>(text);
  return h && h->type == OB_TYPE_TEXT && reinterpret_cast<const _textOB*>(h)->kind == OB_TEXT_SOUND ? 1 : 0;
}
