// Control bars: toolbars from a toolbar resource, their saved arrangement, floating and docking again,
// drop-down buttons, dialog bars and floating tool windows.
#include "AppFixture.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace apptest;

namespace {

// Compares pixel by pixel. The icon is asked for the expected size, and both images are brought to
// one format because QImage treats different formats as unequal.
bool sameImage(const QIcon& icon, const QPixmap& expected) {
  const QImage a = icon.pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage b = expected.toImage().convertToFormat(QImage::Format_ARGB32);
  return a == b;
}

TEST_F(AppTest, ToolbarShowsTheResourceButtonsInOrderWithTheirImages) {
  auto* bar = new QnToolBar;
  ASSERT_TRUE(bar->Create(frame, 59401));
  EXPECT_FALSE(bar->LoadToolBar(9999));  // no such resource
  ASSERT_TRUE(bar->LoadToolBar(510));
  // A separator is reported as 0 and takes up an index, so the last of the three commands is at 3.
  EXPECT_EQ(bar->buttons(), (std::vector<uint32_t>{ID_MARK, 0, ID_FRAMECMD, ID_NOHANDLER}));
  EXPECT_EQ(bar->GetButtonStyle(1) & TBBS_SEPARATOR, TBBS_SEPARATOR);
  EXPECT_TRUE(bar->actionAt(1)->isSeparator());
  const QnToolbarTemplate* t = QnResources::instance().toolbar(510);
  const std::vector<QPixmap> strip = QnToolbarImages(*t, QColor(192, 192, 192));
  // The strip holds images for buttons only. Past the separator the numbers shift by one: button 2
  // uses strip[1] and button 3 uses strip[2].
  ASSERT_EQ(strip.size(), 3u);
  EXPECT_TRUE(sameImage(bar->actionAt(0)->icon(), strip[0]));
  EXPECT_TRUE(sameImage(bar->actionAt(2)->icon(), strip[1]));
  EXPECT_TRUE(sameImage(bar->actionAt(3)->icon(), strip[2]));
  // Shows that the comparison can tell two images of the strip apart; otherwise the matches above
  // would prove little.
  EXPECT_FALSE(sameImage(bar->actionAt(0)->icon(), strip[1]));
  EXPECT_EQ(bar->actionAt(0)->toolTip(), "Mark");
  // The buttons sit left to right in that order.
  frame->show();
  // The item rectangles depend on the layout, which runs with the pending events.
  QCoreApplication::processEvents();
  EXPECT_LT(bar->GetItemRect(0).left(), bar->GetItemRect(2).left());
  EXPECT_LT(bar->GetItemRect(2).left(), bar->GetItemRect(3).left());
  // A rearranged bar keeps each button's image; unknown ids are skipped.
  bar->SetButtons({ID_NOHANDLER, 12345, ID_MARK});
  EXPECT_EQ(bar->buttons(), (std::vector<uint32_t>{ID_NOHANDLER, ID_MARK}));
  EXPECT_TRUE(sameImage(bar->actionAt(0)->icon(), strip[2]));
}

// Each property is set, saved, changed to something else and then restored, so a check after the
// restore cannot pass on a value that was simply left over. It covers floating and its position,
// button order and texts, the docking side and a hidden dialog bar.
TEST_F(AppTest, BarStateSavedAndRestoredGivesTheSameArrangement) {
  auto* a = new QnToolBar;
  auto* b = new QnToolBar;
  ASSERT_TRUE(a->Create(frame, 59401) && a->LoadToolBar(510));
  ASSERT_TRUE(b->Create(frame, 59396) && b->LoadToolBar(204));
  auto* dlg = new QnDialogBar(520);
  ASSERT_TRUE(dlg->Create(frame, CBRS_ALIGN_LEFT, 59398));
  frame->DockControlBar(b, AFX_IDW_DOCKBAR_LEFT);
  a->SetButtons({ID_FRAMECMD, 0, ID_MARK});
  a->ShowButtonText(true);
  frame->FloatControlBar(a, QPoint(300, 200));
  frame->ShowControlBar(dlg, false);
  QCoreApplication::processEvents();
  ASSERT_TRUE(a->IsFloating());
  const QByteArray state = frame->SaveBarState();

  // Change everything, then restore.
  frame->DockControlBar(a, AFX_IDW_DOCKBAR_BOTTOM);
  a->SetButtons({ID_MARK});
  a->ShowButtonText(false);
  frame->DockControlBar(b, AFX_IDW_DOCKBAR_TOP);
  frame->ShowControlBar(dlg, true);
  // Confirms that the bar really was docked in between, so that the later check for floating is
  // evidence of the restore.
  EXPECT_FALSE(a->IsFloating());
  ASSERT_TRUE(frame->LoadBarState(state));
  QCoreApplication::processEvents();
  EXPECT_TRUE(a->IsFloating());
  EXPECT_EQ(a->floatingFrame()->pos(), QPoint(300, 200));
  EXPECT_EQ(a->buttons(), (std::vector<uint32_t>{ID_FRAMECMD, 0, ID_MARK}));
  EXPECT_TRUE(a->buttonTextShown());
  EXPECT_EQ(frame->toolBarArea(b), Qt::LeftToolBarArea);
  EXPECT_TRUE(dlg->dock()->isHidden());

  // Through a file; a damaged state changes nothing.
  qnzvtest::TempDir dir;
  const QString path = QString::fromStdString((dir / "bars.state").string());
  ASSERT_TRUE(frame->SaveBarState(path));
  EXPECT_TRUE(frame->LoadBarStateFile(path));
  EXPECT_FALSE(frame->LoadBarStateFile(path + ".missing"));
  // Half a state begins correctly and then breaks off. A loader that applied values while reading
  // would leave a mixed arrangement, which the last two checks would reveal.
  EXPECT_FALSE(frame->LoadBarState(state.left(state.size() / 2)));
  EXPECT_FALSE(frame->LoadBarState(QByteArray("nonsense")));
  EXPECT_TRUE(a->IsFloating());
  EXPECT_EQ(a->buttons(), (std::vector<uint32_t>{ID_FRAMECMD, 0, ID_MARK}));
}

TEST_F(AppTest, FloatingToolbarDocksAgainFromItsSystemMenu) {
  auto* bar = new QnToolBar;
  ASSERT_TRUE(bar->Create(frame, 59401) && bar->LoadToolBar(510));
  // The source builds a new menu for each request and hands over ownership. The floating frame's
  // menu must contain this entry as well as its own restore command.
  bar->setContextMenuSource([] {
    auto m = std::make_unique<QnMenu>();
    m->AppendMenu(0, 11, "Button texts");
    return m;
  });
  frame->FloatControlBar(bar, QPoint(50, 60));
  ASSERT_NE(bar->floatingFrame(), nullptr);
  std::unique_ptr<QnMenu> ctx = bar->floatingFrame()->contextMenu();
  EXPECT_NE(ctx->FindItem(SC_RESTORE, MF_BYCOMMAND), nullptr);
  EXPECT_NE(ctx->FindItem(11, MF_BYCOMMAND), nullptr);
  bar->floatingFrame()->OnSysCommand(SC_RESTORE | 0x2);  // the low bits do not matter
  settle();
  EXPECT_FALSE(bar->IsFloating());
  EXPECT_EQ(frame->toolBarArea(bar), Qt::TopToolBarArea);
  // Its buttons still work after the round trip.
  frame->SendCommand(ID_FRAMECMD);
  // The same command is given twice, first directly to the frame and then through the button,
  // which is why the log must hold two equal entries.
  bar->actionAt(bar->CommandToIndex(ID_FRAMECMD))->trigger();
  EXPECT_EQ(log(), (std::vector<std::string>{"frame cmd", "frame cmd"}));
}

TEST_F(AppTest, DropDownButtonCallsItsHandlerWithTheButtonRectangle) {
  auto* bar = new QnToolBar;
  ASSERT_TRUE(bar->Create(frame, 59401) && bar->LoadToolBar(510));
  EXPECT_EQ(bar->SetDropDownButton(99999), -1);
  const int i = bar->SetDropDownButton(ID_FRAMECMD);
  // The separator at index 1 counts, so the second command of the bar is at 2. An id that is not
  // on the bar gave -1 above.
  ASSERT_EQ(i, 2);
  uint32_t got = 0;
  QRect rect;
  bar->onDropDown([&](uint32_t id, const QRect& r) {
    got = id;
    rect = r;
  });
  EXPECT_FALSE(bar->DropDown(ID_MARK));  // not a drop-down button
  ASSERT_TRUE(bar->DropDown(ID_FRAMECMD));
  EXPECT_EQ(got, ID_FRAMECMD);
  EXPECT_FALSE(rect.isEmpty());
  ASSERT_NE(bar->buttonAt(i), nullptr);
  // In this mode the arrow is a separate part of the button, so a click on the main part still
  // triggers the command itself.
  EXPECT_EQ(bar->buttonAt(i)->popupMode(), QToolButton::MenuButtonPopup);
  // The style survives a rearrangement.
  bar->SetButtons({ID_FRAMECMD, ID_MARK});
  EXPECT_TRUE(bar->GetButtonStyle(0) & TBBS_DROPDOWN);
}

class TestDialogBar : public QnDialogBar {
 public:
  TestDialogBar() : QnDialogBar(520) {}
  void OnInitDialogBar() override { ++inits; }
  int inits = 0;
};

TEST_F(AppTest, DialogBarDocksFloatsAndPassesButtonsToTheFrame) {
  auto* bar = new TestDialogBar;
  // Called before Create; the two sides allowed here must reappear as the allowed areas of the
  // dock widget.
  bar->EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
  ASSERT_TRUE(bar->Create(frame, CBRS_ALIGN_RIGHT, 59398));
  EXPECT_EQ(frame->GetControlBar(59398), bar);
  EXPECT_EQ(frame->dockWidgetArea(bar->dock()), Qt::RightDockWidgetArea);
  EXPECT_EQ(bar->dock()->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  EXPECT_EQ(bar->inits, 0);  // posted: runs once the window exists
  // Hidden at start: it stays hidden once the layout has run.
  frame->ShowControlBar(bar, false);
  ASSERT_TRUE(pumpUntil([&] { return bar->inits == 1; }));
  // Gives queued layout work a chance to show the bar again, which the next check would catch.
  settle();
  EXPECT_FALSE(bar->IsVisible());
  frame->ShowControlBar(bar, true);
  frame->FloatControlBar(bar, QPoint(400, 100));
  EXPECT_TRUE(bar->IsFloating());
  frame->DockControlBar(bar, AFX_IDW_DOCKBAR_LEFT);
  EXPECT_FALSE(bar->IsFloating());
  EXPECT_EQ(frame->dockWidgetArea(bar->dock()), Qt::LeftDockWidgetArea);

  // Buttons: 38060 reaches the active view, 38061 has no handler and is disabled on idle.
  app->FindTemplate(131)->OpenDocumentFile({});
  settle();
  // The buttons are enabled or disabled during idle processing, so it is run by hand before their
  // state is read.
  app->RunIdleNow();
  auto* viewBtn = bar->item<QPushButton>(ID_VIEWBTN);
  auto* nobody = bar->item<QPushButton>(ID_NOBODY);
  ASSERT_TRUE(viewBtn && nobody);
  EXPECT_TRUE(viewBtn->isEnabled());
  EXPECT_FALSE(nobody->isEnabled());
  viewBtn->click();
  EXPECT_EQ(log(), (std::vector<std::string>{"view button"}));
  // Enter in the bar does not close it.
  QTest::keyClick(bar->item<QLineEdit>(38062), Qt::Key_Return);
  EXPECT_TRUE(bar->IsVisible());
}

TEST_F(AppTest, DialogBarControlsGetKeysBeforeAccelerators) {
  // With a document open, the handlers of the view and of the frame can both be reached, so an
  // accelerator that ran one of their logging commands would leave an entry in the log.
  app->FindTemplate(131)->OpenDocumentFile({});
  auto* bar = new QnDialogBar(520);
  ASSERT_TRUE(bar->Create(frame, CBRS_ALIGN_RIGHT, 59398));
  settle();
  auto* edit = bar->item<QLineEdit>(38062);
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_F7);  // the frame's accelerator, but the bar's edit has the focus
  EXPECT_TRUE(log().empty());
}

// A bar's own record: the view fills typed values into it through the routing.
class LevelCmdUI : public QnCmdUI {
 public:
  // Ties the record to command 38100 and to the bar it serves, which a handler or a test can read
  // back with other().
  explicit LevelCmdUI(QObject* bar) : QnCmdUI(38100) { setOther(bar); }
  void Enable(bool on) override {
    // Keeps the answer in a field of its own, so that it can still be read from the copy after the
    // routing has finished.
    enabled = on;
    QnCmdUI::Enable(on);
  }
  bool enabled = false;
  double centre = 0, width = 0;
  QnView* view = nullptr;
};

class LevelView : public QnView {
 public:
  LevelView() {
    static const QnCmdMap<LevelView> kCmds = {QnCmdUpdate<LevelView>(38100, &LevelView::OnUpdateLevel)};
    useCommandMap(this, kCmds);
  }
  void OnUpdateLevel(QnCmdUI* ui) {
    // The cast gives null for a record of another type, so one handler can serve both the bar and
    // plain entries with the same id. Only the bar's record has room for the typed values.
    auto* rec = ui->as<LevelCmdUI>();
    if (!rec) return ui->Enable(false);  // a menu entry, not the bar
    rec->centre = 40;
    rec->width = 400;
    rec->view = this;
    rec->Enable(true);
  }
};

class LevelBar : public QnDialogBar {
 public:
  LevelBar() : QnDialogBar(520) {}
  void OnUpdateCmdUI(QnCmdTarget* target, bool disableIfNoHandler) override {
    // A new record for each update starts disabled and without a view, so nothing from an earlier
    // view survives when nobody answers. It ends with this call, hence the copy into last.
    LevelCmdUI rec(this);
    rec.DoUpdate(target, disableIfNoHandler);
    last = rec;
    ++updates;
  }
  LevelCmdUI last{nullptr};
  int updates = 0;
};

TEST_F(AppTest, BarRecordsCarryTypedValuesFromTheActiveView) {
  app->AddDocTemplate(QnDocTemplate::make<SeriesDoc, QnMDIChildFrame, LevelView>(135));
  auto* bar = new LevelBar;
  ASSERT_TRUE(bar->Create(frame, CBRS_ALIGN_RIGHT, 59398));
  EXPECT_TRUE(bar->IsVisible());
  EXPECT_EQ(frame->GetControlBar(59398), static_cast<QnControlBar*>(bar));
  app->RunIdleNow();
  // No LevelView is open yet, so this first update finds no handler and the record keeps its
  // defaults.
  EXPECT_EQ(bar->updates, 1);
  EXPECT_FALSE(bar->last.enabled);  // no view answers: disabled
  EXPECT_EQ(bar->last.view, nullptr);
  QnDocument* d = app->FindTemplate(135)->OpenDocumentFile({});
  app->RunIdleNow();
  EXPECT_TRUE(bar->last.enabled);
  EXPECT_EQ(bar->last.view, d->firstView());
  EXPECT_EQ(bar->last.centre, 40);
  EXPECT_EQ(bar->last.other(), bar);
  // A hidden bar is not updated.
  frame->ShowControlBar(bar, false);
  app->RunIdleNow();
  // The two idle runs with a visible bar account for both updates; the third run, after hiding,
  // must not add one.
  EXPECT_EQ(bar->updates, 2);
}

class VetoBox : public QnFloatingDialogBox {
 public:
  VetoBox() : QnFloatingDialogBox(521) {}
  // A request from the window's frame arrives with close false and can be refused by returning
  // false. With close true the veto is not consulted.
  bool CloseBox(bool close) override {
    if (!close && veto) return false;
    return QnFloatingDialogBox::CloseBox(close);
  }
  bool veto = true;
};

TEST_F(AppTest, FloatingToolWindowKeepsItsPositionAndMayRefuseToClose) {
  {
    // The first box lives in its own block, so the stored position is read after its destruction
    // and cannot come from a living window.
    VetoBox box;
    ASSERT_TRUE(box.Create(frame, 120, 140));
    EXPECT_FALSE(box.isVisible());
    box.ShowWindow(SW_SHOWNOACTIVATE);
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(box.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(box.windowFlags() & Qt::Tool);
    // Moves the box away from the 120, 140 it was created at, so that finding 150, 170 later
    // proves that the last place was stored, not the first.
    box.move(150, 170);
    QCoreApplication::processEvents();
    box.close();  // from its frame: refused
    EXPECT_TRUE(box.isVisible());
    box.veto = false;
    box.close();
    EXPECT_FALSE(box.isVisible());
    box.ShowWindow(SW_SHOWNOACTIVATE);
    box.CloseBox(true);  // from the program: always closes
    EXPECT_FALSE(box.isVisible());
  }
  auto pos = QnFloatingDialogBox::storedPosition(521);
  ASSERT_TRUE(pos.has_value());
  EXPECT_EQ(*pos, QPoint(150, 170));
  VetoBox again;
  ASSERT_TRUE(again.Create(frame));  // at the stored place
  EXPECT_EQ(again.pos(), QPoint(150, 170));
  // No dialog resource has this id, so Create must report failure even though a position is given.
  QnFloatingDialogBox missing(99999);
  EXPECT_FALSE(missing.Create(frame, 0, 0));
}

}  // namespace
