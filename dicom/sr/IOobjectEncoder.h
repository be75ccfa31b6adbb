// The encoder of object records into dataset attributes: one record's own attributes, then those of
// the records it hangs under, up to the patient. Results are 0 or -1; results of several attributes
// are combined by bitwise OR, so any failure gives -1 while the others are still written.
#pragma once

#include <cstddef>
#include <cstdint>

struct DCcontext;

// Writes the record and its parents into the context. The character-set mask, when given, receives
// the sets of the texts written for patients, studies, series and reports (OR). 0 when every
// attribute was written; -1 for a null record or context, a record kind not handled, or any failed
// attribute.
int IOwriteObjectToDataset(void* record, DCcontext* context, int* mask);
// The same as the decoder's entry: 0 or -1.
int DCODencodeObject(void* record, DCcontext* context, int* mask);

// DA text "YYYYMMDD" to the records' date text (16-byte output); 0, or -1 (output empty).
int IOdicomDateToRecord(const char* dicomDate, char* out);
// The records' date text (two- or four-digit year) to "YYYYMMDD" (16-byte output); 0, or -1.
int IOrecordDateToDicom(const char* recordDate, char* out);

// Value writers: a record field into the element with the tag at the context's top level. Replace
// empties the element first; append keeps its values. 0 or -1.
enum IOputMode : int { IO_REPLACE = 0, IO_APPEND = 1 };
int IOputText(const void* record, int32_t id, DCcontext* context, uint32_t tag, int mode, int* mask = nullptr);
int IOputInt(const void* record, int32_t id, DCcontext* context, uint32_t tag, int mode);
int IOputFloat(const void* record, int32_t id, DCcontext* context, uint32_t tag, int mode);
int IOputFloatArray(const void* record, int32_t id, int32_t count, DCcontext* context, uint32_t tag, int mode);
int IOputDate(const void* record, int32_t id, DCcontext* context, uint32_t tag, int mode);
int IOputTime(const void* record, int32_t id, DCcontext* context, uint32_t tag, int mode);
// Record fields into attributes as tables: each row one IOput* call.
enum class IOput : uint8_t { Text, Date, Time, Int, Float };
enum : uint8_t { IO_CHARSETS = 1 };  // a text row adds its character sets to the mask
struct IOattribute {
  uint32_t tag;
  int32_t field;
  IOput kind;
  int mode = IO_REPLACE;
  uint8_t flags = 0;
};
// Writes the rows in order; the OR of their results.
int IOputAttributes(const void* record, DCcontext* context, const IOattribute* rows, size_t count, int* mask);
template <size_t N>
int IOputAttributes(const void* record, DCcontext* context, const IOattribute (&rows)[N], int* mask = nullptr) {
  return IOputAttributes(record, context, rows, N, mask);
}
// The encoder's tables, by the record they read: "patient", "study", "studyIds", "seriesDates",
// "series", "seriesRest", "imageDates", "imageNumbers", "pixelShape", "pixelSize", "pixelBits",
// "sop" (image), "interpretation", "datalist", and those written only under a condition ("always"
// false): "pixelSpacing", "aspectRatio", "minMax", "orientation", "position" (image),
// "rescale" (modality LUT). Rows of one tag after the first append to its values.
struct IOattributeTable {
  const char* name;
  const IOattribute* rows;
  size_t count;
  bool always;
};
const IOattributeTable* IOattributeTables(size_t* count);
// A fixed text, replacing the element's values.
int IOputConstantText(DCcontext* context, uint32_t tag, const char* text);
// Whether an empty value of the tag is written (the type-2 attributes).
bool IOisType2Tag(uint32_t tag);
