// The printer model: page composition on given device capabilities, the printer list and its stored
// choice, the print job, the image-file printer's pages read back by ImageMagick and a print through
// the system printer to a PDF file read back by poppler.
#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <regex>

#include "CPageSetup.h"
#include "QnUser.h"
#include "ToolsTestSupport.h"
#include "ZVprintCommand.h"
#include "ZVprinter.h"
#include "ZVprinterFile.h"
#include "ZVprinterWindows.h"

namespace {

// Builds a device without a real printer. A physical size of 0 means the sheet is no larger than
// the printable area, and both axes get the same resolution.
ZVdeviceCaps caps(int w, int h, int dpi, int physW = 0, int physH = 0, int offX = 0, int offY = 0) {
  ZVdeviceCaps c;
  c.horzRes = w, c.vertRes = h, c.logPixelsX = c.logPixelsY = dpi;
  c.physicalWidth = physW ? physW : w, c.physicalHeight = physH ? physH : h;
  c.physicalOffsetX = offX, c.physicalOffsetY = offY;
  return c;
}

// One row of the layout table: the device, the image and the job's settings, followed by the size
// and corner expected for them.
struct LayoutCase {
  const char* what;
  ZVdeviceCaps caps;
  int imageW, imageH;
  int margins;  // all four, millimetres
  bool fit;
  int zoom;
  bool comment, centreH, centreV;
  int width, height, x, y;
};

// Shared setup for the printer tests. Hooks answer for the printer choice, the file choice and the
// print dialog, so whole print jobs run unattended, and the helpers read the written files back
// with outside tools instead of the code under test.
class PrinterModel : public ttest::StoreFolders {
 protected:
  // The lambdas put into these hooks capture locals of the test that has just ended, so they are
  // removed before another test can call them.
  void TearDown() override {
    ZVprintCommand::ChoiceHook() = nullptr;
    ZVprinterFile::ChooseFileHook() = nullptr;
    QnSetPrintDialogHook(nullptr);
    StoreFolders::TearDown();
  }
  // A page image: a dark grey rectangle of the size.
  static bool render(int w, int h, CQnUIdibSection& out) {
    // A negative height asks for a bitmap stored from the top row down, as is the convention for
    // device-independent bitmaps. The section must be created before its paint target is taken.
    if (!out.Create(w, -h, 24)) return false;
    // Filling this image writes the section's own pixels, which is how the grey reaches the caller
    // through out.
    QImage t = out.GetPaintTarget();
    t.fill(QColor(40, 40, 40));
    return true;
  }
  // ImageMagick's answers on a file: "w h" and the grey value of a pixel.
  static std::string size(const std::string& file) {
    return qnzvtest::runCommand("identify -format '%w %h' '" + file + "' 2>&1");
  }
  static int grey(const std::string& file, int x, int y) {
    // ImageMagick gives a channel as 0 to 1, so it is scaled to 0 to 255 and cut to a whole
    // number. Error text is merged into the output and atoi turns it into 0, which fits neither
    // the dark nor the light range the tests accept.
    const std::string out = qnzvtest::runCommand("convert '" + file + "' -colorspace Gray -format '%[fx:int(255*p{" +
                                                 std::to_string(x) + "," + std::to_string(y) + "})]' info: 2>&1");
    return std::atoi(out.c_str());
  }
  // Writes the settings in their packed form, first value in the high word: 15 and 25 become
  // 0x000F0019. The default flags mean fit to page (1) and horizontal centring (4).
  void storeMargins(int l, int r, int t, int b, uint32_t flags = 1 | 4) {
    reg_->WriteDword("Software\\TAVELIN\\QnZV\\PrinterConfig", "HorizontalMargins", uint32_t(l) << 16 | uint32_t(r));
    reg_->WriteDword("Software\\TAVELIN\\QnZV\\PrinterConfig", "VerticalMargins", uint32_t(t) << 16 | uint32_t(b));
    reg_->WriteDword("Software\\TAVELIN\\QnZV\\PrinterConfig", "CenteringAndZoom", flags);
  }
};

}  // namespace

TEST_F(PrinterModel, ComposePagePlacesTheImage) {
  // For the first row the scale is the smaller of 4800 / 1000 = 4.8 and 6800 / 500 = 13.6, giving
  // 4800 x 2400, and centring puts y at (6800 - 2400) / 2 = 2200. Zoom 1000 would need 10000
  // pixels across, more than the page has, so it ends like fit. With margins of 472 less 100, 4800
  // - 2 * 372 leaves 4056.
  const LayoutCase cases[] = {
      {"fit, wide image", caps(4800, 6800, 600), 1000, 500, 0, true, 100, false, true, true, 4800, 2400, 0, 2200},
      {"fit, tall image", caps(4800, 6800, 600), 500, 1000, 0, true, 100, false, true, true, 3400, 6800, 700, 0},
      {"zoom 100 pixel for pixel", caps(4800, 6800, 600), 1000, 500, 0, false, 100, false, true, true, 1000, 500,
       1900, 3150},
      {"zoom 50, not centred", caps(4800, 6800, 600), 1000, 500, 0, false, 50, false, false, false, 500, 250, 0, 0},
      {"zoom too large fits", caps(4800, 6800, 600), 1000, 500, 0, false, 1000, false, true, true, 4800, 2400, 0,
       2200},
      // 20 mm at 600 dpi is 472 pixels, less the unprintable offset of 100 (and 100 on the far sides).
      {"margins less the offsets", caps(4800, 6800, 600, 5000, 7000, 100, 100), 1000, 500, 20, true, 100, false, false,
       false, 4056, 2028, 372, 372},
      // The header is 10 mm (236 pixels at 600 dpi) above the image.
      {"comment header", caps(4800, 6800, 600), 1000, 500, 20, true, 100, true, false, false, 3856, 1928, 472, 708},
      {"margins below the offsets count 0", caps(4800, 6800, 600, 5000, 7000, 600, 600), 100, 100, 20, false, 100,
       false, false, false, 100, 100, 0, 0},
  };
  for (const LayoutCase& c : cases) {
    ZVprintInfo job(nullptr);
    // The reset must come before the assignments, since it puts margins, zoom and the other
    // settings back to their defaults.
    job.ResetDefaults();
    job.leftMargin = job.rightMargin = job.topMargin = job.bottomMargin = c.margins;
    job.fitToPage = c.fit;
    job.zoom = c.zoom;
    job.printComment = c.comment;
    job.centreHorizontally = c.centreH;
    job.centreVertically = c.centreV;
    // The layout is worked out from numbers alone, so no printer or drawing context is needed
    // here.
    const ZVpageLayout l = ZVcomposePageLayout(c.caps, job, c.imageW, c.imageH);
    EXPECT_EQ(l.width, c.width) << c.what;
    EXPECT_EQ(l.height, c.height) << c.what;
    EXPECT_EQ(l.x, c.x) << c.what;
    EXPECT_EQ(l.y, c.y) << c.what;
  }
}

TEST_F(PrinterModel, PrintJobDefaultsTitlesAndPageBounds) {
  ZVprintInfo job(nullptr);
  EXPECT_EQ(job.GetFromPage(), 1u);  // stored 0, bounded to the minimum page
  EXPECT_EQ(job.GetToPage(), 1u);
  job.SetMaxPage(5);
  // A page beyond the job's last one is cut to it when read back: 9 becomes 5.
  job.SetToPage(9);
  EXPECT_EQ(job.GetToPage(), 5u);
  EXPECT_EQ(job.GetCopies(), 1);
  EXPECT_FALSE(job.IsMonochrome());
  job.ResetDefaults();
  EXPECT_EQ(job.zoom, 100);
  EXPECT_EQ(job.leftMargin, 20);
  // The title falls back in steps: the job's own title, then its comment, then a fixed text. The
  // assignments go from the weakest to the strongest, so each check sees the next step win.
  EXPECT_EQ(job.GetTitle(), "No title");
  job.comment = "comment";
  EXPECT_EQ(job.GetTitle(), "comment");
  job.title = "title";
  EXPECT_EQ(job.GetTitle(), "title");
}

// Names are matched with their exact case, so "bmp" is unknown although "BMP" is kind 2. A kind
// outside the table, such as 7, gets the same name as kind 3.
TEST_F(PrinterModel, KindNames) {
  const std::pair<const char*, int> names[] = {{"WINDOWS", 0}, {"DICOM", 1}, {"BMP", 2}, {"UNKNOWN", 3}, {"bmp", 3}, {"", 3}};
  for (auto [n, k] : names) EXPECT_EQ(ZVprinterKindOfName(n), k) << n;
  EXPECT_EQ(ZVprinterNameOfKind(7), "UNKNOWN");
  EXPECT_EQ(ZVprinterNameOfKind(2), "BMP");
}

TEST_F(PrinterModel, ListLoadsBothPrintersAndKeepsTheChoice) {
  const std::string key = "Software\\TAVELIN\\QnZV\\PrinterConfig";
  {
    ZVprinterList list;
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(list.Printers().size(), 2u);
    EXPECT_EQ(list.CountOfType(ZV_PRINTER_WINDOWS), 1);
    EXPECT_EQ(list.CountOfType(ZV_PRINTER_BMP), 1);
    EXPECT_EQ(list.CountOfType(ZV_PRINTER_DICOM), 0);
    // With nothing stored, the system printer is the current one.
    EXPECT_EQ(list.GetCurrent(), list.GetWindowsPrinter());
    list.SetCurrent(list.GetFilePrinter());
    // The block ends after Save, so the second list can learn the choice, paper and orientation
    // only from the store.
    list.GetFilePrinter()->SetMedia(1, 1);
    ASSERT_TRUE(list.Save());
  }
  std::string type;
  ASSERT_TRUE(reg_->ReadString(key, "CurrentPrinterType", type));
  EXPECT_EQ(type, "BMP");
  uint32_t media = 9;
  ASSERT_TRUE(reg_->ReadDword(key, "BMPPrinterMedia", media));
  EXPECT_EQ(media, 1u);
  {
    ZVprinterList list;
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.GetCurrent(), list.GetFilePrinter());
    EXPECT_EQ(list.GetFilePrinter()->MediaIndex(), 1);
    EXPECT_EQ(list.GetFilePrinter()->Orientation(), 1);
  }
  // A DICOM type or a name no printer has selects the first printer.
  for (auto [name, kind] : {std::pair<std::string, std::string>{"Image file (BMP, PNG, JPEG)", "DICOM"},
                            {"nobody", "BMP"}}) {
    // The file printer was saved as current above, so a return to the system printer shows the
    // fallback at work. In the second pair the type still fits the file printer, which proves that
    // a matching type alone is not enough.
    reg_->WriteString(key, "CurrentPrinterName", name);
    reg_->WriteString(key, "CurrentPrinterType", kind);
    ZVprinterList list;
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.GetCurrent(), list.GetWindowsPrinter()) << name << " " << kind;
  }
}

TEST_F(PrinterModel, MediaRatiosAndStoredMediaLimits) {
  ZVprinterList list;
  ASSERT_TRUE(list.Load());
  ZVprinterWindows* w = list.GetWindowsPrinter();
  ZVprinterFile* f = list.GetFilePrinter();
  // The ratio is width over height: A4 upright gives 594 / 840, about 0.707. Landscape turns it
  // over, as in 700 / 425 for Legal. An index past the printer's last paper gives 0, so a caller
  // has to check before dividing by it.
  EXPECT_DOUBLE_EQ(w->GetMediaRatio(1, 0), 594.0 / 840.0);
  EXPECT_DOUBLE_EQ(w->GetMediaRatio(3, 1), 700.0 / 425.0);
  EXPECT_EQ(w->GetMediaRatio(4, 0), 0.0);
  EXPECT_DOUBLE_EQ(f->GetMediaRatio(2, 0), 425.0 / 700.0);
  EXPECT_EQ(f->GetMediaRatio(3, 0), 0.0);
  // An index or orientation out of range changes nothing; the earlier choice stays.
  f->SetMedia(5, 2);  // ignored
  EXPECT_EQ(f->MediaIndex(), 0);
  EXPECT_EQ(f->Orientation(), 0);
  EXPECT_EQ(f->GetMaxWidth(), 2048);
  EXPECT_EQ(w->GetMaxWidth(), 4096);

  const std::string key = "Software\\TAVELIN\\QnZV\\PrinterConfig";
  reg_->WriteDword(key, "BMPPrinterMedia", 5);
  // Paper 3 is valid for the system printer, which has four papers, but would be out of range for
  // the file printer with its three.
  reg_->WriteDword(key, "WindowsPrinterMedia", 3);
  reg_->WriteDword(key, "WindowsPrinterOrientation", 2);
  ZVprinterList again;
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetFilePrinter()->MediaIndex(), 0);
  EXPECT_EQ(again.GetWindowsPrinter()->MediaIndex(), 3);
  // Each stored value is checked by itself: orientation 2 falls back to 0 while the valid paper
  // stored with it is kept.
  EXPECT_EQ(again.GetWindowsPrinter()->Orientation(), 0);
}

TEST_F(PrinterModel, FilePrinterPagesHaveThePaperRatio) {
  struct Case {
    // The longer side is 2048 pixels and the other follows from the paper's ratio, cut to a whole
    // pixel: A4 upright is 2048 * 594 / 840 = 1448.2, so 1448.
    int media, orientation, width, height;
  } cases[] = {{0, 0, 1448, 2048}, {1, 1, 2048, 1582}, {2, 0, 1243, 2048}};
  for (const Case& c : cases) {
    ZVprinterList list;
    ASSERT_TRUE(list.Load());
    ZVprinterFile* f = list.GetFilePrinter();
    f->SetMedia(c.media, c.orientation);
    // BeginPrinting asks for the file, so the hook must be in place before it. No page is printed
    // between begin and end here.
    ZVprinterFile::ChooseFileHook() = [](QString& path, int& filter, int&) {
      path = "/tmp/unused";
      filter = ZVprinterFile::Bmp;
      return true;
    };
    ZVprintInfo job(f);
    ASSERT_EQ(f->BeginPrinting(job), 1);
    EXPECT_EQ(job.drawRect.width(), c.width) << c.media;
    EXPECT_EQ(job.drawRect.height(), c.height) << c.media;
    // The extension comes from the chosen filter. EndPrinting then clears the path, so one job's
    // file name does not carry over to the next.
    EXPECT_EQ(f->OutputPath(), "/tmp/unused.bmp");
    f->EndPrinting(job);
    EXPECT_TRUE(f->OutputPath().isEmpty());
  }
}

// The file printer's page stands for a sheet of its paper: its resolution is the page's pixels over the
// sheet's size, so a page measures as the sheet does (ISO 216 A4 210 x 297 mm; US Letter 8.5 x 11 in and
// Legal 8.5 x 14 in), whichever way round.
TEST_F(PrinterModel, FilePrinterPageCapsMeasureAsThePaper) {
  struct Paper {
    int media;
    // The sizes are worked out from the paper standards, not taken from the printer's own media
    // table, so an error in that table would show.
    double widthMM, heightMM;
  } papers[] = {{0, 210.0, 297.0}, {1, 8.5 * 25.4, 11 * 25.4}, {2, 8.5 * 25.4, 14 * 25.4}};
  for (const Paper& p : papers)
    for (int orientation = 0; orientation < 2; ++orientation) {
      ZVprinterList list;
      ASSERT_TRUE(list.Load());
      ZVprinterFile* f = list.GetFilePrinter();
      f->SetMedia(p.media, orientation);
      ZVprinterFile::ChooseFileHook() = [](QString& path, int& filter, int&) {
        path = "/tmp/unused";
        filter = ZVprinterFile::Png;
        return true;
      };
      ZVprintInfo job(f);
      ASSERT_EQ(f->BeginPrinting(job), 1);
      // The capabilities depend on the job's drawing rectangle, which BeginPrinting fills in, so
      // they are asked for only after it.
      const ZVdeviceCaps c = f->PageCaps(job);
      // Landscape swaps the sheet's sides, so the resolution has to come from whichever side runs
      // across the page.
      const double across = orientation ? p.heightMM : p.widthMM, down = orientation ? p.widthMM : p.heightMM;
      const std::string what = std::to_string(p.media) + "/" + std::to_string(orientation);
      EXPECT_EQ(c.horzRes, job.drawRect.width()) << what;
      EXPECT_EQ(c.vertRes, job.drawRect.height()) << what;
      EXPECT_EQ(c.physicalWidth, c.horzRes) << what;
      EXPECT_EQ(c.physicalHeight, c.vertRes) << what;
      // For A4 upright, 1448 * 25.4 / 210 = 175.1, so the page is taken as 175 dots per inch.
      EXPECT_EQ(c.logPixelsX, std::lround(c.horzRes * 25.4 / across)) << what;
      EXPECT_EQ(c.logPixelsY, c.logPixelsX) << what;
      // Measured back at that resolution, the page is the sheet (to the rounding of a whole dot per inch).
      EXPECT_NEAR(c.horzRes * 25.4 / c.logPixelsX, across, across / c.logPixelsX) << what;
      EXPECT_NEAR(c.vertRes * 25.4 / c.logPixelsY, down, down / c.logPixelsY + 1.0) << what;
      f->EndPrinting(job);
    }
}

// The page number goes before the extension, and only when the job has several pages. A dot in a
// folder name does not start an extension, and an overlong ending counts as part of the name, so
// the number then goes at the very end.
TEST_F(PrinterModel, PageFileNamesOfSeveralPages) {
  EXPECT_EQ(ZVprinterFile::PageFileName("/d/page.jpg", true, 2), "/d/page_2.jpg");
  EXPECT_EQ(ZVprinterFile::PageFileName("/d/page.jpg", false, 2), "/d/page.jpg");
  EXPECT_EQ(ZVprinterFile::PageFileName("/d.x/page", true, 3), "/d.x/page_3");
  EXPECT_EQ(ZVprinterFile::PageFileName("/d/page.averyverylongextension", true, 1), "/d/page.averyverylongextension_1");
}

// Each format's page read back by ImageMagick: the A4 page at 175 dpi, the 300 x 200 image inside
// margins of 15 (left) and 25 (right) mm, centred horizontally, at the top margin of 20 mm.
TEST_F(PrinterModel, FilePagesReadBackWithTheImageWhereThePageLayoutPutsIt) {
  storeMargins(15, 25, 20, 20, 1 | 4);
  const struct {
    int filter;
    const char* name;
    // JPEG does not keep exact grey values, so its probes get 12 levels of slack; BMP and PNG must
    // match to within 2.
    int tolerance;
  } formats[] = {{ZVprinterFile::Bmp, "page", 0}, {ZVprinterFile::Png, "page", 0}, {ZVprinterFile::Jpeg, "page", 12}};
  const char* ext[] = {"", ".bmp", ".png", ".jpg"};
  for (const auto& fm : formats) {
    const std::string base = (dir_ / fm.name).string();
    ZVprinterFile::ChooseFileHook() = [&](QString& path, int& filter, int& quality) {
      // The filter's number becomes part of the name, since all three formats share the base
      // "page". The printer then adds the extension, which ext looks up by the same number.
      path = QString::fromStdString(base) + QString::number(fm.filter);
      filter = fm.filter;
      quality = 90;
      return true;
    };
    ZVprintCommand::ChoiceHook() = [](ZVprinterList& l) -> ZVprinter* { return l.GetFilePrinter(); };
    // The callback ignores the size it is asked for and returns 300 x 200, so the enlargement to
    // 1173 x 782 comes from the page layout.
    ASSERT_EQ(ZVprintCommand::Print(nullptr, "t", [](int, int, bool, CQnUIdibSection& out) { return render(300, 200, out); }),
              1);
    const std::string file = base + std::to_string(fm.filter) + ext[fm.filter];
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(size(file), "1448 2048") << file;
    // 15 mm = 103 pixels, 25 mm = 172, 20 mm = 138; the image is 1173 x 782 from (103, 138).
    const struct {
      int x, y;
      bool dark;
    } probes[] = {{106, 141, true}, {1272, 916, true}, {99, 300, false}, {1280, 300, false}, {400, 134, false},
                  {400, 924, false}, {700, 500, true}};
    // The probes lie three to six pixels from the image's edges, which run from 103 to 1276 across
    // and from 138 to 920 down. A small shift is therefore caught, while smoothing right at an
    // edge does no harm.
    for (const auto& p : probes) {
      const int g = grey(file, p.x, p.y);
      if (p.dark)
        EXPECT_NEAR(g, 40, 2 + fm.tolerance) << file << " at " << p.x << "," << p.y;
      else
        EXPECT_GT(g, 240 - fm.tolerance) << file << " at " << p.x << "," << p.y;
    }
    if (fm.filter == ZVprinterFile::Bmp) {
      // The header's image size is stride x height and the file size follows from it.
      EXPECT_EQ(std::filesystem::file_size(file), 54u + uint64_t((1448 * 3 + 3) / 4 * 4) * 2048);
    }
    if (fm.filter == ZVprinterFile::Png)
      EXPECT_NE(qnzvtest::runCommand("pngcheck '" + file + "' 2>&1").find("OK"), std::string::npos);
  }
  // The print stored the chosen printer.
  std::string type;
  ASSERT_TRUE(reg_->ReadString("Software\\TAVELIN\\QnZV\\PrinterConfig", "CurrentPrinterType", type));
  EXPECT_EQ(type, "BMP");
}

// The file is asked for before any page is rendered, so a cancel costs no rendering. Print returns
// 0 and the printer choice is not stored either, unlike after a finished print.
TEST_F(PrinterModel, CancelledFileChoicePrintsNothing) {
  ZVprinterFile::ChooseFileHook() = [](QString&, int&, int&) { return false; };
  ZVprintCommand::ChoiceHook() = [](ZVprinterList& l) -> ZVprinter* { return l.GetFilePrinter(); };
  bool rendered = false;
  EXPECT_EQ(ZVprintCommand::Print(nullptr, "t",
                                  [&](int, int, bool, CQnUIdibSection& out) {
                                    rendered = true;
                                    return render(10, 10, out);
                                  }),
            0);
  EXPECT_FALSE(rendered);
  std::string type;
  EXPECT_FALSE(reg_->ReadString("Software\\TAVELIN\\QnZV\\PrinterConfig", "CurrentPrinterType", type));
}

TEST_F(PrinterModel, FailedWriteLeavesNoFile) {
  ZVprinterFile::ChooseFileHook() = [&](QString& path, int& filter, int&) {
    // The folder does not exist, so the page cannot be written. Print must report 0 and must not
    // create the folder to make the write succeed.
    path = QString::fromStdString((dir_ / "missing-folder" / "p.png").string());
    filter = ZVprinterFile::Png;
    return true;
  };
  ZVprintCommand::ChoiceHook() = [](ZVprinterList& l) -> ZVprinter* { return l.GetFilePrinter(); };
  EXPECT_EQ(ZVprintCommand::Print(nullptr, "t", [](int, int, bool, CQnUIdibSection& out) { return render(30, 20, out); }), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing-folder"));
}

// The system printer's path to a PDF file: the page settings, the comment header and the copies.
TEST_F(PrinterModel, SystemPrinterPrintsToPdfWithMarginsAndComment) {
  // Flag 8 switches the comment on; the text stored below is what the header then prints.
  storeMargins(20, 20, 20, 20, 1 | 4 | 8);
  reg_->WriteString("Software\\TAVELIN\\QnZV\\PrinterConfig", "Comment", "HEADER LINE");
  const std::string pdf = (dir_ / "out.pdf").string();
  int copies = 2;
  QnSetPrintDialogHook([&](QnPrintInfo* info, QnPrintSetup& s) {
    // A call without print information is answered with a cancel, so only the call that carries it
    // gets the PDF setup.
    if (!info) return IDCANCEL;
    s.outputFile = QString::fromStdString(pdf);
    s.resolution = 300;
    // With no margins of its own the device can print on the whole sheet, so the job's 20 mm count
    // from the paper's edge: 20 * 300 / 25.4 = 236 pixels.
    s.marginsMM = QMarginsF(0, 0, 0, 0);
    s.copies = copies;
    return IDOK;
  });
  ZVprintCommand::ChoiceHook() = [](ZVprinterList& l) -> ZVprinter* { return l.GetWindowsPrinter(); };
  int askedW = 0;
  ASSERT_EQ(ZVprintCommand::Print(nullptr, "Series 1",
                                  [&](int w, int, bool, CQnUIdibSection& out) {
                                    askedW = w;
                                    return render(300, 200, out);
                                  }),
            1);
  // The width asked of the callback is the system printer's maximum, not the width of the image
  // that comes back.
  EXPECT_EQ(askedW, 4096);
  const std::string info = qnzvtest::runCommand("pdfinfo '" + pdf + "' 2>&1");
  // The job has one page, so the two pages in the PDF are its two copies.
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +2\n"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Title: +Series 1\n"))) << info;
  // Rendering at the print's own 300 dpi makes a pixel of the picture equal a device pixel, so the
  // layout's coordinates can be probed directly. With -singlefile the name stays p.pgm, without a
  // page number.
  qnzvtest::runCommand("pdftoppm -r 300 -gray -singlefile -f 1 -l 1 '" + pdf + "' '" + (dir_ / "p").string() + "'");
  QImage page(QString::fromStdString((dir_ / "p.pgm").string()));
  ASSERT_FALSE(page.isNull());
  EXPECT_NEAR(page.width(), 2480, 2);
  // A4 at 300 dpi: margins of 236 pixels, a header of 118; the image 2008 x 1338 from (236, 354).
  auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 100; };
  // The image ends at 236 + 2008 = 2244 across and 354 + 1338 = 1692 down. The dark probes lie 4
  // pixels inside its corners and the light ones just beyond its edges.
  EXPECT_TRUE(dark(240, 358));
  EXPECT_TRUE(dark(2240, 1688));
  EXPECT_FALSE(dark(230, 700));
  EXPECT_FALSE(dark(2250, 700));
  EXPECT_FALSE(dark(1000, 1697));
  // The comment's text lies in the header band, left-aligned at the margin.
  int text = 0, outside = 0;
  // The scan stops at row 350, before the image begins at 354, so its dark pixels cannot be
  // counted as text.
  for (int y = 236; y < 350; ++y)
    for (int x = 236; x < 1200; ++x) text += dark(x, y);
  for (int y = 100; y < 230; ++y)
    for (int x = 0; x < 2480; ++x) outside += dark(x, y);
  // The text's exact shape depends on the font, so a count of dark pixels stands for it. The strip
  // above the top margin must hold none at all, across the whole width.
  EXPECT_GT(text, 200);
  EXPECT_EQ(outside, 0);
}
