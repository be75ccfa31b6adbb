// ISO 2022 Japanese texts: escape-aware searching and splitting, decoding to the local code page
// (Shift-JIS on code page 932) and back, and the Specific Character Set they need.
//
// Every scan is bounded by the text's length: a truncated escape sequence or an odd byte left in
// two-byte mode ends it.
#pragma once

#include <cstddef>

struct DCcontext;

constexpr int DC_CODEPAGE_SHIFT_JIS = 932;

// Bits of a character-set mask.
constexpr int DC_CHARSET_JIS_X0201 = 1;  // "ISO 2022 IR 13"
constexpr int DC_CHARSET_JIS_X0208 = 2;  // "ISO 2022 IR 87"

// The process's code page (from the locale's codeset, computed once).
int DClocalCodePage();

// First c that is a single-byte character, or null when there is none.
const char* DCstrchrIso2022(const char* text, int c);
const char* DCstrchrIso2022(const char* text, int c, int codePage);
// The same over a text of n bytes: the position, or text + n when there is none.
const char* DCstrchrIso2022(const char* text, size_t n, int c, int codePage);

// Cuts the next backslash-separated part off *cursor (a backslash inside a two-byte character does
// not split) into a new text; *cursor becomes null after the last part. 4 when *cursor is null,
// 8 when out of memory, else 1.
int DCsplitValueIso2022(const char** cursor, char** out);

// Copies source into target (which holds strlen(source) + 1 bytes) without its escape sequences,
// two-byte characters as Shift-JIS on code page 932, else "??". Returns 0.
int DCdecodeIso2022(const char* source, char* target, int codePage);

// Bytes (terminator included) that DCencodeIso2022 writes for the source.
size_t DCencodeIso2022Size(const char* source, int codePage);
// The reverse of the decoder for a local Shift-JIS text: two-byte runs become ESC $ B and JIS X 0208,
// a single-byte character after such a run is preceded by ESC ( J, and a text that ends in a
// two-byte run gets ESC ( J at its end. Writes at most targetSize bytes: 0 on success, -1 (and an
// empty target when targetSize > 0) when the result does not fit.
int DCencodeIso2022(const char* source, char* target, size_t targetSize, int codePage);
// The encoding into a new text (malloc); null for a null source or when memory runs out.
char* DCencodeIso2022Alloc(const char* source, int codePage);

// The sets a text uses: escapes of mode 2 and 3 set bits 0 and 1; on code page 932 a byte of 128 or
// more outside an escape sequence sets bit 0.
int DCcharacterSetMask(const char* text);
int DCcharacterSetMask(const char* text, int codePage);

// Writes (0008,0005) for a mask, replacing an existing one: on code page 932 the first value is
// "ISO 2022 IR 13" for bit 0 (which is then taken), else the empty text; on other code pages an
// empty value; then "ISO 2022 IR 13" and "ISO 2022 IR 87" for the bits still set. Nothing for mask 0.
// 8 when an element or value cannot be created, 10 for a null context, else 1.
int DCsetSpecificCharacterSet(DCcontext* context, int mask);
int DCsetSpecificCharacterSet(DCcontext* context, int mask, int codePage);
