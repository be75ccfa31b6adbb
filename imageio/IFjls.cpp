// JPEG-LS through CharLS's C interface (no exceptions cross it).
#include <charls/charls.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "IFjpegDriver.h"

namespace {

constexpr int64_t kMaxCompressed = int64_t{1} << 31;

// The compressed bytes of the source side: a memory block is used in place, a stream is read up to its
// size (or to its end when the size is unknown). *owned is set when the caller must free the bytes.
int32_t sourceBytes(IFcodecImage* s, const uint8_t** bytes, size_t* n, uint8_t** owned) {
  *owned = nullptr;
  if (s->ioKind == IF_IO_MEMORY) {
    if (!s->data || s->position < 0 || s->position > s->size) return IF_CODEC_ARGUMENT;
    *bytes = s->data + s->position;
    *n = static_cast<size_t>(s->size - s->position);
    s->position = s->size;
    return IF_CODEC_OK;
  }
  if (s->ioKind != IF_IO_STREAM || !s->stream) return IF_CODEC_ARGUMENT;
  size_t cap = s->size > 0 ? static_cast<size_t>(s->size < kMaxCompressed ? s->size : kMaxCompressed) : 65536;
  size_t len = 0;
  uint8_t* buf = static_cast<uint8_t*>(std::malloc(cap));
  if (!buf) return IF_CODEC_MEMORY;
  for (;;) {
    size_t got = IFcodecRead(buf + len, 1, cap - len, s);
    len += got;
    if (s->size > 0) {
      if (len == cap || got == 0) break;
      continue;
    }
    if (got == 0) break;
    if (len == cap) {
      if (static_cast<int64_t>(cap) >= kMaxCompressed) break;
      auto* grown = static_cast<uint8_t*>(std::realloc(buf, cap * 2));
      if (!grown) {
        std::free(buf);
        return IF_CODEC_MEMORY;
      }
      buf = grown;
      cap *= 2;
    }
  }
  *bytes = buf;
  *n = len;
  *owned = buf;
  return IF_CODEC_OK;
}

int32_t statusOf(charls_jpegls_errc e) {
  if (e == charls::jpegls_errc::success) return IF_CODEC_OK;
  if (e == charls::jpegls_errc::not_enough_memory) return IF_CODEC_MEMORY;
  return IF_CODEC_ERROR;
}

// A JPEG-LS stream ends with its EOI marker, perhaps followed by a few padding bytes of any value
// (encoders pad fragments to an even length with 0x00, 0xFF or whatever byte). Entropy-coded data
// never holds FF D9 (a byte after 0xFF has its high bit clear), so the marker near the end is the EOI.
// The library takes seconds over a stream cut short before giving up, so such a stream is refused.
bool endsWithEoi(const uint8_t* bytes, size_t n) {
  size_t from = n > 16 ? n - 16 : 0;
  for (size_t i = n; i-- > from + 1;)
    if (bytes[i - 1] == 0xFF && bytes[i] == 0xD9) return true;
  return false;
}

// Where the final EOI starts, and how many 0x00 bytes stand right before it; false without an EOI.
bool paddingBeforeEoi(const uint8_t* bytes, size_t n, size_t* eoi, size_t* zeros) {
  size_t from = n > 16 ? n - 16 : 0;
  for (size_t i = n; i-- > from + 1;)
    if (bytes[i - 1] == 0xFF && bytes[i] == 0xD9) {
      *eoi = i - 1;
      // A 0x00 right after 0xFF belongs to the entropy-coded data (the bit stuffing after 0xFF).
      size_t z = 0;
      while (z < *eoi && bytes[*eoi - 1 - z] == 0x00 && !(z + 1 < *eoi && bytes[*eoi - 2 - z] == 0xFF)) ++z;
      *zeros = z;
      return true;
    }
  return false;
}

int32_t decodeOnce(const uint8_t* bytes, size_t n, IFcodecBuffer* b, charls_jpegls_errc* error);

// Some encoders write 0x00 bytes between the last entropy-coded byte and the EOI, which the library
// refuses ("the leading start byte (0xFF) for a JPEG marker was not found" for one byte, "the source
// buffer still contains encoded data" for more). Such a stream is decoded again, once, without that
// padding.
int32_t decodeBytes(const uint8_t* bytes, size_t n, IFcodecBuffer* b) {
  if (!endsWithEoi(bytes, n)) return IF_CODEC_INPUT;
  charls_jpegls_errc error = charls::jpegls_errc::success;
  int32_t rc = decodeOnce(bytes, n, b, &error);
  size_t eoi = 0, zeros = 0;
  const bool trailing = error == charls::jpegls_errc::jpeg_marker_start_byte_not_found ||
                        error == charls::jpegls_errc::too_much_encoded_data;
  if (rc == 0 || !trailing || !paddingBeforeEoi(bytes, n, &eoi, &zeros) || zeros == 0)
    return rc;
  std::vector<uint8_t> trimmed(bytes, bytes + (eoi - zeros));
  trimmed.push_back(0xFF);
  trimmed.push_back(0xD9);
  return decodeOnce(trimmed.data(), trimmed.size(), b, &error);
}

int32_t decodeOnce(const uint8_t* bytes, size_t n, IFcodecBuffer* b, charls_jpegls_errc* error) {
  IFcodecImage* dst = &b->destination;
  charls_jpegls_decoder* dec = charls_jpegls_decoder_create();
  if (!dec) return IF_CODEC_MEMORY;
  charls_frame_info fi{};
  charls_interleave_mode mode{};
  size_t need = 0;
  auto keep = [error](charls_jpegls_errc e) {
    if (e != charls::jpegls_errc::success) *error = e;
    return statusOf(e);
  };
  int32_t rc = keep(charls_jpegls_decoder_set_source_buffer(dec, bytes, n));
  if (rc == 0) rc = keep(charls_jpegls_decoder_read_header(dec));
  if (rc == 0) rc = keep(charls_jpegls_decoder_get_frame_info(dec, &fi));
  if (rc == 0) rc = keep(charls_jpegls_decoder_get_interleave_mode(dec, &mode));
  if (rc == 0 && fi.component_count != 1 && fi.component_count != 3) rc = IF_CODEC_COMPONENTS;
  if (rc == 0 && (fi.bits_per_sample < 2 || fi.bits_per_sample > 16)) rc = IF_CODEC_DEPTH;
  if (rc == 0) rc = keep(charls_jpegls_decoder_get_destination_size(dec, 0, &need));
  uint8_t* allocated = nullptr;
  uint8_t* base = nullptr;
  if (rc == 0) {
    if (dst->data) {
      if (dst->position < 0 || dst->size - dst->position < static_cast<int64_t>(need))
        rc = IF_CODEC_ARGUMENT;
      else
        base = dst->data + dst->position;
    } else {
      allocated = static_cast<uint8_t*>(std::calloc(1, need ? need : 1));
      if (!allocated) rc = IF_CODEC_MEMORY;
      base = allocated;
    }
  }
  if (rc == 0) rc = keep(charls_jpegls_decoder_decode_to_buffer(dec, base, need, 0));
  charls_jpegls_decoder_destroy(dec);
  if (rc != 0) {
    std::free(allocated);
    return rc;
  }
  if (allocated) {
    if (dst->ioKind == 0) dst->ioKind = IF_IO_MEMORY;
    dst->data = allocated;
    dst->size = static_cast<int64_t>(need);
    dst->position = static_cast<int64_t>(need);
  } else {
    dst->position += static_cast<int64_t>(need);
  }
  const IFcodecImage* src = &b->source;
  dst->width = static_cast<int32_t>(fi.width);
  dst->height = static_cast<int32_t>(fi.height);
  dst->byteOrder = IF_LITTLE_ENDIAN;
  dst->compression = IF_UNCOMPRESSED;
  dst->samplesPerPixel = fi.component_count;
  dst->bitsAllocated = fi.bits_per_sample <= 8 ? 8 : 16;
  dst->bitsStored = fi.bits_per_sample;
  dst->highBit = fi.bits_per_sample - 1;
  dst->pixelRepresentation = src->pixelRepresentation;
  dst->planarConfiguration = fi.component_count > 1 && mode == charls::interleave_mode::none ? 1 : 0;
  dst->planeIndex = 0;
  if (fi.component_count == 3)
    dst->photometric = IF_PHOTO_RGB;
  else
    dst->photometric = src->photometric == IF_PHOTO_MONOCHROME1 ? IF_PHOTO_MONOCHROME1 : IF_PHOTO_MONOCHROME2;
  return IF_CODEC_OK;
}

}  // namespace

int32_t IFdecodeJls(IFcodecBuffer* b) {
  if (!b) return IF_CODEC_ARGUMENT;
  const uint8_t* bytes = nullptr;
  size_t n = 0;
  uint8_t* owned = nullptr;
  int32_t rc = sourceBytes(&b->source, &bytes, &n, &owned);
  if (rc != 0) return rc;
  rc = decodeBytes(bytes, n, b);
  std::free(owned);
  return rc;
}

int32_t IFencodeJls(IFcodecBuffer* b, int32_t nearLossless) {
  if (!b) return IF_CODEC_ARGUMENT;
  IFcodecImage* src = &b->source;
  IFcodecImage* dst = &b->destination;
  if (dst->ioKind == 0 && !dst->data && !dst->stream) dst->ioKind = IF_IO_MEMORY;  // never given a place
  if (!src->data || !(dst->ioKind == IF_IO_MEMORY || (dst->ioKind == IF_IO_STREAM && dst->stream)))
    return IF_CODEC_ARGUMENT;
  if (src->width <= 0 || src->height <= 0 || src->width > 65535 || src->height > 65535) return IF_CODEC_ARGUMENT;
  int32_t samples = src->samplesPerPixel < 1 ? 1 : src->samplesPerPixel;
  if (samples != 1 && samples != 3) return IF_CODEC_COMPONENTS;
  if (src->bitsAllocated != 8 && src->bitsAllocated != 16) return IF_CODEC_DEPTH;
  if (nearLossless < 0 || nearLossless > 255) return IF_CODEC_ARGUMENT;
  int32_t sampleBytes = src->bitsAllocated / 8;
  int64_t count = static_cast<int64_t>(src->width) * src->height * samples;
  int64_t frame = count * sampleBytes;
  if (src->position < 0 || src->size - src->position < frame) return IF_CODEC_INPUT;
  const uint8_t* pixels = src->data + src->position;

  // The stored bits, unless some sample uses more (sign-extended values): then the whole word.
  int32_t bits = src->bitsStored >= 2 && src->bitsStored <= src->bitsAllocated ? src->bitsStored : src->bitsAllocated;
  if (sampleBytes == 2 && bits < 16) {
    uint32_t limit = (1u << bits) - 1;
    for (int64_t i = 0; i < count; ++i) {
      uint16_t v;
      std::memcpy(&v, pixels + 2 * i, 2);
      if (v > limit) {
        bits = 16;
        break;
      }
    }
  } else if (sampleBytes == 1 && bits < 8) {
    uint32_t limit = (1u << bits) - 1;
    for (int64_t i = 0; i < count; ++i)
      if (pixels[i] > limit) {
        bits = 8;
        break;
      }
  }

  charls_jpegls_encoder* enc = charls_jpegls_encoder_create();
  if (!enc) return IF_CODEC_MEMORY;
  charls_frame_info fi{static_cast<uint32_t>(src->width), static_cast<uint32_t>(src->height), bits, samples};
  charls_interleave_mode mode = samples == 1 ? charls::interleave_mode::none
                                : src->planarConfiguration == 1 ? charls::interleave_mode::none
                                                                : charls::interleave_mode::sample;
  size_t room = 0;
  int32_t rc = statusOf(charls_jpegls_encoder_set_frame_info(enc, &fi));
  if (rc == 0) rc = statusOf(charls_jpegls_encoder_set_near_lossless(enc, nearLossless));
  if (rc == 0) rc = statusOf(charls_jpegls_encoder_set_interleave_mode(enc, mode));
  if (rc == 0) rc = statusOf(charls_jpegls_encoder_get_estimated_destination_size(enc, &room));
  uint8_t* out = nullptr;
  if (rc == 0) {
    out = static_cast<uint8_t*>(std::malloc(room));
    if (!out) rc = IF_CODEC_MEMORY;
  }
  if (rc == 0) rc = statusOf(charls_jpegls_encoder_set_destination_buffer(enc, out, room));
  if (rc == 0) rc = statusOf(charls_jpegls_encoder_encode_from_buffer(enc, pixels, static_cast<size_t>(frame), 0));
  size_t written = 0;
  if (rc == 0) rc = statusOf(charls_jpegls_encoder_get_bytes_written(enc, &written));
  charls_jpegls_encoder_destroy(enc);
  if (rc == 0) {
    // A lent memory block never grows.
    if (dst->ioKind == IF_IO_MEMORY && dst->data &&
        (dst->position < 0 || dst->size - dst->position < static_cast<int64_t>(written)))
      rc = IF_CODEC_WRITE;
    else if (IFcodecWrite(out, 1, written, dst) != written)
      rc = IF_CODEC_WRITE;
  }
  std::free(out);
  if (rc != 0) return rc;
  int32_t order = dst->byteOrder;
  IFcopyCodecDescription(dst, src);
  dst->byteOrder = order;
  dst->compression = IF_COMPRESSED;
  dst->samplesPerPixel = samples;
  return IF_CODEC_OK;
}
