// A main frame with the series template, the viewer's registrations and helpers for real files.
#pragma once

#include <QMdiArea>

#include <filesystem>
#include <memory>
#include <string>

#include "CDIBlayout.h"
#include "CQnMainFrame.h"
#include "CSeriesDoc.h"
#include "FrameTestApp.h"
#include "GPmemoryManager.h"
#include "GPresizeKernels.h"
#include "GPresizeLutOffset.h"
#include "IFcodecCallbacks.h"
#include "QnOriginalImage.h"
#include "QnApp.h"
#include "ZVfacades.h"
#include "ZVirc.h"
#include "ZVregisteredMessages.h"
#include "ZVviewerItems.h"

// The opening of a fixture script: pydicom's imports and a dataset `d` of SOP class `sopClass` with its
// file meta `m` (explicit little endian, fresh instance UID); the caller's lines follow.
inline std::string pydicomDataset(const std::string& sopClass) {
  return "\nimport numpy as np, pydicom\n"
         "from pydicom.dataset import Dataset, FileMetaDataset\n"
         "from pydicom.uid import ExplicitVRLittleEndian, generate_uid\n"
         "m = FileMetaDataset()\n"
         "m.MediaStorageSOPClassUID = '" + sopClass + "'\n"
         "m.MediaStorageSOPInstanceUID = generate_uid()\n"
         "m.TransferSyntaxUID = ExplicitVRLittleEndian\n"
         "d = Dataset(); d.file_meta = m\n"
         "d.SOPClassUID = m.MediaStorageSOPClassUID; d.SOPInstanceUID = m.MediaStorageSOPInstanceUID\n";
}

namespace seriestest {

inline void registerOnce() {
  static bool done = [] {
    IFinstallCodecCallbacks();
    GPregisterResizeKernels();
    GPregisterLutOffsetKernels();
    return true;
  }();
  (void)done;
}

inline std::filesystem::path dicomdirTests() {
  auto root = qnzvtest::pydicomDataDir();
  EXPECT_FALSE(root.empty()) << "pydicom data missing";
  return root / "test_files" / "dicomdirtests";
}

inline std::filesystem::path screenshotPath(const std::string& name) {
  auto dir = qnzvtest::buildDir() / "screenshots";
  std::filesystem::create_directories(dir);
  return dir / name;
}

inline std::string python(const std::string& script, int* status = nullptr) {
  qnzvtest::TempDir d;
  qnzvtest::writeFile(d / "s.py", script);
  return qnzvtest::runCommand("/usr/bin/python3 '" + (d / "s.py").string() + "' 2>&1", status);
}

inline std::string sh(const std::string& cmd) { return qnzvtest::runCommand(cmd + " 2>&1"); }

// The series whose images lie in a folder named `folder` of the file set.
inline SeriesItem* findSeries(ZVitem* root, const std::string& folder) {
  for (auto* p : root->ChildrenOfType<PatientItem>(ZVitem::TypePatient))
    for (StudyItem* st : p->Studies())
      for (SeriesItem* s : st->Series())
        for (ImageItem* i : s->Images())
          if (i->path.find("/" + folder + "/") != std::string::npos) return s;
  return nullptr;
}

// Shows the image's first frame in the view, resized and shown: the display order from a context of
// that frame, the tile layout, every tile rendered. True when the order and the layout were made.
template <class View>
bool showImage(View* view, CQnOriginalImage* image, int w, int h, int columns = 1, int rows = 1) {
  view->resize(w, h);
  view->show();
  view->OnInitialUpdate();
  CIrc* irc = CIrc::NewIrc(image->GetFrame(0));
  irc->CreateSeriesBlock();
  irc->CreateGeometryBlock();
  irc->CreateDisplayBlock();
  irc->InitWLBlock(nullptr);
  const bool ordered = view->BuildDisplayOrder(irc, nullptr, false, 0) == 1;
  irc->Release();
  const bool laidOut = ordered && view->SetTileLayout(columns, rows, false) == 1;
  view->Refresh(true);
  return laidOut;
}

class SeriesFixture : public frametest::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    registerOnce();
    ZVregisterMessages();
    app_ = std::make_unique<QnWinApp>(QStringLiteral("QnZV"));
    app_->AddDocTemplate(ZVmakeSeriesDocTemplate());
    frame_ = new CQnMainFrame();
    app_->SetMainWnd(frame_);
    ASSERT_TRUE(frame_->LoadFrame());
    frame_->resize(1000, 800);
    frame_->show();
    PatientItem::s_patientAction = 0;
    PatientItem::s_ask = nullptr;
  }
  void TearDown() override {
    delete root_;
    root_ = nullptr;
    pump(50);
    frame_->Shutdown();
    delete frame_;
    app_.reset();
    ZVinstallSelectionFacade(nullptr);
    PatientItem::s_patientAction = 0;
    PatientItem::s_ask = nullptr;
    StoreFixture::TearDown();
  }
  static void pump(int ms) {
    frametest::pumpUntil([] { return false; }, ms);
  }
  ZVitem* loadDicomDir() {
    root_ = new ZVitem(0);
    EXPECT_GT(ZVbuildItemsFromDicomDir(dicomdirTests().string(), root_), 0);
    return root_;
  }
  CQnWinView* viewOf(SeriesItem* s) const {
    return s && s->childFrame ? dynamic_cast<CQnWinView*>(s->childFrame->GetActiveView()) : nullptr;
  }
  // Waits until every frame of the series was read.
  bool waitLoaded(SeriesItem* s, int ms = 10000) {
    return frametest::pumpUntil([s] { return s->framesPending == 0; }, ms);
  }
  // The window of a series of the file set, opened and read to the end; null, the failure reported,
  // when any step fails.
  CQnWinView* openLoaded(const std::string& folder) {
    SeriesItem* s = findSeries(loadDicomDir(), folder);
    if (!s || !s->Open()) {
      ADD_FAILURE() << folder << ": not in the file set or not opened";
      return nullptr;
    }
    CQnWinView* v = viewOf(s);
    if (!v || !waitLoaded(s)) {
      ADD_FAILURE() << folder << ": no view or not read";
      return nullptr;
    }
    return v;
  }

  std::unique_ptr<QnWinApp> app_;
  CQnMainFrame* frame_ = nullptr;
  ZVitem* root_ = nullptr;
};

}  // namespace seriestest
