// Helpers of the measurement tests: the application with the viewer's resources, a private settings
// store, real frames in rendering contexts, and an annotation manager on an offscreen view whose
// frames are those contexts.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GRmanager.h"
#include "GRshapes.h"
#include "IFcodecCallbacks.h"
#include "QnOriginalImage.h"
#include "QnResources.h"
#include "QnUIconfig.h"
#include "QnWnd.h"
#include "QnzvQtTest.h"
#include "QnzvTest.h"
#include "ZVimageItem.h"
#include "ZVirc.h"

namespace mtest {

inline QApplication* app() {
  static QApplication* a = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType t, const QMessageLogContext& ctx, const QString& msg) {
      if (msg.contains("does not support grabbing")) return;
      if (previous) previous(t, ctx, msg);
    });
    IFstartCodecs();
    QApplication* q = qnzvtest::qtApp("viewer_measure_tests");
    GRinitialize();
    // A private settings store for the whole process.
    static qnzvtest::TempDir home;
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    QnUIconfig::Factory::Instance().SetWriteSuppressed(false);
    QString err;
    qnzvtest::addSourceResources("ZVres", &err);
    return q;
  }();
  return a;
}

inline void pump() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline std::string pydicom(const std::string& name) { return qnzvtest::requirePydicomFile(name); }

inline std::string sh(const std::string& cmd, int* status = nullptr) {
  return qnzvtest::runCommand(cmd + " 2>&1", status);
}

inline std::string python(const std::string& script, int* status = nullptr) {
  return qnzvtest::runPython(script, status);
}

// The numbers Python printed, whitespace separated.
inline std::vector<double> numbers(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text);
  for (std::string w; in >> w;) v.push_back(std::strtod(w.c_str(), nullptr));
  return v;
}

// An image file opened as the viewer opens it, every frame read, each frame in its own context.
struct Series {
  ZVimageItem* item = nullptr;
  std::vector<ZVimageItem*> more;  // the further files of a several-file image
  CQnOriginalImage* image = nullptr;
  std::vector<CIrc*> ircs;
  explicit Series(const std::string& file) : Series(std::vector<std::string>{file}) {}
  // Several files as the frames of one image, in order.
  explicit Series(const std::vector<std::string>& files) {
    std::vector<ZVimageItem*> items;
    for (const std::string& file : files) {
      ZVimageItem* i = ZVimageItem::Open(file);
      if (!i) break;
      items.push_back(i);
    }
    if (items.size() != files.size() || items.empty()) {
      for (ZVimageItem* i : items) i->Release();
      return;
    }
    item = items.front();
    more.assign(items.begin() + 1, items.end());
    image = new CQnOriginalImage(items);
    for (int i = 0; i < image->GetFrameCount(); ++i) {
      auto* f = static_cast<CQnOriginalFrame*>(image->GetFrame(i));
      EXPECT_EQ(f->LoadNow(), 0);
      CIrc* c = CIrc::NewIrc(f);
      c->frameNumber = static_cast<uint16_t>(i + 1);
      c->CreateSeriesBlock();
      c->CreateGeometryBlock();
      c->CreateDisplayBlock();
      c->InitWLBlock(nullptr);
      ircs.push_back(c);
    }
  }
  ~Series() {
    for (CIrc* c : ircs) c->Release();
    if (image) image->Release();
    for (ZVimageItem* i : more) i->Release();
    if (item) item->Release();
  }
  bool ok() const { return image && !ircs.empty(); }
  CZVframe* frame(int i = 0) const { return image->GetFrame(i); }
};

// A view that forwards its mouse and keys to the manager and paints it.
class View : public QWidget, public QnWnd {
 public:
  View() : QnWnd(this) {
    resize(512, 512);
    setMouseTracking(true);
  }
  CGRmanager* manager = nullptr;
  std::function<void(QPainter&)> background;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (manager) manager->OnLButtonDown(this, GR_MK_LBUTTON, e->position().toPoint().x(), e->position().toPoint().y());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (manager) manager->OnLButtonUp(this, 0, e->position().toPoint().x(), e->position().toPoint().y());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (manager)
      manager->OnMouseMove(this, (e->buttons() & Qt::LeftButton) ? GR_MK_LBUTTON : 0, e->position().toPoint().x(),
                           e->position().toPoint().y());
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (manager && e->key() == Qt::Key_Delete) manager->Delete(this);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (background) background(p);
    if (!manager) return;
    QnDC dc(&p);
    manager->Draw(&dc, {0, 0, width(), height()});
  }
};

inline void mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
// A press at a, moves to b, release at b (screen points of the view).
inline void drag(QWidget* w, QPoint a, QPoint b) {
  mouse(w, QEvent::MouseButtonPress, a, Qt::LeftButton);
  mouse(w, QEvent::MouseMove, (a + b) / 2, Qt::LeftButton);
  mouse(w, QEvent::MouseMove, b, Qt::LeftButton);
  mouse(w, QEvent::MouseButtonRelease, b, Qt::NoButton);
}

// The manager of one view whose frames are the series' contexts, each shown 1:1 at the view's
// origin (only the first is the active tile). The host's frame query answers from the keys.
struct Scene {
  QApplication* a = app();
  View view;
  std::unique_ptr<CGRmanager> m = std::make_unique<CGRmanager>();
  std::vector<GRframeIndex> keys;
  explicit Scene(const Series& s, int tiles = 1) {
    GRsetApplicationQuery([](const GRframeIndex& key, int code, void* out) {
      switch (code) {
        case GR_QUERY_FRAME: *static_cast<void**>(out) = key.frame; return true;
        case GR_QUERY_SERIAL: *static_cast<int32_t*>(out) = key.serial; return true;
        case GR_QUERY_ORIENTATION: *static_cast<int32_t*>(out) = 0; return true;
        case GR_QUERY_IMAGE_SIZE:
          static_cast<int32_t*>(out)[0] = key.width;
          static_cast<int32_t*>(out)[1] = key.height;
          return true;
        default: return false;
      }
    });
    view.manager = m.get();
    view.show();
    CZVframe* f0 = s.frame(0);
    m->Attach(&view, f0->GetColumns(), f0->GetRows());
    GRframeIndexList list;
    GRframeRectMap map;
    const int n = std::min<int>(tiles, static_cast<int>(s.ircs.size()));
    for (int i = 0; i < n; ++i) {
      GRframeIndex k;
      k.context = s.ircs[static_cast<size_t>(i)];
      k.frame = s.frame(i);
      k.serial = 100 + i;
      k.width = s.frame(i)->GetColumns();
      k.height = s.frame(i)->GetRows();
      keys.push_back(k);
      list.push_back(k);
      const QnRect r(i == 0 ? 0 : 1000 + i * 600, 0, (i == 0 ? 0 : 1000 + i * 600) + k.width, k.height);
      map.push_back({k, {r, QnRect(0, 0, k.width, k.height)}});
    }
    m->SetFrameKeys(list);
    m->SyncFrames(map);
    m->ActivateFrameAt(&view, 1, 1);
  }
  ~Scene() {
    m.reset();
    GRsetApplicationQuery({});
  }
  // An annotation of a type with its points, on the first frame.
  CGRcore* make(int type, const std::vector<GRpt>& pts, int frame = 0) {
    CGRcore* c = m->CreateObject(type, {keys[static_cast<size_t>(frame)]}, false, false, pts[0].x, pts[0].y);
    if (!c) return nullptr;
    if (auto* poly = dynamic_cast<CGRcorePoly*>(c)) {
      // A polyline starts with its fixed and its moving point.
      if (pts.size() > 1) poly->SetPoint(1, pts[1]);
      for (size_t i = 2; i < pts.size(); ++i) poly->AddPoint(pts[i]);
      poly->EnableNotify();
    } else if (type == GR_LINE || type == GR_RECT || type == GR_ELLIPSE || type == GR_ARROW) {
      if (pts.size() > 1) c->AddPoint(pts[1]);
    } else {
      for (size_t i = 1; i < pts.size(); ++i) c->SetPoint(static_cast<int>(i), pts[i]);
    }
    c->RefreshOtherUis(nullptr);  // the shapes drawn from their final points
    return c;
  }
  // Binds a measurement to an annotation as the manager does after a drawing.
  template <class M>
  M* attach(M* mes, CGRcore* c) {
    mes->OnCreate(c);
    c->SetListener(mes);
    c->Notify(GR_NOTIFY_GEOMETRY);
    return mes;
  }
  bool alive(const CGRcore* c) const {
    for (CGRcore* o : m->Objects())
      if (o == c) return true;
    return false;
  }
};

}  // namespace mtest
