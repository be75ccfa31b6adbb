// Screens (count, geometry, work area, the screen under a point), screen and window capture, the file
// dialogs with "name|patterns|...||" filter strings, and the folder browser.
#pragma once

#include "QnGdi.h"
#include "QnImageBuffer.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

int QnScreenCount();
// The screen's rectangle and work area in desktop coordinates; empty for a bad index.
QnRect QnScreenRect(int screen);
QnRect QnScreenWorkArea(int screen);
QnRect QnVirtualScreenRect();
// The screen that holds the point, else the nearest one; 0 without screens.
int QnScreenFromPoint(QnPoint p);
int QnScreenUnderCursor();
// Centres a window on a screen (the one under the cursor for -1), kept inside its work area.
void QnCenterWindowOnScreen(QWidget* w, int screen = -1);

// What the screen shows inside a desktop rectangle. When the platform cannot read the screen, the
// program's own visible windows are composed in their places over black.
QImage QnCaptureScreenRect(const QnRect& desktopRect);
QImage QnCaptureScreen(int screen);
// The window as drawn (its client area only when asked).
QImage QnCaptureWindow(QWidget* w, bool clientOnly = false);
// A 24-bit image buffer of an image (for a packed DIB); false for a null image.
bool QnImageToBuffer(const QImage& img, QnImageBuffer& out);

// File dialog flags.
constexpr uint32_t OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4, OFN_NOCHANGEDIR = 0x8,
                   OFN_ALLOWMULTISELECT = 0x200, OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000,
                   OFN_CREATEPROMPT = 0x2000, OFN_NOREADONLYRETURN = 0x8000, OFN_EXPLORER = 0x80000,
                   OFN_LONGNAMES = 0x200000;

struct QnFileFilter {
  QString name;
  QStringList patterns;  // "*.bmp", "*.*"
};
// "Bitmap (*.bmp)|*.bmp|All (*.*)|*.*||": pairs of name and ";"-separated patterns; a trailing name
// without patterns is dropped.
std::vector<QnFileFilter> QnParseFileFilter(const QString& filter);

class QnFileDialog {
 public:
  QnFileDialog(bool open, const QString& defaultExt = {}, const QString& fileName = {}, uint32_t flags = 0,
               const QString& filter = {}, QWidget* parent = nullptr);
  // Runs the dialog: IDOK or IDCANCEL. A saved name without an extension gets the chosen filter's (when
  // it names one) or the default extension; with OFN_OVERWRITEPROMPT an existing file is confirmed.
  int DoModal();

  bool isOpen() const { return open_; }
  uint32_t flags() const { return flags_; }
  const std::vector<QnFileFilter>& filters() const { return filters_; }
  QString defaultExt() const { return defExt_; }
  QString initialName() const { return name_; }
  // 1-based, in and out.
  int filterIndex = 1;
  QString initialDir;
  QString title;

  QString GetPathName() const { return paths_.isEmpty() ? QString() : paths_.front(); }
  QStringList GetPathNames() const { return paths_; }
  QString GetFileName() const;
  QString GetFileExt() const;   // without the dot
  QString GetFileTitle() const;  // without folder and extension
  QString GetFolderPath() const;

  // What a dialog (or a test hook) chose, before the extension and overwrite rules.
  void setChoice(const QStringList& paths, int chosenFilterIndex);

 private:
  bool finish();
  bool open_;
  QString defExt_, name_;
  uint32_t flags_;
  std::vector<QnFileFilter> filters_;
  QWidget* parent_;
  QStringList paths_;
};

// Lets tests answer file dialogs: the hook chooses with setChoice and answers IDOK or IDCANCEL.
void QnSetFileDialogHook(std::function<int(QnFileDialog&)> hook);

// A folder chosen by the user, empty when cancelled.
QString QnBrowseForFolder(QWidget* parent, const QString& title, const QString& initialDir = {});
void QnSetFolderDialogHook(std::function<QString(const QString& title, const QString& initialDir)> hook);
