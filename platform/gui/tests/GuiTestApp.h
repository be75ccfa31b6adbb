// One QApplication for every test of the module (offscreen platform).
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <filesystem>
#include <functional>

#include "QnzvQtTest.h"
#include "QnzvTest.h"

inline QApplication* guiApp() {
  static QApplication* app = qnzvtest::qtApp("platform_gui_tests");
  return app;
}

using qnzvtest::pumpUntil;
using qnzvtest::screenshotPath;
