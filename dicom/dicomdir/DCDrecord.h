// Directory records of a DICOMDIR file set: a reference-counted tree (BAtree) of PATIENT, STUDY,
// SERIES, IMAGE, RESULTS and INTERPRETATION records below the file-set root (DCDdicomdir). Each
// record keeps its attribute values in an ordered field map; what a record type may hold is fixed
// by its static field dictionary (tag, storage kind, write flag).
//
//   DCDcore* p = DCDnewRecord("PATIENT");
//   p->setText(0x00100010, "Doe^John");    // the patient key (0010,1000) follows
//   p->getText(0x00101000);                 // "AB12.DOE" with Patient ID ab12 and key mode 2
//   BArelease(p);
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BAtree.h"

struct DCrecord;
struct DCelement;

// Status codes of the file-set layer.
enum DCDstatus : int {
  DCD_OK = 1,
  DCD_EXISTS = 5,           // the record is already in the file set
  DCD_FAILED = 6,           // integrity mark, no record/id, copy or move failed, bad key mode
  DCD_NOT_FOUND = 7,        // the file does not exist
  DCD_NO_MEMORY = 8,        // out of memory, or a path that cannot be made (or is refused)
  DCD_BAD_ARGUMENT = 9,     // no key, no parent
  DCD_BAD_RECORD = 10,      // bad arguments
  DCD_CANNOT_OPEN = 12,
  DCD_NO_FILE = 13,
  DCD_READ_ERROR = 14,
  DCD_WRITE_ERROR = 15,
  DCD_SEEK_ERROR = 16,
  DCD_NO_SEQUENCE = 23,     // no Directory Record Sequence, or an element that cannot be made
  DCD_NO_KEY = 24,
  DCD_NO_PARENT = 25,
  DCD_BAD_CHARACTER = 27,
  DCD_TOO_MANY_COMPONENTS = 28,
  DCD_COMPONENT_TOO_LONG = 29,
  DCD_LOCK_TIMEOUT = 30,    // another process held the file-set lock for the whole wait
  DCD_READ_ONLY = 31,       // the file set's folder cannot be written (read-only medium or folder)
};

// Record type codes.
enum DCDtype : int32_t {
  DCD_DICOMDIR = 2,
  DCD_PATIENT = 3,
  DCD_STUDY = 4,
  DCD_SERIES = 5,
  DCD_IMAGE = 6,
  DCD_RESULTS = 19,
  DCD_INTERPRETATION = 20,
  DCD_NONE = 21,
};

// Tags with a role of their own.
constexpr uint32_t DCD_TAG_IN_USE = 0x00041410;
constexpr uint32_t DCD_TAG_FILE_ID = 0x00041500;
constexpr uint32_t DCD_TAG_FILE_SOP_CLASS = 0x00041510;
constexpr uint32_t DCD_TAG_FILE_SOP_INSTANCE = 0x00041511;
constexpr uint32_t DCD_TAG_FILE_SYNTAX = 0x00041512;
constexpr uint32_t DCD_TAG_CHARSET = 0x00080005;
constexpr uint32_t DCD_TAG_PATIENT_NAME = 0x00100010;
constexpr uint32_t DCD_TAG_PATIENT_ID = 0x00100020;
constexpr uint32_t DCD_TAG_PATIENT_KEY = 0x00101000;
constexpr uint32_t DCD_TAG_SAVE_COUNTER = 1;  // pseudo-tag of the root
// The family's private block of results and interpretation records, and the creator that names it.
constexpr uint32_t DCD_TAG_PRIVATE_CREATOR = 0x40090010;
constexpr const char* DCD_PRIVATE_CREATOR = "TAVELIN QNZV";
constexpr uint32_t DCD_TAG_RESULTS_UID = 0x40091005;

// Level of a type: root 0, PATIENT 1, STUDY 2, SERIES and RESULTS 3, IMAGE and INTERPRETATION 4; else -1.
int DCDlevelOfType(int32_t type);

// One field value: empty, text or integer. A text field never becomes an integer one and the reverse.
class DCDfield {
 public:
  enum Kind : int32_t { Empty = 0, Text = 1, Integer = 2 };
  DCDfield() = default;
  DCDfield(const DCDfield& other) { *this = other; }
  DCDfield(DCDfield&&) noexcept = default;
  DCDfield& operator=(const DCDfield& other) {
    if (this != &other) {
      kind_ = other.kind_;
      value_ = other.value_;
      text_ = other.text_;
      original_.reset(other.original_ ? new std::string(*other.original_) : nullptr);
    }
    return *this;
  }
  DCDfield& operator=(DCDfield&&) noexcept = default;
  // Never equal: records are matched by key, not by field.
  bool equals(const DCDfield&) const { return false; }

  int32_t kind() const { return kind_; }
  bool isSet() const { return kind_ != Empty; }
  const char* text() const { return kind_ == Text ? text_.c_str() : nullptr; }
  int32_t integer() const { return kind_ == Integer ? value_ : 0; }
  // False (nothing changed) on a field of the other kind.
  bool setText(std::string text);
  bool setInt(int32_t value);
  // The bytes written to the file when they differ from the text kept for display (a converted name).
  const std::string* original() const { return original_.get(); }
  void setOriginal(std::string bytes) { original_ = std::make_unique<std::string>(std::move(bytes)); }

 private:
  // Kept small: a loaded file set holds one field per attribute of every record. The original
  // bytes are rare (converted names only), so they live apart.
  int32_t kind_ = Empty;
  int32_t value_ = 0;
  std::string text_;
  std::unique_ptr<std::string> original_;
};

// One entry of a field dictionary.
struct DCDdico {
  enum Kind : int32_t { Int = 0, Text = 1, Date = 5, Time = 6 };
  enum Flag : int32_t { Never = 0, Always = 1, WhenSet = 2 };
  uint32_t tag;  // 0xFFFFFFFF ends the array
  int32_t kind;
  int32_t flag;
  static const DCDdico* find(const DCDdico* dictionary, uint32_t tag);
  static const char* name(uint32_t tag);
};

// A (tag, value) pair for DCDcore::setFields.
struct DCDfieldArg {
  DCDfieldArg(uint32_t t, const char* s) : tag(t), text(s), isText(true) {}
  DCDfieldArg(uint32_t t, int32_t v) : tag(t), value(v) {}
  uint32_t tag;
  const char* text = nullptr;
  int32_t value = 0;
  bool isText = false;
};

class DCDcore : public BAtree {
 public:
  explicit DCDcore(int32_t type);
  ~DCDcore() override;

  // Per type.
  virtual const DCDdico* fieldDictionary() const = 0;
  virtual const char* typeName() const = 0;
  virtual int32_t parentType() const = 0;
  virtual uint32_t keyTag() const { return DCD_NONE; }
  // Stores by the dictionary kind; a tag outside the dictionary or of the other kind is ignored.
  // `done` tells whether it was stored. 1, or 6 for a patient key mode outside 1 to 3.
  virtual int setField(const DCDfieldArg& arg, bool* done = nullptr);
  // Called when the record is removed with its subtree (file records delete their file).
  virtual void onRemove() {}

  int32_t getType() const { return type_; }
  int level() const { return DCDlevelOfType(type_); }
  int fieldKind(uint32_t tag) const;  // 3 when the tag is not in the dictionary
  bool hasField(uint32_t tag) const { return DCDdico::find(fieldDictionary(), tag) != nullptr; }
  // The key text, null when unset.
  const char* keyText() const;

  // Offset of the directory record item this record was last read from or written to; 0 for a new one.
  int64_t itemOffset() const { return itemOffset_; }
  void setItemOffset(int64_t offset) { itemOffset_ = offset; }

  // Fields.
  bool isFieldSet(uint32_t tag) const;
  DCDfield& field(uint32_t tag);                 // inserted empty when missing
  const DCDfield& fieldOrEmpty(uint32_t tag) const;
  const char* textField(uint32_t tag, bool* set = nullptr) const;
  int32_t intField(uint32_t tag, bool* set = nullptr) const;
  void setTextField(uint32_t tag, const char* text);
  void setIntField(uint32_t tag, int32_t value);
  // setField on each pair (file records treat (0004,1500) apart); 1, or the first status that is not 1.
  int setFields(std::initializer_list<DCDfieldArg> args);
  virtual int setFieldsOne(const DCDfieldArg& arg) { return setField(arg); }
  std::string getText(uint32_t tag) const;
  int32_t getInt(uint32_t tag) const;
  int setText(uint32_t tag, const char* text) { return setFieldsOne(DCDfieldArg(tag, text)); }
  int setInt(uint32_t tag, int32_t value) { return setFieldsOne(DCDfieldArg(tag, value)); }
  const std::vector<std::pair<uint32_t, DCDfield>>& fields() const { return fields_; }

  // Reading from a dataset (a directory record item, or a file's top level).
  int readFields(DCrecord* dataset);
  int readIntField(DCrecord* dataset, uint32_t tag);
  int readTextField(DCrecord* dataset, uint32_t tag);
  // Writing into a directory record item: type and zero links, then the fields.
  int writeHeader(DCrecord* item) const;
  int writeFields(DCrecord* item) const;

  void dump(FILE* out) const;

  // Navigation.
  DCDcore* parent() const { return static_cast<DCDcore*>(getParent()); }
  DCDcore* firstChild() const { return static_cast<DCDcore*>(getFirstChild()); }
  DCDcore* lastChild() const { return static_cast<DCDcore*>(getLastChild()); }
  DCDcore* next() const { return static_cast<DCDcore*>(getNext()); }
  DCDcore* previous() const { return static_cast<DCDcore*>(getPrevious()); }
  DCDcore* previousOfType(int32_t type) const;
  DCDcore* nextOfType(int32_t type) const;
  DCDcore* firstChildOfType(int32_t type) const;
  DCDcore* lastChildOfType(int32_t type) const;
  DCDcore* findDescendant(int32_t type, int depth);
  DCDcore* nextInTree(int32_t type, const DCDcore* limit);
  DCDcore* ancestorOfType(int32_t type);
  DCDcore* getRoot() { return ancestorOfType(DCD_DICOMDIR); }
  DCDcore* getPatient() { return ancestorOfType(DCD_PATIENT); }
  DCDcore* getStudy() { return ancestorOfType(DCD_STUDY); }
  DCDcore* getSeries() { return ancestorOfType(DCD_SERIES); }
  DCDcore* getImage() { return ancestorOfType(DCD_IMAGE); }
  DCDcore* getResults() { return ancestorOfType(DCD_RESULTS); }
  DCDcore* getInterpretation() { return ancestorOfType(DCD_INTERPRETATION); }
  int32_t countOfType(int32_t type) const;  // records of the type in the subtree, this one included

  DCDcore* findChildByKey(int32_t type, const char* key);
  DCDcore* findByKey(const char* key);

  // Subtrees.
  void deleteSubtree();   // children deleted, detached, released
  void removeSubtree();   // as deleteSubtree, with onRemove on every record (files deleted)
  void purgeInactive();   // drops the subtree of a record whose Record In-use Flag is 0

 protected:
  int32_t type_;
  int64_t itemOffset_ = 0;
  std::vector<std::pair<uint32_t, DCDfield>> fields_;  // sorted by tag
};

class DCDpatient : public DCDcore {
 public:
  DCDpatient() : DCDcore(DCD_PATIENT) {}
  const DCDdico* fieldDictionary() const override;
  const char* typeName() const override { return "PATIENT"; }
  int32_t parentType() const override { return DCD_DICOMDIR; }
  uint32_t keyTag() const override { return DCD_TAG_PATIENT_KEY; }
  int setField(const DCDfieldArg& arg, bool* done = nullptr) override;
  // Patient ID cut to its first 64 characters, then stored.
  int setPatientId(const char* text);

 private:
  int rebuildKey();
};

class DCDstudy : public DCDcore {
 public:
  DCDstudy() : DCDcore(DCD_STUDY) {}
  const DCDdico* fieldDictionary() const override;
  const char* typeName() const override { return "STUDY"; }
  int32_t parentType() const override { return DCD_PATIENT; }
  uint32_t keyTag() const override { return 0x0020000D; }
};

class DCDseries : public DCDcore {
 public:
  DCDseries() : DCDcore(DCD_SERIES) {}
  const DCDdico* fieldDictionary() const override;
  const char* typeName() const override { return "SERIES"; }
  int32_t parentType() const override { return DCD_STUDY; }
  uint32_t keyTag() const override { return 0x0020000E; }
};

class DCDresult : public DCDcore {
 public:
  DCDresult() : DCDcore(DCD_RESULTS) {}
  const DCDdico* fieldDictionary() const override;
  const char* typeName() const override { return "RESULTS"; }
  int32_t parentType() const override { return DCD_STUDY; }
  uint32_t keyTag() const override { return 0x40091005; }
};

// A record that references a file of the file set.
class DCDcoreWithFile : public DCDcore {
 public:
  explicit DCDcoreWithFile(int32_t type) : DCDcore(type) {}
  uint32_t keyTag() const override { return DCD_TAG_FILE_SOP_INSTANCE; }
  int setFieldsOne(const DCDfieldArg& arg) override;
  void onRemove() override { deleteFile(); }
  // Deletes the referenced file (inside the file set's folder only); the result is not checked.
  void deleteFile();
};

class DCDitem : public DCDcoreWithFile {
 public:
  DCDitem() : DCDcoreWithFile(DCD_IMAGE) {}
  const DCDdico* fieldDictionary() const override;
  const char* typeName() const override { return "IMAGE"; }
  int32_t parentType() const override { return DCD_SERIES; }
};

class DCDinterpretation : public DCDcoreWithFile {
 public:
  DCDinterpretation() : DCDcoreWithFile(DCD_INTERPRETATION) {}
  const DCDdico* fieldDictionary() const override;
  const char* typeName() const override { return "INTERPRETATION"; }
  int32_t parentType() const override { return DCD_RESULTS; }
};

// A new record of the class whose type name starts the text; null for another text.
DCDcore* DCDnewRecord(const char* typeName);
// The type whose dictionary holds the tag (PATIENT, STUDY, SERIES, IMAGE, RESULTS, INTERPRETATION
// tried in that order); 15 for the query operators 11 to 13; 2 otherwise.
int32_t DCDrecordTypeOfTag(uint32_t tag);
// The tag of a file dataset that stands for a directory record tag and the reverse; -1 for others.
int64_t DCDalternateTag(uint32_t tag);
// Replaces every occurrence in place; 10 for a null text, else 1.
int DCDreplaceChar(char* text, char from, char to);

// The patient key mode in force: the one set here (1 to 3 or any other value), else the setting.
int DCDpatientKeyMode();
// Overrides the setting for this process; 0 goes back to the setting.
void DCDsetPatientKeyMode(int mode);

// The dictionary of the root record.
const DCDdico* DCDrootDictionary();
