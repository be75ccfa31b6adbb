/*
 * Turns catalogue fields into numbered, named items and reads an item's value from a bundle of
 * linked records. The item table is built on first use from the catalogue rows that carry an item
 * name, followed by the dataset names; an id is a 1-based position in it. IOinitObject follows the
 * links of one record and stores borrowed pointers, one slot per record kind. IOobjectVaGet takes
 * the slot from the table, the record from the bundle and the field from the catalogue. Texts it
 * answers are allocated and go back through IOvalueFree.
 */
#include "IOitems.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "OBfields.h"

namespace {

// Gives -2 for an unknown type, which differs from IO_DATASET (-1); both are negative, so neither
// may be used as an index into a bundle.
int32_t slotOfType(int32_t type) {
  switch (type) {
    case OB_TYPE_SERIES: return IO_SERIES;
    case OB_TYPE_STUDY: return IO_STUDY;
    case OB_TYPE_PATIENT: return IO_PATIENT;
    case OB_TYPE_IMPORT_INFO: return IO_IMPORT_INFO;
    case OB_TYPE_EQUIPMENT: return IO_EQUIPMENT;
    case OB_TYPE_FRAME_OF_REF: return IO_FRAME_OF_REF;
    case OB_TYPE_ACQ_PROTOCOL: return IO_ACQ_PROTOCOL;
    case OB_TYPE_MODALITY_LUT: return IO_MODALITY_LUT;
    case OB_TYPE_VOI_LUT: return IO_VOI_LUT;
    case OB_TYPE_IMAGE_MR: return IO_IMAGE_MR;
    case OB_TYPE_IMAGE_CT: return IO_IMAGE_CT;
    case OB_TYPE_IMAGE_CR: return IO_IMAGE_CR;
    case OB_TYPE_IMAGE_NM: return IO_IMAGE_NM;
    case OB_TYPE_TEXT: return IO_TEXT;
    case OB_TYPE_INTERPRETATION: return IO_INTERPRETATION;
    case OB_TYPE_RESULTS: return IO_RESULTS;
    case OB_TYPE_DATALIST: return IO_DATALIST;
    case OB_TYPE_KEY_IMAGE_NOTE: return IO_KEY_IMAGE_NOTE;
    case OB_TYPE_OTHER_OBJECT: return IO_OTHER_OBJECT;
    // Tags without a case of their own that OBisImageType accepts share the one image slot.
    default: return OBisImageType(type) ? IO_IMAGE : -2;
  }
}

// Text and integer arrays count as text because IOobjectVaGet joins them into one string.
int32_t valueKindOf(const OBfieldInfo& f) {
  switch (f.type) {
    case OBvalueType::Text: return f.textKind == OBtextKind::Date ? IO_VALUE_DATE : IO_VALUE_TEXT;
    case OBvalueType::Float: return IO_VALUE_FLOAT;
    case OBvalueType::TextArray:
    case OBvalueType::IntArray:
    case OBvalueType::FloatArray: return IO_VALUE_TEXT;
    default: return IO_VALUE_INT;
  }
}

// Items that the viewer reads from the image's dataset; they have names but no record field.
const char* const kDatasetItems[] = {"IoNimageCTTableFeedPerRotation", "IoNimageCTPitchFactor",
                                     "IoNimageCTTablePosition", "IoNimageCTReconstructionAlgo",
                                     "IoNimageLaterality"};

// byName maps to ids, not to vector positions, so a found value is one more than the index of its
// item.
struct Table {
  std::vector<IoNstruct> items;
  std::unordered_map<std::string, int32_t> byName;
};

const Table& table() {
  // A function-local static is initialised once even when threads race for it. The table is not
  // deleted or changed afterwards, so pointers from IOitems and IOitemOfId stay valid until the
  // process ends.
  static Table* t = [] {
    auto* tab = new Table;
    size_t n = 0;
    const OBfieldInfo* rows = OBcatalogue(&n);
    for (size_t i = 0; i < n; ++i) {
      if (!rows[i].item) continue;
      // The id counts named rows, not catalogue rows: if rows 0 and 2 carry names and row 1 does
      // not, they get ids 1 and 2. A name inserted in the middle of the catalogue therefore shifts
      // the ids after it.
      IoNstruct s{rows[i].item, static_cast<int32_t>(tab->items.size() + 1), slotOfType(rows[i].kindType),
                  rows[i].kindType, rows[i].id, valueKindOf(rows[i])};
      tab->items.push_back(s);
    }
    for (const char* name : kDatasetItems)
      tab->items.push_back({name, static_cast<int32_t>(tab->items.size() + 1), IO_DATASET, 0, 0, IO_VALUE_TEXT});
    // emplace keeps an existing entry, so of two items with the same name the lower id is found.
    for (const IoNstruct& s : tab->items) tab->byName.emplace(s.name, s.id);
    return tab;
  }();
  return *t;
}

// The first pointer to reach a slot stays, so the order of calls decides which of two linked
// records wins. Null records are ignored. The bundle borrows the record and must not outlive it;
// `slot` must be a real slot, not a negative one.
void put(IOobject* b, int32_t slot, const void* record) {
  if (record && !b->record[slot]) b->record[slot] = static_cast<OBheader*>(const_cast<void*>(record));
}

void fillFromSeries(IOobject* b, const _seriesOB* s) {
  if (!s) return;
  put(b, IO_SERIES, s);
  put(b, IO_EQUIPMENT, s->equipment);
  put(b, IO_FRAME_OF_REF, s->frameOfRef);
  put(b, IO_ACQ_PROTOCOL, s->acqProtocol);
  // The patient hangs on the study, so without a study both slots stay as they are.
  if (s->study) {
    put(b, IO_STUDY, s->study);
    put(b, IO_PATIENT, s->study->patient);
  }
}

void fillFromStudy(IOobject* b, const _studyOB* s) {
  if (!s) return;
  put(b, IO_STUDY, s);
  put(b, IO_PATIENT, s->patient);
}

// A null entry counts as an empty value and keeps its separator: "A", null, "C" give A\\C. A null
// list or a count of 0 gives an empty string.
std::string joinValues(char** list, int32_t count) {
  std::string out;
  for (int32_t i = 0; list && i < count; ++i) {
    if (i) out += '\\';
    out += list[i] ? list[i] : "";
  }
  return out;
}

}  // namespace

const IoNstruct* IOitems(size_t* count) {
  const Table& t = table();
  if (count) *count = t.items.size();
  return t.items.data();
}

const IoNstruct* IOitemOfId(int32_t id) {
  const Table& t = table();
  // The lower limit is tested first, so a negative id does not reach the cast to size_t, where it
  // would become huge.
  if (id < 1 || static_cast<size_t>(id) > t.items.size()) return nullptr;
  return &t.items[static_cast<size_t>(id - 1)];
}

int32_t IOgetIoNidFromName(const char* name) {
  if (!name) return -1;
  const Table& t = table();
  auto it = t.byName.find(name);
  return it == t.byName.end() ? -1 : it->second;
}

int IOinitObject(IOobject* b, const void* record) {
  if (!b) return OB_ERR_BAD_TYPE;
  // Cleared before the record is checked, so a refused record leaves an empty bundle instead of
  // the pointers of an earlier call.
  memset(b, 0, sizeof *b);
  auto* h = static_cast<const OBheader*>(record);
  if (!h || slotOfType(h->type) < 0) return OB_ERR_BAD_TYPE;
  // The record takes its own slot first, so no link followed below can replace it.
  put(b, slotOfType(h->type), h);
  if (OBisImageType(h->type)) {
    auto* im = reinterpret_cast<const _imageOB*>(h);
    put(b, IO_IMPORT_INFO, im->importInfo);
    put(b, IO_MODALITY_LUT, im->modalityLut);
    put(b, IO_VOI_LUT, im->voiLut);
    put(b, IO_IMAGE_MR, im->mr);
    put(b, IO_IMAGE_CT, im->ct);
    put(b, IO_IMAGE_CR, im->cr);
    put(b, IO_IMAGE_NM, im->nm);
    fillFromSeries(b, im->series);
    return OB_OK;
  }
  switch (h->type) {
    case OB_TYPE_SERIES: fillFromSeries(b, reinterpret_cast<const _seriesOB*>(h)); break;
    case OB_TYPE_STUDY: fillFromStudy(b, reinterpret_cast<const _studyOB*>(h)); break;
    case OB_TYPE_TEXT: {
      auto* t = reinterpret_cast<const _textOB*>(h);
      put(b, IO_IMPORT_INFO, t->importInfo);
      if (t->interpretation) {
        put(b, IO_INTERPRETATION, t->interpretation);
        if (t->interpretation->results) {
          put(b, IO_RESULTS, t->interpretation->results);
          // Comes before the series and study of the text itself, so the study reached through the
          // results wins. The two calls after this block fill the slots that are still empty.
          fillFromStudy(b, t->interpretation->results->study);
        }
      }
      fillFromSeries(b, t->series);
      fillFromStudy(b, t->study);
      break;
    }
    case OB_TYPE_INTERPRETATION: {
      auto* in = reinterpret_cast<const _interpretationOB*>(h);
      put(b, IO_TEXT, in->text);
      if (in->results) {
        put(b, IO_RESULTS, in->results);
        fillFromStudy(b, in->results->study);
      }
      break;
    }
    case OB_TYPE_RESULTS: fillFromStudy(b, reinterpret_cast<const _resultsOB*>(h)->study); break;
    case OB_TYPE_DATALIST: {
      auto* d = reinterpret_cast<const _datalistOB*>(h);
      fillFromSeries(b, d->series);
      fillFromStudy(b, d->study);
      break;
    }
    case OB_TYPE_KEY_IMAGE_NOTE: {
      auto* k = reinterpret_cast<const _keyImageNoteOB*>(h);
      put(b, IO_IMPORT_INFO, k->importInfo);
      fillFromSeries(b, k->series);
      break;
    }
    case OB_TYPE_OTHER_OBJECT: {
      auto* o = reinterpret_cast<const _otherObjectOB*>(h);
      put(b, IO_IMPORT_INFO, o->importInfo);
      fillFromSeries(b, o->series);
      break;
    }
    // fillFromSeries also offers series->equipment, but the equipment slot already holds the
    // record that was passed in.
    case OB_TYPE_EQUIPMENT: fillFromSeries(b, reinterpret_cast<const _equipmentOB*>(h)->series); break;
    // The remaining kinds bring no linked records; their bundle holds just the record itself.
    default: break;
  }
  return OB_OK;
}

void IOvalueInit(IOvalue* v) {
  if (!v) return;
  v->kind = -1;
  v->text = nullptr;
  v->f = 0;
  v->i = 0;
}

// Resets the value after the free, so a second call finds a null text and does nothing harmful.
void IOvalueFree(IOvalue* v) {
  if (!v) return;
  free(v->text);
  IOvalueInit(v);
}

int IOobjectVaGet(const IOobject* b, int32_t id, IOvalue* v) {
  if (!b || !v) return OB_ERR_BAD_VALUE;
  const IoNstruct* item = IOitemOfId(id);
  // A dataset item has slot -1 and must be turned away before the slot indexes the record array.
  if (!item || item->slot == IO_DATASET) return OB_ERR_UNKNOWN_FIELD;
  const OBheader* record = b->record[item->slot];
  if (!record) return OB_ERR_MISSING;
  const OBfieldInfo* f = OBfieldFind(item->recordType, item->fieldId);
  if (!f) return OB_ERR_UNKNOWN_FIELD;
  // Failures above leave *v as it was; from here on a failed read leaves kind -1 and a null text.
  // An old text is dropped here without being freed.
  IOvalueInit(v);
  switch (f->type) {
    case OBvalueType::Text: {
      // Sized from the catalogue to hold the whole field; strdup then allocates only up to the
      // terminator.
      std::vector<char> buffer(static_cast<size_t>(f->size));
      int r = OBfieldGetRaw(record, f, buffer.data());
      if (r != OB_OK) return r;
      v->text = strdup(buffer.data());
      if (!v->text) return OB_ERR_NO_MEMORY;
      v->kind = item->valueKind;
      return OB_OK;
    }
    case OBvalueType::Float: {
      float x = 0;
      int r = OBfieldGetRaw(record, f, &x);
      if (r != OB_OK) return r;
      v->kind = IO_VALUE_FLOAT;
      v->f = x;
      return OB_OK;
    }
    case OBvalueType::TextArray: {
      char** list = nullptr;
      int r = OBfieldGetRaw(record, f, &list);
      if (r != OB_OK) return r;
      // The number of entries is an int32_t in the same record, auxOffset bytes from its start.
      int32_t count = *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(record) + f->auxOffset);
      if (count < 0) count = 0;
      // Limits the stored count to the field's capacity: a count of 9 in a field of size 4 joins 4
      // values.
      if (count > f->size) count = f->size;
      std::string joined = joinValues(list, count);
      // The entries and the list are freed here after joining, so `joined` must be complete before
      // this loop.
      for (int32_t i = 0; list && i < count; ++i) free(list[i]);
      free(list);
      v->text = strdup(joined.c_str());
      if (!v->text) return OB_ERR_NO_MEMORY;
      v->kind = IO_VALUE_TEXT;
      return OB_OK;
    }
    case OBvalueType::IntArray: {
      int32_t* values = nullptr;
      int r = OBfieldGetRaw(record, f, &values);
      if (r != OB_OK) return r;
      std::string joined;
      // The element count is fixed by the catalogue, not stored in the record: a field of size 3
      // holding 1, 2, 3 gives 1\2\3.
      for (int32_t i = 0; i < f->size; ++i) {
        if (i) joined += '\\';
        joined += std::to_string(values[i]);
      }
      free(values);
      v->text = strdup(joined.c_str());
      if (!v->text) return OB_ERR_NO_MEMORY;
      v->kind = IO_VALUE_TEXT;
      return OB_OK;
    }
    case OBvalueType::Ptr:
    case OBvalueType::FloatArray:
      return OB_ERR_UNKNOWN_FIELD;
    // Plain integers and the other integer-like field types are read as one 32-bit value.
    default: {
      int32_t x = 0;
      int r = OBfieldGetRaw(record, f, &x);
      if (r != OB_OK) return r;
      v->kind = IO_VALUE_INT;
      v->i = x;
      return OB_OK;
    }
  }
}
