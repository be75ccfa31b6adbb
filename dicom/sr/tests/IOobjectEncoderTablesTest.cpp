// The encoder's attribute tables against the encoding it has always made, and that encoding over
// real files: a file decoded into records and encoded again gives the values dcmdump reads in it.
//
// kEncoding below is that encoding written out independently of the tables: attribute, record,
// field (by member name), how it is written, replace or append, whether its character sets count,
// whether it is a table row (the others are written by code of their own), whether it is always
// written (the others only when the record holds a value worth writing).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../decoder/tests/DecoderTestSupport.h"
#include "DCODdecoder.h"
#include "DCdataset.h"
#include "IOobjectEncoder.h"
#include "OB.h"
#include "OBfields.h"
#include "QnzvTest.h"

namespace fs = std::filesystem;

namespace {

// Chooses how checkFile compares a value: text cut to the field's size, dates as they stand, times
// to the second, whole numbers exactly, floats in single precision, and FloatArray for a list held
// in one field.
enum class K { Text, Date, Time, Int, Float, FloatArray };

struct Case {
  uint32_t tag;
  // Must be a key of kRecordKinds; fieldOf looks it up with at(), which throws for an unknown
  // name.
  const char* record;
  // Compared by strcmp with the member names in the field tables, so a renamed field must be
  // renamed here too.
  const char* member;
  K kind;
  int mode;
  bool charsets;
  bool inTable;
  bool always;
};

// Order matters where a tag has several values: the IO_REPLACE row comes first and its IO_APPEND
// rows follow in value order, since checkFile counts positions from it. A tag may also be listed
// again with IO_REPLACE. Samples per pixel (0028,0002) appears twice as a table row, and the
// tables must then hold two such rows. The operator name (0008,1070) appears once as a table row
// and once as written by separate code.
const Case kEncoding[] = {
    {0x00100020, "patient", "patientId", K::Text, IO_REPLACE, true, true, true},
    {0x00100030, "patient", "birthDate", K::Date, IO_REPLACE, false, true, true},
    {0x00100040, "patient", "sex", K::Text, IO_REPLACE, false, true, true},
    {0x00080020, "study", "studyDate", K::Date, IO_REPLACE, false, true, true},
    {0x00080030, "study", "studyTime", K::Time, IO_REPLACE, false, true, true},
    {0x00080050, "study", "accessionNumber", K::Text, IO_REPLACE, true, true, true},
    {0x00080090, "study", "referringPhysician", K::Text, IO_REPLACE, true, true, true},
    {0x00081030, "study", "procedureDesc", K::Text, IO_REPLACE, true, true, true},
    {0x00081060, "study", "readingPhysician", K::Text, IO_REPLACE, true, true, true},
    {0x00321032, "study", "requestingPhysician", K::Text, IO_REPLACE, true, true, true},
    {0x00321033, "study", "requestingService", K::Text, IO_REPLACE, true, true, true},
    {0x00101020, "study", "sizeM", K::Float, IO_REPLACE, false, false, false},
    {0x00101030, "study", "weightKg", K::Float, IO_REPLACE, false, false, false},
    {0x00102180, "study", "occupation", K::Text, IO_REPLACE, true, true, true},
    {0x0020000D, "study", "studyInstanceUid", K::Text, IO_REPLACE, false, true, true},
    {0x00200010, "study", "studyId", K::Text, IO_REPLACE, true, true, true},
    {0x00080021, "series", "seriesDate", K::Date, IO_REPLACE, false, true, true},
    {0x00080031, "series", "seriesTime", K::Time, IO_REPLACE, false, true, true},
    {0x00080060, "series", "modality", K::Text, IO_REPLACE, false, true, true},
    {0x0008103E, "series", "description", K::Text, IO_REPLACE, true, true, true},
    {0x00081050, "study", "performingPhysician", K::Text, IO_REPLACE, true, false, true},
    {0x00081070, "series", "operatorName", K::Text, IO_REPLACE, false, true, true},
    {0x00181030, "series", "protocolName", K::Text, IO_REPLACE, true, true, true},
    {0x00185100, "series", "patientPosition", K::Text, IO_REPLACE, false, true, true},
    {0x0020000E, "series", "seriesInstanceUid", K::Text, IO_REPLACE, false, true, true},
    {0x00200011, "series", "seriesNumber", K::Int, IO_REPLACE, false, true, true},
    {0x00200060, "series", "laterality", K::Text, IO_REPLACE, false, true, true},
    {0x00080022, "image", "acquisitionDate", K::Date, IO_REPLACE, false, true, true},
    {0x00080023, "image", "contentDate", K::Date, IO_REPLACE, false, true, true},
    {0x00080032, "image", "acquisitionTime", K::Time, IO_REPLACE, false, true, true},
    {0x00080033, "image", "contentTime", K::Time, IO_REPLACE, false, true, true},
    {0x00081070, "series", "operatorName", K::Text, IO_REPLACE, false, false, true},
    {0x00200012, "image", "acquisitionNumber", K::Text, IO_REPLACE, false, true, true},
    {0x00200013, "image", "imageNumber", K::Int, IO_REPLACE, false, true, true},
    {0x00201002, "image", "imagesInAcquisition", K::Text, IO_REPLACE, false, true, true},
    {0x00280008, "image", "numberOfFrames", K::Int, IO_REPLACE, false, true, true},
    {0x00280002, "image", "samplesPerPixel", K::Int, IO_REPLACE, false, true, true},
    {0x00280004, "image", "photometric", K::Text, IO_REPLACE, false, true, true},
    {0x00280006, "image", "planarConfiguration", K::Int, IO_REPLACE, false, false, false},
    {0x00280010, "image", "rows", K::Int, IO_REPLACE, false, true, true},
    {0x00280011, "image", "columns", K::Int, IO_REPLACE, false, true, true},
    {0x00280002, "image", "samplesPerPixel", K::Int, IO_REPLACE, false, true, true},
    {0x00280030, "image", "pixelSpacingY", K::Float, IO_REPLACE, false, true, false},
    {0x00280030, "image", "pixelSpacingX", K::Float, IO_APPEND, false, true, false},
    {0x00280034, "image", "aspectRatioV", K::Int, IO_REPLACE, false, true, false},
    {0x00280034, "image", "aspectRatioH", K::Int, IO_APPEND, false, true, false},
    {0x00280100, "image", "bitsAllocated", K::Int, IO_REPLACE, false, false, true},
    {0x00280101, "image", "bitsStored", K::Int, IO_REPLACE, false, true, true},
    {0x00280102, "image", "highBit", K::Int, IO_REPLACE, false, true, true},
    {0x00280103, "image", "pixelRepresentation", K::Int, IO_REPLACE, false, true, true},
    {0x00280106, "image", "smallestPixelValue", K::Int, IO_REPLACE, false, true, false},
    {0x00280107, "image", "largestPixelValue", K::Int, IO_REPLACE, false, true, false},
    {0x00180088, "image", "spacingBetweenSlices", K::Float, IO_REPLACE, false, false, false},
    {0x00180050, "image", "sliceThickness", K::Float, IO_REPLACE, false, false, false},
    {0x00200037, "image", "rowX", K::Float, IO_REPLACE, false, true, false},
    {0x00200037, "image", "rowY", K::Float, IO_APPEND, false, true, false},
    {0x00200037, "image", "rowZ", K::Float, IO_APPEND, false, true, false},
    {0x00200037, "image", "columnX", K::Float, IO_APPEND, false, true, false},
    {0x00200037, "image", "columnY", K::Float, IO_APPEND, false, true, false},
    {0x00200037, "image", "columnZ", K::Float, IO_APPEND, false, true, false},
    {0x00200032, "image", "positionX", K::Float, IO_REPLACE, false, true, false},
    {0x00200032, "image", "positionY", K::Float, IO_APPEND, false, true, false},
    {0x00200032, "image", "positionZ", K::Float, IO_APPEND, false, true, false},
    {0x00281053, "modalityLut", "slope", K::Float, IO_REPLACE, false, true, false},
    {0x00281052, "modalityLut", "intercept", K::Float, IO_REPLACE, false, true, false},
    {0x00281050, "voiLut", "centres", K::FloatArray, IO_REPLACE, false, false, false},
    {0x00281051, "voiLut", "widths", K::FloatArray, IO_REPLACE, false, false, false},
    {0x00080016, "importInfo", "sopClassUid", K::Text, IO_REPLACE, false, false, true},
    {0x00080018, "image", "instanceUid", K::Text, IO_REPLACE, false, true, true},
    {0x40091040, "text", "instanceUid", K::Text, IO_REPLACE, false, false, true},
    {0x40091010, "text", "description", K::Text, IO_REPLACE, true, false, true},
    {0x40091030, "text", "formatName", K::Text, IO_REPLACE, false, false, true},
    {0x00080018, "interpretation", "instanceUid", K::Text, IO_REPLACE, false, true, true},
    {0x40080210, "interpretation", "typeId", K::Text, IO_REPLACE, false, true, true},
    {0x40080212, "interpretation", "statusId", K::Text, IO_REPLACE, false, true, true},
    {0x40080100, "interpretation", "recordedDate", K::Date, IO_REPLACE, false, true, true},
    {0x40080101, "interpretation", "recordedTime", K::Time, IO_REPLACE, false, true, true},
    {0x40080108, "interpretation", "transcriptionDate", K::Date, IO_REPLACE, false, true, true},
    {0x40080109, "interpretation", "transcriptionTime", K::Time, IO_REPLACE, false, true, true},
    {0x40091005, "results", "instanceUid", K::Text, IO_REPLACE, false, false, true},
    {0x00194000, "datalist", "listType", K::Text, IO_REPLACE, false, true, true},
    {0x00194010, "datalist", "version", K::Text, IO_REPLACE, false, true, true},
    {0x00194040, "datalist", "format", K::Text, IO_REPLACE, false, true, true},
    {0x00080018, "datalist", "instanceUid", K::Text, IO_REPLACE, false, true, true},

};

// Translates the record names of kEncoding into object types. An image has two, the general type
// and the MR one, because its members may be described under either; fieldOf tries them in this
// order.
const std::map<std::string, std::vector<int32_t>> kRecordKinds = {
    {"patient", {OB_TYPE_PATIENT}}, {"study", {OB_TYPE_STUDY}}, {"series", {OB_TYPE_SERIES}},
    {"image", {OB_TYPE_IMAGE, OB_TYPE_IMAGE_MR}}, {"modalityLut", {OB_TYPE_MODALITY_LUT}},
    {"voiLut", {OB_TYPE_VOI_LUT}}, {"importInfo", {OB_TYPE_IMPORT_INFO}}, {"text", {OB_TYPE_TEXT}},
    {"interpretation", {OB_TYPE_INTERPRETATION}}, {"results", {OB_TYPE_RESULTS}}, {"datalist", {OB_TYPE_DATALIST}},
};

// Finds a member's description, which gives its id for matching table rows and its size for
// cutting text. Returns null when no kind of the record has such a member, and both callers report
// that as a test failure.
const OBfieldInfo* fieldOf(const std::string& record, const char* member) {
  for (int32_t kind : kRecordKinds.at(record)) {
    const OBkindInfo* k = OBkindOfType(kind);
    // The test of k also skips an object type that has no description.
    for (size_t i = 0; k && i < k->fieldCount; ++i)
      if (std::strcmp(k->fields[i].member, member) == 0) return &k->fields[i];
  }
  return nullptr;
}

// Translates the encoder's own kinds into those of kEncoding. Anything but the five cases becomes
// FloatArray, and no row with inTable set has that kind, so such a table row fails the comparison
// of kinds.
K kindOf(IOput p) {
  switch (p) {
    case IOput::Text: return K::Text;
    case IOput::Date: return K::Date;
    case IOput::Time: return K::Time;
    case IOput::Int: return K::Int;
    case IOput::Float: return K::Float;
  }
  return K::FloatArray;
}

// The record a table reads, by the table's name.
std::string recordOfTable(const std::string& table) {
  if (table == "patient") return "patient";
  // Matches the beginning of the name, so the rows of one record can be spread over several
  // tables, as long as each name starts with "study" or, below, with "series".
  if (table.rfind("study", 0) == 0) return "study";
  if (table.rfind("series", 0) == 0) return "series";
  if (table == "rescale") return "modalityLut";
  if (table == "interpretation" || table == "datalist") return table;
  // Every other name is taken for an image table. A table for some new record would therefore be
  // searched among the image rows and fail as a row the encoding does not have, until its name is
  // added above.
  return "image";
}

// Splits a DICOM multi-value at its backslashes and trims each part. Empty text gives no parts at
// all, but an empty part between or after separators is kept, so that later values hold their
// positions: "1\\3" with two backslashes gives "1", "" and "3".
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\\', start);
    parts.push_back(dectest::trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

// Writes a tag the way the dump's values are keyed, in lower-case hex with a comma: 0x0020000D
// becomes "0020,000d". That takes nine characters and the terminator, so the buffer of 16 is
// enough.
std::string key(uint32_t tag) {
  char b[16];
  std::snprintf(b, sizeof b, "%04x,%04x", tag >> 16, tag & 0xFFFF);
  return b;
}

// Decodes the file, encodes its image into a new dataset and checks every case of the image family
// against dcmdump's values of the file; the number of values compared.
int checkFile(const std::string& file) {
  dectest::Decoded d(file);
  EXPECT_EQ(d.result, 0);
  _imageOB* im = d.image();
  // Without an image nothing can be compared. The 0 returned fails the minimum count that each
  // caller expects.
  if (!im) return 0;
  DCcontext* ctx = nullptr;
  DCnewContext(&ctx);
  EXPECT_EQ(IOwriteObjectToDataset(im, ctx, nullptr), 0);
  auto values = dectest::dumpAll(file, true);
  // The file is decoded as an image, so only the records that belong to one are checked. Rows for
  // text, interpretation, results and datalist are covered by the table test alone.
  const std::set<std::string> family = {"patient", "study", "series", "image", "modalityLut", "voiLut", "importInfo"};
  std::map<uint32_t, int> index;  // the value a row writes: appends follow the row that replaced
  int compared = 0;
  for (const Case& c : kEncoding) {
    if (!family.count(c.record)) continue;
    // A replacing row starts at value 0 and each appending row takes the next. For (0028,0030),
    // pixelSpacingY is value 0 and pixelSpacingX value 1; for (0020,0037), rowX is 0 and columnZ
    // is 5. A tag listed again with IO_REPLACE goes back to 0.
    int at = c.mode == IO_APPEND ? ++index[c.tag] : (index[c.tag] = 0);
    SCOPED_TRACE(std::string(c.record) + "." + c.member + " to " + key(c.tag) + " value " + std::to_string(at));
    auto it = values.find(key(c.tag));
    std::vector<std::string> parts = it != values.end() ? split(it->second) : std::vector<std::string>{};
    // True only if the file has a value at this very position and it is not empty; an attribute
    // with fewer values than there are rows is compared only as far as it goes.
    const bool source = parts.size() > static_cast<size_t>(at) && !parts[static_cast<size_t>(at)].empty();
    DCelement* e = DCfindElement(ctx, nullptr, c.tag, 0);
    // An attribute can be present and still lack this value, so the number of values is checked as
    // well as the element.
    const bool written = e && DCvalueCount(e) > at;
    if (!source) continue;  // nothing read, nothing to compare (an empty type-2 value may be written)
    if (!written) {
      // Conditional writes leave out zeros (no spacing, no rescale, equal aspect ratio ...).
      if (c.always) ADD_FAILURE() << "the attribute is not written";
      continue;
    }
    const std::string& want = parts[static_cast<size_t>(at)];
    // Counts only values found both in the file and in the new dataset, so the total tells the
    // callers how much was really tested.
    ++compared;
    switch (c.kind) {
      case K::Text: {
        const OBfieldInfo* f = fieldOf(c.record, c.member);
        if (!f) {
          ADD_FAILURE() << "no such field";
          break;
        }
        const char* got = DCelementTextAt(e, at);
        // The record keeps text in a field of fixed size with one byte for the terminator, so a
        // longer value comes back cut. A field of size 17 would give back the first 16 characters.
        EXPECT_EQ(std::string(got ? got : ""), want.substr(0, static_cast<size_t>(f->size - 1)));
        break;
      }
      case K::Date: {
        const char* got = DCelementTextAt(e, at);
        EXPECT_EQ(std::string(got ? got : ""), want);
        break;
      }
      case K::Time: {
        // The records keep hours, minutes and seconds.
        std::string digits;
        // Drops the fraction and the colons, then pads with zeros what the file left out:
        // "07:05:09.25" becomes "070509", and "0705" becomes "070500".
        for (char ch : want) {
          if (ch == '.') break;
          if (ch != ':') digits += ch;
        }
        while (digits.size() < 6) digits += '0';
        const char* got = DCelementTextAt(e, at);
        EXPECT_EQ(std::string(got ? got : ""), digits.substr(0, 6));
        break;
      }
      case K::Int:
        // The unlikely default makes a value that cannot be read show up as a mismatch; a default
        // of 0 could pass for a real zero.
        EXPECT_EQ(DCelementIntAt(e, at, -12345), std::stoi(want));
        break;
      case K::Float:
      case K::FloatArray: {
        // Values the records hold as floats: every value of a list, the float's digits.
        double w = std::strtod(want.c_str(), nullptr);
        // Both sides are narrowed to float before they are compared. The record holds single
        // precision, so the decimal text of the file and the text written from the record can
        // differ as doubles and still be the same float.
        EXPECT_EQ(static_cast<float>(DCelementDoubleAt(e, at, -12345)), static_cast<float>(w));
        if (c.kind == K::FloatArray) {
          // Value 0 was compared just above, so this goes on from 1 over the positions that both
          // lists have. A FloatArray has one row in kEncoding for the whole list, where pixel
          // spacing has a row for each value.
          for (size_t i = 1; i < parts.size() && static_cast<int>(i) < DCvalueCount(e); ++i)
            EXPECT_EQ(static_cast<float>(DCelementDoubleAt(e, static_cast<int>(i), -12345)),
                      static_cast<float>(std::strtod(parts[i].c_str(), nullptr)));
        }
        break;
      }
    }
  }
  DCdeleteContext(&ctx);
  return compared;
}

}  // namespace

// Checks both directions. Each table row must find its own entry in kEncoding, with the same
// record, tag, field and mode, and afterwards each entry marked inTable must have been found by
// some row. An added row, a lost row or a changed field therefore fails here without any file
// being read.
TEST(ObjectEncoderTables, TheTablesHoldTheEncodingRowForRow) {
  size_t n = 0;
  const IOattributeTable* tables = IOattributeTables(&n);
  ASSERT_GT(n, 10u);
  // Holds addresses and not contents, because two entries of kEncoding can be equal in every
  // column, as those for samplesPerPixel are, and still have to be counted separately.
  std::set<const Case*> found;
  for (size_t t = 0; t < n; ++t) {
    const std::string record = recordOfTable(tables[t].name);
    // Becomes false as soon as one row of the table matches an entry that is written only under a
    // condition.
    bool always = true;
    for (size_t i = 0; i < tables[t].count; ++i) {
      const IOattribute& row = tables[t].rows[i];
      SCOPED_TRACE(std::string(tables[t].name) + " row " + std::to_string(i) + " " + key(row.tag));
      const Case* match = nullptr;
      for (const Case& c : kEncoding) {
        // Entries written by separate code are passed over, so a table row that has only such an
        // entry to match is reported as unknown.
        if (c.record != record || c.tag != row.tag || !c.inTable) continue;
        const OBfieldInfo* f = fieldOf(c.record, c.member);
        ASSERT_NE(f, nullptr) << c.record << "." << c.member;
        // Taking only entries not yet found lets the second of two equal table rows match the
        // second entry; a third equal row would find none and fail.
        if (f->id == row.field && c.mode == row.mode && !found.count(&c)) {
          match = &c;
          break;
        }
      }
      ASSERT_NE(match, nullptr) << "a row the encoding does not have";
      found.insert(match);
      // Kind and character sets are compared after the match instead of being part of it, so a
      // wrong one is reported as just that and not as an unknown row.
      EXPECT_EQ(match->kind, kindOf(row.kind));
      EXPECT_EQ(match->charsets, (row.flags & IO_CHARSETS) != 0);
      always = always && match->always;
    }
    // The flag belongs to the whole table, so rows that are always written and conditional rows
    // cannot share one: a mixed table would have to say false, although some of its entries are
    // marked always.
    EXPECT_EQ(always, tables[t].always) << tables[t].name;
  }
  for (const Case& c : kEncoding) {
    if (c.inTable) {
      EXPECT_TRUE(found.count(&c)) << c.record << "." << c.member << " is in no table";
    }
  }
}

TEST(ObjectEncoderTables, TheEncodingGivesBackWhatDcmdumpReadsInPydicomFiles) {
  std::vector<std::string> files;
  for (const char* n : {"CT_small.dcm", "MR_small.dcm", "MR_small_bigendian.dcm", "SC_rgb_small_odd.dcm"}) {
    auto p = qnzvtest::pydicomFile(n);
    // pydicomFile gives an empty path for a file it cannot find, so the count below tells whether
    // all four are there.
    if (!p.empty()) files.push_back(p.string());
  }
  QNZV_REQUIRE(files.size() == 4, "pydicom's test files are not installed");
  fs::path dd = qnzvtest::pydicomDataDir() / "test_files/dicomdirtests/77654033";
  // With an error_code, a missing directory gives an iterator equal to the end instead of an
  // exception. The loop then adds nothing and the four files above are still checked.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dd, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file() && it->path().filename() != "README.txt") files.push_back(it->path().string());
  for (const auto& file : files) {
    SCOPED_TRACE(file);
    // checkFile passes over every attribute the file lacks, so without a minimum a file that
    // decoded to almost nothing would pass.
    EXPECT_GT(checkFile(file), 20);
  }
}

TEST(ObjectEncoderTables, TheEncodingGivesBackWhatDcmdumpReadsInTheCorpus) {
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  for (const char* name : {"wg04/CT1_UNC", "wg04/MR1_UNC", "wg04/NM1_UNC", "grey/CT_small_signed.dcm",
                           "grey/vlut_04_voi_lut_seq.dcm", "multiframe/emri_small_10f.dcm"}) {
    SCOPED_TRACE(name);
    // Once the corpus is installed, a file missing from it is a failure and not a reason to skip.
    ASSERT_TRUE(fs::exists(root / name));
    EXPECT_GT(checkFile((root / name).string()), 20);
  }
}

TEST(ObjectEncoderTables, TheEncodingOverAFixtureOfDistinctValues) {
  // Each attribute the decoder reads has values no other one has; decoded and encoded again, the
  // encoder must give each back at its own tag and place.
  std::vector<std::string> tags;
  // A tag with several rows, such as the six of (0020,0037), is handed to the fixture once; its
  // values are still compared row by row in checkFile.
  std::set<uint32_t> seen;
  for (const Case& c : kEncoding) {
    // These groups occur only in the rows for text, results, interpretation and datalist, which
    // checkFile leaves out for an image.
    if (c.tag >> 16 == 0x4009 || c.tag >> 16 == 0x4008 || c.tag >> 16 == 0x0019) continue;
    if (!seen.insert(c.tag).second) continue;
    char hex[12];
    // Eight upper-case hex digits without a comma, as in "0020000D", unlike the form that key()
    // makes for looking up dump values.
    std::snprintf(hex, sizeof hex, "%08X", c.tag);
    tags.push_back(hex);
  }
  // Run for both modalities because MR images have an object type of their own in kRecordKinds, so
  // the same attributes are checked through both kinds of image.
  for (const char* modality : {"MR", "CT"}) {
    SCOPED_TRACE(modality);
    qnzvtest::TempDir tmp;
    std::string out = (tmp / "distinct.dcm").string();
    ASSERT_TRUE(dectest::makeFixture(std::string("distinct-") + modality, out, tags));
    // The minimum is higher than for the real files because the fixture is asked to carry every
    // listed tag of the image family, so far fewer rows are passed over.
    EXPECT_GT(checkFile(out), 50);
  }
}
