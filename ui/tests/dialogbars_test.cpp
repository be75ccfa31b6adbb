#include "CQnUIFloatingDialogBox.h"
#include "CQnUIdialogBarEx.h"
#include "UiTestRes.h"

#include "QnFrame.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace uitest;

namespace {
class ContrastBar : public CQnUIdialogBarEx {
 public:
  ContrastBar() : CQnUIdialogBarEx(700) {}
  void DoDataExchange(QnDataExchange& dx) override { DDX_Text(dx, 7001, value); }
  void OnInitDialogBar() override {
    // Runs once the controls exist and the initial exchange has filled them.
    initText = GetDlgItemText(7001);
    ++inits;
  }
  QString value = QStringLiteral("40");
  QString initText;
  int inits = 0;
};

class Frame : public QnMDIFrame {
 public:
  Frame() {
    onCommand(ID_ZOOM, [this] { ++zooms; });
    onCommand(ID_SEND, [this] { ++sends; });
  }
  int zooms = 0, sends = 0;
};

class MeasureBox : public CQnUIFloatingDialogBox {
 public:
  MeasureBox() : CQnUIFloatingDialogBox(701) {}
  bool CloseBox(bool close) override {
    asked.push_back(close);
    return close || allowClose ? CQnUIFloatingDialogBox::CloseBox(close) : false;
  }
  void OnFrameSize(uint32_t, int cx, int cy) override { lastSize = QSize(cx, cy); }
  bool allowClose = false;
  std::vector<bool> asked;
  QSize lastSize;
};
}  // namespace

class DialogBars : public ::testing::Test {
 protected:
  void SetUp() override {
    loadResources();
    frame = new Frame;
    ASSERT_TRUE(frame->LoadFrame(400, "Frame"));
    frame->resize(600, 400);
    frame->show();
    QApplication::setActiveWindow(frame);
  }
  void TearDown() override { delete frame; }
  Frame* frame = nullptr;
};

TEST_F(DialogBars, InitHookRunsAfterTheControlsAndKeysReachTheEdit) {
  auto* bar = new ContrastBar;
  ASSERT_TRUE(bar->Create(frame, CBRS_ALIGN_RIGHT, 0xE810));
  EXPECT_EQ(bar->inits, 0);  // posted, not run inside Create
  ASSERT_TRUE(pumpUntil([&] { return bar->inits == 1; }));
  EXPECT_EQ(bar->initText, "40");

  // "Z" is an accelerator of the frame; typed into the bar's edit it stays a character.
  auto* edit = bar->item<QLineEdit>(7001);
  ASSERT_TRUE(edit);
  edit->setFocus();
  edit->clear();
  QTest::keyClicks(edit, "zZ");
  QTest::keyClick(edit, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), "zZ");
  EXPECT_EQ(frame->zooms, 0);
  // Outside the bar the accelerator works.
  frame->setFocus();
  QTest::keyClick(frame, Qt::Key_Z);
  QApplication::processEvents();
  EXPECT_EQ(frame->zooms, 1);

  // A button the bar does not handle sends its command to the frame.
  QTest::mouseClick(bar->item<QPushButton>(ID_SEND), Qt::LeftButton);
  EXPECT_EQ(frame->sends, 1);
}

TEST_F(DialogBars, FloatingBoxLivesInItsFrameAndMayRefuseToClose) {
  MeasureBox box;
  ASSERT_TRUE(box.Create(701, frame, 40, 50, 0x80000, 0));
  CQnUIFloatingDialogFrame* f = box.GetFrame();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->box(), &box);
  EXPECT_EQ(box.parentWidget(), f);
  EXPECT_GE(f->width(), box.width());  // fitted to the dialog, no longer one pixel
  EXPECT_GT(f->height(), 1);
  EXPECT_FALSE(f->isVisible());
  box.ShowWindow(SW_SHOWNOACTIVATE);
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(box.isVisible());
  box.SetTitle("Length");
  EXPECT_EQ(f->windowTitle(), "Length");
  f->resize(f->width() + 20, f->height());
  EXPECT_EQ(box.lastSize, f->size());

  // The frame's close box asks CloseBox(false): refused, both windows stay.
  EXPECT_FALSE(f->close());
  QApplication::processEvents();
  EXPECT_EQ(box.GetFrame(), f);
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(box.IsWindow());
  EXPECT_EQ(box.asked, std::vector<bool>{false});

  box.ShowWindow(SW_HIDE);
  EXPECT_FALSE(f->isVisible());

  // Allowed: the frame goes and tells the box, which closes too.
  box.allowClose = true;
  box.ShowWindow(SW_SHOWNOACTIVATE);
  QPointer<CQnUIFloatingDialogFrame> gone(f);
  EXPECT_TRUE(f->close());
  ASSERT_TRUE(pumpUntil([&] { return gone.isNull(); }));
  EXPECT_EQ(box.GetFrame(), nullptr);
  EXPECT_FALSE(box.IsWindow());
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.asked, (std::vector<bool>{false, false, true}));
}

TEST_F(DialogBars, FloatingBoxEndsThroughOkAndFailsWithoutAFrame) {
  {
    MeasureBox box;
    ASSERT_TRUE(box.Create(701, frame, 0, 0));
    QPointer<CQnUIFloatingDialogFrame> f(box.GetFrame());
    box.OnOK();  // the frame is destroyed first, then the dialog
    EXPECT_TRUE(f.isNull());
    EXPECT_FALSE(box.IsWindow());
  }
  CQnUIFloatingDialogFrame::SetFrameClass([]() -> CQnUIFloatingDialogFrame* { return nullptr; });
  MeasureBox box;
  EXPECT_FALSE(box.Create(701, frame, 0, 0));
  EXPECT_FALSE(box.IsWindow());
  EXPECT_FALSE(box.isVisible());
  CQnUIFloatingDialogFrame::SetFrameClass(nullptr);
  EXPECT_TRUE(box.Create(701, frame, 0, 0));
}
