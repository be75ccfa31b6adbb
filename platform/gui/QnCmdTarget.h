// Command targets: objects that handle command ids (menu entries, toolbar buttons, accelerators) and
// fill their command-UI records. A command travels along a chain of targets until one takes it:
// view -> document -> child frame -> main frame -> application. Each class routes to the next link
// in its OnCmdMsg.
//
// A class declares its handlers in a table installed by its constructor, like the message maps:
//   static const QnCmdMap<MyView> kCmds = {
//     QnCmd<MyView>(38003, &MyView::OnResetWL),
//     QnCmdRange<MyView>(38170, 38171, &MyView::OnMosaic),
//     QnCmdUpdate<MyView>(38003, &MyView::OnUpdateResetWL)};
//   MyView::MyView() { useCommandMap(this, kCmds); }
#pragma once

#include "QnMenu.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

// The standard command ids the layer itself handles or sends.
constexpr uint32_t ID_FILE_NEW = 57600, ID_FILE_OPEN = 57601, ID_FILE_CLOSE = 57602, ID_FILE_SAVE = 57603,
                   ID_FILE_SAVE_AS = 57604, ID_FILE_PAGE_SETUP = 57605, ID_FILE_PRINT_SETUP = 57606,
                   ID_FILE_PRINT = 57607, ID_FILE_PRINT_DIRECT = 57608, ID_FILE_PRINT_PREVIEW = 57609,
                   ID_APP_EXIT = 57665, ID_APP_ABOUT = 57664, ID_WINDOW_NEW = 57648, ID_WINDOW_ARRANGE = 57649,
                   ID_WINDOW_CASCADE = 57650, ID_WINDOW_TILE_HORZ = 57651, ID_WINDOW_TILE_VERT = 57652,
                   ID_NEXT_PANE = 57680, ID_PREV_PANE = 57681, ID_EDIT_COPY = 57634, ID_EDIT_CUT = 57635,
                   ID_EDIT_PASTE = 57637, ID_VIEW_TOOLBAR = 59392, ID_VIEW_STATUS_BAR = 59393,
                   ID_SEPARATOR = 0, ID_INDICATOR_CAPS = 59137, ID_INDICATOR_NUM = 59138, ID_INDICATOR_SCRL = 59139;
// The window list of the window menu uses the ids from here on.
constexpr uint32_t QN_FIRST_MDICHILD = 0xFF00;

enum class QnCmdCode { Command, Update, Probe };

class QnCmdTarget;

template <class T>
struct QnCmdEntry {
  using Cmd = void (T::*)();
  using CmdRange = void (T::*)(uint32_t);
  using Upd = void (T::*)(QnCmdUI*);
  uint32_t first = 0, last = 0;
  Cmd cmd = nullptr;
  CmdRange range = nullptr;
  Upd update = nullptr;
};
template <class T>
QnCmdEntry<T> QnCmd(uint32_t id, void (T::*fn)()) {
  return {id, id, fn, nullptr, nullptr};
}
template <class T>
QnCmdEntry<T> QnCmdRange(uint32_t first, uint32_t last, void (T::*fn)(uint32_t)) {
  return {first, last, nullptr, fn, nullptr};
}
template <class T>
QnCmdEntry<T> QnCmdUpdate(uint32_t id, void (T::*fn)(QnCmdUI*)) {
  return {id, id, nullptr, nullptr, fn};
}
template <class T>
QnCmdEntry<T> QnCmdUpdateRange(uint32_t first, uint32_t last, void (T::*fn)(QnCmdUI*)) {
  return {first, last, nullptr, nullptr, fn};
}

template <class T>
class QnCmdMap {
 public:
  QnCmdMap(std::initializer_list<QnCmdEntry<T>> entries) : entries_(entries) {}
  const std::vector<QnCmdEntry<T>>& entries() const { return entries_; }

 private:
  std::vector<QnCmdEntry<T>> entries_;
};

class QnCmdTarget {
 public:
  QnCmdTarget() = default;
  virtual ~QnCmdTarget() = default;
  QnCmdTarget(const QnCmdTarget&) = delete;
  QnCmdTarget& operator=(const QnCmdTarget&) = delete;

  // Routes one step: this target's handlers, then the next links. `ui` is the record for Update (and
  // may be null for Command and Probe). True when some handler took it (for Probe: exists).
  virtual bool OnCmdMsg(uint32_t id, QnCmdCode code, QnCmdUI* ui);
  // Only this target's own handlers.
  bool dispatchOwn(uint32_t id, QnCmdCode code, QnCmdUI* ui);

  // Sends a command along the chain from here; false when nobody handled it or its update disabled it.
  bool SendCommand(uint32_t id);

  // Handlers added at run time; they come before the class tables.
  void onCommand(uint32_t id, std::function<void()> fn);
  void onCommandRange(uint32_t first, uint32_t last, std::function<void(uint32_t)> fn);
  void onUpdate(uint32_t id, std::function<void(QnCmdUI*)> fn);

 protected:
  template <class T>
  void useCommandMap(T* self, const QnCmdMap<T>& map) {
    tables_.insert(tables_.begin(), [self, &map](uint32_t id, QnCmdCode code, QnCmdUI* ui) {
      for (const auto& e : map.entries()) {
        if (id < e.first || id > e.last) continue;
        if (code == QnCmdCode::Update) {
          if (!e.update) continue;
          if (ui) (self->*e.update)(ui);
          return true;
        }
        if (!e.cmd && !e.range) continue;
        if (code == QnCmdCode::Command) {
          if (e.cmd)
            (self->*e.cmd)();
          else
            (self->*e.range)(id);
        }
        return true;
      }
      return false;
    });
  }

 private:
  struct Dyn {
    uint32_t first, last;
    std::function<void(uint32_t)> cmd;
    std::function<void(QnCmdUI*)> update;
  };
  std::vector<Dyn> dyn_;
  std::vector<std::function<bool(uint32_t, QnCmdCode, QnCmdUI*)>> tables_;
};

// The low and high words of a message parameter.
inline uint32_t QnLoWord(uintptr_t v) { return uint32_t(v & 0xFFFF); }
inline uint32_t QnHiWord(uintptr_t v) { return uint32_t((v >> 16) & 0xFFFF); }
