// The image model the views draw: an image is a counted list of frames; a frame hands out its pixels
// as an image-library image and answers the geometry, spacing, value range and sort questions of the
// renderer, the reference lines and the views.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "BAorientation.h"

struct GPobject;
class CZVimage;
class ZVmodalityLut;
class ZVwindowLevel;
class CZVwindowLevelList;
class DCODpresentationStateList;

class ZVframeOrientation {
 public:
  ZVframeOrientation() = default;
  ZVframeOrientation(const float row[3], const float column[3]);
  int AddRef() { return ++refs_; }
  int Release();
  float row[3] = {0, 0, 0};
  float column[3] = {0, 0, 0};
  const float* GetRowVector() const { return row; }
  const float* GetColumnVector() const { return column; }
  void Normal(float n[3]) const;
  // Angle between the normals (radians), from the clamped dot product of the unit normals.
  double AngleTo(const ZVframeOrientation& other) const;
  bool Equals(const ZVframeOrientation& other) const;

 private:
  virtual ~ZVframeOrientation() = default;
  std::atomic<int> refs_{1};
};

// 1 axial (normal along z), 2 sagittal (x), 3 coronal (y), 0 for a zero normal.
int ZVplaneKindOfNormal(const float n[3]);

struct ZVimageTagParameters {
  int kind = 0;
  float value = -1.0f;
  int extra = 0;
  void Set(int k, float v, int e) {
    kind = k;
    value = v;
    extra = e;
  }
};

// Per-modality values addressed by id (MR: 0 echo time, 1 repetition time; PET: 2 seconds from the
// injection to the acquisition, 3 half life, 4 total dose, 7 units text).
class CZVextraInfos {
 public:
  virtual ~CZVextraInfos() = default;
  virtual float GetFloat(int id, bool* found) const;
  virtual int GetInt(int id, bool* found) const;
  virtual std::string GetText(int id, bool* found) const;
  virtual bool SetFloat(int, float) { return false; }
  virtual bool SetInt(int, int) { return false; }
  virtual bool SetText(int, const std::string&) { return false; }
  virtual bool CopyFrom(const CZVextraInfos& other);
  virtual CZVextraInfos* CreateEmpty() const { return new CZVextraInfos(); }
  CZVextraInfos* Clone() const;
};

class CZVextraImageInfosMR : public CZVextraInfos {
 public:
  float values[2] = {-1.0f, -1.0f};
  float GetFloat(int id, bool* found) const override;
  bool SetFloat(int id, float v) override;
  bool CopyFrom(const CZVextraInfos& other) override;
  CZVextraInfos* CreateEmpty() const override { return new CZVextraImageInfosMR(); }
};

class CZVextraImageInfosPET : public CZVextraInfos {
 public:
  int elapsed = -1;   // id 2
  int halfLife = -1;  // id 3
  float dose = -1.0f; // id 4
  int int5 = -1, int6 = -1;
  std::string units;  // id 7
  float GetFloat(int id, bool* found) const override;
  int GetInt(int id, bool* found) const override;
  std::string GetText(int id, bool* found) const override;
  bool SetFloat(int id, float v) override;
  bool SetInt(int id, int v) override;
  bool SetText(int id, const std::string& t) override;
  bool CopyFrom(const CZVextraInfos& other) override;
  CZVextraInfos* CreateEmpty() const override { return new CZVextraImageInfosPET(); }
};

class CZVframe {
 public:
  CZVframe();
  virtual ~CZVframe();
  CZVframe(const CZVframe&) = delete;
  CZVframe& operator=(const CZVframe&) = delete;

  int AddRefImage();
  int ReleaseImage();
  ZVimageTagParameters* GetTagParameters();
  bool HasTagParameters() const { return tag_ != nullptr; }

  virtual int GetColumns() = 0;
  virtual int GetRows() = 0;
  virtual void ResetPixelSpacing() = 0;
  virtual float GetPixelSpacingX() = 0;
  virtual float GetPixelSpacingY() = 0;
  virtual float GetPixelAspect() = 0;
  float GetSliceSpacing();
  virtual float GetSpacingBetweenSlices() = 0;
  virtual float GetSliceThickness() = 0;
  virtual bool IsPixelSpacingKnown() = 0;
  virtual int32_t GetMinStoredValue() = 0;
  virtual int32_t GetMaxStoredValue() = 0;
  virtual float GetMinValue() = 0;
  virtual float GetMaxValue() = 0;
  virtual char GetTypeLetter() = 0;
  virtual int GetLikenessKey() = 0;
  virtual GPobject* GetGPImage() = 0;
  virtual void FreeGPImage() = 0;
  virtual GPobject* GetOverlayImage() = 0;
  virtual void FreeOverlayImage() = 0;
  virtual bool ArePixelsLoaded() = 0;
  virtual bool IsPixelRequestPending() = 0;
  virtual bool FromObjectRecords() { return false; }
  virtual bool SupportsWindowLevel() = 0;
  virtual CZVwindowLevelList* GetWindowLevelList();
  void SetWindowLevelList(CZVwindowLevelList* list);
  // The presentation states filed for the frame; null when there are none.
  virtual DCODpresentationStateList* FindPresentationState() { return nullptr; }
  void SetOrientation(ZVframeOrientation* o);
  void SetPosition(const float* xyz);
  virtual uint32_t GetSortKeyA() = 0;
  // Orders the frames of one image within their item: 64 bits, as an image can hold more than 65,535
  // frames.
  virtual uint64_t GetSortKeyB() = 0;
  int GetPlaneKind() const;
  int32_t GetIntegerKey() const { return intKey_; }
  void SetIntegerKey(int32_t k) { intKey_ = k; }
  // Position on the plane's normal axis (z axial, x sagittal, y coronal); 0 without a position.
  float GetSlicePosition() const;
  // The standard view of the frame's plane as a display orientation; false without orientation.
  bool MapOrientation(BAorientation* out) const;
  // The extrema of the pixels through the image library; false without pixels.
  bool GetExtrema(double* maximum, double* minimum);

  CZVimage* GetImage() const { return image_; }
  void SetImage(CZVimage* image) { image_ = image; }
  const float* GetPosition() const { return position_; }
  const ZVframeOrientation* GetOrientation() const { return orientation_; }
  ZVmodalityLut* GetModalityLut() const { return modalityLut_; }
  void SetModalityLut(ZVmodalityLut* lut);
  uint64_t Serial() const { return serial_; }

 protected:
  CZVimage* image_ = nullptr;
  float* position_ = nullptr;
  ZVframeOrientation* orientation_ = nullptr;
  ZVmodalityLut* modalityLut_ = nullptr;
  CZVwindowLevelList* windowLevels_ = nullptr;
  ZVimageTagParameters* tag_ = nullptr;
  GPobject* gpImage_ = nullptr;
  int32_t intKey_ = 0;
  uint64_t serial_ = 0;
};

// -1, 0 or 1 (1: a after b) by criterion 0..7; a null frame sorts after a non-null one.
int CZVframeCompare(CZVframe* a, CZVframe* b, int criterion);

struct ZVstackGeometry {
  int planeKind = 0;
  float spacing = 0;
};

class CZVimage {
 public:
  CZVimage();
  virtual ~CZVimage();
  CZVimage(const CZVimage&) = delete;
  CZVimage& operator=(const CZVimage&) = delete;
  int AddRef() { return ++refs_; }
  int Release();

  int GetFrameCount() const { return static_cast<int>(frames_.size()); }
  CZVframe* GetFrame(int i) const;
  void AddFrame(CZVframe* f);
  const std::vector<CZVframe*>& Frames() const { return frames_; }

  bool IsRegularStack();
  bool AreFramesAlike();
  // The stack geometry (computed once; tolerance t percent of the first gap, setting 32); false when
  // the frames form no regular stack.
  bool GetStackGeometry(ZVstackGeometry* out);
  void ResetStackGeometry() { geometryDone_ = false; }
  CZVframe* FindNearestFrame(float coordinate, int planeKind, int* beyond);
  int GetFirstUnit() const { return units_.empty() ? 0 : units_.front(); }
  const std::vector<int>& GetUnits() const { return units_; }
  CZVextraInfos* GetExtraInfos() const { return extra_; }
  float GetMinValue() const { return minValue_; }
  float GetMaxValue() const { return maxValue_; }
  int GetInformationLevel() const { return infoLevel_; }
  void SetInformationLevel(int l) { infoLevel_ = l; }
  int GetFlags() const { return flags_; }
  void SetFlags(int f) { flags_ = f; }

  virtual std::string GetModality() const { return std::string(); }
  virtual int GetPatientWeight() const { return -1; }
  virtual int GetPatientSize() const { return -1; }
  virtual std::string GetPatientSex() const { return std::string(); }
  virtual bool FromObjectRecords() const { return false; }

 protected:
  std::atomic<int> refs_{1};
  std::vector<CZVframe*> frames_;
  bool geometryDone_ = false;
  bool geometryValid_ = false;
  ZVstackGeometry geometry_;
  std::vector<int> units_;
  bool hasUnits_ = false;
  CZVextraInfos* extra_ = nullptr;
  float minValue_, maxValue_;
  int infoLevel_ = 1;
  int flags_ = 0;
  int tolerancePercent_ = -1;
};
