/*
 * Prints pages through a device context over Qt's printer and computes the page layout that the
 * file printer uses as well. BeginPrinting obtains the context, either its own after the print
 * dialog or one lent through UsePrinter, and opens the document. PrintPage then starts a page,
 * lets ComposePage map image coordinates onto the paper and draws image and overlay. EndPrinting
 * closes the document and drops a context of its own. All three share pdc_, so pages can be
 * printed only after a successful begin.
 */
#include "ZVprinterWindows.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QPrinter>

#include <algorithm>
#include <cmath>

#include "CQnUIwaitingBox.h"
#include "QnResources.h"
#include "QnUIconfig.h"
#include "QnUser.h"

namespace {
constexpr int32_t kName = 6104, kPrintingPage = 6115;

// Computes a * b / c with a 64-bit product, and -1 for a zero divisor. 5 * 1 / 2 gives 3 and -5 *
// 1 / 2 gives -3.
int mulDiv(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return -1;
  // Rounded to the nearest, halves away from zero.
  const int64_t p = a * b;
  const int64_t q = (p >= 0) == (c > 0) ? (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c)
                                        : -((std::llabs(p) + std::llabs(c) / 2) / std::llabs(c));
  return int(q);
}
}  // namespace

// The settings store the index into this table. The numbering differs from the file printer's: 1
// is A3 here and Letter there.
const ZVprinterWindows::Media ZVprinterWindows::kMedia[4] = {
    {"A4", 420, 594, QPageSize::A4},
    {"A3", 594, 840, QPageSize::A3},
    {"Letter", 425, 550, QPageSize::Letter},
    {"Legal", 425, 700, QPageSize::Legal},
};

ZVdeviceCaps ZVdeviceCaps::Of(const QnDC& dc) {
  ZVdeviceCaps c;
  c.horzRes = dc.GetDeviceCaps(HORZRES);
  c.vertRes = dc.GetDeviceCaps(VERTRES);
  c.logPixelsX = dc.GetDeviceCaps(LOGPIXELSX);
  c.logPixelsY = dc.GetDeviceCaps(LOGPIXELSY);
  c.physicalWidth = dc.GetDeviceCaps(PHYSICALWIDTH);
  c.physicalHeight = dc.GetDeviceCaps(PHYSICALHEIGHT);
  c.physicalOffsetX = dc.GetDeviceCaps(PHYSICALOFFSETX);
  c.physicalOffsetY = dc.GetDeviceCaps(PHYSICALOFFSETY);
  return c;
}

// All results are in device pixels measured from the printable area's corner, not from the paper's
// edge. The steps build on each other: margins, then the comment band, then the image's size, then
// its position.
ZVpageLayout ZVcomposePageLayout(const ZVdeviceCaps& c, const ZVprintInfo& job, int w, int h) {
  ZVpageLayout l;
  if (job.leftMargin || job.topMargin || job.rightMargin || job.bottomMargin) {
    // Margins are meant from the paper's edge, so the strip the printer cannot reach is taken off.
    // 20 mm at 300 pixels per inch is 236; with an offset of 40 pixels, 196 remain.
    l.left = mulDiv(int64_t{job.leftMargin} * 100, c.logPixelsX, 2540) - c.physicalOffsetX;
    l.top = mulDiv(int64_t{job.topMargin} * 100, c.logPixelsY, 2540) - c.physicalOffsetY;
    // The unreachable strip on the far side is the physical size less the offset and the printable
    // size. With 2480, 40 and 2400 it is 40, and a margin of 236 again leaves 196.
    l.right = mulDiv(int64_t{job.rightMargin} * 100, c.logPixelsX, 2540) + c.physicalOffsetX + c.horzRes -
              c.physicalWidth;
    l.bottom = mulDiv(int64_t{job.bottomMargin} * 100, c.logPixelsY, 2540) + c.physicalOffsetY + c.vertRes -
               c.physicalHeight;
    // A margin narrower than the unreachable strip would turn negative and widen the area beyond
    // what can be printed.
    l.left = std::max(0, l.left), l.top = std::max(0, l.top);
    l.right = std::max(0, l.right), l.bottom = std::max(0, l.bottom);
  }
  const int W = c.horzRes - l.left - l.right;
  int H = c.vertRes - l.top - l.bottom;
  if (job.printComment) {
    // The comment band is 10 mm high, 118 pixels at 300 per inch, and is taken from the height
    // left for the image.
    l.headerHeight = mulDiv(1000, c.logPixelsY, 2540);
    H -= l.headerHeight;
  }
  l.availableWidth = W, l.availableHeight = H;
  // Without an image or any room for it there is nothing to scale, and the divisions below would
  // fail.
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return l;
  bool placed = false;
  if (!job.fitToPage) {
    const uint32_t zoom = uint32_t(std::max(0, job.zoom));
    const uint32_t tw = uint32_t(zoom * uint64_t(w) / 100), th = uint32_t(zoom * uint64_t(h) / 100);
    // The zoom counts in device pixels, so 150 percent of 1000 image pixels takes 1500 on the
    // page. If the result exceeds the area either way, the zoom is dropped and the image is fitted
    // instead.
    if (th <= uint32_t(H) && tw <= uint32_t(W)) {
      l.width = int(tw), l.height = int(th);
      placed = true;
    }
  }
  if (!placed) {
    const double lx = c.logPixelsX > 0 ? c.logPixelsX : 1, ly = c.logPixelsY > 0 ? c.logPixelsY : 1;
    // th1 is the height the image needs at full width and tw1 the width it needs at full height.
    // Both allow for different resolutions across and down, so the image keeps its shape on paper.
    const int th1 = int(std::trunc(double(W) * h * ly / (lx * w)));
    const int tw1 = int(std::trunc(double(H) * w * lx / (double(h) * ly)));
    // True when the image is relatively taller than the area, so the height sets the limit. A
    // square image in an area of 1000 by 500 gives th1 = 1000 and tw1 = 500; 0.5 is less than 2,
    // and it becomes 500 by 500.
    if (tw1 > 0 && double(H) / W < double(th1) / tw1) {
      l.width = tw1, l.height = H;
    } else {
      l.width = W, l.height = th1;
    }
  }
  l.x = l.left;
  l.y = l.top + l.headerHeight;
  if (job.centreHorizontally) l.x = l.left + W / 2 - l.width / 2;
  if (job.centreVertically) l.y = l.top + l.headerHeight + H / 2 - l.height / 2;
  return l;
}

ZVprinterWindows::ZVprinterWindows(ZVprinterList* list) : ZVprinter(ZV_PRINTER_WINDOWS, list), name_(QnResString(kName)) {
  if (name_.isEmpty()) name_ = QStringLiteral("System printer");
}

ZVprinterWindows::~ZVprinterWindows() = default;

// A lent printer makes BeginPrinting skip the dialog and EndPrinting keep the context for further
// prints; null returns to the dialog. The former context is destroyed here, so this must not be
// called during a print.
void ZVprinterWindows::UsePrinter(QPrinter* printer) {
  owned_.reset();
  if (printer) {
    owned_ = std::make_unique<QnPrinterDC>(printer);
    borrowed_ = true;
  } else {
    borrowed_ = false;
  }
  pdc_ = owned_.get();
}

bool ZVprinterWindows::FillMediaControls(QComboBox* media, QComboBox* orientation) {
  if (media) {
    media->clear();
    for (const Media& m : kMedia) media->addItem(QString::fromLatin1(m.name));
    media->setCurrentIndex(media_);
  }
  ZVfillOrientationControl(orientation, orientation_);
  return true;
}

double ZVprinterWindows::GetMediaRatio(int index, int orientation) const {
  if (index < 0 || index > 3) return 0.0;
  const double r = double(kMedia[index].width) / kMedia[index].height;
  return orientation == 1 && r != 0 ? 1.0 / r : r;
}

void ZVprinterWindows::SetMedia(int index, int orientation) {
  media_ = index;
  orientation_ = orientation;
}

void ZVprinterWindows::LoadSettings() {
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (!reg) return;
  uint32_t v = 0;
  if (reg->ReadDword(ZVprinterConfigKey(), "WindowsPrinterMedia", v) && v <= 3) media_ = int(v);
  if (reg->ReadDword(ZVprinterConfigKey(), "WindowsPrinterOrientation", v) && v <= 1) orientation_ = int(v);
}

void ZVprinterWindows::SaveSettings() const {
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (!reg) return;
  reg->WriteDword(ZVprinterConfigKey(), "WindowsPrinterMedia", uint32_t(media_));
  reg->WriteDword(ZVprinterConfigKey(), "WindowsPrinterOrientation", uint32_t(orientation_));
}

int ZVprinterWindows::BeginPrinting(ZVprintInfo& job) {
  aborted_ = false;
  const int m = std::clamp(media_, 0, 3);
  const QPageLayout::Orientation o = orientation_ == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
  if (!borrowed_) {
    // The dialog works on the base class's range, which is separate from the one ZVprintInfo
    // keeps; the chosen pages are copied across once the context is ready.
    job.QnPrintInfo::SetFromPage(job.GetMinPage());
    job.QnPrintInfo::SetToPage(job.GetMaxPage());
    // The paper and orientation of the settings, shown by the dialog and kept for the print.
    job.setup.pageSize = QPageSize(kMedia[m].paper);
    job.setup.orientation = o;
    if (QnDoPrintDialog(job, ParentWindow()) != IDOK) return 0;
    // Set once more because the dialog may have changed them: paper and orientation come from this
    // printer's settings. The context is created from this setup, so it has to be final by then.
    job.setup.pageSize = QPageSize(kMedia[m].paper);
    job.setup.orientation = o;
    if (job.printToFile() && job.setup.outputFile.isEmpty()) {
      const QString f = QFileDialog::getSaveFileName(ParentWindow(), QStringLiteral("Print to file"),
                                                     QStringLiteral("output.pdf"), QStringLiteral("PDF (*.pdf)"));
      if (f.isEmpty()) return 0;
      job.setup.outputFile = f;
    }
    owned_ = std::make_unique<QnPrinterDC>(job.setup);
    pdc_ = owned_.get();
  }
  if (!pdc_ || !pdc_->isValid()) return 0;
  job.SetFromPage(job.QnPrintInfo::GetFromPage());
  job.SetToPage(job.QnPrintInfo::GetToPage());
  job.SetPageRange(job.pageRange());
  job.SetCopies(std::max(1, job.setup.copies));
  docName_ = job.GetTitle();
  outputFile_ = job.setup.outputFile;
  if (pdc_->StartDoc(docName_, outputFile_) < 0) {
    QnMessageBox(ParentWindow(), QStringLiteral("Failed to start printing."), docName_, MB_OK | MB_ICONWARNING);
    return 0;
  }
  int w = pdc_->GetDeviceCaps(HORZRES), h = pdc_->GetDeviceCaps(VERTRES);
  // A device that reports no size gets a page in the paper's proportions, for example 4200 by 5940
  // for upright A4.
  if (w == 0 || h == 0) {
    w = kMedia[m].width * 10, h = kMedia[m].height * 10;
    if (orientation_ == 1) std::swap(w, h);
  }
  job.drawRect = QnRect(0, 0, w, h);
  job.SetMonochrome(pdc_->GetDeviceCaps(NUMCOLORS) == 2);
  return 1;
}

int ZVprinterWindows::ComposePage(ZVprintInfo& job) {
  QnDC* dc = pdc_ ? pdc_->dc() : nullptr;
  if (!dc || !job.pageImage || !job.pageImage->IsValid()) return 0;
  const QSize s = job.pageImage->GetSize();
  const ZVdeviceCaps caps = ZVdeviceCaps::Of(*dc);
  const ZVpageLayout l = ZVcomposePageLayout(caps, job, s.width(), s.height());
  if (job.printComment) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A negative height asks for the height of the characters rather than of the whole line cell,
    // as in GDI. Twelve points at 300 pixels per inch are 50 pixels.
    const QnFont font(f.family(), -mulDiv(12, caps.logPixelsY, 72));
    const QnFont old = dc->selectFont(font);
    // The comment is placed in plain device pixels, so it has to be written before the scaled
    // mapping below is set.
    dc->SetMapMode(MM_TEXT);
    dc->SetViewportOrg(l.left, l.top);
    dc->setBkMode(TRANSPARENT);
    dc->textOut(0, 0, job.comment);
    dc->selectFont(old);
  }
  dc->SetMapMode(MM_ISOTROPIC);
  // From here on one unit is one image pixel, and the image drawn at 0, 0 in its own size lands on
  // the layout's rectangle. The window extent precedes the viewport extent because the isotropic
  // mode fits the latter to it.
  dc->SetWindowExt(s.width(), s.height());
  dc->SetViewportExt(std::max(1, l.width), std::max(1, l.height));
  dc->SetViewportOrg(l.x, l.y);
  return 1;
}

int ZVprinterWindows::PrintPage(ZVprintInfo& job) {
  if (!pdc_ || !pdc_->dc()) return 0;
  const uint32_t from = job.GetFromPage(), to = job.GetToPage();
  CQnUIwaitingBox box(ParentWindow(), QnResFormat(kPrintingPage, int(job.curPage), int(job.curPage - from + 1),
                                                  int(to >= from ? to - from + 1 : 1)));
  // A printer that cannot make copies itself gets the page as often as asked.
  const int copies = pdc_->printer() && !pdc_->printer()->supportsMultipleCopies() ? std::max(1, job.GetCopies()) : 1;
  for (int c = 0; c < copies; ++c) {
    if (pdc_->StartPage() < 0) return 0;
    if (!ComposePage(job)) return 0;
    const QSize s = job.pageImage->GetSize();
    job.pageImage->Draw(pdc_->dc(), 0, 0, s.width(), s.height(), 0, 0);
    if (job.pageOverlay && pdc_->dc()->painter()) {
      QPainter& p = *pdc_->dc()->painter();
      // The overlay may change pen, font or transformation without affecting what is drawn later,
      // and the clip keeps its texts within the image.
      p.save();
      p.setClipRect(QRect(QPoint(0, 0), s));
      job.pageOverlay(p, s);
      p.restore();
    }
    if (pdc_->EndPage() < 0) return 0;
  }
  return 1;
}

void ZVprinterWindows::EndPrinting(ZVprintInfo&) {
  // Without a context, as after a cancelled first dialog, there is no document to close.
  if (!pdc_) return;
  if (aborted_)
    pdc_->AbortDoc();
  else
    pdc_->EndDoc();
  if (!borrowed_) {
    owned_.reset();
    pdc_ = nullptr;
  }
}
