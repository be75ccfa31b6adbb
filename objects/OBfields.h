// The field catalogue: what every field id of every record kind is (OBfields.def holds the rows).
#pragma once

#include <cstddef>
#include <cstdint>

#include "OBrecords.h"

enum class OBvalueType : uint8_t { Text, Int, Float, Ptr, View, FloatArray, TextArray, IntArray, Select, Indexed };
enum class OBtextKind : uint8_t { Plain, Date, Time };

struct OBfieldInfo {
  int32_t kindType;      // type tag of the kind that holds the field
  int32_t id;
  OBvalueType type;
  OBtextKind textKind;   // for texts
  int32_t size;          // text bytes (terminator included); array or index capacity; fixed count
  int32_t offset;        // of the member in the record
  int32_t auxOffset;     // count member, selector member or view source; -1 when none
  int32_t lengthOffset;  // lists: the member holding the allocated length; -1 when none
  int32_t scale;         // views: integer = round(float * scale)
  const char* member;    // member name in the record structure
  const char* item;      // information-item name, or null
  const char* label;
  // Type tags of the other kinds whose getters answer this id by forwarding (0-terminated).
  int32_t forwardedBy[4];
};

// Description of one record kind.
struct OBkindInfo {
  int32_t type;
  const char* name;        // the kind word of accessors ("patient", "imageMR", ...)
  size_t size;             // of the record structure
  const OBfieldInfo* fields;
  size_t fieldCount;
};

// The whole catalogue, kind after kind.
const OBfieldInfo* OBcatalogue(size_t* count);
// The kinds, and the kind of a type tag (image types 42..45, 76 and 79 answer the image kind); null
// for an unknown type.
const OBkindInfo* OBkinds(size_t* count);
const OBkindInfo* OBkindOfType(int32_t type);
// The field of a kind (by the kind's type tag), or null.
const OBfieldInfo* OBfieldFind(int32_t kindType, int32_t id);

// Low-level access to one field of one record, without forwarding: out / value as for the varargs
// accessors (texts into a char buffer, numbers into a 32-bit word, links into a pointer; setters take
// int, double or pointer values). Used by the accessors and the information items.
union OBfieldValue {
  const char* text;
  int32_t i;
  double d;
  const void* p;
};
int OBfieldGetRaw(const OBheader* record, const OBfieldInfo* field, void* out);
int OBfieldSetRaw(OBheader* record, const OBfieldInfo* field, OBfieldValue value);
// Frees the allocated lists that a record holds in its fields (on release).
void OBfieldsFreeLists(OBheader* record);

// Copies text into a fixed field of `size` bytes: cut at size - 1 bytes, always terminated.
void OBcopyText(char* field, size_t size, const char* text);
