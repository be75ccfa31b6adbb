// The decoder's attribute mapping over real files and a fixture of distinct values.
//
// kMapping below is the mapping the decoder has always made, written out independently of its
// tables: attribute, record, field (by member name), how the value is read, which value, default.
// Each of its cases must hold what dcmdump reads from the same file (the default when the attribute
// is absent), and the decoder's tables must hold exactly these rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "DCODdecoder.h"
#include "DecoderTestSupport.h"
#include "OB.h"
#include "OBfields.h"
#include "QnzvTest.h"

namespace fs = std::filesystem;
using dectest::Decoded;

namespace {

using C = DCODcopy;
// Infinity works as a marker because no real default equals it and it compares equal to itself,
// which a NaN would not.
constexpr double kKeep = std::numeric_limits<double>::infinity();       // absent: the field keeps its value
// Stands for Bits Stored and High Bit. Their value for an absent attribute depends on another
// field, so a fixed default can't be compared.
constexpr double kDerived = -std::numeric_limits<double>::infinity();  // absent: computed from another field

// One row of the expected mapping. An attribute that fills several fields has one row for each of
// them.
struct Case {
  uint32_t tag;
  const char* record;  // image, importInfo, series, study, patient, text, interpretation, results
  const char* member;
  DCODcopy kind;
  // Place of the value, counted from 0, among the values that backslashes separate. For Pixel
  // Spacing, 0 goes to pixelSpacingY and 1 to pixelSpacingX.
  int at;
  // Expected number when the attribute is absent or empty. Text, date and time fields are expected
  // to be empty then, and a count to be 0; for them this value is just compared with the decoder's
  // table row.
  double def;
  // Must agree with the DCOD_DEEP flag of the decoder's row. The checks on decoded files don't
  // look at it.
  bool deep;
  const char* when;  // "" every image, "MR" or "CT" by modality, "item" the radiopharmaceutical item,
                     // "report" the interpretation family
};

// The order of the rows is free, but a row has to be unique in tag, field, place and table
// together. A tag may come back with another place (0028,0030), another field (0020,000D) or
// another modality (0018,1100, for MR and for CT). A new row in the decoder's tables needs its
// counterpart here, and the reverse, or the row-for-row test fails.
const Case kMapping[] = {
    {0x00080022, "image", "acquisitionDate", C::Date, 0, 0, false, ""},
    {0x00080023, "image", "contentDate", C::Date, 0, 0, false, ""},
    {0x00080032, "image", "acquisitionTime", C::Time, 0, 0, false, ""},
    {0x00080033, "image", "contentTime", C::Time, 0, 0, false, ""},
    {0x00200012, "image", "acquisitionNumber", C::Text, 0, 0, false, ""},
    {0x00200013, "image", "imageNumber", C::Int, 0, 1, false, ""},
    {0x00201002, "image", "imagesInAcquisition", C::Text, 0, 0, false, ""},
    {0x00280004, "image", "photometric", C::Text, 0, 0, false, ""},
    {0x00280006, "image", "planarConfiguration", C::Int, 0, 0, false, ""},
    {0x00280010, "image", "rows", C::Int, 0, 0, false, ""},
    {0x00280011, "image", "columns", C::Int, 0, 0, false, ""},
    {0x00280002, "image", "samplesPerPixel", C::Int, 0, 1, false, ""},
    {0x00280030, "image", "pixelSpacingY", C::Double, 0, 0, false, ""},
    {0x00280030, "image", "pixelSpacingX", C::Double, 1, 0, false, ""},
    {0x00280034, "image", "aspectRatioV", C::Int, 0, 1, false, ""},
    {0x00280034, "image", "aspectRatioH", C::Int, 1, 1, false, ""},
    {0x00200037, "image", "rowX", C::Double, 0, 0, false, ""},
    {0x00200037, "image", "rowY", C::Double, 1, 0, false, ""},
    {0x00200037, "image", "rowZ", C::Double, 2, 0, false, ""},
    {0x00200037, "image", "columnX", C::Double, 3, 0, false, ""},
    {0x00200037, "image", "columnY", C::Double, 4, 0, false, ""},
    {0x00200037, "image", "columnZ", C::Double, 5, 0, false, ""},
    {0x00200032, "image", "positionX", C::Double, 0, 0, false, ""},
    {0x00200032, "image", "positionY", C::Double, 1, 0, false, ""},
    {0x00200032, "image", "positionZ", C::Double, 2, 0, false, ""},
    {0x00201041, "image", "sliceLocation", C::Double, 0, 0, false, ""},
    {0x00180050, "image", "sliceThickness", C::Double, 0, 0, false, ""},
    {0x00280008, "image", "numberOfFrames", C::Int, 0, 1, false, ""},
    {0x00280100, "image", "bitsAllocated", C::Int, 0, 16, false, ""},
    {0x00280101, "image", "bitsStored", C::Int, 0, kDerived, false, ""},
    {0x00280102, "image", "highBit", C::Int, 0, kDerived, false, ""},
    {0x00280103, "image", "pixelRepresentation", C::Int, 0, 0, false, ""},
    {0x00280106, "image", "smallestPixelValue", C::Int, 0, 0, false, ""},
    {0x00280107, "image", "largestPixelValue", C::Int, 0, 0, false, ""},
    {0x00080018, "image", "instanceUid", C::Text, 0, 0, false, ""},
    {0x00180010, "image", "contrastAgent", C::Text, 0, 0, false, ""},
    {0x00204000, "image", "comments", C::Text, 0, 0, false, ""},
    {0x00080016, "importInfo", "sopClassUid", C::Text, 0, 0, false, ""},
    {0x00020010, "importInfo", "transferSyntaxUid", C::Text, 0, 0, true, ""},
    {0x00080021, "series", "seriesDate", C::Date, 0, 0, false, ""},
    {0x00080031, "series", "seriesTime", C::Time, 0, 0, false, ""},
    {0x00080060, "series", "modality", C::Text, 0, 0, false, ""},
    {0x0008103E, "series", "description", C::Text, 0, 0, false, ""},
    {0x00181030, "series", "protocolName", C::Text, 0, 0, false, ""},
    {0x00185100, "series", "patientPosition", C::Text, 0, 0, false, ""},
    {0x0020000E, "series", "seriesInstanceUid", C::Text, 0, 0, false, ""},
    {0x00200011, "series", "seriesNumber", C::Int, 0, 1, false, ""},
    {0x00200060, "series", "laterality", C::Text, 0, 0, false, ""},
    {0x00180015, "series", "bodyPart", C::Text, 0, 0, false, ""},
    {0x00081070, "series", "operatorCount", C::Count, 0, 0, false, ""},
    {0x00081070, "series", "operatorName", C::Text, 0, 0, false, ""},
    {0x00180020, "series", "scanningSequence", C::Text, 0, 0, false, ""},
    {0x00200052, "series", "frameOfReferenceUid", C::Text, 0, 0, true, ""},
    {0x00080070, "series", "manufacturer", C::Text, 0, 0, false, ""},
    {0x00080080, "series", "institutionName", C::Text, 0, 0, false, ""},
    {0x00080081, "series", "institutionAddress", C::Text, 0, 0, false, ""},
    {0x00081010, "series", "stationName", C::Text, 0, 0, false, ""},
    {0x00081090, "series", "modelName", C::Text, 0, 0, false, ""},
    {0x00181000, "series", "deviceSerialNumber", C::Text, 0, 0, false, ""},
    {0x00181020, "series", "softwareVersions", C::Text, 0, 0, false, ""},
    {0x00181050, "series", "spatialResolution", C::Double, 0, 0, false, ""},
    {0x00080020, "study", "studyDate", C::Date, 0, 0, false, ""},
    {0x00080030, "study", "studyTime", C::Time, 0, 0, false, ""},
    {0x00080050, "study", "accessionNumber", C::Text, 0, 0, false, ""},
    {0x00080090, "study", "referringPhysician", C::Text, 0, 0, false, ""},
    {0x00081030, "study", "procedureDesc", C::Text, 0, 0, false, ""},
    {0x00081060, "study", "readingPhysician", C::Text, 0, 0, false, ""},
    {0x00102180, "study", "occupation", C::Text, 0, 0, false, ""},
    {0x00200010, "study", "studyId", C::Text, 0, 0, false, ""},
    {0x00081040, "study", "departmentName", C::Text, 0, 0, false, ""},
    {0x00081050, "study", "performingPhysician", C::Text, 0, 0, false, ""},
    {0x00321032, "study", "requestingPhysician", C::Text, 0, 0, false, ""},
    {0x00321033, "study", "requestingService", C::Text, 0, 0, false, ""},
    {0x00101020, "study", "sizeM", C::Double, 0, kKeep, false, ""},
    {0x00101030, "study", "weightKg", C::Double, 0, kKeep, false, ""},
    {0x0020000D, "study", "studyInstanceUid", C::Text, 0, 0, false, ""},
    {0x0020000D, "study", "instanceUid", C::Text, 0, 0, false, ""},
    {0x00100020, "patient", "patientId", C::Text, 0, 0, false, ""},
    {0x00100030, "patient", "birthDate", C::Date, 0, 0, false, ""},
    {0x00100040, "patient", "sex", C::Text, 0, 0, false, ""},
    {0x00180080, "image", "repetitionTime", C::Double, 0, 0, false, "MR"},
    {0x00180081, "image", "echoTime", C::Double, 0, 0, false, "MR"},
    {0x00181314, "image", "flipAngle", C::Double, 0, 0, false, "MR"},
    {0x00180091, "image", "echoTrainLength", C::Int, 0, 0, false, "MR"},
    {0x00180089, "image", "phaseEncodingSteps", C::Int, 0, 0, false, "MR"},
    {0x00180088, "image", "spacingBetweenSlices", C::Double, 0, 0, false, "MR"},
    {0x00180087, "image", "fieldStrength", C::Double, 0, 0, false, "MR"},
    {0x00180023, "image", "acquisitionType", C::Text, 0, 0, false, "MR"},
    {0x00180024, "image", "sequenceName", C::Text, 0, 0, false, "MR"},
    {0x00180083, "image", "numberOfAverages", C::Double, 0, 0, false, "MR"},
    {0x00181100, "image", "reconstructionDiameter", C::Double, 0, 0, false, "MR"},
    {0x00181312, "image", "phaseEncodingDirection", C::Text, 0, 0, false, "MR"},
    {0x00180082, "image", "inversionTime", C::Double, 0, 0, false, "MR"},
    {0x00180021, "image", "sequenceVariant", C::Text, 0, 0, false, "MR"},
    {0x00180060, "image", "kvp", C::Double, 0, 0, false, "CT"},
    {0x00181151, "image", "tubeCurrent", C::Int, 0, 0, false, "CT"},
    {0x00181152, "image", "exposure", C::Int, 0, 0, false, "CT"},
    {0x00181120, "image", "gantryTilt", C::Double, 0, 0, false, "CT"},
    {0x00181100, "image", "reconstructionDiameter", C::Double, 0, 0, false, "CT"},
    {0x00180031, "image", "radiopharmaceutical", C::Text, 0, 0, false, "item"},
    {0x00181071, "image", "radiopharmaceuticalVolume", C::Double, 0, 0, false, "item"},
    {0x00181072, "image", "radiopharmaceuticalStartTime", C::Time, 0, 0, false, "item"},
    {0x00181073, "image", "radiopharmaceuticalStopTime", C::Time, 0, 0, false, "item"},
    {0x00181074, "image", "totalDose", C::Double, 0, 0, false, "item"},
    {0x40091040, "text", "instanceUid", C::Text, 0, 0, false, "report"},
    {0x40091010, "text", "description", C::Text, 0, 0, false, "report"},
    {0x40080212, "text", "statusId", C::Text, 0, 0, false, "report"},
    {0x40091030, "text", "formatName", C::Text, 0, 0, false, "report"},
    {0x00080018, "interpretation", "instanceUid", C::Text, 0, 0, false, "report"},
    {0x40080210, "interpretation", "typeId", C::Text, 0, 0, false, "report"},
    {0x40080212, "interpretation", "statusId", C::Text, 0, 0, false, "report"},
    {0x40080100, "interpretation", "recordedDate", C::Date, 0, 0, false, "report"},
    {0x40080101, "interpretation", "recordedTime", C::Time, 0, 0, false, "report"},
    {0x40080108, "interpretation", "transcriptionDate", C::Date, 0, 0, false, "report"},
    {0x40080109, "interpretation", "transcriptionTime", C::Time, 0, 0, false, "report"},
    {0x40091005, "results", "instanceUid", C::Text, 0, 0, false, "report"},
};

// One record name covers several kinds, because some fields live in sub-records: the series
// reaches its equipment and frame of reference, the image its modality parts. The kinds are
// searched in this order and the first one with the member wins.
const std::map<std::string, std::vector<int32_t>> kRecordKinds = {
    {"image", {OB_TYPE_IMAGE, OB_TYPE_IMAGE_CR, OB_TYPE_IMAGE_CT, OB_TYPE_IMAGE_MR, OB_TYPE_IMAGE_NM}},
    {"importInfo", {OB_TYPE_IMPORT_INFO}},
    {"series", {OB_TYPE_SERIES, OB_TYPE_EQUIPMENT, OB_TYPE_FRAME_OF_REF, OB_TYPE_ACQ_PROTOCOL}},
    {"study", {OB_TYPE_STUDY}},
    {"patient", {OB_TYPE_PATIENT}},
    {"text", {OB_TYPE_TEXT}},
    {"interpretation", {OB_TYPE_INTERPRETATION}},
    {"results", {OB_TYPE_RESULTS}},
};

// The catalogue row of a record's member, or null.
const OBfieldInfo* fieldOf(const std::string& record, const char* member) {
  // A record name that is not in the map makes at() throw, so a misspelled record in the mapping
  // ends the test with an error.
  for (int32_t kind : kRecordKinds.at(record)) {
    const OBkindInfo* k = OBkindOfType(kind);
    // A kind without a catalogue entry gives null here and is passed over, and the search goes on
    // with the next kind.
    for (size_t i = 0; k && i < k->fieldCount; ++i)
      if (std::strcmp(k->fields[i].member, member) == 0) return &k->fields[i];
  }
  return nullptr;
}

// Empty values between separators are kept, so the later ones hold their place: the text 1\\3
// gives "1", "" and "3". An empty text gives no parts at all, which makes a count of 0.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\\', start);
    // Each part is trimmed by itself, since padding blanks may stand around any value and not just
    // at the end of the text.
    parts.push_back(dectest::trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

// Gives the form in which the dump's values are filed, with lower-case hex digits: 0x0020000E
// becomes "0020,000e".
std::string key(uint32_t tag) {
  char b[16];
  std::snprintf(b, sizeof b, "%04x,%04x", tag >> 16, tag & 0xFFFF);
  return b;
}

// The records' time text of a TM value: "hh:mm:ss", a fraction dropped and missing digits zero.
std::string recordTime(const std::string& tm) {
  // Colons and blanks are skipped by keeping just digits. "101530.25" becomes "10:15:30", and
  // "1015" is filled up to "101500" and becomes "10:15:00". The filling also keeps the substr
  // calls below within the text.
  std::string digits;
  for (char c : tm) {
    if (c == '.') break;
    if (c >= '0' && c <= '9') digits += c;
  }
  while (digits.size() < 6) digits += '0';
  return digits.substr(0, 2) + ":" + digits.substr(2, 2) + ":" + digits.substr(4, 2);
}

// Checks every case that applies to the decoded image file; the number of cases checked.
int checkImageFile(const std::string& file) {
  // The file is read twice by separate means, by the decoder into records and by dcmdump into
  // text, and each row of the mapping compares the two. Callers test the returned count, so rows
  // that were skipped by mistake can't pass unnoticed.
  Decoded d(file);
  EXPECT_EQ(d.result, 0);
  _imageOB* im = d.image();
  // The whole chain is tested first because the record map below dereferences it. The result 0
  // then fails the caller's minimum too.
  if (!im || !im->series || !im->series->study || !im->series->study->patient || !im->importInfo) {
    ADD_FAILURE() << "no image family";
    return 0;
  }
  auto values = dectest::dumpAll(file, true);
  // The decoded modality selects the extra rows: MR and CT have some, while an image of another
  // modality gets just the common ones.
  const std::string modality = im->series->modality;
  // Text, interpretation and results are left out. Their rows all carry "report", which equals no
  // modality, so they are skipped before at() could throw on them.
  const std::map<std::string, void*> records = {
      {"image", im}, {"importInfo", im->importInfo}, {"series", im->series},
      {"study", im->series->study}, {"patient", im->series->study->patient}};
  int checked = 0;
  for (const Case& c : kMapping) {
    const std::string when = c.when;
    if (!when.empty() && when != modality) continue;  // items and reports are not read here
    SCOPED_TRACE(std::string(c.record) + "." + c.member + " from " + key(c.tag));
    const OBfieldInfo* field = fieldOf(c.record, c.member);
    if (!field) {
      ADD_FAILURE() << "no such field";
      continue;
    }
    void* rec = records.at(c.record);
    auto it = values.find(key(c.tag));
    const std::vector<std::string> parts = it != values.end() ? split(it->second) : std::vector<std::string>{};
    // An attribute that is present but empty, or has too few values, is treated like an absent
    // one, and the default is expected.
    const bool hasValue = parts.size() > static_cast<size_t>(c.at) && !parts[static_cast<size_t>(c.at)].empty();
    const std::string value = hasValue ? parts[static_cast<size_t>(c.at)] : "";
    // Counted before the comparison: the number tells how many rows were tried, not how many
    // agreed.
    ++checked;
    switch (c.kind) {
      case C::Text:
      case C::Date:
      case C::Time: {
        char got[2048] = "";
        int st = OBrecordGetText(rec, field->id, got, sizeof got);
        // A sub-record (the frame of reference) is made by the first value set in it.
        if (st == OB_ERR_MISSING && !hasValue) break;
        if (st != OB_OK) {
          ADD_FAILURE() << "the field does not read: " << st;
          break;
        }
        std::string want = value;
        if (hasValue && c.kind == C::Date) {
          char out[20];
          // A date that can't be converted is expected to leave the field empty, not to carry the
          // raw text.
          want = DCODdateToRecord(value.c_str(), out) == 0 ? out : "";
        } else if (hasValue && c.kind == C::Time) {
          want = recordTime(value);
        }
        // The field size includes the closing zero: a field of 65 bytes holds 64 characters. The
        // cut comes after the conversion, because the record stores the converted text.
        if (want.size() > static_cast<size_t>(field->size - 1)) want.resize(static_cast<size_t>(field->size - 1));
        EXPECT_EQ(std::string(got), want);
        break;
      }
      case C::Int:
      case C::Count: {
        // The start value is one that no case expects, so a getter that reports success without
        // writing shows up instead of passing as 0.
        int32_t got = -12345;
        if (OBrecordGet(rec, field->id, &got) != OB_OK) {
          ADD_FAILURE() << "the field does not read";
          break;
        }
        if (c.kind == C::Count) {
          // The count takes in every value of the attribute, empty ones between separators
          // included, and is 0 when the attribute is absent.
          EXPECT_EQ(got, static_cast<int32_t>(parts.size()));
        } else if (hasValue) {
          EXPECT_EQ(got, std::stoi(value));
        } else if (c.def != kDerived) {
          // Reached without a value and with a fixed default. The derived fields fall through
          // unchecked here; DefaultsLutsAndLocalizers covers them.
          EXPECT_EQ(got, static_cast<int32_t>(c.def));
        }
        break;
      }
      case C::Double: {
        // The record keeps these values as float, and the getter writes through the address, so
        // the variable has to be a float as well. The tolerance below allows for the lost digits:
        // 0.01 for a wanted value of 1000.
        float got = -12345;
        if (OBrecordGet(rec, field->id, &got) != OB_OK) {
          ADD_FAILURE() << "the field does not read";
          break;
        }
        // With the attribute absent, the field holds whatever it had before, so there is no
        // expected number to compare.
        if (!hasValue && c.def == kKeep) break;
        double want = hasValue ? std::strtod(value.c_str(), nullptr) : c.def;
        EXPECT_NEAR(got, want, 1e-5 * std::max(1.0, std::fabs(want)));
        break;
      }
    }
  }
  return checked;
}

}  // namespace

// Works in both directions. Each row of the decoder's tables has to find its case, and each case
// has to be found once, so neither side can gain, lose or repeat a row unnoticed.
TEST(DecoderTables, TheTablesHoldTheMappingRowForRow) {
  // The tables a case belongs to, by the record it fills and when it applies.
  auto tableOf = [](const Case& c, const std::string& table) {
    const std::string when = c.when, record = c.record;
    // The rows for one modality stand in a table named after it, although they fill the image
    // record. The condition is therefore tested before the record.
    if (when == "MR" || when == "CT") return table == when;
    if (when == "item") return table == "radiopharmaceutical";
    // The common rows of a record can be spread over two tables, and the mapping does not say
    // which of the two holds a row, so both are accepted.
    if (record == "image") return table == "image" || table == "imageRest";
    if (record == "series") return table == "series" || table == "equipment";
    if (record == "study") return table == "study" || table == "studyKey";
    if (record == "patient") return table == "patient" || table == "patientKey";
    if (record == "text") return table == "text" || table == "textKey";
    if (record == "interpretation") return table == "interpretation" || table == "interpretationKey";
    if (record == "results") return table == "resultsKey";
    // What is left is importInfo, whose table bears the name of the record.
    return table == record;
  };
  size_t n = 0;
  const DCODattributeTable* tables = DCODattributeTables(&n);
  ASSERT_GT(n, 10u);
  // Holds addresses of kMapping elements, so two cases with equal contents would still count as
  // two.
  std::set<const Case*> found;
  for (size_t t = 0; t < n; ++t) {
    if (std::string(tables[t].name) == "datalist") continue;  // copied by its own setter (DataListFamily)
    for (size_t i = 0; i < tables[t].count; ++i) {
      const DCODattribute& row = tables[t].rows[i];
      SCOPED_TRACE(std::string(tables[t].name) + " row " + std::to_string(i) + " " + key(row.tag));
      const Case* match = nullptr;
      for (const Case& c : kMapping) {
        const OBfieldInfo* f = fieldOf(c.record, c.member);
        // A member name that the catalogue does not know stops the test here, before its id is
        // read.
        ASSERT_NE(f, nullptr) << c.record << "." << c.member;
        // All four conditions are needed. The two rows of 0018,1100 have the same tag, place and
        // member name and are told apart by their table, MR or CT. The two rows of 0020,000D
        // differ just in the field.
        if (c.tag == row.tag && f->id == row.field && c.at == row.at && tableOf(c, tables[t].name)) match = &c;
      }
      // Has to be fatal, as the lines below read through the pointer.
      ASSERT_NE(match, nullptr) << "a row the mapping does not have";
      // The insertion reports false when the case was matched before, which means that the decoder
      // lists the same copy twice.
      EXPECT_TRUE(found.insert(match).second) << "two rows for one case";
      EXPECT_EQ(match->kind, row.kind);
      EXPECT_EQ(match->deep, (row.flags & DCOD_DEEP) != 0);
      EXPECT_EQ(match->def == kKeep, (row.flags & DCOD_KEEP) != 0);
      // The infinite marker exists just in this file. For a field that keeps its value the flag is
      // the whole agreement, and the default in the decoder's row plays no part.
      if (match->def != kKeep) {
        // An exact comparison is enough, since the fixed defaults are the whole numbers 0, 1 and
        // 16.
        EXPECT_EQ(match->def, row.def);
      }
    }
  }
  // Every case is a row, but Bits Stored and High Bit, whose defaults come from other fields.
  for (const Case& c : kMapping) {
    // A derived case is left out of the demand. Were the decoder to list one after all, the
    // default compared above would not match.
    if (c.def != kDerived) {
      EXPECT_TRUE(found.count(&c)) << c.record << "." << c.member << " is in no table";
    }
  }
}

TEST(DecoderTables, TheMappingHoldsWhatDcmdumpReadsInPydicomFiles) {
  std::vector<std::string> files;
  for (const char* n : {"CT_small.dcm", "MR_small.dcm", "MR_small_bigendian.dcm", "SC_rgb_small_odd.dcm"}) {
    auto p = qnzvtest::pydicomFile(n);
    if (!p.empty()) files.push_back(p.string());
  }
  // All four named files are required, so a partial installation does not pass with fewer.
  QNZV_REQUIRE(files.size() == 4, "pydicom's test files are not installed");
  fs::path dd = qnzvtest::pydicomDataDir() / "test_files/dicomdirtests";
  for (const char* sub : {"77654033", "98892001"}) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dd / sub, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file() && it->path().filename() != "README.txt") files.push_back(it->path().string());
  }
  // Proves that the two folders contributed files besides the four named ones.
  ASSERT_GT(files.size(), 10u);
  for (const auto& file : files) {
    SCOPED_TRACE(file);
    // The mapping has 80 rows that apply to every image: 37 for the image, 2 for the import
    // record, 22 for the series, 16 for the study and 3 for the patient. Taking one of them away
    // means lowering this number.
    EXPECT_GE(checkImageFile(file), 80);
  }
}

TEST(DecoderTables, TheMappingHoldsWhatDcmdumpReadsInTheCorpus) {
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  const char* names[] = {"wg04/CT1_UNC", "wg04/MR1_UNC", "wg04/NM1_UNC", "wg04/US1_RLE",
                         "grey/CT_small_signed.dcm", "grey/MR_siemens_overlay.dcm",
                         "grey/mlut_18_modality_lut_seq.dcm", "grey/vlut_04_voi_lut_seq.dcm",
                         "grey/CR_mono1_jpeg_baseline.dcm", "multiframe/emri_small_10f.dcm",
                         "multiframe/emri_small_10f_be.dcm", "multiframe/us_jpeg_34frames.dcm"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // Once the corpus is there, a file missing from it is a failure and ends the test.
    ASSERT_TRUE(fs::exists(root / name));
    // An image whose modality has no rows of its own reaches exactly the 80 common ones.
    EXPECT_GE(checkImageFile((root / name).string()), 80);
  }
}

TEST(DecoderTables, TheMappingOverAFixtureOfDistinctValues) {
  // Real files repeat values (square pixels, one date for every date): here each attribute of the
  // mapping has values no other one has, so reading the wrong attribute, value or field shows.
  for (const char* modality : {"MR", "CT"}) {
    SCOPED_TRACE(modality);
    std::vector<std::string> tags;
    // Attributes that fill several fields must be handed to the fixture once: the six orientation
    // rows give a single tag.
    std::set<uint32_t> seen;
    for (const Case& c : kMapping) {
      const std::string when = c.when;
      // The order of the two conditions matters. For CT, the MR row of 0018,1100 is skipped before
      // the tag is marked as seen, so the CT row further down still adds it. With the insertion
      // first, that tag would be missing from the CT fixture.
      if ((!when.empty() && when != modality) || !seen.insert(c.tag).second) continue;
      char hex[12];
      // The fixture takes the tag as eight digits without a comma, such as 00280030, unlike the
      // keys of the dump.
      std::snprintf(hex, sizeof hex, "%08X", c.tag);
      tags.push_back(hex);
    }
    qnzvtest::TempDir tmp;
    std::string out = (tmp / "distinct.dcm").string();
    ASSERT_TRUE(dectest::makeFixture(std::string("distinct-") + modality, out, tags));
    // CT reaches 85 exactly, the 80 common rows and 5 of its own. MR has 14 of its own and reaches
    // 94.
    EXPECT_GE(checkImageFile(out), 85);
  }
}
