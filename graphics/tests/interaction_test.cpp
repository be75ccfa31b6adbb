// Hit areas, handles, creation click by click, the arrow head and the in-place text editor.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>

#include <cmath>

#include "GREdit.h"
#include "GRmanager.h"
#include "GRtestSupport.h"
#include "GRuiShapes.h"

namespace {

// A 400 x 300 image shown one to one at (0, 0).
struct OneToOne {
  QApplication* app = grApp();
  GRhost host;
  GRtestView view;
  CGRmanager m;
  GRframeIndex key = grKey(1, 400, 300);
  OneToOne() {
    view.manager = &m;
    view.show();
    m.Attach(&view, 400, 300);
    m.SetFrameKeys({key});
    m.SyncFrames({{key, {{0, 0, 400, 300}, {0, 0, 400, 300}}}});
  }
  CGRframe* frame() const { return m.FindFrame(key); }
  CGRui* ui(CGRcore* c) const { return c->GetUi(frame()); }
  CGRcore* make(int type, std::vector<GRpt> pts) {
    CGRcore* c = m.CreateObject(type, {key}, false, false, pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); ++i) {
      if (int(i) < c->GetPointCount())
        c->SetPoint(int(i), pts[i]);
      else
        c->AddPoint(pts[i]);
    }
    c->RefreshOtherUis(nullptr);
    return c;
  }
};

TEST(GRinteraction, HandleSquareAndLineHexagon) {
  const QnRect h = GRhandleRect({10, 10});
  EXPECT_EQ(h, (QnRect{7, 7, 14, 14}));
  EXPECT_TRUE(h.contains(7, 13));
  EXPECT_TRUE(h.contains(13, 7));
  EXPECT_FALSE(h.contains(14, 10));
  EXPECT_FALSE(h.contains(6, 10));
  OneToOne s;
  CGRcore* line = s.make(GR_LINE, {{50, 100}, {250, 100}});
  CGRcore* slanted = s.make(GR_LINE, {{50, 200}, {250, 260}});
  struct Case {
    CGRcore* c;
    int x, y;
    bool hit;
  } cases[] = {
      {line, 150, 103, true},  {line, 150, 97, true},   {line, 150, 106, false}, {line, 150, 94, false},
      {line, 47, 100, true},   {line, 253, 103, true},  {line, 254, 100, false}, {line, 46, 100, false},
      {slanted, 150, 233, true}, {slanted, 150, 236, false}, {slanted, 150, 224, false},
  };
  for (const auto& c : cases) {
    int inside = 0;
    EXPECT_EQ(s.ui(c.c)->HitTest(c.x, c.y, &inside) == GR_HIT, c.hit) << c.x << "," << c.y;
  }
  // Handles: a line has its two ends only; a rectangle the tracker's eight.
  int index = -1, kind = 0;
  EXPECT_TRUE(s.ui(line)->HitTestHandle(252, 102, &index, &kind));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(kind, GR_KIND_POINT);
  EXPECT_FALSE(s.ui(line)->HitTestHandle(150, 100, &index, &kind));
  CGRcore* rect = s.make(GR_RECT, {{100, 20}, {200, 80}});
  EXPECT_TRUE(s.ui(rect)->HitTestHandle(200, 80, &index, &kind));
  EXPECT_EQ(index, 4);
  EXPECT_EQ(kind, GR_KIND_NWSE);
  EXPECT_TRUE(s.ui(rect)->HitTestHandle(150, 20, &index, &kind));
  EXPECT_EQ(kind, GR_KIND_NS);
  int inside;
  EXPECT_EQ(s.ui(rect)->HitTest(150, 50, &inside), GR_HIT);
  // A point is handled only on its own pixel.
  CGRcore* pt = s.make(GR_POINT, {{300, 200}});
  EXPECT_TRUE(s.ui(pt)->HitTestHandle(300, 200, &index, &kind));
  EXPECT_FALSE(s.ui(pt)->HitTestHandle(301, 200, &index, &kind));
  EXPECT_EQ(s.ui(pt)->GetRect(), (QnRect{297, 197, 304, 204}));
}

TEST(GRinteraction, RectangleHandleDragTurnsInsideOut) {
  OneToOne s;
  CGRcore* rect = s.make(GR_RECT, {{100, 100}, {200, 160}});
  CGRui* ui = s.ui(rect);
  // Handle 0 dragged across both opposite edges continues as handle 4.
  EXPECT_EQ(ui->DragHandle(0, 250, 190), 4);
  GRpt a, b;
  rect->GetPoint(0, &a, nullptr);
  rect->GetPoint(1, &b, nullptr);
  EXPECT_EQ(std::min(a.x, b.x), 200);
  EXPECT_EQ(std::max(a.x, b.x), 250);
  EXPECT_EQ(std::max(a.y, b.y), 190);
  EXPECT_EQ(ui->GetRect(), (QnRect{200, 160, 250, 190}));
  // A bottom-centre handle above the top edge becomes the top-centre one, x untouched.
  EXPECT_EQ(ui->DragHandle(5, 230, 120), 1);
  EXPECT_EQ(ui->GetRect(), (QnRect{200, 120, 250, 160}));
  // The tracker alone follows the same table.
  CGRtracker t;
  t.rect = {10, 10, 50, 50};
  EXPECT_EQ(t.DragHandle(0, 60, 20), 2);
  EXPECT_EQ(t.rect, (QnRect{50, 20, 60, 50}));
  EXPECT_EQ(t.DragHandle(2, 40, 70), 6);
}

TEST(GRinteraction, CreationClickByClick) {
  OneToOne s;
  // A polygon goes on until a double click.
  s.m.SetTool(GR_POLYGON, false);
  for (QPoint p : {QPoint(50, 50), QPoint(150, 60), QPoint(120, 150)}) grClick(&s.view, p);
  EXPECT_EQ(s.frame()->State(), GR_CREATING);
  grDoubleClick(&s.view, {120, 150});
  grRelease(&s.view, {120, 150});
  EXPECT_EQ(s.frame()->State(), GR_IDLE);
  ASSERT_EQ(s.m.Objects().size(), 1u);
  CGRcore* poly = s.m.Objects().back();
  EXPECT_EQ(poly->GetPointCount(), 3);
  GRpt p;
  poly->GetPoint(1, &p, nullptr);
  EXPECT_EQ(p, (GRpt{150, 60}));
  // An angle ends by itself on its third click.
  s.m.SetTool(GR_ANGLE, false);
  for (QPoint q : {QPoint(200, 200), QPoint(250, 150), QPoint(300, 210)}) grClick(&s.view, q);
  EXPECT_EQ(s.frame()->State(), GR_IDLE);
  CGRcore* angle = s.m.Objects().back();
  ASSERT_EQ(angle->GetType(), GR_ANGLE);
  EXPECT_EQ(angle->GetPointCount(), 3);
  angle->GetPoint(2, &p, nullptr);
  EXPECT_EQ(p, (GRpt{300, 210}));
  // A free hand collects the drag and ends on a move without the button.
  s.m.SetTool(GR_FREEHAND_LINE, false);
  grPress(&s.view, {20, 250});
  for (int i = 1; i <= 20; ++i) grDrag(&s.view, {20 + 5 * i, 250 - i});
  grRelease(&s.view, {120, 230});
  EXPECT_EQ(s.frame()->State(), GR_CREATING);
  grHover(&s.view, {122, 231});
  EXPECT_EQ(s.frame()->State(), GR_IDLE);
  CGRcore* free = s.m.Objects().back();
  EXPECT_GE(free->GetPointCount(), 20);
  // A right-button release ends a polyline.
  s.m.SetTool(GR_POLYLINE, false);
  grClick(&s.view, {30, 30});
  grClick(&s.view, {80, 40});
  grMouse(&s.view, QEvent::MouseButtonRelease, {90, 60}, Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(s.frame()->State(), GR_IDLE);
  EXPECT_EQ(s.m.Objects().back()->GetType(), GR_POLYLINE);
}

TEST(GRinteraction, ArrowHeadWings) {
  OneToOne s;
  CGRcore* arrow = s.make(GR_ARROW, {{100, 100}, {200, 100}});
  auto* ui = dynamic_cast<CGRuiArrow*>(s.ui(arrow));
  ASSERT_NE(ui, nullptr);
  const auto& o = ui->Outline();
  ASSERT_EQ(o.size(), 6u);
  const QnPoint tip = o[0];
  EXPECT_EQ(tip.x, 200);
  EXPECT_EQ(o[5].x, 100);
  for (int w : {1, 3}) {
    const double dx = o[w].x + 0.5 - (tip.x + 0.5), dy = o[w].y + 0.5 - (tip.y + 0.5);
    EXPECT_NEAR(std::hypot(dx, dy), 14, 1.0);
    // Measured against the shaft, which points back to the tail.
    EXPECT_NEAR(std::abs(std::atan2(dy, -dx)) * 180 / 3.14159265358979, 30, 3.0);
  }
  EXPECT_NE(o[1].y, o[3].y);  // one wing on each side
  EXPECT_EQ(o[2].y, tip.y);   // the notch sits on the shaft, half a head behind the tip
  EXPECT_EQ(o[2].x, tip.x - 7);
}

TEST(GRinteraction, TextBoxDragTable) {
  OneToOne s;
  auto* t = static_cast<CGRcoreText*>(s.make(GR_TEXT, {{100, 100}}));
  auto* ui = dynamic_cast<CGRuiText*>(s.ui(t));
  ASSERT_NE(ui, nullptr);
  struct Case {
    int handle, x, y, index;
    QnRect box;
  } cases[] = {
      {4, 90, 90, 0, {90, 90, 100, 100}},     // bottom-right past the top-left
      {4, 170, 130, 4, {100, 100, 170, 130}}, {4, 80, 130, 6, {80, 100, 100, 130}},
      {4, 170, 80, 2, {100, 80, 170, 100}},   {0, 170, 130, 4, {160, 120, 170, 130}},
      {0, 80, 90, 0, {80, 90, 160, 120}},     {5, 130, 90, 1, {100, 90, 160, 100}},
      {3, 90, 110, 7, {90, 100, 100, 120}},   {7, 170, 110, 3, {160, 100, 170, 120}},
      {2, 170, 130, 4, {100, 120, 170, 130}}, {6, 170, 90, 2, {160, 90, 170, 100}},
      {1, 130, 125, 5, {100, 120, 160, 125}}, {1, 130, 90, 1, {100, 90, 160, 120}},
      {9, 130, 90, 9, {130, 90, 190, 110}},  // any other handle moves the box
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.handle << " to " << c.x << "," << c.y);
    t->SetPoint(0, {100, 100});
    t->SetBoxSize(60, 20);
    ui->RebuildFromModel(0);
    ASSERT_EQ(ui->GetRect(), (QnRect{100, 100, 160, 120}));
    EXPECT_EQ(ui->DragHandle(c.handle, c.x, c.y), c.index);
    EXPECT_EQ(ui->GetRect(), c.box);
  }
}

// Within half and twice its own size (at least 10 pixels, at most 200): readable at any zoom.
TEST(GRinteraction, TextFontFollowsTheTileZoomWithinLimits) {
  OneToOne s;
  GRlogFont f;
  struct Case {
    int height;
    QnRect tile;
    int pixels;
  } cases[] = {{-24, {0, 0, 400, 300}, 24},    {-24, {0, 0, 200, 150}, 12},  {-24, {0, 0, 40, 30}, 12},
               {-24, {0, 0, 2400, 1800}, 48}, {-150, {0, 0, 800, 600}, 200}, {-150, {0, 0, 80, 60}, 75},
               {-8, {0, 0, 40, 30}, 8}};
  CGRcore* t = s.make(GR_TEXT, {{10, 10}});
  for (const auto& c : cases) {
    f.height = c.height;
    CGRframe fr(&s.m);
    fr.Init(c.tile, c.tile, s.key, 0);
    EXPECT_EQ(GRscaledFont(f, &fr, t).toQFont().pixelSize(), c.pixels) << c.height;
  }
}

TEST(GRinteraction, TextToolOpensTheEditorAndEnterOrEscapeEndIt) {
  OneToOne s;
  s.view.activateWindow();
  s.view.setFocus();
  s.m.SetTool(GR_TEXT, false);
  grClick(&s.view, {100, 100});
  ASSERT_EQ(s.m.Objects().size(), 1u);
  auto* t = static_cast<CGRcoreText*>(s.m.Objects().front());
  auto* ui = dynamic_cast<CGRuiText*>(s.ui(t));
  ASSERT_NE(ui, nullptr);
  ASSERT_TRUE(ui->EditorOpen());
  CGREdit* e = ui->Editor();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->isVisible());
  const int fh = QFontMetrics(ui->Font().toQFont()).height();
  EXPECT_EQ(ui->GetRect().width(), 3 * fh);
  EXPECT_EQ(ui->GetRect().height(), fh);
  EXPECT_EQ(e->ViewRect(), ui->GetRect());
  const int firstId = e->Id();
  QTest::keyClicks(e, "Hello");
  QTest::keyClick(e, Qt::Key_Return, Qt::ControlModifier);  // a new line, not the end
  QTest::keyClicks(e, "there");
  EXPECT_TRUE(ui->EditorOpen());
  QTest::keyClick(e, Qt::Key_Return);
  EXPECT_FALSE(ui->EditorOpen());
  EXPECT_EQ(t->GetText(), "Hello\nthere");
  EXPECT_EQ(s.view.countMessages(GR_CHANGE_MODIFIED), 1);  // the text change tells the view
  pumpEvents();
  // A double click opens it again; Escape drops what was typed.
  grClick(&s.view, {300, 250});
  grDoubleClick(&s.view, {ui->GetRect().left + 2, ui->GetRect().top + 2});
  ASSERT_TRUE(ui->EditorOpen());
  e = ui->Editor();
  EXPECT_GT(e->Id(), firstId);
  QTest::keyClicks(e, " more");
  QTest::keyClick(e, Qt::Key_Escape);
  EXPECT_FALSE(ui->EditorOpen());
  EXPECT_EQ(t->GetText(), "Hello\nthere");
}

TEST(GRinteraction, EditorStaysInsideTheViewAndNeedsATextObject) {
  OneToOne s;
  CGREdit refused;
  EXPECT_FALSE(refused.Create(nullptr, {0, 0, 10, 10}, "x", &s.view, s.frame(), QnFont()));
  EXPECT_EQ(refused.parentWidget(), nullptr);  // no window was made
  auto* t = static_cast<CGRcoreText*>(s.make(GR_TEXT, {{10, 10}}));
  auto* ui = dynamic_cast<CGRuiText*>(s.ui(t));
  const int before = CGREdit::LiveCount();
  auto* e = new CGREdit();
  ASSERT_TRUE(e->Create(ui, {600, -20, 700, 10}, "abc", &s.view, s.frame(), ui->Font()));
  const QnRect r = e->ViewRect();
  EXPECT_EQ(r.width(), 100);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, s.view.width());
  auto* e2 = new CGREdit();
  ASSERT_TRUE(e2->Create(ui, {5, 5, 5, 5}, "", &s.view, s.frame(), ui->Font()));
  EXPECT_EQ(e2->ViewRect(), (QnRect{0, 0, 24, 16}));  // an empty box is 24 x 16 around its point, kept inside
  EXPECT_NE(e->Id(), e2->Id());
  EXPECT_EQ(CGREdit::LiveCount(), before + 2);
  e2->Close(false);
  e->Close(false);
  pumpEvents();
  EXPECT_EQ(CGREdit::LiveCount(), before);
}

}  // namespace
