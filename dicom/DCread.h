// The Part 10 reader: a DICOM file, or a bare dataset, into the record tree of the dataset model.
//
// Reading a file:
//   DCcontext* ctx; DCnewContext(&ctx);
//   DCsetPath(ctx, "/data/CT1.dcm");
//   int st = DCreadFile(ctx);                       // 1 on success
//   const char* name = DCgetText(ctx, 0x00100010);  // values through the dataset model
//   unsigned char* px; int64_t n;
//   if (DCreadFrame(ctx, 1, &px, &n, nullptr) == DC_OK) { ...; DCreleaseFrameBuffer(ctx, 1, px); }
//   DCdeleteContext(&ctx);
//
// Pixel Data (7FE0,0010) at the top level is not loaded: each frame becomes a processed value that
// knows where its bytes lie and which codec callback decodes them, and any other binary value above
// DC_DEFERRED_THRESHOLD bytes stays in the file as a deferred value. Both keep a counted reference
// on the stream they came from, so they stay readable after DCreadFile has closed its own.
//
// Processed values mark what they hold: type DC_VALUE_BYTES for a native frame, DC_VALUE_RAW for
// an encoded frame (its fragments), whose `integer` holds DCsyntaxHash of the syntax it was read in.
#pragma once

#include <cstdint>

struct BAstream;
struct DCcontext;
struct DCrecord;
struct DCelement;
struct DCvalue;

// Values longer than this stay in the file.
constexpr int64_t DC_DEFERRED_THRESHOLD = 0xA00000;
// Deepest sequence nesting read; deeper files are refused with 23.
constexpr int DC_MAX_NESTING = 64;
// Largest inflated size of a deflated dataset.
constexpr int64_t DC_MAX_INFLATED = int64_t{1} << 30;

constexpr const char* DC_SYNTAX_IMPLICIT_LE = "1.2.840.10008.1.2";
constexpr const char* DC_SYNTAX_EXPLICIT_LE = "1.2.840.10008.1.2.1";
constexpr const char* DC_SYNTAX_EXPLICIT_BE = "1.2.840.10008.1.2.2";
constexpr const char* DC_SYNTAX_DEFLATED = "1.2.840.10008.1.2.1.99";

// Opens the context's folder and file name, reads, and releases the stream.
int DCreadFile(DCcontext* context);
// Opens the file as the context's stream when none is attached: 1 (also when one is), 10 without a
// file name, 8 out of memory, 12 when it cannot be opened.
int DCopenFile(DCcontext* context);
// Releases and detaches the context's stream; 1.
int DCcloseStream(DCcontext* context);
// Reads the whole stream attached to the context.
int DCreadStream(DCcontext* context);
// 1 when the stream holds "DICM" at 128; 17 when not or when it cannot be read; 13 without stream.
int DCtestPart10(BAstream* stream);
// Takes the writer revision from the preamble; the stream position is kept.
int DCreadPreamble(DCcontext* context);
// The element loop of a context, a sequence or an item, from the stream's position.
int DCparseDataset(DCrecord* container, BAstream* stream);

// A hash of a transfer syntax UID (processed values remember the syntax of their bytes with it).
int32_t DCsyntaxHash(const char* uid);

// ---- Frames of the top-level Pixel Data ----
// The number of frames found (0 without Pixel Data).
int DCframeCount(DCrecord* record);
// The n-th processed value (from 1), null when absent.
DCvalue* DCframeValue(DCrecord* record, int frame);
// Frame n (from 1) decoded through its value's callbacks: a new buffer of *size bytes and the byte
// order of its samples (1234, 4321 or 1221 for byte data). 25 without such a frame, 31 when the
// transfer syntax has no decoder ("unsupported transfer syntax") or the codec fails, 14 when the
// bytes cannot be read. Free the buffer with DCreleaseFrameBuffer.
int DCreadFrame(DCrecord* record, int frame, unsigned char** out, int64_t* size, uint32_t* byteOrder);
// The stored bytes of frame n as they are in the file (an encoded frame's fragments joined, without
// item headers), in a new buffer (free it with DCfree).
int DCreadFrameBytes(DCrecord* record, int frame, unsigned char** out, int64_t* size);
void DCreleaseFrameBuffer(DCrecord* record, int frame, unsigned char* buffer);

// Replaces the deferred values of the element by plain values holding their bytes, read from
// `stream` (the values' own stream when null). 1, 10 for a bad element or no stream, 16 when the seek
// fails, 14 on a short read, 8 out of memory.
int DCloadDeferredValues(DCelement* element, BAstream* stream);
