// The object decoder: one DICOM file (or an open stream holding one) into linked object records.
//
// Image storage classes become an image with its import information, series, study and patient (plus
// LUT, modality LUT, VOI LUT, overlay and series-localizer records as the dataset asks); the private
// interpretation class becomes a text with its interpretation, results, study, patient and keyword
// block; the private data-list class a data list with its study and patient. Everything else, a
// DICOMDIR included, is refused with -1.
//
//   DCODconfig* cfg; DCODnewConfig(&cfg, 14, "/data/CT1.dcm", 0);
//   DCODheader* hdr; DCODnewHeader(&hdr, 0);
//   void* top = nullptr;
//   if (DCODdecodeFile(cfg, hdr, &top) == 0) { ... top is the image (or text, data list) ... }
//   DCcontext* header = DCODdetachConfigDataset(cfg);   // keep the dataset, or leave it to the config
//   DCODdeleteConfig(&cfg); DCODdeleteHeader(&hdr);
//
// Results are 0 for success and -1 (or a failing step's code) otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

struct BAstream;
struct DCcontext;
struct DCrecord;

// ---- header record (keys 1 to 10; nothing reads it) ----
struct DCODheader {
  char* text1;       // key 1, owned copy
  char texts[4][65];   // keys 2 to 5
  int32_t integer;     // key 6, default 1
  char more[4][65];    // keys 7 to 10
};
// (place, key, value, ..., 0). 0, or -1 when a key is unknown; out of memory: *place null and 0.
int DCODnewHeader(DCODheader** place, ...);
int DCODdeleteHeader(DCODheader** place);

// ---- configuration record ----
enum : int {
  DCOD_CFG_SOP_DICTIONARY = 11,  // text
  DCOD_CFG_PATH = 14,            // text: the file to decode when no stream is given
  DCOD_CFG_FILE = 19,            // FILE*: wrapped in a file stream (not closed by the decoder)
  DCOD_CFG_NETFILE = 26,         // netFile*: wrapped by netStreamCreate
  DCOD_CFG_FLAG = 27,            // word, kept
  DCOD_CFG_STREAM = 28,          // BAstream*: decoded as it stands
  DCOD_CFG_PRIVATE_DICTIONARY = 29,  // integer: private dictionary kind of stream reads
};
struct DCODconfig {
  char* texts[8];        // keys 11 to 18
  int32_t key20;
  int32_t keys21to24[4];
  void* key25;           // kept, not owned
  int32_t key27;
  int32_t privateDictionary;  // key 29
  int32_t streamFlag;    // 1 when a stream was given
  BAstream* stream;      // the stream to decode (one reference held when the config made it)
  int32_t ownsStream;
  DCcontext* dataset;    // the context of the last decode, owned until detached
};
// (place, key, value, ..., 0). 0, or -1 for an unknown key or no memory (*place null then).
int DCODnewConfig(DCODconfig** place, ...);
// Frees the texts and a dataset still held; does not close a stream the caller gave. 0.
int DCODdeleteConfig(DCODconfig** place);
DCcontext* DCODconfigDataset(DCODconfig* config);
// Forgets the dataset without freeing it; answers it (the caller owns it then).
DCcontext* DCODdetachConfigDataset(DCODconfig* config);

// Reads a dataset from the stream (or the configuration's stream, or its path) into a new context
// kept by the configuration, also when the read failed. 0 when the read succeeded, else -1.
int DCODdecodeFileWithDCdata(DCODconfig* config, BAstream* stream);
// Decodes the configuration's file into records. *top null: every record is made; an image, text or
// data-list record: its chain is completed. On failure the records made by the call are freed.
int DCODdecodeFile(DCODconfig* config, DCODheader* header, void** top);
// The same over the dataset the configuration holds from an earlier read, without reading again: the
// records of one read can be made more than once (each call makes or completes its own family).
int DCODdecodeDataset(DCODconfig* config, void** top);

// ---- report bytes of the private interpretation objects ----
// Writes the first (4009,104F) bytes of (4009,1050) read from `in` to `sink`; both streams are put
// back at their start. 0, or -1 (short value, length 0, unreadable dataset, failed write).
int DCODdecodeReport(BAstream* in, BAstream* sink);
// The same for the report of a record, with the raw-copy fallback of database (0) and WSRV (7)
// connections when `in` is not a dataset.
int DCODdecodeObjectReport(const void* record, BAstream* in, BAstream* sink);

// ---- copy primitives: one attribute of the dataset into one field of a record ----
// Raw setters: 0 set, 6 the setter failed, 10 a record type without a setter here, -1 null record.
int DCODsetField(void* record, int32_t id, const void* value);  // text, pointer
int DCODsetIntField(void* record, int32_t id, int32_t value);
int DCODsetDoubleField(void* record, int32_t id, double value);
// `deep` 0 looks at the dataset's top level only, 1 anywhere in it (depth first).
int DCODcopyString(DCrecord* dataset, uint32_t tag, void* record, int32_t id, int deep = 0, int max = 0);
int DCODcopyDate(DCrecord* dataset, uint32_t tag, void* record, int32_t id, int deep = 0);
int DCODcopyTime(DCrecord* dataset, uint32_t tag, void* record, int32_t id, int deep = 0);
int DCODcopyInt(DCrecord* dataset, uint32_t tag, void* record, int32_t id, int32_t def, int deep = 0);
int DCODcopyIntAt(DCrecord* dataset, uint32_t tag, int n, void* record, int32_t id, int32_t def, int deep = 0);
int DCODcopyCount(DCrecord* dataset, uint32_t tag, void* record, int32_t id, int deep = 0);
int DCODcopyDouble(DCrecord* dataset, uint32_t tag, void* record, int32_t id, double def, int deep = 0);
int DCODcopyDoubleAt(DCrecord* dataset, uint32_t tag, int n, void* record, int32_t id, double def, int deep = 0);
// DA text (YYYYMMDD, or YYYY.MM.DD) to the records' date text (12 bytes at least); 0 or -1.
int DCODdateToRecord(const char* text, char* out);

// ---- attribute rows: the copy primitives as tables ----
enum class DCODcopy : uint8_t { Text, Date, Time, Int, Double, Count };
enum : uint8_t {
  DCOD_DEEP = 1,  // the attribute is looked for anywhere in the dataset, not only at its top level
  DCOD_KEEP = 2,  // an absent number keeps the field's own value (float fields)
};
// One attribute into one field: DCODcopyString, Date, Time, IntAt, DoubleAt or Count of the row.
struct DCODattribute {
  uint32_t tag;
  int32_t field;
  DCODcopy kind;
  double def = 0;     // numbers: the value set when the attribute or its value `at` is absent
  uint8_t at = 0;     // numbers: the index of the value copied
  uint8_t flags = 0;  // DCOD_DEEP, DCOD_KEEP
};
// Copies the rows in order into the record; the OR of their results (0 when every copy succeeded).
int DCODcopyAttributes(DCrecord* dataset, void* record, const DCODattribute* rows, size_t count);
template <size_t N>
int DCODcopyAttributes(DCrecord* dataset, void* record, const DCODattribute (&rows)[N]) {
  return DCODcopyAttributes(dataset, record, rows, N);
}
// The mapping's tables, by the record they fill: "image", "imageRest" (after Bits Stored and High Bit),
// "importInfo", "series", "equipment", "study", "studyKey", "patient", "patientKey", "MR", "CT",
// "radiopharmaceutical" (the first item of its sequence), "text", "textKey", "interpretation",
// "interpretationKey", "resultsKey", "datalist" (copied by the data-list setter, an empty value
// included). The "*Key" tables and "importInfo" decide the result of their decoder; the others
// are best effort.
struct DCODattributeTable {
  const char* name;
  const DCODattribute* rows;
  size_t count;
};
const DCODattributeTable* DCODattributeTables(size_t* count);

// ---- the attribute mapping (run by DCODdecodeFile once the family exists) ----
struct _imageOB;
struct _seriesOB;
struct _studyOB;
struct _patientOB;
struct _textOB;
struct _datalistOB;
int DCODdecodeImage(DCrecord* dataset, _imageOB* image);
int DCODdecodeImageAttributes(DCrecord* dataset, _imageOB* image);
int DCODfixSamplesPerPixel(_imageOB* image);
int DCODdecodeVoiLut(DCrecord* dataset, _imageOB* image);
int DCODdecodeModalityLut(DCrecord* dataset, _imageOB* image);
int DCODdecodePalette(DCrecord* dataset, _imageOB* image);
int DCODdecodeOverlays(DCrecord* dataset, _imageOB* image);
int DCODdecodeImportInfo(DCrecord* dataset, _imageOB* image);
int DCODdecodeSeries(DCrecord* dataset, _seriesOB* series);
int DCODdecodeLocalizers(DCrecord* dataset, _seriesOB* series);
int DCODdecodeEquipment(DCrecord* dataset, _seriesOB* series);
int DCODdecodeStudy(DCrecord* dataset, _studyOB* study);
int DCODdecodePatient(DCrecord* dataset, _patientOB* patient);
int DCODdecodeMR(DCrecord* dataset, _imageOB* image);
int DCODdecodeCT(DCrecord* dataset, _imageOB* image);
int DCODdecodeRadiopharmaceutical(DCrecord* dataset, _imageOB* image);
int DCODdecodeNM(DCrecord* dataset, _imageOB* image);
int DCODdecodePT(DCrecord* dataset, _imageOB* image);
int DCODdecodeInterpretationObject(DCrecord* dataset, _textOB* text);
int DCODdecodeDatalist(DCrecord* dataset, _datalistOB* list);
// The codes written into series field 0x14802: NM image type from the third Image Type value, PET
// series type from Counts Source and Series Type; 0 when none applies.
int DCODnmImageTypeCode(const char* thirdImageTypeValue);
int DCODpetSeriesTypeCode(const char* countsSource, const char* seriesType1, const char* seriesType2);
