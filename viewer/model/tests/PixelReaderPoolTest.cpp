// Frames that must be decoded go to the reader's decoding workers, several at a time: the notices still
// come in the order the items left the queue, with their own statuses, a cancelled owner's reads are
// dropped, and stopping waits for the workers. Built into the ThreadSanitizer target as well.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "BGNDpixelReader.h"
#include "GPmemoryManager.h"

using namespace std::chrono_literals;

namespace {

// A source whose reads take a time that varies by frame, so that later frames often finish first.
class DecodingSource : public BGNDframeSource {
 public:
  explicit DecodingSource(bool decodes, int failFrame = -1) : decodes_(decodes), failFrame_(failFrame) {}
  std::atomic<int> refs{1};
  std::atomic<int> reads{0};
  int AddRef() override { return ++refs; }
  int Release() override {
    const int n = --refs;
    if (n == 0) delete this;
    return n;
  }
  int UseCount() const override { return refs.load(); }
  bool DecodesOnRead() const override { return decodes_; }
  int ReadFrame(int number, void* buffer, int64_t size, bool) override {
    ++reads;
    volatile uint32_t x = 0;
    for (uint32_t i = 0; i < ((7u * static_cast<uint32_t>(number)) % 5u) * 20000u; ++i) x += i;
    if (number == failFrame_) return -1;
    std::memset(buffer, number & 0xFF, static_cast<size_t>(size));
    return 0;
  }

 private:
  bool decodes_;
  int failFrame_;
};

// The user-interface side on a thread of its own: notices queued as they are posted, each done item
// taken and recorded in the order of its notice.
struct Collector {
  struct Got {
    intptr_t owner;
    int frame, status, notice;
    bool pixels;
  };
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::pair<intptr_t, intptr_t>> q;  // (status, key)
  std::vector<Got> got;
  std::atomic<bool> stop{false};
  std::thread thread;

  void start(BGNDpixelReader& reader) {
    reader.SetNotifier([this](BGNDnotice k, intptr_t w, intptr_t l) {
      if (k != BGNDnotice::Done) return;
      std::lock_guard<std::mutex> g(m);
      q.emplace_back(w, l);
      cv.notify_one();
    });
    thread = std::thread([this, &reader] {
      std::unique_lock<std::mutex> g(m);
      while (!stop.load()) {
        cv.wait_for(g, 5ms, [&] { return !q.empty(); });
        while (!q.empty()) {
          auto [w, l] = q.front();
          q.pop_front();
          g.unlock();
          if (BGNDpixelReader::Message* msg = reader.TakeDone(l)) {
            auto* p = static_cast<const uint8_t*>(msg->store->GetFrameBuffer(msg->frameIndex));
            const bool pixels = p && p[0] == ((msg->frameIndex + 1) & 0xFF);
            g.lock();
            got.push_back({msg->owner, msg->frameIndex, msg->status, static_cast<int>(w), pixels});
            g.unlock();
            delete msg;
          }
          g.lock();
        }
      }
    });
  }
  size_t count(intptr_t owner) {
    std::lock_guard<std::mutex> g(m);
    size_t n = 0;
    for (const Got& x : got) n += x.owner == owner;
    return n;
  }
  // Waits until `n` items of the owner arrived (or 20 s went by).
  bool waitFor(intptr_t owner, size_t n) {
    for (int i = 0; i < 20000; ++i) {
      if (count(owner) >= n) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  void end() {
    stop = true;
    thread.join();
  }
};

class PixelReaderPool : public ::testing::TestWithParam<bool> {};

TEST_P(PixelReaderPool, NoticesKeepTheQueueOrderAndTheirStatuses) {
  const bool decodes = GetParam();
  GPMemoryManager::Config::Set(GPMemoryManager::Config());
  const int64_t ram0 = GPMemoryManager::GetStatistic().Get(0);
  BGNDpixelReader reader;
  Collector c;
  c.start(reader);
  ASSERT_TRUE(reader.Init());
  // Six files of 40 frames, requested one file after the other; frame 7 of the third fails.
  std::vector<GPMemoryManager::ImageStore*> stores;
  std::vector<DecodingSource*> sources;
  std::map<std::pair<intptr_t, int>, int> queued;  // (owner, frame) -> position in the queue
  for (int f = 0; f < 6; ++f) {
    auto* store = new GPMemoryManager::ImageStore();
    ASSERT_EQ(store->Init(40, 64, 64, 'S'), 0);
    auto* src = new DecodingSource(decodes, f == 2 ? 8 : -1);
    stores.push_back(store);
    sources.push_back(src);
    for (int i = 0; i < 40; ++i) {
      queued[{f + 1, i}] = static_cast<int>(queued.size());
      ASSERT_EQ(reader.Request(store, 0, i, "", "", 0, "", src, f + 1), 0);
    }
  }
  // The fifth file is closed while the others are read: none of its frames arrives afterwards.
  reader.CancelOwner(5);
  EXPECT_FALSE(reader.HasCurrent(5, -1));
  const size_t fifth = c.count(5);
  for (intptr_t owner : {1, 2, 3, 4, 6}) EXPECT_TRUE(c.waitFor(owner, 40)) << owner;
  EXPECT_TRUE(reader.Stop(5000ms));
  c.end();
  EXPECT_EQ(c.count(5), fifth);
  int last = -1, failed = 0;
  for (const Collector::Got& g : c.got) {
    const int at = queued.at({g.owner, g.frame});
    EXPECT_GT(at, last) << "owner " << g.owner << " frame " << g.frame << " out of order";
    last = at;
    EXPECT_EQ(g.status, g.notice);
    const bool fails = g.owner == 3 && g.frame == 7;
    EXPECT_EQ(g.status, fails ? -1 : 0) << g.owner << " " << g.frame;
    EXPECT_EQ(g.pixels, !fails) << g.owner << " " << g.frame;
    failed += g.status != 0;
  }
  EXPECT_EQ(failed, 1);
  reader.ClearPending();
  for (auto* s : stores) s->Release();
  for (auto* s : sources) s->Release();
  EXPECT_EQ(GPMemoryManager::GetStatistic().Get(0), ram0);
}

INSTANTIATE_TEST_SUITE_P(ReadHereOrDecodedByWorkers, PixelReaderPool, ::testing::Values(false, true));

}  // namespace
