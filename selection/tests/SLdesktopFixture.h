// Fixtures of the study desktop tests: a DICOMDIR connection that counts what the desktop asks, the
// viewer's items replaced by recording fakes made through the item factory, a selection window host
// with a settable Image Level, and generated file sets.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DCdataset.h"
#include "OB.h"
#include "QnDataTransfer.h"
#include "QnUIscrolledTreeListCtrl.h"
#include "QnzvTest.h"
#include "SLconnectionDCD.h"
#include "SLconnectionList.h"
#include "SLdesktop.h"
#include "SLdesktopPopup.h"
#include "SLitem.h"
#include "SLquery.h"
#include "SLtestUtil.h"

namespace sltest {

// A DICOMDIR connection that counts its listings and loads.
class CountingDCD : public SLconnectionDCD {
 public:
  static CountingDCD*& current() {
    static CountingDCD* c = nullptr;
    return c;
  }
  static uint16_t allocId() {
    uint16_t id = 0;
    DBallocConnectionId(2, &id);
    return id;
  }
  explicit CountingDCD(const fs::path& folder)
      : SLconnectionDCD(SLconnection::TypeDicomDir, static_cast<int16_t>(allocId()), SLconnParam::Temporary,
                        folder.c_str()) {
    current() = this;
    SLitem::SetConnectionLookup([](int32_t id) -> SLconnection* {
      CountingDCD* c = current();
      return c && static_cast<int16_t>(c->GetId()) == static_cast<int16_t>(id) ? c : nullptr;
    });
  }
  ~CountingDCD() override {
    SLitem::SetConnectionLookup(nullptr);
    current() = nullptr;
  }
  std::map<std::string, int> calls;
  int headers = 0;

  // The patients of the file set, the first of their chain, with one reference each (DBfreeList).
  _patientOB* patients() {
    OBheader* chain = nullptr;
    int n = 0;
    QueryPatients(nullptr, &chain, &n, nullptr);
    return SLrecordAs<_patientOB>(chain);
  }

 protected:
  int DoListStudies(_patientOB* p, OBheader** chain, int* count, QWidget* w) override {
    ++calls["studies"];
    return SLconnectionDCD::DoListStudies(p, chain, count, w);
  }
  int DoListSeries(_studyOB* p, OBheader** chain, int* count, QWidget* w) override {
    ++calls["series"];
    return SLconnectionDCD::DoListSeries(p, chain, count, w);
  }
  int DoListImages(_seriesOB* p, OBheader** chain, int* count, QWidget* w) override {
    ++calls["images"];
    return SLconnectionDCD::DoListImages(p, chain, count, w);
  }
  int ReadHeader(OBheader* record, DCcontext** header, QWidget* parent) override {
    ++headers;
    return SLconnectionDCD::ReadHeader(record, header, parent);
  }
};

// The viewer's items, recording what the desktop asks of them.
struct Calls {
  int open = 0, close = 0, update = 0, content = 0;
};
class FakeSeries : public SLitem {
 public:
  static std::map<const SLitem*, Calls>& log() {
    static std::map<const SLitem*, Calls> m;
    return m;
  }
  ~FakeSeries() override { log().erase(this); }
  bool Open() override { return ++log()[this].open, true; }
  bool Close() override { return ++log()[this].close, true; }
  void UpdateDocument() override { ++log()[this].update; }
};
class FakeImage : public SLitem {
 public:
  static int& contents() {
    static int n = 0;
    return n;
  }
  bool OpenContent(bool* done) override {
    ++contents();
    if (done) *done = true;
    return true;
  }
};
class FakeFactory : public SLitemFactory {
 public:
  SLitem* NewItem() override {
    auto* h = static_cast<const OBheader*>(pendingObject_);
    if (h && h->type == OB_TYPE_SERIES) return new FakeSeries;
    if (h && OBisImageType(h->type)) return new FakeImage;
    return new SLitem;
  }
};

class TestHost : public SLdesktopHost {
 public:
  int level = 1;
  int ImageLevel() const override { return level; }
};

// A desktop that counts the loads it is told of and keeps drags from running.
class TestDesktop : public CSLdesktop {
 public:
  int loaded = 0;
  int drags = 0;
  std::shared_ptr<QnDataSource> lastDrag;
  void OnItemLoaded(SLqueryComplete* r) override {
    ++loaded;
    CSLdesktop::OnItemLoaded(r);
  }
  uint32_t RunDrag(const std::shared_ptr<QnDataSource>& source) override {
    ++drags;
    lastDrag = source;
    return DROPEFFECT_NONE;
  }
};

// A file set of patients x studies x series x images of small generated images.
inline bool makeSet(const fs::path& root, int patients, int studies, int series, int images,
                    const std::string& modality = "CT") {
  std::vector<fs::path> files;
  fs::create_directories(root / "src");
  for (int p = 0; p < patients; ++p)
    for (int s = 0; s < studies; ++s)
      for (int e = 0; e < series; ++e)
        for (int i = 0; i < images; ++i) {
          ImageSpec desc;
          desc.patientId = "P" + std::to_string(p);
          desc.patientName = "DOE^P" + std::to_string(p);
          desc.studyUid = "1.2.826.0.1.9." + std::to_string(p) + "." + std::to_string(s + 1);
          desc.seriesUid = desc.studyUid + "." + std::to_string(e + 1);
          desc.sopUid = desc.seriesUid + "." + std::to_string(i + 1);
          desc.studyDate = "2024011" + std::to_string(s + 1);
          desc.instance = i + 1;
          desc.seriesNumber = e + 1;
          desc.modality = modality;
          fs::path f = root / "src" / (desc.sopUid + ".dcm");
          if (!makeImage(f, desc)) return false;
          files.push_back(f);
        }
  return buildSet(root / "set", files);
}

// The desktop on a host window, shown offscreen.
struct DesktopWindow {
  TestHost host;
  std::unique_ptr<QWidget> window;
  TestDesktop* desktop = nullptr;
  FakeFactory factory;
  explicit DesktopWindow(QSize size = QSize(700, 500)) {
    app();
    window = std::make_unique<QWidget>();
    window->resize(size);
    desktop = new TestDesktop;
    desktop->setParent(window.get());
    desktop->setGeometry(QRect(QPoint(0, 0), size));
    desktop->InitTree(&host);
    desktop->SetItemFactory(&factory);
    desktop->Layout(QRect(QPoint(0, 0), size));
  }
  void show() {
    window->show();
    QTest::qWaitForWindowExposed(window.get());
    QApplication::processEvents();
  }
  CQnUIscrolledTree& tree() { return desktop->Tree(); }
  SLitem* root() { return static_cast<SLitem*>(tree().GetFirstItem()); }
  int row(const SLitem* item) { return tree().RowOf(item); }
  QPoint rowPoint(const SLitem* item) {
    int pane = tree().PaneOf(item);
    QRect r = tree().GetPane(pane)->rowRect(row(item));
    return QPoint(r.left() + 110 + 16 * item->GetDepth(), r.center().y());
  }
};

// The items of a type below an item, in tree order.
inline std::vector<SLitem*> itemsOfType(SLitem* from, int32_t type) {
  std::vector<SLitem*> out;
  std::function<void(SLitem*)> walk = [&](SLitem* i) {
    for (; i; i = i->Next()) {
      auto* h = static_cast<const OBheader*>(i->GetObject());
      if (h && (h->type == type || (type == OB_TYPE_IMAGE && OBisImageType(h->type)))) out.push_back(i);
      walk(i->FirstChild());
    }
  };
  walk(from);
  return out;
}

}  // namespace sltest
