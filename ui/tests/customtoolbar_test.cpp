/*
 * Checks the customisable toolbar from its layout file to its saved state. The layout file yields
 * a description per bar, Create turns that into buttons with the help of a command table and a
 * toolbar resource, and a stored arrangement of the same layout version then takes precedence. The
 * bar writes its state back when it is destroyed and when a customisation ends. The fixture gives
 * each test its own folder for the layout file and the registry hive, and a frame to hold the
 * bars. The remaining tests cover the menu helpers and the clearing and copying of stored bar
 * state.
 */
#include "CCustomToolBar.h"
#include "CQnUIcustomizeToolbarDlg.h"
#include "QnUItoolbarConfigFile.h"
#include "QnUItoolbarFunctions.h"
#include "UiTestRes.h"

#include "QnFrame.h"
#include "QnUIconfig.h"
#include "QnUser.h"

#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>

using namespace uitest;
using Desc = QnUItoolbarConfigFile::ToolbarDesc_t;
using QnUIconfig::Factory;
using QnUIconfig::RegistryRef;

namespace {
// Translates the names in a layout to command ids; the null name ends the table. ID_EXIT is listed
// although the toolbar resource has no button for it, which lets a test tell a known name without
// a button from an unknown name.
const QnUIcommandName kCommands[] = {{"ID_OPEN", ID_OPEN}, {"ID_CLOSE", ID_CLOSE}, {"ID_EXIT", ID_EXIT},
                                     {"ID_ZOOM", ID_ZOOM}, {"ID_PAN", ID_PAN},     {"ID_LUT", ID_LUT},
                                     {"ID_TILE", ID_TILE}, {nullptr, 0}};
const char* kKey = "Software\\TAVELIN\\QnZV\\Toolbars";

// Binary mode keeps the bytes as they are, so two readings can be compared exactly.
std::string readAll(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Records the notifications the bar receives.
class RecordingBar : public CCustomToolBar {
 public:
  // Requests for button information are left out of the record, so codes holds just the steps of a
  // customisation. The base class still gets each notification, because its answers steer the
  // dialog.
  intptr_t OnToolbarNotify(int code, int index, Button* out) override {
    if (code != TBN_GETBUTTONINFO) codes.push_back(code);
    return CCustomToolBar::OnToolbarNotify(code, index, out);
  }
  std::vector<int> codes;
};
}  // namespace

class Toolbars : public ::testing::Test {
 protected:
  void SetUp() override {
    loadResources();
    // Both variables lead into the temporary folder: the hive is written below xdg and the layout
    // is looked up below root. They have to be set before a test loads a layout or opens the
    // registry.
    setenv("XDG_CONFIG_HOME", (dir_.path() / "xdg").c_str(), 1);
    setenv("TAVELIN_ZV_ROOT_FOLDER", (dir_.path() / "root").c_str(), 1);
    std::filesystem::create_directories(dir_.path() / "root/config");
    std::filesystem::create_directories(dir_.path() / "root/etc");
    // The factory is one object for the whole process, so a setting left by an earlier test is put
    // back here.
    Factory::Instance().SetWriteSuppressed(false);
    Factory::Instance().SetType(Factory::RegistryStore);
    frame = new QnMDIFrame;
    ASSERT_TRUE(frame->LoadFrame(400, "Frame"));
    frame->resize(700, 400);
    frame->show();
  }
  void TearDown() override {
    // The frame goes first, while the write setting of the test still holds; only then is writing
    // allowed again for the next test.
    delete frame;
    Factory::Instance().SetWriteSuppressed(false);
  }
  std::filesystem::path userHive() const { return dir_.path() / "xdg/TAVELIN/HKEY_CURRENT_USER.reg"; }
  void writeLayout(const std::string& text) { qnzvtest::writeFile(dir_.path() / "root/config/toolbars.xml", text); }
  // Builds a description without a layout file. By default the bar is visible, may be customised
  // and keeps its state.
  Desc desc(std::vector<std::string> buttons, bool visible = true, int customizable = 1, int state = 1) {
    Desc d;
    d.buttons = std::move(buttons);
    if (visible) d.style |= WS_VISIBLE;
    d.customizable = customizable;
    d.stateKept = state;
    return d;
  }
  // Creates a bar on the frame. Tests with several living bars pass different ids, while value
  // names the bar's entries under kKey: "Main" for the arrangement, "Main-txt" for the texts and
  // "Main-ver" for the version.
  template <class Bar = CCustomToolBar>
  Bar* make(const Desc& d, uint32_t id = 0xE800, uint32_t res = 205, const char* value = "Main", uint8_t version = 2) {
    auto* b = new Bar;
    // Has to come before Create, which compares this version with the stored one when it restores
    // the arrangement.
    b->SetLayoutVersion(version);
    EXPECT_TRUE(b->Create(frame, id, res, kKey, value, &d, kCommands));
    return b;
  }
  qnzvtest::TempDir dir_;
  QnMDIFrame* frame = nullptr;
};

// The layout mixes valid entries with ones the parser has to pass over: a button outside a
// toolbar, an unknown element, a toolbar without a name and a nameless entry in the order.
TEST_F(Toolbars, LayoutFileParsesBooleansButtonsAndOrder) {
  writeLayout(R"(<toolbars>
  <button id="ID_OPEN"/>
  <toolbar name="A" visible="off"><button id="ID_ZOOM"/><separator/><button id="ID_NOPE"/><other/></toolbar>
  <toolbar name="B" visible="ON" customizable="0" state="false"><button id="ID_PAN"/></toolbar>
  <toolbar name="C" visible="1" customizable="TRUE"/>
  <toolbar name="D" visible="yes" state="On"/>
  <toolbar name="E"/>
  <toolbar visible="1"><button id="ID_LUT"/></toolbar>
  <toolbar name="B" visible="0"><button id="ID_TILE"/></toolbar>
  <order><toolbar name="DOCKBAR_TOP"/><toolbar name="A"/><toolbar/><toolbar name="B"/></order>
</toolbars>)");
  QnUItoolbarConfigFile f;
  ASSERT_TRUE(f.Load());
  // The second B takes the place of the first, so the name appears once and keeps its position.
  EXPECT_EQ(f.ToolbarNames(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  // The parser does not look names up, so ID_NOPE stays in the list until Create. The later B has
  // none of the first one's attributes, so customizable and state are back at 1. D is hidden
  // because "yes" is not a true value, while E, without the attribute, is visible.
  struct Case {
    const char* name;
    bool visible;
    int customizable, state;
    std::vector<std::string> buttons;
  } cases[] = {{"A", false, 1, 1, {"ID_ZOOM", QnUItoolbarConfigFile::kSeparator, "ID_NOPE"}},
               {"B", false, 1, 1, {"ID_TILE"}},  // the later B replaces the first
               {"C", true, 1, 1, {}},
               {"D", false, 1, 1, {}},
               {"E", true, 1, 1, {}}};
  for (const Case& c : cases) {
    Desc* d = f.FindToolbar(c.name);
    ASSERT_TRUE(d) << c.name;
    EXPECT_EQ(d->visible(), c.visible) << c.name;
    EXPECT_EQ(d->customizable, c.customizable) << c.name;
    EXPECT_EQ(d->stateKept, c.state) << c.name;
    EXPECT_EQ(d->buttons, c.buttons) << c.name;
    // The remaining style bits are the same for these bars; the attributes change only the visible
    // bit.
    EXPECT_EQ(d->style & ~WS_VISIBLE, WS_CHILD | 0x21u);
  }
  EXPECT_EQ(f.DockOrder(), (std::vector<std::string>{"DOCKBAR_TOP", "A", "B"}));
  EXPECT_EQ(f.FindToolbar("missing"), nullptr);

  // Only "on", "1" and "true" count as true, in upper or lower case; other texts, "01" and the
  // empty one included, are false. A null pointer stands for a missing attribute and gives 1,
  // which is why bars are visible unless the layout says otherwise.
  struct B {
    const char* text;
    int value;
  } bools[] = {{"off", 0}, {"ON", 1}, {"1", 1}, {"yes", 0}, {"true", 1}, {"TRUE", 1}, {"01", 0}, {"", 0}};
  for (const B& b : bools) EXPECT_EQ(QnUItoolbarConfigFile::ParseBool(b.text), b.value) << b.text;
  EXPECT_EQ(QnUItoolbarConfigFile::ParseBool(nullptr), 1);
}

// A parse error makes Load return false, but toolbars that were closed before the error remain
// usable. A is complete here, and the unclosed element inside B stops the reading.
TEST_F(Toolbars, MalformedOrMissingLayoutFailsAndKeepsWhatWasRead) {
  QnUItoolbarConfigFile f;
  EXPECT_FALSE(f.Load());  // no file yet
  writeLayout("<toolbars><toolbar name=\"A\"><button id=\"ID_OPEN\"/></toolbar><toolbar name=\"B\"><oops></toolbars>");
  EXPECT_FALSE(f.Load());
  ASSERT_TRUE(f.FindToolbar("A"));
  EXPECT_EQ(f.FindToolbar("A")->buttons, std::vector<std::string>{"ID_OPEN"});
  // The etc folder is searched when the config folder has none.
  std::filesystem::remove(dir_.path() / "root/config/toolbars.xml");
  qnzvtest::writeFile(dir_.path() / "root/etc/toolbars.xml", "<toolbars><toolbar name=\"Z\"/></toolbars>");
  EXPECT_TRUE(f.Load());
  // Only Z is left, so a new Load starts from an empty list and does not add to what the last one
  // read.
  EXPECT_EQ(f.ToolbarNames(), std::vector<std::string>{"Z"});
}

// Carries the visible attribute from the file to the bar on screen, then checks which of the
// listed buttons arrive.
TEST_F(Toolbars, CreateAppliesTheDescription) {
  struct Case {
    const char* visible;
    bool shown;
  } cases[] = {{"off", false}, {"ON", true}, {"1", true}, {"yes", false}};
  int n = 0;
  for (const Case& c : cases) {
    writeLayout(std::string("<toolbars><toolbar name=\"T\" visible=\"") + c.visible +
                "\"><button id=\"ID_LUT\"/><button id=\"ID_UNKNOWN\"/><separator/><button id=\"ID_ZOOM\"/>"
                "<button id=\"ID_LUT\"/><button id=\"ID_EXIT\"/></toolbar></toolbars>");
    QnUItoolbarConfigFile f;
    ASSERT_TRUE(f.Load());
    // Each round takes a new id because the bars of the earlier rounds are still on the frame.
    CCustomToolBar* bar = make(*f.FindToolbar("T"), 0xE800 + uint32_t(n++));
    EXPECT_EQ(bar->IsVisible(), c.shown) << c.visible;
    // Unknown names and buttons the resource lacks are skipped; a name listed twice gives two buttons.
    EXPECT_EQ(bar->buttons(), (std::vector<uint32_t>{ID_LUT, 0, ID_ZOOM, ID_LUT})) << c.visible;
    EXPECT_EQ(bar->buttonSize(), QSize(23, 21));
    EXPECT_TRUE(bar->GetBarStyle() & CBRS_GRIPPER);
    // The table holds the records of the toolbar resource in resource order, whatever the bar
    // shows; a separator has id 0.
    ASSERT_EQ(bar->buttonTable().size(), 6u);
    EXPECT_EQ(bar->buttonTable()[0].text, "Zoom");
    EXPECT_EQ(bar->buttonTable()[2].id, 0u);
  }
  CCustomToolBar bad;
  Desc d = desc({});
  // Create refuses a missing description, a missing command table and a toolbar resource that does
  // not exist.
  EXPECT_FALSE(bad.Create(frame, 0xE900, 205, kKey, "X", nullptr, kCommands));
  EXPECT_FALSE(bad.Create(frame, 0xE900, 205, kKey, "X", &d, nullptr));
  CCustomToolBar noResource;
  EXPECT_FALSE(noResource.Create(frame, 0xE901, 9999, kKey, "X", &d, kCommands));
}

// A DOCKBAR entry in the order chooses the side for the bars named after it. NOWHERE is no known
// side or bar, and D behind it stays at the top where it was created.
TEST_F(Toolbars, DockOrderPlacesBarsBesideAndOnNewSides) {
  writeLayout(R"(<toolbars><toolbar name="A"/><toolbar name="B"/><toolbar name="C"/><toolbar name="D"/>
<order><toolbar name="DOCKBAR_LEFT"/><toolbar name="A"/><toolbar name="B"/><toolbar name="DOCKBAR_BOTTOM"/>
<toolbar name="C"/><toolbar name="NOWHERE"/><toolbar name="D"/></order></toolbars>)");
  QnUItoolbarConfigFile f;
  ASSERT_TRUE(f.Load());
  std::map<std::string, CCustomToolBar*> bars;
  uint32_t id = 0xE800;
  for (const std::string& n : f.ToolbarNames()) {
    Desc d = desc({"ID_ZOOM", "ID_PAN"});
    bars[n] = make(d, id++, 205, n.c_str());
  }
  // Called once all the bars exist, since the order refers to them by name through the map.
  f.DockToolbars(frame, bars);
  EXPECT_EQ(frame->toolBarArea(bars["A"]), Qt::LeftToolBarArea);
  EXPECT_EQ(frame->toolBarArea(bars["B"]), Qt::LeftToolBarArea);
  EXPECT_FALSE(frame->toolBarBreak(bars["B"]));  // beside A, in A's row
  EXPECT_EQ(frame->toolBarArea(bars["C"]), Qt::BottomToolBarArea);
  EXPECT_EQ(frame->toolBarArea(bars["D"]), Qt::TopToolBarArea);  // after an unknown name: not moved
  // Lets the frame lay the bars out; orientation and geometry are not settled before that.
  QApplication::processEvents();
  EXPECT_EQ(bars["A"]->orientation(), Qt::Vertical);
  EXPECT_EQ(bars["A"]->geometry().top() < bars["B"]->geometry().top() ||
                bars["A"]->geometry().left() == bars["B"]->geometry().left(),
            true);
}

// Runs through three generations of the same value name: one that saves, one of the same version
// that restores, and one of a newer version. A fourth bar does not keep its state.
TEST_F(Toolbars, StateRestoresTextsAndArrangementOfTheSameVersionOnly) {
  Desc d = desc({"ID_ZOOM", "ID_PAN", "ID_LUT"});
  {
    CCustomToolBar* bar = make(d);
    // Differs from the description in order and content, so a restored bar cannot be mistaken for
    // a freshly described one.
    bar->SetButtons({ID_LUT, 0, ID_ZOOM});
    bar->ShowButtonText();
    EXPECT_TRUE(bar->sizeWithText().height() > bar->buttonSize().height());
    delete bar;  // destruction saves the state
  }
  RegistryRef reg(Factory::Instance().GetRegistry());
  // Both start at 9, a value that is not stored, so a read that changes nothing would show.
  uint32_t txt = 9, ver = 9;
  EXPECT_TRUE(reg->ReadDword(kKey, "Main-txt", txt));
  EXPECT_TRUE(reg->ReadDword(kKey, "Main-ver", ver));
  EXPECT_EQ(txt, 1u);
  EXPECT_EQ(ver, 2u);

  // The version matches, so the stored arrangement wins over the description and the separator
  // comes back as 0.
  CCustomToolBar* same = make(d);
  EXPECT_EQ(same->buttons(), (std::vector<uint32_t>{ID_LUT, 0, ID_ZOOM}));
  EXPECT_TRUE(same->textsShown());
  EXPECT_EQ(same->actionAt(0)->text(), "LUT");
  delete same;

  // Version 3 does not accept an arrangement saved by version 2 and starts from the description.
  // The text setting does not depend on the version and is still restored.
  CCustomToolBar* newer = make(d, 0xE801, 205, "Main", 3);
  EXPECT_EQ(newer->buttons(), (std::vector<uint32_t>{ID_ZOOM, ID_PAN, ID_LUT}));
  EXPECT_TRUE(newer->textsShown());
  newer->HideButtonText();
  // Without texts there is no size for a button with text, which (-1, -1) expresses.
  EXPECT_EQ(newer->sizeWithText(), QSize(-1, -1));
  EXPECT_EQ(newer->actionAt(0)->text(), "");
  delete newer;  // saves version 3 without texts

  // Not kept: nothing is restored or saved.
  Desc notKept = desc({"ID_PAN"}, true, 1, 0);
  // Name and version match the stored state, so only the state flag of 0 keeps it from being
  // restored.
  CCustomToolBar* plain = make(notKept, 0xE802, 205, "Main", 3);
  EXPECT_EQ(plain->buttons(), std::vector<uint32_t>{ID_PAN});
  plain->ShowButtonText();
  delete plain;
  EXPECT_TRUE(reg->ReadDword(kKey, "Main-txt", txt));
  // The value is still 0 from the bar before, although this one was destroyed with its texts
  // shown.
  EXPECT_EQ(txt, 0u);
}

// While writing is suppressed, a direct save, the end of a customisation and the destruction of
// the bar must all leave the file byte for byte as it was.
TEST_F(Toolbars, SuppressedWritesLeaveTheHiveUntouched) {
  Desc d = desc({"ID_ZOOM", "ID_PAN"});
  CCustomToolBar* bar = make(d);
  // A first save with writing allowed creates the hive, so there is something to compare with.
  bar->SaveState();
  ASSERT_TRUE(std::filesystem::exists(userHive()));
  const std::string before = readAll(userHive());
  Factory::Instance().SetWriteSuppressed(true);
  bar->SetButtons({ID_PAN});
  bar->ShowButtonText();
  bar->SaveState();
  bar->OnToolbarNotify(TBN_ENDADJUST);
  delete bar;
  EXPECT_EQ(readAll(userHive()), before);
}

// Follows the context menu through its life: how it is put together, what its entries do on a
// docked and on a floating bar, and that a fixed bar has none.
TEST_F(Toolbars, ContextMenuEntriesAndCommands) {
  Desc d = desc({"ID_ZOOM", "ID_PAN"});
  CCustomToolBar* bar = make(d);
  // The source: the "View" popup (index 1) of the frame's menu, from position 1 to 2.
  CCustomToolBar::SetContextMenuSource(frame, 1, 1, 2, uint32_t(frame->GetMenu()->GetMenuItemCount()));
  // Registered before the menu is built, because building it runs the update handlers that set the
  // state of the frame's commands.
  frame->onUpdate(ID_PAN, [](QnCmdUI* ui) { ui->Enable(false); });
  int luts = 0;
  frame->onCommand(ID_LUT, [&] { ++luts; });
  std::unique_ptr<QnMenu> m = bar->BuildContextMenu();
  ASSERT_TRUE(m);
  std::vector<uint32_t> ids;
  for (int i = 0; i < m->GetMenuItemCount(); ++i) ids.push_back(m->GetMenuItemID(i));
  // The bar's own entries come first, then those taken from the frame's menu; the zeros are
  // separators.
  EXPECT_EQ(ids, (std::vector<uint32_t>{ID_TB_FLOAT, 0, ID_TB_CUSTOMIZE, 0, ID_TB_TEXTS, 0, ID_PAN, ID_LUT}));
  EXPECT_EQ(m->GetMenuString(ID_TB_TEXTS, MF_BYCOMMAND), QnResString(10005));
  EXPECT_FALSE(m->GetMenuState(ID_TB_TEXTS, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(m->GetMenuState(ID_PAN, MF_BYCOMMAND) & MF_GRAYED);   // its update disabled it
  EXPECT_FALSE(m->GetMenuState(ID_LUT, MF_BYCOMMAND) & MF_GRAYED);  // handled by the frame

  bar->OnContextCommand(ID_TB_TEXTS);
  EXPECT_TRUE(bar->textsShown());
  EXPECT_TRUE(bar->BuildContextMenu()->GetMenuState(ID_TB_TEXTS, MF_BYCOMMAND) & MF_CHECKED);
  bar->OnContextCommand(ID_TB_TEXTS);
  EXPECT_FALSE(bar->textsShown());

  // Another choice goes to the main window as a command.
  bar->OnContextCommand(ID_LUT);
  // The command reaches the frame through the event loop, so the count rises only after some
  // pumping.
  EXPECT_TRUE(pumpUntil([&] { return luts == 1; }));

  // Float, then the frame's restore entry docks the bar again; a floating bar has no float entry.
  bar->OnContextCommand(ID_TB_FLOAT);
  ASSERT_TRUE(bar->IsFloating());
  ids.clear();
  m = bar->BuildContextMenu();
  for (int i = 0; i < m->GetMenuItemCount(); ++i) ids.push_back(m->GetMenuItemID(i));
  // Customising is now the first entry, as the float entry is dropped while the bar floats.
  EXPECT_EQ(ids.front(), ID_TB_CUSTOMIZE);
  QnMiniDockFrame* mini = bar->floatingFrame();
  // The floating frame puts its restore entry in front of the bar's own menu and sends each choice
  // to whichever of the two it belongs to.
  std::unique_ptr<QnMenu> combined = mini->contextMenu();
  EXPECT_EQ(combined->GetMenuItemID(0), SC_RESTORE);
  EXPECT_EQ(combined->GetMenuString(SC_RESTORE, MF_BYCOMMAND), QnResString(10004));
  EXPECT_NE(combined->GetMenuState(ID_TB_CUSTOMIZE, MF_BYCOMMAND), QN_MENU_NOT_FOUND);
  mini->dispatchContextChoice(ID_TB_TEXTS);  // a toolbar command from the frame's menu
  EXPECT_TRUE(bar->textsShown());
  // The low four bits of a system command are reserved for the system and have to be masked out
  // before comparing. With 3 in them the choice must still count as a restore.
  mini->dispatchContextChoice(SC_RESTORE | 0x3);
  EXPECT_FALSE(bar->IsFloating());
  EXPECT_NE(frame->toolBarArea(bar), Qt::NoToolBarArea);

  // A bar that is not customisable has no menu and refuses insertions and deletions.
  Desc fixed = desc({"ID_ZOOM"}, true, 0);
  CCustomToolBar* locked = make(fixed, 0xE805, 205, "Locked");
  EXPECT_EQ(locked->BuildContextMenu(), nullptr);
  // Zero refuses a query and one allows it, as the customisable bar shows below.
  EXPECT_EQ(locked->OnToolbarNotify(TBN_QUERYINSERT, 0), 0);
  EXPECT_EQ(locked->OnToolbarNotify(TBN_QUERYDELETE, 0), 0);
  EXPECT_EQ(bar->OnToolbarNotify(TBN_QUERYINSERT, 0), 1);
  QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(2, 2), locked->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(locked, &ev);
  // The event is accepted although no menu appears. If it were ignored, Qt would pass it on to the
  // frame, which could open a menu of its own.
  EXPECT_TRUE(ev.isAccepted());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(Toolbars, RightClickShowsTheMenuAndRunsTheChoice) {
  Desc d = desc({"ID_ZOOM", "ID_PAN"});
  CCustomToolBar* bar = make(d);
  QApplication::processEvents();
  // Queued first, because the popup keeps sendEvent from returning until a choice is made. Arrow
  // keys skip the separators, so three steps reach the third real entry.
  QTimer::singleShot(50, [] {
    if (QWidget* w = QApplication::activePopupWidget()) {
      // Down to the text entry (float, customise, texts), then Enter.
      QTest::keyClick(w, Qt::Key_Down);
      QTest::keyClick(w, Qt::Key_Down);
      QTest::keyClick(w, Qt::Key_Down);
      QTest::keyClick(w, Qt::Key_Return);
    }
  });
  QContextMenuEvent ev(QContextMenuEvent::Keyboard, QPoint(0, 0), bar->mapToGlobal(QPoint(0, 0)));
  QApplication::sendEvent(bar, &ev);
  EXPECT_TRUE(bar->textsShown());
}

// Works the dialog by its buttons and reads the bar after each click, which shows that changes
// take effect at once and do not wait for the dialog to close.
TEST_F(Toolbars, CustomizeDialogEditsTheBarAndNotifies) {
  Desc d = desc({"ID_ZOOM", "ID_PAN"});
  auto* bar = make<RecordingBar>(d);
  bar->SetDropDownButton(ID_LUT);  // not on the bar: only the record is marked
  bar->SetDropDownButton(ID_ZOOM);
  std::vector<uint32_t> afterAdd, afterUp, afterRemove;
  // Customize is modal, so the clicks are made from a timer inside its loop and the arrangements
  // are handed out through the captured vectors.
  QTimer::singleShot(50, [&] {
    auto* dlg = dynamic_cast<CQnUIcustomizeToolbarDlg*>(QApplication::activeModalWidget());
    if (!dlg) return;
    auto* av = dlg->item<QListWidget>(CQnUIcustomizeToolbarDlg::IDC_AVAILABLE);
    auto* cur = dlg->item<QListWidget>(CQnUIcustomizeToolbarDlg::IDC_CURRENT);
    auto click = [&](int id) { QTest::mouseClick(dlg->item<QPushButton>(id), Qt::LeftButton); };
    // Available: the separator, then the resource's buttons the bar lacks (LUT, Tiles, Open).
    std::vector<uint32_t> avIds;
    // Each list entry carries its command id as user data. The separator has id 0 and is offered
    // in addition to the buttons that are not on the bar.
    for (int i = 0; i < av->count(); ++i) avIds.push_back(av->item(i)->data(Qt::UserRole).toUInt());
    EXPECT_EQ(avIds, (std::vector<uint32_t>{0, ID_LUT, ID_TILE, ID_OPEN}));
    // Every button shows its whole caption.
    for (int id : {int(CQnUIcustomizeToolbarDlg::IDC_ADD), int(CQnUIcustomizeToolbarDlg::IDC_REMOVE),
                   int(CQnUIcustomizeToolbarDlg::IDC_UP), int(CQnUIcustomizeToolbarDlg::IDC_DOWN),
                   int(CQnUIcustomizeToolbarDlg::IDC_RESET), int(IDOK)}) {
      auto* b = dlg->item<QPushButton>(id);
      ASSERT_NE(b, nullptr) << id;
      // The ampersand marks the access key and takes no room of its own; 6 pixels are kept free
      // for the button's edge.
      const QString caption = QString(b->text()).remove('&');
      EXPECT_LE(b->fontMetrics().horizontalAdvance(caption) + 6, b->width()) << caption.toStdString();
    }
    // Row 1 is LUT among the available buttons and Pan on the bar. Adding inserts in front of the
    // selected button and leaves the new one selected, so the Up click moves LUT.
    av->setCurrentRow(1);
    cur->setCurrentRow(1);
    click(CQnUIcustomizeToolbarDlg::IDC_ADD);  // LUT before Pan
    afterAdd = bar->buttons();
    click(CQnUIcustomizeToolbarDlg::IDC_UP);  // LUT first
    afterUp = bar->buttons();
    cur->setCurrentRow(2);
    click(CQnUIcustomizeToolbarDlg::IDC_REMOVE);  // Pan goes
    afterRemove = bar->buttons();
    click(IDOK);
  });
  bar->Customize();
  EXPECT_EQ(afterAdd, (std::vector<uint32_t>{ID_ZOOM, ID_LUT, ID_PAN}));
  EXPECT_EQ(afterUp, (std::vector<uint32_t>{ID_LUT, ID_ZOOM, ID_PAN}));
  EXPECT_EQ(afterRemove, (std::vector<uint32_t>{ID_LUT, ID_ZOOM}));
  // Adding and removing each ask for permission before the change, while moving only reports the
  // change. One begin and one end enclose the whole customisation.
  EXPECT_EQ(bar->codes, (std::vector<int>{TBN_BEGINADJUST, TBN_QUERYINSERT, TBN_TOOLBARCHANGE, TBN_TOOLBARCHANGE,
                                          TBN_QUERYDELETE, TBN_TOOLBARCHANGE, TBN_ENDADJUST}));
  // Added back by the customisation, the buttons keep their arrows.
  EXPECT_TRUE(bar->GetButtonStyle(bar->CommandToIndex(ID_LUT)) & TBBS_DROPDOWN);
  EXPECT_TRUE(bar->GetButtonStyle(bar->CommandToIndex(ID_ZOOM)) & TBBS_DROPDOWN);
  // The end of the customisation saved the arrangement.
  std::vector<uint8_t> blob;
  RegistryRef reg(Factory::Instance().GetRegistry());
  EXPECT_TRUE(reg->ReadBinary(kKey, "Main", blob));
  // The saved arrangement is a header of 12 bytes followed by 4 bytes for each button: 12 + 2 x 4
  // = 20.
  EXPECT_EQ(blob.size(), 12u + 2 * 4);

  // Reset goes back to the arrangement saved last.
  bar->codes.clear();
  // The second session removes LUT, resets and leaves by Escape. The arrangement saved by the
  // first session has to come back, and not the Zoom and Pan of the description.
  QTimer::singleShot(50, [&] {
    auto* dlg = dynamic_cast<CQnUIcustomizeToolbarDlg*>(QApplication::activeModalWidget());
    if (!dlg) return;
    auto click = [&](int id) { QTest::mouseClick(dlg->item<QPushButton>(id), Qt::LeftButton); };
    dlg->item<QListWidget>(CQnUIcustomizeToolbarDlg::IDC_CURRENT)->setCurrentRow(0);
    click(CQnUIcustomizeToolbarDlg::IDC_REMOVE);
    click(CQnUIcustomizeToolbarDlg::IDC_RESET);
    QTest::keyClick(dlg, Qt::Key_Escape);
  });
  bar->Customize();
  EXPECT_EQ(bar->buttons(), (std::vector<uint32_t>{ID_LUT, ID_ZOOM}));
  // Reset sends its own notification and no separate change. Closing with Escape still ends the
  // customisation properly.
  EXPECT_EQ(bar->codes, (std::vector<int>{TBN_BEGINADJUST, TBN_QUERYDELETE, TBN_TOOLBARCHANGE, TBN_RESET,
                                          TBN_ENDADJUST}));
}

TEST_F(Toolbars, DropDownArrowCallsItsHandler) {
  Desc d = desc({"ID_ZOOM", "ID_PAN"});
  CCustomToolBar* bar = make(d);
  // The result is the button's index on the bar, here 1 for Pan, or -1 for a command the bar does
  // not show.
  EXPECT_EQ(bar->SetDropDownButton(ID_PAN), 1);
  EXPECT_EQ(bar->SetDropDownButton(ID_TILE), -1);
  uint32_t dropped = 0;
  QRect at;
  bar->onDropDown([&](uint32_t id, const QRect& r) {
    dropped = id;
    at = r;
  });
  // The buttons get their sizes from the layout, and the click on the arrow below is worked out
  // from the width.
  QApplication::processEvents();
  QToolButton* b = bar->buttonAt(1);
  ASSERT_TRUE(b);
  // The arrow is the right part of a menu button.
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() - 3, b->height() / 2));
  EXPECT_TRUE(pumpUntil([&] { return dropped == ID_PAN; }));
  // The handler gets the button's rectangle in screen coordinates, ready for placing a menu beside
  // it.
  EXPECT_EQ(at.topLeft(), bar->mapToGlobal(bar->GetItemRect(1).topLeft()));
  EXPECT_EQ(bar->GetButtonRect(1), bar->GetItemRect(1).size());
}

TEST(ToolbarFunctions, FindMenuItemSearchesFromTheEnd) {
  loadResources();
  std::unique_ptr<QnMenu> m = QnMenu::load(400);
  ASSERT_TRUE(m);
  // Gives ID_OPEN a second place, at position 4 of the "View" popup. The search starts with the
  // last popup and must find this one before the entry under "File".
  m->GetSubMenu(1)->AppendMenu(0, ID_OPEN, "again");
  struct Case {
    uint32_t id;
    bool found;
    QnMenu* menu;
    int pos;
  } cases[] = {{ID_OPEN, true, m->GetSubMenu(1), 4},
               {ID_FIRST, true, m->GetSubMenu(0)->GetSubMenu(3), 0},
               {ID_EXIT, true, m->GetSubMenu(0), 5},
               {12345, false, nullptr, -1}};
  for (const Case& c : cases) {
    // The outputs start with values that no search returns, so the failing case proves they are
    // overwritten with null and -1.
    QnMenu* found = reinterpret_cast<QnMenu*>(1);
    int pos = 99;
    EXPECT_EQ(QnUIfindMenuItem(m.get(), c.id, &found, &pos), c.found) << c.id;
    EXPECT_EQ(found, c.menu) << c.id;
    EXPECT_EQ(pos, c.pos) << c.id;
  }
  QnMenu* found = reinterpret_cast<QnMenu*>(1);
  int pos = 5;
  EXPECT_FALSE(QnUIfindMenuItem(nullptr, ID_OPEN, &found, &pos));
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(pos, -1);
}

// Without merging, the source's popups are appended as copies, after a separator if the
// destination has entries. With merging, a popup whose title matches gets the source's entries
// added to its own.
TEST(ToolbarFunctions, MergeMenuCopiesOrMergesPopups) {
  loadResources();
  std::unique_ptr<QnMenu> src = QnMenu::load(400);
  QnMenu dst;
  QnUImergeMenu(&dst, src.get(), false);
  ASSERT_EQ(dst.GetMenuItemCount(), 2);  // no separator in front of an empty destination
  EXPECT_NE(dst.GetSubMenu(0), src->GetSubMenu(0));
  EXPECT_EQ(dst.GetSubMenu(0)->GetMenuItemCount(), 6);
  QnUImergeMenu(&dst, src.get(), false);
  EXPECT_EQ(dst.GetMenuItemCount(), 5);  // a separator, then two new popups
  // Position 2 holds the separator, behind the two popups of the first call.
  EXPECT_EQ(dst.GetMenuItemID(2), 0u);

  QnMenu into;
  auto view = std::make_unique<QnMenu>();
  view->AppendMenu(0, 1, "mine");
  into.AppendMenu(MF_POPUP, 0, "Vie&w", std::move(view));
  QnUImergeMenu(&into, src.get(), true);
  ASSERT_EQ(into.GetMenuItemCount(), 2);  // "&File" is new, "&View" merged into "Vie&w"
  // Its own entry plus the four of the source make 5. They follow directly without a separator, so
  // Zoom is at position 1.
  EXPECT_EQ(into.GetSubMenu(0)->GetMenuItemCount(), 5);
  EXPECT_EQ(into.GetSubMenu(0)->GetMenuItemID(1), ID_ZOOM);
}

// Bars are numbered without gaps, and deletion counts up from 0 until a key is missing. With 0, 1
// and 3 stored it ends at 2 and leaves 3 alone; the summary key is deleted separately.
TEST_F(Toolbars, DeletingBarStateStopsAtTheFirstGapAndDeletesTheSummary) {
  RegistryRef reg(Factory::Instance().GetRegistry());
  const std::string key = "Software\\TAVELIN\\QnZV\\Bars";
  for (int n : {0, 1, 3}) reg->WriteDword(QnUItoolbarStateBarKey(key, n), "Visible", 1);
  reg->WriteDword(QnUItoolbarStateSummaryKey(key), "Bars", 4);
  QnUIdeleteToolbarState(key, reg.get());
  EXPECT_FALSE(reg->KeyExists(QnUItoolbarStateBarKey(key, 0)));
  EXPECT_FALSE(reg->KeyExists(QnUItoolbarStateBarKey(key, 1)));
  EXPECT_TRUE(reg->KeyExists(QnUItoolbarStateBarKey(key, 3)));
  EXPECT_FALSE(reg->KeyExists(QnUItoolbarStateSummaryKey(key)));
  EXPECT_EQ(QnUItoolbarStateBarKey("K", 7), "K\\tbs-Bar7");
}

// Two stores in files of their own stand for the source and the destination, so the configured
// registry is not touched. Only the configured store type decides whether the copy takes place.
TEST_F(Toolbars, CopyingBarStateOnlyForAnotherStoreAndReplacesTheOldKeys) {
  using QnUIconfig::CreateRegStoreRegistry;
  RegistryRef src(CreateRegStoreRegistry("HKEY_CURRENT_USER", (dir_.path() / "src.reg").string(), false));
  RegistryRef dst(CreateRegStoreRegistry("HKEY_CURRENT_USER", (dir_.path() / "dst.reg").string(), false));
  const std::string key = "Software\\TAVELIN\\QnZV\\Bars";
  for (int n : {0, 1}) src->WriteDword(QnUItoolbarStateBarKey(key, n), "BarID", uint32_t(0xE800 + n));
  src->WriteDword(QnUItoolbarStateBarKey(key, 3), "BarID", 1);  // after a gap: not copied
  src->WriteDword(QnUItoolbarStateSummaryKey(key), "Bars", 2);
  // The destination starts with one bar more than will be copied, so leftovers would be noticed.
  for (int n : {0, 1, 2}) dst->WriteDword(QnUItoolbarStateBarKey(key, n), "Old", 1);

  QnUIcopyToolbarState(key, dst.get(), src.get());  // the registry store is configured: nothing happens
  EXPECT_FALSE(dst->KeyExists(QnUItoolbarStateSummaryKey(key)));

  // Another store type enables the copy. The type is set back straight afterwards, as the factory
  // is shared by the process.
  Factory::Instance().SetType(Factory::XmlDefaults);
  QnUIcopyToolbarState(key, dst.get(), src.get());
  Factory::Instance().SetType(Factory::RegistryStore);
  uint32_t v = 0;
  EXPECT_TRUE(dst->ReadDword(QnUItoolbarStateBarKey(key, 1), "BarID", v));
  EXPECT_EQ(v, 0xE801u);
  // Old keys are deleted before the copy and not merged with it: the old value of bar 0 is gone,
  // and so is bar 2, which the source does not have.
  EXPECT_FALSE(dst->ValueExists(QnUItoolbarStateBarKey(key, 0), "Old"));
  EXPECT_FALSE(dst->KeyExists(QnUItoolbarStateBarKey(key, 2)));
  EXPECT_FALSE(dst->KeyExists(QnUItoolbarStateBarKey(key, 3)));
  EXPECT_TRUE(dst->ReadDword(QnUItoolbarStateSummaryKey(key), "Bars", v));
  EXPECT_EQ(v, 2u);
}
