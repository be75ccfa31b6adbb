// Walks the whole field catalogue through the varargs accessors of each kind.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ObjectsTestSupport.h"

namespace {

// Checks the field catalogue against the accessors that store and read its fields. The first test
// walks the rows of OBcatalogue, makes a record of each row's kind and does a set and a get in the
// way the row's value type asks for; fieldAt finds the partner row of a list or indexed value by
// matching auxOffset with the offsets of the same kind, and gives null when nothing matches. Later
// tests use literal ids on linked records to pin down forwarding to parents, creation of
// sub-records, unit conversion and list copies. The last test holds field sizes against fixed
// buffer sizes.
const OBfieldInfo* fieldAt(int32_t kindType, int32_t offset) {
  const OBkindInfo* k = OBkindOfType(kindType);
  for (size_t i = 0; k && i < k->fieldCount; ++i)
    if (k->fields[i].offset == offset) return &k->fields[i];
  return nullptr;
}

// Trace text that names the row when a check inside a catalogue loop fails. snprintf cuts a long
// member name to the 96 bytes.
std::string describe(const OBfieldInfo& f) {
  char b[96];
  snprintf(b, sizeof b, "kind %d field 0x%X (%s)", f.kindType, static_cast<unsigned>(f.id), f.member);
  return b;
}

class CatalogueTest : public RecordTest {};

// The accessors take id and value pairs ended by a 0 id. The compiler cannot check the type of a
// variable argument, so each case has to pass the type that belongs to the field: an int for
// integers, a double for floats, a pointer for the rest. Getters take the address of the output
// instead.
TEST_F(CatalogueTest, EveryFieldRoundTripsThroughItsKindsAccessors) {
  size_t n = 0;
  const OBfieldInfo* rows = OBcatalogue(&n);
  // Keeps the loop from passing on an empty or badly shortened catalogue.
  ASSERT_GT(n, 150u);
  for (size_t i = 0; i < n; ++i) {
    const OBfieldInfo& f = rows[i];
    SCOPED_TRACE(describe(f));
    const OBaccessorPair* acc = accessorsOf(f.kindType);
    ASSERT_NE(acc, nullptr);
    // A new record for each row keeps values of earlier rows out; the IntArray case relies on
    // this, as it first expects its field to be unset.
    void* rec = DBcreateRecord(f.kindType);
    ASSERT_NE(rec, nullptr);
    switch (f.type) {
      case OBvalueType::Text: {
        // Built from the id so that fields of one kind get different texts: id 0xA001 gives
        // "v40961".
        std::string shortText = std::to_string(f.id);
        shortText.insert(0, 1, 'v');
        ASSERT_EQ(acc->set(rec, f.id, shortText.c_str(), 0), 0);
        // The 32 extra bytes and the '#' filling make a write beyond the field's size visible.
        std::vector<char> out(static_cast<size_t>(f.size) + 32, '#');
        ASSERT_EQ(acc->get(rec, f.id, out.data(), 0), 0);
        EXPECT_STREQ(out.data(), shortText.c_str());
        // A longer text is cut to the field, and the copy never passes the field's size.
        std::string longText(static_cast<size_t>(f.size) + 20, 'L');
        ASSERT_EQ(acc->set(rec, f.id, longText.c_str(), 0), 0);
        std::fill(out.begin(), out.end(), '#');
        ASSERT_EQ(acc->get(rec, f.id, out.data(), 0), 0);
        // The size counts the terminator. For a field of 16 bytes, 36 letters go in, 15 come back
        // with the terminator in out[15], and out[16] must still be '#'.
        EXPECT_EQ(strlen(out.data()), static_cast<size_t>(f.size) - 1);
        EXPECT_EQ(out[static_cast<size_t>(f.size)], '#');
        break;
      }
      case OBvalueType::Int:
      case OBvalueType::View: {
        // Lies between 1000 and 3047, so it is never 0 or the -1 that marks an untouched output.
        // Id 0xE02E gives 1000 + 46 = 1046.
        int32_t value = 1000 + (f.id & 0x7FF);
        ASSERT_EQ(acc->set(rec, f.id, value, 0), 0);
        int32_t out = -1;
        ASSERT_EQ(acc->get(rec, f.id, &out, 0), 0);
        EXPECT_EQ(out, value);
        break;
      }
      case OBvalueType::Float: {
        // Quarter steps up to 256.25 are exact in a float, so nothing is lost on the way. The
        // value travels as a double because variable arguments promote floats, while the getter
        // writes through a float pointer.
        double value = 1.25 + (f.id & 0xFF);
        ASSERT_EQ(acc->set(rec, f.id, value, 0), 0);
        float out = -1;
        ASSERT_EQ(acc->get(rec, f.id, &out, 0), 0);
        EXPECT_FLOAT_EQ(out, static_cast<float>(value));
        break;
      }
      case OBvalueType::Ptr: {
        void* target = &rows;  // any address: the setter stores the link as given
        ASSERT_EQ(acc->set(rec, f.id, target, 0), 0);
        void* out = nullptr;
        ASSERT_EQ(acc->get(rec, f.id, &out, 0), 0);
        EXPECT_EQ(out, target);
        // Clears the link again so that the release at the end of the loop does not meet an
        // address that is no record.
        ASSERT_EQ(acc->set(rec, f.id, static_cast<void*>(nullptr), 0), 0);
        break;
      }
      // For this type the row's size is the largest number of entries, not a number of bytes. The
      // refused call claims size + 1 entries while the array holds 3, so the refusal has to come
      // before the list is read.
      case OBvalueType::FloatArray: {
        // auxOffset of a list row is the offset of its count field, which is how the two rows are
        // tied together.
        const OBfieldInfo* count = fieldAt(f.kindType, f.auxOffset);
        ASSERT_NE(count, nullptr);
        float values[3] = {1.5f, -2.0f, 300.25f};
        // The count goes ahead of the list in the same call, since the list pointer itself carries
        // no length.
        ASSERT_EQ(acc->set(rec, count->id, 3, f.id, values, 0), 0);
        float* out = nullptr;
        ASSERT_EQ(acc->get(rec, f.id, &out, 0), 0);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out[0], 1.5f);
        EXPECT_EQ(out[2], 300.25f);
        free(out);
        // More entries than allowed are refused.
        EXPECT_NE(acc->set(rec, count->id, f.size + 1, f.id, values, 0), 0);
        break;
      }
      case OBvalueType::TextArray: {
        const OBfieldInfo* count = fieldAt(f.kindType, f.auxOffset);
        ASSERT_NE(count, nullptr);
        const char* values[2] = {"first", "second"};
        ASSERT_EQ(acc->set(rec, count->id, 2, f.id, values, 0), 0);
        char** out = nullptr;
        ASSERT_EQ(acc->get(rec, f.id, &out, 0), 0);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out[0], "first");
        EXPECT_STREQ(out[1], "second");
        // The getter allocates each string as well as the list, so the strings are freed first and
        // the list last.
        free(out[0]);
        free(out[1]);
        free(out);
        break;
      }
      case OBvalueType::IntArray: {
        int32_t* out = nullptr;
        EXPECT_NE(acc->get(rec, f.id, &out, 0), 0) << "an unset array is missing";
        // No count goes with this type: the setter gets a bare pointer to four integers.
        int32_t values[4] = {256, 0, 0, 192};
        ASSERT_EQ(acc->set(rec, f.id, values, 0), 0);
        ASSERT_EQ(acc->get(rec, f.id, &out, 0), 0);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out[0], 256);
        EXPECT_EQ(out[3], 192);
        free(out);
        break;
      }
      // A selector holds the index of the current entry, and the row's size is the number of
      // entries, so valid values run from 0 to size - 1.
      case OBvalueType::Select: {
        ASSERT_EQ(acc->set(rec, f.id, 2, 0), 0);
        int32_t out = -1;
        ASSERT_EQ(acc->get(rec, f.id, &out, 0), 0);
        EXPECT_EQ(out, 2);
        EXPECT_NE(acc->set(rec, f.id, f.size, 0), 0) << "index past the entries";
        EXPECT_NE(acc->set(rec, f.id, -1, 0), 0);
        break;
      }
      case OBvalueType::Indexed: {
        const OBfieldInfo* sel = fieldAt(f.kindType, f.auxOffset);
        ASSERT_NE(sel, nullptr);
        // Pairs work from left to right: selector 3 makes 33 go to entry 3, then selector 4 makes
        // 44 go to entry 4. Handling the pairs in another order would put both values in one
        // entry.
        ASSERT_EQ(acc->set(rec, sel->id, 3, f.id, 33, sel->id, 4, f.id, 44, 0), 0);
        int32_t out = -1;
        // Moving the selector alone must not change the stored entries; it only decides which one
        // the next read returns.
        ASSERT_EQ(acc->set(rec, sel->id, 3, 0), 0);
        ASSERT_EQ(acc->get(rec, f.id, &out, 0), 0);
        EXPECT_EQ(out, 33);
        ASSERT_EQ(acc->set(rec, sel->id, 4, 0), 0);
        ASSERT_EQ(acc->get(rec, f.id, &out, 0), 0);
        EXPECT_EQ(out, 44);
        break;
      }
    }
    EXPECT_EQ(OBobjectFree(rec), 0);
  }
}

TEST_F(CatalogueTest, WrongKindNullRecordAndUnknownIdFail) {
  _lutOB* lut = DBcreateLut();  // a kind that no accessor takes
  size_t n = 0;
  const OBfieldInfo* rows = OBcatalogue(&n);
  // Reduces the rows to the distinct kinds, so each pair of accessors is tried once.
  std::set<int32_t> kinds;
  for (size_t i = 0; i < n; ++i) kinds.insert(rows[i].kindType);
  for (int32_t kind : kinds) {
    SCOPED_TRACE(kind);
    const OBaccessorPair* acc = accessorsOf(kind);
    ASSERT_NE(acc, nullptr);
    int32_t out = 0;
    EXPECT_EQ(acc->get(lut, 0x2000, &out, 0), -10200);
    EXPECT_EQ(acc->set(lut, 0x2000, "x", 0), -10200);
    EXPECT_EQ(acc->get(nullptr, 0x2000, &out, 0), -10200);
    EXPECT_EQ(acc->set(nullptr, 0x2000, "x", 0), -10200);
    void* rec = DBcreateRecord(kind);
    // Here the record fits and only the id is unknown, which is a failure of its own and not the
    // -10200 of a bad record.
    EXPECT_NE(acc->get(rec, 0x1FFFF, &out, 0), 0);
    EXPECT_NE(acc->set(rec, 0x1FFFF, 5, 0), 0);
    OBobjectFree(rec);
  }
  OBobjectFree(lut);
}

TEST_F(CatalogueTest, CatalogueRowsAreUniqueAndFitTheirRecords) {
  size_t n = 0;
  const OBfieldInfo* rows = OBcatalogue(&n);
  std::set<std::pair<int32_t, int32_t>> seen;
  std::set<std::string> items;
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(describe(rows[i]));
    // The pair of kind and id has to be unique, not the id alone: 0x2000, for one, is used by both
    // study and series.
    EXPECT_TRUE(seen.insert({rows[i].kindType, rows[i].id}).second) << "id twice in one kind";
    // The item name is optional. Unlike an id it may occur only once over all kinds.
    if (rows[i].item) {
      EXPECT_TRUE(items.insert(rows[i].item).second) << "item name twice";
    }
    const OBkindInfo* k = OBkindOfType(rows[i].kindType);
    ASSERT_NE(k, nullptr);
    // A negative offset is left out, as the cast to size_t would turn it into a huge number and
    // fail the comparison.
    if (rows[i].offset >= 0) {
      EXPECT_LT(static_cast<size_t>(rows[i].offset), k->size);
    }
    // Every id lies in the 0x800 block of its kind or in one of the shared blocks.
    EXPECT_GE(rows[i].id, 0x1000);
    EXPECT_LE(rows[i].id, 0x1FFFF);
  }
}

TEST_F(CatalogueTest, ImageGetterKeepsOwnPixelCopiesAndAsksTheSeriesForItsIds) {
  _seriesOB* series = DBcreateSeries();
  _imageOB* image = DBcreateImage();
  ASSERT_EQ(OBcreateLink(5, series, image), 0);
  // 0xB008 and 0xB00B are set on both records with different values (8 and 0 here, 16 and 1 on the
  // image), so the results show which record answered. The other ids are set on the series alone.
  ASSERT_EQ(OBseriesVaSet(series, 0xB000, "MR", 0xB003, 3, 0xB00C, -5, 0xB00D, 900, 0xB008, 8, 0xB00B, 0, 0), 0);
  ASSERT_EQ(OBimageVaSet(image, 0xB008, 16, 0xB00B, 1, 0xE030, 12, 0xE036, 11, 0), 0);
  char modality[36] = "";
  int32_t v3 = 0, lo = 0, hi = 0, bitsImage = 0, bitsSeries = 0, repImage = 0;
  ASSERT_EQ(OBimageVaGet(image, 0xB000, modality, 0xB003, &v3, 0xB00C, &lo, 0xB00D, &hi, 0xB008, &bitsImage,
                         0xB00B, &repImage, 0),
            0);
  EXPECT_STREQ(modality, "MR");
  EXPECT_EQ(v3, 3);
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 900);
  EXPECT_EQ(bitsImage, 16);
  EXPECT_EQ(repImage, 1);
  // The image's 16 has not overwritten the series' own 8.
  ASSERT_EQ(OBseriesVaGet(series, 0xB008, &bitsSeries, 0), 0);
  EXPECT_EQ(bitsSeries, 8);
  // Setting a series id through the image is not forwarded.
  EXPECT_NE(OBimageVaSet(image, 0xB000, "CT", 0), 0);
  // An image without a series answers the series ids as missing and leaves the output alone.
  _imageOB* lone = DBcreateImage();
  strcpy(modality, "keep");
  EXPECT_NE(OBimageVaGet(lone, 0xB000, modality, 0), 0);
  EXPECT_STREQ(modality, "keep");
  OBobjectFree(lone);
  OBobjectFree(series);
}

TEST_F(CatalogueTest, SeriesAndStudyGettersForwardToTheirParents) {
  _patientOB* patient = DBcreatePatient();
  _studyOB* study = DBcreateStudy();
  _seriesOB* series = DBcreateSeries();
  ASSERT_EQ(OBcreateLink(2, patient, study), 0);
  ASSERT_EQ(OBcreateLink(3, study, series), 0);
  ASSERT_EQ(OBpatientVaSet(patient, 0xA001, "DOE", 0xA009, "F", 0), 0);
  ASSERT_EQ(OBstudyVaSet(study, 0xA823, "READ", 0xA800, "1.2.3", 0x2000, "study-uid", 0), 0);
  ASSERT_EQ(OBseriesVaSet(series, 0xB01D, "1.2.3.4", 0x2000, "series-uid", 0), 0);
  // The getter is given no buffer lengths, so each array must be at least as large as its field.
  char name[128], status[256], uid[65], own[65], sex[17];
  // One call draws on three levels: the name comes from the patient, two links up, the status and
  // 0xA800 from the study, and 0x2000 from the series itself although the study has one too.
  ASSERT_EQ(OBseriesVaGet(series, 0xA001, name, 0xA823, status, 0xA800, uid, 0x2000, own, 0), 0);
  EXPECT_STREQ(name, "DOE");
  EXPECT_STREQ(status, "READ");
  EXPECT_STREQ(uid, "1.2.3");
  EXPECT_STREQ(own, "series-uid") << "the series' own field wins";
  ASSERT_EQ(OBstudyVaGet(study, 0xA009, sex, 0), 0);
  EXPECT_STREQ(sex, "F");
  // The catalogue knows the forwarders.
  const OBfieldInfo* f = OBfieldFind(OB_TYPE_PATIENT, 0xA001);
  ASSERT_NE(f, nullptr);
  std::set<int32_t> by(std::begin(f->forwardedBy), std::end(f->forwardedBy));
  EXPECT_TRUE(by.count(OB_TYPE_SERIES));
  EXPECT_TRUE(by.count(OB_TYPE_STUDY));
  // Releasing the patient takes the linked study and series along.
  OBobjectFree(patient);
}

TEST_F(CatalogueTest, SettersReachAndCreateTheSubRecords) {
  _seriesOB* series = DBcreateSeries();
  _imageOB* image = DBcreateImage();
  ASSERT_EQ(OBcreateLink(5, series, image), 0);
  // One call on the series makes three sub-records. The selectors steer the values after them:
  // 0x14823 set to 1 sends 126 to energyWindowLower[1], and 0x14825 set to 2 sends 30 to
  // phaseFrames[2].
  ASSERT_EQ(OBseriesVaSet(series, 0xC001, "Clinic", 0xD000, "1.2.840.99", 0x14823, 1, 0x14828, 126, 0x14827, 154,
                          0x14825, 2, 0x1482B, 30, 0),
            0);
  ASSERT_NE(series->equipment, nullptr);
  ASSERT_NE(series->frameOfRef, nullptr);
  ASSERT_NE(series->acqProtocol, nullptr);
  EXPECT_STREQ(series->equipment->institutionName, "Clinic");
  EXPECT_EQ(series->equipment->series, series);
  EXPECT_EQ(series->acqProtocol->energyWindowLower[1], 126);
  EXPECT_EQ(series->acqProtocol->phaseFrames[2], 30);
  char uid[68];
  ASSERT_EQ(OBseriesVaGet(series, 0xD000, uid, 0), 0);
  EXPECT_STREQ(uid, "1.2.840.99");

  float spacing = 0;
  // Reading does not create a sub-record; only a setter does.
  EXPECT_NE(OBimageMRVaGet(image, 0xF80C, &spacing, 0), 0) << "no MR sub-record yet";
  // The four ids belong to four different sub-records, all made by this one call. The literals
  // need their decimal point, since an int passed for a float field would be read as a double.
  ASSERT_EQ(OBimageVaSet(image, 0xF80C, 2.5, 0xE800, 120.0, 0xF001, 15.0, 0x15803, 2, 0), 0);
  ASSERT_NE(image->mr, nullptr);
  ASSERT_NE(image->cr, nullptr);
  ASSERT_NE(image->ct, nullptr);
  ASSERT_NE(image->nm, nullptr);
  ASSERT_EQ(OBimageMRVaGet(image, 0xF80C, &spacing, 0), 0);
  EXPECT_FLOAT_EQ(spacing, 2.5f);
  int32_t detectors = 0;
  ASSERT_EQ(OBimageVaGet(image, 0x15803, &detectors, 0), 0);
  EXPECT_EQ(detectors, 2);
  // The MR getter answers only MR ids; the PET getter only the PET ids of the image.
  int32_t rows = 0;
  EXPECT_NE(OBimageMRVaGet(image, 0xE02E, &rows, 0), 0);
  ASSERT_EQ(OBimageVaSet(image, 0xE03E, 370.0, 0), 0);
  float dose = 0;
  // The value went in through the general image setter, so both accessors must reach the same
  // field.
  ASSERT_EQ(OBimagePTVaGet(image, 0xE03E, &dose, 0), 0);
  EXPECT_FLOAT_EQ(dose, 370.0f);
  EXPECT_NE(OBimagePTVaGet(image, 0xE02E, &rows, 0), 0);
  OBobjectFree(series);
}

TEST_F(CatalogueTest, WeightAndSizeAreOneValueWhateverIdIsUsed) {
  _studyOB* study = DBcreateStudy();
  ASSERT_EQ(OBstudyVaSet(study, 0xA835, 72.4, 0xA836, 1.78, 0), 0);
  int32_t grams = 0, kilos = 0, cm = 0;
  // The same stored weight and size in other units: 72.4 kg is 72400 g and 72 whole kilos, 1.78 m
  // is 178 cm.
  ASSERT_EQ(OBstudyVaGet(study, 0xA834, &grams, 0x1001, &kilos, 0x1000, &cm, 0), 0);
  EXPECT_EQ(grams, 72400);
  EXPECT_EQ(kilos, 72);
  EXPECT_EQ(cm, 178);
  ASSERT_EQ(OBstudyVaSet(study, 0xA834, 80500, 0x1000, 165, 0), 0);
  float kg = 0, m = 0;
  ASSERT_EQ(OBstudyVaGet(study, 0xA835, &kg, 0xA836, &m, 0x1001, &kilos, 0), 0);
  EXPECT_FLOAT_EQ(kg, 80.5f);
  EXPECT_FLOAT_EQ(m, 1.65f);
  // 80500 g is 80.5 kg, and the whole kilos are rounded, not cut: 81.
  EXPECT_EQ(kilos, 81);
  OBobjectFree(study);
}

TEST_F(CatalogueTest, ListSettersCopyTheCountAndGettersHandOutCopies) {
  _voiLutOB* voi = DBcreateVoiLut();
  float centres[3] = {40, 300, -600};
  float widths[3] = {400, 1500, 1200};
  // Centres and widths share the one count, so both lists must hold at least that many entries.
  ASSERT_EQ(OBvoiLutVaSet(voi, 0x12001, 3, 0x12002, centres, 0x12003, widths, 0), 0);
  centres[0] = 0;  // the record holds its own copy
  // A larger count afterwards pads the copies instead of reading past the stored lists.
  ASSERT_EQ(OBvoiLutVaSet(voi, 0x12001, 5, 0), 0);
  float* c = nullptr;
  float* w = nullptr;
  ASSERT_EQ(OBvoiLutVaGet(voi, 0x12002, &c, 0x12003, &w, 0), 0);
  EXPECT_EQ(c[0], 40);
  EXPECT_EQ(c[2], -600);
  // The count is now 5 but only 3 values were stored, so entries 3 and 4 are handed out as 0.
  EXPECT_EQ(c[4], 0);
  EXPECT_EQ(w[1], 1500);
  free(c);
  free(w);
  OBobjectFree(voi);

  _patientOB* p = DBcreatePatient();
  const char* phones[2] = {"555-1234", "555-9876"};
  ASSERT_EQ(OBpatientVaSet(p, 0xA01B, 2, 0xA01C, phones, 0), 0);
  ASSERT_EQ(OBpatientVaSet(p, 0xA01B, 1, 0), 0);
  int32_t count = 0;
  char** list = nullptr;
  ASSERT_EQ(OBpatientVaGet(p, 0xA01B, &count, 0xA01C, &list, 0), 0);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(list[0], "555-1234");
  // With the count lowered to 1 the copy holds a single string, so one string and the list are all
  // there is to free.
  free(list[0]);
  free(list);
  OBobjectFree(p);
}

TEST_F(CatalogueTest, GetterGoesOnAfterAFailedPairSetterStopsAtAnUnknownId) {
  _imageOB* image = DBcreateImage();
  ASSERT_EQ(OBimageVaSet(image, 0xE02E, 512, 0xE02F, 256, 0), 0);
  int32_t rows = 0, columns = 0, junk = 0;
  // A getter can step over an unknown id because the value behind it is a pointer in any case. It
  // still reports the failure, and the columns after the bad pair are filled.
  EXPECT_EQ(OBimageVaGet(image, 0xE02E, &rows, 0x1FFFF, &junk, 0xE02F, &columns, 0), -10201);
  EXPECT_EQ(rows, 512);
  EXPECT_EQ(columns, 256);
  // A setter cannot know the type of the value behind an unknown id and so cannot find the next
  // pair. What came before stays written: rows become 1, columns keep 256.
  EXPECT_EQ(OBimageVaSet(image, 0xE02E, 1, 0x1FFFF, 7, 0xE02F, 2, 0), -10201);
  ASSERT_EQ(OBimageVaGet(image, 0xE02E, &rows, 0xE02F, &columns, 0), 0);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(columns, 256);
  OBobjectFree(image);
}

}  // namespace

namespace {

// The buffers the callers read fields into: a field must never be larger.
TEST(CatalogueBufferTest, FieldsFitTheCallersBuffers) {
  // Each entry gives a kind, an id and the bytes a caller sets aside for that field. Enlarging one
  // of these fields beyond its number fails here.
  struct Case { int32_t kind; int32_t id; int32_t buffer; } cases[] = {
      {OB_TYPE_SERIES, 0xB000, 36},      {OB_TYPE_SERIES, 0xB022, 20},    {OB_TYPE_FRAME_OF_REF, 0xD000, 68},
      {OB_TYPE_IMAGE, 0xE02D, 20},       {OB_TYPE_IMPORT_INFO, 0x13001, 20}, {OB_TYPE_IMPORT_INFO, 0x13003, 65},
      {OB_TYPE_STUDY, 0xA823, 20},       {OB_TYPE_SERIES, 0xB027, 128},   {OB_TYPE_SERIES, 0xB001, 128},
      {OB_TYPE_PATIENT, 0xA001, 128},    {OB_TYPE_SERIES, 0xB020, 16},    {OB_TYPE_SERIES, 0xB021, 16},
  };
  for (const auto& c : cases) {
    const OBfieldInfo* f = OBfieldFind(c.kind, c.id);
    ASSERT_NE(f, nullptr) << std::hex << c.id;
    // Equal sizes are fine because the field's size already includes the terminator.
    EXPECT_LE(f->size, c.buffer) << std::hex << c.id;
  }
  // Besides the listed fields, whole groups of text fields have limits. A date in a report has to
  // meet all three: 1024, 16 and 512 bytes.
  size_t n = 0;
  const OBfieldInfo* rows = OBcatalogue(&n);
  for (size_t i = 0; i < n; ++i) {
    if (rows[i].type != OBvalueType::Text) continue;
    SCOPED_TRACE(rows[i].member);
    EXPECT_LE(rows[i].size, 1024) << "the encoder reads texts into 1024 bytes";
    if (rows[i].textKind != OBtextKind::Plain) {
      EXPECT_LE(rows[i].size, 16) << "dates and times are read into 16 bytes";
    }
    if (rows[i].kindType == OB_TYPE_TEXT) {
      EXPECT_LE(rows[i].size, 512) << "report fields are read into 512 bytes";
    }
  }
}

}  // namespace
