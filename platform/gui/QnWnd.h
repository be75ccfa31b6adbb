// Window messages and numbered timers for the windows of the user interface.
//
// A window is any QObject (usually a QWidget) that also derives from QnWnd. Messages carry two
// pointer-sized parameters. Send runs the handler synchronously; post queues it as a Qt event and may be
// called from any thread (posts to one window arrive in order on the window's thread). Handlers are
// found by message id in the message maps the class installs, the most derived first.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Fixed message ids used by the platform layer; registered ones start at QN_FIRST_REGISTERED.
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t QN_FIRST_REGISTERED = 0xC000;

// The id of a registered message: the same id for the same name for the whole process, 0 for an empty
// name or when the id space is exhausted. Thread-safe.
uint32_t registerWindowMessage(const char* name);
// The name a registered id was given, empty when the id is not a registered one.
std::string registeredMessageName(uint32_t id);

class QnWnd;

// A handle that outlives its window: messages posted to a closed window are dropped.
using QnHwnd = uint64_t;

// One entry of a class's message map: a fixed id or the name of a registered message.
template <class T>
struct QnMsgEntry {
  using Handler = LRESULT (T::*)(WPARAM, LPARAM);
  QnMsgEntry(uint32_t msg, Handler h) : id(msg), fn(h) {}
  QnMsgEntry(const char* registeredName, Handler h) : id(registerWindowMessage(registeredName)), fn(h) {}
  uint32_t id;
  Handler fn;
};

// A class's message map, declared next to the class as a static object and installed by its constructor.
template <class T>
class QnMsgMap {
 public:
  QnMsgMap(std::initializer_list<QnMsgEntry<T>> entries) {
    for (const auto& e : entries) map_.emplace(e.id, e.fn);
  }
  typename QnMsgEntry<T>::Handler find(uint32_t id) const {
    auto it = map_.find(id);
    return it == map_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<uint32_t, typename QnMsgEntry<T>::Handler> map_;
};

namespace qngui_detail {
class WndProxy;
}

class QnWnd {
 public:
  // `self` is the QObject that represents the window; it must live as long as this object.
  explicit QnWnd(QObject* self);
  virtual ~QnWnd();
  QnWnd(const QnWnd&) = delete;
  QnWnd& operator=(const QnWnd&) = delete;

  QObject* windowObject() const { return self_; }
  QnHwnd hwnd() const { return hwnd_; }
  static QnWnd* fromHwnd(QnHwnd h);  // only on the window's own thread

  // Runs the window procedure now. From another thread it waits until the window's thread has run it.
  LRESULT SendMessage(uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);
  // Queues the message; false when the window no longer exists. Thread-safe.
  bool PostMessage(uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);

  // Numbered timers: setting an id that runs restarts it with the new interval. Each tick is a WM_TIMER
  // message with wParam = id. A handler that kills its own timer makes it a one-shot one.
  bool SetTimer(uintptr_t id, int intervalMs);
  bool KillTimer(uintptr_t id);
  bool HasTimer(uintptr_t id) const;

  // Adds a handler for one message id, taking precedence over the message maps.
  void onMessage(uint32_t msg, std::function<LRESULT(WPARAM, LPARAM)> handler);

  // Dispatch: the instance handlers, then the maps from the most derived class; 0 when nobody handles it.
  virtual LRESULT windowProc(uint32_t msg, WPARAM wParam, LPARAM lParam);
  // Called for messages no handler takes.
  virtual LRESULT defWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) { return 0; }

 protected:
  // Installs a class's map; a derived class installs its own after its base, so it is searched first.
  template <class T>
  void useMessageMap(T* self, const QnMsgMap<T>& map) {
    maps_.insert(maps_.begin(), [self, &map](uint32_t msg, WPARAM w, LPARAM l, LRESULT* r) {
      auto fn = map.find(msg);
      if (!fn) return false;
      *r = (self->*fn)(w, l);
      return true;
    });
  }

 private:
  QObject* self_;
  QnHwnd hwnd_;
  qngui_detail::WndProxy* proxy_;
  std::unordered_map<uint32_t, std::function<LRESULT(WPARAM, LPARAM)>> handlers_;
  std::vector<std::function<bool(uint32_t, WPARAM, LPARAM, LRESULT*)>> maps_;
};

// Posts to a window by handle from any thread; false when it no longer exists.
bool QnPostMessage(QnHwnd wnd, uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Sends to a window by handle; 0 when it no longer exists.
LRESULT QnSendMessage(QnHwnd wnd, uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);
