// The application layer: templates, child frames, command routing and command-UI updates, the menu bar
// with its window menu, the status bar, accelerators and the input handlers of a view.
#include "AppFixture.h"
#include "QnShell.h"

#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QTest>
#include <QWheelEvent>

using namespace apptest;

namespace {

TEST_F(AppTest, TwoTemplatesOpenTwoChildFramesAndRouteCommands) {
  // An empty path makes a new, untitled document, which gets a numbered title such as Series1.
  QnDocument* series = app->FindTemplate(131)->OpenDocumentFile({});
  ASSERT_NE(series, nullptr);
  QnDocument* report = app->FindTemplate(132)->OpenDocumentFile({});
  ASSERT_NE(report, nullptr);
  settle();
  ASSERT_EQ(frame->children().size(), 2u);
  EXPECT_EQ(series->GetTitle(), "Series1");
  EXPECT_EQ(report->GetTitle(), "Report1");
  EXPECT_NE(dynamic_cast<SeriesView*>(series->firstView()), nullptr);
  EXPECT_NE(dynamic_cast<ReportView*>(report->firstView()), nullptr);

  // The report is active: its view has no handler, so the frame takes the command.
  EXPECT_EQ(frame->GetActiveDocument(), report);
  // Routing asks the active view first and falls back to the frame. The same id therefore logs
  // "frame mark" here and "view mark" after the other frame is activated.
  EXPECT_TRUE(frame->SendCommand(ID_MARK));
  // The series view handles it once its frame is active.
  frame->MDIActivate(series->firstView()->GetParentFrame());
  EXPECT_EQ(frame->GetActiveView(), series->firstView());
  EXPECT_TRUE(frame->SendCommand(ID_MARK));
  EXPECT_EQ(log(), (std::vector<std::string>{"frame mark", "view mark"}));
  // Nobody handles 38052.
  EXPECT_FALSE(frame->SendCommand(ID_NOHANDLER));
  // A command posted to the frame arrives later, through the same routing.
  log().clear();
  EXPECT_TRUE(frame->PostMessage(WM_COMMAND, ID_FRAMECMD, 0));
  // Still empty because posting only queues the command; it runs when pumpUntil processes events.
  EXPECT_TRUE(log().empty());
  ASSERT_TRUE(pumpUntil([] { return !log().empty(); }));
  EXPECT_EQ(log(), (std::vector<std::string>{"frame cmd"}));
}

TEST_F(AppTest, MenuUpdateDisablesCommandsWithoutHandlerAndChecksFromTheView) {
  app->FindTemplate(131)->OpenDocumentFile({});
  settle();
  QMenu* file = topMenu("&File");
  QMenu* view = topMenu("&View");
  ASSERT_TRUE(file && view);
  // Emitting the signal runs the update that opening the menu would trigger, without a popup that
  // waits for input.
  emit file->aboutToShow();
  ASSERT_NE(actionFor(file, ID_NOHANDLER), nullptr);
  EXPECT_FALSE(actionFor(file, ID_NOHANDLER)->isEnabled());
  EXPECT_TRUE(actionFor(file, ID_FILE_NEW)->isEnabled());  // the application handles it
  auto* v = dynamic_cast<SeriesView*>(frame->GetActiveView());
  ASSERT_NE(v, nullptr);
  v->marked = true;
  emit view->aboutToShow();
  ASSERT_NE(actionFor(view, ID_MARK), nullptr);
  EXPECT_TRUE(actionFor(view, ID_MARK)->isChecked());
  v->marked = false;
  // The check mark is refreshed when the menu is about to show, so changing marked alone would not
  // alter it.
  emit view->aboutToShow();
  EXPECT_FALSE(actionFor(view, ID_MARK)->isChecked());
  // A disabled command does not run when it is sent.
  EXPECT_FALSE(frame->SendCommand(ID_NOHANDLER));
}

TEST_F(AppTest, ToolbarButtonFollowsTheActiveViewOnIdle) {
  auto* bar = new QnToolBar;
  ASSERT_TRUE(bar->Create(frame, 59401));
  ASSERT_TRUE(bar->LoadToolBar(510));
  QnDocument* a = app->FindTemplate(131)->OpenDocumentFile({});
  QnDocument* b = app->FindTemplate(131)->OpenDocumentFile({});
  settle();
  auto* va = dynamic_cast<SeriesView*>(a->firstView());
  auto* vb = dynamic_cast<SeriesView*>(b->firstView());
  va->marked = true;
  // Positions in the bar depend on its resource, so the buttons are looked up by command id.
  QAction* mark = bar->actionAt(bar->CommandToIndex(ID_MARK));
  QAction* none = bar->actionAt(bar->CommandToIndex(ID_NOHANDLER));
  QAction* frameCmd = bar->actionAt(bar->CommandToIndex(ID_FRAMECMD));
  // Opening and activating leaves two views of the same class, one marked and one not, so the
  // button's state shows which view was asked.
  frame->MDIActivate(vb->GetParentFrame());
  // Runs the idle update at once; otherwise it would come at some later turn of the event loop.
  app->RunIdleNow();
  EXPECT_FALSE(mark->isChecked());
  EXPECT_FALSE(none->isEnabled());
  EXPECT_TRUE(frameCmd->isEnabled());
  frame->MDIActivate(va->GetParentFrame());
  app->RunIdleNow();
  EXPECT_TRUE(mark->isChecked());
  // A click on the button runs the command through the routing: the active view toggles.
  mark->trigger();
  // marked was true, so the single toggle through the routing clears it. A view reached twice
  // would end up marked again.
  EXPECT_FALSE(va->marked);
  app->RunIdleNow();
  EXPECT_FALSE(mark->isChecked());
  // The idle update also runs by itself after input.
  va->marked = true;
  // Taken before the click, so that the wait below sees a run caused by that input and not an
  // earlier one.
  const int runs = app->idleRuns();
  QTest::mouseClick(va, Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return app->idleRuns() > runs; }));
  // marked was set directly, without a command, so the check mark can only come from the idle
  // update.
  EXPECT_TRUE(mark->isChecked());
}

TEST_F(AppTest, StatusBarPanesTakeWidthsAndUpdateTexts) {
  QnStatusBar* sb = frame->GetStatusBar();
  ASSERT_EQ(sb->GetCount(), 5);
  uint32_t id, style;
  int width;
  // The id, style and width are output arguments filled by the call.
  sb->GetPaneInfo(1, id, style, width);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(sb->CommandToIndex(ID_MEMPANE), 2);
  frame->SetMessageText("Ready");
  EXPECT_EQ(sb->GetPaneText(0), "Ready");
  // The pane's text is produced by the idle update from the frame's memK: 1234 gives "MEM 1234K".
  // Changing memK shows after the next update.
  app->RunIdleNow();
  EXPECT_EQ(sb->GetPaneText(2), "MEM 1234K");
  frame->memK = 99;
  app->RunIdleNow();
  EXPECT_EQ(sb->GetPaneText(2), "MEM 99K");
  EXPECT_FALSE(sb->paneLabel(3)->isEnabled());  // the lock states cannot be read: blank
}

TEST_F(AppTest, WindowMenuListsChildrenAndMaximisedChildAddsAnEntry) {
  QnDocument* a = app->FindTemplate(131)->OpenDocumentFile({});
  app->FindTemplate(132)->OpenDocumentFile({});
  settle();
  QnMenu* menu = frame->GetMenu();
  // Kept as the baseline: a maximised child adds one top-level entry, and restoring it must bring
  // the count back to this number.
  const int normal = menu->GetMenuItemCount();
  EXPECT_EQ(normal, 3);
  QnMenu* win = menu->GetSubMenu(2);
  ASSERT_NE(win, nullptr);
  // Cascade, Tile, a separator and the two windows.
  ASSERT_EQ(win->GetMenuItemCount(), 5);
  // Entries are numbered from 1 with the digit as mnemonic, while their command ids count up from
  // QN_FIRST_MDICHILD.
  EXPECT_EQ(win->GetMenuString(QN_FIRST_MDICHILD, MF_BYCOMMAND), "&1 Series1");
  EXPECT_EQ(win->GetMenuString(QN_FIRST_MDICHILD + 1, MF_BYCOMMAND), "&2 Report1");
  // Choosing an entry activates that window.
  EXPECT_TRUE(frame->SendCommand(QN_FIRST_MDICHILD));
  EXPECT_EQ(frame->GetActiveDocument(), a);
  frame->MDIMaximize(frame->MDIGetActive());
  bool maximized = false;
  frame->MDIGetActive(&maximized);
  EXPECT_TRUE(maximized);
  EXPECT_EQ(menu->GetMenuItemCount(), normal + 1);
  // The added entry sits at position 0, so menu positions read before the child was maximised no
  // longer hold while it stays so.
  EXPECT_NE(menu->GetSubMenu(0)->FindItem(SC_RESTORE, MF_BYCOMMAND), nullptr);
  EXPECT_TRUE(frame->SendCommand(SC_RESTORE));
  frame->MDIGetActive(&maximized);
  EXPECT_FALSE(maximized);
  EXPECT_EQ(menu->GetMenuItemCount(), normal);
  // Next and previous walk the children; closing one removes its entry.
  frame->MDINext();
  // With two children, one step leads to the other window and one step back returns to a.
  EXPECT_NE(frame->GetActiveDocument(), a);
  frame->MDIPrev();
  EXPECT_EQ(frame->GetActiveDocument(), a);
  a->firstView()->GetParentFrame()->close();
  settle();
  EXPECT_EQ(frame->children().size(), 1u);
  // Five entries less the closed window: Cascade, Tile, the separator and one window remain.
  EXPECT_EQ(frame->GetMenu()->GetSubMenu(2)->GetMenuItemCount(), 4);
}

class VetoDoc : public QnDocument {
 public:
  // Returning false refuses the close. The count tells whether the document was asked at all,
  // which the tests need apart from the answer.
  bool SaveModified() override {
    ++asked;
    return !IsModified();
  }
  int asked = 0;
};

TEST_F(AppTest, DocumentsCloseWithTheirLastFrameUnlessTheyRefuse) {
  auto t = QnDocTemplate::make<VetoDoc, QnMDIChildFrame, SeriesView>(133);
  // The move below hands the template to the application and empties t, so the plain pointer is
  // taken first.
  QnDocTemplate* tp = t.get();
  app->AddDocTemplate(std::move(t));
  auto* doc = dynamic_cast<VetoDoc*>(tp->OpenDocumentFile({}));
  ASSERT_NE(doc, nullptr);
  // A second window on the same document: closing it does not ask.
  ASSERT_TRUE(frame->SendCommand(ID_WINDOW_NEW));
  settle();
  ASSERT_EQ(doc->views().size(), 2u);
  EXPECT_EQ(doc->views()[0]->GetParentFrame()->windowTitle(), "Untitled1:1");
  doc->SetModifiedFlag(true);
  // The document is modified, yet asked stays 0: another view still shows it, so nothing would be
  // lost by this close.
  doc->views()[1]->GetParentFrame()->close();
  settle();
  ASSERT_EQ(doc->views().size(), 1u);
  EXPECT_EQ(doc->asked, 0);
  // The last frame asks, and a modified document stays.
  doc->views()[0]->GetParentFrame()->close();
  settle();
  // An ASSERT, because doc is read on the next line and would be a dangling pointer had the
  // document been deleted.
  ASSERT_EQ(tp->documents().size(), 1u);
  EXPECT_EQ(doc->asked, 1);
  doc->SetModifiedFlag(false);
  doc->views()[0]->GetParentFrame()->close();
  settle();
  EXPECT_TRUE(tp->documents().empty());  // deleted with its last view
}

TEST_F(AppTest, OpenDocumentFilePicksTheTemplateByExtensionAndReusesOpenOnes) {
  qnzvtest::TempDir dir;
  // Neither file is written to disk; the choice of template rests on the extension in the path.
  const QString ser = QString::fromStdString((dir.path() / "a.ser").string());
  const QString rep = QString::fromStdString((dir.path() / "b.rep").string());
  QnDocument* d1 = app->OpenDocumentFile(rep);
  ASSERT_NE(d1, nullptr);
  EXPECT_NE(dynamic_cast<ReportDoc*>(d1), nullptr);
  EXPECT_EQ(d1->GetTitle(), "b.rep");
  QnDocument* d2 = app->OpenDocumentFile(ser);
  EXPECT_NE(dynamic_cast<SeriesDoc*>(d2), nullptr);
  EXPECT_EQ(app->OpenDocumentFile(rep), d1);  // already open: activated, not opened again
  EXPECT_EQ(frame->GetActiveDocument(), d1);
  settle();
  // Three calls opened two documents, so there are two frames.
  EXPECT_EQ(frame->children().size(), 2u);
  // Each filter is a pair of display name and pattern separated by bars, and the list ends with a
  // double bar.
  EXPECT_EQ(app->templateFilter(), "Series files (*.ser)|*.ser|Report files (*.rep)|*.rep|All Files (*.*)|*.*||");
}

class ActivationView : public QnView {
 public:
  // Writes "on" or "off", this view's id, then the ids of the activated and the deactivated view,
  // with 0 for null. The casts hold because the test opens no other class of view.
  void OnActivateView(bool activate, QnView* activated, QnView* deactivated) override {
    events().push_back((activate ? "on " : "off ") + std::to_string(id) + " " +
                       std::to_string(activated ? static_cast<ActivationView*>(activated)->id : 0) + " " +
                       std::to_string(deactivated ? static_cast<ActivationView*>(deactivated)->id : 0));
  }
  // Shared by all instances, as the views are created by the template and the test has no place to
  // pass a log in. The test clears it before the first view exists.
  static std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
  }
  static int& counter() {
    static int c = 0;
    return c;
  }
  // Counting starts at 1 after a reset, which leaves 0 free to mean no view.
  int id = ++counter();
};

TEST_F(AppTest, ViewsHearWhenTheirFrameGainsOrLosesTheActivation) {
  app->AddDocTemplate(QnDocTemplate::make<SeriesDoc, QnMDIChildFrame, ActivationView>(134));
  ActivationView::events().clear();
  ActivationView::counter() = 0;
  QnDocument* a = app->FindTemplate(134)->OpenDocumentFile({});
  QnDocument* b = app->FindTemplate(134)->OpenDocumentFile({});
  frame->MDIActivate(a->firstView()->GetParentFrame());
  // Opening the first view gives "on 1 1 0", with nothing deactivated. Opening the second tells
  // view 1 "off 1 2 1" before view 2 hears "on 2 2 1", and activating the first again mirrors
  // that. The view that loses the activation is told first.
  EXPECT_EQ(ActivationView::events(), (std::vector<std::string>{"on 1 1 0", "off 1 2 1", "on 2 2 1", "off 2 1 2", "on 1 1 2"}));
  (void)b;
}

TEST_F(AppTest, StandardFileOpenCommandUsesTheTemplateFilter) {
  qnzvtest::TempDir dir;
  const QString rep = QString::fromStdString((dir / "c.rep").string());
  QString offered;
  // The hook takes the place of the file dialog: it records what was offered, makes a choice and
  // reports OK, so nothing waits for a user.
  QnSetFileDialogHook([&](QnFileDialog& d) {
    EXPECT_TRUE(d.isOpen());
    offered = d.filters().empty() ? QString() : d.filters()[1].name;
    d.setChoice({rep}, 2);
    return IDOK;
  });
  EXPECT_TRUE(frame->SendCommand(ID_FILE_OPEN));
  // Removed before the first ASSERT, because the hook refers to local variables and must not
  // outlive them.
  QnSetFileDialogHook(nullptr);
  EXPECT_EQ(offered, "Report files (*.rep)");
  ASSERT_NE(frame->GetActiveDocument(), nullptr);
  EXPECT_NE(dynamic_cast<ReportDoc*>(frame->GetActiveDocument()), nullptr);
  EXPECT_EQ(frame->GetActiveDocument()->GetPathName(), rep);
}

TEST_F(AppTest, ShowCommandsApplyToWindows) {
  QWidget w;
  // The result is the earlier visibility: false here, since the window was hidden, and true for
  // the SW_HIDE call that follows.
  EXPECT_FALSE(QnShowWindow(&w, SW_SHOWNOACTIVATE));
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.testAttribute(Qt::WA_ShowWithoutActivating));  // only for that show
  EXPECT_TRUE(QnShowWindow(&w, SW_HIDE));
  EXPECT_FALSE(w.isVisible());
  QnShowWindow(&w, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(w.isMaximized());
  QnShowWindow(&w, SW_RESTORE);
  EXPECT_FALSE(w.isMaximized());
}

TEST_F(AppTest, CommandLineArguments) {
  struct Case {
    QStringList args;
    QnCommandLineInfo::Shell shell;
    QString file, printer;
  };
  const std::vector<Case> cases = {
      {{}, QnCommandLineInfo::FileNew, {}, {}},
      {{"/data/x.ser"}, QnCommandLineInfo::FileOpen, "/data/x.ser", {}},
      {{"-p", "x.ser"}, QnCommandLineInfo::FilePrint, "x.ser", {}},
      {{"/pt", "x.ser", "lp0", "drv", "port"}, QnCommandLineInfo::FilePrintTo, "x.ser", "lp0"},
      {{"-dde"}, QnCommandLineInfo::FileDDE, {}, {}},
  };
  // Each case gets a fresh info, so fields left by one command line cannot satisfy the next. Both
  // - and / introduce a switch, yet "/data/x.ser" has to be taken as a file.
  for (const Case& c : cases) {
    QnCommandLineInfo info;
    app->ParseCommandLine(info, c.args);
    EXPECT_EQ(info.shellCommand, c.shell) << c.args.join(' ').toStdString();
    EXPECT_EQ(info.fileName, c.file);
    EXPECT_EQ(info.printerName, c.printer);
  }
  QnCommandLineInfo nologo;
  app->ParseCommandLine(nologo, {"/nologo"});
  EXPECT_FALSE(nologo.showSplash);
}

TEST_F(AppTest, AcceleratorsRunEnabledCommandsThroughTheRouting) {
  QnDocument* d = app->FindTemplate(131)->OpenDocumentFile({});
  settle();
  QnView* v = d->firstView();
  // Accelerators depend on the focus and the active window, so both are set before the keys are
  // sent.
  v->setFocus();
  frame->activateWindow();
  QTest::keyClick(v, Qt::Key_K, Qt::ControlModifier);
  QTest::keyClick(v, Qt::Key_F7);
  // Ctrl+K runs a command that the view handles and F7 one that the frame handles, so both ends of
  // the routing are covered.
  EXPECT_EQ(log(), (std::vector<std::string>{"view mark", "frame cmd"}));
}

// A view that records what its handlers receive.
class InputView : public QnView {
 public:
  void OnLButtonDown(uint32_t f, QnPoint p) override { rec("LD", f, p.x, p.y); }
  void OnLButtonUp(uint32_t f, QnPoint p) override { rec("LU", f, p.x, p.y); }
  void OnLButtonDblClk(uint32_t f, QnPoint p) override { rec("LDBL", f, p.x, p.y); }
  void OnRButtonDown(uint32_t f, QnPoint p) override { rec("RD", f, p.x, p.y); }
  void OnMButtonDown(uint32_t f, QnPoint p) override { rec("MD", f, p.x, p.y); }
  void OnXButtonDown(uint32_t f, uint32_t b, QnPoint p) override { rec("XD" + std::to_string(b), f, p.x, p.y); }
  // Returns true to report the wheel as handled; the position is left out of the record.
  bool OnMouseWheel(uint32_t f, int16_t z, QnPoint) override {
    rec("W", f, z, 0);
    return true;
  }
  void OnKeyDown(uint32_t vk, uint32_t, uint32_t f) override { rec("KD", f, int(vk), 0); }
  // Keeps just the repeat bit, so the expected strings do not depend on other flags. OnKeyDown
  // records its flags unmasked.
  void OnKeyUp(uint32_t vk, uint32_t, uint32_t f) override { rec("KU", f & QN_KF_REPEAT, int(vk), 0); }
  void OnSysKeyDown(uint32_t vk, uint32_t, uint32_t f) override { rec("SKD", f & QN_KF_ALTDOWN, int(vk), 0); }
  void OnChar(uint32_t ch, uint32_t, uint32_t) override { rec("CH", 0, int(ch), 0); }
  void OnSize(uint32_t, int cx, int cy) override { rec("SZ", 0, cx, cy); }
  // Builds entries of the form "name flags a,b": a left press at 10,20 without modifiers becomes
  // "LD", the value of MK_LBUTTON, and "10,20".
  void rec(const std::string& what, uint32_t f, int a, int b) {
    events.push_back(what + " " + std::to_string(f) + " " + std::to_string(a) + "," + std::to_string(b));
  }
  std::vector<std::string> events;
};

// The delta goes in as the angle delta, where 120 is one notch of an ordinary wheel; the pixel
// delta stays empty.
void wheel(QWidget* w, int delta, Qt::KeyboardModifiers mods = {}) {
  QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w, &e);
}

// b is the button that caused the event and held the buttons down after it, as Qt defines them. A
// press therefore lists b in held as well, and a release does not.
void mouse(QWidget* w, QEvent::Type t, Qt::MouseButton b, Qt::MouseButtons held, Qt::KeyboardModifiers m, QPoint p) {
  QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), b, held, m);
  QCoreApplication::sendEvent(w, &e);
}

// Uses no application fixture, so it has to create the application object itself before the first
// widget.
TEST(ViewInput, MouseButtonsKeysAndWheelReachTheHandlers) {
  guiApp();
  InputView v;
  v.resize(100, 80);
  v.show();
  // Showing the view already produced size events, which would upset the exact comparison below.
  v.events.clear();
  mouse(&v, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier, {10, 20});
  mouse(&v, QEvent::MouseButtonRelease, Qt::LeftButton, {}, Qt::ShiftModifier, {10, 20});
  mouse(&v, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier, {3, 4});
  mouse(&v, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {}, {1, 2});
  mouse(&v, QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton | Qt::RightButton, {}, {1, 2});
  mouse(&v, QEvent::MouseButtonPress, Qt::BackButton, Qt::BackButton, {}, {1, 2});
  // The release carries MK_SHIFT alone, since no button is held any more. The middle press carries
  // the right button too, because that one was held at the time.
  const std::vector<std::string> expected = {
      "LD " + std::to_string(MK_LBUTTON | MK_SHIFT) + " 10,20", "LU " + std::to_string(MK_SHIFT) + " 10,20",
      "LDBL " + std::to_string(MK_LBUTTON | MK_CONTROL) + " 3,4", "RD " + std::to_string(MK_RBUTTON) + " 1,2",
      "MD " + std::to_string(MK_MBUTTON | MK_RBUTTON) + " 1,2", "XD1 " + std::to_string(MK_XBUTTON1) + " 1,2"};
  EXPECT_EQ(v.events, expected);

  // A fine wheel reports 40 units at a time: the handler sees whole steps of 120, the rest waits.
  v.events.clear();
  // Five times 40 is 200: one step of 120 is reported and 80 waits. The -240 that follows brings
  // the sum to -160, which gives one step of -120 and leaves -40.
  for (int i = 0; i < 5; ++i) wheel(&v, 40);
  wheel(&v, -240, Qt::ControlModifier);
  EXPECT_EQ(v.events, (std::vector<std::string>{"W 0 120,0", "W " + std::to_string(MK_CONTROL) + " -120,0"}));

  v.events.clear();
  QTest::keyPress(&v, Qt::Key_PageDown);
  QTest::keyRelease(&v, Qt::Key_PageDown);
  QTest::keyClick(&v, Qt::Key_A);
  QTest::keyClick(&v, Qt::Key_F4, Qt::AltModifier);
  // A plain letter gives a key down with the code 65, a character 97 for the lower-case a, and a
  // key up. With Alt held the keys arrive as system keys, and Alt itself is reported before F4.
  const std::vector<std::string> keys = {
      "KD " + std::to_string(QN_KF_EXTENDED) + " " + std::to_string(VK_NEXT) + ",0",
      "KU " + std::to_string(QN_KF_REPEAT) + " " + std::to_string(VK_NEXT) + ",0",
      "KD 0 65,0",
      "CH 0 97,0",
      "KU " + std::to_string(QN_KF_REPEAT) + " 65,0",
      "SKD " + std::to_string(QN_KF_ALTDOWN) + " " + std::to_string(VK_MENU) + ",0",  // Alt itself
      "SKD " + std::to_string(QN_KF_ALTDOWN) + " " + std::to_string(VK_F1 + 3) + ",0"};
  EXPECT_EQ(v.events, keys);
  // An auto-repeated key carries the previous-state flag.
  v.events.clear();
  // The last argument marks the event as an auto-repeat. The arrow key also carries the extended
  // flag, as Page Down does above.
  QKeyEvent rep(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
  QCoreApplication::sendEvent(&v, &rep);
  ASSERT_EQ(v.events.size(), 1u);
  EXPECT_EQ(v.events[0], "KD " + std::to_string(QN_KF_REPEAT | QN_KF_EXTENDED) + " " + std::to_string(VK_DOWN) + ",0");

  v.events.clear();
  v.resize(120, 90);
  QCoreApplication::processEvents();
  // Exactly one entry is expected, so a resize reported twice would fail as well.
  EXPECT_EQ(v.events, (std::vector<std::string>{"SZ 0 120,90"}));
}

TEST_F(AppTest, ScreenshotOfTheMainWindow) {
  auto* bar = new QnToolBar;
  ASSERT_TRUE(bar->Create(frame, 59401));
  ASSERT_TRUE(bar->LoadToolBar(510));
  bar->setWindowTitle("Standard");
  auto* dlgBar = new QnDialogBar(520);
  ASSERT_TRUE(dlgBar->Create(frame, CBRS_ALIGN_RIGHT, 59398));
  QnDocument* a = app->FindTemplate(131)->OpenDocumentFile({});
  QnDocument* b = app->FindTemplate(132)->OpenDocumentFile({});
  // Changes what the series view paints: the blue looked for below appears when marked is set.
  dynamic_cast<SeriesView*>(a->firstView())->marked = true;
  frame->MDITile(true);
  frame->SetMessageText("Ready");
  // Brings the toolbar, menus and panes up to date before the picture is taken.
  app->RunIdleNow();
  settle();
  const QImage shot = QnCaptureWindow(frame);
  ASSERT_FALSE(shot.isNull());
  const auto path = screenshotPath("mdi_frame.png");
  ASSERT_TRUE(shot.save(QString::fromStdString(path.string())));
  EXPECT_GT(shot.width(), 800);
  // Each tiled view shows what it drew, where it lies in the frame: the marked series blue, the report pale.
  // The capture holds the window's frame too: client coordinates are offset by its border.
  const QPoint border = frame->geometry().topLeft() - frame->frameGeometry().topLeft();
  // Equal sizes also mean one image pixel per logical pixel, so the lookups below use window
  // coordinates without scaling.
  ASSERT_EQ(shot.size(), frame->frameGeometry().size());
  for (auto [doc, colour] : {std::pair{a, QColor(40, 90, 160)}, {b, QColor(230, 230, 210)}}) {
    QWidget* view = doc->firstView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    // Mapping to the frame gives client coordinates, and border then shifts them into the captured
    // image.
    const QPoint centre = view->mapTo(frame, view->rect().center()) + border;
    EXPECT_EQ(shot.pixelColor(centre), colour) << centre.x() << "," << centre.y();
    // A second point near the corner shows that the view is painted across its area and not just
    // in the middle. The 3 pixels keep it off the edge.
    const QPoint corner = view->mapTo(frame, view->rect().topLeft() + QPoint(3, 3)) + border;
    EXPECT_EQ(shot.pixelColor(corner), colour);
  }
  // The two views lie side by side or one above the other, without overlapping.
  QRect ra(a->firstView()->mapTo(frame, QPoint()), a->firstView()->size());
  QRect rb(b->firstView()->mapTo(frame, QPoint()), b->firstView()->size());
  EXPECT_FALSE(ra.intersects(rb));
  // The toolbar holds its button images: more than the background colour.
  const QRect barRect(bar->mapTo(frame, QPoint()) + border, bar->size());
  std::set<QRgb> colours;
  // The bounds are inclusive because QRect::bottom() and right() name the last row and column
  // inside the rectangle.
  for (int y = barRect.top(); y <= barRect.bottom(); ++y)
    for (int x = barRect.left(); x <= barRect.right(); ++x) colours.insert(shot.pixel(x, y));
  // A bar without images would show little beyond its background and edges, so more than four
  // distinct colours are asked for.
  EXPECT_GT(colours.size(), 4u);
}

}  // namespace
