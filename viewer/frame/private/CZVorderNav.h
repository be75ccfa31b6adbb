// The order navigation bar of the main frame: two scroll bars over the two orders of the active mosaic
// view, the exchange of the orders, the stack inversion and the re-sort; and the record that carries
// the navigation state between the view and the bar.
#pragma once

#include "QnBars.h"
#include "QnMenu.h"
#include "QnUIcommandIds.h"

#include <array>
#include <cstdint>
#include <functional>

class QScrollBar;
class QRadioButton;

class CZVorderNavCmdUI : public QnCmdUI {
 public:
  CZVorderNavCmdUI() : QnCmdUI(ID_ORDER_NAVIGATE) {}
  void Enable(bool on = true) override {
    enabled_ = on;
    QnCmdUI::Enable(on);
  }
  bool enabled() const { return enabled_; }
  bool operator==(const CZVorderNavCmdUI& o) const { return values() == o.values(); }
  bool operator!=(const CZVorderNavCmdUI& o) const { return !(*this == o); }
  void CopyValues(const CZVorderNavCmdUI& o) {
    target = o.target;
    firstPos = o.firstPos;
    firstCount = o.firstCount;
    secondPos = o.secondPos;
    secondCount = o.secondCount;
    orderA = o.orderA;
    orderB = o.orderB;
  }
  std::array<intptr_t, 7> values() const {
    return {target, firstPos, firstCount, secondPos, secondCount, orderA, orderB};
  }

  intptr_t target = 0;  // the view (a window handle); non-zero means active
  int32_t firstPos = 1, firstCount = 0, secondPos = 1, secondCount = 0;
  int32_t orderA = -1, orderB = -1;

 private:
  bool enabled_ = false;
};

class CZVorderNavDlg : public QnDialogBar {
 public:
  static constexpr int32_t kTemplate = 6024;
  CZVorderNavDlg();

  // The bar's update: the active view fills a record for ID_ORDER_NAVIGATE; the bar follows it.
  void OnUpdateCmdUI(QnCmdTarget* target, bool disableIfNoHandler) override;
  // Takes a record as the active view gave it (enabled or not).
  void TakeState(const CZVorderNavCmdUI& ui, bool enabled);
  void Refresh();
  // Horizontal scroll of bar 6049 or 6047 with a scroll code (SB_*), and the thumb position.
  void OnHScroll(int barId, int code, int thumb);
  void OnRadio(int id);
  const CZVorderNavCmdUI& state() const { return state_; }
  // Where the navigation requests go (tests); by default the target view's window.
  void SetSender(std::function<void(const CZVorderNavCmdUI&)> fn) { sender_ = std::move(fn); }

  bool OnInitDialog() override;

 private:
  void send(const CZVorderNavCmdUI& copy);
  CZVorderNavCmdUI state_;
  int radio_ = 0;
  std::function<void(const CZVorderNavCmdUI&)> sender_;
};

// The step of a scroll code for a position and count: the new position (held to 1..count).
int ZVorderNavScroll(int position, int count, int code, int thumb);
