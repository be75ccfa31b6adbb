// The link table, chains, ownership on release and the registry of known records.
#include <cstdlib>
#include <cstring>

#include "ObjectsTestSupport.h"

namespace {

// Exercises how records are joined, counted and released. OBcreateLink takes a row of the link
// table by number and sets the child's parent pointer, its foreign key and, where the row has one,
// the parent's pointer down; upOf reads that parent pointer through the offset in the row. The
// tests then free records from either end and compare chains, reference counts and the live memory
// count. The last ones cover the registry, where records with equal keys are replaced by the one
// already known.
OBheader* upOf(void* child, const OBlinkInfo& L) {
  return *reinterpret_cast<OBheader**>(static_cast<char*>(child) + L.childUp);
}

class LinkTest : public RecordTest {};

TEST_F(LinkTest, EveryLinkJoinsItsKindsCopiesTheKeyAndSetsTheParent) {
  size_t n = 0;
  const OBlinkInfo* table = OBlinkTable(&n);
  ASSERT_EQ(n, 46u);
  // The table has a closing row behind its n entries, so reading table[n] is valid.
  EXPECT_EQ(table[n].parentType, -1);
  for (size_t i = 0; i < n; ++i) {
    const OBlinkInfo& L = table[i];
    // A parent type of 0 marks an unused number. The row stays so that the index remains the link
    // type.
    if (L.parentType == 0) continue;
    SCOPED_TRACE(i);
    auto* parent = static_cast<OBheader*>(DBcreateRecord(L.parentType));
    auto* child = static_cast<OBheader*>(DBcreateRecord(L.childType));
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(OBcreateLink(static_cast<int>(i), parent, child), 0);
    EXPECT_EQ(upOf(child, L), parent);
    EXPECT_STREQ(child->foreignKey.systemId, parent->key.systemId);
    EXPECT_EQ(child->foreignKey.counter, parent->key.counter);
    // Some links go upward only; for them the parent has no pointer to check.
    if (L.down != OBlinkDown::None) {
      EXPECT_EQ(*reinterpret_cast<OBheader**>(reinterpret_cast<char*>(parent) + L.parentDown), child);
    }
    // Release the side that owns the other one last: everything goes, once.
    switch (L.owner) {
      case OBlinkOwner::Parent: EXPECT_EQ(OBobjectFree(parent), 0); break;
      case OBlinkOwner::Child: EXPECT_EQ(OBobjectFree(child), 0); break;
      // Neither side owns the other, so both are freed here. In the owned cases a second call
      // would free the other record twice.
      case OBlinkOwner::None:
        EXPECT_EQ(OBobjectFree(parent), 0);
        EXPECT_EQ(upOf(child, L), nullptr) << "the child forgets a freed parent";
        EXPECT_EQ(OBobjectFree(child), 0);
        break;
    }
  }
}

TEST_F(LinkTest, WrongPairsUnusedTypesAndOtherConnectionsFail) {
  _patientOB* patient = DBcreatePatient();
  _studyOB* study = DBcreateStudy();
  _seriesOB* series = DBcreateSeries();
  EXPECT_EQ(OBcreateLink(2, study, patient), OB_ERR_LINK_PAIR);
  EXPECT_EQ(OBcreateLink(3, patient, series), OB_ERR_LINK_PAIR);
  // 40 is an unused row, 46 the closing row and -1 lies before the table; all three count as bad
  // types.
  EXPECT_EQ(OBcreateLink(40, patient, study), OB_ERR_BAD_TYPE);
  EXPECT_EQ(OBcreateLink(46, patient, study), OB_ERR_BAD_TYPE);
  EXPECT_EQ(OBcreateLink(-1, patient, study), OB_ERR_BAD_TYPE);
  EXPECT_EQ(OBcreateLink(2, nullptr, study), OB_ERR_BAD_TYPE);
  // The refused calls have left the child untouched.
  EXPECT_EQ(study->patient, nullptr);
  // A record takes the connection current at its creation, so the setting is changed for this one
  // record and put back at once.
  int16_t previous = DBsetCurrentConnection(0xFBFF);
  _studyOB* other = DBcreateStudy();
  DBsetCurrentConnection(previous);
  EXPECT_EQ(OBcreateLink(2, patient, other), OB_ERR_LINK_CONNECTION);
  // A record sits in one chain only.
  ASSERT_EQ(OBcreateLink(2, patient, study), 0);
  _patientOB* second = DBcreatePatient();
  EXPECT_EQ(OBcreateLink(2, second, study), OB_ERR_LINK_CHAINED);
  EXPECT_EQ(OBcreateLink(2, patient, study), 0) << "linking again to the same parent is harmless";
  EXPECT_EQ(DBlistCount(patient->studies), 1);
  // The lookup has a direction: patient to study is 2, study to patient is not found.
  EXPECT_EQ(OBlinkTypeOf(OB_TYPE_PATIENT, OB_TYPE_STUDY), 2);
  EXPECT_EQ(OBlinkTypeOf(OB_TYPE_STUDY, OB_TYPE_RESULTS), 30);
  EXPECT_EQ(OBlinkTypeOf(OB_TYPE_SERIES, OB_TYPE_KEY_IMAGE_NOTE), 36);
  EXPECT_EQ(OBlinkTypeOf(OB_TYPE_STUDY, OB_TYPE_PATIENT), -1);
  OBobjectFree(second);
  OBobjectFree(other);
  OBobjectFree(series);
  OBobjectFree(patient);
}

// A patient with everything the object decoder and the selection window hang below it.
_patientOB* buildPatient() {
  _patientOB* patient = DBcreatePatient();
  const char* phones[2] = {"1", "2"};
  OBpatientVaSet(patient, 0xA000, "P1", 0xA01B, 2, 0xA01C, phones, 0);
  for (int s = 0; s < 2; ++s) {
    _studyOB* study = DBcreateStudy();
    OBcreateLink(2, patient, study);
    _seriesOB* series = DBcreateSeries();
    OBcreateLink(3, study, series);
    // Beyond the series' own fields, these ids make its equipment, acquisition protocol and frame
    // of reference.
    OBseriesVaSet(series, 0xC000, "Maker", 0x14825, 1, 0x1482B, 4, 0xD000, "1.2", 0);
    for (int i = 0; i < 3; ++i) {
      _imageOB* image = DBcreateImage();
      OBcreateLink(5, series, image);
      _importInfoOB* info = DBcreateImportInfo();
      OBcreateLink(14, info, image);
      OBimportInfoSetFileName(info, "/tmp/file.dcm");
      _voiLutOB* voi = DBcreateVoiLut();
      OBcreateLink(12, image, voi);
      float c[2] = {1, 2};
      OBvoiLutVaSet(voi, 0x12001, 2, 0x12002, c, 0x12003, c, 0);
      _modalityLutOB* mlut = DBcreateModalityLut();
      OBcreateLink(13, image, mlut);
      _lutOB* lut = DBcreateLut();
      // The table is the parent argument here, while the other two tables above are linked as
      // children of the image.
      OBcreateLink(23, lut, image);
      for (int o = 0; o < 2; ++o) OBcreateLink(11, image, DBcreateOverlayMultiple());
      OBimageVaSet(image, 0xF801, 500.0, 0xE805, 3, 0);
    }
    _seriesLocalizerOB* loc = DBcreateSeriesLocalizer();
    OBcreateLink(45, series, loc);
    // A report: text below the study, interpretation and results above the text.
    _textOB* text = DBcreateText();
    OBcreateLink(24, study, text);
    _resultsOB* results = DBcreateResults();
    OBcreateLink(30, study, results);
    _interpretationOB* interp = DBcreateInterpretation();
    OBcreateLink(31, results, interp);
    OBcreateLink(32, interp, text);
    // Private data is attached by hand, so both directions have to be set: parent and parentType
    // on the record, and the pointer in the text.
    _privateDataOB* pd = DBcreatePrivateData();
    pd->parent = &text->header;
    pd->parentType = OB_TYPE_TEXT;
    text->privateData = pd;
    _datalistOB* list = DBcreateDatalist();
    OBcreateLink(27, study, list);
  }
  return patient;
}

TEST_F(LinkTest, FreeingAPatientFreesItsWholeChainOnce) {
  long before = OBmemoryLiveCount();
  _patientOB* patient = buildPatient();
  // Shows that the sample is large enough to mean something: 2 studies with 3 images each, and 6
  // further records to each image, already make 42 records.
  EXPECT_GT(OBmemoryLiveCount(), before + 40);
  EXPECT_EQ(DBlistCount(patient->studies), 2);
  EXPECT_EQ(DBlistCount(patient->studies->series->images), 3);
  EXPECT_EQ(OBpatientFree(patient), 0);
  // A higher count would be a leak.
  EXPECT_EQ(OBmemoryLiveCount(), before);
}

TEST_F(LinkTest, ReleasingAChildLeavesTheParentConsistent) {
  _patientOB* patient = buildPatient();
  _seriesOB* series = patient->studies->series;
  // Chain pointers are header pointers. The header is the first member of a record, which is what
  // makes this cast valid.
  _imageOB* middle = reinterpret_cast<_imageOB*>(series->images->header.next);
  EXPECT_EQ(OBimageFree(middle), 0);
  EXPECT_EQ(DBlistCount(series->images), 2);
  // The two neighbours of the removed image now point at each other.
  EXPECT_EQ(series->images->header.next->prev, &series->images->header);
  // A text freed on its own takes its interpretation; the results stay with the study.
  _studyOB* study = patient->studies;
  _textOB* text = study->texts;
  _resultsOB* results = study->results;
  ASSERT_NE(results->interpretations, nullptr);
  EXPECT_EQ(OBtextFree(text), 0);
  EXPECT_EQ(study->texts, nullptr);
  EXPECT_EQ(results->interpretations, nullptr);
  // A kept reference keeps a record alive after its parent goes.
  _imageOB* first = reinterpret_cast<_studyOB*>(study->header.next)->series->images;
  // A new record starts with one reference, so this makes two. Releasing the patient drops one of
  // them.
  EXPECT_EQ(DBaddRef(first), 2);
  EXPECT_EQ(OBpatientFree(patient), 0);
  // The parent and chain pointers must be cleared, since the records they named are gone.
  EXPECT_EQ(first->series, nullptr) << "the survivor forgets its freed series";
  EXPECT_EQ(first->header.next, nullptr);
  EXPECT_EQ(first->header.prev, nullptr);
  EXPECT_EQ(OBimageFree(first), 0);
}

TEST_F(LinkTest, SharedAndReplacedSubRecordsAreReleasedOnce) {
  // One import information linked to two images: the first image to go takes it along and the
  // second forgets it.
  _importInfoOB* info = DBcreateImportInfo();
  _imageOB* a = DBcreateImage();
  _imageOB* b = DBcreateImage();
  ASSERT_EQ(OBcreateLink(14, info, a), 0);
  ASSERT_EQ(OBcreateLink(14, info, b), 0);
  EXPECT_EQ(OBimageFree(a), 0);
  // Without the reset, freeing the second image would release the same record again.
  EXPECT_EQ(b->importInfo, nullptr);
  // A new equipment record replaces the series' old one, which is released.
  _seriesOB* series = DBcreateSeries();
  ASSERT_EQ(OBseriesVaSet(series, 0xC000, "Old", 0), 0);
  _equipmentOB* replacement = DBcreateEquipment();
  // The series already has an equipment record, made by the setter above, so this link has to
  // release one record and install another.
  ASSERT_EQ(OBcreateLink(4, replacement, series), 0);
  char maker[65] = "";
  ASSERT_EQ(OBseriesVaGet(series, 0xC000, maker, 0), 0);
  // The empty text comes from the new record. An unset text is read with result 0, unlike an unset
  // integer array.
  EXPECT_STREQ(maker, "");
  EXPECT_EQ(OBimageFree(b), 0);
  EXPECT_EQ(OBseriesFree(series), 0);
}

TEST_F(LinkTest, ChainsBuiltByHandAreAdoptedAndKeptConsistent) {
  _imageOB* image = DBcreateImage();
  _overlayOB* first = DBcreateOverlayMultiple();
  _overlayOB* second = DBcreateOverlayMultiple();
  // The decoder appends overlays itself and then links them.
  image->overlays = first;
  first->header.next = &second->header;
  second->header.prev = &first->header;
  EXPECT_EQ(OBcreateLink(11, image, first), 0);
  // Both overlays are already in the chain, so linking must accept them where they are; appending
  // again would change the count or close a loop.
  EXPECT_EQ(OBcreateLink(11, image, second), 0);
  EXPECT_EQ(DBlistCount(image->overlays), 2);
  // An overlay of another image's chain is refused.
  _imageOB* other = DBcreateImage();
  EXPECT_EQ(OBcreateLink(11, other, second), OB_ERR_LINK_CHAINED);
  // The head of a chain set by hand moves on when its first record goes.
  _seriesOB* series = DBcreateSeries();
  _imageOB* a = DBcreateImage();
  _imageOB* b = DBcreateImage();
  series->images = a;
  // The parent pointers are set by hand as well, because release needs them to find the head it
  // has to move.
  a->series = series;
  b->series = series;
  a->header.next = &b->header;
  b->header.prev = &a->header;
  EXPECT_EQ(OBimageFree(a), 0);
  EXPECT_EQ(series->images, b);
  EXPECT_EQ(b->header.prev, nullptr);
  // The second image is now the head and goes with the series.
  EXPECT_EQ(OBseriesFree(series), 0);
  EXPECT_EQ(OBimageFree(other), 0);
  EXPECT_EQ(OBimageFree(image), 0);
}

TEST_F(LinkTest, FreesCheckTheKindAndRefuseUnknownRecords) {
  _studyOB* study = DBcreateStudy();
  // The typed functions check the kind and leave a wrong record as it is, so the study can still
  // be freed properly afterwards.
  EXPECT_EQ(OBpatientFree(study), OB_ERR_BAD_TYPE);
  EXPECT_EQ(OBseriesFree(study), OB_ERR_BAD_TYPE);
  EXPECT_EQ(DBfreeStudy(study), 0);
  EXPECT_EQ(OBobjectFree(nullptr), OB_ERR_NULL);
  EXPECT_EQ(DBaddRef(nullptr), -10002);
  long faults = OBmemoryFaultCount();
  EXPECT_EQ(OBobjectFree(study), OB_ERR_BAD_TYPE) << "a second free is caught while checking";
  EXPECT_EQ(OBmemoryFaultCount(), faults + 1);
  // The fault was provoked on purpose, so the fixture's faults_ is moved up to the new count. The
  // same is done after the next call.
  faults_ = OBmemoryFaultCount();
  int local = 0;
  EXPECT_EQ(OBobjectFree(&local), OB_ERR_BAD_TYPE);
  faults_ = OBmemoryFaultCount();
}

TEST_F(LinkTest, FreeListReleasesAChainAndCountsIt) {
  _studyOB* a = DBcreateStudy();
  _studyOB* b = DBcreateStudy();
  _studyOB* c = DBcreateStudy();
  a->header.next = &b->header;
  b->header.prev = &a->header;
  b->header.next = &c->header;
  c->header.prev = &b->header;
  EXPECT_EQ(DBlistCount(a), 3);
  EXPECT_EQ(DBlistCount(nullptr), 0);
  // The middle record gets a second reference, so the list release takes its neighbours but only
  // lowers the count here.
  DBaddRef(b);
  EXPECT_EQ(DBfreeList(a), 0);
  // The survivor is detached from both freed neighbours.
  EXPECT_EQ(b->header.next, nullptr);
  EXPECT_EQ(b->header.prev, nullptr);
  EXPECT_EQ(OBobjectFree(b), 0);
}

TEST_F(LinkTest, InterningTheSameChainTwiceGivesTheKnownRecords) {
  uint16_t id = 0;
  // The connection number is part of the expected keys, so numbering is started afresh before one
  // is taken.
  DBresetConnectionIds();
  ASSERT_EQ(DBallocConnectionId(2, &id), 0);
  DBsetCurrentConnection(id);
  DBsetPatientKeyMode(2);
  // Makes equal but separate records on each call. The fields are set before interning because the
  // key is built from them.
  auto make = [] {
    _patientOB* p = DBallocPatient();
    OBpatientVaSet(p, 0xA000, "id7", 0xA001, "Doe", 0);
    _studyOB* s = DBallocStudy();
    OBstudyVaSet(s, 0xA800, "1.2.3", 0);
    OBcreateLink(2, p, s);
    return p;
  };
  _patientOB* first = make();
  char* key = DBobjectGetKey(first);
  ASSERT_NE(key, nullptr);
  // The key has the connection number, a mark for the kind, then id and name in capitals: "id7"
  // and "Doe" become ID7.DOE.
  EXPECT_STREQ(key, "DICOMDIR.1025.PA.ID7.DOE");
  free(key);
  key = DBobjectGetKey(first->studies);
  EXPECT_STREQ(key, "DICOMDIR.1025.ST.1.2.3");
  free(key);
  EXPECT_EQ(DBobjectIntern(first), first);
  EXPECT_EQ(DBobjectIntern(first->studies), first->studies);
  EXPECT_EQ(DBobjectIntern(first), first) << "the same record again adds nothing";
  // Interning a record that is itself the known one adds no reference.
  EXPECT_EQ(first->header.refCount, 1);
  _patientOB* again = make();
  // The equal record is answered with the one already known, which gains a reference for the
  // caller; the new record is not taken over.
  EXPECT_EQ(DBobjectIntern(again), first);
  EXPECT_EQ(DBobjectIntern(again->studies), first->studies);
  EXPECT_EQ(first->header.refCount, 2);
  EXPECT_EQ(first->studies->header.refCount, 2);
  // The duplicate still belongs to the caller and is freed with its study.
  OBobjectFree(again);
  OBobjectFree(first->studies);  // the reference the second intern added
  // Two releases for two references. The study's extra reference has to go before them, while the
  // patient that leads to it still exists.
  OBobjectFree(first);
  OBobjectFree(first);
  // Freed records leave the registry: a new one with the same key is new.
  _patientOB* third = make();
  EXPECT_EQ(DBobjectIntern(third), third);
  OBobjectFree(third);
  // A record without a key is not interned.
  _patientOB* empty = DBallocPatient();
  EXPECT_EQ(DBobjectIntern(empty), nullptr);
  OBobjectFree(empty);
  // Goes back to connection 0, so later records are not made on the one taken here.
  DBsetCurrentConnection(0);
}

TEST_F(LinkTest, KeysOfRecordsOutsideAFileSet) {
  _imageOB* image = DBallocImage();
  EXPECT_EQ(DBobjectGetKey(image), nullptr) << "no key yet";
  OBobjectFree(image);
  _textOB* text = DBcreateText();
  char* key = DBobjectGetKey(text);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(strncmp(key, "NotSql.", 7), 0);
  // The same text in memory of its own, so both strings are freed.
  char* id = DBgetTextId(text);
  EXPECT_STREQ(id, key);
  // A plain text is not a presentation state, so asking for that id gives null.
  EXPECT_EQ(DBgetPresentationStateId(text), nullptr);
  free(id);
  free(key);
  OBobjectFree(text);
}

}  // namespace
