// Items, rows and the two-pane mode of the scrolled tree.
#include "TreeFixture.h"

using Ev = QnUIscrolledTreeEvent;

TEST_F(TreeFixture, NewItemIsSelectableShownWithButtonButHasNoRowUntilAsked) {
  // The last argument asks for a row. With false the item joins the tree but the pane's row count
  // stays 0.
  auto* item = tree_->CreateItem(nullptr, -1, 3, h0_, 42, false);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetState(), 0x08u | 0x10u | 0x20u);
  EXPECT_EQ(item->GetValue(), 42u);
  EXPECT_EQ(item->GetDepth(), 0);
  EXPECT_EQ(item->GetImage(), 3);
  EXPECT_EQ(item->GetGeneralState(), 0u);
  EXPECT_EQ(tree_->GetItemCount(0), 0);

  // An item made without a tree shows the defaults of the base class: column 0 has a fallback text
  // and a non-zero result, while column 1 reports 0 for no text.
  CQnUIscrolledTreeItem plain;
  EXPECT_EQ(plain.GetState(), 0x38u);
  EXPECT_EQ(plain.GetImage(), 0);
  EXPECT_EQ(plain.GetTree(), nullptr);
  EXPECT_EQ(plain.GetHeader(), nullptr);
  QString text;
  EXPECT_NE(plain.GetColumnText(0, text), 0);
  EXPECT_EQ(text, "No Comment Text");
  EXPECT_EQ(plain.GetColumnText(1, text), 0);
  EXPECT_EQ(plain.GetColumnImage(0), -1);

  auto* child = add(item, "child");
  EXPECT_FALSE(child->HasRowBit()) << "a parent without a row gives its children none";
  // The failed call still records that the item is open, and a later opening of its parent relies
  // on that bit to show the whole block.
  EXPECT_EQ(tree_->OpenItem(item), -1);
  EXPECT_TRUE(item->GetState() & 0x02) << "the open bit stays set without a row";
}

TEST_F(TreeFixture, OpeningShowsShownOpenItemsInDepthFirstPreOrder) {
  auto* a = add(nullptr, "a");
  auto* b = add(nullptr, "b");
  auto* a1 = add(a, "a1", false);
  auto* a2 = add(a, "a2", false);
  add(a1, "a1x", false);
  add(a2, "a2x", false);
  add(b, "b1", false);
  EXPECT_EQ(rows(), (QStringList{"a", "b"}));
  EXPECT_EQ(tree_->OpenItem(a2), -1) << "no row yet";
  EXPECT_EQ(tree_->OpenItem(a), 0);
  // a2 was opened before it had a row: its children follow it.
  EXPECT_EQ(rows(), (QStringList{"a", "a1", "a2", "a2x", "b"}));
  // a1 was never opened, so a1x had no row although its parent did. Opening a1 inserts it right
  // below, ahead of a2.
  tree_->OpenItem(a1);
  tree_->OpenItem(b);
  EXPECT_EQ(rows(), (QStringList{"a", "a1", "a1x", "a2", "a2x", "b", "b1"}));
  EXPECT_TRUE(a->IsOpen());

  // Hiding removes the subtree's rows; showing again inserts only the item's own row.
  tree_->ShowItem(a1, 1, true);
  // Code 1 hides and code 2 shows. The row of a1x goes together with that of a1.
  EXPECT_EQ(rows(), (QStringList{"a", "a2", "a2x", "b", "b1"}));
  tree_->ShowItem(a1, 1, true);  // no change
  tree_->ShowItem(a1, 2, true);
  // a1x does not come back although a1 had been opened before it was hidden.
  EXPECT_EQ(rows(), (QStringList{"a", "a1", "a2", "a2x", "b", "b1"}));

  tree_->CloseItem(a);
  EXPECT_EQ(rows(), (QStringList{"a", "b", "b1"}));
  EXPECT_FALSE(a->IsOpen());
  // A new child of a row-less parent, then a later sibling of a shown block.
  add(b, "b2");
  EXPECT_EQ(rows(), (QStringList{"a", "b", "b1", "b2"}));
  // Position 1 counts siblings and not rows. The rows of everything below the preceding sibling
  // have to be skipped to find the place.
  add(nullptr, "c", true, 1);
  EXPECT_EQ(rows(), (QStringList{"a", "c", "b", "b1", "b2"})) << "after a's block, before b";
}

// The existing sibling comes first and the added item second, so a positive result means that the
// sibling sorts after the new item. Swapping the two would reverse the sorted insertion.
int byName(CQnUIscrolledTreeItem* existing, CQnUIscrolledTreeItem* added, void*) {
  return static_cast<TextItem*>(existing)->texts[0].compare(static_cast<TextItem*>(added)->texts[0]);
}

TEST_F(TreeFixture, PositionsAmongSiblings) {
  struct Case {
    int position;
    bool compare;
    QStringList expected;
  };
  // The new item is "e" among b, d and f. With a compare function, -2 puts it before the first
  // greater sibling, f, and -3 before the first smaller one, b. Without a function both append, as
  // do -1 and a position past the end.
  const Case cases[] = {
      {-1, false, {"b", "d", "f", "e"}}, {0, false, {"e", "b", "d", "f"}},  {2, false, {"b", "d", "e", "f"}},
      {99, false, {"b", "d", "f", "e"}}, {-2, false, {"b", "d", "f", "e"}}, {-3, false, {"b", "d", "f", "e"}},
      {-2, true, {"b", "d", "e", "f"}},  {-3, true, {"e", "b", "d", "f"}},
  };
  for (const Case& c : cases) {
    tree_->DeleteAllItems();
    tree_->SetCompareFunction(c.compare ? byName : nullptr, nullptr);
    auto* p = add(nullptr, "p");
    for (const char* n : {"b", "d", "f"}) add(p, n, false);
    add(p, "e", false, c.position);
    tree_->OpenItem(p);
    QStringList got = rows();
    // The first row is the parent p itself.
    got.removeFirst();
    EXPECT_EQ(got, c.expected) << "position " << c.position << " compare " << c.compare;
  }
  // Sorted insertion that finds no greater sibling appends; -3 with "a" finds none smaller.
  tree_->DeleteAllItems();
  tree_->SetCompareFunction(byName, nullptr);
  // "z" finds no greater sibling and goes to the end, then "a" goes before "m". The items have no
  // rows, so the order is read from the sibling links.
  for (const char* n : {"m", "z", "a"}) add(nullptr, n, false, -2);
  QStringList order;
  for (auto* it = tree_->GetFirstItem(); it; it = it->GetNextItem()) order << name(it);
  EXPECT_EQ(order, (QStringList{"a", "m", "z"}));
}

TEST_F(TreeFixture, DepthIsLimitedTo31AndMovesRecomputeIt) {
  CQnUIscrolledTreeItem* deepest = nullptr;
  CQnUIscrolledTreeItem* parent = nullptr;
  // Depths 0 to 31 make 32 levels in a single chain, and each item is the parent of the next.
  for (int d = 0; d <= 31; ++d) {
    deepest = add(parent, QString::number(d), false);
    ASSERT_NE(deepest, nullptr) << d;
    EXPECT_EQ(deepest->GetDepth(), d);
    parent = deepest;
  }
  EXPECT_EQ(add(deepest, "32", false), nullptr) << "depth 32 is refused";

  auto* a = add(nullptr, "a");
  auto* b = add(nullptr, "b");
  auto* b1 = add(b, "b1", false);
  auto* b11 = add(b1, "b11", false);
  // Moving b below a has to shift its whole subtree by one level, not just b itself.
  ASSERT_TRUE(tree_->MoveItem(b, a, -1, false));
  EXPECT_EQ(b->GetDepth(), 1);
  EXPECT_EQ(b1->GetDepth(), 2);
  EXPECT_EQ(b11->GetDepth(), 3);
  EXPECT_EQ(b->GetParentItem(), a);
  EXPECT_FALSE(tree_->MoveItem(a, b1, -1, false)) << "into its own subtree";
  // The first top-level item is the head of the long chain, so 29 steps down from depth 0 lead to
  // depth 29.
  CQnUIscrolledTreeItem* d29 = tree_->GetFirstItem();
  for (int d = 0; d < 29; ++d) d29 = d29->GetFirstChildItem();
  EXPECT_EQ(d29->GetDepth(), 29);
  EXPECT_FALSE(tree_->MoveItem(b, d29, -1, false)) << "b's subtree would reach depth 33";
  EXPECT_EQ(b->GetDepth(), 1);
  // b was never opened, so b1 had no row until this move. At the top level it becomes the last
  // row, and its child follows from depth 3 to depth 1.
  ASSERT_TRUE(tree_->MoveItem(b1, nullptr, -1, true));
  EXPECT_EQ(b1->GetDepth(), 0);
  EXPECT_EQ(b11->GetDepth(), 1);
  EXPECT_EQ(rows().last(), "b1");
  // The moved item's indentation follows its new depth.
  EXPECT_TRUE(
      pane(0)->hitLabel(tree_->RowOf(b1), QPoint(2 + 1, pane(0)->rowRect(tree_->RowOf(b1)).center().y())));
}

TEST_F(TreeFixture, DeletingSendsEventsChildrenFirstAndRemovesRows) {
  auto* a = add(nullptr, "a");
  auto* a1 = add(a, "a1", false);
  auto* a2 = add(a, "a2", false);
  add(nullptr, "b");
  tree_->OpenItem(a);
  tree_->Select(a1, 0);
  // The events of the set-up are dropped so that entries 0 to 2 are the ones sent by the deletion.
  events_.clear();
  tree_->DeleteItem(a, true);
  ASSERT_EQ(count(Ev::Deleting), 3);
  EXPECT_EQ(events_[0].item, a1);
  EXPECT_EQ(events_[1].item, a2);
  EXPECT_EQ(events_[2].item, a);
  EXPECT_EQ(rows(), (QStringList{"b"}));
  // Nothing is left selected at depth 1: a new selection there deselects nothing.
  tree_->SetMultiSelect(1, false);
  auto* b = tree_->GetFirstItem();
  auto* b1 = add(b, "b1", false);
  tree_->OpenItem(b);
  // Depth 1 now allows one selected item, so this call has to deselect the previous one. If the
  // tree still held the deleted a1 for that depth, it would touch it here.
  tree_->Select(b1, 0);
  EXPECT_TRUE(b1->IsSelected());

  tree_->DeleteAllItems();
  EXPECT_EQ(tree_->GetItemCount(0), 0);
  EXPECT_EQ(tree_->GetFirstItem(), nullptr);
}

TEST_F(TreeFixture, SplitLevelOneFillsAndEmptiesTheSecondPane) {
  // Items of depth 0 now live in pane 0 and their children in pane 1, where the children of one
  // parent are shown at a time.
  tree_->SetSplitPane(1);
  auto* p = add(nullptr, "p");
  auto* q = add(nullptr, "q");
  for (const char* n : {"s1", "s2"}) add(p, n, false, -1, h1_);
  add(q, "t1", false, -1, h1_);
  tree_->OpenItem(p);
  EXPECT_EQ(rows(0), (QStringList{"p", "q"})) << "children of pane-0 items never show below them";
  EXPECT_EQ(rows(1), (QStringList{"s1", "s2"}));
  tree_->Select(p, 1);  // not selected: no change
  // Code 0 selects and code 1 deselects. p already fills pane 1 because it was opened, so
  // selecting it changes nothing there.
  tree_->Select(p, 0);
  EXPECT_EQ(rows(1), (QStringList{"s1", "s2"}));
  tree_->Select(p, 1);
  EXPECT_TRUE(rows(1).isEmpty()) << "deselecting empties pane 1";
  tree_->Select(p, 0);
  EXPECT_EQ(rows(1), (QStringList{"s1", "s2"}));
  // Opening another pane-0 item replaces the content of pane 1.
  tree_->OpenItem(q);
  EXPECT_EQ(rows(1), (QStringList{"t1"}));
  // This deselects p as well. Deselecting p must not empty pane 1, because by now it shows the
  // children of q.
  tree_->SelectOnly(q);
  EXPECT_EQ(rows(1), (QStringList{"t1"}));
  EXPECT_FALSE(p->IsSelected());
  // A child created with a row goes to pane 1 only while its parent fills it.
  add(p, "s3", true, -1, h1_);
  EXPECT_EQ(rows(1), (QStringList{"t1"}));
  add(q, "t2", true, -1, h1_);
  EXPECT_EQ(rows(1), (QStringList{"t1", "t2"}));
  tree_->CloseItem(q);
  EXPECT_TRUE(rows(1).isEmpty());
}

TEST_F(TreeFixture, ButtonImageAndExpandHelpers) {
  auto* a = add(nullptr, "a");
  auto* b = add(nullptr, "b");
  add(a, "a1", false);
  add(b, "b1", false);
  // Code 1 takes the button away and code 2 gives it back.
  tree_->SetItemButton(a, 1, true);
  EXPECT_FALSE(a->HasButton());
  tree_->SetItemButton(a, 2, true);
  EXPECT_TRUE(a->HasButton());
  tree_->SetItemImage(a, 0x10005, false);
  EXPECT_EQ(a->GetImage(), 5) << "only the low 16 bits";
  tree_->Expand(a, 0);
  EXPECT_EQ(rows(), (QStringList{"a", "a1", "b"}));
  // Opening b this way closes its sibling a, whose child loses its row.
  tree_->ExpandOnly(b);
  EXPECT_EQ(rows(), (QStringList{"a", "b", "b1"}));
  // b is open at this point, and code 2 closes it.
  tree_->Expand(b, 2);
  EXPECT_EQ(rows(), (QStringList{"a", "b"}));
  tree_->Expand(a, 0);
  tree_->Expand(b, 0);
  // The row of b survives the collapse, yet the focus is expected to be cleared.
  pane(0)->setFocusItem(b);
  tree_->CollapseAllRows(0);
  EXPECT_EQ(rows(), (QStringList{"a", "b"}));
  EXPECT_EQ(pane(0)->focusItem(), nullptr);
}

int descending(CQnUIscrolledTreeItem* a, CQnUIscrolledTreeItem* b, void*) {
  // The arguments are swapped, which turns the ascending comparison into a descending one.
  return static_cast<TextItem*>(b)->texts[0].compare(static_cast<TextItem*>(a)->texts[0]);
}

TEST_F(TreeFixture, SortItemsReordersRowsAndKeepsThemFindable) {
  for (const char* n : {"b", "c", "a"}) add(nullptr, n);
  tree_->SortItems(descending, nullptr, 0);
  EXPECT_EQ(rows(), (QStringList{"c", "b", "a"}));
  // RowOf() has to stay the inverse of GetItemData() after the rows have changed places.
  for (int r = 0; r < 3; ++r) EXPECT_EQ(tree_->RowOf(tree_->GetItemData(r, 0)), r);
}

TEST_F(TreeFixture, OutsideReleasesAndWindowDestructionLeaveNothingDangling) {
  auto* a = add(nullptr, "a");
  auto* b = add(nullptr, "b");
  auto* b1 = add(b, "b1", false);
  tree_->OpenItem(b);
  // b1 is made both selected and focused, so that its end has to clear both marks along with its
  // row.
  tree_->Select(b1, 0);
  pane(0)->setFocusItem(b1);
  // Someone else's reference ends the item: its row and marks go with it.
  b1->release();
  EXPECT_EQ(rows(), (QStringList{"a", "b"}));
  EXPECT_EQ(pane(0)->focusItem(), nullptr);
  EXPECT_EQ(b->GetFirstChildItem(), nullptr);
  tree_->SetMultiSelect(1, false);
  auto* b2 = add(b, "b2");
  // With a single selection at depth 1, this would reach for b1 if the tree had kept it as the
  // selected item.
  tree_->Select(b2, 0);
  EXPECT_TRUE(b2->IsSelected());
  // The dialog goes first: the panes' destruction deletes the items, and the tree stays usable.
  a->retain();
  // The extra reference to a taken just before keeps that one item alive, so it can still be asked
  // for its tree once the panes have deleted the others.
  host_.reset();
  EXPECT_EQ(tree_->GetPane(0), nullptr);
  EXPECT_EQ(tree_->GetFirstItem(), nullptr);
  EXPECT_EQ(a->GetTree(), nullptr);
  a->release();
  // Without panes an item can still be created, but the request for a row has no effect.
  EXPECT_EQ(tree_->CreateItem(nullptr, -1, 0, nullptr, 0, true)->HasRowBit(), false);
}

TEST_F(TreeFixture, EnsureVisibleScrollsAndTopIndexFollows) {
  std::vector<CQnUIscrolledTreeItem*> items;
  for (int i = 0; i < 300; ++i) items.push_back(add(nullptr, QString::number(i)));
  show();
  // The result is the first visible row and not the row of the item passed in: after the scrolling
  // below, items[0] gives 10.
  EXPECT_EQ(tree_->GetTopIndex(items[0]), 0);
  EXPECT_EQ(tree_->GetTopIndex(nullptr), -1);
  tree_->EnsureVisible(items[250]);
  const int top = tree_->GetTopIndex(items[0]);
  const int visible = pane(0)->viewport()->height() / pane(0)->rowHeight();
  // The target becomes the last row that fits completely. With 20 visible rows, for example, the
  // top row would be 231.
  EXPECT_EQ(top, 250 - visible + 1) << "scrolled just far enough";
  tree_->EnsureVisible(items[10]);
  // Scrolling back up puts the target in the top row.
  EXPECT_EQ(tree_->GetTopIndex(items[0]), 10);
  // Hit tests follow the scrolling.
  EXPECT_EQ(pane(0)->rowAt(QPoint(5, 1)), 10);
}

TEST(TreeCreate, FailsWithoutThePlaces) {
  uiApp();
  QWidget host;
  auto* place = new QWidget(&host);
  // Create() finds the widget a pane is to replace by this property, so the id 7 used below leads
  // to this place.
  place->setProperty("qnCtrlId", 7);
  {
    CQnUIscrolledTree tree;
    // The place for pane 0 is missing. The one for pane 1 exists, which shows that the first
    // failure ends the attempt.
    EXPECT_EQ(tree.Create(99, &host, 7, &host), 0);
    EXPECT_EQ(tree.GetPane(0), nullptr);
    EXPECT_EQ(tree.GetPane(1), nullptr) << "pane 1 is not tried when pane 0 failed";
    EXPECT_EQ(tree.AddHeader(0), nullptr);
  }
  {
    CQnUIscrolledTree tree;
    // Here only the place for pane 1 is missing. The result is 0 again, but pane 0 stays and takes
    // headers and rows.
    EXPECT_EQ(tree.Create(7, &host, 98, &host), 0);
    ASSERT_NE(tree.GetPane(0), nullptr);
    EXPECT_EQ(tree.GetPane(0)->geometry(), place->geometry());
    EXPECT_TRUE(place->isHidden());
    auto* item = tree.CreateItem(nullptr, -1, 0, tree.AddHeader(0), 0, true);
    EXPECT_TRUE(item->HasRowBit());
  }
}
