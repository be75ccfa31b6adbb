/*
 * Manages the life of a codec record and moves bytes through either of its sides. A record must be
 * initialised before anything else, because freeing it reads its pointers. The attach, copy and
 * reset calls only overwrite pointers and never free or release, so ownership is the caller's
 * concern until IFfreeCodecBuffer runs. Read, write, tell and seek test for the stream kind and
 * treat any other kind as memory.
 */
#include "IFcodecBuffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "BAstream.h"

namespace {

// Zeroing leaves ioKind at 0, which the I/O functions handle as an empty memory side; -1 marks the
// fields for which 0 would be a real value or a misleading one.
void initSide(IFcodecImage* s) {
  std::memset(s, 0, sizeof *s);
  s->samplesPerPixel = -1;
  s->bitsAllocated = -1;
  s->bitsStored = -1;
  s->highBit = -1;
  s->planarConfiguration = -1;
}

// The block is freed whatever the kind, so a lent block must be detached with IFresetCodecIO
// first.
void freeSide(IFcodecImage* s) {
  std::free(s->data);
  s->data = nullptr;
  if (s->ioKind == IF_IO_STREAM && s->stream) BAstreamRelease(s->stream);
  s->stream = nullptr;
}

}  // namespace

int32_t IFinitCodecBuffer(IFcodecBuffer* b) {
  if (!b) return IF_CODEC_ARGUMENT;
  std::memset(b, 0, sizeof *b);
  initSide(&b->source);
  initSide(&b->destination);
  return 0;
}

void IFfreeCodecBuffer(IFcodecBuffer* b) {
  if (!b) return;
  freeSide(&b->source);
  freeSide(&b->destination);
  std::free(b->redLut);
  std::free(b->greenLut);
  std::free(b->blueLut);
  // Clears the freed pointers, so a second call finds nothing to free.
  IFinitCodecBuffer(b);
}

int32_t IFcopyCodecDescription(IFcodecImage* to, const IFcodecImage* from) {
  if (!to || !from) return IF_CODEC_ARGUMENT;
  if (to == from) return 0;
  to->width = from->width;
  to->height = from->height;
  to->byteOrder = from->byteOrder;
  to->samplesPerPixel = from->samplesPerPixel;
  to->bitsAllocated = from->bitsAllocated;
  to->bitsStored = from->bitsStored;
  to->highBit = from->highBit;
  to->pixelRepresentation = from->pixelRepresentation;
  to->compression = from->compression;
  to->photometric = from->photometric;
  to->planarConfiguration = from->planarConfiguration;
  to->planeIndex = from->planeIndex;
  return 0;
}

int64_t IFcodecFrameSize(const IFcodecBuffer* b) {
  if (!b) return 0;
  const IFcodecImage& s = b->source;
  if (s.width < 0 || s.height < 0 || s.bitsAllocated < 0) return 0;
  int64_t samples = s.samplesPerPixel < 1 ? 1 : s.samplesPerPixel;
  // Rounds up to whole bytes: 12 bits take (12 + 7) / 8 = 2, so 512 x 512 with one sample is
  // 524288 bytes.
  int64_t bytes = (static_cast<int64_t>(s.bitsAllocated) + 7) / 8;
  // Every factor is below 2^31, so the product of the two dimensions and the two small factors fits
  // unless it is absurd; saturate instead of wrapping.
  int64_t px = static_cast<int64_t>(s.width) * s.height;
  // The test for px != 0 also guards the division.
  if (px != 0 && bytes * samples > std::numeric_limits<int64_t>::max() / px) return std::numeric_limits<int64_t>::max();
  return bytes * samples * px;
}

int32_t IFsetCodecStream(IFcodecImage* side, BAstream* stream) {
  if (!side) return IF_CODEC_ARGUMENT;
  side->ioKind = IF_IO_STREAM;
  side->stream = stream;
  side->position = 0;
  return 0;
}

int32_t IFsetCodecMemory(IFcodecImage* side, uint8_t* data, int64_t size, int64_t position) {
  if (!side) return IF_CODEC_ARGUMENT;
  side->ioKind = IF_IO_MEMORY;
  side->data = data;
  side->size = size;
  side->position = position;
  return 0;
}

// Copies pointers, not bytes: both sides then refer to the same block or stream, and one must be
// reset before both are freed.
int32_t IFcopyCodecIO(IFcodecImage* to, const IFcodecImage* from) {
  if (!to || !from) return IF_CODEC_ARGUMENT;
  to->ioKind = from->ioKind;
  to->stream = from->stream;
  to->data = from->data;
  to->size = from->size;
  to->position = from->position;
  return 0;
}

int32_t IFresetCodecIO(IFcodecImage* side) {
  if (!side) return IF_CODEC_ARGUMENT;
  side->ioKind = IF_IO_MEMORY;
  side->stream = nullptr;
  side->data = nullptr;
  side->size = 0;
  side->position = 0;
  return 0;
}

size_t IFcodecWrite(const void* bytes, size_t elementSize, size_t count, IFcodecImage* side) {
  if (!side || elementSize == 0 || count == 0) return 0;
  if (side->ioKind == IF_IO_STREAM) return side->stream ? BAstreamWrite(side->stream, bytes, elementSize, count) : 0;
  // Keeps elementSize * count from wrapping.
  if (count > std::numeric_limits<size_t>::max() / elementSize) return 0;
  size_t n = elementSize * count;
  if (side->position < 0 || side->size < 0 || side->position > side->size ||
      n > static_cast<size_t>(std::numeric_limits<int64_t>::max() / 2))
    return 0;
  if (side->size - side->position < static_cast<int64_t>(n)) {
    // Growing by at least n is enough, since position never exceeds size here. A 10-byte write to
    // an empty side makes a block of 2048 with position 10, so size is the room and position tells
    // how much was written.
    int64_t grow = static_cast<int64_t>(n) > 2048 ? static_cast<int64_t>(n) : 2048;
    int64_t newSize = side->size + grow;
    auto* p = static_cast<uint8_t*>(std::realloc(side->data, static_cast<size_t>(newSize)));
    // A failed realloc leaves the old block valid and still attached.
    if (!p) return 0;
    std::memset(p + side->size, 0, static_cast<size_t>(grow));
    side->data = p;
    side->size = newSize;
  }
  std::memcpy(side->data + side->position, bytes, n);
  side->position += static_cast<int64_t>(n);
  return count;
}

size_t IFcodecRead(void* bytes, size_t elementSize, size_t count, IFcodecImage* side) {
  if (!side || elementSize == 0 || count == 0) return 0;
  if (side->ioKind == IF_IO_STREAM) return side->stream ? BAstreamRead(side->stream, bytes, elementSize, count) : 0;
  if (!side->data || side->position < 0 || side->position >= side->size) return 0;
  size_t left = static_cast<size_t>(side->size - side->position);
  // Only whole elements are read: with 10 bytes left, 5 elements of 4 become 2, and the last 2
  // bytes stay unread.
  if (count > left / elementSize) count = left / elementSize;
  size_t n = count * elementSize;
  if (n) std::memcpy(bytes, side->data + side->position, n);
  side->position += static_cast<int64_t>(n);
  return count;
}

int64_t IFcodecTell(IFcodecImage* side) {
  if (!side) return -1;
  if (side->ioKind == IF_IO_STREAM) return side->stream ? BAstreamTell(side->stream) : -1;
  return side->position;
}

int32_t IFcodecSeek(IFcodecImage* side, int64_t offset, int32_t origin) {
  if (!side) return -1;
  if (side->ioKind == IF_IO_STREAM) {
    if (!side->stream || origin < 0 || origin > 2) return -1;
    return BAstreamSeek(side->stream, offset, origin) == 0 ? 0 : -1;
  }
  int64_t target;
  if (origin == 0) {
    target = offset;
  } else if (origin == 1) {
    // Only a positive offset can overflow from a position of 0 or more.
    if ((offset > 0 && side->position > std::numeric_limits<int64_t>::max() - offset)) return -1;
    target = side->position + offset;
  } else {
    return -1;
  }
  // The end itself is refused too, so an empty block rejects even a seek to 0.
  if (target < 0 || target >= side->size) return -1;
  side->position = target;
  return 0;
}

// Works byte by byte, so the word needs no alignment: 12 34 56 78 becomes 78 56 34 12.
void IFswap32(void* word) {
  auto* b = static_cast<uint8_t*>(word);
  uint8_t t = b[0];
  b[0] = b[3];
  b[3] = t;
  t = b[1];
  b[1] = b[2];
  b[2] = t;
}

void IFswap16(void* word) {
  auto* b = static_cast<uint8_t*>(word);
  uint8_t t = b[0];
  b[0] = b[1];
  b[1] = t;
}
