// Decoding real files: the records must hold what dcmdump reads from the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "DCODdecoder.h"
#include "DecoderTestSupport.h"
#include "OB.h"
#include "QnzvTest.h"

namespace fs = std::filesystem;
using dectest::Decoded;
using dectest::dump;
using dectest::numbers;

namespace {

// Gathers the paths from two places: four files asked for by name, then whatever lies in three
// folders of pydicom's data. When neither place yields a file the list is empty, and the caller
// has to test for that before looping over it.
std::vector<std::string> imageFiles() {
  std::vector<std::string> files;
  for (const char* n : {"CT_small.dcm", "MR_small.dcm", "SC_rgb_small_odd.dcm", "MR_small_bigendian.dcm"}) {
    auto p = qnzvtest::pydicomFile(n);
    if (!p.empty()) files.push_back(p.string());
  }
  auto root = qnzvtest::pydicomDataDir();
  if (!root.empty()) {
    fs::path dd = root / "test_files/dicomdirtests";
    for (const char* sub : {"77654033", "98892001", "98892003"}) {
      // The error_code forms of the iterator do not throw: a folder that is absent gives the end
      // iterator at once, so the loop runs zero times.
      std::error_code ec;
      for (auto it = fs::recursive_directory_iterator(dd / sub, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().filename() != "README.txt") files.push_back(it->path().string());
    }
  }
  return files;
}

// The tolerance is 1e-4 of the wanted size but at least 1e-4. An intercept of -1024 may be off by
// 0.1024, while a cosine of 0.5 may be off by 0.0001.
void expectNear(double want, double got, const char* what) {
  EXPECT_NEAR(got, want, 1e-4 * std::max(1.0, std::fabs(want))) << what;
}

}  // namespace

TEST(DecoderFiles, RecordsMatchTheDump) {
  auto files = imageFiles();
  QNZV_REQUIRE(!files.empty(), "pydicom's test files are not installed");
  // The named files are four at most, so a count above ten proves that the folder walk found
  // something as well.
  ASSERT_GT(files.size(), 10u);
  for (const auto& file : files) {
    SCOPED_TRACE(file);
    Decoded d(file);
    ASSERT_EQ(d.result, 0);
    // One dump per file serves all lookups below. The local lambda hides dectest::dump under the
    // same call form and ignores its file argument. An absent tag gives an empty string, which
    // std::stoi would throw on, so the plain integer checks need files that carry those
    // attributes.
    auto values = dectest::dumpAll(file);
    auto dump = [&](const std::string&, const char* tag) { return values[tag]; };
    _imageOB* im = d.image();
    ASSERT_NE(im, nullptr);
    ASSERT_NE(im->series, nullptr);
    ASSERT_NE(im->series->study, nullptr);
    ASSERT_NE(im->series->study->patient, nullptr);
    ASSERT_NE(im->importInfo, nullptr);
    EXPECT_EQ(im->rows, std::stoi(dump(file, "0028,0010")));
    EXPECT_EQ(im->columns, std::stoi(dump(file, "0028,0011")));
    EXPECT_EQ(im->bitsAllocated, std::stoi(dump(file, "0028,0100")));
    EXPECT_EQ(im->bitsStored, std::stoi(dump(file, "0028,0101")));
    EXPECT_EQ(im->highBit, std::stoi(dump(file, "0028,0102")));
    EXPECT_EQ(im->pixelRepresentation, std::stoi(dump(file, "0028,0103")));
    EXPECT_STREQ(im->photometric, dump(file, "0028,0004").c_str());
    auto spacing = numbers(dump(file, "0028,0030"));
    // Pixel Spacing lists the distance between rows first, hence Y before X. Files without exactly
    // two values skip the check.
    if (spacing.size() == 2) {
      expectNear(spacing[0], im->pixelSpacingY, "pixel spacing rows");
      expectNear(spacing[1], im->pixelSpacingX, "pixel spacing columns");
    }
    auto orient = numbers(dump(file, "0020,0037"));
    if (orient.size() == 6) {
      // The first three cosines are the direction of a row, the last three that of a column.
      const float got[6] = {im->rowX, im->rowY, im->rowZ, im->columnX, im->columnY, im->columnZ};
      for (int i = 0; i < 6; ++i) expectNear(orient[static_cast<size_t>(i)], got[i], "orientation");
    }
    auto pos = numbers(dump(file, "0020,0032"));
    if (pos.size() == 3) {
      expectNear(pos[0], im->positionX, "position x");
      expectNear(pos[1], im->positionY, "position y");
      expectNear(pos[2], im->positionZ, "position z");
    }
    auto intercept = numbers(dump(file, "0028,1052"));
    if (!intercept.empty()) {
      ASSERT_NE(im->modalityLut, nullptr);
      expectNear(intercept[0], im->modalityLut->intercept, "intercept");
      auto slope = numbers(dump(file, "0028,1053"));
      expectNear(slope.empty() ? 1.0 : slope[0], im->modalityLut->slope, "slope");
    }
    auto centre = numbers(dump(file, "0028,1050"));
    auto width = numbers(dump(file, "0028,1051"));
    if (!centre.empty() && !width.empty()) {
      ASSERT_NE(im->voiLut, nullptr);
      ASSERT_EQ(im->voiLut->windowCount, static_cast<int>(centre.size()));
      for (size_t i = 0; i < centre.size(); ++i) expectNear(centre[i], im->voiLut->centres[i], "centre");
      // Every centre is compared, but of the widths just the first, because a file may give fewer
      // widths than centres.
      expectNear(width[0], im->voiLut->widths[0], "width");
    }
    EXPECT_STREQ(im->instanceUid, dump(file, "0008,0018").c_str());
    EXPECT_STREQ(im->importInfo->sopClassUid, dump(file, "0008,0016").c_str());
    EXPECT_STREQ(im->series->seriesInstanceUid, dump(file, "0020,000e").c_str());
    EXPECT_STREQ(im->series->study->studyInstanceUid, dump(file, "0020,000d").c_str());
    // One attribute, (0020,000D), fills both UID fields of the study.
    EXPECT_STREQ(im->series->study->instanceUid, dump(file, "0020,000d").c_str());
    EXPECT_STREQ(im->series->modality, dump(file, "0008,0060").c_str());
    EXPECT_STREQ(im->series->study->patient->patientId, dump(file, "0010,0020").c_str());
    std::string frames = dump(file, "0028,0008");
    // Number of Frames is absent from most single-frame files, and the record must then say 1
    // rather than 0.
    EXPECT_EQ(im->numberOfFrames, frames.empty() ? 1 : std::stoi(frames));
    EXPECT_STREQ(im->importInfo->format, "DICOM");
    // This transfer syntax is Explicit VR Big Endian; each of the others counts as little endian.
    EXPECT_STREQ(im->importInfo->byteOrder,
                 dump(file, "0002,0010") == "1.2.840.10008.1.2.2" ? "BIG_ENDIAN" : "LITTLE_ENDIAN");
    // A DICOM file opens with a 128-byte preamble, so pixel data can't start at or before offset
    // 128.
    EXPECT_GT(im->pixelOffset, 128);
    EXPECT_GT(im->pixelLength, 0);
  }
}

TEST(DecoderFiles, PatientAndStudyTextsOfCtSmall) {
  auto file = qnzvtest::pydicomFile("CT_small.dcm");
  QNZV_REQUIRE_TESTDATA(file);
  Decoded d(file.string());
  ASSERT_EQ(d.result, 0);
  _patientOB* p = d.image()->series->study->patient;
  std::string name = dump(file.string(), "0010,0010");
  // A person name separates its parts by carets, family name first. Without a caret, find gives
  // npos and substr keeps the whole name.
  EXPECT_EQ(std::string(p->familyName), name.substr(0, name.find('^')));
  _studyOB* st = d.image()->series->study;
  EXPECT_STREQ(st->studyId, dump(file.string(), "0020,0010").c_str());
  // Study date in the records' form, from the DA value.
  std::string da = dump(file.string(), "0008,0020");
  char want[20];
  ASSERT_EQ(DCODdateToRecord(da.c_str(), want), 0);
  EXPECT_STREQ(st->studyDate, want);
  // KVP lands in the CT image's sub-record.
  auto kvp = numbers(dump(file.string(), "0018,0060"));
  // The list has to be tested before its first element is read below.
  ASSERT_FALSE(kvp.empty());
  ASSERT_NE(d.image()->cr, nullptr);
  EXPECT_NEAR(d.image()->cr->kvp, kvp[0], 1e-3);
}

TEST(DecoderFiles, NonImageClassesAreRefused) {
  auto root = qnzvtest::pydicomDataDir();
  QNZV_REQUIRE_TESTDATA(root);
  for (const char* rel : {"test_files/dicomdirtests/DICOMDIR", "test_files/test-SR.dcm", "test_files/rtdose.dcm",
                          "test_files/rtplan.dcm"}) {
    SCOPED_TRACE(rel);
    Decoded d((root / rel).string());
    EXPECT_EQ(d.result, -1);
    // A refused file must leave the caller no partly filled record.
    EXPECT_EQ(d.top, nullptr);
  }
}

TEST(DecoderFiles, ClassFromTheDatasetWhenTheMetaHasNone) {
  auto ct = qnzvtest::pydicomFile("CT_small.dcm");
  QNZV_REQUIRE_TESTDATA(ct);
  qnzvtest::TempDir tmp;
  std::string out = (tmp / "nometa.dcm").string();
  // CT_small is the source of the fixture, so the class expected below, CT Image Storage, can come
  // from the dataset's own (0008,0016).
  ASSERT_TRUE(dectest::makeFixture("no-meta-class", out, {ct.string()}));
  Decoded d(out);
  EXPECT_EQ(d.result, 0);
  ASSERT_NE(d.image(), nullptr);
  EXPECT_STREQ(d.image()->importInfo->sopClassUid, "1.2.840.10008.5.1.4.1.1.2");
}

TEST(DecoderFiles, UnreadableFileAndDicomdirClassInAnImageFile) {
  qnzvtest::TempDir tmp;
  // The temporary folder is new, so this path can't exist.
  Decoded missing((tmp / "absent.dcm").string());
  EXPECT_EQ(missing.result, -1);
  EXPECT_NE(DCODconfigDataset(missing.config), nullptr);  // kept, freed with the configuration
  std::string out = (tmp / "dd.dcm").string();
  ASSERT_TRUE(dectest::makeFixture("sop-dicomdir", out));
  Decoded d(out);
  EXPECT_EQ(d.result, -1);
}
