// Key object documents of a file set: not an image series, listed as key image notes.
#include <gtest/gtest.h>

#include <algorithm>

#include "OB.h"
#include "SLconnection.h"
#include "SLconnectionList.h"
#include "SLrecords.h"
#include "SLdesktopFixture.h"
#include "SLtestUtil.h"

namespace {

// A file set of one image and a key object series of the same study.
bool buildImageAndKeyObjectSet(const qnzvtest::TempDir& src, const qnzvtest::TempDir& set, sltest::ImageSpec& image,
                               sltest::ImageSpec& ko) {
  if (!sltest::makeImage(src / "img", image)) return false;
  ko = image;
  ko.modality = "KO";
  ko.seriesUid = image.studyUid + ".99";
  ko.sopUid = ko.seriesUid + ".1";
  ko.sopClass = "1.2.840.10008.5.1.4.1.1.88.59";
  return sltest::makeImage(src / "ko", ko) && sltest::buildSet(set.path(), {src / "img", src / "ko"});
}

}  // namespace

TEST(KeyImageNotes, KeyObjectSeriesBecomeNotes) {
  sltest::app();
  qnzvtest::TempDir src, set;
  sltest::ImageSpec image, ko;
  ASSERT_TRUE(buildImageAndKeyObjectSet(src, set, image, ko));
  int koSeries = 0;
  for (auto& r : sltest::dumpRecords(set / "DICOMDIR")) koSeries += r.type == "SERIES" && r.values["0008,0060"] == "KO";
  ASSERT_EQ(koSeries, 1);

  SLconnectionList* list = SLconnectionList::GetInstance();
  list->AddRef();
  SLconnection* c = list->CreateTemporaryDicomDir(set.path().c_str());
  _patientOB* patient = nullptr;
  ASSERT_EQ(c->FindByStudyUid(image.studyUid.c_str(), &patient, nullptr), 0);
  _studyOB* study = static_cast<_patientOB*>(patient)->studies;
  OBheader* series = nullptr;
  int n = 0;
  ASSERT_EQ(c->ListSeries(study, &series, &n, nullptr), 0);
  ASSERT_EQ(n, 1);
  EXPECT_STREQ(SLrecordAs<_seriesOB>(series)->modality, "CT");
  OBheader* notes = nullptr;
  ASSERT_EQ(c->ListKeyImageNotes(SLrecordAs<_seriesOB>(series), &notes, &n, nullptr), 0);
  ASSERT_EQ(n, 1);
  auto* note = SLrecordAs<_keyImageNoteOB>(notes);
  EXPECT_EQ(note->header.type, OB_TYPE_KEY_IMAGE_NOTE);
  EXPECT_STREQ(note->instanceUid, ko.sopUid.c_str());
  EXPECT_EQ(note->series, SLrecordAs<_seriesOB>(series));
  char path[512];
  EXPECT_TRUE(std::filesystem::exists(SLimageFilePath(SLheader(note), path, sizeof path))) << path;
  OBobjectFree(patient);
  list->Release();
}

// In the study desktop the key object series is not a series row: its notes sit under the study.
TEST(KeyImageNotes, TheDesktopShowsTheNotesUnderTheStudy) {
  sltest::app();
  qnzvtest::TempDir src, set;
  sltest::ImageSpec image, ko;
  ASSERT_TRUE(buildImageAndKeyObjectSet(src, set, image, ko));
  sltest::CountingDCD conn(set.path());
  ASSERT_EQ(conn.Open(0, nullptr), 0);
  _patientOB* patients = conn.patients();
  ASSERT_NE(patients, nullptr);
  {
    sltest::DesktopWindow w;
    CSLdesktop& d = *w.desktop;
    ASSERT_TRUE(d.ShowPatient(patients, false));
    SLitem* patient = w.root();
    ASSERT_NE(patient, nullptr);
    d.ExpandItem(patient, false);
    const std::vector<SLitem*> studies = sltest::itemsOfType(patient, OB_TYPE_STUDY);
    ASSERT_EQ(studies.size(), 1u);
    d.ExpandItem(studies[0], false);
    std::vector<std::string> children;
    for (SLitem* c = studies[0]->FirstChild(); c; c = c->Next()) {
      auto* h = static_cast<const OBheader*>(c->GetObject());
      children.push_back(h->type == OB_TYPE_KEY_IMAGE_NOTE ? "note " + std::string(SLrecordAs<_keyImageNoteOB>(c->GetObject())->instanceUid)
                         : h->type == OB_TYPE_SERIES     ? "series " + std::string(SLrecordAs<_seriesOB>(c->GetObject())->modality)
                                                         : "other");
    }
    std::sort(children.begin(), children.end());
    EXPECT_EQ(children, (std::vector<std::string>{"note " + ko.sopUid, "series CT"}));
  }
  DBfreeList(patients);
}
