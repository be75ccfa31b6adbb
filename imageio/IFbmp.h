// Decoding of device-independent bitmaps into the destination side of a codec buffer: packed DIBs (the
// capture and the clipboard hand these around: a 40-byte BITMAPINFOHEADER, the masks or colour table,
// then the rows) and BMP files (the same behind a 14-byte file header).
//
// Depths 1, 4 and 8 (uncompressed, RLE4 and RLE8), 16 (grey with equal masks or none, 5-5-5, 5-6-5),
// 24 and 32; rows bottom-up or, with a negative height, top-down. Every read stays inside the given
// block; RLE runs are clipped to their row and a delta escape that leaves the image is refused.
//
// On success the destination side holds the pixels in a new block owned by the buffer (its earlier
// block, stream and the buffer's LUTs are released): 8-bit grey (MONOCHROME2) or palette colour (with
// the buffer's three LUTs of 256 entries holding the table's byte values), 16-bit grey, or 8-bit RGB
// interleaved. On failure the buffer is left as it was.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IFcodecBuffer.h"

// What the decoder reports about a failure.
enum IFbmpErrorCode : int32_t {
  IF_BMP_NOT_BITMAP = 1,    // no "BM" signature
  IF_BMP_UNSUPPORTED = 2,   // a header size, depth, compression or set of masks the decoder does not take
  IF_BMP_BAD_SIZE = 3,      // a zero, negative or absurd width or height
  IF_BMP_DELTA = 6,         // an RLE delta escape that leaves the image
  IF_BMP_END_OF_DATA = 11,  // the header, table or pixels reach past the block
};

struct IFbmpError {
  int32_t code;      // IFbmpErrorCode, 0 when there was none
  const char* text;  // static text, "" when there was none
};

// A packed DIB of size bytes. 0 on success, 7 when memory runs out, 1 for any other failure (error,
// when given, tells which decoder check refused the block).
int32_t IFdecodeBmp(const uint8_t* dib, size_t size, IFcodecBuffer* buffer, IFbmpError* error = nullptr);

// The bytes of a BMP file (file header, then as above; the pixels start at the header's offset).
int32_t IFdecodeBmpFile(const uint8_t* file, size_t size, IFcodecBuffer* buffer, IFbmpError* error = nullptr);
