/*
 * Measures lines and polylines from their image points and the spacing held by the measurement,
 * and keeps the label in step. Changes and drawing progress both end in relabel(), which calls the
 * virtual GetLength(), so the polyline class replaces only the sum. Calibrate works the other way
 * round, from a given length to the spacing.
 */
#include "ZVmesDistance.h"

#include <cmath>

#include "GRshapes.h"
#include "ZVsuv.h"
#include "ZVframe.h"
#include "ZVirc.h"

double ZVmesSegmentLength(GRpt a, GRpt b, double spacingX, double spacingY) {
  const double dx = (b.x - a.x) * spacingX, dy = (b.y - a.y) * spacingY;
  return std::sqrt(dx * dx + dy * dy);
}

int ZVmesDistance::GetShapeType() const { return GR_LINE; }

void ZVmesDistance::OnCreate(CGRcore* core) {
  ZVmesObj::OnCreate(core);
  GRpt at;
  if (core && core->GetAnchor(&at)) label_ = createLabel(at);
}

double ZVmesDistance::GetLength() const {
  if (!annotation_ || annotation_->GetPointCount() != 2) return 0;
  GRpt a, b;
  annotation_->GetPoint(0, &a, nullptr);
  annotation_->GetPoint(1, &b, nullptr);
  return ZVmesSegmentLength(a, b, spacingX_, spacingY_);
}

void ZVmesDistance::relabel() {
  GRpt at;
  if (annotation_ && annotation_->GetAnchor(&at)) SetLabelText(lengthText(GetLength()), at);
}

void ZVmesDistance::OnChange(CGRcore* core, int code) {
  ZVmesObj::OnChange(core, code);
  // The spacing is reread first so that the label below is computed with the new values.
  if (code == GR_NOTIFY_IMAGE) readCalibration();
  if (core == annotation_ && (code == 0 || code == 1 || code == 2 || code == GR_NOTIFY_IMAGE)) relabel();
}

void ZVmesDistance::OnCreationProgress(CGRcore* core) {
  if (core && core == annotation_) relabel();
}

void ZVmesDistance::Calibrate(double length, double* spacingX, double* spacingY, bool updateLabel) {
  if (!annotation_ || annotation_->GetPointCount() != 2) return;
  GRpt a, b;
  annotation_->GetPoint(0, &a, nullptr);
  annotation_->GetPoint(1, &b, nullptr);
  const double dx = b.x - a.x, dy = b.y - a.y;
  *spacingX = *spacingY = 0;
  // A zero line or a zero length gives no spacing: the measurement keeps its own.
  if (std::fabs(dx) + std::fabs(dy) == 0 || !(length > 0) || !std::isfinite(length)) return;
  // The height y of a pixel is the unknown and its width is aspect * y, so the length is y * c.
  // With dx 30, dy 80 and aspect 2, c is 100; a length of 50 gives y 0.5 and x 1, and the sides 30
  // and 40 again make 50.
  const double c = std::sqrt((dx * aspect_) * (dx * aspect_) + dy * dy);
  const float y = static_cast<float>(length / c);
  const float x = static_cast<float>(aspect_ * y);
  // Tested after narrowing to float, the type that is stored. On failure the outputs stay 0 and no
  // member has changed yet.
  if (!ZVpixelSpacingIsValid(x, y)) return;
  spacingY_ = y;
  spacingX_ = x;
  *spacingX = x;
  *spacingY = y;
  // Set before relabel(), because lengthText() chooses the unit by it.
  calibrated_ = 1;
  if (updateLabel) relabel();
}

int ZVmesMultiDistance::GetShapeType() const { return GRpolyTypeCode(false, true); }

double ZVmesMultiDistance::GetLength() const {
  if (!annotation_) return 0;
  const int n = annotation_->GetPointCount();
  double sum = 0;
  // Points (0,0), (3,4) and (3,10) at spacing 1 give 5 + 6 = 11.
  for (int i = 0; i + 1 < n; ++i) {
    GRpt a, b;
    annotation_->GetPoint(i, &a, nullptr);
    annotation_->GetPoint(i + 1, &b, nullptr);
    sum += ZVmesSegmentLength(a, b, spacingX_, spacingY_);
  }
  return sum;
}
