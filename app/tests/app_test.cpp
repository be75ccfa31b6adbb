// Start-up and shutdown of the application object against fixture roots, and the hand-over from a
// second process of the real program.
#include "CQnMainFrame.h"
#include "CQnZVApp.h"
#include "QnResources.h"
#include "QnSingleInstance.h"
#include "SLconnectionList.h"
#include "SLuri.h"
#include "QnUIconfig.h"
#include "QnzvQtTest.h"
#include "QnzvTest.h"
#include "ZVfacades.h"
#include "ZVstartup.h"
#include "ZVviewerItems.h"
#include "QnOriginalImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSplashScreen>

#include <filesystem>

namespace fs = std::filesystem;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {
QApplication* app() {
  static QApplication* a = qnzvtest::qtApp("app_tests");
  return a;
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  return qnzvtest::pumpUntil(done, timeoutMs, /*deferredDeletes=*/true);
}

class RecordingSelection : public ZVselectionFacade {
 public:
  explicit RecordingSelection(std::vector<std::string>* log) : log_(log) {}
  bool Create(QWidget*, bool) override {
    log_->push_back("create");
    return true;
  }
  void Destroy() override { log_->push_back("destroy"); }
  bool OpenDicomDirPath(const std::string& folder) override {
    log_->push_back("dicomdir " + folder);
    return true;
  }
  int OpenUri(const std::string& uri, bool, bool) override {
    log_->push_back("uri " + uri);
    return 0;
  }
  std::vector<std::string>* log_;
};

// A root folder: bin/ with the build's resource libraries (all but `leaveOut`), etc/ with its data.
void makeRoot(const fs::path& root, const std::string& leaveOut = {}) {
  const fs::path bin = qnzvtest::installTree() / "bin";
  fs::create_directories(root / "bin");
  for (const QString& lib : QnResLibraryNames()) {
    const std::string name = lib.toStdString();
    if (name == leaveOut) continue;
    fs::copy_file(bin / (name + ".res.xml"), root / "bin" / (name + ".res.xml"));
    if (fs::exists(bin / name)) fs::copy(bin / name, root / "bin" / name, fs::copy_options::recursive);
  }
  fs::copy(qnzvtest::installTree() / "etc", root / "etc", fs::copy_options::recursive);
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    fs::create_directories(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    QnUIconfig::Factory::Instance().SetWriteSuppressed(false);
    ZVinstallSelectionFacade(std::make_unique<RecordingSelection>(&log_));
  }
  void TearDown() override {
    ZVinstallSelectionFacade(nullptr);
    QnUIconfig::Factory::Instance().SetWriteSuppressed(false);
    unsetenv("TAVELIN_ZV_ROOT_FOLDER");
  }
  // A root folder under the test's folder, made and named to the program as its root.
  fs::path useRoot() {
    const fs::path root = dir_ / "root";
    makeRoot(root);
    setenv("TAVELIN_ZV_ROOT_FOLDER", root.c_str(), 1);
    return root;
  }
  qnzvtest::TempDir dir_;
  std::vector<std::string> log_;
};
}  // namespace

// The command line is read without regard to case, URI schemes included: a scheme typed in capitals is
// taken as the URI it names and handed on in the form the selection window's parser reads (whose
// schemes are lower case); what follows the scheme is kept as typed.
TEST(CommandLine, UriSchemesInAnyCaseAreTakenAsUris) {
  struct Case {
    const char* arg;
    const char* uri;   // empty: not a URI
    const char* file;  // what the framework took as the file name
  } cases[] = {
      {"DICOMDIR:/Media/CDROM/studyUID/1.2.3", "dicomdir:/Media/CDROM/studyUID/1.2.3", ""},
      {"DicomDir:/media/cdrom/seriesUID/1.2", "dicomdir:/media/cdrom/seriesUID/1.2", ""},
      {"FILE:/tmp/A.dcm", "file:/tmp/A.dcm", ""},
      {"Pacs:*/studyUID/1.2.840", "pacs:*/studyUID/1.2.840", ""},
      {"WSRV:*/PID/P-1", "wsrv:*/PID/P-1", ""},
      {"DCMTCP:*/accNumber/A1", "dcmtcp:*/accNumber/A1", ""},
      {"CNX:/node/studyID/S1", "cnx:/node/studyID/S1", ""},
      {"VKT:/node/PID/X", "vkt:/node/PID/X", ""},
      {"dicomdir:/media/cdrom/PID/7", "dicomdir:/media/cdrom/PID/7", ""},
      {"HTTP:/x", "", "HTTP:/x"},
      {"/data/FILE:1.dcm", "", "/data/FILE:1.dcm"},
  };
  for (const Case& c : cases) {
    CQnZVCommandLineInfo cmd;
    cmd.ParseParam(QString::fromLatin1(c.arg), false, true);
    EXPECT_EQ(cmd.uri.toStdString(), c.uri) << c.arg;
    EXPECT_EQ(cmd.fileName.toStdString(), c.file) << c.arg;
    if (*c.uri) {
      SLuriParser parsed;
      EXPECT_TRUE(parsed.Parse(cmd.uri.toUtf8().constData())) << c.arg;
    }
  }
  // The keyword takes the next argument as the file set's folder, whatever its case.
  CQnZVCommandLineInfo cmd;
  cmd.ParseParam(QStringLiteral("DICOMDIR"), false, false);
  cmd.ParseParam(QStringLiteral("/media/CDROM"), false, true);
  EXPECT_EQ(cmd.dicomDir, QStringLiteral("/media/CDROM"));
  EXPECT_TRUE(cmd.uri.isEmpty());
}

TEST_F(AppTest, StartsAndShutsDownInOrder) {
  const fs::path root = dir_ / "root";
  makeRoot(root);
  // A file set at the root: start-up finds it and hands its folder to the selection window.
  qnzvtest::writeFile(root / "dicomdir", "x");
  setenv("TAVELIN_ZV_ROOT_FOLDER", root.c_str(), 1);
  CQnZVApp a;
  QString error;
  ASSERT_EQ(a.InitInstance({QStringLiteral("Automated")}, &error), CQnZVApp::Started) << error.toStdString();
  CQnMainFrame* f = a.mainFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(QnResources::instance().count(), 7);
  EXPECT_TRUE(QnUIconfig::Factory::Instance().IsWriteSuppressed());
  ASSERT_GE(log_.size(), 2u);
  EXPECT_EQ(log_[0], "create");
  EXPECT_EQ(log_[1], "dicomdir " + fs::canonical(root).string());
  // "CompanyInfo" went through the store, so nothing was written.
  const std::string hive = QnUIconfig::Factory::Instance().UserHivePath();
  ASSERT_FALSE(hive.empty());
  EXPECT_FALSE(fs::exists(hive)) << hive;
  EXPECT_EQ(a.ExitInstance(), 0);
  EXPECT_EQ(log_.back(), "destroy");
  EXPECT_EQ(a.mainFrame(), nullptr);
  EXPECT_EQ(a.ExitInstance(), 0);  // a second shutdown does nothing
}

// Start-up reads the file-set options from the machine-wide settings once and hands them to the
// connection list: a constant the machine hive gives is the one the file sets are checked with.
TEST_F(AppTest, TheMachinesFileSetOptionsReachTheConnectionList) {
  const fs::path root = dir_ / "root";
  makeRoot(root);
  const fs::path hive = root / "etc" / "HKEY_LOCAL_MACHINE.reg.xml";
  std::string text = qnzvtest::readFile(hive);
  const std::string builtIn = "516E444449520729";
  const size_t at = text.find(builtIn);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, builtIn.size(), "0102030405060708");
  qnzvtest::writeFile(hive, text);
  setenv("TAVELIN_ZV_ROOT_FOLDER", root.c_str(), 1);
  CQnZVApp a;
  QString error;
  ASSERT_EQ(a.InitInstance({QStringLiteral("Automated")}, &error), CQnZVApp::Started) << error.toStdString();
  const DCDmarkConstant expected = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(SLconnectionList::DicomDirOptions().markConstant, expected);
  a.ExitInstance();
  SLconnectionList::SetDicomDirOptions(DCDoptions());
}

TEST_F(AppTest, DicomDirOnTheCommandLineWins) {
  const fs::path root = dir_ / "root";
  makeRoot(root);
  fs::create_directories(dir_ / "set");
  setenv("TAVELIN_ZV_ROOT_FOLDER", root.c_str(), 1);
  CQnZVApp a;
  ASSERT_EQ(a.InitInstance({"automated", "dicomdir", QString::fromStdString((dir_ / "set").string())}), CQnZVApp::Started);
  EXPECT_TRUE(a.commandLine().automated);
  EXPECT_NE(std::find(log_.begin(), log_.end(), "dicomdir " + (dir_ / "set").string()), log_.end());
  a.ExitInstance();
}

// Without a selection window the viewer opens the first series of the file set, or the file given.
TEST_F(AppTest, WithoutASelectionWindowTheFileSetOrFileOpensASeries) {
  ZVstartupRegistration();
  const fs::path root = useRoot();
  const fs::path data = qnzvtest::pydicomDataDir() / "test_files";
  ASSERT_TRUE(fs::exists(data / "dicomdirtests" / "DICOMDIR")) << "pydicom data missing";
  struct Case {
    QStringList args;
  } cases[] = {{{"automated", "dicomdir", QString::fromStdString((data / "dicomdirtests").string())}},
               {{"automated", QString::fromStdString((data / "MR_small.dcm").string())}}};
  for (const Case& c : cases) {
    ZVinstallSelectionFacade(std::make_unique<ZVselectionFacade>());
    CQnZVApp a;
    ASSERT_EQ(a.InitInstance(c.args), CQnZVApp::Started) << c.args.join(' ').toStdString();
    CQnMainFrame* f = a.mainFrame();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->children().size(), 1u) << c.args.join(' ').toStdString();
    SeriesItem* series = ZVseriesOfFrame(f->children().front());
    ASSERT_NE(series, nullptr);
    // The frame's background reader delivers the series' frames.
    QElapsedTimer t;
    t.start();
    while (series->framesPending > 0 && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(series->framesPending, 0);
    ASSERT_NE(series->originalImage, nullptr);
    for (CZVframe* fr : series->originalImage->Frames()) EXPECT_TRUE(fr->ArePixelsLoaded());
    a.ExitInstance();
  }
}

// The splash never covers a series: not shown when the command line names a file, closed when the first
// series window opens, shown otherwise.
TEST_F(AppTest, TheSplashStaysOffTheFirstSeries) {
  ZVstartupRegistration();
  const fs::path root = useRoot();
  const fs::path data = qnzvtest::pydicomDataDir() / "test_files";
  ASSERT_TRUE(fs::exists(data / "dicomdirtests" / "DICOMDIR")) << "pydicom data missing";
  auto splashShown = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QSplashScreen*>(w) && w->isVisible()) return true;
    return false;
  };
  struct Case {
    QStringList args;
    size_t windows;
    bool splash;
  } cases[] = {{{QString::fromStdString((data / "MR_small.dcm").string())}, 1, false},
               {{"dicomdir", QString::fromStdString((data / "dicomdirtests").string())}, 1, false},
               {{}, 0, true}};
  for (const Case& c : cases) {
    ZVinstallSelectionFacade(std::make_unique<ZVselectionFacade>());
    CQnZVApp a;
    ASSERT_EQ(a.InitInstance(c.args), CQnZVApp::Started) << c.args.join(' ').toStdString();
    ASSERT_NE(a.mainFrame(), nullptr);
    EXPECT_EQ(a.mainFrame()->children().size(), c.windows) << c.args.join(' ').toStdString();
    EXPECT_EQ(splashShown(), c.splash) << c.args.join(' ').toStdString();
    a.ExitInstance();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QSplashScreen*>(w)) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(AppTest, AMissingResourceLibraryEndsStartUpWithItsName) {
  for (const char* missing : {"QnZVres", "Tessik", "ZVres2"}) {
    const fs::path root = dir_ / (std::string("root-") + missing);
    makeRoot(root, missing);
    setenv("TAVELIN_ZV_ROOT_FOLDER", root.c_str(), 1);
    CQnZVApp a;
    QString error;
    EXPECT_EQ(a.InitInstance({QStringLiteral("Automated")}, &error), CQnZVApp::Failed) << missing;
    EXPECT_TRUE(error.contains(QString::fromLatin1(missing))) << error.toStdString();
    EXPECT_EQ(a.mainFrame(), nullptr);
    a.ExitInstance();
  }
}

TEST_F(AppTest, ASecondProcessHandsItsUriOverAndExits) {
  const fs::path root = useRoot();
  CQnZVApp first;
  ASSERT_EQ(first.InitInstance({QStringLiteral("Automated")}), CQnZVApp::Started);
  ASSERT_NE(first.handover(), nullptr);

  auto run = [](const QStringList& args, QString* err) {
    QProcess p;
    p.start(QStringLiteral(QNZV_PROGRAM), args);
    if (!p.waitForStarted(5000)) return -100;
    // The first instance answers from this thread's event loop.
    pumpUntil([&] { return p.state() == QProcess::NotRunning; }, 20000);
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -101;
  };
  QString err;
  EXPECT_EQ(run({QStringLiteral("dicomdir:/media/cdrom")}, &err), 0) << err.toStdString();
  EXPECT_TRUE(pumpUntil([&] {
    return std::find(log_.begin(), log_.end(), "uri dicomdir:/media/cdrom") != log_.end();
  }));

  // Over 1024 bytes: refused by the second process, nothing reaches the first.
  const QString longUri = QStringLiteral("dicomdir:/") + QString(1100, QLatin1Char('a'));
  const size_t before = log_.size();
  EXPECT_EQ(run({longUri}, &err), 1);
  EXPECT_TRUE(err.contains(QStringLiteral("1024"))) << err.toStdString();
  pumpUntil([] { return false; }, 300);
  EXPECT_EQ(log_.size(), before);
  first.ExitInstance();
}

// ---------------------------------------------------------------- the real selection window

#include <regex>
#include <set>
#include <sstream>

#include "OBaccess.h"
#include "SLdesktop.h"
#include "SLmanager.h"
#include "SLrecords.h"
#include "ZVselectionWindow.h"

namespace {
// The Patient IDs of a file set's patient records as dcmdump lists them.
std::set<std::string> dumpedPatientIds(const fs::path& dicomdir) {
  std::set<std::string> ids;
  std::istringstream in(qnzvtest::runCommand("dcmdump +L '" + dicomdir.string() + "' 2>/dev/null"));
  std::string line;
  bool patient = false;
  const std::regex type(R"re(\(0004,1430\) CS \[([A-Z]+))re"), id(R"re(\(0010,0020\) LO \[([^\]]*)\])re");
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_search(line, m, type)) patient = m[1] == "PATIENT";
    else if (patient && std::regex_search(line, m, id)) ids.insert(m[1]);
  }
  return ids;
}
}  // namespace

TEST_F(AppTest, DicomDirOnTheCommandLineShowsItsPatientsInTheSelectionWindow) {
  const fs::path root = useRoot();
  const fs::path set = qnzvtest::pydicomDataDir() / "test_files" / "dicomdirtests";
  ASSERT_TRUE(fs::exists(set / "DICOMDIR")) << set;
  const std::set<std::string> expected = dumpedPatientIds(set / "DICOMDIR");
  ASSERT_FALSE(expected.empty());
  ZVinstallSelectionFacade(nullptr);  // the program's own selection window
  CQnZVApp a;
  QString error;
  ASSERT_EQ(a.InitInstance({"Automated", "DicomDir", QString::fromStdString(set.string())}, &error), CQnZVApp::Started)
      << error.toStdString();
  auto* window = dynamic_cast<ZVselectionWindow*>(&ZVselection());
  ASSERT_NE(window, nullptr);
  CSLmanager* m = window->Manager();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(a.openedDicomDir().toStdString(), set.string());
  EXPECT_TRUE(m->isVisible());
  EXPECT_EQ(m->parentWidget(), a.mainFrame());
  std::set<std::string> shown;
  for (auto* i = static_cast<SLitem*>(m->Desktop()->Tree().GetFirstItem()); i; i = i->Next()) {
    char id[80] = {0};
    OBrecordGetText(i->GetObject(), 0xA000, id, sizeof id);
    shown.insert(id);
  }
  EXPECT_EQ(shown, expected);
  // The main frame's toggle (command 38024) hides and shows it again.
  a.mainFrame()->SendCommand(38024);
  EXPECT_FALSE(m->isVisible());
  a.mainFrame()->SendCommand(38024);
  EXPECT_TRUE(m->isVisible());
  // For a person to look at.
  m->grab().save(QString::fromStdString((qnzvtest::buildDir() / "app-selection-window.png").string()));
  EXPECT_EQ(a.ExitInstance(), 0);
  EXPECT_EQ(window->Manager(), nullptr);
}

TEST_F(AppTest, ASeriesUriOpensTheSeriesFromTheTreeInAMosaicWindow) {
  ZVstartupRegistration();
  const fs::path root = useRoot();
  const fs::path set = qnzvtest::pydicomDataDir() / "test_files" / "dicomdirtests";
  ASSERT_TRUE(fs::exists(set / "DICOMDIR")) << set;
  // The first series UID of the file set, as dcmdump reads it.
  const std::string dump = qnzvtest::runCommand("dcmdump -q +P 0020,000e '" + (set / "DICOMDIR").string() + "'");
  const auto a0 = dump.find('['), a1 = dump.find(']');
  ASSERT_NE(a0, std::string::npos);
  const std::string uid = dump.substr(a0 + 1, a1 - a0 - 1);
  ZVinstallSelectionFacade(nullptr);
  CQnZVApp a;
  QString error;
  ASSERT_EQ(a.InitInstance({"Automated", "DicomDir", QString::fromStdString(set.string())}, &error), CQnZVApp::Started)
      << error.toStdString();
  CQnMainFrame* f = a.mainFrame();
  ASSERT_TRUE(f->children().empty());
  // The URI goes through the selection window's tree to the viewer's series item.
  EXPECT_EQ(ZVselection().OpenUri("dicomdir:" + set.string() + "/seriesUID/" + uid, false, false), 0);
  ASSERT_EQ(f->children().size(), 1u);
  SeriesItem* series = ZVseriesOfFrame(f->children().front());
  ASSERT_NE(series, nullptr);
  EXPECT_EQ(series->GetSeriesUID(), uid);
  QElapsedTimer t;
  t.start();
  while (series->framesPending > 0 && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(series->framesPending, 0);
  // Opening it again makes no second window.
  EXPECT_EQ(ZVselection().OpenUri("dicomdir:" + set.string() + "/seriesUID/" + uid, false, false), 0);
  EXPECT_EQ(f->children().size(), 1u);
  EXPECT_EQ(a.ExitInstance(), 0);
}

#include "CZVoleZVviewDropTarget.h"
#include "CZVview.h"
#include "QnDataTransfer.h"
#include "QnFrame.h"
#include "ZVdisplaySession.h"

#include <QDropEvent>

namespace {
class AppDragTest : public AppTest {
 protected:
  // Drags a row of a series (or, with `imageRow`, of one of its images) from the desktop onto the right
  // one of two windows side by side: the series opens in a new window in that cell.
  void dragRowOntoAView(bool imageRow);
};
}  // namespace

void AppDragTest::dragRowOntoAView(bool imageRow) {
  ZVstartupRegistration();
  const fs::path root = useRoot();
  const fs::path set = qnzvtest::pydicomDataDir() / "test_files" / "dicomdirtests";
  ASSERT_TRUE(fs::exists(set / "DICOMDIR")) << set;
  // The series UIDs of the file set, as dcmdump reads them.
  std::vector<std::string> uids;
  {
    std::istringstream in(qnzvtest::runCommand("dcmdump -q +P 0020,000e '" + (set / "DICOMDIR").string() + "'"));
    std::string line;
    while (std::getline(in, line))
      if (auto a0 = line.find('['), a1 = line.find(']'); a0 != std::string::npos && a1 > a0)
        uids.push_back(line.substr(a0 + 1, a1 - a0 - 1));
  }
  ASSERT_GE(uids.size(), 2u);
  ZVinstallSelectionFacade(nullptr);
  CQnZVApp a;
  QString error;
  ASSERT_EQ(a.InitInstance({"Automated", "DicomDir", QString::fromStdString(set.string())}, &error), CQnZVApp::Started)
      << error.toStdString();
  CQnMainFrame* f = a.mainFrame();
  // Two windows side by side; the drop goes on the right one.
  for (int i : {0, 1}) ASSERT_EQ(ZVselection().OpenUri("dicomdir:" + set.string() + "/seriesUID/" + uids[i], false, false), 0);
  ASSERT_EQ(f->children().size(), 2u);
  DisplaySession::SetTileMode(0, 1, 2);
  f->TileWindows(0, 0);
  QCoreApplication::processEvents();
  QnMDIChildFrame* right = f->children()[0];
  for (QnMDIChildFrame* c : f->children())
    if (c->geometry().x() > right->geometry().x()) right = c;
  const QRect rightCell = right->geometry();
  auto* target = dynamic_cast<CZVview*>(right->GetActiveView());
  ASSERT_NE(target, nullptr);

  // A series row of another UID, selected in the desktop and dragged with the mouse.
  auto* window = dynamic_cast<ZVselectionWindow*>(&ZVselection());
  ASSERT_NE(window, nullptr);
  CSLdesktop* d = window->Manager()->Desktop();
  SLitem* series = nullptr;
  std::function<void(SLitem*)> find = [&](SLitem* i) {
    for (; i && !series; i = i->Next()) {
      auto* h = static_cast<const OBheader*>(i->GetObject());
      if (h && h->type == ZVitem::TypeSeries && i->GetUIDText() != uids[0] && i->GetUIDText() != uids[1]) series = i;
      else {
        if (h && h->type != ZVitem::TypeSeries && !i->FirstChild()) d->ExpandItem(i, false);
        find(i->FirstChild());
      }
    }
  };
  find(static_cast<SLitem*>(d->Tree().GetFirstItem()));
  ASSERT_NE(series, nullptr);
  const std::string draggedUid = series->GetUIDText();
  SLitem* dragged = series;
  if (imageRow) {
    // Series rows show their images.
    window->Manager()->SetImageLevel(2);
    d->ExpandItem(series, false);
    for (SLitem* i = series->FirstChild(); i && dragged == series; i = i->Next())
      if (auto* h = static_cast<const OBheader*>(i->GetObject()); h && OBisImageType(h->type)) dragged = i;
    ASSERT_NE(dragged, series) << "the series has no image";
  }
  std::vector<SLitem*> parents;
  for (SLitem* p = dragged->Parent(); p; p = p->Parent()) parents.insert(parents.begin(), p);
  d->Tree().SelectOnly(parents.front());  // the second pane shows the selected patient's studies
  for (SLitem* p : parents) d->Tree().Expand(p, 0);
  d->Tree().SelectOnly(dragged);
  const int pane = d->Tree().PaneOf(dragged), row = d->Tree().RowOf(dragged);
  ASSERT_GE(row, 0) << "the dragged row is not shown";

  int drops = 0;
  QnDataSource::SetDragHook([&](QWidget*, QMimeData* data, uint32_t) -> uint32_t {
    const QPointF at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return DROPEFFECT_NONE;
    QDropEvent drop(at, Qt::CopyAction, data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    drops += drop.isAccepted() ? 1 : 0;
    return drop.isAccepted() ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  });
  EXPECT_TRUE(d->BeginDrag(pane, row));
  QnDataSource::SetDragHook({});
  EXPECT_EQ(drops, 1);
  ASSERT_EQ(f->children().size(), 3u) << "the dropped row opened no window";
  SeriesItem* opened = nullptr;
  for (QnMDIChildFrame* c : f->children())
    if (SeriesItem* s = ZVseriesOfFrame(c); s && s->GetSeriesUID() == draggedUid) opened = s;
  ASSERT_NE(opened, nullptr);
  // Placed in the drop's screen and cell.
  EXPECT_EQ(opened->ScreenIndex, 0);
  EXPECT_EQ(opened->WindowIndex, 1);
  QCoreApplication::processEvents();
  EXPECT_TRUE(rightCell.contains(opened->childFrame->geometry().center()))
      << "the new window is not in the cell it was dropped on";
  QElapsedTimer t;
  t.start();
  while (opened->framesPending > 0 && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(a.ExitInstance(), 0);
}

TEST_F(AppDragTest, SeriesDraggedFromTheSelectionWindowOntoAViewOpenInItsCell) { dragRowOntoAView(false); }

TEST_F(AppDragTest, ImageDraggedFromTheSelectionWindowOpensItsSeriesInTheViewsCell) { dragRowOntoAView(true); }

#include "BAfile.h"
#include "BAstream.h"

#include <mutex>

namespace {
// The opens the file layer announces, by path.
std::mutex g_opensMutex;
std::map<std::string, int> g_opens;
void countOpen(const char* path, const char*) {
  std::lock_guard<std::mutex> g(g_opensMutex);
  ++g_opens[fs::path(path).lexically_normal().string()];
}
std::map<std::string, int> opensUnder(const fs::path& folder) {
  std::lock_guard<std::mutex> g(g_opensMutex);
  std::map<std::string, int> out;
  const std::string prefix = folder.lexically_normal().string() + "/";
  for (const auto& [path, n] : g_opens)
    if (path.rfind(prefix, 0) == 0) out[path.substr(prefix.size())] = n;
  return out;
}
}  // namespace

// Opening a series from the browser reads the file set's DICOMDIR once (when the browser lists it) and
// each image file of the series once: the viewer shows the records the browser holds and the header
// the browser decoded, then reads the pixels.
TEST_F(AppTest, OpeningASeriesFromTheBrowserReadsTheDicomDirAndEachImageOnce) {
  ZVstartupRegistration();
  const fs::path root = useRoot();
  const fs::path set = qnzvtest::pydicomDataDir() / "test_files" / "dicomdirtests";
  ASSERT_TRUE(fs::exists(set / "DICOMDIR")) << set;
  {
    std::lock_guard<std::mutex> g(g_opensMutex);
    g_opens.clear();
  }
  BAsetFileOpenHook(countOpen);
  struct Unhook {
    ~Unhook() { BAsetFileOpenHook(nullptr); }
  } unhook;
  ZVinstallSelectionFacade(nullptr);
  CQnZVApp a;
  QString error;
  ASSERT_EQ(a.InitInstance({"Automated", "DicomDir", QString::fromStdString(set.string())}, &error), CQnZVApp::Started)
      << error.toStdString();
  auto* window = dynamic_cast<ZVselectionWindow*>(&ZVselection());
  ASSERT_NE(window, nullptr);
  CSLdesktop* d = window->Manager()->Desktop();
  // The series of the most images, found by expanding the tree as a user does.
  SLitem* series = nullptr;
  int most = 0;
  std::function<void(SLitem*)> walk = [&](SLitem* i) {
    for (; i; i = i->Next()) {
      auto* h = static_cast<const OBheader*>(i->GetObject());
      if (!h) continue;
      if (!i->FirstChild()) d->ExpandItem(i, false);
      if (h->type == ZVitem::TypeSeries) {
        int n = 0;
        for (SLitem* c = i->FirstChild(); c; c = c->Next())
          if (auto* ch = static_cast<const OBheader*>(c->GetObject()); ch && OBisImageType(ch->type)) ++n;
        if (n > most) most = n, series = i;
      } else {
        walk(i->FirstChild());
      }
    }
  };
  walk(static_cast<SLitem*>(d->Tree().GetFirstItem()));
  ASSERT_NE(series, nullptr);
  ASSERT_GE(most, 2) << "no series of several images";
  std::vector<std::string> files;
  for (SLitem* c = series->FirstChild(); c; c = c->Next()) {
    char path[4096];
    SLimageFilePath(c->GetObject(), path, sizeof path);
    if (path[0]) files.push_back(fs::path(path).lexically_normal().lexically_relative(set.lexically_normal()).string());
  }
  ASSERT_EQ(files.size(), static_cast<size_t>(most));
  const auto before = opensUnder(set);
  EXPECT_EQ(before.count("DICOMDIR") ? before.at("DICOMDIR") : 0, 1) << "the browser reads the DICOMDIR once";
  for (const std::string& f : files) EXPECT_EQ(before.count(f), 0u) << f << " was read before the series opened";

  CQnMainFrame* f = a.mainFrame();
  ASSERT_TRUE(d->OpenItem(series, false));
  ASSERT_EQ(f->children().size(), 1u);
  SeriesItem* opened = ZVseriesOfFrame(f->children().front());
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return opened->framesPending == 0; }, 10000));
  const auto after = opensUnder(set);
  EXPECT_EQ(after.at("DICOMDIR"), 1) << "the viewer read the DICOMDIR again";
  for (const std::string& file : files)
    EXPECT_EQ(after.count(file) ? after.at(file) : 0, 2) << file << ": one header read and one pixel read expected";
  EXPECT_EQ(a.ExitInstance(), 0);
}
