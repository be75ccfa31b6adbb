// Open and close series against the background reader under ThreadSanitizer: requests, reordering,
// cancellation of half-read series, collection of done items on a second thread, buffers read while
// the reader fills others, and unmapping.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

#include "BGNDpixelReader.h"
#include "GPframeArena.h"
#include "GPmemoryManager.h"

using namespace std::chrono_literals;

// This target has no settings store: the memory settings are those the test sets.
void GPMemoryManager::Config::Load() { Reset(); }

namespace {

class Source : public BGNDframeSource {
 public:
  std::atomic<int> refs{1};
  int AddRef() override { return ++refs; }
  int Release() override {
    int n = --refs;
    if (n == 0) delete this;
    return n;
  }
  int UseCount() const override { return refs.load(); }
  int ReadFrame(int number, void* buffer, int64_t size, bool) override {
    std::memset(buffer, number & 0xFF, static_cast<size_t>(size));
    return 0;
  }
};

// The notices as the user-interface thread gets them: queued, handled one by one.
struct Inbox {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::pair<BGNDnotice, intptr_t>> q;
  void post(BGNDnotice k, intptr_t l) {
    std::lock_guard<std::mutex> g(m);
    q.emplace_back(k, l);
    cv.notify_one();
  }
  // The user-interface thread's loop until `stop`: each done item is taken and handed to `done`, which
  // deletes it.
  template <class F>
  void collect(BGNDpixelReader& reader, const std::atomic<bool>& stop, F done) {
    while (!stop.load()) {
      std::unique_lock<std::mutex> g(m);
      cv.wait_for(g, 5ms, [&] { return !q.empty(); });
      while (!q.empty()) {
        auto [k, l] = q.front();
        q.pop_front();
        g.unlock();
        if (k == BGNDnotice::Done)
          if (BGNDpixelReader::Message* msg = reader.TakeDone(l)) done(msg);
        g.lock();
      }
    }
  }
};

TEST(ReaderThreads, OpenCloseLoopOfTwoHundredSeries) {
  GPMemoryManager::Config c;
  c.MappingMode = 1;
  c.MappingValue = 101;  // always below: frames above the low size are mapped
  c.LowImageSize = 4096;
  c.HighImagePercent = 0;
  GPMemoryManager::Config::Set(c);

  BGNDpixelReader reader;
  Inbox inbox;
  reader.SetNotifier([&](BGNDnotice k, intptr_t, intptr_t l) { inbox.post(k, l); });
  ASSERT_TRUE(reader.Init());
  std::atomic<bool> stop{false};
  std::atomic<int> collected{0};
  std::thread ui([&] {
    inbox.collect(reader, stop, [&](BGNDpixelReader::Message* m) {
      // The buffer the reader filled, read on this thread (pinned: the other thread unmaps).
      auto pin = m->store->PinBuffers();
      auto* p = static_cast<const uint8_t*>(m->store->GetFrameBuffer(m->frameIndex));
      if (p && p[0] == ((m->frameIndex + 1) & 0xFF)) ++collected;
      pin.unlock();
      delete m;
    });
  });

  std::mt19937 rng(7);
  for (int series = 0; series < 200; ++series) {
    const intptr_t owner = series + 1;
    auto* store = new GPMemoryManager::ImageStore();
    ASSERT_EQ(store->Init(12, 64, (series % 3 + 1) * 32, 'S'), 0);
    auto* src = new Source();
    for (int i = 0; i < 12; ++i) ASSERT_EQ(reader.Request(store, 0, i, "st", "se", 0, "in", src, owner), 0);
    reader.PromotePending(owner, 11);
    reader.MovePendingBefore(owner, 5, 1);
    if (rng() % 2) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 400));
    store->UnmapAll();
    (void)store->GetFrameBuffer(static_cast<int>(rng() % 12));
    (void)reader.HasCurrent(owner, -1);
    (void)reader.IsDone(owner, -1);
    // Closing the series: its reads are cancelled and its references dropped, whatever was read.
    reader.CancelOwner(owner);
    EXPECT_EQ(reader.GetPendingIndex(owner, -1), -1);
    EXPECT_FALSE(reader.HasCurrent(owner, -1));
    store->Release();
    src->Release();
  }
  // A last series read to the end.
  auto* store = new GPMemoryManager::ImageStore();
  ASSERT_EQ(store->Init(4, 16, 16, 'S'), 0);
  auto* src = new Source();
  const int before = collected.load();
  for (int i = 0; i < 4; ++i) reader.Request(store, 0, i, "", "", 0, "", src, 9999);
  for (int k = 0; k < 2000 && collected.load() < before + 4; ++k) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(collected.load(), before + 4);
  EXPECT_TRUE(reader.Stop(5000ms));
  stop = true;
  ui.join();
  store->Release();
  src->Release();
  reader.ClearPending();
  EXPECT_EQ(GPMemoryManager::GetStatistic().Get(2), 0);
}

// Series in RAM whose files share the series' arena: frames are cut while the other thread reads
// buffers and series are closed mid-read; every block is gone at the end.
TEST(ReaderThreads, SeriesArenasUnderOpenAndClose) {
  GPMemoryManager::Config::Set(GPMemoryManager::Config());  // mode 0: RAM
  const int64_t mapped0 = GPMemoryManager::FrameArena::ProcessMappedBytes();
  const int64_t ram0 = GPMemoryManager::GetStatistic().Get(0);
  BGNDpixelReader reader;
  Inbox inbox;
  reader.SetNotifier([&](BGNDnotice k, intptr_t, intptr_t l) { inbox.post(k, l); });
  ASSERT_TRUE(reader.Init());
  std::atomic<bool> stop{false};
  std::atomic<int> collected{0};
  std::thread ui([&] {
    inbox.collect(reader, stop, [&](BGNDpixelReader::Message* m) {
      auto* p = static_cast<const uint8_t*>(m->store->GetFrameBuffer(m->frameIndex));
      if (p && m->status == 0 && p[0] == ((m->frameIndex + 1) & 0xFF)) ++collected;
      delete m;
    });
  });
  std::mt19937 rng(11);
  for (int series = 0; series < 60; ++series) {
    auto arena = std::make_shared<GPMemoryManager::FrameArena>();
    GPMemoryManager::ImageStore* files[3];
    auto* src = new Source();
    for (int f = 0; f < 3; ++f) {
      files[f] = new GPMemoryManager::ImageStore();
      files[f]->SetArena(arena);
      ASSERT_EQ(files[f]->Init(4, 128, 64 * (f + 1), 'S'), 0);
      const intptr_t owner = series * 3 + f + 1;
      for (int i = 0; i < 4; ++i) ASSERT_EQ(reader.Request(files[f], 0, i, "", "", 0, "", src, owner), 0);
    }
    if (rng() % 2) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 600));
    for (int f = 0; f < 3; ++f) {
      reader.CancelOwner(series * 3 + f + 1);
      files[f]->Release();
    }
    src->Release();
  }
  // A last series read to the end.
  auto arena = std::make_shared<GPMemoryManager::FrameArena>();
  auto* store = new GPMemoryManager::ImageStore();
  store->SetArena(arena);
  ASSERT_EQ(store->Init(4, 128, 128, 'S'), 0);
  auto* src = new Source();
  const int before = collected.load();
  for (int i = 0; i < 4; ++i) reader.Request(store, 0, i, "", "", 0, "", src, 9999);
  for (int k = 0; k < 2000 && collected.load() < before + 4; ++k) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(collected.load(), before + 4);
  EXPECT_TRUE(reader.Stop(5000ms));
  stop = true;
  ui.join();
  reader.ClearPending();
  store->Release();
  src->Release();
  arena.reset();
  EXPECT_EQ(GPMemoryManager::GetStatistic().Get(0), ram0);
  EXPECT_EQ(GPMemoryManager::FrameArena::ProcessMappedBytes(), mapped0);
}

}  // namespace
