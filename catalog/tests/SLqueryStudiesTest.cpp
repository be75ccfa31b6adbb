// Queries of the DICOMDIR connection over generated file sets: the study cap and its warning,
// patients without studies, fetches by key and finds by query.
#include <gtest/gtest.h>

#include "DCtags.h"
#include "SLconnection.h"
#include "SLconnectionDCD.h"
#include "SLconnectionList.h"
#include "SLquery.h"
#include "SLtestUtil.h"

namespace fs = std::filesystem;
using sltest::ImageSpec;

namespace {

using Fresh = sltest::FreshList;

// Patients P000.. with `studies` studies of one image each.
std::vector<fs::path> makeStudies(const fs::path& dir, int patients, int studies) {
  // The files come back in the order of patient and study. The UIDs are built from both numbers,
  // so the image of patient 0, study 1 is 1.2.826.0.1.9.0.1.1.1, and the fetch test can spell out
  // its keys by hand.
  std::vector<fs::path> files;
  for (int p = 0; p < patients; ++p)
    for (int s = 0; s < studies; ++s) {
      ImageSpec desc;
      char id[16];
      // The padding with zeros makes the order of the texts the same as the order of the numbers:
      // P009 sorts before P010.
      std::snprintf(id, sizeof id, "P%03d", p);
      desc.patientId = id;
      desc.patientName = std::string("NAME") + id;
      desc.studyUid = "1.2.826.0.1.9." + std::to_string(p) + "." + std::to_string(s);
      desc.seriesUid = desc.studyUid + ".1";
      desc.sopUid = desc.seriesUid + ".1";
      fs::path f = dir / (std::string(id) + "_" + std::to_string(s));
      // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
      // void.
      EXPECT_TRUE(sltest::makeImage(f, desc));
      files.push_back(f);
    }
  return files;
}

}  // namespace

// 110 patients with 10 studies each make 1100 studies, 76 more than the cap. The query still
// succeeds; the user learns from the one warning that the list was cut.
TEST(QueryStudies, CapsAt1024WithOneWarning) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(sltest::buildSet(set.path(), makeStudies(src.path(), 110, 10)));
  Fresh f;
  SLconnection* c = f.list->CreateTemporaryDicomDir(set.path().c_str());
  ASSERT_NE(c, nullptr);
  sltest::BoxCounter boxes;
  // Messages are shown only over a window, so the query needs one for the warning to be counted.
  QWidget window;
  OBheader* chain = nullptr;
  int n = 0;
  ASSERT_EQ(c->QueryStudies(nullptr, &chain, &n, &window), 0);
  EXPECT_EQ(n, 1024);
  EXPECT_EQ(DBlistCount(chain), 1024);
  EXPECT_EQ(boxes.count(), 1);
  EXPECT_TRUE(boxes.last().contains("1024")) << boxes.last().toStdString();
  // Sorted by patient, each study with its own patient record.
  for (auto* s = SLrecordAs<_studyOB>(chain); s && s->header.next; s = reinterpret_cast<_studyOB*>(s->header.next)) {
    ASSERT_NE(s->patient, nullptr);
    // Neighbours are compared as texts. Equal names must pass too, since the ten studies of one
    // patient follow each other.
    EXPECT_LE(std::string(s->patient->familyName), std::string(reinterpret_cast<_studyOB*>(s->header.next)->patient->familyName));
  }
  // The studies bring patient records of their own, so the chain goes through SLreleaseStudyList
  // and not DBfreeList, which is used for plain patient chains.
  SLreleaseStudyList(chain);
}

TEST(QueryStudies, ExactlyTheCapGivesNoWarning) {
  qnzvtest::TempDir src, set;
  // 4 patients with 256 studies make exactly 1024. The warning has to mean that studies were left
  // out, not just that the cap was reached, so no box may appear.
  ASSERT_TRUE(sltest::buildSet(set.path(), makeStudies(src.path(), 4, 256)));
  Fresh f;
  SLconnection* c = f.list->CreateTemporaryDicomDir(set.path().c_str());
  sltest::BoxCounter boxes;
  QWidget window;
  OBheader* chain = nullptr;
  int n = 0;
  ASSERT_EQ(c->QueryStudies(nullptr, &chain, &n, &window), 0);
  EXPECT_EQ(n, 1024);
  EXPECT_EQ(boxes.count(), 0);
  SLreleaseStudyList(chain);
}

TEST(QueryStudies, APatientWithoutStudiesHidesNoLaterPatient) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(sltest::buildSet(set.path(), makeStudies(src.path(), 3, 2)));
  {
    // The middle patient loses its studies (and their files).
    DCDdicomdir* dd = new DCDdicomdir();
    dd->setFolder(set.path().c_str());
    ASSERT_EQ(dd->load(), DCD_OK);
    DCDcore* p = dd->firstChildOfType(DCD_PATIENT)->nextOfType(DCD_PATIENT);
    ASSERT_EQ(p->getText(DCtags::PatientID), "P001");
    // Deletes one study at a time until the patient has none. p is looked up again after each
    // deletion and not kept, because deleteRecord may change the records it points into. The
    // patient record itself stays.
    while (DCDcore* s = p->firstChildOfType(DCD_STUDY)) {
      ASSERT_EQ(dd->deleteRecord(s), DCD_OK);
      p = dd->firstChildOfType(DCD_PATIENT)->nextOfType(DCD_PATIENT);
    }
    // No save is called before closing, so the deletions must already be in the file set when the
    // connection below reads it.
    dd->close();
    dd->release();
  }
  Fresh f;
  SLconnection* c = f.list->CreateTemporaryDicomDir(set.path().c_str());
  OBheader* chain = nullptr;
  int n = 0;
  ASSERT_EQ(c->QueryStudies(nullptr, &chain, &n, nullptr), 0);
  // Three patients with two studies each, less the two deleted ones, leave 4. A query that stopped
  // at the empty patient would return just the 2 of P000.
  EXPECT_EQ(n, 4);
  std::set<std::string> ids;
  for (auto* s = SLrecordAs<_studyOB>(chain); s; s = reinterpret_cast<_studyOB*>(s->header.next)) ids.insert(s->patient->patientId);
  EXPECT_EQ(ids, (std::set<std::string>{"P000", "P002"}));
  SLreleaseStudyList(chain);
  // The patient query still lists P001, as having no studies does not remove a patient.
  ASSERT_EQ(c->QueryPatients(nullptr, &chain, &n, nullptr), 0);
  EXPECT_EQ(n, 3);
  DBfreeList(chain);
}

TEST(QueryStudies, FetchesByKeyAndFindsByQuery) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(sltest::buildSet(set.path(), makeStudies(src.path(), 2, 2)));
  Fresh f;
  SLconnection* c = f.list->CreateTemporaryDicomDir(set.path().c_str());
  _patientOB* patient = nullptr;
  // Keys come from the connection's own records.
  OBheader* chain = nullptr;
  int n = 0;
  ASSERT_EQ(c->QueryPatients(nullptr, &chain, &n, nullptr), 0);
  ASSERT_EQ(n, 2);
  // The key is a text that the caller must free with std::free. It starts with the connection's
  // part and the record level, the same form that the keys written out below follow.
  char* key = c->GetObjectKey(chain);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(std::string(key).rfind("DICOMDIR.1025.PA.", 0), 0u) << key;
  ASSERT_EQ(c->FetchPatient(key, &patient, nullptr), 0);
  EXPECT_STREQ(static_cast<_patientOB*>(patient)->patientId, "P000");
  std::free(key);
  DBfreeList(chain);

  _studyOB* study = nullptr;
  // This is patient 0, study 1 of makeStudies. The series and image keys below add .1 for each
  // level.
  std::string studyKey = "DICOMDIR.1025.ST.1.2.826.0.1.9.0.1";
  ASSERT_EQ(c->FetchStudy(patient, studyKey.c_str(), &study, nullptr), 0);
  // A fetched record is linked under the parent it was fetched for. The chain patient, study,
  // series, image grows this way, and one free of the patient ends it.
  EXPECT_EQ(static_cast<_studyOB*>(study)->patient, patient);
  _seriesOB* series = nullptr;
  ASSERT_EQ(c->FetchSeries(study, "DICOMDIR.1025.SE.1.2.826.0.1.9.0.1.1", &series, nullptr), 0);
  _imageOB* image = nullptr;
  ASSERT_EQ(c->FetchImage(series, "DICOMDIR.1025.IM.1.2.826.0.1.9.0.1.1.1", &image, nullptr), 0);
  EXPECT_EQ(static_cast<_imageOB*>(image)->series, series);
  // Keys that do not parse, and keys that find nothing.
  _studyOB* none = nullptr;
  // Two kinds of failure are told apart. A key that cannot be read, with no UID or with a
  // connection part that is not a number, gives -15; a well-formed key without a match gives -14.
  // In both cases the output pointer stays null.
  EXPECT_EQ(c->FetchStudy(patient, "DICOMDIR.1025.ST.", &none, nullptr), -15);
  EXPECT_EQ(c->GetLastErrorText().contains("1177"), true) << c->GetLastErrorText().toStdString();
  EXPECT_EQ(c->FetchStudy(patient, "DICOMDIR.x.ST.1", &none, nullptr), -15);
  EXPECT_EQ(c->FetchStudy(patient, "DICOMDIR.1025.ST.9.9", &none, nullptr), -14);
  _imageOB* noImage = nullptr;
  EXPECT_EQ(c->FetchImage(series, "DICOMDIR.1025.IM.9", &noImage, nullptr), -14);
  _textOB* noReport = nullptr;
  EXPECT_EQ(c->FetchReport(study, "a/b", &noReport, nullptr), -15);
  EXPECT_TRUE(c->GetLastErrorText().contains("1306"));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(noImage, nullptr);
  EXPECT_EQ(noReport, nullptr);
  OBobjectFree(patient);

  SLquery q(6);
  q.SetValue("ACCP001");
  _patientOB* found = nullptr;
  ASSERT_EQ(c->FindByQuery(&q, &found, nullptr), 0);
  EXPECT_STREQ(static_cast<_patientOB*>(found)->patientId, "P001");
  OBobjectFree(found);
  // With the same value but another kind the search finds nothing. found still holds the pointer
  // freed above, so the failing finds have to set it to null, which the last check relies on.
  q.SetKind(1);
  EXPECT_EQ(c->FindByQuery(&q, &found, nullptr), -30);
  EXPECT_EQ(c->FindByStudyUid("9.9.9", &found, nullptr), -30);
  // The code names the level that was searched: -30 for a study, -31 for a series and -32 for an
  // image.
  EXPECT_EQ(c->FindBySeriesUid("9.9.9", &found, nullptr), -31);
  EXPECT_EQ(c->FindByImageUid("9.9.9", &found, nullptr), -32);
  EXPECT_EQ(found, nullptr);
}

TEST(QueryStudies, RecordsOfAnotherConnectionAreRefused) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(sltest::buildSet(set.path(), makeStudies(src.path(), 1, 1)));
  Fresh f;
  SLconnection* c = f.list->CreateTemporaryDicomDir(set.path().c_str());
  // The patient is allocated without making c the current connection, so it does not belong to c.
  // Its studies must not be looked up there, even though c has a patient of its own.
  _patientOB* stranger = DBallocPatient();
  OBheader* chain = nullptr;
  int n = 0;
  EXPECT_EQ(c->ListStudies(stranger, &chain, &n, nullptr), -15);
  EXPECT_TRUE(c->GetLastErrorText().contains("702")) << c->GetLastErrorText().toStdString();
  // A null parent gives the same code as a foreign one, but the number in the text differs, 700
  // against 702. Both refusals leave the chain null and the count 0.
  EXPECT_EQ(c->ListStudies(nullptr, &chain, &n, nullptr), -15);
  EXPECT_TRUE(c->GetLastErrorText().contains("700"));
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(n, 0);
  OBobjectFree(stranger);
}
