// Lines of text-info blocks: literal texts and "$...$" tokens that stand for record fields (IoN),
// values the viewer computes (Var) and attributes of the image's dataset (Tag).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class ZVinfoSource;

enum ZVinfoTokenKind : int32_t { ZV_TOKEN_NONE = 0, ZV_TOKEN_ION = 1, ZV_TOKEN_VAR = 2, ZV_TOKEN_TAG = 3 };

// The computed values, by id.
enum ZVvarId : int32_t {
  VarUnknown = 0, VarCurPage, VarNbPages, VarCurPageFull, VarNbPagesFull, VarTodayDate, VarWindowWidth,
  VarWindowCenter, VarWindowLevels, VarImageMin, VarImageMax, VarImageNumber, VarDicomImageNumber,
  VarPixelType, VarModality, VarNbColumnsXLines, VarIsLossy, VarNumberOfImages, VarStudySizeFootInch,
  VarStudyWeightPounds, VarTomoOrientation, VarMRAcquisitionMatrix, VarImageTitle, VarZoomFactor,
  VarPatientAge, VarDisplayMatrix, VarContrastAgentMark, VarTomoOrientationShort, VarMRshotNumber,
  VarMRphaseEncodingRow, VarMRphaseEncodingCol, VarPETtotalDose_mCi, VarPETtotalDose_MBq, VarCustomString,
  VarSliceLocation, VarSliceLocationAlt, VarSliceLocationTag, VarPatientAge2,
  ZV_VAR_COUNT
};

// The Var id of a whole name (exact, case-sensitive), -1 when unknown.
int32_t ZVvarIdOfName(const char* name);
const char* ZVvarNameOfId(int32_t id);

// Kinds of value a format applies to.
enum ZVvalueKind { ZV_KIND_INT, ZV_KIND_FLOAT, ZV_KIND_STRING };

// True when `format` is one printf conversion fit for the kind: "%", flags, width and precision, one
// conversion letter of the kind (d i u o x X c for integers, f F e E g G a A for floats, s for texts),
// nothing after it but literal text without another "%" (a "%%" is allowed). "%n", "*" and length
// prefixes are refused.
bool ZVformatIsSafe(const std::string& format, ZVvalueKind kind);

// Date and time forms used when a token gives none (patterns as QDate/QTime write them, in the C
// locale). Set by the display settings when the user asked for other forms.
void ZVinfoSetDateTimeFormats(const std::string& datePattern, const std::string& timePattern);

class ZVinfoToken {
 public:
  // Parses a token text with its dollar signs; false (kind 0) when it is not a token.
  bool Parse(const std::string& text);
  std::string Evaluate(const ZVinfoSource& source) const;

  // The value formatting of the token (its format and "#" rule).
  std::string FormatInt(int64_t value) const;
  std::string FormatFloat(double value) const;
  std::string FormatString(const char* value) const;
  // Date and time: year, month (1-12), day, hours, minutes, seconds.
  std::string FormatDate(int year, int month, int day) const;
  std::string FormatTime(int hours, int minutes, int seconds) const;

  int32_t kind = ZV_TOKEN_NONE;
  std::string format;  // "%..." or empty
  int32_t id = -1;
  int32_t tag = -1;
  int32_t occurrence = 1;
  int32_t hideWhenEmpty = 0;
  std::string prefix;
  std::string suffix;

 private:
  std::string valueOf(const ZVinfoSource& source) const;
  std::string ionValue(const ZVinfoSource& source) const;
  std::string tagValue(const ZVinfoSource& source) const;
  std::string varValue(const ZVinfoSource& source) const;
};

class ZVinfoLine {
 public:
  // Cuts a line into literals and tokens; a text that fails as a token stays literal text.
  bool Parse(const std::string& text);
  std::string Evaluate(const ZVinfoSource& source) const;

  const std::string& Text() const { return text_; }
  const std::vector<std::string>& Literals() const { return literals_; }
  const std::vector<ZVinfoToken>& Tokens() const { return tokens_; }

 private:
  std::string text_;
  std::vector<std::string> literals_{std::string()};
  std::vector<ZVinfoToken> tokens_;
};

// A record time text ("hh:mm:ss", also with blanks, or fewer seconds) as hours, minutes and seconds;
// false when hours or minutes are missing or out of range.
bool ZVparseTimeText(const char* text, int* hours, int* minutes, int* seconds);
