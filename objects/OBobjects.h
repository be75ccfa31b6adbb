// Making, linking, counting and releasing object records; keys, connection ids and UIDs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "OBrecords.h"

// ---- allocation ----
// A new empty record of the type for the calling thread's current connection, reference count 1,
// without a key; null when out of memory or for an unknown type.
void* DBallocRecord(int32_t type);
_patientOB* DBallocPatient();
_studyOB* DBallocStudy();
_seriesOB* DBallocSeries();
_imageOB* DBallocImage();
_textOB* DBallocText();
_resultsOB* DBallocResults();
_interpretationOB* DBallocInterpretation();
_importInfoOB* DBallocImportInfo();

// The same with a fresh key: the database's when connected, else "NotSql", the creation time and a
// process-wide counter.
void* DBcreateRecord(int32_t type);
_imageOB* DBcreateImage();
_importInfoOB* DBcreateImportInfo();
_seriesOB* DBcreateSeries();
_studyOB* DBcreateStudy();
_patientOB* DBcreatePatient();
_textOB* DBcreateText();
_privateDataOB* DBcreatePrivateData();
_interpretationOB* DBcreateInterpretation();
_resultsOB* DBcreateResults();
_datalistOB* DBcreateDatalist();
_lutOB* DBcreateLut();
_modalityLutOB* DBcreateModalityLut();
_voiLutOB* DBcreateVoiLut();
_overlayOB* DBcreateOverlayMultiple();
_seriesLocalizerOB* DBcreateSeriesLocalizer();
_keyImageNoteOB* DBcreateKeyImageNote();
_referencedSopOB* DBcreateReferencedSop();
_otherObjectOB* DBcreateOtherObject();
_equipmentOB* DBcreateEquipment();

// ---- references and release ----
// One more reference; the new count, or OB_ERR_NULL (-10002) for a null record.
int DBaddRef(void* record);
// Drops one reference of any record (chosen by its type tag). At zero the record is taken out of the
// chains and links it sits in, the records it owns are released in turn (a patient its studies, a study
// its series, texts, results and lists, a series its images and sub-records, an image its sub-records,
// a text its interpretation, keyword block and import information, ...), and it is freed.
// 0, or OB_ERR_NULL for a null record, OB_ERR_BAD_TYPE for an unknown type or a record already freed
// (with memory checking on).
int OBobjectFree(void* record);
// The same for one kind: OB_ERR_BAD_TYPE (and nothing released) for a record of another kind.
int OBpatientFree(void* record);
int OBstudyFree(void* record);
int OBseriesFree(void* record);
int OBimageFree(void* record);
int OBtextFree(void* record);
int OBkeyImageNoteFree(void* record);
int OBotherObjectFree(void* record);
int OBpresentationStateFree(void* record);
int OBinterpretationFree(void* record);
int OBresultsFree(void* record);
int OBimportInfoFree(void* record);
int OBvoiLutFree(void* record);
int OBacqProtocolFree(void* record);
int OBframeOfRefFree(void* record);
int OBequipmentFree(void* record);
int OBdatalistFree(void* record);
int DBfreeText(void* record);
int DBfreePrivateData(void* record);
int DBfreeInterpretation(void* record);
int DBfreeResults(void* record);
int DBfreeStudy(void* record);
int DBfreePatient(void* record);
int DBfreeImportInfo(void* record);
int DBfreeLut(void* record);
int DBfreeSeriesLocalizer(void* record);
// Releases every record of a chain of next links (one reference each).
int DBfreeList(void* chain);
// The number of records of a chain of next links (0 for null).
int DBlistCount(const void* chain);

// ---- links ----
enum class OBlinkDown : uint8_t { None, Chain, Single };
enum class OBlinkOwner : uint8_t { None, Parent, Child };
struct OBlinkInfo {
  int32_t parentType, childType;  // (0, 0) for an unused index, (-1, -1) ends the table
  int32_t childUp;                // offset of the child's pointer to the parent
  int32_t parentDown;             // offset of the parent's chain head or pointer to the child; -1
  OBlinkDown down;
  OBlinkOwner owner;              // which side releases the other
};
// The link table; its index is the link type.
const OBlinkInfo* OBlinkTable(size_t* count);
// True when a record of type `type` may stand where the table says `tableType` (overlay records of
// multi-overlay images, type 70, stand for overlays, 50; image kinds for images).
bool OBlinkTypeMatches(int32_t tableType, int32_t type);
// The link type that joins the two types, or -1.
int OBlinkTypeOf(int32_t parentType, int32_t childType);
// Links child to parent: the child takes the parent's key as its foreign key and the parent pointer,
// and is appended to the parent's chain for its kind (or set as the parent's record of that kind).
// The owner side takes over the reference the other side's creator held. 0 on success;
// OB_ERR_BAD_TYPE for a null record or a bad link type, OB_ERR_LINK_PAIR for a pair the link type does
// not join, OB_ERR_LINK_CONNECTION for records of different connections, OB_ERR_LINK_CHAINED for a
// child already in the chain of another record.
int OBcreateLink(int linkType, void* parent, void* child);

// ---- keys and the registry of known records ----
// The object key text, newly allocated (free()), or null for a record without a key. A DICOMDIR
// record gives "DICOMDIR.<n>.<kind>.<natural key>" (n the negated 16-bit connection id; kind "PA",
// "ST", "SE", "IM", "RT", "IN", "KI", "TE"; the natural key the patient key of the key mode or the
// instance UID); other records "<system id>.<creation date>.<counter>".
char* DBobjectGetKey(const void* record);
// The record kept for the record's key in the process-wide registry: the record itself when its key
// is new, else the one already known with one reference added. Null for a record without a key.
// A freed record leaves the registry.
void* DBobjectIntern(void* record);
// Id texts (newly allocated, free()) of a record, a text, a presentation state; null when none.
char* DBgetObjectId(const void* record);
char* DBgetTextId(const void* record);
char* DBgetPresentationStateId(const void* record);
// Patient key mode of DICOMDIR patients (1 ID, 2 ID and family name, 3 ID, family and first name).
void DBsetPatientKeyMode(int mode);
int DBgetPatientKeyMode();
// Patient keys of individually opened files: with the flag the family name joins the ID.
void DBsetFileOpenPatientKeyMode(int flag);
int DBgetFileOpenPatientKeyMode();

// ---- connections ----
// Connection kinds: 0 database, 1 DICOM, 2 DICOMDIR, 3 file open, 4 and 5 devices, 6 VKT, 7 WSRV.
// Each kind owns a block of 16-bit ids counted down from its top (DICOMDIR 0xFBFF down to 0xF800).
int DBallocConnectionId(int kind, uint16_t* id);
// The kind of a connection id (only its low 16 bits count), -1 otherwise.
int DBconnectionKind(int32_t connectionId);
// Makes the id the calling thread's current connection; answers the previous one.
int16_t DBsetCurrentConnection(int32_t connectionId);
int16_t DBcurrentConnection();
// Starts the id blocks again (tests).
void DBresetConnectionIds();

// ---- UIDs ----
// A new DICOM UID (at most 64 characters) in a per-thread buffer, valid until the next call.
const char* DBcreateUID();
// The volume serial number that generated UIDs carry (708787 until set).
void DBsetUIDSerial(uint32_t serial);

// ---- remote-file connection reuse of the calling thread (OBopenStream) ----
void OBsetReuseConnection(int flag);
int OBgetReuseConnection();

// ---- import information ----
// Replaces the import information's file name by a copy of the path; 0, or an OB_ERR_* code.
int OBimportInfoSetFileName(void* importInfo, const char* path);

// ---- memory tracking of the allocator ----
// Reads "ZV_LEVEL_MEMORY_CHECK" (keep every live record and refuse frees of unknown ones),
// "ZV_LEVEL_MEMORY_ABORT" (abort on such a fault), "ZV_LEVEL_MEMORY_STATS" (count allocations per type
// and print them at exit) and "ZV_LEVEL_MEMORY_FREE" (fill freed records before releasing them); a
// variable counts when it holds a positive integer. Called at start-up; also on first allocation.
void OBmemoryReadEnvironment();
void OBmemorySetLevels(int check, int abortOnFault, int stats, int fillFreed);
void OBmemoryLevels(int* check, int* abortOnFault, int* stats, int* fillFreed);
// Records alive now (counted only while checking or statistics are on).
long OBmemoryLiveCount();
// Faults seen (unknown or repeated frees) while checking.
long OBmemoryFaultCount();
void OBmemoryPrintStats(FILE* out);
