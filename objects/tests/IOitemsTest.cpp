// Information items read from a bundle of records filled by hand.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ObjectsTestSupport.h"

namespace {

// Reads named information items through a bundle of linked records and compares them with values
// stored directly in those records. SetUp builds one tree from patient to image, with a report
// below the same study, so that an image bundle and a text bundle between them cover the record
// slots. IOinitObject fills a bundle from one starting record, and IOobjectVaGet then turns an
// item's field into an IOvalue whose kind tells which member is valid. The caller initialises that
// value before the read and frees it afterwards.
class IOitemsTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    patient = DBcreatePatient();
    study = DBcreateStudy();
    series = DBcreateSeries();
    image = DBcreateImage();
    info = DBcreateImportInfo();
    ASSERT_EQ(OBcreateLink(2, patient, study), 0);
    ASSERT_EQ(OBcreateLink(3, study, series), 0);
    ASSERT_EQ(OBcreateLink(5, series, image), 0);
    // The import information is the parent side of this link, although it describes the image.
    ASSERT_EQ(OBcreateLink(14, info, image), 0);
    // Sub-records appear through the setters.
    ASSERT_EQ(OBseriesVaSet(series, 0xC001, "x", 0), 0);
    ASSERT_EQ(OBimageVaSet(image, 0xF803, 1, 0), 0);
    // A report below the study.
    text = DBcreateText();
    // The report hangs in two places: directly below the study here, and below the interpretation
    // through the last link.
    ASSERT_EQ(OBcreateLink(24, study, text), 0);
    _resultsOB* results = DBcreateResults();
    ASSERT_EQ(OBcreateLink(30, study, results), 0);
    _interpretationOB* interp = DBcreateInterpretation();
    ASSERT_EQ(OBcreateLink(31, results, interp), 0);
    ASSERT_EQ(OBcreateLink(32, interp, text), 0);
  }
  // Freeing the patient releases the tree below it, and this happens before the base class tears
  // down.
  void TearDown() override {
    OBpatientFree(patient);
    RecordTest::TearDown();
  }
  _patientOB* patient = nullptr;
  _studyOB* study = nullptr;
  _seriesOB* series = nullptr;
  _imageOB* image = nullptr;
  _importInfoOB* info = nullptr;
  _textOB* text = nullptr;
};

TEST_F(IOitemsTest, EveryRecordItemReadsBackWithItsKind) {
  IOobject imageBundle, textBundle;
  ASSERT_EQ(IOinitObject(&imageBundle, image), 0);
  ASSERT_EQ(IOinitObject(&textBundle, text), 0);
  // The bundle starts at the report, so the patient was found by following the links upward.
  EXPECT_EQ(textBundle.record[IO_PATIENT], &patient->header);
  size_t n = 0;
  const IoNstruct* items = IOitems(&n);
  ASSERT_GT(n, 60u);
  int read = 0;
  for (size_t i = 0; i < n; ++i) {
    const IoNstruct& it = items[i];
    SCOPED_TRACE(it.name);
    EXPECT_EQ(IOgetIoNidFromName(it.name), it.id);
    IOvalue v;
    IOvalueInit(&v);
    // Data set items have no record behind them in this bundle, so the read has to fail.
    if (it.slot == IO_DATASET) {
      EXPECT_NE(IOobjectVaGet(&imageBundle, it.id, &v), 0);
      continue;
    }
    // The image bundle is used where it has the record; the text bundle serves the slots it leaves
    // null.
    IOobject& bundle = imageBundle.record[it.slot] ? imageBundle : textBundle;
    OBheader* rec = bundle.record[it.slot];
    ASSERT_NE(rec, nullptr) << "the bundle of an image or a report holds the item's record";
    const OBfieldInfo* f = OBfieldFind(it.recordType, it.fieldId);
    ASSERT_NE(f, nullptr);
    switch (f->type) {
      case OBvalueType::Text: {
        std::string text = std::to_string(it.id);
        text.insert(0, 1, 't');
        // A date field needs a real record date, as it comes back with its own value kind.
        if (f->textKind == OBtextKind::Date) text = "07-MAR-2001";
        ASSERT_EQ(OBrecordSetText(rec, it.fieldId, text.c_str()), 0);
        ASSERT_EQ(IOobjectVaGet(&bundle, it.id, &v), 0);
        EXPECT_EQ(v.kind, f->textKind == OBtextKind::Date ? IO_VALUE_DATE : IO_VALUE_TEXT);
        EXPECT_STREQ(v.text, text.c_str());
        break;
      }
      case OBvalueType::Float:
        ASSERT_EQ(OBrecordSetFloat(rec, it.fieldId, 2.5 + it.id), 0);
        ASSERT_EQ(IOobjectVaGet(&bundle, it.id, &v), 0);
        EXPECT_EQ(v.kind, IO_VALUE_FLOAT);
        EXPECT_FLOAT_EQ(v.f, static_cast<float>(2.5 + it.id));
        break;
      case OBvalueType::Int:
      case OBvalueType::View:
        ASSERT_EQ(OBrecordSetInt(rec, it.fieldId, 100 + it.id), 0);
        ASSERT_EQ(IOobjectVaGet(&bundle, it.id, &v), 0);
        EXPECT_EQ(v.kind, IO_VALUE_INT);
        EXPECT_EQ(v.i, 100 + it.id);
        break;
      case OBvalueType::TextArray: {
        const char* names[1] = {"Dr Who"};
        // The count is set first because the pointer carries no length. The count id is fixed, so
        // this case only fits lists counted by 0xB02A.
        ASSERT_EQ(OBrecordSetInt(rec, 0xB02A, 1), 0);
        ASSERT_EQ(OBrecordSetPointer(rec, it.fieldId, names), 0);
        ASSERT_EQ(IOobjectVaGet(&bundle, it.id, &v), 0);
        EXPECT_EQ(v.kind, IO_VALUE_TEXT);
        EXPECT_STREQ(v.text, "Dr Who");
        break;
      }
      case OBvalueType::IntArray: {
        int32_t m[4] = {256, 0, 0, 192};
        ASSERT_EQ(OBrecordSetPointer(rec, it.fieldId, m), 0);
        ASSERT_EQ(IOobjectVaGet(&bundle, it.id, &v), 0);
        EXPECT_EQ(v.kind, IO_VALUE_TEXT);
        // The integers are joined by single backslashes, doubled here only by the C++ literal.
        EXPECT_STREQ(v.text, "256\\0\\0\\192");
        break;
      }
      // An item on a field of another type needs a case of its own above.
      default:
        ADD_FAILURE() << "an item of an unexpected field type";
    }
    IOvalueFree(&v);
    ++read;
  }
  // Counts only items really read from records; skipped data set items do not help to reach the
  // limit.
  EXPECT_GT(read, 60);
}

// A name must match in full: a shorter one, a longer one and one with different case all give -1,
// as do empty and null.
TEST_F(IOitemsTest, NamesAreWholeAndCaseSensitive) {
  EXPECT_GT(IOgetIoNidFromName("IoNfamilyName"), 0);
  EXPECT_EQ(IOgetIoNidFromName("IoNfamilyname"), -1);
  EXPECT_EQ(IOgetIoNidFromName("IoNfamily"), -1);
  EXPECT_EQ(IOgetIoNidFromName("IoNfamilyNameX"), -1);
  EXPECT_EQ(IOgetIoNidFromName(""), -1);
  EXPECT_EQ(IOgetIoNidFromName(nullptr), -1);
  EXPECT_GT(IOgetIoNidFromName("IoNimageCTPitchFactor"), 0);
}

TEST_F(IOitemsTest, AMissingRecordOrIdFails) {
  IOobject bundle;
  ASSERT_EQ(IOinitObject(&bundle, study), 0);
  EXPECT_EQ(bundle.record[IO_PATIENT], &patient->header);
  // A bundle made from a study looks upward only, so the image slot stays null.
  EXPECT_EQ(bundle.record[IO_IMAGE], nullptr);
  IOvalue v;
  IOvalueInit(&v);
  EXPECT_EQ(IOobjectVaGet(&bundle, IOgetIoNidFromName("IoNimageNumber"), &v), OB_ERR_MISSING);
  EXPECT_NE(IOobjectVaGet(&bundle, 0, &v), 0);
  EXPECT_NE(IOobjectVaGet(&bundle, 100000, &v), 0);
  // Set after the bundle was made and still seen by the read: the bundle points to the records and
  // holds no copies.
  ASSERT_EQ(OBpatientVaSet(patient, 0xA009, "M", 0), 0);
  ASSERT_EQ(IOobjectVaGet(&bundle, IOgetIoNidFromName("IoNsex"), &v), 0);
  EXPECT_STREQ(v.text, "M");
  IOvalueFree(&v);
  // Freeing also resets the text pointer, so no stale pointer is left in the value.
  EXPECT_EQ(v.text, nullptr);
  EXPECT_EQ(IOinitObject(&bundle, nullptr), -10200);
}

}  // namespace
