// Overlay planes: the overlays of an image (groups 6000 to 601E) unpacked per frame into one byte
// per pixel, bit n - 1 set where overlay number n covers the pixel.
//
// The image-import layer builds one list per image from the image's overlay records and, after each
// frame was read, unpacks every plane for that frame; the viewer retains the list and draws the set
// bits over the frame.
#pragma once

#include <cstdint>

struct BAstream;
struct DCcontext;
struct _imageOB;
struct _overlayOB;

struct DCODoverlayPlaneList;

struct DCODoverlayObject {
  int32_t refCount;
  virtual ~DCODoverlayObject() = default;
};

struct DCODoverlayPlane : DCODoverlayObject {
  DCODoverlayPlaneList* list = nullptr;
  DCODoverlayPlane* next = nullptr;
  int32_t width = 0, height = 0;
  int32_t originColumn = 0, originRow = 0;
  int32_t bitsAllocated = 0, bitPosition = 0;
  int32_t frames = 1, frameOrigin = 1;
  int64_t dataOffset = 0, dataLength = 0;
  char vr[4] = "OW";
  int32_t number = 0;
  char label[65] = "";
};

struct DCODoverlayPlaneList : DCODoverlayObject {
  int32_t count = 0;
  int32_t depth = 0;  // 0: one byte per pixel
  DCODoverlayPlane* first = nullptr;
  DCODoverlayPlane* last = nullptr;
  int32_t width = 0, height = 0;
  int32_t originColumn = -9999, originRow = -9999;
  int32_t frames = 0, frameOrigin = 0;
  int32_t byteOrder = 1234;
  uint8_t* buffer = nullptr;  // frames x width x height bytes
  ~DCODoverlayPlaneList() override;
};

constexpr int DCOD_MAX_OVERLAY_PLANES = 16;

DCODoverlayPlaneList* DCODnewOverlayPlaneList();
// Counts a reference on a list or a plane: the new count, 0 for null.
int DCODretainOverlay(DCODoverlayObject* object);
// Drops a reference; at 0 the object deletes itself (a list with its planes and buffer).
int DCODreleaseOverlay(DCODoverlayObject* object);
// A new empty plane appended to the list; null for a null or full list.
DCODoverlayPlane* DCODaddOverlayPlane(DCODoverlayPlaneList* list);
// Unlinks the last plane and answers it (not released); null for an empty list.
DCODoverlayPlane* DCODremoveLastOverlayPlane(DCODoverlayPlaneList* list);
// Fills the plane from an overlay record of the image; 0, or -1 when the overlay does not fit the
// image (size, origin, depth).
int DCODinitOverlayPlane(DCODoverlayPlane* plane, const _imageOB* image, const _overlayOB* overlay);

int DCODoverlayPlaneCount(const DCODoverlayPlaneList* list);
int DCODoverlayListDepth(const DCODoverlayPlaneList* list);
DCODoverlayPlane* DCODfirstOverlayPlane(const DCODoverlayPlaneList* list);
DCODoverlayPlane* DCODnextOverlayPlane(const DCODoverlayPlaneList* list, const DCODoverlayPlane* plane);
int DCODoverlayPlaneWidth(const DCODoverlayPlane* plane);
int DCODoverlayPlaneHeight(const DCODoverlayPlane* plane);
int DCODoverlayPlaneFrameCount(const DCODoverlayPlane* plane);
int DCODoverlayPlaneNumber(const DCODoverlayPlane* plane);
// True unless the overlay has its own data (bits allocated 1 at bit position 0).
bool DCODoverlayInPixelData(const DCODoverlayPlane* plane);
// The bytes of image frame `frame` (from 1), allocated zeroed on first use; null when the list does
// not cover the frame.
uint8_t* DCODoverlayBuffer(DCODoverlayPlaneList* list, int frame);
void DCODfreeOverlayBuffer(DCODoverlayPlaneList* list);
// Unpacks one plane for image frame `frame`: from the pixels of that frame (overlay in the pixel
// data; `pixels` holds width x height samples of the plane's bits allocated) or from the overlay
// data in `stream`. 0, or -1 (null argument, number above 8 on a byte-per-pixel list, seek or short
// read, data shorter than the frame).
int DCODreadOverlayPlane(DCODoverlayPlane* plane, int frame, BAstream* stream, const void* pixels);

// The radiofluoroscopic images of one maker keep a gamma curve in (0009,1030): they are told by the
// SOP class and the text that begins their private creator (0009,0010), which the site sets (none
// by default, so no image qualifies).
void DCODsetVendorRfCreator(const char* prefix);
bool DCODisVendorRfImage(const _imageOB* image, DCcontext* dataset);
// The curve: *count entries of *bits bits in a new table (delete[] by the caller). -1 without the
// element, 0 with an empty one (outputs cleared).
int DCODreadVendorGammaCurve(const _imageOB* image, DCcontext* dataset, int* count, int* second, int* bits,
                             uint16_t** table);
