// Helpers of the annotation tests: the application, a view that forwards its mouse to a manager and
// records the change messages, synthetic mouse events, keys and the host's frame query.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "GRmanager.h"
#include "QnWnd.h"
#include "QnzvTest.h"

// Runs the annotation library inside a Qt test process and lets a test drive and watch it.
// Synthetic input goes from grMouse or grKeyPress through QApplication::sendEvent into a
// GRtestView, whose handlers translate it into calls on its manager. Change messages come back to
// the view, which stores them and can also write them to a GRlog shared with GRrecorder, so their
// relative order can be checked. GRhost answers the library's frame queries while it exists. A
// test calls grApp before it makes a widget and sets the view's manager before it sends input,
// because without a manager the handlers do nothing.
inline QApplication* grApp() {
  static int argc = 1;
  static char name[] = "graphics_tests";
  static char* argv[] = {name, nullptr};
  // The initializer runs once per process and the application is not deleted, so all tests of one
  // run share it.
  static QApplication* app = [] {
    // Qt reads this variable while constructing the application, so it has to be set first; a
    // platform chosen from outside is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform cannot grab the mouse; the capture itself is tracked by the platform layer.
    static QtMessageHandler previous = qInstallMessageHandler(nullptr);
    // The handler captures nothing, since Qt takes a plain function pointer. It reaches the former
    // handler through the static, which the call above obtained by installing a null handler
    // first.
    qInstallMessageHandler([](QtMsgType t, const QMessageLogContext& ctx, const QString& msg) {
      if (msg.contains("does not support grabbing")) return;
      if (previous) previous(t, ctx, msg);
    });
    auto* a = new QApplication(argc, argv);
    GRinitialize();
    return a;
  }();
  return app;
}

// Where the tests leave their pictures for a person to look at.
inline QString grScreenshot(const std::string& name) {
  const auto dir = qnzvtest::buildDir() / "screenshots";
  std::filesystem::create_directories(dir);
  return QString::fromStdString((dir / name).string());
}

inline void pumpEvents() {
  // Several rounds let events posted by one round be handled in the next; each round is limited to
  // 10 ms.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Objects given to deleteLater are not destroyed by processEvents when no event loop is running,
  // so their deletion is forced here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Real files that CI always has: missing there is a failure, elsewhere a skip.
#define GR_REQUIRE_FILE(path)                                                       \
  do {                                                                              \
    if ((path).empty() || !std::filesystem::exists(path)) {                         \
      if (std::getenv("CI")) FAIL() << "test file missing: " #path;                 \
      GTEST_SKIP() << "test file not present: " #path;                              \
    }                                                                               \
  } while (0)

// The event log shared by a view and listeners, to check the order of what happened.
using GRlog = std::vector<std::string>;

class GRtestView : public QWidget, public QnWnd {
 public:
  explicit GRtestView(GRlog* log = nullptr) : QnWnd(this), log_(log) {
    resize(640, 480);
    setMouseTracking(true);
    onMessage(GRgraphicsChangedMessage(), [this](WPARAM w, LPARAM l) {
      // The pointer is kept as it arrived, without ownership.
      messages.emplace_back(static_cast<int>(w), reinterpret_cast<CGRcore*>(l));
      // Code 2 is logged as "msg2", while GRrecorder writes "n2", so one log shows which side was
      // told first.
      if (log_) log_->push_back("msg" + std::to_string(w));
      return LRESULT(0);
    });
  }
  CGRmanager* manager = nullptr;
  std::vector<std::pair<int, CGRcore*>> messages;
  int countMessages(int w) const {
    int n = 0;
    for (auto& m : messages) n += m.first == w;
    return n;
  }

 protected:
  // buttons() is the state after the event: a left release carries no GR_MK_LBUTTON, but a move
  // during a drag does.
  static unsigned flagsOf(QMouseEvent* e) {
    unsigned f = 0;
    if (e->buttons() & Qt::LeftButton) f |= GR_MK_LBUTTON;
    if (e->buttons() & Qt::RightButton) f |= GR_MK_RBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) f |= GR_MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) f |= GR_MK_CONTROL;
    return f;
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (!manager) return;
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) manager->OnLButtonDown(this, flagsOf(e), p.x(), p.y());
    if (e->button() == Qt::RightButton) manager->OnRButtonDown(this, flagsOf(e), p.x(), p.y());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!manager) return;
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) manager->OnLButtonUp(this, flagsOf(e), p.x(), p.y());
    if (e->button() == Qt::RightButton) manager->OnRButtonUp(this, flagsOf(e), p.x(), p.y());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!manager) return;
    const QPoint p = e->position().toPoint();
    manager->OnMouseMove(this, flagsOf(e), p.x(), p.y());
  }
  // The base class would call mousePressEvent from here. This override does not, so the manager
  // gets a double click without a preceding OnLButtonDown for it.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (!manager) return;
    const QPoint p = e->position().toPoint();
    manager->OnLButtonDblClk(this, flagsOf(e), p.x(), p.y());
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (manager && e->key() == Qt::Key_Escape) manager->Escape(this);
    if (manager && e->key() == Qt::Key_Delete) manager->Delete(this);
  }
  void paintEvent(QPaintEvent*) override {
    if (!manager) return;
    QPainter p(this);
    QnDC dc(&p);
    manager->Draw(&dc, {0, 0, width(), height()});
  }

 private:
  GRlog* log_;
};

// Synthetic mouse input delivered as the window system would.
inline void grMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
                    Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // sendEvent delivers at once, so the event can live on the stack and its effects can be checked
  // as soon as the call returns.
  QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, mods);
  QApplication::sendEvent(w, &e);
}
inline void grPress(QWidget* w, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  grMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
}
// No button causes a move, so only the held-button state tells a drag from a hover.
inline void grDrag(QWidget* w, QPoint p) { grMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
inline void grHover(QWidget* w, QPoint p) { grMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
inline void grRelease(QWidget* w, QPoint p) {
  grMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}
// Sends the double click alone; a test that needs the button up again follows it with grRelease.
inline void grDoubleClick(QWidget* w, QPoint p) {
  grMouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
}
inline void grClick(QWidget* w, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  grPress(w, p, mods);
  grMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
}
inline void grKeyPress(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent down(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, mods);
  QApplication::sendEvent(w, &up);
}

inline GRframeIndex grKey(int32_t serial, int32_t w, int32_t h) {
  GRframeIndex k;
  k.serial = serial;
  k.width = w;
  k.height = h;
  return k;
}

// The host's query: orientations per serial number, and the size already in the key.
struct GRhost {
  // A serial number without an entry is answered with 0.
  std::map<int32_t, int32_t> orientation;
  GRhost() {
    // The callback holds this object's address, so the host has to stay in place until its
    // destructor replaces the callback with an empty one.
    GRsetApplicationQuery([this](const GRframeIndex& key, int code, void* out) {
      switch (code) {
        case GR_QUERY_FRAME: *static_cast<void**>(out) = nullptr; return true;
        case GR_QUERY_SERIAL: *static_cast<int32_t*>(out) = key.serial; return true;
        case GR_QUERY_ORIENTATION: {
          auto it = orientation.find(key.serial);
          *static_cast<int32_t*>(out) = it == orientation.end() ? 0 : it->second;
          return true;
        }
        case GR_QUERY_IMAGE_SIZE:
          static_cast<int32_t*>(out)[0] = key.width;
          static_cast<int32_t*>(out)[1] = key.height;
          return true;
        default: return false;
      }
    });
  }
  ~GRhost() { GRsetApplicationQuery({}); }
};

// A listener that logs what it is told.
struct GRrecorder : CGRcoreListener {
  GRlog* log = nullptr;
  std::vector<int> codes;
  int type = 0, shape = 0;
  // Points to a flag outside the recorder, so the test can still read it once the recorder is
  // gone.
  bool* destroyed = nullptr;
  CGRcore* attached = nullptr;
  void OnChange(CGRcore*, int code) override {
    codes.push_back(code);
    if (log) log->push_back("n" + std::to_string(code));
  }
  void OnCreate(CGRcore* c) override { attached = c; }
  void OnDestroy(CGRcore*) override {
    if (destroyed) *destroyed = true;
  }
  int GetType() const override { return type; }
  int GetShapeType() const override { return shape; }
  // Frees nothing, so a recorder can live on the stack of a test.
  void Delete() override {}
};
