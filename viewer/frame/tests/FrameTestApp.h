// One QApplication for the tests, the resource libraries of the build, and a private settings store.
#pragma once

#include "QnCmdTarget.h"
#include "QnResources.h"
#include "QnUIconfig.h"
#include "QnzvTest.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <functional>

namespace frametest {

inline QApplication* app() {
  static int argc = 1;
  static char name[] = "viewer_frame_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* a = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* q = new QApplication(argc, argv);
    QString err;
    QnResources::instance().loadAll(QString::fromStdString((qnzvtest::installTree() / "bin").string()), &err);
    return q;
  }();
  return a;
}

// What a command's update handler says of it: its check state (-1 when it sets none) and whether it
// is enabled.
class CmdState : public QnCmdUI {
 public:
  using QnCmdUI::QnCmdUI;
  void SetCheck(int state) override { check = state; }
  void Enable(bool on) override { enabled = on; }
  int check = -1;
  bool enabled = true;
  bool handled = false;  // some update handler answered
};

inline CmdState cmdState(QnCmdTarget* t, uint32_t id) {
  CmdState ui(id);
  ui.handled = t->OnCmdMsg(id, QnCmdCode::Update, &ui);
  return ui;
}

inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// A fresh per-user hive and the install tree's data files for one test.
class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    setenv("TAVELIN_ZV_ROOT_FOLDER", qnzvtest::installTree().c_str(), 1);
    QnUIconfig::Factory::Instance().SetWriteSuppressed(false);
    reg_ = QnUIconfig::RegistryRef(QnUIconfig::Factory::Instance().GetRegistry());
  }
  void TearDown() override { reg_.reset(); }
  QnUIconfig::Registry* reg() { return reg_.get(); }
  qnzvtest::TempDir dir_;
  QnUIconfig::RegistryRef reg_;
};

}  // namespace frametest
