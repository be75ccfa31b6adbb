// The title tip over clipped cells: shown only when the text does not fit, never in the way of keys
// or clicks; and a screenshot of a two-pane tree for a person to look at.
#include <QPainter>

#include "TreeFixture.h"

namespace {
class TitleTipTest : public TreeFixture {
 public:
  void SetUp() override {
    TreeFixture::SetUp();
    long_ = add(nullptr, "A patient name far too long for the two hundred pixels of its column to hold it");
    long_->texts[1] = "fits";
    short_ = add(nullptr, "Short");
    other_ = add(nullptr, "Other");
    show();
  }
  CTitleTip* tip() const { return pane(0)->titleTip(); }
  void hover(int row, int dx = 60) {
    QTest::mouseMove(pane(0)->viewport(), QPoint(dx, pane(0)->rowRect(row).center().y()));
    QCoreApplication::processEvents();
  }
  TextItem *long_, *short_, *other_;
};
}  // namespace

TEST_F(TitleTipTest, ShownOnlyForClippedText) {
  hover(1);
  EXPECT_FALSE(tip()->isShown()) << "a text that fits never shows a tip";
  hover(0);
  ASSERT_TRUE(tip()->isShown());
  EXPECT_EQ(tip()->text(), long_->texts[0]);
  // Exactly over the cell: its left edge where the row's text starts, its height the row's.
  const QRect row = pane(0)->rowRect(0);
  const QPoint expected =
      pane(0)->viewport()->mapToGlobal(QPoint(row.left() + 2 + 1 - CTitleTip::kTextMargin, row.top()));
  EXPECT_EQ(tip()->geometry().topLeft(), expected);
  EXPECT_EQ(tip()->height(), row.height());
  EXPECT_GT(tip()->width(), 200);
  // The value column of the same row fits: moving there hides the tip.
  hover(0, 250);
  EXPECT_FALSE(tip()->isShown());
}

TEST_F(TitleTipTest, KeysAndClicksReachTheListBeneath) {
  EXPECT_TRUE(tip()->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(tip()->windowFlags() & Qt::WindowTransparentForInput);
  EXPECT_TRUE(tip()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  QTest::mouseClick(pane(0)->viewport(), Qt::LeftButton, Qt::NoModifier, labelPoint(2));
  ASSERT_TRUE(other_->IsSelected());
  hover(1);
  hover(0);
  ASSERT_TRUE(tip()->isShown());
  EXPECT_EQ(QApplication::focusWidget(), pane(0)) << "the tip never takes the focus";
  QTest::keyClick(pane(0), Qt::Key_Up);
  EXPECT_FALSE(tip()->isShown());
  EXPECT_TRUE(short_->IsSelected()) << "the key reached the list";

  // A key the tip itself receives is handed to the list (moves to the same place are dropped).
  hover(1);
  hover(0);
  ASSERT_TRUE(tip()->isShown());
  QTest::keyClick(tip(), Qt::Key_Up);
  EXPECT_FALSE(tip()->isShown());
  ASSERT_TRUE(pumpUntil([&] { return long_->IsSelected(); }));

  // A click that lands on the tip selects the row beneath it.
  tree_->Select(short_, 0);
  tree_->SelectOnly(short_);
  hover(1);
  hover(0);
  ASSERT_TRUE(tip()->isShown());
  const QPoint inTip(tip()->width() / 2, tip()->height() / 2);
  const QPoint global = tip()->mapToGlobal(inTip);
  QTest::mouseClick(tip(), Qt::LeftButton, Qt::NoModifier, inTip);
  EXPECT_TRUE(long_->IsSelected());
  EXPECT_FALSE(short_->IsSelected());
  EXPECT_EQ(pane(0)->rowAt(pane(0)->viewport()->mapFromGlobal(global)), 0);
}

TEST_F(TitleTipTest, ScreenshotOfTwoPanesWithHeadersSelectionAndTip) {
  tree_->SetSplitPane(1);
  tree_->DeleteAllItems();
  tree_->ShowButtons(true, 0);
  tree_->ShowButtons(true, 1);
  const char* patients[] = {"DOE^JOHN", "ROE^JANE with a name that does not fit its column at all"};
  TextItem* first = nullptr;
  for (const char* p : patients) {
    auto* patient = add(nullptr, p);
    first = first ? first : patient;
    for (int s = 1; s <= 3; ++s) {
      auto* series = add(patient, QString("Series %1").arg(s), false, -1, h1_);
      for (int i = 1; i <= 3; ++i) add(series, QString("Image %1").arg(i), false, -1, h1_);
      tree_->OpenItem(series);
    }
  }
  tree_->OpenItem(first);
  tree_->SelectOnly(first);
  tree_->Select(tree_->GetItemData(2, 1), 0);
  QApplication::processEvents();
  hover(1);
  ASSERT_TRUE(tip()->isShown());
  QImage shot = host_->grab().toImage();
  {
    QPainter p(&shot);
    p.drawPixmap(host_->mapFromGlobal(tip()->pos()), tip()->grab());
  }
  EXPECT_EQ(tree_->GetItemCount(1), 12);
  EXPECT_TRUE(shot.save(QString::fromStdString(screenshotPath("ui_tree_two_panes.png").string())));
}
