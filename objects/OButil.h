// Record dates and times, patient names, image types and small record tests.
#pragma once

#include <cstdint>

// The records' date text: day, three-letter capital month and year joined by hyphens, the year with
// two digits for 1950 to 2049 ("31-DEC-99"), with four otherwise ("01-JAN-2051"). `out` takes at
// least 12 bytes. 0, or -10200 for a day outside 1-31, a month outside 1-12 or a year outside 0-9999.
int OBdateFormat(int day, int month, int year, char* out);
// The reverse, taking a two- or four-digit year (two-digit years of 50 and above are 19xx, below 50
// 20xx); the month name is read without regard to case. 0, or -10200 for a text that is not a record
// date (outputs untouched).
int OBdateParse(const char* text, int* day, int* month, int* year);
// Hours and minutes with optional seconds ("hh:mm" or "hh:mm:ss", a fraction after the seconds is
// ignored). 0, or -10200 (outputs untouched). A null seconds output is allowed.
int OBtimeParse(const char* text, int* hours, int* minutes, int* seconds);
// Year, then month, then day of two record dates: negative, zero or positive. A text that is not a
// date sorts before every date.
int DBdateCompare(const char* left, const char* right);

// Splits a full name into the patient's name fields by a format of the tokens %FAM, %FIR, %MID, %PRE,
// %SUF (and %MAI, the maiden name) and the separators between them, such as "%FAM^%FIR^%MID^%PRE^%SUF".
// A name of several "="-separated groups (single-byte, ideographic, phonetic; "=" inside ISO 2022
// escape sequences and two-byte runs does not count) is split group by group and each field keeps its
// groups joined by "=". Missing components are empty. 0, or -10200 for a bad record or format.
int OBpatientFullNameSet(void* patient, const char* fullName, const char* format);
// Builds the full name from the fields by the format, group by group; *out is allocated (free()).
int OBpatientFullNameGet(const void* patient, char** out, const char* format);

// Image-type codes: 0 none, 1 ORIGINAL, 2 DERIVED, 3 PRIMARY, 4 SECONDARY, 5 AXIAL, 6 LOCALIZER,
// 7 OTHER, 8 MPR, 9 PROJECTION IMAGE, 10 REFORMATTED, 11 SUBTRACTION, 12 MIP, 13 EMISSION,
// 14 TRANSMISSION, 15 REPROJECTION, 16 SCREEN SAVE, 17 CSA RESAMPLED, 18 NONE,
// 20 STATIC, 21 DYNAMIC, 22 GATED, 23 WHOLE BODY, 24 TOMO, 25 GATED TOMO, 26 RECON TOMO,
// 27 RECON GATED TOMO, 99 any other text.
int OBimageTypeCode(const char* text);
// Stores up to 8 image-type texts as the image's codes; 0 or -10200.
int OBimageSetImageType(void* image, const char* const* values, int count);
// The codes of the first four values (0 for missing ones); null outputs are skipped. 0 or -10200.
int OBimageGetImageTypePixel(const void* image, int* v1, int* v2, int* v3, int* v4);
// 1 when the image is tagged, else 0 (also for a null or non-image record).
int OBimageIsTagged(const void* image);
// Whether a text record is a structured report / a sound (0 for null or other records).
int OBtextIsSR(const void* text);
int OBtextIsSound(const void* text);
