// A series of a million real one-pixel frames: its opening shows its progress in a modal box whose
// Cancel stops it cleanly, it stays within a memory bound, and every frame is read in a time
// proportional to the count (a pass over the series per arriving frame would never end).
#include <gtest/gtest.h>

#include <QProgressDialog>

#include <fstream>

#include "SeriesFixture.h"
#include "ZVdisplayOrder.h"
#include "ZVimageItem.h"

using namespace seriestest;

namespace {

constexpr int kFrames = 1000000;

class ManyFramesTest : public SeriesFixture {
 protected:
  void SetUp() override {
    SeriesFixture::SetUp();
    file_ = (dir_.path() / "real.dcm").string();
    const std::string log = sh("/usr/bin/python3 '" + (qnzvtest::sourceDir() / "tools/testing/real_frames.py").string() +
                               "' '" + file_ + "' " + std::to_string(kFrames) + "; echo status=$?");
    ASSERT_NE(log.find("status=0"), std::string::npos) << log;
    root_ = new ZVitem(0);
    auto* patient = root_->Add(new PatientItem());
    patient->name = "FRAMES^REAL";
    series_ = patient->Add(new StudyItem())->Add(new SeriesItem());
    series_->description = "MANY";
    auto* image = series_->Add(new ImageItem());
    image->path = file_;
    image->sopClass = "1.2.840.10008.5.1.4.1.1.7";
  }
  void TearDown() override {
    SeriesItem::s_progressHook = nullptr;
    SeriesFixture::TearDown();
  }
  qnzvtest::TempDir dir_;
  std::string file_;
  SeriesItem* series_ = nullptr;
};

TEST_F(ManyFramesTest, AMillionFramesOpenWithProgressWithinABoundAndAreAllRead) {
  int64_t reports = 0, last = 0, total = 0;
  bool modal = true, rising = true;
  SeriesItem::s_progressHook = [&](QProgressDialog& box, int64_t made, int64_t all) {
    ++reports;
    rising = rising && made > last;
    last = made;
    total = all;
    modal = modal && box.windowModality() == Qt::ApplicationModal;
  };
  ASSERT_TRUE(series_->Open());
  EXPECT_GT(reports, 100);
  EXPECT_EQ(last, kFrames);
  EXPECT_EQ(total, kFrames);
  EXPECT_TRUE(rising);
  EXPECT_TRUE(modal);
  CQnWinView* view = viewOf(series_);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetDisplayOrder()->TotalCount(), kFrames);
  ASSERT_TRUE(waitLoaded(series_, 500000));
  // The last frame holds (n - 1) modulo 251, read into its own range.
  CZVframe* f = series_->originalImage->GetFrame(kFrames - 1);
  ASSERT_TRUE(f->ArePixelsLoaded());
  EXPECT_EQ(f->GetMinStoredValue(), (kFrames - 1) % 251);
  // Sanitized: about 2.4 GB; a table per frame's context (4.4 KiB per frame before) would double it.
  EXPECT_LT(qnzvtest::peakResidentKiB(), 3l << 20);
}

TEST_F(ManyFramesTest, CancelDuringTheOpeningLeavesNoWindowAndTheSeriesOpensAgain) {
  int64_t stoppedAt = 0;
  SeriesItem::s_progressHook = [&](QProgressDialog& box, int64_t made, int64_t) {
    if (made >= kFrames / 2 && !box.wasCanceled()) {
      stoppedAt = made;
      box.cancel();
    }
  };
  EXPECT_FALSE(series_->Open());
  EXPECT_GE(stoppedAt, kFrames / 2);
  EXPECT_TRUE(series_->OpeningCancelled());
  EXPECT_FALSE(series_->IsOpen());
  EXPECT_EQ(series_->originalImage, nullptr);
  EXPECT_TRUE(frame_->children().empty());
  for (ImageItem* i : series_->Images()) EXPECT_EQ(i->Model(), nullptr);
  EXPECT_EQ(frame_->GetStatusBar()->GetPaneText(0).toStdString(), "Opening FRAMES REAL, MANY cancelled.");
  SeriesItem::s_progressHook = nullptr;
  ASSERT_TRUE(series_->Open());
  EXPECT_FALSE(series_->OpeningCancelled());
  ASSERT_NE(viewOf(series_), nullptr);
  EXPECT_EQ(viewOf(series_)->GetDisplayOrder()->TotalCount(), kFrames);
  series_->CloseDocument();
  pump(100);
  EXPECT_FALSE(series_->IsOpen());
}

}  // namespace
