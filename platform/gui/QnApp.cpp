/*
 * Runs the application around a list of document templates that it owns. The command line is
 * parsed into an info object, and ProcessShellCommand turns that into a new, opened or printed
 * document. Opening asks the templates in the order they were added how well they match and uses
 * the best. Separately, an event filter on the Qt application watches for input and window events
 * and starts a zero-length timer, whose timeout refreshes the command state of the main frame. The
 * Qt application must exist before this object is made, or no filter is installed.
 */
#include "QnApp.h"

#include "QnFrame.h"
#include "QnShell.h"
#include "QnUser.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
// Returns a reference, so that the constructor and destructor can assign through it.
QnWinApp*& currentApp() {
  static QnWinApp* app = nullptr;
  return app;
}
}  // namespace

// Arguments without a sign fill the file name first and then, for FilePrintTo, the printer, driver
// and port in that order. With "/pt a.ser P D L" the file is a.ser, the printer P, the driver D
// and the port L. For other commands arguments after the file name are ignored, as are unknown
// switches.
void QnCommandLineInfo::ParseParam(const QString& param, bool flag, bool) {
  if (flag) {
    const QString p = param.toLower();
    if (p == QLatin1String("p")) shellCommand = FilePrint;
    else if (p == QLatin1String("pt")) { shellCommand = FilePrintTo; printToArgs_ = 0; }
    else if (p == QLatin1String("dde")) shellCommand = FileDDE;
    else if (p == QLatin1String("nologo")) showSplash = false;
    else if (p == QLatin1String("embedding")) { runEmbedded = true; showSplash = false; }
    else if (p == QLatin1String("automation")) { runAutomated = true; showSplash = false; }
    else if (p == QLatin1String("regserver") || p == QLatin1String("register")) shellCommand = AppRegister;
    else if (p == QLatin1String("unregserver") || p == QLatin1String("unregister")) shellCommand = AppUnregister;
    return;
  }
  if (fileName.isEmpty()) {
    fileName = param;
    // Just the default command changes to opening: "/p a.ser" has already chosen FilePrint and
    // keeps it.
    if (shellCommand == FileNew) shellCommand = FileOpen;
    return;
  }
  if (shellCommand == FilePrintTo) {
    if (printerName.isEmpty()) printerName = param;
    else if (driverName.isEmpty()) driverName = param;
    else if (portName.isEmpty()) portName = param;
  }
}

QnWinApp::QnWinApp(const QString& appName) : appName_(appName) {
  currentApp() = this;
  idle_.setSingleShot(true);
  // A timer of 0 ms fires once the pending events have been handled, so a burst of input ends in
  // one update.
  idle_.setInterval(0);
  connect(&idle_, &QTimer::timeout, this, [this] { RunIdleNow(); });
  if (QCoreApplication* core = QCoreApplication::instance()) core->installEventFilter(this);
  onCommand(ID_FILE_NEW, [this] { OnFileNew(); });
  onCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
}

QnWinApp::~QnWinApp() {
  if (QCoreApplication* core = QCoreApplication::instance()) core->removeEventFilter(this);
  // The templates go first so that their documents no longer refer to them.
  templates_.clear();
  // A later application object may have taken the place already, and must then stay registered.
  if (currentApp() == this) currentApp() = nullptr;
}

QnWinApp* QnWinApp::instance() { return currentApp(); }

void QnWinApp::AddDocTemplate(std::unique_ptr<QnDocTemplate> t) {
  if (!t) return;
  t->app_ = this;
  templates_.push_back(std::move(t));
}

QnDocTemplate* QnWinApp::FindTemplate(int32_t resourceId) const {
  for (const auto& t : templates_)
    if (t->GetResourceId() == resourceId) return t.get();
  return nullptr;
}

void QnWinApp::SetMainWnd(QnMDIFrame* frame) { main_ = frame; }

void QnWinApp::ParseCommandLine(QnCommandLineInfo& info, const QStringList& args) const {
  for (int i = 0; i < args.size(); ++i) {
    QString a = args[i];
    bool flag = false;
    // "/x" is a switch only when it cannot be an absolute path ("/p", "/dde"; not "/data/a.ser").
    const bool slashFlag = a.startsWith('/') && a.indexOf('/', 1) < 0 && !a.contains('.');
    // A lone "-" or "/" has nothing after the sign and is passed on as an ordinary argument.
    if (a.size() > 1 && (a.startsWith('-') || slashFlag)) {
      flag = true;
      a.remove(0, 1);
    }
    info.ParseParam(a, flag, i == args.size() - 1);
  }
}

bool QnWinApp::ProcessShellCommand(QnCommandLineInfo& info) {
  switch (info.shellCommand) {
    case QnCommandLineInfo::FileNew:
      OnFileNew();
      return true;
    case QnCommandLineInfo::FileOpen:
      return OpenDocumentFile(info.fileName) != nullptr;
    case QnCommandLineInfo::FileNothing:
    case QnCommandLineInfo::FileDDE:
    case QnCommandLineInfo::AppRegister:
    case QnCommandLineInfo::AppUnregister:
      return true;
    case QnCommandLineInfo::FilePrint:
    case QnCommandLineInfo::FilePrintTo: {
      QnDocument* d = OpenDocumentFile(info.fileName);
      if (!d || !d->firstView()) return false;
      const bool ok = d->firstView()->OnFilePrint();
      // The document was opened for printing, so it is closed whether or not the printing
      // succeeded.
      d->OnCloseDocument();
      return ok;
    }
  }
  return false;
}

QnDocument* QnWinApp::OpenDocumentFile(const QString& path) {
  QnDocTemplate* best = nullptr;
  QnDocTemplate::Confidence bestConf = QnDocTemplate::noAttempt;
  QnDocument* open = nullptr;
  for (const auto& t : templates_) {
    QnDocument* match = nullptr;
    const auto c = t->MatchDocType(path, &match);
    // The comparison is strict, so among equal matches the template added first wins, and one that
    // reports noAttempt is not chosen. A document that is already open ends the search.
    if (c > bestConf) {
      bestConf = c;
      best = t.get();
      open = match;
    }
    if (c == QnDocTemplate::yesAlreadyOpen) break;
  }
  if (!best) return nullptr;
  if (open) {
    if (QnView* v = open->firstView())
      if (QnMDIChildFrame* f = v->GetParentFrame()) f->MDIActivate();
    return open;
  }
  return best->OpenDocumentFile(path, true);
}

void QnWinApp::OnFileNew() {
  if (!templates_.empty()) templates_.front()->OpenDocumentFile({}, true);
}

QString QnWinApp::templateFilter() const {
  QString f;
  for (const auto& t : templates_) {
    const QString name = t->GetDocString(QnDocTemplate::filterName);
    const QString ext = t->GetDocString(QnDocTemplate::filterExt);
    // A template lacking a name or an extension adds no entry. With the name "Series" and the
    // extensions ".ser;.img" the entry is "Series|*.ser;*.img|".
    if (name.isEmpty() || ext.isEmpty()) continue;
    QStringList pats;
    for (const QString& e : ext.split(';', Qt::SkipEmptyParts)) pats << (e.startsWith('*') ? e : QStringLiteral("*") + e);
    f += name + '|' + pats.join(';') + '|';
  }
  return f + QStringLiteral("All Files (*.*)|*.*||");
}

void QnWinApp::OnFileOpen() {
  QnFileDialog dlg(true, {}, {}, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, templateFilter(), main_);
  if (dlg.DoModal() != IDOK) return;
  OpenDocumentFile(dlg.GetPathName());
}

void QnWinApp::CloseAllDocuments(bool endSession) {
  for (const auto& t : templates_) t->CloseAllDocuments(endSession);
}

bool QnWinApp::SaveAllModified() {
  for (const auto& t : templates_)
    if (!t->SaveAllModified()) return false;
  return true;
}

void QnWinApp::ScheduleIdle() {
  if (!idle_.isActive()) idle_.start();
}

void QnWinApp::RunIdleNow() {
  // Cancels a pending timeout, which would otherwise run the same update a second time.
  idle_.stop();
  OnIdle(0);
}

bool QnWinApp::OnIdle(int) {
  ++idleRuns_;
  if (main_) main_->OnIdleUpdateCmdUI();
  return false;
}

bool QnWinApp::eventFilter(QObject* o, QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
    case QEvent::Show:
    case QEvent::Hide:
      ScheduleIdle();
      break;
    default:
      break;
  }
  // The event is only observed: the base filter returns false, so it goes on to its receiver.
  return QObject::eventFilter(o, e);
}
