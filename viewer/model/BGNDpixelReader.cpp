#include "BGNDpixelReader.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

using Message = BGNDpixelReader::Message;

void Message::ReleaseResources() {
  if (store) {
    store->Unlock();
    store = nullptr;
  }
  if (reader) {
    BGNDframeSource* r = reader;
    reader = nullptr;
    r->Release();
  }
}

struct BGNDpixelReader::State {
  // Queue lock: both lists, the done count. The condition wakes the thread for new work or a stop.
  std::mutex queue;
  std::condition_variable wake;
  std::list<Message*> pending;
  std::list<Message*> done;
  // The pending items whose file was on marked media when queued: a count, so that taking an item
  // does not look through the whole queue.
  size_t markedPending = 0;
  bool stop = false;
  // The thread pauses because too many done items wait to be collected (see kDoneThrottle).
  bool throttled = false;

  bool overThrottle() const { return done.size() > static_cast<size_t>(BGNDpixelReader::kDoneThrottle); }
  // Under the queue lock, after done items went: ends a pause that is no longer needed.
  void doneTaken() {
    if (throttled && !overThrottle()) wake.notify_all();
  }

  // Current-item lock: the item being read and the owner being cancelled. Never held while the queue
  // lock is taken.
  std::mutex current;
  std::condition_variable currentChanged;
  // The items being read, oldest first (with decoding workers there may be several).
  std::vector<std::pair<intptr_t, int>> reading;
  intptr_t cancelling = 0;
  std::function<void()> cancelWaitHook;

  // Items taken off the pending list and not yet posted, in the order they were taken: their notices
  // go out in that order, whichever worker finishes first. `jobs` holds those waiting for a decoding
  // worker. Both under the queue lock; `work` wakes the workers.
  struct Slot {
    Message* item = nullptr;
    bool alone = true;
    bool finished = false;
    int status = 0;
  };
  std::deque<Slot*> inflight;
  std::deque<Slot*> jobs;
  std::condition_variable work;
  std::vector<std::thread> workers;

  std::mutex notifyMutex;
  BGNDnotifier notifier;

  std::thread thread;
  std::mutex endMutex;
  std::condition_variable endCv;
  bool running = false;
  bool ended = false;

  void notify(BGNDnotice kind, intptr_t w, intptr_t l) {
    BGNDnotifier n;
    {
      std::lock_guard<std::mutex> g(notifyMutex);
      n = notifier;
    }
    if (n) n(kind, w, l);
  }

  // Under the current-item lock.
  void addReading(intptr_t owner, int frame) { reading.emplace_back(owner, frame); }
  void endReading(intptr_t owner, int frame) {
    std::lock_guard<std::mutex> g(current);
    auto it = std::find(reading.begin(), reading.end(), std::make_pair(owner, frame));
    if (it != reading.end()) reading.erase(it);
    currentChanged.notify_all();
  }
  bool readingOwner(intptr_t owner, int frame) const {
    return std::any_of(reading.begin(), reading.end(),
                       [&](const auto& r) { return r.first == owner && (frame < 0 || r.second == frame); });
  }

  static bool matches(const Message* m, intptr_t owner, int frame) {
    return m->owner == owner && (frame < 0 || m->frameIndex == frame);
  }

  void freeLists() {
    std::list<Message*> p, d;
    {
      std::lock_guard<std::mutex> g(queue);
      p.swap(pending);
      d.swap(done);
      markedPending = 0;
    }
    for (Message* m : p) delete m;
    for (Message* m : d) delete m;
  }
};

namespace {

void lowerPriority() {
  const id_t tid = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  int nice = ::getpriority(PRIO_PROCESS, tid);
  if (nice == -1 && errno != 0) return;
  ::setpriority(PRIO_PROCESS, tid, nice + 5);
}

// One item read into its store: 0 read, 1 no buffer, -1 read failed.
int readItem(BGNDpixelReader::State& s, Message* m, bool alone) {
  (void)s;
  GPMemoryManager::ImageStore* store = m->store;
  if (!store || store->PrepareFrame(m->frameIndex, false) != 0) return 1;
  int status;
  {
    auto pin = store->PinBuffers();
    void* buffer = store->GetFrameBuffer(m->frameIndex);
    if (!buffer) return -1;
    status = (m->reader && m->reader->ReadFrame(m->frameIndex + 1, buffer, store->FrameSize(), alone) == 0) ? 0 : -1;
  }
  if (m->reader && m->reader->UseCount() <= 1) m->reader->Close();
  return status;
}

// The decoding workers: one per core but the reader's own.
size_t decodingWorkers() {
  const unsigned n = std::thread::hardware_concurrency();
  return n > 1 ? n - 1 : 0;
}

void decode(std::shared_ptr<BGNDpixelReader::State> sp) {
  BGNDpixelReader::State& s = *sp;
  lowerPriority();
  std::unique_lock<std::mutex> g(s.queue);
  for (;;) {
    s.work.wait(g, [&] { return s.stop || !s.jobs.empty(); });
    if (s.stop) break;
    BGNDpixelReader::State::Slot* job = s.jobs.front();
    s.jobs.pop_front();
    g.unlock();
    // An item of the owner being cancelled is not read: its result would be dropped.
    bool cancelled;
    {
      std::lock_guard<std::mutex> c(s.current);
      cancelled = s.cancelling == job->item->owner;
    }
    const int status = cancelled ? -1 : readItem(s, job->item, job->alone);
    g.lock();
    job->status = status;
    job->finished = true;
    s.wake.notify_all();
  }
}

// Posts a finished item (or drops it when its owner is being cancelled), then pauses while too many
// done items wait to be collected. False when the reader is to stop.
bool post(BGNDpixelReader::State& s, Message* item, int status) {
  // The item may be taken and deleted by the user-interface thread as soon as it is posted.
  const intptr_t owner = item->owner;
  const int frame = item->frameIndex;
  // The result goes to the done list unless its owner is being cancelled; the check and the append
  // are one step under the queue lock, so CancelOwner finds the item in one place or the other.
  size_t doneCount = 0;
  bool dropped = false;
  item->status = status;
  {
    std::lock_guard<std::mutex> g(s.queue);
    {
      std::lock_guard<std::mutex> c(s.current);
      dropped = s.cancelling == owner;
    }
    if (!dropped) {
      s.done.push_back(item);
      doneCount = s.done.size();
    }
  }
  // Posted after the lock is left: the woken user-interface thread takes the item at once instead of
  // blocking on the lock and switching back. The item may be gone by then; TakeDone then finds none.
  if (!dropped) s.notify(BGNDnotice::Done, status, reinterpret_cast<intptr_t>(item));
  s.endReading(owner, frame);
  if (dropped) {
    delete item;
    return true;
  }
  if (doneCount > static_cast<size_t>(BGNDpixelReader::kDoneThrottle)) {
    // The pause lasts until the user-interface thread has caught up (collected enough items to be
    // under the limit again), at most the full pause: a fixed sleep would leave both threads idle.
    std::unique_lock<std::mutex> g(s.queue);
    s.throttled = true;
    s.wake.wait_for(g, BGNDpixelReader::kThrottlePause, [&] { return s.stop || !s.overThrottle(); });
    s.throttled = false;
    if (s.stop) return false;
  }
  return true;
}

void run(std::shared_ptr<BGNDpixelReader::State> sp) {
  using Slot = BGNDpixelReader::State::Slot;
  BGNDpixelReader::State& s = *sp;
  lowerPriority();
  const size_t workers = decodingWorkers();
  // Enough items in flight to keep every worker busy while the oldest is still decoded.
  const size_t inFlight = std::max<size_t>(1, 2 * workers);
  bool busy = false;
  for (;;) {
    Message* item = nullptr;
    Slot* finished = nullptr;
    bool anyMarked = false;
    {
      std::unique_lock<std::mutex> g(s.queue);
      auto headFinished = [&] { return !s.inflight.empty() && s.inflight.front()->finished; };
      auto canTake = [&] { return !s.pending.empty() && s.inflight.size() < inFlight; };
      auto ready = [&] { return s.stop || headFinished() || canTake(); };
      bool woke = true;
      if (!s.inflight.empty()) s.wake.wait(g, ready);
      else if (busy) woke = s.wake.wait_for(g, BGNDpixelReader::kIdleDelay, ready);
      else s.wake.wait(g, ready);
      if (s.stop) break;
      if (headFinished()) {
        finished = s.inflight.front();
        s.inflight.pop_front();
      } else if (woke && canTake()) {
        item = s.pending.front();
        s.pending.pop_front();
        if (item->marked) --s.markedPending;
        anyMarked = s.markedPending > 0;
        // An item of the owner being cancelled is dropped; any other is now being read.
        intptr_t cancelling;
        {
          std::lock_guard<std::mutex> c(s.current);
          cancelling = s.cancelling;
          if (item->owner != cancelling) {
            s.addReading(item->owner, item->frameIndex);
            s.currentChanged.notify_all();
          }
        }
        if (item->owner == cancelling) {
          g.unlock();
          delete item;
          continue;
        }
      }
    }
    if (finished) {
      Message* m = finished->item;
      const int status = finished->status;
      delete finished;
      if (!post(s, m, status)) break;
      continue;
    }
    if (!item) {
      if (busy) {
        busy = false;
        s.notify(BGNDnotice::State, 0, 0);
      }
      continue;
    }
    if (!busy) {
      busy = true;
      s.notify(BGNDnotice::State, 1, 0);
    }
    auto* slot = new Slot{item, !anyMarked};
    // Compressed frames are decoded by the workers; files on marked (slow) media and plain pixels are
    // read here, one after the other.
    bool pooled = workers > 0 && item->reader && item->reader->DecodesOnRead() && !item->reader->IsMarked();
    if (pooled && s.workers.size() < workers) {
      try {
        while (s.workers.size() < workers) s.workers.emplace_back(decode, sp);
      } catch (const std::system_error&) {  // fewer workers, or none: the rest is read here
        pooled = !s.workers.empty();
      }
    }
    if (pooled) {
      {
        std::lock_guard<std::mutex> g(s.queue);
        s.inflight.push_back(slot);
        s.jobs.push_back(slot);
      }
      s.work.notify_one();
      continue;
    }
    const int status = readItem(s, item, slot->alone);
    {
      std::lock_guard<std::mutex> g(s.queue);
      if (!s.inflight.empty()) {
        // Earlier items are still decoded: this one waits for its turn.
        slot->status = status;
        slot->finished = true;
        s.inflight.push_back(slot);
        continue;
      }
    }
    delete slot;
    if (!post(s, item, status)) break;
  }
  // The workers end after the read they are in; the items still in flight go with the lists.
  {
    std::lock_guard<std::mutex> g(s.queue);
    s.stop = true;
  }
  s.work.notify_all();
  for (std::thread& t : s.workers) t.join();
  s.workers.clear();
  for (Slot* slot : s.inflight) {
    delete slot->item;
    delete slot;
  }
  s.inflight.clear();
  s.jobs.clear();
  {
    std::lock_guard<std::mutex> c(s.current);
    s.reading.clear();
    s.currentChanged.notify_all();
  }
  s.freeLists();
  std::lock_guard<std::mutex> g(s.endMutex);
  s.ended = true;
  s.endCv.notify_all();
}

}  // namespace

BGNDpixelReader::BGNDpixelReader() : state_(std::make_shared<State>()) {}

BGNDpixelReader::~BGNDpixelReader() { Stop(std::chrono::milliseconds(5000)); }

BGNDpixelReader& BGNDpixelReader::Instance() {
  // Never destroyed: the thread is stopped by the program at shutdown, and a reader that outlived
  // that must not be torn down under it by static destruction.
  static BGNDpixelReader* reader = new BGNDpixelReader();
  return *reader;
}

bool BGNDpixelReader::Init() {
  State& s = *state_;
  std::lock_guard<std::mutex> g(s.endMutex);
  if (s.running) return true;
  {
    std::lock_guard<std::mutex> q(s.queue);
    s.stop = false;
  }
  s.ended = false;
  try {
    s.thread = std::thread(run, state_);
  } catch (const std::system_error&) {  // no thread to be had
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  s.running = true;
  std::this_thread::yield();
  return true;
}

bool BGNDpixelReader::IsInitialised() const {
  std::lock_guard<std::mutex> g(state_->endMutex);
  return state_->running;
}

void BGNDpixelReader::SetNotifier(BGNDnotifier notifier) {
  std::lock_guard<std::mutex> g(state_->notifyMutex);
  state_->notifier = std::move(notifier);
}

int BGNDpixelReader::Request(GPMemoryManager::ImageStore* store, int connectionId, int frameIndex,
                             const std::string& studyUid, const std::string& seriesUid, int extra,
                             const std::string& instanceUid, BGNDframeSource* reader, intptr_t owner) {
  if (!store || !reader || frameIndex < 0) return -1;
  Message* m = new (std::nothrow) Message();
  if (!m) return -1;
  m->owner = owner;
  m->connectionId = connectionId;
  m->frameIndex = frameIndex;
  m->extra = extra;
  m->seriesUid = seriesUid.substr(0, 66);
  m->studyUid = studyUid.substr(0, 20);
  m->instanceUid = instanceUid.substr(0, 34);
  store->Lock();
  m->store = store;
  reader->AddRef();
  m->reader = reader;
  m->marked = reader->IsMarked();
  State& s = *state_;
  try {
    std::lock_guard<std::mutex> g(s.queue);
    s.pending.push_back(m);
    if (m->marked) ++s.markedPending;
  } catch (const std::bad_alloc&) {
    delete m;
    return -1;
  }
  s.wake.notify_one();
  return 0;
}

void BGNDpixelReader::Lock() { state_->queue.lock(); }
void BGNDpixelReader::Unlock() { state_->queue.unlock(); }

int BGNDpixelReader::GetPendingIndex(intptr_t owner, int frameIndex) {
  std::lock_guard<std::mutex> g(state_->queue);
  int i = 0;
  for (Message* m : state_->pending) {
    if (State::matches(m, owner, frameIndex)) return i;
    ++i;
  }
  return -1;
}

int BGNDpixelReader::GetPendingCount() {
  std::lock_guard<std::mutex> g(state_->queue);
  return static_cast<int>(state_->pending.size());
}

bool BGNDpixelReader::IsDone(intptr_t owner, int frameIndex) {
  std::lock_guard<std::mutex> g(state_->queue);
  return std::any_of(state_->done.begin(), state_->done.end(),
                     [&](Message* m) { return State::matches(m, owner, frameIndex); });
}

bool BGNDpixelReader::RemoveDone(intptr_t owner, int frameIndex) {
  std::list<Message*> gone;
  {
    std::lock_guard<std::mutex> g(state_->queue);
    for (auto it = state_->done.begin(); it != state_->done.end();) {
      if (State::matches(*it, owner, frameIndex)) {
        gone.push_back(*it);
        it = state_->done.erase(it);
      } else {
        ++it;
      }
    }
    state_->doneTaken();
  }
  for (Message* m : gone) delete m;
  return !gone.empty();
}

bool BGNDpixelReader::HasCurrent(intptr_t owner, int frameIndex) {
  std::lock_guard<std::mutex> g(state_->current);
  return state_->readingOwner(owner, frameIndex);
}

void BGNDpixelReader::GetCurrent(intptr_t* owner, int* frameIndex) {
  std::lock_guard<std::mutex> g(state_->current);
  const bool any = !state_->reading.empty();
  if (owner) *owner = any ? state_->reading.front().first : 0;
  if (frameIndex) *frameIndex = any ? state_->reading.front().second : 0;
}

bool BGNDpixelReader::PromotePending(intptr_t owner, int frameIndex) {
  std::lock_guard<std::mutex> g(state_->queue);
  auto& p = state_->pending;
  auto it = std::find_if(p.begin(), p.end(), [&](Message* m) { return State::matches(m, owner, frameIndex); });
  if (it == p.end()) return false;
  p.splice(p.begin(), p, it);
  return true;
}

int BGNDpixelReader::PromoteOwners(const std::vector<intptr_t>& owners) {
  std::vector<intptr_t> keys(owners);
  std::sort(keys.begin(), keys.end());
  std::lock_guard<std::mutex> g(state_->queue);
  auto& p = state_->pending;
  std::list<Message*> front;
  for (auto it = p.begin(); it != p.end();) {
    auto next = std::next(it);
    if (std::binary_search(keys.begin(), keys.end(), (*it)->owner)) front.splice(front.end(), p, it);
    it = next;
  }
  const int n = static_cast<int>(front.size());
  p.splice(p.begin(), front);
  return n;
}

int BGNDpixelReader::MovePendingBefore(intptr_t owner, int frameIndex, int position) {
  std::lock_guard<std::mutex> g(state_->queue);
  auto& p = state_->pending;
  auto it = std::find_if(p.begin(), p.end(), [&](Message* m) { return State::matches(m, owner, frameIndex); });
  if (it == p.end()) return -1;
  Message* m = *it;
  p.erase(it);
  if (position < 0) position = 0;
  if (position > static_cast<int>(p.size())) position = static_cast<int>(p.size());
  auto at = p.begin();
  std::advance(at, position);
  p.insert(at, m);
  return position;
}

bool BGNDpixelReader::AnyPendingFlagged() {
  std::lock_guard<std::mutex> g(state_->queue);
  return state_->markedPending > 0;
}

Message* BGNDpixelReader::TakeDone(intptr_t key) {
  std::lock_guard<std::mutex> g(state_->queue);
  auto& d = state_->done;
  auto it = std::find(d.begin(), d.end(), reinterpret_cast<Message*>(key));
  if (it == d.end()) return nullptr;
  Message* m = *it;
  d.erase(it);
  state_->doneTaken();
  return m;
}

void BGNDpixelReader::CancelOwner(intptr_t owner) {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> c(s.current);
    s.cancelling = owner;
  }
  std::list<Message*> gone;
  {
    std::lock_guard<std::mutex> g(s.queue);
    for (auto* list : {&s.pending, &s.done})
      for (auto it = list->begin(); it != list->end();) {
        if ((*it)->owner == owner) {
          if (list == &s.pending && (*it)->marked) --s.markedPending;
          gone.push_back(*it);
          it = list->erase(it);
        } else {
          ++it;
        }
      }
    s.doneTaken();
  }
  for (Message* m : gone) delete m;
  {
    std::unique_lock<std::mutex> c(s.current);
    s.currentChanged.wait_for(c, std::chrono::seconds(10), [&] {
      const bool over = !s.readingOwner(owner, -1);
      if (!over && s.cancelWaitHook) s.cancelWaitHook();
      return over;
    });
    s.cancelling = 0;
  }
}

void BGNDpixelReader::SetCancelWaitHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> c(state_->current);
  state_->cancelWaitHook = std::move(hook);
}

void BGNDpixelReader::ClearPending() {
  std::list<Message*> gone;
  {
    std::lock_guard<std::mutex> g(state_->queue);
    gone.splice(gone.end(), state_->pending);
    gone.splice(gone.end(), state_->done);
    state_->markedPending = 0;
    state_->doneTaken();
  }
  for (Message* m : gone) delete m;
}

void BGNDpixelReader::SignalStop() {
  {
    std::lock_guard<std::mutex> g(state_->queue);
    state_->stop = true;
  }
  state_->wake.notify_all();
}

bool BGNDpixelReader::Stop(std::chrono::milliseconds timeout) {
  State& s = *state_;
  std::unique_lock<std::mutex> g(s.endMutex);
  if (!s.running) return true;
  g.unlock();
  SignalStop();
  g.lock();
  const bool ended = s.endCv.wait_for(g, timeout, [&] { return s.ended; });
  if (ended) {
    s.thread.join();
  } else {
    // Left to finish on its own: it holds the shared state, so nothing it uses goes away.
    s.thread.detach();
    state_ = std::make_shared<State>();
    return false;
  }
  s.running = false;
  return true;
}
