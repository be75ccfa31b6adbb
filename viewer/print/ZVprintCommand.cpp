/*
 * Runs the print, preview, page setup and capture commands. Print and Preview follow one path:
 * page settings are applied to a job, the caller's renderer draws a page image at the printer's
 * size, and the printer puts it out between BeginPrinting and EndPrinting. Capture turns a choice
 * into an image, Deliver sends it to the clipboard, a file or both, and Run joins them behind the
 * capture dialog. A hook that is set replaces the matching dialog.
 */
#include "ZVprintCommand.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRubberBand>
#include <QScreen>

#include <algorithm>

#include "CPageSetup.h"
#include "CQnUIscrollDlg.h"
#include "CQnZvSelectPrinter.h"
#include "QnDataTransfer.h"
#include "QnUIdibSection.h"
#include "QnResources.h"
#include "QnUser.h"
#include "ZVprinter.h"
#include "ZVprinterFile.h"
#include "ZVprinterWindows.h"

namespace {
constexpr int32_t kErrorTitle = 6005, kCaptureFailed = 6678, kWriteFailed = 6036, kQualityTitle = 6081,
                  kQualityText = 6082;
}

std::function<ZVprinter*(ZVprinterList&)>& ZVprintCommand::ChoiceHook() {
  static std::function<ZVprinter*(ZVprinterList&)> h;
  return h;
}


// Returns PrintPage's result, or 0 if there is no printer, the user cancels, or the job cannot
// begin or be rendered. One page is printed, the one GetFromPage gives.
int ZVprintCommand::Print(QWidget* parent, const QString& title, const ZVpageRenderer& render,
                          const ZVpageOverlay& overlay, ZVpageSettingsGroup pageSettings) {
  if (!pageSettings) pageSettings = std::make_shared<QnUIconfig::Settings<ZVpageSettings>>();
  ZVprinterList list;
  if (!list.Load() || list.Printers().empty()) return 0;
  ZVprinter* printer = nullptr;
  if (ChoiceHook()) {
    printer = ChoiceHook()(list);
  } else {
    CQnZvSelectPrinter dlg(parent);
    dlg.SetPrinterList(&list);
    if (dlg.DoModal() == IDOK) printer = dlg.GetSelectedPrinter();
  }
  if (!printer) return 0;
  printer->SetParentWindow(parent);
  ZVprintInfo job(printer);
  job.ResetDefaults();
  pageSettings->Get().ApplyTo(job);
  job.title = title;
  // Past this point each path reaches EndPrinting, so a failed render leaves ok at 0 instead of
  // returning.
  if (!printer->BeginPrinting(job)) return 0;
  CQnUIdibSection page;
  int ok = 0;
  if (render && render(printer->GetMaxWidth(), printer->GetMaxHeight(), job.IsMonochrome(), page)) {
    if (job.IsMonochrome() && page.GetBitCount() != 8) page.ConvertToGrey8();
    job.pageImage = &page;
    job.pageOverlay = overlay;
    job.curPage = job.GetFromPage();
    ok = printer->PrintPage(job);
  }
  // The abort mark must be set before EndPrinting closes the job. The cast yields null for other
  // printer kinds, which are simply ended.
  if (!ok)
    if (auto* w = dynamic_cast<ZVprinterWindows*>(printer)) w->SetAborted(true);
  printer->EndPrinting(job);
  // page is declared after job and destroyed before it, so the pointer is cleared while page still
  // exists.
  job.pageImage = nullptr;
  if (ok) {
    list.SetCurrent(printer);
    list.Save();
  }
  return ok;
}

int ZVprintCommand::Preview(QWidget* parent, const QString& title, const ZVpageRenderer& render,
                            const ZVpageOverlay& overlay, ZVpageSettingsGroup pageSettings) {
  if (!pageSettings) pageSettings = std::make_shared<QnUIconfig::Settings<ZVpageSettings>>();
  ZVprinterList list;
  if (!list.Load() || !list.GetWindowsPrinter()) return IDCANCEL;
  ZVprinterWindows* printer = list.GetWindowsPrinter();
  QPrintPreviewDialog dlg(parent);
  // The index selects an entry of kMedia, so it is held to 0 to 3: -1 becomes 0 and 7 becomes 3.
  const int m = std::clamp(printer->MediaIndex(), 0, 3);
  QnPrintSetup setup = QnPrinterDefaults();
  setup.pageSize = QPageSize(ZVprinterWindows::kMedia[m].paper);
  setup.orientation = printer->Orientation() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
  QnApplyPrintSetup(*dlg.printer(), setup);
  // The signal can arrive many times while the dialog is open, so each repaint builds a new job
  // and page. Capturing by reference works because exec blocks until the dialog closes, with the
  // captured locals still alive.
  QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter* p) {
    printer->UsePrinter(p);
    ZVprintInfo job(printer);
    job.ResetDefaults();
    pageSettings->Get().ApplyTo(job);
    job.title = title;
    if (!printer->BeginPrinting(job)) return;
    CQnUIdibSection page;
    if (render && render(printer->GetMaxWidth(), printer->GetMaxHeight(), job.IsMonochrome(), page)) {
      job.pageImage = &page;
      job.pageOverlay = overlay;
      job.curPage = job.GetFromPage();
      printer->PrintPage(job);
    }
    printer->EndPrinting(job);
    printer->UsePrinter(nullptr);
  });
  return dlg.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

int ZVprintCommand::PageSetup(QWidget* parent, ZVpageSettingsGroup pageSettings) {
  CPageSetup dlg(parent, std::move(pageSettings));
  return dlg.DoModal();
}

// ---- capture

std::function<bool(QString&, int&)>& ZVcaptureCommand::FileHook() {
  static std::function<bool(QString&, int&)> h;
  return h;
}

std::function<QRect(const QImage&)>& ZVcaptureCommand::RectangleHook() {
  static std::function<QRect(const QImage&)> h;
  return h;
}

// Returns a null image if there is no primary screen or the grab fails; why is optional and is
// written only then.
QImage ZVgrabScreen(QString* why) {
  QScreen* s = QGuiApplication::primaryScreen();
  QImage shot = s ? s->grabWindow(0).toImage() : QImage();
  if (shot.isNull() && why) {
    *why = QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
               ? QStringLiteral("The display server does not allow programs to capture the screen.")
               : QStringLiteral("The screen could not be captured.");
  }
  return shot;
}

namespace {
// Works on a still shot taken before it opens, so the picker itself is not in the picture; chosen
// is meaningful only after accept.
class RectanglePicker : public QDialog {
 public:
  RectanglePicker(const QImage& screen, QWidget* parent) : QDialog(parent), screen_(screen) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    setCursor(Qt::CrossCursor);
    resize(screen.size());
    band_ = new QRubberBand(QRubberBand::Rectangle, this);
  }
  QRect chosen;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, screen_);
  }
  void mousePressEvent(QMouseEvent* e) override {
    start_ = e->position().toPoint();
    band_->setGeometry(QRect(start_, QSize()));
    band_->show();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    band_->setGeometry(QRect(start_, e->position().toPoint()).normalized());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    chosen = QRect(start_, e->position().toPoint()).normalized().intersected(screen_.rect());
    band_->hide();
    // QRect counts both corner points, so a plain click is 1 by 1 and keeps the picker open, while
    // a drag from (10,10) to (50,30) gives 41 by 21 and accepts.
    if (chosen.width() > 1 && chosen.height() > 1) accept();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) reject();
  }

 private:
  QImage screen_;
  QRubberBand* band_;
  QPoint start_;
};
}  // namespace

QRect ZVpickRectangle(const QImage& screen, QWidget* parent) {
  RectanglePicker picker(screen, parent);
  return picker.exec() == QDialog::Accepted ? picker.chosen : QRect();
}

// A null result with text in why is a failure to report; a null result with why empty is a
// cancelled pick.
QImage ZVcaptureCommand::Capture(const ZVcaptureChoice& c, QWidget* parent, const ZVviewCapturer& view, QString* why) {
  QImage shot;
  switch (c.area) {
    case 0: shot = ZVgrabScreen(why); break;
    case 1: {
      const QImage screen = ZVgrabScreen(why);
      if (screen.isNull()) break;
      const QRect r = RectangleHook() ? RectangleHook()(screen) : ZVpickRectangle(screen, parent);
      if (r.isEmpty()) {
        if (why) why->clear();
        return {};
      }
      shot = screen.copy(r);
      break;
    }
    case 2: {
      QWidget* main = parent ? parent->window() : QApplication::activeWindow();
      QScreen* s = main ? main->screen() : nullptr;
      if (main && s) shot = s->grabWindow(0, main->x(), main->y(), main->frameGeometry().width(),
                                          main->frameGeometry().height()).toImage();
      // The fallback has the widget draw itself, which needs no screen access but leaves out the
      // window frame.
      if (shot.isNull() && main) shot = main->grab().toImage();
      if (shot.isNull() && why) *why = QStringLiteral("The main window could not be captured.");
      break;
    }
    default:
      // Areas 3 and 4 both come here; view gets the whole choice and so can tell them apart.
      if (view) shot = view(c);
      if (shot.isNull() && why) *why = QnResString(kCaptureFailed);
      break;
  }
  // Grey is reached through an 8-bit image, then widened to RGB32, so red, green and blue end up
  // equal.
  if (!shot.isNull() && c.type == 1) shot = shot.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
  return shot;
}

// The clipboard comes first, so with destination 4 a cancelled save returns false although the
// image may already be on the clipboard. If only the clipboard step fails, the file is still
// written and the result is false.
bool ZVcaptureCommand::Deliver(const QImage& image, const ZVcaptureChoice& c, QWidget* parent) {
  if (image.isNull()) return false;
  bool ok = true;
  if (c.destination == 2 || c.destination == 4) {
    CQnUIdibSection dib;
    ok = false;
    // A negative height asks for top-down rows, the order QImage uses; FlipVertical then turns
    // them for the packed copy.
    if (dib.Create(image.width(), -image.height(), 24)) {
      QImage target = dib.GetPaintTarget();
      {
        QPainter p(&target);
        p.drawImage(0, 0, image);
      }
      ok = dib.FlipVertical() && QnSetClipboardDib(dib.ToPackedDib());
    }
  }
  if (c.destination == 3 || c.destination == 4) {
    QString path;
    int filter = ZVprinterFile::LastFilter();
    if (FileHook()) {
      if (!FileHook()(path, filter)) return false;
    } else {
      const QStringList filters = ZVprinterFile::Filters().split(QStringLiteral(";;"));
      QFileDialog dlg(parent, QString(), ZVprinterFile::LastFolder(), ZVprinterFile::Filters());
      dlg.setAcceptMode(QFileDialog::AcceptSave);
      if (filter >= 1 && filter <= filters.size()) dlg.selectNameFilter(filters[filter - 1]);
      if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
      path = dlg.selectedFiles().front();
      // Filters count from 1: the second one has index 1 and gives 2. An unknown name gives -1 + 1
      // = 0, which the range check below refuses.
      filter = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
      ZVprinterFile::LastFolder() = QFileInfo(path).absolutePath();
      ZVprinterFile::LastFilter() = filter;
    }
    static const char* ext[] = {"", ".bmp", ".png", ".jpg"};
    if (filter < 1 || filter > 3) return false;
    // A name without a suffix gets one: "shot" with filter 2 becomes "shot.png".
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1String(ext[filter]);
    int quality = ZVprinterFile::JpegQuality();
    if (filter == 3 && !FileHook()) {
      CQnUIscrollDlg q(QnResString(kQualityTitle), QnResString(kQualityText), 1, 99, quality, parent);
      if (q.DoModal() != IDOK) return false;
      quality = ZVprinterFile::JpegQuality() = q.GetValue();
    }
    if (!ZVprinterFile::WriteImage(image, path, filter, quality)) {
      QnMessageBox(parent, QnResString(kWriteFailed), QnResString(kErrorTitle), MB_OK | MB_ICONWARNING);
      return false;
    }
  }
  return ok;
}

bool ZVcaptureCommand::Run(QWidget* parent, const ZVviewCapturer& view) {
  CScreenCapture dlg(parent);
  if (dlg.DoModal() != IDOK) return false;
  QString why;
  const QImage shot = Capture(dlg.Choice(), parent, view, &why);
  if (shot.isNull()) {
    // An empty why means the user gave up the rectangle, so no message appears.
    if (!why.isEmpty()) QnMessageBox(parent, why, QnResString(kErrorTitle), MB_OK | MB_ICONWARNING);
    return false;
  }
  return Deliver(shot, dlg.Choice(), parent);
}
