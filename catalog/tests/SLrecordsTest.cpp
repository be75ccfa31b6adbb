// Record functions: ordering, links, merging into known records, file fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "OB.h"
#include "SLconnection.h"
#include "SLconnectionList.h"
#include "SLrecords.h"
#include "SLtestUtil.h"

namespace fs = std::filesystem;

// The result must be exactly -1, 0 or 1, as EXPECT_EQ compares the value and not just its sign.
TEST(RecordOrder, DottedNumbersCompareAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  const Case cases[] = {
      {"1.2.840.10", "1.2.840.9", 1},     {"1.2.840.9", "1.2.840.10", -1},  {"1.2.3", "1.2.3", 0},
      {"1.2", "1.2.3", 0},                {"1.2.3", "1.2", 0},              {"1.3", "1.2.9", 1},
      {"1.2.007", "1.2.7", 0},            {"", "1", 0},                     {"x", "y", 0},
      {"1.2.123456789012345678901234567890", "1.2.123456789012345678901234567891", -1},
      {"2", "10", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(SLcompareDottedNumbers(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

// The double loop checks that swapping the arguments flips the sign. It also pairs each record
// with itself, where the two calls are the same and the result has to be 0.
TEST(RecordOrder, EveryPairOfKindsIsAStrictWeakOrder) {
  // One record of every kind, with a second image, text and series to compare within kinds.
  std::vector<OBheader*> records;
  size_t count = 0;
  const OBkindInfo* kinds = OBkinds(&count);
  // A kind for which DBallocRecord returns null is left out. The size check below keeps the pair
  // loop from passing on a nearly empty list.
  for (size_t i = 0; i < count; ++i)
    if (void* r = DBallocRecord(kinds[i].type)) records.push_back(static_cast<OBheader*>(r));
  for (int32_t t : std::initializer_list<int32_t>{OB_TYPE_IMAGE, OB_TYPE_TEXT, OB_TYPE_SERIES, OB_TYPE_STUDY, OB_TYPE_PATIENT, 44})
    if (void* r = DBallocRecord(t)) records.push_back(static_cast<OBheader*>(r));
  ASSERT_GT(records.size(), 20u);
  for (OBheader* a : records)
    for (OBheader* b : records) {
      int ab = SLcompareRecords(a, b), ba = SLcompareRecords(b, a);
      // Both results are cut down to their sign first: 5 one way and -2 the other become 1 and -1
      // and agree, so the comparison is free to return any magnitude.
      EXPECT_EQ((ab > 0) - (ab < 0), -((ba > 0) - (ba < 0)));
    }
  // Kinds rank before fields: images before texts before other objects.
  auto* image = static_cast<OBheader*>(DBallocRecord(OB_TYPE_IMAGE));
  auto* text = static_cast<OBheader*>(DBallocRecord(OB_TYPE_TEXT));
  auto* other = static_cast<OBheader*>(DBallocRecord(OB_TYPE_OTHER_OBJECT));
  EXPECT_LT(SLcompareRecords(image, text), 0);
  EXPECT_LT(SLcompareRecords(text, other), 0);
  EXPECT_GT(SLcompareRecords(other, image), 0);
  // Once in the vector, the three records take part in the sort and are freed by the loop at the
  // end.
  records.insert(records.end(), {image, text, other});
  // std::sort needs a strict weak ordering and has undefined behaviour without one, so a change to
  // the comparison that breaks consistency between kinds can show up here as a crash.
  std::sort(records.begin(), records.end(), [](OBheader* a, OBheader* b) { return SLcompareRecords(a, b) < 0; });
  for (OBheader* r : records) OBobjectFree(r);
}

// The series and study orders are settings that outlive a call, so each half ends by putting back
// 0 or false. Otherwise later tests in the same process would sort by the last order set here.
TEST(RecordOrder, SeriesAndStudyOrders) {
  auto series = [](const char* modality, int number, const char* date) {
    auto* s = DBallocSeries();
    OBcopyText(s->modality, sizeof s->modality, modality);
    s->seriesNumber = number;
    OBcopyText(s->seriesDate, sizeof s->seriesDate, date);
    return s;
  };
  // The KO series has the lowest number and the earliest date, so neither could place it last. It
  // is still expected behind both CT series in all four orders.
  _seriesOB* ko = series("KO", 1, "01-JAN-2024");
  _seriesOB* a = series("CT", 2, "02-JAN-2024");
  _seriesOB* b = series("CT", 1, "03-JAN-2024");
  for (int order = 0; order < 4; ++order) {
    SLsetSeriesOrder(order);
    EXPECT_GT(SLcompareRecords(&ko->header, &a->header), 0) << order;
    EXPECT_LT(SLcompareRecords(&b->header, &ko->header), 0) << order;
  }
  SLsetSeriesOrder(0);
  // a has number 2 and the earlier date, b number 1 and the later date. Orders 0 and 3 want a
  // first, orders 1 and 2 want b first.
  EXPECT_LT(SLcompareRecords(&a->header, &b->header), 0);
  SLsetSeriesOrder(1);
  EXPECT_GT(SLcompareRecords(&a->header, &b->header), 0);
  SLsetSeriesOrder(2);
  EXPECT_GT(SLcompareRecords(&a->header, &b->header), 0);
  SLsetSeriesOrder(3);
  EXPECT_LT(SLcompareRecords(&a->header, &b->header), 0);
  SLsetSeriesOrder(0);

  auto* older = DBallocStudy();
  auto* newer = DBallocStudy();
  // The two-digit year has to be read as 1999. Taken as 2099 it would be later than 2051, and both
  // expectations below would turn round.
  OBcopyText(older->studyDate, sizeof older->studyDate, "31-DEC-99");
  OBcopyText(newer->studyDate, sizeof newer->studyDate, "01-JAN-2051");
  EXPECT_LT(SLcompareRecords(&newer->header, &older->header), 0);
  SLsetStudyOrderChrono(true);
  EXPECT_LT(SLcompareRecords(&older->header, &newer->header), 0);
  SLsetStudyOrderChrono(false);
  for (void* r : std::initializer_list<void*>{ko, a, b, older, newer}) OBobjectFree(r);
}

TEST(RecordOrder, CtSeriesSortsInInstanceNumberOrder) {
  // The largest series of pydicom's file set, listed, against the Instance Numbers dcmdump reads
  // from its files.
  fs::path set = sltest::pydicomDicomdirTests();
  ASSERT_FALSE(set.empty());
  sltest::app();
  SLconnectionList* list = SLconnectionList::GetInstance();
  list->AddRef();
  SLconnection* c = list->CreateTemporaryDicomDir(set.c_str());
  ASSERT_NE(c, nullptr);
  OBheader* patients = nullptr;
  int n = 0;
  ASSERT_EQ(c->QueryPatients(nullptr, &patients, &n, nullptr), 0);
  std::vector<std::string> best;
  std::vector<int> bestNumbers;
  // The next pointer leads to a header, and the cast back to the record works because the header
  // lies at the record's own address.
  for (auto* p = SLrecordAs<_patientOB>(patients); p; p = reinterpret_cast<_patientOB*>(p->header.next)) {
    OBheader* studies = nullptr;
    c->ListStudies(p, &studies, &n, nullptr);
    for (auto* s = SLrecordAs<_studyOB>(studies); s; s = reinterpret_cast<_studyOB*>(s->header.next)) {
      OBheader* series = nullptr;
      c->ListSeries(s, &series, &n, nullptr);
      for (auto* se = SLrecordAs<_seriesOB>(series); se; se = reinterpret_cast<_seriesOB*>(se->header.next)) {
        OBheader* images = nullptr;
        c->ListImages(se, &images, &n, nullptr);
        std::vector<std::string> paths;
        std::vector<int> numbers;
        for (auto* i = SLrecordAs<_imageOB>(images); i; i = reinterpret_cast<_imageOB*>(i->header.next)) {
          char path[260];
          // The returned text is copied into a string at once, as the buffer lives for one pass of
          // the loop. The copies stay usable after the patient list is freed.
          paths.push_back(c->GetImageFilePath(&i->header, path, sizeof path));
          numbers.push_back(i->imageNumber);
        }
        // Paths and numbers are replaced together so that entry i of one belongs to entry i of the
        // other. Of equally long series the first is kept.
        if (paths.size() > best.size()) best = paths, bestNumbers = numbers;
      }
    }
  }
  DBfreeList(patients);
  list->Release();
  // A single image would be in order whatever the listing did.
  ASSERT_GE(best.size(), 2u);
  std::vector<std::pair<int, std::string>> fromFiles;
  for (const std::string& p : best) {
    // dcmdump prints the value in square brackets, so a line with [12] yields the text 12 and then
    // the number 12. The quotes keep a path with spaces in one piece.
    std::string out = qnzvtest::runCommand("dcmdump +P 0020,0013 '" + p + "' 2>/dev/null");
    size_t open = out.find('['), close = out.find(']');
    ASSERT_NE(open, std::string::npos) << p;
    fromFiles.emplace_back(std::stoi(out.substr(open + 1, close - open - 1)), p);
  }
  // Despite its name this holds the numbers in listing order and is not sorted here. The first
  // check below tests that order, the second that the records carry the same numbers as the files.
  std::vector<int> sorted;
  for (const auto& [number, path] : fromFiles) sorted.push_back(number);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end())) << "listed out of Instance Number order";
  EXPECT_EQ(sorted, bestNumbers);
}

// A patient cannot hold an image directly: the link returns -1 and leaves the image's series
// pointer null. The series accepts the same image, and pointers are then set in both directions.
TEST(RecordLinks, PairsOutsideTheTreeAreRefused) {
  auto* image = DBallocImage();
  auto* patient = DBallocPatient();
  EXPECT_EQ(SLlinkRecords(&patient->header, &image->header), -1);
  EXPECT_EQ(image->series, nullptr);
  auto* series = DBallocSeries();
  EXPECT_EQ(SLlinkRecords(&series->header, &image->header), 0);
  EXPECT_EQ(series->images, image);
  EXPECT_EQ(image->series, series);
  OBheader** head = SLchildListHead(&series->header, OB_TYPE_IMAGE);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(*head, &image->header);
  EXPECT_EQ(SLchildListHead(&image->header, OB_TYPE_IMAGE), nullptr);
  // The image hangs in the series by now and gets no free of its own.
  OBobjectFree(series);
  OBobjectFree(patient);
}

namespace {

// A patient, study, series and image of one DICOMDIR connection, with natural keys.
_patientOB* chain(const char* pid, const char* study, const char* series, const char* image) {
  // Links go from the top down, with 2 for patient and study, 3 for study and series, 5 for series
  // and image. The patient alone is returned, as the rest is reached through it.
  auto* p = DBallocPatient();
  auto* st = DBallocStudy();
  auto* se = DBallocSeries();
  auto* im = DBallocImage();
  OBcopyText(p->patientId, sizeof p->patientId, pid);
  OBcopyText(p->familyName, sizeof p->familyName, "DOE");
  OBcopyText(st->studyInstanceUid, sizeof st->studyInstanceUid, study);
  OBcopyText(se->seriesInstanceUid, sizeof se->seriesInstanceUid, series);
  OBcopyText(im->instanceUid, sizeof im->instanceUid, image);
  SLsetImageFilePath(&im->header, "/x/IM1");
  OBcreateLink(2, p, st);
  OBcreateLink(3, st, se);
  OBcreateLink(5, se, im);
  return p;
}

}  // namespace

TEST(RecordMerging, InterningTheSameChainTwiceKeepsTheKnownRecords) {
  int check = 0, abortOnFault = 0, stats = 0, fill = 0;
  OBmemoryLevels(&check, &abortOnFault, &stats, &fill);
  OBmemorySetLevels(1, 0, 0, 1);
  // Counted before the first allocation, so the comparison at the end covers all records of both
  // chains.
  long before = OBmemoryLiveCount();
  int16_t saved = DBsetCurrentConnection(static_cast<int16_t>(0xFBF0));
  {
    auto* first = static_cast<_patientOB*>(SLinternPatient(chain("P9", "1.9", "1.9.1", "1.9.1.1")));
    ASSERT_NE(first, nullptr);
    _studyOB* knownStudy = first->studies;
    _imageOB* knownImage = knownStudy->series->images;
    long afterFirst = OBmemoryLiveCount();
    // The same keys again, with one new image in the series.
    _patientOB* again = chain("P9", "1.9", "1.9.1", "1.9.1.1");
    auto* extra = DBallocImage();
    OBcopyText(extra->instanceUid, sizeof extra->instanceUid, "1.9.1.2");
    // The extra image starts out under the duplicate series. Merging has to move it behind the
    // known image and point its series field at the known series, or it would refer to a freed
    // record.
    OBcreateLink(5, again->studies->series, extra);
    auto* second = static_cast<_patientOB*>(SLinternPatient(again));
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->studies, knownStudy);
    EXPECT_EQ(DBlistCount(first->studies), 1);
    EXPECT_EQ(DBlistCount(knownStudy->series), 1);
    EXPECT_EQ(DBlistCount(knownStudy->series->images), 2);
    EXPECT_EQ(knownStudy->series->images, knownImage);
    EXPECT_EQ(reinterpret_cast<_imageOB*>(knownImage->header.next), extra);
    EXPECT_EQ(extra->series, knownStudy->series);
    // Only the extra image (and nothing of the duplicate chain) stayed alive.
    EXPECT_EQ(OBmemoryLiveCount(), afterFirst + 1);
    // second and first are the same pointer, interned twice, so it is freed twice. The live count
    // returns to its starting value only after both.
    OBobjectFree(second);
    OBobjectFree(first);
  }
  EXPECT_EQ(OBmemoryLiveCount(), before);
  EXPECT_EQ(OBmemoryFaultCount(), 0);
  DBsetCurrentConnection(saved);
  OBmemorySetLevels(check, abortOnFault, stats, fill);
}

// Interning starts from the study list here, not from the patient. Both studies must stay in one
// list and keep p as their patient.
TEST(RecordMerging, StudyChainInternsItsPatientOnce) {
  int16_t saved = DBsetCurrentConnection(static_cast<int16_t>(0xFBF1));
  _patientOB* p = chain("P8", "1.8", "1.8.1", "1.8.1.1");
  auto* st2 = DBallocStudy();
  OBcopyText(st2->studyInstanceUid, sizeof st2->studyInstanceUid, "1.8.2");
  OBcreateLink(2, p, st2);
  void* head = SLinternStudyChain(p->studies);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(DBlistCount(head), 2);
  auto* kept = static_cast<_studyOB*>(head)->patient;
  EXPECT_EQ(kept, p);
  // A second chain of the same patient merges into the first.
  _patientOB* q = chain("P8", "1.8", "1.8.1", "1.8.1.1");
  void* head2 = SLinternStudyChain(q->studies);
  // The second chain brings study 1.8 again and nothing new, so the list keeps its head and its
  // two entries.
  EXPECT_EQ(head2, head);
  EXPECT_EQ(DBlistCount(head2), 2);
  OBobjectFree(kept);
  OBobjectFree(kept);
  DBsetCurrentConnection(saved);
}

TEST(RecordFiles, PathsAndSortKeys) {
  int16_t saved = DBsetCurrentConnection(static_cast<int16_t>(0xFBF2));
  auto* image = DBallocImage();
  // Eight bytes hold seven characters and the terminator, so "/media/cd/DIR/IMG1" is cut to
  // "/media/" below. The backslash of the relative part has become a slash by then.
  char buffer[8];
  EXPECT_STREQ(SLimageFilePath(&image->header, buffer, sizeof buffer), "");
  EXPECT_EQ(SLsetImageFilePath(&image->header, "/media/cd", "DIR\\IMG1"), 0);
  char full[64];
  EXPECT_STREQ(SLimageFilePath(&image->header, full, sizeof full), "/media/cd/DIR/IMG1");
  EXPECT_STREQ(SLimageFilePath(&image->header, buffer, sizeof buffer), "/media/");
  // 250 characters, a separator and 10 more make 261, which is refused with -1.
  EXPECT_EQ(SLsetImageFilePath(&image->header, std::string(250, 'a').c_str(), "0123456789"), -1);
  // The call reports -1 for this image, which is linked to no series, yet fills in the image's own
  // UID.
  EXPECT_EQ(SLensureUIDs(image), -1);
  EXPECT_NE(image->instanceUid[0], 0);
  OBobjectFree(image);
  char key[16];
  SLdateToSortKey("31-DEC-1999", key);
  EXPECT_STREQ(key, "19991231");
  // The key still holds 19991231 from the call before, so the empty result shows that a text that
  // is no date clears it.
  SLdateToSortKey("not a date", key);
  EXPECT_STREQ(key, "");
  DBsetCurrentConnection(saved);
}

namespace {
// The requires expression turns "does this call compile" into a bool. It has to depend on a
// template parameter, because outside a template an invalid expression is an error and not false.
template <class T>
constexpr bool takesHeader = requires(T* p) { SLheader(p); };
template <class T>
constexpr bool readsAs = requires(OBheader* h) { SLrecordAs<T>(h); };
}  // namespace

// A kind's structure and its header name one record; a pointer that is no record structure (void*
// above all) is no record to these steps, so it cannot slip into a typed join unseen.
TEST(RecordHeader, KindAndHeaderAreOneRecordAndNothingElseIsARecord) {
  // These checks run at compile time, so an overload that starts to accept void pointers stops the
  // build.
  static_assert(takesHeader<_imageOB> && takesHeader<const _studyOB> && takesHeader<_presentationStateOB> &&
                takesHeader<OBheader>);
  static_assert(!takesHeader<void> && !takesHeader<const void> && !takesHeader<char> && !takesHeader<OBkey>);
  static_assert(readsAs<_seriesOB> && !readsAs<void> && !readsAs<int>);
  auto* series = DBallocSeries();
  OBheader* header = SLheader(series);
  // Equal addresses are what the casts from a header's next pointer to a record structure rely on.
  EXPECT_EQ(static_cast<void*>(header), static_cast<void*>(series));
  EXPECT_EQ(header->type, OB_TYPE_SERIES);
  EXPECT_EQ(SLrecordAs<_seriesOB>(header), series);
  const _seriesOB* view = series;
  EXPECT_EQ(SLheader(view), header);
  OBobjectFree(series);
}
