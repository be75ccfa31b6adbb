/*
 * Registers decode and encode entry points for JPEG, JPEG-LS and RLE frames with the dataset
 * library and adapts each call to a codec buffer. A decode call checks the transfer syntax, seeks
 * the stream to the fragment, runs one decoder and copies its result into a block laid out as the
 * dataset describes. An encode call lends the caller's frame, or a byte-swapped copy of it, as
 * source and the target stream as destination, then runs one encoder. IFdecodeJls replaces the
 * JPEG decoders, and encodeJlsLossless the JPEG encoders, when the root context names a JPEG-LS
 * syntax.
 */
#include "IFcodecCallbacks.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "BAstream.h"
#include "DCdataset.h"
#include "IFcodecBuffer.h"
#include "IFjpegDriver.h"
#include "IFrle.h"

namespace {

// Falls back to a string instead of null when the dataset has no root or no syntax, because
// isJpegLs and isJpeg2000 pass the result straight to strcmp.
const char* syntaxOf(DCrecord* dataset) {
  DCcontext* root = DCrootContext(dataset);
  return root && root->transferSyntax ? root->transferSyntax : "";
}

bool isJpegLs(const char* uid) {
  return std::strcmp(uid, "1.2.840.10008.1.2.4.80") == 0 || std::strcmp(uid, "1.2.840.10008.1.2.4.81") == 0;
}

bool isJpeg2000(const char* uid) {
  static const char* const uids[] = {"1.2.840.10008.1.2.4.90",  "1.2.840.10008.1.2.4.91",  "1.2.840.10008.1.2.4.92",
                                     "1.2.840.10008.1.2.4.93",  "1.2.840.10008.1.2.4.201", "1.2.840.10008.1.2.4.202",
                                     "1.2.840.10008.1.2.4.203"};
  for (const char* u : uids)
    if (std::strcmp(uid, u) == 0) return true;
  return false;
}

// The dataset's image description on a codec side.
bool describe(DCrecord* dataset, IFcodecImage* side) {
  // A context whose flag is unset has its description cached before it is queried; the flag spares
  // later frames that step. A record of another kind goes straight to the query below.
  if (dataset->kind == DC_KIND_CONTEXT && !static_cast<DCcontext*>(dataset)->imageDescriptionCached)
    DCcacheImageDescription(dataset);
  DCimageDescription d;
  if (DCgetImageDescription(dataset, &d) != DC_OK) return false;
  side->width = d.width;
  side->height = d.height;
  side->byteOrder = d.byteOrder;
  side->samplesPerPixel = d.samplesPerPixel;
  side->bitsAllocated = d.bitsAllocated;
  side->bitsStored = d.bitsStored;
  side->highBit = d.highBit;
  side->pixelRepresentation = d.pixelRepresentation;
  side->compression = d.compression;
  side->photometric = d.photometric;
  side->planarConfiguration = d.planarConfiguration;
  side->planeIndex = d.planeIndex;
  return side->width > 0 && side->height > 0;
}

// Rounds up to whole bytes: 8 or fewer bits give 1, 12 give (12 + 7) / 8 = 2, 32 give 4.
int sampleBytesOf(int32_t bitsAllocated) { return bitsAllocated <= 8 ? 1 : (bitsAllocated + 7) / 8; }

// The decoded destination laid out as the dataset describes the frame (little-endian samples, as
// encapsulated frames are delivered), in a new block of frame size + 1 bytes; null when the decoded
// frame does not fit the description.
unsigned char* asDescribed(const IFcodecImage& got, const IFcodecImage& want, int64_t frameSize) {
  if (!got.data || frameSize <= 0) return nullptr;
  int32_t samples = want.samplesPerPixel < 1 ? 1 : want.samplesPerPixel;
  int32_t gotSamples = got.samplesPerPixel < 1 ? 1 : got.samplesPerPixel;
  int gb = sampleBytesOf(got.bitsAllocated);
  int wb = sampleBytesOf(want.bitsAllocated);
  // Extra rows past the image are dropped; fewer rows, another width or other samples do not fit.
  if (gotSamples != samples || got.width != want.width || got.height < want.height || gb > wb) return nullptr;
  if (gb != wb && wb > 4) return nullptr;  // widening is for 8-bit frames in 16- or 32-bit images
  int64_t n = static_cast<int64_t>(want.width) * want.height;
  // A frame size below the described pixels would let the copy run past the block, so it is
  // refused; a larger one leaves zero bytes at the end.
  if (n * samples * wb > frameSize) return nullptr;
  int64_t gotPlane = static_cast<int64_t>(got.width) * got.height;  // the decoded frame's own plane size
  // The check uses the decoded frame's own height, since in planar data the second and third
  // planes start after its extra rows as well.
  if (got.size < gotPlane * gotSamples * gb) return nullptr;
  auto* out = static_cast<unsigned char*>(std::calloc(1, static_cast<size_t>(frameSize) + 1));
  if (!out) return nullptr;
  bool gotPlanar = samples > 1 && got.planarConfiguration == 1;
  bool wantPlanar = samples > 1 && want.planarConfiguration == 1;
  for (int32_t s = 0; s < samples; ++s) {
    for (int64_t p = 0; p < n; ++p) {
      // For 3 samples, a wanted 2 x 2 image (n = 4) and a decoded 2 x 3 planar one (gotPlane = 6),
      // sample 1 of pixel 2 is read at 6 + 2 = 8 and, for an interleaved result, written at 2 * 3
      // + 1 = 7, each times its sample width.
      const uint8_t* in = got.data + (gotPlanar ? (s * gotPlane + p) : (p * samples + s)) * gb;
      unsigned char* o = out + (wantPlanar ? (s * n + p) : (p * samples + s)) * wb;
      std::memcpy(o, in, static_cast<size_t>(gb));  // little endian: the high bytes stay 0
    }
  }
  return out;
}

using Decoder = int32_t (*)(IFcodecBuffer*);

unsigned char* decodeFrame(DCrecord* dataset, BAstream* source, int64_t count, int64_t offset, Decoder decoder) {
  if (!dataset || !source || offset < 0) return nullptr;
  if (isJpeg2000(syntaxOf(dataset))) return nullptr;  // no decoder for it: refused, never shown as bytes
  if (BAstreamSeek(source, offset, 0) != 0) return nullptr;
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  unsigned char* out = nullptr;
  if (describe(dataset, &b.source)) {
    b.source.compression = IF_COMPRESSED;
    IFsetCodecStream(&b.source, source);
    b.source.size = count > 0 ? count : 0;  // the fragment's bytes, never read past
    IFsetCodecMemory(&b.destination, nullptr, 0, 0);
    if (decoder(&b) == IF_CODEC_OK) {
      // The result is a block of its own, so it outlives the release of the codec buffer below.
      // The source side, filled by describe, serves as the wanted layout.
      out = asDescribed(b.destination, b.source, DCframeSize(dataset));
    }
  }
  IFresetCodecIO(&b.source);  // the stream is the dataset's
  IFfreeCodecBuffer(&b);
  return out;
}

int32_t decodeJpegLossyChoice(IFcodecBuffer* b) { return IFdecodeJpeg(b); }
int32_t decodeJpegLosslessChoice(IFcodecBuffer* b) { return IFdecodeJpegLossless(b); }

using Encoder = int32_t (*)(IFcodecBuffer*);

int32_t encodeJlsLossless(IFcodecBuffer* b) { return IFencodeJls(b, 0); }

// Returns DC_OK or DC_CODEC_ERROR. littleEndianOnly is false for RLE, whose encoder gets the frame
// as it is, with the dataset's byte order on the source side.
int encodeFrame(DCrecord* dataset, const unsigned char* frame, BAstream* target, Encoder encoder, bool littleEndianOnly) {
  if (!dataset || !frame || !target) return DC_CODEC_ERROR;
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  if (!describe(dataset, &b.source)) return DC_CODEC_ERROR;
  int64_t size = IFcodecFrameSize(&b);
  const unsigned char* pixels = frame;
  unsigned char* swapped = nullptr;
  // The JPEG codecs take little-endian words: a big-endian frame is turned around in a copy.
  if (littleEndianOnly && b.source.byteOrder != IF_LITTLE_ENDIAN && b.source.bitsAllocated > 8) {
    // The loop below swaps pairs of bytes, which suits words of two bytes only.
    if (b.source.bitsAllocated > 16) return DC_CODEC_ERROR;
    swapped = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (!swapped) return DC_CODEC_ERROR;
    // A word 0x1234 stored as 12 34 becomes 34 12.
    for (int64_t i = 0; i + 1 < size; i += 2) {
      swapped[i] = frame[i + 1];
      swapped[i + 1] = frame[i];
    }
    pixels = swapped;
    b.source.byteOrder = IF_LITTLE_ENDIAN;
  }
  IFsetCodecMemory(&b.source, const_cast<unsigned char*>(pixels), size, 0);
  IFsetCodecStream(&b.destination, target);
  b.destination.byteOrder = IF_LITTLE_ENDIAN;
  b.destination.quality = DCgetJpegQuality(DCrootContext(dataset));
  int result = encoder(&b) == IF_CODEC_OK ? DC_OK : DC_CODEC_ERROR;
  IFresetCodecIO(&b.source);       // the frame is the caller's
  IFresetCodecIO(&b.destination);  // and so is the stream
  IFfreeCodecBuffer(&b);
  std::free(swapped);
  return result;
}

}  // namespace

// The frame number is unused: offset and count locate the data. A null dataset skips the syntax
// test and is turned down by decodeFrame.
unsigned char* IFdecodeJpegLossyFrame(DCrecord* dataset, BAstream* source, int32_t, int64_t count, int64_t offset) {
  if (dataset && isJpegLs(syntaxOf(dataset))) return decodeFrame(dataset, source, count, offset, IFdecodeJls);
  return decodeFrame(dataset, source, count, offset, decodeJpegLossyChoice);
}

unsigned char* IFdecodeJpegLosslessFrame(DCrecord* dataset, BAstream* source, int32_t, int64_t count, int64_t offset) {
  if (dataset && isJpegLs(syntaxOf(dataset))) return decodeFrame(dataset, source, count, offset, IFdecodeJls);
  return decodeFrame(dataset, source, count, offset, decodeJpegLosslessChoice);
}

unsigned char* IFdecodeRleFrame(DCrecord* dataset, BAstream* source, int32_t, int64_t count, int64_t offset) {
  return decodeFrame(dataset, source, count, offset, IFdecodeRle);
}

int IFencodeJpegLossyFrame(DCrecord* dataset, const unsigned char* frame, BAstream* target) {
  if (dataset && isJpegLs(syntaxOf(dataset))) return encodeFrame(dataset, frame, target, encodeJlsLossless, true);
  return encodeFrame(dataset, frame, target, IFencodeJpeg, true);
}

int IFencodeJpegLosslessFrame(DCrecord* dataset, const unsigned char* frame, BAstream* target) {
  // NEAR 0 is valid in the near-lossless JPEG-LS syntax too.
  if (dataset && isJpegLs(syntaxOf(dataset))) return encodeFrame(dataset, frame, target, encodeJlsLossless, true);
  return encodeFrame(dataset, frame, target, IFencodeJpegLossless, true);
}

int IFencodeRleFrame(DCrecord* dataset, const unsigned char* frame, BAstream* target) {
  return encodeFrame(dataset, frame, target, IFencodeRle, false);
}

void IFinstallCodecCallbacks() {
  DCcodecCallbacks t;
  // Entries left unassigned are handed over as null.
  std::memset(&t, 0, sizeof t);
  t.decodeJpegLossy = IFdecodeJpegLossyFrame;
  t.decodeJpegLossless = IFdecodeJpegLosslessFrame;
  t.decodeRle = IFdecodeRleFrame;
  t.encodeJpegLossy = IFencodeJpegLossyFrame;
  t.encodeJpegLossless = IFencodeJpegLosslessFrame;
  t.encodeRle = IFencodeRleFrame;
  DCinstallCodecCallbacks(&t);
}

void IFstartCodecs() {
  // Concurrent first calls wait until the table is installed.
  static std::once_flag once;
  std::call_once(once, IFinstallCodecCallbacks);
}
