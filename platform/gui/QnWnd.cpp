/*
 * Delivers numbered messages to windows through one helper QObject per window, which lives on the
 * window's thread. A table guarded by a mutex maps handles to these proxies; posts and sends from
 * other threads look the proxy up there and queue a Qt event, whose arrival calls windowProc. A
 * send on the window's own thread calls windowProc directly, and timer ticks enter by the same
 * function. Names of registered messages are kept in separate tables under a mutex of their own.
 */
#include "QnWnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include <future>
#include <map>
#include <mutex>
#include <string>

namespace {

// The tables are local statics built on first use, because message maps that are static objects
// may register names before this file's own globals are initialised.
std::mutex& registeredMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, uint32_t>& registeredByName() {
  static std::map<std::string, uint32_t> m;
  return m;
}
// The position of a name plus QN_FIRST_REGISTERED is its id. Names are only appended, so an id
// stays valid for the whole process.
std::vector<std::string>& registeredNames() {
  static std::vector<std::string> v;
  return v;
}

const QEvent::Type kPostType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kSendType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct PostEvent : QEvent {
  PostEvent(uint32_t m, WPARAM w, LPARAM l) : QEvent(kPostType), msg(m), wParam(w), lParam(l) {}
  uint32_t msg;
  WPARAM wParam;
  LPARAM lParam;
};

// A send from another thread; the waiting thread gets 0 when the window goes before it runs.
struct SendEvent : QEvent {
  SendEvent(uint32_t m, WPARAM w, LPARAM l) : QEvent(kSendType), msg(m), wParam(w), lParam(l) {}
  // Qt deletes queued events together with their receiver. Without a value set here, the sender's
  // get() would throw a broken promise error instead of returning.
  ~SendEvent() override {
    if (!answered) result.set_value(0);
  }
  void answer(LRESULT r) {
    // Marked before the value is set, so that the destructor does not set the promise a second
    // time, which would throw.
    answered = true;
    result.set_value(r);
  }
  uint32_t msg;
  WPARAM wParam;
  LPARAM lParam;
  bool answered = false;
  std::promise<LRESULT> result;
};

}  // namespace

namespace qngui_detail {

class WndProxy : public QObject {
 public:
  explicit WndProxy(QnWnd* w) : wnd(w) {}
  bool event(QEvent* e) override {
    if (e->type() == kPostType) {
      auto* p = static_cast<PostEvent*>(e);
      wnd->windowProc(p->msg, p->wParam, p->lParam);
      return true;
    }
    if (e->type() == kSendType) {
      auto* s = static_cast<SendEvent*>(e);
      s->answer(wnd->windowProc(s->msg, s->wParam, s->lParam));
      return true;
    }
    return QObject::event(e);
  }
  QnWnd* wnd;
  std::map<uintptr_t, QTimer*> timers;
};

}  // namespace qngui_detail

using qngui_detail::WndProxy;

namespace {

std::mutex& windowsMutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<QnHwnd, WndProxy*>& windows() {
  static std::unordered_map<QnHwnd, WndProxy*> m;
  return m;
}
// Handles start at 1 and are not reused, so 0 never names a window and an old handle cannot reach
// a newer one.
QnHwnd nextHandle() {
  static QnHwnd next = 0;
  return ++next;  // under windowsMutex
}

}  // namespace

uint32_t registerWindowMessage(const char* name) {
  if (!name || !*name) return 0;
  std::lock_guard lock(registeredMutex());
  auto& byName = registeredByName();
  auto it = byName.find(name);
  if (it != byName.end()) return it->second;
  auto& names = registeredNames();
  // The ids 0xC000 to 0xFFFF give room for 0x4000 names. The test follows the lookup, so known
  // names still get their id when the space is full.
  if (names.size() >= 0x4000) return 0;
  uint32_t id = QN_FIRST_REGISTERED + static_cast<uint32_t>(names.size());
  names.emplace_back(name);
  byName.emplace(name, id);
  return id;
}

std::string registeredMessageName(uint32_t id) {
  std::lock_guard lock(registeredMutex());
  auto& names = registeredNames();
  // The lower bound is tested first because the unsigned subtraction would wrap for smaller ids.
  // For 0xC002 the index is 2.
  if (id < QN_FIRST_REGISTERED || id - QN_FIRST_REGISTERED >= names.size()) return {};
  return names[id - QN_FIRST_REGISTERED];
}

QnWnd::QnWnd(QObject* self) : self_(self) {
  proxy_ = new WndProxy(this);
  // Events run on the thread of their receiver, so the proxy has to move to the window's thread
  // before its handle is published in the table.
  if (self_ && self_->thread() != proxy_->thread()) proxy_->moveToThread(self_->thread());
  std::lock_guard lock(windowsMutex());
  hwnd_ = nextHandle();
  windows().emplace(hwnd_, proxy_);
}

QnWnd::~QnWnd() {
  {
    // The handle goes first: once it is erased, no other thread can find the proxy and queue an
    // event to it while it is being deleted.
    std::lock_guard lock(windowsMutex());
    windows().erase(hwnd_);
  }
  // Deleting the proxy drops the messages still queued for it.
  delete proxy_;
}

QnWnd* QnWnd::fromHwnd(QnHwnd h) {
  std::lock_guard lock(windowsMutex());
  auto it = windows().find(h);
  return it == windows().end() ? nullptr : it->second->wnd;
}

LRESULT QnWnd::windowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  auto it = handlers_.find(msg);
  if (it != handlers_.end()) {
    auto fn = it->second;  // a handler may replace itself
    return fn(wParam, lParam);
  }
  LRESULT r = 0;
  for (auto& m : maps_)
    if (m(msg, wParam, lParam, &r)) return r;
  return defWindowProc(msg, wParam, lParam);
}

void QnWnd::onMessage(uint32_t msg, std::function<LRESULT(WPARAM, LPARAM)> handler) {
  if (handler)
    handlers_[msg] = std::move(handler);
  else
    handlers_.erase(msg);
}

LRESULT QnWnd::SendMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (QThread::currentThread() == proxy_->thread()) return windowProc(msg, wParam, lParam);
  return QnSendMessage(hwnd_, msg, wParam, lParam);
}

bool QnWnd::PostMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  return QnPostMessage(hwnd_, msg, wParam, lParam);
}

bool QnPostMessage(QnHwnd wnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  std::lock_guard lock(windowsMutex());
  auto it = windows().find(wnd);
  if (it == windows().end()) return false;
  // Posting under the lock: the window cannot be deleted between the lookup and the post.
  QCoreApplication::postEvent(it->second, new PostEvent(msg, wParam, lParam));
  return true;
}

LRESULT QnSendMessage(QnHwnd wnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  // The lock covers only the lookup and the queuing. A handler may post or send in its turn, and
  // the mutex is not recursive, so calling it or waiting for its answer under the lock would
  // deadlock.
  QnWnd* local = nullptr;
  std::future<LRESULT> answer;
  {
    std::lock_guard lock(windowsMutex());
    auto it = windows().find(wnd);
    if (it == windows().end()) return 0;
    WndProxy* p = it->second;
    if (QThread::currentThread() == p->thread()) {
      local = p->wnd;
    } else {
      auto* e = new SendEvent(msg, wParam, lParam);
      // The future is taken before posting, since the other thread may handle and delete the event
      // as soon as it is queued.
      answer = e->result.get_future();
      QCoreApplication::postEvent(p, e, Qt::HighEventPriority);
    }
  }
  // A window of this thread can only go away on this thread, so it is still there.
  if (local) return local->windowProc(msg, wParam, lParam);
  return answer.get();
}

// To be called on the window's thread: the timer becomes a child of the proxy, and the timer map
// has no lock. An interval of 0 is accepted and ticks as soon as the event loop has handled its
// pending events.
bool QnWnd::SetTimer(uintptr_t id, int intervalMs) {
  if (intervalMs < 0) return false;
  auto it = proxy_->timers.find(id);
  QTimer* t;
  if (it != proxy_->timers.end()) {
    t = it->second;
  } else {
    t = new QTimer(proxy_);
    proxy_->timers.emplace(id, t);
    QObject::connect(t, &QTimer::timeout, proxy_, [this, id] { windowProc(WM_TIMER, id, 0); });
  }
  t->start(intervalMs);
  return true;
}

bool QnWnd::KillTimer(uintptr_t id) {
  auto it = proxy_->timers.find(id);
  if (it == proxy_->timers.end()) return false;
  it->second->stop();
  it->second->deleteLater();  // may be inside its own timeout
  // The entry goes at once although the QTimer is deleted later, so HasTimer is false right away
  // and a new SetTimer with this id makes a fresh timer.
  proxy_->timers.erase(it);
  return true;
}

bool QnWnd::HasTimer(uintptr_t id) const { return proxy_->timers.count(id) != 0; }
