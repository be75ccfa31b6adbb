// Fixtures of the report tests: the application, a report manager over a fresh temporary folder, and
// message boxes recorded instead of shown.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <sys/stat.h>

#include "RPmanager.h"
#include "RPreportGen.h"
#include "SLtestUtil.h"

namespace rptest {

namespace fs = std::filesystem;

// Records every message box.
struct Boxes {
  static std::vector<QString>& texts() {
    static std::vector<QString> t;
    return t;
  }
  Boxes() {
    texts().clear();
    QnSetMessageBoxHook([](const QString& text, const QString&, uint32_t) {
      texts().push_back(text);
      return IDOK;
    });
  }
  ~Boxes() { QnSetMessageBoxHook(nullptr); }
};

// The message of a code as the user sees it, with its arguments.
template <class... A>
QString message(int code, const A&... args) {
  return QnFormatV(QnResString(RPerrorResourceId(code)), std::vector<QnFmtArg>{qnArg(args)...});
}

// A manager that lives for one test, its temporary folder a fresh one.
class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sltest::app();
    // Documents open through the desktop's opener; the tests' opener opens nothing.
    setenv("QNZV_OPEN_COMMAND", "/bin/true", 1);
    window_ = new QWidget();
    manager_ = RPmanager::GetInstance();
    ASSERT_NE(manager_, nullptr);
    ASSERT_EQ(manager_->Init(nullptr, window_), 1);
    manager_->GetConfig()->SetTmpFolder(tmp_.path().string());
  }
  void TearDown() override {
    RPmanager::SetCurrentStudyProvider(nullptr);
    manager_->DeleteAllGenerators();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    manager_->Release();
    delete window_;
  }
  // Runs the event loop until no generator is left (or the time is up).
  bool waitForGenerators(int ms = 20000) {
    for (int waited = 0; waited < ms; waited += 10) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      if (manager_->Generators().empty()) return true;
      usleep(10000);
    }
    return false;
  }
  std::vector<fs::path> tempFiles(const std::string& prefix = "~qnreport") const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(tmp_.path()))
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }

  Boxes boxes_;
  qnzvtest::TempDir tmp_;
  QWidget* window_ = nullptr;
  RPmanager* manager_ = nullptr;
};

inline unsigned modeOf(const fs::path& p) {
  struct stat st{};
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace rptest
