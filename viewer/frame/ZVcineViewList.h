// The views that play a cine loop, each with its speed (1 advances on every tick, 7 on every seventh),
// and the tick counter they share.
#pragma once

#include "QnWnd.h"

#include <cstdint>
#include <vector>

class CineViewList {
 public:
  struct Node {
    QnHwnd view;
    int32_t speed;
  };

  // True when the list was empty before (the caller starts the timer). A view already listed gets the
  // new speed.
  bool Add(QnHwnd view, int32_t speed);
  // True when the list became empty (the caller kills the timer); the counter restarts at 1.
  bool Remove(QnHwnd view);
  bool Contains(QnHwnd view) const;
  // Adds delta to the view's speed, clamped to 1..7; false when the view is not listed.
  bool ChangeSpeed(QnHwnd view, int32_t delta);
  int32_t Speed(QnHwnd view) const;  // 0 when not listed

  // One tick: the counter advances and the views whose speed divides it are returned in list order.
  std::vector<QnHwnd> Tick();
  uint32_t Counter() const { return counter_; }
  bool Empty() const { return nodes_.empty(); }
  size_t Size() const { return nodes_.size(); }
  const std::vector<Node>& Nodes() const { return nodes_; }

  static int32_t ClampSpeed(int64_t s) { return s < 1 ? 1 : s > 7 ? 7 : int32_t(s); }

 private:
  std::vector<Node> nodes_;
  uint32_t counter_ = 1;
};
