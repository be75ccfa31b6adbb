// Shared helpers of the Qt tests: the process's application, the event loop, screenshots and the
// resource libraries. Header only; the tests that include it link Qt and platform_gui themselves.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>

#include "QnResources.h"
#include "QnzvTest.h"

namespace qnzvtest {

// The process's one QApplication, made under `name` on first use (offscreen unless a platform is set).
// An application another helper of the process made first is answered as it is.
inline QApplication* qtApp(const char* name) {
  if (auto* a = qobject_cast<QApplication*>(QCoreApplication::instance())) return a;
  static int argc = 1;
  static std::string argv0;
  static char* argv[] = {nullptr, nullptr};
  argv0 = name;
  argv[0] = argv0.data();
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return new QApplication(argc, argv);
}

// Runs the event loop until `done` answers true or the time is up; answers `done()`. With
// `deferredDeletes`, objects left to deleteLater go on each round too.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000, bool deferredDeletes = false) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (deferredDeletes) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// Screenshots for a person to look at, kept in the build tree.
inline std::filesystem::path screenshotPath(const std::string& name) {
  auto dir = buildDir() / "screenshots";
  std::filesystem::create_directories(dir);
  return dir / name;
}

// Adds the resource library res/<name>/<name>.res.xml of the source tree; false, with `error`, when
// it does not load.
inline bool addSourceResources(const std::string& name, QString* error) {
  const auto dir = sourceDir() / "res" / name;
  return QnResources::instance().addLibrary(QString::fromStdString((dir / (name + ".res.xml")).string()),
                                            QString::fromStdString(dir.string()), error);
}

// Loads every resource library of the install tree's bin folder; false, with `error`, when one fails.
inline bool loadInstalledResources(QString* error) {
  return QnResources::instance().loadAll(QString::fromStdString((installTree() / "bin").string()), error);
}

}  // namespace qnzvtest
