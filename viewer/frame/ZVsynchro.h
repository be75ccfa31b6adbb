// Synchronisation between series views: events of a kind and scope created by one view and applied by
// the others, and the hub that knows the views and delivers each event once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "QnGdi.h"

class CIrc;
class ZVwindowLevel;
class ZVlutCorrection;

// Scopes: 0 the view's synchronisation group, 1 same series, 2 same study, 3 same patient, 4 all.
enum ZVsynchroScope : int { ZV_SCOPE_GROUP = 0, ZV_SCOPE_SERIES = 1, ZV_SCOPE_STUDY = 2, ZV_SCOPE_PATIENT = 3, ZV_SCOPE_ALL = 4 };

// The mosaic record: kind 0 layout, 1 forward, 2 backward, 3 page forward, 4 page backward, 5 tile.
struct ZVmosaicRecord {
  int32_t kind = 0, list = 0, element = 0, activeTile = 1, columns = 1, rows = 1;
};

// What the zoom and roaming event carries.
struct ZVroamZoomRecord {
  QnPoint center{0, 0};
  double zoom = 1.0;
  int32_t zoomMode = 2;
};

// The kinds of event, numbered as their names are registered (1-based; None for an unknown name).
enum class ZVsynchroKind : int {
  None = 0,
  Command,        // "CMD_SYNCHRO": a view command (zoom mode, orientation, cine, stack order)
  ImageInfo,      // "IMINFO_SYNCHRO": the information level
  Interpolation,  // "INTERPOLATION_SYNCHRO"
  Mosaic,         // "MOSAIC_SYNCHRO": layout and frame stepping
  RoamZoom,       // "ROAMZOOM_SYNCHRO"
  Stack,          // "STACK_SYNCHRO": the frame position, sent whether or not synchronisation is on
  WindowLevel,    // "WL_SYNCHRO": window level, LUT correction or palette
};

class ZVsynchroTarget;

class CSynchroBase {
 public:
  // A kind by its registered name, and back (diagnostics and the tests' observers speak names).
  static ZVsynchroKind KindId(const std::string& name);
  static std::string KindName(ZVsynchroKind kind);
  // The default scope of a kind.
  static int DefaultScope(ZVsynchroKind kind);

  CSynchroBase(ZVsynchroKind kind, int scope, ZVsynchroTarget* source)
      : kind_(kind), scope_(scope), source_(source) {}
  ZVsynchroKind Kind() const { return kind_; }
  std::string Name() const { return KindName(kind_); }
  bool Is(ZVsynchroKind kind) const { return kind_ == kind; }
  bool Is(const char* name) const { return Name() == name; }
  int Scope() const { return scope_; }
  ZVsynchroTarget* Source() const { return source_; }

  // Payloads (one per kind; the others stay empty).
  void SetCommand(uint32_t id) { command_ = id; }
  uint32_t Command() const { return command_; }
  void SetIrc(CIrc* irc) { irc_ = irc; }
  CIrc* Irc() const { return irc_; }
  void SetWindowLevel(const ZVwindowLevel* w) { level_ = w; }
  const ZVwindowLevel* WindowLevel() const { return level_; }
  void SetLutCorrection(const ZVlutCorrection* c) { correction_ = c; }
  const ZVlutCorrection* LutCorrection() const { return correction_; }
  void SetPaletteIndex(int i) { palette_ = i; }
  int PaletteIndex() const { return palette_; }
  void SetMosaic(const ZVmosaicRecord& r) { mosaic_ = r; }
  const ZVmosaicRecord& Mosaic() const { return mosaic_; }
  void SetRoamZoom(const ZVroamZoomRecord& r) { roamZoom_ = r; }
  const ZVroamZoomRecord& RoamZoom() const { return roamZoom_; }
  void SetValue(int32_t v) { value_ = v; }  // interpolation value, information level
  int32_t Value() const { return value_; }

  // Sends the event to the other views of its scope and deletes it; the number of views reached.
  int Fire();

 private:
  ZVsynchroKind kind_;
  int scope_;
  ZVsynchroTarget* source_;
  uint32_t command_ = 0;
  CIrc* irc_ = nullptr;
  const ZVwindowLevel* level_ = nullptr;
  const ZVlutCorrection* correction_ = nullptr;
  int palette_ = -1;
  ZVmosaicRecord mosaic_;
  ZVroamZoomRecord roamZoom_;
  int32_t value_ = 0;
};

// A view that takes part: its identity decides the scopes it is in.
class ZVsynchroTarget {
 public:
  ZVsynchroTarget();
  virtual ~ZVsynchroTarget();
  struct Identity {
    const void* patient = nullptr;
    const void* study = nullptr;
    const void* series = nullptr;
  };
  virtual Identity SynchroIdentity() const = 0;
  // Applies a received event without sending anything on.
  virtual void OnSynchroCommand(const CSynchroBase& event) = 0;
  // The synchronisation group (0: none).
  int SynchroGroup() const { return group_; }
  void SetSynchroGroup(int g) { group_ = g; }

 private:
  int group_ = 1;  // every view starts in the one group
};

class ZVsynchroHub {
 public:
  static ZVsynchroHub& instance();
  void Add(ZVsynchroTarget* t);
  void Remove(ZVsynchroTarget* t);
  // Synchronisation on or off (the main frame's command); a Stack event is sent whenever asked.
  void SetEnabled(bool on) { enabled_ = on; }
  bool Enabled() const { return enabled_; }
  // Whether `to` is in the event's scope as seen from its source.
  static bool InScope(const CSynchroBase& e, const ZVsynchroTarget& to);
  // Delivers to every other view in scope; nothing while an event is being applied (no echo).
  int Deliver(const CSynchroBase& e);
  bool Delivering() const { return delivering_; }
  // Every delivery, for tests and diagnostics.
  void SetObserver(std::function<void(const CSynchroBase&, ZVsynchroTarget*)> fn) { observer_ = std::move(fn); }
  const std::vector<ZVsynchroTarget*>& Targets() const { return targets_; }

 private:
  std::vector<ZVsynchroTarget*> targets_;
  bool enabled_ = false;
  bool delivering_ = false;
  std::function<void(const CSynchroBase&, ZVsynchroTarget*)> observer_;
};
