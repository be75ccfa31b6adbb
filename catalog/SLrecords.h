// Record functions of the selection tree: ordering, chains and links, merging of freshly read records
// into the known ones, and the file fields of records.
//
// Ownership follows the object records' links: a linked parent holds its children (a patient its
// studies, a study its series, a series its images), an image its import information. A chain that a
// function hands back holds one reference per record unless it says the parent holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "OB.h"

// A record kind's structure and its header: every kind begins with its OBheader, so either names the
// same record. For the callers that know a record's kind from its type tag; anything that is no record
// structure (a void* above all) is refused.
template <class R>
concept SLrecordKind = std::is_same_v<R, OBheader> || std::is_same_v<decltype(R::header), OBheader>;
template <SLrecordKind R>
OBheader* SLheader(R* record) { return reinterpret_cast<OBheader*>(record); }
template <SLrecordKind R>
const OBheader* SLheader(const R* record) { return reinterpret_cast<const OBheader*>(record); }
template <SLrecordKind R>
R* SLrecordAs(OBheader* header) { return reinterpret_cast<R*>(header); }
template <SLrecordKind R>
const R* SLrecordAs(const OBheader* header) { return reinterpret_cast<const R*>(header); }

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
int SLcompareRecords(const OBheader* left, const OBheader* right);
// Two texts of integers separated by points (UIDs), component by component as numbers: -1, 0 or 1.
// When one text ends first, the last components read decide.
int SLcompareDottedNumbers(const char* left, const char* right);
// Two studies: their patients first, then newest first by date and time.
int SLcomparePatientsThenStudies(const OBheader* leftStudy, const OBheader* rightStudy);
// Sorts a chain of next/previous links in place with a comparator; answers the new head, or null
// with *failed set when the array cannot be allocated (the chain is left as it was).
OBheader* SLsortChain(OBheader* head, int (*compare)(const OBheader*, const OBheader*), bool* failed = nullptr);

// ---- chains and links ----
// Appends after the hint, else after the last record, else as head; answers the new last record.
OBheader* SLchainAppend(OBheader** head, OBheader* record, OBheader* tailHint);
// Links the non-null entries in order into a chain.
void SLchainFromArray(OBheader** head, OBheader* const* array, int count);
// Releases every record of a chain and clears the head.
void SLchainFree(OBheader** head);
OBheader* SLchainFindSameKey(OBheader* head, const OBheader* record);
bool SLchainContainsKey(OBheader* head, const OBheader* record);
// The address of the record's chain head for a child type, or null.
OBheader** SLchildListHead(OBheader* record, int childType);
// Links child to parent with the link of their pair; -1 (nothing linked) for a pair the tree does
// not join. A text with its keyword block: the block takes the text's key.
int SLlinkRecords(OBheader* parent, OBheader* child);
bool SLisTreeLinkPair(int32_t parentType, int32_t childType);
void SLlinkImageInfo(_imageOB* image);
void SLlinkSeriesInfo(_seriesOB* series);
void SLlinkStudyPatient(_studyOB* study);
void SLlinkTextStudy(_textOB* text);
void SLlinkSeriesStudy(_seriesOB* series);
void SLlinkImageSeries(_imageOB* image);
// One more reference to a series, its study and patient / an image and the chain above it.
void SLrefChain(_seriesOB* series);
void SLrefImageChain(_imageOB* image);
// Releases the image, its series, study and patient, in this order.
void SLreleaseImageChain(_imageOB* image);
// The image when its series has a study with a patient; otherwise everything decoded is released
// and null answered.
_imageOB* SLdropIncompleteImage(_imageOB* image);
// The patient of a decoded image, with the study, series and image as the heads of its chains.
_patientOB* SLbindDecodedImage(_imageOB* image);
// Takes the children of one link (object link type) out of a parent: each keeps the reference the
// parent held, now the caller's; their chain links and pointers to the parent are cleared.
std::vector<OBheader*> SLcutChildren(OBheader* parent, int linkType);
// Releases a decoded family from its topmost record (patient, else study, series or the image).
void SLfreeDecodedFamily(OBheader* record);

// ---- merging ----
// Each answers the record kept for the key (the given one or the one already known, with one
// reference for the caller); a record that cannot be interned is released and null answered. The
// given record must not sit in a chain.
_imageOB* SLinternImage(_imageOB* image);
_textOB* SLinternText(_textOB* text);
_otherObjectOB* SLinternOtherObject(_otherObjectOB* record);
_interpretationOB* SLinternInterpretation(_interpretationOB* record);
_resultsOB* SLinternResults(_resultsOB* record);
_keyImageNoteOB* SLinternKeyImageNote(_keyImageNoteOB* record);
_seriesOB* SLinternSeries(_seriesOB* series);
_studyOB* SLinternStudy(_studyOB* study);
_patientOB* SLinternPatient(_patientOB* patient);
// Interns the first study's patient once, then every study of the chain under it; answers the new
// chain (held by the patient), null when an intern fails.
_studyOB* SLinternStudyChain(_studyOB* firstStudy);

// ---- fields and files ----
// The file of an image (or of a key image note's import information): empty when none. Cut to size - 1.
char* SLimageFilePath(const OBheader* record, char* buffer, size_t size);
char* SLobjectFileText(const OBheader* record, char* buffer, size_t size);
char* SLtextFilePath(const OBheader* text, char* buffer, size_t size);
// Sets the file of the record's import information (made when missing): 0, -4 without memory,
// -1 for a bad record. The forms with a folder join the folder and the name (at most 259 characters,
// else -1).
int SLsetImageFilePath(OBheader* image, const char* path);
int SLsetImageFilePath(OBheader* image, const char* folder, const char* name);
int SLsetTextFilePath(OBheader* text, const char* path);
int SLsetTextFilePath(OBheader* text, const char* folder, const char* name);
// New UIDs for an image, its series and study where empty; -1 when the series or study is missing.
int SLensureUIDs(_imageOB* image);
// "DD-MON-YYYY" to "YYYYMMDD" (out: at least 9 bytes); empty when the date does not parse.
void SLdateToSortKey(const char* date, char* out);
// Through the record's connection: -15 when no connection has its id, else 0.
int SLreloadThroughConnection(OBheader* record);
int SLconnectionCall31(OBheader* record);
bool SLtruthOf(int value, int ignored);

// The name of a record kind for messages, "" for none.
const char* SLrecordKindName(int32_t type);
