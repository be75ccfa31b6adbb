// Calibration: the user states the true length of a drawn line; the pixel spacing that follows can be
// written into the image and series records so that every measurement of the series is calibrated.
// One floating dialog serves every calibration of the process.
#pragma once

#include <QPoint>
#include <QString>

#include "ZVmesDistance.h"
#include "ZVmesFloatingBox.h"

struct _imageOB;
class ZVmesCalibration;

// Resources of the calibration.
enum : int { ZV_IDD_CALIBRATION = 6613, ZV_IDS_CALIBRATION_TITLE = 6520, ZV_IDC_CAL_LENGTH = 6539,
             ZV_IDC_CAL_SPACING_X = 6543, ZV_IDC_CAL_SPACING_Y = 6545, ZV_IDC_CAL_APPLY = 6547 };

class CMesCalibrationDialog : public ZVmesFloatingBox {
 public:
  CMesCalibrationDialog();
  bool OnInitDialog() override;
  void DoDataExchange(QnDataExchange& dx) override;

  void SetCurrent(ZVmesCalibration* c);
  ZVmesCalibration* GetCurrent() const { return current_; }
  void Recompute(bool updateLabel);
  void SetLength(double length);
  QString LengthText() const { return length_; }
  double SpacingX() const { return spacingX_; }
  double SpacingY() const { return spacingY_; }
  // The length edit's change: keeps digits and points, caps the value at 999999999 (beeps when it
  // corrected anything), then recomputes with the label.
  void OnLengthChanged();
  // Apply button.
  void OnApply();

 private:
  void showSpacings();
  QString length_;
  double spacingX_ = 0, spacingY_ = 0;
  ZVmesCalibration* current_ = nullptr;
  bool editing_ = false;
};

class ZVmesCalibration : public ZVmesDistance {
 public:
  ZVmesCalibration(CIrc* irc, _imageOB* image, CGRmanager* manager = nullptr);
  ~ZVmesCalibration() override;
  int GetType() const override { return ZV_MES_CALIBRATION; }
  void OnCreate(CGRcore* core) override;
  void OnChange(CGRcore* core, int code) override;
  void OnDestroy(CGRcore* core) override;
  // "prefix length unit" at the anchor.
  void UpdateLabel(CGRcore* core);
  using ZVmesObj::UpdateLabel;
  // Writes the calibrated spacing into the image and series records (only a valid spacing) and makes
  // every annotation of the view read it again. False when nothing was written.
  bool Apply();
  _imageOB* ImageRecord() const { return image_; }

  static CMesCalibrationDialog* Dialog();
  static int LiveCount();

 protected:
  void relabel() override;

 private:
  _imageOB* image_;
  bool counted_ = false;
};
