// Temporary display modes of a mosaic view (dynamic window/level, zoom, roaming, stack navigation):
// the base class, and the factory that names them and makes one for a view.
#pragma once

#include <cstdint>
#include <string>

class QnView;

// The base of the modes: every operation does nothing until a mode overrides it.
class ZVtemporaryDisplayMode {
 public:
  explicit ZVtemporaryDisplayMode(QnView* owner = nullptr) : owner_(owner) {}
  virtual ~ZVtemporaryDisplayMode() = default;
  QnView* owner() const { return owner_; }
  // The registered name of the mode's kind (empty for the base).
  virtual const char* KindName() const { return ""; }

 protected:
  QnView* owner_;
};

class ZVdispModeDynamicWL : public ZVtemporaryDisplayMode {
 public:
  using ZVtemporaryDisplayMode::ZVtemporaryDisplayMode;
  const char* KindName() const override { return "ZV_DISPMODE_DWL"; }
};
class ZVdispModeZoom : public ZVtemporaryDisplayMode {
 public:
  using ZVtemporaryDisplayMode::ZVtemporaryDisplayMode;
  const char* KindName() const override { return "ZV_DISPMODE_ZOOM"; }
};
class ZVdispModeRoaming : public ZVtemporaryDisplayMode {
 public:
  using ZVtemporaryDisplayMode::ZVtemporaryDisplayMode;
  const char* KindName() const override { return "ZV_DISPMODE_ROAMING"; }
};
class ZVdispModeStackNavigation : public ZVtemporaryDisplayMode {
 public:
  using ZVtemporaryDisplayMode::ZVtemporaryDisplayMode;
  const char* KindName() const override { return "ZV_DISPMODE_STACK"; }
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
