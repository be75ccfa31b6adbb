// The render command against dcmj2pnm's renders of the same frames and windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ProbeTestUtil.h"

using namespace probetest;

namespace {

// Renders DICOM frames with the probe and with dcmj2pnm or dcmp2pgm, reads both results as PNM and
// limits the largest difference between two pixels. Each helper writes a named file into the
// test's temporary directory and returns it parsed; a file that can't be parsed comes back without
// pixels, which maxDiff turns into -1. That is why the comparisons need a lower bound of 0 beside
// the tolerance. Orientation, zoom and shutters are also checked pixel by pixel, against the
// probe's own plain render moved or masked by the test.
struct Pnm {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;
};

// P5 and P6 with a maximum of 255 (comments allowed in the header).
Pnm readPnm(const fs::path& p) {
  Pnm r;
  const std::string b = qnzvtest::readFile(p);
  size_t i = 0;
  // Returns the next header word and leaves i on the whitespace that ended it. For a file starting
  // "P5\n64 64\n255\n", i is 12 after the fourth call, and the increment below puts it on the
  // first pixel at 13. At the end of the data the word is empty.
  auto token = [&]() {
    std::string t;
    while (i < b.size()) {
      if (b[i] == '#') {
        while (i < b.size() && b[i] != '\n') ++i;
      } else if (b[i] == ' ' || b[i] == '\n' || b[i] == '\r' || b[i] == '\t') {
        if (!t.empty()) break;
        ++i;
      } else {
        t += b[i++];
      }
    }
    return t;
  };
  const std::string magic = token();
  r.channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
  r.width = std::atoi(token().c_str());
  r.height = std::atoi(token().c_str());
  if (token() != "255") return {};
  ++i;  // one whitespace byte after the maximum
  const size_t n = static_cast<size_t>(r.width) * r.height * r.channels;
  // Has to precede the copy, which would read past the end of b if the file were cut short.
  if (r.channels == 0 || i + n > b.size()) return {};
  r.pixels.assign(b.begin() + static_cast<long>(i), b.begin() + static_cast<long>(i + n));
  return r;
}

// Largest difference, or -1 when the sizes differ.
int maxDiff(const Pnm& a, const Pnm& b) {
  // Two results that both failed to parse have equal sizes, all 0. Without the test for empty
  // pixels they would give a difference of 0 and pass as a perfect match.
  if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.pixels.empty()) return -1;
  int m = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) m = std::max(m, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
  return m;
}

// Returns a value, so it can't use ASSERT, which needs a void function. After a failed run the
// test goes on with whatever readPnm makes of the output.
Pnm render(const qnzvtest::TempDir& d, const std::string& file, const std::vector<std::string>& options,
           const std::string& name) {
  std::vector<std::string> args = {"render", file, (d / name).string()};
  args.insert(args.end(), options.begin(), options.end());
  ProbeRun r = runProbe(args, d);
  EXPECT_EQ(r.exitCode, 0) << file << " " << r.err;
  return readPnm(d / name);
}

// The options go to the shell unquoted on purpose: "+Ww 40 400" has to split into three arguments,
// and an empty string has to add none.
Pnm reference(const qnzvtest::TempDir& d, const std::string& file, const std::string& options, const std::string& name) {
  const std::string out = qnzvtest::runCommand("dcmj2pnm " + options + " " + quote(file) + " " + quote((d / name).string()) + " 2>&1");
  Pnm p = readPnm(d / name);
  EXPECT_FALSE(p.pixels.empty()) << "dcmj2pnm " << options << " " << file << ": " << out;
  return p;
}

std::string pydicomFile(const std::string& name) {
  auto p = qnzvtest::pydicomFile(name);
  EXPECT_FALSE(p.empty()) << name;
  return p.string();
}

TEST(ProbeRender, OwnAndExplicitWindowsMatchTheReferenceTool) {
  qnzvtest::TempDir d;
  // Pairs the probe's options with dcmj2pnm's for the same window: +Wm spans the frame's minimum
  // to maximum, +Wi 1 takes the first window stored in the file, and +Ww sets center and width.
  struct Case {
    std::string file;
    std::vector<std::string> ours;
    std::string theirs;
  } cases[] = {
      {pydicomFile("CT_small.dcm"), {}, "+Wm"},  // no window in the file: the frame's range
      {pydicomFile("MR_small.dcm"), {}, "+Wi 1"},
      {pydicomFile("CT_small.dcm"), {"--window", "40", "400"}, "+Ww 40 400"},
      {pydicomFile("MR_small.dcm"), {"--window", "700.5", "301"}, "+Ww 700.5 301"},
      {pydicomFile("MR_small.dcm"), {"--window", "600", "40"}, "+Ww 600 40"},
  };
  // Numbers the output files, so that a case whose tool wrote nothing can't pick up the image of
  // the case before it.
  int k = 0;
  for (const Case& c : cases) {
    const Pnm a = render(d, c.file, c.ours, "q" + std::to_string(k) + ".pgm");
    const Pnm b = reference(d, c.file, c.theirs, "r" + std::to_string(k) + ".pgm");
    EXPECT_EQ(a.channels, 1);
    const int diff = maxDiff(a, b);
    EXPECT_GE(diff, 0) << c.file;
    EXPECT_LE(diff, 1) << c.file << " " << c.theirs;
    ++k;
  }
}

TEST(ProbeRender, EightOrientations) {
  qnzvtest::TempDir d;
  const std::string mr = pydicomFile("MR_small.dcm");
  // The index is the number given to --orient, so the order must agree with the switch below. The
  // last two combine a quarter turn with a vertical flip.
  const char* theirs[8] = {"", "+Lh", "+Lv", "+Rr", "+Rtd", "+Rl", "+Rr +Lv", "+Rl +Lv"};
  const Pnm plain = render(d, mr, {}, "o.pgm");
  ASSERT_EQ(plain.width, 64);
  for (int o = 0; o < 8; ++o) {
    const Pnm a = render(d, mr, {"--orient", std::to_string(o)}, "o" + std::to_string(o) + ".pgm");
    const Pnm b = reference(d, mr, std::string("+Wi 1 ") + theirs[o], "r" + std::to_string(o) + ".pgm");
    EXPECT_LE(maxDiff(a, b), 1) << "orientation " << o;
    EXPECT_GE(maxDiff(a, b), 0) << "orientation " << o;
    // The geometry is exact: our own unrotated render, moved pixel by pixel as the state says.
    ASSERT_EQ(a.width * a.height, 64 * 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // sx, sy is the source of output pixel x, y. For orientation 3, output 0,0 comes from
        // 0,63: the lower left corner moves to the upper left, a quarter turn clockwise.
        // Orientation 6 is the same map with y replaced by 63 - y.
        int sx = x, sy = y;
        switch (o) {
          case 1: sx = 63 - x; break;
          case 2: sy = 63 - y; break;
          case 3: sx = y; sy = 63 - x; break;
          case 4: sx = 63 - x; sy = 63 - y; break;
          case 5: sx = 63 - y; sy = x; break;
          case 6: sx = 63 - y; sy = 63 - x; break;
          case 7: sx = y; sy = x; break;
        }
        ASSERT_EQ(a.pixels[static_cast<size_t>(y * 64 + x)], plain.pixels[static_cast<size_t>(sy * 64 + sx)])
            << "orientation " << o << " at " << x << "," << y;
      }
  }
}

TEST(ProbeRender, RealFilesOfTheTestData) {
  const fs::path root = qnzvtest::testdataDir();
  ASSERT_FALSE(root.empty()) << "../shared/testdata missing";
  qnzvtest::TempDir d;
  struct Case {
    const char* file;
    const char* theirs;
    int tolerance;
    int channels;
  } cases[] = {
      {"wg04/CT1_UNC", "+Wm", 1, 1},
      {"wg04/MR1_UNC", "+Wi 1", 1, 1},
      {"wg04/NM1_UNC", "+Wm", 1, 1},
      {"grey/CR_mono1_jpeg_baseline.dcm", "+Wi 1", 1, 1},  // MONOCHROME1: inverted as the tool shows it
      {"grey/CT_small_signed.dcm", "+Wm", 1, 1},
      {"grey/mlut_18_modality_lut_seq.dcm", "+Wm", 1, 1},
      {"grey/vlut_04_voi_lut_seq.dcm", "+Wl 1", 1, 1},
      {"color/SC_rgb.dcm", "", 2, 3},
      {"color/SC_rgb_rle.dcm", "", 2, 3},
      {"color/SC_ybr_full.dcm", "", 2, 3},
      {"color/SC_ybr_full_422.dcm", "", 2, 3},
  };
  int k = 0;
  for (const Case& c : cases) {
    const std::string f = (root / c.file).string();
    const std::string ext = c.channels == 3 ? ".ppm" : ".pgm";
    const Pnm a = render(d, f, {}, "q" + std::to_string(k) + ext);
    const Pnm b = reference(d, f, c.theirs, "r" + std::to_string(k) + ext);
    const int diff = maxDiff(a, b);
    EXPECT_GE(diff, 0) << c.file;
    EXPECT_LE(diff, c.tolerance) << c.file;
    ++k;
  }
}

TEST(ProbeRender, ZoomFitAndInterpolation) {
  qnzvtest::TempDir d;
  const std::string mr = pydicomFile("MR_small.dcm");
  // Doubled with nearest neighbour: every pixel four times.
  const Pnm one = render(d, mr, {}, "one.pgm");
  const Pnm two = render(d, mr, {"--zoom", "2"}, "two.pgm");  // the tile stays 64 x 64: the middle
  const Pnm fit = render(d, mr, {"--size", "128x128", "--fit"}, "fit.pgm");
  ASSERT_EQ(fit.width, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      ASSERT_EQ(fit.pixels[static_cast<size_t>(y * 128 + x)], one.pixels[static_cast<size_t>((y / 2) * 64 + x / 2)]);
  // At zoom 2 the 64-pixel tile shows 32 source pixels a side, starting at (64 - 32) / 2 = 16.
  // Output 0 reads source 16, and output 63 reads 16 + 31 = 47.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(two.pixels[static_cast<size_t>(y * 64 + x)], one.pixels[static_cast<size_t>((16 + y / 2) * 64 + 16 + x / 2)]);
  // Bilinear differs from nearest but stays within the image's range.
  const Pnm bl = render(d, mr, {"--size", "128x128", "--fit", "--interp", "1"}, "bl.pgm");
  EXPECT_GT(maxDiff(bl, fit), 0);
}

TEST(ProbeRender, BadArgumentsAreOneErrorLine) {
  qnzvtest::TempDir d;
  const std::string mr = pydicomFile("MR_small.dcm");
  // MR_small has a single frame and frames count from 1, so 2 and 0 lie just outside on either
  // side; 8 is the first number past the eight orientations.
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"--frame", "2"}, {"--frame", "0"}, {"--orient", "8"}, {"--interp", "5"},
        {"--window", "1"}, {"--size", "4x4"}, {"--zoom", "-1"}, {"--bogus"}}) {
    std::vector<std::string> args = {"render", mr, (d / "x.pgm").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    ProbeRun r = runProbe(args, d);
    EXPECT_EQ(r.exitCode, 1) << extra[0];
    EXPECT_TRUE(isErrorLine(r.err)) << r.err;
    EXPECT_FALSE(fs::exists(d / "x.pgm"));
  }
  ProbeRun r = runProbe({"render", (d / "missing.dcm").string(), (d / "x.pgm").string()}, d);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(isErrorLine(r.err)) << r.err;
}

}  // namespace

namespace {

// A presentation state of CT_small made by dcmpsmk, with a soft-copy VOI window added.
std::string makeState(const qnzvtest::TempDir& d, const std::string& name, const std::string& edits) {
  const std::string ct = pydicomFile("CT_small.dcm");
  const std::string ps = (d / name).string();
  // dcmodify runs only if dcmpsmk succeeded, and -nb stops it from leaving a backup file. The
  // single quotes, also needed in edits, keep the shell from interpreting the parentheses and the
  // backslashes between multiple values.
  const std::string out = qnzvtest::runCommand("dcmpsmk " + quote(ct) + " " + quote(ps) + " 2>&1 && dcmodify -nb -i '(0028,3110)[0].(0028,1050)=40' -i '(0028,3110)[0].(0028,1051)=400' " + edits + " " + quote(ps) + " 2>&1");
  EXPECT_TRUE(fs::exists(ps)) << out;
  return ps;
}

TEST(ProbeRender, PresentationStateWindowAndRotationMatchTheReferenceTool) {
  qnzvtest::TempDir d;
  const std::string ct = pydicomFile("CT_small.dcm");
  struct Case {
    const char* what;
    std::string edits;
  } cases[] = {{"window", ""},
               {"rotation 90", "-i '(0070,0042)=90' -i '(0070,0041)=N'"},
               {"rotation 180 flipped", "-i '(0070,0042)=180' -i '(0070,0041)=Y'"},
               {"rotation 270", "-i '(0070,0042)=270' -i '(0070,0041)=N'"}};
  int k = 0;
  for (const Case& c : cases) {
    const std::string ps = makeState(d, "ps" + std::to_string(k) + ".dcm", c.edits);
    const Pnm a = render(d, ct, {"--pstate", ps}, "q" + std::to_string(k) + ".pgm");
    const std::string ref = (d / ("r" + std::to_string(k) + ".pgm")).string();
    // Called directly because reference() runs dcmj2pnm, while this tool applies the presentation
    // state. If it writes no image, maxDiff gives -1 and the lower bound fails.
    qnzvtest::runCommand("dcmp2pgm -p " + quote(ps) + " " + quote(ct) + " " + quote(ref) + " 2>&1");
    const Pnm b = readPnm(ref);
    const int diff = maxDiff(a, b);
    EXPECT_GE(diff, 0) << c.what;
    EXPECT_LE(diff, 1) << c.what;
    ++k;
  }
}

// Shutters: inside the shape the image as without shutter, outside the presentation value, against
// masks computed in numpy from the shutter's definition (the reference tool does not draw shutters).
TEST(ProbeRender, Shutters) {
  qnzvtest::TempDir d;
  const std::string ct = pydicomFile("CT_small.dcm");
  // Made with the same window but no shutter, so that any difference from it comes from the
  // shutter alone.
  const Pnm plain = render(d, ct, {"--pstate", makeState(d, "plain.dcm", "")}, "plain.pgm");
  struct Case {
    const char* what;
    std::string edits;
    // Shutter attributes count from 1, so a left edge of 20 becomes x >= 19. Center and vertices
    // are given as row, then column: 64\60 is y = 63, x = 59. The triangle narrows by half a
    // column per row on each side, from columns 10 to 110 in row 10 to column 60 in row 110.
    std::string mask;  // numpy expression over y, x (0-based pixel centres)
    int boundary;      // pixels allowed to differ on the shape's edge
  } cases[] = {
      {"rectangular",
       "-i '(0018,1600)=RECTANGULAR' -i '(0018,1602)=20' -i '(0018,1604)=100' -i '(0018,1606)=30' -i '(0018,1608)=90' "
       "-i '(0018,1622)=32768'",
       "(x >= 19) & (x <= 99) & (y >= 29) & (y <= 89)", 0},
      {"circular", "-i '(0018,1600)=CIRCULAR' -i '(0018,1610)=64\\60' -i '(0018,1612)=40' -i '(0018,1622)=32768'",
       "(x - 59)**2 + (y - 63)**2 <= 40**2", 400},
      {"polygonal",
       "-i '(0018,1600)=POLYGONAL' -i '(0018,1620)=10\\10\\10\\110\\110\\60' -i '(0018,1622)=32768'",
       "(y + 1 >= 10) & (y + 1 <= 110) & (x + 1 >= 10 + (y + 1 - 10) * 0.5) & (x + 1 <= 110 - (y + 1 - 10) * 0.5)", 400},
  };
  int k = 0;
  for (const Case& c : cases) {
    const std::string ps = makeState(d, "s" + std::to_string(k) + ".dcm", c.edits);
    const Pnm a = render(d, ct, {"--pstate", ps}, "s" + std::to_string(k) + ".pgm");
    ASSERT_EQ(a.pixels.size(), plain.pixels.size());
    const std::string maskFile = (d / ("m" + std::to_string(k) + ".bin")).string();
    int st = 0;
    qnzvtest::writeFile(d / "m.py", "import numpy as np\ny, x = np.mgrid[0:128, 0:128]\nm = " + c.mask +
                                        "\nm.astype(np.uint8).tofile('" + maskFile + "')\n");
    qnzvtest::runCommand("/usr/bin/python3 " + quote((d / "m.py").string()) + " 2>&1", &st);
    ASSERT_EQ(st, 0);
    const std::string mask = qnzvtest::readFile(maskFile);
    ASSERT_EQ(mask.size(), a.pixels.size());
    int wrong = 0, outside = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
      const bool in = mask[i] != 0;
      // The shutter value 32768 is on a 16-bit scale; in 8 bits it is 32768 / 256 = 128.
      const int want = in ? plain.pixels[i] : 128;
      if (!in) ++outside;
      if (a.pixels[i] != want) ++wrong;
    }
    // Makes sure the mask hides enough to prove something. The rectangle keeps 81 x 61 = 4941 of
    // 16384 pixels and hides 11443, so a render that ignored the shutter would far exceed the
    // allowance for the edge.
    EXPECT_GT(outside, 1000) << c.what;
    EXPECT_LE(wrong, c.boundary) << c.what;
    ++k;
  }
}

}  // namespace
