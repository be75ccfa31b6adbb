// The synchronisation kinds: each kind keeps its registered name (the tests' observers and the
// diagnostics speak names) and its default scope, and the hub's special case, the Stack event that
// travels while synchronisation is off, is decided by the kind.
#include <gtest/gtest.h>

#include "ZVsynchro.h"

namespace {

// One row of expectations for a kind. Both tests walk the same table, so a new kind needs a row
// here to be covered.
struct Kind {
  ZVsynchroKind kind;
  const char* name;
  int defaultScope;
};
// The order matters: the first test counts the ids up from 1 along the rows, so Command must be 1
// and WindowLevel 7.
const Kind kKinds[] = {
    {ZVsynchroKind::Command, "CMD_SYNCHRO", ZV_SCOPE_GROUP},
    {ZVsynchroKind::ImageInfo, "IMINFO_SYNCHRO", ZV_SCOPE_GROUP},
    {ZVsynchroKind::Interpolation, "INTERPOLATION_SYNCHRO", ZV_SCOPE_GROUP},
    {ZVsynchroKind::Mosaic, "MOSAIC_SYNCHRO", ZV_SCOPE_STUDY},
    {ZVsynchroKind::RoamZoom, "ROAMZOOM_SYNCHRO", ZV_SCOPE_STUDY},
    {ZVsynchroKind::Stack, "STACK_SYNCHRO", ZV_SCOPE_ALL},
    {ZVsynchroKind::WindowLevel, "WL_SYNCHRO", ZV_SCOPE_STUDY},
};

// Records the kinds that arrive, in order. The test makes no registration call, so being
// constructed is enough to receive. The empty identity does no harm because the events are fired
// with the scope for all.
struct Target : ZVsynchroTarget {
  Identity SynchroIdentity() const override { return {}; }
  void OnSynchroCommand(const CSynchroBase& e) override { received.push_back(e.Kind()); }
  std::vector<ZVsynchroKind> received;
};

}  // namespace

TEST(SynchroKinds, NamesIdsAndDefaultScopes) {
  int id = 1;
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(int(k.kind), id++) << "the ids are 1-based in registration order";
    EXPECT_EQ(CSynchroBase::KindId(k.name), k.kind);
    EXPECT_EQ(CSynchroBase::KindName(k.kind), k.name);
    EXPECT_EQ(CSynchroBase::DefaultScope(k.kind), k.defaultScope);
    const CSynchroBase e(k.kind, ZV_SCOPE_ALL, nullptr);
    EXPECT_TRUE(e.Is(k.kind));
    EXPECT_TRUE(e.Is(k.name));
    EXPECT_EQ(e.Name(), k.name);
  }
  EXPECT_EQ(CSynchroBase::KindId("NO_SUCH_SYNCHRO"), ZVsynchroKind::None);
  EXPECT_EQ(CSynchroBase::KindName(ZVsynchroKind::None), "");
  // One past the last kind: an id outside the table gives an empty name.
  EXPECT_EQ(CSynchroBase::KindName(ZVsynchroKind(int(ZVsynchroKind::WindowLevel) + 1)), "");
}

TEST(SynchroKinds, OnlyTheStackEventTravelsWhileSynchronisationIsOff) {
  ZVsynchroHub& hub = ZVsynchroHub::instance();
  const bool was = hub.Enabled();
  Target from, to;
  for (const bool on : {false, true}) {
    hub.SetEnabled(on);
    // Cleared for each round, or the Stack event from the off round would be counted in the on
    // round.
    to.received.clear();
    for (const Kind& k : kKinds) (new CSynchroBase(k.kind, ZV_SCOPE_ALL, &from))->Fire();
    SCOPED_TRACE(on ? "on" : "off");
    if (on) EXPECT_EQ(to.received.size(), std::size(kKinds));
    else EXPECT_EQ(to.received, std::vector<ZVsynchroKind>{ZVsynchroKind::Stack});
  }
  // The hub is one shared instance, so its earlier state is put back for the tests that follow.
  hub.SetEnabled(was);
}
