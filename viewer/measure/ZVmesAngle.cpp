/*
 * Measures angles from an annotation's points and shows them as a rounded label. OnChange calls
 * GetAngle through GetAngleDegrees, so each class supplies its own geometry.
 */
#include "ZVmesAngle.h"

#include <cmath>
#include <numbers>

#include "GRshapes.h"

double ZVmesDirection(GRpt u, GRpt v, double aspect) { return std::atan2((v.x - u.x) * aspect, v.y - u.y); }

// The difference of two directions lies within two pi either way, so one correction is enough: 170
// minus -170 degrees is 340 and becomes -20.
double ZVmesWrapAngle(double a) {
  if (a > std::numbers::pi) a -= 2 * std::numbers::pi;
  if (a < -std::numbers::pi) a += 2 * std::numbers::pi;
  return a;
}

// Drops the sign and rounds to whole degrees: -20.6 gives 21.
std::string ZVmesAngleText(double degrees) {
  return ZVmesFormat("%d %s", static_cast<int>(std::fabs(degrees) + 0.5), ZVmesAngleUnit().c_str());
}

int ZVmesAngle::GetShapeType() const { return GR_ANGLE; }
int ZVmesAdvAngle::GetShapeType() const { return GR_DOUBLE_LINE; }

void ZVmesAngle::OnCreate(CGRcore* core) {
  ZVmesAngleUnit();
  ZVmesObj::OnCreate(core);
  GRpt at;
  if (core && core->GetAnchor(&at)) label_ = createLabel(at);
}

double ZVmesAngle::GetAngle() const {
  if (!annotation_ || annotation_->GetPointCount() != 3) return 0;
  GRpt p[3];
  for (int i = 0; i < 3; ++i) annotation_->GetPoint(i, &p[i], nullptr);
  return ZVmesWrapAngle(ZVmesDirection(p[1], p[2], aspect_) - ZVmesDirection(p[1], p[0], aspect_));
}

// The first four of the six points form two lines, 0 to 1 and 2 to 3.
double ZVmesAdvAngle::GetAngle() const {
  if (!annotation_ || annotation_->GetPointCount() != 6) return 0;
  GRpt p[4];
  for (int i = 0; i < 4; ++i) annotation_->GetPoint(i, &p[i], nullptr);
  return ZVmesWrapAngle(ZVmesDirection(p[2], p[3], aspect_) - ZVmesDirection(p[0], p[1], aspect_));
}

double ZVmesAngle::GetAngleDegrees() const { return GetAngle() * 180.0 / std::numbers::pi; }

void ZVmesAngle::OnChange(CGRcore* core, int code) {
  ZVmesObj::OnChange(core, code);
  if (core != annotation_ || !annotation_ || (code != 0 && code != 1)) return;
  GRpt at;
  if (annotation_->GetAnchor(&at)) SetLabelText(ZVmesAngleText(GetAngleDegrees()), at);
}
