// Result lists: the records a result holds, its identifiers, the load of a list.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "BAfile.h"
#include "BAstream.h"
#include "DCdataset.h"
#include "OB.h"
#include "SLconnection.h"
#include "SLconnectionList.h"
#include "SLquery.h"
#include "SLrecords.h"
#include "SLtestUtil.h"

namespace {

// Connects the file set and lists the three images of its series 1.2.826.0.1.1.1; the caller frees
// the patient and releases the list.
::testing::AssertionResult listThreeImages(const std::filesystem::path& set, SLconnectionList** list,
                                           SLconnection** c, _patientOB** patient, _seriesOB** series,
                                           OBheader** images) {
  *list = SLconnectionList::GetInstance();
  (*list)->AddRef();
  *c = (*list)->CreateTemporaryDicomDir(set.c_str());
  if (!*c) return ::testing::AssertionFailure() << "no connection for " << set;
  // The patient is checked as well as the code because the next statement follows its links. The
  // images can only be listed once the series record is there.
  if (const int rc = (*c)->FindBySeriesUid("1.2.826.0.1.1.1", patient, nullptr); rc != 0 || !*patient)
    return ::testing::AssertionFailure() << "series not found: " << rc;
  *series = (*patient)->studies->series;
  int n = 0;
  if (const int rc = (*c)->ListImages(*series, images, &n, nullptr); rc != 0 || n != 3)
    return ::testing::AssertionFailure() << "listing the images: " << rc << ", " << n << " images";
  return ::testing::AssertionSuccess();
}

// Builds one patient, study, series and image, links them and returns the image. Callers reach the
// upper records through the links and free the whole family through the patient.
_imageOB* familyImage() {
  auto* p = DBallocPatient();
  auto* st = DBallocStudy();
  auto* se = DBallocSeries();
  auto* im = DBallocImage();
  OBcopyText(p->patientId, sizeof p->patientId, "PX");
  OBcopyText(p->familyName, sizeof p->familyName, "DOE");
  OBcopyText(st->studyInstanceUid, sizeof st->studyInstanceUid, "1.5");
  OBcopyText(st->accessionNumber, sizeof st->accessionNumber, "A5");
  OBcopyText(se->seriesInstanceUid, sizeof se->seriesInstanceUid, "1.5.1");
  OBcopyText(se->scanningSequence, sizeof se->scanningSequence, "GR");
  OBcopyText(se->modality, sizeof se->modality, "MR");
  OBcopyText(im->instanceUid, sizeof im->instanceUid, "1.5.1.1");
  OBcreateLink(2, p, st);
  OBcreateLink(3, st, se);
  OBcreateLink(5, se, im);
  return im;
}

// Counts the reports a load makes, whichever entry they are about.
struct Observer : SLconnectionObserver {
  int calls = 0;
  void OnItemLoaded(SLqueryComplete*) override { ++calls; }
};

}  // namespace

// A query result must keep its records alive after their owner has freed them, and let them go
// with its last reference. The live count before and after shows both.
TEST(QueryResults, ResultsHoldTheirChainAndReleaseIt) {
  int check = 0, abortOnFault = 0, stats = 0, fill = 0;
  // The levels hold for the whole process, so they are read here and put back at the end. Checking
  // is on but aborting is off, so a fault is counted and the test can report it.
  OBmemoryLevels(&check, &abortOnFault, &stats, &fill);
  OBmemorySetLevels(1, 0, 0, 1);
  // Taken after the levels are set and before the family exists, so the count has to return to
  // exactly this value.
  long before = OBmemoryLiveCount();
  _imageOB* image = familyImage();
  _patientOB* patient = image->series->study->patient;
  auto* result = new SLqueryComplete(SLheader(image));
  // The caller lets go of the family; the result keeps it.
  OBobjectFree(patient);
  EXPECT_EQ(result->GetPatientID(), "PX");
  EXPECT_EQ(result->GetStudyUID(), "1.5");
  EXPECT_EQ(result->GetSeriesUID(), "1.5.1");
  EXPECT_EQ(result->GetInstanceUID(), "1.5.1.1");
  // retrieve and list are still in scope when the live count is compared below. They must
  // therefore not keep the family alive; only the result may do that.
  SLqueryRetrieve retrieve(image);
  EXPECT_FALSE(retrieve.GetWithHeader());
  EXPECT_EQ(retrieve.GetPatientID(), "PX");
  SLqueryCompleteSeries list(image->series);
  // The series has a scanning sequence and no description was set, so GR serves as the
  // description.
  EXPECT_EQ(list.GetDescription(), "GR");
  EXPECT_EQ(list.GetAccessionNumber(), "A5");
  EXPECT_EQ(list.GetPatientName(), "DOE");
  // 0 means that no reference is left, and with this release the patient, study, series and image
  // are freed.
  EXPECT_EQ(result->Release(), 0);
  EXPECT_EQ(OBmemoryLiveCount(), before);
  EXPECT_EQ(OBmemoryFaultCount(), 0);
  OBmemorySetLevels(check, abortOnFault, stats, fill);

  // An image without a series has no way up to a study or patient. Those getters must answer with
  // empty texts and not follow a null link, while the image's own UID is still given.
  auto* lone = DBallocImage();
  OBcopyText(lone->instanceUid, sizeof lone->instanceUid, "7.7");
  SLqueryRetrieve noSeries(lone);
  EXPECT_EQ(noSeries.GetStudyUID(), "");
  EXPECT_EQ(noSeries.GetPatientID(), "");
  EXPECT_EQ(noSeries.GetInstanceUID(), "7.7");
  OBobjectFree(lone);
  auto* empty = new SLqueryCompleteSeries(nullptr);
  EXPECT_EQ(empty->GetDescription(), "");
  EXPECT_EQ(empty->GetModality(), "");
  // A list without entries has nothing to wait for, so it is complete from the start.
  EXPECT_TRUE(empty->IsComplete());
  empty->Release();
}

TEST(QueryResults, LoadingAListReportsEachEntry) {
  sltest::app();
  qnzvtest::TempDir src, set;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i <= 3; ++i) {
    sltest::ImageSpec s;
    s.sopUid = "1.2.826.0.1.1.1." + std::to_string(i);
    s.instance = i;
    files.push_back(src / std::to_string(i));
    ASSERT_TRUE(sltest::makeImage(files.back(), s));
  }
  ASSERT_TRUE(sltest::buildSet(set.path(), files));
  // One file of the set has gone.
  std::string gone;
  // The stored name is not known beforehand, so it is looked up: 0004,1511 is the SOP instance UID
  // that a directory record refers to, and 0004,1500 is its File ID.
  for (auto& r : sltest::dumpRecords(set / "DICOMDIR"))
    if (r.type == "IMAGE" && r.values["0004,1511"] == "1.2.826.0.1.1.1.2") gone = r.values["0004,1500"];
  // The File ID has backslashes between its parts, which have to become slashes before it can
  // serve as a path.
  std::replace(gone.begin(), gone.end(), '\\', '/');
  ASSERT_TRUE(std::filesystem::remove(set / gone)) << gone;
  SLconnectionList* list = nullptr;
  SLconnection* c = nullptr;
  _patientOB* patient = nullptr;
  _seriesOB* series = nullptr;
  OBheader* images = nullptr;
  ASSERT_TRUE(listThreeImages(set.path(), &list, &c, &patient, &series, &images));
  auto* results = new SLqueryCompleteSeries(series);
  // The entries are handed over to the list, and releasing the list is all the test does to let go
  // of them.
  for (auto* i = static_cast<OBheader*>(images); i; i = i->next) results->Add(new SLqueryComplete(i));
  Observer observer;
  EXPECT_FALSE(results->IsComplete());
  // The load as a whole succeeds although one file is missing. The failure stands in the result of
  // that entry, and the observer is told about it just like the others, hence three calls.
  ASSERT_EQ(c->LoadQueryList(&observer, results, nullptr, false), 0);
  EXPECT_TRUE(results->IsComplete());
  EXPECT_EQ(observer.calls, 3);
  int loaded = 0, failed = 0;
  for (int i = 0; i < results->GetCount(); ++i) {
    SLqueryComplete* r = results->GetAt(i);
    EXPECT_TRUE(r->IsHandled());
    if (r->GetResult() == 0 && r->GetHeader()) ++loaded;
    if (r->GetResult() != 0) ++failed;
  }
  EXPECT_EQ(failed, 1);
  // The sum shows that no entry fell between the two: each has either a header with result 0 or an
  // error.
  EXPECT_EQ(loaded + failed, 3);
  // Quiet loads tell no observer.
  Observer quiet;
  c->LoadItem(&quiet, results->GetAt(0), nullptr, true);
  EXPECT_EQ(quiet.calls, 0);
  results->Release();
  OBobjectFree(patient);
  list->Release();
}

namespace {
// Counts how often a file is opened, by its name without the folder. The names within the set must
// therefore differ, or two files would share one count.
std::map<std::string, int> g_opens;
void countOpen(const char* path, const char*) { ++g_opens[std::filesystem::path(path).filename().string()]; }
}  // namespace

// An image read for the viewer's model (LoadImageForModel) gives the record and a model family from
// one read of its file; the next load list takes it as read and reads only the others, and a later
// list reads it again.
TEST(QueryResults, AnImageReadForTheViewerIsNotReadAgainByTheNextList) {
  sltest::app();
  qnzvtest::TempDir src, set;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i <= 3; ++i) {
    sltest::ImageSpec s;
    s.sopUid = "1.2.826.0.1.1.1." + std::to_string(i);
    s.instance = i;
    // The images get 5, 6 and 7 rows, so the value 5 found later can only come from the first
    // file.
    s.rows = 4 + i;
    files.push_back(src / ("F" + std::to_string(i)));
    ASSERT_TRUE(sltest::makeImage(files.back(), s));
  }
  ASSERT_TRUE(sltest::buildSet(set.path(), files));
  SLconnectionList* list = nullptr;
  SLconnection* c = nullptr;
  _patientOB* patient = nullptr;
  _seriesOB* series = nullptr;
  OBheader* images = nullptr;
  ASSERT_TRUE(listThreeImages(set.path(), &list, &c, &patient, &series, &images));
  std::vector<_imageOB*> records;
  std::map<_imageOB*, std::string> names;
  for (auto* i = static_cast<OBheader*>(images); i; i = i->next) {
    records.push_back(static_cast<_imageOB*>(static_cast<void*>(i)));
    char path[4096];
    // Keeps the stored file name for each record, since the counts in g_opens are looked up by
    // name.
    SLimageFilePath(i, path, sizeof path);
    names[records.back()] = std::filesystem::path(path).filename().string();
  }
  // Cleared before the hook is set, so opens made while building and listing the set do not count.
  g_opens.clear();
  BAsetFileOpenHook(countOpen);
  // The destructor takes the hook away again, so a failed ASSERT that leaves the test early cannot
  // leave it set for later tests.
  struct Unhook {
    ~Unhook() { BAsetFileOpenHook(nullptr); }
  } unhook;

  _imageOB* first = records.front();
  _imageOB* model = nullptr;
  DCcontext* dataset = nullptr;
  ASSERT_EQ(c->LoadImageForModel(first, &model, &dataset), 0);
  ASSERT_NE(model, nullptr);
  ASSERT_NE(dataset, nullptr);
  // The model must not share records with the list, because both are changed and freed separately.
  EXPECT_NE(model, static_cast<void*>(first)) << "the model has a family of its own";
  auto* m = static_cast<_imageOB*>(model);
  ASSERT_TRUE(m->series && m->series->study && m->series->study->patient);
  EXPECT_EQ(first->rows, 5) << "the record is filled from the file";
  EXPECT_EQ(m->rows, 5);
  EXPECT_EQ(std::string(first->instanceUid), m->instanceUid);
  // The stream stays open as long as the dataset lives, so the dataset has to be deleted by the
  // caller.
  EXPECT_NE(dataset->stream, nullptr) << "the model's dataset keeps its file open";
  EXPECT_EQ(g_opens[names[first]], 1);

  // Loads the same three records through a new result list. Even an entry whose file is not read
  // again must be reported to the observer and end with result 0.
  auto loadAll = [&] {
    auto* results = new SLqueryCompleteSeries(series);
    for (_imageOB* r : records) results->Add(new SLqueryComplete(SLheader(r)));
    Observer observer;
    EXPECT_EQ(c->LoadQueryList(&observer, results, nullptr, false), 0);
    EXPECT_EQ(observer.calls, 3);
    for (int i = 0; i < results->GetCount(); ++i) EXPECT_EQ(results->GetAt(i)->GetResult(), 0);
    results->Release();
  };
  loadAll();
  // The first file was opened once by LoadImageForModel and is skipped here; the other two are
  // opened now for the first time. So the count is 1 for all three.
  for (_imageOB* r : records) EXPECT_EQ(g_opens[names[r]], 1) << names[r];
  loadAll();
  // The skip is used up by one list. The first file goes 1 + 0 + 1 and the others 0 + 1 + 1, which
  // makes 2 everywhere.
  for (_imageOB* r : records) EXPECT_EQ(g_opens[names[r]], 2) << names[r] << ": a later list reads every file";

  // The model family and its dataset belong to the caller and are freed apart from the listed
  // images and their patient, before the list itself is released.
  OBobjectFree(m->series->study->patient);
  DCdeleteContext(&dataset);
  sltest::freeChain(images);
  OBobjectFree(patient);
  list->Release();
}
