/*
 * Checks the menu model and the Qt menus made from it. testMenu builds one File popup from a
 * template, and the tests query and edit that model by position or by command id, then turn it
 * into a QMenu or track it as a popup. Tracking blocks until the menu closes, so pressInPopup
 * queues its key presses on timers beforehand, while actionFor maps a command id back to the
 * QAction that carries it. Tests that convert or show a menu call guiApp first; the two that touch
 * only the model do not.
 */
#include "GuiTestApp.h"
#include "QnMenu.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

// The bar has one entry, File, with these positions: 0 Open (38000), 1 Close (38001, greyed), 2
// separator, 3 Recent with 38010 inside, 4 separator, 5 Exit (38002, default). The tests count on
// them, so a new entry here shifts their expected numbers.
std::unique_ptr<QnMenu> testMenu() {
  QnMenuTemplate t;
  auto item = [](uint32_t id, const char* text, QStringList state = {}) {
    QnMenuTemplateItem i;
    i.id = id;
    i.text = text;
    i.state = state;
    return i;
  };
  QnMenuTemplateItem sep;
  sep.kind = QnMenuTemplateItem::Separator;
  QnMenuTemplateItem recent;
  recent.kind = QnMenuTemplateItem::Popup;
  recent.text = "&Recent";
  recent.children = {item(38010, "First")};
  QnMenuTemplateItem file;
  file.kind = QnMenuTemplateItem::Popup;
  file.text = "&File";
  file.children = {item(38000, "&Open...\tCtrl+O"), item(38001, "&Close", {"grayed"}), sep, recent, sep,
                   item(38002, "E&xit", {"default"})};
  t.items = {file};
  return QnMenu::fromTemplate(t);
}

// Looks only at the menu's own actions: 38010 sits inside Recent, so asking the File menu for it
// gives null.
QAction* actionFor(QMenu* m, uint32_t id) {
  for (QAction* a : m->actions())
    if (!a->isSeparator() && !a->menu() && a->data().value<quint32>() == id) return a;
  return nullptr;
}

// Presses keys in the popup that is open once the event loop runs.
void pressInPopup(std::vector<std::pair<uint32_t, int>> steps) {
  // The steps are copied into the lambda because it runs after this function has returned, from
  // the event loop that TrackPopupMenu keeps going.
  QTimer::singleShot(50, [steps] {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!m) return;
    for (auto [id, key] : steps) {
      // An id of 0 leaves the highlighted entry as it is and just sends the key.
      if (id) m->setActiveAction(actionFor(m, id));
      // QMenu matches mnemonics against the typed text, so letter keys must carry one: Key_X gives
      // "x". Return and Escape work without it.
      const QString text = key >= Qt::Key_A && key <= Qt::Key_Z ? QString(QChar('a' + (key - Qt::Key_A))) : QString();
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
      QCoreApplication::sendEvent(m, &press);
      // A key that chose an entry has closed the popup, so the remaining steps have no menu to go
      // to.
      if (!QApplication::activePopupWidget()) return;
    }
  });
  // Never leave a test waiting in an open menu.
  QTimer::singleShot(1500, [] {
    if (auto* m = QApplication::activePopupWidget()) {
      ADD_FAILURE() << "the menu stayed open";
      m->close();
    }
  });
}

}  // namespace

TEST(Menus, ModelByPositionAndCommand) {
  auto menu = testMenu();
  ASSERT_EQ(1, menu->GetMenuItemCount());
  QnMenu* file = menu->GetSubMenu(0);
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(6, file->GetMenuItemCount());
  EXPECT_EQ(38000u, file->GetMenuItemID(0));
  EXPECT_EQ(0u, file->GetMenuItemID(2));            // separator
  EXPECT_EQ(0xFFFFFFFFu, file->GetMenuItemID(3));   // submenu
  EXPECT_EQ(0xFFFFFFFFu, file->GetMenuItemID(17));  // past the end
  EXPECT_EQ(nullptr, file->GetSubMenu(0));
  EXPECT_EQ("First", menu->GetMenuString(38010, MF_BYCOMMAND));  // found in a submenu
  EXPECT_EQ(uint32_t(MF_GRAYED), file->GetMenuState(38001, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(QN_MENU_NOT_FOUND, file->GetMenuState(1, MF_BYCOMMAND));
  EXPECT_EQ(5, file->GetDefaultItem());
  // Nested entries count too: 38010 in Recent beats 38002 in File.
  EXPECT_EQ(38010u, menu->MaxCommandId());

  // EnableMenuItem and CheckMenuItem return the state from before the call: Close was greyed and
  // gives MF_GRAYED, Open was unchecked and gives 0.
  EXPECT_EQ(uint32_t(MF_GRAYED), file->EnableMenuItem(38001, MF_ENABLED));
  EXPECT_EQ(0u, file->GetMenuState(38001, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(0u, file->CheckMenuItem(0, MF_BYPOSITION | MF_CHECKED));
  EXPECT_TRUE(file->GetMenuState(38000, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_EQ(QN_MENU_NOT_FOUND, file->EnableMenuItem(99, MF_GRAYED));
  EXPECT_TRUE(file->SetDefaultItem(0, true));
  EXPECT_EQ(0, file->GetDefaultItem());
  EXPECT_TRUE(file->ModifyMenuText(38002, MF_BYCOMMAND, "&Quit"));
  EXPECT_TRUE(file->InsertMenu(1, MF_BYPOSITION, 38003, "&Save"));
  EXPECT_EQ(38003u, file->GetMenuItemID(1));
  EXPECT_TRUE(menu->RemoveMenu(38010, MF_BYCOMMAND));  // removed from the submenu
  // Inserting Save at 1 moved Recent from position 3 to 4. Losing its one entry leaves the submenu
  // in place but empty.
  EXPECT_EQ(0, file->GetSubMenu(4)->GetMenuItemCount());
}

TEST(Menus, SeparatorsTidy) {
  auto menu = testMenu();
  QnMenu* file = menu->GetSubMenu(0);
  file->RemoveMenu(38002, MF_BYCOMMAND);
  file->RemoveMenu(3, MF_BYPOSITION);  // the Recent submenu: two separators meet
  file->InsertMenu(0, MF_SEPARATOR | MF_BYPOSITION, 0, {});
  // The list is now separator, Open, Close, separator, separator. Tidying drops the leading one
  // and both trailing ones, leaving two entries of five.
  file->TidySeparators();
  ASSERT_EQ(2, file->GetMenuItemCount());
  EXPECT_EQ(38000u, file->GetMenuItemID(0));
  EXPECT_EQ(38001u, file->GetMenuItemID(1));
}

TEST(Menus, CommandUiUpdateRunsBeforeShowing) {
  guiApp();
  auto menu = testMenu();
  QnMenu* file = menu->GetSubMenu(0);
  std::vector<uint32_t> updated;
  // Runs for the three commands of this menu; the separators, the Recent entry and the 38010
  // inside it do not reach it.
  auto update = [&](QnCmdUI& ui) {
    updated.push_back(ui.id());
    if (ui.id() == 38000) ui.SetText("&Open file...\tCtrl+O");
    if (ui.id() == 38001) ui.Enable(true);
    if (ui.id() == 38002) ui.SetCheck(1);
  };
  auto qm = file->toQMenu(nullptr, update);
  EXPECT_TRUE(updated.empty());  // nothing before it shows
  EXPECT_FALSE(actionFor(qm.get(), 38001)->isEnabled());
  // Emitting the signal by hand runs the updates without opening a popup.
  emit qm->aboutToShow();
  EXPECT_EQ((std::vector<uint32_t>{38000, 38001, 38002}), updated);
  EXPECT_EQ("&Open file...\tCtrl+O", actionFor(qm.get(), 38000)->text());
  EXPECT_TRUE(actionFor(qm.get(), 38001)->isEnabled());
  EXPECT_TRUE(actionFor(qm.get(), 38002)->isChecked());
  EXPECT_TRUE(actionFor(qm.get(), 38002)->font().bold());  // the default entry
  EXPECT_FALSE(actionFor(qm.get(), 38000)->font().bold());
  // Radio entries.
  auto radio = [](QnCmdUI& ui) { ui.SetRadio(ui.id() == 38000); };
  auto qm2 = file->toQMenu(nullptr, radio);
  emit qm2->aboutToShow();
  EXPECT_TRUE(actionFor(qm2.get(), 38000)->isChecked());
  EXPECT_NE(nullptr, actionFor(qm2.get(), 38000)->actionGroup());
}

TEST(Menus, TrackingReturnsTheChosenIdAndGreyedEntriesCannotBeChosen) {
  guiApp();
  QWidget owner;
  owner.resize(200, 200);
  owner.show();
  auto menu = testMenu();
  QnMenu* file = menu->GetSubMenu(0);

  // Has to come before TrackPopupMenu, which does not return until the menu closes.
  pressInPopup({{38000, Qt::Key_Return}});
  EXPECT_EQ(38000u, file->TrackPopupMenu(owner.mapToGlobal(QPoint(10, 10)), &owner));

  // Return on the greyed entry does nothing; Escape then closes with 0.
  pressInPopup({{38001, Qt::Key_Return}, {0, Qt::Key_Escape}});
  EXPECT_EQ(0u, file->TrackPopupMenu(owner.mapToGlobal(QPoint(10, 10)), &owner));

  // Mnemonics choose too.
  pressInPopup({{0, Qt::Key_X}});
  EXPECT_EQ(38002u, file->TrackPopupMenu(owner.mapToGlobal(QPoint(10, 10)), &owner));

  // An update that greys an entry at show time keeps it from being chosen.
  pressInPopup({{38000, Qt::Key_Return}, {0, Qt::Key_Escape}});
  EXPECT_EQ(0u, file->TrackPopupMenu(owner.mapToGlobal(QPoint(10, 10)), &owner,
                                     [](QnCmdUI& ui) { ui.Enable(ui.id() != 38000); }));
}

TEST(Menus, OwnerDrawHookPaintsItsEntries) {
  guiApp();
  QnMenu m;
  m.AppendMenu(MF_OWNERDRAW, 5, "Drawn");
  m.AppendMenu(0, 6, "Plain");
  m.SetItemData(5, MF_BYCOMMAND, 77);
  int painted = 0;
  uintptr_t seen = 0;
  auto qm = m.toQMenu(nullptr, {}, [&](QPainter& p, const QRect& r, const QnMenuItem& it, bool) {
    ++painted;
    seen = it.data;
    p.fillRect(r, Qt::red);
  });
  qm->popup(QPoint(0, 0));
  // Gives the popup up to a second to paint by itself; grab then renders it once more, so the hook
  // also runs if no paint event came in time.
  pumpUntil([&] { return painted > 0; }, 1000);
  qm->grab();
  EXPECT_GT(painted, 0);
  EXPECT_EQ(77u, seen);
  qm->close();
}

// An owner-drawn entry is a widget laid out over the menu's border: the border still runs unbroken
// down both sides, beside the drawn entries as beside the plain ones.
TEST(Menus, OwnerDrawnEntriesLeaveTheMenusBorderWhole) {
  guiApp();
  QnMenu m;
  m.AppendMenu(0, 4, "Plain above");
  m.AppendMenu(MF_OWNERDRAW, 5, "Drawn");
  m.AppendMenu(0, 6, "Plain below");
  auto qm = m.toQMenu(nullptr, {}, [&](QPainter& p, const QRect& r, const QnMenuItem&, bool) { p.fillRect(r, Qt::red); },
                      [](const QnMenuItem&) { return QSize(120, 20); });
  qm->popup(QPoint(0, 0));
  pumpUntil([&] { return qm->isVisible(); }, 1000);
  const QImage shot = qm->grab().toImage();
  QAction* drawn = qm->actions().at(1);
  const QRect row = qm->actionGeometry(drawn);
  ASSERT_FALSE(row.isEmpty());
  const int plainY = qm->actionGeometry(qm->actions().at(0)).center().y(), drawnY = row.center().y();
  // The first and last image columns hold the border. If the drawn entry's widget covered it, they
  // would be red at drawnY and differ from the plain row.
  for (int x : {0, shot.width() - 1}) {
    EXPECT_EQ(QColor(shot.pixel(x, drawnY)), QColor(shot.pixel(x, plainY))) << "border column " << x;
    EXPECT_NE(QColor(shot.pixel(x, drawnY)), QColor(Qt::red)) << "border column " << x;
  }
  // The entry itself is drawn inside the border.
  EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, drawnY)), QColor(Qt::red));
  qm->close();
}
