// The settings groups of the viewer windows: the main frame owns one of each and every series view
// reads through it, so that a change made through the store reaches each user, and the dialogs that
// change a setting still take effect where it is read.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>

#include "CQnMainFrame.h"
#include "CSeriesDoc.h"
#include "CZVsaveItemChange.h"
#include "CZVviewMosaic.h"
#include "FrameTestApp.h"
#include "QnApp.h"
#include "QnUIsettings.h"
#include "QnUser.h"
#include "ZVframeSettings.h"
#include "ZVmodelSettings.h"
#include "ZVprintCommand.h"
#include "ZVprinter.h"
#include "ZVregisteredMessages.h"
#include "ZVviewerSettings.h"
#include "ZVwindowLevel.h"
#include "ZVwindowLevelShortcuts.h"

using frametest::StoreFixture;

namespace {

const std::string kProgram = ZVframeSettings::kProgramKey;
// The page setup dialog's controls: the left margin, the fit check and the zoom.
constexpr int kPageLeft = 6060, kPageFit = 6049, kPageZoom = 6052;

class SettingsGroupsTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    ZVregisterMessages();
    app_ = std::make_unique<QnWinApp>(QStringLiteral("QnZV"));
    app_->AddDocTemplate(ZVmakeSeriesDocTemplate());
    frame_ = new CQnMainFrame();
    app_->SetMainWnd(frame_);
    ASSERT_TRUE(frame_->LoadFrame());
    frame_->resize(800, 600);
    frame_->show();
  }
  void TearDown() override {
    frame_->Shutdown();
    delete frame_;
    app_.reset();
    StoreFixture::TearDown();
  }
  CZVviewMosaic* openView() {
    QnMDIChildFrame* child = frame_->OpenSeriesWindow();
    return child ? dynamic_cast<CZVviewMosaic*>(child->GetActiveView()) : nullptr;
  }
  std::unique_ptr<QnWinApp> app_;
  CQnMainFrame* frame_ = nullptr;
};

int predef100Count(CZVviewMosaic* view) {
  auto* list = new CZVwindowLevelList("All");
  list->AddPredef100(view->ModelSettings()->Get());
  const int n = list->GetCount();
  list->Release();
  return n;
}

float shortcutCentre(CZVviewMosaic* view) {
  ZVwindowLevelShortcut k;
  return ZVfindWindowLevelShortcut(view->ViewerSettings()->Get(), "CT", 2, &k) ? k.center : -1;
}

}  // namespace

// Every view of the main frame holds the frame's own groups, not copies: one read serves them all.
TEST_F(SettingsGroupsTest, TheViewsReadTheMainFramesGroups) {
  CZVviewMosaic* a = openView();
  CZVviewMosaic* b = openView();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const ZVsettingsGroups& groups = frame_->SettingsGroups();
  for (CZVviewMosaic* v : {a, b}) {
    EXPECT_EQ(v->ViewerSettings().get(), groups.viewer.get()) << "the main frame's viewer group";
    EXPECT_EQ(v->ModelSettings().get(), groups.model.get()) << "the main frame's model group";
    EXPECT_EQ(v->PageSettings().get(), groups.page.get()) << "the main frame's page group";
  }
  // A view made outside a main frame reads groups of its own, from the same store.
  CZVviewMosaic alone;
  EXPECT_NE(alone.ViewerSettings().get(), groups.viewer.get());
  EXPECT_NE(alone.ModelSettings().get(), groups.model.get());
  EXPECT_NE(alone.PageSettings().get(), groups.page.get());
  ASSERT_TRUE(reg()->WriteString(kProgram + "\\General", "Screen Pixel Size Y", "0.3"));
  EXPECT_DOUBLE_EQ(alone.ScreenPixelSizeY(), 0.3);
  EXPECT_DOUBLE_EQ(a->ScreenPixelSizeY(), 0.3);
}

// A setting written through the store reaches its user through the user's group, in each group.
TEST_F(SettingsGroupsTest, AChangeInTheStoreReachesEachUserThroughItsGroup) {
  CZVviewMosaic* view = openView();
  ASSERT_NE(view, nullptr);
  struct Case {
    const char* what;
    std::function<void()> write;
    std::function<double()> read;  // through the view's group
    double before, after;
  } cases[] = {
      {"viewer: screen pixel size",
       [&] { ASSERT_TRUE(reg()->WriteString(kProgram + "\\General", "Screen Pixel Size Y", "0.25")); },
       [&] { return view->ScreenPixelSizeY(); }, 0, 0.25},
      {"viewer: F2 window level",
       [&] {
         const std::string k = kProgram + "\\" + kZVshortcutSection + "\\CT\\F2";
         ASSERT_TRUE(reg()->WriteString(k, "Center", "40"));
         ASSERT_TRUE(reg()->WriteString(k, "Width", "400"));
       },
       [&] { return shortcutCentre(view); }, -1, 40},
      {"viewer: save dialog's display choice",
       [&] { ASSERT_TRUE(reg()->WriteDword(kProgram + "\\Save", "DisplayWindow", 0)); },
       [&] { return ZVsaveGetDisplayWindow(view->ViewerSettings()->Get()); }, 1, 0},
      {"model: the 100% entry",
       [&] { ASSERT_TRUE(reg()->WriteDword(kProgram, "QnPredef100", 0)); },
       [&] { return predef100Count(view); }, 1, 0},
      {"model: screen pixel size of a state's true size",
       [&] { ASSERT_TRUE(reg()->WriteString(kProgram + "\\General", "Screen Pixel Size Y", "0.125")); },
       [&] { return view->ModelSettings()->Get().screenPixelSizeY; }, 0.25, 0.125},
      {"page: left margin",
       [&] { ASSERT_TRUE(reg()->WriteDword(ZVprinterConfigKey(), "HorizontalMargins", 7u << 16 | 9u)); },
       [&] {
         ZVprintInfo job(nullptr);
         job.ResetDefaults();
         view->PageSettings()->Get().ApplyTo(job);
         return job.leftMargin;
       },
       20, 7},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.read(), c.before) << c.what;
    c.write();
    EXPECT_DOUBLE_EQ(c.read(), c.after) << c.what;
  }
}

// The page setup dialog opened from a view stores its values; the view's next print reads them.
TEST_F(SettingsGroupsTest, ThePageSetupDialogsChoiceReachesTheNextPrint) {
  CZVviewMosaic* view = openView();
  ASSERT_NE(view, nullptr);
  auto printed = [&] {
    ZVprintInfo job(nullptr);
    job.ResetDefaults();
    view->PageSettings()->Get().ApplyTo(job);
    return job;
  };
  EXPECT_EQ(printed().leftMargin, 20);
  EXPECT_EQ(printed().zoom, 100);
  QWidget* dialog = nullptr;
  QTimer::singleShot(0, view, [&] {
    auto* dlg = dynamic_cast<QnDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    dialog = dlg;
    dlg->SetDlgItemText(kPageLeft, "33");
    dlg->item<QCheckBox>(kPageFit)->click();
    dlg->SetDlgItemText(kPageZoom, "250%");
    dlg->item<QPushButton>(IDOK)->click();
  });
  EXPECT_EQ(ZVprintCommand::PageSetup(view, view->PageSettings()), IDOK);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(printed().leftMargin, 33);
  EXPECT_EQ(printed().fitToPage, 0);
  EXPECT_EQ(printed().zoom, 250);
}

// The save dialog's display choice, stored at OK, is what the viewer's group then holds.
TEST_F(SettingsGroupsTest, TheSaveDialogsDisplayChoiceReachesTheViewersGroup) {
  CZVviewMosaic* view = openView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(ZVsaveGetDisplayWindow(view->ViewerSettings()->Get()), 1);
  CZVsaveItemChange dlg;
  ASSERT_TRUE(dlg.CreateModeless());
  dlg.CheckDlgButton(CZVsaveItemChange::IDC_DISPLAY_WINDOW, 0);
  dlg.OnOK();
  EXPECT_EQ(ZVsaveGetDisplayWindow(view->ViewerSettings()->Get()), 0);
}
