// The Part 10 writer: a dataset context to a stream, with or without the Part 10 header, in the
// context's transfer syntax, with recomputed group lengths, undefined-length sequences and items, and
// Pixel Data written frame by frame through its values' callbacks.
//
// Writing a file:
//   DCsetFileMeta(ctx);                    // (0002,xxxx) from the dataset
//   DCsetPath(ctx, "/out/CT1.dcm");        // when the context has no path yet
//   int st = DCwriteFile(ctx);             // 1 on success; the target is replaced only when complete
// Writing to a stream the caller opened: DCsetStream(ctx, s); DCwriteStream(ctx).
//
// Encoded Pixel Data read from a file is copied unchanged when the written syntax is the one it was
// read in; otherwise it is decoded and, for an encapsulated syntax, re-encoded through the codec
// callbacks (DCpreparePixelData); without the codec the write fails with 31.
#pragma once

#include <cstdint>

struct DCcontext;
struct DCrecord;

// Default meta values.
constexpr const char* DC_IMPLEMENTATION_CLASS_UID = "1.2.999.7.41.1.3.2.1.1";
constexpr const char* DC_IMPLEMENTATION_VERSION = "QnDCMclient1.0";

// Writes the context's folder and file name: into a new temporary file beside the target, renamed
// over it once everything is written. 10 without a file name, 12 when the temporary file cannot be
// created, 15 when writing, flushing or renaming fails; nothing is left behind on failure. An
// attached stream is left as it is.
int DCwriteFile(DCcontext* context);
// The same to another path, the context's own path left as it is.
int DCwriteFileTo(DCcontext* context, const char* path);
// Opens folder + file name ("w+b") as the context's stream: 1 (also when a stream is attached),
// 10 without names, 12 when it cannot be created.
int DCcreateFile(DCcontext* context);
// Writes the dataset to the attached stream at its position; 1 on success.
int DCwriteStream(DCcontext* context);
// Fills the meta group from the dataset before a write.
int DCsetFileMeta(DCcontext* context);
// The other direction: the context's meta properties into the dataset.
int DCapplyFileMeta(DCcontext* context);
// 128 zero bytes and "DICM"; 15 when the stream reports an error.
int DCwritePreamble(DCcontext* context);
// Writes the top-level element with the tag at the stream position; 25 when absent.
int DCwriteElementByTag(DCcontext* context, uint32_t tag);
// Chooses the codec callbacks of the Pixel Data values before a write: `raw` copies stored bytes
// unchanged; otherwise frames are encoded for the context's syntax (31 when no encoder is
// installed for an encapsulated syntax). On a context and not raw the image attributes are first
// brought in line with the syntax; `nativeColour` marks colour frames delivered as RGB.
int DCpreparePixelData(DCrecord* record, int raw, int nativeColour);
