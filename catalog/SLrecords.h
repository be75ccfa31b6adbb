// Record functions of the selection tree: ordering, chains and links, merging of freshly read records
// into the known ones, and the file fields of records.
//
// Ownership follows the object records' links: a linked parent holds its children (a patient its
// studies, a study its series, a series its images), an image its import information. A chain that a
// function hands back holds one reference per record unless it says the parent holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "OB.h"

// ---- display order (filled by the display settings) ----
// Series order: 0 date and time (default, "CHRONO"), 1 the reverse ("INVERSE CHRONO"), 2 series
// number ("NUMBER"), 3 the reverse ("INVERSE NUMBER").
void SLsetSeriesOrder(int order);
int SLseriesOrder();
// Studies go oldest first when the study order is "CHRONO", newest first otherwise.
void SLsetStudyOrderChrono(bool chrono);
bool SLstudyOrderChrono();

// ---- ordering ----
// The tree's comparator: negative, zero or positive. Record kinds are ranked first (patient, study,
// series, image, key image note, text, other object, anything else), fields compared only within one
// kind, so that it is a strict weak order over any mix of records.
int SLcompareRecords(const void* left, const void* right);
// Two texts of integers separated by points (UIDs), component by component as numbers: -1, 0 or 1.
// When one text ends first, the last components read decide.
int SLcompareDottedNumbers(const char* left, const char* right);
// Two studies: their patients first, then newest first by date and time.
int SLcomparePatientsThenStudies(const void* leftStudy, const void* rightStudy);
// Sorts a chain of next/previous links in place with a comparator; answers the new head, or null
// with *failed set when the array cannot be allocated (the chain is left as it was).
OBheader* SLsortChain(OBheader* head, int (*compare)(const void*, const void*), bool* failed = nullptr);

// ---- chains and links ----
// Appends after the hint, else after the last record, else as head; answers the new last record.
void* SLchainAppend(void** head, void* record, void* tailHint);
// Links the non-null entries in order into a chain.
void SLchainFromArray(void** head, void* const* array, int count);
// Releases every record of a chain and clears the head.
void SLchainFree(void** head);
void* SLchainFindSameKey(void* head, const void* record);
bool SLchainContainsKey(void* head, const void* record);
// The address of the record's chain head for a child type, or null.
void** SLchildListHead(void* record, int childType);
// Links child to parent with the link of their pair; -1 (nothing linked) for a pair the tree does
// not join. A text with its keyword block: the block takes the text's key.
int SLlinkRecords(void* parent, void* child);
bool SLisTreeLinkPair(int32_t parentType, int32_t childType);
void SLlinkImageInfo(void* image);
void SLlinkSeriesInfo(void* series);
void SLlinkStudyPatient(void* study);
void SLlinkTextStudy(void* text);
void SLlinkSeriesStudy(void* series);
void SLlinkImageSeries(void* image);
// One more reference to a series, its study and patient / an image and the chain above it.
void SLrefChain(void* series);
void SLrefImageChain(void* image);
// Releases the image, its series, study and patient, in this order.
void SLreleaseImageChain(void* image);
// The image when its series has a study with a patient; otherwise everything decoded is released
// and null answered.
void* SLdropIncompleteImage(void* image);
// The patient of a decoded image, with the study, series and image as the heads of its chains.
void* SLbindDecodedImage(void* image);
// Takes the children of one link (object link type) out of a parent: each keeps the reference the
// parent held, now the caller's; their chain links and pointers to the parent are cleared.
std::vector<OBheader*> SLcutChildren(OBheader* parent, int linkType);
// Releases a decoded family from its topmost record (patient, else study, series or the image).
void SLfreeDecodedFamily(void* record);

// ---- merging ----
// Each answers the record kept for the key (the given one or the one already known, with one
// reference for the caller); a record that cannot be interned is released and null answered. The
// given record must not sit in a chain.
void* SLinternImage(void* image);
void* SLinternText(void* text);
void* SLinternOtherObject(void* record);
void* SLinternInterpretation(void* record);
void* SLinternResults(void* record);
void* SLinternKeyImageNote(void* record);
void* SLinternSeries(void* series);
void* SLinternStudy(void* study);
void* SLinternPatient(void* patient);
// Interns the first study's patient once, then every study of the chain under it; answers the new
// chain (held by the patient), null when an intern fails.
void* SLinternStudyChain(void* firstStudy);

// ---- fields and files ----
// The file of an image (or of a key image note's import information): empty when none. Cut to size - 1.
char* SLimageFilePath(const void* record, char* buffer, size_t size);
char* SLobjectFileText(const void* record, char* buffer, size_t size);
char* SLtextFilePath(const void* text, char* buffer, size_t size);
// Sets the file of the record's import information (made when missing): 0, -4 without memory,
// -1 for a bad record. The forms with a folder join the folder and the name (at most 259 characters,
// else -1).
int SLsetImageFilePath(void* image, const char* path);
int SLsetImageFilePath(void* image, const char* folder, const char* name);
int SLsetTextFilePath(void* text, const char* path);
int SLsetTextFilePath(void* text, const char* folder, const char* name);
// New UIDs for an image, its series and study where empty; -1 when the series or study is missing.
int SLensureUIDs(void* image);
// "DD-MON-YYYY" to "YYYYMMDD" (out: at least 9 bytes); empty when the date does not parse.
void SLdateToSortKey(const char* date, char* out);
// Through the record's connection: -15 when no connection has its id, else 0.
int SLreloadThroughConnection(void* record);
int SLconnectionCall31(void* record);
bool SLtruthOf(int value, int ignored);

// The name of a record kind for messages, "" for none.
const char* SLrecordKindName(int32_t type);
