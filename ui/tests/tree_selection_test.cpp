// Selection rules of the scrolled tree through its operations, the mouse and the keys.
#include <QSet>

#include "TreeFixture.h"

using Ev = QnUIscrolledTreeEvent;

namespace {
// Builds two patients with studies and items below them, nine rows in all, and lets the tests name
// items by their labels. Select, click and key drive the tree, and selected() reads the outcome
// back as a set, so the order of rows plays no part in a comparison.
class SelectionTest : public TreeFixture {
 public:
  void SetUp() override {
    TreeFixture::SetUp();
    // Rows: P1 S1 A B S2 C P2 S3 D
    auto* p1 = add(nullptr, "P1");
    auto* s1 = add(p1, "S1", false);
    add(s1, "A", false);
    add(s1, "B", false);
    auto* s2 = add(p1, "S2", false);
    add(s2, "C", false);
    auto* p2 = add(nullptr, "P2");
    auto* s3 = add(p2, "S3", false);
    add(s3, "D", false);
    // item() finds things by walking the rows of pane 0, so each parent has to be open for the
    // tests to reach its children.
    for (auto* it : {p1, s1, s2, p2, s3}) tree_->OpenItem(it);
    ASSERT_EQ(rows(), (QStringList{"P1", "S1", "A", "B", "S2", "C", "P2", "S3", "D"}));
    show();
  }
  // Returns null for a label without a row, so row() and click() need an item that is currently
  // visible.
  CQnUIscrolledTreeItem* item(const QString& n) const {
    for (int r = 0; r < tree_->GetItemCount(0); ++r)
      if (name(tree_->GetItemData(r, 0)) == n) return tree_->GetItemData(r, 0);
    return nullptr;
  }
  int row(const QString& n) const { return tree_->RowOf(item(n)); }
  void click(const QString& n, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::mouseClick(pane(0)->viewport(), Qt::LeftButton, m, labelPoint(row(n)));
  }
  // Keys go to the pane itself, while clicks go to its viewport.
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(pane(0), Qt::Key(k), m); }
  QSet<QString> selected() const {
    QSet<QString> out;
    for (int r = 0; r < tree_->GetItemCount(0); ++r)
      if (tree_->GetItemData(r, 0)->IsSelected()) out << name(tree_->GetItemData(r, 0));
    return out;
  }
};
}  // namespace

// The cases share one tree, and the loop at the end resets it before each of them.
TEST_F(SelectionTest, RulesAsATable) {
  struct Case {
    const char* what;
    std::function<void(SelectionTest&)> act;
    QSet<QString> expected;
  };
  const Case cases[] = {
      {"a series-level item selects its study and patient",
       [](SelectionTest& t) { t.tree_->Select(t.item("A"), 0); },
       {"P1", "S1", "A"}},
      {"deselecting the patient clears below it",
       [](SelectionTest& t) {
         t.tree_->Select(t.item("A"), 0);
         t.tree_->Select(t.item("C"), 0);
         // Mode 1 deselects where mode 0 selects. Clearing P1 takes S1, A, S2 and C with it.
         t.tree_->Select(t.item("P1"), 1);
       },
       {}},
      {"a second selection at a single-select depth deselects the first",
       [](SelectionTest& t) {
         // Depths count from 0 at the patients, so 2 is the depth of A and D. Selecting D drops A,
         // but A's parents S1 and P1 stay selected.
         t.tree_->SetMultiSelect(2, false);
         t.tree_->Select(t.item("A"), 0);
         t.tree_->Select(t.item("D"), 0);
       },
       {"P1", "S1", "P2", "S3", "D"}},
      {"several at a multi-select depth",
       [](SelectionTest& t) {
         t.tree_->Select(t.item("A"), 0);
         t.tree_->Select(t.item("D"), 0);
       },
       {"P1", "S1", "A", "P2", "S3", "D"}},
      {"Ctrl toggles",
       [](SelectionTest& t) {
         t.click("A");
         t.click("B", Qt::ControlModifier);
         t.click("C", Qt::ControlModifier);
         // The second Ctrl-click on A removes it again, while S1 and P1 stay because B is still
         // selected below them.
         t.click("A", Qt::ControlModifier);
       },
       {"P1", "S1", "B", "S2", "C"}},
      {"a plain click on a selected item keeps only it",
       [](SelectionTest& t) {
         t.click("A");
         t.click("B", Qt::ControlModifier);
         t.click("A");
       },
       {"P1", "S1", "A"}},
      {"a click selects only the clicked item",
       [](SelectionTest& t) {
         t.click("A");
         t.click("D");
       },
       {"P2", "S3", "D"}},
      {"Shift-click across parents selects only the anchor's siblings",
       [](SelectionTest& t) {
         t.click("A");
         // C belongs to S2, so the range that starts at A ends with A's last sibling, B. Neither C
         // nor S2 is taken in.
         t.click("C", Qt::ShiftModifier);
       },
       {"P1", "S1", "A", "B"}},
      {"Shift-click upwards",
       [](SelectionTest& t) {
         t.click("B");
         t.click("A", Qt::ShiftModifier);
       },
       {"P1", "S1", "A", "B"}},
      {"Shift-click downwards onto an unselected sibling takes it in",
       [](SelectionTest& t) {
         t.click("A");
         t.click("B", Qt::ShiftModifier);
       },
       {"P1", "S1", "A", "B"}},
      {"Shift-click downwards over the rows between, onto the next patient",
       [](SelectionTest& t) {
         t.click("P1");
         // The rows S1 to C lie between the two patients but at deeper levels, and they stay
         // unselected.
         t.click("P2", Qt::ShiftModifier);
       },
       {"P1", "P2"}},
      {"Shift-click downwards onto a sibling study past the anchor's items",
       [](SelectionTest& t) {
         t.click("S1");
         t.click("S2", Qt::ShiftModifier);
       },
       {"P1", "S1", "S2"}},
      {"Ctrl+A selects the siblings at a multi-select depth",
       [](SelectionTest& t) {
         t.click("A");
         t.key(Qt::Key_A, Qt::ControlModifier);
       },
       {"P1", "S1", "A", "B"}},
      {"Ctrl+A does nothing at a single-select depth",
       [](SelectionTest& t) {
         t.tree_->SetMultiSelect(2, false);
         t.click("A");
         t.key(Qt::Key_A, Qt::ControlModifier);
       },
       {"P1", "S1", "A"}},
      {"Ctrl+A on a top-level item selects the rows of pane 0",
       [](SelectionTest& t) {
         t.click("P1");
         // At the top level the result holds rows of every depth, not just the siblings P1 and P2.
         t.key(Qt::Key_A, Qt::ControlModifier);
       },
       {"P1", "S1", "A", "B", "S2", "C", "P2", "S3", "D"}},
      {"Down selects only the next row, Shift+Down adds, Ctrl+Down only moves",
       [](SelectionTest& t) {
         t.click("A");
         // Down moves from A to B and leaves only B selected. Shift+Down then adds S2, and
         // Ctrl+Down moves on to C without selecting it.
         t.key(Qt::Key_Down);
         t.key(Qt::Key_Down, Qt::ShiftModifier);
         t.key(Qt::Key_Down, Qt::ControlModifier);
       },
       {"P1", "S1", "B", "S2"}},
      {"Space selects the focused row, Ctrl+Space toggles it",
       [](SelectionTest& t) {
         t.click("A");
         // The focus moves to B, Space adds B beside A, and Ctrl+Space takes B out again. The
         // focus then moves to S2, where Ctrl+Space selects it, so A and S2 remain.
         t.key(Qt::Key_Down, Qt::ControlModifier);
         t.key(Qt::Key_Space);
         t.key(Qt::Key_Space, Qt::ControlModifier);
         t.key(Qt::Key_Down, Qt::ControlModifier);
         t.key(Qt::Key_Space, Qt::ControlModifier);
       },
       {"P1", "S1", "A", "S2"}},
      {"DeselectAll",
       [](SelectionTest& t) {
         t.tree_->Select(t.item("A"), 0);
         t.tree_->Select(t.item("D"), 0);
         t.tree_->DeselectAll();
       },
       {}},
  };
  for (const Case& c : cases) {
    tree_->DeselectAll();
    // A case may have made depth 2 single-select, so the modes are restored along with the
    // selection. Cases that use keys or Shift begin with a click, which sets their starting row.
    for (int d = 0; d < 32; ++d) tree_->SetMultiSelect(d, true);
    c.act(*this);
    EXPECT_EQ(selected(), c.expected) << c.what;
  }
}

TEST_F(SelectionTest, EventsFollowOnlyRealChanges) {
  auto* a = item("A");
  // Drops what was recorded during the setup, so that the indices below start at the first event
  // of this Select.
  events_.clear();
  tree_->Select(a, 0, 0, QPoint(5, 6));
  // The parents S1 and P1 become selected along with A, yet the list holds one Selection event,
  // for A, and one closing AfterSelection.
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].event, int(Ev::Selection));
  EXPECT_EQ(events_[0].item, a);
  EXPECT_EQ(events_[0].state, 1);
  EXPECT_EQ(QPoint(events_[0].x, events_[0].y), QPoint(5, 6));
  EXPECT_EQ(events_[1].event, int(Ev::AfterSelection));
  tree_->Select(a, 0);
  EXPECT_EQ(events_.size(), 2u) << "no change, no event";
  tree_->Select(a, 2);
  EXPECT_EQ(events_.back().event, int(Ev::AfterSelection));
  // Index 2 is the first event after the two from above. Its state 0 reports that mode 2
  // deselected the selected A.
  EXPECT_EQ(events_[2].state, 0);

  auto* b = item("B");
  b->SetSelectable(false);
  events_.clear();
  // Both ways in, the operation and the mouse, have to respect the unselectable state.
  tree_->Select(b, 0);
  click("B");
  EXPECT_FALSE(b->IsSelected());
  EXPECT_EQ(count(Ev::Selection), 0);
  // E is added after S3 was opened and is expected to have no row, so Select must leave it alone.
  auto* hidden = add(item("S3"), "E", false);
  tree_->Select(hidden, 0);
  EXPECT_FALSE(hidden->IsSelected()) << "no row, no selection";
}
