// The main window as a user sees it with a series open: the toolbars' images, and the status bar's
// panes reading whole words once the series is read. The picture is kept in the build's screenshots.
#include "SeriesFixture.h"
#include "BAmemoryStatus.h"
#include "CCustomToolBar.h"
#include "ZVtoolbarTable.h"

#include <QLabel>
#include <QScreen>

using seriestest::SeriesFixture;

TEST_F(SeriesFixture, MainWindowWithASeriesOpen) {
  frame_->resize(1400, 900);
  ASSERT_NE(openLoaded("CT2"), nullptr);
  pump(400);  // past a tick of the reader's busy animation
  QnStatusBar* sb = frame_->GetStatusBar();
  ASSERT_NE(sb, nullptr);
  // Once every image is read the busy pane is empty again, and the memory pane's text fits its pane.
  EXPECT_EQ(sb->GetPaneText(1), QString());
  const int mem = sb->CommandToIndex(ID_ZV_MEMORY_PANE);
  ASSERT_GE(mem, 0);
  frame_->OnIdleUpdateCmdUI();
  const QString text = sb->GetPaneText(mem);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Mem: "))) << text.toStdString();
  uint32_t id = 0, style = 0;
  int width = 0;
  sb->GetPaneInfo(mem, id, style, width);
  EXPECT_LE(sb->fontMetrics().horizontalAdvance(text.trimmed()), width) << text.toStdString();
  // So does the widest text it can show: all of the memory in use.
  uint64_t total = 0, avail = 0;
  int32_t percent = 0;
  ASSERT_TRUE(BAmemoryStatus::GetMemory(&percent, &total, &avail));
  const QString widest = CQnMainFrame::FormatMemoryPane(total, 100).trimmed();
  EXPECT_LE(sb->fontMetrics().horizontalAdvance(widest), width) << widest.toStdString();
  // The toolbars the layout file shows at first are on screen.
  for (int bar : {ZV_TB_STANDARD, ZV_TB_GRAPHIC, ZV_TB_MOSAIC}) {
    ASSERT_NE(frame_->toolbar(bar), nullptr);
    EXPECT_TRUE(frame_->toolbar(bar)->isVisible()) << ZVtoolbarTable()[bar].name;
  }
  const QImage shot = frame_->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QString::fromStdString(seriestest::screenshotPath("main_window_series.png").string())));
}

// The busy pane animates while the reader works and is empty once it is idle, even when a tick that
// was already queued arrives after the idle message.
TEST_F(SeriesFixture, TheBusyPaneIsEmptyOnceTheReaderIsIdle) {
  QnStatusBar* sb = frame_->GetStatusBar();
  ASSERT_NE(sb, nullptr);
  ASSERT_NE(g_WM_BGNDpixelRead_MSG_STATE, 0u);
  frame_->SendMessage(g_WM_BGNDpixelRead_MSG_STATE, 1, 0);
  frame_->SendMessage(WM_TIMER, CQnMainFrame::kStatusTimer, 0);
  EXPECT_FALSE(sb->GetPaneText(1).isEmpty());
  frame_->SendMessage(g_WM_BGNDpixelRead_MSG_STATE, 0, 0);
  EXPECT_EQ(sb->GetPaneText(1), QString());
  frame_->SendMessage(WM_TIMER, CQnMainFrame::kStatusTimer, 0);
  EXPECT_EQ(sb->GetPaneText(1), QString());
}
