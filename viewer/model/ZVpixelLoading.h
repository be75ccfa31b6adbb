// The user-interface side of the background reader: the notices of the reader arrive on the
// user-interface thread, finished items are collected and handed to the image whose file they belong
// to (when that image is still open), and a small bar shows the progress of a view's loading.
#pragma once

#include <QObject>
#include <QRect>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class BGNDpixelReader;
class CQnOriginalImage;
class QPainter;
class QTimer;
class ZVimageItem;

// Who takes the frames the loader delivers for an image (the document that shows it).
class ZVframeReceiver {
 public:
  // Frame `frameIndex` of the image's file `item` was read (status 0 read, 1 no buffer, -1 read failed).
  virtual void OnFrameRead(CQnOriginalImage* image, ZVimageItem* item, int frameIndex, int status) = 0;

 protected:
  ~ZVframeReceiver() = default;
};

class ZVpixelLoader : public QObject {
  Q_OBJECT
 public:
  // Installs itself as the reader's notifier; lives on the thread that makes it (the user interface).
  explicit ZVpixelLoader(BGNDpixelReader& reader, QObject* parent = nullptr);
  ~ZVpixelLoader() override;

  // Images whose frames the loader delivers, each to its receiver when it has one; an image (and its
  // receiver) must be removed before it is destroyed.
  void AddImage(CQnOriginalImage* image, ZVframeReceiver* receiver = nullptr);
  // Cancels the image's reads and forgets it: no notice for it arrives afterwards.
  void RemoveImage(CQnOriginalImage* image);

  int BusyNotices() const { return busy_; }
  int IdleNotices() const { return idle_; }
  bool IsBusy() const { return state_ == 1; }

  // Called for every frame delivered to a live image (status 0 read, 1 no buffer, -1 read failed),
  // after the image's receiver.
  std::function<void(CQnOriginalImage*, int frameIndex, int status)> onFrame;
  std::function<void(bool busy)> onState;

  // While the reader keeps finishing frames, its notices are collected this often (a notice waits at
  // most this long); the first notice after a pause is collected at once, and so is a batch of
  // kCollectBatch notices, so that a fast reader never fills the done list up to its pause.
  static constexpr int kCollectMs = 5;
  static constexpr size_t kCollectBatch = 12;

 private:
  struct Inbox;
  void collect();
  void done(intptr_t key);
  void stateChanged(intptr_t busy);

  BGNDpixelReader& reader_;
  std::shared_ptr<Inbox> inbox_;
  QTimer* poll_ = nullptr;
  // Where a finished read goes: the file it read, its image and the image's receiver.
  struct Owner {
    ZVimageItem* item;
    CQnOriginalImage* image;
    ZVframeReceiver* receiver;
  };
  std::map<intptr_t, Owner> owners_;  // by the file's reader key
  int busy_ = 0, idle_ = 0, state_ = 0;
};

class ZVloadingBar {
 public:
  int total = 1;
  int count = 1;
  int state = 0;  // 0 hidden, 1 loading, 2 second colour

  void Start(int n);
  void Step();
  void ReduceTotal(int n);
  void SetActive(int s) { state = s; }
  bool IsComplete() const { return state == 0 || count >= total; }
  // The bar's rectangle in a client rectangle, and the part that is redrawn when it changes.
  static QRect BarRect(const QRect& client);
  static QRect InvalidRect(const QRect& client);
  void Draw(QPainter& painter, const QRect& client) const;
};
