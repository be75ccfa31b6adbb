// A small application for the tests of the application layer: two document templates (series and
// report), a main frame with a menu, accelerators, a status bar and a toolbar.
#pragma once

#include "GuiTestApp.h"

#include "QnApp.h"
#include "QnBars.h"
#include "QnDocView.h"
#include "QnFrame.h"
#include "QnResources.h"
#include "QnUser.h"

#include <gtest/gtest.h>

#include <QMenuBar>

#include <string>
#include <vector>

namespace apptest {

// ID_MARK is handled by both SeriesView and TestFrame, so the log shows which of them took it.
// ID_VIEWBTN belongs to the view alone, ID_FRAMECMD to the frame alone, and ID_NOHANDLER and
// ID_NOBODY are in neither map.
constexpr uint32_t ID_MARK = 38050, ID_FRAMECMD = 38051, ID_NOHANDLER = 38052, ID_VIEWBTN = 38060,
                   ID_NOBODY = 38061, ID_MEMPANE = 38182;

// Handlers append here and tests compare the whole list, so order and repetition count as well.
// SetUp empties it.
inline std::vector<std::string>& log() {
  static std::vector<std::string> l;
  return l;
}

class SeriesDoc : public QnDocument {};
class ReportDoc : public QnDocument {};

class SeriesView : public QnView {
 public:
  SeriesView() {
    static const QnCmdMap<SeriesView> kCmds = {QnCmd<SeriesView>(ID_MARK, &SeriesView::OnMark),
                                               QnCmdUpdate<SeriesView>(ID_MARK, &SeriesView::OnUpdateMark),
                                               QnCmd<SeriesView>(ID_VIEWBTN, &SeriesView::OnViewButton)};
    useCommandMap(this, kCmds);
    setMinimumSize(60, 40);
  }
  void OnMark() {
    marked = !marked;
    log().push_back("view mark");
  }
  void OnUpdateMark(QnCmdUI* ui) {
    ui->Enable(true);
    ui->SetCheck(marked ? 1 : 0);
  }
  void OnViewButton() { log().push_back("view button"); }
  // The background depends on the mark, which makes the toggle visible in a picture. A view
  // without a document draws an empty title.
  void OnDraw(QnDC* dc) override {
    dc->fillSolidRect(GetClientRect(), marked ? QColor(40, 90, 160) : QColor(20, 20, 20));
    dc->setTextColor(Qt::white);
    dc->setBkMode(TRANSPARENT);
    dc->textOut(4, 4, GetDocument() ? GetDocument()->GetTitle() : QString());
  }
  bool marked = false;
};

class ReportView : public QnView {
 public:
  void OnDraw(QnDC* dc) override { dc->fillSolidRect(GetClientRect(), QColor(230, 230, 210)); }
};

class TestFrame : public QnMDIFrame {
 public:
  TestFrame() {
    static const QnCmdMap<TestFrame> kCmds = {QnCmd<TestFrame>(ID_MARK, &TestFrame::OnFrameMark),
                                              QnCmd<TestFrame>(ID_FRAMECMD, &TestFrame::OnFrameCmd),
                                              QnCmdUpdate<TestFrame>(ID_MEMPANE, &TestFrame::OnUpdateMem)};
    useCommandMap(this, kCmds);
  }
  void OnFrameMark() { log().push_back("frame mark"); }
  void OnFrameCmd() { log().push_back("frame cmd"); }
  void OnUpdateMem(QnCmdUI* ui) {
    ui->Enable(true);
    // With the initial memK the pane reads "MEM 1234K"; a test can change the member and look for
    // the new text after an update.
    ui->SetText(QStringLiteral("MEM %1K").arg(memK));
  }
  int memK = 1234;
};

// The resources of both test libraries, loaded for each test.
inline void loadTestResources() {
  // The QApplication has to exist first, because Qt cannot create pixmaps without one.
  guiApp();
  auto& res = QnResources::instance();
  res.clear();
  const auto dir = qnzvtest::sourceDir() / "platform/gui/tests/data";
  QString error;
  ASSERT_TRUE(res.addLibrary(QString::fromStdString((dir / "TestUI.res.xml").string()),
                             QString::fromStdString(dir.string()), &error))
      << error.toStdString();
  ASSERT_TRUE(res.addLibrary(QString::fromStdString((dir / "TestApp.res.xml").string()),
                             QString::fromStdString(dir.string()), &error))
      << error.toStdString();
}

// Gives each test a new application object and frame, while the QApplication below them is shared
// by the whole run. Resources are loaded before anything that is looked up by number, and both
// document templates are registered before the frame is loaded.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loadTestResources();
    log().clear();
    app = std::make_unique<QnWinApp>(QStringLiteral("QnTest"));
    app->AddDocTemplate(QnDocTemplate::make<SeriesDoc, QnMDIChildFrame, SeriesView>(131));
    app->AddDocTemplate(QnDocTemplate::make<ReportDoc, QnMDIChildFrame, ReportView>(132));
    frame = new TestFrame;
    ASSERT_TRUE(frame->LoadFrame(500, QStringLiteral("Test frame"), 2));
    frame->CreateStatusBar({ID_SEPARATOR, ID_SEPARATOR, ID_MEMPANE, ID_INDICATOR_CAPS, ID_INDICATOR_NUM});
    frame->GetStatusBar()->SetPaneInfo(1, ID_SEPARATOR, SBPS_NORMAL, 16);
    frame->resize(900, 600);
    frame->show();
  }
  void TearDown() override {
    // The frame goes before the application object it was created under. Pending deletions run
    // next, while the resources are still loaded, and the hook is reset so that it cannot answer a
    // box in the next test.
    delete frame;
    frame = nullptr;
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QnResources::instance().clear();
    QnSetMessageBoxHook(nullptr);
  }
  // Lets deferred deletions and queued calls run.
  static void settle() {
    // One round may queue further work, so three are run. Deferred deletions are sent explicitly
    // because processEvents() does not carry out those requested outside a running event loop.
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  QMenu* topMenu(const QString& title) const {
    // The title must equal the action's text exactly, including any "&" that marks a mnemonic.
    // Null means that there is no such menu.
    for (QAction* a : frame->menuBar()->actions())
      if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
  }
  // Looks only at the direct entries, not into submenus. An action without data reads as id 0, so
  // 0 would find the first such entry.
  static QAction* actionFor(QMenu* m, uint32_t id) {
    for (QAction* a : m->actions())
      if (a->data().value<quint32>() == id) return a;
    return nullptr;
  }
  std::unique_ptr<QnWinApp> app;
  TestFrame* frame = nullptr;
};

}  // namespace apptest
