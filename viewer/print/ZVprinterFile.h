// The image-file printer: each page image written as a BMP, PNG or JPEG file in the aspect ratio of a
// chosen paper and scaled to fit a maximum size.
#pragma once

#include <functional>

#include "ZVprinter.h"
#include "ZVprinterWindows.h"

class ZVprinterFile : public ZVprinter {
 public:
  struct Media {
    const char* name;
    int width, height;
  };
  static const Media kMedia[3];
  enum Filter { Bmp = 1, Png = 2, Jpeg = 3 };

  explicit ZVprinterFile(ZVprinterList* list);
  QString GetName() const override { return name_; }
  int GetMaxWidth() const override;
  int GetMaxHeight() const override;
  int BeginPrinting(ZVprintInfo& job) override;
  int PrintPage(ZVprintInfo& job) override;
  void EndPrinting(ZVprintInfo& job) override;
  bool FillMediaControls(QComboBox* media, QComboBox* orientation) override;
  double GetMediaRatio(int index, int orientation) const override;
  void SetMedia(int index, int orientation) override;
  // Asks for the output file (and the JPEG quality); 0 when cancelled.
  virtual int ChooseFile();
  virtual int WriteBmp(ZVprintInfo& job, const QString& path);
  virtual int WriteJpeg(ZVprintInfo& job, const QString& path);
  virtual int WritePng(ZVprintInfo& job, const QString& path);
  void LoadSettings() override;
  void SaveSettings() const override;

  // The name of a page's file: with several pages the page number goes before the extension.
  static QString PageFileName(const QString& path, bool severalPages, uint32_t page);
  // The output file and filter without the dialog (the choice ChooseFile makes).
  void SetOutput(const QString& path, int filter);
  const QString& OutputPath() const { return output_; }
  int MediaIndex() const { return media_; }
  int Orientation() const { return orientation_; }
  static QString Filters();
  // The page: white, of the job's drawing rectangle, with the page image placed by the page layout
  // (margins, fit or zoom, centring, comment) at the page's resolution.
  bool ComposePage(const ZVprintInfo& job, CQnUIdibSection& page) const;
  ZVdeviceCaps PageCaps(const ZVprintInfo& job) const;

  // Answers the file choice instead of the dialogs (tests): false cancels.
  static std::function<bool(QString& path, int& filter, int& quality)>& ChooseFileHook();
  // An image written as a file of a filter (1 BMP, 2 PNG, 3 JPEG with the quality); 0 on failure.
  static int WriteImage(const QImage& image, const QString& path, int filter, int quality);

  // Kept for the process between prints.
  static QString& LastFolder();
  static int& LastFilter();
  static int& JpegQuality();

 private:
  QString name_;
  QString output_;
  bool severalPages_ = false;
  int media_ = 0, orientation_ = 0;
};
