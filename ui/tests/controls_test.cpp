/*
 * Drives the custom widgets and small dialogs of the UI library as a user would, with synthetic
 * mouse and key events, and checks pixels, texts, messages and return values. The fixture loads
 * the test resources before each test, since dialogs and numbered strings come from them. Modal
 * dialogs and popups block their caller, so a test queues a single-shot timer first and acts from
 * inside the nested event loop. Hooks for the folder dialog, the colour dialog and link opening
 * are process-wide, so a test that sets one clears it before it ends.
 */
#include "CListCtrlEx.h"
#include "CQnUIDirDialog.h"
#include "CQnUIThemeHelper.h"
#include "CQnUIaboutDlg.h"
#include "CQnUIhyperLink.h"
#include "CQnUIscrollDlg.h"
#include "CQnUItableCtrl.h"
#include "CQnUIwaitingBox.h"
#include "QnUIcolorSelect.h"
#include "QnUIscreens.h"
#include "UiTestRes.h"

#include "QnShell.h"
#include "QnUIdibSection.h"
#include "QnUser.h"

#include <QHeaderView>
#include <QSlider>
#include <QTest>
#include <QTimer>

using namespace uitest;

class Controls : public ::testing::Test {
 protected:
  void SetUp() override { loadResources(); }
};

// The blend moves each channel towards white by the factor and cuts off the fraction: 100 + 0.7 x
// 155 = 208.5 gives 208, and 51 + 0.55 x 204 = 163.2 gives 163. A factor of 1.5 lies outside 0 to
// 1 and leaves the colour as it was.
TEST_F(Controls, ThemeIsFlatAndBlendsRoundDown) {
  EXPECT_TRUE(QnUIuseFlatStyle());
  EXPECT_EQ(CQnUIThemeHelper::Instance().GetComCtlVersion(), 610);
  EXPECT_EQ(QnUIgetComCtlVersion(), 610);
  EXPECT_TRUE(EnableThemeDialogTexture(nullptr, ETDT_ENABLETAB));
  struct Case {
    QColor in;
    double f;
    QColor out;
  } cases[] = {{QColor(0, 100, 255), 0.7, QColor(178, 208, 255)},  // 0 + 0.7 x 255 = 178.5
               {QColor(10, 20, 30), 1.0, QColor(255, 255, 255)},
               {QColor(10, 20, 30), 0.0, QColor(10, 20, 30)},
               {QColor(10, 20, 30), 1.5, QColor(10, 20, 30)},
               {QColor(51, 153, 255), 0.55, QColor(163, 209, 255)}};
  for (const Case& c : cases) EXPECT_EQ(QnUIblendColor(c.in, c.f).rgb(), c.out.rgb()) << c.f;
}

// Colours and item data belong to the item and not to the row number, so both must travel with it
// when the list is sorted.
TEST_F(Controls, ListRowsKeepTheirColoursThroughSortingAndSelection) {
  CListCtrlEx list;
  list.resize(300, 160);
  list.InsertColumn(0, "Name", CListCtrlEx::LVCFMT_LEFT, 100);
  list.InsertColumn(1, "Value", CListCtrlEx::LVCFMT_RIGHT, 100);
  const struct {
    const char* name;
    const char* value;
    QColor back;
  } rows[] = {{"beta", "2", QColor(250, 200, 200)}, {"gamma", "3", QColor(200, 250, 200)},
              {"alpha", "1", QColor(200, 200, 250)}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.InsertItem(i, rows[i].name), i);
    list.SetItemText(i, 1, rows[i].value);
    // The data are 100 for beta, 101 for gamma and 102 for alpha, which identifies an item after a
    // sort whatever row it lands in.
    list.SetItemData(i, uintptr_t(100 + i));
    EXPECT_TRUE(list.SetItemProperties(i, Qt::black, rows[i].back));
  }
  // Row 7 does not exist in a list of three, so the call reports failure.
  EXPECT_FALSE(list.SetItemProperties(7, Qt::black, Qt::red));
  list.SetDrawFlags(CListCtrlEx::kOwnerDraw | CListCtrlEx::kFullWidth);
  list.show();
  list.SortItems(0, true);
  ASSERT_EQ(list.GetItemText(0, 0), "alpha");
  EXPECT_EQ(list.GetItemData(0), uintptr_t(102));
  QColor back;
  list.GetItemProperties(0, nullptr, &back);
  EXPECT_EQ(back, rows[2].back);
  list.SetSelectionMark(0);
  list.topLevelItem(0)->setSelected(true);
  QApplication::processEvents();
  const QImage img = list.viewport()->grab().toImage();
  for (int r = 0; r < 3; ++r) {
    const QRect rr = list.visualItemRect(list.topLevelItem(r));
    // Maps the displayed row back to its index in rows: after the ascending sort alpha (2) comes
    // first, then beta (0), then gamma (1).
    const int name = r == 0 ? 2 : r == 1 ? 0 : 1;  // alpha, beta, gamma
    // Inside both columns (full width), the selected row included, the row's own colour.
    EXPECT_EQ(QColor(img.pixel(rr.left() + 60, rr.center().y())).rgb(), rows[name].back.rgb()) << r;
    // The first column is 100 pixels wide, so x = 150 lies in the second one.
    EXPECT_EQ(QColor(img.pixel(150, rr.center().y())).rgb(), rows[name].back.rgb()) << r;
  }
  const QRect sel = list.visualItemRect(list.topLevelItem(0));
  // Selection shows in the highlight colour at the top edge of the row, while the loop above found
  // the row's own colour at its centre. Filling the whole row would hide that colour.
  EXPECT_EQ(QColor(img.pixel(50, sel.top())).rgb(), list.palette().color(QPalette::Highlight).rgb());
  // Without the full-width flag only the first column is coloured.
  list.SetDrawFlags(CListCtrlEx::kOwnerDraw);
  QApplication::processEvents();
  const QImage first = list.viewport()->grab().toImage();
  const QRect r1 = list.visualItemRect(list.topLevelItem(1));
  EXPECT_EQ(QColor(first.pixel(150, r1.center().y())).rgb(), list.palette().color(QPalette::Base).rgb());
  // Descending by value puts gamma (3) first, and its data 101 is then found at row 0.
  list.SortItems(1, false);
  EXPECT_EQ(list.GetItemText(0, 0), "gamma");
  EXPECT_EQ(list.FindItemByData(101), 0);

  list.SetItemText(0, 0, "a much longer name than the column is wide");
  list.AutoSizeColumns(0);
  EXPECT_GT(list.columnWidth(0), list.fontMetrics().horizontalAdvance("a much longer name than the column is wide"));
  list.DeleteAllItems();
  // With no rows left the width comes from the header text, and it does not fall below 10 pixels.
  list.AutoSizeColumns();
  EXPECT_GE(list.columnWidth(1), 10);
  EXPECT_GE(list.columnWidth(1), list.header()->fontMetrics().horizontalAdvance("Value"));
}

// Cells are 8 pixels apart with one closing line, so 16 cells take 16 x 8 + 1 = 129 pixels. The
// point (37, 19) is in column 37 / 8 + 1 = 5 and row 19 / 8 + 1 = 3.
TEST_F(Controls, TablePickerAnswersTheCellClicked) {
  struct Host : QWidget, QnWnd {
    Host() : QnWnd(this) {
      onMessage(registerWindowMessage("WM_QNZV_TILEMODECUSTOM_SET"), [this](WPARAM w, LPARAM l) {
        got.emplace_back(w, l);
        return LRESULT(0);
      });
    }
    std::vector<std::pair<WPARAM, LPARAM>> got;
  } host;
  host.resize(200, 200);
  auto* t = new CQnUItableCtrl(&host);
  t->SetMessage(registerWindowMessage("WM_QNZV_TILEMODECUSTOM_SET"));
  host.show();
  EXPECT_EQ(t->size(), QSize(129, 129));
  EXPECT_EQ(t->rows(), 4);
  EXPECT_EQ(t->columns(), 4);
  struct Case {
    QPoint at;
    int rows, columns;
  } cases[] = {{{4, 4}, 1, 1}, {{37, 19}, 3, 5}, {{127, 127}, 16, 16}, {{8, 15}, 2, 2}};
  for (const Case& c : cases) {
    QTest::mouseMove(t, c.at);
    EXPECT_EQ(t->rows(), c.rows) << c.at.x();
    EXPECT_EQ(t->columns(), c.columns);
    // Emptied before each click, so that a size of one means the message of this click.
    host.got.clear();
    QTest::mouseClick(t, Qt::LeftButton, {}, c.at);
    ASSERT_TRUE(pumpUntil([&] { return host.got.size() == 1; }));
    // The word parameter has the columns in its high half and the rows in its low half: 5 columns
    // by 3 rows is 0x50003. The other parameter packs the global click position the same way, y
    // above x.
    EXPECT_EQ(host.got[0].first, WPARAM((c.columns << 16) | c.rows));
    const QPoint g = t->mapToGlobal(c.at);
    EXPECT_EQ(host.got[0].second, LPARAM((g.y() << 16) | g.x()));
  }
  // Pixel 128 is the closing line behind the last cell, which belongs to no cell and gives (0, 0).
  EXPECT_EQ(t->CellAt(QPoint(128, 3)), QPoint(0, 0));
  // The order is rows, then columns: 5 x 8 + 1 = 41 wide and 3 x 8 + 1 = 25 high. The 2 by 2
  // choice of the last case fits the new limits and stays.
  t->SetMaximum(3, 5);
  EXPECT_EQ(t->size(), QSize(41, 25));
  EXPECT_EQ(t->rows(), 2);
}

TEST_F(Controls, WaitingBoxShowsOverItsOwnerWithoutBlocking) {
  QWidget owner;
  owner.setGeometry(100, 100, 400, 300);
  owner.show();
  bool ticked = false;
  QTimer::singleShot(20, [&] { ticked = true; });
  {
    // The text comes from string resource 38030. The box lives in its own scope because its
    // destructor has to take the wait cursor away again.
    CQnUIwaitingBox box(&owner, 38030, true);
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.text(), "Send");
    EXPECT_TRUE(owner.frameGeometry().contains(box.geometry().center()));
    EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
              Qt::WaitCursor);
    EXPECT_TRUE(pumpUntil([&] { return ticked; }));  // the event loop runs while the box shows
    box.SetText("Loading 3 of 9");
    EXPECT_EQ(box.text(), "Loading 3 of 9");
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  owner.hide();
  CQnUIwaitingBox hidden(&owner, QStringLiteral("x"));
  EXPECT_FALSE(hidden.isVisible());  // only over a visible owner
}

TEST_F(Controls, FolderDialogAndSliderDialog) {
  // The hook answers in place of the folder dialog. An empty string counts as cancelled, so
  // DoModal gives IDCANCEL and the path stays empty.
  QnSetFolderDialogHook([](const QString& title, const QString& dir) {
    return title == "Export to" ? dir + "/chosen" : QString();
  });
  CQnUIDirDialog d("Export to", "/tmp");
  EXPECT_EQ(d.DoModal(), IDOK);
  EXPECT_EQ(d.GetPathName(), "/tmp/chosen");
  CQnUIDirDialog c("Other", "/tmp");
  EXPECT_EQ(c.DoModal(), IDCANCEL);
  EXPECT_EQ(c.GetPathName(), "");
  QnSetFolderDialogHook(nullptr);

  CQnUIscrollDlg s("Delay", "Seconds", 1, 20, 99);
  EXPECT_EQ(s.GetValue(), 20);  // clamped into the range
  // Queued before DoModal, which returns only when the dialog closes; the timer then fires in the
  // dialog's own event loop.
  QTimer::singleShot(30, [&] {
    auto* slider = s.item<QSlider>(CQnUIscrollDlg::IDC_SLIDER);
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 20);
    EXPECT_EQ(s.GetDlgItemText(CQnUIscrollDlg::IDC_LABEL), "Seconds");
    EXPECT_EQ(s.windowTitle(), "Delay");
    slider->setSliderPosition(7);  // as a drag moves it
    EXPECT_EQ(s.GetDlgItemInt(CQnUIscrollDlg::IDC_VALUE), 7);
    s.OnOK();
  });
  EXPECT_EQ(s.DoModal(), IDOK);
  EXPECT_EQ(s.GetValue(), 7);
  CQnUIscrollDlg cancel("Delay", "Seconds", 1, 20, 5);
  QTimer::singleShot(30, [&] {
    cancel.item<QSlider>(CQnUIscrollDlg::IDC_SLIDER)->setValue(9);
    cancel.OnCancel();
  });
  EXPECT_EQ(cancel.DoModal(), IDCANCEL);
  // Cancel drops the slider's 9 and keeps the 5 the dialog was made with.
  EXPECT_EQ(cancel.GetValue(), 5);
}

TEST_F(Controls, ColourPickerAnswersTheSwatchOrNothing) {
  const auto& colors = QnUIcolorSelect::Colors();
  ASSERT_EQ(colors.size(), 40u);
  // Pick blocks until its popup closes, so the click has to be queued before the call. The point
  // is local to the popup.
  auto clickIn = [](QPoint local) {
    QTimer::singleShot(30, [local] {
      if (QWidget* w = QApplication::activePopupWidget()) QTest::mouseClick(w, Qt::LeftButton, {}, local);
    });
  };
  // The probe is not shown; it only supplies the layout, which holds for the popup that Pick opens
  // itself.
  QnUIcolorSelect probe(Qt::black);
  clickIn(probe.SwatchRect(10).center());
  EXPECT_EQ(QnUIcolorSelect::Pick(QPoint(50, 50), Qt::black), colors[10]);
  QTimer::singleShot(30, [] {
    if (QWidget* w = QApplication::activePopupWidget()) QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_EQ(QnUIcolorSelect::Pick(QPoint(50, 50), Qt::black), std::nullopt);
  // The hook replaces the full colour dialog behind the "more" area. It receives the current
  // colour, and an empty answer, as in the next hook, makes Pick return nothing.
  QnUIcolorSelect::SetDialogHook([](QColor c) { return std::optional<QColor>(c.lighter()); });
  clickIn(probe.MoreRect().center());
  EXPECT_EQ(QnUIcolorSelect::Pick(QPoint(50, 50), QColor(100, 0, 0)), QColor(100, 0, 0).lighter());
  QnUIcolorSelect::SetDialogHook([](QColor) { return std::optional<QColor>(); });
  clickIn(probe.MoreRect().center());
  EXPECT_EQ(QnUIcolorSelect::Pick(QPoint(50, 50), Qt::red), std::nullopt);
  QnUIcolorSelect::SetDialogHook(nullptr);
  EXPECT_EQ(probe.HitTest(QPoint(1, 1)), -1);
}

TEST_F(Controls, ScreensAboutBoxAndLinks) {
  EXPECT_GE(GetScreenCount(), 1);
  QnRect r;
  EXPECT_TRUE(GetScreenRect(0, r));
  EXPECT_FALSE(r.isEmpty());
  QnRect none;
  // Screen numbers start at 0, so the count itself is the first number out of range.
  EXPECT_FALSE(GetScreenRect(GetScreenCount(), none));
  QWidget w;
  w.resize(200, 100);
  CenterWindowOnScreen(&w, -1);
  // The centre is compared with that of screen 0; two pixels of difference are allowed for
  // rounding.
  EXPECT_LE(std::abs(w.frameGeometry().center().x() - (r.left + r.width() / 2)), 2);

  std::vector<QString> opened;
  // The hook records the address and returns true to report it as opened, so no browser starts.
  QnUIsetLinkHook([&](const QString& u) {
    opened.push_back(u);
    return true;
  });
  CQnUIaboutDlg about("0.1", "https://example.org/viewer");
  QTimer::singleShot(30, [&] {
    EXPECT_EQ(about.GetDlgItemText(CQnUIaboutDlg::IDC_VERSION), "Version 0.1");
    ASSERT_TRUE(about.link());
    EXPECT_EQ(about.link()->text(), "https://example.org/viewer");
    QTest::mouseClick(about.link(), Qt::LeftButton, {}, QPoint(3, 3));
    about.OnOK();
  });
  EXPECT_EQ(about.DoModal(), IDOK);
  EXPECT_EQ(opened, std::vector<QString>{"https://example.org/viewer"});
  // The target here is a command line and not a web address. The click must not reach the hook, so
  // the count stays at the one link from the about box and the link is not marked as visited.
  CQnUIhyperLink bad;
  bad.SetLink("run me", "sh -c 'rm -rf ~'");
  bad.show();
  QTest::mouseClick(&bad, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_FALSE(bad.visited());
  QnUIsetLinkHook(nullptr);
}

// A bitmap's header block must be enough to build a second bitmap of the same shape. The block
// takes 40 bytes of header plus 256 colours of 4 bytes, 1064 in all.
TEST_F(Controls, DibSectionFromAHeaderBlock) {
  CQnUIdibSection src;
  CQnUIdibPalette grey;
  ASSERT_TRUE(grey.CreateGrey());
  // A negative height means the rows run from the top down; GetSize still reports 3.
  ASSERT_TRUE(src.Create(5, -3, 8, &grey));
  std::vector<uint8_t> info = src.GetBitmapInfo();
  ASSERT_EQ(info.size(), 1064u);
  CQnUIdibSection dib;
  ASSERT_TRUE(dib.CreateDibSection(info.data(), info.size()));
  EXPECT_EQ(dib.GetSize(), QSize(5, 3));
  EXPECT_EQ(dib.GetBitCount(), 8);
  EXPECT_TRUE(dib.IsTopDown());
  EXPECT_EQ(dib.GetColorTable()[77], qRgb(77, 77, 77));
  // Rows are padded to a multiple of 4 bytes, so 5 pixels of 8 bits take 8.
  EXPECT_EQ(dib.GetStride(), 8);

  CQnUIdibSection rgb;
  ASSERT_TRUE(rgb.Create(3, 2, 24));
  std::vector<uint8_t> info24 = rgb.GetBitmapInfo();
  ASSERT_TRUE(dib.CreateDibSection(info24.data(), info24.size()));
  EXPECT_EQ(dib.GetBitCount(), 24);
  EXPECT_FALSE(dib.IsTopDown());

  // Each entry spoils one property of a good block by its offset in the bitmap header: width at 4,
  // bit count at 14, compression at 16, colours used at 32. Bytes 01 01 there make 257 colours,
  // one more than 8 bits can address.
  struct Bad {
    const char* why;
    std::function<void(std::vector<uint8_t>&)> spoil;
  } bads[] = {{"short", [](std::vector<uint8_t>& b) { b.resize(30); }},
              {"short colour table", [](std::vector<uint8_t>& b) { b.resize(40 + 100); }},
              {"compressed", [](std::vector<uint8_t>& b) { b[16] = 1; }},
              {"4 bits", [](std::vector<uint8_t>& b) { b[14] = 4; }},
              {"too many colours", [](std::vector<uint8_t>& b) { b[32] = 0x01; b[33] = 0x01; }},
              {"huge", [](std::vector<uint8_t>& b) { b[4] = 0xFF; b[5] = 0xFF; b[6] = 0xFF; b[7] = 0x7F; }}};
  for (const Bad& b : bads) {
    std::vector<uint8_t> block = info;
    b.spoil(block);
    EXPECT_FALSE(dib.CreateDibSection(block.data(), block.size())) << b.why;
    // A refused block also drops the bitmap held before, here the 24-bit one on the first pass, so
    // the object does not keep an old picture after a failure.
    EXPECT_FALSE(dib.IsValid()) << b.why;
  }
  EXPECT_FALSE(dib.CreateDibSection(nullptr, 40));
}
