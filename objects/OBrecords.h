// Object records: plain structures for the archive object kinds, each beginning with OBheader.
//
// Fields addressed by id come from the catalogue (OBfields.def); the links between records and the
// few fields that callers use directly (overlays, palettes, keyword and tag slots, localizers) are
// named members below. Records are made by DBalloc*/DBcreate*, linked by OBcreateLink and released
// by OBobjectFree (reference counted).
#pragma once

#include <cstdint>

// ---- type tags (first integer of every record) ----
enum : int32_t {
  OB_TYPE_LUT = 2,
  OB_TYPE_SERIES = 5,
  OB_TYPE_STUDY_ITEM = 6,  // the study's third chain
  OB_TYPE_TEXT = 7,
  OB_TYPE_PATIENT = 8,
  OB_TYPE_STUDY = 9,
  OB_TYPE_ACQ_PROTOCOL = 16,
  OB_TYPE_FRAME_OF_REF = 25,
  OB_TYPE_DATALIST = 32,
  OB_TYPE_PRIVATE_DATA = 33,
  OB_TYPE_CURVE = 37,
  OB_TYPE_EQUIPMENT = 39,
  OB_TYPE_IMAGE = 48,
  OB_TYPE_MODALITY_LUT = 49,
  OB_TYPE_OVERLAY = 50,
  OB_TYPE_OTHER_OBJECT = 52,
  OB_TYPE_VISIT = 53,
  OB_TYPE_VOI_LUT = 54,
  OB_TYPE_IMAGE_CR = 55,
  OB_TYPE_IMAGE_CT = 56,
  OB_TYPE_IMAGE_MR = 57,
  OB_TYPE_IMAGE_NM = 58,
  OB_TYPE_IMPORT_INFO = 69,
  OB_TYPE_OVERLAY_MULTIPLE = 70,
  OB_TYPE_RESULTS = 84,
  OB_TYPE_INTERPRETATION = 85,
  OB_TYPE_KEY_IMAGE_NOTE = 90,
  OB_TYPE_REFERENCED_SOP = 91,
  OB_TYPE_SERIES_LOCALIZER = 94,
};

// Image records also come with the type tags 42 to 45, 76 and 79; every image accessor takes them.
bool OBisImageType(int32_t type);

// ---- status codes ----
enum : int {
  OB_OK = 0,
  OB_ERR_NULL = -10002,           // null record, or a block of connection ids used up
  OB_ERR_BAD_TYPE = -10200,       // wrong or unknown record type, bad date text
  OB_ERR_UNKNOWN_FIELD = -10201,  // the kind has no field of that id
  OB_ERR_MISSING = -10202,        // the field lives in a sub-record or list that is not there
  OB_ERR_BAD_VALUE = -10203,      // index or count out of range
  OB_ERR_LINK_PAIR = -10204,      // the link type does not join these two kinds
  OB_ERR_LINK_CONNECTION = -10205,  // the two records belong to different connections
  OB_ERR_LINK_CHAINED = -10206,   // the child already sits in another record's chain
  OB_ERR_NO_MEMORY = -10207,
};

// The key of a record: system id (text of up to 64), creation date (up to 18) and a counter.
struct OBkey {
  char systemId[65];
  char creationDate[19];
  int32_t counter;
};

struct OBheader {
  int32_t type;           // type tag
  int16_t connectionId;   // 16-bit connection id (sign-extended wherever it is widened)
  int16_t reserved;
  int32_t refCount;       // freed when it drops to 0
  OBheader* next;         // chain of records of one kind
  OBheader* prev;
  OBkey key;              // the record's own key
  OBkey foreignKey;       // the key of the record it was linked to last
  // Bookkeeping of the chain the record was appended to by OBcreateLink (null when none).
  OBheader* chainOwner;
  int32_t chainLink;
  int32_t magic;
};

// ---- generated members ----
#define OB_MEMBER_TEXT(m, a1, a2) char m[a1];
#define OB_MEMBER_INT(m, a1, a2) int32_t m;
#define OB_MEMBER_FLOAT(m, a1, a2) float m;
#define OB_MEMBER_PTR(m, a1, a2) struct a1* m;
#define OB_MEMBER_VIEW(m, a1, a2)
#define OB_MEMBER_FARRAY(m, a1, a2) float* m; int32_t m##Length;
#define OB_MEMBER_TARRAY(m, a1, a2) char** m; int32_t m##Length;
#define OB_MEMBER_IARRAY(m, a1, a2) int32_t m[a1]; int32_t m##Set;
#define OB_MEMBER_SELECT(m, a1, a2) int32_t m;
#define OB_MEMBER_INDEXED(m, a1, a2) int32_t m[a2];
#define OB_MEMBER(id, m, vt, a1, a2, ion, label) OB_MEMBER_##vt(m, a1, a2)

#include "OBfields.def"

// ---- named field ids: OBid::<kind>::<member> is the id of that row of the catalogue ----
// An image record answers the ids of its sub-record kinds too (OBid::imageMR::echoTime on an image).
#define OB_FIELD_ID(id, m, vt, a1, a2, ion, label) m = id,
namespace OBid {
namespace patient { enum : int32_t { OB_FIELDS_PATIENT(OB_FIELD_ID) }; }
namespace study { enum : int32_t { OB_FIELDS_STUDY(OB_FIELD_ID) }; }
namespace series { enum : int32_t { OB_FIELDS_SERIES(OB_FIELD_ID) }; }
namespace image { enum : int32_t { OB_FIELDS_IMAGE(OB_FIELD_ID) }; }
namespace imageCR { enum : int32_t { OB_FIELDS_IMAGECR(OB_FIELD_ID) }; }
namespace imageCT { enum : int32_t { OB_FIELDS_IMAGECT(OB_FIELD_ID) }; }
namespace imageMR { enum : int32_t { OB_FIELDS_IMAGEMR(OB_FIELD_ID) }; }
namespace imageNM { enum : int32_t { OB_FIELDS_IMAGENM(OB_FIELD_ID) }; }
namespace equipment { enum : int32_t { OB_FIELDS_EQUIPMENT(OB_FIELD_ID) }; }
namespace frameOfRef { enum : int32_t { OB_FIELDS_FRAMEOFREF(OB_FIELD_ID) }; }
namespace acqProtocol { enum : int32_t { OB_FIELDS_ACQPROTOCOL(OB_FIELD_ID) }; }
namespace importInfo { enum : int32_t { OB_FIELDS_IMPORTINFO(OB_FIELD_ID) }; }
namespace text { enum : int32_t { OB_FIELDS_TEXT(OB_FIELD_ID) }; }
namespace results { enum : int32_t { OB_FIELDS_RESULTS(OB_FIELD_ID) }; }
namespace interpretation { enum : int32_t { OB_FIELDS_INTERPRETATION(OB_FIELD_ID) }; }
namespace datalist { enum : int32_t { OB_FIELDS_DATALIST(OB_FIELD_ID) }; }
namespace modalityLut { enum : int32_t { OB_FIELDS_MODALITYLUT(OB_FIELD_ID) }; }
namespace voiLut { enum : int32_t { OB_FIELDS_VOILUT(OB_FIELD_ID) }; }
namespace keyImageNote { enum : int32_t { OB_FIELDS_KEYIMAGENOTE(OB_FIELD_ID) }; }
namespace otherObject { enum : int32_t { OB_FIELDS_OTHEROBJECT(OB_FIELD_ID) }; }
}  // namespace OBid
#undef OB_FIELD_ID

struct _patientOB; struct _visitOB; struct _studyOB; struct _studyItemOB; struct _seriesOB;
struct _imageOB; struct _imageCROB; struct _imageCTOB; struct _imageMROB; struct _imageNMOB;
struct _importInfoOB; struct _textOB; struct _resultsOB; struct _interpretationOB; struct _datalistOB;
struct _equipmentOB; struct _frameOfRefOB; struct _acqProtocolOB; struct _modalityLutOB;
struct _voiLutOB; struct _lutOB; struct _overlayOB; struct _curveOB; struct _privateDataOB;
struct _seriesLocalizerOB; struct _keyImageNoteOB; struct _referencedSopOB; struct _otherObjectOB;

struct _patientOB {
  OBheader header;
  OB_FIELDS_PATIENT(OB_MEMBER)
  _studyOB* studies;   // chain (link 2)
  _visitOB* visits;    // chain (link 0)
};

struct _visitOB {
  OBheader header;
  _patientOB* patient;
  _studyOB* study;     // link 1
};

struct _studyOB {
  OBheader header;
  OB_FIELDS_STUDY(OB_MEMBER)
  _patientOB* patient;
  _visitOB* visit;
  _seriesOB* series;       // chain (link 3)
  _textOB* texts;          // chain (link 24)
  _resultsOB* results;     // chain (link 30)
  _studyItemOB* items;     // third chain (link 25)
  _datalistOB* datalists;  // chain (link 27)
  _overlayOB* overlays;    // chain (link 28)
  _curveOB* curves;        // chain (link 29)
};

struct _studyItemOB {
  OBheader header;
  _studyOB* study;
};

struct _seriesOB {
  OBheader header;
  OB_FIELDS_SERIES(OB_MEMBER)
  _studyOB* study;
  _imageOB* images;                 // chain (link 5)
  _textOB* texts;                   // chain (link 35)
  _otherObjectOB* others;           // chain (link 19); presentation states among them
  _seriesLocalizerOB* localizers;   // chain (links 33 and 45)
  _keyImageNoteOB* keyImageNotes;   // chain (link 36)
  _datalistOB* datalists;           // chain (link 26)
  _curveOB* curves;                 // chain (link 6)
  _overlayOB* overlays;             // chain (link 7)
  _voiLutOB* voiLuts;               // chain (link 8)
  _equipmentOB* equipment;          // sub-record (link 4)
  _acqProtocolOB* acqProtocol;      // sub-record (link 21)
  _frameOfRefOB* frameOfRef;        // sub-record (link 22)
};

struct _imageOB {
  OBheader header;
  OB_FIELDS_IMAGE(OB_MEMBER)
  _seriesOB* series;
  _importInfoOB* importInfo;   // sub-record (link 14)
  _lutOB* lut;                 // palette (link 23)
  _overlayOB* overlays;        // chain (link 11)
  _curveOB* curves;            // chain (link 10)
  _imageCROB* cr;              // modality sub-records, made by OBimageVaSet
  _imageCTOB* ct;
  _imageMROB* mr;
  _imageNMOB* nm;
  int16_t imageType[8];        // compact image-type codes (OBimageSetImageType)
  int32_t imageTypeCount;
  int32_t tagged;
  int32_t flags;
};

struct _imageCROB { OBheader header; OB_FIELDS_IMAGECR(OB_MEMBER) _imageOB* image; };
struct _imageCTOB { OBheader header; OB_FIELDS_IMAGECT(OB_MEMBER) _imageOB* image; };
struct _imageMROB { OBheader header; OB_FIELDS_IMAGEMR(OB_MEMBER) _imageOB* image; };
struct _imageNMOB { OBheader header; OB_FIELDS_IMAGENM(OB_MEMBER) _imageOB* image; };

struct _importInfoOB {
  OBheader header;
  OB_FIELDS_IMPORTINFO(OB_MEMBER)
  char* fileName;        // allocated copy (OBimportInfoSetFileName)
  OBheader* record;      // the record it describes (links 14 to 20, 34, 38)
};

enum : int32_t { OB_TEXT_REPORT = 0, OB_TEXT_AMENDMENT = 1, OB_TEXT_SR = 2, OB_TEXT_SOUND = 3 };

struct _textOB {
  OBheader header;
  OB_FIELDS_TEXT(OB_MEMBER)
  _studyOB* study;
  _seriesOB* series;
  _interpretationOB* interpretation;   // link 32
  _privateDataOB* privateData;         // keyword block, owned by the text
  _importInfoOB* importInfo;           // link 34
};

struct _resultsOB {
  OBheader header;
  OB_FIELDS_RESULTS(OB_MEMBER)
  _studyOB* study;                      // link 30
  _interpretationOB* interpretations;   // chain (link 31)
};

struct _interpretationOB {
  OBheader header;
  OB_FIELDS_INTERPRETATION(OB_MEMBER)
  _resultsOB* results;   // link 31
  _textOB* text;         // link 32
};

struct _datalistOB {
  OBheader header;
  OB_FIELDS_DATALIST(OB_MEMBER)
  _studyOB* study;     // link 27
  _seriesOB* series;   // link 26
  char tags[10][34];      // texts of up to 32 characters
  char tagValues[10][130];  // texts of up to 128 characters
};

// Series sub-records; each is the parent side of its link to the series (links 4, 22, 21).
struct _equipmentOB { OBheader header; OB_FIELDS_EQUIPMENT(OB_MEMBER) _seriesOB* series; };
struct _frameOfRefOB { OBheader header; OB_FIELDS_FRAMEOFREF(OB_MEMBER) _seriesOB* series; };
struct _acqProtocolOB { OBheader header; OB_FIELDS_ACQPROTOCOL(OB_MEMBER) _seriesOB* series; };

struct _modalityLutOB {
  OBheader header;
  OB_FIELDS_MODALITYLUT(OB_MEMBER)
  _imageOB* image;     // link 13
  _seriesOB* series;   // link 9
  _importInfoOB* importInfo;  // link 18
};

struct _voiLutOB {
  OBheader header;
  OB_FIELDS_VOILUT(OB_MEMBER)
  _imageOB* image;     // link 12
  _seriesOB* series;   // link 8
  _importInfoOB* importInfo;  // link 17
};

// Palette of a palette-colour image: descriptors and the place of each table in the image's file.
struct OBlutColour {
  int32_t entries;       // 65536 when the descriptor says 0
  int32_t firstMapped;
  int32_t bitsPerEntry;
  int64_t dataOffset;
  int64_t byteCount;
};

struct _lutOB {
  OBheader header;
  char explanation[65];  // "SEGMENTED DATA" for segmented tables
  int32_t greyEntries;   // 0 for palette images
  OBlutColour red, green, blue;
  _imageOB* image;       // link 23
};

// Overlay record (type 50, or 70 for the records of multi-overlay images).
struct _overlayOB {
  OBheader header;
  int32_t number;        // 1-based in its chain
  int32_t rows;
  int32_t columns;
  char overlayType[17];
  int32_t originRow;
  int32_t originColumn;
  int32_t bitsAllocated;
  int32_t bitPosition;
  char label[65];
  int32_t frames;        // 0: one frame
  int32_t frameOrigin;   // 0: frame 1
  int64_t dataOffset;
  int64_t dataLength;
  char vr[3];            // "OB" or "OW"
  _imageOB* image;       // link 11
  _seriesOB* series;     // link 7
  _studyOB* study;       // link 28
  _importInfoOB* importInfo;  // link 15
};

struct _curveOB {
  OBheader header;
  _imageOB* image;       // link 10
  _seriesOB* series;     // link 6
  _studyOB* study;       // link 29
  _importInfoOB* importInfo;  // link 16
};

struct _privateDataOB {
  OBheader header;
  int32_t parentType;    // 7 for a text's keyword block
  OBheader* parent;
  char keywords[10][82]; // texts of up to 80 characters
};

struct _seriesLocalizerOB {
  OBheader header;
  int32_t number;
  char uid[65];
  int32_t frameNumber;
  _seriesOB* series;
};

struct _keyImageNoteOB {
  OBheader header;
  OB_FIELDS_KEYIMAGENOTE(OB_MEMBER)
  _seriesOB* series;              // link 36
  _referencedSopOB* references;   // chain (link 37)
  _importInfoOB* importInfo;      // link 38
};

struct _referencedSopOB {
  OBheader header;
  char studyInstanceUid[65];
  char seriesInstanceUid[65];
  char referencedSopClassUid[65];
  char referencedSopInstanceUid[65];
  _keyImageNoteOB* note;
};

struct _otherObjectOB {
  OBheader header;
  OB_FIELDS_OTHEROBJECT(OB_MEMBER)
  _seriesOB* series;          // link 19
  _importInfoOB* importInfo;  // link 20
};

// A presentation state is kept as an other-object record of its series.
using _presentationStateOB = _otherObjectOB;
