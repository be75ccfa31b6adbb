// Varargs field accessors of the object records.
//
// Getters take (field id, out pointer) pairs ended by a 0 id: texts are copied into the caller's buffer
// (at most the field's size, terminator included), integers into a 32-bit word, floats into a 32-bit
// float, links into a pointer; lists come back newly allocated (malloc), for the caller to free.
// Setters take (field id, value) pairs ended by 0: texts as const char*, integers as int, floats as
// double, links and lists as pointers (a list setter copies as many entries as its count field says).
// Both answer 0 on success, OB_ERR_BAD_TYPE (-10200, with a diagnostic) for a null record or one of
// another kind, OB_ERR_UNKNOWN_FIELD for an id the kind does not have, OB_ERR_MISSING when the field
// lives in a sub-record or parent that is not there (outputs untouched). A getter goes on with the
// remaining pairs after a failed one and answers the first failure; a setter stops at an unknown id,
// since it cannot know the type of the value that follows.
//
// Forwarding: the image getter answers the series ids 0xB000, 0xB003, 0xB00C and 0xB00D from its
// series and the import-information ids (0x13000 block: SOP class, transfer syntax) from its import
// information; image getters and setters reach the CR (0xE800 block), CT (0xF000), MR (0xF800) and NM
// (0x15800) sub-records, which a setter creates when missing; series getters and setters reach the
// equipment (0xC000), frame of reference (0xD000) and acquisition protocol (0x14800) sub-records the
// same way; series getters answer study and patient ids from their study and its patient, study
// getters patient ids from their patient.
#pragma once

#include <cstddef>
#include <cstdint>

#include "OBrecords.h"

struct OBforwardRule {
  int32_t fromType;
  int32_t toType;
  int32_t lo, hi;  // id range forwarded
  bool get, set;
};
const OBforwardRule* OBforwardRules(size_t* count);

#define OB_DECLARE_ACCESSORS(Kind)            \
  int OB##Kind##VaGet(const void* record, ...); \
  int OB##Kind##VaSet(void* record, ...);

OB_DECLARE_ACCESSORS(patient)
OB_DECLARE_ACCESSORS(study)
OB_DECLARE_ACCESSORS(series)
OB_DECLARE_ACCESSORS(image)
OB_DECLARE_ACCESSORS(imageMR)
OB_DECLARE_ACCESSORS(imageCT)
OB_DECLARE_ACCESSORS(imageCR)
OB_DECLARE_ACCESSORS(imageNM)
OB_DECLARE_ACCESSORS(imagePT)
OB_DECLARE_ACCESSORS(equipment)
OB_DECLARE_ACCESSORS(frameOfRef)
OB_DECLARE_ACCESSORS(acqProtocol)
OB_DECLARE_ACCESSORS(importInfo)
OB_DECLARE_ACCESSORS(text)
OB_DECLARE_ACCESSORS(results)
OB_DECLARE_ACCESSORS(interpretation)
OB_DECLARE_ACCESSORS(datalist)
OB_DECLARE_ACCESSORS(modalityLut)
OB_DECLARE_ACCESSORS(voiLut)
OB_DECLARE_ACCESSORS(keyImageNote)
OB_DECLARE_ACCESSORS(otherObject)
#undef OB_DECLARE_ACCESSORS

// One field of an image record (same rules as OBimageVaGet, one pair).
int OBimageVaGet_wrap(const void* image, int32_t id, void* out);

// The getter of the record's own kind, chosen by its type tag (one pair); used by generic readers.
int OBrecordGet(const void* record, int32_t id, void* out);
// Typed single-field forms of the accessors; texts are cut to `size` bytes.
int OBrecordGetText(const void* record, int32_t id, char* buffer, size_t size);
int OBrecordSetText(void* record, int32_t id, const char* text);
int OBrecordSetInt(void* record, int32_t id, int32_t value);
int OBrecordSetFloat(void* record, int32_t id, double value);
int OBrecordSetPointer(void* record, int32_t id, const void* value);
