// The page setup, printer choice and screen capture dialogs offscreen: what they show from the store,
// what their controls enable, what OK stores, and the capture choices reaching the capture.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "CPageSetup.h"
#include "CQnZvSelectPrinter.h"
#include "CScreenCapture.h"
#include "QnDataTransfer.h"
#include "QnImageBuffer.h"
#include "QnUser.h"
#include "ToolsTestSupport.h"
#include "ZVprintCommand.h"
#include "ZVprinter.h"
#include "ZVprinterFile.h"
#include "ZVprinterWindows.h"

namespace {

// Tests seed and check the settings through reg_ under these two keys, so a dialog that stored its
// values elsewhere would fail even though it looked right on screen.
const std::string kPrinterKey = "Software\\TAVELIN\\QnZV\\PrinterConfig";
const std::string kCaptureKey = "Software\\TAVELIN\\QnZV\\ScreenCapture";

// Each test starts from what StoreFolders sets up, and the dialogs run for real in their modal
// loops. The tests drive them from zero-delay timers, and hooks stand in for anything that would
// wait for a person.
class PrintDialogs : public ttest::StoreFolders {
 protected:
  // The hooks outlive a test, and some hold lambdas that capture that test's locals by reference.
  // They are therefore cleared here, before the base class takes down the store.
  void TearDown() override {
    ZVcaptureCommand::FileHook() = nullptr;
    ZVcaptureCommand::RectangleHook() = nullptr;
    QnSetMessageBoxHook(nullptr);
    StoreFolders::TearDown();
  }
  uint32_t dword(const std::string& key, const char* name) {
    // The odd starting value makes a read that leaves v untouched show up as 0xDEAD in the failure
    // message instead of passing for a stored 0.
    uint32_t v = 0xDEAD;
    reg_->ReadDword(key, name, v);
    return v;
  }
  // Runs the page setup dialog; `act` changes its controls, then OK is clicked.
  int runPageSetup(const std::function<void(CPageSetup&)>& act) {
    CPageSetup dlg;
    // DoModal blocks until the dialog closes, so the work is queued first and runs inside its
    // event loop, when the controls exist. With dlg as the timer's context, the call is dropped if
    // the dialog is gone.
    QTimer::singleShot(0, &dlg, [&] {
      act(dlg);
      dlg.item<QPushButton>(IDOK)->click();
    });
    return dlg.DoModal();
  }
};

}  // namespace

// Everything happens in one run of the dialog: the defaults are read before any click, then the
// toggles, then the link between zoom text and spin in both directions.
TEST_F(PrintDialogs, PageSetupShowsTheDefaultsWithNothingStored) {
  CPageSetup dlg;
  QTimer::singleShot(0, &dlg, [&] {
    for (int id : {CPageSetup::IDC_LEFT, CPageSetup::IDC_RIGHT, CPageSetup::IDC_TOP, CPageSetup::IDC_BOTTOM})
      EXPECT_EQ(dlg.GetDlgItemText(id), "20") << id;
    EXPECT_TRUE(dlg.IsDlgButtonChecked(CPageSetup::IDC_FIT));
    EXPECT_EQ(dlg.GetDlgItemText(CPageSetup::IDC_ZOOM), "100%");
    EXPECT_FALSE(dlg.GetDlgItem(CPageSetup::IDC_ZOOM)->isEnabled());
    EXPECT_FALSE(dlg.IsDlgButtonChecked(CPageSetup::IDC_COMMENT_ON));
    EXPECT_FALSE(dlg.GetDlgItem(CPageSetup::IDC_COMMENT)->isEnabled());
    // The checks toggle their controls.
    dlg.item<QCheckBox>(CPageSetup::IDC_FIT)->click();
    EXPECT_TRUE(dlg.GetDlgItem(CPageSetup::IDC_ZOOM)->isEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(CPageSetup::IDC_ZOOM_SPIN)->isEnabled());
    dlg.item<QCheckBox>(CPageSetup::IDC_COMMENT_ON)->click();
    EXPECT_TRUE(dlg.GetDlgItem(CPageSetup::IDC_COMMENT)->isEnabled());
    // The spin writes the zoom text, a typed zoom moves the spin.
    dlg.item<QSpinBox>(CPageSetup::IDC_ZOOM_SPIN)->setValue(150);
    EXPECT_EQ(dlg.GetDlgItemText(CPageSetup::IDC_ZOOM), "150%");
    dlg.item<QLineEdit>(CPageSetup::IDC_ZOOM)->setText("300%");
    // The text was set by code rather than typed, so the change notification is sent by hand; the
    // spin is expected to follow it.
    dlg.Notify(CPageSetup::IDC_ZOOM, EN_CHANGE);
    EXPECT_EQ(dlg.item<QSpinBox>(CPageSetup::IDC_ZOOM_SPIN)->value(), 300);
    dlg.item<QPushButton>(IDCANCEL)->click();
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // Cancel must leave the store as it was, even though several controls were changed before it.
  EXPECT_FALSE(reg_->ValueExists(kPrinterKey, "HorizontalMargins"));
}

TEST_F(PrintDialogs, PageSetupStoresItsValues) {
  // The three clicks toggle boxes, so their effect depends on the defaults: fit starts ticked and
  // goes off, while vertical centring and the comment start off and go on. Horizontal centring is
  // left alone and stays on.
  ASSERT_EQ(runPageSetup([](CPageSetup& d) {
              d.SetDlgItemText(CPageSetup::IDC_LEFT, "15");
              d.SetDlgItemText(CPageSetup::IDC_RIGHT, "25");
              d.SetDlgItemText(CPageSetup::IDC_TOP, "5");
              // 1000 is the largest margin accepted; the test of refused margins uses 1001.
              d.SetDlgItemText(CPageSetup::IDC_BOTTOM, "1000");
              d.item<QCheckBox>(CPageSetup::IDC_FIT)->click();
              d.item<QCheckBox>(CPageSetup::IDC_CENTRE_V)->click();
              d.item<QCheckBox>(CPageSetup::IDC_COMMENT_ON)->click();
              d.SetDlgItemText(CPageSetup::IDC_COMMENT, "Left knee");
              d.SetDlgItemText(CPageSetup::IDC_ZOOM, "250%");
            }),
            IDOK);
  // Two margins share one value, left in the high word and right in the low word: 15 is 0x000F and
  // 25 is 0x0019. The vertical pair works the same way with top 5 (0x0005) and bottom 1000
  // (0x03E8).
  EXPECT_EQ(dword(kPrinterKey, "HorizontalMargins"), 0x000F0019u);
  EXPECT_EQ(dword(kPrinterKey, "VerticalMargins"), 0x000503E8u);
  // Bit 1 is fit, 2 vertical centring, 4 horizontal centring and 8 the comment. With fit unticked
  // and the other three on, the sum is 14.
  EXPECT_EQ(dword(kPrinterKey, "CenteringAndZoom"), 2u | 4u | 8u);
  EXPECT_EQ(dword(kPrinterKey, "Zoom"), 250u);
  std::string comment;
  ASSERT_TRUE(reg_->ReadString(kPrinterKey, "Comment", comment));
  EXPECT_EQ(comment, "Left knee");
  // And the print reads them.
  ZVprintInfo job(nullptr);
  // The defaults go in first because ApplyTo lays the stored settings over them; in the other
  // order the reset would wipe the values checked below.
  job.ResetDefaults();
  QnUIconfig::Settings<ZVpageSettings>().Get().ApplyTo(job);
  EXPECT_EQ(job.leftMargin, 15);
  EXPECT_EQ(job.rightMargin, 25);
  EXPECT_EQ(job.bottomMargin, 1000);
  EXPECT_EQ(job.fitToPage, 0);
  EXPECT_EQ(job.centreVertically, 1);
  EXPECT_EQ(job.centreHorizontally, 1);
  EXPECT_EQ(job.zoom, 250);
  EXPECT_EQ(job.printComment, 1);
  EXPECT_EQ(job.comment, "Left knee");
}

TEST_F(PrintDialogs, ZoomTextsWithoutAValidLeadingNumberKeepThePreviousZoom) {
  // The cases share one store and build on each other, so their order matters. "5%" and "abc" are
  // refused and leave the 250 of the first run, "10000%" is the highest zoom taken, and "10001"
  // leaves that 10000 in place.
  const std::pair<const char*, uint32_t> cases[] = {{"250%", 250}, {"5%", 250}, {"abc", 250}, {"10000%", 10000},
                                                    {"10001", 10000}, {"42 percent", 42}};
  for (auto [text, expected] : cases) {
    // The init-capture copies the pointer under its own name, because a structured binding could
    // not be captured directly before C++20.
    ASSERT_EQ(runPageSetup([text = text](CPageSetup& d) {
                d.item<QCheckBox>(CPageSetup::IDC_FIT)->click();
                d.SetDlgItemText(CPageSetup::IDC_ZOOM, text);
              }),
              IDOK);
    EXPECT_EQ(dword(kPrinterKey, "Zoom"), expected) << text;
  }
  EXPECT_EQ(ZVleadingNumber("12ab"), 12);
  // The digits must stand at the very start: "%12" gives -1 although a number follows, and that is
  // how a text without a zoom is told from one with it.
  EXPECT_EQ(ZVleadingNumber("%12"), -1);
}

TEST_F(PrintDialogs, PageSetupRefusesAMarginOutOfRange) {
  int boxes = 0;
  // The hook lambda captures nothing, so it reaches the local counter through this static pointer,
  // which is set anew on each run before the hook is installed.
  static int* count = nullptr;
  count = &boxes;
  QnSetMessageBoxHook([](const QString&, const QString&, uint32_t) {
    ++*count;
    return IDOK;
  });
  CPageSetup dlg;
  QTimer::singleShot(0, &dlg, [&] {
    dlg.SetDlgItemText(CPageSetup::IDC_LEFT, "1001");
    dlg.item<QPushButton>(IDOK)->click();
    // A refused OK shows one message and keeps the dialog open, so the test has to close it with
    // Cancel; without that DoModal would not return.
    EXPECT_TRUE(dlg.isVisible());  // stays open
    dlg.item<QPushButton>(IDCANCEL)->click();
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(boxes, 1);
  EXPECT_FALSE(reg_->ValueExists(kPrinterKey, "HorizontalMargins"));
}

TEST_F(PrintDialogs, PrinterChoiceListsThePrintersAndSetsTheirPaper) {
  ZVprinterList list;
  ASSERT_TRUE(list.Load());
  // The current printer is set before the dialog opens because the dialog preselects its row;
  // choosing the second printer shows that the selection is not simply the first row.
  list.SetCurrent(list.GetFilePrinter());
  CQnZvSelectPrinter dlg;
  dlg.SetPrinterList(&list);
  QTimer::singleShot(0, &dlg, [&] {
    auto* tree = dlg.item<QTreeWidget>(CQnZvSelectPrinter::IDC_LIST);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), list.GetWindowsPrinter()->GetName());
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));  // the current printer
    auto* media = dlg.item<QComboBox>(CQnZvSelectPrinter::IDC_MEDIA);
    EXPECT_EQ(media->count(), 3);  // A4, Letter, Legal
    // The system printer offers four papers; Letter in landscape is chosen for it.
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(media->count(), 4);
    EXPECT_EQ(media->itemText(2), "Letter");
    // A paper index has meaning only for its own printer: Letter is 2 here but 1 for the file
    // printer, so the combo has to be refilled when the row changes.
    media->setCurrentIndex(2);
    dlg.item<QComboBox>(CQnZvSelectPrinter::IDC_ORIENTATION)->setCurrentIndex(1);
    dlg.item<QPushButton>(IDOK)->click();
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.GetSelectedPrinter(), list.GetWindowsPrinter());
  EXPECT_EQ(list.GetWindowsPrinter()->MediaIndex(), 2);
  EXPECT_EQ(list.GetWindowsPrinter()->Orientation(), 1);
}

TEST_F(PrintDialogs, PrinterChoiceWithoutASelectedRowStaysOpen) {
  // The hook answers the message at once; a real box would wait for a click.
  QnSetMessageBoxHook([](const QString&, const QString&, uint32_t) { return IDOK; });
  ZVprinterList list;
  ASSERT_TRUE(list.Load());
  CQnZvSelectPrinter dlg;
  dlg.SetPrinterList(&list);
  QTimer::singleShot(0, &dlg, [&] {
    dlg.item<QTreeWidget>(CQnZvSelectPrinter::IDC_LIST)->clearSelection();
    dlg.item<QPushButton>(IDOK)->click();
    EXPECT_TRUE(dlg.isVisible());
    dlg.item<QPushButton>(IDCANCEL)->click();
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // With no row selected OK chooses nothing, and the later Cancel leaves the chosen printer null,
  // which callers can test for.
  EXPECT_EQ(dlg.GetSelectedPrinter(), nullptr);
}

TEST_F(PrintDialogs, CaptureDialogDefaultsAndStoredDestinations) {
  {
    CScreenCapture dlg;
    QTimer::singleShot(0, &dlg, [&] {
      EXPECT_TRUE(dlg.item<QRadioButton>(6040)->isChecked());
      EXPECT_TRUE(dlg.item<QRadioButton>(6083)->isChecked());
      EXPECT_FALSE(dlg.GetDlgItem(6081)->isEnabled());
      EXPECT_FALSE(dlg.GetDlgItem(6082)->isEnabled());
      EXPECT_TRUE(dlg.IsDlgButtonChecked(6453));
      EXPECT_TRUE(dlg.IsDlgButtonChecked(6454));
      EXPECT_FALSE(dlg.GetDlgItem(6453)->isEnabled());
      EXPECT_FALSE(dlg.GetDlgItem(6454)->isEnabled());
      // The two information boxes are ticked from the start but enabled only for some areas: 6044
      // turns them on and 6042 turns them off again.
      dlg.item<QRadioButton>(6044)->click();
      EXPECT_TRUE(dlg.GetDlgItem(6453)->isEnabled());
      EXPECT_TRUE(dlg.GetDlgItem(6454)->isEnabled());
      dlg.item<QRadioButton>(6042)->click();
      EXPECT_FALSE(dlg.GetDlgItem(6453)->isEnabled());
      dlg.item<QPushButton>(IDCANCEL)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(reg_->ValueExists(kCaptureKey, "SnapshotArea"));
  }
  // Destinations 0 and 1, whose buttons are disabled, and the unknown 7 all fall back to 2; the
  // stored 3 is kept.
  for (uint32_t stored : {0u, 1u, 7u, 3u}) {
    reg_->WriteDword(kCaptureKey, "InsertSnapshot", stored);
    CScreenCapture dlg;
    // The choice is asked for without running the dialog, so the stored value must already have
    // been read and corrected by then.
    EXPECT_EQ(dlg.Choice().destination, stored == 3 ? 3 : 2) << stored;
  }
}

TEST_F(PrintDialogs, CaptureChoicesAreStoredAndReachTheCapture) {
  CScreenCapture dlg;
  QTimer::singleShot(0, &dlg, [&] {
    dlg.item<QRadioButton>(6044)->click();
    dlg.item<QRadioButton>(6084)->click();
    dlg.item<QRadioButton>(6046)->click();
    // This click has to come after 6044: the box is disabled until that area is chosen, and Qt
    // ignores click() on a disabled button. It unticks the frame information, hence the stored 0
    // below.
    dlg.item<QCheckBox>(6454)->click();
    dlg.item<QPushButton>(IDOK)->click();
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  // The stored numbers follow the button ids: 6044 is area 4 (counted from 6040) and 6084 is
  // destination 3 (counted from 6081).
  EXPECT_EQ(dword(kCaptureKey, "SnapshotArea"), 4u);
  EXPECT_EQ(dword(kCaptureKey, "InsertSnapshot"), 3u);
  EXPECT_EQ(dword(kCaptureKey, "SnapshotType"), 1u);
  EXPECT_EQ(dword(kCaptureKey, "SnapshotImageWindowInfo"), 1u);
  EXPECT_EQ(dword(kCaptureKey, "SnapshotImageFrameInfo"), 0u);

  // The capture asks the view for the active tile with the flags; the grey type and the file follow.
  ZVcaptureChoice seen;
  // No area has this value, so the check for 4 also proves that the view was called.
  seen.area = -1;
  auto view = [&](const ZVcaptureChoice& c) {
    seen = c;
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(QColor(200, 20, 20));
    return img;
  };
  QString why;
  const QImage shot = ZVcaptureCommand::Capture(dlg.Choice(), nullptr, view, &why);
  EXPECT_EQ(seen.area, 4);
  EXPECT_FALSE(seen.frameInfo);
  ASSERT_FALSE(shot.isNull());
  // The view's picture is red (200, 20, 20), so equal red and green can come only from the grey
  // conversion.
  EXPECT_EQ(qRed(shot.pixel(5, 5)), qGreen(shot.pixel(5, 5)));  // grey
  const std::string file = (dir_ / "shot").string();
  ZVcaptureCommand::FileHook() = [&](QString& path, int& filter) {
    // The path has no extension; Deliver adds the one of the chosen filter, so the result is
    // looked for as shot.png.
    path = QString::fromStdString(file);
    filter = ZVprinterFile::Png;
    return true;
  };
  ASSERT_TRUE(ZVcaptureCommand::Deliver(shot, dlg.Choice(), nullptr));
  EXPECT_EQ(qnzvtest::runCommand("identify -format '%w %h' '" + file + ".png' 2>&1"), "40 30");
}

TEST_F(PrintDialogs, CaptureAreasAndTheClipboard) {
  QWidget main;
  main.resize(120, 90);
  main.setStyleSheet("background: rgb(0, 0, 255)");
  main.show();
  // The window has to be shown and painted before the captures below read it from the display.
  QCoreApplication::processEvents();
  // The whole screen, a dragged rectangle of it and the main window come from the display.
  ZVcaptureChoice c;
  c.area = 0;
  QString why;
  const QImage screen = ZVcaptureCommand::Capture(c, &main, {}, &why);
  ASSERT_FALSE(screen.isNull()) << why.toStdString();
  c.area = 1;
  // The hook replaces the drag. QRect takes x, y, width and height, so the capture must be 30 x
  // 40, whatever the screen's size.
  ZVcaptureCommand::RectangleHook() = [](const QImage&) { return QRect(10, 20, 30, 40); };
  EXPECT_EQ(ZVcaptureCommand::Capture(c, &main, {}, &why).size(), QSize(30, 40));
  ZVcaptureCommand::RectangleHook() = [](const QImage&) { return QRect(); };
  EXPECT_TRUE(ZVcaptureCommand::Capture(c, &main, {}, &why).isNull());
  EXPECT_TRUE(why.isEmpty());  // a cancelled drag is no failure
  c.area = 2;
  EXPECT_FALSE(ZVcaptureCommand::Capture(c, &main, {}, &why).isNull());
  // A view without a picture says so.
  c.area = 3;
  // Both this and the cancelled drag give a null image; the text in why is what tells a failure
  // from a choice not to capture.
  EXPECT_TRUE(ZVcaptureCommand::Capture(c, &main, [](const ZVcaptureChoice&) { return QImage(); }, &why).isNull());
  EXPECT_FALSE(why.isEmpty());
  // The clipboard gets a DIB of the capture.
  QImage img(24, 16, QImage::Format_RGB32);
  img.fill(QColor(10, 200, 30));
  c.destination = 2;
  ASSERT_TRUE(ZVcaptureCommand::Deliver(img, c, nullptr));
  QnImageBuffer back;
  // The clipboard is read back as a bitmap. Width and height differ, so swapped dimensions would
  // be noticed.
  ASSERT_TRUE(QnGetClipboardDib(back));
  EXPECT_EQ(back.width(), 24);
  EXPECT_EQ(back.height(), 16);
}

TEST_F(PrintDialogs, RectanglePickerFollowsTheMouse) {
  QImage screen(200, 150, QImage::Format_RGB32);
  screen.fill(Qt::white);
  QRect picked;
  // ZVpickRectangle creates its own window and blocks, so the timer has no widget to name as
  // context and finds the picker as the active modal widget.
  QTimer::singleShot(0, [&] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(50, 40));
    QTest::mouseMove(w, QPoint(80, 90));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(90, 100));
  });
  picked = ZVpickRectangle(screen, nullptr);
  // The release point decides the corner, not the last move to (80, 90). Both corners count as
  // inside, so the result is 41 x 61 pixels.
  EXPECT_EQ(picked, QRect(QPoint(50, 40), QPoint(90, 100)).normalized());
}
