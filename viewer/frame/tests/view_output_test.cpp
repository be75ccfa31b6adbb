// The mosaic view's layout commands and its output: Save As in every format read back by the
// reference tools, the AVI of a sequence, the clipboard and a print to PDF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QTimer>
#include <QFile>
#include <QGuiApplication>

#include <fstream>

#include "CZVviewMosaic.h"
#include "DicomLayoutTemplate.h"
#include "QnDataTransfer.h"
#include "QnImageBuffer.h"
#include "QnOriginalImage.h"
#include "QnPrint.h"
#include "SeriesFixture.h"
#include "ZVimageItem.h"
#include "ZVirc.h"
#include "ZVframeSettings.h"
#include "ZVwindowLevel.h"

using namespace seriestest;

namespace {

// The using-declaration makes OnInitialUpdate callable from outside the class through this type;
// nothing else about the mosaic view changes.
class TestMosaic : public CZVviewMosaic {
 public:
  using CZVviewMosaic::OnInitialUpdate;
};

// A multi-frame MR of `frames` frames of 32 x 24 pixels, each frame a different ramp.
std::string makeMultiFrame(const qnzvtest::TempDir& dir, int frames) {
  // The name depends on the frame count alone, so a second call with the same count in one
  // directory writes over the first file.
  const std::string path = (dir / ("mr" + std::to_string(frames) + ".dcm")).string();
  int status = 0;
  // A pixel is row * 40 + column * 60 + frame * 100, modulo 4096 to stay within the 12 stored
  // bits. The last pixel of frame 0 is 23 * 40 + 31 * 60 = 2780; in frame 15 it is 4280, which
  // wraps to 184. The window of centre 2048 and width 4096 spans the whole stored range.
  const std::string out = python(pydicomDataset("1.2.840.10008.5.1.4.1.1.4") + "n = " + std::to_string(frames) + R"(
d.PatientName = 'Test^Mosaic'; d.PatientID = 'M1'; d.StudyInstanceUID = generate_uid(); d.SeriesInstanceUID = generate_uid()
d.Modality = 'MR'; d.InstanceNumber = 1; d.NumberOfFrames = n
d.Rows = 24; d.Columns = 32; d.SamplesPerPixel = 1; d.PhotometricInterpretation = 'MONOCHROME2'
d.BitsAllocated = 16; d.BitsStored = 12; d.HighBit = 11; d.PixelRepresentation = 0
d.WindowCenter = 2048; d.WindowWidth = 4096; d.PixelSpacing = [0.5, 0.5]
a = np.zeros((n, 24, 32), dtype=np.uint16)
for f in range(n):
    a[f] = (np.add.outer(np.arange(24) * 40, np.arange(32) * 60) + f * 100) % 4096
d.PixelData = a.tobytes()
d.is_little_endian = True; d.is_implicit_VR = False
d.save_as(')" + path + R"(', write_like_original=False)
)",
                                 &status);
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to return
  // the path. The script's output is added to the failure text.
  EXPECT_EQ(status, 0) << out;
  return path;
}

// Each test calls open() first with the frame count and grid it needs. The fixture holds the item,
// the image and the view until TearDown, so tests use the pointers without freeing them.
class ViewOutputTest : public SeriesFixture {
 protected:
  void open(int frames, int columns, int rows) {
    path_ = makeMultiFrame(dir_, frames);
    item_ = ZVimageItem::Open(path_);
    ASSERT_NE(item_, nullptr);
    image_ = new CQnOriginalImage({item_});
    ASSERT_EQ(image_->GetFrameCount(), frames);
    // The frames are loaded before the view exists, so pixel comparisons don't depend on when
    // loading happens. LoadNow has to return 0 for each one.
    for (CZVframe* f : image_->Frames()) ASSERT_EQ(static_cast<CQnOriginalFrame*>(f)->LoadNow(), 0);
    view_ = new TestMosaic();
    // The 400 x 300 given here is the size that the capture, DICOM, clipboard and print checks
    // expect; change them together.
    ASSERT_TRUE(showImage(view_, image_, 400, 300, columns, rows));
  }
  void TearDown() override {
    // The view goes first because it shows the image, then the image built on the item, then the
    // item itself. The null checks cover a test that stopped before open() had created everything.
    delete view_;
    if (image_) image_->Release();
    if (item_) item_->Release();
    SeriesFixture::TearDown();
  }
  qnzvtest::TempDir dir_;
  std::string path_;
  ZVimageItem* item_ = nullptr;
  CQnOriginalImage* image_ = nullptr;
  TestMosaic* view_ = nullptr;
};

TEST_F(ViewOutputTest, LayoutCommandsKeepTheirLimits) {
  open(16, 2, 2);
  // Each case sets its own starting grid, so the order of the rows doesn't matter. At the limit
  // neither direction grows: 16 x 4 keeps its 4 rows although only the columns are at 16.
  struct Case {
    int startColumns, startRows;
    uint32_t command;
    int columns, rows;
  } cases[] = {
      {2, 2, 38022, 3, 3},    // increase
      {16, 4, 38022, 16, 4},  // increase at 16 columns does nothing
      {4, 16, 38022, 4, 16},  // nor at 16 rows
      {3, 1, 38171, 2, 1},    // decrease: only what is above 1
      {1, 1, 38171, 1, 1},    // 1 x 1 stays
      {1, 1, 38018, 2, 2},    // ID_MOSAIC2_2
      {1, 1, 38020, 1, 2},    // ID_MOSAIC1_2: one column, two rows
      {1, 1, 38021, 3, 4},    // ID_MOSAIC3_4
  };
  for (const Case& c : cases) {
    ASSERT_EQ(view_->SetTileLayout(c.startColumns, c.startRows, false), 1);
    // The command counts as handled even where the grid stays as it was, as with 1 x 1 under
    // decrease.
    EXPECT_TRUE(view_->SendCommand(c.command)) << c.command;
    EXPECT_EQ(view_->Columns(), c.columns) << c.command << " from " << c.startColumns << "x" << c.startRows;
    EXPECT_EQ(view_->Rows(), c.rows) << c.command;
    EXPECT_EQ(view_->GetDIBlayout()->GetTileCount(), c.columns * c.rows);
  }
  // A grid from another window: columns in the low word, rows in the high word; zero or too large
  // values are ignored.
  struct Msg {
    // 3 | (2 << 16) is 0x00020003, that is 3 columns and 2 rows. The order of these entries
    // matters: the first sets the grid, and the ones with 0 and 17 columns must leave that 3 x 2
    // in place.
    WPARAM w;
    int columns, rows;
  } msgs[] = {{WPARAM(3 | (2 << 16)), 3, 2}, {WPARAM(0 | (2 << 16)), 3, 2}, {WPARAM(17 | (1 << 16)), 3, 2}};
  for (const Msg& m : msgs) {
    view_->SendMessage(g_WM_QNZV_VIEWMOSAICCUSTOM_SET, m.w, 0);
    EXPECT_EQ(view_->Columns(), m.columns);
    EXPECT_EQ(view_->Rows(), m.rows);
  }
}

TEST_F(ViewOutputTest, SingleTileToggleShowsTheActiveFrameAndComesBack) {
  open(16, 2, 2);
  // Moves the start of the grid to element 4, so that coming back from the single tile can be told
  // apart from a reset to the start.
  ASSERT_TRUE(view_->StepImages(4, false));
  view_->ActivateTile(3);
  CIrc* active = view_->GetActiveIrc();
  ASSERT_NE(active, nullptr);
  view_->ToggleMosaicMode();
  EXPECT_TRUE(view_->IsSingleToggleActive());
  EXPECT_EQ(view_->GetDIBlayout()->GetTileCount(), 1);
  // The same CIrc object is expected in the single tile, not one with equal contents; tile numbers
  // start at 1.
  EXPECT_EQ(view_->GetDIBlayout()->GetTileIrc(1), active);
  view_->ToggleMosaicMode();
  EXPECT_FALSE(view_->IsSingleToggleActive());
  EXPECT_EQ(view_->GetDIBlayout()->GetTileCount(), 4);
  EXPECT_EQ(view_->GetDIBlayout()->GetActiveTile(), 3);
  EXPECT_EQ(view_->GetActiveIrc(), active);
  // The starting element from StepImages must survive both toggles, along with the active tile.
  EXPECT_EQ(view_->GetDisplayOrder()->GetElementIndex(), 4);
}

TEST_F(ViewOutputTest, SavedImagesHaveTheViewsSizeAndPixels) {
  open(16, 2, 2);
  const QImage capture = view_->RenderPicture(nullptr);
  ASSERT_FALSE(capture.isNull());
  // 400 is already a multiple of 4, so the capture keeps the full width of the view.
  EXPECT_EQ(capture.width() % 4, 0);
  EXPECT_EQ(capture.width(), 400);
  EXPECT_EQ(capture.height(), 300);
  // PNG is lossless, so this file can stand for the capture when the external tool compares
  // pixels.
  capture.save(QString::fromStdString((dir_ / "capture.png").string()));
  // BMP and PNG must not differ in a single pixel. JPEG is lossy, so it gets a small normalised
  // error instead of a pixel count.
  struct Case {
    const char* name;
    ZVsaveFormat format;
    const char* metric;  // ImageMagick's comparison with the capture
    double limit;
  } cases[] = {{"v.bmp", ZVsaveFormat::Bmp, "AE", 0},
               {"v.png", ZVsaveFormat::Png, "AE", 0},
               {"v.jpg", ZVsaveFormat::Jpeg, "RMSE", 0.03}};
  for (const Case& c : cases) {
    const std::string out = (dir_ / c.name).string();
    ASSERT_TRUE(view_->SaveViewAs(QString::fromStdString(out), c.format, 90, true)) << c.name;
    EXPECT_EQ(sh("identify -format '%w %h' '" + out + "'"), "400 300") << c.name;
    const std::string cmp =
        sh(std::string("compare -metric ") + c.metric + " '" + out + "' '" + (dir_ / "capture.png").string() + "' null:");
    // AE prints the count of differing pixels; RMSE prints "abs (normalised)".
    double value = -1;
    // stod reads the leading number and ignores the rest. For RMSE it starts after the bracket:
    // "655.35 (0.01)" gives 0.01. Without a bracket, npos + 1 wraps to 0 and the whole text is
    // parsed.
    if (std::string(c.metric) == "AE") value = std::stod(cmp);
    else value = std::stod(cmp.substr(cmp.find('(') + 1));
    EXPECT_LE(value, c.limit) << c.name << ": " << cmp;
  }
  // The BMP header: "BM", the file size, the pixels after 14 + 40 bytes.
  std::ifstream bmp((dir_ / "v.bmp").string(), std::ios::binary);
  std::string head(54, '\0');
  bmp.read(head.data(), 54);
  EXPECT_EQ(head.substr(0, 2), "BM");
  // Puts a little-endian 32-bit value together byte by byte. The cast to uint8_t keeps bytes above
  // 127 from being sign-extended. The lambda refers to head, so after the grey file is read into
  // the same buffer it reads that file's header.
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(head[at])) | uint32_t(uint8_t(head[at + 1])) << 8 | uint32_t(uint8_t(head[at + 2])) << 16 |
           uint32_t(uint8_t(head[at + 3])) << 24;
  };
  // Offset 10 holds the start of the pixels; 54 means that no colour table lies between the
  // headers and them.
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(2), uint32_t(std::filesystem::file_size(dir_ / "v.bmp")));
  // An 8-bit grey capture (of the active tile) has its colour table before the pixels.
  ZVcaptureInfo grey;
  grey.grey8 = true;
  QnPoint size;
  const std::vector<uint8_t> dib = view_->CaptureDib(&size, &grey);
  ASSERT_FALSE(dib.empty());
  // With one byte per pixel, a width that is a multiple of 4 needs no padding to reach the 4-byte
  // row alignment of a DIB.
  EXPECT_EQ(size.x % 4, 0);
  ASSERT_TRUE(ZVwriteBmpFile(QString::fromStdString((dir_ / "g.bmp").string()), dib));
  std::ifstream g((dir_ / "g.bmp").string(), std::ios::binary);
  g.read(head.data(), 54);
  // 54 header bytes plus 256 colour entries of 4 bytes: 54 + 1024 = 1078.
  EXPECT_EQ(u32(10), 1078u);
  EXPECT_EQ(sh("identify -format '%w %h' '" + (dir_ / "g.bmp").string() + "'"),
            std::to_string(size.x) + " " + std::to_string(size.y));
  // A write that cannot succeed leaves nothing.
  EXPECT_FALSE(view_->SaveViewAs(QString::fromStdString((dir_ / "missing" / "x.png").string()), ZVsaveFormat::Png, 90, true));
  // The folder must not be created as a side effect of the failed save.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

TEST_F(ViewOutputTest, DicomCaptureIsReadByTheReferenceTools) {
  open(16, 2, 2);
  const std::string out = (dir_ / "v.dcm").string();
  ASSERT_TRUE(view_->SaveViewAs(QString::fromStdString(out), ZVsaveFormat::Dicom, 90, true));
  const std::string dump = sh("dcmdump '" + out + "'");
  EXPECT_NE(dump.find("(0008,0016) UI =SecondaryCaptureImageStorage"), std::string::npos) << dump;
  // (0028,0010) is Rows and (0028,0011) is Columns, so the height comes first.
  EXPECT_NE(dump.find("(0028,0010) US 300"), std::string::npos) << dump;
  EXPECT_NE(dump.find("(0028,0011) US 400"), std::string::npos) << dump;
  EXPECT_NE(dump.find("RGB"), std::string::npos);
  // The patient name written by makeMultiFrame has to be carried over into the captured object.
  EXPECT_NE(dump.find("Test^Mosaic"), std::string::npos);
  // The pixels are the capture's.
  const std::string png = (dir_ / "d.png").string();
  sh("dcmj2pnm --write-png '" + out + "' '" + png + "'");
  // The view is rendered a second time here, so the comparison also requires two renderings of an
  // unchanged view to be equal.
  view_->RenderPicture(nullptr).save(QString::fromStdString((dir_ / "capture.png").string()));
  EXPECT_EQ(sh("compare -metric AE '" + png + "' '" + (dir_ / "capture.png").string() + "' null:"), "0");
  const std::string probe = sh("'" QNZV_PROBE_BINARY "' info '" + out + "'");
  EXPECT_NE(probe.find("400"), std::string::npos) << probe;
}

TEST_F(ViewOutputTest, SequenceOfTheMultiFrameImageHasItsFramesAtTheCineRate) {
  open(16, 2, 2);
  struct Case {
    int speed;  // 0: not in the cine list
    const char* rate;
  } cases[] = {{0, "30/1"}, {2, "25/1"}};
  for (const Case& c : cases) {
    // Only the second case puts the view in the cine list. It is taken out again at the end of the
    // pass, so the frame keeps no entry for a view that TearDown deletes.
    if (c.speed) frame_->CineAdd(view_, c.speed);
    const std::string out = (dir_ / ("s" + std::to_string(c.speed) + ".avi")).string();
    EXPECT_EQ(view_->SaveSequence(QString::fromStdString(out), true), 16);
    // count_frames makes ffprobe decode the stream and count what it reads, so the 16 doesn't rest
    // on a number in the file's header.
    const std::string probe = sh("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                 "stream=nb_read_frames,r_frame_rate,width,height -of csv=p=0 '" + out + "'");
    EXPECT_NE(probe.find("16"), std::string::npos) << probe;
    EXPECT_NE(probe.find(c.rate), std::string::npos) << probe;
    if (c.speed) frame_->CineRemove(view_);
  }
  // The sequence starts at the first frame and runs once: the view is back at its start.
  EXPECT_EQ(view_->GetDisplayOrder()->GetElementIndex(), 15);
}

TEST_F(ViewOutputTest, OneFrameListWritesOneFrame) {
  open(1, 1, 1);
  const std::string out = (dir_ / "one.avi").string();
  EXPECT_EQ(view_->SaveSequence(QString::fromStdString(out), true), 1);
  EXPECT_EQ(sh("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" +
               out + "'"),
            "1\n");
}

TEST_F(ViewOutputTest, CopyPutsTheViewOnTheClipboard) {
  open(16, 2, 2);
  ASSERT_TRUE(view_->CopyToClipboard(true));
  QnImageBuffer back;
  // The picture is read back through the clipboard, so both the writing and the reading side have
  // to agree on the DIB.
  ASSERT_TRUE(QnGetClipboardDib(back));
  EXPECT_EQ(back.width(), 400);
  EXPECT_EQ(back.height(), 300);
}

TEST_F(ViewOutputTest, PrintToPdfKeepsTheAspectRatioWithinTheMargins) {
  open(16, 2, 2);
  const std::string pdf = (dir_ / "p.pdf").string();
  QnPrintInfo info;
  info.direct = true;
  info.setup.outputFile = QString::fromStdString(pdf);
  // The same resolution is given to pdftoppm below, so the page is rasterised at the density it
  // was printed at.
  info.setup.resolution = 300;
  ASSERT_TRUE(view_->PrintJob(info));
  sh("pdftoppm -r 300 -gray -singlefile '" + pdf + "' '" + (dir_ / "page").string() + "'");
  QImage page(QString::fromStdString((dir_ / "page.pgm").string()));
  ASSERT_FALSE(page.isNull());
  // The printed picture: the bounding box of the non-white pixels.
  int l = page.width(), t = page.height(), r = -1, b = -1;
  // The box starts inverted, with l and t past the far edges and r and b at -1, so the first dark
  // pixel sets all four sides. On a blank page it stays inverted and the check of r against l
  // fails. The threshold of 250 ignores pixels that are almost white.
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 250) {
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
      }
  ASSERT_GT(r, l);
  const double aspect = double(r - l + 1) / (b - t + 1);
  EXPECT_NEAR(aspect, 400.0 / 300.0, 0.02);
  // Fills the page width less the margins, centred.
  EXPECT_GE(l, 20);
  // r is the last dark column, so page.width() - 1 - r is the blank width on the right; it may
  // differ from the left by 6 pixels.
  EXPECT_NEAR(l, page.width() - 1 - r, 6);
  EXPECT_GT(r - l, page.width() / 2);
  // The print rectangle itself.
  EXPECT_EQ(CZVview::PrintRect(QSize(400, 300), QRect(0, 0, 1040, 1040)), QRect(20, 145, 1000, 750));
  // A margin of 20 on each side turns 1040 into 1000 above; 1000 * 300 / 400 gives a height of
  // 750, and 20 + (1000 - 750) / 2 gives the top of 145. Here 40 - 2 * 20 leaves nothing, so the
  // result is a null rectangle.
  EXPECT_TRUE(CZVview::PrintRect(QSize(400, 300), QRect(0, 0, 40, 40)).isNull());
}

TEST_F(ViewOutputTest, SaveDialogFiltersEachFormatWithItsOwnEntry) {
  const QStringList f = CZVview::SaveFilters(true, false).split(QStringLiteral(";;"));
  ASSERT_EQ(f.size(), 4);
  const ZVsaveFormat want[] = {ZVsaveFormat::Bmp, ZVsaveFormat::Png, ZVsaveFormat::Jpeg, ZVsaveFormat::Dicom};
  for (int i = 0; i < 4; ++i) {
    // Filter numbers start at 1, while the list from split starts at 0. Both must use the same
    // flags, or a number would stand for another entry.
    EXPECT_EQ(CZVview::FormatOfFilter(i + 1, true, false), want[i]);
    EXPECT_TRUE(f[i].contains(CZVview::ExtensionOf(want[i]).mid(1))) << f[i].toStdString();
  }
  EXPECT_EQ(CZVview::SaveFilters(false, false).split(QStringLiteral(";;")).size(), 3);
  EXPECT_EQ(CZVview::FormatOfFilter(1, true, true), ZVsaveFormat::Avi);
  // With frames to step through AVI comes after the picture formats, cine or not.
  for (bool dicom : {true, false}) {
    const QStringList s = CZVview::SaveFilters(dicom, false, true).split(QStringLiteral(";;"));
    ASSERT_EQ(s.size(), dicom ? 5 : 4);
    EXPECT_TRUE(s.back().contains(QStringLiteral("avi")));
    EXPECT_EQ(CZVview::FormatOfFilter(int(s.size()), dicom, false, true), ZVsaveFormat::Avi);
    // AVI is added at the end, so the numbers of the picture formats don't shift.
    EXPECT_EQ(CZVview::FormatOfFilter(2, dicom, false, true), ZVsaveFormat::Png);
  }
}

// File > Save as driven through its dialog as a user does: the extension typed decides the format,
// whichever entry of the type list stays selected; a name without one takes the selected entry's.
TEST_F(ViewOutputTest, SaveAsWritesTheFormatTheTypedNameSays) {
  open(1, 1, 1);
  // A DICOM file has a 128-byte preamble before "DICM", hence the offset. In "\x89PNG" the escape
  // ends by itself, since P is not a hexadecimal digit.
  struct Case {
    const char* typed;
    const char* filter;  // the type entry left selected
    const char* written;
    std::string magic;
    size_t at;
  } cases[] = {{"a.png", "Bitmap", "a.png", "\x89PNG", 0},
               {"b.BMP", "PNG", "b.BMP", "BM", 0},
               {"c.dcm", "Bitmap", "c.dcm", "DICM", 128},
               {"d", "PNG", "d.png", "\x89PNG", 0}};
  for (const Case& c : cases) {
    bool seen = false;
    // The timer has to be queued before the command, which blocks in the dialog's own event loop;
    // the callback runs inside that loop. If no file dialog is active, seen stays false and the
    // test fails. Capturing by reference works because the callback runs before this pass of the
    // loop ends.
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      seen = true;
      for (const QString& f : d->nameFilters())
        if (f.startsWith(QLatin1String(c.filter))) d->selectNameFilter(f);
      d->selectFile(QString::fromStdString((dir_ / c.typed).string()));
      // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
      // file dialog's own version still runs.
      static_cast<QDialog*>(d)->accept();  // as its Save button does
    });
    view_->OnCmdMsg(ID_FILE_SAVE_AS, QnCmdCode::Command, nullptr);
    ASSERT_TRUE(seen) << c.typed;
    std::ifstream in((dir_ / c.written).string(), std::ios::binary);
    ASSERT_TRUE(in) << c.written;
    // Sized to reach the end of the signature, 128 + 4 = 132 bytes for DICOM. A shorter file
    // leaves zero bytes there and doesn't match.
    std::string head(c.at + c.magic.size(), '\0');
    in.read(head.data(), std::streamsize(head.size()));
    EXPECT_EQ(head.substr(c.at), c.magic) << c.typed << " with " << c.filter;
  }
}

}  // namespace

namespace {

using CheckRecorder = frametest::CmdState;

int checkOf(QnCmdTarget* t, uint32_t id) { return frametest::cmdState(t, id).check; }

TEST_F(ViewOutputTest, LoopModeCommandsToggleAndPersist) {
  open(1, 1, 1);
  const std::string section = std::string(ZVframeSettings::kProgramKey) + "\\Mosaic";
  reg()->WriteDword(section, "Loop Mode", 9);  // above 2 reads as 2
  // The mode is static and shared by the views, so the value just written to the registry needs an
  // explicit reload.
  CZVview::ReloadLoopMode();
  EXPECT_EQ(CZVview::LoopMode(), 2);
  // The steps build on each other, starting from mode 2. Command 38082 switches between 0 and 1,
  // 38198 between 0 and 2, and each replaces the other's mode directly, so both are never checked
  // together. The last step ends at 0.
  struct Step {
    uint32_t command;
    int mode, wrapCheck, nextCheck;
  } steps[] = {{38082, 1, 1, 0}, {38082, 0, 0, 0}, {38198, 2, 0, 1}, {38082, 1, 1, 0}, {38198, 2, 0, 1}, {38198, 0, 0, 0}};
  for (const Step& s : steps) {
    ASSERT_TRUE(view_->SendCommand(s.command));
    EXPECT_EQ(CZVview::LoopMode(), s.mode) << s.command;
    EXPECT_EQ(checkOf(view_, 38082), s.wrapCheck);
    EXPECT_EQ(checkOf(view_, 38198), s.nextCheck);
    // 99 is no valid mode, so a read that left the variable untouched would show up in the
    // comparison.
    uint32_t stored = 99;
    ASSERT_TRUE(reg()->ReadDword(section, "Loop Mode", stored));
    EXPECT_EQ(stored, uint32_t(s.mode));
  }
  // Copy is offered while no cine plays.
  CheckRecorder copy(ID_EDIT_COPY);
  view_->OnCmdMsg(ID_EDIT_COPY, QnCmdCode::Update, &copy);
  EXPECT_TRUE(copy.enabled);
  view_->SetCineState(1);
  // The same recorder is used again, so the update has to clear the enabled state left by the
  // first query.
  view_->OnCmdMsg(ID_EDIT_COPY, QnCmdCode::Update, &copy);
  EXPECT_FALSE(copy.enabled);
  view_->SetCineState(0);
}

}  // namespace

namespace {

TEST_F(ViewOutputTest, SharingGivesEveryTileTheActiveTilesParameters) {
  open(16, 2, 2);
  CSdc* order = view_->GetDisplayOrder();
  // Built with a window level of its own per frame.
  EXPECT_NE(order->At(0, 0)->GetWindowLevel(), order->At(0, 1)->GetWindowLevel());
  view_->ShareWindowLevel(true);
  ZVwindowLevel* shared = view_->GetActiveIrc()->GetWindowLevel();
  // Sharing means one object for all: the pointers are compared, not the window values.
  order->ForEach([&](CIrc* c) { EXPECT_EQ(c->GetWindowLevel(), shared); });
  EXPECT_TRUE(order->Flags() & CSdc::ShareWindowLevelFlag);
  view_->ShareWindowLevel(false);
  EXPECT_NE(order->At(0, 0)->GetWindowLevel(), order->At(0, 1)->GetWindowLevel());
  // The zoom of the active tile goes to the others.
  CIrc* a = view_->GetActiveIrc();
  // Both the mode and the factor are set on the active tile, since the loop below expects both in
  // all four tiles.
  a->SetZoomMode(1);
  a->SetZoom(3.0);
  view_->ShareViewParams(a);
  for (int t = 1; t <= 4; ++t) {
    EXPECT_EQ(view_->GetDIBlayout()->GetTileIrc(t)->GetZoomMode(), 1) << t;
    EXPECT_DOUBLE_EQ(view_->GetDIBlayout()->GetTileIrc(t)->GetZoom(), 3.0) << t;
  }
  view_->SendCommand(38159);  // fit
  // Looking at the last tile shows that one fit command reaches the whole grid.
  EXPECT_EQ(view_->GetDIBlayout()->GetTileIrc(4)->GetZoomMode(), 2);
}

}  // namespace

namespace {

TEST_F(ViewOutputTest, TrueSizeUsesTheScreensPixelSize) {
  open(4, 2, 2);
  // Written after the view was opened, so the view has to read the value when asked. It is stored
  // as text, not as a number.
  reg()->WriteString(std::string(ZVframeSettings::kProgramKey) + "\\General", "Screen Pixel Size Y", "0.25");
  EXPECT_DOUBLE_EQ(view_->ScreenPixelSizeY(), 0.25);
  ASSERT_TRUE(view_->SendCommand(38204));
  for (int t = 1; t <= 4; ++t) {
    EXPECT_EQ(view_->GetDIBlayout()->GetTileIrc(t)->GetZoomMode(), 3) << t;
    EXPECT_DOUBLE_EQ(view_->GetDIBlayout()->GetTileIrc(t)->GetZoom(), 2.0) << t;  // 0.5 mm / 0.25 mm
  }
  // One to one means an image pixel per screen pixel, so the 0.25 mm setting no longer plays a
  // part.
  ASSERT_TRUE(view_->SendCommand(38023));  // one to one
  EXPECT_DOUBLE_EQ(view_->GetActiveIrc()->GetZoom(), 1.0);
}

}  // namespace

namespace {

TEST_F(ViewOutputTest, PaintingShowsTheCapturedPicture) {
  open(16, 2, 2);
  view_->ActivateTile(2);
  // QImage's comparison takes the format into account, so the grabbed picture is converted before
  // it is compared with the capture.
  const QImage shown = view_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage capture = view_->RenderPicture(nullptr).copy(0, 0, shown.width(), shown.height());
  ASSERT_EQ(shown.size(), capture.size());
  EXPECT_EQ(shown, capture);
  // The active tile is framed in red outside its rectangle.
  const QnRect r = view_->GetDIBlayout()->GetTileRect(2);
  const QPoint o(view_->DibOrigin().x, view_->DibOrigin().y);
  // DibOrigin turns tile coordinates into client coordinates; the probe is one pixel left of the
  // tile at half its height. The mask drops the alpha byte. As the two pictures were found equal,
  // the capture contains this frame too.
  EXPECT_EQ(shown.pixel(o.x() + r.left - 1, o.y() + r.top + r.height() / 2) & 0xFFFFFF, 0xFF0000u);
}

}  // namespace
