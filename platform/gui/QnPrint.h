// Printing over QPrinter: the printer settings an application keeps (printer, paper, orientation,
// margins), the print, page-setup and print-preview dialogs, the print job of a view, and the printer
// drawing context with its device capabilities, pages and documents. Printing to a file writes PDF.
#pragma once

#include "QnGdi.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

// Device capability indices.
constexpr int DRIVERVERSION = 0, TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10,
              BITSPIXEL = 12, PLANES = 14, NUMCOLORS = 24, RASTERCAPS = 38, LOGPIXELSX = 88, LOGPIXELSY = 90,
              PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113;
constexpr int DT_RASDISPLAY = 1, DT_RASPRINTER = 2;
constexpr int RC_BITBLT = 0x1, RC_STRETCHBLT = 0x800, RC_DIBTODEV = 0x200, RC_STRETCHDIB = 0x2000;
// Print dialog flags.
constexpr uint32_t PD_ALLPAGES = 0x0, PD_SELECTION = 0x1, PD_PAGENUMS = 0x2, PD_NOSELECTION = 0x4,
                   PD_NOPAGENUMS = 0x8, PD_PRINTTOFILE = 0x20;
constexpr int SP_ERROR = -1;

// The printer and page choices. An empty printer name is the system's default printer; an output file
// prints to that PDF file.
struct QnPrintSetup {
  QString printerName;
  QString outputFile;
  QPageSize pageSize = QPageSize(QPageSize::A4);
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  QMarginsF marginsMM;  // the printable area inside the paper
  int copies = 1;
  int resolution = 300;  // dots per inch
  bool color = true;
};
// The application's printer defaults: what page setup changes and every print starts from.
QnPrintSetup& QnPrinterDefaults();

// The print job of one print: the page range, the current page, the drawing rectangle of a page, and the
// dialog's choices.
class QnPrintInfo {
 public:
  QnPrintInfo();
  QnPrintSetup setup;
  uint32_t flags = PD_ALLPAGES | PD_NOSELECTION;
  uint32_t GetMinPage() const { return minPage_; }
  uint32_t GetMaxPage() const { return maxPage_; }
  void SetMinPage(uint32_t p) { minPage_ = p; }
  void SetMaxPage(uint32_t p) { maxPage_ = p; }
  uint32_t GetFromPage() const { return fromPage_; }
  uint32_t GetToPage() const { return toPage_; }
  void SetFromPage(uint32_t p) { fromPage_ = p; }
  void SetToPage(uint32_t p) { toPage_ = p; }
  bool pageRange() const { return flags & PD_PAGENUMS; }
  bool printToFile() const { return flags & PD_PRINTTOFILE; }
  uint32_t curPage = 1;
  bool direct = false;   // no print dialog
  bool preview = false;  // drawing for the preview
  bool continuePrinting = true;
  QnRect drawRect;  // the page's printable area in device pixels
  QString docName;

 private:
  uint32_t minPage_ = 1, maxPage_ = 0xFFFF, fromPage_ = 1, toPage_ = 0xFFFF;
};

// Runs the print dialog on a job (printer, range, copies, print to file); IDOK or IDCANCEL.
int QnDoPrintDialog(QnPrintInfo& info, QWidget* parent);
// Runs the page-setup dialog on printer settings; IDOK or IDCANCEL.
int QnDoPageSetupDialog(QnPrintSetup& setup, QWidget* parent);
// Lets tests answer both dialogs: `info` is null for page setup.
void QnSetPrintDialogHook(std::function<int(QnPrintInfo* info, QnPrintSetup& setup)> hook);

class QnPrinterDC {
 public:
  explicit QnPrinterDC(const QnPrintSetup& setup);
  // Over a printer made elsewhere (the preview's), which it does not own.
  explicit QnPrinterDC(QPrinter* borrowed);
  ~QnPrinterDC();
  QnPrinterDC(const QnPrinterDC&) = delete;
  QnPrinterDC& operator=(const QnPrinterDC&) = delete;

  QPrinter* printer() const { return printer_; }
  bool isValid() const;
  int GetDeviceCaps(int index) const;

  // The document and its pages; a negative answer (SP_ERROR) is a failure. The drawing context exists
  // from StartDoc to EndDoc.
  int StartDoc(const QString& docName, const QString& outputFile = {});
  int StartPage();
  int EndPage();
  int EndDoc();
  // Ends the document and discards what was written to a file.
  int AbortDoc();
  QnDC* dc() const { return dc_.get(); }

 private:
  std::unique_ptr<QPrinter> owned_;
  QPrinter* printer_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<QnDC> dc_;
  int pages_ = 0;
  bool inPage_ = false;
};

// The device capabilities of any paint device (a printer, a widget, an image).
int QnDeviceCaps(const QPaintDevice* device, int index);

// The preview of a view's print: a preview widget that draws the pages through the view's print
// handlers, and the modal preview dialog.
class QnView;
class QPrintPreviewWidget;
QPrintPreviewWidget* QnCreatePrintPreview(QnView* view, QnPrintInfo& info, QWidget* parent);
int QnRunPrintPreview(QnView* view, QWidget* parent);
// Applies printer settings to a printer.
void QnApplyPrintSetup(QPrinter& printer, const QnPrintSetup& setup);
