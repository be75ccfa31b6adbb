// Clipboard and drag and drop. Formats are numbers: the standard ones (CF_DIB, a packed DIB) and the
// private ones, which travel as the MIME type "application/x-qnzv-<number>". A data source offers
// formats with their bytes or renders them when asked (delayed rendering); a data object reads what a
// drop or the clipboard offers; a drop target receives the drags over a window.
//
// A format that refers to an object of this process never carries a pointer: it carries this run's
// token and an index into the table of live objects. Only a payload with the matching token, a live
// index and the expected kind gives the object back, so nothing from another process or a stale drag is
// ever turned into a pointer.
#pragma once

#include "QnGdi.h"
#include "QnImageBuffer.h"

#include <QByteArray>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QWidget>  // QPointer<QWidget> members need the complete type

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

constexpr uint32_t CF_TEXT = 1, CF_BITMAP = 2, CF_DIB = 8, CF_PALETTE = 9, CF_UNICODETEXT = 13, CF_HDROP = 15,
                   CF_PRIVATE_FIRST = 512;
constexpr uint32_t DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4;

// "application/x-qnzv-<format>".
QString QnFormatMimeType(uint32_t format);
// The format of such a MIME type, 0 for any other.
uint32_t QnMimeTypeFormat(const QString& mime);

// The table of objects that payloads may name. Used on the user-interface thread.
class QnLiveObjects {
 public:
  static QnLiveObjects& instance();
  // This run's token (random, never 0).
  uint64_t token() const { return token_; }
  // The payload naming `obj` of `kind` (registering it when it is not yet in the table).
  QByteArray pack(void* obj, uint32_t kind);
  // The object a payload names, or null: wrong size, token, kind or a slot that was freed or reused.
  void* unpack(const QByteArray& payload, uint32_t kind) const;
  // Removes the object; payloads that name it give null from now on.
  void remove(void* obj);
  size_t size() const { return live_.size(); }
  static constexpr int kPayloadSize = 20;

 private:
  QnLiveObjects();
  struct Slot {
    void* obj = nullptr;
    uint32_t kind = 0;
    uint32_t generation = 0;
  };
  uint64_t token_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  std::map<void*, uint32_t> live_;
};

// What a drop or the clipboard offers.
class QnDataObject {
 public:
  explicit QnDataObject(const QMimeData* data) : data_(data) {}
  // The clipboard's current content (valid until the clipboard changes).
  static QnDataObject fromClipboard();
  const QMimeData* mimeData() const { return data_; }
  // Private formats that carry objects count only with this run's token (see GetObject).
  bool IsDataAvailable(uint32_t format) const;
  QByteArray GetData(uint32_t format) const;
  // The object an object format names, null when the payload is not one of this run's live objects.
  void* GetObject(uint32_t format, uint32_t kind) const;
  // A packed DIB: the CF_DIB bytes, or an image of another program converted to 24 bits.
  bool GetDib(QnImageBuffer& out) const;

 private:
  const QMimeData* data_;
};

class QnDataSource;

// The MIME data of a source: formats are rendered when a reader asks.
class QnSourceMimeData : public QMimeData {
 public:
  explicit QnSourceMimeData(std::shared_ptr<QnDataSource> source) : source_(std::move(source)) {}
  QStringList formats() const override;
  bool hasFormat(const QString& mime) const override;

 protected:
  QVariant retrieveData(const QString& mime, QMetaType type) const override;

 private:
  std::shared_ptr<QnDataSource> source_;
};

class QnDataSource : public std::enable_shared_from_this<QnDataSource> {
 public:
  virtual ~QnDataSource() = default;
  // Bytes given now.
  void CacheData(uint32_t format, const QByteArray& bytes);
  // An object of this process, carried as a token payload.
  void CacheObject(uint32_t format, void* obj, uint32_t kind);
  // A format rendered on request by OnRenderData.
  void DelayRenderData(uint32_t format);
  // Delayed rendering: fill `out`; false refuses (the reader gets nothing).
  virtual bool OnRenderData(uint32_t format, QByteArray& out) { return false; }
  // For OnRenderData of an object format.
  static QByteArray ObjectPayload(void* obj, uint32_t kind) { return QnLiveObjects::instance().pack(obj, kind); }

  std::vector<uint32_t> formats() const;
  bool offers(uint32_t format) const;
  bool render(uint32_t format, QByteArray& out);

  // The MIME data for a drag or the clipboard; it keeps the source alive. The source must be held by a
  // shared pointer.
  QMimeData* createMimeData();
  // Runs a drag from `source` (a widget) with the allowed effects; answers the effect of the drop.
  uint32_t DoDragDrop(QWidget* source, uint32_t allowedEffects = DROPEFFECT_COPY);
  // Runs in place of the platform's drag loop, which the offscreen platform lacks (tests, automation):
  // gets the drag's data and answers the drop effect.
  using DragHook = std::function<uint32_t(QWidget* source, QMimeData* data, uint32_t allowedEffects)>;
  static void SetDragHook(DragHook hook);
  void SetClipboard();

 private:
  std::map<uint32_t, QByteArray> cached_;
  std::set<uint32_t> delayed_;
  std::vector<uint32_t> order_;
};

// Clipboard helpers for images.
bool QnSetClipboardDib(const QByteArray& packedDib);
bool QnGetClipboardDib(QnImageBuffer& out);
bool QnIsClipboardFormatAvailable(uint32_t format);

// Receives the drags over the windows it is registered on. Points are client coordinates of that window.
class QnDropTarget : public QObject {
 public:
  QnDropTarget() = default;
  ~QnDropTarget() override;
  bool Register(QWidget* w);
  void Revoke();
  QWidget* window() const { return wnd_; }

  virtual uint32_t OnDragEnter(QWidget* wnd, QnDataObject& data, uint32_t keyState, QnPoint pt) {
    return OnDragOver(wnd, data, keyState, pt);
  }
  virtual uint32_t OnDragOver(QWidget* wnd, QnDataObject& data, uint32_t keyState, QnPoint pt) { return DROPEFFECT_NONE; }
  virtual void OnDragLeave(QWidget* wnd) {}
  virtual bool OnDrop(QWidget* wnd, QnDataObject& data, uint32_t effect, QnPoint pt) { return false; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QPointer<QWidget> wnd_;
  uint32_t lastEffect_ = DROPEFFECT_NONE;
};
