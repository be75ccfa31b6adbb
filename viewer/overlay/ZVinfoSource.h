// What text infos are evaluated and drawn against: the rendering context of one tile, seen through
// the few values the overlays read from it.
#pragma once

#include <QImage>

#include <cstdint>
#include <map>
#include <string>

#include "BAorientation.h"

class CZVframe;
class CZVimage;
class ZVwindowLevel;
struct ZVlocalizerInfo;
class QnDC;
struct QnRect;
struct DCrecord;
struct _imageOB;
struct _studyOB;
struct _patientOB;
struct ZVimageTagParameters;

// The values of a tile's rendering context the overlays need. The rendering context implements it;
// defaults answer from the frame and its image where the image model holds the value.
class ZVinfoContext {
 public:
  virtual ~ZVinfoContext() = default;

  virtual CZVframe* GetFrame() const = 0;
  virtual CZVimage* GetImage() const;
  virtual ZVwindowLevel* GetWindowLevel() const { return nullptr; }
  virtual double GetZoom() const { return 1.0; }
  virtual void GetZoomedSize(int32_t* width, int32_t* height) const;
  // Image number from 1 (0: none) and frame index from 0.
  virtual int GetImageNumber() const { return 1; }
  virtual int GetFrameIndex() const { return 0; }
  // The text of the custom object attached to the context; false when there is none.
  virtual bool GetCustomText(std::string* text) const { return false; }
  // The display orientation (rotation and flip) of the tile.
  virtual BAorientation GetDisplayOrientation() const { return BAorientation(); }

  // Tagging: the frame's tag parameters (created on first use; null without a frame), whether they
  // exist, and whether the frame can be tagged at all.
  virtual ZVimageTagParameters* GetTagParameters() const;
  virtual bool HasTagParameters() const;
  virtual bool CanTag() const;

  // Image values that belong to the series documents and the image model.
  virtual bool IsLossy() const;
  virtual int GetSeriesImageCount() const;
  virtual int GetTomoOrientation() const { return 0; }  // 1 transverse, 2 sagittal, 3 coronal
  virtual std::string GetSeriesTitle() const { return std::string(); }
  // The PET total dose in becquerels; false when the image has none.
  virtual bool GetPetTotalDose(double* dose) const;

  // The records and dataset of the frame's image (null when the frame does not come from records).
  virtual _imageOB* GetImageRecord() const;
  virtual _studyOB* GetStudyRecord() const;
  virtual _patientOB* GetPatientRecord() const;
  virtual DCrecord* GetDataset() const;

  // Localizer: the reference image's context, the localizer display state of this context.
  virtual ZVinfoContext* GetLocalizerContext() const { return nullptr; }
  virtual bool HasLocalizerDisplayInfo() const { return false; }
  virtual ZVlocalizerInfo* GetLocalizerSettings() const { return nullptr; }
  // Shares the settings (null clears them).
  virtual void SetLocalizerSettings(ZVlocalizerInfo* settings) {}
  // Displayed width and height of the reference image; 1 and 1 without one.
  virtual void GetLocalizerScale(int32_t* width, int32_t* height) const;
  // The cached thumbnail of the reference image at the given size, rebuilt when the size changed; a
  // null image when it cannot be rendered.
  virtual QImage GetLocalizerThumbnail(int32_t width, int32_t height) { return QImage(); }
  // Draws the reference line of this context's image over the thumbnail rectangle.
  virtual void DrawLocalizer(QnDC& dc, const QnRect& thumbnail) {}
};

// What a block is evaluated against: the context of one tile (or none) and a table of values by Var
// id for Vars the evaluation does not compute.
class ZVinfoSource {
 public:
  ZVinfoSource() = default;
  explicit ZVinfoSource(ZVinfoContext* context) : context_(context) {}
  virtual ~ZVinfoSource() = default;

  ZVinfoContext* GetContext() const { return context_; }
  void SetContext(ZVinfoContext* context) { context_ = context; }
  CZVframe* GetFrame() const;
  _imageOB* GetImageRecord() const;
  _studyOB* GetStudyRecord() const;
  _patientOB* GetPatientRecord() const;

  void SetValue(int32_t varId, const std::string& text) { values_[varId] = text; }
  const std::string* GetValue(int32_t varId) const;

 private:
  ZVinfoContext* context_ = nullptr;
  std::map<int32_t, std::string> values_;
};
