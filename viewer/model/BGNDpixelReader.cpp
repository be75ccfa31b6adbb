#include "BGNDpixelReader.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <list>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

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
  bool stop = false;

  // Current-item lock: the item being read and the owner being cancelled. Never held while the queue
  // lock is taken.
  std::mutex current;
  std::condition_variable currentChanged;
  intptr_t currentOwner = 0;
  int currentFrame = 0;
  bool hasCurrent = false;
  intptr_t cancelling = 0;
  std::function<void()> cancelWaitHook;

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

  void setCurrent(Message* m) {
    std::lock_guard<std::mutex> g(current);
    hasCurrent = m != nullptr;
    currentOwner = m ? m->owner : 0;
    currentFrame = m ? m->frameIndex : 0;
    currentChanged.notify_all();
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

void run(std::shared_ptr<BGNDpixelReader::State> sp) {
  BGNDpixelReader::State& s = *sp;
  lowerPriority();
  bool busy = false;
  for (;;) {
    Message* item = nullptr;
    bool anyMarked = false;
    {
      std::unique_lock<std::mutex> g(s.queue);
      auto ready = [&] { return s.stop || !s.pending.empty(); };
      bool woke = busy ? s.wake.wait_for(g, BGNDpixelReader::kIdleDelay, ready) : (s.wake.wait(g, ready), true);
      if (s.stop) break;
      if (woke && !s.pending.empty()) {
        item = s.pending.front();
        s.pending.pop_front();
        for (Message* p : s.pending)
          if (p->reader && p->reader->IsMarked()) anyMarked = true;
        // An item of the owner being cancelled is dropped; any other becomes the current item.
        intptr_t cancelling;
        {
          std::lock_guard<std::mutex> c(s.current);
          cancelling = s.cancelling;
          if (item->owner != cancelling) {
            s.hasCurrent = true;
            s.currentOwner = item->owner;
            s.currentFrame = item->frameIndex;
          }
        }
        if (item->owner == cancelling) {
          g.unlock();
          delete item;
          continue;
        }
      }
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
    const int status = readItem(s, item, !anyMarked);

    // The result goes to the done list unless its owner is being cancelled; the check and the append
    // are one step under the queue lock, so CancelOwner finds the item in one place or the other.
    size_t doneCount = 0;
    bool dropped = false;
    item->status = status;
    {
      std::lock_guard<std::mutex> g(s.queue);
      {
        std::lock_guard<std::mutex> c(s.current);
        dropped = s.cancelling == item->owner;
      }
      if (!dropped) {
        s.done.push_back(item);
        doneCount = s.done.size();
      }
    }
    // Posted after the lock is left: the woken user-interface thread takes the item at once instead of
    // blocking on the lock and switching back. The item may be gone by then; TakeDone then finds none.
    if (!dropped) s.notify(BGNDnotice::Done, status, reinterpret_cast<intptr_t>(item));
    s.setCurrent(nullptr);
    if (dropped) {
      delete item;
      continue;
    }
    if (doneCount > static_cast<size_t>(BGNDpixelReader::kDoneThrottle)) {
      std::unique_lock<std::mutex> g(s.queue);
      s.wake.wait_for(g, BGNDpixelReader::kThrottlePause, [&] { return s.stop; });
      if (s.stop) break;
    }
  }
  s.setCurrent(nullptr);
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
  State& s = *state_;
  try {
    std::lock_guard<std::mutex> g(s.queue);
    s.pending.push_back(m);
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
  }
  for (Message* m : gone) delete m;
  return !gone.empty();
}

bool BGNDpixelReader::HasCurrent(intptr_t owner, int frameIndex) {
  std::lock_guard<std::mutex> g(state_->current);
  return state_->hasCurrent && state_->currentOwner == owner && (frameIndex < 0 || state_->currentFrame == frameIndex);
}

void BGNDpixelReader::GetCurrent(intptr_t* owner, int* frameIndex) {
  std::lock_guard<std::mutex> g(state_->current);
  if (owner) *owner = state_->hasCurrent ? state_->currentOwner : 0;
  if (frameIndex) *frameIndex = state_->hasCurrent ? state_->currentFrame : 0;
}

bool BGNDpixelReader::PromotePending(intptr_t owner, int frameIndex) {
  std::lock_guard<std::mutex> g(state_->queue);
  auto& p = state_->pending;
  auto it = std::find_if(p.begin(), p.end(), [&](Message* m) { return State::matches(m, owner, frameIndex); });
  if (it == p.end()) return false;
  p.splice(p.begin(), p, it);
  return true;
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
  return std::any_of(state_->pending.begin(), state_->pending.end(),
                     [](Message* m) { return m->reader && m->reader->IsMarked(); });
}

Message* BGNDpixelReader::TakeDone(intptr_t key) {
  std::lock_guard<std::mutex> g(state_->queue);
  auto& d = state_->done;
  auto it = std::find(d.begin(), d.end(), reinterpret_cast<Message*>(key));
  if (it == d.end()) return nullptr;
  Message* m = *it;
  d.erase(it);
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
          gone.push_back(*it);
          it = list->erase(it);
        } else {
          ++it;
        }
      }
  }
  for (Message* m : gone) delete m;
  {
    std::unique_lock<std::mutex> c(s.current);
    s.currentChanged.wait_for(c, std::chrono::seconds(10), [&] {
      const bool over = !(s.hasCurrent && s.currentOwner == owner);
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
