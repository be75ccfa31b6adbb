// One image file of a series as the image model sees it: its decoded record family, its dataset, its
// import state, the per-frame value ranges, and the frame store its pixels go to. It is also the file
// reader of the background reader's work items.
#pragma once

#include <atomic>
#include <memory>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "BGNDpixelReader.h"

struct _imageOB;
struct _seriesOB;
struct _studyOB;
struct _patientOB;
struct DCcontext;
struct DCrecord;
struct IMAGEINFO;
class DCdataLut;
class CQnOriginalFrame;

class ZVimageItem : public BGNDframeSource {
 public:
  // Decodes the file; null (with the decoder's or import's status) when it is not an image.
  static ZVimageItem* Open(const std::string& path, int* status = nullptr);
  // The item of a file decoded already (by the catalog of studies): takes the image record, whose
  // patient owns the family, and the dataset of that read. Null (both freed) when `image` is null.
  static ZVimageItem* FromDecoded(const std::string& path, _imageOB* image, DCcontext* dataset, int* status = nullptr);

  int AddRef() override { return ++refs_; }
  int Release() override;
  int UseCount() const override { return refs_.load(); }
  int ReadFrame(int number, void* buffer, int64_t size, bool alone) override;
  bool DecodesOnRead() const override { return decodes_; }
  void Close() override;
  // The background reader's owner key for this file's reads: every request, query and notice of the
  // file carries it, and the loader maps it back to the item without casting the integer.
  intptr_t ReaderKey() const { return reinterpret_cast<intptr_t>(this); }

  _imageOB* Record() const { return image_; }
  _seriesOB* Series() const;
  _studyOB* Study() const;
  _patientOB* Patient() const;
  DCrecord* Dataset() const;
  const std::string& Path() const { return path_; }

  int FrameCount() const { return frameCount_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  // The delivered pixel type letter ('C', 'c', 'S', 's', 'L'); 0 when the import cannot serve.
  char TypeLetter() const { return typeLetter_; }
  int ImportStatus() const { return importStatus_; }
  // Why the import refused the file, when it says more than the status (empty otherwise).
  const std::string& ImportMessage() const { return importMessage_; }
  int PhotometricCode() const;  // 1 MONOCHROME1, 2 MONOCHROME2, 3 palette colour, ...
  int BitsStored() const;
  bool IsColour() const { return typeLetter_ == 'L'; }

  // Per-frame stored value range (the header's, the pixel representation's, or the pixels' once read).
  void GetFrameRange(int index, int32_t* minimum, int32_t* maximum) const;
  void SetFrameRange(int index, int32_t minimum, int32_t maximum);
  // The extrema the import found while reading frame i (false when it did not scan that frame).
  bool GetReadExtrema(int index, int32_t* minimum, int32_t* maximum) const;
  // Smallest and largest pixel value of the image.
  void GetPixelRange(int32_t* smallest, int32_t* largest) const;

  bool HasModalityLut() const;
  bool IsVendorRFImage() const { return false; }
  // The LUTs of the Modality / VOI LUT Sequences (a list the caller frees with DCfreeLutList).
  DCdataLut* ReadModalityLutSequence() const;
  DCdataLut* ReadVoiLutSequence() const;

  // Per-frame geometry of enhanced multi-frame files (Per-frame Functional Groups): false when the
  // file has none for that frame.
  bool PerFramePosition(int index, float out[3]) const;
  bool PerFrameOrientation(int index, float out[6]) const;

  // The frame store, made on first use; null when the pixels cannot be held (bad sizes).
  GPMemoryManager::ImageStore* Store();
  // The arena of the series the item's RAM frames are cut from (before its first frame is read).
  void SetArena(std::shared_ptr<GPMemoryManager::FrameArena> arena);
  // Reads frame i into the store now (on the calling thread): 0 or a negative code.
  int ReadFrameNow(int index);

  // The per-frame objects registered by the frames.
  void RegisterFrame(int index, CQnOriginalFrame* frame);
  void UnregisterFrame(int index, CQnOriginalFrame* frame);
  CQnOriginalFrame* FrameAt(int index) const;

  bool CopyOverlay(int index, uint8_t* dst, int64_t size);
  bool HasOverlays() const;

  // The order key of the image in its series (image number), for the sort keys.
  uint32_t OrderKey() const;

 private:
  ZVimageItem() = default;
  ~ZVimageItem() override;

  std::atomic<int> refs_{1};
  std::string path_;
  DCcontext* dataset_ = nullptr;
  void* top_ = nullptr;
  _imageOB* image_ = nullptr;
  IMAGEINFO* info_ = nullptr;
  std::mutex readMutex_;
  int importStatus_ = 0;
  std::string importMessage_;
  int frameCount_ = 1;
  int columns_ = 0, rows_ = 0;
  char typeLetter_ = 0;
  bool decodes_ = false;  // compressed pixels (set when opened)
  mutable std::mutex rangeMutex_;
  std::pair<int32_t, int32_t> defaultRange_{0, 0};  // every frame's until one's is set
  std::vector<std::pair<int32_t, int32_t>> ranges_;   // empty while every frame has the default
  std::vector<std::pair<int32_t, int32_t>> readRanges_;
  std::vector<uint8_t> readRangeKnown_;
  GPMemoryManager::ImageStore* store_ = nullptr;
  std::shared_ptr<GPMemoryManager::FrameArena> arena_;
  std::vector<CQnOriginalFrame*> frames_;
};

// Copies the overlay bits of frame i (one byte per pixel, bit n - 1 for overlay n) into dst of
// columns x rows bytes; false when the image has no overlays.
bool ZVcopyOverlayFrame(ZVimageItem* item, int index, uint8_t* dst, int64_t size);
