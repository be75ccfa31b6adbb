// Anonymisation of DICOM files in place: the values of the listed elements are overwritten with
// asterisks of the same length (person names keep their '^' separators), or, for the Patient ID, with
// a pseudonym derived from its SHA-1 digest. Every value is rewritten at its own offset with its own
// length, so the file keeps its size and layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct BAstream;

// The pseudonym could not be computed (the digest failed); nothing was written.
constexpr int DC_HASH_ERROR = 36;
// A listed value could not be reached to be masked (a deflated dataset, or data after the Pixel Data
// that does not parse and may hold a listed tag); nothing was written.
constexpr int DC_UNMASKABLE = 37;

// Tags read from the data file at most, and the built-in list.
constexpr int DC_ANONYM_MAX_TAGS = 200;
constexpr int DC_ANONYM_BUILTIN_COUNT = 17;
extern const uint32_t DCanonymBuiltinTags[DC_ANONYM_BUILTIN_COUNT];

// Anonymises the file: the tags of "tagsAnonym.cfg" (with (0010,0010) added), or the built-in list
// when the file is absent or gives no tag; with `pseudonymise` the Patient ID is replaced by its
// pseudonym. 1 on success (also when nothing was left to change); 9 for a null path; 12 when the file
// cannot be opened for update; 36 or 37 as above; otherwise the reader's or the write's status.
int DCanonymiseFile(const char* path, int pseudonymise);
// The same on a stream opened for update, with a 0-terminated tag list; 9 for null arguments.
int DCanonymiseStream(BAstream* stream, const uint32_t* tags, int pseudonymise = 0);
// Reads "tagsAnonym.cfg" into tags (at most `maximum`): the number read, 0 when the file is absent
// or cannot be opened.
int DCreadAnonymTags(uint32_t* tags, int maximum);
// The same from a given file.
int DCreadAnonymTagsFrom(const char* path, uint32_t* tags, int maximum);
// The tag list DCanonymiseFile works with, 0-terminated (room for DC_ANONYM_MAX_TAGS + 3 entries).
int DCbuildAnonymTags(uint32_t* tags, int pseudonymise);
// Replaces the text's characters in place by its pseudonym (SHA-1 digest bytes mapped to 0-9, A-Z,
// a-z, repeated after the twentieth). 1; 10 for a null text; 36 (text unchanged) when the digest fails.
int DCpseudonym(char* text);
// The pseudonym of n bytes into out (n bytes, no terminator); false when the digest fails.
bool DCpseudonymBytes(const char* text, size_t n, char* out);
// What the anonymisation writes in place of a value of the element `tag` (its VR from the dictionary)
// that is shown elsewhere, such as in a report: with the 0-terminated tag list of DCbuildAnonymTags,
// the value is left when the list does not hold the tag or the VR is no text; the Patient ID with
// `pseudonymise` becomes its pseudonym, unless `idIsPseudonym` says it is one already; any other value
// is masked as in a file. False (value unchanged) when the pseudonym cannot be computed.
bool DCanonymiseText(std::string& value, uint32_t tag, const uint32_t* tags, int pseudonymise,
                     bool idIsPseudonym = false);
// Whether a Patient's Name is masked already (asterisks and '^' only, one asterisk at least): its
// Patient ID is then a pseudonym already and is not hashed again.
bool DCisMaskedName(const char* name);
