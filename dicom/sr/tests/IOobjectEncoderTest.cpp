/*
 * Checks how object records are written into a DICOM dataset and how dates pass between the record
 * and DICOM text forms. Most tests build a patient, study and series in memory, hand one record to
 * IOwriteObjectToDataset with a fresh context, and read the elements back by tag. The encoder is
 * expected to climb from that record to its parents, so a call on an image or a text also yields
 * attributes of the levels above. The round trip reads a real file twice, as a plain dataset and
 * through the object decoder, encodes the decoded image, and compares the two datasets attribute
 * by attribute.
 */
#include "IOobjectEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "DCODdecoder.h"
#include "DCiso2022.h"
#include "DCvalues.h"
#include "RecordFixtures.h"
#include "SrTestSupport.h"

namespace {

// Owns one DCcontext for a scope. A failing ASSERT returns from the test function at once, and the
// destructor still frees the context then.
struct Context {
  DCcontext* ctx = nullptr;
  Context() { DCnewContext(&ctx); }
  ~Context() { DCdeleteContext(&ctx); }
};

// Value n counts from 0. An absent element and an empty value both come back as "", so a test that
// must tell them apart also calls has().
std::string top(DCcontext* ctx, uint32_t tag, int n = 0) {
  const char* t = DCgetTopTextAt(ctx, tag, n);
  return t ? t : "";
}
// True for an element that is present but empty as well, which is how a type-2 attribute differs
// from one that was left out.
bool has(DCcontext* ctx, uint32_t tag) { return srtest::child(ctx, tag) != nullptr; }

// An image with the least the pixel writer needs.
_imageOB* plainImage(srtest::RecordChain& c) {
  // addImage also links the import information that holds the SOP class; without that record the
  // encoder refuses the image, as ImageWithoutImportInformationFails shows.
  _imageOB* im = c.addImage("1.2.840.10008.5.1.4.1.1.7");
  OBrecordSetText(im, 0x2000, "1.2.3.4.5");
  OBrecordSetInt(im, 0xE02C, 1);
  OBrecordSetText(im, 0xE02D, "MONOCHROME2");
  OBrecordSetInt(im, 0xE02E, 4);
  OBrecordSetInt(im, 0xE02F, 4);
  OBrecordSetInt(im, 0xB008, 8);
  OBrecordSetInt(im, 0xE030, 8);
  OBrecordSetInt(im, 0xE036, 7);
  return im;
}

}  // namespace

TEST(ObjectEncoder, RecordDates) {
  struct Case { const char* dicom; const char* record; };
  // The cases stand at the edges of the two-digit years: 50 reads as 1950 and 49 as 2049. 1949
  // therefore needs four digits, since "31-DEC-49" would come back as 2049.
  const Case cases[] = {{"19970430", "30-APR-97"}, {"20490101", "01-JAN-49"}, {"19500101", "01-JAN-50"},
                        {"19491231", "31-DEC-1949"}, {"20510615", "15-JUN-2051"}, {"00010101", "01-JAN-0001"}};
  for (const Case& c : cases) {
    // The longest record form, such as "31-DEC-1949", takes 11 characters and a terminator.
    char out[16];
    ASSERT_EQ(IOdicomDateToRecord(c.dicom, out), 0) << c.dicom;
    EXPECT_STREQ(out, c.record);
    ASSERT_EQ(IOrecordDateToDicom(c.record, out), 0) << c.record;
    EXPECT_STREQ(out, c.dicom);
  }
  // Starts as "x" so that the first refused date must clear the buffer itself; a caller that
  // ignores the result then finds no stale text.
  char out[16] = "x";
  // "20240230" has the right shape and a valid month, so only a calendar check refuses it:
  // February 2024 ends on the 29th.
  for (const char* bad : {"", "2024", "20241301", "20240230", "2024-01-01", "abcdefgh"}) {
    EXPECT_EQ(IOdicomDateToRecord(bad, out), -1) << bad;
    EXPECT_STREQ(out, "");
  }
  for (const char* bad : {"", "32-JAN-99", "01-XYZ-99", "1999-01-01"}) {
    EXPECT_EQ(IOrecordDateToDicom(bad, out), -1) << bad;
    EXPECT_STREQ(out, "");
  }
  // Month names are accepted in lower case, and a four-digit year is accepted even for 2024, which
  // the two-digit form could express.
  EXPECT_EQ(IOrecordDateToDicom("15-jun-2024", out), 0);
  EXPECT_STREQ(out, "20240615");
  EXPECT_EQ(IOdicomDateToRecord(nullptr, out), -1);
  EXPECT_EQ(IOrecordDateToDicom("01-JAN-99", nullptr), -1);
}

TEST(ObjectEncoder, RefusesWhatItDoesNotHandle) {
  Context c;
  EXPECT_EQ(IOwriteObjectToDataset(nullptr, c.ctx, nullptr), -1);
  srtest::RecordChain chain;
  EXPECT_EQ(IOwriteObjectToDataset(chain.patient, nullptr, nullptr), -1);
  _modalityLutOB* lut = DBcreateModalityLut();
  // A modality LUT record is a valid object of a type the encoder does not write; both entry
  // points must refuse it.
  EXPECT_EQ(IOwriteObjectToDataset(lut, c.ctx, nullptr), -1);
  EXPECT_EQ(DCODencodeObject(lut, c.ctx, nullptr), -1);
  // A refusal has to leave the dataset untouched, so a caller can go on using the same context.
  EXPECT_EQ(static_cast<DCnode*>(c.ctx)->children.count, 0);
  // The record was never linked to the chain, so releasing the patient would not reach it.
  OBobjectFree(lut);
}

TEST(ObjectEncoder, PatientAndStudy) {
  srtest::RecordChain c;
  OBpatientFullNameSet(c.patient, "Doe^John", DC_PN_PATTERN);
  OBrecordSetText(c.patient, 0xA007, "02-MAR-61");
  OBrecordSetText(c.patient, 0xA009, "M");
  OBrecordSetText(c.study, 0xA800, "1.2.3");
  OBrecordSetText(c.study, 0xA801, "15-JUN-24");
  // Without seconds in the record, the DICOM time is filled up with zeros: "10:20" becomes
  // "102000".
  OBrecordSetText(c.study, 0xA802, "10:20");
  OBrecordSetText(c.study, 0xA807, "Painter");
  // The record units differ from DICOM's metres and kilograms: 175 / 100 gives 1.75 and 70000 /
  // 1000 gives 70.
  OBrecordSetInt(c.study, 0x1000, 175);    // centimetres
  OBrecordSetInt(c.study, 0xA834, 70000);  // grams
  Context ctx;
  // Only the study is passed; the patient attributes checked below come through its link to the
  // patient.
  ASSERT_EQ(IOwriteObjectToDataset(c.study, ctx.ctx, nullptr), 0);
  EXPECT_EQ(top(ctx.ctx, 0x00100010), "Doe^John");
  // An empty Patient ID is written empty (type 2); an empty description is left out.
  ASSERT_TRUE(has(ctx.ctx, 0x00100020));
  EXPECT_EQ(top(ctx.ctx, 0x00100020), "");
  EXPECT_FALSE(has(ctx.ctx, 0x00081030));
  // Accepts an absent or an empty Accession Number; the type-2 loop below then requires the
  // element to be present.
  EXPECT_FALSE(has(ctx.ctx, 0x00080050) && !top(ctx.ctx, 0x00080050).empty());
  EXPECT_EQ(top(ctx.ctx, 0x00100030), "19610302");
  EXPECT_EQ(top(ctx.ctx, 0x00080020), "20240615");
  EXPECT_EQ(top(ctx.ctx, 0x00080030), "102000");
  EXPECT_DOUBLE_EQ(DCgetTopDouble(ctx.ctx, 0x00101020), 1.75);
  EXPECT_DOUBLE_EQ(DCgetTopDouble(ctx.ctx, 0x00101030), 70.0);
  // The text is compared too, because a padded spelling such as "1.750000" would pass the numeric
  // check.
  EXPECT_EQ(top(ctx.ctx, 0x00101020), "1.75");
  EXPECT_EQ(top(ctx.ctx, 0x00102180), "Painter");
  EXPECT_FALSE(has(ctx.ctx, 0x001021B0));
  // The type-2 attributes are there even when empty; others are not.
  for (uint32_t tag : {0x00080020u, 0x00080030u, 0x00080050u, 0x00080090u, 0x00100010u, 0x00100020u, 0x00100030u,
                       0x00100040u, 0x00200010u})
    EXPECT_TRUE(has(ctx.ctx, tag)) << std::hex << tag;
  for (uint32_t tag : {0x00081030u, 0x00081060u, 0x00321032u, 0x00321033u}) EXPECT_FALSE(has(ctx.ctx, tag)) << std::hex << tag;
}

TEST(ObjectEncoder, PatientNameWithoutPartsIsEmpty) {
  srtest::RecordChain c;
  Context ctx;
  // The patient is the top of the chain, so it can be encoded alone.
  ASSERT_EQ(IOwriteObjectToDataset(c.patient, ctx.ctx, nullptr), 0);
  ASSERT_TRUE(has(ctx.ctx, 0x00100010));
  EXPECT_EQ(top(ctx.ctx, 0x00100010), "");
  // ESC $ B switches to two-byte JIS X 0208 and ESC ( B back to ASCII. The name has to come out
  // byte for byte, escapes included.
  OBpatientFullNameSet(c.patient, "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B", DC_PN_PATTERN);
  // A second context keeps the empty name written above from being found first.
  Context again;
  int mask = 0;
  ASSERT_EQ(IOwriteObjectToDataset(c.patient, again.ctx, &mask), 0);
  EXPECT_EQ(top(again.ctx, 0x00100010), "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B");
  // Only this bit is tested, as the mask may report other character sets of the name as well.
  EXPECT_EQ(mask & DC_CHARSET_JIS_X0208, DC_CHARSET_JIS_X0208);
}

TEST(ObjectEncoder, SeriesModalityDefaultsToOther) {
  srtest::RecordChain c;
  _imageOB* im = plainImage(c);
  Context ctx;
  ASSERT_EQ(IOwriteObjectToDataset(im, ctx.ctx, nullptr), 0);
  EXPECT_EQ(top(ctx.ctx, 0x00080060), "OT");
  // After encoding, the series record holds the default too, so record and dataset agree on the
  // modality.
  char modality[17];
  ASSERT_EQ(OBrecordGetText(c.series, 0xB000, modality, sizeof modality), 0);
  EXPECT_STREQ(modality, "OT");
  // The class UID comes from the linked import information, the instance UID from the image record
  // itself.
  EXPECT_EQ(top(ctx.ctx, 0x00080016), "1.2.840.10008.5.1.4.1.1.7");
  EXPECT_EQ(top(ctx.ctx, 0x00080018), "1.2.3.4.5");
  // A series without its study fails on Performing Physician's Name.
  _seriesOB* lone = DBcreateSeries();
  Context other;
  EXPECT_EQ(IOwriteObjectToDataset(lone, other.ctx, nullptr), -1);
  EXPECT_TRUE(has(other.ctx, 0x00080060));  // the other attributes are still written
  // This series hangs under no study, so nothing else releases it.
  OBobjectFree(lone);
}

TEST(ObjectEncoder, PixelAttributeRules) {
  struct Case {
    const char* name;
    int samples;
    // Vertical comes before horizontal in both pairs, the order in which DICOM stores Pixel
    // Spacing and Pixel Aspect Ratio.
    float spacingY, spacingX;
    int aspectV, aspectH;
    bool columnZero;
  };
  // The second case shows that one non-zero spacing is enough to write both values, zero and sign
  // included. The third has the ratio 2:2, which is left out like 1:1 because only unequal parts
  // count.
  const Case cases[] = {
      {"defaults", 1, 0, 0, 1, 1, false},
      {"spacing 0 and -0.5, aspect 1:2", 1, 0, -0.5f, 1, 2, false},
      {"colour, zero column direction", 3, 0.25f, 0.5f, 2, 2, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    srtest::RecordChain c;
    _imageOB* im = plainImage(c);
    OBrecordSetInt(im, 0xE02C, k.samples);
    OBrecordSetInt(im, 0xE031, 0);
    // Tags and values alternate, and a 0 in the place of a tag ends the list. With columnZero the
    // 0xE012 component is 0 as well, which leaves no column direction.
    OBimageVaSet(im, 0xE00C, static_cast<double>(k.spacingY), 0xE00D, static_cast<double>(k.spacingX), 0xE032,
                 k.aspectV, 0xE033, k.aspectH, 0xE00E, 1.0, 0xE012, k.columnZero ? 0.0 : 1.0, 0xE014, -10.5, 0xE015,
                 20.25, 0xE016, 3.125, 0);
    Context ctx;
    ASSERT_EQ(IOwriteObjectToDataset(im, ctx.ctx, nullptr), 0);
    EXPECT_EQ(DCgetTopInt(ctx.ctx, 0x00280002), k.samples);
    // Planar Configuration has a meaning only with more than one sample per pixel.
    EXPECT_EQ(has(ctx.ctx, 0x00280006), k.samples > 1);
    bool spacing = k.spacingX != 0 || k.spacingY != 0;
    ASSERT_EQ(has(ctx.ctx, 0x00280030), spacing);
    if (spacing) {
      EXPECT_EQ(DCgetTopValueCount(ctx.ctx, 0x00280030), 2);
      // The spacings 0.25, 0.5 and -0.5 are exact in binary, so passing through float and text
      // loses nothing and strict equality holds.
      EXPECT_DOUBLE_EQ(DCgetTopDoubleAt(ctx.ctx, 0x00280030, 0), k.spacingY);
      EXPECT_DOUBLE_EQ(DCgetTopDoubleAt(ctx.ctx, 0x00280030, 1), k.spacingX);
    }
    ASSERT_EQ(has(ctx.ctx, 0x00280034), k.aspectV != k.aspectH);
    if (k.aspectV != k.aspectH) {
      EXPECT_EQ(DCgetTopIntAt(ctx.ctx, 0x00280034, 0), k.aspectV);
      EXPECT_EQ(DCgetTopIntAt(ctx.ctx, 0x00280034, 1), k.aspectH);
    }
    // Orientation and position stand or fall together: without a column direction the position is
    // left out too, although its coordinates were set.
    EXPECT_EQ(has(ctx.ctx, 0x00200037), !k.columnZero);
    EXPECT_EQ(has(ctx.ctx, 0x00200032), !k.columnZero);
    if (!k.columnZero) {
      EXPECT_EQ(DCgetTopValueCount(ctx.ctx, 0x00200037), 6);
      EXPECT_EQ(top(ctx.ctx, 0x00200032, 0), "-10.5");
      EXPECT_EQ(top(ctx.ctx, 0x00200032, 2), "3.125");
    }
    // Zero extremes, slice thickness and spacing, no LUT records: none of them.
    for (uint32_t tag : {0x00280106u, 0x00280107u, 0x00180050u, 0x00180088u, 0x00281052u, 0x00281053u, 0x00281050u})
      EXPECT_FALSE(has(ctx.ctx, tag)) << std::hex << tag;
    EXPECT_EQ(DCgetBitsAllocated(ctx.ctx), 8);
  }
}

TEST(ObjectEncoder, ImageWithoutImportInformationFails) {
  srtest::RecordChain c;
  // Built by hand because addImage would link the import information this test has to do without.
  _imageOB* im = DBcreateImage();
  ASSERT_EQ(OBcreateLink(5, c.series, im), 0);
  Context ctx;
  EXPECT_EQ(IOwriteObjectToDataset(im, ctx.ctx, nullptr), -1);
  // The chain stops there: the series is not written.
  EXPECT_FALSE(has(ctx.ctx, 0x00080060));
}

TEST(ObjectEncoder, ReportRecords) {
  srtest::RecordChain c;
  _textOB* text = DBcreateText();
  _interpretationOB* interp = DBcreateInterpretation();
  _resultsOB* results = DBcreateResults();
  // The text hangs under the study directly and also under the interpretation, which reaches the
  // study through the results. The encoder has to collect attributes from all of these records.
  ASSERT_EQ(OBcreateLink(24, c.study, text), 0);
  ASSERT_EQ(OBcreateLink(30, c.study, results), 0);
  ASSERT_EQ(OBcreateLink(31, results, interp), 0);
  ASSERT_EQ(OBcreateLink(32, interp, text), 0);
  _privateDataOB* keywords = DBcreatePrivateData();
  // The keywords record is attached by hand, so both directions are set here: its parent fields
  // and the pointer in the text.
  keywords->parentType = OB_TYPE_TEXT;
  keywords->parent = &text->header;
  text->privateData = keywords;
  OBcopyText(keywords->keywords[0], 82, "lung");
  // Slot 1 stays empty on purpose, to show that a gap does not move the later keywords up.
  OBcopyText(keywords->keywords[2], 82, "nodule");
  OBrecordSetText(text, 0x2000, "1.2.9.1");
  OBrecordSetText(text, 0x18801, "Chest report");
  OBrecordSetText(text, 0x18800, "RTF");
  OBrecordSetText(interp, 0x2000, "1.2.9.2");
  OBrecordSetText(interp, 0x18004, "REPORT");
  OBrecordSetText(interp, 0x18006, "01-FEB-2025");
  OBrecordSetText(interp, 0x18007, "08:09:10");
  OBrecordSetText(results, 0x2000, "1.2.9.3");
  OBrecordSetText(c.study, 0xA800, "1.2.9");
  Context ctx;
  ASSERT_EQ(IOwriteObjectToDataset(text, ctx.ctx, nullptr), 0);
  EXPECT_EQ(top(ctx.ctx, 0x40091040), "1.2.9.1");
  EXPECT_EQ(top(ctx.ctx, 0x40091010), "Chest report");
  EXPECT_EQ(top(ctx.ctx, 0x40091030), "RTF");
  // All ten slots are written, so value n is keyword n even when slots before it are empty.
  ASSERT_EQ(DCgetTopValueCount(ctx.ctx, 0x40091020), 10);
  EXPECT_EQ(top(ctx.ctx, 0x40091020, 0), "lung");
  EXPECT_EQ(top(ctx.ctx, 0x40091020, 1), "");
  EXPECT_EQ(top(ctx.ctx, 0x40091020, 2), "nodule");
  EXPECT_EQ(top(ctx.ctx, 0x00080016), "1.2.999.7.41.1.5.1");
  EXPECT_EQ(top(ctx.ctx, 0x00080018), "1.2.9.2");
  EXPECT_EQ(top(ctx.ctx, 0x40080210), "REPORT");
  EXPECT_EQ(top(ctx.ctx, 0x40080100), "20250201");
  EXPECT_EQ(top(ctx.ctx, 0x40080101), "080910");
  EXPECT_FALSE(has(ctx.ctx, 0x40080108));
  EXPECT_EQ(top(ctx.ctx, 0x40091005), "1.2.9.3");
  EXPECT_EQ(top(ctx.ctx, 0x0020000D), "1.2.9");
  // The private elements carry the maker's dictionary's VRs.
  EXPECT_EQ(srtest::child(ctx.ctx, 0x40091010)->vr, DC_VR_LO);
  EXPECT_EQ(srtest::child(ctx.ctx, 0x40091040)->vr, DC_VR_UI);

  // A text without interpretation still writes its study.
  _textOB* lone = DBcreateText();
  // Linked to the study only, so the encoder finds no interpretation and no results on its way up.
  ASSERT_EQ(OBcreateLink(24, c.study, lone), 0);
  Context other;
  ASSERT_EQ(IOwriteObjectToDataset(lone, other.ctx, nullptr), 0);
  EXPECT_FALSE(has(other.ctx, 0x40091005));
  EXPECT_EQ(top(other.ctx, 0x0020000D), "1.2.9");
}

TEST(ObjectEncoder, DataList) {
  srtest::RecordChain c;
  _datalistOB* d = DBcreateDatalist();
  ASSERT_EQ(OBcreateLink(27, c.study, d), 0);
  OBrecordSetText(d, 0x1B800, "MEASURES");
  OBrecordSetText(d, 0x2000, "1.2.7");
  // Slot 0 has a name and a value, slot 1 only a name, and the other slots nothing, so each kind
  // of padding is covered.
  OBcopyText(d->tags[0], sizeof d->tags[0], "weight");
  OBcopyText(d->tagValues[0], sizeof d->tagValues[0], "70");
  OBcopyText(d->tags[1], sizeof d->tags[1], "height");
  Context ctx;
  // An element already there does not take the values: new elements are made.
  DCaddText(ctx.ctx, 0x00194020, "old");
  ASSERT_EQ(IOwriteObjectToDataset(d, ctx.ctx, nullptr), 0);
  EXPECT_EQ(top(ctx.ctx, 0x00194000), "MEASURES");
  EXPECT_EQ(top(ctx.ctx, 0x00080018), "1.2.7");
  auto tags = srtest::childrenWithTag(ctx.ctx, 0x00194020);
  auto values = srtest::childrenWithTag(ctx.ctx, 0x00194030);
  // The old element and the new one are both children, in order of creation, so tags[1] is the
  // encoder's. The value element had no forerunner and occurs once.
  ASSERT_EQ(tags.size(), 2u);
  ASSERT_EQ(values.size(), 1u);
  ASSERT_EQ(DCvalueCount(tags[1]), 10);
  ASSERT_EQ(DCvalueCount(values[0]), 10);
  EXPECT_STREQ(DCelementTextAt(tags[1], 0), "weight");
  EXPECT_STREQ(DCelementTextAt(values[0], 0), "70");
  EXPECT_STREQ(DCelementTextAt(tags[1], 1), "height");
  // An empty slot is written as one space here, unlike the report keywords, whose empty slots stay
  // empty.
  EXPECT_STREQ(DCelementTextAt(values[0], 1), " ");
  EXPECT_STREQ(DCelementTextAt(tags[1], 9), " ");
}

// ---- round trip of real files ----

namespace {

// The records of a file as the object decoder makes them; releasing the patient releases the chain.
struct Decoded {
  DCODconfig* config = nullptr;
  DCODheader* header = nullptr;
  _imageOB* image = nullptr;
  int result = -1;

  explicit Decoded(const std::string& path) {
    // EXPECT is used because ASSERT returns from the function, which a constructor does not allow.
    // The decoder's result is kept for the test to check.
    EXPECT_EQ(DCODnewConfig(&config, DCOD_CFG_PATH, path.c_str(), 0), 0);
    EXPECT_EQ(DCODnewHeader(&header, 0), 0);
    void* top = nullptr;
    result = DCODdecodeFile(config, header, &top);
    image = static_cast<_imageOB*>(top);
  }
  ~Decoded() {
    if (image) {
      void* root = image;
      // Releasing the topmost record frees the chain below it. If a link is missing on the way up,
      // only the image is released.
      if (image->series && image->series->study && image->series->study->patient) root = image->series->study->patient;
      OBobjectFree(root);
    }
    DCODdeleteConfig(&config);
    DCODdeleteHeader(&header);
  }
  // A copy would release the same records, config and header a second time.
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;
};

// How two values are compared: Text by exact characters, Number by value, since the same number
// can be spelled in several ways, and Time by its first six digits.
enum class Kind { Text, Number, Time };

// The value texts of an element, joined with backslashes; "<absent>" without the element.
std::string joined(DCcontext* ctx, uint32_t tag) {
  DCelement* e = srtest::child(ctx, tag);
  if (!e) return "<absent>";
  std::string s;
  for (int i = 0; i < DCvalueCount(e); ++i) {
    // The backslash is DICOM's own value separator, so a different number of values shows up as a
    // different text.
    if (i) s += '\\';
    const char* t = DCelementTextAt(e, i);
    s += t ? t : "";
  }
  return s;
}

void expectSame(DCcontext* original, DCcontext* encoded, uint32_t tag, Kind kind) {
  SCOPED_TRACE(testing::Message() << std::hex << tag);
  std::string want = joined(original, tag);
  std::string got = joined(encoded, tag);
  bool emptyOriginal = want == "<absent>" || want.empty();
  // A size or weight of 0 is no measurement: the record keeps none and none is written.
  if ((tag == 0x00101020 || tag == 0x00101030) && !emptyOriginal && DCgetTopDouble(original, tag) == 0) {
    EXPECT_EQ(got, "<absent>");
    return;
  }
  if (emptyOriginal) {
    // Absent or empty in the file: written empty for a type-2 attribute, else left out.
    EXPECT_EQ(got, IOisType2Tag(tag) ? "" : "<absent>");
    return;
  }
  if (kind == Kind::Text) {
    EXPECT_EQ(got, want);
  } else if (kind == Kind::Time) {
    // For example, "101530.25" in the file is expected back as "101530".
    EXPECT_EQ(got, want.substr(0, 6));  // the records keep hours, minutes and seconds
  } else {
    // The loop below reads both elements by the same index, so it relies on equal counts.
    ASSERT_EQ(DCgetTopValueCount(encoded, tag), DCgetTopValueCount(original, tag));
    for (int i = 0; i < DCgetTopValueCount(original, tag); ++i) {
      double a = DCgetTopDoubleAt(original, tag, i), b = DCgetTopDoubleAt(encoded, tag, i);
      // The tolerance is relative, with a tiny absolute part so that it is not zero when the value
      // is 0.
      EXPECT_NEAR(b, a, std::fabs(a) * 1e-6 + 1e-30) << i;
      // The float's shortest text is written: no more digits than the float holds.
      EXPECT_EQ(static_cast<float>(b), static_cast<float>(a)) << i;
    }
  }
}

void roundTrip(const char* file) {
  auto path = qnzvtest::pydicomFile(file);
  QNZV_REQUIRE(!path.empty(), std::string(file) + " not present");
  int st = 0;
  // Read without the object decoder, so that the expected values do not depend on the code under
  // test.
  DCcontext* original = srtest::readFile(path, &st);
  ASSERT_EQ(st, DC_OK);
  Decoded d(path.string());
  ASSERT_EQ(d.result, 0);
  ASSERT_NE(d.image, nullptr);
  // Decoded casts the decoder's untyped result to an image, so the record's type is confirmed
  // before it is encoded.
  ASSERT_TRUE(OBisImageType(d.image->header.type));
  Context enc;
  ASSERT_EQ(DCODencodeObject(d.image, enc.ctx, nullptr), 0);

  const std::pair<uint32_t, Kind> attributes[] = {
      {0x00100010, Kind::Text},   {0x00100020, Kind::Text},   {0x00100030, Kind::Text},   {0x00100040, Kind::Text},
      {0x00080020, Kind::Text},   {0x00080030, Kind::Time},   {0x00080050, Kind::Text},   {0x00080090, Kind::Text},
      {0x00081030, Kind::Text},   {0x00081060, Kind::Text},   {0x00321032, Kind::Text},   {0x00321033, Kind::Text},
      {0x00101020, Kind::Number}, {0x00101030, Kind::Number}, {0x00102180, Kind::Text},   {0x0020000D, Kind::Text},
      {0x00200010, Kind::Text},   {0x00080021, Kind::Text},   {0x00080031, Kind::Time},   {0x00080060, Kind::Text},
      {0x0008103E, Kind::Text},   {0x00081050, Kind::Text},   {0x00081070, Kind::Text},   {0x00181030, Kind::Text},
      {0x00185100, Kind::Text},   {0x0020000E, Kind::Text},   {0x00200011, Kind::Number}, {0x00200060, Kind::Text},
      {0x00080022, Kind::Text},   {0x00080023, Kind::Text},   {0x00080032, Kind::Time},   {0x00080033, Kind::Time},
      {0x00200012, Kind::Text},   {0x00200013, Kind::Number}, {0x00201002, Kind::Text},   {0x00280002, Kind::Number},
      {0x00280004, Kind::Text},   {0x00280010, Kind::Number}, {0x00280011, Kind::Number}, {0x00280030, Kind::Number},
      {0x00280100, Kind::Number}, {0x00280101, Kind::Number}, {0x00280102, Kind::Number}, {0x00280103, Kind::Number},
      {0x00280106, Kind::Number}, {0x00280107, Kind::Number}, {0x00180050, Kind::Number}, {0x00200037, Kind::Number},
      {0x00200032, Kind::Number}, {0x00281052, Kind::Number}, {0x00281053, Kind::Number}, {0x00281050, Kind::Number},
      {0x00281051, Kind::Number}, {0x00080016, Kind::Text},   {0x00080018, Kind::Text},
  };
  for (const auto& [tag, kind] : attributes) expectSame(original, enc.ctx, tag, kind);
  // Spacing between slices is kept for MR images only.
  if (top(original, 0x00080060) == "MR") {
    expectSame(original, enc.ctx, 0x00180088, Kind::Number);
  } else {
    EXPECT_FALSE(has(enc.ctx, 0x00180088));
  }
  // Tested apart from the table because one frame is expected whether or not the file states it.
  EXPECT_EQ(DCgetTopInt(enc.ctx, 0x00280008), 1);
  DCdeleteContext(&original);

  // The encoded header writes as a file that the reference dump reads.
  if (srtest::haveTool("dcmdump")) {
    qnzvtest::TempDir dir;
    ASSERT_EQ(srtest::writePart10(enc.ctx, dir / "header.dcm"), DC_OK);
    int rc = 0;
    // Error output is merged in, so that messages on either stream reach the search below.
    std::string dump = qnzvtest::runCommand("dcmdump -q '" + (dir / "header.dcm").string() + "' 2>&1", &rc);
    EXPECT_EQ(rc, 0) << dump;
    // dcmdump marks error messages with "E:", so the text is searched as well as the exit status.
    EXPECT_EQ(dump.find("E:"), std::string::npos) << dump;
  }
}

}  // namespace

TEST(ObjectEncoder, RoundTripOfCtSmall) { roundTrip("CT_small.dcm"); }
// The MR file takes the branch in which Spacing Between Slices must survive; the CT file takes the
// one in which it must be absent.
TEST(ObjectEncoder, RoundTripOfMrSmall) { roundTrip("MR_small.dcm"); }
