// The viewer program.
#include "CQnZVApp.h"
#include "ZVstartup.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  qt.setApplicationName(QStringLiteral("QnZV"));
  ZVstartupRegistration();
  int rc = 0;
  bool restart = false;
  {
    // The enclosing block destroys app before the restart below; a process started while app still
    // lived could hand its arguments over and exit.
    CQnZVApp app;
    QString error;
    const CQnZVApp::Result r = app.InitInstance(qt.arguments().mid(1), &error);
    if (r == CQnZVApp::Failed) {
      std::fprintf(stderr, "qnzv: %s\n", error.toUtf8().constData());
      return 1;
    }
    // Neither failed nor started, as when a second process has handed over its URI: exit 0 without
    // an event loop.
    if (r != CQnZVApp::Started) return 0;
    app.InstallTerminationHandler();
    rc = qt.exec();
    restart = app.restartRequested();
    app.ExitInstance();
  }
  if (restart) ZVrestartProgram(argv[0], argc, argv);
  return rc;
}
