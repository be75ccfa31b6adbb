// The view's print, preview and capture commands over the printer model and the capture dialog: the
// view hands over how it renders itself, these run the dialogs, the printers and the deliveries.
#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

#include "CScreenCapture.h"
#include "QnUIsettings.h"

class CQnUIdibSection;
class QWidget;
class ZVprinter;
class ZVprinterList;
class ZVprintInfo;
namespace QnUIconfig {
class Registry;
}

// The page settings of a print (margins, fit or zoom, centring, comment line) and their stored form
// under "PrinterConfig".
struct ZVpageSettings {
  int left = 20, right = 20, top = 20, bottom = 20;  // millimetres
  bool fitToPage = true;
  bool centreVertically = false;    // check 6059, bit 1
  bool centreHorizontally = true;   // check 6056, bit 2
  bool printComment = false;
  int zoom = 100;  // percent
  QString comment;

  // The stored values; the defaults where a value is missing.
  void Read(QnUIconfig::Registry& reg);
  bool Save() const;
  void ApplyTo(ZVprintInfo& job) const;
  uint32_t CenteringAndZoom() const;
};

// The page settings' group: its owner (the main frame) hands it to every print; a print without one
// reads a group of its own.
using ZVpageSettingsGroup = std::shared_ptr<QnUIconfig::Settings<ZVpageSettings>>;

// The view's picture limited to a size (grey when asked); false when there is none.
using ZVpageRenderer = std::function<bool(int maxWidth, int maxHeight, bool grey, CQnUIdibSection& out)>;
// What is drawn over the page's picture (its texts), in the picture's coordinates.
using ZVpageOverlay = std::function<void(QPainter& painter, QSize picture)>;

class ZVprintCommand {
 public:
  // The print: printer choice, page settings, the printer's begin, one page and end, then the choice
  // stored. 1 printed, 0 cancelled or failed.
  static int Print(QWidget* parent, const QString& title, const ZVpageRenderer& render,
                   const ZVpageOverlay& overlay = {}, ZVpageSettingsGroup page = {});
  // The print preview of the system printer with the page settings; IDOK or IDCANCEL.
  static int Preview(QWidget* parent, const QString& title, const ZVpageRenderer& render,
                     const ZVpageOverlay& overlay = {}, ZVpageSettingsGroup page = {});
  // The page setup dialog; IDOK or IDCANCEL.
  static int PageSetup(QWidget* parent, ZVpageSettingsGroup page = {});
  // Answers the printer choice instead of the dialog (tests): null cancels.
  static std::function<ZVprinter*(ZVprinterList&)>& ChoiceHook();
};

// The picture of a view area: 3 the view, 4 the active tile (with the information flags); empty when
// there is none.
using ZVviewCapturer = std::function<QImage(const ZVcaptureChoice& choice)>;

class ZVcaptureCommand {
 public:
  // Runs the capture dialog, then captures and delivers; false after telling why (or on Cancel).
  static bool Run(QWidget* parent, const ZVviewCapturer& view);
  // The capture of a choice's area; empty with the reason when the display refuses it.
  static QImage Capture(const ZVcaptureChoice& choice, QWidget* parent, const ZVviewCapturer& view, QString* why);
  // The capture on the clipboard (CF_DIB), in a file the user chooses, or both.
  static bool Deliver(const QImage& image, const ZVcaptureChoice& choice, QWidget* parent);
  // Lets tests answer the file choice (false cancels) and the rectangle drag.
  static std::function<bool(QString& path, int& filter)>& FileHook();
  static std::function<QRect(const QImage& screen)>& RectangleHook();
};

// The grab of the whole screen; empty with a reason where the display server forbids it.
QImage ZVgrabScreen(QString* why);
// A rectangle dragged with the mouse over a picture of the screen (cross cursor, rubber band); empty
// when cancelled.
QRect ZVpickRectangle(const QImage& screen, QWidget* parent);
