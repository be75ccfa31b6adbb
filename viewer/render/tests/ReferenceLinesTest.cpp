// Reference lines between image planes, against an independent computation in numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "ModelTestSupport.h"
#include "QnOriginalImage.h"
#include "ZVimageItem.h"
#include "ZVreferenceLines.h"

namespace {

// The clipped intersection line of plane Q on plane P, by plane algebra and Liang-Barsky clipping.
const char* kScript = R"(
import numpy as np, sys
v = [float(x) for x in sys.argv[1:]]
p, r, c = np.array(v[0:3]), np.array(v[3:6]), np.array(v[6:9]); W, H = v[9], v[10]
q, e1, e2 = np.array(v[11:14]), np.array(v[14:17]), np.array(v[17:20])
nP, nQ = np.cross(r, c), np.cross(e1, e2)
L = np.cross(nP, nQ)
A = np.array([nP, nQ, L]); b = np.array([nP @ p, nQ @ q, 0.0])
X0 = np.linalg.solve(A, b)
u0, v0 = (X0 - p) @ r, (X0 - p) @ c
du, dv = L @ r, L @ c
t0, t1 = -1e18, 1e18
for d, lo, hi, s in ((du, 0, W, u0), (dv, 0, H, v0)):
    if abs(d) < 1e-12:
        if s < lo or s > hi: print('none'); sys.exit()
        continue
    a, b2 = (lo - s) / d, (hi - s) / d
    t0, t1 = max(t0, min(a, b2)), min(t1, max(a, b2))
if t0 >= t1: print('none'); sys.exit()
print(u0 + t0 * du, v0 + t0 * dv, u0 + t1 * du, v0 + t1 * dv)
)";

// A fake frame placed in space by its position, row direction and column direction.
struct Plane : mtest::FakeFrame {
  Plane(const float p[3], const float r[3], const float c[3]) { SetPlane(p, r, c); }
};

// Runs the numpy script on the same two planes and returns the ends it prints. When the script
// prints "none" the first read fails and the vector is empty.
std::vector<double> script(const float p[3], const float r[3], const float c[3], double W, double H, const float q[3],
                           const float e1[3], const float e2[3]) {
  qnzvtest::TempDir d;
  qnzvtest::writeFile(d / "s.py", kScript);
  std::ostringstream args;
  // The order must match the indices in the script: nine numbers for the first plane, then W and
  // H, then nine for the second, 20 in all. The second plane has no extent because it is taken as
  // unbounded.
  for (const float* v : {p, r, c}) args << v[0] << ' ' << v[1] << ' ' << v[2] << ' ';
  args << W << ' ' << H << ' ';
  for (const float* v : {q, e1, e2}) args << v[0] << ' ' << v[1] << ' ' << v[2] << ' ';
  const std::string out = qnzvtest::runCommand("/usr/bin/python3 " + (d / "s.py").string() + " " + args.str());
  std::istringstream in(out);
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

void expectSameSegment(double x1, double y1, double x2, double y2, const std::vector<double>& s) {
  // Stops here unless there are four numbers, as the lines below index all of them.
  ASSERT_EQ(s.size(), 4u);
  // The two methods may report the ends in opposite order, so either pairing passes, with half a
  // millimetre of tolerance.
  const bool direct = std::hypot(x1 - s[0], y1 - s[1]) < 0.5 && std::hypot(x2 - s[2], y2 - s[3]) < 0.5;
  const bool swapped = std::hypot(x1 - s[2], y1 - s[3]) < 0.5 && std::hypot(x2 - s[0], y2 - s[1]) < 0.5;
  EXPECT_TRUE(direct || swapped) << x1 << "," << y1 << " " << x2 << "," << y2 << " vs " << s[0] << "," << s[1] << " "
                                 << s[2] << "," << s[3];
}

// Checks both sides of the 20 degree limit, a plane tilted about the other axis, a line that
// touches one corner, and the null handling of the vector helpers.
TEST(ReferenceLines, AnglesAndCorners) {
  const float p[3] = {0, 0, 0}, r[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  Plane axial(p, r, c);
  ZVpatientOrientation* P = new ZVpatientOrientation();
  P->SetFrame(&axial);
  P->SetValues(200, 100);
  struct Case {
    double degrees;
    // The squared sine of 19.9 degrees is about 0.1159, just under the limit of 0.1170, so no line
    // is expected; at 30 degrees it is 0.25.
    bool line;
  } cases[] = {{15, false}, {19.9, false}, {30, true}, {90, true}};
  for (const Case& k : cases) {
    // The tilt turns about a line that lies in both planes, so every accepted angle gives the same
    // cut, from (0, 40) to (200, 40).
    const double a = k.degrees * M_PI / 180;
    // Tilted about the row axis through (0, 40, 0).
    const float q[3] = {0, 40, 0}, e1[3] = {1, 0, 0}, e2[3] = {0, static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    Plane other(q, e1, e2);
    ZVpatientOrientation* Q = new ZVpatientOrientation();
    Q->SetFrame(&other);
    Q->SetValues(200, 100);
    double x1, y1, x2, y2;
    EXPECT_EQ(ZVintersectPlanes(P, Q, &x1, &y1, &x2, &y2), k.line ? 1 : 0) << k.degrees;
    if (k.line) expectSameSegment(x1, y1, x2, y2, script(p, r, c, 200, 100, q, e1, e2));
    Q->Release();
  }
  // An oblique plane at 30 degrees about another axis.
  const float q2[3] = {50, 20, -5};
  const float e1[3] = {0.8660254f, 0, 0.5f}, e2[3] = {0, 1, 0};
  Plane oblique(q2, e1, e2);
  // No SetValues here: clipping uses the extent of the first plane alone. This plane reaches z = 0
  // after 10 mm along its rows, so the cut is the upright line at u = 50 + 8.66 = 58.66.
  ZVpatientOrientation* Q2 = new ZVpatientOrientation();
  Q2->SetFrame(&oblique);
  double x1, y1, x2, y2;
  ASSERT_EQ(ZVintersectPlanes(P, Q2, &x1, &y1, &x2, &y2), 1);
  expectSameSegment(x1, y1, x2, y2, script(p, r, c, 200, 100, q2, e1, e2));
  Q2->Release();
  // A line through the corner (0, 0) only, from outside: no line.
  const float q3[3] = {0, 0, 0}, f1[3] = {0.70710678f, -0.70710678f, 0}, f2[3] = {0, 0, 1};
  // The cut is the line v = -u, which meets the image at (0, 0) alone. Top and left edge both
  // report that point, so this exercises the test for two equal hits and not the one for a missing
  // hit.
  Plane corner(q3, f1, f2);
  ZVpatientOrientation* Q3 = new ZVpatientOrientation();
  Q3->SetFrame(&corner);
  EXPECT_EQ(ZVintersectPlanes(P, Q3, &x1, &y1, &x2, &y2), 0);
  Q3->Release();
  P->Release();
  // The 7 is a marker: a call refused for a null input must leave the output as it was.
  float out = 7;
  EXPECT_EQ(ZVvec3Dot(nullptr, r, &out), -8);
  EXPECT_EQ(out, 7);
  EXPECT_EQ(ZVvec3Cross(r, c, nullptr), -8);
  float n[3];
  EXPECT_EQ(ZVvec3Cross(r, c, n), 0);
  // Row x column points along positive z for this plane, which fixes the sign convention of the
  // cross product.
  EXPECT_EQ(n[2], 1);
}

TEST(ReferenceLines, OrthogonalMrSeriesOfDicomdirTests) {
  mtest::ensureApp();
  const auto dir = mtest::dicomdirTests() / "98892003/MR2";
  const char* names[3] = {"4950", "5011", "4981"};  // coronal, sagittal, axial localizers
  ZVimageItem* items[3];
  CQnOriginalImage* images[3];
  ZVpatientOrientation* planes[3];
  for (int i = 0; i < 3; ++i) {
    items[i] = ZVimageItem::Open((dir / names[i]).string());
    ASSERT_TRUE(items[i]);
    images[i] = new CQnOriginalImage({items[i]});
    items[i]->Release();
    planes[i] = new ZVpatientOrientation();
    // This also sets the extent from the stored columns and rows, so the SetValues call below has
    // to come after it.
    planes[i]->SetFromFrame(images[i]->GetFrame(0), 1);
    // The files are 16 x 16 reductions of 256-pixel localizers that kept their pixel spacing: the
    // planes get the extent of the acquisition.
    planes[i]->SetValues(256 * images[i]->GetFrame(0)->GetPixelSpacingX(), 256 * images[i]->GetFrame(0)->GetPixelSpacingY());
  }
  // The checks tie the order of the names to the plane kinds: coronal 3, sagittal 2, axial 1.
  EXPECT_EQ(images[0]->GetFrame(0)->GetPlaneKind(), 3);
  EXPECT_EQ(images[1]->GetFrame(0)->GetPlaneKind(), 2);
  EXPECT_EQ(images[2]->GetFrame(0)->GetPlaneKind(), 1);
  // The sagittal and the axial lines on the coronal image, and where they cross.
  double seg[2][4];
  // Plane 0 is the one drawn on; planes 1 and 2 cut it and fill seg[0] and seg[1].
  for (int k = 1; k <= 2; ++k) {
    CZVframe* f = images[0]->GetFrame(0);
    CZVframe* g = images[k]->GetFrame(0);
    ASSERT_EQ(ZVintersectPlanes(planes[0], planes[k], &seg[k - 1][0], &seg[k - 1][1], &seg[k - 1][2], &seg[k - 1][3]), 1);
    expectSameSegment(seg[k - 1][0], seg[k - 1][1], seg[k - 1][2], seg[k - 1][3],
                      script(f->GetPosition(), f->GetOrientation()->row, f->GetOrientation()->column, planes[0]->widthMm,
                             planes[0]->heightMm, g->GetPosition(), g->GetOrientation()->row, g->GetOrientation()->column));
  }
  // Crossing point of the two lines (2D), against the point of all three planes solved in numpy.
  auto cross2 = [](const double* a, const double* b, double& x, double& y) {
    const double d1x = a[2] - a[0], d1y = a[3] - a[1], d2x = b[2] - b[0], d2y = b[3] - b[1];
    const double den = d1x * d2y - d1y * d2x;
    // t is the position of the crossing along the first segment, 0 at its start and 1 at its end.
    // den would be zero for parallel lines, which the sagittal and axial cuts are not.
    const double t = ((b[0] - a[0]) * d2y - (b[1] - a[1]) * d2x) / den;
    x = a[0] + t * d1x;
    y = a[1] + t * d1y;
  };
  double cx, cy;
  cross2(seg[0], seg[1], cx, cy);
  std::ostringstream s;
  s << "import numpy as np\nrows = []\nrhs = []\n";
  // Each plane adds one equation n . X = n . p, so the three together have a single solution: the
  // point common to all planes.
  for (int i = 0; i < 3; ++i) {
    CZVframe* f = images[i]->GetFrame(0);
    const float *p = f->GetPosition(), *r = f->GetOrientation()->row, *c = f->GetOrientation()->column;
    s << "n = np.cross([" << r[0] << "," << r[1] << "," << r[2] << "],[" << c[0] << "," << c[1] << "," << c[2]
      << "])\nrows.append(n)\nrhs.append(n @ np.array([" << p[0] << "," << p[1] << "," << p[2] << "]))\n";
  }
  CZVframe* f0 = images[0]->GetFrame(0);
  const float *p0 = f0->GetPosition(), *r0 = f0->GetOrientation()->row, *c0 = f0->GetOrientation()->column;
  // The offset from the coronal position is projected on its row and column directions, giving the
  // same millimetre coordinates as cx and cy.
  s << "X = np.linalg.solve(np.array(rows), np.array(rhs))\nd = X - np.array([" << p0[0] << "," << p0[1] << "," << p0[2]
    << "])\nprint(d @ np.array([" << r0[0] << "," << r0[1] << "," << r0[2] << "]), d @ np.array([" << c0[0] << "," << c0[1]
    << "," << c0[2] << "]))\n";
  std::istringstream in(mtest::python(s.str()));
  // With empty output both values stay NaN, and a comparison with NaN fails rather than passing by
  // accident.
  double ex = NAN, ey = NAN;
  in >> ex >> ey;
  EXPECT_NEAR(cx, ex, 0.5);
  EXPECT_NEAR(cy, ey, 0.5);
  for (int i = 0; i < 3; ++i) {
    planes[i]->Release();
    images[i]->Release();
  }
}

}  // namespace
