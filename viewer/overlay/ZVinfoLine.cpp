/*
 * Turns a line of overlay text with embedded "$...$" tokens into the text shown for one image.
 * ZVinfoLine::Parse splits the line once into literals and tokens, and Evaluate joins them again
 * for each source. A token takes its value from an information record, a DICOM element or a
 * computed variable, then formats it by its own format or a default. Missing or unreadable data
 * gives an empty text, not an error. The default date and time patterns are the state shared by
 * all tokens, guarded by a mutex.
 */
#include "ZVinfoLine.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cmath>
#include <cstring>
#include <mutex>

#include "BAidTable.h"
#include "BAtext.h"
#include "DCdataset.h"
#include "IOitems.h"
#include "OButil.h"
#include "QnResources.h"
#include "QnUIunits.h"
#include "ZVframe.h"
#include "QnOriginalImage.h"
#include "ZVimageItem.h"
#include "ZVinfoSource.h"
#include "ZVinfoText.h"
#include "ZVwindowLevel.h"

namespace {

// Name to id, used when a token is parsed. A new variable needs an entry here, its name in
// kVarNames and a case in varValue.
BAidEntry gVarEntries[] = {
    {"VarUnknown", VarUnknown}, {"VarCurPage", VarCurPage}, {"VarNbPages", VarNbPages},
    {"VarCurPageFull", VarCurPageFull}, {"VarNbPagesFull", VarNbPagesFull}, {"VarTodayDate", VarTodayDate},
    {"VarWindowWidth", VarWindowWidth}, {"VarWindowCenter", VarWindowCenter},
    {"VarWindowLevels", VarWindowLevels}, {"VarImageMin", VarImageMin}, {"VarImageMax", VarImageMax},
    {"VarImageNumber", VarImageNumber}, {"VarDicomImageNumber", VarDicomImageNumber},
    {"VarPixelType", VarPixelType}, {"VarModality", VarModality}, {"VarNbColumnsXLines", VarNbColumnsXLines},
    {"VarIsLossy", VarIsLossy}, {"VarNumberOfImages", VarNumberOfImages},
    {"VarStudySizeFootInch", VarStudySizeFootInch}, {"VarStudyWeightPounds", VarStudyWeightPounds},
    {"VarTomoOrientation", VarTomoOrientation}, {"VarMRAcquisitionMatrix", VarMRAcquisitionMatrix},
    {"VarImageTitle", VarImageTitle}, {"VarZoomFactor", VarZoomFactor}, {"VarPatientAge", VarPatientAge},
    {"VarDisplayMatrix", VarDisplayMatrix}, {"VarContrastAgentMark", VarContrastAgentMark},
    {"VarTomoOrientationShort", VarTomoOrientationShort}, {"VarMRshotNumber", VarMRshotNumber},
    {"VarMRphaseEncodingRow", VarMRphaseEncodingRow}, {"VarMRphaseEncodingCol", VarMRphaseEncodingCol},
    {"VarPETtotalDose_mCi", VarPETtotalDose_mCi}, {"VarPETtotalDose_MBq", VarPETtotalDose_MBq},
    {"VarCustomString", VarCustomString}, {"VarSliceLocation", VarSliceLocation},
    {"VarSliceLocationAlt", VarSliceLocationAlt}, {"VarSliceLocationTag", VarSliceLocationTag},
    {"VarPatientAge2", VarPatientAge2},
};
BAidTable gVarTable = BAidTableMake(gVarEntries, sizeof(gVarEntries) / sizeof(gVarEntries[0]));
// Indexed by id, so the order must follow the enum values exactly; a name left out in the middle
// would shift those after it.
const char* const kVarNames[ZV_VAR_COUNT] = {
    "VarUnknown", "VarCurPage", "VarNbPages", "VarCurPageFull", "VarNbPagesFull", "VarTodayDate",
    "VarWindowWidth", "VarWindowCenter", "VarWindowLevels", "VarImageMin", "VarImageMax", "VarImageNumber",
    "VarDicomImageNumber", "VarPixelType", "VarModality", "VarNbColumnsXLines", "VarIsLossy",
    "VarNumberOfImages", "VarStudySizeFootInch", "VarStudyWeightPounds", "VarTomoOrientation",
    "VarMRAcquisitionMatrix", "VarImageTitle", "VarZoomFactor", "VarPatientAge", "VarDisplayMatrix",
    "VarContrastAgentMark", "VarTomoOrientationShort", "VarMRshotNumber", "VarMRphaseEncodingRow",
    "VarMRphaseEncodingCol", "VarPETtotalDose_mCi", "VarPETtotalDose_MBq", "VarCustomString",
    "VarSliceLocation", "VarSliceLocationAlt", "VarSliceLocationTag", "VarPatientAge2"};

// Guards both patterns. Readers copy a pattern under the lock and format after releasing it.
std::mutex gFormatsMutex;
std::string gDatePattern = "%m/%d/%y";  // the C locale's date and time forms
std::string gTimePattern = "%H:%M:%S";

std::string toUtf8(const QString& s) { return s.toUtf8().toStdString(); }

// Supplies exactly one argument, so the format must hold exactly one conversion of the matching
// kind. The callers pass either a format accepted by ZVformatIsSafe or a fixed default.
std::string formatOne(const std::string& format, const QnFmtArg& arg) {
  return toUtf8(QnFormatV(QString::fromUtf8(format.c_str()), std::vector<QnFmtArg>{arg}));
}

// The value of one information item, as IOobjectVaGet answers it (false when it cannot be read).
struct ItemValue {
  // Owned by this struct and freed with it, hence no copying: two copies would free the same
  // value. Text taken from it must be copied before the ItemValue goes out of scope.
  IOvalue v;
  bool ok = false;
  ItemValue() { IOvalueInit(&v); }
  ~ItemValue() { IOvalueFree(&v); }
  ItemValue(const ItemValue&) = delete;
  ItemValue& operator=(const ItemValue&) = delete;
};

bool readItem(const void* record, int32_t id, ItemValue& out) {
  // A negative id is what an unknown item name leads to, so callers may pass a looked-up id
  // unchecked.
  if (!record || id < 0) return false;
  IOobject bundle;
  if (IOinitObject(&bundle, record) != 0) return false;
  out.ok = IOobjectVaGet(&bundle, id, &out.v) == 0;
  return out.ok;
}

int32_t itemId(const char* name) { return IOgetIoNidFromName(name); }

// A record item by name as text (empty when missing).
std::string itemText(const void* record, const char* name) {
  ItemValue v;
  if (!readItem(record, itemId(name), v)) return std::string();
  switch (v.v.kind) {
    case IO_VALUE_DATE:
    case IO_VALUE_TEXT: return v.v.text ? v.v.text : "";
    case IO_VALUE_FLOAT: return BAformatDouble(v.v.f, 'g', 9);
    case IO_VALUE_INT: return BAformatInt(v.v.i);
    default: return std::string();
  }
}

// Text and date values count as not numeric. On false `*out` keeps its former content, which lets
// a caller preset a default and ignore the result, as VarMRshotNumber does.
bool itemNumber(const void* record, const char* name, double* out) {
  ItemValue v;
  if (!readItem(record, itemId(name), v)) return false;
  if (v.v.kind == IO_VALUE_FLOAT) *out = v.v.f;
  else if (v.v.kind == IO_VALUE_INT) *out = v.v.i;
  else return false;
  return true;
}

bool isIn(const char* name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

void replaceAll(std::string& s, char from, char to) {
  for (char& c : s)
    if (c == from) c = to;
}

// The values of an element, one text per value (a single stored text holding backslashes is split).
std::vector<std::string> elementTexts(DCelement* e) {
  std::vector<std::string> out;
  for (DCvalue* v = DCnextValue(e, nullptr); v; v = DCnextValue(e, v)) {
    const char* t = DCvalueText(v);
    // A value without text still takes a place, so the later ones keep their index for the token's
    // occurrence number.
    out.push_back(t ? t : "");
  }
  // "1\2\" becomes "1", "2" and an empty third text. An element that already has several values is
  // left as it is.
  if (out.size() == 1 && out[0].find('\\') != std::string::npos) {
    std::string all = out[0];
    out.clear();
    size_t start = 0;
    for (;;) {
      size_t p = all.find('\\', start);
      out.push_back(all.substr(start, p == std::string::npos ? std::string::npos : p - start));
      if (p == std::string::npos) break;
      start = p + 1;
    }
  }
  return out;
}

// Reads exactly n digits from pos; a shorter text or any other character fails and leaves `*out`
// unset.
bool parseDigits(const std::string& s, size_t pos, size_t n, int* out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (!BAisDigit(static_cast<unsigned char>(s[i]))) return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

// DICOM DA "YYYYMMDD" (also "YYYY.MM.DD").
bool parseDicomDate(std::string s, int* y, int* m, int* d) {
  s = std::string(BAtrimView(s));
  // "2024.03.05" becomes "20240305", so one length check and one set of offsets serve both forms.
  if (s.size() == 10 && s[4] == '.' && s[7] == '.') s = s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2);
  if (s.size() != 8 || !parseDigits(s, 0, 4, y) || !parseDigits(s, 4, 2, m) || !parseDigits(s, 6, 2, d)) return false;
  // QDate rejects dates that are well formed but do not exist, such as 20230230.
  return QDate(*y, *m, *d).isValid();
}

// DICOM TM "HHMMSS.frac" (minutes and seconds optional; also with colons).
bool parseDicomTime(std::string s, int* h, int* mi, int* se) {
  s = std::string(BAtrimView(s));
  // Digits up to the fraction, colons dropped: "12:34:56.789" gives "123456".
  std::string digits;
  for (char c : s) {
    if (c == '.') break;
    if (c != ':') digits += c;
  }
  *mi = *se = 0;
  if (!parseDigits(digits, 0, 2, h) || *h > 23) return false;
  if (digits.size() >= 4 && (!parseDigits(digits, 2, 2, mi) || *mi > 59)) return false;
  // Second 60 is let through for a leap second; tagValue lowers it to 59 before formatting.
  if (digits.size() >= 6 && (!parseDigits(digits, 4, 2, se) || *se > 60)) return false;
  // Only whole pairs are accepted: "12" and "1234" pass, "123" does not.
  if (digits.size() != 2 && digits.size() != 4 && digits.size() != 6) return false;
  return true;
}

const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* kMonthsLong[] = {"January", "February", "March",     "April",   "May",      "June",
                             "July",    "August",   "September", "October", "November", "December"};
// Starts on Monday because QDate::dayOfWeek returns 1 for Monday.
const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// The last two digits, so 2024 gives "24" for "%y"; a negative remainder is written as "00".
std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v % 100 < 0 ? 0 : v % 100);
  return b;
}

// strftime-style patterns written without the C library, so the process locale has no say.
std::string formatDateTime(const std::string& pattern, const QDateTime& t) {
  // The date must be valid: month and weekday index the name tables after subtracting 1, and an
  // invalid QDate returns 0 for both. FormatDate and FormatTime ensure this.
  std::string out;
  const QDate d = t.date();
  const QTime tm = t.time();
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    // A "%" at the very end has no conversion letter and is written as it stands.
    if (c != '%' || i + 1 >= pattern.size()) {
      out += c;
      continue;
    }
    c = pattern[++i];
    if (c == '#' && i + 1 < pattern.size()) c = pattern[++i];  // "%#d": no leading zero
    switch (c) {
      case 'd': out += two(d.day()); break;
      case 'e': out += (d.day() < 10 ? " " : "") + std::to_string(d.day()); break;
      case 'm': out += two(d.month()); break;
      case 'Y': out += std::to_string(d.year()); break;
      case 'y': out += two(d.year()); break;
      case 'b':
      case 'h': out += kMonths[d.month() - 1]; break;
      case 'B': out += kMonthsLong[d.month() - 1]; break;
      case 'a': out += kDays[d.dayOfWeek() - 1]; break;
      case 'j': {
        char b[8];
        std::snprintf(b, sizeof b, "%03d", d.dayOfYear());
        out += b;
        break;
      }
      case 'H': out += two(tm.hour()); break;
      // Hours 0 and 12 both show as "12", and 13 shows as "01".
      case 'I': out += two(tm.hour() % 12 == 0 ? 12 : tm.hour() % 12); break;
      case 'M': out += two(tm.minute()); break;
      case 'S': out += two(tm.second()); break;
      case 'p': out += tm.hour() < 12 ? "AM" : "PM"; break;
      // Expands to a fixed pattern, not to gDatePattern, so a default pattern that itself contains
      // "%x" cannot recurse without end.
      case 'x': out += formatDateTime("%m/%d/%y", t); break;
      case 'X': out += formatDateTime("%H:%M:%S", t); break;
      case '%': out += '%'; break;
      default: break;  // unknown conversions write nothing
    }
  }
  return out;
}

std::string resText(int id) { return toUtf8(QnResString(id)); }

// Plane text and orientation letters of a location by plane kind.
const char* planeText(int kind) {
  switch (kind) {
    case 1: return "AX";
    case 2: return "SAG";
    case 3: return "COR";
    default: return nullptr;
  }
}

// Two ways to place a slice, in mm. The exact one projects the frame's position onto the slice
// normal; the other takes the image centre's coordinate along the patient axis that belongs to the
// plane kind. Both need an orientation, a position and a plane kind other than 0.
bool sliceLocation(CZVframe* f, bool exact, float* out) {
  const ZVframeOrientation* o = f ? f->GetOrientation() : nullptr;
  const float* p = f ? f->GetPosition() : nullptr;
  if (!o || !p) return false;
  const int kind = f->GetPlaneKind();
  if (kind == 0) return false;
  if (exact) {
    float n[3];
    o->Normal(n);
    // The normal need not have length 1: with normal (0, 0, 2) and z = 50 the dot product is 100,
    // and dividing by 2 gives 50.
    const double len = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
    if (len <= 0) return false;
    *out = static_cast<float>((p[0] * n[0] + p[1] * n[1] + p[2] * n[2]) / len);
    return true;
  }
  // Distance from the centre of the first pixel to the image centre, hence the minus 1: 512
  // columns at 0.5 mm give 511 / 2 * 0.5 = 127.75 mm.
  const double cx = (f->GetColumns() - 1) / 2.0 * f->GetPixelSpacingX();
  const double cy = (f->GetRows() - 1) / 2.0 * f->GetPixelSpacingY();
  // Axial slices are measured along z (2), sagittal along x (0) and coronal along y (1).
  const int axis = kind == 1 ? 2 : (kind == 2 ? 0 : 1);
  *out = static_cast<float>(p[axis] + o->row[axis] * cx + o->column[axis] * cy);
  return true;
}

std::string sliceLocationText(CZVframe* f, bool exact) {
  float loc = 0;
  if (!sliceLocation(f, exact, &loc)) return std::string();
  const int kind = f->GetPlaneKind();
  static const int ids[4][2] = {{0, 0}, {10034, 10035}, {10037, 10036}, {10039, 10038}};
  const char* plane = planeText(kind);
  if (!plane) return std::string();
  // The sign selects the letter and the number is then written without it; 0 takes the first
  // letter. An axial -42.34 reads "AX", the text of resource 10035, then "42.3 mm". The plane
  // check above also keeps `kind` within the table.
  const std::string letter = resText(ids[kind][loc >= 0 ? 0 : 1]);
  return std::string(plane) + " " + letter + " " +
         BAformatDouble(std::fabs(loc), 'f', 1) + " mm";
}

}  // namespace

int32_t ZVvarIdOfName(const char* name) { return BAidTableFindId(&gVarTable, name); }
const char* ZVvarNameOfId(int32_t id) { return id >= 0 && id < ZV_VAR_COUNT ? kVarNames[id] : nullptr; }

// Accepts a printf format with exactly one conversion, which must come first and suit the kind of
// value. "%5.1f mm" and "%d%%" pass for their kinds; "a%d", "%d%d", "%ld" and "%*d" do not, since
// a second conversion or a "*" would ask for an argument that formatOne does not supply.
bool ZVformatIsSafe(const std::string& format, ZVvalueKind kind) {
  size_t i = 0;
  const size_t n = format.size();
  if (n < 2 || format[0] != '%') return false;
  ++i;
  while (i < n && std::strchr("-+ #0'", format[i])) ++i;
  while (i < n && BAisDigit(static_cast<unsigned char>(format[i]))) ++i;
  if (i < n && format[i] == '.') {
    ++i;
    while (i < n && BAisDigit(static_cast<unsigned char>(format[i]))) ++i;
  }
  if (i >= n) return false;
  const char conv = format[i++];
  const char* allowed = kind == ZV_KIND_INT ? "diuoxXc" : (kind == ZV_KIND_FLOAT ? "fFeEgGaA" : "s");
  if (!std::strchr(allowed, conv)) return false;
  // Literal text may follow; a "%" there must be a "%%".
  for (; i < n; ++i) {
    if (format[i] != '%') continue;
    if (i + 1 < n && format[i + 1] == '%') {
      ++i;
      continue;
    }
    return false;
  }
  return true;
}

// Takes effect at the next evaluation, for tokens without a format of their own; strings evaluated
// earlier are not touched.
void ZVinfoSetDateTimeFormats(const std::string& datePattern, const std::string& timePattern) {
  std::lock_guard<std::mutex> g(gFormatsMutex);
  gDatePattern = datePattern;
  gTimePattern = timePattern;
}

// Reads hours, minutes and optional seconds, separated by colons or blanks. "9:05" gives 9, 5, 0;
// "9" fails for lack of a separator and "12:" for lack of minutes. The outputs are written only on
// success.
bool ZVparseTimeText(const char* text, int* hours, int* minutes, int* seconds) {
  if (!text) return false;
  int values[3] = {-1, -1, -1};
  bool separated[3] = {false, false, false};
  const char* p = text;
  while (*p == ' ') ++p;
  for (int k = 0; k < 3; ++k) {
    if (!BAisDigit(static_cast<unsigned char>(*p))) break;
    int v = 0;
    int digits = 0;
    // Nine digits at most keep `v` within an int; a longer run fails the range checks instead of
    // overflowing.
    while (BAisDigit(static_cast<unsigned char>(*p)) && digits < 9) {
      v = v * 10 + (*p++ - '0');
      ++digits;
    }
    values[k] = v;
    const char* q = p;
    while (*p == ':' || *p == ' ') ++p;
    separated[k] = p != q;
  }
  if (values[0] < 0 || values[0] > 23 || !separated[0]) return false;
  if (values[1] < 0 || values[1] > 59) return false;
  // A missing seconds field is still -1 here and passes; it becomes 0 below.
  if (values[2] > 59) return false;
  *hours = values[0];
  *minutes = values[1];
  *seconds = values[2] < 0 ? 0 : values[2];
  return true;
}

// ------------------------------------------------------------------------------------------ tokens

bool ZVinfoToken::Parse(const std::string& text) {
  *this = ZVinfoToken();
  // The parts are peeled off in a fixed order: "#", "[prefix]", "[suffix]" from the end,
  // "%format", and what is left is the name. "$#[Age ]VarPatientAge%s[ y]$" gives hideWhenEmpty,
  // prefix "Age ", suffix " y", format "%s" and the name VarPatientAge. On false some fields may
  // already be set, so the caller must drop the token.
  if (text.size() < 3 || text.front() != '$' || text.back() != '$') return false;
  std::string inner = text.substr(1, text.size() - 2);
  if (!inner.empty() && inner[0] == '#') {
    hideWhenEmpty = 1;
    if (inner.size() < 2) return false;
    inner.erase(0, 1);
  }
  if (!inner.empty() && inner[0] == '[') {
    std::string pre;
    size_t i = 1;
    bool closed = false;
    for (; i < inner.size(); ++i) {
      const char c = inner[i];
      // "\]" puts a bracket into the prefix; a backslash before anything else is kept as text.
      if (c == '\\' && i + 1 < inner.size() && inner[i + 1] == ']') {
        pre += ']';
        ++i;
      } else if (c == ']') {
        closed = true;
        break;
      } else {
        pre += c;
      }
    }
    // The closing "]" must leave room for a name after it.
    if (!closed || inner.size() < 2 || i >= inner.size() - 2) return false;
    prefix = pre;
    inner.erase(0, i + 1);
  }
  // Must come before the format is cut off, because the format runs to the end of the text and
  // would swallow the suffix.
  if (!inner.empty() && inner.back() == ']') {
    const size_t open = inner.find('[');
    if (open == std::string::npos || open < 3) return false;
    suffix = inner.substr(open + 1, inner.size() - open - 2);
    inner.erase(open);
  }
  // Taken over unchecked, since the kind of the value is not known yet. The Format methods fall
  // back to their default when a number or text format does not fit.
  const size_t pct = inner.find('%');
  if (pct != std::string::npos) {
    format = inner.substr(pct);
    inner.erase(pct);
  }
  if (inner.size() < 4) return false;
  const std::string k = inner.substr(0, 3);
  if (k == "IoN") {
    id = IOgetIoNidFromName(inner.c_str());
    if (id == -1) return false;
    kind = ZV_TOKEN_ION;
  } else if (k == "Var") {
    id = ZVvarIdOfName(inner.c_str());
    // Refuses unknown names and also VarUnknown, whose id is 0.
    if (id <= 0) return false;
    kind = ZV_TOKEN_VAR;
  } else if (k == "Tag") {
    // "Tag" and eight hex digits, 11 characters in all, with an optional value number counted from
    // 1: "Tag00080060_2" is the second value of element (0008,0060).
    std::string name = inner;
    const size_t us = inner.find('_');
    if (us != std::string::npos) {
      int64_t occ = 0;
      if (!BAparseInt(std::string_view(inner).substr(us + 1), occ) || occ <= 0 || occ > INT32_MAX) return false;
      occurrence = static_cast<int32_t>(occ);
      name = inner.substr(0, us);
    }
    if (name.size() != 11) return false;
    uint32_t t = 0;
    for (size_t i = 3; i < 11; ++i) {
      const char c = name[i];
      if (!BAisXDigit(static_cast<unsigned char>(c))) return false;
      t = t * 16 + static_cast<uint32_t>(BAisDigit(c) ? c - '0' : (BAtoUpper(c) - 'A' + 10));
    }
    if (t == 0xFFFFFFFFu) return false;
    tag = static_cast<int32_t>(t);
    kind = ZV_TOKEN_TAG;
  } else {
    return false;
  }
  return true;
}

// With "#" a zero counts as empty, so Evaluate drops the prefix and suffix too.
std::string ZVinfoToken::FormatInt(int64_t value) const {
  if (hideWhenEmpty && value == 0) return std::string();
  const std::string f = ZVformatIsSafe(format, ZV_KIND_INT) ? format : "%d";
  return formatOne(f, value);
}

// Anything within a millionth of zero counts as zero for "#", which absorbs rounding residue.
// Without a usable format 1.5 is written "1.500".
std::string ZVinfoToken::FormatFloat(double value) const {
  if (hideWhenEmpty && std::fabs(value) < 1e-6) return std::string();
  const std::string f = ZVformatIsSafe(format, ZV_KIND_FLOAT) ? format : "%.3f";
  return formatOne(f, value);
}

std::string ZVinfoToken::FormatString(const char* value) const {
  if (!value) return std::string();
  if (format.empty() || !ZVformatIsSafe(format, ZV_KIND_STRING)) return value;
  return formatOne(format, QString::fromUtf8(value));
}

// The token's format is a date pattern here, such as "%d.%m.%Y". It skips ZVformatIsSafe because
// formatDateTime interprets it itself and takes no printf arguments.
std::string ZVinfoToken::FormatDate(int year, int month, int day) const {
  const QDate d(year, month, day);
  if (!d.isValid()) return std::string();
  std::string pattern;
  if (!format.empty()) {
    pattern = format;
  } else {
    std::lock_guard<std::mutex> g(gFormatsMutex);
    pattern = gDatePattern;
  }
  return formatDateTime(pattern, QDateTime(d, QTime(0, 0)));
}

std::string ZVinfoToken::FormatTime(int hours, int minutes, int seconds) const {
  const QTime t(hours, minutes, seconds);
  if (!t.isValid()) return std::string();
  std::string pattern;
  if (!format.empty()) {
    pattern = format;
  } else {
    std::lock_guard<std::mutex> g(gFormatsMutex);
    pattern = gTimePattern;
  }
  // The date is only a carrier: formatDateTime needs a valid one even when the pattern holds
  // nothing but time conversions.
  return formatDateTime(pattern, QDateTime(QDate(2000, 11, 10), t));
}

// An empty value with "#" removes the whole token. Without "#" the prefix and suffix stay, so
// "$[Age ]VarPatientAge$" still shows "Age " when no age is known.
std::string ZVinfoToken::Evaluate(const ZVinfoSource& source) const {
  std::string value = valueOf(source);
  if (hideWhenEmpty && value.empty()) return std::string();
  return prefix + value + suffix;
}

std::string ZVinfoToken::valueOf(const ZVinfoSource& source) const {
  switch (kind) {
    case ZV_TOKEN_ION: return ionValue(source);
    case ZV_TOKEN_TAG: return tagValue(source);
    case ZV_TOKEN_VAR: return varValue(source);
    default: return std::string();
  }
}

std::string ZVinfoToken::ionValue(const ZVinfoSource& source) const {
  const IoNstruct* item = IOitemOfId(id);
  if (!item) return std::string();
  const char* name = item->name;
  // These items are read from the DICOM dataset of the context, not from a record; without a
  // context or dataset they are empty.
  if (item->slot == IO_DATASET) {
    ZVinfoContext* ctx = source.GetContext();
    DCrecord* ds = ctx ? ctx->GetDataset() : nullptr;
    if (!ds) return std::string();
    // A missing element is formatted as 0, so it shows "0.000" by default and disappears only with
    // "#".
    auto floatOf = [&](uint32_t t) {
      DCelement* e = DCfindElement(ds, nullptr, t, 1);
      return FormatFloat(e ? DCelementDouble(e, 0) : 0);
    };
    if (std::strcmp(name, "IoNimageCTTableFeedPerRotation") == 0) return floatOf(DCtag(0x0018, 0x9310));
    if (std::strcmp(name, "IoNimageCTPitchFactor") == 0) return floatOf(DCtag(0x0018, 0x9311));
    if (std::strcmp(name, "IoNimageCTTablePosition") == 0) return floatOf(DCtag(0x0018, 0x9327));
    if (std::strcmp(name, "IoNimageCTReconstructionAlgo") == 0) {
      const char* t = DCgetText(ds, DCtag(0x0018, 0x9315));
      if (!t) return std::string();
      return FormatString(std::string(t).substr(0, 64).c_str());
    }
    if (std::strcmp(name, "IoNimageLaterality") == 0) {
      const char* t = DCgetText(ds, DCtag(0x0020, 0x0062));
      if (!t || !*t) return std::string();
      return FormatString(std::string(1, t[0]).c_str());
    }
    return std::string();
  }
  // The bundle: the image record and what hangs from it, else the study and patient of the frame.
  const void* record = source.GetImageRecord();
  // Without an image record, patient items are read from the patient and the rest from the study;
  // a study item falls back to the patient when there is no study record either.
  if (!record) record = item->slot == IO_PATIENT ? static_cast<const void*>(source.GetPatientRecord())
                                                 : static_cast<const void*>(source.GetStudyRecord());
  if (!record && item->slot == IO_STUDY) record = source.GetPatientRecord();
  ItemValue v;
  if (!readItem(record, id, v)) return std::string();
  switch (v.v.kind) {
    case IO_VALUE_DATE: {
      int d = 0, m = 0, y = 0;
      if (!v.v.text || OBdateParse(v.v.text, &d, &m, &y) != 0) return std::string();
      return FormatDate(y, m, d);
    }
    case IO_VALUE_FLOAT: return FormatFloat(v.v.f);
    case IO_VALUE_INT: return FormatInt(v.v.i);
    case IO_VALUE_TEXT: break;
    default: return std::string();
  }
  const char* text = v.v.text ? v.v.text : "";
  // Times are stored as plain text, so they are recognised by item name and parsed again to apply
  // the time pattern. A text that does not parse gives an empty value.
  if (isIn(name, {"IoNcurveTime", "IoNimageTime", "IoNacquisitionTime", "IoNcontrastStartTime",
                  "IoNcontrastStopTime", "IoNsecondaryCaptureTime", "IoNoverlayTime", "IoNpatientBirthTime",
                  "IoNseriesTime", "IoNstudyTime", "IoNstudyReadTime", "IoNscheduledStudyStartTime",
                  "IoNscheduledStudyStopTime", "IoNstudyArrivalTime", "IoNstudyCompletionTime",
                  "IoNstudyVerifiedTime", "IoNcalibrationTimes"})) {
    int h = 0, mi = 0, s = 0;
    if (!ZVparseTimeText(text, &h, &mi, &s)) return std::string();
    return FormatTime(h, mi, s);
  }
  if (isIn(name, {"IoNfamilyName", "IoNfirstName", "IoNmiddleName", "IoNprefixName", "IoNsuffixName"}))
    return FormatString(ZVpersonNameToDisplay(text).c_str());
  // Several values are joined by backslashes in the record: "1\2" is shown as "1/2".
  if (isIn(name, {"IoNechoNumbers", "IoNflowEncodingDirection"})) {
    std::string s = FormatString(text);
    replaceAll(s, '\\', '/');
    return s;
  }
  if (isIn(name, {"IoNsequenceVariant", "IoNscanOptions"})) {
    std::string s = FormatString(text);
    replaceAll(s, '\\', ' ');
    s = std::string(BAtrimView(s));
    // "NONE" means that no option was used, so nothing is shown, whatever its case.
    return BAequalsNoCase(s, "NONE") ? std::string() : s;
  }
  // The next three items are flags: a text starting with "T" shows a fixed mark, and the token's
  // format is not applied.
  if (std::strcmp(name, "IoNechoReduction") == 0) return text[0] == 'T' ? "er" : "";
  if (std::strcmp(name, "IoNhalfScan") == 0) return text[0] == 'T' ? "pr" : "";
  if (std::strcmp(name, "IoNdualSlice") == 0) return text[0] == 'T' ? "DS" : "";
  return FormatString(text);
}

// Picks the value with the token's occurrence number and formats it by the element's value
// representation. A missing element, an occurrence past the last value or an unlisted
// representation gives an empty text.
std::string ZVinfoToken::tagValue(const ZVinfoSource& source) const {
  ZVinfoContext* ctx = source.GetContext();
  DCrecord* ds = ctx ? ctx->GetDataset() : nullptr;
  if (!ds) return std::string();
  DCelement* e = DCfindElement(ds, nullptr, static_cast<uint32_t>(tag), 1);
  if (!e) return std::string();
  const int vr = e->vr;
  const int n = occurrence - 1;
  switch (vr) {
    case DC_VR_AE: case DC_VR_AS: case DC_VR_CS: case DC_VR_DS: case DC_VR_IS: case DC_VR_LO:
    case DC_VR_LT: case DC_VR_PN: case DC_VR_SH: case DC_VR_ST: case DC_VR_UI: case DC_VR_DT: {
      std::vector<std::string> values = elementTexts(e);
      if (n >= static_cast<int>(values.size())) return std::string();
      return FormatString(values[n].c_str());
    }
    case DC_VR_AT: case DC_VR_SL: case DC_VR_SS: case DC_VR_UL: case DC_VR_US: case DC_VR_USSS: {
      DCvalue* v = DCnthValue(e, n);
      if (!v) return std::string();
      // The cast to unsigned keeps values above 2147483647 positive when they are widened to 64
      // bits for FormatInt.
      if (vr == DC_VR_UL || vr == DC_VR_AT) return FormatInt(static_cast<uint32_t>(DCvalueGetInt(v)));
      return FormatInt(DCvalueGetInt(v));
    }
    case DC_VR_FD: case DC_VR_FL: {
      DCvalue* v = DCnthValue(e, n);
      if (!v) return std::string();
      return FormatFloat(DCvalueGetDouble(v));
    }
    case DC_VR_DA: {
      std::vector<std::string> values = elementTexts(e);
      int y, m, d;
      if (n >= static_cast<int>(values.size()) || !parseDicomDate(values[n], &y, &m, &d)) return std::string();
      return FormatDate(y, m, d);
    }
    case DC_VR_TM: {
      std::vector<std::string> values = elementTexts(e);
      int h, mi, s;
      if (n >= static_cast<int>(values.size()) || !parseDicomTime(values[n], &h, &mi, &s)) return std::string();
      // QTime refuses second 60, and FormatTime would then return an empty text.
      return FormatTime(h, mi, s > 59 ? 59 : s);
    }
    case DC_VR_UN: {
      DCvalue* v = DCnthValue(e, n);
      if (!v || !v->data) return std::string();
      // The type is unknown, so the bytes are shown only if each one lies between 32 and 127; a
      // single zero byte at the end already hides the value.
      for (int64_t i = 0; i < v->length; ++i) {
        const unsigned char c = static_cast<unsigned char>(v->data[i]);
        if (c < 32 || c > 127) return std::string();
      }
      return FormatString(std::string(v->data, static_cast<size_t>(v->length)).c_str());
    }
    default: return std::string();
  }
}

std::string ZVinfoToken::varValue(const ZVinfoSource& source) const {
  ZVinfoContext* ctx = source.GetContext();
  // Without a context nothing can be computed, so the value stored in the source for this id is
  // used, if there is one.
  if (!ctx) {
    const std::string* stored = source.GetValue(id);
    return stored ? *stored : std::string();
  }
  CZVframe* frame = ctx->GetFrame();
  CZVimage* image = ctx->GetImage();
  ZVwindowLevel* wl = ctx->GetWindowLevel();
  const _imageOB* imageRecord = source.GetImageRecord();
  auto wlText = [](float v) { return ZVwindowLevelFormatValue(v); };
  switch (id) {
    // Always empty when a context is present; only the stored values above can supply these.
    case VarCurPage: case VarNbPages: case VarCurPageFull: case VarNbPagesFull:
    case VarMRphaseEncodingRow: case VarMRphaseEncodingCol:
      return std::string();
    case VarTodayDate: {
      const QDate d = QDate::currentDate();
      return FormatDate(d.year(), d.month(), d.day());
    }
    case VarWindowWidth: return wl ? wlText(wl->GetWidth()) : std::string();
    case VarWindowCenter: return wl ? wlText(wl->GetCenter()) : std::string();
    case VarWindowLevels:
      if (!wl) return std::string();
      // An active preset is shown by its name, any other state by its width and centre.
      if (wl->GetState() == ZVwindowLevel::Preset) return wl->GetName();
      return toUtf8(QnResFormat(6333, QString::fromStdString(wlText(wl->GetWidth())),
                                QString::fromStdString(wlText(wl->GetCenter()))));
    case VarImageMin: return wl ? wlText(wl->GetLow()) : std::string();
    case VarImageMax: return wl ? wlText(wl->GetHigh()) : std::string();
    case VarImageNumber: {
      const int n = ctx->GetImageNumber(), f = ctx->GetFrameIndex();
      if (n == 0) return std::string();
      // The frame index is added only above 0: image 12 reads "12", its frame 3 "12:3".
      return f > 0 ? std::to_string(n) + ":" + std::to_string(f) : std::to_string(n);
    }
    case VarDicomImageNumber: {
      if (!imageRecord) return std::string();
      double v = 0;
      if (!itemNumber(imageRecord, "IoNimageNumber", &v)) return std::string();
      return std::to_string(static_cast<int64_t>(v));
    }
    case VarPixelType: {
      // Null both for a missing frame and for another frame type, so `frame` can be used freely
      // below this check.
      const auto* of = dynamic_cast<const CQnOriginalFrame*>(frame);
      if (!of || !of->GetItem()) return std::string();
      ZVimageItem* item = of->GetItem();
      if (frame->SupportsWindowLevel() || item->PhotometricCode() == 3)
        return std::to_string(item->BitsStored()) + "b";
      return "RGB";
    }
    case VarModality: {
      const std::string m = image ? image->GetModality() : std::string();
      return m.substr(0, 36);
    }
    case VarNbColumnsXLines:
      if (!frame) return std::string();
      return std::to_string(frame->GetColumns()) + "x" + std::to_string(frame->GetRows());
    case VarIsLossy: return ctx->IsLossy() ? "(" + resText(6184) + ")" : std::string();
    case VarNumberOfImages: {
      const int n = ctx->GetSeriesImageCount();
      return n > 0 ? std::to_string(n) : std::string();
    }
    case VarStudySizeFootInch: {
      const void* rec = imageRecord ? static_cast<const void*>(imageRecord) : source.GetStudyRecord();
      double size = 0;
      if (!itemNumber(rec, "IoNstudySize", &size) || size <= 0) return std::string();
      // Whole centimetres to feet, with both parts cut off, not rounded: 180 cm is 5.9055 feet,
      // which gives 5 feet, and 0.9055 * 12 = 10.87 gives 10 inches.
      const double v = static_cast<int64_t>(size) * 0.0328084;
      const int feet = static_cast<int>(v);
      const int inches = static_cast<int>((v - feet) * 12);
      return " " + std::to_string(feet) + "' " + std::to_string(inches) + "\"";
    }
    case VarStudyWeightPounds: {
      const void* rec = imageRecord ? static_cast<const void*>(imageRecord) : source.GetStudyRecord();
      double kg = 0;
      if (!itemNumber(rec, "IoNstudyWeightKG", &kg) || kg <= 0.01) return std::string();
      return formatWeight(2, convertWeight(0, 2, kg));
    }
    case VarTomoOrientation: {
      const int t = ctx->GetTomoOrientation();
      return t >= 1 && t <= 3 ? resText(6406 + t) : std::string();
    }
    case VarTomoOrientationShort: {
      static const char* const names[] = {"TRS", "SAG", "COR"};
      const int t = ctx->GetTomoOrientation();
      return t >= 1 && t <= 3 ? names[t - 1] : std::string();
    }
    // The item holds four numbers, of which either the inner or the outer pair is filled.
    // "0\256\192\0" and "256\0\0\192" both read "256x192"; when neither pair is complete the
    // result is empty.
    case VarMRAcquisitionMatrix: {
      if (!imageRecord) return std::string();
      const std::string text = itemText(imageRecord, "IoNacquisitionMatrix");
      int v[4] = {0, 0, 0, 0};
      size_t start = 0;
      // `start` may equal the text's length after a trailing backslash; substr then gives an empty
      // part instead of throwing.
      for (int i = 0; i < 4 && start <= text.size(); ++i) {
        size_t p = text.find('\\', start);
        const std::string part = text.substr(start, p == std::string::npos ? std::string::npos : p - start);
        v[i] = BAleadingInt(part.c_str());
        if (p == std::string::npos) break;
        start = p + 1;
      }
      if (v[1] != 0 && v[2] != 0) return std::to_string(v[1]) + "x" + std::to_string(v[2]);
      if (v[0] != 0 && v[3] != 0) return std::to_string(v[0]) + "x" + std::to_string(v[3]);
      return std::string();
    }
    case VarImageTitle: return ctx->GetSeriesTitle();
    case VarZoomFactor: return FormatFloat(ctx->GetZoom());
    case VarPatientAge:
    case VarPatientAge2: {
      const void* birthRec = imageRecord ? static_cast<const void*>(imageRecord) : source.GetPatientRecord();
      const void* studyRec = imageRecord ? static_cast<const void*>(imageRecord) : source.GetStudyRecord();
      // The age is counted to the study date, not to today, so it stays the same whenever the
      // image is opened. Both dates must parse.
      const std::string birth = itemText(birthRec, "IoNpatientBirthDate");
      const std::string study = itemText(studyRec, "IoNstudyDate");
      int bd, bm, by, sd, sm, sy;
      if (OBdateParse(birth.c_str(), &bd, &bm, &by) != 0 || OBdateParse(study.c_str(), &sd, &sm, &sy) != 0)
        return std::string();
      return ZVageText(sy, sm, sd, by, bm, bd, id == VarPatientAge2);
    }
    case VarDisplayMatrix: {
      int32_t w = 0, h = 0;
      ctx->GetZoomedSize(&w, &h);
      return std::to_string(w) + "x" + std::to_string(h);
    }
    case VarContrastAgentMark:
      if (!imageRecord) return std::string();
      return itemText(imageRecord, "IoNcontrastAgent").empty() ? std::string() : "C";
    case VarMRshotNumber: {
      if (!imageRecord) return std::string();
      double steps = 0, train = 0;
      // Results are ignored on purpose: a missing item leaves its preset 0.
      itemNumber(imageRecord, "IoNnumberOfPhaseEncodingSteps", &steps);
      itemNumber(imageRecord, "IoNechoTrainLenght", &train);
      const int64_t t = static_cast<int64_t>(train);
      // Whole shots: 256 steps with a train of 8 give 32. A train below 1 gives 0 and avoids
      // dividing by zero.
      return FormatInt(t < 1 ? 0 : static_cast<int64_t>(steps) / t);
    }
    case VarPETtotalDose_mCi:
    case VarPETtotalDose_MBq: {
      double dose = 0;
      if (!ctx->GetPetTotalDose(&dose)) return std::string();
      // The dose is taken in Bq: 370000000 shows as "370.000" in MBq.
      return FormatFloat(id == VarPETtotalDose_mCi ? dose / 37037036.0 : dose * 0.000001);
    }
    case VarCustomString: {
      std::string text;
      if (!ctx->GetCustomText(&text)) return std::string();
      return FormatString(text.c_str());
    }
    case VarSliceLocation: return sliceLocationText(frame, true);
    case VarSliceLocationAlt: return sliceLocationText(frame, false);
    case VarSliceLocationTag: {
      // Reuses the token code to read the stored location. The "#" makes a missing value come back
      // empty, so no lone "mm" is written.
      ZVinfoToken t;
      if (!t.Parse("$#IoNsliceLocation$")) return std::string();
      const std::string v = t.Evaluate(source);
      if (v.empty()) return std::string();
      const char* plane = planeText(frame ? frame->GetPlaneKind() : 0);
      return std::string(plane ? plane : "") + " " + v + " mm";
    }
    default: break;
  }
  // Reached by ids without a case above; the source may still hold a value for them.
  const std::string* stored = source.GetValue(id);
  return stored ? *stored : std::string();
}

// ------------------------------------------------------------------------------------------- lines

bool ZVinfoLine::Parse(const std::string& text) {
  // Afterwards there is always one literal more than there are tokens, empty ones included, and
  // literal i stands before token i. Evaluate relies on this. Parsing cannot fail, as anything
  // that is not a token stays as text.
  text_ = text;
  literals_.clear();
  tokens_.clear();
  std::string pending;
  size_t pos = 0;
  for (;;) {
    const size_t open = text.find('$', pos);
    if (open == std::string::npos) {
      pending += text.substr(pos);
      break;
    }
    pending += text.substr(pos, open - pos);
    const size_t close = text.find('$', open + 1);
    if (close == std::string::npos) {
      // A "$" without a partner is ordinary text, together with all that follows it.
      pending += text.substr(open);
      break;
    }
    const std::string tokenText = text.substr(open, close - open + 1);
    ZVinfoToken token;
    if (token.Parse(tokenText)) {
      literals_.push_back(pending);
      pending.clear();
      tokens_.push_back(std::move(token));
    } else {
      // The rejected piece is kept with both signs, and the search goes on behind the second,
      // which cannot open a token any more. In "$5 and $VarModality$" the piece "$5 and $" is
      // text, and so "VarModality$" remains text too.
      pending += tokenText;
    }
    pos = close + 1;
  }
  literals_.push_back(pending);
  return true;
}

std::string ZVinfoLine::Evaluate(const ZVinfoSource& source) const {
  std::string out;
  for (size_t i = 0; i < literals_.size(); ++i) {
    out += literals_[i];
    // The last literal has no token after it.
    if (i < tokens_.size()) out += tokens_[i].Evaluate(source);
  }
  // Applied to the joined line, so text that came from token values is converted as well as the
  // literals.
  return ZVtextToDisplay(out);
}
