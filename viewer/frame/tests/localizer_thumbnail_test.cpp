// The overlays' localizer thumbnail on a real series: an axial stack and a sagittal localizer made
// with pydicom in one frame of reference, put in a file set by dcmmkdir. The thumbnail shows the
// localizer with the line where the displayed slice cuts it, at the row the two planes give.
#include <gtest/gtest.h>

#include <QImage>

#include "ZVdisplayTextInfos.h"
#include "SeriesFixture.h"
#include "ZVinfoModel.h"
#include "ZVirc.h"

using namespace seriestest;

namespace {

// Localizer: 128 x 128 pixels of 1 mm, rows along +y, columns along -z, top left at (0, -64, 64):
// the point at height z lies on row 64 - z. The stack: 64 x 64 pixels of 2 mm at z = -20 .. 20.
const std::string kScript = R"(
import os, sys
from pydicom.sequence import Sequence
root = sys.argv[1]
# "type": the localizer is known by its Image Type; "ref": by the stack's Referenced Image Sequence.
mode = sys.argv[2]
frame = generate_uid()
study = generate_uid()
def base(series, number, rows, cols, typ):
    d.PatientName = 'Loc^Test'; d.PatientID = 'LOC1'; d.StudyInstanceUID = study
    d.SeriesInstanceUID = series; d.SeriesNumber = number; d.Modality = 'MR'
    d.FrameOfReferenceUID = frame; d.ImageType = typ; d.StudyDate = '20240101'; d.StudyTime = '120000'
    d.StudyID = '1'
    d.Rows = rows; d.Columns = cols; d.SamplesPerPixel = 1; d.PhotometricInterpretation = 'MONOCHROME2'
    d.BitsAllocated = 16; d.BitsStored = 16; d.HighBit = 15; d.PixelRepresentation = 0
loc = generate_uid()
base(loc, 1, 128, 128, ['ORIGINAL', 'PRIMARY', 'LOCALIZER' if mode == 'type' else 'OTHER'])
locInstance = d.SOPInstanceUID
d.InstanceNumber = 1
d.PixelSpacing = [1, 1]; d.ImageOrientationPatient = [0, 1, 0, 0, 0, -1]; d.ImagePositionPatient = [0, -64, 64]
a = np.full((128, 128), 1000, np.uint16); a[0, 0] = 0
d.PixelData = a.tobytes()
os.makedirs(root + '/LOC', exist_ok=True)
d.save_as(root + '/LOC/IM1', write_like_original=False)
)"
                      R"(
stack = generate_uid()
for k, z in enumerate([-20, -10, 0, 10, 20]):
    d.SOPInstanceUID = m.MediaStorageSOPInstanceUID = generate_uid()
    base(stack, 2, 64, 64, ['ORIGINAL', 'PRIMARY', 'AXIAL'])
    d.InstanceNumber = k + 1; d.SliceThickness = 5
    if mode == 'ref':
        r = Dataset(); r.ReferencedSOPClassUID = d.SOPClassUID; r.ReferencedSOPInstanceUID = locInstance
        d.ReferencedImageSequence = Sequence([r])
    d.PixelSpacing = [2, 2]; d.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]; d.ImagePositionPatient = [-64, -64, z]
    b = np.zeros((64, 64), np.uint16); b[0, 0] = 100
    d.PixelData = b.tobytes()
    os.makedirs(root + '/AX', exist_ok=True)
    d.save_as(root + '/AX/IM%d' % (k + 1), write_like_original=False)
print('ok')
)";

// The rows of `pic` inside `r` holding a red line, and the box of the white image (the rows and
// columns with more than 60 white pixels, so that the white orientation letters do not count).
void scan(const QImage& pic, const QRect& r, std::vector<int>* redRows, QRect* white) {
  int top = -1, bottom = -1, left = -1, right = -1;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    int red = 0, w = 0;
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb c = pic.pixel(x, y) & 0xFFFFFF;
      red += c == 0xFF0000u;
      w += c == 0xFFFFFFu;
    }
    if (red > 20) redRows->push_back(y);
    if (w > 60) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  for (int x = r.left(); x <= r.right(); ++x) {
    int w = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) w += (pic.pixel(x, y) & 0xFFFFFF) == 0xFFFFFFu;
    if (w > 60) {
      if (left < 0) left = x;
      right = x;
    }
  }
  *white = top < 0 || left < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

class LocalizerThumbnailTest : public SeriesFixture {
 protected:
  void checkMode(const std::string& mode);
};

TEST_F(LocalizerThumbnailTest, ThumbnailShowsTheLineOfTheDisplayedSlice) {
  for (const char* mode : {"type", "ref"}) {
    SCOPED_TRACE(mode);
    checkMode(mode);
    delete root_;
    root_ = nullptr;
    pump(50);
  }
}

void LocalizerThumbnailTest::checkMode(const std::string& mode) {
  qnzvtest::TempDir dir;
  qnzvtest::writeFile(dir / "make.py", pydicomDataset("1.2.840.10008.5.1.4.1.1.4") + kScript);
  int status = 0;
  const std::string made = qnzvtest::runCommand("/usr/bin/python3 '" + (dir / "make.py").string() + "' '" +
                                                    (dir / "set").string() + "' " + mode + " 2>&1",
                                                &status);
  ASSERT_EQ(status, 0) << made;
  qnzvtest::runCommand("cd '" + (dir / "set").string() + "' && dcmmkdir -q +r +id . 2>&1", &status);
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(std::filesystem::exists(dir / "set" / "DICOMDIR"));

  // A configuration whose tiles show the localizer block alone, at the right edge, 30 % of the tile.
  ZVinfoBlock none[1];
  ZVinfoBlock blocks[2];
  blocks[0].type = ZV_BLOCK_LOCALIZER;
  blocks[0].name = "Localizer";
  blocks[0].hotspot = ZV_E;
  blocks[0].x = 100;
  blocks[0].y = 50;
  auto* settings = new ZVlocalizerInfo();
  settings->visible = 1;
  blocks[0].SetLocalizerInfo(settings);
  settings->Release();
  ASSERT_NE(CZVdisplayTextInfosList::GetInstance()->FindOrCreate("Localizer test", none, blocks), nullptr);
  // The stack's window is closed before its files go.
  struct Close {
    SeriesItem* s = nullptr;
    ~Close() {
      if (s) s->CloseDocument();
    }
  } close;

  root_ = new ZVitem(0);
  ASSERT_GT(ZVbuildItemsFromDicomDir((dir / "set").string(), root_), 0);
  SeriesItem* axial = findSeries(root_, "AX");
  ASSERT_NE(axial, nullptr);
  ASSERT_TRUE(axial->Open());
  close.s = axial;
  CQnWinView* view = viewOf(axial);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(waitLoaded(axial));
  view->SetTextInfoName("Localizer test");
  view->SetShowOverlays(true);
  view->Refresh(true);
  CIrc* active = view->GetActiveIrc();
  ASSERT_NE(active, nullptr);
  ASSERT_NE(active->GetLocalizerIrc(), nullptr) << "the stack found no localizer";

  CDIBlayout* l = view->GetDIBlayout();
  const QPoint o(view->DibOrigin().x, view->DibOrigin().y);
  const QRect tile = l->GetTileRect(1).toQRect().translated(o);
  const double z[] = {-20, -10, 0, 10, 20};
  int shown = 0;
  for (int k = 0; k < 5; ++k, view->StepImages(1, false)) {
    SCOPED_TRACE(testing::Message() << "slice " << k + 1);
    view->Refresh(true);
    const QImage pic = view->RenderPicture(nullptr);
    ASSERT_FALSE(pic.isNull());
    if (k == 0) pic.save(QString::fromStdString(screenshotPath("series_localizer_thumbnail.png").string()));
    std::vector<int> red;
    QRect white;
    scan(pic, tile, &red, &white);
    // The thumbnail sits at the tile's right edge, its width 30 % of the smaller tile side at most.
    ASSERT_FALSE(white.isEmpty());
    EXPECT_GT(white.left(), tile.center().x());
    EXPECT_LE(white.width(), int(0.3 * std::min(tile.width(), tile.height())) + 2);
    // One line, on the row 64 - z of the 128 rows the thumbnail's height shows.
    ASSERT_FALSE(red.empty());
    EXPECT_LE(red.back() - red.front(), 1) << red.front() << ".." << red.back();
    const double expected = white.top() + (64 - z[k]) * (white.height() + 1) / 128.0;
    EXPECT_NEAR(red.front(), expected, 2.0) << "white box " << white.top() << "+" << white.height();
    ++shown;
  }
  EXPECT_EQ(shown, 5);
}

}  // namespace
