// "stats": region statistics in modality units (or SUV) against numpy over pydicom's values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "ProbeTestUtil.h"

namespace {

using probetest::runProbe;

// Splits at white space and keeps one value per word: a word that is no number becomes 0 instead
// of being dropped, so the callers' size checks count words.
std::vector<double> numbers(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text);
  for (std::string w; in >> w;) v.push_back(std::strtod(w.c_str(), nullptr));
  return v;
}

// n min max mean sd sum of a[y0:y1, x0:x1] * factor (the whole image without a box).
std::vector<double> numpyStats(const std::string& file, const std::string& box, double factor = 0) {
  qnzvtest::TempDir d;
  // An empty box leaves the image whole. Factor 0 selects the file's own slope and intercept, with
  // 1 and 0 where they are absent; another factor replaces the slope and drops the intercept.
  // ddof=1 divides by n - 1, the sample form of the deviation.
  qnzvtest::writeFile(d / "s.py",
                      "import sys, pydicom, numpy\n"
                      "d = pydicom.dcmread(sys.argv[1])\n"
                      "a = d.pixel_array.astype(numpy.float64)\n"
                      "f = float(sys.argv[3])\n"
                      "a = a * (f if f else float(d.get('RescaleSlope', 1))) + (0 if f else float(d.get('RescaleIntercept', 0)))\n"
                      "if sys.argv[2]:\n"
                      "  x0, y0, x1, y1 = map(int, sys.argv[2].split())\n"
                      "  a = a[y0:y1, x0:x1]\n"
                      "print(a.size, repr(a.min()), repr(a.max()), repr(a.mean()), repr(a.std(ddof=1)), repr(a.sum()))\n");
  int status = -1;
  char f[40];
  std::snprintf(f, sizeof f, "%.17g", factor);
  const std::string out = qnzvtest::runCommand(
      "/usr/bin/python3 '" + (d / "s.py").string() + "' '" + file + "' '" + box + "' " + f + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  return numbers(out);
}

// The size checks come before the indexing, which has no bounds check of its own. A fatal failure
// here leaves this function only, and the calling test goes on.
void expectSame(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  ASSERT_EQ(got.size(), 6u) << what;
  ASSERT_EQ(want.size(), 6u) << what;
  EXPECT_EQ(got[0], want[0]) << what;
  // The tolerance is relative with a floor: a wanted 2000 allows 2e-6, a wanted 0 still allows
  // 1e-9. The deviation, index 4, has its own looser bound below.
  for (int i : {1, 2, 3, 5}) EXPECT_NEAR(got[i], want[i], 1e-9 * std::max(1.0, std::fabs(want[i]))) << what << " " << i;
  EXPECT_NEAR(got[4], want[4], 1e-6 * want[4]) << what;
}

TEST(ProbeStats, RegionsOfCtSmallEqualNumpy) {
  const auto file = qnzvtest::pydicomFile("CT_small.dcm");
  ASSERT_FALSE(file.empty()) << "pydicom test data missing";
  qnzvtest::TempDir scratch;
  // Each box stands here twice, as probe arguments and as the script's string, and both must
  // change together. Upper edges are exclusive: 60 50 70 60 covers 10 x 10 = 100 pixels.
  struct Case {
    std::vector<std::string> args;
    std::string box;
  } cases[] = {
      {{"--rect", "60", "50", "70", "60"}, "60 50 70 60"},
      {{}, ""},
      {{"--rect", "0", "0", "128", "1", "--frame", "1"}, "0 0 128 1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"stats", file.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = runProbe(args, scratch);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectSame(numbers(r.out), numpyStats(file.string(), c.box), "box '" + c.box + "'");
  }
}

TEST(ProbeStats, EllipseFollowsThePixelCentreRule) {
  const auto file = qnzvtest::pydicomFile("CT_small.dcm");
  ASSERT_FALSE(file.empty());
  qnzvtest::TempDir scratch;
  // The script's constants follow from this box: x 20 to 61 gives centre 40.5 and half width 20.5,
  // y 30 to 52 gives centre 41 and half height 11. Pixel (20, 41) yields 0.952 + 0.002, within 1,
  // and counts; corner pixel (20, 30) yields 0.952 + 0.911 and is left out.
  auto r = runProbe({"stats", file.string(), "--rect", "20", "30", "61", "52", "--ellipse"}, scratch);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  qnzvtest::writeFile(scratch / "e.py",
                      "import sys, pydicom, numpy\n"
                      "d = pydicom.dcmread(sys.argv[1])\n"
                      "a = d.pixel_array.astype(numpy.float64) * float(d.RescaleSlope) + float(d.RescaleIntercept)\n"
                      "y, x = numpy.mgrid[0:a.shape[0], 0:a.shape[1]]\n"
                      "m = ((x + 0.5 - 40.5) / 20.5) ** 2 + ((y + 0.5 - 41.0) / 11.0) ** 2 <= 1.0\n"
                      "v = a[m]\n"
                      "print(v.size, repr(v.min()), repr(v.max()), repr(v.mean()), repr(v.std(ddof=1)), repr(v.sum()))\n");
  const std::string out = qnzvtest::runCommand("/usr/bin/python3 '" + (scratch / "e.py").string() + "' '" + file.string() + "'");
  expectSame(numbers(r.out), numbers(out), "ellipse");
}

TEST(ProbeStats, SuvOfThePetFixture) {
  const auto ct = qnzvtest::pydicomFile("CT_small.dcm");
  ASSERT_FALSE(ct.empty());
  qnzvtest::TempDir d;
  const std::string pet = (d / "pet.dcm").string();
  std::filesystem::copy_file(ct, pet);
  // 70 kg, 370 MBq injected one half life (6586 s) before the acquisition.
  qnzvtest::runCommand("dcmodify -nb -m '(0008,0060)=PT' -i '(0010,1030)=70' -i '(0010,1020)=1.65' -i '(0010,0040)=F'"
                       " -i '(0008,0032)=114946' -i '(0054,1001)=BQML'"
                       " -i '(0054,0016)[0].(0018,1074)=370000000' -i '(0054,0016)[0].(0018,1075)=6586'"
                       " -i '(0054,0016)[0].(0018,1072)=100000' '" + pet + "' 2>&1");
  // Grams of body weight over the activity left: 10:00:00 to 11:49:46 is 6586 s, so 185 MBq remain
  // and the factor is 70000 / 185e6, about 3.784e-4.
  const double factor = 70.0 * 1000 / (370e6 * 0.5);  // slope 1
  qnzvtest::TempDir scratch;
  auto r = runProbe({"stats", pet, "--rect", "60", "50", "70", "60", "--suv"}, scratch);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto got = numbers(r.out);
  // numpy over the modality values, times the uptake factor (computed in single precision here).
  auto want = numpyStats(pet, "60 50 70 60");
  ASSERT_EQ(got.size(), 6u);
  ASSERT_EQ(want.size(), 6u);
  EXPECT_EQ(got[0], want[0]);
  // These five scale with a positive factor, so numpy's results can be multiplied afterwards; the
  // pixel count does not and is compared as it is.
  for (int i : {1, 2, 3, 4, 5}) EXPECT_NEAR(got[i], want[i] * factor, 1e-6 * std::fabs(want[i] * factor)) << i;
  // Without the PET information there is no SUV.
  auto none = runProbe({"stats", ct.string(), "--suv"}, scratch);
  // Status 1 is the tool's own refusal: runProbe gives sanitizer faults 86 or 87 and an abnormal
  // end -1, so neither passes for it.
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_TRUE(probetest::isErrorLine(none.err)) << none.err;
}

TEST(ProbeStats, BadArgumentsAreOneErrorLine) {
  const auto file = qnzvtest::pydicomFile("CT_small.dcm");
  ASSERT_FALSE(file.empty());
  qnzvtest::TempDir scratch;
  // In turn: x1 below x0, two numbers instead of four, an ellipse without its box, a frame past
  // the last, a frame below 1, a box outside the image, an unknown option.
  const std::vector<std::vector<std::string>> bad = {
      {"--rect", "10", "10", "5", "20"}, {"--rect", "1", "2"}, {"--ellipse"}, {"--frame", "2"}, {"--frame", "0"},
      {"--rect", "500", "500", "600", "600"}, {"--bogus"}};
  for (const auto& a : bad) {
    std::vector<std::string> args = {"stats", file.string()};
    args.insert(args.end(), a.begin(), a.end());
    auto r = runProbe(args, scratch);
    EXPECT_EQ(r.exitCode, 1) << a[0];
    EXPECT_TRUE(probetest::isErrorLine(r.err)) << r.err;
  }
}

}  // namespace
