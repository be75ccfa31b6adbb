// Vocabularies of the DC library: the tag dictionaries, the VR table, the transfer-syntax table,
// the UID dictionary and the site SOP class list ("sopclasses.ini").
#pragma once

#include <cstdint>

// One dictionary row. type = maximum multiplicity << 16 | VR code; rows are sorted by tag.
struct DCdictEntry {
  uint32_t tag;
  uint32_t type;
  const char* name;
};

inline int DCentryVr(const DCdictEntry* e) { return e ? static_cast<int>(e->type & 0xFFFF) : -1; }
inline int DCentryMaxVm(const DCdictEntry* e) { return e ? static_cast<int>(e->type >> 16) : 0; }

// Unbounded multiplicity ("n").
constexpr int DC_VM_UNBOUNDED = 65535;

// VR codes. 0..32 are the classic table; 33..39 are the VRs the standard added since, so that
// datasets holding them keep their encoding.
enum DCvrCodes : int {
  DC_VR_AE = 0, DC_VR_AS, DC_VR_AT, DC_VR_CS, DC_VR_DA, DC_VR_DS, DC_VR_FD, DC_VR_FL, DC_VR_IS,
  DC_VR_LO, DC_VR_LT, DC_VR_XX, DC_VR_OB, DC_VR_OW, DC_VR_OWOB, DC_VR_PN, DC_VR_SH, DC_VR_SL,
  DC_VR_SQ, DC_VR_SS, DC_VR_ST, DC_VR_TM, DC_VR_UI, DC_VR_UL, DC_VR_US, DC_VR_USSS, DC_VR_UN,
  DC_VR_DT, DC_VR_RET, DC_VR_FLAG, DC_VR_UT, DC_VR_QQ, DC_VR_OF,
  DC_VR_UC, DC_VR_UR, DC_VR_OD, DC_VR_OL, DC_VR_OV, DC_VR_SV, DC_VR_UV,
  DC_VR_COUNT
};

// The standard dictionary (generated) ends with the sentinel row (FFFF,FFFF) UN "Unknown Tag.".
extern const DCdictEntry DCstandardDictionary[];
extern const int DCstandardDictionaryCount;  // sentinel included
// The sentinel every failed lookup gives.
const DCdictEntry* DCunknownEntry();

// The private dictionaries of kinds 1 to 3 (null and count 0 for other kinds).
const DCdictEntry* DCprivateDictionary(int kind, int* count);

// Binary search of a row array; null when absent.
const DCdictEntry* DCsearchDictionary(const DCdictEntry* rows, int count, uint32_t tag);

// The standard dictionary's row of a tag, or null (the sentinel is not returned).
const DCdictEntry* DCdictionaryEntry(uint32_t tag);
// Name of a tag in the standard dictionary, "Unknown Tag." when absent.
const char* DCtagName(uint32_t tag);

// VR table.
const char* DCvrName(int code);      // "UN" for codes outside the table
int DCvrCode(const char* text);      // code of a two-letter text, -1 when unknown
int DCvrMaxSize(int code);           // bound of one value in bytes, -1 for none
// The code of the two VR characters at c, -1 unless they name a VR that files carry.
int DCvrFromChars(const unsigned char* c);
// Whether an explicit-VR element of that VR has the 2 reserved bytes and a 4-byte length.
bool DCvrHasLongLength(int vr);
// Whether values of that VR are character strings.
bool DCvrIsText(int vr);

// Transfer syntaxes by the codec they need. The numbers are those the table has always carried.
enum DCsyntaxKind : int {
  DC_TS_NATIVE = 0,
  DC_TS_JPEG_LOSSY = 1,
  DC_TS_JPEG_LOSSLESS = 2,
  DC_TS_JPEG_PRIVATE_LOSSLESS = 3,  // the maker's private lossless syntax
  DC_TS_RLE = 4,
  DC_TS_NOT_LISTED = 5,  // not in the table (also for null)
};
DCsyntaxKind DCtransferSyntaxKind(const char* uid);
int DCisLosslessJpegSyntax(const char* uid);  // DC_TS_JPEG_LOSSLESS and DC_TS_JPEG_PRIVATE_LOSSLESS
int DCisRleSyntax(const char* uid);           // DC_TS_RLE
// The rows of the transfer-syntax table (for iteration).
struct DCtransferSyntaxRow {
  const char* uid;
  DCsyntaxKind kind;
};
const DCtransferSyntaxRow* DCtransferSyntaxTable(int* count);

// UID dictionary. Built-in ids 0..169; site classes from 171 in file order.
struct DCuidRow {
  const char* uid;
  const char* name;
};
extern const DCuidRow DCuidBuiltin[];
extern const int DCuidBuiltinCount;
constexpr int DC_FIRST_SITE_UID_ID = 171;

// Reads "sopclasses.ini" (found with the data-file lookup) into the site list, replacing one loaded
// before: 7 when the file is not found, 6 when it cannot be opened, 1 otherwise.
int DCloadSopClasses();
// The same from a given path (7 for a null path, 6 when it cannot be opened).
int DCloadSopClassesFrom(const char* path);
void DCfreeSopClasses();
// Site class kinds: 0 image ("IMAGE"), 1 structured report ("SR"), 2 anything else.
int DCsiteSopClassCount();
int DCsiteSopClassKind(int id);          // -1 when the id is not a site class
const char* DCsiteSopClassType(int id);  // the type text as read, null when not a site class

// Site names stay valid until the list is loaded again or freed.
int DCuidIdOf(const char* uid);          // 0 when unknown or null
const char* DCuidNameById(int id);       // "<<UNKNOWN>>" when there is none
const char* DCuidNameOf(const char* uid);
int DCisImageStorage(const char* uid);
int DCisWaveformStorage(const char* uid);
