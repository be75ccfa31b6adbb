/*
 * Prints pages into image files. BeginPrinting sizes the page from the paper and the maximum size
 * and has ChooseFile settle path, format and JPEG quality; PrintPage then composes a white page
 * around the job's image and passes it to the writer of the chosen format, and EndPrinting forgets
 * the path. The path belongs to the printer object, but folder, format and quality are shared by
 * the whole process, so the format in force when a page is written decides its encoding.
 * WriteImage uses the same writers for a single image without any page layout.
 */
#include "ZVprinterFile.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CQnUIscrollDlg.h"
#include "CQnUIwaitingBox.h"
#include "IFexport.h"
#include "IFexportFile.h"
#include "QnResources.h"
#include "QnUIappConfig.h"
#include "QnUIconfig.h"
#include "QnUser.h"

namespace {
constexpr int32_t kName = 6111, kPrintingPage = 6115, kQualityTitle = 6081, kQualityText = 6082;

void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
// Lowest byte first whatever the machine's own byte order, as BMP headers require: 1078 becomes 36
// 04 00 00 in hexadecimal.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

QString pageText(const ZVprintInfo& job) {
  // Gives the page number, its place in the range and the length of the range. Page 4 of a range
  // from 3 to 5 yields 4, 2 and 3.
  const uint32_t from = job.GetFromPage(), to = job.GetToPage();
  return QnResFormat(kPrintingPage, int(job.curPage), int(job.curPage - from + 1), int(to >= from ? to - from + 1 : 1));
}

// The page image as packed R, G, B rows from the top; empty for a depth other than 8, 24 or 32 bits.
std::vector<uint8_t> rgbRows(const CQnUIdibSection& dib) {
  const int bpp = dib.GetBitCount();
  if (bpp != 8 && bpp != 24 && bpp != 32) return {};
  const QImage img = dib.GetImage().convertToFormat(QImage::Format_RGB888);
  if (img.isNull()) return {};
  // QImage pads its rows to four bytes while the result has no padding, so rows are copied one by
  // one. A picture 5 pixels wide has 15 bytes copied out of each 16-byte row.
  const size_t row = size_t(img.width()) * 3;
  std::vector<uint8_t> out(row * size_t(img.height()));
  for (int y = 0; y < img.height(); ++y) std::copy_n(img.constScanLine(y), row, out.data() + row * size_t(y));
  return out;
}
}  // namespace

// The index into this table is what the settings store, and PageCaps keeps its paper widths in the
// same order, so entries can't be moved in one place alone. Width and height serve only as a
// ratio; the pixel size comes from BeginPrinting.
const ZVprinterFile::Media ZVprinterFile::kMedia[3] = {{"A4", 420, 594}, {"Letter", 425, 550}, {"Legal", 425, 700}};

QString& ZVprinterFile::LastFolder() {
  static QString s;
  return s;
}
int& ZVprinterFile::LastFilter() {
  static int f = Bmp;
  return f;
}
int& ZVprinterFile::JpegQuality() {
  static int q = 75;
  return q;
}

// The order must follow the Filter enum, because ChooseFile takes the position in this list plus
// one as the filter number.
QString ZVprinterFile::Filters() { return QStringLiteral("Bitmap (*.bmp);;PNG (*.png);;JPEG (*.jpg)"); }

ZVprinterFile::ZVprinterFile(ZVprinterList* list) : ZVprinter(ZV_PRINTER_BMP, list), name_(QnResString(kName)) {
  if (name_.isEmpty()) name_ = QStringLiteral("Image file");
}

int ZVprinterFile::GetMaxWidth() const { return QnUIappConfig::Instance().GetInt(APP_PRINT_FILE_MAX_WIDTH, 2048); }
int ZVprinterFile::GetMaxHeight() const { return QnUIappConfig::Instance().GetInt(APP_PRINT_FILE_MAX_HEIGHT, 2048); }

bool ZVprinterFile::FillMediaControls(QComboBox* media, QComboBox* orientation) {
  if (media) {
    media->clear();
    for (const Media& m : kMedia) media->addItem(QString::fromLatin1(m.name));
    media->setCurrentIndex(media_);
  }
  ZVfillOrientationControl(orientation, orientation_);
  return true;
}

double ZVprinterFile::GetMediaRatio(int index, int orientation) const {
  if (index < 0 || index >= 3) return 0.0;
  const double r = double(kMedia[index].width) / kMedia[index].height;
  // Landscape turns the ratio over: A4 gives about 0.707 upright and 1.414 across.
  return orientation == 1 && r != 0 ? 1.0 / r : r;
}

void ZVprinterFile::SetMedia(int index, int orientation) {
  // Each value is checked by itself, so an index of -1, as a combo box without a selection
  // reports, leaves the former choice in place.
  if (index >= 0 && index < 3) media_ = index;
  if (orientation >= 0 && orientation < 2) orientation_ = orientation;
}

void ZVprinterFile::LoadSettings() {
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (!reg) return;
  uint32_t v = 0;
  // The range check runs only after a successful read, and a missing or too large value keeps the
  // present setting. This keeps media_ a valid index for kMedia.
  if (reg->ReadDword(ZVprinterConfigKey(), "BMPPrinterMedia", v) && v < 3) media_ = int(v);
  if (reg->ReadDword(ZVprinterConfigKey(), "BMPPrinterOrientation", v) && v < 2) orientation_ = int(v);
}

void ZVprinterFile::SaveSettings() const {
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (!reg) return;
  reg->WriteDword(ZVprinterConfigKey(), "BMPPrinterMedia", uint32_t(media_));
  reg->WriteDword(ZVprinterConfigKey(), "BMPPrinterOrientation", uint32_t(orientation_));
}

void ZVprinterFile::SetOutput(const QString& path, int filter) {
  output_ = path;
  LastFilter() = filter;
}

int ZVprinterFile::BeginPrinting(ZVprintInfo& job) {
  // Remembered for PrintPage, which adds page numbers to the file names only when the job can hold
  // more than one page.
  severalPages_ = job.GetMaxPage() != job.GetMinPage();
  PreparePrinting(job);
  double a = kMedia[media_].width, b = kMedia[media_].height;
  if (orientation_ == 1) std::swap(a, b);
  // The smaller of the two scales keeps the paper's shape within both limits. For upright A4 and
  // limits of 2048 the height decides with about 3.45, which makes the page 1448 pixels wide.
  const double s = std::min(GetMaxWidth() / a, GetMaxHeight() / b);
  job.drawRect = QnRect(0, 0, int(std::trunc(a * s)), int(std::trunc(b * s)));
  return ChooseFile();
}

std::function<bool(QString&, int&, int&)>& ZVprinterFile::ChooseFileHook() {
  static std::function<bool(QString&, int&, int&)> h;
  return h;
}

int ZVprinterFile::ChooseFile() {
  const QStringList filters = Filters().split(QStringLiteral(";;"));
  QString path;
  int filter = LastFilter();
  int quality = JpegQuality();
  const bool hooked = bool(ChooseFileHook());
  if (hooked) {
    if (!ChooseFileHook()(path, filter, quality)) return 0;
  } else {
    QFileDialog dlg(ParentWindow(), QString(), LastFolder(), Filters());
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // The remembered filter can lie outside the list, since SetOutput and the hook's answer are
    // stored unchecked, so it is tested before it is used as an index.
    if (LastFilter() >= 1 && LastFilter() <= filters.size()) dlg.selectNameFilter(filters[LastFilter() - 1]);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return 0;
    path = dlg.selectedFiles().front();
    // A name filter that is not found gives -1 + 1 = 0, which ends in the default case below and
    // counts as cancelled.
    filter = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
  }
  LastFolder() = QFileInfo(path).absolutePath();
  LastFilter() = filter;
  // An extension the user typed is kept even if it differs from the format; the filter alone
  // decides what is written.
  const bool noExtension = QFileInfo(path).suffix().isEmpty();
  switch (filter) {
    case Bmp:
      if (noExtension) path += QStringLiteral(".bmp");
      break;
    case Png:
      if (noExtension) path += QStringLiteral(".png");
      break;
    case Jpeg: {
      if (hooked) {
        JpegQuality() = std::clamp(quality, 1, 99);
      } else {
        CQnUIscrollDlg q(QnResString(kQualityTitle), QnResString(kQualityText), 1, 99, JpegQuality(), ParentWindow());
        q.DoModal();
        JpegQuality() = q.GetValue();
      }
      if (noExtension) path += QStringLiteral(".jpg");
      break;
    }
    default: return 0;
  }
  output_ = path;
  return 1;
}

QString ZVprinterFile::PageFileName(const QString& path, bool several, uint32_t page) {
  if (!several) return path;
  const int slash = int(path.lastIndexOf('/'));
  const int dot = int(path.lastIndexOf('.'));
  // The last dot starts an extension only if it comes after the last slash, is not the first
  // character of the name, and leaves at most 15 characters including itself. Page 2 of
  // "a/scan.bmp" becomes "a/scan_2.bmp", while "a.b/scan" becomes "a.b/scan_2".
  if (dot > slash + 1 && path.size() - dot <= 15)
    return QStringLiteral("%1_%2%3").arg(path.left(dot)).arg(page).arg(path.mid(dot));
  return QStringLiteral("%1_%2").arg(path).arg(page);
}

ZVdeviceCaps ZVprinterFile::PageCaps(const ZVprintInfo& job) const {
  // The page's resolution follows from the paper's width.
  static const double widthMM[3][2] = {{210.0, 297.0}, {215.9, 279.4}, {215.9, 355.6}};
  ZVdeviceCaps c;
  c.horzRes = c.physicalWidth = job.drawRect.width();
  c.vertRes = c.physicalHeight = job.drawRect.height();
  const int m = std::clamp(media_, 0, 2);
  // Across, the width of the page is the long side of the paper, hence the second column.
  const double mm = widthMM[m][orientation_ == 1 ? 1 : 0];
  // Pixels per inch from the page's width, used for both axes. A page 1448 pixels wide on upright
  // A4 gives 1448 * 25.4 / 210, rounded to 175. The minimum of 1 keeps later divisions valid.
  c.logPixelsX = c.logPixelsY = std::max(1, int(std::lround(c.horzRes * 25.4 / mm)));
  return c;
}

bool ZVprinterFile::ComposePage(const ZVprintInfo& job, CQnUIdibSection& page) const {
  const CQnUIdibSection* src = job.pageImage;
  const int pw = job.drawRect.width(), ph = job.drawRect.height();
  if (!src || !src->IsValid() || pw <= 0 || ph <= 0) return false;
  // The negative height asks for rows from the top down, the order in which the painter's target
  // is used.
  if (!page.Create(pw, -ph, 24)) return false;
  QImage target = page.GetPaintTarget();
  if (target.isNull()) return false;
  // The margins and whatever the image does not cover keep this white.
  target.fill(Qt::white);
  const ZVdeviceCaps caps = PageCaps(job);
  const QSize s = src->GetSize();
  const ZVpageLayout l = ZVcomposePageLayout(caps, job, s.width(), s.height());
  QPainter p(&target);
  if (job.printComment) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Twelve points at the page's resolution: 175 pixels per inch gives 29 pixels. The text is
    // laid out in the header band that the page layout set aside above the image.
    f.setPixelSize(std::max(1, int(std::lround(12.0 * caps.logPixelsY / 72))));
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(l.left, l.top, std::max(0, l.availableWidth), l.headerHeight), Qt::AlignLeft | Qt::AlignTop,
               job.comment);
  }
  // With no room left between the margins nothing is drawn, and the page still counts as composed.
  if (l.width > 0 && l.height > 0) {
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRect(l.x, l.y, l.width, l.height), src->GetImage());
  }
  return true;
}

int ZVprinterFile::PrintPage(ZVprintInfo& job) {
  if (output_.isEmpty()) return 0;
  const QString file = PageFileName(output_, severalPages_, job.curPage);
  CQnUIdibSection page;
  if (!ComposePage(job, page)) return 0;
  CQnUIdibSection* image = job.pageImage;
  // The writers take their picture from the job, so the composed page stands in for the caller's
  // image. It is a local object, so the caller's pointer has to be put back on every way out; a
  // return added inside the switch would leave the job pointing at a destroyed page.
  job.pageImage = &page;
  int ok = 0;
  switch (LastFilter()) {
    case Bmp: ok = WriteBmp(job, file); break;
    case Jpeg: ok = WriteJpeg(job, file); break;
    case Png: ok = WritePng(job, file); break;
    default: break;
  }
  job.pageImage = image;
  return ok;
}

void ZVprinterFile::EndPrinting(ZVprintInfo&) {
  severalPages_ = false;
  // With the path empty PrintPage returns 0 until ChooseFile or SetOutput gives a new one.
  output_.clear();
}

int ZVprinterFile::WriteBmp(ZVprintInfo& job, const QString& path) {
  CQnUIwaitingBox box(ParentWindow(), pageText(job));
  CQnUIdibSection* dib = job.pageImage;
  if (!dib || !dib->IsValid()) return 0;
  // The file gets a positive height, which in BMP means rows from the bottom up, and the pixels
  // are written exactly as they lie in memory. The flip changes the job's image in place, so the
  // header is read only after it.
  if (dib->IsTopDown() && !dib->FlipVertical()) return 0;
  const QnDibHeader& h = dib->GetHeader();
  const int64_t imageSize = dib->GetStride() * std::abs(int64_t{h.height});
  const bool table = h.bitCount == 8;
  // 40 bytes of information header, plus 256 colours of 4 bytes for 8-bit images: 40 + 1024 =
  // 1064. The pixels thus start at byte 54 or 1078, counting the 14-byte file header.
  const uint32_t headerSize = table ? 1064 : 40;
  std::vector<uint8_t> head(14 + headerSize, 0);
  head[0] = 'B', head[1] = 'M';
  put32(&head[2], uint32_t(14 + headerSize + imageSize));
  put32(&head[10], 14 + headerSize);
  QnDibHeader info = h;
  info.size = 40;
  info.sizeImage = uint32_t(imageSize);
  if (table) info.clrUsed = 256;
  info.write(&head[14]);
  if (table) {
    const std::vector<QRgb> colors = dib->GetColorTable();
    for (size_t i = 0; i < 256; ++i) {
      // Colours missing from a shorter table are filled with the grey of their index, as the
      // header always announces 256. Entries are stored blue, green, red and a zero byte.
      const QRgb c = i < colors.size() ? colors[i] : qRgb(int(i), int(i), int(i));
      uint8_t* e = &head[54 + i * 4];
      e[0] = uint8_t(qBlue(c)), e[1] = uint8_t(qGreen(c)), e[2] = uint8_t(qRed(c)), e[3] = 0;
    }
  }
  IFexportFile f;
  const QByteArray p = QFile::encodeName(path);
  if (!f.create(p.constData())) return 0;
  // A short write, as on a full disk, discards the file; only a complete one is committed.
  if (std::fwrite(head.data(), 1, head.size(), f.file()) != head.size() ||
      std::fwrite(dib->GetBits(), 1, size_t(imageSize), f.file()) != size_t(imageSize)) {
    f.discard();
    return 0;
  }
  return f.commit() ? 1 : 0;
}

int ZVprinterFile::WriteJpeg(ZVprintInfo& job, const QString& path) {
  CQnUIwaitingBox box(ParentWindow(), pageText(job));
  CQnUIdibSection* dib = job.pageImage;
  if (!dib || !dib->IsValid()) return 0;
  if (dib->IsTopDown() && !dib->FlipVertical()) return 0;
  const std::vector<uint8_t> rgb = rgbRows(*dib);
  if (rgb.empty()) return 0;
  const QSize s = dib->GetSize();
  const QByteArray p = QFile::encodeName(path);
  return IFwriteJpegFile(p.constData(), s.width(), s.height(), JpegQuality(), 0, rgb.data()) ? 1 : 0;
}

int ZVprinterFile::WritePng(ZVprintInfo& job, const QString& path) {
  CQnUIwaitingBox box(ParentWindow(), pageText(job));
  CQnUIdibSection* dib = job.pageImage;
  if (!dib || !dib->IsValid()) return 0;
  const std::vector<uint8_t> rgb = rgbRows(*dib);
  if (rgb.empty()) return 0;
  const QSize s = dib->GetSize();
  const QByteArray p = QFile::encodeName(path);
  return IFwritePngFile(p.constData(), s.width(), s.height(), 0, rgb.data()) ? 1 : 0;
}

int ZVprinterFile::WriteImage(const QImage& image, const QString& path, int filter, int quality) {
  if (image.isNull()) return 0;
  CQnUIdibSection dib;
  if (!dib.Create(image.width(), -image.height(), 24)) return 0;
  QImage target = dib.GetPaintTarget();
  if (target.isNull()) return 0;
  {
    QPainter p(&target);
    p.drawImage(0, 0, image);
  }
  ZVprintInfo job(nullptr);
  job.pageImage = &dib;
  ZVprinterFile writer(nullptr);
  // WriteJpeg takes its quality from the process-wide value, so the requested one is set for this
  // call and the user's own is put back afterwards.
  const int saved = JpegQuality();
  JpegQuality() = std::clamp(quality, 1, 99);
  int ok = 0;
  switch (filter) {
    case Bmp: ok = writer.WriteBmp(job, path); break;
    case Png: ok = writer.WritePng(job, path); break;
    case Jpeg: ok = writer.WriteJpeg(job, path); break;
    default: break;
  }
  JpegQuality() = saved;
  return ok;
}
