// Angles: at the middle point of an angle annotation, and between the two lines of a double line,
// with the pixel aspect of the frame.
#pragma once

#include "ZVmesObj.h"

class ZVmesAngle : public ZVmesObj {
 public:
  using ZVmesObj::ZVmesObj;
  int GetType() const override { return ZV_MES_ANGLE; }
  int GetShapeType() const override;
  void OnCreate(CGRcore* core) override;
  void OnChange(CGRcore* core, int code) override;
  // Radians in [-pi, pi]; 0 unless the annotation has exactly 3 points.
  virtual double GetAngle() const;
  double GetAngleDegrees() const;
};

class ZVmesAdvAngle : public ZVmesAngle {
 public:
  using ZVmesAngle::ZVmesAngle;
  int GetType() const override { return ZV_MES_ADV_ANGLE; }
  int GetShapeType() const override;
  // The second line's direction minus the first's; 0 unless the annotation has exactly 6 points.
  double GetAngle() const override;
};

// The direction of u -> v at a pixel aspect: atan2((v.x - u.x) * aspect, v.y - u.y).
double ZVmesDirection(GRpt u, GRpt v, double aspect);
// An angle brought into [-pi, pi].
double ZVmesWrapAngle(double a);
// The label text of an angle in degrees: |degrees| rounded half up, and the unit.
std::string ZVmesAngleText(double degrees);
