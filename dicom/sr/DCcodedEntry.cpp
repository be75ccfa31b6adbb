/*
 * Holds coded concepts (code value, coding scheme, optional version and meaning) and moves them to
 * and from DICOM sequence items. The comparing and writing code of the base class works through
 * the getters, so it serves both CodedEntry, which owns its texts, and the rows of the constant
 * table. Reading clears the entry first and takes the first item of a sequence. Writing makes an
 * undefined-length sequence with one item, or with none when the entry is not valid. The table is
 * addressed by position, so the order of its rows matters to every caller that passes an index.
 */
#include "DCcodedEntry.h"

#include <cstring>

namespace DCdata {

namespace {

constexpr uint32_t kCodeValue = 0x00080100;
constexpr uint32_t kCodingSchemeDesignator = 0x00080102;
constexpr uint32_t kCodingSchemeVersion = 0x00080103;
constexpr uint32_t kCodeMeaning = 0x00080104;

// The pointer leads into the optional's own string, so it holds until that text is next set,
// cleared or destroyed. Null stands for an absent text, while a stored empty text comes back as
// "".
const char* textOf(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }
void store(std::optional<std::string>& s, const char* text) {
  // Null makes the field absent; an empty text is kept as present. The characters are copied, so
  // the caller's buffer may go away afterwards.
  if (text) s = text;
  else s.reset();
}

// The first value's text of the element with the tag at the item's own level, without the space
// padding of the value (absent: no text).
std::optional<std::string> topText(DCelement* item, uint32_t tag) {
  DCelement* e = DCfindElement(item, nullptr, tag, 0);
  // A search that ends on the item itself counts as not found.
  if (!e || e == item) return std::nullopt;
  DCvalue* v = DCnthValue(e, 0);
  const char* t = v ? DCvalueText(v) : nullptr;
  if (!t) return std::nullopt;
  // Leading spaces stay: " DCM " becomes " DCM". A value of spaces alone becomes an empty text
  // that is still present, which readItem accepts but isValid does not.
  std::string s(t);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

CodedEntryBase::~CodedEntryBase() = default;

bool CodedEntryBase::equals(const CodedEntryBase& other) const {
  const char* a = codeValue();
  const char* b = other.codeValue();
  const char* sa = codingSchemeDesignator();
  const char* sb = other.codingSchemeDesignator();
  // A missing code or scheme on either side gives false, so an entry without a code does not even
  // equal itself. The test also keeps null away from strcmp. Version and meaning take no part in
  // the comparison.
  if (!a || !b || !sa || !sb) return false;
  return std::strcmp(a, b) == 0 && std::strcmp(sa, sb) == 0;
}

bool CodedEntryBase::isValid() const {
  const char* v = codeValue();
  const char* s = codingSchemeDesignator();
  return v && *v && s && *s;
}

// Appends one item for this entry. An entry that is not valid is no error: the result is DC_OK and
// the sequence stays as it was, so callers cannot tell from the status whether an item was
// written.
int CodedEntryBase::writeItem(DCelement* sequence) const {
  if (!sequence) return DC_BAD_RECORD;
  if (!isValid()) return DC_OK;
  DCelement* item = DCnewItem(sequence);
  if (!item) return DC_NO_MEMORY;
  int st = DCaddText(item, kCodeValue, codeValue());
  if (st == DC_OK) st = DCaddText(item, kCodingSchemeDesignator, codingSchemeDesignator());
  // Meaning and version are optional and left out when null; an empty text is still handed on.
  if (st == DC_OK && codeMeaning()) st = DCaddText(item, kCodeMeaning, codeMeaning());
  if (st == DC_OK && codingSchemeVersion()) st = DCaddText(item, kCodingSchemeVersion, codingSchemeVersion());
  if (st != DC_OK) return st;
  return DCnewItemDelimiter(item) ? DC_OK : DC_NO_MEMORY;
}

int CodedEntryBase::writeSequence(DCrecord* node, uint32_t tag) const {
  if (!node) return DC_BAD_RECORD;
  // The tag is split into group and element: 0x0040A043 gives 0x0040 and 0xA043.
  DCelement* seq = DCnewElement(node, tag >> 16, tag & 0xFFFF);
  if (!seq) return DC_NO_MEMORY;
  // With an undefined length the end of the sequence is marked by a delimiter, which has to follow
  // the items.
  seq->length = DC_UNDEFINED_LENGTH;
  int st = writeItem(seq);
  // The delimiter call stands first in the condition so that it runs even after writeItem has
  // failed; an earlier error is kept in st rather than replaced.
  if (!DCnewSequenceDelimiter(seq) && st == DC_OK) st = DC_NO_MEMORY;
  return st;
}

// ---- CodedEntry ----

CodedEntry::CodedEntry(const char* designator, const char* value, const char* meaning, const char* version) {
  store(value_, value);
  store(designator_, designator);
  store(meaning_, meaning);
  store(version_, version);
}
// Declared beside the constructor from CodedEntryBase because C++ does not count that one as a
// copy constructor; the same holds for the two assignment operators.
CodedEntry::CodedEntry(const CodedEntry& other) : CodedEntryBase() { assign(other); }
CodedEntry::CodedEntry(const CodedEntryBase& other) { assign(other); }
CodedEntry& CodedEntry::operator=(const CodedEntry& other) { return assignFrom(other); }
CodedEntry& CodedEntry::operator=(const CodedEntryBase& other) { return assignFrom(other); }
CodedEntry::~CodedEntry() = default;

const char* CodedEntry::codeValue() const { return textOf(value_); }
const char* CodedEntry::codingSchemeDesignator() const { return textOf(designator_); }
const char* CodedEntry::codingSchemeVersion() const { return textOf(version_); }
const char* CodedEntry::codeMeaning() const { return textOf(meaning_); }

void CodedEntry::clear() {
  value_.reset();
  designator_.reset();
  version_.reset();
  meaning_.reset();
}
void CodedEntry::setCodeValue(const char* t) { store(value_, t); }
void CodedEntry::setCodingSchemeDesignator(const char* t) { store(designator_, t); }
void CodedEntry::setCodingSchemeVersion(const char* t) { store(version_, t); }
void CodedEntry::setCodeMeaning(const char* t) { store(meaning_, t); }

void CodedEntry::assign(const CodedEntryBase& other) {
  if (&other == this) return;
  // Through the getters, so that an entry of any kind can be copied.
  store(value_, other.codeValue());
  store(designator_, other.codingSchemeDesignator());
  store(version_, other.codingSchemeVersion());
  store(meaning_, other.codeMeaning());
}

CodedEntry& CodedEntry::assignFrom(const CodedEntryBase& other) {
  assign(other);
  return *this;
}

// Fills the entry from an item. Whatever was found stays in the fields even when DC_INVALID_ITEM
// is returned, so a caller that goes on after a failure has to call clear() itself.
int CodedEntry::readItem(DCelement* item) {
  clear();
  if (!item) return DC_BAD_RECORD;
  value_ = topText(item, kCodeValue);
  designator_ = topText(item, kCodingSchemeDesignator);
  meaning_ = topText(item, kCodeMeaning);
  version_ = topText(item, kCodingSchemeVersion);
  // Tests that both texts are present, not that they have characters.
  return value_ && designator_ ? DC_OK : DC_INVALID_ITEM;
}

int CodedEntry::readSequence(DCelement* sequence) {
  clear();
  if (!sequence) return DC_BAD_RECORD;
  DCelement* item = DCfindElement(sequence, nullptr, DC_TAG_ITEM, 0);
  // An empty sequence ends here as DC_INVALID_ITEM, with the entry already cleared.
  if (!item || item == sequence) return DC_INVALID_ITEM;
  return readItem(item);
}

// ---- constants ----

const CodedEntryDico* codedConstants() {
  // Built on the first call and kept until the program ends, so references to rows can be held.
  // Rows are found by index: the codes 121060 and 121062 each appear twice, and removing one of
  // the pair would shift all the rows after it.
  static const CodedEntryDico kConstants[CODED_CONSTANT_COUNT] = {
      {"LN", "18745-0", "Cardiac Catheteization Report"},
      {"LN", "11540-2", "CT Abdomen Report"},
      {"LN", "11538-6", "CT Chest Report"},
      {"LN", "11539-4", "CT Head Report"},
      {"LN", "18747-6", "CT Report"},
      {"LN", "18748-4", "Diagnostic Imaging Report"},
      {"LN", "11522-0", "Echocardiography Report"},
      {"LN", "18760-9", "Ultrasound Report"},
      {"LN", "11541-0", "MRI Head Report"},
      {"LN", "18755-9", "MRI Report"},
      {"LN", "18756-7", "MRI Spine Report"},
      {"LN", "18757-5", "Nuclear Medicine Report"},
      {"LN", "11525-3", "Ultrasound Obstetric and Gyn Report"},
      {"LN", "18758-3", "PET Scan Report"},
      {"LN", "11528-7", "Radiology Report"},
      {"DCM", "121060", "History"},
      {"DCM", "121062", "Request"},
      {"DCM", "121064", "Current Procedure Descriptions"},
      {"DCM", "121066", "Prior Procedure Descriptions"},
      {"DCM", "121068", "Previous Findings"},
      {"DCM", "121070", "Findings"},
      {"DCM", "121072", "Impressions"},
      {"DCM", "121074", "Recommendations"},
      {"DCM", "121076", "Conclusions"},
      {"DCM", "121078", "Addendum"},
      {"DCM", "121060", "History"},
      {"DCM", "121062", "Request"},
      {"DCM", "121065", "Procedure Description"},
      {"DCM", "121069", "Previous Finding"},
      {"DCM", "121071", "Finding"},
      {"DCM", "121073", "Impression"},
      {"DCM", "121075", "Recommendation"},
      {"DCM", "121077", "Conclusion"},
      {"DCM", "113000", "Of Interest"},
      {"DCM", "113001", "Rejected for Quality Reasons"},
      {"DCM", "113002", "For Referring Provider"},
      {"DCM", "113003", "For Surgery"},
      {"DCM", "113004", "For Teaching"},
      {"DCM", "113005", "For Conference"},
      {"DCM", "113006", "For Therapy"},
      {"DCM", "113007", "For Patient"},
      {"DCM", "113008", "For Peer Review"},
      {"DCM", "113009", "For Research"},
      {"DCM", "113010", "Quality Issue"},
      {"DCM", "111207", "Image artifact(s)"},
      {"DCM", "111208", "Grid artifact(s)"},
      {"DCM", "111209", "Positioning"},
      {"DCM", "111210", "Motion blur"},
      {"DCM", "111211", "Under exposed"},
      {"DCM", "111212", "Over exposed"},
      {"DCM", "111213", "No image"},
      {"DCM", "111214", "Detector artifact(s)"},
      {"DCM", "111215", "Artifact(s) other than grid or detector artifact"},
      {"DCM", "111216", "Mechanical failure"},
      {"DCM", "111217", "Electrical failure"},
      {"DCM", "111218", "Software failure"},
      {"DCM", "111219", "Inappropriate image processing"},
      {"DCM", "111220", "Other failure"},
      {"DCM", "111221", "Unknown failure"},
      {"DCM", "113026", "Double exposure"},
      {"DCM", "113011", "Document Title Modifier"},
      {"DCM", "113012", "Key Object Description"},
      {"DCM", "121005", "Observer Type"},
      {"DCM", "121006", "Person"},
      {"DCM", "121008", "Person Observer Name"},
      {"DCM", "121049", "Language of Content Item and Descendants"},
      {"DCM", "121046", "Country of Language"},
      {"ISO639_2", "eng", "English"},
      {"ISO639_2", "fra", "French"},
  };
  return kConstants;
}

const CodedEntryDico& codedConstant(int index) {
  // An index outside the table falls back to the CODE_OF_INTEREST row instead of failing.
  if (index < 0 || index >= CODED_CONSTANT_COUNT) index = CODE_OF_INTEREST;
  return codedConstants()[index];
}

const CodedEntryBase& titleEntry(int index) {
  // The index counts from CODE_OF_INTEREST up to and including CODE_QUALITY_ISSUE. With these at
  // the rows "Of Interest" and "Quality Issue" the range is 0 to 10, and 3 gives "For Surgery";
  // anything outside it becomes 0.
  if (index < 0 || index > CODE_QUALITY_ISSUE - CODE_OF_INTEREST) index = 0;
  return codedConstants()[CODE_OF_INTEREST + index];
}

}  // namespace DCdata
