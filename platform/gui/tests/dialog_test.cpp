/*
 * Checks the dialog layer by building real widgets from a small resource library and driving them
 * through control ids. The fixture loads the library before each test; dialogs come from template
 * 300, property pages from 301 and 302. Modal tests queue their input on a zero timer before they
 * enter the loop, because DoModal returns once something inside it ends the dialog. The resources
 * and the message box hook are process-wide and are reset after each test. gBoxes is not, so a
 * test that counts boxes sets it to 0 first.
 */
#include "GuiTestApp.h"
#include "QnDialog.h"
#include "QnUser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The test library is the only one loaded while a test runs.
class DialogTest : public ::testing::Test {
 protected:
  // Widgets need an application object, so guiApp() comes before the resources. A failed ASSERT
  // here makes the framework skip the test body, so no test runs against a missing library.
  void SetUp() override {
    guiApp();
    auto& res = QnResources::instance();
    res.clear();
    const auto dir = qnzvtest::sourceDir() / "platform/gui/tests/data";
    QString error;
    ASSERT_TRUE(res.addLibrary(QString::fromStdString((dir / "TestUI.res.xml").string()),
                               QString::fromStdString(dir.string()), &error))
        << error.toStdString();
  }
  // Runs even when an ASSERT left the test early, so a hook set by one test does not reach the
  // next.
  void TearDown() override {
    QnResources::instance().clear();
    QnSetMessageBoxHook(nullptr);
  }
};

// Binds four members to controls of template 300. The defaults are chosen to differ from what the
// tests enter, so a transfer in the wrong direction shows up.
class SettingsDialog : public QnDialog {
 public:
  explicit SettingsDialog(QWidget* parent = nullptr) : QnDialog(300, parent) {}
  // Counts its calls, which lets the modal test prove that opening the dialog initialises it once.
  // The last argument is the item data stored with the string.
  bool OnInitDialog() override {
    ++inits;
    AddString(1020, "Small", 10);
    AddString(1020, "Large", 20);
    return true;
  }
  // One function serves both directions: dx carries whether members go to the controls or come
  // back. The order of the lines matters on failure, since the exchange stops there and the
  // members above have already been read.
  void DoDataExchange(QnDataExchange& dx) override {
    DDX_Text(dx, 1001, name);
    DDX_Check(dx, 1004, loop);
    DDX_Radio(dx, 1011, area);
    DDX_Text(dx, 1003, count);
    // Has to follow the DDX line of the same control, because it checks the value just read. With
    // 70 in the control, count already holds 70 when the range 0 to 50 refuses it.
    DDV_MinMaxInt(dx, 1003, count, 0, 50);
  }
  QString name = "initial";
  int loop = 1;
  // Index of the checked button counted from the first of the group: 2 stands for 1011 + 2 = 1013.
  int area = 2;
  int count = 17;
  int inits = 0;
};

int gBoxes = 0;
// Stands in for the message box and answers at once; a real box would wait for a click that no
// test sends.
int countingBox(const QString&, const QString&, uint32_t) {
  ++gBoxes;
  return IDOK;
}

}  // namespace

TEST_F(DialogTest, ControlsByIdFromTheTemplate) {
  QnDialog dlg(300);
  ASSERT_TRUE(dlg.isBuilt());
  EXPECT_EQ("Test dialog", dlg.windowTitle());
  EXPECT_NE(nullptr, dlg.item<QLineEdit>(1001));
  EXPECT_NE(nullptr, dlg.item<QPlainTextEdit>(1002));
  EXPECT_TRUE(dlg.item<QLineEdit>(1003)->isReadOnly());
  EXPECT_NE(nullptr, dlg.item<QCheckBox>(1004));
  EXPECT_NE(nullptr, dlg.item<QRadioButton>(1012));
  EXPECT_NE(nullptr, dlg.item<QComboBox>(1020));
  EXPECT_NE(nullptr, dlg.item<QListWidget>(1022));
  EXPECT_EQ(2, dlg.item<QTreeWidget>(1030)->columnCount());
  EXPECT_NE(nullptr, dlg.item<QScrollBar>(1040));
  EXPECT_NE(nullptr, dlg.item<QSlider>(1041));
  EXPECT_NE(nullptr, dlg.item<QSpinBox>(1042));
  EXPECT_NE(nullptr, dlg.item<QProgressBar>(1043));
  EXPECT_EQ(2, dlg.item<QTabBar>(1060)->count());
  EXPECT_FALSE(dlg.item<QLabel>(1070)->pixmap().isNull());
  EXPECT_TRUE(dlg.item<QPushButton>(IDOK)->isDefault());
  // An unknown id yields null, and the next line checks that id to widget and back gives the same
  // id.
  EXPECT_EQ(nullptr, dlg.GetDlgItem(4711));
  EXPECT_EQ(1001, dlg.GetDlgCtrlID(dlg.GetDlgItem(1001)));
  // Positions are in dialog units of the dialog's font.
  const QRect r = dlg.MapDialogRect(QRect(50, 5, 100, 12));
  EXPECT_EQ(r, dlg.GetDlgItem(1001)->geometry());
  // The template width of 100 units must come out as more than 100 pixels, which shows that the
  // units were scaled and not taken as pixels.
  EXPECT_GT(r.width(), 100);
  EXPECT_EQ(dlg.MapDialogRect(QRect(0, 0, 260, 200)).size(), dlg.size());
  // A missing template builds nothing.
  QnDialog none(9999);
  EXPECT_FALSE(none.isBuilt());
  // Nothing is queued here to end a loop, so DoModal has to return -1 without starting one.
  EXPECT_EQ(-1, none.DoModal());
}

TEST_F(DialogTest, DataExchangeGetsAndSetsValues) {
  QnDialog dlg(300);
  dlg.SetDlgItemText(1001, "abc");
  EXPECT_EQ("abc", dlg.GetDlgItemText(1001));
  dlg.SetDlgItemText(1001, QString(30, 'x'));  // the edit's limit is 20
  EXPECT_EQ(20, dlg.GetDlgItemText(1001).size());
  dlg.SetDlgItemText(1002, "line 1\nline 2");
  EXPECT_EQ("line 1\nline 2", dlg.GetDlgItemText(1002));

  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // Surrounding blanks and a leading plus are accepted. "12x" is refused as a whole and not read
  // as 12, and 99999999999 does not fit a 32-bit int. A refused text gives 0, so the ok flag is
  // what separates it from a real zero.
  for (const Case& c : {Case{"17", true, 17}, Case{" -5 ", true, -5}, Case{"+3", true, 3}, Case{"abc", false, 0},
                        Case{"12x", false, 0}, Case{"99999999999", false, 0}, Case{"", false, 0}}) {
    dlg.SetDlgItemText(1001, c.text);
    // Starts as the opposite of the expected flag, so a call that never writes it fails the check.
    bool ok = !c.ok;
    EXPECT_EQ(c.value, dlg.GetDlgItemInt(1001, &ok)) << c.text;
    EXPECT_EQ(c.ok, ok) << c.text;
  }
  bool ok;
  dlg.SetDlgItemText(1001, "-1");
  // With false as the last argument the number is read as unsigned, so the minus sign makes it
  // invalid.
  dlg.GetDlgItemInt(1001, &ok, false);
  EXPECT_FALSE(ok);
  dlg.SetDlgItemInt(1042, 33);
  EXPECT_EQ(33, dlg.GetDlgItemInt(1042));

  dlg.CheckDlgButton(1004, 1);
  EXPECT_EQ(1, dlg.IsDlgButtonChecked(1004));
  // The arguments are the first and last id of the group, then the button to check.
  dlg.CheckRadioButton(1011, 1013, 1012);
  EXPECT_EQ(1012, dlg.GetCheckedRadioButton(1011, 1013));
  dlg.CheckDlgButton(1013, 1);  // the group stays exclusive
  EXPECT_EQ(0, dlg.IsDlgButtonChecked(1012));
  // Qt ignores an uncheck of the checked button in an exclusive group, so reaching the empty state
  // takes extra work below this call. The result 0 means that no button is checked.
  dlg.CheckDlgButton(1013, 0);
  EXPECT_EQ(0, dlg.GetCheckedRadioButton(1011, 1013));

  // Combo boxes with item data and images, list boxes, check lists.
  EXPECT_EQ(0, dlg.AddString(1020, "One", 111, QIcon(QPixmap(8, 8))));
  EXPECT_EQ(1, dlg.AddString(1020, "Two", 222));
  // QComboBox makes the first item added to an empty box current by itself. The dialog must still
  // report no selection until SetCurSel is called.
  EXPECT_EQ(-1, dlg.GetCurSel(1020));
  EXPECT_TRUE(dlg.SetCurSel(1020, 1));
  EXPECT_EQ(1, dlg.GetCurSel(1020));
  EXPECT_EQ(222u, dlg.GetItemData(1020, 1));
  EXPECT_FALSE(dlg.item<QComboBox>(1020)->itemIcon(0).isNull());
  // Exact refers to the whole string, not to case: "two" finds "Two".
  EXPECT_EQ(1, dlg.FindStringExact(1020, "two"));
  // An index past the end is refused, and item data asked for there reads as 0, the same as an
  // item stored without data.
  EXPECT_FALSE(dlg.SetCurSel(1020, 5));
  EXPECT_EQ(0u, dlg.GetItemData(1020, 9));
  dlg.AddString(1021, "a");
  dlg.AddString(1021, "b", 7);
  dlg.SetCurSel(1021, 1);
  EXPECT_EQ(1, dlg.GetCurSel(1021));
  EXPECT_EQ(7u, dlg.GetItemData(1021, 1));
  EXPECT_TRUE(dlg.DeleteString(1021, 0));
  EXPECT_EQ(1, dlg.GetCount(1021));
  dlg.AddString(1022, "first");
  dlg.AddString(1022, "second");
  // Three answers are possible here: 0 unchecked, 1 checked, and -1 for a row that does not exist.
  EXPECT_EQ(0, dlg.GetCheck(1022, 1));
  dlg.SetCheck(1022, 1, 1);
  EXPECT_EQ(1, dlg.GetCheck(1022, 1));
  EXPECT_EQ(-1, dlg.GetCheck(1022, 5));

  dlg.SetRange(1043, 0, 10);
  // QProgressBar ignores a value outside its range, so to end at 10 the 50 has to be clamped
  // before it reaches the widget.
  dlg.SetPos(1043, 50);
  EXPECT_EQ(10, dlg.GetPos(1043));
  dlg.SetRange(1040, 0, 20);
  dlg.SetPos(1040, 5);
  EXPECT_EQ(5, dlg.GetPos(1040));

  // The date picker's "no date" state.
  const QDateTime when(QDate(2024, 2, 29), QTime(13, 45));
  dlg.SetTime(1050, when);
  // Must be an ASSERT, since the next line dereferences the optional.
  ASSERT_TRUE(dlg.GetTime(1050).has_value());
  EXPECT_EQ(when, *dlg.GetTime(1050));
  dlg.SetTime(1050, std::nullopt);
  EXPECT_FALSE(dlg.GetTime(1050).has_value());
}

TEST_F(DialogTest, UpdateDataExchangesBothWaysAndValidates) {
  SettingsDialog dlg;
  // false copies the members into the controls, true reads the controls back into the members.
  EXPECT_TRUE(dlg.UpdateData(false));
  EXPECT_EQ("initial", dlg.GetDlgItemText(1001));
  EXPECT_EQ(1, dlg.IsDlgButtonChecked(1004));
  EXPECT_EQ(1013, dlg.GetCheckedRadioButton(1011, 1013));
  dlg.SetDlgItemText(1001, "changed");
  // Button 1011 is the first of its group, so area comes back as 0.
  dlg.CheckDlgButton(1011, 1);
  EXPECT_TRUE(dlg.UpdateData(true));
  EXPECT_EQ("changed", dlg.name);
  EXPECT_EQ(0, dlg.area);

  gBoxes = 0;
  QnSetMessageBoxHook(&countingBox);
  // The edit is read-only, which stops typing but not a text set by the program.
  dlg.SetDlgItemText(1003, "70");  // out of 0..50
  EXPECT_FALSE(dlg.UpdateData(true));
  EXPECT_EQ(1, gBoxes);
  // This text fails in the conversion, before anything is stored, so count keeps the 70 that the
  // previous call read and then refused. Each failed call shows one box.
  dlg.SetDlgItemText(1003, "seven");
  EXPECT_FALSE(dlg.UpdateData(true));
  EXPECT_EQ(2, gBoxes);
  // The exchange stops at the first control that fails: what it read before stays read.
  EXPECT_EQ(70, dlg.count);
}

TEST_F(DialogTest, NotificationsByIdAndCode) {
  QnDialog dlg(300);
  std::vector<std::pair<int, int>> seen;
  // Registers a handler that appends its own pair to seen. id and code are captured by value
  // because they are parameters of rec and are gone when the handler runs.
  auto rec = [&](int id, int code) { dlg.OnCommand(id, code, [&seen, id, code] { seen.push_back({id, code}); }); };
  rec(1001, EN_CHANGE);
  rec(1004, BN_CLICKED);
  rec(1012, BN_CLICKED);
  rec(1020, CBN_SELCHANGE);
  rec(1021, LBN_SELCHANGE);
  rec(1021, LBN_DBLCLK);
  rec(1022, CLBN_CHKCHANGE);
  rec(1030, NM_DBLCLK);
  rec(1060, TCN_SELCHANGE);
  rec(1050, DTN_DATETIMECHANGE);

  // Unlike the selections below, a text set by the program does notify.
  dlg.SetDlgItemText(1001, "typed");
  EXPECT_EQ((std::pair<int, int>{1001, EN_CHANGE}), seen.back());
  dlg.item<QCheckBox>(1004)->click();
  EXPECT_EQ((std::pair<int, int>{1004, BN_CLICKED}), seen.back());
  dlg.item<QRadioButton>(1012)->click();
  EXPECT_EQ((std::pair<int, int>{1012, BN_CLICKED}), seen.back());

  // Programmatic selections are silent; the user's are not.
  dlg.AddString(1020, "a");
  dlg.AddString(1020, "b");
  const size_t before = seen.size();
  dlg.SetCurSel(1020, 1);
  dlg.AddString(1021, "x");
  dlg.SetCurSel(1021, 0);
  EXPECT_EQ(before, seen.size());
  // Qt emits activated for a choice made by the user and not for setCurrentIndex, so emitting it
  // by hand plays the user's part.
  emit dlg.item<QComboBox>(1020)->activated(0);
  EXPECT_EQ((std::pair<int, int>{1020, CBN_SELCHANGE}), seen.back());
  auto* list = dlg.item<QListWidget>(1021);
  dlg.AddString(1021, "y");
  // Going to the widget directly bypasses SetCurSel, which is what keeps a selection silent, so
  // this counts as the user's.
  list->setCurrentRow(1);
  EXPECT_EQ((std::pair<int, int>{1021, LBN_SELCHANGE}), seen.back());
  emit list->itemDoubleClicked(list->item(1));
  EXPECT_EQ((std::pair<int, int>{1021, LBN_DBLCLK}), seen.back());
  dlg.AddString(1022, "c");
  dlg.item<QListWidget>(1022)->item(0)->setCheckState(Qt::Checked);
  EXPECT_EQ((std::pair<int, int>{1022, CLBN_CHKCHANGE}), seen.back());
  auto* view = dlg.item<QTreeWidget>(1030);
  auto* row = new QTreeWidgetItem(view, QStringList{"a", "b"});
  emit view->itemDoubleClicked(row, 0);
  EXPECT_EQ((std::pair<int, int>{1030, NM_DBLCLK}), seen.back());
  dlg.item<QTabBar>(1060)->setCurrentIndex(1);
  EXPECT_EQ((std::pair<int, int>{1060, TCN_SELCHANGE}), seen.back());
  dlg.SetTime(1050, QDateTime(QDate(2020, 1, 1), QTime(0, 0)));  // silent
  // Looks at the last entry alone: had SetTime notified, its pair would now be at the end.
  EXPECT_NE(1050, seen.back().first);

  // Scroll bars report their codes with the position.
  std::vector<std::pair<int, int>> scrolls;
  dlg.OnScroll(1040, [&](int code, int pos) { scrolls.push_back({code, pos}); });
  dlg.SetRange(1040, 0, 100);
  // Sets the numbers expected below: from 0 a page adds 10, a single line back gives 9, and the
  // last action jumps to the maximum of 100.
  dlg.item<QScrollBar>(1040)->setPageStep(10);
  dlg.item<QScrollBar>(1040)->triggerAction(QAbstractSlider::SliderPageStepAdd);
  dlg.item<QScrollBar>(1040)->triggerAction(QAbstractSlider::SliderSingleStepSub);
  dlg.item<QScrollBar>(1040)->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{SB_PAGEDOWN, 10}, {SB_LINEUP, 9}, {SB_BOTTOM, 100}}), scrolls);

  // Leaving an edit is a kill-focus notification.
  rec(1001, EN_KILLFOCUS);
  // Focus changes reach the controls of an active window, so the dialog is shown and activated
  // before the focus is moved.
  dlg.show();
  dlg.activateWindow();
  pumpUntil([&] { return dlg.isActiveWindow(); }, 1000);
  dlg.GotoDlgCtrl(1001);
  dlg.GotoDlgCtrl(1002);
  // Window systems may deliver activation and focus late, so this pumps events for up to a second
  // until the expected pair is last.
  pumpUntil([&] { return !seen.empty() && seen.back() == std::pair<int, int>{1001, EN_KILLFOCUS}; }, 1000);
  EXPECT_EQ((std::pair<int, int>{1001, EN_KILLFOCUS}), seen.back());

  // Keyboard: Tab moves to the next control, a label's mnemonic to the control after it.
  dlg.GotoDlgCtrl(1001);
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QCoreApplication::sendEvent(dlg.GetDlgItem(1001), &tab);
  EXPECT_EQ(dlg.GetDlgItem(1002), QApplication::focusWidget());
  QLabel* label = nullptr;
  for (auto* l : dlg.findChildren<QLabel*>())
    if (l->text() == "&Name:") label = l;
  ASSERT_NE(nullptr, label);
  // The buddy is the control that receives the focus when the label's mnemonic is pressed.
  EXPECT_EQ(dlg.GetDlgItem(1001), label->buddy());

  // Screenshot for a person to look at.
  dlg.SetDlgItemText(1001, "Patient");
  dlg.AddString(1021, "Series 1");
  dlg.SetRange(1043, 0, 100);
  dlg.SetPos(1043, 60);
  view->addTopLevelItem(new QTreeWidgetItem(QStringList{"Rows", "512"}));
  dlg.grab().save(QString::fromStdString(screenshotPath("dialog.png").string()));
  dlg.hide();
}

TEST_F(DialogTest, ModalResultsAndEndCodes) {
  {
    SettingsDialog dlg;
    // The timer fires once DoModal spins its event loop, so the input meets an open dialog. Queued
    // later it would never run, because DoModal blocks.
    QTimer::singleShot(0, &dlg, [&] {
      dlg.SetDlgItemText(1001, "from the user");
      dlg.item<QPushButton>(IDOK)->click();
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(1, dlg.inits);
    EXPECT_EQ("from the user", dlg.name);  // OK saved the controls
  }
  {
    SettingsDialog dlg;
    QTimer::singleShot(0, &dlg, [&] {
      dlg.SetDlgItemText(1001, "discarded");
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(&dlg, &esc);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    // Cancel ends the dialog without reading the controls, so the typed text never reaches the
    // member.
    EXPECT_EQ("initial", dlg.name);
  }
  {
    // A failed validation keeps the dialog open.
    gBoxes = 0;
    QnSetMessageBoxHook(&countingBox);
    SettingsDialog dlg;
    QTimer::singleShot(0, &dlg, [&] {
      // 99 lies outside 0 to 50, so the click on OK shows one box and the loop goes on. EndDialog
      // then has to end it, or DoModal would not return.
      dlg.SetDlgItemText(1003, "99");
      dlg.item<QPushButton>(IDOK)->click();
      EXPECT_TRUE(dlg.isVisible());
      dlg.EndDialog(42);
    });
    EXPECT_EQ(42, dlg.DoModal());
    EXPECT_EQ(1, gBoxes);
  }
  {
    // A handler for OK replaces the default one.
    QnDialog dlg(300);
    // Without this handler the click would end the dialog with IDOK; the 77 shows that the default
    // did not run as well.
    dlg.OnCommand(IDOK, BN_CLICKED, [&] { dlg.EndDialog(77); });
    QTimer::singleShot(0, &dlg, [&] { dlg.item<QPushButton>(IDOK)->click(); });
    EXPECT_EQ(77, dlg.DoModal());
  }
}

TEST_F(DialogTest, ModelessAndAModalLoopOverIt) {
  QWidget owner;
  owner.resize(300, 200);
  owner.show();
  QWidget other;
  other.show();
  QnDialog dlg(300, &owner);
  ASSERT_TRUE(dlg.CreateModeless());
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_FALSE(dlg.isModal());
  EXPECT_TRUE(owner.isEnabled());

  bool ownerDisabled = false, otherDisabled = false, dialogEnabled = false;
  // -99 matches no expected result, so a loop that needed this guard fails the test. The dialog is
  // the timer's context, so the timer is dropped when the dialog is destroyed.
  QTimer::singleShot(2000, &dlg, [&] { dlg.EndModalLoop(-99); });  // never hang
  // Runs inside the modal loop. The states are stored here and checked afterwards, when the loop
  // has ended and the windows must be enabled again.
  QTimer::singleShot(0, &dlg, [&] {
    ownerDisabled = QApplication::activeModalWidget() == &dlg;  // the owner takes no input
    otherDisabled = !other.isEnabled();
    dialogEnabled = dlg.isEnabled() && dlg.inModalLoop();
    dlg.item<QPushButton>(IDCANCEL)->click();
  });
  EXPECT_EQ(IDCANCEL, dlg.RunModalLoop());
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(otherDisabled);
  EXPECT_TRUE(dialogEnabled);
  EXPECT_TRUE(owner.isEnabled());
  EXPECT_TRUE(other.isEnabled());
  EXPECT_FALSE(dlg.inModalLoop());
  // A second loop on the same dialog shows that the first left no state behind, and that
  // EndModalLoop passes its code through.
  QTimer::singleShot(0, &dlg, [&] { dlg.EndModalLoop(5); });
  EXPECT_EQ(5, dlg.RunModalLoop());
}

TEST_F(DialogTest, OwnerDrawnReportRows) {
  QnDialog dlg(300);
  std::vector<int> rows;
  dlg.SetOwnerDraw(1030, [&](QPainter& p, const QRect& r, int row, bool) {
    rows.push_back(row);
    p.fillRect(r, row % 2 ? Qt::yellow : Qt::cyan);
  });
  auto* view = dlg.item<QTreeWidget>(1030);
  for (int i = 0; i < 3; ++i) view->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::number(i), "v"}));
  dlg.show();
  // grab() paints synchronously, so the callback has run for the visible rows when it returns.
  QImage shot = dlg.grab().toImage();
  EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), 2));
  // Each row shows the colour its callback painted, at its place in the dialog.
  for (int i = 0; i < 3; ++i) {
    const QRect r = view->visualItemRect(view->topLevelItem(i));
    ASSERT_FALSE(r.isEmpty()) << "row " << i;
    // visualItemRect is in viewport coordinates, so the point is mapped to the dialog and then
    // scaled to image pixels. The 2 pixels keep it inside the row's left edge.
    const QPoint at = view->viewport()->mapTo(&dlg, QPoint(r.left() + 2, r.center().y())) * shot.devicePixelRatio();
    EXPECT_EQ(shot.pixelColor(at), QColor(i % 2 ? Qt::yellow : Qt::cyan)) << "row " << i;
  }
  dlg.hide();
}

namespace {

// Writes each notification to a log shared by the pages of a sheet, so that the order across pages
// can be compared.
class Page : public QnPropertyPage {
 public:
  Page(int32_t id, std::vector<std::string>* log, std::string name) : QnPropertyPage(id), log_(log), name_(name) {}
  bool OnSetActive() override {
    log_->push_back(name_ + " active");
    return true;
  }
  // The attempt is logged before the answer is given, so a refused leave appears in the log too.
  bool OnKillActive() override {
    log_->push_back(name_ + " leave");
    return allowLeave;
  }
  // Calls the base class as well, so the page's normal apply still takes place.
  bool OnApply() override {
    log_->push_back(name_ + " apply");
    return QnPropertyPage::OnApply();
  }
  void OnReset() override { log_->push_back(name_ + " reset"); }
  bool allowLeave = true;

 private:
  // Not owned. The log has to outlive the sheet and its pages, which is why the test declares it
  // first.
  std::vector<std::string>* log_;
  std::string name_;
};

}  // namespace

TEST_F(DialogTest, PropertySheetWithTwoPages) {
  std::vector<std::string> log;
  {
    QnPropertySheet sheet("Options", nullptr, QnPropertySheet::SwapOkCancel | QnPropertySheet::NoHelpButton);
    auto* general = new Page(301, &log, "general");
    auto* details = new Page(302, &log, "details");
    sheet.AddPage(general);
    sheet.AddPage(details);
    EXPECT_EQ(2, sheet.GetPageCount());
    // The page added first becomes active without a call to SetActivePage.
    EXPECT_EQ(general, sheet.GetActivePage());
    EXPECT_NE(nullptr, general->GetDlgItem(1101));
    EXPECT_EQ("General", general->Caption());
    EXPECT_TRUE(sheet.GetButton(IDHELP)->isHidden());
    EXPECT_FALSE(sheet.GetButton(ID_APPLY_NOW)->isHidden());
    // Apply is shown but stays disabled until a page calls SetModified.
    EXPECT_FALSE(sheet.GetButton(ID_APPLY_NOW)->isEnabled());
    int extra = 0;
    QPushButton* added = sheet.AddButton(5000, "&Defaults");
    sheet.OnCommand(5000, BN_CLICKED, [&] { ++extra; });

    QTimer::singleShot(0, &sheet, [&] {
      // Cancel comes before OK.
      EXPECT_LT(sheet.GetButton(IDCANCEL)->x(), sheet.GetButton(IDOK)->x());
      added->click();
      general->SetModified();
      EXPECT_TRUE(sheet.GetButton(ID_APPLY_NOW)->isEnabled());
      // A page that refuses to be left keeps the sheet on it.
      general->allowLeave = false;
      // The refusal leaves one "general leave" in the log with no "details active" after it.
      EXPECT_FALSE(sheet.SetActivePage(1));
      EXPECT_EQ(0, sheet.GetActiveIndex());
      general->allowLeave = true;
      EXPECT_TRUE(sheet.SetActivePage(1));
      sheet.grab().save(QString::fromStdString(screenshotPath("property_sheet.png").string()));
      sheet.GetButton(ID_APPLY_NOW)->click();
      EXPECT_FALSE(sheet.GetButton(ID_APPLY_NOW)->isEnabled());
      sheet.GetButton(IDOK)->click();
    });
    EXPECT_EQ(IDOK, sheet.DoModal());
    EXPECT_EQ(1, extra);
  }
  // After the first activation come the refused and the accepted leave, then the second page.
  // Apply and OK give the same three entries: the active page is asked to leave, then both pages
  // apply in page order, including the one not showing.
  const std::vector<std::string> expect = {"general active", "general leave", "general leave", "details active",
                                           "details leave",  "general apply", "details apply", "details leave",
                                           "general apply",  "details apply"};
  EXPECT_EQ(expect, log);

  log.clear();
  QnPropertySheet sheet("Options", nullptr, QnPropertySheet::NoApplyButton);
  sheet.AddPage(new Page(301, &log, "general"));
  EXPECT_TRUE(sheet.GetButton(ID_APPLY_NOW)->isHidden());
  EXPECT_FALSE(sheet.GetButton(IDHELP)->isHidden());
  QTimer::singleShot(0, &sheet, [&] { sheet.GetButton(IDCANCEL)->click(); });
  EXPECT_EQ(IDCANCEL, sheet.DoModal());
  EXPECT_EQ((std::vector<std::string>{"general active", "general reset"}), log);
  // Escape inside a page cancels the sheet.
  log.clear();
  QTimer::singleShot(0, &sheet, [&] {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to a control inside the page, so it has to travel up through the page to reach
    // the sheet.
    QCoreApplication::sendEvent(sheet.GetPage(0)->GetDlgItem(1101), &esc);
  });
  QTimer::singleShot(2000, &sheet, [&] { sheet.done(-1); });
  EXPECT_EQ(IDCANCEL, sheet.DoModal());
  // The same sheet was opened a second time, and its page is activated and reset anew.
  EXPECT_EQ((std::vector<std::string>{"general active", "general reset"}), log);
}
