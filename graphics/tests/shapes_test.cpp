// Geometry of the annotation models: clamping, offsets, points, anchors, rotation, the ellipse given by
// axes, the double line and the parallel lines.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "GRframe.h"
#include "GRshapes.h"
#include "GRtestSupport.h"

namespace {

// Gives the shape a single frame, key (1, w, h), and starts it at (x, y). The w and h in that key
// are the image limits that the clamping and offset cases below count on. A refused Init is
// reported without stopping the test.
template <class T>
T* made(T* shape, int w, int h, double x = 0, double y = 0) {
  const GRframeIndex k = grKey(1, w, h);
  EXPECT_TRUE(shape->Init(1, nullptr, x, y, k, {k}));
  return shape;
}

// Reads a point back through GetPoint, so the tests compare what the shape stored and not what was
// passed in. The return value is ignored: pass only an index that exists.
GRpt point(const CGRcore& c, int i) {
  GRpt p;
  c.GetPoint(i, &p, nullptr);
  return p;
}

// A refused Init must also leave no trace, so the list of UIDs is checked as well as the result.
TEST(GRshapes, InitWithoutFramesIsRefused) {
  CGRcoreLine line;
  EXPECT_FALSE(line.Init(1, nullptr, 1, 1, grKey(1, 10, 10), {}));
  EXPECT_EQ(line.Uis().size(), 0u);
}

// The valid range is closed at both ends: in a 100 x 80 image x = 100 and y = 80 are kept, while
// 100.5 becomes 100. Each coordinate is clamped by itself and fractions inside the range survive,
// so (50.25, -7) becomes (50.25, 0).
TEST(GRshapes, StoredPointsAreClampedIntoTheImage) {
  struct Case {
    GRpt in, out;
  } cases[] = {{{-0.5, 3}, {0, 3}},      {{100, 80}, {100, 80}},  {{100.5, 81}, {100, 80}},
               {{50.25, -7}, {50.25, 0}}, {{-1e9, 1e9}, {0, 80}}, {{99.999, 79.5}, {99.999, 79.5}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y);
    CGRcoreLine line;
    made(&line, 100, 80);
    line.SetPoint(1, c.in);
    EXPECT_EQ(point(line, 1), c.out);
    CGRcorePoly poly(0xFF, 1, true);
    made(&poly, 100, 80);
    // Init already leaves two points, so the added one is read back at index 2.
    ASSERT_TRUE(poly.AddPoint(c.in));
    EXPECT_EQ(point(poly, 2), c.out);
    CGRcorePoint pt;
    made(&pt, 100, 80);
    pt.SetPoint(5, c.in);  // any index sets the point
    EXPECT_EQ(point(pt, 0), c.out);
    // Scaling clamps too.
    CGRcoreRect r;
    made(&r, 100, 80, 50, 40);
    r.SetPoint(1, {60, 50});
    // Scaling (60, 50) about (50, 40) by 100 gives (1050, 1040), far outside the image, and the
    // stored corner ends at (100, 80).
    r.Scale({50, 40}, 100, 100);
    EXPECT_EQ(point(r, 1), (GRpt{100, 80}));
  }
}

// The delta is shortened instead of each point being clamped. A box from x 10 to 50 moved by 70
// would end at 120, so the move becomes 50 and the box spans 60 to 100, still 40 wide. Clamping
// the points one by one would squash it.
TEST(GRshapes, AnOffsetPastTheEdgeShiftsTheWholeShapeAndKeepsItsSize) {
  struct Case {
    GRpt delta, a, b;
  } cases[] = {
      {{70, 0}, {60, 10}, {100, 30}},    // past the right edge
      {{-20, -15}, {0, 0}, {40, 20}},    // past the left and top edges
      {{5, 100}, {15, 60}, {55, 80}},    // past the bottom
      {{3, 4}, {13, 14}, {53, 34}},      // inside: plain move
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delta.x << "," << c.delta.y);
    CGRcoreRect r;
    made(&r, 100, 80, 10, 10);
    r.SetPoint(1, {50, 30});
    r.Offset(c.delta);
    EXPECT_EQ(point(r, 0), c.a);
    EXPECT_EQ(point(r, 1), c.b);
    CGRcorePoly p(0xFF, 1, false);
    made(&p, 100, 80, 10, 10);
    p.SetPoint(1, {50, 30});
    p.AddPoint({30, 10});
    p.Offset(c.delta);
    EXPECT_EQ(point(p, 0), c.a);
    EXPECT_EQ(point(p, 1), c.b);
    // The third point lies 20 to the right of the first. The same distance after the move shows
    // that inner vertices get the shortened delta too.
    EXPECT_EQ(point(p, 2).x - point(p, 0).x, 20);
  }
}

// The last constructor argument chooses the open polyline (true) or the closed polygon (false),
// and the rules differ: only the closed one accepts a fill.
TEST(GRshapes, PolylinePointRules) {
  CGRcorePoly two(0xFF, 1, true);
  made(&two, 100, 100, 5, 5);
  ASSERT_EQ(two.GetPointCount(), 2);  // the fixed first point and the moving one
  EXPECT_FALSE(two.RemovePoint(0));
  EXPECT_FALSE(two.SetFilled(true));  // an open polyline is never filled
  CGRcorePoly poly(0xFF, 1, false);
  made(&poly, 100, 100, 5, 5);
  poly.AddPoint({50, 50});
  // The polygon has three points here, so 3 is the first index past the end. Removing index 1
  // afterwards brings it back to two.
  EXPECT_FALSE(poly.RemovePoint(3));
  EXPECT_FALSE(poly.RemovePoint(-1));
  EXPECT_TRUE(poly.RemovePoint(1));
  EXPECT_EQ(poly.GetPointCount(), 2);
  EXPECT_TRUE(poly.SetFilled(true));
  EXPECT_TRUE(poly.IsFilled());
  EXPECT_EQ(poly.GetBrush().style, GR_BS_SOLID);

  // An angle has two points after Init, takes one more and then refuses; the refused call must
  // leave the count at three.
  CGRcoreAngle angle;
  made(&angle, 100, 100, 5, 5);
  EXPECT_TRUE(angle.AddPoint({20, 20}));
  EXPECT_FALSE(angle.AddPoint({30, 30}));  // a fourth point
  EXPECT_EQ(angle.GetPointCount(), 3);

  CGRcoreFreeHand free(0xFF, 1, true);
  made(&free, 2000, 2000);
  // The image is 2000 x 2000 so that no x up to 999 is clamped, which would spoil the check of the
  // last point.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(free.AddPoint({double(i), double(i % 7)}));
  EXPECT_EQ(free.GetPointCount(), 1002);
  EXPECT_GE(free.Capacity(), 1002);
  // Storage grows in blocks of 32 points. The 1002 points, two from Init and 1000 added, therefore
  // need a capacity of at least 1024.
  EXPECT_EQ(free.Capacity() % 32, 0);
  EXPECT_EQ(point(free, 1001), (GRpt{999, 999 % 7}));
}

// Pins the numeric type codes, with 15, 17 and 18 giving no shape, and the defaults that depend on
// the type. The caller owns what GRnewShape returns, hence the delete and the unique_ptrs.
TEST(GRshapes, TypeCodesAndDefaults) {
  const int types[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16};
  for (int t : types) {
    CGRcore* c = GRnewShape(t, 0x00123456, 3, 24, 1);
    ASSERT_NE(c, nullptr) << t;
    EXPECT_EQ(c->GetType(), t);
    delete c;
  }
  EXPECT_EQ(GRnewShape(15, 0, 1, 12, 0), nullptr);
  EXPECT_EQ(GRnewShape(17, 0, 1, 12, 0), nullptr);
  EXPECT_EQ(GRnewShape(18, 0, 1, 12, 0), nullptr);
  std::unique_ptr<CGRcore> arrow(GRnewShape(GR_ARROW, 0x00123456, 3, 24, 1));
  // The same arguments give an arrow a solid brush and a rectangle an empty one: the fill default
  // comes from the type.
  EXPECT_EQ(arrow->GetBrush().style, GR_BS_SOLID);
  EXPECT_EQ(arrow->GetPen().width, 3);
  std::unique_ptr<CGRcore> rect(GRnewShape(GR_RECT, 0x00123456, 3, 24, 1));
  EXPECT_EQ(rect->GetBrush().style, GR_BS_NULL);
  std::unique_ptr<CGRcoreText> text(static_cast<CGRcoreText*>(GRnewShape(GR_TEXT, 0x00123456, 3, 24, 1)));
  EXPECT_EQ(text->GetPen().width, 0);
  EXPECT_EQ(text->Data().textFlags, 4);
  // The point size is turned into pixels and stored negative: at 96 pixels per inch, 24 points
  // give 24 * 96 / 72 = 32, stored as -32.
  EXPECT_EQ(text->GetLogFont().height, -GRmulDiv(24, GRscreenLogPixelsY(), 72));
  EXPECT_EQ(text->Data().textColor, 0x00123456u);
  std::unique_ptr<CGRcore> group(GRnewShape(GR_GROUP, 0, 1, 12, 0));
  // The group does not take the colour 0 passed to the factory; it reports white.
  EXPECT_EQ(group->GetColor(), 0x00FFFFFFu);
  EXPECT_EQ(CGRcore().GetFlags(), 5);
}

// Adding a point, moving one and changing the colour all stay silent while the polygon is being
// created. EnableNotify then reports the finished shape with the single code 1, not with a replay
// of the changes.
TEST(GRshapes, PolygonSendsNothingUntilItsCreationEnds) {
  GRrecorder rec;
  CGRcorePoly poly(0xFF, 1, false);
  made(&poly, 100, 100, 5, 5);
  poly.SetListener(&rec);
  poly.AddPoint({40, 40});
  poly.SetPoint(2, {41, 41});
  poly.SetColor(0x00FF00);
  EXPECT_TRUE(rec.codes.empty());
  poly.EnableNotify();
  EXPECT_EQ(rec.codes, (std::vector<int>{1}));
  poly.ClearListener();
}

// The label anchor is the point shown furthest toward the bottom right of the tile, whatever the
// orientation: checked against the frame transform itself.
TEST(GRshapes, AnchorIsTheDisplayedBottomRightPoint) {
  const GRpt pts[] = {{10, 10}, {90, 15}, {85, 70}, {12, 80}, {50, 45}};
  for (int o = 0; o < 8; ++o) {
    SCOPED_TRACE(o);
    CGRframe f(nullptr);
    // A 100 x 100 image on a 200 x 200 tile is only enlarged, so the orientation alone decides
    // which point lands furthest to the bottom right.
    f.Init({0, 0, 200, 200}, {0, 0, 200, 200}, grKey(1, 100, 100), o);
    int best = -1, bestV = 0;
    for (int i = 0; i < 5; ++i) {
      QnPoint s;
      f.ImageToScreen(pts[i].x, pts[i].y, 100, 100, &s);
      // The strict comparison keeps the earliest index on a tie, the same rule that
      // GRbottomRightIndex is held to below.
      if (best < 0 || s.x + s.y > bestV) best = i, bestV = s.x + s.y;
    }
    EXPECT_EQ(GRbottomRightIndex(pts, 5, o), best);
  }
  // At orientation 0 the sums x + y are 0, 10 and 10, so indexes 1 and 2 tie and 1 is expected.
  const GRpt tri[] = {{0, 0}, {10, 0}, {0, 10}};
  EXPECT_EQ(GRbottomRightIndex(tri, 3, 0), 1);  // of equal values the first wins
}

TEST(GRshapes, RotationInsideTheImageTurnsAndARefusedOneChangesNothing) {
  GRrecorder rec;
  CGRcoreRect r;
  made(&r, 512, 512, 10, 10);
  r.SetPoint(1, {400, 30});
  r.SetListener(&rec);
  rec.codes.clear();
  // The box is 390 wide and 20 high around (205, 20). A quarter turn would make it 390 high and
  // start it at y = 20 - 195 = -175, so Rotate returns 0 with both corners and the listener
  // untouched.
  EXPECT_EQ(r.Rotate(1), 0);  // the turned box would leave the top
  EXPECT_EQ(point(r, 0), (GRpt{10, 10}));
  EXPECT_EQ(point(r, 1), (GRpt{400, 30}));
  EXPECT_TRUE(rec.codes.empty());
  r.SetPoint(0, {100, 200});
  r.SetPoint(1, {200, 240});
  // Cleared again so that the list holds only what Rotate itself sends, in order: 0, then 7.
  rec.codes.clear();
  EXPECT_EQ(r.Rotate(1), 1);
  EXPECT_EQ(rec.codes, (std::vector<int>{0, 7}));
  GRpt mn, mx;
  r.GetBounds(&mn, &mx);
  // The 100 x 40 box around (150, 220) becomes 40 x 100 around the same centre: x from 130 to 170,
  // y from 170 to 270.
  EXPECT_EQ(mn, (GRpt{130, 170}));
  EXPECT_EQ(mx, (GRpt{170, 270}));
  // The flip mirrors about the shape's own centre, so the bounds stay where they were.
  EXPECT_EQ(r.Flip(2), 1);
  r.GetBounds(&mn, &mx);
  EXPECT_EQ(mn, (GRpt{130, 170}));
  r.ClearListener();
}

TEST(GRshapes, ListenerRules) {
  struct SizeRecorder : GRrecorder {
    int size = 0;
    void SetTextSize(int s) override { size = s; }
  } rec;
  CGRcoreLine line;
  made(&line, 100, 100);
  line.SetListener(&rec);
  line.SetTextSize(36);
  EXPECT_EQ(rec.size, 36);
  // A listener-bound annotation is not shared, so an unforced sync leaves it.
  EXPECT_EQ(line.SyncFrames({grKey(2, 100, 100)}, false), 0);
  GRframeIndexList keys;
  line.GetFrameKeys(&keys);
  EXPECT_EQ(keys, GRframeIndexList{grKey(1, 100, 100)});
  // A sync that would remove every frame keeps the annotation's own.
  line.SyncFrames({}, true);
  line.GetFrameKeys(&keys);
  EXPECT_EQ(keys, GRframeIndexList{grKey(1, 100, 100)});
  line.ClearListener();
  // The flag lives outside the block so that it can be read afterwards. l2 is declared after r2
  // and therefore destroyed first, while its listener still exists; the reverse order would leave
  // l2 with a dangling listener.
  bool destroyed = false;
  {
    GRrecorder r2;
    r2.destroyed = &destroyed;
    CGRcoreLine l2;
    l2.SetListener(&r2);
  }
  EXPECT_TRUE(destroyed);
}

// CopyFrom wants the same type on both sides: neither a rectangle nor an arrow accepts a line.
TEST(GRshapes, CopyFromRefusesAnotherType) {
  CGRcoreLine line;
  made(&line, 100, 100, 3, 4);
  CGRcoreRect rect;
  EXPECT_FALSE(rect.CopyFrom(&line));
  CGRcoreArrow arrow;
  EXPECT_FALSE(arrow.CopyFrom(&line));
  CGRcoreLine copy;
  EXPECT_TRUE(copy.CopyFrom(&line));
  EXPECT_EQ(point(copy, 0), (GRpt{3, 4}));
}

// The axis form of a presentation state's ELLIPSE: its corners are the analytic bounds of the rotated
// ellipse. The graphic is written with dump2dcm and its values read back with dcmdump.
TEST(GRshapes, EllipseFromPresentationStateAxesHasTheRotatedBounds) {
  qnzvtest::TempDir dir;
  const std::string dump =
      "(0008,0016) UI =GrayscaleSoftcopyPresentationStateStorage\n"
      "(0008,0018) UI [1.2.826.0.1.3680043.2.1125.1]\n"
      "(0070,0001) SQ (Sequence with undefined length #=1)\n"
      "  (fffe,e000) na (Item with undefined length #=1)\n"
      "    (0070,0002) CS [LAYER1]\n"
      "    (0070,0009) SQ (Sequence with undefined length #=1)\n"
      "      (fffe,e000) na (Item with undefined length #=1)\n"
      "        (0070,0005) CS [PIXEL]\n"
      "        (0070,0020) US 2\n"
      "        (0070,0021) US 4\n"
      "        (0070,0022) FL 100\\200\\300\\280\\181.43\\286.42\\218.57\\193.58\n"
      "        (0070,0023) CS [ELLIPSE]\n"
      "        (0070,0024) CS [N]\n"
      "      (fffe,e00d) na (ItemDelimitationItem)\n"
      "    (fffe,e0dd) na (SequenceDelimitationItem)\n"
      "  (fffe,e00d) na (ItemDelimitationItem)\n"
      "(fffe,e0dd) na (SequenceDelimitationItem)\n";
  qnzvtest::writeFile(dir / "gsps.dump", dump);
  int status = -1;
  // This test needs dump2dcm and dcmdump on the command path; a nonzero exit status stops it here.
  qnzvtest::runCommand("dump2dcm '" + (dir / "gsps.dump").string() + "' '" + (dir / "gsps.dcm").string() + "' 2>&1",
                       &status);
  ASSERT_EQ(status, 0);
  const std::string type = qnzvtest::runCommand("dcmdump +P 0070,0023 '" + (dir / "gsps.dcm").string() + "'");
  ASSERT_NE(type.find("[ELLIPSE]"), std::string::npos) << type;
  std::string data = qnzvtest::runCommand("dcmdump +P 0070,0022 '" + (dir / "gsps.dcm").string() + "'");
  const size_t fl = data.find("FL ");
  ASSERT_NE(fl, std::string::npos) << data;
  // Takes the text between "FL " and the " #" that starts dcmdump's trailing remark. The
  // backslashes between the values then become spaces, so that stream extraction can split them.
  std::string values = data.substr(fl + 3, data.find(" #") - fl - 3);
  for (char& ch : values)
    if (ch == '\\') ch = ' ';
  std::istringstream in(values);
  double v[8];
  for (double& x : v) in >> x;
  // Extraction fails if fewer than eight numbers were printed, which keeps the geometry below from
  // running on missing values.
  ASSERT_FALSE(in.fail()) << values;

  // The points are the two ends of one axis, then the two ends of the other. The expected bounds
  // use the values read back, not the literals in the dump, because FL holds single precision and
  // the tolerance is 1e-9.
  const GRpt axis[4] = {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}};
  CGRcoreEllipse e;
  made(&e, 512, 512, 0, 0);
  e.SetAxisPoints(axis);
  const double a = std::hypot(v[2] - v[0], v[3] - v[1]) / 2, b = std::hypot(v[6] - v[4], v[7] - v[5]) / 2;
  const double t = std::atan2(v[3] - v[1], v[2] - v[0]);
  const double cx = (v[0] + v[2]) / 2, cy = (v[1] + v[3]) / 2;
  // Half the width of a rotated ellipse is sqrt(a²cos²t + b²sin²t). Here a is about 107.7, b about
  // 50 and t about 21.8 degrees, so ex is about 101.7 and ey about 61.3 around (200, 240).
  const double ex = std::sqrt(a * a * std::cos(t) * std::cos(t) + b * b * std::sin(t) * std::sin(t));
  const double ey = std::sqrt(a * a * std::sin(t) * std::sin(t) + b * b * std::cos(t) * std::cos(t));
  GRpt mn, mx;
  ASSERT_TRUE(e.GetBounds(&mn, &mx));
  EXPECT_NEAR(mn.x, cx - ex, 1e-9);
  EXPECT_NEAR(mx.x, cx + ex, 1e-9);
  EXPECT_NEAR(mn.y, cy - ey, 1e-9);
  EXPECT_NEAR(mx.y, cy + ey, 1e-9);
  // The region is the ellipse of those corners; a copy keeps the axes.
  GRregion rgn;
  int flag = 0;
  EXPECT_TRUE(e.GetRegion(&rgn, &flag));
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(rgn.ContainsPixel(200, 240));
  // Pixel (99, 179) is just inside the corner of the bounding box but outside the curve, so a
  // region built as a rectangle would fail here.
  EXPECT_FALSE(rgn.ContainsPixel(int(cx - ex) + 1, int(cy - ey) + 1));
  CGRcoreEllipse copy;
  ASSERT_TRUE(copy.CopyFrom(&e));
  ASSERT_TRUE(copy.HasAxes());
  EXPECT_EQ(copy.GetAxisPoints()[2], axis[2]);
}

// Handle 6 sets P4 and handle 7 sets P5. Dragging P4 carries P0 and P1 along. With P1 at x 160 in
// an image 200 wide, the x part of the move is cut from 50 to 40 for all three points, while y
// keeps its full 20.
TEST(GRshapes, DoubleLineMovesASegmentWholeAndKeepsItInside) {
  CGRcoreDoubleLine d;
  made(&d, 200, 100, 10, 10);
  d.SetPoint(0, {100, 20});
  d.SetPoint(1, {160, 40});
  d.SetPoint(6, {130, 30});  // the first middle handle
  d.SetPoint(4, {180, 50});  // moves P0, P1 and P4 by (50, 20): P1 would be at x 210
  EXPECT_EQ(d.P(0), (GRpt{140, 40}));
  EXPECT_EQ(d.P(1), (GRpt{200, 60}));
  EXPECT_EQ(d.P(4), (GRpt{170, 50}));
  d.SetPoint(9, {20, 30});  // above 7 acts as 7: the second middle handle
  EXPECT_EQ(d.P(5), (GRpt{20, 30}));
  GRpt end;
  EXPECT_EQ(d.GetSegments(&end), 1);
  EXPECT_EQ(end, d.P(3));
}

double len(GRpt a, GRpt b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(GRshapes, ParallelLinesBarsSpacingAndConstrainedMoves) {
  CGRcoreParallelLines p;
  made(&p, 512, 512, 200, 200);
  p.SetCreationStage(1);
  // The bars stand square to the line at P1: with P1 at (300, 200) and both lengths 128, their
  // ends fall at y 328 and y 72.
  p.MoveConstrained(1, {300, 200});
  EXPECT_EQ(p.D(0), 128);
  EXPECT_EQ(p.D(1), 128);
  EXPECT_EQ(p.P(6), (GRpt{300, 328}));
  EXPECT_EQ(p.P(7), (GRpt{300, 72}));
  // The second line 40 pixels below.
  p.SetPoint(2, {200, 240});
  p.SetPoint(3, {200, 240});
  p.SetCreationStage(2);
  // Stage 2 takes the spacing from the distance between the lines, 240 - 200 = 40. The bars of the
  // second line get the same length, as the ends at y 280 and 200 show.
  EXPECT_EQ(p.D(2), 40);
  p.MoveConstrained(3, {320, 251});  // slides along the parallel through P2
  EXPECT_EQ(p.P(3), (GRpt{320, 240}));
  EXPECT_EQ(p.P(8), (GRpt{320, 280}));
  EXPECT_EQ(p.P(9), (GRpt{320, 200}));
  // P6 dragged across P1 stops at P1.
  p.MoveConstrained(6, {300, 120});
  EXPECT_EQ(p.D(0), 0);
  EXPECT_EQ(p.P(6), p.P(1));
  // A P2 drag stays on the second line; spacing and bars are kept.
  p.MoveConstrained(2, {150, 262});
  // The drag to (150, 262) is projected onto y = 240. P8 hangs on P3, not on P2, so it stays put.
  EXPECT_EQ(p.P(2), (GRpt{150, 240}));
  EXPECT_EQ(p.P(8), (GRpt{320, 280}));
  EXPECT_EQ(p.D(2), 40);
  // A bar cut by the image edge is shortened along its own direction.
  CGRcoreParallelLines top;
  made(&top, 512, 512, 200, 50);
  top.SetCreationStage(1);
  top.MoveConstrained(1, {300, 50});
  // With the line at y = 50 a bar of 128 would end at y = -78. It is cut to 50 and ends on the
  // edge, while the opposite bar keeps its 128.
  EXPECT_EQ(top.P(7), (GRpt{300, 0}));
  EXPECT_EQ(top.D(1), 50);
  EXPECT_EQ(top.D(0), 128);
}

TEST(GRshapes, ParallelLinesBarsFollowRotationFlipAndCopy) {
  CGRcoreParallelLines p;
  made(&p, 512, 512, 200, 200);
  p.SetCreationStage(1);
  p.MoveConstrained(1, {300, 200});
  // Unequal bars, 128 and 50, are needed: with equal ones, a rotation that swapped the two ends
  // would go unnoticed.
  p.MoveConstrained(7, {300, 150});  // d1 = 50
  p.SetPoint(2, {200, 240});
  p.SetPoint(3, {200, 240});
  p.SetCreationStage(2);
  p.MoveConstrained(3, {300, 240});
  auto check = [](const CGRcoreParallelLines& q, double d0, double d1, double d2, double d3) {
    for (int line = 0; line < 2; ++line) {
      const GRpt a = q.P(2 * line), b = q.P(2 * line + 1), e0 = q.P(6 + 2 * line), e1 = q.P(7 + 2 * line);
      const GRpt u{b.x - a.x, b.y - a.y};
      // Both bar ends square to their line, on either side, at their lengths.
      EXPECT_NEAR((e0.x - b.x) * u.x + (e0.y - b.y) * u.y, 0, 1e-9);
      EXPECT_NEAR((e1.x - b.x) * u.x + (e1.y - b.y) * u.y, 0, 1e-9);
      EXPECT_GT((e0.x - b.x) * -u.y + (e0.y - b.y) * u.x, 0);
      EXPECT_LT((e1.x - b.x) * -u.y + (e1.y - b.y) * u.x, 0);
    }
    EXPECT_NEAR(len(q.P(6), q.P(1)), d0, 1e-9);
    EXPECT_NEAR(len(q.P(7), q.P(1)), d1, 1e-9);
    EXPECT_NEAR(len(q.P(8), q.P(3)), d2, 1e-9);
    EXPECT_NEAR(len(q.P(9), q.P(3)), d3, 1e-9);
  };
  check(p, 128, 50, 40, 40);
  // ASSERT, because a refused turn would leave the shape as it was and the next check would pass
  // without testing anything.
  ASSERT_EQ(p.Rotate(1), 1);
  check(p, 128, 50, 40, 40);
  ASSERT_EQ(p.Flip(2), 1);  // a mirror keeps each end's length on the side it went to
  // The mirror may change which of P6 and P7 has which length, so only the sum 128 + 50 = 178 is
  // compared.
  EXPECT_NEAR(len(p.P(6), p.P(1)) + len(p.P(7), p.P(1)), 178, 1e-9);
  CGRcoreParallelLines copy;
  ASSERT_TRUE(copy.CopyFrom(&p));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(copy.P(i), p.P(i)) << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(copy.D(i), p.D(i)) << i;
}

// P0 and P1 coincide at (50, 50), so the first line has no direction to project on, and
// normalising it would divide by zero. P2 then goes where it is dragged, P6 stays on P1 and the
// spacing must still be finite.
TEST(GRshapes, ZeroLengthFirstLineSkipsTheConstraints) {
  CGRcoreParallelLines p;
  made(&p, 100, 100, 50, 50);
  p.MoveConstrained(2, {20, 30});
  EXPECT_TRUE(std::isfinite(p.P(2).x));
  EXPECT_EQ(p.P(2), (GRpt{20, 30}));
  p.MoveConstrained(6, {10, 10});
  EXPECT_EQ(p.P(6), (GRpt{50, 50}));
  p.SetCreationStage(2);
  EXPECT_TRUE(std::isfinite(p.D(2)));
}

}  // namespace
