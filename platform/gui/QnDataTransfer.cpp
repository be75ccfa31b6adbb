/*
 * Moves numbered formats through Qt's clipboard and drag and drop, and lets payloads refer to live
 * objects without carrying their addresses. A source collects cached bytes or promises of bytes,
 * and createMimeData wraps it in MIME data that calls back into render when a reader asks. On the
 * reading side a data object asks for a format by its MIME name and passes object payloads to the
 * live object table, which checks them before giving a pointer. The drop target filters the events
 * of one window and remembers the last drag answer for the drop that follows.
 */
#include "QnDataTransfer.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QWidget>

#include <cstring>

namespace {
const QString kPrefix = QStringLiteral("application/x-qnzv-");
constexpr char kObjMagic[4] = {'Q', 'N', 'Z', 'O'};

void put32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}
uint32_t get32(const char* p) {
  uint32_t v = 0;
  // The cast to uint8_t comes first because char may be signed: a byte 0xFF would otherwise widen
  // to 0xFFFFFFFF and overwrite the higher bytes.
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(p[i])) << (8 * i);
  return v;
}
bool isObjectPayload(const QByteArray& b) {
  return b.size() == QnLiveObjects::kPayloadSize && std::memcmp(b.constData(), kObjMagic, 4) == 0;
}
}  // namespace

QString QnFormatMimeType(uint32_t format) { return kPrefix + QString::number(format); }

// Zero doubles as "not one of ours", so format 0 cannot be told from a foreign type.
// "application/x-qnzv-8" gives 8, while a prefix followed by letters gives 0.
uint32_t QnMimeTypeFormat(const QString& mime) {
  if (!mime.startsWith(kPrefix)) return 0;
  bool ok = false;
  const uint32_t v = mime.mid(kPrefix.size()).toUInt(&ok);
  return ok ? v : 0;
}

// ---- live objects

QnLiveObjects& QnLiveObjects::instance() {
  static QnLiveObjects t;
  return t;
}

QnLiveObjects::QnLiveObjects() {
  do token_ = QRandomGenerator::system()->generate64();
  while (token_ == 0);
}

QByteArray QnLiveObjects::pack(void* obj, uint32_t kind) {
  if (!obj) return {};
  uint32_t index;
  auto it = live_.find(obj);
  if (it != live_.end()) {
    index = it->second;
    // An object that is already registered keeps its slot and generation, so its older payloads
    // still work, but they now answer only to the new kind.
    slots_[index].kind = kind;
  } else {
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = uint32_t(slots_.size());
      slots_.push_back({});
    }
    Slot& s = slots_[index];
    s.obj = obj;
    s.kind = kind;
    // The generation tells the successive users of a slot apart. An object in slot 0 gets
    // generation 1; after its removal the next one there gets 2, and the old payload, still saying
    // 1, no longer matches.
    ++s.generation;
    live_[obj] = index;
  }
  // The layout is the magic at 0, the token at 4 (low half first), the index at 12 and the
  // generation at 16, which makes 20 bytes. unpack and IsDataAvailable read the same offsets.
  QByteArray b(kPayloadSize, '\0');
  std::memcpy(b.data(), kObjMagic, 4);
  put32(b.data() + 4, uint32_t(token_));
  put32(b.data() + 8, uint32_t(token_ >> 32));
  put32(b.data() + 12, index);
  put32(b.data() + 16, slots_[index].generation);
  return b;
}

void* QnLiveObjects::unpack(const QByteArray& b, uint32_t kind) const {
  if (!isObjectPayload(b)) return nullptr;
  const uint64_t tok = uint64_t(get32(b.constData() + 4)) | (uint64_t(get32(b.constData() + 8)) << 32);
  if (tok != token_) return nullptr;
  const uint32_t index = get32(b.constData() + 12), gen = get32(b.constData() + 16);
  if (index >= slots_.size()) return nullptr;
  const Slot& s = slots_[index];
  if (!s.obj || s.generation != gen || s.kind != kind) return nullptr;
  return s.obj;
}

void QnLiveObjects::remove(void* obj) {
  auto it = live_.find(obj);
  if (it == live_.end()) return;
  Slot& s = slots_[it->second];
  s.obj = nullptr;
  s.kind = 0;
  // The slot is recycled, not erased, because the indexes of the other live objects must not
  // shift. Its generation stays, so that pack can count on from it.
  free_.push_back(it->second);
  live_.erase(it);
}

// ---- data object

QnDataObject QnDataObject::fromClipboard() { return QnDataObject(QGuiApplication::clipboard()->mimeData()); }

bool QnDataObject::IsDataAvailable(uint32_t format) const {
  if (!data_) return false;
  const QString mime = QnFormatMimeType(format);
  // Without DIB bytes an image from another program will do, since GetDib can convert it.
  if (format == CF_DIB && !data_->hasFormat(mime)) return data_->hasImage();
  if (!data_->hasFormat(mime)) return false;
  // Our own sources render on request (some formats only once): they are not read to be checked.
  if (dynamic_cast<const QnSourceMimeData*>(data_)) return true;
  const QByteArray b = data_->data(mime);
  // For other data only the token is compared here. A payload of this run whose object is already
  // gone still counts as available, and GetObject then gives null.
  if (isObjectPayload(b)) {
    const uint64_t tok = uint64_t(get32(b.constData() + 4)) | (uint64_t(get32(b.constData() + 8)) << 32);
    return tok == QnLiveObjects::instance().token();
  }
  return true;
}

QByteArray QnDataObject::GetData(uint32_t format) const {
  if (!data_) return {};
  return data_->data(QnFormatMimeType(format));
}

void* QnDataObject::GetObject(uint32_t format, uint32_t kind) const {
  if (!data_ || !data_->hasFormat(QnFormatMimeType(format))) return nullptr;
  return QnLiveObjects::instance().unpack(GetData(format), kind);
}

bool QnDataObject::GetDib(QnImageBuffer& out) const {
  if (!data_) return false;
  const QString mime = QnFormatMimeType(CF_DIB);
  if (data_->hasFormat(mime)) {
    const QByteArray b = data_->data(mime);
    return QnImageBuffer::fromPackedDib(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()), out);
  }
  if (!data_->hasImage()) return false;
  // Format_RGB32 guarantees that each pixel is one QRgb, which the cast of the scan lines below
  // relies on. The output takes three bytes a pixel in the order blue, green, red.
  const QImage img = qvariant_cast<QImage>(data_->imageData()).convertToFormat(QImage::Format_RGB32);
  if (img.isNull() || !out.create(img.width(), img.height(), 24)) return false;
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    uint8_t* d = out.scanLine(y);
    for (int x = 0; x < img.width(); ++x) {
      d[3 * x] = uint8_t(qBlue(s[x]));
      d[3 * x + 1] = uint8_t(qGreen(s[x]));
      d[3 * x + 2] = uint8_t(qRed(s[x]));
    }
  }
  return true;
}

// ---- data source

void QnDataSource::CacheData(uint32_t format, const QByteArray& bytes) {
  // A format is listed once, at the place where it was first offered. It is either cached or
  // delayed, and the later of the two calls decides.
  if (!offers(format)) order_.push_back(format);
  delayed_.erase(format);
  cached_[format] = bytes;
}

void QnDataSource::CacheObject(uint32_t format, void* obj, uint32_t kind) { CacheData(format, ObjectPayload(obj, kind)); }

void QnDataSource::DelayRenderData(uint32_t format) {
  if (!offers(format)) order_.push_back(format);
  cached_.erase(format);
  delayed_.insert(format);
}

std::vector<uint32_t> QnDataSource::formats() const { return order_; }

bool QnDataSource::offers(uint32_t format) const {
  return std::find(order_.begin(), order_.end(), format) != order_.end();
}

bool QnDataSource::render(uint32_t format, QByteArray& out) {
  auto it = cached_.find(format);
  if (it != cached_.end()) {
    out = it->second;
    return true;
  }
  if (!delayed_.count(format)) return false;
  // The result is not cached, so OnRenderData runs again for each request.
  return OnRenderData(format, out);
}

// shared_from_this throws std::bad_weak_ptr when no shared pointer owns the source.
QMimeData* QnDataSource::createMimeData() { return new QnSourceMimeData(shared_from_this()); }

namespace {
QnDataSource::DragHook& dragHook() {
  static QnDataSource::DragHook h;
  return h;
}
}  // namespace

void QnDataSource::SetDragHook(DragHook hook) { dragHook() = std::move(hook); }

uint32_t QnDataSource::DoDragDrop(QWidget* source, uint32_t allowed) {
  if (dragHook()) {
    // The hook only borrows the data, which is freed when the hook returns; on the normal path the
    // QDrag takes it over.
    std::unique_ptr<QMimeData> data(createMimeData());
    return dragHook()(source, data.get(), allowed);
  }
  auto* drag = new QDrag(source);
  drag->setMimeData(createMimeData());
  Qt::DropActions a;
  if (allowed & DROPEFFECT_COPY) a |= Qt::CopyAction;
  if (allowed & DROPEFFECT_MOVE) a |= Qt::MoveAction;
  if (allowed & DROPEFFECT_LINK) a |= Qt::LinkAction;
  const Qt::DropAction r = drag->exec(a, (allowed & DROPEFFECT_COPY) ? Qt::CopyAction : Qt::IgnoreAction);
  switch (r) {
    case Qt::CopyAction: return DROPEFFECT_COPY;
    case Qt::MoveAction: return DROPEFFECT_MOVE;
    case Qt::LinkAction: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
  }
}

void QnDataSource::SetClipboard() { QGuiApplication::clipboard()->setMimeData(createMimeData()); }

QStringList QnSourceMimeData::formats() const {
  QStringList out;
  for (uint32_t f : source_->formats()) {
    out << QnFormatMimeType(f);
    // Other programs read a DIB as an image.
    if (f == CF_DIB) out << QStringLiteral("image/bmp") << QStringLiteral("image/png") << QStringLiteral("application/x-qt-image");
  }
  return out;
}

// Goes through formats() so that the extra image types of a DIB are found too. QMimeData::hasImage
// depends on this.
bool QnSourceMimeData::hasFormat(const QString& mime) const { return formats().contains(mime); }

QVariant QnSourceMimeData::retrieveData(const QString& mime, QMetaType type) const {
  uint32_t f = QnMimeTypeFormat(mime);
  const bool image = mime == QLatin1String("image/bmp") || mime == QLatin1String("image/png") ||
                     mime == QLatin1String("application/x-qt-image");
  if (image) f = CF_DIB;
  if (!f || !source_->offers(f)) return {};
  QByteArray b;
  if (!source_->render(f, b)) return {};
  // A private type gets the rendered bytes as they are; the image types are built from the packed
  // DIB.
  if (!image) return b;
  if (mime == QLatin1String("image/bmp")) return QnPackedDibToBmpFile(b);
  QnImageBuffer buf;
  if (!QnImageBuffer::fromPackedDib(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()), buf)) return {};
  // The copy owns its pixels and so outlives buf, which ends with this call. When buf has no
  // QImage to offer, the picture is rebuilt pixel by pixel with full alpha.
  QImage img = buf.image().isNull() ? QImage() : buf.image().copy();
  if (img.isNull()) {
    img = QImage(buf.width(), buf.height(), QImage::Format_RGB32);
    for (int y = 0; y < buf.height(); ++y)
      for (int x = 0; x < buf.width(); ++x) img.setPixel(x, y, 0xFF000000u | buf.pixelRgb(x, y));
  }
  if (mime == QLatin1String("application/x-qt-image") || type.id() == QMetaType::QImage) return img;
  QByteArray png;
  QBuffer io(&png);
  io.open(QIODevice::WriteOnly);
  img.save(&io, "PNG");
  return png;
}

namespace {
class DibSource : public QnDataSource {};
}  // namespace

bool QnSetClipboardDib(const QByteArray& packedDib) {
  QnImageBuffer check;
  // Bytes that do not parse as a DIB are refused before the clipboard is touched, so its old
  // content stays.
  if (!QnImageBuffer::fromPackedDib(reinterpret_cast<const uint8_t*>(packedDib.constData()), size_t(packedDib.size()), check))
    return false;
  auto src = std::make_shared<DibSource>();
  src->CacheData(CF_DIB, packedDib);
  // The MIME data on the clipboard shares ownership of the source, which therefore survives the
  // end of this function.
  src->SetClipboard();
  return QnIsClipboardFormatAvailable(CF_DIB);
}

bool QnGetClipboardDib(QnImageBuffer& out) { return QnDataObject::fromClipboard().GetDib(out); }

bool QnIsClipboardFormatAvailable(uint32_t format) { return QnDataObject::fromClipboard().IsDataAvailable(format); }

// ---- drop target

QnDropTarget::~QnDropTarget() { Revoke(); }

bool QnDropTarget::Register(QWidget* w) {
  // One target serves one window at a time; a second Register fails until Revoke. wnd_ is a
  // QPointer and turns null by itself if the window is destroyed.
  if (!w || wnd_) return false;
  wnd_ = w;
  w->setAcceptDrops(true);
  w->installEventFilter(this);
  return true;
}

void QnDropTarget::Revoke() {
  if (wnd_) {
    wnd_->removeEventFilter(this);
    wnd_->setAcceptDrops(false);
  }
  wnd_ = nullptr;
}

namespace {
// Packs buttons and modifiers into one mask: the left button with Ctrl held gives 0x1 | 0x8 = 0x9.
uint32_t keyState(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
  uint32_t f = 0;
  if (b & Qt::LeftButton) f |= 0x1;
  if (b & Qt::RightButton) f |= 0x2;
  if (m & Qt::ShiftModifier) f |= 0x4;
  if (m & Qt::ControlModifier) f |= 0x8;
  if (b & Qt::MiddleButton) f |= 0x10;
  if (m & Qt::AltModifier) f |= 0x20;
  return f;
}
// Qt takes a single action, so of several effect bits copy wins over move, and move over link.
Qt::DropAction action(uint32_t effect) {
  if (effect & DROPEFFECT_COPY) return Qt::CopyAction;
  if (effect & DROPEFFECT_MOVE) return Qt::MoveAction;
  if (effect & DROPEFFECT_LINK) return Qt::LinkAction;
  return Qt::IgnoreAction;
}
}  // namespace

bool QnDropTarget::eventFilter(QObject* o, QEvent* e) {
  if (o != wnd_) return QObject::eventFilter(o, e);
  switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
      auto* d = static_cast<QDragMoveEvent*>(e);
      QnDataObject data(d->mimeData());
      const QPoint p = d->position().toPoint();
      const uint32_t ks = keyState(d->buttons(), d->modifiers());
      lastEffect_ = e->type() == QEvent::DragEnter ? OnDragEnter(wnd_, data, ks, {p.x(), p.y()})
                                                   : OnDragOver(wnd_, data, ks, {p.x(), p.y()});
      if (lastEffect_ == DROPEFFECT_NONE) {
        d->ignore();
      } else {
        d->setDropAction(action(lastEffect_));
        d->accept();
      }
      return true;
    }
    case QEvent::DragLeave:
      OnDragLeave(wnd_);
      lastEffect_ = DROPEFFECT_NONE;
      return true;
    case QEvent::Drop: {
      auto* d = static_cast<QDropEvent*>(e);
      QnDataObject data(d->mimeData());
      const QPoint p = d->position().toPoint();
      // The drop uses the effect the last enter or move answered, or copy when none is remembered.
      // It is cleared before OnDrop runs, so the next drag starts from none.
      const uint32_t effect = lastEffect_ ? lastEffect_ : DROPEFFECT_COPY;
      lastEffect_ = DROPEFFECT_NONE;
      if (OnDrop(wnd_, data, effect, {p.x(), p.y()})) {
        d->setDropAction(action(effect));
        d->accept();
      } else {
        d->ignore();
      }
      return true;
    }
    default:
      return QObject::eventFilter(o, e);
  }
}
