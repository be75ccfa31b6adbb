// The system printer: the page image printed through Qt's printing (a CUPS printer or a PDF file) on
// the paper and orientation of its settings, with the job's margins, fit or zoom, centring and comment.
#pragma once

#include <functional>
#include <memory>

#include "ZVprinter.h"

// What a page is composed from: the device's capabilities.
struct ZVdeviceCaps {
  int horzRes = 0, vertRes = 0, logPixelsX = 0, logPixelsY = 0;
  int physicalWidth = 0, physicalHeight = 0, physicalOffsetX = 0, physicalOffsetY = 0;
  static ZVdeviceCaps Of(const QnDC& dc);
};

// Where the page image goes on the page, in device pixels.
struct ZVpageLayout {
  int left = 0, top = 0, right = 0, bottom = 0;  // margins inside the printable area
  int availableWidth = 0, availableHeight = 0;   // less the header
  int headerHeight = 0;
  int width = 0, height = 0;  // the image's size on the page
  int x = 0, y = 0;           // its top-left corner
};
ZVpageLayout ZVcomposePageLayout(const ZVdeviceCaps& caps, const ZVprintInfo& job, int imageWidth, int imageHeight);

class ZVprinterWindows : public ZVprinter {
 public:
  struct Media {
    const char* name;
    int width, height;
    QPageSize::PageSizeId paper;
  };
  static const Media kMedia[4];

  explicit ZVprinterWindows(ZVprinterList* list);
  ~ZVprinterWindows() override;
  QString GetName() const override { return name_; }
  int BeginPrinting(ZVprintInfo& job) override;
  int PrintPage(ZVprintInfo& job) override;
  void EndPrinting(ZVprintInfo& job) override;
  bool FillMediaControls(QComboBox* media, QComboBox* orientation) override;
  double GetMediaRatio(int index, int orientation) const override;
  void SetMedia(int index, int orientation) override;
  // Sets up the drawing context so that the page image drawn at (0, 0) with its own size lands where
  // the page puts it; draws the comment header.
  virtual int ComposePage(ZVprintInfo& job);
  void LoadSettings() override;
  void SaveSettings() const override;

  int MediaIndex() const { return media_; }
  int Orientation() const { return orientation_; }
  void SetAborted(bool on) { aborted_ = on; }
  // Prints on a printer made elsewhere (the preview's) instead of one the print dialog chooses.
  void UsePrinter(QPrinter* printer);
  QnPrinterDC* PrinterDC() const { return pdc_; }

 private:
  QString name_;
  QString docName_, outputFile_;
  std::unique_ptr<QnPrinterDC> owned_;
  QnPrinterDC* pdc_ = nullptr;
  bool borrowed_ = false;
  bool aborted_ = false;
  int media_ = 0, orientation_ = 0;
};
