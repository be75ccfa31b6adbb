// The record that every pixel codec reads from and writes to: a source side and a destination side,
// each an image description plus a place for the bytes (a stream or a block of memory).
#pragma once

#include <cstddef>
#include <cstdint>

struct BAstream;

// Codec results shared by the JPEG, JPEG-LS and RLE codecs.
enum IFcodecStatus : int32_t {
  IF_CODEC_OK = 0,
  IF_CODEC_COMPONENTS = 1,  // an output component count the decoder does not take
  IF_CODEC_DEPTH = 2,       // unsupported depth or layout
  IF_CODEC_ARGUMENT = 3,    // bad argument (also: a frame larger than the destination's room)
  IF_CODEC_ERROR = 4,       // the codec library reported a fatal error
  IF_CODEC_INPUT = 6,       // short or bad input
  IF_CODEC_MEMORY = 7,      // no memory, or no codec
  IF_CODEC_WRITE = 11,      // a write failed
};

inline constexpr int32_t IF_LITTLE_ENDIAN = 1234;
inline constexpr int32_t IF_IO_STREAM = 1;
inline constexpr int32_t IF_IO_MEMORY = 2;
inline constexpr int32_t IF_UNCOMPRESSED = 1;
inline constexpr int32_t IF_COMPRESSED = 9;

// Photometric codes of the description.
enum IFphotometric : int32_t {
  IF_PHOTO_OTHER = 0,
  IF_PHOTO_MONOCHROME1 = 1,
  IF_PHOTO_MONOCHROME2 = 2,
  IF_PHOTO_PALETTE = 3,
  IF_PHOTO_RGB = 4,
  IF_PHOTO_HSV = 5,
  IF_PHOTO_ARGB = 6,
  IF_PHOTO_CMYK = 7,
  IF_PHOTO_YBR_FULL = 8,
  IF_PHOTO_YBR_FULL_422 = 9,
  IF_PHOTO_YBR_PARTIAL_422 = 10,
};

struct IFcodecImage {
  // The image description: IFcopyCodecDescription copies exactly these twelve fields.
  int32_t width;
  int32_t height;
  int32_t byteOrder;            // 1234 little endian, anything else big endian
  int32_t samplesPerPixel;      // -1 when not set
  int32_t bitsAllocated;        // -1 when not set
  int32_t bitsStored;           // -1 when not set
  int32_t highBit;              // -1 when not set
  int32_t pixelRepresentation;  // 0 unsigned, 1 signed
  int32_t compression;          // 1 pixels, 9 compressed data, 0 not set
  int32_t photometric;          // IFphotometric
  int32_t planarConfiguration;  // 0 interleaved, 1 by plane, -1 not set
  int32_t planeIndex;           // RLE: the one plane (from 1) to code; 0 or less: all

  // Where the bytes are.
  int32_t ioKind;     // IF_IO_STREAM or IF_IO_MEMORY
  int64_t size;       // memory: valid bytes (source) or room (destination); stream source: bytes it holds, 0 unknown
  uint8_t* data;      // memory: the block (malloc'd); a decoder allocates a null destination block
  int64_t position;   // memory: read or write position
  BAstream* stream;   // IF_IO_STREAM: the stream (one reference owned by the buffer)
  int32_t quality;    // JPEG encoders: 0..100, read from the destination side
};

struct IFcodecBuffer {
  IFcodecImage source;
  IFcodecImage destination;
  int32_t lutEntries;  // entries of each palette table below
  uint16_t* redLut;    // owned (malloc'd)
  uint16_t* greenLut;
  uint16_t* blueLut;
};

// Record operations: 0, or 3 for a null record.
int32_t IFinitCodecBuffer(IFcodecBuffer* buffer);
// Frees the data of both sides, releases the streams of stream sides and the LUTs, then re-initialises.
void IFfreeCodecBuffer(IFcodecBuffer* buffer);
int32_t IFcopyCodecDescription(IFcodecImage* to, const IFcodecImage* from);
// Bytes of one frame of the source side: (bits allocated + 7) / 8 x height x width x samples (samples
// below 1 count as 1); 0 for a null buffer or a negative dimension.
int64_t IFcodecFrameSize(const IFcodecBuffer* buffer);
int32_t IFsetCodecStream(IFcodecImage* side, BAstream* stream);
int32_t IFsetCodecMemory(IFcodecImage* side, uint8_t* data, int64_t size, int64_t position);
int32_t IFcopyCodecIO(IFcodecImage* to, const IFcodecImage* from);
// Detaches a lent block or stream: memory kind, nothing attached.
int32_t IFresetCodecIO(IFcodecImage* side);

// Byte I/O on either kind of side. Write and read return the number of whole elements moved; a memory
// write grows the block (by at least 2048 bytes) when it lacks room, and returns 0 when it cannot.
size_t IFcodecWrite(const void* bytes, size_t elementSize, size_t count, IFcodecImage* side);
size_t IFcodecRead(void* bytes, size_t elementSize, size_t count, IFcodecImage* side);
// The position, or -1.
int64_t IFcodecTell(IFcodecImage* side);
// Origin 0 from the start, 1 from the current position (2, from the end, for streams only). 0, or -1
// when refused; a memory target must lie inside the block.
int32_t IFcodecSeek(IFcodecImage* side, int64_t offset, int32_t origin);

void IFswap32(void* word);
void IFswap16(void* word);
