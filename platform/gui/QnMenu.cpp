/*
 * Holds a menu as a tree in which a popup entry owns its submenu, and builds Qt menus from it.
 * Edits address the tree by position or command id. fill turns one level into actions and runs
 * again each time that level is about to show, first passing its command entries to the update
 * handler, so updates write into the tree and the actions follow. The Qt menus refer back by plain
 * pointers, so the tree must outlive them.
 */
#include "QnMenu.h"

#include <QActionGroup>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidgetAction>

#include <algorithm>

void QnCmdUI::Enable(bool on) {
  // Marked even without a menu, so that a record used by a bar still reports the change.
  handled_ = enableChanged_ = true;
  if (menu_) menu_->EnableMenuItem(uint32_t(index_), MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
}

void QnCmdUI::SetCheck(int state) {
  handled_ = true;
  if (!menu_) return;
  QnMenuItem* it = menu_->FindItem(uint32_t(index_), MF_BYPOSITION);
  // CheckMenuItem leaves the radio flag alone, so it is removed here to turn the entry back into a
  // plain check mark.
  if (it) it->flags &= ~MF_RADIOCHECK;
  menu_->CheckMenuItem(uint32_t(index_), MF_BYPOSITION | (state ? MF_CHECKED : MF_UNCHECKED));
}

void QnCmdUI::SetRadio(bool on) {
  handled_ = true;
  if (!menu_) return;
  QnMenuItem* it = menu_->FindItem(uint32_t(index_), MF_BYPOSITION);
  if (!it) return;
  it->flags |= MF_RADIOCHECK;
  if (on)
    it->flags |= MF_CHECKED;
  else
    it->flags &= ~MF_CHECKED;
}

void QnCmdUI::SetText(const QString& text) {
  handled_ = true;
  if (menu_) menu_->ModifyMenuText(uint32_t(index_), MF_BYPOSITION, text);
}

namespace {

// Builds one level and recurses into popups, each submenu complete before AppendMenu takes
// ownership of it. State words combine, so "checked" with "radio" gives 0x208; unknown words are
// ignored.
void fromTemplateItems(QnMenu& m, const std::vector<QnMenuTemplateItem>& items) {
  for (const auto& t : items) {
    uint32_t flags = 0;
    for (const QString& s : t.state) {
      if (s.compare("grayed", Qt::CaseInsensitive) == 0) flags |= MF_GRAYED;
      if (s.compare("disabled", Qt::CaseInsensitive) == 0) flags |= MF_DISABLED;
      if (s.compare("checked", Qt::CaseInsensitive) == 0) flags |= MF_CHECKED;
      if (s.compare("default", Qt::CaseInsensitive) == 0) flags |= MF_DEFAULT;
      if (s.compare("radio", Qt::CaseInsensitive) == 0) flags |= MF_RADIOCHECK;
    }
    if (t.kind == QnMenuTemplateItem::Separator) {
      m.AppendMenu(MF_SEPARATOR, 0, {});
    } else if (t.kind == QnMenuTemplateItem::Popup) {
      auto sub = std::make_unique<QnMenu>();
      fromTemplateItems(*sub, t.children);
      m.AppendMenu(MF_POPUP | flags, 0, t.text, std::move(sub));
    } else {
      m.AppendMenu(flags, t.id, t.text);
    }
  }
}

// An owner-drawn entry: the hook paints it, a click chooses it.
class OwnerDrawWidget : public QWidget {
 public:
  OwnerDrawWidget(QWidgetAction* action, QnMenuItem item, QnMenuDrawHook hook, const QnMenuMeasureHook& measure)
      : action_(action), item_(std::move(item)), hook_(std::move(hook)) {
    setMouseTracking(true);
    setMinimumSize(measure ? measure(item_) : QSize(120, 20));
    setEnabled(action->isEnabled());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    hook_(p, insideFrame(), item_, hover_);
    // The widget covers the menu's border beside it: the menu's panel, whose outline is the border, is
    // drawn again over the widget's edge.
    if (QWidget* menu = parentWidget()) {
      QStyleOptionMenuItem panel;
      panel.initFrom(menu);
      panel.state = QStyle::State_None;
      panel.checkType = QStyleOptionMenuItem::NotCheckable;
      panel.rect = menu->rect();
      QRegion edge(rect());
      edge -= QRegion(insideFrame());
      p.setClipRegion(edge);
      // The panel is drawn in the menu's coordinates, so the origin moves to the menu's corner.
      // The clip is set before that because edge is in widget coordinates.
      p.translate(-pos());
      menu->style()->drawPrimitive(QStyle::PE_PanelMenu, &panel, &p, menu);
    }
  }
  // The menu lays its entry widgets out over its own frame: the entry draws only inside the frame, so
  // that the menu's border shows beside it as it does beside the other entries.
  QRect insideFrame() const {
    const QWidget* menu = parentWidget();
    if (!menu) return rect();
    // Styles that draw the border as the panel's outline report no frame width: it is a pixel.
    const int fw = std::max(1, menu->style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, menu));
    const QRect inner = menu->rect().adjusted(fw, fw, -fw, -fw);
    // Moves the menu's inner rectangle into widget coordinates and cuts it to the widget: in a 200
    // x 100 menu with a 1-pixel frame, a 200 x 20 widget at (0, 20) draws in 198 x 20 from (1, 0).
    return inner.translated(-pos()).intersected(rect());
  }
  void enterEvent(QEnterEvent*) override {
    hover_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hover_ = false;
    update();
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (!action_->isEnabled()) return;
    // Triggering comes before closing, so the choice is recorded while the menu is still running;
    // the loop then closes this menu and the menus it hangs from.
    action_->trigger();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* m = qobject_cast<QMenu*>(w)) m->close();
  }

 private:
  QWidgetAction* action_;
  QnMenuItem item_;
  QnMenuDrawHook hook_;
  bool hover_ = false;
};

// QnMenuItem owns its submenu through a unique_ptr and cannot be copied whole; the widget's own
// copy, without the submenu, stays valid when items_ changes.
QnMenuItem shallowCopy(const QnMenuItem& it) {
  QnMenuItem c;
  c.id = it.id;
  c.text = it.text;
  c.flags = it.flags;
  c.icon = it.icon;
  c.data = it.data;
  return c;
}

}  // namespace

std::unique_ptr<QnMenu> QnMenu::fromTemplate(const QnMenuTemplate& t) {
  auto m = std::make_unique<QnMenu>();
  fromTemplateItems(*m, t.items);
  return m;
}

std::unique_ptr<QnMenu> QnMenu::load(int32_t id) {
  const QnMenuTemplate* t = QnResources::instance().menu(id);
  return t ? fromTemplate(*t) : nullptr;
}

// Looks at this level alone. By id, submenus and separators are skipped because they carry id 0,
// and the first of several equal ids wins.
int QnMenu::indexOf(uint32_t item, uint32_t flags) const {
  if (flags & MF_BYPOSITION) return item < items_.size() ? int(item) : -1;
  for (size_t i = 0; i < items_.size(); ++i)
    if (!items_[i].sub && !items_[i].isSeparator() && items_[i].id == item) return int(i);
  return -1;
}

// This level is searched before the submenus, and owner receives the menu that holds the match.
// The pointer leads into that menu's items_, so adding or removing entries there can invalidate
// it.
QnMenuItem* QnMenu::FindItem(uint32_t item, uint32_t flags, QnMenu** owner) {
  int i = indexOf(item, flags);
  if (i >= 0) {
    if (owner) *owner = this;
    return &items_[size_t(i)];
  }
  if (flags & MF_BYPOSITION) return nullptr;
  for (auto& it : items_)
    if (it.sub)
      if (QnMenuItem* found = it.sub->FindItem(item, flags, owner)) return found;
  return nullptr;
}

uint32_t QnMenu::GetMenuItemID(int pos) const {
  if (pos < 0 || pos >= int(items_.size()) || items_[size_t(pos)].sub) return 0xFFFFFFFFu;
  return items_[size_t(pos)].isSeparator() ? 0 : items_[size_t(pos)].id;
}

QnMenu* QnMenu::GetSubMenu(int pos) const {
  if (pos < 0 || pos >= int(items_.size())) return nullptr;
  return items_[size_t(pos)].sub.get();
}

QString QnMenu::GetMenuString(uint32_t item, uint32_t flags) const {
  auto* it = const_cast<QnMenu*>(this)->FindItem(item, flags);
  return it ? it->text : QString();
}

uint32_t QnMenu::GetMenuState(uint32_t item, uint32_t flags) const {
  auto* it = const_cast<QnMenu*>(this)->FindItem(item, flags);
  return it ? it->flags : QN_MENU_NOT_FOUND;
}

bool QnMenu::ModifyMenuText(uint32_t item, uint32_t flags, const QString& text) {
  QnMenuItem* it = FindItem(item, flags);
  if (!it) return false;
  it->text = text;
  return true;
}

uint32_t QnMenu::EnableMenuItem(uint32_t item, uint32_t flags) {
  QnMenuItem* it = FindItem(item, flags & MF_BYPOSITION);
  if (!it) return QN_MENU_NOT_FOUND;
  const uint32_t old = it->flags & (MF_GRAYED | MF_DISABLED);
  // Replaces just the two enable bits: flags 0x401 on a checked entry 0x8 give 0x9, and the answer
  // is the old 0.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

uint32_t QnMenu::CheckMenuItem(uint32_t item, uint32_t flags) {
  QnMenuItem* it = FindItem(item, flags & MF_BYPOSITION);
  if (!it) return QN_MENU_NOT_FOUND;
  const uint32_t old = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

bool QnMenu::CheckMenuRadioItem(uint32_t first, uint32_t last, uint32_t check, uint32_t flags) {
  // indexOf does not enter submenus, so all three entries must be in this menu. The bounds may
  // come in either order and are both included.
  int a = indexOf(first, flags), b = indexOf(last, flags), c = indexOf(check, flags);
  if (a < 0 || b < 0 || c < 0) return false;
  if (a > b) std::swap(a, b);
  for (int i = a; i <= b; ++i) {
    auto& it = items_[size_t(i)];
    if (it.isSeparator() || it.sub) continue;
    if (i == c)
      it.flags |= MF_CHECKED | MF_RADIOCHECK;
    else
      it.flags &= ~MF_CHECKED;
  }
  return true;
}

bool QnMenu::SetDefaultItem(uint32_t item, bool byPosition) {
  int i = indexOf(item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  // Position 0xFFFFFFFF asks for no default: it finds no entry, yet the flags are cleared and the
  // call succeeds.
  if (i < 0 && !(byPosition && item == 0xFFFFFFFFu)) return false;
  for (auto& it : items_) it.flags &= ~MF_DEFAULT;
  if (i >= 0) items_[size_t(i)].flags |= MF_DEFAULT;
  return true;
}

int QnMenu::GetDefaultItem() const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].flags & MF_DEFAULT) return int(i);
  return -1;
}

// Removes one entry, trying this level before the submenus when searching by id. Popups are
// matched by position, not by id, and erasing one destroys its submenu too.
bool QnMenu::RemoveMenu(uint32_t item, uint32_t flags) {
  int i = indexOf(item, flags);
  if (i >= 0) {
    items_.erase(items_.begin() + i);
    return true;
  }
  if (flags & MF_BYPOSITION) return false;
  for (auto& it : items_)
    if (it.sub && it.sub->RemoveMenu(item, flags)) return true;
  return false;
}

bool QnMenu::InsertMenu(int pos, uint32_t flags, uint32_t id, const QString& text, std::unique_ptr<QnMenu> sub) {
  QnMenuItem it;
  it.flags = flags & ~MF_BYPOSITION;
  it.text = text;
  if (flags & MF_SEPARATOR) {
    it.id = 0;
  } else if (sub) {
    it.flags |= MF_POPUP;
    it.sub = std::move(sub);
  } else {
    it.id = id;
  }
  // A position out of range appends; AppendMenu relies on this with -1.
  if (pos < 0 || pos > int(items_.size())) pos = int(items_.size());
  items_.insert(items_.begin() + pos, std::move(it));
  return true;
}

bool QnMenu::AppendMenu(uint32_t flags, uint32_t id, const QString& text, std::unique_ptr<QnMenu> sub) {
  return InsertMenu(-1, flags, id, text, std::move(sub));
}

bool QnMenu::SetItemIcon(uint32_t item, uint32_t flags, const QIcon& icon) {
  QnMenuItem* it = FindItem(item, flags);
  if (!it) return false;
  it->icon = icon;
  return true;
}

bool QnMenu::SetItemData(uint32_t item, uint32_t flags, uintptr_t data) {
  QnMenuItem* it = FindItem(item, flags);
  if (!it) return false;
  it->data = data;
  return true;
}

// Moves the entries to keep into a new list: a separator is dropped when nothing or another
// separator precedes it, and the last loop strips the end. With S for a separator, S A S S B S
// becomes A S B.
void QnMenu::TidySeparators() {
  std::vector<QnMenuItem> kept;
  for (auto& it : items_) {
    if (it.sub) it.sub->TidySeparators();
    if (it.isSeparator() && (kept.empty() || kept.back().isSeparator())) continue;
    kept.push_back(std::move(it));
  }
  while (!kept.empty() && kept.back().isSeparator()) kept.pop_back();
  items_ = std::move(kept);
}

uint32_t QnMenu::MaxCommandId() const {
  uint32_t m = 0;
  for (auto& it : items_) m = std::max(m, it.sub ? it.sub->MaxCommandId() : it.id);
  return m;
}

void QnMenu::fill(QMenu* menu, QnCmdUIHandler update, QnMenuDrawHook draw, QnMenuMeasureHook measure) {
  // Updates change the model; the actions are rebuilt from it each time the menu shows.
  if (update) {
    // The loop goes by index and reads the size each round because a handler can reach this menu
    // through the record and change its entries.
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].sub || items_[i].isSeparator()) continue;
      QnCmdUI ui;
      ui.id_ = items_[i].id;
      ui.index_ = int(i);
      ui.menu_ = this;
      update(ui);
    }
  }
  menu->clear();
  QActionGroup* radios = nullptr;
  for (auto& it : items_) {
    if (it.isSeparator()) {
      menu->addSeparator();
      // A separator ends a radio group, so choosing an entry unchecks others in its own run alone.
      radios = nullptr;
      continue;
    }
    const bool enabled = !(it.flags & (MF_GRAYED | MF_DISABLED));
    QAction* a;
    if (it.sub) {
      QMenu* sub = menu->addMenu(it.text);
      QnMenu* model = it.sub.get();
      // With sub as the context the connection ends with the submenu; model is a plain pointer, so
      // the popup entry must stay in the tree while the Qt menu lives.
      QObject::connect(sub, &QMenu::aboutToShow, sub,
                       [model, sub, update, draw, measure] { model->fill(sub, update, draw, measure); });
      // No updates run in this first pass. Deeper submenus made here hold an empty handler; when
      // sub opens, its refill adds new ones that carry update.
      model->fill(sub, {}, draw, measure);  // so that keyboard navigation finds its entries before it shows
      a = sub->menuAction();
    } else if ((it.flags & MF_OWNERDRAW) && draw) {
      auto* wa = new QWidgetAction(menu);
      // Set before the widget is made, since its constructor reads the action's state.
      wa->setEnabled(enabled);
      wa->setDefaultWidget(new OwnerDrawWidget(wa, shallowCopy(it), draw, measure));
      menu->addAction(wa);
      a = wa;
    } else {
      a = menu->addAction(it.icon, it.text);
    }
    a->setEnabled(enabled);
    a->setData(QVariant::fromValue<quint32>(it.id));
    if (!it.sub && it.id) {
      // The command's prompt, the part of its string before the line feed, shows in the status bar.
      const QString prompt = QnResString(int32_t(it.id));
      // Without a line feed indexOf gives -1, for which left returns the whole string.
      a->setStatusTip(prompt.left(prompt.indexOf('\n')));
    }
    // An unchecked radio entry is made checkable too, so that it can join the group of its
    // neighbours.
    if (it.flags & (MF_CHECKED | MF_RADIOCHECK)) {
      a->setCheckable(true);
      a->setChecked(it.flags & MF_CHECKED);
      if (it.flags & MF_RADIOCHECK) {
        if (!radios) radios = new QActionGroup(menu);
        radios->addAction(a);
      }
    }
    if (it.flags & MF_DEFAULT) {
      QFont f = a->font();
      f.setBold(true);
      a->setFont(f);
    }
  }
}

// The caller owns the menu although it also has a Qt parent, so it must destroy the menu before
// the parent goes. The first fill runs no updates; those wait for aboutToShow.
std::unique_ptr<QMenu> QnMenu::toQMenu(QWidget* parent, QnCmdUIHandler update, QnMenuDrawHook draw,
                                       QnMenuMeasureHook measure) {
  auto menu = std::make_unique<QMenu>(parent);
  QMenu* m = menu.get();
  fill(m, {}, draw, measure);
  QObject::connect(m, &QMenu::aboutToShow, m, [this, m, update, draw, measure] { fill(m, update, draw, measure); });
  return menu;
}

uint32_t QnMenu::TrackPopupMenu(const QPoint& globalPos, QWidget* owner, QnCmdUIHandler update,
                                QnMenuDrawHook draw, QnMenuMeasureHook measure) {
  std::unique_ptr<QMenu> menu = toQMenu(owner, update, draw, measure);
  uint32_t chosen = 0;
  // The choice is read from the triggered action; nothing is sent to the owner.
  std::function<void(QMenu*)> watch = [&](QMenu* m) {
    QObject::connect(m, &QMenu::triggered, m, [&chosen](QAction* a) {
      // The first choice is kept. Watching the top menu is enough, as Qt passes choices made in
      // submenus on to the menus above.
      if (!chosen && a && a->isEnabled()) chosen = a->data().value<quint32>();
    });
  };
  watch(menu.get());
  menu->exec(globalPos);
  return chosen;
}
