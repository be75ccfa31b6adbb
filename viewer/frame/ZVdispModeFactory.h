// Temporary display modes of a mosaic view (dynamic window/level, zoom, roaming, stack navigation):
// the base class, the four modes, and the factory that names them and makes one for a view.
#pragma once

#include <cstdint>
#include <string>

#include "QnGdi.h"

enum class ZVsynchroKind : int;

class QnView;
class CIrc;
namespace QnUIconfig {
class Registry;
}

// What a mode asks of the view it runs in (the mosaic view implements it).
class ZVdisplayModeHost {
 public:
  virtual ~ZVdisplayModeHost() = default;
  // The context of the tile under the point, else the active one; null without tiles.
  virtual CIrc* ModeIrc(QnPoint p) = 0;
  // Redraws the tile of `irc` (only `square` when it is not empty) and updates the window; `erase` first
  // clears the tile (a change of geometry can leave parts of the old picture).
  virtual void ModeRedraw(CIrc* irc, const QnRect& square, bool erase = true) = 0;
  // The element index of the first tile in the current list, and the list's length.
  virtual int ModeFramePosition() const = 0;
  virtual int ModeFrameCount() const = 0;
  // Shows the current list from that element (clamped by the caller).
  virtual void ModeShowFrom(int element) = 0;
  // Broadcasts the mode's result (a WindowLevel, Stack or RoamZoom event) for `irc`.
  virtual void ModeCommit(ZVsynchroKind kind, CIrc* irc) = 0;
  virtual void ModeReleaseCapture() {}
};

// The process-wide settings of the modes (sections "WL", "Stack Navigation", "Zoom", "Roaming").
struct ZVdispModeSettings {
  uint16_t wlFlags = 0x5E;
  uint16_t wlSize = 128;
  uint16_t wlAcceleration = 4;
  bool stackRealTime = false;
  uint16_t stackAcceleration = 4;
  bool zoomRealTime = false;
  uint16_t zoomAcceleration = 4;
  bool roamRealTime = false;

  static ZVdispModeSettings& current();
  void Load(QnUIconfig::Registry* reg);
  bool Save(QnUIconfig::Registry* reg) const;
};

// Motion of stack navigation and zoom: the dominant axis alone unless the two are within 2.5 of each
// other; the discarded motion of the minor axis is kept as an offset.
struct ZVstepAccumulator {
  QnPoint start{0, 0}, last{0, 0};
  double offsetX = 0, offsetY = 0;
  void Begin(QnPoint p) {
    start = last = p;
    offsetX = offsetY = 0;
  }
  int ComputeSteps(QnPoint p, double divisor);
};

// Pure arithmetic of the modes, shared by the modes and their tests.
namespace ZVmodeMath {
// The window/level gain for a value range and an acceleration.
double WlGain(double lower, double upper, int acceleration);
// Which parameters a move applies: bit 0 the horizontal axis, bit 1 the vertical one.
int WlAxes(QnPoint start, QnPoint last, QnPoint p);
// The zoom for `steps` from `startZoom`, held to 2 visible image pixels per tile and 8 screen pixels.
double Zoom(double startZoom, int steps, int tileW, int tileH, int imageW, int imageH);
double ZoomDivisor(int acceleration);
}  // namespace ZVmodeMath

class ZVtemporaryDisplayMode {
 public:
  explicit ZVtemporaryDisplayMode(QnView* owner = nullptr);
  virtual ~ZVtemporaryDisplayMode() = default;
  virtual void Begin(QnPoint p);
  // The context drawn, or null (the mode then ends).
  virtual CIrc* Move(QnPoint p) { return nullptr; }
  // 0 when the mode was not active.
  virtual int Commit();
  virtual void End();
  CIrc* GetIrc() const { return irc_; }
  QnPoint GetStart() const { return start_; }
  virtual bool IsRealTime() const { return false; }
  int GetModeId() const;
  // The mouse action that started the mode (5 to 8).
  virtual int GetActionId() const { return -1; }
  QnView* owner() const { return owner_; }
  bool IsActive() const { return active_; }
  // The registered name of the mode's kind (empty for the base).
  virtual const char* KindName() const { return ""; }

 protected:
  ZVdisplayModeHost* host() const { return host_; }
  QnView* owner_;
  ZVdisplayModeHost* host_;
  CIrc* irc_ = nullptr;  // not owned: the tile keeps it
  bool active_ = false;
  QnPoint start_{0, 0}, last_{0, 0};
};

class ZVdispModeDynamicWL : public ZVtemporaryDisplayMode {
 public:
  using ZVtemporaryDisplayMode::ZVtemporaryDisplayMode;
  const char* KindName() const override { return "ZV_DISPMODE_DWL"; }
  int GetActionId() const override { return 5; }
  bool IsRealTime() const override;
  void Begin(QnPoint p) override;
  CIrc* Move(QnPoint p) override;
  int Commit() override;
  void End() override;
  // Sets low and high on the context's window level.
  void ApplyWindowLevel(double low, double high);
  // Whether the window level is shared or the image cannot take its own per frame (told by the view).
  void SetShared(bool shared) { shared_ = shared; }
  double Center() const { return center_; }
  double Width() const { return width_; }
  bool Changed() const { return changed_; }

 private:
  double startCenter_ = 0, startWidth_ = 0, center_ = 0, width_ = 0;
  bool changed_ = false, shared_ = false;
};

class ZVdispModeStackNavigation : public ZVtemporaryDisplayMode {
 public:
  using ZVtemporaryDisplayMode::ZVtemporaryDisplayMode;
  const char* KindName() const override { return "ZV_DISPMODE_STACK"; }
  int GetActionId() const override { return 6; }
  bool IsRealTime() const override { return ZVdispModeSettings::current().stackRealTime; }
  void Begin(QnPoint p) override;
  CIrc* Move(QnPoint p) override;
  int Commit() override;
  void End() override;
  int ComputeSteps(QnPoint p, double divisor) { return acc_.ComputeSteps(p, divisor); }

 private:
  ZVstepAccumulator acc_;
  int startPosition_ = 0;
};

class ZVdispModeZoom : public ZVtemporaryDisplayMode {
 public:
  using ZVtemporaryDisplayMode::ZVtemporaryDisplayMode;
  const char* KindName() const override { return "ZV_DISPMODE_ZOOM"; }
  int GetActionId() const override { return 8; }
  bool IsRealTime() const override { return ZVdispModeSettings::current().zoomRealTime; }
  void Begin(QnPoint p) override;
  CIrc* Move(QnPoint p) override;
  int Commit() override;
  void End() override;
  int ComputeSteps(QnPoint p, double divisor) { return acc_.ComputeSteps(p, divisor); }
  double CurrentZoom() const { return zoom_; }

 private:
  ZVstepAccumulator acc_;
  double startZoom_ = 1, zoom_ = 1;
  int startZoomMode_ = 2;
  QnRect tile_;
};

class ZVdispModeRoaming : public ZVtemporaryDisplayMode {
 public:
  using ZVtemporaryDisplayMode::ZVtemporaryDisplayMode;
  const char* KindName() const override { return "ZV_DISPMODE_ROAMING"; }
  int GetActionId() const override { return 7; }
  bool IsRealTime() const override { return ZVdispModeSettings::current().roamRealTime; }
  void Begin(QnPoint p) override;
  CIrc* Move(QnPoint p) override;
  int Commit() override;
  void End() override;

 private:
  QnPoint startCenter_{0, 0};
  int startZoomMode_ = 2;
  double startZoom_ = 1;
};

class ZVdispModeFactory {
 public:
  ZVdispModeFactory() = default;
  explicit ZVdispModeFactory(QnView* owner) : owner_(owner) {}
  void SetOwner(QnView* owner) { owner_ = owner; }
  QnView* GetOwner() const { return owner_; }

  // The id the name already has, else the name is appended and gets the new count as its id.
  static int RegisterMode(const std::string& name);
  static int GetModeId(const std::string& name);  // 0 when not registered
  static bool IsValidModeId(int id);
  static int Count();
  // Registers the system's four modes (in this order: DWL, ZOOM, ROAMING, STACK).
  static void RegisterSystemModes();
  // Forgets every name (tests).
  static void ResetForTesting();

  // A new mode of that id for the owner, or null.
  ZVtemporaryDisplayMode* Create(int id) const;

 private:
  QnView* owner_ = nullptr;
};
