// The view's change notice: listeners in order, subscriptions that end, and listeners that come and go
// while a notice is being given.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZVdisplayNotice.h"

namespace {

ZVdisplayNotice notice(ZVdisplayChange what) {
  ZVdisplayNotice n;
  n.what = what;
  return n;
}

}  // namespace

TEST(DisplayNotice, ListenersHearEachNoticeOnceInTheirOrderUntilTheyLeave) {
  ZVdisplayNotifier notifier;
  std::vector<std::string> heard;
  auto a = notifier.Subscribe([&](const ZVdisplayNotice& n) { heard.push_back("a" + std::to_string(int(n.what))); });
  auto b = notifier.Subscribe([&](const ZVdisplayNotice& n) { heard.push_back("b" + std::to_string(int(n.what))); });
  EXPECT_EQ(notifier.ListenerCount(), 2);
  notifier.Notify(notice(ZVdisplayChange::Zoom));
  EXPECT_EQ(heard, (std::vector<std::string>{"a2", "b2"}));

  heard.clear();
  a.Reset();
  EXPECT_FALSE(a.Connected());
  EXPECT_TRUE(b.Connected());
  notifier.Notify(notice(ZVdisplayChange::Frame));
  EXPECT_EQ(heard, (std::vector<std::string>{"b3"}));

  // Moving a subscription keeps one hold; assigning over one ends the old hold.
  heard.clear();
  ZVdisplayNotifier::Subscription moved = std::move(b);
  EXPECT_FALSE(b.Connected());
  EXPECT_TRUE(moved.Connected());
  moved = notifier.Subscribe([&](const ZVdisplayNotice&) { heard.push_back("c"); });
  notifier.Notify(notice(ZVdisplayChange::Lut));
  EXPECT_EQ(heard, (std::vector<std::string>{"c"}));
  EXPECT_EQ(notifier.ListenerCount(), 1);
  { auto gone = notifier.Subscribe([](const ZVdisplayNotice&) {}); }
  EXPECT_EQ(notifier.ListenerCount(), 1);
  EXPECT_FALSE(notifier.Subscribe(nullptr).Connected());
}

TEST(DisplayNotice, ListenersThatComeAndGoDuringANotice) {
  ZVdisplayNotifier notifier;
  std::vector<std::string> heard;
  ZVdisplayNotifier::Subscription first, second, late;
  // The first listener ends its own hold and the second's, and brings a new one in.
  first = notifier.Subscribe([&](const ZVdisplayNotice&) {
    heard.push_back("first");
    first.Reset();
    second.Reset();
    late = notifier.Subscribe([&](const ZVdisplayNotice&) { heard.push_back("late"); });
  });
  second = notifier.Subscribe([&](const ZVdisplayNotice&) { heard.push_back("second"); });
  notifier.Notify(notice(ZVdisplayChange::WindowLevel));
  EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
  heard.clear();
  notifier.Notify(notice(ZVdisplayChange::WindowLevel));
  EXPECT_EQ(heard, (std::vector<std::string>{"late"}));
}

TEST(DisplayNotice, ASubscriptionOutlivesItsNotifier) {
  ZVdisplayNotifier::Subscription kept;
  {
    auto notifier = std::make_unique<ZVdisplayNotifier>();
    kept = notifier->Subscribe([](const ZVdisplayNotice&) {});
    EXPECT_TRUE(kept.Connected());
  }
  EXPECT_FALSE(kept.Connected());
  kept.Reset();  // nothing left to leave
  // A listener may destroy the notifier that calls it (a view closed by its own notice): the listeners
  // after it hear nothing of a view that is gone.
  auto owner = std::make_unique<ZVdisplayNotifier>();
  int calls = 0;
  auto s1 = owner->Subscribe([&](const ZVdisplayNotice&) {
    ++calls;
    owner.reset();
  });
  auto s2 = owner->Subscribe([&](const ZVdisplayNotice&) { ++calls; });
  owner->Notify(notice(ZVdisplayChange::Zoom));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(s1.Connected());
  EXPECT_FALSE(s2.Connected());
}
