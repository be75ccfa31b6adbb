// The info subcommand against the reference dump of the same files.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <map>
#include <regex>
#include <set>

#include "ProbeTestUtil.h"

using namespace probetest;

namespace {

// Runs the probe's info subcommand on sample DICOM files and compares its key=value lines with
// what dcmdump prints for the same tags. This one table drives both sides: it builds the dcmdump
// command, picks the values out of the dump and fixes the order in which the probe must print its
// lines. Two further tests cover images whose frames can't be delivered and objects that are no
// images, where exit code 1 and an error line are expected.
const std::vector<std::pair<std::string, std::string>> kTags = {
    {"sop_class", "0008,0016"},        {"transfer_syntax", "0002,0010"}, {"rows", "0028,0010"},
    {"columns", "0028,0011"},          {"frames", "0028,0008"},          {"samples", "0028,0002"},
    {"bits_allocated", "0028,0100"},   {"bits_stored", "0028,0101"},     {"high_bit", "0028,0102"},
    {"pixel_representation", "0028,0103"}, {"photometric", "0028,0004"}, {"rescale_slope", "0028,1053"},
    {"rescale_intercept", "0028,1052"}, {"window_center", "0028,1050"},  {"window_width", "0028,1051"},
    {"patient_id", "0010,0020"},       {"study_uid", "0020,000d"},       {"series_uid", "0020,000e"},
    {"sop_instance_uid", "0008,0018"},
};

// The first value of each key's tag (the first instance in the dataset), as the reference dump shows it.
std::map<std::string, std::string> reference(const fs::path& file) {
  // -Un keeps UIDs as numbers; dcmdump would otherwise print names for the known ones, which can't
  // equal the probe's text. -s limits the search to the first hit of a tag.
  std::string cmd = "dcmdump -Un -s";
  for (const auto& [key, tag] : kTags) cmd += " +P " + tag;
  std::string dump = qnzvtest::runCommand(cmd + " " + quote(file.string()) + " 2>/dev/null");
  static const std::regex line(R"(^\s*\(([0-9a-f]{4},[0-9a-f]{4})\) (\w\w) (.*?)\s+#)");
  std::map<std::string, std::string> byTag;
  for (const std::string& l : lines(dump)) {
    std::smatch m;
    if (!std::regex_search(l, m, line)) continue;
    std::string tag = m[1], value = m[3];
    if (byTag.count(tag)) continue;
    if (value.rfind("(no value", 0) == 0) value.clear();
    // Text values come in brackets: in [CT] the closing one is at index 3, so substr(1, 2) gives
    // CT. Numbers such as 128 come bare and pass through.
    if (!value.empty() && value.front() == '[') value = value.substr(1, value.find(']') - 1);
    if (value.find('\\') != std::string::npos) value = value.substr(0, value.find('\\'));
    while (!value.empty() && value.back() == ' ') value.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    byTag[tag] = value;
  }
  std::map<std::string, std::string> out;
  // A tag the dump lacks still gets an entry, an empty string, so the at() calls in expectedType
  // can't throw and an absent window is expected as an empty value.
  for (const auto& [key, tag] : kTags) out[key] = byTag.count(tag) ? byTag[tag] : std::string();
  if (out["frames"].empty()) out["frames"] = "1";
  if (out["rescale_slope"].empty()) out["rescale_slope"] = "1";
  if (out["rescale_intercept"].empty()) out["rescale_intercept"] = "0";
  return out;
}

bool sameNumber(const std::string& a, const std::string& b) {
  double x = 0, y = 0;
  auto ra = std::from_chars(a.data(), a.data() + a.size(), x);
  auto rb = std::from_chars(b.data(), b.data() + b.size(), y);
  if (ra.ec != std::errc() || rb.ec != std::errc()) return a == b;
  // The records keep single precision.
  return std::fabs(x - y) <= 1e-6 * std::max(1.0, std::fabs(y));
}

// The element type a frame of such an image is delivered in.
std::string expectedType(const std::map<std::string, std::string>& r) {
  // Colour has to be ruled out first: a palette image has one sample per pixel and would otherwise
  // be classed as grey by the lines below.
  if (r.at("samples") == "3" || r.at("photometric") == "PALETTE COLOR") return "L";
  bool sign = r.at("pixel_representation") == "1";
  if (r.at("bits_allocated") == "8") return sign ? "c" : "C";
  return sign ? "s" : "S";
}

// Checks one file in full. A failed ASSERT returns from this function only, so the calling loop
// still goes on to its next file.
void expectAsReference(const fs::path& file, const qnzvtest::TempDir& scratch) {
  SCOPED_TRACE(file.string());
  ProbeRun r = runProbe({"info", file.string()}, scratch);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto got = keyValues(r.out);
  auto want = reference(file);
  for (const auto& [key, tag] : kTags) {
    // Has to come before got[key], which would insert an empty string for an absent key and let it
    // pass wherever the reference is empty too.
    ASSERT_TRUE(got.count(key)) << key;
    bool numeric = key.rfind("rescale", 0) == 0 || key.rfind("window", 0) == 0;
    if (numeric) {
      EXPECT_TRUE(sameNumber(got[key], want[key])) << key << ": " << got[key] << " vs " << want[key];
    } else {
      EXPECT_EQ(got[key], want[key]) << key;
    }
  }
  EXPECT_EQ(got["delivered_type"], expectedType(want));
  // Exactly the keys of the list and the delivered type, in that order.
  auto l = lines(r.out);
  ASSERT_EQ(l.size(), kTags.size() + 1);
  // The equals sign keeps a longer key with the same beginning from passing. Once the table's keys
  // fill their places, the one line left over must be delivered_type.
  for (size_t i = 0; i < kTags.size(); ++i) EXPECT_EQ(l[i].rfind(kTags[i].first + "=", 0), 0u) << l[i];
}

}  // namespace

TEST(ProbeInfo, PydicomImagesAgreeWithTheReferenceDump) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::pydicomDataDir());
  qnzvtest::TempDir scratch;
  for (const char* name : {"CT_small.dcm", "MR_small.dcm", "MR_small_bigendian.dcm", "MR_small_implicit.dcm",
                           "MR_small_RLE.dcm", "MR_small_jpeg_ls_lossless.dcm", "SC_rgb_rle.dcm",
                           "SC_rgb_jpeg_dcmtk.dcm", "SC_rgb_small_odd.dcm", "JPGExtended.dcm", "JPEG-lossy.dcm"}) {
    fs::path f = qnzvtest::pydicomFile(name);
    if (f.empty()) {
      ADD_FAILURE() << "missing " << name;
      continue;
    }
    expectAsReference(f, scratch);
  }
}

TEST(ProbeInfo, SharedImagesAgreeWithTheReferenceDump) {
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  qnzvtest::TempDir scratch;
  for (const char* name :
       {"wg04/CT1_UNC", "wg04/CT1_JPLL", "wg04/CT1_JLSL", "wg04/CT1_RLE", "wg04/MR1_UNC", "wg04/MR1_JPLY",
        "wg04/NM1_UNC", "wg04/NM1_RLE", "wg04/US1_RLE", "tsyntax/MR_small_expl_be.dcm",
        "tsyntax/MR_small_impl_le.dcm", "grey/CT_small_signed.dcm",
        "grey/MR_siemens_overlay.dcm", "grey/CR_mono1_jpeg_baseline.dcm", "color/color-planar1.dcm", "color/SC_ybr_full.dcm", "palette/OBXXXX1A_rle.dcm",
        "multiframe/emri_small_10f_jls.dcm", "multiframe/us_jpeg_34frames.dcm", "multiframe/rgb_rle_2frame.dcm",
        "jpeg/baseline_odd_3x3.dcm", "jpeg/lossless_p14_pred7_u16_12.dcm"})
    expectAsReference(root / name, scratch);
}

TEST(ProbeInfo, UndeliverableFramesStillShowTheHeaderKeys) {
  // JPEG 2000 has no decoder and 16-bit colour no delivered form: the keys come, the delivered type
  // does not, and the error line says why.
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  qnzvtest::TempDir scratch;
  struct Case {
    const char* name;
    const char* syntax;
    const char* rows;
  } cases[] = {{"wg04/NM1_J2KR", "1.2.840.10008.1.2.4.90", "1024"},
               {"color/SC_rgb_16bit.dcm", "1.2.840.10008.1.2.1", "100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeRun r = runProbe({"info", (root / c.name).string()}, scratch);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(isErrorLine(r.err)) << r.err;
    auto got = keyValues(r.out);
    EXPECT_EQ(got["transfer_syntax"], c.syntax);
    EXPECT_EQ(got["rows"], c.rows);
    // The last key of the table, so its presence shows that the header keys were written to the
    // end.
    EXPECT_EQ(got.count("sop_instance_uid"), 1u);
    EXPECT_EQ(got.count("delivered_type"), 0u);
  }
}

TEST(ProbeInfo, ObjectsThatAreNotImagesAreRefused) {
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  qnzvtest::TempDir scratch;
  for (const char* name : {"sr/basic_text_SR.dcm", "pstate/GSPS_text_graphics_noimage.dcm",
                           "dicomdir/pydicom_dicomdirtests/DICOMDIR"}) {
    SCOPED_TRACE(name);
    ProbeRun r = runProbe({"info", (root / name).string()}, scratch);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(isErrorLine(r.err)) << r.err;
  }
}
