#include "ZVimageItem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BAfile.h"
#include "BAstream.h"
#include "DClut.h"
#include "DCODdecoder.h"
#include "DCdataset.h"
#include "DCsyntax.h"
#include "IFimageInfo.h"
#include "OB.h"

namespace {

// The patient owns the chain down to the image; a record without a family goes alone.
void* familyOwner(_imageOB* im) {
  if (!im->series) return im;
  _studyOB* st = im->series->study;
  if (!st) return im->series;
  return st->patient ? static_cast<void*>(st->patient) : static_cast<void*>(st);
}

DCelement* frameItem(DCrecord* ds, int index) {
  if (!ds) return nullptr;
  DCelement* seq = DCfindElement(ds, nullptr, 0x52009230, 0);
  if (!seq) return nullptr;
  int i = 0;
  for (DCrecord* it = seq->children.first; it; it = it->next, ++i)
    if (i == index) return static_cast<DCelement*>(it);
  return nullptr;
}

// The values of a tag inside a per-frame item, else inside the shared functional groups.
bool groupValues(DCrecord* ds, int index, uint32_t sequenceTag, uint32_t tag, int n, float* out) {
  DCrecord* places[2] = {frameItem(ds, index), nullptr};
  if (ds) places[1] = DCfindElement(ds, nullptr, 0x52009229, 0);
  for (DCrecord* place : places) {
    if (!place) continue;
    DCelement* seq = DCfindElement(place, nullptr, sequenceTag, 1);
    if (!seq || DCgetValueCount(seq, tag) < n) continue;
    bool ok = true;
    for (int k = 0; k < n; ++k) {
      double v = DCgetDoubleAt(seq, tag, k, NAN);
      if (!std::isfinite(v)) ok = false;
      out[k] = static_cast<float>(v);
    }
    if (ok) return true;
  }
  return false;
}

// The bytes of the image's file: through the stream its dataset was read from when that is still open
// (the file is not opened again), else through a descriptor of its own.
class FileBytes {
 public:
  FileBytes(BAstream* stream, const std::string& path) : stream_(stream) {
    if (stream_) {
      const int64_t at = BAstreamTell(stream_);
      if (at >= 0 && BAstreamSeek(stream_, 0, BA_SEEK_END) == 0) size_ = BAstreamTell(stream_);
      restore_ = at;
      return;
    }
    fd_ = BAfileOpenFd(path.c_str(), O_RDONLY);
    struct stat st;
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<int64_t>(st.st_size);
  }
  ~FileBytes() {
    if (fd_ >= 0) ::close(fd_);
    if (stream_ && restore_ >= 0) BAstreamSeek(stream_, restore_, BA_SEEK_SET);
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  // -1 when the file cannot be read or is not a regular file.
  int64_t Size() const { return size_; }
  bool Read(int64_t at, uint8_t* out, size_t n) {
    if (stream_) return BAstreamSeek(stream_, at, BA_SEEK_SET) == 0 && BAstreamRead(stream_, out, 1, n) == n;
    return ::pread(fd_, out, n, at) == static_cast<ssize_t>(n);
  }

 private:
  BAstream* stream_ = nullptr;
  int fd_ = -1;
  int64_t size_ = -1;
  int64_t restore_ = -1;
};

// Little-endian item headers of encapsulated pixel data, counted from the file without reading the
// values: every frame needs a fragment of its own.
int64_t countFragments(FileBytes& file, int64_t at, int64_t end) {
  int64_t n = 0;
  bool table = true;  // the Basic Offset Table comes first and holds no frame
  while (at + 8 <= end) {
    uint8_t h[8];
    if (!file.Read(at, h, 8)) break;
    const uint32_t tag = uint32_t{h[0]} << 16 | uint32_t{h[1]} << 24 | h[2] | uint32_t{h[3]} << 8;
    const uint32_t length = uint32_t{h[4]} | uint32_t{h[5]} << 8 | uint32_t{h[6]} << 16 | uint32_t{h[7]} << 24;
    if (tag != 0xFFFEE000u || int64_t{length} > end - at - 8) break;
    if (!table) ++n;
    table = false;
    at += 8 + int64_t{length};
  }
  return n;
}

// The frames the pixel data can hold, before anything is made per frame (a few bytes may declare
// 2147483647 frames): native, the value length over the frame size, a last frame counting when 60 %
// of it is present as the import pads it; encapsulated, the fragments. -1 when it cannot be told.
int64_t framesHeld(const IMAGEINFO* info, _imageOB* image, const std::string& path, DCcontext* dataset) {
  int32_t offset = 0, length = 0;
  if (OBimageVaGet(image, 0x1806, &offset, 0x1807, &length, 0) != 0 || offset < 0) return -1;
  if (info->compressionKind == IF_KIND_DEFLATED) {
    // The value lies in the inflated stream: only its declared length tells.
    if (length <= 0 || info->frameSize <= 0) return 0;
    const int64_t whole = length / info->frameSize;
    return whole + (static_cast<double>(length % info->frameSize) >= 0.6 * static_cast<double>(info->frameSize));
  }
  FileBytes file(dataset ? dataset->stream : nullptr, path);
  const int64_t size = file.Size();
  if (size < 0) return -1;
  int64_t held = -1;
  const int64_t rest = std::max<int64_t>(0, size - offset);
  if (info->compressionKind != IF_KIND_NATIVE) {
    held = countFragments(file, offset, size);
  } else if (info->frameSize > 0) {
    const int64_t bytes = length > 0 ? std::min<int64_t>(length, rest) : rest;
    held = bytes / info->frameSize +
           (static_cast<double>(bytes % info->frameSize) >= 0.6 * static_cast<double>(info->frameSize));
  }
  return held;
}

}  // namespace

ZVimageItem* ZVimageItem::Open(const std::string& path, int* status) {
  DCODconfig* cfg = nullptr;
  if (DCODnewConfig(&cfg, DCOD_CFG_PATH, path.c_str(), 0) != 0 || !cfg) {
    if (status) *status = -1;
    return nullptr;
  }
  void* top = nullptr;
  int s = DCODdecodeFile(cfg, nullptr, &top);
  if (s != 0 || !top || !OBisImageType(static_cast<OBheader*>(top)->type)) {
    if (s == 0 && top) OBobjectFree(top);
    DCODdeleteConfig(&cfg);
    if (status) *status = s ? s : -1;
    return nullptr;
  }
  DCcontext* dataset = DCODdetachConfigDataset(cfg);
  DCODdeleteConfig(&cfg);
  return FromDecoded(path, static_cast<_imageOB*>(top), dataset, status);
}

ZVimageItem* ZVimageItem::FromDecoded(const std::string& path, _imageOB* image, DCcontext* dataset, int* status) {
  if (!image) {
    if (dataset) DCdeleteContext(&dataset);
    if (status) *status = -1;
    return nullptr;
  }
  auto* item = new ZVimageItem();
  item->path_ = path;
  item->dataset_ = dataset;
  item->image_ = image;
  item->top_ = familyOwner(item->image_);
  int st = 0;
  item->info_ = IFInitIMAGEINFO(item->image_, path.c_str(), &st);
  item->importStatus_ = item->info_ ? 0 : (st ? st : IF_IMPORT_FAILED);
  const _imageOB* im = item->image_;
  if (item->info_) {
    const int64_t held = framesHeld(item->info_, item->image_, path, item->dataset_);
    // One frame is nothing to bound: a short one fails when it is read, as any frame does.
    if (held >= 0 && item->info_->frameCount > std::max<int64_t>(held, 1)) {
      item->importMessage_ = "the file declares " + std::to_string(item->info_->frameCount) +
                             " frames, its pixel data holds " + std::to_string(held);
      IFfreeIMAGEINFO(item->info_);
      item->info_ = nullptr;
      item->importStatus_ = IF_READ_ERROR;
    }
  }
  if (item->info_) {
    item->frameCount_ = std::max(1, item->info_->frameCount);
    item->columns_ = item->info_->columns;
    item->rows_ = item->info_->rows;
    item->typeLetter_ = item->info_->typeLetter;
    // Lossy and lossless JPEG, RLE and JPEG-LS are decoded as they are read.
    const int32_t kind = item->info_->compressionKind;
    item->decodes_ = (kind >= 3 && kind <= IF_KIND_RLE) || kind == IF_KIND_JPEG_LS;
  } else {
    // Nothing can be read: one frame's worth of state, whatever the header declares.
    item->frameCount_ = 1;
    item->columns_ = im->columns;
    item->rows_ = im->rows;
  }
  // The first estimate of every frame's range: the header's, else what the pixel form can hold.
  int32_t lo = im->smallestPixelValue, hi = im->largestPixelValue;
  if (!(lo < hi)) {
    const int bits = std::clamp(im->bitsStored > 0 ? im->bitsStored : 16, 1, 31);
    if (im->pixelRepresentation) {
      lo = -(int32_t{1} << (bits - 1));
      hi = (int32_t{1} << (bits - 1)) - 1;
    } else {
      lo = 0;
      hi = static_cast<int32_t>((int64_t{1} << bits) - 1);
    }
    if (item->typeLetter_ == 'L') {
      lo = 0;
      hi = 255;
    }
  }
  // Per-frame tables are made when a frame first needs its entry: an image of a million frames costs
  // nothing per frame until its frames are made.
  item->defaultRange_ = {lo, hi};
  if (status) *status = item->importStatus_;
  return item;
}

ZVimageItem::~ZVimageItem() {
  if (store_) store_->Release();
  if (info_) IFfreeIMAGEINFO(info_);
  if (top_) OBobjectFree(top_);
  if (dataset_) {
    DCcontext* d = dataset_;
    DCdeleteContext(&d);
  }
}

int ZVimageItem::Release() {
  int n = --refs_;
  if (n == 0) delete this;
  return n;
}

_seriesOB* ZVimageItem::Series() const { return image_ ? image_->series : nullptr; }
_studyOB* ZVimageItem::Study() const { return Series() ? Series()->study : nullptr; }
_patientOB* ZVimageItem::Patient() const { return Study() ? Study()->patient : nullptr; }
DCrecord* ZVimageItem::Dataset() const { return dataset_; }

int ZVimageItem::PhotometricCode() const { return image_ ? DCphotometricCode(image_->photometric) : 0; }
int ZVimageItem::BitsStored() const { return image_ ? image_->bitsStored : 0; }

int ZVimageItem::ReadFrame(int number, void* buffer, int64_t size, bool alone) {
  std::lock_guard<std::mutex> g(readMutex_);
  if (!info_ || !buffer || number < 1 || number > frameCount_) return IF_BAD_FRAME;
  if (size < IFdeliveredFrameSize(info_)) return IF_BOUNDS;
  // The import scans the frame it delivers for its extrema: taken per frame, so that the frame's range
  // needs no second pass.
  info_->smallest = info_->largest = 0;
  const int r = IFreadMultiFrames(info_, number, buffer, 0);
  const bool known = r == 0 && info_->computeExtrema && typeLetter_ != 'L' && info_->smallest <= info_->largest;
  std::lock_guard<std::mutex> ranges(rangeMutex_);
  const size_t i = static_cast<size_t>(number - 1);
  if (known && readRangeKnown_.empty()) {
    try {
      readRanges_.assign(static_cast<size_t>(frameCount_), {0, 0});
      readRangeKnown_.assign(static_cast<size_t>(frameCount_), 0);
    } catch (const std::bad_alloc&) {
      // Without the table the frame's extrema are found again from its pixels.
      readRanges_.clear();
      readRangeKnown_.clear();
    }
  }
  if (i < readRangeKnown_.size()) {
    readRangeKnown_[i] = known;
    readRanges_[i] = {info_->smallest, info_->largest};
  }
  return r;
}

bool ZVimageItem::GetReadExtrema(int index, int32_t* minimum, int32_t* maximum) const {
  std::lock_guard<std::mutex> g(rangeMutex_);
  if (index < 0 || static_cast<size_t>(index) >= readRangeKnown_.size() || !readRangeKnown_[static_cast<size_t>(index)])
    return false;
  if (minimum) *minimum = readRanges_[static_cast<size_t>(index)].first;
  if (maximum) *maximum = readRanges_[static_cast<size_t>(index)].second;
  return true;
}

void ZVimageItem::Close() {
  std::lock_guard<std::mutex> g(readMutex_);
  if (info_) IFcloseIMAGEINFO(info_);
}

void ZVimageItem::GetFrameRange(int index, int32_t* minimum, int32_t* maximum) const {
  std::lock_guard<std::mutex> g(rangeMutex_);
  std::pair<int32_t, int32_t> r{0, 0};
  if (index >= 0 && index < frameCount_)
    r = ranges_.empty() ? defaultRange_ : ranges_[static_cast<size_t>(index)];
  if (minimum) *minimum = r.first;
  if (maximum) *maximum = r.second;
}

void ZVimageItem::SetFrameRange(int index, int32_t minimum, int32_t maximum) {
  std::lock_guard<std::mutex> g(rangeMutex_);
  if (index < 0 || index >= frameCount_) return;
  if (ranges_.empty()) {
    if (std::make_pair(minimum, maximum) == defaultRange_) return;
    ranges_.assign(static_cast<size_t>(frameCount_), defaultRange_);
  }
  ranges_[static_cast<size_t>(index)] = {minimum, maximum};
}

void ZVimageItem::GetPixelRange(int32_t* smallest, int32_t* largest) const {
  std::lock_guard<std::mutex> g(rangeMutex_);
  int32_t lo = defaultRange_.first, hi = defaultRange_.second;
  for (size_t i = 0; i < ranges_.size(); ++i) {
    if (i == 0 || ranges_[i].first < lo) lo = ranges_[i].first;
    if (i == 0 || ranges_[i].second > hi) hi = ranges_[i].second;
  }
  if (smallest) *smallest = lo;
  if (largest) *largest = hi;
}

bool ZVimageItem::HasModalityLut() const {
  return dataset_ && DCfindElement(dataset_, nullptr, 0x00283000, 0) != nullptr;
}

DCdataLut* ZVimageItem::ReadModalityLutSequence() const {
  DCelement* e = dataset_ ? DCfindElement(dataset_, nullptr, 0x00283000, 0) : nullptr;
  DCdataLut* head = nullptr;
  if (e && DCreadLutSequence(e, &head) != 1) {
    DCfreeLutList(head);
    return nullptr;
  }
  return head;
}

DCdataLut* ZVimageItem::ReadVoiLutSequence() const {
  DCelement* e = dataset_ ? DCfindElement(dataset_, nullptr, 0x00283010, 0) : nullptr;
  DCdataLut* head = nullptr;
  if (e && DCreadLutSequence(e, &head) != 1) {
    DCfreeLutList(head);
    return nullptr;
  }
  return head;
}

bool ZVimageItem::PerFramePosition(int index, float out[3]) const {
  return frameItem(dataset_, index) && groupValues(dataset_, index, 0x00209113, 0x00200032, 3, out);
}

bool ZVimageItem::PerFrameOrientation(int index, float out[6]) const {
  return frameItem(dataset_, index) && groupValues(dataset_, index, 0x00209116, 0x00200037, 6, out);
}

GPMemoryManager::ImageStore* ZVimageItem::Store() {
  if (store_) return store_;
  if (!typeLetter_ || columns_ <= 0 || rows_ <= 0) return nullptr;
  auto* s = new GPMemoryManager::ImageStore();
  s->SetArena(arena_);
  if (s->Init(frameCount_, columns_, rows_, typeLetter_) != 0) {
    s->Release();
    return nullptr;
  }
  store_ = s;
  return store_;
}

void ZVimageItem::SetArena(std::shared_ptr<GPMemoryManager::FrameArena> arena) {
  arena_ = std::move(arena);
  if (store_) store_->SetArena(arena_);
}

int ZVimageItem::ReadFrameNow(int index) {
  GPMemoryManager::ImageStore* s = Store();
  if (!s) return IF_BAD_FRAME;
  if (s->PrepareFrame(index, false) != 0) return IF_NO_UNPACK_MEMORY;
  auto pin = s->PinBuffers();
  void* b = s->GetFrameBuffer(index);
  if (!b) return IF_NO_UNPACK_MEMORY;
  return ReadFrame(index + 1, b, s->FrameSize(), true);
}

void ZVimageItem::RegisterFrame(int index, CQnOriginalFrame* frame) {
  if (index < 0 || index >= frameCount_) return;
  if (frames_.empty()) frames_.assign(static_cast<size_t>(frameCount_), nullptr);
  frames_[static_cast<size_t>(index)] = frame;
}

void ZVimageItem::UnregisterFrame(int index, CQnOriginalFrame* frame) {
  if (index >= 0 && index < static_cast<int>(frames_.size()) && frames_[static_cast<size_t>(index)] == frame)
    frames_[static_cast<size_t>(index)] = nullptr;
}

CQnOriginalFrame* ZVimageItem::FrameAt(int index) const {
  return index >= 0 && index < static_cast<int>(frames_.size()) ? frames_[static_cast<size_t>(index)] : nullptr;
}

uint32_t ZVimageItem::OrderKey() const { return image_ ? static_cast<uint32_t>(image_->imageNumber) : 0; }

bool ZVcopyOverlayFrame(ZVimageItem* item, int index, uint8_t* dst, int64_t size) {
  return item && item->CopyOverlay(index, dst, size);
}

bool ZVimageItem::CopyOverlay(int index, uint8_t* dst, int64_t size) {
  std::lock_guard<std::mutex> g(readMutex_);
  DCODoverlayPlaneList* list = info_ ? info_->overlays : nullptr;
  if (!list || !dst || DCODoverlayPlaneCount(list) == 0) return false;
  const int64_t n = int64_t{list->width} * list->height;
  if (list->width != columns_ || list->height != rows_ || size < n) return false;
  uint8_t* b = DCODoverlayBuffer(list, index + 1);
  if (!b) return false;
  std::memcpy(dst, b, static_cast<size_t>(n));
  return true;
}

bool ZVimageItem::HasOverlays() const { return info_ && info_->overlays && DCODoverlayPlaneCount(info_->overlays) > 0; }
