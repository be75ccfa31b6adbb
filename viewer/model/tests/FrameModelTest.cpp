// Frames and images over real series: plane kinds, slice order, stack geometry, spacing, multi-frame
// files and the sort criteria.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "ModelTestSupport.h"
#include "QnzvSeries.h"
#include "QnOriginalImage.h"
#include "ZVimageItem.h"

namespace fs = std::filesystem;

namespace {

// The files that open; each that does not fails the test.
CQnOriginalImage* openSeries(const std::vector<std::string>& files) {
  // A file that does not open is reported without ending the test, so the image may hold fewer
  // frames than there were files; tests that pair files with frames compare the counts first.
  std::vector<std::string> unopened;
  CQnOriginalImage* image = qnzvtest::openSeries(files, &unopened);
  for (const auto& f : unopened) ADD_FAILURE() << "does not open: " << f;
  return image;
}

// The order matters: tests use the same index for a file and for its frame.
std::vector<std::string> filesOf(const fs::path& dir) { return qnzvtest::sortedFiles(dir); }

// Image Position and Orientation (Patient) as dcmdump shows them.
void dumpGeometry(const std::string& file, double pos[3], double ori[6]) {
  // +L makes dcmdump print long values whole; a shortened one would lack the closing bracket that
  // the patterns below look for.
  const std::string out = mtest::sh("dcmdump +L +P 0020,0032 +P 0020,0037 '" + file + "'");
  std::smatch m;
  // DICOM separates the values of one element with a backslash, so "1\0\0\0\1\0" becomes six
  // numbers.
  auto numbers = [](const std::string& s) {
    std::vector<double> v;
    std::stringstream ss(s);
    std::string part;
    while (std::getline(ss, part, '\\')) v.push_back(std::atof(part.c_str()));
    return v;
  };
  // A failing ASSERT returns without a value, so this helper has to stay void and answer through
  // its arrays.
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(\(0020,0032\) DS \[([^\]]*)\])"))) << out;
  auto p = numbers(m[1]);
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(\(0020,0037\) DS \[([^\]]*)\])"))) << out;
  auto o = numbers(m[1]);
  ASSERT_EQ(p.size(), 3u);
  ASSERT_EQ(o.size(), 6u);
  std::copy(p.begin(), p.end(), pos);
  std::copy(o.begin(), o.end(), ori);
}

// The normal is the cross product of the row and column directions, and its largest component by
// magnitude picks the kind: z gives 1, x gives 2, y gives 3. Row (0,1,0) with column (0,0,-1)
// gives (-1,0,0), hence 2. A tie with z goes to 1, and a tie of x and y above z goes to 3. It is
// computed here from the dumped header, apart from the model's own ZVplaneKindOfNormal.
int planeOf(const double o[6]) {
  const double n[3] = {o[1] * o[5] - o[2] * o[4], o[2] * o[3] - o[0] * o[5], o[0] * o[4] - o[1] * o[3]};
  const double x = std::fabs(n[0]), y = std::fabs(n[1]), z = std::fabs(n[2]);
  if (y < x) return x > z ? 2 : 1;
  return z < y ? 3 : 1;
}

TEST(FrameModel, PlaneKindsAndSliceOrderMatchTheHeaders) {
  mtest::ensureApp();
  const fs::path root = mtest::dicomdirTests();
  for (const char* series : {"77654033/CT2", "98892001/CT5N", "98892001/CT2N", "98892003/MR2", "98892003/MR700"}) {
    auto files = filesOf(root / series);
    ASSERT_FALSE(files.empty()) << series;
    CQnOriginalImage* image = openSeries(files);
    // The loop below takes frame i to come from file i, which needs one frame for each file.
    ASSERT_EQ(image->GetFrameCount(), static_cast<int>(files.size()));
    std::map<CZVframe*, double> coordinate;
    for (size_t i = 0; i < files.size(); ++i) {
      double p[3], o[6];
      dumpGeometry(files[i], p, o);
      CZVframe* f = image->GetFrame(static_cast<int>(i));
      const int kind = planeOf(o);
      EXPECT_EQ(f->GetPlaneKind(), kind) << files[i];
      // The slice position is the patient coordinate on the axis nearest the normal: z for kind 1,
      // x for kind 2 and y for kind 3. It is kept by frame pointer because the sort below changes
      // the order.
      coordinate[f] = kind == 1 ? p[2] : kind == 2 ? p[0] : p[1];
      EXPECT_NEAR(f->GetSlicePosition(), coordinate[f], 1e-3) << files[i];
    }
    // Criterion 4 orders by the position on the normal axis when the kinds agree.
    std::vector<CZVframe*> frames = image->Frames();
    // The sort works on a copy of the frame list. Being stable, it leaves frames that compare
    // equal in their file order.
    std::stable_sort(frames.begin(), frames.end(), [](CZVframe* a, CZVframe* b) { return CZVframeCompare(a, b, 4) < 0; });
    // Neighbours of different kinds are skipped, as their coordinates lie on different axes and
    // the criterion then falls back to key B. The slack of 1e-4 allows for positions so close that
    // the comparison calls them equal.
    for (size_t i = 1; i < frames.size(); ++i)
      if (frames[i]->GetPlaneKind() == frames[i - 1]->GetPlaneKind())
        EXPECT_LE(coordinate[frames[i - 1]], coordinate[frames[i]] + 1e-4) << series;
    image->Release();
  }
}

TEST(FrameModel, StackSpacingMatchesAnIndependentScript) {
  mtest::ensureApp();
  const fs::path dir = mtest::dicomdirTests() / "98892001/CT5N";
  // The expected value is the mean gap, the whole extent divided by the number of gaps. Printing
  // five decimals rounds by at most 0.000005, which stays inside the 1e-5 allowed below.
  const std::string script = "import pydicom, glob\n"
                             "z = sorted(float(pydicom.dcmread(f).ImagePositionPatient[2]) for f in glob.glob('" +
                             dir.string() + "/*'))\n"
                             "print('%.5f' % ((z[-1] - z[0]) / (len(z) - 1)))\n";
  const double expected = std::atof(mtest::python(script).c_str());
  // atof answers 0 for output that is not a number, so this also catches a script that failed.
  ASSERT_GT(expected, 0);
  CQnOriginalImage* image = openSeries(filesOf(dir));
  ZVstackGeometry g;
  ASSERT_TRUE(image->GetStackGeometry(&g));
  // Kind 1 means the stack runs along z, the coordinate the script measured.
  EXPECT_EQ(g.planeKind, 1);
  EXPECT_NEAR(g.spacing, expected, 1e-5);
  EXPECT_TRUE(image->IsRegularStack());
  image->Release();

  // The CT2 series has one big gap: no geometry.
  CQnOriginalImage* irregular = openSeries(filesOf(mtest::dicomdirTests() / "77654033/CT2"));
  EXPECT_FALSE(irregular->GetStackGeometry(&g));
  EXPECT_FALSE(irregular->IsRegularStack());
  irregular->Release();
}

TEST(FrameModel, OneGapOnePointFivePercentOffBreaksTheStack) {
  mtest::ensureApp();
  qnzvtest::TempDir d;
  const auto files = filesOf(mtest::dicomdirTests() / "98892001/CT5N");
  // Positions 0, 2.5, 5, 7.5375 (1.5 % of 2.5 too far), 10.0375: and the control, 2 % tolerance off.
  const double z[5] = {0, 2.5, 5, 7.5375, 10.0375};
  std::vector<std::string> copies;
  // The array z is indexed by file, so the series may have at most five files, and the check of
  // frame 3 needs at least four.
  for (size_t i = 0; i < files.size(); ++i) {
    // dcmodify changes files in place, so it works on copies in the temporary directory; -nb keeps
    // it from leaving backup files among them.
    const std::string out = (d / ("f" + std::to_string(i))).string();
    fs::copy_file(files[i], out);
    char pos[64];
    // x and y are the same for each slice, so only the z steps differ: 2.5, 2.5, 2.5375, 2.5. Four
    // decimals are needed to keep 7.5375 exact.
    std::snprintf(pos, sizeof pos, "-72.2\\-143\\%.4f", z[i]);
    mtest::sh("dcmodify -nb -m '(0020,0032)=" + std::string(pos) + "' '" + out + "'");
    copies.push_back(out);
  }
  CQnOriginalImage* image = openSeries(copies);
  ZVstackGeometry g;
  // This shows that the edited position reached the model, so the missing geometry below comes
  // from the gap and not from a failed edit.
  EXPECT_NEAR(image->GetFrame(3)->GetSlicePosition(), 7.5375, 1e-4);
  EXPECT_FALSE(image->GetStackGeometry(&g));
  image->Release();
}

TEST(FrameModel, MultiFrameFileGivesOneFramePerFrame) {
  mtest::ensureApp();
  qnzvtest::TempDir d;
  const std::string out = (d / "mf16.dcm").string();
  // The file keeps the one position of its source and adds a slice spacing of 2, so the positions
  // of the later frames have to be derived.
  const std::string script =
      "import numpy as np, pydicom\n"
      "ds = pydicom.dcmread('" + mtest::pydicom("MR_small.dcm") + "')\n"
      "a = np.stack([ds.pixel_array + i for i in range(16)]).astype(ds.pixel_array.dtype)\n"
      "ds.NumberOfFrames = 16\n"
      "ds.SpacingBetweenSlices = 2.0\n"
      "ds.PixelData = a.tobytes()\n"
      "ds.save_as('" + out + "')\n";
  int st = 0;
  mtest::python(script, &st);
  ASSERT_EQ(st, 0);
  CQnOriginalImage* image = openSeries({out});
  ASSERT_EQ(image->GetFrameCount(), 16);
  // p0 + i s n along the normal.
  const float* p0 = image->GetFrame(0)->GetPosition();
  const float* p5 = image->GetFrame(5)->GetPosition();
  // The positions come as pointers, so both are tested before the loop reads through them.
  ASSERT_TRUE(p0 && p5);
  float n[3];
  image->GetFrame(0)->GetOrientation()->Normal(n);
  // Frame 5 lies five steps of 2.0 from frame 0, so each coordinate differs by 10 times that
  // component of the normal.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(p5[k] - p0[k], 5 * 2.0 * n[k], 1e-3);
  ZVstackGeometry g;
  ASSERT_TRUE(image->GetStackGeometry(&g));
  EXPECT_NEAR(g.spacing, 2.0, 1e-5);
  // The low 16 bits of key B hold the frame's index within its file, counted from 0, so the last
  // of sixteen has 15.
  EXPECT_EQ(static_cast<CQnOriginalFrame*>(image->GetFrame(15))->GetSortKeyB() & 0xFFFF, 15u);
  image->Release();
}

TEST(FrameModel, ImagerPixelSpacingIsKnownOnTheFirstRequest) {
  mtest::ensureApp();
  const std::string cr = (mtest::dicomdirTests() / "77654033/CR1/6154").string();
  const std::string out = mtest::sh("dcmdump +P 0018,1164 '" + cr + "'");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(\(0018,1164\) DS \[([-0-9.]+)\\([-0-9.]+)\])"))) << out;
  // The first value is the distance between rows and belongs to Y; the second is the distance
  // between columns and belongs to X.
  const double row = std::atof(m[1].str().c_str()), col = std::atof(m[2].str().c_str());
  CQnOriginalImage* image = openSeries({cr});
  CZVframe* f = image->GetFrame(0);
  // This is the first question put to the frame, so the answer cannot rely on an earlier getter
  // having read the spacing.
  EXPECT_TRUE(f->IsPixelSpacingKnown());
  EXPECT_NEAR(f->GetPixelSpacingY(), row, 1e-6);
  EXPECT_NEAR(f->GetPixelSpacingX(), col, 1e-6);
  image->Release();

  // A CT with Pixel Spacing: its own values.
  CQnOriginalImage* ct = openSeries({mtest::pydicom("CT_small.dcm")});
  EXPECT_TRUE(ct->GetFrame(0)->IsPixelSpacingKnown());
  ct->Release();
}

TEST(FrameModel, CompareCriteria) {
  using mtest::FakeFrame;
  // Row x with column y has its normal along z (kind 1); row y with column z has it along x (kind
  // 2).
  const float ax[3] = {1, 0, 0}, ay[3] = {0, 1, 0}, az[3] = {0, 0, 1};
  auto* axial = new ZVframeOrientation(ax, ay);
  auto* sagittal = new ZVframeOrientation(ay, az);
  FakeFrame a, b, c, s;
  // The keys of a and b are set to disagree: a has the larger key A and integer key but the
  // smaller key B, so a criterion that read the wrong kind of key could show the wrong sign.
  a.keyA = 2; a.keyB = 0x10000; a.SetIntegerKey(5); a.SetOrientation(axial);
  b.keyA = 1; b.keyB = 0x20000; b.SetIntegerKey(-1); b.SetOrientation(axial);
  c.keyA = 1; c.keyB = 0x30000; c.SetOrientation(axial);
  s.keyB = 0xFFFFFFFF;  // unsigned: sorts last
  s.SetOrientation(sagittal);
  const float pa[3] = {0, 0, 10}, pb[3] = {0, 0, 10.00005f}, pc[3] = {0, 0, -3}, ps[3] = {1, 0, 0};
  a.SetPosition(pa); b.SetPosition(pb); c.SetPosition(pc); s.SetPosition(ps);
  FakeFrame none;  // no orientation: plane kind 0
  none.keyB = 0x15000;
  // Criteria 0 and 1, 2 and 3, 4 and 5, 6 and 7 are opposite orders, so the same pair changes sign
  // between them; 8 and 99 find a and b equal. The key B fallback turns round as well: 0x15000 is
  // above a's 0x10000, giving 1 under criterion 4, and below b's 0x20000, giving 1 under criterion
  // 5. A null frame sorts after a real one, and two nulls are equal.
  struct Case {
    CZVframe *x, *y;
    int criterion, result;
  } cases[] = {
      {&a, &b, 0, -1}, {&a, &b, 1, 1}, {&a, &b, 2, 1}, {&a, &b, 3, -1},
      {&a, &b, 4, 0},  {&a, &b, 5, 0},                                   // 0.00005 apart: equal
      {&c, &a, 4, -1}, {&c, &a, 5, 1},
      {&a, &s, 4, -1},                                                   // kinds differ: key B, unsigned
      {&none, &a, 4, 1}, {&none, &b, 5, 1},                              // no plane kind: key B
      {&a, &b, 6, 1},  {&a, &b, 7, -1}, {&a, &b, 8, 0}, {&a, &b, 99, 0},
      {nullptr, &a, 0, 1}, {&a, nullptr, 0, -1}, {nullptr, nullptr, 4, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(CZVframeCompare(k.x, k.y, k.criterion), k.result) << "criterion " << k.criterion;
  // A frame without an orientation answers 0 for both, so a slice position of 0 means something
  // only when the plane kind is not 0.
  EXPECT_EQ(none.GetPlaneKind(), 0);
  EXPECT_EQ(none.GetSlicePosition(), 0);
  axial->Release();
  sagittal->Release();
}

TEST(FrameModel, OrientationHelpers) {
  // The second column is the first turned by 0.5235988 radians (30 degrees) about the row axis,
  // which tilts the normal by the same angle.
  const float r[3] = {1, 0, 0}, c[3] = {0, 1, 0}, c30[3] = {0, std::cos(0.5235988f), std::sin(0.5235988f)};
  auto* a = new ZVframeOrientation(r, c);
  auto* b = new ZVframeOrientation(r, c30);
  EXPECT_NEAR(a->AngleTo(*b), 0.5235988, 1e-5);
  EXPECT_NEAR(a->AngleTo(*a), 0.0, 1e-6);  // acos of a clamped dot product, never NaN
  EXPECT_FALSE(a->Equals(*b));
  a->Release();
  b->Release();
  // These normals need not have unit length, since only the largest magnitude counts: n3 gives 3
  // although its y is negative. The zero vector has no largest axis and gives 0.
  const float n1[3] = {0, 0, 1}, n2[3] = {1, 0.2f, 0.1f}, n3[3] = {0, -1, 0.3f}, n0[3] = {0, 0, 0};
  EXPECT_EQ(ZVplaneKindOfNormal(n1), 1);
  EXPECT_EQ(ZVplaneKindOfNormal(n2), 2);
  EXPECT_EQ(ZVplaneKindOfNormal(n3), 3);
  EXPECT_EQ(ZVplaneKindOfNormal(n0), 0);
}

}  // namespace

namespace {

TEST(FrameModel, EnhancedFilesTakePositionsFromTheFunctionalGroups) {
  mtest::ensureApp();
  qnzvtest::TempDir d;
  const std::string out = (d / "enh.dcm").string();
  int st = 0;
  // The position and orientation are deleted from the top level, so they can only be found in the
  // groups: the positions in the item of each frame, the orientation once in the shared item.
  const std::string log = mtest::python(
      "import numpy as np, pydicom\nfrom pydicom.dataset import Dataset\n"
      "ds = pydicom.dcmread('" + mtest::pydicom("MR_small.dcm") + "')\n"
      "a = np.stack([ds.pixel_array] * 3)\n"
      "ds.NumberOfFrames = 3\nds.PixelData = a.tobytes()\n"
      "del ds.ImagePositionPatient\ndel ds.ImageOrientationPatient\n"
      "def item(pos):\n"
      "    f = Dataset(); p = Dataset(); p.ImagePositionPatient = pos; f.PlanePositionSequence = [p]; return f\n"
      "ds.PerFrameFunctionalGroupsSequence = [item([1, 2, 3]), item([1, 2, 7.5]), item([4, -2, 11])]\n"
      "sh = Dataset(); o = Dataset(); o.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]; sh.PlaneOrientationSequence = [o]\n"
      "ds.SharedFunctionalGroupsSequence = [sh]\n"
      "ds.save_as('" + out + "')\n",
      &st);
  ASSERT_EQ(st, 0) << log;
  CQnOriginalImage* image = openSeries({out});
  ASSERT_EQ(image->GetFrameCount(), 3);
  // The steps are uneven, (0, 0, 4.5) and then (3, -4, 3.5), so positions extrapolated from the
  // first frame would not match.
  const float want[3][3] = {{1, 2, 3}, {1, 2, 7.5f}, {4, -2, 11}};
  for (int i = 0; i < 3; ++i) {
    const float* p = image->GetFrame(i)->GetPosition();
    ASSERT_TRUE(p);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(p[k], want[i][k]) << i;
    // The shared orientation has its normal along z, so each frame must report kind 1 although its
    // own item holds no orientation.
    EXPECT_EQ(image->GetFrame(i)->GetPlaneKind(), 1);
  }
  image->Release();
}

TEST(FrameModel, StandardViewOfThePlane) {
  struct Case {
    float row[3], column[3];
    int state;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, 0},    // axial as displayed
      {{-1, 0, 0}, {0, 1, 0}, 1},   // axial, rows running right to left: mirrored
      {{1, 0, 0}, {0, -1, 0}, 2},   // axial upside down
      {{0, 1, 0}, {0, 0, -1}, 0},   // sagittal as displayed
      {{1, 0, 0}, {0, 0, -1}, 0},   // coronal as displayed
      {{0, 0, -1}, {1, 0, 0}, 7},   // coronal with the axes exchanged
  };
  for (const Case& c : cases) {
    mtest::FakeFrame f;
    auto* o = new ZVframeOrientation(c.row, c.column);
    f.SetOrientation(o);
    // The frame has to hold a reference of its own, because MapOrientation reads the orientation
    // after this one is dropped.
    o->Release();
    BAorientation out;
    ASSERT_TRUE(f.MapOrientation(&out));
    EXPECT_EQ(out.get(), c.state) << c.row[0] << c.row[1] << c.row[2];
  }
  mtest::FakeFrame none;
  BAorientation out;
  // Without an orientation there is nothing to map, so a caller has to test the result before
  // using the output.
  EXPECT_FALSE(none.MapOrientation(&out));
}

}  // namespace
