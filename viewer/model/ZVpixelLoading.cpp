#include "ZVpixelLoading.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <vector>

#include "BGNDpixelReader.h"
#include "QnOriginalImage.h"
#include "ZVimageItem.h"

// The notices between the reader thread and the loader. Shared with the notifier, which may still run
// on the reader thread while the loader is destroyed.
struct ZVpixelLoader::Inbox {
  struct Notice {
    BGNDnotice kind;
    intptr_t w, l;
  };
  std::mutex mutex;
  std::vector<Notice> notices;
  bool wakePending = false;
  bool polling = false;
};

ZVpixelLoader::ZVpixelLoader(BGNDpixelReader& reader, QObject* parent)
    : QObject(parent), reader_(reader), inbox_(std::make_shared<Inbox>()) {
  // One poll at a time, however often the loader is woken in between.
  poll_ = new QTimer(this);
  poll_->setSingleShot(true);
  poll_->setTimerType(Qt::PreciseTimer);
  connect(poll_, &QTimer::timeout, this, &ZVpixelLoader::collect);
  QPointer<ZVpixelLoader> self(this);
  std::shared_ptr<Inbox> inbox = inbox_;
  reader_.SetNotifier([self, inbox](BGNDnotice kind, intptr_t w, intptr_t l) {
    // From the reader thread: queue the notice, never wait for the loader. The loader's thread is woken
    // only when it is not collecting already: a wake per frame would preempt the reader each time.
    {
      std::lock_guard<std::mutex> g(inbox->mutex);
      inbox->notices.push_back({kind, w, l});
      if (inbox->wakePending || (inbox->polling && inbox->notices.size() < kCollectBatch)) return;
      inbox->wakePending = true;
    }
    QObject* target = self.data();
    if (!target) return;
    QMetaObject::invokeMethod(
        target,
        [self] {
          if (self) self->collect();
        },
        Qt::QueuedConnection);
  });
}

ZVpixelLoader::~ZVpixelLoader() { reader_.SetNotifier(nullptr); }

void ZVpixelLoader::collect() {
  std::vector<Inbox::Notice> got;
  {
    std::lock_guard<std::mutex> g(inbox_->mutex);
    inbox_->wakePending = false;
    got.swap(inbox_->notices);
    // While notices keep coming the loader collects them every few milliseconds on its own.
    inbox_->polling = !got.empty();
  }
  QPointer<ZVpixelLoader> self(this);
  if (!got.empty()) poll_->start(kCollectMs);
  for (const Inbox::Notice& n : got) {
    if (!self) return;  // a handler closed the loader
    if (n.kind == BGNDnotice::Done) done(n.l);
    else stateChanged(n.w);
  }
}

void ZVpixelLoader::AddImage(CQnOriginalImage* image, ZVframeReceiver* receiver) {
  if (!image) return;
  for (ZVimageItem* it : image->Items()) owners_[it->ReaderKey()] = Owner{it, image, receiver};
}

void ZVpixelLoader::RemoveImage(CQnOriginalImage* image) {
  if (!image) return;
  for (ZVimageItem* it : image->Items()) owners_.erase(it->ReaderKey());
  image->CancelReads(reader_);
}

void ZVpixelLoader::done(intptr_t key) {
  BGNDpixelReader::Message* m = reader_.TakeDone(key);
  if (!m) return;  // cancelled or cleared since the notice was posted
  const int status = m->status;
  auto it = owners_.find(m->owner);
  if (it != owners_.end()) {
    // A copy: the receiver may remove the image.
    const Owner o = it->second;
    const int frame = m->frameIndex;
    o.image->OnFrameRead(o.item, frame, status);
    QPointer<ZVpixelLoader> self(this);
    if (o.receiver) o.receiver->OnFrameRead(o.image, o.item, frame, status);
    if (self && onFrame) onFrame(o.image, frame, status);
  }
  delete m;
}

void ZVpixelLoader::stateChanged(intptr_t busy) {
  state_ = busy ? 1 : 0;
  if (busy) ++busy_;
  else ++idle_;
  if (onState) onState(busy != 0);
}

// ---- loading bar ----

void ZVloadingBar::Start(int n) {
  total = std::max(n, 0);
  count = 1;
  state = 1;
}

void ZVloadingBar::Step() {
  if (count < total) ++count;
  else state = 0;
  if (count >= total) state = 0;
}

void ZVloadingBar::ReduceTotal(int n) {
  total = std::max(total - n, 0);
  if (count >= total) state = 0;
}

QRect ZVloadingBar::BarRect(const QRect& c) {
  const int left = c.left() + c.width() * 3 / 4 + 2;
  const int right = c.left() + c.width() - 2;
  const int bottom = c.top() + c.height();
  return QRect(QPoint(left, bottom - 6), QPoint(right - 1, bottom - 3));
}

QRect ZVloadingBar::InvalidRect(const QRect& c) {
  return QRect(c.left() + c.width() * 3 / 4, c.top() + c.height() - 8, c.width() - c.width() * 3 / 4, 8);
}

void ZVloadingBar::Draw(QPainter& p, const QRect& client) const {
  if (state != 1 && state != 2) return;
  const QRect bar = BarRect(client);
  if (bar.width() <= 0) return;
  const QRect outer = bar.adjusted(-2, -2, 2, 2);
  p.save();
  p.setClipRect(outer);
  p.fillRect(outer, Qt::black);
  p.setPen(Qt::white);
  p.drawRect(bar.adjusted(0, 0, -1, -1));
  const double f = total > 0 ? std::min(1.0, static_cast<double>(count) / total) : 1.0;
  const int doneWidth = static_cast<int>(bar.width() * f);
  if (doneWidth > 0) {
    const QRect part(bar.left(), bar.top(), doneWidth, bar.height());
    p.fillRect(part.adjusted(1, 1, -1, -1), state == 1 ? QColor(0, 255, 0) : QColor(255, 255, 0));
    p.drawLine(part.right(), part.top(), part.right(), part.bottom());
  }
  p.restore();
}
