/*
 * Turns mouse drags on a tile into changes of window level, shown frame, zoom or pan. A drag runs
 * Begin, then Move as the pointer moves, and finishes either in Commit, which keeps the result and
 * reports a change to the host, or in End, which puts the starting values back. The modes work
 * from values stored at Begin, while redraws and frame changes go through the host interface.
 * Their sensitivity comes from one shared settings object, loaded from and saved to the registry.
 */
#include <QCursor>

#include <algorithm>
#include <cmath>

#include "QnDocView.h"
#include "QnUIconfig.h"
#include "ZVdispModeFactory.h"
#include "ZVframe.h"
#include "ZVirc.h"
#include "ZVsynchro.h"
#include "ZVwindowLevel.h"

namespace {
constexpr const char* kUserKey = "Software\\TAVELIN\\QnZV\\";
std::string key(const char* section) { return std::string(kUserKey) + section; }
}  // namespace

ZVdispModeSettings& ZVdispModeSettings::current() {
  static ZVdispModeSettings s;
  return s;
}

void ZVdispModeSettings::Load(QnUIconfig::Registry* reg) {
  if (!reg) return;
  uint32_t v = 0;
  // A value that cannot be read leaves the setting as it was; one that is read is cut to its low
  // 16 bits.
  auto u16 = [&](const char* sec, const char* name, uint16_t& out) {
    if (reg->ReadDword(key(sec), name, v)) out = uint16_t(v);
  };
  auto flag = [&](const char* sec, bool& out) {
    if (reg->ReadDword(key(sec), "flags", v)) out = v != 0;
  };
  u16("WL", "flags", wlFlags);
  u16("WL", "size value", wlSize);
  u16("WL", "mouse acceleration", wlAcceleration);
  flag("Stack Navigation", stackRealTime);
  u16("Stack Navigation", "mouse acceleration", stackAcceleration);
  flag("Zoom", zoomRealTime);
  u16("Zoom", "mouse acceleration", zoomAcceleration);
  flag("Roaming", roamRealTime);
}

bool ZVdispModeSettings::Save(QnUIconfig::Registry* reg) const {
  if (!reg) return false;
  bool ok = reg->WriteDword(key("WL"), "flags", wlFlags);
  ok &= reg->WriteDword(key("WL"), "size value", wlSize);
  ok &= reg->WriteDword(key("WL"), "mouse acceleration", wlAcceleration);
  ok &= reg->WriteDword(key("Stack Navigation"), "flags", stackRealTime);
  ok &= reg->WriteDword(key("Stack Navigation"), "mouse acceleration", stackAcceleration);
  ok &= reg->WriteDword(key("Zoom"), "flags", zoomRealTime);
  ok &= reg->WriteDword(key("Zoom"), "mouse acceleration", zoomAcceleration);
  ok &= reg->WriteDword(key("Roaming"), "flags", roamRealTime);
  return ok;
}

// Counts steps over the whole drag, not from the last move. When a move runs mainly along one
// axis, its drift on the other goes into an offset and so drops out of the sum. On a first move
// from (0, 0) to (10, 2), 10 > 2.5 * 2 puts 2 into offsetY, and divisor 8 gives (12 - 2) / 8 =
// 1.25, rounded to 1.
int ZVstepAccumulator::ComputeSteps(QnPoint p, double divisor) {
  const double mx = p.x - last.x, my = p.y - last.y;
  const double ax = std::fabs(mx), ay = std::fabs(my);
  if (ax > 2.5 * ay) offsetY += my;
  else if (ay > 2.5 * ax) offsetX += mx;
  last = p;
  if (!(divisor != 0)) return 0;
  return int(std::lround((p.x + p.y - start.x - start.y - offsetX - offsetY) / divisor));
}

// Gives pixels per modality unit, by which Move divides. At acceleration 4 a range of 4096 gives
// 256 / 4096 = 0.0625, so 10 pixels change the value by 160 units; one more acceleration step
// doubles that. A range near zero counts as 1 to avoid dividing by it.
double ZVmodeMath::WlGain(double lower, double upper, int acceleration) {
  const double base = std::pow(2.0, 4 - acceleration);
  const double range = upper - lower;
  return range < 1e-10 ? base * 256.0 : base * 256.0 / range;
}

int ZVmodeMath::WlAxes(QnPoint start, QnPoint last, QnPoint p) {
  const int mx = p.x - last.x, my = p.y - last.y;
  const int ax = std::abs(mx), ay = std::abs(my);
  if ((ax < 3 && ay < 3) || mx == 0 || my == 0) {
    // Small or straight moves follow the axis that moved most since the start.
    return std::abs(p.x - start.x) >= std::abs(p.y - start.y) ? 1 : 2;
  }
  // The result is a bit mask, 1 for horizontal and 2 for vertical. Near-diagonal moves drive both:
  // (6, 5) gives 3 because 6 <= 7.5, whereas (9, 4) gives 1 because 9 > 6.
  const double hi = std::max(ax, ay), lo = std::min(ax, ay);
  if (hi <= 1.5 * lo) return 3;
  return ax > ay ? 1 : 2;
}

// Higher acceleration needs fewer pixels per step: 1 gives 4, 3 gives 2, 4 gives 1 and 5 gives
// 0.5.
double ZVmodeMath::ZoomDivisor(int acceleration) {
  return acceleration >= 4 ? 1.0 / (acceleration - 3) : double(5 - acceleration);
}

double ZVmodeMath::Zoom(double startZoom, int steps, int tileW, int tileH, int imageW, int imageH) {
  // Exponential growth makes equal drags scale by equal factors: 20 steps multiply the zoom by e,
  // about 2.72, and -20 divide by it.
  double zoom = startZoom * std::exp(steps / 20.0);
  // At least 2 image pixels across the tile.
  if (tileW > 0 && tileW / zoom < 2) zoom = tileW / 2.0;
  if (tileH > 0 && tileH / zoom < 2) zoom = tileH / 2.0;
  // At least 8 screen pixels of image.
  if (imageW > 0 && std::lround(imageW * zoom) < 8) zoom = 9.0 / imageW;
  // The minimum size is checked last and so wins over the upper limit. Aiming at 9 pixels keeps
  // the rounded size clear of the bound of 8.
  if (imageH > 0 && std::lround(imageH * zoom) < 8) zoom = 9.0 / imageH;
  return zoom;
}

// ---- base

ZVtemporaryDisplayMode::ZVtemporaryDisplayMode(QnView* owner)
    : owner_(owner), host_(dynamic_cast<ZVdisplayModeHost*>(owner)) {}

int ZVtemporaryDisplayMode::GetModeId() const { return ZVdispModeFactory::GetModeId(KindName()); }

void ZVtemporaryDisplayMode::Begin(QnPoint p) {
  start_ = last_ = p;
  // A context that is already set is kept. With none from the host either, the mode stays inactive
  // and Move and Commit do nothing.
  if (!irc_ && host_) irc_ = host_->ModeIrc(p);
  active_ = irc_ != nullptr;
}

// Derived Commit methods stop when this returns 0. Clearing active_ also means that a later End
// finds nothing to undo.
int ZVtemporaryDisplayMode::Commit() {
  if (!active_) return 0;
  active_ = false;
  if (host_) host_->ModeReleaseCapture();
  return 1;
}

// Derived End methods call this last, because they need active_ to tell whether start values must
// be restored.
void ZVtemporaryDisplayMode::End() {
  if (host_) host_->ModeReleaseCapture();
  active_ = false;
}

// ---- dynamic window/level

bool ZVdispModeDynamicWL::IsRealTime() const { return ZVdispModeSettings::current().wlFlags & 0x60; }

void ZVdispModeDynamicWL::Begin(QnPoint p) {
  ZVtemporaryDisplayMode::Begin(p);
  ZVwindowLevel* w = irc_ ? irc_->GetWindowLevel() : nullptr;
  if (!w) {
    active_ = false;
    return;
  }
  startCenter_ = center_ = w->GetCenter();
  startWidth_ = width_ = w->GetWidth();
  changed_ = false;
  if (owner_) owner_->setCursor(Qt::SizeAllCursor);
}

void ZVdispModeDynamicWL::ApplyWindowLevel(double low, double high) {
  if (ZVwindowLevel* w = irc_ ? irc_->GetWindowLevelForChange() : nullptr) {
    w->SetCenterWidth(float((low + high) / 2), float(high - low));
    w->SetState(2);
    irc_->SetModified(true);
  }
}

CIrc* ZVdispModeDynamicWL::Move(QnPoint p) {
  if (!active_ || !irc_) return nullptr;
  ZVwindowLevel* w = irc_->GetWindowLevel();
  if (!w) return nullptr;
  const ZVdispModeSettings& s = ZVdispModeSettings::current();
  // The value range is the frame's own (its min and max through the modality LUT), else the
  // window's default range.
  float lower = 0, upper = 0;
  if (CZVframe* f = irc_->GetFrame()) {
    lower = float(f->GetMinValue());
    upper = float(f->GetMaxValue());
  }
  if (!(upper > lower)) w->GetDefaultRange(&lower, &upper);
  // Handles a default range that is inverted too, so that std::clamp below gets ordered bounds.
  if (!(upper >= lower)) lower = upper = float(startCenter_);
  const double gain = ZVmodeMath::WlGain(lower, upper, s.wlAcceleration);
  const int axes = ZVmodeMath::WlAxes(start_, last_, p);
  const bool swap = s.wlFlags & 1;
  // With flag 2 clear, moving right raises the value; with flag 4 clear, moving down does. Flag 1
  // swaps the axes of centre and width.
  const double sx = (s.wlFlags & 2) ? 1 : -1, sy = (s.wlFlags & 4) ? 1 : -1;
  if (axes & 1) {
    // Computed from the start value, so moving back undoes the change without drift. An axis not
    // chosen for this move keeps its last value.
    const double v = sx * (start_.x - p.x) / gain;
    if (swap) center_ = startCenter_ + v;
    else width_ = startWidth_ + v;
  }
  if (axes & 2) {
    const double v = sy * (start_.y - p.y) / gain;
    if (swap) width_ = startWidth_ + v;
    else center_ = startCenter_ + v;
  }
  // The width stays at least one modality unit (narrow clinical windows must stay reachable); the
  // centre stays near the pixel range.
  width_ = std::max(width_, 1.0);
  // For a range of 0 to 4096 and gain 0.0625, the centre may go 5 / 0.0625 = 80 units past either
  // end.
  center_ = std::clamp(center_, lower - 5.0 / gain, upper + 5.0 / gain);
  ApplyWindowLevel(center_ - width_ / 2, center_ + width_ / 2);
  changed_ = true;
  QnRect square;
  if (s.wlFlags & 0x20) {
    const int h = s.wlSize / 2;
    square = QnRect(start_.x - h, start_.y - h, start_.x + h, start_.y + h);
  }
  // A new level covers exactly what the old one did: nothing to erase.
  if (host_) host_->ModeRedraw(irc_, square, false);
  last_ = p;
  return irc_;
}

int ZVdispModeDynamicWL::Commit() {
  if (!ZVtemporaryDisplayMode::Commit()) return 0;
  if (owner_) owner_->unsetCursor();
  // Redraws during the drag may have been limited to the square, so the final level is drawn once
  // more without it.
  if (changed_ && host_) {
    host_->ModeRedraw(irc_, QnRect());
    host_->ModeCommit(ZVsynchroKind::WindowLevel, irc_);
  }
  return 1;
}

void ZVdispModeDynamicWL::End() {
  if (active_ && changed_) {
    ApplyWindowLevel(startCenter_ - startWidth_ / 2, startCenter_ + startWidth_ / 2);
    if (host_) host_->ModeRedraw(irc_, QnRect());
  }
  if (owner_) owner_->unsetCursor();
  ZVtemporaryDisplayMode::End();
}

// ---- stack navigation

void ZVdispModeStackNavigation::Begin(QnPoint p) {
  ZVtemporaryDisplayMode::Begin(p);
  acc_.Begin(p);
  startPosition_ = host_ ? host_->ModeFramePosition() : 0;
}

CIrc* ZVdispModeStackNavigation::Move(QnPoint p) {
  if (!active_ || !host_) return nullptr;
  const int divisor = std::max(1, 9 - ZVdispModeSettings::current().stackAcceleration);
  const int n = host_->ModeFrameCount();
  // An empty stack would give std::clamp an upper bound of -1, below its lower bound.
  if (n <= 0) return nullptr;
  // Steps add to the start position, not the shown one: from position 5, -8 steps give -3, held at
  // 0.
  const int target = std::clamp(acc_.ComputeSteps(p, divisor) + startPosition_, 0, n - 1);
  if (target != host_->ModeFramePosition()) host_->ModeShowFrom(target);
  last_ = p;
  // Another frame may now be shown at the start point, so the context is fetched again.
  irc_ = host_->ModeIrc(start_);
  return irc_;
}

int ZVdispModeStackNavigation::Commit() {
  if (!ZVtemporaryDisplayMode::Commit()) return 0;
  if (host_ && host_->ModeFramePosition() != startPosition_) host_->ModeCommit(ZVsynchroKind::Stack, irc_);
  return 1;
}

void ZVdispModeStackNavigation::End() {
  if (active_ && host_ && host_->ModeFramePosition() != startPosition_) host_->ModeShowFrom(startPosition_);
  ZVtemporaryDisplayMode::End();
}

// ---- zoom

void ZVdispModeZoom::Begin(QnPoint p) {
  ZVtemporaryDisplayMode::Begin(p);
  acc_.Begin(p);
  if (!irc_) return;
  irc_->CreateDisplayBlock();
  startZoom_ = zoom_ = irc_->EffectiveZoom();
  startZoomMode_ = irc_->GetZoomMode();
  tile_ = irc_->GetRect();
}

CIrc* ZVdispModeZoom::Move(QnPoint p) {
  if (!active_ || !irc_) return nullptr;
  const int steps = acc_.ComputeSteps(p, ZVmodeMath::ZoomDivisor(ZVdispModeSettings::current().zoomAcceleration));
  zoom_ = ZVmodeMath::Zoom(startZoom_, steps, tile_.width(), tile_.height(), irc_->GetScaledFrameWidth(),
                           irc_->GetScaledFrameHeight());
  irc_->SetZoomMode(1);
  irc_->SetZoom(zoom_);
  irc_->SetModified(true);
  if (host_) host_->ModeRedraw(irc_, QnRect());
  last_ = p;
  return irc_;
}

int ZVdispModeZoom::Commit() {
  if (!ZVtemporaryDisplayMode::Commit()) return 0;
  if (host_ && zoom_ != startZoom_) host_->ModeCommit(ZVsynchroKind::RoamZoom, irc_);
  return 1;
}

void ZVdispModeZoom::End() {
  if (active_ && irc_ && zoom_ != startZoom_) {
    irc_->SetZoomMode(startZoomMode_);
    irc_->SetZoom(startZoom_);
    irc_->SetModified(true);
    if (host_) host_->ModeRedraw(irc_, QnRect());
  }
  ZVtemporaryDisplayMode::End();
}

// ---- roaming

void ZVdispModeRoaming::Begin(QnPoint p) {
  ZVtemporaryDisplayMode::Begin(p);
  if (!irc_) return;
  irc_->CreateDisplayBlock();
  startCenter_ = irc_->GetZoomCenterPixels();
  startZoomMode_ = irc_->GetZoomMode();
  startZoom_ = irc_->EffectiveZoom();
}

CIrc* ZVdispModeRoaming::Move(QnPoint p) {
  if (!active_ || !irc_) return nullptr;
  // The centre is in zoomed pixels: the image follows the pointer one to one.
  const int cx = startCenter_.x - (p.x - start_.x), cy = startCenter_.y - (p.y - start_.y);
  // Mode 2 is replaced by mode 1 at the zoom in effect at Begin, so that panning does not change
  // the size.
  if (irc_->GetZoomMode() == 2) {
    irc_->SetZoomMode(1);
    irc_->SetZoom(startZoom_);
  }
  irc_->SetZoomCenterPixels(cx, cy);
  irc_->SetModified(true);
  if (host_) host_->ModeRedraw(irc_, QnRect());
  last_ = p;
  return irc_;
}

int ZVdispModeRoaming::Commit() {
  if (!ZVtemporaryDisplayMode::Commit()) return 0;
  if (host_ && (last_.x != start_.x || last_.y != start_.y)) host_->ModeCommit(ZVsynchroKind::RoamZoom, irc_);
  return 1;
}

void ZVdispModeRoaming::End() {
  if (active_ && irc_) {
    irc_->SetZoomMode(startZoomMode_);
    irc_->SetZoom(startZoom_);
    // The centre is in zoomed pixels, so mode and zoom are restored before it.
    irc_->SetZoomCenterPixels(startCenter_.x, startCenter_.y);
    irc_->SetModified(true);
    if (host_) host_->ModeRedraw(irc_, QnRect());
  }
  ZVtemporaryDisplayMode::End();
}
