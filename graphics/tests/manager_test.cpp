// The annotation manager and its frames driven by synthetic mouse and key input on an offscreen view.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "GRmanager.h"
#include "GRtestSupport.h"
#include "QnUIconfig.h"

namespace {

// A view showing one 512 x 512 frame in a 256 x 256 tile at (100, 50).
struct Scene {
  QApplication* app = grApp();
  GRhost host;
  GRlog log;
  GRtestView view{&log};
  CGRmanager m;
  GRframeIndex key = grKey(1, 512, 512);
  QnRect tile{100, 50, 356, 306};
  explicit Scene(int orientation = 0) {
    host.orientation[1] = orientation;
    view.manager = &m;
    view.show();
    m.Attach(&view, 512, 512);
    m.SetFrameKeys({key});
    m.SyncFrames({{key, {tile, tile}}});
  }
  CGRframe* frame() const { return m.FindFrame(key); }
  std::vector<CGRcore*> selected() const {
    std::vector<CGRcore*> s;
    m.GetSelectedObjects(&s);
    return s;
  }
  // A rectangle drawn with the tool from a to b (screen points).
  CGRcore* drawRect(QPoint a, QPoint b) {
    m.SetTool(GR_RECT, false);
    grPress(&view, a);
    grDrag(&view, (a + b) / 2);
    grDrag(&view, b);
    grRelease(&view, b);
    return m.Objects().empty() ? nullptr : m.Objects().back();
  }
};

GRpt pointOf(const CGRcore* c, int i) {
  GRpt p;
  c->GetPoint(i, &p, nullptr);
  return p;
}

int indexOf(const GRlog& log, const std::string& s) {
  auto it = std::find(log.begin(), log.end(), s);
  return it == log.end() ? -1 : int(it - log.begin());
}

TEST(GRmanager, RectangleGestureCreatesMovesAndEscapes) {
  GRrecorder rec;  // outlives the scene: it follows the annotation to its end
  Scene s;
  rec.log = &s.log;
  s.m.SetMeasurementTool(GR_RECT, &rec, false);
  grPress(&s.view, {150, 100});
  EXPECT_EQ(s.frame()->State(), GR_CREATING);
  grDrag(&s.view, {180, 130});
  grDrag(&s.view, {200, 150});
  grRelease(&s.view, {200, 150});
  ASSERT_EQ(s.m.Objects().size(), 1u);
  CGRcore* r = s.m.Objects().front();
  EXPECT_EQ(rec.attached, r);
  EXPECT_EQ(r->GetListener(), &rec);
  EXPECT_EQ(s.m.GetTool(), 0);
  EXPECT_EQ(r->GetType(), GR_RECT);
  EXPECT_EQ(pointOf(r, 0), (GRpt{100, 100}));
  EXPECT_EQ(pointOf(r, 1), (GRpt{200, 200}));
  EXPECT_EQ(s.view.countMessages(GR_CHANGE_CREATED), 1);
  ASSERT_GE(indexOf(s.log, "msg1"), 0);
  EXPECT_LT(indexOf(s.log, "msg1"), indexOf(s.log, "n10"));
  EXPECT_EQ(s.frame()->State(), GR_IDLE);

  // A later drag of the body moves it and reports a change.
  grPress(&s.view, {175, 125});
  EXPECT_EQ(s.frame()->State(), GR_MOVING);
  grDrag(&s.view, {185, 140});
  grRelease(&s.view, {185, 140});
  EXPECT_EQ(s.view.countMessages(GR_CHANGE_MODIFIED), 1);
  EXPECT_EQ(pointOf(r, 0), (GRpt{120, 130}));
  EXPECT_EQ(pointOf(r, 1), (GRpt{220, 230}));
  EXPECT_NE(std::find(rec.codes.begin(), rec.codes.end(), GR_NOTIFY_MOVED), rec.codes.end());

  // Escape during a move puts it back where the press found it.
  grPress(&s.view, {185, 140});
  grDrag(&s.view, {230, 200});
  EXPECT_NE(pointOf(r, 0), (GRpt{120, 130}));
  grKeyPress(&s.view, Qt::Key_Escape);
  EXPECT_EQ(s.frame()->State(), GR_IDLE);
  EXPECT_EQ(pointOf(r, 0), (GRpt{120, 130}));
  EXPECT_EQ(pointOf(r, 1), (GRpt{220, 230}));
  grRelease(&s.view, {230, 200});
  EXPECT_EQ(pointOf(r, 0), (GRpt{120, 130}));
}

TEST(GRmanager, SelectionFollowsShiftAndDragsStopAtTheTileEdge) {
  Scene s;
  CGRcore* a = s.drawRect({120, 80}, {160, 120});
  CGRcore* b = s.drawRect({200, 150}, {240, 190});
  ASSERT_NE(a, b);
  grClick(&s.view, {140, 100});
  EXPECT_EQ(s.selected(), std::vector<CGRcore*>{a});
  grClick(&s.view, {220, 170}, Qt::ShiftModifier);
  EXPECT_EQ(s.selected().size(), 2u);
  grClick(&s.view, {220, 170});  // already selected: stays
  grClick(&s.view, {300, 280});  // on nothing: deselects
  EXPECT_TRUE(s.selected().empty());
  grClick(&s.view, {140, 100});
  EXPECT_EQ(s.selected(), std::vector<CGRcore*>{a});
  grClick(&s.view, {220, 170});  // without Shift it replaces
  EXPECT_EQ(s.selected(), std::vector<CGRcore*>{b});
  grClick(&s.view, {140, 100}, Qt::ShiftModifier);

  // Both dragged far right: the pair stops at the tile edge and keeps its spacing.
  const double gap = pointOf(b, 0).x - pointOf(a, 0).x;
  grPress(&s.view, {140, 100});
  grDrag(&s.view, {600, 100});
  grDrag(&s.view, {900, 100});
  grRelease(&s.view, {900, 100});
  CGRframe* f = s.frame();
  int right = 0;
  for (CGRui* ui : f->Selection()) right = std::max(right, ui->GetRect().normalized().right);
  EXPECT_EQ(right, s.tile.right);
  EXPECT_EQ(pointOf(b, 0).x - pointOf(a, 0).x, gap);
  EXPECT_LE(std::max(pointOf(b, 1).x, pointOf(b, 0).x), 512);
}

TEST(GRmanager, RefusedRotationChangesNothingAndSendsNothing) {
  GRrecorder rec;
  Scene s;
  CGRcore* r = s.drawRect({105, 55}, {300, 70});  // wide and near the top: a quarter turn leaves the image
  r->SetListener(&rec);
  grClick(&s.view, {200, 62});
  ASSERT_EQ(s.selected(), std::vector<CGRcore*>{r});
  const auto before = s.view.messages.size();
  const GRpt p0 = pointOf(r, 0), p1 = pointOf(r, 1);
  rec.codes.clear();
  EXPECT_EQ(s.m.RotateSelection(1), 0);
  EXPECT_EQ(pointOf(r, 0), p0);
  EXPECT_EQ(pointOf(r, 1), p1);
  EXPECT_EQ(s.view.messages.size(), before);
  EXPECT_TRUE(rec.codes.empty());
  // A flip is always allowed and is reported.
  EXPECT_EQ(s.m.FlipSelection(1), 1);
  EXPECT_EQ(s.view.messages.size(), before + 1);
  r->ClearListener();
}

TEST(GRmanager, ToolRules) {
  Scene s;
  s.m.SetTool(GR_LINE, true);
  EXPECT_EQ(s.m.GetTool(), GR_LINE);
  s.m.SetTool(GR_LINE, true);
  EXPECT_EQ(s.m.GetTool(), 0);  // the same tool with toggle returns to none
  struct Case {
    int tool;
    bool createCursor;
  } cursors[] = {{GR_LINE, true}, {GR_CAPTION, false}, {GR_FREEHAND, true}, {GR_GROUP, false}, {18, true}, {28, false}};
  for (const auto& c : cursors) {
    s.m.SetTool(c.tool, false);
    EXPECT_EQ(s.m.SetCursor(&s.view, 10, 10), c.createCursor) << c.tool;
  }
  // Successive clicks make successive annotations while the single-shot flag is off.
  GRsetSingleShotTool(false);
  s.m.SetTool(GR_LINE, false);
  for (int i = 0; i < 3; ++i) {
    grPress(&s.view, {120 + 20 * i, 100});
    grDrag(&s.view, {130 + 20 * i, 200});
    grRelease(&s.view, {130 + 20 * i, 200});
  }
  GRsetSingleShotTool(true);
  EXPECT_EQ(s.m.Objects().size(), 3u);
  EXPECT_EQ(s.m.GetTool(), GR_LINE);
  s.m.SetTool(0, false);
  // With selection disabled a click reaches no annotation.
  GRsetSelectionDisabled(true);
  grClick(&s.view, {125, 150});
  EXPECT_TRUE(s.selected().empty());
  EXPECT_EQ(s.m.GetActiveFrame(), nullptr);
  GRsetSelectionDisabled(false);
  grClick(&s.view, {125, 150});
  EXPECT_EQ(s.selected().size(), 1u);
  // Delete removes the selection and tells the view.
  grKeyPress(&s.view, Qt::Key_Delete);
  EXPECT_EQ(s.m.Objects().size(), 2u);
  EXPECT_EQ(s.view.countMessages(GR_CHANGE_REMOVED), 1);
}

TEST(GRmanager, ClickWithoutDragAndEscapeDuringCreation) {
  Scene s;
  s.m.SetTool(GR_LINE, false);
  grClick(&s.view, {200, 200});
  ASSERT_EQ(s.m.Objects().size(), 1u);
  const CGRcore* line = s.m.Objects().front();
  CGRframe* f = s.frame();
  QnPoint a, b;
  f->ImageToScreen(pointOf(line, 0).x, pointOf(line, 0).y, 512, 512, &a);
  f->ImageToScreen(pointOf(line, 1).x, pointOf(line, 1).y, 512, 512, &b);
  EXPECT_EQ(std::abs(a.x - b.x) + std::abs(a.y - b.y), 1);  // one pixel long
  // Escape while drawing drops the new annotation without reporting a creation.
  s.m.SetTool(GR_RECT, false);
  grPress(&s.view, {150, 150});
  grDrag(&s.view, {170, 170});
  grKeyPress(&s.view, Qt::Key_Escape);
  EXPECT_EQ(s.m.Objects().size(), 1u);
  EXPECT_EQ(s.view.countMessages(GR_CHANGE_CREATED), 1);
  EXPECT_EQ(s.view.countMessages(GR_CHANGE_REMOVED), 1);
}

TEST(GRmanager, GroupsKeepMembersInsideAndUngroupInOrder) {
  Scene s;
  CGRcore* a = s.drawRect({120, 80}, {160, 120});
  CGRcore* b = s.drawRect({200, 150}, {240, 190});
  CGRcore* c = s.drawRect({250, 200}, {270, 220});
  grClick(&s.view, {140, 100});
  grClick(&s.view, {220, 170}, Qt::ShiftModifier);
  grClick(&s.view, {260, 210}, Qt::ShiftModifier);
  ASSERT_EQ(s.m.Group(), 1);
  ASSERT_EQ(s.m.Objects().size(), 1u);
  auto* g = static_cast<CGRcoreGroup*>(s.m.Objects().front());
  ASSERT_EQ(g->GetType(), GR_GROUP);
  EXPECT_EQ(g->Members().size(), 3u);
  EXPECT_EQ(s.selected(), std::vector<CGRcore*>{g});
  // An offset far to the right stops the whole group at the image edge, spacing kept.
  const double ab = pointOf(b, 0).x - pointOf(a, 0).x;
  g->Offset({1000, 1000});
  g->RefreshOtherUis(nullptr);
  double maxX = 0, maxY = 0;
  for (CGRcore* m : g->Members())
    for (int i = 0; i < m->GetPointCount(); ++i) {
      maxX = std::max(maxX, pointOf(m, i).x);
      maxY = std::max(maxY, pointOf(m, i).y);
      EXPECT_GE(pointOf(m, i).x, 0);
    }
  EXPECT_EQ(maxX, 512);
  EXPECT_EQ(maxY, 512);
  EXPECT_EQ(pointOf(b, 0).x - pointOf(a, 0).x, ab);
  // A click on a member's place hits the group.
  grClick(&s.view, {300, 300});
  grClick(&s.view, {100 + int(pointOf(c, 0).x + pointOf(c, 1).x) / 4, 50 + int(pointOf(c, 0).y + pointOf(c, 1).y) / 4});
  EXPECT_EQ(s.selected(), std::vector<CGRcore*>{g});
  ASSERT_EQ(s.m.Ungroup(), 1);
  const std::vector<CGRcore*> back(s.m.Objects().begin(), s.m.Objects().end());
  EXPECT_EQ(back, (std::vector<CGRcore*>{a, b, c}));
  // The members are in the frame again.
  EXPECT_EQ(s.frame()->Uis().size(), 3u);
}

TEST(GRmanager, CopyPasteAndAFailingCopyLeavesAnEmptyBuffer) {
  Scene s;
  CGRcore* a = s.drawRect({120, 80}, {160, 120});
  grClick(&s.view, {140, 100});
  ASSERT_EQ(s.m.Copy(), 1);
  ASSERT_EQ(GRclipboard().size(), 1u);
  ASSERT_EQ(s.m.Paste(), 1);
  ASSERT_EQ(s.m.Objects().size(), 2u);
  CGRcore* pasted = s.m.Objects().back();
  EXPECT_NE(pasted, a);
  EXPECT_EQ(pointOf(pasted, 1), pointOf(a, 1));
  EXPECT_EQ(s.selected(), std::vector<CGRcore*>{pasted});
  // A source that cannot be copied (no shape of its type) fails the whole copy.
  CGRcore plain;
  std::vector<CGRcore*> out{nullptr};
  EXPECT_FALSE(s.m.CopyObjects({a, &plain}, &out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(s.m.CopyObjects({}, &out));
  GRclearClipboard();
  EXPECT_TRUE(GRclipboard().empty());
}

// A measurement whose annotation goes takes its label with it; removal loops stay safe.
struct LabelKiller : CGRcoreListener {
  CGRmanager* manager = nullptr;
  CGRcore* shape = nullptr;
  CGRcore* label = nullptr;
  void OnDestroy(CGRcore* c) override {
    CGRcore*& other = c == label ? shape : label;
    (c == label ? label : shape) = nullptr;
    if (CGRcore* o = other) {
      other = nullptr;
      o->ClearListener();
      manager->RemoveObject(o);
    }
  }
  void Delete() override {}
};

TEST(GRmanager, ListenerRemovingAnotherAnnotationDuringRemovalIsSafe) {
  LabelKiller k1, k2;
  Scene s;
  for (LabelKiller* k : {&k1, &k2}) {
    CGRcore* shape = s.m.CreateObject(GR_LINE, {s.key}, false, false, 10, 10);
    CGRcore* label = s.m.CreateObject(GR_TEXT, {s.key}, false, false, 20, 20);
    ASSERT_TRUE(shape && label);
    k->manager = &s.m;
    k->shape = shape;
    k->label = label;
    shape->SetListener(k);
    label->SetListener(k);
  }
  ASSERT_EQ(s.m.Objects().size(), 4u);
  s.m.NotifyAll(GR_NOTIFY_IMAGE);
  // Removing from the tail: the second label takes its shape with it before the loop reaches it; every
  // object is removed exactly once.
  s.m.RemoveAllObjects(&s.view);
  EXPECT_TRUE(s.m.Objects().empty());
  EXPECT_EQ(s.view.countMessages(GR_CHANGE_REMOVED), 4);
}

TEST(GRmanager, PresentationStateAnnotationsAreNeverHit) {
  Scene s;
  CGRcore* ps = s.m.CreateObject(GR_LINE, {s.key}, false, true, 100, 100);
  ps->SetPoint(1, {200, 200});
  for (auto& [k, ui] : ps->Uis())
    if (ui) ui->RebuildFromModel(0);
  CGRcore* own = s.drawRect({300, 250}, {340, 290});
  grClick(&s.view, {320, 270});
  EXPECT_EQ(s.selected(), std::vector<CGRcore*>{own});
  grClick(&s.view, {175, 125});  // on the presentation-state line: nothing is hit, the selection goes
  EXPECT_TRUE(s.selected().empty());
  EXPECT_TRUE(ps->IsFromPresentationState());
}

// On a real multi-frame MR: a new annotation belongs to every frame or to the clicked one.
TEST(GRmanager, CreateObjectForAllImagesOnAMultiFrameFile) {
  const auto file = qnzvtest::testdataDir() / "multiframe" / "emri_small_10f.dcm";
  GR_REQUIRE_FILE(qnzvtest::testdataDir().empty() ? std::filesystem::path() : file);
  int status = -1;
  const std::string out =
      qnzvtest::runCommand("dcmdump +P 0028,0008 +P 0028,0010 +P 0028,0011 '" + file.string() + "'", &status);
  ASSERT_EQ(status, 0) << out;
  int frames = 0, rows = 0, cols = 0;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.find("(0028,0008)") == 0) frames = std::stoi(line.substr(line.find('[') + 1));
    if (line.find("(0028,0010)") == 0) rows = std::stoi(line.substr(line.find("US ") + 3));
    if (line.find("(0028,0011)") == 0) cols = std::stoi(line.substr(line.find("US ") + 3));
  }
  ASSERT_GT(frames, 1) << out;
  ASSERT_GT(rows, 0);
  GRframeIndexList keys;
  for (int i = 1; i <= frames; ++i) keys.push_back(grKey(i, cols, rows));
  for (bool forAll : {true, false}) {
    SCOPED_TRACE(forAll);
    grApp();
    GRhost host;
    GRtestView view;
    CGRmanager m;
    view.manager = &m;
    view.show();
    m.Attach(&view, cols, rows);
    m.SetFrameKeys(keys);
    const QnRect tile{0, 0, 2 * cols, 2 * rows};
    m.SyncFrames({{keys.front(), {tile, tile}}});
    GRsetCreateObjectForAllImages(forAll);
    m.SetTool(GR_POINT, false);
    grClick(&view, {cols / 2, rows / 2});
    ASSERT_EQ(m.Objects().size(), 1u);
    GRframeIndexList got;
    m.Objects().front()->GetFrameKeys(&got);
    EXPECT_EQ(got.size(), forAll ? size_t(frames) : 1u);
    EXPECT_EQ(m.Objects().front()->SpansAllFrames(), forAll);
    // A measurement asking for all frames gets every key but spans them only with the flag.
    GRrecorder rec;
    rec.shape = GR_LINE;
    m.SetMeasurementTool(GR_FIRST_MEASUREMENT_TOOL, &rec, true);
    grPress(&view, {10, 10});
    grDrag(&view, {30, 30});
    grRelease(&view, {30, 30});
    ASSERT_EQ(m.Objects().size(), 2u);
    CGRcore* measured = m.Objects().back();
    EXPECT_EQ(measured->GetType(), GR_LINE);
    measured->GetFrameKeys(&got);
    EXPECT_EQ(got.size(), size_t(frames));
    EXPECT_EQ(measured->SpansAllFrames(), forAll);
    m.RemoveAllObjects();
    GRsetCreateObjectForAllImages(false);
  }
}

TEST(GRmanager, SettingsAreReadFromTheGraphicsKey) {
  qnzvtest::TempDir home;
  const QByteArray old = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", home.path().string().c_str());
  {
    QnUIconfig::RegistryRef r(QnUIconfig::Factory::Instance().GetRegistry());
    ASSERT_TRUE(r->WriteBool("Software\\TAVELIN\\QnZV\\GR", "CreateObjectForAllImages", true));
  }
  GRsetCreateObjectForAllImages(false);
  GRloadSettings();
  EXPECT_TRUE(GRgetCreateObjectForAllImages());
  {
    QnUIconfig::RegistryRef r(QnUIconfig::Factory::Instance().GetRegistry());
    ASSERT_TRUE(r->WriteBool("Software\\TAVELIN\\QnZV\\GR", "CreateObjectForAllImages", false));
  }
  GRloadSettings();
  EXPECT_FALSE(GRgetCreateObjectForAllImages());
  if (old.isEmpty())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", old);
}

}  // namespace

namespace {

TEST(GRmanager, InitFromCopiesTheAnnotationsOfOneFrame) {
  Scene s;
  const GRframeIndex other = grKey(2, 512, 512);
  s.m.SetFrameKeys({s.key, other});
  CGRcore* a = s.m.CreateObject(GR_LINE, {s.key}, false, false, 10, 20);
  a->SetPoint(1, {100, 120});
  s.m.CreateObject(GR_RECT, {s.key}, false, false, 30, 30);
  s.m.CreateObject(GR_POINT, {other}, false, false, 5, 5);
  CGRmanager copy;
  copy.CreateObject(GR_LINE, {s.key}, false, false, 1, 1);  // what it held goes
  const GRframeIndex alt = grKey(9, 512, 512);
  copy.InitFrom(&s.m, s.key, nullptr, &alt);
  ASSERT_EQ(copy.Objects().size(), 2u);
  CGRcore* line = copy.Objects().front();
  EXPECT_NE(line, a);
  EXPECT_EQ(line->GetType(), GR_LINE);
  GRpt p;
  line->GetPoint(1, &p, nullptr);
  EXPECT_EQ(p, (GRpt{100, 120}));
  GRframeIndexList keys;
  line->GetFrameKeys(&keys);
  EXPECT_EQ(keys, GRframeIndexList{alt});
  EXPECT_EQ(copy.View(), &s.view);
}

TEST(GRmanager, FramesFollowTheLayoutAndOrientation) {
  GRrecorder rec;
  Scene s;
  const GRframeIndex second = grKey(2, 512, 512);
  s.m.SetFrameKeys({s.key, second});
  CGRcore* line = s.m.CreateObject(GR_LINE, {s.key, second}, true, false, 100, 100);
  line->SetPoint(1, {300, 300});
  line->SetListener(&rec);
  const QnRect tile2{400, 50, 656, 306};
  ASSERT_EQ(s.m.SyncFrames({{s.key, {s.tile, s.tile}}, {second, {tile2, tile2}}}), 1);
  ASSERT_NE(s.m.FindFrame(second), nullptr);
  EXPECT_EQ(s.m.FindFrame(second)->Uis().size(), 1u);
  // Turning the first tile re-lays it out: the annotation is told, its object follows the new transform.
  rec.codes.clear();
  s.host.orientation[1] = 1;
  s.m.SyncFrames({{s.key, {s.tile, s.tile}}, {second, {tile2, tile2}}});
  EXPECT_EQ(s.frame()->Orientation(), 1);
  EXPECT_NE(std::find(rec.codes.begin(), rec.codes.end(), GR_NOTIFY_GEOMETRY), rec.codes.end());
  auto* ui = static_cast<CGRuiPoints*>(line->GetUi(s.frame()));
  EXPECT_EQ(ui->Points()[0].x, s.tile.right - 50);  // image x 100 of 512 is mirrored
  // A frame that leaves the layout goes with its objects; the annotation keeps its frames.
  s.m.SyncFrames({{s.key, {s.tile, s.tile}}});
  EXPECT_EQ(s.m.FindFrame(second), nullptr);
  GRframeIndexList keys;
  line->GetFrameKeys(&keys);
  EXPECT_EQ(keys.size(), 2u);
  line->ClearListener();
}

TEST(GRmanager, SelectionFrameScopeSpreadsAndNarrows) {
  Scene s;
  const GRframeIndex second = grKey(2, 512, 512);
  s.m.SetFrameKeys({s.key, second});
  CGRcore* r = s.drawRect({120, 80}, {160, 120});
  grClick(&s.view, {140, 100});
  const int before = s.view.countMessages(GR_CHANGE_MODIFIED);
  s.m.SetSelectionFrameScope(false);
  GRframeIndexList keys;
  r->GetFrameKeys(&keys);
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_TRUE(r->SpansAllFrames());
  EXPECT_EQ(s.selected(), std::vector<CGRcore*>{r});
  s.m.SetSelectionFrameScope(true);
  r->GetFrameKeys(&keys);
  EXPECT_EQ(keys, GRframeIndexList{s.key});
  EXPECT_FALSE(r->SpansAllFrames());
  EXPECT_EQ(s.view.countMessages(GR_CHANGE_MODIFIED), before + 2);
}

}  // namespace
