// Overlay plane lists: building them from overlay records and unpacking their bits per frame.
#include "DCODoverlay.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "BAstream.h"
#include "DCdataset.h"
#include "DCread.h"
#include "OB.h"

// Keeps a reference-counted, linked list of overlay planes and unpacks their bits into a shared
// buffer holding one byte per pixel. A plane is appended to a list, then filled from an overlay
// record, which also widens the list's extent; only then can its frames be read. Reading allocates
// the buffer on demand and ORs each plane's own bit into it, so planes can be read in any order.
// Destroying a list unlinks its planes before releasing them, so a plane retained elsewhere
// survives with no pointer back to the list. The last functions recognise one maker's fluoroscopy
// images and fetch their curve.
DCODoverlayPlaneList::~DCODoverlayPlaneList() {
  DCODoverlayPlane* p = first;
  first = last = nullptr;
  while (p) {
    DCODoverlayPlane* n = p->next;
    p->next = nullptr;
    p->list = nullptr;
    DCODreleaseOverlay(p);
    p = n;
  }
  std::free(buffer);
}

DCODoverlayPlaneList* DCODnewOverlayPlaneList() {
  auto* l = new (std::nothrow) DCODoverlayPlaneList();
  if (l) l->refCount = 1;
  return l;
}

int DCODretainOverlay(DCODoverlayObject* o) { return o ? ++o->refCount : 0; }

// Returns the references left, or 0 once the object is deleted, after which the pointer must not
// be used.
int DCODreleaseOverlay(DCODoverlayObject* o) {
  if (!o) return 0;
  int n = --o->refCount;
  if (n <= 0) {
    delete o;
    return 0;
  }
  return n;
}

// The list owns the plane's single reference; a caller that wants the plane to outlive the list
// must retain it.
DCODoverlayPlane* DCODaddOverlayPlane(DCODoverlayPlaneList* list) {
  if (!list || list->count >= DCOD_MAX_OVERLAY_PLANES) return nullptr;
  auto* p = new (std::nothrow) DCODoverlayPlane();
  if (!p) return nullptr;
  p->refCount = 1;
  p->list = list;
  if (list->last) list->last->next = p;
  else list->first = p;
  list->last = p;
  ++list->count;
  return p;
}

// Unlinks without releasing: the list's reference passes to the caller, who must release it.
DCODoverlayPlane* DCODremoveLastOverlayPlane(DCODoverlayPlaneList* list) {
  if (!list || !list->last) return nullptr;
  DCODoverlayPlane* last = list->last;
  DCODoverlayPlane* prev = nullptr;
  // Links run forward only, so finding the new tail means walking from the head; prev stays null
  // when the list had one plane.
  for (DCODoverlayPlane* p = list->first; p != last; p = p->next) prev = p;
  if (prev) prev->next = nullptr;
  else list->first = nullptr;
  list->last = prev;
  --list->count;
  last->list = nullptr;
  return last;
}

// Returns 0 on success and -1 when the record does not fit the image. The plane must already
// belong to a list, because the list's extent is updated here too.
int DCODinitOverlayPlane(DCODoverlayPlane* plane, const _imageOB* image, const _overlayOB* ov) {
  if (!plane || !image || !ov || !plane->list) return -1;
  int32_t bits = ov->bitsAllocated;
  // One bit means a separate bitmap; otherwise the overlay sits in the image's own pixels and must
  // share their size.
  if (bits != 1 && bits != image->bitsAllocated) return -1;
  if (bits != 1) {
    if (!(bits == 8 || bits == 16)) return -1;
    if (image->samplesPerPixel > 1) return -1;
  }
  if (ov->columns != image->columns || ov->rows != image->rows) return -1;
  if (ov->originRow != 1 || ov->originColumn != 1) return -1;
  if (ov->columns <= 0 || ov->rows <= 0) return -1;
  plane->width = ov->columns;
  plane->height = ov->rows;
  plane->originColumn = ov->originColumn;
  plane->originRow = ov->originRow;
  plane->bitsAllocated = bits;
  plane->bitPosition = ov->bitPosition;
  plane->frames = ov->frames > 0 ? ov->frames : 1;
  plane->frameOrigin = ov->frameOrigin > 0 ? ov->frameOrigin : 1;
  // An overlay cannot cover frames the image does not have.
  int32_t imageFrames = image->numberOfFrames > 0 ? image->numberOfFrames : 1;
  if (plane->frameOrigin > imageFrames) return -1;
  // With 10 image frames, an origin of 8 and 5 overlay frames, min(5, 10 - 8 + 1) leaves 3: frames
  // 8 to 10.
  plane->frames = std::min(plane->frames, imageFrames - plane->frameOrigin + 1);
  plane->dataOffset = ov->dataOffset;
  plane->dataLength = ov->dataLength;
  // An empty VR is taken as OW, so the data is later read as 16-bit words.
  std::strncpy(plane->vr, ov->vr[0] ? ov->vr : "OW", 3);
  plane->vr[3] = '\0';
  plane->number = ov->number;
  OBcopyText(plane->label, sizeof plane->label, ov->label);

  DCODoverlayPlaneList* l = plane->list;
  // -9999 marks a list that has no extent yet; the first plane sets it, along with the byte order
  // for the whole list.
  if (l->originColumn == -9999) {
    l->originColumn = plane->originColumn;
    l->originRow = plane->originRow;
    l->width = plane->width;
    l->height = plane->height;
    l->frames = plane->frames;
    l->frameOrigin = plane->frameOrigin;
    l->byteOrder = image->importInfo && std::strcmp(image->importInfo->byteOrder, "BIG_ENDIAN") == 0 ? 4321 : 1234;
  } else {
    int32_t x0 = std::min(l->originColumn, plane->originColumn), y0 = std::min(l->originRow, plane->originRow);
    int32_t x1 = std::max(l->originColumn + l->width, plane->originColumn + plane->width);
    int32_t y1 = std::max(l->originRow + l->height, plane->originRow + plane->height);
    l->originColumn = x0;
    l->originRow = y0;
    l->width = x1 - x0;
    l->height = y1 - y0;
    // end is one past the last frame. Frames 1-3 joined with 5-8 give end 9, origin 1 and 8
    // frames, so gaps between planes get buffer space too.
    int32_t end = std::max(l->frameOrigin + l->frames, plane->frameOrigin + plane->frames);
    l->frameOrigin = std::min(l->frameOrigin, plane->frameOrigin);
    l->frames = end - l->frameOrigin;
    // The buffer, if any, was sized for the old extent.
    DCODfreeOverlayBuffer(l);
  }
  return 0;
}

int DCODoverlayPlaneCount(const DCODoverlayPlaneList* l) { return l ? l->count : 0; }
int DCODoverlayListDepth(const DCODoverlayPlaneList* l) { return l ? l->depth : 0; }
DCODoverlayPlane* DCODfirstOverlayPlane(const DCODoverlayPlaneList* l) { return l ? l->first : nullptr; }
DCODoverlayPlane* DCODnextOverlayPlane(const DCODoverlayPlaneList* l, const DCODoverlayPlane* p) {
  return l && p ? p->next : nullptr;
}
int DCODoverlayPlaneWidth(const DCODoverlayPlane* p) { return p ? p->width : 0; }
int DCODoverlayPlaneHeight(const DCODoverlayPlane* p) { return p ? p->height : 0; }
int DCODoverlayPlaneFrameCount(const DCODoverlayPlane* p) { return p ? p->frames : 0; }
int DCODoverlayPlaneNumber(const DCODoverlayPlane* p) { return p ? p->number : 0; }
bool DCODoverlayInPixelData(const DCODoverlayPlane* p) { return p && !(p->bitsAllocated == 1 && p->bitPosition == 0); }

// Returns the start of one frame's bytes, or null if the list does not cover that frame. The
// pointer dies when the buffer is freed, which also happens when a further plane is initialised.
uint8_t* DCODoverlayBuffer(DCODoverlayPlaneList* l, int frame) {
  if (!l || l->frames <= 0 || l->width <= 0 || l->height <= 0) return nullptr;
  int64_t listFrame;
  if (l->frames == 1 && l->frameOrigin <= 1) {
    if (frame != 1) return nullptr;
    listFrame = 1;
  } else {
    if (frame < l->frameOrigin || frame > l->frameOrigin + l->frames - 1) return nullptr;
    // Frame numbers are 1-based and the buffer starts at frameOrigin: with origin 3, frame 5
    // becomes the third stored frame, at offset 2 * n.
    listFrame = frame - l->frameOrigin + 1;
  }
  int64_t n = int64_t{l->width} * l->height;
  if (!l->buffer) {
    int64_t total = n * l->frames;
    if (total <= 0 || total > (int64_t{1} << 34)) return nullptr;
    // Zeroed memory matters because planes only ever set bits, never clear them.
    l->buffer = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(total), 1));
    if (!l->buffer) return nullptr;
  }
  return l->buffer + (listFrame - 1) * n;
}

void DCODfreeOverlayBuffer(DCODoverlayPlaneList* l) {
  if (!l) return;
  std::free(l->buffer);
  l->buffer = nullptr;
}

int DCODreadOverlayPlane(DCODoverlayPlane* p, int frame, BAstream* stream, const void* pixels) {
  if (!p || !p->list) return -1;
  DCODoverlayPlaneList* l = p->list;
  if (p->number < 1 || p->number > 16) return -1;
  if (l->depth == 0 && p->number > 8) return -1;
  // Frames this plane does not cover leave the buffer alone.
  if (frame < p->frameOrigin || frame > p->frameOrigin + p->frames - 1) return 0;
  uint8_t* out = DCODoverlayBuffer(l, frame);
  if (!out) return 0;
  // Plane 3 sets 0x04, leaving the bits of other planes in the same byte untouched.
  const uint8_t bit = static_cast<uint8_t>(1u << (p->number - 1));
  const int64_t n = int64_t{p->width} * p->height;
  if (n > int64_t{l->width} * l->height) return -1;
  // Indexing starts at 0 whatever the frame, so pixels must point at the requested frame's first
  // pixel.
  if (DCODoverlayInPixelData(p)) {
    if (!pixels) return -1;
    if (p->bitsAllocated == 16) {
      const auto* px = static_cast<const uint16_t*>(pixels);
      uint16_t m = static_cast<uint16_t>(1u << (p->bitPosition & 15));
      for (int64_t i = 0; i < n; ++i)
        if (px[i] & m) out[i] |= bit;
    } else if (p->bitsAllocated == 8) {
      const auto* px = static_cast<const uint8_t*>(pixels);
      uint8_t m = static_cast<uint8_t>(1u << (p->bitPosition & 7));
      for (int64_t i = 0; i < n; ++i)
        if (px[i] & m) out[i] |= bit;
    }
    return 0;
  }
  if (!stream) return -1;
  const int64_t o = int64_t{frame - p->frameOrigin} * n;  // bit offset of the frame in the data
  const bool words = std::strcmp(p->vr, "OB") != 0;
  const int unit = words ? 16 : 8;
  // Frames are packed without padding, so one may start inside a word. For the second 10x10 frame,
  // o is 100: reading starts at byte 12, with 4 bits to skip.
  const int64_t startByte = (o / unit) * (unit / 8);
  // The extra unit covers the skipped bits: 7 words for 100 bits plus 1 gives 16 bytes.
  const int64_t units = (n + unit - 1) / unit + (o % unit ? 1 : 0);
  int64_t want = units * (unit / 8);
  // Never past the overlay data: a frame's bits must all lie inside it.
  int64_t avail = p->dataLength - startByte;
  if (avail <= 0) return -1;
  // That rounding can overshoot the end of the data. With 26 bytes in all, 14 remain, and 4 + 100
  // bits still fit in 112.
  if (want > avail) want = avail;
  if ((o % unit) + n > want * 8) return -1;
  std::vector<uint8_t> data(static_cast<size_t>(want));
  if (BAstreamSeek(stream, p->dataOffset + startByte, BA_SEEK_SET) != 0) return -1;
  if (BAstreamRead(stream, data.data(), 1, data.size()) != data.size()) return -1;
  // OB data is a plain byte sequence and is never swapped.
  if (words && l->byteOrder != 1234)
    for (size_t i = 0; i + 1 < data.size(); i += 2) std::swap(data[i], data[i + 1]);
  // Words are little endian now, so walking bytes LSB first walks the words LSB first.
  int64_t b = o % unit;
  for (int64_t i = 0; i < n; ++i, ++b)
    if (data[static_cast<size_t>(b >> 3)] & (1u << (b & 7))) out[i] |= bit;
  return 0;
}

// ---------------------------------------------------------------- one maker's fluoroscopy curve

namespace {
std::string& vendorCreator() {
  static std::string prefix;
  return prefix;
}
}  // namespace

// Null or an empty prefix turns recognition off, since DCODisVendorRfImage then returns false.
void DCODsetVendorRfCreator(const char* prefix) { vendorCreator() = prefix ? prefix : ""; }

bool DCODisVendorRfImage(const _imageOB* image, DCcontext* dataset) {
  if (!image || !dataset || !image->importInfo) return false;
  if (std::strcmp(image->importInfo->sopClassUid, "1.2.840.10008.5.1.4.1.1.12.2") != 0) return false;
  const std::string& prefix = vendorCreator();
  if (prefix.empty()) return false;
  // This private creator element reserves the block (0009,10xx), which holds the curve element
  // read below.
  const char* creator = DCgetText(dataset, 0x00090010);
  return creator && std::strncmp(creator, prefix.c_str(), prefix.size()) == 0;
}

// Returns -1 on failure, but 0 with a zero count and null table when the element is empty, so
// callers must check the count as well.
int DCODreadVendorGammaCurve(const _imageOB* image, DCcontext* dataset, int* count, int* second, int* bits,
                             uint16_t** table) {
  (void)image;
  if (count) *count = 0;
  if (second) *second = 0;
  if (bits) *bits = 0;
  if (table) *table = nullptr;
  if (!dataset) return -1;
  DCelement* e = DCfindElement(dataset, nullptr, 0x00091030, 0);
  if (!e) return -1;
  DCvalue* v = DCnthValue(e, 0);
  if (v && v->kind == DC_KIND_DEFERRED) {
    if (DCloadDeferredValues(e, nullptr) != DC_OK) return -1;
    // Looked up again after loading, so the earlier pointer is not relied on.
    v = DCnthValue(e, 0);
  }
  if (!v || !v->data || v->length <= 0) return 0;
  if (!count || !bits || !table) return -1;
  // On success the caller owns the table and frees it with delete[].
  auto* t = new (std::nothrow) uint16_t[static_cast<size_t>(v->length)];
  if (!t) return -1;
  // The cast keeps byte 0xC8 at 200 instead of sign-extending it.
  for (int64_t i = 0; i < v->length; ++i) t[i] = static_cast<uint8_t>(v->data[i]);
  *count = static_cast<int>(v->length);
  *bits = 8;
  *table = t;
  return 0;
}
