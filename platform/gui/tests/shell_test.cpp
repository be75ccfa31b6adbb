// File dialogs with "a|b||" filters, the folder browser, screens and capture.
#include "GuiTestApp.h"

#include "QnShell.h"
#include "QnUser.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

// Text before a bar is a name and the text after it the patterns, split at semicolons. The sample
// has three such pairs, so the third entry carries both *.jpg and *.jpeg.
TEST(FileFilter, PairsOfNamesAndPatterns) {
  const auto f = QnParseFileFilter("Bitmap (*.bmp)|*.bmp|PNG (*.png)|*.png|Images|*.jpg;*.jpeg||");
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].name, "Bitmap (*.bmp)");
  EXPECT_EQ(f[0].patterns, QStringList{"*.bmp"});
  EXPECT_EQ(f[2].patterns, (QStringList{"*.jpg", "*.jpeg"}));
  EXPECT_TRUE(QnParseFileFilter("").empty());
  EXPECT_EQ(QnParseFileFilter("AVI (*.avi)|*.avi||").size(), 1u);
  // A name with no pattern after it makes no entry, so the count stays at zero.
  EXPECT_EQ(QnParseFileFilter("Dangling|").size(), 0u);
}

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { guiApp(); }
  // The hooks are not tied to a dialog object, and several lambdas below capture locals by
  // reference. One left installed could be called by a later test after those locals are gone.
  void TearDown() override {
    QnSetFileDialogHook(nullptr);
    QnSetFolderDialogHook(nullptr);
    QnSetMessageBoxHook(nullptr);
  }
};

TEST_F(FileDialogTest, SavedNamesGetTheChosenFiltersExtension) {
  struct Case {
    QString chosen;
    int filter;
    QString expected;
  };
  // Filter numbers count from 1, so 3 is the JPEG pair and appends .jpg. A name that already has
  // an extension keeps it: /tmp/a.png stays as it is although filter 1 is the bitmap one.
  const std::vector<Case> cases = {
      {"/tmp/a", 1, "/tmp/a.bmp"},      {"/tmp/a", 3, "/tmp/a.jpg"},  {"/tmp/a.png", 1, "/tmp/a.png"},
      {"/tmp/a", 4, "/tmp/a.bmp"},  // "*.*" names no extension: the default one
  };
  for (const Case& c : cases) {
    // The hook takes the place of the user: it runs inside DoModal, stores a choice in the dialog
    // and returns the button that ended it.
    QnSetFileDialogHook([&](QnFileDialog& d) {
      EXPECT_FALSE(d.isOpen());
      d.setChoice({c.chosen}, c.filter);
      return IDOK;
    });
    QnFileDialog dlg(false, "bmp", {}, OFN_HIDEREADONLY,
                     "Bitmap (*.bmp)|*.bmp|PNG (*.png)|*.png|JPEG (*.jpg)|*.jpg|All|*.*||");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), c.expected) << c.chosen.toStdString() << " " << c.filter;
    EXPECT_EQ(dlg.filterIndex, c.filter);
  }
}

TEST_F(FileDialogTest, OverwritePromptAsksOnlyForExistingFiles) {
  qnzvtest::TempDir dir;
  qnzvtest::writeFile(dir / "old.bmp", "x");
  // Static, so that the message box hook can reach both variables without a capture list.
  static int asked = 0;
  static int answer = IDNO;
  asked = 0;
  QnSetMessageBoxHook([](const QString&, const QString&, uint32_t) {
    ++asked;
    return answer;
  });
  const QString base = QString::fromStdString((dir / "old").string());
  QnSetFileDialogHook([&](QnFileDialog& d) {
    d.setChoice({base}, 1);  // becomes old.bmp, which exists
    return IDOK;
  });
  // No file called old exists, only old.bmp, so the question comes up only if the extension is
  // added before the check. Answering No turns the accepted choice into IDCANCEL.
  QnFileDialog no(false, "bmp", {}, OFN_OVERWRITEPROMPT, "Bitmap|*.bmp||");
  EXPECT_EQ(no.DoModal(), IDCANCEL);
  EXPECT_EQ(asked, 1);
  answer = IDYES;
  QnFileDialog yes(false, "bmp", {}, OFN_OVERWRITEPROMPT, "Bitmap|*.bmp||");
  EXPECT_EQ(yes.DoModal(), IDOK);
  EXPECT_EQ(yes.GetFileName(), "old.bmp");
  EXPECT_EQ(yes.GetFileExt(), "bmp");
  EXPECT_EQ(yes.GetFileTitle(), "old");
  QnSetFileDialogHook([&](QnFileDialog& d) {
    d.setChoice({base + "-new"}, 1);
    return IDOK;
  });
  // Both dialogs above raised the question, so the count must restart for the zero below to mean
  // anything.
  asked = 0;
  QnFileDialog fresh(false, "bmp", {}, OFN_OVERWRITEPROMPT, "Bitmap|*.bmp||");
  EXPECT_EQ(fresh.DoModal(), IDOK);
  EXPECT_EQ(asked, 0);
  // Cancel gives no path.
  QnSetFileDialogHook([](QnFileDialog&) { return IDCANCEL; });
  QnFileDialog cancelled(true, {}, {}, 0, "All|*.*||");
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_TRUE(cancelled.GetPathName().isEmpty());
}

TEST_F(FileDialogTest, FolderBrowserAnswersTheChosenFolder) {
  // The hook builds its answer from both arguments, so /data/pick shows that the title and the
  // start folder each arrive in their own place.
  QnSetFolderDialogHook([](const QString& title, const QString& initial) { return initial + "/" + title; });
  EXPECT_EQ(QnBrowseForFolder(nullptr, "pick", "/data"), "/data/pick");
  // An empty string from the hook is passed on as an empty answer, which is how no choice is told
  // from a folder.
  QnSetFolderDialogHook([](const QString&, const QString&) { return QString(); });
  EXPECT_TRUE(QnBrowseForFolder(nullptr, "pick").isEmpty());
}

TEST(Screens, GeometryAndCentring) {
  guiApp();
  ASSERT_GE(QnScreenCount(), 1);
  const QnRect r = QnScreenRect(0);
  EXPECT_FALSE(r.isEmpty());
  // An index past the last screen gives an empty rectangle.
  EXPECT_TRUE(QnScreenRect(99).isEmpty());
  EXPECT_FALSE(QnScreenWorkArea(0).isEmpty());
  EXPECT_EQ(QnScreenFromPoint({r.left + 5, r.top + 5}), 0);
  EXPECT_EQ(QnScreenFromPoint({-100000, -100000}), 0);  // the nearest one
  QWidget w;
  w.resize(200, 100);
  QnCenterWindowOnScreen(&w, 0);
  const QnRect wa = QnScreenWorkArea(0);
  // The frame is compared, not the client area, so a title bar counts towards the centring. The
  // tolerance of 2 takes up the rounding when sizes are halved.
  EXPECT_NEAR(w.frameGeometry().center().x(), wa.left + wa.width() / 2, 2);
  EXPECT_NEAR(w.frameGeometry().center().y(), wa.top + wa.height() / 2, 2);
}

TEST(Capture, WindowsAndScreenAreasAreCaptured) {
  guiApp();
  QLabel w;
  w.setAutoFillBackground(true);
  QPalette p = w.palette();
  p.setColor(QPalette::Window, QColor(200, 30, 40));
  w.setPalette(p);
  w.setGeometry(40, 50, 120, 80);
  w.show();
  // show() alone need not have painted anything yet; the pending events are run so that the
  // capture finds the colour.
  QCoreApplication::processEvents();
  const QImage img = QnCaptureWindow(&w, true);
  ASSERT_EQ(img.size(), QSize(120, 80));
  // pixel() carries alpha in its top byte, which the mask drops. The colour 200, 30, 40 is C8, 1E,
  // 28 in hex.
  EXPECT_EQ(img.pixel(60, 40) & 0xFFFFFF, 0xC81E28u);
  // The screen area over the window shows it (read from the screen, or from our own window).
  const QRect g = w.geometry();
  // Right and bottom lie outside the rectangle: from 10 to 30 makes 20 pixels, as the size check
  // expects.
  const QImage area = QnCaptureScreenRect(QnRect(g.left() + 10, g.top() + 10, g.left() + 30, g.top() + 30));
  ASSERT_EQ(area.size(), QSize(20, 20));
  EXPECT_EQ(area.pixel(10, 10) & 0xFFFFFF, 0xC81E28u);
  QnImageBuffer buf;
  ASSERT_TRUE(QnImageToBuffer(img, buf));
  EXPECT_EQ(buf.bitsPerPixel(), 24);
  EXPECT_EQ(buf.pixelRgb(60, 40), 0xC81E28u);
  // A null image is refused, and an empty rectangle captures a null image.
  EXPECT_FALSE(QnImageToBuffer(QImage(), buf));
  EXPECT_TRUE(QnCaptureScreenRect(QnRect()).isNull());
}

}  // namespace
