/*
 * Holds calendar dates, times of day and the two combined, and converts them to and from text by
 * patterns such as YYYYMMDD or hh:mm:ss. Parsing trims the text, lets parseFields fill a Fields
 * record by the pattern, and hands the result to set, which has the last word on ranges.
 * Formatting goes the other way, from the members through Fields to formatFields. Both directions
 * split the pattern with tokenAt, so they agree on what a token is. A parse clears the object
 * first, so a failed one leaves it unset and not with its old value.
 */
#include "BAdate.h"

#include <sys/time.h>

#include <cstring>
#include <ctime>

namespace {

const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The fields a pattern can carry; -1 means not read (or unset).
struct Fields {
  int32_t year = -1, month = -1, day = -1;
  int32_t hour = -1, minute = -1, second = -1, micro = -1;
};

enum class Tok { Literal, Year, YearR, MonthName, Month, Day, Hour, Minute, Second, Fraction };

// The token at pattern[i] and its length.
Tok tokenAt(const char* p, size_t& len) {
  // Case tells month from minute: MM is the month, mm the minute. Each return sets len first,
  // through the comma operator.
  if (!std::strncmp(p, "YYYY", 4)) return len = 4, Tok::Year;
  if (!std::strncmp(p, "RRRR", 4)) return len = 4, Tok::YearR;
  if (!std::strncmp(p, "MON", 3)) return len = 3, Tok::MonthName;
  if (!std::strncmp(p, "MM", 2)) return len = 2, Tok::Month;
  if (!std::strncmp(p, "DD", 2)) return len = 2, Tok::Day;
  if (!std::strncmp(p, "hh", 2)) return len = 2, Tok::Hour;
  if (!std::strncmp(p, "mm", 2)) return len = 2, Tok::Minute;
  if (!std::strncmp(p, "ss", 2)) return len = 2, Tok::Second;
  if (*p == 'f') {
    len = 0;
    while (p[len] == 'f') ++len;
    return Tok::Fraction;
  }
  len = 1;
  return Tok::Literal;
}

bool isDateToken(Tok t) {
  return t == Tok::Year || t == Tok::YearR || t == Tok::MonthName || t == Tok::Month || t == Tok::Day;
}

bool restHasDateToken(const char* p) {
  while (*p) {
    size_t len;
    if (isDateToken(tokenAt(p, len))) return true;
    p += len;
  }
  return false;
}

// Reads exactly n digits.
bool readDigits(const char* t, size_t n, int32_t& value) {
  value = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!isDigit(t[i])) return false;
    value = value * 10 + (t[i] - '0');
  }
  return true;
}

// The text between leading and trailing spaces (and trailing NULs are never seen in a C text).
void trimmed(const char* text, const char*& begin, size_t& len) {
  // Nothing is copied: begin points into the caller's text, and the cut at the end shows only in
  // len, so readers must go by len and not by a terminator.
  begin = text;
  while (*begin == ' ') ++begin;
  len = std::strlen(begin);
  while (len > 0 && begin[len - 1] == ' ') --len;
}

// Walks pattern and text side by side and fills f. The text must be used up exactly, and ranges
// are checked at the end, once year and month are known for the day's limit.
bool parseFields(const char* begin, size_t tlen, const char* pattern, Fields& f) {
  if (tlen == 0) return false;
  size_t ti = 0;
  bool lastWasField = false;
  const char* p = pattern;
  while (*p) {
    size_t plen;
    Tok tok = tokenAt(p, plen);
    // With YYYYMMDDhhmmss the text 202403151230 ends after the minute and leaves second at -1.
    // With hh:mm the text 12 is accepted, but 12: is not, since a literal was read last.
    if (ti == tlen) {
      // The text may stop after a time field, once every date field has been read.
      if (lastWasField && !restHasDateToken(p) && (f.hour >= 0 || f.day >= 0)) break;
      return false;
    }
    const char* t = begin + ti;
    size_t avail = tlen - ti;
    int32_t v = 0;
    switch (tok) {
      case Tok::Literal:
        // Literals match exactly, case and spaces included. The continue skips the lastWasField =
        // true below the switch.
        if (*t != *p) return false;
        ti += 1;
        lastWasField = false;
        p += plen;
        continue;
      case Tok::Year:
        if (avail < 4 || !readDigits(t, 4, v)) return false;
        f.year = v;
        ti += 4;
        break;
      case Tok::YearR:
        // Four digits win over two. Otherwise two digits count only if no third follows, and the
        // century turns at 50: 49 gives 2049, 50 gives 1950.
        if (avail >= 4 && readDigits(t, 4, v)) {
          f.year = v;
          ti += 4;
        } else if (avail >= 2 && readDigits(t, 2, v) && (avail == 2 || !isDigit(t[2]))) {
          f.year = v >= 50 ? 1900 + v : 2000 + v;
          ti += 2;
        } else {
          return false;
        }
        break;
      case Tok::MonthName: {
        if (avail < 3) return false;
        int32_t m = 0;
        for (int i = 0; i < 12 && !m; ++i) {
          if (upper(t[0]) == kMonths[i][0] && upper(t[1]) == kMonths[i][1] && upper(t[2]) == kMonths[i][2]) {
            m = i + 1;
          }
        }
        if (!m) return false;
        f.month = m;
        ti += 3;
        break;
      }
      case Tok::Month:
      case Tok::Day:
      case Tok::Hour:
      case Tok::Minute:
      case Tok::Second:
        if (avail < 2 || !readDigits(t, 2, v)) return false;
        (tok == Tok::Month    ? f.month
         : tok == Tok::Day    ? f.day
         : tok == Tok::Hour   ? f.hour
         : tok == Tok::Minute ? f.minute
                              : f.second) = v;
        ti += 2;
        break;
      case Tok::Fraction: {
        size_t most = plen < 6 ? plen : 6;
        size_t n = 0;
        int32_t micro = 0;
        while (n < most && n < avail && isDigit(t[n])) micro = micro * 10 + (t[n++] - '0');
        if (n == 0) return false;
        // Scales to microseconds: for the text 25, n is 2 and four steps give 250000.
        for (size_t k = n; k < 6; ++k) micro *= 10;
        f.micro = micro;
        ti += n;
        break;
      }
    }
    lastWasField = true;
    p += plen;
  }
  if (ti != tlen) return false;
  // Ranges of what was read.
  if (f.year == 0 || f.month == 0 || f.month > 12) return false;
  if (f.day >= 0) {
    // A missing year is taken as the leap year 2000 and a missing month as January, so 29 February
    // without a year passes here.
    int32_t dim = BAdate::daysInMonth(f.year > 0 ? f.year : 2000, f.month > 0 ? f.month : 1);
    if (f.day == 0 || f.day > dim) return false;
  }
  // Unset fields are -1 and pass these tests. Second 60 leaves room for a leap second.
  if (f.hour > 23 || f.minute > 59 || f.second > 60) return false;
  return true;
}

// Digits come out lowest first and are pushed in reverse. The digits argument is a minimum width:
// 7 with 2 gives 07, a longer number is kept whole, and a negative one is written as zero.
void put(std::string& out, int32_t value, int digits) {
  char buf[16];
  int n = 0;
  uint32_t v = value < 0 ? 0u : static_cast<uint32_t>(value);
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n < digits) buf[n++] = '0';
  while (n > 0) out.push_back(buf[--n]);
}

// Writes the fields by the pattern; stops before the first unset time field.
void formatFields(std::string& out, const char* pattern, const Fields& f) {
  // End of the last field written. When a time field is unset the output is cut back to here,
  // which also removes the separator before it: 12:30 without seconds, by hh:mm:ss, first gives
  // "12:30:" and then "12:30".
  size_t lastFieldEnd = 0;
  for (const char* p = pattern; *p;) {
    size_t plen;
    Tok tok = tokenAt(p, plen);
    int32_t v = 0;
    switch (tok) {
      case Tok::Literal:
        out.push_back(*p);
        p += plen;
        continue;
      case Tok::Year:
      case Tok::YearR:
        put(out, f.year, 4);
        break;
      case Tok::MonthName:
        out.append(f.month >= 1 && f.month <= 12 ? kMonths[f.month - 1] : "???");
        break;
      case Tok::Month:
        put(out, f.month, 2);
        break;
      case Tok::Day:
        put(out, f.day, 2);
        break;
      case Tok::Hour:
      case Tok::Minute:
      case Tok::Second:
        v = tok == Tok::Hour ? f.hour : tok == Tok::Minute ? f.minute : f.second;
        if (v < 0) {
          out.resize(lastFieldEnd);
          return;
        }
        put(out, v, 2);
        break;
      case Tok::Fraction: {
        if (f.micro < 0) {
          out.resize(lastFieldEnd);
          return;
        }
        // Six digits first, then cut to the pattern's width without rounding: 987654 with fff
        // gives 987. Places beyond the sixth are filled with zeros.
        std::string digits;
        put(digits, f.micro, 6);
        for (size_t i = 0; i < plen; ++i) out.push_back(i < 6 ? digits[i] : '0');
        break;
      }
    }
    lastFieldEnd = out.size();
    p += plen;
  }
}

bool localNow(struct tm& tm, int32_t& micro) {
  struct timeval tv;
  if (gettimeofday(&tv, nullptr) != 0) return false;
  time_t secs = tv.tv_sec;
  if (!localtime_r(&secs, &tm)) return false;
  micro = static_cast<int32_t>(tv.tv_usec);
  return true;
}

// Comparing avoids the overflow that a subtraction could have.
int cmp(int32_t a, int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------------

BAdate::BAdate() = default;
BAdate::BAdate(const BAdate& other) = default;
BAdate& BAdate::operator=(const BAdate& other) = default;
BAdate::BAdate(const char* text, const char* pattern) { BAdate::parse(text, pattern); }
BAdate::BAdate(int32_t year, int32_t month, int32_t day) { set(year, month, day); }
BAdate::~BAdate() = default;

int32_t BAdate::daysInMonth(int32_t year, int32_t month) {
  static const int32_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Zero for a bad month makes every positive day too large, which is how set rejects such a
  // month.
  if (month < 1 || month > 12) return 0;
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[month - 1];
}

// Zero can mark an unset part here, as set accepts no year, month or day of zero.
void BAdate::clear() { year_ = month_ = day_ = 0; }

bool BAdate::isValid() const { return year_ != 0 && month_ != 0 && day_ != 0; }

bool BAdate::set(int32_t year, int32_t month, int32_t day) {
  if (year < 1 || year > 9999 || day < 1 || day > daysInMonth(year, month)) {
    clear();
    return false;
  }
  year_ = year;
  month_ = month;
  day_ = day;
  return true;
}

bool BAdate::parse(const char* text, const char* pattern) {
  clear();
  if (!text || !pattern) return false;
  const char* begin;
  size_t len;
  trimmed(text, begin, len);
  Fields f;
  // All three date fields must have been read, so a pattern such as YYYYMM fails here. Time fields
  // are accepted and dropped.
  if (!parseFields(begin, len, pattern, f) || f.year < 0 || f.month < 0 || f.day < 0) return false;
  return set(f.year, f.month, f.day);
}

bool BAdate::format(std::string& out, const char* pattern) const {
  out.clear();
  if (!isValid() || !pattern) return false;
  Fields f;
  f.year = year_;
  f.month = month_;
  f.day = day_;
  // The time fields are still -1, so a time part in the pattern is cut off: "YYYYMMDD hh" gives
  // only the date.
  formatFields(out, pattern, f);
  return true;
}

std::string BAdate::formatted(const char* pattern) const {
  std::string s;
  format(s, pattern);
  return s;
}

int BAdate::compare(const BAdate& o) const {
  if (int c = cmp(year_, o.year_)) return c;
  if (int c = cmp(month_, o.month_)) return c;
  return cmp(day_, o.day_);
}

BAdate BAdate::today() {
  struct tm tm;
  int32_t micro;
  if (!localNow(tm, micro)) return BAdate();
  return BAdate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// ---------------------------------------------------------------------------------------------------

BAtime::BAtime() = default;
BAtime::BAtime(const BAtime& other) = default;
BAtime& BAtime::operator=(const BAtime& other) = default;
BAtime::BAtime(const char* text, const char* pattern) { BAtime::parse(text, pattern); }
BAtime::BAtime(int32_t hour, int32_t minute, int32_t second, int32_t microsecond) {
  set(hour, minute, second, microsecond);
}
BAtime::~BAtime() = default;

// Unset is -1 and not zero, because zero is a valid hour, minute and second.
void BAtime::clear() { hour_ = minute_ = second_ = microsecond_ = -1; }

bool BAtime::isValid() const { return hour_ >= 0 && minute_ >= 0; }

bool BAtime::set(int32_t hour, int32_t minute, int32_t second, int32_t microsecond) {
  // Only the hour is required: 12, -1, -1, -1 passes, while 12, -1, 30, -1 is refused.
  bool ok = hour >= 0 && hour <= 23 && minute >= -1 && minute <= 59 && second >= -1 && second <= 60 &&
            microsecond >= -1 && microsecond <= 999999 &&
            // a field is set only when the coarser ones are
            !(minute < 0 && second >= 0) && !(second < 0 && microsecond >= 0);
  if (!ok) {
    clear();
    return false;
  }
  hour_ = hour;
  minute_ = minute;
  second_ = second;
  microsecond_ = microsecond;
  return true;
}

bool BAtime::parse(const char* text, const char* pattern) {
  clear();
  if (!text || !pattern) return false;
  const char* begin;
  size_t len;
  trimmed(text, begin, len);
  Fields f;
  if (!parseFields(begin, len, pattern, f) || f.hour < 0) return false;
  return set(f.hour, f.minute, f.second, f.micro);
}

bool BAtime::format(std::string& out, const char* pattern) const {
  out.clear();
  if (!isValid() || !pattern) return false;
  Fields f;
  f.hour = hour_;
  f.minute = minute_;
  f.second = second_;
  f.micro = microsecond_;
  formatFields(out, pattern, f);
  return true;
}

std::string BAtime::formatted(const char* pattern) const {
  std::string s;
  format(s, pattern);
  return s;
}

int BAtime::compare(const BAtime& o) const {
  if (int c = cmp(hour_, o.hour_)) return c;
  if (int c = cmp(minute_, o.minute_)) return c;
  // Unset fields are -1 and so sort before zero: 12:30 comes before 12:30:00.
  if (int c = cmp(second_, o.second_)) return c;
  return cmp(microsecond_, o.microsecond_);
}

BAtime BAtime::now() {
  struct tm tm;
  int32_t micro;
  if (!localNow(tm, micro)) return BAtime();
  return BAtime(tm.tm_hour, tm.tm_min, tm.tm_sec, micro);
}

// ---------------------------------------------------------------------------------------------------

BAdateTime::BAdateTime() = default;
BAdateTime::BAdateTime(const BAdateTime& other) = default;
BAdateTime& BAdateTime::operator=(const BAdateTime& other) = default;
BAdateTime::BAdateTime(const char* text, const char* pattern) { BAdateTime::parse(text, pattern); }
BAdateTime::BAdateTime(const BAdate& date, const BAtime& time) : date_(date), time_(time) {}
BAdateTime::~BAdateTime() = default;

void BAdateTime::clear() {
  date_.clear();
  time_.clear();
  hasOffset_ = false;
  offsetMinutes_ = 0;
}

bool BAdateTime::isValid() const { return date_.isValid() && time_.isValid(); }

bool BAdateTime::parse(const char* text, const char* pattern) {
  clear();
  if (!text || !pattern) return false;
  const char* begin;
  size_t len;
  trimmed(text, begin, len);
  bool offset = false;
  int32_t offsetMinutes = 0;
  // A sign five characters from the end starts a zone offset, unless the pattern has signs of its
  // own: with YYYY-MMDD the -0315 of 2024-0315 is part of the date.
  if (!std::strchr(pattern, '+') && !std::strchr(pattern, '-') && len > 5 &&
      (begin[len - 5] == '+' || begin[len - 5] == '-')) {
    int32_t hh, mm;
    if (!readDigits(begin + len - 4, 2, hh) || !readDigits(begin + len - 2, 2, mm) || hh > 14 || mm > 59) {
      return false;
    }
    offset = true;
    // +0130 gives 90 and -0500 gives -300. Shortening len then hides the offset from parseFields.
    offsetMinutes = (begin[len - 5] == '-' ? -1 : 1) * (hh * 60 + mm);
    len -= 5;
  }
  Fields f;
  if (!parseFields(begin, len, pattern, f) || f.year < 0 || f.month < 0 || f.day < 0) return false;
  if (!date_.set(f.year, f.month, f.day)) return false;
  // Without an hour the parse still succeeds, but time_ stays cleared and isValid is false. If the
  // time is refused, date_ is already filled, so both parts must be cleared.
  if (f.hour >= 0 && !time_.set(f.hour, f.minute, f.second, f.micro)) {
    clear();
    return false;
  }
  // Stored last, so a failed parse never leaves an offset behind.
  hasOffset_ = offset;
  offsetMinutes_ = offsetMinutes;
  return true;
}

bool BAdateTime::format(std::string& out, const char* pattern) const {
  out.clear();
  if (!isValid() || !pattern) return false;
  Fields f;
  f.year = date_.getYear();
  f.month = date_.getMonth();
  f.day = date_.getDay();
  f.hour = time_.getHour();
  f.minute = time_.getMinute();
  f.second = time_.getSecond();
  f.micro = time_.getMicrosecond();
  formatFields(out, pattern, f);
  return true;
}

std::string BAdateTime::formatted(const char* pattern) const {
  std::string s;
  format(s, pattern);
  return s;
}

int BAdateTime::compare(const BAdateTime& o) const {
  if (int c = date_.compare(o.date_)) return c;
  return time_.compare(o.time_);
}

BAdateTime BAdateTime::now() {
  struct tm tm;
  int32_t micro;
  // One clock reading serves both parts, so date and time can't fall on different sides of
  // midnight.
  if (!localNow(tm, micro)) return BAdateTime();
  return BAdateTime(BAdate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                    BAtime(tm.tm_hour, tm.tm_min, tm.tm_sec, micro));
}
