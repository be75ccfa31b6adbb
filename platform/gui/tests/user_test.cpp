/*
 * Checks message boxes, cursors and mouse capture against what Qt itself reports, and beeps by
 * their counter. A message box blocks its caller, so the press is queued on a timer beforehand and
 * happens inside the box's own event loop. The override cursor, the mouse grabber and the resource
 * store belong to the whole process, so the tests that use them leave them empty again.
 */
#include "GuiTestApp.h"
#include "QnResources.h"
#include "QnUser.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

namespace {

// Clicks the button with `text` in the message box that is open once the loop runs.
void answerBox(const QString& text, QString* seenTitle = nullptr, QMessageBox::Icon* seenIcon = nullptr) {
  // A zero timer fires only once an event loop runs, which here is the loop of the box, so this
  // must be called before the box opens. The text is copied into the lambda, but the two pointers
  // must stay valid until it has run.
  QTimer::singleShot(0, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (seenTitle) *seenTitle = box->windowTitle();
    if (seenIcon) *seenIcon = box->icon();
    // The ampersand marks the shortcut key in a label, so "&Retry" has to match "Retry". text()
    // returns a copy, and the button keeps its label.
    for (QAbstractButton* b : box->buttons())
      if (b->text().remove('&') == text) b->click();
  });
  // If no button matches, this closes the box after two seconds, so the test fails instead of
  // hanging.
  QTimer::singleShot(2000, [] {
    if (auto* w = QApplication::activeModalWidget()) w->close();
  });
}

}  // namespace

TEST(MessageBoxes, AnswerTheButtonPressed) {
  guiApp();
  QWidget owner;
  owner.show();
  struct Case {
    uint32_t type;
    QString press;
    int expect;
  };
  const Case cases[] = {
      {MB_OK, "OK", IDOK},
      {MB_OKCANCEL | MB_ICONWARNING, "Cancel", IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, "No", IDNO},
      {MB_YESNOCANCEL, "Yes", IDYES},
      {MB_RETRYCANCEL | MB_ICONERROR, "Retry", IDRETRY},
      {MB_ABORTRETRYIGNORE, "Ignore", IDIGNORE},
  };
  for (const auto& c : cases) {
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    answerBox(c.press, &title, &icon);
    EXPECT_EQ(c.expect, QnMessageBox(&owner, "Text", "Title", c.type)) << c.type;
    EXPECT_EQ("Title", title);
    // The mask keeps the icon part of the type. A plain comparison would miss MB_RETRYCANCEL |
    // MB_ICONERROR, where the button set occupies the low bits.
    if ((c.type & 0xF0) == MB_ICONERROR) {
      EXPECT_EQ(QMessageBox::Critical, icon);
    }
    if ((c.type & 0xF0) == MB_ICONWARNING) {
      EXPECT_EQ(QMessageBox::Warning, icon);
    }
  }
  // Closed without a button: Cancel where there is one.
  QTimer::singleShot(0, [] {
    if (auto* w = QApplication::activeModalWidget()) w->close();
  });
  EXPECT_EQ(IDCANCEL, QnMessageBox(&owner, "Text", "Title", MB_OKCANCEL | MB_TASKMODAL));
}

TEST(Cursors, WaitCursorNestsAndStandardShapes) {
  guiApp();
  EXPECT_EQ(nullptr, QApplication::overrideCursor());
  {
    QnWaitCursor outer;
    {
      QnWaitCursor inner;
      EXPECT_EQ(2, QnWaitCursor::depth());
    }
    // The inner object is gone but the outer one still lives, so the wait cursor must remain. Only
    // the end of the outer scope removes it.
    ASSERT_NE(nullptr, QApplication::overrideCursor());
    EXPECT_EQ(Qt::WaitCursor, QApplication::overrideCursor()->shape());
  }
  EXPECT_EQ(nullptr, QApplication::overrideCursor());
  EXPECT_EQ(0, QnWaitCursor::depth());

  EXPECT_EQ(Qt::ArrowCursor, QnLoadCursor(QnStdCursor::Arrow).shape());
  EXPECT_EQ(Qt::CrossCursor, QnLoadCursor(QnStdCursor::Cross).shape());
  EXPECT_EQ(Qt::SizeAllCursor, QnLoadCursor(QnStdCursor::SizeAll).shape());
  EXPECT_EQ(Qt::SizeHorCursor, QnLoadCursor(QnStdCursor::SizeWE).shape());
  EXPECT_EQ(Qt::SizeVerCursor, QnLoadCursor(QnStdCursor::SizeNS).shape());
  EXPECT_EQ(Qt::SizeFDiagCursor, QnLoadCursor(QnStdCursor::SizeNWSE).shape());
  EXPECT_EQ(Qt::SizeBDiagCursor, QnLoadCursor(QnStdCursor::SizeNESW).shape());
  EXPECT_EQ(Qt::WaitCursor, QnLoadCursor(QnStdCursor::Wait).shape());

  auto& res = QnResources::instance();
  // The store is a single shared instance; clearing it first makes sure that cursor 203 comes from
  // the library added below.
  res.clear();
  const auto dir = qnzvtest::sourceDir() / "platform/gui/tests/data";
  QString error;
  ASSERT_TRUE(res.addLibrary(QString::fromStdString((dir / "TestUI.res.xml").string()),
                             QString::fromStdString(dir.string()), &error));
  bool found = false;
  QCursor c = QnLoadResourceCursor(203, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(Qt::BitmapCursor, c.shape());
  EXPECT_EQ(QPoint(3, 4), c.hotSpot());
  // An unknown id falls back to the arrow. The flag is still true from the call before, so this
  // also shows that a miss writes false to it.
  EXPECT_EQ(Qt::ArrowCursor, QnLoadResourceCursor(4040, &found).shape());
  EXPECT_FALSE(found);
  res.clear();
}

TEST(MouseCapture, OneHolderAtATime) {
  guiApp();
  QWidget a, b;
  // Qt lets only visible widgets grab the mouse, so both are shown first.
  a.show();
  b.show();
  // The answer is the previous holder: null for the first call, then a when b takes over.
  EXPECT_EQ(nullptr, QnSetCapture(&a));
  EXPECT_EQ(&a, QnGetCapture());
  EXPECT_EQ(&a, QWidget::mouseGrabber());
  EXPECT_EQ(&a, QnSetCapture(&b));
  EXPECT_EQ(&b, QWidget::mouseGrabber());
  QnReleaseCapture();
  EXPECT_EQ(nullptr, QnGetCapture());
  EXPECT_EQ(nullptr, QWidget::mouseGrabber());
  // The counter runs on through the whole process, so only its growth is compared.
  const int beeps = QnBeepCount();
  QnBeep(500, 100);
  QnMessageBeep();
  EXPECT_EQ(beeps + 2, QnBeepCount());
}
