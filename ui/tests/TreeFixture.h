// A scrolled tree on two pane places of a shown window, items with their own texts, and a recorder of
// the tree's notifications.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QnUIscrolledTree.h"
#include "QnUIscrolledTreeListCtrl.h"
#include "QnUItreeImageList.h"
#include "QnzvQtTest.h"
#include "QnzvTest.h"
#include "TitleTip.h"
#include "platform/gui/QnResources.h"

// The function-local static runs the lambda once per process, so later calls return the same
// application. The resource sources are added only when no library named QnUIres is loaded; a
// failure there is recorded against whichever test called first, and the application is still
// returned.
inline QApplication* uiApp() {
  static QApplication* app = [] {
    QApplication* a = qnzvtest::qtApp("ui_tests");
    QString error;
    if (!QnResources::instance().library("QnUIres") && !qnzvtest::addSourceResources("QnUIres", &error))
      ADD_FAILURE() << error.toStdString();
    return a;
  }();
  return app;
}

using qnzvtest::pumpUntil;
using qnzvtest::screenshotPath;

// An item whose column texts are given.
class TextItem : public CQnUIscrolledTreeItem {
 public:
  QStringList texts;
  int image0 = -1;
  // Returns 0 and leaves `text` untouched for a column outside `texts`: an item with two texts
  // answers columns 0 and 1 only.
  int GetColumnText(int column, QString& text) override {
    if (column < 0 || column >= texts.size()) return 0;
    text = texts[column];
    return 1;
  }
  int GetColumnImage(int column) override { return column == 0 ? image0 : -1; }
};

// Items get the texts set last, before they are linked (a sorted insertion compares them).
class TextItemFactory : public QnUIscrolledTreeItemFactory {
 public:
  QStringList next;
  // Copies `next` into the item, so setting `next` again does not alter items already made.
  CQnUIscrolledTreeItem* CreateItem() override {
    auto* it = new TextItem;
    it->texts = next;
    return it;
  }
};

// One notification, copied field by field. The pointers are not owned and say nothing about
// whether the item or header still exists.
struct Recorded {
  int event;
  CQnUIscrolledTreeItem* item;
  intptr_t state;
  int x, y;
  QnUIscrolledTreeHeader* header;
  int column;
};

class TreeFixture : public ::testing::Test {
 public:
  void SetUp() override {
    uiApp();
    host_ = std::make_unique<QWidget>();
    host_->resize(640, 400);
    for (int i = 0; i < 2; ++i) {
      auto* place = new QWidget(host_.get());
      // Ids 500 and 501 are the ones Create is given below.
      place->setProperty("qnCtrlId", 500 + i);
      place->setGeometry(i == 0 ? QRect(0, 0, 310, 400) : QRect(320, 0, 320, 400));
    }
    tree_ = std::make_unique<CQnUIscrolledTree>();
    ASSERT_EQ(tree_->Create(500, host_.get(), 501, host_.get()), 1);
    tree_->SetItemFactory(&factory_);
    // Registered before the headers are added, and events_ is not emptied afterwards, so a count
    // in a test includes any notification the rest of the set-up raises.
    for (int e = 0; e < kQnUIscrolledTreeEventCount; ++e) tree_->SetCallback(e, &TreeFixture::record, this);
    h0_ = tree_->AddHeader(0);
    h0_->AddColumn("Name", 200);
    h0_->AddColumn("Value", 100);
    h1_ = tree_->AddHeader(1);
    h1_->AddColumn("Name", 200);
    h1_->AddColumn("Value", 100);
    tree_->RefreshColumns();
  }
  void TearDown() override {
    // The tree goes first because it was created on the host and its pane places.
    tree_.reset();
    host_.reset();
  }

  static void record(CQnUIscrolledTree*, void* ctx, const QnUIscrolledTreeNotify& n) {
    static_cast<TreeFixture*>(ctx)->events_.push_back(
        {n.event, n.item, n.state, n.x, n.y, n.header, n.column});
  }
  int count(QnUIscrolledTreeEvent e) const {
    int c = 0;
    for (const auto& r : events_) c += r.event == int(e);
    return c;
  }
  // Searches from the newest event; null when there is none. The pointer leads into events_, so
  // the next recorded notification may invalidate it.
  const Recorded* last(QnUIscrolledTreeEvent e) const {
    for (auto it = events_.rbegin(); it != events_.rend(); ++it)
      if (it->event == int(e)) return &*it;
    return nullptr;
  }

  // Adding "a" gives the texts "a" and "a-v". The cast to TextItem holds only while factory_ is
  // the tree's factory.
  TextItem* add(CQnUIscrolledTreeItem* parent, const QString& name, bool row = true, int position = -1,
                QnUIscrolledTreeHeader* header = nullptr) {
    factory_.next = {name, name + "-v"};
    return static_cast<TextItem*>(tree_->CreateItem(parent, position, -1, header ? header : h0_, 0, row));
  }
  QString name(const CQnUIscrolledTreeItem* it) const {
    return static_cast<const TextItem*>(it)->texts.value(0);
  }
  // The names of a pane's rows, in row order.
  QStringList rows(int pane = 0) const {
    QStringList out;
    for (int r = 0; r < tree_->GetItemCount(pane); ++r) out << name(tree_->GetItemData(r, pane));
    return out;
  }
  // A failed ASSERT returns from show() only, so the calling test carries on. The result of the
  // wait for focus is not checked.
  void show() {
    host_->show();
    host_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
    pane(0)->setFocus();
    pumpUntil([&] { return pane(0)->hasFocus(); }, 1000);
  }
  CQnUIscrolledTreeListCtrl* pane(int i) const { return tree_->GetPane(i); }
  // A point inside a row's label, in the pane's viewport.
  QPoint labelPoint(int row, int pane = 0, int dx = 40) const {
    const QRect r = this->pane(pane)->rowRect(row);
    // With the default dx of 40 the point lies 40 + 48 = 88 pixels right of the row's left edge.
    return QPoint(r.left() + dx + 16 * 3, r.center().y());
  }

  // Declared before tree_, which is given its address, so it is destroyed after the tree.
  TextItemFactory factory_;
  std::unique_ptr<QWidget> host_;
  std::unique_ptr<CQnUIscrolledTree> tree_;
  QnUIscrolledTreeHeader* h0_ = nullptr;
  QnUIscrolledTreeHeader* h1_ = nullptr;
  std::vector<Recorded> events_;
};
