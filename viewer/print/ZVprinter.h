// The printer model: the printers the view can print one page to (the system printer through Qt's
// printing, the image-file printer), their list with the current choice and its stored form, and the
// print job with its page settings and page image.
#pragma once

#include <QPainter>
#include <QSize>

#include <functional>

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "QnPrint.h"
#include "QnUIdibSection.h"

class QComboBox;
class QTreeWidget;
class QWidget;
class ZVprinterList;
class ZVprintInfo;

enum ZVprinterKind : int32_t { ZV_PRINTER_WINDOWS = 0, ZV_PRINTER_DICOM = 1, ZV_PRINTER_BMP = 2, ZV_PRINTER_UNKNOWN = 3 };
int32_t ZVprinterKindOfName(const QString& name);
QString ZVprinterNameOfKind(int32_t kind);

// Where the printers keep their settings ("PrinterConfig" under the program's key).
std::string ZVprinterConfigKey();

class ZVprinter {
 public:
  ZVprinter(int32_t kind, ZVprinterList* list) : kind_(kind), list_(list) {}
  virtual int32_t GetType() const { return kind_; }
  virtual ~ZVprinter() = default;
  virtual QString GetName() const = 0;
  virtual int BeginPrinting(ZVprintInfo& job) { return 0; }
  virtual int PrintPage(ZVprintInfo& job) = 0;
  virtual void EndPrinting(ZVprintInfo& job) {}
  virtual int GetMaxWidth() const;
  virtual int GetMaxHeight() const;
  // Fills a media and an orientation combo box with the printer's choices; false without media.
  virtual bool FillMediaControls(QComboBox* media, QComboBox* orientation) { return false; }
  virtual double GetMediaRatio(int index, int orientation) const { return 0.0; }
  virtual void SetMedia(int index, int orientation) {}
  virtual int PreparePrinting(ZVprintInfo& job);
  // The stored settings (nothing for the base).
  virtual void LoadSettings() {}
  virtual void SaveSettings() const {}
  ZVprinterList* GetList() const { return list_; }
  // The parent of the printer's dialogs and boxes.
  void SetParentWindow(QWidget* w) { parent_ = w; }
  QWidget* ParentWindow() const { return parent_; }

 protected:
  int32_t kind_;
  ZVprinterList* list_;
  QWidget* parent_ = nullptr;
};

// Fills the orientation combo box with "PORTRAIT" and "LANDSCAPE" and selects one.
void ZVfillOrientationControl(QComboBox* orientation, int selected);

class ZVprinterWindows;
class ZVprinterFile;

class ZVprinterList {
 public:
  ZVprinterList() = default;
  virtual ~ZVprinterList();
  ZVprinterList(const ZVprinterList&) = delete;
  ZVprinterList& operator=(const ZVprinterList&) = delete;

  // The system printer and the image-file printer with their settings, and the current choice.
  virtual bool Load();
  // Stores the current choice and the printers' settings; false without a current printer.
  virtual bool Save();
  virtual void Clear();
  virtual ZVprinter* Find(int32_t kind, const QString& name) const;
  int CountOfType(int32_t kind) const;
  // One row per printer (name, the kind's image, the printer as data), the current one selected.
  void FillListControl(QTreeWidget* list) const;

  const std::vector<ZVprinter*>& Printers() const { return printers_; }
  ZVprinter* GetCurrent() const { return current_; }
  void SetCurrent(ZVprinter* p) { current_ = p; }
  ZVprinterWindows* GetWindowsPrinter() const { return windows_; }
  ZVprinterFile* GetFilePrinter() const { return file_; }

 private:
  std::vector<ZVprinter*> printers_;
  ZVprinter* current_ = nullptr;
  ZVprinterWindows* windows_ = nullptr;
  ZVprinterFile* file_ = nullptr;
};

// The print job of one print.
class ZVprintInfo : public QnPrintInfo {
 public:
  explicit ZVprintInfo(ZVprinter* printer);
  virtual ~ZVprintInfo() = default;

  // Margins 20 mm, centred both ways, fit to page, zoom 100 %, no comment.
  virtual void ResetDefaults();
  // The title, else the comment, else "No title".
  virtual QString GetTitle() const;
  // Bounded to the dialog's minimum and maximum page.
  virtual void SetFromPage(uint32_t p) { from_ = p; }
  virtual uint32_t GetFromPage() const;
  virtual void SetToPage(uint32_t p) { to_ = p; }
  virtual uint32_t GetToPage() const;
  virtual void SetValue(int v) { value_ = v; }
  virtual int GetValue() const { return value_; }
  virtual void SetMonochrome(bool on) { monochrome_ = on; }
  virtual bool IsMonochrome() const { return monochrome_; }
  virtual void SetPageRange(bool on) { pageRange_ = on; }
  virtual bool GetPageRange() const { return pageRange_; }
  virtual void SetCopies(int n) { copies_ = n; }
  virtual int GetCopies() const { return copies_; }
  virtual void SetPrinter(ZVprinter* p) { printer_ = p; }
  virtual ZVprinter* GetPrinter() const { return printer_; }

  QString title;
  CQnUIdibSection* pageImage = nullptr;  // the caller's
  // Drawn over the page image in its own coordinates (the image's size given), on printers that take
  // drawing: the texts stay text on the page.
  std::function<void(QPainter&, QSize)> pageOverlay;
  int32_t leftMargin = 20, topMargin = 20, rightMargin = 20, bottomMargin = 20;  // millimetres
  int32_t centreHorizontally = 1, centreVertically = 1, fitToPage = 1;
  int32_t zoom = 100;  // percent, used when fit to page is off
  int32_t printComment = 0;
  QString comment;

 private:
  uint32_t from_ = 0, to_ = 0;
  int value_ = 0;
  bool monochrome_ = false, pageRange_ = false;
  int copies_ = 1;
  ZVprinter* printer_;
};
