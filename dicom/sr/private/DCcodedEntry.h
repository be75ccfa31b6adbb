// Coded entries: the DICOM code triplet (code value, coding scheme designator, optional scheme
// version, code meaning), compared, validated, and read and written as one-item code sequences.
// A table of constant entries serves structured-report content and key object titles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "DCdataset.h"

// Status of a code item without code value or scheme designator, a code sequence without item, or a
// content item that is not valid.
constexpr int DC_INVALID_ITEM = 34;

namespace DCdata {

class CodedEntryBase {
 public:
  virtual ~CodedEntryBase();
  virtual const char* codeValue() const = 0;
  virtual const char* codingSchemeDesignator() const = 0;
  virtual const char* codingSchemeVersion() const = 0;
  virtual const char* codeMeaning() const = 0;
  // Both have a code value and a scheme designator and both are equal byte for byte; version and
  // meaning are not compared.
  virtual bool equals(const CodedEntryBase& other) const;
  // Code value and scheme designator both present and not empty.
  virtual bool isValid() const;
  // Appends one item (value, designator, meaning and version when present, item delimiter) to the
  // sequence element. 10 for a null element; 1 without writing for an entry that is not valid; 8 when
  // the item cannot be created.
  virtual int writeItem(DCelement* sequence) const;
  // A new element with the tag appended to the node, the item, and its Sequence Delimitation Item.
  // 10 for a null node, 8 when the element cannot be made, else the status of writeItem.
  virtual int writeSequence(DCrecord* node, uint32_t tag) const;
};

// An entry that owns its four texts (null at first).
class CodedEntry : public CodedEntryBase {
 public:
  CodedEntry() = default;
  CodedEntry(const char* designator, const char* value, const char* meaning, const char* version = nullptr);
  CodedEntry(const CodedEntry& other);
  explicit CodedEntry(const CodedEntryBase& other);
  CodedEntry& operator=(const CodedEntry& other);
  CodedEntry& operator=(const CodedEntryBase& other);
  ~CodedEntry() override;

  const char* codeValue() const override;
  const char* codingSchemeDesignator() const override;
  const char* codingSchemeVersion() const override;
  const char* codeMeaning() const override;

  virtual void clear();
  // Each stores a copy; null clears the text.
  virtual void setCodeValue(const char* text);
  virtual void setCodingSchemeDesignator(const char* text);
  virtual void setCodingSchemeVersion(const char* text);
  virtual void setCodeMeaning(const char* text);
  // Copies the four texts of any entry through its getters.
  virtual void assign(const CodedEntryBase& other);
  virtual CodedEntry& assignFrom(const CodedEntryBase& other);
  // Clears the entry, then reads (0008,0100), (0008,0102), (0008,0104) and (0008,0103) at the item's
  // own level. 10 for a null item; 34 when the code value or the designator is absent (what was read
  // before stays); else 1.
  virtual int readItem(DCelement* item);
  // Clears the entry and reads the first Item of the sequence element; 10 for a null element, 34 when
  // there is no item.
  virtual int readSequence(DCelement* sequence);

 private:
  std::optional<std::string> value_, designator_, version_, meaning_;
};

// A constant entry over texts it does not own; it never changes. The version is always null.
class CodedEntryDico : public CodedEntryBase {
 public:
  CodedEntryDico(const char* designator, const char* value, const char* meaning)
      : value_(value), designator_(designator), meaning_(meaning) {}
  const char* codeValue() const override { return value_; }
  const char* codingSchemeDesignator() const override { return designator_; }
  const char* codingSchemeVersion() const override { return nullptr; }
  const char* codeMeaning() const override { return meaning_; }

 private:
  const char* value_;
  const char* designator_;
  const char* meaning_;
};

// The 69 constant entries, in their fixed order; they live until the process ends.
constexpr int CODED_CONSTANT_COUNT = 69;
const CodedEntryDico* codedConstants();

// Positions of the constants that the key object writer uses.
enum CodedConstantIndex : int {
  CODE_OF_INTEREST = 33,           // DCM 113000, the first of the eleven key object titles
  CODE_QUALITY_ISSUE = 43,         // DCM 113010, the last title
  CODE_KEY_OBJECT_DESCRIPTION = 61,  // DCM 113012
  CODE_OBSERVER_TYPE = 62,         // DCM 121005
  CODE_PERSON = 63,                // DCM 121006
  CODE_PERSON_OBSERVER_NAME = 64,  // DCM 121008
};
const CodedEntryDico& codedConstant(int index);

// The key object title of an index: 0 to 10 give DCM 113000 to 113010 in order, every other index
// 113000 Of Interest.
const CodedEntryBase& titleEntry(int index);

}  // namespace DCdata
