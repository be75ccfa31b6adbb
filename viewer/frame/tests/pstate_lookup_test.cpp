// Presentation states of a series: filed by the frames they reference, found by the series view's
// lookup, and read only inside the file set's folder.
#include <gtest/gtest.h>

#include "DCODpresentationState.h"
#include "SeriesFixture.h"
#include "ZVirc.h"

using namespace seriestest;

namespace {

// Both UIDs are spliced into the script that writes the files and used again by the tests, so the
// headers, the state's references and the lookups agree.
constexpr const char* kSeries = "1.2.826.0.1.3680043.8.498.1.2";
constexpr const char* kImage = "1.2.826.0.1.3680043.8.498.1.3";

// A four-frame MR and a GSPS that references its frames 0 and 3.
void writeFixture(const std::filesystem::path& dir, const std::filesystem::path& stateDir) {
  int status = 0;
  // The raw string is closed and reopened at each spliced value. The state refers to the image
  // through the attributes of `img`, so it names the same class, instance and series as the file
  // just saved.
  const std::string out = python(std::string(R"(
import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian
def meta(cls, inst):
    m = FileMetaDataset(); m.MediaStorageSOPClassUID = cls; m.MediaStorageSOPInstanceUID = inst
    m.TransferSyntaxUID = ExplicitVRLittleEndian; return m
def common(d, cls, inst):
    d.file_meta = meta(cls, inst); d.SOPClassUID = cls; d.SOPInstanceUID = inst
    d.PatientName = 'PS^Test'; d.PatientID = 'P1'; d.StudyInstanceUID = '1.2.826.0.1.3680043.8.498.1.1'
    d.is_little_endian = True; d.is_implicit_VR = False
img = Dataset(); common(img, '1.2.840.10008.5.1.4.1.1.4', ')") + kImage + R"(')
img.SeriesInstanceUID = ')" + kSeries + R"('; img.Modality = 'MR'; img.InstanceNumber = 1; img.NumberOfFrames = 4
img.Rows = 8; img.Columns = 8; img.SamplesPerPixel = 1; img.PhotometricInterpretation = 'MONOCHROME2'
img.BitsAllocated = 16; img.BitsStored = 16; img.HighBit = 15; img.PixelRepresentation = 0
img.PixelData = (np.arange(4 * 64, dtype=np.uint16) * 10).tobytes()
img.save_as(')" + (dir / "img.dcm").string() + R"(', write_like_original=False)
ps = Dataset(); common(ps, '1.2.840.10008.5.1.4.1.1.11.1', '1.2.826.0.1.3680043.8.498.1.9')
ps.SeriesInstanceUID = '1.2.826.0.1.3680043.8.498.1.8'; ps.Modality = 'PR'; ps.ContentLabel = 'FRAMES'
ref = Dataset(); ref.ReferencedSOPClassUID = img.SOPClassUID; ref.ReferencedSOPInstanceUID = img.SOPInstanceUID
ref.ReferencedFrameNumber = [0, 3]
rs = Dataset(); rs.SeriesInstanceUID = img.SeriesInstanceUID; rs.ReferencedImageSequence = Sequence([ref])
ps.ReferencedSeriesSequence = Sequence([rs])
ps.save_as(')" + (stateDir / "ps.dcm").string() + R"(', write_like_original=False)
)",
                                 &status);
  ASSERT_EQ(status, 0) << out;
}

class PstateLookupTest : public SeriesFixture {};

TEST_F(PstateLookupTest, StateOfFramesZeroAndThreeIsFoundForFrameThreeOnly) {
  qnzvtest::TempDir dir;
  std::filesystem::create_directories(dir / "set");
  writeFixture(dir / "set", dir / "set");
  root_ = new ZVitem(0);
  auto* series = root_->Add(new PatientItem())->Add(new StudyItem())->Add(new SeriesItem());
  series->uid = kSeries;
  series->fileSetFolder = (dir / "set").string();
  // Set before Open(), since this test never calls LoadPresentationStates() itself: the states
  // checked below come from opening the series. The file also has to lie under fileSetFolder to be
  // read.
  series->pstateFiles = {(dir / "set" / "ps.dcm").string()};
  auto* image = series->Add(new ImageItem());
  image->path = (dir / "set" / "img.dcm").string();
  image->sopClass = "1.2.840.10008.5.1.4.1.1.4";
  ASSERT_TRUE(series->Open());
  // Filed as the reader files it: frame 3 under "uid#3"; frame 0 is no frame number.
  ASSERT_NE(series->PresentationStates(), nullptr);
  // Frame numbers count from 1. Number 1 is checked because a reference to 0, taken as an index,
  // would wrongly file the state for the first frame.
  EXPECT_NE(series->FindPresentationStates(kImage, 3), nullptr);
  EXPECT_EQ(series->FindPresentationStates(kImage, 1), nullptr);
  CQnWinView* view = viewOf(series);
  ASSERT_NE(view, nullptr);
  // Stops the test here unless there are four entries, as the loop below asks for positions 0 to
  // 3.
  ASSERT_EQ(view->GetDisplayOrder()->TotalCount(), 4);
  for (int e = 0; e < 4; ++e) {
    CIrc* c = view->GetDisplayOrder()->At(0, e);
    DCODpresentationStateList* states = view->PresentationStatesOf(c);
    // Position e holds frame number e + 1, so the referenced number 3 is at e == 2. Had 3 been
    // taken as an index, the state would turn up at e == 3 instead.
    if (e == 2) {
      ASSERT_NE(states, nullptr);
      ASSERT_EQ(states->size(), 1u);
      EXPECT_EQ(states->at(0)->label, "FRAMES");
    } else {
      EXPECT_EQ(states, nullptr) << "frame " << e + 1;
    }
  }
  // The lookups above need no pixels. Waiting here lets the reader finish with img.dcm before
  // `dir` goes out of scope.
  ASSERT_TRUE(waitLoaded(series));
}

TEST_F(PstateLookupTest, StatesOutsideTheFileSetFolderAreNotRead) {
  qnzvtest::TempDir dir;
  std::filesystem::create_directories(dir / "set");
  std::filesystem::create_directories(dir / "elsewhere");
  writeFixture(dir / "set", dir / "elsewhere");
  // A series with no tree, image items or window is enough here, because the loading is called
  // directly.
  SeriesItem series;
  series.uid = kSeries;
  series.fileSetFolder = (dir / "set").string();
  // The second path begins with the folder's own text and leaves it through "..", which operator/
  // keeps as written. Comparing prefixes alone would let it in.
  for (const std::string& p : {(dir / "elsewhere" / "ps.dcm").string(), (dir / "set" / ".." / "elsewhere" / "ps.dcm").string()}) {
    series.pstateFiles = {p};
    // The result is 1 although the file was passed over, so only the lookup that follows shows
    // whether a state was read.
    EXPECT_EQ(series.LoadPresentationStates(), 1);
    EXPECT_EQ(series.FindPresentationStates(kImage, 3), nullptr) << p;
  }
  // The same file inside the folder is read.
  std::filesystem::rename(dir / "elsewhere" / "ps.dcm", dir / "set" / "ps.dcm");
  // The file was moved, not rewritten, so its location is the only difference. The same series
  // object is loaded again, which also shows that the earlier refusals do not stick.
  series.pstateFiles = {(dir / "set" / "ps.dcm").string()};
  series.LoadPresentationStates();
  EXPECT_NE(series.FindPresentationStates(kImage, 3), nullptr);
}

}  // namespace
