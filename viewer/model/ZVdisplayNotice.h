// The notice a series view gives when its display state changes (window level, LUT, zoom, frame).
// The bars, the magnifier and the synchronisation of the views subscribe to the view's notifier; the
// places that change the state only give the notice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class CIrc;

enum class ZVdisplayChange : uint8_t { WindowLevel, Lut, Zoom, Frame };

struct ZVdisplayNotice {
  ZVdisplayChange what = ZVdisplayChange::WindowLevel;
  // The context whose state changed; for a frame step, the active one after the step.
  CIrc* irc = nullptr;
  // A step of a drag: the value moves on with the pointer; the drag's end comes with its own notice.
  bool dragging = false;
  // The user's change in this view, which the synchronisation sends on to the view's peers. False for a
  // drag step, a change taken from a peer and a change of the window's geometry.
  bool share = false;
  // The command that made the change, which the peers replay; 0: they take the state of `irc`.
  uint32_t command = 0;
  // For a LUT change: the pseudo-colour index when the palette changed; -1 for the LUT correction.
  int palette = -1;
};

class ZVdisplayNotifier {
  struct State;

 public:
  using Listener = std::function<void(const ZVdisplayNotice&)>;

  // A listener's hold on a notifier: the notices stop when it is reset or destroyed. It may outlive the
  // notifier.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& o) noexcept;
    Subscription& operator=(Subscription&& o) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }
    void Reset();
    bool Connected() const;

   private:
    friend class ZVdisplayNotifier;
    std::weak_ptr<State> state_;
    int id_ = 0;
  };

  ZVdisplayNotifier();
  ~ZVdisplayNotifier();
  ZVdisplayNotifier(const ZVdisplayNotifier&) = delete;
  ZVdisplayNotifier& operator=(const ZVdisplayNotifier&) = delete;

  [[nodiscard]] Subscription Subscribe(Listener listener);
  // Calls the listeners in the order they subscribed. A listener may subscribe or unsubscribe any
  // listener meanwhile: one that left is not called any more, one that came is called from the next
  // notice on.
  void Notify(const ZVdisplayNotice& notice) const;
  int ListenerCount() const;

 private:
  std::shared_ptr<State> state_;
};

// A listener that follows one notifier at a time, as a bar follows the active view.
class ZVdisplayFollower {
 public:
  // Follows `notifier` (null: none), subscribing again only when it is another notifier or the hold on
  // the last one was lost.
  void Follow(ZVdisplayNotifier* notifier, const ZVdisplayNotifier::Listener& listener) {
    if (notifier == followed_ && hold_.Connected()) return;
    followed_ = notifier;
    hold_ = notifier ? notifier->Subscribe(listener) : ZVdisplayNotifier::Subscription();
  }
  void Stop() {
    hold_.Reset();
    followed_ = nullptr;
  }

 private:
  ZVdisplayNotifier* followed_ = nullptr;
  ZVdisplayNotifier::Subscription hold_;
};
