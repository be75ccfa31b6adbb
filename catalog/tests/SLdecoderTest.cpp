// The DICOM file decoder and the report codec.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "BAstream.h"
#include "DCdataset.h"
#include "DCDrecord.h"
#include "DCtags.h"
#include "DCwrite.h"
#include "OB.h"
#include "SLdecoder.h"
#include "SLdicomDirRecords.h"
#include "SLerrors.h"
#include "SLrecords.h"
#include "SLtestUtil.h"

namespace fs = std::filesystem;

namespace {

std::string dumpValue(const fs::path& file, const char* tag) {
  std::string out = qnzvtest::runCommand("dcmdump -q +P " + std::string(tag) + " '" + file.string() + "' 2>/dev/null");
  size_t open = out.find('['), close = out.find(']');
  if (open != std::string::npos && close != std::string::npos) return out.substr(open + 1, close - open - 1);
  // Unsigned shorts print without brackets: "(0028,0010) US 512  # ...".
  std::istringstream in(out);
  std::string t, vr, value;
  in >> t >> vr >> value;
  return value;
}

int64_t bytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// A text record of its own study and patient, ready to be encoded.
_textOB* reportRecord() {
  auto* patient = DBallocPatient();
  auto* study = DBallocStudy();
  auto* text = DBallocText();
  OBcopyText(patient->patientId, sizeof patient->patientId, "R1");
  OBcopyText(patient->familyName, sizeof patient->familyName, "REPORT");
  OBcopyText(study->studyInstanceUid, sizeof study->studyInstanceUid, "1.2.826.0.1.55");
  OBcopyText(text->instanceUid, sizeof text->instanceUid, "1.2.826.0.1.55.9");
  OBcopyText(text->formatName, sizeof text->formatName, "RTF");
  OBcreateLink(2, patient, study);
  OBcreateLink(24, study, text);
  return text;
}

}  // namespace

TEST(ImageDecoder, PublicFilesMatchDcmdump) {
  sltest::app();
  std::vector<fs::path> files = {qnzvtest::pydicomFile("CT_small.dcm"), qnzvtest::pydicomFile("MR_small.dcm"),
                                 sltest::testdata("wg04/US1_RLE"), sltest::testdata("wg04/CT1_UNC"),
                                 sltest::testdata("wg04/MR1_UNC")};
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.string());
    ASSERT_TRUE(fs::exists(f));
    SLdecoderDCM decoder;
    _imageOB* record = nullptr;
    ASSERT_EQ(decoder.DecodeFile(f.c_str(), &record, nullptr), 0);
    auto* image = static_cast<_imageOB*>(record);
    ASSERT_NE(image->series, nullptr);
    ASSERT_NE(image->series->study, nullptr);
    ASSERT_NE(image->series->study->patient, nullptr);
    EXPECT_EQ(image->instanceUid, dumpValue(f, "0008,0018"));
    EXPECT_EQ(image->series->seriesInstanceUid, dumpValue(f, "0020,000e"));
    EXPECT_EQ(image->series->study->studyInstanceUid, dumpValue(f, "0020,000d"));
    EXPECT_EQ(std::to_string(image->rows), dumpValue(f, "0028,0010"));
    EXPECT_EQ(std::to_string(image->columns), dumpValue(f, "0028,0011"));
    char path[512];
    EXPECT_EQ(SLimageFilePath(SLheader(image), path, sizeof path), std::string());  // no connection: a plain record
    EXPECT_NE(decoder.GetHeader(), nullptr);
    EXPECT_EQ(DCgetText(reinterpret_cast<DCrecord*>(decoder.GetHeader()), DCtags::SOPInstanceUID),
              dumpValue(f, "0008,0018"));
    void* patient = SLbindDecodedImage(image);
    EXPECT_EQ(patient, image->series->study->patient);
    SLfreeDecodedFamily(SLheader(image));
  }
}

TEST(ImageDecoder, RefusesWhatIsNoImage) {
  sltest::app();
  qnzvtest::TempDir dir;
  qnzvtest::writeFile(dir / "text.txt", "not a DICOM file at all, just text that is long enough to be read\n");
  struct Case {
    const char* path;
    int code;
    const char* argument;
  };
  std::string text = (dir / "text.txt").string(), missing = (dir / "missing.dcm").string();
  const Case cases[] = {{text.c_str(), -56, text.c_str()},
                        {missing.c_str(), -6, missing.c_str()},
                        {nullptr, -6, "<NULL>"},
                        {"", -6, "<EMPTY>"}};
  for (const Case& c : cases) {
    SLdecoderDCM decoder;
    _imageOB* record = nullptr;
    EXPECT_EQ(decoder.DecodeFile(c.path, &record, nullptr), c.code);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(decoder.GetLastResult(), c.code);
    EXPECT_EQ(decoder.GetHeader(), nullptr);
    EXPECT_TRUE(decoder.GetMessage().contains(c.argument)) << decoder.GetMessage().toStdString();
  }
  // A DICOMDIR is no image either.
  SLdecoderDCM decoder;
  _imageOB* record = nullptr;
  EXPECT_EQ(decoder.DecodeFile((sltest::pydicomDicomdirTests() / "DICOMDIR").c_str(), &record, nullptr), -56);
}

TEST(ImageDecoder, HeadersOfASeriesReadFarLessThanTheFiles) {
  sltest::app();
  qnzvtest::TempDir dir;
  // 500 files of 512 x 512 pixels: 20 distinct images, each under 25 names (hard links).
  std::vector<fs::path> files;
  int64_t total = 0;
  for (int i = 0; i < 20; ++i) {
    sltest::ImageSpec desc;
    desc.sopUid = "1.2.826.0.1.1.1." + std::to_string(i + 1);
    desc.instance = i + 1;
    desc.rows = desc.columns = 512;
    fs::path f = dir / ("IM" + std::to_string(i));
    ASSERT_TRUE(sltest::makeImage(f, desc));
    for (int k = 0; k < 25; ++k) {
      fs::path link = dir / ("IM" + std::to_string(i) + "_" + std::to_string(k));
      fs::create_hard_link(f, link);
      total += static_cast<int64_t>(fs::file_size(link));
      files.push_back(link);
    }
  }
  int64_t before = bytesRead();
  for (const fs::path& f : files) {
    SLdecoderDCM decoder;
    _imageOB* record = nullptr;
    ASSERT_EQ(decoder.DecodeFile(f.c_str(), &record, nullptr), 0);
    SLfreeDecodedFamily(SLheader(record));
  }
  int64_t read = bytesRead() - before;
  ASSERT_GT(read, 0);
  EXPECT_LT(read * 4, total) << read << " bytes read of " << total;
}

TEST(ReportCodec, EmbedsAndExtractsByteForByte) {
  sltest::app();
  qnzvtest::TempDir dir;
  std::string report(10240, '\0');
  std::mt19937 rng(7);
  for (char& c : report) c = static_cast<char>(rng());
  qnzvtest::writeFile(dir / "report.rtf", report);
  _textOB* text = reportRecord();
  SLcodecReport codec;
  ASSERT_EQ(codec.EncodeFiles(text, (dir / "report.rtf").c_str(), (dir / "report.dcm").c_str(), nullptr), 0)
      << codec.GetMessage().toStdString();
  std::string dump = qnzvtest::runCommand("dcmdump '" + (dir / "report.dcm").string() + "' 2>/dev/null");
  EXPECT_NE(dump.find("(0002,0010) UI =LittleEndianExplicit"), std::string::npos) << dump;
  EXPECT_NE(dump.find("(4009,104f) UL 10240"), std::string::npos) << dump;
  EXPECT_NE(dump.find("(4009,0010) LO [TAVELIN QNZV]"), std::string::npos) << dump;

  ASSERT_EQ(SLreportCodec(nullptr, (dir / "report.dcm").c_str(), (dir / "out.rtf").c_str(), nullptr), 0);
  int status = -1;
  qnzvtest::runCommand("cmp -s '" + (dir / "report.rtf").string() + "' '" + (dir / "out.rtf").string() + "'", &status);
  EXPECT_EQ(status, 0);
  SLfreeDecodedFamily(SLheader(text));
}

TEST(ReportCodec, RefusesEmptyAndShortReports) {
  sltest::app();
  qnzvtest::TempDir dir;
  qnzvtest::writeFile(dir / "empty.rtf", "");
  _textOB* text = reportRecord();
  SLcodecReport codec;
  EXPECT_EQ(codec.EncodeFiles(text, (dir / "empty.rtf").c_str(), (dir / "empty.dcm").c_str(), nullptr), -69);
  EXPECT_FALSE(fs::exists(dir / "empty.dcm"));
  EXPECT_EQ(codec.EncodeFiles(text, (dir / "none.rtf").c_str(), (dir / "none.dcm").c_str(), nullptr), -6);
  SLfreeDecodedFamily(SLheader(text));

  // A stored length larger than the stored bytes.
  DCcontext* ctx = nullptr;
  ASSERT_EQ(DCnewContext(&ctx), DC_OK);
  DCaddText(ctx, DCtags::SOPClassUID, "1.2.999.7.41.1.5.1");
  DCaddText(ctx, DCtags::SOPInstanceUID, "1.2.3");
  DCaddText(ctx, DCD_TAG_PRIVATE_CREATOR, SL_PRIVATE_CREATOR);
  DCaddInt(ctx, DCtags::PrivateInterpretationDataLength, 100);
  DCaddBytes(ctx, DCtags::PrivateInterpretationData, "0123456789", 10);
  DCsetContext(ctx, 0x20010, "1.2.840.10008.1.2.1", 0);
  ASSERT_EQ(DCsetFileMeta(ctx), DC_OK);
  ASSERT_EQ(DCwriteFileTo(ctx, (dir / "short.dcm").c_str()), DC_OK);
  DCdeleteContext(&ctx);
  EXPECT_EQ(SLreportCodec(nullptr, (dir / "short.dcm").c_str(), (dir / "short.rtf").c_str(), nullptr), -70);
  EXPECT_FALSE(fs::exists(dir / "short.rtf"));
  // No temporary is left beside the target.
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find("short.rtf."), std::string::npos) << e.path();
}
