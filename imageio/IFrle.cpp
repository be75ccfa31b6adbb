/*
 * Converts frames between raw pixel samples and byte planes packed as PackBits, either behind a
 * segment header or as bare planes. Encoding fetches the raw bytes with sourceFrame, addresses one
 * byte plane at a time by a start and a step, packs it into a heap buffer sized for the worst case
 * and hands the whole result to putBytes. Decoding expands the data with unpackBits through a
 * buffered reader and, for frames with a header, rebuilds multi-byte samples from their planes. No
 * state is kept between calls: positions and layout live in the caller's two sides, and the
 * destination's description is filled in after its data is delivered.
 */
#include "IFrle.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "IFbyteReader.h"

namespace {

// The count word and 15 offset words of 4 bytes fill the 64 header bytes exactly, so this limit
// also keeps offset reads and writes inside the header.
constexpr int kMaxSegments = 15;
constexpr int64_t kHeaderBytes = 64;

using ByteReader = IFbyteReader<4096>;

// Expands PackBits until `count` bytes are out; a run that would pass the end is cut. 0 or 6.
int32_t unpackBits(ByteReader* r, uint8_t* out, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    // The control byte selects the packet: 0 to 127 copies the next n + 1 bytes, 129 to 255
    // repeats the next byte 257 - n times. For example, 2 is followed by three literal bytes,
    // while 254 and then 7 gives three sevens.
    int n = IFreadByte(r);
    if (n < 0) return IF_CODEC_INPUT;
    if (n < 128) {
      int64_t len = n + 1;
      int64_t keep = len < count - done ? len : count - done;
      if (!IFreadBytes(r, out + done, static_cast<size_t>(keep))) return IF_CODEC_INPUT;
      done += keep;
      // The cut part of a literal run is not needed: the plane is complete.
    } else if (n > 128) {
      int v = IFreadByte(r);
      if (v < 0) return IF_CODEC_INPUT;
      int64_t len = 257 - n;
      int64_t keep = len < count - done ? len : count - done;
      std::memset(out + done, v, static_cast<size_t>(keep));
      done += keep;
    }
    // 128: no operation.
  }
  // Input after the last packet used, such as a pad byte, stays unread; callers must not take the
  // reader's position for the end of the segment.
  return IF_CODEC_OK;
}

// --- writing -------------------------------------------------------------------------------------

// Room for the PackBits output of n bytes, with the pad byte (the output stays below n + n / 128 + 3).
size_t packBound(size_t n) { return 2 * n + 16; }

// PackBits of the n bytes at in (taken with the given step) into out; the byte count written.
size_t packBits(const uint8_t* in, size_t n, size_t step, uint8_t* out) {
  size_t o = 0;
  size_t i = 0;
  while (i < n) {
    // The step lets one byte plane be packed straight out of interleaved or multi-byte samples,
    // without first copying it together.
    uint8_t b = in[i * step];
    size_t run = 1;
    while (i + run < n && run < 128 && in[(i + run) * step] == b) ++run;
    if (run >= 2) {
      // The control byte is 257 - run modulo 256: a run of 3 gives -2, stored as 254, and the
      // longest run of 128 gives 129. The no-operation value 128 is therefore never produced.
      out[o++] = static_cast<uint8_t>(1 - static_cast<int>(run));
      out[o++] = b;
      i += run;
      continue;
    }
    // A literal run stops at 128 bytes, at the end, or before three equal bytes (which code shorter as a
    // run); a pair inside it stays literal, since cutting the literal there would cost a control byte.
    size_t start = i;
    // The first byte is known to differ from its successor or to be the last one, so it can be
    // taken without a test.
    size_t len = 1;
    while (start + len < n && len < 128) {
      size_t j = start + len;
      // With A B B C the pair stays inside one literal of four bytes. With A B B B the literal
      // ends after A, and the next pass codes the three B as a run.
      if (j + 2 < n && in[j * step] == in[(j + 1) * step] && in[j * step] == in[(j + 2) * step]) break;
      ++len;
    }
    out[o++] = static_cast<uint8_t>(len - 1);
    for (size_t k = 0; k < len; ++k) out[o++] = in[(start + k) * step];
    i += len;
  }
  return o;
}

// Writes n bytes to the destination; a memory block that is there never grows. 0 or 11.
int32_t putBytes(IFcodecImage* dst, const uint8_t* bytes, size_t n, bool lent) {
  if (n == 0) return IF_CODEC_OK;
  // The room is tested before writing, so a block that is too small fails without receiving part
  // of the data. Comparing with size - position avoids a sum that could overflow.
  if (dst->ioKind == IF_IO_MEMORY && lent &&
      (dst->position < 0 || dst->size - dst->position < static_cast<int64_t>(n)))
    return IF_CODEC_WRITE;
  return IFcodecWrite(bytes, 1, n, dst) == n ? IF_CODEC_OK : IF_CODEC_WRITE;
}

// Memory sides pass even without a block, since a destination may still get one; a source's block
// has to be checked separately.
bool sideOk(const IFcodecImage* s) {
  if (s->ioKind == IF_IO_STREAM) return s->stream != nullptr;
  return s->ioKind == IF_IO_MEMORY;
}

// A destination that was never given a place is an empty memory side.
bool destinationOk(IFcodecImage* d) {
  // The kind is stored in the caller's descriptor, so the later tests of ioKind in the same call
  // see a memory side.
  if (d->ioKind == 0 && !d->data && !d->stream) d->ioKind = IF_IO_MEMORY;
  return sideOk(d);
}

// Byte i counts from the least significant. 0x01020304 is stored as 04 03 02 01 when little is
// set, otherwise as 01 02 03 04.
void putWord(uint8_t* at, uint32_t v, bool little) {
  for (int i = 0; i < 4; ++i) at[little ? i : 3 - i] = static_cast<uint8_t>(v >> (8 * i));
}

// The inverse of putWord; widening to uint32_t before the shift keeps a top byte of 128 or more
// out of the sign bit.
uint32_t getWord(const uint8_t* at, bool little) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[little ? i : 3 - i]) << (8 * i);
  return v;
}

// The source's frame bytes: a memory block in place (it must hold them), a stream read into *owned.
int32_t sourceFrame(IFcodecImage* src, int64_t bytes, const uint8_t** out, uint8_t** owned) {
  *owned = nullptr;
  if (src->ioKind == IF_IO_MEMORY) {
    if (!src->data || src->position < 0 || src->size - src->position < bytes) return IF_CODEC_INPUT;
    *out = src->data + src->position;
    // The position advances as a stream read would move it, and it stays advanced if the encoder
    // fails later.
    src->position += bytes;
    return IF_CODEC_OK;
  }
  if (src->ioKind != IF_IO_STREAM || !src->stream) return IF_CODEC_ARGUMENT;
  // At least one byte is requested because malloc(0) may return null, which would look like a lack
  // of memory.
  auto* buf = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes ? bytes : 1)));
  if (!buf) return IF_CODEC_MEMORY;
  if (IFcodecRead(buf, 1, static_cast<size_t>(bytes), src) != static_cast<size_t>(bytes)) {
    std::free(buf);
    return IF_CODEC_INPUT;
  }
  *out = buf;
  *owned = buf;
  return IF_CODEC_OK;
}

// Filled by layoutOf; after success pixels is positive and segments lies between 1 and 15.
struct Layout {
  int64_t pixels;    // width x height
  int32_t samples;
  int32_t bytes;     // per sample
  int32_t segments;  // samples x bytes
};

int32_t layoutOf(const IFcodecImage* s, Layout* l) {
  if (s->width <= 0 || s->height <= 0) return IF_CODEC_ARGUMENT;
  l->pixels = static_cast<int64_t>(s->width) * s->height;
  l->samples = s->samplesPerPixel < 1 ? 1 : s->samplesPerPixel;
  // Samples must fill whole bytes, as a segment holds one byte of each: 16 bits allocated passes,
  // 12 does not.
  if (s->bitsAllocated < 8 || s->bitsAllocated % 8 != 0) return IF_CODEC_DEPTH;
  l->bytes = s->bitsAllocated / 8;
  // Both factors are tested before their product, so the multiplication cannot overflow. Three
  // samples of 4 bytes give 12 segments and pass; four such samples give 16 and are refused.
  if (l->samples > kMaxSegments || l->bytes > kMaxSegments || l->samples * l->bytes > kMaxSegments)
    return IF_CODEC_DEPTH;
  l->segments = l->samples * l->bytes;
  return IF_CODEC_OK;
}

}  // namespace

// Plane k lands at byte b - 1 - k of each sample: with 2 bytes, plane 0 fills the odd output bytes
// and plane 1 the even ones. For samples of several bytes the buffers must not overlap, because
// plane 0 is spread over the whole output before plane 1 is read.
int32_t IFinterleaveRlePlanes(const uint8_t* planes, int64_t pixelCount, int32_t bytesPerSample, uint8_t* out) {
  if (!planes || !out || pixelCount < 0 || bytesPerSample < 1) return IF_CODEC_ARGUMENT;
  size_t n = static_cast<size_t>(pixelCount);
  size_t b = static_cast<size_t>(bytesPerSample);
  for (size_t k = 0; k < b; ++k) {
    const uint8_t* plane = planes + k * n;
    uint8_t* o = out + (b - 1 - k);
    for (size_t p = 0; p < n; ++p) o[p * b] = plane[p];
  }
  return IF_CODEC_OK;
}

// The frame is built completely in memory before anything is written, since the offsets in the
// header are known only after the preceding segments have been packed.
int32_t IFencodeRle(IFcodecBuffer* buffer) {
  if (!buffer) return IF_CODEC_ARGUMENT;
  IFcodecImage* src = &buffer->source;
  IFcodecImage* dst = &buffer->destination;
  if (!destinationOk(dst)) return IF_CODEC_ARGUMENT;
  Layout l;
  int32_t rc = layoutOf(src, &l);
  if (rc != IF_CODEC_OK) return rc;
  // Dividing by 64 as well leaves headroom for the doubling in packBound and for the header.
  if (l.pixels > std::numeric_limits<int64_t>::max() / 64 / l.segments) return IF_CODEC_MEMORY;
  int64_t frameBytes = l.pixels * l.segments;
  const uint8_t* frame = nullptr;
  uint8_t* ownedFrame = nullptr;
  rc = sourceFrame(src, frameBytes, &frame, &ownedFrame);
  if (rc != IF_CODEC_OK) return rc;

  size_t n = static_cast<size_t>(l.pixels);
  size_t cap = static_cast<size_t>(kHeaderBytes) + static_cast<size_t>(l.segments) * packBound(n);
  auto* out = static_cast<uint8_t*>(std::malloc(cap));
  if (!out) {
    std::free(ownedFrame);
    return IF_CODEC_MEMORY;
  }
  bool dstLittle = dst->byteOrder == IF_LITTLE_ENDIAN;
  bool srcLittle = src->byteOrder == IF_LITTLE_ENDIAN;
  bool planar = l.samples > 1 && src->planarConfiguration == 1;
  // Offset slots beyond the segment count must read as zero, and the loop below fills just the
  // used ones.
  std::memset(out, 0, static_cast<size_t>(kHeaderBytes));
  putWord(out, static_cast<uint32_t>(l.segments), dstLittle);
  size_t used = static_cast<size_t>(kHeaderBytes);
  size_t b = static_cast<size_t>(l.bytes);
  size_t spp = static_cast<size_t>(l.samples);
  for (int32_t seg = 0; seg < l.segments; ++seg) {
    size_t s = static_cast<size_t>(seg) / b;
    size_t k = static_cast<size_t>(seg) % b;  // 0: most significant byte
    // Segments run from the most significant byte down, so a little-endian source is read from its
    // last byte. With 3 interleaved little-endian samples of 2 bytes, segment 3 has s = 1 and k =
    // 1: it starts at byte 2 and steps by 6. In a planar frame it starts at byte 2n and steps by
    // 2.
    size_t byteInSample = srcLittle ? b - 1 - k : k;
    const uint8_t* first = planar ? frame + (s * n) * b + byteInSample : frame + s * b + byteInSample;
    size_t step = planar ? b : spp * b;
    // The offset is taken before packing, so the first one is 64. If that segment packs to 5 bytes
    // it ends at 69, is padded to 70, and 70 becomes the next offset.
    putWord(out + 4 + 4 * seg, static_cast<uint32_t>(used), dstLittle);
    used += packBits(first, n, step, out + used);
    if (used & 1) out[used++] = 0;
  }
  std::free(ownedFrame);
  // Offsets are 32-bit words; a larger result may hold truncated ones, so it is dropped before
  // anything reaches the destination.
  if (used > static_cast<size_t>(std::numeric_limits<uint32_t>::max())) {
    std::free(out);
    return IF_CODEC_DEPTH;
  }
  bool lent = dst->ioKind == IF_IO_MEMORY && dst->data != nullptr;
  rc = putBytes(dst, out, used, lent);
  std::free(out);
  if (rc != IF_CODEC_OK) return rc;
  // The header words were written in the destination's byte order, so that order must survive the
  // copy of the source's description.
  int32_t order = dst->byteOrder;
  IFcopyCodecDescription(dst, src);
  dst->byteOrder = order;
  dst->samplesPerPixel = l.samples;
  dst->compression = IF_COMPRESSED;
  dst->planeIndex = 0;
  return IF_CODEC_OK;
}

int32_t IFdecodeRle(IFcodecBuffer* buffer) {
  if (!buffer) return IF_CODEC_ARGUMENT;
  IFcodecImage* src = &buffer->source;
  IFcodecImage* dst = &buffer->destination;
  if (!sideOk(src) || !destinationOk(dst)) return IF_CODEC_ARGUMENT;
  if (src->ioKind == IF_IO_MEMORY && (!src->data || src->position < 0 || src->position > src->size))
    return IF_CODEC_ARGUMENT;
  Layout l;
  int32_t rc = layoutOf(src, &l);
  if (rc != IF_CODEC_OK) return rc;

  // Header offsets count from the frame's first byte, so this position is the base of the seeks
  // below.
  int64_t start = IFcodecTell(src);
  if (start < 0) return IF_CODEC_INPUT;
  // The bytes of the frame when known: what a memory block holds from here, or a stream's size.
  int64_t frameLength = -1;
  if (src->ioKind == IF_IO_MEMORY)
    frameLength = src->size - start;
  else if (src->size > 0)
    frameLength = src->size;

  uint8_t header[kHeaderBytes];
  if (IFcodecRead(header, 1, sizeof header, src) != sizeof header) return IF_CODEC_INPUT;
  bool little = src->byteOrder == IF_LITTLE_ENDIAN;
  uint32_t count = getWord(header, little);
  if (count < 1 || count > static_cast<uint32_t>(kMaxSegments)) return IF_CODEC_INPUT;
  if (count != static_cast<uint32_t>(l.segments)) return IF_CODEC_INPUT;
  // The extra entry holds the end of the last segment, so the loop can take each length as a
  // difference of neighbours.
  int64_t offsets[kMaxSegments + 1];
  for (uint32_t i = 0; i < count; ++i) {
    offsets[i] = getWord(header + 4 + 4 * i, little);
    // Strictly rising offsets from 64 on keep segments out of the header and give every segment
    // with a known end at least one byte.
    if (offsets[i] < kHeaderBytes || (i > 0 && offsets[i] <= offsets[i - 1])) return IF_CODEC_INPUT;
    if (frameLength >= 0 && offsets[i] >= frameLength) return IF_CODEC_INPUT;
  }
  // With offsets 64 and 100 and a frame length of 150, the segments get limits of 36 and 50 bytes.
  // An unknown length of -1 leaves the last segment unlimited.
  offsets[count] = frameLength;

  if (l.pixels > std::numeric_limits<int64_t>::max() / l.segments) return IF_CODEC_MEMORY;
  int64_t need = l.pixels * l.segments;
  size_t n = static_cast<size_t>(l.pixels);
  size_t b = static_cast<size_t>(l.bytes);

  uint8_t* out;
  uint8_t* allocated = nullptr;
  // A block supplied by the caller is decoded into directly, so a failure midway can leave it
  // partly overwritten with its position unmoved.
  if (dst->ioKind == IF_IO_MEMORY && dst->data) {
    if (dst->position < 0 || dst->size - dst->position < need) return IF_CODEC_WRITE;
    out = dst->data + dst->position;
  } else {
    allocated = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(need)));
    if (!allocated) return IF_CODEC_MEMORY;
    out = allocated;
  }
  // Multi-byte samples need a scratch plane, because unpackBits writes contiguous bytes;
  // single-byte planes go straight to the output, and a null plane is then no error.
  uint8_t* plane = b > 1 ? static_cast<uint8_t*>(std::malloc(n)) : nullptr;
  auto* reader = static_cast<ByteReader*>(std::malloc(sizeof(ByteReader)));
  if ((b > 1 && !plane) || !reader) {
    std::free(plane);
    std::free(reader);
    std::free(allocated);
    return IF_CODEC_MEMORY;
  }
  rc = IF_CODEC_OK;
  for (uint32_t seg = 0; seg < count && rc == IF_CODEC_OK; ++seg) {
    // The reader fetches ahead and may leave padding unread, so the source has to be positioned
    // anew for each segment.
    if (IFcodecSeek(src, start + offsets[seg], 0) != 0) {
      rc = IF_CODEC_INPUT;
      break;
    }
    int64_t limit = offsets[seg + 1] >= 0 ? offsets[seg + 1] - offsets[seg] : -1;
    IFbyteReaderInit(reader, src, limit);
    size_t s = seg / b;
    size_t k = seg % b;  // 0: most significant byte
    if (b == 1) {
      rc = unpackBits(reader, out + s * n, static_cast<int64_t>(n));
    } else {
      rc = unpackBits(reader, plane, static_cast<int64_t>(n));
      if (rc == IF_CODEC_OK) {
        // The most significant plane goes to the last byte of each sample, which makes the output
        // little-endian whatever the source's byte order.
        uint8_t* o = out + s * n * b + (b - 1 - k);
        for (size_t p = 0; p < n; ++p) o[p * b] = plane[p];
      }
    }
  }
  std::free(plane);
  std::free(reader);
  if (rc == IF_CODEC_OK && allocated) {
    if (dst->ioKind == IF_IO_MEMORY) {
      // The block passes to the destination; clearing the local pointer keeps the free below from
      // releasing it.
      dst->data = allocated;
      dst->size = need;
      dst->position = need;
      allocated = nullptr;
    } else {
      rc = putBytes(dst, allocated, static_cast<size_t>(need), false);
    }
  } else if (rc == IF_CODEC_OK) {
    // Data decoded in place never went through putBytes, so the position is advanced here.
    dst->position += need;
  }
  std::free(allocated);
  if (rc != IF_CODEC_OK) return rc;
  IFcopyCodecDescription(dst, src);
  dst->samplesPerPixel = l.samples;
  dst->byteOrder = IF_LITTLE_ENDIAN;
  dst->compression = IF_UNCOMPRESSED;
  dst->planarConfiguration = l.samples > 1 ? 1 : 0;
  dst->planeIndex = 0;
  return IF_CODEC_OK;
}

// Writes bare planes without header or offsets, so a reader has to know the plane size to find
// where one ends.
int32_t IFencodeRlePlane(IFcodecBuffer* buffer) {
  if (!buffer) return IF_CODEC_ARGUMENT;
  IFcodecImage* src = &buffer->source;
  IFcodecImage* dst = &buffer->destination;
  if (src->bitsAllocated != 8 || !destinationOk(dst)) return IF_CODEC_ARGUMENT;
  if (src->width <= 0 || src->height <= 0) return IF_CODEC_ARGUMENT;
  int32_t samples = src->samplesPerPixel < 1 ? 1 : src->samplesPerPixel;
  if (samples > kMaxSegments || src->planeIndex > samples) return IF_CODEC_ARGUMENT;
  size_t n = static_cast<size_t>(src->width) * static_cast<size_t>(src->height);
  const uint8_t* frame = nullptr;
  uint8_t* owned = nullptr;
  // The whole frame is taken even when a single plane is wanted, so the source always advances by
  // all samples.
  int32_t rc = sourceFrame(src, static_cast<int64_t>(n) * samples, &frame, &owned);
  if (rc != IF_CODEC_OK) return rc;
  // planeIndex counts from 1: 2 selects just k = 1, while 0 with three samples selects k = 0 to 2.
  int32_t first = src->planeIndex > 0 ? src->planeIndex - 1 : 0;
  int32_t last = src->planeIndex > 0 ? src->planeIndex - 1 : samples - 1;
  size_t cap = static_cast<size_t>(last - first + 1) * packBound(n);
  auto* out = static_cast<uint8_t*>(std::malloc(cap));
  if (!out) {
    std::free(owned);
    return IF_CODEC_MEMORY;
  }
  bool planar = samples == 1 || src->planarConfiguration == 1;
  size_t used = 0;
  for (int32_t k = first; k <= last; ++k) {
    const uint8_t* p = planar ? frame + static_cast<size_t>(k) * n : frame + k;
    // Packing starts afresh for each plane, so no packet spans two planes. They follow without
    // padding in between; the pad byte comes once, after the last.
    used += packBits(p, n, planar ? 1 : static_cast<size_t>(samples), out + used);
  }
  if (used & 1) out[used++] = 0;
  std::free(owned);
  rc = putBytes(dst, out, used, dst->ioKind == IF_IO_MEMORY && dst->data != nullptr);
  std::free(out);
  if (rc != IF_CODEC_OK) return rc;
  int32_t order = dst->byteOrder;
  IFcopyCodecDescription(dst, src);
  dst->byteOrder = order;
  dst->planarConfiguration = 1;
  dst->compression = IF_COMPRESSED;
  return IF_CODEC_OK;
}

int32_t IFdecodeRlePlane(IFcodecBuffer* buffer) {
  if (!buffer) return IF_CODEC_ARGUMENT;
  IFcodecImage* src = &buffer->source;
  IFcodecImage* dst = &buffer->destination;
  if (!sideOk(src) || !destinationOk(dst)) return IF_CODEC_ARGUMENT;
  if (src->width <= 0 || src->height <= 0 || src->bitsAllocated < 8 || src->bitsAllocated % 8) return IF_CODEC_ARGUMENT;
  // Interleaved data is expanded as one block: 512 x 512 with three 8-bit samples gives 786432
  // bytes. With planar configuration 1 the same image gives 262144, a single plane per call.
  int64_t c = static_cast<int64_t>(src->bitsAllocated / 8) * src->width * src->height;
  if (src->planarConfiguration == 0 && src->samplesPerPixel > 1) c *= src->samplesPerPixel;
  auto* reader = static_cast<ByteReader*>(std::malloc(sizeof(ByteReader)));
  auto* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(c)));
  if (!reader || !out) {
    std::free(reader);
    std::free(out);
    return IF_CODEC_MEMORY;
  }
  // Unlike IFdecodeRle there are no offsets to bound the data, so the limit is a stream's stated
  // size or none.
  IFbyteReaderInit(reader, src, src->ioKind == IF_IO_STREAM && src->size > 0 ? src->size : -1);
  int32_t rc = unpackBits(reader, out, c);
  // Give back what was read ahead, so the source stands just after the bytes used.
  if (reader->have > reader->at) IFcodecSeek(src, -static_cast<int64_t>(reader->have - reader->at), 1);
  std::free(reader);
  // The destination receives data only after the full expansion succeeded; short input leaves it
  // without partial output.
  if (rc == IF_CODEC_OK) rc = putBytes(dst, out, static_cast<size_t>(c), dst->ioKind == IF_IO_MEMORY && dst->data != nullptr);
  std::free(out);
  if (rc != IF_CODEC_OK) return rc;
  IFcopyCodecDescription(dst, src);
  dst->compression = IF_UNCOMPRESSED;
  return IF_CODEC_OK;
}
