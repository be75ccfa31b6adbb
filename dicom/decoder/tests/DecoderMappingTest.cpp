// The attribute mapping on small fixtures: defaults, VOI and modality LUTs, localizers, overlays,
// palettes, the NM and PT codes, and the report and interpretation family.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "BAstream.h"
#include "DCODdecoder.h"
#include "DecoderTestSupport.h"
#include "OB.h"
#include "QnzvTest.h"

using dectest::Decoded;

namespace {

// The output is named after the kind, so different kinds can share a folder, while the same kind
// made twice would land on one path. EXPECT is used because ASSERT can't return from a function
// with a result; after a failure the path is still returned and the caller's decode shows the
// error.
std::string fixture(qnzvtest::TempDir& tmp, const std::string& kind, const std::vector<std::string>& args = {}) {
  std::string out = (tmp / (kind + ".dcm")).string();
  EXPECT_TRUE(dectest::makeFixture(kind, out, args)) << kind;
  return out;
}

// CT_small copied into the folder and changed by dcmodify.
std::string modified(qnzvtest::TempDir& tmp, const std::string& name, const std::string& edits) {
  // Callers check beforehand that CT_small is there. copy_file throws when the target exists, so
  // each name can be used once per folder.
  auto ct = qnzvtest::pydicomFile("CT_small.dcm");
  std::string out = (tmp / name).string();
  std::filesystem::copy_file(ct, out);
  int status = 0;
  // The edits go to the shell as they are and bring their own quotes. The option -nb stops
  // dcmodify from leaving a backup beside the file, and joining the error output to the log lets a
  // failed run explain itself.
  std::string log = qnzvtest::runCommand("dcmodify -nb " + edits + " '" + out + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << log;
  return out;
}

}  // namespace

TEST(DecoderMapping, DefaultsLutsAndLocalizers) {
  qnzvtest::TempDir tmp;
  Decoded d(fixture(tmp, "attributes"));
  ASSERT_EQ(d.result, 0);
  _imageOB* im = d.image();
  // Bits Stored defaults to Bits Allocated, High Bit to Bits Stored - 1.
  EXPECT_EQ(im->bitsAllocated, 16);
  EXPECT_EQ(im->bitsStored, 16);
  EXPECT_EQ(im->highBit, 15);
  // Samples per Pixel 0 with YBR_FULL_422 becomes 3.
  EXPECT_EQ(im->samplesPerPixel, 3);
  // Three centres, two widths: the third width is 0.
  ASSERT_NE(im->voiLut, nullptr);
  ASSERT_EQ(im->voiLut->windowCount, 3);
  EXPECT_FLOAT_EQ(im->voiLut->centres[2], 60);
  EXPECT_FLOAT_EQ(im->voiLut->widths[1], 500);
  EXPECT_FLOAT_EQ(im->voiLut->widths[2], 0);
  // An intercept without a slope: the slope is 1.
  ASSERT_NE(im->modalityLut, nullptr);
  EXPECT_FLOAT_EQ(im->modalityLut->intercept, -1024);
  EXPECT_FLOAT_EQ(im->modalityLut->slope, 1);
  EXPECT_STREQ(im->orientationRow, "A");
  EXPECT_STREQ(im->orientationColumn, "F");
  // MR acquisition matrix, four values.
  ASSERT_NE(im->mr, nullptr);
  EXPECT_EQ(im->mr->acquisitionMatrix[1], 256);
  // Acquisition Matrix lists frequency rows, frequency columns, phase rows and phase columns.
  // Values at places 1 and 2 therefore mean frequency along the columns and phase along the rows.
  EXPECT_EQ(im->mr->acquisitionMatrix[2], 192);
  _studyOB* st = im->series->study;
  EXPECT_STREQ(st->studyDate, "31-JAN-24");
  EXPECT_STREQ(st->studyTime, "10:15:30");
  EXPECT_FLOAT_EQ(st->weightKg, 72.5f);
  EXPECT_FLOAT_EQ(st->sizeM, 1.8f);
  EXPECT_STREQ(st->occupation, "Baker");
  EXPECT_STREQ(st->patient->familyName, "Doe");
  EXPECT_STREQ(st->patient->firstName, "Jane");
  ASSERT_NE(im->series->frameOfRef, nullptr);
  EXPECT_STREQ(im->series->frameOfRef->frameOfReferenceUid, "1.2.3.9");
  // Two items naming the same UID and frame give one localizer; an item without a UID none.
  ASSERT_EQ(DBlistCount(im->series->localizers), 2);
  _seriesLocalizerOB* l = im->series->localizers;
  EXPECT_STREQ(l->uid, "1.2.3.100");
  EXPECT_EQ(l->frameNumber, 0);
  // Records of one list are chained through header.next, which has to be cast back to the record's
  // own type.
  auto* l2 = reinterpret_cast<_seriesLocalizerOB*>(l->header.next);
  EXPECT_STREQ(l2->uid, "1.2.3.101");
  EXPECT_EQ(l2->frameNumber, 2);
  // The number follows the place in the finished list: the second localizer kept is number 2.
  EXPECT_EQ(l2->number, 2);
}

TEST(DecoderMapping, OverlayRecordsStopAtTheFirstGap) {
  qnzvtest::TempDir tmp;
  Decoded d(fixture(tmp, "overlays"));
  ASSERT_EQ(d.result, 0);
  _overlayOB* ov = d.image()->overlays;
  ASSERT_EQ(DBlistCount(ov), 2);
  // Numbers start at 1 for group 6000 and rise by one for each step of two in the group, so number
  // 2 is group 6002.
  EXPECT_EQ(ov->number, 1);
  EXPECT_EQ(ov->rows, 6);
  EXPECT_EQ(ov->columns, 8);
  EXPECT_STREQ(ov->vr, "OW");
  EXPECT_STREQ(ov->overlayType, "G");
  EXPECT_STREQ(ov->label, "label 6000");
  // Overlay Origin counts from 1: row 1 is the top row of the image, not the second.
  EXPECT_EQ(ov->originRow, 1);
  // Overlay data is one bit per pixel: 6 rows of 8 columns are 48 bits, thus 6 bytes.
  EXPECT_EQ(ov->dataLength, 6);
  auto* second = reinterpret_cast<_overlayOB*>(ov->header.next);
  EXPECT_EQ(second->number, 2);
  // The two overlays differ in VR, which shows that each record takes the VR of its own data
  // element.
  EXPECT_STREQ(second->vr, "OB");
  // Elements are stored in ascending tag order, so the data of the second group lies further on in
  // the file.
  EXPECT_GT(second->dataOffset, ov->dataOffset);
}

TEST(DecoderMapping, PaletteDescriptorsAndPlaces) {
  qnzvtest::TempDir tmp;
  Decoded zero(fixture(tmp, "palette-zero-entries"));
  ASSERT_EQ(zero.result, 0);
  _lutOB* lut = zero.image()->lut;
  ASSERT_NE(lut, nullptr);
  // A first descriptor value of 0 means 65536 entries, since that count does not fit into 16 bits.
  // At 16 bits an entry the table takes 65536 x 2 = 131072 bytes.
  EXPECT_EQ(lut->red.entries, 65536);
  EXPECT_EQ(lut->blue.byteCount, 131072);
  EXPECT_EQ(lut->red.bitsPerEntry, 16);
  EXPECT_GT(lut->green.dataOffset, lut->red.dataOffset);
  EXPECT_STREQ(lut->explanation, "");
  Decoded seg(fixture(tmp, "palette-segmented-ramp"));
  ASSERT_EQ(seg.result, 0);
  ASSERT_NE(seg.image()->lut, nullptr);
  // The explanation is what tells a reader of the record that the bytes are segments and have to
  // be expanded first.
  EXPECT_STREQ(seg.image()->lut->explanation, "SEGMENTED DATA");
  EXPECT_EQ(seg.image()->lut->red.entries, 256);
  // The byte count is that of the stored segments, not of the 256 entries they expand to. Twelve
  // bytes are six 16-bit words, enough for a discrete segment of 1 entry and a linear segment of
  // 255.
  EXPECT_EQ(seg.image()->lut->red.byteCount, 12);
}

TEST(DecoderMapping, NuclearMedicineCodes) {
  auto ct = qnzvtest::pydicomFile("CT_small.dcm");
  QNZV_REQUIRE_TESTDATA(ct);
  qnzvtest::TempDir tmp;
  // The option -m changes an element that CT_small already has, -i inserts a new one and makes the
  // sequence items on its path. The four backslashes of the source reach the shell as two, and
  // inside its double quotes become the single one that separates DICOM values.
  std::string nm = modified(tmp, "nm.dcm",
                            "-m \"(0008,0060)=NM\" -m \"(0008,0016)=1.2.840.10008.5.1.4.1.1.20\" "
                            "-m \"(0008,0008)=ORIGINAL\\\\PRIMARY\\\\RECON TOMO\" -i \"(0054,0021)=1\" "
                            "-i \"(0054,0022)[0].(0020,0032)=1.5\\\\2.5\\\\3.5\" "
                            "-i \"(0054,0022)[0].(0020,0037)=0\\\\1\\\\0\\\\0\\\\0\\\\-1\" "
                            "-i \"(0054,0016)[0].(0018,0031)=Tc99m\" -i \"(0054,0016)[0].(0018,1075)=21624.9\" "
                            "-i \"(0054,0016)[0].(0018,1074)=740\" -i \"(0054,0011)=2\" "
                            "-i \"(0054,0012)[0].(0054,0013)[0].(0054,0014)=126.5\" "
                            "-i \"(0054,0012)[0].(0054,0013)[0].(0054,0015)=154.5\"");
  Decoded d(nm);
  ASSERT_EQ(d.result, 0);
  _imageOB* im = d.image();
  ASSERT_NE(im->series->acqProtocol, nullptr);
  // The code follows from the third value of Image Type, here RECON TOMO.
  EXPECT_EQ(im->series->acqProtocol->typeCode, 1007);
  EXPECT_EQ(im->series->acqProtocol->energyWindowCount, 2);
  // The edits state two energy windows but give a single range item, from 126.5 to 154.5. Its
  // limits are expected in slot 1 of the lower and slot 0 of the upper array, as integers without
  // the fraction.
  EXPECT_EQ(im->series->acqProtocol->energyWindowLower[1], 126);
  EXPECT_EQ(im->series->acqProtocol->energyWindowUpper[0], 154);
  ASSERT_NE(im->nm, nullptr);
  EXPECT_EQ(im->nm->detectorCount, 1);
  // One detector of a RECON TOMO image: position and orientation of the detector item.
  EXPECT_FLOAT_EQ(im->positionX, 1.5f);
  EXPECT_FLOAT_EQ(im->positionZ, 3.5f);
  EXPECT_FLOAT_EQ(im->columnZ, -1.0f);
  EXPECT_STREQ(im->radiopharmaceutical, "Tc99m");
  // The fraction is cut and not rounded: 21624.9 becomes 21624.
  EXPECT_EQ(im->halfLife, 21624);
  EXPECT_FLOAT_EQ(im->totalDose, 740);

  // The copy needs a name of its own, as nm.dcm already exists in this folder.
  std::string two = modified(tmp, "nm2.dcm",
                             "-m \"(0008,0060)=NM\" -m \"(0008,0016)=1.2.840.10008.5.1.4.1.1.20\" "
                             "-m \"(0008,0008)=ORIGINAL\\\\PRIMARY\\\\RECON TOMO\" -i \"(0054,0021)=2\" "
                             "-i \"(0054,0022)[0].(0020,0032)=1.5\\\\2.5\\\\3.5\"");
  Decoded d2(two);
  ASSERT_EQ(d2.result, 0);
  EXPECT_NE(d2.image()->positionX, 1.5f);  // two detectors: the top-level position stays
}

TEST(DecoderMapping, PetCodesAndTable) {
  auto ct = qnzvtest::pydicomFile("CT_small.dcm");
  QNZV_REQUIRE_TESTDATA(ct);
  qnzvtest::TempDir tmp;
  // The class is PET Image Storage. Series Type carries two values, and together with Counts
  // Source they select the type code checked below.
  std::string pt = modified(tmp, "pt.dcm",
                            "-m \"(0008,0060)=PT\" -m \"(0008,0016)=1.2.840.10008.5.1.4.1.1.128\" "
                            "-i \"(0054,1000)=WHOLE BODY\\\\IMAGE\" -i \"(0054,1001)=BQML\" -i \"(0054,1002)=EMISSION\" "
                            "-i \"(0018,1063)=12.5\" -i \"(0018,1242)=3000.7\"");
  Decoded d(pt);
  ASSERT_EQ(d.result, 0);
  _imageOB* im = d.image();
  ASSERT_NE(im->series->acqProtocol, nullptr);
  EXPECT_EQ(im->series->acqProtocol->typeCode, 2008);
  EXPECT_STREQ(im->units, "BQML");
  EXPECT_FLOAT_EQ(im->frameTime, 12.5f);
  // The integer field cuts 3000.7 to 3000, whereas the frame time above is a float and keeps its
  // half.
  EXPECT_EQ(im->actualFrameDuration, 3000);
  // Each row is a direct call without a file. STATIC with IMAGE gives 2012 for TRANSMISSION but
  // 2002 for EMISSION, so the counts source has to be looked at along with the series type. An
  // unknown series type gives 0, and an empty second value still gives a code, as DYNAMIC shows
  // with 2003.
  const struct { const char *counts, *v1, *v2; int code; } rows[] = {
      {"TRANSMISSION", "STATIC", "IMAGE", 2012}, {"TRANSMISSION", "", "REPROJECTION", 2020},
      {"TRANSMISSION", "", "", 2011},            {"EMISSION", "STATIC", "IMAGE", 2002},
      {"", "STATIC", "REPROJECTION", 2015},      {"", "DYNAMIC", "", 2003},
      {"", "GATED", "IMAGE", 2006},              {"", "WHOLE BODY", "REPROJECTION", 2018},
      {"", "OTHER", "IMAGE", 0}};
  for (const auto& r : rows) EXPECT_EQ(DCODpetSeriesTypeCode(r.counts, r.v1, r.v2), r.code) << r.v1 << r.v2;
  EXPECT_EQ(DCODnmImageTypeCode("GATED TOMO"), 1005);
  // This text contains GATED TOMO and still has its own code, so a search for the shorter text
  // inside it would give the wrong answer.
  EXPECT_EQ(DCODnmImageTypeCode("RECON GATED TOMO"), 1008);
  EXPECT_EQ(DCODnmImageTypeCode("gated"), 0);
}

TEST(DecoderMapping, InterpretationFamilyAndReportBytes) {
  qnzvtest::TempDir tmp;
  std::string file = fixture(tmp, "report");
  Decoded d(file);
  ASSERT_EQ(d.result, 0);
  auto* text = static_cast<_textOB*>(d.top);
  // The cast from a void pointer checks nothing. The type in the header has to be confirmed before
  // the fields below mean anything.
  ASSERT_EQ(text->header.type, OB_TYPE_TEXT);
  EXPECT_STREQ(text->instanceUid, "1.2.3.51");
  EXPECT_STREQ(text->description, "Chest report");
  EXPECT_STREQ(text->formatName, "RTF");
  EXPECT_STREQ(text->typeId, "REPORT");
  EXPECT_STREQ(text->statusId, "RECORDED");
  EXPECT_STREQ(text->date, "05-APR-23");
  EXPECT_STREQ(text->time, "08:15:00");
  ASSERT_NE(text->interpretation, nullptr);
  ASSERT_NE(text->interpretation->results, nullptr);
  // The family runs upwards from the text to its interpretation and on to the results, and each
  // level keeps its own UID.
  EXPECT_STREQ(text->interpretation->results->instanceUid, "1.2.3.50");
  ASSERT_NE(text->privateData, nullptr);
  EXPECT_STREQ(text->privateData->keywords[1], "lung");
  EXPECT_EQ(text->privateData->parentType, OB_TYPE_TEXT);

  // The fixture writes the expected report bytes to a second file next to the DICOM file.
  std::string want = qnzvtest::readFile(file + ".payload");
  BAstream* in = BAstreamOpenFile(file.c_str(), "rb");
  std::string sinkPath = (tmp / "sink.bin").string();
  BAstream* sink = BAstreamOpenFile(sinkPath.c_str(), "wb+");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(DCODdecodeReport(in, sink), 0);
  // After the copy the input stands at its start again, so a caller can go on to decode the same
  // stream.
  EXPECT_EQ(BAstreamTell(in), 0);
  // The sink is released before its file is read back by path, because bytes still held in a
  // stream's buffer would not show there.
  BAstreamRelease(sink);
  BAstreamRelease(in);
  EXPECT_EQ(qnzvtest::readFile(sinkPath), want);

  // A stated length above the value's is refused.
  std::string shortFile = fixture(tmp, "report-short");
  in = BAstreamOpenFile(shortFile.c_str(), "rb");
  // The path of the first sink is used again; opening with "wb+" empties the file.
  sink = BAstreamOpenFile(sinkPath.c_str(), "wb+");
  EXPECT_EQ(DCODdecodeReport(in, sink), -1);
  BAstreamRelease(sink);
  BAstreamRelease(in);
}

TEST(DecoderMapping, LongReportIsCopiedWholeFromTheFile) {
  qnzvtest::TempDir tmp;
  std::string file = fixture(tmp, "report-large");
  std::string want = qnzvtest::readFile(file + ".payload");
  // Makes sure that the payload really exceeds 0xA00000 = 10485760 bytes, without which the test
  // would say nothing about long reports.
  ASSERT_GT(want.size(), 0xA00000u);
  std::string sinkPath = (tmp / "sink.bin").string();
  BAstream* in = BAstreamOpenFile(file.c_str(), "rb");
  BAstream* sink = BAstreamOpenFile(sinkPath.c_str(), "wb+");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(DCODdecodeReport(in, sink), 0);
  BAstreamRelease(sink);
  BAstreamRelease(in);
  // A plain comparison is used because EXPECT_EQ would print both texts, over ten million bytes
  // each, when they differ.
  EXPECT_TRUE(qnzvtest::readFile(sinkPath) == want);
}

TEST(DecoderMapping, DataListFamily) {
  qnzvtest::TempDir tmp;
  Decoded d(fixture(tmp, "datalist"));
  ASSERT_EQ(d.result, 0);
  auto* list = static_cast<_datalistOB*>(d.top);
  ASSERT_EQ(list->header.type, OB_TYPE_DATALIST);
  EXPECT_STREQ(list->listType, "MEASURES");
  EXPECT_STREQ(list->version, "2");
  EXPECT_STREQ(list->format, "TXT");
  EXPECT_STREQ(list->instanceUid, "1.2.3.77");
  EXPECT_STREQ(list->tags[0], "weight");
  EXPECT_EQ(std::strlen(list->tags[1]), 32u);  // cut to its slot
  // Tags and values run in parallel: the value at place 1 belongs to the tag at place 1, even
  // though that tag was cut.
  EXPECT_STREQ(list->tagValues[1], "180");
  ASSERT_NE(list->study, nullptr);
  ASSERT_NE(list->study->patient, nullptr);
  EXPECT_STREQ(list->study->patient->patientId, "P1");
  EXPECT_STREQ(list->study->studyInstanceUid, "1.2.3.4");
}

TEST(DecoderMapping, RecordsAndPrimitives) {
  DCODheader* h = nullptr;
  std::string longText(80, 'x');
  // The arguments after the pointer are pairs of a key and a value, closed by 0. The answer is -1,
  // yet a header exists and holds the pairs that were read, so it still has to be deleted.
  EXPECT_EQ(DCODnewHeader(&h, 2, longText.c_str(), 6, 7, 99, 0), -1);
  ASSERT_NE(h, nullptr);
  // The 80 characters are cut to the 64 that the text slot holds.
  EXPECT_EQ(std::strlen(h->texts[0]), 64u);
  EXPECT_EQ(h->integer, 7);
  EXPECT_EQ(DCODdeleteHeader(&h), 0);
  EXPECT_EQ(h, nullptr);
  DCODconfig* c = nullptr;
  EXPECT_EQ(DCODnewConfig(&c, 11, "dcodDefSOP.dic", 27, 1, 29, 2, 0), 0);
  EXPECT_EQ(c->privateDictionary, 2);
  EXPECT_EQ(c->streamFlag, 0);
  EXPECT_EQ(DCODdecodeFileWithDCdata(c, nullptr), -1);  // neither stream nor path
  EXPECT_EQ(DCODdeleteConfig(&c), 0);
  // Null records and datasets, and a record kind without a setter.
  EXPECT_EQ(DCODcopyString(nullptr, 0x00100010, nullptr, 0xA000), -1);
  EXPECT_EQ(DCODsetField(nullptr, 0xA000, "x"), -1);
  _lutOB* lut = DBcreateLut();
  // The answers differ by cause: -1 above for a null record, 10 for a record kind that has no
  // setter, and 6 below for a field number the patient record does not know.
  EXPECT_EQ(DCODsetField(lut, 0xA000, "x"), 10);
  OBobjectFree(lut);
  _patientOB* p = DBcreatePatient();
  EXPECT_EQ(DCODsetField(p, 0xA000, "P7"), 0);
  EXPECT_EQ(DCODsetIntField(p, 0x7777, 1), 6);
  OBobjectFree(p);
  char out[20];
  // The older dotted form of a date is accepted besides the eight plain digits. Seven digits and a
  // month of 13 are refused below.
  EXPECT_EQ(DCODdateToRecord("2024.01.31", out), 0);
  EXPECT_STREQ(out, "31-JAN-24");
  EXPECT_EQ(DCODdateToRecord("2024131", out), -1);
  EXPECT_EQ(DCODdateToRecord("20241331", out), -1);
}

TEST(DecoderMapping, CallerImageKeepsItsSeries) {
  auto ct = qnzvtest::pydicomFile("CT_small.dcm");
  QNZV_REQUIRE_TESTDATA(ct);
  _patientOB* patient = DBcreatePatient();
  _studyOB* study = DBcreateStudy();
  _seriesOB* series = DBcreateSeries();
  _imageOB* image = DBcreateImage();
  // The records are linked from the patient down to the image before decoding, so that the decoder
  // meets an image that already has a series.
  ASSERT_EQ(OBcreateLink(2, patient, study), 0);
  ASSERT_EQ(OBcreateLink(3, study, series), 0);
  ASSERT_EQ(OBcreateLink(5, series, image), 0);
  DCODconfig* c = nullptr;
  ASSERT_EQ(DCODnewConfig(&c, 14, ct.c_str(), 0), 0);
  void* top = image;
  EXPECT_EQ(DCODdecodeFile(c, nullptr, &top), 0);
  // The pointer is both input and output: given an image, the decoder fills that record instead of
  // making another.
  EXPECT_EQ(top, image);
  EXPECT_EQ(image->series, series);
  // A count of 1 shows that no second series was added beside the caller's.
  EXPECT_EQ(DBlistCount(study->series), 1);
  EXPECT_NE(image->importInfo, nullptr);
  EXPECT_EQ(image->rows, 128);
  // A data-list record given for an image file is refused and kept.
  _datalistOB* list = DBcreateDatalist();
  void* wrong = list;
  EXPECT_EQ(DCODdecodeFile(c, nullptr, &wrong), -1);
  // The pointer comes back unchanged after the refusal, so the list is still the caller's to free.
  EXPECT_EQ(wrong, list);
  OBobjectFree(list);
  DCODdeleteConfig(&c);
  OBobjectFree(patient);
}
