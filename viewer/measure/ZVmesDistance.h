// The length measurements: a line's length and a polyline's summed length, in millimetres on a frame
// with a known pixel spacing, else in pixels.
#pragma once

#include "ZVmesObj.h"

class ZVmesDistance : public ZVmesObj {
 public:
  using ZVmesObj::ZVmesObj;
  int GetType() const override { return ZV_MES_DISTANCE; }
  int GetShapeType() const override;
  void OnCreate(CGRcore* core) override;
  void OnChange(CGRcore* core, int code) override;
  // The label follows the line or polyline while it is drawn.
  void OnCreationProgress(CGRcore* core) override;
  // 0 without annotation or unless it has exactly 2 points.
  virtual double GetLength() const;
  // Spacings that make the line `length` long (outputs 0 and spacings kept for a zero line; nothing
  // for a line without 2 points). A zero or non-positive length is refused: the outputs are 0 and the
  // measurement stays as it was. With `updateLabel` the label shows the calibration.
  void Calibrate(double length, double* spacingX, double* spacingY, bool updateLabel);

 protected:
  virtual void relabel();
};

class ZVmesMultiDistance : public ZVmesDistance {
 public:
  using ZVmesDistance::ZVmesDistance;
  int GetType() const override { return ZV_MES_MULTI_DISTANCE; }
  int GetShapeType() const override;
  // The sum of the segments (no closing segment); 0 with fewer than 2 points.
  double GetLength() const override;
};

// The length between two image points at the given spacings.
double ZVmesSegmentLength(GRpt a, GRpt b, double spacingX, double spacingY);
