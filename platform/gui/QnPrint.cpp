/*
 * Carries a view's print run from the shared defaults to paper, PDF or preview. A QnPrintInfo
 * copies the defaults, the dialogs edit that copy, and QnApplyPrintSetup puts it on a QPrinter
 * before a QPainter opens on it. PrintPages then calls the view's handlers page by page over a
 * QnPrinterDC, which refuses page calls with SP_ERROR until StartDoc has succeeded. The mapping
 * code stores window and viewport origins and extents and turns them into the painter's world
 * transform.
 */
#include "QnPrint.h"

#include "QnDocView.h"
#include "QnUser.h"

#include <QFile>
#include <QImage>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <cmath>
#include <cstdlib>

QnPrintSetup& QnPrinterDefaults() {
  static QnPrintSetup s;
  return s;
}

QnPrintInfo::QnPrintInfo() : setup(QnPrinterDefaults()) {}

namespace {
std::function<int(QnPrintInfo*, QnPrintSetup&)>& printHook() {
  static std::function<int(QnPrintInfo*, QnPrintSetup&)> h;
  return h;
}

// Copies an accepted dialog's choices back. Resolution is not read, so it keeps its earlier value.
// File output clears the printer name, leaving outputFile as the target.
void readBack(const QPrinter& p, QnPrintSetup& s) {
  s.printerName = p.outputFormat() == QPrinter::NativeFormat ? p.printerName() : QString();
  s.outputFile = p.outputFileName();
  const QPageLayout l = p.pageLayout();
  s.pageSize = l.pageSize();
  s.orientation = l.orientation();
  s.marginsMM = l.margins(QPageLayout::Millimeter);
  s.copies = std::max(1, p.copyCount());
  s.color = p.colorMode() == QPrinter::Color;
}
}  // namespace

void QnSetPrintDialogHook(std::function<int(QnPrintInfo*, QnPrintSetup&)> hook) { printHook() = std::move(hook); }

// The output file wins over the printer name; with both empty the printer keeps its current
// target. The target is set first so that resolution and layout are applied to the output that
// will be used.
void QnApplyPrintSetup(QPrinter& p, const QnPrintSetup& s) {
  if (!s.outputFile.isEmpty()) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(s.outputFile);
  } else if (!s.printerName.isEmpty()) {
    p.setPrinterName(s.printerName);
  }
  p.setResolution(s.resolution > 0 ? s.resolution : 300);
  // With full page off, painting starts at the corner of the printable area, which agrees with the
  // HORZRES and VERTRES that QnDeviceCaps takes from the paint rectangle.
  p.setFullPage(false);
  p.setPageLayout(QPageLayout(s.pageSize, s.orientation, s.marginsMM, QPageLayout::Millimeter));
  p.setCopyCount(std::max(1, s.copies));
  p.setColorMode(s.color ? QPrinter::Color : QPrinter::GrayScale);
}

int QnDoPrintDialog(QnPrintInfo& info, QWidget* parent) {
  // With a hook set, no QPrinter is made and nothing is read back: the hook has to change the job
  // and the settings itself, and its result is the answer.
  if (printHook()) return printHook()(&info, info.setup);
  QPrinter printer(QPrinter::HighResolution);
  QnApplyPrintSetup(printer, info.setup);
  QPrintDialog dlg(&printer, parent);
  QAbstractPrintDialog::PrintDialogOptions o = QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize;
  if (!(info.flags & PD_NOPAGENUMS)) o |= QAbstractPrintDialog::PrintPageRange;
  dlg.setOptions(o);
  dlg.setMinMax(int(info.GetMinPage()), int(std::min<uint32_t>(info.GetMaxPage(), 0x7FFFFFFF)));
  if (dlg.exec() != QDialog::Accepted) return IDCANCEL;
  readBack(printer, info.setup);
  info.flags &= ~(PD_PAGENUMS | PD_PRINTTOFILE);
  if (printer.printRange() == QPrinter::PageRange) {
    info.flags |= PD_PAGENUMS;
    info.SetFromPage(uint32_t(printer.fromPage()));
    info.SetToPage(uint32_t(printer.toPage()));
  }
  if (!info.setup.outputFile.isEmpty()) info.flags |= PD_PRINTTOFILE;
  return IDOK;
}

int QnDoPageSetupDialog(QnPrintSetup& setup, QWidget* parent) {
  if (printHook()) return printHook()(nullptr, setup);
  QPrinter printer(QPrinter::HighResolution);
  QnApplyPrintSetup(printer, setup);
  QPageSetupDialog dlg(&printer, parent);
  if (dlg.exec() != QDialog::Accepted) return IDCANCEL;
  readBack(printer, setup);
  return IDOK;
}

// ---- device capabilities

int QnDeviceCaps(const QPaintDevice* d, int index) {
  if (!d) return 0;
  // A printer is answered from its page layout. The sizes cover the area inside the margins: A4
  // with 10 mm left and right gives a HORZSIZE of 210 - 20 = 190.
  if (const auto* p = dynamic_cast<const QPrinter*>(d)) {
    const int res = p->resolution();
    const QPageLayout l = p->pageLayout();
    const QRect paint = l.paintRectPixels(res), full = l.fullRectPixels(res);
    const QRectF paintMM = l.paintRect(QPageLayout::Millimeter);
    const bool color = p->colorMode() == QPrinter::Color;
    switch (index) {
      case TECHNOLOGY: return DT_RASPRINTER;
      case HORZRES: return paint.width();
      case VERTRES: return paint.height();
      case HORZSIZE: return int(std::lround(paintMM.width()));
      case VERTSIZE: return int(std::lround(paintMM.height()));
      case LOGPIXELSX: case LOGPIXELSY: return res;
      case PHYSICALWIDTH: return full.width();
      case PHYSICALHEIGHT: return full.height();
      case PHYSICALOFFSETX: return paint.left() - full.left();
      case PHYSICALOFFSETY: return paint.top() - full.top();
      case BITSPIXEL: return color ? 24 : 1;
      case PLANES: return 1;
      case NUMCOLORS: return color ? -1 : 2;
      case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DIBTODEV | RC_STRETCHDIB;
      default: return 0;
    }
  }
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: case PHYSICALWIDTH: return d->width();
    case VERTRES: case PHYSICALHEIGHT: return d->height();
    case HORZSIZE: return d->widthMM();
    case VERTSIZE: return d->heightMM();
    case LOGPIXELSX: return d->logicalDpiX();
    case LOGPIXELSY: return d->logicalDpiY();
    case PHYSICALOFFSETX: case PHYSICALOFFSETY: return 0;
    case BITSPIXEL: return d->depth();
    case PLANES: return 1;
    case NUMCOLORS: return d->depth() <= 8 ? (1 << d->depth()) : -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DIBTODEV | RC_STRETCHDIB;
    default: return 0;
  }
}

int QnDC::GetDeviceCaps(int index) const { return p_ ? QnDeviceCaps(p_->device(), index) : 0; }

// ---- mapping modes

int QnDC::SetMapMode(int mode) {
  const int old = mapMode_;
  // An unknown mode changes nothing and returns 0. The isotropic and anisotropic modes keep the
  // extents in force, so they start from the previous mode's scale until an extent is set.
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  mapMode_ = mode;
  // The fixed metric modes: logical units of 0.1 mm, 0.01 mm, 0.01 in, 0.001 in and 1/1440 in, y up.
  const int dx = GetDeviceCaps(LOGPIXELSX), dy = GetDeviceCaps(LOGPIXELSY);
  switch (mode) {
    // Each metric pair maps one inch of logical units to one inch of pixels: 254 units of 0.1 mm
    // are 25.4 mm, which at 300 dpi cover 300 pixels. The negative height turns y upward, so a
    // point one inch below the origin has y = -254.
    case MM_LOMETRIC: winExt_ = {254, 254}; vpExt_ = {dx, -dy}; break;
    case MM_HIMETRIC: winExt_ = {2540, 2540}; vpExt_ = {dx, -dy}; break;
    case MM_LOENGLISH: winExt_ = {100, 100}; vpExt_ = {dx, -dy}; break;
    case MM_HIENGLISH: winExt_ = {1000, 1000}; vpExt_ = {dx, -dy}; break;
    case MM_TWIPS: winExt_ = {1440, 1440}; vpExt_ = {dx, -dy}; break;
    case MM_TEXT: winExt_ = vpExt_ = {1, 1}; break;
    default: break;
  }
  applyMapping();
  return old;
}

QSize QnDC::SetWindowExt(int cx, int cy) {
  const QSize old = winExt_;
  // Other modes fix their own extents, so there the call just returns the current ones. Zero is
  // refused because scales() divides by the window extent.
  if ((mapMode_ == MM_ISOTROPIC || mapMode_ == MM_ANISOTROPIC) && cx != 0 && cy != 0) {
    winExt_ = {cx, cy};
    applyMapping();
  }
  return old;
}

QSize QnDC::SetViewportExt(int cx, int cy) {
  const QSize old = vpExt_;
  if ((mapMode_ == MM_ISOTROPIC || mapMode_ == MM_ANISOTROPIC) && cx != 0 && cy != 0) {
    vpExt_ = {cx, cy};
    applyMapping();
  }
  return old;
}

QPoint QnDC::SetWindowOrg(int x, int y) {
  const QPoint old = winOrg_;
  winOrg_ = {x, y};
  applyMapping();
  return old;
}

QPoint QnDC::SetViewportOrg(int x, int y) {
  const QPoint old = vpOrg_;
  vpOrg_ = {x, y};
  applyMapping();
  return old;
}

namespace {
// Gives pixels per logical unit on each axis. Isotropic mode uses the smaller magnitude for both
// and keeps each sign: window 100 x 100 with viewport 200 x -300 gives 2 and -3, which become 2
// and -2.
void scales(int mode, QSize w, QSize v, double& sx, double& sy) {
  sx = double(v.width()) / w.width();
  sy = double(v.height()) / w.height();
  if (mode == MM_ISOTROPIC) {
    const double m = std::min(std::fabs(sx), std::fabs(sy));
    sx = sx < 0 ? -m : m;
    sy = sy < 0 ? -m : m;
  }
}
}  // namespace

QPoint QnDC::LPtoDP(QPoint l) const {
  double sx, sy;
  scales(mapMode_, winExt_, vpExt_, sx, sy);
  return QPoint(int(std::lround(vpOrg_.x() + (l.x() - winOrg_.x()) * sx)),
                int(std::lround(vpOrg_.y() + (l.y() - winOrg_.y()) * sy)));
}

void QnDC::applyMapping() {
  if (!isValid()) return;
  double sx, sy;
  scales(mapMode_, winExt_, vpExt_, sx, sy);
  // The same formula as in LPtoDP, with the window origin folded into the translation. The two
  // must change together, or converted points no longer match what is painted.
  p_->setWorldTransform(QTransform(sx, 0, 0, sy, vpOrg_.x() - winOrg_.x() * sx, vpOrg_.y() - winOrg_.y() * sy));
}

// ---- printer drawing context

QnPrinterDC::QnPrinterDC(const QnPrintSetup& setup)
    : owned_(std::make_unique<QPrinter>(QPrinter::HighResolution)), printer_(owned_.get()) {
  QnApplyPrintSetup(*printer_, setup);
}

QnPrinterDC::QnPrinterDC(QPrinter* borrowed) : printer_(borrowed) {}

QnPrinterDC::~QnPrinterDC() {
  if (painter_ && painter_->isActive()) EndDoc();
}

bool QnPrinterDC::isValid() const { return printer_ && printer_->isValid(); }

int QnPrinterDC::GetDeviceCaps(int index) const { return QnDeviceCaps(printer_, index); }

int QnPrinterDC::StartDoc(const QString& docName, const QString& outputFile) {
  if (!printer_ || (painter_ && painter_->isActive())) return SP_ERROR;
  if (!outputFile.isEmpty()) {
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(outputFile);
  }
  printer_->setDocName(docName);
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(printer_)) {
    painter_.reset();
    return SP_ERROR;
  }
  dc_ = std::make_unique<QnDC>(painter_.get());
  pages_ = 0;
  inPage_ = false;
  return 1;
}

int QnPrinterDC::StartPage() {
  if (!dc_ || inPage_) return SP_ERROR;
  // Beginning the painter already opened the first page, so newPage() is needed from the second
  // page on; calling it for page one would put a blank sheet in front.
  if (pages_ > 0 && !printer_->newPage()) return SP_ERROR;
  ++pages_;
  inPage_ = true;
  // Every page starts with the device's own units.
  dc_->SetMapMode(MM_TEXT);
  dc_->SetWindowOrg(0, 0);
  dc_->SetViewportOrg(0, 0);
  return 1;
}

int QnPrinterDC::EndPage() {
  if (!dc_ || !inPage_) return SP_ERROR;
  // Nothing goes to the printer here. The page break comes with the next StartPage, so no empty
  // page follows the last one.
  inPage_ = false;
  return 1;
}

int QnPrinterDC::EndDoc() {
  if (!painter_) return SP_ERROR;
  // The context goes first because it was built on the painter that is destroyed below.
  dc_.reset();
  const bool ok = painter_->end();
  painter_.reset();
  inPage_ = false;
  return ok ? 1 : SP_ERROR;
}

int QnPrinterDC::AbortDoc() {
  if (!painter_) return SP_ERROR;
  dc_.reset();
  painter_->end();
  painter_.reset();
  inPage_ = false;
  // The painter has been ended by now, so the PDF is written out before it is removed.
  if (printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty())
    QFile::remove(printer_->outputFileName());
  else
    printer_->abort();
  return 1;
}

// ---- a view's printing

void QnView::OnPrepareDC(QnDC*, QnPrintInfo* info) {
  // 0xFFFF is the initial maximum of a QnPrintInfo and is taken here as an unknown page count:
  // page 1 goes through and page 2 stops the loop. A view with more pages sets a maximum or
  // overrides this handler.
  if (info && info->GetMaxPage() == 0xFFFF && info->curPage != 1) info->continuePrinting = false;
}

bool QnView::OnPreparePrinting(QnPrintInfo* info) { return DoPreparePrinting(info); }

bool QnView::DoPreparePrinting(QnPrintInfo* info) {
  if (!info) return false;
  if (info->direct || info->preview) return true;
  return QnDoPrintDialog(*info, this) == IDOK;
}

bool QnView::PrintPages(QnPrintInfo& info, QnPrinterDC& pdc) {
  QnDC* dc = pdc.dc();
  if (!dc) return false;
  // Runs before the limits are read, so a handler can still set the page count from the printer's
  // page size. The loop leaves by break so that OnEndPrinting follows a failure too.
  OnBeginPrinting(dc, &info);
  uint32_t from = info.GetMinPage(), to = info.GetMaxPage();
  // Cuts the chosen range to the job's limits: pages 3 to 20 with a maximum of 8 become 3 to 8. An
  // empty range prints nothing and still returns true.
  if (info.pageRange()) {
    from = std::max(from, info.GetFromPage());
    to = std::min(to, info.GetToPage());
  }
  bool ok = true;
  info.continuePrinting = true;
  for (uint32_t page = from; page <= to && page >= from; ++page) {
    info.curPage = page;
    OnPrepareDC(dc, &info);
    if (!info.continuePrinting) break;
    if (pdc.StartPage() < 0) {
      ok = false;
      break;
    }
    info.drawRect = QnRect(0, 0, pdc.GetDeviceCaps(HORZRES), pdc.GetDeviceCaps(VERTRES));
    OnPrint(dc, &info);
    if (pdc.EndPage() < 0) {
      ok = false;
      break;
    }
    // At the largest page number ++page would wrap to 0, and with a minimum of 0 the loop
    // condition would stay true forever.
    if (page == 0xFFFFFFFFu) break;
  }
  OnEndPrinting(dc, &info);
  return ok;
}

bool QnView::PrintJob(QnPrintInfo& info) {
  if (!OnPreparePrinting(&info)) return false;
  QnPrinterDC pdc(info.setup);
  QString name = info.docName;
  if (name.isEmpty() && GetDocument()) name = GetDocument()->GetTitle();
  if (pdc.StartDoc(name, info.setup.outputFile) < 0) {
    QnMessageBox(this, QStringLiteral("Failed to start printing."), name, MB_OK | MB_ICONWARNING);
    return false;
  }
  if (!PrintPages(info, pdc)) {
    pdc.AbortDoc();
    return false;
  }
  return pdc.EndDoc() > 0;
}

bool QnView::OnFilePrint() {
  QnPrintInfo info;
  return PrintJob(info);
}

QPrintPreviewWidget* QnCreatePrintPreview(QnView* view, QnPrintInfo& info, QWidget* parent) {
  // The widget does not own this printer. It is deleted on destroyed(), which is emitted after the
  // preview widget's own destructor has finished with it.
  auto* printer = new QPrinter(QPrinter::HighResolution);
  QnApplyPrintSetup(*printer, info.setup);
  auto* w = new QPrintPreviewWidget(printer, parent);
  QObject::connect(w, &QObject::destroyed, [printer] { delete printer; });
  // Runs whenever the preview needs its pages again, with the view pointer and a reference to
  // info, so both must outlive the widget.
  QObject::connect(w, &QPrintPreviewWidget::paintRequested, w, [view, &info](QPrinter* p) {
    QnPrinterDC pdc(p);
    if (pdc.StartDoc(info.docName) < 0) return;
    info.preview = true;
    view->PrintPages(info, pdc);
    pdc.EndDoc();
  });
  return w;
}

int QnRunPrintPreview(QnView* view, QWidget* parent) {
  if (!view) return IDCANCEL;
  QnPrintInfo info;
  // Set before OnPreparePrinting so that DoPreparePrinting skips the print dialog.
  info.preview = true;
  if (!view->OnPreparePrinting(&info)) return IDCANCEL;
  QPrintPreviewDialog dlg(parent);
  QnApplyPrintSetup(*dlg.printer(), info.setup);
  QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [view, &info](QPrinter* p) {
    QnPrinterDC pdc(p);
    if (pdc.StartDoc(info.docName) < 0) return;
    view->PrintPages(info, pdc);
    pdc.EndDoc();
  });
  return dlg.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
