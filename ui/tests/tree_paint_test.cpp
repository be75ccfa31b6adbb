// Drawing of rows: shortening with "... ", the colours of selected rows, the tree column's layout.
#include <QFontDatabase>
#include <QHeaderView>

#include "TreeFixture.h"

TEST(TreePaint, ShorteningWithEllipsis) {
  uiApp();
  const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QFontMetrics fm(font);
  const QString text = "ABCDEFGHIJ";
  const int full = fm.horizontalAdvance(text);
  const int ell = fm.horizontalAdvance("... ");
  struct Case {
    int width;
    QString expected;
  };
  // A fixed-pitch font makes the estimate exact.
  const int ch = fm.horizontalAdvance('A');
  const Case cases[] = {
      {full, text},  {full + 5, text},  {ell + 2 * ch, "AB... "},
      {ell, "... "}, {ell - 3, "... "},  // narrower than the ellipsis: the ellipsis alone, clipped when drawn
      {0, "... "},
  };
  // One character too many: a prefix of the text with "... ", as long as fits by the estimate.
  const QString cut = CQnUIscrolledTreeListCtrl::ShortenText(fm, text, full - 1);
  EXPECT_TRUE(cut.endsWith("... "));
  EXPECT_TRUE(text.startsWith(cut.chopped(4)));
  EXPECT_GE(cut.size() - 4, (full - 1 - ell) / ch - 1);
  EXPECT_LE(fm.horizontalAdvance(cut), full - 1);
  for (const Case& c : cases) {
    const QString got = CQnUIscrolledTreeListCtrl::ShortenText(fm, text, c.width);
    EXPECT_EQ(got, c.expected) << "width " << c.width;
    if (got != text && got != "... ") EXPECT_LE(fm.horizontalAdvance(got), c.width);
  }
}

TEST_F(TreeFixture, SelectedRowsAreHighlightedAndTextsCachedShortened) {
  auto* a = add(nullptr, "a");
  auto* b = add(nullptr, QString(200, 'x'));
  add(nullptr, "c")->SetSelectable(false);
  show();
  tree_->Select(a, 0);
  QApplication::processEvents();
  const QPalette pal = pane(0)->palette();
  auto pixel = [&](int row, int x) {
    const QImage img = pane(0)->viewport()->grab().toImage();
    return QColor(img.pixel(x, pane(0)->rowRect(row).top() + 1)).rgb();
  };
  // The label fill starts after the 2-pixel indentation; text pixels start further in.
  EXPECT_EQ(pixel(0, 190), pal.color(QPalette::Highlight).rgb()) << "selected in the focused pane";
  EXPECT_EQ(pixel(1, 190), pal.color(QPalette::Base).rgb());
  EXPECT_EQ(pixel(0, 0), pal.color(QPalette::Base).rgb()) << "the indentation is not filled";
  // In a pane without the focus a selected row is grey.
  pane(1)->setFocus();
  ASSERT_TRUE(pumpUntil([&] { return pane(1)->hasFocus(); }));
  QApplication::processEvents();
  EXPECT_EQ(pixel(0, 190), pal.color(QPalette::Mid).rgb());
  // The long text was drawn shortened, and is kept until its width changes.
  auto& cache = b->cellCache(0);
  EXPECT_TRUE(cache.shown.endsWith("... "));
  EXPECT_TRUE(QString(200, 'x').startsWith(cache.shown.chopped(4)));
  const int width = cache.width;
  pane(0)->headerView()->resizeSection(0, 300);
  pane(0)->viewport()->grab();
  EXPECT_GT(b->cellCache(0).width, width);
}

TEST_F(TreeFixture, TreeColumnLayoutFollowsDepthButtonsAndIcons) {
  QnUItreeImageList icons(QSize(16, 16));
  QPixmap red(16, 16);
  red.fill(Qt::red);
  icons.Add(red);
  tree_->SetImageList(&icons);
  tree_->ShowButtons(true, 0);
  auto* a = add(nullptr, "a");
  auto* a1 = static_cast<TextItem*>(tree_->CreateItem(a, -1, 0, h0_, 0, false));
  a1->texts = {"child"};
  tree_->OpenItem(a);
  show();
  QApplication::processEvents();
  const QImage img = pane(0)->viewport()->grab().toImage();
  const QRect r1 = pane(0)->rowRect(1);
  // Depth 1: 16 + 2 of indentation, 12 for the button, then the 16-pixel icon.
  const int iconX = 16 + 2 + 12;
  EXPECT_EQ(QColor(img.pixel(iconX + 8, r1.center().y())), QColor(Qt::red));
  EXPECT_NE(QColor(img.pixel(iconX - 1, r1.center().y())), QColor(Qt::red));
  EXPECT_FALSE(pane(0)->hitLabel(1, QPoint(16 + 2 + 11, r1.center().y())));
  EXPECT_TRUE(pane(0)->hitButton(1, QPoint(16 + 2 + 11, r1.center().y())));
  EXPECT_TRUE(pane(0)->hitLabel(1, QPoint(16 + 2 + 12, r1.center().y())));
  // The +/- images: the closed and the open box differ.
  ASSERT_EQ(CQnUIscrolledTreeListCtrl::buttonImages().size(), 2u);
  EXPECT_NE(CQnUIscrolledTreeListCtrl::buttonImages()[0].toImage(),
            CQnUIscrolledTreeListCtrl::buttonImages()[1].toImage());
  tree_->SetImageList(nullptr);
}

namespace {
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};
}  // namespace

TEST_F(TreeFixture, ButtonToggleNeverRedrawsAndSortMarksShowInTheHeader) {
  auto* a = add(nullptr, "a");
  show();
  QApplication::processEvents();
  PaintCounter counter;
  pane(0)->viewport()->installEventFilter(&counter);
  tree_->SetItemButton(a, 2, true);
  QApplication::processEvents();
  EXPECT_EQ(counter.paints, 0) << "code 2 does not redraw even when asked";
  tree_->SetItemButton(a, 1, true);
  ASSERT_TRUE(pumpUntil([&] { return counter.paints > 0; }));
  pane(0)->viewport()->removeEventFilter(&counter);

  h0_->SetColumnSort(0, 2);
  tree_->RefreshColumns();
  const auto* model = pane(0)->headerView()->model();
  EXPECT_FALSE(model->headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
  EXPECT_TRUE(model->headerData(1, Qt::Horizontal, Qt::DecorationRole).isNull());
  EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Value");
  EXPECT_EQ(pane(0)->sortIconCount(), 2);
}
