/*
 * Keeps one node per view, in the order added, and counts for all of them on one shared counter,
 * so views of equal speed fall due on the same tick.
 */
#include "ZVcineViewList.h"

#include <algorithm>

bool CineViewList::Add(QnHwnd view, int32_t speed) {
  for (Node& n : nodes_)
    if (n.view == view) {
      n.speed = ClampSpeed(speed);
      return false;
    }
  const bool wasEmpty = nodes_.empty();
  nodes_.push_back({view, ClampSpeed(speed)});
  return wasEmpty;
}

bool CineViewList::Remove(QnHwnd view) {
  auto it = std::find_if(nodes_.begin(), nodes_.end(), [&](const Node& n) { return n.view == view; });
  if (it == nodes_.end()) return false;
  nodes_.erase(it);
  if (!nodes_.empty()) return false;
  counter_ = 1;
  return true;
}

bool CineViewList::Contains(QnHwnd view) const {
  return std::any_of(nodes_.begin(), nodes_.end(), [&](const Node& n) { return n.view == view; });
}

bool CineViewList::ChangeSpeed(QnHwnd view, int32_t delta) {
  for (Node& n : nodes_)
    if (n.view == view) {
      // Widened to 64 bits so that a large delta cannot overflow before the clamp.
      n.speed = ClampSpeed(int64_t(n.speed) + delta);
      return true;
    }
  return false;
}

int32_t CineViewList::Speed(QnHwnd view) const {
  for (const Node& n : nodes_)
    if (n.view == view) return n.speed;
  return 0;
}

std::vector<QnHwnd> CineViewList::Tick() {
  // Advances before the test, so the first tick after a restart sees 2: speed 2 is due at once,
  // speed 7 on the sixth tick.
  ++counter_;
  std::vector<QnHwnd> due;
  for (const Node& n : nodes_)
    if (n.speed > 0 && counter_ % uint32_t(n.speed) == 0) due.push_back(n.view);
  return due;
}
