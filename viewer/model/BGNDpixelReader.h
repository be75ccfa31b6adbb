// The background pixel reader: one worker thread that reads frame pixels from image files into frame
// stores while the user works. Requests are queued in the order the views want frames; each finished
// item goes to the done list and a notice is posted (never sent) to the notifier, which collects the
// item with TakeDone. Busy and idle notices are posted on the transitions only. Frames that must be
// decoded are handed to decoding workers (one per core but the reader's), several in flight; their
// notices still go out in the order the items left the queue.
//
// The thread is cooperative: Stop asks it to end, wakes it and waits up to a time-out; a thread that
// does not end in time is left to finish on its own (its state is shared and outlives the reader
// object), never killed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GPmemoryManager.h"

// The file reader of a work item. Counted: the requester holds a reference for each queued item.
class BGNDframeSource {
 public:
  virtual ~BGNDframeSource() = default;
  virtual int AddRef() = 0;
  // Drops one reference; the source deletes itself at 0. Answers the new count.
  virtual int Release() = 0;
  virtual int UseCount() const = 0;
  // Reads frame `number` (1-based) into the buffer of `size` bytes: 0, or a negative code. `alone` is
  // true when no pending item's source carries the mark (the reader may then keep its file open).
  virtual int ReadFrame(int number, void* buffer, int64_t size, bool alone) = 0;
  // Closes the file when nothing else uses it (called after a read when the use count is at most 1).
  virtual void Close() {}
  // A mark of the source (files on slow media, for instance).
  virtual bool IsMarked() const { return false; }
  // True when reading a frame means decoding it (compressed pixels): such reads may run on the
  // reader's decoding workers, several sources at a time (ReadFrame then serialises its own reads).
  virtual bool DecodesOnRead() const { return false; }
};

// Notice kinds of the notifier: a finished item (wParam the status: 0 read, 1 no buffer, -1 read
// failed; lParam the item, a key for TakeDone), and a state change (wParam 1 busy, 0 idle).
enum class BGNDnotice { Done, State };
using BGNDnotifier = std::function<void(BGNDnotice kind, intptr_t wParam, intptr_t lParam)>;

class BGNDpixelReader {
 public:
  // One work item. Owner is the requester's key for every lookup.
  class Message {
   public:
    Message() = default;
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;
    virtual ~Message() { ReleaseResources(); }
    // Unlocks the store and drops the file reader.
    void ReleaseResources();

    intptr_t owner = 0;
    int connectionId = 0;
    int frameIndex = 0;
    BGNDframeSource* reader = nullptr;
    GPMemoryManager::ImageStore* store = nullptr;
    int extra = 0;
    // The read's result (0 read, 1 no buffer, -1 read failed), set when the item is done: a notice
    // that finds another item at its key must not lend it its own status.
    int status = 0;
    bool marked = false;  // the file source was marked (slow media) when the item was queued
    std::string seriesUid;    // up to 66 characters
    std::string studyUid;     // up to 20
    std::string instanceUid;  // up to 34
  };

  BGNDpixelReader();
  // Stops the thread (waiting up to 5 s) when it still runs.
  ~BGNDpixelReader();
  BGNDpixelReader(const BGNDpixelReader&) = delete;
  BGNDpixelReader& operator=(const BGNDpixelReader&) = delete;

  // The process-wide reader.
  static BGNDpixelReader& Instance();

  // Starts the thread; true on success (also when it already runs).
  bool Init();
  bool IsInitialised() const;
  // Where notices go; called from the reader thread, so it must only post.
  void SetNotifier(BGNDnotifier notifier);

  // Queues a work item: locks the store, takes a reference on the reader. 0, or -1 (nothing queued).
  int Request(GPMemoryManager::ImageStore* store, int connectionId, int frameIndex, const std::string& studyUid,
              const std::string& seriesUid, int extra, const std::string& instanceUid, BGNDframeSource* reader,
              intptr_t owner);

  // The queue lock, for work on frames the reader may fill. Never held across CancelOwner or Stop.
  void Lock();
  void Unlock();

  // Queries by (owner, frame index; a negative index matches any frame).
  int GetPendingIndex(intptr_t owner, int frameIndex);   // 0-based position, -1 when absent
  int GetPendingCount();
  bool IsDone(intptr_t owner, int frameIndex);
  bool RemoveDone(intptr_t owner, int frameIndex);       // deletes the done items that match
  bool HasCurrent(intptr_t owner, int frameIndex);
  void GetCurrent(intptr_t* owner, int* frameIndex);
  // Reordering: to the head (read next), or before a list position (answers the new position, -1
  // when the item is not pending).
  bool PromotePending(intptr_t owner, int frameIndex);
  int MovePendingBefore(intptr_t owner, int frameIndex, int position);
  // Every pending item of the owners to the head, in their former order, in one pass over the queue
  // (a series of a million frames must not pay a search per frame); the count moved.
  int PromoteOwners(const std::vector<intptr_t>& owners);
  bool AnyPendingFlagged();

  // Takes a done item off the done list for its notice; null when it is no longer there (cancelled or
  // cleared since the notice was posted). The caller deletes what it gets.
  Message* TakeDone(intptr_t key);

  // Drops every pending and done item of the owner, then waits (up to about 10 s) for a read of the
  // owner in progress, whose result is then dropped. Not under Lock().
  void CancelOwner(intptr_t owner);
  // Tests: called whenever CancelOwner finds the owner's read still going and is about to wait for it.
  void SetCancelWaitHook(std::function<void()> hook);
  // Deletes every pending and done item.
  void ClearPending();

  void SignalStop();
  // Signals stop, wakes the thread and waits for it up to the time-out; true when it ended. A thread
  // that did not end is left running on its own (its work is discarded).
  bool Stop(std::chrono::milliseconds timeout);

  // Throttling: after this many uncollected done items the thread pauses after each further item,
  // until enough of them are collected or for at most the pause.
  static constexpr int kDoneThrottle = 25;
  static constexpr std::chrono::milliseconds kThrottlePause{500};
  static constexpr std::chrono::milliseconds kIdleDelay{1000};

  // The queue, the lists and the thread's flags, shared with the thread so that they outlive a
  // reader whose thread did not end in time.
  struct State;

 private:
  std::shared_ptr<State> state_;
};
