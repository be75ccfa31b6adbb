// The codec callbacks of processed Pixel Data values: how the DICOM dataset library reads, decodes and
// encodes frames through the codecs of this module.
//
// Decoded frames are laid out as the dataset describes them: bits allocated, samples per pixel and
// planar configuration of the image description (an 8-bit frame in a 16-bit image is widened, RLE
// planes are interleaved again for planar configuration 0), in a malloc'd block of frame size + 1
// bytes. Colour JPEG frames arrive as R, G, B whatever the photometric interpretation says. A frame that
// does not decode, or does not fit the description, gives null; JPEG 2000 is not decoded (null).
// JPEG-LS syntaxes go to the JPEG-LS codec in both directions.
#pragma once

#include <cstdint>

struct BAstream;
struct DCrecord;

// The start-up call of this library: every program that reads or writes compressed frames calls it once
// before its first import (further calls do nothing). It publishes the complete codec table; nothing is
// installed implicitly.
void IFstartCodecs();

// Installs the decoders and encoders into the dataset library's callback table (its raw read, copy,
// length and release entries stay). Safe to call more than once.
void IFinstallCodecCallbacks();

// The callbacks themselves (entries of the table).
unsigned char* IFdecodeJpegLossyFrame(DCrecord* dataset, BAstream* source, int32_t frame, int64_t count, int64_t offset);
unsigned char* IFdecodeJpegLosslessFrame(DCrecord* dataset, BAstream* source, int32_t frame, int64_t count,
                                         int64_t offset);
unsigned char* IFdecodeRleFrame(DCrecord* dataset, BAstream* source, int32_t frame, int64_t count, int64_t offset);
// 1 (done) or 31 (the codec failed or the arguments are bad).
int IFencodeJpegLossyFrame(DCrecord* dataset, const unsigned char* frame, BAstream* target);
int IFencodeJpegLosslessFrame(DCrecord* dataset, const unsigned char* frame, BAstream* target);
int IFencodeRleFrame(DCrecord* dataset, const unsigned char* frame, BAstream* target);
