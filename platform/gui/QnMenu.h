// Menus: a model of entries (by position or by command id) loaded from a resource menu, shown as a
// QMenu. Before a menu shows, each command entry passes through the command-UI update (enable, check,
// radio, text). Tracking a popup answers the chosen command id, or 0, without sending it anywhere.
#pragma once

#include "QnResources.h"

#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QnMenu;

// Entry flags; BYPOSITION selects by position, else by command id.
constexpr uint32_t MF_BYCOMMAND = 0x0, MF_BYPOSITION = 0x400, MF_ENABLED = 0x0, MF_GRAYED = 0x1,
                   MF_DISABLED = 0x2, MF_UNCHECKED = 0x0, MF_CHECKED = 0x8, MF_POPUP = 0x10,
                   MF_SEPARATOR = 0x800, MF_OWNERDRAW = 0x100, MF_DEFAULT = 0x1000, MF_RADIOCHECK = 0x200;
constexpr uint32_t QN_MENU_NOT_FOUND = 0xFFFFFFFFu;

struct QnMenuItem {
  uint32_t id = 0;  // 0 for separators and submenus
  QString text;     // "&File", "Open\tCtrl+O": mnemonic and right-aligned accelerator
  uint32_t flags = 0;
  QIcon icon;
  uintptr_t data = 0;  // item data for owner-drawn entries
  std::unique_ptr<QnMenu> sub;
  bool isSeparator() const { return flags & MF_SEPARATOR; }
};

// The update record of one command (a menu entry, a toolbar button, a status pane, a bar's own
// record), filled by the command-UI handlers before it shows. Bars derive their own records from it to
// carry typed values between a view and the bar; the handlers reach them with as<T>().
class QnCmdTarget;
class QnCmdUI {
 public:
  QnCmdUI() = default;
  explicit QnCmdUI(uint32_t id, int index = 0) : id_(id), index_(index) {}
  virtual ~QnCmdUI() = default;
  uint32_t id() const { return id_; }
  int index() const { return index_; }
  QnMenu* menu() const { return menu_; }
  // The window that shows the entry when it is not a menu (a bar), null otherwise.
  QObject* other() const { return other_; }
  void setOther(QObject* o) { other_ = o; }
  virtual void Enable(bool on = true);
  virtual void SetCheck(int state = 1);  // 0 unchecked, 1 checked
  virtual void SetRadio(bool on = true);
  virtual void SetText(const QString& text);
  bool handled() const { return handled_; }
  // True once Enable was called for this update.
  bool enableChanged() const { return enableChanged_; }
  template <class T>
  T* as() {
    return dynamic_cast<T*>(this);
  }
  // Routes the record through `target`; without an update handler the entry is enabled when some
  // target handles the command and, with `disableIfNoHandler`, disabled when none does.
  void DoUpdate(QnCmdTarget* target, bool disableIfNoHandler);

 protected:
  void markHandled() { handled_ = true; }
  void markEnableChanged() { enableChanged_ = handled_ = true; }
  void reset(uint32_t id, int index) {
    id_ = id;
    index_ = index;
    handled_ = enableChanged_ = false;
  }

 private:
  friend class QnMenu;
  uint32_t id_ = 0;
  int index_ = 0;
  QnMenu* menu_ = nullptr;
  QObject* other_ = nullptr;
  bool handled_ = false;
  bool enableChanged_ = false;
};

using QnCmdUIHandler = std::function<void(QnCmdUI&)>;
// Paints an owner-drawn entry; the rectangle is the entry's, `selected` while it is highlighted.
using QnMenuDrawHook = std::function<void(QPainter&, const QRect&, const QnMenuItem&, bool selected)>;
// The size of an owner-drawn entry; without it each entry is at least 120 x 20.
using QnMenuMeasureHook = std::function<QSize(const QnMenuItem&)>;

class QnMenu {
 public:
  QnMenu() = default;
  static std::unique_ptr<QnMenu> fromTemplate(const QnMenuTemplate& t);
  // The resource menu `id` of the libraries; null on a miss.
  static std::unique_ptr<QnMenu> load(int32_t id);

  int GetMenuItemCount() const { return int(items_.size()); }
  // The command id at a position: 0 for a separator, -1 (as unsigned) for a submenu or a bad position.
  uint32_t GetMenuItemID(int pos) const;
  QnMenu* GetSubMenu(int pos) const;
  QString GetMenuString(uint32_t item, uint32_t flags) const;
  // The flags of an entry, QN_MENU_NOT_FOUND when there is none.
  uint32_t GetMenuState(uint32_t item, uint32_t flags) const;
  bool ModifyMenuText(uint32_t item, uint32_t flags, const QString& text);
  // Answer the previous state, QN_MENU_NOT_FOUND when there is no such entry.
  uint32_t EnableMenuItem(uint32_t item, uint32_t flags);  // MF_ENABLED / MF_GRAYED / MF_DISABLED
  uint32_t CheckMenuItem(uint32_t item, uint32_t flags);   // MF_CHECKED / MF_UNCHECKED
  bool CheckMenuRadioItem(uint32_t first, uint32_t last, uint32_t check, uint32_t flags);
  bool SetDefaultItem(uint32_t item, bool byPosition);
  int GetDefaultItem() const;  // the position, -1 for none
  bool RemoveMenu(uint32_t item, uint32_t flags);
  bool InsertMenu(int pos, uint32_t flags, uint32_t id, const QString& text, std::unique_ptr<QnMenu> sub = nullptr);
  bool AppendMenu(uint32_t flags, uint32_t id, const QString& text, std::unique_ptr<QnMenu> sub = nullptr);
  bool SetItemIcon(uint32_t item, uint32_t flags, const QIcon& icon);
  bool SetItemData(uint32_t item, uint32_t flags, uintptr_t data);
  // The entry, searched in submenus too when by command id; null when absent.
  QnMenuItem* FindItem(uint32_t item, uint32_t flags, QnMenu** owner = nullptr);
  const std::vector<QnMenuItem>& items() const { return items_; }
  // Drops leading, trailing and doubled separators, here and in the submenus.
  void TidySeparators();
  // The highest command id in the menu and its submenus.
  uint32_t MaxCommandId() const;

  // Builds the QMenu; `update` runs for each command entry each time a (sub)menu is about to show.
  std::unique_ptr<QMenu> toQMenu(QWidget* parent, QnCmdUIHandler update = {}, QnMenuDrawHook draw = {},
                                 QnMenuMeasureHook measure = {});
  // Shows the menu at a global point and answers the chosen command id, 0 when nothing was chosen.
  uint32_t TrackPopupMenu(const QPoint& globalPos, QWidget* owner, QnCmdUIHandler update = {},
                          QnMenuDrawHook draw = {}, QnMenuMeasureHook measure = {});

 private:
  int indexOf(uint32_t item, uint32_t flags) const;
  void fill(QMenu* menu, QnCmdUIHandler update, QnMenuDrawHook draw, QnMenuMeasureHook measure);
  std::vector<QnMenuItem> items_;
};
