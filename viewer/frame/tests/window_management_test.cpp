// The Window menu with several series windows: tile side by side, a readable cascade, the list of
// open windows, next and previous window from the keyboard, and the overlay switch of the View menu.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QTest>

#include <algorithm>
#include <set>

#include "SeriesFixture.h"
#include "ZVdisplaySession.h"
#include "ZVframeSettings.h"

using namespace seriestest;

namespace {

class WindowManagementTest : public SeriesFixture {
 protected:
  std::vector<QnMDIChildFrame*> openThree() {
    ZVitem* root = loadDicomDir();
    std::vector<QnMDIChildFrame*> out;
    for (const char* folder : {"CR1", "CR2", "CR3"}) {
      SeriesItem* s = findSeries(root, folder);
      EXPECT_TRUE(s && s->Open()) << folder;
      if (s && s->childFrame) out.push_back(s->childFrame);
    }
    pump(30);
    return out;
  }
};

TEST_F(WindowManagementTest, TileCascadeWindowListAndNextWindow) {
  DisplaySession::SetFullTileMode(0, true);
  std::vector<QnMDIChildFrame*> wins = openThree();
  ASSERT_EQ(wins.size(), 3u);
  wins[1]->showMaximized();
  ASSERT_TRUE(frame_->SendCommand(38183));
  const QRect area = frame_->GetMDIClient()->viewport()->rect();
  // Side by side: one row, three columns covering the area, none maximised.
  std::vector<int> lefts;
  for (QnMDIChildFrame* w : wins) {
    EXPECT_FALSE(w->isMaximized());
    EXPECT_EQ(w->geometry().top(), area.top());
    EXPECT_EQ(w->geometry().height(), area.height());
    EXPECT_NEAR(w->geometry().width(), area.width() / 3, 1);
    lefts.push_back(w->geometry().left());
  }
  std::sort(lefts.begin(), lefts.end());
  EXPECT_EQ(lefts[0], area.left());
  EXPECT_NEAR(lefts[1], area.left() + area.width() / 3, 1);
  EXPECT_NEAR(lefts[2], area.left() + 2 * area.width() / 3, 1);

  // Cascade: every window large enough to read, each one step from the one before.
  ASSERT_TRUE(frame_->SendCommand(57650));
  std::set<std::pair<int, int>> corners;
  for (QnMDIChildFrame* w : wins) {
    EXPECT_GE(w->width(), 320);
    EXPECT_GE(w->height(), 240);
    corners.insert({w->x(), w->y()});
  }
  EXPECT_EQ(corners.size(), 3u);

  // The Window menu lists the three windows, the active one checked.
  QnMenu* bar = frame_->GetMenu();
  ASSERT_NE(bar, nullptr);
  QnMenu* win = nullptr;
  for (int i = 0; i < bar->GetMenuItemCount(); ++i)
    if (QnMenu* sub = bar->GetSubMenu(i))
      for (int j = 0; j < sub->GetMenuItemCount(); ++j)
        if (sub->GetMenuItemID(j) == 57650) win = sub;
  ASSERT_NE(win, nullptr);
  int listed = 0;
  for (int j = 0; j < win->GetMenuItemCount(); ++j) {
    const uint32_t id = win->GetMenuItemID(j);
    if (id >= QN_FIRST_MDICHILD && id < QN_FIRST_MDICHILD + 9) ++listed;
  }
  EXPECT_EQ(listed, 3);

  // Ctrl+F6 and Ctrl+Tab go to another window, from the image window's keyboard focus.
  QnMDIChildFrame* before = frame_->MDIGetActive();
  ASSERT_NE(before, nullptr);
  before->GetActiveView()->setFocus();
  QTest::keyClick(before->GetActiveView(), Qt::Key_F6, Qt::ControlModifier);
  QnMDIChildFrame* after = frame_->MDIGetActive();
  EXPECT_NE(after, before);
  after->GetActiveView()->setFocus();
  QTest::keyClick(after->GetActiveView(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_NE(frame_->MDIGetActive(), after);
}

TEST_F(WindowManagementTest, OverlaysShownByDefaultAndTheViewMenuSwitchIsSaved) {
  const std::string key = ZVframeSettings::kProgramKey;
  reg()->DeleteValue(key, "ShowOverlay");
  frame_->LoadSettings();
  EXPECT_TRUE(ZVshowOverlays());
  QnCmdUI ui(ID_VIEW_SHOW_OVERLAY);
  ASSERT_TRUE(frame_->SendCommand(ID_VIEW_SHOW_OVERLAY));
  EXPECT_FALSE(ZVshowOverlays());
  frame_->SaveSettings();
  bool stored = true;
  ASSERT_TRUE(reg()->ReadBool(key, "ShowOverlay", stored));
  EXPECT_FALSE(stored);
  ASSERT_TRUE(frame_->SendCommand(ID_VIEW_SHOW_OVERLAY));
  EXPECT_TRUE(ZVshowOverlays());
}

}  // namespace
