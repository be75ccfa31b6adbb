// Small routines shared by the DC library and its users: SOP class file-id prefixes, photometric
// codes, transfer-syntax tests, byte swapping and stream sizes.
#pragma once

#include <cstdint>

struct BAstream;

// Two-letter file-id prefix of a SOP class ("CT", "MR", ...); the empty text for other classes.
const char* DCsopClassPrefix(const char* sopClassUid);
// 1 MONOCHROME1, 2 MONOCHROME2, 3 PALETTE COLOR, 4 RGB, 5 HSV, 6 ARGB, 7 CMYK, 8 YBR_FULL,
// 9 YBR_FULL_422, 10 YBR_PARTIAL_422; 0 for anything else and null.
int DCphotometricCode(const char* text);

int DCbyteOrderOfSyntax(const char* uid);     // 4321 for explicit big endian, else 1234
int DCisExplicitVrSyntax(const char* uid);    // 0 for implicit little endian, else 1
int DCisEncapsulatedSyntax(const char* uid);  // 0 for the three native syntaxes and null
int DCisLossySyntax(const char* uid);         // encapsulated, neither lossless nor RLE

// In-place byte swapping.
void DCswap32(void* word);
void DCswap64(void* number);
void DCswapPairs(void* buffer, int64_t length);  // an odd last byte stays
void DCswapQuads(void* buffer, int64_t length);  // whole 4-byte words only

// Removes trailing spaces in place; returns the text.
char* DCtrimRight(char* text);
// Size of a stream (its position is kept); 0 when a seek fails or for a null stream.
int64_t DCstreamSize(BAstream* stream);
// Frees the text when the flag is set and clears both.
void DCfreeFlaggedText(int32_t* flag, char** text);

// Double to 32-bit integer by truncation, saturating out-of-range values (NaN gives 0).
int32_t DCdoubleToInt32(double value);
