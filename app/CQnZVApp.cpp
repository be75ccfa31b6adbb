#include "CQnZVApp.h"

#include "ZVviewerItems.h"

#include "BApath.h"
#include "CQnMainFrame.h"
#include "CSeriesDoc.h"
#include "DCDoptions.h"
#include "DCdictionary.h"
#include "OBobjects.h"
#include "QnResources.h"
#include "QnShell.h"
#include "QnSingleInstance.h"
#include "QnUIappConfig.h"
#include "QnUIconfig.h"
#include "QnUIsettings.h"
#include "RPmanager.h"
#include "SLconnectionList.h"
#include "SYvolume.h"
#include "ZVdispModeFactory.h"
#include "ZVfacades.h"
#include "ZVreaderLink.h"
#include "ZVregisteredMessages.h"
#include "ZVselectionWindow.h"
#include "ZVstartSettings.h"
#include "ZVtreeBridge.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplashScreen>
#include <QTimer>

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {
std::atomic<bool> g_splashAllowed{true};

// The self-pipe of SIGTERM and SIGINT: the handler writes one byte, the event loop does the rest.
int g_termPipe[2] = {-1, -1};
void onTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_termPipe[1], &byte, 1);
  errno = saved;
}

// The main frame reaches the report manager through its facade; the frame holds one reference
// from Init to Release.
class ReportFacade : public ZVreportFacade {
 public:
  int Init(ZVselectionFacade* selection, QWidget* frame) override {
    if (!manager_) manager_ = RPmanager::GetInstance();
    return manager_ ? manager_->Init(selection, frame) : 0;
  }
  void ReleaseGenerators() override {
    if (manager_) manager_->ReleaseGenerators();
  }
  void Release() override {
    if (manager_) manager_->Release();
    manager_ = nullptr;
  }
  void NewReport() override {
    if (manager_) manager_->NewReport();
  }

 private:
  RPmanager* manager_ = nullptr;
};

constexpr int kSplashMs = 4150;
constexpr const char* kProgramKey = "Software\\TAVELIN\\QnZV";

QString envRoot() {
  char* r = BAgetRootFolder();
  QString s = r ? QString::fromUtf8(r) : QString();
  free(r);
  return s;
}

// A URI handed over is "scheme:rest" with one of the schemes the selection window knows, in any case
// (the command line is read without regard to case). The scheme's length, or 0 when there is none.
qsizetype uriSchemeLength(const QString& a) {
  static const char* schemes[] = {"file:", "pacs:", "wsrv:", "dicomdir:", "dcmtcp:", "cnx:", "vkt:"};
  for (const char* s : schemes)
    if (a.startsWith(QLatin1String(s), Qt::CaseInsensitive)) return qsizetype(std::strlen(s));
  return 0;
}

// Centres every dialog of the main window on the screen under the cursor (several screens only).
class DialogCentring : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show) {
      if (auto* w = qobject_cast<QDialog*>(o)) QnCenterWindowOnScreen(w, QnScreenUnderCursor());
    }
    return false;
  }
};
}  // namespace

void CQnZVCommandLineInfo::ParseParam(const QString& param, bool flag, bool last) {
  if (expectDicomDir_) {
    expectDicomDir_ = false;
    dicomDir = param;
    return;
  }
  if (param.compare(QLatin1String("RegServer"), Qt::CaseInsensitive) == 0) {
    regServer = true;
    return;
  }
  if (param.compare(QLatin1String("UnRegServer"), Qt::CaseInsensitive) == 0) {
    unregServer = true;
    return;
  }
  if (param.compare(QLatin1String("DicomDir"), Qt::CaseInsensitive) == 0) {
    expectDicomDir_ = true;
    return;
  }
  if (param.compare(QLatin1String("Automated"), Qt::CaseInsensitive) == 0 ||
      param.compare(QLatin1String("Embedding"), Qt::CaseInsensitive) == 0) {
    automated = true;
    runAutomated = true;
    showSplash = false;
    return;
  }
  if (const qsizetype n = flag ? 0 : uriSchemeLength(param)) {
    // The selection window's parser knows the schemes in lower case only.
    uri = param.left(n).toLower() + param.mid(n);
    return;
  }
  QnCommandLineInfo::ParseParam(param, flag, last);
}

CQnZVApp::CQnZVApp() : QnWinApp(QStringLiteral("QnZV")) { SetRegistryKey(QStringLiteral("TAVELIN")); }

CQnZVApp::~CQnZVApp() { ExitInstance(); }

void CQnZVApp::SetSplashAllowed(bool on) { g_splashAllowed = on; }

QString CQnZVApp::FindDicomDirAbove(const QString& start) {
  QDir dir(start);
  if (start.isEmpty() || !dir.exists()) return {};
  dir.makeAbsolute();
  for (int depth = 0; depth < 64; ++depth) {
    const QStringList hits = dir.entryList(QDir::Files | QDir::Readable);
    for (const QString& f : hits)
      if (f.compare(QLatin1String("DICOMDIR"), Qt::CaseInsensitive) == 0) return dir.absolutePath();
    if (!dir.cdUp()) break;
  }
  return {};
}

bool CQnZVApp::loadResources(QString* error) {
  char* bin = BAgetBinFolder();
  const QString binDir = bin ? QString::fromUtf8(bin) : QString();
  free(bin);
  QnResources::instance().clear();
  QString why;
  if (!QnResources::instance().loadAll(binDir, &why)) {
    if (error) *error = why;
    return false;
  }
  return true;
}

CQnZVApp::Result CQnZVApp::InitInstance(const QStringList& args, QString* error) {
  ZVregisterMessages();
  ZVdispModeFactory::RegisterSystemModes();
  ParseCommandLine(cmd_, args);
  if (cmd_.regServer || cmd_.unregServer) return RegistrationDone;  // no automation server to register

  // 1. One instance per user unless "MultInst" allows more.
  const uint32_t multInst = QnUIconfig::Settings<ZVstartSettings>().Get().multipleInstances;
  handover_ = std::make_unique<QnSingleInstance>();
  QString listenError;
  if (!handover_->listen(&listenError)) {
    if (listenError.isEmpty() && multInst == 0) {
      if (!cmd_.uri.isEmpty() || !cmd_.dicomDir.isEmpty()) {
        QByteArray uri = cmd_.uri.isEmpty() ? ("dicomdir:" + QDir(cmd_.dicomDir).absolutePath()).toUtf8()
                                            : cmd_.uri.toUtf8();
        if (uri.size() > QN_HANDOVER_MAX_URI) {
          if (error) *error = QStringLiteral("the URI is longer than %1 bytes").arg(QN_HANDOVER_MAX_URI);
          return Failed;
        }
        QString sendError;
        if (!QnSingleInstance::sendRequest(QStringLiteral("WM_QNZV_OPENURI2"), uri, &sendError)) {
          if (error) *error = sendError;
          return Failed;
        }
      }
      QnSingleInstance::sendRequest(QStringLiteral("WM_QNZV_SHOWAPP"), QByteArray::number(SW_RESTORE));
      return HandedOver;
    }
    // Another instance is allowed, or the socket could not be made: run without the hand-over.
    handover_.reset();
  }

  // 2. Dialogs follow the cursor's screen when there are several.
  if (QnScreenCount() > 1) qApp->installEventFilter(new DialogCentring(this));

  // 6. Nothing but the bar state persists for this run; the numbered settings are read once.
  QnUIconfig::Factory::Instance().SetWriteSuppressed(true);
  QnUIappConfig::Instance().GetInt(APP_HELP_FILE, 0);
  SLconnectionList::SetDicomDirOptions(
      QnUIconfig::Settings<ZVmachineStartSettings>(QnUIconfig::Store::Machine).Get().dicomDir);

  // 7. The volume serial number for generated UIDs.
  rootFolder_ = envRoot();
  DBsetUIDSerial(sys::volumeId(rootFolder_.toStdString()));

  // 8. The seven resource libraries.
  QString resError;
  if (!loadResources(&resError)) {
    if (error) *error = resError;
    // An automated run has nobody to answer a message box.
    if (!cmd_.automated) QMessageBox::critical(nullptr, QStringLiteral("QnZV"), resError);
    return Failed;
  }

  // 9. The main frame and the document templates; the selection window behind the frame's facade
  // (unless one was installed before, as tests do).
  if (!ZVselectionFacadeInstalled()) ZVinstallSelectionFacade(std::make_unique<ZVselectionWindow>());
  AddDocTemplate(ZVmakeSeriesDocTemplate());
  if (!CQnMainFrame::reader()) CQnMainFrame::InstallReader(std::make_unique<ZVreaderLink>());
  frame_ = new CQnMainFrame();
  frame_->setAttribute(Qt::WA_DeleteOnClose, false);
  if (handover_) {
    frame_->setHandover(handover_.get());
    handover_->setTargetWindow(frame_->hwnd());
  }
  SetMainWnd(frame_);
  if (!frame_->LoadFrame(QStringLiteral("QnZV"))) {
    if (error) *error = QStringLiteral("the main window could not be created");
    return Failed;
  }

  // 10. Shown, with the splash unless automated.
  showFrame();
  frame_->ApplyStartupBarSettings();

  // 11. The medium stays in its drive while the viewer runs.
  if (!rootFolder_.isEmpty()) ejectLocked_ = sys::setEjectLock(rootFolder_.toStdString(), true) == 0;

  // 12. The selection window and the report manager; the user's SOP classes.
  ZVinstallReportFacade(std::make_unique<ReportFacade>());
  // "New report" writes for the study the user picks in the selection window.
  RPmanager::SetCurrentStudyProvider([]() -> _studyOB* {
    _studyOB* study = nullptr;
    return ZVselection().GetCurrentStudy(&study) ? study : nullptr;
  });
  RPmanager::SetStudyChangedHandler([](_studyOB* study) { ZVselection().RefreshStudyOf(study); });
  if (frame_->CreateManagers() != 0) {
    DCloadSopClasses();
    if (error) *error = QStringLiteral("the selection window or the report manager could not be created");
    return Failed;
  }
  DCloadSopClasses();
  treeFactory_ = std::make_unique<ZVtreeItemFactory>();
  ZVselection().SetItemFactory(treeFactory_.get());

  // 13. The file set named on the command line, or the first one at or above the root.
  openStartupDicomDir();
  if (!cmd_.uri.isEmpty()) ZVselection().OpenUri(cmd_.uri.toStdString(), true, false);

  // 14. Through the store like every write, so suppressed for this run.
  {
    QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
    if (reg) reg->WriteDword(kProgramKey, "CompanyInfo", 105);
  }
  return Started;
}

void CQnZVApp::showFrame() {
  const int screens = QnScreenCount();
  if (screens > 1) {
    frame_->showNormal();
  } else {
    const QnRect area = QnScreenWorkArea(0);
    if (area.width() > 0 && area.height() > 0) frame_->setGeometry(area.left, area.top, area.width(), area.height());
    frame_->showMaximized();
  }
  // A series, study or file named on the command line opens at once: no splash over it.
  const bool documentNamed = !cmd_.uri.isEmpty() || !cmd_.fileName.isEmpty();
  if (cmd_.showSplash && !cmd_.automated && g_splashAllowed && !documentNamed) {
    QPixmap pix(420, 180);
    pix.fill(QColor(16, 32, 64));
    {
      QPainter p(&pix);
      p.setPen(Qt::white);
      QFont f = p.font();
      f.setPointSize(28);
      f.setBold(true);
      p.setFont(f);
      p.drawText(pix.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral("QnZV"));
      f.setPointSize(10);
      f.setBold(false);
      p.setFont(f);
      p.drawText(pix.rect().adjusted(0, 100, 0, 0), Qt::AlignCenter, QStringLiteral("DICOM image viewer"));
    }
    auto* splash = new QSplashScreen(frame_->screen(), pix);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    QTimer::singleShot(kSplashMs, splash, &QWidget::close);
    // It never covers the first series window.
    if (QMdiArea* mdi = frame_->GetMDIClient())
      QObject::connect(mdi, &QMdiArea::subWindowActivated, splash, [splash](QMdiSubWindow* w) {
        if (w) splash->close();
      });
  }
}

void CQnZVApp::openStartupDicomDir() {
  QString folder;
  if (!cmd_.dicomDir.isEmpty()) {
    QFileInfo fi(cmd_.dicomDir);
    // "DicomDir" may name the file itself or its folder; a path that does not exist is taken as the
    // folder (unless it names a DICOMDIR), so that the message names what was asked for.
    const bool names = fi.isDir() || (!fi.exists() && !fi.fileName().startsWith(QLatin1String("DICOMDIR"), Qt::CaseInsensitive));
    folder = names ? fi.absoluteFilePath() : fi.absolutePath();
  } else if (!rootFolder_.isEmpty()) {
    folder = FindDicomDirAbove(rootFolder_);
  }
  if (!folder.isEmpty() && ZVselection().OpenDicomDirPath(folder.toStdString())) {
    openedDicomDir_ = folder;
    return;
  }
  // No selection window took it: the viewer opens the file set's (or the file's) first series itself.
  if (!folder.isEmpty() && !cmd_.dicomDir.isEmpty()) {
    auto* root = new ZVitem(0);
    if (ZVbuildItemsFromDicomDir(folder.toStdString(), root, SLconnectionList::DicomDirOptions()) > 0 &&
        openLocalSeries(root)) {
      openedDicomDir_ = folder;
      return;
    }
    delete root;
    // Nothing opened: the selection window's own words say why (no such folder, no DICOMDIR in it ...).
    if (ZVselection().OpenDicomDirFolder(folder.toStdString(), false) == 0) {
      openedDicomDir_ = folder;
    } else if (frame_) {
      QString text = QString::fromStdString(ZVselection().LastErrorText());
      if (text.isEmpty()) text = QStringLiteral("The file set %1 could not be opened.").arg(cmd_.dicomDir);
      frame_->ReportRequestFailure(text);
    }
  }
  if (!cmd_.fileName.isEmpty() && cmd_.uri.isEmpty()) {
    const QFileInfo fi(cmd_.fileName);
    bool opened = false;
    if (fi.isFile()) {
      if (ZVitem* root = ZVbuildItemsFromFile(QFile::encodeName(fi.absoluteFilePath()).toStdString())) {
        opened = openLocalSeries(root);
        if (!opened) delete root;
      }
    }
    if (!opened && frame_)
      frame_->ReportRequestFailure(!fi.exists()     ? QStringLiteral("%1 could not be opened: it does not exist.").arg(fi.absoluteFilePath())
                                   : !fi.isFile()   ? QStringLiteral("%1 could not be opened: it is not a file.").arg(fi.absoluteFilePath())
                                   : !fi.isReadable() ? QStringLiteral("%1 could not be opened: it cannot be read.").arg(fi.absoluteFilePath())
                                                    : QStringLiteral("%1 could not be opened: it holds no image the viewer can show.").arg(fi.absoluteFilePath()));
  }
}

bool CQnZVApp::openLocalSeries(ZVitem* root) {
  for (auto* p : root->ChildrenOfType<PatientItem>(ZVitem::TypePatient))
    for (StudyItem* st : p->Studies())
      for (SeriesItem* s : st->Series()) {
        if (!s->LoadHeaders()) continue;
        if (!s->Open()) return false;
        delete localItems_;
        localItems_ = root;
        return true;
      }
  return false;
}

bool CQnZVApp::InstallTerminationHandler() {
  if (termNotifier_) return true;
  if (::pipe2(g_termPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  termNotifier_ = new QSocketNotifier(g_termPipe[0], QSocketNotifier::Read, this);
  QObject::connect(termNotifier_, &QSocketNotifier::activated, this, [this] {
    char buf[64];
    while (::read(g_termPipe[0], buf, sizeof buf) > 0) {
    }
    endOnSignal();
  });
  struct sigaction sa {};
  sa.sa_handler = onTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  return true;
}

void CQnZVApp::removeTerminationHandler() {
  if (!termNotifier_) return;
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  delete termNotifier_;
  termNotifier_ = nullptr;
  ::close(g_termPipe[0]);
  ::close(g_termPipe[1]);
  g_termPipe[0] = g_termPipe[1] = -1;
}

void CQnZVApp::endOnSignal() {
  // A dialog's own loop ends first, so that the frame closes from the main loop as File > Exit does.
  static int tries = 0;
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && ++tries < 100) {
    if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
    else modal->close();
    QTimer::singleShot(20, this, [this] { endOnSignal(); });
    return;
  }
  if (frame_) frame_->close();
  QCoreApplication::exit(0);
}

int CQnZVApp::ExitInstance() {
  if (exited_) return 0;
  exited_ = true;
  removeTerminationHandler();
  if (frame_) {
    frame_->Shutdown();
    frame_->hide();
    delete frame_;
    frame_ = nullptr;
    SetMainWnd(nullptr);
  }
  // After the windows: their documents still tell the items that they close.
  delete localItems_;
  localItems_ = nullptr;
  treeFactory_.reset();
  RPmanager::SetCurrentStudyProvider(nullptr);
  RPmanager::SetStudyChangedHandler(nullptr);
  DCfreeSopClasses();
  if (ejectLocked_) {
    sys::setEjectLock(rootFolder_.toStdString(), false);
    ejectLocked_ = false;
  }
  handover_.reset();
  return 0;
}
