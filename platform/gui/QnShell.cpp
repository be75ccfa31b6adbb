/*
 * Answers questions about screens, captures screen contents and windows, and runs the file and
 * folder dialogs, all on top of Qt. Screen indexes follow the order of QGuiApplication::screens(),
 * read afresh in each query, so an index may name another screen once monitors change. The capture
 * functions try the platform's screen grab first and fall back to letting the widgets draw
 * themselves. A file dialog parses its filter string at construction; DoModal then obtains a
 * choice from the installed hook or from Qt and passes it through finish, which settles the
 * extension and the overwrite question.
 */
#include "QnShell.h"

#include "QnUser.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

int QnScreenCount() { return int(QGuiApplication::screens().size()); }

namespace {
// Turns an out-of-range index into null, which the rectangle queries above the capture code turn
// into an empty rectangle.
QScreen* screenAt(int i) {
  const auto list = QGuiApplication::screens();
  return i >= 0 && i < list.size() ? list[i] : nullptr;
}
}  // namespace

QnRect QnScreenRect(int screen) {
  QScreen* s = screenAt(screen);
  return s ? QnRect::fromQRect(s->geometry()) : QnRect();
}

QnRect QnScreenWorkArea(int screen) {
  QScreen* s = screenAt(screen);
  return s ? QnRect::fromQRect(s->availableGeometry()) : QnRect();
}

QnRect QnVirtualScreenRect() {
  QRect r;
  for (QScreen* s : QGuiApplication::screens()) r = r.united(s->geometry());
  return QnRect::fromQRect(r);
}

int QnScreenFromPoint(QnPoint p) {
  const auto list = QGuiApplication::screens();
  int best = 0;
  int64_t bestDist = -1;
  for (int i = 0; i < list.size(); ++i) {
    const QRect g = list[i]->geometry();
    if (g.contains(p.x, p.y)) return i;
    // QRect's right() and bottom() are the last pixels inside, so a point just past an edge is at
    // distance 1. With one 1920x1080 screen at the origin, the point (2000, 500) gives dx = 2000 -
    // 1919 = 81, dy = 0 and d = 6561.
    const int64_t dx = p.x < g.left() ? g.left() - p.x : p.x > g.right() ? p.x - g.right() : 0;
    const int64_t dy = p.y < g.top() ? g.top() - p.y : p.y > g.bottom() ? p.y - g.bottom() : 0;
    const int64_t d = dx * dx + dy * dy;
    // The strict comparison keeps the lower index when two screens are equally near; the -1 start
    // lets the first screen in.
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

int QnScreenUnderCursor() {
  const QPoint c = QCursor::pos();
  return QnScreenFromPoint({c.x(), c.y()});
}

void QnCenterWindowOnScreen(QWidget* w, int screen) {
  if (!w) return;
  if (screen < 0) screen = QnScreenUnderCursor();
  const QnRect wa = QnScreenWorkArea(screen);
  if (wa.isEmpty()) return;
  // The frame rectangle includes the title bar and borders, and move() positions that same outer
  // corner, so the two agree.
  const QRect frame = w->frameGeometry();
  int x = wa.left + (wa.width() - frame.width()) / 2;
  int y = wa.top + (wa.height() - frame.height()) / 2;
  // The order of the clamps matters for a window larger than the work area: the outer max wins.
  // For a work area starting at 0 and 1920 wide, a 2000 wide frame starts at x = -40, the min
  // lowers it further, and the max returns it to 0, keeping the title bar's left end reachable.
  x = std::max(wa.left, std::min(x, wa.right - frame.width()));
  y = std::max(wa.top, std::min(y, wa.bottom - frame.height()));
  w->move(x, y);
}

QImage QnCaptureScreenRect(const QnRect& r) {
  if (r.isEmpty()) return {};
  QImage out(r.width(), r.height(), QImage::Format_RGB32);
  out.fill(Qt::black);
  QPainter p(&out);
  bool any = false;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect part = s->geometry().intersected(r.toQRect());
    if (part.isEmpty()) continue;
    // grabWindow takes coordinates relative to its screen, while the output is relative to r. For
    // a screen starting at x = 1920 and a rectangle starting at 1900, the part is read from local
    // x 0 and painted at x 20.
    const QPoint local = part.topLeft() - s->geometry().topLeft();
    QPixmap pm = s->grabWindow(0, local.x(), local.y(), part.width(), part.height());
    if (pm.isNull()) continue;
    p.drawPixmap(part.topLeft() - QPoint(r.left, r.top), pm);
    any = true;
  }
  if (!any) {
    // The platform refuses to read the screen: draw our own windows where they are, in stacking order.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || w->isMinimized()) continue;
      const QRect g = w->frameGeometry();
      if (!g.intersects(r.toQRect())) continue;
      // grab() renders the widget without its window frame, so it is placed by geometry(),
      // although the overlap test uses the outer frame.
      p.drawPixmap(w->geometry().topLeft() - QPoint(r.left, r.top), w->grab());
    }
  }
  return out;
}

QImage QnCaptureScreen(int screen) { return QnCaptureScreenRect(QnScreenRect(screen)); }

QImage QnCaptureWindow(QWidget* w, bool clientOnly) {
  if (!w) return {};
  if (!clientOnly && w->isWindow()) {
    const QRect g = w->frameGeometry();
    if (QScreen* s = w->screen()) {
      const QPoint local = g.topLeft() - s->geometry().topLeft();
      QPixmap pm = s->grabWindow(0, local.x(), local.y(), g.width(), g.height());
      // Offscreen and some compositors give an empty picture; our own drawing is then the answer.
      if (!pm.isNull() && pm.size() == g.size()) {
        QImage img = pm.toImage();
        bool blank = true;
        // Samples every seventh pixel in both directions and ignores alpha. A window whose samples
        // are all black counts as blank too, which only means that it is drawn by grab() instead.
        for (int y = 0; y < img.height() && blank; y += 7)
          for (int x = 0; x < img.width() && blank; x += 7)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0) blank = false;
        if (!blank) return img.convertToFormat(QImage::Format_RGB32);
      }
    }
  }
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool QnImageToBuffer(const QImage& img, QnImageBuffer& out) {
  if (img.isNull()) return false;
  // The conversion guarantees 32-bit pixels, which the QRgb cast of each scan line depends on.
  const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
  if (!out.create(rgb.width(), rgb.height(), 24)) return false;
  for (int y = 0; y < rgb.height(); ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uint8_t* d = out.scanLine(y);
    for (int x = 0; x < rgb.width(); ++x) {
      // Bytes go out in DIB order, blue first: the pixel 0x102030 is stored as 30 20 10.
      d[3 * x] = uint8_t(qBlue(s[x]));
      d[3 * x + 1] = uint8_t(qGreen(s[x]));
      d[3 * x + 2] = uint8_t(qRed(s[x]));
    }
  }
  return true;
}

// ---- file dialogs

std::vector<QnFileFilter> QnParseFileFilter(const QString& filter) {
  std::vector<QnFileFilter> out;
  const QStringList parts = filter.split('|');
  // The sample "Bitmap (*.bmp)|*.bmp|All (*.*)|*.*||" splits into six parts: two filled pairs and
  // one empty pair that ends the loop.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;  // the closing "||"
    QnFileFilter f;
    f.name = parts[i];
    for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) f.patterns << p.trimmed();
    // A skipped entry takes no position, so filterIndex counts the kept filters only.
    if (f.patterns.isEmpty()) continue;
    out.push_back(f);
  }
  return out;
}

namespace {
// The static inside the function is built on first use; an empty function means that no hook is
// installed.
std::function<int(QnFileDialog&)>& fileHook() {
  static std::function<int(QnFileDialog&)> h;
  return h;
}
std::function<QString(const QString&, const QString&)>& folderHook() {
  static std::function<QString(const QString&, const QString&)> h;
  return h;
}
// Qt reads the patterns from the last parenthesised part of a name: make sure it holds the filter's.
QString qtFilter(const QnFileFilter& f) {
  const QString pats = f.patterns.join(' ');
  // A name "Images" with two patterns becomes "Images (*.bmp *.dib)". One ending in
  // "(*.bmp;*.dib)" does not match the space-joined form and gets a second parenthesis.
  if (f.name.endsWith(QStringLiteral("(") + pats + ")")) return f.name;
  return f.name + " (" + pats + ")";
}
}  // namespace

void QnSetFileDialogHook(std::function<int(QnFileDialog&)> hook) { fileHook() = std::move(hook); }
void QnSetFolderDialogHook(std::function<QString(const QString&, const QString&)> hook) { folderHook() = std::move(hook); }

QnFileDialog::QnFileDialog(bool open, const QString& defaultExt, const QString& fileName, uint32_t flags,
                           const QString& filter, QWidget* parent)
    : open_(open), defExt_(defaultExt), name_(fileName), flags_(flags), filters_(QnParseFileFilter(filter)),
      parent_(parent) {
  // The dot is dropped because finish adds its own.
  if (defExt_.startsWith('.')) defExt_.remove(0, 1);
}

void QnFileDialog::setChoice(const QStringList& paths, int chosenFilterIndex) {
  paths_ = paths;
  filterIndex = chosenFilterIndex;
}

int QnFileDialog::DoModal() {
  paths_.clear();
  if (fileHook()) {
    // The hook must have stored paths through setChoice; IDOK without any counts as cancelled. A
    // declined overwrite also ends here, with no second round.
    if (fileHook()(*this) != IDOK || paths_.isEmpty()) return IDCANCEL;
    return finish() ? IDOK : IDCANCEL;
  }
  for (;;) {
    QFileDialog dlg(parent_, title);
    dlg.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontConfirmOverwrite);  // confirmed below, after the extension is added
    if (open_)
      dlg.setFileMode((flags_ & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                      : (flags_ & OFN_FILEMUSTEXIST)  ? QFileDialog::ExistingFile
                                                      : QFileDialog::AnyFile);
    QStringList names;
    for (const auto& f : filters_) names << qtFilter(f);
    if (!names.isEmpty()) {
      dlg.setNameFilters(names);
      // The clamp keeps an index set by the caller within the list, whose entries are counted from
      // 1.
      dlg.selectNameFilter(names[std::clamp(filterIndex, 1, int(names.size())) - 1]);
    }
    if (!initialDir.isEmpty()) dlg.setDirectory(initialDir);
    if (!name_.isEmpty()) dlg.selectFile(name_);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return IDCANCEL;
    paths_ = dlg.selectedFiles();
    // indexOf gives -1 for an unknown filter or an empty list, which ends up as 1.
    filterIndex = std::max(1, int(names.indexOf(dlg.selectedNameFilter())) + 1);
    if (finish()) return IDOK;
    name_ = GetPathName();  // the user declined to overwrite: ask again
  }
}

bool QnFileDialog::finish() {
  if (!open_ && paths_.size() == 1) {
    QString p = paths_.front();
    if (QFileInfo(p).suffix().isEmpty()) {
      QString ext = defExt_;
      if (filterIndex >= 1 && filterIndex <= int(filters_.size())) {
        const QString pat = filters_[size_t(filterIndex - 1)].patterns.value(0);
        // Only a plain pattern names an extension: "*.bmp" gives "bmp", while "*.*" has a second
        // star and leaves the default extension in place.
        if (pat.startsWith(QLatin1String("*.")) && pat.indexOf('*', 2) < 0 && !pat.contains('?')) ext = pat.mid(2);
      }
      if (!ext.isEmpty()) p += '.' + ext;
      paths_.front() = p;
    }
    // Tested after the extension is added, so that "report" asks about the "report.bmp" that will
    // be written. On a refusal paths_ already holds the extended name, which DoModal offers again.
    if ((flags_ & OFN_OVERWRITEPROMPT) && QFileInfo::exists(p)) {
      const QString text = QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(p).fileName());
      if (QnMessageBox(parent_, text, title.isEmpty() ? QStringLiteral("Save As") : title, MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    }
  }
  return true;
}

QString QnFileDialog::GetFileName() const { return QFileInfo(GetPathName()).fileName(); }
QString QnFileDialog::GetFileExt() const { return QFileInfo(GetPathName()).suffix(); }
QString QnFileDialog::GetFileTitle() const { return QFileInfo(GetPathName()).completeBaseName(); }
QString QnFileDialog::GetFolderPath() const { return QFileInfo(GetPathName()).absolutePath(); }

QString QnBrowseForFolder(QWidget* parent, const QString& title, const QString& initialDir) {
  if (folderHook()) return folderHook()(title, initialDir);
  return QFileDialog::getExistingDirectory(parent, title, initialDir, QFileDialog::ShowDirsOnly);
}
