// The image model over a series' object records: one CQnOriginalImage per opened series, one
// CQnOriginalFrame per frame of each of its image files. Pixels live in each file's frame store and
// are read at once or by the background reader.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ZVframe.h"

class ZVimageItem;
class BGNDpixelReader;
class DCODpresentationStateListMap;

class CQnOriginalFrame : public CZVframe {
 public:
  CQnOriginalFrame(CZVimage* owner, ZVimageItem* item, int frameIndex);
  ~CQnOriginalFrame() override;

  int GetColumns() override;
  int GetRows() override;
  void ResetPixelSpacing() override;
  float GetPixelSpacingX() override;
  float GetPixelSpacingY() override;
  float GetPixelAspect() override;
  float GetSpacingBetweenSlices() override;
  float GetSliceThickness() override;
  bool IsPixelSpacingKnown() override;
  int32_t GetMinStoredValue() override;
  int32_t GetMaxStoredValue() override;
  float GetMinValue() override;
  float GetMaxValue() override;
  char GetTypeLetter() override;
  int GetLikenessKey() override;
  GPobject* GetGPImage() override;
  void FreeGPImage() override;
  GPobject* GetOverlayImage() override;
  void FreeOverlayImage() override;
  bool ArePixelsLoaded() override { return loaded_; }
  bool IsPixelRequestPending() override;
  bool FromObjectRecords() override { return true; }
  bool SupportsWindowLevel() override;
  CZVwindowLevelList* GetWindowLevelList() override;
  // From the series' index: the image's UID with the frame number, else the UID alone.
  DCODpresentationStateList* FindPresentationState() override;
  uint32_t GetSortKeyA() override;
  uint64_t GetSortKeyB() override;

  ZVimageItem* GetItem() const { return item_; }
  int GetFrameIndex() const { return frameIndex_; }
  int GetImageNumber() const;
  void SetLoaded(bool loaded) { loaded_ = loaded; }
  // A presentation state's pixel spacing (x between columns, y between rows), taken only when valid;
  // ResetPixelSpacing returns to the file's.
  bool SetPixelSpacing(float x, float y);
  // Replaces the item's range entry by the pixels' extrema (frames that take a window level).
  bool ComputeExtrema();
  // Builds the modality LUT from the item, sharing an equal one of another frame of the image.
  void UpdateModalityLut();
  // Reads the pixels now on the calling thread: 0 or a negative code.
  int LoadNow();

 private:
  void readGeometry();
  void readSpacing();

  ZVimageItem* item_;
  int frameIndex_;
  float spacingX_ = 0, spacingY_ = 0, aspect_ = 0;
  bool spacingRead_ = false;
  bool spacingKnown_ = false;
  float betweenSlices_ = 0;
  bool betweenRead_ = false;
  GPobject* overlay_ = nullptr;
  uint64_t gpGeneration_ = 0;
  bool loaded_ = false;
  bool windowListBuilt_ = false;
};

// How an image's frames are made: all of them, reporting how far it got now and then (the callback
// answers false to stop), or only one frame of the first item.
struct CQnImageBuild {
  std::function<bool(int64_t made, int64_t total)> progress;
  int64_t progressEvery = 4096;  // frames between two reports
  int onlyFrame = -1;            // index of the one frame to make; -1 makes every frame
};

class CQnOriginalImage : public CZVimage {
 public:
  // The series of the items (one reference each is taken); the frames are made at once.
  explicit CQnOriginalImage(const std::vector<ZVimageItem*>& items, const CQnImageBuild& build = {});
  // False when the build's progress stopped the making: the image then holds no frame.
  bool IsComplete() const { return complete_; }
  ~CQnOriginalImage() override;

  std::string GetModality() const override;
  int GetPatientWeight() const override;
  int GetPatientSize() const override;
  std::string GetPatientSex() const override;
  bool FromObjectRecords() const override { return true; }
  const std::vector<ZVimageItem*>& Items() const { return items_; }

  // Queues every frame whose pixels are missing, in frame order; the count queued.
  int RequestPixels(BGNDpixelReader& reader);
  // A finished read of one of the image's frames (on the user-interface thread).
  void OnFrameRead(ZVimageItem* item, int frameIndex, int status);
  // Cancels the reads still queued for the image.
  void CancelReads(BGNDpixelReader& reader);
  // Widens the image's value range by the frames whose pixels are loaded; true when it changed.
  bool SyncFrameStates();
  // The combined image of all frames, and its release.
  GPobject* GetMultiFrameImage();
  void FreeMultiFrameImage();
  CQnOriginalFrame* FindFrame(const ZVimageItem* item, int frameIndex) const;
  bool FramesHaveDifferentLuts() const { return differentLuts_; }
  // Whether the frames can make one combined image (GetMultiFrameImage): they share size and
  // element type.
  bool GetFrameCombinationFlag();
  // The series' presentation-state index (not owned: the series keeps it and clears it here before it
  // goes or is reread).
  void SetPresentationStateIndex(const DCODpresentationStateListMap* index) { pstates_ = index; }
  const DCODpresentationStateListMap* PresentationStateIndex() const { return pstates_; }
  void SetFramesHaveDifferentLuts() { differentLuts_ = true; }

  void ReadExtraInfos();

 private:
  std::vector<ZVimageItem*> items_;
  GPobject* multi_ = nullptr;
  bool differentLuts_ = false;
  const DCODpresentationStateListMap* pstates_ = nullptr;
  bool complete_ = true;
};
