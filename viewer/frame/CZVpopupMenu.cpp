/*
 * Turns a list of menu items into an owner-drawn menu, shows it and sends the chosen command to
 * the owner. Load finds the highest command id, then build fills the menus recursively and records
 * each selectable item under its id. Track sends only real commands; the caller looks up a chosen
 * title with FindItem. The menu keeps plain pointers to the items, so the list must outlive it.
 */
#include "CZVpopupMenu.h"

#include <QWidget>

#include "QnCmdTarget.h"
#include "QnWnd.h"

namespace {
CZVpopupMenu::TrackHook& trackHook() {
  static CZVpopupMenu::TrackHook h;
  return h;
}
}  // namespace

uint32_t ZVmaxCommandId(const CQnUInewMenu::ListMenuItem* items) {
  uint32_t m = 0;
  if (!items) return m;
  for (const CQnUInewMenu::MenuItem* it : items->items) {
    if (!it) continue;
    if (it->IsPopup()) m = std::max(m, ZVmaxCommandId(it->sub));
    else if (!it->IsSeparator() && !it->IsTitle()) m = std::max(m, it->command);
  }
  return m;
}

void CZVpopupMenu::SetTrackHook(TrackHook hook) { trackHook() = std::move(hook); }

CZVpopupMenu::CZVpopupMenu(QnCmdTarget* owner, QWidget* widget, CZVpopupMenu* parent)
    : CQnUInewMenu(parent), widget_(widget), owner_(owner), parent_(parent) {}

CZVpopupMenu::~CZVpopupMenu() = default;

bool CZVpopupMenu::Load(ListMenuItem* items) {
  items_.clear();
  subMenus_.clear();
  if (!owner_) return false;
  highest_ = ZVmaxCommandId(items);
  nextFree_ = highest_ + 1;
  menu_ = std::make_unique<QnMenu>();
  // An empty list fails, and so does one empty popup at any depth: the whole menu is then dropped.
  if (!build(items, menu_.get())) {
    menu_.reset();
    return false;
  }
  Attach(menu_.get(), false);
  return true;
}

bool CZVpopupMenu::build(ListMenuItem* items, QnMenu* into) {
  if (!items || items->GetCount() == 0) return false;
  for (MenuItem* it : items->items) {
    if (!it) continue;
    it->menu = into;
    const uintptr_t data = uintptr_t(it);
    if (it->IsPopup()) {
      auto sub = std::make_unique<QnMenu>();
      if (!build(it->sub, sub.get())) return false;
      auto holder = std::make_unique<CZVpopupMenu>(nullptr, widget_, this);
      // The holder attaches before the move below, which leaves sub null.
      holder->Attach(sub.get(), false);
      into->AppendMenu(MF_POPUP | MF_OWNERDRAW, 0, it->text, std::move(sub));
      // Popups and separators have no id of their own, so the data is set by position, on the
      // entry just appended.
      into->SetItemData(uint32_t(into->GetMenuItemCount() - 1), MF_BYPOSITION, data);
      subMenus_.push_back(std::move(holder));
    } else if (it->IsSeparator()) {
      into->AppendMenu(MF_SEPARATOR | MF_OWNERDRAW, 0, QString());
      into->SetItemData(uint32_t(into->GetMenuItemCount() - 1), MF_BYPOSITION, data);
    } else if (it->IsTitle()) {
      // Titles get ids above all commands: with a highest command of 500 the first title is 501.
      const uint32_t id = nextFree_++;
      into->AppendMenu(MF_OWNERDRAW | (IsMarked(it) ? MF_CHECKED : 0) | (IsGreyed(it) ? MF_GRAYED : 0), id, it->text);
      into->SetItemData(uint32_t(into->GetMenuItemCount() - 1), MF_BYPOSITION, data);
      items_[id] = it;
    } else {
      CMenuCmdUI ui(it->command);
      // The owner is asked for the enabled and checked state once, while the menu is built.
      ui.DoUpdate(owner_, true);
      uint32_t f = MF_OWNERDRAW;
      if (!ui.enabled) f |= MF_GRAYED;
      if (it->IsCheck() && ui.checked) f |= MF_CHECKED;
      into->AppendMenu(f, it->command, it->text);
      into->SetItemData(uint32_t(into->GetMenuItemCount() - 1), MF_BYPOSITION, data);
      items_[it->command] = it;
    }
  }
  return true;
}

CZVpopupMenu::MenuItem* CZVpopupMenu::FindItem(uint32_t id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

void CZVpopupMenu::sendCommand(uint32_t id) {
  if (auto* w = dynamic_cast<QnWnd*>(owner_); w && w->hwnd()) QnSendMessage(w->hwnd(), WM_COMMAND, id, 0);
  else if (owner_) owner_->SendCommand(id);
}

uint32_t CZVpopupMenu::Track(QnMenu* menu, int x, int y) {
  if (!menu) menu = menu_.get();
  if (!menu || menu->GetMenuItemCount() == 0) return 0;
  uint32_t chosen = 0;
  if (trackHook()) chosen = trackHook()(menu, QPoint(x, y));
  else chosen = TrackPopupMenu(QPoint(x, y), widget_);
  // 0 means nothing was chosen. An id above highest_ belongs to a title, which the owner does not
  // know as a command.
  if (chosen != 0 && chosen <= highest_) sendCommand(chosen);
  return chosen;
}
