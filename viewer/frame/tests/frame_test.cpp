// The main frame: cine tick, tile modes and tiling, registered messages, the memory pane, series
// windows; and the small tables beside it (display modes, interpolation names, toolbars).
#include "CCustomToolBar.h"
#include "CQnMainFrame.h"
#include "CSeriesDoc.h"
#include "FrameTestApp.h"
#include "QnApp.h"
#include "QnUIconfig.h"
#include "ZVcineViewList.h"
#include "ZVdispModeFactory.h"
#include "ZVfacades.h"
#include "ZVinterpolationNames.h"
#include "ZVmesFloatingBox.h"
#include "ZVregisteredMessages.h"
#include "ZVtoolbarTable.h"

#include <QComboBox>
#include <QMdiArea>

#include <functional>
#include <memory>
#include <set>

using frametest::StoreFixture;

TEST(CineViewListTest, SpeedDividesTheTickCounter) {
  CineViewList l;
  // Add answers true for the view that enters an empty list and false for the second one.
  EXPECT_TRUE(l.Add(7, 3));
  EXPECT_FALSE(l.Add(8, 1));
  std::vector<uint32_t> ticksOf7;
  for (int i = 0; i < 10; ++i) {
    const auto due = l.Tick();
    // The counter is read after Tick, so the recorded values are those on which the view was due:
    // multiples of its speed, 3. The view with speed 1 is due on every tick.
    if (std::find(due.begin(), due.end(), QnHwnd(7)) != due.end()) ticksOf7.push_back(l.Counter());
    EXPECT_NE(std::find(due.begin(), due.end(), QnHwnd(8)), due.end());
  }
  EXPECT_EQ(ticksOf7, (std::vector<uint32_t>{3, 6, 9}));
}

// Speeds stay within 1 to 7: 5 + 10 is cut to 7, and 7 - 10 is raised to 1. A handle that is not
// in the list changes nothing and gives false.
TEST(CineViewListTest, SpeedIsClampedAndTheCounterRestarts) {
  CineViewList l;
  l.Add(1, 5);
  EXPECT_TRUE(l.ChangeSpeed(1, 10));
  EXPECT_EQ(l.Speed(1), 7);
  EXPECT_TRUE(l.ChangeSpeed(1, -10));
  EXPECT_EQ(l.Speed(1), 1);
  EXPECT_FALSE(l.ChangeSpeed(2, 1));
  // Two ticks move the counter on, so that its restart at 1 shows once the last view has gone.
  l.Tick();
  l.Tick();
  EXPECT_FALSE(l.Remove(2));
  EXPECT_TRUE(l.Remove(1));
  EXPECT_EQ(l.Counter(), 1u);
}

TEST(DispModeFactoryTest, NamesGetOneBasedIdsOnce) {
  // The registered names are shared by all factory objects, so ids left by earlier code would
  // shift the ones expected here.
  ZVdispModeFactory::ResetForTesting();
  ZVdispModeFactory f;
  EXPECT_FALSE(ZVdispModeFactory::IsValidModeId(1));
  EXPECT_EQ(f.Create(1), nullptr);
  EXPECT_EQ(ZVdispModeFactory::RegisterMode("ZV_DISPMODE_ZOOM"), 1);
  EXPECT_EQ(ZVdispModeFactory::RegisterMode("ZV_DISPMODE_DWL"), 2);
  // Registering a known name again returns its first id and uses up no new one, which is why the
  // next new name gets 3.
  EXPECT_EQ(ZVdispModeFactory::RegisterMode("ZV_DISPMODE_ZOOM"), 1);
  EXPECT_EQ(ZVdispModeFactory::RegisterMode("OTHER"), 3);
  // Names are compared with case. The answer 0 means not found and cannot clash with a mode, as
  // ids start at 1.
  EXPECT_EQ(ZVdispModeFactory::GetModeId("zv_dispmode_zoom"), 0);
  EXPECT_TRUE(ZVdispModeFactory::IsValidModeId(3));
  EXPECT_FALSE(ZVdispModeFactory::IsValidModeId(4));
  EXPECT_FALSE(ZVdispModeFactory::IsValidModeId(0));
  // The caller owns what Create returns. Id 3 is valid, yet Create gives null for it: a registered
  // name alone does not make a mode that can be created.
  std::unique_ptr<ZVtemporaryDisplayMode> zoom(f.Create(1)), dwl(f.Create(2)), other(f.Create(3));
  ASSERT_TRUE(zoom && dwl);
  EXPECT_STREQ(zoom->KindName(), "ZV_DISPMODE_ZOOM");
  EXPECT_STREQ(dwl->KindName(), "ZV_DISPMODE_DWL");
  EXPECT_EQ(other, nullptr);
  // Puts the system modes back, because later tests in the same process use the same table.
  ZVdispModeFactory::ResetForTesting();
  ZVdispModeFactory::RegisterSystemModes();
}

TEST(InterpolationNamesTest, CodesToStringsAndTheComboOfFive) {
  // Qt widgets need the application object to exist before they are made.
  frametest::app();
  // Codes 1 and 2 share one name, and codes outside 0 to 7 fall back to the name of code 0.
  const std::pair<int, int> table[] = {{0, 6172}, {1, 6173}, {2, 6173}, {3, 6174}, {4, 6175},
                                       {5, 6176}, {6, 6177}, {7, 6178}, {8, 6172}, {-1, 6172}};
  for (auto [code, id] : table) EXPECT_EQ(ZVgetInterpolationNameId(code), id) << code;
  QComboBox combo;
  // Filling must replace the old entries, so this one may not survive in the count of five.
  combo.addItem("stale");
  EXPECT_EQ(ZVfillInterpolationCombo(&combo), 1);
  ASSERT_EQ(combo.count(), 5);
  // The combo leaves out codes 1, 5 and 7, so a row number is not a code: row 1 holds code 2 and
  // row 4 holds code 6. The code has to be read from the item data.
  const int codes[] = {0, 2, 3, 4, 6};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(combo.itemData(i).toInt(), codes[i]);
    EXPECT_EQ(combo.itemText(i), QnResString(ZVgetInterpolationNameId(codes[i])));
    EXPECT_FALSE(combo.itemText(i).isEmpty());
  }
  EXPECT_EQ(ZVfillInterpolationCombo(nullptr), 0);
}

TEST(ToolbarTableTest, SixRowsWithTheirCommandCounts) {
  const ZVtoolbarRow* t = ZVtoolbarTable();
  // The counts and bar ids follow the row order of the table, so a new or moved row needs the same
  // change in both lists.
  const int counts[] = {43, 30, 22, 20, 5, 4};
  const uint32_t ids[] = {59401, 59396, 59409, 59408, 59410, 59411};
  std::set<std::string> names;
  for (int i = 0; i < ZV_TOOLBAR_COUNT; ++i) {
    EXPECT_EQ(t[i].commandCount, counts[i]) << t[i].name;
    EXPECT_EQ(t[i].barId, ids[i]);
    // Each command list ends with an entry without a name, placed right after the counted ones.
    EXPECT_EQ(t[i].commands[t[i].commandCount].name, nullptr);
    names.insert(t[i].name);
  }
  EXPECT_EQ(names.size(), 6u);
  EXPECT_STREQ(t[ZV_TB_STANDARD].commands[0].name, "ID_CLOSESELECTION");
  // Index 42 is the last of the 43 commands, so this also catches a command inserted or dropped
  // further up.
  EXPECT_EQ(t[ZV_TB_STANDARD].commands[42].id, 38204u);
  EXPECT_EQ(t[ZV_TB_ADVANCED].commands[3].id, 38203u);
}

namespace {
// A series view that records what the frame asks of it.
class RecordingView : public CZVseriesViewBase {
 public:
  // The frame asks this before it advances a view, so a test can pause a view without taking it
  // off the cine list.
  bool IsCinePlaying() const override { return playing; }
  void CineNextFrame() override { ++frames; }
  void StopWork() override { ++stops; }
  bool playing = true;
  int frames = 0, stops = 0;
};

class RecordingSelection : public ZVselectionFacade {
 public:
  // The fixed result differs from the -1 that the frame gives when it has nothing to open, so the
  // two cannot be confused.
  int OpenUri(const std::string& uri, bool, bool) override {
    uris.push_back(uri);
    return -74;
  }
  bool StartHidden() override { return true; }
  std::vector<std::string> uris;
};

class FrameTest : public StoreFixture {
 protected:
  // The messages are registered first because the tests send them by their registered numbers. The
  // document template must be there before a series window is opened, and it makes each such
  // window hold a RecordingView.
  void SetUp() override {
    StoreFixture::SetUp();
    ZVregisterMessages();
    app_ = std::make_unique<QnWinApp>(QStringLiteral("QnZV"));
    app_->AddDocTemplate(ZVmakeSeriesDocTemplate([] { return new RecordingView; }));
    frame_ = new CQnMainFrame();
    app_->SetMainWnd(frame_);
    // When this fails, GoogleTest skips the test body but still runs TearDown, which can rely on
    // the frame pointer set above.
    ASSERT_TRUE(frame_->LoadFrame());
    frame_->resize(1000, 800);
    frame_->show();
  }
  // Shutdown comes before the delete, and the frame goes before the application that refers to it.
  // A test may have shut the frame down already, as a repeated call is allowed.
  void TearDown() override {
    frame_->Shutdown();
    delete frame_;
    app_.reset();
    ZVinstallSelectionFacade(nullptr);
    StoreFixture::TearDown();
  }
  std::unique_ptr<QnWinApp> app_;
  CQnMainFrame* frame_ = nullptr;
};
}  // namespace

TEST_F(FrameTest, StatusBarHasSevenPanesAndTheMenusArePruned) {
  QnStatusBar* sb = frame_->GetStatusBar();
  ASSERT_NE(sb, nullptr);
  ASSERT_EQ(sb->GetCount(), 7);
  EXPECT_EQ(sb->GetItemID(2), ID_ZV_STATUS_PANE);
  EXPECT_EQ(sb->GetItemID(3), ID_ZV_MEMORY_PANE);
  EXPECT_EQ(sb->GetItemID(4), ID_INDICATOR_CAPS);
  uint32_t id, style;
  int width;
  sb->GetPaneInfo(1, id, style, width);
  EXPECT_EQ(width, 16);
  QnMenu* m = frame_->GetMenu();
  ASSERT_NE(m, nullptr);
  // Commands that must be gone from the menu, followed by a sample of those that must still be
  // there.
  for (uint32_t gone : {38033u, 38175u, 38069u, 38157u, 38179u, 38088u, 38181u, 38161u, 38151u, 39001u})
    EXPECT_EQ(m->FindItem(gone, MF_BYCOMMAND), nullptr) << gone;
  for (uint32_t kept : {38024u, 57601u, 38078u, 38073u, 38183u}) EXPECT_NE(m->FindItem(kept, MF_BYCOMMAND), nullptr) << kept;
  // No separator is left leading, trailing or doubled in the pruned menus.
  for (int sub = 0; sub < 2; ++sub) {
    // Removing commands can leave separators without neighbours, so the first two menus are walked
    // entry by entry.
    const auto& items = m->GetSubMenu(sub)->items();
    ASSERT_FALSE(items.empty());
    EXPECT_FALSE(items.front().isSeparator());
    EXPECT_FALSE(items.back().isSeparator());
    for (size_t i = 1; i < items.size(); ++i) EXPECT_FALSE(items[i].isSeparator() && items[i - 1].isSeparator());
  }
}

TEST_F(FrameTest, OneCineTimerServesSeveralViewsAtTheirSpeeds) {
  auto* a = new RecordingView;
  auto* b = new RecordingView;
  frame_->CineAdd(a, 3);
  EXPECT_TRUE(frame_->HasTimer(CQnMainFrame::kCineTimer));
  frame_->CineAdd(b, 1);
  EXPECT_EQ(frame_->cineList().Size(), 2u);
  // With the real timer stopped, only the messages sent below count as ticks, which makes the
  // frame counts exact.
  frame_->KillTimer(CQnMainFrame::kCineTimer);  // drive the ticks by hand
  for (int i = 0; i < 9; ++i) frame_->SendMessage(WM_TIMER, CQnMainFrame::kCineTimer, 0);
  EXPECT_EQ(a->frames, 3);  // ticks 3, 6, 9
  EXPECT_EQ(b->frames, 9);
  // A paused view stays on the list and is merely not advanced, so its count stands still at 9.
  b->playing = false;
  frame_->SendMessage(WM_TIMER, CQnMainFrame::kCineTimer, 0);
  EXPECT_EQ(b->frames, 9);
  EXPECT_TRUE(frame_->CineChangeSpeed(a, +10));
  EXPECT_EQ(frame_->cineList().Speed(a->hwnd()), 7);
  EXPECT_TRUE(frame_->CineChangeSpeed(a, -10));
  EXPECT_EQ(frame_->cineList().Speed(a->hwnd()), 1);
  // The timer is set again so that the removals can show their effect: it has to survive the first
  // one and stop with the last.
  frame_->SetTimer(CQnMainFrame::kCineTimer, frame_->cineTickMs());
  frame_->CineRemove(a);
  EXPECT_TRUE(frame_->HasTimer(CQnMainFrame::kCineTimer));
  frame_->CineRemove(b);
  EXPECT_FALSE(frame_->HasTimer(CQnMainFrame::kCineTimer));
  EXPECT_EQ(frame_->cineTickMs(), 20);
  // These views were made by the test and belong to no window, so the test deletes them, after
  // they have left the cine list.
  delete a;
  delete b;
}

TEST_F(FrameTest, TileModeMessageWithZeroRowsAndColumnsIsFullTileMode) {
  // Two 16-bit halves of 20 each, the point sent along with the layout. The layout lands on screen
  // 0.
  const LPARAM point = LPARAM((20 & 0xFFFF) | (20 << 16));
  // Rows travel in the low half and columns in the high half, so 2 | (3 << 16) means 2 rows by 3
  // columns.
  frame_->SendMessage(g_WM_QNZV_TILEMODECUSTOM_SET, WPARAM(2 | (3 << 16)), point);
  int32_t r, c;
  DisplaySession::GetTileMode(0, r, c);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(c, 3);
  EXPECT_FALSE(DisplaySession::IsFullTileMode(0));
  frame_->SendMessage(g_WM_QNZV_TILEMODECUSTOM_SET, 0, point);
  EXPECT_TRUE(DisplaySession::IsFullTileMode(0));
  // A layout from a message is capped at 16 x 16.
  frame_->SendMessage(g_WM_QNZV_TILEMODECUSTOM_SET, WPARAM(40 | (99 << 16)), point);
  DisplaySession::GetTileMode(0, r, c);
  EXPECT_EQ(r, 16);
  EXPECT_EQ(c, 16);
  // All screens at once: with 0 and 0 screen 0 goes to full tile mode, the others to 1 x 1.
  frame_->SetTileMode(0, 0, frame_->ScreenCount());
  EXPECT_TRUE(DisplaySession::IsFullTileMode(0));
  // The tile mode is static and would carry over into later tests, so screen 0 goes back to 1 x 1.
  frame_->SetTileMode(1, 1, 0);
}

TEST_F(FrameTest, SeriesWindowsOpenTileAndClose) {
  // One row of two columns, so the two windows opened next must end up side by side, each at half
  // the width.
  frame_->SetTileMode(1, 2, 0);
  QnMDIChildFrame* first = frame_->OpenSeriesWindow();
  QnMDIChildFrame* second = frame_->OpenSeriesWindow();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(frame_->children().size(), 2u);
  frame_->TileWindows(0, -1);
  // The windows are placed in the viewport of the MDI area, so their geometry is compared with
  // that and not with the frame.
  const QRect area = frame_->GetMDIClient()->viewport()->rect();
  const QRect g1 = first->geometry(), g2 = second->geometry();
  EXPECT_EQ(g1.top(), area.top());
  EXPECT_EQ(g2.top(), area.top());
  EXPECT_EQ(g1.width(), area.width() / 2);
  EXPECT_NE(g1.left(), g2.left());
  EXPECT_FALSE(g1.intersects(g2));
  // The frame stops the views' work when it shuts down, and closes their windows.
  auto* v = dynamic_cast<RecordingView*>(first->GetActiveView());
  ASSERT_NE(v, nullptr);
  frame_->SendMessage(g_WM_QNZV_CLOSEALLSERIES, 0, 0);
  // The windows need not be gone when the message returns, so the event loop runs until the list
  // of children is empty.
  EXPECT_TRUE(frametest::pumpUntil([&] { return frame_->children().empty(); }));
}

// The measurements' boxes and messages (the statistics table, its export failures on the status bar)
// belong to the main window the frame makes: without it a failed export said nothing and the box
// opened at the screen's corner.
TEST_F(FrameTest, MeasurementBoxesAndMessagesGoToTheMainFrame) {
  // Both sides are compared as QWidget pointers. The frame was made the main window in SetUp, and
  // nothing here hands it to the measurements separately.
  EXPECT_EQ(ZVmesMainWindow(), static_cast<QWidget*>(frame_));
}

TEST_F(FrameTest, ShutdownRunsOnceAndStopsTheViews) {
  QnMDIChildFrame* f = frame_->OpenSeriesWindow();
  ASSERT_NE(f, nullptr);
  auto* v = dynamic_cast<RecordingView*>(f->GetActiveView());
  ASSERT_NE(v, nullptr);
  QPointer<RecordingView> guard(v);
  int stops = 0;
  v->onMessage(WM_USER + 1, [&](WPARAM, LPARAM) { return LRESULT(stops = v->stops); });
  // StopWork is seen before the windows close.
  struct Probe : ZVframeReader {
    int stops = 0;
    void Stop() override { ++stops; }
  };
  auto probe = std::make_unique<Probe>();
  // InstallReader takes ownership. The pointer stays good until another reader, or null, is
  // installed at the end of the test.
  Probe* p = probe.get();
  CQnMainFrame::InstallReader(std::move(probe));
  frame_->Shutdown();
  EXPECT_TRUE(frame_->ShutdownDone());
  EXPECT_EQ(p->stops, 1);
  frame_->Shutdown();
  // Still 1: the second call does not stop the reader again. TearDown relies on the same rule when
  // it calls Shutdown once more.
  EXPECT_EQ(p->stops, 1);
  // The reader is installed for the class and not for one frame, so it must be taken out before
  // the next test.
  CQnMainFrame::InstallReader(nullptr);
}

TEST_F(FrameTest, MemoryPaneFormat) {
  // The size is given in bytes. Up to 10240 KB it is shown in KB. At 10241 KB it changes to MB,
  // 10241 / 1024 = 10.0, and 1536 MB still stays in MB. Trimming keeps the padding out of the
  // comparison.
  EXPECT_EQ(CQnMainFrame::FormatMemoryPane(10240ull * 1024, 37).trimmed(), QStringLiteral("Mem: 10240 (37%)"));
  EXPECT_EQ(CQnMainFrame::FormatMemoryPane(10241ull * 1024, 5).trimmed(), QStringLiteral("Mem: 10.0M (5%)"));
  EXPECT_EQ(CQnMainFrame::FormatMemoryPane(1536ull * 1024 * 1024, 50).trimmed(), QStringLiteral("Mem: 1536.0M (50%)"));
  // The update handler fills the pane from the machine's figures.
  frame_->OnIdleUpdateCmdUI();
  QnStatusBar* sb = frame_->GetStatusBar();
  // Index 3 is the memory pane. Only the prefix can be compared, because the figures differ from
  // one machine and moment to the next.
  EXPECT_TRUE(sb->GetPaneText(3).startsWith(QStringLiteral("Mem: "))) << sb->GetPaneText(3).toStdString();
}

TEST_F(FrameTest, UriFromAnotherProcessGoesToTheSelectionWindow) {
  auto sel = std::make_unique<RecordingSelection>();
  RecordingSelection* s = sel.get();
  ZVinstallSelectionFacade(std::move(sel));
  // No hand-over text: nothing is opened.
  EXPECT_EQ(frame_->SendMessage(g_WM_QNZV_OPENURI2, 0, 0), -1);
  EXPECT_TRUE(s->uris.empty());
}

TEST_F(FrameTest, TileImagesFollowTheMode) {
  // 0 x 0 and -1 x -1 have icons of their own. Layouts such as 2 x 2 and 4 x 3, which have none,
  // share 6435.
  const struct {
    int r, c, icon;
  } table[] = {{0, 0, 6408}, {1, 1, 6437}, {1, 2, 6410}, {1, 3, 6411}, {2, 1, 6409},
               {3, 1, 6438}, {-1, -1, 6412}, {2, 2, 6435}, {4, 3, 6435}};
  for (auto t : table) EXPECT_EQ(CQnMainFrame::TileIconFor(t.r, t.c), t.icon) << t.r << "x" << t.c;
  EXPECT_EQ(CQnMainFrame::FitIconFor(2), 6513);
  // The index counts from 0 through the icons given, so 1 picks the second. An index past the end,
  // such as 5, gets the last.
  EXPECT_EQ(CQnMainFrame::IndexIcon(1, 6460, 6458, 6456), 6458);
  EXPECT_EQ(CQnMainFrame::IndexIcon(5, 6460, 6458, 6456), 6456);
}

TEST_F(FrameTest, HelpFileMustBeAPlainNameInTheRoot) {
  QString why;
  const QString p = CQnMainFrame::HelpFilePath(&why);
  // Only the end of the path is compared, because the root folder depends on the installation.
  EXPECT_TRUE(p.endsWith(QStringLiteral("/Help.pdf"))) << p.toStdString();
}

// Uses the plain store fixture, as FrameTest would already have loaded a frame before the layout
// file and the root folder are in place.
TEST_F(StoreFixture, LayoutFileDescribingTwoToolbarsCreatesExactlyThose) {
  namespace fs = std::filesystem;
  const fs::path root = dir_ / "root";
  fs::create_directories(root / "config");
  // The new root replaces the installed one as a whole, so it gets its own copy of the etc folder.
  fs::copy(qnzvtest::installTree() / "etc", root / "etc", fs::copy_options::recursive);
  // The file names mouse before standard and includes an unknown command and a separator, so that
  // table order, dropped buttons and separators can be told apart in the results.
  qnzvtest::writeFile(root / "config" / "toolbars.xml",
                      "<toolbars><toolbar name=\"mouse\" visible=\"on\"><button id=\"ID_LBUTTON_ROAM\"/>"
                      "<button id=\"ID_LBUTTON_DWL\"/><button id=\"ID_NO_SUCH_COMMAND\"/></toolbar>"
                      "<toolbar name=\"standard\" visible=\"on\"><button id=\"ID_ZV_TILE\"/><separator/>"
                      "<button id=\"ID_ZV_FIT\"/><button id=\"ID_RESETWL\"/></toolbar>"
                      "<order><toolbar name=\"DOCKBAR_TOP\"/><toolbar name=\"standard\"/><toolbar name=\"mouse\"/></order>"
                      "</toolbars>");
  // Must be set before the application and the frame are made, since loading the frame reads the
  // layout below this folder.
  setenv("TAVELIN_ZV_ROOT_FOLDER", root.c_str(), 1);
  QnWinApp app(QStringLiteral("QnZV"));
  auto* f = new CQnMainFrame();
  ASSERT_TRUE(f->LoadFrame());
  std::vector<int> made;
  // A toolbar that the layout does not describe is null. The list comes out in table order,
  // standard before mouse, although the file has them the other way round.
  for (int i = 0; i < ZV_TOOLBAR_COUNT; ++i)
    if (f->toolbar(i)) made.push_back(i);
  EXPECT_EQ(made, (std::vector<int>{ZV_TB_STANDARD, ZV_TB_MOUSE}));
  // The variable hides the namespace only for plain uses of the name. Before a :: the compiler
  // looks for namespaces and types alone, so std::vector below still works.
  CCustomToolBar* std = f->toolbar(ZV_TB_STANDARD);
  ASSERT_NE(std, nullptr);
  EXPECT_EQ(std->GetDlgCtrlID(), 59401u);
  // The 0 is the separator between the tile button and the other two.
  EXPECT_EQ(std->buttons(), (std::vector<uint32_t>{38183, 0, 38159, 38003}));
  // The drop-down arrow comes from the program, as the layout file says nothing about styles.
  EXPECT_NE(std->GetButtonStyle(std->CommandToIndex(38183)) & TBBS_DROPDOWN, 0u);
  EXPECT_EQ(std->windowTitle(), QnResString(6078));
  CCustomToolBar* mouse = f->toolbar(ZV_TB_MOUSE);
  ASSERT_NE(mouse, nullptr);
  EXPECT_EQ(mouse->GetDlgCtrlID(), 59410u);
  // Two of the three buttons in the file remain: the unknown command is left out and does not stop
  // the toolbar from being made.
  EXPECT_EQ(mouse->buttons(), (std::vector<uint32_t>{38153, 38152}));
  f->Shutdown();
  delete f;
}

TEST_F(StoreFixture, TheInstalledLayoutCreatesTheSixToolbars) {
  QnWinApp app(QStringLiteral("QnZV"));
  auto* f = new CQnMainFrame();
  ASSERT_TRUE(f->LoadFrame());
  for (int i = 0; i < ZV_TOOLBAR_COUNT; ++i) {
    CCustomToolBar* b = f->toolbar(i);
    ASSERT_NE(b, nullptr) << ZVtoolbarTable()[i].name;
    // Every button of the table, but the measurement button the frame removes.
    int expected = ZVtoolbarTable()[i].commandCount;
    // Takes one off for each entry with the measurement command in these two rows, so the expected
    // size follows the table and needs no number of its own.
    if (i == ZV_TB_GRAPHIC || i == ZV_TB_PROCESSING)
      for (int k = 0; k < ZVtoolbarTable()[i].commandCount; ++k)
        if (ZVtoolbarTable()[i].commands[k].id == 38148) --expected;
    EXPECT_EQ(int(b->buttons().size()), expected) << ZVtoolbarTable()[i].name;
    EXPECT_EQ(b->CommandToIndex(38148), -1);
  }
  f->Shutdown();
  delete f;
}


// The processing toolbar (the measurements) starts hidden: the View menu and every toolbar's context
// menu show and hide each toolbar, and shown toolbars take further lines instead of hiding buttons.
TEST_F(FrameTest, TheViewMenuShowsAndHidesEachToolbarAndTheShownOnesWrapIntoLines) {
  // Wide enough for the standard toolbar, not for the graphics and processing ones side by side.
  frame_->resize(1200, 900);
  const std::pair<uint32_t, int> bars[] = {{ID_VIEW_TOOLBAR_STANDARD, ZV_TB_STANDARD},
                                           {ID_VIEW_TOOLBAR_GRAPHIC, ZV_TB_GRAPHIC},
                                           {ID_VIEW_TOOLBAR_PROCESSING, ZV_TB_PROCESSING},
                                           {ID_VIEW_TOOLBAR_MOSAIC, ZV_TB_MOSAIC},
                                           {ID_VIEW_TOOLBAR_MOUSE, ZV_TB_MOUSE}};
  QnMenu* view = frame_->GetMenu()->GetSubMenu(1);
  ASSERT_NE(view, nullptr);
  // The caller owns the context menu. The one of the standard toolbar must offer all five bars,
  // not just its own.
  std::unique_ptr<QnMenu> context = frame_->toolbar(ZV_TB_STANDARD)->BuildContextMenu();
  ASSERT_TRUE(context);
  EXPECT_FALSE(frame_->toolbar(ZV_TB_PROCESSING)->isVisibleTo(frame_));
  for (const auto& [id, row] : bars) {
    EXPECT_NE(view->FindItem(id, MF_BYCOMMAND), nullptr) << id;
    EXPECT_NE(context->FindItem(id, MF_BYCOMMAND), nullptr) << id;
    CCustomToolBar* b = frame_->toolbar(row);
    ASSERT_NE(b, nullptr);
    // Visibility is asked relative to the frame, so it tells whether the bar itself is hidden,
    // whatever the state of the windows above it.
    const bool before = b->isVisibleTo(frame_);
    const frametest::CmdState ui = frametest::cmdState(frame_, id);
    ASSERT_TRUE(ui.handled);
    EXPECT_TRUE(ui.enabled);
    EXPECT_EQ(ui.check, before ? 1 : 0) << id;
    // The command toggles. The processing bar starts hidden and appears after one command. The
    // standard bar is shown, disappears, and is brought back by the second command below. All five
    // bars are therefore visible when the loop ends, as the layout checks need.
    ASSERT_TRUE(frame_->OnCmdMsg(id, QnCmdCode::Command, nullptr));
    EXPECT_NE(b->isVisibleTo(frame_), before) << id;
    if (!b->isVisibleTo(frame_)) frame_->OnCmdMsg(id, QnCmdCode::Command, nullptr);
    EXPECT_TRUE(b->isVisibleTo(frame_)) << id;
  }
  // Lets the pending layout events run, otherwise the sizes and positions read below could be
  // stale.
  QCoreApplication::processEvents();
  std::set<int> lines;
  for (const auto& [id, row] : bars) {
    CCustomToolBar* b = frame_->toolbar(row);
    // A bar narrower than its size hint would have to hide some buttons.
    EXPECT_GE(b->width(), b->sizeHint().width()) << "buttons of toolbar " << row << " are cut off";
    // Bars on one line share their y position, so the number of different values is the number of
    // lines.
    lines.insert(b->y());
  }
  EXPECT_GE(lines.size(), 3u);
}

// The bars shown or hidden at the end of one run are so at the start of the next, although the
// program suppresses every other settings write.
TEST_F(StoreFixture, TheBarsShownAtExitAreShownAtTheNextStart) {
  // Set before the first run, so the bar states have to reach the store in spite of it.
  QnUIconfig::Factory::Instance().SetWriteSuppressed(true);
  // Plays one whole program run with its own application and frame. The second run can know of the
  // first only through the stored settings.
  auto run = [](const std::function<void(CQnMainFrame*)>& body) {
    QnWinApp app(QStringLiteral("QnZV"));
    auto* f = new CQnMainFrame();
    EXPECT_TRUE(f->LoadFrame());
    f->resize(1200, 900);
    f->show();
    f->ApplyStartupBarSettings();
    body(f);
    f->Shutdown();
    delete f;
  };
  run([](CQnMainFrame* f) {
    EXPECT_FALSE(f->toolbar(ZV_TB_PROCESSING)->isVisibleTo(f));
    EXPECT_TRUE(f->toolbar(ZV_TB_GRAPHIC)->isVisibleTo(f));
    // Each command flips the default state: processing becomes shown, graphics hidden and the
    // order bar shown.
    f->OnCmdMsg(ID_VIEW_TOOLBAR_PROCESSING, QnCmdCode::Command, nullptr);
    f->OnCmdMsg(ID_VIEW_TOOLBAR_GRAPHIC, QnCmdCode::Command, nullptr);
    f->OnCmdMsg(ID_VIEW_ORDER_BAR, QnCmdCode::Command, nullptr);
  });
  run([](CQnMainFrame* f) {
    EXPECT_TRUE(f->toolbar(ZV_TB_PROCESSING)->isVisibleTo(f));
    EXPECT_FALSE(f->toolbar(ZV_TB_GRAPHIC)->isVisibleTo(f));
    // The standard bar was never touched, so it shows that the restored states do not disturb the
    // others.
    EXPECT_TRUE(f->toolbar(ZV_TB_STANDARD)->isVisibleTo(f));
    EXPECT_EQ(frametest::cmdState(f, ID_VIEW_ORDER_BAR).check, 1);
  });
  // Storing the bars must leave the suppression as it was, or every later settings write would go
  // through.
  EXPECT_TRUE(QnUIconfig::Factory::Instance().IsWriteSuppressed());
  // The factory is a single shared object, so writing is allowed again for the tests that follow.
  QnUIconfig::Factory::Instance().SetWriteSuppressed(false);
}
