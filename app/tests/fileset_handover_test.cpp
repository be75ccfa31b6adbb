// A running viewer takes further file sets (File > Open, a second start, a URI), every URI form,
// a flood of handed-over requests, a second start that raises it, and SIGTERM.
#include "CQnMainFrame.h"
#include "CQnZVApp.h"
#include "OBaccess.h"
#include "QnResources.h"
#include "QnSingleInstance.h"
#include "QnUIconfig.h"
#include "QnzvQtTest.h"
#include "QnzvTest.h"
#include "QnUIscrolledTreeListCtrl.h"
#include "SLdesktop.h"
#include "SLitem.h"
#include "SLmanager.h"
#include "ZVfacades.h"
#include "ZVregisteredMessages.h"
#include "ZVselectionWindow.h"
#include "ZVstartup.h"
#include "ZVviewerItems.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <map>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {
QApplication* app() {
  static QApplication* a = qnzvtest::qtApp("app_tests");
  return a;
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  return qnzvtest::pumpUntil(done, timeoutMs, /*deferredDeletes=*/true);
}

void makeRoot(const fs::path& root) {
  const fs::path bin = qnzvtest::installTree() / "bin";
  fs::create_directories(root / "bin");
  for (const QString& lib : QnResLibraryNames()) {
    const std::string name = lib.toStdString();
    fs::copy_file(bin / (name + ".res.xml"), root / "bin" / (name + ".res.xml"));
    if (fs::exists(bin / name)) fs::copy(bin / name, root / "bin" / name, fs::copy_options::recursive);
  }
  fs::copy(qnzvtest::installTree() / "etc", root / "etc", fs::copy_options::recursive);
}

// A file set made by dcmmkdir from copies of files.
fs::path buildSet(const fs::path& folder, const std::vector<fs::path>& files) {
  fs::create_directories(folder);
  std::string names;
  int i = 0;
  for (const fs::path& f : files) {
    const std::string n = "F" + std::to_string(++i);
    fs::copy_file(f, folder / n);
    names += " " + n;
  }
  qnzvtest::runCommand("cd '" + folder.string() + "' && dcmmkdir -q +I +r" + names + " 2>&1");
  return fs::exists(folder / "DICOMDIR") ? folder : fs::path();
}

// The values dcmdump lists for a tag in a DICOMDIR, in order.
std::vector<std::string> dumped(const fs::path& dicomdir, const char* tag) {
  std::vector<std::string> out;
  std::istringstream in(qnzvtest::runCommand("dcmdump -q +P " + std::string(tag) + " '" + dicomdir.string() + "' 2>/dev/null"));
  std::string line;
  while (std::getline(in, line))
    if (auto a = line.find('['), b = line.rfind(']'); a != std::string::npos && b != std::string::npos && b > a)
      out.push_back(line.substr(a + 1, b - a - 1));
  return out;
}

class FileSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    ZVstartupRegistration();
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    fs::create_directories(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    QnUIconfig::Factory::Instance().SetWriteSuppressed(false);
    makeRoot(dir_ / "root");
    setenv("TAVELIN_ZV_ROOT_FOLDER", (dir_ / "root").c_str(), 1);
    ZVinstallSelectionFacade(nullptr);  // the program's own selection window
    set_ = qnzvtest::pydicomDataDir() / "test_files" / "dicomdirtests";
    ASSERT_TRUE(fs::exists(set_ / "DICOMDIR")) << set_;
  }
  void TearDown() override {
    if (app_) app_->ExitInstance();
    app_.reset();
    ZVinstallSelectionFacade(nullptr);
    QnUIconfig::Factory::Instance().SetWriteSuppressed(false);
    unsetenv("TAVELIN_ZV_ROOT_FOLDER");
  }
  // The first instance, on the pydicom file set.
  void start() {
    app_ = std::make_unique<CQnZVApp>();
    QString error;
    ASSERT_EQ(app_->InitInstance({"Automated", "DicomDir", QString::fromStdString(set_.string())}, &error),
              CQnZVApp::Started)
        << error.toStdString();
    auto* window = dynamic_cast<ZVselectionWindow*>(&ZVselection());
    ASSERT_NE(window, nullptr);
    manager_ = window->Manager();
    ASSERT_NE(manager_, nullptr);
  }
  // The patient rows of the browser: name column text of each root, with its connection's folder.
  std::multiset<std::string> patientIds() const {
    std::multiset<std::string> ids;
    for (auto* i = static_cast<SLitem*>(manager_->Desktop()->Tree().GetFirstItem()); i; i = i->Next()) {
      char id[80] = {0};
      OBrecordGetText(i->GetObject(), 0xA000, id, sizeof id);
      ids.insert(id);
    }
    return ids;
  }
  // The real program as a second instance; its exit code.
  int second(const QStringList& args, QString* err = nullptr) {
    QProcess p;
    p.start(QStringLiteral(QNZV_PROGRAM), args);
    if (!p.waitForStarted(5000)) return -100;
    pumpUntil([&] { return p.state() == QProcess::NotRunning; }, 30000);
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -101;
  }
  qnzvtest::TempDir dir_;
  fs::path set_;
  std::unique_ptr<CQnZVApp> app_;
  CSLmanager* manager_ = nullptr;
};

std::multiset<std::string> operator+(std::multiset<std::string> a, const std::vector<std::string>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

}  // namespace

TEST_F(FileSetTest, FileOpenAndASecondStartAddFileSetsToTheBrowser) {
  const fs::path data = qnzvtest::pydicomDataDir() / "test_files";
  const fs::path b = buildSet(dir_ / "b", {data / "CT_small.dcm"});
  const fs::path c = buildSet(dir_ / "c", {data / "MR_small.dcm"});
  ASSERT_FALSE(b.empty());
  ASSERT_FALSE(c.empty());
  start();
  const std::vector<std::string> first = dumped(set_ / "DICOMDIR", "0010,0020");
  std::multiset<std::string> expected(first.begin(), first.end());
  ASSERT_EQ(patientIds(), expected);

  // File > Open: the chooser is driven as a user would, the DICOMDIR file itself chosen.
  bool chooserSeen = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d || d->objectName() != QLatin1String("QnFileSetChooser")) return;
    chooserSeen = true;
    d->selectFile(QString::fromStdString((b / "DICOMDIR").string()));
    static_cast<QDialog*>(d)->accept();  // the chooser's own accept, as its Open button does
  });
  app_->mainFrame()->SendCommand(ID_FILE_OPEN);
  EXPECT_TRUE(chooserSeen);
  expected = expected + dumped(b / "DICOMDIR", "0010,0020");
  EXPECT_EQ(patientIds(), expected);

  // A second start with "DicomDir FOLDER" hands the folder over.
  QString err;
  EXPECT_EQ(second({"DicomDir", QString::fromStdString(c.string())}, &err), 0) << err.toStdString();
  expected = expected + dumped(c / "DICOMDIR", "0010,0020");
  EXPECT_TRUE(pumpUntil([&] { return patientIds() == expected; }));
  // The folder open already is brought to the front, not refused and not read twice.
  EXPECT_EQ(second({"DicomDir", QString::fromStdString(set_.string())}, &err), 0) << err.toStdString();
  EXPECT_TRUE(pumpUntil([&] { return !app_->mainFrame()->HandingOver(); }));
  EXPECT_EQ(app_->mainFrame()->HandedOverFailureCount(), 0)
      << app_->mainFrame()->HandedOverErrors().join('\n').toStdString();
  EXPECT_EQ(patientIds(), expected);
  EXPECT_EQ(ZVselection().OpenUri("dicomdir:" + b.string(), false, false), 0);
  EXPECT_EQ(patientIds(), expected);
}

TEST_F(FileSetTest, UnopenableFoldersAreNamedInTheMessage) {
  start();
  fs::create_directories(dir_ / "empty");
  struct Case {
    fs::path folder;
    int code;
    const char* words;
  } cases[] = {{dir_ / "empty", -91, "no DICOMDIR"}, {dir_ / "missing" / "set", -90, "does not exist"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.folder.string());
    EXPECT_EQ(ZVselection().OpenDicomDirFolder(k.folder.string(), false), k.code);
    const QString text = QString::fromStdString(ZVselection().LastErrorText());
    EXPECT_TRUE(text.contains(QString::fromStdString(k.folder.string()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String(k.words))) << text.toStdString();
    // A URI naming an object of it says the same.
    EXPECT_EQ(ZVselection().OpenUri("dicomdir:" + k.folder.string() + "/seriesUID/1.2.3", false, false), k.code);
    EXPECT_TRUE(QString::fromStdString(ZVselection().LastErrorText()).contains(QString::fromStdString(k.folder.string())));
  }
}

// A start whose command line names a file set or a file that cannot be opened says why, in the status
// bar and a box that does not stop the start.
TEST_F(FileSetTest, AStartOnWhatCannotBeOpenedSaysWhy) {
  fs::create_directories(dir_ / "empty");
  {
    std::ofstream text(dir_ / "notes.txt");
    text << "not an image\n";
  }
  struct Case {
    QStringList args;
    fs::path named;
    const char* words;
  } cases[] = {{{"DicomDir", QString::fromStdString((dir_ / "missing" / "set").string())}, dir_ / "missing" / "set", "does not exist"},
               {{"DicomDir", QString::fromStdString((dir_ / "empty").string())}, dir_ / "empty", "no DICOMDIR"},
               {{QString::fromStdString((dir_ / "gone.dcm").string())}, dir_ / "gone.dcm", "does not exist"},
               {{QString::fromStdString((dir_ / "notes.txt").string())}, dir_ / "notes.txt", "no image"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args.join(' ').toStdString());
    app_ = std::make_unique<CQnZVApp>();
    QString error;
    ASSERT_EQ(app_->InitInstance(QStringList{"Automated"} + k.args, &error), CQnZVApp::Started) << error.toStdString();
    CQnMainFrame* f = app_->mainFrame();
    ASSERT_FALSE(f->HandedOverErrors().isEmpty());
    const QString text = f->HandedOverErrors().last();
    EXPECT_TRUE(text.contains(QString::fromStdString(k.named.string()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String(k.words))) << text.toStdString();
    ASSERT_NE(f->HandedOverErrorBox(), nullptr);
    EXPECT_FALSE(f->HandedOverErrorBox()->isModal());
    EXPECT_TRUE(f->children().empty());
    app_->ExitInstance();
    app_.reset();
  }
}

// Every URI form opens its object: the series of the study, of the image, the patient's row.
TEST_F(FileSetTest, EveryUriFormOpensItsObject) {
  const fs::path dicomdir = set_ / "DICOMDIR";
  // The first patient, study, series and image of the file set, as dcmdump reads them.
  const std::string patientId = dumped(dicomdir, "0010,0020").at(0);
  const std::string studyUid = dumped(dicomdir, "0020,000d").at(0);
  const std::string studyId = dumped(dicomdir, "0020,0010").at(0);
  const std::string accession = dumped(dicomdir, "0008,0050").at(0);
  const std::string seriesUid = dumped(dicomdir, "0020,000e").at(0);
  const std::string imageUid = dumped(dicomdir, "0004,1511").at(0);
  struct Case {
    std::string level, value;
    bool opensWindows;
  } cases[] = {{"PID", patientId, false},      {"studyUID", studyUid, true},   {"studyID", studyId, true},
               {"accNumber", accession, true}, {"seriesUID", seriesUid, true}, {"imageUID", imageUid, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.level + "/" + k.value);
    // Each form on a viewer that has opened nothing yet.
    start();
    CQnMainFrame* f = app_->mainFrame();
    ASSERT_TRUE(f->children().empty());
    const std::string uri = "dicomdir:" + set_.string() + "/" + k.level + "/" + k.value;
    EXPECT_EQ(ZVselection().OpenUri(uri, false, false), 0) << ZVselection().LastErrorText();
    EXPECT_EQ(!f->children().empty(), k.opensWindows);
    if (k.level == "PID") {
      // The patient's row is in the browser.
      SLitem* focused = nullptr;
      for (auto* i = static_cast<SLitem*>(manager_->Desktop()->Tree().GetFirstItem()); i; i = i->Next()) {
        char id[80] = {0};
        OBrecordGetText(i->GetObject(), 0xA000, id, sizeof id);
        if (id == patientId) focused = i;
      }
      ASSERT_NE(focused, nullptr);
    }
    app_->ExitInstance();
    app_.reset();
  }
  // A refusal names what it refused.
  start();
  EXPECT_NE(ZVselection().OpenUri("dicomdir:" + set_.string() + "/PID/NO-SUCH-ID", false, false), 0);
  EXPECT_TRUE(QString::fromStdString(ZVselection().LastErrorText()).contains(QLatin1String("NO-SUCH-ID")))
      << ZVselection().LastErrorText();
}

namespace {
// One request over the socket as a peer writes it; the answer byte, 0 when none came.
char rawRequest(const std::string& socketPath, const std::string& name, const std::string& payload) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return 0;
  }
  std::string frame = "QNZV1\n" + name + "\n";
  const uint32_t n = uint32_t(payload.size());
  for (int i = 0; i < 4; ++i) frame += char((n >> (8 * i)) & 0xFF);
  frame += payload;
  char answer = 0;
  if (::write(fd, frame.data(), frame.size()) == ssize_t(frame.size())) {
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::read(fd, &answer, 1) != 1) answer = 0;
  }
  ::close(fd);
  return answer;
}
}  // namespace

// A peer floods the socket with URIs that cannot be opened: they are taken or refused as busy, handled
// one at a time from the event loop without a modal loop, and the viewer then opens a valid one.
TEST_F(FileSetTest, AFloodOfHandedOverUrisLeavesTheViewerResponsive) {
  start();
  CQnMainFrame* f = app_->mainFrame();
  const std::string socket = QnSingleInstance::socketPath().toStdString();
  ASSERT_FALSE(socket.empty());
  constexpr int kFlood = 5000;
  std::atomic<int> accepted{0}, busy{0}, other{0}, done{0};
  int modalSeen = 0;
  std::thread peer([&] {
    for (int i = 0; i < kFlood; ++i) {
      const std::string uri = i % 3 == 0   ? "dicomdir:" + (dir_ / "nowhere").string() + "/seriesUID/1.2." + std::to_string(i)
                              : i % 3 == 1 ? "cnx:not a uri " + std::to_string(i)
                                           : "dicomdir:" + (dir_ / "none").string() + std::to_string(i);
      const char a = rawRequest(socket, "WM_QNZV_OPENURI2", uri);
      (a == 'A' ? accepted : a == 'B' ? busy : other)++;
    }
    done = 1;
  });
  pumpUntil([&] {
    if (QApplication::activeModalWidget()) ++modalSeen;
    return done.load() == 1;
  }, 600000);
  peer.join();
  EXPECT_EQ(other.load(), 0);
  EXPECT_EQ(accepted + busy, kFlood);
  EXPECT_GT(accepted.load(), 0);
  EXPECT_TRUE(pumpUntil([&] {
    if (QApplication::activeModalWidget()) ++modalSeen;
    return !f->HandingOver() && f->HandedOverWaiting() == 0;
  }, 600000));
  EXPECT_EQ(modalSeen, 0) << "a modal loop ran while handing over";
  // Each failure was counted and one box, not modal, lists the last ones.
  EXPECT_EQ(f->HandedOverFailureCount(), accepted.load());
  ASSERT_NE(f->HandedOverErrorBox(), nullptr);
  EXPECT_FALSE(f->HandedOverErrorBox()->isModal());
  EXPECT_TRUE(f->HandedOverErrorBox()->text().contains(QString::number(accepted.load())));
  EXPECT_FALSE(f->GetStatusBar()->GetPaneText(0).isEmpty());

  // Alive and answering: a valid URI opens its series.
  const std::string uid = dumped(set_ / "DICOMDIR", "0020,000e").at(0);
  char answer = 0;
  std::thread valid([&] { answer = rawRequest(socket, "WM_QNZV_OPENURI2", "dicomdir:" + set_.string() + "/seriesUID/" + uid); });
  pumpUntil([&] { return answer != 0; }, 20000);
  valid.join();
  EXPECT_EQ(answer, 'A');
  EXPECT_TRUE(pumpUntil([&] { return !f->children().empty(); }, 30000));
  ASSERT_FALSE(f->children().empty());
  EXPECT_EQ(ZVseriesOfFrame(f->children().front())->GetSeriesUID(), uid);
}

TEST_F(FileSetTest, ASecondStartRaisesTheFirstWindow) {
  start();
  CQnMainFrame* f = app_->mainFrame();
  f->showMinimized();
  ASSERT_TRUE(pumpUntil([&] { return f->isMinimized(); }, 3000));
  QString err;
  EXPECT_EQ(second({}, &err), 0) << err.toStdString();
  EXPECT_TRUE(pumpUntil([&] { return !f->isMinimized() && f->isVisible(); }, 5000));
}

// SIGTERM and SIGINT end the program as File > Exit does (here asked for by the hand-over's close
// request): exit code 0, the same settings written, the socket and its lock gone.
TEST(ProgramSignals, SigtermEndsLikeFileExit) {
  app();
  // Runs the program until it listens, ends it with `sig` (0: the close request) and answers what it
  // left in its settings folder (names and contents).
  auto run = [](int sig) {
    std::map<std::string, std::string> left;
    qnzvtest::TempDir dir;
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir / "run").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "cfg").string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QNZV_PROGRAM), {"Automated"});
    EXPECT_TRUE(p.waitForStarted(5000));
    const fs::path socket = dir / "run" / "qnzv" / "JRV_ZV_MAINFRM";
    for (int i = 0; i < 600 && !fs::exists(socket); ++i) p.waitForFinished(50);
    EXPECT_TRUE(fs::exists(socket));
    p.waitForFinished(1000);
    if (sig) ::kill(pid_t(p.processId()), sig);
    else EXPECT_EQ(rawRequest(socket.string(), "WM_QNZV_CLOSEAPP", ""), 'A');
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(fs::exists(socket));
    EXPECT_FALSE(fs::exists(socket.string() + ".lock"));
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir / "cfg", ec); !ec && it != fs::recursive_directory_iterator(); ++it)
      if (it->is_regular_file()) left[fs::relative(it->path(), dir / "cfg").string()] = qnzvtest::readFile(it->path());
    return left;
  };
  const auto byExit = run(0);
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    EXPECT_EQ(run(sig), byExit);
  }
}

// A series whose file is missing opens what it can and names the missing file.
TEST_F(FileSetTest, AMissingImageFileIsNamed) {
  const fs::path copy = dir_ / "copy";
  fs::copy(set_, copy, fs::copy_options::recursive);
  set_ = copy;
  // The first image record's file, as dcmdump reads its Referenced File ID.
  std::string id = dumped(copy / "DICOMDIR", "0004,1500").at(0);
  std::replace(id.begin(), id.end(), '\\', '/');
  const fs::path gone = copy / id;
  ASSERT_TRUE(fs::remove(gone)) << gone;
  const std::string seriesUid = dumped(copy / "DICOMDIR", "0020,000e").at(0);
  start();
  const int rc = ZVselection().OpenUri("dicomdir:" + copy.string() + "/seriesUID/" + seriesUid, false, false);
  const QString text = QString::fromStdString(ZVselection().LastErrorText());
  EXPECT_NE(rc, 0);
  EXPECT_TRUE(text.contains(QString::fromStdString(gone.string()))) << rc << " " << text.toStdString();
  EXPECT_TRUE(text.contains(QLatin1String("does not exist"))) << text.toStdString();
}

#include "SLcolumns.h"

// The names of a file set made with dcmmkdir from pydicom's character-set files: the browser's name
// column and the series windows' titles equal pydicom's decoding, for every character set.
TEST_F(FileSetTest, NamesOfEveryCharacterSetAsPydicomDecodesThem) {
  const fs::path charsets = qnzvtest::pydicomDataDir() / "charset_files";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(charsets))
    if (e.path().extension() == ".dcm" && e.path().filename().string().rfind("chrSQ", 0) != 0) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  const fs::path set = buildSet(dir_ / "charsets", files);
  ASSERT_FALSE(set.empty());
  // pydicom's reading of each file: Patient ID, Study Instance UID, whether it has pixels, the name as
  // the browser composes it (family names, ", ", given names, each joined by "=") and the name as
  // a title shows it ("^" as blanks).
  const char* script =
      "import sys, pydicom\n"
      "for f in sys.argv[1:]:\n"
      "    d = pydicom.dcmread(f)\n"
      "    groups = str(d.PatientName).split('=')\n"
      "    while groups and not groups[-1]: groups.pop()\n"
      "    fam = '='.join(g.split('^')[0] for g in groups)\n"
      "    giv = '='.join((g.split('^') + [''])[1] for g in groups)\n"
      "    col = (fam.rstrip() + ', ' + giv).strip() if (fam or giv) else ''\n"
      "    title = ' '.join(str(d.PatientName).replace('^', ' ').split())\n"
      "    print(d.PatientID, d.StudyInstanceUID, int('PixelData' in d), col.encode().hex(), title.encode().hex())\n";
  qnzvtest::writeFile(dir_ / "names.py", script);
  std::string args;
  for (const fs::path& f : files) args += " '" + f.string() + "'";
  std::istringstream lines(qnzvtest::runCommand("/usr/bin/python3 '" + (dir_ / "names.py").string() + "'" + args));
  auto fromHex = [](const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
  };
  std::map<std::string, std::string> columnOf;  // by Patient ID
  std::map<std::string, std::string> titleOfStudy;
  std::string id, study, pixels, col, title;
  while (lines >> id >> study >> pixels >> col >> title) {
    columnOf[id] = fromHex(col);
    if (pixels == "1") titleOfStudy[study] = fromHex(title);
  }
  ASSERT_GE(columnOf.size(), 10u);
  ASSERT_TRUE(columnOf.count("H32EXAMPLE") && columnOf.count("I2EXAMPLE"));

  start();
  ASSERT_EQ(ZVselection().OpenDicomDirFolder(set.string(), false), 0) << ZVselection().LastErrorText();
  std::map<std::string, std::string> shown;
  for (auto* i = static_cast<SLitem*>(manager_->Desktop()->Tree().GetFirstItem()); i; i = i->Next()) {
    char pid[80] = {0};
    OBrecordGetText(i->GetObject(), 0xA000, pid, sizeof pid);
    if (!columnOf.count(pid)) continue;
    std::string text;
    SLpatientColumnText(i->GetObject(), text, 0);
    shown[pid] = text;
  }
  EXPECT_EQ(shown, columnOf);

  CQnMainFrame* f = app_->mainFrame();
  for (const auto& [uid, expected] : titleOfStudy) {
    SCOPED_TRACE(expected);
    f->SendMessage(g_WM_QNZV_CLOSEALLSERIES, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return f->children().empty(); }, 5000));
    ASSERT_EQ(ZVselection().OpenUri("dicomdir:" + set.string() + "/studyUID/" + uid, false, false), 0)
        << ZVselection().LastErrorText();
    ASSERT_FALSE(f->children().empty());
    // The title is the name, then the series description after a comma when there is one.
    const QString got = f->children().front()->windowTitle();
    EXPECT_TRUE(got == QString::fromStdString(expected) || got.startsWith(QString::fromStdString(expected + ", ")))
        << got.toStdString();
  }
}

// A file set with more patients than the list shows opens at its first row, selected.
TEST_F(FileSetTest, ThePatientListOpensAtItsFirstRow) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(qnzvtest::pydicomDataDir() / "charset_files"))
    if (e.path().extension() == ".dcm" && e.path().filename().string().rfind("chrSQ", 0) != 0) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  set_ = buildSet(dir_ / "many", files);
  ASSERT_FALSE(set_.empty());
  start();
  CQnUIscrolledTree& tree = manager_->Desktop()->Tree();
  auto* pane = tree.GetPane(0);
  ASSERT_NE(pane, nullptr);
  QCoreApplication::processEvents();
  ASSERT_GT(pane->verticalScrollBar()->maximum(), 0) << "every patient fits: the fixture shows nothing";
  EXPECT_EQ(pane->verticalScrollBar()->value(), 0);
  auto* first = static_cast<SLitem*>(tree.GetFirstItem());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsSelected());
}

#include <QKeyEvent>
#include <QTabBar>

// Enter opens the selected series wherever the focus is in the selection window.
TEST_F(FileSetTest, EnterOpensTheSelectionFromTheTabBarToo) {
  start();
  CQnMainFrame* f = app_->mainFrame();
  CSLdesktop* d = manager_->Desktop();
  auto* patient = static_cast<SLitem*>(d->Tree().GetFirstItem());
  ASSERT_NE(patient, nullptr);
  d->ExpandItem(patient, false);
  SLitem* series = nullptr;
  for (SLitem* st = patient->FirstChild(); st && !series; st = st->Next()) {
    d->ExpandItem(st, false);
    for (SLitem* s = st->FirstChild(); s && !series; s = s->Next())
      if (s->GetObjectType() == OB_TYPE_SERIES) series = s;
  }
  ASSERT_NE(series, nullptr);
  // The series row clicked last, then the focus moved to the tab bar.
  d->Tree().SelectOnly(series);
  d->Tree().PaneFocused(d->Tree().PaneOf(series));
  d->Tree().GetPane(d->Tree().PaneOf(series))->setFocusItem(series);
  ASSERT_NE(manager_->Tabs(), nullptr);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(manager_->Tabs(), &press);
  EXPECT_TRUE(pumpUntil([&] { return !f->children().empty(); }, 5000));
}
