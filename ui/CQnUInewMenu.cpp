/*
 * Turns a plain QnMenu into one whose entries are painted here. ConvertToOwnerDraw walks the menu
 * and its popups, stores a MenuItem pointer in the data of the entries, and makes one child
 * CQnUInewMenu per popup. Images are kept in the menu at the top of the owner chain, and children
 * pass drawing and measuring up to it. Attach or load a menu first, convert it, then add toolbar
 * images, because these are matched against the converted items. TrackPopupMenu builds a QMenu
 * with the draw and measure hooks and reports the chosen command.
 */
#include "CQnUInewMenu.h"

#include "CQnUIThemeHelper.h"
#include "QnResources.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QWidgetAction>

#include <algorithm>
#include <functional>

// ---- MenuItem

CQnUInewMenu::MenuItem::~MenuItem() { delete sub; }

// Plain assignment, unlike setKind, also drops kBold and kItalic.
void CQnUInewMenu::MenuItem::SetSeparator() {
  flags = Separator;
  command = 0;
}

// String id 0 stands for no text, so no resource is looked up.
void CQnUInewMenu::MenuItem::SetCommand(uint32_t id, int32_t stringId) {
  SetCommandText(id, stringId ? QnResString(stringId) : QString());
}

void CQnUInewMenu::MenuItem::SetCommandText(uint32_t id, const QString& t) {
  setKind(Command);
  command = id;
  text = t;
}

// The order matters: SetCommand sets the kind to Command, so Check has to be set after it.
void CQnUInewMenu::MenuItem::SetCheckCommand(uint32_t id, int32_t stringId) {
  SetCommand(id, stringId);
  setKind(Check);
}

void CQnUInewMenu::MenuItem::SetTitleId(int32_t stringId) { SetTitle(stringId ? QnResString(stringId) : QString()); }

void CQnUInewMenu::MenuItem::SetTitle(const QString& t) {
  setKind(Title);
  command = 0;
  text = t;
}

// Passing the list already held keeps it; another value, null included, deletes the old one. With
// a null list the kind is Popup but IsPopup() answers false, because it also wants a sub-list.
void CQnUInewMenu::MenuItem::SetPopup(const QString& t, ListMenuItem* list) {
  setKind(Popup);
  command = 0;
  text = t;
  if (sub != list) delete sub;
  sub = list;
  if (sub) sub->parent = this;
}

void CQnUInewMenu::MenuItem::SetPopupId(int32_t stringId, ListMenuItem* list) {
  SetPopup(stringId ? QnResString(stringId) : QString(), list);
}

// These bits lie above the low byte, so a later setKind leaves them in place.
void CQnUInewMenu::MenuItem::SetBold(bool on) { flags = on ? flags | kBold : flags & ~kBold; }
void CQnUInewMenu::MenuItem::SetItalic(bool on) { flags = on ? flags | kItalic : flags & ~kItalic; }

// ---- ListMenuItem

void CQnUInewMenu::ListMenuItem::Add(MenuItem* item) {
  if (!item) return;
  item->list = this;
  items.push_back(item);
}

// The vector is emptied before the deletes, so items never holds dangling pointers while
// destructors run.
void CQnUInewMenu::ListMenuItem::DeleteAll() {
  std::vector<MenuItem*> all;
  all.swap(items);
  for (MenuItem* it : all) delete it;  // the item deletes its sub-list
}

// Survivors are gathered in kept: separator, A, separator, separator, B, separator becomes A,
// separator, B. kept never holds two separators in a row, so dropping one at the end is enough.
// Until the final swap, items still holds pointers to deleted entries and must not be read.
void CQnUInewMenu::ListMenuItem::RemoveExtraSeparators() {
  std::vector<MenuItem*> kept;
  for (MenuItem* it : items) {
    if (it->IsSeparator()) {
      if (kept.empty() || kept.back()->IsSeparator()) {
        delete it;
        continue;
      }
    } else if (it->sub) {
      it->sub->RemoveExtraSeparators();
    }
    kept.push_back(it);
  }
  if (!kept.empty() && kept.back()->IsSeparator()) {
    delete kept.back();
    kept.pop_back();
  }
  items.swap(kept);
}

// ---- the menu

CQnUInewMenu::CQnUInewMenu(CQnUInewMenu* owner) : owner_(owner) {}

// Menus go before items, since the entries carry MenuItem pointers in their data. A virtual call
// in a destructor does not reach an override in a derived class, so this is always the DestroyAll
// below.
CQnUInewMenu::~CQnUInewMenu() {
  DestroyAll();
  root_.DeleteAll();
}

// Attaching the same menu again changes only the ownership flag; the comparison keeps it from
// being deleted while still in use.
void CQnUInewMenu::Attach(QnMenu* menu, bool own) {
  if (ownsMenu_ && menu_ != menu) delete menu_;
  menu_ = menu;
  ownsMenu_ = own;
}

// On failure the menu attached before stays in place.
bool CQnUInewMenu::LoadMenu(int32_t id) {
  std::unique_ptr<QnMenu> m = QnMenu::load(id);
  if (!m) return false;
  Attach(m.release(), true);
  return true;
}

// Children go first because they point into the menu deleted next. The MenuItems stay in root_
// until the destructor.
bool CQnUInewMenu::DestroyAll() {
  children_.clear();  // a child's menu is a sub-menu of ours: it never owns it
  if (ownsMenu_) delete menu_;
  menu_ = nullptr;
  ownsMenu_ = false;
  return true;
}

bool CQnUInewMenu::ConvertToOwnerDraw(QnMenu* menu) { return convert(menu, this); }

// The recursion stays on the same object while level changes. Items from every depth therefore
// land in one flat list, the starting object's root_, while the children_ vectors mirror the tree
// of popups. A null menu counts as success.
bool CQnUInewMenu::convert(QnMenu* menu, CQnUInewMenu* level) {
  if (!menu) return true;
  CQnUInewMenu* top = this;  // the object on which the conversion started owns every item
  for (int pos = 0; pos < menu->GetMenuItemCount(); ++pos) {
    QnMenuItem* e = menu->FindItem(uint32_t(pos), MF_BYPOSITION);
    if (!e) continue;
    auto* mi = new MenuItem;
    mi->menu = menu;
    top->root_.Add(mi);
    if (!e->sub) {
      if (e->isSeparator()) {
        mi->SetSeparator();
      } else {
        mi->SetCommandText(e->id, e->text);
      }
      e->flags |= MF_OWNERDRAW;
      e->data = reinterpret_cast<uintptr_t>(mi);
      continue;
    }
    // The popup item gets no sub-list, as its entries go into the same flat list.
    mi->SetPopup(e->text, nullptr);
    // Popups on the top level are owner-drawn only if ownerDrawTop_ is set; deeper ones are in any
    // case, because their level has an owner.
    if (ownerDrawTop_ || level->owner_) e->flags |= MF_OWNERDRAW;
    e->data = reinterpret_cast<uintptr_t>(mi);
    auto child = std::make_unique<CQnUInewMenu>(level);
    child->Attach(e->sub.get(), false);
    // The raw pointer is taken first, because child is empty after the move.
    CQnUInewMenu* c = child.get();
    level->children_.push_back(std::move(child));
    if (!convert(c->menu_, c)) return false;
  }
  return true;
}

void CQnUInewMenu::forEachItem(const std::function<void(MenuItem*)>& fn) {
  std::function<void(ListMenuItem&)> walk = [&](ListMenuItem& l) {
    for (MenuItem* it : l.items) {
      fn(it);
      if (it->sub) walk(*it->sub);
    }
  };
  walk(root_);
}

// Buttons with id 0 are separators and have no picture in the strip, so the picture index is the
// button index less the separators so far: for buttons 10, 0, 11 the last one has b = 2 and uses
// picture 1. An entry that already has an image keeps it, so the first toolbar added wins.
bool CQnUInewMenu::AddToolBarImages(uint32_t toolbarId) {
  CQnUInewMenu* r = root();
  if (r != this) return r->AddToolBarImages(toolbarId);
  imagesCreated_ = 0;
  const QnToolbarTemplate* t = QnResources::instance().toolbar(int32_t(toolbarId));
  if (!t) return false;
  // Light grey is the strip's background: it becomes transparent, as the button face would.
  const std::vector<QPixmap> strip = QnToolbarImages(*t, QColor(192, 192, 192));
  if (strip.empty()) return false;
  int separators = 0;
  for (size_t b = 0; b < t->buttons.size(); ++b) {
    const uint32_t id = t->buttons[b];
    if (id == 0) {
      ++separators;
      continue;
    }
    const size_t img = b - size_t(separators);
    if (img >= strip.size()) break;
    // One picture serves all entries with this command. It is made when the first such entry is
    // found, so buttons without an entry add nothing to images_.
    int index = -1;
    forEachItem([&](MenuItem* mi) {
      // A converted popup has no sub-list, so IsPopup() does not catch it; its command 0 shuts it
      // out, as id is never 0 here.
      if (mi->IsSeparator() || mi->IsPopup() || mi->command != id || mi->image >= 0) return;
      if (index < 0) {
        QPixmap cell(kImageWidth, kImageHeight);
        cell.fill(Qt::transparent);
        QPainter p(&cell);
        p.drawPixmap(0, 0, strip[img]);
        p.end();
        images_.push_back(cell);
        index = int(images_.size()) - 1;
      }
      mi->image = index;
    });
  }
  return true;
}

// Replaces the whole list but leaves MenuItem::image alone, whereas AddToolBarImages appends. When
// both are used, load the list first, or indices already handed out will refer to other pictures.
// On failure the old images stay.
bool CQnUInewMenu::LoadImageList(int32_t bitmapId, int width, QColor mask) {
  CQnUInewMenu* r = root();
  if (r != this) return r->LoadImageList(bitmapId, width, mask);
  std::vector<QPixmap> list = QnCutImageList(QnResources::instance().bitmap(bitmapId), width, mask);
  if (list.empty()) return false;
  images_ = std::move(list);
  imagesCreated_ = 0;
  return true;
}

// The cast relies on an entry's data being either 0, which gives null, or a pointer stored by
// convert.
CQnUInewMenu::MenuItem* CQnUInewMenu::GetMenuItem(uint32_t item, bool byPosition) const {
  if (!menu_) return nullptr;
  QnMenuItem* e = menu_->FindItem(item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  return e ? reinterpret_cast<MenuItem*>(e->data) : nullptr;
}

// Answers whether the entry exists, so it is true even for one that has no MenuItem to make bold.
bool CQnUInewMenu::SetItemBold(uint32_t item, bool byPosition) {
  if (!menu_ || !menu_->FindItem(item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND)) return false;
  if (MenuItem* mi = GetMenuItem(item, byPosition)) mi->SetBold(true);
  return true;
}

bool CQnUInewMenu::GetItemText(uint32_t item, QString& text, bool byPosition) const {
  MenuItem* mi = GetMenuItem(item, byPosition);
  if (!mi) return false;
  text = mi->text;
  return true;
}

// For the key S and the entries "Open" and "&Save" the search is for "&s", found at position 1,
// and the answer is (2 << 16) | 1 = 0x20001.
intptr_t CQnUInewMenu::OnMenuChar(uint32_t character, uint32_t flags, QnMenu* menu) const {
  if (!menu || !(flags & MF_POPUP)) return 0;
  const QString key = (QStringLiteral("&") + QChar(char16_t(character))).toLower();
  for (int pos = 0; pos < menu->GetMenuItemCount(); ++pos) {
    const QnMenuItem* e = menu->FindItem(uint32_t(pos), MF_BYPOSITION);
    const auto* mi = e ? reinterpret_cast<const MenuItem*>(e->data) : nullptr;
    if (mi && mi->text.toLower().contains(key)) return (MNC_EXECUTE << 16) | intptr_t(pos);
  }
  return 0;
}

// ---- measuring and drawing

namespace {
// Shared by measuring and drawing, so that a bold entry is also measured in bold.
QFont menuFont(const CQnUInewMenu::MenuItem* mi, const QnMenuItem& e) {
  QFont f = QApplication::font("QMenu");
  if ((mi && mi->IsBold()) || (e.flags & MF_DEFAULT)) f.setBold(true);
  if (mi && mi->IsItalic()) f.setItalic(true);
  return f;
}
constexpr int kMenuBarHeight = 19;  // the classic height of a menu line
}  // namespace

// Ten characters measured at 57 pixels give w = 60, then 60 + 3 * 6 = 78, about three average
// characters of slack, and a width of 16 + 6 + 78 + 4 = 104. The height is the larger of 19 and 15
// + 6, so 21. The test on n keeps an empty text from dividing by zero.
QSize CQnUInewMenu::MeasureItem(const QnMenuItem& e) {
  if (owner_) return root()->MeasureItem(e);
  const auto* mi = reinterpret_cast<const MenuItem*>(e.data);
  if ((mi && mi->IsSeparator()) || e.isSeparator()) return QSize(0, 3);
  const QString text = mi ? mi->text : e.text;
  const QFontMetrics fm(menuFont(mi, e));
  int measured = fm.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, text).width();
  int w = 0;
  const int n = int(text.size());
  if (n > 0) {
    w = measured + 3;
    w += 3 * (w / n);
  }
  const int width = kImageWidth + kMargin + w + 4;
  const int height = std::max(kMenuBarHeight, kImageHeight + kMargin);
  return QSize(width, height);
}

// tops holds each column's offset from y: the mark falls over three columns, then rises over four.
// The normal mark covers 7 by 7 pixels, the thin one 7 by 6.
void QnUIdrawCheckMark(QPainter& p, int x, int y, QColor color, bool thin) {
  static const int tops[7] = {2, 3, 4, 3, 2, 1, 0};
  const int h = thin ? 2 : 3;
  for (int i = 0; i < 7; ++i) p.fillRect(x + i, y + tops[i], 1, h, color);
}

namespace {
// A frame one pixel wide inside the rectangle, as the classic FrameRect draws it.
void frameRect(QPainter& p, const QRect& r, QColor c) {
  if (r.width() <= 0 || r.height() <= 0) return;
  p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
  p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
}
// The top and left lines stop a pixel short, so the top-right and bottom-left corners take the br
// colour. Swapping the two colours turns a raised edge into a sunken one.
void draw3dRect(QPainter& p, const QRect& r, QColor tl, QColor br) {
  p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), tl);
  p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), tl);
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
}
// In a row 3 pixels high, the height MeasureItem gives separators, the dark line falls on the
// second pixel row and the light one on the third.
void etchedSeparator(QPainter& p, const QRect& r) {
  const int y = r.top() + r.height() / 2;
  p.fillRect(QRect(r.left(), y, r.width(), 1), QnUIsysColor(COLOR_BTNSHADOW));
  p.fillRect(QRect(r.left(), y + 1, r.width(), 1), QnUIsysColor(COLOR_BTNHIGHLIGHT));
}
}  // namespace

// The text starts 16 + 6 + 4 = 26 pixels in, clear of the image column. The label is what precedes
// the first TAB and the accelerator what follows the last one; both share one rectangle, aligned
// to opposite sides.
void CQnUInewMenu::drawText(QPainter& p, const QRect& item, const MenuItem* mi, QColor color) {
  const QString text = mi ? mi->text : QString();
  QRect tr(item.left() + kImageWidth + kMargin + 4, item.top() - 1, 0, 0);
  tr.setRight(item.right());
  tr.setBottom(item.bottom() - 1);
  QString label = text, accel;
  const int tab = int(text.indexOf('\t'));
  if (tab >= 0) {
    label = text.left(tab);
    accel = text.mid(text.lastIndexOf('\t') + 1);
    tr.setRight(tr.right() - 16);
  }
  p.setPen(color);
  p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, label);
  if (!accel.isEmpty())
    p.drawText(tr, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, accel);
}

void CQnUInewMenu::DrawItem(QPainter& p, const QRect& rect, const QnMenuItem& e, bool selected) {
  if (owner_) {
    root()->DrawItem(p, rect, e, selected);
    return;
  }
  const auto* mi = reinterpret_cast<const MenuItem*>(e.data);
  const bool grayed = e.flags & (MF_GRAYED | MF_DISABLED);
  if (selected && grayed) selected = false;  // a grayed entry under the cursor is not highlighted
  // Saving and restoring keeps the font and pen set here out of the caller's later drawing.
  p.save();
  p.setFont(menuFont(mi, e));
  if (QnUIuseFlatStyle())
    drawFlat(p, rect, e, mi, selected, grayed);
  else
    drawClassic(p, rect, e, mi, selected, grayed);
  p.restore();
}

void CQnUInewMenu::drawFlat(QPainter& p, const QRect& r, const QnMenuItem& e, const MenuItem* mi, bool selected,
                            bool grayed) {
  const QColor window = QnUIsysColor(COLOR_WINDOW), highlight = QnUIsysColor(COLOR_HIGHLIGHT);
  const QColor selFill = QnUIblendColor(highlight, 0.7);
  if ((mi && mi->IsSeparator()) || e.isSeparator()) {
    p.fillRect(r, window);
    etchedSeparator(p, r);
    return;
  }
  const bool checked = e.flags & MF_CHECKED;
  QRect column(r.left(), r.top(), kImageWidth + kMargin, r.height());
  if (!selected) {
    p.fillRect(r, window);
    frameRect(p, r, window);
    p.fillRect(column, window);
    frameRect(p, column, window);
  } else {
    p.fillRect(r, selFill);
    frameRect(p, r, highlight);
    // On a selected row the column grows to the whole row, so the column fills below cover all of
    // it. Picture and text must therefore come after them.
    column = r;
  }
  // In a row 21 pixels high both offsets come to 3: (22 - 16 + 1) / 2 and (21 - 15 + 1) / 2 in
  // whole numbers.
  const int x = std::max(0, (kImageWidth + kMargin - kImageWidth + 1) / 2);
  const int y = std::max(0, (r.height() - kImageHeight + 1) / 2);
  // The upper bound matters because LoadImageList may put in a shorter list than the one an index
  // was made for.
  const bool hasImage = mi && mi->image >= 0 && mi->image < int(images_.size());
  if (hasImage) {
    const QPixmap& img = images_[size_t(mi->image)];
    QPoint at(column.left() + x, column.top() + y);
    if (selected && checked) {
      p.fillRect(column, QnUIblendColor(highlight, 0.55));
      frameRect(p, column, highlight);
      at -= QPoint(1, 1);
    } else if (selected) {
      p.fillRect(column, selFill);
      frameRect(p, column, highlight);
    } else if (checked) {
      p.fillRect(column, QnUIblendColor(highlight, 0.85));
      frameRect(p, column, highlight);
      at -= QPoint(1, 1);
    } else {
      p.fillRect(column, window);
      frameRect(p, column, window);
    }
    p.drawPixmap(at, img);
  } else if (checked) {
    const QRect box(r.left() + 1, r.top() + y, kImageWidth, kImageHeight);
    p.fillRect(box, QnUIblendColor(highlight, selected ? 0.55 : 0.85));
    frameRect(p, box, highlight);
    // Centres the 7-pixel mark: in the 16 by 15 box it starts 8 - 3 = 5 across and 7 - 3 = 4 down.
    const int cx = box.width() < 6 ? 0 : 3, cy = box.height() < 6 ? 0 : 3;
    QnUIdrawCheckMark(p, box.left() + box.width() / 2 - cx, box.top() + box.height() / 2 - cy,
                      QnUIsysColor(COLOR_MENUTEXT), false);
  }
  drawText(p, r, mi, grayed ? QnUIsysColor(COLOR_GRAYTEXT) : QnUIsysColor(COLOR_MENUTEXT));
}

void CQnUInewMenu::drawClassic(QPainter& p, const QRect& r, const QnMenuItem& e, const MenuItem* mi, bool selected,
                               bool grayed) {
  const QColor face = QnUIsysColor(COLOR_BTNFACE), highlight = QnUIsysColor(COLOR_HIGHLIGHT);
  if ((mi && mi->IsSeparator()) || e.isSeparator()) {
    p.fillRect(r, face);
    etchedSeparator(p, r);
    return;
  }
  const bool checked = e.flags & MF_CHECKED;
  p.fillRect(r, face);
  frameRect(p, r, face);
  // The highlight starts 20 pixels in, so the image column keeps the face colour.
  if (selected) p.fillRect(QRect(r.left() + kImageWidth + 4, r.top(), r.width() - kImageWidth - 4, r.height()), highlight);
  const int y = std::max(0, (r.height() - kImageHeight - 4) / 2);
  const bool hasImage = mi && mi->image >= 0 && mi->image < int(images_.size());
  const QColor shadow = QnUIsysColor(COLOR_BTNSHADOW), light = QnUIsysColor(COLOR_BTNHIGHLIGHT);
  if (hasImage) {
    // Nested around a 16 by 15 picture: the cell lies one pixel inside the frame, the picture two.
    // A row 21 pixels high gives y = (21 - 15 - 4) / 2 = 1, which centres the 19-pixel frame.
    const QRect cell(r.left() + 1, r.top() + y + 1, 18, 17);
    const QRect frame(r.left(), r.top() + y, 20, 19);
    if (selected && !grayed) {
      p.fillRect(cell, face);
      if (checked)
        draw3dRect(p, frame, shadow, light);
      else
        draw3dRect(p, frame, light, shadow);
    } else if (checked) {
      p.fillRect(cell, QnUIblendColor(face, 0.6));
      draw3dRect(p, frame, shadow, light);
    } else {
      p.fillRect(cell, face);
      frameRect(p, cell, face);
    }
    p.drawPixmap(r.left() + 2, r.top() + y + 2, images_[size_t(mi->image)]);
  } else if (checked) {
    const QRect box(r.left() + 1, r.top() + y + 2, kImageWidth, kImageHeight);
    p.fillRect(box, selected ? face : QnUIblendColor(face, 0.6));
    draw3dRect(p, box, shadow, light);
    QnUIdrawCheckMark(p, box.left() + 4, box.top() + 4, QnUIsysColor(COLOR_MENUTEXT), true);
  }
  QColor text = grayed ? QnUIsysColor(COLOR_GRAYTEXT)
                       : (selected ? QnUIsysColor(COLOR_HIGHLIGHTTEXT) : QnUIsysColor(COLOR_MENUTEXT));
  drawText(p, r, mi, text);
}

// The hook holds a bare this, so the menu object has to outlive whatever keeps the hook.
QnMenuDrawHook CQnUInewMenu::drawHook() {
  return [this](QPainter& p, const QRect& r, const QnMenuItem& e, bool selected) { DrawItem(p, r, e, selected); };
}

QnMenuMeasureHook CQnUInewMenu::measureHook() {
  return [this](const QnMenuItem& e) { return MeasureItem(e); };
}

// ---- tracking

namespace {
// The menu model a shown QMenu stands for: the root, or the sub-menu of the entry that opened it.
QnMenu* modelOf(QMenu* shown, QMenu* rootMenu, QnMenu* rootModel) {
  // Climbs the parent widgets to the root menu, then goes back down one model level per return.
  // This relies on action i of a QMenu standing for entry i of its model; a missing link in the
  // chain gives null.
  if (shown == rootMenu) return rootModel;
  auto* parentMenu = qobject_cast<QMenu*>(shown->parentWidget());
  if (!parentMenu) return nullptr;
  QnMenu* parentModel = modelOf(parentMenu, rootMenu, rootModel);
  if (!parentModel) return nullptr;
  const QList<QAction*> acts = parentMenu->actions();
  for (int i = 0; i < acts.size(); ++i)
    if (acts[i]->menu() == shown) return parentModel->GetSubMenu(i);
  return nullptr;
}

// Feeds typed characters to OnMenuChar while the menu shows. It is installed on the application,
// because open sub-menus are widgets of their own that a filter on the root menu would not see.
class MnemonicFilter : public QObject {
 public:
  MnemonicFilter(const CQnUInewMenu* menu, QMenu* rootMenu, uint32_t* chosen)
      : menu_(menu), root_(rootMenu), chosen_(chosen) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* shown = qobject_cast<QMenu*>(o);
    if (!shown) return false;
    const QString t = static_cast<QKeyEvent*>(e)->text();
    // Arrow keys, Enter and Escape carry no printable character, so they go on to QMenu.
    if (t.size() != 1 || !t[0].isPrint()) return false;
    QnMenu* model = modelOf(shown, root_, menu_->GetMenu());
    const intptr_t r = menu_->OnMenuChar(t[0].unicode(), MF_POPUP, model);
    if (((r >> 16) & 0xFFFF) != MNC_EXECUTE) return false;
    const int pos = int(r & 0xFFFF);
    const QList<QAction*> acts = shown->actions();
    if (pos >= acts.size()) return true;
    QAction* a = acts[pos];
    if (a->menu()) {
      shown->setActiveAction(a);
      a->menu()->popup(shown->actionGeometry(a).topRight() + shown->mapToGlobal(QPoint(0, 0)));
      return true;
    }
    // The action is not triggered on this path, so the command is written to chosen_ directly. A
    // disabled entry chooses nothing, yet its key is still consumed.
    if (a->isEnabled()) {
      *chosen_ = a->data().value<quint32>();
      if (root_) root_->close();
      for (QWidget* w = shown; w; w = w->parentWidget())
        if (auto* m = qobject_cast<QMenu*>(w)) m->close();
    }
    return true;
  }

 private:
  const CQnUInewMenu* menu_;
  QPointer<QMenu> root_;
  uint32_t* chosen_;
};
}  // namespace

// chosen is filled either by the triggered signal or by the filter, whichever comes first. Both
// refer to this local variable, which works because exec blocks until the menu closes.
uint32_t CQnUInewMenu::TrackPopupMenu(const QPoint& globalPos, QWidget* owner, QnCmdUIHandler update) {
  if (!menu_) return 0;
  std::unique_ptr<QMenu> m = menu_->toQMenu(owner, std::move(update), drawHook(), measureHook());
  uint32_t chosen = 0;
  QObject::connect(m.get(), &QMenu::triggered, m.get(), [&chosen](QAction* a) {
    if (!chosen && a && a->isEnabled()) chosen = a->data().value<quint32>();
  });
  MnemonicFilter filter(this, m.get(), &chosen);
  qApp->installEventFilter(&filter);
  m->exec(globalPos);
  qApp->removeEventFilter(&filter);
  return chosen;
}
