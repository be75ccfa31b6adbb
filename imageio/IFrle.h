// The RLE compression of DICOM encapsulated pixel data (transfer syntax 1.2.840.10008.1.2.5).
//
// A frame is a 64-byte header (the segment count, then 15 segment offsets from the frame's start, in the
// byte order of the side that holds it) followed by PackBits segments of even length. Each segment is one
// byte plane: for sample s and byte k of the samples (k = 0 the most significant), segment s x bytes + k.
// The planes of every sample follow one another whatever the header's Planar Configuration says, so a
// decoded frame of several samples is planar (planar configuration 1) with little-endian samples.
//
// Both directions read and write either kind of side through the byte I/O of IFcodecBuffer.h. A memory
// destination with a block is the caller's and never grows: output past its room fails with 11; a null
// block is allocated for the frame (and owned by the buffer).
//
// Results: 0, 2 unsupported depth or layout, 3 bad argument, 6 short or bad input, 7 no memory, 11 write.
#pragma once

#include <cstdint>

#include "IFcodecBuffer.h"

// Encodes the source frame (samples x width x height samples of bits allocated / 8 bytes, interleaved
// or planar as the source says, in its byte order) to the destination at its current position.
int32_t IFencodeRle(IFcodecBuffer* buffer);

// Decodes the RLE frame at the source's current position into the destination at its position. The
// segment count must equal samples x bytes per sample. A stream source with a size above 0 holds that
// many bytes of the frame, and is never read past them.
int32_t IFdecodeRle(IFcodecBuffer* buffer);

// One step of the above: PackBits-encodes the planes of an 8-bit source (all of them one after another,
// or only plane planeIndex when it is above 0; interleaved samples are taken with their step), padded to
// an even length, to the destination at its position.
int32_t IFencodeRlePlane(IFcodecBuffer* buffer);

// Expands PackBits data from the source until bits allocated / 8 x width x height bytes (times samples
// for interleaved samples) are out, into the destination at its position; a run that would pass the
// end is cut.
int32_t IFdecodeRlePlane(IFcodecBuffer* buffer);

// Rebuilds little-endian samples of bytesPerSample bytes from that many byte planes of pixelCount bytes
// each, the most significant plane first. 0, or 3 for a bad argument.
int32_t IFinterleaveRlePlanes(const uint8_t* planes, int64_t pixelCount, int32_t bytesPerSample, uint8_t* out);
