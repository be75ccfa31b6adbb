/*
 * Builds a table with one row per record field from the field lists and uses it to read, write and
 * free fields by offset, without code for each record kind. The macros turn a field entry into a
 * row holding value type, size and offsets, and a second table gives each kind its run of rows.
 * The public lookups link the two tables on first use, exactly once, and hand out pointers into
 * them. A caller finds the row for a kind and id, then passes it with the record to the raw getter
 * or setter, which branches on the row's value type. List values are copied in both directions, so
 * record and caller never share list memory.
 */
#include "OBfields.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "OBaccess.h"

namespace {

#define OB_VT_TEXT OBvalueType::Text
#define OB_VT_INT OBvalueType::Int
#define OB_VT_FLOAT OBvalueType::Float
#define OB_VT_PTR OBvalueType::Ptr
#define OB_VT_VIEW OBvalueType::View
#define OB_VT_FARRAY OBvalueType::FloatArray
#define OB_VT_TARRAY OBvalueType::TextArray
#define OB_VT_IARRAY OBvalueType::IntArray
#define OB_VT_SELECT OBvalueType::Select
#define OB_VT_INDEXED OBvalueType::Indexed

#define OB_TK_TXT OBtextKind::Plain
#define OB_TK_DATE OBtextKind::Date
#define OB_TK_TIME OBtextKind::Time
// Only text rows carry a text kind in a2, as TXT, DATE or TIME. The other variants ignore a2 but
// must exist, because OB_ROW pastes the value type into the macro name.
#define OB_TEXTKIND_TEXT(a2) OB_TK_##a2
#define OB_TEXTKIND_INT(a2) OBtextKind::Plain
#define OB_TEXTKIND_FLOAT(a2) OBtextKind::Plain
#define OB_TEXTKIND_PTR(a2) OBtextKind::Plain
#define OB_TEXTKIND_VIEW(a2) OBtextKind::Plain
#define OB_TEXTKIND_FARRAY(a2) OBtextKind::Plain
#define OB_TEXTKIND_TARRAY(a2) OBtextKind::Plain
#define OB_TEXTKIND_IARRAY(a2) OBtextKind::Plain
#define OB_TEXTKIND_SELECT(a2) OBtextKind::Plain
#define OB_TEXTKIND_INDEXED(a2) OBtextKind::Plain

// The size column depends on the value type: bytes including the terminator for text, the largest
// entry count for float and text lists, the fixed entry count for integer arrays, the number of
// choices for a select, the number of slots for an indexed field.
#define OB_SIZE_TEXT(a1, a2) a1
#define OB_SIZE_INT(a1, a2) 0
#define OB_SIZE_FLOAT(a1, a2) 0
#define OB_SIZE_PTR(a1, a2) 0
#define OB_SIZE_VIEW(a1, a2) 0
#define OB_SIZE_FARRAY(a1, a2) a2
#define OB_SIZE_TARRAY(a1, a2) a2
#define OB_SIZE_IARRAY(a1, a2) a1
#define OB_SIZE_SELECT(a1, a2) a1
#define OB_SIZE_INDEXED(a1, a2) a2

#define OB_OFFSET_TEXT(S, m) static_cast<int32_t>(offsetof(S, m))
#define OB_OFFSET_INT(S, m) static_cast<int32_t>(offsetof(S, m))
#define OB_OFFSET_FLOAT(S, m) static_cast<int32_t>(offsetof(S, m))
#define OB_OFFSET_PTR(S, m) static_cast<int32_t>(offsetof(S, m))
// A view has no storage of its own, so its member name serves only as the row's name. Its value
// comes from the float found through the auxiliary offset.
#define OB_OFFSET_VIEW(S, m) -1
#define OB_OFFSET_FARRAY(S, m) static_cast<int32_t>(offsetof(S, m))
#define OB_OFFSET_TARRAY(S, m) static_cast<int32_t>(offsetof(S, m))
#define OB_OFFSET_IARRAY(S, m) static_cast<int32_t>(offsetof(S, m))
#define OB_OFFSET_SELECT(S, m) static_cast<int32_t>(offsetof(S, m))
#define OB_OFFSET_INDEXED(S, m) static_cast<int32_t>(offsetof(S, m))

// The auxiliary offset points at a second member the field depends on: the source float of a view,
// the count of a list, the set flag of an integer array or the selector of an indexed field.
#define OB_AUX_TEXT(S, m, a1) -1
#define OB_AUX_INT(S, m, a1) -1
#define OB_AUX_FLOAT(S, m, a1) -1
#define OB_AUX_PTR(S, m, a1) -1
#define OB_AUX_VIEW(S, m, a1) static_cast<int32_t>(offsetof(S, a1))
#define OB_AUX_FARRAY(S, m, a1) static_cast<int32_t>(offsetof(S, a1))
#define OB_AUX_TARRAY(S, m, a1) static_cast<int32_t>(offsetof(S, a1))
#define OB_AUX_IARRAY(S, m, a1) static_cast<int32_t>(offsetof(S, m##Set))
#define OB_AUX_SELECT(S, m, a1) -1
#define OB_AUX_INDEXED(S, m, a1) static_cast<int32_t>(offsetof(S, a1))

#define OB_LEN_TEXT(S, m) -1
#define OB_LEN_INT(S, m) -1
#define OB_LEN_FLOAT(S, m) -1
#define OB_LEN_PTR(S, m) -1
#define OB_LEN_VIEW(S, m) -1
// Float and text lists need a companion member named after the list with Length appended. It holds
// the number of entries really allocated, which can differ from the count field.
#define OB_LEN_FARRAY(S, m) static_cast<int32_t>(offsetof(S, m##Length))
#define OB_LEN_TARRAY(S, m) static_cast<int32_t>(offsetof(S, m##Length))
#define OB_LEN_IARRAY(S, m) -1
#define OB_LEN_SELECT(S, m) -1
#define OB_LEN_INDEXED(S, m) -1

// Getting a view multiplies by this factor and setting it divides, so a view row needs a non-zero
// scale.
#define OB_SCALE_VIEW(a2) a2
#define OB_SCALE_TEXT(a2) 0
#define OB_SCALE_INT(a2) 0
#define OB_SCALE_FLOAT(a2) 0
#define OB_SCALE_PTR(a2) 0
#define OB_SCALE_FARRAY(a2) 0
#define OB_SCALE_TARRAY(a2) 0
#define OB_SCALE_IARRAY(a2) 0
#define OB_SCALE_SELECT(a2) 0
#define OB_SCALE_INDEXED(a2) 0

// The four zeros are the empty forwardedBy slots, filled later by initCatalogue. The trailing
// comma lets rows follow one another in the array initializer.
#define OB_ROW(S, T, id, m, vt, a1, a2, ion, label)                                                 \
  {T, id, OB_VT_##vt, OB_TEXTKIND_##vt(a2), OB_SIZE_##vt(a1, a2), OB_OFFSET_##vt(S, m),          \
   OB_AUX_##vt(S, m, a1), OB_LEN_##vt(S, m), OB_SCALE_##vt(a2), #m, ion, label, {0, 0, 0, 0}},

// Each wrapper ties a field list to its struct and type tag. The two must belong together, since
// offsets are taken from the struct while lookups go by the tag.
#define OB_ROW_kPatient(...) OB_ROW(_patientOB, OB_TYPE_PATIENT, __VA_ARGS__)
#define OB_ROW_kStudy(...) OB_ROW(_studyOB, OB_TYPE_STUDY, __VA_ARGS__)
#define OB_ROW_kSeries(...) OB_ROW(_seriesOB, OB_TYPE_SERIES, __VA_ARGS__)
#define OB_ROW_kImage(...) OB_ROW(_imageOB, OB_TYPE_IMAGE, __VA_ARGS__)
#define OB_ROW_kImageCR(...) OB_ROW(_imageCROB, OB_TYPE_IMAGE_CR, __VA_ARGS__)
#define OB_ROW_kImageCT(...) OB_ROW(_imageCTOB, OB_TYPE_IMAGE_CT, __VA_ARGS__)
#define OB_ROW_kImageMR(...) OB_ROW(_imageMROB, OB_TYPE_IMAGE_MR, __VA_ARGS__)
#define OB_ROW_kImageNM(...) OB_ROW(_imageNMOB, OB_TYPE_IMAGE_NM, __VA_ARGS__)
#define OB_ROW_kEquipment(...) OB_ROW(_equipmentOB, OB_TYPE_EQUIPMENT, __VA_ARGS__)
#define OB_ROW_kFrameOfRef(...) OB_ROW(_frameOfRefOB, OB_TYPE_FRAME_OF_REF, __VA_ARGS__)
#define OB_ROW_kAcqProtocol(...) OB_ROW(_acqProtocolOB, OB_TYPE_ACQ_PROTOCOL, __VA_ARGS__)
#define OB_ROW_kImportInfo(...) OB_ROW(_importInfoOB, OB_TYPE_IMPORT_INFO, __VA_ARGS__)
#define OB_ROW_kText(...) OB_ROW(_textOB, OB_TYPE_TEXT, __VA_ARGS__)
#define OB_ROW_kResults(...) OB_ROW(_resultsOB, OB_TYPE_RESULTS, __VA_ARGS__)
#define OB_ROW_kInterpretation(...) OB_ROW(_interpretationOB, OB_TYPE_INTERPRETATION, __VA_ARGS__)
#define OB_ROW_kDatalist(...) OB_ROW(_datalistOB, OB_TYPE_DATALIST, __VA_ARGS__)
#define OB_ROW_kModalityLut(...) OB_ROW(_modalityLutOB, OB_TYPE_MODALITY_LUT, __VA_ARGS__)
#define OB_ROW_kVoiLut(...) OB_ROW(_voiLutOB, OB_TYPE_VOI_LUT, __VA_ARGS__)
#define OB_ROW_kKeyImageNote(...) OB_ROW(_keyImageNoteOB, OB_TYPE_KEY_IMAGE_NOTE, __VA_ARGS__)
#define OB_ROW_kOtherObject(...) OB_ROW(_otherObjectOB, OB_TYPE_OTHER_OBJECT, __VA_ARGS__)

// The rows are kept in one array so the catalogue can be walked as a whole.
#define OB_ALL_ROWS                                  \
  OB_FIELDS_PATIENT(OB_ROW_kPatient)                 \
  OB_FIELDS_STUDY(OB_ROW_kStudy)                     \
  OB_FIELDS_SERIES(OB_ROW_kSeries)                   \
  OB_FIELDS_IMAGE(OB_ROW_kImage)                     \
  OB_FIELDS_IMAGECR(OB_ROW_kImageCR)                 \
  OB_FIELDS_IMAGECT(OB_ROW_kImageCT)                 \
  OB_FIELDS_IMAGEMR(OB_ROW_kImageMR)                 \
  OB_FIELDS_IMAGENM(OB_ROW_kImageNM)                 \
  OB_FIELDS_EQUIPMENT(OB_ROW_kEquipment)             \
  OB_FIELDS_FRAMEOFREF(OB_ROW_kFrameOfRef)           \
  OB_FIELDS_ACQPROTOCOL(OB_ROW_kAcqProtocol)         \
  OB_FIELDS_IMPORTINFO(OB_ROW_kImportInfo)           \
  OB_FIELDS_TEXT(OB_ROW_kText)                       \
  OB_FIELDS_RESULTS(OB_ROW_kResults)                 \
  OB_FIELDS_INTERPRETATION(OB_ROW_kInterpretation)   \
  OB_FIELDS_DATALIST(OB_ROW_kDatalist)               \
  OB_FIELDS_MODALITYLUT(OB_ROW_kModalityLut)         \
  OB_FIELDS_VOILUT(OB_ROW_kVoiLut)                   \
  OB_FIELDS_KEYIMAGENOTE(OB_ROW_kKeyImageNote)       \
  OB_FIELDS_OTHEROBJECT(OB_ROW_kOtherObject)

// Not const, because initCatalogue writes the forwardedBy slots. All rows of one kind must stay
// adjacent in OB_ALL_ROWS.
OBfieldInfo gRows[] = {OB_ALL_ROWS};
constexpr size_t kRowCount = sizeof(gRows) / sizeof(gRows[0]);

// The field pointer and count stay null and 0 until initCatalogue fills them. Kinds without rows,
// such as lut or curve, keep those values, so loops over their fields do nothing.
OBkindInfo gKinds[] = {
    {OB_TYPE_LUT, "lut", sizeof(_lutOB), nullptr, 0},
    {OB_TYPE_SERIES, "series", sizeof(_seriesOB), nullptr, 0},
    {OB_TYPE_STUDY_ITEM, "studyItem", sizeof(_studyItemOB), nullptr, 0},
    {OB_TYPE_TEXT, "text", sizeof(_textOB), nullptr, 0},
    {OB_TYPE_PATIENT, "patient", sizeof(_patientOB), nullptr, 0},
    {OB_TYPE_STUDY, "study", sizeof(_studyOB), nullptr, 0},
    {OB_TYPE_ACQ_PROTOCOL, "acqProtocol", sizeof(_acqProtocolOB), nullptr, 0},
    {OB_TYPE_FRAME_OF_REF, "frameOfRef", sizeof(_frameOfRefOB), nullptr, 0},
    {OB_TYPE_DATALIST, "datalist", sizeof(_datalistOB), nullptr, 0},
    {OB_TYPE_PRIVATE_DATA, "privateData", sizeof(_privateDataOB), nullptr, 0},
    {OB_TYPE_CURVE, "curve", sizeof(_curveOB), nullptr, 0},
    {OB_TYPE_EQUIPMENT, "equipment", sizeof(_equipmentOB), nullptr, 0},
    {OB_TYPE_IMAGE, "image", sizeof(_imageOB), nullptr, 0},
    {OB_TYPE_MODALITY_LUT, "modalityLut", sizeof(_modalityLutOB), nullptr, 0},
    {OB_TYPE_OVERLAY, "overlay", sizeof(_overlayOB), nullptr, 0},
    {OB_TYPE_OTHER_OBJECT, "otherObject", sizeof(_otherObjectOB), nullptr, 0},
    {OB_TYPE_VISIT, "visit", sizeof(_visitOB), nullptr, 0},
    {OB_TYPE_VOI_LUT, "voiLut", sizeof(_voiLutOB), nullptr, 0},
    {OB_TYPE_IMAGE_CR, "imageCR", sizeof(_imageCROB), nullptr, 0},
    {OB_TYPE_IMAGE_CT, "imageCT", sizeof(_imageCTOB), nullptr, 0},
    {OB_TYPE_IMAGE_MR, "imageMR", sizeof(_imageMROB), nullptr, 0},
    {OB_TYPE_IMAGE_NM, "imageNM", sizeof(_imageNMOB), nullptr, 0},
    {OB_TYPE_IMPORT_INFO, "importInfo", sizeof(_importInfoOB), nullptr, 0},
    {OB_TYPE_OVERLAY_MULTIPLE, "overlay", sizeof(_overlayOB), nullptr, 0},
    {OB_TYPE_RESULTS, "results", sizeof(_resultsOB), nullptr, 0},
    {OB_TYPE_INTERPRETATION, "interpretation", sizeof(_interpretationOB), nullptr, 0},
    {OB_TYPE_KEY_IMAGE_NOTE, "keyImageNote", sizeof(_keyImageNoteOB), nullptr, 0},
    {OB_TYPE_REFERENCED_SOP, "referencedSop", sizeof(_referencedSopOB), nullptr, 0},
    {OB_TYPE_SERIES_LOCALIZER, "seriesLocalizer", sizeof(_seriesLocalizerOB), nullptr, 0},
};
constexpr size_t kKindCount = sizeof(gKinds) / sizeof(gKinds[0]);

std::once_flag gInitOnce;

// Leaves out ensureInit on purpose: initCatalogue calls it while the once flag is held, and
// entering call_once again on the same flag would deadlock.
const OBkindInfo* findKind(int32_t type) {
  if (OBisImageType(type)) type = OB_TYPE_IMAGE;
  for (auto& k : gKinds)
    if (k.type == type) return &k;
  return nullptr;
}

// Adds a type once, in the first free slot. 0 marks a free slot and so cannot serve as a type tag
// here; if no slot is free, the type is not recorded.
void addForwarder(OBfieldInfo& f, int32_t type) {
  for (int32_t& slot : f.forwardedBy) {
    if (slot == type) return;
    if (slot == 0) {
      slot = type;
      return;
    }
  }
}

// The order of the two passes matters: the second looks through the forwarding kind's own fields,
// which the first has just attached. OBforwardRules runs inside the once call and must not use the
// public lookups.
void initCatalogue() {
  // Rows of one kind are contiguous: point each kind at its run.
  for (size_t i = 0; i < kRowCount;) {
    // With rows 0 to 4 of one kind and 5 to 11 of the next, the first run gives i = 0, j = 5 and a
    // count of 5, the second i = 5, j = 12 and a count of 7. A kind split into two runs would keep
    // only the later one.
    size_t j = i;
    while (j < kRowCount && gRows[j].kindType == gRows[i].kindType) ++j;
    for (auto& k : gKinds)
      if (k.type == gRows[i].kindType) {
        k.fields = &gRows[i];
        k.fieldCount = j - i;
      }
    i = j;
  }
  // Note which other getters answer each id.
  size_t ruleCount = 0;
  const OBforwardRule* rules = OBforwardRules(&ruleCount);
  for (size_t r = 0; r < ruleCount; ++r) {
    const OBforwardRule& rule = rules[r];
    // Rules that apply to setters alone are skipped, since forwardedBy describes getters.
    if (!rule.get) continue;
    for (auto& f : gRows) {
      if (f.kindType != rule.toType || f.id < rule.lo || f.id > rule.hi) continue;
      const OBkindInfo* from = findKind(rule.fromType);
      // A kind that has the id among its own fields is not listed as a forwarder of the other
      // kind's field.
      bool own = false;
      for (size_t i = 0; from && i < from->fieldCount; ++i) own |= from->fields[i].id == f.id;
      if (!own) addForwarder(f, rule.fromType);
    }
  }
}

void ensureInit() { std::call_once(gInitOnce, initCatalogue); }

// Reinterprets the bytes at an offset with no check of type or bounds. The offset must come from a
// row of the record's own kind and must not be the -1 placeholder. Constness is cast away so
// getters and setters can share it; getters must only read through the result.
template <typename T>
T& at(const OBheader* record, int32_t offset) {
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(const_cast<OBheader*>(record)) + offset);
}

// With a cap of 32, a count of -3 gives 0, 7 stays 7 and 40 gives 32.
int32_t clampCount(int32_t count, int32_t cap) { return count < 0 ? 0 : (count > cap ? cap : count); }

}  // namespace

// Every tag accepted here resolves to the one image kind in findKind, so a record tagged 43 or 79
// is accessed with the field offsets of _imageOB and must have that layout.
bool OBisImageType(int32_t type) {
  return type == OB_TYPE_IMAGE || (type >= 42 && type <= 45) || type == 76 || type == 79;
}

const OBfieldInfo* OBcatalogue(size_t* count) {
  ensureInit();
  if (count) *count = kRowCount;
  return gRows;
}

const OBkindInfo* OBkinds(size_t* count) {
  ensureInit();
  if (count) *count = kKindCount;
  return gKinds;
}

// The kind returned can carry another tag than the one asked for: 43 yields the entry whose type
// is OB_TYPE_IMAGE. Unknown tags give null.
const OBkindInfo* OBkindOfType(int32_t type) {
  ensureInit();
  return findKind(type);
}

// Searches only the kind's own rows; ids reached by forwarding give null here. The row lives in a
// static table, so the pointer stays valid and must not be freed.
const OBfieldInfo* OBfieldFind(int32_t kindType, int32_t id) {
  ensureInit();
  const OBkindInfo* k = findKind(kindType);
  if (!k) return nullptr;
  for (size_t i = 0; i < k->fieldCount; ++i)
    if (k->fields[i].id == id) return &k->fields[i];
  return nullptr;
}

// Size counts the terminator: with size 8, "ABCDEFGHIJ" is stored as "ABCDEFG". Null text becomes
// an empty string. Source and field must not overlap, because memcpy is used.
void OBcopyText(char* field, size_t size, const char* text) {
  if (!field || size == 0) return;
  if (!text) text = "";
  size_t n = strnlen(text, size - 1);
  memcpy(field, text, n);
  field[n] = '\0';
}

// The row's value type decides what out must point to: a buffer of at least f->size bytes for
// text, otherwise a 32-bit word, a float or a pointer. The record's kind is not compared with the
// row, so the caller must have matched them.
int OBfieldGetRaw(const OBheader* record, const OBfieldInfo* f, void* out) {
  if (!record || !f) return OB_ERR_NULL;
  if (!out) return OB_ERR_BAD_VALUE;
  switch (f->type) {
    case OBvalueType::Text: {
      const char* src = &at<char>(record, f->offset);
      // The bound keeps the read inside the field even if no terminator is stored there.
      size_t n = strnlen(src, static_cast<size_t>(f->size) - 1);
      memcpy(out, src, n);
      static_cast<char*>(out)[n] = '\0';
      return OB_OK;
    }
    case OBvalueType::Int:
    case OBvalueType::Select:
      *static_cast<int32_t*>(out) = at<int32_t>(record, f->offset);
      return OB_OK;
    case OBvalueType::Float:
      *static_cast<float*>(out) = at<float>(record, f->offset);
      return OB_OK;
    case OBvalueType::Ptr:
      *static_cast<void**>(out) = at<void*>(record, f->offset);
      return OB_OK;
    case OBvalueType::View: {
      // A stored 1.25 with scale 10 gives 12.5, which rounds away from zero to 13.
      double v = std::round(static_cast<double>(at<float>(record, f->auxOffset)) * f->scale);
      // The negated comparison is also true for NaN, which therefore becomes the smallest integer.
      // Converting NaN or an out-of-range double to int32_t would be undefined.
      if (!(v >= std::numeric_limits<int32_t>::min())) v = std::numeric_limits<int32_t>::min();
      if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
      *static_cast<int32_t*>(out) = static_cast<int32_t>(v);
      return OB_OK;
    }
    case OBvalueType::FloatArray: {
      int32_t count = clampCount(at<int32_t>(record, f->auxOffset), f->size);
      float* list = at<float*>(record, f->offset);
      // The count field says how many entries the caller gets, the length how many exist. With
      // count 5 and length 3, the copy holds three stored values and two zeros left by calloc.
      int32_t have = list ? at<int32_t>(record, f->lengthOffset) : 0;
      if (count == 0) {
        *static_cast<float**>(out) = nullptr;
        return OB_OK;
      }
      float* copy = static_cast<float*>(calloc(static_cast<size_t>(count), sizeof(float)));
      if (!copy) return OB_ERR_NO_MEMORY;
      for (int32_t i = 0; i < count && i < have; ++i) copy[i] = list[i];
      *static_cast<float**>(out) = copy;
      return OB_OK;
    }
    case OBvalueType::TextArray: {
      int32_t count = clampCount(at<int32_t>(record, f->auxOffset), f->size);
      char** list = at<char**>(record, f->offset);
      int32_t have = list ? at<int32_t>(record, f->lengthOffset) : 0;
      if (count == 0) {
        *static_cast<char***>(out) = nullptr;
        return OB_OK;
      }
      char** copy = static_cast<char**>(calloc(static_cast<size_t>(count), sizeof(char*)));
      if (!copy) return OB_ERR_NO_MEMORY;
      for (int32_t i = 0; i < count; ++i) {
        // Missing or null entries become allocated empty strings, so the caller can read and free
        // each one without a null check, then free the array itself.
        copy[i] = strdup(i < have && list[i] ? list[i] : "");
        if (!copy[i]) {
          for (int32_t j = 0; j < i; ++j) free(copy[j]);
          free(copy);
          return OB_ERR_NO_MEMORY;
        }
      }
      *static_cast<char***>(out) = copy;
      return OB_OK;
    }
    case OBvalueType::IntArray: {
      // The values sit inside the record, so this flag alone tells an array that was never set
      // from one holding zeros.
      if (!at<int32_t>(record, f->auxOffset)) return OB_ERR_MISSING;
      int32_t* copy = static_cast<int32_t*>(calloc(static_cast<size_t>(f->size), sizeof(int32_t)));
      if (!copy) return OB_ERR_NO_MEMORY;
      memcpy(copy, &at<int32_t>(record, f->offset), static_cast<size_t>(f->size) * sizeof(int32_t));
      *static_cast<int32_t**>(out) = copy;
      return OB_OK;
    }
    case OBvalueType::Indexed: {
      // One id stands for several slots: the selector picks which is read, so selector 2 reads the
      // third integer.
      int32_t sel = at<int32_t>(record, f->auxOffset);
      if (sel < 0 || sel >= f->size) return OB_ERR_BAD_VALUE;
      *static_cast<int32_t*>(out) = (&at<int32_t>(record, f->offset))[sel];
      return OB_OK;
    }
  }
  return OB_ERR_UNKNOWN_FIELD;
}

// The row's value type also decides which member of v is read; the caller must have filled that
// one.
int OBfieldSetRaw(OBheader* record, const OBfieldInfo* f, OBfieldValue v) {
  if (!record || !f) return OB_ERR_NULL;
  switch (f->type) {
    case OBvalueType::Text:
      OBcopyText(&at<char>(record, f->offset), static_cast<size_t>(f->size), v.text);
      return OB_OK;
    case OBvalueType::Int:
      at<int32_t>(record, f->offset) = v.i;
      return OB_OK;
    case OBvalueType::Select:
      if (v.i < 0 || v.i >= f->size) return OB_ERR_BAD_VALUE;
      at<int32_t>(record, f->offset) = v.i;
      return OB_OK;
    case OBvalueType::Float:
      at<float>(record, f->offset) = static_cast<float>(v.d);
      return OB_OK;
    case OBvalueType::Ptr:
      // Only the address is stored. Nothing is copied and the previous target is not freed, so
      // ownership is settled elsewhere.
      at<const void*>(record, f->offset) = v.p;
      return OB_OK;
    case OBvalueType::View:
      // Writes the source float, so the field that owns it changes as well: 25 with scale 10
      // stores 2.5.
      at<float>(record, f->auxOffset) = static_cast<float>(static_cast<double>(v.i) / f->scale);
      return OB_OK;
    case OBvalueType::FloatArray: {
      // The count field must be set before the list, as it tells how many entries to read from the
      // caller's array. An out-of-range count is refused here, whereas the getter clamps it. A
      // null pointer or a count of 0 clears the list.
      int32_t count = at<int32_t>(record, f->auxOffset);
      if (count < 0 || count > f->size) return OB_ERR_BAD_VALUE;
      float*& list = at<float*>(record, f->offset);
      float* copy = nullptr;
      if (count > 0 && v.p) {
        copy = static_cast<float*>(malloc(static_cast<size_t>(count) * sizeof(float)));
        if (!copy) return OB_ERR_NO_MEMORY;
        memcpy(copy, v.p, static_cast<size_t>(count) * sizeof(float));
      }
      // The old list is released only after the copy succeeded, so running out of memory leaves
      // the record unchanged, and passing the record's own list as the source works.
      free(list);
      list = copy;
      at<int32_t>(record, f->lengthOffset) = copy ? count : 0;
      return OB_OK;
    }
    case OBvalueType::TextArray: {
      int32_t count = at<int32_t>(record, f->auxOffset);
      if (count < 0 || count > f->size) return OB_ERR_BAD_VALUE;
      char**& list = at<char**>(record, f->offset);
      int32_t& length = at<int32_t>(record, f->lengthOffset);
      char** copy = nullptr;
      if (count > 0 && v.p) {
        const char* const* src = static_cast<const char* const*>(v.p);
        copy = static_cast<char**>(calloc(static_cast<size_t>(count), sizeof(char*)));
        if (!copy) return OB_ERR_NO_MEMORY;
        for (int32_t i = 0; i < count; ++i) {
          // Each entry is cut to 1024 bytes, not counting the terminator.
          copy[i] = strndup(src[i] ? src[i] : "", 1024);
          if (!copy[i]) {
            for (int32_t j = 0; j < i; ++j) free(copy[j]);
            free(copy);
            return OB_ERR_NO_MEMORY;
          }
        }
      }
      // Goes by the stored length, not the count field, which may already hold the new list's
      // count.
      for (int32_t i = 0; list && i < length; ++i) free(list[i]);
      free(list);
      list = copy;
      length = copy ? count : 0;
      return OB_OK;
    }
    case OBvalueType::IntArray: {
      int32_t* dst = &at<int32_t>(record, f->offset);
      // The caller's array must hold f->size integers, as no count is passed. Null zeroes the
      // values and clears the flag, after which the getter answers OB_ERR_MISSING.
      if (v.p) {
        memcpy(dst, v.p, static_cast<size_t>(f->size) * sizeof(int32_t));
        at<int32_t>(record, f->auxOffset) = 1;
      } else {
        memset(dst, 0, static_cast<size_t>(f->size) * sizeof(int32_t));
        at<int32_t>(record, f->auxOffset) = 0;
      }
      return OB_OK;
    }
    case OBvalueType::Indexed: {
      // The selector must be set before the value. Changing it later does not move the value,
      // which stays in its old slot.
      int32_t sel = at<int32_t>(record, f->auxOffset);
      if (sel < 0 || sel >= f->size) return OB_ERR_BAD_VALUE;
      (&at<int32_t>(record, f->offset))[sel] = v.i;
      return OB_OK;
    }
  }
  return OB_ERR_UNKNOWN_FIELD;
}

// Releases the float and text lists the setters allocated, but neither the record nor what its
// pointer fields refer to. Pointers and lengths are reset, so a second call finds nothing to free.
// Count fields keep their values, so a getter called afterwards returns that many zeros or empty
// strings.
void OBfieldsFreeLists(OBheader* record) {
  if (!record) return;
  ensureInit();
  const OBkindInfo* k = OBkindOfType(record->type);
  if (!k) return;
  for (size_t i = 0; i < k->fieldCount; ++i) {
    const OBfieldInfo& f = k->fields[i];
    if (f.type == OBvalueType::FloatArray) {
      float*& list = at<float*>(record, f.offset);
      free(list);
      list = nullptr;
      at<int32_t>(record, f.lengthOffset) = 0;
    } else if (f.type == OBvalueType::TextArray) {
      char**& list = at<char**>(record, f.offset);
      int32_t& length = at<int32_t>(record, f.lengthOffset);
      for (int32_t j = 0; list && j < length; ++j) free(list[j]);
      free(list);
      list = nullptr;
      length = 0;
    }
  }
}
