// Keys, mouse and column-header input of the panes and the notifications they give.
#include <QContextMenuEvent>
#include <QHeaderView>

#include "TreeFixture.h"

using Ev = QnUIscrolledTreeEvent;

namespace {
class InputTest : public TreeFixture {
 protected:
  void SetUp() override {
    TreeFixture::SetUp();
    tree_->ShowButtons(true, 0);
    a_ = add(nullptr, "a");
    a1_ = add(a_, "a1", false);
    b_ = add(nullptr, "b");
    tree_->OpenItem(a_);
    show();
  }
  void focusRow(int row) {
    QTest::mouseClick(pane(0)->viewport(), Qt::LeftButton, Qt::NoModifier, labelPoint(row));
    events_.clear();
  }
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(pane(0), Qt::Key(k), m); }
  TextItem *a_, *a1_, *b_;
};
}  // namespace

TEST_F(InputTest, KeysGiveTheirEvents) {
  struct Case {
    int row;
    int key;
    Qt::KeyboardModifiers mods;
    Ev event;  // Unused: no event expected
  };
  const Case cases[] = {
      {2, Qt::Key_Plus, Qt::NoModifier, Ev::ExpandRequest},  // b is not open
      {2, Qt::Key_Plus, Qt::KeypadModifier, Ev::ExpandRequest},
      {0, Qt::Key_Plus, Qt::NoModifier, Ev::Unused},  // a is open already
      {0, Qt::Key_Minus, Qt::KeypadModifier, Ev::CollapseRequest},
      {2, Qt::Key_Minus, Qt::NoModifier, Ev::Unused},
      {1, Qt::Key_Delete, Qt::NoModifier, Ev::DeleteKey},
      {1, Qt::Key_Delete, Qt::ShiftModifier, Ev::Unused},
      {1, Qt::Key_F5, Qt::NoModifier, Ev::F5Key},
      {1, Qt::Key_F5, Qt::ControlModifier, Ev::Unused},
      {1, Qt::Key_Return, Qt::AltModifier, Ev::AltEnter},
      {1, Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier, Ev::AltEnter},
      {1, Qt::Key_Return, Qt::NoModifier, Ev::Unused},
  };
  for (const Case& c : cases) {
    focusRow(c.row);
    CQnUIscrolledTreeItem* focused = tree_->GetItemData(c.row, 0);
    key(c.key, c.mods);
    const int expected = c.event == Ev::Unused ? 0 : 1;
    int got = 0;
    for (const auto& r : events_)
      if (r.event >= int(Ev::ExpandRequest) && r.event <= int(Ev::AltEnter)) {
        ++got;
        EXPECT_EQ(r.event, int(c.event)) << "key " << c.key;
        EXPECT_EQ(r.item, focused);
      }
    EXPECT_EQ(got, expected) << "key " << c.key << " mods " << int(c.mods);
  }
  // Delete on an item that is not selected says nothing.
  focusRow(1);
  key(Qt::Key_Down, Qt::ControlModifier);
  key(Qt::Key_Delete);
  EXPECT_EQ(count(Ev::DeleteKey), 0);
  // F5 and Alt+Enter select the item first.
  key(Qt::Key_F5);
  EXPECT_TRUE(b_->IsSelected());
  ASSERT_GE(events_.size(), 3u);
  EXPECT_EQ(events_.back().event, int(Ev::F5Key));
}

TEST_F(InputTest, MouseGivesButtonDoubleClickAndContextEvents) {
  // The +/- button of a: 12 pixels after the indentation.
  const QRect r0 = pane(0)->rowRect(0);
  QTest::mouseClick(pane(0)->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(r0.left() + 2 + 5, r0.center().y()));
  ASSERT_NE(last(Ev::CollapseRequest), nullptr);
  EXPECT_EQ(last(Ev::CollapseRequest)->item, a_);
  EXPECT_FALSE(a_->IsSelected()) << "the button does not select";
  const QRect r2 = pane(0)->rowRect(2);
  QTest::mouseClick(pane(0)->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(r2.left() + 2 + 5, r2.center().y()));
  EXPECT_EQ(last(Ev::ExpandRequest)->item, b_);
  EXPECT_EQ(tree_->GetItemCount(0), 3) << "the tree opens nothing by itself";

  events_.clear();
  QTest::mouseDClick(pane(0)->viewport(), Qt::LeftButton, Qt::NoModifier, labelPoint(1));
  ASSERT_NE(last(Ev::DoubleClick), nullptr);
  EXPECT_EQ(last(Ev::DoubleClick)->item, a1_);
  EXPECT_TRUE(a1_->IsSelected());

  // Right button on an unselected label selects it; the context menu carries the pane point.
  const QPoint p = labelPoint(2);
  QTest::mousePress(pane(0)->viewport(), Qt::RightButton, Qt::NoModifier, p);
  QTest::mouseRelease(pane(0)->viewport(), Qt::RightButton, Qt::NoModifier, p);
  EXPECT_TRUE(b_->IsSelected());
  EXPECT_FALSE(a1_->IsSelected());
  QContextMenuEvent menu(QContextMenuEvent::Mouse, p, pane(0)->viewport()->mapToGlobal(p));
  QApplication::sendEvent(pane(0)->viewport(), &menu);
  ASSERT_NE(last(Ev::ContextMenu), nullptr);
  EXPECT_EQ(last(Ev::ContextMenu)->item, b_);
  EXPECT_EQ(QPoint(last(Ev::ContextMenu)->x, last(Ev::ContextMenu)->y), p);
  // Beside the label (in the indentation) there is no context menu.
  events_.clear();
  QContextMenuEvent beside(QContextMenuEvent::Mouse, QPoint(1, p.y()),
                           pane(0)->viewport()->mapToGlobal(QPoint(1, p.y())));
  QApplication::sendEvent(pane(0)->viewport(), &beside);
  EXPECT_EQ(count(Ev::ContextMenu), 0);
}

TEST_F(InputTest, HeaderClicksCarryTheColumn) {
  QHeaderView* hv = pane(0)->headerView();
  const QPoint col1(hv->sectionViewportPosition(1) + 20, hv->height() / 2);
  QTest::mouseClick(hv->viewport(), Qt::LeftButton, Qt::NoModifier, col1);
  ASSERT_NE(last(Ev::HeaderClick), nullptr);
  EXPECT_EQ(last(Ev::HeaderClick)->column, 1);
  EXPECT_EQ(last(Ev::HeaderClick)->header, h0_);
  QTest::mousePress(hv->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(10, hv->height() / 2));
  ASSERT_NE(last(Ev::HeaderRightClick), nullptr);
  EXPECT_EQ(last(Ev::HeaderRightClick)->column, 0);
  const QPoint divider(hv->sectionViewportPosition(1) - 1, hv->height() / 2);
  QTest::mouseDClick(hv->viewport(), Qt::LeftButton, Qt::NoModifier, divider);
  ASSERT_NE(last(Ev::HeaderDividerDoubleClick), nullptr);
  EXPECT_EQ(last(Ev::HeaderDividerDoubleClick)->column, 0);
}

TEST_F(InputTest, AWidthChangeRealignsTheOtherHeaders) {
  auto* other = tree_->AddHeader(0);
  other->AddColumn("X", 100);
  other->AddColumn("Y", 100);
  other->AddColumn("Z", 100);
  tree_->RefreshColumns();
  ASSERT_EQ(tree_->GetCurrentHeader(0), h0_);
  events_.clear();
  pane(0)->headerView()->resizeSection(0, 260);  // as the user's drag does
  ASSERT_EQ(count(Ev::HeaderChanged), 1);
  EXPECT_EQ(last(Ev::HeaderChanged)->header, h0_);
  EXPECT_EQ(h0_->GetColumn(0)->width, 260);
  // A larger total widens the other header's last leading text column ...
  EXPECT_EQ(other->GetTotalWidth(), 360);
  EXPECT_EQ(other->GetColumn(2)->width, 160);
  // ... a smaller one narrows it from the head, never below 16.
  pane(0)->headerView()->resizeSection(0, 150);
  EXPECT_EQ(count(Ev::HeaderChanged), 2);
  EXPECT_EQ(other->GetTotalWidth(), 250);
  EXPECT_EQ(other->GetColumn(0)->width, 16);
  EXPECT_EQ(other->GetColumn(1)->width, 74);
  EXPECT_EQ(other->GetColumn(2)->width, 160);
  // Applying the other header shows its columns without telling anyone.
  events_.clear();
  pane(0)->applyHeader(other);
  EXPECT_EQ(pane(0)->headerView()->count(), 3);
  EXPECT_EQ(pane(0)->headerView()->sectionSize(0), 16);
  EXPECT_EQ(count(Ev::HeaderChanged), 0);
}

TEST_F(InputTest, AutoSizeFitsTheWidestSibling) {
  a1_->texts[0] = QString(40, 'W');
  pane(0)->setFocusItem(a1_);  // the siblings of the focused row are measured
  tree_->AutoSizeColumn(0, 0);
  const QFontMetrics fm(pane(0)->font());
  // a1 is at depth 1 with a button: 16 + 2 + 12 of indentation.
  const int expected = fm.horizontalAdvance(QString(40, 'W')) + 10 + 16 + 2 + 12;
  EXPECT_EQ(tree_->GetCurrentHeader(0)->GetColumn(0)->width, std::max(expected, 10));
  EXPECT_EQ(pane(0)->headerView()->sectionSize(0), tree_->GetCurrentHeader(0)->GetColumn(0)->width);
}
