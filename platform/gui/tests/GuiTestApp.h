// One QApplication for every test of the module (offscreen platform).
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <filesystem>
#include <functional>

#include "QnzvTest.h"

inline QApplication* guiApp() {
  static int argc = 1;
  static char name[] = "platform_gui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return app;
}

// Runs the event loop until `done` answers true or the time is up; answers `done()`.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Screenshots for a person to look at, kept in the build tree.
inline std::filesystem::path screenshotPath(const std::string& name) {
  auto dir = qnzvtest::buildDir() / "screenshots";
  std::filesystem::create_directories(dir);
  return dir / name;
}
