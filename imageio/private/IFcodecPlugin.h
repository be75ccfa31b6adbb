// The JPEG codec plug-ins: each codec library sits behind one table of operations that follows the IJG
// compress and decompress calls. The tables are filled once per process (std::call_once) and never
// change; operations a plug-in lacks are null.
//
// Error handling: a driver owns an IFjpegErrorManager with its recovery point. The plug-in reports every
// fatal library error by calling the manager's exit routine with the handle; that routine must not
// return (it longjmps to the driver's recovery point). Only plain C-style frames lie between the two.
// Warnings are counted, never fatal.
#pragma once

#include <csetjmp>
#include <cstdint>

#include "IFcodecBuffer.h"

struct IFjpegErrorManager;
typedef void (*IFjpegErrorExit)(void* handle);

struct IFjpegErrorManager {
  std::jmp_buf recovery;        // the driver's recovery point
  IFjpegErrorExit exitRoutine;  // called on a fatal error; never returns
  int32_t warnings;             // warnings the library reported (corrupt data it worked around)
  int32_t messageCode;          // the library's code of the last fatal error or first warning
  char message[200];            // its text
};

// J_COLOR_SPACE codes shared by the libraries.
enum IFjpegColorSpace : int32_t {
  IF_JCS_UNKNOWN = 0,
  IF_JCS_GRAYSCALE = 1,
  IF_JCS_RGB = 2,
  IF_JCS_YCBCR = 3,
  IF_JCS_CMYK = 4,
};

struct IFcodecPlugin {
  const char* name;     // "jpeg8", "jpeg12", "jpegls8", "jpegls16"
  int32_t sampleBits;   // bits of the library's sample type: 8, 12 or 16
  int32_t lossless;     // 1 for the plug-ins with the lossless process

  // Compression.
  void* (*createCompress)();
  void (*freeCompress)(void* handle);
  void (*setCompressError)(void* handle, IFjpegErrorManager* manager);
  void (*setImageWidth)(void* handle, int32_t width);
  void (*setImageHeight)(void* handle, int32_t height);
  void (*setInputComponents)(void* handle, int32_t components);
  void (*setInputColorSpace)(void* handle, int32_t colorSpace);
  void (*setPrecision)(void* handle, int32_t bits);                               // 12- and 16-bit plug-ins
  void (*setSimpleLossless)(void* handle, int32_t predictor, int32_t pointTransform);  // lossless plug-ins
  int32_t (*nextScanline)(void* handle);

  // Decompression.
  void* (*createDecompress)();
  void (*freeDecompress)(void* handle);
  void (*setDecompressError)(void* handle, IFjpegErrorManager* manager);
  void (*setOutputSampleSize)(void* handle, int32_t bytes);  // 12- and 16-bit plug-ins
  void (*setColorSpace)(void* handle, int32_t colorSpace);   // after readHeader: the header's colour space
  IFjpegErrorManager* (*errorManager)(void* handle);
  int32_t (*outputWidth)(void* handle);
  int32_t (*outputHeight)(void* handle);
  int32_t (*outputPixelSize)(void* handle);  // bytes of one output pixel
  int32_t (*outputComponents)(void* handle);
  int32_t (*outputScanline)(void* handle);
  int32_t (*dataPrecision)(void* handle);    // the frame's sample precision, after readHeader
  int32_t (*isLosslessFrame)(void* handle);  // 1 for a lossless frame, after readHeader

  // Error managers.
  void (*setErrorExit)(IFjpegErrorManager* manager, IFjpegErrorExit routine);
  IFjpegErrorManager* (*initStandardError)(IFjpegErrorManager* manager);

  void (*createDecompressObject)(void* handle);
  void (*destroyDecompressObject)(void* handle);
  void (*startDecompress)(void* handle);
  void (*finishDecompress)(void* handle);
  int32_t (*readHeader)(void* handle, int32_t requireImage);
  int32_t (*readScanlines8)(void* handle, uint8_t** rows, int32_t count);
  int32_t (*readScanlines16)(void* handle, uint16_t** rows, int32_t count);
  // Compressed data is read from, or written to, that side (stream or memory) at its current position;
  // a source side with a size above 0 is never read beyond that many bytes.
  void (*setSource)(void* handle, IFcodecImage* side);
  void (*setDestination)(void* handle, IFcodecImage* side);
  void (*createCompressObject)(void* handle);
  void (*destroyCompressObject)(void* handle);
  void (*startCompress)(void* handle, int32_t writeAllTables);
  void (*finishCompress)(void* handle);
  int32_t (*writeScanlines8)(void* handle, uint8_t** rows, int32_t count);
  int32_t (*writeScanlines16)(void* handle, uint16_t** rows, int32_t count);
  void (*setDefaults)(void* handle);
  void (*setQuality)(void* handle, int32_t quality, int32_t forceBaseline);
};

// The four plug-ins (never null: they are linked in).
const IFcodecPlugin* IFgetJpeg8();
const IFcodecPlugin* IFgetJpeg12();
const IFcodecPlugin* IFgetJpegLs8();
const IFcodecPlugin* IFgetJpegLs16();

// 1..3 grey, 4 RGB, 7 CMYK, 8..10 YCbCr, anything else unknown (IFjpegColorSpace).
int32_t IFphotometricToJpegColorSpace(int32_t photometric);

// Interleaves three planes of width x height samples of sampleBytes each into out. 0, or 3 for a null
// argument. IFplanarToInterleaved is the byte-sample form.
int32_t IFplanarToInterleavedSamples(const uint8_t* planes, uint8_t* out, int32_t width, int32_t height,
                                     int32_t sampleBytes);
int32_t IFplanarToInterleaved(const uint8_t* planes, uint8_t* out, int32_t width, int32_t height);
