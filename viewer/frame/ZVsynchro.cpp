/*
 * Passes synchronisation events between the open views. Each target joins the single hub when
 * constructed and leaves it when destroyed. Fire hands an event to Deliver, which tests the
 * registered targets with InScope and applies the event to those that match. The hub takes no lock
 * of its own.
 */
#include "ZVsynchro.h"

#include <algorithm>
#include <mutex>

namespace {
// By ZVsynchroKind, from Command on.
const char* const kKinds[] = {"CMD_SYNCHRO",    "IMINFO_SYNCHRO", "INTERPOLATION_SYNCHRO", "MOSAIC_SYNCHRO",
                              "ROAMZOOM_SYNCHRO", "STACK_SYNCHRO", "WL_SYNCHRO"};
constexpr int kKindCount = int(sizeof(kKinds) / sizeof(kKinds[0]));
// This ties the number of names to the enum; their order still has to match it by hand.
static_assert(kKindCount == int(ZVsynchroKind::WindowLevel));
}  // namespace

ZVsynchroKind CSynchroBase::KindId(const std::string& name) {
  // WL_SYNCHRO is found at index 6 and becomes kind 7; KindName subtracts the one again.
  for (int i = 0; i < kKindCount; ++i)
    if (name == kKinds[i]) return ZVsynchroKind(i + 1);
  return ZVsynchroKind::None;
}

std::string CSynchroBase::KindName(ZVsynchroKind kind) {
  const int id = int(kind);
  return id >= 1 && id <= kKindCount ? kKinds[id - 1] : std::string();
}

int CSynchroBase::DefaultScope(ZVsynchroKind kind) {
  switch (kind) {
    case ZVsynchroKind::WindowLevel: return ZV_SCOPE_STUDY;
    case ZVsynchroKind::Stack: return ZV_SCOPE_ALL;
    case ZVsynchroKind::RoamZoom:
    case ZVsynchroKind::Mosaic: return ZV_SCOPE_STUDY;
    default: return ZV_SCOPE_GROUP;
  }
}

// The event must come from new and must not be used afterwards: it is deleted even when the hub
// refuses it and returns 0.
int CSynchroBase::Fire() {
  const int n = ZVsynchroHub::instance().Deliver(*this);
  delete this;
  return n;
}

ZVsynchroTarget::ZVsynchroTarget() { ZVsynchroHub::instance().Add(this); }
ZVsynchroTarget::~ZVsynchroTarget() { ZVsynchroHub::instance().Remove(this); }

ZVsynchroHub& ZVsynchroHub::instance() {
  static ZVsynchroHub hub;
  return hub;
}

void ZVsynchroHub::Add(ZVsynchroTarget* t) {
  if (std::find(targets_.begin(), targets_.end(), t) == targets_.end()) targets_.push_back(t);
}

void ZVsynchroHub::Remove(ZVsynchroTarget* t) { targets_.erase(std::remove(targets_.begin(), targets_.end(), t), targets_.end()); }

bool ZVsynchroHub::InScope(const CSynchroBase& e, const ZVsynchroTarget& to) {
  const ZVsynchroTarget* from = e.Source();
  if (!from || from == &to) return false;
  if (e.Is(ZVsynchroKind::Stack)) return true;
  const ZVsynchroTarget::Identity a = from->SynchroIdentity(), b = to.SynchroIdentity();
  switch (e.Scope()) {
    // Group 0 matches nobody, not even another view in group 0.
    case ZV_SCOPE_GROUP: return from->SynchroGroup() != 0 && from->SynchroGroup() == to.SynchroGroup();
    case ZV_SCOPE_SERIES: return a.series && a.series == b.series;
    case ZV_SCOPE_STUDY: return a.study && a.study == b.study;
    case ZV_SCOPE_PATIENT: return a.patient && a.patient == b.patient;
    case ZV_SCOPE_ALL: return true;
    default: return false;
  }
}

int ZVsynchroHub::Deliver(const CSynchroBase& e) {
  // An event fired from inside a handler ends here, so two views cannot answer each other
  // endlessly.
  if (delivering_ || (!enabled_ && !e.Is(ZVsynchroKind::Stack))) return 0;
  delivering_ = true;
  int n = 0;
  // A copy: applying an event may open or close views.
  const std::vector<ZVsynchroTarget*> targets = targets_;
  for (ZVsynchroTarget* t : targets) {
    // An earlier handler may have destroyed this target, so the live list is searched before the
    // pointer is followed.
    if (std::find(targets_.begin(), targets_.end(), t) == targets_.end() || !InScope(e, *t)) continue;
    if (observer_) observer_(e, t);
    t->OnSynchroCommand(e);
    ++n;
  }
  delivering_ = false;
  return n;
}
