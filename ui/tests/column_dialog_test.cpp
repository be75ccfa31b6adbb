// The column chooser: order, visibility and alignment of the entries, and its refusal to hide all.
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "QnUIColumnHeaderDlg.h"
#include "TreeFixture.h"
#include "platform/gui/QnUser.h"

namespace {
// Kept outside the fixture because answerOk is a free function without access to it. SetUp empties
// it, so a message from an earlier test is not counted.
std::vector<QString> messages;
// Answers OK immediately, so no message box can block a test. MB_ICONWARNING has more than one bit
// set, so the masked value is compared with the whole constant.
int answerOk(const QString& text, const QString&, uint32_t type) {
  messages.push_back(text);
  EXPECT_EQ(type & MB_ICONWARNING, MB_ICONWARNING);
  return IDOK;
}

struct Walk {
  std::vector<int> ids, formats;
};
// Follows the visible entries in order: GetItemState takes the previous position, -1 to begin, and
// returns the next one or a negative value at the end. With the fixture's three entries it yields
// 10 and 30, passing over the hidden 20.
Walk walk(const CQnUIColumnHeaderDlg& d) {
  Walk w;
  int32_t id = 0, format = 0;
  for (int pos = -1; (pos = d.GetItemState(pos, &id, &format)) >= 0;) {
    w.ids.push_back(id);
    w.formats.push_back(format);
  }
  return w;
}

class ColumnDialogTest : public ::testing::Test {
 public:
  void SetUp() override {
    uiApp();
    messages.clear();
    QnSetMessageBoxHook(answerOk);
    dlg_ = std::make_unique<CQnUIColumnHeaderDlg>();
    ASSERT_TRUE(dlg_->isBuilt()) << "dialog template missing";
    // The arguments are id, caption, format and visibility; only Date starts hidden.
    EXPECT_EQ(dlg_->AddItem(10, "Name", 0, 1), 1);
    EXPECT_EQ(dlg_->AddItem(20, "Date", 1, 0), 1);
    EXPECT_EQ(dlg_->AddItem(30, "Modality", 2, 1), 1);
    // Modeless, so the test can press buttons while the dialog stays open.
    ASSERT_TRUE(dlg_->CreateModeless());
  }
  void TearDown() override {
    // The dialog goes before the hook, so a message raised during its destruction would still be
    // answered.
    dlg_.reset();
    QnSetMessageBoxHook(nullptr);
  }
  void press(int id) { dlg_->item<QAbstractButton>(id)->click(); }
  // Imitates a user's choice: the row is set first, then the notification is sent by hand so that
  // the dialog reacts to it.
  void selectRow(int row) {
    dlg_->SetCurSel(CQnUIColumnHeaderDlg::IDC_LIST, row);
    dlg_->Notify(CQnUIColumnHeaderDlg::IDC_LIST, LBN_SELCHANGE);
  }
  std::unique_ptr<CQnUIColumnHeaderDlg> dlg_;
};
}  // namespace

TEST_F(ColumnDialogTest, OpensOnRowZeroAndWalksVisibleEntries) {
  EXPECT_EQ(dlg_->GetCurSel(CQnUIColumnHeaderDlg::IDC_LIST), 0);
  EXPECT_EQ(dlg_->GetCheckedRadioButton(10063, 10065), 10063);
  EXPECT_EQ(dlg_->GetCheck(CQnUIColumnHeaderDlg::IDC_LIST, 1), 0);
  Walk w = walk(*dlg_);
  EXPECT_EQ(w.ids, (std::vector<int>{10, 30}));
  EXPECT_EQ(w.formats, (std::vector<int>{0, 2}));
  int32_t id = -5;
  // No visible entry follows position 2, so the answer is -1 and `id` keeps its -5. The format
  // pointer may be null.
  EXPECT_EQ(dlg_->GetItemState(2, &id, nullptr), -1);
  EXPECT_EQ(id, -5);
}

TEST_F(ColumnDialogTest, SelectionStoresRadiosAndChecks) {
  selectRow(2);
  // Format 2 checks radio 10064 and format 1 checks 10065, so the radio id cannot be worked out by
  // adding the format to 10063.
  EXPECT_EQ(dlg_->GetCheckedRadioButton(10063, 10065), 10064) << "centre";
  dlg_->item<QRadioButton>(CQnUIColumnHeaderDlg::IDC_RIGHT)->click();
  dlg_->SetCheck(CQnUIColumnHeaderDlg::IDC_LIST, 1, 1);  // the user ticks Date
  selectRow(1);
  EXPECT_EQ(dlg_->GetItem(2)->format, 1) << "stored on leaving the row";
  EXPECT_EQ(dlg_->GetCheckedRadioButton(10063, 10065), 10065);
  // Acts on the selected row, Date, and changes the tick in the list and the stored entry
  // together.
  press(CQnUIColumnHeaderDlg::IDC_HIDE);
  EXPECT_EQ(dlg_->GetCheck(CQnUIColumnHeaderDlg::IDC_LIST, 1), 0);
  EXPECT_EQ(dlg_->GetItem(1)->visible, 0);
  press(CQnUIColumnHeaderDlg::IDC_SHOW);
  EXPECT_EQ(dlg_->GetItem(1)->visible, 1);
}

TEST_F(ColumnDialogTest, MovingSwapsWithTheNeighbourButNotPastTheEnds) {
  press(CQnUIColumnHeaderDlg::IDC_UP);  // row 0 up: nothing
  EXPECT_EQ(dlg_->GetItem(0)->id, 10);
  EXPECT_EQ(dlg_->GetCurSel(CQnUIColumnHeaderDlg::IDC_LIST), 0);
  // Swaps Name and Date, giving the ids 20, 10, 30; the ticks travel with their entries.
  press(CQnUIColumnHeaderDlg::IDC_DOWN);
  EXPECT_EQ(dlg_->GetItem(0)->id, 20);
  EXPECT_EQ(dlg_->GetItem(1)->id, 10);
  EXPECT_EQ(dlg_->GetItemText(CQnUIColumnHeaderDlg::IDC_LIST, 0), "Date");
  EXPECT_EQ(dlg_->GetCheck(CQnUIColumnHeaderDlg::IDC_LIST, 0), 0);
  EXPECT_EQ(dlg_->GetCheck(CQnUIColumnHeaderDlg::IDC_LIST, 1), 1);
  EXPECT_EQ(dlg_->GetCurSel(CQnUIColumnHeaderDlg::IDC_LIST), 1) << "the selection follows the moved row";
  EXPECT_EQ(dlg_->GetItem(0)->format, 1) << "the neighbour keeps its own format";
  selectRow(2);
  press(CQnUIColumnHeaderDlg::IDC_DOWN);  // last row down: nothing
  EXPECT_EQ(dlg_->GetItem(2)->id, 30);
  // Date now comes first but is hidden, so the walk still begins with 10.
  EXPECT_EQ(walk(*dlg_).ids, (std::vector<int>{10, 30}));
}

TEST_F(ColumnDialogTest, AllHiddenAndOkKeepsTheDialogOpenWithTheWarning) {
  // Date is hidden from the start, so hiding rows 0 and 2 leaves nothing visible.
  selectRow(0);
  press(CQnUIColumnHeaderDlg::IDC_HIDE);
  selectRow(2);
  press(CQnUIColumnHeaderDlg::IDC_HIDE);
  press(IDOK);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], QnResString(10013));
  EXPECT_FALSE(messages[0].isEmpty());
  EXPECT_TRUE(dlg_->isVisible());
  EXPECT_EQ(dlg_->result(), 0);
  // Row 2 is still selected after the refused OK, so only Modality comes back. That is enough for
  // the next OK to close the dialog without a second warning.
  press(CQnUIColumnHeaderDlg::IDC_SHOW);
  press(IDOK);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_FALSE(dlg_->isVisible());
  EXPECT_EQ(walk(*dlg_).ids, (std::vector<int>{30}));
}
