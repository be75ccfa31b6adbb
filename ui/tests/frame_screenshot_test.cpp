// A main frame as the viewer builds it from these controls: owner-drawn menus with toolbar images,
// two customisable toolbars from a layout file (one showing its texts), a dialog bar and a floating
// box. The screenshot is kept for a person to look at.
#include "CCustomToolBar.h"
#include "CQnUIFloatingDialogBox.h"
#include "CQnUIdialogBarEx.h"
#include "CQnUInewMenu.h"
#include "QnUItoolbarConfigFile.h"
#include "UiTestRes.h"

#include "QnFrame.h"
#include "QnShell.h"
#include "QnUIconfig.h"

#include <QMenuBar>
#include <QWidgetAction>

using namespace uitest;

TEST(FrameScreenshot, MenusToolbarsDialogBarAndFloatingBox) {
  loadResources();
  qnzvtest::TempDir dir;
  // layout.Load() below takes no path, so the folders it depends on have to be set before it runs.
  // Both variables point into the temporary directory, which keeps a user's own settings out of
  // the test.
  setenv("XDG_CONFIG_HOME", (dir.path() / "xdg").c_str(), 1);
  setenv("TAVELIN_ZV_ROOT_FOLDER", (dir.path() / "root").c_str(), 1);
  std::filesystem::create_directories(dir.path() / "root/etc");
  qnzvtest::writeFile(dir.path() / "root/etc/toolbars.xml", R"(<toolbars>
  <toolbar name="Standard"><button id="ID_OPEN"/><separator/><button id="ID_CLOSE"/><button id="ID_EXIT"/></toolbar>
  <toolbar name="Tools"><button id="ID_ZOOM"/><button id="ID_PAN"/><separator/><button id="ID_LUT"/><button id="ID_TILE"/></toolbar>
  <order><toolbar name="DOCKBAR_TOP"/><toolbar name="Standard"/><toolbar name="Tools"/></order>
</toolbars>)");
  // Translates the XML's button names into command numbers. It reaches Create without a length, so
  // the null entry has to stay last.
  const QnUIcommandName table[] = {{"ID_OPEN", ID_OPEN}, {"ID_CLOSE", ID_CLOSE}, {"ID_EXIT", ID_EXIT},
                                   {"ID_ZOOM", ID_ZOOM}, {"ID_PAN", ID_PAN},     {"ID_LUT", ID_LUT},
                                   {"ID_TILE", ID_TILE}, {nullptr, 0}};

  auto* frame = new QnMDIFrame;
  ASSERT_TRUE(frame->LoadFrame(400, "Viewer"));
  frame->setGeometry(40, 40, 760, 480);
  for (uint32_t id : {ID_OPEN, ID_EXIT, ID_ZOOM, ID_PAN, ID_LUT, ID_TILE}) frame->onCommand(id, [] {});

  // The frame draws its menus through this object's hooks, so the object must outlive the frame;
  // the explicit delete at the end of the test runs before this local is destroyed.
  CQnUInewMenu menu;
  menu.Attach(frame->GetMenu());
  menu.SetOwnerDrawTopLevel(0);
  ASSERT_TRUE(menu.ConvertToOwnerDraw());
  ASSERT_TRUE(menu.AddToolBarImages(204));
  ASSERT_TRUE(menu.AddToolBarImages(205));
  frame->SetMenuDrawHooks(menu.drawHook(), menu.measureHook());

  QnUItoolbarConfigFile layout;
  ASSERT_TRUE(layout.Load());
  std::map<std::string, CCustomToolBar*> bars;
  const std::pair<const char*, uint32_t> made[] = {{"Standard", 204}, {"Tools", 205}};
  uint32_t id = 0xE800;
  for (auto [name, res] : made) {
    auto* bar = new CCustomToolBar;
    bar->SetLayoutVersion(2);
    // The name picks the bar's entry in the layout file, and as the key in bars it lets
    // DockToolbars match the file's order list.
    ASSERT_TRUE(bar->Create(frame, id++, res, "Software\\TAVELIN\\QnZV\\Bars", name, layout.FindToolbar(name), table));
    bar->setWindowTitle(name);
    bars[name] = bar;
  }
  // The order list names Standard and Tools after DOCKBAR_TOP with nothing between them, so they
  // share one row at the top; the area and break checks further down depend on this.
  layout.DockToolbars(frame, bars);
  bars["Tools"]->SetDropDownButton(ID_LUT);
  bars["Tools"]->ShowButtonText();

  class Contrast : public CQnUIdialogBarEx {
   public:
    Contrast() : CQnUIdialogBarEx(700) {}
  };
  auto* dbar = new Contrast;
  ASSERT_TRUE(dbar->Create(frame, CBRS_ALIGN_RIGHT, 0xE810));

  frame->show();
  CQnUIFloatingDialogBox box(701);
  ASSERT_TRUE(box.Create(701, frame, 520, 330));
  box.SetTitle("Measure");
  box.ShowWindow(SW_SHOWNOACTIVATE);

  // Open the File menu of the menu bar.
  QApplication::processEvents();
  QMenu* file = frame->menuBar()->actions().at(0)->menu();
  ASSERT_TRUE(file);
  // popup() returns at once, where exec() would block, so the menu is still open when the screen
  // is captured.
  file->popup(frame->mapToGlobal(frame->menuBar()->actionGeometry(frame->menuBar()->actions().at(0)).bottomLeft()));
  ASSERT_TRUE(pumpUntil([&] { return file->isVisible(); }));
  QApplication::processEvents();

  // The popup's entries are owner-drawn at their measured sizes.
  auto* open = qobject_cast<QWidgetAction*>(file->actions().at(0));
  ASSERT_TRUE(open);
  EXPECT_EQ(open->defaultWidget()->minimumSize(), menu.MeasureItem(*frame->GetMenu()->FindItem(ID_OPEN, MF_BYCOMMAND)));
  const QImage entry = open->defaultWidget()->grab().toImage();
  // The 16x15 image starts 3 pixels in and is centred vertically, so the probe hits its middle:
  // with a height of 21, x = 11 and y = 3 + 7 = 10.
  EXPECT_EQ(QColor(entry.pixel(3 + 8, (entry.height() - 15 + 1) / 2 + 7)).rgb(), stripColor(0).rgb());
  EXPECT_EQ(frame->toolBarArea(bars["Tools"]), Qt::TopToolBarArea);
  EXPECT_FALSE(frame->toolBarBreak(bars["Tools"]));
  EXPECT_TRUE(bars["Tools"]->textsShown());

  // The floating box and the open menu are windows of their own, so a grab of the frame would miss
  // them; the capture takes the screen over the united rectangles of frame and box.
  const QnRect all = QnRect::fromQRect(frame->frameGeometry().united(box.GetFrame()->frameGeometry()));
  const QImage shot = QnCaptureScreenRect(all);
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QString::fromStdString(screenshotPath("frame_with_controls.png").string())));
  file->close();
  delete frame;
}
