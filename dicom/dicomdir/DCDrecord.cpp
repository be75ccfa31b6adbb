/*
 * Keeps the fields of directory records in memory, moves them between DICOM data sets and records,
 * and walks the record tree. A table for each record type names its fields, and reading, setting,
 * writing and dumping all follow it. Values read from a data set pass through setFieldsOne and
 * setField, where a patient rebuilds its key and a record with a file normalizes its file ID. The
 * character set has to be stored before the patient name, which is decoded with it. Searches down
 * the tree rely on the levels that DCDlevelOfType gives.
 */
#include "DCDrecord.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "BAcodepage.h"
#include "BAiso2022.h"
#include "BApath.h"
#include "BAtext.h"
#include "DCDdicomdir.h"
#include "DCdataset.h"
#include "DCdictionary.h"
#include "DCvalues.h"
#include "QnUIappConfig.h"

namespace {

// Ends each field table. The loops over a table carry no count, so a table without this last row
// would be read past its end.
constexpr uint32_t kEnd = 0xFFFFFFFFu;
constexpr size_t kMaxFileIdText = 512;
constexpr size_t kMaxCharsetText = 2047;
constexpr size_t kMaxKeyPart = 65;
constexpr size_t kMaxPatientId = 64;

// Each row holds the tag, the kind of value and the flag that tells writeFields what to do with
// the field.
const DCDdico kRoot[] = {
    {0x00041410, 0, 1}, {0x00041130, 1, 1}, {0x00041141, 1, 0}, {0x00020013, 1, 1}, {0x00020012, 1, 1},
    {0x00020003, 1, 1}, {0x00020002, 1, 1}, {0x00020010, 1, 1}, {kEnd, 0, 0}};
// Rows are read and written in this order. The character set (0008,0005) must stay ahead of the
// name (0010,0010), or readFields would store the name before it can be decoded.
const DCDdico kPatient[] = {{0x00080005, 1, 2}, {0x00041410, 0, 1}, {0x00100010, 1, 1}, {0x00100020, 1, 1},
                            {0x00100030, 5, 1}, {0x00100040, 1, 1}, {0x00101000, 1, 0}, {kEnd, 0, 0}};
const DCDdico kStudy[] = {{0x00080005, 1, 2}, {0x00041410, 0, 1}, {0x00080020, 5, 1}, {0x00080030, 6, 1},
                          {0x00080050, 1, 1}, {0x00081030, 1, 1}, {0x0020000D, 1, 1}, {0x00200010, 1, 1},
                          {kEnd, 0, 0}};
const DCDdico kSeries[] = {{0x00080005, 1, 2}, {0x00041410, 0, 1}, {0x00080021, 5, 1}, {0x00080031, 6, 1},
                           {0x00080060, 1, 1}, {0x00080080, 1, 2}, {0x00080081, 1, 2}, {0x0008103E, 1, 1},
                           {0x00081050, 1, 2}, {0x0020000E, 1, 1}, {0x00200011, 0, 1}, {kEnd, 0, 0}};
const DCDdico kImage[] = {{0x00080005, 1, 2}, {0x00041410, 0, 1}, {0x00041500, 1, 1}, {0x00041510, 1, 1},
                          {0x00041511, 1, 1}, {0x00041512, 1, 2}, {0x00080023, 5, 2}, {0x00200013, 0, 1},
                          {0x00280008, 0, 2}, {0x00280010, 0, 2}, {0x00280011, 0, 2}, {kEnd, 0, 0}};
// Besides the family's own fields, the keys the standard asks of these record types: the author
// (type 2), the diagnosis description (type 1), and for results the creation date (type 2). The
// private block's creator (4009,0010) is written with the block.
const DCDdico kInterpretation[] = {
    {0x00080005, 1, 2}, {0x00041410, 0, 1}, {0x00041500, 1, 1}, {0x00041510, 1, 1}, {0x00041511, 1, 1},
    {0x00041512, 1, 2}, {0x40080200, 1, 1}, {0x40080202, 1, 1}, {0x40080210, 1, 1}, {0x40080212, 1, 1},
    {0x40080100, 5, 1}, {0x40080101, 6, 1}, {0x40080108, 5, 1}, {0x40080109, 6, 1}, {0x4008010C, 1, 1},
    {0x40080115, 1, 1}, {0x40090010, 1, 2}, {0x40091010, 1, 1}, {0x40091030, 1, 1}, {0x40091040, 1, 1},
    {kEnd, 0, 0}};
const DCDdico kResults[] = {{0x00080005, 1, 2}, {0x00041410, 0, 1}, {0x00041511, 1, 1}, {0x00080012, 5, 1},
                            {0x40090010, 1, 2}, {0x40091005, 1, 1}, {0x40080040, 1, 1}, {0x40080042, 1, 1},
                            {kEnd, 0, 0}};
// Type 2 sequences of an interpretation record, written without items when the file gives none:
// the diagnosis codes and the distribution list.
constexpr uint32_t kInterpretationSequences[] = {0x40080117, 0x40080118};

// 0 means that no mode has been set here and the application's configured one applies. A change
// does not touch keys already built; they follow at the next rebuildKey.
std::atomic<int> gKeyMode{0};

// The first of the three private dictionaries that holds the tag decides; -1 tells writeFields to
// leave the element's VR as it is.
int privateVr(uint32_t tag) {
  for (int kind = 1; kind <= 3; ++kind) {
    int count = 0;
    const DCdictEntry* d = DCprivateDictionary(kind, &count);
    for (int i = 0; d && i < count; ++i)
      if (d[i].tag == tag) return DCentryVr(&d[i]);
  }
  return -1;
}

// One shared unset field lets fieldOrEmpty return a reference without adding an entry to a const
// record.
const DCDfield& emptyField() {
  static const DCDfield empty;
  return empty;
}

// Upper case in ASCII only, cut to the key part limit.
std::string keyPart(const char* text) {
  std::string s = text ? text : "";
  if (s.size() > kMaxKeyPart) s.resize(kMaxKeyPart);
  for (char& c : s) c = BAtoUpper(c);
  return s;
}

DCelement* topElement(DCrecord* dataset, uint32_t tag) {
  DCelement* e = DCfindElement(dataset, nullptr, tag, 0);
  // The lookup can answer with the data set itself, which is no element of it and counts here as
  // not found.
  return e == reinterpret_cast<DCelement*>(dataset) ? nullptr : e;
}

}  // namespace

// Series and results share a level, as do images and interpretations, so a level alone does not
// tell the type. An unknown type gives -1, which lies above the root and makes findChildByKey find
// nothing.
int DCDlevelOfType(int32_t type) {
  switch (type) {
    case DCD_DICOMDIR: return 0;
    case DCD_PATIENT: return 1;
    case DCD_STUDY: return 2;
    case DCD_SERIES:
    case DCD_RESULTS: return 3;
    case DCD_IMAGE:
    case DCD_INTERPRETATION: return 4;
    default: return -1;
  }
}

int DCDpatientKeyMode() {
  int m = gKeyMode.load();
  return m != 0 ? m : getDicomDirPatientPK();
}
void DCDsetPatientKeyMode(int mode) { gKeyMode.store(mode); }

const DCDdico* DCDrootDictionary() { return kRoot; }

// ---- DCDfield ----

bool DCDfield::setText(std::string text) {
  // A field keeps the kind of its first value: a text for an integer field is refused and the old
  // value stays. setInt does the same the other way round.
  if (kind_ == Integer) return false;
  kind_ = Text;
  text_ = std::move(text);
  // The kept bytes belong to the text being replaced, and writeFields would otherwise save them in
  // place of the new one. For the same reason setOriginal has to come after setText.
  original_.reset();
  return true;
}

bool DCDfield::setInt(int32_t value) {
  if (kind_ == Text) return false;
  kind_ = Integer;
  value_ = value;
  return true;
}

// ---- DCDdico ----

const DCDdico* DCDdico::find(const DCDdico* d, uint32_t tag) {
  if (!d) return nullptr;
  for (; d->tag != kEnd; ++d)
    if (d->tag == tag) return d;
  return nullptr;
}

const char* DCDdico::name(uint32_t tag) {
  const char* n = DCtagName(tag);
  return n ? n : "?";
}

// ---- DCDcore ----

DCDcore::DCDcore(int32_t type) : type_(type) { setIntField(DCD_TAG_IN_USE, 0xFFFF); }
DCDcore::~DCDcore() = default;

int DCDcore::fieldKind(uint32_t tag) const {
  const DCDdico* d = DCDdico::find(fieldDictionary(), tag);
  // 3 is a kind that no table here uses, so matchKey rejects a pair whose tag the record type does
  // not have.
  return d ? d->kind : 3;
}

const char* DCDcore::keyText() const {
  uint32_t tag = keyTag();
  if (tag == DCD_NONE) return nullptr;
  return textField(tag);
}

bool DCDcore::isFieldSet(uint32_t tag) const { return fieldOrEmpty(tag).isSet(); }

// Adds an unset field when the tag is new, at the place that keeps fields_ sorted for the binary
// search. An insertion can move the other entries, so do not hold the reference across a call that
// may add a field.
DCDfield& DCDcore::field(uint32_t tag) {
  auto it = std::lower_bound(fields_.begin(), fields_.end(), tag,
                             [](const std::pair<uint32_t, DCDfield>& p, uint32_t t) { return p.first < t; });
  if (it != fields_.end() && it->first == tag) return it->second;
  return fields_.insert(it, {tag, DCDfield()})->second;
}

const DCDfield& DCDcore::fieldOrEmpty(uint32_t tag) const {
  auto it = std::lower_bound(fields_.begin(), fields_.end(), tag,
                             [](const std::pair<uint32_t, DCDfield>& p, uint32_t t) { return p.first < t; });
  if (it != fields_.end() && it->first == tag) return it->second;
  return emptyField();
}

const char* DCDcore::textField(uint32_t tag, bool* set) const {
  const DCDfield& f = fieldOrEmpty(tag);
  if (set) *set = f.isSet();
  return f.text();
}

int32_t DCDcore::intField(uint32_t tag, bool* set) const {
  const DCDfield& f = fieldOrEmpty(tag);
  if (set) *set = f.isSet();
  return f.integer();
}

// The name is decoded with the character set stored at this moment; setting the character set
// later does not decode it again.
void DCDcore::setTextField(uint32_t tag, const char* text) {
  std::string value = text ? text : "";
  if (tag == DCD_TAG_PATIENT_NAME) {
    // A name in a known character set is kept converted (UTF-8) for display and the key; the bytes
    // as read are what the writer puts back, so a save never re-labels converted bytes.
    const char* charset = textField(DCD_TAG_CHARSET);
    BAcodepageEntry entry;
    std::string converted;
    // Code extensions switch sets inside the value; other terms name one encoding for all of it.
    const bool decoded = charset && *charset &&
                         (BAusesCodeExtensions(charset)
                              ? BAdecodeIso2022(value, charset, converted)
                              : BAcodepage::lookup(charset, &entry) && !entry.encoding.empty() &&
                                    BAcodepage::convert("UTF-8", entry.encoding.c_str(), value, converted));
    if (decoded) {
      // Text that conversion leaves unchanged, such as plain ASCII, needs no second copy. It is
      // stored below like any other value, as is a name that could not be decoded.
      if (converted != value) {
        DCDfield& f = field(tag);
        if (f.setText(converted)) f.setOriginal(value);
        return;
      }
    }
  }
  field(tag).setText(std::move(value));
}

void DCDcore::setIntField(uint32_t tag, int32_t value) { field(tag).setInt(value); }

// A tag outside the type's table, or a value that does not suit the field, is skipped and still
// returns DCD_OK; 'done' is what tells the caller about it. For an integer field the text "12" is
// stored as 12, while a null or unparsable text changes nothing.
int DCDcore::setField(const DCDfieldArg& arg, bool* done) {
  if (done) *done = false;
  const DCDdico* d = DCDdico::find(fieldDictionary(), arg.tag);
  if (!d) return DCD_OK;
  if (d->kind == DCDdico::Int) {
    if (arg.isText) {
      // A text for an integer field: its number (what the file's IS value holds).
      int32_t v = 0;
      if (!arg.text || !BAparseInt32(arg.text, v)) return DCD_OK;
      setIntField(arg.tag, v);
    } else {
      setIntField(arg.tag, arg.value);
    }
  } else {
    if (!arg.isText) return DCD_OK;
    setTextField(arg.tag, arg.text);
  }
  if (done) *done = true;
  return DCD_OK;
}

// A failing argument does not stop the others; the first error is what comes back.
int DCDcore::setFields(std::initializer_list<DCDfieldArg> args) {
  int result = DCD_OK;
  for (const DCDfieldArg& a : args) {
    int st = setFieldsOne(a);
    if (st != DCD_OK && result == DCD_OK) result = st;
  }
  // Records of a loaded file set mostly stay as read: no room kept for fields that never come.
  fields_.shrink_to_fit();
  return result;
}

std::string DCDcore::getText(uint32_t tag) const {
  const char* t = textField(tag);
  return t ? t : "";
}

int32_t DCDcore::getInt(uint32_t tag) const { return intField(tag); }

// An element missing from the data set leaves its field as it was. One failing field does not keep
// the rest from being read, and the first error is returned.
int DCDcore::readFields(DCrecord* dataset) {
  int result = DCD_OK;
  for (const DCDdico* d = fieldDictionary(); d->tag != kEnd; ++d) {
    int st = d->kind == DCDdico::Int ? readIntField(dataset, d->tag) : readTextField(dataset, d->tag);
    if (st != DCD_OK && result == DCD_OK) result = st;
  }
  return result;
}

int DCDcore::readIntField(DCrecord* dataset, uint32_t tag) {
  DCelement* e = topElement(dataset, tag);
  if (!e) return DCD_OK;
  DCvalue* v = DCnthValue(e, 0);
  if (!v) return DCD_OK;
  // Goes through setFieldsOne and not straight to setIntField, so that the overrides of the record
  // types see values from a file too.
  return setFieldsOne(DCDfieldArg(tag, DCvalueGetInt(v)));
}

int DCDcore::readTextField(DCrecord* dataset, uint32_t tag) {
  DCelement* e = topElement(dataset, tag);
  if (!e) {
    // Lets the data set of an image file fill a record as well: without (0004,1511), the instance
    // UID is taken from (0008,0018).
    int64_t alt = DCDalternateTag(tag);
    if (alt >= 0) e = topElement(dataset, static_cast<uint32_t>(alt));
  }
  if (!e) return DCD_OK;
  std::string text;
  // These two fields can have several values, which are joined with backslashes: DIR1 and IMG1
  // become DIR1\IMG1. writeFields splits them again. For the other tags the first value alone
  // counts.
  if (tag == DCD_TAG_FILE_ID || tag == DCD_TAG_CHARSET) {
    size_t limit = tag == DCD_TAG_FILE_ID ? kMaxFileIdText : kMaxCharsetText;
    int n = DCvalueCount(e);
    for (int i = 0; i < n; ++i) {
      const char* part = DCvalueText(DCnthValue(e, i));
      if (i) text += '\\';
      text += part ? part : "";
    }
    if (text.size() > limit) text.resize(limit);
  } else {
    DCvalue* v = DCnthValue(e, 0);
    const char* t = v ? DCvalueText(v) : nullptr;
    if (!t) {
      // An element with a value that gives no text leaves the field unset, whereas an element
      // without values sets it to an empty text.
      if (DCvalueCount(e) != 0) return DCD_OK;
      t = "";  // an empty element: a set, empty text
    }
    text = t;
  }
  return setFieldsOne(DCDfieldArg(tag, text.c_str()));
}

// The two offsets, to the next record and to the first lower one, are written as 0, which means
// none. A record with a sibling or children needs its real offsets put in afterwards.
int DCDcore::writeHeader(DCrecord* item) const {
  if (DCaddInt(item, 0x00041400, 0) != DC_OK || DCaddInt(item, 0x00041420, 0) != DC_OK ||
      DCaddText(item, 0x00041430, typeName()) != DC_OK)
    return DCD_NO_SEQUENCE;
  return DCD_OK;
}

// Writes the fields in table order. An unset field becomes an empty element when its flag is
// Always, a Never field is left out even when set, and the first failure ends the writing with the
// item partly filled.
int DCDcore::writeFields(DCrecord* item) const {
  for (const DCDdico* d = fieldDictionary(); d->tag != kEnd; ++d) {
    if (d->flag == DCDdico::Never) continue;
    const DCDfield& f = fieldOrEmpty(d->tag);
    if (d->tag == DCD_TAG_PRIVATE_CREATOR) {
      // A private element is only meaningful below its creator.
      DCelement* creator = DCfindOrCreateElement(item, d->tag);
      if (!creator) return DCD_NO_SEQUENCE;
      creator->vr = DC_VR_LO;
      if (DCelementAddText(creator, DCD_PRIVATE_CREATOR) != DC_OK) return DCD_NO_SEQUENCE;
      continue;
    }
    // An odd group number marks a private tag: 0x40091010 has group 0x4009, 0x40080200 the even
    // 0x4008. The element is created here, ahead of its value, so it is present even when the
    // field is unset.
    if ((d->tag >> 16) & 1) {
      // The block's elements carry the VR of the family's private dictionary, not UN.
      DCelement* e = DCfindOrCreateElement(item, d->tag);
      if (!e) return DCD_NO_SEQUENCE;
      if (int vr = privateVr(d->tag); vr >= 0) e->vr = static_cast<uint16_t>(vr);
    }
    int st = DC_OK;
    if (d->kind == DCDdico::Int) {
      if (f.kind() != DCDfield::Integer) {
        if (d->flag == DCDdico::Always) st = DCfindOrCreateElement(item, d->tag) ? DC_OK : DC_NO_MEMORY;
      } else {
        st = DCaddInt(item, d->tag, f.integer());
      }
    } else {
      const char* text = f.text();
      if (!text) {
        if (d->flag == DCDdico::Always) st = DCfindOrCreateElement(item, d->tag) ? DC_OK : DC_NO_MEMORY;
      } else if (d->kind == DCDdico::Date) {
        st = DCaddDate(item, d->tag, text);
      } else if (d->kind == DCDdico::Time) {
        st = DCaddTime(item, d->tag, text);
      } else if (d->tag == DCD_TAG_CHARSET || d->tag == DCD_TAG_FILE_ID) {
        // One value per part.
        const char* cursor = text;
        char* part = nullptr;
        DCelement* e = DCfindOrCreateElement(item, d->tag);
        if (!e) return DCD_NO_SEQUENCE;
        // The split moves the cursor on and allocates each part, which has to be freed here
        // whether or not adding it worked.
        while (st == DC_OK && DCsplitValue(&cursor, &part) == DC_OK) {
          st = DCelementAddText(e, part);
          std::free(part);
        }
      } else {
        // A decoded name goes out as the bytes that were read, which still fit the character set
        // written with the record.
        const std::string* original = f.original();
        st = DCaddText(item, d->tag, original ? original->c_str() : text);
      }
    }
    if (st != DC_OK) return DCD_NO_SEQUENCE;
  }
  if (type_ == DCD_INTERPRETATION) {
    for (uint32_t tag : kInterpretationSequences) {
      DCelement* seq = DCfindOrCreateElement(item, tag);
      if (!seq || !DCnewSequenceDelimiter(seq)) return DCD_NO_SEQUENCE;
    }
  }
  return DCD_OK;
}

void DCDcore::dump(FILE* out) const {
  if (!out) return;
  std::fprintf(out, "------ %s ------\n", typeName());
  for (const DCDdico* d = fieldDictionary(); d->tag != kEnd; ++d) {
    const DCDfield& f = fieldOrEmpty(d->tag);
    const char* name = DCDdico::name(d->tag);
    if (!f.isSet())
      std::fprintf(out, "%s: <EMPTY>\n", name);
    else if (d->kind == DCDdico::Int)
      std::fprintf(out, "%s: %d\n", name, f.integer());
    else
      std::fprintf(out, "%s: %s\n", name, f.text() ? f.text() : "");
  }
  for (DCDcore* c = firstChild(); c; c = c->next()) c->dump(out);
}

DCDcore* DCDcore::previousOfType(int32_t type) const {
  for (DCDcore* r = previous(); r; r = r->previous())
    if (r->type_ == type) return r;
  return nullptr;
}

DCDcore* DCDcore::nextOfType(int32_t type) const {
  for (DCDcore* r = next(); r; r = r->next())
    if (r->type_ == type) return r;
  return nullptr;
}

DCDcore* DCDcore::firstChildOfType(int32_t type) const {
  DCDcore* c = firstChild();
  if (!c) return nullptr;
  return c->type_ == type ? c : c->nextOfType(type);
}

DCDcore* DCDcore::lastChildOfType(int32_t type) const {
  DCDcore* c = lastChild();
  if (!c) return nullptr;
  return c->type_ == type ? c : c->previousOfType(type);
}

// Looks at this record, then at its later siblings, then below. Depth counts the levels it may go
// down: from the root, 2 finds a study, since the patient gets 1 and the study 0; with 1 the
// search would end at the patients.
DCDcore* DCDcore::findDescendant(int32_t type, int depth) {
  if (type_ == type) return this;
  if (DCDcore* s = nextOfType(type)) return s;
  if (depth <= 0) return nullptr;
  for (DCDcore* c = firstChild(); c; c = c->next())
    if (DCDcore* r = c->findDescendant(type, depth - 1)) return r;
  return nullptr;
}

DCDcore* DCDcore::nextInTree(int32_t type, const DCDcore* limit) {
  // Tree order, descending only into records above the type's level, never leaving the limit's
  // subtree (nor climbing past the root).
  int typeLevel = DCDlevelOfType(type);
  auto successor = [&](DCDcore* n) -> DCDcore* {
    if (n->firstChild() && n->level() < typeLevel) return n->firstChild();
    // Climbs until a record has a next sibling. After the last series of one study the walk goes
    // up to that study, on to the next one and down to its first series; with the first study as
    // limit it ends instead.
    while (n && n != limit) {
      if (n->next()) return n->next();
      n = n->parent();
    }
    return nullptr;
  };
  for (DCDcore* n = successor(this); n; n = successor(n))
    if (n->type_ == type) return n;
  return nullptr;
}

DCDcore* DCDcore::ancestorOfType(int32_t type) {
  for (DCDcore* r = this; r; r = r->parent())
    if (r->type_ == type) return r;
  return nullptr;
}

// Counts the record itself too, if it has the type.
int32_t DCDcore::countOfType(int32_t type) const {
  int32_t n = type_ == type ? 1 : 0;
  for (DCDcore* c = firstChild(); c; c = c->next()) n += c->countOfType(type);
  return n;
}

// Compares keys byte for byte, so a patient key must be given in the form rebuildKey makes, with
// ASCII letters in upper case. Branches are followed only while the wanted type lies below the
// current level.
DCDcore* DCDcore::findChildByKey(int32_t type, const char* key) {
  if (!key) return nullptr;
  int typeLevel = DCDlevelOfType(type);
  if (typeLevel == level() + 1) {
    for (DCDcore* c = firstChild(); c; c = c->next()) {
      if (c->type_ != type) continue;
      const char* k = c->keyText();
      if (k && std::strcmp(k, key) == 0) return c;
    }
    return nullptr;
  }
  if (typeLevel <= level()) return nullptr;
  for (DCDcore* c = firstChild(); c; c = c->next())
    if (DCDcore* r = c->findChildByKey(type, key)) return r;
  return nullptr;
}

// Takes a record of whatever type has the key. All direct children are compared before any of them
// is searched further down.
DCDcore* DCDcore::findByKey(const char* key) {
  if (!key) return nullptr;
  for (DCDcore* c = firstChild(); c; c = c->next()) {
    const char* k = c->keyText();
    if (k && std::strcmp(k, key) == 0) return c;
  }
  for (DCDcore* c = firstChild(); c; c = c->next())
    if (DCDcore* r = c->findByKey(key)) return r;
  return nullptr;
}

// The last release may destroy the record, so a caller must not touch it afterwards. This method
// itself does not call onRemove; use removeSubtree where that has to run.
void DCDcore::deleteSubtree() {
  deleteChildren();
  detach();
  release();
}

void DCDcore::removeSubtree() {
  // This extra reference keeps the record alive while its children go, onRemove runs and it leaves
  // the tree. The two releases at the end give back this one and the one deleteSubtree also drops.
  // The loop over the children ends because each child detaches itself.
  retain();
  while (DCDcore* c = firstChild()) c->removeSubtree();
  // Runs after the children are gone but before detach, so the record can still reach its root.
  onRemove();
  detach();
  release();
  release();
}

void DCDcore::purgeInactive() {
  bool set = false;
  int32_t flag = intField(DCD_TAG_IN_USE, &set);
  // Only an integer 0 marks a record as inactive. The constructor sets 0xFFFF, so a new record
  // survives. An inactive record takes its whole subtree with it, including records that are still
  // in use.
  if (set && fieldOrEmpty(DCD_TAG_IN_USE).kind() == DCDfield::Integer && flag == 0) {
    deleteSubtree();
    return;
  }
  DCDcore* c = firstChild();
  while (c) {
    // The next sibling is fetched first because the call may delete c.
    DCDcore* n = c->next();
    c->purgeInactive();
    c = n;
  }
}

// ---- Types ----

const DCDdico* DCDpatient::fieldDictionary() const { return kPatient; }
const DCDdico* DCDstudy::fieldDictionary() const { return kStudy; }
const DCDdico* DCDseries::fieldDictionary() const { return kSeries; }
const DCDdico* DCDitem::fieldDictionary() const { return kImage; }
const DCDdico* DCDinterpretation::fieldDictionary() const { return kInterpretation; }
const DCDdico* DCDresult::fieldDictionary() const { return kResults; }

// The patient key is derived, so an attempt to set it is ignored. A new ID or name rebuilds it,
// and the result is then that of rebuildKey: with an unknown key mode it reports a failure
// although the value has been stored.
int DCDpatient::setField(const DCDfieldArg& arg, bool* done) {
  if (done) *done = false;
  if (arg.tag == DCD_TAG_PATIENT_KEY) return DCD_OK;
  if (arg.tag == DCD_TAG_PATIENT_ID) {
    if (!arg.isText) return DCD_OK;
    if (done) *done = true;
    return setPatientId(arg.text);
  }
  int st = DCDcore::setField(arg, done);
  if (st != DCD_OK) return st;
  if (arg.tag == DCD_TAG_PATIENT_NAME && arg.isText) return rebuildKey();
  return DCD_OK;
}

int DCDpatient::setPatientId(const char* text) {
  std::string id = text ? text : "";
  if (id.size() > kMaxPatientId) id.resize(kMaxPatientId);
  setTextField(DCD_TAG_PATIENT_ID, id.c_str());
  return rebuildKey();
}

// For the ID "ab12" and a name whose first two components are Doe and Jane, mode 1 gives AB12,
// mode 2 AB12.DOE and mode 3 AB12.DOE.JANE. Missing parts stay empty but keep their dot, so mode 2
// without a name gives "AB12.". Another mode stores an empty key and returns DCD_FAILED.
int DCDpatient::rebuildKey() {
  int mode = DCDpatientKeyMode();
  std::string key;
  int st = DCD_OK;
  std::string id = keyPart(textField(DCD_TAG_PATIENT_ID));
  if (mode == 1) {
    key = id;
  } else if (mode == 2 || mode == 3) {
    char* parts[DC_PN_COMPONENTS] = {};
    const char* name = textField(DCD_TAG_PATIENT_NAME);
    if (name) DCpersonNameParse(parts, name, DC_PN_PATTERN);
    key = id + "." + keyPart(parts[0]);
    if (mode == 3) key += "." + keyPart(parts[1]);
    // The parsed components are released here; keyPart has already copied what the key needs.
    DCpersonNameClear(parts);
  } else {
    st = DCD_FAILED;
  }
  field(DCD_TAG_PATIENT_KEY).setText(key);
  return st;
}

int DCDcoreWithFile::setFieldsOne(const DCDfieldArg& arg) {
  // Slashes become backslashes, the separator at which writeFields splits the ID into its values:
  // DIR/IMG1 is stored as DIR\IMG1.
  if (arg.tag == DCD_TAG_FILE_ID && arg.isText && arg.text) {
    std::string id = arg.text;
    std::replace(id.begin(), id.end(), '/', '\\');
    return setField(DCDfieldArg(arg.tag, id.c_str()));
  }
  // The icon tag is in none of the field tables, so setField would ignore it. The given value is
  // not kept, only the mark "ICON", and only where hasField accepts the tag.
  if (arg.tag == 0x00880200) {
    if (hasField(arg.tag)) setTextField(arg.tag, "ICON");
    return DCD_OK;
  }
  return setField(arg);
}

// Needs the record to be still in the tree, since the root turns the file ID into a path. Without
// a root, an ID or a resolved path nothing is deleted, and the caller is not told.
void DCDcoreWithFile::deleteFile() {
  auto* root = dynamic_cast<DCDdicomdir*>(getRoot());
  const char* id = textField(DCD_TAG_FILE_ID);
  if (!root || !id || !*id) return;
  std::string path;
  if (root->resolveFileId(id, path, true) == DCD_OK) BAfileDelete(path.c_str());
}

// ---- Free functions ----

DCDcore* DCDnewRecord(const char* name) {
  if (!name) return nullptr;
  // Only the beginning is compared, so a padded value such as "STUDY " is recognized. Null comes
  // back for an unknown name and also when memory runs out.
  if (std::strncmp(name, "PATIENT", 7) == 0) return new (std::nothrow) DCDpatient();
  if (std::strncmp(name, "STUDY", 5) == 0) return new (std::nothrow) DCDstudy();
  if (std::strncmp(name, "SERIES", 6) == 0) return new (std::nothrow) DCDseries();
  if (std::strncmp(name, "IMAGE", 5) == 0) return new (std::nothrow) DCDitem();
  if (std::strncmp(name, "RESULTS", 7) == 0) return new (std::nothrow) DCDresult();
  if (std::strncmp(name, "INTERPRETATION", 14) == 0) return new (std::nothrow) DCDinterpretation();
  return nullptr;
}

int32_t DCDrecordTypeOfTag(uint32_t tag) {
  // These are operator codes in the place of a tag; testCandidate recognizes them by the answer
  // 15.
  if (tag == 11 || tag == 12 || tag == 13) return 15;
  // The first table that holds the tag wins, so this order decides at which level a query key is
  // tested. 0x00041511 stands in three of the tables and counts as an image key. Adding a tag to
  // an earlier table can move existing queries to another level.
  static const std::pair<int32_t, const DCDdico*> order[] = {
      {DCD_PATIENT, kPatient}, {DCD_STUDY, kStudy},     {DCD_SERIES, kSeries},
      {DCD_IMAGE, kImage},     {DCD_RESULTS, kResults}, {DCD_INTERPRETATION, kInterpretation}};
  for (const auto& [type, dico] : order)
    if (DCDdico::find(dico, tag)) return type;
  return DCD_DICOMDIR;
}

// Pairs the tags with which a directory record describes its file with those used in the file
// itself, in both directions. The wider return type leaves room for -1 beside the full range of
// 32-bit tags.
int64_t DCDalternateTag(uint32_t tag) {
  switch (tag) {
    case 0x00020010: return 0x00041512;
    case 0x00041512: return 0x00020010;
    case 0x00041510: return 0x00080016;
    case 0x00080016: return 0x00041510;
    case 0x00041511: return 0x00080018;
    case 0x00080018: return 0x00041511;
    default: return -1;
  }
}

int DCDreplaceChar(char* text, char from, char to) {
  if (!text) return DCD_BAD_RECORD;
  for (char* p = text; *p; ++p)
    if (*p == from) *p = to;
  return DCD_OK;
}
