/*
 * Binds a measurement to its annotation and its label and carries the frame's spacing between
 * them. OnCreate stores the annotation and settles which context to read; derived classes then
 * make the label and write to it as the geometry changes. Both objects report to the same
 * listener, so handlers compare the core they are given with annotation_ or label_. Removing
 * either one ends in OnDestroy, which removes the other and deletes the measurement.
 */
#include "ZVmesObj.h"

#include "CZVmesStatsDialog.h"
#include "GRframe.h"
#include "GRmanager.h"
#include "GRshapes.h"
#include "ZVframe.h"
#include "ZVirc.h"

namespace {

// A resource text cut to the buffer the label formats were laid out for.
std::string unitText(int id, size_t limit) {
  std::string s = QnResString(id).toStdString();
  if (s.size() > limit) s.resize(limit);
  return s;
}

}  // namespace

// Loaded once, so a later change of the resource language does not reach it.
const std::string& ZVmesPixelUnit() {
  static const std::string s = unitText(ZV_IDS_PIXEL_UNIT, 7);
  return s;
}
const std::string& ZVmesLengthUnit() {
  static const std::string s = unitText(ZV_IDS_LENGTH_UNIT, 7);
  return s;
}
const std::string& ZVmesAngleUnit() {
  static const std::string s = unitText(ZV_IDS_ANGLE_UNIT, 7);
  return s;
}
const std::string& ZVmesCalibrationPrefix() {
  static const std::string s = unitText(ZV_IDS_CALIBRATION_PREFIX, 31);
  return s;
}

// The context is not referenced: the view's contexts outlive its annotations, and a context that
// owns an annotation manager would otherwise never be freed.
ZVmesObj::ZVmesObj(CIrc* irc, CGRmanager* manager) : manager_(manager), irc_(irc) {
  ZVmesPixelUnit();
  ZVmesLengthUnit();
  readCalibration();
}

ZVmesObj::~ZVmesObj() {
  // Rows of the statistics box may name any measurement that rides on a region, not only its own.
  CZVmesStatsDialog::RemoveMeasurement(this);
}

void ZVmesObj::readCalibration() {
  CZVframe* f = irc_ ? irc_->GetFrame() : nullptr;
  if (!f) {
    // The old spacing numbers stay; only the flag says that they are no millimetres.
    calibrated_ = 0;
    return;
  }
  calibrated_ = f->IsPixelSpacingKnown() ? 1 : 0;
  spacingX_ = f->GetPixelSpacingX();
  spacingY_ = f->GetPixelSpacingY();
  aspect_ = f->GetPixelAspect();
}

void ZVmesObj::AttachToIrc(CIrc* irc) {
  irc_ = irc;
  readCalibration();
}

void ZVmesObj::OnChange(CGRcore* core, int code) {
  if (core && core == annotation_ && code == GR_NOTIFY_ATTRIBUTE && label_) label_->SetColor(core->GetColor());
}

void ZVmesObj::OnCreate(CGRcore* core) {
  annotation_ = core;
  if (!core) return;
  // Comes before any label is made, since createLabel() creates it through manager_.
  if (core->GetManager()) manager_ = core->GetManager();
  GRframeIndexList keys;
  core->GetFrameKeys(&keys);
  // Drawn on one frame: that frame's spacing; shared by several: the context it was started on.
  if (keys.size() == 1 && keys.front().context) AttachToIrc(keys.front().context);
}

CGRcoreText* ZVmesObj::createLabel(GRpt at) {
  if (!manager_ || !annotation_) return nullptr;
  GRframeIndexList keys;
  annotation_->GetFrameKeys(&keys);
  if (keys.empty()) keys.push_back(annotation_->GetKey());
  auto* text = dynamic_cast<CGRcoreText*>(manager_->CreateObject(GR_TEXT, keys, false, false, at.x, at.y));
  if (!text) return nullptr;
  text->Data().textFlags = static_cast<uint8_t>((text->Data().textFlags & ~4) | 1);
  // From here on the label's notifications and its removal reach this object as well.
  text->SetListener(this);
  return text;
}

void ZVmesObj::removeObject(CGRcore* c) {
  CGRmanager* m = c->GetManager() ? c->GetManager() : manager_;
  if (!m) return;
  CGRframe* f = m->GetActiveFrame();
  const bool creating = f && f->State() == GR_CREATING;
  // The manager must not see a drawing gesture in progress while it removes the object, so the
  // state is idle for the call and then put back.
  if (creating) f->SetStateDirect(GR_IDLE);
  m->RemoveObject(c);
  if (creating) f->SetStateDirect(GR_CREATING);
}

void ZVmesObj::OnDestroy(CGRcore* core) {
  CGRcore* other = nullptr;
  if (core == annotation_ && label_) other = label_;
  else if (core == label_ && annotation_) other = annotation_;
  // Both pointers are cleared and the partner loses its listener before it is removed. Otherwise
  // its removal could call OnDestroy again and delete this object twice. Overrides must do their
  // own work first and call this last, because the object is gone on return.
  annotation_ = nullptr;
  label_ = nullptr;
  if (other) {
    other->ClearListener();
    removeObject(other);
  }
  delete this;
}

void ZVmesObj::SetTextSize(int size) {
  if (!label_) return;
  label_->SetTextSize(size);
  label_->RefreshOtherUis(nullptr);
}

void ZVmesObj::UpdateLabel() {
  if (!label_ || !annotation_ || !manager_) return;
  GRframeIndexList keys;
  annotation_->GetFrameKeys(&keys);
  // The label first takes over the annotation's frames, then its copies are dropped and built anew
  // on those frames.
  label_->SyncFrames(keys, true);
  label_->DeleteAllUis(false);
  manager_->AddToAllFrames(label_, nullptr);
  label_->SetAllFrames(annotation_->AllFramesFlag());
}

std::string ZVmesObj::GetLabelText() const { return label_ ? label_->GetText() : std::string(); }

GRcolor ZVmesObj::GetAnnotationColour() const { return annotation_ ? annotation_->GetColor() : 0; }

void ZVmesObj::placeText(CGRcoreText* text, const std::string& s, GRpt at) {
  if (!text) return;
  text->SetText(s);
  text->SetPoint(0, at);
  text->Data().textFlags |= 2;
  text->RefreshOtherUis(nullptr);
}

void ZVmesObj::SetLabelText(const std::string& text, GRpt anchor) { placeText(label_, text, anchor); }

std::string ZVmesObj::lengthText(double length) const {
  // A length of 12.97 reads 13.0 when calibrated but 12 in pixels, as the cast cuts the fraction.
  if (calibrated_) return ZVmesFormat("%1.1f %s", length, ZVmesLengthUnit().c_str());
  return ZVmesFormat("%d %s", static_cast<int>(length), ZVmesPixelUnit().c_str());
}
