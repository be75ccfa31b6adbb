// Clipboard and drag and drop: images as packed DIBs, private formats as MIME types, object payloads
// that only this run can read, delayed rendering and drop targets on views.
#include "GuiTestApp.h"

#include "QnDataTransfer.h"
#include "QnDocView.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>

#include <cstring>

namespace {

QnImageBuffer testImage() {
  QnImageBuffer b;
  b.create(7, 5, 24);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      uint8_t* p = b.scanLine(y) + 3 * x;
      p[0] = uint8_t(x * 30);
      p[1] = uint8_t(y * 50);
      p[2] = uint8_t(200 - x * 10);
    }
  return b;
}

TEST(Clipboard, ImageRoundTripsAsAPackedDib) {
  guiApp();
  const QnImageBuffer img = testImage();
  const QByteArray dib = img.toPackedDib();
  ASSERT_TRUE(QnSetClipboardDib(dib));
  EXPECT_TRUE(QnIsClipboardFormatAvailable(CF_DIB));
  QnImageBuffer back;
  ASSERT_TRUE(QnGetClipboardDib(back));
  EXPECT_EQ(back.toPackedDib(), dib);
  // Other programs see an image.
  const QMimeData* md = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(md, nullptr);
  EXPECT_TRUE(md->hasFormat("image/png"));
  EXPECT_TRUE(md->data("image/bmp").startsWith("BM"));
  // A damaged DIB is refused and leaves the clipboard alone.
  EXPECT_FALSE(QnSetClipboardDib(dib.left(20)));
  ASSERT_TRUE(QnGetClipboardDib(back));
  EXPECT_EQ(back.toPackedDib(), dib);
}

TEST(Clipboard, ImageOfAnotherProgramIsReadAsADib) {
  guiApp();
  QImage img(4, 3, QImage::Format_RGB32);
  img.fill(qRgb(10, 20, 30));
  img.setPixel(3, 2, qRgb(250, 0, 5));
  auto* md = new QMimeData;
  md->setImageData(img);
  QGuiApplication::clipboard()->setMimeData(md);
  EXPECT_TRUE(QnIsClipboardFormatAvailable(CF_DIB));
  QnImageBuffer back;
  ASSERT_TRUE(QnGetClipboardDib(back));
  EXPECT_EQ(back.width(), 4);
  EXPECT_EQ(back.pixelRgb(0, 0), 0x0A141Eu);
  EXPECT_EQ(back.pixelRgb(3, 2), 0xFA0005u);
}

struct Thing {
  int value = 0;
};

TEST(LiveObjects, PayloadsNameOnlyLiveObjectsOfThisRun) {
  auto& t = QnLiveObjects::instance();
  Thing a{1}, b{2};
  const QByteArray pa = t.pack(&a, 514);
  const QByteArray pb = t.pack(&b, 514);
  EXPECT_EQ(pa.size(), QnLiveObjects::kPayloadSize);
  EXPECT_EQ(t.unpack(pa, 514), &a);
  EXPECT_EQ(t.unpack(pb, 514), &b);
  EXPECT_EQ(t.unpack(pa, 525), nullptr);  // another kind
  // Another process's token, a damaged or a short payload.
  QByteArray foreign = pa;
  foreign[5] = char(foreign[5] ^ 0x5A);
  EXPECT_EQ(t.unpack(foreign, 514), nullptr);
  EXPECT_EQ(t.unpack(pa.left(19), 514), nullptr);
  QByteArray badIndex = pa;
  badIndex[13] = char(0x7F);
  EXPECT_EQ(t.unpack(badIndex, 514), nullptr);
  // A removed object, and a slot reused by another object, refuse the old payload.
  t.remove(&a);
  EXPECT_EQ(t.unpack(pa, 514), nullptr);
  Thing c{3};
  const QByteArray pc = t.pack(&c, 514);
  EXPECT_EQ(t.unpack(pa, 514), nullptr);
  EXPECT_EQ(t.unpack(pc, 514), &c);
  t.remove(&b);
  t.remove(&c);
}

// A view that accepts the private formats and records the drop.
class DropView : public QnView {};
class ViewDropTarget : public QnDropTarget {
 public:
  uint32_t OnDragOver(QWidget*, QnDataObject& data, uint32_t, QnPoint) override {
    for (uint32_t f : {525u, 524u, 514u, 526u})
      if (data.IsDataAvailable(f)) return DROPEFFECT_COPY;
    return DROPEFFECT_NONE;
  }
  bool OnDrop(QWidget*, QnDataObject& data, uint32_t, QnPoint pt) override {
    for (uint32_t f : {525u, 524u, 514u, 526u}) {
      if (!data.IsDataAvailable(f)) continue;
      void* obj = data.GetObject(f, f);
      if (!obj) return false;
      format = f;
      object = obj;
      where = pt;
      return true;
    }
    return false;
  }
  uint32_t format = 0;
  void* object = nullptr;
  QnPoint where;
};

// Sends the drag events of a drop at `pos`; answers whether the drop was accepted.
bool dropOn(QWidget* w, QMimeData* md, QPoint pos, bool* entered = nullptr) {
  QDragEnterEvent enter(pos, Qt::CopyAction, md, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &enter);
  if (entered) *entered = enter.isAccepted();
  QDropEvent drop(QPointF(pos), Qt::CopyAction, md, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &drop);
  return drop.isAccepted();
}

TEST(DragDrop, DropOnAViewDeliversItsFormatAndPrefersTheSelectionWindow) {
  guiApp();
  DropView view;
  view.resize(100, 100);
  ViewDropTarget target;
  ASSERT_TRUE(target.Register(&view));
  EXPECT_TRUE(view.acceptDrops());
  Thing series{514}, selection{525};
  auto src = std::make_shared<QnDataSource>();
  src->CacheObject(514, &series, 514);
  src->CacheObject(525, &selection, 525);
  std::unique_ptr<QMimeData> md(src->createMimeData());
  EXPECT_TRUE(md->hasFormat("application/x-qnzv-525"));
  bool entered = false;
  EXPECT_TRUE(dropOn(&view, md.get(), QPoint(30, 40), &entered));
  EXPECT_TRUE(entered);
  EXPECT_EQ(target.format, 525u);  // 525 before 514
  EXPECT_EQ(target.object, &selection);
  EXPECT_EQ(target.where.x, 30);
  EXPECT_EQ(target.where.y, 40);
  QnLiveObjects::instance().remove(&series);
  QnLiveObjects::instance().remove(&selection);
}

TEST(DragDrop, PrivateFormatWithAWrongTokenIsRefused) {
  guiApp();
  DropView view;
  ViewDropTarget target;
  ASSERT_TRUE(target.Register(&view));
  Thing t{1};
  QByteArray payload = QnLiveObjects::instance().pack(&t, 514);
  payload[6] = char(payload[6] ^ 0x33);  // as a drag from another process or an earlier run would carry
  auto* md = new QMimeData;
  md->setData(QnFormatMimeType(514), payload);
  bool entered = true;
  EXPECT_FALSE(dropOn(&view, md, QPoint(5, 5), &entered));
  EXPECT_FALSE(entered);
  EXPECT_EQ(target.object, nullptr);
  // A payload that is not an object at all is no object either.
  auto* junk = new QMimeData;
  junk->setData(QnFormatMimeType(514), QByteArray(8, 'x'));
  EXPECT_FALSE(dropOn(&view, junk, QPoint(5, 5)));
  // A stale drag: the object went away after the drag started.
  auto src = std::make_shared<QnDataSource>();
  src->CacheObject(514, &t, 514);
  std::unique_ptr<QMimeData> stale(src->createMimeData());
  QnLiveObjects::instance().remove(&t);
  EXPECT_FALSE(dropOn(&view, stale.get(), QPoint(5, 5)));
  EXPECT_EQ(target.object, nullptr);
  delete md;
  delete junk;
}

// Renders a fresh object for 513 once, like a copy that is handed over.
class OnceSource : public QnDataSource {
 public:
  bool OnRenderData(uint32_t format, QByteArray& out) override {
    ++renders;
    if (format != 513 || used) return false;
    used = true;
    out = ObjectPayload(&copy, 513);
    return true;
  }
  Thing copy{513};
  bool used = false;
  int renders = 0;
};

TEST(DragDrop, DelayedFormatsRenderOnlyWhenRead) {
  guiApp();
  auto src = std::make_shared<OnceSource>();
  src->DelayRenderData(513);
  std::unique_ptr<QMimeData> md(src->createMimeData());
  QnDataObject data(md.get());
  EXPECT_TRUE(data.IsDataAvailable(513));
  EXPECT_EQ(src->renders, 0);  // asking does not render
  EXPECT_EQ(data.GetObject(513, 513), &src->copy);
  EXPECT_EQ(src->renders, 1);
  EXPECT_EQ(data.GetObject(513, 513), nullptr);  // rendered once
  EXPECT_FALSE(data.IsDataAvailable(514));
  QnLiveObjects::instance().remove(&src->copy);
}

TEST(DragDrop, MimeTypesOfFormats) {
  EXPECT_EQ(QnFormatMimeType(525), "application/x-qnzv-525");
  EXPECT_EQ(QnMimeTypeFormat("application/x-qnzv-514"), 514u);
  EXPECT_EQ(QnMimeTypeFormat("application/x-qnzv-"), 0u);
  EXPECT_EQ(QnMimeTypeFormat("text/plain"), 0u);
}

}  // namespace
