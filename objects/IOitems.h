// Information items: numeric ids (the "IoN" names of the overlay tokens) that read one field of one
// record of a bundle of the records around an image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "OBrecords.h"

// The records of a bundle.
enum IOslot : int32_t {
  IO_IMAGE, IO_SERIES, IO_STUDY, IO_PATIENT, IO_IMPORT_INFO, IO_EQUIPMENT, IO_FRAME_OF_REF,
  IO_ACQ_PROTOCOL, IO_MODALITY_LUT, IO_VOI_LUT, IO_IMAGE_MR, IO_IMAGE_CT, IO_IMAGE_CR, IO_IMAGE_NM,
  IO_TEXT, IO_INTERPRETATION, IO_RESULTS, IO_DATALIST, IO_KEY_IMAGE_NOTE, IO_OTHER_OBJECT,
  IO_SLOT_COUNT,
  IO_DATASET = -1,  // items the viewer reads from the image's DICOM dataset, not from a record
};

struct IOobject {
  OBheader* record[IO_SLOT_COUNT];
};

// Value kinds of IOvalue.
enum : int32_t { IO_VALUE_DATE = 0, IO_VALUE_TEXT = 1, IO_VALUE_FLOAT = 2, IO_VALUE_INT = 3 };

struct IOvalue {
  int32_t kind;
  char* text;      // kinds 0 and 1, allocated (IOvalueFree)
  float f;         // kind 2
  int32_t i;       // kind 3
};

// Description of one item.
struct IoNstruct {
  const char* name;   // "IoNfamilyName", ...
  int32_t id;         // item id, from 1
  int32_t slot;       // IOslot, or IO_DATASET
  int32_t recordType; // type tag of the record kind read
  int32_t fieldId;    // field of that record (0 for dataset items)
  int32_t valueKind;  // kind of the IOvalue answered
};

// The item table; its order gives the ids.
const IoNstruct* IOitems(size_t* count);
const IoNstruct* IOitemOfId(int32_t id);
// The item id of a whole name (case-sensitive), -1 when unknown.
int32_t IOgetIoNidFromName(const char* name);

// Fills the bundle from any record: the record and those linked above and beside it (an image gives
// its series, study, patient, import information, LUTs, modality sub-records and the series'
// sub-records). 0, or -10200 for a null or unknown record.
int IOinitObject(IOobject* bundle, const void* record);
// The value of an item: 0, or OB_ERR_UNKNOWN_FIELD for an unknown id or a dataset item,
// OB_ERR_MISSING when the bundle lacks its record. Lists come back as one text, values joined by "\".
// The value is overwritten: free a previous one first.
int IOobjectVaGet(const IOobject* bundle, int32_t id, IOvalue* value);
void IOvalueInit(IOvalue* value);
void IOvalueFree(IOvalue* value);
