// Date, time and date-time values, parsed from and formatted to texts by pattern.
//
// Pattern tokens: "YYYY" four-digit year, "RRRR" year of four digits (two digits are read as 1950 to
// 2049), "MON" three-letter month name (any case when read, upper case when written), "MM" month, "DD"
// day, "hh" hours, "mm" minutes, "ss" seconds, a run of "f" (at most six) the fraction of a second.
// Every other pattern character must appear as it stands. Reading is locale-free; spaces around the
// text are ignored.
//
// A time text may stop after any time field from the hours on (the fields left out stay unset); a
// date-time text may also stop after the day. Everything else must match the whole pattern, with every
// field in range (the day within its month, the seconds up to 60); otherwise the parse fails and the
// value is cleared. Formatting writes nothing for a value that is not valid, and stops before the first
// unset time field (and the separator before it).
#pragma once

#include <cstdint>
#include <string>

class BAdate {
 public:
  BAdate();
  BAdate(const BAdate& other);
  BAdate& operator=(const BAdate& other);
  // Parsed with the pattern ("YYYYMMDD" by default); not valid when the text does not parse.
  explicit BAdate(const char* text, const char* pattern = "YYYYMMDD");
  // Not valid when the three do not make a date.
  BAdate(int32_t year, int32_t month, int32_t day);
  virtual ~BAdate();

  // Clears the value, then parses; true on success. A null text or pattern fails.
  virtual bool parse(const char* text, const char* pattern);
  // The text of the value by the pattern into out; false and an empty text for an invalid value.
  virtual bool format(std::string& out, const char* pattern) const;
  std::string formatted(const char* pattern) const;

  // Day, month and year all non-zero.
  bool isValid() const;
  void clear();
  // Sets the three when they make a date (else clears); true then.
  bool set(int32_t year, int32_t month, int32_t day);
  int32_t getYear() const { return year_; }
  int32_t getMonth() const { return month_; }
  int32_t getDay() const { return day_; }

  // Negative, zero or positive by year, month, day.
  int compare(const BAdate& other) const;
  bool operator==(const BAdate& o) const { return compare(o) == 0; }
  bool operator!=(const BAdate& o) const { return compare(o) != 0; }
  bool operator<(const BAdate& o) const { return compare(o) < 0; }

  // The local calendar date.
  static BAdate today();
  static int32_t daysInMonth(int32_t year, int32_t month);

 private:
  int32_t year_ = 0;
  int32_t month_ = 0;
  int32_t day_ = 0;
};

class BAtime {
 public:
  BAtime();
  BAtime(const BAtime& other);
  BAtime& operator=(const BAtime& other);
  // Parsed with the pattern ("hhmmss.ffffff" by default).
  explicit BAtime(const char* text, const char* pattern = "hhmmss.ffffff");
  // Seconds and microseconds may be -1 (unset). Not valid when out of range.
  BAtime(int32_t hour, int32_t minute, int32_t second = -1, int32_t microsecond = -1);
  virtual ~BAtime();

  virtual bool parse(const char* text, const char* pattern);
  virtual bool format(std::string& out, const char* pattern) const;
  std::string formatted(const char* pattern) const;

  // Hour and minute set (0 or more).
  bool isValid() const;
  void clear();
  bool set(int32_t hour, int32_t minute, int32_t second = -1, int32_t microsecond = -1);
  // -1 when unset.
  int32_t getHour() const { return hour_; }
  int32_t getMinute() const { return minute_; }
  int32_t getSecond() const { return second_; }
  int32_t getMicrosecond() const { return microsecond_; }

  // By hour, minute, second, microsecond; an unset field comes before 0.
  int compare(const BAtime& other) const;
  bool operator==(const BAtime& o) const { return compare(o) == 0; }
  bool operator!=(const BAtime& o) const { return compare(o) != 0; }
  bool operator<(const BAtime& o) const { return compare(o) < 0; }

  // The local time of day, to the microsecond.
  static BAtime now();

 private:
  int32_t hour_ = -1;
  int32_t minute_ = -1;
  int32_t second_ = -1;
  int32_t microsecond_ = -1;
};

class BAdateTime {
 public:
  BAdateTime();
  BAdateTime(const BAdateTime& other);
  BAdateTime& operator=(const BAdateTime& other);
  // Parsed with the pattern ("YYYYMMDDhhmmss.ffffff" by default). With a pattern free of '+' and '-',
  // a text may end with a UTC offset "+hhmm" or "-hhmm", which is kept apart and not applied.
  explicit BAdateTime(const char* text, const char* pattern = "YYYYMMDDhhmmss.ffffff");
  BAdateTime(const BAdate& date, const BAtime& time);
  virtual ~BAdateTime();

  virtual bool parse(const char* text, const char* pattern);
  virtual bool format(std::string& out, const char* pattern) const;
  std::string formatted(const char* pattern) const;

  // Both parts valid.
  bool isValid() const;
  void clear();
  const BAdate& getDate() const { return date_; }
  const BAtime& getTime() const { return time_; }
  void setDate(const BAdate& date) { date_ = date; }
  void setTime(const BAtime& time) { time_ = time; }
  bool hasUtcOffset() const { return hasOffset_; }
  // Minutes east of UTC, as read (0 when there is none).
  int32_t getUtcOffsetMinutes() const { return offsetMinutes_; }

  int compare(const BAdateTime& other) const;
  bool operator==(const BAdateTime& o) const { return compare(o) == 0; }
  bool operator!=(const BAdateTime& o) const { return compare(o) != 0; }
  bool operator<(const BAdateTime& o) const { return compare(o) < 0; }

  static BAdateTime now();

 private:
  BAdate date_;
  BAtime time_;
  bool hasOffset_ = false;
  int32_t offsetMinutes_ = 0;
};
