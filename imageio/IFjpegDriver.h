// Coding one frame between the two sides of a codec buffer and a JPEG or JPEG-LS stream.
//
// Decoders read the compressed data from the source side at its current position (a stream, or a memory
// block; a stream side whose size is above 0 is never read past that many bytes) and write pixels to the
// destination's data at its position: a null block is allocated (zeroed, owned by the buffer), a block
// that is there is never grown, and a frame larger than its room is refused with 3. On success the
// destination describes the pixels: compression 1, little-endian samples, R, G, B for three components.
//
// Encoders read the pixels from the source's data at its position (the block must hold the whole frame)
// and write the compressed data to the destination side, a stream or a memory block (a null block grows
// as needed, a lent one never does). The destination's quality field gives the JPEG quality.
//
// Results: IFcodecStatus (0 done, 1 component count, 2 depth, 3 argument, 4 codec error, 6 short input,
// 7 no memory).
#pragma once

#include <cstdint>

#include "IFcodecBuffer.h"

// The drivers, one per plug-in.
int32_t IFdecodeJpeg8(IFcodecBuffer* buffer);
int32_t IFdecodeJpeg12(IFcodecBuffer* buffer);
int32_t IFdecodeJpegLs8(IFcodecBuffer* buffer);
int32_t IFdecodeJpegLs16(IFcodecBuffer* buffer);
int32_t IFencodeJpeg8(IFcodecBuffer* buffer);
int32_t IFencodeJpeg12(IFcodecBuffer* buffer);
int32_t IFencodeJpegLs8(IFcodecBuffer* buffer);
int32_t IFencodeJpegLs16(IFcodecBuffer* buffer);

// Lossless encoders with a chosen predictor (1 to 7) and point transform.
int32_t IFencodeJpegLs8Predictor(IFcodecBuffer* buffer, int32_t predictor, int32_t pointTransform);
int32_t IFencodeJpegLs16Predictor(IFcodecBuffer* buffer, int32_t predictor, int32_t pointTransform);

// Choosers. The decode choosers look at the frame header of the stream first and pick the driver that
// fits it: the lossless process goes to a lossless driver, 8-bit samples to an 8-bit one, 12-bit lossy
// samples to the 12-bit driver, a JPEG-LS frame to IFdecodeJls, whatever the image description says.
// Without a readable frame header they choose from the description: up to 8 bits allocated the 8-bit
// driver; above 16 bits allocated (or, lossy, above 12 bits stored) 2; else the 12-bit or 16-bit one.
int32_t IFdecodeJpeg(IFcodecBuffer* buffer);
int32_t IFdecodeJpegLossless(IFcodecBuffer* buffer);
int32_t IFencodeJpeg(IFcodecBuffer* buffer);
int32_t IFencodeJpegLossless(IFcodecBuffer* buffer);

// JPEG-LS (ISO 14495-1), lossless and near-lossless, 2 to 16 bits, 1 or 3 components.
int32_t IFdecodeJls(IFcodecBuffer* buffer);
// near 0 is lossless; a source with planar configuration 1 is coded plane by plane.
int32_t IFencodeJls(IFcodecBuffer* buffer, int32_t nearLossless);

// What the frame header of a JPEG stream says. The side's position is left where it was.
struct IFjpegFrameInfo {
  int32_t marker;     // SOF marker: 0xC0..0xCF for JPEG, 0xF7 for JPEG-LS
  int32_t lossless;   // 1 for the lossless process (or JPEG-LS)
  int32_t precision;  // bits per sample
  int32_t width;
  int32_t height;
  int32_t components;
};
// 0, or 6 when no frame header is found before the scan or the end of the data.
int32_t IFjpegPeekFrame(IFcodecImage* side, IFjpegFrameInfo* info);
