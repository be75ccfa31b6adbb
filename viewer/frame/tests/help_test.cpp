// The help file: the build turns the user guide into Help.pdf in the root folder, and Help > Help
// topics hands that file to the desktop's opener.
#include "CQnMainFrame.h"
#include "FrameTestApp.h"
#include "QnApp.h"

#include <QDesktopServices>
#include <QTextBrowser>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <regex>

using frametest::StoreFixture;
namespace fs = std::filesystem;

namespace {

// Stands in for the desktop's opener of local files: the handler is called through its slot
// "setSource", and it only records what it was handed.
class Opener : public QTextBrowser {
 public:
  QList<QUrl> urls;

 protected:
  void doSetSource(const QUrl& url, QTextDocument::ResourceType) override { urls << url; }
};

// Runs of white space to one space, so that a heading wrapped over two lines still reads as one, and the
// typesetter's "fi" and "fl" ligatures back to their letters.
std::string flattened(const std::string& s) {
  std::string t = std::regex_replace(s, std::regex("\xEF\xAC\x81"), "fi");
  t = std::regex_replace(t, std::regex("\xEF\xAC\x82"), "fl");
  return std::regex_replace(t, std::regex("\\s+"), " ");
}

}  // namespace

TEST_F(StoreFixture, HelpPdfHasEveryChapterOfTheGuide) {
  const fs::path pdf = qnzvtest::installTree() / "Help.pdf";
  ASSERT_TRUE(fs::is_regular_file(pdf)) << pdf;
  int status = -1;
  const std::string text = flattened(qnzvtest::runCommand("pdftotext -enc UTF-8 '" + pdf.string() + "' - 2>&1", &status));
  ASSERT_EQ(status, 0) << text;
  // The chapters a user looks for, and every chapter the guide has.
  std::vector<std::string> chapters = {"Starting the viewer", "The study browser", "Series windows and views",
                                       "Mouse and keys",      "Window and level",  "Annotations and measurements",
                                       "Printing and export", "Reports",           "Settings and files",
                                       "What the viewer does not do"};
  std::ifstream guide(qnzvtest::sourceDir() / "docs/user-guide.md");
  std::string line;
  int headings = 0;
  while (std::getline(guide, line))
    if (line.rfind("## ", 0) == 0) {
      chapters.push_back(line.substr(3));
      ++headings;
    }
  EXPECT_GE(headings, 10);
  for (const std::string& c : chapters) EXPECT_NE(text.find(c), std::string::npos) << "Help.pdf lacks \"" << c << "\"";
  // A line of the key table, so that the tables come through as text too.
  EXPECT_NE(text.find("Page Down, Page Up"), std::string::npos);
}

TEST_F(StoreFixture, HelpTopicsHandsTheInstalledHelpFileToTheDesktopOpener) {
  const fs::path pdf = qnzvtest::installTree() / "Help.pdf";
  ASSERT_TRUE(fs::is_regular_file(pdf)) << pdf;  // else the command would show its message box
  Opener opener;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "setSource");
  QnWinApp app(QStringLiteral("QnZV"));
  auto* f = new CQnMainFrame();
  ASSERT_TRUE(f->LoadFrame());
  f->SendCommand(57667);
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  ASSERT_EQ(opener.urls.size(), 1);
  EXPECT_EQ(fs::canonical(opener.urls[0].toLocalFile().toStdString()), fs::canonical(pdf));
  f->Shutdown();
  delete f;
}

