// Date, time, date-time and person-name values of DICOM texts, and the re-laying of time texts.
#pragma once

#include <cstdint>
#include <string>

#include "BAdate.h"

// ---- Person names ----
// Five components in order: family name, given name, middle name, prefix, suffix. Each keeps the
// texts of the three component groups (alphabetic, ideographic, phonetic) joined by '='; a missing
// component is null. Components are owned texts (malloc).
constexpr int DC_PN_COMPONENTS = 5;
constexpr int DC_PN_GROUP_MAX = 64;  // characters kept of one group of one component
constexpr const char* DC_PN_PATTERN = "%FAM^%FIR^%MID^%PRE^%SUF";

// Fills the components from a DICOM person-name text by a pattern of the tokens %FAM, %FIR, %MID,
// %PRE and %SUF, each followed by its one-character separator. 1; 9 for null arguments, a pattern
// without '%' or an unknown token; 8 when out of memory.
int DCpersonNameParse(char** components, const char* text, const char* pattern);
// A new DICOM text of the components (malloc); null when out of memory.
char* DCpersonNameFormat(char* const* components);
const char* DCpersonNameGet(char* const* components, int index);
int DCpersonNameSet(char** components, int index, const char* text);  // 9 for a bad index
int DCpersonNameClear(char** components);
int DCpersonNameCopy(char** to, char* const* from);
int DCpersonNameEqual(char* const* a, char* const* b);  // 1 when all five are equal

// Re-lays a time text from one pattern ("hhmmss") to another ("hh:mm:ss") into a new text of the
// target pattern's length. 10 for a null argument, 8 when out of memory, else 1.
int DCconvertTimeText(const char* source, const char* sourcePattern, const char* targetPattern, char** out);

// ---- Value classes ----
class DCdataVr {
 public:
  explicit DCdataVr(int32_t vr) : vr_(vr) {}
  virtual ~DCdataVr();
  virtual int32_t kind() const { return vr_; }
  virtual bool fromString(const char* text) = 0;
  virtual std::string toString() const = 0;

 protected:
  int32_t vr_;
};

class DCdataVrDA : public DCdataVr, public BAdate {
 public:
  DCdataVrDA();
  explicit DCdataVrDA(const BAdate& date);
  explicit DCdataVrDA(const char* text);  // "YYYYMMDD"
  DCdataVrDA(int32_t year, int32_t month, int32_t day);
  // "YYYY.MM.DD" when the text holds '.', else "YYYYMMDD".
  bool fromString(const char* text) override;
  std::string toString() const override;  // "YYYYMMDD"
};

class DCdataVrTM : public DCdataVr, public BAtime {
 public:
  DCdataVrTM();
  explicit DCdataVrTM(const BAtime& time);
  explicit DCdataVrTM(const char* text);  // "hhmmss.ffffff"
  // "hh:mm:ss.ffffff" when the text holds ':', else "hhmmss.ffffff".
  bool fromString(const char* text) override;
  std::string toString() const override;  // "hhmmss.ffffff"
};

class DCdataVrDT : public DCdataVr, public BAdateTime {
 public:
  DCdataVrDT();
  explicit DCdataVrDT(const BAdateTime& dateTime);
  explicit DCdataVrDT(const char* text);
  bool fromString(const char* text) override;  // "YYYYMMDDhhmmss.ffffff"
  std::string toString() const override;
};

class DCdataVrPN : public DCdataVr {
 public:
  explicit DCdataVrPN(const char* text = nullptr);
  DCdataVrPN(const DCdataVrPN& other);
  DCdataVrPN& operator=(const DCdataVrPN& other);
  ~DCdataVrPN() override;

  bool fromString(const char* text) override;
  std::string toString() const override;

  virtual const char* getFamilyName() const;
  virtual bool setFamilyName(const char* text);
  virtual const char* getGivenName() const;
  virtual bool setGivenName(const char* text);
  virtual const char* getMiddleName() const;
  virtual bool setMiddleName(const char* text);
  virtual const char* getPrefix() const;
  virtual bool setPrefix(const char* text);
  virtual const char* getSuffix() const;
  virtual bool setSuffix(const char* text);
  virtual void clear();
  virtual void assign(const DCdataVrPN& other);
  virtual bool equals(const DCdataVrPN& other) const;
  virtual bool notEquals(const DCdataVrPN& other) const;
  // Index 0 to 4; a null text clears the component. The status of DCpersonNameSet.
  virtual int setComponent(int index, const char* text);
  virtual const char* getComponent(int index) const;

  bool operator==(const DCdataVrPN& o) const { return equals(o); }
  bool operator!=(const DCdataVrPN& o) const { return notEquals(o); }

 private:
  char* components_[DC_PN_COMPONENTS] = {};
};
