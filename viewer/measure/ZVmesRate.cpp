/*
 * Labels two parallel lines: one text shows the first line's length, the other the second line's
 * length and its percentage of the first. Creation makes both texts; later notifications on the
 * annotation recolour them or measure again and rewrite them. The annotation and its texts live as
 * one unit, so destroying one removes the others and the measurement.
 */
#include "ZVmesRate.h"

#include <algorithm>
#include <cmath>

#include "GRmanager.h"
#include "GRshapes.h"
#include "QnUIappConfig.h"

ZVmesRate::ZVmesRate(CIrc* irc, CGRmanager* manager) : ZVmesObj(irc, manager) {
  // The decimals become part of a format: only a small count is taken.
  const int decimals = std::clamp(QnUIappConfig::Instance().GetInt(APP_RATIO_DECIMALS, 0), 0, 6);
  // With 2 decimals this gives "%1.1f %s\n%1.2f"; OnChange appends the percent sign after
  // formatting.
  ratioFormat_ = "%1.1f %s\n%1." + std::to_string(decimals) + "f";
}

int ZVmesRate::GetShapeType() const { return GR_PARALLEL_LINES; }

void ZVmesRate::OnCreate(CGRcore* core) {
  ZVmesObj::OnCreate(core);
  if (!core) return;
  GRpt at;
  if (core->GetAnchor(&at)) label_ = createLabel(at);
  if (auto* d = dynamic_cast<CGRcoreDoubleLine*>(core); d && d->GetSegments(&at)) {
    // Put back below, so label_ still names the first line's text whatever createLabel stores
    // there.
    CGRcoreText* saved = label_;
    second_ = createLabel(at);
    label_ = saved;
  }
}

double ZVmesRate::GetLineLength(bool second) const {
  if (!annotation_ || annotation_->GetPointCount() != 10) return 0;
  GRpt a, b;
  annotation_->GetPoint(second ? 2 : 0, &a, nullptr);
  annotation_->GetPoint(second ? 3 : 1, &b, nullptr);
  // Each axis is scaled before the root because the spacings may differ: 3 by 4 pixels at 0.5 give
  // 2.5.
  const double dy = (b.y - a.y) * spacingY_, dx = (b.x - a.x) * spacingX_;
  return std::sqrt(dy * dy + dx * dx);
}

void ZVmesRate::SetSecondLabelText(const std::string& text, GRpt anchor) { placeText(second_, text, anchor); }

void ZVmesRate::OnChange(CGRcore* core, int code) {
  if (core != annotation_ || !annotation_) return;
  if (code == GR_NOTIFY_ATTRIBUTE) {
    if (label_) label_->SetColor(core->GetColor());
    if (second_) second_->SetColor(core->GetColor());
    return;
  }
  if (code == GR_NOTIFY_IMAGE) readCalibration();
  if (code != 0 && code != 1 && code != 2 && code != GR_NOTIFY_IMAGE) return;
  const double l1 = GetLineLength(false);
  GRpt at;
  if (annotation_->GetAnchor(&at)) SetLabelText(lengthText(l1), at);
  auto* d = dynamic_cast<CGRcoreDoubleLine*>(annotation_);
  if (!d || !d->GetSegments(&at)) return;
  const double l2 = GetLineLength(true);
  std::string text;
  // A first line of zero length has no ratio (it would divide by zero), so the second length
  // stands alone.
  if (l1 == 0) {
    text = lengthText(l2);
  } else {
    const double ratio = l2 * 100.0 / l1;
    // Uncalibrated lengths are cut and the ratio is rounded: 30 and 20.9 show as 20 and 70%.
    if (calibrated_)
      text = ZVmesFormat(ratioFormat_.c_str(), l2, ZVmesLengthUnit().c_str(), ratio) + "%";
    else
      text = ZVmesFormat("%d %s / %d", static_cast<int>(l2), ZVmesPixelUnit().c_str(), static_cast<int>(ratio + 0.5)) +
             "%";
  }
  SetSecondLabelText(text, at);
}

void ZVmesRate::OnDestroy(CGRcore* core) {
  std::vector<CGRcore*> others;
  for (CGRcore* c : {static_cast<CGRcore*>(annotation_), static_cast<CGRcore*>(label_), static_cast<CGRcore*>(second_)})
    if (c && c != core) others.push_back(c);
  const bool ours = core == annotation_ || core == label_ || core == second_;
  annotation_ = nullptr;
  label_ = nullptr;
  second_ = nullptr;
  if (ours)
    for (CGRcore* c : others) {
      // The listener goes first, so that the removal cannot call back into this object while it is
      // being torn down.
      c->ClearListener();
      removeObject(c);
    }
  delete this;
}

void ZVmesRate::SetTextSize(int size) {
  for (CGRcoreText* t : {label_, second_})
    if (t) {
      t->SetTextSize(size);
      t->RefreshOtherUis(nullptr);
    }
}

void ZVmesRate::UpdateLabel() {
  CGRcoreText* first = label_;
  ZVmesObj::UpdateLabel();
  // The base method works on label_, so the second text takes its place for another pass.
  label_ = second_;
  ZVmesObj::UpdateLabel();
  label_ = first;
}
