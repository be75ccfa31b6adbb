/*
 * Reads and writes record fields by numeric id, and reaches fields of linked records as if they
 * belonged to the record given. An Accessor says which record kinds and ids a call takes; resolve
 * looks in the record's own catalogue and then along the forwarding rules, and OBfieldGetRaw or
 * OBfieldSetRaw moves the value. The variadic forms walk id and value pairs up to an id of 0,
 * while the single-field forms choose the accessor from the record's type tag. Reads do not create
 * records; writes may add a missing image or series sub-record.
 */
#include "OBaccess.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "LGlog.h"
#include "OBfields.h"
#include "OBobjects.h"

namespace {

// Tried from top to bottom with both range ends included, so order matters: for a series the study
// is asked before the patient, and both come after the sub-records. The rows that allow both
// reading and writing lead to the sub-records that follow can create; the other targets are shared
// records, reached for reading.
const OBforwardRule kRules[] = {
    {OB_TYPE_IMAGE, OB_TYPE_SERIES, 0xB000, 0xB000, true, false},
    {OB_TYPE_IMAGE, OB_TYPE_SERIES, 0xB003, 0xB003, true, false},
    {OB_TYPE_IMAGE, OB_TYPE_SERIES, 0xB00C, 0xB00D, true, false},
    {OB_TYPE_IMAGE, OB_TYPE_IMPORT_INFO, 0x13000, 0x137FF, true, false},
    {OB_TYPE_IMAGE, OB_TYPE_IMAGE_CR, 0xE800, 0xEFFF, true, true},
    {OB_TYPE_IMAGE, OB_TYPE_IMAGE_CT, 0xF000, 0xF7FF, true, true},
    {OB_TYPE_IMAGE, OB_TYPE_IMAGE_MR, 0xF800, 0xFFFF, true, true},
    {OB_TYPE_IMAGE, OB_TYPE_IMAGE_NM, 0x15800, 0x15FFF, true, true},
    {OB_TYPE_SERIES, OB_TYPE_EQUIPMENT, 0xC000, 0xC7FF, true, true},
    {OB_TYPE_SERIES, OB_TYPE_FRAME_OF_REF, 0xD000, 0xD7FF, true, true},
    {OB_TYPE_SERIES, OB_TYPE_ACQ_PROTOCOL, 0x14800, 0x14FFF, true, true},
    {OB_TYPE_SERIES, OB_TYPE_STUDY, 0, INT_MAX, true, false},
    {OB_TYPE_SERIES, OB_TYPE_PATIENT, 0, INT_MAX, true, false},
    {OB_TYPE_STUDY, OB_TYPE_PATIENT, 0, INT_MAX, true, false},
};

// Ids of the image record that the PET getter answers.
bool isPetId(int32_t id) {
  switch (id) {
    case 0xE021: case 0xE028: case 0xE037: case 0xE038: case 0xE039:
    case 0xE03B: case 0xE03C: case 0xE03D: case 0xE03E:
      return true;
    default:
      return false;
  }
}

// Gives the sub-record that `member` points to, or makes one when `create` is set. With `create`
// false a missing one is a plain null, which resolve reports as OB_ERR_MISSING.
template <typename Sub>
Sub* imageSub(_imageOB* image, Sub* _imageOB::*member, int32_t type, bool create) {
  Sub* sub = image->*member;
  if (sub || !create) return sub;
  // The new record is allocated while the image's own connection is current. The previous
  // connection is restored before the result is tested, so a failed allocation does not leave the
  // wrong one current.
  int16_t previous = DBsetCurrentConnection(image->header.connectionId);
  sub = static_cast<Sub*>(DBallocRecord(type));
  DBsetCurrentConnection(previous);
  if (!sub) return nullptr;
  // Both directions are set, so the sub-record can find its image and the next call finds this
  // sub-record instead of making another.
  sub->image = image;
  image->*member = sub;
  return sub;
}

// Works like imageSub, except that OBcreateLink joins the two records, with `link` naming the
// relation. The create step again runs under the series' connection.
template <typename Sub>
Sub* seriesSub(_seriesOB* series, Sub* _seriesOB::*member, int32_t type, int link, bool create) {
  Sub* sub = series->*member;
  if (sub || !create) return sub;
  int16_t previous = DBsetCurrentConnection(series->header.connectionId);
  sub = static_cast<Sub*>(DBallocRecord(type));
  DBsetCurrentConnection(previous);
  if (!sub) return nullptr;
  if (OBcreateLink(link, sub, series) != OB_OK) {
    // Nothing refers to the new record when linking fails, so it has to be freed here.
    OBobjectFree(sub);
    return nullptr;
  }
  return sub;
}

// Takes one rule's step from a record to its target. `create` matters for the modality, equipment,
// frame-of-reference and protocol sub-records; a missing series, study, patient or import
// information gives null even on a write. A rule that does not fit the record gives null too.
OBheader* follow(const OBforwardRule& rule, OBheader* record, bool create) {
  // Both sides are tested with OBisImageType, so the rules written for OB_TYPE_IMAGE serve each
  // image type.
  if (OBisImageType(rule.fromType) && OBisImageType(record->type)) {
    auto* image = reinterpret_cast<_imageOB*>(record);
    switch (rule.toType) {
      case OB_TYPE_SERIES: return reinterpret_cast<OBheader*>(image->series);
      case OB_TYPE_IMPORT_INFO: return reinterpret_cast<OBheader*>(image->importInfo);
      case OB_TYPE_IMAGE_CR: return reinterpret_cast<OBheader*>(imageSub(image, &_imageOB::cr, OB_TYPE_IMAGE_CR, create));
      case OB_TYPE_IMAGE_CT: return reinterpret_cast<OBheader*>(imageSub(image, &_imageOB::ct, OB_TYPE_IMAGE_CT, create));
      case OB_TYPE_IMAGE_MR: return reinterpret_cast<OBheader*>(imageSub(image, &_imageOB::mr, OB_TYPE_IMAGE_MR, create));
      case OB_TYPE_IMAGE_NM: return reinterpret_cast<OBheader*>(imageSub(image, &_imageOB::nm, OB_TYPE_IMAGE_NM, create));
    }
  } else if (rule.fromType == OB_TYPE_SERIES && record->type == OB_TYPE_SERIES) {
    auto* series = reinterpret_cast<_seriesOB*>(record);
    switch (rule.toType) {
      case OB_TYPE_EQUIPMENT:
        return reinterpret_cast<OBheader*>(seriesSub(series, &_seriesOB::equipment, OB_TYPE_EQUIPMENT, 4, create));
      case OB_TYPE_FRAME_OF_REF:
        return reinterpret_cast<OBheader*>(seriesSub(series, &_seriesOB::frameOfRef, OB_TYPE_FRAME_OF_REF, 22, create));
      case OB_TYPE_ACQ_PROTOCOL:
        return reinterpret_cast<OBheader*>(seriesSub(series, &_seriesOB::acqProtocol, OB_TYPE_ACQ_PROTOCOL, 21, create));
      case OB_TYPE_STUDY: return reinterpret_cast<OBheader*>(series->study);
      case OB_TYPE_PATIENT:
        // The patient is two links away but counts as one rule, because resolve follows a single
        // rule and does not chain them.
        return series->study ? reinterpret_cast<OBheader*>(series->study->patient) : nullptr;
    }
  } else if (rule.fromType == OB_TYPE_STUDY && record->type == OB_TYPE_STUDY) {
    if (rule.toType == OB_TYPE_PATIENT) return reinterpret_cast<OBheader*>(reinterpret_cast<_studyOB*>(record)->patient);
  }
  return nullptr;
}

// Which ids an accessor of a kind answers beyond forwarding.
enum class Filter { All, PetOnly, Block };

// Describes one family of accessors: the records it takes and the ids it answers. `name` is used
// in diagnostics; lo and hi matter for the Block filter alone.
struct Accessor {
  const char* name;
  int32_t kind;           // type tag of the kind whose records it takes
  int32_t subType;        // image sub-record kind also taken directly (0 when none)
  Filter filter;
  int32_t lo, hi;         // Block filter
};

// Not symmetric for overlays: a kind of OB_TYPE_OVERLAY takes the multiple type as well, but not
// the other way round. Image kinds accept each other.
bool kindAccepts(int32_t kind, int32_t type) {
  return OBisImageType(kind) ? OBisImageType(type) : (kind == type || (kind == OB_TYPE_OVERLAY && type == OB_TYPE_OVERLAY_MULTIPLE));
}

bool filterAccepts(const Accessor& a, int32_t id) {
  switch (a.filter) {
    case Filter::All: return true;
    case Filter::PetOnly: return isPetId(id);
    case Filter::Block: return id >= a.lo && id <= a.hi;
  }
  return false;
}

// Finds the record and field that an id of an accessor reaches.
int resolve(const Accessor& a, OBheader* record, int32_t id, bool forSet, OBheader** target,
            const OBfieldInfo** field) {
  // Applied before any lookup, so a Block accessor refuses ids that the record could otherwise
  // reach: the CT accessor, limited to 0xF000 to 0xF7FF, answers 0xF800 as unknown although an
  // image has a rule for it.
  if (!filterAccepts(a, id)) return OB_ERR_UNKNOWN_FIELD;
  // The record's own fields come first. This is also how a modality sub-record passed directly is
  // served, without following a rule.
  if (const OBfieldInfo* f = OBfieldFind(record->type, id)) {
    *target = record;
    *field = f;
    return OB_OK;
  }
  for (const OBforwardRule& rule : kRules) {
    if (!kindAccepts(rule.fromType, record->type) || id < rule.lo || id > rule.hi) continue;
    // A rule that does not allow the direction is passed over, not treated as an error. If no
    // later rule fits, a field that can be read but not written is reported as unknown on a write.
    if (forSet ? !rule.set : !rule.get) continue;
    const OBfieldInfo* f = OBfieldFind(rule.toType, id);
    // A range may be wider than the fields behind it. The series-to-study rule spans 0 to INT_MAX,
    // so the patient rule gets its turn just for ids that the study's catalogue lacks.
    if (!f) continue;
    OBheader* t = follow(rule, record, forSet);
    // The first rule whose target kind has the field decides; a missing link ends the search
    // instead of trying later rules. On a write, a null target is reported as a sub-record that
    // could not be made.
    if (!t) return forSet ? OB_ERR_NO_MEMORY : OB_ERR_MISSING;
    *target = t;
    *field = f;
    return OB_OK;
  }
  return OB_ERR_UNKNOWN_FIELD;
}

// The record an accessor works on: the record itself, or for the image sub-record accessors given an
// image record, that image.
OBheader* checkRecord(const Accessor& a, const void* record) {
  // Reads and writes share the code below, so const is removed here; the read paths pass on a
  // false forSet and change nothing through it.
  auto* h = static_cast<OBheader*>(const_cast<void*>(record));
  if (!h) {
    LGdiagnostic(LG_OBJECTS, LG_LEVEL_ERROR, "%s: null object\n", a.name);
    return nullptr;
  }
  // The subType test lets, for example, the MR accessor take an MR sub-record as well as an image.
  if (kindAccepts(a.kind, h->type) || (a.subType && h->type == a.subType)) return h;
  LGdiagnostic(LG_OBJECTS, LG_LEVEL_ERROR, "%s: bad object type %d\n", a.name, h->type);
  return nullptr;
}

// Expects int32_t id and output pointer pairs, ended by an id of 0. Without that final 0 the loop
// would read past the arguments.
int getPairs(const Accessor& a, const void* record, va_list ap) {
  OBheader* h = checkRecord(a, record);
  if (!h) return OB_ERR_BAD_TYPE;
  int result = OB_OK;
  for (;;) {
    int32_t id = va_arg(ap, int32_t);
    if (id == 0) break;
    void* out = va_arg(ap, void*);
    OBheader* target = nullptr;
    const OBfieldInfo* f = nullptr;
    int r = resolve(a, h, id, false, &target, &f);
    if (r == OB_OK) r = OBfieldGetRaw(target, f, out);
    // The first error is kept for the return value, but the later pairs are still read, so a
    // caller may get some values together with an error. The outputs share one pointer type, which
    // keeps the list aligned after a failure.
    if (r != OB_OK && result == OB_OK) result = r;
  }
  return result;
}

// Like getPairs, but the values have different types, so the field's type must be known before its
// value can be taken from the list.
int setPairs(const Accessor& a, void* record, va_list ap) {
  OBheader* h = checkRecord(a, record);
  if (!h) return OB_ERR_BAD_TYPE;
  int result = OB_OK;
  for (;;) {
    int32_t id = va_arg(ap, int32_t);
    if (id == 0) break;
    OBheader* target = nullptr;
    const OBfieldInfo* f = nullptr;
    int r = resolve(a, h, id, true, &target, &f);
    // The type of the value is unknown here, so it cannot be stepped over and the rest of the list
    // is abandoned. Pairs set before this one stay set, and an earlier error takes precedence.
    if (r == OB_ERR_UNKNOWN_FIELD) {
      LGdiagnostic(LG_OBJECTS, LG_LEVEL_ERROR, "%s: unknown field 0x%X\n", a.name, static_cast<unsigned>(id));
      return result == OB_OK ? r : result;
    }
    // The value is taken whatever happens so that the pairs after it stay aligned.
    const OBfieldInfo* typed = f ? f : nullptr;
    // resolve leaves `f` null when it returns OB_ERR_NO_MEMORY. The type is then looked up through
    // the rules, so that the value can be consumed although it will not be stored.
    if (!typed) {
      // A sub-record that could not be made: the catalogue still knows the field's type.
      for (const OBforwardRule& rule : kRules)
        if (!typed && id >= rule.lo && id <= rule.hi) typed = OBfieldFind(rule.toType, id);
    }
    OBfieldValue v{};
    // The types must match what C's default promotions pass: a float argument arrives as a double
    // and is taken as one. Reading it with another type is undefined and would spoil the pairs
    // after it.
    switch (typed ? typed->type : OBvalueType::Ptr) {
      case OBvalueType::Text: v.text = va_arg(ap, const char*); break;
      case OBvalueType::Int:
      case OBvalueType::Select:
      case OBvalueType::Indexed:
      case OBvalueType::View: v.i = va_arg(ap, int); break;
      case OBvalueType::Float: v.d = va_arg(ap, double); break;
      default: v.p = va_arg(ap, const void*); break;
    }
    // Skipped when the target could not be reached; in that case the value was just consumed and
    // `r` keeps the reason.
    if (r == OB_OK) r = OBfieldSetRaw(target, f, v);
    if (r != OB_OK && result == OB_OK) result = r;
  }
  return result;
}

// Makes a reading and a writing accessor that differ only in the name shown in messages, so
// OB_ACCESSOR(study, ...) gives "OBstudyVaGet" and "OBstudyVaSet".
#define OB_ACCESSOR(Kind, KIND, SUB, FILTER, LO, HI)                              \
  const Accessor kGet_##Kind{"OB" #Kind "VaGet", KIND, SUB, FILTER, LO, HI};      \
  const Accessor kSet_##Kind{"OB" #Kind "VaSet", KIND, SUB, FILTER, LO, HI};

// The four Block ranges repeat those of the matching image rules in kRules and must change
// together with them. imagePT has no sub-record kind, so it takes image records alone and limits
// the ids through isPetId.
OB_ACCESSOR(patient, OB_TYPE_PATIENT, 0, Filter::All, 0, 0)
OB_ACCESSOR(study, OB_TYPE_STUDY, 0, Filter::All, 0, 0)
OB_ACCESSOR(series, OB_TYPE_SERIES, 0, Filter::All, 0, 0)
OB_ACCESSOR(image, OB_TYPE_IMAGE, 0, Filter::All, 0, 0)
OB_ACCESSOR(imageMR, OB_TYPE_IMAGE, OB_TYPE_IMAGE_MR, Filter::Block, 0xF800, 0xFFFF)
OB_ACCESSOR(imageCT, OB_TYPE_IMAGE, OB_TYPE_IMAGE_CT, Filter::Block, 0xF000, 0xF7FF)
OB_ACCESSOR(imageCR, OB_TYPE_IMAGE, OB_TYPE_IMAGE_CR, Filter::Block, 0xE800, 0xEFFF)
OB_ACCESSOR(imageNM, OB_TYPE_IMAGE, OB_TYPE_IMAGE_NM, Filter::Block, 0x15800, 0x15FFF)
OB_ACCESSOR(imagePT, OB_TYPE_IMAGE, 0, Filter::PetOnly, 0, 0)
OB_ACCESSOR(equipment, OB_TYPE_EQUIPMENT, 0, Filter::All, 0, 0)
OB_ACCESSOR(frameOfRef, OB_TYPE_FRAME_OF_REF, 0, Filter::All, 0, 0)
OB_ACCESSOR(acqProtocol, OB_TYPE_ACQ_PROTOCOL, 0, Filter::All, 0, 0)
OB_ACCESSOR(importInfo, OB_TYPE_IMPORT_INFO, 0, Filter::All, 0, 0)
OB_ACCESSOR(text, OB_TYPE_TEXT, 0, Filter::All, 0, 0)
OB_ACCESSOR(results, OB_TYPE_RESULTS, 0, Filter::All, 0, 0)
OB_ACCESSOR(interpretation, OB_TYPE_INTERPRETATION, 0, Filter::All, 0, 0)
OB_ACCESSOR(datalist, OB_TYPE_DATALIST, 0, Filter::All, 0, 0)
OB_ACCESSOR(modalityLut, OB_TYPE_MODALITY_LUT, 0, Filter::All, 0, 0)
OB_ACCESSOR(voiLut, OB_TYPE_VOI_LUT, 0, Filter::All, 0, 0)
OB_ACCESSOR(keyImageNote, OB_TYPE_KEY_IMAGE_NOTE, 0, Filter::All, 0, 0)
OB_ACCESSOR(otherObject, OB_TYPE_OTHER_OBJECT, 0, Filter::All, 0, 0)

// The accessor of a record's own kind (generic readers and the typed forms).
const Accessor* accessorOfType(int32_t type) {
  // The order matters: the general image accessor stands before the four modality ones, so an
  // image record gets the one without an id filter. The modality entries have the same kind and
  // can therefore match through subType only.
  static const Accessor* const all[] = {&kGet_patient, &kGet_study, &kGet_series, &kGet_image,
                                        &kGet_equipment, &kGet_frameOfRef, &kGet_acqProtocol,
                                        &kGet_importInfo, &kGet_text, &kGet_results,
                                        &kGet_interpretation, &kGet_datalist, &kGet_modalityLut,
                                        &kGet_voiLut, &kGet_keyImageNote, &kGet_otherObject,
                                        &kGet_imageMR, &kGet_imageCT, &kGet_imageCR, &kGet_imageNM};
  // The first match wins. A type that no entry accepts gives null, which the callers turn into
  // OB_ERR_BAD_TYPE.
  for (const Accessor* a : all)
    if (kindAccepts(a->kind, type) || (a->subType && a->subType == type)) return a;
  return nullptr;
}

// Shared end of the four typed setters. It finds the field as a write, so a missing sub-record may
// be created, and then checks that the field's type suits the value. Errors are returned without a
// diagnostic, unlike in the variadic forms.
int setOne(void* record, int32_t id, OBvalueType expected, OBfieldValue v) {
  auto* h = static_cast<OBheader*>(record);
  if (!h) return OB_ERR_BAD_TYPE;
  const Accessor* a = accessorOfType(h->type);
  if (!a) return OB_ERR_BAD_TYPE;
  OBheader* target = nullptr;
  const OBfieldInfo* f = nullptr;
  int r = resolve(*a, h, id, true, &target, &f);
  if (r != OB_OK) return r;
  bool intLike = f->type == OBvalueType::Int || f->type == OBvalueType::Select ||
                 f->type == OBvalueType::Indexed || f->type == OBvalueType::View;
  // Int stands for the four integer-like types and Ptr for a pointer or any of the three array
  // types; Text and Float must match exactly.
  bool ok = expected == OBvalueType::Int ? intLike
            : expected == OBvalueType::Ptr ? (f->type == OBvalueType::Ptr || f->type == OBvalueType::FloatArray ||
                                              f->type == OBvalueType::TextArray || f->type == OBvalueType::IntArray)
                                           : f->type == expected;
  // The caller filled one member of `v`, so a field of another type is refused before
  // OBfieldSetRaw could look at an empty one.
  if (!ok) return OB_ERR_BAD_VALUE;
  return OBfieldSetRaw(target, f, v);
}

}  // namespace

// Hands out the constant table itself, so the result is valid for the whole run and must not be
// freed. `count` may be null.
const OBforwardRule* OBforwardRules(size_t* count) {
  if (count) *count = sizeof(kRules) / sizeof(kRules[0]);
  return kRules;
}

// Defines the public pair of functions for one kind. C++ cannot pass "..." on to another function,
// so each one opens a va_list, lets getPairs or setPairs walk it and closes it on the single way
// out.
#define OB_DEFINE_ACCESSORS(Kind)                  \
  int OB##Kind##VaGet(const void* record, ...) {   \
    va_list ap;                                    \
    va_start(ap, record);                          \
    int r = getPairs(kGet_##Kind, record, ap);     \
    va_end(ap);                                    \
    return r;                                      \
  }                                                \
  int OB##Kind##VaSet(void* record, ...) {         \
    va_list ap;                                    \
    va_start(ap, record);                          \
    int r = setPairs(kSet_##Kind, record, ap);     \
    va_end(ap);                                    \
    return r;                                      \
  }

// Each name needs an OB_ACCESSOR line of the same name above, because the bodies refer to kGet_
// and kSet_ with that ending; without it the line does not compile.
OB_DEFINE_ACCESSORS(patient)
OB_DEFINE_ACCESSORS(study)
OB_DEFINE_ACCESSORS(series)
OB_DEFINE_ACCESSORS(image)
OB_DEFINE_ACCESSORS(imageMR)
OB_DEFINE_ACCESSORS(imageCT)
OB_DEFINE_ACCESSORS(imageCR)
OB_DEFINE_ACCESSORS(imageNM)
OB_DEFINE_ACCESSORS(imagePT)
OB_DEFINE_ACCESSORS(equipment)
OB_DEFINE_ACCESSORS(frameOfRef)
OB_DEFINE_ACCESSORS(acqProtocol)
OB_DEFINE_ACCESSORS(importInfo)
OB_DEFINE_ACCESSORS(text)
OB_DEFINE_ACCESSORS(results)
OB_DEFINE_ACCESSORS(interpretation)
OB_DEFINE_ACCESSORS(datalist)
OB_DEFINE_ACCESSORS(modalityLut)
OB_DEFINE_ACCESSORS(voiLut)
OB_DEFINE_ACCESSORS(keyImageNote)
OB_DEFINE_ACCESSORS(otherObject)

int OBimageVaGet_wrap(const void* image, int32_t id, void* out) { return OBimageVaGet(image, id, out, 0); }

// Reads one field of a record whose kind the caller need not know. `out` must point to storage of
// the field's own type, since nothing here tells the caller which type was found.
int OBrecordGet(const void* record, int32_t id, void* out) {
  auto* h = static_cast<OBheader*>(const_cast<void*>(record));
  if (!h) return OB_ERR_BAD_TYPE;
  const Accessor* a = accessorOfType(h->type);
  if (!a) return OB_ERR_BAD_TYPE;
  OBheader* target = nullptr;
  const OBfieldInfo* f = nullptr;
  int r = resolve(*a, h, id, false, &target, &f);
  return r == OB_OK ? OBfieldGetRaw(target, f, out) : r;
}

// Copies a text field into a buffer of the caller's size, which OBfieldGetRaw cannot be told;
// hence the field is read in place and passed to OBcopyText with that size. Fields that are not
// text give OB_ERR_BAD_VALUE.
int OBrecordGetText(const void* record, int32_t id, char* buffer, size_t size) {
  if (!buffer || size == 0) return OB_ERR_BAD_VALUE;
  auto* h = static_cast<OBheader*>(const_cast<void*>(record));
  if (!h) return OB_ERR_BAD_TYPE;
  const Accessor* a = accessorOfType(h->type);
  if (!a) return OB_ERR_BAD_TYPE;
  OBheader* target = nullptr;
  const OBfieldInfo* f = nullptr;
  int r = resolve(*a, h, id, false, &target, &f);
  if (r != OB_OK) return r;
  if (f->type != OBvalueType::Text) return OB_ERR_BAD_VALUE;
  // The offset counts from `target`, which may be a linked record and not the one passed in.
  const char* src = reinterpret_cast<const char*>(target) + f->offset;
  OBcopyText(buffer, size, src);
  return OB_OK;
}

int OBrecordSetText(void* record, int32_t id, const char* text) {
  OBfieldValue v{};
  v.text = text;
  return setOne(record, id, OBvalueType::Text, v);
}
// Serves select, indexed and view fields as well as plain integers, through the grouping in
// setOne.
int OBrecordSetInt(void* record, int32_t id, int32_t value) {
  OBfieldValue v{};
  v.i = value;
  return setOne(record, id, OBvalueType::Int, v);
}
// Takes a double because OBfieldValue carries floats in its `d` member, just as the variadic
// setter receives them.
int OBrecordSetFloat(void* record, int32_t id, double value) {
  OBfieldValue v{};
  v.d = value;
  return setOne(record, id, OBvalueType::Float, v);
}
// Covers pointer fields and the text, integer and float arrays; the caller must pass the element
// type that the field expects, as a void pointer cannot be checked.
int OBrecordSetPointer(void* record, int32_t id, const void* value) {
  OBfieldValue v{};
  v.p = value;
  return setOne(record, id, OBvalueType::Ptr, v);
}
