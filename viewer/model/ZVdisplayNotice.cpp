/*
 * Hands a display notice to a list of listeners that may come and go while it is given. The
 * notifier shares ownership of the list with a running notice and subscriptions hold it weakly, so
 * either side may go first; an id links a subscription to its entry.
 */
#include "ZVdisplayNotice.h"

#include <algorithm>
#include <utility>
#include <vector>

struct ZVdisplayNotifier::State {
  struct Entry {
    int id;
    std::shared_ptr<Listener> listener;
  };
  std::vector<Entry> entries;
  // Ids start at 1, so the 0 of an empty subscription matches no entry.
  int nextId = 1;
};

ZVdisplayNotifier::ZVdisplayNotifier() : state_(std::make_shared<State>()) {}
// A notice under way when its view goes reaches no further listener.
ZVdisplayNotifier::~ZVdisplayNotifier() { state_->entries.clear(); }

ZVdisplayNotifier::Subscription::Subscription(Subscription&& o) noexcept
    : state_(std::move(o.state_)), id_(std::exchange(o.id_, 0)) {}

ZVdisplayNotifier::Subscription& ZVdisplayNotifier::Subscription::operator=(Subscription&& o) noexcept {
  if (this != &o) {
    // Without this the old entry would stay in the list with no subscription left to remove it.
    Reset();
    state_ = std::move(o.state_);
    id_ = std::exchange(o.id_, 0);
  }
  return *this;
}

void ZVdisplayNotifier::Subscription::Reset() {
  if (const std::shared_ptr<State> s = state_.lock())
    std::erase_if(s->entries, [this](const State::Entry& e) { return e.id == id_; });
  state_.reset();
  id_ = 0;
}

bool ZVdisplayNotifier::Subscription::Connected() const {
  // A live state is not enough: during a notice it can outlast the notifier, with its entries
  // cleared.
  const std::shared_ptr<State> s = state_.lock();
  return s && std::any_of(s->entries.begin(), s->entries.end(), [this](const State::Entry& e) { return e.id == id_; });
}

ZVdisplayNotifier::Subscription ZVdisplayNotifier::Subscribe(Listener listener) {
  Subscription sub;
  if (!listener) return sub;
  sub.id_ = state_->nextId++;
  sub.state_ = state_;
  state_->entries.push_back({sub.id_, std::make_shared<Listener>(std::move(listener))});
  return sub;
}

void ZVdisplayNotifier::Notify(const ZVdisplayNotice& notice) const {
  // The state stays while a listener runs, even when the notifier goes meanwhile.
  const std::shared_ptr<State> s = state_;
  // Each id is looked up again before its call, as a listener may change the vector. With ids 1, 2
  // and 3, if listener 1 removes 2 and adds 4, then 3 is called and 4 waits.
  std::vector<int> ids;
  ids.reserve(s->entries.size());
  for (const State::Entry& e : s->entries) ids.push_back(e.id);
  for (int id : ids) {
    auto it = std::find_if(s->entries.begin(), s->entries.end(), [id](const State::Entry& e) { return e.id == id; });
    if (it == s->entries.end()) continue;
    const std::shared_ptr<Listener> l = it->listener;  // held: the listener may unsubscribe itself
    (*l)(notice);
  }
}

int ZVdisplayNotifier::ListenerCount() const { return int(state_->entries.size()); }
