// The image import layer: IMAGEINFO records, frame reading (native and encapsulated) and the
// post-processing that brings every frame into the viewer's pixel form.
#include "IFimageInfo.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <new>
#include <vector>

#include "BAstream.h"
#include "DCdataset.h"
#include "DCread.h"
#include "DCsyntax.h"
#include "IFcodecBuffer.h"
#include "IFcodecCallbacks.h"
#include "IFjpegDriver.h"
#include "IFpalette.h"
#include "IFpixelLoops.h"
#include "IFrle.h"
#include "OB.h"
#include "OBstream.h"

namespace {

bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

bool skipsPreparation(int32_t format) { return format == 5 || format == 6 || format == 11; }

bool isEncapsulated(int32_t kind) { return kind != IF_KIND_NATIVE && kind != IF_KIND_DEFLATED; }

// Native samples, in the file or in the inflated dataset.
bool nativePixels(const IMAGEINFO* i) { return i->compressionKind == IF_KIND_NATIVE || i->compressionKind == IF_KIND_DEFLATED; }

int bytesOfLetter(char l) { return l == 'L' ? 4 : (l == 'S' || l == 's') ? 2 : 1; }

bool nativeYbr422(const IMAGEINFO* i) { return nativePixels(i) && same(i->photometric, "YBR_FULL_422") && i->samplesPerPixel == 3; }

std::atomic<int64_t> g_sizeLimit{0};

int64_t defaultSizeLimit() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return int64_t{1} << 31;
  return int64_t{pages} / 2 * page;
}

// A failed read zeroes the caller's buffer unless that frame is many times the whole file (a few
// bytes declaring gigabytes): the refusal must not cost the memory the frame never had.
bool zeroingIsBounded(const IMAGEINFO* info) {
  constexpr int64_t kRatio = 1024;  // beyond any real compression ratio of a frame
  const int64_t n = IFdeliveredFrameSize(info);
  return n <= (int64_t{16} << 20) || (info->fileSize > 0 && n / kRatio <= info->fileSize);
}

void zeroFailedFrame(const IMAGEINFO* info, void* buffer) {
  if (zeroingIsBounded(info)) std::memset(buffer, 0, static_cast<size_t>(IFdeliveredFrameSize(info)));
}

// Whether `size` bytes of frame data, beginning with `data` (`have` of them at hand), can be the frame of
// the dataset's image. The frame header of a JPEG or JPEG-LS frame must describe that image (a decoder
// is never run for other dimensions or samples), and no coder packs a frame into fewer bytes than its
// process allows: at least one bit per sample in lossless JPEG, per 8 x 8 block in lossy JPEG (both
// Huffman-coded), per 32768 samples of a JPEG-LS run, and two bytes per 128 bytes of an RLE segment. A few bytes declaring
// gigabytes of pixels are refused here, before a decoder writes the gigabytes.
bool framePlausible(const IMAGEINFO* info, const uint8_t* data, size_t have, int64_t size) {
  const int64_t pixels = int64_t{info->rows} * info->columns;
  if (info->compressionKind == IF_KIND_RLE) {
    const int64_t bytes = pixels * ((info->bitsAllocated + 7) / 8) * info->samplesPerPixel;
    return size >= bytes / 64;
  }
  IFcodecImage side;
  std::memset(&side, 0, sizeof side);
  IFsetCodecMemory(&side, const_cast<uint8_t*>(data), static_cast<int64_t>(have), 0);
  IFjpegFrameInfo f{};
  const int32_t r = IFjpegPeekFrame(&side, &f);
  IFresetCodecIO(&side);
  if (r != 0) return true;  // no frame header: the decoder refuses the stream itself
  if (f.width != info->columns || f.height != info->rows || f.components != info->samplesPerPixel) return false;
  // Arithmetic coding (SOF9 and up, other than JPEG-LS) can spend less than a bit on a symbol.
  const bool huffman = f.marker >= 0xC0 && f.marker <= 0xC7 && f.marker != 0xC4;
  int64_t minimumBits = 0;
  if (f.marker == 0xF7) minimumBits = pixels * f.components / 32768;
  else if (huffman && f.lossless) minimumBits = pixels * f.components;
  else if (huffman) minimumBits = ((int64_t{info->columns} + 7) / 8) * ((int64_t{info->rows} + 7) / 8);
  return size >= minimumBits / 8;
}

}  // namespace

void IFsetImageSizeLimit(int64_t bytes) { g_sizeLimit.store(bytes > 0 ? bytes : 0); }

int64_t IFimageSizeLimit() {
  const int64_t v = g_sizeLimit.load();
  return v > 0 ? v : defaultSizeLimit();
}

int32_t IFcompressionKind(const char* uid) {
  if (!uid || !*uid) return IF_KIND_NATIVE;
  std::string u = uid;
  while (!u.empty() && (u.back() == ' ' || u.back() == '\0')) u.pop_back();
  if (u == "1.2.840.10008.1.2" || u == "1.2.840.10008.1.2.1" || u == "1.2.840.10008.1.2.2") return IF_KIND_NATIVE;
  const std::string jpeg = "1.2.840.10008.1.2.4.";
  if (u.compare(0, jpeg.size(), jpeg) == 0) {
    const std::string tail = u.substr(jpeg.size());
    int n = 0;
    for (char c : tail) {
      if (c < '0' || c > '9') return IF_KIND_UNSUPPORTED;
      n = n * 10 + (c - '0');
      if (n > 1000) return IF_KIND_UNSUPPORTED;
    }
    if (tail.empty()) return IF_KIND_UNSUPPORTED;
    if (n >= 50 && n <= 56) return 3 + (n - 50);
    if (n == 57 || n == 58 || n == 70) return IF_KIND_JPEG_LOSSLESS;
    if (n >= 59 && n <= 66) return 12 + (n - 59);
    if (n == 80 || n == 81) return IF_KIND_JPEG_LS;
    return IF_KIND_UNSUPPORTED;
  }
  if (u == "1.2.840.10008.1.2.5") return IF_KIND_RLE;
  if (u == "1.2.999.7.41.1.4.1") return IF_KIND_REFUSED;
  if (u == DC_SYNTAX_DEFLATED) return IF_KIND_DEFLATED;
  // JPEG 2000 and anything else: the bytes at the pixel offset are no native pixels.
  return IF_KIND_UNSUPPORTED;
}

int32_t IFimportFormat(const char* text) {
  // Only the formats this system writes or reads are named; any other text is 10000.
  static const struct { const char* t; int32_t f; } rows[] = {
      {"ACR_NEMA", 1}, {"DICOM", 2}, {"INTERFILE", 3}, {"J_MOVIE", 5}};
  if (text)
    for (const auto& r : rows)
      if (std::strcmp(text, r.t) == 0) return r.f;
  return 10000;
}

// ---------------------------------------------------------------- creation

static int paletteInformation(IMAGEINFO* info, _imageOB* image) {
  if (!same(info->photometric, "PALETTE COLOR")) return 0;
  _lutOB* lut = image->lut;
  if (!lut || lut->greyEntries != 0 || lut->red.bitsPerEntry != lut->green.bitsPerEntry ||
      lut->red.bitsPerEntry != lut->blue.bitsPerEntry || lut->red.entries <= 0 || lut->red.entries > 65536 ||
      lut->green.entries != lut->red.entries || lut->blue.entries != lut->red.entries)
    return IF_BAD_PALETTE;
  IFpaletteBlock& p = info->palette;
  p.byteOrder = info->bigEndian ? 4321 : 1234;
  p.pixelRepresentation = info->pixelRepresentation;
  p.entries = lut->red.entries;
  p.firstMapped = lut->red.firstMapped;
  p.redOffset = lut->red.dataOffset;
  p.redLength = lut->red.byteCount;
  p.greenOffset = lut->green.dataOffset;
  p.greenLength = lut->green.byteCount;
  p.blueOffset = lut->blue.dataOffset;
  p.blueLength = lut->blue.byteCount;
  p.segmented = std::strcmp(lut->explanation, "SEGMENTED DATA") == 0 ? 1 : 0;
  bool signedPixels = info->pixelRepresentation != 0;
  p.lutLetter = lut->red.bitsPerEntry == 8 ? (signedPixels ? 'c' : 'C') : (signedPixels ? 's' : 'S');
  return 0;
}

static void freeRecord(IMAGEINFO* info) {
  if (!info) return;
  if (info->image) {
    _imageOB* image = info->image;
    _seriesOB* series = image->series;
    _studyOB* study = series ? series->study : nullptr;
    _patientOB* patient = study ? study->patient : nullptr;
    if (patient) OBobjectFree(patient);
    if (study) OBobjectFree(study);
    if (series) OBobjectFree(series);
    OBobjectFree(image);
  }
  DCODreleaseOverlay(info->overlays);
  if (info->palette.ownsTables) {
    std::free(info->palette.red);
    std::free(info->palette.green);
    std::free(info->palette.blue);
  }
  std::free(info);
}

IMAGEINFO* IFInitIMAGEINFO(_imageOB* image, const char* fileName, int* status) {
  auto fail = [&](IMAGEINFO* info, int code) -> IMAGEINFO* {
    if (status) *status = code;
    freeRecord(info);
    return nullptr;
  };
  if (status) *status = 0;
  if (!image || !OBisImageType(image->header.type)) return fail(nullptr, IF_READ_ERROR);
  auto* info = static_cast<IMAGEINFO*>(std::calloc(1, sizeof(IMAGEINFO)));
  if (!info) return fail(nullptr, IF_READ_ERROR);
  info->refCount = 1;
  if (fileName) OBcopyText(info->fileName, sizeof info->fileName, fileName);
  if (fileName && std::strlen(fileName) >= sizeof info->fileName) return fail(info, IF_CANNOT_OPEN);
  info->image = image;
  DBaddRef(image);
  if (_seriesOB* s = image->series) {
    DBaddRef(s);
    if (_studyOB* st = s->study) {
      DBaddRef(st);
      if (st->patient) DBaddRef(st->patient);
    }
  }

  int32_t pixelOffset = 0, pixelLength = 0;
  char photometric[20] = "";
  int r = OBimageVaGet(image, 0x1806, &pixelOffset, 0x1807, &pixelLength, 0xE02E, &info->rows, 0xE02F, &info->columns,
                       0xB008, &info->bitsAllocated, 0xE030, &info->bitsStored, 0xE02C, &info->samplesPerPixel,
                       0xE031, &info->planarConfiguration, 0xE036, &info->highBit, 0xB00B,
                       &info->pixelRepresentation, 0xE02A, &info->frameCount, 0xE034, &info->smallest, 0xE035,
                       &info->largest, 0);
  OBrecordGetText(image, 0xE02D, photometric, sizeof photometric);
  if (r != 0) return fail(info, IF_READ_ERROR);
  info->connectionId = image->header.connectionId;
  OBcopyText(info->photometric, sizeof info->photometric, photometric[0] ? photometric : "MONOCHROME2");
  info->pixelOffset = pixelOffset;
  info->frameSize = pixelLength;

  bool descriptionOnly = std::strcmp(image->header.key.creationDate, "NULL") == 0 &&
                         std::strcmp(image->header.key.systemId, "SERIES") == 0;
  if (!descriptionOnly) {
    if (_importInfoOB* ii = image->importInfo) {
      info->bigEndian = std::strcmp(ii->byteOrder, "BIG_ENDIAN") == 0 ? 1 : 0;
      info->compressionKind = IFcompressionKind(ii->transferSyntaxUid);
      info->importFormat = IFimportFormat(ii->format);
    } else {
      info->importFormat = IFimportFormat(nullptr);
    }
    if (info->pixelOffset < 0 || pixelLength < 1 || info->frameCount <= 0 || info->rows <= 0 ||
        info->columns <= 0 || info->bitsAllocated <= 0 || info->bitsStored <= 0)
      return fail(info, IF_READ_ERROR);
    if (info->bitsStored > info->bitsAllocated || info->highBit >= info->bitsAllocated || info->highBit < info->bitsStored - 1)
      return fail(info, IF_READ_ERROR);
  }
  if (info->samplesPerPixel <= 0) info->samplesPerPixel = 1;
  info->computeExtrema = 1;
  // One stored frame, in 64 bits; native YBR_FULL_422 keeps two samples per pixel.
  int64_t pixels = int64_t{info->rows} * info->columns;
  int64_t stored = pixels * info->bitsAllocated / 8 * info->samplesPerPixel;
  if (info->bitsAllocated % 8) stored = (pixels * info->bitsAllocated * info->samplesPerPixel + 7) / 8;
  if (nativeYbr422(info)) stored = stored / 3 * 2;
  if (!descriptionOnly) info->frameSize = stored;

  if (!descriptionOnly) {
    int p = paletteInformation(info, image);
    if (p != 0) return fail(info, p);
  }
  auto& o = info->output;
  bool palette = (info->bitsAllocated == 8 || info->bitsAllocated == 16) && same(info->photometric, "PALETTE COLOR");
  if (palette && !descriptionOnly) {
    o = {8, 8, 3, 0, 7, 0};
    OBcopyText(info->outputPhotometric, sizeof info->outputPhotometric, "RGB");
  } else {
    o = {info->bitsAllocated, info->bitsStored, info->samplesPerPixel, info->planarConfiguration, info->highBit,
         info->pixelRepresentation};
    OBcopyText(info->outputPhotometric, sizeof info->outputPhotometric, info->photometric);
  }
  if (o.bitsAllocated < 9) {
    if (o.samplesPerPixel == 3) info->typeLetter = 'L';
    else if (o.samplesPerPixel == 1) info->typeLetter = o.pixelRepresentation ? 'c' : 'C';
  } else if (o.samplesPerPixel == 1 && o.bitsAllocated < 17) {
    info->typeLetter = o.pixelRepresentation ? 's' : 'S';
  }
  // Grey samples of more than 16 bits (dose grids) and colour of more than 8 bits have no form here.
  if (!info->typeLetter) return fail(info, IF_BAD_FRAME);
  if (descriptionOnly) {
    OBcopyText(info->outputPhotometric, sizeof info->outputPhotometric, info->typeLetter == 'L' ? "RGB" : "MONOCHROME2");
    return info;
  }
  if (palette && info->samplesPerPixel != 1) return fail(info, IF_BAD_PALETTE);
  // The delivered frame must hold the stored one: post-processing works in the caller's buffer.
  if (info->frameSize > IFdeliveredFrameSize(info)) return fail(info, IF_BAD_FRAME);
  if (IFdeliveredFrameSize(info) > IFimageSizeLimit()) return fail(info, IF_NO_UNPACK_MEMORY);

  for (_overlayOB* ov = image->overlays; ov; ov = reinterpret_cast<_overlayOB*>(ov->header.next)) {
    if (!info->overlays && !(info->overlays = DCODnewOverlayPlaneList())) break;
    DCODoverlayPlane* plane = DCODaddOverlayPlane(info->overlays);
    if (!plane) break;
    if (DCODinitOverlayPlane(plane, image, ov) != 0) DCODreleaseOverlay(DCODremoveLastOverlayPlane(info->overlays));
  }
  return info;
}

int64_t IFdeliveredFrameSize(const IMAGEINFO* info) {
  if (!info) return 0;
  return int64_t{info->rows} * info->columns * bytesOfLetter(info->typeLetter);
}

// ---------------------------------------------------------------- opening

static void freeOffsetTable(IMAGEINFO* info) {
  if (!info->offsetTable) return;
  std::free(info->offsetTable->offsets);
  std::free(info->offsetTable->ends);
  std::free(info->offsetTable);
  info->offsetTable = nullptr;
}

// Item headers are little endian in every encapsulated syntax.
static bool readItemHeader(BAstream* s, uint32_t* tag, uint32_t* length) {
  uint8_t h[8];
  if (BAstreamRead(s, h, 1, 8) != 8) return false;
  uint16_t g = static_cast<uint16_t>(h[0] | h[1] << 8), e = static_cast<uint16_t>(h[2] | h[3] << 8);
  *tag = uint32_t{g} << 16 | e;
  *length = uint32_t{h[4]} | uint32_t{h[5]} << 8 | uint32_t{h[6]} << 16 | uint32_t{h[7]} << 24;
  return true;
}

int IFreadOffsetTable(IMAGEINFO* info) {
  if (!info || !info->stream) return IF_READ_ERROR;
  freeOffsetTable(info);
  BAstream* s = info->stream;
  if (BAstreamSeek(s, info->pixelOffset, BA_SEEK_SET) != 0) return IF_IMPORT_FAILED;
  uint32_t tag = 0, length = 0;
  if (!readItemHeader(s, &tag, &length)) return IF_READ_ERROR;
  if (tag != 0xFFFEE000u) return IF_IMPORT_FAILED;
  const int64_t end = info->fileSize;
  if (int64_t{length} > end - BAstreamTell(s)) return IF_IMPORT_FAILED;
  // The Basic Offset Table (absolute positions relative to the first fragment).
  std::vector<int64_t> table;
  if (length % 4 == 0 && length / 4 == static_cast<uint32_t>(info->frameCount) && length > 0) {
    std::vector<uint8_t> raw(length);
    if (BAstreamRead(s, raw.data(), 1, length) != length) return IF_READ_ERROR;
    for (uint32_t i = 0; i < length / 4; ++i)
      table.push_back(int64_t{raw[4 * i]} | int64_t{raw[4 * i + 1]} << 8 | int64_t{raw[4 * i + 2]} << 16 |
                      int64_t{raw[4 * i + 3]} << 24);
  } else if (BAstreamSeek(s, length, BA_SEEK_CUR) != 0) {
    return IF_IMPORT_FAILED;
  }
  const int64_t base = BAstreamTell(s);
  // Every fragment: where its item starts and its value ends.
  std::vector<int64_t> starts, ends;
  std::vector<bool> startsImage;  // the fragment begins with a JPEG start-of-image marker
  for (;;) {
    int64_t at = BAstreamTell(s);
    if (at < 0 || at + 8 > end) break;
    if (!readItemHeader(s, &tag, &length)) return IF_READ_ERROR;
    if (tag != 0xFFFEE000u) break;  // the sequence delimiter, or the end of the fragments
    if (int64_t{length} > end - at - 8) return IF_IMPORT_FAILED;
    starts.push_back(at);
    ends.push_back(at + 8 + length);
    uint8_t marker[2] = {0, 0};
    uint32_t peeked = length >= 2 ? 2 : 0;
    if (peeked && BAstreamRead(s, marker, 1, 2) != 2) return IF_READ_ERROR;
    startsImage.push_back(marker[0] == 0xFF && marker[1] == 0xD8);
    if (BAstreamSeek(s, length - peeked, BA_SEEK_CUR) != 0) return IF_IMPORT_FAILED;
  }
  if (starts.empty()) return IF_IMPORT_FAILED;
  const int32_t frames = info->frameCount;
  // Group fragments into frames: by the offset table when it has one entry per frame, one frame
  // of every fragment for a single-frame image, else one fragment per frame.
  std::vector<size_t> firstOf;
  bool lastTakesRest = true;  // the last frame runs to the last fragment
  if (!table.empty()) {
    for (int64_t rel : table) {
      auto it = std::find(starts.begin(), starts.end(), base + rel);
      if (it == starts.end()) {
        firstOf.clear();
        break;
      }
      size_t k = static_cast<size_t>(it - starts.begin());
      if (!firstOf.empty() && k <= firstOf.back()) {  // a table out of order is no table
        firstOf.clear();
        break;
      }
      firstOf.push_back(k);
    }
  }
  // Without a table, frames of several fragments are told apart by where each image starts.
  if (firstOf.empty() && frames > 1 && starts.size() > static_cast<size_t>(frames) &&
      info->compressionKind != IF_KIND_RLE &&
      std::count(startsImage.begin(), startsImage.end(), true) == frames) {
    for (size_t i = 0; i < starts.size(); ++i)
      if (startsImage[i]) firstOf.push_back(i);
  }
  if (firstOf.empty()) {
    if (frames == 1) firstOf.push_back(0);
    else
      for (size_t i = 0; i < starts.size() && firstOf.size() < static_cast<size_t>(frames); ++i) firstOf.push_back(i);
    lastTakesRest = frames == 1;
  }
  // The tables hold the frames the fragments make, never more than the file can hold (a count of
  // 2147483647 frames in a small file costs nothing).
  auto* t = static_cast<IFoffsetTable*>(std::calloc(1, sizeof(IFoffsetTable)));
  if (!t) return IF_READ_ERROR;
  t->offsets = static_cast<int64_t*>(std::calloc(firstOf.size() + 1, sizeof(int64_t)));
  t->ends = static_cast<int64_t*>(std::calloc(firstOf.size() + 1, sizeof(int64_t)));
  if (!t->offsets || !t->ends) {
    std::free(t->offsets);
    std::free(t->ends);
    std::free(t);
    return IF_IMPORT_FAILED;
  }
  info->offsetTable = t;
  t->count = static_cast<int32_t>(firstOf.size());
  for (size_t f = 0; f < firstOf.size(); ++f) {
    size_t lastFragment = f + 1 < firstOf.size() ? firstOf[f + 1] - 1 : lastTakesRest ? starts.size() - 1 : firstOf[f];
    t->offsets[f] = starts[firstOf[f]];
    t->ends[f] = ends[lastFragment];
  }
  return IF_IMPORT_OK;
}

static void closeDataset(IMAGEINFO* info) {
  info->inflated = nullptr;
  if (info->dataset) DCdeleteContext(&info->dataset);
  info->dataset = nullptr;
}

// The dataset of a deflated file, read from the opened stream. Its first frame tells whether the
// record's offsets are those of the inflated stream (then palette and overlay data are read there).
static int openDataset(IMAGEINFO* info) {
  closeDataset(info);
  DCcontext* c = nullptr;
  if (DCnewContext(&c) != DC_OK || !c) return IF_READ_ERROR;
  if (DCsetStream(c, info->stream) != DC_OK || DCreadStream(c) != DC_OK) {
    DCdeleteContext(&c);
    return IF_READ_ERROR;
  }
  info->dataset = c;
  auto* first = static_cast<DCprocessedValue*>(DCframeValue(c, 1));
  if (first && first->source && first->dataOffset == info->pixelOffset) info->inflated = first->source;
  return IF_IMPORT_OK;
}

static int openAndPrepare(IMAGEINFO* info, int reuse) {
  int previous = OBgetReuseConnection();
  if (reuse) OBsetReuseConnection(1);
  info->stream = OBopenStream(info->image, info->fileName, "rb");
  if (reuse) OBsetReuseConnection(previous);
  if (!info->stream) return IF_CANNOT_OPEN;
  info->closed = 0;
  info->fileSize = DCstreamSize(info->stream);
  if (info->compressionKind == IF_KIND_REFUSED || info->compressionKind == IF_KIND_UNSUPPORTED) return IF_READ_ERROR;
  if (info->compressionKind == IF_KIND_DEFLATED) {
    int r = openDataset(info);
    if (r != 0) return r;
  }
  if (!skipsPreparation(info->importFormat)) {
    if (isEncapsulated(info->compressionKind)) {
      int r = IFreadOffsetTable(info);
      if (r != 0) return r;
    }
    // A truncated native file is read as far as it goes (the 60 % rule decides per frame).
    if (info->palette.entries > 0) {
      BAstream* tables = info->compressionKind == IF_KIND_DEFLATED ? info->inflated : info->stream;
      if (!tables) return IF_BAD_PALETTE;
      int p = IFreadPaletteData(tables, &info->palette);
      if (p != 0) return p;
    }
  }
  return IF_IMPORT_OK;
}

void IFcloseIMAGEINFO(IMAGEINFO* info) {
  if (!info || info->closed) return;
  freeOffsetTable(info);
  closeDataset(info);
  if (info->stream) BAstreamRelease(info->stream);
  info->stream = nullptr;
  info->closed = 1;
}

void IFfreeIMAGEINFO(IMAGEINFO* info) {
  if (!info) return;
  IFcloseIMAGEINFO(info);
  freeRecord(info);
}

// ---------------------------------------------------------------- post-processing

namespace {

uint8_t clampByte(double v) {
  long r = std::lround(v);
  return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

// B, G, R, 0 pixels from R, G, B samples (planar or interleaved) at the start of the buffer.
int reorganiseColour(IMAGEINFO* info, int planar) {
  auto* b = static_cast<uint8_t*>(info->frameBuffer);
  const int64_t n = int64_t{info->rows} * info->columns;
  if (planar == 1) {
    std::vector<uint8_t> tmp;
    try {
      tmp.assign(b, b + 3 * n);
    } catch (const std::bad_alloc&) {
      return IF_NO_COLOUR_MEMORY;
    }
    for (int64_t i = 0; i < n; ++i) {
      b[4 * i] = tmp[static_cast<size_t>(2 * n + i)];
      b[4 * i + 1] = tmp[static_cast<size_t>(n + i)];
      b[4 * i + 2] = tmp[static_cast<size_t>(i)];
      b[4 * i + 3] = 0;
    }
    return 0;
  }
  IFexpandRgbInPlace(b, n);
  return 0;
}

// Y1 Y2 Cb Cr per pixel pair to Y Cb Cr per pixel, in place from the end.
void upsample422(IMAGEINFO* info) {
  auto* b = static_cast<uint8_t*>(info->frameBuffer);
  const int64_t n = int64_t{info->rows} * info->columns;
  for (int64_t pair = (n + 1) / 2 - 1; pair >= 0; --pair) {
    uint8_t y1 = b[4 * pair], y2 = b[4 * pair + 1], cb = b[4 * pair + 2], cr = b[4 * pair + 3];
    int64_t p = 2 * pair;
    if (p + 1 < n) {
      b[3 * (p + 1)] = y2;
      b[3 * (p + 1) + 1] = cb;
      b[3 * (p + 1) + 2] = cr;
    }
    b[3 * p] = y1;
    b[3 * p + 1] = cb;
    b[3 * p + 2] = cr;
  }
}

// Pixels holding Cr, Cb, Y, 0 to B, G, R, 0.
void ybrToRgb(IMAGEINFO* info) {
  auto* b = static_cast<uint8_t*>(info->frameBuffer);
  const int64_t n = int64_t{info->rows} * info->columns;
  for (int64_t i = 0; i < n; ++i) {
    double cr = b[4 * i] - 128.0, cb = b[4 * i + 1] - 128.0, y = b[4 * i + 2];
    b[4 * i] = clampByte(y + 1.772 * cb);
    b[4 * i + 1] = clampByte(y - 0.344136 * cb - 0.714136 * cr);
    b[4 * i + 2] = clampByte(y + 1.402 * cr);
  }
}

int unpackImage(IMAGEINFO* info) {
  const int b = info->bitsAllocated;
  const int64_t n = int64_t{info->rows} * info->columns;
  std::vector<uint8_t> tmp;
  try {
    tmp.assign(static_cast<size_t>(info->frameSize) + 4, 0);
  } catch (const std::bad_alloc&) {
    return IF_NO_UNPACK_MEMORY;
  }
  auto* buf = static_cast<uint8_t*>(info->frameBuffer);
  std::memcpy(tmp.data(), buf, static_cast<size_t>(info->frameSize));
  const uint32_t mask = b >= 32 ? 0xFFFFFFFFu : (1u << b) - 1;
  for (int64_t i = 0; i < n; ++i) {
    int64_t pos = i * b;
    if (b <= 8) {
      size_t at = static_cast<size_t>(pos / 8);
      uint32_t w = tmp[at] | uint32_t{tmp[at + 1]} << 8;
      buf[i] = static_cast<uint8_t>((w >> (pos % 8)) & mask);
    } else {
      size_t at = static_cast<size_t>(pos / 16) * 2;
      uint32_t w = tmp[at] | uint32_t{tmp[at + 1]} << 8 | uint32_t{tmp[at + 2]} << 16 | uint32_t{tmp[at + 3]} << 24;
      uint16_t v = static_cast<uint16_t>((w >> (pos % 16)) & mask);
      std::memcpy(buf + 2 * i, &v, 2);
    }
  }
  return 0;
}

void shiftMask(IMAGEINFO* info) {
  const int64_t n = int64_t{info->rows} * info->columns;
  const int shift = info->highBit - info->bitsStored + 1;
  const int stored = info->bitsStored;
  if (info->bitsAllocated <= 8) {
    auto* p = static_cast<uint8_t*>(info->frameBuffer);
    const uint32_t mask = stored >= 8 ? 0xFF : (1u << stored) - 1;
    for (int64_t i = 0; i < n; ++i) {
      uint32_t v = (uint32_t{p[i]} >> shift) & mask;
      if (info->pixelRepresentation && stored < 8 && (v & (1u << (stored - 1)))) v |= ~mask;
      p[i] = static_cast<uint8_t>(v);
    }
    return;
  }
  auto* p = static_cast<uint16_t*>(info->frameBuffer);
  const uint32_t mask = stored >= 16 ? 0xFFFF : (1u << stored) - 1;
  for (int64_t i = 0; i < n; ++i) {
    uint32_t v = (uint32_t{p[i]} >> shift) & mask;
    if (info->pixelRepresentation && stored < 16 && (v & (1u << (stored - 1)))) v |= ~mask;
    p[i] = static_cast<uint16_t>(v);
  }
}

// The extrema of a frame merged into those already found for it.
void mergeExtrema(IMAGEINFO* info, int32_t lo, int32_t hi) {
  if (info->smallest < info->largest) {
    info->smallest = std::min(info->smallest, lo);
    info->largest = std::max(info->largest, hi);
  } else {
    info->smallest = lo;
    info->largest = hi;
  }
}

// Masking, sign extension and extrema in one pass over the samples (what shiftMask and
// IFminmaxImage do one after the other).
void maskAndExtrema(IMAGEINFO* info) {
  const int64_t n = int64_t{info->rows} * info->columns;
  if (n <= 0) {
    shiftMask(info);
    return;
  }
  const int shift = info->highBit - info->bitsStored + 1;
  const int stored = info->bitsStored;
  const bool isSigned = info->pixelRepresentation != 0;
  int32_t lo = 0, hi = 0;
  if (info->bitsAllocated <= 8) {
    const uint32_t mask = stored >= 8 ? 0xFF : (1u << stored) - 1;
    const bool extend = isSigned && stored < 8;
    IFmaskExtrema8(static_cast<uint8_t*>(info->frameBuffer), n, shift, static_cast<uint8_t>(mask),
                   static_cast<uint8_t>(extend ? 1u << (stored - 1) : 0), isSigned, &lo, &hi);
  } else {
    const uint32_t mask = stored >= 16 ? 0xFFFF : (1u << stored) - 1;
    const bool extend = isSigned && stored < 16;
    IFmaskExtrema16(static_cast<uint16_t*>(info->frameBuffer), n, shift, static_cast<uint16_t>(mask),
                    static_cast<uint16_t>(extend ? 1u << (stored - 1) : 0), isSigned, &lo, &hi);
  }
  mergeExtrema(info, lo, hi);
}

}  // namespace

int IFminmaxImage(IMAGEINFO* info) {
  if (!info || !info->frameBuffer) return IF_BAD_FRAME;
  const int64_t n = int64_t{info->rows} * info->columns;
  if (n <= 0) return 0;
  int32_t lo = std::numeric_limits<int32_t>::max(), hi = std::numeric_limits<int32_t>::min();
  auto scan = [&](auto* p) {
    for (int64_t i = 0; i < n; ++i) {
      int32_t v = p[i];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  };
  bool s = info->pixelRepresentation != 0;
  if (info->bitsAllocated < 9) {
    if (s) scan(static_cast<const int8_t*>(info->frameBuffer));
    else scan(static_cast<const uint8_t*>(info->frameBuffer));
  } else {
    if (s) scan(static_cast<const int16_t*>(info->frameBuffer));
    else scan(static_cast<const uint16_t*>(info->frameBuffer));
  }
  mergeExtrema(info, lo, hi);
  return 0;
}

static int readOverlays(IMAGEINFO* info) {
  if (!info->overlays || DCODoverlayPlaneCount(info->overlays) == 0) return 0;
  for (DCODoverlayPlane* p = DCODfirstOverlayPlane(info->overlays); p; p = DCODnextOverlayPlane(info->overlays, p))
    DCODreadOverlayPlane(p, info->currentFrame, info->compressionKind == IF_KIND_DEFLATED ? info->inflated : info->stream,
                         info->frameBuffer);
  return 0;
}

// Post-processing with the planar configuration the frame arrived in.
static int arrange(IMAGEINFO* info, int planar, bool decodedColourIsRgb) {
  int result = 0;
  if (info->samplesPerPixel == 3) {
    if (nativeYbr422(info)) {
      upsample422(info);
      planar = 0;
    }
    result = reorganiseColour(info, planar);
    if (result == 0) readOverlays(info);
    bool ybr = same(info->photometric, "YBR_FULL") || same(info->photometric, "YBR_FULL_422");
    if (result == 0 && ybr && !decodedColourIsRgb &&
        (nativePixels(info) || info->compressionKind == IF_KIND_RLE))
      ybrToRgb(info);
    return result;
  }
  if (same(info->photometric, "RGB")) return 0;
  if (info->bigEndian && info->bitsAllocated > 8 && nativePixels(info))
    DCswapPairs(info->frameBuffer, int64_t{info->rows} * info->columns * 2);
  if (info->bitsAllocated % 8) result = unpackImage(info);
  // Overlay bits in the pixel data are read from the host-order samples, before masking.
  if (result == 0) readOverlays(info);
  const bool masked = info->bitsAllocated != info->bitsStored || info->highBit != info->bitsStored - 1;
  if (result == 0 && masked && info->computeExtrema && info->frameBuffer) maskAndExtrema(info);
  else if (result == 0) {
    if (masked) shiftMask(info);
    if (info->computeExtrema) result = IFminmaxImage(info);
  }
  return result;
}

int IFarangeCurFrame(IMAGEINFO* info) {
  if (!info || !info->frameBuffer) return IF_BAD_FRAME;
  return arrange(info, info->planarConfiguration, false);
}

// ---------------------------------------------------------------- reading

// A native frame of which `got` stored bytes are in the frame buffer: a frame short by 40 % or more
// is refused, a shorter tail is zero, and the rest is the post-processing of every native frame.
static int deliverStored(IMAGEINFO* info, size_t got) {
  if (static_cast<double>(got) < static_cast<double>(info->frameSize) * 0.6) return IF_READ_ERROR;
  // A partly present frame: the missing tail is zero, not the previous frame's bytes.
  if (static_cast<int64_t>(got) < info->frameSize)
    std::memset(static_cast<uint8_t*>(info->frameBuffer) + got, 0, static_cast<size_t>(info->frameSize) - got);
  return IFarangeCurFrame(info);
}

// Bytes of native frame n that the file holds (up to the frame size), or -1 past its start.
static int64_t presentBytes(const IMAGEINFO* info, int n) {
  const int64_t at = info->pixelOffset + int64_t{n - 1} * info->frameSize;
  if (at < 0 || at > info->fileSize) return -1;
  return std::min(info->frameSize, info->fileSize - at);
}

// A native frame of single samples in host order, whole bytes, no overlay bits, to be masked and
// scanned for its extrema: these are done block by block as the bytes arrive, while they are in cache.
static bool maskedWhileRead(const IMAGEINFO* info) {
  const int64_t n = int64_t{info->rows} * info->columns;
  const int bytes = info->bitsAllocated / 8;
  return info->samplesPerPixel == 1 && (info->bitsAllocated == 8 || info->bitsAllocated == 16) &&
         !(info->bigEndian && bytes == 2) && !same(info->photometric, "RGB") && info->computeExtrema &&
         (info->bitsAllocated != info->bitsStored || info->highBit != info->bitsStored - 1) && n > 0 &&
         info->frameSize == n * bytes && (!info->overlays || DCODoverlayPlaneCount(info->overlays) == 0);
}

// Masks samples [from, to) of the frame buffer, widening lo and hi.
static void maskRange(IMAGEINFO* info, int64_t from, int64_t to, int32_t& lo, int32_t& hi) {
  if (to <= from) return;
  const int shift = info->highBit - info->bitsStored + 1;
  const int stored = info->bitsStored;
  const bool isSigned = info->pixelRepresentation != 0;
  int32_t l = 0, h = 0;
  if (info->bitsAllocated == 8) {
    const uint32_t mask = stored >= 8 ? 0xFF : (1u << stored) - 1;
    const bool extend = isSigned && stored < 8;
    IFmaskExtrema8(static_cast<uint8_t*>(info->frameBuffer) + from, to - from, shift, static_cast<uint8_t>(mask),
                   static_cast<uint8_t>(extend ? 1u << (stored - 1) : 0), isSigned, &l, &h);
  } else {
    const uint32_t mask = stored >= 16 ? 0xFFFF : (1u << stored) - 1;
    const bool extend = isSigned && stored < 16;
    IFmaskExtrema16(static_cast<uint16_t*>(info->frameBuffer) + from, to - from, shift, static_cast<uint16_t>(mask),
                    static_cast<uint16_t>(extend ? 1u << (stored - 1) : 0), isSigned, &l, &h);
  }
  lo = std::min(lo, l);
  hi = std::max(hi, h);
}

static int readMaskedFrame(IMAGEINFO* info) {
  constexpr size_t kBlock = size_t{1} << 16;
  const size_t frame = static_cast<size_t>(info->frameSize);
  const int bytes = info->bitsAllocated / 8;
  auto* b = static_cast<uint8_t*>(info->frameBuffer);
  int32_t lo = std::numeric_limits<int32_t>::max(), hi = std::numeric_limits<int32_t>::min();
  size_t got = 0;
  while (got < frame) {
    const size_t want = std::min(kBlock, frame - got);
    const size_t r = BAstreamRead(info->stream, b + got, 1, want);
    const size_t whole = (got + r) / bytes * bytes;
    maskRange(info, static_cast<int64_t>(got / bytes), static_cast<int64_t>(whole / bytes), lo, hi);
    got += r;
    if (r < want) break;
  }
  if (static_cast<double>(got) < static_cast<double>(frame) * 0.6) return IF_READ_ERROR;
  if (got < frame) {
    // The missing tail is zero, masked with the rest (a sample cut short included).
    std::memset(b + got, 0, frame - got);
    maskRange(info, static_cast<int64_t>(got / bytes), static_cast<int64_t>(frame / bytes), lo, hi);
  }
  mergeExtrema(info, lo, hi);
  return 0;
}

static int readRawFrame(IMAGEINFO* info, int n) {
  const int64_t at = info->pixelOffset + int64_t{n - 1} * info->frameSize;
  if (at < 0 || BAstreamSeek(info->stream, at, BA_SEEK_SET) != 0) return IF_READ_ERROR;
  if (maskedWhileRead(info)) return readMaskedFrame(info);
  size_t got = BAstreamRead(info->stream, info->frameBuffer, 1, static_cast<size_t>(info->frameSize));
  return deliverStored(info, got);
}

// A frame of a deflated file, as the dataset reader inflated it.
static int readDeflatedFrame(IMAGEINFO* info, int n) {
  if (!info->dataset) return IF_READ_ERROR;
  unsigned char* bytes = nullptr;
  int64_t size = 0;
  uint32_t order = 0;
  if (DCreadFrame(info->dataset, n, &bytes, &size, &order) != DC_OK || !bytes) return IF_READ_ERROR;
  const int64_t take = std::clamp<int64_t>(size, 0, info->frameSize);
  std::memcpy(info->frameBuffer, bytes, static_cast<size_t>(take));
  DCreleaseFrameBuffer(info->dataset, n, bytes);
  // The post-processing takes the samples in the record's byte order.
  if (info->bitsAllocated > 8 && order != DC_BYTE_ORDER_BYTES && (order == DC_BYTE_ORDER_BIG) != (info->bigEndian != 0))
    DCswapPairs(info->frameBuffer, take);
  return deliverStored(info, static_cast<size_t>(take));
}

static int readEncapsulatedFrame(IMAGEINFO* info, int n) {
  IFoffsetTable* t = info->offsetTable;
  if (!info->frameBuffer) return IF_BAD_FRAME;
  if (!t || n > t->count) return IF_IMPORT_FAILED;
  if (info->compressionKind == IF_KIND_REFUSED) return IF_READ_ERROR;  // "This format is no more supported"
  // The fragments of the frame, joined without their item headers.
  const int64_t begin = t->offsets[n - 1], end = t->ends[n - 1];
  if (end <= begin || end > info->fileSize) return IF_IMPORT_FAILED;
  std::vector<uint8_t> data;
  try {
    data.reserve(static_cast<size_t>(end - begin));
  } catch (const std::bad_alloc&) {
    return IF_IMPORT_FAILED;
  }
  if (BAstreamSeek(info->stream, begin, BA_SEEK_SET) != 0) return IF_IMPORT_FAILED;
  for (int64_t at = begin; at < end;) {
    uint32_t tag = 0, length = 0;
    if (!readItemHeader(info->stream, &tag, &length) || tag != 0xFFFEE000u) return IF_IMPORT_FAILED;
    if (int64_t{length} > end - at - 8) return IF_IMPORT_FAILED;
    size_t old = data.size();
    data.resize(old + length);
    if (BAstreamRead(info->stream, data.data() + old, 1, length) != length) return IF_IMPORT_FAILED;
    at += 8 + int64_t{length};
  }
  if (!framePlausible(info, data.data(), data.size(), static_cast<int64_t>(data.size()))) return IF_IMPORT_FAILED;
  IFcodecBuffer cb;
  IFinitCodecBuffer(&cb);
  IFcodecImage& src = cb.source;
  src.width = info->columns;
  src.height = info->rows;
  src.byteOrder = 1234;
  src.bitsAllocated = info->bitsAllocated;
  src.bitsStored = info->bitsStored;
  src.highBit = info->highBit;
  src.samplesPerPixel = info->samplesPerPixel;
  src.planarConfiguration = info->planarConfiguration;
  src.pixelRepresentation = info->pixelRepresentation;
  src.photometric = DCphotometricCode(info->photometric);
  src.compression = IF_COMPRESSED;
  IFsetCodecMemory(&src, data.data(), static_cast<int64_t>(data.size()), 0);
  IFsetCodecMemory(&cb.destination, static_cast<uint8_t*>(info->frameBuffer), IFdeliveredFrameSize(info), 0);
  int32_t r;
  switch (info->compressionKind) {
    case IF_KIND_JPEG_LOSSLESS: r = IFdecodeJpegLossless(&cb); break;
    case IF_KIND_RLE: r = IFdecodeRle(&cb); break;
    case IF_KIND_JPEG_LS: r = IFdecodeJls(&cb); break;
    default: r = IFdecodeJpeg(&cb); break;
  }
  const int planar = cb.destination.planarConfiguration == 1 ? 1 : 0;
  const int32_t outBits = cb.destination.bitsAllocated;
  // The blocks are lent: detach them before the record is freed.
  IFresetCodecIO(&cb.source);
  IFresetCodecIO(&cb.destination);
  IFfreeCodecBuffer(&cb);
  if (r != 0) return IF_IMPORT_FAILED;
  // A decoder that widened the samples would not match the description the frame is arranged by.
  if (outBits > 0 && ((outBits + 7) / 8) != ((info->bitsAllocated + 7) / 8) && info->bitsAllocated % 8 == 0)
    return IF_IMPORT_FAILED;
  // JPEG and JPEG-LS colour frames arrive as R, G, B whatever the photometric says.
  const bool rgb = info->compressionKind != IF_KIND_RLE;
  // The codec delivers whole samples: no unpacking afterwards.
  const int32_t keepBits = info->bitsAllocated;
  if (info->bitsAllocated % 8) info->bitsAllocated = (info->bitsAllocated + 7) / 8 * 8;
  int a = arrange(info, planar, rgb);
  info->bitsAllocated = keepBits;
  (void)a;  // the post-processing result of an encapsulated frame is not reported
  return IF_IMPORT_OK;
}

// The start of frame 1 (its first fragment, up to 64 KiB) and its size: a frame that cannot be the
// dataset's image is refused before any buffer is made for it.
static int checkFirstFrame(IMAGEINFO* info) {
  const IFoffsetTable* t = info->offsetTable;
  if (!t || t->count < 1) return IF_IMPORT_FAILED;
  if (BAstreamSeek(info->stream, t->offsets[0], BA_SEEK_SET) != 0) return IF_IMPORT_FAILED;
  uint32_t tag = 0, length = 0;
  if (!readItemHeader(info->stream, &tag, &length) || tag != 0xFFFEE000u) return IF_IMPORT_FAILED;
  std::vector<uint8_t> head(std::min<uint32_t>(length, 65536));
  if (BAstreamRead(info->stream, head.data(), 1, head.size()) != head.size()) return IF_IMPORT_FAILED;
  const int64_t size = t->ends[0] - t->offsets[0];  // the frame's fragments with their item headers
  return framePlausible(info, head.data(), head.size(), size) ? IF_IMPORT_OK : IF_IMPORT_FAILED;
}

int IFprepareFrames(IMAGEINFO* info, int reuse) {
  if (!info) return IF_BAD_FRAME;
  if (info->frameCount < 1) return info->lastError = IF_READ_ERROR;
  if (info->stream) return IF_IMPORT_OK;
  int r = openAndPrepare(info, reuse);
  if (r == 0 && isEncapsulated(info->compressionKind) && !skipsPreparation(info->importFormat))
    r = checkFirstFrame(info);
  if (r != 0) {
    if (info->stream) BAstreamRelease(info->stream);
    info->stream = nullptr;
    freeOffsetTable(info);
    closeDataset(info);
    return info->lastError = r;
  }
  return IF_IMPORT_OK;
}

int32_t IFdeliverableFrameCount(const IMAGEINFO* info) {
  if (!info || !info->stream || info->frameCount < 1) return 0;
  if (isEncapsulated(info->compressionKind))
    return info->offsetTable ? std::min(info->offsetTable->count, info->frameCount) : 0;
  if (info->compressionKind != IF_KIND_NATIVE || info->fileSize < 0 || info->frameSize <= 0) return info->frameCount;
  // Whole frames in the file, and a last one that is present far enough to be delivered.
  const int64_t held = info->fileSize - info->pixelOffset;
  if (held <= 0) return 0;
  int64_t frames = held / info->frameSize;
  if (frames < info->frameCount && presentBytes(info, static_cast<int>(frames + 1)) >= 0 &&
      static_cast<double>(held % info->frameSize) >= static_cast<double>(info->frameSize) * 0.6)
    ++frames;
  return static_cast<int32_t>(std::min<int64_t>(frames, info->frameCount));
}

int IFreadMultiFrames(IMAGEINFO* info, int n, void* buffer, int reuse) {
  if (!info) return IF_BAD_FRAME;
  if (info->frameCount < 1) return info->lastError = IF_READ_ERROR;
  if (n < 1 || n > info->frameCount) return info->lastError = IF_BAD_FRAME;
  if (!buffer) return info->lastError = IF_BAD_FRAME;
  info->smallest = 0;
  info->largest = 0;
  info->currentFrame = n;
  info->frameBuffer = buffer;
  if (!info->stream) {
    int r = IFprepareFrames(info, reuse);
    if (r != 0) {
      zeroFailedFrame(info, buffer);
      return r;
    }
  }
  if (info->compressionKind == IF_KIND_NATIVE && info->fileSize >= 0) {
    // Checked before the buffer is touched: a few KiB declaring gigabytes of pixels are refused at once.
    const int64_t present = presentBytes(info, n);
    if (present < 0 || static_cast<double>(present) < static_cast<double>(info->frameSize) * 0.6) {
      // Zeroing a buffer many times the whole file would cost more than the refusal; the frame was
      // never there.
      if (IFdeliveredFrameSize(info) / 8 <= info->fileSize)
        std::memset(buffer, 0, static_cast<size_t>(IFdeliveredFrameSize(info)));
      return info->lastError = IF_READ_ERROR;
    }
  }
  int r = isEncapsulated(info->compressionKind)       ? readEncapsulatedFrame(info, n)
          : info->compressionKind == IF_KIND_DEFLATED ? readDeflatedFrame(info, n)
                                                      : readRawFrame(info, n);
  if (r == 0 && same(info->photometric, "PALETTE COLOR")) {
    int m;
    if (info->bitsAllocated == 16) m = IFmapPalette16(&info->palette, info->columns, info->rows, buffer, buffer);
    else if (info->bitsAllocated == 8) m = IFmapPalette8(&info->palette, info->columns, info->rows, buffer, buffer);
    else m = IF_PALETTE_LETTER;
    r = m == 0 ? 0 : m == IF_PALETTE_BOUNDS ? IF_BOUNDS : IF_PALETTE_DEPTH;
  }
  if (r != 0) zeroFailedFrame(info, buffer);
  if (r != 0) info->lastError = r;
  return r;
}

int SegmentIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                        double* x, double* y, double* t) {
  if (x) *x = 0;
  if (y) *y = 0;
  if (t) *t = 0;
  double d = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
  if (d == 0) return 0;
  double u = ((y1 - y3) * (x4 - x3) - (x1 - x3) * (y4 - y3)) / d;
  if (u < 0 || u > 1) return 0;
  if (t) *t = u;
  if (x) *x = x1 + u * (x2 - x1);
  if (y) *y = y1 + u * (y2 - y1);
  return 1;
}
