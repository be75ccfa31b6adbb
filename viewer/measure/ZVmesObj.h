// The base of the measurements: a listener of one annotation that computes a value from the
// annotation's geometry and the frame it was drawn on, and shows it in a label (a text annotation it
// creates beside the annotation). Deleting the annotation or the label deletes the pair and the
// measurement.
#pragma once

#include <string>

#include "GRcore.h"

class CGRcoreText;
class CGRmanager;
class CIrc;

// Measurement type codes (GetType).
enum ZVmesType : int {
  ZV_MES_POINT_VALUE = 1,
  ZV_MES_ANGLE = 2,
  ZV_MES_DISTANCE = 3,
  ZV_MES_CALIBRATION = 4,
  ZV_MES_STAT = 6,
  ZV_MES_ADV_ANGLE = 7,
  ZV_MES_RATE = 8,
  ZV_MES_MULTI_DISTANCE = 9,
  ZV_MES_ROI_MAX_AVG = 10,
};

// Resource strings of the process-wide unit texts.
enum : int { ZV_IDS_PIXEL_UNIT = 6522, ZV_IDS_LENGTH_UNIT = 6524, ZV_IDS_CALIBRATION_PREFIX = 6526,
             ZV_IDS_ANGLE_UNIT = 6528 };

// The unit texts, loaded on first use and kept for the process (at most 7 characters; the prefix 31).
const std::string& ZVmesPixelUnit();
const std::string& ZVmesLengthUnit();
const std::string& ZVmesAngleUnit();
const std::string& ZVmesCalibrationPrefix();

// printf-style formatting with numbers in the "C" locale whatever the process locale is.
template <class... A>
std::string ZVmesFormat(const char* tmpl, const A&... a);

class ZVmesObj : public CGRcoreListener {
 public:
  // The measurement of the rendering context it was started on; the manager is the annotation's
  // when not given.
  explicit ZVmesObj(CIrc* irc, CGRmanager* manager = nullptr);
  ~ZVmesObj() override;
  ZVmesObj(const ZVmesObj&) = delete;
  ZVmesObj& operator=(const ZVmesObj&) = delete;

  int GetKind() const override { return 17; }
  void OnChange(CGRcore* core, int code) override;
  void OnDestroy(CGRcore* core) override;
  void OnCreate(CGRcore* core) override;
  void Delete() override { delete this; }
  void SetTextSize(int size) override;
  int GetType() const override = 0;

  virtual void AttachToIrc(CIrc* irc);
  // The label follows the annotation onto its frames (after it was spread over all frames).
  virtual void UpdateLabel();

  std::string GetLabelText() const;
  GRcolor GetAnnotationColour() const;
  // Sets the label's text and moves it to the anchor (image coordinates); nothing without label.
  void SetLabelText(const std::string& text, GRpt anchor);

  CGRcore* GetAnnotation() const { return annotation_; }
  CGRcoreText* GetLabel() const { return label_; }
  CGRmanager* GetManager() const { return manager_; }
  CIrc* GetIrc() const { return irc_; }
  bool IsCalibrated() const { return calibrated_ != 0; }
  float SpacingX() const { return spacingX_; }
  float SpacingY() const { return spacingY_; }
  float Aspect() const { return aspect_; }

 protected:
  // Reads the calibration of the context's frame (nothing without frame).
  void readCalibration();
  // A label (text annotation on the annotation's frames) at a point, with this measurement as its
  // listener; null when it cannot be made.
  CGRcoreText* createLabel(GRpt at);
  // Removes an annotation of the pair through the manager, outside a creation gesture.
  void removeObject(CGRcore* c);
  // Sets a text annotation's text at a point and rebuilds its copies.
  static void placeText(CGRcoreText* text, const std::string& s, GRpt at);
  // "%1.1f unit" on a calibrated frame, else the pixels truncated toward zero and the pixel unit.
  std::string lengthText(double length) const;

  CGRmanager* manager_ = nullptr;
  CGRcore* annotation_ = nullptr;
  CGRcoreText* label_ = nullptr;
  int calibrated_ = 0;
  CIrc* irc_ = nullptr;
  float spacingY_ = 1.0f;
  float spacingX_ = 1.0f;
  float aspect_ = 1.0f;
};

#include "ZVmesFormat.h"
