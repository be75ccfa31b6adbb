// The popup menu base: ids of the title entries, greying and checks from the owner's update handlers,
// and what a choice sends to the owner; the synchronisation recorders.
#include <QWidget>

#include "CZVpopupMenu.h"
#include "FrameTestApp.h"
#include "QnCmdTarget.h"

namespace {

using Item = CQnUInewMenu::MenuItem;
using List = CQnUInewMenu::ListMenuItem;

// Stands in for the window that owns a menu. It records each command sent to it, in order, and its
// update handlers grey 38120 and check 38137. 38100 has a command handler but no update handler,
// so its entry shows what the menu does when nobody answers the update.
class Owner : public QnCmdTarget {
 public:
  Owner() {
    for (uint32_t id : {38100u, 38120u, 38137u}) onCommand(id, [this, id] { commands.push_back(id); });
    onUpdate(38120, [](QnCmdUI* ui) { ui->Enable(false); });
    onUpdate(38137, [](QnCmdUI* ui) {
      ui->Enable(true);
      ui->SetCheck(1);
    });
  }
  std::vector<uint32_t> commands;
};

Item* command(uint32_t id, const char* text, bool check = false) {
  auto* i = new Item();
  if (check) i->SetCheckCommand(id, 0);
  else i->SetCommandText(id, QString::fromLatin1(text));
  // SetCheckCommand is given no text, so the label is assigned here for both kinds of entry.
  i->text = QString::fromLatin1(text);
  return i;
}
Item* title(const char* text) {
  auto* i = new Item();
  i->SetTitle(QString::fromLatin1(text));
  return i;
}

// A tree: title, 38100, popup(title, 38137 check, 38120), title; the highest command is 38137.
List* tree(std::vector<Item*>& titles) {
  auto* root = new List();
  auto* sub = new List();
  Item* t1 = title("first");
  Item* t2 = title("inner");
  Item* t3 = title("last");
  root->Add(t1);
  root->Add(command(38100, "apply"));
  sub->Add(t2);
  sub->Add(command(38137, "checked", true));
  sub->Add(command(38120, "greyed"));
  auto* pop = new Item();
  pop->SetPopup("popup", sub);
  root->Add(pop);
  root->Add(title("last-but-one"));
  root->Add(t3);
  // Depth-first order, which the id checks rely on: the popup's inner title comes second, before
  // the two titles that follow the popup. Index 3 of the root is "last-but-one", after "first",
  // 38100 and the popup.
  titles = {t1, t2, root->GetAt(3), t3};
  return root;
}

TEST(PopupMenu, TitleIdsStartAboveTheHighestCommandAndStatesComeFromTheHandlers) {
  frametest::app();
  Owner owner;
  QWidget parent;
  std::vector<Item*> titles;
  std::unique_ptr<List> items(tree(titles));
  CZVpopupMenu menu(&owner, &parent);
  ASSERT_TRUE(menu.Load(items.get()));
  EXPECT_EQ(38137u, menu.highestCommand());
  // List order, sub-menus included.
  for (size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(titles[i], menu.FindItem(38138 + uint32_t(i))) << i;
  // The four titles take 38138 to 38141, so 38142 is the first id left over.
  EXPECT_EQ(nullptr, menu.FindItem(38142));
  EXPECT_EQ(38142u, menu.nextFreeId());

  QnMenu* m = menu.GetMenu();
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(0u, m->GetMenuState(38100, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED));
  EXPECT_EQ(uint32_t(MF_GRAYED), m->GetMenuState(38120, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(uint32_t(MF_CHECKED), m->GetMenuState(38137, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_EQ(0u, m->GetMenuState(38137, MF_BYCOMMAND) & MF_GRAYED);

  // A title chosen sends nothing; a command chosen is sent once; both ids are answered.
  std::vector<uint32_t> answers = {38139, 38100, 0};
  // Each Track call consumes one answer, so the three answers allow exactly three calls. 38139 is
  // 38138 + 1, the title "inner".
  size_t next = 0;
  CZVpopupMenu::SetTrackHook([&](QnMenu*, QPoint) { return answers[next++]; });
  EXPECT_EQ(38139u, menu.Track(nullptr, 10, 10));
  EXPECT_TRUE(owner.commands.empty());
  EXPECT_EQ(38100u, menu.Track(nullptr, 10, 10));
  EXPECT_EQ(std::vector<uint32_t>{38100}, owner.commands);
  EXPECT_EQ(0u, menu.Track(nullptr, 10, 10));
  EXPECT_EQ(1u, owner.commands.size());
  // The hook is shared by all menus and captures this test's locals by reference, so it must be
  // cleared before they go out of scope.
  CZVpopupMenu::SetTrackHook({});
}

TEST(PopupMenu, LoadFailsWithoutOwnerOrWithAnEmptyPopup) {
  frametest::app();
  Owner owner;
  std::vector<Item*> titles;
  std::unique_ptr<List> items(tree(titles));
  CZVpopupMenu orphan(nullptr, nullptr);
  // The list is the valid tree of the first test, so only the null owner can make this load fail.
  EXPECT_FALSE(orphan.Load(items.get()));

  List empty;
  CZVpopupMenu menu(&owner, nullptr);
  EXPECT_FALSE(menu.Load(&empty));
  EXPECT_EQ(0u, menu.Track(nullptr, 0, 0));

  auto* withEmpty = new List();
  withEmpty->Add(command(38100, "a"));
  // The empty list is now nested beside a valid command: one popup without entries fails the whole
  // load.
  auto* pop = new Item();
  pop->SetPopup("empty", new List());
  withEmpty->Add(pop);
  std::unique_ptr<List> holder(withEmpty);
  EXPECT_FALSE(menu.Load(withEmpty));
}

TEST(PopupMenu, RecordersKeepTheLastWordAndTheMosaicValues) {
  struct Case {
    bool enable, radio;
    int32_t expected;
  };
  // Both calls write the same field and the later one wins: Enable(true) then SetRadio(false)
  // leaves 0, the reverse leaves 1.
  for (const Case c : {Case{true, false, 0}, Case{false, true, 1}, Case{true, true, 1}}) {
    CZVCmdUI ui(38054);
    ui.Enable(c.enable);
    ui.SetRadio(c.radio);
    EXPECT_EQ(c.expected, ui.enabled);
  }
  CZVmosaicCmdUI a;
  EXPECT_EQ((std::array<int32_t, 6>{0, -1, -1, -1, -1, -1}), a.values);
  EXPECT_EQ(0, a.enabled);
  a.values[0] = 9;
  // SetValues fills slots 1 to 5 only, so the 9 stored in slot 0 must survive.
  a.SetValues(1, 2, 3, 4, 5);
  EXPECT_EQ((std::array<int32_t, 6>{9, 1, 2, 3, 4, 5}), a.values);
  CZVmosaicCmdUI b;
  b.CopyFrom(a);
  EXPECT_EQ(a.values, b.values);
  b.Enable(true);
  EXPECT_EQ(1, b.enabled);
  EXPECT_TRUE(b.enableChanged());
}

}  // namespace
