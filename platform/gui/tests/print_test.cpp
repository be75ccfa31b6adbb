// Printing: a view printed to a PDF file (checked by rasterising it with pdftoppm), the page-setup
// values on the printer drawing context, mapping modes, page ranges and the preview.
#include "GuiTestApp.h"

#include "QnDocView.h"
#include "QnPrint.h"
#include "QnUser.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPrintPreviewWidget>

#include <cmath>
#include <cstdlib>

namespace {

// Page 1: a black rectangle in device pixels. Page 2: a rectangle through an isotropic mapping.
class PrintView : public QnView {
 public:
  void OnBeginPrinting(QnDC*, QnPrintInfo* info) override { begun = true; }
  void OnPrint(QnDC* dc, QnPrintInfo* info) override {
    pages.push_back(info->curPage);
    // Rewritten on each page, so after a job these hold the values of the last page printed.
    caps = {dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES), dc->GetDeviceCaps(LOGPIXELSX)};
    drawRect = info->drawRect;
    if (info->curPage == 1) {
      dc->fillSolidRect(QnRect(300, 600, 900, 1200), Qt::black);
    } else {
      // The axes would scale by 1000/100 = 10 and 1000/50 = 20. With 10 for both, the rectangle
      // covers 1000 by 500 device pixels from (200, 400). GDI wants the window extent set before
      // the viewport extent in this mode.
      dc->SetMapMode(MM_ISOTROPIC);
      dc->SetWindowExt(100, 50);
      dc->SetViewportExt(1000, 1000);  // the smaller scale (10) wins for both axes
      dc->SetViewportOrg(200, 400);
      dc->fillSolidRect(QnRect(0, 0, 100, 50), Qt::black);
    }
  }
  void OnEndPrinting(QnDC*, QnPrintInfo*) override { ended = true; }
  bool begun = false, ended = false;
  std::vector<uint32_t> pages;
  std::vector<int> caps;
  QnRect drawRect;
};

// Printer defaults and dialog hooks are global state, so each test starts from fixed settings (10
// mm margins, 300 dpi) and hands back what it found.
class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    guiApp();
    saved_ = QnPrinterDefaults();
    QnPrinterDefaults() = QnPrintSetup();
    QnPrinterDefaults().marginsMM = QMarginsF(10, 10, 10, 10);
    QnPrinterDefaults().resolution = 300;
  }
  void TearDown() override {
    QnPrinterDefaults() = saved_;
    // Hooks may refer to locals of the test that has just ended, so they must not stay installed.
    QnSetPrintDialogHook(nullptr);
    QnSetMessageBoxHook(nullptr);
  }
  // The page rasterised at 300 dpi.
  static QImage rasterise(const std::filesystem::path& pdf, int page, const qnzvtest::TempDir& dir) {
    const auto out = dir / ("page" + std::to_string(page));
    int status = 0;
    // The same number for -f and -l picks a single page, and -singlefile keeps pdftoppm from
    // adding a page number, so the image is exactly the output name plus ".png".
    qnzvtest::runCommand("pdftoppm -r 300 -png -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) +
                             " '" + pdf.string() + "' '" + out.string() + "' 2>&1",
                         &status);
    // Callers must check for this null image before they read pixels from it.
    if (status != 0) return {};
    return QImage(QString::fromStdString(out.string() + ".png"));
  }
  // The threshold of 60 out of 255 accepts near-black, so the check does not hang on an exact
  // colour.
  static bool dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 60; }
  QnPrintSetup saved_;
};

TEST_F(PrintTest, PrintToPdfDrawsTheRectangleAtTheExpectedPlace) {
  qnzvtest::TempDir dir;
  const auto pdf = dir / "out.pdf";
  PrintView view;
  QnPrintInfo info;
  // A direct job goes ahead without the print dialog, so this test installs no dialog hook.
  info.direct = true;
  info.setup.outputFile = QString::fromStdString(pdf.string());
  info.SetMaxPage(2);
  ASSERT_TRUE(view.PrintJob(info));
  EXPECT_TRUE(view.begun && view.ended);
  EXPECT_EQ(view.pages, (std::vector<uint32_t>{1, 2}));
  // A4 at 300 dpi inside 10 mm margins.
  const int margin = int(std::lround(10 / 25.4 * 300));
  EXPECT_EQ(view.caps[2], 300);
  // 10 mm is 118.1 pixels at 300 dpi, rounded to 118, so 2480 - 236 = 2244 pixels stay printable.
  EXPECT_NEAR(view.caps[0], 2480 - 2 * margin, 2);
  EXPECT_EQ(view.drawRect.width(), view.caps[0]);

  const QImage p1 = rasterise(pdf, 1, dir);
  ASSERT_FALSE(p1.isNull()) << "pdftoppm failed";
  EXPECT_NEAR(p1.width(), 2480, 2);
  // The device origin is the printable area's corner: (300, 600)-(900, 1200) plus the margin.
  const int x0 = margin + 300, y0 = margin + 600, x1 = margin + 900, y1 = margin + 1200;
  // The rectangle runs from (418, 718) to (1018, 1318) on the page. Samples lie 3 pixels inside
  // two corners and 4 outside each edge, which leaves room for rounding and softened edges.
  EXPECT_TRUE(dark(p1, x0 + 3, y0 + 3));
  EXPECT_TRUE(dark(p1, x1 - 3, y1 - 3));
  EXPECT_FALSE(dark(p1, x0 - 4, y0 + 20));
  EXPECT_FALSE(dark(p1, x1 + 4, y0 + 20));
  EXPECT_FALSE(dark(p1, x0 + 20, y0 - 4));
  EXPECT_FALSE(dark(p1, x0 + 20, y1 + 4));

  // Page 2: 100 x 50 logical units at scale 10 from the viewport origin (200, 400).
  const QImage p2 = rasterise(pdf, 2, dir);
  ASSERT_FALSE(p2.isNull());
  const int ax = margin + 200, ay = margin + 400;
  EXPECT_TRUE(dark(p2, ax + 3, ay + 3));
  EXPECT_TRUE(dark(p2, ax + 996, ay + 496));
  EXPECT_FALSE(dark(p2, ax + 1004, ay + 250));
  // Tells the scales apart: a vertical scale of 20 would make the rectangle 1000 pixels high and
  // darken this point.
  EXPECT_FALSE(dark(p2, ax + 500, ay + 504));
}

TEST_F(PrintTest, PageSetupValuesReachThePrinterDrawingContext) {
  QnSetPrintDialogHook([](QnPrintInfo* info, QnPrintSetup& s) {
    // Page setup passes no print info, while the print dialog does. A wrong call is cancelled
    // here, and the IDOK check below then fails.
    if (info) return IDCANCEL;
    s.pageSize = QPageSize(QPageSize::A5);
    s.orientation = QPageLayout::Landscape;
    s.marginsMM = QMarginsF(20, 5, 20, 5);
    return IDOK;
  });
  // The hook's values land in QnPrinterDefaults itself, from which the printer context below is
  // built.
  ASSERT_EQ(QnDoPageSetupDialog(QnPrinterDefaults(), nullptr), IDOK);
  qnzvtest::TempDir dir;
  QnPrinterDC pdc(QnPrinterDefaults());
  ASSERT_GT(pdc.StartDoc("caps", QString::fromStdString((dir / "caps.pdf").string())), 0);
  // At 300 dpi, 20 mm gives 236 pixels and 5 mm gives 59.
  const int mx = int(std::lround(20 / 25.4 * 300)), my = int(std::lround(5 / 25.4 * 300));
  // A5 landscape: 210 x 148 mm.
  EXPECT_NEAR(pdc.GetDeviceCaps(PHYSICALWIDTH), 2480, 2);
  EXPECT_NEAR(pdc.GetDeviceCaps(PHYSICALHEIGHT), 1748, 2);
  // Margins are kept in points, so their pixels may differ by a few from the millimetres.
  EXPECT_NEAR(pdc.GetDeviceCaps(PHYSICALOFFSETX), mx, 3);
  EXPECT_NEAR(pdc.GetDeviceCaps(PHYSICALOFFSETY), my, 3);
  // 2480 - 472 = 2008 across and 1748 - 118 = 1630 down; the tolerance is doubled because two
  // margins add up.
  EXPECT_NEAR(pdc.GetDeviceCaps(HORZRES), 2480 - 2 * mx, 6);
  EXPECT_NEAR(pdc.GetDeviceCaps(VERTRES), 1748 - 2 * my, 6);
  // Holds exactly because the left and right margins are equal.
  EXPECT_EQ(pdc.GetDeviceCaps(PHYSICALWIDTH) - pdc.GetDeviceCaps(HORZRES), 2 * pdc.GetDeviceCaps(PHYSICALOFFSETX));
  EXPECT_EQ(pdc.GetDeviceCaps(LOGPIXELSY), 300);
  EXPECT_EQ(pdc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(pdc.GetDeviceCaps(NUMCOLORS), -1);
  ASSERT_NE(pdc.dc(), nullptr);
  EXPECT_EQ(pdc.dc()->GetDeviceCaps(HORZRES), pdc.GetDeviceCaps(HORZRES));
  // Calls must nest as StartDoc, StartPage, EndPage, EndDoc; one out of order returns a negative
  // value.
  EXPECT_GT(pdc.StartPage(), 0);
  EXPECT_LT(pdc.StartPage(), 0);  // already in a page
  EXPECT_GT(pdc.EndPage(), 0);
  EXPECT_GT(pdc.EndDoc(), 0);
  EXPECT_LT(pdc.EndDoc(), 0);
  // A grey printer reports two colours.
  QnPrintSetup grey = QnPrinterDefaults();
  grey.color = false;
  QnPrinterDC g(grey);
  EXPECT_EQ(g.GetDeviceCaps(NUMCOLORS), 2);
}

TEST_F(PrintTest, PrintDialogChoosesTheFileAndThePageRange) {
  qnzvtest::TempDir dir;
  const auto pdf = dir / "range.pdf";
  QnSetPrintDialogHook([&](QnPrintInfo* info, QnPrintSetup& s) {
    if (!info) return IDCANCEL;
    s.outputFile = QString::fromStdString(pdf.string());
    // PD_PAGENUMS goes with the from and to pages set next, which narrow the five-page job to
    // pages 2 and 3.
    info->flags |= PD_PAGENUMS | PD_PRINTTOFILE;
    info->SetFromPage(2);
    info->SetToPage(3);
    return IDOK;
  });
  PrintView view;
  QnPrintInfo info;
  info.SetMaxPage(5);
  ASSERT_TRUE(view.PrintJob(info));
  EXPECT_EQ(view.pages, (std::vector<uint32_t>{2, 3}));
  int status = 0;
  const std::string out = qnzvtest::runCommand("pdfinfo '" + pdf.string() + "'", &status);
  ASSERT_EQ(status, 0) << out;
  const size_t at = out.find("Pages:");
  ASSERT_NE(at, std::string::npos) << out;
  // The 6 skips "Pages:" and atoi skips the blanks after it. The file holds two pages, although
  // the view saw them numbered 2 and 3.
  EXPECT_EQ(std::atoi(out.c_str() + at + 6), 2) << out;

  // Cancelling the dialog prints nothing.
  QnSetPrintDialogHook([](QnPrintInfo*, QnPrintSetup&) { return IDCANCEL; });
  PrintView other;
  QnPrintInfo info2;
  EXPECT_FALSE(other.PrintJob(info2));
  EXPECT_TRUE(other.pages.empty());
}

TEST_F(PrintTest, AJobWithoutAKnownLastPagePrintsOnePage) {
  qnzvtest::TempDir dir;
  PrintView view;
  QnPrintInfo info;
  info.direct = true;
  info.setup.outputFile = QString::fromStdString((dir / "one.pdf").string());
  // SetMaxPage was not called, and the job stops after page 1.
  ASSERT_TRUE(view.PrintJob(info));
  EXPECT_EQ(view.pages, (std::vector<uint32_t>{1}));
}

TEST_F(PrintTest, AnUnwritableFileFailsWithAMessage) {
  int boxes = 0;
  // A static pointer can be used in the hook without a capture, so the lambda still converts to a
  // plain function pointer.
  static int* counter = nullptr;
  counter = &boxes;
  QnSetMessageBoxHook([](const QString&, const QString&, uint32_t) {
    ++*counter;
    return IDOK;
  });
  PrintView view;
  QnPrintInfo info;
  info.direct = true;
  info.setup.outputFile = "/nonexistent-folder/x/out.pdf";
  EXPECT_FALSE(view.PrintJob(info));
  // One failed job raises exactly one message box, and it ends before OnPrint is called.
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(view.pages.empty());
}

TEST_F(PrintTest, PreviewDrawsThePagesOfTheView) {
  PrintView view;
  QnPrintInfo info;
  info.preview = true;
  info.SetMaxPage(2);
  QPrintPreviewWidget* w = QnCreatePrintPreview(&view, info, nullptr);
  w->resize(400, 500);
  w->updatePreview();
  EXPECT_EQ(w->pageCount(), 2);
  // OnPrint appends on every call, so this also shows that one update draws each page just once.
  EXPECT_EQ(view.pages, (std::vector<uint32_t>{1, 2}));
  // The widget has no parent to delete it, and it draws through view, so it goes while view still
  // exists.
  delete w;
}

}  // namespace
