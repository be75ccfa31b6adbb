// The base of the viewer's context menus: an item tree turned into an owner-drawn popup menu whose
// command entries take their state from the owner's update handlers, whose title entries get ids of
// their own above the highest command, and whose chosen command goes to the owner. Also the small
// update recorders that synchronisation uses.
#pragma once

#include <QPoint>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "CQnUInewMenu.h"
#include "QnMenu.h"

class QnCmdTarget;
class QWidget;

class CZVpopupMenu : public CQnUInewMenu {
 public:
  using MenuItem = CQnUInewMenu::MenuItem;
  using ListMenuItem = CQnUInewMenu::ListMenuItem;

  // The recorder of one update query.
  class CMenuCmdUI : public QnCmdUI {
   public:
    explicit CMenuCmdUI(uint32_t id) : QnCmdUI(id) {}
    void Enable(bool on = true) override {
      enabled = on;
      QnCmdUI::Enable(on);
    }
    void SetCheck(int state = 1) override {
      checked = state;
      QnCmdUI::SetCheck(state);
    }
    bool enabled = true;
    int checked = 0;
  };

  // `owner` receives the update queries and the chosen commands; `widget` parents the menu.
  CZVpopupMenu(QnCmdTarget* owner, QWidget* widget, CZVpopupMenu* parent = nullptr);
  ~CZVpopupMenu() override;

  // Builds the menu from the tree; false without an owner or when a part cannot be built.
  virtual bool Load(ListMenuItem* items);
  // Shows the menu at (x, y) (global) and answers the chosen id (0 for none); a command id is sent to
  // the owner.
  virtual uint32_t Track(QnMenu* menu, int x, int y);
  MenuItem* FindItem(uint32_t id) const;

  uint32_t highestCommand() const { return highest_; }
  uint32_t nextFreeId() const { return nextFree_; }
  QnCmdTarget* menuOwner() const { return owner_; }
  // Replaces the interactive tracking (tests, automation): answers the chosen id for the menu.
  using TrackHook = std::function<uint32_t(QnMenu* menu, QPoint at)>;
  static void SetTrackHook(TrackHook hook);

 protected:
  // Whether an entry that is not a command carries the check mark.
  virtual bool IsMarked(const MenuItem*) const { return false; }
  // Whether an entry that is not a command is shown greyed.
  virtual bool IsGreyed(const MenuItem*) const { return false; }
  QWidget* widget_ = nullptr;

 private:
  bool build(ListMenuItem* items, QnMenu* into);
  void sendCommand(uint32_t id);
  QnCmdTarget* owner_ = nullptr;
  CZVpopupMenu* parent_ = nullptr;
  uint32_t highest_ = 0;
  uint32_t nextFree_ = 0;
  std::unordered_map<uint32_t, MenuItem*> items_;
  std::vector<std::unique_ptr<CZVpopupMenu>> subMenus_;
  std::unique_ptr<QnMenu> menu_;
};

// The highest command id of an item tree, popups included (title items do not count).
uint32_t ZVmaxCommandId(const CQnUInewMenu::ListMenuItem* items);

// Asks a target whether a command is enabled before a synchronisation applies it.
class CZVCmdUI : public QnCmdUI {
 public:
  explicit CZVCmdUI(uint32_t id) : QnCmdUI(id) {}
  void Enable(bool on = true) override {
    enabled = on ? 1 : 0;
    markEnableChanged();
  }
  void SetRadio(bool on = true) override { enabled = on ? 1 : 0; }
  void SetCheck(int state = 1) override { checked = state; }
  void SetText(const QString&) override {}
  int32_t enabled = 0;
  int32_t checked = 0;
};

// Carries the mosaic position between synchronised views.
class CZVmosaicCmdUI : public QnCmdUI {
 public:
  explicit CZVmosaicCmdUI(uint32_t id = 0) : QnCmdUI(id) {}
  void Enable(bool on = true) override {
    enabled = on ? 1 : 0;
    markEnableChanged();
  }
  void SetValues(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) { values = {values[0], a, b, c, d, e}; }
  void CopyFrom(const CZVmosaicCmdUI& o) { values = o.values; }
  std::array<int32_t, 6> values{0, -1, -1, -1, -1, -1};
  int32_t enabled = 0;
};
