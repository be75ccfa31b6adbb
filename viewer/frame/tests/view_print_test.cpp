// The series view's print and capture commands through the printer model and the capture dialog: a
// print to a PDF file with the stored page settings and comment header (read back by poppler), and a
// capture of the view chosen in the dialog written as a file (read back by ImageMagick).
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <regex>

#include "CScreenCapture.h"
#include "CZVviewMosaic.h"
#include "QnOriginalImage.h"
#include "QnPrint.h"
#include "QnUser.h"
#include "SeriesFixture.h"
#include "ZVimageItem.h"
#include "ZVirc.h"
#include "ZVprintCommand.h"
#include "ZVprinter.h"
#include "ZVprinterFile.h"

using namespace seriestest;

namespace {

class PrintMosaic : public CZVviewMosaic {
 public:
  using CZVviewMosaic::OnInitialUpdate;
  using CZVview::onPrint;
  using CZVview::onScreenCapture;
};

// A CT-like image of 64 x 48 pixels: a ramp, so that the whole tile is drawn.
std::string makeImage(const qnzvtest::TempDir& dir) {
  const std::string path = (dir / "ct.dcm").string();
  int status = 0;
  const std::string out = python(R"(
import numpy as np, pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid
m = FileMetaDataset()
m.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.2'
m.MediaStorageSOPInstanceUID = generate_uid()
m.TransferSyntaxUID = ExplicitVRLittleEndian
d = Dataset(); d.file_meta = m
d.SOPClassUID = m.MediaStorageSOPClassUID; d.SOPInstanceUID = m.MediaStorageSOPInstanceUID
d.PatientName = 'Test^Print'; d.PatientID = 'P1'; d.StudyInstanceUID = generate_uid(); d.SeriesInstanceUID = generate_uid()
d.Modality = 'CT'; d.InstanceNumber = 1
d.Rows = 48; d.Columns = 64; d.SamplesPerPixel = 1; d.PhotometricInterpretation = 'MONOCHROME2'
d.BitsAllocated = 16; d.BitsStored = 12; d.HighBit = 11; d.PixelRepresentation = 0
d.WindowCenter = 1024; d.WindowWidth = 2048; d.PixelSpacing = [0.5, 0.5]
a = (np.add.outer(np.arange(48) * 10, np.arange(64) * 10) + 200).astype(np.uint16)
d.PixelData = a.tobytes()
d.is_little_endian = True; d.is_implicit_VR = False
d.save_as(')" + path + R"(', write_like_original=False)
)",
                                 &status);
  EXPECT_EQ(status, 0) << out;
  return path;
}

class ViewPrintTest : public SeriesFixture {
 protected:
  void open() {
    item_ = ZVimageItem::Open(makeImage(files_));
    ASSERT_NE(item_, nullptr);
    image_ = new CQnOriginalImage({item_});
    for (CZVframe* f : image_->Frames()) ASSERT_EQ(static_cast<CQnOriginalFrame*>(f)->LoadNow(), 0);
    view_ = new PrintMosaic();
    ASSERT_TRUE(showImage(view_, image_, 400, 300));
  }
  void TearDown() override {
    ZVprintCommand::ChoiceHook() = nullptr;
    ZVcaptureCommand::FileHook() = nullptr;
    QnSetPrintDialogHook(nullptr);
    delete view_;
    if (image_) image_->Release();
    if (item_) item_->Release();
    SeriesFixture::TearDown();
  }
  qnzvtest::TempDir files_;
  ZVimageItem* item_ = nullptr;
  CQnOriginalImage* image_ = nullptr;
  PrintMosaic* view_ = nullptr;
};

}  // namespace

TEST_F(ViewPrintTest, PrintToPdfHasThePageSettingsAndTheCommentHeader) {
  open();
  const std::string key = "Software\\TAVELIN\\QnZV\\PrinterConfig";
  reg()->WriteDword(key, "HorizontalMargins", 30u << 16 | 30u);
  reg()->WriteDword(key, "VerticalMargins", 20u << 16 | 20u);
  reg()->WriteDword(key, "CenteringAndZoom", 1 | 4 | 8);
  reg()->WriteString(key, "Comment", "PRINTED COMMENT");
  const std::string pdf = (files_ / "view.pdf").string();
  QnSetPrintDialogHook([&](QnPrintInfo* info, QnPrintSetup& s) {
    if (!info) return IDCANCEL;
    s.outputFile = QString::fromStdString(pdf);
    s.resolution = 300;
    s.marginsMM = QMarginsF(0, 0, 0, 0);
    return IDOK;
  });
  ZVprintCommand::ChoiceHook() = [](ZVprinterList& l) -> ZVprinter* { return l.GetWindowsPrinter(); };
  view_->onPrint();
  const std::string info = sh("pdfinfo '" + pdf + "'");
  ASSERT_TRUE(std::regex_search(info, std::regex("Pages: +1\n"))) << info;
  sh("pdftoppm -r 300 -gray -singlefile '" + pdf + "' '" + (files_ / "page").string() + "'");
  QImage page(QString::fromStdString((files_ / "page.pgm").string()));
  ASSERT_FALSE(page.isNull());
  // 30 mm side margins are 354 pixels at 300 dpi, 20 mm top 236, and the header 118 below it.
  int l = page.width(), t = page.height(), r = -1, b = -1, header = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      if (qGray(page.pixel(x, y)) > 200) continue;
      if (y < 354) {
        ++header;
        EXPECT_GE(y, 236);
        EXPECT_GE(x, 354);
        if (y < 236 || x < 354) return;
        continue;
      }
      l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    }
  EXPECT_GT(header, 100);  // the comment's text
  ASSERT_GT(r, l);
  // The tile's image fills the width between the margins with its aspect ratio, from the header down.
  EXPECT_NEAR(l, 354, 3);
  EXPECT_NEAR(page.width() - 1 - r, 354, 3);
  EXPECT_NEAR(t, 354, 3);
  EXPECT_NEAR(double(r - l + 1) / (b - t + 1), 64.0 / 48.0, 0.03);
}

TEST_F(ViewPrintTest, CaptureOfTheViewChosenInTheDialogIsWritten) {
  open();
  const std::string file = (files_ / "capture").string();
  ZVcaptureCommand::FileHook() = [&](QString& path, int& filter) {
    path = QString::fromStdString(file);
    filter = ZVprinterFile::Png;
    return true;
  };
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<CScreenCapture*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    shown = true;
    dlg->item<QRadioButton>(6043)->click();  // the view
    dlg->item<QRadioButton>(6084)->click();  // a file
    dlg->item<QPushButton>(IDOK)->click();
  });
  view_->onScreenCapture();
  ASSERT_TRUE(shown);
  EXPECT_EQ(sh("identify -format '%w %h' '" + file + ".png'"), "400 300");
}

TEST_F(ViewPrintTest, PrintedPageCarriesThePatientsNameAndIdAsText) {
  open();
  const std::string pdf = (files_ / "named.pdf").string();
  QnSetPrintDialogHook([&](QnPrintInfo* info, QnPrintSetup& s) {
    if (!info) return IDCANCEL;
    s.outputFile = QString::fromStdString(pdf);
    s.resolution = 300;
    return IDOK;
  });
  ZVprintCommand::ChoiceHook() = [](ZVprinterList& l) -> ZVprinter* { return l.GetWindowsPrinter(); };
  view_->onPrint();
  // The text overlays of the default configuration identify the patient on paper.
  const std::string text = sh("pdftotext '" + pdf + "' -");
  EXPECT_NE(text.find("Test"), std::string::npos) << text;
  EXPECT_NE(text.find("Print"), std::string::npos) << text;
  EXPECT_NE(text.find("P1"), std::string::npos) << text;
}
