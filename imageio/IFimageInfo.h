// Image information and pixel import: the per-image state from which the frames of a decoded image
// record are read, one per call, into a buffer the caller owns, in the viewer's pixel form:
//   'C' / 'c'  unsigned / signed 8-bit grey samples,
//   'S' / 's'  unsigned / signed 16-bit grey samples (right-aligned, masked to Bits Stored and
//              sign-extended when signed),
//   'L'        one 32-bit pixel of bytes B, G, R, 0 for colour and palette images.
//
//   IMAGEINFO* info = IFInitIMAGEINFO(image, path);           // null: the record cannot serve
//   std::vector<uint8_t> buf(IFdeliveredFrameSize(info));
//   for (int n = 1; n <= info->frameCount; ++n) IFreadMultiFrames(info, n, buf.data(), 0);
//   IFfreeIMAGEINFO(info);
//
// File offsets and sizes are 64-bit here: the pixel data offset comes from the record's 32-bit field
// (a file whose pixel data starts past 2 GiB is refused by the decoder's -1 there), and everything
// computed from it (frame positions, fragment and table offsets, overlay and palette data) is int64_t.
#pragma once

#include <cstdint>

#include "DCODoverlay.h"

struct BAstream;
struct DCcontext;
struct _imageOB;

// Results of the import layer.
enum : int {
  IF_IMPORT_OK = 0,
  IF_IMPORT_FAILED = -1,         // fragment, offset table and codec failures
  IF_NO_COLOUR_MEMORY = -55012,  // no memory for colour planes
  IF_READ_ERROR = -55013,        // no frames, a read or seek error, a short frame, a refused syntax
  IF_BAD_FRAME = -55014,         // frame number above the count, or no buffer
  IF_NO_UNPACK_MEMORY = -55017,
  IF_BAD_PALETTE = -55025,
  IF_PALETTE_DEPTH = -55033,
  IF_CANNOT_OPEN = -55036,
  IF_BOUNDS = -55041,            // data that would be read or written outside its buffer
};

// Kinds of the transfer syntax of the import information.
enum : int32_t {
  IF_KIND_NATIVE = 0,
  IF_KIND_JPEG_LOSSLESS = 20,
  IF_KIND_RLE = 21,
  IF_KIND_REFUSED = 22,      // the private lossless syntax "1.2.999.7.41.1.4.1"
  IF_KIND_JPEG_LS = 23,      // decoded with the JPEG-LS codec
  IF_KIND_UNSUPPORTED = 24,  // JPEG 2000 and any other syntax without a decoder
  IF_KIND_DEFLATED = 25,     // a deflated dataset: native pixels, read through the dataset reader
};
// 0 native (also for null), 3..19 lossy JPEG, 20 lossless JPEG, 21 RLE, 22 refused, 23 JPEG-LS,
// 24 unsupported, 25 deflated.
int32_t IFcompressionKind(const char* transferSyntaxUid);
// 1 ACR_NEMA, 2 DICOM, 3 INTERFILE, 5 J_MOVIE, else 10000. Formats 5, 6 and 11 open without measuring
// the file or reading an offset table.
int32_t IFimportFormat(const char* text);

struct IFoffsetTable {
  int64_t* offsets;   // absolute file offset of the first item of each frame
  int64_t* ends;      // end of the last fragment of each frame (exclusive)
  int32_t count;
};

struct IFpaletteBlock {
  int32_t byteOrder;
  int32_t pixelRepresentation;
  int32_t entries;            // of the red table
  int32_t firstMapped;        // the pixel value mapped to entry 0
  void* red;                  // tables of `entries` elements of the LUT letter's type
  void* green;
  void* blue;
  int32_t ownsTables;         // 1 when the import allocated them (the caller may supply its own)
  int64_t redOffset, redLength, greenOffset, greenLength, blueOffset, blueLength;
  int32_t segmented;
  char lutLetter;             // 'C', 'c' (8 bits per entry) or 'S', 's'
};

struct IMAGEINFO {
  int32_t refCount;
  int32_t closed;
  int32_t bigEndian;
  void* frameBuffer;
  int64_t pixelOffset;
  int64_t frameSize;          // bytes of one stored frame
  int64_t fileSize;           // measured when the file is opened
  int32_t rows, columns;
  int32_t bitsAllocated, bitsStored;
  int32_t samplesPerPixel;
  int32_t planarConfiguration;
  int32_t highBit;
  int32_t pixelRepresentation;
  char photometric[20];
  struct {
    int32_t bitsAllocated, bitsStored, samplesPerPixel, planarConfiguration, highBit, pixelRepresentation;
  } output;
  char outputPhotometric[18];
  char typeLetter;
  int32_t smallest, largest;
  int32_t computeExtrema;
  int32_t frameCount;
  int32_t currentFrame;
  BAstream* stream;
  int32_t compressionKind;
  int32_t importFormat;
  IFoffsetTable* offsetTable;
  int16_t connectionId;
  char fileName[302];
  IFpaletteBlock palette;
  _imageOB* image;
  DCODoverlayPlaneList* overlays;
  int32_t lastError;          // status of the last failed creation step or read, for the viewer
  // Deflated files: the offsets of the record lie in the inflated dataset, so frames come from the
  // dataset read at open, and palette and overlay data from its inflated stream (null when its
  // offsets do not agree with the record's).
  DCcontext* dataset;
  BAstream* inflated;
};

// A new record for the image and its file, or null when the record cannot serve (then, when given,
// *status receives why: IF_READ_ERROR for bad parameters, IF_BAD_PALETTE, or IF_BAD_FRAME for a
// pixel form the viewer cannot take such as more than 16 bits per grey sample). The file is not
// opened yet.
IMAGEINFO* IFInitIMAGEINFO(_imageOB* image, const char* fileName, int* status = nullptr);
// Bytes the caller's buffer must hold: rows x columns elements of the type letter.
int64_t IFdeliveredFrameSize(const IMAGEINFO* info);
// The largest frame, in delivered bytes, that IFInitIMAGEINFO accepts; a larger one is refused with
// IF_NO_UNPACK_MEMORY before anything is allocated. Default: half the machine's memory. 0 or a
// negative value restores the default.
void IFsetImageSizeLimit(int64_t bytes);
int64_t IFimageSizeLimit();
// Opens the file and prepares its frames (offset table, palette) without touching any buffer; a caller
// calls it before allocating a frame buffer, so that a file whose frames cannot be read costs nothing.
// An encapsulated first frame whose frame header declares other dimensions or samples than the
// dataset, or whose data are too few to hold the pixels it declares, is refused (IF_IMPORT_FAILED). IFreadMultiFrames does this itself when needed. 0 or a
// negative code.
int IFprepareFrames(IMAGEINFO* info, int reuse);
// After a successful IFprepareFrames: the frames the file can deliver (at most the declared count).
int32_t IFdeliverableFrameCount(const IMAGEINFO* info);
// Reads frame n (from 1) into the buffer; 0 or a negative code (the buffer is then zeroed, except
// when the declared frame is many times the whole file: such a frame is refused with IF_READ_ERROR
// before the buffer is touched, and a failure leaves such a buffer as it was). With `reuse` the file is opened with the thread's connection-reuse
// flag set.
int IFreadMultiFrames(IMAGEINFO* info, int n, void* buffer, int reuse);
void IFcloseIMAGEINFO(IMAGEINFO* info);
void IFfreeIMAGEINFO(IMAGEINFO* info);

// The steps of a read, for the viewer's own paths and the tests.
int IFreadOffsetTable(IMAGEINFO* info);
int IFarangeCurFrame(IMAGEINFO* info);
int IFminmaxImage(IMAGEINFO* info);

// Where the segment from (x1, y1) to (x2, y2) meets the line through (x3, y3) and (x4, y4): 1 with t
// (along the first segment) and the point, or 0 (parallel, or outside the segment).
int SegmentIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                        double* x, double* y, double* t);
