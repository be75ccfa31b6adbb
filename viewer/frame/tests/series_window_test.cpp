// Opening a series from a real DICOMDIR: one window, its tiles filled as the reader delivers, the
// window reused on a second opening, the frames released when it closes, and the windows that close
// themselves or ask first.
#include <gtest/gtest.h>

#include <QImage>

#include <map>

#include "QnOriginalImage.h"
#include "QnUser.h"
#include "ZVimageItem.h"
#include "ZVpixelLoading.h"
#include "SeriesFixture.h"
#include "ZVirc.h"

using namespace seriestest;

namespace {

int litPixels(const QImage& img, const QnRect& r) {
  int lit = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) lit += (img.pixel(x, y) & 0xFFFFFF) != 0;
  return lit;
}

class SeriesWindowTest : public SeriesFixture {};

TEST_F(SeriesWindowTest, CtSeriesOpensInOneWindowFillsItsTilesAndReleasesItsFrames) {
  const int64_t before = GPMemoryManager::GetStatistic().Get(2);
  SeriesItem* ct = findSeries(loadDicomDir(), "CT2");
  ASSERT_NE(ct, nullptr);
  ASSERT_TRUE(ct->Open());
  ASSERT_EQ(frame_->children().size(), 1u);
  CQnWinView* view = viewOf(ct);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(ct->childFrame->windowTitle(), ct->GetWindowTitle());
  ASSERT_NE(view->GetDisplayOrder(), nullptr);
  EXPECT_EQ(view->GetDisplayOrder()->TotalCount(), 4);
  ASSERT_EQ(view->SetTileLayout(2, 2, false), 1);
  view->Refresh(true);
  // While loading: the screenshot shows what is there so far.
  const QImage loading = view->RenderPicture(nullptr);
  loading.save(QString::fromStdString(screenshotPath("series_ct_2x2_loading.png").string()));
  // The reader's notices wait for the event loop: the loading bar shows until they are handled.
  ASSERT_GT(ct->framesPending, 0);
  const QRect bar = ZVloadingBar::BarRect(view->rect());
  EXPECT_EQ(loading.pixel(bar.topLeft()) & 0xFFFFFF, 0xFFFFFFu);
  ASSERT_TRUE(waitLoaded(ct));
  frametest::pumpUntil([] { return false; }, 30);
  {
    // Gone once everything is read: the picture there is the tiles' own (the text overlays, whose
    // tag box sits in that corner, left out).
    view->SetShowOverlays(false);
    const QImage after = view->RenderPicture(nullptr), dib = view->GetDIBlayout()->GetImage();
    view->SetShowOverlays(true);
    const QPoint o(view->DibOrigin().x, view->DibOrigin().y);
    int differ = 0;
    for (int y = bar.top() - 2; y <= bar.bottom() + 2; ++y)
      for (int x = bar.left() - 2; x <= bar.right() + 2; ++x) {
        const QPoint d = QPoint(x, y) - o;
        const QRgb want = dib.rect().contains(d) ? dib.pixel(d) : qRgb(0, 0, 0);
        differ += (after.pixel(x, y) & 0xFFFFFF) != (want & 0xFFFFFF);
      }
    EXPECT_EQ(differ, 0);
  }
  frametest::pumpUntil([] { return false; }, 50);
  CDIBlayout* l = view->GetDIBlayout();
  ASSERT_EQ(l->GetTileCount(), 4);
  const QImage pic = l->GetImage();
  // Each tile shows its frame as the reference tool renders it with the header's window.
  for (int t = 1; t <= 4; ++t) {
    CIrc* c = l->GetTileIrc(t);
    ASSERT_NE(c, nullptr) << t;
    auto* f = dynamic_cast<CQnOriginalFrame*>(c->GetFrame());
    ASSERT_TRUE(f && f->ArePixelsLoaded()) << t;
    qnzvtest::TempDir d;
    const std::string ref = (d / "ref.pgm").string();
    sh("dcmj2pnm --use-window 1 '" + f->GetItem()->Path() + "' '" + ref + "'");
    QImage want(QString::fromStdString(ref));
    ASSERT_FALSE(want.isNull()) << "no reference for tile " << t;
    const QnRect r = l->GetImageRectInTile(t);
    const QnRect tr = l->GetTileRect(t);
    ASSERT_GT(r.width(), 0);
    int close = 0, total = 0;
    for (int j = 0; j < want.height(); ++j)
      for (int i = 0; i < want.width(); ++i) {
        const int x = r.left + int((i + 0.5) * r.width() / want.width());
        const int y = r.top + int((j + 0.5) * r.height() / want.height());
        if (!tr.contains(x, y)) continue;
        ++total;
        close += std::abs(qRed(pic.pixel(x, y)) - qGray(want.pixel(i, j))) <= 2 ? 1 : 0;
      }
    EXPECT_GE(close * 100, total * 95) << "tile " << t << ": " << close << " of " << total;
  }
  // Four different frames in display order (image numbers ascending).
  uint64_t last = 0;
  for (int t = 1; t <= 4; ++t) {
    const uint64_t key = l->GetTileIrc(t)->GetFrame()->GetSortKeyB();
    EXPECT_GT(key, last) << t;
    last = key;
  }
  view->RenderPicture(nullptr).save(QString::fromStdString(screenshotPath("series_ct_2x2.png").string()));
  EXPECT_GT(GPMemoryManager::GetStatistic().Get(2), before);

  // A second opening re-tiles and makes no second window.
  QnMDIChildFrame* first = ct->childFrame;
  ASSERT_TRUE(ct->Open());
  EXPECT_EQ(frame_->children().size(), 1u);
  EXPECT_EQ(ct->childFrame, first);

  // Closing the window releases the frames.
  first->close();
  ASSERT_TRUE(frametest::pumpUntil([&] { return frame_->children().empty(); }));
  pump(20);
  EXPECT_EQ(ct->document, nullptr);
  EXPECT_EQ(ct->originalImage, nullptr);
  EXPECT_EQ(GPMemoryManager::GetStatistic().Get(2), before);
  // And it opens again.
  ASSERT_TRUE(ct->Open());
  EXPECT_EQ(frame_->children().size(), 1u);
  ASSERT_TRUE(waitLoaded(ct));
}

// Every file of a series has a frame 0: a frame's arrival updates the views for that frame alone, once.
TEST_F(SeriesWindowTest, EachArrivingFrameUpdatesTheViewsForItselfOnly) {
  struct HintCounter : QnView {
    std::map<void*, int> frames;
    int loaded = 0;
    void OnUpdate(QnView*, LPARAM hint, void* object) override {
      if (hint == CSeriesDocument::kHintFrame) ++frames[object];
      if (hint == CSeriesDocument::kHintLoaded) ++loaded;
    }
  };
  SeriesItem* ct = findSeries(loadDicomDir(), "CT2");
  ASSERT_NE(ct, nullptr);
  ASSERT_TRUE(ct->Open());
  ASSERT_NE(ct->document, nullptr);
  // The reader's notices wait for the event loop: the counter sees every one.
  ASSERT_GT(ct->framesPending, 0);
  HintCounter counter;
  ct->document->AddView(&counter);
  ASSERT_TRUE(waitLoaded(ct));
  ct->document->RemoveView(&counter);
  ASSERT_NE(ct->originalImage, nullptr);
  EXPECT_EQ(counter.frames.size(), 4u);
  for (CZVframe* f : ct->originalImage->Frames()) EXPECT_EQ(counter.frames[f], 1);
  EXPECT_EQ(counter.loaded, 1);
}

TEST_F(SeriesWindowTest, FourByFourMosaicOfAFiveImageSeriesLeavesErasedTiles) {
  CQnWinView* view = openLoaded("CT5N");
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->SetTileLayout(4, 4, false), 1);
  view->Refresh(true);
  CDIBlayout* l = view->GetDIBlayout();
  const QImage pic = l->GetImage();
  for (int t = 1; t <= 16; ++t) {
    const QnRect r = l->GetTileRect(t);
    if (t <= 5) {
      EXPECT_NE(l->GetTileIrc(t), nullptr) << t;
      EXPECT_GT(litPixels(pic, r), 0) << t;
    } else {
      EXPECT_EQ(l->GetTileIrc(t), nullptr) << t;
      EXPECT_EQ(litPixels(pic, r), 0) << "tile " << t << " is not erased";
    }
  }
  view->RenderPicture(nullptr).save(QString::fromStdString(screenshotPath("series_ct_4x4.png").string()));
}

TEST_F(SeriesWindowTest, SeriesOfOnlyRawDataClosesAfterLoading) {
  root_ = new ZVitem(0);
  auto* patient = root_->Add(new PatientItem());
  auto* study = patient->Add(new StudyItem());
  auto* series = study->Add(new SeriesItem());
  for (int i = 0; i < 2; ++i) {
    auto* image = series->Add(new ImageItem());
    image->sopClass = "1.2.840.10008.5.1.4.1.1.66";
    image->path = "/nonexistent/raw" + std::to_string(i);
  }
  EXPECT_TRUE(series->Open());
  // The window was made, then closes itself.
  EXPECT_TRUE(frametest::pumpUntil([&] { return frame_->children().empty(); }));
  EXPECT_EQ(series->childFrame, nullptr);
  EXPECT_EQ(series->document, nullptr);
}

// A file set whose one image carries no pixels (an archive's header-only copy): opening its series
// says why nothing is shown instead of opening a black window.
TEST_F(SeriesWindowTest, SeriesWithoutPixelsSaysSo) {
  qnzvtest::TempDir dir;
  int status = 0;
  const std::string out = python(pydicomDataset("1.2.840.10008.5.1.4.1.1.1") + R"(
from pydicom.fileset import FileSet
d.PatientName = 'No^Pixels'; d.PatientID = 'NP1'; d.StudyInstanceUID = generate_uid(); d.SeriesInstanceUID = generate_uid()
d.StudyDate = '20200101'; d.StudyTime = '120000'; d.StudyID = '1'; d.AccessionNumber = 'A1'
d.Modality = 'CR'; d.SeriesNumber = 1; d.InstanceNumber = 1
d.Rows = 64; d.Columns = 64; d.SamplesPerPixel = 1; d.PhotometricInterpretation = 'MONOCHROME2'
d.BitsAllocated = 16; d.BitsStored = 12; d.HighBit = 11; d.PixelRepresentation = 0
d.is_little_endian = True; d.is_implicit_VR = False
fs = FileSet(); fs.add(d); fs.write(')" + dir.path().string() + R"(')
)",
                                 &status);
  ASSERT_EQ(status, 0) << out;
  root_ = new ZVitem(0);
  ASSERT_GT(ZVbuildItemsFromDicomDir(dir.path().string(), root_), 0);
  SeriesItem* series = nullptr;
  for (auto* p : root_->ChildrenOfType<PatientItem>(ZVitem::TypePatient))
    for (StudyItem* st : p->Studies())
      for (SeriesItem* s : st->Series()) series = s;
  ASSERT_NE(series, nullptr);
  static std::vector<QString> said;
  said.clear();
  QnSetMessageBoxHook([](const QString& text, const QString&, uint32_t) {
    said.push_back(text);
    return IDOK;
  });
  EXPECT_FALSE(series->Open());
  EXPECT_TRUE(frame_->children().empty());
  ASSERT_EQ(said.size(), 1u);
  EXPECT_TRUE(said[0].contains(series->GetWindowTitle())) << said[0].toStdString();
  EXPECT_TRUE(said[0].contains(QStringLiteral("none of its 1 images could be read"))) << said[0].toStdString();
  // A readable series says nothing.
  ASSERT_GT(ZVbuildItemsFromDicomDir(dicomdirTests().string(), root_), 0);
  SeriesItem* ct = findSeries(root_, "CT2");
  ASSERT_NE(ct, nullptr);
  EXPECT_TRUE(ct->Open());
  EXPECT_EQ(frame_->children().size(), 1u);
  EXPECT_EQ(said.size(), 1u);
  QnSetMessageBoxHook(nullptr);
}

TEST_F(SeriesWindowTest, StateBit14ClearOpensNothing) {
  SeriesItem* ct = findSeries(loadDicomDir(), "CT2");
  ASSERT_NE(ct, nullptr);
  ct->SetBit(ZVitem::StateBit14, false);
  EXPECT_TRUE(ct->Open());
  EXPECT_TRUE(frame_->children().empty());
}

TEST_F(SeriesWindowTest, PatientQuestionCancelClosesNothingAndIsNotAskedAgain) {
  ZVitem* root = loadDicomDir();
  SeriesItem* ct = findSeries(root, "CT2");
  SeriesItem* mr = findSeries(root, "MR700");
  ASSERT_TRUE(ct && mr);
  ASSERT_NE(ct->Patient(), mr->Patient());
  ASSERT_TRUE(ct->Open());
  PatientItem::s_patientAction = 1;
  int asked = 0;
  PatientItem::s_ask = [&](bool*) {
    ++asked;
    return false;  // Cancel
  };
  ASSERT_TRUE(mr->Open());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(mr->Patient()->closeState, 0);
  pump(20);
  EXPECT_EQ(frame_->children().size(), 2u);
  EXPECT_TRUE(ct->IsOpen());
  // Opening another series of the same patient does not ask again.
  SeriesItem* mr2 = findSeries(root, "MR1");
  ASSERT_TRUE(mr2 && mr2->Patient() == mr->Patient());
  ASSERT_TRUE(mr2->Open());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(frame_->children().size(), 3u);

  // OK closes the other patient's windows.
  mr->Patient()->CloseWindows(false);
  pump(20);
  ASSERT_TRUE(frametest::pumpUntil([&] { return frame_->children().size() == 1u; }));
  PatientItem::s_ask = [&](bool* remove) {
    ++asked;
    *remove = true;
    return true;
  };
  ASSERT_TRUE(mr->Open());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(mr->Patient()->closeState, 2);
  ASSERT_TRUE(frametest::pumpUntil([&] { return !ct->IsOpen(); }));
  EXPECT_TRUE(mr->IsOpen());
}

}  // namespace
