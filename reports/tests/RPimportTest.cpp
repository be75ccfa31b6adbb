// Importing an outside report file: the file dialog's filter, the remembered folder and format, and
// the store into the current study.
#include <gtest/gtest.h>

#include "QnShell.h"
#include "RPtestUtil.h"
#include "SLconnection.h"
#include "SLconnectionList.h"
#include "SLdecoder.h"

namespace fs = std::filesystem;
using rptest::ManagerTest;

// With no study provider set, Import has nowhere to store the chosen file, so the test checks what
// the dialog was given, what was saved afterwards, and that no message box appeared.
TEST_F(ManagerTest, ImportWithoutCurrentStudyRemembersFolderAndFormatOnly) {
  qnzvtest::TempDir outside;
  qnzvtest::writeFile(outside / "letter.eps", "%!PS");
  RPconfig* cfg = manager_->GetConfig();
  cfg->SetImpFilterFmt("pdf");
  cfg->SetImpFolder(outside.path().string());
  std::vector<QnFileFilter> seen;
  int firstFilter = 0;
  QString firstDir;
  // The hook takes the place of the file dialog and captures locals by reference, so it has to be
  // removed again before they go out of scope.
  QnSetFileDialogHook([&](QnFileDialog& d) {
    seen = d.filters();
    firstFilter = d.filterIndex;
    firstDir = d.initialDir;
    // Filter numbers start at 1 while the vector starts at 0, so choice 2 is seen[1], the
    // POSTSCRIPT entry, and the PDF preset shows as 3.
    d.setChoice({QString::fromStdString((outside / "letter.eps").string())}, 2);
    return IDOK;
  });
  manager_->Import();
  QnSetFileDialogHook(nullptr);
  ASSERT_EQ(seen.size(), 8u);  // the formats 0 to 7
  EXPECT_EQ(seen[1].name, "POSTSCRIPT (.ps;.eps)");
  EXPECT_EQ(seen[1].patterns, (QStringList{"*.ps", "*.eps"}));
  EXPECT_EQ(firstFilter, 3);  // PDF, the third format
  EXPECT_EQ(firstDir, QString::fromStdString(outside.path().string()));
  // A second config object loads the saved settings, which proves that Import wrote them and did
  // not just change the manager's own config.
  RPconfig stored;
  stored.Load();
  EXPECT_EQ(stored.GetImpFilterFmt(), "POSTSCRIPT");
  EXPECT_EQ(stored.GetImpFolder(), outside.path().string());
  EXPECT_TRUE(rptest::Boxes::texts().empty());
  EXPECT_TRUE(fs::exists(outside / "letter.eps"));
  // The saved filter and folder outlive this test, so they are emptied and saved again to give
  // later tests a neutral start.
  cfg->SetImpFilterFmt("");
  cfg->SetImpFolder("");
  cfg->SaveImport();
}

TEST_F(ManagerTest, ImportStoresTheFileIntoTheCurrentStudy) {
  qnzvtest::TempDir src, set, outside;
  ASSERT_TRUE(sltest::makeImage(src / "img", sltest::ImageSpec()));
  ASSERT_TRUE(sltest::buildSet(set.path(), {src / "img"}));
  SLconnectionList* list = SLconnectionList::GetInstance();
  SLconnection* c = list->CreateTemporaryDicomDir(set.path().c_str());
  ASSERT_NE(c, nullptr);
  _patientOB* patient = nullptr;
  ASSERT_EQ(c->FindByStudyUid("1.2.826.0.1.1", &patient, nullptr), 0);
  _studyOB* study = static_cast<_patientOB*>(patient)->studies;
  // Each call hands out one reference to the study and one to its patient, apart from the
  // reference the test holds through patient and frees at the end.
  RPmanager::SetCurrentStudyProvider([&]() -> _studyOB* {
    DBaddRef(study);
    DBaddRef(study->patient);
    return study;
  });
  const std::string bytes = "{\\rtf1 imported}";
  // The upper case extension checks that the format is found without regard to case.
  qnzvtest::writeFile(outside / "Letter.RTF", bytes);
  EXPECT_EQ(manager_->CreateFromPath((outside / "Letter.RTF").c_str()), 0);
  // An extension no format has imports as ASCII.
  qnzvtest::writeFile(outside / "note.xyz", "plain");
  EXPECT_EQ(manager_->CreateFromPath((outside / "note.xyz").c_str()), 0);
  EXPECT_TRUE(rptest::Boxes::texts().empty());
  OBheader* texts = nullptr;
  int n = 0;
  ASSERT_EQ(c->ListReports(study, &texts, &n, nullptr), 0);
  ASSERT_EQ(n, 2);
  std::map<std::string, std::string> byFormat;
  // The reports form a chain through header.next. Each one is loaded and decoded to the same file
  // "back", which must be read before the next turn overwrites it.
  for (auto* t = SLrecordAs<_textOB>(texts); t; t = reinterpret_cast<_textOB*>(t->header.next)) {
    std::string file;
    ASSERT_EQ(c->LoadReport(t, file, nullptr), 0);
    ASSERT_EQ(SLreportCodec(t, file.c_str(), (outside / "back").c_str(), nullptr), 0);
    byFormat[t->formatName] = qnzvtest::readFile(outside / "back");
    EXPECT_STREQ(t->typeId, "REPORT");
  }
  EXPECT_EQ(byFormat, (std::map<std::string, std::string>{{"RTF", bytes}, {"ASCII", "plain"}}));
  // The outside file stays where it was.
  EXPECT_EQ(qnzvtest::readFile(outside / "Letter.RTF"), bytes);
  // The provider refers to the local study, so it is taken away before the records are freed and
  // the connection list is released.
  RPmanager::SetCurrentStudyProvider(nullptr);
  OBobjectFree(patient);
  list->Release();
}

TEST(ReportServer, MergesIntoHtmlWithEscapesAndAnswersTheFormat) {
  qnzvtest::TempDir dir;
  qnzvtest::writeFile(dir / "t.html", "<p>{{JrvPatientName}}</p><p>{{Unknown}}</p>");
  qnzvtest::writeFile(dir / "req", "TemplatePath=" + (dir / "t.html").string() + "\nFolder=" + dir.path().string() +
                                       "\nFileName=out.html\nField JrvPatientName=<Doe & \"Sons\">\nDocumentFormat\n");
  // The double quotes keep "Save2 1 a b" one argument of the shell command, and the single quotes
  // do the same for paths that hold blanks.
  const std::string cmd = std::string(QNZV_REPORT_SERVER) + " --format RTF --event \"Save2 1 a b\" --event Quit '" +
                          (dir / "req").string() + "' > '" + (dir / "events").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(qnzvtest::readFile(dir / "out.html"), "<p>&lt;Doe &amp; &quot;Sons&quot;&gt;</p><p>{{Unknown}}</p>");
  // The answer to the request's DocumentFormat line comes first, then the events in the order of
  // the command line.
  EXPECT_EQ(qnzvtest::readFile(dir / "events"), "DocumentFormat RTF\nSave2 1 a b\nQuit\n");
}

namespace {
// Writes each callback down as one line of text. A null text is noted as "null", so that it
// differs from an empty one, which gives "[]".
struct Recorder : RPreportGen {
  using RPreportGen::RPreportGen;
  std::vector<std::string> calls;
  void OnSave(int flag, const char* text, int index) override {
    calls.push_back("save " + std::to_string(flag) + " [" + (text ? text : "null") + "] " + std::to_string(index));
  }
  void OnQuit() override { calls.push_back("quit"); }
};
}  // namespace

// Save3 takes its last word as the index and the words between as text: "Save3 0 two words 18"
// gives "two words" and 18. An index that is no number or does not fit an int becomes -1, and a
// longer word such as "Saved" is not taken for Save.
TEST(ReportServerEvents, LinesBecomeTheGeneratorsCalls) {
  RPconfig cfg;
  struct Case {
    const char* line;
    const char* call;  // null: not an event
  } cases[] = {{"Save", "save 1 [null] -1"},
               {"Save\r", "save 1 [null] -1"},
               {"Quit", "quit"},
               {"Save2 1 text with blanks", "save 1 [text with blanks] -1"},
               {"Save2 0", "save 0 [] -1"},
               {"Save3 0 two words 18", "save 0 [two words] 18"},
               {"Save3 1 t 4", "save 1 [t] 4"},
               {"Save3 1 t notanumber", "save 1 [t] -1"},
               {"Save3 1 t 99999999999", "save 1 [t] -1"},
               {"Saved", nullptr},
               {"", nullptr},
               {"%s%n", nullptr}};
  for (const Case& c : cases) {
    Recorder gen(&cfg);
    CRPreportGenSink sink;
    sink.SetGenerator(&gen);
    EXPECT_EQ(sink.Dispatch(c.line), c.call != nullptr) << c.line;
    EXPECT_EQ(gen.calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.line;
    // Without a generator nothing is called.
    sink.SetGenerator(nullptr);
    // The same line is sent again without a generator, and the recorder's count must stay where
    // the first dispatch left it.
    sink.Dispatch(c.line);
    EXPECT_EQ(gen.calls.size(), c.call ? 1u : 0u);
  }
}
