// The save-changes dialog with its stored choices, the save that its choices drive, and the
// close-windows question.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include "CZVaskCloseWindows.h"
#include "CZVsaveItemChange.h"
#include "FrameTestApp.h"
#include "QnUser.h"
#include "ZVframeSettings.h"
#include "QnUIsettings.h"
#include "ZVviewerSettings.h"
#include "ZVviewerItems.h"

namespace {

// The dialog stores its choices under this key, and the tests read and write it directly to see
// exactly what was kept.
const std::string kSave = std::string(ZVframeSettings::kProgramKey) + "\\Save";

class DialogsTest : public frametest::StoreFixture {
 protected:
  // The store and the dialog hook are static and outlive a test. The hooks installed below capture
  // locals by reference, so they must be cleared before another test can call them.
  void TearDown() override {
    ZVitemStore::Install(nullptr);
    ZVitemStore::s_runDialog = nullptr;
    StoreFixture::TearDown();
  }
  bool checked(QnDialog& d, int id) { return d.IsDlgButtonChecked(id) != 0; }
};

TEST_F(DialogsTest, SaveDialogShowsTheStoredChoices) {
  // ImageTag packs both choices: 1 for the first tag button plus 2 for the first image button. So
  // 2 gives tag no and image yes, 3 gives yes twice and 0 gives no twice. With nothing stored the
  // dialog opens as if 1 were.
  struct Case {
    int imageTag;  // -1: nothing stored
    bool tagFirst, imageFirst;
  } cases[] = {{-1, true, false}, {2, false, true}, {3, true, true}, {0, false, false}};
  for (const Case& c : cases) {
    // Clears the value of the previous row, otherwise the -1 row would depend on its place in the
    // table.
    reg()->DeleteValue(kSave, "ImageTag");
    if (c.imageTag >= 0) reg()->WriteDword(kSave, "ImageTag", uint32_t(c.imageTag));
    CZVsaveItemChange dlg;
    ASSERT_TRUE(dlg.isBuilt());
    dlg.SetTagChanged();
    ASSERT_TRUE(dlg.CreateModeless());
    EXPECT_EQ(checked(dlg, CZVsaveItemChange::IDC_TAG_YES), c.tagFirst) << c.imageTag;
    EXPECT_EQ(checked(dlg, CZVsaveItemChange::IDC_TAG_NO), !c.tagFirst) << c.imageTag;
    EXPECT_EQ(checked(dlg, CZVsaveItemChange::IDC_IMAGE_YES), c.imageFirst) << c.imageTag;
    EXPECT_EQ(checked(dlg, CZVsaveItemChange::IDC_IMAGE_NO), !c.imageFirst) << c.imageTag;
    if (c.imageTag < 0) {
      EXPECT_EQ(dlg.GetItemText(CZVsaveItemChange::IDC_STATUS, dlg.GetCurSel(CZVsaveItemChange::IDC_STATUS)),
                QStringLiteral("READ"));
      EXPECT_TRUE(checked(dlg, CZVsaveItemChange::IDC_DISPLAY_WINDOW));
      EXPECT_EQ(dlg.GetCount(CZVsaveItemChange::IDC_STATUS), 11);
      // Without a study status to set, the status list is disabled.
      EXPECT_FALSE(dlg.GetDlgItem(CZVsaveItemChange::IDC_STATUS)->isEnabled());
    }
    dlg.EndDialog(IDCANCEL);
  }
}

TEST_F(DialogsTest, OnlyTheDisplayWindowIsWrittenUnlessTheLastSettingsAreKept) {
  // Keep 0 before 1: StudyStatusID is not deleted between rounds, so a value written by the round
  // with 1 would make the round with 0 fail.
  for (uint32_t useLast : {0u, 1u}) {
    reg()->DeleteValue(kSave, "ImageTag");
    reg()->DeleteValue(kSave, "DisplayWindow");
    reg()->WriteDword(kSave, "UseLastSettings", useLast);
    CZVsaveItemChange dlg;
    dlg.SetTagChanged();
    dlg.EnableStudyStatus();
    ASSERT_TRUE(dlg.CreateModeless());
    dlg.CheckRadioButton(CZVsaveItemChange::IDC_IMAGE_YES, CZVsaveItemChange::IDC_IMAGE_NO, CZVsaveItemChange::IDC_IMAGE_YES);
    dlg.CheckDlgButton(CZVsaveItemChange::IDC_DISPLAY_WINDOW, 0);
    dlg.SetCurSel(CZVsaveItemChange::IDC_STATUS, 9);  // REPORTED
    dlg.OnOK();
    EXPECT_EQ(dlg.imageChoice, 1);
    EXPECT_EQ(dlg.studyStatus, QStringLiteral("REPORTED"));
    // Starts at neither 0 nor 1, so a read that leaves it untouched cannot pass as a stored 0.
    uint32_t v = 7;
    EXPECT_TRUE(reg()->ReadDword(kSave, "DisplayWindow", v));
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(ZVsaveGetDisplayWindow(QnUIconfig::Settings<ZVviewerSettings>().Get()), 0);
    const bool stored = reg()->ReadDword(kSave, "ImageTag", v);
    EXPECT_EQ(stored, useLast == 1) << useLast;
    // The tag buttons are never touched here. With ImageTag deleted they open on yes, which gives
    // 1 + 2 x 1 = 3.
    if (stored) EXPECT_EQ(v, 3u);  // tag (first button) + 2 x image
    std::string status;
    EXPECT_EQ(reg()->ReadString(kSave, "StudyStatusID", status), useLast == 1);
  }
}

// A connection that takes study and image changes and records what it is asked to write.
class RecordingStore : public ZVitemStore {
 public:
  bool AcceptsChanges(int32_t) override { return true; }
  int Begin() override { return 0; }
  int WriteTag(ImageItem* image, bool tagged, float value, int32_t) override {
    tags.push_back(image);
    // The call is recorded even when it fails, so a failed save still counts one tag.
    return failTags ? -1 : 0;
  }
  int WriteStudyStatus(StudyItem*, const std::string& s) override {
    statuses.push_back(s);
    return 0;
  }
  void Commit() override { ++commits; }
  void Rollback() override { ++rollbacks; }
  std::vector<ImageItem*> tags;
  std::vector<std::string> statuses;
  int commits = 0, rollbacks = 0;
  bool failTags = false;
};

TEST_F(DialogsTest, TheDialogsChoicesReachTheSave) {
  struct Case {
    int answer;
    bool failTags;
    bool saved;
    size_t tags, statuses;
  } cases[] = {{IDOK, false, true, 1, 1}, {IDCANCEL, false, false, 0, 0}, {IDOK, true, false, 1, 0}};
  for (const Case& c : cases) {
    auto store = std::make_unique<RecordingStore>();
    // Install takes ownership, so this pointer is good only until the next Install.
    RecordingStore* rec = store.get();
    rec->failTags = c.failTags;
    ZVitemStore::Install(std::move(store));
    StudyItem study;
    study.status = "STARTED";
    auto* series = study.Add(new SeriesItem());
    auto* changed = series->Add(new ImageItem());
    auto* unchanged = series->Add(new ImageItem());
    changed->SetBit(ZVitem::Changed);
    changed->SetBit(ZVitem::Saved1);
    changed->taggedFrame = true;
    QString shownTitle;
    // Stands in for the modal dialog: it checks what the save prepared, fills in the choices as a
    // user would and returns the button pressed.
    ZVitemStore::s_runDialog = [&](CZVsaveItemChange& dlg) {
      EXPECT_EQ(dlg.imagesChanged, 1);
      EXPECT_EQ(dlg.tagChanged, 1);
      EXPECT_EQ(dlg.studyStatusEnabled, 1);
      dlg.tagChoice = 1;
      dlg.studyStatus = QStringLiteral("COMPLETED");
      return c.answer;
    };
    // A cancelled dialog and a failed write both give 0.
    EXPECT_EQ(series->SaveItemChanges(), c.saved ? 1 : 0);
    EXPECT_EQ(rec->tags.size(), c.tags);
    EXPECT_EQ(rec->statuses.size(), c.statuses);
    if (c.statuses) EXPECT_EQ(rec->statuses[0], "COMPLETED");
    EXPECT_EQ(study.status, c.saved ? "COMPLETED" : "STARTED");
    // The pending marks go only with a successful save.
    EXPECT_EQ(changed->HasBit(ZVitem::Changed), !c.saved);
    EXPECT_EQ(changed->HasBit(ZVitem::Saved1), !c.saved);
    // The test marks only the image, so a mark seen on the study stems from the image below it.
    EXPECT_EQ(study.HasBit(ZVitem::Changed), !c.saved);
    EXPECT_FALSE(unchanged->HasBit(ZVitem::Changed));
    EXPECT_EQ(rec->commits, c.saved ? 1 : 0);
  }
  // A file set accepts no changes: nothing is asked and the marks stay.
  ZVitemStore::Install(nullptr);
  int asked = 0;
  // The comma expression counts the call and still answers IDOK, so a question wrongly asked would
  // show in the count.
  ZVitemStore::s_runDialog = [&](CZVsaveItemChange&) { return ++asked, IDOK; };
  StudyItem study;
  auto* image = study.Add(new SeriesItem())->Add(new ImageItem());
  image->SetBit(ZVitem::Changed);
  // True here does not mean that anything was written: the image keeps its mark.
  EXPECT_TRUE(study.SaveImageChanges({image}));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(image->HasBit(ZVitem::Changed));
}

TEST_F(DialogsTest, CloseQuestionExchangesItsCheckBox) {
  // The flag sets the box when the dialog is created, and OnOK reads the box back. Starting from
  // 0, the box is clear, gets checked, and the flag ends as 1.
  for (int flag : {0, 1}) {
    CZVaskCloseWindows dlg;
    ASSERT_TRUE(dlg.isBuilt());
    dlg.flag = flag;
    ASSERT_TRUE(dlg.CreateModeless());
    EXPECT_EQ(dlg.IsDlgButtonChecked(CZVaskCloseWindows::IDC_REMOVE), flag);
    dlg.CheckDlgButton(CZVaskCloseWindows::IDC_REMOVE, !flag);
    dlg.OnOK();
    EXPECT_EQ(dlg.flag, !flag);
  }
}

}  // namespace
